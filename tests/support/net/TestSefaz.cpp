// The loopback tax authority: the HTTPS test server with a handler that
// checks each SOAP request and hands out the answers queued per service.

#include "tests/support/net/TestSefaz.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace pdv::testnet {

namespace {

// Plays a tax authority's SOAP 1.2 services over HTTPS for tests. Each request goes through
// TestSefaz::Impl::atender, which checks and records it, then takes the next queued answer of that
// service or, with none queued, calls its standing handler. AutoridadeSimulada installs such
// handlers for four services and keeps notes, events and voided number ranges, so that later
// answers follow from earlier requests. Each of the two classes guards its state with its own
// mutex, and TestSefaz runs handlers with its mutex released, as they may block for long.
const QString kWsdl = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/");
const QString kSoap12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");

// Service key of the table, its version there, and the service's address name.
struct Servico {
    const char *chave;
    const char *versao;
    const char *nome;
};
// The third column ends the address and is what operacoes() is searched by. RecepcaoEPEC has no
// entry there, so unless the test sets an action for it, neither its action nor its namespace is
// checked.
const Servico kServicos[] = {
    {"NfeStatusServico", "4.00", "NFeStatusServico4"},
    {"NfeAutorizacao", "4.00", "NFeAutorizacao4"},
    {"NfeRetAutorizacao", "4.00", "NFeRetAutorizacao4"},
    {"NfeConsultaProtocolo", "4.00", "NFeConsultaProtocolo4"},
    {"NfeInutilizacao", "4.00", "NFeInutilizacao4"},
    {"RecepcaoEvento", "1.00", "NFeRecepcaoEvento4"},
    {"NfeConsultaCadastro", "2.00", "CadConsultaCadastro4"},
    {"AdministrarCSCNFCe", "1.00", "CscNFCe"},
    {"NFeDistribuicaoDFe", "1.01", "NFeDistribuicaoDFe"},
    {"EventoEPEC", "1.00", "RecepcaoEPEC"},
};

// Operation of each known service (the action is namespace + "/" + it).
const std::map<QString, QString> &operacoes()
{
    // Built on first use and never changed afterwards, so the server's threads read it without a
    // lock.
    static const std::map<QString, QString> m{
        {QStringLiteral("NFeStatusServico4"), QStringLiteral("nfeStatusServicoNF")},
        {QStringLiteral("NFeAutorizacao4"), QStringLiteral("nfeAutorizacaoLote")},
        {QStringLiteral("NFeRetAutorizacao4"), QStringLiteral("nfeRetAutorizacaoLote")},
        {QStringLiteral("NFeConsultaProtocolo4"), QStringLiteral("nfeConsultaNF")},
        {QStringLiteral("NFeInutilizacao4"), QStringLiteral("nfeInutilizacaoNF")},
        {QStringLiteral("NFeRecepcaoEvento4"), QStringLiteral("nfeRecepcaoEvento")},
        {QStringLiteral("CadConsultaCadastro4"), QStringLiteral("consultaCadastro")},
        {QStringLiteral("CscNFCe"), QStringLiteral("admCscNFCe")},
        {QStringLiteral("NFeDistribuicaoDFe"), QStringLiteral("nfeDistDFeInteresse")},
    };
    return m;
}

const char *const kUFs[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                            "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

// Reads the action parameter of a SOAP 1.2 content type, quoted or bare: both action="x/y" and
// action=x/y give x/y. It must stand at the start or after a ';', so a longer name that ends in
// "action" does not match.
QByteArray acaoDoTipo(const QByteArray &tipo)
{
    static const QRegularExpression re(QStringLiteral("(?:^|;)\\s*action\\s*=\\s*(?:\"([^\"]*)\"|([^;\\s]*))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(tipo));
    if (!m.hasMatch())
        return {};
    // Group 1 starts at -1 when the bare form matched, which tells the two forms apart.
    return (m.capturedStart(1) >= 0 ? m.captured(1) : m.captured(2)).toUtf8();
}

QByteArray falhaSoap(const QString &motivo)
{
    // Reasons may quote names or values from the request, so they are escaped before going into
    // the XML.
    QString texto = motivo.toHtmlEscaped();
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<soap:Envelope xmlns:soap=\"%1\"><soap:Body><soap:Fault>"
                          "<soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>"
                          "<soap:Reason><soap:Text xml:lang=\"pt-BR\">%2</soap:Text></soap:Reason>"
                          "</soap:Fault></soap:Body></soap:Envelope>")
        .arg(kSoap12, texto)
        .toUtf8();
}

CannedResponse soap(const QByteArray &corpo, int status = 200)
{
    CannedResponse r;
    r.status = status;
    r.body = corpo;
    r.contentType = "application/soap+xml; charset=utf-8";
    return r;
}

// Reads the envelope; fills the body element, the message and the header,
// or says what is wrong with it.
QString lerEnvelope(const QByteArray &bytes, const QString &servico, bool conhecido, TestSefaz::Requisicao &req)
{
    // The reader checks the structure, while the pieces to keep are cut from this text. That
    // preserves them exactly as sent, prefixes and blanks included, which rebuilding them from the
    // reader would not.
    const QString texto = QString::fromUtf8(bytes);
    QXmlStreamReader r(bytes);
    if (!r.readNextStartElement())
        return QStringLiteral("corpo da requisição não é XML: ") + r.errorString();
    if (r.name() != QLatin1String("Envelope") || r.namespaceUri() != kSoap12)
        return QStringLiteral("o elemento raiz não é o Envelope do SOAP 1.2: ") + r.qualifiedName().toString();
    bool temCorpo = false;
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("Header") && r.namespaceUri() == kSoap12) {
            const QString nome = r.qualifiedName().toString();
            // Finds the '>' that closes the opening tag; the +1 puts the cut just after it.
            const qsizetype a = texto.indexOf(QLatin1Char('>'), texto.indexOf(QLatin1Char('<') + nome)) + 1;
            req.cabecalho = texto.mid(a, texto.indexOf(QStringLiteral("</") + nome + QLatin1Char('>'), a) - a);
            r.skipCurrentElement();
        } else if (r.name() == QLatin1String("Body") && r.namespaceUri() == kSoap12) {
            temCorpo = true;
            if (!r.readNextStartElement())
                return QStringLiteral("Body sem elemento");
            req.elementoCorpo = r.qualifiedName().toString();
            const QString ns = r.namespaceUri().toString();
            // Only services listed in operacoes() have a namespace to compare with; others pass
            // with any.
            if (conhecido && ns != TestSefaz::namespaceServico(servico))
                return QStringLiteral("o elemento %1 do Body está no namespace \"%2\", e não no do serviço")
                    .arg(req.elementoCorpo, ns);
            const qsizetype inicio = texto.indexOf(QLatin1Char('<') + req.elementoCorpo);
            const qsizetype a = texto.indexOf(QLatin1Char('>'), inicio) + 1;
            // The last closing tag is taken, so an inner element of the same name does not cut the
            // message short.
            const qsizetype b = texto.lastIndexOf(QStringLiteral("</") + req.elementoCorpo + QLatin1Char('>'));
            req.mensagem = texto.mid(a, b - a);
            r.skipCurrentElement();
            // When there is no second element, this call also consumes the end of Body, which
            // brings the outer loop back to the children of Envelope.
            if (r.readNextStartElement())
                return QStringLiteral("Body com mais de um elemento");
        } else {
            return QStringLiteral("elemento inesperado no Envelope: ") + r.qualifiedName().toString();
        }
    }
    // The loop ends in the same way at the end of Envelope and at a syntax error, so the error has
    // to be asked for before concluding that Body is absent.
    if (r.hasError())
        return QStringLiteral("XML mal formado: ") + r.errorString();
    if (!temCorpo)
        return QStringLiteral("Envelope sem Body");
    return QString();
}

// Every element of the NF-e namespace of the message under `prefixo`, its
// default declarations dropped; a signature (its own namespace) untouched.
QString prefixada(const QString &mensagem, const QString &prefixo)
{
    // Matches this exact spelling, leading blank included; a declaration written with single
    // quotes would stay.
    const QString declaracao = QStringLiteral(" xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
    // Matches opening and closing tags alike: <infNFe Id="x"> becomes <nfe:infNFe Id="x"> and
    // </infNFe> becomes </nfe:infNFe>. The look-ahead leaves what follows the name in place.
    static const QRegularExpression marca(QStringLiteral("<(/?)([A-Za-z_][\\w.-]*)(?=[\\s/>])"));
    static const QRegularExpression assinatura(QStringLiteral("<Signature[\\s>].*?</Signature>"),
                                               QRegularExpression::DotMatchesEverythingOption);
    // Takes its text by value because remove and replace change it in place.
    const auto trecho = [&](QString t) {
        return t.remove(declaracao).replace(marca, QStringLiteral("<\\1") + prefixo + QStringLiteral(":\\2"));
    };
    QString saida;
    qsizetype de = 0;
    for (auto it = assinatura.globalMatch(mensagem); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Only the text before the signature is rewritten. The signature is copied as it is, since
        // a prefix would move its elements out of their own namespace.
        saida += trecho(mensagem.mid(de, m.capturedStart() - de)) + m.captured();
        de = m.capturedEnd();
    }
    return saida + trecho(mensagem.mid(de));
}

} // namespace

// A queued answer: as it stands, or made from the request.
struct RespostaFila {
    // Sent only when mensagem is empty. Otherwise the answer is built when the request arrives,
    // and forma applies to that case alone.
    CannedResponse http;
    std::function<QString(const TestSefaz::Requisicao &)> mensagem;
    TestSefaz::Forma forma = TestSefaz::Forma::Padrao;
};

struct TestSefaz::Impl {
    std::unique_ptr<TestHttpServer> servidor;
    // Guards the maps and the list below, which the server's threads and the test both use;
    // mutable so that const readers can lock it.
    mutable std::mutex mutex;
    std::map<QString, std::deque<RespostaFila>> filas;
    std::map<QString, QByteArray> acoes; // expected actions changed by the test
    // Consulted only when the service's queue is empty.
    std::map<QString, std::function<CannedResponse(const Requisicao &)>> sempre;
    // In order of arrival, with refused requests included.
    QList<Requisicao> recebidas;

    // Runs on the server's threads. A refused request gets a SOAP fault with status 500 and uses
    // up no queued answer.
    CannedResponse atender(const RecordedRequest &http)
    {
        Requisicao req;
        const QString caminho = QString::fromUtf8(http.path);
        // The last piece of the path names the service: /ws/NFeStatusServico4 gives
        // NFeStatusServico4.
        req.servico = caminho.section(QLatin1Char('/'), -1);
        req.tipo = http.header("Content-Type");
        req.acao = acaoDoTipo(req.tipo);
        req.envelope = http.body;
        req.certificadoCliente = http.clientCertSubject;

        std::unique_lock lock(mutex);
        const bool conhecido = operacoes().count(req.servico) > 0;
        // An action set by the test wins; otherwise it is the service's namespace, a slash and the
        // operation, ending for example in NFeStatusServico4/nfeStatusServicoNF. It stays empty
        // for an unknown service, whose action is then not compared.
        QByteArray esperada;
        const auto alterada = acoes.find(req.servico);
        if (alterada != acoes.end())
            esperada = alterada->second;
        else if (conhecido)
            esperada = (namespaceServico(req.servico) + QLatin1Char('/') + operacoes().at(req.servico)).toUtf8();

        // The first check that fails gives the reason, and the later ones are not made.
        if (http.method != "POST")
            req.erro = QStringLiteral("método %1 em vez de POST").arg(QString::fromUtf8(http.method));
        else if (!req.tipo.toLower().startsWith("application/soap+xml"))
            req.erro = QStringLiteral("tipo de conteúdo \"%1\" não é o do SOAP 1.2").arg(QString::fromUtf8(req.tipo));
        else if ((conhecido || alterada != acoes.end()) && req.acao != esperada)
            req.erro = QStringLiteral("ação SOAP \"%1\", esperada \"%2\"")
                           .arg(QString::fromUtf8(req.acao), QString::fromUtf8(esperada));
        // The envelope is read only when the HTTP side is right, so a request refused above is
        // recorded without its message.
        if (req.erro.isEmpty())
            req.erro = lerEnvelope(http.body, req.servico, conhecido, req);
        // Recorded before any answer is chosen, so a test can see the request, and its erro, even
        // while the answer is delayed or withheld.
        recebidas.append(req);
        if (!req.erro.isEmpty())
            return soap(falhaSoap(QStringLiteral("Requisição recusada: ") + req.erro), 500);
        auto fila = filas.find(req.servico);
        if (fila == filas.end() || fila->second.empty()) {
            const auto padrao = sempre.find(req.servico);
            if (padrao != sempre.end() && padrao->second) {
                // Copied before unlocking, because atenderSempre may replace the stored one while
                // this call runs.
                const auto atende = padrao->second;
                lock.unlock();
                return atende(req);
            }
            return soap(falhaSoap(QStringLiteral("Nenhuma resposta preparada para ") + req.servico), 500);
        }
        // Taken and removed under the same lock, so two requests at once cannot get the same
        // answer.
        RespostaFila r = fila->second.front();
        fila->second.pop_front();
        lock.unlock();
        // Called with the lock released, so the function may use this TestSefaz without deadlock.
        if (r.mensagem)
            return soap(envelopeResposta(req.servico, r.mensagem(req), r.forma));
        return r.http;
    }

    // Each service has its own queue, and answers leave it in the order they were put in.
    void enfileirar(const QString &servico, const CannedResponse &r, std::function<QString(const Requisicao &)> m = {},
                    Forma forma = Forma::Padrao)
    {
        std::lock_guard lock(mutex);
        filas[servico].push_back({r, std::move(m), forma});
    }
};

TestSefaz::TestSefaz() : TestSefaz(Options{}) {}

TestSefaz::TestSefaz(Options options) : d(std::make_shared<Impl>())
{
    TestHttpServer::Options o;
    o.tls = true;
    o.requireClientCert = options.requireClientCert;
    d->servidor = std::make_unique<TestHttpServer>(o);
    // The handler holds a plain pointer: Impl owns the server, so a shared pointer kept there
    // would make a cycle and neither would be freed. The destructor stops the server before Impl
    // goes.
    d->servidor->setFallback([impl = d.get()](const RecordedRequest &r) { return impl->atender(r); });
}

TestSefaz::~TestSefaz()
{
    // The server's threads use the queues: they stop first.
    d->servidor.reset();
}

QString TestSefaz::baseUrl() const { return d->servidor->baseUrl(); }

QString TestSefaz::url(const QString &servico) const { return baseUrl() + QStringLiteral("/ws/") + servico; }

QString TestSefaz::namespaceServico(const QString &servico) { return kWsdl + servico; }

// Repeats the rule in atender (the test's own action first, then namespace and operation, empty
// for an unknown service); the two must change together.
QByteArray TestSefaz::acaoEsperada(const QString &servico) const
{
    std::lock_guard lock(d->mutex);
    const auto alterada = d->acoes.find(servico);
    if (alterada != d->acoes.end())
        return alterada->second;
    const auto op = operacoes().find(servico);
    return op == operacoes().end() ? QByteArray() : (namespaceServico(servico) + QLatin1Char('/') + op->second).toUtf8();
}

void TestSefaz::esperarAcao(const QString &servico, const QByteArray &acao)
{
    std::lock_guard lock(d->mutex);
    // Works for unknown services as well: with an entry here, atender compares their action too.
    d->acoes[servico] = acao;
}

// Builds INI-style lines, one section per model, place and environment, such as [NFe_SP_H],
// followed by entries like NfeStatusServico_4.00=address. With 27 states and 5 other places that
// is 32 x 2 x 2 = 128 sections, all pointing at this one server.
QStringList TestSefaz::tabelaServicos() const
{
    QStringList linhas;
    QStringList locais;
    for (const char *uf : kUFs)
        locais << QLatin1String(uf);
    locais << QStringLiteral("AN") << QStringLiteral("SVRS") << QStringLiteral("SVAN") << QStringLiteral("SVC-AN")
           << QStringLiteral("SVC-RS");
    for (const char *modelo : {"NFe", "NFCe"}) {
        for (const QString &local : locais) {
            for (const char *ambiente : {"P", "H"}) {
                linhas << QStringLiteral("[%1_%2_%3]").arg(QLatin1String(modelo), local, QLatin1String(ambiente));
                for (const Servico &s : kServicos)
                    linhas << QStringLiteral("%1_%2=%3")
                                  .arg(QLatin1String(s.chave), QLatin1String(s.versao), url(QLatin1String(s.nome)));
                // The empty string at the end leaves a blank line between sections.
                linhas << QStringLiteral("URL-QRCode_2.00=%1/nfce/qrcode").arg(baseUrl())
                       << QStringLiteral("URL-QRCode=%1/nfce/qrcode").arg(baseUrl())
                       << QStringLiteral("URL-ConsultaNFCe=%1/nfce/consulta").arg(baseUrl()) << QString();
            }
        }
    }
    return linhas;
}

QByteArray TestSefaz::envelopeResposta(const QString &servico, const QString &mensagem, const QString &elementoResultado)
{
    // An empty name selects the wrapper by service: two services have their own and the rest use
    // nfeResultMsg.
    QString resultado = elementoResultado;
    if (resultado.isEmpty())
        resultado = servico == QLatin1String("CscNFCe")              ? QStringLiteral("admCscNFCeResult")
                    : servico == QLatin1String("NFeDistribuicaoDFe") ? QStringLiteral("nfeDistDFeInteresseResult")
                                                                     : QStringLiteral("nfeResultMsg");
    // The four texts go in with one arg call, so a '%' followed by a digit inside the message is
    // not taken for a place marker.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<soap:Envelope xmlns:soap=\"%1\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>"
                          "<%2 xmlns=\"%3\">%4</%2></soap:Body></soap:Envelope>")
        .arg(kSoap12, resultado, namespaceServico(servico), mensagem)
        .toUtf8();
}

const char *TestSefaz::nomeDaForma(Forma forma)
{
    switch (forma) {
    case Forma::Padrao: return "namespace padrão";
    case Forma::PrefixoNoEnvelope: return "prefixo nfe: declarado no envelope";
    case Forma::PrefixoNaMensagem: return "prefixo ns3: da própria mensagem";
    }
    return "";
}

QByteArray TestSefaz::envelopeResposta(const QString &servico, const QString &mensagem, Forma forma)
{
    switch (forma) {
    case Forma::Padrao: break;
    case Forma::PrefixoNoEnvelope: {
        // The prefix is used throughout the message but declared only on the outer envelope, so a
        // client that cuts the message out loses the declaration.
        QByteArray envelope = envelopeResposta(servico, prefixada(mensagem, QStringLiteral("nfe")));
        const QByteArray soap = "<soap:Envelope ";
        // Inserted straight after the opening "<soap:Envelope ", ahead of the attributes already
        // there.
        envelope.insert(envelope.indexOf(soap) + soap.size(), "xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\" ");
        return envelope;
    }
    case Forma::PrefixoNaMensagem: {
        QString m = prefixada(mensagem, QStringLiteral("ns3"));
        // The first blank must be the one after the root element's name, so the root needs an
        // attribute left once its default declaration is dropped: <ns3:retEnviNFe versao="4.00">
        // gets the declaration before versao.
        m.insert(m.indexOf(QLatin1Char(' ')), QStringLiteral(" xmlns:ns3=\"http://www.portalfiscal.inf.br/nfe\""));
        return envelopeResposta(servico, m);
    }
    }
    return envelopeResposta(servico, mensagem);
}

void TestSefaz::responder(const QString &servico, const QString &mensagem, Forma forma)
{
    // The envelope is built now, when queued; responderCom builds it when the request comes.
    d->enfileirar(servico, soap(envelopeResposta(servico, mensagem, forma)));
}

void TestSefaz::responder(const QString &servico, const QString &mensagem, const QString &elementoResultado)
{
    d->enfileirar(servico, soap(envelopeResposta(servico, mensagem, elementoResultado)));
}

void TestSefaz::responderCorpo(const QString &servico, const QByteArray &corpo, int status)
{
    // The bytes are sent as given, so they may be malformed or not XML at all, yet still carry the
    // SOAP content type.
    d->enfileirar(servico, soap(corpo, status));
}

void TestSefaz::responderFalhaSoap(const QString &servico, const QString &motivo, int status)
{
    d->enfileirar(servico, soap(falhaSoap(motivo), status));
}

void TestSefaz::responderAtraso(const QString &servico, int ms, const QString &mensagem)
{
    CannedResponse r = soap(envelopeResposta(servico, mensagem));
    r.delayMs = ms;
    d->enfileirar(servico, r);
}

void TestSefaz::responderCom(const QString &servico, std::function<QString(const Requisicao &)> mensagem, Forma forma)
{
    // The empty response is only a filler: atender ignores it because mensagem is set.
    d->enfileirar(servico, CannedResponse(), std::move(mensagem), forma);
}

void TestSefaz::responderFechando(const QString &servico)
{
    CannedResponse r;
    r.dropConnection = true;
    d->enfileirar(servico, r);
}

void TestSefaz::responderHttp(const QString &servico, const CannedResponse &resposta) { d->enfileirar(servico, resposta); }

// Replaces any earlier handler of the service. An empty function removes it in effect, since
// atender tests for one before calling.
void TestSefaz::atenderSempre(const QString &servico, std::function<CannedResponse(const Requisicao &)> resposta)
{
    std::lock_guard lock(d->mutex);
    d->sempre[servico] = std::move(resposta);
}

// Counts queued answers not yet taken; a standing handler does not count, and an unknown service
// gives 0.
int TestSefaz::pendentes(const QString &servico) const
{
    std::lock_guard lock(d->mutex);
    const auto f = d->filas.find(servico);
    return f == d->filas.end() ? 0 : int(f->second.size());
}

QList<TestSefaz::Requisicao> TestSefaz::requisicoes(const QString &servico) const
{
    std::lock_guard lock(d->mutex);
    // An empty name means the requests of all services. The list is a copy, so it does not grow as
    // more arrive.
    if (servico.isEmpty())
        return d->recebidas;
    QList<Requisicao> out;
    for (const Requisicao &r : d->recebidas)
        if (r.servico == servico)
            out << r;
    return out;
}

TestSefaz::Requisicao TestSefaz::ultima(const QString &servico) const
{
    const QList<Requisicao> l = requisicoes(servico);
    // With no request yet, gives an empty Requisicao rather than failing.
    return l.isEmpty() ? Requisicao() : l.last();
}

int TestSefaz::quantidade(const QString &servico) const { return int(requisicoes(servico).size()); }

int TestSefaz::handshakesRecusados() const { return d->servidor->failedHandshakes(); }

// Polls every 20 ms because the count changes on the server's side. The count is looked at before
// the clock, so a count already reached gives true even with a timeout of zero.
bool TestSefaz::esperaHandshakesRecusados(int n, int timeoutMs) const
{
    const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (handshakesRecusados() < n) {
        if (std::chrono::steady_clock::now() >= fim)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Forgets requests and queued answers only. Actions set by esperarAcao and handlers set by
// atenderSempre stay, so a simulated authority goes on working after it.
void TestSefaz::limpar()
{
    std::lock_guard lock(d->mutex);
    d->recebidas.clear();
    d->filas.clear();
    d->servidor->clearRequests();
}

}

// ---- The authority that works by itself ----------------------------------------------

namespace pdv::testnet {

namespace {

const QString kNFe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// The text of the first element of that name in a message.
QString elemento(const QString &texto, const QString &nome, qsizetype desde = 0)
{
    // Matches elements that hold text only, with or without attributes, and not prefixed ones. The
    // name must be followed by a blank or '>', so a longer name that begins the same way is passed
    // over. Entities are returned undecoded.
    const QRegularExpression re(QStringLiteral("<%1(?:\\s[^>]*)?>([^<]*)</%1>").arg(nome));
    const QRegularExpressionMatch m = re.match(texto, desde);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The first element of that name, tags included.
QString elementoCompleto(const QString &texto, const QString &nome)
{
    // The opening tag is found by its beginning alone, so no earlier tag may start with the same
    // name. An element missing either tag gives an empty string.
    const qsizetype a = texto.indexOf(QStringLiteral("<%1").arg(nome));
    const QString fim = QStringLiteral("</%1>").arg(nome);
    const qsizetype b = texto.indexOf(fim, a);
    return a < 0 || b < 0 ? QString() : texto.mid(a, b + fim.size() - a);
}

QString agora()
{
    // Shifts UTC by a fixed three hours, so the result does not depend on the machine's time zone:
    // 12:00:00 UTC is written as 09:00:00-03:00.
    return QDateTime::currentDateTimeUtc().addSecs(-3 * 3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QStringLiteral("-03:00");
}

CannedResponse semResposta()
{
    // Silence is an empty body held back for two minutes. saindo recognises it by that empty body
    // and leaves it alone.
    CannedResponse r;
    r.delayMs = 120000; // ends early when the server stops
    r.contentType = "application/soap+xml; charset=utf-8";
    return r;
}

} // namespace

// The handlers share one pattern: read the request without the lock, take the lock, wait if the
// service is held, apply the silences, decide, register, answer. The decision comes after the
// wait, so it sees what was registered meanwhile.
struct AutoridadeSimulada::Impl {
    mutable std::mutex mutex;
    std::map<QString, Documento> documentos; // by key
    QList<Inutilizacao> inutilizacoes;
    // Consulted by consulta, which returns the stored text for a cancelled note.
    QList<QPair<QString, QString>> eventos; // (key, the registered procEventoNFe)
    // One counter for notes, events and voided ranges, so no two of them get the same number.
    int protocolos = 0;
    // Silences: the next notes taken without answer (and whether recorded),
    // the keys no query is answered about, the services that answer nothing.
    int notasCaladas = 0;
    // One flag for all the notes still to be silenced: the latest call to calarProximaNota decides
    // for them all.
    bool registraCaladas = false;
    int eventosCalados = 0;
    bool registraEventosCalados = false;
    // A silenced note's key stays here until falar(), so queries about it go unanswered as well.
    QSet<QString> chavesCaladas, servicosCalados;
    std::function<void(const QString &)> aoRegistrar;
    // Answers that leave swollen: how many more, and how, per service.
    std::map<QString, std::pair<int, std::function<QByteArray(const QByteArray &)>>> infladas;
    // Services whose answers wait for soltar(), and how many wait now.
    QSet<QString> segurados;
    std::map<QString, int> esperando;
    std::condition_variable solto;
    // Set by the destructor and never cleared, so no request waits from then on.
    bool fim = false;

    // Holds a request of the service while it is held (at most the time a
    // silent authority takes), the lock given up meanwhile.
    void aguardaSoltar(const QString &servico, std::unique_lock<std::mutex> &lock)
    {
        if (!segurados.contains(servico))
            return;
        // Raised while the lock is held, and the lock is given up only inside the wait: a test
        // that reads 1 from seguradas() knows the request is really waiting.
        ++esperando[servico];
        // The condition is tested again at each wake-up, so soltar() followed at once by segurar()
        // may leave a request waiting. After 120 seconds it goes on regardless.
        solto.wait_for(lock, std::chrono::seconds(120), [&] { return fim || !segurados.contains(servico); });
        --esperando[servico];
    }

    // Builds 15 digits: a 1, two for the state, two for the year and ten for the counter. State
    // 35, a year ending in 25 and the seventh number give 135250000000007. The lock must be held.
    QString novoProtocolo(const QString &cUF)
    {
        ++protocolos;
        return QStringLiteral("1%1%2%3")
            .arg(cUF.rightJustified(2, QLatin1Char('0')).right(2))
            .arg(QDate::currentDate().year() % 100, 2, 10, QLatin1Char('0'))
            .arg(protocolos, 10, 10, QLatin1Char('0'));
    }


    // Call it after the state is stored. The hook is copied and run with the lock released, so it
    // may call this authority's methods. It may change the maps too, so callers use only local
    // values afterwards and no iterator.
    void registrou(const QString &servico, std::unique_lock<std::mutex> &lock)
    {
        const auto f = aoRegistrar;
        lock.unlock();
        if (f)
            f(servico);
        lock.lock();
    }

    static QString protNFe(const QString &tpAmb, const Documento &d, const QString &dhRecbto)
    {
        // The number fills two places, the Id and nProt, so d.nProt must be assigned before the
        // call.
        return QStringLiteral("<protNFe versao=\"4.00\"><infProt Id=\"ID%1\"><tpAmb>%2</tpAmb><verAplic>SIMULADA_4.00"
                              "</verAplic><chNFe>%3</chNFe><dhRecbto>%4</dhRecbto><nProt>%1</nProt><digVal>%5</digVal>"
                              "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>")
            .arg(d.nProt, tpAmb, d.chave, dhRecbto, d.digest);
    }

    // The answer as it leaves: swollen while the test asks so.
    CannedResponse saindo(const QString &servico, CannedResponse r)
    {
        // The function is copied under the lock and run outside it, so a slow one does not stop
        // other requests.
        std::function<QByteArray(const QByteArray &)> inflar;
        {
            std::lock_guard lock(mutex);
            auto i = infladas.find(servico);
            if (r.body.isEmpty() || i == infladas.end() || i->second.first <= 0)
                return r;
            // Reached only for an answer with a body: a silence does not use up one of the answers
            // to be swollen.
            --i->second.first;
            inflar = i->second.second;
        }
        r.body = inflar(r.body);
        return r;
    }

    CannedResponse autoriza(const TestSefaz::Requisicao &req)
    {
        const QString &m = req.mensagem;
        const QString tpAmb = elemento(m, QStringLiteral("tpAmb"));
        const QString cUF = elemento(m, QStringLiteral("cUF"));
        // The key is the 44 characters after Id="NFe, which is itself 7 characters long; hence id
        // + 7.
        const qsizetype id = m.indexOf(QLatin1String("Id=\"NFe"));
        Documento d;
        d.chave = id < 0 ? QString() : m.mid(id + 7, 44);
        // The search starts at the issuer's element, so a CNPJ standing earlier in the message is
        // not taken for the issuer's.
        d.cnpj = elemento(m, QStringLiteral("CNPJ"), m.indexOf(QLatin1String("<emit")));
        d.serie = elemento(m, QStringLiteral("serie")).toInt();
        d.numero = elemento(m, QStringLiteral("nNF")).toInt();
        d.tpEmis = elemento(m, QStringLiteral("tpEmis")).toInt();
        d.digest = elemento(m, QStringLiteral("DigestValue"));
        const QString dh = agora();

        std::unique_lock lock(mutex);
        aguardaSoltar(kAutorizacao, lock);
        if (servicosCalados.contains(kAutorizacao))
            return semResposta();
        // The two kinds of silence look alike to the sender: the note is either dropped here or
        // registered below with only its answer withheld. The key is marked in both cases, so a
        // query does not give the difference away.
        const bool calar = notasCaladas > 0;
        if (calar) {
            --notasCaladas;
            chavesCaladas.insert(d.chave);
            if (!registraCaladas)
                return semResposta();
        }
        int cStat = 100;
        QString xMotivo;
        // The same key sent again is a duplicate (204) whatever else holds, and no new protocol is
        // issued for it.
        const auto mesma = documentos.find(d.chave);
        if (mesma != documentos.end()) {
            cStat = 204;
            xMotivo = QStringLiteral("Rejeição: Duplicidade de NF-e");
        } else {
            // Both ends of a voided range count: 10 to 12 refuses 10, 11 and 12 of that issuer and
            // series.
            for (const Inutilizacao &i : inutilizacoes)
                if (i.cnpj == d.cnpj && i.serie == d.serie && d.numero >= i.inicial && d.numero <= i.final) {
                    cStat = 206;
                    xMotivo = QStringLiteral("Rejeição: NF-e já está inutilizada na Base de dados da SEFAZ");
                }
            // The same issuer, series and number under a different key; the reason names the key
            // already registered.
            for (const auto &[chave, outro] : documentos)
                if (outro.cnpj == d.cnpj && outro.serie == d.serie && outro.numero == d.numero) {
                    cStat = 539;
                    xMotivo = QStringLiteral("Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso "
                                             "[chNFe:%1]")
                                  .arg(chave);
                }
        }
        QString prot;
        // Only an accepted note takes a protocol number. It is stored before registrou gives up
        // the lock, so a second copy arriving meanwhile is seen as a duplicate.
        if (cStat == 100) {
            d.nProt = novoProtocolo(cUF);
            documentos[d.chave] = d;
            prot = protNFe(tpAmb, d, dh);
            registrou(kAutorizacao, lock);
        } else {
            // A refusal has neither nProt nor an Id.
            prot = QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>%1</tpAmb><verAplic>SIMULADA_4.00</verAplic>"
                                  "<chNFe>%2</chNFe><dhRecbto>%3</dhRecbto><cStat>%4</cStat><xMotivo>%5</xMotivo>"
                                  "</infProt></protNFe>")
                       .arg(tpAmb, d.chave, dh)
                       .arg(cStat)
                       .arg(xMotivo.toHtmlEscaped());
        }
        if (calar)
            return semResposta();
        // The outer 104 only says that the batch was processed and is the same for refused notes;
        // the note's own result is the cStat inside protNFe.
        return soap(TestSefaz::envelopeResposta(
            kAutorizacao, QStringLiteral("<retEnviNFe versao=\"4.00\" xmlns=\"%1\"><tpAmb>%2</tpAmb><verAplic>"
                                         "SIMULADA_4.00</verAplic><cStat>104</cStat><xMotivo>Lote processado</xMotivo>"
                                         "<cUF>%3</cUF><dhRecbto>%4</dhRecbto>%5</retEnviNFe>")
                              .arg(kNFe, tpAmb, cUF, dh, prot)));
    }

    CannedResponse consulta(const TestSefaz::Requisicao &req)
    {
        const QString &m = req.mensagem;
        const QString tpAmb = elemento(m, QStringLiteral("tpAmb"));
        const QString chave = elemento(m, QStringLiteral("chNFe"));
        std::unique_lock lock(mutex);
        aguardaSoltar(kConsulta, lock);
        // Tested after the wait, so a silence ordered while the request was held still applies to
        // it.
        if (servicosCalados.contains(kConsulta) || chavesCaladas.contains(chave))
            return semResposta();
        // Starts as "not found" (217) and becomes 100 for a registered note or 101 for a cancelled
        // one.
        int cStat = 217;
        QString xMotivo = QStringLiteral("Rejeição: NF-e não consta na base de dados da SEFAZ");
        QString resto;
        const auto d = documentos.find(chave);
        if (d != documentos.end()) {
            // Number and digest are those stored at authorisation, but the receipt time is that of
            // this query.
            resto = protNFe(tpAmb, d->second, agora());
            cStat = 100;
            xMotivo = QStringLiteral("Autorizado o uso da NF-e");
            if (d->second.cancelado()) {
                cStat = 101;
                xMotivo = QStringLiteral("Cancelamento de NF-e homologado");
                // The events follow the protocol in the order they were registered, each in the
                // form kept by evento.
                for (const auto &[k, proc] : eventos)
                    if (k == chave)
                        resto += proc;
            }
        }
        // The state code is the first two digits of the key. The events hold text sent by the
        // client, so they go in with the last arg call, where a '%' in them is no longer read as a
        // marker.
        return soap(TestSefaz::envelopeResposta(
            kConsulta, QStringLiteral("<retConsSitNFe versao=\"4.00\" xmlns=\"%1\"><tpAmb>%2</tpAmb><verAplic>"
                                      "SIMULADA_4.00</verAplic><cStat>%3</cStat><xMotivo>%4</xMotivo><cUF>%5</cUF>"
                                      "<dhRecbto>%6</dhRecbto><chNFe>%7</chNFe>%8</retConsSitNFe>")
                           .arg(kNFe, tpAmb)
                           .arg(cStat)
                           .arg(xMotivo, chave.left(2), agora(), chave, resto)));
    }

    CannedResponse evento(const TestSefaz::Requisicao &req)
    {
        const QString &m = req.mensagem;
        const QString tpAmb = elemento(m, QStringLiteral("tpAmb"));
        const QString chave = elemento(m, QStringLiteral("chNFe"));
        const QString tipo = elemento(m, QStringLiteral("tpEvento"));
        const QString seq = elemento(m, QStringLiteral("nSeqEvento"));
        const QString nProt = elemento(m, QStringLiteral("nProt"));
        const QString ref = elemento(m, QStringLiteral("chNFeRef"));
        const QString cOrgao = elemento(m, QStringLiteral("cOrgao"));
        // Kept whole, signature included, to be returned later inside procEventoNFe.
        const QString eventoEnviado = elementoCompleto(m, QStringLiteral("evento"));
        const QString dh = agora();
        std::unique_lock lock(mutex);
        aguardaSoltar(kEvento, lock);
        if (servicosCalados.contains(kEvento))
            return semResposta();
        // Works as for notes, except that the key is not silenced: a later query is answered and
        // shows whether the event was registered.
        const bool calar = eventosCalados > 0;
        if (calar) {
            --eventosCalados;
            if (!registraEventosCalados)
                return semResposta();
        }
        int cStat = 135;
        QString xMotivo = QStringLiteral("Evento registrado e vinculado a NF-e");
        const auto d = documentos.find(chave);
        // The order matters: the later branches read d->second, which exists only once the missing
        // key is ruled out. A second event on a cancelled note is thus 573 even when its protocol
        // is wrong too.
        if (d == documentos.end()) {
            cStat = 494;
            xMotivo = QStringLiteral("Rejeição: Chave de Acesso inexistente");
        } else if (d->second.cancelado()) {
            cStat = 573;
            xMotivo = QStringLiteral("Rejeição: Duplicidade de Evento");
        } else if (d->second.nProt != nProt) {
            cStat = 222;
            xMotivo = QStringLiteral("Rejeição: Protocolo de Autorização de Uso difere do cadastrado");
        } else if (tipo == QLatin1String("110112")) {
            // For this type the note in chNFeRef must be registered, not cancelled and not the
            // note itself (else 470), and must have tpEmis 9 and the same issuer (else 471).
            const auto s = documentos.find(ref);
            if (s == documentos.end() || s->second.cancelado() || ref == chave) {
                cStat = 470;
                xMotivo = QStringLiteral("Rejeição: NFC-e substituta inexistente ou não autorizada");
            } else if (s->second.tpEmis != 9 || s->second.cnpj != d->second.cnpj) {
                cStat = 471;
                xMotivo = QStringLiteral("Rejeição: NFC-e substituta não é de contingência do mesmo emitente");
            }
        } else if (tipo != QLatin1String("110111")) {
            // Only 110111 and 110112 are accepted; 110111 needs no check beyond the ones above.
            cStat = 490;
            xMotivo = QStringLiteral("Rejeição: Tipo de evento não aceito");
        }
        QString prot;
        QString ret;
        if (cStat == 135) {
            // The protocol carries the code of the body named in the event, where notes use cUF.
            prot = novoProtocolo(cOrgao);
            ret = QStringLiteral("<retEvento versao=\"1.00\"><infEvento><tpAmb>%1</tpAmb><verAplic>SIMULADA_1.00"
                                 "</verAplic><cOrgao>%2</cOrgao><cStat>135</cStat><xMotivo>%3</xMotivo><chNFe>%4</chNFe>"
                                 "<tpEvento>%5</tpEvento><xEvento>Cancelamento registrado</xEvento><nSeqEvento>%6"
                                 "</nSeqEvento><dhRegEvento>%7</dhRegEvento><nProt>%8</nProt></infEvento></retEvento>")
                      .arg(tpAmb, cOrgao, xMotivo, chave, tipo, seq, dh, prot);
            // The document and the event list are both updated before registrou releases the lock,
            // so no query sees one without the other.
            d->second.eventoCancelamento = tipo;
            d->second.protCancelamento = prot;
            d->second.chaveSubstituta = ref;
            eventos.append({chave, QStringLiteral("<procEventoNFe versao=\"1.00\" xmlns=\"%1\">").arg(kNFe) +
                                       eventoEnviado + ret + QStringLiteral("</procEventoNFe>")});
            registrou(kEvento, lock);
        } else {
            // A refused event changes nothing and its answer carries no protocol.
            ret = QStringLiteral("<retEvento versao=\"1.00\"><infEvento><tpAmb>%1</tpAmb><verAplic>SIMULADA_1.00"
                                 "</verAplic><cOrgao>%2</cOrgao><cStat>%3</cStat><xMotivo>%4</xMotivo><chNFe>%5</chNFe>"
                                 "<tpEvento>%6</tpEvento><nSeqEvento>%7</nSeqEvento><dhRegEvento>%8</dhRegEvento>"
                                 "</infEvento></retEvento>")
                      .arg(tpAmb, cOrgao)
                      .arg(cStat)
                      .arg(xMotivo, chave, tipo, seq, dh);
        }
        if (calar)
            return semResposta();
        // As with notes, 128 speaks for the batch; the event's own result is in retEvento. The
        // batch number is echoed from the request.
        return soap(TestSefaz::envelopeResposta(
            kEvento, QStringLiteral("<retEnvEvento versao=\"1.00\" xmlns=\"%1\"><idLote>%2</idLote><tpAmb>%3</tpAmb>"
                                    "<verAplic>SIMULADA_1.00</verAplic><cOrgao>%4</cOrgao><cStat>128</cStat><xMotivo>"
                                    "Lote de evento processado</xMotivo>%5</retEnvEvento>")
                         .arg(kNFe, elemento(m, QStringLiteral("idLote")), tpAmb, cOrgao, ret)));
    }

    CannedResponse inutiliza(const TestSefaz::Requisicao &req)
    {
        const QString &m = req.mensagem;
        Inutilizacao i;
        const QString tpAmb = elemento(m, QStringLiteral("tpAmb"));
        const QString cUF = elemento(m, QStringLiteral("cUF"));
        const QString ano = elemento(m, QStringLiteral("ano"));
        const QString mod = elemento(m, QStringLiteral("mod"));
        i.cnpj = elemento(m, QStringLiteral("CNPJ"));
        // Kept for the test to read. The comparisons below use issuer, series and numbers, not the
        // year or the model.
        i.ano = ano.toInt();
        i.serie = elemento(m, QStringLiteral("serie")).toInt();
        i.inicial = elemento(m, QStringLiteral("nNFIni")).toInt();
        i.final = elemento(m, QStringLiteral("nNFFin")).toInt();
        const QString dh = agora();
        std::unique_lock lock(mutex);
        aguardaSoltar(kInutilizacao, lock);
        if (servicosCalados.contains(kInutilizacao))
            return semResposta();
        int cStat = 102;
        QString xMotivo = QStringLiteral("Inutilização de número homologado");
        // One registered number inside the range refuses all of it (241), and a cancelled note
        // still counts as used.
        for (const auto &[chave, d] : documentos)
            if (d.cnpj == i.cnpj && d.serie == i.serie && d.numero >= i.inicial && d.numero <= i.final) {
                cStat = 241;
                xMotivo = QStringLiteral("Rejeição: Um número da faixa já foi utilizado");
            }
        QString nProt;
        // Only the identical range counts as a repeat: after 10 to 12, asking again for 10 to 12
        // gives 563 with the first protocol, while 10 to 13 is registered anew. The test of cStat
        // keeps an earlier 241 from being replaced.
        for (const Inutilizacao &j : inutilizacoes)
            if (cStat == 102 && j.cnpj == i.cnpj && j.serie == i.serie && j.inicial == i.inicial && j.final == i.final) {
                cStat = 563;
                xMotivo = QStringLiteral("Rejeição: Já existe pedido de Inutilização com a mesma faixa de inutilização");
                nProt = j.nProt;
            }
        // The protocol goes into the stored record as well, which is where a repeated request
        // finds it.
        if (cStat == 102) {
            nProt = i.nProt = novoProtocolo(cUF);
            inutilizacoes.append(i);
            registrou(kInutilizacao, lock);
        }
        // Empty for 241, so that answer has no nProt element at all.
        const QString protocolo = nProt.isEmpty() ? QString() : QStringLiteral("<nProt>%1</nProt>").arg(nProt);
        return soap(TestSefaz::envelopeResposta(
            kInutilizacao,
            QStringLiteral("<retInutNFe versao=\"4.00\" xmlns=\"%1\"><infInut><tpAmb>%2</tpAmb><verAplic>SIMULADA_4.00"
                           "</verAplic><cStat>%3</cStat><xMotivo>%4</xMotivo><cUF>%5</cUF><ano>%6</ano><CNPJ>%7</CNPJ>"
                           "<mod>%8</mod><serie>%9</serie>")
                    .arg(kNFe, tpAmb)
                    .arg(cStat)
                    .arg(xMotivo, cUF, ano, i.cnpj, mod)
                    .arg(i.serie) +
                QStringLiteral("<nNFIni>%1</nNFIni><nNFFin>%2</nNFFin><dhRecbto>%3</dhRecbto>%4</infInut></retInutNFe>")
                    .arg(i.inicial)
                    .arg(i.final)
                    .arg(dh, protocolo)));
    }
};

// The handlers share ownership of Impl, because TestSefaz keeps them after this object is gone.
// They serve only while a service's queue is empty, so a test can still put single answers in
// front with responder.
AutoridadeSimulada::AutoridadeSimulada(TestSefaz &sefaz) : d(std::make_shared<Impl>())
{
    const std::shared_ptr<Impl> impl = d;
    sefaz.atenderSempre(kAutorizacao,
                        [impl](const TestSefaz::Requisicao &r) { return impl->saindo(kAutorizacao, impl->autoriza(r)); });
    sefaz.atenderSempre(kConsulta,
                        [impl](const TestSefaz::Requisicao &r) { return impl->saindo(kConsulta, impl->consulta(r)); });
    sefaz.atenderSempre(kEvento, [impl](const TestSefaz::Requisicao &r) { return impl->saindo(kEvento, impl->evento(r)); });
    sefaz.atenderSempre(kInutilizacao,
                        [impl](const TestSefaz::Requisicao &r) { return impl->saindo(kInutilizacao, impl->inutiliza(r)); });
}

AutoridadeSimulada::~AutoridadeSimulada()
{
    // Requests held on the server's threads are let go (unanswered).
    std::lock_guard lock(d->mutex);
    d->fim = true;
    d->solto.notify_all();
}

// Replaces the earlier count and function of that service rather than adding to them.
void AutoridadeSimulada::inflarProximas(const QString &servico, int quantas,
                                        std::function<QByteArray(const QByteArray &envelope)> inflar)
{
    std::lock_guard lock(d->mutex);
    d->infladas[servico] = {quantas, std::move(inflar)};
}

void AutoridadeSimulada::calarProximaNota(bool registra)
{
    std::lock_guard lock(d->mutex);
    // Calls add up: two of them silence the next two notes.
    ++d->notasCaladas;
    d->registraCaladas = registra;
}

void AutoridadeSimulada::calarProximoEvento(bool registra)
{
    std::lock_guard lock(d->mutex);
    ++d->eventosCalados;
    d->registraEventosCalados = registra;
}

void AutoridadeSimulada::segurar(const QString &servico)
{
    std::lock_guard lock(d->mutex);
    // Stops requests that have not yet passed aguardaSoltar; one already past it is answered as
    // usual.
    d->segurados.insert(servico);
}

void AutoridadeSimulada::soltar()
{
    std::lock_guard lock(d->mutex);
    // Releases every held service at once. The waiting requests then go on one at a time, as each
    // needs the mutex back.
    d->segurados.clear();
    d->solto.notify_all();
}

int AutoridadeSimulada::seguradas(const QString &servico) const
{
    std::lock_guard lock(d->mutex);
    const auto e = d->esperando.find(servico);
    return e == d->esperando.end() ? 0 : e->second;
}

void AutoridadeSimulada::calar(const QString &servico)
{
    std::lock_guard lock(d->mutex);
    // Lasts until falar(), and requests to the service register nothing meanwhile.
    d->servicosCalados.insert(servico);
}

// Ends the silences only: held services still need soltar(), and the answers still to be swollen
// stay so. A request already met with silence gets no late answer.
void AutoridadeSimulada::falar()
{
    std::lock_guard lock(d->mutex);
    d->notasCaladas = 0;
    d->eventosCalados = 0;
    d->chavesCaladas.clear();
    d->servicosCalados.clear();
}

// The function runs on the server's thread that is handling the request, after the record is
// stored and before the answer leaves. An empty one turns the notice off.
void AutoridadeSimulada::aoRegistrar(std::function<void(const QString &)> f)
{
    std::lock_guard lock(d->mutex);
    d->aoRegistrar = std::move(f);
}

QList<AutoridadeSimulada::Documento> AutoridadeSimulada::documentos() const
{
    std::lock_guard lock(d->mutex);
    QList<Documento> l;
    for (const auto &[chave, doc] : d->documentos)
        l << doc;
    // The map is ordered by key, so the notes are sorted by number here. Notes with equal numbers,
    // as in two series, come in no fixed order.
    std::sort(l.begin(), l.end(), [](const Documento &a, const Documento &b) { return a.numero < b.numero; });
    return l;
}

AutoridadeSimulada::Documento AutoridadeSimulada::documento(const QString &chave) const
{
    std::lock_guard lock(d->mutex);
    const auto f = d->documentos.find(chave);
    // An unknown key gives an empty Documento, not an error.
    return f == d->documentos.end() ? Documento() : f->second;
}

QList<AutoridadeSimulada::Inutilizacao> AutoridadeSimulada::inutilizacoes() const
{
    std::lock_guard lock(d->mutex);
    return d->inutilizacoes;
}

int AutoridadeSimulada::eventosRegistrados() const
{
    std::lock_guard lock(d->mutex);
    // Refused events are not in the list, but registered ones whose answer was withheld are.
    return int(d->eventos.size());
}

}
