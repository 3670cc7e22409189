/*
 * Customer look-up dialog: a search by a chosen criterion fills a grid, and the row picked is
 * handed to the screen that asked for it. CriaFrmConsCli sets Tag, Chamador and any starting text
 * before the first show, since FormShow searches at once when text is present. btnConsClick
 * prepares m_pesquisa and gives the grid's model a reader that takes row ranges. btnCapturarClick
 * reads the customer again, and Captura then writes the fields into the caller by object name,
 * with Tag choosing which. Accept and reject both end in done, which releases the search once.
 */
#include "customers_products/screens/UConsCli.h"

#include "core/data/UDM.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/screens/UConsNovo.h"
#include "customers_products/rules/SituacaoCredito.h"
#include "customers_products/screens/CapturaChamador.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using pdv::db::ColumnSpec;
using pdv::db::ResultSet;

namespace {

// Where the criterion's position is kept between uses: read in the constructor, written in
// FormClose.
const QString kIniCriterio = QStringLiteral("Paf_Ecf.ini");
const QString kChaveCriterio = QStringLiteral("FrmConsCli.ComboCons");

// The text goes into rich text as it is, so a caption holding < or & would be read as markup.
QLabel *Legenda(QWidget *pai, const QColor &cor, const QString &texto)
{
    auto *l = new QLabel(pai);
    l->setTextFormat(Qt::RichText);
    l->setText(QStringLiteral("<span style=\"color:%1\">&#9632;</span> %2").arg(cor.name(), texto));
    return l;
}

} // namespace

// Without a data module the search object gets null pointers; btnConsClick returns before using
// them.
TFrmConsCli::TFrmConsCli(QWidget *parent)
    : QDialog(parent), m_pesquisa(DM ? &DM->IBDatabase : nullptr, DM ? &DM->IBTransaction : nullptr)
{
    setObjectName(QStringLiteral("FrmConsCli"));
    setWindowTitle(QStringLiteral("Consulta de Cliente"));
    resize(840, 500);
    if (DM)
        DM->VerificaConexaoBanco();

    auto *lCons = new QLabel(QStringLiteral("Consultar por"), this);
    ComboCons = new QComboBox(this);
    ComboCons->setObjectName(QStringLiteral("ComboCons"));
    // The position in this list is what counts: it goes to Prepara, is saved in the ini file and
    // is what callers pass as "Criterio" (1 is Nome). Reordering the entries would change the
    // meaning of all three.
    ComboCons->addItems({QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("CPF/CNPJ"),
                         QStringLiteral("Telefone"), QStringLiteral("Palavra Chave")});
    lCons->setBuddy(ComboCons);
    EdtCons = new QLineEdit(this);
    EdtCons->setObjectName(QStringLiteral("EdtCons"));
    MaiusculasAoDigitar(EdtCons);
    btnCons = new QPushButton(QStringLiteral("&Pesquisar"), this);
    btnCons->setObjectName(QStringLiteral("btnCons"));
    // While this Tag is 0, a search that finds rows moves the focus to the grid; another value
    // leaves the focus where it is.
    btnCons->setProperty("Tag", 0);

    DSQConsCli = new ModeloPaginado(this);
    DSQConsCli->setColumns({
        ColumnSpec{QStringLiteral("COD_CLI"), QStringLiteral("COD."), true, 60},
        ColumnSpec{QStringLiteral("TIPO_CREDITO_CLI"), QStringLiteral("TP"), true, 32},
        ColumnSpec{QStringLiteral("NOME_CLI"), QStringLiteral("NOME DO CLIENTE"), true, 270},
        ColumnSpec{QStringLiteral("TELRES_CLI"), QStringLiteral("TELEF.RESIDÊCIAL"), true, 110},
        ColumnSpec{QStringLiteral("ENDRES_CLI"), QStringLiteral("ENDEREÇO RESIDÊNCIAL"), true, 200},
        ColumnSpec{QStringLiteral("BAIRES_CLI"), QStringLiteral("BAIRRO "), true, 120},
    });
    // The first match wins, so a customer both blocked and inactive is red, not green.
    // BLOQUEADO_CLI and ATIVO_CLI are not grid columns, yet the search has to return them for the
    // colours to work. Values are trimmed so that padding does not spoil the comparison.
    DSQConsCli->DefineCorTexto([this](int linha) -> QColor {
        auto campo = [&](const char *c) {
            return DSQConsCli->value(linha, QString::fromLatin1(c)).asString().trimmed();
        };
        if (campo("BLOQUEADO_CLI") == QLatin1String("S"))
            return QColor(Qt::red);
        if (campo("ATIVO_CLI") == QLatin1String("N"))
            return QColor(Qt::darkGreen);
        if (campo("TIPO_CREDITO_CLI") == QLatin1String("CH"))
            return QApplication::palette().color(QPalette::Window);
        return QColor();
    });

    DBGrid = new QTableView(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setModel(DSQConsCli);
    DBGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid instead of walking through its cells.
    DBGrid->setTabKeyNavigation(false);
    DBGrid->verticalHeader()->hide();
    DBGrid->verticalHeader()->setDefaultSectionSize(22);
    DBGrid->horizontalHeader()->setStretchLastSection(true);
    // A title is never cut: a column is at least as wide as its title.
    for (int c = 0; c < DSQConsCli->columnCount(); ++c)
        DBGrid->setColumnWidth(c, qMax(DSQConsCli->columnSpec(c).width, DBGrid->horizontalHeader()->sectionSizeHint(c)));

    btnCapturar = new QPushButton(QStringLiteral("&Capturar"), this);
    btnCapturar->setObjectName(QStringLiteral("btnCapturar"));
    BtnSair = new QPushButton(QStringLiteral("&Sair"), this);
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    // In a dialog, push buttons are auto-default and would answer Enter by themselves; Enter is
    // handled in TeclaForm instead.
    for (QPushButton *b : {btnCons, btnCapturar, BtnSair})
        b->setAutoDefault(false);

    auto *topo = new QHBoxLayout;
    topo->addWidget(lCons);
    topo->addWidget(ComboCons);
    topo->addWidget(EdtCons, 1);
    topo->addWidget(btnCons);
    auto *rodape = new QHBoxLayout;
    rodape->addWidget(Legenda(this, Qt::black, QStringLiteral("Promissoria")));
    rodape->addWidget(Legenda(this, Qt::red, QStringLiteral("Bloqueado")));
    // The grid writes cheque customers in the window colour itself, which would be invisible on
    // this dialog's background. The legend darkens it: a grey of 240 becomes about 208.
    rodape->addWidget(Legenda(this, QApplication::palette().color(QPalette::Window).darker(115),
                              QStringLiteral("Cheque")));
    rodape->addStretch();
    rodape->addWidget(btnCapturar);
    rodape->addWidget(BtnSair);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addWidget(DBGrid, 1);
    layout->addLayout(rodape);

    connect(btnCons, &QPushButton::clicked, this, &TFrmConsCli::btnConsClick);
    connect(btnCapturar, &QPushButton::clicked, this, &TFrmConsCli::btnCapturarClick);
    // The double click has already made its row the current one, so the same slot as the button
    // can serve it.
    connect(DBGrid, &QTableView::doubleClicked, this, &TFrmConsCli::btnCapturarClick);
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
    new TeclasForm(this, [this](QKeyEvent *e, QWidget *alvo) { return TeclaForm(e, alvo); });

    ComboCons->setCurrentIndex(LePosicaoCombobox(kIniCriterio, kChaveCriterio, ComboCons->count()));
    btnCapturar->setEnabled(false);
}

TFrmConsCli::~TFrmConsCli() = default;

// Returns true when the key has been dealt with. F2 goes back from the grid to the search text;
// whatever is not handled here falls to the shared Enter handling.
bool TFrmConsCli::TeclaForm(QKeyEvent *e, QWidget *alvo)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (e->key() == Qt::Key_F2 && alvo == DBGrid) {
        EdtCons->setFocus();
        return true;
    }
    return EnterAvancaOuPressiona(this, e, alvo);
}

void TFrmConsCli::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events come again when a hidden window returns; the flag keeps FormShow, and its
    // search, to the first one.
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

void TFrmConsCli::FormShow()
{
    btnCapturar->setEnabled(false);
    // The focus is set before the search because btnConsClick may move it on to the grid; the
    // other way round it would be pulled back to the text.
    EdtCons->setFocus();
    if (!EdtCons->text().isEmpty())
        btnConsClick();
}

int TFrmConsCli::RegistrosEncontrados() const
{
    return DSQConsCli->rowCount();
}

void TFrmConsCli::btnConsClick()
{
    if (!DM)
        return;
    QString recusa;
    // A refused search returns before the model is touched, so the previous result stays in the
    // grid and can still be captured.
    if (!m_pesquisa.Prepara(Tag, ComboCons->currentIndex(), EdtCons->text(), recusa)) {
        MensagemAviso(recusa);
        return;
    }
    DSQConsCli->Inicia([this](int primeira, int ultima) { return m_pesquisa.Le(primeira, ultima); });
    const bool achou = DSQConsCli->rowCount() > 0;
    btnCapturar->setEnabled(achou);
    if (achou) {
        // Makes the first row current, so that a capture straight after the search has a customer
        // to take.
        DBGrid->setCurrentIndex(DSQConsCli->index(0, 0));
        if (btnCons->property("Tag").toInt() == 0)
            DBGrid->setFocus();
    }
}

void TFrmConsCli::btnCapturarClick()
{
    const QModelIndex atual = DBGrid->currentIndex();
    // No rows gives -1, and so code 0 below; rows without a current one fall back to row 0.
    const int linha = DSQConsCli->rowCount() == 0 ? -1 : (atual.isValid() ? atual.row() : 0);
    const int codigo = linha < 0 ? 0 : DSQConsCli->value(linha, QStringLiteral("COD_CLI")).asInteger();
    // The Tags that have a case in Captura. The two lists must agree: with nothing chosen, a Tag
    // listed here keeps the dialog open, while another one closes it as accepted.
    static const QList<int> comDestino = {0, 4, 5, 9, 10, 11, 12, 13, 14, 54, 63, 77};
    if (codigo <= 0) {
        // Nothing chosen: a caller that takes nothing is done with the look-up.
        if (!comDestino.contains(Tag))
            accept();
        return;
    }
    // The row as it is now: another station may have blocked the customer.
    const pdv::db::ResultSetPtr linhaCliente = LeLinhaCliente(&DM->IBDatabase, &DM->IBTransaction, codigo);
    // The customer may have been deleted since the search filled the grid.
    if (!linhaCliente || linhaCliente->rows.empty()) {
        MensagemAtencao(QStringLiteral("Cliente não Cadastrado"));
        DBGrid->setFocus();
        return;
    }
    const auto &cols = *linhaCliente;
    // The query behind LeLinhaCliente must return BLOQUEADO_CLI, as the index is used without a
    // test.
    const auto bloqueado = cols.rows.front()[size_t(cols.indexOf(QStringLiteral("BLOQUEADO_CLI")))];
    if (bloqueado.asString().trimmed() == QLatin1String("S")) {
        MensagemAtencao(QStringLiteral("Cliente Bloqueado \rVerifique com a Gerência"));
        DBGrid->setFocus();
        return;
    }
    // Set before Captura, which passes this code on to the caller's methods for Tags 12, 13, 54,
    // 63 and 77.
    m_capturado = codigo;
    Captura(cols);
    accept();
}

void TFrmConsCli::Captura(const ResultSet &linha)
{
    using namespace captura;
    // A column absent from the row reads as empty text, so the caller's field is given an empty
    // value.
    auto campo = [&linha](const char *nome) {
        const int i = linha.indexOf(QString::fromLatin1(nome));
        return i < 0 ? QString() : linha.rows.front()[size_t(i)].asString();
    };
    QObject *c = Chamador.data();
    const QString tipo = campo("TIPO_CREDITO_CLI").trimmed();
    auto dadosVenda = [&] {
        Escreve(c, "EdtCodCli", campo("COD_CLI"));
        Escreve(c, "EdtNomeCli", campo("NOME_CLI"));
        Escreve(c, "LConvenio", campo("NOME_CON"));
        Escreve(c, "MemoObs", campo("OBS_VENDA"));
        Propriedade(c, "snome_cli", campo("NOME_CLI"));
        // Empty parts keep their separators: RUA A without a district, in CAMPINAS, SP, gives "RUA
        // A -  - CAMPINAS - SP".
        Propriedade(c, "sendres_cli", campo("ENDRES_CLI") + QStringLiteral(" - ") + campo("BAIRES_CLI") +
                                          QStringLiteral(" - ") + campo("CIDRES_CLI") + QStringLiteral(" - ") +
                                          campo("ESTRES_CLI"));
        Propriedade(c, "scnpj_cli", campo("CNPJ_CLI"));
    };
    auto endereco = [&] {
        Escreve(c, "edtEnderecoCli", campo("ENDRES_CLI"));
        Escreve(c, "edtNumeroCli", campo("NUMRES_CLI"));
        Escreve(c, "edtBairroCli", campo("BAIRES_CLI"));
        Escreve(c, "EdtIBGECli", campo("CODIGO_IBGE"));
        Escreve(c, "EdtCidadeCli", campo("CIDRES_CLI"));
        Escreve(c, "EdtCepCli", campo("CEPRES_CLI"));
        Escreve(c, "edtPontoReferencia", campo("COMPRES_CLI"));
        Escreve(c, "edtEmailCli", campo("EMAIL_CLI"));
    };
    // Marks the caller's edtNomeCli with Tag 1 while its fields are filled and with 0 afterwards,
    // so a handler there can tell a fill from typing. Every write of the case has to stay between
    // the two calls.
    auto nomeMarcado = [&](int tag) {
        if (c)
            if (QObject *nome = c->findChild<QObject *>(QStringLiteral("edtNomeCli")))
                nome->setProperty("Tag", tag);
    };

    // A Tag without a case writes nothing to the caller; the dialog still closes as accepted with
    // the code in m_capturado.
    switch (Tag) {
    case 0:
        dadosVenda();
        Escreve(c, "EdtLimite", campo("LIMITE_CLI"));
        Escreve(c, "LCredito", RotuloCreditoCliente(tipo, false));
        break;
    case 4:
        Escreve(c, "EdtCodCliente", campo("COD_CLI"));
        Escreve(c, "EdtNomeCliente", campo("NOME_CLI"));
        Foca(c, "EdtCodEmitente");
        break;
    case 5:
        Escreve(c, "EdtCodEmitente", campo("COD_CLI"));
        Escreve(c, "EdtNomeEmitente", campo("NOME_CLI"));
        Foca(c, "EdtCodBanco");
        break;
    case 9:
        Escreve(c, "EdtCodCli", campo("COD_CLI"));
        Escreve(c, "EdtNomeCLi", campo("NOME_CLI"));
        Foca(c, "EdtValor");
        break;
    case 10:
        dadosVenda();
        // With no label for this credit type, LCredito keeps its text; Tag 0 writes its label in
        // every case.
        if (!RotuloCreditoVenda(tipo).isEmpty())
            Escreve(c, "LCredito", RotuloCreditoVenda(tipo));
        Foca(c, "EdtCodCli");
        break;
    case 11:
        nomeMarcado(1);
        Escreve(c, "edtCodCli", campo("COD_CLI"));
        Escreve(c, "edtNomeCli", campo("NOME_CLI"));
        endereco();
        Escreve(c, "edtTelCli", campo("TELRES_CLI"));
        Escreve(c, "EdtNasc", campo("NASCIMENTO_CLI"));
        Escreve(c, "ComboEstadoCli", campo("ESTRES_CLI"));
        Habilita(c, "btnGravarCliente", false);
        Habilita(c, "btnEfetuarPedido", true);
        Foca(c, "edtCodCli");
        nomeMarcado(0);
        break;
    case 12:
        nomeMarcado(1);
        Escreve(c, "edtCodCli", campo("COD_CLI"));
        Escreve(c, "edtNomeCli", campo("NOME_CLI"));
        Escreve(c, "edtCNPJ", campo("CNPJ_CLI"));
        Escreve(c, "edtCPF", campo("CPF_CLI"));
        Escreve(c, "edtTelCli", campo("TELRES_CLI").trimmed());
        endereco();
        Escreve(c, "edtNasc", campo("NASCIMENTO_CLI"));
        Chama(c, "CarregaPedidosCliente", m_capturado);
        Foca(c, "edtCodCli");
        nomeMarcado(0);
        break;
    case 14:
        Escreve(c, "EdtCodCli", campo("COD_CLI"));
        Escreve(c, "EdtNomeCli", campo("NOME_CLI"));
        Foca(c, "EdtCodCli");
        break;
    case 13:
    case 54:
    case 63:
    case 77:
        // These callers get just the code, through their own CapturaCliente, and no field is
        // written for them here.
        Chama(c, "CapturaCliente", m_capturado);
        break;
    default:
        break;
    }
}

// Accept, reject and the window's close button all arrive here, so this is the one place for the
// cleanup. The flag guards against a second call; it is not reset here, nor is m_mostrado in
// showEvent, so create a new dialog for each look-up.
void TFrmConsCli::done(int r)
{
    if (!m_fechado) {
        m_fechado = true;
        FormClose();
    }
    QDialog::done(r);
}

void TFrmConsCli::FormClose()
{
    // This is the data module's transaction, not one owned by the dialog: the commit ends what the
    // search left open, along with anything else pending in it.
    if (DM && DM->IBTransaction.inTransaction())
        DM->IBTransaction.commit();
    DSQConsCli->Limpa();
    // Saves the criterion selected at closing, even when it was the caller who set it.
    GravaPosicaoCombobox(kIniCriterio, kChaveCriterio, ComboCons->currentIndex());
}

// Returns the dialog not yet shown, owned by `pai`. The entries of `campos` are optional; without
// "Chamador" the pointer is null.
QWidget *CriaFrmConsCli(QWidget *pai, int iTag, const QVariantMap &campos)
{
    auto *f = new TFrmConsCli(pai);
    f->Tag = iTag;
    f->Chamador = campos.value(QStringLiteral("Chamador")).value<QObject *>();
    // Tested first because a missing value would convert to 0 and replace the remembered criterion
    // with Código.
    if (campos.contains(QStringLiteral("Criterio")))
        f->ComboCons->setCurrentIndex(campos.value(QStringLiteral("Criterio")).toInt());
    if (campos.contains(QStringLiteral("Texto")))
        f->EdtCons->setText(campos.value(QStringLiteral("Texto")).toString());
    return f;
}
