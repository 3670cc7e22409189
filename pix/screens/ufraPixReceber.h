#pragma once
// The static PIX panel a receiving screen places on its page for payments
// the program does not verify: the copy-and-paste text of the shop's own
// key (made without a provider) and its QR code, copied or printed on the
// 72 mm voucher. The screen that hosts it fills it:
//
//   fraPixReceber1->edtCodCli / edtNomeCli     the customer
//   fraPixReceber1->edtCodVenda / edtCodORC     the sale and budget ("" or 0: none)
//   fraPixReceber1->edtCodReceber               the receivable ("" : none)
//   fraPixReceber1->edtPixChave                 PIX_TIPO + ": " + PIX_CHAVE
//   fraPixReceber1->edtValor                    the amount, "10,50"
//   fraPixReceber1->MostraCopiaECola(payload)   the text and its QR code
//
// and may forward its own copy button to btnPixCopiarClick. The frame
// checks nothing.
#ifndef Q_MOC_RUN
#include "platform/base/Currency.h"
#include "sale/data/ImpressoesFechamento.h"
#endif

#include <QFrame>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfraPixReceber : public QFrame {
    Q_OBJECT
public:
    explicit TfraPixReceber(QWidget *parent = nullptr);

    QLabel *QrCodeImg = nullptr;
    QPlainTextEdit *mmResultPix = nullptr; // "QrCode Com CRC - Copiar e Colar"
    QLineEdit *edtPixChave = nullptr;
    QPushButton *btnPixImprimir = nullptr, *btnPixCopiar = nullptr;
    // Hidden: what the voucher names.
    QLineEdit *edtCodCli = nullptr, *edtNomeCli = nullptr, *edtCodVenda = nullptr, *edtCodORC = nullptr,
              *edtCodReceber = nullptr, *edtValor = nullptr;

    // The text in the memo and its QR code in the picture.
    void MostraCopiaECola(const QString &sCopiaECola);

    // "Copiar Chave": the text to the clipboard, and the attention message.
    void btnPixCopiarClick();
    // "Imprimir": the voucher through the report output dialog.
    void btnPixImprimirClick();
    // What the voucher holds, from the frame's fields.
    DadosVoucherPix DadosVoucher() const;
};
