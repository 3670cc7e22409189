#include "platform/ui/Teclado.h"

#include "platform/ui/DevolveTeclado.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/X11Windows.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

// Qt's own way to give a key to the shortcuts first (QtTest's key clicks use it).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString &text, bool autorep, ushort count);

namespace pdv::ui {

namespace {

// ---- the window system's clock ----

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

// ---- what a key is ----

bool EhEnter(int k)
{
    return k == Qt::Key_Return || k == Qt::Key_Enter;
}

// Enter, Space and Esc answer a window.
bool EhResposta(int k)
{
    return EhEnter(k) || k == Qt::Key_Space || k == Qt::Key_Escape;
}

// A character a scanner types (and a person too).
bool EhCaractere(const QKeyEvent *k)
{
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString t = k->text();
    return t.size() == 1 && t.at(0).isPrint() && t.at(0) != QLatin1Char(' ');
}

QString NomeDaTecla(const QKeyEvent *k)
{
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    case Qt::Key_Escape:
        return QStringLiteral("Esc");
    case Qt::Key_Space:
        return QStringLiteral("Espaço");
    case Qt::Key_Tab:
        return QStringLiteral("Tab");
    case Qt::Key_Backspace:
        return QStringLiteral("Backspace");
    default:
        break;
    }
    if (EhCaractere(k))
        return k->text();
    const QString nome = QKeySequence(k->keyCombination()).toString(QKeySequence::NativeText);
    return nome.isEmpty() ? QStringLiteral("?") : nome;
}

// A field that takes typed characters as they come.
bool EhCampoDeTexto(const QWidget *w)
{
    if (!w)
        return false;
    if (const auto *l = qobject_cast<const QLineEdit *>(w))
        return !l->isReadOnly();
    if (qobject_cast<const QAbstractSpinBox *>(w))
        return true;
    if (const auto *c = qobject_cast<const QComboBox *>(w))
        return c->isEditable();
    if (const auto *p = qobject_cast<const QPlainTextEdit *>(w))
        return !p->isReadOnly();
    if (const auto *t = qobject_cast<const QTextEdit *>(w))
        return !t->isReadOnly();
    return false;
}

QWidget *JanelaDe(QObject *o)
{
    if (!o)
        return nullptr;
    if (o->isWidgetType())
        return static_cast<QWidget *>(o)->window();
    if (auto *w = qobject_cast<QWindow *>(o))
        for (QWidget *t : QApplication::topLevelWidgets())
            if (t->windowHandle() == w)
                return t;
    return nullptr;
}

// The widget a key aimed at `o` reaches: the focus of its window.
QWidget *AlvoDe(QObject *o)
{
    if (o && o->isWidgetType())
        return static_cast<QWidget *>(o);
    QWidget *janela = JanelaDe(o);
    if (!janela)
        return nullptr;
    return janela->focusWidget() ? janela->focusWidget() : janela;
}

// A window that takes keys: not a tip, a menu or the note.
bool TomaTeclas(const QWidget *w)
{
    if (!w || !w->isWindow())
        return false;
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        return !w->testAttribute(Qt::WA_ShowWithoutActivating);
    }
}

// The window in front, the one the keyboard is on.
QWidget *JanelaDaFrente()
{
    if (QWidget *m = QApplication::activeModalWidget(); m && m->isVisible())
        return m;
    if (QWidget *a = QApplication::activeWindow(); a && a->isVisible() && TomaTeclas(a))
        return a;
    return nullptr;
}

// The window still takes the keys typed at it: on screen, and no modal
// window shown since blocks it (Qt would drop the key there unsaid).
bool AindaRecebe(const QWidget *janela)
{
    if (!janela || !janela->isVisible())
        return false;
    const QWindow *handle = janela->windowHandle();
    const QWindow *modal = QGuiApplication::modalWindow();
    if (!modal || !handle || modal == handle)
        return true;
    // A window the modal one owns takes keys of its own.
    for (const QWindow *p = handle->transientParent(); p; p = p->transientParent())
        if (p == modal)
            return true;
    return false;
}

// ---- the note ----

// Said beside the field where keys were not used: it takes no keyboard and
// no mouse (a click goes to what is beneath), and goes after a few seconds.
class Nota : public QLabel {
public:
    Nota()
        : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                              Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
    {
        setObjectName(QStringLiteral("avisoTeclasRetidas"));
        setWindowTitle(QStringLiteral("Teclas não usadas"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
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
        static QPointer<Nota> atual;
        if (!atual)
            atual = new Nota;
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
        atual->m_fim.start(6000);
    }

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

// ---- the owner ----

// PDV_TECLADO_RASTRO=1: each key's decision on stderr (support, tests).
bool Rastro()
{
    static const bool sim = qEnvironmentVariableIntValue("PDV_TECLADO_RASTRO") != 0;
    return sim;
}

// On screen before the owner heard of it.
constexpr qint64 kJaNaTela = -2;

struct Janela {
    QPointer<QWidget> janela;
    bool resposta = false;     // answered: taken only once read
    bool tomaCodigos = false;  // reads codes itself, as typed
    qint64 mostrada = -1;      // its latest show (-1: not on screen)
    qint64 desenhada = -1;     // drawn since that show
    // Closed by itself: what was typed before a person could see it go.
    bool sozinha = false;
    bool soRespostas = true;
    qint64 reacaoAoSumir = kReacaoMs;
    QString avisoAoSumir;
    // Opened by the cashier's key, typed at `abridor` at `teclaQueAbriu`.
    QPointer<QWidget> abridor;
    qint64 teclaQueAbriu = -1;
    // The program (not the cashier) moved the keyboard in it.
    qint64 focoDoPrograma = -1;
    // The cashier's key moved it (handed over after it was typed, or late).
    qint64 focoPorTecla = -1;
    // Says a code read where no screen took it, while in front.
    std::function<bool(const Leitura &)> nomeia;
};

// The window in front from `desde` on.
struct Frente {
    qint64 desde = 0;
    QPointer<QWidget> janela;
};

// The last window that went not by the cashier's key (by itself, after a
// wait, by the program): what was typed at the windows then on screen
// before she could see it go was meant for it.
struct Sumida {
    bool valida = false;
    qint64 mostrada = 0; // when it came
    qint64 quando = 0;   // when it went
    QString titulo;
    bool sozinha = false;
    bool soRespostas = true;
    qint64 reacao = kReacaoMs;
    QString aviso;
    // The window the keyboard went back to: once it goes, it is over.
    QPointer<QWidget> dono;
};

enum class Acao {
    Entrega, // to `alvo`
    Descarta,
    Coleta, // a character kept for a code read where no screen takes it
};

struct Decisao {
    Acao acao = Acao::Entrega;
    QPointer<QWidget> alvo;
    QPointer<QWidget> janela; // where it was typed
    QString aviso;            // Descarta: what the note says
};

// A key kept for later: typed during a wait, or a character at a window
// where characters are commands, until it is clear no scanner typed it.
struct Guardada {
    QPointer<QWidget> alvo;
    std::unique_ptr<QKeyEvent> evento;
    qint64 digitada = 0;
    bool naEspera = false;
};

// Characters typed one close after the other (a scanner's, in the making).
struct Rajada {
    bool ativa = false;
    QString texto;
    qint64 primeira = 0, ultima = 0;
    int teclas = 0;
    Decisao destino;
    bool naEspera = false;
    // Typed into `destino.alvo` (a field): taken back if the code cannot
    // end there.
    QString entregue;
    // Kept from a window where characters are commands.
    std::vector<Guardada> seguras;

    // A scanner's: enough characters, at its speed, and the Enter right after.
    bool DoLeitor(qint64 enter) const
    {
        return teclas >= 3 && enter - ultima <= kLacunaDoLeitorMs &&
               (enter - primeira) <= kMediaDoLeitorMs * teclas;
    }
};

struct Espera {
    int nivel = 0;
    std::function<void()> pedeParada;
};

// Where a press went: its repeats and its release follow it.
struct Apertada {
    QPointer<QWidget> alvo; // none: not used
};

class Dono : public QObject {
public:
    static Dono &Um()
    {
        static QPointer<Dono> um;
        if (!um) {
            um = new Dono(qApp);
            qApp->installEventFilter(um);
            AgoraMs();
        }
        return *um;
    }

    Janela &Info(QWidget *w)
    {
        auto it = m_janelas.find(w);
        if (it == m_janelas.end()) {
            it = m_janelas.insert(w, Janela{});
            it->janela = w;
            connect(w, &QObject::destroyed, this, [this, w] { m_janelas.remove(w); });
            // Already on screen when first heard of.
            if (w->isVisible()) {
                it->mostrada = kJaNaTela;
                it->desenhada = kJaNaTela;
            }
        }
        return *it;
    }
    const Janela *Acha(const QWidget *w) const
    {
        auto it = m_janelas.constFind(const_cast<QWidget *>(w));
        return it == m_janelas.cend() ? nullptr : &*it;
    }

    std::function<bool(QWidget *, const Leitura &)> quemNomeia;
    std::vector<std::pair<QPointer<QObject>, std::function<bool(QWidget *, QKeyEvent *)>>> filtros;
    int passos = 0;
    QStringList naoUsadas;

    void EntraNaEspera(int nivel, std::function<void()> pede)
    {
        m_esperas.push_back({nivel, std::move(pede)});
        // The program acts on its own from now on: what the screen shows
        // when the wait ends was not brought by the key being handled.
        m_esperaNaEntrega = true;
        LigaEntregaQuandoLivre();
    }
    void SaiDaEspera()
    {
        if (!m_esperas.empty())
            m_esperas.pop_back();
        m_esperaNaEntrega = true;
        m_mudouEm = AgoraMs();
    }

    bool eventFilter(QObject *o, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return Tecla(o, static_cast<QKeyEvent *>(e));
        case QEvent::Show:
            if (o->isWidgetType() && static_cast<QWidget *>(o)->isWindow())
                Mostrada(static_cast<QWidget *>(o));
            return false;
        case QEvent::Hide:
            if (o->isWidgetType() && static_cast<QWidget *>(o)->isWindow())
                Escondida(static_cast<QWidget *>(o));
            return false;
        case QEvent::Paint:
            if (o->isWidgetType() && static_cast<QWidget *>(o)->isWindow())
                Pintada(static_cast<QWidget *>(o));
            return false;
        case QEvent::WindowActivate:
            // Given the keyboard: on screen for the window system by now,
            // painted or not (a screen without paint events).
            if (o->isWidgetType() && static_cast<QWidget *>(o)->isWindow())
                Pintada(static_cast<QWidget *>(o));
            AtualizaFrente();
            return false;
        case QEvent::WindowDeactivate:
        case QEvent::WindowBlocked:
        case QEvent::WindowUnblocked:
            AtualizaFrente();
            return false;
        case QEvent::FocusIn:
            if (o->isWidgetType())
                Foco(static_cast<QWidget *>(o), static_cast<QFocusEvent *>(e)->reason());
            return false;
        case QEvent::MouseButtonPress:
            m_clique = AgoraMs();
            return false;
        default:
            return false;
        }
    }

private:
    explicit Dono(QObject *pai) : QObject(pai)
    {
        m_fimDaRajada.setSingleShot(true);
        connect(&m_fimDaRajada, &QTimer::timeout, this, [this] { FimDaRajadaPorSilencio(); });
    }

    // ---- windows ----

    void Mostrada(QWidget *w)
    {
        if (!TomaTeclas(w))
            return;
        Janela &j = Info(w);
        j.mostrada = AgoraMs();
        m_mudouEm = j.mostrada;
        if (Rastro())
            qInfo("teclado: mostrada em %lld: %s", j.mostrada, qPrintable(Titulo(w)));
        j.desenhada = -1;
        j.sozinha = false;
        // Brought by the cashier's key (a screen she opened, after a wait
        // its opening made too): what she typed after that key is for it. A
        // question or message that comes takes none of it (it is answered).
        if (m_entregando > 0 && m_teclaEmEntrega.janela && m_teclaEmEntrega.janela != w) {
            j.abridor = m_teclaEmEntrega.janela;
            j.teclaQueAbriu = m_teclaEmEntrega.digitada;
        } else {
            j.abridor = nullptr;
            j.teclaQueAbriu = -1;
        }
        AtualizaFrente();
    }

    void Pintada(QWidget *w)
    {
        auto it = m_janelas.find(w);
        if (it == m_janelas.end() || it->desenhada >= 0 || it->mostrada == -1)
            return;
        it->desenhada = AgoraMs();
        if (Rastro())
            qInfo("teclado: desenhada em %lld: %s", it->desenhada, qPrintable(Titulo(w)));
        AtualizaFrente();
    }

    void Escondida(QWidget *w)
    {
        auto it = m_janelas.find(w);
        if (it == m_janelas.end())
            return;
        const qint64 mostrada = it->mostrada;
        m_mudouEm = AgoraMs();
        it->mostrada = -1;
        it->desenhada = -1;
        // The keyboard goes back to its opener (DevolveTeclado): in front
        // now, before the window system says so.
        QWidget *proxima = QApplication::activeModalWidget();
        if (!proxima || !proxima->isVisible() || proxima == w)
            proxima = AbridorDoDialogo(w);
        // Gone not by the cashier's key typed at it (Enter on its OK).
        if (!(m_entregando > 0 && !m_esperaNaEntrega && m_teclaEmEntrega.janela == w)) {
            m_sumida.valida = true;
            m_sumida.mostrada = mostrada;
            m_sumida.quando = AgoraMs();
            m_sumida.titulo = w->windowTitle();
            m_sumida.sozinha = it->sozinha;
            m_sumida.soRespostas = it->soRespostas;
            m_sumida.reacao = it->sozinha ? it->reacaoAoSumir : kReacaoMs;
            m_sumida.aviso = it->avisoAoSumir;
            m_sumida.dono = proxima;
        }
        if (proxima && proxima->isVisible() && proxima != w && AindaRecebe(proxima))
            AtualizaFrente(proxima);
        else
            AtualizaFrente();
    }

    void Foco(QWidget *w, Qt::FocusReason razao)
    {
        QWidget *janela = w->window();
        if (!janela || razao == Qt::MouseFocusReason || razao == Qt::ActiveWindowFocusReason ||
            razao == Qt::PopupFocusReason)
            return;
        // Moved by the cashier's own key (Tab, Enter to the next field, a
        // grid's cell editor opened by a digit): the keys typed after it
        // follow it.
        if (m_entregando > 0 && !m_esperaNaEntrega && m_teclaEmEntrega.janela == janela) {
            Info(janela).focoPorTecla = AgoraMs();
            return;
        }
        // Where a window that is coming up starts: part of what she sees
        // when it is drawn.
        if (const Janela *j = Acha(janela); j && j->mostrada >= 0 && j->desenhada < 0)
            return;
        if (Rastro())
            qInfo("teclado: foco do programa em %s (razão %d, entregando %d, espera %d)",
                  qPrintable(w->objectName() + QLatin1Char('/') + w->metaObject()->className()), int(razao),
                  m_entregando, int(m_esperaNaEntrega));
        Info(janela).focoDoPrograma = AgoraMs();
    }

    void AtualizaFrente(QWidget *agora = nullptr)
    {
        if (!agora)
            agora = JanelaDaFrente();
        if (!agora)
            return;
        const Janela &j = Info(agora);
        // Not in front before it is drawn: what is typed until then is
        // typed at what the cashier still sees.
        if (j.mostrada >= 0 && j.desenhada < 0)
            return;
        if (!m_frentes.empty() && m_frentes.back().janela == agora)
            return;
        Frente f;
        f.desde = AgoraMs();
        f.janela = agora;
        if (Rastro())
            qInfo("teclado: na frente desde %lld: %s", f.desde, qPrintable(Titulo(agora)));
        m_frentes.push_back(f);
        if (m_frentes.size() > 256)
            m_frentes.erase(m_frentes.begin(), m_frentes.begin() + 128);
    }

    // The window in front when a key was typed (null: none known then),
    // and whether another came in front after it.
    const Frente *FrenteEm(qint64 t, bool *depoisOutra = nullptr) const
    {
        for (auto it = m_frentes.rbegin(); it != m_frentes.rend(); ++it)
            if (it->desde <= t) {
                if (depoisOutra)
                    *depoisOutra = it != m_frentes.rbegin();
                return &*it;
            }
        return nullptr;
    }

    // Came in front (shown, drawn or given the keyboard) after `t`.
    bool VeioDepois(const QWidget *w, qint64 t) const
    {
        const Janela *j = Acha(w);
        if (j && j->mostrada >= 0 && (j->desenhada < 0 || j->desenhada > t))
            return true;
        for (auto it = m_frentes.rbegin(); it != m_frentes.rend(); ++it)
            if (it->janela == w)
                return it->desde > t;
        return false;
    }

    // ---- keys ----

    bool NaEsperaAgora() const
    {
        return !m_esperas.empty() && passos == 0 && QThread::currentThread()->loopLevel() == m_esperas.back().nivel;
    }
    // Keys wait in line: during a wait, and while keys kept before them
    // still wait to go (decided in the order they were typed).
    bool GuardaAgora() const { return NaEsperaAgora() || !m_fila.empty(); }

    // The event the owner itself is giving now (and the override Qt sends
    // for it): it passes.
    std::vector<const QKeyEvent *> m_dandoAgora;
    bool DandoAgora(const QKeyEvent *k) const
    {
        for (const QKeyEvent *d : m_dandoAgora)
            if (d == k || (k->type() == QEvent::ShortcutOverride && d->type() == QEvent::KeyPress &&
                           d->key() == k->key() && d->timestamp() == k->timestamp() &&
                           d->modifiers() == k->modifiers()))
                return true;
        return false;
    }

    bool Tecla(QObject *o, QKeyEvent *k)
    {
        if (DandoAgora(k))
            return false;
        // A menu or a list open keeps its own keys.
        if (QApplication::activePopupWidget())
            return false;
        // Taken here, or passed on as it is: either way seen once.
        return Decide(o, k);
    }

    // True: the owner took the event (it went elsewhere, later or nowhere).
    bool Decide(QObject *o, QKeyEvent *k)
    {
        const bool naEspera = NaEsperaAgora();
        // Esc ends a wait, whatever window it reaches.
        if (naEspera && k->key() == Qt::Key_Escape && !(k->modifiers() & ~Qt::KeypadModifier)) {
            if (k->type() == QEvent::KeyPress && !TeclaRepetida(k)) {
                const std::function<void()> pede = m_esperas.back().pedeParada;
                if (pede)
                    pede();
            }
            k->accept();
            return true;
        }
        // Aimed at a window not on screen: nobody typed it there.
        if (QWidget *janela = JanelaDe(o); !naEspera && (!janela || !janela->isVisible()))
            return false;
        if (k->type() == QEvent::ShortcutOverride) {
            // No shortcut acts on a key until it is decided: the press that
            // follows is, and a shortcut then takes it first.
            k->accept();
            return true;
        }
        const qint64 t = TempoDoEvento(k);
        if (GuardaAgora()) {
            Guarda(o, k, t);
            return true;
        }
        if (k->type() == QEvent::KeyRelease) {
            Soltura(AlvoDe(o), k);
            return true;
        }
        Pressao(AlvoDe(o), k, t, false);
        return true;
    }

    static int ChaveDe(const QKeyEvent *k)
    {
        return k->nativeScanCode() ? int(k->nativeScanCode()) | 0x40000000 : k->key();
    }
    QHash<int, Apertada> m_apertadas;

    // A release goes where its press went.
    void Soltura(QWidget *alvoQt, QKeyEvent *k)
    {
        // A kept character's release is kept with it.
        if (m_rajada.ativa && !m_rajada.seguras.empty())
            for (const Guardada &g : m_rajada.seguras)
                if (g.evento->type() == QEvent::KeyPress && g.evento->key() == k->key()) {
                    m_rajada.seguras.push_back(
                        {g.alvo, std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent *>(k->clone())), 0, false});
                    return;
                }
        const int chave = ChaveDe(k);
        const auto it = m_apertadas.constFind(chave);
        QWidget *alvo = nullptr;
        if (it == m_apertadas.cend()) {
            // Pressed before the owner heard of it: a window that is
            // answered takes no key held from before.
            const Janela *j = alvoQt ? Acha(alvoQt->window()) : nullptr;
            if (!(j && j->resposta))
                alvo = alvoQt;
        } else {
            // Kept after the release: the X server repeats a held key as a
            // release and a press stamped alike, which Qt does not always
            // mark; the next new press takes the entry over.
            alvo = it->alvo;
        }
        if (alvo && AindaRecebe(alvo->window()))
            Da(alvo, k);
    }

    // Decides a press typed at `t`, aimed at `alvoQt` by the window system.
    void Pressao(QWidget *alvoQt, QKeyEvent *k, qint64 t, bool naEspera)
    {
        // A held key's repeats go where its press went.
        if (TeclaRepetida(k)) {
            const auto it = m_apertadas.constFind(ChaveDe(k));
            if (it != m_apertadas.cend() && it->alvo && AindaRecebe(it->alvo->window()))
                Da(it->alvo, k);
            return;
        }
        AcompanhaDigitacao(t, k);
        // A key the window system did not stamp (made by a program) cannot
        // be timed against the others: it is taken on its own.
        if (k->timestamp() == 0) {
            Cumpre(k, DecideUma(alvoQt, k, t));
            return;
        }
        if (EhCaractere(k)) {
            Caractere(alvoQt, k, t, naEspera);
            return;
        }
        if (EhEnterSimples(k) && m_rajada.ativa && t - m_rajada.ultima <= kLacunaDoLeitorMs && t >= m_rajada.ultima) {
            FimDaRajada(alvoQt, k, t, naEspera);
            return;
        }
        // A scanner sends a capital with Shift around it: part of its code.
        if (EhModificador(k) && m_rajada.ativa) {
            ModificadorNaRajada(k, t, naEspera);
            return;
        }
        EncerraRajada();
        Cumpre(k, DecideUma(alvoQt, k, t));
    }

    static bool EhEnterSimples(const QKeyEvent *k)
    {
        return EhEnter(k->key()) && !(k->modifiers() & ~Qt::KeypadModifier);
    }

    void Cumpre(QKeyEvent *k, const Decisao &d)
    {
        if (Rastro())
            qInfo("teclado: %s -> %s %s (%s)", qPrintable(NomeDaTecla(k)),
                  d.acao == Acao::Entrega ? "entrega" : d.acao == Acao::Coleta ? "coleta" : "descarta",
                  d.alvo ? qPrintable(d.alvo->window()->windowTitle() + QLatin1Char('/') + d.alvo->objectName()) : "-",
                  qPrintable(d.aviso));
        if (d.acao == Acao::Entrega && d.alvo) {
            m_apertadas.insert(ChaveDe(k), {d.alvo});
            Da(d.alvo, k);
            return;
        }
        m_apertadas.insert(ChaveDe(k), {nullptr});
        // A modifier alone does nothing: not worth a note.
        if (d.acao == Acao::Descarta && !EhModificador(k))
            Nota(NomeDaTecla(k), d);
    }

    // ---- one key's decision ----

    Decisao DecideUma(QWidget *alvoQt, const QKeyEvent *k, qint64 t)
    {
        Decisao d;
        QWidget *janelaQt = alvoQt ? alvoQt->window() : nullptr;
        const Frente *f = FrenteEm(t);
        // Typed at the window the window system gave it to, unless that one
        // came in front only after it was typed: then at what was in front.
        const bool carimbada = k->timestamp() != 0;
        QWidget *janela = janelaQt;
        // One the window system did not stamp (made by a program) goes where
        // it was sent.
        if (!janela || (carimbada && f && f->janela && f->janela != janela && VeioDepois(janela, t)))
            janela = f && f->janela ? f->janela.data() : janela;
        if (f && f->janela != janela)
            f = nullptr;
        d.janela = janela;
        if (!janela) {
            d.alvo = alvoQt;
            return d;
        }
        const Janela *j = Acha(janela);
        // Typed at a window that is gone.
        if (!janela->isVisible()) {
            d.acao = Acao::Descarta;
            d.aviso = AvisoDaQueSumiu(janela->windowTitle(), j ? j->avisoAoSumir : QString());
            return d;
        }
        if (!AindaRecebe(janela)) {
            // A screen the cashier opened with her key takes what she typed after it.
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal != janela) {
                const Janela *jm = Acha(modal);
                if (jm && !jm->resposta && jm->abridor == janela && jm->teclaQueAbriu >= 0 && t >= jm->teclaQueAbriu) {
                    d.alvo = modal->focusWidget() ? modal->focusWidget() : modal;
                    d.janela = modal;
                    return d;
                }
            }
            d.acao = Acao::Descarta;
            d.aviso = QStringLiteral("O que foi teclado em \"%1\" antes de \"%2\" aparecer não foi usado: leia a "
                                     "tela e tecle de novo.")
                          .arg(Titulo(janela), Titulo(modal));
            return d;
        }
        // Where it goes in that window: the field it was typed at, if it is
        // still there.
        QWidget *alvo = alvoQt && alvoQt->window() == janela ? alvoQt : janela->focusWidget();
        // A key of hers handed over since this one was typed moved the
        // keyboard: had they gone as typed, this one would have followed.
        if (carimbada && j && j->focoPorTecla >= t && janela->focusWidget())
            alvo = janela->focusWidget();
        if (!alvo)
            alvo = janela;
        d.alvo = alvo;
        // A window went a moment before it was typed, not by the cashier's
        // key: typed at a window already on screen then, before she could
        // see it go, it was meant for the one that went.
        if (Retida(janela, k, t, carimbada)) {
            d.acao = Acao::Descarta;
            d.aviso = m_sumida.sozinha ? m_sumida.aviso : AvisoDaQueSumiu(m_sumida.titulo, m_sumida.aviso);
            return d;
        }
        if (j && j->resposta && carimbada) {
            // Not drawn yet: nobody has read it.
            const bool naoDesenhada = j->desenhada == -1 && j->mostrada >= 0;
            qint64 lida = std::max<qint64>(j->desenhada, 0) + kReacaoMs;
            if (f && f->janela == janela)
                lida = std::max(lida, f->desde + kReacaoMs);
            if (Rastro())
                qInfo("teclado: lida em %lld (desenhada %lld, mostrada %lld), teclada em %lld", lida, j->desenhada,
                      j->mostrada, t);
            if (naoDesenhada || t < lida) {
                d.acao = Acao::Descarta;
                d.aviso = QStringLiteral("\"%1\" acabou de aparecer: o que foi teclado antes de ela poder ser lida "
                                         "não foi usado. Leia e tecle de novo.")
                              .arg(Titulo(janela));
                return d;
            }
        }
        // Enter or Space that would press a button, typed before the
        // program moved the keyboard in the window (after a wait: the
        // payment buttons back), or too shortly after to be seen: what the
        // cashier saw was not that button.
        if (carimbada && j && j->focoDoPrograma >= 0 && j->focoDoPrograma > t - kReacaoMs)
            if (QAbstractButton *botao = BotaoApertado(alvo, k)) {
                d.acao = Acao::Descarta;
                d.aviso = QStringLiteral("O teclado acabou de ir para \"%1\": o que foi teclado antes não o apertou. "
                                         "Tecle de novo, se for o caso.")
                              .arg(botao->text().remove(QLatin1Char('&')));
                return d;
            }
        return d;
    }

    // The button Enter or Space at `alvo` presses: the button itself, or
    // for Enter a dialog's default button.
    static QAbstractButton *BotaoApertado(QWidget *alvo, const QKeyEvent *k)
    {
        const bool enter = EhEnter(k->key());
        if (!alvo || (!enter && k->key() != Qt::Key_Space))
            return nullptr;
        if (auto *b = qobject_cast<QAbstractButton *>(alvo))
            return b;
        if (!enter || qobject_cast<QPlainTextEdit *>(alvo) || qobject_cast<QTextEdit *>(alvo))
            return nullptr;
        if (!qobject_cast<QDialog *>(alvo->window()))
            return nullptr;
        for (QPushButton *b : alvo->window()->findChildren<QPushButton *>())
            if (b->isDefault() && b->isVisible() && b->isEnabled())
                return b;
        return nullptr;
    }

    static QString Titulo(const QWidget *w)
    {
        if (!w)
            return QString();
        const QString t = w->windowTitle();
        return t.isEmpty() ? QCoreApplication::applicationName() : t;
    }

    static QString AvisoDaQueSumiu(const QString &titulo, const QString &aviso)
    {
        if (!aviso.isEmpty())
            return aviso;
        return QStringLiteral("A janela \"%1\" fechou e o que foi teclado para ela não foi usado: leia a tela e "
                              "tecle de novo.")
            .arg(titulo);
    }

    // ---- typing and bursts ----

    qint64 m_inicioDaDigitacao = -1;
    qint64 m_ultimaDaDigitacao = -1;
    qint64 m_clique = -1;

    // The typing that goes on: keys each within a second of the one before.
    qint64 m_ultimaNaoResposta = -1;

    void AcompanhaDigitacao(qint64 t, const QKeyEvent *k)
    {
        if (!EhResposta(k->key()) && !(k->modifiers() & ~Qt::KeypadModifier) && !k->text().isEmpty())
            m_ultimaNaoResposta = std::max(m_ultimaNaoResposta, t);
        if (m_ultimaDaDigitacao < 0 || t - m_ultimaDaDigitacao > 1000)
            m_inicioDaDigitacao = t;
        m_ultimaDaDigitacao = std::max(m_ultimaDaDigitacao, t);
    }

    Rajada m_rajada;
    QTimer m_fimDaRajada;

    void Caractere(QWidget *alvoQt, QKeyEvent *k, qint64 t, bool naEspera)
    {
        const bool continua = m_rajada.ativa && t - m_rajada.ultima <= kLacunaDoLeitorMs && t >= m_rajada.ultima;
        if (!continua) {
            EncerraRajada();
            m_rajada = Rajada{};
            m_rajada.ativa = true;
            m_rajada.primeira = t;
            m_rajada.destino = DecideUma(alvoQt, k, t);
            // A character is never just dropped: it may begin a code.
            if (m_rajada.destino.acao == Acao::Descarta)
                m_rajada.destino.acao = Acao::Coleta;
        }
        if (Rastro())
            qInfo("teclado: %s em %lld %s %s", qPrintable(k->text()), t, continua ? "continua" : "começa",
                  m_rajada.destino.acao == Acao::Entrega ? "entrega" : "coleta");
        m_rajada.ultima = std::max(m_rajada.ultima, t);
        m_rajada.texto += k->text();
        ++m_rajada.teclas;
        m_rajada.naEspera = m_rajada.naEspera || naEspera;
        Decisao &d = m_rajada.destino;
        // The field it began in can no longer take it (a window came over
        // it): what reached it is taken back and the code kept whole.
        if (d.acao == Acao::Entrega && (!d.alvo || !AindaRecebe(d.alvo->window())))
            ColetaDaqui();
        if (d.acao == Acao::Entrega) {
            if (LeComoDigitado(d.alvo)) {
                m_apertadas.insert(ChaveDe(k), {d.alvo});
                m_rajada.entregue += k->text();
                Da(d.alvo, k);
            } else {
                // A character may be a command here (1, 2, 3 pick a card):
                // kept until it is clear a person typed it.
                Segura(d.alvo, k, t, naEspera);
            }
        } else {
            m_apertadas.insert(ChaveDe(k), {nullptr});
        }
        AgendaFim();
    }

    // Kept with the burst until it ends (its release follows it there).
    void Segura(QWidget *alvo, const QKeyEvent *k, qint64 t, bool naEspera)
    {
        m_apertadas.insert(ChaveDe(k), {nullptr});
        m_rajada.seguras.push_back({alvo, std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent *>(k->clone())), t, naEspera});
    }

    static bool EhModificador(const QKeyEvent *k)
    {
        switch (k->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
            return true;
        default:
            return false;
        }
    }

    // A modifier alone goes with the characters around it: to the field
    // they reach, kept with the ones kept, or nowhere with a code collected.
    void ModificadorNaRajada(QKeyEvent *k, qint64 t, bool naEspera)
    {
        Decisao &d = m_rajada.destino;
        if (d.acao == Acao::Entrega && d.alvo && LeComoDigitado(d.alvo) && AindaRecebe(d.alvo->window())) {
            m_apertadas.insert(ChaveDe(k), {d.alvo});
            Da(d.alvo, k);
        } else if (d.acao == Acao::Entrega && d.alvo) {
            Segura(d.alvo, k, t, naEspera);
        } else {
            m_apertadas.insert(ChaveDe(k), {nullptr});
        }
        AgendaFim();
    }

    // Characters reach it as they are typed: a field, or a window that reads codes itself.
    bool LeComoDigitado(const QWidget *w) const
    {
        if (EhCampoDeTexto(w))
            return true;
        const Janela *j = w ? Acha(w->window()) : nullptr;
        return j && j->tomaCodigos;
    }

    // The characters no longer go where they began: what reached that
    // field is taken back, and the code is kept whole to be said.
    void ColetaDaqui()
    {
        Decisao &d = m_rajada.destino;
        if (d.alvo && !m_rajada.entregue.isEmpty())
            if (auto *campo = qobject_cast<QLineEdit *>(d.alvo.data());
                campo && campo->text().endsWith(m_rajada.entregue))
                campo->setText(campo->text().chopped(m_rajada.entregue.size()));
        d.janela = d.alvo ? d.alvo->window() : d.janela.data();
        d.acao = Acao::Coleta;
        m_rajada.entregue.clear();
        m_rajada.seguras.clear();
    }

    void FimDaRajada(QWidget *alvoQt, QKeyEvent *k, qint64 t, bool naEspera)
    {
        const bool leitor = m_rajada.DoLeitor(t);
        Decisao &d = m_rajada.destino;
        if (d.acao == Acao::Entrega && (!d.alvo || !AindaRecebe(d.alvo->window())))
            ColetaDaqui();
        if (d.acao == Acao::Entrega && leitor) {
            const Janela *j = Acha(d.alvo->window());
            // A screen's field takes the code and its Enter (the sale screen
            // sells it); an answered window's never: said there.
            if (LeComoDigitado(d.alvo) && !(j && j->resposta)) {
                const Decisao entrega = d;
                Esquece();
                Cumpre(k, entrega);
                return;
            }
            ColetaDaqui();
        }
        if (d.acao == Acao::Coleta) {
            // A code's Enter answers nothing; a person's, typed with her
            // characters where nothing took them, neither.
            m_apertadas.insert(ChaveDe(k), {nullptr});
            // Read during the wait when it ended there.
            const Leitura l{m_rajada.texto, d.janela, naEspera};
            Decisao nota = d;
            Esquece();
            if (leitor) {
                Nomeia(l);
            } else {
                if (nota.aviso.isEmpty())
                    nota.aviso = QStringLiteral("O que foi teclado não foi usado: leia a tela e tecle de novo.");
                Nota(l.codigo + QStringLiteral(" Enter"), nota);
            }
            return;
        }
        // A person typed them: what was kept goes now, then the Enter as
        // decided for itself.
        EncerraRajada();
        Cumpre(k, DecideUma(alvoQt, k, t));
    }

    void Esquece()
    {
        m_fimDaRajada.stop();
        m_rajada = Rajada{};
    }

    void AgendaFim()
    {
        // Kept characters go once no scanner could still be typing; a code
        // being read where no screen takes it waits longer for its Enter
        // (its keys may reach a busy program late).
        m_fimDaRajada.start(m_rajada.destino.acao == Acao::Coleta ? 1000 : int(kLacunaDoLeitorMs + 100));
    }

    void FimDaRajadaPorSilencio()
    {
        // Keys already typed may not have been read yet (a busy program):
        // they are looked at before the burst is taken for over.
        const qint64 ultima = m_rajada.ultima;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!m_rajada.ativa || m_rajada.ultima != ultima)
            return;
        // Keys still waiting in line may belong to it.
        if (!m_fila.empty()) {
            m_fimDaRajada.start(100);
            return;
        }
        // A code read where no screen takes it: its Enter may still be on
        // its way while the program brings windows up or down (a busy one
        // reads no keys meanwhile); silence counts from when it was free.
        if (m_rajada.destino.acao == Acao::Coleta) {
            const qint64 livre = AgoraMs() - m_mudouEm;
            if (livre < 1000) {
                m_fimDaRajada.start(int(1000 - livre));
                return;
            }
        }
        EncerraRajada();
    }
    // The last window shown or hidden, or wait ended.
    qint64 m_mudouEm = 0;

    // The characters end without an Enter: no scanner's code (a scanner
    // ends each code with its Enter). Kept ones go where they were typed;
    // ones typed where nothing takes them are said as not used.
    void EncerraRajada()
    {
        m_fimDaRajada.stop();
        if (!m_rajada.ativa)
            return;
        Rajada r = std::move(m_rajada);
        m_rajada = Rajada{};
        if (r.destino.acao == Acao::Coleta) {
            if (r.texto.isEmpty())
                return;
            Decisao d = r.destino;
            if (d.aviso.isEmpty())
                d.aviso = QStringLiteral("O que foi teclado não foi usado: leia a tela e tecle de novo.");
            Nota(r.texto, d);
            return;
        }
        for (Guardada &g : r.seguras) {
            if (!g.alvo || !AindaRecebe(g.alvo->window()))
                continue;
            QKeyEvent *k = g.evento.get();
            if (k->type() == QEvent::KeyRelease) {
                const auto it = m_apertadas.constFind(ChaveDe(k));
                if (it != m_apertadas.cend() && it->alvo)
                    Da(it->alvo, k);
                continue;
            }
            // Where the keyboard is in that window now, as typing would
            // have found it: the first key may have opened a field (a
            // grid's cell editor) that takes the ones after it.
            QWidget *foco = g.alvo->window()->focusWidget();
            QWidget *alvo = foco ? foco : g.alvo.data();
            m_apertadas.insert(ChaveDe(k), {alvo});
            Da(alvo, k);
        }
    }

    // ---- keys kept during a wait ----

    std::vector<Espera> m_esperas;
    std::vector<Guardada> m_fila;
    bool m_ligado = false;
    bool m_marcada = false;

    void Guarda(QObject *o, QKeyEvent *k, qint64 t)
    {
        m_fila.push_back({AlvoDe(o), std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent *>(k->clone())), t,
                          NaEsperaAgora()});
        LigaEntregaQuandoLivre();
    }

    // The kept keys go out when the screen's thread next waits for the
    // cashier (a loop about to sleep, not the wait's own), never in the
    // middle of the code that made the call.
    void LigaEntregaQuandoLivre()
    {
        if (m_ligado)
            return;
        QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
        if (!d)
            return;
        m_ligado = true;
        connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (m_marcada || NaEsperaAgora() || m_fila.empty())
                return;
            m_marcada = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_marcada = false;
                    if (!NaEsperaAgora())
                        EsvaziaFila();
                },
                Qt::QueuedConnection);
        });
    }

    void EsvaziaFila()
    {
        while (!m_fila.empty() && !NaEsperaAgora()) {
            Guardada g = std::move(m_fila.front());
            m_fila.erase(m_fila.begin());
            QKeyEvent *k = g.evento.get();
            if (k->type() == QEvent::KeyRelease) {
                Soltura(g.alvo, k);
                continue;
            }
            if (!g.alvo) {
                // The field it was typed at is gone with its window.
                if (EhCaractere(k) || (EhEnterSimples(k) && m_rajada.ativa)) {
                    Pressao(nullptr, k, g.digitada, g.naEspera);
                    continue;
                }
                EncerraRajada();
                m_apertadas.insert(ChaveDe(k), {nullptr});
                Nota(NomeDaTecla(k), Decisao{Acao::Descarta, {}, {},
                                             QStringLiteral("O que foi teclado durante a espera não foi usado: a "
                                                            "janela onde foi teclado fechou.")});
                continue;
            }
            Pressao(g.alvo, k, g.digitada, g.naEspera);
        }
    }

    // ---- giving a key ----

    // The key being handled: a window its handler shows was opened by it.
    struct TeclaEmEntrega {
        QPointer<QWidget> janela;
        qint64 digitada = -1;
    } m_teclaEmEntrega;
    int m_entregando = 0;
    bool m_esperaNaEntrega = false;

    // Gives `k` to `alvo` as typed (a shortcut takes a press first, as Qt
    // does for a key it is given): the owner's filters see it before.
    void Da(QWidget *alvo, QKeyEvent *k)
    {
        if (!alvo)
            return;
        if (k->type() == QEvent::KeyPress) {
            std::erase_if(filtros, [](const auto &f) { return f.first.isNull(); });
            const auto copia = filtros;
            for (const auto &f : copia)
                if (f.first && f.second(alvo, k)) {
                    if (Rastro())
                        qInfo("teclado: %s tomada por %s", qPrintable(NomeDaTecla(k)),
                              f.first->metaObject()->className());
                    return;
                }
        }
        const QPointer<QWidget> janela = alvo->window();
        const TeclaEmEntrega antes = m_teclaEmEntrega;
        const bool esperaAntes = m_esperaNaEntrega;
        if (k->type() == QEvent::KeyPress) {
            m_teclaEmEntrega = {janela, TempoDoEvento(k)};
            m_esperaNaEntrega = false;
        }
        ++m_entregando;
        m_dandoAgora.push_back(k);
        struct Fim {
            Dono *d;
            TeclaEmEntrega antes;
            bool esperaAntes;
            ~Fim()
            {
                d->m_dandoAgora.pop_back();
                --d->m_entregando;
                d->m_teclaEmEntrega = antes;
                d->m_esperaNaEntrega = esperaAntes;
            }
        } fim{this, antes, esperaAntes};
        // A fresh copy: the one Qt gave may be delivered on after this.
        std::unique_ptr<QKeyEvent> copia(static_cast<QKeyEvent *>(k->clone()));
        copia->setAccepted(true);
        m_dandoAgora.back() = copia.get();
        QCoreApplication::sendEvent(alvo, copia.get());
    }

    // ---- what was not used ----

    QString m_notaAviso, m_notaTeclas;
    qint64 m_notaEm = -1;

    void Nota(const QString &teclas, const Decisao &d)
    {
        naoUsadas << teclas;
        QApplication::beep();
        QString texto = d.aviso.isEmpty() ? QStringLiteral("O que foi teclado não foi usado: leia a tela e tecle de "
                                                           "novo.")
                                          : d.aviso;
        const bool mesma = m_notaAviso == texto && m_notaEm > AgoraMs() - 3000;
        m_notaTeclas = mesma ? m_notaTeclas + QLatin1Char(' ') + teclas : teclas;
        m_notaAviso = texto;
        m_notaEm = AgoraMs();
        QString teclasDitas = m_notaTeclas;
        if (teclasDitas.size() > 40)
            teclasDitas = QStringLiteral("…") + teclasDitas.right(40);
        texto += QStringLiteral("\nNão usado: %1").arg(teclasDitas);
        // Beside the field it was typed at, else the one in front.
        QWidget *campo = d.alvo && d.alvo->isVisible() ? d.alvo.data() : nullptr;
        if (!campo)
            if (QWidget *frente = JanelaDaFrente())
                campo = frente->focusWidget() ? frente->focusWidget() : frente;
        Nota::Mostra(texto, campo);
    }

    void Nomeia(const Leitura &l)
    {
        QWidget *frente = JanelaDaFrente();
        naoUsadas << l.codigo;
        if (const Janela *j = Acha(frente); j && j->nomeia) {
            const auto nomeia = j->nomeia;
            if (nomeia(l))
                return;
        }
        if (quemNomeia && quemNomeia(frente, l))
            return;
        const QString texto = QStringLiteral("Lido e não registrado: %1. Leia-o de novo.").arg(l.codigo);
        if (!quemNomeia) {
            try {
                ExceptionGuard::errorLog().write(Titulo(frente), texto);
            } catch (...) {
            }
        }
        QApplication::beep();
        if (auto *box = qobject_cast<QMessageBox *>(frente)) {
            const QString antes = box->informativeText();
            box->setInformativeText(antes.isEmpty() ? texto : antes + QLatin1Char('\n') + texto);
            return;
        }
        if (auto *entrada = qobject_cast<QInputDialog *>(frente)) {
            entrada->setLabelText(entrada->labelText() + QLatin1Char('\n') + texto);
            return;
        }
        Nota::Mostra(texto, frente ? (frente->focusWidget() ? frente->focusWidget() : frente) : nullptr);
    }

public:
    void MarcaTomaCodigos(QWidget *janela) { Info(janela).tomaCodigos = true; }
    bool Retidas() const
    {
        const qint64 agora = AgoraMs();
        QWidget *frente = JanelaDaFrente();
        if (!frente && !m_frentes.empty())
            frente = m_frentes.back().janela;
        if (!frente && m_sumida.dono)
            frente = m_sumida.dono;
        if (frente && Retida(frente, nullptr, agora, true))
            return true;
        const Janela *j = frente ? Acha(frente) : nullptr;
        const Frente *f = m_frentes.empty() ? nullptr : &m_frentes.back();
        const qint64 desde = f && f->janela == frente ? f->desde : 0;
        if (!j || !j->resposta)
            return false;
        // Not drawn yet, or not long enough to be read.
        return (j->desenhada == -1 && j->mostrada >= 0) || agora < std::max(j->desenhada, desde) + kReacaoMs;
    }

    // Whether a key typed at `t` at `janela` is kept as meant for the window
    // that went (m_sumida); without a key, any answer key.
    bool Retida(const QWidget *janela, const QKeyEvent *k, qint64 t, bool carimbada) const
    {
        const Sumida &s = m_sumida;
        // Typed while it was up (handed over late) or as it went.
        if (!s.valida || !janela || m_clique >= s.quando || t < s.mostrada)
            return false;
        if (s.dono && !s.dono->isVisible())
            return false;
        // A window that came up since was not being typed at.
        if (const Janela *j = Acha(janela); j && j->mostrada >= s.quando)
            return false;
        const bool resposta = !k || EhResposta(k->key());
        // Typing at the window beneath since (not answering): she sees it.
        const bool digitou = m_ultimaNaoResposta >= s.quando && m_ultimaNaoResposta <= t;
        if (s.sozinha) {
            if (s.soRespostas && (digitou || !resposta))
                return false;
            const bool dentro = t < s.quando + s.reacao;
            const bool continua = !s.soRespostas && m_inicioDaDigitacao < s.quando + s.reacao &&
                                  (k || AgoraMs() - m_ultimaDaDigitacao <= 1000);
            return dentro || continua;
        }
        return resposta && carimbada && t < s.quando + kReacaoMs;
    }

    bool EmCurso(const QWidget *janela) const
    {
        if (!janela)
            return false;
        // Characters typed at it, or a code being read where no screen
        // takes it, to be said on the window in front.
        if (m_rajada.ativa && (m_rajada.destino.janela == janela ||
                               (m_rajada.destino.alvo && m_rajada.destino.alvo->window() == janela) ||
                               (m_rajada.destino.acao == Acao::Coleta && JanelaDaFrente() == janela)))
            return true;
        for (const Guardada &g : m_fila)
            if (g.alvo && g.alvo->window() == janela)
                return true;
        return false;
    }

private:
    QHash<QWidget *, Janela> m_janelas;
    std::vector<Frente> m_frentes;
    Sumida m_sumida;
};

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

void installTeclado()
{
    if (!qApp)
        return;
    Dono::Um();
}

void SoTeclasDepoisDeMostrada(QWidget *janela)
{
    if (!janela || !qApp)
        return;
    Dono::Um().Info(janela).resposta = true;
}

void FechouSozinha(QWidget *janela, bool soRespostas, const QString &aviso)
{
    if (!janela || !qApp)
        return;
    Janela &j = Dono::Um().Info(janela);
    j.sozinha = true;
    j.soRespostas = soRespostas;
    j.reacaoAoSumir = soRespostas ? kReacaoMs : kReacaoDigitandoMs;
    j.avisoAoSumir = aviso;
}

void LeCodigosComoDigitados(QWidget *janela)
{
    if (janela && qApp)
        Dono::Um().MarcaTomaCodigos(janela);
}

void NomeiaNestaJanela(QWidget *janela, std::function<bool(const Leitura &)> nomeia)
{
    if (janela && qApp)
        Dono::Um().Info(janela).nomeia = std::move(nomeia);
}

void AvisoQuandoSumir(QWidget *janela, const QString &aviso)
{
    if (!janela || !qApp)
        return;
    Dono::Um().Info(janela).avisoAoSumir = aviso;
}

void DefineQuemNomeia(std::function<bool(QWidget *, const Leitura &)> quem)
{
    if (qApp)
        Dono::Um().quemNomeia = std::move(quem);
}

void AntesDeEntregar(QObject *dono, std::function<bool(QWidget *, QKeyEvent *)> filtro)
{
    if (!qApp || !dono)
        return;
    auto &filtros = Dono::Um().filtros;
    std::erase_if(filtros, [dono](const auto &f) { return f.first.isNull() || f.first == dono; });
    filtros.emplace_back(dono, std::move(filtro));
}

bool TeclasEmCurso(const QWidget *janela)
{
    return qApp && Dono::Um().EmCurso(janela);
}

bool TeclaRepetida(const QKeyEvent *tecla)
{
    return ehRepeticao(tecla);
}

bool TeclasRetidas()
{
    return qApp && Dono::Um().Retidas();
}

QStringList TeclasNaoUsadas()
{
    if (!qApp)
        return {};
    return std::exchange(Dono::Um().naoUsadas, QStringList());
}

namespace teclado {

void EntraNaEspera(int nivel, std::function<void()> pedeParada)
{
    if (qApp)
        Dono::Um().EntraNaEspera(nivel, std::move(pedeParada));
}

void SaiDaEspera()
{
    if (qApp)
        Dono::Um().SaiDaEspera();
}

void EntraNoPasso()
{
    if (qApp)
        ++Dono::Um().passos;
}

void SaiDoPasso()
{
    if (qApp)
        --Dono::Um().passos;
}

} // namespace teclado

} // namespace pdv::ui
