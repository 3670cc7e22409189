/*
 * Lets the operator pick the customer of a sale and passes the choice on through IVendaCliente.
 * The code field drives everything: when the focus leaves it, EdtCodCliExit reads the credit data,
 * fills the screen, writes limit and discount data into the sale's state and decides whether btnOk
 * may be used. A supervisor password can enable btnOk again for an overdue or over-limit customer.
 * btnOkClick then completes the sale's state, delivers the customer and closes the dialog.
 * m_carregado links the two steps: it is above zero only while a customer is accepted on screen.
 */
#include "customers_products/screens/uSelecionaCliente.h"

#include "core/data/UDM.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/USenhaEspecial.h"
#include "customers_products/screens/ApoioTelas.h"
#include "customers_products/screens/UConsCli.h"
#include "customers_products/screens/uConsCliRFID.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the widgets, lays them out and connects the signals last, once all the pointers the
// handlers use are set. No customer is loaded here; the caller fills EdtCodCli afterwards.
TfrmSelecionaCliente::TfrmSelecionaCliente(IVendaCliente *venda, QWidget *parent) : QDialog(parent), m_venda(venda)
{
    setObjectName(QStringLiteral("frmSelecionaCliente"));
    setWindowTitle(QStringLiteral("Seleciona Cliente"));
    resize(640, 430);
    if (DM)
        DM->VerificaConexaoBanco();

    EdtCodCli = new QLineEdit(this);
    EdtCodCli->setObjectName(QStringLiteral("EdtCodCli"));
    EdtCodCli->setAlignment(Qt::AlignRight);
    EdtCodCli->setToolTip(QStringLiteral("Pressione F2 para Consultar Cliente"));
    EdtCodCli->setMaximumWidth(110);
    BtnConsCli = new QPushButton(QStringLiteral("Consultar (F2)"), this);
    BtnConsCli->setObjectName(QStringLiteral("BtnConsCli"));
    // Without a focus policy, a click on this button leaves the focus in the code field, so
    // opening the look-up does not first load the half-typed code.
    BtnConsCli->setFocusPolicy(Qt::NoFocus);
    EdtNomeCli = new QLineEdit(this);
    EdtNomeCli->setObjectName(QStringLiteral("EdtNomeCli"));
    EdtNomeCli->setReadOnly(true);
    EdtNomeCli->setFocusPolicy(Qt::NoFocus);

    auto rotulo = [this](const char *nome) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(nome));
        return l;
    };
    LTPCredito = rotulo("LTPCredito");
    LCredito = rotulo("LCredito");
    LConvenio = rotulo("LConvenio");
    LSit = rotulo("LSit");
    lblVarAta = rotulo("lblVarAta");
    QFont grande = LSit->font();
    grande.setPointSize(grande.pointSize() + 4);
    grande.setBold(true);
    LSit->setFont(grande);

    EdtLimiteCredito = CampoValor(this, "EdtLimiteCredito");
    EdtSaldoAtual = CampoValor(this, "EdtSaldoAtual");
    edtSaldoCredDeb = CampoValor(this, "edtSaldoCredDeb");
    EdtSaldoDev = CampoValor(this, "EdtSaldoDev");
    EdtDiasAtraso = CampoValor(this, "EdtDiasAtraso");
    MemoObs = new QPlainTextEdit(this);
    MemoObs->setObjectName(QStringLiteral("MemoObs"));
    MemoObs->setReadOnly(true);
    MemoObs->setTabChangesFocus(true);

    btnDestravarCliAtrazado = new QPushButton(QStringLiteral("Liberar Cliente Atrazado"), this);
    btnDestravarCliAtrazado->setObjectName(QStringLiteral("btnDestravarCliAtrazado"));
    btnDestravarCliAtrazado->setProperty("Tag", 84);
    // btnDestravarClick reads this property to know which password to ask for, so a new release
    // button needs its own value here.
    btnDestravarCliAtrazado->setProperty("Autorizacao", QStringLiteral("D72916"));
    btnDestravarCliAcimaLimite = new QPushButton(QStringLiteral("Liberar Cliente Acima do Limite"), this);
    btnDestravarCliAcimaLimite->setObjectName(QStringLiteral("btnDestravarCliAcimaLimite"));
    btnDestravarCliAcimaLimite->setProperty("Tag", 69);
    btnDestravarCliAcimaLimite->setProperty("Autorizacao", QStringLiteral("D85473"));
    btnOk = new QPushButton(QStringLiteral("&Carregar Cliente"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // In a QDialog an auto-default button is pressed by Enter from a line edit. Turning this off
    // leaves Enter to TeclaForm, which uses it to move between fields.
    for (QPushButton *b : {BtnConsCli, btnDestravarCliAtrazado, btnDestravarCliAcimaLimite, btnOk, btnCancelar})
        b->setAutoDefault(false);

    auto *codigo = new QHBoxLayout;
    auto *lCod = new QLabel(QStringLiteral("C&liente"), this);
    lCod->setBuddy(EdtCodCli);
    codigo->addWidget(lCod);
    codigo->addWidget(EdtCodCli);
    codigo->addWidget(BtnConsCli);
    codigo->addWidget(EdtNomeCli, 1);
    auto *credito = new QHBoxLayout;
    credito->addWidget(LTPCredito);
    credito->addWidget(LCredito, 1);
    credito->addWidget(lblVarAta);
    auto *valores = new QGridLayout;
    const QList<QPair<QString, QLineEdit *>> campos = {{QStringLiteral("Limite de Crédito"), EdtLimiteCredito},
                                                       {QStringLiteral("Saldo Atual"), EdtSaldoAtual},
                                                       {QStringLiteral("Saldo Crédito/Débito"), edtSaldoCredDeb},
                                                       {QStringLiteral("Saldo Devedor"), EdtSaldoDev},
                                                       {QStringLiteral("Dias de Atraso"), EdtDiasAtraso}};
    // Three fields per line, each taking two grid rows: the label above, the value below. Index 4
    // ("Dias de Atraso") gives 4 / 3 * 2 = 2 and 4 % 3 = 1, so its label is in row 2, column 1 and
    // its value in row 3.
    for (int i = 0; i < campos.size(); ++i) {
        valores->addWidget(new QLabel(campos[i].first, this), i / 3 * 2, i % 3);
        valores->addWidget(campos[i].second, i / 3 * 2 + 1, i % 3);
    }
    auto *situacao = new QHBoxLayout;
    situacao->addWidget(new QLabel(QStringLiteral("Convênio:"), this));
    situacao->addWidget(LConvenio, 1);
    situacao->addWidget(new QLabel(QStringLiteral("Situação:"), this));
    situacao->addWidget(LSit);
    auto *liberar = new QHBoxLayout;
    liberar->addWidget(btnDestravarCliAtrazado);
    liberar->addWidget(btnDestravarCliAcimaLimite);
    liberar->addStretch();
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(codigo);
    layout->addLayout(credito);
    layout->addLayout(situacao);
    layout->addLayout(valores);
    layout->addWidget(new QLabel(QStringLiteral("Observação"), this));
    layout->addWidget(MemoObs, 1);
    layout->addLayout(liberar);
    layout->addLayout(botoes);

    connect(BtnConsCli, &QPushButton::clicked, this, &TfrmSelecionaCliente::BtnConsCliClick);
    for (QPushButton *b : {btnDestravarCliAtrazado, btnDestravarCliAcimaLimite})
        connect(b, &QPushButton::clicked, this, [this, b] { btnDestravarClick(b); });
    connect(btnOk, &QPushButton::clicked, this, &TfrmSelecionaCliente::btnOkClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TfrmSelecionaCliente::btnCancelarClick);
    // The signal comes from the application and reports focus moves in all its windows, which is
    // why FocoMudou has to filter them.
    connect(qApp, &QApplication::focusChanged, this, &TfrmSelecionaCliente::FocoMudou);
    new TeclasForm(this, [this](QKeyEvent *e, QWidget *alvo) { return TeclaForm(e, alvo); });
    // Both release buttons start hidden; EdtCodCliExit shows at most one of them, according to the
    // customer loaded.
    btnDestravarCliAtrazado->hide();
    btnDestravarCliAcimaLimite->hide();
}

// Returns true for a key dealt with here and false for one left to its usual handling. Keys that
// no rule here claims end in EnterAvancaOuPressiona.
bool TfrmSelecionaCliente::TeclaForm(QKeyEvent *e, QWidget *alvo)
{
    const int k = e->key();
    const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
    if (k == Qt::Key_Escape) {
        btnCancelarClick();
        return true;
    }
    if (alvo == EdtCodCli) {
        if (k == Qt::Key_F2) {
            BtnConsCliClick();
            return true;
        }
        // Enter does not load the customer itself: moving the focus out of the code makes
        // FocoMudou call EdtCodCliExit.
        if (enter) {
            edtSaldoCredDeb->setFocus();
            return true;
        }
        // Claims printable characters other than digits, so "a" gives true and "5" gives false.
        // Backspace carries a control character or no text, and gives false too, so editing still
        // works.
        const QString t = e->text();
        return !t.isEmpty() && t.at(0).isPrint() && !t.at(0).isDigit();
    }
    if (enter && (alvo == EdtLimiteCredito || alvo == EdtSaldoAtual || alvo == edtSaldoCredDeb ||
                  alvo == EdtSaldoDev || alvo == EdtDiasAtraso)) {
        MemoObs->setFocus();
        return true;
    }
    if (enter && alvo == MemoObs) {
        // With btnOk disabled the focus stays in the notes, and the key is still consumed.
        if (btnOk->isEnabled())
            btnOk->setFocus();
        return true;
    }
    return EnterAvancaOuPressiona(this, e, alvo);
}

// agora is null when the application loses the focus, and isAncestorOf is false for a widget in
// another window, even a dialog whose parent is this screen. When EdtCodCliExit sends the focus
// back to the code, antes is the other control, so that move does not start a second load.
void TfrmSelecionaCliente::FocoMudou(QWidget *antes, QWidget *agora)
{
    // Leaving the code for another control of this screen loads the
    // customer; not for "Cancelar", nor while a message or the look-up has
    // the focus.
    if (antes == EdtCodCli && agora && isAncestorOf(agora) && agora != btnCancelar)
        EdtCodCliExit();
}

// FormShow runs on the first show only; hiding and showing the dialog again keeps the customer on
// screen.
void TfrmSelecionaCliente::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

// Leaves EdtCodCli alone, because the caller has already put the sale's customer there. With the
// focus on that field, the preset code is loaded as soon as the operator moves on.
void TfrmSelecionaCliente::FormShow()
{
    EdtNomeCli->clear();
    MemoObs->clear();
    for (QLineEdit *e : {EdtLimiteCredito, EdtSaldoAtual, edtSaldoCredDeb, EdtSaldoDev, EdtDiasAtraso})
        e->setText(QStringLiteral("0"));
    btnOk->setEnabled(true);
    EdtCodCli->setFocus();
}

// Setting m_carregado to 0 is what makes btnOkClick stop, whatever state the button is in. The
// code stays as typed so that it can be corrected.
void TfrmSelecionaCliente::LimpaCliente()
{
    m_carregado = 0;
    EdtNomeCli->clear();
    LConvenio->clear();
    LCredito->clear();
    MemoObs->clear();
}

// Loads the typed code in three stages: read the record, copy it to the screen and the sale's
// state, then decide between btnOk and a release button. A read error, an unknown code or a
// blocked customer ends with m_carregado at 0 and the focus back on the code.
void TfrmSelecionaCliente::EdtCodCliExit()
{
    // An empty code sends the focus back, so the operator can leave the field only with a code or
    // through the cancel button, which FocoMudou exempts.
    if (EdtCodCli->text().trimmed().isEmpty()) {
        m_carregado = 0;
        EdtNomeCli->clear();
        edtSaldoCredDeb->clear();
        EdtCodCli->setFocus();
        return;
    }
    LSit->setText(QStringLiteral("OK"));
    CorTexto(LSit, CorSaldo(Currency()));
    EstadoClienteVenda &venda = m_venda->EstadoCliente();
    ClienteCredito c;
    try {
        c = LeClienteCredito(&DM->IBDatabase, &DM->IBTransaction, StrParaInteiro(EdtCodCli->text().trimmed()));
    } catch (const std::exception &e) {
        LimpaCliente();
        MensagemAtencao(QStringLiteral("Erro ao buscar o cliente"), QString::fromUtf8(e.what()));
        EdtCodCli->setFocus();
        return;
    }
    if (!c.achou) {
        LimpaCliente();
        MensagemAtencao(QStringLiteral("Cliente não Cadastrado"));
        EdtCodCli->setFocus();
        return;
    }
    // From here on the record exists. Limit control, discount and available limit go into the
    // sale's state at load time, not on confirmation; btnOkClick adds only the credit type and the
    // price mode.
    m_carregado = c.codigo;
    venda.bControlarLimite = c.controlarLimite;
    bCLienteBloqueado = c.bloqueado;
    iAtrazoCliente = c.atrasoMaximo;
    venda.cDescontoConvenio = c.descontoConvenio;
    cLimiteCliente = c.limite;
    EdtLimiteCredito->setText(FormataValor(c.limite));
    EdtNomeCli->setText(c.nome);
    LConvenio->setText(c.convenio);
    MemoObs->setPlainText(c.obsVenda);
    lblVarAta->setText(c.atacado ? QStringLiteral("ATACADO") : QStringLiteral("VAREJO"));
    LTPCredito->setText(c.tipoCredito);
    // An unknown type shows no label, never the previous customer's.
    LCredito->setText(RotuloCreditoVenda(c.tipoCredito));
    m_saldoCredito = c.saldoCredito;
    edtSaldoCredDeb->setText(FormataValor(c.saldoCredito));

    // The text matters beyond display: the comparison with "ATRASADO" below decides whether the
    // customer is held back as overdue.
    LSit->setText(SituacaoVenda(c.credito, iAtrazoCliente));
    venda.cLimiteDisponivelCliente = c.disponivel;
    EdtDiasAtraso->setText(QString::number(c.credito.diasAtraso));
    EdtSaldoDev->setText(c.credito.temItens ? FormataValor(c.credito.total) : QStringLiteral("0"));
    EdtSaldoAtual->setText(FormataValor(c.disponivel));
    CorTexto(EdtSaldoAtual, CorSaldo(c.disponivel));

    btnDestravarCliAtrazado->hide();
    btnDestravarCliAcimaLimite->hide();
    const bool atrasado = LSit->text() == QLatin1String("ATRASADO");
    // The limit is tested before the delay, so a customer with both problems gets only the limit
    // release. With limit control on, -0.01 available holds the customer back, while exactly 0.00
    // passes on to the overdue test.
    if (c.controlarLimite && c.disponivel.isNegative()) {
        btnOk->setEnabled(false);
        btnDestravarCliAcimaLimite->show();
    } else if (atrasado) {
        btnOk->setEnabled(false);
        btnDestravarCliAtrazado->show();
    } else {
        btnOk->setEnabled(true);
    }

    // Runs after the choice above and overrides it. Even if a release button enables btnOk again,
    // the emptied code and m_carregado at 0 make btnOkClick return without handing anything over.
    if (bCLienteBloqueado) {
        venda.cDescontoConvenio = Currency();
        edtSaldoCredDeb->clear();
        m_saldoCredito = Currency();
        EdtCodCli->clear();
        m_carregado = 0;
        // Nothing to hand over until another customer is loaded.
        btnOk->setEnabled(false);
        MensagemAtencao(QStringLiteral("Cliente Bloqueado,\rou está com o limite zerado\rVerifique com a Gerência"));
        EdtCodCli->setFocus();
    }
}

// Nothing is read back from the dialog here: the look-up gets this screen as Chamador. The focus
// then returns to the code, so a captured customer is loaded on leaving the field or by
// btnOkClick.
void TfrmSelecionaCliente::BtnConsCliClick()
{
    TFrmConsCli consulta(this);
    consulta.Tag = 10;
    consulta.Chamador = this;
    consulta.exec();
    EdtCodCli->setFocus();
}

// Shared by both release buttons. The release lives only in the enabled state of btnOk: loading
// the customer again evaluates the credit anew and can withdraw it.
void TfrmSelecionaCliente::btnDestravarClick(QPushButton *botao)
{
    if (PedeSenhaEspecial(botao->property("Autorizacao").toString()))
        btnOk->setEnabled(true);
}

// Makes sure the customer on screen matches the code, completes the sale's state, delivers the
// customer and closes with accept.
void TfrmSelecionaCliente::btnOkClick()
{
    // A code typed or captured but not loaded yet is loaded first; only a
    // customer on screen is handed over.
    if (QString::number(m_carregado) != EdtCodCli->text().trimmed())
        EdtCodCliExit();
    // The load just above may have refused the customer or disabled btnOk after the click had
    // already arrived, so both are tested again.
    if (m_carregado <= 0 || !btnOk->isEnabled())
        return;
    EstadoClienteVenda &venda = m_venda->EstadoCliente();
    if (bCLienteBloqueado && m_saldoCredito <= Currency()) {
        if (!PedeSenhaEspecial(QStringLiteral("G33194"))) {
            venda.bVendaLiberada = false;
            return;
        }
        venda.sTipoCreditoCliente = QStringLiteral("DI");
    } else {
        venda.sTipoCreditoCliente = LTPCredito->text().trimmed().left(2);
    }
    // Depends on the exact label text EdtCodCliExit writes; changing the wording there would turn
    // every sale to retail price.
    venda.bPrecoAtacado = lblVarAta->text() == QLatin1String("ATACADO");
    QString erro;
    if (!EntregaClienteVenda(*m_venda, m_carregado, EdtNomeCli->text(), LTPCredito->text(), erro))
        MensagemAtencao(QStringLiteral("Erro ao Atualizar a Venda"), erro);
    m_venda->ClienteEntregue();
    accept();
}

void TfrmSelecionaCliente::btnCancelarClick()
{
    reject();
}

// accept and reject both end here, so a transaction still open on DM->IBTransaction is committed
// whichever way the dialog closes, before exec returns.
void TfrmSelecionaCliente::done(int r)
{
    if (DM && DM->IBTransaction.inTransaction())
        DM->IBTransaction.commit();
    QDialog::done(r);
}

bool AbreEscolhaCliente(IVendaCliente &venda, QWidget *pai)
{
    const QString rfid = DM ? DM->RetornaStringTabela(QStringLiteral("PDV_CONSCLI_RFID"), QStringLiteral("PARAMETROS"),
                                                      QStringLiteral("COD_EMP"), iCodEmpresa)
                                  .trimmed()
                            : QString();
    // A sale without a customer leaves the field blank instead of showing "0", which would be
    // looked up as a code.
    const QString codigo =
        venda.EstadoCliente().iCodCliente > 0 ? QString::number(venda.EstadoCliente().iCodCliente) : QString();
    if (rfid != QLatin1String("N")) {
        TfrmConsCliRFID f(&venda, pai);
        f.edtCodCli->setText(codigo);
        return f.exec() == QDialog::Accepted;
    }
    // The dialog lives only until this function returns, so the caller gets the choice through
    // venda and just the yes or no from the result. The code must be set before exec, as the
    // screen takes it from the field.
    TfrmSelecionaCliente f(&venda, pai);
    f.EdtCodCli->setText(codigo);
    return f.exec() == QDialog::Accepted;
}
