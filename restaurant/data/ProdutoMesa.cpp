/*
 * Finds a product and settles its unit price by the first rule that applies, returning at once:
 * percentage name, promotion, size, then the customer's price table over the normal price. Product
 * data comes from the local transaction, and the server one is queried only when no earlier rule
 * has decided and there is a tab.
 */
#include "restaurant/data/ProdutoMesa.h"

#include "core/routines/untFuncoes.h"
#include "platform/db/Query.h"
#include "sale/rules/RegrasPreco.h"

using pdv::db::Query;
using pdv::db::Transaction;

ProdutoMesa BuscaProdutoMesa(Transaction &local, Transaction &servidor, const PedidoPrecoMesa &p)
{
    ProdutoMesa r;
    Query q(local.database(), &local);
    q.setSQL(QStringLiteral("SELECT COD_PRO, NOME_PRO, VALOR_PRO, PRECO_PRAZO_ATACADO_PRO, PRECO_PRAZO_PRO, PROMOCAO_PRO, "
                            "DATA_TERMINO_PROMOCAO, ATIVO_PRO, VALOR_ATACADO_PRO, DIA_SEMANA_PROMOCAO, "
                            "HORA_INICIAL_PROMOCAO HORAINI, HORA_FINAL_PROMOCAO HORAFIM  FROM PRODUTO  "
                            "WHERE COD_PRO = :CODPRO"));
    q.paramByName(QStringLiteral("CODPRO")).setInteger(p.codProduto);
    q.open();
    // An unknown or inactive product returns with encontrado false and a default price, so callers
    // must test that flag before using the price.
    if (q.isEmpty() || q.fieldByName(QStringLiteral("ATIVO_PRO")).asString().trimmed() != QLatin1String("S"))
        return r;
    r.encontrado = true;
    r.codigo = p.codProduto;
    r.nome = q.fieldByName(QStringLiteral("NOME_PRO")).asString();
    PrecoProduto preco;
    preco.valor = q.fieldByName(QStringLiteral("VALOR_PRO")).asCurrency();
    preco.promocao = q.fieldByName(QStringLiteral("PROMOCAO_PRO")).asCurrency();
    preco.terminoPromocao = q.fieldByName(QStringLiteral("DATA_TERMINO_PROMOCAO")).asDate();
    preco.diasSemana = q.fieldByName(QStringLiteral("DIA_SEMANA_PROMOCAO")).asString();
    preco.horaInicial = q.fieldByName(QStringLiteral("HORAINI")).asTime();
    preco.horaFinal = q.fieldByName(QStringLiteral("HORAFIM")).asTime();
    // The digits of the name form the percentage: with "10#" and a tab total of 80.00 the price is
    // 80 * 10 / 100 = 8.00.
    if (r.nome.contains(QLatin1Char('#'))) {
        r.preco = p.totalTab * Currency::fromInt(StrParaInteiro(SomenteNumeros(r.nome))) / Currency::fromInt(100);
        return r;
    }
    // A running promotion wins over both the chosen size and the customer's table.
    if (PromocaoDatada(preco, p.agora.date()) || PromocaoDiaSemana(preco, p.agora)) {
        r.preco = preco.promocao;
        return r;
    }
    // Sizes 1 and 4 read the same column and size 3 keeps the normal price, so there the note is
    // what tells them apart. A size returns here, so the customer's table affects only size 0 or
    // an unlisted value.
    switch (p.tamanho) {
    case 1:
        r.preco = q.fieldByName(QStringLiteral("VALOR_ATACADO_PRO")).asCurrency();
        r.nota = QStringLiteral("MEDIA");
        return r;
    case 2:
        r.preco = q.fieldByName(QStringLiteral("PRECO_PRAZO_PRO")).asCurrency();
        r.nota = QStringLiteral("PEQUENA");
        return r;
    case 3:
        r.preco = preco.valor;
        r.nota = QStringLiteral("SUCO");
        return r;
    case 4:
        r.preco = q.fieldByName(QStringLiteral("VALOR_ATACADO_PRO")).asCurrency();
        r.nota = QStringLiteral("CREME");
        return r;
    default:
        break;
    }
    r.preco = preco.valor;
    if (p.codigoConta > 0) {
        Query t(servidor.database(), &servidor);
        t.setSQL(QStringLiteral("Select ctv.cod_tpv, tabela_preco_tpv from cliente_tipo_venda ctv "
                                "inner join cliente c on c.cod_cli = ctv.cod_cli "
                                "inner join conta_cliente cc on cc.cod_cli = c.cod_cli "
                                "inner join tipo_venda tv on ctv.cod_tpv = tv.cod_tpv where cc.codigo = :codigo"));
        t.paramByName(QStringLiteral("codigo")).setInteger(p.codigoConta);
        t.open();
        // The customer must have exactly one sale type; with none or several the normal price
        // stays, since no single table could be picked. A type marked "N" keeps it too.
        if (t.recordCount() == 1 &&
            t.fieldByName(QStringLiteral("TABELA_PRECO_TPV")).asString().trimmed() != QLatin1String("N"))
            r.preco = q.fieldByName(QStringLiteral("PRECO_PRAZO_PRO")).asCurrency();
    }
    return r;
}
