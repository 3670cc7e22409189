/*
 * Builds the requests and reads the answers for service status, register query, CSC
 * administration, document distribution and free-form sending. Each class overrides steps of
 * TNFeWebService and passes its results on through the inherited fields: FPServico and
 * FPSoapAction name the call, FPDadosMsg carries the request, and FPRetWS holds the part of the
 * answer that TratarResposta reads. TratarResposta returns whether the answer counts as a success.
 * Caller inputs such as the taxpayer's identifier or the NSU are not reset by Clear, which renews
 * the protocol settings and the results.
 */
#include "fiscal/services/NFeServicosGerais.h"

#include "fiscal/document/DFeConversao.h"
#include "fiscal/document/NFeProc.h"
#include "fiscal/services/ChaveAcesso.h"
#include "fiscal/services/NFeMensagens.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "platform/xml/XmlDom.h"

#include <QDateTime>

#include <cmath>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// Gives the whole attribute, name and quotes included, not just the namespace value.
QString nameSpaceNFe() { return QStringLiteral("xmlns=\"%1\"").arg(QLatin1String(kNamespaceNFe)); }

// Brazil keeps no daylight saving since 2019; a state and moment in it
// would be listed here.
bool EmHorarioDeVerao(const QString & /*AUF*/, TDateTime /*ADataHora*/) { return false; }

} // namespace

// ---- status ----

TNFeStatusServico::TNFeStatusServico(TVUZoNFe *AOwner) : TNFeWebService(AOwner) { TNFeStatusServico::Clear(); }

// The base Clear runs first, so the values set here replace whatever it leaves in the shared FP
// fields.
void TNFeStatusServico::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusVUZoNFe::stNFeStatusServico;
    FPLayout = TLayOut::LayNfeStatusServico;
    FPArqEnv = QStringLiteral("ped-sta");
    FPArqResp = QStringLiteral("sta");
    m_versao.clear();
    m_verAplic.clear();
    m_cStat = 0;
    m_xMotivo.clear();
    m_dhRecbto = 0;
    m_TMed = 0;
    m_dhRetorno = 0;
    m_xObs.clear();
    // Without a configuration, environment and state keep their former values; on a new object
    // those are the member initialisers, taHomologacao and 0.
    if (FPConfiguracoesNFe) {
        m_tpAmb = FPConfiguracoesNFe->WebServices().Ambiente();
        m_cUF = FPConfiguracoesNFe->WebServices().UFCodigo();
    }
}

void TNFeStatusServico::DefinirServicoEAction()
{
    if (LeiauteAnterior400()) {
        if (ServicoAntigoDaBahia()) {
            FPServico = MontarNameSpaceWsdl() + QStringLiteral("NfeStatusServico");
            FPSoapAction = FPServico + QStringLiteral("/NfeStatusServicoNF");
        } else {
            FPServico = MontarNameSpaceWsdl() + QStringLiteral("NfeStatusServico2");
            FPSoapAction = FPServico;
        }
        // Leaves here so that the 4.00 names do not overwrite the ones just set.
        return;
    }
    DefinirNomesServico4(QStringLiteral("NFeStatusServico4"), QStringLiteral("nfeStatusServicoNF"));
}

void TNFeStatusServico::DefinirDadosMsg()
{
    TConsStatServ cons(FPVersaoServico, nameSpaceNFe(), QString(), true);
    cons.tpAmb = ConfiguracoesNFe().WebServices().Ambiente();
    cons.cUF = ConfiguracoesNFe().WebServices().UFCodigo();
    FPDadosMsg = cons.GerarXML();
}

// The members are filled only once the answer has passed ConferirResposta; when that returns false
// they keep what they held before the call. An answer with any other status than 107 still fills
// them, so the caller can read the reason after a false result.
bool TNFeStatusServico::TratarResposta()
{
    // The element around the result is named differently from one service to another, so the
    // possible names are all given.
    ExtrairRetWS({QStringLiteral("nfeStatusServicoNF2Result"), QStringLiteral("NfeStatusServicoNFResult"),
                  QStringLiteral("nfeResultMsg")});
    TRetConsStatServ ret;
    ret.XmlRetorno = FPRetWS;
    const bool lido = ret.LerXml();
    if (!ConferirResposta(lido, ret.MsgErro, ret.cStat))
        return false;
    // The status of the other environment says nothing of this one.
    ConferirAmbiente(ret.tpAmb, ConfiguracoesNFe().WebServices().Ambiente(),
                     QStringLiteral("A consulta do status do serviço"));

    m_versao = ret.versao;
    m_tpAmb = ret.tpAmb;
    m_verAplic = ret.verAplic;
    m_cStat = ret.cStat;
    m_xMotivo = ret.xMotivo;
    m_cUF = ret.cUF;
    m_TMed = ret.tMed;
    m_dhRetorno = ret.dhRetorno;
    m_xObs = ret.xObs;
    m_dhRecbto = ret.dhRecbto;
    // The shared authority stamps its own clock; an hour off the local one
    // outside daylight saving is that clock's zone, not a real difference.
    if (FPURL.contains(QLatin1String("svrs"), Qt::CaseInsensitive) && m_dhRecbto != 0) {
        // Against the state's clock, not the machine's: a machine set to
        // another zone is no hour off.
        const TDateTime agora = ToTDateTime(RelogioNoFuso(QDateTime(), FusoConfigurado(NFe(), 0)));
        // TDateTime counts in days, so 50.0 / (24 * 60) is 50 minutes and 1.0 / 24 is one hour. A
        // stamp of 15:00 against a state clock of 14:00 is 60 minutes off and becomes 14:00; a
        // stamp of 14:40 is 40 minutes off and stays. The margin below a full hour leaves room for
        // the time the call took and for small clock errors.
        const double diferenca = std::abs(m_dhRecbto - agora);
        if (diferenca > 50.0 / (24 * 60) && !EmHorarioDeVerao(ConfiguracoesNFe().WebServices().UF(), m_dhRecbto))
            m_dhRecbto -= 1.0 / 24;
    }
    FPMsg = m_xMotivo + kCRLF + m_xObs;
    TWebServicesConf &ws = ConfiguracoesNFe().WebServices();
    // The average time comes in seconds and the wait is set in milliseconds: a TMed of 2 gives
    // 2000. This changes the shared configuration, not just this object.
    if (ws.AjustaAguardaConsultaRet())
        ws.SetAguardarConsultaRet(unsigned(m_TMed) * 1000);
    // 107 is the authority's code for a service in operation.
    return m_cStat == 107;
}

// The values fill the %s marks by position, so a new mark needs its value at the same place in the
// list.
QString TNFeStatusServico::MontarMsgLog()
{
    return FormatarLog(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s\r\nVersão Aplicativo: %s \r\nStatus Código: %s\r\n"
                                      "Status Descrição: %s\r\nUF: %s\r\nRecebimento: %s\r\nTempo Médio: %s\r\n"
                                      "Retorno: %s\r\nObservação: %s\r\n"),
                       {m_versao, TpAmbToStr(m_tpAmb), m_verAplic, QString::number(m_cStat), m_xMotivo,
                        CodigoUFToUF(m_cUF), DataHoraLog(m_dhRecbto), QString::number(m_TMed), DataHoraLog(m_dhRetorno),
                        m_xObs});
}

// The exception is ignored: whatever went wrong, the user gets this fixed text.
QString TNFeStatusServico::MontarMsgErro(const std::exception &)
{
    return QStringLiteral("WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.");
}

// ---- register query ----

TNFeConsultaCadastro::TNFeConsultaCadastro(TVUZoNFe *AOwner) : TNFeWebService(AOwner) { TNFeConsultaCadastro::Clear(); }

TNFeConsultaCadastro::~TNFeConsultaCadastro() = default;

// The state and the taxpayer's identifier are left alone, so the same query can be repeated after
// a Clear.
void TNFeConsultaCadastro::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusVUZoNFe::stNFeCadastro;
    FPLayout = TLayOut::LayNfeCadastro;
    FPArqEnv = QStringLiteral("ped-cad");
    FPArqResp = QStringLiteral("cad");
    m_versao.clear();
    m_verAplic.clear();
    m_cStat = 0;
    m_xMotivo.clear();
    m_DhCons = 0;
    m_cUF = FPConfiguracoesNFe ? FPConfiguracoesNFe->WebServices().UFCodigo() : 0;
    // There is always an object here, because RetConsCad() dereferences it without a test.
    // Replacing it ends the life of the old one, so a reference taken earlier must not be used
    // after Clear.
    m_retConsCad = std::make_unique<TRetConsCad>();
}

// An empty value clears only this field: SetCNPJ with a number followed by SetIE with an empty
// text still queries by CNPJ. SetCNPJ and SetCPF follow the same pattern.
void TNFeConsultaCadastro::SetIE(const QString &AValue)
{
    m_IE = AValue;
    if (!AValue.isEmpty()) {
        m_CNPJ.clear();
        m_CPF.clear();
    }
}

void TNFeConsultaCadastro::SetCNPJ(const QString &AValue)
{
    m_CNPJ = AValue;
    if (!AValue.isEmpty()) {
        m_IE.clear();
        m_CPF.clear();
    }
}

void TNFeConsultaCadastro::SetCPF(const QString &AValue)
{
    m_CPF = AValue;
    if (!AValue.isEmpty()) {
        m_IE.clear();
        m_CNPJ.clear();
    }
}

// Mato Grosso in layout 4.00 wants an extra level around the message. Only m_UF is looked at, in
// either letter case; the configured state counts once DefinirURL has copied it there.
bool TNFeConsultaCadastro::EhMT400() const
{
    return !LeiauteAnterior400() && m_UF.toUpper() == QLatin1String("MT");
}

void TNFeConsultaCadastro::PrepararServico()
{
    TNFeWebService::PrepararServico();
    // Saved after the base has prepared its fields, so that ConcluirServico can put back the body
    // element that was in force before the change for MT.
    FOldBodyElement = FPBodyElement;
    if (EhMT400())
        FPBodyElement = QStringLiteral("consultaCadastro");
}

// Counterpart of PrepararServico: without it the element chosen for MT would stay in FPBodyElement
// for a later query to another state. It relies on PrepararServico having filled FOldBodyElement.
void TNFeConsultaCadastro::ConcluirServico()
{
    TNFeWebService::ConcluirServico();
    FPBodyElement = FOldBodyElement;
}

void TNFeConsultaCadastro::DefinirURL()
{
    // The default goes into the member, not a local, because EhMT400, DefinirDadosMsg and
    // MontarUFSoap read m_UF too and must agree with the address chosen here.
    if (m_UF.isEmpty())
        m_UF = ConfiguracoesNFe().WebServices().UF();
    LerServicoDaUF(NFe().GetNomeModeloDFe(), m_UF, ConfiguracoesNFe().Geral().VersaoDF());
}

void TNFeConsultaCadastro::DefinirServicoEAction()
{
    if (LeiauteAnterior400()) {
        FPServico = MontarNameSpaceWsdl() + QStringLiteral("CadConsultaCadastro2");
        FPSoapAction = FPServico;
        return;
    }
    DefinirNomesServico4(QStringLiteral("CadConsultaCadastro4"), QStringLiteral("consultaCadastro"));
}

// All three identifiers are passed on; the setters see to it that at most one of them is filled.
void TNFeConsultaCadastro::DefinirDadosMsg()
{
    TConsCad cons;
    cons.UF = m_UF;
    cons.IE = m_IE;
    cons.CNPJ = m_CNPJ;
    cons.CPF = m_CPF;
    cons.Versao = FPVersaoServico;
    FPDadosMsg = cons.GerarXML();
    if (EhMT400())
        FPDadosMsg = QStringLiteral("<nfeDadosMsg>") + FPDadosMsg + QStringLiteral("</nfeDadosMsg>");
}

// The header carries the code of the state being queried, which may differ from the configured
// one.
QString TNFeConsultaCadastro::MontarUFSoap()
{
    return QStringLiteral("<cUF>") + QString::number(TWebServicesConf::CodigoUF(m_UF)) + QStringLiteral("</cUF>");
}

bool TNFeConsultaCadastro::TratarResposta()
{
    ExtrairRetWS({QStringLiteral("consultaCadastroResult"), QStringLiteral("consultaCadastro2Result"),
                  QStringLiteral("nfeResultMsg"), QStringLiteral("consultaCadastro4Result")});
    m_retConsCad->XmlRetorno = FPRetWS;
    const bool lido = m_retConsCad->LerXml();
    if (!lido || m_retConsCad->cStat == 0) {
        // Message and status are copied out first, since the next assignment destroys the object
        // that holds them. The empty object is in place before ConferirResposta runs, so no
        // half-read answer stays visible whatever that call does.
        const QString msg = m_retConsCad->MsgErro;
        const int cStat = m_retConsCad->cStat;
        m_retConsCad = std::make_unique<TRetConsCad>();
        ConferirResposta(lido, msg, cStat);
        return false;
    }
    m_versao = m_retConsCad->versao;
    m_verAplic = m_retConsCad->verAplic;
    m_cStat = m_retConsCad->cStat;
    m_xMotivo = m_retConsCad->xMotivo;
    m_DhCons = m_retConsCad->dhCons;
    m_cUF = m_retConsCad->cUF;
    FPMsg = m_xMotivo;
    // 111 and 112 are the codes for one and for several register entries found. Any other status
    // returns false, with the fields above already filled.
    return m_cStat == 111 || m_cStat == 112;
}

QString TNFeConsultaCadastro::MontarMsgLog()
{
    return FormatarLog(QStringLiteral("Versão Layout: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\n"
                                      "Status Descrição: %s \r\nUF: %s \r\nConsulta: %s \r\n"),
                       {m_versao, m_verAplic, QString::number(m_cStat), m_xMotivo, CodigoUFToUF(m_cUF),
                        DataHoraLog(m_DhCons)});
}

// ---- CSC administration ----

TAdministrarCSCNFCe::TAdministrarCSCNFCe(TVUZoNFe *AOwner) : TNFeWebService(AOwner) { TAdministrarCSCNFCe::Clear(); }

TAdministrarCSCNFCe::~TAdministrarCSCNFCe() = default;

void TAdministrarCSCNFCe::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusVUZoNFe::stAdmCSCNFCe;
    FPLayout = TLayOut::LayAdministrarCSCNFCe;
    FPArqEnv = QStringLiteral("ped-csc");
    FPArqResp = QStringLiteral("csc");
    m_ret = std::make_unique<TRetAdmCSCNFCe>();
}

// The base runs first, so its own preparation cannot replace the header element set here.
void TAdministrarCSCNFCe::PrepararServico()
{
    TNFeWebService::PrepararServico();
    // This service keeps the header with the state and versaoDados.
    FPHeaderElement = QStringLiteral("nfeCabecMsg");
}

void TAdministrarCSCNFCe::DefinirServicoEAction()
{
    FPServico = MontarNameSpaceWsdl() + QStringLiteral("CscNFCe");
    FPSoapAction = FPServico + QStringLiteral("/admCscNFCe");
}

// The identifier and code of the CSC are handed over whatever operation indOP names.
void TAdministrarCSCNFCe::DefinirDadosMsg()
{
    TAdmCSCNFCe adm;
    adm.tpAmb = ConfiguracoesNFe().WebServices().Ambiente();
    adm.raizCNPJ = RaizCNPJ;
    adm.indOP = indOP;
    adm.idCsc = idCsc;
    adm.codigoCsc = codigoCsc;
    adm.Versao = FPVersaoServico;
    FPDadosMsg = adm.GerarXML();
}

bool TAdministrarCSCNFCe::TratarResposta()
{
    ExtrairRetWS({QStringLiteral("admCscNFCeResult")});
    m_ret->XmlRetorno = FPRetWS;
    const bool lido = m_ret->LerXml();
    // An unread answer and one without a status are treated alike: the details are saved, m_ret is
    // replaced by an empty object, and only then is the failure reported.
    if (!lido || m_ret->cStat == 0) {
        const QString msg = m_ret->MsgErro;
        const int cStat = m_ret->cStat;
        m_ret = std::make_unique<TRetAdmCSCNFCe>();
        ConferirResposta(lido, msg, cStat);
        return false;
    }
    FPMsg = m_ret->xMotivo;
    // Both ends count as success, so 150 and 153 give true while 149 and 154 give false. After a
    // false result from here m_ret still holds the answer.
    return m_ret->cStat >= 150 && m_ret->cStat <= 153;
}

QString TAdministrarCSCNFCe::MontarMsgLog()
{
    return FormatarLog(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s \r\nStatus Código: %s \r\nStatus Descrição: %s \r\n"),
                       {m_ret->versao, TpAmbToStr(m_ret->tpAmb), QString::number(m_ret->cStat), m_ret->xMotivo});
}

QString TAdministrarCSCNFCe::MontarMsgErro(const std::exception &)
{
    return QStringLiteral("WebService Administrar CSC da NFC-e:\r\n- Inativo ou Inoperante tente novamente.");
}

// ---- distribution ----

TDistribuicaoDFe::TDistribuicaoDFe(TVUZoNFe *AOwner) : TNFeWebService(AOwner) { TDistribuicaoDFe::Clear(); }

TDistribuicaoDFe::~TDistribuicaoDFe() = default;

void TDistribuicaoDFe::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusVUZoNFe::stDistDFeInt;
    FPLayout = TLayOut::LayDistDFeInt;
    FPArqEnv = QStringLiteral("con-dist-dfe");
    FPArqResp = QStringLiteral("dist-dfe");
    // This element encloses the nfeDadosMsg wrapper that DefinirDadosMsg asks TDistDFeInt to
    // write.
    FPBodyElement = QStringLiteral("nfeDistDFeInteresse");
    FPHeaderElement.clear();
    // TratarResposta only appends to this list, so it is here that the names of earlier answers
    // go.
    m_listaArqs.clear();
    m_nomeArq.clear();
    m_ret = std::make_unique<TRetDistDFeInt>(Owner(), QStringLiteral("NFe"));
}

// Distribution is served by the national environment, hence the fixed "AN" in place of a state.
// The document model is taken from the access key.
void TDistribuicaoDFe::DefinirURL()
{
    LerServicoDaUF(ModeloDFToPrefixo(ModeloDFDaChave(chNFe)), QStringLiteral("AN"), ConfiguracoesNFe().Geral().VersaoDF());
}

void TDistribuicaoDFe::DefinirServicoEAction()
{
    FPServico = MontarNameSpaceWsdl() + QStringLiteral("NFeDistribuicaoDFe");
    FPSoapAction = FPServico + QStringLiteral("/nfeDistDFeInteresse");
}

void TDistribuicaoDFe::DefinirDadosMsg()
{
    TDistDFeInt dist(FPVersaoServico, nameSpaceNFe(), QStringLiteral("nfeDadosMsg"), QStringLiteral("consChNFe"),
                     QStringLiteral("chNFe"), true);
    dist.tpAmb = ConfiguracoesNFe().WebServices().Ambiente();
    dist.cUFAutor = cUFAutor;
    dist.CNPJCPF = CNPJCPF;
    // Blanks around the NSU values and the key are cut off, as they would otherwise end up in the
    // request.
    dist.ultNSU = ultNSU.trimmed();
    dist.NSU = NSU.trimmed();
    dist.Chave = chNFe.trimmed();
    FPDadosMsg = dist.GerarXML();
}

// The emission date wins when it is not 0, and the event's time is the fallback. An event with
// dhEmi 0 and schema schresEvento uses resEvento.dhEvento; any other schema looks in procEvento.
// If both are 0, or the option is off, the date stays null.
QString TDistribuicaoDFe::PastaDocumento(const TdocZipCollectionItem &AItem) const
{
    // Dated by the emission, else the event's time, only when asked for; else today.
    QDateTime data;
    if (ConfiguracoesNFe().Arquivos().EmissaoPathNFe()) {
        const TDateTime evento =
            AItem.schema == TSchemaDFe::schresEvento ? AItem.resEvento.dhEvento : AItem.procEvento.dhEvento;
        const TDateTime d = AItem.resDFe.dhEmi != 0 ? AItem.resDFe.dhEmi : evento;
        if (d != 0)
            data = ToQDateTime(d);
    }
    return m_ret->GerarPathDistribuicao(AItem, data);
}

bool TDistribuicaoDFe::TratarResposta()
{
    ExtrairRetWS({QStringLiteral("nfeDistDFeInteresseResult"), QStringLiteral("nfeResultMsg")});
    m_ret->XmlRetorno = FPRetWS;
    const bool lido = m_ret->LerXml();
    if (!lido || m_ret->cStat == 0) {
        // Nothing of an answer that was not understood, or was refused, stays
        // behind.
        const QString msg = m_ret->MsgErro;
        const int cStat = m_ret->cStat;
        // The refusal flag must also be read before m_ret is replaced, because ConferirResposta
        // needs it.
        const bool recusada = m_ret->Recusada;
        m_ret = std::make_unique<TRetDistDFeInt>(Owner(), QStringLiteral("NFe"));
        ConferirResposta(lido, msg, cStat, recusada);
        return false;
    }

    TArquivosConfNFe &a = ConfiguracoesNFe().Arquivos();
    for (TdocZipCollectionItem &item : m_ret->docZip) {
        if (item.XML.isEmpty())
            continue;
        QString nome;
        bool evento = false;
        // Only these four schemas get a file name. For any other, nome stays empty and the item is
        // neither listed nor written, though it remains in docZip with its XML.
        switch (item.schema) {
        case TSchemaDFe::schresNFe:
        case TSchemaDFe::schprocNFe: nome = m_ret->GerarNomeArquivo(item); break;
        case TSchemaDFe::schresEvento:
        case TSchemaDFe::schprocEventoNFe:
            nome = m_ret->GerarNomeArquivo(item);
            evento = true;
            break;
        default: break;
        }
        const QString pasta = PastaDocumento(item);
        item.NomeArq = pasta + QLatin1Char('/') + nome;
        if (nome.isEmpty())
            continue;
        // Names are recorded before the saving options are looked at, so they are listed even when
        // nothing is written to disk.
        m_nomeArq = item.NomeArq;
        m_listaArqs << item.NomeArq;
        // A note needs only Salvar, an event needs SalvarEvento as well: with Salvar on and
        // SalvarEvento off, a schprocNFe item is written and a schprocEventoNFe item is not.
        if (a.Salvar() && (!evento || a.SalvarEvento()))
            NFe().Gravar(item.NomeArq, item.XML);
    }
    FPMsg = m_ret->xMotivo;
    // 137 means no document was found and 138 that some were; an empty result is still a
    // successful query.
    return m_ret->cStat == 137 || m_ret->cStat == 138;
}

QString TDistribuicaoDFe::MontarMsgLog()
{
    return FormatarLog(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\nStatus Código: %s \r\n"
                                      "Status Descrição: %s \r\nResposta: %s \r\nÚltimo NSU: %s \r\nMáximo NSU: %s \r\n"),
                       {m_ret->versao, TpAmbToStr(m_ret->tpAmb), m_ret->verAplic, QString::number(m_ret->cStat),
                        m_ret->xMotivo, DataHoraLog(m_ret->dhResp), m_ret->ultNSU, m_ret->maxNSU});
}

QString TDistribuicaoDFe::MontarMsgErro(const std::exception &)
{
    return QStringLiteral("WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente.");
}

// ---- generic sending ----

TNFeEnvioWebService::TNFeEnvioWebService(TVUZoNFe *AOwner) : TNFeWebService(AOwner) { TNFeEnvioWebService::Clear(); }

// The text, address, action and namespace given by the caller are kept.
void TNFeEnvioWebService::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusVUZoNFe::stEnvioWebService;
    m_versao.clear();
}

// The caller's address is used as it is, with no lookup by state or version.
void TNFeEnvioWebService::DefinirURL() { FPURL = URLEnvio; }

void TNFeEnvioWebService::DefinirServicoEAction()
{
    FPSoapAction = SoapActionEnvio;
    FPServico = ServicoEnvio;
    if (FPServico.isEmpty()) {
        const qsizetype barra = SoapActionEnvio.lastIndexOf(QLatin1Char('/'));
        // An action "ns/Servico/metodo" gives the namespace "ns/Servico". With no slash, with its
        // only slash in first place, or with a slash at the end, the whole action is used.
        FPServico = barra > 0 && !SoapActionEnvio.endsWith(QLatin1Char('/')) ? SoapActionEnvio.left(barra) : SoapActionEnvio;
    }
}

void TNFeEnvioWebService::DefinirDadosMsg()
{
    // Emptied first, so that a text that fails to parse does not go out with the version of the
    // message before it.
    m_versao.clear();
    try {
        m_versao = xml::Document::parse(XMLEnvio).root().attribute(QStringLiteral("versao")).trimmed();
    } catch (const xml::XmlError &) {
        // A text that is not XML is sent as it is; it has no version.
    }
    FPDadosMsg = XMLEnvio;
}

// Uses the version found in the XML by DefinirDadosMsg, which therefore has to run first. Without
// one the element is written empty.
QString TNFeEnvioWebService::GerarVersaoDadosSoap()
{
    return QStringLiteral("<versaoDados>") + m_versao + QStringLiteral("</versaoDados>");
}

// No status code is interpreted here: once VerificarRetornoVazio has passed the trimmed content of
// Body, the result is true, and judging that content is left to the caller.
bool TNFeEnvioWebService::TratarResposta()
{
    FPRetWS = ConteudoElemento(FPRetornoWS, QStringLiteral("Body")).trimmed();
    VerificarRetornoVazio();
    return true;
}

QString TNFeEnvioWebService::MontarMsgErro(const std::exception &)
{
    return QStringLiteral("WebService: ") + FPServico + kCRLF + QStringLiteral("- Inativo ou Inoperante tente novamente.");
}
