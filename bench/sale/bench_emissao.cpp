// The NFC-e of a 50-item sale on the program's own path: the demo shop as
// `./pdv.sh run` makes it (an NFC-e register sending automatically, the
// authority out of reach), the program started as main() starts it and the
// cashier logged in (bench/ProgramaBench.h), the sale screen open. Before
// each run a sale of 50 items is recorded (its row opened by the sale
// records, its items in one transaction) and the closing screen confirms
// it, as F5 and PageDown do (not timed). Timed: from the sale stored by
// that confirmation to its NFC-e filled, numbered, signed, schema-validated
// and stored as the sale's pending document, ready to send: the closing's
// own calls and transactions. What follows in the same confirmation (the
// send that finds no authority, the contingency document, the DANFC-e) runs
// outside the timing, as every sale of the demo runs it, so the next
// emission finds the file as a day of such sales leaves it.
//
// The path's synchronous writes are counted over --emissoes=N emissions
// (default 1000: a table's new page now and then is part of the average),
// and each page the file got is told by its type.
// Budgets: 15 ms wall clock and 15 synchronous writes per emission. The
// exit code is 2 when one is over, 1 when a sale did not reach its
// document.

#include <benchmark/benchmark.h>

#include "bench/BenchArgs.h"
#include "bench/ProgramaBench.h"
#include "bench/TelaBench.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/screens/UPadraoVidOdo.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/PromptService.h"
#include "sale/data/EmissaoNFCe.h"
#include "sale/data/UECF.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/UFechaVenda.h"
#include "sale/screens/UVendasCaixa.h"

#include <QApplication>
#include <QTableWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

constexpr int kItens = 50;
constexpr double kOrcamentoMs = 15.0;
// Synchronous writes of the emission with every page forced.
constexpr double kOrcamentoEscritas = 15;

TFrmVendasCaixa *g_tela = nullptr;
EscritasMedidas g_escritas;
QString g_erro;

// A sale of 50 items of the demo (rice and beans, one of each in turn), its
// row opened by the sale records; the total.
Currency GravaVenda(int &venda)
{
    venda = IniciaVenda(0, 0, 0, 1, 1, iCodTipoVenda > 0 ? iCodTipoVenda : 1, 0, 0, QString());
    if (venda <= 0)
        throw std::runtime_error("the sale was not opened");
    pdv::db::Transaction tr(&DM->IBDatabase);
    tr.startTransaction();
    pdv::db::Query q(&DM->IBDatabase, &tr);
    q.setSQL(QStringLiteral(
        "INSERT INTO ITENS_VENDA (COD_VEN, COD_PRO, ORDEM, DESCONTO, COD_EMP, QUANT, VALOR, VALOR_CUSTO, "
        "PRODUTO_PROMOCAO, CANCELADO, COD_VEND, VENDA_CANCELADA, PERC_TRIBUTOS, COD_GRADE, COD_COR, COD_TAMANHO, "
        "COD_GRP_ICMS) SELECT :CODVEN, COD_PRO, :ORDEM, 0, :CODEMP, 1, VALOR_PRO, PRECO_CUSTO, 'N', 0, 1, 0, 0, 0, 0, "
        "0, 0 FROM PRODUTO WHERE COD_PRO = :CODPRO"));
    for (int i = 1; i <= kItens; ++i) {
        q.paramByName(QStringLiteral("CODVEN")).setInteger(venda);
        q.paramByName(QStringLiteral("ORDEM")).setInteger(i);
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.paramByName(QStringLiteral("CODPRO")).setInteger(1 + i % 2);
        q.execSQL();
    }
    q.setSQL(QStringLiteral("SELECT SUM(VALOR * QUANT) FROM ITENS_VENDA WHERE COD_VEN = :CODVEN"));
    q.paramByName(QStringLiteral("CODVEN")).setInteger(venda);
    q.open();
    const Currency total = q.field(0).asCurrency();
    q.close();
    tr.commit();
    return total;
}

// The closing screen over the sale screen, as F5 opens it for the sale,
// confirmed with PageDown.
bool FechaVenda(int venda, Currency total)
{
    VendaFechamento v;
    v.iCodVenda = venda;
    v.cValorVenda = v.cTotalVendaTela = total;
    v.iCodCliente = 1;
    v.iCodTipoVenda = iCodTipoVenda;
    v.sCodVendedor = QStringLiteral("1");
    v.iModeloDocumento = iModeloDocumento;
    v.iCodFormaPagamentoVenda = iCodFormaPagamentoVenda;
    iCodVendaAtual = venda;
    bool confirmado = false;
    bench_programa::ConfirmaFechamentoAoAbrir(confirmado);
    const bool fechada = AbreFechamentoVenda(v, nullptr, g_tela);
    iCodVendaAtual = 0;
    return fechada && confirmado;
}

using Relogio = std::chrono::steady_clock;

// One sale of 50 items recorded and closed; its emission from the stored
// sale to the NFC-e ready to send timed (0 when it did not get there), its
// writes in `emissao`.
double UmaEmissao(EscritasMedidas &emissao)
{
    Relogio::time_point gravada, pronta;
    bool medindo = false;
    DefineObservadorEmissao([&](const QString &etapa) {
        if (etapa == QLatin1String("fechamento-gravado")) {
            medindo = true;
            emissao.Inicio();
            gravada = Relogio::now();
        } else if (medindo && etapa == QLatin1String("pre-gravada")) {
            pronta = Relogio::now();
            emissao.Fim();
            medindo = false;
        }
    });
    int venda = 0;
    Currency total;
    try {
        total = GravaVenda(venda);
    } catch (const std::exception &e) {
        g_erro = QString::fromUtf8(e.what());
    }
    const bool fechada = g_erro.isEmpty() && FechaVenda(venda, total);
    DefineObservadorEmissao(nullptr);
    if (medindo)
        emissao.Fim();
    if (!g_erro.isEmpty())
        return 0;
    if (!fechada || pronta == Relogio::time_point()) {
        g_erro = QStringLiteral("sale %1 did not reach its NFC-e ready to send").arg(venda);
        return 0;
    }
    return std::chrono::duration<double>(pronta - gravada).count();
}

void VendaGravadaAteNFCeProntaParaEnvio(benchmark::State &state)
{
    g_escritas.Arquivo(DM->IBDatabase.databaseName());
    for (auto _ : state) {
        const double segundos = UmaEmissao(g_escritas);
        if (segundos <= 0)
            break;
        state.SetIterationTime(segundos);
    }
    if (!g_erro.isEmpty())
        state.SkipWithError(g_erro.toStdString().c_str());
    g_escritas.Informa(state);
}

// The first emission on the new file, before the timing: it takes what a
// new file lacks (the company's first NFC-e number, the first pages of the
// documents), which the shop pays once; its writes are told apart.
void PrimeiraEmissao()
{
    EscritasMedidas primeira;
    primeira.Arquivo(DM->IBDatabase.databaseName());
    if (UmaEmissao(primeira) <= 0)
        return;
    std::printf("first sale on a new file: synchronous writes from the stored sale to its NFC-e ready to send: %.0f\n",
                primeira.PorVez());
    InformaEscritas("first emission", primeira);
}

// --emissoes=N (1 to 100000), taken out of the arguments; 1000 by default.
int Emissoes(int &argc, char **argv)
{
    int emissoes = 1000, saida = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--emissoes=", 0) != 0) {
            argv[saida++] = argv[i];
            continue;
        }
        emissoes = std::atoi(arg.c_str() + 11);
        if (emissoes < 1 || emissoes > 100000)
            throw std::invalid_argument("--emissoes takes 1 to 100000: " + arg);
    }
    argc = saida;
    return emissoes;
}

} // namespace

int main(int argc, char **argv)
{
    EscolheTela();
    PdvApplication app(argc, argv);
    int emissoes = 0;
    try {
        emissoes = Emissoes(argc, argv);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    IniciaBenchmark(argc, argv);
    InformaTela();
    ScriptedPromptService prompt;
    QTemporaryDir pasta(PastaNoDisco().filePath(QStringLiteral("emissao-XXXXXX")));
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
    // One repetition of every emission asked for: the writes are their
    // average, the time their mean.
    benchmark::RegisterBenchmark("VendaGravadaAteNFCeProntaParaEnvio", VendaGravadaAteNFCeProntaParaEnvio)
        ->Iterations(emissoes)
        ->Repetitions(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    Medianas medianas;
    const bool abriu = bench_programa::NaTelaDeVenda(*janela, [&](TFrmVendasCaixa &tela) {
        g_tela = &tela;
        PrimeiraEmissao();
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
    const bool dentro = InformaOrcamento("VendaGravadaAteNFCeProntaParaEnvio", medianas, kOrcamentoMs * 1e6, "ms",
                                         MedidaTempo::Real, &g_escritas);
    InformaEscritas("VendaGravadaAteNFCeProntaParaEnvio", g_escritas);
    const bool escritas = InformaOrcamentoEscritas("VendaGravadaAteNFCeProntaParaEnvio", g_escritas, kOrcamentoEscritas);
    if (!g_erro.isEmpty())
        std::fprintf(stderr, "%s; messages: %s\n", qPrintable(g_erro),
                     prompt.registros().isEmpty() ? "none" : qPrintable(prompt.registros().last().texto));
    bench_programa::Finaliza();
    return !g_erro.isEmpty() ? 1 : dentro && escritas ? 0 : 2;
}
