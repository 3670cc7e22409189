/*
 * Paints a field and a button whose text is cut with an ellipsis when it is wider than its place;
 * only the painted copy is cut, so text() stays whole.
 */
#include "platform/ui/TextoElidido.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStylePainter>

namespace pdv::ui {

namespace {

// QLineEdit's own margin around its text.
constexpr int kMargemTexto = 2;

} // namespace

CampoElidido::CampoElidido(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this](const QString &t) {
        setToolTip(t);
        // Setting a text leaves the cursor at its end, so a long one would show its tail; during
        // typing the cursor must stay put.
        if (!hasFocus())
            setCursorPosition(0);
    });
}

void CampoElidido::paintEvent(QPaintEvent *event)
{
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    const QMargins margens = textMargins();
    // Contents 100 wide with no text margins leave 96 for the text.
    area = area.adjusted(margens.left() + kMargemTexto, margens.top(), -margens.right() - kMargemTexto,
                         -margens.bottom());
    // With focus the base class paints, since the cursor, selection and scrolling are its work.
    if (hasFocus() || fontMetrics().horizontalAdvance(text()) <= area.width()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    p.setPen(opt.palette.color(QPalette::Text));
    const Qt::Alignment vertical = alignment() & Qt::AlignVertical_Mask;
    p.drawText(area, int(Qt::AlignLeft | (vertical ? vertical : Qt::AlignVCenter)),
               fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

BotaoElidido::BotaoElidido(QWidget *parent) : QPushButton(parent)
{
    QSizePolicy sp = sizePolicy();
    // The caption's width no longer counts in the layout, so a long one cannot widen the window.
    sp.setHorizontalPolicy(QSizePolicy::Ignored);
    setSizePolicy(sp);
}

void BotaoElidido::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    const int folga = 2 * style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, this);
    // A button narrower than its margins gets width 0, not a negative one.
    opt.text = fontMetrics().elidedText(text(), Qt::ElideRight, qMax(0, area.width() - folga));
    p.drawControl(QStyle::CE_PushButton, opt);
}

} // namespace pdv::ui
