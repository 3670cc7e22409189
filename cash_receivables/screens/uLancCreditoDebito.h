#pragma once
// "Lançamento de Débito no Cliente": confirms that an amount may be taken
// from the customer's credit balance (a sale paid with it, "VENDA", or
// receivables, "RECEBER"): the amount may not pass the balance, and the
// release "P00009" is asked. The caller records the movement with the
// justification handed back.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/base/Currency.h"
#endif

#include <QDialog>

class QLineEdit;
class QPushButton;
namespace pdv::ui {
class CurrencyEdit;
}

class TfrmLancCreditoDebito : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLancCreditoDebito(QWidget *parent = nullptr);

    int Tag = 0;
    int iCodigo_Venda = 0, iCodigo_Orcamento = 0, iCodigo_PreVenda = 0, iCodigo_OrdemServico = 0,
        iCodigo_FormaPagamento = 0;
    QString sCodigo_Receber;
    QString sTitulo = QStringLiteral("VENDA");
    // Out.
    bool bPodeLancamentoEfetuado = false;
    bool bLancar = false;
    QString sJustificativa;
    int iCodCredDeb = 0;

    void FormShow();
    void btnEfetuarClick();

    QLineEdit *edtCodCli = nullptr, *edtNomeCli = nullptr;
    pdv::ui::CurrencyEdit *edtValorDebito = nullptr, *edtValorSaldo = nullptr;
    QPushButton *btnEfetuar = nullptr, *btnSair = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_mostrado = false;
};
