#include "core/screens/FrmEsperaConexao.h"

#include "core/routines/Mensagens.h"
#include "core/screens/FrmAtencao.h"
#include "platform/ui/PromptService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

QStringList &LidosNaEspera()
{
    static QStringList lidos;
    return lidos;
}

// The last wait ended with a code read without its Enter yet.
bool g_codigoSemEnter = false;

// While the message of the connection back is up: the keys that reach an
// attention window other than the one already on screen before it.
class LeiturasNaMensagem : public QObject {
public:
    explicit LeiturasNaMensagem(bool enterDaEspera)
        : m_antes(QApplication::activeModalWidget()), m_enterDaEspera(enterDaEspera)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() != QEvent::KeyPress)
            return false;
        auto *w = qobject_cast<QWidget *>(objeto);
        auto *janela = w ? qobject_cast<TfrmAtencao *>(w->window()) : nullptr;
        if (!janela || janela == m_antes)
            return false;
        auto *tecla = static_cast<QKeyEvent *>(evento);
        const int k = tecla->key();
        const bool enterDaEspera = std::exchange(m_enterDaEspera, false);
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            const QString codigo = std::exchange(m_digitado, QString()).trimmed();
            if (codigo.isEmpty())
                // The end of the code the wait named: not an answer to this.
                return enterDaEspera;
            m_lidos << codigo;
            janela->DefineNota((m_lidos.size() == 1
                                    ? QStringLiteral("Lido com esta mensagem na tela e não registrado: %1.\n"
                                                     "Tecle Enter para fechá-la e leia-o de novo.")
                                    : QStringLiteral("Lidos com esta mensagem na tela e não registrados: %1.\n"
                                                     "Tecle Enter para fechá-la e leia-os de novo."))
                                   .arg(m_lidos.join(QStringLiteral(", "))));
            try {
                PromptService::current().beep();
            } catch (...) {
            }
            return true;
        }
        if (k == Qt::Key_Backspace && !m_digitado.isEmpty()) {
            m_digitado.chop(1);
            return true;
        }
        if (k == Qt::Key_Escape) {
            m_digitado.clear();
            return false;
        }
        const QString t = tecla->text();
        if (!t.isEmpty() && t.at(0).isPrint() && !(tecla->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            m_digitado += t;
            return true;
        }
        return false;
    }

private:
    QPointer<QWidget> m_antes;
    bool m_enterDaEspera;
    QString m_digitado;
    QStringList m_lidos;
};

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
    btnEncerrar->setFocusPolicy(Qt::NoFocus);
    botoes->addWidget(btnEncerrar);
    layout->addLayout(botoes);
    connect(btnEncerrar, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmEsperaConexao::reject()
{
    m_desistiu = true;
    lblMensagem->setText(QStringLiteral("A conexão com o servidor do banco de dados foi perdida.\n\nEncerrando o PDV..."));
}

void TfrmEsperaConexao::keyPressEvent(QKeyEvent *event)
{
    const int k = event->key();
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
    QDialog::keyPressEvent(event);
}

void TfrmEsperaConexao::FechaDigitado()
{
    const QString codigo = m_digitado.trimmed();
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
    return std::exchange(LidosNaEspera(), QStringList());
}

void TfrmEsperaConexao::Atualiza(int restanteMs)
{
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
    TfrmEsperaConexao janela(QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                                : QApplication::activeWindow());
    LidosNaEspera().clear();
    g_codigoSemEnter = false;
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
    connect(&passo, &QTimer::timeout, &laco, [&] {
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
    g_codigoSemEnter = !janela.m_digitado.trimmed().isEmpty();
    janela.FechaDigitado();
    janela.hide();
    return ok;
}

void TfrmEsperaConexao::MostraVolta(const QString &texto)
{
    LeiturasNaMensagem leituras(std::exchange(g_codigoSemEnter, false));
    MensagemAtencao(texto);
}
