#pragma once
// The QR code of an NFC-e (infNFeSupl/qrCode) against the document it goes
// with. The group lies outside the signature: anyone may replace it, and a
// receipt printed with another document's code sends the customer to that
// document. What the document itself fixes is checked here: the form of the
// code's version, the key, the environment, the layout's versions, and the
// parts an offline or version-1 code repeats (day, total, ICMS, emission
// time, recipient, digest). The state's address and the hash with the shop's
// CSC need the configuration: TVUZoNFe::ConferirQRCode adds them.

#include "platform/base/Currency.h"

#include <QString>

class TNFe;

// The parts of a QR code text, as its version lays them out.
struct TQRCodeNFCeLido {
    int versao = 0;       // 1, 2 or 3
    QString url;          // the address before the parameters
    QString chave;
    QString tpAmb;
    bool offline = false; // with the offline parts (versions 2 and 3)
    QString dia;          // offline: day of emission
    QString vNF;          // offline, version 1
    QString digVal;       // hexadecimal; offline, version 1
    QString idToken;      // versions 1 and 2
    QString hash;         // versions 1 and 2
    QString cDest;        // version 1; version 3 offline (recipient's document)
    QString tpDest;       // version 3 offline
    QString dhEmi;        // version 1, hexadecimal
    QString vICMS;        // version 1
    QString assinatura;   // version 3 offline
    // The text the hash covers, the CSC aside (versions 1 and 2).
    QString textoDoHash;
};

// Splits the text; the reason when it is none of the three forms (empty
// when it is one).
QString LerQRCodeNFCe(const QString &texto, TQRCodeNFCeLido &lido);

// Why the document's infNFeSupl/qrCode is not its own, in a sentence that
// names the part ("o QR Code é da chave ..."); empty when it is, or when the
// document has no QR code. The parts read go to `lido` when given.
QString ConferirQRCodeNFCe(const TNFe &nfe, TQRCodeNFCeLido *lido = nullptr);

// What the code writes of the document: a value with two decimals and a
// point ("34.90"); the recipient's document (idEstrangeiro, else the
// CNPJ/CPF digits) and its kind ("1" CNPJ, "2" CPF, "3" foreigner).
QString ValorDoQRCode(Currency valor);
QString DestinatarioDoQRCode(const TNFe &nfe);
QString TipoDestinatarioDoQRCode(const TNFe &nfe);

// "O QR Code (infNFeSupl/qrCode) da NFC-e de chave ... não é o dela: " +
// motivo.
QString MensagemQRCodeAlheio(const TNFe &nfe, const QString &motivo);
