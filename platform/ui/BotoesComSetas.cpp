/*
 * Filters the events of the registered buttons, so that focus and the arrow and Tab keys are
 * handled for the group as a whole. The key handlers only set the focus; the FocusIn that follows
 * records the button in m_ultimo and scrolls it into view. entrada() reads m_ultimo back to decide
 * where the group is entered. Order and neighbours come from the buttons' geometry at the moment
 * of each key, not from the order of adiciona().
 */
#include "platform/ui/BotoesComSetas.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace pdv::ui {

namespace {

// Window coordinates make buttons with different parents comparable.
QRect NaJanela(const QWidget *w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// The whole TabFocus bit must be set, so StrongFocus passes and ClickFocus does not. A widget with
// a focus proxy is skipped because setFocus() would go to the proxy instead.
bool PodeFocar(const QWidget *w, const QWidget *janela)
{
    return w->window() == janela && w->isVisible() && w->isEnabled() &&
           (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy();
}

// A focused button inside a scrolled board is scrolled into view.
void MostraNaRolagem(QWidget *w)
{
    for (QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p)) {
            if (area->widget() && area->widget()->isAncestorOf(w))
                area->ensureWidgetVisible(w, 4, 4);
            return;
        }
}

} // namespace

BotoesComSetas::BotoesComSetas(QObject *pai) : QObject(pai) {}

void BotoesComSetas::adiciona(QWidget *botao)
{
    if (!botao || contem(botao))
        return;
    botao->setFocusPolicy(Qt::TabFocus);
    botao->installEventFilter(this);
    m_membros.append(botao);
}

bool BotoesComSetas::contem(const QWidget *w) const
{
    // A destroyed member leaves a null QPointer, which cannot match since w is not null here.
    return w && std::any_of(m_membros.begin(), m_membros.end(), [w](const QPointer<QWidget> &m) { return m == w; });
}

QList<QWidget *> BotoesComSetas::disponiveis() const
{
    QList<QWidget *> r;
    for (const QPointer<QWidget> &m : m_membros)
        if (m && m->isVisible() && m->isEnabled())
            r.append(m.data());
    // Reading order: by row, then from the left (a board's buttons of one
    // row share their top).
    std::stable_sort(r.begin(), r.end(), [](const QWidget *a, const QWidget *b) {
        // Centres are compared exactly: one pixel of difference in y already counts as another
        // row.
        const QPoint pa = NaJanela(a).center(), pb = NaJanela(b).center();
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return r;
}

QWidget *BotoesComSetas::entrada() const
{
    const QList<QWidget *> lista = disponiveis();
    // The last button may since have been hidden, disabled or destroyed; the first available one
    // then takes its place.
    if (m_ultimo && lista.contains(m_ultimo.data()))
        return m_ultimo.data();
    return lista.isEmpty() ? nullptr : lista.first();
}

bool BotoesComSetas::foca(QWidget *preferido)
{
    QWidget *alvo = preferido && disponiveis().contains(preferido) ? preferido : entrada();
    if (!alvo)
        return false;
    alvo->setFocus(Qt::OtherFocusReason);
    return true;
}

bool BotoesComSetas::eventFilter(QObject *objeto, QEvent *evento)
{
    auto *w = qobject_cast<QWidget *>(objeto);
    if (!w)
        return false;
    if (evento->type() == QEvent::FocusIn) {
        const auto razao = static_cast<QFocusEvent *>(evento)->reason();
        // Tab from outside lands on the group's first or last button:
        // the group is entered where the user left it.
        if (razao == Qt::TabFocusReason || razao == Qt::BacktabFocusReason) {
            // m_ultimo is still the old button here, as the redirect returns before it is
            // overwritten. The nested FocusIn finds e == w, so it redirects no further.
            QWidget *e = entrada();
            if (e && e != w) {
                e->setFocus(razao);
                return false;
            }
        }
        m_ultimo = w;
        MostraNaRolagem(w);
        return false;
    }
    if (evento->type() != QEvent::KeyPress)
        return false;
    auto *ke = static_cast<QKeyEvent *>(evento);
    // Arrows of the numeric pad carry KeypadModifier, and Shift+Tab carries Shift; neither may
    // block the key.
    const Qt::KeyboardModifiers mods = ke->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    switch (ke->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (mods != Qt::NoModifier)
            return false;
        move(w, ke->key());
        // Consumed even when nothing moves, so at the board's edge Qt's own arrow handling does
        // not take the focus elsewhere.
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (mods != Qt::NoModifier)
            return false;
        sai(w, ke->key() == Qt::Key_Tab && !(ke->modifiers() & Qt::ShiftModifier));
        return true;
    default:
        return false;
    }
}

void BotoesComSetas::move(QWidget *atual, int tecla)
{
    const QList<QWidget *> lista = disponiveis();
    const int i = int(lista.indexOf(atual));
    if (i < 0)
        return;
    QWidget *destino = nullptr;
    if (tecla == Qt::Key_Right || tecla == Qt::Key_Left) {
        // Right from the end of a row goes to the start of the next; there is no wrap from last to
        // first.
        const int j = tecla == Qt::Key_Right ? i + 1 : i - 1;
        if (j >= 0 && j < lista.size())
            destino = lista[j];
    } else {
        // The nearest button of a row below (above), the same column first.
        const QPoint c = NaJanela(atual).center();
        const int sentido = tecla == Qt::Key_Down ? 1 : -1;
        int melhor = std::numeric_limits<int>::max();
        for (QWidget *m : lista) {
            const QPoint p = NaJanela(m).center();
            const int dy = (p.y() - c.y()) * sentido;
            // With a height of 40, a centre must lie more than 20 pixels away in the chosen
            // direction, which leaves out the button's own row.
            if (m == atual || dy <= atual->height() / 2)
                continue;
            // Sideways distance weighs three times: 50 down and 100 aside scores 350, while 100
            // down in the same column scores 100 and wins. On a tie the earlier in reading order
            // stays.
            const int nota = dy + 3 * qAbs(p.x() - c.x());
            if (nota < melhor) {
                melhor = nota;
                destino = m;
            }
        }
    }
    if (destino)
        destino->setFocus(Qt::OtherFocusReason);
}

void BotoesComSetas::sai(QWidget *atual, bool paraFrente)
{
    QWidget *janela = atual->window();
    QWidget *w = paraFrente ? atual->nextInFocusChain() : atual->previousInFocusChain();
    // The focus chain is circular, so coming back to atual means no other control can take the
    // focus, and it stays put.
    while (w && w != atual) {
        if (!contem(w) && PodeFocar(w, janela)) {
            // The Tab reason lets another group reached this way redirect to its own entry button.
            w->setFocus(paraFrente ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
        w = paraFrente ? w->nextInFocusChain() : w->previousInFocusChain();
    }
}

} // namespace pdv::ui
