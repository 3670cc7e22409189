// The NFC-e management list's first page (200 rows, as the screen asks for
// it) on the demo shop in the embedded database, with the shop's history
// grown to 0, 10,000 and 100,000 earlier sales with an NFC-e (300 a day).
// Yesterday and today hold 300 sales each at every size, so the page's work
// is the same and only the history grows: the page's cost must follow the
// day's sales, not the history.
//   - PrimeiraPagina: the screen's opening filter (not authorized, this
//     register, yesterday and today).
//   - PrimeiraPaginaTodas: every situation, every register, the same days.
//
// Budget: 10 ms wall clock at 100,000 sales (each size is printed against
// it). The database lives beside the station's data folder, on its disk.
// The exit code is 2 when over, 1 when a page came back wrong.

#include <benchmark/benchmark.h>

#include "bench/BenchArgs.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "platform/db/Script.h"
#include "sale/data/GerenciaNFCe.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace {

constexpr double kOrcamentoMs = 10.0;
constexpr int kPorDia = 300;
constexpr int kPagina = 200;
const int kTamanhos[] = {0, 10000, 100000};

TDM *g_dm = nullptr;
int g_historico = 0; // earlier sales in the database now
int g_codigo = 0;    // last sale code used
std::map<std::string, EscritasMedidas> g_escritas; // benchmark -> synchronous writes per page
QString g_erro;

// Inserts `quantas` sales with an NFC-e, `kPorDia` a day backwards from
// `ultimoDia`; one in ten not authorized, one in fifty on register 2.
void InsereVendas(int quantas, const QDate &ultimoDia)
{
    constexpr int kBloco = 20000;
    for (int feitas = 0; feitas < quantas;) {
        const int n = std::min(kBloco, quantas - feitas);
        g_dm->IBDatabase.executeImmediate(QStringLiteral(R"(
EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
DECLARE K INTEGER;
DECLARE D DATE;
BEGIN
  WHILE (I < %1) DO
  BEGIN
    K = %2 + I;
    D = DATEADD(-(%3 + I) / %4 DAY TO DATE '%5');
    INSERT INTO VENDAS (COD_VEN, DATA_VEN, DATA_HORA_VEN, COD_EMP, COD_CAI, COD_CLI, COD_USU, COD_TPV, COD_VEND,
                        TOTAL_VEN, DESCONTO_VEN, CANCELADA_VEN, INUTILIZADA, STATUS_FISCAL, NFCE_NUM, NFCE_SERIE,
                        NFCE_AMBIENTE, NFCE_CHAVE, NFCE_PROTOCOLO, NFCE_EMISSAO)
    VALUES (:K, :D, DATEADD(MOD(:K, 43200) SECOND TO CAST(:D AS TIMESTAMP)), 1, IIF(MOD(:K, 50) = 0, 2, 1), 1, 1, 1,
            1, 10 + MOD(:K, 90), 0, 0, 'N', 0, :K, 1, 'H', LPAD(:K, 44, '5'),
            IIF(MOD(:K, 10) = 0, NULL, '1522600' || LPAD(:K, 8, '0')),
            DATEADD(MOD(:K, 43200) + 30 SECOND TO CAST(:D AS TIMESTAMP)));
    I = I + 1;
  END
END)")
                                              .arg(n)
                                              .arg(g_codigo + 1)
                                              .arg(feitas)
                                              .arg(kPorDia)
                                              .arg(ultimoDia.toString(Qt::ISODate)));
        g_codigo += n;
        feitas += n;
    }
}

void CriaBase(const QString &pasta)
{
    const QString caminho = QDir(pasta).filePath(QStringLiteral("gerencia.fdb"));
    const QString fonte = QStringLiteral(PDV_SOURCE_DIR);
    MotorComoOPrograma(caminho);
    pdv::db::createDatabaseFromScripts(caminho, {fonte + QStringLiteral("/db/schema"), fonte + QStringLiteral("/db/demo")});
    g_dm = new TDM;
    DM = g_dm;
    for (pdv::db::Database *b : {&g_dm->IBDatabase, &g_dm->IBDatabaseServer}) {
        b->setDatabaseName(caminho);
        b->setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey"),
                      QStringLiteral("lc_ctype=WIN1252")});
        b->open();
    }
    iCodEmpresa = iCodCaixa = iCodUsuario = 1;
    g_codigo = 1000000; // above the demo's sales
    // Yesterday and today: the page's own sales.
    InsereVendas(2 * kPorDia, QDate::currentDate());
}

// Grows the history (the days before yesterday) to `total` sales.
void Cresce(int total)
{
    if (total > g_historico) {
        InsereVendas(total - g_historico, QDate::currentDate().addDays(-2 - g_historico / kPorDia));
        g_historico = total;
    }
}

FiltroNFCe Filtro(bool todas)
{
    FiltroNFCe f;
    f.dDataIni = QDate::currentDate().addDays(-1);
    f.dDataFin = QDate::currentDate();
    f.situacao = todas ? SituacaoLista::Todas : SituacaoLista::NaoAutorizadas;
    f.iCaixa = todas ? 0 : 1;
    return f;
}

void Pagina(benchmark::State &state, bool todas)
{
    try {
        Cresce(int(state.range(0)));
    } catch (const std::exception &e) {
        state.SkipWithError((std::string("could not grow the history: ") + e.what()).c_str());
        return;
    }
    const FiltroNFCe f = Filtro(todas);
    // Of the two days' 600 sales, 60 are not authorized and 12 of those on
    // register 2.
    const int esperadas = todas ? kPagina : 48;
    EscritasMedidas &escritas = g_escritas[(todas ? "PrimeiraPaginaTodas/" : "PrimeiraPagina/") +
                                           std::to_string(state.range(0))] = EscritasMedidas();
    for (auto _ : state) {
        escritas.Inicio();
        const pdv::db::ResultSetPtr rs = ListaNFCe(f, 1, kPagina);
        escritas.Fim();
        const int linhas = rs ? int(rs->rows.size()) : -1;
        if (linhas != esperadas) {
            state.SkipWithError("the page did not hold the day's sales");
            g_erro = QStringLiteral("%1 rows").arg(linhas);
            break;
        }
    }
    escritas.Informa(state);
}

void PrimeiraPagina(benchmark::State &state) { Pagina(state, false); }
void PrimeiraPaginaTodas(benchmark::State &state) { Pagina(state, true); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    IniciaBenchmark(argc, argv);
    try {
        std::fprintf(stderr, "creating the demo database...\n");
        CriaBase(PastaNoDisco().path());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "could not make the benchmark database: %s\n", e.what());
        return 1;
    }
    // In ascending size, so the history only grows.
    for (const int n : kTamanhos) {
        benchmark::RegisterBenchmark("PrimeiraPagina", PrimeiraPagina)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("PrimeiraPaginaTodas", PrimeiraPaginaTodas)->Arg(n)->Unit(benchmark::kMillisecond);
    }
    MedeDisco();
    Medianas medianas;
    benchmark::RunSpecifiedBenchmarks(&medianas);
    benchmark::Shutdown();
    if (!g_erro.isEmpty())
        std::fprintf(stderr, "a page came back wrong: %s\n", qPrintable(g_erro));

    bool dentro = true;
    for (const int n : kTamanhos)
        for (const char *nome : {"PrimeiraPagina/", "PrimeiraPaginaTodas/"})
            dentro = InformaOrcamento(nome + std::to_string(n), medianas, kOrcamentoMs * 1e6, "ms", MedidaTempo::Real,
                                      &g_escritas[nome + std::to_string(n)]) &&
                     dentro;
    DM = nullptr;
    delete g_dm;
    return !g_erro.isEmpty() ? 1 : dentro ? 0 : 2;
}
