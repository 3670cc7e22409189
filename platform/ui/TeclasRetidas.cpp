#include "platform/ui/TeclasRetidas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace pdv::ui {

namespace {

// Said beside the field whose keys were dropped; it takes no keyboard and
// stays a few seconds whatever is typed next (a tool tip hides at a key).
class Aviso : public QLabel {
public:
    Aviso() : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setObjectName(QStringLiteral("avisoTeclasRetidas"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_DeleteOnClose);
        setWordWrap(true);
        setMaximumWidth(420);
        setMargin(6);
        setStyleSheet(QStringLiteral("QLabel { background: #fff3b0; color: #000; border: 1px solid #a08000; }"));
        m_fim.setSingleShot(true);
        connect(&m_fim, &QTimer::timeout, this, &QWidget::close);
    }

    static void Mostra(const QString &texto, QWidget *campo)
    {
        static QPointer<Aviso> atual;
        if (!atual)
            atual = new Aviso;
        atual->setText(texto);
        atual->adjustSize();
        QPoint p = campo ? campo->mapToGlobal(QPoint(0, campo->height() + 2)) : QPoint(40, 40);
        if (const QScreen *s = campo ? campo->screen() : QGuiApplication::primaryScreen()) {
            const QRect area = s->availableGeometry();
            p.setX(std::clamp(p.x(), area.left(), std::max(area.left(), area.right() - atual->width())));
            p.setY(std::clamp(p.y(), area.top(), std::max(area.top(), area.bottom() - atual->height())));
        }
        atual->move(p);
        atual->show();
        atual->raise();
        atual->m_fim.start(8000);
    }

private:
    QTimer m_fim;
};

bool TeclaDeResposta(const QEvent *e)
{
    switch (static_cast<const QKeyEvent *>(e)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

class Retencao : public QObject {
public:
    explicit Retencao(const RetencaoTeclas &r) : QObject(qApp)
    {
        m_fim.setSingleShot(true);
        connect(&m_fim, &QTimer::timeout, this, &Retencao::Confere);
        Reinicia(r);
        qApp->installEventFilter(this);
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *w) {
            if (m_r.ateOutraJanela && w && !DeJanelaAnterior(w))
                Solta();
        });
    }

    void Reinicia(const RetencaoTeclas &r)
    {
        m_janelas.clear();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                m_janelas << w;
        m_r = r;
        m_prazo = r.inicioMs;
        m_avisou = false;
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
        case QEvent::MouseButtonPress:
            Solta();
            return false;
        case QEvent::Hide:
            if (alvo == m_r.dono.data())
                Solta();
            return false;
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
        if (m_r.soRespostas && !TeclaDeResposta(e)) {
            // Typing, not answering: nobody meant this for the window gone.
            if (e->type() != QEvent::KeyRelease)
                Solta();
            return false;
        }
        m_ultima.start();
        m_prazo = m_r.silencioMs;
        m_fim.start(m_prazo);
        if (e->type() == QEvent::KeyPress && !m_avisou) {
            m_avisou = true;
            QApplication::beep();
            if (!m_r.aviso.isEmpty())
                Aviso::Mostra(m_r.aviso, Campo(alvo));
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
        // The window did not close after all: its keys are its own.
        if (m_r.fechada && m_r.fechada->isVisible() &&
            (janela == m_r.fechada || (w && w == m_r.fechada->windowHandle())))
            return false;
        for (const QPointer<QWidget> &j : m_janelas)
            if (j && (j == janela || (w && j->windowHandle() == w)))
                return true;
        return !janela && !w;
    }

    // The field the dropped key was typed at.
    static QWidget *Campo(QObject *alvo)
    {
        if (QWidget *f = QApplication::focusWidget())
            return f;
        return alvo->isWidgetType() ? static_cast<QWidget *>(alvo) : nullptr;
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

    RetencaoTeclas m_r;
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

void RetemTeclas(const RetencaoTeclas &retencao)
{
    if (!qApp)
        return;
    if (Atual() && TeclasRetidas())
        Atual()->Reinicia(retencao);
    else
        Atual() = new Retencao(retencao);
}

void RetemTeclasAteSilencio(int silencioMs, int inicioMs)
{
    RetencaoTeclas r;
    r.silencioMs = silencioMs;
    r.inicioMs = inicioMs;
    RetemTeclas(r);
}

bool TeclasRetidas()
{
    return Atual() && Atual()->Ativa();
}

} // namespace pdv::ui
