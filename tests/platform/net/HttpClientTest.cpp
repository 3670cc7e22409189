#include "platform/net/HttpClient.h"
#include "tests/support/net/TestServers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace pdv::net;
using pdv::testnet::CannedResponse;
using pdv::testnet::RecordedRequest;
using pdv::testnet::TestCertificates;
using pdv::testnet::TestHttpServer;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

HttpSettings trustingTestCa()
{
    HttpSettings s;
    s.caFile = TestCertificates::get().caCert;
    // Room for a handshake on a busy machine (a certificate read under the
    // sanitizers took past 20 s at load 50); only a fault reaches it.
    s.totalTimeoutMs = 60000;
    s.connectTimeoutMs = 30000;
    return s;
}

template <typename F>
NetError expectNetError(F &&call)
{
    try {
        call();
    } catch (const NetError &e) {
        return e;
    }
    ADD_FAILURE() << "no NetError raised";
    return NetError(NetError::Kind::Other, QString());
}

// The sale's contingency rule searches fiscal error texts for these words.
void expectNoContingencyWords(const QString &message)
{
    const QString upper = message.toUpper();
    for (const char *word : {"DUPLICIDADE", "SOMAT", "DIFERENTE", "TOTAL", "VALOR", "NCM", "CEST", "CFOP",
                             "DIFERGENTE", "HORA", "ATRASADA", "FALHA"})
        EXPECT_FALSE(upper.contains(QLatin1String(word))) << word << " in: " << message.toStdString();
}

quint16 freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

} // namespace

TEST(HttpClient, SendsMethodQueryRawHeadersAndBodyAsGiven)
{
    TestHttpServer server;
    server.setFallback([](const RecordedRequest &r) { return CannedResponse::json("{\"ok\":true}", r.method == "POST" ? 201 : 200); });
    HttpClient client;

    struct Case { QByteArray method; QByteArray body; };
    for (const Case &c : {Case{"GET", {}}, Case{"POST", "{\"a\":1}"}, Case{"PUT", "x=1"}, Case{"PATCH", "{}"},
                          Case{"DELETE", {}}}) {
        HttpRequest req;
        req.method = c.method;
        req.url = server.url("/v2/cob?ja=1");
        req.query = {{"nome", "São José & filhos"}, {"n", "1"}};
        req.headerLines = {"x-bb-portal-devx-cnpj-parceiro:123", "Authorization:Bearer abc"};
        req.prependHeader("Primeiro", "sim");
        req.body = c.body;
        req.contentType = c.body.isEmpty() ? QByteArray() : QByteArray("application/json");
        const HttpResponse resp = client.send(req);
        EXPECT_EQ(resp.status, c.method == "POST" ? 201 : 200) << c.method.constData();
        EXPECT_EQ(resp.contentType(), "application/json; charset=utf-8");

        const RecordedRequest got = server.lastRequest();
        EXPECT_EQ(got.method, c.method);
        EXPECT_EQ(got.path, "/v2/cob");
        EXPECT_EQ(got.query, "ja=1&nome=S%C3%A3o%20Jos%C3%A9%20%26%20filhos&n=1");
        EXPECT_EQ(got.body, c.body);
        ASSERT_FALSE(got.rawHeaderLines.isEmpty());
        // Caller's lines in the caller's order and exactly as written (no blank after the colon).
        EXPECT_LT(got.rawHeaderLines.indexOf("Primeiro: sim"), got.rawHeaderLines.indexOf("x-bb-portal-devx-cnpj-parceiro:123"));
        EXPECT_GE(got.rawHeaderLines.indexOf("Primeiro: sim"), 0);
        EXPECT_TRUE(got.rawHeaderLines.contains("Authorization:Bearer abc"));
        EXPECT_TRUE(got.rawHeaderLines.contains("x-bb-portal-devx-cnpj-parceiro:123"));
        if (!c.body.isEmpty()) {
            EXPECT_EQ(got.header("Content-Type"), "application/json");
        }
    }
}

TEST(HttpClient, KeepsStatusReasonAndErrorPage)
{
    TestHttpServer server;
    CannedResponse page = CannedResponse::text("<html><body>Erro interno</body></html>", 500);
    page.contentType = "text/html";
    page.reason = "Deu Ruim";
    server.on("GET", "/Configbackup.asp", page);
    HttpClient client;
    const QString url = server.url("/Configbackup.asp?s=690314&VERSAOIBPT=S");
    const HttpResponse resp = client.get(url);
    EXPECT_EQ(resp.status, 500);
    EXPECT_EQ(resp.reason, "Deu Ruim");
    EXPECT_TRUE(resp.looksLikeHtml());
    EXPECT_FALSE(resp.isSuccess());

    const NetError e = expectNetError([&] { requireSuccess(resp, url); });
    EXPECT_EQ(e.kind(), NetError::Kind::HttpStatus);
    EXPECT_EQ(e.httpStatus(), 500);
    EXPECT_EQ(e.body(), page.body);
    EXPECT_EQ(e.contentType(), "text/html");
    EXPECT_TRUE(e.message().contains(QStringLiteral("500")));
    EXPECT_NO_THROW(requireSuccess(resp, url, {500}));
}

TEST(HttpClient, TimeOutIsCode10060)
{
    TestHttpServer server;
    CannedResponse slow = CannedResponse::text("tarde");
    slow.delayMs = 3000;
    server.on("", "/lento", slow);
    HttpClient client;
    client.settings().totalTimeoutMs = 300;
    const NetError total = expectNetError([&] { client.get(server.url("/lento")); });
    EXPECT_EQ(total.kind(), NetError::Kind::Timeout);
    EXPECT_EQ(total.code(), 10060);
    EXPECT_TRUE(total.message().startsWith(QStringLiteral("Tempo esgotado ao acessar http://127.0.0.1:")));
    expectNoContingencyWords(total.message());

    // The idle limit catches a server that stops sending.
    client.settings().totalTimeoutMs = 0;
    client.settings().idleTimeoutMs = 300;
    const NetError idle = expectNetError([&] { client.get(server.url("/lento")); });
    EXPECT_EQ(idle.kind(), NetError::Kind::Timeout);
    EXPECT_EQ(idle.code(), 10060);
}

TEST(HttpClient, RefusedConnectionNamesTheHost)
{
    HttpClient client;
    const NetError e = expectNetError([&] { client.get(QStringLiteral("http://127.0.0.1:%1/x").arg(freePort())); });
    EXPECT_EQ(e.kind(), NetError::Kind::Connect);
    EXPECT_EQ(e.code(), NetError::ConnectionRefusedCode);
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível conectar a 127.0.0.1:"))) << e.message().toStdString();
    expectNoContingencyWords(e.message());

    const NetError other = expectNetError([&] { client.get(QStringLiteral("file:///etc/passwd")); });
    EXPECT_NE(other.kind(), NetError::Kind::Timeout);
}

TEST(HttpClient, RedirectsOnlyWhenAsked)
{
    TestHttpServer server;
    CannedResponse moved;
    moved.redirectTo = "/novo";
    server.on("", "/velho", moved);
    server.on("", "/novo", CannedResponse::text("aqui"));
    HttpClient client;

    HttpRequest req;
    req.method = "POST";
    req.body = "a=1";
    req.url = server.url("/velho");
    const HttpResponse notFollowed = client.send(req);
    EXPECT_EQ(notFollowed.status, 302);
    EXPECT_TRUE(notFollowed.isRedirect());
    EXPECT_EQ(notFollowed.header("location"), "/novo");
    EXPECT_EQ(server.requestCount(), 1);

    req.maxRedirects = 3;
    const HttpResponse followed = client.send(req);
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "aqui");
    EXPECT_EQ(followed.redirectCount, 1);
    EXPECT_TRUE(followed.effectiveUrl.endsWith(QStringLiteral("/novo")));
    // A 302 after a POST continues as GET.
    EXPECT_EQ(server.lastRequest().method, "GET");
}

TEST(HttpClient, DecodesGzipAndReadsCharset)
{
    TestHttpServer server;
    QByteArray big;
    for (int i = 0; i < 2000; ++i)
        big += "linha " + QByteArray::number(i) + " ação\n";
    CannedResponse zipped = CannedResponse::text(big);
    zipped.gzip = true;
    server.on("", "/gz", zipped);
    CannedResponse latin = CannedResponse::text("a\xe7\xe3o");
    latin.contentType = "text/plain; charset=ISO-8859-1";
    server.on("", "/latin", latin);

    HttpClient client;
    const HttpResponse resp = client.get(server.url("/gz"));
    EXPECT_EQ(resp.body, big);
    EXPECT_EQ(resp.header("Content-Encoding"), "gzip");
    EXPECT_TRUE(server.lastRequest().header("Accept-Encoding").contains("gzip"));
    EXPECT_EQ(client.get(server.url("/latin")).text(), QStringLiteral("ação"));
}

// A bound on the body counts it decoded: a few kilobytes of gzip that unpack
// past it are refused as soon as they pass it, like a plain body or an error
// page that large, and nothing of them is kept; up to the bound, to the
// byte, the body is read whole.
TEST(HttpClient, BodyPastItsBoundIsRefusedHoweverItCame)
{
    constexpr qsizetype kLimite = 1024 * 1024;
    TestHttpServer server;
    const auto resposta = [&](const QByteArray &caminho, qsizetype tamanho, bool gzip, int status = 200) {
        CannedResponse r = CannedResponse::text(QByteArray(tamanho, ' '), status);
        r.gzip = gzip;
        server.on("", caminho, r);
    };
    resposta("/exato", kLimite, true);
    resposta("/gz", 8 * kLimite, true);
    resposta("/um-a-mais", kLimite + 1, false);
    resposta("/erro", 8 * kLimite, true, 500);

    HttpClient client;
    HttpRequest pedido;
    pedido.maxBodyBytes = kLimite;
    pedido.url = server.url("/exato");
    EXPECT_EQ(client.send(pedido).body.size(), kLimite);
    for (const char *caminho : {"/gz", "/um-a-mais", "/erro"}) {
        SCOPED_TRACE(caminho);
        pedido.url = server.url(QString::fromLatin1(caminho));
        const NetError e = expectNetError([&] { client.send(pedido); });
        EXPECT_EQ(e.kind(), NetError::Kind::TooLarge);
        EXPECT_EQ(e.message(), QStringLiteral("A resposta de %1 passou de 1 MB e foi recusada").arg(pedido.url));
        EXPECT_TRUE(e.body().isEmpty());
        expectNoContingencyWords(e.message());
    }
    // No bound given: none holds.
    pedido.maxBodyBytes = 0;
    pedido.url = server.url("/gz");
    EXPECT_EQ(client.send(pedido).body.size(), 8 * kLimite);
}

TEST(HttpClient, HooksSeeEveryRequestAndAnswer)
{
    TestHttpServer server;
    server.on("", "/h", CannedResponse::text("ok"));
    HttpClient client;
    client.setBeforeSend([](HttpRequest &r) { r.setHeader("X-Estacao", "CAIXA 1"); });
    int seenStatus = 0;
    client.setAfterReceive([&](const HttpRequest &r, HttpResponse &resp) {
        seenStatus = resp.status;
        resp.body += "!";
    });
    EXPECT_EQ(client.get(server.url("/h")).body, "ok!");
    EXPECT_EQ(seenStatus, 200);
    EXPECT_EQ(server.lastRequest().header("X-Estacao"), "CAIXA 1");
}

TEST(HttpClient, MultipartFormAndBasicAuth)
{
    TestHttpServer server;
    server.on("POST", "/send", CannedResponse::text("ok"));
    HttpClient client;
    HttpRequest req;
    req.method = "POST";
    req.url = server.url("/send");
    req.user = "loja";
    req.password = "segredo";
    req.form = {{"number", "+5562999990000", {}, {}}, {"medias", "%PDF-1.4", QStringLiteral("nota.pdf"), "application/pdf"}};
    EXPECT_EQ(client.send(req).status, 200);
    const RecordedRequest got = server.lastRequest();
    EXPECT_TRUE(got.header("Content-Type").startsWith("multipart/form-data; boundary="));
    EXPECT_TRUE(got.body.contains("name=\"number\"\r\n\r\n+5562999990000\r\n"));
    EXPECT_TRUE(got.body.contains("filename=\"nota.pdf\"\r\nContent-Type: application/pdf\r\n\r\n%PDF-1.4"));
    EXPECT_EQ(got.header("Authorization"), "Basic " + QByteArray("loja:segredo").toBase64());
}

TEST(HttpClient, ProxyWithCredentials)
{
    // The loopback server plays the proxy: it receives the absolute URL.
    TestHttpServer proxy;
    proxy.setFallback([](const RecordedRequest &) { return CannedResponse::text("via proxy"); });
    HttpClient client;
    client.settings().proxy = {QStringLiteral("127.0.0.1"), proxy.port(), QStringLiteral("usuario"), QStringLiteral("senha")};
    const HttpResponse resp = client.get(QStringLiteral("http://servidor.exemplo/arquivo.zip"));
    EXPECT_EQ(resp.body, "via proxy");
    const RecordedRequest got = proxy.lastRequest();
    EXPECT_EQ(got.target, "http://servidor.exemplo/arquivo.zip");
    EXPECT_EQ(got.header("Proxy-Authorization"), "Basic " + QByteArray("usuario:senha").toBase64());
}

// ---- TLS ----

TEST(HttpClientTls, TrustsTheExtraCaAndRefusesOthers)
{
    TestHttpServer server(TestHttpServer::Options{.tls = true});
    server.on("", "/ws", CannedResponse::text("seguro"));
    const TestCertificates &certs = TestCertificates::get();

    HttpClient trusting(trustingTestCa());
    EXPECT_EQ(trusting.get(server.url("/ws")).body, "seguro");
    EXPECT_TRUE(server.lastRequest().tls);

    HttpSettings fromMemory;
    fromMemory.caPem = readFile(certs.caCert);
    HttpClient memoryCa(fromMemory);
    EXPECT_EQ(memoryCa.get(server.url("/ws")).body, "seguro");

    // The system's bundle alone and an unrelated CA do not vouch for the server.
    for (const QString &ca : {QString(), certs.otherCaCert}) {
        HttpSettings s;
        s.caFile = ca;
        HttpClient client(s);
        const NetError e = expectNetError([&] { client.get(server.url("/ws")); });
        EXPECT_EQ(e.kind(), NetError::Kind::ServerCertificate) << e.message().toStdString();
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Certificado do servidor não confiável"))) << e.message().toStdString();
        expectNoContingencyWords(e.message());
    }

    HttpSettings missing;
    missing.caFile = certs.dir + "/nao-existe.pem";
    HttpClient badFile(missing);
    EXPECT_EQ(expectNetError([&] { badFile.get(server.url("/ws")); }).kind(), NetError::Kind::File);
}

TEST(HttpClientTls, ClientCertificateFromEverySource)
{
    TestHttpServer server(TestHttpServer::Options{.tls = true, .requireClientCert = true});
    server.on("POST", "/NFeAutorizacao4", CannedResponse::text("<retEnviNFe/>"));
    const TestCertificates &certs = TestCertificates::get();

    struct Case { const char *name; ClientCertificate cert; };
    const Case cases[] = {
        {"pfx file", ClientCertificate::pfxFile(certs.clientPfx, certs.pfxPassword)},
        {"pfx memory", ClientCertificate::pfxData(readFile(certs.clientPfx), certs.pfxPassword)},
        {"pem files", ClientCertificate::pemFile(certs.clientCert, certs.clientKey)},
        {"pem files, encrypted key", ClientCertificate::pemFile(certs.clientCert, certs.clientKeyEncrypted, certs.pfxPassword)},
        {"pem memory", ClientCertificate::pemData(readFile(certs.clientCert), readFile(certs.clientKey))},
    };
    for (const Case &c : cases) {
        HttpSettings s = trustingTestCa();
        s.certificate = c.cert;
        HttpClient client(s);
        const HttpResponse resp = client.post(server.url("/NFeAutorizacao4"), "<envi/>", "application/soap+xml; charset=utf-8");
        EXPECT_EQ(resp.body, "<retEnviNFe/>") << c.name;
        EXPECT_EQ(server.lastRequest().clientCertSubject, certs.clientSubject) << c.name;
    }
}

TEST(HttpClientTls, ClientCertificateMissingWrongOrRefused)
{
    TestHttpServer server(TestHttpServer::Options{.tls = true, .requireClientCert = true});
    server.on("", "/ws", CannedResponse::text("ok"));
    const TestCertificates &certs = TestCertificates::get();

    struct Case { const char *name; ClientCertificate cert; NetError::Kind kind; };
    const Case cases[] = {
        {"no certificate", {}, NetError::Kind::ClientCertificate},
        {"wrong password", ClientCertificate::pfxFile(certs.clientPfx, QStringLiteral("errada")), NetError::Kind::ClientCertificate},
        {"missing file", ClientCertificate::pfxFile(certs.dir + "/nenhum.pfx", certs.pfxPassword), NetError::Kind::ClientCertificate},
        {"unrelated CA", ClientCertificate::pfxFile(certs.otherClientPfx, certs.pfxPassword), NetError::Kind::ClientCertificate},
    };
    for (const Case &c : cases) {
        HttpSettings s = trustingTestCa();
        s.certificate = c.cert;
        std::vector<HttpLogEntry> log;
        HttpClient client(s);
        client.setLogger([&](const HttpLogEntry &e) { log.push_back(e); });
        const NetError e = expectNetError([&] { client.get(server.url("/ws")); });
        EXPECT_EQ(e.kind(), c.kind) << c.name << ": " << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(certs.pfxPassword)) << c.name;
        expectNoContingencyWords(e.message());
        for (const HttpLogEntry &entry : log)
            EXPECT_FALSE(entry.text.contains(certs.pfxPassword));
    }
    EXPECT_EQ(server.requestCount(), 0);
}

// ---- log ----

TEST(HttpClientLog, SecretsAreMaskedInTheLog)
{
    TestHttpServer server;
    server.on("POST", "/oauth/token",
              CannedResponse::json("{\"access_token\":\"tok-resposta-777\",\"token_type\":\"Bearer\",\"expires_in\":3600}"));
    HttpClient client;
    std::vector<HttpLogEntry> log;
    client.setLogger([&](const HttpLogEntry &e) { log.push_back(e); });

    HttpRequest req;
    req.method = "POST";
    req.url = server.url("/oauth/token?client_secret=sq-url-111&x=1");
    req.headerLines = {"Authorization:Bearer tok-header-222", "Ocp-Apim-Subscription-Key: chave-333"};
    req.body = "{\"client_id\":\"id-publico\",\"client_secret\":\"sq-body-444\",\"senha\":\"senha-555\",\"pin\":1}";
    req.contentType = "application/json";
    req.user = "usuario";
    req.password = "senha-basic-666";
    client.send(req);

    ASSERT_EQ(log.size(), 2u);
    QString all;
    for (const HttpLogEntry &e : log)
        all += e.text;
    for (const char *secret : {"sq-url-111", "tok-header-222", "chave-333", "sq-body-444", "senha-555",
                               "senha-basic-666", "tok-resposta-777"})
        EXPECT_FALSE(all.contains(QLatin1String(secret))) << secret << "\n" << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("id-publico")));
    EXPECT_TRUE(all.contains(QStringLiteral("\"expires_in\":3600")));
    EXPECT_EQ(log[0].direction, HttpLogEntry::Direction::Request);
    EXPECT_EQ(log[1].direction, HttpLogEntry::Direction::Response);
}

TEST(HttpClientLog, MaskSecretsCases)
{
    struct Case { const char *in; const char *out; };
    const Case cases[] = {
        {"Authorization: Basic dXNlcjpwdw==", "Authorization: Basic ***"},
        {"authorization:Bearer abc.def", "authorization:Bearer ***"},
        {"Proxy-Authorization: Basic eHg=", "Proxy-Authorization: Basic ***"},
        {"X-Client-Secret: s1", "X-Client-Secret: ***"},
        {"{\"client_secret\": \"a\\\"b\", \"x\": 1}", "{\"client_secret\": \"***\", \"x\": 1}"},
        {"{\"Senha\":1234,\"y\":2}", "{\"Senha\":***,\"y\":2}"},
        {"grant_type=client_credentials&client_secret=abc&scope=cob.read", "grant_type=client_credentials&client_secret=***&scope=cob.read"},
        {"https://u:pw@host/x?access_token=t1", "https://u:***@host/x?access_token=***"},
        {"<senha>xyz</senha><nome>Ana</nome>", "<senha>***</senha><nome>Ana</nome>"},
        {"nada secreto aqui", "nada secreto aqui"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(maskSecrets(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    }
}
