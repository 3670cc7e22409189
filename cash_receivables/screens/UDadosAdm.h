#pragma once
// "Cartão": a card payment made without TEF, recorded voucher by voucher as
// what the card administrator owes (CONTAS_RECEBER_ADM_CARTAO): the brand
// with its fee and days, the amount split into instalments of whole reais
// (the last one takes the cents), due every brand's days. A credit payment
// takes only brands that take credit, at their credit fee and days; a debit
// one only those that take debit, at their debit fee and days. Leaving needs the
// vouchers to reach the sale's card amount (or none at all); what they pass
// it by becomes the customer's credit, once.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "cash_receivables/data/DadosCrediario.h"
#include "platform/base/Currency.h"
#include "platform/db/ResultModel.h"
#endif

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
namespace pdv::ui {
class CurrencyEdit;
}

class TFrmDadosAdm : public QDialog {
    Q_OBJECT
public:
    explicit TFrmDadosAdm(QWidget *parent = nullptr);

    int iCodVenda = 0;
    int iCodFormaPagamento = 0; // the manual card form
    bool bPagamentoLancado = false;
    // The brand chosen, with the fee and days of the payment's kind.
    BandeiraCartao bandeira;
    // The payment's kind from lblTipoBandeira: "C", "D" or "" (any).
    QString TipoForma() const;

    void FormShow();
    void BtnOKClick();
    void BtnExcluirClick();
    void BuscaParcelas();
    void Limpa();
    bool EdtCodBandeiraExit();
    void EdtCodCliExit();
    void BtnConsBandeiraClick();
    void BtnConsCLiClick();
    bool PodeFechar();
    // Leaving ("&Sair", Esc): only when the amount allows it.
    void reject() override;

    QLineEdit *EdtCodBandeira = nullptr, *EdtNomeBandeira = nullptr, *EdtTipo = nullptr, *EdtParcelamento = nullptr,
              *EdtCodCli = nullptr, *EdtNomeCLi = nullptr, *edtDocumento = nullptr;
    QLabel *lblTipoBandeira = nullptr;
    pdv::ui::CurrencyEdit *EdtValor = nullptr, *edtCAVenda = nullptr, *edtCALancados = nullptr,
                          *edtCADiferenca = nullptr;
    QTableView *DBGrid1 = nullptr;
    pdv::db::ResultModel *QBuscaParcelas = nullptr;
    QPushButton *BtnOK = nullptr, *BtnSair = nullptr, *BtnExcluir = nullptr, *BtnConsBandeira = nullptr,
                *BtnConsCLi = nullptr;

public slots:
    // The brand look-up captured a brand.
    void BandeiraCapturada(int iCodigo);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_mostrado = false;
};

// The closing's manual card entry; true when recorded.
struct PedidoCartaoManual;
bool LancaCartaoManual(const PedidoCartaoManual &p, QWidget *pai = nullptr);
