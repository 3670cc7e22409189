/*
 * Runs the closing of a sale: the cashier spreads its value over the payment forms, may take a
 * discount, and confirms. CDSFormas holds the amounts; MostraFormas draws the grid from it,
 * GradeEditada writes typed amounts back, and AtualizaRecebido refreshes the received, missing and
 * change figures. BtnOkClick runs Confirma, whose order matters: pending edits, disk space, open
 * PIX charge, checks, drawer, card items, approved SmartTEF payment, payment screens, recording,
 * completion. A step that refuses ends the confirmation and leaves the dialog up; only a lost
 * database connection closes it with the sale still open. AbreFechamentoVenda is the way in and
 * tells whether the sale was closed.
 */
#include "sale/screens/UFechaVenda.h"

#include "core/data/CreditoCliente.h"
#include "core/data/Gaveta.h"
#include "core/data/Impressora.h"
#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/routines/PixEstatico.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/LeiturasNaMensagem.h"
#include "core/screens/USenhaEspecial.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/PromptService.h"
#include "platform/ui/X11Windows.h"
#include "sale/data/DadosFechamento.h"
#include "sale/data/ImpressoesFechamento.h"
#include "sale/data/LeituraBanco.h"
#include "sale/data/UECF.h"
#include "sale/screens/UDadosCupom.h"
#include "sale/screens/UTotalProdutos.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

// Set at the end of the constructor; being a QPointer it turns null by itself when the dialog is
// deleted.
QPointer<TFrmFechaVenda> FrmFechaVenda;

namespace {

const QString kMascaraPainel = QStringLiteral("##0.00");
const QString kMascaraGrade = QStringLiteral(",#0.00");

// The values are the grid's column numbers, so they must follow the order of the header labels set
// in the constructor.
enum ColunasGrade { ColDescricao = 0, ColValor = 1 };

// The amount column's editor: digits and one decimal comma. Its keys reach
// the closing's own handling before the list's (Enter passes on, Ctrl+Enter
// fills the rest, Esc leaves the screen).
class DelegadoValor : public QStyledItemDelegate {
public:
    // The screen becomes the delegate's parent and so owns it. The callback returns true when it
    // consumed the key.
    DelegadoValor(TFrmFechaVenda *tela, std::function<bool(QKeyEvent *)> teclas)
        : QStyledItemDelegate(tela), m_teclas(std::move(teclas))
    {
    }
    // The editor is remembered so that Confirma can post it from outside the view. The method is
    // const in Qt's interface, hence the mutable member.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QStringLiteral("edtValorForma"));
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Up to fifteen digits or dots, then optionally a comma with up to four decimals:
        // "1.234,5" and an empty text pass, "-5" does not, so a negative amount cannot be typed.
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("^\\s*[0-9.]{0,15}(,[0-9]{0,4})?\\s*$")), e));
        m_editor = e;
        return e;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // A zero amount, or a text that does not parse, opens as an empty editor, so the cashier
        // types without first erasing "0,00".
        const Currency v = pdv::ui::CurrencyEdit::parse(index.data(Qt::EditRole).toString()).value_or(Currency());
        static_cast<QLineEdit *>(editor)->setText(v.isZero() ? QString() : FormatFloat(QStringLiteral("0.00"), v));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // The text goes in as typed. Setting it fires cellChanged, and GradeEditada does the
        // parsing, the limit check and the reformatting.
        model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
    }
    // Posts the amount being typed and closes the editor.
    bool Confirma()
    {
        QWidget *e = m_editor;
        // A closed editor lives until its deferred deletion: never posted twice.
        if (!e || e->isHidden())
            return false;
        // Dropped before the signals go out, so a nested call made while they run finds nothing
        // left to post.
        m_editor = nullptr;
        // The commit must come before the close: the view answers it by calling setModelData, so
        // CDSFormas already holds the amount when this method returns.
        emit commitData(e);
        emit closeEditor(e, QAbstractItemDelegate::NoHint);
        return true;
    }

protected:
    // The view installs the delegate as the editor's event filter. Editors are created after the
    // constructor gave the dialog's own filter to its children, so their keys are handed to the
    // closing here; returning true keeps Qt's own Enter and Esc handling from running.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && m_teclas(static_cast<QKeyEvent *>(event)))
            return true;
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    std::function<bool(QKeyEvent *)> m_teclas;
    // A QPointer because the view deletes the editor on its own schedule; a deleted one reads as
    // null in Confirma.
    mutable QPointer<QWidget> m_editor;
};

// A numeric pad that types into the focused control.
QWidget *TecladoNumerico(QWidget *pai)
{
    auto *painel = new QFrame(pai);
    painel->setObjectName(QStringLiteral("TouchKeyboard1"));
    auto *g = new QGridLayout(painel);
    const QStringList teclas = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", ",", "<"};
    for (int i = 0; i < teclas.size(); ++i) {
        auto *b = new QPushButton(teclas[i], painel);
        // A button that took the focus would become the target of its own key and would also count
        // as leaving the amounts grid.
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(44, 36);
        // Three keys to a row: the comma, at index 10, lands on row 3, column 1.
        g->addWidget(b, i / 3, i % 3);
        const QString t = teclas[i];
        QObject::connect(b, &QPushButton::clicked, painel, [t] {
            QWidget *alvo = QApplication::focusWidget();
            if (!alvo)
                return;
            // The digit keys are consecutive in Qt, so "7" becomes Key_0 + 7.
            const int tecla = t == QLatin1String("<")   ? Qt::Key_Backspace
                              : t == QLatin1String(",") ? Qt::Key_Comma
                                                         : Qt::Key_0 + t.toInt();
            // Line edits insert the event's text, not its key code, so digits and the comma carry
            // their character while backspace carries none.
            QKeyEvent press(QEvent::KeyPress, tecla, Qt::NoModifier, t == QLatin1String("<") ? QString() : t);
            // sendEvent delivers before it returns, so the event may live on the stack. It passes
            // through the event filters like a real key, and on the grid a digit opens the editor.
            QApplication::sendEvent(alvo, &press);
        });
    }
    return painel;
}

// The command buttons refuse the focus: a click on one leaves it where the cashier was typing, so
// neither the grid's nor a discount edit's leaving code runs because of the click.
QPushButton *BotaoTecla(QWidget *pai, const char *nome, const QString &tecla, const QString &acao)
{
    auto *b = new QPushButton(tecla + QLatin1Char('\n') + acao, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setMinimumHeight(48);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel *PainelValor(QWidget *pai, const char *nome)
{
    auto *l = new QLabel(QStringLiteral("0,00"), pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    QFont f = l->font();
    f.setPointSize(20);
    f.setBold(true);
    l->setFont(f);
    l->setMinimumHeight(46);
    return l;
}

// Pairs a hidden edit, which keeps the exact Currency, with the label the cashier sees. Code sets
// only the edit; its textChanged repaints the label, so the label must not be written directly.
pdv::ui::CurrencyEdit *ValorOculto(QWidget *pai, const char *nome, QLabel *painel)
{
    auto *e = new pdv::ui::CurrencyEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(true);
    e->hide();
    QObject::connect(e, &QLineEdit::textChanged, painel,
                     [e, painel] { painel->setText(FormatFloat(kMascaraPainel, e->value())); });
    return e;
}

// An empty code counts as 0 and is valid; "12a" sets ok to false. The result means something only
// when ok is true, so callers must look at it first.
int InteiroVendedor(const QString &texto, bool &ok)
{
    const QString t = texto.trimmed();
    ok = true;
    if (t.isEmpty())
        return 0;
    int r = 0;
    ok = TryStrToInt(t, r);
    return r;
}

// A look-up of the closing that failed because the connection to the
// database went away says nothing here: the closing gives way and the sale
// screen waits for the server, in the one window that says so.
bool ConexaoCaiu()
{
    // With no data module there is no connection to report as lost, so the answer is false.
    return DM && DM->ConexaoPerdida();
}

void FalhaDeLeitura(const QString &texto, const std::exception &e)
{
    if (!ConexaoCaiu())
        MensagemAtencao(texto + pdv::core::TextoErro(e));
}

// A disk that filled while the closing was on screen: no charge starts,
// since a payment taken could not be recorded.
bool EspacoParaCobrar()
{
    // The text to show comes back from the check, and empty means there is room. Confirma checks
    // once at its start; this repeats it just before each PIX, SmartTEF or file-exchange charge,
    // since other screens may have run in between.
    const QString semEspaco = SemEspacoParaGravarVenda();
    if (semEspaco.isEmpty())
        return true;
    MensagemAtencao(semEspaco);
    return false;
}

} // namespace

// ---- Creation ----------------------------------------------------------------------------

TFrmFechaVenda::TFrmFechaVenda(const VendaFechamento &venda, ITelaVendaFechamento *tela, QWidget *parent)
    : QDialog(parent), m_venda(venda), m_tela(tela), m_iModeloDocumento(venda.iModeloDocumento)
{
    setObjectName(QStringLiteral("FrmFechaVenda"));
    setWindowTitle(QStringLiteral("Fechamento de Caixa"));
    // Customizing the hints without asking for a close button leaves only the title, so the dialog
    // is left by Esc, its button or a confirmation, which all pass through this class.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    // The next customer's first code may be read on the change.
    LeiturasNaMensagem::Acompanha(this);
    // The receipt customer starts as the sale has it. btnDadosDoClienteClick may replace the name
    // and document, and Confirma clears all three when the document is not an NFC-e.
    sNomeClienteCupom = venda.sNomeClienteCupom;
    sEnderecoClienteCupom = venda.sEnderecoClienteCupom;
    sCpfCnpjClienteCupom = venda.sCpfCnpjClienteCupom;

    lblTipoVenda = new QLabel(this);
    lblTipoVenda->setObjectName(QStringLiteral("lblTipoVenda"));
    QFont fTipo = lblTipoVenda->font();
    fTipo.setPointSize(14);
    fTipo.setBold(true);
    lblTipoVenda->setFont(fTipo);

    DBGridFormas = new QTableWidget(0, 2, this);
    DBGridFormas->setObjectName(QStringLiteral("DBGridFormas"));
    DBGridFormas->setHorizontalHeaderLabels({QStringLiteral("Forma de Pagamento"), QStringLiteral("Valor")});
    DBGridFormas->verticalHeader()->hide();
    DBGridFormas->setColumnWidth(ColDescricao, 320);
    DBGridFormas->setColumnWidth(ColValor, 125);
    DBGridFormas->horizontalHeader()->setStretchLastSection(true);
    DBGridFormas->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridFormas->setSelectionBehavior(QAbstractItemView::SelectItems);
    // AnyKeyPressed lets the cashier type an amount straight onto the selected cell, without
    // opening the editor first.
    DBGridFormas->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                  QAbstractItemView::EditKeyPressed);
    // Tab leaves the grid for the next control instead of walking from cell to cell.
    DBGridFormas->setTabKeyNavigation(false);
    QFont fGrade = DBGridFormas->font();
    fGrade.setPointSize(13);
    DBGridFormas->setFont(fGrade);
    DBGridFormas->verticalHeader()->setDefaultSectionSize(30);
    DBGridFormas->setMinimumSize(470, 300);
    DBGridFormas->setStyleSheet(QStringLiteral("QTableWidget:focus { border: 2px solid #1f6fd1; }"));
    // The grid itself is passed as the target, so a key typed in an amount editor is judged as a
    // key of the list.
    DBGridFormas->setItemDelegateForColumn(
        ColValor, new DelegadoValor(this, [this](QKeyEvent *e) { return FormKeyDown(e, DBGridFormas); }));
    // This signal also fires when code fills the cells; m_bPreenchendo is what keeps GradeEditada
    // from taking those writes as typing.
    connect(DBGridFormas, &QTableWidget::cellChanged, this, &TFrmFechaVenda::GradeEditada);
    // Only the amounts can be current. The nested signal raised by setCurrentCell arrives with the
    // amount column, so the redirect runs once.
    connect(DBGridFormas, &QTableWidget::currentCellChanged, this, [this](int linha, int coluna) {
        if (linha >= 0 && coluna == ColDescricao)
            DBGridFormas->setCurrentCell(linha, ColValor);
    });

    pnlValorVenda = PainelValor(this, "pnlValorVenda");
    pnlRecebido = PainelValor(this, "pnlRecebido");
    pnlFaltaPagar = PainelValor(this, "pnlFaltaPagar");
    pnlTroco = PainelValor(this, "pnlTroco");
    pnlTroco->setStyleSheet(QStringLiteral("color: #0b6b0b;"));
    edtValorVenda = ValorOculto(this, "edtValorVenda", pnlValorVenda);
    edtRecebido = ValorOculto(this, "edtRecebido", pnlRecebido);
    edtFaltaPagar = ValorOculto(this, "edtFaltaPagar", pnlFaltaPagar);
    EdtTroco = ValorOculto(this, "EdtTroco", pnlTroco);
    EdtTroco->setAllowNegative(true);

    EdtPercentualDesconto = new pdv::ui::CurrencyEdit(this);
    EdtPercentualDesconto->setObjectName(QStringLiteral("EdtPercentualDesconto"));
    EdtPercentualDesconto->setDisplayFormat(QStringLiteral("0.00"));
    EdtValorDesconto = new pdv::ui::CurrencyEdit(this);
    EdtValorDesconto->setObjectName(QStringLiteral("EdtValorDesconto"));
    EdtValorDesconto->setDisplayFormat(kMascaraGrade);
    for (auto *e : {EdtPercentualDesconto, EdtValorDesconto}) {
        QFont f = e->font();
        f.setPointSize(13);
        e->setFont(f);
        e->setText(QString());
        // The discount edits start closed; F3, or F4 with its password, opens them through
        // PanelDescontos.
        e->setEnabled(false);
    }

    btnOK = new QPushButton(QStringLiteral("Concluir a Venda"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setMinimumHeight(48);
    QFont fOk = btnOK->font();
    fOk.setPointSize(13);
    fOk.setBold(true);
    btnOK->setFont(fOk);
    // Push buttons in a QDialog are auto-default, so Enter in another control could press one.
    // Here Enter moves on or presses according to FormKeyDown, so the automatic choice is turned
    // off.
    btnOK->setAutoDefault(false);
    btnESC = BotaoTecla(this, "btnESC", QStringLiteral("ESC"), QStringLiteral("[CANCELAR]"));
    btnF3 = BotaoTecla(this, "btnF3", QStringLiteral("F3"), QStringLiteral("[DESCONTO]"));
    btnF4 = BotaoTecla(this, "btnF4", QStringLiteral("F4"), QStringLiteral("[Desc. c/Senha]"));
    btnF6 = BotaoTecla(this, "btnF6", QStringLiteral("F6"), QStringLiteral("[Desc. Centavos]"));
    btnDadosDoCliente = new QPushButton(QStringLiteral("&Dados do Cliente"), this);
    btnDadosDoCliente->setObjectName(QStringLiteral("btnDadosDoCliente"));
    btnDadosDoCliente->setMinimumHeight(48);
    btnDadosDoCliente->setAutoDefault(false);

    // Static PIX panel.
    pnlPIX = new QFrame(this);
    pnlPIX->setObjectName(QStringLiteral("pnlPIX"));
    pnlPIX->setFrameShape(QFrame::StyledPanel);
    QrCodeImg = new QLabel(pnlPIX);
    QrCodeImg->setObjectName(QStringLiteral("QrCodeImg"));
    QrCodeImg->setFixedSize(200, 200);
    QrCodeImg->setScaledContents(true);
    edtPixChave = new QLineEdit(pnlPIX);
    edtPixChave->setObjectName(QStringLiteral("edtPixChave"));
    edtPixChave->setReadOnly(true);
    edtPixChave->setFocusPolicy(Qt::NoFocus);
    btnPixCopiar = new QPushButton(QStringLiteral("Copiar Chave"), pnlPIX);
    btnPixCopiar->setObjectName(QStringLiteral("btnPixCopiar"));
    btnPixImprimir = new QPushButton(QStringLiteral("Imprimir"), pnlPIX);
    btnPixImprimir->setObjectName(QStringLiteral("btnPixImprimir"));
    for (auto *b : {btnPixCopiar, btnPixImprimir})
        b->setAutoDefault(false);
    // Hidden fields that ExibePixEstatico fills with the charge on display; btnPixImprimirClick
    // reads the customer's name and the amount back from them.
    const auto oculto = [&](const char *nome) {
        auto *e = new QLineEdit(pnlPIX);
        e->setObjectName(QString::fromLatin1(nome));
        e->hide();
        return e;
    };
    edtCodCli = oculto("edtCodCli");
    edtNomeCli = oculto("edtNomeCli");
    edtCodVenda = oculto("edtCodVenda");
    edtCodORC = oculto("edtCodORC");
    edtCodReceber = oculto("edtCodReceber");
    edtValor = oculto("edtValor");
    // Holds the copy-and-paste text of the PIX code, never shown: the copy button and the printed
    // voucher both take it from here.
    mmResultPix = new QPlainTextEdit(pnlPIX);
    mmResultPix->setObjectName(QStringLiteral("mmResultPix"));
    mmResultPix->hide();
    auto *layPix = new QVBoxLayout(pnlPIX);
    auto *tituloPix = new QLabel(QStringLiteral("PIX"), pnlPIX);
    tituloPix->setAlignment(Qt::AlignCenter);
    tituloPix->setFont(fTipo);
    layPix->addWidget(tituloPix);
    layPix->addWidget(QrCodeImg, 0, Qt::AlignHCenter);
    layPix->addWidget(edtPixChave);
    auto *botoesPix = new QHBoxLayout;
    botoesPix->addWidget(btnPixCopiar);
    botoesPix->addWidget(btnPixImprimir);
    layPix->addLayout(botoesPix);
    pnlPIX->hide();

    chkExibirTeclado = new QCheckBox(QStringLiteral("Exibir Teclado Virtual"), this);
    chkExibirTeclado->setObjectName(QStringLiteral("chkExibirTeclado"));
    chkExibirTeclado->hide();
    TouchKeyboard1 = TecladoNumerico(this);
    TouchKeyboard1->hide();
    // Showing or hiding the pad hands the focus back to the grid, since the pad types into
    // whatever control has it.
    connect(chkExibirTeclado, &QCheckBox::toggled, this, [this](bool v) {
        TouchKeyboard1->setVisible(v);
        DBGridFormas->setFocus();
    });
    GridPagamentos = new QTableWidget(30, 2, this);
    GridPagamentos->setObjectName(QStringLiteral("GridPagamentos"));
    GridPagamentos->hide();
    TimerEcf = new QTimer(this);
    TimerEcf->setObjectName(QStringLiteral("TimerEcf"));
    // A starting value only: FormShow replaces it with the company's own setting.
    TimerEcf->setInterval(3000);
    connect(TimerEcf, &QTimer::timeout, this, &TFrmFechaVenda::TimerEcfTimer);

    // Layout: the list and the discount on the left, the four values on the
    // right, the commands below.
    const auto rotulo = [&](const QString &texto, QWidget *parceiro) {
        auto *l = new QLabel(texto, this);
        l->setBuddy(parceiro);
        QFont f = l->font();
        f.setPointSize(11);
        l->setFont(f);
        return l;
    };
    auto *esquerda = new QVBoxLayout;
    esquerda->addWidget(lblTipoVenda);
    esquerda->addWidget(DBGridFormas, 1);
    auto *desconto = new QGridLayout;
    desconto->addWidget(rotulo(QStringLiteral("Desconto (%)"), EdtPercentualDesconto), 0, 0);
    desconto->addWidget(rotulo(QStringLiteral("Desconto (R$)"), EdtValorDesconto), 0, 1);
    desconto->addWidget(EdtPercentualDesconto, 1, 0);
    desconto->addWidget(EdtValorDesconto, 1, 1);
    esquerda->addLayout(desconto);

    auto *valores = new QVBoxLayout;
    valores->addWidget(rotulo(QStringLiteral("Valor da Venda"), pnlValorVenda));
    valores->addWidget(pnlValorVenda);
    valores->addWidget(rotulo(QStringLiteral("Valor Recebido"), pnlRecebido));
    valores->addWidget(pnlRecebido);
    valores->addWidget(rotulo(QStringLiteral("Falta Pagar"), pnlFaltaPagar));
    valores->addWidget(pnlFaltaPagar);
    valores->addWidget(rotulo(QStringLiteral("Troco"), pnlTroco));
    valores->addWidget(pnlTroco);
    valores->addStretch();
    valores->addWidget(TouchKeyboard1);

    auto *meio = new QHBoxLayout;
    meio->addLayout(esquerda, 3);
    meio->addLayout(valores, 2);
    meio->addWidget(pnlPIX);

    auto *comandos = new QHBoxLayout;
    for (QPushButton *b : {btnESC, btnF3, btnF4, btnF6})
        comandos->addWidget(b);
    comandos->addWidget(btnDadosDoCliente);
    comandos->addStretch();
    comandos->addWidget(btnOK);

    auto *geral = new QVBoxLayout(this);
    geral->addLayout(meio, 1);
    geral->addWidget(chkExibirTeclado);
    geral->addLayout(comandos);
    // The order in which Tab walks the screen: list, percentage, amount, conclude, customer data.
    // Qt passes over disabled controls, so with the discount closed the list leads straight to the
    // conclude button.
    setTabOrder(DBGridFormas, EdtPercentualDesconto);
    setTabOrder(EdtPercentualDesconto, EdtValorDesconto);
    setTabOrder(EdtValorDesconto, btnOK);
    setTabOrder(btnOK, btnDadosDoCliente);

    connect(btnOK, &QPushButton::clicked, this, &TFrmFechaVenda::BtnOkClick);
    connect(btnESC, &QPushButton::clicked, this, &TFrmFechaVenda::reject);
    connect(btnF3, &QPushButton::clicked, this, &TFrmFechaVenda::TeclaF3);
    connect(btnF4, &QPushButton::clicked, this, &TFrmFechaVenda::TeclaF4);
    connect(btnF6, &QPushButton::clicked, this, &TFrmFechaVenda::TeclaF6);
    connect(btnDadosDoCliente, &QPushButton::clicked, this, &TFrmFechaVenda::btnDadosDoClienteClick);
    connect(btnPixCopiar, &QPushButton::clicked, this, &TFrmFechaVenda::btnPixCopiarClick);
    connect(btnPixImprimir, &QPushButton::clicked, this, &TFrmFechaVenda::btnPixImprimirClick);
    // Leaving a control is detected here, for the whole application, because the amount editors
    // come and go inside the grid: NaGrade counts grid and editor as one place, so opening an
    // editor is not a departure. Leaving the grid recalculates the change; leaving a discount edit
    // applies the discount.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *antes, QWidget *agora) {
        // Only moves between this screen's controls: a message box on top
        // leaves nothing.
        if (!agora || !isAncestorOf(agora) || (antes && !isAncestorOf(antes)))
            return;
        if (NaGrade(agora) && !NaGrade(antes)) {
            // Coming in from outside starts at the first form. A null previous widget counts as
            // outside too.
            if (DBGridFormas->rowCount() > 0)
                DBGridFormas->setCurrentCell(0, ColValor);
        } else if (NaGrade(antes) && !NaGrade(agora)) {
            SaiDaGrade();
        }
        if (antes == EdtPercentualDesconto && agora != antes)
            EdtPercentualDescontoExit();
        else if (antes == EdtValorDesconto && agora != antes)
            EdtValorDescontoExit();
    });

    installEventFilter(this);
    // Every child existing now gets the filter, so a control added later in the constructor would
    // miss the dialog's keys.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);

    // The value goes into the hidden edit before anything is calculated: every total below is
    // taken from edtValorVenda.
    edtValorVenda->setValue(venda.cValorVenda);
    cTotalFechamento = venda.cValorVenda;
    PanelDescontos(venda.bDescontoHabilitado);
    // Red marks a sale closed without a fiscal document.
    CorGradeFormas(m_iModeloDocumento == MODELO_NAO_FISCAL ? QColor(Qt::red) : QColor(Qt::black));
    // The cashier works from the keyboard: the control that takes the next
    // key is framed.
    setStyleSheet(QStringLiteral("QPushButton:focus, QLineEdit:focus { border: 2px solid #1f6fd1; border-radius: 3px; }"));
    setFixedSize(900, 600);
    FrmFechaVenda = this;
}

// Hiding while destroyed moves the focus: the focus watch goes first.
TFrmFechaVenda::~TFrmFechaVenda()
{
    disconnect(qApp, nullptr, this, nullptr);
}

// Only the first show loads the closing. A second load would rebuild the forms and lose the
// amounts already typed.
void TFrmFechaVenda::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

// Loads limits, earlier payments, forms and promotion totals. The paid PIX and the approved
// SmartTEF payment must be read before FormasPagamento, which places their amounts on their forms.
void TFrmFechaVenda::FormShow()
{
    const auto parametro = [](const char *coluna) {
        return DM->RetornaCurrencyTabela(QString::fromLatin1(coluna), QStringLiteral("PARAMETROS"),
                                         QStringLiteral("COD_EMP"), iCodEmpresa);
    };
    cDescontoMaximo = parametro("DESCONTO_MAXIMO_VENDA");
    cDescontoMaximoGerencia = parametro("DESCONTO_MAXIMO_VENDA_GERENCIA");
    cValorMaximoVendas = parametro("VALOR_MAXIMO_VENDAS");
    const int tempo = DM->RetornaIntegerTabela(QStringLiteral("TEMPO"), QStringLiteral("PARAMETROS"),
                                               QStringLiteral("COD_EMP"), iCodEmpresa);
    // The setting is in seconds and the timer in milliseconds: 3 gives 3000. At 0, TeclaGrade
    // never starts the timer and holding Ctrl does nothing.
    TimerEcf->setInterval(tempo * 1000);

    // A PIX charge of this sale paid in an earlier closing that was left
    // (Esc) is counted here and never charged again.
    LePixPagoDaVenda();
    LeSmartTefAprovado();
    FormasPagamento();
    btnOK->setEnabled(true);
    bDescontoLiberado = false;
    PanelDescontos(false);
    LimpaGridPagamentos();

    // Zeroed before the reading, so a failure leaves no base for a discount: F3 then stays closed
    // and EdtValorDescontoExit refuses any amount.
    cValorDesconto = cTotalPromocao = cTotalForaPromocao = Currency();
    try {
        cTotalPromocao = DM->TotalizaProdutos(QStringLiteral("S"), m_venda.iCodVenda);
        cTotalForaPromocao = DM->TotalizaProdutos(QStringLiteral("N"), m_venda.iCodVenda);
    } catch (const std::exception &e) {
        FalhaDeLeitura(QStringLiteral("Erro ao totalizar os produtos da venda\r"), e);
    }

    // The pre-sale's discount, an amount, goes before the agreement's, a percentage; they are
    // never added. Either goes through the same exit handler as a typed one, so the limits and the
    // release password apply to it as well.
    if (m_venda.iCodPreVenda > 0 && m_venda.cDescontoPreVenda > Currency()) {
        EdtValorDesconto->setValue(m_venda.cDescontoPreVenda);
        EdtValorDescontoExit();
    } else if (m_venda.cDescontoConvenio > Currency()) {
        EdtPercentualDesconto->setValue(m_venda.cDescontoConvenio);
        EdtPercentualDescontoExit();
    }
    lblTipoVenda->setText(m_venda.sTipoVenda);
    if (ConexaoCaiu()) {
        // Nothing of the closing could be read: it gives way at once, and
        // the sale screen waits for the server.
        QTimer::singleShot(0, this, [this] { reject(); });
        return;
    }
    FocaGrade(true);
    // Told only after the forms are on screen with the payment already placed, so the cashier can
    // see the form the message names.
    if (m_smartTefAprovado.existe())
        MensagemAtencao(TextoSmartTefAprovado() + QStringLiteral(".\rEle já está na forma ") +
                        DescricaoForma(m_smartTefAprovado.iCodFormaPagamento) +
                        QStringLiteral(": confirme o fechamento para usá-lo, sem nova cobrança. Fechar a venda de "
                                       "outra forma estorna esse pagamento."));
}

// ---- Payment forms ---------------------------------------------------------------------

void TFrmFechaVenda::FormasPagamento()
{
    QString credito = m_venda.sTipoCreditoCliente.trimmed();
    // The credit type handed in with the sale serves the first build only; a later one finds it
    // empty and reads it from the customer's register.
    m_venda.sTipoCreditoCliente.clear();
    Currency saldo;
    try {
        if (credito.isEmpty())
            credito = DM->RetornaStringTabela(QStringLiteral("tipo_credito_cli"), QStringLiteral("cliente"),
                                              QStringLiteral("cod_cli"), m_venda.iCodCliente);
        saldo = DM->ConsultaSaldoCliente(m_venda.iCodCliente);
        DM->TabelaPreco(m_venda.iCodTipoVenda);
    } catch (const std::exception &e) {
        FalhaDeLeitura(QStringLiteral("erro ao buscar as formas de pagamento\r"), e);
    }
    credito = TipoCreditoEfetivo(credito, bTabelaPrecoPrazo);

    FormasFechamento lidas;
    try {
        LeFormasFechamento(iCodCaixa, iCodEmpresa, lidas);
    } catch (const std::exception &e) {
        FalhaDeLeitura(QStringLiteral("erro ao buscar as formas de pagamento\r"), e);
    }
    CDSFormas.clear();
    bool valorColocado = false;
    for (FormaFechamento f : lidas) {
        if (!FormaOferecida(f.TIPO, credito))
            continue;
        if (f.TIPO == QLatin1String("DN"))
            sIndiceDinheiro = f.INDICE;
        if (f.TIPO == QLatin1String("TI") && saldo > Currency())
            f.DESCRICAO += QStringLiteral(" Saldo [") + FormatFloat(QStringLiteral("0.00"), saldo) + QLatin1Char(']');
        // The form the sale already carries takes the whole value and the others start at zero.
        f.VALOR = f.CODIGO == m_venda.iCodFormaPagamentoVenda ? edtValorVenda->value() : Currency();
        valorColocado = valorColocado || f.CODIGO == m_venda.iCodFormaPagamentoVenda;
        CDSFormas.append(f);
    }
    // With no form matching the sale's, the first one offered takes the value, so the list does
    // not open with nothing filled.
    if (!valorColocado && !CDSFormas.isEmpty())
        CDSFormas.first().VALOR = cTotalFechamento;
    // This filter can remove the very form that held the value. If a 50,00 sale sat on a form its
    // sale type does not allow, no remaining form has an amount, and the last one left takes the
    // 50,00 just below.
    FiltraFormasTipoVenda();
    const bool algumValor = std::any_of(CDSFormas.cbegin(), CDSFormas.cend(),
                                        [](const FormaFechamento &f) { return f.VALOR > Currency(); });
    if (!algumValor && !CDSFormas.isEmpty())
        CDSFormas.last().VALOR = edtValorVenda->value();
    // Payments already received are placed last, after the starting value has settled on a form,
    // because their amounts are taken off that form.
    ContaPixPago();
    // An approved SmartTEF payment is offered first, on its own form.
    if (m_smartTefAprovado.existe())
        PoeValorRecebido(CDSFormas, m_smartTefAprovado.iCodFormaPagamento, m_smartTefAprovado.cValor,
                         m_pix.paga() ? m_iFormaPix : 0);
    // The grid is redrawn before the figures; both read CDSFormas, which must not change in
    // between.
    MostraFormas();
    AtualizaRecebido();
}

// Gathers the confirmed PIX rows of the sale. Two rows of 10,00 and 15,00 give 25,00 in
// m_cValorPix, under the form and identifiers of the first by ORDEM. The state is cleared first,
// since PixEmAbertoResolvido calls this again in the middle of a confirmation.
void TFrmFechaVenda::LePixPagoDaVenda()
{
    m_pix = RespostaCobrancaPix();
    m_iFormaPix = 0;
    m_cValorPix = Currency();
    // A sale without a code has no rows to look for.
    if (m_venda.iCodVenda <= 0 || !DM)
        return;
    try {
        Leitura(DM->IBDatabase, [&](pdv::db::Query &q) {
            q.setSQL(QStringLiteral("SELECT COD_FORMA, PIX_ID_TRANSACAO, PIX_QRCODE, PIX_ID_E2E, PIX_VALOR_RECEBIDO "
                                    "FROM PIX WHERE COD_VEN = :VENDA AND CONFIRMADO = 'S' ORDER BY ORDEM"));
            q.paramByName(QStringLiteral("VENDA")).setInteger(m_venda.iCodVenda);
            q.open();
            for (; !q.eof(); q.next()) {
                // Every payment counts; the first one names the charge.
                if (!m_pix.paga()) {
                    m_iFormaPix = q.fieldByName(QStringLiteral("COD_FORMA")).asInteger();
                    m_pix.sTxID = q.fieldByName(QStringLiteral("PIX_ID_TRANSACAO")).asString();
                    m_pix.sQRCode = q.fieldByName(QStringLiteral("PIX_QRCODE")).asString();
                    m_pix.sE2E = q.fieldByName(QStringLiteral("PIX_ID_E2E")).asString();
                }
                m_cValorPix += q.fieldByName(QStringLiteral("PIX_VALOR_RECEBIDO")).asCurrency();
            }
        });
        m_pix.cValorRecebido = m_cValorPix;
    } catch (const std::exception &e) {
        FalhaDeLeitura(QStringLiteral("Erro ao consultar o Pix da venda\r"), e);
    }
}

QString TFrmFechaVenda::DescricaoFormaPix() const
{
    return DescricaoForma(m_iFormaPix);
}

// A form missing from the list, for instance one the sale type filtered out, is shown by its code.
QString TFrmFechaVenda::DescricaoForma(int iCodFormaPagamento) const
{
    for (const FormaFechamento &f : CDSFormas)
        if (f.CODIGO == iCodFormaPagamento)
            return f.DESCRICAO.trimmed();
    return QString::number(iCodFormaPagamento);
}

// ---- SmartTEF payment approved before a stop ---------------------------------------------

void TFrmFechaVenda::LeSmartTefAprovado()
{
    m_smartTefAprovado = SmartTefAprovado();
    if (m_venda.iCodVenda <= 0)
        return;
    try {
        m_smartTefAprovado = PagamentosFechamento().SmartTefAprovadoDaVenda(m_venda.iCodVenda);
    } catch (const std::exception &e) {
        FalhaDeLeitura(QStringLiteral("Erro ao consultar o pagamento SmartTEF da venda\r"), e);
    }
}

QString TFrmFechaVenda::TextoSmartTefAprovado() const
{
    return QStringLiteral("Pagamento SmartTEF aprovado nesta venda antes da parada do programa: R$ ") +
           FormatFloat(QStringLiteral("#,##0.00"), m_smartTefAprovado.cValor) +
           (m_smartTefAprovado.sDetalhe.isEmpty() ? QString() : QStringLiteral(" (") + m_smartTefAprovado.sDetalhe + ')');
}

// True lets the confirmation go on. With 30,00 approved on a form: 30,00 there goes on and is
// used; 20,00 there is refused with an explanation; nothing there asks whether to reverse the
// payment, and only a successful reversal goes on.
bool TFrmFechaVenda::ConfereSmartTefAprovado()
{
    // Looked at again: a payment approved by an earlier confirmation of this
    // closing whose recording failed counts as well.
    LeSmartTefAprovado();
    if (!m_smartTefAprovado.existe())
        return true;
    const int forma = m_smartTefAprovado.iCodFormaPagamento;
    const Currency naForma = TotalizaFormasPagamento(QString(), forma);
    // On its form: its SmartTEF screen takes it, with no new order.
    if (naForma == m_smartTefAprovado.cValor)
        return true;
    if (!naForma.isZero()) {
        MensagemAtencao(TextoSmartTefAprovado() + QStringLiteral(".\rInforme esse valor na forma ") + DescricaoForma(forma) +
                        QStringLiteral(" para usá-lo, ou zere essa forma para estorná-lo e receber de outra forma."));
        return false;
    }
    if (Pergunta(TextoSmartTefAprovado() + QStringLiteral(".\rFechar a venda de outra forma estorna esse pagamento no "
                                                          "SmartTEF.\r\rEstornar o pagamento e continuar?")) != IDYES)
        return false;
    // A failed reversal keeps m_smartTefAprovado as it was, so the payment still stands in the way
    // of the next confirmation.
    QString erro;
    if (!PagamentosFechamento().EstornaSmartTef(m_venda.iCodVenda, erro)) {
        MensagemAtencao(QStringLiteral("Não foi possível estornar o pagamento SmartTEF de R$ ") +
                        FormatFloat(QStringLiteral("#,##0.00"), m_smartTefAprovado.cValor) + QStringLiteral(":\r") + erro +
                        QStringLiteral("\rA venda continua aberta: tente de novo, ou feche-a com o pagamento aprovado "
                                       "na forma ") +
                        DescricaoForma(forma) + QLatin1Char('.'));
        return false;
    }
    MensagemAtencao(QStringLiteral("Pagamento SmartTEF de R$ ") +
                    FormatFloat(QStringLiteral("#,##0.00"), m_smartTefAprovado.cValor) +
                    QStringLiteral(" estornado. A venda segue com as outras formas."));
    // Forgotten only once the provider has reversed it; from here on the sale counts on the other
    // forms alone.
    m_smartTefAprovado = SmartTefAprovado();
    return true;
}

// Does nothing unless a charge was paid and its form is known. It changes CDSFormas only, so the
// caller has to redraw the grid and the figures.
void TFrmFechaVenda::ContaPixPago()
{
    if (!m_pix.paga() || m_iFormaPix <= 0)
        return;
    // What was received goes on the PIX form, taken off the form that held
    // the sale's value.
    PoeValorRecebido(CDSFormas, m_iFormaPix, m_cValorPix,
                     m_smartTefAprovado.existe() ? m_smartTefAprovado.iCodFormaPagamento : 0);
}

void TFrmFechaVenda::FiltraFormasTipoVenda()
{
    QString permitidas;
    try {
        permitidas = FormasPermitidasTipoVenda(m_venda.iCodTipoVenda);
    } catch (const std::exception &e) {
        FalhaDeLeitura(QStringLiteral("erro ao buscar as formas de pagamento\r"), e);
    }
    ::FiltraFormasTipoVenda(CDSFormas, permitidas);
}

Currency TFrmFechaVenda::TotalizaFormasPagamento(const QString &sTipo, int iCodFormaPagamento) const
{
    // The leading :: picks the free function; without it the name would find this method instead.
    return ::TotalizaFormasPagamento(CDSFormas, sTipo, iCodFormaPagamento);
}

// Redraws every row from CDSFormas, row i being form i; GradeEditada and DefineValorForma rely on
// that match when they turn a row into a form.
void TFrmFechaVenda::MostraFormas()
{
    // Each cell written below fires cellChanged; with this flag set GradeEditada ignores them and
    // does not parse the shown text back into the amounts.
    m_bPreenchendo = true;
    const int linhaAtual = DBGridFormas->currentRow();
    DBGridFormas->setRowCount(int(CDSFormas.size()));
    for (int i = 0; i < CDSFormas.size(); ++i) {
        auto *d = new QTableWidgetItem(CDSFormas[i].DESCRICAO);
        // Enabled but neither selectable nor editable: descriptions are for reading only.
        d->setFlags(Qt::ItemIsEnabled);
        DBGridFormas->setItem(i, ColDescricao, d);
        auto *v = new QTableWidgetItem(FormatFloat(kMascaraGrade, CDSFormas[i].VALOR));
        v->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        DBGridFormas->setItem(i, ColValor, v);
    }
    // The cashier stays on the same row, unless the new list is too short for it.
    if (linhaAtual >= 0 && linhaAtual < CDSFormas.size())
        DBGridFormas->setCurrentCell(linhaAtual, ColValor);
    m_bPreenchendo = false;
}

// The gate for typed amounts: false leaves the stored amount untouched. A maximum of 0 means no
// ceiling; with a maximum of 1.000,00, exactly 1.000,00 passes and 1.000,01 is refused.
bool TFrmFechaVenda::DefineValorForma(int linha, Currency valor)
{
    if (linha < 0 || linha >= CDSFormas.size())
        return false;
    if (valor < Currency() || (cValorMaximoVendas > Currency() && valor > cValorMaximoVendas)) {
        MensagemAtencao(QStringLiteral("O valor ") + FormatFloat(kMascaraGrade, valor) +
                        QStringLiteral(" está fora da faixa permitida (0,00 a ") +
                        FormatFloat(kMascaraGrade, cValorMaximoVendas) + QStringLiteral(")"));
        return false;
    }
    CDSFormas[linha].VALOR = valor;
    return true;
}

// Takes an amount typed in the grid into CDSFormas. Row and column are checked because the signal
// reports any changed cell.
void TFrmFechaVenda::GradeEditada(int linha, int coluna)
{
    if (m_bPreenchendo || coluna != ColValor || linha < 0 || linha >= CDSFormas.size())
        return;
    const std::optional<Currency> v = pdv::ui::CurrencyEdit::parse(DBGridFormas->item(linha, coluna)->text());
    if (v)
        DefineValorForma(linha, *v);
    m_bPreenchendo = true;
    // The cell is rewritten from CDSFormas whatever happened: an accepted amount gets its format,
    // and a refused or unreadable one gives way to the previous value. The flag keeps this write
    // from calling the method again.
    DBGridFormas->item(linha, coluna)->setText(FormatFloat(kMascaraGrade, CDSFormas[linha].VALOR));
    m_bPreenchendo = false;
    AtualizaRecebido();
}

// The amount editor is a descendant of the grid, so typing in it still counts as being in the
// grid. A null widget is outside.
bool TFrmFechaVenda::NaGrade(QWidget *w) const
{
    return w && (w == DBGridFormas || DBGridFormas->isAncestorOf(w));
}

// Run when the focus leaves the list. The total is set first because CalculaTroco works from it;
// the PIX panel comes last, as it depends on the amounts now settled.
void TFrmFechaVenda::SaiDaGrade()
{
    cTotalFechamento = edtValorVenda->value();
    CalculaTroco();
    ExibePixEstatico();
}

// Posts the amount still open in an editor, so that what follows reads it from CDSFormas. With no
// editor open it does nothing, so callers need not check.
void TFrmFechaVenda::ConfirmaEdicoes()
{
    if (auto *d = dynamic_cast<DelegadoValor *>(DBGridFormas->itemDelegateForColumn(ColValor)))
        d->Confirma();
}

void TFrmFechaVenda::FocaGrade(bool bPrimeiraLinha)
{
    if (bPrimeiraLinha && DBGridFormas->rowCount() > 0)
        DBGridFormas->setCurrentCell(0, ColValor);
    DBGridFormas->setFocus(Qt::OtherFocusReason);
}

// The figures shown are always those of the amounts as they stand: the
// change beside what is still to pay, never a negative change left from
// before the last amount was typed (Ctrl+Enter filling the rest).
void TFrmFechaVenda::AtualizaRecebido()
{
    // Works from CDSFormas, never from the cells, so any change to the amounts needs only this
    // call to bring the three figures up to date.
    const Currency recebido = TotalRecebido(CDSFormas);
    edtRecebido->setValue(recebido);
    edtFaltaPagar->setValue(FaltaPagar(edtValorVenda->value(), cValorDesconto, recebido));
    const Currency troco = Troco(CDSFormas, edtValorVenda->value(), cValorDesconto);
    // Only the figure shown stops at zero. m_cTroco keeps its sign, and the code that uses it
    // tests for a value above zero.
    EdtTroco->setValue(troco < Currency() ? Currency() : troco);
}

// m_cTroco is the change that gets recorded and told to the cashier. AtualizaRecebido alone does
// not update it, which is why Confirma calls this after the last edit is posted.
void TFrmFechaVenda::CalculaTroco()
{
    m_cTroco = Troco(CDSFormas, cTotalFechamento, cValorDesconto);
    AtualizaRecebido();
}

void TFrmFechaVenda::LimpaGridPagamentos()
{
    GridPagamentos->clearContents();
}

void TFrmFechaVenda::PanelDescontos(bool bValor)
{
    EdtPercentualDesconto->setEnabled(bValor);
    EdtValorDesconto->setEnabled(bValor);
}

// A form asks for the drawer only when it has an amount; its flag alone opens nothing.
void TFrmFechaVenda::AbreGavetaFormas()
{
    for (const FormaFechamento &f : CDSFormas)
        if (f.VALOR > Currency() && f.ABRE_GAVETA == QLatin1String("S"))
            AbreGaveta(iIndiceGaveta);
}

// Shows the static PIX code while the cashier is still choosing. It is filled in only when a
// single PIX form has an amount and no provider stands behind that form.
void TFrmFechaVenda::ExibePixEstatico()
{
    int quantos = 0;
    FormaFechamento ultima;
    for (const FormaFechamento &f : CDSFormas)
        if (f.PIX == QLatin1String("S") && f.VALOR > Currency()) {
            ++quantos;
            ultima = f;
        }
    if (quantos == 0) {
        pnlPIX->hide();
        return;
    }
    if (UsaProvedorPix(ultima.PIX_PSP))
        return; // the charge is made at the confirmation
    pnlPIX->show();
    if (quantos != 1)
        return;
    edtCodCli->setText(QString::number(m_venda.iCodCliente));
    edtNomeCli->setText(m_venda.sNomeCliente);
    edtCodVenda->setText(QString::number(m_venda.iCodVenda));
    edtCodORC->setText(QString::number(m_venda.iCodOrcamento));
    edtCodReceber->clear();
    // Kept in plain notation, not in the screen's format, because btnPixImprimirClick turns it
    // back into a Currency.
    edtValor->setText(ultima.VALOR.toPlainString());
    edtPixChave->setText(ultima.PIX_TIPO + QStringLiteral(": ") + ultima.PIX_CHAVE);
    QString copiaECola = mmResultPix->toPlainText();
    try {
        // The charge is identified by the sale: sale 123 goes out as "Venda123". The text to copy
        // comes back through the last argument.
        GeraQRCodePix(ultima.PIX_TIPO, ultima.PIX_CHAVE, QStringLiteral("Venda") + QString::number(m_venda.iCodVenda),
                      ultima.VALOR.toPlainString(), QrCodeImg, copiaECola);
    } catch (const std::exception &e) {
        MensagemAtencao(pdv::core::TextoErro(e));
    }
    mmResultPix->setPlainText(copiaECola);
}

void TFrmFechaVenda::btnPixCopiarClick()
{
    QApplication::clipboard()->setText(mmResultPix->toPlainText());
    MensagemAtencao(QStringLiteral("Codigo de Copiar/Colar copiado para memória"));
}

// Prints the charge ExibePixEstatico last filled in: name, amount and copy text come from the
// hidden fields, the sale's codes from the sale itself.
void TFrmFechaVenda::btnPixImprimirClick()
{
    DadosVoucherPix d;
    d.sNomeCliente = edtNomeCli->text();
    d.iCodVenda = m_venda.iCodVenda;
    d.iCodOrcamento = m_venda.iCodOrcamento;
    d.cValor = Currency::parse(edtValor->text()).value_or(Currency());
    d.sCopiaECola = mmResultPix->toPlainText();
    ImprimeVoucherPix(d);
}

// ---- Keys ----------------------------------------------------------------------------------

bool TFrmFechaVenda::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    // Accepting the override makes Qt deliver Esc as an ordinary key press instead of trying it as
    // a shortcut; the press then reaches FormKeyDown, which posts the open amount before leaving.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return false;
    }
    // Releasing any key in the grid ends the hold, so only a Ctrl kept down for the whole interval
    // reaches TimerEcfTimer.
    if (event->type() == QEvent::KeyRelease && NaGrade(w)) {
        m_bCtrlGrade = false;
        TimerEcf->stop();
    }
    if (event->type() == QEvent::KeyPress && w && (w == this || isAncestorOf(w)))
        return FormKeyDown(static_cast<QKeyEvent *>(event), w);
    return QDialog::eventFilter(watched, event);
}

// Keys of the list and of its editor. True means the key was consumed; false lets Qt carry on, so
// digits still open and fill the editor.
bool TFrmFechaVenda::TeclaGrade(QKeyEvent *e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const int k = e->key();
    if (k == Qt::Key_Control) {
        // The flag keeps a repeated press during the same hold from restarting the count; a zero
        // interval switches the command off.
        if (!m_bCtrlGrade && TimerEcf->interval() > 0) {
            m_bCtrlGrade = true;
            TimerEcf->start();
        }
        return false;
    }
    if (k == Qt::Key_Delete)
        return true; // rows are never deleted
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        // Posted first: both ways out of Enter need the typed amount in CDSFormas, one to work out
        // the rest and the other before the focus moves on.
        ConfirmaEdicoes();
        if (ctrl) {
            const int linha = DBGridFormas->currentRow();
            cTotalFechamento = edtValorVenda->value();
            // Ctrl+Enter settles what is left on the current row. It changes CDSFormas directly,
            // without GradeEditada, hence the redraw and the new figures right after.
            ColocaResto(CDSFormas, linha, edtValorVenda->value());
            MostraFormas();
            AtualizaRecebido();
            DBGridFormas->setFocus();
        } else {
            // After the editor has handed the focus back to the list.
            QTimer::singleShot(0, this, [this] { FocaProximoControle(this); });
        }
        return true;
    }
    return false;
}

// The single entry for keys, from the dialog's filter and from the amount editor alike. Drawer,
// Esc and function keys work from any control; only then does the target decide. True means the
// key goes no further.
bool TFrmFechaVenda::FormKeyDown(QKeyEvent *e, QWidget *alvo)
{
    cTotalFechamento = edtValorVenda->value();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    const int k = e->key();
    // Ctrl+7 on the numeric keypad does the same as Ctrl+G.
    if (ctrl && (k == Qt::Key_G || (k == Qt::Key_7 && (e->modifiers() & Qt::KeypadModifier)))) {
        AbreGaveta(iIndiceGaveta);
        return true;
    }
    if (k == Qt::Key_Escape) {
        // Posting closes the editor, so none is left open while the dialog goes away.
        ConfirmaEdicoes();
        reject();
        return true;
    }
    // The same methods the buttons are connected to, so key and click cannot differ; PageDown
    // concludes the sale.
    static const std::pair<int, void (TFrmFechaVenda::*)()> comandos[] = {
        {Qt::Key_PageDown, &TFrmFechaVenda::BtnOkClick}, {Qt::Key_F2, &TFrmFechaVenda::TeclaF2},
        {Qt::Key_F3, &TFrmFechaVenda::TeclaF3},          {Qt::Key_F4, &TFrmFechaVenda::TeclaF4},
        {Qt::Key_F6, &TFrmFechaVenda::TeclaF6}};
    for (const auto &[tecla, comando] : comandos)
        if (k == tecla) {
            (this->*comando)();
            return true;
        }
    if (NaGrade(alvo))
        return TeclaGrade(e);
    // In the discount edits the arrows move between controls: Down goes forward, Up goes back, and
    // leaving the edit applies the discount.
    if (alvo == EdtPercentualDesconto || alvo == EdtValorDesconto) {
        if (k == Qt::Key_Down) {
            FocaProximoControle(this);
            return true;
        }
        if (k == Qt::Key_Up) {
            focusPreviousChild();
            return true;
        }
    }
    return EnterAvancaOuPressiona(this, e, alvo);
}

// The grid has a style sheet (its focus frame), and a widget with one takes
// its colours from the sheet, not from its palette: the text colour goes in
// the sheet too, or a non-fiscal sale's grid would not show red.
void TFrmFechaVenda::CorGradeFormas(const QColor &cor)
{
    DBGridFormas->setStyleSheet(QStringLiteral("QTableWidget { color: %1; } "
                                               "QTableWidget:focus { border: 2px solid #1f6fd1; }")
                                    .arg(cor.name()));
    QPalette p = DBGridFormas->palette();
    p.setColor(QPalette::Text, cor);
    DBGridFormas->setPalette(p);
}

// Runs after Ctrl was held in the grid long enough. On a register with a fiscal model it marks a
// non-fiscal closing green, or back to red on the next hold. Green is more than a colour: it sends
// Confirma through VerificaItensCartao, which gives the sale the register's document model.
void TFrmFechaVenda::TimerEcfTimer()
{
    // A QTimer repeats by default; stopping it gives one change per hold.
    TimerEcf->stop();
    if (iModeloDocumentoCaixa != MODELO_NAO_FISCAL && m_iModeloDocumento == MODELO_NAO_FISCAL) {
        m_bGradeVerde = !m_bGradeVerde;
        CorGradeFormas(m_bGradeVerde ? QColor(0, 0x80, 0) : QColor(Qt::red));
    }
}

// While a confirmation runs its screens and messages, the closing cannot be left from under it.
// BtnOkClick clears the flag before it rejects on its own account.
void TFrmFechaVenda::reject()
{
    if (m_bConfirmando)
        return;
    QDialog::reject();
}

void TFrmFechaVenda::TeclaF2()
{
    // Remembered before the other window takes the focus, as it could not be told afterwards.
    QWidget *foco = focusWidget();
    MostraTotalProdutos(this, cTotalPromocao, cTotalForaPromocao);
    Reativa(foco);
}

// A window shown over the closing hands the keyboard back to where the
// cashier was typing.
void TFrmFechaVenda::Reativa(QWidget *foco)
{
    pdv::ui::ativaJanelaDoPrograma(this);
    if (foco && isAncestorOf(foco))
        foco->setFocus(Qt::OtherFocusReason);
}

bool TFrmFechaVenda::PedeSenha(const QString &sCodigo)
{
    QWidget *foco = focusWidget();
    const bool liberado = PedeSenhaEspecial(sCodigo);
    Reativa(foco);
    return liberado;
}

// ---- Discount ----------------------------------------------------------------------------

void TFrmFechaVenda::PreencheContextoLiberacao(bool bComVendedor)
{
    // States whom and what a password release is for; it must be filled in before PedeSenha is
    // called.
    iLibCodCliente = m_venda.iCodCliente;
    if (m_venda.iCodVenda > 0)
        iLibCodVenda = m_venda.iCodVenda;
    if (m_venda.iCodOrcamento > 0)
        iLibCodOrcamento = m_venda.iCodOrcamento;
    if (bComVendedor) {
        bool ok = true;
        // The validity result is not used here: both callers that ask for the salesperson have
        // already refused a code that is not a number.
        iLibCodVendedor = InteiroVendedor(m_venda.sCodVendedor, ok);
    }
}

// Opens the discount without a password, but only if something outside promotion is being sold and
// the company allows a discount at all. Otherwise the key does nothing.
void TFrmFechaVenda::TeclaF3()
{
    if (cTotalForaPromocao > Currency() && cDescontoMaximo > Currency()) {
        PanelDescontos(true);
        EdtPercentualDesconto->setFocus();
    }
}

// Opens the discount by password. This releases the edits only: the percentage is still held to
// the limits when the cashier leaves them.
void TFrmFechaVenda::TeclaF4()
{
    bool ok = true;
    // Only the validity matters at this point, so a bad code is reported before any password is
    // asked for.
    InteiroVendedor(m_venda.sCodVendedor, ok);
    if (!ok) {
        MensagemAtencao(QStringLiteral("Código do vendedor inválido: ") + m_venda.sCodVendedor.trimmed());
        return;
    }
    PreencheContextoLiberacao(true);
    if (PedeSenha(QStringLiteral("L47449"))) {
        PanelDescontos(true);
        EdtPercentualDesconto->setFocus();
    }
}

// The widget must be a CurrencyEdit, since the cast is not checked. A negative value sends the
// focus back to the edit it came from.
bool TFrmFechaVenda::DescontoNaoNegativo(QWidget *edit)
{
    if (static_cast<pdv::ui::CurrencyEdit *>(edit)->value() >= Currency())
        return true;
    MensagemAtencao(QStringLiteral("Valor do Desconto não pode ser negativo"));
    edit->setFocus();
    return false;
}

// A discount of that percentage within the company's limits: up to the
// first without asking, below the second by the release password (the
// percentage edit also names the salesperson on the release).
bool TFrmFechaVenda::DescontoLiberado(Currency cPercentual, bool bComVendedor, QWidget *edit)
{
    bool permitido = false;
    switch (DecideDesconto(cPercentual, cDescontoMaximo, cDescontoMaximoGerencia)) {
    case DecisaoDesconto::Permitido:
        permitido = true;
        break;
    case DecisaoDesconto::PedeSenha: {
        bool ok = true;
        // When the salesperson's code is not a number the password is not asked for at all, and
        // the discount ends up refused.
        if (bComVendedor)
            InteiroVendedor(m_venda.sCodVendedor, ok);
        if (ok) {
            if (bComVendedor)
                PreencheContextoLiberacao(true);
            permitido = PedeSenha(QStringLiteral("Z56355"));
        }
        break;
    }
    case DecisaoDesconto::Recusado:
        break;
    }
    if (!permitido) {
        MensagemAtencao(QStringLiteral("Desconto superior ao maximo permitido\rOperação Negativa"));
        // The cashier is put back on the edit to correct it. The exit handlers' m_bSaindoDesconto
        // keeps these focus moves from starting the same check again.
        edit->setFocus();
    }
    return permitido;
}

void TFrmFechaVenda::EdtPercentualDescontoExit()
{
    // The message, the password window and setFocus all move the focus, which would call this
    // handler from inside itself; the flag, cleared on every way out, stops that.
    if (m_bSaindoDesconto)
        return;
    m_bSaindoDesconto = true;
    const auto fim = qScopeGuard([this] { m_bSaindoDesconto = false; });
    const Currency p = EdtPercentualDesconto->value();
    if (!DescontoNaoNegativo(EdtPercentualDesconto) || !DescontoLiberado(p, true, EdtPercentualDesconto))
        return;
    if (p > Currency()) {
        // The base is only what is outside promotion. In a sale of 100,00 with 40,00 in promotion,
        // 10% is taken on 60,00 and gives 6,00.
        cValorDesconto = DescontoDoPercentual(p, cTotalForaPromocao);
        EdtValorDesconto->setValue(cValorDesconto);
        // FormasComDesconto may refuse and set cValorDesconto back to zero, so it runs before the
        // figures are refreshed.
        if (cValorDesconto > Currency())
            FormasComDesconto();
        EdtTroco->setValue(Currency());
        bDescontoLiberado = false;
        // An applied discount closes the edits; changing it takes F3 or F4 again.
        PanelDescontos(false);
    } else {
        // Leaving at zero withdraws the discount: the amount is cleared and the forms go back to
        // their starting values.
        EdtValorDesconto->setText(QString());
        cValorDesconto = Currency();
        FormasPagamento();
    }
    AtualizaRecebido();
}

// The same path for a discount given as an amount. It is turned into a percentage for the check,
// so both edits obey one pair of limits.
void TFrmFechaVenda::EdtValorDescontoExit()
{
    if (m_bSaindoDesconto)
        return;
    m_bSaindoDesconto = true;
    const auto fim = qScopeGuard([this] { m_bSaindoDesconto = false; });
    const Currency v = EdtValorDesconto->value();
    if (!DescontoNaoNegativo(EdtValorDesconto))
        return;
    if (v > Currency()) {
        // With every item in promotion there is no base to take a discount from.
        if (cTotalForaPromocao <= Currency()) {
            MensagemAtencao(QStringLiteral("Sem itens fora de promoção"));
            EdtValorDesconto->setFocus();
            return;
        }
        // 6,00 on a base of 60,00 is judged as 10%. The false leaves the salesperson out of the
        // release.
        if (!DescontoLiberado(PercentualDoValor(v, cTotalForaPromocao), false, EdtValorDesconto))
            return;
    }
    // Stored only after every check: a refused amount leaves the earlier discount in force.
    cValorDesconto = v;
    if (cValorDesconto > Currency()) {
        FormasComDesconto();
    } else {
        EdtPercentualDesconto->setText(QString());
        FormasPagamento();
    }
    EdtTroco->setValue(Currency());
    bDescontoLiberado = false;
    PanelDescontos(false);
    AtualizaRecebido();
}

// Spreads the discounted total over the forms: 100,00 less 6,00 leaves 94,00 to place.
// cValorDesconto must already be set.
void TFrmFechaVenda::FormasComDesconto()
{
    cTotalFechamento = edtValorVenda->value();
    // When the forms give no discount it is withdrawn altogether, the value and both edits, so
    // that neither the figures nor the recording carry it.
    if (!AplicaFormasComDesconto(CDSFormas, m_venda.iCodFormaPagamentoVenda, cTotalFechamento - cValorDesconto)) {
        cValorDesconto = Currency();
        EdtPercentualDesconto->setText(QString());
        EdtValorDesconto->setText(QString());
        PanelDescontos(false);
        MensagemAtencao(QStringLiteral("Formas de Pagamento não concedem desconto"));
        return;
    }
    MostraFormas();
    if (DBGridFormas->rowCount() > 0)
        DBGridFormas->setCurrentCell(0, ColValor);
}

// Rounds the sale down by its cents. With 57,38 left after the present discount, 0,38 is both the
// suggestion and the ceiling.
void TFrmFechaVenda::TeclaF6()
{
    const Currency r = edtValorVenda->value() - EdtValorDesconto->value();
    const Currency c = CentavosDe(r);
    const PromptAnswer a = PromptService::current().inputBox(
        QStringLiteral("Desconto centavos"), QStringLiteral("Informe os centavos para desconto"), CurrToStr(c));
    if (!a.aceito())
        return;
    Currency centavos;
    if (!TryStrToCurr(a.texto.trimmed(), centavos)) {
        MensagemAtencao(QStringLiteral("'") + a.texto.trimmed() + QStringLiteral("' não é um valor válido"));
        return;
    }
    if (centavos > c) {
        MensagemAtencao(QStringLiteral("Desconto maior que o permitido"));
        return;
    }
    // Added to the discount already there, 2,00 and 0,38 making 2,38, and then applied as if
    // typed, so the company's limits hold for the sum.
    EdtValorDesconto->setValue(EdtValorDesconto->value() + centavos);
    EdtValorDescontoExit();
}

// ---- Receipt customer ----------------------------------------------------------------------

void TFrmFechaVenda::btnDadosDoClienteClick()
{
    DadosCupom dados;
    if (PedeDadosCupomVenda(this, m_venda.iCodVenda, dados)) {
        // What the customer gave for the receipt is what the sale records.
        sNomeClienteCupom = dados.sNome;
        // Only the digits are kept, whatever punctuation the document came with.
        sCpfCnpjClienteCupom = SomenteNumeros(dados.sCPF);
    }
    // Done whether or not the dialog concluded, so the keyboard returns to the amounts either way.
    Reativa(DBGridFormas);
}

// ---- Confirmation ------------------------------------------------------------------------------

QString TFrmFechaVenda::TextoValor(Currency v) const
{
    return FormatFloat(QStringLiteral("0.00"), v);
}

// Ends a refused confirmation. An empty message just enables the button again, as when the
// connection was lost and the sale screen will say so.
void TFrmFechaVenda::Recusa(const QString &sMensagem)
{
    if (!sMensagem.isEmpty())
        MensagemAtencao(sMensagem);
    btnOK->setEnabled(true);
}

// The payment screens and messages run their own event loops, so a second click or PageDown can
// arrive during a confirmation. The flag and the disabled button both turn it away.
void TFrmFechaVenda::BtnOkClick()
{
    if (m_bConfirmando || !btnOK->isEnabled())
        return;
    m_bConfirmando = true;
    const auto fim = qScopeGuard([this] { m_bConfirmando = false; });
    if (Confirma()) {
        m_bVendaFechada = true;
        // Cleared by hand before the dialog closes, since the scope guard would act only after
        // accept or reject had already run.
        m_bConfirmando = false;
        accept();
    } else if (DM->ConexaoPerdida()) {
        // The connection went away before the closing was recorded: the
        // sale stays open, and the sale screen waits for the server.
        m_bConfirmando = false;
        reject();
    }
}

bool TFrmFechaVenda::Confirma()
{
    // What is being typed counts, and the change is that of the amounts as
    // they stand now.
    ConfirmaEdicoes();
    QWidget *foco = focusWidget();
    // PageDown and the conclude button's shortcut leave the focus in the edit, so its exit handler
    // has not run. It is called only for an edit the cashier changed, because at zero it would
    // rebuild the forms and lose the amounts.
    if (foco == EdtPercentualDesconto && EdtPercentualDesconto->isModified())
        EdtPercentualDescontoExit();
    else if (foco == EdtValorDesconto && EdtValorDesconto->isModified())
        EdtValorDescontoExit();
    cTotalFechamento = edtValorVenda->value();
    CalculaTroco();

    // From here on every way out with false must enable the button again, by Recusa or directly,
    // or the sale could no longer be concluded.
    btnOK->setEnabled(false);
    bFechaVenda = false;
    bFormaPagamentoTef = false;
    // Forgotten at each attempt, so the customer's credit is confirmed anew for the amount then on
    // the form.
    m_bCreditoConfirmado = false;
    if (m_iModeloDocumento != MODELO_NFCE) {
        // A non-fiscal receipt carries no customer.
        sNomeClienteCupom.clear();
        sEnderecoClienteCupom.clear();
        sCpfCnpjClienteCupom.clear();
    }
    GravaLogOperacao(QStringLiteral("Inicia Forma Pagamento - FrmFechaVenda - CodVenda") +
                     QString::number(m_venda.iCodVenda));
    GravaLogOperacao(QStringLiteral("         VALOR TOTAL: ") + pnlValorVenda->text());

    // A disk short of room refuses the closing before any payment is asked
    // for or the drawer opens: the sale stays open as it stands.
    if (const QString semEspaco = SemEspacoParaGravarVenda(); !semEspaco.isEmpty()) {
        Recusa(semEspaco);
        return false;
    }
    // Comes before the amounts are checked, because a charge found paid changes them.
    if (!PixEmAbertoResolvido())
        return false;

    // Refusals marked bAntesDaGaveta end here, with the drawer shut; the others are told further
    // down, after the drawer and the item check.
    const ConferenciaFechamento c = ConfereFechamento(CDSFormas, edtValorVenda->value(), cTotalFechamento, cValorDesconto);
    if (c.bAntesDaGaveta) {
        Recusa(c.mensagem);
        return false;
    }
    // Asked only when the amounts are otherwise accepted, so the cashier does not answer for a
    // sale about to be refused anyway.
    if (c.aceita() && TrocoPedeConfirmacao(c.cTroco) && !ConfirmaTrocoAlto(c)) {
        btnOK->setEnabled(true);
        return false;
    }
    // The summary is copied into the members that the payment screens, the recording and the
    // printing read, so it must be in place before any of them.
    m_resumo = c.resumo;
    bFormaPagamentoTef = m_resumo.bFormaPagamentoTef;
    bImprimirBoleta = m_resumo.bImprimirBoleta;
    bImprimirCarne = m_resumo.bImprimirCarne;
    bImprimirPromissoria = m_resumo.bImprimirPromissoria;
    iCodFormaPagamentoBOLETA = m_resumo.iCodFormaPagamentoBOLETA;
    iCodFormaPagamentoCARNE = m_resumo.iCodFormaPagamentoCARNE;
    iCodFormaPagamentoPROMISSORIA = m_resumo.iCodFormaPagamentoPROMISSORIA;
    iCodFormaPagamentoCHEQUE = m_resumo.iCodFormaPagamentoCHEQUE;
    iCodFormaPagamentoDINHEIRO = m_resumo.iCodFormaPagamentoDINHEIRO;
    iCodFormaPagamentoTICKET = m_resumo.iCodFormaPagamentoTICKET;
    iCodFormaPagamentoCARTAOTef = m_resumo.iCodFormaPagamentoCARTAOTef;
    iCodFormaPagamentoCARTAOManual = m_resumo.iCodFormaPagamentoCARTAOManual;
    iFormaPagamentoCV = m_resumo.iFormaPagamentoCV;
    sFormaPagamentoCV = m_resumo.sFormaPagamentoCV;
    m_bTefEmUso = m_resumo.bTefEmUso;

    AbreGavetaFormas();

    // Looked at only for a card payment or a green grid, and only while the sale has no COO
    // number. It may also change the document model, so it comes before the payments and the
    // recording.
    if ((bFormaPagamentoTef || m_resumo.bCartaoManual || m_bGradeVerde) && m_venda.iCooVenda == 0 &&
        !VerificaItensCartao())
        return false;

    cTotalFechamento = c.cTotalFechamento;
    if (!c.aceita()) {
        if (c.bPrimeiraLinha && DBGridFormas->rowCount() > 0)
            DBGridFormas->setCurrentCell(0, ColValor);
        FocaGrade();
        Recusa(c.mensagem);
        return false;
    }

    // A SmartTEF payment approved before a stop is taken, or reversed
    // before any other payment is asked for.
    if (!ConfereSmartTefAprovado()) {
        FocaGrade();
        btnOK->setEnabled(true);
        return false;
    }
    if (!PagamentosTelas()) {
        // The payment screen that closed leaves no window active: the
        // cashier's keys come back here.
        Reativa(DBGridFormas);
        btnOK->setEnabled(true);
        return false;
    }

    // The file-exchange TEF recorded the closing itself once its cards were
    // approved; SmartTEF records nothing, so its sale is recorded here.
    const bool registra = !bFechaVenda && (!m_bTefEmUso || m_resumo.bSmartTef ||
                                           (m_iModeloDocumento == MODELO_NFCE && bFormaPagamentoTef && !bTefCaixa));
    if (registra && !Registra()) {
        btnOK->setEnabled(true);
        return false;
    }
    Conclui();
    return true;
}

// A change beyond what a drawer holds is asked about before the drawer
// opens: most likely a figure typed into the cash amount by mistake. "Não"
// (the default) puts the cashier back on the cash amount.
bool TFrmFechaVenda::ConfirmaTrocoAlto(const ConferenciaFechamento &c)
{
    const QString moeda = QStringLiteral("#,##0.00");
    if (Pergunta(QStringLiteral("Troco de R$ ") + FormatFloat(moeda, c.cTroco) + QStringLiteral("\rRecebido em dinheiro: R$ ") +
                 FormatFloat(moeda, c.resumo.cTotalDinheiro) + QStringLiteral(" para uma venda de R$ ") +
                 FormatFloat(moeda, c.cTotalFechamento - cValorDesconto) +
                 QStringLiteral("\r\rO valor recebido em dinheiro está correto?")) == IDYES)
        return true;
    // Searched from the end: the last cash row with an amount becomes current, ready to be
    // corrected.
    for (int i = int(CDSFormas.size()) - 1; i >= 0; --i)
        if (CDSFormas[i].TIPO == QLatin1String("DN") && CDSFormas[i].VALOR > Currency()) {
            DBGridFormas->setCurrentCell(i, ColValor);
            break;
        }
    Reativa(DBGridFormas);
    return false;
}

// A PIX charge of this sale its provider kept payable is settled before
// the sale takes any payment: one paid is counted on the PIX form (the
// cashier sees it and confirms again); one still payable holds the sale
// until the cashier decides.
bool TFrmFechaVenda::PixEmAbertoResolvido()
{
    // The two answers are independent: a charge just found paid may still hold the sale back, so
    // that the cashier sees it on its form and confirms again.
    const PixAbertoVenda r = PagamentosFechamento().PixEmAberto(m_venda.iCodVenda);
    if (r.bRecebido) {
        LePixPagoDaVenda();
        ContaPixPago();
        MostraFormas();
        // The amounts have changed, so the total, the change and the PIX panel are worked out
        // again.
        SaiDaGrade();
    }
    if (r.bLiberada)
        return true;
    btnOK->setEnabled(true);
    Reativa(DBGridFormas);
    return false;
}

// Items that may not be sold by card or on a receipt; then the sale takes
// the register's document model.
bool TFrmFechaVenda::VerificaItensCartao()
{
    const bool cartao = bFormaPagamentoTef || m_resumo.bCartaoManual;
    try {
        for (const ItemBloqueioVenda &i : ItensBloqueioVenda(m_venda.iCodVenda)) {
            // A card restriction counts only when a card is used; a receipt restriction counts on
            // every pass, the green grid included.
            if (cartao && i.bBloqueiaCartao) {
                Recusa(QStringLiteral("Item [") + i.sDescricaoCupom + QStringLiteral("] não permitido venda CARTÃO"));
                return false;
            }
            if (i.bBloqueiaCupom) {
                Recusa(QStringLiteral("Item [") + i.sDescricaoCupom + QStringLiteral("] não permitido venda CUPOM"));
                return false;
            }
        }
    } catch (const std::exception &e) {
        // With the connection gone the refusal is silent, and BtnOkClick then closes the dialog.
        Recusa(ConexaoCaiu() ? QString() : QStringLiteral("Erro ao verificar os itens da venda\r") + pdv::core::TextoErro(e));
        return false;
    }
    // Both model variables change together. On a register that does not issue NFC-e the sale
    // screen is also told to open the sale under the new model; for NFC-e only the model is set.
    if (m_iModeloDocumento != iModeloDocumentoCaixa && iModeloDocumentoCaixa != MODELO_NFCE) {
        m_iModeloDocumento = iModeloDocumento = iModeloDocumentoCaixa;
        if (m_tela)
            m_tela->AbreVenda(m_iModeloDocumento);
    } else if (iModeloDocumentoCaixa == MODELO_NFCE) {
        m_iModeloDocumento = iModeloDocumento = MODELO_NFCE;
    }
    return true;
}

// The payment screens of the kinds used, in their order; the first one
// left stops the confirmation.
bool TFrmFechaVenda::PagamentosTelas()
{
    // Order: customer credit, cheques, the PR and BO customer data, PIX, then one way of taking
    // cards. False means nothing more is asked for and the sale is not recorded.
    IPagamentosFechamento &telas = PagamentosFechamento();
    // A PIX already received for this sale is never charged again: the
    // amount on its form must be what was received.
    if (m_pix.paga() && m_iFormaPix > 0 && TotalizaFormasPagamento(QString(), m_iFormaPix) != m_cValorPix) {
        MensagemAtencao(QStringLiteral("Pix já recebido nesta venda: R$ ") + FormatFloat(QStringLiteral("0.00"), m_cValorPix) +
                        QStringLiteral("\rInforme esse valor na forma ") + DescricaoFormaPix() +
                        QStringLiteral(" e o restante nas outras formas."));
        return false;
    }
    const Currency ti = TotalizaFormasPagamento(QStringLiteral("TI"));
    if (ti > Currency()) {
        PedidoCreditoCliente p;
        p.iCodCliente = m_venda.iCodCliente;
        p.cValor = ti;
        p.iCodVenda = m_venda.iCodVenda;
        p.iCodOrcamento = m_venda.iCodOrcamento;
        p.iCodFormaPagamento = iCodFormaPagamentoTICKET;
        const RespostaCreditoCliente r = telas.CreditoCliente(p);
        // Only the agreement is taken here. The debit waits for LancaCreditoCliente, so a later
        // screen that is cancelled costs the customer nothing.
        m_bCreditoConfirmado = r.bLancamentoEfetuado;
        m_sJustificativaCredito = r.sJustificativa;
        if (!r.bLancamentoEfetuado)
            return false;
    }
    // Cheque details are asked for only where the company's parameter says so; elsewhere the
    // amount is enough.
    if (TotalizaFormasPagamento(QStringLiteral("CH")) > Currency() &&
        DM->RetornaStringTabela(QStringLiteral("LANCAR_CHEQUE_CAIXA"), QStringLiteral("PARAMETROS"),
                                QStringLiteral("COD_EMP"), iCodEmpresa)
                .trimmed() == QLatin1String("S") &&
        !telas.Cheques(m_venda.iCodCliente))
        return false;
    for (const char *tipo : {"PR", "BO"}) {
        const Currency total = TotalizaFormasPagamento(QString::fromLatin1(tipo));
        if (total > Currency() &&
            !telas.DadosCliente({QString::fromLatin1(tipo), m_venda.iCodCliente, m_venda.iCodVenda, total}))
            return false;
    }

    const Currency cv = TotalizaFormasPagamento(QStringLiteral("CV"));
    // The provider is asked only when the CV form is flagged PIX and names one; other CV amounts
    // need no screen.
    if (cv > Currency() && iFormaPagamentoCV > 0) {
        const FormaFechamento *pix = nullptr;
        for (const FormaFechamento &f : CDSFormas)
            if (f.CODIGO == iFormaPagamentoCV)
                pix = &f;
        if (pix && UsaProvedorPix(pix->PIX_PSP) && pix->PIX == QLatin1String("S")) {
            // A charge paid in this closing for the same amount is not made again.
            if (!(m_pix.paga() && m_iFormaPix == iFormaPagamentoCV && m_cValorPix == cv)) {
                if (!EspacoParaCobrar())
                    return false;
                m_pix = telas.CobrancaPix({m_venda.iCodCliente, m_venda.sNomeCliente, iFormaPagamentoCV,
                                           sFormaPagamentoCV, pix->PIX_TIPO + QStringLiteral(": ") + pix->PIX_CHAVE, cv,
                                           m_venda.iCodVenda});
                // Form and amount are kept even when the charge was not paid; m_pix.paga() is what
                // tells whether they count.
                m_iFormaPix = iFormaPagamentoCV;
                m_cValorPix = cv;
            }
            if (!m_pix.paga()) {
                // A charge still payable was told about by its screen.
                if (!m_pix.bCobrancaAberta && !m_pix.bAvisado)
                    MensagemAtencao(QStringLiteral("Recebimento de Pix não efetuado"));
                return false;
            }
        }
    }

    if (!(bFormaPagamentoTef || m_bTefEmUso || m_resumo.bCartaoManual))
        return true;
    if (m_resumo.bCartaoManual) {
        // A card passed on a separate machine involves no exchange, so the flag is cleared and
        // Confirma records the sale itself.
        m_bTefEmUso = false;
        PedidoCartaoManual p;
        p.iCodCliente = m_venda.iCodCliente;
        p.iCodFormaPagamento = iCodFormaPagamentoCARTAOManual;
        p.cValor = m_resumo.cValorCartaoManual;
        p.bDebito = m_resumo.bCartaoDebito;
        if (!telas.CartaoManual(p)) {
            if (DBGridFormas->rowCount() > 0)
                DBGridFormas->setCurrentCell(0, ColValor);
            return false;
        }
        return true;
    }
    if (m_resumo.bSmartTef) {
        // Last look at the disk before the terminal charges the card.
        if (!EspacoParaCobrar())
            return false;
        PedidoSmartTefFechamento p;
        p.iCodCliente = m_venda.iCodCliente;
        p.cValor = m_resumo.cValorCartaoTef;
        p.iCodVenda = m_venda.iCodVenda;
        p.sPreTexto = QStringLiteral("CAIXA [") + QString::number(iCodCaixa) + QStringLiteral("] ");
        p.iCodFormaPagamento = iCodFormaPagamentoCARTAOTef;
        if (!telas.SmartTef(p)) {
            GravaLogErro(windowTitle(), QStringLiteral("Lançamento de TEF não efetuado"));
            return false;
        }
        return true;
    }

    // The file-exchange TEF records the payment means and closes the
    // receipt itself once the exchange is approved: the sale's totals and
    // payment rows are written before it.
    m_bTefEmUso = true;
    // Only modes 2 and 3 have an exchange to run.
    if (iTefModo != 2 && iTefModo != 3) {
        // No exchange on this register: the closing records the sale itself.
        m_bTefEmUso = false;
        return true;
    }
    // Totals and payment forms only: without the payment means and with no receipt due yet.
    // Registra writes the sale again in full once the cards are approved.
    if (!EspacoParaCobrar() || !AtualizaVenda(false, false))
        return false;
    PedidoTefDiscadoFechamento p;
    p.iModo = iTefModo;
    p.sCodVenda = RetornaCodigoVenda();
    p.iCodFormaPagamentoCartaoTef = iCodFormaPagamentoCARTAOTef;
    p.iCodCliente = m_venda.iCodCliente;
    p.iNumeroPreVenda = m_venda.iCodPreVenda;
    // Called back by the exchange with the amount of each card, so the recording happens inside
    // TefDiscado and not after it.
    p.fechaVenda = [this](const QList<Currency> &valoresCartoes) { return Registra(&valoresCartoes); };
    // Mode 2 charges against this closing's total, mode 3 against the total on the sale screen.
    p.cValorTotalVenda = iTefModo == 2 ? cTotalFechamento : m_venda.cTotalVendaTela;
    // Becomes true when a form with an amount uses TEF. The amounts fall into three sums: TEF
    // forms of type CA as card, of type CH as cheque, and everything else as cash.
    bool marcado = false;
    for (const FormaFechamento &f : CDSFormas) {
        if (f.VALOR <= Currency())
            continue;
        if (f.USA_TEF == QLatin1String("S") && f.TIPO == QLatin1String("CA")) {
            p.cValorCartao += f.VALOR;
            marcado = true;
        } else if (f.USA_TEF == QLatin1String("S") && f.TIPO == QLatin1String("CH")) {
            p.cValorCheque += f.VALOR;
            marcado = true;
        } else {
            p.cValorDinheiro += f.VALOR;
            marcado = marcado || f.USA_TEF == QLatin1String("S");
        }
    }
    if (iTefModo == 2) {
        GravaLogOperacao(QStringLiteral("ValorVenda:") + FloatToStr(edtValorVenda->value().toDouble()) +
                         QStringLiteral(" # cTotalVenda:") + FloatToStr(cTotalFechamento.toDouble()) +
                         QStringLiteral(" - CodVenda") + p.sCodVenda);
        // If the total differs from the sale's value and the sums do not add up to it, the card
        // takes what the other forms leave: a total of 94,00 with 40,00 elsewhere makes the card
        // 54,00.
        const Currency cartao = p.cValorCartao;
        if (cTotalFechamento != edtValorVenda->value() && cTotalFechamento != cartao + m_resumo.cSomaNaoCartao)
            p.cValorCartao = cTotalFechamento - m_resumo.cSomaNaoCartao;
    }
    // No form uses TEF, so nothing is exchanged and Confirma records the sale.
    if (!marcado) {
        m_bTefEmUso = false;
        return true;
    }
    if (iTefModo == 2)
        GravaLogOperacao(QStringLiteral("Show - frmTefDiscado - CodVenda") + p.sCodVenda);
    // The result goes into bFechaVenda, by which Confirma knows the sale is already recorded.
    bFechaVenda = telas.TefDiscado(p);
    return bFechaVenda;
}

// ---- Recording ----------------------------------------------------------------------------------

bool TFrmFechaVenda::AtualizaVenda(bool bComMeios, bool bReciboDevido, const QList<Currency> *cartoesTef)
{
    // Puts the closing together and writes it in one call. bComMeios adds the payment means;
    // cartoesTef, when given, holds the amounts the exchange approved.
    FechamentoVenda f;
    f.iCodVenda = m_venda.iCodVenda;
    f.iModelo = m_iModeloDocumento;
    f.COO = m_venda.iCooVenda;
    f.CCF = m_venda.iCcfVenda;
    f.sNomeCliente = sNomeClienteCupom;
    f.sDocumentoCliente = sCpfCnpjClienteCupom;
    f.cDesconto = cValorDesconto;
    // The tab's fee and cover are paid but are not the sale's goods.
    f.cTotal = cTotalFechamento - m_venda.cTaxaServico - m_venda.cTaxaCover * m_venda.cQuantCover - cValorDesconto;
    f.bReciboDevido = bReciboDevido;
    QString meioCartoesTef;
    for (const FormaFechamento &forma : CDSFormas) {
        if (forma.VALOR <= Currency())
            continue;
        // The exchange's cards take the place of the TEF card form's means.
        const bool cartaoTef = cartoesTef && forma.USA_TEF == QLatin1String("S") && forma.TIPO == QLatin1String("CA");
        if (cartaoTef && meioCartoesTef.isEmpty())
            meioCartoesTef = forma.DESCRICAO_ECF;
        FormaPagamentoVenda p{forma.CODIGO, forma.VALOR, {}, {}, {}, {}};
        // Only the PIX form's row carries the charge it was paid with.
        if (m_pix.paga() && forma.CODIGO == m_iFormaPix) {
            p.sPixTxID = m_pix.sTxID;
            p.sPixQRCode = m_pix.sQRCode;
            p.sPixE2E = m_pix.sE2E;
            p.cPixValorRecebido = m_pix.cValorRecebido;
        }
        f.formas.append(p);
        if (bComMeios && !cartaoTef)
            f.meios.append({forma.DESCRICAO_ECF, forma.VALOR});
    }
    if (bComMeios && cartoesTef)
        for (const Currency &valor : *cartoesTef)
            f.meios.append({meioCartoesTef, valor});
    // The change is a row of its own, under the form of type TR, written even when there is none;
    // a negative change goes in as zero.
    f.formas.append({DM->BuscaFormaPagamento(QStringLiteral("TR")), m_cTroco < Currency() ? Currency() : m_cTroco,
                     {}, {}, {}, {}});
    iCodVendaAtual = m_venda.iCodVenda;
    return GravaFechamentoVenda(f);
}

// The customer credit is debited once per sale, before anything of the
// closing is written: a refused debit leaves the sale as it was.
bool TFrmFechaVenda::LancaCreditoCliente()
{
    // Nothing to debit when the form is unused or the customer's credit was not confirmed in this
    // attempt.
    const Currency ti = TotalizaFormasPagamento(QStringLiteral("TI"));
    if (ti <= Currency() || !m_bCreditoConfirmado)
        return true;
    // A debit made by an earlier attempt in this dialog is not repeated when the recording after
    // it failed.
    if (m_iCodCredDeb > 0)
        return true;
    try {
        // An earlier closing of the same sale may have made the debit. If this cannot be read the
        // recording stops, since debiting blindly could charge the customer twice.
        m_iCodCredDeb = CreditoLancadoVenda(m_venda.iCodVenda);
    } catch (const std::exception &e) {
        FalhaDeLeitura(QStringLiteral("Erro ao consultar o crédito da venda\r"), e);
        return false;
    }
    if (m_iCodCredDeb > 0)
        return true;
    const int codigo = LancaCreditoDebitoCliente(m_venda.iCodCliente, 0, QStringLiteral("D"), m_sJustificativaCredito,
                                                 ti, QString(), iCodFormaPagamentoTICKET); // no cheque
    // Zero means the debit was refused, and the sale is left unrecorded.
    if (codigo == 0)
        return false;
    m_iCodCredDeb = codigo;
    if (m_venda.iCodVenda > 0)
        GravaCreditoVenda(m_venda.iCodVenda, codigo);
    return true;
}

// Records the sale, called by Confirma without cards or by the exchange with them. Debit first,
// then the sale, then the receipt: if the sale cannot be written, the debit is remembered and not
// made again on the next try.
bool TFrmFechaVenda::Registra(const QList<Currency> *cartoesTef)
{
    if (!LancaCreditoCliente())
        return false;
    // A sale whose fiscal document was built keeps the payments it carries.
    bool montado = false;
    try {
        montado = m_iModeloDocumento == MODELO_NFCE && DocumentoFiscalMontado(m_venda.iCodVenda);
    } catch (const std::exception &e) {
        // Not knowing whether the document exists is treated as a failure, because rewriting the
        // payments could make them differ from it.
        FalhaDeLeitura(QStringLiteral("Erro ao consultar a venda\r"), e);
        return false;
    }
    if (!montado) {
        if (!AtualizaVenda(true, true, cartoesTef))
            return false;
        if (m_iModeloDocumento != MODELO_NAO_FISCAL)
            for (const FormaFechamento &f : CDSFormas)
                if (f.VALOR > Currency())
                    GravaLogOperacao(QStringLiteral("         ") + f.TIPO + QLatin1Char('-') + f.DESCRICAO +
                                     QStringLiteral(": ") + TextoValor(f.VALOR));
    }
    // Also reached when the document was already built: only the rewriting of the payments is
    // skipped, not the closing of the receipt.
    FechaCupom();
    return true;
}

void TFrmFechaVenda::FechaCupom()
{
    try {
        cTotalTributos = SomaTributos(ItensTributosVenda(m_venda.iCodVenda), bTruncar);
    } catch (const std::exception &) {
        // The approximate tax total is informative: a failure leaves it at 0.
        cTotalTributos = Currency();
    }
    // Set first, since the call below receives the document model but not the sale's code.
    iCodVendaAtual = m_venda.iCodVenda;
    FechaCupomFiscal(m_iModeloDocumento);
}

// ---- Completion ----------------------------------------------------------------------------------

void TFrmFechaVenda::Conclui()
{
    m_cTotalPromissoria = TotalizaFormasPagamento(QStringLiteral("PR"));
    // The sale screen is optional, so every use of it is checked.
    if (m_tela)
        m_tela->MarcaDocumentosVendidos();
    if (DM->ConexaoPerdida()) {
        // Recorded, then the connection went away: the change is due, and
        // nothing more is tried until the connection is back.
        QString texto = QStringLiteral("A venda %1 foi gravada, mas a conexão com o banco de dados caiu em seguida.\r")
                            .arg(m_venda.iCodVenda) +
                        (m_iModeloDocumento == MODELO_NFCE
                             ? QStringLiteral("A NFC-e é concluída e impressa quando a conexão voltar.")
                             : QStringLiteral("O comprovante não foi impresso."));
        if (m_cTroco > Currency())
            texto += QStringLiteral("\r\rTroco\r") + FormatFloat(kMascaraPainel, m_cTroco);
        MensagemAtencao(texto);
        return;
    }
    // The change is told before the printing, so a slow or failing printer does not delay it.
    if (m_cTroco > Currency())
        MensagemAtencao(QStringLiteral("Troco\r") + FormatFloat(kMascaraPainel, m_cTroco), QString(), true, 40);
    ImprimeFechamento();
}

// Gathers what the prints need and chooses among them. It reads m_cTotalPromissoria, which Conclui
// must have set.
void TFrmFechaVenda::ImprimeFechamento()
{
    DadosImpressaoFechamento d;
    d.iCodVenda = m_venda.iCodVenda;
    d.iCodCliente = m_venda.iCodCliente;
    d.sNomeClienteCupom = sNomeClienteCupom;
    d.sCpfCnpjClienteCupom = sCpfCnpjClienteCupom;
    d.sEnderecoClienteCupom = sEnderecoClienteCupom;
    d.sCodVendedor = m_venda.sCodVendedor;
    d.sNomeVendedor = m_venda.sNomeVendedor;
    d.cValorVenda = edtValorVenda->value();
    d.cDesconto = EdtValorDesconto->value();
    d.cTaxaServico = m_venda.cTaxaServico;
    d.cTaxaCover = m_venda.cTaxaCover;
    d.cQuantCover = m_venda.cQuantCover;
    d.cTotalPromissoria = m_cTotalPromissoria;
    d.iCodFormaPromissoria = iCodFormaPagamentoPROMISSORIA;

    // Each print has its own protection, so one that fails does not keep the next from being
    // tried. Printer errors are caught first to show their own text.
    const auto imprime = [&](const std::function<void()> &impressao) {
        try {
            impressao();
        } catch (const ErroImpressao &e) {
            MensagemAtencao(QStringLiteral("Erro ao imprimir\r") + e.mensagem());
        } catch (const std::exception &e) {
            // The sale is recorded; a print the lost connection stopped is
            // logged, and the wait for the server follows.
            if (ConexaoCaiu())
                GravaLogErro(windowTitle(), QStringLiteral("Impressão do fechamento interrompida: ") +
                                                pdv::core::TextoErro(e));
            else
                MensagemAtencao(QStringLiteral("Erro ao imprimir\r") + pdv::core::TextoErro(e));
        }
    };
    // The note itself depends on the register's setting; the second print comes out whenever a PR
    // form has an amount.
    if (m_cTotalPromissoria > Currency()) {
        const bool comprovante =
            DM->RetornaStringTabela(QStringLiteral("IMPRIMIR_COMPROVANTE_ECF"), QStringLiteral("CAIXA"),
                                    QStringLiteral("COD_CAI"), iCodCaixa, {{QStringLiteral("COD_EMP"), iCodEmpresa}})
                .trimmed() == QLatin1String("S");
        if (comprovante)
            imprime([&] { ImprimePromissoria(d); });
        imprime([&] { ImprimeComprovantePendura(d); });
    }
    const auto ini = [](const char *chave) {
        return LeValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"), QString::fromLatin1(chave));
    };
    // TEF use, this sale's document model, the register's and three settings from the ini file
    // decide between the receipt, the document and nothing.
    switch (EscolheImpressaoVenda(m_bTefEmUso, m_iModeloDocumento, iModeloDocumentoCaixa, ini("ImprimeEcf"),
                                  ini("ImprimeTodas"), ini("ModeloImprime"))) {
    case ImpressaoVenda::Comprovante:
        imprime([&] { ImprimeComprovanteVenda(d); });
        break;
    case ImpressaoVenda::Documento:
        imprime([&] { ImprimeDocumentoVenda(d); });
        break;
    case ImpressaoVenda::Nenhuma:
        break;
    }
}

// Opens the closing and waits for it. The sale screen passed in may be null.
bool AbreFechamentoVenda(const VendaFechamento &venda, ITelaVendaFechamento *tela, QWidget *pai)
{
    auto *frm = new TFrmFechaVenda(venda, tela, pai);
    frm->exec();
    // Read before the dialog is deleted. It is true only when Confirma went through to the end, so
    // leaving by Esc or by a lost connection gives false.
    const bool fechada = frm->VendaFechada();
    delete frm;
    return fechada;
}
