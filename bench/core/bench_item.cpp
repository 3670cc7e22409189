// Item entry at the checkout, on the demo shop as `./pdv.sh run` makes it
// (bench/ProgramaBench.h) grown to a catalogue of N products (each with
// stock in one or two locations, one in ten on a dated promotion, one in
// seven with a quantity promotion). The catalogue size is --produtos=N,
// from 1000 to 1000000; a list ("--produtos=1000,100000,1000000") runs each
// size in turn on a growing catalogue. Default: 100000, the size the budget
// speaks of.
//
// The program is started as main() starts it and the cashier logged in;
// every iteration enters the next product of a pseudo-random sequence by
// its bar code on the sale screen the main window opens: the code in its
// code field and its Enter, which resolves the code with its price columns
// and promotions, checks the stock (the shop refuses to sell below zero),
// finds the tax index, writes and commits the item row and adds it to the
// items grid and the total, and the changed grid and total are painted.
// A sale takes 50 items and is then closed as the cashier closes it (F5,
// PageDown, its NFC-e in contingency); the first item of each sale (which
// opens the sale row) and the closing are outside the timing.
//   - TaxPerItem: the IBPT burden of an NCM from the 10,000-line table kept
//     in memory, on a station whose settings have no DEBUG key.
//
// Budget: ItemEntry under 2 ms of CPU at every size (the program's own
// work, painting included; the wall time, which adds the disk's waits, is
// printed beside it), and 4.1 synchronous writes per item on average (the
// item's 4 and, now and then, a new page of 4096 bytes). The database lives
// in a data folder beside the station's, on its disk. The disk's own
// synchronous write is measured before the timing and printed beside the
// budget with the synchronous writes an item made that the entry itself
// waited for, and the time it spent waiting on them, measured. The exit
// code is 2 when one is over, and 1 when an item was not recorded or the
// screen said anything about an item.

#include <benchmark/benchmark.h>

#include "bench/BenchArgs.h"
#include "bench/ProgramaBench.h"
#include "bench/TelaBench.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/data/Tributos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/screens/UPadraoVidOdo.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/PromptService.h"
#include "sale/data/UECF.h"
#include "sale/screens/ItensVenda.h"
#include "sale/screens/UVendasCaixa.h"

namespace {

constexpr int kPrimeiro = 1000; // above the demo's codes
constexpr int kMinimo = 1000, kMaximo = 1000000;
constexpr double kOrcamentoMs = 2.0;
// Synchronous writes of an item with every page forced, averaged.
constexpr double kOrcamentoEscritas = 4.1;
constexpr int kItensPorVenda = 50;

int g_produtos = 0; // products in the catalogue now
TFrmVendasCaixa *g_tela = nullptr;
ScriptedPromptService *g_prompt = nullptr;

// The same pseudo-random products on every run, spread over the catalogue.
struct Chaves {
    uint32_t estado = 12345;
    int proxima()
    {
        estado = estado * 1664525u + 1013904223u;
        return kPrimeiro + int(estado % uint32_t(g_produtos));
    }
};

// The shop's settings the benchmark needs: no sale below the stock, the
// register's tax index, and an IBPT table of 10,000 NCM codes in the data
// folder.
void Ajusta(const QString &pasta)
{
    DM->IBDatabase.executeImmediate(QStringLiteral("UPDATE PARAMETROS SET SAIDAS_ESTOQUE_NEGATIVO = 'N'"));
    DM->IBDatabase.executeImmediate(
        QStringLiteral("UPDATE OR INSERT INTO INDICE_ECF (COD_CAI, COD_EMP, COD_GRP, INDICE_ECF, INDICE_VUZO) "
                       "VALUES (1, 1, 1, 'T01', 'T01') MATCHING (COD_CAI, COD_EMP, COD_GRP)"));
    QFile f(QDir(pasta).filePath(QStringLiteral("TabelaIBPTaxGO25.2.C.csv")));
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the IBPT table");
    f.write("codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;"
            "vigenciafim;chave;versao;fonte\r\n");
    for (int i = 0; i < 10000; ++i)
        f.write(QStringLiteral("%1;;0;Item %2;13,45;16,10;18,00;0,00;01/01/2026;30/06/2026;K;25.2.C;IBPT\r\n")
                    .arg(10000000 + i * 7)
                    .arg(i)
                    .toLatin1());
    f.close();
    DefineVersaoIBPT([] { return QStringLiteral("25.2.C"); });
}

// Grows the catalogue to `total` products, in the engine (a statement per
// 50,000 products instead of a round trip per row), taxed as the demo's
// goods (CSOSN 102).
void Cresce(int total)
{
    constexpr int kBloco = 50000;
    while (g_produtos < total) {
        const int de = kPrimeiro + g_produtos, ate = kPrimeiro + std::min(total, g_produtos + kBloco);
        DM->IBDatabase.executeImmediate(QStringLiteral(R"(
EXECUTE BLOCK AS
DECLARE I INTEGER;
DECLARE K INTEGER;
DECLARE SOMA INTEGER;
DECLARE BASE VARCHAR(12);
DECLARE VALOR NUMERIC(18,3);
BEGIN
  I = %1;
  WHILE (I < %2) DO
  BEGIN
    BASE = '789' || LPAD(CAST(I AS VARCHAR(9)), 9, '0');
    SOMA = 0;
    K = 1;
    WHILE (K <= 12) DO
    BEGIN
      SOMA = SOMA + CAST(SUBSTRING(BASE FROM K FOR 1) AS INTEGER) * IIF(MOD(K, 2) = 0, 3, 1);
      K = K + 1;
    END
    VALOR = 1 + MOD(I, 5000) / 100.0;
    INSERT INTO PRODUTO (COD_PRO, CODIGO_BARRA_PRO, NOME_PRO, DESC_CUPOM, CODIGO_UNIDADE_SAIDA, VALOR_PRO,
                         PRECO_PRAZO_PRO, PRECO_CUSTO, PROMOCAO_PRO, DATA_TERMINO_PROMOCAO, COD_NCM, ICMS_CF_EST,
                         COD_TRIBUTACAO, CST_CF_EST, CST_CONT_EST)
    VALUES (:I, :BASE || MOD(10 - MOD(:SOMA, 10), 10), 'PRODUTO DE TESTE ' || :I, 'PRODUTO DE TESTE ' || :I, 1,
            :VALOR, :VALOR * 1.05, :VALOR * 0.6, IIF(MOD(:I, 10) = 0, :VALOR * 0.9, 0),
            IIF(MOD(:I, 10) = 0, DATE '2100-12-31', NULL), 10000000 + MOD(:I, 10000) * 7, 1, 1, '102', '102');
    INSERT INTO ESTOQUE (COD_PRO, CODIGO_LOCAL_ESTOQUE, COD_EMP, ESTOQUE) VALUES (:I, 1, 1, 1 + MOD(:I, 97));
    IF (MOD(:I, 2) = 1) THEN
      INSERT INTO ESTOQUE (COD_PRO, CODIGO_LOCAL_ESTOQUE, COD_EMP, ESTOQUE) VALUES (:I, 2, 1, 5);
    IF (MOD(:I, 7) = 0) THEN
      INSERT INTO PRODUTO_PROMOCAO_QTD (COD_PROMOCAO_PP, COD_EMP_PP, COD_PRO_PP, DATA_INI_PP, DATA_FIN_PP,
                                        ATIVADO_PP, VR_VV_PP, VR_MIN_VENDA_PP, QTD_MIN_VENDA_PP, QTD_MAX_VENDA_PP,
                                        COD_PRO_ESSENCIAL_PP)
      VALUES (:I, 1, :I, DATE '2000-01-01', DATE '2100-12-31', 'S', :VALOR * 0.8, 0, 0, 0, 0);
    I = I + 1;
  END
END)")
                                            .arg(de)
                                            .arg(ate));
        g_produtos = ate - kPrimeiro;
    }
}

// The cashier's entry of one code: typed, then Enter. False when no item
// row was added to the grid or the screen said something.
bool EntraCodigo(const QString &barra)
{
    g_prompt->limpa();
    return bench_programa::EntraCodigo(*g_tela, barra) && g_prompt->registros().isEmpty();
}

// The timed entry, a function of its own so that a profiler can count it
// alone: valgrind --tool=callgrind --collect-atstart=no
// --toggle-collect='*EntraItemMedido*' bench_item --produtos=N.
[[gnu::noinline]] bool EntraItemMedido(const QString &barra)
{
    const bool ok = EntraCodigo(barra);
    PintaTela();
    return ok;
}

std::map<int, EscritasMedidas> g_escritas; // catalogue size -> synchronous writes per item
QString g_erro;                            // why a run stopped

void ItemEntry(benchmark::State &state)
{
    try {
        Cresce(int(state.range(0)));
    } catch (const std::exception &e) {
        state.SkipWithError((std::string("could not grow the catalogue: ") + e.what()).c_str());
        return;
    }
    Chaves chaves;
    EscritasMedidas &escritas = g_escritas[int(state.range(0))];
    escritas.Arquivo(DM->IBDatabase.databaseName());
    for (auto _ : state) {
        state.PauseTiming();
        const QString barra = bench_programa::CodigoBarra(chaves.proxima());
        if (g_tela->ModeloItens()->rowCount() >= kItensPorVenda || iCodVendaAtual == 0) {
            // The sale closed as the cashier closes it, and a new one
            // opened by its first item.
            if (iCodVendaAtual != 0 && !bench_programa::FechaVenda(*g_tela)) {
                state.SkipWithError("a sale of the benchmark was not closed");
                break;
            }
            if (!EntraCodigo(bench_programa::CodigoBarra(chaves.proxima()))) {
                state.SkipWithError("the first item of a sale was not recorded");
                break;
            }
        }
        state.ResumeTiming();
        escritas.Inicio();
        const bool ok = EntraItemMedido(barra);
        escritas.Fim();
        if (!ok) {
            if (!g_prompt->registros().isEmpty())
                g_erro = g_prompt->registros().first().texto;
            state.SkipWithError("an item was not recorded (or the screen showed a message)");
            break;
        }
    }
    escritas.Informa(state);
}

void TaxPerItem(benchmark::State &state)
{
    BuscaTaxImposto(QStringLiteral("10000000"), 0); // loads the table once
    Chaves chaves;
    for (auto _ : state) {
        const double t = BuscaTaxImposto(QString::number(10000000 + (chaves.proxima() % 10000) * 7), 0);
        if (t != 31.45) {
            state.SkipWithError("wrong rate: the table was not read");
            break;
        }
    }
}

// --produtos=N[,N...]: the sizes, ascending; throws on anything else.
std::vector<int> Tamanhos(int &argc, char **argv)
{
    std::vector<int> tamanhos;
    int saida = 1;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (!arg.startsWith(QLatin1String("--produtos="))) {
            argv[saida++] = argv[i];
            continue;
        }
        for (const QString &t : arg.mid(11).split(QLatin1Char(','))) {
            bool ok = false;
            const int n = t.trimmed().toInt(&ok);
            if (!ok || n < kMinimo || n > kMaximo)
                throw std::invalid_argument("--produtos takes sizes from 1000 to 1000000: " + t.toStdString());
            tamanhos.push_back(n);
        }
    }
    argc = saida;
    if (tamanhos.empty())
        tamanhos.push_back(100000);
    std::sort(tamanhos.begin(), tamanhos.end());
    tamanhos.erase(std::unique(tamanhos.begin(), tamanhos.end()), tamanhos.end());
    return tamanhos;
}

} // namespace

int main(int argc, char **argv)
{
    EscolheTela();
    PdvApplication app(argc, argv);
    std::vector<int> tamanhos;
    try {
        tamanhos = Tamanhos(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    IniciaBenchmark(argc, argv);
    InformaTela();
    ScriptedPromptService prompt;
    g_prompt = &prompt;

    QTemporaryDir pasta(PastaNoDisco().filePath(QStringLiteral("item-XXXXXX")));
    MantemSePedido(pasta);
    TFrmPadraoVidODo *janela = nullptr;
    try {
        if (!pasta.isValid())
            throw std::runtime_error("no temporary folder");
        std::fprintf(stderr, "preparing the demo data folder as ./pdv.sh run does...\n");
        bench_programa::PreparaDados(pasta.path());
        janela = bench_programa::Inicia(pasta.path());
        bench_programa::AbreCaixa(*janela, prompt);
        Ajusta(pasta.path());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "could not start the program for the benchmark: %s\n", e.what());
        return 1;
    }
    // In ascending size, so the catalogue only grows.
    for (const int n : tamanhos) {
        benchmark::RegisterBenchmark("ItemEntry", ItemEntry)->Arg(n)->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("TaxPerItem", TaxPerItem)->Unit(benchmark::kMicrosecond);

    Medianas medianas;
    double disco = -1;
    const bool abriu = bench_programa::NaTelaDeVenda(*janela, [&](TFrmVendasCaixa &tela) {
        g_tela = &tela;
        // The disk as it is now, before the timing: after it the benchmark's
        // own writes would still be settling.
        MedeDisco();
        disco = DiscoMs();
        benchmark::RunSpecifiedBenchmarks(&medianas);
        if (iCodVendaAtual != 0)
            bench_programa::FechaVenda(tela);
        g_tela = nullptr;
    });
    benchmark::Shutdown();
    if (!abriu) {
        std::fprintf(stderr, "the sale screen did not open from the main window: %s\n",
                     prompt.registros().isEmpty() ? "" : qPrintable(prompt.registros().last().texto));
        bench_programa::Finaliza();
        return 1;
    }

    bool dentro = true;
    for (const int n : tamanhos) {
        dentro = InformaOrcamento("ItemEntry/" + std::to_string(n), medianas, kOrcamentoMs * 1e6, "ms", MedidaTempo::Cpu,
                                  &g_escritas[n]) &&
                 dentro;
        InformaEscritas("ItemEntry/" + std::to_string(n), g_escritas[n]);
        dentro = InformaOrcamentoEscritas("ItemEntry/" + std::to_string(n), g_escritas[n], kOrcamentoEscritas) && dentro;
        // What the cashier waits on the disk for an item: the time the
        // entry's own thread spent in its synchronous writes, measured (the
        // engine's own threads write beside it, and a write that is not
        // forced waits on nothing), next to the disk's time for one.
        const double sincronas = g_escritas[n].DoFioPorVez();
        if (sincronas < 0 || !escritas_sincronas::Ativa())
            continue;
        const double espera = g_escritas[n].EsperaMsPorVez();
        std::printf("  %d products: %.1f synchronous writes per item waited for, %.2f ms waited on the disk for them%s",
                    n, sincronas, espera, espera > kOrcamentoMs ? " (more than the whole budget)" : "");
        if (disco >= 0)
            std::printf(" (the disk %.3f ms per synchronous write)", disco);
        std::printf("\n");
    }
    const auto tax = medianas.ns.find("TaxPerItem");
    if (tax != medianas.ns.end())
        std::printf("  tax burden from the table in memory (TaxPerItem): %.2f us\n", tax->second.realNs / 1e3);
    const bool mudo = g_erro.isEmpty();
    if (!mudo)
        std::fprintf(stderr, "the sale screen said: %s\n", g_erro.toUtf8().constData());
    bench_programa::Finaliza();
    return !mudo ? 1 : dentro ? 0 : 2;
}
