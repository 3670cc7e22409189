#pragma once
// Customer of the sale by card or enrolment number ("Consulta Cliente
// RFID"), the sale's customer choice for shops whose customers carry a card:
// the number (CLIENTE.MATRICULA) finds the customer, whose own password is
// asked when it has one; letters typed instead search customers by keyword.
// Shows the same credit position as the customer choice and hands the
// customer over the same way; a blocked customer is shown and is taken only
// with a credit balance or a supervisor's release.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "customers_products/rules/SituacaoCredito.h"
#include "customers_products/rules/VendaCliente.h"
#include "platform/base/Currency.h"
#endif

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmConsCliRFID : public QDialog {
    Q_OBJECT
public:
    TfrmConsCliRFID(IVendaCliente *venda, QWidget *parent = nullptr);

    bool bCLienteBloqueado = false;
    int iAtrazoCliente = 0;
    Currency cLimiteCliente;
    // Password of the customer found by enrolment, while it is awaited.
    QString sSenha;
    int iCliente = 0;

    QLineEdit *edtRFID = nullptr;
    QLineEdit *edtSenha = nullptr;
    QPushButton *BtnConsCli = nullptr;
    QLabel *lblNomeCli = nullptr;
    QLabel *lSit = nullptr;
    QLabel *lTPCredito = nullptr;
    QLabel *lCredito = nullptr;
    QLineEdit *edtLimiteCredito = nullptr;
    QLineEdit *edtSaldoDev = nullptr;
    QLineEdit *edtSaldoCredDeb = nullptr;
    QLineEdit *edtDiasAtraso = nullptr;
    QPlainTextEdit *MemoObs = nullptr;
    QLineEdit *edtCodCli = nullptr;
    QPushButton *btnDestravarCliAtrazado = nullptr;
    QPushButton *btnDestravarCliAcimaLimite = nullptr;
    QPushButton *btnCustos = nullptr;
    QPushButton *btnCapturar = nullptr;
    QPushButton *btnFechar = nullptr;

    void FormShow();
    void LimpaTela();
    void BuscaRFID();
    void edtSenhaEnter();
    void CarregaCliente(int iCodCli);
    void BtnConsCliClick(const QString &texto = QString());
    void btnDestravarClick(QPushButton *botao);
    void btnCapturarClick();
    void btnCustosClick();

public slots:
    // The customer look-up's capture.
    void CapturaCliente(int iCodCli);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool TeclaForm(class QKeyEvent *evento, QWidget *alvo);
    void RFIDDigitado();

    IVendaCliente *m_venda;
    Currency m_saldoCredito;
    bool m_mostrado = false;
};
