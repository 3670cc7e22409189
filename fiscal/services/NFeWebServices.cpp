#include "fiscal/services/NFeWebServices.h"

#include "fiscal/services/NFeServicosAutorizacao.h"
#include "fiscal/services/NFeServicosGerais.h"
#include "fiscal/services/NotasFiscaisComponente.h"

void OperacaoAindaNaoDisponivel(const char *AOperacao)
{
    throw EVUZoNFeException(QStringLiteral("Operação ainda não disponível: ") + QString::fromLatin1(AOperacao));
}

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

TWebServices::~TWebServices() = default;

bool TWebServices::Envia(int64_t ALote, bool ASincrono, bool AZipado)
{
    return Envia(QString::number(ALote), ASincrono, AZipado);
}

bool TWebServices::Envia(const QString &, bool, bool) { OperacaoAindaNaoDisponivel("TWebServices.Envia"); }

void TWebServices::Inutiliza(const QString &, const QString &, int, int, int, int, int)
{
    OperacaoAindaNaoDisponivel("TWebServices.Inutiliza");
}
