#pragma once
// QR codes (libqrencode) and linear bar codes (zint) as plain module data,
// drawn by the report engine at any size.

#include "platform/print/RenderedDocument.h"

#include <QImage>
#include <QList>
#include <QString>

namespace pdv::print {

// The text as UTF-8 in byte mode, one pixel per module, black on white, with
// a quiet zone of `quietZone` modules on every side. Null image when the text
// does not fit any QR version.
QImage qrCodeImage(const QString &text, QrLevel level = QrLevel::M, int quietZone = 1);

struct BarCodeSymbol {
    QList<Bar> bars;
    double modules = 0; // total width, quiet zones excluded
    QString error;      // set when the text cannot be encoded
    bool ok() const { return error.isEmpty(); }
};
// Code 39 (no check digit; letters are upper-cased), full-ASCII Code 39 (the
// text as it is) or Interleaved 2 of 5
// (digits only; an odd count gets a leading zero).
BarCodeSymbol encodeBarCode(BarCodeType type, const QString &text);

}
