/*
 * Creates, shows and changes rows of CLIENTE on a one-page form. ControlaBotoes switches the modes
 * by letter, and with them the buttons, the locking and the clearing of fields; bInclusao tells
 * Grava and ValidaCampos whether the customer is new. While editing, FocoMudou checks a field as
 * it is left, and ValidaCampos checks again before Grava writes the customer and the sale types in
 * one transaction. Phones are added after that commit, since they need the customer's code.
 * CapturaCliente fills the form from a stored row and opens it locked.
 */
#include "customers_products/screens/uCadClienteSimplificado.h"

#include "core/data/UDM.h"
#include "core/data/untFuncoesBanco.h"
#include "core/routines/Download.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/Telas.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/USenhaEspecial.h"
#include "customers_products/rules/MontaCombobox.h"
#include "customers_products/screens/ApoioTelas.h"
#include "customers_products/screens/Combos.h"
#include "customers_products/screens/UConsMunicipios.h"
#include "customers_products/screens/UDialogosProduto.h"
#include "customers_products/screens/ufraTelefones.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using pdv::db::Query;
using pdv::db::Value;

// Points to the first form that was opened. As a QPointer it turns null when that form is
// destroyed, and the next constructor may then take the place.
QPointer<TfrmCadClienteSimplificado> frmCadClienteSimplificado;

namespace {

// Entries of the state combo, found again with indexOf when a default or a stored customer is
// loaded. "EX" is the entry that brings up the country list.
const QStringList kEstados = {QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AM"), QStringLiteral("AP"),
                              QStringLiteral("BA"), QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"),
                              QStringLiteral("GO"), QStringLiteral("MA"), QStringLiteral("MG"), QStringLiteral("MS"),
                              QStringLiteral("MT"), QStringLiteral("PA"), QStringLiteral("PB"), QStringLiteral("PE"),
                              QStringLiteral("PI"), QStringLiteral("PR"), QStringLiteral("RJ"), QStringLiteral("RN"),
                              QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("RS"), QStringLiteral("SC"),
                              QStringLiteral("SE"), QStringLiteral("SP"), QStringLiteral("TO"), QStringLiteral("EX")};
// Countries of the central bank's table offered for an address abroad.
const QStringList kPaises = {
    QStringLiteral("1058 - Brasil"),   QStringLiteral("0230 - Alemanha"),       QStringLiteral("0639 - Argentina"),
    QStringLiteral("0973 - Bolívia"),  QStringLiteral("1589 - Chile"),          QStringLiteral("1600 - China"),
    QStringLiteral("2453 - Espanha"),  QStringLiteral("2496 - Estados Unidos"), QStringLiteral("2755 - França"),
    QStringLiteral("3867 - Itália"),   QStringLiteral("3999 - Japão"),          QStringLiteral("5860 - Paraguai"),
    QStringLiteral("6076 - Portugal"), QStringLiteral("8451 - Uruguai")};
// The first two letters are what TIPO_CREDITO_CLI stores, and CapturaCliente finds the entry by
// them. The order counts as well: the CREDITOCLIENTE parameter is used as an index into this list.
const QStringList kCreditos = {QStringLiteral("DN A VISTA [DINHEIRO, CARTAO, TICKET]"), QStringLiteral("PR PROMISSORIA"),
                               QStringLiteral("CH CHEQUE"), QStringLiteral("PC PROMISSORIA/CHEQUE/BOLETO"),
                               QStringLiteral("BO BOLETO BANCÁRIO"), QStringLiteral("CC CARTAO CREDITO")};
const QString kSemPermissao = QStringLiteral("Você não tem permissão para efetuar esta operação.");

// Text bound as NULL when empty.
void Texto(pdv::db::Param &p, const QString &t)
{
    if (t.isEmpty())
        p.setNull();
    else
        p.setString(t);
}

} // namespace

// Builds the page row by row, then connects the signals and fills the combos from the database. No
// customer is loaded here; FormShow chooses the starting mode.
TfrmCadClienteSimplificado::TfrmCadClienteSimplificado(QWidget *parent) : TFrmCadastroNovo(parent)
{
    setObjectName(QStringLiteral("frmCadClienteSimplificado"));
    setWindowTitle(QStringLiteral("Cadastro de Cliente Simplificado"));
    BtnSair->setProperty("Tag", 99);
    auto *g = new QGridLayout(Panel1);
    // Running grid row. The last widget of a row passes l++, so adding a field at the end of a row
    // means moving the increment with it.
    int l = 0;
    // Puts the label in the given column and the widget in the next one, so span counts from
    // coluna + 1. The label is returned for the captions that ComboFJChange rewrites or hides.
    auto campo = [&](const QString &rotulo, QWidget *w, int linha, int coluna, int span = 1) {
        auto *r = new QLabel(rotulo, Panel1);
        r->setBuddy(w);
        g->addWidget(r, linha, coluna);
        g->addWidget(w, linha, coluna + 1, 1, span);
        return r;
    };
    cod_cli = CampoTexto(Panel1, "cod_cli");
    // Not for typing: the code is set by Grava after a commit or by CapturaCliente. Empty means
    // that the customer is not stored yet, and several methods rely on that.
    cod_cli->setReadOnly(true);
    cod_cli->setProperty("Tag", 99);
    cod_cli->setStyleSheet(QStringLiteral("background: yellow;"));
    ComboFJ = CampoCombo(Panel1, "ComboFJ", {QStringLiteral("FÍSICA"), QStringLiteral("JURÍDICA")});
    EdtDataCadastro = CampoTexto(Panel1, "EdtDataCadastro");
    EdtDataCadastro->setInputMask(QStringLiteral("99/99/9999;_"));
    RDGAtivo = new GrupoOpcoes(QStringLiteral(" Ativo "), {QStringLiteral("Sim"), QStringLiteral("Não")}, 2, Panel1);
    RDGAtivo->setObjectName(QStringLiteral("RDGAtivo"));
    rdgAtacado = new GrupoOpcoes(QStringLiteral(" Atacado "), {QStringLiteral("Sim"), QStringLiteral("Não")}, 2, Panel1);
    rdgAtacado->setObjectName(QStringLiteral("rdgAtacado"));
    rdgAtacado->setItemIndex(1);
    campo(QStringLiteral("Código"), cod_cli, l, 0);
    campo(QStringLiteral("Pessoa"), ComboFJ, l, 2);
    campo(QStringLiteral("Data Cadastro"), EdtDataCadastro, l, 4);
    g->addWidget(RDGAtivo, l, 6);
    g->addWidget(rdgAtacado, l++, 7);
    EdtNome = CampoTexto(Panel1, "EdtNome", 60);
    MaiusculasAoDigitar(EdtNome);
    EdtFant = CampoTexto(Panel1, "EdtFant", 60);
    MaiusculasAoDigitar(EdtFant);
    lblNome = campo(QStringLiteral("Nome"), EdtNome, l, 0, 3);
    lblFant = campo(QStringLiteral("Apelido"), EdtFant, l++, 4, 3);
    EdtContato = CampoTexto(Panel1, "EdtContato", 70);
    EdtCNPJ = CampoTexto(Panel1, "EdtCNPJ");
    // A blank masked field still returns its punctuation, so emptiness is tested through
    // SomenteNumeros and not with isEmpty().
    EdtCNPJ->setInputMask(QStringLiteral("99.999.999/9999-99;_"));
    edtCPF = CampoTexto(Panel1, "edtCPF");
    edtCPF->setInputMask(QStringLiteral("999.999.999-99;_"));
    EdtInscEstadual = CampoTexto(Panel1, "EdtInscEstadual", 20);
    chkNaoContribuinte = new QCheckBox(QStringLiteral("Não Contriuinte"), Panel1);
    chkNaoContribuinte->setObjectName(QStringLiteral("chkNaoContribuinte"));
    edtRg = CampoTexto(Panel1, "edtRg", 20);
    campo(QStringLiteral("CNPJ"), EdtCNPJ, l, 0);
    campo(QStringLiteral("CPF"), edtCPF, l, 2);
    campo(QStringLiteral("Insc.Estadual"), EdtInscEstadual, l, 4);
    g->addWidget(chkNaoContribuinte, l, 6);
    btnCapturaCnpj = new QPushButton(QStringLiteral("Captura Dados CNPJ"), Panel1);
    btnCapturaCnpj->setObjectName(QStringLiteral("btnCapturaCnpj"));
    g->addWidget(btnCapturaCnpj, l++, 7);
    campo(QStringLiteral("RG / idEstrangeiro"), edtRg, l, 0);
    lblContato = campo(QStringLiteral("Contato"), EdtContato, l++, 2, 3);
    EdtEndRes = CampoTexto(Panel1, "EdtEndRes", 100);
    edtCompRes = CampoTexto(Panel1, "edtCompRes", 60);
    EdtNumRes = CampoTexto(Panel1, "EdtNumRes", 10);
    EdtBaiRes = CampoTexto(Panel1, "EdtBaiRes", 30);
    for (QLineEdit *e : {EdtEndRes, edtCompRes, EdtBaiRes})
        MaiusculasAoDigitar(e);
    campo(QStringLiteral("Endereço"), EdtEndRes, l, 0, 3);
    campo(QStringLiteral("Número"), EdtNumRes, l, 4);
    btnGoogleMaps = new QPushButton(QStringLiteral("Mapa"), Panel1);
    btnGoogleMaps->setObjectName(QStringLiteral("btnGoogleMaps"));
    g->addWidget(btnGoogleMaps, l++, 6);
    campo(QStringLiteral("Complemento"), edtCompRes, l, 0, 3);
    campo(QStringLiteral("Bairro"), EdtBaiRes, l++, 4, 3);
    EdtIBGE = CampoTexto(Panel1, "EdtIBGE", 7);
    // Lets only digits in, as the code is later turned into an integer for the look-up and for
    // CODIGO_IBGE.
    EdtIBGE->setValidator(new QIntValidator(0, 9999999, EdtIBGE));
    btnConsMunicipio = new QPushButton(QStringLiteral("Consultar"), Panel1);
    btnConsMunicipio->setObjectName(QStringLiteral("btnConsMunicipio"));
    EdtCidRes = CampoTexto(Panel1, "EdtCidRes");
    EdtCidRes->setReadOnly(true);
    ComboEstRes = CampoCombo(Panel1, "ComboEstRes", kEstados);
    EdtCepRes = CampoTexto(Panel1, "EdtCepRes");
    EdtCepRes->setInputMask(QStringLiteral("99999-999;_"));
    campo(QStringLiteral("IBGE"), EdtIBGE, l, 0);
    g->addWidget(btnConsMunicipio, l, 2);
    campo(QStringLiteral("Cidade"), EdtCidRes, l, 3, 2);
    campo(QStringLiteral("Estado"), ComboEstRes, l++, 6);
    pnlPais = new QFrame(Panel1);
    ComboPaisRes = CampoCombo(pnlPais, "ComboPaisRes", kPaises);
    auto *lp = new QHBoxLayout(pnlPais);
    lp->setContentsMargins(0, 0, 0, 0);
    lp->addWidget(new QLabel(QStringLiteral("Pais"), pnlPais));
    lp->addWidget(ComboPaisRes, 1);
    pnlPais->hide();
    campo(QStringLiteral("CEP"), EdtCepRes, l, 0);
    g->addWidget(pnlPais, l++, 2, 1, 4);
    EdtEmail = CampoTexto(Panel1, "EdtEmail", 100);
    MinusculasAoDigitar(EdtEmail);
    edtEmailContador = CampoTexto(Panel1, "edtEmailContador", 100);
    edtEmailNFE = CampoTexto(Panel1, "edtEmailNFE", 100);
    campo(QStringLiteral("Email"), EdtEmail, l, 0, 3);
    campo(QStringLiteral("Email NF-e/NFC-e"), edtEmailNFE, l++, 4, 3);
    campo(QStringLiteral("Email Contador"), edtEmailContador, l, 0, 3);
    EdtNasc = CampoTexto(Panel1, "EdtNasc");
    EdtNasc->setInputMask(QStringLiteral("99/99/9999;_"));
    campo(QStringLiteral("Data Nascimento"), EdtNasc, l++, 4);
    cbxClassCliente = CampoCombo(Panel1, "cbxClassCliente");
    cbxVendedor = CampoCombo(Panel1, "cbxVendedor");
    ComboCredito = CampoCombo(Panel1, "ComboCredito", kCreditos);
    campo(QStringLiteral("Classificação de Cliente"), cbxClassCliente, l, 0, 3);
    campo(QStringLiteral("Vendedor"), cbxVendedor, l++, 4, 3);
    // Credit, phones and sale types on the left; the phone list beside them.
    campo(QStringLiteral("Tipo de Credito"), ComboCredito, l, 0, 3);
    fraTelefones1 = new TfraTelefones(Panel1);
    // Takes rows l to l+2 and columns 4 to 7. The two fields that follow use ++l to fill the left
    // half of those same rows.
    g->addWidget(fraTelefones1, l, 4, 3, 4, Qt::AlignTop);
    edtTelPrincipal = CampoTexto(Panel1, "edtTelPrincipal");
    campo(QStringLiteral("Telefone(s)"), edtTelPrincipal, ++l, 0, 3);
    lstTiposVenda = new QListWidget(Panel1);
    lstTiposVenda->setObjectName(QStringLiteral("lstTiposVenda"));
    lstTiposVenda->setMaximumHeight(56);
    campo(QStringLiteral("Tipos de Venda"), lstTiposVenda, ++l, 0, 3);
    ++l;
    // The frame works directly on these two fields of the form. That is why Grava has to empty the
    // main phone before it adds numbers through the frame.
    fraTelefones1->TelefonePrincipal = edtTelPrincipal;
    fraTelefones1->CodigoCliente = cod_cli;

    // Company data capture: the registry look-up is not reachable from here.
    pnlCapturaDadosSefaz = new QFrame(Panel1);
    pnlCapturaDadosSefaz->setObjectName(QStringLiteral("pnlCapturaDadosSefaz"));
    pnlCapturaDadosSefaz->setStyleSheet(QStringLiteral("background: #c03030; color: white;"));
    edtCnpjSefaz = CampoTexto(pnlCapturaDadosSefaz, "edtCnpjSefaz");
    edtCnpjSefaz->setInputMask(QStringLiteral("00.000.000/0000-00;_"));
    EditCaptcha = CampoTexto(pnlCapturaDadosSefaz, "EditCaptcha");
    ButBuscar = new QPushButton(QStringLiteral("Capturar"), pnlCapturaDadosSefaz);
    ButBuscar->setObjectName(QStringLiteral("ButBuscar"));
    auto *lc = new QHBoxLayout(pnlCapturaDadosSefaz);
    lc->addWidget(new QLabel(QStringLiteral("Digite o CNPJ:"), pnlCapturaDadosSefaz));
    lc->addWidget(edtCnpjSefaz);
    lc->addWidget(new QLabel(QStringLiteral("Digite o Captcha"), pnlCapturaDadosSefaz));
    lc->addWidget(EditCaptcha);
    lc->addWidget(ButBuscar);
    pnlCapturaDadosSefaz->hide();
    g->addWidget(pnlCapturaDadosSefaz, l++, 0, 1, 8);
    g->setRowStretch(l, 1);

    connect(BtnNovo, &QToolButton::clicked, this, &TfrmCadClienteSimplificado::BtnNovoClick);
    connect(BtnGravar, &QToolButton::clicked, this, &TfrmCadClienteSimplificado::BtnGravarClick);
    connect(BtnCancelar, &QToolButton::clicked, this, &TfrmCadClienteSimplificado::BtnCancelarClick);
    connect(BtnAlterar, &QToolButton::clicked, this, &TfrmCadClienteSimplificado::BtnAlterarClick);
    connect(BtnExcluir, &QToolButton::clicked, this, &TfrmCadClienteSimplificado::BtnExcluirClick);
    connect(BtnConsultar, &QToolButton::clicked, this, &TfrmCadClienteSimplificado::BtnConsultarClick);
    // Also fires when code changes the index, but not when the index stays the same.
    // CarregaPadroes and CapturaCliente therefore call the slot themselves as well.
    connect(ComboFJ, &QComboBox::currentIndexChanged, this, &TfrmCadClienteSimplificado::ComboFJChange);
    connect(ComboEstRes, &QComboBox::currentIndexChanged, this, [this] {
        // Every change of state puts the country back to the first entry, Brazil. Code that sets
        // both has to set the state first.
        pnlPais->setVisible(ComboEstRes->currentText() == QLatin1String("EX"));
        ComboPaisRes->setCurrentIndex(0);
    });
    connect(btnConsMunicipio, &QPushButton::clicked, this, [this] {
        TFrmConsMunicipios f(this);
        f.Tag = 2;
        f.Chamador = this;
        f.exec();
    });
    connect(btnGoogleMaps, &QPushButton::clicked, this, [this] {
        AbreLink(QStringLiteral("https://www.google.com/maps/place/") + EdtEndRes->text() + QLatin1Char(' ') +
                 edtCompRes->text() + QLatin1Char(' ') + EdtBaiRes->text() + QLatin1Char(' ') + EdtCidRes->text());
    });
    connect(btnCapturaCnpj, &QPushButton::clicked, this, [this] {
        pnlCapturaDadosSefaz->show();
        edtCnpjSefaz->setFocus();
    });
    connect(ButBuscar, &QPushButton::clicked, this, [this] {
        if (EditCaptcha->text().trimmed().isEmpty()) {
            MensagemAviso(QStringLiteral("É necessário digitar o captcha."));
            return;
        }
        MensagemAtencao(QStringLiteral("Consulta de CNPJ indisponível nesta estação: digite os dados da empresa"));
        pnlCapturaDadosSefaz->hide();
        EdtNome->setFocus();
    });
    // clicked comes from the user and not from setChecked(), so the box can be switched off and on
    // again in here without running this handler once more.
    connect(fraTelefones1->chkTelefones, &QCheckBox::clicked, this, [this](bool marcado) {
        if (!marcado || !cod_cli->text().trimmed().isEmpty())
            return;
        // The phones need the customer saved first.
        fraTelefones1->chkTelefones->setChecked(false);
        fraTelefones1->LimpaFone();
        if (Pergunta(QStringLiteral("Cliente Não Gravado, Deseja gravar agora?")) != IDYES)
            return;
        // Saves without leaving edit mode. With bInclusao off, the next save updates the new row
        // instead of inserting a second one. The frame's click method is called directly because
        // setChecked() does not emit clicked.
        if (Grava(false)) {
            bInclusao = false;
            fraTelefones1->chkTelefones->setChecked(true);
            fraTelefones1->chkTelefonesClick();
        }
    });
    // The signal covers the whole application, so FocoMudou has to sort out the changes that
    // concern this form. The connection is kept for the destructor.
    m_foco = connect(qApp, &QApplication::focusChanged, this, &TfrmCadClienteSimplificado::FocoMudou);

    PreencheCombo(cbxClassCliente, MontaComboGenerico(QStringLiteral("CLASSIF_CLIENTE"), QStringLiteral("COD_CLA"),
                                                      QStringLiteral("NOME_CLA"), QStringLiteral("SELECIONE")));
    PreencheCombo(cbxVendedor, MontaComboGenerico(QStringLiteral("VENDEDOR"), QStringLiteral("COD_VEND"),
                                                  QStringLiteral("NOME_VEND"), QStringLiteral("TODOS")));
    // The first entries stand for no choice: ValidaCampos refuses a class whose code is 0, while a
    // seller with code 0 is saved as NULL.
    cbxClassCliente->setCurrentIndex(0);
    cbxVendedor->setCurrentIndex(0);
    if (!frmCadClienteSimplificado)
        frmCadClienteSimplificado = this;
}

TfrmCadClienteSimplificado::~TfrmCadClienteSimplificado()
{
    // Cut before the members and child widgets go, because a focus change during destruction would
    // otherwise reach FocoMudou in a half-destroyed form.
    disconnect(m_foco);
}

// Asks for one operation on screen C032: "I" to insert, "A" to change, "E" to delete. The
// customer's code goes along, or -1 while there is none. A refusal has already been told to the
// user when this returns false.
bool TfrmCadClienteSimplificado::Direito(const QString &tipo)
{
    const int codigo = cod_cli->text().trimmed().isEmpty() ? -1 : StrParaInteiro(cod_cli->text());
    if (DM->Acesso(QStringLiteral("C032"), tipo, codigo))
        return true;
    MensagemAtencao(kSemPermissao);
    return false;
}

// The code field is switched back on after the general locking, so it stays enabled in each mode;
// being read-only it still cannot be typed in.
void TfrmCadClienteSimplificado::Habilita(bool sim)
{
    HabilitaCampos(Panel1, sim);
    cod_cli->setEnabled(true);
    EdtCidRes->setEnabled(sim);
}

// N is a new customer, A a change, G a stored or loaded one, C cancelled and E deleted. N, C and E
// empty the form; A and G keep what is shown. Only N and A unlock the fields. In G, for example,
// Novo, Alterar, Excluir and Consultar are on while Gravar and Cancelar are off.
void TfrmCadClienteSimplificado::ControlaBotoes(const QString &modo)
{
    const bool edita = modo == QLatin1String("N") || modo == QLatin1String("A");
    if (modo == QLatin1String("N") || modo == QLatin1String("C") || modo == QLatin1String("E")) {
        LimpaCampos(Panel1);
        // The list on screen and the codes behind it are cleared together, as AdicionaTipoVenda
        // fills both.
        cdsCliTpv.clear();
        lstTiposVenda->clear();
        fraTelefones1->LimpaFone();
    }
    Habilita(edita);
    BtnNovo->setEnabled(!edita);
    // BtnGravar doubles as the sign that the form is being edited: ComboFJChange and FocoMudou
    // read its state. It has to be set before CarregaPadroes runs below.
    BtnGravar->setEnabled(edita);
    BtnCancelar->setEnabled(edita);
    BtnAlterar->setEnabled(modo == QLatin1String("G"));
    BtnExcluir->setEnabled(modo == QLatin1String("A") || modo == QLatin1String("G"));
    BtnConsultar->setEnabled(modo != QLatin1String("A"));
    if (modo == QLatin1String("N")) {
        fraTelefones1->Habilita(false, false);
        CarregaPadroes();
    } else if (modo == QLatin1String("A")) {
        fraTelefones1->Habilita(true, false);
    } else if (modo != QLatin1String("G")) {
        // G is left out on purpose of this branch: CapturaCliente sets the phone frame before it
        // arrives there, and that setting has to survive.
        fraTelefones1->Habilita(false, false);
    }
}

// Keeps cdsCliTpv, which Grava writes, in step with the visible list. Codes of 0 or less and codes
// already present are ignored, so "3,5,3" ends up as 3 and 5.
void TfrmCadClienteSimplificado::AdicionaTipoVenda(int codigo)
{
    if (codigo <= 0)
        return;
    for (const auto &t : cdsCliTpv)
        if (t.first == codigo)
            return;
    const QString nome = DM->RetornaStringTabela(QStringLiteral("NOME_TPV"), QStringLiteral("TIPO_VENDA"),
                                                 QStringLiteral("COD_TPV"), codigo);
    cdsCliTpv.append({codigo, nome});
    lstTiposVenda->addItem(QString::number(codigo) + QStringLiteral(" - ") + nome);
}

// Fills a new customer from the company's parameters. It expects the fields already cleared and
// unlocked and the buttons already set, which ControlaBotoes does before calling it.
void TfrmCadClienteSimplificado::CarregaPadroes()
{
    // Empty parts are skipped and spaces trimmed, so "1, 4,,7" adds 1, 4 and 7.
    for (const QString &c : ParametroEmpresa("TPV_AUTORIZADOS_CLI").split(QLatin1Char(','), Qt::SkipEmptyParts))
        AdicionaTipoVenda(StrParaInteiro(c.trimmed()));
    EdtIBGE->setText(ParametroEmpresa("CLIENTE_CIDADE_PADRAO"));
    if (!EdtIBGE->text().isEmpty()) {
        const QString cidade = DM->RetornaStringTabela(QStringLiteral("DESCRICAO"), QStringLiteral("MUNICIPIOS"),
                                                       QStringLiteral("CODIGO_MUNICIPIO"), StrParaInteiro(EdtIBGE->text()));
        // Cut to 30 characters, the same length that Grava binds to CIDRES_CLI.
        EdtCidRes->setText(cidade.left(30));
    }
    // The parameter is a position in kCreditos and not a two-letter code: 3 selects "PC
    // PROMISSORIA/CHEQUE/BOLETO".
    ComboCredito->setCurrentIndex(StrParaInteiro(ParametroEmpresa("CREDITOCLIENTE")));
    PosicionaCombo(StrParaInteiro(ParametroEmpresa("COD_CLASS_CLI_PADRAO")), 4, cbxClassCliente);
    cbxVendedor->setCurrentIndex(0);
    const QString atacado = ParametroEmpresa("CLIENTE_ATACADO");
    // "S" and "N" fix the answer and lock the group. With any other value the choice starts at
    // "Não" and stays open to the user.
    rdgAtacado->setItemIndex(atacado == QLatin1String("S") ? 0 : 1);
    rdgAtacado->setEnabled(atacado != QLatin1String("S") && atacado != QLatin1String("N"));
    EdtDataCadastro->setText(DataHoraAtual().date().toString(QStringLiteral("dd/MM/yyyy")));
    ComboFJ->setCurrentIndex(0);
    // Called by hand because the line above raises no signal when the combo was already at the
    // first entry.
    ComboFJChange();
    RDGAtivo->setItemIndex(0);
    ComboEstRes->setCurrentIndex(kEstados.indexOf(QStringLiteral("GO")));
    ComboFJ->setFocus();
}

// Tag 0 opens the form for a new customer. Another value means that CapturaCliente has filled it,
// and the form only goes to mode G.
void TfrmCadClienteSimplificado::FormShow()
{
    TFrmCadastroNovo::FormShow();
    if (Tag == 0) {
        bInclusao = true;
        // Without the right to insert, the form still opens, but empty and locked, and the search
        // stays available.
        if (DM->Acesso(QStringLiteral("C032"), QStringLiteral("I"), -1)) {
            ControlaBotoes(QStringLiteral("N"));
        } else {
            MensagemAtencao(kSemPermissao);
            ControlaBotoes(QStringLiteral("C"));
        }
    } else {
        ControlaBotoes(QStringLiteral("G"));
    }
}

void TfrmCadClienteSimplificado::BtnNovoClick()
{
    bInclusao = true;
    if (!Direito(QStringLiteral("I")))
        return;
    ControlaBotoes(QStringLiteral("N"));
}

// The right is asked for the customer on screen. Turning bInclusao off makes Grava update the row
// and makes ValidaCampos pass over its document checks.
void TfrmCadClienteSimplificado::BtnAlterarClick()
{
    if (!Direito(QStringLiteral("A")))
        return;
    bInclusao = false;
    ControlaBotoes(QStringLiteral("A"));
    EdtNome->setFocus();
}

// Mode C empties the form, so a customer that was being changed is not shown again with the stored
// values; he has to be searched once more.
void TfrmCadClienteSimplificado::BtnCancelarClick()
{
    ControlaBotoes(QStringLiteral("C"));
}

// Works in its own transaction, and the form is emptied only when ExcluiRegistro reports success.
// tr is declared before q, so the query is destroyed first.
void TfrmCadClienteSimplificado::BtnExcluirClick()
{
    if (!Direito(QStringLiteral("E")))
        return;
    pdv::db::Transaction tr(&DM->IBDatabase);
    Query q(&DM->IBDatabase, &tr);
    if (ExcluiRegistro(Panel1, QStringLiteral("CLIENTE"), cod_cli, QStringLiteral("ATIVO_CLI"), tr, q))
        ControlaBotoes(QStringLiteral("E"));
}

void TfrmCadClienteSimplificado::BtnConsultarClick()
{
    AbreConsulta(QStringLiteral("TFrmConsCli"), 54, this, this);
}

// Adapts the form to a person or a company. The document of the other kind is cleared, so a saved
// row does not carry both, and the contact is cleared on every call. Whoever loads a customer has
// to call this before filling those fields. A document field opens only while BtnGravar is
// enabled.
void TfrmCadClienteSimplificado::ComboFJChange()
{
    const bool juridica = ComboFJ->currentIndex() == 1;
    lblNome->setText(juridica ? QStringLiteral("Razão Social") : QStringLiteral("Nome"));
    lblFant->setText(juridica ? QStringLiteral("Nome Fantasia") : QStringLiteral("Apelido"));
    EdtCNPJ->setEnabled(juridica && BtnGravar->isEnabled());
    edtCPF->setEnabled(!juridica && BtnGravar->isEnabled());
    (juridica ? edtCPF : EdtCNPJ)->clear();
    EdtContato->clear();
    EdtContato->setVisible(juridica);
    lblContato->setVisible(juridica);
    btnCapturaCnpj->setVisible(juridica);
}

// True means that the field may be left. An empty document passes here, since whether it is
// required is decided in ValidaCampos. Otherwise the check digits are tested first and then
// whether another customer has the same number.
bool TfrmCadClienteSimplificado::VerificaDocumento(QLineEdit *campo, bool cpf)
{
    // Takes away the red of an earlier failure before the new check.
    campo->setStyleSheet(QString());
    const QString digitos = SomenteNumeros(campo->text());
    if (digitos.isEmpty())
        return true;
    const bool fisica = ComboFJ->currentIndex() == 0;
    if (cpf && fisica && !ValidaCPF(digitos)) {
        campo->setStyleSheet(QStringLiteral("background: red;"));
        MensagemAtencao(QStringLiteral("CPF Inválido"));
        return false;
    }
    if (!cpf && !fisica && !ValidaCNPJ(digitos)) {
        MensagemAtencao(QStringLiteral("CNPJ Inválido"));
        return false;
    }
    // Documents are stored with their punctuation, as Grava writes the masked text, so the digits
    // are formatted before they are compared with the column.
    const QString formatado = cpf ? FormataCPF(digitos) : FormataCNPJ(digitos);
    try {
        ReiniciaLeitura(DM->IBTransaction);
        Query q(&DM->IBDatabase, &DM->IBTransaction);
        q.setSQL(QStringLiteral("SELECT FIRST 1 COD_CLI FROM CLIENTE WHERE COD_CLI <> :CODCLI AND ") +
                 (cpf ? QStringLiteral("CPF_CLI") : QStringLiteral("CNPJ_CLI")) + QStringLiteral(" = :DOC"));
        // For a customer not yet stored, -1 excludes no real code and every row is compared. For a
        // stored one, his own row is left out.
        q.paramByName(QStringLiteral("CODCLI")).setInteger(cod_cli->text().trimmed().isEmpty() ? -1 : StrParaInteiro(cod_cli->text()));
        q.paramByName(QStringLiteral("DOC")).setString(formatado.isEmpty() ? campo->text() : formatado);
        q.open();
        const QString outro = q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("COD_CLI")).asString();
        // Committed before any message or password request; the other customer's code has already
        // been copied out.
        DM->IBTransaction.commit();
        if (!outro.isEmpty()) {
            MensagemAtencao((cpf ? QStringLiteral("Cpf cadastrado no cliente [") : QStringLiteral("Cnpj cadastrado no cliente [")) +
                            outro + QLatin1Char(']'));
            // A duplicate may be accepted with a release, so its answer decides whether the field
            // can be left.
            return PedeSenhaEspecial(QStringLiteral("A00022"));
        }
    } catch (const std::exception &) {
        // When the look-up fails the user is told, and the method goes on to return true: the
        // focus is not held on the field by a database error.
        DM->IBTransaction.rollbackQuietly();
        MensagemAtencao(cpf ? QStringLiteral("Erro ao verificar se já existe cpf")
                            : QStringLiteral("Erro ao verificar se já existe cnpj"));
    }
    return true;
}

// Serves as the exit event of every field in Panel1, since one handler sees the focus go from one
// widget to another. Checks run for the name, CPF, CNPJ and IBGE code; a failed one sends the
// focus back.
void TfrmCadClienteSimplificado::FocoMudou(QWidget *antes, QWidget *agora)
{
    // Nothing is checked when the focus came from outside the panel, while the form is hidden or
    // while it is not being edited.
    if (!antes || !isVisible() || !Panel1->isAncestorOf(antes) || !BtnGravar->isEnabled())
        return;
    // Going to the tool bar skips the checks, so Cancelar can be reached from a field with a wrong
    // value. A save is checked by ValidaCampos instead.
    if (agora && (agora == ToolBar1 || ToolBar1->isAncestorOf(agora)))
        return;
    // Queued, because this runs in the middle of a focus change; the field takes the focus back
    // once control returns to the event loop.
    auto volta = [](QWidget *w) { QMetaObject::invokeMethod(w, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection); };
    // The name is offered as nickname when that field is entered empty, and the user can still
    // overwrite it.
    if (agora == EdtFant && EdtFant->text().isEmpty())
        EdtFant->setText(EdtNome->text());
    if (antes == EdtNome) {
        if (EdtNome->text().trimmed().isEmpty()) {
            MensagemAtencao(QStringLiteral("Nome Obrigatório"));
            return volta(EdtNome);
        }
        // A name shared with another customer is looked for only while a new one is being entered.
        if (!bInclusao)
            return;
        try {
            ReiniciaLeitura(DM->IBTransaction);
            Query q(&DM->IBDatabase, &DM->IBTransaction);
            q.setSQL(QStringLiteral("SELECT COD_CLI, NOME_CLI FROM CLIENTE WHERE NOME_CLI = :NOMECLI and COD_CLI <> :CODCLI"));
            q.paramByName(QStringLiteral("NOMECLI")).setString(EdtNome->text().trimmed());
            q.paramByName(QStringLiteral("CODCLI")).setInteger(cod_cli->text().trimmed().isEmpty() ? -1 : StrParaInteiro(cod_cli->text()));
            q.open();
            const bool existe = !q.isEmpty();
            DM->IBTransaction.commit();
            // Going on with a repeated name takes both the release and a yes. When the release is
            // refused, the question is not asked.
            if (existe && (!PedeSenhaEspecial(QStringLiteral("A00021")) ||
                           Pergunta(QStringLiteral("Cliente Cadastrado, deseja continuar?")) != IDYES))
                return volta(EdtNome);
        } catch (const std::exception &) {
            // A failed search for the name only ends the transaction; the user can go on.
            DM->IBTransaction.rollbackQuietly();
        }
    } else if (antes == edtCPF) {
        if (!VerificaDocumento(edtCPF, true))
            volta(edtCPF);
    } else if (antes == EdtCNPJ) {
        if (!VerificaDocumento(EdtCNPJ, false))
            volta(EdtCNPJ);
    } else if (antes == EdtIBGE && !EdtIBGE->text().trimmed().isEmpty()) {
        const int codigo = StrParaInteiro(EdtIBGE->text());
        const QString cidade = DM->RetornaStringTabela(QStringLiteral("DESCRICAO"), QStringLiteral("MUNICIPIOS"),
                                                       QStringLiteral("CODIGO_MUNICIPIO"), codigo);
        // An unknown municipality keeps the focus on the code and leaves city and state as they
        // were.
        if (cidade.isEmpty()) {
            MensagemAtencao(QStringLiteral("Cidade não Cadastrada"));
            return volta(EdtIBGE);
        }
        EdtCidRes->setText(cidade.left(30));
        const int i = IndiceEstado(ComboEstRes, DM->RetornaStringTabela(QStringLiteral("UF"), QStringLiteral("MUNICIPIOS"),
                                                                         QStringLiteral("CODIGO_MUNICIPIO"), codigo)
                                                    .trimmed());
        // IndiceEstado may find no entry for the state; the current choice then stays. A real
        // change also runs the handler that shows or hides the country.
        if (i >= 0)
            ComboEstRes->setCurrentIndex(i);
    }
}

// Stops at the first failure, tells it and puts the focus on the field concerned. It runs before
// each save and does not depend on what FocoMudou has already checked, since that can be passed by
// through the tool bar.
bool TfrmCadClienteSimplificado::ValidaCampos()
{
    // Always returns false, so a check can report and leave in one statement. The field is null
    // for missing settings, which have no field on this form.
    auto falha = [](const QString &texto, QWidget *campo) {
        MensagemAtencao(texto);
        if (campo)
            campo->setFocus();
        return false;
    };
    const QString ie = EdtInscEstadual->text().trimmed();
    // An empty registration is accepted; a typed one is checked against the rules of the state
    // chosen in the combo.
    if (!ie.isEmpty() && !ValidaInscricaoEstadual(ie, ComboEstRes->currentText()))
        return falha(QStringLiteral("Inscrição Estadual inválida para ") + ComboEstRes->currentText(), EdtInscEstadual);
    if (CodigoCombo(cbxClassCliente) == 0)
        return falha(QStringLiteral("Classificação Obrigatória "), cbxClassCliente);
    const bool fisica = ComboFJ->currentIndex() == 0;
    // Presence, check digits and duplicates of the document are tested for new customers; a change
    // of a stored one passes over this block.
    if (bInclusao) {
        QLineEdit *doc = fisica ? edtCPF : EdtCNPJ;
        const QString digitos = SomenteNumeros(doc->text());
        if (digitos.isEmpty()) {
            // Without a document the customer is accepted only when the company's setting is "S".
            // The message names the document that fits the kind of person.
            if (DM->RetornaStringTabela(QStringLiteral("CADASTRAR_CLIENTE_SEM_CPF"), QStringLiteral("EMPRESA"),
                                        QStringLiteral("COD_EMP"), iCodEmpresa)
                    .trimmed() != QLatin1String("S"))
                return falha(fisica ? QStringLiteral("Para pessoa fisica, obrigatório CPF")
                                    : QStringLiteral("Para pessoa juridica, obrigatório CNPJ"),
                             doc);
        } else {
            // A wrong number never reaches the database, whatever the field exit did.
            if (fisica ? !ValidaCPF(digitos) : !ValidaCNPJ(digitos))
                return falha(fisica ? QStringLiteral("CPF Inválido") : QStringLiteral("CNPJ Inválido"), doc);
            // Unless the parameter is "S", a number that belongs to another customer stops the
            // save. No release is asked at this point, unlike on leaving the field.
            if (ParametroEmpresa("CLIENTE_DUPL_CPF_CNPJ") != QLatin1String("S")) {
                ReiniciaLeitura(DM->IBTransaction);
                Query q(&DM->IBDatabase, &DM->IBTransaction);
                q.setSQL(QStringLiteral("SELECT FIRST 1 COD_CLI FROM CLIENTE WHERE ") +
                         (fisica ? QStringLiteral("CPF_CLI") : QStringLiteral("CNPJ_CLI")) +
                         QStringLiteral(" = :DOC AND COD_CLI <> :CODCLI"));
                q.paramByName(QStringLiteral("DOC")).setString(fisica ? FormataCPF(digitos) : FormataCNPJ(digitos));
                q.paramByName(QStringLiteral("CODCLI")).setInteger(cod_cli->text().trimmed().isEmpty() ? -1 : StrParaInteiro(cod_cli->text()));
                q.open();
                const QString outro = q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("COD_CLI")).asString();
                DM->IBTransaction.commit();
                if (!outro.isEmpty())
                    return falha((fisica ? QStringLiteral("CPF ja cadastrado no cliente [")
                                         : QStringLiteral("CNPJ ja cadastrado no cliente [")) +
                                     outro + QLatin1Char(']'),
                                 doc);
            }
        }
    }
    // Grava puts this value into COD_CON of a new row, so it is required before anything is
    // written.
    if (ParametroEmpresa("COD_CONVENIO_PADRAO").isEmpty())
        return falha(QStringLiteral("Convênio Padrão não Configurado\rVá em Configurações Gerais/Pré-Cadastro/Cliente"),
                     nullptr);
    if (ParametroEmpresa("CREDITOCLIENTE").isEmpty())
        return falha(QStringLiteral("Tipo de Crédito Padrão não Configurado\rVá em Configurações Gerais/Pré-Cadastro/Cliente"),
                     nullptr);
    if (EdtNome->text().trimmed().isEmpty())
        return falha(QStringLiteral("Digite o Nome do Cliente"), EdtNome);
    // An empty nickname is no error: it takes the name, which was found to be filled just above.
    if (EdtFant->text().trimmed().isEmpty())
        EdtFant->setText(EdtNome->text().trimmed());
    return true;
}

void TfrmCadClienteSimplificado::BtnGravarClick()
{
    Grava(true);
}

// Returns true once the customer is committed. With mudaModo false the form stays in edit mode,
// which the phone check box needs to go on working after the save.
bool TfrmCadClienteSimplificado::Grava(bool mudaModo)
{
    // A missing code also counts as new, whatever bInclusao says, because an UPDATE would have no
    // row to find.
    const bool novo = bInclusao || cod_cli->text().trimmed().isEmpty();
    if (novo && !DM->Acesso(QStringLiteral("C032"), QStringLiteral("I"), -1)) {
        MensagemAtencao(kSemPermissao);
        return false;
    }
    if (!ValidaCampos())
        return false;
    // FocoMudou ignores moves to the tool bar, so leaving the last field here does not start its
    // check again in the middle of the save.
    ToolBar1->setFocus();
    pdv::db::Transaction tr(&DM->IBDatabase);
    int codigo = StrParaInteiro(cod_cli->text());
    try {
        tr.startTransaction();
        Query q(&DM->IBDatabase, &tr);
        // Looks the parameter up in q's current statement, so setSQL() has to come before any use
        // of it.
        auto p = [&](const char *nome) -> pdv::db::Param & { return q.paramByName(QString::fromLatin1(nome)); };
        // Binds the columns that INSERT and UPDATE have in common. The parameter names equal the
        // names in colunas, except CODCLI; a new column has to be added in both places.
        auto valores = [&](int cod) {
            const bool fisica = ComboFJ->currentIndex() == 0;
            const QString estado = ComboEstRes->currentIndex() < 0 ? QString() : ComboEstRes->currentText();
            p("CODCLI").setInteger(cod);
            p("FJ_CLI").setString(fisica ? QStringLiteral("F") : QStringLiteral("J"));
            p("NOME_CLI").setString(EdtNome->text().trimmed().toUpper());
            p("COD_CLA").setInteger(CodigoCombo(cbxClassCliente));
            Texto(p("ENDRES_CLI"), EdtEndRes->text().trimmed());
            Texto(p("COMPRES_CLI"), edtCompRes->text().trimmed());
            Texto(p("BAIRES_CLI"), EdtBaiRes->text().trimmed());
            Texto(p("CIDRES_CLI"), EdtCidRes->text().trimmed().left(30));
            Texto(p("ESTRES_CLI"), estado);
            // A blank mask would still give its "-", so a CEP without digits is stored as empty
            // text. The documents below are treated the same way.
            p("CEPRES_CLI").setString(SomenteNumeros(EdtCepRes->text()).isEmpty() ? QString() : EdtCepRes->text());
            p("DOC_CLI").setString(edtRg->text().trimmed());
            const QDate nasc = DataDigitada(EdtNasc->text());
            if (nasc.isValid())
                p("NASCIMENTO_CLI").setDate(nasc);
            else
                p("NASCIMENTO_CLI").setNull();
            const QString cnpj = SomenteNumeros(EdtCNPJ->text()), cpf = SomenteNumeros(edtCPF->text());
            p("CNPJ_CLI").setString(cnpj.isEmpty() ? QString() : EdtCNPJ->text());
            p("CPF_CLI").setString(cpf.isEmpty() ? QString() : edtCPF->text());
            p("ATIVO_CLI").setString(RDGAtivo->ItemIndex() == 1 ? QStringLiteral("N") : QStringLiteral("S"));
            const int vendedor = CodigoCombo(cbxVendedor);
            if (vendedor == 0)
                p("COD_VEND").setNull();
            else
                p("COD_VEND").setInteger(vendedor);
            const QDate cadastro = DataDigitada(EdtDataCadastro->text());
            // A registration date that is empty or impossible is replaced by today's.
            p("DATACADASTRO_CLI").setDate(cadastro.isValid() ? cadastro : DataHoraAtual().date());
            Texto(p("NOME_FANTASIA"), EdtFant->text().trimmed().toUpper());
            Texto(p("CONTATO_CLI"), EdtContato->text().trimmed());
            // Only the code is stored: "CH CHEQUE" becomes "CH".
            p("TIPO_CREDITO_CLI").setString(ComboCredito->currentText().left(2));
            p("INSC_ESTADUAL").setString(EdtInscEstadual->text().trimmed());
            if (EdtIBGE->text().trimmed().isEmpty())
                p("CODIGO_IBGE").setNull();
            else
                p("CODIGO_IBGE").setInteger(StrParaInteiro(EdtIBGE->text()));
            // The list is used only for the state "EX", where "0639 - Argentina" gives "0639". Any
            // other state is stored with Brazil's code, 1058.
            p("PAISRES_CLI").setString(estado == QLatin1String("EX") ? ComboPaisRes->currentText().left(4)
                                                                      : QStringLiteral("1058"));
            p("NUMRES_CLI").setString(EdtNumRes->text().trimmed());
            Texto(p("EMAIL_CLI"), EdtEmail->text().trimmed().toLower());
            p("PERMITE_ATACADO_CLI").setString(rdgAtacado->ItemIndex() == 0 ? QStringLiteral("S") : QStringLiteral("N"));
            p("EMAIL_CONTADOR_CLI").setString(edtEmailContador->text().trimmed());
            p("COD_USU_ALT").setInteger(iCodUsuario);
            p("DATA_HORA_ALT").setDateTime(DataHoraAtual());
            p("NAO_CONTRIBUINTE").setString(chkNaoContribuinte->isChecked() ? QStringLiteral("S") : QStringLiteral("N"));
            p("EMAIL_NFE").setString(edtEmailNFE->text().trimmed());
        };
        // Both statements are built by splitting this text at comma plus space, so that exact
        // separator has to be kept, also where two literals join. The names serve as columns and
        // as parameters alike.
        const QString colunas = QStringLiteral(
            "FJ_CLI, NOME_CLI, COD_CLA, ENDRES_CLI, COMPRES_CLI, BAIRES_CLI, CIDRES_CLI, ESTRES_CLI, CEPRES_CLI, DOC_CLI, "
            "NASCIMENTO_CLI, CNPJ_CLI, CPF_CLI, ATIVO_CLI, COD_VEND, DATACADASTRO_CLI, NOME_FANTASIA, CONTATO_CLI, "
            "TIPO_CREDITO_CLI, INSC_ESTADUAL, CODIGO_IBGE, PAISRES_CLI, NUMRES_CLI, EMAIL_CLI, PERMITE_ATACADO_CLI, "
            "EMAIL_CONTADOR_CLI, COD_USU_ALT, DATA_HORA_ALT, NAO_CONTRIBUINTE, EMAIL_NFE");
        if (novo) {
            // The first main phone also stays on the row, as the look-ups search it there.
            const QString principal =
                SomenteNumeros(RemoveEspacos(edtTelPrincipal->text()).replace(QLatin1Char('/'), QLatin1Char(',')).section(QLatin1Char(','), 0, 0));
            // Gives ", :FJ_CLI, :NOME_CLI" and so on; the leading comma joins on to :CODCLI in the
            // statement.
            QString valoresSql;
            for (const QString &c : colunas.split(QStringLiteral(", ")))
                valoresSql += QStringLiteral(", :") + c;
            // The constants at the end follow the order of the extra columns: three times 'N',
            // then six zeros. A new customer therefore starts without limit control, not blocked
            // and with both limits at 0, the columns the situation screen reads.
            const QString sql = QStringLiteral("INSERT INTO CLIENTE (COD_CLI, ") + colunas +
                                QStringLiteral(", TELRES_CLI, IMP_SALDO_PENDENTE_CLI, CONTROLAR_LIMITE, BLOQUEADO_CLI, "
                                               "RENDA_CLI, LIMITE_CLI, LIMITE_CHEQUE, RENDA_CONJUGE, MENSALIDADE_VALOR, "
                                               "MENSALIDADE_DIA_VENCIMENTO, COD_CON) VALUES (:CODCLI") +
                                valoresSql +
                                QStringLiteral(", :TELRES_CLI, 'N', 'N', 'N', 0, 0, 0, 0, 0, 0, :COD_CON)");
            const int convenio = StrParaInteiro(ParametroEmpresa("COD_CONVENIO_PADRAO"));
            // The lambda sets the statement and binds every value again from the code it is given,
            // so each call is complete in itself. The code returned is the one used for the sale
            // types and the phones.
            codigo = GravaComProximoCodigo(tr, QStringLiteral("CLIENTE"), QStringLiteral("COD_CLI"), {}, [&](int cod) {
                q.setSQL(sql);
                valores(cod);
                // For "3333-1111/9999-2222" this is "33331111": the part before the first
                // separator, digits only, cut to 20 characters.
                Texto(p("TELRES_CLI"), principal.left(20));
                p("COD_CON").setInteger(convenio);
                q.execSQL();
            });
        } else {
            QString troca;
            // Gives "FJ_CLI = :FJ_CLI, NOME_CLI = :NOME_CLI" and so on, with a comma only from the
            // second column on.
            for (const QString &c : colunas.split(QStringLiteral(", ")))
                troca += (troca.isEmpty() ? QString() : QStringLiteral(", ")) + c + QStringLiteral(" = :") + c;
            // The stored phone columns are not on this screen and keep their values.
            q.setSQL(QStringLiteral("UPDATE CLIENTE SET ") + troca + QStringLiteral(" WHERE COD_CLI = :CODCLI"));
            valores(codigo);
            q.execSQL();
        }
        // The sale types are replaced as a whole, in the same transaction as the customer. An
        // empty list touches nothing, so types stored earlier remain.
        if (!cdsCliTpv.isEmpty()) {
            q.setSQL(QStringLiteral("DELETE FROM CLIENTE_TIPO_VENDA WHERE COD_CLI = :CODCLI"));
            q.paramByName(QStringLiteral("CODCLI")).setInteger(codigo);
            q.execSQL();
            QStringList codigos;
            for (const auto &t : cdsCliTpv) {
                q.setSQL(QStringLiteral("INSERT INTO CLIENTE_TIPO_VENDA(COD_CLI, COD_TPV) VALUES (:CODCLI, :CODTPV);"));
                q.paramByName(QStringLiteral("CODCLI")).setInteger(codigo);
                q.paramByName(QStringLiteral("CODTPV")).setInteger(t.first);
                q.execSQL();
                codigos << QString::number(t.first);
            }
            q.setSQL(QStringLiteral("UPDATE CLIENTE SET COD_TPV = :CODTPV WHERE COD_CLI = :CODCLI"));
            // The codes also go on the customer's row as a list such as "1,4,7"; CapturaCliente
            // reads them back from there.
            q.paramByName(QStringLiteral("CODTPV")).setString(codigos.join(QLatin1Char(',')));
            q.paramByName(QStringLiteral("CODCLI")).setInteger(codigo);
            q.execSQL();
        }
        tr.commit();
    } catch (const std::exception &e) {
        // Customer and sale types are undone together. The form keeps its mode and its contents,
        // so the user can correct and save again.
        tr.rollbackQuietly();
        MensagemAtencao(QStringLiteral("Erro ao Gravar o Cliente\r") + QString::fromUtf8(e.what()));
        return false;
    }
    // Shown only after the commit. From here on the form counts as holding a stored customer.
    cod_cli->setText(QString::number(codigo));
    // Each number of the main phone ("/" or "," between them) becomes a phone of the customer.
    const QString fones = RemoveEspacos(edtTelPrincipal->text()).replace(QLatin1Char('/'), QLatin1Char(','));
    if (!fones.isEmpty()) {
        // Emptied first: the phone list would otherwise take the whole
        // field as one more number.
        edtTelPrincipal->clear();
        // The customer is already committed, so trouble with a phone no longer undoes him. For
        // "3333-1111/9999-2222" the loop below adds two phones, each through the frame's own add
        // button.
        fraTelefones1->edtCodCli->setText(QString::number(codigo));
        for (const QString &f : fones.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            fraTelefones1->edtFone->setText(f);
            fraTelefones1->addTag = 1;
            fraTelefones1->BtnAddForClick();
        }
        fraTelefones1->edtFone->clear();
    }
    if (mudaModo)
        ControlaBotoes(QStringLiteral("G"));
    return true;
}

// Loads one customer and shows him locked in mode G. The order matters: clear first, then the kind
// of person, then the other fields, because ComboFJChange empties some of them.
void TfrmCadClienteSimplificado::CapturaCliente(int iCodCli)
{
    const Registro r(QStringLiteral("CLIENTE"), QStringLiteral("COD_CLI"), iCodCli);
    // An unknown code leaves the form exactly as it was.
    if (r.vazio())
        return;
    // Keeps FormShow, called at the end, from starting a new customer over the loaded data.
    Tag = 1;
    LimpaCampos(Panel1);
    cdsCliTpv.clear();
    lstTiposVenda->clear();
    auto s = [&](const char *c) { return r.texto(c); };
    auto data = [&](const char *c) {
        const Value v = r(c);
        return v.isNull() ? QString() : v.asDate().toString(QStringLiteral("dd/MM/yyyy"));
    };
    bInclusao = false;
    cod_cli->setText(s("COD_CLI"));
    ComboFJ->setCurrentIndex(s("FJ_CLI") == QLatin1String("F") ? 0 : 1);
    // Run before the documents and the contact are filled, since it clears the contact and the
    // document of the other kind. The call is explicit because the combo may already have had this
    // index.
    ComboFJChange();
    // Replaces the captions ComboFJChange has just set, so it has to come after it.
    lblNome->setText(ComboFJ->currentIndex() == 0 ? QStringLiteral("Nome(*)") : QStringLiteral("Razão Social(*)"));
    EdtNome->setText(s("NOME_CLI"));
    PosicionaCombo(r("COD_CLA").asInteger(), 4, cbxClassCliente);
    EdtEndRes->setText(s("ENDRES_CLI"));
    edtCompRes->setText(s("COMPRES_CLI"));
    EdtBaiRes->setText(s("BAIRES_CLI"));
    EdtCidRes->setText(s("CIDRES_CLI"));
    // Set before the country, as a change of state puts the country back to Brazil. An unknown
    // state gives -1, which leaves the combo without a choice; Grava then stores NULL.
    ComboEstRes->setCurrentIndex(kEstados.indexOf(s("ESTRES_CLI")));
    for (int i = 0; i < ComboPaisRes->count(); ++i)
        if (ComboPaisRes->itemText(i).left(4) == s("PAISRES_CLI"))
            ComboPaisRes->setCurrentIndex(i);
    EdtCepRes->setText(s("CEPRES_CLI"));
    edtTelPrincipal->setText(s("TELRES_CLI"));
    EdtCNPJ->setText(s("CNPJ_CLI"));
    edtCPF->setText(s("CPF_CLI"));
    edtRg->setText(s("DOC_CLI"));
    EdtInscEstadual->setText(s("INSC_ESTADUAL"));
    chkNaoContribuinte->setChecked(s("NAO_CONTRIBUINTE") == QLatin1String("S"));
    RDGAtivo->setItemIndex(s("ATIVO_CLI") == QLatin1String("S") ? 0 : 1);
    PosicionaCombo(r("COD_VEND").asInteger(), 4, cbxVendedor);
    EdtDataCadastro->setText(data("DATACADASTRO_CLI"));
    EdtFant->setText(s("NOME_FANTASIA"));
    EdtContato->setText(s("CONTATO_CLI"));
    // Setting the text does not pass through FocoMudou's check, so the city and state read from
    // the row stay as stored.
    EdtIBGE->setText(s("CODIGO_IBGE"));
    EdtNumRes->setText(s("NUMRES_CLI"));
    EdtEmail->setText(s("EMAIL_CLI"));
    edtEmailNFE->setText(s("EMAIL_NFE"));
    edtEmailContador->setText(s("EMAIL_CONTADOR_CLI"));
    EdtNasc->setText(data("NASCIMENTO_CLI"));
    rdgAtacado->setItemIndex(s("PERMITE_ATACADO_CLI") == QLatin1String("S") ? 0 : 1);
    for (int i = 0; i < kCreditos.size(); ++i)
        if (kCreditos[i].left(2) == s("TIPO_CREDITO_CLI"))
            ComboCredito->setCurrentIndex(i);
    // The list on the row is the source here; the names are looked up again for each code.
    for (const QString &c : s("COD_TPV").split(QLatin1Char(','), Qt::SkipEmptyParts))
        AdicionaTipoVenda(StrParaInteiro(c.trimmed()));
    fraTelefones1->chkTag = 1;
    // Done before FormShow, because mode G leaves the phone frame as it finds it.
    fraTelefones1->Habilita(false, true);
    // With Tag at 1 this ends in mode G: fields locked, with change and delete available.
    FormShow();
    show();
}
