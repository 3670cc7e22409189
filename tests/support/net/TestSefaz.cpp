// The loopback tax authority: the HTTPS test server with a handler that
// checks each SOAP request and hands out the answers queued per service.

#include "tests/support/net/TestSefaz.h"

#include <QMap>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <deque>
#include <map>
#include <mutex>

namespace pdv::testnet {

namespace {

const QString kWsdl = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/");
const QString kSoap12 = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");

// Service key of the table, its version there, and the service's address name.
struct Servico {
    const char *chave;
    const char *versao;
    const char *nome;
};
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

QByteArray acaoDoTipo(const QByteArray &tipo)
{
    static const QRegularExpression re(QStringLiteral("(?:^|;)\\s*action\\s*=\\s*(?:\"([^\"]*)\"|([^;\\s]*))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(tipo));
    if (!m.hasMatch())
        return {};
    return (m.capturedStart(1) >= 0 ? m.captured(1) : m.captured(2)).toUtf8();
}

QByteArray falhaSoap(const QString &motivo)
{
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
            const qsizetype a = texto.indexOf(QLatin1Char('>'), texto.indexOf(QLatin1Char('<') + nome)) + 1;
            req.cabecalho = texto.mid(a, texto.indexOf(QStringLiteral("</") + nome + QLatin1Char('>'), a) - a);
            r.skipCurrentElement();
        } else if (r.name() == QLatin1String("Body") && r.namespaceUri() == kSoap12) {
            temCorpo = true;
            if (!r.readNextStartElement())
                return QStringLiteral("Body sem elemento");
            req.elementoCorpo = r.qualifiedName().toString();
            const QString ns = r.namespaceUri().toString();
            if (conhecido && ns != TestSefaz::namespaceServico(servico))
                return QStringLiteral("o elemento %1 do Body está no namespace \"%2\", e não no do serviço")
                    .arg(req.elementoCorpo, ns);
            const qsizetype inicio = texto.indexOf(QLatin1Char('<') + req.elementoCorpo);
            const qsizetype a = texto.indexOf(QLatin1Char('>'), inicio) + 1;
            const qsizetype b = texto.lastIndexOf(QStringLiteral("</") + req.elementoCorpo + QLatin1Char('>'));
            req.mensagem = texto.mid(a, b - a);
            r.skipCurrentElement();
            if (r.readNextStartElement())
                return QStringLiteral("Body com mais de um elemento");
        } else {
            return QStringLiteral("elemento inesperado no Envelope: ") + r.qualifiedName().toString();
        }
    }
    if (r.hasError())
        return QStringLiteral("XML mal formado: ") + r.errorString();
    if (!temCorpo)
        return QStringLiteral("Envelope sem Body");
    return QString();
}

} // namespace

// A queued answer: as it stands, or made from the request.
struct RespostaFila {
    CannedResponse http;
    std::function<QString(const TestSefaz::Requisicao &)> mensagem;
};

struct TestSefaz::Impl {
    std::unique_ptr<TestHttpServer> servidor;
    mutable std::mutex mutex;
    std::map<QString, std::deque<RespostaFila>> filas;
    std::map<QString, QByteArray> acoes; // expected actions changed by the test
    QList<Requisicao> recebidas;

    CannedResponse atender(const RecordedRequest &http)
    {
        Requisicao req;
        const QString caminho = QString::fromUtf8(http.path);
        req.servico = caminho.section(QLatin1Char('/'), -1);
        req.tipo = http.header("Content-Type");
        req.acao = acaoDoTipo(req.tipo);
        req.envelope = http.body;
        req.certificadoCliente = http.clientCertSubject;

        std::unique_lock lock(mutex);
        const bool conhecido = operacoes().count(req.servico) > 0;
        QByteArray esperada;
        const auto alterada = acoes.find(req.servico);
        if (alterada != acoes.end())
            esperada = alterada->second;
        else if (conhecido)
            esperada = (namespaceServico(req.servico) + QLatin1Char('/') + operacoes().at(req.servico)).toUtf8();

        if (http.method != "POST")
            req.erro = QStringLiteral("método %1 em vez de POST").arg(QString::fromUtf8(http.method));
        else if (!req.tipo.toLower().startsWith("application/soap+xml"))
            req.erro = QStringLiteral("tipo de conteúdo \"%1\" não é o do SOAP 1.2").arg(QString::fromUtf8(req.tipo));
        else if ((conhecido || alterada != acoes.end()) && req.acao != esperada)
            req.erro = QStringLiteral("ação SOAP \"%1\", esperada \"%2\"")
                           .arg(QString::fromUtf8(req.acao), QString::fromUtf8(esperada));
        if (req.erro.isEmpty())
            req.erro = lerEnvelope(http.body, req.servico, conhecido, req);
        recebidas.append(req);
        if (!req.erro.isEmpty())
            return soap(falhaSoap(QStringLiteral("Requisição recusada: ") + req.erro), 500);
        auto fila = filas.find(req.servico);
        if (fila == filas.end() || fila->second.empty())
            return soap(falhaSoap(QStringLiteral("Nenhuma resposta preparada para ") + req.servico), 500);
        RespostaFila r = fila->second.front();
        fila->second.pop_front();
        lock.unlock();
        if (r.mensagem)
            return soap(envelopeResposta(req.servico, r.mensagem(req)));
        return r.http;
    }

    void enfileirar(const QString &servico, const CannedResponse &r, std::function<QString(const Requisicao &)> m = {})
    {
        std::lock_guard lock(mutex);
        filas[servico].push_back({r, std::move(m)});
    }
};

TestSefaz::TestSefaz() : TestSefaz(Options{}) {}

TestSefaz::TestSefaz(Options options) : d(std::make_unique<Impl>())
{
    TestHttpServer::Options o;
    o.tls = true;
    o.requireClientCert = options.requireClientCert;
    d->servidor = std::make_unique<TestHttpServer>(o);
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
    d->acoes[servico] = acao;
}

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
    QString resultado = elementoResultado;
    if (resultado.isEmpty())
        resultado = servico == QLatin1String("CscNFCe")              ? QStringLiteral("admCscNFCeResult")
                    : servico == QLatin1String("NFeDistribuicaoDFe") ? QStringLiteral("nfeDistDFeInteresseResult")
                                                                     : QStringLiteral("nfeResultMsg");
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                          "<soap:Envelope xmlns:soap=\"%1\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body>"
                          "<%2 xmlns=\"%3\">%4</%2></soap:Body></soap:Envelope>")
        .arg(kSoap12, resultado, namespaceServico(servico), mensagem)
        .toUtf8();
}

void TestSefaz::responder(const QString &servico, const QString &mensagem, const QString &elementoResultado)
{
    d->enfileirar(servico, soap(envelopeResposta(servico, mensagem, elementoResultado)));
}

void TestSefaz::responderCorpo(const QString &servico, const QByteArray &corpo, int status)
{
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

void TestSefaz::responderCom(const QString &servico, std::function<QString(const Requisicao &)> mensagem)
{
    d->enfileirar(servico, CannedResponse(), std::move(mensagem));
}

void TestSefaz::responderFechando(const QString &servico)
{
    CannedResponse r;
    r.dropConnection = true;
    d->enfileirar(servico, r);
}

void TestSefaz::responderHttp(const QString &servico, const CannedResponse &resposta) { d->enfileirar(servico, resposta); }

int TestSefaz::pendentes(const QString &servico) const
{
    std::lock_guard lock(d->mutex);
    const auto f = d->filas.find(servico);
    return f == d->filas.end() ? 0 : int(f->second.size());
}

QList<TestSefaz::Requisicao> TestSefaz::requisicoes(const QString &servico) const
{
    std::lock_guard lock(d->mutex);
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
    return l.isEmpty() ? Requisicao() : l.last();
}

int TestSefaz::quantidade(const QString &servico) const { return int(requisicoes(servico).size()); }

int TestSefaz::handshakesRecusados() const { return d->servidor->failedHandshakes(); }

void TestSefaz::limpar()
{
    std::lock_guard lock(d->mutex);
    d->recebidas.clear();
    d->filas.clear();
    d->servidor->clearRequests();
}

}
