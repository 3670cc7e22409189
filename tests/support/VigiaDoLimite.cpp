/*
 * Leaves a detached thread sleeping through the tests; if the process still runs when it wakes,
 * gdb is started as a child to attach back to it.
 */
#include "tests/support/VigiaDoLimite.h"

#include <QStandardPaths>

#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace pdv::test {

void VigiaDoLimite()
{
    // Set but not a number reads as 0, which turns the watch off.
    const int segundos =
        qEnvironmentVariableIsSet("PDV_TESTE_VIGIA_S") ? qEnvironmentVariableIntValue("PDV_TESTE_VIGIA_S") : 540;
    if (segundos <= 0)
        return;
    const std::string gdb = QStandardPaths::findExecutable(QStringLiteral("gdb")).toStdString();
    // Where Yama restricts ptrace, a child such as gdb may not attach to its parent without this.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    std::thread([segundos, gdb] {
        std::this_thread::sleep_for(std::chrono::seconds(segundos));
        std::fprintf(stderr, "\n=== %d s e o teste não terminou: as pilhas das threads ===\n", segundos);
        std::fflush(stderr);
        if (gdb.empty()) {
            std::fputs("(gdb não instalado: sem pilhas)\n", stderr);
            return;
        }
        // Redirections apply left to right: gdb's output takes the real stderr before its own
        // stderr is dropped.
        const std::string comando = "'" + gdb + "' -p " + std::to_string(getpid()) +
                                    " -batch -nx -ex 'thread apply all bt 25' 1>&2 2>/dev/null </dev/null";
        if (std::system(comando.c_str()) != 0)
            std::fputs("(gdb não leu as pilhas)\n", stderr);
        std::fflush(stderr);
    }).detach();
}

} // namespace pdv::test
