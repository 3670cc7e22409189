#pragma once
// Table PIX: one row per event of a charge, written in a transaction of its
// own on the register's database. A charge leaves its creation row
// (CONFIRMADO "N") when it is made, one payment row (CONFIRMADO "S") per
// payment, whatever number of queries see that payment, and one refund row
// (CONFIRMADO "D", the amount given back as a negative PIX_VALOR_RECEBIDO)
// per payment given back to its payer. The creation row says whether the
// charge may still be paid at its provider (ENCERRADA): "N" while it may, so
// a payment that arrives after the screen closed is still found; "D" while
// it may, its sale having been closed another way, so such a payment is
// given back; "S" once it is settled.
#include "platform/base/Currency.h"

#include <QDateTime>
#include <QList>
#include <QString>

struct RegistroPix {
    int iOrdem = 0;
    int iCodVen = 0, iCodRecebimento = 0, iCodCredito = 0, iCodForma = 0;
    QString sTxID, sQRCode, sE2E;
    Currency cValor, cValorRecebido;
    QString sConfirmado, sComputador;
    QString sEncerrada; // of a creation row: "N", "D" or "S"
    QDateTime dDataHora;
    // The cashier received the charge's sale another way: a payment of it
    // is given back.
    bool bDevolverSePaga() const { return sEncerrada == QLatin1String("D"); }
};

// Where the sale of a charge stands.
enum class VendaDoPix { Nenhuma, Aberta, Fechada, Cancelada };

// The creation row of a new charge (user and station of the session).
void GravaCobrancaPix(const RegistroPix &r);
// The payment row, written once per end-to-end id; the charge then counts
// as ended, unless bEncerra is false (a payment still to be given back).
// True when the row was written now, false when it already was.
bool GravaPagamentoPix(const RegistroPix &r, bool bEncerra = true);
// The refund row of a payment given back, once per end-to-end id; the
// charge then counts as ended.
void GravaDevolucaoPix(const RegistroPix &pago);
// The cashier receives the charge's sale another way while the charge may
// still be paid: a payment of it is to be given back (ENCERRADA "D").
void MarcaDevolucaoPix(const QString &sTxID);
// The provider removed the charge (or it expired there) without a payment.
void EncerraCobrancaPix(const QString &sTxID);

// Creation rows of charges that may still be paid at their provider
// (ENCERRADA "N" or "D"): of the sale, of the customer credit, or (both 0)
// of this station, made since the day given. Oldest first.
QList<RegistroPix> CobrancasPixAbertas(int iCodVen, int iCodCredito, const QDate &desde);

// The rows of what a charge paid: by the sale, the receipt or the credit;
// with none of them, the rows of the charge itself (sTxID). In ORDEM order.
QList<RegistroPix> PixRelacionados(int iCodVen, int iCodRecebimento, int iCodCredito, const QString &sTxID);

// The sale of a charge: open (neither closed nor cancelled), closed,
// cancelled, or none (no sale, or no such sale).
VendaDoPix SituacaoVendaPix(int iCodVen);
