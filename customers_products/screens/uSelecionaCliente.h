#pragma once
// Customer choice of the sale ("Seleciona Cliente", F4 on the sale screen):
// shows the customer's credit position, refuses a blocked customer, holds
// back an overdue or over-limit one until a supervisor releases it, and
// hands the customer, its credit type, agreement discount, sale type and
// price mode over to the sale.
//
// The caller presets EdtCodCli with the sale's customer; the customer is
// loaded when the focus leaves the code (Enter) and handed over by
// "Carregar Cliente".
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

class TfrmSelecionaCliente : public QDialog {
    Q_OBJECT
    // Written by the customer look-up's capture.
    Q_PROPERTY(QString snome_cli MEMBER snome_cli)
    Q_PROPERTY(QString sendres_cli MEMBER sendres_cli)
    Q_PROPERTY(QString scnpj_cli MEMBER scnpj_cli)
public:
    TfrmSelecionaCliente(IVendaCliente *venda, QWidget *parent = nullptr);

    QString snome_cli, sendres_cli, scnpj_cli;
    int iAtrazoCliente = 0;
    Currency cLimiteCliente;
    bool bCLienteBloqueado = false;
    Currency cTotalPromissoria;

    QLineEdit *EdtCodCli = nullptr;
    QPushButton *BtnConsCli = nullptr;
    QLineEdit *EdtNomeCli = nullptr;
    QLabel *LTPCredito = nullptr;
    QLabel *LCredito = nullptr;
    QLabel *LConvenio = nullptr;
    QLabel *LSit = nullptr;
    QLabel *lblVarAta = nullptr;
    QLineEdit *EdtLimiteCredito = nullptr;
    QLineEdit *EdtSaldoAtual = nullptr;
    QLineEdit *edtSaldoCredDeb = nullptr;
    QLineEdit *EdtSaldoDev = nullptr;
    QLineEdit *EdtDiasAtraso = nullptr;
    QPlainTextEdit *MemoObs = nullptr;
    QPushButton *btnDestravarCliAtrazado = nullptr;
    QPushButton *btnDestravarCliAcimaLimite = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancelar = nullptr;

    void FormShow();
    // Loads the customer of EdtCodCli (leaving the code runs it).
    void EdtCodCliExit();
    void BtnConsCliClick();
    void btnDestravarClick(QPushButton *botao);
    void btnOkClick();
    void btnCancelarClick();

    // Code of the customer on screen (0: none loaded, or refused).
    int CodigoCarregado() const { return m_carregado; }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    bool TeclaForm(class QKeyEvent *evento, QWidget *alvo);
    void FocoMudou(QWidget *antes, QWidget *agora);
    void LimpaCliente();

    IVendaCliente *m_venda;
    Currency m_saldoCredito;
    int m_carregado = 0;
    bool m_mostrado = false;
};

// Opens the sale's customer choice for the sale's current customer: the
// card look-up when PARAMETROS.PDV_CONSCLI_RFID of the company is not "N",
// else this screen. True when a customer was handed over.
bool AbreEscolhaCliente(IVendaCliente &venda, QWidget *pai);
