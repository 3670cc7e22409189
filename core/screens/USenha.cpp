/*
 * Runs the modal login: it checks the typed credentials against the user table, fills the session
 * globals from the row found and then opens the company choice on top. MostraLoginPadrao builds
 * the dialog and goes by the flag it leaves behind. BtnOKClick keeps a fixed order: schema
 * commands, user lookup in the shared transaction, globals, commit, company choice. Closing passes
 * through done, which first ends whatever is still open on that transaction.
 */
#include "core/screens/USenha.h"

#include "core/data/UDM.h"
#include "core/data/USqlCommand.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/UAlterarSenha.h"
#include "core/screens/UPadraoVidOdo.h"
#include "core/screens/USelEmp.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>

// A QPointer turns null by itself when the dialog is destroyed, so nothing dangles after
// MostraLoginPadrao's local dialog is gone.
QPointer<TFrmSenha> FrmSenha;


TFrmSenha::TFrmSenha(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSenha"));
    setWindowTitle(QStringLiteral("Login"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    resize(532, 242);
    // White text on the login's own labels and buttons only: the message
    // boxes, the password change and the company choice opened from here
    // keep the normal colours.
    setStyleSheet(QStringLiteral("TFrmSenha { background-color: #1f6f3a; } "
                                 "TFrmSenha > QLabel, TFrmSenha > QPushButton { color: white; }"));

    auto *titulo = new QLabel(QStringLiteral("PDV-NFCE ZelkorSoft"), this);
    titulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont f = titulo->font();
    f.setPointSize(16);
    f.setBold(true);
    titulo->setFont(f);

    auto *lblUsu = new QLabel(QStringLiteral("Usuário"), this);
    lblUsu->setObjectName(QStringLiteral("lblUsuario"));
    Edtusu = new QLineEdit(this);
    Edtusu->setObjectName(QStringLiteral("Edtusu"));
    MaiusculasAoDigitar(Edtusu);
    auto *lblSenha = new QLabel(QStringLiteral("Senha"), this);
    lblSenha->setObjectName(QStringLiteral("lblSenha"));
    Edtsenha = new QLineEdit(this);
    Edtsenha->setObjectName(QStringLiteral("Edtsenha"));
    Edtsenha->setEchoMode(QLineEdit::Password);

    btnOk = new QPushButton(QStringLiteral("Entrar"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setToolTip(QStringLiteral("Entrar no Sistema"));
    // Buttons in a QDialog are auto-default, so Enter in an edit would press one of them. Enter is
    // handled by the key handler below instead.
    btnOk->setAutoDefault(false);
    btnCancelar = new QPushButton(QStringLiteral("Sair"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setToolTip(QStringLiteral("Sair do sistema"));
    btnCancelar->setAutoDefault(false);
    BtnAlterarSenha = new QPushButton(QStringLiteral("Alterar Senha"), this);
    BtnAlterarSenha->setObjectName(QStringLiteral("BtnAlterarSenha"));
    BtnAlterarSenha->setToolTip(QStringLiteral("Alterar a senha"));
    BtnAlterarSenha->setAutoDefault(false);
    for (QPushButton *b : {btnOk, btnCancelar, BtnAlterarSenha})
        b->setFlat(true);

    ggProgress = new QProgressBar(this);
    ggProgress->setObjectName(QStringLiteral("ggProgress"));
    // Hidden until an upgrade needs it; BtnOKClick hides it again when the upgrade fails halfway.
    ggProgress->hide();
    lblMensagem = new QLabel(this);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));

    auto *campos = new QGridLayout;
    campos->addWidget(lblUsu, 0, 0);
    campos->addWidget(Edtusu, 0, 1);
    campos->addWidget(lblSenha, 1, 0);
    campos->addWidget(Edtsenha, 1, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(BtnAlterarSenha);
    botoes->addStretch();
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(titulo);
    layout->addLayout(campos);
    layout->addWidget(lblMensagem);
    layout->addWidget(ggProgress);
    layout->addStretch();
    layout->addLayout(botoes);

    setTabOrder(Edtusu, Edtsenha);
    setTabOrder(Edtsenha, btnOk);
    setTabOrder(btnOk, btnCancelar);
    // The password change comes last in the Tab order although its button stands first in the row.
    setTabOrder(btnCancelar, BtnAlterarSenha);

    connect(btnOk, &QPushButton::clicked, this, &TFrmSenha::BtnOKClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TFrmSenha::BtnCancelarClick);
    connect(BtnAlterarSenha, &QPushButton::clicked, this, &TFrmSenha::BtnAlterarSenhaClick);

    new TeclasForm(this, [this](QKeyEvent *ke, QWidget *alvo) {
        const int k = ke->key();
        // Esc goes through Encerra so that m_encerrar is set; QDialog's own reject would close the
        // window without it.
        if (k == Qt::Key_Escape) {
            Encerra();
            return true;
        }
        if ((k == Qt::Key_Return || k == Qt::Key_Enter) && alvo == Edtsenha) {
            BtnOKClick();
            return true;
        }
        return EnterAvancaOuPressiona(this, ke, alvo);
    });
    // Focus entering the user edit clears the password.
    Edtusu->installEventFilter(this);
    FrmSenha = this;
}

TFrmSenha::~TFrmSenha() = default;

// Only watches the event and passes it on, so the edit still handles its focus as usual.
bool TFrmSenha::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edtusu && event->type() == QEvent::FocusIn)
        EdtusuEnter();
    return QDialog::eventFilter(watched, event);
}

void TFrmSenha::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Runs on each show, so a dialog shown again starts with both edits blank.
void TFrmSenha::FormShow()
{
    Edtusu->clear();
    Edtsenha->clear();
    Edtusu->setFocus();
}

void TFrmSenha::EdtusuEnter()
{
    Edtsenha->clear();
}

// Both flags are set before done ends the modal loop, so the caller finds them settled when exec
// returns.
void TFrmSenha::Encerra()
{
    m_encerrar = true;
    m_loginEfetuado = false;
    done(QDialog::Rejected);
}

void TFrmSenha::BtnCancelarClick()
{
    Encerra();
}

void TFrmSenha::BtnAlterarSenhaClick()
{
    TFrmAlterarSenha frm(this);
    frm.exec();
    // Back to where the cashier types next.
    Edtusu->setFocus();
    Edtusu->selectAll();
}

void TFrmSenha::BtnOKClick()
{
    // A second Enter or click arriving while the upgrade processes events, or while the company
    // choice is open, is dropped instead of starting a nested login.
    if (m_emLogin)
        return;
    m_emLogin = true;
    // Resets m_emLogin on every way out, early returns and exceptions included; a flag left set
    // would block further attempts.
    struct Libera {
        bool &f;
        ~Libera() { f = false; }
    } libera{m_emLogin};

    // What was typed is taken now: the upgrade below lets the window paint,
    // and nothing that happens meanwhile may change the credentials.
    const QString texto = Edtusu->text();
    const QString senhaDigitada = Edtsenha->text();

    // Pending schema commands first. A failure reading the counter leaves the
    // dialog open without looking the user up.
    try {
        AtualizaBancoDados(lblMensagem, ggProgress);
    } catch (const std::exception &e) {
        // The cashier gets no message here: the error goes to the log and the dialog stays open
        // for another try.
        ggProgress->hide();
        GravaLogErro(objectName(), QString::fromUtf8(e.what()));
        return;
    }

    using namespace pdv::db;
    Transaction &tr = DM->IBTransaction;
    Query &q = DM->qConsulta;
    try {
        ReiniciaTransacao(tr);
        q.close();
        // The user's own query, in the shared transaction.
        Query qUsu(&DM->IBDatabase, &tr);
        const QString usuario = texto.trimmed();
        // Digits alone mean a user code, anything else a name: "12" searches COD_USU, "ANA1"
        // searches NOME_USU. Empty text equals its own digits, so it takes the code path and fails
        // the conversion below.
        const bool porCodigo = texto == SomenteNumeros(texto);
        qUsu.sqlAdd(QStringLiteral("SELECT G.SUPER_GRUPO, U.* "));
        qUsu.sqlAdd(QStringLiteral("FROM USUARIO U "));
        qUsu.sqlAdd(QStringLiteral("INNER JOIN GRUPO_USUARIO G ON (U.COD_GRUPO = G.COD_GRUPO) "));
        bool haUsuario = true;
        if (porCodigo) {
            qUsu.sqlAdd(QStringLiteral("WHERE COD_USU = :COD_USU"));
            bool ok = false;
            // Read as 64 bits so that a long number can be compared: 99999999999 converts, but
            // exceeds INT_MAX (2147483647), so the query is not opened.
            const qlonglong cod = usuario.toLongLong(&ok);
            // Empty or beyond any code: nobody has it.
            haUsuario = ok && cod >= INT_MIN && cod <= INT_MAX;
            qUsu.paramByName(QStringLiteral("COD_USU")).setInteger(haUsuario ? cod : 0);
        } else {
            qUsu.sqlAdd(QStringLiteral("WHERE NOME_USU = :USUARIO"));
            qUsu.paramByName(QStringLiteral("USUARIO")).setString(usuario);
        }
        if (haUsuario)
            qUsu.open();

        // The first test must stay first: without an opened query there is no field to read.
        if (!haUsuario || qUsu.fieldByName(QStringLiteral("COD_USU")).isNull()) {
            MensagemAviso(QStringLiteral("Usuário não Cadastrado"));
            // Selected, so the retyped name replaces it.
            Edtusu->setFocus();
            Edtusu->selectAll();
            if (tr.inTransaction())
                tr.commit();
            return;
        }
        // Only the stored value is trimmed, so a blank typed around the password makes it differ.
        // The transaction ends before the message, so it does not stay open while the cashier
        // reads.
        if (senhaDigitada != qUsu.fieldByName(QStringLiteral("SENHA_USU")).asString().trimmed()) {
            tr.rollback();
            qUsu.close();
            MensagemAviso(QStringLiteral("Senha Inválida"));
            Edtsenha->setFocus();
            Edtsenha->selectAll();
            return;
        }

        iCodUsuario = qUsu.fieldByName(QStringLiteral("COD_USU")).asInteger();
        sNomeUsuario = qUsu.fieldByName(QStringLiteral("NOME_USU")).asString();
        if (FrmPadraoVidODo)
            FrmPadraoVidODo->DefineTextoStatus(1, sNomeUsuario);
        bSuperUsuario = qUsu.fieldByName(QStringLiteral("SUPER_GRUPO")).asString() == QLatin1String("S");
        const int codCaixa = qUsu.fieldByName(QStringLiteral("COD_CAIXA")).asInteger();
        // A user with no positive COD_CAIXA keeps the iCodCaixa already in force.
        if (codCaixa > 0)
            iCodCaixa = codCaixa;
        // The globals are copied from the row before this point, so the transaction need not stay
        // open while the company choice waits for the user.
        tr.commit();
        qUsu.close();

        // The log name depends on the date and must be set before the "Login" entry is written.
        sArquivoLogOperacao = NomeArquivoLogOperacao(DataHoraAtual().date());
        GravaLogOperacao(QStringLiteral("Login"));

        TFrmSelEmp frmSelEmp(this);
        frmSelEmp.exec();
        // The dialog's flag decides, not the result of exec. Declining a company ends the program,
        // even though the user globals are already filled.
        if (frmSelEmp.EmpresaEscolhida()) {
            m_loginEfetuado = true;
            done(QDialog::Accepted);
        } else {
            Encerra();
        }
    } catch (const std::exception &) {
        // Failures in the company choice land here too, since it runs inside the same try.
        tr.rollbackQuietly();
        MensagemAviso(QStringLiteral("Erro ao Selecionar o Usuário"));
    }
}

// Runs FormClose for acceptance and refusal alike, before the window closes.
void TFrmSenha::done(int r)
{
    FormClose();
    QDialog::done(r);
}

// Tolerates a missing DM and swallows errors, so a failing commit cannot keep the login from
// closing.
void TFrmSenha::FormClose()
{
    try {
        if (DM && DM->IBTransaction.inTransaction())
            DM->IBTransaction.commit();
        if (DM)
            DM->qConsulta.close();
    } catch (...) {
    }
}

bool MostraLoginPadrao()
{
    TFrmSenha frm;
    frm.exec();
    const bool ok = frm.LoginEfetuado();
    return ok;
}
