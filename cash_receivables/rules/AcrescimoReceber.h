#pragma once
// What an open instalment costs on a given day: days late, interest and
// fine; a customer's debt and situation; choosing instalments up to an
// amount.
#include "platform/base/Currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// One open instalment as the receivables screen reads it.
struct ParcelaAberta {
    Currency cValor;      // VALOR_CTR
    Currency cDevolucao;  // DEVOLUCAO_CTR, returns already deducted from the debt
    Currency cJuros;      // JUROS_ATRASO, per cent a month
    Currency cMulta;      // MULTA_ATRASO, per cent
    int iCarencia = 0;    // DIAS_CARENCIA of the instalment's company
    QDate dVencimento;    // VENCTO_CTR
};

struct AcrescimoParcela {
    int iDias = 0;        // days from the due date to the reference date (negative before it)
    Currency cAcrescimo;  // interest + fine, to the cent
    Currency cTotal;      // value + addition - returns
};

// Past the grace days (more days than DIAS_CARENCIA, equal is not enough):
// interest by the day, a thirtieth of the monthly rate, on the value less
// returns, plus the fine on the full value. The addition is rounded to the
// cent, so what the screen shows is what the receipt charges.
AcrescimoParcela CalculaAcrescimo(const ParcelaAberta &p, const QDate &referencia);

// The debt of a customer's unpaid instalments on `hoje` (the credit-sale
// check): an instalment up to the grace days late counts at its value, a
// later one with daily interest at the monthly rate (no fine).
struct DividaCliente {
    Currency cDevido;
    int iDiasAtraso = 0; // the most days late among the instalments past the grace days
};
struct ParcelaDevida {
    Currency cValor;
    QDate dVencimento;
};
DividaCliente CalculaDivida(const QList<ParcelaDevida> &parcelas, const QDate &hoje, int iDiasCarencia,
                            Currency cJurosAtraso);

// The customer's situation from his earliest open instalment: "OK" with
// none or when it is due on the reference date; past due "NEGATIVADO" when
// more days late than iDiasNegativacao, else "ATRASADO"; "PENDENTE" when
// not yet due.
QString SituacaoReceber(const std::optional<QDate> &primeiroVencimento, int iDias, const QDate &hoje,
                        int iDiasNegativacao);

// "Selecionar Valor": from the first row, each row is chosen while the
// value still reaches the running sum of the rows chosen before it (value +
// addition of each), so the last one may pass the value. The rows chosen.
QList<int> EscolhePorValor(const QList<Currency> &totaisLinhas, Currency cValor);
