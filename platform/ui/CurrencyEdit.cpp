/*
 * Keeps an amount of money as the text of a line edit, with no separate number stored. setValue()
 * writes the amount through the mask and value() reads it back with parse(), so decimals the mask
 * drops are lost. Leaving an editable field runs both, which normalises what was typed.
 */
#include "platform/ui/CurrencyEdit.h"

#include "platform/base/Format.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace pdv::ui {

CurrencyEdit::CurrencyEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    updateValidator();
    setValue(Currency());
}

void CurrencyEdit::updateValidator()
{
    const QString sinal = m_allowNegative ? QStringLiteral("-?") : QString();
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^\\s*") + sinal + QStringLiteral("[0-9.]{0,18}(,[0-9]{0,4})?\\s*$")), this));
}

void CurrencyEdit::setAllowNegative(bool allow)
{
    m_allowNegative = allow;
    updateValidator();
}

void CurrencyEdit::setDisplayFormat(const QString &mask)
{
    const Currency v = value();
    m_mask = mask;
    setValue(v);
}

std::optional<Currency> CurrencyEdit::parse(const QString &text)
{
    QString t = text.trimmed();
    // A lone "-" is a stage of typing a negative amount, so it reads as zero, not as an error.
    if (t.isEmpty() || t == QLatin1String("-"))
        return Currency();
    if (!t.contains(QLatin1Char(','))) {
        // "150.5" or "150.50": a point before one or two final digits is the
        // decimal separator of a keyboard without the comma.
        static const QRegularExpression decimalPonto(QStringLiteral("^-?[0-9]+\\.[0-9]{1,2}$"));
        // "150.5" becomes "150,5"; "1.500" has three final digits, does not match, and loses its
        // point below to read 1500.
        if (decimalPonto.match(t).hasMatch())
            t.replace(QLatin1Char('.'), QLatin1Char(','));
    }
    t.remove(QLatin1Char('.'));
    Currency v;
    if (!TryStrToCurr(t, v))
        return std::nullopt;
    return v;
}

Currency CurrencyEdit::value() const
{
    return parse(text()).value_or(Currency());
}

void CurrencyEdit::setValue(Currency v)
{
    setText(FormatFloat(m_mask, v));
}

void CurrencyEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Period && (event->modifiers() & Qt::KeypadModifier)) {
        QKeyEvent virgula(event->type(), Qt::Key_Comma, event->modifiers(), QStringLiteral(","));
        QLineEdit::keyPressEvent(&virgula);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CurrencyEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // After the click's own cursor placement.
    QTimer::singleShot(0, this, [this] {
        if (hasFocus())
            selectAll();
    });
}

void CurrencyEdit::focusOutEvent(QFocusEvent *event)
{
    // Rewritten before the base handler, which can emit editingFinished: its slots then find the
    // masked text.
    if (!isReadOnly())
        setValue(value());
    QLineEdit::focusOutEvent(event);
}

} // namespace pdv::ui
