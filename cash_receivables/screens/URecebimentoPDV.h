#pragma once
// "Recebimento": receives the instalments chosen on the receivables screen.
// It shows their value, addition (interest and fine), discount, returns and
// the net amount, takes the amount received, the date, the payment form and
// the kind of receipt, and "&Baixar" spreads the amount over the
// instalments (each its addition, a share of the discount, paid as far as
// the money goes) under one receipt number; what stays unpaid becomes a rest
// instalment. The settlement is one transaction with the customer-credit
// debit of a credit form and, for each boleto, the write-off the bank is
// owed; remittances of those write-offs are written only once it is
// committed, and a "Não" to their question is recorded as declined. A PIX form shows its static code, or opens the PIX
// charge of its provider and settles with the charge's data.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "cash_receivables/data/DadosReceber.h"
#include "platform/base/Currency.h"
#include "sale/screens/PagamentosFechamento.h"
#endif

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class TfraCreditoCliente;
namespace pdv::ui {
class CurrencyEdit;
}

// What the receiving needs of the list it was opened from.
class IParcelasEscolhidas {
public:
    virtual ~IParcelasEscolhidas() = default;
    // The chosen instalments, in the list's order (additions as computed,
    // none when received without interest).
    virtual QList<ParcelaRecebida> Escolhidas() const = 0;
    virtual void Desmarca(int iCodCtr, int iSeq) = 0;
    // The list once the receiving is over (settled, refused or failed).
    virtual void AposRecebimento() = 0;
};

class TfrmRecebimentoPDV : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRecebimentoPDV(IParcelasEscolhidas *lista, QWidget *parent = nullptr);

    int Tag = 0;
    int iCodRecebimento = 0;      // the receipt number of this receiving
    int iQtdParcelasReceber = 0;
    Currency cTotalAcrescimoReceber; // the computed additions of the chosen instalments
    bool bSemJuros = false;

    // Fills the amounts from the chosen instalments and the customer (0:
    // instalments of several customers).
    void Prepara(int iCodCli, const QString &sNomeCli);

    void FormShow();
    void btnDestravarAcrescimoClick();
    void btnDestravarDescontoClick();
    void btnDestravarDataRecebimentoClick();
    void EdtAcresExit();
    void ComboFormaChange();
    void EdtValorRecChange();
    void btnAbrirQrCodeClick();
    void btnReceberClick();
    void chkTrocoClick();
    void edtEmMaosChange();
    void btnPixCopiarClick();

    pdv::ui::CurrencyEdit *EdtTotalBruto = nullptr, *EdtAcres = nullptr, *EdtDesc = nullptr, *EdtDevol = nullptr,
                          *EdtTotalLiq = nullptr, *EdtValorRec = nullptr, *edtEmMaos = nullptr, *edtTroco = nullptr;
    QLineEdit *EdtData = nullptr, *edtCodCtr = nullptr, *edtCodCli_ = nullptr, *edtNome_ = nullptr;
    QComboBox *ComboForma = nullptr, *ComboTipoRecebimento = nullptr;
    QCheckBox *chkTroco = nullptr;
    QFrame *pnlTroco = nullptr;
    TfraCreditoCliente *fraCreditoCliente1 = nullptr;
    QFrame *pnlPix = nullptr;
    QStackedWidget *pcPix = nullptr;
    QWidget *tsPixSemValidar = nullptr, *tsValidarPix = nullptr;
    // The static QR code (fraPixReceber1).
    QFrame *fraPixReceber1 = nullptr;
    QLineEdit *edtPixChave = nullptr, *edtValorPix = nullptr;
    QLabel *QrCodeImg = nullptr;
    QPlainTextEdit *mmResultPix = nullptr;
    QPushButton *btnPixCopiar = nullptr, *btnAbrirQrCode = nullptr;
    QPushButton *btnDestravarAcrescimo = nullptr, *btnDestravarDesconto = nullptr,
                *btnDestravarDataRecebimento = nullptr, *btnReceber = nullptr, *btnCancelar = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool Confere(bool bPerguntar);
    bool Baixa(bool bPerguntar);
    void Finaliza();
    void GeraRemessas(const QList<ParcelaBaixada> &parcelas);
    void ImprimeRecibo();
    void AtualizaLiquido();
    const FormaRecebimento *FormaEscolhida() const;
    QString CodigosReceber() const;

    IParcelasEscolhidas *m_lista = nullptr;
    QList<FormaRecebimento> m_formas;
    bool m_mostrado = false;
    bool m_bManterDataNotinha = false;
    int m_iCodCli = 0;
    QString m_sNomeCli;
    QString m_sPixTipo, m_sPixChave, m_sPixPsp;
    RespostaCobrancaPix m_pix;
    int m_iFormaPix = 0;
};
