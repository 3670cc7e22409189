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
// Budgets: 50 ms wall clock and 8.2 synchronous writes on average: the
// closing's own 8, and now and then a new page of 4096 bytes for its payment
// rows (with its page inventory and pointer page), every 25 sales or so for
// VENDAS_FORMAS_PAGAMENTO and 47 for MEIOS_PAGAMENTOS_ECF. The exit code is 2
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
// Synchronous writes of the closing with every page forced, averaged.
constexpr double kOrcamentoEscritas = 8.2;
// The demo's products with stock, by bar code.
const char *const kCodigos[] = {"7891234000071", "7891234000149"};

TFrmVendasCaixa *g_tela = nullptr;
EscritasMedidas g_escritas;
QString g_erro;

using Relogio = std::chrono::steady_clock;

// A sale of 50 items typed on the sale screen, then F5 and PageDown: the
// time from F5 to the sale stored (0 when it was not), and that part's
// writes in `fechamento`. The items' writes, when asked for, in `primeiro`
// (the item that opens the sale) and `itens` (the others).
double VendeEFecha(EscritasMedidas &fechamento, EscritasMedidas *primeiro = nullptr, EscritasMedidas *itens = nullptr)
{
    for (int i = 0; i < kItens; ++i) {
        EscritasMedidas *e = i == 0 ? primeiro : itens;
        if (e)
            e->Inicio();
        const bool ok = bench_programa::EntraCodigo(*g_tela, QString::fromLatin1(kCodigos[i % 2]));
        if (e)
            e->Fim();
        if (!ok) {
            g_erro = QStringLiteral("an item was not recorded");
            return 0;
        }
    }
    PintaTela();
    Relogio::time_point inicio, gravada;
    bool medindo = true;
    DefineObservadorEmissao([&](const QString &etapa) {
        if (!medindo || etapa != QLatin1String("fechamento-gravado"))
            return;
        gravada = Relogio::now();
        fechamento.Fim();
        medindo = false;
    });
    fechamento.Inicio();
    inicio = Relogio::now();
    const int venda = iCodVendaAtual;
    const bool fechada = bench_programa::FechaVenda(*g_tela);
    DefineObservadorEmissao(nullptr);
    if (medindo)
        fechamento.Fim();
    if (!fechada || gravada == Relogio::time_point()) {
        g_erro = QStringLiteral("sale %1 was not closed").arg(venda);
        return 0;
    }
    return std::chrono::duration<double>(gravada - inicio).count();
}

void F5AteVendaGravada(benchmark::State &state)
{
    g_escritas.Arquivo(DM->IBDatabase.databaseName());
    for (auto _ : state) {
        const double segundos = VendeEFecha(g_escritas);
        if (segundos <= 0)
            break;
        state.SetIterationTime(segundos);
    }
    if (!g_erro.isEmpty())
        state.SkipWithError(g_erro.toStdString().c_str());
    g_escritas.Informa(state);
}

// The first sale on the new file, before the timing: its first closing
// takes what a new file lacks (the customer's first balance row, the first
// block of payment-means codes, the first pages of the day's tables), which
// the shop pays once. Its writes are told apart.
void PrimeiraVenda()
{
    EscritasMedidas primeiro, itens, fechamento;
    for (EscritasMedidas *e : {&primeiro, &itens, &fechamento})
        e->Arquivo(DM->IBDatabase.databaseName());
    if (VendeEFecha(fechamento, &primeiro, &itens) <= 0)
        return;
    std::printf("first sale on a new file: synchronous writes: the item that opens the sale %.0f, each other item "
                "%.1f, the closing (F5 to the stored sale) %.0f\n",
                primeiro.PorVez(), itens.PorVez(), fechamento.PorVez());
    InformaEscritas("first sale's closing", fechamento);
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
        PrimeiraVenda();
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
