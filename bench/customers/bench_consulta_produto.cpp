// The product look-up by keywords on the demo shop grown to 100,000
// products: the time from "Pesquisar" to the first screen of results (the
// search prepared and its first page read, as the look-up's grid reads it).
// Texts of five kinds: a word one product in ten holds, two words in their
// order, a piece inside a word, a word only one product holds, and a word
// no product holds.
//
// Budget: 20 ms wall clock for the first page, for every kind.

#include "bench/customers/BaseConsulta.h"
#include "customers_products/rules/PesquisaProdutos.h"

using namespace pdv::db;

namespace {

constexpr int kProdutos = 100000;
constexpr int kPrimeiro = 1000; // above the demo's codes
constexpr int kPagina = 60;     // rows of the look-up's first page
constexpr double kOrcamentoMs = 20.0;

// Names "<kind> <brand> <variant> <size> Pnnnnn": ten kinds, ten brands,
// seven variants and a word of each product's own. The table's trigger
// writes each product's index words.
void Carrega(Database &banco)
{
    constexpr int kBloco = 20000;
    for (int de = kPrimeiro; de < kPrimeiro + kProdutos; de += kBloco) {
        banco.executeImmediate(QStringLiteral(R"(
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
    PesquisaProdutos pesquisa(&DM->IBDatabase, &DM->IBTransaction);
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

consulta_bench::Caso Caso(const char *nome, const char *texto, int minimo)
{
    return {nome, [texto, minimo](benchmark::State &s) { PrimeiraPagina(s, texto, minimo); }};
}

} // namespace

int main(int argc, char **argv)
{
    return consulta_bench::Roda(argc, argv, "100000 products",
                                {QStringLiteral("IX_PRODUTO_PALAVRAS"), QStringLiteral("IX_PRODUTO_PALAVRAS_PRO")},
                                Carrega,
                                {Caso("ProductWord/common", "DETERGENTE", kPagina),
                                 Caso("ProductWord/pair", "ARROZ INTEGRAL", kPagina),
                                 Caso("ProductWord/inside", "AMPEIR", kPagina), Caso("ProductWord/unique", "P54321", 1),
                                 Caso("ProductWord/none", "XYZW", 0)},
                                kOrcamentoMs);
}
