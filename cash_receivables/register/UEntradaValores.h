#pragma once
// Withdrawal ("Sangria", Tag 0) or deposit ("Suprimento", Tag 1) of cash
// during an open register period: value and reason, released by a special
// password, then the drawer opens and the voucher prints.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
namespace pdv::ui {
class CurrencyEdit;
}

class TFrmEntradaValores : public QDialog {
    Q_OBJECT
public:
    explicit TFrmEntradaValores(QWidget *parent = nullptr);

    // 0 withdrawal, 1 deposit; set before showing.
    int Tag = 0;

    void FormShow();
    void BtnOkClick();
    void GravaLancamento();

    QLabel *lblValor = nullptr;
    pdv::ui::CurrencyEdit *EdtValor = nullptr;
    QLineEdit *EdtMotivo = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancelar = nullptr;
    QLabel *lblStatus = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_mostrado = false;
};
