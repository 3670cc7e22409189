/*
 * Computes the check digits of boletos and builds the bar code and its digitable line.
 * MontaCodigoBarras joins bank, due date factor, value and free field and inserts the general
 * digit; LinhaDigitavel reorders the result for typing, and LinhaConfereComCodigo undoes that
 * order to compare the two. Zeros gives the fields their exact width, on which all the fixed
 * positions depend.
 */
#include "cash_receivables/boletos/CodigoBarras.h"

#include "platform/base/DocumentChecks.h"

namespace boletos {

// Expects digits only, since digitValue gives -1 for other characters. The text 123 with weights
// from 2 upwards gives 3 x 2 + 2 x 3 + 1 x 4 = 16.
int SomaPonderada(const QString &digitos, int pesoInicial, int pesoFinal)
{
    int soma = 0;
    int peso = pesoInicial;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        soma += digitos.at(i).digitValue() * peso;
        peso = peso == pesoFinal ? pesoInicial : peso + 1;
    }
    return soma;
}

int Modulo10(const QString &digitos)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        int p = digitos.at(i).digitValue() * peso;
        // Subtracting 9 adds the two digits of the product: 7 x 2 = 14 counts as 5.
        soma += p > 9 ? p - 9 : p;
        peso = peso == 2 ? 1 : 2;
    }
    const int dv = 10 - soma % 10;
    return dv == 10 ? 0 : dv;
}

// The bare rest, for banks that write rests 0 and 1 in their own way, such as X.
int RestoModulo11(const QString &digitos, int pesoMaximo)
{
    return SomaPonderada(digitos, 2, pesoMaximo) % 11;
}

int Modulo11(const QString &digitos, int pesoMaximo)
{
    const int dv = 11 - RestoModulo11(digitos, pesoMaximo);
    // Rests 0 and 1 give 11 and 10, and both become 0.
    return dv >= 10 ? 0 : dv;
}

int DigitoGeral(const QString &codigoSem5)
{
    const int dv = 11 - RestoModulo11(codigoSem5);
    // Here the same rests become 1, so the general digit is never 0.
    return (dv == 0 || dv >= 10) ? 1 : dv;
}

int FatorVencimento(const QDate &vencimento)
{
    if (!vencimento.isValid())
        return 0;
    qint64 fator = QDate(1997, 10, 7).daysTo(vencimento);
    if (fator < 1000)
        throw ErroBoleto(QStringLiteral("Data de vencimento inválida para boleto: %1")
                             .arg(vencimento.toString(QStringLiteral("dd/MM/yyyy"))));
    // Keeps the factor at four digits: after 9999 it starts again at 1000, so day 10000 gives
    // 1000.
    while (fator > 9999)
        fator -= 9000;
    return int(fator);
}

QString ValorCodigo(Currency valor, int largura)
{
    if (valor.isNegative())
        throw ErroBoleto(QStringLiteral("Valor negativo não pode ir num boleto"));
    return Zeros(valor.toScaled(2), largura, QStringLiteral("Valor do documento"));
}

QString Zeros(const QString &texto, int largura, const QString &campo)
{
    // Punctuation is dropped before the width is checked, but leading zeros count: 0012 does not
    // fit in 3 places. Empty text gives all zeros.
    const QString d = SomenteDigitos(texto);
    if (d.size() > largura)
        throw ErroBoleto(QStringLiteral("%1 [%2] tem mais de %3 dígitos").arg(campo, texto).arg(largura));
    return d.rightJustified(largura, QLatin1Char('0'));
}

QString Zeros(qint64 numero, int largura, const QString &campo)
{
    // Tested here because the text version would drop the minus sign and take the number as
    // positive.
    if (numero < 0)
        throw ErroBoleto(QStringLiteral("%1 negativo: %2").arg(campo).arg(numero));
    return Zeros(QString::number(numero), largura, campo);
}

QString MontaCodigoBarras(const QString &banco, const QDate &vencimento, Currency valor, const QString &campoLivre)
{
    if (campoLivre.size() != 25 || SomenteDigitos(campoLivre) != campoLivre)
        throw ErroBoleto(QStringLiteral("Campo livre do boleto inválido: [%1]").arg(campoLivre));
    const QString sem5 = Zeros(banco, 3, QStringLiteral("Banco")) + QLatin1Char('9')
                         + Zeros(FatorVencimento(vencimento), 4, QStringLiteral("Fator de vencimento"))
                         + ValorCodigo(valor) + campoLivre;
    // The general digit covers the other 43 digits and goes in as the fifth, after bank and 9.
    return sem5.left(4) + QString::number(DigitoGeral(sem5)) + sem5.mid(4);
}

QString LinhaDigitavel(const QString &c)
{
    if (c.size() != 44 || SomenteDigitos(c) != c)
        return QString();
    // The free field starts at index 19 and is spread over the first three groups as 5, 10 and 10
    // digits, each group with its own modulo 10 digit.
    const QString c1 = c.left(4) + c.mid(19, 5);
    const QString c2 = c.mid(24, 10);
    const QString c3 = c.mid(34, 10);
    const QString d1 = c1 + QString::number(Modulo10(c1));
    const QString d2 = c2 + QString::number(Modulo10(c2));
    const QString d3 = c3 + QString::number(Modulo10(c3));
    return d1.left(5) + QLatin1Char('.') + d1.mid(5) + QLatin1Char(' ') + d2.left(5) + QLatin1Char('.') + d2.mid(5)
           + QLatin1Char(' ') + d3.left(5) + QLatin1Char('.') + d3.mid(5) + QLatin1Char(' ') + c.mid(4, 1)
           + QLatin1Char(' ') + c.mid(5, 14);
}

bool CodigoBarrasValido(const QString &c)
{
    if (c.size() != 44 || SomenteDigitos(c) != c)
        return false;
    return c.at(4).digitValue() == DigitoGeral(c.left(4) + c.mid(5));
}

bool LinhaConfereComCodigo(const QString &linha, const QString &codigo)
{
    const QString d = SomenteDigitos(linha);
    if (d.size() != 47 || !CodigoBarrasValido(codigo))
        return false;
    // The 47 digits are 9 + 1, 10 + 1, 10 + 1, the general digit and 14 for factor and value; the
    // group digits are checked and then left out of the rebuilt code.
    const QString c1 = d.left(9), c2 = d.mid(10, 10), c3 = d.mid(21, 10);
    if (d.at(9).digitValue() != Modulo10(c1) || d.at(20).digitValue() != Modulo10(c2)
        || d.at(31).digitValue() != Modulo10(c3))
        return false;
    const QString refeito = c1.left(4) + d.at(32) + d.mid(33, 14) + c1.mid(4) + c2 + c3;
    return refeito == codigo;
}

} // namespace boletos
