#pragma once
// Pages laid out by the report engine or the text printer: each a list of
// items at absolute millimetre positions. The same pages go to the preview,
// a printer, a PDF file or the text dump, so what the tests compare is what
// the customer gets.

#include "platform/print/ReportModel.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;

namespace pdv::print {

struct Bar {
    double x = 0, width = 0; // in modules of the symbol
};

struct RenderedItem {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    QRectF rect;       // millimetres from the page's top-left corner
    QString text;      // text printed, or the data of a QR / bar code
    QStringList lines; // Text/Memo: the lines as broken by the layout
    Font font;
    Align align = Align::Left;
    double penWidthMm = 0.2;
    QImage image;      // Image: the picture; QrCode: one pixel per module
    BarCodeType barCode = BarCodeType::Code39;
    QList<Bar> bars;   // BarCode: the bars
    double barModules = 0; // BarCode: width of the symbol in modules
};

struct RenderedPage {
    QSizeF size; // millimetres
    QList<RenderedItem> items;
};

class RenderedDocument {
public:
    QList<RenderedPage> pages;
    QStringList warnings;

    int pageCount() const { return int(pages.size()); }
    bool isEmpty() const { return pages.isEmpty(); }
    // Adds the other document's pages after these (several notes, or an event
    // report after its receipt, in one print job).
    void append(const RenderedDocument &other);

    // One line per item: "<page> <x>,<y> <w>x<h> <kind> <text>", millimetres
    // with one decimal; kinds text, memo, image, qrcode, code39, i2of5, line,
    // box; memo lines joined with "|". A page starts with
    // "page <n> <w>x<h>".
    QString dump() const;

    // Paints one page onto a painter whose device has `dpi` pixels per inch
    // and whose origin is the page's top-left corner.
    void paintPage(QPainter &painter, int pageIndex, double dpi) const;
    // One page as a white image at the resolution given.
    QImage pageImage(int pageIndex, double dpi = 150) const;
};

}
