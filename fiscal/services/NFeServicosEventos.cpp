// Number-range voiding and event sending.

#include "fiscal/document/ChaveAcessoDFe.h"
#include "fiscal/document/DFeConversao.h"
#include "fiscal/document/EventoNFe.h"
#include "fiscal/document/InutNFe.h"
#include "fiscal/document/XmlReaderBase.h"
#include "fiscal/services/NFeServicosAutorizacao.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "platform/base/DocumentChecks.h"

namespace {

// Sends two kinds of request to the tax authority: the voiding of a range of numbers, and a batch
// of events on documents. Both classes choose the service address, write and sign the message into
// FPDadosMsg, and then read the answer from FPRetWS. Each checks that the answer concerns what was
// sent before it takes anything from it. FPDadosMsg must stay as sent until the answer is handled,
// because the stored proof joins the signed request with the authority's reply. For events the
// results go back into the same batch object that supplied them, matched one by one.
const QString kDeclaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
const QString kNamespaceDSig = QStringLiteral("http://www.w3.org/2000/09/xmldsig#");

using E = TVUZoTipoEvento;
using S = TSchemaNFe;

// Schema of the detail of each event type; schErro where there is none.
TSchemaNFe SchemaDoEvento(TVUZoTipoEvento tipo)
{
    switch (tipo) {
    case E::teCCe: return S::schEnvCCe;
    case E::teCancelamento: return S::schcancNFe;
    case E::teManifDestConfirmacao: return S::schManifDestConfirmacao;
    case E::teManifDestCiencia: return S::schManifDestCiencia;
    case E::teManifDestDesconhecimento: return S::schManifDestDesconhecimento;
    case E::teManifDestOperNaoRealizada: return S::schManifDestOperNaoRealizada;
    case E::teEPECNFe: return S::schEnvEPEC;
    case E::tePedProrrog1: return S::schPedProrrog1;
    case E::tePedProrrog2: return S::schPedProrrog2;
    case E::teCanPedProrrog1: return S::schCanPedProrrog1;
    case E::teCanPedProrrog2: return S::schCanPedProrrog2;
    case E::teCancSubst: return S::schCancSubst;
    case E::teComprEntregaNFe: return S::schCompEntrega;
    case E::teCancComprEntregaNFe: return S::schCancCompEntrega;
    case E::teAtorInteressadoNFe: return S::schAtorInteressadoNFe;
    case E::teInsucessoEntregaNFe: return S::schInsucessoEntregaNFe;
    case E::teCancInsucessoEntregaNFe: return S::schCancInsucessoEntregaNFe;
    case E::teConcFinanceira: return S::schConcFinanceira;
    case E::teCancConcFinanceira: return S::schCancConcFinanceira;
    case E::teCancGenerico: return S::schCancGenerico;
    case E::tePagIntegLibCredPresAdq: return S::schPagIntegLibCredPresAdq;
    case E::teImporALCZFM: return S::schImporALCZFM;
    case E::tePerecPerdaRouboFurtoTranspContratFornec: return S::schPerecPerdaRouboFurtoTranspContratFornec;
    case E::teFornecNaoRealizPagAntec: return S::schFornecNaoRealizPagAntec;
    case E::teSolicApropCredPres: return S::schSolicApropCredPres;
    case E::teDestItemConsPessoal: return S::schDestItemConsPessoal;
    case E::tePerecPerdaRouboFurtoTranspContratAqu: return S::schPerecPerdaRouboFurtoTranspContratAqu;
    case E::teAceiteDebitoApuracaoNotaCredito: return S::schAceiteDebitoApuracaoNotaCredito;
    case E::teImobilizacaoItem: return S::schImobilizacaoItem;
    case E::teSolicApropCredCombustivel: return S::schSolicApropCredCombustivel;
    case E::teSolicApropCredBensServicos: return S::schSolicApropCredBensServicos;
    case E::teManifPedTransfCredIBSSucessao: return S::schManifPedTransfCredIBSSucessao;
    case E::teManifPedTransfCredCBSSucessao: return S::schManifPedTransfCredCBSSucessao;
    case E::teAtualizacaoDataPrevisaoEntrega: return S::schAtualizacaoDataPrevisaoEntrega;
    // DefinirDadosMsg refuses an event of a type that ends here, so a new type needs its own case
    // before it can be sent.
    default: return S::schErro;
    }
}

// The events every state receives itself; the others go to the national
// environment.
bool EventoDaUF(TVUZoTipoEvento tipo)
{
    switch (tipo) {
    case E::teCCe:
    case E::teCancelamento:
    case E::tePedProrrog1:
    case E::tePedProrrog2:
    case E::teCanPedProrrog1:
    case E::teCanPedProrrog2:
    case E::teCancSubst: return true;
    // DefinirURL sends these types to "AN" first, and its later branches move some of them
    // elsewhere.
    default: return false;
    }
}

// Decides whether an event gets its procEventoNFe. With other statuses only the result fields
// reach the event.
bool EventoRegistrado(int cStat) { return cStat == 135 || cStat == 136 || cStat == 155; }

// The element that carries that Id attribute (start tag to end tag), or empty.
QString ElementoDoId(const QString &texto, const QString &nome, const QString &id, qsizetype *fim = nullptr)
{
    const qsizetype marca = texto.indexOf(QStringLiteral("Id=\"%1\"").arg(id));
    if (marca < 0)
        return QString();
    // Searches backwards from the attribute, since the start tag lies before it. In a batch of
    // several events this gives the element of this id and not merely the first of that name.
    const qsizetype inicio = texto.lastIndexOf(QLatin1Char('<') + nome, marca);
    return inicio < 0 ? QString() : ElementoCompleto(texto, nome, inicio, fim);
}

} // namespace

// ---------------------------------------------------------------- voiding

TNFeInutilizacao::TNFeInutilizacao(TVUZoNFe *AOwner) : TNFeWebService(AOwner) { TNFeInutilizacao::Clear(); }

// Resets what an answer fills in. The range, the justification and ID are not reset here, so the
// same request can be sent again.
void TNFeInutilizacao::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusVUZoNFe::stNFeInutilizacao;
    FPLayout = TLayOut::LayNfeInutilizacao;
    FPArqEnv = QStringLiteral("ped-inu");
    FPArqResp = QStringLiteral("inu");
    m_verAplic.clear();
    m_cStat = 0;
    m_xMotivo.clear();
    m_versao.clear();
    m_dhRecbto = 0;
    m_protocolo.clear();
    m_xmlProcInutNFe.clear();
    if (FPConfiguracoesNFe) {
        m_tpAmb = FPConfiguracoesNFe->WebServices().Ambiente();
        m_cUF = FPConfiguracoesNFe->WebServices().UFCodigo();
    }
}

void TNFeInutilizacao::SetJustificativa(const QString &AValue)
{
    // Blanks at both ends go before the length is tested: ten letters padded to twenty characters
    // still fail, while exactly fifteen pass.
    const QString texto = AValue.trimmed();
    if (texto.isEmpty())
        DispararErro(QStringLiteral("Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica"));
    else if (texto.size() < 15)
        DispararErro(QStringLiteral("A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter "
                                    "no minimo 15 caracteres"));
    m_justificativa = texto;
}

void TNFeInutilizacao::DefinirURL()
{
    FPVersaoServico.clear();
    FPURL.clear();
    bool ok = false;
    // The model is a plain number here, and one that matches no known model raises before any
    // address is looked up.
    const TnfeModeloDF modelo = StrToModeloDF(ok, QString::number(Modelo));
    if (!ok)
        throw EVUZoNFeException(QStringLiteral("Modelo Inválido: ") + QString::number(Modelo));
    // A voided range has no access key to take the state from, so the configured state is used,
    // unlike in the events below.
    LerServicoDaUF(ModeloDFToPrefixo(modelo), ConfiguracoesNFe().WebServices().UF(), ConfiguracoesNFe().Geral().VersaoDF());
}

void TNFeInutilizacao::DefinirServicoEAction()
{
    if (LeiauteAnterior400()) {
        if (ServicoAntigoDaBahia()) {
            // A service name already present is kept for this older service. The action then adds
            // the operation to it, where the other branch uses the bare service name for both.
            if (FPServico.isEmpty())
                FPServico = MontarNameSpaceWsdl() + QStringLiteral("NfeInutilizacao");
            FPSoapAction = FPServico + QStringLiteral("/NfeInutilizacao");
        } else {
            FPServico = MontarNameSpaceWsdl() + QStringLiteral("NfeInutilizacao2");
            FPSoapAction = FPServico;
        }
        return;
    }
    DefinirNomesServico4(QStringLiteral("NFeInutilizacao4"), QStringLiteral("nfeInutilizacaoNF"));
}

void TNFeInutilizacao::PreencherPedido(TinutNFe &inut) const
{
    // Used both to write the request and to rebuild it when the answer arrives, so the two hold
    // the same values. The range fields and the configured environment and state must not change
    // between the two calls, or a good answer would look like that of another request.
    const TConfiguracoesNFe &c = ConfiguracoesNFe();
    inut.tpAmb = c.WebServices().Ambiente();
    inut.cUF = c.WebServices().UFCodigo();
    inut.ano = Ano;
    inut.CNPJ = CNPJ;
    inut.modelo = Modelo;
    inut.serie = Serie;
    inut.nNFIni = NumeroInicial;
    inut.nNFFin = NumeroFinal;
}

void TNFeInutilizacao::DefinirDadosMsg()
{
    TinutNFe inut;
    PreencherPedido(inut);
    // Justification and version are set only for sending. PreencherPedido leaves them out, so the
    // request rebuilt for the comparison does not have them.
    inut.xJust = m_justificativa;
    inut.Versao = FPVersaoServico;
    // A justification the layout cannot take raises here with its reason.
    const QString texto = inut.GerarXML();
    AssinarDadosMsg(texto, QStringLiteral("inutNFe"), QStringLiteral("infInut"),
                    QStringLiteral("Falha ao assinar Inutilização Nota Fiscal Eletrônica "));
    // Taken once the XML has been generated. The file name and the refusal message in
    // TratarResposta depend on it.
    ID = inut.ID;
}

// Works from ID, so it needs DefinirDadosMsg to have run for the current request.
QString TNFeInutilizacao::MontarPrefixoArquivo() { return SomenteDigitos(ID).trimmed(); }

bool TNFeInutilizacao::TratarResposta()
{
    ExtrairRetWS({QStringLiteral("nfeInutilizacaoNF2Result"), QStringLiteral("nfeInutilizacaoNFResult"),
                  QStringLiteral("nfeResultMsg")});
    TRetInutNFe ret;
    ret.XmlRetorno = FPRetWS;
    const bool lido = ret.LerXml();
    // When the reader gives no reason of its own, the missing or malformed retInutNFe is named
    // instead.
    if (!ConferirResposta(lido, ret.MsgErro.isEmpty() ? QStringLiteral("retInutNFe não encontrado ou mal formado")
                                                      : ret.MsgErro,
                          ret.cStat, ret.Recusada))
        return false;
    // The answer of another range, series or environment voids nothing that
    // was asked.
    {
        TinutNFe pedido;
        // Runs before the fields of the answer are copied, so a mismatched answer leaves no
        // protocol or status behind.
        PreencherPedido(pedido);
        const QString motivo = RespostaDeOutraInutilizacao(pedido, ret);
        if (!motivo.isEmpty())
            RecusarResposta(QStringLiteral("o pedido de inutilização %1 teve uma resposta que não é sobre ele: %2")
                                .arg(ID, motivo));
    }
    m_versao = ret.versao;
    m_tpAmb = ret.tpAmb;
    m_verAplic = ret.verAplic;
    m_cStat = ret.cStat;
    m_xMotivo = ret.xMotivo;
    m_cUF = ret.cUF;
    m_dhRecbto = ret.dhRecbto;
    m_protocolo = ret.nProt;
    FPMsg = m_xMotivo;

    // Both statuses build and store the joined document, but only 102 makes the method return
    // true. With 563 the caller gets false although m_xmlProcInutNFe is filled.
    if (m_cStat == 102 || m_cStat == 563) {
        // Request and answer are joined as text and not written again, since any change inside the
        // signed part would break its signature.
        m_xmlProcInutNFe = kDeclaracao
            + QStringLiteral("<ProcInutNFe versao=\"%1\" xmlns=\"%2\">").arg(FPVersaoServico, QLatin1String(kNamespaceNFe))
            + FPDadosMsg + FPRetWS + QStringLiteral("</ProcInutNFe>");
        TArquivosConfNFe &arq = ConfiguracoesNFe().Arquivos();
        bool ok = false;
        const QString modelo = ModeloDFToPrefixo(StrToModeloDF(ok, QString::number(Modelo)));
        // The CNPJ is passed on only when folders are separated by it.
        const QString pasta = arq.GetPathInu(arq.SepararPorCNPJ() ? CNPJ : QString(), QString(), modelo);
        const QString nome = MontarPrefixoArquivo() + QStringLiteral("-procInutNFe.xml");
        // Folder and name are simply joined, so the folder has to end with its separator. The name
        // is set even when saving is turned off.
        NomeArquivo = pasta + nome;
        if (arq.Salvar())
            NFe().Gravar(nome, m_xmlProcInutNFe, pasta);
    }
    return m_cStat == 102;
}

QString TNFeInutilizacao::MontarMsgLog()
{
    // Seven marks are filled by seven values in the same order, so both lists have to change
    // together.
    return FormatarLog(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\n"
                                      "Status Código: %s \r\nStatus Descrição: %s \r\nUF: %s \r\nRecebimento: %s \r\n"),
                       {m_versao, TpAmbToStr(m_tpAmb), m_verAplic, QString::number(m_cStat), m_xMotivo,
                        CodigoUFToUF(m_cUF), DataHoraLog(m_dhRecbto)});
}

// ---------------------------------------------------------------- events

TNFeEnvEvento::TNFeEnvEvento(TVUZoNFe *AOwner, TEventoNFe &AEvento) : TNFeWebService(AOwner), m_evento(AEvento)
{
    TNFeEnvEvento::Clear();
}

// Defined here, where the type held by m_eventoRetorno is complete, as its deletion requires.
TNFeEnvEvento::~TNFeEnvEvento() = default;

// Resets the answer and the settings of the service. The batch in m_evento and idLote are not
// touched here, so what is to be sent survives the call.
void TNFeEnvEvento::Clear()
{
    TNFeWebService::Clear();
    FPStatus = TStatusVUZoNFe::stNFeEvento;
    FPLayout = TLayOut::LayNFeEvento;
    FPArqEnv = QStringLiteral("ped-eve");
    FPArqResp = QStringLiteral("eve");
    m_cStat = 0;
    m_xMotivo.clear();
    m_CNPJ.clear();
    if (FPConfiguracoesNFe)
        m_tpAmb = FPConfiguracoesNFe->WebServices().Ambiente();
    m_eventoRetorno = std::make_unique<TRetEventoNFe>();
}

void TNFeEnvEvento::DefinirURL()
{
    // The first event is read below, so an empty batch has to stop here.
    if (m_evento.Evento.Count() == 0) {
        DispararErro(QStringLiteral("ERRO: Nenhum Evento adicionado ao Lote"));
        return;
    }
    const TConfiguracoesNFe &c = ConfiguracoesNFe();
    // The first event speaks for the whole batch: its environment, type and key choose the
    // address. A batch should therefore hold only events that go to the same service.
    const TInfEvento &e = m_evento.Evento[0].InfEvento;
    FPLayout = TLayOut::LayNFeEvento;
    double versao = VersaoDFToDbl(c.Geral().VersaoDF());
    m_CNPJ = e.CNPJ;
    m_tpAmb = e.tpAmb;
    m_IE = e.detEvento.IE;
    const TnfeModeloDF modelo = ModeloDFDaChave(e.chNFe);
    // The state comes from the key and not from the configuration: a key starting "35" gives 35,
    // which is then turned into the state whose service is used.
    const int cUFChave = CaracteresChaveAcesso(e.chNFe).left(2).toInt();
    QString uf = UFDoServico(cUFChave);

    // This one case has its own layout and keeps the state of the key. It depends on the
    // configured state and model, not on those of the key.
    if (e.tpEvento == E::teEPECNFe && c.WebServices().UFCodigo() == 35 && c.Geral().ModeloDF() == TnfeModeloDF::moNFCe) {
        FPLayout = TLayOut::LayNFCeEPEC;
    } else {
        if (!EventoDaUF(e.tpEvento)) {
            // This is only the starting choice. The branches below replace layout and address for
            // some types, so they have to come after it.
            FPLayout = TLayOut::LayNFeEventoAN;
            uf = QStringLiteral("AN");
        }
        if (e.tpEvento == E::teInsucessoEntregaNFe || e.tpEvento == E::teCancInsucessoEntregaNFe) {
            FPLayout = TLayOut::LayNFeEvento;
            uf = QStringLiteral("SVRS");
        } else if (e.tpEvento == E::teConcFinanceira || e.tpEvento == E::teCancConcFinanceira) {
            FPLayout = TLayOut::LayNFeEvento;
            // With the NF-e model configured the event goes to "SVRS", otherwise to the state of
            // the key.
            uf = c.Geral().ModeloDF() == TnfeModeloDF::moNFe ? QStringLiteral("SVRS") : CodigoUFToUF(cUFChave);
        } else if (e.tpEvento >= E::teCancGenerico && e.tpEvento <= E::teAtualizacaoDataPrevisaoEntrega) {
            // The test is a range over the order of the enumeration. A type inserted between its
            // two ends is sent to "SVRS" as well, and moving either end changes which types are.
            FPLayout = TLayOut::LayNFeEvento;
            uf = QStringLiteral("SVRS");
        }
    }
    FPURL.clear();
    NFe().LerServicoDeParams(ModeloDFToPrefixo(modelo), uf, m_tpAmb, LayOutToServico(FPLayout), versao, FPURL, FPServico,
                             FPSoapAction);
    // The layout read from this version has two decimals, "1.00" for 1, and DefinirDadosMsg writes
    // it into the batch and into each detEvento it checks.
    FPVersaoServico = QString::number(versao, 'f', 2);
}

void TNFeEnvEvento::DefinirServicoEAction()
{
    if (LeiauteAnterior400()) {
        FPServico = MontarNameSpaceWsdl() + QStringLiteral("RecepcaoEvento");
        FPSoapAction = FPServico;
        return;
    }
    DefinirNomesServico4(QStringLiteral("NFeRecepcaoEvento4"), QStringLiteral("nfeRecepcaoEvento"));
}

void TNFeEnvEvento::DefinirDadosMsg()
{
    // The batch is written by the component's own event writer, so each of
    // its events keeps the identifier it went out with.
    TEventoNFe &escritor = m_evento;
    escritor.idLote = idLote;
    escritor.Versao = FPVersaoServico;
    CopiarOpcoesEscritor(escritor.Opcoes());
    const TTimeZoneConf &tz = ConfiguracoesNFe().WebServices().TimeZoneConf();
    escritor.TimeZoneStr.clear();
    // Cleared first, so an offset from an earlier batch does not stay. Outside the tzPCN mode the
    // first event's state and date give the offset for the whole batch.
    if (tz.ModoDeteccao != TTimeZoneModoDeteccao::tzPCN && escritor.Evento.Count() > 0) {
        const TInfEvento &primeiro = escritor.Evento[0].InfEvento;
        escritor.TimeZoneStr = NFe().FusoDoDocumento(CaracteresChaveAcesso(primeiro.chNFe).left(2).toInt(),
                                                     ToQDateTime(primeiro.dhEvento));
    }
    QList<TSchemaNFe> schemas;
    TSchemaNFe schemaLote = S::schErro;
    for (TInfEventoCollectionItem &item : escritor.Evento) {
        // The events all take the environment that DefinirURL read from the first one, because the
        // batch is sent to a single address.
        item.InfEvento.tpAmb = m_tpAmb;
        // One entry per event, in order and with schErro included, so the index still pairs each
        // event with its schema below. schemaLote stays schErro only if no event has a schema.
        schemas << SchemaDoEvento(item.InfEvento.tpEvento);
        if (schemas.last() != S::schErro)
            schemaLote = schemas.last();
    }
    // A justification the layout cannot take raises here with its reason.
    escritor.GerarXml();
    const QString texto = escritor.XmlEnvio;

    // The text is cut into the part before the first event and the events themselves. The blank in
    // the search text keeps longer element names that begin the same way from matching.
    const qsizetype primeiro = texto.indexOf(QLatin1String("<evento "));
    const QString cabecalho = primeiro < 0 ? texto : texto.left(primeiro);
    const QString xmlns = QStringLiteral(" xmlns=\"%1\"").arg(QLatin1String(kNamespaceNFe));
    QStringList eventos;
    QString assinados;
    for (qsizetype pos = primeiro; pos >= 0;) {
        const qsizetype fim = texto.indexOf(QLatin1String("</evento>"), pos);
        if (fim < 0)
            break;
        // The closing tag "</evento>" has 9 characters, so the cut ends just after it.
        QString evento = texto.mid(pos, fim + 9 - pos);
        // Kept before the namespace and signature are added. The detail check further down works
        // on this unsigned text.
        eventos << evento;
        // Signed as it will be read inside the batch: in the layout's
        // namespace, or its digest would not hold there.
        const qsizetype fimTag = evento.indexOf(QLatin1Char('>'));
        // Position 7 is just after "<evento", so the namespace becomes the first attribute. A tag
        // that already declares one is left alone, as a second xmlns would make the XML malformed.
        if (!evento.left(fimTag).contains(QLatin1String("xmlns=")))
            evento.insert(7, xmlns);
        AssinarDadosMsg(evento, QStringLiteral("evento"), QStringLiteral("infEvento"),
                        QStringLiteral("Falha ao assinar o Envio de Evento "));
        // Signing leaves its result in FPDadosMsg, which the next event overwrites, so each signed
        // text is collected here. An XML declaration may not stand in the middle of the batch and
        // is taken off.
        assinados += RemoverDeclaracaoXML(FPDadosMsg);
        pos = texto.indexOf(QLatin1String("<evento "), fim);
    }
    // Only now does FPDadosMsg hold the whole batch. ProcEvento later cuts the signed events out
    // of this same text.
    FPDadosMsg = cabecalho + assinados + QStringLiteral("</envEvento>");

    TDFeSSL &ssl = NFe().SSL();
    const double versao = FPVersaoServico.toDouble();
    QString mensagem;
    const bool valido = ssl.Validar(FPDadosMsg.toUtf8(), NFe().GerarNomeArqSchema(FPLayout, versao), mensagem);
    // A batch in which no event type has a schema is refused even if the envelope itself
    // validates.
    if (!valido || schemaLote == S::schErro) {
        if (schemaLote == S::schErro && mensagem.isEmpty())
            mensagem = QStringLiteral("Schema do Evento não foi definido");
        throw EVUZoNFeException(QStringLiteral("Falha na validação da Mensagem do Evento: ") + mensagem);
    }

    // Each event's detail against the schema of its type, cut as text so
    // that its attributes stay.
    for (int i = 0; i < eventos.size(); ++i) {
        const TSchemaNFe schema = i < schemas.size() ? schemas[i] : schemaLote;
        QString msg;
        // An event without a schema fails on its own here, even when others in the batch have one.
        bool ok = schema != S::schErro;
        if (ok) {
            // Standing alone, the detail would lose the namespace it inherits inside the batch, so
            // the start tag is written anew with it around the original content.
            const QString det = QStringLiteral("<detEvento versao=\"%1\"%2>").arg(FPVersaoServico, xmlns)
                + ConteudoElemento(eventos[i], QStringLiteral("detEvento")) + QStringLiteral("</detEvento>");
            ok = ssl.Validar(det.toUtf8(), NFe().GerarNomeArqSchemaEvento(schema, versao), msg);
        } else {
            msg = QStringLiteral("Schema do Evento não foi definido");
        }
        if (!ok)
            throw EVUZoNFeException(QStringLiteral("Falha na validação dos dados do Evento: ") + msg);
    }
}

// Returns true once the batch was accepted and its answers were matched to events. Single events
// may still have been rejected, so callers have to look at the cStat of each RetInfEvento.
bool TNFeEnvEvento::TratarResposta()
{
    m_evento.idLote = idLote;
    ExtrairRetWS({QStringLiteral("nfeRecepcaoEventoResult"), QStringLiteral("nfeRecepcaoEventoNFResult"),
                  QStringLiteral("nfeResultMsg")});
    TRetEventoNFe &ret = *m_eventoRetorno;
    ret.XmlRetorno = FPRetWS;
    const bool lido = ret.LerXml() && FPRetWS.contains(QLatin1String("retEnvEvento"));
    // Three cases: a refusal gives the reader's reason as it is, no reason at all names the
    // missing retEnvEvento, and any other reason is put after a prefix.
    const QString motivo = ret.Recusado          ? ret.MsgErro
        : ret.MsgErro.isEmpty() ? QStringLiteral("retEnvEvento não encontrado ou mal formado")
                                : QStringLiteral("retEnvEvento mal formado: ") + ret.MsgErro;
    if (!ConferirResposta(lido, motivo, ret.cStat, ret.Recusado))
        return false;
    const QString lote = QStringLiteral("O lote de eventos");
    // Compared before m_tpAmb is replaced by the answer's own value below.
    ConferirAmbiente(ret.tpAmb, m_tpAmb, lote);
    // A batch number left out of the answer is tolerated. One that is written is compared, even if
    // it is zero.
    if (ret.idLote != 0 || FPRetWS.contains(QLatin1String("idLote>")))
        ConferirPedido(QStringLiteral("idLote"), QStringLiteral("o lote ") + QString::number(ret.idLote),
                       QStringLiteral("o lote ") + QString::number(idLote), lote);
    m_cStat = ret.cStat;
    m_xMotivo = ret.xMotivo;
    m_tpAmb = ret.tpAmb;
    FPMsg = m_xMotivo;
    // Only status 128 goes on to the single answers. With any other, the events keep the results
    // they had.
    if (m_cStat != 128)
        return false;

    // The answers as the authority wrote them, in order, each with the
    // namespace declarations it takes from the batch's answer that
    // procEventoNFe does not give.
    QStringList respostas;
    {
        const QString ns = QString::fromLatin1(kNamespaceNFe);
        const xml::SourceDocument doc = xml::SourceDocument::parse(FPRetWS, Limites().Parse());
        const xml::Element lote = LocalizarResposta(doc.root(), {QStringLiteral("retEnvEvento")});
        // Collected in document order, so that position j here belongs to ret.retEvento[j].
        for (const xml::Element &r : lote.findAllAnyNs(QStringLiteral("retEvento")))
            respostas << doc.standaloneText(r, ns);
    }

    // Each answer is about one event sent: its key, environment, type and
    // sequence. One about anything else refuses the whole answer before any
    // of it reaches an event.
    QList<int> eventoDaResposta;
    // Each answer takes the first event it fits that has no answer yet, so the order of the reply
    // does not matter. For events A and B answered as B, A the list becomes 1, 0. The whole list
    // is built before any event is changed.
    for (int j = 0; j < ret.retEvento.Count(); ++j) {
        const TRetInfEvento &r = ret.retEvento[j].RetInfEvento;
        int alvo = -1;
        QString motivo;
        for (int i = 0; i < m_evento.Evento.Count() && alvo < 0; ++i) {
            const QString m = RespostaDeOutroEvento(m_evento.Evento[i].InfEvento, r);
            // An event already taken cannot be matched again, so a second answer about it ends up
            // refused with the reason that it has two.
            if (m.isEmpty() && !eventoDaResposta.contains(i))
                alvo = i;
            else if (motivo.isEmpty())
                motivo = m.isEmpty() ? QStringLiteral("o evento %1 tem duas respostas.").arg(m_evento.Evento[i].InfEvento.id)
                                     : m;
        }
        if (alvo < 0)
            RecusarResposta(QStringLiteral("a %1ª resposta (retEvento) do lote %2 não é de nenhum evento enviado: %3")
                                .arg(j + 1)
                                .arg(idLote)
                                .arg(motivo));
        eventoDaResposta << alvo;
    }

    const QString versao = NFe().LerVersaoDeParams(TLayOut::LayNFeEvento);
    TArquivosConfNFe &arq = ConfiguracoesNFe().Arquivos();
    for (int i = 0; i < m_evento.Evento.Count(); ++i) {
        TInfEventoCollectionItem &item = m_evento.Evento[i];
        const TInfEvento &e = item.InfEvento;
        // Turns the list round, from event to answer: with 1, 0 the event at 0 finds its answer at
        // 1. An event nobody answered gives -1 and is passed over.
        const int j = int(eventoDaResposta.indexOf(i));
        if (j < 0)
            continue;
        TRetInfEvento &resposta = ret.retEvento[j].RetInfEvento;
        TRetInfEvento &destino = item.RetInfEvento;
        // Copied for rejected events too, so their status and reason can be read from the batch.
        destino.tpAmb = resposta.tpAmb;
        destino.nProt = resposta.nProt;
        destino.dhRegEvento = resposta.dhRegEvento;
        destino.cStat = resposta.cStat;
        destino.xMotivo = resposta.xMotivo;
        if (!EventoRegistrado(resposta.cStat))
            continue;

        // If the answer's text is not there an empty one is passed, ProcEvento returns nothing,
        // and the event keeps its status without a stored document.
        const QString proc = ProcEvento(e.id, j < respostas.size() ? respostas[j] : QString(), versao);
        if (proc.isEmpty())
            continue;
        if (arq.SalvarEvento()) {
            // The type in the folder is that of the first event of the batch, while CNPJ and state
            // registration are the event's own.
            const QString pasta = arq.GetPathEvento(m_evento.Evento[0].InfEvento.tpEvento, e.CNPJ, e.detEvento.IE);
            const QString nome = SomenteDigitos(e.id) + QStringLiteral("-procEventoNFe.xml");
            NFe().Gravar(nome, proc, pasta);
            resposta.NomeArquivo = destino.NomeArquivo = pasta + nome;
        }
        // Both the answer and the event in the batch get the document, as UTF-8 bytes led by the
        // XML declaration that says so. This happens whether or not a file was written.
        resposta.XML = destino.XML = (kDeclaracao + proc).toUtf8();
    }
    return true;
}

QString TNFeEnvEvento::ProcEvento(const QString &AIdEvento, const QString &ARetEvento, const QString &AVersao) const
{
    qsizetype fimInf = 0;
    // Takes the signed infEvento from the batch as it was sent, since a newly generated one might
    // not match its digest. An id not found there gives an empty result.
    const QString inf = ElementoDoId(FPDadosMsg, QStringLiteral("infEvento"), AIdEvento, &fimInf);
    if (inf.isEmpty())
        return QString();
    // The search starts where this event's infEvento ends, so it meets the signature that follows
    // it and not that of an earlier event. Only its content is used, which is why the start tag
    // with its namespace is written again below.
    const QString assinatura = ElementoCompleto(FPDadosMsg, QStringLiteral("Signature"), fimInf);
    if (ARetEvento.isEmpty())
        return QString();
    // The answer goes as the authority wrote it, with its own signature
    // when it sent one.
    return QStringLiteral("<procEventoNFe versao=\"%1\" xmlns=\"%2\"><evento versao=\"%1\">")
               .arg(AVersao, QLatin1String(kNamespaceNFe))
        + inf + QStringLiteral("<Signature xmlns=\"%1\">").arg(kNamespaceDSig)
        + ConteudoElemento(assinatura, QStringLiteral("Signature")) + QStringLiteral("</Signature></evento>")
        + ARetEvento + QStringLiteral("</procEventoNFe>");
}

QString TNFeEnvEvento::MontarMsgLog()
{
    QString log = FormatarLog(QStringLiteral("Versão Layout: %s \r\nAmbiente: %s \r\nVersão Aplicativo: %s \r\n"
                                             "Status Código: %s \r\nStatus Descrição: %s \r\n"),
                              {m_eventoRetorno->versao, TpAmbToStr(m_eventoRetorno->tpAmb), m_eventoRetorno->verAplic,
                               QString::number(m_eventoRetorno->cStat), m_eventoRetorno->xMotivo});
    // The receipt line appears only when there is an answer to an event, and it shows the date of
    // the first one.
    if (m_eventoRetorno->retEvento.Count() > 0)
        log += FormatarLog(QStringLiteral("Recebimento: %s \r\n"),
                           {DataHoraLog(m_eventoRetorno->retEvento[0].RetInfEvento.dhRegEvento)});
    return log;
}
