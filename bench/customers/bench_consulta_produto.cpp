// The product look-up by keywords on the demo shop grown to 100,000
// products: the time from "Pesquisar" to the first screen of results (the
// search prepared and its first page read, as the look-up's grid reads it).
// Texts of five kinds: a word one product in ten holds, two words in their
// order, a piece inside a word, a word only one product holds, and a word
// no product holds.
//
// Budget: 20 ms wall clock for the first page, for every kind.

#include <benchmark/benchmark.h>

#include "bench/BenchArgs.h"

#include <cstdio>
#include <stdexcept>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "core/Globais.h"
#include "core/UDM.h"
#include "customers_products/rules/PesquisaProdutos.h"
#include "platform/db/Script.h"

using namespace pdv::db;

namespace {

constexpr int kProdutos = 100000;
constexpr int kPrimeiro = 1000; // above the demo's codes
constexpr int kPagina = 60;     // rows of the look-up's first page
constexpr double kOrcamentoMs = 20.0;

TDM *g_dm = nullptr;

void CriaBase(const QString &pasta)
{
    const QString caminho = QDir(pasta).filePath(QStringLiteral("produtos.fdb"));
    const QString fonte = QStringLiteral(PDV_SOURCE_DIR);
    createDatabaseFromScripts(caminho, {fonte + QStringLiteral("/db/schema"), fonte + QStringLiteral("/db/demo")});
    g_dm = new TDM;
    DM = g_dm;
    const QStringList p = {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey"),
                           QStringLiteral("lc_ctype=WIN1252")};
    for (Database *b : {&g_dm->IBDatabase, &g_dm->IBDatabaseServer}) {
        b->setDatabaseName(caminho);
        b->setParams(p);
        b->open();
    }
    iCodEmpresa = 1;
    // Names "<kind> <brand> <variant> <size> Pnnnnn": ten kinds, ten brands,
    // seven variants and a word of each product's own. The name-word index
    // is kept by the table's trigger, as for products registered one by one.
    constexpr int kBloco = 20000;
    for (int de = kPrimeiro; de < kPrimeiro + kProdutos; de += kBloco) {
        g_dm->IBDatabase.executeImmediate(QStringLiteral(R"(
EXECUTE BLOCK AS
DECLARE I INTEGER;
BEGIN
  I = %1;
  WHILE (I < %2) DO
  BEGIN
    INSERT INTO PRODUTO (COD_PRO, CODIGO_BARRA_PRO, NOME_PRO, DESC_CUPOM, CODIGO_UNIDADE_SAIDA, VALOR_PRO, ATIVO_PRO)
    VALUES (:I, '789' || (1000000000 + :I),
      DECODE(MOD(:I, 10), 0, 'ARROZ', 1, 'FEIJAO', 2, 'MACARRAO', 3, 'BISCOITO', 4, 'SABONETE', 5, 'DETERGENTE',
             6, 'REFRIGERANTE', 7, 'CAFE', 8, 'ACUCAR', 'OLEO') || ' ' ||
      DECODE(MOD(:I / 10, 10), 0, 'BOM', 1, 'SUPREMO', 2, 'CAMPEIRO', 3, 'DONA', 4, 'NATURAL', 5, 'PRIMOR',
             6, 'IDEAL', 7, 'REAL', 8, 'FAMILIA', 'TOP') || ' ' ||
      DECODE(MOD(:I / 100, 7), 0, 'TIPO 1', 1, 'INTEGRAL', 2, 'TRADICIONAL', 3, 'LIGHT', 4, 'ESPECIAL', 5, 'PREMIUM',
             'ECONOMICO') || ' ' || (1 + MOD(:I, 5)) || 'KG P' || :I,
      'PRODUTO ' || :I, 1, 9.99, 'S');
    I = I + 1;
  END
END)")
                                              .arg(de)
                                              .arg(std::min(de + kBloco, kPrimeiro + kProdutos)));
    }
}

// The look-up's search of a keyword text and its first page, as "Pesquisar" runs it.
void PrimeiraPagina(benchmark::State &state, const char *texto, int minimo)
{
    PesquisaProdutos pesquisa(&g_dm->IBDatabase, &g_dm->IBTransaction);
    FiltroProdutos filtro;
    filtro.criterio = ProPalavraChave;
    filtro.texto = QString::fromLatin1(texto);
    for (auto _ : state) {
        pesquisa.Prepara(filtro);
        ResultSetPtr linhas = pesquisa.Le(1, kPagina);
        if (!linhas || int(linhas->rows.size()) < minimo) {
            state.SkipWithError("too few products found: the database was not grown");
            break;
        }
        benchmark::DoNotOptimize(linhas);
    }
}

struct Caso {
    const char *nome, *texto;
    int minimo;
};
const Caso kCasos[] = {
    {"ProductWord/common", "DETERGENTE", kPagina},
    {"ProductWord/pair", "ARROZ INTEGRAL", kPagina},
    {"ProductWord/inside", "AMPEIR", kPagina},
    {"ProductWord/unique", "P54321", 1},
    {"ProductWord/none", "XYZW", 0},
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    IniciaBenchmark(argc, argv);
    QTemporaryDir pasta;
    try {
        if (!pasta.isValid())
            throw std::runtime_error("no temporary folder");
        std::fprintf(stderr, "creating the demo database with %d products...\n", kProdutos);
        CriaBase(pasta.path());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "could not make the benchmark database: %s\n", e.what());
        return 1;
    }
    for (const Caso &c : kCasos)
        benchmark::RegisterBenchmark(c.nome, [c](benchmark::State &s) { PrimeiraPagina(s, c.texto, c.minimo); })
            ->Unit(benchmark::kMillisecond);

    Medianas medianas;
    benchmark::RunSpecifiedBenchmarks(&medianas);
    benchmark::Shutdown();
    bool dentro = true;
    for (const Caso &c : kCasos)
        dentro = InformaOrcamento(c.nome, medianas, kOrcamentoMs * 1e6, "ms") && dentro;
    DM = nullptr;
    delete g_dm;
    return dentro ? 0 : 2;
}
