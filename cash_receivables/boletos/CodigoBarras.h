#pragma once
// The rules every bank shares: the 44-digit bar code of a boleto (bank,
// currency, general check digit, due factor, value, the bank's 25-digit free
// field), its 47-digit digitable line, and the check-digit arithmetic the
// banks build their own numbers with.
#include "platform/base/Currency.h"

#include <QDate>
#include <QList>
#include <QString>

#include <stdexcept>

namespace boletos {

// A boleto that cannot be built (a number too long for the bank, an account
// without the data the bank needs); the text is shown to the user.
class ErroBoleto : public std::runtime_error {
public:
    explicit ErroBoleto(const QString &mensagem) : std::runtime_error(mensagem.toStdString()) {}
    QString mensagem() const { return QString::fromStdString(what()); }
};

// Weighted digit sum from the rightmost digit, the weights cycling from
// `pesoInicial` up to `pesoFinal` (2..9 is the usual modulo 11).
int SomaPonderada(const QString &digitos, int pesoInicial, int pesoFinal);

// Modulo 10 check digit: weights 2,1,2,1... from the right, products above 9
// summed by their digits; 10 - rest, 10 giving 0.
int Modulo10(const QString &digitos);

// The rest of the weighted sum (weights 2..pesoMaximo from the right) by 11.
int RestoModulo11(const QString &digitos, int pesoMaximo = 9);
// 11 - rest, with 0, 10 and 11 made 0 (the common rule of the banks' own
// numbers).
int Modulo11(const QString &digitos, int pesoMaximo = 9);

// The general check digit of a bar code (position 5) over the other 43
// digits: 11 - rest, with 0, 10 and 11 made 1.
int DigitoGeral(const QString &codigoSem5);

// Days from 07/10/1997 to the due date, restarting at 1000 after 9999
// (22/02/2025 is 1000 again). A null date has factor 0.
int FatorVencimento(const QDate &vencimento);

// The digits of the value in cents, 10 wide; throws ErroBoleto when the
// value is negative or does not fit.
QString ValorCodigo(Currency valor, int largura = 10);

// Bank (3 digits), currency 9, general check digit, factor, value and the
// bank's free field (25 digits). Throws ErroBoleto when the free field is
// not 25 digits.
QString MontaCodigoBarras(const QString &banco, const QDate &vencimento, Currency valor, const QString &campoLivre);

// "AAABC.CCCCX DDDDD.DDDDDY EEEEE.EEEEEZ K UUUUVVVVVVVVVV" of a 44-digit bar
// code ("" for anything else).
QString LinhaDigitavel(const QString &codigoBarras);

// Checks a reader can make without knowing the bank.
bool CodigoBarrasValido(const QString &codigoBarras);
// The digitable line's three field check digits are right and its digits
// are those of the bar code.
bool LinhaConfereComCodigo(const QString &linhaDigitavel, const QString &codigoBarras);

// The text's digits, right-aligned in `largura` with zeros; throws ErroBoleto
// naming `campo` when there are more digits than that.
QString Zeros(const QString &texto, int largura, const QString &campo);
QString Zeros(qint64 numero, int largura, const QString &campo);

} // namespace boletos
