#include "core/routines/TeclasForm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

TeclasForm::TeclasForm(QWidget *form, Tratador tratador) : QObject(form), m_tratador(std::move(tratador))
{
    Acompanha(form);
}

void TeclasForm::Acompanha(QWidget *form)
{
    form->installEventFilter(this);
    for (QWidget *w : form->findChildren<QWidget *>()) {
        w->removeEventFilter(this);
        w->installEventFilter(this);
    }
}

bool TeclasForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    auto *ke = static_cast<QKeyEvent *>(event);
    // A pop-up of the form (a menu, a list dropped down) is a window of its
    // own: its Enter chooses and its Esc closes only it. In a menu Space
    // chooses as well, as on the form's buttons.
    auto *form = qobject_cast<QWidget *>(parent());
    if (w && form && w->window() != form->window()) {
        auto *menu = qobject_cast<QMenu *>(w);
        if (menu && menu->activeAction() && event->type() == QEvent::KeyPress && ke->key() == Qt::Key_Space &&
            ke->modifiers() == Qt::NoModifier) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &enter);
            return true;
        }
        return false;
    }
    // Enter and Esc must reach the form before a control or a default
    // button takes them.
    if (event->type() == QEvent::ShortcutOverride) {
        if (ke->key() == Qt::Key_Escape) {
            event->accept();
            return false;
        }
        return false;
    }
    return m_tratador && m_tratador(ke, w);
}

void FocaProximoControle(QWidget *form)
{
    // The form's own focus child: the form need not be the active window.
    QWidget *atual = form->focusWidget();
    if (!atual || !form->isAncestorOf(atual))
        atual = form;
    // Next control in tab order that can take the focus.
    QWidget *w = atual->nextInFocusChain();
    while (w && w != atual) {
        if (form->isAncestorOf(w) && w->isVisibleTo(form) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
        w = w->nextInFocusChain();
    }
}

bool EnterAvancaOuPressiona(QWidget *form, QKeyEvent *evento, QWidget *alvo)
{
    if (evento->key() != Qt::Key_Return && evento->key() != Qt::Key_Enter)
        return false;
    if (auto *b = qobject_cast<QPushButton *>(alvo))
        b->click();
    else
        FocaProximoControle(form);
    return true;
}

namespace {

void ConverteAoDigitar(QLineEdit *edt, bool maiusculas)
{
    QObject::connect(edt, &QLineEdit::textEdited, edt, [edt, maiusculas](const QString &t) {
        const QString convertido = maiusculas ? t.toUpper() : t.toLower();
        if (convertido != t) {
            const int pos = edt->cursorPosition();
            edt->setText(convertido);
            edt->setCursorPosition(pos);
        }
    });
}

} // namespace

void MaiusculasAoDigitar(QLineEdit *edt)
{
    ConverteAoDigitar(edt, true);
}

void MinusculasAoDigitar(QLineEdit *edt)
{
    ConverteAoDigitar(edt, false);
}
