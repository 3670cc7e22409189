#pragma once
// Texts of the printed fiscal documents (DANFE, DANFC-e, event and voiding
// reports): Brazilian money, decimal masks, CNPJ/CPF, CEP, telephone,
// municipality names and dates. Independent of the machine's locale.

#include "platform/base/Currency.h"
#include "platform/base/DateUtils.h"

#include <QString>

// ",0.00" with "." grouping thousands and "," before the decimals:
// 1234.5 gives "1.234,50", 0 gives "0,00".
QString FormatarValorBR(Currency AValor);
QString FormatarValorBR(double AValor);
// The mask of a number of decimals: "0" for none, ",0." and the zeros
// otherwise (3 gives ",0.000").
QString MascaraDecimais(int ACasas);
// A value in a Delphi mask with Brazilian separators; an empty mask is
// ",0.00".
QString FormatarComMascara(double AValor, const QString &AMascara);

// 14 characters (digits, or the letters of an alphanumeric CNPJ) as
// "99.999.999/9999-99", 11 digits as "999.999.999-99"; punctuation of the
// input is ignored. Anything else comes back unchanged.
QString FormatarCNPJouCPF(const QString &AValor);
// Always a CNPJ: padded on the left with zeros to 14 first, so that an
// empty value gives "00.000.000/0000-00".
QString FormatarCNPJ(const QString &AValor);
// "99999-999": fewer than 5 digits are padded to 5 on the left, a 5-digit
// code gets "000" on the right, anything else is padded to 8 on the left.
QString FormatarCEP(int ACEP);
// The digits without leading zeros as "(99)9999-9999" (10 digits),
// "(99)99999-9999" (11), "9999-9999" (8) or "99999-9999" (9); other lengths
// give the digits alone, no digits an empty text.
QString FormatarFone(const QString &AFone);
// Upper-case ASCII letters, digits, blanks, apostrophes and hyphens: accented
// letters lose their accent, other characters of code 128 or above become a
// blank, every other character is dropped ("Sant'Ana (Distrito)" gives
// "SANT'ANA DISTRITO").
QString NormalizarNomeMunicipio(const QString &ANome);

// The key or number of an Id attribute without its letter prefix
// ("NFe3526...", "ID3526..."); letters of an alphanumeric CNPJ stay.
QString ChaveDoId(const QString &AId);

// "DD/MM/YYYY" and "DD/MM/YYYY hh:nn:ss"; an empty text for a zero date.
QString FormatarDataDANFe(TDateTime AData);
QString FormatarDataHoraDANFe(TDateTime AData);
