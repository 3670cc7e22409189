// What a user meets at the start of the real program (its own process):
// without a display it says so and ends with status 1; a child it forks
// that calls exit() ends alone; a program of another data folder is another
// program, one of the same folder (however it names it, whoever runs it) is
// refused and writes nothing; the tools are refused the station's database
// at once, whatever lock folder or engine mode they are given, and a tool
// holding it is waited for, a bounded time, named, and the start that fails
// ends non-zero; a station killed at any instant of its start leaves nothing
// that holds up the next or the README's tools.

#include "tests/app/ProgramaReal.h"
#include "platform/os/FolderLock.h"
#include "tests/support/OutroUsuario.h"
#include "tests/support/ProgramaFixture.h"
#include "tests/support/Sinal.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <csignal>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// An X server that takes each connection and drops it at once, as a server
// that dies while the program connects does.
class ServidorXQueCai {
public:
    ServidorXQueCai()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (::bind(m_socket, reinterpret_cast<sockaddr *>(&a), n) != 0 || ::listen(m_socket, 8) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&a), &n) != 0)
            return;
        m_porta = ntohs(a.sin_port);
        m_thread = std::thread([this] {
            for (;;) {
                const int c = ::accept(m_socket, nullptr, nullptr);
                if (c < 0)
                    return;
                ::close(c);
            }
        });
    }
    ~ServidorXQueCai()
    {
        ::shutdown(m_socket, SHUT_RDWR);
        ::close(m_socket);
        if (m_thread.joinable())
            m_thread.join();
    }
    // X displays N listen on TCP port 6000 + N.
    QString display() const { return QStringLiteral("127.0.0.1:%1").arg(m_porta - 6000); }
    bool pronto() const { return m_porta > 6000; }

private:
    int m_socket = -1;
    int m_porta = 0;
    std::thread m_thread;
};

// A display number no X server of this machine answers to.
QString DisplayInexistente()
{
    for (int n = 917;; ++n)
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
}

struct CasoSemTela {
    const char *nome;
    // "": DISPLAY unset; "inexistente"; "cai": the server that drops the connection.
    const char *display;
};

void PrintTo(const CasoSemTela &c, std::ostream *os)
{
    *os << c.nome;
}

class SemTela : public ::testing::TestWithParam<CasoSemTela> {};

// isql-fb holding the database `arquivo` open, with the environment given
// (FIREBIRD and FIREBIRD_LOCK as the user set them, or unset).
class Ferramenta {
public:
    Ferramenta(const QString &arquivo, const QString &firebird, const QString &travas)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("FIREBIRD"));
        if (!firebird.isEmpty())
            env.insert(QStringLiteral("FIREBIRD"), firebird);
        env.insert(QStringLiteral("FIREBIRD_LOCK"), travas);
        m_isql.setProcessEnvironment(env);
        m_isql.setProcessChannelMode(QProcess::MergedChannels);
        m_isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                                 arquivo});
        m_isql.waitForStarted(30000);
    }
    ~Ferramenta() { fecha(); }
    // The answer of one query, or what isql said instead.
    QString consulta(const QString &sql)
    {
        m_isql.readAll();
        m_isql.write((sql + QStringLiteral("\nselect 'FIM' || 'CONSULTA' from rdb$database;\n")).toUtf8());
        QByteArray saida;
        QElapsedTimer relogio;
        relogio.start();
        while (!saida.contains("FIMCONSULTA") && m_isql.state() == QProcess::Running && relogio.elapsed() < 30000) {
            m_isql.waitForReadyRead(100);
            saida += m_isql.readAll();
        }
        return QString::fromUtf8(saida);
    }
    qint64 pid() const { return m_isql.processId(); }
    // Gone at once, whatever the machine's load: its engine's orderly end
    // took longer on a busy machine than the station waits for a file.
    void mata()
    {
        if (m_isql.state() == QProcess::NotRunning)
            return;
        m_isql.kill();
        m_isql.waitForFinished(30000);
    }
    void fecha()
    {
        if (m_isql.state() == QProcess::NotRunning)
            return;
        m_isql.closeWriteChannel();
        if (!m_isql.waitForFinished(20000))
            m_isql.kill();
        m_isql.waitForFinished(5000);
    }

private:
    QProcess m_isql;
};

// The README's text matching `padrao` (its first match).
QRegularExpressionMatch LinhaDoLeiaMe(const QString &padrao)
{
    QFile f(pdv::test::sourceDir() + QStringLiteral("/README.md"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QRegularExpression(padrao).match(QString::fromUtf8(f.readAll()));
}

// pdv-dbtool with `entrada` on its input: its exit status.
int DbTool(const QStringList &args, const char *entrada)
{
    QProcess dbtool;
    dbtool.start(QStringLiteral(PDV_DBTOOL), args);
    dbtool.write(entrada);
    dbtool.closeWriteChannel();
    if (!dbtool.waitForFinished(30000))
        return -1;
    if (dbtool.exitCode() != 0)
        std::printf("pdv-dbtool: %s", dbtool.readAllStandardError().constData());
    return dbtool.exitStatus() == QProcess::NormalExit ? dbtool.exitCode() : -1;
}

class PartidaReal : public ProgramaFixture {
protected:
    void SetUp() override
    {
        ProgramaFixture::SetUp();
        ASSERT_TRUE(tmp.isValid());
    }
    void TearDown() override
    {
        for (QProcess *p : {&pdv, &outro})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        ProgramaFixture::TearDown();
    }
    QString travas() const { return base->folder() + QStringLiteral("/firebird-lock"); }
    bool vivo(QProcess &p) { return p.state() == QProcess::Running; }
    static bool Inicia(QProcess &p, const QString &programa = QStringLiteral(PDV_PROGRAMA))
    {
        p.start(programa, {});
        return p.waitForStarted(30000);
    }
    // `p` runs as the other user ("nobody") the copy of the program it can
    // reach, given `pastas` it must enter; false, with `porque` the path it
    // cannot reach, where it cannot run.
    bool PreparaOutroUsuario(QProcess &p, const pdv::test::ProgramaParaOutroUsuario &programa,
                          const QStringList &pastas, QString *porque)
    {
        if (programa.caminho().isEmpty()) {
            *porque = QStringLiteral("sem cópia do programa");
            return false;
        }
        const QString falta = pdv::test::ComoOutroUsuario([&] {
            for (const QString &c : QStringList{programa.caminho()} + pastas)
                if (::access(QFile::encodeName(c).constData(), X_OK) != 0)
                    return c;
            return QString();
        });
        if (!falta.isEmpty()) {
            *porque = falta;
            return false;
        }
        p.setChildProcessModifier([] {
            if (::setgid(pdv::test::kOutroUsuario) != 0 || ::setuid(pdv::test::kOutroUsuario) != 0)
                ::_exit(99);
        });
        return true;
    }
    // Ends `p` by a signal and gives its exit status (-1: it did not end).
    int Termina(QProcess &p, int sinal = SIGTERM)
    {
        pdv::test::Sinaliza(p, sinal);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
            return -1;
        return p.exitCode();
    }
    // Ends the running station `p` by a signal: its orderly end (FimEmOrdem).
    ::testing::AssertionResult TerminaEmOrdem(QProcess &p, int sinal = SIGTERM)
    {
        QElapsedTimer relogio;
        relogio.start();
        pdv::test::Sinaliza(p, sinal);
        p.waitForFinished(30000);
        return FimEmOrdem(p, relogio.elapsed(), p.readAll());
    }

    QTemporaryDir tmp;
    QProcess pdv, outro;
};

} // namespace

TEST_P(SemTela, DizPorQueETerminaComStatus1)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ServidorXQueCai servidor;
    ASSERT_TRUE(servidor.pronto());
    QProcess pdv;
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    PreparaPrograma(pdv, home.path(), home.path(), extra);
    QProcessEnvironment env = pdv.processEnvironment();
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const QString qual = QString::fromLatin1(GetParam().display);
    if (qual.isEmpty())
        env.remove(QStringLiteral("DISPLAY"));
    else
        env.insert(QStringLiteral("DISPLAY"), qual == QLatin1String("cai") ? servidor.display() : DisplayInexistente());
    pdv.setProcessEnvironment(env);
    pdv.start(QStringLiteral(PDV_PROGRAMA), {});
    ASSERT_TRUE(pdv.waitForFinished(60000));
    const QString saida = QString::fromUtf8(pdv.readAll());
    EXPECT_EQ(pdv.exitStatus(), QProcess::NormalExit) << saida.toStdString();
    EXPECT_EQ(pdv.exitCode(), 1) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("pdv: Não foi possível abrir a tela"))) << saida.toStdString();
    EXPECT_TRUE(TextoDosArquivos(home.path()).contains(QString::fromUtf8("Não foi possível abrir a tela")))
        << "not in the error log";
}

INSTANTIATE_TEST_SUITE_P(Casos, SemTela,
                         ::testing::Values(CasoSemTela{"sem_display", ""},
                                           CasoSemTela{"display_inexistente", "inexistente"},
                                           CasoSemTela{"servidor_cai_ao_conectar", "cai"}),
                         [](const auto &i) { return std::string(i.param.nome); });

// A child the program forks (a helper whose exec failed) calls exit(): it
// ends alone; the program goes on past the end's time limit with nothing
// noted, and ends as usual afterwards.
TEST_F(PartidaReal, FilhoQueChamaExitTerminaSozinho)
{
    const QString gatilho = tmp.filePath(QStringLiteral("gatilho"));
    const QString relato = tmp.filePath(QStringLiteral("relato"));
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PDV_FILHO_EXIT));
    extra.insert(QStringLiteral("ASAN_OPTIONS"),
                 qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
    extra.insert(QStringLiteral("PDV_TESTE_FILHO_GATILHO"), gatilho);
    extra.insert(QStringLiteral("PDV_TESTE_FILHO_RELATO"), relato);
    PreparaPrograma(pdv, home.path(), tmp.path(), extra);
    ASSERT_TRUE(Inicia(pdv));
    ASSERT_TRUE(EsperaAte([&] { return ChegouAoLogin(home.path()); }, 180000, [&] { return vivo(pdv); }))
        << pdv.readAll().toStdString();

    QFile(gatilho).open(QIODevice::WriteOnly);
    // The report appears whole (renamed into place) once the child is reaped.
    ASSERT_TRUE(EsperaAte([&] { return QFileInfo::exists(relato); }, 60000, [&] { return vivo(pdv); }))
        << pdv.readAll().toStdString();
    QFile r(relato);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    EXPECT_EQ(r.readAll().trimmed(), QByteArray("saiu 7"));
    // Past the end's time limit (5 s): the program is still there.
    QThread::msleep(7000);
    ASSERT_TRUE(vivo(pdv)) << pdv.readAll().toStdString();
    EXPECT_FALSE(TextoDosArquivos(home.path()).contains(QLatin1String("Encerrado")));
    EXPECT_TRUE(TerminaEmOrdem(pdv));
    EXPECT_TRUE(TextoDosArquivos(home.path()).contains(QLatin1String("Encerrado pelo sistema (SIGTERM)")));
}

// A copy of the program for another data folder (a training copy), with the
// same temporary folder, starts on its own: the station's check does not
// take it for the running station, which goes on.
TEST_F(PartidaReal, OutraPastaDeDadosEOutroPrograma)
{
    QTemporaryDir treino;
    ASSERT_TRUE(treino.isValid());
    ASSERT_TRUE(QFile::copy(base->path(), treino.filePath(QStringLiteral("pdv.fdb"))));
    for (const char *nome : {"VidOdo.ini", "Paf_Ecf.ini", "derereririv.ini"}) {
        QFile f(home.filePath(QString::fromLatin1(nome)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray texto = f.readAll();
        texto.replace(base->path().toLocal8Bit(), treino.filePath(QStringLiteral("pdv.fdb")).toLocal8Bit());
        QFile g(treino.filePath(QString::fromLatin1(nome)));
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(texto);
    }
    PreparaPrograma(pdv, home.path(), tmp.path());
    ASSERT_TRUE(Inicia(pdv));
    ASSERT_TRUE(EsperaAte([&] { return ChegouAoLogin(home.path()); }, 180000, [&] { return vivo(pdv); }))
        << pdv.readAll().toStdString();
    PreparaPrograma(outro, treino.path(), tmp.path());
    ASSERT_TRUE(Inicia(outro));
    EXPECT_TRUE(EsperaAte([&] { return ChegouAoLogin(treino.path()); }, 180000, [&] { return vivo(outro); }))
        << outro.readAll().toStdString();
    EXPECT_TRUE(vivo(pdv));
    EXPECT_TRUE(TerminaEmOrdem(outro));
    EXPECT_TRUE(TerminaEmOrdem(pdv));
}

// The README's isql line (FIREBIRD_LOCK beside the database), matched
// against its text; data/ stands for the database's folder.
QString IsqlDoLeiaMe()
{
    const QRegularExpressionMatch m =
        LinhaDoLeiaMe(QStringLiteral("`FIREBIRD_LOCK=(data/firebird-lock) isql-fb -user SYSDBA data/pdv.fdb`"));
    return m.hasMatch() ? m.captured(1) : QString();
}

// The file as the engine's validation sees it: its error lines, none when
// the file is whole.
QString ErrosDaValidacao(const QString &arquivo)
{
    QProcess gfix;
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"),
                                        QStringLiteral("SYSDBA"), arquivo});
    if (!gfix.waitForFinished(120000))
        return QStringLiteral("gfix did not end");
    const QString saida = QString::fromUtf8(gfix.readAll());
    QStringList erros;
    for (const QString &l : saida.split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty() && !l.contains(QLatin1String("Warning"), Qt::CaseInsensitive) &&
            !l.contains(QLatin1String("orphan"), Qt::CaseInsensitive))
            erros << l;
    return gfix.exitCode() == 0 ? erros.join(QLatin1Char('\n')) : saida;
}

struct CasoFerramenta {
    const char *nome;
    // FIREBIRD and FIREBIRD_LOCK: "" unset, "leiame" the README's lock
    // folder (beside the database), "outra" another one, "classico" a folder
    // that runs the engine in Classic mode.
    const char *firebird, *travas;
};

const CasoFerramenta kFerramentas[] = {
    {"leiame", "", "leiame"},
    {"sem_variaveis", "", ""},
    {"outras_travas", "", "outra"},
    {"classico_outras_travas", "classico", "classico"},
    // The line of an earlier README, through the settings the program removed.
    {"leiame_antigo", "leiame", "leiame"},
};

// The README's cashier name (its line for pdv-dbtool cashier); empty when
// the line is not there.
QString CaixaDoLeiaMe()
{
    const QRegularExpressionMatch m =
        LinhaDoLeiaMe(QStringLiteral("\nbuild/bin/pdv-dbtool cashier data/pdv.fdb (\\S+)\n"));
    return m.hasMatch() ? m.captured(1) : QString();
}

// With the station running (its lock folder cleared of the settings an
// earlier version laid there) every tool is refused its database at once,
// whatever lock folder or engine mode it is given, pdv-dbtool naming the
// station; nothing a tool tried reached the file, which validates whole.
TEST_F(PartidaReal, FerramentasRecusadasAoLadoDaEstacao)
{
    const QString isqlLeiaMe = IsqlDoLeiaMe();
    ASSERT_FALSE(isqlLeiaMe.isEmpty()) << "the README's isql-fb line was not found";
    const QString caixa = CaixaDoLeiaMe();
    ASSERT_FALSE(caixa.isEmpty()) << "the README's cashier line was not found";
    const QString travasLeiaMe = QString(isqlLeiaMe).replace(QStringLiteral("data/"), base->folder() + QLatin1Char('/'));
    QTemporaryDir outras;
    const QString classico = outras.filePath(QStringLiteral("classico"));
    ASSERT_TRUE(PreparaMotorClassico(classico));
    auto pasta = [&](const char *qual) {
        const QString q = QLatin1String(qual);
        return q == QLatin1String("leiame") ? travasLeiaMe
               : q == QLatin1String("outra") ? outras.filePath(QStringLiteral("travas"))
               : q == QLatin1String("classico") ? classico
                                                : QString();
    };
    // That folder really shares files: two of its isql at once, nothing else
    // on the file.
    {
        Ferramenta primeiro(base->path(), classico, classico);
        const QString segundo = IsqlUmaVez(base->path(), QStringLiteral("select 'SEGUNDO' || 'ABERTO' from rdb$database;"),
                                           classico, classico);
        EXPECT_TRUE(segundo.contains(QLatin1String("SEGUNDOABERTO"))) << segundo.toStdString();
        EXPECT_TRUE(primeiro.consulta(QStringLiteral("select count(*) from USUARIO;")).contains(QLatin1String("FIMCONSULTA")));
    }

    // The lock folder beside the database as an earlier version left it,
    // with the settings of its Classic mode: the station clears them.
    ASSERT_TRUE(PreparaMotorClassico(travasLeiaMe));
    PreparaPrograma(pdv, home.path(), tmp.path());
    ASSERT_TRUE(Inicia(pdv));
    ASSERT_TRUE(EsperaAte([&] { return ChegouAoLogin(home.path()); }, 180000, [&] { return vivo(pdv); }))
        << pdv.readAll().toStdString();
    EXPECT_EQ(QDir(travasLeiaMe).entryList({QStringLiteral("firebird.conf"), QStringLiteral("intl"),
                                            QStringLiteral("plugins"), QStringLiteral("firebird.msg")},
                                           QDir::AllEntries | QDir::System),
              QStringList());
    for (const CasoFerramenta &c : kFerramentas) {
        SCOPED_TRACE(c.nome);
        qint64 ms = 0;
        const QString r = IsqlUmaVez(base->path(),
                                     QStringLiteral("update USUARIO set ATIVO = 'N'; commit; select 'LIDO' || "
                                                    "count(*) from USUARIO;"),
                                     pasta(c.firebird), pasta(c.travas), &ms);
        EXPECT_FALSE(r.contains(QLatin1String("LIDO"))) << r.toStdString();
        if (QLatin1String(c.firebird) != QLatin1String("leiame"))
            EXPECT_TRUE(r.contains(QLatin1String("Database already opened with engine instance"))) << r.toStdString();
        std::printf("%s: refused in %lld ms\n", c.nome, static_cast<long long>(ms));
    }
    // The database is outside the station's data folder here: the engine
    // refuses the tool, which names the station.
    QProcess dbtool;
    dbtool.start(QStringLiteral(PDV_DBTOOL), {QStringLiteral("cashier"), base->path(), caixa});
    dbtool.write("4321\n");
    dbtool.closeWriteChannel();
    ASSERT_TRUE(dbtool.waitForFinished(60000));
    const QString recusa = QString::fromUtf8(dbtool.readAllStandardError());
    EXPECT_EQ(dbtool.exitCode(), 1);
    EXPECT_TRUE(recusa.contains(QStringLiteral("em uso por pdv (processo %1)").arg(pdv.processId()))) << recusa.toStdString();
    EXPECT_TRUE(vivo(pdv));
    EXPECT_TRUE(TerminaEmOrdem(pdv));
    EXPECT_EQ(ErrosDaValidacao(base->path()), QString());
    EXPECT_EQ(Valor(QStringLiteral("select count(*) from USUARIO where ATIVO = 'S'")).toInt(), 2);
}

// With the station closed, the README's lines work: isql, and the cashier
// tool, which refuses what it must and whose cashier then logs in.
TEST_F(PartidaReal, LinhasDoLeiaMeComAEstacaoFechada)
{
    const QString isqlLeiaMe = IsqlDoLeiaMe();
    ASSERT_FALSE(isqlLeiaMe.isEmpty()) << "the README's isql-fb line was not found";
    const QString caixa = CaixaDoLeiaMe();
    ASSERT_FALSE(caixa.isEmpty()) << "the README's cashier line was not found";
    const QString travasLeiaMe = QString(isqlLeiaMe).replace(QStringLiteral("data/"), base->folder() + QLatin1Char('/'));
    const QString lido = IsqlUmaVez(base->path(), QStringLiteral("select 'LIDO' || count(*) from USUARIO;"), QString(),
                                    travasLeiaMe);
    EXPECT_TRUE(lido.contains(QLatin1String("LIDO2"))) << lido.toStdString();
    EXPECT_EQ(DbTool({QStringLiteral("cashier"), base->path(), caixa}, "4321\n"), 0);

    // Refused, nothing written: the same name again, a code-like name, a
    // register that does not exist, no password.
    const struct {
        QStringList args;
        const char *senha;
    } recusas[] = {{{caixa}, "1\n"},
                   {{QStringLiteral("123")}, "1\n"},
                   {{QStringLiteral("JOAO"), QStringLiteral("99")}, "1\n"},
                   {{QStringLiteral("JOAO")}, "\n"}};
    for (const auto &r : recusas)
        EXPECT_EQ(DbTool(QStringList{QStringLiteral("cashier"), base->path()} + r.args, r.senha), 1)
            << r.args.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(Valor(QStringLiteral("select count(*) from USUARIO")).toInt(), 3);

    // The cashier logs in through the program's start-up, operator of the
    // register.
    TFrmPadraoVidODo *janela = IniciaComo(caixa, QStringLiteral("4321"));
    ASSERT_NE(janela, nullptr) << Mensagens();
    EXPECT_EQ(sNomeUsuario, caixa);
    EXPECT_EQ(iCodCaixa, 1);
    EXPECT_EQ(Valor(QStringLiteral("select OPERADOR_CAIXA || ATIVO from USUARIO where NOME_USU = '%1'").arg(caixa))
                  .toString(),
              QStringLiteral("SS"));
}

struct CasoSegundo {
    const char *nome;
    // How the second program names the data folder.
    enum { Mesmo, BarraFinal, Link, Relativo, OutroUsuario } grafia;
};

void PrintTo(const CasoSegundo &c, std::ostream *os)
{
    *os << c.nome;
}

class SegundoPrograma : public PartidaReal, public ::testing::WithParamInterface<CasoSegundo> {};

// A second program on the running station's data folder, with a temporary
// folder of its own: told which program holds the folder, no login, nothing
// written in the folder, status 1 (its message ended by a SIGTERM); the
// station goes on.
TEST_P(SegundoPrograma, RecusadoSemGravarNada)
{
    const CasoSegundo &c = GetParam();
    if (c.grafia == CasoSegundo::OutroUsuario && ::geteuid() != 0)
        GTEST_SKIP() << "processo filho: só root executa o programa como outro usuário";
    PreparaPrograma(pdv, home.path(), tmp.path());
    ASSERT_TRUE(Inicia(pdv));
    ASSERT_TRUE(EsperaAte([&] { return ChegouAoLogin(home.path()); }, 180000, [&] { return vivo(pdv); }))
        << pdv.readAll().toStdString();

    QTemporaryDir outroTmp, atalhos;
    QString nome = home.path();
    // The checkout may lie where only root enters: the other user gets a
    // copy of the program it can reach.
    const pdv::test::ProgramaParaOutroUsuario paraOutro(QStringLiteral(PDV_PROGRAMA));
    QString programa = QStringLiteral(PDV_PROGRAMA);
    switch (c.grafia) {
    case CasoSegundo::Mesmo:
        break;
    case CasoSegundo::BarraFinal:
        nome += QStringLiteral("//");
        break;
    case CasoSegundo::Link:
        nome = atalhos.filePath(QStringLiteral("dados"));
        ASSERT_TRUE(QFile::link(home.path(), nome));
        break;
    case CasoSegundo::Relativo:
        outro.setWorkingDirectory(QFileInfo(home.path()).path());
        nome = QFileInfo(home.path()).fileName();
        break;
    case CasoSegundo::OutroUsuario: {
        // "nobody" may enter the folder and its own temporary folder.
        for (const QString &p : {home.path(), outroTmp.path()})
            ASSERT_TRUE(QFile::setPermissions(p, QFile::permissions(p) | QFileDevice::ReadOther | QFileDevice::ExeOther |
                                                     (p == outroTmp.path() ? QFileDevice::WriteOther
                                                                           : QFileDevice::Permissions())));
        QString porque;
        if (!PreparaOutroUsuario(outro, paraOutro, {home.path(), outroTmp.path()}, &porque))
            GTEST_SKIP() << "outro usuário: nobody não alcança " << porque.toStdString();
        programa = paraOutro.caminho();
        break;
    }
    }
    // The station's own writes of its start done.
    const QString antes = RetratoQuieto(home.path());
    PreparaPrograma(outro, nome, outroTmp.path());
    ASSERT_TRUE(Inicia(outro, programa));
    // It says so (on the terminal too) and waits on its message for the
    // user: a SIGTERM there ends a failed start.
    QByteArray saida;
    EXPECT_TRUE(EsperaSaida(outro, saida, "Aberto por:")) << saida.toStdString();
    QThread::msleep(500);
    EXPECT_EQ(Termina(outro), 1) << saida.toStdString();
    saida += outro.readAll();
    const QString texto = QString::fromUtf8(saida);
    EXPECT_TRUE(texto.contains(QStringLiteral("A pasta de dados do PDV já está em uso por outro programa")))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Aberto por: pdv (processo %1)").arg(pdv.processId())))
        << texto.toStdString();
    EXPECT_EQ(RetratoDaPasta(home.path()).toStdString(), antes.toStdString());
    EXPECT_TRUE(vivo(pdv));
    EXPECT_TRUE(TerminaEmOrdem(pdv));
}

INSTANTIATE_TEST_SUITE_P(Grafias, SegundoPrograma,
                         ::testing::Values(CasoSegundo{"mesmo_caminho", CasoSegundo::Mesmo},
                                           CasoSegundo{"barra_final", CasoSegundo::BarraFinal},
                                           CasoSegundo{"link", CasoSegundo::Link},
                                           CasoSegundo{"relativo", CasoSegundo::Relativo},
                                           CasoSegundo{"outro_usuario", CasoSegundo::OutroUsuario}),
                         [](const auto &i) { return std::string(i.param.nome); });

// A folder lock the program cannot open (another user's file only its owner
// may read, as a run under sudo with umask 077 leaves it; where the tests do
// not run as root, the user's own file it may not read): the start is
// refused naming the file (and its owner), with no login, nothing written in
// the folder, and status 1 (its message ended by a SIGTERM).
TEST_F(PartidaReal, TravaQueNaoAbreRecusada)
{
    const QString arquivo = home.filePath(QLatin1String(pdv::os::FolderLock::FileName));
    QFile trava(arquivo);
    ASSERT_TRUE(trava.open(QIODevice::WriteOnly));
    trava.write("pdv 999999\n");
    trava.close();
    ASSERT_TRUE(QFile::setPermissions(arquivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QTemporaryDir outroTmp;
    const pdv::test::ProgramaParaOutroUsuario paraOutro(QStringLiteral(PDV_PROGRAMA));
    QString programa = QStringLiteral(PDV_PROGRAMA), esperado;
    if (::geteuid() == 0) {
        // The data folder is the other user's, the lock root's.
        for (const QString &p : {home.path(), outroTmp.path()})
            ASSERT_EQ(::chown(QFile::encodeName(p).constData(), pdv::test::kOutroUsuario, pdv::test::kOutroUsuario), 0);
        QString porque;
        if (!PreparaOutroUsuario(outro, paraOutro, {home.path(), outroTmp.path()}, &porque))
            GTEST_SKIP() << "outro usuário: nobody não alcança " << porque.toStdString();
        programa = paraOutro.caminho();
        esperado = QStringLiteral("O arquivo pertence ao usuário root (permissões 0600) e o PDV está sendo aberto pelo "
                                  "usuário nobody, que não pode abri-lo.");
    } else {
        ASSERT_TRUE(QFile::setPermissions(arquivo, QFileDevice::Permissions()));
        esperado = QString::fromLocal8Bit(std::strerror(EACCES));
    }
    const QString antes = RetratoQuieto(home.path());
    PreparaPrograma(outro, home.path(), outroTmp.path());
    ASSERT_TRUE(Inicia(outro, programa));
    QByteArray saida;
    EXPECT_TRUE(EsperaSaida(outro, saida, "Sem ela outro PDV")) << saida.toStdString();
    QThread::msleep(500);
    EXPECT_EQ(Termina(outro), 1) << saida.toStdString();
    saida += outro.readAll();
    const QString texto = QString::fromUtf8(saida);
    EXPECT_TRUE(texto.contains(QStringLiteral("pdv: A trava da pasta de dados do PDV não pode ser usada: ") + arquivo +
                               QLatin1Char(' ') + esperado))
        << texto.toStdString();
    EXPECT_FALSE(ChegouAoLogin(home.path()));
    EXPECT_EQ(RetratoDaPasta(home.path()).toStdString(), antes.toStdString());

    // What the message and the README say: with no program on the folder,
    // the file deleted, the program starts (the database the other user's too).
    if (::geteuid() == 0) {
        for (const QString &p : {base->folder(), base->path()})
            ASSERT_EQ(::chown(QFile::encodeName(p).constData(), pdv::test::kOutroUsuario, pdv::test::kOutroUsuario), 0);
    }
    ASSERT_TRUE(QFile::remove(arquivo));
    ASSERT_TRUE(Inicia(outro, programa));
    EXPECT_TRUE(EsperaAte([&] { return ChegouAoLogin(home.path()); }, 180000, [&] { return vivo(outro); }))
        << outro.readAll().toStdString();
    EXPECT_TRUE(TerminaEmOrdem(outro));
}

// A relative PDV_HOME is the folder it names from where the program started:
// the station starts there, and its logs and locks stay there.
TEST_F(PartidaReal, PastaDeDadosRelativaInicia)
{
    PreparaPrograma(pdv, QFileInfo(home.path()).fileName(), tmp.path());
    pdv.setWorkingDirectory(QFileInfo(home.path()).path());
    ASSERT_TRUE(Inicia(pdv));
    EXPECT_TRUE(EsperaAte([&] { return ChegouAoLogin(home.path()); }, 180000, [&] { return vivo(pdv); }))
        << pdv.readAll().toStdString();
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QLatin1String(pdv::os::FolderLock::FileName))));
    EXPECT_TRUE(TerminaEmOrdem(pdv));
}

struct CasoPreso {
    const char *nome;
    // The holder: isql-fb in the engine's default mode with its own lock
    // folder, with the README's (the station's), or in Classic mode.
    enum { Padrao, LeiaMe, Classico } quem;
    // What ends the wait: the holder goes, SIGTERM, or the time limit.
    enum { Fecha, Sinal, Limite } fim;
};

void PrintTo(const CasoPreso &c, std::ostream *os)
{
    *os << c.nome;
}

class BancoPreso : public PartidaReal, public ::testing::WithParamInterface<CasoPreso> {};

// Another program holds the file: the start-up waits, and goes on once the
// file is free; a SIGTERM while it waits or on the message ends it with
// status 1; after the limit it says who holds the file and ends with status 1.
TEST_P(BancoPreso, EsperaNomeiaQuemPrendeETerminaNaoZero)
{
    const CasoPreso &c = GetParam();
    QTemporaryDir outraPasta;
    QString firebird, travasDaFerramenta = outraPasta.filePath(QStringLiteral("firebird-lock"));
    if (c.quem == CasoPreso::LeiaMe) {
        travasDaFerramenta = IsqlDoLeiaMe().replace(QStringLiteral("data/"), base->folder() + QLatin1Char('/'));
    } else if (c.quem == CasoPreso::Classico) {
        ASSERT_TRUE(PreparaMotorClassico(travasDaFerramenta));
        firebird = travasDaFerramenta;
    }
    QDir().mkpath(travasDaFerramenta);
    Ferramenta isql(base->path(), firebird, travasDaFerramenta);
    ASSERT_TRUE(isql.consulta(QStringLiteral("select count(*) from USUARIO;")).contains(QLatin1String("FIMCONSULTA")));

    PreparaPrograma(pdv, home.path(), tmp.path());
    QElapsedTimer relogio;
    relogio.start();
    ASSERT_TRUE(Inicia(pdv));
    // It waits, says so, and shows no login while the file is held.
    QByteArray saida;
    ASSERT_TRUE(EsperaSaida(pdv, saida, "aguardando até 20 s")) << saida.toStdString();
    QThread::msleep(1000);
    ASSERT_TRUE(vivo(pdv)) << pdv.readAll().toStdString();
    EXPECT_FALSE(ChegouAoLogin(home.path()));
    switch (c.fim) {
    case CasoPreso::Fecha: {
        const qint64 solto = relogio.elapsed();
        isql.mata();
        EXPECT_TRUE(EsperaAte([&] { return ChegouAoLogin(home.path()); }, 180000, [&] { return vivo(pdv); }))
            << pdv.readAll().toStdString();
        std::printf("login %lld ms after the start, the file held for %lld ms of it, until its wait had begun\n",
                    static_cast<long long>(relogio.elapsed()), static_cast<long long>(solto));
        EXPECT_TRUE(TerminaEmOrdem(pdv));
        break;
    }
    case CasoPreso::Sinal:
        EXPECT_EQ(Termina(pdv), 1) << pdv.readAll().toStdString();
        break;
    case CasoPreso::Limite: {
        const QString esperado = QStringLiteral("Aberto por: isql-fb (processo %1)").arg(isql.pid());
        ASSERT_TRUE(EsperaAte([&] { return TextoDosArquivos(home.path()).contains(esperado); }, 60000,
                              [&] { return vivo(pdv); }))
            << pdv.readAll().toStdString();
        std::printf("refused %lld ms after the start\n", static_cast<long long>(relogio.elapsed()));
        EXPECT_GE(relogio.elapsed(), 19000);
        EXPECT_TRUE(TextoDosArquivos(home.path()).contains(QStringLiteral("em uso por outro programa")));
        // The message waits for the user; a SIGTERM on it ends a failed start.
        EXPECT_EQ(Termina(pdv), 1) << pdv.readAll().toStdString();
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, BancoPreso,
                         ::testing::Values(CasoPreso{"padrao_fecha", CasoPreso::Padrao, CasoPreso::Fecha},
                                           CasoPreso{"leiame_fecha", CasoPreso::LeiaMe, CasoPreso::Fecha},
                                           CasoPreso{"classico_fecha", CasoPreso::Classico, CasoPreso::Fecha},
                                           CasoPreso{"padrao_sigterm", CasoPreso::Padrao, CasoPreso::Sinal},
                                           CasoPreso{"padrao_limite", CasoPreso::Padrao, CasoPreso::Limite}),
                         [](const auto &i) { return std::string(i.param.nome); });

// A station killed at any instant of its start leaves nothing held: the
// next one reaches its login without waiting for the file, and the README's
// isql reads the database at once; the file validates whole. Each instant is
// a case of its own (ctest runs them side by side).
class EstacaoMortaNaPartida : public PartidaReal, public ::testing::WithParamInterface<int> {};

TEST_P(EstacaoMortaNaPartida, NaoPrendeAProxima)
{
    // Milliseconds after the start; -1: at the login.
    const int ms = GetParam();
    const QString travas = IsqlDoLeiaMe().replace(QStringLiteral("data/"), base->folder() + QLatin1Char('/'));
    ASSERT_FALSE(travas.isEmpty());
    PreparaPrograma(pdv, home.path(), tmp.path());
    ASSERT_TRUE(Inicia(pdv));
    if (ms < 0)
        ASSERT_TRUE(EsperaAte([&] { return ChegouAoLogin(home.path()); }, 180000, [&] { return vivo(pdv); }));
    else
        QThread::msleep(ulong(ms));
    pdv::test::Sinaliza(pdv, SIGKILL);
    ASSERT_TRUE(pdv.waitForFinished(30000));

    qint64 leitura = 0;
    const QString lido = IsqlUmaVez(base->path(), QStringLiteral("select 'LIDO' || count(*) from USUARIO;"), QString(),
                                    travas, &leitura);
    EXPECT_TRUE(lido.contains(QLatin1String("LIDO2"))) << lido.toStdString();

    QDir(home.filePath(QStringLiteral("temp/LogPDV"))).removeRecursively();
    QElapsedTimer relogio;
    relogio.start();
    PreparaPrograma(pdv, home.path(), tmp.path());
    ASSERT_TRUE(Inicia(pdv));
    EXPECT_TRUE(EsperaAte([&] { return ChegouAoLogin(home.path()); }, 180000, [&] { return vivo(pdv); }));
    const QByteArray saida = pdv.readAll();
    EXPECT_FALSE(saida.contains("aguardando")) << saida.constData();
    std::printf("killed at %d ms: isql read in %lld ms, the next station at its login in %lld ms\n", ms,
                static_cast<long long>(leitura), static_cast<long long>(relogio.elapsed()));
    EXPECT_TRUE(TerminaEmOrdem(pdv));
    EXPECT_EQ(ErrosDaValidacao(base->path()), QString());
}

INSTANTIATE_TEST_SUITE_P(Instantes, EstacaoMortaNaPartida, ::testing::Values(30, 150, 400, 800, 1500, 3000, -1),
                         [](const auto &i) {
                             return i.param < 0 ? std::string("no_login") : std::to_string(i.param) + "_ms";
                         });

// A data folder reached through a link (a checkout behind one, /srv/pdv
// linked elsewhere): pdv.sh makes the demo database there, the engine
// finding its character sets, and the program started through the link
// runs on it.
TEST_F(PartidaReal, PastaAtravesDeLinkPreparadaEUsada)
{
    QTemporaryDir raiz;
    ASSERT_TRUE(raiz.isValid());
    ASSERT_TRUE(QDir().mkpath(raiz.filePath(QStringLiteral("real"))));
    ASSERT_TRUE(QFile::link(raiz.filePath(QStringLiteral("real")), raiz.filePath(QStringLiteral("atalho"))));
    const QString dados = raiz.filePath(QStringLiteral("atalho/dados"));
    QProcess prepara;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PDV_DBTOOL"), QStringLiteral(PDV_DBTOOL));
    prepara.setProcessEnvironment(env);
    prepara.setProcessChannelMode(QProcess::MergedChannels);
    prepara.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("source \"$1\" && prepare_data \"$2\""),
                                           QStringLiteral("bash"), pdv::test::sourceDir() + QStringLiteral("/pdv.sh"),
                                           dados});
    ASSERT_TRUE(prepara.waitForFinished(300000));
    const QString saida = QString::fromUtf8(prepara.readAll());
    ASSERT_EQ(prepara.exitCode(), 0) << saida.toStdString();
    ASSERT_TRUE(QFileInfo::exists(raiz.filePath(QStringLiteral("real/dados/pdv.fdb")))) << saida.toStdString();

    PreparaPrograma(pdv, dados, tmp.path());
    ASSERT_TRUE(Inicia(pdv));
    EXPECT_TRUE(EsperaAte([&] { return ChegouAoLogin(dados); }, 180000, [&] { return vivo(pdv); }))
        << pdv.readAll().toStdString();
    EXPECT_TRUE(TerminaEmOrdem(pdv));
}
