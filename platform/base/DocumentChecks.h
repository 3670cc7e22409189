#pragma once
// Brazilian document numbers and the other identifiers that forms and
// payment records validate: CPF, CNPJ, e-mail address, state code.
// Pure functions, no state.

#include <QString>

// Exactly 11 digits with the two official check digits; sequences of one
// repeated digit ("11111111111") are refused although their digits check.
bool CpfValido(const QString &digits);

// Exactly 14 characters with the two official check digits. The first 12 may
// be digits or upper-case letters (the alphanumeric CNPJ, where each
// character counts as its code minus 48); the last two are always digits.
// Fourteen equal characters are refused.
bool CnpjValido(const QString &cnpj);

// The same, but only the classic all-digit form is accepted.
bool CnpjNumericoValido(const QString &digits);

// One conventional address: local part of letters, digits and
// !#$%&'*+/=?^_`{|}~.- without a leading, trailing or doubled dot; "@"; a
// domain of at least two labels (letters, digits, inner hyphens) whose last
// label has at least two letters. No blanks anywhere. At most 254 characters.
bool EmailValido(const QString &email);

// Several addresses in one text, separated by the first of ";", "," or "|"
// that the text contains; each one trimmed and valid, none empty.
bool EmailsValidos(const QString &emails);

// One of the 27 state codes (upper case, as given: "SP", "DF").
bool UFValida(const QString &uf);

// The digits of the text, in order ("123.456.789-09" -> "12345678909").
QString SomenteDigitos(const QString &text);

// The digits and the letters A-Z of a CPF or CNPJ, letters raised to
// capitals, separators dropped ("12.abc.345/01de-35" -> "12ABC34501DE35").
QString DigitosELetras(const QString &text);
