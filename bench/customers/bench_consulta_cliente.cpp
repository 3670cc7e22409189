// The customer look-up by a word of the name on the demo shop grown to
// 100,000 customers: the time from "Pesquisar" to the first screen of
// results (the search prepared and its first page read, as the look-up's
// grid reads it). Words of three kinds: a surname one customer in ten holds,
// a first name and surname pair, and a word only one customer holds; each
// also typed as the middle of a word.
//
// Budget: 20 ms wall clock for the first page, for every kind.

#include "bench/customers/BaseConsulta.h"
#include "customers_products/rules/PesquisaClientes.h"

using namespace pdv::db;

namespace {

constexpr int kClientes = 100000;
constexpr int kPrimeiro = 1000; // above the demo's codes
constexpr int kPagina = 60;     // rows of the look-up's first page
constexpr double kOrcamentoMs = 20.0;

// Names "<first> <surname> <surname> Wnnnnn": ten first names, ten
// surnames, and a word of each customer's own. The table's trigger writes
// each customer's index words.
void Carrega(Database &banco)
{
    constexpr int kBloco = 20000;
    for (int de = kPrimeiro; de < kPrimeiro + kClientes; de += kBloco) {
        banco.executeImmediate(QStringLiteral(R"(
EXECUTE BLOCK AS
DECLARE I INTEGER;
BEGIN
  I = %1;
  WHILE (I < %2) DO
  BEGIN
    INSERT INTO CLIENTE (COD_CLI, NOME_CLI, FJ_CLI, TIPO_CREDITO_CLI, COD_CON, ATIVO_CLI, BLOQUEADO_CLI, TELRES_CLI)
    VALUES (:I,
      DECODE(MOD(:I, 10), 0, 'MARIA', 1, 'JOSE', 2, 'ANA', 3, 'JOAO', 4, 'ANTONIO', 5, 'FRANCISCA', 6, 'CARLOS',
             7, 'PAULO', 8, 'LUCAS', 'JULIANA') || ' ' ||
      DECODE(MOD(:I / 10, 10), 0, 'SILVA', 1, 'SANTOS', 2, 'OLIVEIRA', 3, 'SOUZA', 4, 'RODRIGUES', 5, 'FERREIRA',
             6, 'ALVES', 7, 'PEREIRA', 8, 'LIMA', 'GOMES') || ' ' ||
      DECODE(MOD(:I / 100, 7), 0, 'COSTA', 1, 'RIBEIRO', 2, 'MARTINS', 3, 'CARVALHO', 4, 'ALMEIDA', 5, 'LOPES',
             'SOARES') || ' W' || :I,
      'F', 'PR', 1, 'S', 'N', '62' || (30000000 + :I));
    I = I + 1;
  END
END)")
                                   .arg(de)
                                   .arg(std::min(de + kBloco, kPrimeiro + kClientes)));
    }
}

// The look-up's search of a keyword and its first page, as "Pesquisar" runs it.
void PrimeiraPagina(benchmark::State &state, const char *texto, int minimo)
{
    PesquisaClientes pesquisa(&DM->IBDatabase, &DM->IBTransaction);
    for (auto _ : state) {
        QString recusa;
        if (!pesquisa.Prepara(10, CliPalavraChave, QString::fromLatin1(texto), recusa)) {
            state.SkipWithError("the look-up refused the text");
            break;
        }
        ResultSetPtr linhas = pesquisa.Le(1, kPagina);
        if (!linhas || int(linhas->rows.size()) < minimo) {
            state.SkipWithError("too few customers found: the database was not grown");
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
    return consulta_bench::Roda(argc, argv, "100000 customers",
                                {QStringLiteral("IX_CLIENTE_PALAVRAS"), QStringLiteral("IX_CLIENTE_PALAVRAS_CLI")},
                                Carrega,
                                {Caso("CustomerWord/common", "OLIVEIRA", kPagina),
                                 Caso("CustomerWord/pair", "MARIA SOUZA", kPagina),
                                 Caso("CustomerWord/inside", "IBEIR", kPagina),
                                 Caso("CustomerWord/unique", "W54321", 1), Caso("CustomerWord/none", "XYZW", 0)},
                                kOrcamentoMs);
}
