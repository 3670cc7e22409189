#pragma once
// "Fechamento do Caixa": the operator types what he counted per payment
// form, may move money to up to two current accounts and leaves a fund for
// the next day. "Fechar Caixa" records it all at once, sends the closing
// message (WhatsApp and e-mail, with the register-control report) when the
// company asks for it, and prints the closing until the operator confirms.

#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "cash_receivables/register/FechamentoCaixa.h"
#endif

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
namespace pdv::ui {
class CurrencyEdit;
}

class TFrmFechamento : public QDialog {
    Q_OBJECT
public:
    explicit TFrmFechamento(QWidget *parent = nullptr);

    int Tag = 0;

    void FormShow();
    void BuscaCaixa();
    void BtnOkClick();
    // The amount typed for a payment form (by code).
    void DefineValorForma(int codigo, Currency valor);

    // True once the closing was recorded.
    bool Gravado() const { return m_gravado; }

    QLineEdit *EdtCodCaixa = nullptr;
    QLineEdit *EdtNomeCaixa = nullptr;
    QLineEdit *EdtDataAbertura = nullptr;
    QLineEdit *EdtHoraAbertura = nullptr;
    QLineEdit *EdtDataFechamento = nullptr;
    QLineEdit *EdtHoraFechamento = nullptr;
    QTableWidget *DBGrid1 = nullptr; // "Formas para Repasse"
    QList<pdv::ui::CurrencyEdit *> edtFormas;
    QComboBox *cbxContas1 = nullptr;
    QComboBox *cbxContas2 = nullptr;
    pdv::ui::CurrencyEdit *EdtValor1 = nullptr;
    pdv::ui::CurrencyEdit *EdtValor2 = nullptr;
    pdv::ui::CurrencyEdit *edtVrFundoDeCaixa = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnSair = nullptr;
    QLabel *lblStatus = nullptr;

    // The forms of the grid with the amounts typed.
    QList<caixa::FormaCaixa> CDSFormas() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void CarregaContas();
    void CarregaFormas();
    void EnviaMensagens(const caixa::ResumoFechamento &r);
    void ImprimeFechamento(const caixa::ResumoFechamento &r);
    caixa::Transferencia LeTransferencia(QComboBox *lista, pdv::ui::CurrencyEdit *valor) const;

    QList<caixa::FormaCaixa> m_formas;
    QList<caixa::ContaTransferencia> m_contas;
    caixa::PeriodoCaixa m_periodo;
    bool m_mostrado = false;
    bool m_gravado = false;
};
