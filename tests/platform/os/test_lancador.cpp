// What a program the station starts gets of the station: its standard
// input, output and error, nothing else (the engine's files are open without
// close-on-exec, and an inherited descriptor keeps a file's lock after the
// station ends); a signal state of its own; a session of its own, not the
// station's child. And who holds a file: the process that has the locked
// descriptor, also after the one that took the lock has ended.

#include "platform/os/FileHolders.h"
#include "platform/os/Launcher.h"
#include "tests/support/Sinal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using pdv::os::FileHolder;

namespace {

// The descriptors of process `pid`, as "number -> target", 0, 1 and 2 left out.
QStringList Descritores(qint64 pid)
{
    QStringList r;
    const QString pasta = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(pasta).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.toInt() <= 2)
            continue;
        r << fd + QStringLiteral(" -> ") + QFile::symLinkTarget(pasta + QLatin1Char('/') + fd);
    }
    return r;
}

// A field of /proc/<pid>/status ("SigIgn", "SigBlk", "PPid"...).
QString Estado(qint64 pid, const char *campo)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith(QByteArray(campo) + ':'))
            return QString::fromLatin1(l.mid(int(std::strlen(campo)) + 1)).trimmed();
    return {};
}

// Waits until `pid` runs `programa` and sleeps in it: its exec done, the
// descriptors marked close-on-exec gone (the kernel names the process
// before it closes them).
bool Executando(qint64 pid, const char *programa)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray s = stat.readAll();
            if (s.contains(QByteArray("(") + programa + ") S"))
                return true;
        }
        QThread::msleep(10);
    }
    return false;
}

struct CasoLancamento {
    const char *nome;
    // How the program is started: Qt's own detached start (as the station
    // started its support tool), ours, or a QProcess kept out of our
    // descriptors.
    enum { QtDestacado, Destacado, QProcessComTrava } como;
    bool herda;
};

void PrintTo(const CasoLancamento &c, std::ostream *os)
{
    *os << c.nome;
}

class Lancamento : public ::testing::TestWithParam<CasoLancamento> {};

} // namespace

// The station's descriptors as the engine leaves them (no close-on-exec, one
// with a lock on its file), SIGPIPE ignored and a signal blocked: a program
// started gets none of the descriptors and the default signal state, and
// the file's lock goes with the station's descriptor.
TEST_P(Lancamento, ProgramaNaoHerdaDescritores)
{
    const CasoLancamento &c = GetParam();
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString banco = pasta.filePath(QStringLiteral("pdv.fdb"));
    const int fd = ::open(QFile::encodeName(banco).constData(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const int outro = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(outro, 0);

    struct sigaction antes {};
    struct sigaction ignora {};
    ignora.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGPIPE, &ignora, &antes), 0);
    sigset_t usr1, mascaraAntes;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &usr1, &mascaraAntes), 0);

    qint64 pid = 0;
    QProcess processo;
    const QStringList args{QStringLiteral("30")};
    bool iniciado = false;
    switch (c.como) {
    case CasoLancamento::QtDestacado:
        iniciado = QProcess::startDetached(QStringLiteral("sleep"), args, QString(), &pid);
        break;
    case CasoLancamento::Destacado: {
        QString erro;
        iniciado = pdv::os::startDetached(QStringLiteral("sleep"), args, &erro, &pid);
        EXPECT_EQ(erro.toStdString(), "");
        break;
    }
    case CasoLancamento::QProcessComTrava:
        pdv::os::keepDescriptorsFromChild(processo);
        processo.start(QStringLiteral("sleep"), args);
        iniciado = processo.waitForStarted(20000);
        pid = processo.processId();
        break;
    }
    ::pthread_sigmask(SIG_SETMASK, &mascaraAntes, nullptr);
    ::sigaction(SIGPIPE, &antes, nullptr);
    ASSERT_TRUE(iniciado);
    ASSERT_GT(pid, 0);
    // Held at once: a detached program is no child of the test, and its
    // number is its own only while it runs.
    pdv::test::ProcessoAlvo alvo(pid);
    ASSERT_TRUE(Executando(pid, "sleep"));

    const QStringList herdados = Descritores(pid);
    ::close(fd);
    ::close(outro);
    const QList<FileHolder> donos = pdv::os::fileLockHolders(banco);
    const int novo = ::open(QFile::encodeName(banco).constData(), O_RDWR);
    const bool livre = ::flock(novo, LOCK_EX | LOCK_NB) == 0;
    ::close(novo);
    const QString ignorados = Estado(pid, "SigIgn"), bloqueados = Estado(pid, "SigBlk"),
                  pai = Estado(pid, "PPid");
    const pid_t sessao = ::getsid(pid_t(pid));
    alvo.Sinaliza(SIGKILL);
    processo.waitForFinished(10000);

    if (c.herda) {
        // As the station started its support tool: the database and its lock stay with it.
        EXPECT_TRUE(herdados.join(QLatin1Char('\n')).contains(banco)) << herdados.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(livre);
        EXPECT_EQ(pdv::os::describeHolders(donos).toStdString(), QStringLiteral("sleep (processo %1)").arg(pid).toStdString());
        return;
    }
    EXPECT_EQ(herdados.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_TRUE(livre);
    EXPECT_TRUE(donos.isEmpty()) << pdv::os::describeHolders(donos).toStdString();
    // Nothing ignored, nothing blocked (SIGPIPE is 13, SIGUSR1 10).
    EXPECT_EQ(ignorados.toULongLong(nullptr, 16) & ((1ULL << 12) | (1ULL << 9)), 0u) << ignorados.toStdString();
    EXPECT_EQ(bloqueados.toULongLong(nullptr, 16), 0u) << bloqueados.toStdString();
    if (c.como == CasoLancamento::Destacado) {
        EXPECT_NE(pai.toLongLong(), qint64(::getpid()));
        EXPECT_NE(sessao, ::getsid(0));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modos, Lancamento,
    ::testing::Values(CasoLancamento{"qt_destacado_herda", CasoLancamento::QtDestacado, true},
                      CasoLancamento{"destacado", CasoLancamento::Destacado, false},
                      CasoLancamento{"qprocess_esperado", CasoLancamento::QProcessComTrava, false}),
    [](const auto &i) { return std::string(i.param.nome); });

// A program that cannot run is said, in words, with nothing started.
TEST(Lancador, ProgramaQueNaoRodaDizPorque)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    // Executable, but no program: the exec itself fails.
    const QString semFormato = pasta.filePath(QStringLiteral("sem-formato"));
    QFile f(semFormato);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\x7f" "ELF lixo");
    f.close();
    ASSERT_TRUE(QFile::setPermissions(semFormato, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const struct {
        QString programa;
        QString inicio;
    } casos[] = {
        {QStringLiteral("programa-que-nao-existe-pdv"),
         QStringLiteral("Programa não encontrado: programa-que-nao-existe-pdv")},
        {pasta.filePath(QStringLiteral("nada")), QStringLiteral("Programa não encontrado: ") + pasta.filePath("nada")},
        {pasta.path(), QStringLiteral("Programa não encontrado: ") + pasta.path()},
        {semFormato, QStringLiteral("Não foi possível iniciar ") + semFormato + QStringLiteral(": ")},
    };
    for (const auto &c : casos) {
        QString erro;
        qint64 pid = -5;
        EXPECT_FALSE(pdv::os::startDetached(c.programa, {}, &erro, &pid)) << c.programa.toStdString();
        EXPECT_TRUE(erro.startsWith(c.inicio)) << erro.toStdString();
        EXPECT_EQ(pid, -5);
    }
    QString erro;
    EXPECT_FALSE(pdv::os::openUrl(QUrl(QStringLiteral("-x")), &erro));
    EXPECT_FALSE(erro.isEmpty());
}

// Where the kernel has no close_range: the loop marks every descriptor it
// is given, from the first one on, and leaves the ones before alone.
TEST(Lancador, LacoMarcaCadaDescritor)
{
    int canal[2];
    ASSERT_EQ(::pipe(canal), 0);
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        int fds[4];
        for (int &fd : fds)
            fd = ::open("/dev/null", O_RDONLY);
        const int alto = ::fcntl(fds[0], F_DUPFD, 300);
        const int limite = pdv::os::descriptorLimit();
        pdv::os::markDescriptorsCloseOnExecByLoop(fds[1], limite);
        bool ok = limite > alto && !(::fcntl(fds[0], F_GETFD) & FD_CLOEXEC);
        for (int i = 1; i < 4; ++i)
            ok = ok && (::fcntl(fds[i], F_GETFD) & FD_CLOEXEC);
        ok = ok && (::fcntl(alto, F_GETFD) & FD_CLOEXEC);
        const char r = ok ? 'S' : 'N';
        (void)!::write(canal[1], &r, 1);
        ::_exit(0);
    }
    ::close(canal[1]);
    char r = 0;
    EXPECT_EQ(::read(canal[0], &r, 1), 1);
    ::close(canal[0]);
    ::waitpid(filho, nullptr, 0);
    EXPECT_EQ(r, 'S');
}

namespace {

struct CasoDono {
    const char *nome;
    // The lock: flock's (goes with the open file), an open-file-description
    // lock (the same, listed with no process), a process's own (fcntl).
    enum { Flock, Ofd, Posix } trava;
};

void PrintTo(const CasoDono &c, std::ostream *os)
{
    *os << c.nome;
}

class DonoDoArquivo : public ::testing::TestWithParam<CasoDono> {};

} // namespace

// The process that took the lock has ended (flock, OFD) and a program that
// inherited its descriptor holds the file: that program is named, not the
// number the kernel's list keeps. A POSIX lock's holder is the one that took it.
TEST_P(DonoDoArquivo, QuemTemODescritorTravado)
{
    const CasoDono &c = GetParam();
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QByteArray arquivo = QFile::encodeName(pasta.filePath(QStringLiteral("pdv.fdb")));
    int canal[2];
    ASSERT_EQ(::pipe(canal), 0);
    const pid_t quemTrava = ::fork();
    ASSERT_GE(quemTrava, 0);
    if (quemTrava == 0) {
        // Only async-signal-safe calls: this test process has threads.
        ::close(canal[0]);
        const int fd = ::open(arquivo.constData(), O_RDWR | O_CREAT, 0644);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        const bool travou = c.trava == CasoDono::Flock ? ::flock(fd, LOCK_EX | LOCK_NB) == 0
                            : c.trava == CasoDono::Ofd ? ::fcntl(fd, F_OFD_SETLK, &fl) == 0
                                                       : ::fcntl(fd, F_SETLK, &fl) == 0;
        if (fd < 0 || !travou)
            ::_exit(2);
        char *const argv[] = {const_cast<char *>("sleep"), const_cast<char *>("30"), nullptr};
        pid_t dono = ::getpid();
        if (c.trava != CasoDono::Posix) {
            dono = ::fork();
            if (dono == 0) {
                ::close(canal[1]);
                ::execv("/bin/sleep", argv);
                ::_exit(127);
            }
            (void)!::write(canal[1], &dono, sizeof dono);
            ::_exit(0);
        }
        (void)!::write(canal[1], &dono, sizeof dono);
        ::close(canal[1]);
        ::execv("/bin/sleep", argv);
        ::_exit(127);
    }
    ::close(canal[1]);
    pid_t dono = 0;
    ASSERT_EQ(::read(canal[0], &dono, sizeof dono), ssize_t(sizeof dono));
    ::close(canal[0]);
    pdv::test::ProcessoAlvo alvo(dono);
    if (c.trava != CasoDono::Posix) {
        int status = 0;
        ::waitpid(quemTrava, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    ASSERT_TRUE(Executando(dono, "sleep"));

    const QList<FileHolder> donos = pdv::os::fileLockHolders(QFile::decodeName(arquivo));
    alvo.Sinaliza(SIGKILL);
    if (c.trava == CasoDono::Posix)
        ::waitpid(quemTrava, nullptr, 0);
    ASSERT_EQ(donos.size(), 1) << pdv::os::describeHolders(donos).toStdString();
    EXPECT_EQ(donos[0].pid, qint64(dono));
    EXPECT_EQ(pdv::os::describeHolders(donos).toStdString(), QStringLiteral("sleep (processo %1)").arg(dono).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Travas, DonoDoArquivo,
                         ::testing::Values(CasoDono{"flock", CasoDono::Flock}, CasoDono{"ofd", CasoDono::Ofd},
                                           CasoDono{"posix", CasoDono::Posix}),
                         [](const auto &i) { return std::string(i.param.nome); });
