#pragma once
// A money or quantity edit: shows its value with a Delphi-style mask
// (",#0.00", "##0.000", "R$ ,#0.00") and reads what is typed with "," or "."
// as the decimal separator.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/base/Currency.h"
#endif

#include <QLineEdit>

class EditValor : public QLineEdit {
    Q_OBJECT
public:
    explicit EditValor(const QString &mascara = QStringLiteral(",#0.00"), QWidget *parent = nullptr);

    void setMascara(const QString &mascara);
    QString mascara() const { return m_mascara; }
    // The value typed (0 when the text is no number).
    Currency Valor() const;
    bool ValorValido() const;
    // Shows the value with the mask.
    void setValor(Currency valor);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString m_mascara;
};

// Reads "1,5", "1.5" and "1.234,56"; false when it is no number.
bool LeValorDigitado(const QString &texto, Currency &valor);
