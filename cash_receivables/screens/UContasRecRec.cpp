/*
 * Loads the instalments of a customer, a document or a booklet and lets the user receive, print,
 * change or delete them. The load button and a change of tab both lead to PcCredChange, which
 * picks CarregaAbertas or CarregaRecebidas; these fill a model, the total labels the two tabs
 * share and the state of the buttons. The rows chosen for receiving are kept only in the open
 * grid's selection, read through LinhasEscolhidas. Some state passes between steps: the text of
 * LSit, the iPos pair and m_mostrado.
 */
#include "cash_receivables/screens/UContasRecRec.h"

#include "cash_receivables/data/DadosReceber.h"
#include "cash_receivables/reports/DocumentosReceber.h"
#include "cash_receivables/rules/AcrescimoReceber.h"
#include "cash_receivables/rules/TextosReceber.h"
#include "cash_receivables/screens/ApoioTelasReceber.h"
#include "cash_receivables/screens/UContasRecItens.h"
#include "cash_receivables/screens/ufraCreditoCliente.h"
#include "core/data/ImpressaoGerencial.h"
#include "core/data/Impressora.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/Telas.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/UConsNovo.h"
#include "core/screens/USenhaEspecial.h"
#include "platform/base/Format.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/PromptService.h"
#include "reports_messaging/UEnviarRelatorioReport.h"
#include "sale/screens/USenhaLiberaVenda.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace receber;
using pdv::db::Value;

namespace {

const QString kTela = QStringLiteral("TFrmContasRecRec");
// FormShow reads the last mode under this key and done writes it back, so both must use the same
// one.
const QString kChaveModo = QStringLiteral("FrmContasRecRec.ComboCons");
const QString kIni = QStringLiteral("derereririv.ini");

// The open list: late instalments in red (an instalment due today from
// noon on), chosen rows in bold.
class ModeloAbertas : public pdv::db::ResultModel {
public:
    using ResultModel::ResultModel;
    // Null until the grid exists, since the selection belongs to the grid; data() must bear that
    // while the screen is being built.
    QItemSelectionModel *selecao = nullptr;
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::ForegroundRole) {
            const QDateTime agora = DataHoraAtual();
            // From 12:00 the comparison uses tomorrow. An instalment due on the 10th is in normal
            // colour at 11:59 on the 10th and red at 12:00. This moves the colour only: the
            // overdue total in CarregaAbertas compares with the plain date.
            const QDate hoje = agora.time() >= QTime(12, 0) ? agora.date().addDays(1) : agora.date();
            if (hoje > value(index.row(), QStringLiteral("VENCTO_CTR")).asDate())
                return QColor(Qt::red);
        }
        if (role == Qt::FontRole && selecao && selecao->isRowSelected(index.row(), {})) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return ResultModel::data(index, role);
    }
};

QString TextoData(const QDate &d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

QDate LeData(const QLineEdit *e)
{
    // Gives an invalid date for a field left blank or half filled. The input mask keeps its
    // separators in the text, so testing for an empty text would not do; callers test isValid.
    return QDate::fromString(e->text(), QStringLiteral("dd/MM/yyyy"));
}

QLabel *Total(QWidget *pai, const char *nome)
{
    auto *l = new QLabel(QStringLiteral("0,00"), pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(80);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

// Builds the controls first, then connects them, and last reads the company's parameters and sets
// the starting state. iCodEmpresa must therefore be set before the screen is made. Nothing is
// loaded here.
TFrmContasRecRec::TFrmContasRecRec(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmContasRecRec"));
    setWindowTitle(QStringLiteral("Contas a Receber [Recebimento]"));

    rdgConsulta = new QGroupBox(QStringLiteral("Filtro"), this);
    rdgConsulta->setObjectName(QStringLiteral("rdgConsulta"));
    rdgBotoes = new QButtonGroup(this);
    auto *lf = new QHBoxLayout(rdgConsulta);
    // The position in this list is the button's id and so the value Modo() returns and the one
    // saved between runs. Changing the order would change the meaning of a saved mode.
    const char *modos[] = {"Cliente", "Documento", "Leitor Cod Barra"};
    for (int i = 0; i < 3; ++i) {
        auto *r = new QRadioButton(QString::fromUtf8(modos[i]), rdgConsulta);
        r->setObjectName(QStringLiteral("rdgConsulta%1").arg(i));
        rdgBotoes->addButton(r, i);
        lf->addWidget(r);
    }
    rdgBotoes->button(0)->setChecked(true);

    lblCodigo = new QLabel(QStringLiteral("Cód.Cliente"), this);
    EdtCodCli = Codigo(this, "EdtCodCli");
    EdtCodCli->setToolTip(QStringLiteral("Pressione F2 para Consultar Cliente"));
    EdtNomeCli = Leitura(this, "EdtNomeCli");
    EdtNomeCli->setMaxLength(50);
    BtnConsCli = BotaoConsulta(this, "BtnConsCli");
    BtnConsCli->setToolTip(QStringLiteral("Consultar Cliente"));
    EdtDocumento = Texto(this, "EdtDocumento", 60, true);
    EdtDocumento->hide();
    btnCarregarAbertos = Botao(this, "btnCarregarAbertos", QStringLiteral("Carre&gar"));
    CheckEmp = new QCheckBox(QStringLiteral("Todas as Empresas"), this);
    CheckEmp->setObjectName(QStringLiteral("CheckEmp"));
    EdtDataRecebidas = new QLineEdit(this);
    EdtDataRecebidas->setObjectName(QStringLiteral("EdtDataRecebidas"));
    EdtDataRecebidas->setInputMask(QStringLiteral("99/99/9999;_"));
    EdtDataJuros = new QLineEdit(this);
    EdtDataJuros->setObjectName(QStringLiteral("EdtDataJuros"));
    EdtDataJuros->setInputMask(QStringLiteral("99/99/9999;_"));
    chkReceberSemJuros = new QCheckBox(QStringLiteral("Receber Sem Juros"), this);
    chkReceberSemJuros->setObjectName(QStringLiteral("chkReceberSemJuros"));

    auto *topo = new QGridLayout;
    topo->addWidget(rdgConsulta, 0, 0, 2, 1);
    topo->addWidget(lblCodigo, 0, 1);
    topo->addWidget(EdtCodCli, 0, 2);
    // The document field lies over the cells of the customer code, its button and the name.
    // rdgConsultaClick shows one set or the other, so they never appear together.
    topo->addWidget(EdtDocumento, 0, 2, 1, 3);
    topo->addWidget(BtnConsCli, 0, 3);
    topo->addWidget(EdtNomeCli, 0, 4);
    topo->addWidget(btnCarregarAbertos, 0, 5);
    topo->addWidget(CheckEmp, 1, 1, 1, 2);
    topo->addWidget(Rotulo(this, QStringLiteral("Recebidas Após"), EdtDataRecebidas), 1, 3);
    topo->addWidget(EdtDataRecebidas, 1, 4);
    topo->addWidget(Rotulo(this, QStringLiteral("Data.Ref.p/Juros"), EdtDataJuros), 2, 3);
    topo->addWidget(EdtDataJuros, 2, 4);
    topo->addWidget(chkReceberSemJuros, 2, 1, 1, 2);
    topo->setColumnStretch(4, 1);

    // Kept under its own type because the selection is handed to it only after the grid is made;
    // QConsARec sees it as a plain model.
    auto *modelo = new ModeloAbertas(this);
    QConsARec = modelo;
    QConsARec->setColumns({Coluna("COD_CTR", "CÓD.", 60), Coluna("PARCELA_CTR", "PAR", 35),
                           Coluna("SEQUENCIA_CTR", "SEQ.", 35), Coluna("NUMDOCUMENTO_CTR", "DOCUMENTO", 110),
                           Coluna("COD_DAV", "ORC", 50), Coluna("COD_OS", "OS", 45), Coluna("DESCRICAO", "TIPO", 90),
                           Coluna("NOME_TPV", "TIPO VENDA", 90), ColunaData("DATA_CTR", "EMISSÃO", 80),
                           ColunaData("VENCTO_CTR", "VENCTO", 80), ColunaMoeda("VALOR_CTR", "VLR. BRUTO", 80),
                           ColunaMoeda("DESCONTO_VENCIMENTO", "DESC. A.VENC.", 80),
                           ColunaMoeda("DEVOLUCAO_CTR", "DEVOL.", 70), ColunaMoeda("ACRESCIMO", "ACRÉSCIMO", 75),
                           ColunaMoeda("TOTAL", "TOTAL", 80), ColunaMoeda("JUROS_ATRASO", "JUROS(%)", 60),
                           Coluna("DIAS", "DIAS", 45), Coluna("NOSSO_NUMERO_BOLETO_PRE", "N.NUMERO", 80),
                           Coluna("CODIGO_DUPLICATA", "DUPLICATA", 80), Coluna("COD_COB", "COB", 40),
                           Coluna("COD_VENDA", "VENDA", 60), Coluna("DESC_PESSOA_AUTORIZADA", "AUTORIZADO", 120),
                           Coluna("OBS_CTR", "OBSERVAÇÃO", 200), Coluna("CAIXA_EMISSAO_CTR", "CX", 35),
                           Coluna("COD_EMP", "EMP", 35)});
    QConsRec = new pdv::db::ResultModel(this);
    QConsRec->setColumns({Coluna("COD_CTR", "COD.", 60), Coluna("NUMDOCUMENTO_CTR", "DOCUMENTO", 110),
                          Coluna("PARCELA_CTR", "PAR", 35), Coluna("SEQUENCIA_CTR", "SEQ.", 35),
                          Coluna("DESCRICAO", "TIPO", 90), Coluna("NOME_TPV", "TIPO VENDA", 90),
                          ColunaData("DATA_CTR", "EMISSÃO", 80), ColunaData("VENCTO_CTR", "VENCTO", 80),
                          ColunaData("DTPAGTO_CTR", "PAGTO.", 80), ColunaMoeda("VALOR_CTR", "VALOR", 80),
                          ColunaMoeda("DEVOLUCAO_CTR", "DEVOL.", 70), ColunaMoeda("ACRESCIMO_CTR", "ACRÉSCIMO", 75),
                          ColunaMoeda("ACRESCIMO_RECEBIDO_CTR", "ACRÉSC.REC.", 75),
                          ColunaMoeda("DESCONTO_CONCEDIDO_CTR", "DESC.CONC.", 75),
                          ColunaMoeda("VLRPAGO_CTR", "VLR. PAGO", 80), Coluna("DESC_PESSOA_AUTORIZADA", "AUTORIZADO", 120),
                          Coluna("OBS_CTR", "OBSERVAÇÃO", 200), Coluna("COD_VENDA", "VENDA", 60), Coluna("COD_CAI", "CX", 35),
                          Coluna("CAIXA_EMISSAO_CTR", "CX EMISSÃO", 60), Coluna("COD_EMP", "EMP", 35)});
    PcCred = new QTabWidget(this);
    PcCred->setObjectName(QStringLiteral("PcCred"));
    // This grid allows several rows to be selected, which is how instalments are chosen; the
    // received one keeps to the default.
    DBGridARec = Grade(PcCred, "DBGridARec", QConsARec, true);
    modelo->selecao = DBGridARec->selectionModel();
    AjustaColunas(DBGridARec, QConsARec);
    DBGridRec = Grade(PcCred, "DBGridRec", QConsRec);
    AjustaColunas(DBGridRec, QConsRec);
    PcCred->addTab(DBGridARec, QStringLiteral("A Receber"));
    PcCred->addTab(DBGridRec, QStringLiteral("Recebidas"));
    // The bold text follows the selection and not the data, so the model signals no change for it.
    // Repainting the grid brings the fonts up to date.
    connect(DBGridARec->selectionModel(), &QItemSelectionModel::selectionChanged, DBGridARec->viewport(),
            qOverload<>(&QWidget::update));

    AlterarValorVencimento1 = new QAction(QStringLiteral("Alterar Valor/Vencimento"), DBGridARec);
    AlterarValorVencimento1->setObjectName(QStringLiteral("AlterarValorVencimento1"));
    AlterarValorVencimento1->setShortcut(Qt::Key_F6);
    // The shortcut works only while the grid itself has the focus. For the Delete action below
    // this matters most: the same key in a text field must go on erasing characters.
    AlterarValorVencimento1->setShortcutContext(Qt::WidgetShortcut);
    ExcluirLanamento1 = new QAction(QStringLiteral("Excluir Lançamento"), DBGridARec);
    ExcluirLanamento1->setObjectName(QStringLiteral("ExcluirLanamento1"));
    ExcluirLanamento1->setShortcut(Qt::Key_Delete);
    ExcluirLanamento1->setShortcutContext(Qt::WidgetShortcut);
    DBGridARec->addAction(AlterarValorVencimento1);
    DBGridARec->addAction(ExcluirLanamento1);
    DBGridARec->setContextMenuPolicy(Qt::ActionsContextMenu);

    // The change panel, hidden until asked for.
    PanelObs = new QGroupBox(QStringLiteral("Alteração de Dados"), this);
    PanelObs->setObjectName(QStringLiteral("PanelObs"));
    edtVencimento = new QLineEdit(PanelObs);
    edtVencimento->setObjectName(QStringLiteral("edtVencimento"));
    edtVencimento->setInputMask(QStringLiteral("99/99/9999;_"));
    EdtValor = Valor(PanelObs, "EdtValor");
    // Zero can still be typed, so btnObsGravarClick checks for it before saving.
    EdtValor->setAllowNegative(false);
    EdtObs = Texto(PanelObs, "EdtObs", 60, true);
    btnObsGravar = Botao(PanelObs, "btnObsGravar", QStringLiteral("&Gravar"));
    btnObsCancelar = Botao(PanelObs, "btnObsCancelar", QStringLiteral("&Cancelar"));
    auto *lo = new QHBoxLayout(PanelObs);
    lo->addWidget(Rotulo(PanelObs, QStringLiteral("Vencimento"), edtVencimento));
    lo->addWidget(edtVencimento);
    lo->addWidget(Rotulo(PanelObs, QStringLiteral("Novo Valor"), EdtValor));
    lo->addWidget(EdtValor);
    lo->addWidget(Rotulo(PanelObs, QStringLiteral("Observação"), EdtObs));
    lo->addWidget(EdtObs, 1);
    lo->addWidget(btnObsGravar);
    lo->addWidget(btnObsCancelar);
    PanelObs->hide();

    LBruto = Total(this, "LBruto");
    LAcres = Total(this, "LAcres");
    LDesc = Total(this, "LDesc");
    LDevol = Total(this, "LDevol");
    LLiquido = Total(this, "LLiquido");
    LLimiteCred = Total(this, "LLimiteCred");
    LSaldoDev = Total(this, "LSaldoDev");
    LSaldoAtual = Total(this, "LSaldoAtual");
    LAtrasado = Total(this, "LAtrasado");
    LSit = Total(this, "LSit");
    // The situation is a text and not an amount, so the "0,00" that Total puts in is removed.
    LSit->setText(QString());
    lblTituloLiquido = new QLabel(QStringLiteral("Total Líquido:"), this);
    lblTituloLiquido->setObjectName(QStringLiteral("lblTituloLiquido"));
    fraCreditoCliente1 = new TfraCreditoCliente(this);
    fraCreditoCliente1->setObjectName(QStringLiteral("fraCreditoCliente1"));
    auto *totais = new QGridLayout;
    const auto total = [&](int l, int c, const QString &titulo, QWidget *valor) {
        totais->addWidget(new QLabel(titulo, this), l, c);
        totais->addWidget(valor, l, c + 1);
    };
    total(0, 0, QStringLiteral("Total Bruto:"), LBruto);
    total(0, 2, QStringLiteral("Acréscimo:"), LAcres);
    total(0, 4, QStringLiteral("Desconto:"), LDesc);
    total(0, 6, QStringLiteral("Devolução:"), LDevol);
    totais->addWidget(lblTituloLiquido, 0, 8);
    totais->addWidget(LLiquido, 0, 9);
    total(1, 0, QStringLiteral("Limite Crédito:"), LLimiteCred);
    total(1, 2, QStringLiteral("Saldo Devedor:"), LSaldoDev);
    total(1, 4, QStringLiteral("Saldo Atual:"), LSaldoAtual);
    total(1, 6, QStringLiteral("Total Atrasado:"), LAtrasado);
    total(1, 8, QStringLiteral("Situação:"), LSit);
    totais->addWidget(fraCreditoCliente1, 2, 0, 1, 4);

    BtnSelTudo = Botao(this, "BtnSelTudo", QStringLiteral("Selecionar &Tudo"));
    btnSelValor = Botao(this, "btnSelValor", QStringLiteral("Selecionar &Valor"));
    BtnRec = Botao(this, "BtnRec", QStringLiteral("&Receber "));
    BtnExt = Botao(this, "BtnExt", QStringLiteral("&Extrato"));
    BtnItens = Botao(this, "BtnItens", QStringLiteral("&Itens"));
    btnImprimirCarne = Botao(this, "btnImprimirCarne", QStringLiteral("Imprimir Car&nê"));
    BtnAlterarSituacao = Botao(this, "BtnAlterarSituacao", QStringLiteral("&Alterar Situação Cliente"));
    BtnSair = Botao(this, "BtnSair", QStringLiteral("&Sair"));
    auto *botoes = new QHBoxLayout;
    for (QPushButton *b : {BtnSelTudo, btnSelValor, BtnRec, BtnExt, BtnItens, btnImprimirCarne, BtnAlterarSituacao})
        botoes->addWidget(b);
    botoes->addStretch();
    botoes->addWidget(BtnSair);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addWidget(PcCred, 1);
    layout->addWidget(PanelObs);
    layout->addLayout(totais);
    layout->addLayout(botoes);

    connect(rdgBotoes, &QButtonGroup::idClicked, this, [this](int) { rdgConsultaClick(); });
    connect(btnCarregarAbertos, &QPushButton::clicked, this, &TFrmContasRecRec::btnCarregarAbertosClick);
    // Tab changes are ignored until the screen has been shown, so that building or preparing it
    // does not start a load.
    connect(PcCred, &QTabWidget::currentChanged, this, [this](int) {
        if (m_mostrado)
            PcCredChange();
    });
    connect(BtnConsCli, &QPushButton::clicked, this, &TFrmContasRecRec::BtnConsCliClick);
    connect(BtnSelTudo, &QPushButton::clicked, this, &TFrmContasRecRec::BtnSelTudoClick);
    connect(btnSelValor, &QPushButton::clicked, this, &TFrmContasRecRec::btnSelValorClick);
    connect(BtnRec, &QPushButton::clicked, this, &TFrmContasRecRec::BtnRecClick);
    connect(BtnExt, &QPushButton::clicked, this, &TFrmContasRecRec::BtnExtClick);
    connect(BtnItens, &QPushButton::clicked, this, &TFrmContasRecRec::BtnItensClick);
    connect(btnImprimirCarne, &QPushButton::clicked, this, &TFrmContasRecRec::btnImprimirCarneClick);
    connect(BtnAlterarSituacao, &QPushButton::clicked, this, &TFrmContasRecRec::BtnAlterarSituacaoClick);
    connect(BtnSair, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnObsGravar, &QPushButton::clicked, this, &TFrmContasRecRec::btnObsGravarClick);
    connect(btnObsCancelar, &QPushButton::clicked, this, &TFrmContasRecRec::btnObsCancelarClick);
    connect(AlterarValorVencimento1, &QAction::triggered, this, &TFrmContasRecRec::AlterarValorVencimento1Click);
    connect(ExcluirLanamento1, &QAction::triggered, this, &TFrmContasRecRec::ExcluirLanamento1Click);
    // Going to one of these controls skips the customer check, so the user can leave, open the
    // look-up or change the mode without first being told that the code is wrong.
    AoSair(EdtCodCli, {BtnSair, BtnConsCli, rdgBotoes->button(0), rdgBotoes->button(1), rdgBotoes->button(2)},
           [this] { EdtCodCliExit(); });
    AoSair(EdtDataJuros, {BtnSair}, [this] { EdtDataJurosExit(); });
    // The qualified name is needed, because inside the class Teclas means the member, which is
    // what the lambda calls.
    receber::Teclas(this, [this](QKeyEvent *ke, QWidget *alvo) { return Teclas(ke, alvo); });

    // FormCreate.
    chkReceberSemJuros->setVisible(DM->RetornaStringTabela(QStringLiteral("SCR_RECEBER_SEM_JUROS"),
                                                           QStringLiteral("PARAMETROS"), QStringLiteral("COD_EMP"),
                                                           iCodEmpresa)
                                       .trimmed() == QLatin1String("S"));
    iDiasNegativacao = DM->RetornaIntegerTabela(QStringLiteral("DIAS_NEGATIVACAO"), QStringLiteral("PARAMETROS"),
                                                QStringLiteral("COD_EMP"), iCodEmpresa);
    EdtDataRecebidas->setText(TextoData(DataHoraAtual().date()));
    EdtDataJuros->setText(TextoData(DataHoraAtual().date()));
    CheckEmp->setChecked(true);
    LimpaInformacoes();
    HabilitaBotoes(false);
    BtnItens->setEnabled(false);
    resize(1000, 640);
}

TFrmContasRecRec::~TFrmContasRecRec() = default;

bool TFrmContasRecRec::Teclas(QKeyEvent *ke, QWidget *alvo)
{
    // Returning true swallows the key; false leaves it to the common handling, where Enter goes to
    // the next control.
    switch (ke->key()) {
    case Qt::Key_F2:
        if (alvo == EdtCodCli) {
            BtnConsCliClick();
            return true;
        }
        if (alvo == DBGridARec || alvo == DBGridRec) {
            // From either grid, F2 goes back to the field that the current mode searches by.
            Foca(Modo() == Cliente ? EdtCodCli : EdtDocumento);
            return true;
        }
        return false;
    case Qt::Key_Escape:
        // The first Esc closes only the change panel; with the panel hidden the key goes on and
        // closes the window.
        if (PanelObs->isVisible()) {
            btnObsCancelarClick();
            return true;
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on a document or bar code loads it.
        if (alvo == EdtDocumento) {
            // A bar code reader that ends its reading with Enter loads the booklet without another
            // key.
            btnCarregarAbertosClick();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TFrmContasRecRec::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_mostrado) {
        FormShow();
        // Set after FormShow and not before, so DefineModo and the tab handler still see the
        // screen as being prepared while it runs.
        m_mostrado = true;
    }
}

void TFrmContasRecRec::FormShow()
{
    // A caller that opened the screen on a customer chose the mode already.
    if (!m_modoDefinido)
        DefineModo(LePosicaoCombobox(kIni, kChaveModo, 3));
    // Choosing a radio button from code does not send idClicked, so the fields have to be brought
    // in line with the mode by hand.
    rdgConsultaClick();
}

void TFrmContasRecRec::done(int r)
{
    // The dialog's ways out pass through here. The flag makes the saving and the stop happen once,
    // and a failure to save the mode is swallowed so that it cannot keep the window open.
    if (!m_fechado) {
        m_fechado = true;
        try {
            GravaPosicaoCombobox(kIni, kChaveModo, Modo());
        } catch (const std::exception &) {
        }
        fraCreditoCliente1->tCreditoCliente->stop();
    }
    QDialog::done(r);
}

int TFrmContasRecRec::Modo() const
{
    // With no button checked the group answers -1, which is taken as 0, the customer mode.
    return std::max(rdgBotoes->checkedId(), 0);
}

void TFrmContasRecRec::DefineModo(int modo)
{
    // A number with no button, such as one from a damaged setting, leaves the present mode as it
    // is.
    if (QAbstractButton *b = rdgBotoes->button(modo))
        b->setChecked(true);
    // A mode chosen before the first showing is remembered, so FormShow does not replace it with
    // the saved one. Calls after that leave the flag alone.
    m_modoDefinido = m_modoDefinido || !m_mostrado;
}

void TFrmContasRecRec::rdgConsultaClick()
{
    // The document and bar code modes share one field and differ in the label here and in how
    // CarregaAbertas reads the text. Changing the mode does not clear the rows already loaded.
    const bool cliente = Modo() == Cliente;
    for (QWidget *w : std::initializer_list<QWidget *>{EdtCodCli, EdtNomeCli, BtnConsCli})
        w->setVisible(cliente);
    EdtDocumento->setVisible(!cliente);
    lblCodigo->setText(cliente ? QStringLiteral("Cód.Cliente")
                               : (Modo() == Documento ? QStringLiteral("Documento") : QStringLiteral("Leito Cod Barra")));
    Foca(cliente ? EdtCodCli : EdtDocumento);
}

void TFrmContasRecRec::LimpaInformacoes()
{
    for (QLabel *l : {LBruto, LAcres, LDesc, LDevol, LLiquido, LLimiteCred, LSaldoDev, LSaldoAtual, LAtrasado})
        l->setText(QStringLiteral("0,00"));
}

void TFrmContasRecRec::HabilitaBotoes(bool habilita)
{
    // The booklet, situation and leave buttons are not in this set, so they can be pressed whether
    // or not anything is loaded.
    for (QPushButton *b : {BtnSelTudo, btnSelValor, BtnRec, BtnExt, BtnItens})
        b->setEnabled(habilita);
}

// ---- The customer -------------------------------------------------------------------

void TFrmContasRecRec::EdtCodCliExit()
{
    // Leaving the field empty is no error at this point; PcCredChange asks for the code when the
    // user tries to load.
    if (EdtCodCli->text().isEmpty())
        return;
    // The interest date goes back to today each time a code is checked. A later date therefore has
    // to be typed after the customer and before loading.
    EdtDataJuros->setText(TextoData(DataHoraAtual().date()));
    std::optional<ClienteReceber> c;
    try {
        c = BuscaClienteReceber(EdtCodCli->text().toInt());
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao buscar o cliente"));
        EdtNomeCli->clear();
        // The limit goes to zero with the name, because CarregaAbertas subtracts from it and would
        // otherwise use the limit of the customer before.
        cLimiteCliente = Currency();
        LLimiteCred->setText(QStringLiteral("0,00"));
        return;
    }
    // No customer with that code: besides name and limit, the situation is cleared too, and the
    // focus returns to the code for another try.
    if (!c) {
        EdtNomeCli->clear();
        cLimiteCliente = Currency();
        LSit->clear();
        LLimiteCred->setText(QStringLiteral("0,00"));
        MensagemAtencao(QStringLiteral("Cliente não Cadastrado"));
        Foca(EdtCodCli);
        return;
    }
    EdtNomeCli->setText(c->sNome);
    cLimiteCliente = c->cLimite;
    LLimiteCred->setText(Moeda(c->cLimite));
    if (c->bBloqueado) {
        // This text is also state: CarregaAbertas compares LSit with "BLOQUEADO" to know that it
        // must not write another situation over it. A change of wording has to be made in each
        // place that uses it.
        LSit->setText(QStringLiteral("BLOQUEADO"));
        LSit->setStyleSheet(QStringLiteral("color: red;"));
    } else {
        LSit->clear();
    }
}

void TFrmContasRecRec::BtnConsCliClick()
{
    ConsultaCliente(this, 14);
    // The look-up button is among the controls that skip the leave check, so the check is run
    // here. When the look-up is left without a choice, the code already there is simply checked
    // again.
    EdtCodCliExit();
}

void TFrmContasRecRec::EdtDataJurosExit()
{
    const QDate d = LeData(EdtDataJuros);
    // Today is accepted and a date before it is not; an incomplete date fails the same test. The
    // date is not corrected here, and CarregaAbertas falls back to today only for an invalid one.
    if (!d.isValid() || d < DataHoraAtual().date()) {
        MensagemAtencao(QStringLiteral("A data referência para juros não pode ser menor que hoje"));
        Foca(EdtDataJuros);
    }
}

// ---- Loading ------------------------------------------------------------------------

void TFrmContasRecRec::btnCarregarAbertosClick()
{
    // The tab widget signals only a real change of tab. When the open tab is already in front, or
    // before the first showing, the load must be called directly; otherwise the signal does it.
    // Either way the list is read once.
    const bool mesma = PcCred->currentIndex() == 0;
    PcCred->setCurrentIndex(0);
    if (mesma || !m_mostrado)
        PcCredChange();
}

void TFrmContasRecRec::PcCredChange()
{
    if (Modo() == Cliente) {
        if (EdtCodCli->text().isEmpty()) {
            MensagemAtencao(QStringLiteral("Digite o Código do Cliente"));
            Foca(EdtCodCli);
            return;
        }
        // The credit panel is started for this customer on both tabs; the document and bar code
        // modes do not touch it.
        fraCreditoCliente1->Inicia(EdtCodCli->text().toInt());
        if (PcCred->currentIndex() == 0)
            CarregaAbertas();
        else
            CarregaRecebidas();
        return;
    }
    // Documents and booklets always list open instalments.
    if (PcCred->currentIndex() != 0) {
        // Signals are held back while the tab returns to the open list. Without that the change
        // would come back into PcCredChange and load the same list twice.
        PcCred->blockSignals(true);
        PcCred->setCurrentIndex(0);
        PcCred->blockSignals(false);
    }
    CarregaAbertas();
}

void TFrmContasRecRec::CarregaAbertas()
{
    // Builds one query from the mode, loads it, adds up the totals and then sets the current row,
    // the buttons and the focus. Missing input ends it before the query, which leaves the earlier
    // list and totals on the screen.
    ConsultaReceber c;
    c.bTodasEmpresas = CheckEmp->isChecked();
    c.dReferencia = LeData(EdtDataJuros);
    if (!c.dReferencia.isValid())
        c.dReferencia = DataHoraAtual().date();
    const int modo = Modo();
    if (modo == Cliente) {
        c.filtro = FiltroReceber::Cliente;
        c.iCodCli = EdtCodCli->text().toInt();
    } else if (modo == Documento) {
        if (EdtDocumento->text().trimmed().isEmpty()) {
            MensagemAtencao(QStringLiteral("Informe o Documento"));
            Foca(EdtDocumento);
            return;
        }
        c.filtro = FiltroReceber::Documento;
        c.sDocumento = EdtDocumento->text();
    } else {
        c.filtro = FiltroReceber::CodigoBarra;
        // The booklet's bar code is turned into the code of an instalment; zero or less means that
        // the text gave none, and is refused before the query.
        c.iCodCtr = CodigoParcelaDoCarne(EdtDocumento->text());
        if (c.iCodCtr <= 0) {
            MensagemAtencao(QStringLiteral("Informe o Codigo do Carne"));
            Foca(EdtDocumento);
            return;
        }
    }
    try {
        QConsARec->reset(CarregaReceberAbertas(c));
    } catch (const std::exception &e) {
        // After a failed read the rest still runs on an empty list, so the totals fall to 0,00 and
        // the buttons go off instead of keeping the figures of an earlier load.
        QConsARec->reset(nullptr);
        MensagemAtencao(QStringLiteral("Erro ao buscar o Contas a Receber\r") + QString::fromUtf8(e.what()));
    }
    Currency bruto, acrescimo, devolucao, atrasado;
    const QDate hoje = DataHoraAtual().date();
    for (int i = 0; i < QConsARec->rowCount(); ++i) {
        const Currency v = QConsARec->value(i, QStringLiteral("VALOR_CTR")).asCurrency();
        const Currency d = QConsARec->value(i, QStringLiteral("DEVOLUCAO_CTR")).asCurrency();
        const Currency a = QConsARec->value(i, QStringLiteral("ACRESCIMO")).asCurrency();
        bruto += v;
        devolucao += d;
        acrescimo += a;
        // The surcharge counts whatever the due date, while the amount less returns counts only if
        // due before today. Take 100,00 due yesterday with 2,00 of surcharge and 10,00 returned,
        // and 50,00 due tomorrow without either: atrasado is 2,00 + 90,00 = 92,00.
        atrasado += a;
        if (QConsARec->value(i, QStringLiteral("VENCTO_CTR")).asDate() < hoje)
            atrasado += v - d;
    }
    // For the same two instalments: 150,00 + 2,00 - 10,00 = 142,00.
    const Currency liquido = bruto + acrescimo - devolucao;
    LBruto->setText(Moeda(bruto));
    LAcres->setText(Moeda(acrescimo));
    LDesc->setText(QStringLiteral("0,00"));
    LDevol->setText(Moeda(devolucao));
    LLiquido->setText(Moeda(liquido));
    if (modo == Cliente) {
        lblTituloLiquido->setText(QStringLiteral("Total a Receber:"));
        LSaldoDev->setText(Moeda(liquido));
        // What is left of the credit limit, negative once the debt passes it: a limit of 100,00
        // against 142,00 shows -42,00.
        LSaldoAtual->setText(Moeda(cLimiteCliente - liquido));
        LAtrasado->setText(Moeda(atrasado));
        // A blocked customer keeps that label; for the others the situation is worked out again at
        // each load.
        if (LSit->text() != QLatin1String("BLOQUEADO")) {
            std::optional<QDate> primeiro;
            int dias = 0;
            // Only the first row's due date and days are used, so the order in which the rows are
            // loaded matters. An empty list passes no date and 0 days.
            if (QConsARec->rowCount() > 0) {
                primeiro = QConsARec->value(0, QStringLiteral("VENCTO_CTR")).asDate();
                dias = QConsARec->value(0, QStringLiteral("DIAS")).asInteger();
            }
            LSit->setText(SituacaoReceber(primeiro, dias, hoje, iDiasNegativacao));
            LSit->setStyleSheet(QStringLiteral("color: white; background: #37474f;"));
        }
        // Goes back to the instalment last opened for change, by its code and sequence, since its
        // row number may differ after a reload. When it is no longer listed, no row matches.
        for (int i = 0; i < QConsARec->rowCount(); ++i)
            if (QConsARec->value(i, QStringLiteral("COD_CTR")).asInteger() == iPosCodCtr &&
                QConsARec->value(i, QStringLiteral("SEQUENCIA_CTR")).asInteger() == iPosSequencia)
                DBGridARec->setCurrentIndex(QConsARec->index(i, 0));
    } else {
        for (QLabel *l : {LAtrasado, LLimiteCred, LSaldoDev, LSaldoAtual})
            l->setText(QStringLiteral("0,00"));
    }
    // Making that row current can also select it, so the selection is emptied afterwards. This
    // does not move the current row.
    if (DBGridARec->selectionModel())
        DBGridARec->selectionModel()->clearSelection();
    if (QConsARec->rowCount() > 0 && !DBGridARec->currentIndex().isValid())
        DBGridARec->setCurrentIndex(QConsARec->index(0, 0));
    if (DBGridARec->currentIndex().isValid())
        DBGridARec->selectionModel()->setCurrentIndex(DBGridARec->currentIndex(), QItemSelectionModel::NoUpdate);
    // A list whose amounts add up to zero or less is treated as having nothing to work on: the
    // buttons stay off and the focus returns to the search field.
    const bool tem = bruto > Currency();
    HabilitaBotoes(tem);
    Foca(tem ? static_cast<QWidget *>(DBGridARec) : (modo == Cliente ? EdtCodCli : EdtDocumento));
}

void TFrmContasRecRec::CarregaRecebidas()
{
    // These buttons act on the open list, so they are off while received instalments are shown;
    // the next load of the open list decides on them again.
    for (QPushButton *b : {BtnSelTudo, btnSelValor, BtnRec, BtnExt})
        b->setEnabled(false);
    lblTituloLiquido->setText(QStringLiteral("Total Recebido:"));
    // An incomplete date counts as today, as with the interest date.
    QDate desde = LeData(EdtDataRecebidas);
    if (!desde.isValid())
        desde = DataHoraAtual().date();
    try {
        QConsRec->reset(CarregaReceberRecebidas(EdtCodCli->text().toInt(), desde, CheckEmp->isChecked()));
    } catch (const std::exception &e) {
        QConsRec->reset(nullptr);
        MensagemAtencao(QStringLiteral("Erro ao buscar o Contas a Receber\r") + QString::fromUtf8(e.what()));
    }
    // The totals here are of what was really received: the surcharge is the one paid and the net
    // total is the sum of VLRPAGO_CTR, not a sum worked out from the other columns.
    Currency bruto, acrescimo, desconto, devolucao, pago;
    for (int i = 0; i < QConsRec->rowCount(); ++i) {
        bruto += QConsRec->value(i, QStringLiteral("VALOR_CTR")).asCurrency();
        acrescimo += QConsRec->value(i, QStringLiteral("ACRESCIMO_RECEBIDO_CTR")).asCurrency();
        desconto += QConsRec->value(i, QStringLiteral("DESCONTO_CONCEDIDO_CTR")).asCurrency();
        devolucao += QConsRec->value(i, QStringLiteral("DEVOLUCAO_CTR")).asCurrency();
        pago += QConsRec->value(i, QStringLiteral("VLRPAGO_CTR")).asCurrency();
    }
    LBruto->setText(Moeda(bruto));
    LAcres->setText(Moeda(acrescimo));
    LDesc->setText(Moeda(desconto));
    LDevol->setText(Moeda(devolucao));
    LLiquido->setText(Moeda(pago));
    BtnItens->setEnabled(bruto > Currency());
    if (QConsRec->rowCount() > 0)
        DBGridRec->setCurrentIndex(QConsRec->index(0, 0));
}

// ---- Choosing -----------------------------------------------------------------------

QList<int> TFrmContasRecRec::LinhasEscolhidas() const
{
    // Rows come in grid order, whatever order they were clicked in, so the first one is the
    // topmost. The current row is not included unless it is selected.
    QList<int> linhas;
    for (int i = 0; i < QConsARec->rowCount(); ++i)
        if (DBGridARec->selectionModel()->isRowSelected(i, {}))
            linhas.append(i);
    return linhas;
}

void TFrmContasRecRec::EscolheLinha(int linha, bool escolhida)
{
    // The Rows flag widens the one cell to the whole row, which isRowSelected needs to count it.
    // Select and Deselect touch this row alone and leave the other choices as they are.
    DBGridARec->selectionModel()->select(QConsARec->index(linha, 0), (escolhida ? QItemSelectionModel::Select
                                                                                  : QItemSelectionModel::Deselect) |
                                                                         QItemSelectionModel::Rows);
}

int TFrmContasRecRec::LinhaAtual() const
{
    const QModelIndex i = DBGridARec->currentIndex();
    // This is the row the cursor is on, used by the actions on a single instalment; it may differ
    // from the rows chosen for receiving. Callers stop on -1.
    return i.isValid() ? i.row() : -1;
}

void TFrmContasRecRec::BtnSelTudoClick()
{
    for (int i = 0; i < QConsARec->rowCount(); ++i)
        EscolheLinha(i);
    // NoUpdate moves the cursor to the top without changing what was just selected; setting the
    // current row through the grid could alter the selection.
    if (QConsARec->rowCount() > 0)
        DBGridARec->selectionModel()->setCurrentIndex(QConsARec->index(0, 0), QItemSelectionModel::NoUpdate);
}

void TFrmContasRecRec::btnSelValorClick()
{
    const PromptAnswer r = PromptService::current().inputBox(QStringLiteral("Informe o valor a Receber "),
                                                             QStringLiteral("Valor: "), QStringLiteral("0.00"));
    if (!r.aceito())
        return;
    const Currency valor = LeMoeda(r.texto);
    // LeMoeda gives 0 for a text that is not a number, so this one test refuses letters, zero and
    // negative amounts.
    if (valor <= Currency()) {
        MensagemAtencao(QStringLiteral("Informe um valor correto"));
        return;
    }
    if (Pergunta(QStringLiteral("Confirma selecionar o valor ") + FormatFloat(QStringLiteral("0.00"), valor) +
                 QLatin1Char('?')) != IDYES)
        return;
    // One total for each row and in the same order, because the positions EscolhePorValor returns
    // are used directly as row numbers. An instalment of 100,00 with a surcharge of 2,00 goes in
    // as 102,00.
    QList<Currency> totais;
    for (int i = 0; i < QConsARec->rowCount(); ++i)
        totais.append(QConsARec->value(i, QStringLiteral("VALOR_CTR")).asCurrency() +
                      QConsARec->value(i, QStringLiteral("ACRESCIMO")).asCurrency());
    for (int linha : EscolhePorValor(totais, valor))
        EscolheLinha(linha);
    if (QConsARec->rowCount() > 0)
        DBGridARec->selectionModel()->setCurrentIndex(QConsARec->index(0, 0), QItemSelectionModel::NoUpdate);
}

QList<ParcelaRecebida> TFrmContasRecRec::Escolhidas() const
{
    QList<ParcelaRecebida> r;
    // The tick counts only while the box is visible, which depends on the company's parameter.
    // BtnRecClick makes the same test, so the instalments and the receiving dialog agree.
    const bool semJuros = chkReceberSemJuros->isVisible() && chkReceberSemJuros->isChecked();
    for (int i : LinhasEscolhidas()) {
        ParcelaRecebida p;
        p.iCodCtr = QConsARec->value(i, QStringLiteral("COD_CTR")).asInteger();
        p.iSeq = QConsARec->value(i, QStringLiteral("SEQUENCIA_CTR")).asInteger();
        p.cValor = QConsARec->value(i, QStringLiteral("VALOR_CTR")).asCurrency();
        p.cDevolucao = QConsARec->value(i, QStringLiteral("DEVOLUCAO_CTR")).asCurrency();
        // With 2,00 of surcharge the instalment carries 2,00, or 0 when receiving without
        // interest; the amount and the returns do not change.
        p.cAcrescimo = semJuros ? Currency() : QConsARec->value(i, QStringLiteral("ACRESCIMO")).asCurrency();
        r.append(p);
    }
    return r;
}

void TFrmContasRecRec::Desmarca(int iCodCtr, int iSeq)
{
    // The instalment is found by code and sequence together, as one code may have several
    // sequences. One that is not in the list changes nothing.
    for (int i = 0; i < QConsARec->rowCount(); ++i)
        if (QConsARec->value(i, QStringLiteral("COD_CTR")).asInteger() == iCodCtr &&
            QConsARec->value(i, QStringLiteral("SEQUENCIA_CTR")).asInteger() == iSeq)
            EscolheLinha(i, false);
}

void TFrmContasRecRec::AposRecebimento()
{
    // The tabs are switched with the signals held back, so that each list is loaded by the direct
    // calls here and in this order. The received list comes last, which leaves the shared totals
    // and the buttons as that tab needs them.
    PcCred->blockSignals(true);
    PcCred->setCurrentIndex(0);
    PcCred->blockSignals(false);
    CarregaAbertas();
    PcCred->blockSignals(true);
    PcCred->setCurrentIndex(1);
    PcCred->blockSignals(false);
    if (Modo() == Cliente) {
        CarregaRecebidas();
        Foca(EdtCodCli);
    } else {
        // The document was still needed for the reload above, so it is cleared only now, ready for
        // the next one.
        EdtDocumento->clear();
        Foca(EdtDocumento);
    }
}

// ---- Receiving ----------------------------------------------------------------------

void TFrmContasRecRec::BtnRecClick()
{
    // Goes through the chosen rows once to check them and gather the customer, the sum and any
    // boleto number, and then opens the receiving dialog if no rule stops it.
    if (!DM->VerificaSituacaoCaixa())
        return;
    Currency bruto;
    int cliente = 0, quantos = 0;
    QString nome;
    QString nossoNumero;
    for (int i : LinhasEscolhidas()) {
        const int ctr = QConsARec->value(i, QStringLiteral("COD_CTR")).asInteger();
        const int seq = QConsARec->value(i, QStringLiteral("SEQUENCIA_CTR")).asInteger();
        // Each instalment is checked in the database again, since another user may have settled it
        // after the list was loaded. One hit is enough to give up the whole receipt and reload the
        // list.
        if (DM->VerificaSituacaoSCR(ctr, seq)) {
            MensagemAtencao(QStringLiteral("ALGUM RECEBER FOI BAIXADO POR OUTRO USUÁRIO"));
            btnCarregarAbertosClick();
            return;
        }
        ++quantos;
        bruto += QConsARec->value(i, QStringLiteral("VALOR_CTR")).asCurrency();
        const int codCli = QConsARec->value(i, QStringLiteral("COD_CLI")).asInteger();
        if (quantos == 1) {
            cliente = codCli;
            nome = QConsARec->value(i, QStringLiteral("NOME_CLI")).asString();
        } else if (codCli != cliente) {
            // Marks a choice that mixes customers. Rows of customers 7, 7 and 9 give 7, 7 and -1,
            // and a further row of 7 also differs from -1, so the mark stays. The dialog then gets
            // 0 as the customer, with the name from the first row.
            cliente = -1;
        }
        const QString nn = QConsARec->value(i, QStringLiteral("NOSSO_NUMERO_BOLETO_PRE")).asString().trimmed();
        // Keeps the first number that is not zero. A text that is empty, all zeros or not a number
        // converts to 0 and counts as no boleto.
        if (nossoNumero.isEmpty() && nn.toLongLong() != 0)
            nossoNumero = nn;
    }
    const bool boleto = nossoNumero.toLongLong() > 0;
    // Asked before the count is checked, yet never without need: with no row chosen there is no
    // number, so boleto is false and the message below appears at once.
    if (boleto && !PedeSenhaEspecial(QStringLiteral("B33954")))
        return;
    if (quantos == 0) {
        MensagemAtencao(QStringLiteral("Nenhuma parcela selecionada"));
        return;
    }
    // A sum of exactly zero is let through; only a negative one is refused.
    if (bruto < Currency()) {
        MensagemAtencao(QStringLiteral("Impossível receber valor negativo"));
        return;
    }
    if (boleto && quantos > 1) {
        MensagemAtencao(QStringLiteral("Impossível receber varias parcelas com boleto"));
        return;
    }
    // The dialog is given this screen as well as its parent window, and must be prepared before
    // exec.
    TfrmRecebimentoPDV frm(this, this);
    frm.bSemJuros = chkReceberSemJuros->isVisible() && chkReceberSemJuros->isChecked();
    frm.Prepara(cliente > 0 ? cliente : 0, nome);
    frm.exec();
}

// ---- Printouts ----------------------------------------------------------------------

void TFrmContasRecRec::BtnExtClick()
{
    // The choice comes back in the global sFormatoImpressao. A value other than "BOBINA" or "A4"
    // prints nothing.
    EscolheFormatoImpressao(280);
    if (sFormatoImpressao == QLatin1String("BOBINA")) {
        const bool soEscolhidas = Pergunta(QStringLiteral("Imprimir só Selecionadas?")) == IDYES;
        const bool vencimento = Pergunta(QStringLiteral("Imprimir Vencimento?")) == IDYES;
        LimpaTextoGerencial();
        // The roll is laid out for 38 characters. The instalment lines fill it exactly: 9 for the
        // number, 8 for the date, 9 for each of the two amounts and 3 spaces between them.
        AdicionaLinhaGerencial((QStringLiteral("Cliente: ") + EdtCodCli->text() + QStringLiteral(" - ") +
                                EdtNomeCli->text())
                                   .left(38));
        AdicionaLinhaGerencial(QString(38, QLatin1Char('=')));
        AdicionaLinhaGerencial(vencimento ? QStringLiteral("Parcela  Vencto.    Valor     Total ")
                                          : QStringLiteral("Parcela  Emissão    Valor     Total "));
        AdicionaLinhaGerencial(QString(38, QLatin1Char('-')));
        Currency liquido, juros, total;
        // Taken once before the loop, so the test for each row does not search the selection
        // again.
        const QList<int> escolhidas = LinhasEscolhidas();
        const auto fmt = [](Currency v) { return FormatFloat(QStringLiteral("0.00"), v); };
        for (int i = 0; i < QConsARec->rowCount(); ++i) {
            if (soEscolhidas && !escolhidas.contains(i))
                continue;
            // The amount without surcharge: 100,00 with 10,00 returned prints 90,00. The second
            // amount is the TOTAL column as it was loaded.
            const Currency v = QConsARec->value(i, QStringLiteral("VALOR_CTR")).asCurrency() -
                               QConsARec->value(i, QStringLiteral("DEVOLUCAO_CTR")).asCurrency();
            const Currency t = QConsARec->value(i, QStringLiteral("TOTAL")).asCurrency();
            liquido += v;
            juros += QConsARec->value(i, QStringLiteral("ACRESCIMO")).asCurrency();
            total += t;
            const QDate data = QConsARec->value(i, vencimento ? QStringLiteral("VENCTO_CTR") : QStringLiteral("DATA_CTR")).asDate();
            AdicionaLinhaGerencial(
                PreencheDireita(QConsARec->value(i, QStringLiteral("COD_CTR")).asString() + QLatin1Char('/') +
                                    QConsARec->value(i, QStringLiteral("SEQUENCIA_CTR")).asString(),
                                QStringLiteral("9"), QStringLiteral(" ")) +
                QLatin1Char(' ') + data.toString(QStringLiteral("dd/MM/yy")) + QLatin1Char(' ') +
                PreencheEsquerda(fmt(v), QStringLiteral("9"), QStringLiteral(" ")) + QLatin1Char(' ') +
                PreencheEsquerda(fmt(t), QStringLiteral("9"), QStringLiteral(" ")));
        }
        AdicionaLinhaGerencial(QString(38, QLatin1Char('-')));
        AdicionaLinhaGerencial(QString());
        AdicionaLinhaGerencial(QStringLiteral("  Total a Liquido:  ") + fmt(liquido));
        AdicionaLinhaGerencial(QStringLiteral("  Total de Juros:   ") + fmt(juros));
        AdicionaLinhaGerencial(QStringLiteral("  Total a Pagar:    ") + fmt(total));
        // The blank lines push the text out of the printer, and the dot ends them with something
        // that prints.
        for (int i = 0; i < 3; ++i)
            AdicionaLinhaGerencial(QString());
        AdicionaLinhaGerencial(QStringLiteral("."));
        try {
            ImprimeTextoGerencial(QString(), 80);
        } catch (const ErroImpressao &e) {
            MensagemAtencao(QStringLiteral("Erro ao imprimir\r") + e.mensagem());
        }
    } else if (sFormatoImpressao == QLatin1String("A4")) {
        try {
            // The A4 statement is made from the whole loaded list; the choice of rows counts only
            // for the roll.
            const auto extrato = ExtratoReceber(QConsARec->resultSet());
            bool enviou = false;
            QString nome;
            ExibeRelatorioReport(*extrato, enviou, nome, QString(), extrato->name, false, false, false, 1);
        } catch (const ErroImpressao &e) {
            MensagemAtencao(QStringLiteral("Erro ao imprimir\r") + e.mensagem());
        }
    }
}

void TFrmContasRecRec::btnImprimirCarneClick()
{
    // Prints the booklet of the row the cursor is on, whatever rows are chosen for receiving.
    const int linha = LinhaAtual();
    if (linha < 0)
        return;
    // Declared outside the try because the report is shown in a second one, which still needs the
    // customer's name from it.
    DocumentosReceber documentos;
    std::shared_ptr<pdv::print::Report> carne;
    try {
        SelecaoDocumento s;
        s.iCodCtr = QConsARec->value(linha, QStringLiteral("COD_CTR")).asInteger();
        s.iSeq = QConsARec->value(linha, QStringLiteral("SEQUENCIA_CTR")).asInteger();
        // The instalments and the customer are opened before Carne is asked for the report in the
        // company's model.
        documentos.AbreParcelas(s);
        documentos.AbreCliente(QConsARec->value(linha, QStringLiteral("COD_CLI")).asInteger());
        carne = documentos.Carne(DM->RetornaIntegerTabela(QStringLiteral("MODELOCARNE"), QStringLiteral("PARAMETROS"),
                                                          QStringLiteral("COD_EMP"), iCodEmpresa));
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao buscar o carnê\r") + QString::fromUtf8(e.what()));
        return;
    }
    // No report for that model means there is nothing to show, and the button ends without a
    // message.
    if (!carne)
        return;
    try {
        bool enviou = false;
        QString nome = documentos.NomeCliente();
        ExibeRelatorioReport(*carne, enviou, nome, QConsARec->value(linha, QStringLiteral("EMAIL_CLI")).asString(),
                             carne->name, false, false, false, 1);
    } catch (const ErroImpressao &e) {
        MensagemAtencao(QStringLiteral("Erro ao imprimir\r") + e.mensagem());
    }
}

void TFrmContasRecRec::BtnItensClick()
{
    TFrmContasRecItens itens(this);
    const bool abertas = PcCred->currentIndex() == 0;
    itens.Tag = abertas ? 0 : 3;
    // The row comes from the grid in front, and the sale code below from that grid's own model.
    const QModelIndex i = abertas ? DBGridARec->currentIndex() : DBGridRec->currentIndex();
    if (!i.isValid())
        return;
    // Must be set before exec, because the items are read when the dialog is first shown.
    itens.iCodVenda = (abertas ? QConsARec : QConsRec)->value(i.row(), QStringLiteral("COD_VENDA")).asInteger();
    itens.exec();
}

// ---- Changing an instalment ---------------------------------------------------------

void TFrmContasRecRec::AlterarValorVencimento1Click()
{
    const int linha = LinhaAtual();
    if (linha < 0)
        return;
    const int ctr = QConsARec->value(linha, QStringLiteral("COD_CTR")).asInteger();
    // The permission is asked for this very instalment, before the confirmation and before the
    // panel opens.
    if (!DM->Acesso(QStringLiteral("M008"), QStringLiteral("A"), ctr)) {
        MensagemAtencao(QStringLiteral("Você não tem permissão para efetuar esta operação."));
        return;
    }
    const QDate vencimento = QConsARec->value(linha, QStringLiteral("VENCTO_CTR")).asDate();
    const Currency valor = QConsARec->value(linha, QStringLiteral("VALOR_CTR")).asCurrency();
    if (Pergunta(QStringLiteral("Confirma a ALTERAÇÃO do Lançamento?\rCliente: ") +
                 QConsARec->value(linha, QStringLiteral("NOME_CLI")).asString() + QStringLiteral("\rValor: ") +
                 Moeda(valor) + QStringLiteral("\rVencimento: ") + TextoData(vencimento)) != IDYES)
        return;
    // Two pairs are set with the same values. The m_ pair fixes which instalment is saved, even if
    // the user moves to another row with the panel open; the iPos pair lets the next load come
    // back to it.
    iPosCodCtr = m_iCodCtrAlterado = ctr;
    iPosSequencia = m_iSeqAlterado = QConsARec->value(linha, QStringLiteral("SEQUENCIA_CTR")).asInteger();
    edtVencimento->setText(TextoData(vencimento));
    EdtValor->setValue(valor);
    EdtObs->setText(QConsARec->value(linha, QStringLiteral("OBS_CTR")).asString());
    // Shown only after its fields are filled, so the panel opens with the present values and an
    // untouched field is saved as it was.
    PanelObs->show();
    Foca(EdtObs);
}

void TFrmContasRecRec::btnObsGravarClick()
{
    const QDate vencimento = LeData(edtVencimento);
    // The new amount must be above zero and the date complete. The focus goes to the date when it
    // is the wrong one, and otherwise to the amount.
    if (!vencimento.isValid() || EdtValor->value() <= Currency()) {
        MensagemAtencao(QStringLiteral("Informe um valor correto"));
        Foca(vencimento.isValid() ? static_cast<QWidget *>(EdtValor) : edtVencimento);
        return;
    }
    try {
        AlteraParcelaReceber(m_iCodCtrAlterado, m_iSeqAlterado, EdtObs->text(), vencimento, EdtValor->value());
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao gravar o Contas a Receber"));
    }
    // Runs after a failed save too: the panel closes and the reload shows what is really stored.
    PanelObs->hide();
    Foca(DBGridARec);
    btnCarregarAbertosClick();
}

void TFrmContasRecRec::btnObsCancelarClick()
{
    // Nothing was written while the panel was open, so closing it is enough and the list is not
    // read again.
    PanelObs->hide();
    Foca(DBGridARec);
}

void TFrmContasRecRec::ExcluirLanamento1Click()
{
    const int linha = LinhaAtual();
    if (linha < 0)
        return;
    // The code is kept from before the questions and used both for the permission and for the
    // deletion, so the two are about the same instalment.
    const int ctr = QConsARec->value(linha, QStringLiteral("COD_CTR")).asInteger();
    if (!DM->Acesso(QStringLiteral("M008"), QStringLiteral("E"), ctr)) {
        MensagemAtencao(QStringLiteral("Você não tem permissão para efetuar esta operação."));
        return;
    }
    if (Pergunta(QStringLiteral("Confirma a EXCLUSÃO do Lançamento?\rCliente: ") +
                 QConsARec->value(linha, QStringLiteral("NOME_CLI")).asString() + QStringLiteral("\rValor: ") +
                 Moeda(QConsARec->value(linha, QStringLiteral("VALOR_CTR")).asCurrency()) +
                 QStringLiteral("\rVencimento: ") +
                 TextoData(QConsARec->value(linha, QStringLiteral("VENCTO_CTR")).asDate())) != IDYES)
        return;
    try {
        DesativaParcelaReceber(ctr, QConsARec->value(linha, QStringLiteral("SEQUENCIA_CTR")).asInteger());
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao excluir o Lançamento"));
    }
    // Reads the list again whether or not the deletion worked, so a row goes away only when the
    // database no longer returns it.
    PcCredChange();
}

void TFrmContasRecRec::BtnAlterarSituacaoClick()
{
    TFrmSenhaLiberaVenda senha(this);
    senha.Tag = 5;
    // The password comes first; an empty customer code then ends the action without a message.
    const bool liberada = senha.exec() == QDialog::Accepted;
    if (!liberada || EdtCodCli->text().isEmpty())
        return;
    const int cliente = EdtCodCli->text().toInt();
    QString situacao;
    try {
        situacao = SituacaoBloqueio(cliente);
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao verificar a situação do cliente"));
        return;
    }
    // An empty answer gives no state to switch from, so nothing is changed.
    if (situacao.isEmpty())
        return;
    // One button switches both ways: "N" offers to block the customer, and any other answer that
    // is not empty offers to unblock.
    const bool bloquear = situacao == QLatin1String("N");
    if (Pergunta(bloquear ? QStringLiteral("Deseja Bloquear o Cliente?") : QStringLiteral("Deseja Desbloquear o Cliente?"),
                 QStringLiteral("Atenção")) != IDYES)
        return;
    try {
        DefineBloqueio(cliente, bloquear);
        // Reached only if the database took the change, so a failure leaves the label as it was.
        if (bloquear) {
            LSit->setText(QStringLiteral("BLOQUEADO"));
            LSit->setStyleSheet(QStringLiteral("color: red;"));
        } else {
            // Emptying the text also lets the reload below work out the situation again; with
            // "BLOQUEADO" still there CarregaAbertas would leave it alone.
            LSit->clear();
            LSit->setStyleSheet(QStringLiteral("color: navy;"));
        }
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao atualizar a situação do cliente"));
    }
    btnCarregarAbertosClick();
}

// ---- Registry -----------------------------------------------------------------------

void InstalaTelaContasReceber()
{
    RegistraTela(kTela, [](QWidget *pai, const PedidoTela &p) -> QWidget * {
        auto *f = new TFrmContasRecRec(pai);
        const QString cliente = p.campos.value(QStringLiteral("EdtCodCli")).toString();
        if (!cliente.isEmpty()) {
            // Comes before the first showing, so the customer mode is not replaced by the saved
            // one when the window opens.
            f->DefineModo(TFrmContasRecRec::Cliente);
            f->EdtCodCli->setText(cliente);
            // The focus never left the field, so the check that fetches the name and the limit is
            // called by hand.
            f->EdtCodCliExit();
            // The load waits for the event loop, when the window can be up to take the messages
            // and the focus. The timer is tied to the screen, so it is dropped if the screen is
            // destroyed first.
            if (p.campos.value(QStringLiteral("CarregaAbertos")).toBool())
                QTimer::singleShot(0, f, [f] { f->btnCarregarAbertosClick(); });
        }
        return f;
    });
}

void DesinstalaTelaContasReceber()
{
    RemoveEntradaTela(kTela);
}
