/*
 * Decides whether text is a well-formed CPF, CNPJ, e-mail address or state code, and strips
 * punctuation from document numbers. The validators return false at the first broken rule. Apart
 * from the address list, whose entries are trimmed, they take the text exactly as given, so a
 * formatted document number has to pass through one of the stripping functions first. CPF and CNPJ
 * share one weighted mod 11 routine and differ in length, weights and allowed characters.
 */
#include "platform/base/DocumentChecks.h"

#include <QStringList>

namespace {

// Empty text counts as all the same; both callers have fixed the length before asking.
bool allSame(const QString &s)
{
    for (QChar c : s)
        if (c != s.front())
            return false;
    return true;
}

// ASCII digits only, unlike QChar::isDigit, because checkDigit gets a digit's value by subtracting
// the code of '0'.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Weighted sum mod 11 as both documents use it: remainder below 2 gives 0.
int checkDigit(const QString &s, int count, const int *weights)
{
    // A letter counts by its code, so 'A' is 65 - 48 = 17. For the CPF 123.456.789-09 the first
    // nine digits sum to 210, remainder 1, which gives 0; the first ten sum to 255, remainder 2,
    // which gives 11 - 2 = 9.
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += (s.at(i).unicode() - u'0') * weights[i];
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

bool isLabelChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isDigit(c) || c == u'-';
}

bool isLocalChar(QChar c)
{
    static const QString extra = QStringLiteral("!#$%&'*+/=?^_`{|}~.-");
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isDigit(c) || extra.contains(c);
}

} // namespace

bool CpfValido(const QString &digits)
{
    if (digits.size() != 11)
        return false;
    for (QChar c : digits)
        if (!isDigit(c))
            return false;
    if (allSame(digits))
        return false;
    static const int w1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int w2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    // The second sum runs over ten characters because it includes the first check digit.
    return checkDigit(digits, 9, w1) == digits.at(9).unicode() - u'0'
        && checkDigit(digits, 10, w2) == digits.at(10).unicode() - u'0';
}

bool CnpjValido(const QString &cnpj)
{
    if (cnpj.size() != 14)
        return false;
    for (int i = 0; i < 12; ++i) {
        const QChar c = cnpj.at(i);
        if (!isDigit(c) && !(c >= u'A' && c <= u'Z'))
            return false;
    }
    if (!isDigit(cnpj.at(12)) || !isDigit(cnpj.at(13)))
        return false;
    // The last two characters are known to be digits here, so only a repeated digit can still be
    // caught.
    if (allSame(cnpj))
        return false;
    static const int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    return checkDigit(cnpj, 12, w1) == cnpj.at(12).unicode() - u'0'
        && checkDigit(cnpj, 13, w2) == cnpj.at(13).unicode() - u'0';
}

bool CnpjNumericoValido(const QString &digits)
{
    for (QChar c : digits)
        if (!isDigit(c))
            return false;
    return CnpjValido(digits);
}

bool EmailValido(const QString &email)
{
    if (email.isEmpty() || email.size() > 254)
        return false;
    const qsizetype at = email.indexOf(u'@');
    // Covers a missing "@" (-1), an empty local part (0) and a second "@".
    if (at <= 0 || email.indexOf(u'@', at + 1) >= 0)
        return false;
    const QString local = email.left(at);
    const QString domain = email.mid(at + 1);
    if (local.size() > 64 || local.startsWith(u'.') || local.endsWith(u'.') || local.contains(QStringLiteral("..")))
        return false;
    for (QChar c : local)
        if (!isLocalChar(c))
            return false;
    // The split keeps empty parts: "a..com" yields an empty label, refused in the loop, and an
    // empty domain yields a single label.
    const QStringList labels = domain.split(u'.');
    if (labels.size() < 2)
        return false;
    for (const QString &label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
        for (QChar c : label)
            if (!isLabelChar(c))
                return false;
    }
    const QString &tld = labels.last();
    if (tld.size() < 2)
        return false;
    // The labels are already limited to ASCII, so this rules out digits and hyphens.
    for (QChar c : tld)
        if (!c.isLetter())
            return false;
    return true;
}

bool EmailsValidos(const QString &emails)
{
    QChar sep;
    // Candidates are tried by priority, not by position: with both ";" and "," present the text is
    // split at ";" alone.
    for (QChar candidate : {QChar(u';'), QChar(u','), QChar(u'|')})
        if (emails.contains(candidate)) {
            sep = candidate;
            break;
        }
    if (sep.isNull())
        return EmailValido(emails.trimmed());
    // Empty parts are kept, so a trailing separator makes the whole list invalid.
    const QStringList parts = emails.split(sep);
    for (const QString &part : parts)
        if (!EmailValido(part.trimmed()))
            return false;
    return true;
}

bool UFValida(const QString &uf)
{
    static const QStringList ufs = {
        QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AP"), QStringLiteral("AM"),
        QStringLiteral("BA"), QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"),
        QStringLiteral("GO"), QStringLiteral("MA"), QStringLiteral("MT"), QStringLiteral("MS"),
        QStringLiteral("MG"), QStringLiteral("PA"), QStringLiteral("PB"), QStringLiteral("PR"),
        QStringLiteral("PE"), QStringLiteral("PI"), QStringLiteral("RJ"), QStringLiteral("RN"),
        QStringLiteral("RS"), QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("SC"),
        QStringLiteral("SP"), QStringLiteral("SE"), QStringLiteral("TO")};
    return ufs.contains(uf);
}

QString SomenteDigitos(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (isDigit(c))
            out.append(c);
    return out;
}

QString DigitosELetras(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Raised before the range test so that lower-case letters are kept; "ç" becomes "Ç" and is
        // dropped.
        const QChar u = c.toUpper();
        if (isDigit(u) || (u >= u'A' && u <= u'Z'))
            out.append(u);
    }
    return out;
}
