// The component's saving of XML texts (one declaration, atomic replace),
// its log and error funnel, its links and its e-mail sending.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include "ComponenteTeste.h"
#include "MailTeste.h"
#include "bench/EscritasSincronas.h"
#include "platform/base/Win1252.h"

namespace {

// A file that can't be opened yields "<ausente>" rather than an empty array, so a failed
// comparison tells a missing file apart from one saved empty.
QByteArray ler(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

// Gravar is expected to put this ahead of a text without a UTF-8 declaration. A text that already
// declares utf-8, even in lower case, keeps its own bytes instead.
const QByteArray kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

} // namespace

TEST(ComponenteGravar, UmaDeclaracaoUTF8)
{
    const QByteArray nfe = "<NFe><infNFe Id=\"NFe1\"><xNome>Padaria Ção</xNome></infNFe></NFe>";
    struct {
        const char *nome;
        QByteArray conteudo;
        // Passed on to Gravar: false says that the bytes are 8-bit text still to be converted,
        // whatever the declaration in them claims.
        bool ehUTF8;
        QByteArray esperado;
    } casos[] = {
        {"sem-declaracao", nfe, true, kDecl + nfe},
        {"ja-utf8", "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + nfe, true,
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + nfe},
        // A declaration without UTF-8 gives way: two would make the file unreadable.
        {"declaracao-sem-encoding", "<?xml version=\"1.0\"?>" + nfe, true, kDecl + nfe},
        {"marcador-removido", "<NFe><-><-></NFe>", true, kDecl + "<NFe></NFe>"},
        // 8-bit text of the system code page becomes UTF-8.
        {"latin", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><x>" + win1252::encode(QStringLiteral("Ção")) + "</x>",
         false, kDecl + QStringLiteral("<x>Ção</x>").toUtf8()},
    };
    QTemporaryDir dir;
    TComponenteTeste c;
    for (const auto &caso : casos) {
        // The case name becomes the file name, so no row overwrites another row's result.
        const QString arquivo = dir.filePath(QString::fromLatin1(caso.nome) + QStringLiteral(".xml"));
        EXPECT_TRUE(c.Gravar(arquivo, caso.conteudo, QString(), caso.ehUTF8));
        EXPECT_EQ(ler(arquivo), caso.esperado) << caso.nome;
        // Counts the opening mark on its own, so a failure here points at a missing or doubled
        // declaration even when the full comparison above already failed.
        EXPECT_EQ(ler(arquivo).count("<?xml"), 1) << caso.nome;
    }
}

// Pins the order in which the folder is chosen: the folder inside the name, then aPath, then
// PathSalvar.
TEST(ComponenteGravar, EscolhaDaPasta)
{
    QTemporaryDir dir;
    TComponenteTeste c;
    // Docs does not exist yet, so the first save below also has to create it.
    c.Config().Arquivos().SetPathSalvar(dir.filePath(QStringLiteral("Docs")));

    // Name without folder and no aPath: the save folder, created when missing.
    EXPECT_TRUE(c.Gravar(QStringLiteral("a-nfe.xml"), QStringLiteral("<a/>")));
    EXPECT_EQ(ler(dir.filePath(QStringLiteral("Docs/a-nfe.xml"))), kDecl + "<a/>");
    // aPath when the name has no folder.
    EXPECT_TRUE(c.Gravar(QStringLiteral("b-nfe.xml"), QStringLiteral("<b/>"), dir.filePath(QStringLiteral("outra/sub"))));
    EXPECT_EQ(ler(dir.filePath(QStringLiteral("outra/sub/b-nfe.xml"))), kDecl + "<b/>");
    // The name's own folder wins over aPath.
    EXPECT_TRUE(c.Gravar(dir.filePath(QStringLiteral("propria/c-nfe.xml")), QStringLiteral("<c/>"),
                         dir.filePath(QStringLiteral("ignorada"))));
    EXPECT_EQ(ler(dir.filePath(QStringLiteral("propria/c-nfe.xml"))), kDecl + "<c/>");
    // The losing folder must not even be created, since an empty folder left behind would show
    // that aPath was acted on before the name was examined.
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("ignorada"))).exists());
}

TEST(ComponenteGravar, SubstituiInteiroSemDeixarTemporarios)
{
    QTemporaryDir dir;
    TComponenteTeste c;
    const QString arquivo = dir.filePath(QStringLiteral("chave-nfe.xml"));
    // The first text has 100007 bytes before the declaration and the second just 4, so an
    // overwrite in place without truncating would leave a long tail of x after the new text.
    ASSERT_TRUE(c.Gravar(arquivo, QByteArray(100000, 'x').prepend("<a>").append("</a>")));
    ASSERT_TRUE(c.Gravar(arquivo, QByteArray("<b/>")));
    EXPECT_EQ(ler(arquivo), kDecl + "<b/>");
    // The target must be the sole file listed, which catches a side file that was not renamed or
    // removed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("chave-nfe.xml")});

    // Empty content leaves the file as it was (and says so in the log).
    QStringList log;
    // The hook leaves its bool argument alone, so the message counts as not handled and the save
    // takes its normal course.
    c.OnGerarLog = [&](const QString &l, bool &) { log << l; };
    // Saving nothing is a success with one log line, neither an error nor a way to truncate the
    // stored file.
    EXPECT_TRUE(c.Gravar(arquivo, QByteArray()));
    EXPECT_EQ(ler(arquivo), kDecl + "<b/>");
    EXPECT_EQ(log.size(), 1);
}

// The saved files are copies of what the sale's database row keeps: a save,
// new or replacing, waits on no synchronous disk write.
TEST(ComponenteGravar, CopiaSemEscritaSincrona)
{
    // Without an active counter the zeros expected below would hold for any implementation, so the
    // test stops here instead of passing for nothing.
    ASSERT_TRUE(escritas_sincronas::Ativa());
    QTemporaryDir dir;
    TComponenteTeste c;
    const QString arquivo = dir.filePath(QStringLiteral("NFCe/chave-nfe.xml"));
    // The first round creates the folder and the file, the second replaces the file, so both kinds
    // of save are measured.
    for (const QByteArray &conteudo : {QByteArray("<a/>"), QByteArray("<b/>")}) {
        // The counts are compared as a difference between two snapshots, which keeps writes made
        // earlier in the process out of the result.
        const escritas_sincronas::Contagem antes = escritas_sincronas::Agora();
        ASSERT_TRUE(c.Gravar(arquivo, conteudo));
        const escritas_sincronas::Contagem feitas = escritas_sincronas::Agora() - antes;
        EXPECT_EQ(feitas.fsyncs, 0);
        EXPECT_EQ(feitas.escritas, 0);
        EXPECT_EQ(ler(arquivo), kDecl + conteudo);
    }
    // The counter sees a synchronous write where one is made.
    QFile f(dir.filePath(QStringLiteral("outro.bin")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const escritas_sincronas::Contagem antes = escritas_sincronas::Agora();
    // Calls fsync on the descriptor behind f, which is valid while f is open. The count must rise
    // by exactly one, proving that the zeros above were measured.
    ASSERT_EQ(::fsync(f.handle()), 0);
    EXPECT_EQ((escritas_sincronas::Agora() - antes).fsyncs, 1);
}

TEST(ComponenteGravar, FalhaDeGravacaoMantemOAnterior)
{
    QTemporaryDir dir;
    TComponenteTeste c;
    // The target is a folder: the rename fails after the new text was written
    // to the side.
    const QString alvo = dir.filePath(QStringLiteral("alvo.xml"));
    // Creating the child makes alvo.xml itself a folder that is not empty, and a file cannot be
    // renamed over that.
    ASSERT_TRUE(QDir().mkpath(alvo + QStringLiteral("/dentro")));
    try {
        c.Gravar(alvo, QByteArray("<a/>"));
        // FAIL returns from the test function, so a save that wrongly succeeds does not go on to
        // the checks below.
        FAIL();
    } catch (const EVUZoDFeException &e) {
        // Just the fixed first line is compared, because the text after the line break comes from
        // the cause of the failure.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Erro ao salvar.\n"))) << e.message().toStdString();
    }
    EXPECT_TRUE(QFileInfo(alvo + QStringLiteral("/dentro")).isDir());
    // The side file written before the failed rename must be gone as well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());

    // A handled log hook turns the failure into a False result.
    c.OnGerarLog = [](const QString &, bool &tratado) { tratado = true; };
    EXPECT_FALSE(c.Gravar(alvo, QByteArray("<a/>")));
}

TEST(ComponenteGravar, NomeVazio)
{
    TComponenteTeste c;
    QStringList log;
    c.OnGerarLog = [&](const QString &l, bool &) { log << l; };
    try {
        // A path ending in a slash has a folder but no file name, and counts as unnamed just like
        // the empty string further down.
        c.Gravar(QStringLiteral("/tmp/"), QByteArray("<a/>"));
        FAIL();
    } catch (const EVUZoDFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nome de arquivo não informado"));
    }
    // The log line carries the prefix "ERRO: " while the exception message does not.
    EXPECT_EQ(log, QStringList{QStringLiteral("ERRO: Nome de arquivo não informado")});

    c.OnGerarLog = [](const QString &, bool &tratado) { tratado = true; };
    EXPECT_FALSE(c.Gravar(QString(), QByteArray("<a/>")));
}

TEST(ComponenteLog, GerarExceptionEFazerLog)
{
    TComponenteTeste c;
    // Starts as true so that the false expected afterwards shows FazerLog resetting the flag when
    // no hook is set.
    bool tratado = true;
    c.FazerLog(QStringLiteral("x"), tratado); // no hook
    EXPECT_FALSE(tratado);

    QStringList log;
    c.OnGerarLog = [&](const QString &l, bool &) { log << l; };
    c.FazerLog(QString(), tratado); // empty lines are not logged
    EXPECT_TRUE(log.isEmpty());

    const std::runtime_error causa("disco cheio");
    try {
        // The text of the cause goes on a second line, after the message.
        c.GerarException(QStringLiteral("Erro ao salvar."), &causa);
        FAIL();
    } catch (const EVUZoDFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro ao salvar.\ndisco cheio"));
    }
    try {
        // With an empty message the cause stands alone, without a leading line break.
        c.GerarException(QString(), &causa);
        FAIL();
    } catch (const EVUZoDFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("disco cheio"));
    }
    EXPECT_EQ(log, (QStringList{QStringLiteral("ERRO: Erro ao salvar.\ndisco cheio"), QStringLiteral("ERRO: disco cheio")}));

    // Once the hook marks the error as handled, GerarException returns normally. Callers therefore
    // need a path for continuing after it, as Gravar does by returning false.
    c.OnGerarLog = [](const QString &, bool &t) { t = true; };
    EXPECT_NO_THROW(c.GerarException(QStringLiteral("tratado")));
}

TEST(ComponenteEmail, SemComponenteDeMail)
{
    TComponenteTeste c;
    try {
        // SetMAIL was not called, so the request must end in a clear exception rather than in a
        // null pointer being used.
        c.EnviarEmail(QStringLiteral("a@b"), QStringLiteral("NFC-e"), {});
        FAIL();
    } catch (const EVUZoDFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Componente VUZoMail não associado"));
    }
}

TEST(ComponenteEmail, MontaAMensagem)
{
    TComponenteTeste c;
    TMailTeste mail;
    c.SetMAIL(&mail);
    // In the arguments reply-to comes before blind copy, while the calls recorded below come in
    // the opposite order. Both are lists of strings, so swapping them would still compile.
    c.EnviarEmail(QStringLiteral("cliente@loja"), QStringLiteral("Sua NFC-e"), {QStringLiteral("<b>Obrigado</b>")},
                  {QStringLiteral("cc@loja")}, {QStringLiteral("/tmp/danfe.pdf")}, QByteArray("<nfeProc/>"),
                  QStringLiteral("chave-nfe.xml"), {QStringLiteral("resp@loja")}, {QStringLiteral("oculto@loja")});
    // Compares the whole call sequence, order included: clearing comes before filling,
    // LimparAnexos before the attachments, and Enviar last. The HTML body also yields a plain text
    // with its tags removed, so "<b>Obrigado</b>" gives "Obrigado".
    EXPECT_EQ(mail.chamadas,
              (QStringList{QStringLiteral("Clear"), QStringLiteral("Para:cliente@loja"), QStringLiteral("Assunto:Sua NFC-e"),
                           QStringLiteral("Corpo:<b>Obrigado</b>"), QStringLiteral("Texto:Obrigado"),
                           QStringLiteral("LimparAnexos"), QStringLiteral("Anexo:chave-nfe.xml=<nfeProc/>"),
                           QStringLiteral("Arquivo:/tmp/danfe.pdf"), QStringLiteral("CC:cc@loja"),
                           QStringLiteral("BCC:oculto@loja"), QStringLiteral("Responder:resp@loja"),
                           QStringLiteral("Enviar")}));
}

TEST(ComponenteLigacoes, LigacaoDesfeitaQuandoOComponenteSome)
{
    TComponenteTeste c;
    {
        // Both objects die at the end of this block while c lives on. The component holds plain
        // pointers to them, so their destruction has to reset its links to null.
        TMailTeste mail;
        TVUZoComponente integrador;
        c.SetMAIL(&mail);
        c.SetIntegrador(&integrador);
        EXPECT_EQ(c.MAIL(), &mail);
    }
    EXPECT_EQ(c.MAIL(), nullptr);
    EXPECT_EQ(c.Integrador(), nullptr);

    // The other way round: a mail component outliving the fiscal one.
    TMailTeste mail;
    {
        // Here the fiscal component dies first and mail must forget it. No expectation follows:
        // the test passes if linking mail again and the later destructors run without touching the
        // destroyed object.
        TComponenteTeste outro;
        outro.SetMAIL(&mail);
    }
    TComponenteTeste terceiro;
    terceiro.SetMAIL(&mail);
}

TEST(ComponenteBase, SemServicoSSLDeTrabalhoAsOperacoesAvisam)
{
    TVUZoDFe c; // base factories: plain configuration, bare SSL service
    EXPECT_TRUE(c.GetNomeModeloDFe().isEmpty());
    EXPECT_TRUE(c.NomeServicoToNomeSchema(QStringLiteral("NfeAutorizacao")).isEmpty());
    // The bare service throws when asked to sign, but answers the certificate query below with an
    // empty text.
    EXPECT_THROW(c.SSL().Assinar("<a/>", QStringLiteral("NFe"), QStringLiteral("infNFe")), EVUZoDFeException);
    EXPECT_TRUE(c.SSL().CertCNPJ().isEmpty());

    // The program's factory supplies the working service.
    DefinirFabricaDFeSSL([] { return std::make_unique<TSSLTeste>(); });
    // Built after the factory was set, so its service comes from that factory.
    TVUZoDFe d;
    EXPECT_NE(dynamic_cast<TSSLTeste *>(&d.SSL()), nullptr);
    // The factory is shared by the whole process, so it is taken out again to keep TSSLTeste away
    // from tests that run later.
    DefinirFabricaDFeSSL(nullptr);
}
