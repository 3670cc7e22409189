/*
 * Turns values into the texts printed on the documents, without keeping state between calls.
 * Amounts pass through FormatFloat with a mask, either the money mask or one built from a number
 * of decimals. Document numbers, postal codes and telephones are first reduced to bare characters,
 * then sliced by length.
 */
#include "fiscal/services/DANFeFormatos.h"

#include "platform/base/DocumentChecks.h"
#include "platform/base/Format.h"

namespace {

const QString kMascaraValor = QStringLiteral(",0.00");

// Punctuation a CNPJ or CPF may carry when typed.
QString SemPontuacao(const QString &v)
{
    QString r;
    r.reserve(v.size());
    for (QChar c : v) {
        if (c != u'.' && c != u'/' && c != u'-' && c != u' ')
            r += c;
    }
    return r;
}

bool SoAlfanumericoAscii(const QString &v)
{
    // Compares code ranges, so accented letters and digits of other scripts are refused. An empty
    // text passes, which lets FormatarCNPJ pad it to zeros.
    for (QChar c : v) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')))
            return false;
    }
    return true;
}

QString MascaraCNPJ(const QString &d)
{
    // Needs exactly 14 characters, which both callers ensure: 12345678000195 gives
    // 12.345.678/0001-95.
    return d.mid(0, 2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3) + u'/' + d.mid(8, 4) + u'-' + d.mid(12, 2);
}

} // namespace

QString FormatarValorBR(Currency AValor) { return FormatFloat(kMascaraValor, AValor); }

QString FormatarValorBR(double AValor) { return FormatFloat(kMascaraValor, AValor); }

QString MascaraDecimais(int ACasas)
{
    if (ACasas <= 0)
        return QStringLiteral("0");
    return QStringLiteral(",0.") + QString(ACasas, u'0');
}

QString FormatarComMascara(double AValor, const QString &AMascara)
{
    return FormatFloat(AMascara.isEmpty() ? kMascaraValor : AMascara, AValor);
}

QString FormatarCNPJouCPF(const QString &AValor)
{
    const QString d = SemPontuacao(AValor);
    if (d.size() == 14 && SoAlfanumericoAscii(d))
        return MascaraCNPJ(d.toUpper());
    // Letters are allowed at 14 characters only; with 11, one letter makes the comparison fail and
    // the input comes back as typed.
    if (d.size() == 11 && SomenteDigitos(d) == d)
        return d.mid(0, 3) + u'.' + d.mid(3, 3) + u'.' + d.mid(6, 3) + u'-' + d.mid(9, 2);
    return AValor;
}

QString FormatarCNPJ(const QString &AValor)
{
    QString d = SemPontuacao(AValor).toUpper();
    // Refused input returns in its original form, not stripped or upper-cased. Padding would not
    // shorten a longer text.
    if (d.size() > 14 || !SoAlfanumericoAscii(d))
        return AValor;
    // For example, 195 becomes 00000000000195 and prints as 00.000.000/0001-95.
    return MascaraCNPJ(d.rightJustified(14, u'0'));
}

QString FormatarCEP(int ACEP)
{
    QString d = QString::number(ACEP < 0 ? -ACEP : ACEP);
    // An int loses leading zeros, so length decides: 1310 becomes 01310 and then 01310-000, while
    // 1310100 has 7 digits and becomes 01310-100.
    if (d.size() < 5)
        d = d.rightJustified(5, u'0');
    if (d.size() == 5)
        d += QStringLiteral("000");
    else
        d = d.rightJustified(8, u'0');
    return d.left(5) + u'-' + d.mid(5);
}

QString FormatarFone(const QString &AFone)
{
    QString d = SomenteDigitos(AFone);
    // Drops a leading trunk zero before the length is judged: 01133334444 is left with 10 digits
    // and gives (11)3333-4444.
    while (d.startsWith(u'0'))
        d.remove(0, 1);
    switch (d.size()) {
    case 8: return d.left(4) + u'-' + d.mid(4);
    case 9: return d.left(5) + u'-' + d.mid(5);
    case 10: return u'(' + d.left(2) + u')' + d.mid(2, 4) + u'-' + d.mid(6);
    case 11: return u'(' + d.left(2) + u')' + d.mid(2, 5) + u'-' + d.mid(7);
    default: return d;
    }
}

QString NormalizarNomeMunicipio(const QString &ANome)
{
    QString r;
    r.reserve(ANome.size());
    for (QChar ch : ANome) {
        const char16_t c = ch.unicode();
        auto entre = [c](char16_t a, char16_t b) { return c >= a && c <= b; };
        // The accented ranges must be tested before the catch-all for 128 and above, which would
        // turn them into blanks. The ranges stop short of signs such as × and Æ, which do become
        // blanks. ASCII characters matching no branch are dropped.
        if (c == u'Ý' || c == u'ý' || c == u'ÿ')
            r += u'Y';
        else if (entre(u'À', u'Å') || entre(u'à', u'å'))
            r += u'A';
        else if (c == u'Ç' || c == u'ç')
            r += u'C';
        else if (entre(u'È', u'Ë') || entre(u'è', u'ë'))
            r += u'E';
        else if (entre(u'Ì', u'Ï') || entre(u'ì', u'ï'))
            r += u'I';
        else if (c == u'Ñ' || c == u'ñ')
            r += u'N';
        else if (entre(u'Ò', u'Ö') || entre(u'ò', u'ö'))
            r += u'O';
        else if (entre(u'Ù', u'Ü') || entre(u'ù', u'ü'))
            r += u'U';
        else if (c >= 128)
            r += u' ';
        else if (c == u' ' || c == u'\'' || c == u'-' || entre(u'0', u'9') || entre(u'A', u'Z') || entre(u'a', u'z'))
            r += QChar(c).toUpper();
    }
    return r;
}

QString ChaveDoId(const QString &AId)
{
    qsizetype i = 0;
    // Stops at the first digit only, so letters further on survive; a text without digits gives an
    // empty result.
    while (i < AId.size() && !AId[i].isDigit())
        ++i;
    return AId.mid(i);
}

QString FormatarDataDANFe(TDateTime AData)
{
    return AData == 0 ? QString() : FormatDateTime(QStringLiteral("dd/mm/yyyy"), AData);
}

QString FormatarDataHoraDANFe(TDateTime AData)
{
    return AData == 0 ? QString() : FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), AData);
}
