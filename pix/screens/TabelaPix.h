#pragma once
// Table PIX: one row per event of a charge, written in a transaction of its
// own on the register's database. A charge leaves its creation row
// (CONFIRMADO "N") when it is made and one payment row (CONFIRMADO "S") per
// payment, whatever number of queries see that payment. The creation row
// says whether the charge may still be paid at its provider (ENCERRADA), so
// a payment that arrives after the screen closed is still found.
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
    QDateTime dDataHora;
};

// The creation row of a new charge (user and station of the session).
void GravaCobrancaPix(const RegistroPix &r);
// The payment row, written once per end-to-end id; the charge then counts
// as ended. True when the row was written now, false when it already was.
bool GravaPagamentoPix(const RegistroPix &r);
// The provider removed the charge (or it expired there) without a payment.
void EncerraCobrancaPix(const QString &sTxID);

// Creation rows of charges that may still be paid at their provider: of the
// sale, of the customer credit, or (both 0) of this station, made since the
// day given. Oldest first.
QList<RegistroPix> CobrancasPixAbertas(int iCodVen, int iCodCredito, const QDate &desde);

// The rows of what a charge paid: by the sale, the receipt or the credit;
// with none of them, the rows of the charge itself (sTxID). In ORDEM order.
QList<RegistroPix> PixRelacionados(int iCodVen, int iCodRecebimento, int iCodCredito, const QString &sTxID);
