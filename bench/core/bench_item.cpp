// Item entry look-ups of the central data module on a demo shop grown to
// 100,000 products (each with stock in one or two locations), in the
// embedded database:
//   - ItemLookup: bar code -> product code (BuscaCodigoProduto), the sale
//     type's price factor (TabelaPreco) and the stock (BuscaEstoqueProduto),
//     each in its own transaction as the program runs them;
//   - ItemLookupAndRow: the same plus the item row written and committed;
//   - TaxPerItem: the IBPT burden of an item from a 10,000-line table kept
//     in memory (BuscaTaxImposto).
// Budget: the whole item entry under 2 ms. The summary prints the medians
// against it; the exit code is 2 when the look-up is over.

#include <benchmark/benchmark.h>

#include "bench/BenchArgs.h"

#include <cstdio>
#include <map>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/Globais.h"
#include "core/Tributos.h"
#include "core/UDM.h"
#include "platform/db/Query.h"
#include "platform/db/Script.h"
#include "platform/db/Transaction.h"

using namespace pdv::db;

namespace {

constexpr int kProdutos = 100000;
constexpr int kPrimeiro = 1000; // above the demo's codes
constexpr double kOrcamentoMs = 2.0;

TDM *g_dm = nullptr;

QString CodigoBarra(int cod)
{
    // EAN-13 "789" + 9 digits + check digit.
    const QString base = QStringLiteral("789%1").arg(cod, 9, 10, QLatin1Char('0'));
    int soma = 0;
    for (int i = 11, peso = 3; i >= 0; --i, peso = 4 - peso)
        soma += (base.at(i).unicode() - '0') * peso;
    return base + QChar('0' + (10 - soma % 10) % 10);
}

struct Chaves {
    uint32_t estado = 12345;
    int proxima()
    {
        estado = estado * 1664525u + 1013904223u;
        return kPrimeiro + int(estado % kProdutos);
    }
};

void CriaBase(const QString &pasta)
{
    const QString caminho = QDir(pasta).filePath(QStringLiteral("item.fdb"));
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
    iCodCaixa = 1;
    iCodUsuario = 1;
    sEstadoEmpresa = QStringLiteral("GO");

    Transaction tr(&g_dm->IBDatabase);
    Query pro(&g_dm->IBDatabase, &tr);
    pro.setSQL(QStringLiteral("INSERT INTO PRODUTO (COD_PRO, CODIGO_BARRA_PRO, NOME_PRO, DESC_CUPOM, VALOR_PRO, "
                              "COD_NCM, COD_TRIBUTACAO) VALUES (:COD, :BARRA, :NOME, :NOME, :VALOR, :NCM, 1)"));
    Query est(&g_dm->IBDatabase, &tr);
    est.setSQL(QStringLiteral("INSERT INTO ESTOQUE (COD_PRO, CODIGO_LOCAL_ESTOQUE, COD_EMP, ESTOQUE) "
                              "VALUES (:COD, :LOCAL, 1, :QTD)"));
    for (int i = 0; i < kProdutos; ++i) {
        const int cod = kPrimeiro + i;
        pro.paramByName(QStringLiteral("COD")).setInteger(cod);
        pro.paramByName(QStringLiteral("BARRA")).setString(CodigoBarra(cod));
        pro.paramByName(QStringLiteral("NOME")).setString(QStringLiteral("PRODUTO DE TESTE %1").arg(cod));
        pro.paramByName(QStringLiteral("VALOR")).setCurrency(Currency::fromRaw(10000 + (cod % 5000) * 10));
        pro.paramByName(QStringLiteral("NCM")).setString(QStringLiteral("%1").arg(10000000 + (cod % 10000) * 7));
        pro.execSQL();
        for (int local = 1; local <= 1 + cod % 2; ++local) {
            est.paramByName(QStringLiteral("COD")).setInteger(cod);
            est.paramByName(QStringLiteral("LOCAL")).setInteger(local);
            est.paramByName(QStringLiteral("QTD")).setCurrency(Currency::fromInt(cod % 97));
            est.execSQL();
        }
    }
    tr.commit();
    Query tpv(&g_dm->IBDatabase, &tr);
    tpv.setSQL(QStringLiteral("UPDATE TIPO_VENDA SET ACRESCIMO_TPV = 10, DESCONTO_TPV = 5 WHERE COD_TPV = 1"));
    tpv.execSQL();
    tpv.setSQL(QStringLiteral("INSERT INTO VENDAS (COD_VEN, DATA_VEN, COD_EMP, COD_CAI) VALUES (1, CURRENT_DATE, 1, 1)"));
    tpv.execSQL();
    tr.commit();

    // An IBPT table of 10,000 NCM codes in the working folder.
    QFile f(QDir(pasta).filePath(QStringLiteral("TabelaIBPTaxGO25.2.C.csv")));
    f.open(QIODevice::WriteOnly);
    f.write("codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;"
            "vigenciafim;chave;versao;fonte\r\n");
    for (int i = 0; i < 10000; ++i)
        f.write(QStringLiteral("%1;;0;Item %2;13,45;16,10;18,00;0,00;01/01/2026;30/06/2026;K;25.2.C;IBPT\r\n")
                    .arg(10000000 + i * 7)
                    .arg(i)
                    .toLatin1());
    f.close();
    QDir::setCurrent(pasta);
    DefineVersaoIBPT([] { return QStringLiteral("25.2.C"); });
}

void Consulta(const QString &barra, int esperado)
{
    const int cod = g_dm->BuscaCodigoProduto(barra);
    g_dm->TabelaPreco(1);
    const Currency estoque = g_dm->BuscaEstoqueProduto(cod, iCodEmpresa);
    if (cod != esperado)
        throw std::runtime_error("produto errado");
    benchmark::DoNotOptimize(estoque);
    benchmark::DoNotOptimize(fFatorAcrescimoTPV);
}

void ItemLookup(benchmark::State &state)
{
    Chaves chaves;
    for (auto _ : state) {
        state.PauseTiming();
        const int cod = chaves.proxima();
        const QString barra = CodigoBarra(cod);
        state.ResumeTiming();
        Consulta(barra, cod);
    }
}

void ItemLookupAndRow(benchmark::State &state)
{
    Chaves chaves;
    Transaction tr(&g_dm->IBDatabase);
    Query item(&g_dm->IBDatabase, &tr);
    item.setSQL(QStringLiteral("INSERT INTO ITENS_VENDA (COD_VEN, ORDEM, COD_PRO, COD_EMP, QUANT, VALOR) "
                               "VALUES (1, :ORDEM, :COD, 1, 1, :VALOR)"));
    static int ordem = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int cod = chaves.proxima();
        const QString barra = CodigoBarra(cod);
        state.ResumeTiming();
        Consulta(barra, cod);
        tr.startTransaction();
        item.paramByName(QStringLiteral("ORDEM")).setInteger(++ordem);
        item.paramByName(QStringLiteral("COD")).setInteger(cod);
        item.paramByName(QStringLiteral("VALOR")).setCurrency(Currency::fromInt(10));
        item.execSQL();
        tr.commit();
    }
}

void TaxPerItem(benchmark::State &state)
{
    BuscaTaxImposto(QStringLiteral("10000000"), 0); // loads the table once
    Chaves chaves;
    for (auto _ : state) {
        const double t = BuscaTaxImposto(QString::number(10000000 + (chaves.proxima() % 10000) * 7), 0);
        if (t != 31.45)
            throw std::runtime_error("aliquota errada");
    }
}

class Resumo : public RelatorioMedianas {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nItem entry with %d products (budget %.1f ms for the whole entry):\n", kProdutos, kOrcamentoMs);
        for (const auto &[nome, ms] : medianas)
            std::printf("  %-18s median %8.3f ms  (%5.1f%% of the budget)\n", nome.c_str(), ms,
                        100.0 * ms / kOrcamentoMs);
    }
};

} // namespace

BENCHMARK(ItemLookup)->Unit(benchmark::kMicrosecond);
BENCHMARK(ItemLookupAndRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(TaxPerItem)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    IniciaBenchmark(argc, argv);

    QTemporaryDir pasta;
    try {
        std::fprintf(stderr, "building the database of %d products...\n", kProdutos);
        CriaBase(pasta.path());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "could not make the benchmark database: %s\n", e.what());
        return 1;
    }
    Resumo resumo;
    benchmark::RunSpecifiedBenchmarks(&resumo);
    benchmark::Shutdown();
    const auto it = resumo.medianas.find("ItemLookup");
    const bool dentro = it == resumo.medianas.end() || it->second <= kOrcamentoMs;
    DM = nullptr;
    delete g_dm;
    return dentro ? 0 : 2;
}
