// How the checkout reads a typed code and decides a price: the rules
// without a screen, shared by the sale screen and the price check.
#include "sale/rules/RegrasCodigo.h"
#include "sale/rules/RegrasPreco.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Runs the code and price rules over tables of cases, with no screen or database. The first half
// follows a typed text: split into quantity, code and price, tested for being sellable, read as a
// scale label, then taken as product code or bar code. The second half picks the price columns and
// decides price and promotion for a given moment. The cases share no state and may run in any
// order. Expected amounts are written as text and go through V.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// Reads an amount from text, since a double cannot hold 4.99 exactly. The parse result is
// dereferenced unchecked, so pass only well-formed numbers with a decimal point.
Currency V(const char *texto)
{
    return *Currency::parse(QString::fromLatin1(texto));
}

} // namespace

TEST(RegrasCodigo, EntradaDoCampoDeCodigo)
{
    struct Caso {
        const char *texto;
        // Whether the station accepts a price after "-". With it off, "41-3.50" stays whole as the
        // code.
        bool precoNoCodigo;
        const char *codigo;
        const char *quantidade; // nullptr: no quantity given
        const char *valor;
        // No row sets more than one of these: an entry is reported with a single reason for
        // refusal.
        bool naoInformado, quantidadeInvalida, valorInvalido;
    };
    // "1,5*41" gives quantity 1.5 and code 41; comma and point both work. A refused quantity still
    // returns the code but counts as not given. "0,0005" passes because it rounds to 0.001, yet it
    // is returned as typed, unrounded.
    const Caso casos[] = {
        {"3*7891234000071", false, "7891234000071", "3", "0", false, false, false},
        {"1,5*41", false, "41", "1.5", "0", false, false, false},
        {"0.25*41", false, "41", "0.25", "0", false, false, false},
        {"7891234000071", false, "7891234000071", nullptr, "0", false, false, false},
        {"3*", false, "", nullptr, "0", true, false, false},
        {"0*41", false, "41", nullptr, "0", false, true, false},
        {"-2*41", false, "41", nullptr, "0", false, true, false},
        {"abc*41", false, "41", nullptr, "0", false, true, false},
        // Recorded with three decimals: 0,0001 would be an item of nothing.
        {"0,0001*43", false, "43", nullptr, "0", false, true, false},
        {"0,0004*43", false, "43", nullptr, "0", false, true, false},
        {"0,0005*43", false, "43", "0.0005", "0", false, false, false},
        // A price after "-" only where the station allows it.
        {"41-3.50", true, "41", nullptr, "3.5", false, false, false},
        {"41-3,50", true, "41", nullptr, "3.5", false, false, false},
        {"41-3.50", false, "41-3.50", nullptr, "0", false, false, false},
        {"41-x", true, "41", nullptr, "0", false, false, true},
        {"2*41-1.99", true, "41", "2", "1.99", false, false, false},
        // A code of 15 characters keeps its digits.
        {"7891234000071AB", false, "7891234000071", nullptr, "0", false, false, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        const EntradaCodigo e = InterpretaEntrada(QString::fromLatin1(c.texto), c.precoNoCodigo);
        EXPECT_EQ(e.codigo, QString::fromLatin1(c.codigo));
        EXPECT_EQ(e.quantidadeDada, c.quantidade != nullptr);
        // The quantity is compared only when one is expected; its value in the other rows is left
        // open.
        if (c.quantidade)
            EXPECT_EQ(e.quantidade, V(c.quantidade));
        // 0 is expected both when no price was typed and when it could not be read, as in "41-x".
        // valorInvalido tells the two apart.
        EXPECT_EQ(e.valorDigitado, V(c.valor));
        EXPECT_EQ(e.produtoNaoInformado, c.naoInformado);
        EXPECT_EQ(e.quantidadeInvalida, c.quantidadeInvalida);
        EXPECT_EQ(e.valorInvalido, c.valorInvalido);
    }
}

// What the item is recorded with and charged must be above 0: the quantity
// at three decimals, the amount in cents.
TEST(RegrasCodigo, ItemQueArredondaParaNadaNaoEVendido)
{
    struct Caso {
        const char *quantidade, *valor;
        // truncar cuts the amount to cents instead of rounding it: 0.002 x 4.99 = 0.00998 is
        // charged 0.01 rounded, but 0.00 truncated.
        bool truncar, vendavel;
    } casos[] = {{"1", "4.99", false, true},      {"0.0001", "4.99", false, false}, {"0.0004", "59.90", false, false},
                 {"0.0005", "59.90", false, true}, {"0.001", "4.99", false, false},  {"0.001", "5", false, true},
                 {"0.001", "5", true, false},      {"0.002", "4.99", true, false},   {"0.002", "4.99", false, true},
                 {"0", "4.99", false, false},      {"-1", "4.99", false, false},     {"1", "0.004", false, false}};
    // Quantity and amount can each refuse the item. 0.0004 x 59.90 would come to 0.02, but the
    // quantity is recorded as 0.000; 0.001 x 4.99 has a valid quantity, but its 0.00499 rounds to
    // 0.00.
    for (const Caso &c : casos)
        EXPECT_EQ(ItemVendavel(V(c.quantidade), V(c.valor), c.truncar), c.vendavel)
            << c.quantidade << " x " << c.valor << (c.truncar ? " truncado" : "");
    // A fourth decimal of 5 rounds up, which is also why 0.0005 sells above: it becomes 0.001.
    EXPECT_EQ(QuantidadeGravada(V("1.3335")), V("1.334"));
}

TEST(RegrasCodigo, EtiquetaDeBalanca)
{
    struct Caso {
        const char *codigo;
        // tamanho is the number of digits in the product part. precoPeso 0 reads the value as a
        // price with two decimals; 1 and 2 read it as a weight with three.
        int tamanho, precoPeso;
        bool valida;
        const char *chave, *valor;
    };
    // With five product digits, "2001230045670" splits as 2, 00123, 0, 04567, 0, giving 45.67 or
    // 4.567. The value keeps its place whatever the size of the product part, and the key keeps
    // its leading zeros. Spaces around the label are ignored.
    const Caso casos[] = {
        // "2 0123 00 01234 5": a price of 12,34 or a weight of 1,234 kg.
        {"2012300012345", 4, 0, true, "0123", "12.34"},
        {"2012300012345", 4, 1, true, "0123", "1.234"},
        {"2001230045670", 5, 0, true, "00123", "45.67"},
        {"2001230045670", 5, 2, true, "00123", "4.567"},
        // Not labels: the wrong length, another first digit, a letter
        // (read as a plain code instead of failing on the number).
        {"201230001234", 4, 0, false, "", "0"},
        {"7891234000071", 4, 0, false, "", "0"},
        {"20123000A2345", 4, 0, false, "", "0"},
        {" 2012300012345 ", 4, 0, true, "0123", "12.34"},
    };
    for (const Caso &c : casos) {
        // The same label appears under two kinds, so the code alone would not identify the failing
        // row.
        SCOPED_TRACE(std::string(c.codigo) + " precoPeso " + std::to_string(c.precoPeso));
        const EtiquetaBalanca e = LeEtiquetaBalanca(QString::fromLatin1(c.codigo), c.tamanho, c.precoPeso);
        EXPECT_EQ(e.valida, c.valida);
        EXPECT_EQ(e.chave, QString::fromLatin1(c.chave));
        EXPECT_EQ(e.valor, V(c.valor));
    }
}

TEST(RegrasCodigo, CodigoDoProdutoOuCodigoDeBarras)
{
    struct Caso {
        const char *chave;
        bool consultaPorCodigo, porCodigo;
        int codigo;
    };
    // "41" with the setting off still converts to 41, because only the choice of search depends on
    // the setting. "99999999999" is searched by code although it does not fit an int; it converts
    // to 0.
    const Caso casos[] = {
        {"41", true, true, 41},
        {"41", false, false, 41},
        {"0123", true, true, 123},
        {"7891234000071", true, false, 0},   // 13 digits: a bar code
        {"I41", true, false, 0},
        {"41A", true, false, 0},
        {"", true, false, 0},
        {"99999999999", true, true, 0},      // beyond a product code: nothing
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.chave);
        EXPECT_EQ(PesquisaPorCodigoProduto(QString::fromLatin1(c.chave), c.consultaPorCodigo), c.porCodigo);
        EXPECT_EQ(CodigoProdutoDaChave(QString::fromLatin1(c.chave)), c.codigo);
    }
}

TEST(RegrasPreco, ColunasDePreco)
{
    struct Caso {
        const char *tipo, *tipo2;
        bool prazo, atacado;
        const char *p1, *p2;
    };
    // Names match in any case and come back in capitals. An empty, "NENHUM" or unknown second
    // column repeats the first, and an unknown first column becomes VALOR_PRO. The wholesale flag
    // moves each column to its own wholesale counterpart.
    const Caso casos[] = {
        {"VALOR_PRO", "", false, false, "VALOR_PRO", "VALOR_PRO"},
        {"valor_pro", "NENHUM", false, false, "VALOR_PRO", "VALOR_PRO"},
        {"VALOR_PRO", "PRECO_PRAZO_PRO", false, false, "VALOR_PRO", "PRECO_PRAZO_PRO"},
        {"VALOR_PRO", "", true, false, "PRECO_PRAZO_PRO", "PRECO_PRAZO_PRO"},
        {"VALOR_PRO", "PRECO_PRAZO_PRO", false, true, "VALOR_ATACADO_PRO", "PRECO_PRAZO_ATACADO_PRO"},
        {"VALOR_ATACADO_PRO", "", false, false, "VALOR_ATACADO_PRO", "VALOR_ATACADO_PRO"},
        // Anything else never reaches the product queries.
        {"VALOR_PRO, (SELECT 1 FROM RDB$DATABASE)", "", false, false, "VALOR_PRO", "VALOR_PRO"},
        {"PRECO_CUSTO", "NOME_PRO", false, false, "VALOR_PRO", "VALOR_PRO"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tipo);
        const ColunasPreco r = EscolheColunasPreco(QString::fromLatin1(c.tipo), QString::fromLatin1(c.tipo2), c.prazo,
                                                   c.atacado);
        EXPECT_EQ(r.p1, QString::fromLatin1(c.p1));
        EXPECT_EQ(r.p2, QString::fromLatin1(c.p2));
    }
}

TEST(RegrasPreco, PromocoesEFatorDoTipoDeVenda)
{
    // 14/12/2026 is a Monday ("02"), 15/12 a Tuesday.
    const QDate segunda(2026, 12, 14), terca(2026, 12, 15);
    // Base product for the cases: 10 normally, 10.5 on the term table and 8 in promotion, hence
    // the expected discount of 2.
    PrecoProduto semana;
    semana.valor = V("10");
    semana.precoPrazo = V("10.5");
    semana.promocao = V("8");
    semana.diasSemana = QStringLiteral("02,06");
    semana.horaInicial = QTime(8, 0);
    semana.horaFinal = QTime(12, 0);

    // The copy keeps the hours 8:00 to 12:00, yet its case at 23:00 expects the promotion: hours
    // do not limit a dated promotion, which holds through its last day.
    PrecoProduto datada = semana;
    datada.diasSemana.clear();
    datada.terminoPromocao = segunda;

    PrecoProduto semPromocional = semana; // weekdays set, no promotional price
    semPromocional.promocao = Currency();
    // 12 against a price of 10 would be a discount of -2; the promotion must be ignored instead.
    PrecoProduto promocionalMaior = semana;
    promocionalMaior.promocao = V("12");

    // quantidadeMaxima stays unset, and one unit is still granted: 10 - 9 = 1 of discount.
    PromocaoQuantidade porQuantidade;
    porQuantidade.existe = true;
    porQuantidade.valorPromocional = V("9");

    struct Caso {
        const char *nome;
        // A reference to one of the products above, so these must outlive the table, and changing
        // one later changes its rows.
        const PrecoProduto &produto;
        QDateTime agora;
        bool prazo;
        double fator;
        const char *unitario, *desconto, *exibido;
        bool promocao;
        // Kept last with a default, so that rows without a quantity promotion can leave it out.
        PromocaoQuantidade qtd = {};
    };
    // The unit price stays at 10 and the promotion is reported apart, as a discount. The factor
    // acts on the unit price (10 x 1.10 = 11) but not on the displayed one. The term table gets no
    // promotion even at a time when the normal table has it.
    const Caso casos[] = {
        {"dia e hora da promoção", semana, QDateTime(segunda, QTime(10, 0)), false, 1.0, "10", "2", "10", true},
        {"hora final, ao minuto", semana, QDateTime(segunda, QTime(12, 0)), false, 1.0, "10", "2", "10", true},
        {"depois da hora", semana, QDateTime(segunda, QTime(12, 1)), false, 1.0, "10", "0", "10", false},
        {"antes da hora", semana, QDateTime(segunda, QTime(7, 59)), false, 1.0, "10", "0", "10", false},
        {"outro dia", semana, QDateTime(terca, QTime(10, 0)), false, 1.0, "10", "0", "10", false},
        {"datada no último dia", datada, QDateTime(segunda, QTime(23, 0)), false, 1.0, "10", "2", "10", true},
        {"datada vencida", datada, QDateTime(terca, QTime(0, 1)), false, 1.0, "10", "0", "10", false},
        {"dias sem preço promocional", semPromocional, QDateTime(segunda, QTime(10, 0)), false, 1.0, "10", "0", "10",
         false},
        {"promocional acima do preço", promocionalMaior, QDateTime(segunda, QTime(10, 0)), false, 1.0, "10", "0", "10",
         false},
        {"fator 1,10", semana, QDateTime(terca, QTime(10, 0)), false, 1.10, "11", "0", "10", false},
        {"tabela a prazo sem promoção", semana, QDateTime(segunda, QTime(10, 0)), true, 1.0, "10.5", "0", "10.5",
         false},
        {"por quantidade", semana, QDateTime(terca, QTime(10, 0)), false, 1.0, "10", "1", "10", true, porQuantidade},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        ContextoPreco ctx;
        ctx.tabelaPrazo = c.prazo;
        ctx.fator = c.fator;
        ctx.agora = c.agora;
        ctx.quantidade = V("1");
        const PrecoItem r = DecidePreco(7, c.produto, c.qtd, ctx);
        EXPECT_EQ(r.valorUnitario, V(c.unitario));
        EXPECT_EQ(r.descontoPromocao, V(c.desconto));
        EXPECT_EQ(r.valorExibido, V(c.exibido));
        EXPECT_EQ(r.promocao, c.promocao);
    }
}

TEST(RegrasPreco, PromocaoPorQuantidadeComMaximoPorVenda)
{
    PromocaoQuantidade q;
    q.existe = true;
    q.valorPromocional = V("9");
    q.quantidadeMaxima = V("3");
    ContextoPreco ctx;
    ctx.itensLidos = true;
    // Only the promotional units of product 7 count towards the maximum: 2 + 1 = 3 just fits.
    // Counting product 8's five units would give 8 and refuse it.
    ctx.itens = {{7, V("2"), true}, {8, V("5"), false}};
    ctx.quantidade = V("1");
    EXPECT_TRUE(PromocaoQuantidadeConcedida(7, V("10"), q, ctx));
    ctx.quantidade = V("2"); // 2 already in promotion + 2 > 3
    EXPECT_FALSE(PromocaoQuantidadeConcedida(7, V("10"), q, ctx));
    // A promotional price not below the price grants nothing.
    q.valorPromocional = V("10");
    // Back to a quantity that fits the maximum, so the price alone can cause the refusal.
    ctx.quantidade = V("1");
    EXPECT_FALSE(PromocaoQuantidadeConcedida(7, V("10"), q, ctx));
}
