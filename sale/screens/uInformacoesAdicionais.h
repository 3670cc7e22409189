#pragma once
// The receipt's additional information, edited when a sale opens
// (PARAMETROS.PDV_INFO_ADICIONAL "S"): "Salvar Informações" keeps the text,
// "Sair" (Esc) leaves it as it was.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TfrmInformacoesAdicionais : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInformacoesAdicionais(QWidget *parent = nullptr);

    void btnSalvarClick();
    void btnSairClick();

    QPlainTextEdit *mmInformacoesAdicionais = nullptr;
    QPushButton *btnSalvar = nullptr;
    QPushButton *btnSair = nullptr;
};

// Shows the editor with `texto`; true when it was saved (`texto` then holds it).
bool EditaInformacoesAdicionais(QWidget *pai, QString &texto);
