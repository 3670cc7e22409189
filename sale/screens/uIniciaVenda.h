#pragma once
// The start-of-sale screen: a full screen with the shop's picture shown
// while the checkout is free (CAIXA.PAF_EXIBIR_POPUP "S"). The first code
// scanned or typed goes to the sale screen, which opens the sale with it.
// F2 product look-up, F4 customer, Alt+P price check, Alt+G drawer, Esc
// closes; holding Ctrl switches the document model as on the sale screen.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TFrmVendasCaixa;

class TfrmIniciaVenda : public QDialog {
    Q_OBJECT
public:
    explicit TfrmIniciaVenda(TFrmVendasCaixa *venda, QWidget *parent = nullptr);
    ~TfrmIniciaVenda() override;

    void FormShow();
    void chkCpfNoCupomClick();
    void VisualizarTamanhoPainel1Click();

    QLabel *Image = nullptr;
    QLineEdit *EdtCodBarra = nullptr;
    QCheckBox *chkCpfNoCupom = nullptr;
    QPushButton *AdvOfficeImage1 = nullptr;
    QMenu *PopupMenu1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool Tecla(class QKeyEvent *ke, QWidget *alvo);
    TFrmVendasCaixa *m_venda;
    bool m_mostrado = false;
};

// Shows the screen over the sale screen, modally.
void MostraIniciaVenda(TFrmVendasCaixa *venda);
