#pragma once
// "Abertura do Caixa": the operator opens a register period with the float
// put in the drawer, at the date and time typed (today and now by default).
// Enter moves on, Enter on a button presses it, Esc leaves.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
namespace pdv::ui {
class CurrencyEdit;
}

class TFrmAberturaCaixa : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAberturaCaixa(QWidget *parent = nullptr);

    void FormShow();
    void BuscaCaixa();
    void BtnOkClick();

    QLineEdit *EdtCodCaixa = nullptr;
    QLineEdit *EdtNomeCaixa = nullptr;
    QLineEdit *EdtData = nullptr;
    QLineEdit *EdtHora = nullptr;
    pdv::ui::CurrencyEdit *EdtSuprimento = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancelar = nullptr;
    QLabel *lblStatus = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void GravaAbertura();
    bool m_mostrado = false;
};
