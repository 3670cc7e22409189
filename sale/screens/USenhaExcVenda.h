#pragma once
// Cancels the whole open sale with the company's sale password
// (PARAMETROS.SENHA_EXCLUIR_VENDA) or the master text. Opened by the sale
// screen's F10 after the cancellation was confirmed; Esc cancels nothing.
#include <QDialog>

class QLabel;
class QLineEdit;

class TFrmSenhaExcVenda : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSenhaExcVenda(QWidget *parent = nullptr);
    ~TFrmSenhaExcVenda() override;

    void FormShow();
    void EdtSenhaEnter();

    QLineEdit *EdtSenha = nullptr;
    QWidget *TouchKeyboard1 = nullptr;
    QLabel *StatusBar1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    bool m_mostrado = false;
};
