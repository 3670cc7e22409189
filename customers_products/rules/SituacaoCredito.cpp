/*
 * Works out where a customer stands on credit and turns that into the texts and the block flag the
 * sale acts on. LeClienteCredito reads the customer row, then has LeItensAbertos fetch the open
 * items and SomaItensAbertos reduce them to a PosicaoCredito, with interest added by
 * TotalItemAberto. That position feeds two separate judgements: SituacaoVenda, with the customer's
 * own maximum delay, and DecideSituacao, with the days in DadosSituacao. Only LeItensAbertos and
 * LeClienteCredito touch the database; the rest depends on the arguments alone.
 */
#include "customers_products/rules/SituacaoCredito.h"

#include "core/data/UDM.h"
#include "platform/base/Rounding.h"
#include "platform/db/Query.h"

#include <algorithm>

Currency TotalItemAberto(const ItemAberto &item)
{
    // The last grace day is still free of interest. Once past it, interest runs over all the
    // overdue days, not just those after the grace: 100.00 at 3 a month, 10 days late with 5 of
    // grace, gives 100 x 30 / 3000 = 1.00, so 101.00.
    if (item.diasAtraso <= item.diasCarencia)
        return item.valorBruto;
    // gross x (rate x days) / 3000, the product kept exact until the one rounding.
    const Currency juros = MulDiv(item.valorBruto, item.taxaJuros * item.diasAtraso, Currency::fromInt(3000), 4,
                                  RoundingMode::HalfEven);
    return item.valorBruto + juros;
}

PosicaoCredito SomaItensAbertos(const std::vector<ItemAberto> &itens)
{
    PosicaoCredito p;
    p.temItens = !itens.empty();
    for (const ItemAberto &i : itens) {
        p.total += TotalItemAberto(i);
        // Starts from 0, so items not yet due, even with negative days, never pull the result
        // below 0.
        p.diasAtraso = std::max(p.diasAtraso, i.diasAtraso);
    }
    return p;
}

// Neither starts nor commits a transaction: that stays with the caller, who also finds the query
// closed and holding this SQL afterwards.
std::vector<ItemAberto> LeItensAbertos(pdv::db::Query &q, int iCodCli)
{
    q.close();
    q.setSQL(QStringLiteral("SELECT * FROM SP_SALDO_CREDITO_CLIENTE (:CODCLI)"));
    q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
    q.open();
    std::vector<ItemAberto> itens;
    for (; !q.eof(); q.next()) {
        ItemAberto i;
        i.valorBruto = q.fieldByName(QStringLiteral("VALOR_BRUTO")).asCurrency();
        i.diasAtraso = q.fieldByName(QStringLiteral("DIAS_ATRASO")).asInteger();
        i.taxaJuros = q.fieldByName(QStringLiteral("TAXA_JUROS")).asCurrency();
        i.diasCarencia = q.fieldByName(QStringLiteral("DIAS_CARENCIA")).asInteger();
        itens.push_back(i);
    }
    q.close();
    return itens;
}

QString SituacaoVenda(const PosicaoCredito &p, int atrasoMaximo)
{
    if (!p.temItens)
        return QStringLiteral("OK");
    // The second test matters when the maximum delay is negative: with -1, a customer 0 days late
    // would otherwise count as overdue. With a maximum of 5, day 5 is still "PENDENTE" and day 6
    // is "ATRASADO".
    if (p.diasAtraso > atrasoMaximo && p.diasAtraso > 0)
        return QStringLiteral("ATRASADO");
    return QStringLiteral("PENDENTE");
}

// A customer who is inactive, or whose COD_CON matches no CONVENIO row (the join is an inner one),
// comes back with achou false and the other fields at their defaults. Callers check achou before
// using the rest.
ClienteCredito LeClienteCredito(pdv::db::Database *banco, pdv::db::Transaction *tr, int iCodCli)
{
    ClienteCredito c;
    ReiniciaLeitura(*tr);
    pdv::db::Query q(banco, tr);
    q.setSQL(QStringLiteral(
        "SELECT C.COD_CLI, C.LIMITE_CLI, C.BLOQUEADO_CLI, C.NOME_CLI, C.PERMITE_ATACADO_CLI, C.ATRAZO_MAXIMO_CLI, "
        "O.NOME_CON, C.OBS_VENDA, C.TIPO_CREDITO_CLI, C.CONTROLAR_LIMITE, O.DESCONTO_CON FROM CLIENTE C "
        "INNER JOIN CONVENIO O ON (C.COD_CON = O.COD_CON) WHERE C.COD_CLI = :CODCLI AND C.ATIVO_CLI = 'S'"));
    q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
    q.open();
    if (q.isEmpty()) {
        q.close();
        tr->commit();
        return c;
    }
    // Reads from the open query, so it serves only until the close below.
    auto texto = [&q](const char *campo) { return q.fieldByName(QString::fromLatin1(campo)).asString(); };
    c.achou = true;
    c.codigo = q.fieldByName(QStringLiteral("COD_CLI")).asInteger();
    c.nome = texto("NOME_CLI").trimmed();
    c.convenio = texto("NOME_CON");
    c.obsVenda = texto("OBS_VENDA");
    c.tipoCredito = texto("TIPO_CREDITO_CLI").trimmed();
    c.controlarLimite = texto("CONTROLAR_LIMITE").trimmed() == QLatin1String("S");
    c.bloqueado = texto("BLOQUEADO_CLI").trimmed() == QLatin1String("S");
    c.atacado = texto("PERMITE_ATACADO_CLI").trimmed() == QLatin1String("S");
    c.atrasoMaximo = q.fieldByName(QStringLiteral("ATRAZO_MAXIMO_CLI")).asInteger();
    c.descontoConvenio = q.fieldByName(QStringLiteral("DESCONTO_CON")).asCurrency();
    c.limite = q.fieldByName(QStringLiteral("LIMITE_CLI")).asCurrency();
    // Every customer field has to be copied out before this point, because the same query object
    // is reused for the open items.
    q.close();
    // Runs before the commit, so the items are read in the same transaction as the customer row.
    c.credito = SomaItensAbertos(LeItensAbertos(q, c.codigo));
    tr->commit();
    // Goes negative when the open items exceed the limit: limit 500 with 620 open gives -120. The
    // credit balance read below is not part of it.
    c.disponivel = c.credito.temItens ? c.limite - c.credito.total : c.limite;
    if (DM)
        c.saldoCredito = DM->ConsultaSaldoCliente(c.codigo);
    return c;
}

QString RotuloCreditoVenda(const QString &tipo)
{
    const QString t = tipo.trimmed();
    if (t == QLatin1String("PR"))
        return QStringLiteral("PR-PROMISSORIA");
    if (t == QLatin1String("CH"))
        return QStringLiteral("CH-CHEQUE");
    if (t == QLatin1String("CC"))
        return QStringLiteral("CC-CONTAS CORRENTE");
    if (t == QLatin1String("DN"))
        return QStringLiteral("DN-A VISTA [DINHEIRO, CARTAO, TICKET]");
    if (t == QLatin1String("BO"))
        return QStringLiteral("BO-BOLETO BANCÁRIO");
    if (t == QLatin1String("PC"))
        return QStringLiteral("PC-PROMISSORIA/CHEQUE/BOLETO");
    return QString();
}

// The last label is also what "BO", "PC", "DN" and an empty type get; the accent flag changes only
// the "PR" label.
QString RotuloCreditoCliente(const QString &tipo, bool acento)
{
    const QString t = tipo.trimmed();
    if (t == QLatin1String("PR"))
        return acento ? QStringLiteral("PROMISSÓRIA") : QStringLiteral("PROMISSORIA");
    if (t == QLatin1String("CH"))
        return QStringLiteral("CHEQUE");
    if (t == QLatin1String("CC"))
        return QStringLiteral("CONTAS CORRENTE");
    return QStringLiteral("PROMISSÓRIA/CHEQUE");
}

// The text is settled first, each later test overriding the earlier one, and the block is then
// decided from that text. A block in the customer's record outranks everything: none of the later
// tests replaces "BLOQUEADO".
Situacao DecideSituacao(const DadosSituacao &d)
{
    Situacao s;
    s.texto = d.bloqueadoCadastro ? QStringLiteral("BLOQUEADO") : QStringLiteral("OK");
    s.vermelho = d.bloqueadoCadastro;
    if (d.credito.temItens && !d.bloqueadoCadastro)
        s.texto = QStringLiteral("PENDENTE");
    const int dias = d.credito.diasAtraso;
    if (!d.bloqueadoCadastro) {
        if (dias > 0) {
            s.texto = QStringLiteral("ATRASADO");
            s.vermelho = false;
        }
        // With 30 days set, 30 days late is "ATRASADO" and 31 is "NEGATIVADO". With 0 set, the
        // first day late already gives "NEGATIVADO".
        if (dias > d.diasNegativacao) {
            s.texto = QStringLiteral("NEGATIVADO");
            s.vermelho = true;
        }
    }
    // Without limit control, only a delay beyond a limit above 0 leads to a block decision. With 0
    // days set, the text can read "NEGATIVADO" while bloqueado stays false.
    const bool decide = d.controlarLimite || (dias > d.diasNegativacao && d.diasNegativacao > 0);
    if (decide) {
        const bool emOrdem = s.texto == QLatin1String("OK") || s.texto == QLatin1String("PENDENTE") ||
                             s.texto == QLatin1String("ATRASADO");
        // "NEGATIVADO" and "BLOQUEADO" block whatever the balances are. The other texts block only
        // when one of the two balances is below zero; exactly zero passes.
        s.bloqueado = emOrdem ? (d.saldoAtual.isNegative() || d.saldoCheque.isNegative()) : true;
    }
    return s;
}
