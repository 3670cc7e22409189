#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace pdv::ui {

// A board of buttons (tables, waiters, products) that the keyboard reaches
// as one stop of the Tab order: Tab and Shift+Tab enter it on the button
// used last (the first one the first time) and leave it for the control
// after or before it; the arrows move between its buttons, left and right
// in reading order, up and down to the nearest button of the next row.
// Enter and Space press the button as usual.
//
// Members added take the keyboard's focus (not the mouse's: a click leaves
// the focus where the user types) and must be contiguous in the Tab order.
class BotoesComSetas : public QObject {
public:
    explicit BotoesComSetas(QObject *pai);

    void adiciona(QWidget *botao);
    // The buttons that can take the focus now (shown, enabled), in reading
    // order.
    QList<QWidget *> disponiveis() const;
    // The button the group is entered on: the one used last, else the first.
    QWidget *entrada() const;
    // Focuses `preferido` when it is an available member, else the entry;
    // false when no button is available.
    bool foca(QWidget *preferido = nullptr);
    bool contem(const QWidget *w) const;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void move(QWidget *atual, int tecla);
    void sai(QWidget *atual, bool paraFrente);

    QList<QPointer<QWidget>> m_membros;
    QPointer<QWidget> m_ultimo;
};

} // namespace pdv::ui
