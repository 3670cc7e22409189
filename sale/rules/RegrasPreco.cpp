/*
 * Chooses the price columns a sale uses and the price an item is sold at. EscolheColunasPreco maps
 * the given column names onto four known ones, and DecidePreco applies at most one promotion to
 * the prices it is given, trying the dated and weekday ones before the quantity one. The time, the
 * running total and the items already sold arrive in the context, so the caller must fill it
 * before asking for a price.
 */
#include "sale/rules/RegrasPreco.h"

#include "core/routines/untFuncoes.h"

namespace {

const QString kValor = QStringLiteral("VALOR_PRO");
const QString kPrazo = QStringLiteral("PRECO_PRAZO_PRO");
const QString kAtacado = QStringLiteral("VALOR_ATACADO_PRO");
const QString kPrazoAtacado = QStringLiteral("PRECO_PRAZO_ATACADO_PRO");

QString Atacado(const QString &coluna)
{
    if (coluna == kValor)
        return kAtacado;
    if (coluna == kPrazo)
        return kPrazoAtacado;
    return coluna;
}

bool PromocionalValido(Currency promocional, Currency valor)
{
    // Strictly below the normal price, so a granted promotion yields a discount above 0.
    return promocional > Currency() && promocional < valor;
}

} // namespace

bool ColunaPrecoValida(const QString &coluna)
{
    return coluna == kValor || coluna == kPrazo || coluna == kAtacado || coluna == kPrazoAtacado;
}

QString ColunaPrecoSegura(const QString &coluna)
{
    const QString c = coluna.trimmed().toUpper();
    // Text that is none of the four columns falls back to VALOR_PRO, so the result is one of those
    // names whatever was passed in.
    return ColunaPrecoValida(c) ? c : kValor;
}

ColunasPreco EscolheColunasPreco(const QString &tipo, const QString &tipo2, bool tabelaPrazo, bool atacado)
{
    ColunasPreco c;
    c.p1 = ColunaPrecoSegura(tipo);
    const QString segundo = tipo2.trimmed().toUpper();
    c.p2 = segundo.isEmpty() || segundo == QLatin1String("NENHUM") ? c.p1 : ColunaPrecoSegura(segundo);
    // The credit table comes before wholesale so that both take effect: VALOR_PRO becomes
    // PRECO_PRAZO_PRO and then PRECO_PRAZO_ATACADO_PRO.
    if (tabelaPrazo && c.p1 == kValor)
        c.p1 = c.p2 = kPrazo;
    if (atacado) {
        c.p1 = Atacado(c.p1);
        c.p2 = Atacado(c.p2);
    }
    return c;
}

bool PromocaoDatada(const PrecoProduto &p, const QDate &hoje)
{
    return PromocionalValido(p.promocao, p.valor) && p.terminoPromocao.isValid() && hoje <= p.terminoPromocao;
}

bool PromocaoDiaSemana(const PrecoProduto &p, const QDateTime &agora)
{
    if (!PromocionalValido(p.promocao, p.valor) || p.diasSemana.trimmed().isEmpty())
        return false;
    if (!p.diasSemana.contains(DiaDaSemana(false, agora.date())))
        return false;
    // The hours count to the minute; a missing hour leaves that end open.
    const QTime hora = agora.time();
    const QTime inicio = p.horaInicial.isValid() ? QTime(p.horaInicial.hour(), p.horaInicial.minute()) : QTime(0, 0);
    const QTime fim = p.horaFinal.isValid() ? QTime(p.horaFinal.hour(), p.horaFinal.minute()) : QTime(23, 59, 59, 999);
    return hora >= inicio && hora <= fim;
}

bool PromocaoQuantidadeConcedida(int codProduto, Currency valor, const PromocaoQuantidade &q, const ContextoPreco &ctx)
{
    if (!q.existe || !PromocionalValido(q.valorPromocional, valor))
        return false;
    bool simples = false, essencial = false;
    if (q.valorMinimoVenda > Currency()) {
        // The total must pass the minimum: with 100 set, a total of 100 is not enough, and only an
        // essential product can still open the promotion.
        if (ctx.totalVenda > q.valorMinimoVenda)
            simples = true;
        else
            essencial = q.produtoEssencial > 0;
    } else if (q.produtoEssencial > 0) {
        essencial = true;
    } else {
        simples = q.quantidadeMinima.isZero();
    }

    // A: this product sold in promotion; B: the essential product sold outside it.
    Currency emPromocao, essencialFora;
    for (const ItemRegistrado &i : ctx.itens) {
        if (i.codProduto == codProduto && i.promocao)
            emPromocao += i.quantidade;
        if (i.codProduto == q.produtoEssencial && !i.promocao)
            essencialFora += i.quantidade;
    }
    const bool temMaximo = q.quantidadeMaxima > Currency();

    if (essencial) {
        if (q.quantidadeMinima.isZero())
            return true;
        if (!ctx.itensLidos)
            return false;
        if (temMaximo && emPromocao >= q.quantidadeMaxima)
            return false;
        if (temMaximo && essencialFora < q.quantidadeMinima)
            return false;
        return true;
    }
    if (simples) {
        if (!temMaximo)
            return true;
        const Currency ja = ctx.itensLidos ? emPromocao : Currency();
        // With a maximum of 5 and 3 already sold in promotion, 2 more are granted, while 3 more
        // are refused as a whole.
        return ja + ctx.quantidade <= q.quantidadeMaxima;
    }
    return false;
}

PrecoItem DecidePreco(int codProduto, const PrecoProduto &p, const PromocaoQuantidade &qtd, const ContextoPreco &ctx)
{
    PrecoItem r;
    if (ctx.tabelaPrazo) {
        // The credit table takes no promotion, and a missing credit price falls back to the normal
        // one.
        r.valorUnitario = p.precoPrazo > Currency() ? p.precoPrazo : p.valor;
        r.valorExibido = r.valorUnitario;
    } else {
        r.valorUnitario = p.valor;
        r.valorExibido = p.valor;
        Currency promocional;
        if (PromocaoDatada(p, ctx.agora.date()) || PromocaoDiaSemana(p, ctx.agora)) {
            r.promocao = true;
            promocional = p.promocao;
        } else if (PromocaoQuantidadeConcedida(codProduto, p.valor, qtd, ctx)) {
            r.promocao = true;
            promocional = qtd.valorPromocional;
        }
        if (r.promocao)
            r.descontoPromocao = p.valor - promocional;
    }
    // The factor enters only now, so valorExibido keeps the price before it: 10 with a factor of
    // 12 gives a unit price of 120 and 10 shown.
    r.valorUnitario = r.valorUnitario * Currency::fromDouble(ctx.fator);
    return r;
}
