#pragma once
// "Lançamento dos Cheques": the cheques with which the customer pays the
// cheque part of a sale, one by one, each checked against duplicates and
// the quantity and value limits of the customer's class, written at once
// and listed with the running totals. Leaving needs the cheques to reach
// the sale's cheque amount (or none at all); what they pass it by becomes
// the customer's credit, once, whatever number of times the dialog closes.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/base/Currency.h"
#include "platform/db/ResultModel.h"
#endif

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableView;
namespace pdv::ui {
class CurrencyEdit;
}

class TFrmLancCheques : public QDialog {
    Q_OBJECT
public:
    explicit TFrmLancCheques(QWidget *parent = nullptr);

    // Set by the caller before showing.
    int Tag = 0;
    int iCodCliente = 0;        // the sale's customer
    int iCodVenda = 0;
    Currency cValorCheques;     // the sale's cheque amount
    int iCodFormaPagamento = 0; // the cheque form of the sale
    // Read afterwards: the cheques reached the amount (or passed it).
    bool bPagamentoLancado = false;

    void FormShow();
    void BtnOKClick();
    void BtnExcluirClick();
    void Buscacheque();
    void EdtCodClienteExit(QLineEdit *codigo);
    void EdtCodBancoExit();
    void EdtDiasExit();
    void btnDestravarDataEmissaoClick();
    void BtnConsCliClick();
    void BtnConsEmitenteClick();
    void BtnConsBancoClick();
    // FormCloseQuery: true when the dialog may close.
    bool PodeFechar();
    // Leaving ("&Sair", Esc): only when the amount allows it.
    void reject() override;

    QLineEdit *EdtCodCliente = nullptr, *EdtNomeCliente = nullptr, *EdtCodEmitente = nullptr,
              *EdtNomeEmitente = nullptr, *EdtCodBanco = nullptr, *EdtNomeBanco = nullptr, *EdtAgencia = nullptr,
              *edtDgAgencia = nullptr, *EdtConta = nullptr, *edtDgConta = nullptr, *EdtNumero = nullptr,
              *EdtDataEmi = nullptr, *EdtDias = nullptr, *EdtDataVenc = nullptr, *EdtObs = nullptr, *cod_che = nullptr;
    pdv::ui::CurrencyEdit *EdtValor = nullptr, *edtChVenda = nullptr, *edtChLancados = nullptr,
                          *edtChDiferenca = nullptr;
    QTableView *DBGrid1 = nullptr;
    pdv::db::ResultModel *QConsCheque = nullptr;
    QPushButton *BtnOK = nullptr, *BtnSair = nullptr, *BtnExcluir = nullptr, *btnDestravarDataEmissao = nullptr,
                *BtnConsCli = nullptr, *BtnConsEmitente = nullptr, *BtnConsBanco = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Limpa();
    bool m_mostrado = false;
    Currency m_cLimValor;
    int m_iLimQuantidade = 0;
};

// The closing's cheque entry for the sale's customer: true when recorded.
bool LancaChequesVenda(int iCodCliente, QWidget *pai = nullptr);
