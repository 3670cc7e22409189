/*
 * Gives the small look-up dialogs their common frame: criterion, search text, result grid, keys
 * and closing. The first show resets the controls and restores the remembered criterion; the
 * search and the capture are empty virtuals that a descendant fills in. After a search the
 * descendant calls MostraResultado, and its capture can read the chosen row through LinhaAtual and
 * CampoAtual. Each way of closing that ends in done() runs FormClose once, which commits the
 * shared transaction, empties the rows and stores the criterion.
 */
#include "core/screens/UConsNovo.h"

#include "core/data/UDM.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/untFuncoes.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kIniConsultas = QStringLiteral("derereririv.ini");
const QString kSecaoCombo = QStringLiteral("PosicaoCombobox");

} // namespace

int LePosicaoCombobox(const QString &arquivo, const QString &chave, int itens)
{
    // With 3 items, "2" gives 2, while "3", "-1" and "abc" give 0. The limit matters because the
    // stored number may come from a longer list.
    const int i = StrParaInteiroPadrao(LeValorIni(arquivo, kSecaoCombo, chave).trimmed(), 0);
    return i >= 0 && i < itens ? i : 0;
}

void GravaPosicaoCombobox(const QString &arquivo, const QString &chave, int indice)
{
    GravaValorIni(arquivo, kSecaoCombo, chave, QString::number(indice));
}

QString PadraoContem(const QString &texto)
{
    // For example 10%_A becomes %10\%\_A%. An empty text gives "%%", which matches every value
    // that is not NULL.
    QString r = QStringLiteral("%");
    for (const QChar c : texto) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            r += QLatin1Char('\\');
        r += c;
    }
    return r + QLatin1Char('%');
}

TFrmConsNovo::TFrmConsNovo(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmConsNovo"));
    setWindowTitle(QStringLiteral("Consulta"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    resize(600, 440);
    if (DM)
        DM->VerificaConexaoBanco();

    auto *lConsultar = new QLabel(QStringLiteral("Consultar Por"), this);
    ComboCons = new QComboBox(this);
    ComboCons->setObjectName(QStringLiteral("ComboCons"));
    ComboCons->addItems({QStringLiteral("Palavra Chave"), QStringLiteral("Nome"), QStringLiteral("Código")});
    lConsultar->setBuddy(ComboCons);

    LTipo = new QLabel(this);
    LTipo->setObjectName(QStringLiteral("LTipo"));
    EdtCons = new QLineEdit(this);
    EdtCons->setObjectName(QStringLiteral("EdtCons"));
    MaiusculasAoDigitar(EdtCons);
    LTipo->setBuddy(EdtCons);
    BtnOK = new QPushButton(QStringLiteral("&Pesquisar"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));

    Modelo = new ModeloPaginado(this);
    DBGrid = new QTableView(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setModel(Modelo);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid for the next control instead of walking through its cells.
    DBGrid->setTabKeyNavigation(false);
    DBGrid->verticalHeader()->hide();
    DBGrid->verticalHeader()->setDefaultSectionSize(22);
    DBGrid->horizontalHeader()->setStretchLastSection(true);

    BtnLocalizar = new QPushButton(QStringLiteral("&Capturar"), this);
    BtnLocalizar->setObjectName(QStringLiteral("BtnLocalizar"));
    BtnSair = new QPushButton(QStringLiteral("&Sair"), this);
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    // Enter belongs to TeclaForm: an auto-default button would be pressed by an Enter typed in the
    // search text.
    for (QPushButton *b : {BtnOK, BtnLocalizar, BtnSair})
        b->setAutoDefault(false);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto *linha1 = new QHBoxLayout;
    linha1->addWidget(lConsultar);
    linha1->addWidget(ComboCons, 1);
    auto *linha2 = new QHBoxLayout;
    linha2->addWidget(LTipo);
    linha2->addWidget(EdtCons, 1);
    linha2->addWidget(BtnOK);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BtnLocalizar);
    botoes->addWidget(BtnSair);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(linha1);
    layout->addLayout(linha2);
    layout->addWidget(DBGrid, 1);
    layout->addLayout(botoes);
    layout->addWidget(StatusBar1);

    // activated fires only for a choice made by the user. Code that sets the index has to call
    // ComboConsChange itself, as FormShow does.
    connect(ComboCons, &QComboBox::activated, this, [this] { ComboConsChange(); });
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(BtnLocalizar, &QPushButton::clicked, this, [this] { BtnLocalizarClick(); });
    connect(DBGrid, &QTableView::doubleClicked, this, [this] { BtnLocalizarClick(); });
    connect(BtnSair, &QPushButton::clicked, this, &TFrmConsNovo::BtnSairClick);

    m_teclas = new TeclasForm(this, [this](QKeyEvent *e, QWidget *alvo) { return TeclaForm(e, alvo); });
}

TFrmConsNovo::~TFrmConsNovo() = default;

// Returning true consumes the key. The order matters: Esc and F2 are settled first, then the
// filter for codes, and what is left goes to the common Enter handling.
bool TFrmConsNovo::TeclaForm(QKeyEvent *e, QWidget *alvo)
{
    if (e->key() == Qt::Key_Escape) {
        BtnSairClick();
        return true;
    }
    if (e->key() == Qt::Key_F2 && alvo == DBGrid) {
        EdtCons->setFocus();
        return true;
    }
    if (alvo == EdtCons && ComboCons->currentIndex() == Codigo && !e->text().isEmpty()) {
        // Only printable characters are filtered: "A" is dropped, "7" and "." pass, and Backspace
        // or a Ctrl combination passes because its text is not printable.
        const QChar c = e->text().at(0);
        if (c.isPrint() && !c.isDigit() && c != QLatin1Char('.'))
            return true;
    }
    return EnterAvancaOuPressiona(this, e, alvo);
}

void TFrmConsNovo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Set-up waits for the first show because FormShow is virtual and needs the descendant
    // complete, with its ChaveCriterio already set. A later show keeps the search as it was.
    if (!m_mostrado) {
        m_mostrado = true;
        // Controls a descendant added after the base was built.
        m_teclas->Acompanha(this);
        FormShow();
    }
}

void TFrmConsNovo::FormShow()
{
    EdtCons->clear();
    ComboCons->setCurrentIndex(0);
    ComboConsChange();
    ComboCons->setFocus();
    if (!ChaveCriterio.isEmpty()) {
        // The limit is the combo's present count, so items added by a descendant can be remembered
        // too.
        ComboCons->setCurrentIndex(LePosicaoCombobox(kIniConsultas, ChaveCriterio, ComboCons->count()));
        ComboConsChange();
    }
}

void TFrmConsNovo::ComboConsChange()
{
    EdtCons->clear();
    static const char *const rotulos[] = {"Palavra chave", "Nome", "Código"};
    const int i = ComboCons->currentIndex();
    // The three base criteria have their own labels; an item added by a descendant shows its own
    // text.
    LTipo->setText(i >= 0 && i < 3 ? QString::fromUtf8(rotulos[i]) : ComboCons->currentText());
}

void TFrmConsNovo::BtnSairClick()
{
    reject();
}

void TFrmConsNovo::done(int r)
{
    // Esc, Sair and the close box reach this through reject(), and a capture through accept(). The
    // flag keeps a second call from running FormClose again.
    if (!m_fechado) {
        m_fechado = true;
        FormClose();
    }
    QDialog::done(r);
}

void TFrmConsNovo::FormClose()
{
    // The commit ends the transaction the rows were read in, so a closed look-up does not keep it
    // open.
    if (DM && DM->IBTransaction.inTransaction())
        DM->IBTransaction.commit();
    Modelo->Limpa();
    if (!ChaveCriterio.isEmpty())
        GravaPosicaoCombobox(kIniConsultas, ChaveCriterio, ComboCons->currentIndex());
}

void TFrmConsNovo::MostraResultado()
{
    // With no rows the focus still goes to the grid, where F2 leads back to the search text.
    if (Modelo->rowCount() > 0)
        DBGrid->setCurrentIndex(Modelo->index(0, 0));
    DBGrid->setFocus();
}

int TFrmConsNovo::LinhaAtual() const
{
    if (Modelo->rowCount() == 0)
        return -1;
    const QModelIndex i = DBGrid->currentIndex();
    // Rows without a current cell count as being on the first one, so a capture right after a
    // search has a row to take.
    return i.isValid() ? i.row() : 0;
}

pdv::db::Value TFrmConsNovo::CampoAtual(const QString &campo) const
{
    const int linha = LinhaAtual();
    return linha < 0 ? pdv::db::Value() : Modelo->value(linha, campo);
}
