#include "platform/ui/FechaSozinho.h"

#include "platform/ui/DevolveTeclado.h"
#include "platform/ui/Teclado.h"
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
    // A key the keyboard's owner gives it (typed at it, once it could be
    // read) stops the countdown.
    AntesDeEntregar(this, [this](QWidget *alvo, QKeyEvent *) {
        if (!m_parada && (m_fechando || (m_contagem && m_contagem->isActive())) && m_janela &&
            m_janela->isVisible() && alvo && DaJanela(alvo))
            Para();
        return false;
    });
}

FechaSozinho::~FechaSozinho() = default;

bool FechaSozinho::DaJanela(QObject *objeto) const
{
    if (!m_janela)
        return false;
    if (objeto->isWidgetType())
        return static_cast<QWidget *>(objeto)->window() == m_janela;
    const auto *w = qobject_cast<QWindow *>(objeto);
    return w && w == m_janela->windowHandle();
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
        // A code being read at it: someone is at it.
        if (!m_parada && TeclasEmCurso(m_janela))
            Para();
        if (m_parada || !m_janela || !m_janela->isVisible()) {
            m_fechando = false;
            return false;
        }
        if (espera.elapsed() >= kCaminhoMs)
            break;
        QThread::msleep(5);
    }
    m_fechando = false;

    // What was typed as it went was meant for it: the keyboard's owner
    // keeps it from the window beneath (a message: its Enter and Esc).
    FechouSozinha(m_janela, m_tipo == Tipo::Mensagem, Aviso());
    // The keyboard goes to the window beneath before this one is unmapped,
    // not after: what is typed as it goes is decided, never lost unsaid.
    if (QApplication::activeWindow() == m_janela)
        passaTecladoAntesDeFechar(AbridorDoDialogo(m_janela));
    return true;
}

} // namespace pdv::ui
