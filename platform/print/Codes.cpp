/*
 * Turns text into drawing data counted in modules: a grayscale image for a QR symbol, a sorted
 * list of bars for a linear code. The two functions share no state, and each holds its C library
 * object in a unique_ptr with that library's own free function, so early returns release it. Sizes
 * in millimetres or pixels play no part here; whoever paints the result scales the modules. A QR
 * failure shows as a null image, a bar code failure as a message in the result.
 */
#include "platform/print/Codes.h"

#include <qrencode.h>
#include <zint.h>

#include <algorithm>
#include <memory>

namespace pdv::print {

QImage qrCodeImage(const QString &text, QrLevel level, int quietZone)
{
    const QByteArray data = text.toUtf8();
    if (data.isEmpty())
        return {};
    QRecLevel ec = QR_ECLEVEL_M;
    switch (level) {
    case QrLevel::L: ec = QR_ECLEVEL_L; break;
    case QrLevel::M: ec = QR_ECLEVEL_M; break;
    case QrLevel::Q: ec = QR_ECLEVEL_Q; break;
    case QrLevel::H: ec = QR_ECLEVEL_H; break;
    }
    // Version 0 lets the library pick the smallest symbol that holds the data at this correction
    // level.
    std::unique_ptr<QRcode, void (*)(QRcode *)> code(
        QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char *>(data.constData()), 0, ec),
        QRcode_free);
    if (!code)
        return {};
    quietZone = std::max(0, quietZone);
    const int n = code->width;
    // A 21-module symbol with a quiet zone of 1 gives a 23 x 23 image.
    const int side = n + 2 * quietZone;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < n; ++y) {
        // Rows are fetched one by one because QImage pads each to a multiple of 4 bytes: 23 pixels
        // take 24 bytes.
        uchar *line = image.scanLine(y + quietZone);
        for (int x = 0; x < n; ++x) {
            // The lowest bit of a module byte is its colour, 1 for dark; the other bits describe
            // the module's role and must be masked off.
            if (code->data[y * n + x] & 1)
                line[x + quietZone] = 0;
        }
    }
    return image;
}

BarCodeSymbol encodeBarCode(BarCodeType type, const QString &text)
{
    BarCodeSymbol result;
    QString data = text.trimmed();
    if (data.isEmpty()) {
        result.error = QStringLiteral("texto vazio");
        return result;
    }
    if (type == BarCodeType::Code39) {
        data = data.toUpper();
    } else if (type == BarCodeType::Code39FullAscii) {
        for (QChar c : data) {
            if (c.unicode() > 127) {
                result.error = QStringLiteral("o código 39 completo aceita só ASCII: %1").arg(text);
                return result;
            }
        }
    } else {
        for (QChar c : data) {
            // isDigit also accepts digits of other scripts, so the second test narrows it to 0-9.
            if (!c.isDigit() || c.unicode() > '9') {
                result.error = QStringLiteral("o código 2 de 5 intercalado aceita só dígitos: %1").arg(text);
                return result;
            }
        }
    }
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol) {
        result.error = QStringLiteral("sem memória");
        return result;
    }
    symbol->symbology = type == BarCodeType::Code39            ? BARCODE_CODE39
                         : type == BarCodeType::Code39FullAscii ? BARCODE_EXCODE39
                                                                : BARCODE_C25INTER;
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    symbol->border_width = 0;
    const QByteArray bytes = data.toLatin1();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char *>(bytes.constData()),
                                                     int(bytes.size()), 0);
    // Codes below ZINT_ERROR are warnings, and the symbol is still drawn.
    if (rc >= ZINT_ERROR) {
        result.error = QString::fromLatin1(symbol->errtxt);
        return result;
    }
    if (!symbol->vector) {
        result.error = QStringLiteral("falha ao desenhar o código");
        return result;
    }
    // Without quiet zones, border or text the drawing is exactly the symbol's
    // width in modules.
    const double unit = symbol->width > 0 ? double(symbol->vector->width) / symbol->width : 1.0;
    // Dividing by unit turns drawing units into modules: a drawing 200 wide for 100 modules has
    // unit 2, so a bar at x 10 and width 4 becomes x 5 and width 2.
    for (zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next)
        result.bars.append(Bar{r->x / unit, r->width / unit});
    // The origin taken below is the first bar's x, which must therefore be the leftmost one.
    std::sort(result.bars.begin(), result.bars.end(), [](const Bar &a, const Bar &b) { return a.x < b.x; });
    result.modules = symbol->width;
    if (!result.bars.isEmpty()) {
        const double origin = result.bars.first().x;
        for (Bar &b : result.bars)
            b.x -= origin;
    }
    return result;
}

}
