/*
 * Turns a typed or scanned code into a product by running up to three prepared queries, and reads
 * the quantity promotion and tax index that go with it. ResolveCodigo picks the query order; each
 * query builder shares its column list and grouping with the others, and Le copies the row into
 * ProdutoEncontrado. The lookups run inside Leitura, which ends the shared transaction before the
 * result is returned, so results are plain values that do not depend on an open query.
 * PrecoDaColuna goes through the data module instead.
 */
#include "sale/rules/ProdutoVenda.h"

#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/untFuncoes.h"

using pdv::core::Comando;
using pdv::core::DesfazTransacao;
using pdv::db::Query;

namespace {

// The product queries answer with the same columns whichever found the
// product. P1 and P2 come from ColunaPrecoSegura only. The bar code is
// compared upper-cased, which an expression index serves.
QString Colunas(const ColunasPreco &c)
{
    // Column names cannot be bound as query parameters, so the two price columns are put into the
    // text itself. Their aliases VALOR_PRO and PRECO_PRAZO_PRO stay fixed, which lets Le read the
    // row whichever columns the sale uses.
    return QStringLiteral(
               "SELECT P.COD_PRO, P.COD_NCM, P.CEST, P.DESC_CUPOM, P.PROMOCAO_PRO, P.%1 VALOR_PRO, "
               "P.PERMITE_ALTERAR_PRECO_PDV, P.ICMS_CF_EST, P.PRODUTO_PESADO_PRO, P.%2 PRECO_PRAZO_PRO, "
               "P.CODIGO_BARRA_PRO, U.DESCRICAO, P.BLOQUEIA_VENDA_CUPOM, P.DATA_TERMINO_PROMOCAO, "
               "SUM(E.ESTOQUE) ESTOQUE, P.DIA_SEMANA_PROMOCAO, P.HORA_INICIAL_PROMOCAO HORAINI, "
               "P.HORA_FINAL_PROMOCAO HORAFIM ")
        .arg(ColunaPrecoSegura(c.p1), ColunaPrecoSegura(c.p2));
}

QString Agrupamento(const ColunasPreco &c)
{
    // Because the stock is summed, SQL requires each selected column outside an aggregate to be
    // listed here. A column added to Colunas or SqlEmbalagem must be added here too, or the
    // statement is refused.
    return QStringLiteral(
               "GROUP BY P.DIA_SEMANA_PROMOCAO, P.HORA_INICIAL_PROMOCAO, P.HORA_FINAL_PROMOCAO, P.COD_PRO, "
               "P.COD_NCM, P.DESC_CUPOM, P.PROMOCAO_PRO, P.%1, P.%2, P.PERMITE_ALTERAR_PRECO_PDV, P.ICMS_CF_EST, "
               "P.PRODUTO_PESADO_PRO, P.CODIGO_BARRA_PRO, P.CEST, U.DESCRICAO, P.BLOQUEIA_VENDA_CUPOM, "
               "P.DATA_TERMINO_PROMOCAO")
        .arg(ColunaPrecoSegura(c.p1), ColunaPrecoSegura(c.p2));
}

// The company test sits in the ON clause, not in WHERE, so a product without a stock row for this
// company is still found, with a NULL sum. The unit is an inner join: a product whose unit code
// has no match is not found at all.
const QString kJuncao = QStringLiteral(
    "FROM PRODUTO P INNER JOIN UNIDADE_MEDIDA U ON (P.CODIGO_UNIDADE_SAIDA = U.CODIGO) "
    "LEFT JOIN ESTOQUE E ON (P.COD_PRO = E.COD_PRO) AND (E.COD_EMP = :CODEMP) ");

QString SqlCodigoBarra(const ColunasPreco &c)
{
    return Colunas(c) + kJuncao + QStringLiteral("WHERE UPPER(P.CODIGO_BARRA_PRO) = :CODBAR ") + Agrupamento(c);
}

QString SqlCodigoProduto(const ColunasPreco &c)
{
    return Colunas(c) + kJuncao + QStringLiteral("WHERE P.COD_PRO = :CODPRO ") + Agrupamento(c);
}

QString SqlEmbalagem(const ColunasPreco &c)
{
    // Package columns are wrapped in MAX because the shared GROUP BY lists none of them. With the
    // complement flag 'S', a product "AGUA" and a package "CX 12" give the description "AGUA CX
    // 12"; otherwise the description stays "AGUA". QUANT, which only this query returns, also
    // tells Le that a package was found.
    return QStringLiteral(
               "SELECT P.COD_PRO, MAX(EM.QUANT) QUANT, CASE MAX(EM.COMPLEMENTO_DESCRICAO) WHEN 'S' THEN "
               "P.DESC_CUPOM || ' ' || MAX(EM.DESCRICAO) ELSE P.DESC_CUPOM END AS DESC_CUPOM, P.COD_NCM, P.CEST, "
               "P.PROMOCAO_PRO, P.%1 VALOR_PRO, P.PERMITE_ALTERAR_PRECO_PDV, P.ICMS_CF_EST, P.PRODUTO_PESADO_PRO, "
               "P.%2 PRECO_PRAZO_PRO, P.CODIGO_BARRA_PRO, U.DESCRICAO, P.BLOQUEIA_VENDA_CUPOM, "
               "P.DATA_TERMINO_PROMOCAO, SUM(E.ESTOQUE) ESTOQUE, P.DIA_SEMANA_PROMOCAO, "
               "P.HORA_INICIAL_PROMOCAO HORAINI, P.HORA_FINAL_PROMOCAO HORAFIM "
               "FROM PRODUTO_EMBALAGENS EM INNER JOIN PRODUTO P ON (EM.COD_PRO = P.COD_PRO) "
               "INNER JOIN UNIDADE_MEDIDA U ON (P.CODIGO_UNIDADE_SAIDA = U.CODIGO) "
               "LEFT JOIN ESTOQUE E ON (P.COD_PRO = E.COD_PRO) AND (E.COD_EMP = :CODEMP) "
               "WHERE EM.CODIGO_BARRA = :CODBAR ")
               .arg(ColunaPrecoSegura(c.p1), ColunaPrecoSegura(c.p2)) +
           Agrupamento(c);
}

// Statements are kept prepared per text: the price columns change the text.
Query &ComandoProduto(const char *tipo, const ColunasPreco &c, const QString &sql)
{
    // Both price columns are part of the key: with p1 A and p2 B, the bar-code query is kept as
    // "ProdutoVenda.Barra.A.B". Without them, a sale using other columns could be given a
    // statement prepared for the wrong prices.
    const QByteArray chave = QByteArray("ProdutoVenda.") + tipo + '.' + c.p1.toLatin1() + '.' + c.p2.toLatin1();
    return Comando(*DM, chave.constData(), DM->IBDatabase, DM->IBTransaction, sql);
}

// Copies the first row into p and closes the query. With no row it returns false and leaves p
// untouched, so the caller can try the next search with the same object.
bool Le(Query &q, ProdutoEncontrado &p)
{
    q.open();
    if (q.isEmpty()) {
        q.close();
        return false;
    }
    const auto f = [&](const char *nome) { return q.fieldByName(QString::fromLatin1(nome)); };
    p.encontrado = true;
    p.codProduto = f("COD_PRO").asInteger();
    p.ncm = f("COD_NCM").asString();
    p.cest = f("CEST").asString();
    p.descricao = f("DESC_CUPOM").asString();
    p.descricaoVazia = p.descricao.trimmed().isEmpty();
    p.codigoBarra = f("CODIGO_BARRA_PRO").asString();
    p.unidade = f("DESCRICAO").asString().trimmed();
    // Kept apart from the value so that a product with no price recorded can be told from one
    // priced at 0.
    p.precoNulo = f("VALOR_PRO").isNull();
    p.preco.valor = f("VALOR_PRO").asCurrency();
    p.preco.precoPrazo = f("PRECO_PRAZO_PRO").asCurrency();
    p.preco.promocao = f("PROMOCAO_PRO").asCurrency();
    // A NULL date or time becomes an invalid QDate or QTime, so the price rules can tell "not set"
    // from a real value; the two promotion hours below follow the same rule.
    p.preco.terminoPromocao = f("DATA_TERMINO_PROMOCAO").isNull() ? QDate() : f("DATA_TERMINO_PROMOCAO").asDate();
    p.preco.diasSemana = f("DIA_SEMANA_PROMOCAO").asString();
    p.preco.horaInicial = f("HORAINI").isNull() ? QTime() : f("HORAINI").asTime();
    p.preco.horaFinal = f("HORAFIM").isNull() ? QTime() : f("HORAFIM").asTime();
    p.permiteAlterarPreco = f("PERMITE_ALTERAR_PRECO_PDV").asString().trimmed() == QLatin1String("S");
    p.grupoIcms = f("ICMS_CF_EST").asInteger();
    p.pesado = f("PRODUTO_PESADO_PRO").asString().trimmed();
    p.bloqueiaCupom = f("BLOQUEIA_VENDA_CUPOM").asString().trimmed() == QLatin1String("S");
    p.estoque = f("ESTOQUE").asCurrency();
    // The bar-code and product-code queries have no QUANT, so for them quantidadeEmbalagem keeps
    // its default of 1.
    if (q.hasField(QStringLiteral("QUANT"))) {
        p.porEmbalagem = true;
        p.quantidadeEmbalagem = f("QUANT").asCurrency();
    }
    q.close();
    return true;
}

bool PorCodigoBarra(const QString &codigo, const ColunasPreco &c, ProdutoEncontrado &p)
{
    Query &q = ComandoProduto("Barra", c, SqlCodigoBarra(c));
    q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
    q.paramByName(QStringLiteral("CODBAR")).setString(codigo.toUpper());
    return Le(q, p);
}

bool PorCodigoProduto(int codigo, const ColunasPreco &c, ProdutoEncontrado &p)
{
    Query &q = ComandoProduto("Codigo", c, SqlCodigoProduto(c));
    q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
    q.paramByName(QStringLiteral("CODPRO")).setInteger(codigo);
    return Le(q, p);
}

// The package code is compared exactly as given, while PorCodigoBarra upper-cases its value first;
// a lower-case code can therefore match a product but not a package stored in capitals.
bool PorEmbalagem(const QString &codigo, const ColunasPreco &c, ProdutoEncontrado &p)
{
    Query &q = ComandoProduto("Embalagem", c, SqlEmbalagem(c));
    q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
    q.paramByName(QStringLiteral("CODBAR")).setString(codigo);
    return Le(q, p);
}

// A read-only step of the shared transaction, committed at once; rolled
// back on an error, which reaches the caller.
template <typename F>
auto Leitura(F &&passo)
{
    try {
        ReiniciaLeitura(DM->IBTransaction);
        auto r = passo();
        DM->IBTransaction.commit();
        return r;
    } catch (...) {
        // Also reached when the commit itself fails, so the shared transaction is not left open by
        // the error.
        DesfazTransacao(DM->IBTransaction);
        throw;
    }
}

// Anything but "S", in either case and with spaces around it ignored, counts as off, a missing
// entry included unless LeValorIni supplies an "S".
bool OpcaoEstacao(const char *chave)
{
    return LeValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("Configuracoes"), QString::fromLatin1(chave))
               .trimmed()
               .toUpper() == QLatin1String("S");
}

} // namespace

bool ConsultaPorCodigoEstacao()
{
    return OpcaoEstacao("ConsultaPorCodigo");
}

bool VendaEstoqueNegativoEstacao()
{
    return OpcaoEstacao("VendaEstoqueNegativo");
}

ProdutoEncontrado ResolveCodigo(const QString &codigo, const ColunasPreco &colunas, const ConfigCodigo &config)
{
    return Leitura([&] {
        ProdutoEncontrado p;
        const QString chaveDigitada = codigo.trimmed();
        // A blank code gives a result with encontrado false, without running a query.
        if (chaveDigitada.isEmpty())
            return p;
        // The whole code as a bar code decides whether it is a scale label.
        ProdutoEncontrado pelaBarra;
        // Searched with the code as given, before trimming. The hit is held in pelaBarra because
        // the product-code rule below may still take precedence over it.
        const bool achouBarra = PorCodigoBarra(codigo, colunas, pelaBarra);
        QString chave = chaveDigitada;
        EtiquetaBalanca etiqueta;
        if (!achouBarra) {
            // Read only after the bar-code miss, so a product whose real bar code looks like a
            // scale label is not mistaken for one. From here on a valid label is searched by the
            // key inside it, not by its whole text.
            etiqueta = LeEtiquetaBalanca(chaveDigitada, config.tamanhoCodigoBalanca, config.precoPesoBalanca);
            if (etiqueta.valida)
                chave = etiqueta.chave;
        }

        // When this holds, the product code wins even over a bar-code hit. If no product has that
        // code, the search goes on to packages and does not return to pelaBarra.
        if (PesquisaPorCodigoProduto(chave, config.consultaPorCodigo)) {
            const int cod = CodigoProdutoDaChave(chave);
            // A key that gives zero or less cannot name a product, so the query is skipped and p
            // stays not found.
            if (cod > 0)
                PorCodigoProduto(cod, colunas, p);
        } else if (achouBarra && chave == codigo) {
            // Reuses the row already read. If the code had spaces around it, chave differs from
            // codigo and the trimmed key is searched again below.
            p = pelaBarra;
        } else {
            PorCodigoBarra(chave, colunas, p);
        }
        if (!p.encontrado && !chave.isEmpty())
            PorEmbalagem(chave, colunas, p);
        // The label's value is handed over only with a product, including one found through a
        // package code; a label whose key matches nothing returns as a plain miss.
        if (p.encontrado && etiqueta.valida) {
            p.etiqueta = true;
            p.valorEtiqueta = etiqueta.valor;
        }
        return p;
    });
}

// The period includes both its first and last day. With no active promotion the default result
// comes back, with existe false.
PromocaoQuantidade BuscaPromocaoQuantidade(int codProduto, const QDate &dia)
{
    return Leitura([&] {
        Query &q = Comando(*DM, "ProdutoVenda.PromocaoQtd", DM->IBDatabase, DM->IBTransaction,
                           QStringLiteral("SELECT PP.* FROM PRODUTO_PROMOCAO_QTD PP WHERE ATIVADO_PP = 'S' AND "
                                          "COD_EMP_PP = :COD_EMP AND COD_PRO_PP = :COD_PRO_PP AND :DATA_ATUAL "
                                          "BETWEEN DATA_INI_PP AND DATA_FIN_PP"));
        q.paramByName(QStringLiteral("COD_EMP")).setInteger(iCodEmpresa);
        q.paramByName(QStringLiteral("COD_PRO_PP")).setInteger(codProduto);
        q.paramByName(QStringLiteral("DATA_ATUAL")).setDate(dia);
        q.open();
        PromocaoQuantidade r;
        if (!q.isEmpty()) {
            const auto f = [&](const char *nome) { return q.fieldByName(QString::fromLatin1(nome)); };
            r.existe = true;
            r.valorPromocional = f("VR_VV_PP").asCurrency();
            r.valorMinimoVenda = f("VR_MIN_VENDA_PP").asCurrency();
            r.quantidadeMinima = f("QTD_MIN_VENDA_PP").asCurrency();
            r.quantidadeMaxima = f("QTD_MAX_VENDA_PP").asCurrency();
            r.produtoEssencial = f("COD_PRO_ESSENCIAL_PP").asInteger();
        }
        q.close();
        return r;
    });
}

IndiceFiscal BuscaIndiceFiscal(int grupoIcms)
{
    return Leitura([&] {
        Query &q = Comando(*DM, "ProdutoVenda.Indice", DM->IBDatabase, DM->IBTransaction,
                           QStringLiteral("SELECT INDICE_ECF, INDICE_VUZO FROM INDICE_ECF WHERE COD_CAI = :CODCAI "
                                          "AND COD_EMP = :CODEMP AND COD_GRP = :CODGRP"));
        q.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.paramByName(QStringLiteral("CODGRP")).setInteger(grupoIcms);
        q.open();
        IndiceFiscal r;
        // A missing row and a row with a NULL INDICE_ECF both count as not registered, while an
        // empty text counts as registered. Callers should test cadastrado rather than the text.
        r.cadastrado = !q.isEmpty() && !q.fieldByName(QStringLiteral("INDICE_ECF")).isNull();
        r.indiceEcf = q.fieldByName(QStringLiteral("INDICE_ECF")).asString();
        r.indiceVuzo = q.fieldByName(QStringLiteral("INDICE_VUZO")).asString();
        q.close();
        return r;
    });
}

Currency PrecoDaColuna(int codProduto, const QString &coluna)
{
    const QString c = coluna.trimmed().toUpper();
    // The name is trimmed and upper-cased, then checked before it is used as a column name, so
    // text from elsewhere cannot select an arbitrary column. A refused name gives the same 0 as a
    // price of 0.
    if (!ColunaPrecoValida(c))
        return Currency();
    return DM->RetornaCurrencyTabela(c, QStringLiteral("PRODUTO"), QStringLiteral("COD_PRO"), codProduto);
}
