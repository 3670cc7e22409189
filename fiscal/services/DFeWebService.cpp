/*
 * Runs one request and answer with a SOAP service as a fixed sequence, driven by Executar, whose
 * variable steps descendants fill in; several base steps just raise. The steps pass data through
 * shared fields: FPDadosMsg is wrapped into FPEnvelopeSoap, the raw answer lands in FPRetornoWS,
 * and ExtrairRetWS cuts the message out of it into FPRetWS. Because of that the order matters, and
 * the fields are cleared before a new exchange so that nothing of the last one shows through. Most
 * errors are raised through DispararErro, which hands them to the owning component when there is
 * one.
 */
#include "fiscal/services/DFeWebService.h"

#include "fiscal/document/XmlGerador.h"
#include "fiscal/document/XmlWriterBase.h"
#include "fiscal/services/VUZoDFe.h"
#include "platform/base/ParadaPedida.h"
#include "platform/base/Win1252.h"
#include "platform/xml/XmlDom.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

TDFeExibirMensagem &exibicao()
{
    static TDFeExibirMensagem f;
    return f;
}

QString textoDe(const std::exception &e)
{
    // The fiscal exceptions carry their text as a QString, so it is taken directly; for others
    // what() is read as UTF-8.
    if (const auto *v = dynamic_cast<const EVUZoException *>(&e))
        return v->message();
    return QString::fromUtf8(e.what());
}

bool contemAssinatura(const QString &texto) { return texto.contains(QLatin1String("<signature"), Qt::CaseInsensitive); }

// Start tag of an element of that local name (any prefix, any case).
QRegularExpression marcaInicial(const QString &nome)
{
    // The lookahead demands that the name end there, so a search for infNFe does not stop at
    // infNFeSupl. Escaping keeps a dot in the name literal.
    return QRegularExpression(QStringLiteral("<(?:[\\w.-]+:)?%1(?=[\\s/>])[^>]*>").arg(QRegularExpression::escape(nome)),
                              QRegularExpression::CaseInsensitiveOption);
}

QRegularExpression marcaFinal(const QString &nome)
{
    return QRegularExpression(QStringLiteral("</(?:[\\w.-]+:)?%1\\s*>").arg(QRegularExpression::escape(nome)),
                              QRegularExpression::CaseInsensitiveOption);
}

} // namespace

void DefinirExibicaoMensagemWebService(TDFeExibirMensagem AExibir) { exibicao() = std::move(AExibir); }

QString ElementoCompleto(const QString &Texto, const QString &Nome, qsizetype Inicio, qsizetype *Fim)
{
    // Returns the element with its own tags. A caller can walk through repeated elements by
    // passing the value received in Fim as the next Inicio; Fim is left untouched when nothing is
    // found.
    const QRegularExpressionMatch ini = marcaInicial(Nome).match(Texto, Inicio);
    if (!ini.hasMatch())
        return QString();
    const qsizetype a = ini.capturedStart();
    if (ini.captured().endsWith(QLatin1String("/>"))) {
        if (Fim)
            *Fim = ini.capturedEnd();
        return ini.captured();
    }
    // The element is closed by the first end tag of that name after the start tag, so the name
    // must not be nested inside itself.
    const QRegularExpressionMatch fim = marcaFinal(Nome).match(Texto, ini.capturedEnd());
    if (!fim.hasMatch())
        return QString();
    if (Fim)
        *Fim = fim.capturedEnd();
    return Texto.mid(a, fim.capturedEnd() - a);
}

QString ConteudoElemento(const QString &Texto, const QString &Nome)
{
    const QRegularExpressionMatch ini = marcaInicial(Nome).match(Texto);
    // An absent element, a self-closed one and one with nothing inside all give an empty string;
    // the caller cannot tell them apart.
    if (!ini.hasMatch() || ini.captured().endsWith(QLatin1String("/>")))
        return QString();
    const QRegularExpressionMatch fim = marcaFinal(Nome).match(Texto, ini.capturedEnd());
    if (!fim.hasMatch())
        return QString();
    return Texto.mid(ini.capturedEnd(), fim.capturedStart() - ini.capturedEnd());
}

QString RemoverDeclaracaoXML(const QString &Texto)
{
    // Cuts the first processing instruction found, wherever it stands, and keeps the text on both
    // sides; the 2 skips the closing mark itself. An unterminated one leaves the text unchanged.
    const qsizetype a = Texto.indexOf(QLatin1String("<?"));
    if (a < 0)
        return Texto;
    const qsizetype b = Texto.indexOf(QLatin1String("?>"), a);
    if (b < 0)
        return Texto;
    return Texto.left(a) + Texto.mid(b + 2);
}

QString TextoDaResposta(const QByteArray &Bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texto = utf8.decode(Bytes);
    // The error flag is meaningful after decoding. A lone byte 0xE7 (a c with cedilla in
    // Windows-1252) followed by a plain letter is malformed UTF-8, so such an answer is decoded
    // again as Windows-1252.
    if (utf8.hasError())
        return win1252::decode(Bytes);
    return texto;
}

TDFeWebService::TDFeWebService(TVUZoDFe *AOwner) : FPDFeOwner(AOwner)
{
    // The configuration is borrowed from the owner, which must therefore outlive this object.
    // Without an owner there is none, hence the null tests in the methods below.
    if (AOwner)
        FPConfiguracoes = &AOwner->Configuracoes();
    // This text is used as the prefix of the envelope's tags, so it must match the soap12 prefix
    // declared in the attributes set below; change both together.
    FPSoapVersion = QStringLiteral("soap12");
    FPHeaderElement = QStringLiteral("nfeCabecMsg");
    FPBodyElement = QStringLiteral("nfeDadosMsg");
    FPSoapEnvelopeAtributtes = QStringLiteral("xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                                              "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"");
    // Makes TransmitirEnvelope treat an HTTP status outside 200 to 202 as a failure.
    FPValidateReturnCode = true;
    // Clear is virtual: a descendant's own Clear runs from its constructor.
    TDFeWebService::Clear();
}

void TDFeWebService::Clear()
{
    FPDadosMsg.clear();
    FPRetornoWS.clear();
    FPRetWS.clear();
    FPMsg.clear();
    // A call that fails before it sends must not show the last send's codes.
    FHTTPResultCode = 0;
    FInternalErrorCode = 0;
}

void TDFeWebService::CopiarOpcoesGerador(TGerador &AGerador) const
{
    if (FPConfiguracoes)
        AGerador.FormatoAlerta = FPConfiguracoes->Geral().FormatoAlerta();
}

void TDFeWebService::CopiarOpcoesEscritor(TVUZoXmlWriterOptions &AOpcoes) const
{
    // With no configuration the writer keeps the options it came with.
    if (!FPConfiguracoes)
        return;
    const TGeralConf &g = FPConfiguracoes->Geral();
    AOpcoes.FormatoAlerta = g.FormatoAlerta();
    AOpcoes.RetirarAcentos = g.RetirarAcentos();
    AOpcoes.RetirarEspacos = g.RetirarEspacos();
    AOpcoes.IdentarXML = g.IdentarXML();
    AOpcoes.QuebraLinha = FPConfiguracoes->WebServices().QuebradeLinha();
}

void TDFeWebService::RegistrarMsgLog(const QString &Msg, bool Exibir)
{
    if (Msg.isEmpty() || !FPDFeOwner)
        return;
    // The owner's log sees the message first and may mark it as handled, which suppresses the
    // display. Otherwise it is shown when the caller asked for it, the configuration allows it and
    // a display function was installed.
    bool tratado = false;
    FPDFeOwner->FazerLog(Msg, tratado);
    if (!tratado && Exibir && FPConfiguracoes && FPConfiguracoes->WebServices().Visualizar() && exibicao())
        exibicao()(Msg);
}

void TDFeWebService::DispararErro(const QString &Msg, const std::exception *E)
{
    QString texto = Msg;
    // The cause goes on a line of its own after Msg; with an empty Msg the cause stands alone,
    // without a leading line break.
    if (E)
        texto = Msg.isEmpty() ? textoDe(*E) : Msg + kCRLF + textoDe(*E);
    if (!FPDFeOwner)
        throw EVUZoDFeException(texto);
    FPDFeOwner->GerarException(texto);
}

void TDFeWebService::NaoImplementado(const char *Passo)
{
    DispararErro(QString::fromLatin1(Passo) + QStringLiteral(" não implementado para: ") + ClassName());
}

void TDFeWebService::PrepararServico()
{
    // Clearing comes first, so a missing URL or service raises with the fields of the last
    // exchange already empty.
    Clear();
    DefinirURL();
    if (FPURL.isEmpty())
        DispararErro(QStringLiteral("URL não definida para: ") + ClassName());
    DefinirServicoEAction();
    if (FPServico.isEmpty())
        DispararErro(QStringLiteral("Servico não definido para: ") + ClassName());
    if (FPSoapAction.isEmpty())
        DispararErro(QStringLiteral("SoapAction não definido para: ") + ClassName());
    // "*" in the service table: send without an action.
    if (FPSoapAction == QLatin1String("*"))
        FPSoapAction.clear();
}

void TDFeWebService::DefinirServicoEAction()
{
    // Emptied before raising, so no service or action of an earlier call remains.
    FPServico.clear();
    FPSoapAction.clear();
    NaoImplementado("DefinirServicoEAction");
}

void TDFeWebService::DefinirURL() { NaoImplementado("DefinirURL"); }

void TDFeWebService::DefinirDadosMsg()
{
    FPDadosMsg.clear();
    NaoImplementado("DefinirDadosMsg");
}

bool TDFeWebService::TratarResposta()
{
    NaoImplementado("TratarResposta");
    return false;
}

QString TDFeWebService::GerarVersaoDadosSoap()
{
    NaoImplementado("GerarVersaoDadosSoap");
    return QString();
}

QString TDFeWebService::MontarUFSoap()
{
    // Without a configuration the element is still written, with code 0.
    const int uf = FPConfiguracoes ? FPConfiguracoes->WebServices().UFCodigo() : 0;
    return QStringLiteral("<cUF>") + QString::number(uf) + QStringLiteral("</cUF>");
}

QString TDFeWebService::MontarCabecalhoSoap() { return MontarUFSoap() + GerarVersaoDadosSoap(); }

QString TDFeWebService::MontarPrefixoArquivo()
{
    // Fourteen digits, down to the second. The request and the answer each ask for a prefix when
    // they are saved, so the two files of one exchange may carry different ones.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString TDFeWebService::MontarNameSpaceWsdl() const
{
    return (FPDFeOwner ? FPDFeOwner->GetNameSpaceURI() : QString()) + QStringLiteral("/wsdl/");
}

void TDFeWebService::MontarEnvelopeSoap()
{
    const QString &p = FPSoapVersion;
    // Declared as the default namespace on the header and body elements, so unprefixed elements
    // inside them, such as cUF, belong to the service's namespace.
    const QString xmlns = QStringLiteral(" xmlns=\"") + FPServico + QLatin1Char('"');
    QString env = QLatin1Char('<') + p + QStringLiteral(":Envelope ") + FPSoapEnvelopeAtributtes + QLatin1Char('>');
    // A service without a SOAP header is described by an empty FPHeaderElement; the whole Header
    // block is then left out.
    if (!FPHeaderElement.isEmpty()) {
        env += QLatin1Char('<') + p + QStringLiteral(":Header>");
        env += QLatin1Char('<') + FPHeaderElement + xmlns + QLatin1Char('>');
        env += MontarCabecalhoSoap();
        env += QStringLiteral("</") + FPHeaderElement + QLatin1Char('>');
        env += QStringLiteral("</") + p + QStringLiteral(":Header>");
    }
    env += QLatin1Char('<') + p + QStringLiteral(":Body>");
    env += QLatin1Char('<') + FPBodyElement + xmlns + QLatin1Char('>');
    // Inserted as it stands, without escaping, so it must already be XML. Reformatting it here
    // would invalidate a signature it contains.
    env += FPDadosMsg;
    env += QStringLiteral("</") + FPBodyElement + QLatin1Char('>');
    env += QStringLiteral("</") + p + QStringLiteral(":Body>");
    env += QStringLiteral("</") + p + QStringLiteral(":Envelope>");
    FPEnvelopeSoap = env;
}

void TDFeWebService::SalvarRequisicao()
{
    // An empty FPArqEnv switches saving off for the service, whatever the configuration says.
    if (FPArqEnv.isEmpty() || !FPDFeOwner)
        return;
    const QString prefixo = MontarPrefixoArquivo();
    // Two independent settings: the general one keeps the bare message, the web service one the
    // whole envelope. Both files are written before TransmitirEnvelope, so the envelope on disk
    // lacks an XML declaration added there.
    if (FPConfiguracoes->Geral().Salvar())
        FPDFeOwner->Gravar(prefixo + QLatin1Char('-') + FPArqEnv + QStringLiteral(".xml"), FPDadosMsg);
    if (FPConfiguracoes->WebServices().Salvar())
        FPDFeOwner->Gravar(prefixo + QLatin1Char('-') + FPArqEnv + QStringLiteral("-soap.xml"), FPEnvelopeSoap);
}

void TDFeWebService::SalvarRetorno()
{
    if (FPArqResp.isEmpty() || !FPDFeOwner)
        return;
    const QString prefixo = MontarPrefixoArquivo();
    // An answer in which no message was found is kept as it came, so what
    // the authority sent can still be read.
    if (FPConfiguracoes->Geral().Salvar())
        FPDFeOwner->Gravar(prefixo + QLatin1Char('-') + FPArqResp + QStringLiteral(".xml"),
                           FPRetWS.isEmpty() ? FPRetornoWS : FPRetWS);
    if (FPConfiguracoes->WebServices().Salvar())
        FPDFeOwner->Gravar(prefixo + QLatin1Char('-') + FPArqResp + QStringLiteral("-soap.xml"), FPRetornoWS);
}

void TDFeWebService::VerificarRetornoVazio()
{
    if (!FPRetWS.isEmpty())
        return;
    // The raw answer is appended when there is one, so an error page or an unexpected envelope can
    // be read in the message.
    QString msg = QStringLiteral("Erro ao obter resposta do webservice.");
    if (!FPRetornoWS.isEmpty())
        msg += kCRLF + FPRetornoWS;
    DispararErro(msg);
}

namespace {

// The first element of that local name (letter case ignored) at or below `e`.
xml::Element resultadoNaArvore(const xml::Element &e, const QString &nome)
{
    // Depth first, in document order: the element itself is tested before its children, and the
    // first match ends the search.
    if (e.isNull())
        return {};
    if (e.localName().compare(nome, Qt::CaseInsensitive) == 0)
        return e;
    for (const xml::Element &f : e.children())
        if (const xml::Element achado = resultadoNaArvore(f, nome))
            return achado;
    return {};
}

// The message inside the result element, when the envelope is well formed
// and the result holds one element: as received, with the namespace
// declarations it takes from the envelope around it written into it (a
// message cut from the envelope would lose them). Empty otherwise.
QString mensagemDaArvore(const xml::SourceDocument &doc, const QString &nome)
{
    const xml::Element resultado = resultadoNaArvore(doc.root(), nome);
    if (resultado.isNull())
        return {};
    const QList<xml::Element> filhos = resultado.children();
    // With no child element (a message sent as escaped text, for example) or with several, the
    // empty result makes ExtrairRetWS keep the text it cut out itself.
    if (filhos.size() != 1)
        return {};
    try {
        return doc.standaloneText(filhos.first());
    } catch (const xml::XmlError &) {
        return {};
    }
}

} // namespace

void TDFeWebService::ExtrairRetWS(const QStringList &Elementos)
{
    // The names are tried in the given order, and the first one with content decides; the rest are
    // not looked at.
    FPRetWS.clear();
    // The envelope and the message in it are held to the service's bounds
    // before any tree of them is built.
    const LimitesDaResposta &limites = Limites();
    const auto recusa = [](const QString &oque, const xml::XmlLimitError &e) {
        return EVUZoDFeRespostaRecusada(
            QStringLiteral("Resposta da SEFAZ recusada: %1: %2. Nada dela foi usado.").arg(oque, e.reason()));
    };
    // Stays empty when the answer is not well formed, which is tolerated. Exceeding a limit is
    // not: it refuses the whole answer.
    std::optional<xml::SourceDocument> arvore;
    try {
        arvore = xml::SourceDocument::parse(FPRetornoWS, limites.Envelope());
    } catch (const xml::XmlLimitError &e) {
        throw recusa(QStringLiteral("o envelope SOAP da resposta"), e);
    } catch (const xml::XmlError &) {
        // Not XML: the text is looked at as it came.
    }
    for (const QString &nome : Elementos) {
        // The text search decides whether this name has a result. The tree, when there is one,
        // then replaces the cut with a copy that carries its namespace declarations.
        FPRetWS = ConteudoElemento(FPRetornoWS, nome).trimmed();
        if (FPRetWS.isEmpty())
            continue;
        if (arvore) {
            const QString mensagem = mensagemDaArvore(*arvore, nome);
            if (!mensagem.isEmpty())
                FPRetWS = mensagem;
        } else {
            // Found in a text that is no XML: the message is held to the
            // same bounds before any reader builds its tree.
            try {
                // The tree is thrown away; the parse is done to have the limits checked.
                xml::Document::parse(FPRetWS, limites.Parse());
            } catch (const xml::XmlLimitError &e) {
                // Emptied before raising, so no refused message is left for later steps to use.
                FPRetWS.clear();
                throw recusa(QStringLiteral("a mensagem em %1").arg(nome), e);
            } catch (const xml::XmlError &) {
                // Its reader says what is wrong with it.
            }
        }
        break;
    }
    VerificarRetornoVazio();
}

void TDFeWebService::AssinarDadosMsg(const QString &ConteudoXML, const QString &docElement, const QString &infElement,
                                     const QString &MsgErro, const QString &SignatureNode,
                                     const QString &SelectionNamespaces, const QString &IdSignature)
{
    try {
        // Signs through the owner's service, so an owner is required. The text goes in and comes
        // back as UTF-8; a failure is raised with MsgErro in front of its cause.
        FPDadosMsg = QString::fromUtf8(FPDFeOwner->SSL().Assinar(ConteudoXML.toUtf8(), docElement, infElement,
                                                                 SignatureNode, SelectionNamespaces, IdSignature));
    } catch (const std::exception &e) {
        DispararErro(MsgErro, &e);
    }
}

void TDFeWebService::TransmitirEnvelope()
{
    FPRetWS.clear();
    FPRetornoWS.clear();
    FHTTPResultCode = 0;
    FInternalErrorCode = 0;
    TVUZoDFe &dono = *FPDFeOwner;
    TDFeSSL &ssl = dono.SSL();

    const TCertificadosConf &cert = FPConfiguracoes->Certificados();
    // The expiry test applies when a certificate is configured in one of the three ways and the
    // check is turned on.
    if ((!cert.NumeroSerie().isEmpty() || !cert.DadosPFX().isEmpty() || !cert.ArquivoPFX().isEmpty())
        && cert.VerificarValidade()) {
        const QDateTime vencimento = ssl.CertDataVenc();
        // An invalid date means that no certificate could be read; it is not taken as expired
        // here.
        if (vencimento.isValid() && QDateTime::currentDateTime() > vencimento)
            throw EVUZoDFeException(QStringLiteral("Data de Validade do Certificado já expirou: ")
                                    + vencimento.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")));
    }

    // Unsigned envelopes go out as UTF-8 with their declaration; signed
    // content goes out exactly as it was signed.
    if ((FPMimeType.isEmpty() || FPMimeType.contains(QLatin1String("xml"), Qt::CaseInsensitive))
        && !FPEnvelopeSoap.isEmpty() && !contemAssinatura(FPEnvelopeSoap)) {
        // The first 50 characters are enough: the declaration added below has 38. If encoding
        // followed by utf-8 is found there the envelope stays as it is; otherwise an old
        // declaration is removed first, since a document may have just one, at its very start.
        const QString inicio = FPEnvelopeSoap.left(50).toLower();
        const qsizetype enc = inicio.indexOf(QLatin1String("encoding"));
        if (!(enc >= 0 && inicio.indexOf(QLatin1String("utf-8"), enc) > enc))
            FPEnvelopeSoap = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + RemoverDeclaracaoXML(FPEnvelopeSoap);
    }
    // Converted once, before the loop, so a repeated attempt sends exactly the same bytes.
    const QByteArray envelope = FPEnvelopeSoap.toUtf8();
    // No more of the answer is taken than its bounds allow.
    ssl.MaiorResposta = Limites().BytesDoEnvelope();

    for (;;) {
        // Both flags start as false on each pass, so OnTransmitError has to ask again for every
        // further attempt. The loop sets no limit on their number; the handler decides when to
        // stop.
        bool retentar = false;
        bool tratado = false;
        FPRetWS.clear();
        FPRetornoWS.clear();
        try {
            // A transport supplied by the owner replaces the SSL service's Enviar entirely.
            if (dono.OnTransmit) {
                // The owner's transport says nothing of its connection: asked before it runs.
                if (ssl.AntesDeTransmitir && !ssl.AntesDeTransmitir())
                    throw EVUZoDFeException(QStringLiteral("Envio não iniciado"));
                QByteArray resposta;
                int http = 0, interno = 0;
                dono.OnTransmit(envelope, FPURL, FPSoapAction, FPMimeType, resposta, http, interno);
                FHTTPResultCode = http;
                FInternalErrorCode = interno;
                FPRetornoWS = TextoDaResposta(resposta);
                // On this path the internal code alone marks a failure; the HTTP status is
                // recorded without being judged.
                if (interno != 0)
                    throw EVUZoDFeException(QStringLiteral("Erro ao Transmitir"));
            } else {
                const TDFeSSL::TRespostaHTTP r = ssl.Enviar(envelope, FPURL, FPSoapAction, FPMimeType, FPAuthorizationHeader);
                FHTTPResultCode = r.HTTPResultCode;
                FInternalErrorCode = r.InternalErrorCode;
                // For instance 202 passes while 204 and 500 fail. With FPValidateReturnCode off,
                // the status is ignored and the body is kept as the answer.
                const bool statusRecusado = FPValidateReturnCode && (r.HTTPResultCode < 200 || r.HTTPResultCode > 202);
                if (r.InternalErrorCode != 0 || statusRecusado)
                    throw EVUZoDFeException(QStringLiteral("Erro Interno: %1\r\nErro HTTP: %2\r\nURL: %3")
                                                .arg(r.InternalErrorCode)
                                                .arg(r.HTTPResultCode)
                                                .arg(FPURL)
                                            + kCRLF + r.MensagemErro + kCRLF + TextoDaResposta(r.Resposta));
                FPRetornoWS = TextoDaResposta(r.Resposta);
            }
            return;
        } catch (const std::exception &) {
            // A failed attempt leaves no answer behind, even if a body had arrived.
            FPRetornoWS.clear();
            if (dono.OnTransmitError)
                dono.OnTransmitError(FHTTPResultCode, FInternalErrorCode, FPURL, envelope, FPSoapAction, retentar,
                                     tratado);
            // Tested after the handler has run, so the handler learns of a time-out but can
            // neither retry nor suppress it.
            if (FInternalErrorCode == 10060)
                throw EVUZoDFeExceptionTimeOut(QStringLiteral("Connection Time Out"));
            if (!retentar && !tratado)
                throw;
            // Handled without a retry: the method returns normally with FPRetornoWS empty, and
            // Executar goes on to TratarResposta.
            if (!retentar)
                return;
        }
    }
}

bool TDFeWebService::Executar()
{
    bool resultado = false;
    RegistrarMsgLog(QStringLiteral("Inicio ") + ClassName(), false);
    // The time-out bounds the whole exchange: the request, the transfer and
    // the reading of what came back.
    const int limite = FPConfiguracoes ? FPConfiguracoes->WebServices().TimeOut() : 0;
    // An optional, so that a limit of 0 sets no deadline. Once set, it lives until Executar
    // returns, clean-up included.
    std::optional<pdv::PrazoDaThread> prazo;
    if (limite > 0)
        prazo.emplace(limite);
    // Outside the try block: a failure here reaches the caller directly, without the error log and
    // without ConcluirServico.
    PrepararServico();

    const auto concluir = [this] {
        try {
            ConcluirServico();
        } catch (...) {
            // The failure being reported matters more than one in the clean-up.
        }
    };
    try {
        DefinirDadosMsg();
        MontarEnvelopeSoap();
        SalvarRequisicao();
        TransmitirEnvelope();
        // Holds back a failure in reading the answer until the log and the answer files are
        // written.
        std::exception_ptr falhaResposta;
        try {
            resultado = TratarResposta();
            // Notified when TratarResposta returned without raising, whether its result was true
            // or false. An exception from this handler is held back like one from TratarResposta.
            if (FPDFeOwner->OnTransmitted)
                FPDFeOwner->OnTransmitted(FPEnvelopeSoap.toUtf8(), FHTTPResultCode);
        } catch (const pdv::TrabalhoInterrompido &e) {
            // The answer came and was not taken: as if it had not come.
            falhaResposta = std::make_exception_ptr(
                pdv::TrabalhoInterrompido(e.motivo(), QStringLiteral("A leitura da resposta da SEFAZ")));
        } catch (...) {
            falhaResposta = std::current_exception();
        }
        // The answer files are written also for a rejection, before the
        // exception reaches the caller.
        RegistrarMsgLog(MontarMsgLog(), true);
        SalvarRetorno();
        if (falhaResposta)
            std::rethrow_exception(falhaResposta);
    } catch (const EVUZoDFeException &e) {
        // Time-outs and the fiscal family: logged and raised again as they are.
        bool tratado = false;
        // If the log handler marks the error as handled, the caller gets resultado instead of an
        // exception. That is false when sending or reading failed, but can be true when the
        // failure came after TratarResposta had succeeded.
        FPDFeOwner->FazerLog(QStringLiteral("ERRO: ") + e.message(), tratado);
        concluir();
        if (!tratado)
            throw;
        return resultado;
    } catch (const pdv::TrabalhoInterrompido &e) {
        // Stopped: no failure of the service, and no answer to use.
        bool tratado = false;
        // The handled flag is not consulted here: an interruption goes on to the caller even if
        // the log handler claims it.
        FPDFeOwner->FazerLog(QStringLiteral("ERRO: ") + e.message(), tratado);
        concluir();
        throw;
    } catch (const std::exception &e) {
        resultado = false;
        concluir();
        // Other exceptions are turned into the component's own error, with the text of
        // MontarMsgErro ahead of the cause. Clean-up has already run, since this call is expected
        // to raise.
        DispararErro(MontarMsgErro(e), &e);
        return resultado;
    }
    // Called directly rather than through concluir: with no earlier failure to protect, an error
    // in the clean-up reaches the caller.
    ConcluirServico();
    return resultado;
}
