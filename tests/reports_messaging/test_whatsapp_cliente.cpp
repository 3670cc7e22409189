/*
 * Checks a WhatsApp client from the formatting of one number up to a send to a list, against a
 * loopback HTTP server that records what arrives. Settings reach the client through a map read at
 * call time, so a test changes one and simply calls again. Tests compare the text the client
 * returns with the requests the server recorded, and multipart bodies are cut back into parts by a
 * small splitter in the fixture. Requests pile up on the server, so they are cleared wherever a
 * count must cover certain calls only. The last test works on the global module pointer and the
 * factory table instead, and leaves both empty.
 */
#include "reports_messaging/udmWhatsapp.h"
#include "tests/support/net/TestServers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

using pdv::testnet::CannedResponse;
using pdv::testnet::RecordedRequest;
using pdv::testnet::TestHttpServer;

namespace {

class Whatsapp : public ::testing::Test {
protected:
    void SetUp() override
    {
        servidor.on("POST", "/send", CannedResponse::json("{\"ok\":true}"));
        // One setting holds both the address and the token, with ## between them; here the token
        // is "tok-123".
        parametros[QStringLiteral("TOKEN_WHATSAPP")] = servidor.url(QStringLiteral("/send")) + QStringLiteral("##tok-123");
        parametros[QStringLiteral("WHATS_SERVER")] = QStringLiteral("API");
        // A setting missing from the map reads as an empty string, so removing a key plays an
        // unset parameter.
        zap.LeParametro = [this](const QString &c) { return parametros.value(c); };
        // The loopback servers answer at once; the limit only ends a test
        // that went wrong, and a TLS handshake on a busy machine takes seconds.
        zap.configuracaoHttp.totalTimeoutMs = 60000;
    }
    // Writes a file in the test's own folder and gives its path. A second call with the same name
    // replaces the content. The file is closed when the function returns, so the bytes are on disk
    // before the client opens it.
    QString Arquivo(const QString &nome, const QByteArray &dados)
    {
        const QString p = dir.path() + QLatin1Char('/') + nome;
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dados);
        return p;
    }
    // Parts of a multipart/form-data body, split by hand: a part whose own
    // type is multipart/form-data must keep its bytes as sent.
    struct Parte {
        QList<QByteArray> cabecalhos;
        QByteArray corpo;
        QByteArray cabecalho(const QByteArray &nome) const
        {
            // Header names are compared without regard to case and with the colon included, so
            // "Content" would not match "Content-Type". A header that is not there gives an empty
            // value.
            for (const QByteArray &c : cabecalhos)
                if (c.toLower().startsWith(nome.toLower() + ':'))
                    return c.mid(nome.size() + 1).trimmed();
            return QByteArray();
        }
        QByteArray nome() const
        {
            const QByteArray d = cabecalho("Content-Disposition");
            // The 6 is the length of name=" itself. In form-data; name="body" the match is at 11,
            // the value starts at 17 and the closing quote is at 21, leaving 4 characters. The
            // first match counts, so name has to come before filename.
            const int i = d.indexOf("name=\"");
            return i < 0 ? QByteArray() : d.mid(i + 6, d.indexOf('"', i + 6) - i - 6);
        }
    };
    static QList<Parte> Partes(const RecordedRequest &r)
    {
        const QByteArray tipo = r.header("Content-Type");
        // Inside the body the boundary is written with two dashes in front. Whatever follows
        // "boundary=" is taken as it stands, so it must be unquoted and the last parameter of the
        // header.
        const QByteArray limite = "--" + tipo.mid(tipo.indexOf("boundary=") + 9);
        QList<Parte> partes;
        const QByteArray &corpo = r.body;
        int pos = corpo.indexOf(limite);
        // At the top of the loop pos is on the first dash of a delimiter. The loop ends at the
        // closing delimiter, which has two more dashes after it, or at a part with no end, keeping
        // the parts read so far.
        while (pos >= 0) {
            const int inicio = pos + limite.size();
            if (corpo.mid(inicio, 2) == "--")
                break;
            // The line break before a delimiter belongs to the delimiter, not to the content.
            // Searching for both together leaves the part's bytes exact, as the comparison with
            // the file needs.
            const int fim = corpo.indexOf("\r\n" + limite, inicio);
            if (fim < 0)
                break;
            // Skips the two bytes of the line break that ends the delimiter line.
            const QByteArray bloco = corpo.mid(inicio + 2, fim - inicio - 2);
            const int sep = bloco.indexOf("\r\n\r\n");
            Parte p;
            p.cabecalhos = bloco.left(sep).split('\n');
            // Splitting at the line feed leaves a carriage return at the end of each header, which
            // the trim removes.
            for (QByteArray &c : p.cabecalhos)
                c = c.trimmed();
            p.corpo = bloco.mid(sep + 4);
            partes << p;
            // Steps over the line break onto the dashes, where the next round expects to start.
            pos = fim + 2;
        }
        return partes;
    }

    TestHttpServer servidor;
    QMap<QString, QString> parametros;
    TdmWhatsappApi zap;
    QTemporaryDir dir;
};

} // namespace

TEST(WhatsappNumero, NormalisedToTheInternationalForm)
{
    // The rule goes by the count of characters, not digits. Ten gain +55 and the ninth digit,
    // eleven gain only +55, and a leading +, eight or twelve characters stay as they are. "62
    // 8888-777" has nine digits but eleven characters, so it gets the prefix with its space and
    // dash kept.
    const struct {
        const char *entrada, *saida;
    } casos[] = {
        {"6288887777", "+5562988887777"},   {"62988887777", "+5562988887777"}, {"+5511999998888", "+5511999998888"},
        {"556298888777", "556298888777"},  {"88887777", "88887777"},          {"62 8888-777", "+5562 8888-777"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(TdmWhatsappApi::FormataNumeroWhats(QString::fromLatin1(c.entrada)), QString::fromLatin1(c.saida))
            << c.entrada;
}

TEST_F(Whatsapp, TextBodyByteForByte)
{
    // Both ##### and <BR> become a line break. Quotes, backslashes, tabs and control characters
    // are escaped for JSON, while accented letters go as plain UTF-8. The comparison is by bytes,
    // so even the two spaces before "body" count.
    const struct {
        QString texto;
        QByteArray corpo;
    } casos[] = {
        {QStringLiteral("a#####b"), "{\"number\": \"+5562988887777\",  \"body\": \"a\\r\\nb\"}"},
        {QStringLiteral("Diz \"oi\" c:\\pasta<BR>fim"),
         "{\"number\": \"+5562988887777\",  \"body\": \"Diz \\\"oi\\\" c:\\\\pasta\\r\\nfim\"}"},
        {QStringLiteral("Promoção\t*hoje*\x01"),
         "{\"number\": \"+5562988887777\",  \"body\": \"Promo\xc3\xa7\xc3\xa3o\\t*hoje*\\u0001\"}"},
    };
    for (const auto &c : casos) {
        servidor.clearRequests();
        // The empty token makes the client fall back to the TOKEN_WHATSAPP setting, hence tok-123
        // in the header below.
        EXPECT_EQ(zap.EnviarTexto(QString(), QStringLiteral("6288887777"), c.texto, false, false),
                  QStringLiteral("[OK] Mensagem Enviada"));
        ASSERT_EQ(servidor.requestCount(), 1);
        const RecordedRequest r = servidor.lastRequest();
        EXPECT_EQ(r.method, QByteArray("POST"));
        EXPECT_EQ(r.path, QByteArray("/send"));
        EXPECT_EQ(r.body, c.corpo);
        EXPECT_EQ(r.header("Authorization"), QByteArray("Bearer tok-123"));
        EXPECT_EQ(r.header("Content-Type"), QByteArray("application/json; charset=UTF-8"));
    }
}

TEST_F(Whatsapp, TokenRules)
{
    // The given token wins over the setting; it is cut at 100 characters.
    const QString longo(120, QLatin1Char('t'));
    // The setting still holds tok-123, so a header of 100 t's proves both the precedence and the
    // cut from 120.
    zap.EnviarTexto(servidor.url(QStringLiteral("/send")) + QStringLiteral("##") + longo, QStringLiteral("+551199"),
                    QStringLiteral("x"), true, false);
    EXPECT_EQ(servidor.lastRequest().header("Authorization"), "Bearer " + QByteArray(100, 't'));

    servidor.clearRequests();
    // With no token given and none in the settings, text and file sends both stop before the
    // network.
    parametros.remove(QStringLiteral("TOKEN_WHATSAPP"));
    EXPECT_EQ(zap.EnviarTexto(QString(), QStringLiteral("6288887777"), QStringLiteral("x"), false, false),
              QStringLiteral("[TK] Token não informado"));
    EXPECT_EQ(zap.EnviarArquivo(QString(), QStringLiteral("6288887777"), QStringLiteral("x"), QString()),
              QStringLiteral("[TK] Token não informado"));
    EXPECT_EQ(servidor.requestCount(), 0);

    // Test mode shows where it went.
    const QString r = zap.EnviarTexto(servidor.url(QStringLiteral("/send")) + QStringLiteral("##abc"),
                                      QStringLiteral("6288887777"), QStringLiteral("x"), false, true);
    // After the result come the address, the token, the number as given and the number as sent,
    // each after a carriage return.
    EXPECT_EQ(r, QStringLiteral("[OK] Mensagem Enviada\r") + servidor.url(QStringLiteral("/send"))
                     + QStringLiteral("\rabc\r6288887777\r+5562988887777"));
}

TEST_F(Whatsapp, FailuresBecomeResultTexts)
{
    servidor.on("POST", "/negado", CannedResponse::json("{\"erro\":\"token\"}", 401));
    servidor.on("POST", "/aceito", CannedResponse::json("{}", 201));
    // Answers only when the server stops: the time-out ends the call.
    CannedResponse lenta = CannedResponse::json("{}");
    // Far longer than the 500 ms limit set below, so the answer cannot win the race.
    lenta.delayMs = 600000;
    servidor.on("POST", "/lenta", lenta);

    const QString negado = zap.EnviarTexto(servidor.url(QStringLiteral("/negado##t")), QStringLiteral("1"),
                                           QStringLiteral("x"), false, false);
    // Only the code is looked for, leaving the rest of the message free to change.
    EXPECT_TRUE(negado.contains(QStringLiteral("401"))) << qPrintable(negado);
    // A 201 is neither reported as sent nor given an error text: the result is empty.
    EXPECT_EQ(zap.EnviarTexto(servidor.url(QStringLiteral("/aceito##t")), QStringLiteral("1"), QStringLiteral("x"), false,
                              false),
              QString());
    zap.configuracaoHttp.totalTimeoutMs = 500;
    EXPECT_FALSE(zap.EnviarTexto(servidor.url(QStringLiteral("/lenta##t")), QStringLiteral("1"), QStringLiteral("x"),
                                 false, false)
                     .isEmpty());
    // The normal limit is back, so the next failures come from the address itself and not from a
    // short time-out.
    zap.configuracaoHttp.totalTimeoutMs = 60000;
    EXPECT_FALSE(zap.EnviarTexto(QStringLiteral("http://127.0.0.1:1/x##t"), QStringLiteral("1"), QStringLiteral("x"),
                                 false, false)
                     .startsWith(QStringLiteral("[OK]")));
    // Neither an address nor the ## that parts it from the token.
    EXPECT_FALSE(zap.EnviarTexto(QStringLiteral("semendereco"), QStringLiteral("1"), QStringLiteral("x"), false, false)
                     .startsWith(QStringLiteral("[OK]")));

    // The same refusal that gives a text with 401 for a message gives an empty result for a file
    // send.
    EXPECT_EQ(zap.EnviarArquivo(servidor.url(QStringLiteral("/negado##t")), QStringLiteral("1"), QStringLiteral("x"),
                                QString()),
              QString());
}

TEST_F(Whatsapp, HttpsEndpoint)
{
    TestHttpServer::Options o;
    o.tls = true;
    TestHttpServer seguro(o);
    seguro.on("POST", "/send", CannedResponse::json("{}"));
    // The server's certificate comes from the test's own authority, which the client has to be
    // told about for the handshake to pass.
    zap.configuracaoHttp.caFile = pdv::testnet::TestCertificates::get().caCert;
    EXPECT_EQ(zap.EnviarTexto(seguro.url(QStringLiteral("/send##k")), QStringLiteral("6288887777"), QStringLiteral("oi"),
                              false, false),
              QStringLiteral("[OK] Mensagem Enviada"));
    // Confirms on the server's side that the request really came over TLS.
    EXPECT_TRUE(seguro.lastRequest().tls);
}

TEST_F(Whatsapp, FileMultipartPartsAndContentTypes)
{
    // Pictures go as multipart/form-data. A PDF has its own type under "API" but not under "API2",
    // and the spreadsheet is form-urlencoded under "API" and multipart/form-data under "ZAP". With
    // an empty text, "API" leaves the body field out, while the other servers tried get "Arquivo"
    // in its place.
    const struct {
        const char *arquivo;
        const char *servidorWhats;
        const char *texto;
        const char *tipo;
        const char *corpo; // nullptr: no body field
    } casos[] = {
        {"foto.jpeg", "API", "", "multipart/form-data", nullptr},
        {"foto.webp", "OUTRO", "Veja#####isto", "multipart/form-data", "Veja\r\nisto"},
        {"nota.pdf", "API", "Sua nota", "application/pdf", "Sua nota"},
        {"nota.pdf", "API2", "", "multipart/form-data", "Arquivo"},
        {"planilha.xlsx", "API", "", "application/x-www-form-urlencoded", nullptr},
        {"planilha.xlsx", "ZAP", "", "multipart/form-data", "Arquivo"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.arquivo);
        parametros[QStringLiteral("WHATS_SERVER")] = QString::fromLatin1(c.servidorWhats);
        // The content carries the file's name, so the bytes of one file cannot pass for those of
        // another.
        const QByteArray dados = QByteArray("conteudo de ") + c.arquivo;
        const QString caminho = Arquivo(QString::fromLatin1(c.arquivo), dados);
        EXPECT_EQ(zap.EnviarArquivo(parametros[QStringLiteral("TOKEN_WHATSAPP")], QStringLiteral("62988887777"),
                                    QString::fromUtf8(c.texto), caminho),
                  QStringLiteral("[OK] Mensagem Enviada"));
        const RecordedRequest r = servidor.lastRequest();
        EXPECT_EQ(r.header("Authorization"), QByteArray("Bearer tok-123"));
        EXPECT_TRUE(r.header("Content-Type").startsWith("multipart/form-data; boundary="));
        const QList<Parte> partes = Partes(r);
        QList<QByteArray> nomes;
        for (const Parte &p : partes)
            nomes << p.nome();
        const QList<QByteArray> esperados = c.corpo ? QList<QByteArray>{"number", "body", "medias"}
                                                    : QList<QByteArray>{"number", "medias"};
        // Must hold before the parts are read by position below, and stops the test if it does
        // not.
        ASSERT_EQ(nomes, esperados);
        EXPECT_EQ(partes[0].corpo, QByteArray("+5562988887777"));
        if (c.corpo)
            EXPECT_EQ(partes[1].corpo, QByteArray(c.corpo));
        EXPECT_EQ(partes.last().cabecalho("Content-Type"), QByteArray(c.tipo));
        EXPECT_EQ(partes.last().corpo, dados);
        // The name is sent bare, without the folder it was read from.
        EXPECT_TRUE(partes.last().cabecalho("Content-Disposition").contains(QByteArray("filename=\"") + c.arquivo + "\""));
    }
}

TEST_F(Whatsapp, MissingFileIsNotReportedAsSent)
{
    // The folder exists but the file was never written. The token is valid, so the missing file is
    // what stops the send before any request.
    const QString r = zap.EnviarArquivo(parametros[QStringLiteral("TOKEN_WHATSAPP")], QStringLiteral("1"),
                                        QStringLiteral("x"), dir.path() + QStringLiteral("/sumiu.pdf"));
    EXPECT_TRUE(r.startsWith(QStringLiteral("Arquivo não encontrado: ")));
    EXPECT_EQ(servidor.requestCount(), 0);
}

TEST_F(Whatsapp, SendToAListWithNamePrefix)
{
    // Commas part the numbers and the spaces inside them are dropped, so "62 8888 7777" has ten
    // digits and gains the prefix and the ninth one. Two sends still give a single result text.
    EXPECT_EQ(zap.Enviar(QString(), QStringLiteral("Maria"), QStringLiteral("62 8888 7777, 62999990000"),
                         QStringLiteral("Oi"), QString(), QDateTime(), false),
              QStringLiteral("[OK] Mensagem Enviada"));
    auto pedidos = servidor.requests();
    ASSERT_EQ(pedidos.size(), 2);
    // One request per number, in the order of the list. The name "Maria" was given but does not
    // appear in the text.
    EXPECT_EQ(pedidos[0].body, QByteArray("{\"number\": \"+5562988887777\",  \"body\": \"Oi\"}"));
    EXPECT_EQ(pedidos[1].body, QByteArray("{\"number\": \"+5562999990000\",  \"body\": \"Oi\"}"));

    servidor.clearRequests();
    zap.Enviar(QString(), QStringLiteral("Mariana"), QStringLiteral("62-8888-7777"), QStringLiteral("Oi"), QString(),
               QDateTime(), false);
    // Here the name leads the message on a line of its own. Dashes are not dropped as spaces are,
    // so the number has twelve characters and goes out as typed.
    EXPECT_EQ(servidor.lastRequest().body, QByteArray("{\"number\": \"62-8888-7777\",  \"body\": \"Mariana\\r\\nOi\"}"));

    servidor.clearRequests();
    const QString pdf = Arquivo(QStringLiteral("recibo.pdf"), "%PDF");
    // With a file path the same call goes out as a multipart upload instead of JSON.
    EXPECT_EQ(zap.Enviar(QString(), QString(), QStringLiteral("62988887777"), QStringLiteral("Recibo"), pdf, QDateTime(),
                         false),
              QStringLiteral("[OK] Mensagem Enviada"));
    EXPECT_TRUE(servidor.lastRequest().header("Content-Type").startsWith("multipart/form-data"));

    servidor.clearRequests();
    // A server setting of "SMS" means this client sends nothing and gives an empty result.
    parametros[QStringLiteral("WHATS_SERVER")] = QStringLiteral("SMS");
    EXPECT_EQ(zap.Enviar(QString(), QString(), QStringLiteral("62988887777"), QStringLiteral("Oi"), QString(), QDateTime(),
                         false),
              QString());
    EXPECT_EQ(zap.Enviar(QString(), QString(), QString(), QStringLiteral("Oi"), QString(), QDateTime(), false), QString());
    EXPECT_EQ(servidor.requestCount(), 0);
}

TEST(WhatsappInstalacao, TheStartUpCreatesTheClientInItsPlace)
{
    // Has to run before the modules are created, since the start-up builds the client from what is
    // registered here.
    InstalaWhatsapp();
    CriaModulosIniciais();
    // The cast tells this client from another kind of TdmWhatsapp, and also fails if nothing was
    // created.
    EXPECT_NE(dynamic_cast<TdmWhatsappApi *>(dmWhatsapp), nullptr);
    LiberaModulosPadrao();
    EXPECT_EQ(dmWhatsapp, nullptr);
    // Releasing the modules clears the pointer but the factory table is global too; emptied here
    // so that later tests in the same process do not get this client.
    FabricasDosModulos().whatsapp = nullptr;
}
