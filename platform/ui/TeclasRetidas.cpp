#include "platform/ui/TeclasRetidas.h"

#include <QAbstractItemView>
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
        setWindowTitle(QStringLiteral("Teclas não usadas"));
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
        // Just below the field, over its own column (a cell of a list: the
        // cell, not the list), never over the window's figures beside it.
        QPoint p(40, 40);
        if (campo) {
            const QRect r = AreaDoCampo(campo);
            p = QPoint(atual->width() > r.width() ? r.right() + 1 - atual->width() : r.left(), r.bottom() + 3);
        }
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

    // Where the field is on the screen: the current cell of a list.
    static QRect AreaDoCampo(QWidget *campo)
    {
        for (QWidget *w = campo; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
            auto *lista = qobject_cast<QAbstractItemView *>(w);
            if (!lista || !lista->currentIndex().isValid())
                continue;
            const QRect celula = lista->visualRect(lista->currentIndex()).intersected(lista->viewport()->rect());
            if (celula.isEmpty())
                break;
            return QRect(lista->viewport()->mapToGlobal(celula.topLeft()), celula.size());
        }
        return QRect(campo->mapToGlobal(QPoint(0, 0)), campo->size());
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

// How the window system's clock stands against the program's: the least
// delay seen between an event's stamp and its arrival.
struct Carimbos {
    bool conhecido = false;
    qint64 diferenca = 0; // arrival minus stamp, the least seen
    quint64 ultimo = 0;
    // The last stamp came after the one before it: the window system hands
    // keys over in the order they were typed, however long they waited.
    bool emSequencia = false;
};

Carimbos &LidosDosCarimbos()
{
    static Carimbos c;
    return c;
}

// The longest a key out of sequence is believed to have waited for the
// program: a stamp that says more is of another clock. One that follows the
// stamps before it is of the same clock however old it reads (a program
// held up long on a busy machine).
constexpr qint64 kAtrasoCrivelMs = 10000;

void Aprende(const QInputEvent *e)
{
    const quint64 carimbo = e->timestamp();
    if (carimbo == 0)
        return;
    const qint64 diferenca = AgoraMs() - qint64(carimbo);
    Carimbos &c = LidosDosCarimbos();
    // The same event read again (by each filter on its way) keeps its place.
    if (!c.conhecido || carimbo != c.ultimo)
        c.emSequencia = !c.conhecido || carimbo > c.ultimo;
    // A clock that went back (it wrapped, another server) is read afresh.
    if (!c.conhecido || carimbo + 60000 < c.ultimo || diferenca < c.diferenca) {
        c.conhecido = true;
        c.diferenca = diferenca;
    }
    c.ultimo = carimbo;
}

class AprendeCarimbos : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *e) override
    {
        // What the window system hands over (a move may be one the toolkit
        // made, stamped by its own clock).
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            Aprende(static_cast<QInputEvent *>(e));
            break;
        default:
            break;
        }
        return false;
    }
};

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
        m_inicio = AgoraMs();
        m_ultimaTecla = -1;
        m_avisou = false;
        Agenda();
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
        // Typed after the burst had ended, however late the program gets
        // to it: the keyboard is the cashier's again.
        const qint64 digitada = TempoDoEvento(static_cast<QInputEvent *>(e));
        if (digitada >= Fim()) {
            Solta();
            return false;
        }
        if (m_r.soRespostas && !TeclaDeResposta(e)) {
            // Typing, not answering: nobody meant this for the window gone.
            if (e->type() != QEvent::KeyRelease)
                Solta();
            return false;
        }
        m_ultimaTecla = std::max(m_ultimaTecla, digitada);
        Agenda();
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

    bool Ativa() const { return !m_solta && AgoraMs() < Fim(); }
    bool Terminada() const { return m_solta; }

private:
    // Keys typed before this moment belong to the burst.
    qint64 Fim() const { return m_ultimaTecla < 0 ? m_inicio + m_r.inicioMs : m_ultimaTecla + m_r.silencioMs; }

    // The hold outlasts its end by a moment: a key typed before the end
    // that a busy machine handles later is still held.
    void Agenda() { m_fim.start(int(std::max<qint64>(0, Fim() + kAtrasoMs - AgoraMs()))); }
    static constexpr qint64 kAtrasoMs = 2000;

    bool DeJanelaAnterior(QObject *alvo) const
    {
        const QWidget *janela = alvo->isWidgetType() ? static_cast<QWidget *>(alvo)->window() : nullptr;
        const auto *w = qobject_cast<QWindow *>(alvo);
        // The window did not close after all: its keys are its own.
        if (m_r.fechada && m_r.fechada->isVisible() &&
            (janela == m_r.fechada || (w && w == m_r.fechada->windowHandle())))
            return false;
        if (m_r.tambemNovas)
            return true;
        for (const QPointer<QWidget> &j : m_janelas)
            if (j && (j == janela || (w && j->windowHandle() == w)))
                return true;
        return !janela && !w;
    }

    // The field the dropped key was typed at.
    QWidget *Campo(QObject *alvo) const
    {
        if (QWidget *f = QApplication::focusWidget())
            return f;
        // On a busy machine the keys may come before the window they were
        // typed at has the keyboard back: the note goes below the field
        // that window will give it to, not in a corner of the screen.
        QWidget *w = alvo->isWidgetType() ? static_cast<QWidget *>(alvo) : nullptr;
        if (!w)
            if (auto *janela = qobject_cast<QWindow *>(alvo))
                for (QWidget *t : QApplication::topLevelWidgets())
                    if (t->windowHandle() == janela) {
                        w = t;
                        break;
                    }
        if (!w)
            w = m_r.dono.data();
        if (w)
            if (QWidget *f = w->window()->focusWidget())
                return f;
        return w;
    }

    void Confere()
    {
        if (AgoraMs() < Fim() + kAtrasoMs) {
            Agenda();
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
    qint64 m_inicio = 0;       // when the hold began
    qint64 m_ultimaTecla = -1; // when the last key dropped was typed; -1 none yet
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

qint64 AgoraMs()
{
    static QElapsedTimer relogio;
    if (!relogio.isValid())
        relogio.start();
    return relogio.elapsed();
}

qint64 TempoDoEvento(const QInputEvent *evento)
{
    Aprende(evento);
    const qint64 agora = AgoraMs();
    const Carimbos &c = LidosDosCarimbos();
    if (evento->timestamp() == 0 || !c.conhecido)
        return agora;
    const qint64 feito = qint64(evento->timestamp()) + c.diferenca;
    if (feito > agora || (agora - feito > kAtrasoCrivelMs && !c.emSequencia))
        return agora;
    return feito;
}

void AcompanhaTempoDasTeclas()
{
    static QPointer<AprendeCarimbos> filtro;
    if (filtro || !qApp)
        return;
    AgoraMs();
    filtro = new AprendeCarimbos(qApp);
    qApp->installEventFilter(filtro);
}

void RetemTeclas(const RetencaoTeclas &retencao)
{
    if (!qApp)
        return;
    AcompanhaTempoDasTeclas();
    if (Atual() && !Atual()->Terminada())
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
