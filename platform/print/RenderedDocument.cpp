/*
 * Holds the painting and the text form of laid-out pages, whose items carry positions in
 * millimetres. paintPage turns millimetres into device pixels and draws the items in list order,
 * so later ones cover earlier ones. pageImage wraps that same painting for an image, which keeps
 * it in line with what a printer or PDF receives at the same resolution. dump writes the same
 * items as rounded text lines without painting anything.
 */
#include "platform/print/RenderedDocument.h"

#include "platform/print/FontCache.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace pdv::print {

void RenderedDocument::append(const RenderedDocument &other)
{
    pages.append(other.pages);
    warnings.append(other.warnings);
}

// Rounds to a tenth of a millimetre, so 12.34 becomes "12.3".
static QString mm(double v)
{
    double r = std::round(v * 10.0) / 10.0;
    // A value such as -0.04 rounds to negative zero, which compares equal to 0 and is replaced
    // here.
    if (r == 0)
        r = 0; // no "-0.0"
    return QString::number(r, 'f', 1);
}

static QString kindName(const RenderedItem &item)
{
    switch (item.kind) {
    case ObjectKind::Text: return QStringLiteral("text");
    case ObjectKind::Memo: return QStringLiteral("memo");
    case ObjectKind::Image: return QStringLiteral("image");
    case ObjectKind::QrCode: return QStringLiteral("qrcode");
    case ObjectKind::BarCode:
        // Both Code 39 variants share one name in the dump.
        return item.barCode == BarCodeType::Interleaved2of5 ? QStringLiteral("i2of5") : QStringLiteral("code39");
    case ObjectKind::Line: return QStringLiteral("line");
    case ObjectKind::Box: return QStringLiteral("box");
    case ObjectKind::SubReport: return QStringLiteral("subreport");
    }
    return QString();
}

// Writes a heading per page and one line per item: page number, position, size, kind and content,
// as in "1 10.0,5.0 50.0x4.0 text Total". Page numbers start at 1, unlike the index paintPage
// takes.
QString RenderedDocument::dump() const
{
    QString out;
    for (int p = 0; p < pages.size(); ++p) {
        const RenderedPage &page = pages[p];
        out += QStringLiteral("page %1 %2x%3\n").arg(p + 1).arg(mm(page.size.width()), mm(page.size.height()));
        for (const RenderedItem &item : page.items) {
            QString line = QStringLiteral("%1 %2,%3 %4x%5 %6")
                               .arg(p + 1)
                               .arg(mm(item.rect.x()), mm(item.rect.y()), mm(item.rect.width()),
                                    mm(item.rect.height()), kindName(item));
            QString text;
            switch (item.kind) {
            case ObjectKind::Text:
            case ObjectKind::Memo:
                // The bar separates the wrapped lines, so a changed line break shows up in the
                // dump.
                text = item.lines.join(QLatin1Char('|'));
                break;
            case ObjectKind::Image:
                text = item.name;
                break;
            case ObjectKind::QrCode:
            case ObjectKind::BarCode:
                text = item.text;
                break;
            default:
                break;
            }
            if (!text.isEmpty())
                line += QLatin1Char(' ') + text;
            out += line + QLatin1Char('\n');
        }
    }
    return out;
}

// Leaves the painter as it found it through save and restore, and draws nothing for an index out
// of range. The dpi must be that of the painter's device, since point-sized fonts follow the
// device while the boxes follow this value.
void RenderedDocument::paintPage(QPainter &painter, int pageIndex, double dpi) const
{
    if (pageIndex < 0 || pageIndex >= pages.size())
        return;
    // Pixels per millimetre: 300 dpi gives about 11.81.
    const double k = dpi / 25.4;
    auto px = [k](const QRectF &r) { return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const RenderedItem &item : pages[pageIndex].items) {
        const QRectF r = px(item.rect);
        switch (item.kind) {
        case ObjectKind::Text:
        case ObjectKind::Memo: {
            painter.setPen(Qt::black);
            painter.setFont(detail::qfont(item.font));
            const double lh = lineHeightMm(item.font) * k;
            Qt::Alignment h = Qt::AlignLeft;
            if (item.align == Align::Center)
                h = Qt::AlignHCenter;
            else if (item.align == Align::Right)
                h = Qt::AlignRight;
            // The first line is drawn whatever the box height. Later ones must start at least 0.01
            // mm above the bottom edge: with 4 mm lines in an 8 mm box, the third would start at 8
            // mm and is dropped.
            for (int i = 0; i < item.lines.size(); ++i) {
                // Lines past a box that does not stretch are cut off, as the
                // box's own edge would do.
                if (i > 0 && i * lh > r.height() - 0.01 * k)
                    break;
                // TextDontClip lets a line wider or taller than its slot show whole instead of
                // being trimmed at the rectangle.
                painter.drawText(QRectF(r.x(), r.y() + i * lh, r.width(), lh),
                                 int(h | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine), item.lines[i]);
            }
            break;
        }
        case ObjectKind::Image:
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(r, item.image);
            break;
        case ObjectKind::QrCode: {
            const int n = item.image.width();
            if (n <= 0)
                break;
            // The image has one pixel per module, quiet zone included, so the symbol fills the
            // item's width. The same module size serves the rows, which keeps modules square
            // whatever the item's height.
            const double m = r.width() / n;
            QPainterPath path;
            path.setFillRule(Qt::WindingFill);
            for (int y = 0; y < item.image.height(); ++y) {
                const uchar *line = item.image.constScanLine(y);
                int x = 0;
                while (x < n) {
                    if (line[x] >= 128) {
                        ++x;
                        continue;
                    }
                    // Joins neighbouring dark modules of a row into one rectangle, which avoids
                    // hairline gaps between them: dark pixels 3, 4 and 5 give one rectangle at 3
                    // with width 3.
                    int end = x;
                    while (end < n && line[end] < 128)
                        ++end;
                    path.addRect(QRectF(r.x() + x * m, r.y() + y * m, (end - x) * m, m));
                    x = end;
                }
            }
            // Smoothing would turn module edges grey and make the code harder to scan. It is
            // switched back on for the items that follow.
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.fillPath(path, Qt::black);
            painter.setRenderHint(QPainter::Antialiasing, true);
            break;
        }
        case ObjectKind::BarCode: {
            // Without a module count there is no scale, and the division below would fail.
            if (item.barModules <= 0)
                break;
            // Bars are stored in modules, so a bar at 5 with width 2 in a 100-module code on a 50
            // mm item starts 2.5 mm in and is 1 mm wide.
            const double m = r.width() / item.barModules;
            painter.setRenderHint(QPainter::Antialiasing, false);
            for (const Bar &bar : item.bars)
                painter.fillRect(QRectF(r.x() + bar.x * m, r.y(), bar.width * m, r.height()), Qt::black);
            painter.setRenderHint(QPainter::Antialiasing, true);
            break;
        }
        case ObjectKind::Line: {
            // At least one device pixel wide, so that thin rules do not vanish at low resolutions.
            QPen pen(Qt::black, std::max(item.penWidthMm * k, 1.0));
            pen.setCapStyle(Qt::FlatCap);
            // The default square cap would extend the line by half its width at both ends.
            painter.setPen(pen);
            // Runs from the top left to the bottom right corner; a rectangle of zero height gives
            // a horizontal line, one of zero width a vertical line.
            painter.drawLine(QPointF(r.x(), r.y()), QPointF(r.right(), r.bottom()));
            break;
        }
        case ObjectKind::Box: {
            QPen pen(Qt::black, std::max(item.penWidthMm * k, 1.0));
            painter.setPen(pen);
            // Without a brush the box is an outline, and items drawn earlier stay visible inside
            // it.
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
            break;
        }
        case ObjectKind::SubReport:
            break;
        }
    }
    painter.restore();
}

QImage RenderedDocument::pageImage(int pageIndex, double dpi) const
{
    if (pageIndex < 0 || pageIndex >= pages.size())
        return {};
    const QSizeF size = pages[pageIndex].size;
    // Rounded up so that no part of a pixel is lost: 80 mm at 203 dpi is 639.4 pixels and becomes
    // 640. The minimum of 1 avoids a null image, which could not be painted on.
    const int w = std::max(1, int(std::ceil(size.width() * dpi / 25.4)));
    const int h = std::max(1, int(std::ceil(size.height() * dpi / 25.4)));
    QImage image(w, h, QImage::Format_RGB32);
    // Fonts sized in points take their scale from this density, so it has to match dpi or text
    // would not fit its boxes; 203 dpi gives 7992 dots per metre.
    const int dpm = int(dpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    // A new QImage holds uninitialised pixels, and paintPage draws no background.
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, pageIndex, dpi);
    // The painter must let go of the image before it is returned.
    painter.end();
    return image;
}

}
