#pragma once
// Text helpers shared by the scale drivers. Answers are single-byte strings
// (QByteArray); positions are 1-based as the scales' manuals count them.
// Numbers use the Brazilian decimal separator "," whatever the machine's
// locale: every driver replaces "." and "," by it before reading.

#include <QByteArray>
#include <QString>
#include <optional>

namespace bal {
constexpr char SOH = 0x01, STX = 0x02, ETX = 0x03, EOT = 0x04, ENQ = 0x05, ACK = 0x06,
               TAB = 0x09, LF = 0x0A, CR = 0x0D;
// The decimal separator every conversion uses.
constexpr char SeparadorDecimal = ',';

// Status codes of a reading (a weight when above 0).
constexpr double SemPeso = 0, PesoInstavel = -1, PesoNegativo = -2, ErroLeitura = -9,
                 Sobrepeso = -10, StatusModelo11 = -11, StatusModelo12 = -12;
bool EhStatus(double leitura);

// n characters from position p: p <= 0 starts at the first character, p past
// the end or n < 0 gives an empty text, the end of the text stops it.
QByteArray Copy(const QByteArray &s, qsizetype p, qsizetype n);
// 1-based position of `sub`, 0 when absent; PosUltimo finds the last one;
// PosApos searches from position `inicio` on.
qsizetype Pos(const QByteArray &sub, const QByteArray &s);
qsizetype Pos(char c, const QByteArray &s);
qsizetype PosUltimo(const QByteArray &sub, const QByteArray &s);
qsizetype PosApos(const QByteArray &sub, const QByteArray &s, qsizetype inicio);
// True when any character of `fins` lies at or after position `aPartir`.
bool TemFim(const QByteArray &s, const QByteArray &fins, qsizetype aPartir = 1);
// Removes blanks and control characters at both ends.
QByteArray Trim(const QByteArray &s);
QByteArray UpperCase(const QByteArray &s);
// Every "." and "," becomes the decimal separator.
QByteArray TrocaSeparador(const QByteArray &s);
QByteArray SoDigitos(const QByteArray &s);
// First character, or a blank when empty.
char Primeiro(const QByteArray &s);

// Decimal number with the separator "," (leading/trailing blanks, sign,
// exponent allowed); nullopt when the text is not one.
std::optional<double> LerDecimal(const QByteArray &s);
// Whole number (leading blanks, a sign, digits).
std::optional<qint64> LerInteiro(const QByteArray &s);
// The standard weight conversion: separators replaced; with a separator the
// text is kilograms, otherwise an integer divided by `divisor`. nullopt
// when not a number.
std::optional<double> LerPeso(const QByteArray &texto, int divisor);
// A number read off a frame that came out below zero is a negative weight:
// carried on as a number it would be taken for a status code (-1.0 kg is
// "unstable", -9 kg a read error).
double SinalizaNegativo(double v);
// The standard conversion with the status letters I (-1), N (-2) and S
// (-10) taken from the text's first character; `padrao` for other texts.
double ConversaoPadrao(const QByteArray &texto, int divisor, double padrao = 0);
// Status letter of a text that is not a number.
double StatusLetra(char c, double padrao);

// The reading as the log shows it: shortest form, decimal ",".
QByteArray FloatToStr(double v);
}
