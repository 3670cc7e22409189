#pragma once
// The sale screen: where the cashier rings up a sale, from the keyboard.
// A code typed or scanned into the code field (Enter) opens the sale when
// none is open, finds the product (bar code, scale label, product code,
// package), decides its price and promotion and records the item, or waits
// for a weight from the scale, a typed weight, quantity or price. The items
// grid, the big total and the customer monitor follow every item; F5 hands
// the sale to the closing screen.
//
// Opened by the main window's sale command with Tag 0, by the table screens
// with Tag 1 or 2 after handing over their tab (iCodContaCliente).
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/base/Currency.h"
#include "platform/db/ResultSet.h"
#include "platform/db/Transaction.h"
#include "sale/rules/ProdutoVenda.h"
#include "sale/screens/VizinhosVenda.h"
#endif

#include <QDialog>
#include <QPointer>

#include <memory>

class AvisoEspacoDisco;
class EditValor;
struct VendaFechamento;
class ModeloItensVenda;
class QAbstractTableModel;
class QCheckBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTableWidget;
class QTimer;
class TVUZoBAL;
class ModeloConsultaProduto;

class TFrmVendasCaixa : public QDialog {
    Q_OBJECT
public:
    explicit TFrmVendasCaixa(QWidget *parent = nullptr, int tag = 0);
    ~TFrmVendasCaixa() override;

    // ---- Public fields -------------------------------------------------------
    int Tag = 0;
    int iTag = 0;                               // 1 after the first show
    QString sCor99 = QStringLiteral("clGray");  // colour of the non-fiscal mode
    int iCodCliente = 0;                        // customer of the sale
    QString sInfComplOrc;                       // additional receipt information

    // ---- The item being entered ---------------------------------------------
    int iCodProduto = 0;
    int iCodGrade = 0, iCodCor = 0, iCodTamanho = 0;
    int iOrdemItem = 0;                         // last item number of the sale
    int iGrupoIcms = 0;
    Currency cValorUnitario, cValorDigitado, cQuantidade, cQuantidadeEmbalagem, cDescontoItem,
        cDescontoPromocao, cValorTotalItem;
    QString sTipoDesconto;
    bool bPromocao = false;
    QString sDescricao, sCest, sCodigoBarra, sUnidade, sIndiceEcf, sIndiceVuzo, sInformacoesProduto;
    // Scale: "A" a reading was asked, "P" a weight arrived, "E" it failed.
    QString sStatusPeso;
    int iTimeOutBalanca = 2000;

    // ---- Creation, settings, closing ----------------------------------------
    void FormCreate();
    void FormShow();
    void BuscaParametros();
    // The station's code options (Paf_Ecf.ini), read with the settings and
    // at every new sale rather than at every item.
    void LeOpcoesEstacao();
    void BuscaPadroes();
    void TimerEcfTimer();
    bool FormCloseQuery();
    void FormClose();
    // A lost connection back (TDM::AoReconectar): the settings read again
    // and the sale the screen had (none: the day's open one) taken up, as
    // the first show does; the line for the cashier.
    QString RecarregaAposReconexao();

    // ---- Item road -------------------------------------------------------------
    // Enter in the code field.
    void edtCodBarraEnter();
    void BuscaProduto();
    // True when no sale could be opened.
    bool AbreVenda();
    // What opening a sale asks and reads before its row is written: the
    // payment form and additional information (when the settings ask), the
    // receipt's customer, the tab's waiter.
    void PreparaAberturaVenda();
    // The screen once the sale's row is written.
    void VendaAberta();
    void BuscaIndice();
    bool RegistraProduto();
    void GravaProduto();
    void ImprimeNoMemo(bool bMesa);
    void CarregaItensGrid();
    void AcrescentaItensGrid();
    // The grid's total into the sale's total fields, its last row selected.
    void MostraTotalItens();
    void LimpaProduto(bool bFocus);
    void CalculaTotalProduto();
    // What the product look-up captured, into the entry.
    void CapturaProduto(const ProdutoCapturado &p);

    // ---- Quantity, price, weight, salesperson --------------------------------
    void edtQuantEnter();
    void EdtValorUnitarioEnter();
    void VUZoBAL1LePeso(double peso, const QByteArray &resposta);
    void TimerQuantidadeTimer();
    void EdtCodVendExit();
    void BtnConsVendClick();

    // ---- Clearing, cancellation, commands --------------------------------------
    void LimpaNovaVenda(bool bFocus);
    void LimpaDadosCliente();
    // Takes up an open sale of the day: the one given, else the last of the
    // day on this register; with the sale buttons, every open sale of the
    // day gets its button and the first is taken up.
    void BuscaVendaAberta(int iCodVenda);
    void CancelaVenda();
    void CancelaTudo();
    // The form's keys: true when the key was a command.
    bool FormKeyDown(QKeyEvent *ke);
    // Runs the form's key handling for a key (the buttons).
    void SimulaTecla(int tecla, Qt::KeyboardModifiers modificadores = Qt::NoModifier);
    void FechaVenda();
    // F9: cancels one item of the sale (password dialog or special password).
    void CancelaItemTecla();
    // F10: cancels the whole sale (password dialog or special password).
    void CancelaVendaTecla();
    // An item of the open sale by its number.
    enum class SituacaoItem { Inexistente, Ativo, Cancelado };
    SituacaoItem BuscaSituacaoItem(int iOrdem);
    // Cancels the item and shows the new total and grid; false when the
    // cancellation failed (told) and nothing changed.
    bool CancelaItem(int iOrdem);
    // The import panel for a document kind (0 pre-sale, 1 budget, 2
    // service order, 3 customer tab); Ctrl+P/O/S/E, F3 and the choice list.
    void MostraPainelImportacao(int tipo);
    // The choice list of import kinds: Enter or a double click takes its row.
    void StringGridEscolhe();
    // A product button of a board typed a product: its code and, when the
    // button shows a quantity, that quantity; the item is entered as if
    // typed (Timer2).
    void DigitaProdutoQuadro(int iCodProduto, Currency cQuantidade, bool bComQuantidade);
    // The customer handed over by the customer choice.
    void AplicaCliente(const ClienteVenda &c);

    // ---- Imports of pre-sales, budgets, service orders and tabs ------------------
    // Defined in UVendasCaixaImporta.cpp.
    // What the import adds to the import panel (CriaComponentes).
    void CriaPainelImportacao();
    // The import panel's key handler (EdtAuxVenda and EdtAuxVenda1); true
    // when the key was the panel's.
    bool EdtAuxVendaKeyDown(QKeyEvent *ke);
    // The budget look-up of the import panel.
    void btnConsOrcClick();
    // "[F12] Finalizar": the panel's document as a non-fiscal receipt.
    void btnFecharClick();
    // Header look-ups: the document's code, 0 when it cannot be imported.
    int BuscaCodigoPreVenda(const QString &sSenha);
    int BuscaCodigoOrcamento(int iSequencia, int iQtdImpressao);
    int BuscaCodigoOrdemServico(int iSequencia);
    int BuscaCodigoContaCliente(int iConta);
    // The tab a table screen handed over (iCodContaCliente), sold as an import.
    void VendeContaDaMesa();
    // Status of the imported documents: sold on closing, released on cancelling.
    void AtualizaPreVenda(int iAux);
    void AtualizaOrcamento(int iAux, int iCodOrc, int iCodVendaa);
    void AtualizaOrdemServico(int iAux);
    void AtualizaContaCliente(int iAux, int iCodigoConta);
    void GravaCodVendaNaPreVenda();
    // Once the closing recorded the sale: the imported documents and the tab
    // marked as sold.
    void MarcaDocumentosVendidos();
    // What the sale imported, taken before a cancellation clears it and
    // released after the sale was cancelled.
    struct DocumentosDaVenda {
        int iCodVenda = 0, iCodPreVenda = 0, iCodOrcamento = 0, iCodOrdemServico = 0, iCodContaDigitada = 0,
            iCodContaMesa = 0;
    };
    DocumentosDaVenda DocumentosImportados() const;
    void LiberaDocumentosImportados(const DocumentosDaVenda &d);
    // The import state of a sale back to none (LimpaNovaVenda).
    void LimpaImportacao();
    // What the sale adds to its items: the budget's freight, insurance and
    // other expenses, the tab's service fee and cover.
    Currency AcrescimosVenda() const;
    // The closing's hand-over of what the import set.
    void PreencheFechamentoImportacao(VendaFechamento &v) const;

    // ---- Grid, quick search, appearance, timers, sale buttons -------------------
    void EdtTotalVendaChange();
    void AplicaCoresTela();
    void EscolheFundo(const QString &fundo);
    void btnExibirAtalhosClick();
    void Timer1Timer();
    void timerPopupTimer();
    void Timer2Timer();
    void tTimeProdutoTimer();
    void grdConsProdEnter();
    int AtivaBotao(int iCodVenda, bool bAtivar, const QString &sNome = QString());
    int PintaBotaoVenda(QPushButton *botao, const QColor &cor, const QString &sNome);
    // A sale button clicked: its sale is taken up, the current one parked.
    void btnVendasClick(int numero);
    // The customer name of a sale button (menu pmVenda).
    void BotaoNomeClick(int numero);
    // The product boards of CONFIG_PRODUTOS_MESA (CAIXA.CRIAR_BOTOES_MESA_VENDA).
    void CriaBotoesProdutos();
    void btnSecClick(int quadro);

    // Status bar panels 0 to 7.
    QString TextoStatus(int painel) const;
    void DefineTextoStatus(int painel, const QString &texto);
    // The colour name the code field shows ("cl3DLight" or sCor99).
    QString CorCodigo() const { return m_corCodigo; }
    QString CorQuantidade() const { return m_corQuantidade; }
    ModeloItensVenda *ModeloItens() const { return qBuscaItensGrid; }
    TVUZoBAL *Balanca() const { return VUZoBAL1; }

    // ---- Components ------------------------------------------------------------
    QLabel *PanelNomeProduto = nullptr, *PanelValorProduto = nullptr;
    QFrame *pnlTopo = nullptr, *pnlConteudo = nullptr, *pnlVendedor = nullptr, *pnlProdutos = nullptr,
           *pnlInfo = nullptr, *pnlGray = nullptr, *pnlGray1 = nullptr, *pnlSilver1 = nullptr, *pnlConsProd = nullptr,
           *pnlMultiVendas = nullptr, *PanelAuxVenda = nullptr;
    QPushButton *BtnConsVend = nullptr;
    QLineEdit *EdtCodVend = nullptr, *EdtNomeVend = nullptr;
    QPushButton *btnF1 = nullptr, *btnF3 = nullptr, *btnF4 = nullptr, *btnF11 = nullptr, *btnF12 = nullptr,
                *btnAltP = nullptr;
    QLabel *Image = nullptr;
    QTableView *gridItens = nullptr;
    QLineEdit *EdtAuxVenda = nullptr;
    QLabel *LabelAuxVenda = nullptr;
    QPushButton *btnConsOrc = nullptr, *btnFechar = nullptr, *btnGerarNF = nullptr;
    // Import kinds: row 0 pre-sale, 1 budget, 2 service order.
    QTableWidget *StringGrid = nullptr;
    // The rest of the import panel; the hidden fee and cover of a tab.
    QLabel *lblStatusAuxVenda = nullptr;
    QLineEdit *EdtAuxVenda1 = nullptr;
    EditValor *edtTaxaCover = nullptr, *edtQuantCover = nullptr;
    QPlainTextEdit *MemoItens = nullptr;
    QTableView *grdConsProd = nullptr;
    QLabel *lblGray = nullptr, *edtRzTotalVenda = nullptr, *lblOutrasDespesas = nullptr;
    QLineEdit *edtCodBarra = nullptr;
    EditValor *edtQuant = nullptr, *EdtValorUnitario = nullptr, *EdtTotalItem = nullptr;
    QLineEdit *edtNomeProduto = nullptr;
    QCheckBox *chkCpfNoCupom = nullptr;
    QStackedWidget *pgConteudo = nullptr;
    QPushButton *btnVendas[7] = {};
    QPushButton *btnExibirAtalhos = nullptr, *btnF2 = nullptr, *btnF9 = nullptr, *btnF10 = nullptr, *btnF6 = nullptr,
                *btnAltG = nullptr, *btnF5 = nullptr;
    QLabel *lblBalanca = nullptr, *lblMensagem = nullptr, *lblMensagemNFCe = nullptr, *lblCaixa = nullptr;
    EditValor *EdtTotalVenda = nullptr, *EdtTotalVenda1 = nullptr, *edtTaxaServico = nullptr;
    QPushButton *btnSair = nullptr, *btnSuporte = nullptr;
    // The band about the disk's free room, under the header.
    AvisoEspacoDisco *lblEspacoDisco = nullptr;
    QFrame *SB = nullptr;
    QMenu *pmCores = nullptr, *ppAtalhos = nullptr, *pmVenda = nullptr;
    // Product boards: one page per board, a section button per board.
    QStackedWidget *pcQuadros = nullptr;
    QFrame *pnlSecoes = nullptr;
    QPushButton *btnSec[12] = {};
    QTimer *TimerEcf = nullptr, *TimerQuantidade = nullptr, *Timer2 = nullptr, *Timer1 = nullptr,
           *timerPopup = nullptr, *tTimeProduto = nullptr;
    TVUZoBAL *VUZoBAL1 = nullptr;
    ModeloItensVenda *qBuscaItensGrid = nullptr;
    ModeloConsultaProduto *qConsProd = nullptr;
    // Tags of the controls that carry state.
    int edtQuantTag = 0, edtNomeProdutoTag = 0, edtCodBarraTag = 0;
    // The kind of document the import panel reads (0 to 3).
    int EdtAuxVendaTag = 0;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CriaComponentes();
    // What the special password records about the sale it releases.
    void PreencheContextoLiberacao();
    // The import of the panel's text by EdtAuxVenda's Tag.
    void ImportaDocumento();
    // The header of a refused document forgotten (defaults back).
    void DesfazCabecalhoImportado();
    // Takes the document for this station; false (told) when another has it.
    bool TomaDocumento(int tipo, int iCodigo);
    // The document's items sold with the sale's opening, in one write
    // (nothing of it is written unless all of it is): true when the sale
    // was written. `bToma`: the document is taken for this station first.
    bool VendeDocumento(int tipo, int iCodigo, bool bToma);
    // The document let go of before its sale was written: it stays
    // importable (said with `sMotivo` when there is one); nothing of it stays
    // on the screen. False, for VendeDocumento.
    bool DesisteDaImportacao(const QString &sMotivo);
    // A lost connection met by the import before its sale was written: the
    // panel goes and the code field takes what is read until the wait for
    // the server shows; the message of the connection back says it.
    void InterrompeImportacao();
    // The imported sale on the screen once written: its items, total, the
    // tab's fee and cover lines.
    void MostraVendaImportada(int tipo, Currency cTaxaServico, Currency cTaxaCover, Currency cPessoas);
    // The import state of the sale on screen, kept over a lost connection:
    // what the database does not hold (the held documents, the receipt
    // model, the tab's fee lines).
    struct ContextoImportacao {
        DocumentosDaVenda doc;
        int iCodClienteConta = 0;
        qint64 iNumeroPreVenda = 0, iNumeroOrcamento = 0, iNumeroOrdemServico = 0;
        Currency cDescontoPreVenda, cFrete, cSeguro, cOutrasDespesas;
        QString sInfCompl, sNomeCliente, sEnderecoCliente, sCpfCnpjCliente;
        int iTipoVendaPrazo = 0, iCodFormaPagamento = 0, iModelo = 0;
        Currency cTaxaServico, cTaxaCover, cQuantCover;
        QString sMemo, sDocumento;
        bool Vazio() const
        {
            return doc.iCodPreVenda == 0 && doc.iCodOrcamento == 0 && doc.iCodOrdemServico == 0 &&
                   doc.iCodContaDigitada == 0 && cTaxaServico.isZero() && cQuantCover.isZero();
        }
    };
    ContextoImportacao GuardaImportacao() const;
    // Puts it back on the sale taken up again, the held documents taken
    // again; a line for the cashier when one was lost meanwhile (the sale
    // is then cancelled).
    QString RestauraImportacao(const ContextoImportacao &c);
    // The documents of a sale taken up, as its row records them (the
    // budget, the service order): taken again with their amounts. A line
    // for the cashier when one became another station's meanwhile (the sale
    // is then cancelled).
    QString RetomaDocumentosDaVenda(int iCodOrcamento, int iCodOrdemServico);
    // Budgets this station took and no sale holds, given back (a take the
    // station or the connection cut short); errors left for the next time.
    void AcertaOrcamentos();
    void SelecionaAuxVenda();
    void MostraTipoVenda();
    // Keys of the fields (true: handled).
    bool TeclaCodigo(QKeyEvent *ke, bool solta);
    bool TeclaQuantidade(QKeyEvent *ke, bool solta);
    bool TeclaNomeProduto(QKeyEvent *ke);
    void CarregaSqlProduto();
    ConfigCodigo ConfiguracaoCodigo() const;
    // Price check and recording of a price or quantity typed in its field.
    void ConfirmaPreco(bool quantidadeDoCampo);
    void DefineCorCodigo(const QString &cor);
    void DefineCorQuantidade(const QString &cor);
    void FocaCodigo();
    void AbreConsultaRapida();
    void AtivaBalanca();
    void AjustaCpfNoCupom();
    // The code field back to ready with the code kept, for Enter to try again.
    void RetomaCodigo(const QString &codigo);
    // The quantity field emptied and focused after a refused quantity: it
    // says it waits for the quantity, and nothing typed becomes one unseen.
    void AguardaQuantidade();
    // A weight typed by hand for a weighed product that a checkout scale
    // would not give (above its 30 kg), or that is the product's own code,
    // is asked about first ("Não" by default): true to sell it.
    bool ConfirmaPesoDigitado(Currency peso);
    // A connection found lost while no command of this screen runs and no
    // window is over it: the screen waits for it (TDM::VerificaConexaoBanco).
    void EsperaConexaoPerdida();
    // The end of a keyed command: one that met a lost connection goes to the
    // wait for the server at once, not at the clock's next tick.
    void FimDeComando();

    QString m_corCodigo = QStringLiteral("cl3DLight");
    QString m_corQuantidade = QStringLiteral("cl3DLight");
    ColunasPreco m_colunas;
    Currency m_valorMostrado; // the product's price column before the sale type's factor
    bool m_fechando = false;
    bool m_fechado = false;
    int m_aoReconectar = 0;
    // Times the screen was brought back after a lost connection.
    int m_reconexoes = 0;
    // The import under way, or cut short by a lost connection: what the
    // message of the connection back says of it.
    struct Importacao {
        QString sNaoImportado;  // the line when its sale was not written
        bool bEmCurso = false, bInterrompida = false, bGravada = false;
        int iReconexoes = 0;
        int iTipo = -1, iCodigo = 0; // the document being written
    } m_importacao;
    // What a return cut short by another loss took and never said (the
    // message of the connection back was not shown): the next return takes
    // it up. `dita` is DM->VoltasDitas() when it was kept.
    struct RetornoPorDizer {
        int dita = -1;
        int antes = 0;
        ContextoImportacao importacao;
        Importacao cortada;
        QStringList lidos;
    } m_retornoPorDizer;
    // Set while the screen is brought back after a lost connection: what
    // taking the sale up has to say goes into that message.
    bool m_recarregando = false;
    QString m_avisoRetomada;
    // Commands of this screen under way (keys, buttons).
    int m_emComando = 0;
    bool m_itensLidos = false;
    bool m_consultaPorCodigo = false;    // Paf_Ecf.ini ConsultaPorCodigo "S"
    bool m_vendaEstoqueNegativo = false; // Paf_Ecf.ini VendaEstoqueNegativo "S"
    bool m_aguardaPeso = false;          // the pending item's weight is typed in the quantity field
    int m_piscaContador = 0;
    int m_limpezas = 0;
    int m_vendaItens = -1; // the sale whose items the grid holds (-1: none known)
    QLabel *m_paineis[8] = {};
    pdv::db::Transaction IBTRItensGrid;
    pdv::db::Transaction ibTransProd;
};

extern QPointer<TFrmVendasCaixa> FrmVendasCaixa;

// What the closing asks of the sale screen that opened it.
class ITelaVendaFechamento;
ITelaVendaFechamento *TelaFechamentoVenda(QWidget *telaVenda);

// Registers the sale screen and the sale's small screens in the screen
// registry, so that the main window's sale command opens it.
void InstalaVendasCaixa();
