// Central data module: connection settings, start-up, retries, connection
// log and reconnection.
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/untFuncoes.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/WindowsPaths.h"
#include "platform/ui/PromptService.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A program folder with its own VidOdo.ini and a demo database.
class DmConexao : public ::testing::Test {
protected:
    // Points the program at a temporary folder, then builds the module there without connecting;
    // each test writes its INI keys first and calls DataModuleCreate() itself. The order matters:
    // the environment variable, then the resets that depend on it, then the module.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Kept so that TearDown can give the process its own value back.
        antes = qgetenv("PDV_HOME");
        qputenv("PDV_HOME", home.path().toLocal8Bit());
        // Has to follow the change of PDV_HOME, so that the INI folder is worked out again from
        // the new value.
        ReiniciaPastaProgramaIni();
        ReiniciaGlobais();
        base = std::make_unique<pdv::test::TempDatabase>(true);
        // Login and program end are replaced by counters, so a test can tell whether start-up got
        // as far as the login and whether an exit was requested, without a screen or a real exit.
        TDM::MostraLogin = [this] { ++logins; return true; };
        TDM::EncerraAplicacao = [this] { ++encerramentos; };
        dm = std::make_unique<TDM>();
        // A plain pointer for the routines that reach the module through the global; ownership
        // stays with the fixture.
        DM = dm.get();
    }
    void TearDown() override
    {
        // The module goes first, while its hooks, the globals and the INI folder are still in
        // place.
        dm.reset();
        TDM::MostraLogin = nullptr;
        TDM::EncerraAplicacao = nullptr;
        ReiniciaGlobais();
        ReiniciaPastaProgramaIni();
        // A null value means that the variable was not set at all, which is restored differently
        // from one set to an empty text.
        if (antes.isNull())
            qunsetenv("PDV_HOME");
        else
            qputenv("PDV_HOME", antes);
    }
    void Ini(const QString &chave, const QString &valor)
    {
        GravaValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("ConfiguracaoLocal"), chave, valor);
    }
    QString LeIni(const QString &chave)
    {
        return LeValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("ConfiguracaoLocal"), chave);
    }
    // Writes a complete working set with both database keys on the same file. Tests then spoil
    // single keys, and calling this again repairs what an earlier case or a start-up changed.
    void IniPadrao(const QString &offline = QStringLiteral("0"))
    {
        Ini(QStringLiteral("OFFLINE"), offline);
        Ini(QStringLiteral("CaminhoBancoPAF"), base->path());
        Ini(QStringLiteral("CaminhoBancoServer"), base->path());
        Ini(QStringLiteral("UsuarioDB"), QStringLiteral("SYSDBA"));
        Ini(QStringLiteral("SenhaDB"), QStringLiteral("masterkey"));
        Ini(QStringLiteral("UsuarioServerDB"), QStringLiteral("SYSDBA"));
        Ini(QStringLiteral("SenhaServerDB"), QStringLiteral("masterkey"));
        Ini(QStringLiteral("Caixa"), QStringLiteral("1"));
        Ini(QStringLiteral("Empresa"), QStringLiteral("1"));
    }

    QTemporaryDir home;
    QByteArray antes;
    std::unique_ptr<pdv::test::TempDatabase> base;
    std::unique_ptr<TDM> dm;
    ScriptedPromptService prompt;
    int logins = 0;
    int encerramentos = 0;
};

// The INI values are laid over the parameters the connection already has: an empty key leaves the
// present value, a filled one replaces it, and lc_ctype is kept throughout. The last case shows
// that user and password are trimmed and that a stored password may be translated before use.
TEST_F(DmConexao, ConfiguraConexaoBuildsParametersFromTheIniKeys)
{
    struct Caso {
        const char *usuario, *senha;
        QStringList esperado;
    };
    const QStringList padrao = {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=quolbinet"),
                                QStringLiteral("lc_ctype=WIN1252")};
    const Caso casos[] = {
        {"", "", padrao}, // both empty: the parameters the connection already has
        {"CAIXA", "", {"user_name=CAIXA", "password=quolbinet", "lc_ctype=WIN1252"}},
        {"", "segredo", {"user_name=SYSDBA", "password=segredo", "lc_ctype=WIN1252"}},
        {"  SYSDBA ", "  JYSGTP6  ", {"user_name=SYSDBA", "password=k4+2/p9-3/w6*1", "lc_ctype=WIN1252"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.senha);
        // The spaces around the path are deliberate; the database name must come out without them.
        Ini(QStringLiteral("P"), QStringLiteral(" /dados/loja.fdb "));
        Ini(QStringLiteral("U"), QString::fromUtf8(c.usuario));
        Ini(QStringLiteral("S"), QString::fromUtf8(c.senha));
        // A new connection for each case, so a user or password from the previous one cannot pass
        // for a kept default.
        pdv::db::Database banco;
        banco.setParams(padrao);
        dm->ConfiguraConexao(banco, QStringLiteral("P"), QStringLiteral("U"), QStringLiteral("S"));
        EXPECT_EQ(banco.databaseName(), QStringLiteral("/dados/loja.fdb"));
        EXPECT_EQ(banco.params(), c.esperado);
    }
}

TEST_F(DmConexao, OnlineAndOfflineTakeTheirOwnKeys)
{
    // Online: register and server apart, each from its key.
    IniPadrao(QStringLiteral("0"));
    // Start-up returns true only after the databases are connected and the login hook has agreed.
    ASSERT_TRUE(dm->DataModuleCreate());
    EXPECT_TRUE(bOnline);
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(iCodCaixa, 1);
    EXPECT_EQ(iCodEmpresa, 1);
    EXPECT_EQ(Auditoria().iCodCaixa, 1); // the audit rows see the same session

    // Offline: both from CaminhoBancoServer with UsuarioDB/SenhaDB; the
    // register key is not used at all.
    Ini(QStringLiteral("OFFLINE"), QStringLiteral("1"));
    // A path that does not exist: if offline mode still used the register key, the start-up below
    // would fail.
    Ini(QStringLiteral("CaminhoBancoPAF"), home.path() + QStringLiteral("/naoexiste.fdb"));
    // A different user for the same purpose: the server connection must still report SYSDBA, taken
    // from UsuarioDB.
    Ini(QStringLiteral("UsuarioServerDB"), QStringLiteral("OUTRO"));
    // The same module is started a second time, so the connections of the online run have to be
    // set up anew from the changed keys.
    ASSERT_TRUE(dm->DataModuleCreate());
    EXPECT_FALSE(bOnline);
    EXPECT_EQ(dm->IBDatabase.databaseName(), base->path());
    EXPECT_EQ(dm->IBDatabaseServer.databaseName(), base->path());
    EXPECT_EQ(dm->IBDatabaseServer.param(QStringLiteral("user_name")), QStringLiteral("SYSDBA"));
    EXPECT_TRUE(dm->IBDatabase.connected());
    EXPECT_TRUE(dm->IBDatabaseServer.connected());
    EXPECT_TRUE(prompt.registros().isEmpty());
}

TEST_F(DmConexao, ExtensionRetryWritesBackOnlyTheKeyTheNameCameFrom)
{
    // The file is stored as ".FDB"; the INI file says ".GDB" (or ".gdb").
    const QString fdb = home.path() + QStringLiteral("/loja.FDB");
    // On a file system that tells upper from lower case, "loja.gdb" does not exist while
    // "loja.FDB" does, so only the retry with the other extension can connect.
    ASSERT_TRUE(QFile::copy(base->path(), fdb));
    const QString gdb = home.path() + QStringLiteral("/loja.gdb");
    const QString outroPaf = QStringLiteral("/em/outro/lugar.gdb");
    struct Caso {
        const char *offline;
        QString paf, server, pafDepois, serverDepois;
    };
    // Offline, CaminhoBancoServer goes from loja.gdb to loja.FDB while CaminhoBancoPAF keeps its
    // unrelated path, although the register connection was also opened under the corrected name.
    // Online, CaminhoBancoPAF is the one corrected.
    const Caso casos[] = {
        // Offline: both connections come from CaminhoBancoServer; the
        // register key keeps its own value.
        {"1", outroPaf, gdb, outroPaf, fdb},
        // Online: only the register's name was wrong.
        {"0", gdb, fdb, fdb, fdb},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.offline);
        // The previous start-up may have rewritten the INI file, so the keys are laid down again
        // before each case.
        IniPadrao(QString::fromLatin1(c.offline));
        Ini(QStringLiteral("CaminhoBancoPAF"), c.paf);
        Ini(QStringLiteral("CaminhoBancoServer"), c.server);
        ASSERT_TRUE(dm->DataModuleCreate());
        EXPECT_EQ(LeIni(QStringLiteral("CaminhoBancoPAF")), c.pafDepois);
        EXPECT_EQ(LeIni(QStringLiteral("CaminhoBancoServer")), c.serverDepois);
    }
}

TEST_F(DmConexao, UnreachableDatabaseOrBadSettingsStopBeforeTheLogin)
{
    IniPadrao();
    // Neither this name nor the same name with the other extension exists, so the retry fails as
    // well.
    Ini(QStringLiteral("CaminhoBancoPAF"), home.path() + QStringLiteral("/sumiu.GDB"));
    TDM::sTelefoneSuporte = QStringLiteral("(62) 0000-0000");
    EXPECT_FALSE(dm->DataModuleCreate());
    ASSERT_EQ(prompt.registros().size(), 1);
    EXPECT_EQ(prompt.registros()[0].texto,
              QStringLiteral("Arquivo do banco de dados não encontrado:\r") + home.path() +
                  QStringLiteral("/sumiu.GDB\rVerifique VidOdo.ini [ConfiguracaoLocal] CaminhoBancoPAF.\r"
                                 "Dúvida entre em contato com o suporte (62) 0000-0000"));
    // The failed retry must not be written back: the key keeps the name that the message shows to
    // the user.
    EXPECT_EQ(LeIni(QStringLiteral("CaminhoBancoPAF")), home.path() + QStringLiteral("/sumiu.GDB"));
    // The support number is shared by the class and would otherwise appear in the messages of
    // later tests.
    TDM::sTelefoneSuporte.clear();

    // Each of these keys must hold a number. "x1" in any one of them stops the start-up with a
    // single message, and IniPadrao() repairs the key spoiled by the previous round.
    for (const char *chave : {"OFFLINE", "Caixa", "Empresa"}) {
        SCOPED_TRACE(chave);
        prompt.limpa();
        IniPadrao();
        Ini(QString::fromLatin1(chave), QStringLiteral("x1"));
        EXPECT_FALSE(dm->DataModuleCreate());
        ASSERT_EQ(prompt.registros().size(), 1);
        EXPECT_TRUE(prompt.registros()[0].texto.startsWith(QStringLiteral("Valor inválido")));
    }
    // Covers the four failed start-ups together: the missing file and the three bad keys.
    EXPECT_EQ(logins, 0);
}

TEST_F(DmConexao, ConnectionLogNamesTheRunAndRecordsEachEvent)
{
    // The log file is named after the moment of the run, day first: 10/12/2026 07:01:02 gives
    // 10122026070102. A fixed clock makes both the name and the time lines predictable.
    DefineRelogioLogs([] { return QDateTime(QDate(2026, 12, 10), QTime(7, 1, 2)); });
    IniPadrao();
    ASSERT_TRUE(dm->DataModuleCreate());
    DefineRelogioLogs(nullptr);
    EXPECT_EQ(sArquivoLogConexao, QStringLiteral("10122026070102"));
    // The program uses a Windows path; mapPath() gives the place where it lies on the platform
    // running the test.
    QFile f(pdv::paths::mapPath(QStringLiteral("c:\\temp\\LogPDV\\LogErro_10122026070102.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The log is read as Latin-1 with Windows line ends; read as UTF-8, the accented letter in the
    // version line would not match.
    const QStringList linhas = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    // Stops here when the log is too short, because the fixed positions below would be out of
    // range.
    ASSERT_GE(linhas.size(), 7);
    EXPECT_EQ(linhas[0], QStringLiteral("Vers\xe3o: 4795"));
    EXPECT_EQ(linhas[1], QStringLiteral("10/12/2026 07:01:02"));
    EXPECT_EQ(linhas[2], QStringLiteral("Antes de Conectar"));
    EXPECT_EQ(linhas[3], QStringLiteral("###"));
    // Looked for anywhere in the log, since their positions depend on how many events were
    // recorded before them.
    EXPECT_TRUE(linhas.contains(QStringLiteral("Depois de Conectar")));
    EXPECT_TRUE(linhas.contains(QStringLiteral("IBDatabaseServerAfterConnect")));
}

TEST_F(DmConexao, LostConnectionIsReestablishedByTheNextLookup)
{
    IniPadrao();
    ASSERT_TRUE(dm->DataModuleCreate());
    // Closing both connections by hand imitates a lost server; the lookup that follows must reopen
    // them and still return its value.
    dm->IBDatabase.close();
    dm->IBDatabaseServer.close();
    EXPECT_EQ(dm->RetornaStringTabela(QStringLiteral("NOME_USU"), QStringLiteral("USUARIO"), QStringLiteral("COD_USU"), 1),
              QStringLiteral("ADMIN"));
    EXPECT_TRUE(dm->IBDatabase.connected());
    EXPECT_TRUE(dm->IBDatabaseServer.connected());
    EXPECT_EQ(encerramentos, 0);

    // Gone for good: the message, and the program is asked to end.
    dm->IBDatabase.close();
    // With a name that does not exist the reopening cannot succeed, which forces the path that
    // gives up.
    dm->IBDatabase.setDatabaseName(home.path() + QStringLiteral("/sumiu.fdb"));
    EXPECT_FALSE(dm->VerificaConexaoBanco());
    // The hook only counts, so the test goes on after the request to end and can read the message.
    EXPECT_EQ(encerramentos, 1);
    ASSERT_FALSE(prompt.registros().isEmpty());
    EXPECT_EQ(prompt.registros().last().texto,
              QStringLiteral("Conexão com o Servidor foi interrompida\rAplicação será fechada\rTente Abrir novamente"));
}

TEST(DmRotinas, RetiraPontoRemovesOnlyTheFirstOfAdjacentSeparators)
{
    // The dot and the comma have digits between them, so both go. In "1..2" the second dot
    // directly follows a removed one and stays, giving "1.2".
    EXPECT_EQ(TDM::RetiraPonto(QStringLiteral("1.234,56")), QStringLiteral("123456"));
    EXPECT_EQ(TDM::RetiraPonto(QStringLiteral("1..2")), QStringLiteral("1.2"));
    EXPECT_EQ(TDM::RetiraPonto(QString()), QString());
}

} // namespace
