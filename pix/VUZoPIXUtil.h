#pragma once
// Recognising and checking the identifiers of the PIX system. The checks
// return an error text, empty when the value is acceptable, and never raise:
// each caller decides whether the text becomes an EVUZoPixException.

#include "pix/VUZoPIXEnums.h"
#include "platform/base/Currency.h"

#include <QString>

// Blanks and control characters removed at both ends (what every PIX check
// means by "trimmed").
QString PixTrim(const QString &text);
// Every character is A-Z, a-z or 0-9; an empty text counts as alphanumeric.
bool PixAlfanumerico(const QString &text);

TVUZoPIXTipoChave TipoDaChavePix(const QString &chave);
// "Chave Inválida: <key as given>" when the key is of no known kind.
QString ChecarChavePix(const QString &chave);
// 36 characters, "-" at 9, 14, 19 and 24, the rest letters and digits.
bool ChecarChaveAleatoria(const QString &chave);

// 32 upper-case hexadecimal digits of a new random UUID; empty on failure.
QString GerarIdTransacao();
// 8-4-4-4-12 dashed form of a 32-character id.
QString InserirHifensUUID(const QString &id);

QString ChecarTxId(const QString &txid, int tamanhoMaximo, int tamanhoMinimo);
QString ChecarIdRec(const QString &idRec);
QString ChecarIdSolicRec(const QString &idSolicRec);
QString ChecarISPB(qint64 ispb);
QString ChecarEndToEnd(const QString &e2e);

// Two decimals rounded half away from zero, "." separator, no grouping,
// whatever the machine's locale: 1234.5 -> "1234.50", -2 -> "-2.00".
QString ValorPixComoTexto(Currency valor);
QString ValorPixComoTexto(double valor);

// CRC-16/CCITT-FALSE (poly 0x1021, init 0xFFFF, no reflection, no final
// XOR) of the text in Windows-1252, as four upper-case hex digits.
QString CalcularCRC16PIX(const QString &texto);
