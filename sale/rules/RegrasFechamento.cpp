/*
 * Decides how a sale may be closed: which payment forms are offered, what each one holds, whether
 * the amounts settle the sale, how a discount is spread and what is printed. The central path is
 * ConfereFechamento, which works out the change with Troco, has ResumeFormas condense the rows
 * into one summary, and stops at the first check that fails. The functions keep no state between
 * calls; those taking the form list by non-const reference edit the caller's rows, so later totals
 * see the new amounts.
 */
#include "sale/rules/RegrasFechamento.h"

#include "platform/base/Rounding.h"

#include <algorithm>

namespace {

const QString S = QStringLiteral("S");

// A row at 0 or below counts as unused, so ResumeFormas skips it in its sums while TotalRecebido
// still adds it.
bool Tem(const FormaFechamento &f)
{
    return f.VALOR > Currency();
}

} // namespace

QString TipoCreditoEfetivo(const QString &sTipoCredito, bool bTabelaPrecoPrazo)
{
    return bTabelaPrecoPrazo ? sTipoCredito.trimmed() : QStringLiteral("CH");
}

bool FormaOferecida(const QString &sTipo, const QString &sTipoCredito)
{
    const QString t = sTipo.trimmed();
    const QString c = sTipoCredito.trimmed();
    static const QStringList sempre = {"DN", "CA", "CV", "TI"};
    static const QStringList instrumentos = {"PR", "CH", "BO", "PC"};
    if (sempre.contains(t))
        return true;
    if ((c == QLatin1String("PR") || c == QLatin1String("CH") || c == QLatin1String("BO")) && t == c)
        return true;
    return c == QLatin1String("PC") && instrumentos.contains(t);
}

void FiltraFormasTipoVenda(FormasFechamento &formas, const QString &sFpPermitidas)
{
    if (sFpPermitidas.isEmpty() || sFpPermitidas.toUpper().contains(QLatin1String("TODOS")))
        return;
    formas.removeIf([&](const FormaFechamento &f) { return !sFpPermitidas.contains(f.TIPO); });
}

bool UsaProvedorPix(const QString &sPixPsp)
{
    const QString p = sPixPsp.trimmed();
    return !p.isEmpty() && p != QLatin1String("0") && p != QLatin1String("Nenhum");
}

Currency TotalizaFormasPagamento(const FormasFechamento &formas, const QString &sTipo, int iCodFormaPagamento)
{
    Currency r;
    if (iCodFormaPagamento != 0) {
        // The loop does not stop at a match, so a later row with the same code overrides an
        // earlier one, and a code that is not found gives 0.
        for (const FormaFechamento &f : formas)
            if (f.CODIGO == iCodFormaPagamento)
                r = f.VALOR;
        return r;
    }
    const QString tipo = sTipo.trimmed();
    for (const FormaFechamento &f : formas)
        if (f.TIPO.trimmed() == tipo)
            r += f.VALOR;
    return r;
}

Currency TotalRecebido(const FormasFechamento &formas)
{
    Currency r;
    for (const FormaFechamento &f : formas)
        r += f.VALOR;
    return r;
}

Currency FaltaPagar(Currency cValorVenda, Currency cDesconto, Currency cRecebido)
{
    const Currency r = cValorVenda - cDesconto - cRecebido;
    // A surplus is reported as 0 here; Troco is what shows it.
    return r < Currency() ? Currency() : r;
}

Currency Troco(const FormasFechamento &formas, Currency cTotalFechamento, Currency cDesconto)
{
    return TotalRecebido(formas) - (cTotalFechamento - cDesconto);
}

Currency TrocoMaximoSemConfirmacao()
{
    return Currency::fromInt(200);
}

bool TrocoPedeConfirmacao(Currency cTroco)
{
    return cTroco > TrocoMaximoSemConfirmacao();
}

void ColocaResto(FormasFechamento &formas, int linha, Currency cValorVenda)
{
    if (linha < 0 || linha >= formas.size())
        return;
    // The row's own amount is left out, so calling this twice gives the same figure: a sale of 100
    // with 30 on another row puts 70 here whatever the row held.
    Currency outras;
    for (int i = 0; i < formas.size(); ++i)
        if (i != linha)
            outras += formas[i].VALOR;
    formas[linha].VALOR = cValorVenda - outras;
}

bool PoeValorRecebido(FormasFechamento &formas, int iCodFormaPagamento, Currency cValor, int iCodFormaFixa)
{
    int linha = -1;
    for (int i = 0; i < formas.size(); ++i)
        if (formas[i].CODIGO == iCodFormaPagamento)
            linha = i;
    if (linha < 0)
        return false;
    // With cash 80 and PIX 20, a PIX of 50 gains 30 and the cash drops to 50. A smaller new amount
    // makes falta negative, so the loop does not run and the other rows keep their values.
    Currency falta = cValor - formas[linha].VALOR;
    formas[linha].VALOR = cValor;
    for (int i = 0; i < formas.size() && falta > Currency(); ++i) {
        if (i == linha || formas[i].VALOR <= Currency()
            || (iCodFormaFixa > 0 && formas[i].CODIGO == iCodFormaFixa))
            continue;
        // No row is taken below 0; what the rows cannot cover stays in falta, and the sum of the
        // forms grows by it.
        const Currency tira = std::min(falta, formas[i].VALOR);
        formas[i].VALOR -= tira;
        falta -= tira;
    }
    return true;
}

ResumoFormas ResumeFormas(const FormasFechamento &formas, Currency cDevido)
{
    ResumoFormas r;
    // The cash amount is gathered in a pass of its own because the surplus test below needs it
    // before the cash row is reached, wherever that row stands in the list.
    for (const FormaFechamento &f : formas)
        if (f.TIPO == QLatin1String("DN"))
            r.cValorDinheiro = f.VALOR;

    static const QStringList naoCartao = {"BO", "PR", "CH", "DN", "TI"};
    Currency soma;
    for (const FormaFechamento &f : formas) {
        if (!Tem(f))
            continue;
        // For 100 due, cards of 100 and 20 with no cash reach the amount at the first row and flag
        // the second as surplus. With no row above 0 the flag stays false, even when 0 is due.
        if (!r.bAlcancouDevido) {
            soma += f.VALOR;
            r.bAlcancouDevido = soma >= cDevido;
        } else if (r.cValorDinheiro.isZero()) {
            r.bExcessoSemDinheiro = true;
        }
        const QString t = f.TIPO;
        if (t == QLatin1String("DN"))
            r.cTotalDinheiro += f.VALOR;
        else
            r.cTotalOutras += f.VALOR;
        if (naoCartao.contains(t))
            r.cSomaNaoCartao += f.VALOR;
        if (f.USA_TEF == S)
            r.bTefEmUso = true;
        if (t == QLatin1String("CA")) {
            if (f.USA_TEF == S) {
                ++r.iFormasCartao;
                r.bFormaPagamentoTef = true;
                r.iCodFormaPagamentoCARTAOTef = f.CODIGO;
                r.cValorCartaoTef = f.VALOR;
                r.bSmartTef = f.SMARTTEF == S;
            } else if (f.LANCA_CARTAO_MANUAL == S) {
                ++r.iFormasCartao;
                r.bCartaoManual = true;
                r.bCartaoDebito = f.TABELA_PRECO == 0;
                r.iCodFormaPagamentoCARTAOManual = f.CODIGO;
                r.cValorCartaoManual = f.VALOR;
            }
        } else if (t == QLatin1String("BO")) {
            r.bImprimirBoleta = true;
            r.iCodFormaPagamentoBOLETA = f.CODIGO;
        } else if (t == QLatin1String("PR")) {
            // The carnê is passed over only when IMPRIMIRPROMISSORIA is S and IMPRIMIRCARNE is
            // not; with neither marked it is chosen by default.
            if (f.IMPRIMIRCARNE == S || (f.IMPRIMIRCARNE != S && f.IMPRIMIRPROMISSORIA != S)) {
                r.bImprimirCarne = true;
                r.iCodFormaPagamentoCARNE = f.CODIGO;
            }
            r.bImprimirPromissoria = true;
            r.iCodFormaPagamentoPROMISSORIA = f.CODIGO;
        } else if (t == QLatin1String("CH")) {
            r.iCodFormaPagamentoCHEQUE = f.CODIGO;
        } else if (t == QLatin1String("DN")) {
            r.iCodFormaPagamentoDINHEIRO = f.CODIGO;
        } else if (t == QLatin1String("TI")) {
            r.iCodFormaPagamentoTICKET = f.CODIGO;
        } else if (t == QLatin1String("CV")) {
            r.iFormaPagamentoCV = f.CODIGO;
            r.sFormaPagamentoCV = f.DESCRICAO;
        }
    }
    return r;
}

ConferenciaFechamento ConfereFechamento(const FormasFechamento &formas, Currency cValorVenda,
                                        Currency cTotalFechamento, Currency cDesconto)
{
    ConferenciaFechamento c;
    c.cTotalFechamento = cTotalFechamento.isZero() ? cValorVenda : cTotalFechamento;
    c.cTroco = Troco(formas, c.cTotalFechamento, cDesconto);
    const Currency devido = c.cTotalFechamento - cDesconto;
    c.resumo = ResumeFormas(formas, devido);
    const ResumoFormas &r = c.resumo;
    const auto recusa = [&](RecusaFechamento motivo, const char *texto, bool primeira = false) {
        c.recusa = motivo;
        c.mensagem = QString::fromUtf8(texto);
        c.bPrimeiraLinha = primeira;
        return c;
    };
    if (c.cTroco > r.cValorDinheiro) {
        c.bAntesDaGaveta = true;
        return recusa(RecusaFechamento::TrocoMaiorQueDinheiro, "Troco maior que o dinheiro!");
    }
    if (r.bExcessoSemDinheiro || !r.bAlcancouDevido)
        return recusa(RecusaFechamento::FormasPagamento, "Verifique as formas de pagamento");
    // Without a discount, a total of 100 paid with 100 in cash and 10 by card passes the change
    // check, since 10 is within the cash, and is caught here.
    if (r.cTotalDinheiro >= c.cTotalFechamento && r.cTotalOutras > Currency())
        return recusa(RecusaFechamento::FormasPagamento, "Verifique as formas de pagamento");
    // Amounts below 0 can lead here: 100 by card and -20 in cash reach 100 due for ResumeFormas,
    // which skips the negative row, but Troco counts it and gives -20.
    if (c.cTroco < Currency())
        return recusa(RecusaFechamento::TrocoNegativo,
                      "O Troco está com valor negativo! \rVerifique as formas de pagamento", true);
    if (TotalizaFormasPagamento(formas, QStringLiteral("CA")) > devido)
        return recusa(RecusaFechamento::TotalCartoes, "Verifique o total dos cartões", true);
    // The closing asks one card window for a card typed by hand and then no
    // other card: a second card form would be recorded with no receivable.
    if (r.bCartaoManual && r.iFormasCartao > 1)
        return recusa(RecusaFechamento::CartaoManualComOutro,
                      "Um cartão lançado à mão não pode ir com outra forma de cartão no mesmo fechamento.\r"
                      "Deixe uma só forma de cartão e receba a diferença de outra forma.",
                      true);
    return c;
}

DecisaoDesconto DecideDesconto(Currency cPercentual, Currency cMaximo, Currency cMaximoGerencia)
{
    // With limits of 5 and 10, 5 % passes, 7 % asks for the password and 10 % is refused.
    if (cMaximo >= cPercentual)
        return DecisaoDesconto::Permitido;
    if (cMaximoGerencia > cPercentual)
        return DecisaoDesconto::PedeSenha;
    return DecisaoDesconto::Recusado;
}

Currency DescontoDoPercentual(Currency cPercentual, Currency cBase)
{
    return RoundHalfAwayFromZero(cPercentual * cBase / Currency::fromInt(100), 2);
}

Currency PercentualDoValor(Currency cValor, Currency cBase)
{
    return MulDiv(cValor, Currency::fromInt(100), cBase, 4);
}

Currency CentavosDe(Currency cValor)
{
    return cValor - TruncTo(cValor, 0);
}

bool AplicaFormasComDesconto(FormasFechamento &formas, int iCodFormaPagamentoVenda, Currency cLiquido)
{
    const bool algumaConcede = std::any_of(formas.cbegin(), formas.cend(), [](const FormaFechamento &f) {
        return f.CONCEDER_DESCONTO.trimmed() == S;
    });
    // This test comes before any row is removed; otherwise a list holding only N rows would be
    // emptied.
    if (!algumaConcede)
        return false;
    formas.removeIf([](const FormaFechamento &f) { return f.CONCEDER_DESCONTO.trimmed() == QLatin1String("N"); });
    for (FormaFechamento &f : formas)
        f.VALOR = f.CODIGO == iCodFormaPagamentoVenda ? cLiquido : Currency();
    return true;
}

QList<Currency> RateiaDescontoVenda(const QList<ItemRateio> &itens, Currency cDesconto, Currency cBruto)
{
    QList<Currency> partes(itens.size());
    if (itens.isEmpty() || cDesconto <= Currency())
        return partes;
    const auto cabe = [](Currency parte, Currency limite) {
        return std::max(Currency(), std::min(parte, limite));
    };
    Currency rateado;
    const qsizetype ultimo = itens.size() - 1;
    for (qsizetype i = 0; i < ultimo; ++i) {
        // Three items of 10 sharing a discount of 10 get 3,33, 3,33 and, for the last, 3,34. With
        // a gross total of 0 these shares are 0 and the whole discount is tried on the last item
        // first.
        const Currency parte = cBruto > Currency() ? MulDiv(itens[i].cValor, cDesconto, cBruto, 2) : Currency();
        partes[i] = cabe(std::min(parte, cDesconto - rateado), itens[i].cLimite);
        rateado += partes[i];
    }
    partes[ultimo] = cabe(cDesconto - rateado, itens[ultimo].cLimite);
    Currency resto = cDesconto - rateado - partes[ultimo];
    // If the last item in that example can hold only 1, 2,34 is left: with limits of 5, the second
    // rises by 1,67 to 5,00 and the first by 0,67 to 4,00. What exceeds all the limits is not
    // handed out.
    for (qsizetype i = ultimo - 1; i >= 0 && resto > Currency(); --i) {
        const Currency mais = cabe(resto, itens[i].cLimite - partes[i]);
        partes[i] += mais;
        resto -= mais;
    }
    return partes;
}

Currency SomaTributos(const QList<ItemTributos> &itens, bool bTruncar)
{
    Currency soma;
    for (const ItemTributos &i : itens) {
        const Currency total = ItemTotal(i.cQuantidade, i.cValor, bTruncar);
        // Each item is rounded before it is added, so the sum can differ from one rounded once at
        // the end. An item total of 20 at 13,45 % adds 2,69.
        soma += RoundHalfEven(total * i.cPercTributos / Currency::fromInt(100), 4);
    }
    return soma;
}

QList<Currency> PagamentosDoDocumento(const QList<PagamentoDocumento> &pagamentos, Currency cFora, Currency cVNF)
{
    QList<Currency> r;
    Currency soma, dinheiro;
    for (const PagamentoDocumento &p : pagamentos) {
        r.append(p.cValor);
        soma += p.cValor;
        if (p.bDinheiro)
            dinheiro += p.cValor;
    }
    if (cFora <= Currency())
        return r;
    // Cash of 120 for a document of 90 and 10 outside it gives 20 in change; the cash can lose up
    // to 100, loses 10 and is listed with 110, which is 90 plus the change.
    const Currency troco = std::max(Currency(), soma - cFora - cVNF);
    // The cash keeps the change it gave.
    Currency livreDinheiro = std::max(Currency(), dinheiro - troco);
    Currency falta = cFora;
    // falta and livreDinheiro are captured by reference, so each pass goes on from what the one
    // before left over, and several cash rows share one allowance.
    const auto tira = [&](auto escolhe) {
        for (qsizetype i = 0; i < pagamentos.size() && falta > Currency(); ++i) {
            if (!escolhe(pagamentos[i]))
                continue;
            Currency parte = std::min(falta, r[i]);
            if (pagamentos[i].bDinheiro)
                parte = std::min(parte, livreDinheiro);
            if (parte <= Currency())
                continue;
            r[i] -= parte;
            falta -= parte;
            if (pagamentos[i].bDinheiro)
                livreDinheiro -= parte;
        }
    };
    // The order of the passes is the rule: cash of 5 and a card of 95 for a document of 90 and 10
    // outside it leave the cash at 0 and the card at 90.
    tira([](const PagamentoDocumento &p) { return p.bDinheiro; });
    tira([](const PagamentoDocumento &p) { return !p.bDinheiro && !p.bProvedor; });
    tira([](const PagamentoDocumento &p) { return !p.bDinheiro && p.bProvedor; });
    return r;
}

ImpressaoVenda EscolheImpressaoVenda(bool bTefEmUso, int iModeloDocumento, int iModeloDocumentoCaixa,
                                     const QString &sImprimeEcf, const QString &sImprimeTodas,
                                     const QString &sModeloImprime)
{
    constexpr int naoFiscal = 99;
    if (bTefEmUso && iModeloDocumento != naoFiscal)
        return ImpressaoVenda::Nenhuma;
    // sImprimeTodas is consulted only for a fiscal model equal to the register's; another fiscal
    // model, or 99, goes straight to the sImprimeEcf test.
    if (iModeloDocumento == iModeloDocumentoCaixa && iModeloDocumento != naoFiscal &&
        sImprimeTodas.trimmed() != QLatin1String("S"))
        return ImpressaoVenda::Nenhuma;
    if (sImprimeEcf.trimmed() != QLatin1String("S"))
        return ImpressaoVenda::Nenhuma;
    const QString modelo = sModeloImprime.trimmed();
    if (modelo.isEmpty() || modelo == QLatin1String("1"))
        return ImpressaoVenda::Comprovante;
    if (modelo == QLatin1String("2"))
        return ImpressaoVenda::Documento;
    return ImpressaoVenda::Nenhuma;
}
