#pragma once
// Printers of this machine (CUPS through Qt), printing laid-out pages to a
// named printer and writing them to PDF.

#include "platform/print/RenderedDocument.h"

#include <QString>
#include <QStringList>

class QIODevice;
class QWidget;

namespace pdv::print {

// Installed printers in the system's order, and the default one ("" when
// none).
QStringList printerNames();
QString defaultPrinterName();
// The installed printer matching the name without regard to case (names are
// stored upper-cased in the database while CUPS queue names are
// case-sensitive). A Windows share name ("\\host\NAME") and a trailing
// " (REDIRECIONADA n)" are reduced to the bare name first. "" when none.
QString findPrinter(const QString &name);

struct PrintOptions {
    QString printerName;     // "" = default printer
    bool showDialog = false; // print set-up dialog before printing
    int copies = 1;
    QString documentName;    // job name in the spooler
};

// Prints the pages. False with a Portuguese message when the printer does
// not exist, there is none, the user cancels the dialog or printing fails.
bool printDocument(const RenderedDocument &document, const PrintOptions &options,
                   QString *error = nullptr, QWidget *parent = nullptr);

struct PdfOptions {
    QString title;
    QString creator; // author/creator shown by PDF readers
    int resolution = 600;
};
// Writes the pages to a PDF file, each page with its own size (roll pages
// keep their length). Missing folders are created. False with a message on
// failure.
bool exportPdf(const RenderedDocument &document, const QString &path,
               const PdfOptions &options = {}, QString *error = nullptr);
// The same into a device (opened for writing when closed).
bool exportPdf(const RenderedDocument &document, QIODevice *device,
               const PdfOptions &options = {}, QString *error = nullptr);

}
