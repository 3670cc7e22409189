#pragma once
// "Observação da Mesa": the free-text note of one tab (CONTA_CLIENTE.
// OBSERVACAO), with buttons that add the usual delivery remarks. The caller
// puts the tab code in lblConta and shows it modally.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmObservacaoDaMesa : public QDialog {
    Q_OBJECT
public:
    explicit TfrmObservacaoDaMesa(QWidget *parent = nullptr);

    QLabel *lblConta = nullptr;
    QPlainTextEdit *mmObservacao = nullptr;
    QPushButton *btnGravar = nullptr, *btnCancelar = nullptr, *btnLimpar = nullptr;

    void FormShow();
    void AdicionaLinha(const QString &linha);
    void btnGravarClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_mostrado = false;
};
