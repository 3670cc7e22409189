#pragma once
// Numbers to text and back the way the settings, the database and the
// reports write them: Delphi-style format masks and conversions with
// Brazilian separators (decimal ",", thousands "."), whatever the machine's
// locale is.

#include "platform/base/Currency.h"

#include <stdexcept>
#include <QString>

// Raised where Delphi raised EConvertError: text that is not a number or date.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

struct TFormatSettings {
    QChar DecimalSeparator;
    QChar ThousandSeparator;
};
// "," and "." - the default of every function below.
const TFormatSettings &BrazilianFormatSettings();
// "." and "," - for JSON, XML and other machine-read text.
const TFormatSettings &InvariantFormatSettings();

// Delphi format masks, up to three sections "positive;negative;zero":
//   0 digit or forced zero, # digit if any, . decimal point (first one),
//   , anywhere: group thousands, E+00 / E-00 scientific, "x" or 'x' literal
//   text; any other character is copied.
// The shown value is rounded half away from zero. A double is taken by its
// 15 significant digits, so FormatFloat("0.00", 2.675) is "2,68".
// A negative value shown with the first section gets a leading "-"; one that
// rounds to zero shows as zero. An empty mask gives FloatToStr / CurrToStr.
//   FormatFloat("#,##0.00", 1234.56) = "1.234,56"
//   FormatFloat("000000", 42) = "000042"
//   FormatFloat("0.##", 1) = "1"
QString FormatFloat(const QString &mask, double value,
                    const TFormatSettings &settings = BrazilianFormatSettings());
QString FormatFloat(const QString &mask, Currency value,
                    const TFormatSettings &settings = BrazilianFormatSettings());
QString FormatCurr(const QString &mask, Currency value,
                   const TFormatSettings &settings = BrazilianFormatSettings());

// Shortest text of 15 significant digits: "1234,5", "0,0001", "1E-5",
// "1,5E20"; "INF", "-INF", "NAN".
QString FloatToStr(double value, const TFormatSettings &settings = BrazilianFormatSettings());
// All decimals that are not zero, never an exponent: "1234,5", "-0,0001".
QString CurrToStr(Currency value, const TFormatSettings &settings = BrazilianFormatSettings());

// Text to number as Delphi read it: leading and trailing blanks, a sign,
// digits with the decimal separator (only "," by default; no thousands
// separators), an optional exponent ("1,5E3"). Anything else raises
// EConvertError "'<text>' não é um valor de ponto flutuante válido".
double StrToFloat(const QString &text, const TFormatSettings &settings = BrazilianFormatSettings());
double StrToFloatDef(const QString &text, double defaultValue,
                     const TFormatSettings &settings = BrazilianFormatSettings());
bool TryStrToFloat(const QString &text, double &value,
                   const TFormatSettings &settings = BrazilianFormatSettings());
// The same syntax, read exactly and rounded half to even to four decimals.
// Out of the Currency range is an error too.
Currency StrToCurr(const QString &text, const TFormatSettings &settings = BrazilianFormatSettings());
Currency StrToCurrDef(const QString &text, Currency defaultValue,
                      const TFormatSettings &settings = BrazilianFormatSettings());
bool TryStrToCurr(const QString &text, Currency &value,
                  const TFormatSettings &settings = BrazilianFormatSettings());

// Delphi's Val: leading spaces, a sign, decimal digits, or hexadecimal after
// "$" or "0x"; trailing blanks and anything else are errors, as is a value
// outside the type ("$FFFFFFFF" is -1, as in Delphi). Errors raise
// EConvertError "'<text>' não é um valor inteiro válido".
int StrToInt(const QString &text);
int StrToIntDef(const QString &text, int defaultValue);
bool TryStrToInt(const QString &text, int &value);
int64_t StrToInt64(const QString &text);
int64_t StrToInt64Def(const QString &text, int64_t defaultValue);
bool TryStrToInt64(const QString &text, int64_t &value);
