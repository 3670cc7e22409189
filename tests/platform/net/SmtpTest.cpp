/*
 * Sends mail through sendMail to a local test server and checks both ends: what the server
 * received, and which error the caller got and how soon. settingsFor and supportMail give the
 * usual settings and message, which a test alters before sending. The tests of a silent server
 * work from rows of kSilences: silentAt turns a row into server options, clientSecurity picks the
 * matching client mode, and closedByClient confirms the hang-up afterwards. A failure after the
 * server had the whole message is told apart by its type, MailNotConfirmed, which the tests look
 * at while the exception is being handled.
 */
#include "platform/base/ParadaPedida.h"
#include "platform/net/Smtp.h"
#include "tests/support/net/TestServers.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

using namespace pdv::net;
using pdv::testnet::MimePart;
using pdv::testnet::TestCertificates;
using pdv::testnet::TestSmtpServer;

namespace {

using Security = TestSmtpServer::Options::Security;

// The port comes from the running server, so the server must be built first. The CA file is set in
// every mode, though a plain connection has no certificate to check.
SmtpSettings settingsFor(const TestSmtpServer &server, SmtpSettings::Security security)
{
    SmtpSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = server.port();
    s.security = security;
    s.user = QStringLiteral("loja@teste.com.br");
    s.password = QStringLiteral("senha-smtp");
    s.caFile = TestCertificates::get().caCert;
    s.connectTimeoutMs = 10000;
    s.totalTimeoutMs = 20000;
    return s;
}

MailMessage supportMail()
{
    MailMessage m;
    m.from = QStringLiteral("loja@teste.com.br");
    m.fromName = QStringLiteral("Padaria São João");
    // One list entry holding two addresses: the send must split it at the semicolon, since the
    // test expects a separate envelope recipient for each.
    m.to = {QStringLiteral("suporte@empresa.com.br; outro@empresa.com.br")};
    m.bcc = {QStringLiteral("oculto@empresa.com.br")};
    // The accents and the dash force encoding, and the length forces the encoded header to be
    // folded, so this subject covers both.
    m.subject = QStringLiteral("Erro no aplicativo PDV – AÇÃO NÃO CONCLUÍDA EM AÇÚCAR E CAFÉ DA MANHÃ");
    m.htmlBody = QStringLiteral("<html><body>Solicitacao de Suporte<br><img src=\"cid:imagem.jpg\" /></body></html>");
    MailPart image;
    image.fileName = QStringLiteral("Erro_10_12_2026-14_30_05.jpeg");
    // The length 9 counts four binary bytes, the space and "jpeg"; with the 3000 that follow, the
    // part has 3009 bytes and no line break, so sent unencoded it would break the line limit
    // checked later.
    image.data = QByteArray("\xff\xd8\xff\xe0 jpeg", 9) + QByteArray(3000, 'x');
    image.contentType = "image/jpg";
    image.contentId = "imagem.jpg";
    m.inlineParts = {image};
    // inlineParts already holds its own copy, so clearing these fields changes the attachment
    // alone. Without a content type the attachment is expected to arrive as image/jpeg, while the
    // inline part keeps the image/jpg given above.
    image.contentId.clear();
    image.contentType.clear();
    m.attachments = {image};
    return m;
}

} // namespace

TEST(Smtp, MessageArrivesWithHtmlInlineImageAndAttachment)
{
    struct Case { const char *name; Security server; SmtpSettings::Security client; QByteArray mechanism; };
    const Case cases[] = {
        {"STARTTLS + PLAIN", Security::StartTls, SmtpSettings::Security::StartTls, "PLAIN"},
        {"TLS + LOGIN", Security::Tls, SmtpSettings::Security::Tls, "LOGIN"},
        {"plain + LOGIN", Security::None, SmtpSettings::Security::None, "LOGIN"},
    };
    for (const Case &c : cases) {
        TestSmtpServer::Options options;
        options.security = c.server;
        options.requireAuth = true;
        // Offering a single mechanism leaves the client no choice, so each row proves that the
        // named one works.
        options.authMechanisms = {c.mechanism};
        TestSmtpServer server(options);
        const MailMessage message = supportMail();
        ASSERT_NO_THROW(sendMail(settingsFor(server, c.client), message)) << c.name;
        // Must be an ASSERT: first() below needs a list that is not empty.
        ASSERT_TRUE(server.waitForMessages(1)) << c.name;
        const auto mail = server.messages().first();
        EXPECT_EQ(mail.authMechanism, c.mechanism) << c.name;
        EXPECT_EQ(mail.tls, c.server != Security::None) << c.name;
        EXPECT_EQ(mail.from, "loja@teste.com.br");
        // The blind copy has to be in the envelope, or it would not be delivered, and yet be
        // absent from the headers, which the Bcc checks below confirm.
        EXPECT_EQ(mail.recipients, (QList<QByteArray>{"suporte@empresa.com.br", "outro@empresa.com.br", "oculto@empresa.com.br"}));

        const MimePart root = pdv::testnet::parseMime(mail.data);
        EXPECT_EQ(pdv::testnet::decodeHeaderWords(root.header("Subject")), message.subject);
        EXPECT_EQ(pdv::testnet::decodeHeaderWords(root.header("From")), QStringLiteral("Padaria São João <loja@teste.com.br>"));
        EXPECT_TRUE(root.header("Bcc").isEmpty());
        EXPECT_FALSE(mail.data.contains("oculto@"));
        EXPECT_EQ(root.contentType(), "multipart/mixed");
        const QList<MimePart> leaves = pdv::testnet::mimeLeaves(root);
        // The leaves are indexed 0 to 2 from here on, so a wrong count has to end the test.
        ASSERT_EQ(leaves.size(), 3) << c.name;
        EXPECT_EQ(leaves[0].contentType(), "text/html");
        EXPECT_EQ(QString::fromUtf8(leaves[0].body), message.htmlBody);
        EXPECT_EQ(leaves[1].contentType(), "image/jpg");
        EXPECT_EQ(leaves[1].header("Content-ID"), "<imagem.jpg>");
        EXPECT_TRUE(leaves[1].header("Content-Disposition").startsWith("inline"));
        EXPECT_EQ(leaves[1].body, message.inlineParts[0].data);
        EXPECT_EQ(leaves[2].contentType(), "image/jpeg");
        EXPECT_TRUE(leaves[2].header("Content-Disposition").startsWith("attachment"));
        EXPECT_TRUE(leaves[2].header("Content-Disposition").contains("Erro_10_12_2026-14_30_05.jpeg"));
        EXPECT_EQ(leaves[2].body, message.attachments[0].data);
        // Splitting at the line feed leaves the carriage return on each line: 998 characters of
        // text plus that one make 999.
        for (const QByteArray &line : mail.data.split('\n'))
            EXPECT_LE(line.size(), 999);
    }
}

TEST(Smtp, PlainTextMessageHasOnePart)
{
    TestSmtpServer server;
    MailMessage m;
    m.from = QStringLiteral("a@b.com");
    m.to = {QStringLiteral("c@d.com")};
    m.subject = QStringLiteral("Senha Especial");
    // A line with a lone dot ends the message in SMTP. The client must double leading dots and the
    // server undo it, or the body would be cut after its first line.
    m.textBody = QStringLiteral(".linha com ponto\r\n.\r\nfim");
    SmtpSettings s = settingsFor(server, SmtpSettings::Security::None);
    // The password from settingsFor stays; with the user alone emptied, the send must still go
    // through.
    s.user.clear();
    sendMail(s, m);
    ASSERT_TRUE(server.waitForMessages(1));
    const MimePart root = pdv::testnet::parseMime(server.messages().first().data);
    EXPECT_EQ(root.header("Subject"), "Senha Especial");
    EXPECT_EQ(root.contentType(), "text/plain");
    EXPECT_EQ(QString::fromUtf8(root.body), m.textBody);
}

// Three sends fail for different reasons against the same server and write to the same log, so the
// checks at the end cover them together: no message stored, no password logged.
TEST(Smtp, RefusalsAreClearAndHideThePassword)
{
    TestSmtpServer::Options options;
    options.security = Security::StartTls;
    options.requireAuth = true;
    TestSmtpServer server(options);

    std::vector<HttpLogEntry> log;
    auto logger = [&](const HttpLogEntry &e) { log.push_back(e); };

    SmtpSettings wrong = settingsFor(server, SmtpSettings::Security::StartTls);
    wrong.password = QStringLiteral("senha-errada-999");
    try {
        sendMail(wrong, supportMail(), logger);
        ADD_FAILURE() << "wrong password accepted";
    } catch (const NetError &e) {
        EXPECT_EQ(e.kind(), NetError::Kind::Mail) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("recusou o usuário ou a senha"))) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("senha-errada-999")));
    }

    MailMessage refused = supportMail();
    refused.to = {QStringLiteral("recusado@empresa.com.br")};
    // Without this the blind recipient would remain, and the server could accept the mail for that
    // one.
    refused.bcc.clear();
    try {
        sendMail(settingsFor(server, SmtpSettings::Security::StartTls), refused, logger);
        ADD_FAILURE() << "refused recipient accepted";
    } catch (const NetError &e) {
        EXPECT_EQ(e.kind(), NetError::Kind::Mail) << e.message().toStdString();
    }

    SmtpSettings untrusted = settingsFor(server, SmtpSettings::Security::StartTls);
    // The server's certificate does not chain to this CA. The error must be of the certificate
    // kind, not the general mail kind of the two refusals above.
    untrusted.caFile = TestCertificates::get().otherCaCert;
    try {
        sendMail(untrusted, supportMail(), logger);
        ADD_FAILURE() << "untrusted server accepted";
    } catch (const NetError &e) {
        EXPECT_EQ(e.kind(), NetError::Kind::ServerCertificate) << e.message().toStdString();
    }
    EXPECT_TRUE(server.messages().isEmpty());

    // An empty log would let the loop below pass without checking anything.
    ASSERT_FALSE(log.empty());
    // The form AUTH PLAIN sends: a zero byte, the user, a zero byte, the password, so 1 + 17 + 1 +
    // 16 = 35 bytes. The length must be given, because the text would otherwise end at its first
    // zero byte.
    const QByteArray plain = QByteArray("\0loja@teste.com.br\0senha-errada-999", 35).toBase64();
    for (const HttpLogEntry &e : log) {
        EXPECT_FALSE(e.text.contains(QStringLiteral("senha-errada-999"))) << e.text.toStdString();
        EXPECT_FALSE(e.text.contains(QString::fromLatin1(plain))) << e.text.toStdString();
        EXPECT_FALSE(e.text.contains(QString::fromLatin1(QByteArray("senha-smtp").toBase64()))) << e.text.toStdString();
    }
}

TEST(Smtp, HeaderWordsAreUtf8Base64)
{
    EXPECT_EQ(encodeHeaderWord(QStringLiteral("Erro no aplicativo PDV")), "Erro no aplicativo PDV");
    // Forty letters of two UTF-8 bytes each, plus three bytes for the ending, give 83 bytes, or
    // 112 characters in base64. That exceeds the 75 allowed in one encoded word, so the result
    // must be split.
    const QString long_ = QString(40, QChar(0x00C7)) + QStringLiteral("ão");
    const QByteArray encoded = encodeHeaderWord(long_);
    for (const QByteArray &line : encoded.split('\n'))
        EXPECT_LE(line.trimmed().size(), 75);
    // Taking out the line breaks leaves the folding space between the words, which must not show
    // up in the decoded text. The copy is needed because replace changes the array it is called
    // on.
    EXPECT_EQ(pdv::testnet::decodeHeaderWords(QByteArray(encoded).replace("\r\n", "")), long_);
}

namespace {

// Where a server goes silent: it answers nothing more and keeps the
// connection until the client closes it.
struct Silence {
    const char *name;
    QByteArray after; // the command it read last; "" never greets, "." the whole message
    Security security;
    // What the error says was awaited; empty: the server has the message,
    // which may have gone.
    const char *awaited;
};

// TheLimitThatRanOutIsTheOneNamed takes the EHLO row by its index, 1, so a row inserted before it
// would change what that test does.
const Silence kSilences[] = {
    {"greeting", "", Security::None, "aguardando a saudação do servidor"},
    {"EHLO", "EHLO", Security::None, "aguardando a resposta ao comando EHLO"},
    {"MAIL after STARTTLS", "MAIL", Security::StartTls, "aguardando a resposta ao comando MAIL"},
    {"DATA without 354", "DATA", Security::None, "aguardando a resposta ao comando DATA"},
    {"the whole message read", ".", Security::None, ""},
    {"the whole message read over TLS", ".", Security::Tls, ""},
};

// An empty command means silence from the start, set by its own flag; otherwise the server goes
// quiet after the command given.
TestSmtpServer::Options silentAt(const Silence &s)
{
    TestSmtpServer::Options options;
    options.security = s.security;
    options.calado = s.after.isEmpty();
    options.caladoDepoisDe = s.after;
    return options;
}

// The server's and the client's modes are separate enums, so they are matched by name; whatever is
// neither TLS nor STARTTLS becomes None.
SmtpSettings::Security clientSecurity(Security server)
{
    return server == Security::Tls ? SmtpSettings::Security::Tls
           : server == Security::StartTls ? SmtpSettings::Security::StartTls
                                          : SmtpSettings::Security::None;
}

// The server saw the client hang up (its reading ends there).
bool closedByClient(const TestSmtpServer &server)
{
    const QDeadlineTimer limit(5000);
    while (server.conexoesAbertas() > 0 && !limit.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The count is read again rather than returning false, so a connection closed just as the time
    // ran out still passes.
    return server.conexoesAbertas() == 0;
}

} // namespace

// Every stage of a send ends at the send's limit, whatever the server went
// silent on, the connection closed: the library's own wait for a reply (two
// minutes) never shows, the QUIT that ends the session included.
TEST(Smtp, EveryStageEndsAtTheLimitWithTheConnectionClosed)
{
    for (const Silence &s : kSilences) {
        SCOPED_TRACE(s.name);
        // A secure connection on a busy machine may take seconds before the
        // silent stage: the limit leaves room for it.
        const int limitMs = s.security == Security::None ? 5000 : 15000;
        const QString seconds = QString::number(limitMs / 1000);
        TestSmtpServer server(silentAt(s));
        SmtpSettings settings = settingsFor(server, clientSecurity(s.security));
        // With both limits equal, the seconds named in the error are the same whichever one runs
        // out.
        settings.connectTimeoutMs = limitMs;
        settings.totalTimeoutMs = limitMs;
        QElapsedTimer clock;
        clock.start();
        try {
            sendMail(settings, supportMail());
            ADD_FAILURE() << "a silent server confirmed the message";
        } catch (const NetError &e) {
            EXPECT_EQ(e.kind(), NetError::Kind::Timeout) << e.message().toStdString();
            EXPECT_EQ(e.code(), NetError::TimeoutCode);
            // The handler catches by reference, so the exception keeps its real type and the cast
            // can recognise the subclass.
            const bool mayHaveGone = dynamic_cast<const MailNotConfirmed *>(&e) != nullptr;
            // Tests the first character: an empty text marks the rows where the server had the
            // whole message, which expect the other error.
            if (*s.awaited) {
                EXPECT_FALSE(mayHaveGone);
                EXPECT_TRUE(e.message().contains(QString::fromUtf8(s.awaited))) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QStringLiteral("não respondeu em %1 s").arg(seconds)))
                    << e.message().toStdString();
            } else {
                EXPECT_TRUE(mayHaveGone);
                EXPECT_EQ(e.message(), QStringLiteral("O servidor de e-mail 127.0.0.1 recebeu a mensagem e não "
                                                      "confirmou o envio em %1 s: o e-mail pode ter sido enviado. "
                                                      "Confira com o destinatário antes de enviar de novo.")
                                           .arg(seconds));
            }
        }
        const qint64 ms = clock.elapsed();
        // Allows 100 ms for clock rounding: with a limit of 5000 the send must take from 4900 to
        // under 8000 ms. Ending sooner would mean it failed for some other reason.
        EXPECT_GE(ms, limitMs - 100);
        // The limit, and the time a busy machine takes to say so.
        EXPECT_LT(ms, limitMs + 3000);
        EXPECT_EQ(server.silencios(), 1);
        EXPECT_TRUE(closedByClient(server));
        // Holds for the "." rows too: the server read the message but did not confirm it, and it
        // does not count as received.
        EXPECT_TRUE(server.messages().isEmpty());
    }
}

// A server silent before the send begins runs out the connection's limit,
// which covers the greeting, STARTTLS and the login: the message names that
// limit, not the whole send's (it said 120 s after 10).
TEST(Smtp, TheLimitThatRanOutIsTheOneNamed)
{
    const Silence &ehlo = kSilences[1];
    TestSmtpServer server(silentAt(ehlo));
    SmtpSettings settings = settingsFor(server, clientSecurity(ehlo.security));
    // The two limits are far apart so that the seconds in the error show which one ran out.
    settings.connectTimeoutMs = 3000;
    settings.totalTimeoutMs = 120000;
    QElapsedTimer clock;
    clock.start();
    try {
        sendMail(settings, supportMail());
        ADD_FAILURE() << "a silent server confirmed the message";
    } catch (const NetError &e) {
        EXPECT_EQ(e.kind(), NetError::Kind::Timeout) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("não respondeu em 3 s (aguardando a resposta ao comando EHLO)")))
            << e.message().toStdString();
    }
    // Loose on purpose: 60 s only has to tell the 3 s limit from the 120 s one.
    EXPECT_LT(clock.elapsed(), 60000);
}

// The one who waits stops waiting (the cashier's Esc) at any stage: the
// send ends within a moment, its connection closed, far inside a long
// limit; once the server had the whole message, the error says it may
// have gone. A stop asked before the send sends nothing.
TEST(Smtp, AStopEndsEveryStageAtOnceAndClosesTheConnection)
{
    for (const Silence &s : kSilences) {
        SCOPED_TRACE(s.name);
        TestSmtpServer server(silentAt(s));
        SmtpSettings settings = settingsFor(server, clientSecurity(s.security));
        // Both long: the library counts STARTTLS and AUTH in the connection's
        // limit, which a busy machine ran out of before the silent stage.
        settings.connectTimeoutMs = 120000;
        settings.totalTimeoutMs = 120000;
        // The two flags cross threads while both run, so they are atomic. error and mayHaveGone
        // can be plain because they are read after the join.
        std::atomic<bool> stop{false};
        std::atomic<bool> ended{false};
        std::optional<NetError> error;
        bool mayHaveGone = false;
        std::thread sender([&] {
            // Built on the thread that calls sendMail, as in the second half of this test. It
            // holds a pointer to stop, which outlives it because the thread is joined before the
            // loop body ends.
            const pdv::PedidoDeParadaDaThread asked(&stop);
            try {
                sendMail(settings, supportMail());
            } catch (const NetError &e) {
                // This copy keeps just the NetError part of the exception, so the subclass has to
                // be looked for here, on e itself.
                error = e;
                mayHaveGone = dynamic_cast<const MailNotConfirmed *>(&e) != nullptr;
            }
            // Set whether the send threw or not, so the waits below also end after an unexpected
            // success, which then fails on the empty error.
            ended = true;
        });
        const QDeadlineTimer silent(60000);
        // The stop must come after the server has gone silent, or it would test an earlier stage.
        // A send that ends by itself also ends the wait.
        while (server.silencios() == 0 && !ended && !silent.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(server.silencios(), 1);
        QElapsedTimer clock;
        clock.start();
        stop = true;
        while (!ended && clock.elapsed() < 60000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const qint64 ms = clock.elapsed();
        // Joins before the first ASSERT that can leave the test: destroying a thread still
        // joinable would terminate the whole program.
        sender.join();
        EXPECT_LT(ms, 3000);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), NetError::Kind::Cancelled) << error->message().toStdString();
        EXPECT_EQ(mayHaveGone, !*s.awaited) << error->message().toStdString();
        EXPECT_TRUE(error->message().contains(QString::fromUtf8(*s.awaited ? "O e-mail não foi enviado por 127.0.0.1"
                                                                            : "o e-mail pode ter sido enviado")))
            << error->message().toStdString();
        EXPECT_TRUE(closedByClient(server));
    }

    TestSmtpServer server;
    // Already true before the send starts, so the zero connections expected below show that the
    // request is looked at before connecting.
    std::atomic<bool> stop{true};
    const pdv::PedidoDeParadaDaThread asked(&stop);
    try {
        sendMail(settingsFor(server, SmtpSettings::Security::None), supportMail());
        ADD_FAILURE() << "sent after a stop";
    } catch (const NetError &e) {
        EXPECT_EQ(e.kind(), NetError::Kind::Cancelled);
    }
    EXPECT_EQ(server.conexoes(), 0);
}

// A server that confirms the message and then never answers QUIT: the mail
// went, and the send says so at once instead of waiting for the goodbye.
TEST(Smtp, ASilentGoodbyeDoesNotHoldAMailThatWent)
{
    TestSmtpServer::Options options;
    options.caladoDepoisDe = "QUIT";
    TestSmtpServer server(options);
    SmtpSettings settings = settingsFor(server, SmtpSettings::Security::None);
    settings.totalTimeoutMs = 120000;
    QElapsedTimer clock;
    clock.start();
    EXPECT_NO_THROW(sendMail(settings, supportMail()));
    EXPECT_LT(clock.elapsed(), 2000 + 3000);
    EXPECT_EQ(server.messages().size(), 1);
    // Shows that QUIT did reach the server and was left unanswered, so the quick return was not
    // for want of a goodbye.
    EXPECT_EQ(server.silencios(), 1);
    EXPECT_TRUE(closedByClient(server));
}
