#pragma once
// Promotion update ("Atualizar Promoções"): runs the promotion run for the
// chosen date, optionally moving the programmed prices into the regular
// prices, and says how many promotions it applied.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QStatusBar;

class TFrmAtualizaPromocao : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAtualizaPromocao(QWidget *parent = nullptr);
    int Tag = 0;
    QLineEdit *EdtData = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnSair = nullptr;
    QCheckBox *CheckProg = nullptr;
    QStatusBar *SB = nullptr;
    void BtnOKClick();

protected:
    void showEvent(QShowEvent *event) override;
};
