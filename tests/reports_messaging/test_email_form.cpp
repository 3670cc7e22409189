// E-mail form: the SMTP message as the sink receives it, the signature and
// line breaks of the body, typed addresses, the zip of many attachments, the
// customer look-up and the WhatsApp copy.
#include "tests/core/test_dm_fixture.h"
#include "tests/reports_messaging/test_mensageria_apoio.h"

#include "core/data/Modulos.h"
#include "core/screens/FrmStatus.h"
#include "core/routines/Telas.h"
#include "platform/net/Zip.h"
#include "reports_messaging/UFrmSendEmail.h"
#include "reports_messaging/udmWhatsapp.h"

#include <QCheckBox>
#include <QLabel>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using pdv::testnet::CannedResponse;
using pdv::testnet::MimePart;
using pdv::testnet::RecordedRequest;
using pdv::testnet::TestHttpServer;
using pdv::testnet::TestSmtpServer;

namespace {

// Each test fills a TFrmSendEmail, sends through EnviarEmail or btnEnviar, and then reads back
// what the in-process SMTP sink received. The account in the demo database points at that sink, so
// the form's own configuration loading leads it there with no special path for tests.
class EmailForm : public DmDemo {
protected:
    void SetUp() override
    {
        DmDemo::SetUp();
        // Runs after the base SetUp because it writes to the database prepared there. The sink's
        // port is only known at run time, so the account takes it from the running server.
        Executa(mensageria::ContaSmtp(smtp.port()));
        sSistema = QStringLiteral("PAF_ZELKOR");
        // The company data of the signature is held in globals. The first test expects exactly
        // these values in the block it appends to the body.
        sNomeFantasia = QStringLiteral("Mercadinho");
        sRazaoSocial = QStringLiteral("Mercadinho Ltda");
        sTelefoneEmpresa = QStringLiteral("(62) 3333-4444");
        sEmailEmpresa = QStringLiteral("contato@mercadinho.demo");
    }
    // Writes a file below the test's home folder and returns its full path. Missing folders are
    // created first, so xml/nota0.xml and outra/nota0.xml can exist side by side. The QFile closes
    // on return, so the bytes are on file before a caller attaches it.
    QString Arquivo(const QString &nome, const QByteArray &dados)
    {
        const QString p = home.filePath(nome);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dados);
        return p;
    }
    // Waits for a message, checks that it is the only one and returns its parsed MIME tree. The
    // raw envelope goes to recebida when a pointer is given, since blind copies can only be seen
    // there.
    MimePart UnicaMensagem(pdv::testnet::ReceivedMail *recebida = nullptr)
    {
        EXPECT_TRUE(smtp.waitForMessages(1));
        const auto msgs = smtp.messages();
        EXPECT_EQ(msgs.size(), 1);
        // GoogleTest's ASSERT macros cannot be used in a function that returns a value, so the
        // empty case returns here, before first() would be called on an empty list.
        if (msgs.isEmpty())
            return MimePart();
        if (recebida)
            *recebida = msgs.first();
        return pdv::testnet::parseMime(msgs.first().data);
    }

    // A message filled by code (the form not shown), its account loaded.
    static void PreencheSemMostrar(TFrmSendEmail &f)
    {
        // With Tag 1 the outcome is read from the return value and sErroEnvio; the look-up test
        // sets 0 to get the messages in prompts.
        f.Tag = 1;
        f.edtPara->setText(QStringLiteral("cliente@loja.com.br"));
        f.edtAssunto->setText(QStringLiteral("Orçamento 8"));
        f.MemoMensagem->setPlainText(QStringLiteral("Linha"));
        // Reads the account as stored at this moment, so a test that uses another server must
        // change the account before calling this helper.
        f.CarregaConfiguracoes();
    }

    // Built with the fixture, before SetUp needs its port. GoogleTest makes a new fixture for each
    // test, so message counts start at zero.
    TestSmtpServer smtp;
};

TEST_F(EmailForm, SilentSendWithCopiesSignatureAndReadReceipt)
{
    TFrmSendEmail f;
    f.Tag = 1;
    f.edtPara->setText(QStringLiteral("Cliente@Loja.com.br; outro@loja.com.br  terceiro@loja.com.br"));
    f.edtCC->setText(QStringLiteral("gerente@loja.com.br"));
    f.edtAssunto->setText(QStringLiteral("Orçamento 7"));
    // One line of each kind: plain text gains a <br>, a line already ending in <BR> gets no second
    // one, and a table row is left alone, where a break would disturb the table.
    f.MemoMensagem->setPlainText(QStringLiteral("Linha um\nLinha dois<BR>\n<tr><td>x</td></tr>"));
    f.chkConfirmacaoLeitura->setChecked(true);
    f.bAssinaturaSistema = true;
    f.CarregaConfiguracoes();
    // The test never typed this address; it comes from the stored account and becomes the fifth
    // recipient below.
    EXPECT_EQ(f.edtCCO->text(), QStringLiteral("copia@loja.com.br"));
    // The form is never shown, so isVisible() would be false in any case; isVisibleTo() asks
    // whether the panel would appear with the form.
    EXPECT_FALSE(f.pnlWhats->isVisibleTo(&f));
    f.AssinaturaEmail();
    f.AssinaturaEmail(); // the signature goes in once
    const QStringList corpo = {
        QStringLiteral("Linha um<br>"), QStringLiteral("Linha dois<BR>"), QStringLiteral("<tr><td>x</td></tr>"),
        QStringLiteral("<br>"), QStringLiteral("Empresa:<br>"), QStringLiteral("   Mercadinho<br>"),
        QStringLiteral("   Mercadinho Ltda<br>"), QStringLiteral("      Fone: (62) 3333-4444<br>"),
        QStringLiteral("      E-mail: contato@mercadinho.demo<br>"), QStringLiteral("<br>"),
        QStringLiteral("enviado por: PDV-NFCE ZelkorSoft")};
    EXPECT_EQ(f.HtmlBody, corpo);
    ASSERT_TRUE(f.EnviarEmail()) << f.sErroEnvio.toStdString();
    EXPECT_TRUE(prompt.registros().isEmpty()); // silent use shows nothing

    pdv::testnet::ReceivedMail recebida;
    const MimePart m = UnicaMensagem(&recebida);
    EXPECT_EQ(recebida.from, QByteArray("loja@teste.com.br"));
    // The envelope lists To, Cc and blind copy in that order: 3 + 1 + 1 = 5 recipients.
    EXPECT_EQ(recebida.recipients,
              (QList<QByteArray>{"cliente@loja.com.br", "outro@loja.com.br", "terceiro@loja.com.br",
                                 "gerente@loja.com.br", "copia@loja.com.br"}));
    EXPECT_EQ(recebida.authUser, QByteArray("loja@teste.com.br"));
    EXPECT_EQ(m.header("To"), QByteArray("cliente@loja.com.br, outro@loja.com.br, terceiro@loja.com.br"));
    EXPECT_EQ(m.header("Cc"), QByteArray("gerente@loja.com.br"));
    EXPECT_TRUE(m.header("Bcc").isEmpty());
    // The blind copy may appear only in the envelope. Searching the whole raw message also catches
    // a leak outside the Bcc header.
    EXPECT_FALSE(recebida.data.contains("copia@loja.com.br"));
    // The ç is not ASCII, so the subject travels as encoded words and must be decoded before
    // comparing.
    EXPECT_EQ(pdv::testnet::decodeHeaderWords(m.header("Subject")), QStringLiteral("Orçamento 7"));
    EXPECT_EQ(m.header("Disposition-Notification-To"), QByteArray("loja@teste.com.br"));
    EXPECT_TRUE(pdv::testnet::decodeHeaderWords(m.header("From")).startsWith(QStringLiteral("Mercadinho <loja@")));
    const QString html = mensageria::HtmlDe(m);
    EXPECT_TRUE(html.startsWith(QStringLiteral("<html>\r\n<head><meta http-equiv=\"Content-Type\" "
                                               "content=\"text/html; charset=utf-8\"></head>\r\n"
                                               "<body style=\"font-family:Arial, Helvetica, sans-serif\">\r\n"
                                               "Linha um<br>\r\nLinha dois<BR>\r\n")))
        << html.toStdString();
    EXPECT_TRUE(html.endsWith(QStringLiteral("enviado por: PDV-NFCE ZelkorSoft\r\n</body></html>")));
}

// A mail server that takes the connection and never greets: the send waits
// off the screen's thread, said in the status window with Esc offered; Esc
// ends it at once, and the form says the message may not have gone.
TEST_F(EmailForm, EscEndsTheWaitForASilentMailServer)
{
    // The socket listens but accept() is never called. The kernel completes the connection from
    // the backlog, so the client connects normally and then waits for a greeting that does not
    // come.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    // The port stays zero from the initialisation, so the system picks a free one at bind;
    // getsockname then writes it back into the same structure.
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&a), n), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n), 0);
    Executa(mensageria::ContaSmtp(ntohs(a.sin_port)));

    TFrmSendEmail f;
    PreencheSemMostrar(f);
    QString durante;
    // Fires while EnviarEmail is still waiting, which works only because the form keeps processing
    // events. The status texts are copied here since the window is gone by the time the call
    // returns. Esc goes to the form, not to the status window.
    QTimer::singleShot(800, &f, [&] {
        if (frmStatus && frmStatus->isVisible())
            durante = frmStatus->lblStatus->text() + QLatin1Char('|') + frmStatus->lblEsc->text();
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_FALSE(f.EnviarEmail());
    // Far below the server's own limits (a minute).
    EXPECT_LT(relogio.elapsed(), 30000);
    EXPECT_TRUE(durante.startsWith(QStringLiteral("Enviando o e-mail por 127.0.0.1\nAguardando o servidor de e-mail: ")))
        << durante.toStdString();
    EXPECT_TRUE(durante.endsWith(QStringLiteral("|Esc: parar de esperar"))) << durante.toStdString();
    EXPECT_TRUE(f.sErroEnvio.startsWith(QStringLiteral("A espera pelo servidor de e-mail foi interrompida")))
        << f.sErroEnvio.toStdString();
    EXPECT_FALSE(frmStatus && frmStatus->isVisible());
    ::close(fd);
}

// A mail server that reads the whole message and never confirms it: Esc
// ends the wait at once, the connection closed, and the form says the
// message may have gone (not that it failed).
TEST_F(EmailForm, EscEndsTheWaitForAMessageTheServerNeverConfirmed)
{
    TestSmtpServer::Options opcoes;
    // A lone dot ends the message in SMTP, so the sink falls silent after reading all of it and
    // before confirming it.
    opcoes.caladoDepoisDe = ".";
    TestSmtpServer calado(opcoes);
    Executa(mensageria::ContaSmtp(calado.port()));

    TFrmSendEmail f;
    PreencheSemMostrar(f);
    // Stays invalid until Esc is pressed, so it serves both as the clock and as the mark that Esc
    // was already sent.
    QElapsedTimer desdeOEsc;
    QTimer olha;
    QObject::connect(&olha, &QTimer::timeout, &f, [&] {
        // Polls until the sink reports its silence. Pressing Esc earlier could interrupt the send
        // before the message was complete, which leads to the other error text.
        if (!desdeOEsc.isValid() && calado.silencios() > 0) {
            desdeOEsc.start();
            QTest::keyClick(&f, Qt::Key_Escape);
        }
    });
    olha.start(20);
    EXPECT_FALSE(f.EnviarEmail());
    olha.stop();
    // If the sink never fell silent, Esc was never sent and the elapsed time below would mean
    // nothing.
    ASSERT_TRUE(desdeOEsc.isValid());
    EXPECT_LT(desdeOEsc.elapsed(), 3000);
    EXPECT_TRUE(f.sErroEnvio.startsWith(QStringLiteral("A espera pela confirmação do servidor de e-mail")) &&
                f.sErroEnvio.contains(QStringLiteral("o e-mail pode ter sido enviado")))
        << f.sErroEnvio.toStdString();
    EXPECT_FALSE(frmStatus && frmStatus->isVisible());
    // The server notices the closed connection in its own time, so the count is awaited rather
    // than read once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return calado.conexoesAbertas() == 0; }, 5000));
    EXPECT_TRUE(calado.messages().isEmpty());
}

TEST_F(EmailForm, TypedAddressesCannotAddHeadersOrRecipients)
{
    const struct {
        const char *texto;
        int quantos; // -1: refused
    } casos[] = {
        {"a@x.com;b@x.com c@x.com", 3},
        {" a@x.com,, b@x.com ;", 2},
        {"a@x.com\r\nBcc: espiao@z.com", -1},
        {"a@x.com>,<espiao@z.com", -1},
        {"\"a\"@x.com", -1},
        {"a@x.com%0d%0aBcc", -1},
        {"a@x.com (Maria)", -1},
        {"", 0},
    };
    for (const auto &c : casos) {
        QString invalido;
        const QStringList r = TFrmSendEmail::SeparaEnderecos(QString::fromLatin1(c.texto), &invalido);
        // A refusal needs both signs: no address returned, not even the valid ones, and the
        // offending piece reported in invalido.
        if (c.quantos < 0)
            EXPECT_TRUE(r.isEmpty() && !invalido.isEmpty()) << c.texto;
        else
            EXPECT_EQ(r.size(), c.quantos) << c.texto;
    }

    TFrmSendEmail f;
    f.Tag = 1;
    f.edtPara->setText(QStringLiteral("cliente@loja.com.br"));
    // The first Cc address and the To address are valid, yet the single bad one must stop the send
    // for everyone.
    f.edtCC->setText(QStringLiteral("gerente@loja.com.br, <espiao@z.com>"));
    f.edtAssunto->setText(QStringLiteral("Nota"));
    f.CarregaConfiguracoes();
    f.AssinaturaEmail();
    EXPECT_FALSE(f.EnviarEmail());
    EXPECT_EQ(f.sErroEnvio, QStringLiteral("Endereço de e-mail inválido: <espiao@z.com>"));
    // Allows 300 ms for a message to turn up, so one sent late would still be noticed.
    EXPECT_FALSE(smtp.waitForMessages(1, 300));
}

TEST_F(EmailForm, TwentyAttachmentsGoAsOneZip)
{
    TFrmSendEmail f;
    f.Tag = 1;
    f.edtPara->setText(QStringLiteral("contador@escritorio.com.br"));
    f.edtAssunto->setText(QStringLiteral("Notas de Março"));
    for (int i = 0; i < 19; ++i) {
        // Checked before each addition, so it covers 0 to 18 attachments; after the twentieth,
        // below, compression must have switched itself on.
        EXPECT_FALSE(f.chkCompactar->isChecked());
        f.IncluirArquivo(Arquivo(QStringLiteral("xml/nota%1.xml").arg(i), "<nfe n=\"" + QByteArray::number(i) + "\"/>"));
    }
    // Same name, other folder: both go in.
    f.IncluirArquivo(Arquivo(QStringLiteral("outra/nota0.xml"), "<nfe n=\"outra\"/>"));
    EXPECT_TRUE(f.chkCompactar->isChecked());
    EXPECT_TRUE(f.edtNomeArquivo->isVisibleTo(&f));
    // The typed name is made fit for a file: the space becomes an underscore, ç becomes c and the
    // extension is added, giving Notas_Marco.zip.
    f.edtNomeArquivo->setText(QStringLiteral("Notas Março"));
    f.CarregaConfiguracoes();
    f.AssinaturaEmail();
    ASSERT_TRUE(f.EnviarEmail()) << f.sErroEnvio.toStdString();

    const QList<MimePart> anexos = mensageria::Anexos(UnicaMensagem());
    ASSERT_EQ(anexos.size(), 1);
    EXPECT_TRUE(anexos[0].header("Content-Disposition").contains("filename=\"Notas_Marco.zip\""))
        << anexos[0].header("Content-Disposition").toStdString();
    // zipEntryNames reads from a path, so the received bytes are stored first.
    const QString zip = Arquivo(QStringLiteral("recebido.zip"), anexos[0].body);
    const QStringList nomes = pdv::net::zipEntryNames(zip);
    EXPECT_EQ(nomes.size(), 20);
    EXPECT_TRUE(nomes.contains(QStringLiteral("nota0.xml")));
    // The second nota0.xml is renamed inside the zip; with equal names, one could overwrite the
    // other when extracted.
    EXPECT_TRUE(nomes.contains(QStringLiteral("nota0 (2).xml")));
    // The zip was a temporary of the send.
    EXPECT_FALSE(QFileInfo::exists(QDir(TFrmSendEmail::PastaTrabalho()).filePath(QStringLiteral("Notas_Marco.zip"))));
}

TEST_F(EmailForm, CustomerAddressesFromTheLookUp)
{
    Executa(QStringLiteral("UPDATE CLIENTE SET EMAIL_CLI = 'maria@cliente.com.br', EMAIL_NFE = 'nfe@cliente.com.br', "
                           "EMAIL_CONTADOR_CLI = NULL WHERE COD_CLI = 2"));
    Executa(QStringLiteral("UPDATE EMPRESA SET EMAIL_CONTADOR = 'contabil@escritorio.com.br' WHERE COD_EMP = 1"));
    int tags = 0;
    // Replaces the customer look-up screen with a dialog that picks customer 2 by itself. It
    // records the tag the form asked with and calls back the object passed in the Chamador field,
    // as a chosen row would.
    RegistraTela(QStringLiteral("TFrmConsCli"), [&](QWidget *pai, const PedidoTela &p) -> QWidget * {
        tags = p.tag;
        auto *d = new QDialog(pai);
        QObject *chamador = p.campos.value(QStringLiteral("Chamador")).value<QObject *>();
        // Deferred so that the choice happens once the dialog is running. The lambda copies both
        // pointers because it runs after this factory has returned, when its locals are gone.
        QTimer::singleShot(0, d, [d, chamador] {
            QMetaObject::invokeMethod(chamador, "CapturaCliente", Q_ARG(int, 2));
            d->accept();
        });
        return d;
    });
    TFrmSendEmail f;
    f.CarregaConfiguracoes();
    f.btnConsultaCliente->click();
    // The registered factory refers to the local variable tags, so it must not outlive this test.
    RemoveEntradaTela(QStringLiteral("TFrmConsCli"));
    EXPECT_EQ(tags, 63);
    EXPECT_EQ(f.edtCodCli->text(), QStringLiteral("2"));
    EXPECT_EQ(f.edtPara->text(), QStringLiteral("maria@cliente.com.br;nfe@cliente.com.br"));
    // The customer's own accountant address was set to NULL, so the one appended comes from the
    // company record.
    f.CheckEnviarContabilidade->click();
    EXPECT_EQ(f.edtPara->text(), QStringLiteral("maria@cliente.com.br;nfe@cliente.com.br;contabil@escritorio.com.br"));
    // Nothing to send to: said, and the recipient field gets the focus.
    f.edtPara->clear();
    f.Tag = 0;
    // Recipients are checked before the subject. The subject is empty here too, but only the
    // missing contact is reported; the second click, with an address filled in, reaches the
    // subject check.
    f.btnEnviar->click();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao).value(0), QStringLiteral("Nenhum contato foi adicionado para o envio"));
    f.edtPara->setText(QStringLiteral("maria@cliente.com.br"));
    f.btnEnviar->click();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao).value(1), QStringLiteral("Informe um assunto na mensagem"));
    EXPECT_EQ(smtp.messages().size(), 0);
}

// Adds an HTTP sink for the WhatsApp service to the mail fixture and puts a local API object in
// the global dmWhatsapp for the length of each test.
class WhatsappCopia : public EmailForm {
protected:
    void SetUp() override
    {
        EmailForm::SetUp();
        http.on("POST", "/zap", CannedResponse::json("{\"ok\":true}"));
        // One column carries both the service address and the token, split by ##; the part after
        // it is expected back as the Bearer credential.
        Executa(QStringLiteral("UPDATE PARAMETROS SET WHATS_SERVER = 'API', TOKEN_WHATSAPP = '%1##tk-9' WHERE COD_EMP = 1")
                    .arg(http.url(QStringLiteral("/zap"))));
        antes = dmWhatsapp;
        dmWhatsapp = &zap;
        zap.configuracaoHttp.totalTimeoutMs = 3000;
    }
    void TearDown() override
    {
        // Restored before the members are destroyed, otherwise the global would be left pointing
        // at a dead zap.
        dmWhatsapp = antes;
        EmailForm::TearDown();
    }
    TestHttpServer http;
    TdmWhatsappApi zap;
    TdmWhatsapp *antes = nullptr;
};

TEST_F(WhatsappCopia, TextWithoutTheEmailOnlyBlockThenEachAttachment)
{
    const QString pdf = Arquivo(QStringLiteral("VENDA12.PDF"), "%PDF-1.4 teste");
    TFrmSendEmail f;
    f.edtAssunto->setText(QStringLiteral(" Venda 12 "));
    f.chkNaoAssinar->setChecked(true);
    // The bold tag must become WhatsApp's asterisks, and the text between the two markers must be
    // left out of the copy along with the markers.
    f.MemoMensagem->setPlainText(QStringLiteral("Olá <b>Maria</b>\n") + MARCADOR_SO_EMAIL_INICIO
                                 + QStringLiteral("\nsó no e-mail\n") + MARCADOR_SO_EMAIL_FIM + QStringLiteral("\nAté logo"));
    f.IncluirArquivo(pdf);
    f.show();
    ASSERT_TRUE(f.pnlWhats->isVisible());
    // Spaces, hyphen and letter are dropped as the text is set, leaving the eleven digits; the
    // request then adds +55 in front.
    f.edtWhats->setText(QStringLiteral("62 9 9999-8888x"));
    EXPECT_EQ(f.edtWhats->text(), QStringLiteral("62999998888"));
    f.btnEnviar->click();
    // No address: only the WhatsApp copy, and the form closes on its success.
    EXPECT_FALSE(f.bEnviadoEmail);
    EXPECT_TRUE(f.bEnviadoWhats);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), int(QDialog::Accepted));
    EXPECT_EQ(smtp.messages().size(), 0);

    const QList<RecordedRequest> r = http.requests();
    ASSERT_EQ(r.size(), 2);
    // The subject is trimmed and set in bold, followed by a blank line and the text. Line breaks
    // travel as escaped CRLF inside the JSON string, and the removed block leaves just one blank
    // line.
    EXPECT_EQ(r[0].body, QByteArray("{\"number\": \"+5562999998888\",  \"body\": \"*Venda 12*\\r\\n\\r\\nOl\xc3\xa1 *Maria*"
                                    "\\r\\n\\r\\nAt\xc3\xa9 logo\\r\\n\"}"));
    EXPECT_EQ(r[0].header("Authorization"), QByteArray("Bearer tk-9"));
    EXPECT_TRUE(r[1].header("Content-Type").startsWith("multipart/form-data"));
    EXPECT_TRUE(r[1].body.contains("name=\"number\"\r\n\r\n+5562999998888\r\n"));
    // The text already went in the first request, so repeating it here would show it twice to the
    // customer.
    EXPECT_FALSE(r[1].body.contains("name=\"body\""));
    EXPECT_TRUE(r[1].body.contains("name=\"medias\"; filename=\"VENDA12.PDF\""));
    EXPECT_TRUE(r[1].body.contains("Content-Type: application/pdf\r\n\r\n%PDF-1.4 teste\r\n"));
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("[OK] Mensagem Enviada")});
}

TEST_F(WhatsappCopia, AMessageTheServiceRefusedIsNotReportedAsSent)
{
    // Registered again for the same path, so that the service now answers with an HTTP 500.
    http.on("POST", "/zap", CannedResponse::json("{\"erro\":1}", 500));
    TFrmSendEmail f;
    f.edtAssunto->setText(QStringLiteral("Venda 12"));
    f.MemoMensagem->setPlainText(QStringLiteral("Oi"));
    f.show();
    f.edtWhats->setText(QStringLiteral("62999998888"));
    f.btnEnviar->click();
    EXPECT_FALSE(f.bEnviadoWhats);
    // A refused message keeps the form open with its content; only the cancel button closes it
    // below.
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(prompt.textos(PromptKind::Atencao).value(0).startsWith(QStringLiteral("[OK]")));
    f.btnCancelar->click();
    EXPECT_FALSE(f.isVisible());
}

} // namespace
