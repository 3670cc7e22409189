#pragma once
// The banded report layout: pages, bands and objects measured in
// millimetres, filled from a data source. A layout is plain data built in
// C++ by each report (receipts, DANFC-e, kitchen tickets, checks, booklets);
// render() lays it out into a RenderedDocument, which is then previewed,
// printed, written to PDF or dumped as text.
//
// Layout rules:
// - Page header (every page), title (first page), column header (before the
//   first detail row and again after each page break), detail (once per data
//   row), summary (after the last row), page footer (bottom of every page).
//   Bands of one kind print in the order they were added.
// - A band is placed below the previous one. On an A4 (or any fixed-height)
//   page a band that does not fit goes to a new page; on a roll page the page
//   grows with the content instead.
// - An object with `stretch` grows with its content (memo lines, a
//   sub-report's bands). Objects that start below the bottom of a grown
//   object move down by the same amount, and the band grows with them.
//   A sub-report takes exactly the height of its content (it may shrink).
// - Hidden objects and bands take no place and print nothing. beforePrint
//   callbacks run for every band and object before it is laid out and may
//   change text, height or visibility from the current data row.
// - "[PAGE#]" and "[TOTALPAGES]" in a text become the page number and the
//   number of pages.

#include "platform/base/Currency.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace pdv::print {

inline const QString kSansFont = QStringLiteral("DejaVu Sans");
inline const QString kMonoFont = QStringLiteral("DejaVu Sans Mono");

enum class Align { Left, Center, Right };

struct Font {
    QString family = kSansFont;
    double sizePt = 8;
    bool bold = false;
    bool italic = false;
    int stretch = 100; // width of the characters in percent (200: expanded)
};

// Height in millimetres of one line of text in the font (line spacing), the
// same figure the layout uses for memos and wrapped text.
double lineHeightMm(const Font &font);
// Width in millimetres of the text on one line.
double textWidthMm(const Font &font, const QString &text);
// The text broken into lines no wider than widthMm: at blanks when possible,
// inside a word when the word alone is wider; "\n" starts a new line.
QStringList wrapText(const Font &font, const QString &text, double widthMm);

// Rows of named values. Field names are matched without regard to case.
class DataSource {
public:
    virtual ~DataSource() = default;
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, const QString &field) const = 0;
};

// A data source kept in memory (tests, computed lists, the management-text
// buffer, datasets copied from query results).
class TableDataSource : public DataSource {
public:
    TableDataSource() = default;
    explicit TableDataSource(QStringList columns) : m_columns(std::move(columns)) {}
    void setColumns(const QStringList &columns) { m_columns = columns; }
    const QStringList &columns() const { return m_columns; }
    // Values in the order of the columns; missing ones are null.
    void addRow(const QVariantList &values) { m_rows.append(values); }
    void clear() { m_rows.clear(); }
    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, const QString &field) const override;

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
};

// A value as printed: text as it stands; numbers and Currency (in a
// QVariant) through the Delphi mask of platform/base/Format.h when one is
// given ("#,0.00;-#,0.00", "#,##0.00"), otherwise as FloatToStr/CurrToStr;
// dates "dd/MM/yyyy", times "hh:mm:ss"; null is "".
QString formatValue(const QVariant &value, const QString &mask = QString());
// "#,##0.00" with Brazilian separators: 1234.5 -> "1.234,50".
QString formatMoney(Currency value);

struct Report;

// What a beforePrint callback or an expression sees.
struct RowContext {
    const DataSource *data = nullptr; // the band's data source (may be null)
    int row = -1;                     // current row, -1 outside detail rows
    int page = 1;                     // page being filled, from 1
    // A field of the current row (null outside a row or without data).
    QVariant value(const QString &field) const;
    QString text(const QString &field, const QString &mask = QString()) const
    {
        return formatValue(value(field), mask);
    }
};

enum class ObjectKind { Text, Memo, Image, QrCode, BarCode, Line, Box, SubReport };
// Code39FullAscii: Code 39 that also carries lower case and signs such as
// "#" (each as two symbols), for scanners set to full ASCII.
enum class BarCodeType { Code39, Interleaved2of5, Code39FullAscii };
enum class QrLevel { L, M, Q, H };

struct ReportObject {
    QString name;
    ObjectKind kind = ObjectKind::Text;
    // Position within the band and size, millimetres. A Line goes from
    // (x, y) to (x + width, y + height): height 0 is horizontal, width 0
    // vertical.
    double x = 0, y = 0, width = 0, height = 0;
    bool visible = true;

    // Content, first match wins: expression, field of the current row,
    // literal text. Text/Memo print it; QrCode/BarCode encode it; Image reads
    // picture bytes from a field (used only when they decode as an image).
    QString text;
    QString field;
    QString displayFormat; // Delphi mask for numeric fields
    std::function<QString(const RowContext &)> expression;

    Font font;
    Align align = Align::Left;
    bool wordWrap = false; // Text: wrap inside the width (Memo always wraps)
    bool stretch = false;  // grow with the content (Memo, wrapped Text, SubReport)

    QImage image;          // Image: the picture (logo), scaled into the box
    bool keepAspect = true;

    QrLevel qrLevel = QrLevel::M;
    BarCodeType barCode = BarCodeType::Code39;

    double penWidthMm = 0.2; // Line, Box

    std::shared_ptr<Report> subReport; // SubReport: laid out inside the box

    std::function<void(ReportObject &, const RowContext &)> beforePrint;

    // Builders for the common cases.
    static ReportObject makeText(const QString &name, double x, double y, double w, double h,
                                 const QString &text, const Font &font = {}, Align align = Align::Left);
    static ReportObject makeField(const QString &name, double x, double y, double w, double h,
                                  const QString &field, const Font &font = {}, Align align = Align::Left,
                                  const QString &displayFormat = QString());
    static ReportObject makeMemo(const QString &name, double x, double y, double w, double h,
                                 const QString &text, const Font &font = {}, Align align = Align::Left);
    static ReportObject makeLine(const QString &name, double x, double y, double w, double h,
                                 double penWidthMm = 0.2);
    static ReportObject makeBox(const QString &name, double x, double y, double w, double h,
                                double penWidthMm = 0.2);
    static ReportObject makeImage(const QString &name, double x, double y, double w, double h,
                                  const QImage &image);
    static ReportObject makeQrCode(const QString &name, double x, double y, double size,
                                   const QString &text, QrLevel level = QrLevel::M);
    static ReportObject makeBarCode(const QString &name, double x, double y, double w, double h,
                                    const QString &text, BarCodeType type = BarCodeType::Code39);
    static ReportObject makeSubReport(const QString &name, double x, double y, double w,
                                      std::shared_ptr<Report> report);
};

enum class BandKind { PageHeader, Title, ColumnHeader, Detail, Summary, PageFooter };

struct Band {
    QString name;
    BandKind kind = BandKind::Detail;
    double height = 0;    // millimetres
    bool visible = true;
    bool stretch = true;  // false: keeps its height even when objects grow
    QList<ReportObject> objects;
    std::function<void(Band &, const RowContext &)> beforePrint;

    ReportObject &add(const ReportObject &object)
    {
        objects.append(object);
        return objects.last();
    }
    // The object of that name (case-insensitive), or null.
    ReportObject *find(const QString &name);
};

struct PageSetup {
    double width = 210, height = 297; // millimetres; roll: height is the minimum
    double marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    bool roll = false; // continuous paper: one page as tall as its content

    static PageSetup a4(double margin = 10);
    // 80 mm paper prints 72 mm; 58 mm prints 48 mm. The page is the printable
    // width (72, 48, ...).
    static PageSetup rollOf(double printableWidth, double bottomMargin = 0);
    double contentWidth() const { return width - marginLeft - marginRight; }
};

struct Report {
    QString name;
    PageSetup page;
    QList<Band> bands;
    // Rows for the detail band; without one the detail band prints once
    // (a report of fixed blocks). Not owned.
    const DataSource *data = nullptr;

    Band &addBand(BandKind kind, double height, const QString &name = QString());
    // The band of that name (case-insensitive), or null.
    Band *band(const QString &name);
    // The object of that name in any band (case-insensitive), or null.
    ReportObject *find(const QString &name);
};

class RenderedDocument;
// Lays the report out. Never throws for bad content: a bar code that cannot
// encode its text prints the text instead and is listed in the document's
// warnings().
RenderedDocument render(const Report &report);

}
