/*
 * Holds the program in a modal wait while the database connection is down. Espera builds the
 * window on its own stack, polls `voltou` from a timer inside a nested event loop and returns
 * whether the connection came back. Codes typed or scanned meanwhile pass through m_digitado and
 * FechaDigitado into one list that outlives the window, which TomaLidosNaEspera hands over and
 * empties. MostraVolta marks the return as said; until it runs, a further wait adds to the same
 * list instead of starting a new one.
 */
#include "core/screens/FrmEsperaConexao.h"

#include "platform/ui/Teclado.h"

#include "core/routines/Mensagens.h"
#include "core/screens/LeiturasNaMensagem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

QStringList &LidosNaEspera()
{
    // Kept outside the window, so the codes can still be taken after Espera has returned and its
    // window is gone.
    static QStringList lidos;
    return lidos;
}

// A wait whose return has not been said yet (the server lost again while
// the screens came back): the codes read during it are still to be named.
bool g_voltaPorDizer = false;

} // namespace

TfrmEsperaConexao::TfrmEsperaConexao(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEsperaConexao"));
    setWindowTitle(QStringLiteral("Conexão com o banco de dados"));
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(this);
    lblMensagem = new QLabel(this);
    lblMensagem->setObjectName(QStringLiteral("lblMensagem"));
    lblMensagem->setWordWrap(true);
    lblMensagem->setMinimumWidth(560);
    QFont fonte = lblMensagem->font();
    fonte.setPointSize(12);
    lblMensagem->setFont(fonte);
    layout->addWidget(lblMensagem);
    lblLidos = new QLabel(this);
    lblLidos->setObjectName(QStringLiteral("lblLidos"));
    lblLidos->setWordWrap(true);
    lblLidos->setMinimumWidth(560);
    lblLidos->setFont(fonte);
    lblLidos->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    lblLidos->hide();
    layout->addWidget(lblLidos);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    btnEncerrar = new QPushButton(QStringLiteral("&Encerrar o PDV"), this);
    btnEncerrar->setObjectName(QStringLiteral("btnEncerrar"));
    // A bar code read meanwhile ends with Enter: it must not press the button.
    btnEncerrar->setAutoDefault(false);
    // Without focus the button gets no keys either: a space within a typed code reaches
    // keyPressEvent instead of clicking it.
    btnEncerrar->setFocusPolicy(Qt::NoFocus);
    botoes->addWidget(btnEncerrar);
    layout->addLayout(botoes);
    connect(btnEncerrar, &QPushButton::clicked, this, &QDialog::reject);
    // A scanner's code, read whole by the keyboard's owner, is listed here.
    pdv::ui::NomeiaNestaJanela(this, [this](const pdv::ui::Leitura &leitura) {
        // Replaces what was half typed, since the scanner's code arrives whole; appending would
        // join the two into one false code.
        m_digitado = leitura.codigo;
        FechaDigitado();
        return true;
    });
}

// QDialog::reject is not called, so the window stays up. The flag set here is read by the timer in
// Espera, which stops asking `voltou` and leaves once `livre` holds.
void TfrmEsperaConexao::reject()
{
    m_desistiu = true;
    lblMensagem->setText(QStringLiteral("A conexão com o servidor do banco de dados foi perdida.\n\nEncerrando o PDV..."));
}

void TfrmEsperaConexao::keyPressEvent(QKeyEvent *event)
{
    const int k = event->key();
    // Enter stops here even with nothing typed, so QDialog never sees it and cannot press a
    // default button.
    if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        FechaDigitado();
        return;
    }
    if (k == Qt::Key_Backspace) {
        m_digitado.chop(1);
        return;
    }
    const QString t = event->text();
    if (!t.isEmpty() && t.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        m_digitado += t;
        return;
    }
    // Esc gets this far because its text is not printable, and QDialog answers it by calling
    // reject().
    QDialog::keyPressEvent(event);
}

void TfrmEsperaConexao::FechaDigitado()
{
    const QString codigo = m_digitado.trimmed();
    // Cleared before the test for empty, so that typed blanks do not stay in front of the next
    // code.
    m_digitado.clear();
    if (codigo.isEmpty())
        return;
    LidosNaEspera() << codigo;
    const QStringList &lidos = LidosNaEspera();
    lblLidos->setText((lidos.size() == 1 ? QStringLiteral("Não registrado, sem conexão: %1.\nLeia-o de novo quando a "
                                                          "conexão voltar.")
                                         : QStringLiteral("Não registrados, sem conexão: %1.\nLeia-os de novo quando "
                                                          "a conexão voltar."))
                          .arg(lidos.join(QStringLiteral(", "))));
    lblLidos->show();
    adjustSize();
}

QStringList TfrmEsperaConexao::TomaLidosNaEspera()
{
    // The list is left empty, so a second call returns nothing until another code is read.
    return std::exchange(LidosNaEspera(), QStringList());
}

void TfrmEsperaConexao::Atualiza(int restanteMs)
{
    // Seconds are rounded up: 1500 ms shows 2 and 1 ms shows 1, so 0 does not appear while time
    // remains.
    lblMensagem->setText(QStringLiteral("A conexão com o servidor do banco de dados foi perdida.\n\n"
                                        "O PDV tenta conectar de novo a cada segundo: aguardando %1 s.\n"
                                        "Nada do que foi gravado se perde: a venda aberta volta como estava "
                                        "quando a conexão voltar.\n\n"
                                        "Esc encerra o PDV.")
                             .arg((restanteMs + 999) / 1000));
}

bool TfrmEsperaConexao::Espera(int limiteMs, const std::function<bool()> &voltou,
                               const std::function<bool()> &livre)
{
    // The modal window in front, if any, becomes the parent, so the wait stays above it; otherwise
    // the active window does.
    TfrmEsperaConexao janela(QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                                : QApplication::activeWindow());
    // exchange gives the old value. False means the last return was already said, so its codes are
    // dropped; true means the connection fell again before MostraVolta, and they are kept.
    if (!std::exchange(g_voltaPorDizer, true))
        LidosNaEspera().clear();
    QElapsedTimer relogio;
    relogio.start();
    janela.Atualiza(limiteMs);
    janela.adjustSize();
    if (QScreen *s = QGuiApplication::primaryScreen())
        janela.move(s->availableGeometry().center() - janela.rect().center());
    janela.show();
    janela.raise();
    janela.activateWindow();
    janela.setFocus();
    bool ok = false;
    QEventLoop laco;
    QTimer passo;
    passo.setInterval(100);
    // Each tick calls `voltou` on the screen's thread, ten times a second, so one that blocks also
    // holds up painting and keys.
    connect(&passo, &QTimer::timeout, &laco, [&] {
        // Once this reaches zero `voltou` is asked no more. With a limit of 30000 and 30050 ms
        // elapsed it is -50: only `livre` is polled, and the result stays false even if the server
        // returns.
        const qint64 restante = limiteMs - relogio.elapsed();
        if (!janela.m_desistiu && restante > 0) {
            if (voltou()) {
                ok = true;
                laco.quit();
                return;
            }
            janela.Atualiza(int(restante));
            return;
        }
        // Given up or out of time: the attempt under way ends first.
        if (livre())
            laco.quit();
    });
    passo.start();
    laco.exec();
    // Typed to the end without its Enter: said as well.
    janela.FechaDigitado();
    janela.hide();
    return ok;
}

void TfrmEsperaConexao::MostraVolta(const QString &texto)
{
    // Has to live until MensagemAtencao returns: while it exists the message filter follows the
    // window even if no registered screen is visible.
    const LeiturasNaMensagem::Enquanto leituras;
    // Lowered before the message opens, so a connection lost while it is up begins a list of its
    // own.
    g_voltaPorDizer = false;
    MensagemAtencao(texto);
}
