/*
 * Checks the routines that write text logs and the ones that record events in the database. The
 * text tests swap in a hand-moved clock and a temporary program folder, then compare the written
 * files byte for byte. The database tests fill the shared audit context with users, codes and
 * database pointers, call a routine, and read the rows back through a query of their own. Clock,
 * environment variable, log folder and audit context are global to the process, so both fixtures
 * put them back in TearDown. Failure cases check whether the user sees a message or not.
 */
#include "core/routines/Logs.h"
#include "core/routines/untFuncoes.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/PromptService.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Gives the raw bytes, so encoding and line ends can be compared exactly. A file that can't be
// opened reads as empty, which makes a missing log fail the comparison instead of stopping the
// test.
QByteArray Le(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Text logs under a temporary PDV_HOME. The clock starts at 23:59:58, two seconds before midnight,
// so a small step moves a test into the next day.
class LogsTexto : public ::testing::Test {
protected:
    void SetUp() override
    {
        antes = qgetenv("PDV_HOME");
        qputenv("PDV_HOME", dir.path().toLocal8Bit());
        agora = QDateTime(QDate(2026, 12, 10), QTime(23, 59, 58));
        // The clock reads the member at call time, so a test moves time by assigning to agora. It
        // holds this, which is why TearDown must remove it before the fixture goes away.
        DefineRelogioLogs([this] { return agora; });
        // Nothing creates this nested folder beforehand; the error log test finds its files there,
        // so writing has to create it.
        ExceptionGuard::errorLog().setFolder(dir.path() + QStringLiteral("/sub/Log"));
    }
    void TearDown() override
    {
        DefineRelogioLogs({});
        ExceptionGuard::errorLog().setFolder(QString());
        // The name lives in a global that outlasts the test. Left filled, it would send the next
        // test's operation log to this test's file.
        sArquivoLogOperacao.clear();
        // A null array means the variable was not set at all, which differs from set but empty;
        // only the null case removes it.
        if (antes.isNull())
            qunsetenv("PDV_HOME");
        else
            qputenv("PDV_HOME", antes);
    }
    QTemporaryDir dir;
    QByteArray antes;
    QDateTime agora;
};

} // namespace

TEST_F(LogsTexto, GravaLinhaArquivoAppendsReplacesAndSwallowsFailures)
{
    const QString arq = dir.path() + QStringLiteral("/a/b/x.txt");
    GravaLinhaArquivo(arq, QString::fromUtf8("linha ção"));
    GravaLinhaArquivo(arq, QStringLiteral("dois"));
    // The text goes out in a one-byte encoding: ç is E7 and ã is E3, where UTF-8 would take two
    // bytes each. Lines end in CR LF, and the missing folders a/b have been created.
    EXPECT_EQ(Le(arq), QByteArray("linha \xE7\xE3o\r\ndois\r\n"));
    GravaLinhaArquivo(arq, QStringLiteral("novo"), true);
    EXPECT_EQ(Le(arq), QByteArray("novo\r\n"));
    // An empty path must simply return; there is no file to look at afterwards.
    GravaLinhaArquivo(QString(), QStringLiteral("nada"));
    // A folder in the way of the file: the line is lost, quietly.
    QDir().mkpath(dir.path() + QStringLiteral("/pasta.txt"));
    GravaLinhaArquivo(dir.path() + QStringLiteral("/pasta.txt"), QStringLiteral("x"));
    // Windows names land under the data root.
    GravaLinhaArquivo(QStringLiteral("c:\\temp\\LogPDV\\y.txt"), QStringLiteral("w"));
    EXPECT_EQ(Le(dir.path() + QStringLiteral("/temp/LogPDV/y.txt")), QByteArray("w\r\n"));
}

TEST_F(LogsTexto, OperationLogNameAndLine)
{
    EXPECT_EQ(NomeArquivoLogOperacao(QDate(2026, 12, 10)), QStringLiteral("PAF10122026.TXT"));
    sArquivoLogOperacao = dir.path() + QStringLiteral("/PAF10122026.TXT");
    GravaLogOperacao(QStringLiteral("Login"));
    // 23:59:58 plus 120 seconds gives 00:01:58 on the 11th. The line is stamped 111220260001, yet
    // it goes to the file named for the 10th because the name is already set.
    agora = agora.addSecs(120); // past midnight: same file
    GravaLogOperacao(QStringLiteral("Sair FrmVendasCaixa"));
    EXPECT_EQ(Le(sArquivoLogOperacao), QByteArray("101220262359       Login\r\n111220260001       Sair FrmVendasCaixa\r\n"));
}

// The log's bare name belongs in the program folder: a process whose current
// folder is elsewhere (a test, a tool started from the repository) leaves
// nothing there.
TEST_F(LogsTexto, OperationLogGoesToTheProgramFolderWhateverTheCurrentFolder)
{
    QTemporaryDir outra;
    // Hides the fixture's member of the same name: this one keeps the current folder, the other
    // keeps PDV_HOME.
    const QString antes = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(outra.path()));
    GravaLogOperacao(QStringLiteral("TEF - teste"));
    // Leaves the temporary folder before it is deleted, so later tests don't run from a folder
    // that no longer exists.
    QDir::setCurrent(antes);
    // The global keeps just the bare name, filled in by the first write; CaminhoArquivoLogOperacao
    // adds the program folder.
    EXPECT_EQ(sArquivoLogOperacao, QStringLiteral("PAF10122026.TXT"));
    EXPECT_EQ(CaminhoArquivoLogOperacao(), dir.path() + QStringLiteral("/PAF10122026.TXT"));
    EXPECT_EQ(Le(dir.path() + QStringLiteral("/PAF10122026.TXT")), QByteArray("101220262359       TEF - teste\r\n"));
    EXPECT_TRUE(QDir(outra.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(LogsTexto, ErrorLogStartsAFilePerRunAndPerDayAndShowsTheMessage)
{
    // Takes the messages in place of real windows, so it must exist before the first GravaLogErro.
    ScriptedPromptService prompt;
    GravaLogErro(QStringLiteral("Fechamento"), QString::fromUtf8("Lançamento de TEF não efetuado"), QStringLiteral("det"), true, 12);
    GravaLogErro(QStringLiteral("Fechamento"), QStringLiteral("outro"));
    const QString primeiro = dir.path() + QStringLiteral("/sub/Log/LogErro_10122026235958.txt");
    // Both errors of the 10th share one file under a single version header. The detail "det" isn't
    // written, it only reaches the message. The literal is split after \xE7 because the a that
    // follows is a hex digit and would be read as part of the escape.
    EXPECT_EQ(Le(primeiro), QByteArray("Vers\xE3o: 5273\r\n10/12/2026 23:59:58 Fechamento\r\nLan\xE7" "amento de TEF n\xE3o efetuado\r\n###\r\n"
                                       "10/12/2026 23:59:58 Fechamento\r\noutro\r\n###\r\n"));
    // Seven seconds later but on another day: a new file starts, named with the new moment and
    // with its own header.
    agora = QDateTime(QDate(2026, 12, 11), QTime(0, 0, 5));
    GravaLogErro(QStringLiteral("Tela"), QStringLiteral("depois"));
    EXPECT_EQ(Le(dir.path() + QStringLiteral("/sub/Log/LogErro_11122026000005.txt")),
              QByteArray("Vers\xE3o: 5273\r\n11/12/2026 00:00:05 Tela\r\ndepois\r\n###\r\n"));
    ASSERT_EQ(prompt.registros().size(), 3);
    EXPECT_EQ(prompt.registros()[0].texto2, QStringLiteral("det"));
    EXPECT_TRUE(prompt.registros()[0].fechaAuto);
    EXPECT_EQ(prompt.registros()[0].fonte, 12);
}

namespace {

// Audit routines against the test database. Both database pointers of the context lead to the same
// one, so rows can be read back through db whichever pointer a routine uses.
class LogsBanco : public pdv::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The station's name comes from its INI file, as in every record.
        homeAntes = qgetenv("PDV_HOME");
        qputenv("PDV_HOME", pasta.path().toLocal8Bit());
        ReiniciaPastaProgramaIni();
        // Blanks and small letters are deliberate: the records are expected to hold CAIXA-01.
        NomeEstacao(QStringLiteral(" caixa-01 "));
        ContextoAuditoria &c = Auditoria();
        // Starts from a fresh context, so codes left by an earlier test can't slip into the
        // records.
        c = ContextoAuditoria();
        c.bancoCaixa = db.get();
        c.bancoServidor = db.get();
        c.iCodUsuario = 7;
        c.iCodCaixa = 2;
        c.iCodEmpresa = 1;
        // The trailing blanks matter: the release test expects them back from the VERSAO column.
        c.sVersao = QStringLiteral("26.12.10.4795   ");
        ExceptionGuard::errorLog().setFolder(logs.path());
    }
    void TearDown() override
    {
        // The context holds plain pointers to the database, so it is emptied before the base class
        // tears down.
        Auditoria() = ContextoAuditoria();
        ExceptionGuard::errorLog().setFolder(QString());
        ReiniciaPastaProgramaIni();
        if (homeAntes.isNull())
            qunsetenv("PDV_HOME");
        else
            qputenv("PDV_HOME", homeAntes);
        DbTest::TearDown();
    }
    static void NomeEstacao(const QString &nome)
    {
        GravaValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"),
                      QStringLiteral("NomeComputador"), nome);
    }
    // Two folders, so the INI file in pasta doesn't count among the error log files that a test
    // lists in logs.
    QTemporaryDir logs, pasta;
    QByteArray homeAntes;
};

} // namespace

TEST_F(LogsBanco, RegistraLogUsuarioRecordsTheLoggedInUserForZero)
{
    // User 0 stands for whoever is logged in, so the row gets code 7 from the context; the 9 in
    // the next call is kept as given.
    RegistraLogUsuario(QStringLiteral("Entrou"), QStringLiteral("FrmVendasCaixa"), 0);
    // The quotes and accents must come back unchanged, so the text can't break the statement that
    // stores it.
    RegistraLogUsuario(QString::fromUtf8("Saiu 'x' ção"), QStringLiteral("FrmPrincipal"), 9);
    pdv::db::Query q(db.get(), tr.get());
    tr->ensureStarted();
    q.setSQL(QStringLiteral("SELECT COD_USU, COMPUTADOR, APLICACAO, EVENTO, TELA, COD_CAIXA, COD_EMP, DATA_HORA FROM USUARIO_LOG ORDER BY CODIGO"));
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    EXPECT_EQ(q.fieldByName(QStringLiteral("COD_USU")).asInteger(), 7);
    EXPECT_EQ(q.fieldByName(QStringLiteral("COMPUTADOR")).asString(), QStringLiteral("CAIXA-01"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("APLICACAO")).asString(), QStringLiteral("PDV-NFCE ZelkorSoft"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("EVENTO")).asString(), QStringLiteral("Entrou"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("TELA")).asString(), QStringLiteral("FrmVendasCaixa"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("COD_CAIXA")).asInteger(), 2);
    EXPECT_EQ(q.fieldByName(QStringLiteral("COD_EMP")).asInteger(), 1);
    EXPECT_FALSE(q.fieldByName(QStringLiteral("DATA_HORA")).asDateTime().isNull());
    q.next();
    EXPECT_EQ(q.fieldByName(QStringLiteral("COD_USU")).asInteger(), 9);
    EXPECT_EQ(q.fieldByName(QStringLiteral("EVENTO")).asString(), QString::fromUtf8("Saiu 'x' ção"));
}

TEST_F(LogsBanco, RegistraLogUsuarioFailsSilently)
{
    ScriptedPromptService prompt;
    NomeEstacao(QString(300, QLatin1Char('x'))); // cut to the column
    RegistraLogUsuario(QString(1000, QLatin1Char('e')), QStringLiteral("T"));
    // Without a database the second call can write nothing. It must still return without a
    // message, which leaves the single row counted below.
    Auditoria().bancoCaixa = nullptr;
    RegistraLogUsuario(QStringLiteral("Entrou"), QStringLiteral("T"));
    EXPECT_TRUE(prompt.registros().isEmpty());
    pdv::db::Query q(db.get(), tr.get());
    tr->ensureStarted();
    q.setSQL(QStringLiteral("SELECT CHAR_LENGTH(EVENTO) AS N FROM USUARIO_LOG"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    // The 1000 letters were cut to 255 and the row was kept, not refused.
    EXPECT_EQ(q.fieldByName(QStringLiteral("N")).asInteger(), 255);
}

// ORDEM counts within one budget: the two calls for 50 get 1 and 2, and the call for 51 starts
// again at 1.
TEST_F(LogsBanco, RegistraLogOrcamentoNumbersRowsPerBudget)
{
    ScriptedPromptService prompt;
    RegistraLogOrcamento(50, 3, 96, QStringLiteral("Impressão errada"));
    RegistraLogOrcamento(50, 4, 96, QStringLiteral("de novo"));
    RegistraLogOrcamento(51, 1, 96, QString());
    EXPECT_TRUE(prompt.registros().isEmpty());
    pdv::db::Query q(db.get(), tr.get());
    tr->ensureStarted();
    q.setSQL(QStringLiteral("SELECT CODIGO, ORDEM, COD_IMPRESSAO, COD_USU, COD_USU_AUTORIZOU, NOME_COMPUTADOR, ACAO, MOTIVO "
                            "FROM ORCAMENTO_REG_ENTREGA ORDER BY CODIGO, ORDEM"));
    q.open();
    ASSERT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.fieldByName(QStringLiteral("ORDEM")).asInteger(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("COD_USU")).asInteger(), 7);
    EXPECT_EQ(q.fieldByName(QStringLiteral("COD_USU_AUTORIZOU")).asInteger(), 0);
    EXPECT_EQ(q.fieldByName(QStringLiteral("NOME_COMPUTADOR")).asString(), QStringLiteral("CAIXA-01"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("ACAO")).asInteger(), 96);
    // The second argument has no column of its own in this check; it is added to the reason after
    // a carriage return.
    EXPECT_EQ(q.fieldByName(QStringLiteral("MOTIVO")).asString(), QString::fromUtf8("Impressão errada\r Impressão Lida: 3"));
    q.next();
    EXPECT_EQ(q.fieldByName(QStringLiteral("ORDEM")).asInteger(), 2);
    q.next();
    EXPECT_EQ(q.fieldByName(QStringLiteral("CODIGO")).asInteger(), 51);
    EXPECT_EQ(q.fieldByName(QStringLiteral("ORDEM")).asInteger(), 1);
}

TEST_F(LogsBanco, RegistraLogOrcamentoShowsItsMessageOnFailure)
{
    ScriptedPromptService prompt;
    // Same missing database as in the user log test, but here the failure is shown to the user.
    Auditoria().bancoCaixa = nullptr;
    RegistraLogOrcamento(50, 3, 96, QStringLiteral("x"));
    ASSERT_EQ(prompt.registros().size(), 1);
    EXPECT_EQ(prompt.registros()[0].texto, QString::fromUtf8("Erro ao Registrar Log do Orçamento"));
}

TEST_F(LogsBanco, RegistraLiberacaoCallsTheProcedureWithTheSessionCodes)
{
    // Sale and customer are not arguments of RegistraLiberacao; it picks them up from the context,
    // so they must be set before the call.
    Auditoria().iLibCodVenda = 123;
    Auditoria().iLibCodCliente = 45;
    // The result is the code of the new row, used below to find it.
    const int codigo = RegistraLiberacao(47449, QStringLiteral("Cancelamento de item"), 3);
    EXPECT_GT(codigo, 0);
    // The authorising user is also left in the context after the call.
    EXPECT_EQ(Auditoria().iLibUsuarioAutorizou, 3);
    pdv::db::Query q(db.get(), tr.get());
    tr->ensureStarted();
    q.setSQL(QStringLiteral("SELECT * FROM LIBERACOES WHERE CODIGO = :C"));
    q.paramByName(QStringLiteral("C")).setInteger(codigo);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("COD_AUTORIZACAO")).asInteger(), 47449);
    EXPECT_EQ(q.fieldByName(QStringLiteral("OBSERVACAO")).asString(), QStringLiteral("Cancelamento de item"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("APLICATIVO")).asString(), QStringLiteral("PDV-NFCE ZelkorSoft"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("VERSAO")).asString(), QStringLiteral("26.12.10.4795   "));
    EXPECT_EQ(q.fieldByName(QStringLiteral("COD_USUARIO_LOGADO")).asInteger(), 7);
    EXPECT_EQ(q.fieldByName(QStringLiteral("COD_USUARIO_AUTORIZOU")).asInteger(), 3);
    EXPECT_EQ(q.fieldByName(QStringLiteral("COD_VENDA")).asInteger(), 123);
    EXPECT_EQ(q.fieldByName(QStringLiteral("COD_CLIENTE")).asInteger(), 45);
    EXPECT_EQ(q.fieldByName(QStringLiteral("NOME_COMPUTADOR")).asString(), QStringLiteral("CAIXA-01"));
}

TEST_F(LogsBanco, RegistraLiberacaoFailureGivesZeroAndANoteInTheErrorLog)
{
    ScriptedPromptService prompt;
    // Points into a folder that doesn't exist, so opening it fails. Only the server pointer is
    // replaced, since that is the one this routine depends on.
    pdv::db::Database inexistente(logs.path() + QStringLiteral("/nao/existe.fdb"), pdv::test::embeddedParams());
    Auditoria().bancoServidor = &inexistente;
    EXPECT_EQ(RegistraLiberacao(1, QStringLiteral("x"), 3), 0);
    EXPECT_TRUE(prompt.registros().isEmpty());
    const QStringList arquivos = QDir(logs.path()).entryList(QDir::Files);
    // Stops here unless there is exactly one file, because the next check takes the first entry.
    ASSERT_EQ(arquivos.size(), 1);
    EXPECT_TRUE(Le(logs.path() + QLatin1Char('/') + arquivos[0]).contains("RegistraLiberacao"));
}
