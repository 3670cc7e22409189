#pragma once
// "Atendimento Mesas": the restaurant's full table service screen. The
// waiter picks a table, counter position or delivery order on the board,
// the screen opens its tab when none is open, a waiter is chosen, items are
// entered (by code, look-up, the product boards, the scale, fractions,
// flavours and add-ons) and sent to the kitchen, the check is printed with
// the service fee, cover and value per person, and the tab is handed to the
// sale screen.
//
// One instance at a time (frmMesasAtendimento). The sale screen reads, while
// it sells a tab handed over from here, the fee and cover boxes
// (chkTaxaGorjeta, chkTaxaCover), the persons button (btnPessoas) and the
// properties cTaxaServico, cTaxaCover and cTotalConta, and calls LimpaTudo
// after the sale.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/base/Currency.h"
#include "platform/db/Transaction.h"
#include "restaurant/data/ContasMesa.h"
#include "restaurant/data/ImpressaoMesa.h"
#include "restaurant/data/PedidosCozinha.h"
#include "restaurant/data/RegrasMesa.h"
#endif

#include <QDialog>
#include <QPointer>

#include <functional>

class EditValor;
class ModeloItensConta;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QComboBox;
class QScrollArea;
class QStatusBar;
class QTabWidget;
class QTableView;
class QTimer;
class QWidget;
class TVUZoBAL;
class TfraProdMesa;
namespace pdv::ui {
class BotoesComSetas;
}

class TfrmMesasAtendimento : public QDialog {
    Q_OBJECT
    Q_PROPERTY(Currency cTaxaServico MEMBER cTaxaServico)
    Q_PROPERTY(Currency cTaxaCover MEMBER cTaxaCover)
    Q_PROPERTY(Currency cTotalConta MEMBER cTotalConta)
public:
    explicit TfrmMesasAtendimento(QWidget *parent = nullptr);
    ~TfrmMesasAtendimento() override;

    int Tag = 0;

    // ---- State of the screen ---------------------------------------------------------
    Currency cTaxaServico;       // fee percentage of the tab on screen
    Currency cTaxaServicoPadrao; // the register's fee percentage
    Currency cTaxaCover;         // cover per person
    Currency cTotalConta;        // handed to the sale; summed by the check
    bool bTaxaServicoBalcao = false;
    int iPrimeiraMesa = 1, iUltimaMesa = 10;
    int iQtdBotoesGarcon = 24;
    int iMesaMenu = 0;
    int iCodigoContaMesa = 0;
    QString sBalancaPesado;      // "P" weighed, "E" error, "A" awaiting
    QString sBotaoFracionado;    // the part button under the mouse
    ConfigMesa config;

    // ---- Board, opening and closing tabs ------------------------------------------------
    void FormCreate();
    void FormShow();
    void LimpaTudo();
    void AtualizaMesas();
    void PintaMesa(int codigo, int conta, bool aberta, Currency total);
    void btnM0000Click(QPushButton *botao);
    void EdtMesaEnter();
    void EdtMesaExit();
    void CarregaMesaAberta();
    void FecharMesaVasia1Click();
    void FecharTodasasMesasAbertas1Click();
    void FecharMesaOcupada1Click();
    void CarregaGarcons();
    void btnGarcon1Click(QPushButton *botao);
    void EdtCodGarconExit();
    void BtnConsGarconClick();
    void BtnMesasAbertasClick();
    void btnTrocaMesaClick();
    void btnJuntarMesaClick();
    void CheckManterMesaSelecionadaClick();
    void Timer1Timer();
    // The board button of a number (nullptr when it has none).
    QPushButton *BotaoMesa(int conta) const;

    // ---- Items, boards, notes, scale ------------------------------------------------------
    void EdtCodProExit();
    void EdtQuantExit();
    void BtnGravarClick();
    // A line to save in the tab on screen, with the screen's waiter.
    struct LinhaMesa {
        int codProduto = 0;
        Currency quant;
        Currency valor;
        QString observacao;
        int codProdutoRel = 0;
    };
    // The line the item fields hold.
    LinhaMesa LinhaDaTela() const;
    // Saves the lines of one launch together (all or none), prints their
    // tickets when the register prints at each save, and goes on as after
    // "Gravar". False when nothing was saved (after a message).
    bool GravaLinhas(const QList<LinhaMesa> &linhas);
    // The same without going on (the item fields stay as they were), the
    // lines' own tickets printed only `comTickets`.
    bool SalvaLinhas(const QList<LinhaMesa> &linhas, bool comTickets);
    void BtnCancelarClick();
    void BtnConsProClick();
    void CarregaItens();
    void LimpaItens();
    void LimpaItem();
    bool AguardaPeso();
    void VUZoBAL1LePeso(double peso);
    void btnBuscaProdutoClick();
    void ExibeQuadros();
    // Note menu of the grid's current line: its notes, free text, the
    // product's options.
    QMenu *MontaMenuObservacao();
    void IncluiObservacao(const QString &texto);
    void ExcluiObservacao(const QString &texto);
    // The grid's current line (nullptr when none).
    const ItemConta *ItemAtual() const;

    // ---- Fractions ----------------------------------------------------------------------------
    void LancaFracionado(int iCodPro, const QString &sNomePro, int iTipo);
    void btnLancarFracionadoClick();
    void btnCancelarFracionadoClick();
    void LimparFracionado1Click();
    // Parts of a fraction wait in its panel: the waiter is asked whether to
    // drop them and `acao` ("sair"); false (the keyboard on "Lançar") when
    // he keeps them. True at once when none wait.
    bool DescartaFracaoPendente(const QString &acao);

    // ---- Kitchen tickets -------------------------------------------------------------------
    void ImprimePedidoItem(int codProduto);
    void btnFinalizarPedidoClick();

    // ---- Totals, persons, check ------------------------------------------------------------
    void btnPessoasClick();
    void chkTaxaGorjetaClick();
    void BtnConferenciaClick();
    // S, F, C, persons and the boxes as the screen holds them.
    TaxasMesa TaxasDaTela() const;
    int PessoasDaTela() const;

    // ---- Delivery --------------------------------------------------------------------------------
    void btnDelEntregaClick();
    void LimpaEntrega();
    void edtTelCliEnter();
    void edtCodCliEnter();
    void btnConsCliEntregaClick();
    void BtnConsCidadeClick();
    void btnNovoCancelaClienteClick();
    void btnGravarClienteClick();
    void btnEfetuarPedidoClick();
    void CampoClienteAlterado();

    // ---- Hand-over to the sale -------------------------------------------------------------
    void BtnRecebimentoClick();
    void EntregaContaVenda(bool bFiscal);

    // The screen's keys: true when the key was a command.
    bool FormKeyDown(QKeyEvent *ke, QWidget *alvo);
    // F10: the keyboard goes to the buttons of the right-hand page on
    // screen (the board, the waiters, the products, the delivery customer).
    void FocaBotoesDaPagina();

    // ---- Components (objectName = the name here) -------------------------------------
    QTabWidget *pcAtendimento = nullptr; // left: "Pedido"
    QTabWidget *pcPaginas = nullptr;     // right: "Atendimento", "Garçon", "Produtos"
    QWidget *tsAtendimento = nullptr, *tsGarcon = nullptr, *tsProdutos = nullptr;
    QTabWidget *PCComanda = nullptr;     // the board: "Mesas", "Delivery"
    QWidget *tsMesas = nullptr, *tsDelivery = nullptr;
    QScrollArea *sbMesas = nullptr;
    QWidget *pnlBotoesMesa = nullptr;
    QPushButton *btnM0 = nullptr;
    QPushButton *btnB[21] = {};          // btnB1 .. btnB20
    QPushButton *btnBalcao = nullptr, *btnDelMesa = nullptr, *btnDelEntrega = nullptr;
    QMenu *pmMesa = nullptr;

    QLineEdit *EdtMesa = nullptr, *EdtCodigo = nullptr;
    QPushButton *BtnConsMesa = nullptr;
    QLabel *LData = nullptr, *LCliente = nullptr;
    QPushButton *btnPessoas = nullptr;   // F9
    QLabel *lblPessoas = nullptr;        // shows the key, beside the button
    QLineEdit *edtMesaOBS = nullptr;
    QLineEdit *EdtCodGarcon = nullptr, *EdtNomeGarcon = nullptr;
    QPushButton *BtnConsGarcon = nullptr;
    QPushButton *btnGarcon[25] = {};     // btnGarcon1 .. btnGarcon24

    QLineEdit *EdtCodPro = nullptr, *EdtNomePro = nullptr, *edtCodProRel = nullptr, *edtTAMANHO = nullptr;
    QPushButton *BtnConsPro = nullptr;
    EditValor *EdtQuant = nullptr, *EdtValor = nullptr, *EdtTotalItem = nullptr;
    int EdtValorTag = 0;                 // price column of the size entries
    QPlainTextEdit *mmObservacao = nullptr, *mmObservacao2 = nullptr;
    QCheckBox *chkImprimeComanda = nullptr;
    QPushButton *BtnGravar = nullptr, *BtnCancelar = nullptr;
    QTableView *DBGrid1 = nullptr;
    ModeloItensConta *QBuscaItens = nullptr;

    QFrame *pnlFracionado = nullptr;
    int pnlFracionadoTag = 0;
    QPushButton *btnProduto[5] = {};     // btnProduto01 .. btnProduto04
    Currency vrProd[5];
    QPushButton *btnLancarFracionado = nullptr, *btnCancelarFracionado = nullptr;

    QLineEdit *edtConsProduto = nullptr;
    QPushButton *btnBuscaProduto = nullptr;
    QGroupBox *gbp[13] = {};             // gbp1 .. gbp12
    QWidget *sbQuadros = nullptr;
    QList<TfraProdMesa *> quadro[13];

    QFrame *pnlTotais = nullptr;
    QLabel *lblTotalBruto = nullptr, *lblValorTotal = nullptr;
    EditValor *EdtTotalBruto = nullptr, *EdtTotalTotal = nullptr;
    QCheckBox *chkTaxaGorjeta = nullptr, *chkTaxaCover = nullptr;

    QCheckBox *CheckManterMesaSelecionada = nullptr;
    QPushButton *btnFinalizarPedido = nullptr, *BtnConferencia = nullptr, *BtnRecebimento = nullptr,
                *BtnMesasAbertas = nullptr, *btnTrocaMesa = nullptr, *btnJuntarMesa = nullptr, *BtnSair = nullptr,
                *btnSuporte = nullptr;

    // Delivery panel.
    QFrame *pnlDelivery = nullptr;
    QLineEdit *edtTelCli = nullptr, *edtCodCli = nullptr, *edtNomeCli = nullptr, *edtEnderecoCli = nullptr,
              *edtNumeroCli = nullptr, *edtBairroCli = nullptr, *EdtIBGECli = nullptr, *EdtCidadeCli = nullptr,
              *EdtCepCli = nullptr, *edtPontoReferencia = nullptr, *edtEmailCli = nullptr, *EdtNasc = nullptr;
    QComboBox *ComboEstadoCli = nullptr;
    QRadioButton *rbEntrega = nullptr, *rbRetirar = nullptr;
    QPushButton *btnConsCliEntrega = nullptr, *BtnConsCidade = nullptr, *btnNovoCancelaCliente = nullptr,
                *btnGravarCliente = nullptr, *btnEfetuarPedido = nullptr;

    QLabel *lblBalanca = nullptr;
    QLabel *lblTeclasProdutos = nullptr; // the keys of the product buttons
    QLabel *SB[7] = {};
    QTimer *Timer1 = nullptr, *Timer2 = nullptr;
    TVUZoBAL *VUZoBAL1 = nullptr;

public slots:
    // Clears the screen for the next tab (the sale calls it after selling it).
    void LimpaTudoSlot() { LimpaTudo(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Leaving by any way (Esc, "Sair", the close box) ends the same.
    void done(int r) override;
    // Esc, "Sair" and the close box: a fraction not launched is dropped
    // only when the waiter says so.
    void reject() override;

private:
    // A table number typed in Mesa that is not the tab on the screen yet.
    bool MesaDigitadaPorAbrir() const;
    void CriaComponentes();
    // Tab order, keys and focus frames of every control, once all exist.
    void PreparaTeclado();
    // The F12 key on the status bar while "Finalizar Pedido" is hidden.
    void MostraTeclaFinalizar();
    QWidget *CriaPaginaPedido();
    QWidget *CriaPaginaMesas();
    QWidget *CriaPaginaDelivery();
    QWidget *CriaPaginaGarcons();
    QWidget *CriaPaginaProdutos();
    void CriaBotoesMesas();
    void PosicionaBotoesMesas();
    void CriaQuadros();
    void FiltraQuadro(int n, const QString &texto);
    void PosicionaQuadros();
    void AtivaBalanca();
    void MostraSoPagina(QWidget *pagina);
    void SelecionaAoEntrar(QLineEdit *campo, Qt::FocusReason razao);
    // Loads the open tab of the number in EdtMesa, or opens one.
    void AbreMesaDoCampo();
    // Opens a tab for the number in EdtMesa (no open one): prompts, procedure.
    void AbreNovaConta();
    // A number that is no tab: nothing opened, the screen cleared, said.
    void RecusaNumero(const QString &digitado);
    // The checks of "Gravar" for lines of the tab on screen.
    bool PodeGravarLinhas(const QList<LinhaMesa> &linhas);
    // After an item was saved or cancelled.
    void ContinuaAposItem();
    // Focus the waiter code, or choose the only waiter.
    void EscolheGarcon();
    // The table note of a comanda, asked when the register wants it.
    QString PedeObservacaoMesa();
    void FechaBotao(QPushButton *b);
    // A table button free, its click and its menu wired.
    void PreparaBotaoMesa(QPushButton *b);
    // Closes the button's empty tab on the server; false after a message.
    bool FechaContaDoBotao(QPushButton *b);
    // Runs `passo` in the tab transaction; on an error rolls back and shows
    // the message (with the engine's text when `comMotivo`). False on error.
    bool NaTransacao(const QString &mensagemErro, const std::function<void(pdv::db::Transaction &)> &passo,
                     bool comMotivo = false);
    void ImprimeConferenciaTexto(const ContaCliente &conta, const QList<ItemConta> &itens);
    void ImprimeConferenciaGrafica(const ContaCliente &conta, const QList<ItemConta> &itens, bool compacta);
    // The kitchen ticket of a section for the tab, without its products.
    TicketSecao CabecalhoTicketSecao(const SecaoProduto &s, const ContaCliente &c) const;
    // The product exit again with the price of a size (0..4).
    void LancaProdutoTamanho(int codProduto, int tamanho, Currency quant);

    pdv::db::Transaction m_tr;     // the tab transaction (server)
    // The boards the arrows move through: tables and counter positions,
    // waiters, products.
    pdv::ui::BotoesComSetas *m_setasMesas = nullptr, *m_setasGarcons = nullptr, *m_setasProdutos = nullptr;
    QList<QPushButton *> m_botoesMesa;
    QList<ItemConta> m_itens;      // lines of the tab on screen
    bool m_mostrado = false;
    bool m_emSaidaMesa = false, m_emSaidaProduto = false, m_emSaidaGarcon = false;
    bool m_limpando = false;       // LimpaTudo puts the focus in EdtMesa itself
    bool m_naVenda = false;        // hidden while the sale screen sells the tab
    int m_contaNaTela = -1;        // the number of the tab loaded
    bool m_carregandoTaxa = false;
    bool m_fracionando = false;    // a fraction launch in progress
    int m_ordemGeralFracao = 0;    // the queue position the parts share
    bool m_editandoCliente = false;
    int m_pesoPendente = 0;        // readings asked and not answered
    bool m_pesoGravado = false;    // the last reading saved its line
};

extern QPointer<TfrmMesasAtendimento> frmMesasAtendimento;
