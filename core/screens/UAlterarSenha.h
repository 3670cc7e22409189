#pragma once
// Password change from the login: the user, the current password and the
// new one twice (at most 6 characters).

#include <QDialog>

class QLineEdit;
class QPushButton;

class TFrmAlterarSenha : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAlterarSenha(QWidget *parent = nullptr);

    void BtnOKClick();
    void BtnCancelarClick();
    void Limpa();

    QLineEdit *EdtUsuario = nullptr;
    QLineEdit *EdtSenhaAtual = nullptr;
    QLineEdit *EdtNovaSenha = nullptr;
    QLineEdit *EdtNovaSenha1 = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancelar = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
};
