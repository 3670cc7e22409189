#pragma once
// Preview window of laid-out pages with zoom, print and PDF buttons.
// Object names: "ReportPreview" (the dialog), "cbZoom", "btnPrint",
// "btnPdf", "btnClose", "scrollPages", "lblPages" (one QLabel per page,
// named "pagina1", "pagina2", ...).

#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/print/Printers.h"
#include "platform/print/RenderedDocument.h"
#endif

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace pdv::print {

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    enum class Zoom { PageWidth, WholePage, Percent };

    explicit ReportPreview(RenderedDocument document, QWidget *parent = nullptr);

    const RenderedDocument &document() const { return m_document; }
    // Options used by the print button (its dialog is always shown), unless
    // a print handler is set. Once a print succeeded the preview closes
    // (accepted).
    void setPrintOptions(const PrintOptions &options) { m_printOptions = options; }
    // What the print button does instead: the program sends the pages to the
    // printer it resolved, without a dialog. False with a message in `error`.
    void setPrintHandler(std::function<bool(QString *error)> handler) { m_printHandler = std::move(handler); }
    void setPdfOptions(const PdfOptions &options) { m_pdfOptions = options; }
    // Where the PDF button writes; by default a save dialog asks. Returning
    // "" cancels.
    void setPdfPathProvider(std::function<QString()> provider) { m_pdfPath = std::move(provider); }

    void setZoom(Zoom zoom, int percent = 100);
    // Pixels per inch the pages are drawn at now.
    double currentDpi() const { return m_dpi; }

    // The last error of the print or PDF button ("" after success).
    QString lastError() const { return m_lastError; }

    // The zoom a narrow page (a receipt roll) opens at.
    static constexpr int kReceiptZoomPercent = 150;

public slots:
    // The print button: false, the preview left open, when nothing printed.
    bool printPages();
    bool savePdf();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void renderPages();
    double dpiFor(Zoom zoom, int percent) const;

    RenderedDocument m_document;
    PrintOptions m_printOptions;
    std::function<bool(QString *)> m_printHandler;
    PdfOptions m_pdfOptions;
    std::function<QString()> m_pdfPath;
    QComboBox *m_zoomBox = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_pagesLayout = nullptr;
    QLabel *m_pagesLabel = nullptr;
    QList<QLabel *> m_pageLabels;
    Zoom m_zoom = Zoom::PageWidth;
    int m_percent = 100;
    double m_dpi = 96;
    bool m_mostrado = false;
    bool m_imprimindo = false;
    QString m_lastError;
};

// Shows the preview modally.
void showPreview(const RenderedDocument &document, const PrintOptions &printOptions = {},
                 QWidget *parent = nullptr);

}
