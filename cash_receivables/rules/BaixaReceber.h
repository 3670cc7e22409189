#pragma once
// Receiving chosen instalments: the amounts of the receiving screen and how
// one receipt is spread over the instalments. One definition of the amount
// due holds everywhere:
//   net = gross - returns + addition - discount
// with gross the sum of the values, returns the sum of the returns and
// addition the computed interest and fine (none when received without
// interest) plus what the operator added on top. Every instalment's share
// is rounded to the cent and the last one takes what is left, so the shares
// add up to the totals exactly.
#include "platform/base/Currency.h"

#include <QList>
#include <QString>

// A chosen instalment.
struct ParcelaRecebida {
    int iCodCtr = 0, iSeq = 0;
    Currency cValor;      // VALOR_CTR
    Currency cDevolucao;  // DEVOLUCAO_CTR
    Currency cAcrescimo;  // the computed interest and fine (0 without interest)
};

struct TotaisRecebimento {
    Currency cBruto, cDevolucao, cAcrescimo, cDesconto;
    Currency liquido() const { return cBruto - cDevolucao + cAcrescimo - cDesconto; }
};

// The totals of the chosen instalments, with the computed additions.
TotaisRecebimento TotalizaParcelas(const QList<ParcelaRecebida> &parcelas);

// The checks before a receipt, in their order; the first failing one's
// message (empty: all passed). `campo` names the field to focus
// ("EdtValorRec", "EdtAcres") or is empty.
struct RecusaRecebimento {
    QString mensagem;
    QString campo;
    bool recusado() const { return !mensagem.isEmpty(); }
};
RecusaRecebimento ConfereRecebimento(const TotaisRecebimento &t, Currency cRecebido);

// Instalments the money does not reach: from the last one backwards, an
// instalment is dropped while the net total without it is still above the
// amount received. Returns the indexes kept (in order); `totais` then
// describes them: the addition keeps what the operator added on top of the
// computed additions (cExtra) with interest, and is 0 without.
QList<int> ParcelasAlcancadas(const QList<ParcelaRecebida> &parcelas, TotaisRecebimento &totais,
                                  Currency cRecebido, Currency cExtra, bool bSemJuros);

// One instalment's settlement.
struct BaixaParcela {
    Currency cDescontoConcedido; // DESCONTO_CONCEDIDO_CTR
    Currency cAcrescimoRecebido; // ACRESCIMO_RECEBIDO_CTR
    Currency cDevido;            // (value - returns) + addition - discount
    Currency cPago;              // VLRPAGO_CTR
};
struct ResultadoBaixa {
    QList<BaixaParcela> parcelas;
    Currency cResto; // unpaid: the rest instalment's value (0: none)
};

// Spreads a receipt: each instalment gets its share of the discount (by its
// value less returns), its addition (with computed additions: its own, the
// operator's extra on the first one, as far as the addition field goes;
// without: a share of the addition by value) and is paid as far as the money
// goes, in order. cAcrescimoCalculado is the sum of the computed additions.
ResultadoBaixa DistribuiRecebimento(const QList<ParcelaRecebida> &parcelas, const TotaisRecebimento &totais,
                                    Currency cAcrescimoCalculado, Currency cRecebido);
