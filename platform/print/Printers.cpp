/*
 * Finds a printer by its stored name and paints laid-out pages onto it or into a PDF. Both outputs
 * set up the device from the first page and then go through the same page loop, which changes the
 * paper size before each further page. Margins are zero and orientation is portrait throughout,
 * because the item positions already count from the paper's edge. Failures come back as false with
 * a message, and success clears the message.
 */
#include "platform/print/Printers.h"

#include "platform/ui/ChamadaServico.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

namespace pdv::print {

// Callers may pass null when they do not want the message.
static void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

QStringList printerNames()
{
    return QPrinterInfo::availablePrinterNames();
}

QString defaultPrinterName()
{
    return QPrinterInfo::defaultPrinterName();
}

// Reduces the name to its bare form, then searches twice: an exact match wins over one that
// differs in case, so two queues named "Caixa" and "CAIXA" stay distinguishable. The result is the
// installed name as the system spells it, or empty.
QString findPrinter(const QString &name)
{
    QString bare = name.trimmed();
    // "\\server\NAME" -> "NAME"; Windows remote sessions add
    // " (REDIRECIONADA n)" to printer names.
    if (bare.startsWith(QLatin1String("\\\\"))) {
        const int slash = bare.lastIndexOf(QLatin1Char('\\'));
        bare = bare.mid(slash + 1);
    }
    static const QRegularExpression redirected(QStringLiteral("\\s*\\(REDIRECIONADA[^)]*\\)\\s*$"),
                                               QRegularExpression::CaseInsensitiveOption);
    bare.remove(redirected);
    if (bare.isEmpty())
        return QString();
    const QStringList names = printerNames();
    for (const QString &n : names) {
        if (n == bare)
            return n;
    }
    for (const QString &n : names) {
        // The suffix is also removed from the installed name for the comparison, but the full name
        // is returned, since that is what the print system knows: "caixa" finds "CAIXA
        // (REDIRECIONADA 3)".
        QString candidate = n;
        candidate.remove(redirected);
        if (candidate.compare(bare, Qt::CaseInsensitive) == 0)
            return n;
    }
    return QString();
}

// ExactMatch keeps the laid-out size; a fuzzy match could snap a roll page to a nearby standard
// paper.
static QPageSize pageSizeOf(const RenderedPage &page)
{
    return QPageSize(page.size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

static QPageLayout::Orientation orientationOf(const RenderedPage &)
{
    // Page sizes are given as laid out, wider than tall included (a short
    // roll receipt); landscape would swap them.
    return QPageLayout::Portrait;
}

// Needs a painter already begun on the device, with the first page's size set beforehand, because
// begin() opens that page.
static void paintAll(const RenderedDocument &document, QPainter &painter, QPagedPaintDevice &device, double dpi)
{
    for (int i = 0; i < document.pages.size(); ++i) {
        if (i > 0) {
            // The size has to be set before newPage(), as it applies to the page opened next and
            // not to the current one.
            device.setPageSize(pageSizeOf(document.pages[i]));
            device.newPage();
        }
        document.paintPage(painter, i, dpi);
    }
}

bool printDocument(const RenderedDocument &document, const PrintOptions &options, QString *error,
                   QWidget *parent)
{
    if (document.isEmpty()) {
        setError(error, QStringLiteral("Nada para imprimir."));
        return false;
    }
    QString printerName;
    if (options.printerName.trimmed().isEmpty()) {
        printerName = defaultPrinterName();
        // With the dialog on, a missing printer is no error yet: the user can still choose one
        // there.
        if (printerName.isEmpty() && !options.showDialog) {
            setError(error, QStringLiteral("Nenhuma impressora padrão configurada."));
            return false;
        }
    } else {
        printerName = findPrinter(options.printerName);
        if (printerName.isEmpty() && !options.showDialog) {
            setError(error, QStringLiteral("Impressora não encontrada: %1").arg(options.printerName));
            return false;
        }
    }
    QPrinter printer(QPrinter::HighResolution);
    if (!printerName.isEmpty())
        printer.setPrinterName(printerName);
    // Puts the painter's origin at the corner of the paper instead of the printable area, so page
    // coordinates need no shift.
    printer.setFullPage(true);
    printer.setDocName(options.documentName.isEmpty() ? QStringLiteral("PDV") : options.documentName);
    // Zero or a negative count prints one copy.
    printer.setCopyCount(std::max(1, options.copies));
    // Reading the first page is allowed here because an empty document has already been turned
    // away.
    printer.setPageOrientation(orientationOf(document.pages.first()));
    printer.setPageSize(pageSizeOf(document.pages.first()));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // The dialog works on the same printer object, so the user's choices replace the values set
    // above.
    if (options.showDialog) {
        QPrintDialog dialog(&printer, parent);
        // The Enter that asked for the print, held down, confirms nothing.
        pdv::ui::SoTeclasDepoisDeMostrada(&dialog);
        if (dialog.exec() != QDialog::Accepted) {
            setError(error, QStringLiteral("Impressão cancelada."));
            return false;
        }
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        setError(error, QStringLiteral("Não foi possível imprimir em %1.").arg(printer.printerName()));
        return false;
    }
    // The resolution is read after the dialog, since another printer may have another one.
    paintAll(document, painter, printer, printer.resolution());
    // Ending the painter closes the job, so a failure here means that the print did not go
    // through.
    if (!painter.end()) {
        setError(error, QStringLiteral("Falha ao imprimir em %1.").arg(printer.printerName()));
        return false;
    }
    setError(error, QString());
    return true;
}

// Paints the pages into a PDF writer; false when painting failed.
static bool writePdf(const RenderedDocument &document, QPdfWriter &writer, const PdfOptions &options)
{
    // Zero or a negative resolution falls back to 600 dpi.
    writer.setResolution(options.resolution > 0 ? options.resolution : 600);
    writer.setTitle(options.title);
    writer.setCreator(options.creator);
    writer.setPageOrientation(orientationOf(document.pages.first()));
    writer.setPageSize(pageSizeOf(document.pages.first()));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    paintAll(document, painter, writer, writer.resolution());
    // The result of end() counts as well: part of the document is written at that point.
    return painter.end();
}

bool exportPdf(const RenderedDocument &document, const QString &path, const PdfOptions &options, QString *error)
{
    if (document.isEmpty()) {
        setError(error, QStringLiteral("Nada para gravar no PDF."));
        return false;
    }
    const QFileInfo info(path);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(info.absolutePath())) {
        setError(error, QStringLiteral("Não foi possível criar a pasta %1.").arg(info.absolutePath()));
        return false;
    }
    bool ok = false;
    {
        // The block destroys the writer, and with it closes the file, before the size is checked
        // below.
        QPdfWriter writer(path);
        ok = writePdf(document, writer, options);
    }
    // Looks at the file on disk as well, so a painter that reported success but left nothing
    // behind still counts as a failure.
    if (!ok || !QFileInfo(path).isFile() || QFileInfo(path).size() == 0) {
        setError(error, QStringLiteral("Não foi possível gravar o PDF %1.").arg(path));
        return false;
    }
    setError(error, QString());
    return true;
}

bool exportPdf(const RenderedDocument &document, QIODevice *device, const PdfOptions &options, QString *error)
{
    if (document.isEmpty()) {
        setError(error, QStringLiteral("Nada para gravar no PDF."));
        return false;
    }
    // The order matters: null is ruled out first, then a closed device is opened, and the last
    // test catches one that was already open for reading only. The device is left open afterwards
    // for the caller.
    if (!device || (!device->isOpen() && !device->open(QIODevice::WriteOnly)) || !device->isWritable()) {
        setError(error, QStringLiteral("Não foi possível gravar o PDF: destino fechado."));
        return false;
    }
    bool ok = false;
    {
        QPdfWriter writer(device);
        ok = writePdf(document, writer, options);
    }
    if (!ok) {
        setError(error, QStringLiteral("Não foi possível gravar o PDF."));
        return false;
    }
    setError(error, QString());
    return true;
}

}
