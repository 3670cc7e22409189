/*
 * Shows the system's messages in one reusable dialog and, on request, mails the text to support.
 * CriaFrmAtencao registers a presenter with the prompt service; a request then reaches Atencao,
 * which fills the window through Prepara, runs it and stops the countdown. showEvent does the work
 * of one showing: buttons, countdown, station labels, size and place. The countdown lives in
 * Timer1, iTempo and m_fechaSozinho together, and a tick, a key, OK or the focus leaving OK can
 * end it. The station's identity comes from a function held for the whole process, or else from
 * the session's globals, and feeds both the labels and the e-mail.
 */
#include "core/screens/FrmAtencao.h"

#include "core/data/SuporteEmail.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "core/routines/ISuporte.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/FrmStatus.h"
#include "core/screens/FrmSuporte.h"
#include "platform/ui/ChamadaServico.h"
#include "platform/ui/FechaSozinho.h"
#include "platform/ui/PromptService.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

QPointer<TfrmAtencao> frmAtencao;

namespace {

// Kept inside a function so that it is built on first use, whatever the order in which globals of
// other files start. The reused window and the extra ones made by the presenter share this one
// source.
TfrmAtencao::FonteIdentificacao &fonteIdentificacao()
{
    static TfrmAtencao::FonteIdentificacao fonte;
    return fonte;
}

// The lines of a text split at carriage returns: leading blanks (and the
// line feed of a CR LF pair) dropped, empty ones skipped.
QStringList linhasMensagem(const QString &texto)
{
    // The split is at CR alone, so a line feed in the middle of a piece stays there. "A\r\n\r\n
    // B" gives the pieces "A", "\n" and "\n  B"; the second is nothing but blanks and is dropped,
    // which leaves "A" and "B".
    QStringList out;
    for (const QString &peca : texto.split(QChar(13))) {
        qsizetype i = 0;
        while (i < peca.size() && peca.at(i).unicode() <= ' ')
            ++i;
        if (i < peca.size())
            out << peca.mid(i);
    }
    return out;
}

// Replaces the text and, for a positive iFonte, the point size. Zero or a negative value leaves
// the size the memo has at that moment.
void preencheMemo(QPlainTextEdit *memo, const QString &texto, int iFonte)
{
    memo->clear();
    QFont f = memo->font();
    if (iFonte > 0)
        f.setPointSize(iFonte);
    memo->setFont(f);
    memo->setPlainText(linhasMensagem(texto).join(QLatin1Char('\n')));
}

QPushButton *botao(QWidget *dono, const QString &nome, const QString &texto)
{
    auto *b = new QPushButton(texto, dono);
    b->setObjectName(nome);
    // Enter presses the focused button (OK unless the cashier moved on).
    b->setAutoDefault(true);
    return b;
}

QPlainTextEdit *memo(QWidget *dono, const QString &nome)
{
    auto *m = new QPlainTextEdit(dono);
    m->setObjectName(nome);
    // Read-only rather than disabled, so that the text can still be scrolled, selected and copied.
    m->setReadOnly(true);
    m->setFrameShape(QFrame::NoFrame);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return m;
}

} // namespace

// Builds the parts once; what changes from one message to the next is left to Prepara and
// showEvent. The widgets belong to their Qt parents and go with the window.
TfrmAtencao::TfrmAtencao(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAtencao"));
    setWindowTitle(QStringLiteral("Atenção"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto *layout = new QVBoxLayout(this);
    pc = new QTabWidget(this);
    pc->setObjectName(QStringLiteral("pc"));
    tsMensagem = new QWidget(pc);
    tsMensagem->setObjectName(QStringLiteral("tsMensagem"));
    auto *lm = new QVBoxLayout(tsMensagem);
    mmMensagem = memo(tsMensagem, QStringLiteral("mmMensagem"));
    mmMensagem2 = memo(tsMensagem, QStringLiteral("mmMensagem2"));
    mmMensagem2->hide();
    lm->addWidget(mmMensagem);
    lm->addWidget(mmMensagem2);
    lblNota = new QLabel(tsMensagem);
    lblNota->setObjectName(QStringLiteral("lblNota"));
    lblNota->setWordWrap(true);
    lblNota->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    lblNota->hide();
    lm->addWidget(lblNota);
    tsNFe = new QWidget(pc);
    tsNFe->setObjectName(QStringLiteral("tsNFe"));
    auto *ln = new QVBoxLayout(tsNFe);
    auto *lblInfo = new QLabel(QStringLiteral("Informações Adicionais"), tsNFe);
    ln->addWidget(lblInfo);
    auto *mmNFe = memo(tsNFe, QStringLiteral("mmNFe"));
    ln->addWidget(mmNFe);
    // Tabs keep the order in which they are added, and showEvent picks index 0 with the tab bar
    // hidden, so the message page has to go in first.
    pc->addTab(tsMensagem, QString());
    pc->addTab(tsNFe, QString());
    layout->addWidget(pc, 1);

    auto *pnlBotoes = new QWidget(this);
    pnlBotoes->setObjectName(QStringLiteral("pnlBotoes"));
    auto *lp = new QVBoxLayout(pnlBotoes);
    lblMensagem = new QLabel(pnlBotoes);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem2 = new QLabel(pnlBotoes);
    lblMensagem2->setObjectName(QStringLiteral("lblMensagem2"));
    lp->addWidget(lblMensagem);
    lp->addWidget(lblMensagem2);
    auto *lb = new QHBoxLayout();
    btnOK = botao(pnlBotoes, QStringLiteral("btnOK"), QStringLiteral("&OK"));
    btnSim = botao(pnlBotoes, QStringLiteral("btnSim"), QStringLiteral("&Sim"));
    btnNao = botao(pnlBotoes, QStringLiteral("btnNao"), QStringLiteral("&Não"));
    btnCancelar = botao(pnlBotoes, QStringLiteral("btnCancelar"), QStringLiteral("&Cancelar"));
    btnEnviarEmail = botao(pnlBotoes, QStringLiteral("btnEnviarEmail"), QStringLiteral("E-mail"));
    // A picture button elsewhere; here its name says what it opens.
    btnSuporte = botao(pnlBotoes, QStringLiteral("btnSuporte"), QStringLiteral("Suporte"));
    btnSuporte->setToolTip(QStringLiteral("Suporte remoto"));
    AdvGlowButton1 = botao(pnlBotoes, QStringLiteral("AdvGlowButton1"), QStringLiteral("Copiar Texto Erro"));
    btnWhatsSuporte = botao(pnlBotoes, QStringLiteral("btnWhatsSuporte"), QStringLiteral("Whats Suporte"));
    btnSituacaoSefaz = botao(pnlBotoes, QStringLiteral("btnSituacaoSefaz"), QStringLiteral("Situação do Sefaz"));
    btnOK->setDefault(true);
    for (QPushButton *b : {btnSim, btnNao, btnCancelar, btnWhatsSuporte, btnSituacaoSefaz})
        b->hide();
    for (QPushButton *b : {btnEnviarEmail, btnSuporte, AdvGlowButton1, btnWhatsSuporte, btnSituacaoSefaz})
        lb->addWidget(b);
    lb->addStretch(1);
    for (QPushButton *b : {btnSim, btnNao, btnCancelar, btnOK})
        lb->addWidget(b);
    lp->addLayout(lb);
    layout->addWidget(pnlBotoes);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmAtencao::Timer1Timer);
    // A key typed in it while it counts down: it waits for OK.
    m_fechaSozinho = new pdv::ui::FechaSozinho(this, Timer1, pdv::ui::FechaSozinho::Tipo::Mensagem);
    m_fechaSozinho->aoParar = [this] { btnOK->setText(QStringLiteral("&OK")); };
    // Closed only by a key typed once it shows: never by the Enter of the
    // window before it, of a print or a wait, nor by a key held since.
    pdv::ui::SoTeclasDepoisDeMostrada(this);

    // FocusOut is delivered to the button and not to the dialog, so eventFilter would not see it
    // without this.
    btnOK->installEventFilter(this);
    connect(btnOK, &QPushButton::clicked, this, &TfrmAtencao::btnOKClick);
    connect(btnEnviarEmail, &QPushButton::clicked, this, &TfrmAtencao::btnEnviarEmailClick);
    connect(btnSuporte, &QPushButton::clicked, this, &TfrmAtencao::btnSuporteClick);
    connect(AdvGlowButton1, &QPushButton::clicked, this, &TfrmAtencao::AdvGlowButton1Click);

    resize(600, 360);
}

// Holds for the process, not for one window. An empty function brings the session's values back.
void TfrmAtencao::setFonteIdentificacao(FonteIdentificacao fonte)
{
    fonteIdentificacao() = std::move(fonte);
}

// Reads the values at the moment of the call and keeps no copy, so a login or company choice made
// since the last message shows up in the next one.
IdentificacaoEstacao TfrmAtencao::identificacao()
{
    if (fonteIdentificacao())
        return fonteIdentificacao()();
    // The session as the login, the register and the company choice left it.
    IdentificacaoEstacao id;
    id.sIdRemoto = LeValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"),
                              QStringLiteral("ID_REMOTO"));
    id.iCodUsuario = iCodUsuario;
    id.sNomeUsuario = sNomeUsuario;
    id.iCodCaixa = iCodCaixa;
    id.iIdCaixa = iIdCaixa;
    id.sNomeComputador = RetornaNomeComputador();
    id.sVersao = sVersao;
    id.sSistema = sSistema;
    id.sRazaoSocial = sRazaoSocial;
    id.sNomeFantasia = sNomeFantasia;
    id.sEndereco = sEnderecoEmpresa;
    id.sBairro = sBairroEmpresa;
    id.sCidade = sCidadeEmpresa;
    id.sEstado = sEstadoEmpresa;
    id.sCep = sCEPEmpresa;
    id.sEmail = sEmailEmpresa;
    return id;
}

// The countdown counts ticks, so this scales the whole wait: at 10 ms its seven ticks take about
// 70 ms instead of 7 s.
void TfrmAtencao::setIntervaloTimer(int ms)
{
    Timer1->setInterval(ms);
}

// iAcao = 1 is what makes showEvent set up OK and the countdown; a window shown before a first
// Prepara skips that part. Nothing starts counting here: bFecharAuto waits for the showing.
void TfrmAtencao::Prepara(const QString &sMensagem, const QString &sMensagem2, bool bFechaAuto, int iFonte)
{
    iAcao = 1;
    bFecharAuto = bFechaAuto;
    preencheMemo(mmMensagem, sMensagem, iFonte);
    preencheMemo(mmMensagem2, sMensagem2, iFonte);
    DefineNota(QString());
}

void TfrmAtencao::DefineNota(const QString &texto)
{
    lblNota->setText(texto);
    // Hidden when empty, so that the label takes no room in the layout.
    lblNota->setVisible(!texto.isEmpty());
}

int TfrmAtencao::Atencao(const QString &sMensagem, const QString &sMensagem2, bool bFechaAuto, int iFonte)
{
    Prepara(sMensagem, sMensagem2, bFechaAuto, iFonte);
    const int r = exec();
    // Esc and the close button end exec without passing through btnOKClick. A timer left running
    // would go on ticking against the hidden window, which is used again for the next message.
    Timer1->stop();
    return r;
}

void TfrmAtencao::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    pc->tabBar()->hide();
    pc->setCurrentIndex(0);
    if (iAcao == 1) {
        btnOK->show();
        btnOK->setText(QStringLiteral("&OK"));
        btnSim->hide();
        btnCancelar->hide();
        btnNao->hide();
        if (bFecharAuto) {
            // Closes on the seventh tick: the first takes 6 to 5 and shows "OK [5]", the sixth
            // shows "OK [0]", and the seventh reaches -1. It is set at each showing because the
            // last countdown left its own value behind.
            iTempo = 6;
            m_fechaSozinho->Rearma();
            Timer1->start();
        }
        // Lets Enter answer the message at once, and puts the focus where eventFilter can notice
        // it leaving.
        btnOK->setFocus();
    }
    const IdentificacaoEstacao id = identificacao();
    QString l1;
    if (!id.sIdRemoto.trimmed().isEmpty())
        l1 = QStringLiteral("Remoto: [") + id.sIdRemoto.trimmed() + QStringLiteral("] ");
    // With user 7, register 2 and period 15 the line reads "Usu: [7]OPERADOR CX: [2/15] Fant:
    // LOJA"; the "Remoto" part stands in front when there is a remote id that is not blank.
    l1 += QStringLiteral("Usu: [") + QString::number(id.iCodUsuario) + QStringLiteral("]") + id.sNomeUsuario
        + QStringLiteral(" ") + QStringLiteral("CX: [") + QString::number(id.iCodCaixa) + QStringLiteral("/")
        + QString::number(id.iIdCaixa) + QStringLiteral("] ") + QStringLiteral("Fant: ") + id.sNomeFantasia;
    lblMensagem->setText(l1);
    lblMensagem2->setText(QStringLiteral("Comp.: [") + id.sNomeComputador + QStringLiteral("] ")
                          + QStringLiteral("Versão: [") + id.sVersao.trimmed() + QStringLiteral("] "));
    resize(width(), 360);
    // Centres on the area free of taskbars. On 1920 x 1040 free pixels from the origin, a 600 x
    // 360 window goes to 959 - 299 = 660 and 519 - 179 = 340.
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    const QString texto = mmMensagem->toPlainText();
    // A message with both marks closes by itself. The call is queued because the window is still
    // in the middle of being shown; it runs once the event loop of exec takes over.
    if (texto.contains(QLatin1String("Tela: frmCapturaSefaz")) && texto.contains(QLatin1String("Access violation")))
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    btnSituacaoSefaz->hide();
}

bool TfrmAtencao::eventFilter(QObject *watched, QEvent *event)
{
    // Moving the focus off OK inside the window stops the countdown; the
    // window merely losing activation does not.
    if (watched == btnOK && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // A popup that takes the focus leaves the countdown running too, since it gives the focus
        // back when it closes.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            Timer1->stop();
            btnOK->setText(QStringLiteral("&OK"));
        }
    }
    // The filter just watches: the event goes on, so the button still handles its own loss of
    // focus.
    return QDialog::eventFilter(watched, event);
}

void TfrmAtencao::ParaContagem()
{
    m_fechaSozinho->Para();
}

void TfrmAtencao::Timer1Timer()
{
    // Lowered before the test, so that 0 stays on the button for a full tick. The close goes
    // through a click on btnOK and so takes the same path as a pressed OK. If Fecha answers false,
    // the window stays open with the timer stopped.
    --iTempo;
    if (iTempo <= -1) {
        Timer1->stop();
        // An Enter or Esc typed as it goes is kept from the window beneath.
        if (m_fechaSozinho->Fecha())
            btnOK->click();
        return;
    }
    btnOK->setText(QStringLiteral("&OK [") + QString::number(iTempo) + QStringLiteral("]"));
}

void TfrmAtencao::btnOKClick()
{
    Timer1->stop();
    accept();
}

void TfrmAtencao::AdvGlowButton1Click()
{
    // Copies the lines as preencheMemo laid them out, without the blank ones, and not the raw text
    // of the request.
    QApplication::clipboard()->setText(mmMensagem->toPlainText());
}

void TfrmAtencao::btnSuporteClick()
{
    frmSuporte = new TfrmSuporte(this);
    frmSuporte->exec();
}

// Takes the message from the memo, so Prepara has to come first; before it, the error part of the
// e-mail is empty.
EmailSuporte TfrmAtencao::MontaEmailSuporte() const
{
    const IdentificacaoEstacao id = identificacao();
    EmailSuporte e;
    e.sPara = EnderecoSuporte();
    const QString segundo = EnderecoSuporte2();
    // The second address joins for two systems: ZELKOR in whatever letter case, and PAF_ZELKOR
    // exactly as written. With both addresses set, sPara becomes "first;second"; with the first
    // one empty, no separator is put in front.
    if (!segundo.isEmpty()
        && (id.sSistema.toUpper() == QLatin1String("ZELKOR") || id.sSistema == QLatin1String("PAF_ZELKOR")))
        e.sPara += (e.sPara.isEmpty() ? QString() : QStringLiteral(";")) + segundo;
    e.sAssunto = QStringLiteral("Erro do Sistema");
    e.linhas << QString();
    const QList<QPair<QString, QString>> campos = {
        {QStringLiteral("Empresa: "), id.sRazaoSocial}, {QStringLiteral("Fantasia: "), id.sNomeFantasia},
        {QStringLiteral("Endereço: "), id.sEndereco},   {QStringLiteral("Bairro: "), id.sBairro},
        {QStringLiteral("Cidade: "), id.sCidade},       {QStringLiteral("Estado: "), id.sEstado},
        {QStringLiteral("Cep: "), id.sCep},             {QStringLiteral("Email: "), id.sEmail},
        {QStringLiteral("Versão: "), id.sVersao},
    };
    // Label and value go through RemoveAcentos together. The message lines added further down do
    // not.
    for (const auto &c : campos)
        e.linhas << RemoveAcentos(c.first + c.second);
    e.linhas << QString() << QStringLiteral("Esta mensagem refere-se ao Erro") << QString();
    // Undoes the join made by preencheMemo, so that each line of the memo becomes a line of the
    // e-mail.
    e.linhas << mmMensagem->toPlainText().split(QLatin1Char('\n'));
    e.linhas << QString();
    return e;
}

void TfrmAtencao::btnEnviarEmailClick()
{
    // The send waits off the screen's thread, in the status window, Esc
    // ending it; whatever became of it is said.
    QString motivo;
    bool enviado = false;
    {
        // The inner braces matter: espera is destroyed where they end, before the result is shown.
        const EsperaDoEmail espera(ConfiguracaoEmailSuporte());
        // An exception must not escape from a slot into Qt's event loop, so it becomes the reason
        // shown. The CR puts its detail on a line of its own in the window.
        try {
            enviado = Suporte().EnviarEmailSuporte(MontaEmailSuporte(), motivo);
        } catch (const std::exception &e) {
            motivo = QStringLiteral("Email não enviado!\r") + QString::fromUtf8(e.what());
        }
    }
    // The keyboard back on OK, not on "E-mail": the Enter that closes the
    // result (or the next) closes this window, never sends again.
    btnOK->setFocus(Qt::OtherFocusReason);
    // This window is still on screen here, so the presenter gives the result a window of its own
    // and the original message stays readable. A failure without a reason gets the general text.
    MensagemAtencao(enviado            ? QStringLiteral("Email Enviado")
                    : motivo.isEmpty() ? QStringLiteral("Email não enviado!")
                                       : motivo);
}

// A second call keeps the existing window and registers the presenter again.
TfrmAtencao *CriaFrmAtencao()
{
    if (!frmAtencao)
        frmAtencao = new TfrmAtencao();
    QtPromptService::setAttentionPresenter([](const PromptRequest &r) {
        // The QPointer turns null when the window is destroyed, so this is tested at each request
        // and not just when the presenter is registered.
        if (!frmAtencao)
            throw PromptIndisponivel("janela de atenção não criada");
        if (frmAtencao->isVisible())
            // A message raised while another is on screen (from a handler of
            // the window itself) gets a window of its own.
        {
            // Lives on the stack for the length of its own exec. Refilling the visible window
            // instead would wipe the message being read and call exec on a dialog that is already
            // running it.
            TfrmAtencao outra(frmAtencao);
            outra.Atencao(r.texto, r.texto2, r.fechaAuto, r.fonte);
        }
        else
            frmAtencao->Atencao(r.texto, r.texto2, r.fechaAuto, r.fonte);
    });
    return frmAtencao;
}

void DestroiFrmAtencao()
{
    // The presenter goes first, so that a request cannot reach it once the window is gone.
    // Deleting a null pointer does nothing, and the QPointer clears itself, so CriaFrmAtencao can
    // build a new window later.
    QtPromptService::setAttentionPresenter({});
    delete frmAtencao.data();
}
