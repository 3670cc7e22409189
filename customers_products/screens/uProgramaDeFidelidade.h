#pragma once
// Loyalty programme at the end of a sale ("Programa de Fidelidade"): the
// customer is found (or registered) by the WhatsApp mobile number, the
// sale's value joins the loyalty balance, and each full redemption value
// becomes a customer credit. The customer found becomes the sale's.
#include "customers_products/rules/Fidelidade.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class TfrmProgramaDeFidelidade : public QDialog {
    Q_OBJECT
public:
    // `codPrograma`: PROGRAMA_FIDELIDADE.COD_FID; `codVenda`: the sale.
    TfrmProgramaDeFidelidade(int codPrograma, int codVenda, QWidget *parent = nullptr);
    ~TfrmProgramaDeFidelidade() override;

    int iCliente = 0;
    int iTipoBonus = 0;
    Currency cVrResgate, cVrSaldo, cValorBonus;

    QLineEdit *edtCelular = nullptr;
    QPushButton *btnCarregar = nullptr;
    QLineEdit *edtNome = nullptr;
    QPushButton *btnCadastrar = nullptr;
    QLabel *lblMensErro = nullptr, *lblPrograma = nullptr, *lblInformacao = nullptr, *lblValorVenda = nullptr,
           *lblResgate = nullptr, *lblSaldo = nullptr;
    QProgressBar *ggProgress = nullptr;
    QPushButton *btnSair = nullptr;

    void FormShow();
    void btnCarregarClick();
    void btnCadastrarClick();
    QString NomeCliente() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Focus moves of the application, followed while the screen lives.
    QMetaObject::Connection m_foco;
    bool Tecla(class QKeyEvent *e, QWidget *alvo);
    void FocoMudou(QWidget *antes, QWidget *agora);
    bool BuscaCliente();
    void GravaCompra();
    QString Digitos() const;

    ProgramaFidelidade m_programa;
    int m_codVenda;
    QString m_numeroCarregado;
    bool m_mostrado = false;
};

// The sale's loyalty entry: true when a customer was identified.
bool AbreProgramaFidelidade(QWidget *pai, const QString &valorVenda, int &iCodCliente, QString &sNome);
