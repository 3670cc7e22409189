#pragma once
// Cancels one item of the open sale with the company's item password
// (PARAMETROS.SENHA_EXCLUIR_ITEM) or the master text: the item's number,
// then the password, Enter. Opened by the sale screen's F9 when the sale has
// two or more items and the password is set.
#include <QDialog>

class QLineEdit;
class QLabel;

class TFrmCancelaItem : public QDialog {
    Q_OBJECT
public:
    explicit TFrmCancelaItem(QWidget *parent = nullptr);
    ~TFrmCancelaItem() override;

    void FormShow();
    void EdtSenhaEnter();

    QLineEdit *EdtItem = nullptr;
    QLineEdit *EdtSenha = nullptr;
    QWidget *TouchKeyboard1 = nullptr;
    QLabel *StatusBar1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    bool m_mostrado = false;
};
