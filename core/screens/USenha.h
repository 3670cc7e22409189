#pragma once
// Login: user and password, the pending schema commands, then the company
// choice. The program goes on only after a user has logged in and chosen a
// company; Esc or the exit button end it.

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class TFrmSenha : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSenha(QWidget *parent = nullptr);
    ~TFrmSenha() override;

    void done(int r) override;

    // Handlers (public so the start-up and the tests can drive them).
    void FormShow();
    void EdtusuEnter();
    void BtnOKClick();
    void BtnCancelarClick();
    void BtnAlterarSenhaClick();

    // True once a user logged in and chose a company.
    bool LoginEfetuado() const { return m_loginEfetuado; }
    // True when the user asked to end the program (Esc, exit button, the
    // company choice's "&Sair").
    bool EncerramentoPedido() const { return m_encerrar; }

    QLineEdit *Edtusu = nullptr;
    QLineEdit *Edtsenha = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancelar = nullptr;
    QPushButton *BtnAlterarSenha = nullptr;
    QProgressBar *ggProgress = nullptr;
    QLabel *lblMensagem = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormClose();
    void Encerra();
    bool m_loginEfetuado = false;
    bool m_encerrar = false;
    bool m_emLogin = false;
};

extern QPointer<TFrmSenha> FrmSenha;

// Shows the login modally; true when a user logged in and chose a company.
// This is what the central data module's creation calls.
bool MostraLoginPadrao();
