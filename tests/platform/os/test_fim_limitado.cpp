// The end of a run never takes longer than its time limit: the watchdog ends
// a process whose end hangs, or whose main thread never comes back to its
// event loop, after its note; a second signal ends it at once; a request
// from another thread reaches the end's callback as a signal does; a forked
// child's end timer and signals are its own, never its parent's. Each case
// runs in a child process (this program again), signalled and watched from
// here.

#include "platform/os/ExitDeadline.h"
#include "platform/os/TerminationSignals.h"
#include "tests/support/Sinal.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char *kCaso = "PDV_FIM_LIMITADO";
constexpr int kLimiteCurtoMs = 300;
// Far beyond any wait here: a case that reaches it has failed.
constexpr int kLimiteLongoMs = 60000;

struct CasoFim {
    const char *nome;
    // The time limit the child sets.
    int limiteMs;
    // The child's end hangs in its callback instead of ending the process.
    bool fimTrava;
    // The child's main thread never runs its event loop.
    bool foraDoLaco;
    // SIGTERMs sent; the second waits for the first's callback.
    int sinais;
    // Before the signals, a child forked from the process starts the end's
    // timer, gets a SIGTERM of its own and ends (as a helper whose exec
    // failed ends).
    bool filhoDoFilho;
    // The child asks for the end from a thread of its own.
    bool pedido;
    int status;
    // The watchdog's line on stderr.
    bool peloLimite;
    // What the callback printed ("" when it never ran).
    const char *saida;
};

void PrintTo(const CasoFim &c, std::ostream *os)
{
    *os << c.nome;
}

void Escreve(const char *texto)
{
    std::fputs(texto, stdout);
    std::fflush(stdout);
}

} // namespace

// The child: sets up its case, says so, then waits for its end.
TEST(FimLimitadoFilho, Executa)
{
    const QByteArray nome = qgetenv(kCaso);
    if (nome.isEmpty())
        GTEST_SKIP() << "processo filho: executado pelos testes do fim limitado";
    const bool trava = qEnvironmentVariableIntValue("PDV_FIM_TRAVA") != 0;
    pdv::os::installExitDeadline(qEnvironmentVariableIntValue("PDV_FIM_LIMITE"));
    // The note of "nota_trava" hangs (a log on a disk that does not answer).
    static bool notaTrava = false;
    notaTrava = nome == "nota_trava";
    pdv::os::setExitDeadlineNote([] {
        // With the reason asked for whose callback never ran.
        const int razao = pdv::os::unheardTerminationReason();
        Escreve(razao ? QByteArray("nota " + QByteArray::number(razao) + "\n").constData() : "nota\n");
        if (notaTrava)
            std::this_thread::sleep_for(std::chrono::milliseconds(kLimiteLongoMs));
    });
    ASSERT_TRUE(pdv::os::installTerminationHandler([trava](int razao) {
        std::printf("fim %d\n", razao);
        std::fflush(stdout);
        if (trava)
            std::this_thread::sleep_for(std::chrono::milliseconds(kLimiteLongoMs));
        std::_Exit(0);
    }));
    if (qEnvironmentVariableIntValue("PDV_FIM_PEDIDO"))
        std::thread([] { pdv::os::requestTermination(pdv::os::DisplayLost); }).detach();
    if (qEnvironmentVariableIntValue("PDV_FIM_FILHO")) {
        const pid_t neto = ::fork();
        if (neto == 0) {
            pdv::os::startExitDeadline();
            ::kill(::getpid(), SIGTERM);
            ::_exit(3);
        }
        int status = 0;
        ::waitpid(neto, &status, 0);
        // Past the short limit: a timer the grandchild started would have
        // ended this process by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * kLimiteCurtoMs));
        std::printf("neto %s\n", WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM ? "SIGTERM" : "outro");
    }
    Escreve("pronto\n");
    if (qEnvironmentVariableIntValue("PDV_FIM_FORA_DO_LACO"))
        std::this_thread::sleep_for(std::chrono::milliseconds(kLimiteLongoMs));
    else
        QCoreApplication::exec();
    FAIL() << "the child was not ended";
}

class FimLimitado : public ::testing::TestWithParam<CasoFim> {};

TEST_P(FimLimitado, TerminaNoPrazo)
{
    const CasoFim &c = GetParam();
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kCaso), QString::fromLatin1(c.nome));
    env.insert(QStringLiteral("PDV_FIM_LIMITE"), QString::number(c.limiteMs));
    env.insert(QStringLiteral("PDV_FIM_TRAVA"), c.fimTrava ? QStringLiteral("1") : QStringLiteral("0"));
    env.insert(QStringLiteral("PDV_FIM_FORA_DO_LACO"), c.foraDoLaco ? QStringLiteral("1") : QStringLiteral("0"));
    env.insert(QStringLiteral("PDV_FIM_PEDIDO"), c.pedido ? QStringLiteral("1") : QStringLiteral("0"));
    env.insert(QStringLiteral("PDV_FIM_FILHO"), c.filhoDoFilho ? QStringLiteral("1") : QStringLiteral("0"));
    // What a child ended by _exit leaves in its temporary folder goes with this one.
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    filho.setProcessEnvironment(env);
    filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FimLimitadoFilho.Executa")});
    ASSERT_TRUE(filho.waitForStarted(10000));

    QByteArray saida;
    const auto esperaSaida = [&](const char *texto) {
        QElapsedTimer relogio;
        relogio.start();
        while (!saida.contains(texto) && filho.state() == QProcess::Running && relogio.elapsed() < 30000) {
            filho.waitForReadyRead(100);
            saida += filho.readAllStandardOutput();
        }
        return saida.contains(texto);
    };
    ASSERT_TRUE(esperaSaida("pronto")) << filho.readAllStandardError().toStdString();
    if (c.filhoDoFilho)
        EXPECT_TRUE(saida.contains("neto SIGTERM\n")) << saida.toStdString();
    for (int i = 0; i < c.sinais; ++i) {
        if (i > 0)
            ASSERT_TRUE(esperaSaida("fim ")) << "the first signal's end did not begin";
        pdv::test::Sinaliza(filho, SIGTERM);
    }
    // Well within the long limit: only the short one, a second signal or the
    // callback may have ended it.
    ASSERT_TRUE(filho.waitForFinished(20000)) << c.nome << ": still running";
    saida += filho.readAllStandardOutput();
    const QByteArray erros = filho.readAllStandardError();
    EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit) << c.nome;
    EXPECT_EQ(filho.exitCode(), c.status) << c.nome << "\n" << erros.toStdString();
    EXPECT_EQ(erros.contains("o encerramento não terminou"), c.peloLimite) << c.nome << "\n" << erros.toStdString();
    const QByteArray depoisDoPronto = saida.mid(saida.indexOf("pronto\n") + 7);
    EXPECT_EQ(depoisDoPronto.trimmed().toStdString(), c.saida) << c.nome;
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FimLimitado,
    ::testing::Values(
        // A signal whose end completes: status 0, no watchdog.
        CasoFim{"sinal", kLimiteLongoMs, false, false, 1, false, false, 0, false, "fim 15"},
        // The end hangs (a detach held up): the watchdog notes it and ends
        // the process.
        CasoFim{"sinal_fim_trava", kLimiteCurtoMs, true, false, 1, false, false, 1, true, "fim 15\nnota"},
        // The main thread never comes back to its loop (stuck in a call):
        // the signal's own handler started the time limit.
        CasoFim{"sinal_fora_do_laco", kLimiteCurtoMs, false, true, 1, false, false, 1, true, "nota 15"},
        // The note itself hangs: the process still ends, and its line on
        // stderr says why.
        CasoFim{"nota_trava", kLimiteCurtoMs, true, false, 1, false, false, 1, true, "fim 15\nnota"},
        // A second signal ends at once an end that hangs.
        CasoFim{"segundo_sinal", kLimiteLongoMs, true, false, 2, false, false, 1, false, "fim 15"},
        // The display lost, asked for from the watching thread.
        CasoFim{"pedido", kLimiteLongoMs, false, false, 0, false, true, 0, false, "fim 1000"},
        // A forked child's timer and signal end the child alone; the
        // process's own end then runs as usual.
        CasoFim{"filho_do_filho", kLimiteCurtoMs, false, false, 1, true, false, 0, false, "fim 15"}),
    [](const auto &i) { return std::string(i.param.nome); });
