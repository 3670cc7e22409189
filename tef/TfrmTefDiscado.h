#pragma once
// "Tef Discado": the card part of a sale paid through the TEF manager's file
// exchange, split over one or more cards (one operator and amount per row),
// and the manager's administrative menu.
//
// From the sale closing (Tag 0): each row is requested in turn, the previous
// card confirmed when the next one starts; when every row is approved the
// closing's routine records the sale, the card receivables are written, the
// receipts printed and the last card confirmed. A refused card stops there
// with the approved rows kept; leaving with approved cards undoes them. From
// the main window's TEF menu (Tag 1) only the administrative menu is offered.
//
// Every step of a closing is kept in the exchange's journal (DiarioTef), so a
// closing cut short is resolved the next time the screen is created or the
// program starts.

#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "tef/PagamentoCartao.h"
#include "tef/ServicosTef.h"
#include "tef/discado/DiarioTef.h"
#include "tef/discado/untTef.h"
#endif

#include <QDialog>
#include <QPointer>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TfrmTefDiscado : public QDialog {
    Q_OBJECT
public:
    // Tag 0: from the sale closing; 1: the administrative menu alone.
    explicit TfrmTefDiscado(QWidget *parent = nullptr, int tag = 0);
    ~TfrmTefDiscado() override;

    // ---- Set by the caller before showing ----
    QString numerocupom;               // the sale code
    Currency rValorTotalVenda, rValorCartao, rValorCheque, rValorDinheiro;
    int iCodVenda = 0;
    int iCodFormaPagamentoCARTAOTef = 0;
    int iCodCliente = 0;
    qint64 iNumeroPreVenda = 0;
    std::function<bool(const QList<CartaoTef> &)> fechaVenda;
    // Trace file of the screen; empty writes nothing.
    QString sArquivoLogTEF;
    // Register settings (the globals when not set).
    int iTefModo = 0;
    QString sOperadorasCartaoCaixa;

    // ---- Results ----
    bool resultadoImpressao = false;
    bool bFechaVenda = false;
    QList<CartaoTef> cartoes; // approved cards of this closing

    int Tag = 0;

    // ---- State of the closing ----
    int iIdTransacaoTef = 1;
    int iQtdeTransacoesTef = 0;
    int iIndiceImpressaoTef = 1;
    QStringList slValoresCartaoTef;

    // One row of the closing grid.
    struct ParcelaCartao {
        QString Forma;
        Currency Valor;
        QString NomeRede, NSU, Autorizacao, Registrado;
        QString TEF_REQUISICAO, TEF_RESPOSTA, TEF_STATUS, TEF_ARQ_REQUISICAO, TEF_ARQ_RESPOSTA, TEF_ARQ_STATUS;
    };
    QList<ParcelaCartao> cdsFechamentoCupom;
    Currency TotalCartoes() const;

    // A row of OPERADORAS_CARTAO offered to this register.
    struct Operadora {
        int COD_OPERADORA = 0;
        QString NOME, REQUISICAO, RESPOSTA, STATUS, ARQ_REQUISICAO, ARQ_RESPOSTA, ARQ_STATUS;
    };
    QList<Operadora> operadoras;

    // ---- Controls ----
    QLabel *lblCupomFiscal = nullptr;
    QLabel *lblValorVenda = nullptr, *lblValorDinheiro = nullptr, *lblValorCheque = nullptr, *lblValorCartao = nullptr;
    QLineEdit *edtValorParcela = nullptr;
    QLineEdit *edtValorTotalCartoes = nullptr;
    QTableWidget *grdOperadoras = nullptr;
    QTableWidget *grdFechamento = nullptr;
    QLabel *lblMensagem = nullptr;
    QPushButton *btnVendas = nullptr;           // "&1 - Venda Cartão"
    QPushButton *btnCheque = nullptr;           // "&2 - Venda Cheque"
    QPushButton *btnVerificaTefAtivo = nullptr; // "&3 - Verifica TEF Ativo"
    QPushButton *btnAdministrativo = nullptr;   // "&4 - Comandos Administrativos"
    QPushButton *btnConsultarCheque = nullptr;  // "&5 - Consultar Cheque"
    QPushButton *btnSair = nullptr;             // "&6 - Sair"

    // ---- Handlers ----
    void FormShow();
    void InsereParcelaCartao();
    void btnVendasClick();
    void btnAdministrativoClick();
    void btnSairClick();

    tef::TTefDiscado &Tef() { return *m_tef; }
    // True while an exchange with the manager runs.
    bool Ocupado() const { return m_ocupado; }

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void MontaTela();
    void FormCreate();
    void AbreOperadoras();
    void AtualizaGrade();
    void TraceTela(const QString &texto);
    Currency ValorCampo(const QLineEdit *e) const;
    void MostraValor(QLineEdit *e, Currency v);
    int OperadoraSelecionada() const;
    void Habilita(bool sim);
    bool PendenciaResolvida();
    void GravaDiario();
    QList<tef::TransacaoTef> Transacoes() const;
    bool DesfazCartoes();
    // Undoes the cards the manager took and never answered; false while it
    // does not acknowledge (they stay in the journal).
    bool DesfazSemResposta();
    void Conclui();

    std::unique_ptr<AmbienteTefTela> m_ambiente;
    std::unique_ptr<tef::TTefDiscado> m_tef;
    tef::DiarioTef m_diario;
    bool m_mostrado = false;
    bool m_ocupado = false;
    bool m_saindo = false;
};

// The screen of the last creation (empty once it closed).
extern QPointer<TfrmTefDiscado> frmTefDiscado;
