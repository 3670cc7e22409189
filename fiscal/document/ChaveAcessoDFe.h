#pragma once
// Access key (chave de acesso) of the fiscal documents and the checks of the
// codes the XML writers put into a document. Free functions without state,
// except the random draw of cNF and the installed IE validator. Checks
// return a verdict and never raise. They live in the document library so
// that the writers use the same rules as the services built on top of it.

#include "platform/base/DateUtils.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>

// ---- Access key --------------------------------------------------------------

// 44 characters: cUF, YYMM of the emission ("0000" without a date), the
// issuer's CNPJ/CPF (14, zero-padded; the capital letters of an alphanumeric
// CNPJ are kept and count as their code minus 48 in the digit), model,
// series, number, tpEmis, cNF (8; or the extra digit and 7) and the check
// digit. cNF -1 or 0 draws a code; below -1 writes zeros. ADigito -1: none.
QString GerarChaveAcesso(int AUF, TDateTime ADataEmissao, const QString &ACNPJCPF, int ASerie, int ANumero,
                         int ATpEmi, int ACodigo, int AModelo = 55, int ADigito = -1);
// Modulo-11 digit of 43 characters (a letter of an alphanumeric CNPJ
// counts as its code minus 48); false (digit 0) when the text has not 43.
bool CalcularDigitoChave(const QString &AChave43, int &Digito);
// The characters of a key as written in a document: the "NFe" of an Id and
// separators dropped, the capital letters of an alphanumeric CNPJ kept.
QString CaracteresChaveAcesso(const QString &AChave);
// A random code of ADigitos digits that is neither the number nor a forbidden one.
int GerarCodigoNumerico(int numero, int ADigitos = 8);
bool CodigoNumericoPermitido(int ACodigo, int ANumero, int ADigitos = 8);

bool ValidarChave(const QString &AChave);
// The extractors accept the key alone, with blanks or with its Id prefix
// ("NFe..."); letters of an alphanumeric CNPJ keep their place.
int ExtrairUFChave(const QString &AChave);
QString ExtrairModeloChave(const QString &AChave);
QString ExtrairCNPJCPFChave(const QString &AChave);
int ExtrairSerieChave(const QString &AChave);
int ExtrairTipoEmissaoChave(const QString &AChave);
int ExtrairCodigoNumericoChave(const QString &AChave);
int ExtrairDigitoChave(const QString &AChave);
// Year and month of the key ("YYMM") as a date on the 1st (invalid when not a month).
QDate ExtrairDataChave(const QString &AChave);
// Document number (positions 26-34; 0 for model 59 keys).
int ExtrairNumeroChave(const QString &AChave);

// Groups of four characters separated by one blank.
QString FormatarChaveAcesso(const QString &AChave);
// "000.000.123".
QString FormatarNumeroDocumento(const QString &ANumero);

// ---- Code checks -------------------------------------------------------------

bool ValidarCodigoUF(int AUF);
bool ValidarUF(const QString &AUF);
bool ValidarCodigoMunicipio(int AMunicipio);
// 1 listed, 0 unlisted with a matching check digit, -1 wrong digit.
int16_t ValidarCodigoPais(int ACodigo);
bool ValidarAAMM(const QString &AAAMM);
bool ValidarCNPJ(const QString &ACNPJ);
bool ValidarCPF(const QString &ACPF);
bool ValidarCNPJouCPF(const QString &ACNPJCPF);
// "ISENTO" is always valid. The per-state rules come from the installed
// validator (an error text, empty when valid); without one a registration is
// accepted when it has 2 to 14 digits and nothing else but separators.
bool ValidarIE(const QString &AIE, const QString &AUF);
// That last form check alone ("ISENTO" included), whatever validator is installed.
bool ValidarIEBasica(const QString &AIE);
using TValidadorIE = std::function<QString(const QString &ie, const QString &uf)>;
void DefinirValidadorIE(TValidadorIE validador);
bool ValidarSUFRAMA(const QString &ASuframa);
// Date-based windows use AHoje, or today when invalid.
bool ValidarNRE(const QString &ANRE, const QDate &AHoje = QDate());
bool ValidarNDraw(const QString &ANDraw, const QDate &AHoje = QDate());
bool ValidarNRECOPI(const QString &ARECOPI);
bool ValidarNVE(const QString &ANVE);
bool ValidarModeloNFRef(int AModelo, double AVersao);
bool ValidarCodigoListaServico(int ACodigo);
// GS1 check of a GTIN-8/12/13/14: an error text, empty when valid.
QString ValidarGTIN(const QString &AGTIN);
bool EhNumerico(const QString &AValue);
QString AjustarNumeroLogradouro(bool AAjustar, const QString &ANumero);

// Base64 of SHA-1(CSRT + key): 28 characters.
QString CalcularHashCSRT(const QString &ACSRT, const QString &AChave);

// ---- XML helpers around signing ---------------------------------------------

bool XmlEstaAssinado(const QString &AXML);
enum class TDFeDigest : uint8_t { dgstSHA1, dgstSHA256, dgstSHA512 };
QString MontarElementoSignature(const QString &AURI, bool ComX509 = true, const QString &AAtributos = QString(),
                                const QString &AAtributosSignatureValue = QString(),
                                TDFeDigest ADigest = TDFeDigest::dgstSHA1);
QString ExtrairElementoComNamespace(const QString &AXML, const QString &AElemento, const QString &ANamespace);

// ---- Time zones --------------------------------------------------------------

// UTC offset of the state ("-03:00"; AC "-05:00"; AM, RO, RR, MT, MS
// "-04:00"); the capital's zone, Brazil has had no summer time since 2019.
// Empty for an unknown state.
QString TimeZoneDaUF(const QString &AUF);
// Bias in minutes of a zone text: "-03:00" gives 180, "+01:00" -60, "Z" 0.
int BiasDoFuso(const QString &ATimeZone);
