#include "sale/screens/EditValor.h"

#include "platform/base/Format.h"

#include <QFocusEvent>
#include <QRegularExpressionValidator>
#include <QTimer>

bool LeValorDigitado(const QString &texto, Currency &valor)
{
    QString t = texto.trimmed();
    if (t.startsWith(QLatin1String("R$")))
        t = t.mid(2).trimmed();
    if (t.contains(QLatin1Char(',')))
        t.remove(QLatin1Char('.'));
    else
        t.replace(QLatin1Char('.'), QLatin1Char(','));
    return !t.isEmpty() && TryStrToCurr(t, valor);
}

EditValor::EditValor(const QString &mascara, QWidget *parent) : QLineEdit(parent), m_mascara(mascara)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^(R\\$ ?)?-?[0-9.,]*$")), this));
}

void EditValor::setMascara(const QString &mascara)
{
    const Currency v = Valor();
    m_mascara = mascara;
    if (!text().isEmpty())
        setValor(v);
}

Currency EditValor::Valor() const
{
    Currency v;
    return LeValorDigitado(text(), v) ? v : Currency();
}

bool EditValor::ValorValido() const
{
    Currency v;
    return LeValorDigitado(text(), v);
}

void EditValor::setValor(Currency valor)
{
    setText(FormatFloat(m_mascara, valor));
}

void EditValor::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // A value reached by the keyboard is typed over, not appended to ("0,00"
    // then 0,500 must not give "0,000,500"). Selected at once, so that no
    // key typed right after is left out of the selection; after a click,
    // once the click has placed its cursor.
    if (isReadOnly())
        return;
    if (event->reason() == Qt::MouseFocusReason)
        QTimer::singleShot(0, this, [this] {
            if (hasFocus())
                selectAll();
        });
    else
        selectAll();
}

void EditValor::focusOutEvent(QFocusEvent *event)
{
    // Shown with the mask unless the mask would drop decimals typed.
    Currency v, mostrado;
    if (!isReadOnly() && LeValorDigitado(text(), v) && LeValorDigitado(FormatFloat(m_mascara, v), mostrado) &&
        mostrado == v)
        setValor(v);
    QLineEdit::focusOutEvent(event);
}
