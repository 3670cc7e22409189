#include "platform/print/ReportPreview.h"

#include "platform/ui/ChamadaServico.h"
#include "platform/ui/Teclado.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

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
    // Fits the screen it opens on (a checkout monitor may be 1024x768): the
    // bottom of the window, with its scroll bar, must stay reachable.
    QSize tamanho(760, 900);
    if (const QScreen *tela = parent ? parent->screen() : screen()) {
        const QRect livre = tela->availableGeometry();
        // Room for a window manager's title bar and borders.
        tamanho = tamanho.boundedTo(QSize(livre.width() - 16, livre.height() - 48));
        move(livre.left() + (livre.width() - tamanho.width()) / 2, livre.top());
    }
    resize(tamanho);
    // The page is fitted again whenever the viewport changes size (the
    // layout, a scroll bar appearing, the window maximized).
    m_scroll->viewport()->installEventFilter(this);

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
    // Printed from the keyboard: Enter on the focused "Imprimir", or Ctrl+P
    // wherever the focus went; Esc closes without printing. A print is one
    // decision: the preview goes once the pages went out, so the next Enter
    // or Ctrl+P never prints them again.
    print->setDefault(true);
    print->setFocus();
    auto *atalho = new QShortcut(QKeySequence::Print, this);
    connect(atalho, &QShortcut::activated, print, &QPushButton::click);
    // Printed only by a key typed once it could be read: an Enter held on
    // the question that opened it prints nothing. What is typed at it once
    // it printed and went (a second Enter, an Esc, a held Enter's repeats)
    // answers nothing the print brings up next, which nobody has seen yet.
    pdv::ui::SoTeclasDepoisDeMostrada(this);
    pdv::ui::AvisoQuandoSumir(this, QStringLiteral("Impresso. O que foi teclado logo depois, na visualização que "
                                                   "fechou, não foi usado: leia a tela e tecle de novo."));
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

bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_zoom != Zoom::Percent) {
        const double antes = m_dpi;
        const double agora = std::clamp(dpiFor(m_zoom, m_percent), 10.0, 600.0);
        if (std::abs(agora - antes) > 0.5)
            renderPages();
    }
    return QDialog::eventFilter(watched, event);
}

void ReportPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_mostrado)
        return;
    m_mostrado = true;
    // A narrow page (a receipt roll) fitted to the window's width would be
    // drawn huge; it opens at a zoom where its text reads as printed, and
    // wide pages open at the window's width.
    if (m_zoom == Zoom::PageWidth && !m_document.isEmpty()) {
        const int leitura = kReceiptZoomPercent;
        if (dpiFor(Zoom::Percent, leitura) < dpiFor(Zoom::PageWidth, 100)) {
            const int indice = m_zoomBox->findData(leitura);
            if (indice >= 0) {
                m_zoomBox->setCurrentIndex(indice);
                return;
            }
        }
    }
    renderPages();
}

bool ReportPreview::printPages()
{
    // A key that reaches the preview while its print runs (an event loop
    // the printer's wait or its message spins) starts no second print.
    if (m_imprimindo)
        return false;
    m_imprimindo = true;
    const auto fim = qScopeGuard([this] { m_imprimindo = false; });
    m_lastError.clear();
    bool ok = false;
    if (m_printHandler) {
        ok = m_printHandler(&m_lastError);
    } else {
        PrintOptions options = m_printOptions;
        options.showDialog = true;
        ok = printDocument(m_document, options, &m_lastError, this);
    }
    // Printed: the decision is done and the preview goes. Not printed (the
    // printer refused, its dialog cancelled): it stays for another try or Esc.
    if (ok) {
        accept();
    }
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
