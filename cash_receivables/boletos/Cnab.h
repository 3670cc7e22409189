#pragma once
// Fixed-width records of the banks' remittance files (CNAB 240 and 400):
// each field is placed by its first and last column as the bank's layout
// tables number them (from 1), numbers right-aligned with zeros, texts
// left-aligned with blanks, in plain upper-case ASCII.
#include "platform/base/Currency.h"

#include <QDate>
#include <QString>
#include <QVector>

namespace boletos {

class RegistroCnab {
public:
    explicit RegistroCnab(int tamanho);

    // A text field: accents dropped, upper case, cut to the width.
    RegistroCnab &alfa(int inicio, int fim, const QString &texto);
    // A number given as text (its digits) or as an integer. A number wider
    // than the field throws ErroBoleto naming the field.
    RegistroCnab &num(int inicio, int fim, const QString &digitos, const QString &campo);
    RegistroCnab &num(int inicio, int fim, qint64 numero, const QString &campo);
    // Money or a rate with `decimais` places, without separator.
    RegistroCnab &valor(int inicio, int fim, Currency v, const QString &campo, int decimais = 2);
    // "ddMMyy" or "ddMMyyyy" (by the width) or another Qt date format; a null
    // date fills zeros.
    RegistroCnab &data(int inicio, int fim, const QDate &d, const QString &formato = QString());
    RegistroCnab &brancos(int inicio, int fim) { return alfa(inicio, fim, QString()); }
    RegistroCnab &zeros(int inicio, int fim) { return num(inicio, fim, QString(), QString()); }

    // The whole line. Every column must have been filled exactly once: a
    // gap or an overlap is a fault of the layout and throws std::logic_error.
    QString texto() const;
    int tamanho() const { return int(m_linha.size()); }

private:
    void coloca(int inicio, int fim, const QString &conteudo);
    QString m_linha;
    QVector<bool> m_preenchido;
};

// Text as the banks read it: accents removed, upper case, anything outside
// printable ASCII as a blank.
QString TextoCnab(const QString &texto);

} // namespace boletos
