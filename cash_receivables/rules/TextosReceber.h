#pragma once
// Texts the receivables screens and documents share: the justification of
// automatic movements on a customer's credit, the booklet bar code and its
// reading, the credit type label, and the payment form items.
#include <QString>

// "AUTO-LANC. " + origin, then " # Venda: ", " # Orçamento: ",
// " # Pre-Venda: ", " # OS: " for each code above 0 and " # Receber: " for
// a non-empty list of receivables.
QString JustificativaAutomatica(const QString &sOrigem, int iVenda, int iOrcamento, int iPreVenda,
                                int iOrdemServico, const QString &sReceber = QString());

// The booklet's bar code: the contract (the invoice number when there is
// one, else the sale) + "/" + the instalment number + "#" + COD_CTR.
QString CodigoBarraCarne(const QString &sNotaFiscal, const QString &sVenda, const QString &sParcela, int iCodCtr);
// The contract printed on the booklet: the invoice number (not "0"), else
// the sale, else COD_CTR.
QString ContratoCarne(const QString &sNotaFiscal, const QString &sVenda, int iCodCtr);

// COD_CTR read from a booklet's bar code by the scanner: the (at most) 10
// characters after the first "CTR", up to the first "#" among them; a code
// without "CTR" is read as the booklet prints it, COD_CTR after its last
// "#" (a "/C" read without full ASCII counts as "#"). 0 when no code can
// be read (not digits, nothing left).
int CodigoParcelaDoCarne(const QString &sLeitura);

// The label of a customer's credit type on the credit-sale screen.
QString RotuloTipoCredito(const QString &sTipo);

// A payment form item of the receiving screen: the code padded to two
// digits, "-", its kind, "-", its description ("06-PR-PROMISSORIA").
QString ItemFormaPagamento(int iCodigo, const QString &sTipo, const QString &sDescricao);
// The code of such an item (its characters before the first "-"); 0 when none.
int CodigoItemFormaPagamento(const QString &sItem);
