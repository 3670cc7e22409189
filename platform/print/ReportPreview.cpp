#include "platform/print/ReportPreview.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace pdv::print {

ReportPreview::ReportPreview(RenderedDocument document, QWidget *parent)
    : QDialog(parent), m_document(std::move(document))
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("Visualização"));
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("cbZoom"));
    m_zoomBox->addItem(QStringLiteral("Largura da página"));
    m_zoomBox->addItem(QStringLiteral("Página inteira"));
    for (int p : {50, 75, 100, 150, 200})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(p), p);
    auto *print = new QPushButton(QStringLiteral("Imprimir"), this);
    print->setObjectName(QStringLiteral("btnPrint"));
    auto *pdf = new QPushButton(QStringLiteral("PDF"), this);
    pdf->setObjectName(QStringLiteral("btnPdf"));
    auto *close = new QPushButton(QStringLiteral("Fechar"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    m_pagesLabel = new QLabel(this);
    m_pagesLabel->setObjectName(QStringLiteral("lblPages"));
    m_pagesLabel->setText(QStringLiteral("%1 página(s)").arg(m_document.pageCount()));
    bar->addWidget(m_zoomBox);
    bar->addWidget(print);
    bar->addWidget(pdf);
    bar->addStretch();
    bar->addWidget(m_pagesLabel);
    bar->addWidget(close);
    root->addLayout(bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrollPages"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Dark);
    auto *holder = new QWidget;
    m_pagesLayout = new QVBoxLayout(holder);
    m_pagesLayout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    for (int i = 0; i < m_document.pageCount(); ++i) {
        auto *label = new QLabel(holder);
        label->setObjectName(QStringLiteral("pagina%1").arg(i + 1));
        label->setFrameShape(QFrame::Box);
        m_pagesLayout->addWidget(label);
        m_pageLabels.append(label);
    }
    m_scroll->setWidget(holder);
    root->addWidget(m_scroll, 1);
    resize(700, 800);

    connect(m_zoomBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index == 0)
            setZoom(Zoom::PageWidth);
        else if (index == 1)
            setZoom(Zoom::WholePage);
        else
            setZoom(Zoom::Percent, m_zoomBox->itemData(index).toInt());
    });
    connect(print, &QPushButton::clicked, this, &ReportPreview::printPages);
    connect(pdf, &QPushButton::clicked, this, &ReportPreview::savePdf);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    renderPages();
}

double ReportPreview::dpiFor(Zoom zoom, int percent) const
{
    const double screenDpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    if (zoom == Zoom::Percent || m_document.isEmpty())
        return screenDpi * std::max(10, percent) / 100.0;
    double widest = 1, tallest = 1;
    for (const RenderedPage &p : m_document.pages) {
        widest = std::max(widest, p.size.width());
        tallest = std::max(tallest, p.size.height());
    }
    const double availW = std::max(100, m_scroll->viewport()->width() - 40);
    const double byWidth = availW / (widest / 25.4);
    if (zoom == Zoom::PageWidth)
        return byWidth;
    const double availH = std::max(100, m_scroll->viewport()->height() - 40);
    return std::min(byWidth, availH / (tallest / 25.4));
}

void ReportPreview::setZoom(Zoom zoom, int percent)
{
    m_zoom = zoom;
    m_percent = percent;
    renderPages();
}

void ReportPreview::renderPages()
{
    const double dpi = std::clamp(dpiFor(m_zoom, m_percent), 10.0, 600.0);
    m_dpi = dpi;
    for (int i = 0; i < m_pageLabels.size(); ++i)
        m_pageLabels[i]->setPixmap(QPixmap::fromImage(m_document.pageImage(i, dpi)));
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (m_zoom != Zoom::Percent)
        renderPages();
}

bool ReportPreview::printPages()
{
    PrintOptions options = m_printOptions;
    options.showDialog = true;
    const bool ok = printDocument(m_document, options, &m_lastError, this);
    return ok;
}

bool ReportPreview::savePdf()
{
    QString path;
    if (m_pdfPath)
        path = m_pdfPath();
    else
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Salvar PDF"), QString(),
                                            QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty()) {
        m_lastError = QStringLiteral("Gravação do PDF cancelada.");
        return false;
    }
    return exportPdf(m_document, path, m_pdfOptions, &m_lastError);
}

void showPreview(const RenderedDocument &document, const PrintOptions &printOptions, QWidget *parent)
{
    ReportPreview preview(document, parent);
    preview.setPrintOptions(printOptions);
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
}

}
