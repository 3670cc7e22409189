#pragma once
// Static PIX code: the shop's own key in a BR Code "copia e cola" text and
// its QR image, for payments without a PIX provider.

#include <QImage>
#include <QString>

#include <cstdint>

class QLabel;

// Normalises the key by its type ("Telefone", "E-mail", "CPF", "CNPJ",
// "Aleatoria", compared exactly), builds the payload with its CRC into
// sPayload and draws it. An empty or invalid key shows "Chave Pix não pode
// ser em branco" and "Pix inválido !", a key too long for its field only the
// latter; both leave sPayload and the image as they were. A value that is
// not a number throws ErroConversao.
void GeraQRCodePix(const QString &sTipoChave, const QString &sChave, const QString &sIdentificador,
                   const QString &sValor, QImage &imgQRCode, QString &sPayload);
void GeraQRCodePix(const QString &sTipoChave, const QString &sChave, const QString &sIdentificador,
                   const QString &sValor, QLabel *imgQRCode, QString &sPayload);

// Payload up to and including "6304" (without the CRC digits); left as it
// was for an empty key (after the message) or a key too long for its field.
void GeraPixCopiaECola(const QString &chave, const QString &descricao, const QString &valor,
                       const QString &identificador, const QString &nome, const QString &cidade,
                       QString &payload);

QString CampoComTamanho(const QString &valor);
QString FormataNumeroZeros(int largura, int decimais, double numero);
uint16_t CalculaCRC16(const QString &texto, uint16_t polinomio = 0x1021, uint16_t inicial = 0xFFFF);
// QR symbol, byte mode, automatic version, 3-pixel modules, black on white.
QImage DesenhaQRCode(const QString &texto);
void DesenhaQRCode(const QString &texto, QImage &imagem);
QString FormataTelefonePix(const QString &chave);
// The text in US-ASCII: accents dropped, other characters become '?'.
QString TextoAscii(const QString &texto);
