#include "platform/ui/FechaSozinho.h"

#include "platform/ui/DevolveTeclado.h"
#include "platform/ui/TeclasRetidas.h"
#include "platform/ui/X11Windows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace pdv::ui {

FechaSozinho::FechaSozinho(QWidget *janela, QTimer *contagem, Tipo tipo)
    : QObject(janela), m_janela(janela), m_contagem(contagem), m_tipo(tipo)
{
    qApp->installEventFilter(this);
    AcompanhaTempoDasTeclas();
}

FechaSozinho::~FechaSozinho()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool FechaSozinho::DaJanela(QObject *objeto) const
{
    if (!m_janela)
        return false;
    if (objeto->isWidgetType())
        return static_cast<QWidget *>(objeto)->window() == m_janela;
    const auto *w = qobject_cast<QWindow *>(objeto);
    return w && w == m_janela->windowHandle();
}

bool FechaSozinho::eventFilter(QObject *objeto, QEvent *evento)
{
    if (evento->type() == QEvent::KeyPress && !m_parada && (m_fechando || (m_contagem && m_contagem->isActive())) &&
        m_janela && m_janela->isVisible() && DaJanela(objeto))
        Para();
    return false;
}

void FechaSozinho::Para()
{
    if (m_contagem)
        m_contagem->stop();
    if (m_parada)
        return;
    m_parada = true;
    if (aoParar)
        aoParar();
}

QString FechaSozinho::Aviso() const
{
    const QString titulo = m_janela ? m_janela->windowTitle() : QString();
    return QStringLiteral("A janela \"%1\" fechou sozinha e o que foi digitado logo em seguida não foi usado. "
                          "Digite de novo.")
        .arg(titulo);
}

bool FechaSozinho::Fecha()
{
    if (m_parada || !m_janela || !m_janela->isVisible())
        return false;
    if (m_contagem)
        m_contagem->stop();
    // A key typed a moment ago may still be between the X server and the
    // window: it was typed in the window, so it stops the close.
    const QPointer<FechaSozinho> vivo(this);
    m_fechando = true;
    QElapsedTimer espera;
    espera.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!vivo)
            return false;
        if (m_parada || !m_janela || !m_janela->isVisible()) {
            m_fechando = false;
            return false;
        }
        if (espera.elapsed() >= kCaminhoMs)
            break;
        QThread::msleep(5);
    }
    m_fechando = false;

    RetencaoTeclas r;
    r.fechada = m_janela;
    r.dono = AbridorDoDialogo(m_janela);
    r.aviso = Aviso();
    if (m_tipo == Tipo::Mensagem) {
        // Enter or Esc meant for it, as it went; typing goes on.
        r.soRespostas = true;
        r.ateOutraJanela = true;
        r.inicioMs = 700;
        r.silencioMs = 300;
    } else {
        // What was being typed for it as it went, to its end; a burst begun
        // once a person could see it go is meant for the window beneath.
        r.inicioMs = kReacaoMs;
        r.silencioMs = 1000;
    }
    RetemTeclas(r);
    // The keyboard goes to the window beneath before this one is unmapped,
    // not after: what is typed as it goes is held and said, never lost.
    if (QApplication::activeWindow() == m_janela)
        passaTecladoAntesDeFechar(r.dono);
    return true;
}

} // namespace pdv::ui
