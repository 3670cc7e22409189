// The closing of a 50-item cash sale on the program's own path: the demo
// shop as `./pdv.sh run` makes it (an NFC-e register, the authority out of
// reach), the program started as main() starts it and the cashier logged in
// (bench/ProgramaBench.h). Before each run the cashier types 50 items on the
// sale screen the main window opens (not timed). Timed: from F5 on the sale
// screen, through the closing screen it opens (the payment forms, the
// customer's balance, the whole amount on the sale's cash form) and its
// confirmation (PageDown), to the sale stored (totals, payment forms with
// the change row, payment means, its receipt due, in one commit). What
// follows in the same key (the NFC-e, its contingency, the DANFC-e, the
// sale screen cleared) runs outside the timing. The database lives in a data
// folder beside the station's, on its disk; the path's synchronous writes
// are counted and each page the file got is told by its type.
// Budgets: 50 ms wall clock and 8 synchronous writes. The exit code is 2
// when one is over, 1 when a sale was not closed.

#include <benchmark/benchmark.h>

#include "bench/BenchArgs.h"
#include "bench/ProgramaBench.h"
#include "bench/TelaBench.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/screens/UPadraoVidOdo.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/PromptService.h"
#include "sale/data/EmissaoNFCe.h"
#include "sale/data/UECF.h"
#include "sale/screens/UVendasCaixa.h"

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr int kItens = 50;
constexpr double kOrcamentoMs = 50.0;
// Synchronous writes of the closing with every page forced.
constexpr double kOrcamentoEscritas = 8;
// The demo's products with stock, by bar code.
const char *const kCodigos[] = {"7891234000071", "7891234000149"};

TFrmVendasCaixa *g_tela = nullptr;
EscritasMedidas g_escritas;
QString g_erro;

void F5AteVendaGravada(benchmark::State &state)
{
    using Relogio = std::chrono::steady_clock;
    g_escritas.Arquivo(DM->IBDatabase.databaseName());
    Relogio::time_point inicio, gravada;
    bool medindo = false;
    DefineObservadorEmissao([&](const QString &etapa) {
        if (!medindo || etapa != QLatin1String("fechamento-gravado"))
            return;
        gravada = Relogio::now();
        g_escritas.Fim();
        medindo = false;
    });
    for (auto _ : state) {
        for (int i = 0; i < kItens; ++i)
            if (!bench_programa::EntraCodigo(*g_tela, QString::fromLatin1(kCodigos[i % 2]))) {
                g_erro = QStringLiteral("an item was not recorded");
                break;
            }
        PintaTela();
        if (!g_erro.isEmpty())
            break;
        medindo = true;
        gravada = {};
        g_escritas.Inicio();
        inicio = Relogio::now();
        const int venda = iCodVendaAtual;
        if (!bench_programa::FechaVenda(*g_tela) || gravada == Relogio::time_point()) {
            if (medindo)
                g_escritas.Fim();
            g_erro = QStringLiteral("sale %1 was not closed").arg(venda);
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(gravada - inicio).count());
    }
    DefineObservadorEmissao(nullptr);
    if (!g_erro.isEmpty())
        state.SkipWithError(g_erro.toStdString().c_str());
    g_escritas.Informa(state);
}

} // namespace

int main(int argc, char **argv)
{
    EscolheTela();
    PdvApplication app(argc, argv);
    IniciaBenchmark(argc, argv);
    InformaTela();
    ScriptedPromptService prompt;
    QTemporaryDir pasta(PastaNoDisco().filePath(QStringLiteral("fechamento-XXXXXX")));
    MantemSePedido(pasta);
    TFrmPadraoVidODo *janela = nullptr;
    try {
        if (!pasta.isValid())
            throw std::runtime_error("no temporary folder");
        bench_programa::PreparaDados(pasta.path());
        janela = bench_programa::Inicia(pasta.path());
        bench_programa::AbreCaixa(*janela, prompt);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "could not start the program for the benchmark: %s\n", e.what());
        return 1;
    }
    // Each run types a whole sale first: a few runs per repetition.
    benchmark::RegisterBenchmark("F5AteVendaGravada", F5AteVendaGravada)
        ->Iterations(4)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    Medianas medianas;
    const bool abriu = bench_programa::NaTelaDeVenda(*janela, [&](TFrmVendasCaixa &tela) {
        g_tela = &tela;
        MedeDisco();
        benchmark::RunSpecifiedBenchmarks(&medianas);
        g_tela = nullptr;
    });
    benchmark::Shutdown();
    if (!abriu) {
        std::fprintf(stderr, "the sale screen did not open from the main window: %s\n",
                     prompt.registros().isEmpty() ? "" : qPrintable(prompt.registros().last().texto));
        bench_programa::Finaliza();
        return 1;
    }
    const bool dentro =
        InformaOrcamento("F5AteVendaGravada", medianas, kOrcamentoMs * 1e6, "ms", MedidaTempo::Real, &g_escritas);
    InformaEscritas("F5AteVendaGravada", g_escritas);
    const bool escritas = InformaOrcamentoEscritas("F5AteVendaGravada", g_escritas, kOrcamentoEscritas);
    if (!g_erro.isEmpty())
        std::fprintf(stderr, "%s; messages: %s\n", qPrintable(g_erro),
                     prompt.registros().isEmpty() ? "none" : qPrintable(prompt.registros().last().texto));
    bench_programa::Finaliza();
    return !g_erro.isEmpty() ? 1 : dentro && escritas ? 0 : 2;
}
