#pragma once
// "Gerenciar NFC-e": the receipts the checkout emitted, filtered by period,
// situation, register and number, with the details of the selected one
// (items, document, cancellation reason, NFC-e log), and the commands on it:
// print again (F8), e-mail (F9), SMS (F10), send again (F6), query at the
// authority (F7), cancellation (F11) and voiding of its number (F12 or the
// list's menu). F5 searches, F3 opens and closes the details, Esc closes a
// panel or the screen. A tab of the main window, one at a time. Above the
// list, the receipts left valid twice (an NFC-e sent without an answer
// whose cancellation the authority refused for good, beside the one that
// replaced it) stay told until a manager acknowledges them ("Ciente", F4).
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "sale/data/GerenciaNFCe.h"
#endif

#include <QColor>
#include <QPointer>
#include <QWidget>

class ModeloPaginado;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;
namespace pdv::db {
class ResultModel;
}

class TfrmGerenciarNFCe : public QWidget {
    Q_OBJECT
public:
    // bTodasAsDatas: opened from the main window's warning (every date).
    explicit TfrmGerenciarNFCe(QWidget *parent = nullptr, bool bTodasAsDatas = false);
    ~TfrmGerenciarNFCe() override;

    // Handlers (public so that tests can drive them).
    void FormShow();
    void btnFecharClick();
    void btnPesquisaNFCeClick();
    void chkNFCeTodasAsDatasClick();
    void chkNFCeTodasSituacoesClick();
    void chkNFCeTodosCaicasClick();
    void chkSelecionarMultiplasNFCeClick();
    void ChkCFSelecionarTodosClick();
    void lblAbrirNFCeClick();
    void lblFecharNFCeClick();
    void AbrirCadastroProdutoNFCEClick();
    void btnCFImprimirClick();
    void btnCFEnviarEmailClick();
    void btnEnviarSMSNFCEClick();
    void btnCFEnviarClick();
    void btnConsultarNFCeClick();
    void btnCFCancelamentoClick();
    void btnEnviarCancelamentoCFClick();
    void Inutilizar1Click();
    void btnEnviarInutilizacaoClick();
    // The manager's acknowledgement of the receipts left valid twice (the
    // special password of the NFC-e cancellation).
    void btnCienteRecusasClick();
    // The notice of those receipts, read again (hidden when none).
    void AtualizaRecusas();

    // The sale code of the list's current row (0: none).
    int VendaAtual() const;
    // The sale codes of the selected rows.
    QList<int> VendasSelecionadas() const;
    // The list, and its colour for a row (invalid: the grid's own).
    ModeloPaginado *Lista() const { return m_lista; }
    QColor CorLinha(int linha) const;
    bool DetalhesAbertos() const;

    QLabel *lblTitulo = nullptr;
    QToolButton *btnFechar = nullptr;
    QDateEdit *edtNFCeDataIni = nullptr;
    QDateEdit *edtNFCeDataFin = nullptr;
    QCheckBox *chkNFCeTodasAsDatas = nullptr;
    QComboBox *cbxNFCeSituacao = nullptr;
    QCheckBox *chkNFCeTodasSituacoes = nullptr;
    QComboBox *cbxNFCeCaixa = nullptr;
    QCheckBox *chkNFCeTodosCaicas = nullptr;
    QLineEdit *edtNumsNFCe = nullptr;
    QPushButton *btnPesquisaNFCe = nullptr;
    QTableView *DBGridCF = nullptr;
    QPushButton *btnCFEnviarEmail = nullptr;
    QPushButton *btnEnviarSMSNFCE = nullptr;
    QPushButton *btnCFImprimir = nullptr;
    QPushButton *btnConsultarNFCe = nullptr;
    QPushButton *btnCFEnviar = nullptr;
    QPushButton *btnCFCancelamento = nullptr;
    QCheckBox *chkSelecionarMultiplasNFCe = nullptr;
    QCheckBox *ChkCFSelecionarTodos = nullptr;
    QMenu *PopupMenuCF = nullptr;
    QAction *Inutilizar1 = nullptr;

    QFrame *pnlRecusas = nullptr;
    QLabel *lblRecusas = nullptr;
    QPushButton *btnCienteRecusas = nullptr;

    QFrame *pnlDetalheNFCe = nullptr;
    QLabel *lblAbrirNFCe = nullptr;
    QLabel *lblFecharNFCe = nullptr;
    QLabel *RzLabel3 = nullptr;
    QLineEdit *edtNFCeChave = nullptr;
    QTabWidget *pcDetralhesNFCe = nullptr;
    QTableView *DBGridItens = nullptr;
    QAction *AbrirCadastroProdutoNFCE = nullptr;
    QPlainTextEdit *mmMotivoCancelamento = nullptr;
    QPlainTextEdit *edtNFCEXml = nullptr;
    QTableView *DBGridLog = nullptr;
    QPlainTextEdit *mmErroNFCe = nullptr;

    QFrame *pnlCFCancelamento = nullptr;
    QLabel *lblNFCeCancelamento = nullptr; // the receipt the panel cancels
    QLineEdit *EdtNFCEJustificativa = nullptr;
    QPushButton *btnEnviarCancelamentoCF = nullptr;

    QFrame *pnlCFInutilizacao = nullptr;
    QLineEdit *edtInuModelo = nullptr;
    QLineEdit *edtInuSerie = nullptr;
    QLineEdit *edtInuAno = nullptr;
    QLineEdit *edtInuInicial = nullptr;
    QLineEdit *edtInuFinal = nullptr;
    QLineEdit *edtInuJustificativa = nullptr;
    QPushButton *btnEnviarInutilizacao = nullptr;

public slots:
    // The warning of the main window: every date, searched again.
    void MostraTodasAsDatas();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void MontaTela();
    QWidget *MontaFiltros();
    QWidget *MontaRecusas();
    QWidget *MontaDetalhes();
    QWidget *MontaBotoes();
    void MontaPaineis();
    void LigaSinais();
    void AtualizaDetalhes();
    void AtualizaLog();
    void MostraPainel(QFrame *painel, QWidget *foco);
    void EscondePaineis();
    // The list's current sale read again; nothing (after telling) when none.
    std::optional<NFCeDaVenda> VendaSelecionada();
    // Runs a command once at a time; its errors are told.
    template <typename F>
    void Executa(const QString &erro, F &&comando);

    ModeloPaginado *m_lista = nullptr;
    pdv::db::ResultModel *m_itens = nullptr;
    pdv::db::ResultModel *m_log = nullptr;
    FiltroNFCe m_filtro;
    bool m_mostrado = false;
    bool m_ocupado = false;
    int m_vendaPainel = 0;
    QStringList m_recusas; // the keys the notice shows
};

// The screen open now (empty when none).
extern QPointer<TfrmGerenciarNFCe> frmGerenciarNFCe;

// Registers the screen as the main window's entry TfrmGerenciarNFCe.
void InstalaGerenciarNFCe();
void DesinstalaGerenciarNFCe();
