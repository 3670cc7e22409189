/*
 * Drives the support mails, the screen capture and the WhatsApp notices from their settings and
 * company data through to the finished message. The fixture writes the mail settings to VidOdo.ini
 * with the port of a local SMTP test server, so a test can send a mail for real and check the
 * received MIME parts. Settings have to be written before the send they are meant for, and failure
 * tests overwrite one of them first. WhatsApp texts go to a recorder put in place of the real
 * sender. Company names, module pointers and installed services are process-wide, so they are
 * cleared or put back after use.
 */
#include "core/data/Modulos.h"
#include "core/data/SuporteEmail.h"
#include "core/data/UDM.h"
#include "core/routines/ISuporte.h"
#include "core/routines/Telas.h"
#include "tests/core/test_estacao_apoio.h"
#include "tests/support/net/TestServers.h"

#include <QImage>
#include <QMainWindow>

using pdv::testnet::MimePart;
using pdv::testnet::TestSmtpServer;

namespace {

class SuporteEmailTeste : public EstacaoTeste {
protected:
    void SetUp() override
    {
        EstacaoTeste::SetUp();
        Email(QStringLiteral("Servidor"), QStringLiteral("127.0.0.1"));
        Email(QStringLiteral("Porta"), QString::number(smtp.port()));
        Email(QStringLiteral("Seguranca"), QStringLiteral("NENHUMA"));
        Email(QStringLiteral("Usuario"), QStringLiteral("loja@teste.com.br"));
        Email(QStringLiteral("Senha"), QStringLiteral("senha-smtp"));
        // The sender differs from the login user on purpose, so the tests can tell the address
        // used to authenticate from the one in the envelope.
        Email(QStringLiteral("Remetente"), QStringLiteral("pdv@teste.com.br"));
        sNomeFantasia = QStringLiteral("Mercado Bom Preço");
        sRazaoSocial = QStringLiteral("Bom Preço Ltda");
        sCNPJEmpresa = QStringLiteral("12345678000195");
        sResponsavelEmpresa = QStringLiteral("Ana");
        sEmailEmpresa = QStringLiteral("contato@bompreco.com.br");
        sNomeUsuario = QStringLiteral("MARIA");
        DefineNomeMaquina(QStringLiteral("CAIXA01"));
    }
    void TearDown() override
    {
        // These globals outlive the fixture, and a value left here would show up in the texts of
        // later tests. The base class is torn down last, the reverse of SetUp.
        sNomeFantasia.clear();
        sRazaoSocial.clear();
        sCNPJEmpresa.clear();
        sResponsavelEmpresa.clear();
        sEmailEmpresa.clear();
        sNomeUsuario.clear();
        EstacaoTeste::TearDown();
    }
    // A send picks up the values current at that moment, so a test may change one between two
    // sends. An empty Servidor counts as not configured.
    static void Email(const QString &chave, const QString &valor)
    {
        GravaValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("EmailSuporte"), chave, valor);
    }
    // Waits for the mail and returns it parsed. It is meant for a test that has sent exactly one,
    // since the size check covers all the messages the server holds. ASSERT macros cannot be used
    // in a function that returns a value, so an empty list is answered with an empty MimePart
    // instead of a call to first().
    MimePart UnicaMensagem()
    {
        EXPECT_TRUE(smtp.waitForMessages(1));
        const auto msgs = smtp.messages();
        EXPECT_EQ(msgs.size(), 1);
        return msgs.isEmpty() ? MimePart() : pdv::testnet::parseMime(msgs.first().data);
    }
    // Takes the first HTML leaf, read as UTF-8. Without one the result is empty, and the caller's
    // comparison fails with a readable message.
    static QString Html(const MimePart &raiz)
    {
        for (const MimePart &p : pdv::testnet::mimeLeaves(raiz))
            if (p.contentType() == "text/html")
                return QString::fromUtf8(p.body);
        return QString();
    }

    // As a member, the server already exists when SetUp asks for its port, and each test starts
    // with a server and a message list of its own.
    TestSmtpServer smtp;
};

} // namespace

TEST_F(SuporteEmailTeste, ScreenshotGoesInlineAndAsAttachment)
{
    const QString tela = Raiz(QStringLiteral("Erros/tela.jpeg"));
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    // QImage::save does not create folders, so the path has to exist first.
    QDir().mkpath(Raiz(QStringLiteral("Erros")));
    ASSERT_TRUE(img.save(tela, "JPEG"));
    // JPEG loses detail, so the mail parts are compared with the bytes of the file and not with
    // the image in memory.
    const QByteArray bytes = LeArquivo(tela);

    EnviaEmailSuporte(QStringLiteral("suporte@exemplo.com.br;outro@exemplo.com.br"), tela, QStringLiteral("Falhou <i>x</i>"));
    const MimePart raiz = UnicaMensagem();
    const auto msg = smtp.messages().first();
    // The semicolon splits the address list: two recipients, still one message.
    EXPECT_EQ(msg.recipients, (QList<QByteArray>{"suporte@exemplo.com.br", "outro@exemplo.com.br"}));
    EXPECT_EQ(msg.authUser, QByteArray("loja@teste.com.br"));
    EXPECT_EQ(msg.from, QByteArray("pdv@teste.com.br"));
    EXPECT_EQ(pdv::testnet::decodeHeaderWords(raiz.header("Subject")), QStringLiteral("Erro no aplicativo PDV-NFCE ZELKORSOFT"));
    EXPECT_EQ(raiz.contentType(), QByteArray("multipart/mixed"));

    // The body is checked in pieces because the date and time after "Data/Hora" change with each
    // run.
    const QString html = Html(raiz);
    EXPECT_TRUE(html.startsWith(QStringLiteral("<html><body>Solicitacao de Suporte na maquina: CAIXA01<br>"
                                               "Nome Fantasia: <b>Mercado Bom Preço</b><br>"
                                               "Razao Social: <b>Bom Preço Ltda</b><br>"
                                               "Responsavel: <b>Ana</b><br>"
                                               "Email: <b>contato@bompreco.com.br</b><br>"
                                               "Cnpj: <b>12345678000195</b><br>"
                                               "Usuario: <b>MARIA</b><br>Data/Hora: <b>")))
        << qPrintable(html);
    EXPECT_TRUE(html.contains(QStringLiteral("<b>Mensagem: </b><br>Falhou <i>x</i>Tela: <b>")));
    // The name after cid: must equal the Content-ID of the inline part without its angle brackets,
    // or a mail reader could not place the picture.
    EXPECT_TRUE(html.endsWith(QStringLiteral("A tela que o usuario utilizava antes do erro segue em anexo.<br>"
                                             "<img src=\"cid:imagem.jpg\" /></body></html>")));

    const auto folhas = pdv::testnet::mimeLeaves(raiz);
    // An ASSERT, because the leaves are indexed next: the text, the inline picture and the
    // attachment, in that order.
    ASSERT_EQ(folhas.size(), 3);
    const MimePart &inline_ = folhas[1];
    EXPECT_EQ(inline_.contentType(), QByteArray("image/jpg"));
    EXPECT_EQ(inline_.header("Content-ID"), QByteArray("<imagem.jpg>"));
    EXPECT_EQ(inline_.body, bytes);
    const MimePart &anexo = folhas[2];
    EXPECT_TRUE(anexo.header("Content-Disposition").startsWith("attachment"));
    // Only the inline part carries the ID, so the reference in the HTML has a single target.
    EXPECT_TRUE(anexo.header("Content-ID").isEmpty());
    EXPECT_EQ(anexo.body, bytes);
}

TEST_F(SuporteEmailTeste, WithoutScreenshotOnlyTheTextPart)
{
    // Three things are missing at once: the company's address, the screenshot file and the
    // message. Each must take its label out of the body with it, not leave an empty field.
    sEmailEmpresa.clear();
    EnviaEmailSuporte(QStringLiteral("suporte@exemplo.com.br"), Raiz(QStringLiteral("naoexiste.jpeg")), QString());
    const MimePart raiz = UnicaMensagem();
    EXPECT_EQ(pdv::testnet::mimeLeaves(raiz).size(), 1);
    const QString html = Html(raiz);
    EXPECT_FALSE(html.contains(QStringLiteral("Tela:")));
    EXPECT_FALSE(html.contains(QStringLiteral("Email:")));
    EXPECT_FALSE(html.contains(QStringLiteral("Mensagem:")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</b><br><br></body></html>")));
}

TEST_F(SuporteEmailTeste, FailuresAreSilent)
{
    // The test server is not listening on port 1, so the connection fails; the second call fails
    // earlier, for lack of a server name. The function reports nothing back, so silence and an
    // empty mailbox are all there is to check.
    Email(QStringLiteral("Porta"), QStringLiteral("1"));
    EnviaEmailSuporte(QStringLiteral("suporte@exemplo.com.br"), QString(), QStringLiteral("x"));
    Email(QStringLiteral("Servidor"), QString());
    EnviaEmailSuporte(QStringLiteral("suporte@exemplo.com.br"), QString(), QStringLiteral("x"));
    EXPECT_TRUE(Atencoes().isEmpty());
    EXPECT_TRUE(smtp.messages().isEmpty());
}

TEST_F(SuporteEmailTeste, AttentionWindowMailReportsWhetherItWentOut)
{
    SuporteReal suporte;
    EmailSuporte e;
    e.sPara = QStringLiteral("suporte@exemplo.com.br");
    e.sAssunto = QStringLiteral("Erro do Sistema");
    e.linhas = QStringList{QString(), QStringLiteral("Empresa: Bom Preco"), QStringLiteral("a < b")};
    // The text starts filled so that a successful send has to clear it.
    QString motivo = QStringLiteral("antes");
    EXPECT_TRUE(suporte.EnviarEmailSuporte(e, motivo));
    EXPECT_TRUE(motivo.isEmpty());
    const MimePart raiz = UnicaMensagem();
    EXPECT_EQ(pdv::testnet::decodeHeaderWords(raiz.header("Subject")), QStringLiteral("Erro do Sistema"));
    // Lines are joined with <br> and escaped: the empty first one gives the leading <br>, and "a <
    // b" becomes "a &lt; b".
    EXPECT_EQ(Html(raiz), QStringLiteral("<html><body><br>Empresa: Bom Preco<br>a &lt; b</body></html>"));

    // Not sent: why, in words; nothing said by the layer itself.
    e.sPara = QStringLiteral("recusado@exemplo.com.br");
    EXPECT_FALSE(suporte.EnviarEmailSuporte(e, motivo));
    EXPECT_TRUE(motivo.startsWith(QStringLiteral("Email não enviado!\r"))) << motivo.toStdString();
    // The fixed prefix alone would not say why, so some text has to follow it.
    EXPECT_GT(motivo.size(), QStringLiteral("Email não enviado!\r").size());
    e.sPara.clear();
    EXPECT_FALSE(suporte.EnviarEmailSuporte(e, motivo));
    EXPECT_EQ(motivo, QStringLiteral("Email não informado"));
    Email(QStringLiteral("Servidor"), QString());
    e.sPara = QStringLiteral("suporte@exemplo.com.br");
    EXPECT_FALSE(suporte.EnviarEmailSuporte(e, motivo));
    EXPECT_EQ(motivo, QStringLiteral("Email não enviado!\rO servidor de e-mail do suporte não está configurado "
                                     "(VidOdo.ini, seção [EmailSuporte], Servidor)."));
    EXPECT_TRUE(Atencoes().isEmpty());
    // Still only the first mail: the three refused calls added none.
    EXPECT_EQ(smtp.messages().size(), 1);
}

TEST_F(SuporteEmailTeste, InstalledAtStartUp)
{
    // Takes out whatever is installed, so the cast below succeeds only if InstalaSuporteReal put
    // its own object in place.
    ISuporte *antes = InstalaSuporte(nullptr);
    InstalaSuporteReal();
    EXPECT_NE(dynamic_cast<SuporteReal *>(&Suporte()), nullptr);
    EXPECT_TRUE(RotinaDisponivel(Telas::AtualizaTabelaIBPT));
    EXPECT_TRUE(RotinaDisponivel(Telas::AbreAcessoRemoto));
    InstalaSuporte(antes);
    // The start-up call also registers these two routines for the whole process; they are removed
    // so that later tests do not find them.
    RemoveEntradaTela(Telas::AtualizaTabelaIBPT);
    RemoveEntradaTela(Telas::AbreAcessoRemoto);
}

TEST_F(SuporteEmailTeste, ScreenshotOfTheMainWindow)
{
    // Day, month and year come first, then the time, zero-padded: 14:30:05 becomes 14_30_05. No
    // character in it is forbidden in a Windows file name.
    EXPECT_EQ(NomeArquivoTelaErro(QDateTime(QDate(2026, 12, 10), QTime(14, 30, 5))),
              QStringLiteral("Erro_10_12_2026-14_30_05.jpeg"));
    QMainWindow janela;
    janela.resize(320, 200);
    janela.show();
    QString arquivo;
    CapturaTelaErro(true, arquivo);
    ASSERT_FALSE(arquivo.isEmpty());
    EXPECT_TRUE(arquivo.startsWith(Raiz(QStringLiteral("Erros/Erro_"))));
    EXPECT_TRUE(arquivo.endsWith(QStringLiteral(".jpeg")));
    QImage lida(arquivo, "JPEG");
    // The saved picture has exactly the size given to the window, so the capture is of its content
    // and not of the whole screen.
    EXPECT_EQ(lida.size(), QSize(320, 200));
}

// ---- WhatsApp notices and the company signature ------------------------------

namespace {

// Stands in for the sender and keeps the arguments of each call as strings, in parameter order:
// index 1 is the number, index 2 the text, and the two flags become "S" or "N".
class WhatsappRegistrado : public TdmWhatsapp {
public:
    QString EnviarTexto(const QString &token, const QString &numero, const QString &texto, bool s, bool t) override
    {
        chamadas << QStringList{token, numero, texto, s ? "S" : "N", t ? "S" : "N"};
        return QString();
    }
    QList<QStringList> chamadas;
};

} // namespace

TEST_F(SuporteEmailTeste, WhatsappNoticesCarryGreetingAndSignature)
{
    WhatsappRegistrado zap;
    TdmSistema sistema;
    sistema.sSaudacao = QStringLiteral("*ZelkorSoft Empresarial: COMUNICA*##########");
    TdmWhatsapp *zapAntes = dmWhatsapp;
    TdmSistema *sistemaAntes = dmSistema;
    dmWhatsapp = &zap;
    dmSistema = &sistema;
    TDM *dmAntes = DM;
    // Copied before the new TDM is built and restored after it is destroyed, so nothing the module
    // does to the audit context in between reaches other tests.
    const ContextoAuditoria auditoriaAntes = Auditoria();
    auto dm = std::make_unique<TDM>();
    DM = dm.get();
    // Only the name is needed, the database is not opened here: folder and extension are cut off
    // and the text shows "Path: LOJA".
    DM->IBDatabase.setDatabaseName(QStringLiteral("C:\\Dados\\LOJA.FDB"));
    const QString versaoAntes = sVersao;
    sVersao = QStringLiteral("26.5.2.4795   ");

    // The numbers are split at the comma and lose their blanks, inner ones too, while the hyphen
    // stays: " 62 99999-0001 " becomes "6299999-0001".
    EnviaWhatsappSistema(QStringLiteral(" 62 99999-0001 , 6288887777"), QStringLiteral("Falha no crédito"));
    ASSERT_EQ(zap.chamadas.size(), 2);
    EXPECT_EQ(zap.chamadas[0][1], QStringLiteral("6299999-0001"));
    EXPECT_EQ(zap.chamadas[1][1], QStringLiteral("6288887777"));
    const QString texto = zap.chamadas[0][2];
    EXPECT_TRUE(texto.startsWith(QStringLiteral("*ZelkorSoft Empresarial: COMUNICA*##########Falha no crédito#####"
                                                "PDV-NFCE ZelkorSoft#####Versao: 26.5.2.4795   #####"
                                                "Emp.: Mercado Bom Preço/Bom Preço Ltda#####Path: LOJA#####Data: ")))
        << qPrintable(texto);
    EXPECT_EQ(zap.chamadas[0][0], QString());
    EXPECT_EQ(zap.chamadas[0][3], QStringLiteral("S"));
    EXPECT_EQ(zap.chamadas[0][4], QStringLiteral("N"));

    zap.chamadas.clear();
    // Without a number there is still one call, with an empty number, and the text starts at the
    // message itself, without the greeting.
    EnviaWhatsappSistema(QString(), QStringLiteral("Aviso"));
    ASSERT_EQ(zap.chamadas.size(), 1);
    EXPECT_EQ(zap.chamadas[0][1], QString());
    EXPECT_TRUE(zap.chamadas[0][2].startsWith(QStringLiteral("Aviso#####PDV-NFCE ZelkorSoft")));

    sVersao = versaoAntes;
    // The global pointer goes back before the module is destroyed, so it never points to a deleted
    // object. The other two pointed to locals of this test.
    DM = dmAntes;
    dm.reset();
    Auditoria() = auditoriaAntes;
    dmWhatsapp = zapAntes;
    dmSistema = sistemaAntes;
}

TEST_F(SuporteEmailTeste, CompanySignatureSkipsEmptyContacts)
{
    sTelefoneEmpresa = QStringLiteral("(62) 3333-4444");
    sSkypeEmpresa = QStringLiteral("@bompreco");
    sEmailEmpresa.clear();
    // Each line ends in "#####". The empty e-mail drops its whole line, and sSkypeEmpresa is shown
    // as the Instagram contact.
    EXPECT_EQ(AssinaturaEmpresa(), QStringLiteral("Empresa:#####   Mercado Bom Preço#####   Bom Preço Ltda#####"
                                                  "      Fone: (62) 3333-4444#####"
                                                  "      Instagram: @bompreco#####"
                                                  "      Resp.: Ana#####"));
    // The fixture's TearDown does not clear these two, so the test does.
    sTelefoneEmpresa.clear();
    sSkypeEmpresa.clear();
}
