#include "platform/ui/TeclasRetidas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace pdv::ui {

namespace {

class Retencao : public QObject {
public:
    Retencao(int silencioMs, int inicioMs) : QObject(qApp)
    {
        m_fim.setSingleShot(true);
        connect(&m_fim, &QTimer::timeout, this, &Retencao::Confere);
        Reinicia(silencioMs, inicioMs);
        qApp->installEventFilter(this);
    }

    void Reinicia(int silencioMs, int inicioMs)
    {
        m_janelas.clear();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                m_janelas << w;
        m_silencio = silencioMs;
        m_prazo = inicioMs;
        m_ultima.start();
        m_fim.start(m_prazo);
    }

    bool eventFilter(QObject *alvo, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            break;
        default:
            return false;
        }
        // A window that came up since (a message) was not being typed into.
        if (!DeJanelaAnterior(alvo))
            return false;
        // The quiet came before this key (the timer may lag on a busy
        // machine): the keyboard is the cashier's again.
        if (!Ativa()) {
            Solta();
            return false;
        }
        m_ultima.start();
        m_prazo = m_silencio;
        m_fim.start(m_prazo);
        if (e->type() == QEvent::KeyPress && !m_avisou) {
            m_avisou = true;
            QApplication::beep();
        }
        // Accepted as an override, or a menu key would fire its shortcut.
        e->accept();
        return true;
    }

    bool Ativa() const { return !m_solta && m_ultima.elapsed() < m_prazo; }

private:
    bool DeJanelaAnterior(QObject *alvo) const
    {
        const QWidget *janela = alvo->isWidgetType() ? static_cast<QWidget *>(alvo)->window() : nullptr;
        const auto *w = qobject_cast<QWindow *>(alvo);
        for (const QPointer<QWidget> &j : m_janelas)
            if (j && (j == janela || (w && j->windowHandle() == w)))
                return true;
        return !janela && !w;
    }

    void Confere()
    {
        if (Ativa()) {
            m_fim.start(int(m_prazo - m_ultima.elapsed()));
            return;
        }
        Solta();
    }

    void Solta()
    {
        if (m_solta)
            return;
        m_solta = true;
        m_fim.stop();
        qApp->removeEventFilter(this);
        deleteLater();
    }

    int m_silencio = 0;
    int m_prazo = 0; // the quiet that ends the hold: `inicio` before the first key
    QElapsedTimer m_ultima;
    QTimer m_fim;
    bool m_avisou = false;
    bool m_solta = false;
    QList<QPointer<QWidget>> m_janelas; // on screen when the hold began
};

QPointer<Retencao> &Atual()
{
    static QPointer<Retencao> r;
    return r;
}

} // namespace

void RetemTeclasAteSilencio(int silencioMs, int inicioMs)
{
    if (!qApp)
        return;
    if (Atual() && TeclasRetidas())
        Atual()->Reinicia(silencioMs, inicioMs);
    else
        Atual() = new Retencao(silencioMs, inicioMs);
}

bool TeclasRetidas()
{
    return Atual() && Atual()->Ativa();
}

} // namespace pdv::ui
