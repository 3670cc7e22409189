#include "platform/os/Launcher.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

namespace pdv::os {

namespace {

void defineErro(QString *error, const QString &texto)
{
    if (error)
        *error = texto;
}

// What the child of a start tells its parent through the pipe: the
// grandchild's number from the middle process, or why a step failed.
struct Aviso {
    int erro = 0;
    pid_t pid = 0;
};

void avisa(int canal, const Aviso &a) noexcept
{
    const char *p = reinterpret_cast<const char *>(&a);
    size_t falta = sizeof a;
    while (falta > 0) {
        const ssize_t n = ::write(canal, p, falta);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        falta -= size_t(n);
    }
}

// The signal state a new program expects: nothing blocked, nothing ignored
// (exec keeps both). Async-signal-safe.
void sinaisPadrao() noexcept
{
    sigset_t nenhum;
    sigemptyset(&nenhum);
    ::sigprocmask(SIG_SETMASK, &nenhum, nullptr);
    struct sigaction padrao {};
    padrao.sa_handler = SIG_DFL;
    sigemptyset(&padrao.sa_mask);
    for (int s = 1; s < NSIG; ++s) {
        struct sigaction atual {};
        if (s != SIGKILL && s != SIGSTOP && ::sigaction(s, nullptr, &atual) == 0 && atual.sa_handler == SIG_IGN)
            ::sigaction(s, &padrao, nullptr);
    }
}

// A fork inside the child of a threaded program: the libraries' fork
// handlers may wait on locks that a thread of the parent held at the first
// fork and that nobody in the child will ever free.
pid_t forkSemHandlers() noexcept
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    return ::_Fork();
#else
    return pid_t(::syscall(SYS_fork));
#endif
}

} // namespace

int descriptorLimit() noexcept
{
    // The kernel's own ceiling for a process is 1 << 20 by default; beyond
    // it a loop would take too long for a program's start.
    constexpr rlim_t teto = rlim_t(1) << 20;
    struct rlimit r {};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY || r.rlim_cur > teto)
        return int(teto);
    return int(r.rlim_cur);
}

void markDescriptorsCloseOnExecByLoop(int first, int limit) noexcept
{
    for (int fd = first; fd < limit; ++fd) {
        const int f = ::fcntl(fd, F_GETFD);
        if (f >= 0 && !(f & FD_CLOEXEC))
            ::fcntl(fd, F_SETFD, f | FD_CLOEXEC);
    }
}

void markDescriptorsCloseOnExec(int first, int limit) noexcept
{
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, unsigned(first), ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
#endif
    markDescriptorsCloseOnExecByLoop(first, limit);
}

void keepDescriptorsFromChild(QProcess &process)
{
    const int limite = descriptorLimit();
    process.setChildProcessModifier([limite] {
        sinaisPadrao();
        markDescriptorsCloseOnExec(3, limite);
    });
}

bool startDetached(const QString &program, const QStringList &arguments, QString *error, qint64 *pid)
{
    defineErro(error, QString());
    const QString caminho = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    const QFileInfo info(caminho);
    if (program.isEmpty() || caminho.isEmpty() || !info.isFile() || !info.isExecutable()) {
        defineErro(error, QStringLiteral("Programa não encontrado: %1").arg(program));
        return false;
    }
    // Everything the child needs is made before the fork: after it, only
    // async-signal-safe calls.
    const QByteArray arquivo = QFile::encodeName(caminho);
    std::vector<QByteArray> textos;
    textos.push_back(QFile::encodeName(program));
    for (const QString &a : arguments)
        textos.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &t : textos)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    const int limite = descriptorLimit();

    int canal[2];
    if (::pipe2(canal, O_CLOEXEC) != 0) {
        defineErro(error, QStringLiteral("Não foi possível iniciar %1: %2")
                              .arg(program, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    const pid_t meio = ::fork();
    if (meio < 0) {
        const int e = errno;
        ::close(canal[0]);
        ::close(canal[1]);
        defineErro(error,
                   QStringLiteral("Não foi possível iniciar %1: %2").arg(program, QString::fromLocal8Bit(std::strerror(e))));
        return false;
    }
    if (meio == 0) {
        // A session of its own, and a parent that ends at once: the program
        // outlives the station and is never its child.
        ::close(canal[0]);
        ::setsid();
        const pid_t neto = forkSemHandlers();
        if (neto != 0) {
            Aviso a;
            a.pid = neto;
            a.erro = neto < 0 ? errno : 0;
            avisa(canal[1], a);
            ::_exit(0);
        }
        sinaisPadrao();
        markDescriptorsCloseOnExec(3, limite);
        ::execv(arquivo.constData(), argv.data());
        Aviso a;
        a.erro = errno;
        avisa(canal[1], a);
        ::_exit(127);
    }
    ::close(canal[1]);
    int status = 0;
    while (::waitpid(meio, &status, 0) < 0 && errno == EINTR) {
    }
    // The middle process's word, then the grandchild's if its exec failed;
    // the end of the pipe when the program runs.
    Aviso lido;
    int erro = 0;
    pid_t neto = 0;
    size_t n = 0;
    bool algum = false;
    for (;;) {
        const ssize_t r = ::read(canal[0], reinterpret_cast<char *>(&lido) + n, sizeof lido - n);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        n += size_t(r);
        if (n < sizeof lido)
            continue;
        n = 0;
        algum = true;
        if (lido.pid > 0)
            neto = lido.pid;
        if (lido.erro != 0 && erro == 0)
            erro = lido.erro;
    }
    ::close(canal[0]);
    if (!algum || erro != 0 || neto <= 0) {
        defineErro(error, QStringLiteral("Não foi possível iniciar %1: %2")
                              .arg(program, erro != 0 ? QString::fromLocal8Bit(std::strerror(erro))
                                                      : QStringLiteral("o processo não começou")));
        return false;
    }
    if (pid)
        *pid = neto;
    return true;
}

bool openUrl(const QUrl &url, QString *error)
{
    const QString alvo = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    // Never an option of xdg-open.
    if (alvo.isEmpty() || alvo.startsWith(QLatin1Char('-'))) {
        defineErro(error, QStringLiteral("Endereço inválido: %1").arg(alvo));
        return false;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
        defineErro(error, QStringLiteral("Programa não encontrado: xdg-open (pacote xdg-utils)"));
        return false;
    }
    return startDetached(QStringLiteral("xdg-open"), {alvo}, error);
}

}
