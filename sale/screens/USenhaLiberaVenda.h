#pragma once
// The release password: a supervisor's password lets a blocked situation of
// the sale go on. The dialog decides nothing itself: by its Tag it sets one
// release flag (sale/rules/EstadoVenda.h), which the caller reads after it
// closed:
//   0 a sale over the customer's limit    -> bVendaLiberada
//   1 a discount above the maximum        -> bDescontoLiberado
//   3 a weight typed for a weighed product -> bPesoLiberado
//   4 leaving the sale screen with a sale  -> bSaidaLiberada
//   others (the receivables use 5)        -> none
// The password is PARAMETROS.SENHA_EXCLUIR_VENDA of the company, or the
// master password. Esc closes and leaves the flag as the caller set it.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/base/Currency.h"
#endif

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

class TFrmSenhaLiberaVenda : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSenhaLiberaVenda(QWidget *parent = nullptr);
    ~TFrmSenhaLiberaVenda() override;

    int Tag = 0;
    // Shown in the status bar with Tag 0.
    Currency cSaldoCliente;

    void FormShow();
    // Enter in the password.
    void EdtSenhaEnter();

    QLineEdit *EdtSenha = nullptr;
    QLabel *StatusBar1 = nullptr;
    QWidget *TouchKeyboard1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool *Flag() const;
    bool m_mostrado = false;
};

// The dialog of the last request (empty once it closed).
extern QPointer<TFrmSenhaLiberaVenda> FrmSenhaLiberaVenda;

// Shows the dialog with the Tag and returns the flag it stands for
// (false for a Tag without flag).
bool PedeLiberacaoVenda(QWidget *pai, int tag, Currency cSaldoCliente = Currency());
