/*
 * Finds the customer for a sale by enrolment number or keyword, shows the credit position and
 * hands the customer to the sale behind m_venda. Enter in the card field leads either to
 * BuscaRFID, which may wait for the customer's password, or to the look-up dialog; each route ends
 * in CarregaCliente. That method fills the widgets, records the blocked flag and credit balance,
 * and decides whether Capturar is open or a release button appears. btnCapturarClick then takes
 * code, name and credit type back from the widgets, so these hold data and not just display.
 * LimpaTela resets that data whenever the number changes.
 */
#include "customers_products/screens/uConsCliRFID.h"

#include "core/data/UDM.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/Telas.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/USenhaEspecial.h"
#include "customers_products/rules/PesquisaClientes.h"
#include "customers_products/screens/ApoioTelas.h"
#include "customers_products/screens/UConsCli.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Money format shared by loaded amounts and the zeros LimpaTela writes, so an empty screen and a
// loaded one look alike.
QString Valor(Currency v)
{
    return FormatFloat(QStringLiteral(",#0.00"), v);
}

} // namespace

TfrmConsCliRFID::TfrmConsCliRFID(IVendaCliente *venda, QWidget *parent) : QDialog(parent), m_venda(venda)
{
    setObjectName(QStringLiteral("frmConsCliRFID"));
    setWindowTitle(QStringLiteral("Consulta Cliente RFID"));
    resize(620, 440);
    if (DM)
        DM->VerificaConexaoBanco();

    // Read-only fields take no focus, which keeps them out of the Tab order and leaves only the
    // card and password fields to type in.
    auto edit = [this](const char *nome, bool leitura) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setReadOnly(leitura);
        if (leitura) {
            e->setAlignment(Qt::AlignRight);
            e->setFocusPolicy(Qt::NoFocus);
        }
        return e;
    };
    auto rotulo = [this](const char *nome) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(nome));
        return l;
    };
    edtRFID = edit("edtRFID", false);
    edtRFID->setEchoMode(QLineEdit::Password);
    edtSenha = edit("edtSenha", false);
    edtSenha->setEchoMode(QLineEdit::Password);
    BtnConsCli = new QPushButton(QStringLiteral("Consultar (F2)"), this);
    BtnConsCli->setObjectName(QStringLiteral("BtnConsCli"));
    BtnConsCli->setFocusPolicy(Qt::NoFocus);
    lblNomeCli = rotulo("lblNomeCli");
    QFont grande = lblNomeCli->font();
    grande.setPointSize(grande.pointSize() + 4);
    grande.setBold(true);
    lblNomeCli->setFont(grande);
    lSit = rotulo("lSit");
    lSit->setFont(grande);
    lTPCredito = rotulo("lTPCredito");
    lCredito = rotulo("lCredito");
    edtLimiteCredito = edit("edtLimiteCredito", true);
    edtSaldoDev = edit("edtSaldoDev", true);
    edtSaldoCredDeb = edit("edtSaldoCredDeb", true);
    edtDiasAtraso = edit("edtDiasAtraso", true);
    edtCodCli = edit("edtCodCli", true);
    MemoObs = new QPlainTextEdit(this);
    MemoObs->setObjectName(QStringLiteral("MemoObs"));
    MemoObs->setReadOnly(true);
    MemoObs->setFocusPolicy(Qt::NoFocus);

    btnDestravarCliAtrazado = new QPushButton(QStringLiteral("Liberar Cliente Atrazado"), this);
    btnDestravarCliAtrazado->setObjectName(QStringLiteral("btnDestravarCliAtrazado"));
    btnDestravarCliAtrazado->setProperty("Tag", 84);
    // The authorization code travels with the button: btnDestravarClick reads this property, so
    // one handler serves both releases.
    btnDestravarCliAtrazado->setProperty("Autorizacao", QStringLiteral("D72916"));
    btnDestravarCliAcimaLimite = new QPushButton(QStringLiteral("Liberar Cliente Acima do Limite"), this);
    btnDestravarCliAcimaLimite->setObjectName(QStringLiteral("btnDestravarCliAcimaLimite"));
    btnDestravarCliAcimaLimite->setProperty("Tag", 69);
    btnDestravarCliAcimaLimite->setProperty("Autorizacao", QStringLiteral("D85473"));
    btnCustos = new QPushButton(QStringLiteral("&Recebimento"), this);
    btnCustos->setObjectName(QStringLiteral("btnCustos"));
    btnCapturar = new QPushButton(QStringLiteral("&Capturar"), this);
    btnCapturar->setObjectName(QStringLiteral("btnCapturar"));
    btnFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    btnFechar->setObjectName(QStringLiteral("btnFechar"));
    // Push buttons in a QDialog are auto-default and would react to Enter on their own. Enter is
    // given its meaning in TeclaForm instead.
    for (QPushButton *b :
         {BtnConsCli, btnDestravarCliAtrazado, btnDestravarCliAcimaLimite, btnCustos, btnCapturar, btnFechar})
        b->setAutoDefault(false);

    auto *grade = new QGridLayout;
    auto *lRFID = new QLabel(QStringLiteral("Cartão &RFID"), this);
    lRFID->setBuddy(edtRFID);
    auto *lSenha = new QLabel(QStringLiteral("S&enha"), this);
    lSenha->setBuddy(edtSenha);
    grade->addWidget(lRFID, 0, 0);
    grade->addWidget(edtRFID, 0, 1);
    grade->addWidget(BtnConsCli, 0, 2);
    grade->addWidget(lSenha, 1, 0);
    grade->addWidget(edtSenha, 1, 1);
    grade->addWidget(new QLabel(QStringLiteral("Código"), this), 2, 0);
    grade->addWidget(edtCodCli, 2, 1);
    auto *credito = new QHBoxLayout;
    credito->addWidget(lTPCredito);
    credito->addWidget(lCredito, 1);
    credito->addWidget(new QLabel(QStringLiteral("Situação:"), this));
    credito->addWidget(lSit);
    auto *valores = new QGridLayout;
    const QList<QPair<QString, QLineEdit *>> campos = {{QStringLiteral("Limite de Crédito"), edtLimiteCredito},
                                                       {QStringLiteral("Saldo Devedor"), edtSaldoDev},
                                                       {QStringLiteral("Saldo Crédito/Débito"), edtSaldoCredDeb},
                                                       {QStringLiteral("Dias de Atraso"), edtDiasAtraso}};
    for (int i = 0; i < campos.size(); ++i) {
        valores->addWidget(new QLabel(campos[i].first, this), 0, i);
        valores->addWidget(campos[i].second, 1, i);
    }
    auto *liberar = new QHBoxLayout;
    liberar->addWidget(btnDestravarCliAtrazado);
    liberar->addWidget(btnDestravarCliAcimaLimite);
    liberar->addStretch();
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(btnCustos);
    botoes->addStretch();
    botoes->addWidget(btnCapturar);
    botoes->addWidget(btnFechar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grade);
    layout->addWidget(lblNomeCli);
    layout->addLayout(credito);
    layout->addLayout(valores);
    layout->addWidget(MemoObs, 1);
    layout->addLayout(liberar);
    layout->addLayout(botoes);

    // textEdited fires for typing and not for clear() or setText(). That matters in
    // BtnConsCliClick, which empties this field after a customer was loaded; with textChanged,
    // RFIDDigitado would wipe that customer.
    connect(edtRFID, &QLineEdit::textEdited, this, &TfrmConsCliRFID::RFIDDigitado);
    // The previous widget must exist and belong to this dialog. When focus returns from another
    // window or application, the number and the loaded customer stay as they were.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *antes, QWidget *agora) {
        // Coming back to the card field from another control starts over.
        if (agora == edtRFID && antes && isAncestorOf(antes)) {
            // clear() does not emit textEdited, so the rest of the screen has to be reset
            // explicitly.
            edtRFID->clear();
            LimpaTela();
        }
    });
    connect(BtnConsCli, &QPushButton::clicked, this, [this] { BtnConsCliClick(); });
    for (QPushButton *b : {btnDestravarCliAtrazado, btnDestravarCliAcimaLimite})
        connect(b, &QPushButton::clicked, this, [this, b] { btnDestravarClick(b); });
    connect(btnCustos, &QPushButton::clicked, this, &TfrmConsCliRFID::btnCustosClick);
    connect(btnCapturar, &QPushButton::clicked, this, &TfrmConsCliRFID::btnCapturarClick);
    connect(btnFechar, &QPushButton::clicked, this, &QDialog::reject);
    new TeclasForm(this, [this](QKeyEvent *e, QWidget *alvo) { return TeclaForm(e, alvo); });
    // Both releases stay hidden until CarregaCliente finds a reason to offer them.
    btnDestravarCliAtrazado->hide();
    btnDestravarCliAcimaLimite->hide();
}

// Returns true for keys dealt with here. Escape closes from any field, F2 and Enter have a special
// meaning in the card field, and Enter in the password field checks the password; what is left
// goes to the shared Enter handling.
bool TfrmConsCliRFID::TeclaForm(QKeyEvent *e, QWidget *alvo)
{
    const int k = e->key();
    const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
    if (k == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (alvo == edtRFID && k == Qt::Key_F2) {
        BtnConsCliClick();
        return true;
    }
    if (alvo == edtRFID && enter) {
        const QString t = edtRFID->text().trimmed();
        // Text without a single digit is a search: "MARIA" opens the look-up with that keyword,
        // and an empty field opens it with no text. One digit is enough to make it an enrolment
        // number, so "123" and "A12" both go to BuscaRFID.
        if (SomenteNumeros(t).isEmpty()) {
            // A password still awaited belongs to an earlier card and must not stay pending once
            // another customer is being searched.
            sSenha.clear();
            BtnConsCliClick(t);
        } else {
            BuscaRFID();
        }
        return true;
    }
    if (alvo == edtSenha && enter) {
        edtSenhaEnter();
        return true;
    }
    return EnterAvancaOuPressiona(this, e, alvo);
}

void TfrmConsCliRFID::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt sends a show event again after a hide or a restore. The flag keeps FormShow to the first
    // one, so a loaded customer is not reloaded midway.
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

// Drops any awaited password, loads whatever code edtCodCli holds, and leaves the cursor ready for
// a card. With code 0 nothing is loaded.
void TfrmConsCliRFID::FormShow()
{
    sSenha.clear();
    CarregaCliente(StrParaInteiro(edtCodCli->text().trimmed()));
    if (edtRFID->isEnabled())
        edtRFID->setFocus();
}

// Resets the customer data but leaves the text of edtRFID alone, because RFIDDigitado calls this
// while the number is being typed. sSenha, iCliente and the blocked flag are not touched either;
// BuscaRFID and CarregaCliente set those.
void TfrmConsCliRFID::LimpaTela()
{
    edtRFID->setEchoMode(QLineEdit::Password);
    lCredito->clear();
    lTPCredito->clear();
    lblNomeCli->clear();
    lSit->setText(QStringLiteral("OK"));
    CorTexto(lSit, CorSaldo(Currency()));
    for (QLineEdit *e : {edtLimiteCredito, edtSaldoDev, edtSaldoCredDeb})
        e->setText(Valor(Currency()));
    edtDiasAtraso->setText(QStringLiteral("0"));
    MemoObs->clear();
    edtSenha->clear();
    edtCodCli->clear();
    m_saldoCredito = Currency();
    // Enabled even with no customer loaded: btnCapturarClick returns at once when the code is
    // empty. This also undoes the lock left by a customer who was over the limit or late.
    btnCapturar->setEnabled(true);
    btnDestravarCliAtrazado->hide();
    btnDestravarCliAcimaLimite->hide();
}

// Each edit discards the customer on screen, so the credit data of one customer never stands
// beside the number of another. LimpaTela has to come first, since it sets the echo mode back to
// hidden and the last line then chooses the right one.
void TfrmConsCliRFID::RFIDDigitado()
{
    LimpaTela();
    // A name is typed to be read; a card number stays hidden.
    const QString t = edtRFID->text();
    // "12345" is a number and stays hidden, "MARIA" and "12A" are readable. An empty field goes
    // back to hidden, ready for the next card.
    const bool numero = !t.isEmpty() && SomenteNumeros(t) == t;
    edtRFID->setEchoMode(numero || t.isEmpty() ? QLineEdit::Password : QLineEdit::Normal);
}

// Looks the enrolment number up in a read-only transaction of its own, then goes one of three
// ways: not registered, password required, or loaded straight away. An empty field does nothing.
void TfrmConsCliRFID::BuscaRFID()
{
    if (edtRFID->text().isEmpty())
        return;
    // Forget the previous card before reading, so that a failed search leaves no older customer
    // waiting for a password.
    sSenha.clear();
    iCliente = 0;
    pdv::db::Transaction IBTrans(&DM->IBDatabase);
    try {
        IBTrans.startReadOnly();
        pdv::db::Query qMatricula(&DM->IBDatabase, &IBTrans);
        qMatricula.setSQL(QStringLiteral("SELECT COD_CLI, SENHA_CLI FROM CLIENTE WHERE MATRICULA = :MATRICULA"));
        qMatricula.paramByName(QStringLiteral("MATRICULA")).setString(edtRFID->text());
        qMatricula.open();
        const int codigo = qMatricula.fieldByName(QStringLiteral("COD_CLI")).asInteger();
        const QString senha = qMatricula.fieldByName(QStringLiteral("SENHA_CLI")).asString();
        qMatricula.close();
        // The transaction ends before a message box or CarregaCliente runs, so it is not held open
        // while the user reads.
        IBTrans.commit();
        if (codigo <= 0) {
            // The next card read replaces the number, not adds to it.
            edtRFID->clear();
            MensagemAtencao(QStringLiteral("MATRÍCULA não cadastrada"));
            if (edtRFID->isEnabled())
                edtRFID->setFocus();
        } else if (!senha.isEmpty()) {
            // The customer is not shown yet. Code and password wait in these two members until
            // edtSenhaEnter accepts what is typed.
            iCliente = codigo;
            sSenha = senha;
            edtSenha->setFocus();
        } else {
            CarregaCliente(codigo);
        }
    } catch (const std::exception &e) {
        IBTrans.rollbackQuietly();
        edtRFID->clear();
        MemoObs->clear();
        MensagemAtencao(QStringLiteral("Erro ao buscar o cliente"), QString::fromUtf8(e.what()));
        if (edtRFID->isEnabled())
            edtRFID->setFocus();
    }
}

// Second step of BuscaRFID. With no password awaited Enter does nothing; otherwise the text must
// match exactly, including case.
void TfrmConsCliRFID::edtSenhaEnter()
{
    if (sSenha.isEmpty())
        return;
    if (edtSenha->text() == sSenha) {
        // Cleared before loading, so another Enter in the field does not load the customer again.
        sSenha.clear();
        CarregaCliente(iCliente);
    } else {
        // Typed again from the start.
        edtSenha->clear();
        MensagemAtencao(QStringLiteral("Senha Inválida"));
        edtSenha->setFocus();
    }
}

// Common end of the card, password, look-up and opening routes. Reads the credit position, copies
// it into the widgets and the sale's state, then decides whether the customer may be taken. A
// customer who is missing or cannot be read leaves the screen cleared.
void TfrmConsCliRFID::CarregaCliente(int iCodCli)
{
    // Code 0 means no customer. Just the name and the credit balance are reset and the cursor goes
    // back to the card field.
    if (iCodCli == 0) {
        lblNomeCli->clear();
        edtSaldoCredDeb->clear();
        m_saldoCredito = Currency();
        if (edtRFID->isEnabled())
            edtRFID->setFocus();
        return;
    }
    // The status of the previous customer must not remain visible while the new one is read.
    lSit->setText(QStringLiteral("OK"));
    CorTexto(lSit, CorSaldo(Currency()));
    ClienteCredito c;
    try {
        c = LeClienteCredito(&DM->IBDatabase, &DM->IBTransaction, iCodCli);
    } catch (const std::exception &e) {
        LimpaTela();
        MensagemAtencao(QStringLiteral("Erro ao buscar o cliente"), QString::fromUtf8(e.what()));
        return;
    }
    if (!c.achou) {
        LimpaTela();
        MensagemAtencao(QStringLiteral("Cliente não Cadastrado"));
        return;
    }
    // The sale gets the limit data as soon as the customer is loaded, not when Capturar is
    // pressed.
    EstadoClienteVenda &venda = m_venda->EstadoCliente();
    venda.bControlarLimite = c.controlarLimite;
    venda.cDescontoConvenio = c.descontoConvenio;
    venda.cLimiteDisponivelCliente = c.disponivel;
    bCLienteBloqueado = c.bloqueado;
    iAtrazoCliente = c.atrasoMaximo;
    cLimiteCliente = c.limite;
    edtCodCli->setText(QString::number(c.codigo));
    lblNomeCli->setText(c.nome);
    lTPCredito->setText(c.tipoCredito);
    lCredito->setText(RotuloCreditoVenda(c.tipoCredito));
    MemoObs->setPlainText(c.obsVenda);
    edtLimiteCredito->setText(Valor(c.limite));
    // Kept as a number beside its formatted text, because btnCapturarClick compares it to zero.
    m_saldoCredito = c.saldoCredito;
    edtSaldoCredDeb->setText(Valor(c.saldoCredito));
    edtSaldoDev->setText(Valor(c.credito.total));
    edtDiasAtraso->setText(FormatFloat(QStringLiteral(",#0"), Currency::fromInt(c.credito.diasAtraso)));
    lSit->setText(SituacaoVenda(c.credito, c.atrasoMaximo));

    // Start from the open state, since the previous customer may have locked Capturar. The two
    // checks below are independent: a customer both over the limit and late gets both release
    // buttons.
    btnDestravarCliAtrazado->hide();
    btnDestravarCliAcimaLimite->hide();
    btnCapturar->setEnabled(true);
    // Applies just to customers whose limit is controlled. An available amount of 0.00 still
    // passes, while -0.01 locks Capturar.
    if (c.controlarLimite && c.disponivel.isNegative()) {
        btnCapturar->setEnabled(false);
        btnDestravarCliAcimaLimite->show();
    }
    // The decision rests on the label's text, so the word returned by SituacaoVenda is part of the
    // rule. Changing its wording there without changing it here would stop late customers from
    // being held.
    if (lSit->text() == QLatin1String("ATRASADO")) {
        btnCapturar->setEnabled(false);
        btnDestravarCliAtrazado->show();
    }
    if (btnCapturar->isEnabled())
        btnCapturar->setFocus();
}

// Runs the look-up modally with this dialog as its caller; the choice comes back through
// CapturaCliente before exec returns. Focus then depends on whether a different customer arrived.
void TfrmConsCliRFID::BtnConsCliClick(const QString &texto)
{
    const QString antes = edtCodCli->text();
    TFrmConsCli consulta(this);
    consulta.Tag = 13;
    consulta.Chamador = this;
    consulta.ComboCons->setCurrentIndex(CliPalavraChave);
    consulta.EdtCons->setText(texto);
    consulta.exec();
    edtRFID->clear();
    // The code before and after tells the outcome: "" then "42" is a new customer, "42" then "42"
    // is a cancelled look-up or the same choice and returns to the card field.
    const bool outro = !edtCodCli->text().isEmpty() && edtCodCli->text() != antes;
    if (outro && btnCapturar->isEnabled())
        btnCapturar->setFocus();
    else if (!outro && edtRFID->isEnabled())
        edtRFID->setFocus();
}

// Loads directly, as the customer's password is asked only on the card route.
void TfrmConsCliRFID::CapturaCliente(int iCodCli)
{
    CarregaCliente(iCodCli);
}

// Capturar is enabled first because click() does nothing on a disabled button. Going through the
// button keeps the checks of btnCapturarClick, so a blocked customer still needs the separate
// release asked there.
void TfrmConsCliRFID::btnDestravarClick(QPushButton *botao)
{
    if (PedeSenhaEspecial(botao->property("Autorizacao").toString())) {
        btnCapturar->setEnabled(true);
        btnCapturar->click();
    }
}

// Hands the loaded customer to the sale and closes the dialog. Without a code nothing happens.
void TfrmConsCliRFID::btnCapturarClick()
{
    const int codigo = StrParaInteiro(edtCodCli->text().trimmed());
    if (codigo <= 0)
        return;
    EstadoClienteVenda &venda = m_venda->EstadoCliente();
    // A blocked customer passes without a release if there is credit to spend: a balance of 10.00
    // goes through, 0.00 or less asks for the password. A refusal marks the sale as not released
    // and leaves the dialog open.
    if (bCLienteBloqueado && m_saldoCredito <= Currency()) {
        if (!PedeSenhaEspecial(QStringLiteral("G33194"))) {
            venda.bVendaLiberada = false;
            return;
        }
        venda.sTipoCreditoCliente = QStringLiteral("DI");
    } else {
        // The label holds the credit type as loaded; the sale keeps its first two characters.
        venda.sTipoCreditoCliente = lTPCredito->text().trimmed().left(2);
    }
    QString erro;
    if (!EntregaClienteVenda(*m_venda, codigo, lblNomeCli->text(), lTPCredito->text(), erro))
        MensagemAviso(QStringLiteral("Erro ao Atualizar a Venda"));
    if (!MemoObs->toPlainText().trimmed().isEmpty())
        MensagemAtencao(MemoObs->toPlainText(), QString(), true, 40);
    m_venda->ClienteEntregue();
    accept();
}

void TfrmConsCliRFID::btnCustosClick()
{
    // The receivables screen, on this customer's open items.
    PedidoTela pedido;
    pedido.campos.insert(QStringLiteral("EdtCodCli"), edtCodCli->text());
    pedido.campos.insert(QStringLiteral("CarregaAbertos"), true);
    QWidget *tela = CriaTela(QStringLiteral("TFrmContasRecRec"), this, pedido);
    if (auto *d = qobject_cast<QDialog *>(tela)) {
        // The screen may delete itself while exec runs. The guarded pointer is then null and the
        // delete below does nothing, instead of freeing it twice.
        QPointer<QDialog> vivo(d);
        d->exec();
        delete vivo.data();
    } else {
        delete tela;
    }
}
