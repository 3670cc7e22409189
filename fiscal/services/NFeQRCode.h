#pragma once
// The NFC-e QR-code texts, built from values already taken out of the
// document and the configuration. The NF-e component (TVUZoNFe) gathers
// those values; these functions only compose, so each layout can be checked
// against a text made by hand.
//
// Version 1: query string with a SHA-1 hash over the CSC.
// Version 2: "?p=" parameter separated by "|", SHA-1 hash over the CSC.
// Version 3: "?p=" parameter; offline it ends with the issuer's RSA-SHA1
//            signature of the parameter.

#include <QByteArray>
#include <QString>

#include <functional>

#include "platform/base/Currency.h"

struct TNFeQRCodeDados {
    QString URLBase;          // "URL-QRCode" of the state and environment
    QString Chave;            // 44 digits
    int cUF = 0;              // 35, 41 and 50 write the hexadecimal parts in lower case
    QString TipoAmbiente;     // "1" production, "2" homologation
    QString Destinatario;     // idEstrangeiro, else the CNPJ/CPF digits (versions 1 and 3)
    QString TipoDestinatario; // "1" CNPJ, "2" CPF, "3" foreigner (version 3)
    QString DataHoraEmissao;  // "2026-03-15T10:30:00-03:00" (version 1)
    int DiaEmissao = 0;       // day of month (offline)
    Currency vNF;
    Currency vICMS;
    QString DigestValue;      // Base64 text of the signature's digest
    QString IdToken;          // version 1: six digits; version 2: no leading zeros
    QString CSC;
};

// Two upper-case hexadecimal digits per byte of the Windows-1252 text
// (lower case when asked).
QString NFeHexTexto(const QString &texto, bool minusculas = false);
// "1234.50": two decimals, point, no grouping; halves away from zero.
QString NFeValorQRCode(Currency valor);
// Upper-case hexadecimal SHA-1 of the Windows-1252 text.
QString NFeSha1Hex(const QString &texto);
// States whose QR code carries lower-case hexadecimal parts.
bool NFeHexMinusculo(int cUF);

QString MontarQRCodeVersao1(const TNFeQRCodeDados &d);
// VersaoTexto is the version written after the key ("2"; the explicit-value
// form may write another). The offline extras follow the key's emission
// type (9).
QString MontarQRCodeVersao2(const TNFeQRCodeDados &d, const QString &VersaoTexto = QStringLiteral("2"));
// Assinar gives the Base64 RSA-SHA1 signature of the 8-bit parameter text
// (used offline only).
QString MontarQRCodeVersao3(const TNFeQRCodeDados &d, const std::function<QString(const QByteArray &)> &Assinar);
