#pragma once
// One instalment of a credit sale corrected by the operator: emission
// date, due date and value (CONTAS_RECEBER). Opened by the customer-data
// screen of credit sales through the screen registry ("TFrmAlteraParcela",
// fields COD_CTR, SEQUENCIA_CTR, DATA_CTR, VENCTO_CTR, VALOR_CTR), which
// reloads its instalments when the dialog has closed.
#include <QDialog>

class EditValor;
class QLineEdit;
class QPushButton;

class TFrmAlteraParcela : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAlteraParcela(QWidget *parent = nullptr);

    void BtnOKClick();
    void BtnSairClick();
    // Leaving a date edit with a text that is no date.
    bool ValidaData(QLineEdit *edt);

    QLineEdit *EdtCod = nullptr;
    QLineEdit *EdtSeq = nullptr;
    QLineEdit *EdtDataEmi = nullptr;
    QLineEdit *EdtDataVen = nullptr;
    EditValor *EdtValor = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnSair = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_validando = false;
    bool m_saindo = false;
};

// Registers the dialog in the screen registry.
void InstalaAlteraParcela();
