#pragma once
// Two small dialogs of the sale: the product totals of the closing (how
// much of the sale is in promotion, where no percentage discount applies)
// and the price-table choice when a sale starts (the sale's payment form,
// and with it the cash or credit price table).
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/base/Currency.h"
#endif

#include <QDialog>

class QLabel;
class QTableWidget;
namespace pdv::ui {
class CurrencyEdit;
}

class TFrmTotalProdutos : public QDialog {
    Q_OBJECT
public:
    explicit TFrmTotalProdutos(QWidget *parent = nullptr);

    pdv::ui::CurrencyEdit *EdtPromocao = nullptr;
    pdv::ui::CurrencyEdit *EdtForaPromocao = nullptr;
    QLabel *StatusBar1 = nullptr;
};

// Shows the totals modally; Esc closes.
void MostraTotalProdutos(QWidget *pai, Currency cTotalPromocao, Currency cTotalForaPromocao);

class TFrmFormasPagamento : public QDialog {
    Q_OBJECT
public:
    explicit TFrmFormasPagamento(QWidget *parent = nullptr);

    // Reads every payment form but the change form.
    void FormShow();
    // Enter on a row: that form and its price table are the sale's; a
    // credit table asks for the credit-sale customer.
    void Seleciona();

    // The choice (unchanged when the dialog is closed otherwise).
    int iCodFormaPagamentoVenda = 0;
    bool bEscolhida = false;

    QTableWidget *DBGrid1 = nullptr;
    QLabel *StatusBar1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<int> m_tabelas;
    bool m_mostrado = false;
};

// "TABELA - A VISTA" for 0, "TABELA - A PRAZO" for 1, empty otherwise.
QString TextoTabelaPreco(int iTabela);

// The price-table choice of a starting sale: true when a form was chosen;
// the sale's form goes into iCodFormaPagamentoVenda and its table into
// bTabelaPrecoPrazo (both unchanged otherwise).
bool EscolheFormaPagamentoVenda(QWidget *pai, int &iCodFormaPagamentoVenda);
