#pragma once
// The sale closing screen ("Fechamento de Caixa"): the payment forms this
// register, sale type and customer may use, an amount typed against each,
// the sale value, what was received, what is still to pay and the change,
// one discount on the sale within the company's two limits, the static PIX
// code of a PIX form without a provider, and the confirmation that drives
// the payment screens, records the sale's payments, closes its receipt
// (NFC-e or non-fiscal) and prints what the forms and the station ask for.
//
// The sale screen opens it with AbreFechamentoVenda, handing over what it
// knows of the sale (VendaFechamento) and what it does for the closing
// (ITelaVendaFechamento). The sale itself is read from and written to the
// database through the sale records (sale/data/UECF.h).
//
// A confirmation may be repeated after any refusal or failure: the closing
// of a sale is one transaction that rewrites the same rows, a customer
// credit is debited once per sale, a paid PIX charge is not made again, a
// SmartTEF payment approved before a stop of the program is taken (or
// reversed before the sale closes another way) and never asked again, and
// a sale whose fiscal document already exists keeps its recorded payments
// and gets no second document.
//
// Keys: PageDown confirms, Esc leaves (the sale stays open), F2 the product
// totals, F3 the discount, F4 the discount released by password, F6 the
// cents discount, Ctrl+G the drawer; in the list, Ctrl+Enter puts the rest
// into the row and Enter passes on to the next control.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/base/Currency.h"
#include "sale/rules/RegrasFechamento.h"
#include "sale/screens/PagamentosFechamento.h"
#endif

#include <QDialog>
#include <QPointer>
#include <QString>

class QColor;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;
namespace pdv::ui {
class CurrencyEdit;
}

// What the sale screen hands over when it opens the closing.
struct VendaFechamento {
    int iCodVenda = 0;
    int iCooVenda = 0, iCcfVenda = 0;
    // The sale total plus the freight, insurance and other expenses of an
    // imported budget.
    Currency cValorVenda;
    Currency cTotalVendaTela; // the sale screen's total field (TEF mode 3)
    int iCodCliente = 0;
    QString sNomeCliente;     // the sale screen's customer panel
    int iCodTipoVenda = 0;
    QString sTipoVenda;       // the sale screen's sale-type panel
    QString sCodVendedor, sNomeVendedor;
    int iModeloDocumento = 7; // 7 NFC-e, 99 non-fiscal
    int iCodFormaPagamentoVenda = 0; // the payment form chosen for the sale (0: none)
    bool bDescontoHabilitado = false; // the discount edits start enabled
    Currency cDescontoConvenio;       // the customer's agreement, a percentage
    int iCodPreVenda = 0, iCodOrcamento = 0;
    Currency cDescontoPreVenda;       // the imported pre-sale's discount
    Currency cTaxaServico, cTaxaCover, cQuantCover;
    // The customer's credit type when a tab or the credit-sale screen chose
    // it; empty: the customer's own (CLIENTE.TIPO_CREDITO_CLI).
    QString sTipoCreditoCliente;
    QString sNomeClienteCupom, sEnderecoClienteCupom, sCpfCnpjClienteCupom;
};

// What the closing asks of the sale screen.
class ITelaVendaFechamento {
public:
    virtual ~ITelaVendaFechamento() = default;
    // A sale paid by card on a non-fiscal register model: the sale is
    // opened again in the register's document model.
    virtual void AbreVenda(int iModeloDocumento) {}
    // Once the sale is closed: the imported pre-sale, budget, service order
    // and tab are marked as sold and a table-service tab sends its kitchen
    // orders.
    virtual void MarcaDocumentosVendidos() {}
};

class TFrmFechaVenda : public QDialog {
    Q_OBJECT
public:
    explicit TFrmFechaVenda(const VendaFechamento &venda, ITelaVendaFechamento *tela = nullptr,
                            QWidget *parent = nullptr);
    ~TFrmFechaVenda() override;

    const VendaFechamento &Venda() const { return m_venda; }
    // True once the sale was recorded and closed.
    bool VendaFechada() const { return m_bVendaFechada; }

    // ---- Public fields of the closing (read by the payment screens) ----
    bool bFechaVenda = false;
    Currency cTotalTributos;
    bool bImprimirBoleta = false, bImprimirCarne = false, bImprimirPromissoria = false, bFormaPagamentoTef = false;
    int iCodFormaPagamentoBOLETA = 0, iCodFormaPagamentoCARNE = 0, iCodFormaPagamentoPROMISSORIA = 0,
        iCodFormaPagamentoCHEQUE = 0, iCodFormaPagamentoDINHEIRO = 0, iCodFormaPagamentoTICKET = 0,
        iCodFormaPagamentoCARTAOTef = 0, iCodFormaPagamentoCARTAOManual = 0, iFormaPagamentoCV = 0;
    QString sIndiceDinheiro, sFormaPagamentoCV;

    // ---- State of the closing ----
    Currency cTotalFechamento, cValorDesconto, cTotalPromocao, cTotalForaPromocao;
    Currency cDescontoMaximo, cDescontoMaximoGerencia, cValorMaximoVendas;
    bool bDescontoLiberado = false;
    QString sNomeClienteCupom, sEnderecoClienteCupom, sCpfCnpjClienteCupom;
    // The offered forms with their amounts, in the list's order.
    FormasFechamento CDSFormas;

    // ---- Operations ----
    void FormasPagamento();
    void FiltraFormasTipoVenda();
    Currency TotalizaFormasPagamento(const QString &sTipo, int iCodFormaPagamento = 0) const;
    void CalculaTroco();
    void AtualizaRecebido();
    void ExibePixEstatico();
    void AbreGavetaFormas();
    void LimpaGridPagamentos();
    void PanelDescontos(bool bValor);
    void FormasComDesconto();
    // The amount of a row as if typed (a value above the company's maximum
    // is refused with a message); false when refused.
    bool DefineValorForma(int linha, Currency valor);

    // ---- Handlers ----
    void FormShow();
    void BtnOkClick();
    void TeclaF2();
    void TeclaF3();
    void TeclaF4();
    void TeclaF6();
    void EdtPercentualDescontoExit();
    void EdtValorDescontoExit();
    void btnDadosDoClienteClick();
    void btnPixCopiarClick();
    void btnPixImprimirClick();
    void TimerEcfTimer();
    void CorGradeFormas(const QColor &cor);

    // ---- Controls (object names are the component names) ----
    QTableWidget *DBGridFormas = nullptr;
    pdv::ui::CurrencyEdit *edtValorVenda = nullptr, *edtRecebido = nullptr, *edtFaltaPagar = nullptr,
                          *EdtTroco = nullptr;
    QLabel *pnlValorVenda = nullptr, *pnlRecebido = nullptr, *pnlFaltaPagar = nullptr, *pnlTroco = nullptr;
    pdv::ui::CurrencyEdit *EdtPercentualDesconto = nullptr, *EdtValorDesconto = nullptr;
    QLabel *lblTipoVenda = nullptr;
    QPushButton *btnOK = nullptr, *btnESC = nullptr, *btnF3 = nullptr, *btnF4 = nullptr, *btnF6 = nullptr;
    QPushButton *btnDadosDoCliente = nullptr;
    QFrame *pnlPIX = nullptr;
    QLabel *QrCodeImg = nullptr;
    QLineEdit *edtPixChave = nullptr;
    QPushButton *btnPixCopiar = nullptr, *btnPixImprimir = nullptr;
    QLineEdit *edtCodCli = nullptr, *edtNomeCli = nullptr, *edtCodVenda = nullptr, *edtCodORC = nullptr,
              *edtCodReceber = nullptr, *edtValor = nullptr;
    QPlainTextEdit *mmResultPix = nullptr;
    QCheckBox *chkExibirTeclado = nullptr;
    QWidget *TouchKeyboard1 = nullptr;
    QTableWidget *GridPagamentos = nullptr;
    QTimer *TimerEcf = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    bool FormKeyDown(QKeyEvent *e, QWidget *alvo);
    bool TeclaGrade(QKeyEvent *e);
    void MostraFormas();
    void GradeEditada(int linha, int coluna);
    void SaiDaGrade();
    bool NaGrade(QWidget *w) const;
    void ConfirmaEdicoes();
    void FocaGrade(bool bPrimeiraLinha = false);
    void Recusa(const QString &sMensagem);
    void Reativa(QWidget *foco);
    bool PedeSenha(const QString &sCodigo);
    bool DescontoNaoNegativo(QWidget *edit);
    bool DescontoLiberado(Currency cPercentual, bool bComVendedor, QWidget *edit);
    void PreencheContextoLiberacao(bool bComVendedor);
    bool Confirma();
    bool PixEmAbertoResolvido();
    bool ConfirmaTrocoAlto(const ConferenciaFechamento &c);
    bool VerificaItensCartao();
    bool PagamentosTelas();
    // With the amounts of the cards the file-exchange TEF approved, one
    // payment means per card in place of the TEF card form's.
    bool Registra(const QList<Currency> *cartoesTef = nullptr);
    bool AtualizaVenda(bool bComMeios, bool bReciboDevido, const QList<Currency> *cartoesTef = nullptr);
    bool LancaCreditoCliente();
    void FechaCupom();
    void Conclui();
    void ImprimeFechamento();
    QString TextoValor(Currency v) const;

    VendaFechamento m_venda;
    ITelaVendaFechamento *m_tela = nullptr;
    int m_iModeloDocumento = 7;
    bool m_mostrado = false;
    bool m_bVendaFechada = false;
    bool m_bConfirmando = false;
    bool m_bSaindoDesconto = false;
    bool m_bPreenchendo = false;
    bool m_bGradeVerde = false;
    bool m_bCtrlGrade = false;
    Currency m_cTroco;
    ResumoFormas m_resumo;
    bool m_bTefEmUso = false;
    bool m_bCreditoConfirmado = false;
    QString m_sJustificativaCredito;
    int m_iCodCredDeb = 0;
    // The PIX charge of the sale already paid (in this closing or in an
    // earlier one that was left), its form and the amount received.
    void LePixPagoDaVenda();
    void ContaPixPago();
    QString DescricaoFormaPix() const;
    // The PIX charge paid, its form and the amount received.
    RespostaCobrancaPix m_pix;
    int m_iFormaPix = 0;
    Currency m_cValorPix;
    QString DescricaoForma(int iCodFormaPagamento) const;
    // A SmartTEF payment of this sale approved before a stop of the program:
    // offered on its form; closing another way reverses it first.
    void LeSmartTefAprovado();
    QString TextoSmartTefAprovado() const;
    bool ConfereSmartTefAprovado();
    SmartTefAprovado m_smartTefAprovado;
    Currency m_cTotalPromissoria;
};

// The screen of the closing in progress (empty once it closed).
extern QPointer<TFrmFechaVenda> FrmFechaVenda;

// Opens the closing modally for the sale; true when the sale was closed
// (recorded, its receipt closed and its printouts made). The sale screen
// then clears itself for the next sale.
bool AbreFechamentoVenda(const VendaFechamento &venda, ITelaVendaFechamento *tela, QWidget *pai);
