// The closing of a 50-item sale paid in cash on a non-fiscal register (the
// demo shop in the embedded database, no network): from the cashier's
// confirmation on the closing screen (TFrmFechaVenda::BtnOkClick, as
// PageDown runs it) to the sale stored (totals, payment forms with the
// change row, in one commit) and its sale receipt printed, the printer being
// a PDF file written by the print layer, and what the confirmation changes
// on the screen painted (the screen is shown: on the display when there is
// one, offscreen when there is none, as the output says). Before each run a
// new sale of 50 items is recorded and its closing screen opened and shown
// (not timed). The database and the PDF live beside the station's data
// folder, on its disk, and the closing's synchronous writes are printed.
// Budget: 50 ms, wall clock. The exit code is 2 when it is over.

#include <benchmark/benchmark.h>

#include "bench/BenchArgs.h"
#include "bench/TelaBench.h"

#include "core/data/Impressora.h"
#include "core/data/Modulos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/untFuncoes.h"
#include "platform/db/Script.h"
#include "platform/print/Printers.h"
#include "platform/ui/PromptService.h"
#include "sale/data/UECF.h"
#include "sale/screens/UFechaVenda.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kItens = 50;
constexpr double kOrcamentoMs = 50.0;
// Synchronous writes of the closing with every page forced.
constexpr double kOrcamentoEscritas = 8;

TDM *g_dm = nullptr;
QString g_pdf;
int g_impressos = 0;

void Prepara(const QString &pasta)
{
    const QString fonte = QStringLiteral(PDV_SOURCE_DIR);
    const QString banco = QDir(pasta).filePath(QStringLiteral("fechamento.fdb"));
    pdv::db::createDatabaseFromScripts(banco, {fonte + QStringLiteral("/db/schema"), fonte + QStringLiteral("/db/demo")});
    g_dm = new TDM;
    DM = g_dm;
    for (pdv::db::Database *b : {&g_dm->IBDatabase, &g_dm->IBDatabaseServer}) {
        b->setDatabaseName(banco);
        b->setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey"),
                      QStringLiteral("lc_ctype=WIN1252")});
        b->open();
    }
    iCodEmpresa = iCodCaixa = iCodUsuario = 1;
    iModeloDocumentoCaixa = iModeloDocumento = MODELO_NAO_FISCAL;
    iStatusInternet = 0;
    bOnline = true;
    CriaModulosPadrao();
    // The station prints the sale receipt of every non-fiscal sale.
    GravaValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"), QStringLiteral("ImprimeEcf"),
                  QStringLiteral("S"));
    GravaValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"), QStringLiteral("ModeloImprime"),
                  QStringLiteral("1"));
    GravaValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"),
                  QStringLiteral("visualizarrelatorios"), QStringLiteral("N"));
    // The receipt printer is a PDF file.
    g_pdf = QDir(pasta).filePath(QStringLiteral("comprovante.pdf"));
    DefineSaidaDocumento([](const pdv::print::RenderedDocument &d, const SaidaImpressao &) {
        QString erro;
        if (!pdv::print::exportPdf(d, g_pdf, {}, &erro))
            throw ErroImpressao(erro);
        ++g_impressos;
    });
}

// A sale of 50 items as the sale screen leaves it when F5 is pressed.
VendaFechamento NovaVenda()
{
    const int venda = IniciaVenda(0, 0, 0, 1, 1, 1, 0, 0, QString());
    if (venda <= 0)
        throw std::runtime_error("a venda não foi aberta");
    iCodVendaAtual = venda;
    Currency total;
    for (int i = 1; i <= kItens; ++i) {
        const Currency preco = Currency::fromRaw(10000 * (i % 9 + 1) + 900);
        const Currency quantidade = Currency::fromInt(1 + i % 3);
        GravaItemVenda(venda, 1 + i % 10, i, 1, 0, 0, quantidade, preco, Currency(), QStringLiteral("$"), false, 0, 0,
                       0, 0, QString());
        total += quantidade * preco;
    }
    VendaFechamento d;
    d.iCodVenda = venda;
    d.cValorVenda = total;
    d.iCodCliente = 1;
    d.iCodTipoVenda = 1;
    d.sTipoVenda = QStringLiteral("A VISTA");
    d.sCodVendedor = QStringLiteral("1");
    d.iModeloDocumento = MODELO_NAO_FISCAL;
    return d;
}

EscritasMedidas g_escritas;

void ConfirmacaoAteVendaGravadaEComprovanteImpresso(benchmark::State &state)
{
    g_escritas = EscritasMedidas();
    g_escritas.Arquivo(g_dm->IBDatabase.databaseName());
    for (auto _ : state) {
        state.PauseTiming();
        auto tela = std::make_unique<TFrmFechaVenda>(NovaVenda());
        if (!MostraTela(*tela)) {
            state.SkipWithError("a tela de fechamento não apareceu");
            break;
        }
        tela->FormShow(); // the whole value waits on the cash form
        PintaTela();
        const int antes = g_impressos;
        state.ResumeTiming();
        g_escritas.Inicio();
        tela->BtnOkClick();
        PintaTela();
        g_escritas.Fim();
        state.PauseTiming();
        if (!tela->VendaFechada() || g_impressos != antes + 1 || QFile(g_pdf).size() == 0) {
            state.SkipWithError("a venda não foi fechada ou o comprovante não saiu");
            break;
        }
        tela.reset();
        state.ResumeTiming();
    }
    g_escritas.Informa(state);
}

} // namespace

BENCHMARK(ConfirmacaoAteVendaGravadaEComprovanteImpresso)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    EscolheTela();
    QApplication app(argc, argv);
    IniciaBenchmark(argc, argv);
    InformaTela();
    ScriptedPromptService prompt;
    QTemporaryDir pasta(PastaNoDisco().filePath(QStringLiteral("fechamento-XXXXXX")));
    try {
        Prepara(pasta.path());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "could not prepare the benchmark: %s\n", e.what());
        return 1;
    }
    MedeDisco();
    Medianas medianas;
    benchmark::RunSpecifiedBenchmarks(&medianas);
    benchmark::Shutdown();
    const bool dentro = InformaOrcamento("ConfirmacaoAteVendaGravadaEComprovanteImpresso", medianas,
                                         kOrcamentoMs * 1e6, "ms", MedidaTempo::Real, &g_escritas);
    InformaEscritas("ConfirmacaoAteVendaGravadaEComprovanteImpresso", g_escritas);
    const bool escritas = InformaOrcamentoEscritas("ConfirmacaoAteVendaGravadaEComprovanteImpresso", g_escritas,
                                                   kOrcamentoEscritas);
    if (!prompt.registros().isEmpty())
        std::fprintf(stderr, "messages during the run: %s\n", prompt.registros().first().texto.toUtf8().constData());
    DefineSaidaDocumento({});
    LiberaModulosPadrao();
    DM = nullptr;
    delete g_dm;
    return dentro && escritas ? 0 : 2;
}
