// The signals the tests send (tests/support/Sinal.h) reach only the process
// they mean: a QProcess that ended gives 0 for its number, which kill()
// takes for the whole group (the test runner and every test beside it); a
// process held by its descriptor that ended leaves its number to the
// system, which may give it to any other process.

#include "tests/support/Sinal.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace {

// A child that waits until the pipe `canal` is closed on this side, then
// ends.
pid_t FilhoQueEspera(const int canal[2])
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(canal[1]);
        char c;
        (void)!::read(canal[0], &c, 1);
        ::_exit(0);
    }
    return pid;
}

// The next process forked gets `numero` (root: the kernel's ns_last_pid);
// false when the file cannot be written.
bool ProximoNumero(pid_t numero)
{
    const int fd = ::open("/proc/sys/kernel/ns_last_pid", O_WRONLY);
    if (fd < 0)
        return false;
    char texto[32];
    const int n = std::snprintf(texto, sizeof texto, "%d", int(numero - 1));
    const bool ok = ::write(fd, texto, size_t(n)) == n;
    ::close(fd);
    return ok;
}

} // namespace

TEST(SinaisDosTestes, QProcessQueTerminouNaoRecebeNadaNemOGrupo)
{
    QProcess p;
    p.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(pdv::test::Sinaliza(p, SIGTERM));
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    // Reaped by QProcess: its number is 0 now, every process of the group.
    ASSERT_EQ(p.processId(), 0);
    EXPECT_FALSE(pdv::test::Sinaliza(p, SIGTERM));
}

TEST(SinaisDosTestes, NumeroDadoAOutroProcessoNaoRecebeOSinal)
{
    if (::access("/proc/sys/kernel/ns_last_pid", W_OK) != 0)
        GTEST_SKIP() << "sem root: the kernel hands a chosen process number to a new process only to root";
    pid_t outro = -1, numero = -1;
    pdv::test::ProcessoAlvo alvo;
    int canal[2] = {-1, -1};
    // Another process of the machine may take the number first: again.
    for (int tentativa = 0; tentativa < 50; ++tentativa) {
        if (outro > 0) {
            ::kill(outro, SIGKILL); // our child, not yet reaped: its number is its own
            ::waitpid(outro, nullptr, 0);
        }
        ASSERT_EQ(::pipe(canal), 0);
        numero = FilhoQueEspera(canal);
        ASSERT_GT(numero, 0);
        ASSERT_TRUE(alvo.Segura(numero));
        // It ends and is reaped: its number goes back to the system...
        ::close(canal[1]);
        ASSERT_EQ(::waitpid(numero, nullptr, 0), numero);
        ::close(canal[0]);
        // ...which gives it to another process.
        ASSERT_EQ(::pipe(canal), 0);
        ASSERT_TRUE(ProximoNumero(numero));
        outro = FilhoQueEspera(canal);
        ASSERT_GT(outro, 0);
        if (outro == numero)
            break;
        ::close(canal[1]);
        ::close(canal[0]);
    }
    if (outro != numero) {
        if (outro > 0) { // our child, its pipe closed in the loop
            ::kill(outro, SIGKILL);
            ::waitpid(outro, nullptr, 0);
        }
        // A busy machine: its other processes took the number every time.
        GTEST_SKIP() << "máquina ocupada: other processes took the chosen process number in each of 50 tries";
    }
    EXPECT_FALSE(alvo.Sinaliza(SIGKILL));
    EXPECT_FALSE(alvo.Sinaliza(0));
    EXPECT_EQ(::waitpid(outro, nullptr, WNOHANG), 0) << "the process that got the number was signalled";
    ::close(canal[1]);
    int estado = 0;
    ASSERT_EQ(::waitpid(outro, &estado, 0), outro);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);

    // One held and running gets it.
    ASSERT_EQ(::pipe(canal), 0);
    const pid_t vivo = FilhoQueEspera(canal);
    ASSERT_TRUE(alvo.Segura(vivo));
    EXPECT_TRUE(alvo.Sinaliza(SIGKILL));
    ASSERT_EQ(::waitpid(vivo, &estado, 0), vivo);
    EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL);
    ::close(canal[0]);
    ::close(canal[1]);
}
