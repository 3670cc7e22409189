/*
 * Measures and wraps text, looks up and formats data values, and builds the objects, bands and
 * pages of a layout. A report fills its Report with the builders; at layout time RowContext
 * fetches a field from the data source, formatValue turns it into text and wrapText breaks it into
 * lines. Measuring and wrapping share the same font metrics and the same millimetre factor, so
 * their widths agree. Lookups by name ignore case and take the first match.
 */
#include "platform/print/ReportModel.h"

#include "platform/base/Format.h"

#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QTime>

#include "platform/print/FontCache.h"

namespace pdv::print {

// ---------------------------------------------------------------- metrics

double lineHeightMm(const Font &font)
{
    return detail::metricsFor(font).lineSpacing() * detail::kMmPerRefPixel;
}

double textWidthMm(const Font &font, const QString &text)
{
    return detail::metricsFor(font).horizontalAdvance(text) * detail::kMmPerRefPixel;
}

QStringList wrapText(const Font &font, const QString &text, double widthMm)
{
    const QFontMetricsF &fm = detail::metricsFor(font);
    // The metrics count in reference pixels, so the width is converted once. The small allowance
    // keeps a text on one line when the width is exactly its own textWidthMm.
    const double limit = widthMm / detail::kMmPerRefPixel + 0.01;
    QStringList out;
    QString normalized = text;
    // The pair must go first: replacing lone carriage returns before it would turn one Windows
    // line end into two and add an empty line.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Empty parts are kept, so an empty text still gives one empty line and a memo without content
    // is one line high, not zero.
    const QStringList paragraphs = normalized.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        if (fm.horizontalAdvance(paragraph) <= limit) {
            out.append(paragraph);
            continue;
        }
        // Greedy: words as long as they fit; a word wider than the line is
        // cut where the line ends.
        QString line;
        int i = 0;
        const int n = int(paragraph.size());
        while (i < n) {
            // i to j are the blanks and j to k the word after them. The blanks stay when the word
            // fits on the line and are dropped when it starts a new one: with room for 10 equal
            // characters, "one  two three" gives "one  two" and "three".
            int j = i;
            while (j < n && paragraph[j] == QLatin1Char(' '))
                ++j;
            int k = j;
            while (k < n && paragraph[k] != QLatin1Char(' '))
                ++k;
            const QString blanks = paragraph.mid(i, j - i);
            const QString word = paragraph.mid(j, k - j);
            const QString candidate = line + blanks + word;
            if (fm.horizontalAdvance(candidate) <= limit) {
                line = candidate;
            } else if (!line.isEmpty() && fm.horizontalAdvance(word) <= limit) {
                out.append(line);
                line = word;
            } else {
                // Break the word itself.
                QString rest = line.isEmpty() ? word : word;
                if (!line.isEmpty()) {
                    out.append(line);
                    line.clear();
                }
                while (!rest.isEmpty()) {
                    int take = int(rest.size());
                    // At least one character is taken, so the loop ends even when the width is
                    // less than a character. With room for 10 equal characters a word of 23 gives
                    // 10 and 10, and the last 3 stay in line for the next word to join.
                    while (take > 1 && fm.horizontalAdvance(rest.left(take)) > limit)
                        --take;
                    if (take == rest.size()) {
                        line = rest;
                        break;
                    }
                    out.append(rest.left(take));
                    rest = rest.mid(take);
                }
            }
            i = k;
        }
        out.append(line);
    }
    return out;
}

// ---------------------------------------------------------------- data

QVariant TableDataSource::value(int row, const QString &field) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    for (int c = 0; c < m_columns.size(); ++c) {
        // A row may be shorter than the column list; the missing cells read as null.
        if (m_columns[c].compare(field, Qt::CaseInsensitive) == 0)
            return c < m_rows[row].size() ? m_rows[row][c] : QVariant();
    }
    return {};
}

QVariant RowContext::value(const QString &field) const
{
    if (!data || field.isEmpty())
        return {};
    if (row >= 0)
        return data->value(row, field);
    // Outside the detail rows a field reads the first row (a header over a
    // one-row data set such as the company).
    return data->rowCount() > 0 ? data->value(0, field) : QVariant();
}

QString formatValue(const QVariant &value, const QString &mask)
{
    if (!value.isValid() || value.isNull())
        return QString();
    // Currency is a class type without a case in the switch below, so it has to be caught here or
    // the mask would be ignored.
    if (value.metaType() == QMetaType::fromType<Currency>()) {
        const Currency c = value.value<Currency>();
        return mask.isEmpty() ? CurrToStr(c) : FormatFloat(mask, c);
    }
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return mask.isEmpty() ? FloatToStr(value.toDouble()) : FormatFloat(mask, value.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return mask.isEmpty() ? value.toString() : FormatFloat(mask, value.toDouble());
    // Dates and times have fixed formats and ignore the mask, as do values stored as strings,
    // which reach the default branch.
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    default:
        return value.toString();
    }
}

QString formatMoney(Currency value)
{
    return FormatFloat(QStringLiteral("#,##0.00"), value);
}

// ---------------------------------------------------------------- builders

static ReportObject base(ObjectKind kind, const QString &name, double x, double y, double w, double h)
{
    ReportObject o;
    o.kind = kind;
    o.name = name;
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = h;
    return o;
}

ReportObject ReportObject::makeText(const QString &name, double x, double y, double w, double h,
                                    const QString &text, const Font &font, Align align)
{
    ReportObject o = base(ObjectKind::Text, name, x, y, w, h);
    o.text = text;
    o.font = font;
    o.align = align;
    return o;
}

ReportObject ReportObject::makeField(const QString &name, double x, double y, double w, double h,
                                     const QString &field, const Font &font, Align align,
                                     const QString &displayFormat)
{
    ReportObject o = base(ObjectKind::Text, name, x, y, w, h);
    o.field = field;
    o.font = font;
    o.align = align;
    o.displayFormat = displayFormat;
    return o;
}

ReportObject ReportObject::makeMemo(const QString &name, double x, double y, double w, double h,
                                    const QString &text, const Font &font, Align align)
{
    ReportObject o = base(ObjectKind::Memo, name, x, y, w, h);
    o.text = text;
    o.font = font;
    o.align = align;
    o.wordWrap = true;
    // The height passed in is thus a minimum, and objects below the memo move down when it needs
    // more lines.
    o.stretch = true;
    return o;
}

ReportObject ReportObject::makeLine(const QString &name, double x, double y, double w, double h,
                                    double penWidthMm)
{
    ReportObject o = base(ObjectKind::Line, name, x, y, w, h);
    o.penWidthMm = penWidthMm;
    return o;
}

ReportObject ReportObject::makeBox(const QString &name, double x, double y, double w, double h,
                                   double penWidthMm)
{
    ReportObject o = base(ObjectKind::Box, name, x, y, w, h);
    o.penWidthMm = penWidthMm;
    return o;
}

ReportObject ReportObject::makeImage(const QString &name, double x, double y, double w, double h,
                                     const QImage &image)
{
    ReportObject o = base(ObjectKind::Image, name, x, y, w, h);
    o.image = image;
    return o;
}

ReportObject ReportObject::makeQrCode(const QString &name, double x, double y, double size,
                                      const QString &text, QrLevel level)
{
    ReportObject o = base(ObjectKind::QrCode, name, x, y, size, size);
    o.text = text;
    o.qrLevel = level;
    return o;
}

ReportObject ReportObject::makeBarCode(const QString &name, double x, double y, double w, double h,
                                       const QString &text, BarCodeType type)
{
    ReportObject o = base(ObjectKind::BarCode, name, x, y, w, h);
    o.text = text;
    o.barCode = type;
    return o;
}

ReportObject ReportObject::makeSubReport(const QString &name, double x, double y, double w,
                                         std::shared_ptr<Report> report)
{
    // Designed with height 0, so the whole content counts as growth: 12 mm of bands move the
    // objects below by 12 mm.
    ReportObject o = base(ObjectKind::SubReport, name, x, y, w, 0);
    // The Report is shared, not copied. The object copies made during layout point to the same
    // one, so a callback that changes it changes it for later rows too.
    o.subReport = std::move(report);
    o.stretch = true;
    return o;
}

// ---------------------------------------------------------------- bands, pages

ReportObject *Band::find(const QString &name)
{
    // The pointer leads into the objects list and holds only until objects are added or removed.
    for (ReportObject &o : objects) {
        if (o.name.compare(name, Qt::CaseInsensitive) == 0)
            return &o;
    }
    return nullptr;
}

PageSetup PageSetup::a4(double margin)
{
    PageSetup p;
    p.width = 210;
    p.height = 297;
    p.marginLeft = p.marginTop = p.marginRight = p.marginBottom = margin;
    return p;
}

PageSetup PageSetup::rollOf(double printableWidth, double bottomMargin)
{
    PageSetup p;
    p.width = printableWidth;
    // The height is only a minimum on a roll, so with 0 the page ends where its content and bottom
    // margin end.
    p.height = 0;
    p.marginBottom = bottomMargin;
    p.roll = true;
    return p;
}

Band &Report::addBand(BandKind kind, double height, const QString &name)
{
    Band b;
    b.kind = kind;
    b.height = height;
    b.name = name;
    bands.append(b);
    // The reference points into the list, and a later addBand may move its storage, so finish
    // filling this band before adding the next.
    return bands.last();
}

Band *Report::band(const QString &name)
{
    for (Band &b : bands) {
        if (b.name.compare(name, Qt::CaseInsensitive) == 0)
            return &b;
    }
    return nullptr;
}

ReportObject *Report::find(const QString &name)
{
    for (Band &b : bands) {
        if (ReportObject *o = b.find(name))
            return o;
    }
    return nullptr;
}

}
