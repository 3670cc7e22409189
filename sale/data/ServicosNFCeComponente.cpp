#include "sale/data/ServicosNFCeComponente.h"

#include "core/data/ConfiguraNFCe.h"
#include "core/data/ProdutosComandos.h"
#include "core/routines/Globais.h"
#include "fiscal/danfe/NFeDANFCeFR.h"
#include "fiscal/document/EventoNFe.h"
#include "fiscal/services/ChaveAcesso.h"
#include "fiscal/services/DFeSSL.h"
#include "fiscal/services/NFeServicosAutorizacao.h"
#include "fiscal/services/NFeWebServices.h"
#include "fiscal/services/NotasFiscais.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "platform/base/DocumentChecks.h"
#include "platform/base/ParadaPedida.h"
#include "platform/net/NetError.h"

#include <stdexcept>

using pdv::core::TextoErro;
using pdv::net::NetError;
using Tipo = RespostaSefaz::Tipo;

namespace {

// One NFC-e per batch.
const QString kLote = QStringLiteral("1");

RespostaSefaz SemVeredito(Tipo tipo, const QString &erro)
{
    RespostaSefaz r;
    r.tipo = tipo;
    r.erro = erro;
    return r;
}

RespostaSefaz Respondida(int cStat, const QString &xMotivo)
{
    RespostaSefaz r;
    r.tipo = Tipo::Respondida;
    r.cStat = cStat;
    r.xMotivo = xMotivo;
    return r;
}

// The last call failed before anything reached the authority: no answer
// at all and the transport gave up while connecting (refused, name not
// found, secure connection or certificate refused), or it never sent.
// A time-out, a connection cut after the send or any HTTP answer may have
// left the request with the authority.
bool NaoSaiu(const TDFeWebService &servico)
{
    if (servico.HTTPResultCode() != 0)
        return false;
    // libcurl's codes of a secure connection that was not made.
    constexpr int kConexaoSegura = 35, kCertificadoCliente = 58, kCertificadoServidor = 60, kArquivoCA = 77,
                  kChavePublica = 90;
    switch (servico.InternalErrorCode()) {
    case 0:  // failed before the send
    case -1: // a failure of ours (a file that could not be read)
    case NetError::ConnectionRefusedCode:
    case NetError::HostNotFoundCode:
    case kConexaoSegura:
    case kCertificadoCliente:
    case kCertificadoServidor:
    case kArquivoCA:
    case kChavePublica:
        return true;
    default:
        return false;
    }
}

// A call stopped (the cashier's Esc, its limit) while its answer was
// coming or being read (`interrompida`) is as silent as one that got no
// answer at all, whatever status the answer began with.
RespostaSefaz SemResposta(const TDFeWebService &servico, const QString &erro, bool interrompida)
{
    RespostaSefaz r = SemVeredito(NaoSaiu(servico) ? Tipo::NaoAlcancada : Tipo::SemResposta,
                                  erro.isEmpty() ? QStringLiteral("A SEFAZ não respondeu") : erro);
    const bool parada =
        interrompida || pdv::ParadaPedida() || servico.InternalErrorCode() == NetError::TimeoutCode;
    r.respostaRecusada = servico.HTTPResultCode() != 0 && !erro.isEmpty() && !parada;
    return r;
}

// The loaded note of that key when it is the only one; otherwise the text
// is loaded in place of the loaded notes.
void CarregaParaEnvio(TNotasFiscais &notas, const QString &xml, const QString &chave)
{
    if (notas.Count() == 1 && notas.Items(0).NumID() == chave)
        return;
    notas.Clear();
    if (!notas.LoadFromString(xml) || notas.Count() != 1 || notas.Items(0).NumID() != chave)
        throw std::runtime_error(
            QStringLiteral("O XML assinado da NFC-e %1 não pôde ser carregado para o envio").arg(chave).toStdString());
}

TVUZoNFeDANFCEFR &Configurada(const std::function<TVUZoNFeDANFCEFR &()> &impressora, const TDANFCeConfig &config)
{
    TVUZoNFeDANFCEFR &danfe = impressora();
    AplicaConfigDANFCe(danfe, config);
    return danfe;
}

} // namespace

AutorizadorComponente::AutorizadorComponente(std::function<TVUZoNFe &()> componente)
    : m_componente(std::move(componente))
{
}

RespostaSefaz AutorizadorComponente::Autoriza(const QString &xmlAssinado, const QString &chave,
                                             const std::function<void()> &antesDeSair)
{
    const QString digitos = SomenteDigitos(chave);
    TVUZoNFe *nfe = nullptr;
    bool enviou = false;
    // Set once the first request of the send is about to leave: before
    // that nothing of the note can be at the authority.
    bool saiu = false;
    QString erro;
    bool interrompida = false;
    try {
        nfe = &m_componente();
        CarregaParaEnvio(nfe->NotasFiscais(), xmlAssinado, digitos);
        TDFeSSL &ssl = nfe->SSL();
        const std::function<bool()> anterior = ssl.AntesDeTransmitir;
        ssl.AntesDeTransmitir = [&] {
            if (!saiu) {
                if (antesDeSair)
                    antesDeSair();
                saiu = true;
            }
            return true;
        };
        enviou = true;
        try {
            nfe->WebServices().Envia(kLote, true, false);
        } catch (...) {
            ssl.AntesDeTransmitir = anterior;
            throw;
        }
        ssl.AntesDeTransmitir = anterior;
    } catch (const pdv::TrabalhoInterrompido &e) {
        erro = e.message();
        interrompida = true;
    } catch (const std::exception &e) {
        erro = TextoErro(e);
    }
    if (!enviou || !saiu)
        return SemVeredito(Tipo::NaoAlcancada, erro.isEmpty() ? QStringLiteral("A NFC-e não foi enviada") : erro);

    const TNFeRecepcao &envio = nfe->WebServices().Enviar();
    if (!envio.Respondeu())
        return SemResposta(envio, erro, interrompida);
    if (envio.EmProcessamento())
        return SemVeredito(Tipo::SemResposta, QStringLiteral("A SEFAZ recebeu a NFC-e e não a processou a tempo: %1 - %2")
                                                  .arg(envio.cStat())
                                                  .arg(envio.xMotivo()));
    const NotaFiscal *nota = NotaDaChave(nfe->NotasFiscais(), digitos);
    if (envio.ProtocoloAplicado() && nota) {
        const TProcNFe &p = nota->NFe().procNFe;
        RespostaSefaz r = Respondida(envio.cStat(), envio.xMotivo());
        r.nProt = p.nProt;
        r.dhRecbto = p.dhRecbto;
        r.xmlProtocolo = p.XML_prot;
        return r;
    }
    // An authorization that is not of this note's content settles nothing.
    if (TVUZoNFe::CstatProcessado(envio.cStat())) {
        RespostaSefaz r = SemVeredito(Tipo::SemResposta, erro);
        r.respostaRecusada = true;
        return r;
    }
    return Respondida(envio.cStat(), envio.xMotivo());
}

RespostaSefaz AutorizadorComponente::Consulta(const QString &chave)
{
    TVUZoNFe *nfe = nullptr;
    bool consultou = false;
    QString erro;
    bool interrompida = false;
    try {
        nfe = &m_componente();
        TNFeConsulta &consulta = nfe->WebServices().Consulta();
        consulta.Clear();
        consulta.ExtrairEventos = false;
        consulta.SetNFeChave(chave);
        consultou = true;
        consulta.Executar();
    } catch (const pdv::TrabalhoInterrompido &e) {
        erro = e.message();
        interrompida = true;
    } catch (const std::exception &e) {
        erro = TextoErro(e);
    }
    if (!consultou)
        return SemVeredito(Tipo::NaoAlcancada, erro);

    const TNFeConsulta &consulta = nfe->WebServices().Consulta();
    // A failure after the answer was read (a protocol of another content)
    // is no verdict either.
    if (consulta.cStat() == 0 || !erro.isEmpty())
        return SemResposta(consulta, erro, interrompida);
    RespostaSefaz r = Respondida(consulta.cStat(), consulta.XMotivo());
    if (r.autorizada()) {
        const TProcNFe &p = consulta.protNFe();
        r.nProt = p.nProt;
        r.dhRecbto = p.dhRecbto;
        r.xmlProtocolo = p.XML_prot;
    } else if (r.cancelada()) {
        // The registered cancellation the answer carries (the reader took
        // only events of this key).
        for (const TRetEventoNFeCollectionItem &e : consulta.procEventoNFe())
            for (const TRetInfEventoCollectionItem &ret : e.RetEventoNFe.retEvento) {
                const TRetInfEvento &i = ret.RetInfEvento;
                if ((i.tpEvento == TVUZoTipoEvento::teCancelamento || i.tpEvento == TVUZoTipoEvento::teCancSubst) &&
                    (i.cStat == 135 || i.cStat == 155) && !i.nProt.isEmpty()) {
                    r.nProt = i.nProt;
                    r.dhRecbto = i.dhRegEvento == 0 ? QDateTime() : ToQDateTime(i.dhRegEvento);
                    r.xml = e.RetEventoNFe.XmlRetorno;
                }
            }
    }
    return r;
}

RespostaSefaz AutorizadorComponente::Cancela(const QString &chave, const QString &nProt, const QString &xJust,
                                            const QString &chaveSubstituta)
{
    const QString digitos = SomenteDigitos(chave);
    TVUZoNFe *nfe = nullptr;
    bool enviou = false;
    QString erro;
    bool interrompida = false;
    try {
        nfe = &m_componente();
        // The event names its key: no loaded note has to match it.
        nfe->NotasFiscais().Clear();
        TEventoNFe &eventos = nfe->EventoNFe();
        eventos.Evento.Clear();
        eventos.idLote = 1;
        TInfEvento &e = eventos.Evento.New().InfEvento;
        e.chNFe = digitos;
        e.CNPJ = digitos.mid(6, 14);
        e.nSeqEvento = 1;
        DefinirAgoraFiscal(*nfe, digitos.left(2).toInt(), e.dhEvento, e.FusodhEvento);
        e.detEvento.nProt = nProt;
        e.detEvento.xJust = xJust;
        if (chaveSubstituta.isEmpty()) {
            e.tpEvento = TVUZoTipoEvento::teCancelamento;
        } else {
            e.tpEvento = TVUZoTipoEvento::teCancSubst;
            e.detEvento.cOrgaoAutor = digitos.left(2).toInt();
            e.detEvento.verAplic = (QStringLiteral("PDV ") + sVersao.trimmed()).left(20);
            e.detEvento.chNFeRef = SomenteDigitos(chaveSubstituta);
        }
        nfe->WebServices().EnvEvento().Clear();
        enviou = true;
        nfe->EnviarEvento(1);
    } catch (const pdv::TrabalhoInterrompido &e) {
        erro = e.message();
        interrompida = true;
    } catch (const std::exception &e) {
        erro = TextoErro(e);
    }
    if (!enviou)
        return SemVeredito(Tipo::NaoAlcancada, erro);
    const TNFeEnvEvento &envio = nfe->WebServices().EnvEvento();
    const TRetInfEvento &ret = nfe->EventoNFe().Evento[0].RetInfEvento;
    const bool registrado = ret.cStat == 135 || ret.cStat == 155;
    if (ret.cStat == 0 || (registrado && !erro.isEmpty())) {
        // The batch itself refused: the authority's answer all the same.
        if (ret.cStat == 0 && envio.cStat() != 0 && envio.cStat() != 128)
            return Respondida(envio.cStat(), envio.xMotivo());
        return SemResposta(envio, erro, interrompida);
    }
    RespostaSefaz r = Respondida(ret.cStat, ret.xMotivo);
    r.nProt = ret.nProt;
    r.dhRecbto = ret.dhRegEvento == 0 ? QDateTime() : ToQDateTime(ret.dhRegEvento);
    r.xml = QString::fromUtf8(ret.XML);
    return r;
}

RespostaSefaz AutorizadorComponente::Inutiliza(const QString &cnpj, int ano, int serie, int numero, const QString &xJust)
{
    TVUZoNFe *nfe = nullptr;
    bool enviou = false;
    QString erro;
    bool interrompida = false;
    try {
        nfe = &m_componente();
        nfe->WebServices().Inutilizacao().Clear();
        enviou = true;
        nfe->WebServices().Inutiliza(cnpj, xJust, ano, 65, serie, numero, numero);
    } catch (const pdv::TrabalhoInterrompido &e) {
        erro = e.message();
        interrompida = true;
    } catch (const std::exception &e) {
        erro = TextoErro(e);
    }
    if (!enviou)
        return SemVeredito(Tipo::NaoAlcancada, erro);
    const TNFeInutilizacao &inut = nfe->WebServices().Inutilizacao();
    // A voiding read and then refused (not the range asked) is no answer.
    if (inut.cStat() == 0 || (inut.cStat() == 102 && !erro.isEmpty()))
        return SemResposta(inut, erro, interrompida);
    RespostaSefaz r = Respondida(inut.cStat(), inut.xMotivo());
    r.nProt = inut.Protocolo();
    r.dhRecbto = inut.dhRecbto() == 0 ? QDateTime() : ToQDateTime(inut.dhRecbto());
    r.xml = inut.XML_ProcInutNFe();
    return r;
}

ImpressoraComponente::ImpressoraComponente(std::function<TVUZoNFeDANFCEFR &()> impressora)
    : m_impressora(std::move(impressora))
{
}

void ImpressoraComponente::Imprime(const TNFe &nfe, const TDANFCeConfig &config)
{
    // The printer only reads the document.
    Configurada(m_impressora, config).ImprimirDANFE(const_cast<TNFe *>(&nfe));
}

QString ImpressoraComponente::ImprimePDF(const TNFe &nfe, const TDANFCeConfig &config)
{
    TVUZoNFeDANFCEFR &danfe = Configurada(m_impressora, config);
    danfe.SetNomeDocumento(QString());
    danfe.ImprimirDANFEPDF(const_cast<TNFe *>(&nfe));
    if (danfe.ArquivoPDF().isEmpty())
        throw std::runtime_error(
            QStringLiteral("O DANFC-e da NFC-e %1 não gerou o PDF").arg(nfe.infNFe.ID.mid(3)).toStdString());
    return danfe.ArquivoPDF();
}
