/*
 * Builds the component's service objects and drives the two operations that need more than a
 * single Executar. Envia sends the batch and, unless the sending already settled it, passes the
 * receipt to the query service and copies the outcome back. Inutiliza checks the taxpayer number
 * and fills the voiding request. Failures are reported through the owner's GerarException.
 */
#include "fiscal/services/NFeWebServices.h"

#include "fiscal/document/ChaveAcessoDFe.h"
#include "fiscal/services/NFeServicosAutorizacao.h"
#include "fiscal/services/NFeServicosGerais.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "platform/base/DocumentChecks.h"

// AOwner must not be null: its notes and events are requested while the members are being built.
TWebServices::TWebServices(TVUZoNFe *AOwner)
    : m_owner(AOwner),
      m_statusServico(std::make_unique<TNFeStatusServico>(AOwner)),
      m_enviar(std::make_unique<TNFeRecepcao>(AOwner, AOwner->NotasFiscais())),
      m_retorno(std::make_unique<TNFeRetRecepcao>(AOwner, AOwner->NotasFiscais())),
      m_recibo(std::make_unique<TNFeRecibo>(AOwner, AOwner->NotasFiscais())),
      m_consulta(std::make_unique<TNFeConsulta>(AOwner, AOwner->NotasFiscais())),
      m_inutilizacao(std::make_unique<TNFeInutilizacao>(AOwner)),
      m_consultaCadastro(std::make_unique<TNFeConsultaCadastro>(AOwner)),
      m_envEvento(std::make_unique<TNFeEnvEvento>(AOwner, AOwner->EventoNFe())),
      m_administrarCSCNFCe(std::make_unique<TAdministrarCSCNFCe>(AOwner)),
      m_distribuicaoDFe(std::make_unique<TDistribuicaoDFe>(AOwner)),
      m_envioWebService(std::make_unique<TNFeEnvioWebService>(AOwner))
{
}

// Defined here because unique_ptr needs the complete service types to delete them, and the header
// only declares them.
TWebServices::~TWebServices() = default;

bool TWebServices::Envia(int64_t ALote, bool ASincrono, bool AZipado)
{
    return Envia(QString::number(ALote), ASincrono, AZipado);
}

bool TWebServices::Envia(const QString &ALote, bool ASincrono, bool AZipado)
{
    TNFeRecepcao &enviar = Enviar();
    TNFeRetRecepcao &retorno = Retorno();
    // Both objects are reused, so the previous batch's state goes before the new settings are
    // stored.
    enviar.Clear();
    retorno.Clear();
    enviar.SetLote(ALote);
    enviar.Sincrono = ASincrono;
    enviar.Zipado = AZipado;

    // A batch received but still in processing is neither authorized nor
    // refused: its receipt is queried below.
    if (!enviar.Executar() && !(enviar.EmProcessamento() && !enviar.Recibo().isEmpty())) {
        m_owner->GerarException(enviar.Msg());
        return false;
    }
    // The mode really used decides: an NFC-e went synchronously even when
    // asked otherwise, and its protocol is already in the note.
    if (enviar.Sincrono && !enviar.EmProcessamento())
        return true;

    retorno.Recibo = enviar.Recibo();
    const bool confirmada = retorno.Executar();
    // Done before the result is tested, so that Enviar() holds the final outcome even when the
    // query ends in a refusal.
    enviar.AssumirResultado(retorno, confirmada);
    if (!confirmada) {
        m_owner->GerarException(retorno.Msg());
        return false;
    }
    return true;
}

void TWebServices::Inutiliza(const QString &ACNPJ, const QString &AJustificativa, int Ano, int Modelo, int Serie,
                             int NumeroInicial, int NumeroFinal)
{
    // Punctuation is dropped first, so "12.345.678/0001-95" is checked and sent as
    // "12345678000195". An invalid number throws before the reused request object is touched.
    const QString cnpj = SomenteDigitos(ACNPJ);
    if (!ValidarCNPJouCPF(cnpj))
        throw EVUZoNFeException(QStringLiteral("CNPJ: ") + cnpj + QStringLiteral(", inválido."));
    TNFeInutilizacao &inut = Inutilizacao();
    inut.CNPJ = cnpj;
    inut.Modelo = Modelo;
    inut.Serie = Serie;
    inut.Ano = Ano;
    inut.NumeroInicial = NumeroInicial;
    inut.NumeroFinal = NumeroFinal;
    inut.SetJustificativa(AJustificativa);
    if (!inut.Executar())
        m_owner->GerarException(inut.Msg());
}
