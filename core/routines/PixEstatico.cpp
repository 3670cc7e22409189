/*
 * Builds a static PIX payment text from a key, a value and an identifier, and draws it as a QR
 * image. The key is normalised by its type, then GeraPixCopiaECola lays out the fields, mostly as
 * tag, two-digit length and value, up to "6304". The CRC is computed over exactly that text and
 * appended before drawing, so nothing may alter the payload in between. Free text goes through
 * TextoAscii first, because the lengths count characters and must match what is written.
 */
#include "core/routines/PixEstatico.h"

#include "platform/base/Crc16.h"

#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "platform/base/Currency.h"
#include "platform/base/Format.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <qrencode.h>

namespace {

QString Zero2(qsizetype n) { return FormataNumeroZeros(2, 0, double(n)); }

// Longest value of a two-digit length field.
constexpr int kMaxCampo = 99;

} // namespace

QString TextoAscii(const QString &texto)
{
    const QString d = texto.normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(d.size());
    for (QChar c : d) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        r += c.unicode() < 128 ? c : QLatin1Char('?');
    }
    return r;
}

QString CampoComTamanho(const QString &valor)
{
    // Measured after conversion, so the length matches the text written: "São Paulo" gives "09Sao
    // Paulo".
    const QString v = TextoAscii(valor);
    return Zero2(v.size()) + v;
}

QString FormataNumeroZeros(int largura, int decimais, double numero)
{
    largura = qBound(0, largura, 1000);
    decimais = qBound(0, decimais, 30);
    QString s = QString::asprintf("%*.*f", largura, decimais, numero);
    // The format pads with blanks, so 7 at width 2 arrives as " 7"; the blank goes and the loop
    // makes it "07". A number wider than the width is not cut.
    s.remove(QLatin1Char(' '));
    while (s.size() < largura)
        s.prepend(QLatin1Char('0'));
    return s;
}

uint16_t CalculaCRC16(const QString &texto, uint16_t polinomio, uint16_t inicial)
{
    // The payload is ASCII by then; any other character counts by its low byte.
    QByteArray bytes;
    bytes.reserve(texto.size());
    for (QChar c : texto)
        bytes.append(char(c.unicode() & 0xFF));
    return Crc16(bytes, polinomio, inicial);
}

QString FormataTelefonePix(const QString &chave)
{
    // Only brackets and hyphens are stripped: "(11)98765-4321" becomes "+5511987654321".
    QString r = chave;
    r.remove(QLatin1Char('(')).remove(QLatin1Char(')')).remove(QLatin1Char('-'));
    if (!r.contains(QLatin1String("+55")))
        r.prepend(QLatin1String("+55"));
    return r;
}

void GeraPixCopiaECola(const QString &chave, const QString &descricao, const QString &valor,
                       const QString &identificador, const QString &nome, const QString &cidade, QString &payload)
{
    if (chave.isEmpty()) {
        MensagemAtencao(QStringLiteral("Chave Pix não pode ser em branco"));
        return;
    }
    // The 22 below is "0014", the 14 characters of "br.gov.bcb.pix", then "01" and its length, so
    // a key may have at most 77 characters.
    const QString k = TextoAscii(chave);
    // A field longer than 99 characters has no valid two-digit length: a key
    // that cannot fit gives no payload (the caller says "Pix inválido !"),
    // and the optional description is left out when it would not fit beside
    // the key.
    if (22 + k.size() > kMaxCampo)
        return;
    QString d = TextoAscii(descricao);
    if (!d.isEmpty() && 22 + k.size() + 4 + d.size() > kMaxCampo)
        d.clear();

    QString id;
    if (!identificador.isEmpty()) {
        id = identificador.left(25);
        id.remove(QLatin1Char(' ')).remove(QLatin1Char('&'));
        id = RemoveCaracteresEspeciais(id, true);
    }
    // An identifier that was empty, or that the clean-up emptied, is sent as "***", which gives
    // "62070503***" below.
    if (id.isEmpty())
        id = QStringLiteral("***");
    id = TextoAscii(id);

    const std::optional<Currency> quantia = Currency::parse(valor);
    if (!quantia)
        throw ErroConversao(QStringLiteral("'%1' não é um valor numérico válido").arg(valor.left(100)));
    QString valorTexto = FormatFloat(QStringLiteral("########0.00"), *quantia);
    valorTexto.replace(QLatin1Char(','), QLatin1Char('.'));

    // An 11-digit key with a 3-character description gives 22 + 11 + 4 + 3 = 40, hence "2640".
    const int tam26 = 22 + int(k.size()) + (d.isEmpty() ? 0 : 4 + int(d.size()));
    QString p = QStringLiteral("000201") + QStringLiteral("26") + Zero2(tam26) + QStringLiteral("0014")
                + QStringLiteral("br.gov.bcb.pix") + QStringLiteral("01") + CampoComTamanho(k);
    if (!d.isEmpty())
        p += QStringLiteral("02") + CampoComTamanho(d);
    const QString n = nome.isEmpty() ? QStringLiteral("ANONIMO") : TextoAscii(nome).left(25);
    const QString c = cidade.isEmpty() ? QStringLiteral("CIDADE") : TextoAscii(cidade).left(15);
    p += QStringLiteral("52040000") + QStringLiteral("5303986") + QStringLiteral("54") + CampoComTamanho(valorTexto)
         + QStringLiteral("5802BR") + QStringLiteral("59") + CampoComTamanho(n) + QStringLiteral("60")
         + CampoComTamanho(c) + QStringLiteral("62") + Zero2(id.size() + 4) + QStringLiteral("05")
         + CampoComTamanho(id) + QStringLiteral("6304");
    // Assigned only here, so an early return or the conversion error leaves the caller's payload
    // as it was.
    payload = p;
}

void DesenhaQRCode(const QString &texto, QImage &imagem)
{
    const QByteArray dados = texto.toUtf8();
    QRcode *qr = QRcode_encodeData(int(dados.size()), reinterpret_cast<const unsigned char *>(dados.constData()), 0,
                                   QR_ECLEVEL_L);
    if (!qr)
        return;
    constexpr int modulo = 3;
    constexpr int margem = 4; // quiet zone, in modules
    // The margin counts on both sides: a 21-module symbol gives (21 + 8) * 3 = 87 pixels.
    const int lado = (qr->width + 2 * margem) * modulo;
    QImage img(lado, lado, QImage::Format_RGB32);
    img.fill(QColor(0xFF, 0xFF, 0xFF));
    QPainter pintor(&img);
    for (int y = 0; y < qr->width; ++y)
        for (int x = 0; x < qr->width; ++x)
            if (qr->data[y * qr->width + x] & 1)
                pintor.fillRect((x + margem) * modulo, (y + margem) * modulo, modulo, modulo, Qt::black);
    pintor.end();
    QRcode_free(qr);
    imagem = img;
}

QImage DesenhaQRCode(const QString &texto)
{
    QImage img;
    DesenhaQRCode(texto, img);
    return img;
}

void GeraQRCodePix(const QString &sTipoChave, const QString &sChave, const QString &sIdentificador,
                   const QString &sValor, QImage &imgQRCode, QString &sPayload)
{
    // An unknown type, or a CPF or CNPJ that fails its check, leaves the key empty;
    // GeraPixCopiaECola then shows its own message before the one below.
    QString chave;
    if (sTipoChave == QLatin1String("Telefone"))
        chave = FormataTelefonePix(sChave);
    else if (sTipoChave == QLatin1String("E-mail") || sTipoChave == QLatin1String("Aleatoria"))
        chave = sChave;
    else if (sTipoChave == QLatin1String("CPF"))
        chave = ValidaCPF(sChave) ? SomenteNumeros(sChave) : QString();
    else if (sTipoChave == QLatin1String("CNPJ"))
        chave = ValidaCNPJ(sChave) ? SomenteNumeros(sChave) : QString();

    QString payload;
    GeraPixCopiaECola(chave, QStringLiteral("###"), sValor, RemoveBrancos(sIdentificador), QStringLiteral("###"),
                      QStringLiteral("###"), payload);
    if (payload.isEmpty()) {
        MensagemAviso(QStringLiteral("Pix inválido !"));
        return;
    }
    // Padded to four uppercase hex digits: a CRC of 0x1AF is written "01AF".
    payload += QStringLiteral("%1").arg(CalculaCRC16(payload, 0x1021, 0xFFFF), 4, 16, QLatin1Char('0')).toUpper();
    sPayload = payload;
    DesenhaQRCode(payload, imgQRCode);
}

void GeraQRCodePix(const QString &sTipoChave, const QString &sChave, const QString &sIdentificador,
                   const QString &sValor, QLabel *imgQRCode, QString &sPayload)
{
    // Still null after the call when nothing was drawn, so the label keeps its current picture.
    // With a null label the payload is built all the same.
    QImage img;
    GeraQRCodePix(sTipoChave, sChave, sIdentificador, sValor, img, sPayload);
    if (imgQRCode && !img.isNull())
        imgQRCode->setPixmap(QPixmap::fromImage(img));
}
