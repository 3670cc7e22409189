// SMS module: number classification (never reaching the network for a
// number that cannot receive an SMS), the two gateways against a loopback
// HTTP server, and the customer message through the WhatsApp client.
#include "core/routines/Globais.h"
#include "reports_messaging/udmSms.h"
#include "reports_messaging/udmWhatsapp.h"
#include "tests/support/net/TestServers.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QUrlQuery>

using pdv::testnet::CannedResponse;
using pdv::testnet::RecordedRequest;
using pdv::testnet::TestHttpServer;

namespace {

// Gateway under test with its settings and internet check replaced: settings come from a map and
// the check from a flag, so each test decides what the shop has configured. Both replacements read
// the members at call time, so a test can change a value between two sends.
class Sms : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The answer text matters as well as the HTTP status: the same route answering "ERRO
        // SALDO" with a good status is reported as a failure further down.
        servidor.on("POST", "/EnvioSms.aspx", CannedResponse::text("status=TAVONDSMS_ENVIADO_OK"));
        // Keys are table and column joined by a dot, as the lookup below builds them. A key that
        // is not in the map reads as an empty string, which is how a test plays an unset column.
        colunas[QStringLiteral("EMPRESA.ENVIA_SMS")] = QStringLiteral("S");
        colunas[QStringLiteral("PARAMETROS.URL_SEND_SMS")] = servidor.url(QStringLiteral("/"));
        colunas[QStringLiteral("PARAMETROS.ZUDAZEVOV_USUARIO")] = QStringLiteral("loja");
        // The & and @ are there on purpose: sent unencoded, the & would end the field and the
        // password would arrive as "s".
        colunas[QStringLiteral("PARAMETROS.ZUDAZEVOV_SENHA")] = QStringLiteral("s&nh@");
        sms.LeColuna = [this](const QString &t, const QString &c) { return colunas.value(t + QLatin1Char('.') + c); };
        sms.VerificaInternet = [this] {
            // Counts the checks, so a test can prove that a send was turned down before it got
            // this far.
            ++verificacoes;
            return internet;
        };
        sms.configuracaoHttp.totalTimeoutMs = 3000;
        // The slogan is a global that ends up in the message text, so one left by another test
        // would change the bodies compared here.
        sSlogan.clear();
    }
    void TearDown() override { sSlogan.clear(); }
    // The form fields of a posted body, in order.
    static QList<QPair<QString, QString>> Campos(const QByteArray &corpo)
    {
        // The query is split at & and = before decoding, so "s%26nh%40" comes back whole as
        // "s&nh@". QUrlQuery leaves a + as it is, so a space has to arrive as %20 to compare
        // equal.
        return QUrlQuery(QString::fromUtf8(corpo)).queryItems(QUrl::FullyDecoded);
    }
    static QString Campo(const RecordedRequest &r, const QString &nome)
    {
        for (const auto &c : Campos(r.body))
            if (c.first == nome)
                return c.second;
        // A marker rather than an empty string, so that a missing field and a field sent empty
        // fail differently.
        return QStringLiteral("<sem campo>");
    }

    TestHttpServer servidor;
    QMap<QString, QString> colunas;
    TdmSmsGateway sms;
    int verificacoes = 0;
    bool internet = true;
};

TEST_F(Sms, NumbersThatCannotReceiveAnSmsNeverReachTheNetwork)
{
    const QString cr = QStringLiteral("\r");
    // The code depends on length and first digits. Seven digits not starting with 9 give -1 and
    // eight starting with 3 give -4; ten digits with 4 after the area code also give -4. The two
    // ten-digit -5 cases expect empty brackets, matching the empty string AjustaNonoDigito gives
    // for a number it refuses, while the nine-digit one is shown as typed.
    const struct {
        const char *numero;
        QString resultado;
    } casos[] = {
        {"", QStringLiteral("-2 Número incorreto\rVerifique o numero informado []")},
        {"62 1234", QStringLiteral("-2 Número incorreto\rVerifique o numero informado [62 1234]")},
        {"(062) 99999-88887", QStringLiteral("-3 Número incorreto\rVerifique o numero informado [(062) 99999-88887]")},
        {"3333-444", QStringLiteral("-1 Número de Tefone Fixo\rVerifique o numero informado [3333-444]")},
        {"3333-4444", QStringLiteral("-4 Número de Tefone Fixo\rVerifique o numero informado [3333-4444]")},
        {"(62) 4004-1234", QStringLiteral("-4 Número de Tefone Fixo\rVerifique o numero informado [(62) 4004-1234]")},
        {"6255554444", QStringLiteral("-5 Número incorreto\rVerifique o numero informado []")},
        {"2099998888", QStringLiteral("-5 Número incorreto\rVerifique o numero informado []")},
        {"999998888", QStringLiteral("-5 Número incorreto\rVerifique o numero informado [999998888]")},
    };
    // With the internet off, a bad number that slipped through would come back as -8 and raise the
    // counter instead of giving its own code.
    internet = false;
    for (const auto &c : casos)
        EXPECT_EQ(sms.InsereSms(QStringLiteral("Loja"), QStringLiteral("Aviso"), QString::fromUtf8(c.numero),
                                QStringLiteral("Oi"), false, 0),
                  c.resultado)
            << c.numero;
    // Still zero after the whole table, so these numbers are judged before the internet check.
    EXPECT_EQ(verificacoes, 0);
    EXPECT_EQ(servidor.requestCount(), 0);

    // A valid number without internet stops at the check.
    EXPECT_EQ(sms.InsereSms(QString(), QString(), QStringLiteral("62999998888"), QStringLiteral("Oi"), false, 0),
              QStringLiteral("-8 Sem Internet"));
    // One check in total, made by the valid number just sent.
    EXPECT_EQ(verificacoes, 1);
    // SMS switched off for the company: nothing is checked or sent.
    colunas[QStringLiteral("EMPRESA.ENVIA_SMS")] = QStringLiteral("N");
    // The internet is still off here, so getting 99 and not -8 shows that the company's switch is
    // looked at before the connection.
    EXPECT_EQ(sms.InsereSms(QString(), QString(), QStringLiteral("62999998888"), QStringLiteral("Oi"), false, 0),
              QStringLiteral("99 Envio de Sms Desativado, ") + cr + QStringLiteral("Consulte o Suporte"));
    EXPECT_EQ(servidor.requestCount(), 0);
}

TEST_F(Sms, ValidNumbersAreSentWithElevenDigitsAndThePortRule)
{
    // Each number must end as area code plus nine digits: "999-8888" gains 62 and two nines, and
    // "062 9999-8888" loses its zero and gains one nine. As for the port, 0 and 7070 both go out
    // as 7071, while 7072 and 1 pass unchanged.
    const struct {
        const char *numero;
        int porta;
        const char *destino;
        const char *provedor;
    } casos[] = {
        {"9999-8888", 7070, "62999998888", "7071"},     // 8 digits: area code, then the ninth digit
        {"999-8888", 0, "62999998888", "7071"},         // 7 digits starting with 9
        {"062 9999-8888", 7072, "62999998888", "7072"}, // 0 + area code + 8 digits
        {"(62) 99999-8888", 1, "62999998888", "1"},
        {"(11) 98765-4321", 1, "11987654321", "1"},
    };
    for (const auto &c : casos) {
        // Cleared per case so that the count of one below belongs to this send alone.
        servidor.clearRequests();
        EXPECT_EQ(sms.InsereSms(QStringLiteral("Mercadinho"), QStringLiteral(" Aviso "), QString::fromUtf8(c.numero),
                                QStringLiteral("Sua compra chegou"), false, c.porta),
                  QStringLiteral("01 SMS Enviado Com Sucesso ao Servidor"))
            << c.numero;
        // Stops the test here if nothing arrived, since the checks below read the last request.
        ASSERT_EQ(servidor.requestCount(), 1);
        const RecordedRequest r = servidor.lastRequest();
        EXPECT_EQ(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        const QList<QPair<QString, QString>> campos = Campos(r.body);
        QStringList nomes;
        for (const auto &p : campos)
            nomes << p.first;
        // Compares names and order together, so an extra, missing or moved field fails.
        EXPECT_EQ(nomes, (QStringList{"usuario", "senha", "destino", "nome", "apelido", "mensagem", "provider"}));
        EXPECT_EQ(Campo(r, QStringLiteral("destino")), QString::fromLatin1(c.destino));
        EXPECT_EQ(Campo(r, QStringLiteral("provider")), QString::fromLatin1(c.provedor));
        EXPECT_EQ(Campo(r, QStringLiteral("senha")), QStringLiteral("s&nh@"));
        // The title was given as " Aviso " and must arrive without the outer spaces.
        EXPECT_EQ(Campo(r, QStringLiteral("apelido")), QStringLiteral("Aviso"));
        EXPECT_EQ(Campo(r, QStringLiteral("mensagem")), QStringLiteral("Sua compra chegou"));
    }
    // The shop's own area code for numbers typed without one.
    colunas[QStringLiteral("PARAMETROS.DDD")] = QStringLiteral("11");
    servidor.clearRequests();
    sms.InsereSms(QString(), QString(), QStringLiteral("8765-4321"), QStringLiteral("x"), false, 1);
    EXPECT_EQ(Campo(servidor.lastRequest(), QStringLiteral("destino")), QStringLiteral("11987654321"));
}

TEST_F(Sms, WebGatewayAnswersAndFailures)
{
    sSlogan = QStringLiteral("Qualidade todo dia");
    // Registering the route again replaces the good answer from SetUp. The HTTP status is fine
    // here, so the -6 comes from the text alone.
    servidor.on("POST", "/EnvioSms.aspx", CannedResponse::text("ERRO SALDO"));
    EXPECT_EQ(sms.InsereSms(QString(), QString(), QStringLiteral("62999998888"), QStringLiteral("Oi"), false, 1),
              QStringLiteral("-6 Sms não Enviado\rVerifique o numero informado [62999998888]"));
    // The slogan follows the message after a carriage return.
    EXPECT_EQ(Campo(servidor.lastRequest(), QStringLiteral("mensagem")), QStringLiteral("Oi\rQualidade todo dia"));
    // A server error gives the same -7 text as a server that cannot be reached, the case tried
    // next with port 1.
    servidor.on("POST", "/EnvioSms.aspx", CannedResponse::text("falhou", 500));
    EXPECT_EQ(sms.InsereSms(QString(), QString(), QStringLiteral("62999998888"), QStringLiteral("Oi"), false, 1),
              QStringLiteral("-7 Sms não Enviado\rNão conectou ao servidor"));
    colunas[QStringLiteral("PARAMETROS.URL_SEND_SMS")] = QStringLiteral("http://127.0.0.1:1/");
    EXPECT_EQ(sms.InsereSms(QString(), QString(), QStringLiteral("62999998888"), QStringLiteral("Oi"), false, 1),
              QStringLiteral("-7 Sms não Enviado\rNão conectou ao servidor"));

    // No account of the shop: nothing goes out under other credentials.
    servidor.clearRequests();
    // Back to the working server first; with the unreachable address still set, a count of zero
    // would prove nothing about the missing user.
    colunas[QStringLiteral("PARAMETROS.URL_SEND_SMS")] = servidor.url(QStringLiteral("/"));
    colunas.remove(QStringLiteral("PARAMETROS.ZUDAZEVOV_USUARIO"));
    EXPECT_TRUE(sms.InsereSms(QString(), QString(), QStringLiteral("62999998888"), QStringLiteral("Oi"), false, 1)
                    .startsWith(QStringLiteral("-7 Sms não Enviado\rUsuário do serviço de SMS não configurado")));
    EXPECT_EQ(servidor.requestCount(), 0);
}

TEST_F(Sms, GoipGatewaySendsThenConfirmsByMessageId)
{
    // An address ending in /goip selects the two-step gateway, which posts to dosend.php and then
    // asks resend.php for the outcome.
    colunas[QStringLiteral("PARAMETROS.URL_SEND_SMS")] = servidor.url(QStringLiteral("/goip"));
    // The message id is taken from this text and must keep its leading zeros in the status query.
    servidor.on("POST", "/goip/dosend.php", CannedResponse::text("Sending... messageid=00042&USERNAME=loja"));
    servidor.on("GET", "/goip/resend.php", CannedResponse::text("ID 42 SEND: 62999998888 OK(1) "));
    EXPECT_EQ(sms.InsereSms(QStringLiteral("Loja"), QString(), QStringLiteral("62999998888"), QStringLiteral("Oi"),
                            false, 7070),
              QStringLiteral("01 SMS Enviado Com Sucesso ao Servidor"));
    const QList<RecordedRequest> r = servidor.requests();
    ASSERT_EQ(r.size(), 2);
    // The port rule holds here too, 7070 becoming 7071. Memo joins the sender's name and the
    // message with five # signs and ends in a space.
    EXPECT_EQ(Campos(r[0].body),
              (QList<QPair<QString, QString>>{{"USERNAME", "loja"}, {"PASSWORD", "s&nh@"}, {"smsprovider", "7071"},
                                              {"method", "2"}, {"smsnum", "62999998888"}, {"Memo", "Loja#####Oi "}}));
    // The account reaches the status page encoded, whole.
    EXPECT_EQ(r[1].query, QByteArray("messageid=00042&USERNAME=loja&PASSWORD=s%26nh%40"));

    // The post still succeeds and returns an id; the status page alone turns the result into -6.
    servidor.on("GET", "/goip/resend.php", CannedResponse::text("ID 42 SEND: 62999998888 ERROR(3)"));
    EXPECT_EQ(sms.InsereSms(QString(), QString(), QStringLiteral("62999998888"), QStringLiteral("Oi"), false, 1),
              QStringLiteral("-6 Sms não Enviado\rVerifique o numero informado [62999998888]"));
    // The confirmation ignores case and allows a space before the parenthesis, but a bare OK
    // without one does not count.
    EXPECT_TRUE(TdmSmsGateway::ConfirmacaoGoip(QStringLiteral("SEND: 62999998888 ok (x)")));
    EXPECT_FALSE(TdmSmsGateway::ConfirmacaoGoip(QStringLiteral("SEND: 62999998888 OK")));
    EXPECT_FALSE(TdmSmsGateway::ConfirmacaoGoip(QStringLiteral("sem status")));
}

TEST(SmsNonoDigito, AreaCodesAreASetNotAText)
{
    EXPECT_EQ(TdmSmsGateway::AjustaNonoDigito(QStringLiteral("6298887777")), QStringLiteral("62998887777"));
    // Eight digits starting with 5 are not a mobile number, so no ninth digit is added. A null and
    // an empty QString compare equal, so either satisfies these checks.
    EXPECT_EQ(TdmSmsGateway::AjustaNonoDigito(QStringLiteral("6258887777")), QString());
    // "23" and "52" are not codes of the list, though their digits appear in it.
    EXPECT_EQ(TdmSmsGateway::AjustaNonoDigito(QStringLiteral("2398887777")), QString());
    EXPECT_EQ(TdmSmsGateway::AjustaNonoDigito(QStringLiteral("5298887777")), QString());
    EXPECT_EQ(TdmSmsGateway::AjustaNonoDigito(QStringLiteral("62x8887777")), QString());
    // Eleven digits already hold the ninth one and come back unchanged.
    EXPECT_EQ(TdmSmsGateway::AjustaNonoDigito(QStringLiteral("62988887777")), QStringLiteral("62988887777"));
    // Pins the size of the list, so a code added or dropped by accident shows up here.
    EXPECT_EQ(TdmSmsGateway::DddsNonoDigito().size(), 67);
}

TEST_F(Sms, CustomerMessageGoesThroughWhatsapp)
{
    servidor.on("POST", "/zap", CannedResponse::json("{}"));
    TdmWhatsappApi zap;
    // Reads the same map as the gateway, adding the table name that this client leaves out of its
    // keys.
    zap.LeParametro = [this](const QString &c) { return colunas.value(QStringLiteral("PARAMETROS.") + c); };
    zap.configuracaoHttp.totalTimeoutMs = 3000;
    // The client below lives on the stack while the global points to it, so the old pointer must
    // be put back before the test ends. The checks in between are EXPECT and not ASSERT, which
    // would return early and leave the global pointing at a dead object.
    TdmWhatsapp *antes = dmWhatsapp;
    dmWhatsapp = &zap;
    // On this path the password column holds the address and the token, parted by ##.
    colunas[QStringLiteral("PARAMETROS.ZUDAZEVOV_SENHA")] = servidor.url(QStringLiteral("/zap")) + QStringLiteral("##tk");
    colunas[QStringLiteral("PARAMETROS.WHATS_SERVER")] = QStringLiteral("API");
    int lote = 0;
    EXPECT_EQ(sms.InsereSmsMysql(QStringLiteral("Mercadinho"), QStringLiteral("Aviso"), QStringLiteral("62988887777"),
                                 QStringLiteral("Pedido pronto"), lote, QString(), false),
              QStringLiteral("[OK] Mensagem Enviada"));
    // The sender's name goes on its own line before the text; the title "Aviso" does not appear.
    EXPECT_EQ(servidor.lastRequest().body,
              QByteArray("{\"number\": \"+5562988887777\",  \"body\": \"Mercadinho\\r\\nPedido pronto\"}"));
    EXPECT_EQ(servidor.lastRequest().header("Authorization"), QByteArray("Bearer tk"));

    servidor.clearRequests();
    // Without a number there is nobody to send to, and the result is empty rather than an error
    // text.
    EXPECT_EQ(sms.InsereSmsMysql(QStringLiteral("Loja"), QString(), QString(), QStringLiteral("x"), lote, QString(),
                                 false),
              QString());
    // A valid number this time, so the empty result comes from the server setting.
    colunas[QStringLiteral("PARAMETROS.WHATS_SERVER")] = QStringLiteral("WEB");
    EXPECT_EQ(sms.InsereSmsMysql(QStringLiteral("Loja"), QString(), QStringLiteral("62988887777"), QStringLiteral("x"),
                                 lote, QString(), false),
              QString());
    EXPECT_EQ(servidor.requestCount(), 0);
    dmWhatsapp = antes;
}

} // namespace
