#pragma once
// Customer situation ("Situação do Cliente"): the credit and cheque position
// of the sale's customer as the shop's server database holds it, and whether
// the sale may keep the customer. The sale screen shows it with Tag 4 after a
// customer was attached, reads bBloqueado when it closes and drops the
// customer when it is true. A supervisor may release the customer here.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "customers_products/rules/SituacaoCredito.h"
#include "customers_products/rules/VendaCliente.h"
#endif

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFrmSitCli : public QDialog {
    Q_OBJECT
public:
    TFrmSitCli(IVendaCliente *venda, QWidget *parent = nullptr);

    int Tag = 0;
    // The sale may not keep the customer (unless released).
    bool bBloqueado = false;
    // Customer shown: panel 7 of the sale with Tag 4.
    int iCodClienteSituacao = 0;

    QLabel *LCliente = nullptr;
    QLabel *LTipoCredito = nullptr;
    QLabel *LSit = nullptr;
    QLineEdit *EdtLimiteCredito = nullptr;
    QLineEdit *EdtSaldoDev = nullptr;
    QLineEdit *EdtSaldoAtual = nullptr;
    QLineEdit *EdtDiasAtraso = nullptr;
    QLineEdit *EdtLimiteCheque = nullptr;
    QLineEdit *EdtSaldoDevCheque = nullptr;
    QLineEdit *EdtChequesDev = nullptr;
    QLineEdit *EdtSaldoCheque = nullptr;
    QGroupBox *pnlLiberar = nullptr;
    QLabel *lblBloqueado = nullptr;
    QPushButton *btnLiberar = nullptr;

    void FormShow();
    void btnLiberarClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    IVendaCliente *m_venda;
    bool m_mostrado = false;
};

// Shows the situation of the sale's customer (Tag 4); true when the sale may
// keep the customer.
bool MostraSituacaoCliente(IVendaCliente &venda, QWidget *pai);
