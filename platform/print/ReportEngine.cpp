// Lays a banded report out into pages (see ReportModel.h for the rules).

#include "platform/print/Codes.h"
#include "platform/print/RenderedDocument.h"
#include "platform/print/ReportModel.h"

#include <QBuffer>
#include <algorithm>

namespace pdv::print {

namespace {

// Tolerance in millimetres, so that rounding in sums of doubles does not send a band that exactly
// fits to the next page.
constexpr double kEpsilon = 0.001;

struct BandLayout {
    QList<RenderedItem> items; // relative to the band's top-left corner
    double height = 0;
};

// State of one render: doc collects the pages and warnings, pageNo is the page being filled.
// layoutBand calls layoutObject for each visible object, layoutObject calls layoutInline for a
// sub-report, and that calls layoutBand again, so sub-reports nest and their warnings land in the
// same document.
struct Engine {
    RenderedDocument doc;
    int pageNo = 0;

    // An expression wins even when it returns an empty string; there is no fall-back to the field
    // or the literal text.
    QString content(const ReportObject &o, const RowContext &ctx) const
    {
        if (o.expression)
            return o.expression(ctx);
        if (!o.field.isEmpty())
            return ctx.text(o.field, o.displayFormat);
        return o.text;
    }

    BandLayout layoutInline(const Report &report, double width);

    // One object into items relative to the band; returns false when it
    // prints nothing. `height` receives the object's final height.
    bool layoutObject(const ReportObject &o, const RowContext &ctx, double bandWidth,
                      QList<RenderedItem> &out, double &height)
    {
        // layoutBand subtracts o.height from this to find the growth, so kinds that cannot grow
        // must leave it as it is.
        height = o.height;
        RenderedItem item;
        item.kind = o.kind;
        item.name = o.name;
        item.rect = QRectF(o.x, o.y, o.width, o.height);
        item.font = o.font;
        item.align = o.align;
        item.penWidthMm = o.penWidthMm;
        switch (o.kind) {
        case ObjectKind::Text:
        case ObjectKind::Memo: {
            item.text = content(o, ctx);
            const bool wrap = o.kind == ObjectKind::Memo || o.wordWrap;
            item.lines = wrap ? wrapText(o.font, item.text, o.width) : QStringList{item.text};
            if (o.stretch) {
                const double natural = item.lines.size() * lineHeightMm(o.font);
                // The given height is a minimum: three lines of 3.5 mm in a 4 mm object give 10.5
                // mm, one line leaves 4 mm.
                height = std::max(o.height, natural);
            }
            item.rect.setHeight(height);
            out.append(item);
            return true;
        }
        case ObjectKind::Image: {
            QImage image = o.image;
            if (image.isNull() && (!o.field.isEmpty() || o.expression)) {
                QVariant v = o.expression ? QVariant(o.expression(ctx)) : ctx.value(o.field);
                // A QByteArray is taken as it is; other values pass through a string, where
                // Latin-1 turns each character up to U+00FF back into one byte.
                QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray()
                                                                       : v.toString().toLatin1();
                image = QImage::fromData(bytes);
            }
            if (image.isNull())
                return false; // no picture: nothing printed, no broken image
            QRectF r = item.rect;
            if (o.keepAspect && image.width() > 0 && image.height() > 0 && r.width() > 0 && r.height() > 0) {
                // The smaller ratio fits both ways and the space left over is split evenly: 200 x
                // 100 pixels in a 40 x 40 mm box give scale 0.2, so 40 x 20 mm placed 10 mm lower.
                const double scale = std::min(r.width() / image.width(), r.height() / image.height());
                const QSizeF size(image.width() * scale, image.height() * scale);
                r = QRectF(r.x() + (r.width() - size.width()) / 2, r.y() + (r.height() - size.height()) / 2,
                           size.width(), size.height());
            }
            item.rect = r;
            item.image = image;
            out.append(item);
            return true;
        }
        case ObjectKind::QrCode: {
            item.text = content(o, ctx);
            if (item.text.isEmpty())
                return false;
            item.image = qrCodeImage(item.text, o.qrLevel);
            if (item.image.isNull()) {
                doc.warnings.append(QStringLiteral("QR Code %1: texto longo demais para o código").arg(o.name));
                return false;
            }
            // The symbol stays square, centred across the box but kept at its top: a 40 x 25 mm
            // box gives 25 mm, moved 7.5 mm right.
            const double side = std::min(o.width, o.height);
            item.rect = QRectF(o.x + (o.width - side) / 2, o.y, side, side);
            out.append(item);
            return true;
        }
        case ObjectKind::BarCode: {
            item.text = content(o, ctx);
            if (item.text.isEmpty())
                return false;
            item.barCode = o.barCode;
            const BarCodeSymbol symbol = encodeBarCode(o.barCode, item.text);
            if (!symbol.ok()) {
                doc.warnings.append(QStringLiteral("Código de barras %1: %2").arg(o.name, symbol.error));
                // The number still prints, so the document can be read.
                item.kind = ObjectKind::Text;
                item.lines = QStringList{item.text};
                item.align = Align::Center;
                out.append(item);
                return true;
            }
            item.bars = symbol.bars;
            item.barModules = symbol.modules;
            out.append(item);
            return true;
        }
        case ObjectKind::Line:
        case ObjectKind::Box:
            out.append(item);
            return true;
        case ObjectKind::SubReport: {
            if (!o.subReport)
                return false;
            const double w = o.width > 0 ? o.width : std::max(0.0, bandWidth - o.x);
            BandLayout inner = layoutInline(*o.subReport, w);
            for (RenderedItem &child : inner.items) {
                child.rect.translate(o.x, o.y);
                out.append(child);
            }
            // The exact content height, 0 when no inner band prints; the object then shrinks and
            // what is below it moves up.
            height = inner.height;
            return true;
        }
        }
        return false;
    }

    BandLayout layoutBand(const Band &source, const RowContext &ctx, double width, bool &visible)
    {
        // Callbacks change this copy, so what they set on the band for one row does not carry over
        // to the next. The band's callback runs first and may still alter the objects, whose own
        // callbacks follow.
        Band band = source;
        if (band.beforePrint)
            band.beforePrint(band, ctx);
        BandLayout result;
        visible = band.visible;
        if (!band.visible)
            return result;

        struct Entry {
            double top, bottom, delta = 0, shift = 0;
            bool grows = false;
            QList<RenderedItem> items;
        };
        QList<Entry> entries;
        double maxOrigBottom = 0;
        bool anyStretch = false;
        for (const ReportObject &source : band.objects) {
            ReportObject o = source;
            if (o.beforePrint)
                o.beforePrint(o, ctx);
            if (!o.visible)
                continue;
            Entry e;
            e.top = o.y;
            e.bottom = o.y + o.height;
            double height = o.height;
            // An object that prints nothing gets no entry, so it neither moves others nor counts
            // in the band's new height.
            if (!layoutObject(o, ctx, width, e.items, height))
                continue;
            e.delta = height - o.height;
            e.grows = o.kind == ObjectKind::SubReport || o.stretch;
            anyStretch = anyStretch || e.grows;
            maxOrigBottom = std::max(maxOrigBottom, e.bottom);
            entries.append(e);
        }
        // Objects below a grown (or shrunk) object move with its bottom;
        // handled top-down so that moves add up along a column of objects.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry &a, const Entry &b) { return a.top < b.top; });
        double maxNewBottom = 0;
        // Each entry is moved only by earlier ones, and equal tops keep the order of adding. A
        // zero-height sub-report therefore moves a text at the same y only when it was added
        // first.
        for (int i = 0; i < entries.size(); ++i) {
            Entry &e = entries[i];
            double shift = 0;
            bool found = false;
            // Positions are compared as designed, and the largest move wins. Say a memo at 0 grows
            // from 4 to 10 mm and a zero-height sub-report at 4 gets 5 mm of content: the
            // sub-report shifts by 6, and a text at 4 added after it shifts by 6 + 5 = 11.
            for (int j = 0; j < i; ++j) {
                const Entry &s = entries[j];
                if (s.grows && s.bottom <= e.top + kEpsilon) {
                    const double move = s.shift + s.delta;
                    // The first move is taken as it is, not compared with 0, or a lone shrink of
                    // -3 mm would be lost.
                    shift = found ? std::max(shift, move) : move;
                    found = true;
                }
            }
            e.shift = shift;
            for (RenderedItem &item : e.items) {
                item.rect.translate(0, shift);
                result.items.append(item);
            }
            maxNewBottom = std::max(maxNewBottom, e.bottom + e.shift + e.delta);
        }
        result.height = band.height;
        if (anyStretch && band.stretch) {
            // The blank strip below the lowest object is kept: in a 10 mm band whose lowest object
            // ends at 8 the gap is 2, so if that object now ends at 15 the band becomes 17 mm.
            const double gap = std::max(0.0, band.height - maxOrigBottom);
            result.height = std::max(0.0, maxNewBottom + gap);
        }
        return result;
    }

    static void appendAt(BandLayout &into, const BandLayout &band, double x, double y)
    {
        for (RenderedItem item : band.items) {
            item.rect.translate(x, y);
            into.items.append(item);
        }
    }

    QList<const Band *> bandsOf(const Report &report, BandKind kind) const
    {
        QList<const Band *> list;
        for (const Band &b : report.bands) {
            if (b.kind == kind)
                list.append(&b);
        }
        return list;
    }

    RenderedDocument run(const Report &report);
};

// Stacks the sub-report's bands into one block, which stays whole because it belongs to a single
// band of the parent. Its page header, page footer and PageSetup are not used, and its fields read
// its own data, not the parent's row.
BandLayout Engine::layoutInline(const Report &report, double width)
{
    BandLayout out;
    double y = 0;
    RowContext ctx;
    ctx.data = report.data;
    ctx.page = std::max(1, pageNo);
    auto place = [&](const Band *b, int row) {
        RowContext c = ctx;
        c.row = row;
        bool visible = false;
        BandLayout l = layoutBand(*b, c, width, visible);
        if (!visible)
            return;
        appendAt(out, l, 0, y);
        y += l.height;
    };
    for (const Band *b : bandsOf(report, BandKind::Title))
        place(b, -1);
    for (const Band *b : bandsOf(report, BandKind::ColumnHeader))
        place(b, -1);
    // -1 means no data source, and the detail bands print once; a source with no rows gives 0 and
    // they do not print.
    const int rows = report.data ? report.data->rowCount() : -1;
    for (const Band *b : bandsOf(report, BandKind::Detail)) {
        if (rows < 0)
            place(b, -1);
    }
    for (int r = 0; r < rows; ++r) {
        for (const Band *b : bandsOf(report, BandKind::Detail))
            place(b, r);
    }
    for (const Band *b : bandsOf(report, BandKind::Summary))
        place(b, -1);
    out.height = y;
    return out;
}

RenderedDocument Engine::run(const Report &report)
{
    const PageSetup &page = report.page;
    const double width = page.contentWidth();
    double y = 0;
    double footerReserve = 0;
    for (const Band *b : bandsOf(report, BandKind::PageFooter)) {
        if (b->visible)
            footerReserve += b->height;
    }
    RowContext base;
    base.data = report.data;

    // Closes the last page. On fixed paper the footers end at the bottom margin: 297 mm high with
    // a 10 mm margin and 5 mm of footers puts them at 282. On a roll they follow the content and
    // then set the page height.
    auto placeFooters = [&]() {
        RenderedPage &p = doc.pages.last();
        QList<BandLayout> footers;
        double total = 0;
        for (const Band *b : bandsOf(report, BandKind::PageFooter)) {
            RowContext c = base;
            c.page = pageNo;
            bool visible = false;
            BandLayout l = layoutBand(*b, c, width, visible);
            if (visible) {
                footers.append(l);
                total += l.height;
            }
        }
        double fy = page.roll ? y : page.height - page.marginBottom - total;
        for (const BandLayout &l : footers) {
            for (RenderedItem item : l.items) {
                item.rect.translate(page.marginLeft, fy);
                p.items.append(item);
            }
            fy += l.height;
        }
        if (page.roll) {
            y = fy;
            p.size.setHeight(std::max(page.height, y + page.marginBottom));
        }
    };

    bool inDetails = false;
    // Declared before placeBand because the two call each other; it is filled in below, before the
    // first call.
    std::function<void()> startPage;
    auto placeBand = [&](const Band *b, int row, bool breakable) {
        RowContext c = base;
        c.row = row;
        c.page = pageNo;
        bool visible = false;
        BandLayout l = layoutBand(*b, c, width, visible);
        if (!visible)
            return;
        const double limit = page.height - page.marginBottom - footerReserve;
        // With a limit of 282, a 12 mm band at 270 stays and a 13 mm one moves on. A band at the
        // very top of a page stays even if it is too tall, and after a break there is no second
        // check, so an oversized band cannot start pages without end.
        if (!page.roll && breakable && y + l.height > limit + kEpsilon && y > page.marginTop + kEpsilon) {
            // Footers come first: placeFooters writes to the last page with the current pageNo,
            // and startPage changes both.
            placeFooters();
            startPage();
            c.page = pageNo;
            // This runs the beforePrint callbacks a second time for the same row, so a callback
            // that keeps a running total would add the row twice.
            l = layoutBand(*b, c, width, visible); // page number may show in the band
        }
        for (RenderedItem item : l.items) {
            item.rect.translate(page.marginLeft, y);
            doc.pages.last().items.append(item);
        }
        y += l.height;
    };
    startPage = [&]() {
        ++pageNo;
        RenderedPage p;
        p.size = QSizeF(page.width, page.roll ? std::max(page.height, 0.0) : page.height);
        doc.pages.append(p);
        y = page.marginTop;
        // Not breakable, since a break here would call startPage from within itself.
        for (const Band *b : bandsOf(report, BandKind::PageHeader))
            placeBand(b, -1, false);
        if (inDetails) {
            for (const Band *b : bandsOf(report, BandKind::ColumnHeader))
                placeBand(b, -1, false);
        }
    };

    startPage();
    for (const Band *b : bandsOf(report, BandKind::Title))
        placeBand(b, -1, true);
    for (const Band *b : bandsOf(report, BandKind::ColumnHeader))
        placeBand(b, -1, true);
    // Set only after the first column headers: if it were set earlier, a header that moves to a
    // new page would print there twice.
    inDetails = true;
    const int rows = report.data ? report.data->rowCount() : -1;
    if (rows < 0) {
        for (const Band *b : bandsOf(report, BandKind::Detail))
            placeBand(b, -1, true);
    }
    for (int r = 0; r < rows; ++r) {
        for (const Band *b : bandsOf(report, BandKind::Detail))
            placeBand(b, r, true);
    }
    inDetails = false;
    for (const Band *b : bandsOf(report, BandKind::Summary))
        placeBand(b, -1, true);
    placeFooters();
    if (page.roll)
        doc.pages.last().size.setHeight(std::max(page.height, y + page.marginBottom));

    // Page numbers are known only now.
    const QString total = QString::number(doc.pages.size());
    // Lines were broken with the placeholders still in them and are not wrapped again, so the
    // number takes the place of the placeholder on its line.
    for (int i = 0; i < doc.pages.size(); ++i) {
        const QString number = QString::number(i + 1);
        for (RenderedItem &item : doc.pages[i].items) {
            if (item.kind != ObjectKind::Text && item.kind != ObjectKind::Memo)
                continue;
            if (!item.text.contains(QLatin1Char('[')))
                continue;
            auto fill = [&](QString &s) {
                s.replace(QLatin1String("[PAGE#]"), number);
                s.replace(QLatin1String("[TOTALPAGES]"), total);
            };
            fill(item.text);
            for (QString &line : item.lines)
                fill(line);
        }
    }
    return doc;
}

} // namespace

RenderedDocument render(const Report &report)
{
    Engine engine;
    return engine.run(report);
}

}
