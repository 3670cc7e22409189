/*
 * Asks for a special authorization: a code is looked up, and the release is given either at once
 * or after one of its holders is chosen and a password matches. PedeSenhaEspecial sets the code
 * and runs the dialog; FormShow reads the code's flags and holders and may settle the request
 * without the user. Otherwise btnConfirmarClick checks the right again, records the release and
 * queues the notices. bPermitido carries the answer and must be set before the dialog ends. The
 * iLib globals describe the operation for the notices, and done clears them.
 */
#include "core/screens/USenhaEspecial.h"

#include "core/data/LeitorDigital.h"
#include "core/data/Modulos.h"
#include "core/data/SuporteEmail.h"
#include "core/data/UDM.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/FrmAtencao.h"
#include "core/screens/FrmSuporte.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/ChamadaServico.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

QPointer<TFrmSenhaEspecial> FrmSenhaEspecial;

namespace {

// Closes each part of the notice text built in EnviaOcorrenciasAutorizacao.
const QString kMarca = QStringLiteral("#####");

// Users holding the code; `porUsuario` narrows to one user (any status).
QString SqlUsuariosAutorizados(bool porUsuario)
{
    // The opening "select U.COD_USU," must keep this exact spelling: btnConfirmarClick replaces it
    // to add the password columns, and a changed text would leave them out.
    QString sql = QStringLiteral("select U.COD_USU, U.NOME_USU, A.COD_AUTORIZACAO, A.APELIDO_AUTORIZACAO, A.DESCRICAO"
                                 " from USUARIO U"
                                 " INNER JOIN USUARIO_AUTORIZACOES UA ON U.COD_USU = UA.COD_USU"
                                 " INNER JOIN AUTORIZACOES A ON UA.COD_AUTORIZACAO = A.COD_AUTORIZACAO"
                                 " WHERE A.APELIDO_AUTORIZACAO = :APELIDO");
    // With porUsuario the caller must bind CODUSU as well as APELIDO.
    if (porUsuario)
        sql += QStringLiteral(" AND U.COD_USU = :CODUSU");
    else
        sql += QStringLiteral(" AND U.ATIVO = 'S' ORDER BY U.COD_USU");
    return sql;
}

// Looks up a name for the notice text. Without DM, with a code of zero or less, or when the read
// fails, it gives an empty string, so the notice still goes out with the bare code.
QString Nome(const QString &coluna, const QString &tabela, const QString &chave, int valor)
{
    if (!DM || valor <= 0)
        return QString();
    try {
        return DM->RetornaStringTabela(coluna, tabela, chave, valor);
    } catch (...) {
        return QString();
    }
}

} // namespace

TFrmSenhaEspecial::TFrmSenhaEspecial(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSenhaEspecial"));
    setWindowTitle(QStringLiteral("Senha Especial"));
    resize(595, 264);

    gbOperacao = new QGroupBox(QStringLiteral("[ Operação Especial ]"), this);
    gbOperacao->setObjectName(QStringLiteral("gbOperacao"));
    edtDescricao = new QLineEdit(gbOperacao);
    edtDescricao->setObjectName(QStringLiteral("edtDescricao"));
    edtApelido = new QLineEdit(gbOperacao);
    edtApelido->setObjectName(QStringLiteral("edtApelido"));
    edtCodAutorizacao = new QLineEdit(gbOperacao);
    edtCodAutorizacao->setObjectName(QStringLiteral("edtCodAutorizacao"));
    auto *lOper = new QHBoxLayout(gbOperacao);
    lOper->addWidget(edtApelido, 1);
    lOper->addWidget(edtCodAutorizacao, 1);
    lOper->addWidget(edtDescricao, 5);
    // Disabled for the user but still filled by FormShow. edtCodAutorizacao is also read back as a
    // number when a release is recorded and when the recipients are looked up.
    gbOperacao->setEnabled(false);

    gbAutorizador = new QGroupBox(QStringLiteral("[ Autorizador ]"), this);
    gbAutorizador->setObjectName(QStringLiteral("gbAutorizador"));
    auto *lblUsu = new QLabel(QStringLiteral("Usuário"), gbAutorizador);
    comboUsuario = new QComboBox(gbAutorizador);
    comboUsuario->setObjectName(QStringLiteral("comboUsuario"));
    comboUsuario->setEditable(false);
    auto *lblSenha = new QLabel(QStringLiteral("Senha"), gbAutorizador);
    meSenha = new QLineEdit(gbAutorizador);
    meSenha->setObjectName(QStringLiteral("meSenha"));
    meSenha->setEchoMode(QLineEdit::Password);
    btnSuporte = new QPushButton(QStringLiteral("Suporte"), gbAutorizador);
    btnSuporte->setObjectName(QStringLiteral("btnSuporte"));
    // Kept out of the focus chain, so Enter and Tab go from user to password to observation
    // without stopping here.
    btnSuporte->setFocusPolicy(Qt::NoFocus);
    btnDigital = new QPushButton(QStringLiteral("Digital"), gbAutorizador);
    btnDigital->setObjectName(QStringLiteral("btnDigital"));
    btnDigital->setFocusPolicy(Qt::NoFocus);
    pcObservacao = new QTabWidget(gbAutorizador);
    pcObservacao->setObjectName(QStringLiteral("pcObservacao"));
    mmObservacao = new QPlainTextEdit;
    mmObservacao->setObjectName(QStringLiteral("mmObservacao"));
    // Tab leaves the observation instead of typing a tab character into it.
    mmObservacao->setTabChangesFocus(true);
    mmJust = new QPlainTextEdit;
    mmJust->setObjectName(QStringLiteral("mmJust"));
    mmJust->setReadOnly(true);
    mmJust->setFocusPolicy(Qt::NoFocus);
    pcObservacao->addTab(mmObservacao, QStringLiteral("Observação"));
    pcObservacao->addTab(mmJust, QStringLiteral("Justificativa Padrão"));
    pcObservacao->setFocusPolicy(Qt::NoFocus);
    auto *lAut = new QGridLayout(gbAutorizador);
    lAut->addWidget(lblUsu, 0, 0);
    lAut->addWidget(comboUsuario, 0, 1);
    lAut->addWidget(btnSuporte, 0, 2);
    lAut->addWidget(lblSenha, 1, 0);
    lAut->addWidget(meSenha, 1, 1);
    lAut->addWidget(btnDigital, 1, 2);
    lAut->addWidget(pcObservacao, 2, 0, 1, 3);

    btnConfirmar = new QPushButton(QStringLiteral("&Confirmar"), this);
    btnConfirmar->setObjectName(QStringLiteral("btnConfirmar"));
    btnConfirmar->setAutoDefault(false);
    btnCancelar = new QPushButton(QStringLiteral("C&ancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setAutoDefault(false);
    auto *lBot = new QHBoxLayout;
    lBot->addStretch();
    lBot->addWidget(btnConfirmar);
    lBot->addWidget(btnCancelar);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gbOperacao);
    layout->addWidget(gbAutorizador, 1);
    layout->addLayout(lBot);

    setTabOrder(comboUsuario, meSenha);
    setTabOrder(meSenha, mmObservacao);
    setTabOrder(mmObservacao, btnConfirmar);
    setTabOrder(btnConfirmar, btnCancelar);

    connect(btnConfirmar, &QPushButton::clicked, this, &TFrmSenhaEspecial::btnConfirmarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TFrmSenhaEspecial::btnCancelarClick);
    connect(btnSuporte, &QPushButton::clicked, this, &TFrmSenhaEspecial::btnSuporteClick);

    // Form-level keys: Enter moves on (a focused button is pressed), Esc cancels.
    new TeclasForm(this, [this](QKeyEvent *ke, QWidget *alvo) {
        const int k = ke->key();
        if (k == Qt::Key_Escape) {
            btnCancelarClick();
            return true;
        }
        // Enter on the password confirms it: the observation is a detour
        // only when this operation asks for one.
        if (alvo == meSenha && (k == Qt::Key_Return || k == Qt::Key_Enter)) {
            if (bObrigaObs && mmObservacao->toPlainText().trimmed().isEmpty())
                mmObservacao->setFocus();
            else
                btnConfirmarClick();
            return true;
        }
        return EnterAvancaOuPressiona(this, ke, alvo);
    });
    // Focus entering the password is what starts the fingerprint check.
    meSenha->installEventFilter(this);

    // Creation.
    bPermitido = false;
    sMotivoLiberacao.clear();
    iLibUsuarioAutorizou = 0;
    // The reader is opened here, so a station with one gets the finger.
    TLeitorDigital *leitor = LeitorDigitalAtual();
    // A reader already running from an earlier request is used as it is.
    if (leitor && !leitor->bLeitorDigitalAtivo)
        leitor->InicializaLeitor();
    // The button's visibility doubles as a switch: meSenhaEnter tries the finger only while this
    // button is shown.
    btnDigital->setVisible(leitor && leitor->bLeitorDigitalAtivo);
    // Typed into only once it shows: the Enter that asked for it, held
    // down, confirms no empty password.
    pdv::ui::SoTeclasDepoisDeMostrada(this);
    FrmSenhaEspecial = this;
}

TFrmSenhaEspecial::~TFrmSenhaEspecial() = default;

void TFrmSenhaEspecial::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show loads the data; a later show must not repeat the lookup or an automatic
    // release.
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

bool TFrmSenhaEspecial::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == meSenha && event->type() == QEvent::FocusIn)
        meSenhaEnter();
    return QDialog::eventFilter(watched, event);
}

// Zero means nobody chosen: both an empty list and the "000" entry give it.
int TFrmSenhaEspecial::CodigoUsuarioEscolhido() const
{
    // The code rides as item data: "1234-NOME" must not be read as user 123.
    const QVariant v = comboUsuario->currentData();
    return v.isValid() ? v.toInt() : 0;
}

// FormShow runs inside exec's show, before its event loop starts. Calling done directly there
// would leave the loop with nothing to end it, so the closing is queued. The result is taken from
// bPermitido when the queued call runs.
void TFrmSenhaEspecial::PedeFechamento()
{
    m_fechamentoPedido = true;
    QMetaObject::invokeMethod(
        this, [this] { done(bPermitido ? QDialog::Accepted : QDialog::Rejected); }, Qt::QueuedConnection);
}

// Goes through the cases in turn; each one that settles the request sets bPermitido, asks for
// closing and returns. Only a request that gets past them all is left for the user to choose a
// holder and type a password.
void TFrmSenhaEspecial::FormShow()
{
    m_mostrado = true;
    mmJust->clear();
    comboUsuario->clear();
    if (!DM) {
        MensagemAtencao(QStringLiteral("Senha não existe!"));
        bPermitido = false;
        PedeFechamento();
        return;
    }

    // A transaction of its own, so that neither commit nor rollback here touches what the caller
    // has open on the shared one.
    pdv::db::Transaction tr(&DM->IBDatabase);
    struct Usuario {
        int codigo;
        QString nome;
        int codAutorizacao;
    };
    // Rows are copied out so that the messages, the support mail and the recording below happen
    // after this transaction has ended.
    QList<Usuario> usuarios;
    bool existe = false;
    try {
        tr.startTransaction();
        pdv::db::Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral("Select Cod_Autorizacao, Descricao, Obriga_Obs, Autorizado, Existir_Autorizado"
                                " from Autorizacoes where apelido_autorizacao = :APELIDO"));
        q.paramByName(QStringLiteral("APELIDO")).setString(sCodigoAutorizacao);
        q.open();
        existe = !q.isEmpty();
        if (existe) {
            edtApelido->setText(sCodigoAutorizacao);
            edtDescricao->setText(q.fieldByName(QStringLiteral("DESCRICAO")).asString());
            edtCodAutorizacao->setText(q.fieldByName(QStringLiteral("COD_AUTORIZACAO")).asString());
            // Only "S", with blanks around it ignored, counts as yes.
            auto flag = [&q](const char *c) {
                return q.fieldByName(QString::fromLatin1(c)).asString().trimmed() == QLatin1String("S");
            };
            // For a code that exists, the table's flags replace the values PedeSenhaEspecial
            // passed in.
            bObrigaObs = flag("OBRIGA_OBS");
            bAutorizado = flag("AUTORIZADO");
            bExistirAutorizado = flag("EXISTIR_AUTORIZADO");
        }
        q.close();
        if (existe) {
            q.setSQL(SqlUsuariosAutorizados(false));
            q.paramByName(QStringLiteral("APELIDO")).setString(sCodigoAutorizacao);
            q.open();
            while (!q.eof()) {
                usuarios.append({q.fieldByName(QStringLiteral("COD_USU")).asInteger(),
                                 q.fieldByName(QStringLiteral("NOME_USU")).asString(),
                                 q.fieldByName(QStringLiteral("COD_AUTORIZACAO")).asInteger()});
                q.next();
            }
            q.close();
        }
        tr.commit();
    } catch (const std::exception &e) {
        tr.rollbackQuietly();
        MensagemAtencao(QStringLiteral("Erro ao consultar a senha especial\r") + QString::fromUtf8(e.what()));
        bPermitido = false;
        PedeFechamento();
        return;
    }

    if (!existe) {
        MensagemAtencao(QStringLiteral("Senha não existe!"));
        // The code goes into an HTML body, hence the escaping. The request is refused whether or
        // not support gets the mail.
        EnviaEmailSuporte(EnderecoSuporte(), QString(),
                          QStringLiteral("Senhas Especiais<br>Apelido de Senha Solicitado: <b>") +
                              sCodigoAutorizacao.toHtmlEscaped() + QStringLiteral("</b><br>"));
        bPermitido = false;
        PedeFechamento();
        return;
    }

    // The release is recorded under the logged-in user. The note goes between ** and ##, marks
    // that a release confirmed by password does not get.
    if (usuarios.isEmpty() && bExistirAutorizado) {
        // Nobody holds the right and the code allows that: no notices here.
        RegistraLiberacao(StrParaInteiro(edtCodAutorizacao->text()),
                          QStringLiteral("**") + mmObservacao->toPlainText() + QStringLiteral("##"), iCodUsuario);
        bPermitido = true;
        PedeFechamento();
        return;
    }

    // This entry must stay at index 0 with code 0: the count and index tests below, and the check
    // in btnConfirmarClick, depend on it.
    comboUsuario->addItem(QStringLiteral("000-Selecione o usuário"), 0);
    comboUsuario->setCurrentIndex(0);
    if (usuarios.isEmpty()) {
        MensagemAtencao(edtDescricao->text() + QStringLiteral("\r\rNenhum Usuário Autorizado"));
        bPermitido = false;
        PedeFechamento();
        return;
    }

    int posLogado = -1;
    for (const Usuario &u : usuarios) {
        // Codes are padded to three digits for display: 7 shows as "007-", 1234 as "1234-". The
        // real number goes along as item data.
        comboUsuario->addItem(QString::asprintf("%3.3d", u.codigo) + QLatin1Char('-') + u.nome, u.codigo);
        if (u.codigo == iCodUsuario) {
            // A logged-in user who holds the right passes without a password when the code allows
            // it. The list still stands on its first entry then, so the notice names this user
            // only under "Usu: ", with no "UsuAut: " part.
            if (bAutorizado) {
                RegistraLiberacao(u.codAutorizacao,
                                  QStringLiteral("**") + mmObservacao->toPlainText() + QStringLiteral("##"),
                                  iCodUsuario);
                bPermitido = true;
                EnviaOcorrenciasAutorizacao();
                PedeFechamento();
                return;
            }
            // The index just added. With holders 3, 7 and 12 and user 7 logged in, the count is 3
            // after adding 7, so the position is 2.
            posLogado = comboUsuario->count() - 1;
        }
    }
    // Two entries mean the "000" line and a single holder, who is preselected even when someone
    // else is logged in. With more holders the logged-in one is preferred, and failing that the
    // user has to choose.
    if (comboUsuario->count() == 2)
        comboUsuario->setCurrentIndex(1);
    else if (posLogado >= 0)
        comboUsuario->setCurrentIndex(posLogado);
    else
        comboUsuario->setCurrentIndex(0);
    // With a holder preselected, this focus also starts the fingerprint check when a reader is
    // active.
    if (comboUsuario->currentIndex() > 0)
        meSenha->setFocus();
    else
        comboUsuario->setFocus();
}

// Reached from the button, from Enter on the password and from a matched finger. Each refusal
// returns with the dialog still open, so the user can correct and retry; only a full pass closes
// it.
void TFrmSenhaEspecial::btnConfirmarClick()
{
    const int codUsu = CodigoUsuarioEscolhido();
    if (codUsu <= 0) {
        MensagemAtencao(QStringLiteral("Selecione o Usuário"));
        comboUsuario->setFocus();
        return;
    }
    // Blanks alone do not count as an observation.
    if (bObrigaObs && mmObservacao->toPlainText().trimmed().isEmpty()) {
        MensagemAtencao(QStringLiteral("Observação não informada"));
        mmObservacao->setFocus();
        return;
    }
    if (!DM)
        return;

    // The typed password stays in this function: it is compared, never
    // written, logged or shown.
    const QString digitada = meSenha->text().trimmed();
    // The right is read again for the chosen user, so one withdrawn since the list was filled is
    // refused. The answers are kept in locals and shown after the transaction ends.
    pdv::db::Transaction tr(&DM->IBDatabase);
    int codAutorizacao = 0;
    bool autorizado = false;
    bool senhaOk = false;
    try {
        tr.startTransaction();
        pdv::db::Query q(&DM->IBDatabase, &tr);
        // Adds the two password columns to the shared select; the list in FormShow never loads
        // them.
        q.setSQL(SqlUsuariosAutorizados(true).replace(QStringLiteral("select U.COD_USU,"),
                                                        QStringLiteral("select U.SENHA_USU, U.SENHA_MASTER_USU, "
                                                                       "U.COD_USU,")));
        q.paramByName(QStringLiteral("APELIDO")).setString(sCodigoAutorizacao);
        q.paramByName(QStringLiteral("CODUSU")).setInteger(codUsu);
        q.open();
        autorizado = !q.isEmpty();
        if (autorizado) {
            codAutorizacao = q.fieldByName(QStringLiteral("COD_AUTORIZACAO")).asInteger();
            const QString senha = q.fieldByName(QStringLiteral("SENHA_USU")).asString().trimmed();
            const QString master = q.fieldByName(QStringLiteral("SENHA_MASTER_USU")).asString().trimmed();
            // Either password will do. The master one counts only when set; without that test a
            // user who has none would match an empty entry on it.
            senhaOk = senha == digitada || (!master.isEmpty() && master == digitada);
        }
        q.close();
        tr.commit();
    } catch (const std::exception &e) {
        tr.rollbackQuietly();
        MensagemAtencao(QStringLiteral("Erro ao consultar o usuário\r") + QString::fromUtf8(e.what()));
        return;
    }
    // The right is judged before the password, so a user without it gets this message whatever was
    // typed.
    if (!autorizado) {
        MensagemAtencao(QStringLiteral("Usuário não autorizado"));
        return;
    }
    if (!senhaOk) {
        // Focus coming back to the emptied field also starts the fingerprint check again when a
        // reader is active.
        meSenha->clear();
        MensagemAtencao(QStringLiteral("Senha Inválida"));
        meSenha->setFocus();
        return;
    }

    const QString nota = mmObservacao->toPlainText();
    // Recorded before bPermitido is set, so a failure that throws here leaves the request refused.
    // The same text is then handed to the caller in sMotivoLiberacao.
    RegistraLiberacao(codAutorizacao, nota, codUsu);
    sMotivoLiberacao = nota;
    bPermitido = true;
    // Must run before done, which zeroes the iLib codes that the notices are built from.
    EnviaOcorrenciasAutorizacao();
    done(QDialog::Accepted);
}

void TFrmSenhaEspecial::btnCancelarClick()
{
    // Esc comes here too, so both ways of cancelling leave a clear refusal.
    bPermitido = false;
    done(QDialog::Rejected);
}

void TFrmSenhaEspecial::btnSuporteClick()
{
    TfrmSuporte frm(this);
    frm.exec();
}

// Tries the finger as soon as the password gets focus. isVisibleTo asks whether the button itself
// was hidden, whatever the state of the dialog around it.
void TFrmSenhaEspecial::meSenhaEnter()
{
    if (m_emDigital || !btnDigital->isVisibleTo(this) || !DM)
        return;
    TLeitorDigital *leitor = LeitorDigitalAtual();
    if (!leitor)
        return;
    // Messages and focus changes during the check can bring focus into the password again; the
    // flag keeps that from starting a second check inside the first.
    m_emDigital = true;
    try {
        const int codUsu = CodigoUsuarioEscolhido();
        const QString digital = DM->RetornaStringTabela(QStringLiteral("DIGITAL"), QStringLiteral("USUARIO"),
                                                        QStringLiteral("COD_USU"), codUsu);
        // A user with no stored fingerprint, or a reader that does not take the request, simply
        // leaves the field for typing.
        if (!digital.isEmpty() && leitor->AcionaFilaLeitor(codUsu, digital)) {
            const int r = leitor->VerificaDigital();
            // A match fills in the stored password, so the confirmation runs the same right and
            // password checks as for a typed one. When an observation is required, the user goes
            // there first and confirms afterwards.
            if (r == 1) {
                meSenha->setText(DM->RetornaStringTabela(QStringLiteral("SENHA_USU"), QStringLiteral("USUARIO"),
                                                         QStringLiteral("COD_USU"), codUsu));
                if (bObrigaObs)
                    mmObservacao->setFocus();
                else
                    btnConfirmarClick();
            } else if (r == -1) {
                // This result gives no message: the user stays on the password and can type it.
                meSenha->setFocus();
            } else {
                // Focus goes to the user list, so stepping back into the password starts another
                // attempt.
                MensagemAtencao(QStringLiteral("Digital não localizada\rTente novamente"));
                comboUsuario->setFocus();
            }
        }
    } catch (...) {
        // The finger is a convenience: typing the password still works.
    }
    // Reached after an error as well, since the catch swallows it; otherwise the reader would stay
    // unused for the rest of this dialog.
    m_emDigital = false;
}

// Queues one notice per recipient registered for the code. A failure reading the recipients ends
// it quietly, because the release is already recorded by then.
void TFrmSenhaEspecial::EnviaOcorrenciasAutorizacao()
{
    if (!DM)
        return;
    QStringList fones;
    pdv::db::Transaction tr(&DM->IBDatabase);
    try {
        tr.startTransaction();
        pdv::db::Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral("select OCORRENCIA from AUTORIZACOES_OCORRENCIAS"
                                " where COD_AUTORIZACAO = :CODAUTORIZACAO and TIPO_OCORRENCIA = 1"
                                " order by ORDEM"));
        // Takes the code from the edit that FormShow filled, so it depends on that lookup having
        // succeeded.
        q.paramByName(QStringLiteral("CODAUTORIZACAO")).setInteger(StrParaInteiro(edtCodAutorizacao->text()));
        q.open();
        while (!q.eof()) {
            fones << q.fieldByName(QStringLiteral("OCORRENCIA")).asString();
            q.next();
        }
        q.close();
        tr.commit();
    } catch (...) {
        tr.rollbackQuietly();
        return;
    }
    // Without recipients the names below are not looked up at all.
    if (fones.isEmpty())
        return;

    QString detalhe;
    // Each part starts on a new line and ends with the mark: budget code 15 gives a carriage
    // return followed by "Orc: 15#####".
    auto peca = [&detalhe](const QString &t) { detalhe += QLatin1Char('\r') + t + kMarca; };
    const int codUsu = CodigoUsuarioEscolhido();
    if (codUsu > 0)
        peca(QStringLiteral("UsuAut: ") +
             Nome(QStringLiteral("NOME_USU"), QStringLiteral("USUARIO"), QStringLiteral("COD_USU"), codUsu));
    // Here and below, a code of zero means the operation does not involve that item, and its part
    // is left out.
    if (iLibCodCliente > 0)
        peca(QStringLiteral("Cli: %1-").arg(iLibCodCliente) +
             Nome(QStringLiteral("NOME_FANTASIA"), QStringLiteral("CLIENTE"), QStringLiteral("COD_CLI"),
                  iLibCodCliente));
    if (iLibCodOrcamento > 0)
        peca(QStringLiteral("Orc: %1").arg(iLibCodOrcamento));
    if (iLibCodVenda > 0)
        peca(QStringLiteral("Venda: %1").arg(iLibCodVenda));
    if (iLibCodNF > 0)
        peca(QStringLiteral("Nf: %1").arg(iLibCodNF));
    if (iLibCodProduto > 0)
        peca(QStringLiteral("Pro: %1-").arg(iLibCodProduto) +
             Nome(QStringLiteral("NOME_PRO"), QStringLiteral("PRODUTO"), QStringLiteral("COD_PRO"), iLibCodProduto));
    if (iLibCodVendedor > 0)
        peca(QStringLiteral("Vended.: %1-").arg(iLibCodVendedor) +
             Nome(QStringLiteral("NOME_VEND"), QStringLiteral("VENDEDOR"), QStringLiteral("COD_VEND"),
                  iLibCodVendedor));
    const QString obs = mmObservacao->toPlainText();
    // Only the first 30 characters go into the notice; the recorded release keeps the full text.
    if (!obs.isEmpty())
        peca(QStringLiteral("Obs: ") + obs.left(30));

    // The first three parts are always present. detalhe brings its own line breaks and may be
    // empty, and the computer name closes the text without a mark.
    const QString mensagem = edtApelido->text() + kMarca + edtDescricao->text() + kMarca + QStringLiteral("Usu: ") +
                             sNomeUsuario + kMarca + detalhe + RetornaNomeComputador();
    if (!dmSms)
        return;
    // Each recipient has its own try, so one that fails does not stop the ones after it.
    for (const QString &fone : fones) {
        int lote = 0;
        try {
            dmSms->InsereSmsMysql(sNomeFantasia, QStringLiteral("SenhaEspecial"), fone, mensagem, lote, QString(),
                                  false, QDateTime());
        } catch (...) {
            // A notice that cannot be queued must not undo the release.
        }
    }
}

void TFrmSenhaEspecial::done(int r)
{
    // The release context belongs to this request only. The reason and the
    // authorizing user stay for the caller to read.
    iLibCodCliente = iLibCodFornecedor = iLibCodReceber = iLibCodPagar = iLibCodOrcamento = iLibCodVenda =
        iLibCodNF = iLibCodProduto = iLibCodCredDeb = iLibCodVendedor = iLibCodOS = 0;
    QDialog::done(r);
}

// Runs one request from start to end. The fields must be set before exec, because FormShow reads
// the code as the window is shown.
bool PedeSenhaEspecial(const QString &sCodigo, bool bAutorizado, bool bExistirAutorizado)
{
    auto *frm = new TFrmSenhaEspecial(QApplication::activeWindow());
    frm->sCodigoAutorizacao = sCodigo.trimmed();
    frm->bAutorizado = bAutorizado;
    frm->bExistirAutorizado = bExistirAutorizado;
    frm->exec();
    // The flag is read rather than the result of exec, and before the delete. Closing the window
    // by its frame leaves it false, as set at creation.
    const bool permitido = frm->bPermitido;
    delete frm;
    return permitido;
}
