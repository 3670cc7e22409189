#pragma once
// A money edit: the cashier types digits and one decimal comma ("150",
// "150,5", "1.500,00"); the keypad's decimal key gives the comma whatever
// the keyboard layout. Leaving the field shows the value through its
// display mask (",#0.00" by default: "1.500,00"); entering it selects the
// text so the next digits replace it.

#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/base/Currency.h"
#include <optional>
#endif

#include <QLineEdit>
#include <QString>

namespace pdv::ui {

class CurrencyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CurrencyEdit(QWidget *parent = nullptr);

    // The value typed; 0 for an empty or unreadable text.
    Currency value() const;
    // The value of a text as this edit reads it: thousands points are
    // ignored, except a single point before one or two final digits, which
    // is the decimal separator ("150.5"); nullopt when it is not a number.
    static std::optional<Currency> parse(const QString &text);
    // Shows the value through the display mask.
    void setValue(Currency value);
    void setDisplayFormat(const QString &mask);
    QString displayFormat() const { return m_mask; }
    // Whether a minus sign may be typed (default: yes).
    void setAllowNegative(bool allow);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateValidator();
    QString m_mask = QStringLiteral(",#0.00");
    bool m_allowNegative = true;
};

} // namespace pdv::ui
