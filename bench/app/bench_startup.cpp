// Start-up to the login screen: what the program does from main() up to the
// moment the login would be shown, on the demo shop in the embedded
// database:
//   - the steps of main(): InstalaPrograma (attention window, exception
//     guard, the areas' modules and hooks, the receipt printer map);
//   - the running-window check;
//   - the modules before the main window, the main window (built, not shown; its
//     creation tries the register database once) and the central data module
//     connecting both databases from VidOdo.ini.
// The login hook answers "left" at once, so nothing modal is shown. Every
// iteration then tears everything down, databases closed, so the next one
// starts from nothing as a new run would.
//
// CriaModulosEJanela installs its own login hook, so the iteration follows
// its steps here; keep the two in step.
//
// The QApplication and the first run in the process (the Firebird engine and
// the Qt plug-ins loaded) can happen only once: they are timed apart and
// printed with the summary. Budget: 1 s. The exit code is 2 when over.

#include <benchmark/benchmark.h>

#include "bench/BenchArgs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "app/Programa.h"
#include "core/Globais.h"
#include "core/Inicio.h"
#include "core/Modulos.h"
#include "core/UDM.h"
#include "core/UPadraoVidOdo.h"
#include "core/untFuncoes.h"
#include "platform/base/Win1252.h"
#include "platform/db/Script.h"
#include "platform/paths/AppPaths.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/PromptService.h"

namespace {

using Relogio = std::chrono::steady_clock;
constexpr double kOrcamentoMs = 1000.0;

double Ms(Relogio::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Any box the start-up raises would wait for a user: record it and answer
// No/Cancel, and the iteration fails with its text.
class SemCaixas : public PromptService {
public:
    PromptAnswer ask(const PromptRequest &r) override
    {
        textos << (r.texto + (r.texto2.isEmpty() ? QString() : QStringLiteral(" / ") + r.texto2));
        return {r.kind == PromptKind::Pergunta ? PromptButton::Nao : PromptButton::Cancelar, {}};
    }
    void beep() override {}
    QStringList textos;
};

SemCaixas *g_caixas = nullptr;
bool g_chegouAoLogin = false;

// Time of each step, summed over the iterations.
struct Etapas {
    std::vector<std::pair<std::string, double>> ms;
    int execucoes = 0;
    void soma(size_t i, const char *nome, double v)
    {
        if (ms.size() <= i)
            ms.emplace_back(nome, 0.0);
        ms[i].second += v;
    }
};
Etapas g_etapas;

// Everything up to the login; the total in ms. Throws when the start-up
// stops before the login.
double IniciaAteLogin(Etapas *etapas)
{
    size_t n = 0;
    auto marca = Relogio::now();
    const auto inicio = marca;
    auto etapa = [&](const char *nome) {
        const auto agora = Relogio::now();
        if (etapas)
            etapas->soma(n, nome, Ms(agora - marca));
        ++n;
        marca = agora;
    };

    // main()
    QDir::setCurrent(AppPaths::programFolder());
    InstalaPrograma();
    etapa("attention window, guard, modules and hooks of the areas");

    // ExecutaPrograma
    if (!VerificaJanelaAberta())
        throw std::runtime_error("another window of the program answered");
    etapa("running-window check");

    // CriaModulosEJanela, with the login left at once
    g_chegouAoLogin = false;
    sSistema = QString::fromLatin1(SISTEMA_PADRAO);
    QApplication::setApplicationDisplayName(PdvApplication::title());
    CriaModulosIniciais();
    etapa("modules before the main window");
    auto *janela = new TFrmPadraoVidODo;
    etapa("main window (not shown)");
    if (janela->EncerramentoSolicitado())
        throw std::runtime_error("the main window asked to end the run");
    DM = new TDM;
    TDM::MostraLogin = [] {
        g_chegouAoLogin = true;
        return false;
    };
    TDM::EncerraAplicacao = [] {
        if (QThread::currentThread()->loopLevel() > 0)
            QCoreApplication::exit(0);
    };
    etapa("data module created");
    DM->DataModuleCreate();
    etapa("database connection (DataModuleCreate)");
    const double total = Ms(Relogio::now() - inicio);
    if (!g_chegouAoLogin)
        throw std::runtime_error("the start-up stopped before the login");
    if (etapas)
        ++etapas->execucoes;
    return total;
}

// What the end of a run frees, so the next iteration builds it again.
void Encerra()
{
    FinalizaPrograma();
    DesinstalaPrograma();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ReiniciaGlobais();
}

std::string TextoCaixas()
{
    return g_caixas->textos.join(QStringLiteral(" | ")).toStdString();
}

void StartupToLogin(benchmark::State &state)
{
    for (auto _ : state) {
        double ms = 0;
        try {
            ms = IniciaAteLogin(&g_etapas);
        } catch (const std::exception &e) {
            Encerra();
            state.SkipWithError((std::string(e.what()) + ": " + TextoCaixas()).c_str());
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        Encerra();
    }
}

class Resumo : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && !r.error_occurred)
                mediana = r.GetAdjustedRealTime(); // already in ms
    }
    double mediana = -1;
};

// The data folder of a new installation: the demo database and the three
// INI files as the set-up writes them (Windows-1252, CRLF).
void PreparaPasta(const QString &pasta)
{
    const QString fonte = QStringLiteral(PDV_SOURCE_DIR);
    const QString banco = QDir(pasta).filePath(QStringLiteral("pdv.fdb"));

    // Made by a child process, so that this one loads the Firebird engine
    // in its first start-up, as a real run does.
    std::fflush(nullptr);
    const pid_t filho = fork();
    if (filho < 0)
        throw std::runtime_error("fork failed");
    if (filho == 0) {
        int rc = 0;
        try {
            pdv::db::createDatabaseFromScripts(banco,
                                               {fonte + QStringLiteral("/db/schema"), fonte + QStringLiteral("/db/demo")});
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            rc = 1;
        }
        std::fflush(nullptr);
        _exit(rc);
    }
    int status = 0;
    if (waitpid(filho, &status, 0) != filho || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("could not create the demo database");

    for (const char *nome : {"VidOdo.ini", "Paf_Ecf.ini", "derereririv.ini"}) {
        QFile modelo(fonte + QStringLiteral("/db/demo/ini/") + QLatin1String(nome));
        if (!modelo.open(QIODevice::ReadOnly))
            throw std::runtime_error(std::string("missing INI template ") + nome);
        QString texto = QString::fromUtf8(modelo.readAll());
        texto.replace(QStringLiteral("@CAMINHO_BANCO@"), banco);
        texto.remove(QLatin1Char('\r'));
        if (!texto.endsWith(QLatin1Char('\n')))
            texto += QLatin1Char('\n');
        texto.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        QFile ini(QDir(pasta).filePath(QLatin1String(nome)));
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate) || ini.write(win1252::encode(texto)) < 0)
            throw std::runtime_error(std::string("cannot write ") + nome);
    }
}

} // namespace

BENCHMARK(StartupToLogin)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    IniciaBenchmark(argc, argv);

    QTemporaryDir pasta;
    try {
        if (!pasta.isValid())
            throw std::runtime_error("no temporary folder");
        std::fprintf(stderr, "creating the demo database...\n");
        PreparaPasta(pasta.path());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "could not prepare the data folder: %s\n", e.what());
        return 1;
    }
    qputenv("PDV_HOME", QFile::encodeName(pasta.path()));
    ReiniciaPastaProgramaIni();
    qputenv("QT_QPA_PLATFORM", "offscreen");

    const auto antesApp = Relogio::now();
    PdvApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const double msApp = Ms(Relogio::now() - antesApp);
    SemCaixas caixas;
    g_caixas = &caixas;
    PromptService::install(&caixas);

    double msPrimeira = 0;
    try {
        msPrimeira = IniciaAteLogin(nullptr);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "the start-up did not reach the login: %s: %s\n", e.what(), TextoCaixas().c_str());
        Encerra();
        return 1;
    }
    Encerra();

    Resumo resumo;
    benchmark::RunSpecifiedBenchmarks(&resumo);
    benchmark::Shutdown();
    PromptService::install(nullptr);

    const double primeira = msApp + msPrimeira;
    std::printf("\nFirst start in this process: %.1f ms (QApplication %.1f ms + steps %.1f ms, with the Firebird "
                "engine and the Qt plug-ins loaded)\n",
                primeira, msApp, msPrimeira);
    if (g_etapas.execucoes > 0) {
        std::printf("Mean of each step over %d runs:\n", g_etapas.execucoes);
        for (const auto &[nome, ms] : g_etapas.ms)
            std::printf("  %-42s %8.3f ms\n", nome.c_str(), ms / g_etapas.execucoes);
    }
    if (resumo.mediana < 0) {
        std::printf("budget: start-up to login: NOT MEASURED (budget %.0f ms)\n", kOrcamentoMs);
        return 1;
    }
    std::printf("budget: start-up to login: %.1f ms (budget %.0f ms)\n", resumo.mediana, kOrcamentoMs);
    return resumo.mediana <= kOrcamentoMs && primeira <= kOrcamentoMs ? 0 : 2;
}
