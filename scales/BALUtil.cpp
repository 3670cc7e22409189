/*
 * Turns the text of a scale's answer into a number or a status code. ConversaoPadrao is the
 * complete path: LerPeso unifies the separators, trims and reads the number, SinalizaNegativo
 * replaces a value below zero by a status, and a text that is no number goes to StatusLetra. The
 * search helpers add 1 to Qt's index, so that "absent" (-1) becomes 0. No function keeps state.
 */
#include "scales/BALUtil.h"

#include "platform/base/Format.h"

namespace bal {

bool EhStatus(double v)
{
    // Exact comparison works because the codes are small whole numbers, which a double holds
    // exactly; -9.5 is no status.
    return v == 0 || v == -1 || v == -2 || v == -9 || v == -10 || v == -11 || v == -12;
}

QByteArray Copy(const QByteArray &s, qsizetype p, qsizetype n)
{
    if (n < 0)
        return {};
    if (p <= 0)
        p = 1;
    if (p > s.size())
        return {};
    // mid stops at the end of the text: Copy("12345", 4, 9) gives "45".
    return s.mid(p - 1, n);
}

qsizetype Pos(const QByteArray &sub, const QByteArray &s)
{
    // Qt finds an empty text at index 0, which would otherwise be reported as a match at position
    // 1.
    if (sub.isEmpty())
        return 0;
    return s.indexOf(sub) + 1;
}

qsizetype Pos(char c, const QByteArray &s) { return s.indexOf(c) + 1; }

qsizetype PosUltimo(const QByteArray &sub, const QByteArray &s)
{
    if (sub.isEmpty())
        return 0;
    return s.lastIndexOf(sub) + 1;
}

qsizetype PosApos(const QByteArray &sub, const QByteArray &s, qsizetype inicio)
{
    if (sub.isEmpty())
        return 0;
    // The start turns from 1-based to 0-based; the floor of 0 matters because Qt counts a negative
    // start from the end.
    return s.indexOf(sub, std::max<qsizetype>(inicio - 1, 0)) + 1;
}

bool TemFim(const QByteArray &s, const QByteArray &fins, qsizetype aPartir)
{
    for (qsizetype i = std::max<qsizetype>(aPartir, 1) - 1; i < s.size(); ++i)
        if (fins.contains(s[i]))
            return true;
    return false;
}

QByteArray Trim(const QByteArray &s)
{
    qsizetype i = 0, f = s.size();
    // Without uchar, bytes above 127 would be negative where char is signed, and would be trimmed
    // as blanks.
    while (i < f && uchar(s[i]) <= ' ')
        ++i;
    while (f > i && uchar(s[f - 1]) <= ' ')
        --f;
    return s.mid(i, f - i);
}

QByteArray UpperCase(const QByteArray &s) { return s.toUpper(); }

QByteArray TrocaSeparador(const QByteArray &s)
{
    QByteArray r = s;
    r.replace('.', SeparadorDecimal);
    r.replace(',', SeparadorDecimal);
    return r;
}

QByteArray SoDigitos(const QByteArray &s)
{
    QByteArray r;
    for (char c : s)
        if (c >= '0' && c <= '9')
            r += c;
    return r;
}

char Primeiro(const QByteArray &s) { return s.isEmpty() ? ' ' : s[0]; }

std::optional<double> LerDecimal(const QByteArray &s)
{
    double v = 0;
    if (!::TryStrToFloat(QString::fromLatin1(s), v, BrazilianFormatSettings()))
        return std::nullopt;
    return v;
}

std::optional<qint64> LerInteiro(const QByteArray &s)
{
    // Digits only: Val's hexadecimal forms are no weight.
    qsizetype i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    // Blanks alone or a lone sign are no number.
    if (i == s.size())
        return std::nullopt;
    for (qsizetype j = i; j < s.size(); ++j)
        if (s[j] < '0' || s[j] > '9')
            return std::nullopt;
    int64_t v = 0;
    // Digits alone may still exceed 64 bits, which also ends as nullopt.
    if (!::TryStrToInt64(QString::fromLatin1(s), v))
        return std::nullopt;
    return qint64(v);
}

std::optional<double> LerPeso(const QByteArray &texto, int divisor)
{
    const QByteArray t = Trim(TrocaSeparador(texto));
    // A separator makes the divisor irrelevant: "1.250" gives 1.25, as does "01250" with divisor
    // 1000.
    if (t.contains(SeparadorDecimal))
        return LerDecimal(t);
    const auto i = LerInteiro(t);
    if (!i)
        return std::nullopt;
    return double(*i) / double(divisor > 0 ? divisor : 1);
}

double SinalizaNegativo(double v) { return v < 0 ? PesoNegativo : v; }

double StatusLetra(char c, double padrao)
{
    switch (c) {
    case 'I': return PesoInstavel;
    case 'N': return PesoNegativo;
    case 'S': return Sobrepeso;
    default: return padrao;
    }
}

double ConversaoPadrao(const QByteArray &texto, int divisor, double padrao)
{
    if (texto.isEmpty())
        return 0;
    if (const auto v = LerPeso(texto, divisor))
        return SinalizaNegativo(*v);
    // The letter is read from the untrimmed text, so callers must trim first: " I" gives padrao,
    // not -1.
    return StatusLetra(Primeiro(texto), padrao);
}

QByteArray FloatToStr(double v) { return ::FloatToStr(v, BrazilianFormatSettings()).toLatin1(); }
}
