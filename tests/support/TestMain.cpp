// main() of every test program: Qt widgets on the offscreen platform, so
// screens can be created and driven without a display.

#include <gtest/gtest.h>
#include <QApplication>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "tests/support/SanitizerOptions.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/VigiaDoLimite.h"

namespace {

std::atomic<bool> g_casosTerminados{false};
std::atomic<int> g_casosAcabados{0};
pid_t g_processoDosCasos = 0;

struct ContaCasos : ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override { ++g_casosAcabados; }
};

// ctest runs a group of cases in one process: a case that ends it (exit()
// from the code under test) would end the group with the cases after it
// never run and the status the case gave, 0 counted as passed. A process
// running one case (a test's child program among them) keeps its status.
void SaidaAntesDoFimDosCasos()
{
    if (g_casosTerminados || ::getpid() != g_processoDosCasos)
        return;
    const ::testing::UnitTest *u = ::testing::UnitTest::GetInstance();
    if (u->test_to_run_count() <= 1)
        return;
    const ::testing::TestInfo *caso = u->current_test_info();
    std::fprintf(stderr,
                 "pdv: o programa de testes terminou (exit) durante %s%s%s, com %d dos %d casos do grupo "
                 "terminados: os outros não rodaram\n",
                 caso ? caso->test_suite_name() : "", caso ? "." : "", caso ? caso->name() : "?",
                 g_casosAcabados.load(), u->test_to_run_count());
    std::fflush(stderr);
    ::_exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const pdv::test::PrivateEngineLocks travas;
    pdv::test::VigiaDoLimite();
    g_processoDosCasos = ::getpid();
    ::testing::UnitTest::GetInstance()->listeners().Append(new ContaCasos);
    std::atexit(SaidaAntesDoFimDosCasos);
    const int status = RUN_ALL_TESTS();
    g_casosTerminados = true;
    return status;
}
