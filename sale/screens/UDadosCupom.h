#pragma once
// The customer named on a sale's receipt ("Informe NOME-CPF no Cupom"):
// CPF or CNPJ, name, e-mail and a mobile number for WhatsApp, written into
// the sale (VENDAS.R04_*), from which the NFC-e takes its recipient. The
// fields can be filled from the customer register or from the receipt
// customers of earlier sales (F2). While nobody touches the document field
// the dialog concludes by itself after a few seconds, so a queue is not held
// up; untouched empty fields then leave the sale as it was. A key typed in
// it stops the countdown for good; what was being typed for it as it closed
// by itself never reaches the window beneath, and what the cashier types
// once she could see it go is hers (FechaSozinho).
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "sale/data/EmissaoNFCe.h"
#endif

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimer;
class QWidget;
namespace pdv::ui {
class FechaSozinho;
}

class TfrmDadosCupom : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDadosCupom(QWidget *parent = nullptr);
    ~TfrmDadosCupom() override;

    int Tag = 0;
    int iTempo = 5;          // seconds left before it concludes by itself
    bool Concluido() const { return m_concluido; } // edtNome's Tag: 1 concluded

    // Handlers.
    void FormShow();
    void Timer1Timer();
    void edtCPFChange();
    void edtCPFExit();
    void chkCnpjClick();
    void btnConcluirClick();
    void btnCancelarClick();
    void btnAbrirConsultaClick();
    void btnConsVendaClick();
    void btnConsClienteClick();
    void btnVendaConcluirClick();
    void btnClienteConcluirClick();

    // The document's digits.
    QString Documento() const;

    QLineEdit *edtCPF = nullptr;
    QCheckBox *chkCnpj = nullptr;
    QLineEdit *edtNome = nullptr, *edtEmail = nullptr, *edtCelular = nullptr, *edtCodVenda = nullptr;
    QLabel *lblMensagem = nullptr;
    QPushButton *btnConcluir = nullptr, *btnCancelar = nullptr, *btnAbrirConsulta = nullptr;
    QTimer *Timer1 = nullptr;
    QWidget *pnlDados = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QLineEdit *edtConsNomeVenda = nullptr, *edtConsNome = nullptr;
    QPushButton *btnConsVenda = nullptr, *btnVendaConcluir = nullptr, *btnConsCliente = nullptr,
                *btnClienteConcluir = nullptr;
    QTableWidget *DBGrid2 = nullptr, *DBGrid1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void DefineMascara();
    void AtualizaTabulacao();
    void ParaContagem();
    void PreencheDocumento(const QString &documento, bool cnpj);
    bool m_concluido = false;
    bool m_mostrado = false;
    bool m_preenchendo = false; // chkCnpj's Tag
    bool m_tocado = false;
    pdv::ui::FechaSozinho *m_fechaSozinho = nullptr;
};

// Shows the dialog for the sale, with the given name, e-mail and mobile;
// true when it concluded (the sale then holds what `dados` holds, the
// document as digits).
bool PedeDadosCupomVenda(QWidget *pai, int iCodVenda, DadosCupom &dados);

// The NFC-e emission asks through this dialog (PedeDadosCupom).
void InstalaDadosCupom();
