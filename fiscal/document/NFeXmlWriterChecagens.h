#pragma once
// Access key and the code checks the NF-e writer applies while writing.
// The services layer has the same rules for its own callers; the document
// library cannot link it, so the writer keeps its own copy here, inside a
// namespace so that both can live in one program.

#include "platform/base/DateUtils.h"

#include <QString>

#include <cstdint>

namespace nfe_escrita {

// 44 digits: cUF, YYMM, issuer (14), model, series, number, tpEmis, cNF (8)
// and the modulo-11 digit. cNF 0 draws a random permitted code.
QString GerarChaveAcesso(int cUF, TDateTime dEmi, const QString &CNPJCPF, int serie, int nNF, int tpEmis,
                         int cNF, int modelo);
int GerarCodigoNumerico(int numero);
int ExtrairDigitoChave(const QString &chave);
int ExtrairCodigoNumericoChave(const QString &chave);

bool ValidarChave(const QString &chave);
bool ValidarCodigoUF(int cUF);
bool ValidarUF(const QString &UF);
bool ValidarCodigoMunicipio(int cMun);
// 1 listed, 0 unlisted with a right check digit, -1 wrong digit.
int16_t ValidarCodigoPais(int cPais);
bool ValidarAAMM(const QString &AAMM);
bool ValidarModeloNFRef(int modelo, double versao);
bool ValidarIEBasica(const QString &IE);
bool ValidarSUFRAMA(const QString &ISUF);
bool ValidarNRE(const QString &nRE);
bool ValidarNDraw(const QString &nDraw);
bool ValidarNRECOPI(const QString &nRECOPI);
bool ValidarNVE(const QString &NVE);
bool ValidarCodigoListaServico(int codigo);
QString AjustarNumeroLogradouro(bool ajustar, const QString &numero);
// Base64 of SHA-1(CSRT + key): 28 characters.
QString CalcularHashCSRT(const QString &CSRT, const QString &chave);
// GS1 check of a GTIN-8/12/13/14: an error text, empty when valid.
QString ValidarGTIN(const QString &gtin);

QString Digitos(const QString &texto);

}
