// Banded reports: layout positions (text dump), stretching, hidden objects,
// page breaks, sub-reports, QR and bar codes, PDF output and the preview.

#include <gtest/gtest.h>

#include "platform/print/Codes.h"
#include "platform/print/Printers.h"
#include "platform/print/RenderedDocument.h"
#include "platform/print/ReportModel.h"
#include "platform/print/ReportPreview.h"
#include "platform/ui/PromptService.h"
#include "platform/ui/Teclado.h"
#include "tests/support/TeclaDoSistema.h"

#include <QBuffer>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <vector>

using namespace pdv::print;

namespace {

QString mm(double v)
{
    return QString::number(std::round(v * 10.0) / 10.0, 'f', 1);
}

// Text of a PDF as pdftotext lays it out.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(20000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

const QString kMemoText = QStringLiteral(
    "Troca somente com este comprovante em ate 7 dias. Produtos pereciveis nao tem troca.");

struct ReceiptFixture {
    TableDataSource items{QStringList{"DESCRICAO", "VALOR", "OBS"}};
    Report report;
    Font memoFont;

    ReceiptFixture()
    {
        items.addRow({QStringLiteral("Arroz 5kg"), QVariant::fromValue(Currency::fromRaw(259000)), QString()});
        items.addRow({QStringLiteral("Feijão"), 8.5, QStringLiteral("sem sal")});
        items.addRow({QStringLiteral("Café"), 1234.5, QString()});

        report.page = PageSetup::rollOf(72, 2);
        report.data = &items;

        Band &title = report.addBand(BandKind::Title, 10, "Titulo");
        title.add(ReportObject::makeText("lblFantasia", 0, 0, 72, 5, "LOJA EXEMPLO", Font{kSansFont, 10, true},
                                         Align::Center));
        ReportObject cnpj = ReportObject::makeText("lblCnpj", 0, 5, 72, 4, "CNPJ: 00.000.000/0001-91");
        cnpj.visible = false;
        title.add(cnpj);
        title.add(ReportObject::makeLine("linha", 0, 9.5, 72, 0));

        Band &detail = report.addBand(BandKind::Detail, 5, "Itens");
        detail.add(ReportObject::makeField("DESCRICAO", 0, 0, 50, 4, "DESCRICAO"));
        detail.add(ReportObject::makeField("VALOR", 50, 0, 22, 4, "VALOR", Font{}, Align::Right, "#,##0.00"));
        ReportObject obs = ReportObject::makeField("OBS", 2, 4.5, 60, 3, "OBS", Font{kSansFont, 7});
        obs.beforePrint = [](ReportObject &o, const RowContext &ctx) { o.visible = !ctx.text("OBS").isEmpty(); };
        detail.add(obs);
        // A row with a note needs room for it.
        detail.beforePrint = [](Band &b, const RowContext &ctx) {
            if (!ctx.text("OBS").isEmpty())
                b.height = 8;
        };

        memoFont = Font{kSansFont, 8};
        Band &summary = report.addBand(BandKind::Summary, 12, "Resumo");
        summary.add(ReportObject::makeMemo("mmMensagem", 0, 1, 72, 4, kMemoText, memoFont));
        summary.add(ReportObject::makeText("lblObrigado", 0, 6, 72, 4, "Obrigado", Font{}, Align::Center));

        Band &footer = report.addBand(BandKind::PageFooter, 5, "Rodape");
        footer.add(ReportObject::makeText("lblFim", 0, 0, 72, 5, "Fim"));
    }
};

} // namespace

TEST(Report, BandedRollLayoutMatchesExpectedDump)
{
    ReceiptFixture f;
    const RenderedDocument doc = render(f.report);

    const QStringList memoLines = wrapText(f.memoFont, kMemoText, 72);
    ASSERT_GE(memoLines.size(), 2) << "the memo must wrap to show the stretch";
    const double memoH = std::max(4.0, memoLines.size() * lineHeightMm(f.memoFont));
    const double shift = memoH - 4;
    const double summaryTop = 28;                  // 10 title + 5 + 8 + 5 rows
    const double summaryH = 12 + shift;            // grows with the memo
    const double footerTop = summaryTop + summaryH;
    const double pageH = footerTop + 5 + 2;        // footer + bottom margin

    const QString expected =
        QStringLiteral("page 1 72.0x%1\n").arg(mm(pageH)) +
        "1 0.0,0.0 72.0x5.0 text LOJA EXEMPLO\n"
        "1 0.0,9.5 72.0x0.0 line\n"
        "1 0.0,10.0 50.0x4.0 text Arroz 5kg\n"
        "1 50.0,10.0 22.0x4.0 text 25,90\n"
        "1 0.0,15.0 50.0x4.0 text Feijão\n"
        "1 50.0,15.0 22.0x4.0 text 8,50\n"
        "1 2.0,19.5 60.0x3.0 text sem sal\n"
        "1 0.0,23.0 50.0x4.0 text Café\n"
        "1 50.0,23.0 22.0x4.0 text 1.234,50\n" +
        QStringLiteral("1 0.0,29.0 72.0x%1 memo %2\n").arg(mm(memoH), memoLines.join('|')) +
        QStringLiteral("1 0.0,%1 72.0x4.0 text Obrigado\n").arg(mm(summaryTop + 6 + shift)) +
        QStringLiteral("1 0.0,%1 72.0x5.0 text Fim\n").arg(mm(footerTop));
    EXPECT_EQ(doc.dump(), expected);
    EXPECT_TRUE(doc.warnings.isEmpty());
    // The hidden CNPJ prints nowhere.
    EXPECT_FALSE(doc.dump().contains("CNPJ"));
}

TEST(Report, PdfContainsTheTexts)
{
    ReceiptFixture f;
    const RenderedDocument doc = render(f.report);
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/pasta/recibo.pdf"); // folders created
    QString error;
    PdfOptions options;
    options.title = "Comprovante";
    options.creator = "PDV";
    ASSERT_TRUE(exportPdf(doc, path, options, &error)) << error.toStdString();
    const QString text = pdfText(path);
    for (const char *expected : {"LOJA EXEMPLO", "Arroz 5kg", "Feijão", "1.234,50", "sem sal", "Obrigado", "Fim"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("CNPJ"));

    QString bad;
    EXPECT_FALSE(exportPdf(RenderedDocument(), dir.filePath("vazio.pdf"), {}, &bad));
    EXPECT_FALSE(bad.isEmpty());
}

TEST(Report, RollPageGrowsWithContent)
{
    auto heightFor = [](int lines) {
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text << QStringLiteral("linha %1").arg(i + 1);
        Report r;
        r.page = PageSetup::rollOf(48);
        Band &b = r.addBand(BandKind::Title, 5);
        b.add(ReportObject::makeMemo("mm", 0, 0, 46.6, 5, text.join('\n'), Font{kSansFont, 7}));
        const RenderedDocument doc = render(r);
        EXPECT_EQ(doc.pageCount(), 1);
        return doc.pages.first().size.height();
    };
    const double lh = lineHeightMm(Font{kSansFont, 7});
    EXPECT_NEAR(heightFor(10), 10 * lh, 0.001);
    EXPECT_NEAR(heightFor(40), 40 * lh, 0.001);
    EXPECT_NEAR(heightFor(1), 5, 0.001); // never below the band's own height
}

TEST(Report, A4BreaksPagesWithHeadersFootersAndPageNumbers)
{
    TableDataSource rows(QStringList{"N"});
    for (int i = 1; i <= 60; ++i)
        rows.addRow({i});
    Report r;
    r.page = PageSetup::a4(10);
    r.data = &rows;
    r.addBand(BandKind::PageHeader, 10).add(ReportObject::makeText("cab", 0, 0, 190, 5, "CABECALHO"));
    r.addBand(BandKind::Title, 10).add(ReportObject::makeText("tit", 0, 0, 190, 5, "TITULO"));
    r.addBand(BandKind::ColumnHeader, 6).add(ReportObject::makeText("col", 0, 0, 190, 5, "Numero"));
    r.addBand(BandKind::Detail, 5).add(ReportObject::makeField("n", 0, 0, 30, 5, "N"));
    r.addBand(BandKind::PageFooter, 8)
        .add(ReportObject::makeText("pag", 0, 0, 190, 5, "Página [PAGE#] de [TOTALPAGES]"));

    const RenderedDocument doc = render(r);
    ASSERT_EQ(doc.pageCount(), 2);
    const QStringList lines = doc.dump().split('\n');
    // Page 1: header 10-20, title 20-30, column header 30-36, rows from 36
    // while they end by 297 - 10 - 8 = 279: 48 rows.
    EXPECT_TRUE(lines.contains("1 10.0,36.0 30.0x5.0 text 1"));
    EXPECT_TRUE(lines.contains("1 10.0,271.0 30.0x5.0 text 48"));
    EXPECT_TRUE(lines.contains("1 10.0,279.0 190.0x5.0 text Página 1 de 2"));
    // Page 2: header, column header again, then row 49; no title.
    EXPECT_TRUE(lines.contains("2 10.0,10.0 190.0x5.0 text CABECALHO"));
    EXPECT_TRUE(lines.contains("2 10.0,20.0 190.0x5.0 text Numero"));
    EXPECT_TRUE(lines.contains("2 10.0,26.0 30.0x5.0 text 49"));
    EXPECT_TRUE(lines.contains("2 10.0,279.0 190.0x5.0 text Página 2 de 2"));
    EXPECT_EQ(doc.dump().count("TITULO"), 1);
    EXPECT_EQ(doc.pages[0].size, QSizeF(210, 297));
}

TEST(Report, SubReportsStackAndPushLaterObjectsDown)
{
    TableDataSource pay(QStringList{"DESCRICAO", "VALOR"});
    pay.addRow({QStringLiteral("Dinheiro"), 10.0});
    pay.addRow({QStringLiteral("Pix"), 5.5});
    auto payments = std::make_shared<Report>();
    payments->data = &pay;
    payments->addBand(BandKind::Title, 4.5).add(
        ReportObject::makeText("t", 0, 0, 72, 4.5, "Formas Pagamento", Font{kSansFont, 9, true}, Align::Center));
    Band &d = payments->addBand(BandKind::Detail, 5.3);
    d.add(ReportObject::makeField("desc", 0, 0, 46.8, 5, "DESCRICAO"));
    d.add(ReportObject::makeField("val", 47.9, 0, 23.3, 5, "VALOR", Font{}, Align::Right, "#,0.00;-#,0.00"));

    auto empty = std::make_shared<Report>(); // a block with no rows takes no room
    TableDataSource none(QStringList{"X"});
    empty->data = &none;
    empty->addBand(BandKind::Detail, 6).add(ReportObject::makeField("x", 0, 0, 10, 6, "X"));

    Report r;
    r.page = PageSetup::rollOf(72);
    Band &h = r.addBand(BandKind::Title, 10.2);
    h.add(ReportObject::makeSubReport("sub1", 0, 0, 72, empty));
    h.add(ReportObject::makeSubReport("sub2", 0, 1, 72, payments));
    h.add(ReportObject::makeLine("fim", 0, 2, 0, 8.2));
    const RenderedDocument doc = render(r);
    EXPECT_EQ(doc.dump(),
              "page 1 72.0x25.3\n"
              "1 0.0,1.0 72.0x4.5 text Formas Pagamento\n"
              "1 0.0,5.5 46.8x5.0 text Dinheiro\n"
              "1 47.9,5.5 23.3x5.0 text 10,00\n"
              "1 0.0,10.8 46.8x5.0 text Pix\n"
              "1 47.9,10.8 23.3x5.0 text 5,50\n"
              "1 0.0,17.1 0.0x8.2 line\n");
}

TEST(Report, QrCodeRendersSquare)
{
    const QString url = QStringLiteral("https://www.sefaz.go.gov.br/nfeweb/sites/nfce/d/"
                                       "?p=52250100000000000191650010000000011000000010|2|1|1|ABCDEF0123456789");
    const QImage qr = qrCodeImage(url, QrLevel::M);
    ASSERT_FALSE(qr.isNull());
    EXPECT_EQ(qr.width(), qr.height());
    EXPECT_EQ((qr.width() - 2 - 21) % 4, 0); // QR versions grow by 4 modules
    EXPECT_EQ(qr.pixelColor(0, 0), QColor(Qt::white)); // quiet zone
    EXPECT_EQ(qr.pixelColor(1, 1), QColor(Qt::black)); // finder pattern corner
    EXPECT_TRUE(qrCodeImage(QString(8000, 'x')).isNull()); // beyond version 40

    Report r;
    r.page = PageSetup::rollOf(72);
    r.addBand(BandKind::Title, 40).add(ReportObject::makeQrCode("ImgQrCode", 21, 2, 30, url));
    const RenderedDocument doc = render(r);
    ASSERT_EQ(doc.pages[0].items.size(), 1);
    EXPECT_EQ(doc.pages[0].items[0].rect, QRectF(21, 2, 30, 30));
    const QImage page = doc.pageImage(0, 203);
    const QRect box(int(21 / 25.4 * 203), int(2 / 25.4 * 203), int(30 / 25.4 * 203), int(30 / 25.4 * 203));
    int dark = 0;
    for (int y = box.top(); y < box.bottom(); ++y)
        for (int x = box.left(); x < box.right(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(dark, box.width() * box.height() / 4);
    EXPECT_LT(dark, box.width() * box.height() * 3 / 4);
}

TEST(Report, BarCodes)
{
    struct Case {
        BarCodeType type;
        const char *text;
        int bars; // 5 per Code 39 character with start/stop; 5 per digit pair of 2 of 5 plus 4 of start/stop
    } cases[] = {
        {BarCodeType::Code39, "123", 25},
        {BarCodeType::Code39, "abc-1", 35},
        {BarCodeType::Interleaved2of5, "1234", 14},
        {BarCodeType::Interleaved2of5, "123", 14}, // padded with a leading zero
    };
    for (const Case &c : cases) {
        const BarCodeSymbol s = encodeBarCode(c.type, c.text);
        ASSERT_TRUE(s.ok()) << c.text << ": " << s.error.toStdString();
        EXPECT_EQ(s.bars.size(), c.bars) << c.text;
        EXPECT_NEAR(s.bars.first().x, 0, 1e-6);
        EXPECT_NEAR(s.bars.last().x + s.bars.last().width, s.modules, 1e-3) << c.text;
    }
    EXPECT_FALSE(encodeBarCode(BarCodeType::Interleaved2of5, "12A4").ok());
    EXPECT_FALSE(encodeBarCode(BarCodeType::Code39, "").ok());

    Report r;
    r.page = PageSetup::a4(10);
    Band &b = r.addBand(BandKind::Title, 20);
    b.add(ReportObject::makeBarCode("carne", 0, 0, 80, 12, "000123450001", BarCodeType::Code39));
    b.add(ReportObject::makeBarCode("i25", 100, 0, 60, 12, "12345678", BarCodeType::Interleaved2of5));
    b.add(ReportObject::makeBarCode("ruim", 0, 14, 60, 5, "12A", BarCodeType::Interleaved2of5));
    const RenderedDocument doc = render(r);
    EXPECT_EQ(doc.dump(),
              "page 1 210.0x297.0\n"
              "1 10.0,10.0 80.0x12.0 code39 000123450001\n"
              "1 110.0,10.0 60.0x12.0 i2of5 12345678\n"
              "1 10.0,24.0 60.0x5.0 text 12A\n");
    ASSERT_EQ(doc.warnings.size(), 1); // the bad code prints as text and is reported
    // Bars are really drawn: a scan line through the Code 39 changes colour
    // many times.
    const QImage page = doc.pageImage(0, 300);
    const int y = int(16 / 25.4 * 300);
    int changes = 0;
    for (int x = int(10 / 25.4 * 300); x < int(90 / 25.4 * 300); ++x)
        changes += (qGray(page.pixel(x, y)) < 128) != (qGray(page.pixel(x - 1, y)) < 128);
    EXPECT_GE(changes, 2 * 14 * 5 - 2);
}

TEST(Report, ImageFromFieldBytesOnlyWhenTheyDecode)
{
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::black);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        logo.save(&buffer, "PNG");
    }
    TableDataSource params(QStringList{"LOGO"});
    params.addRow({png});
    Report r;
    r.page = PageSetup::rollOf(72);
    r.data = &params;
    ReportObject img = ReportObject::makeImage("ImgLogo", 0, 0, 20, 20, QImage());
    img.field = "LOGO";
    r.addBand(BandKind::Title, 20).add(img);
    EXPECT_EQ(render(r).dump(), "page 1 72.0x20.0\n1 0.0,5.0 20.0x10.0 image ImgLogo\n");

    // A path that is not a picture prints no logo instead of a broken one.
    TableDataSource bad(QStringList{"LOGO"});
    bad.addRow({QByteArray("c:\\logos\\naoexiste.bmp")});
    r.data = &bad;
    EXPECT_EQ(render(r).dump(), "page 1 72.0x20.0\n");
}

TEST(Report, FormatValue)
{
    EXPECT_EQ(formatValue(QVariant::fromValue(Currency::fromRaw(12345000)), "#,0.00;-#,0.00"), "1.234,50");
    EXPECT_EQ(formatValue(-2.5, "#,0.00;-#,0.00"), "-2,50");
    EXPECT_EQ(formatValue(0.35, "#,0;-#,0"), "0");
    EXPECT_EQ(formatValue(QDate(2025, 1, 31)), "31/01/2025");
    EXPECT_EQ(formatValue(QVariant()), "");
    EXPECT_EQ(formatMoney(Currency::fromRaw(12345000)), "1.234,50");
}

TEST(Report, WrapTextBreaksLongWords)
{
    const Font font{kSansFont, 8};
    const QStringList lines = wrapText(font, QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA fim"), 20);
    ASSERT_GE(lines.size(), 3);
    for (const QString &l : lines)
        EXPECT_LE(textWidthMm(font, l), 20.01) << l.toStdString();
    EXPECT_EQ(lines.join(QString()).remove(' '), QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAfim"));
    EXPECT_EQ(wrapText(font, QStringLiteral("a\n\nb"), 50), (QStringList{"a", "", "b"}));
}

TEST(Report, PreviewShowsPagesAndWritesPdf)
{
    ReceiptFixture f;
    ReportPreview preview(render(f.report));
    EXPECT_EQ(preview.objectName(), "ReportPreview");
    auto *page1 = preview.findChild<QLabel *>("pagina1");
    ASSERT_TRUE(page1);
    EXPECT_FALSE(page1->pixmap().isNull());
    auto *zoom = preview.findChild<QComboBox *>("cbZoom");
    ASSERT_TRUE(zoom);
    zoom->setCurrentIndex(zoom->findText("200%"));
    EXPECT_NEAR(preview.currentDpi(), preview.logicalDpiX() * 2.0, 0.01);
    EXPECT_NEAR(page1->pixmap().width(), std::ceil(72 / 25.4 * preview.currentDpi()), 1);

    QTemporaryDir dir;
    const QString path = dir.filePath("previa.pdf");
    preview.setPdfPathProvider([&] { return path; });
    auto *pdf = preview.findChild<QPushButton *>("btnPdf");
    ASSERT_TRUE(pdf);
    pdf->click();
    EXPECT_EQ(preview.lastError(), "");
    EXPECT_TRUE(pdfText(path).contains("LOJA EXEMPLO"));
    EXPECT_TRUE(preview.findChild<QPushButton *>("btnPrint"));
}

// A cashier prints from the preview by keyboard: Enter on the focused
// "Imprimir", or Ctrl+P wherever the focus went; Esc prints nothing. One
// decision prints once: the preview goes once the pages went out, and keys
// typed after it (a second Enter, Ctrl+P) print nothing again. A print that
// did not go out leaves the preview for another try.
TEST(Report, PreviewPrintsFromTheKeyboard)
{
    ReceiptFixture f;
    // A key as the keyboard sends it: to the focused control, if any window
    // still has the focus.
    const auto tecla = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        if (QWidget *w = QApplication::focusWidget())
            QTest::keyClick(w, k, m);
        QTest::qWait(20);
    };
    const auto enter = [tecla](ReportPreview &) { tecla(Qt::Key_Return); };
    const auto ctrlP = [tecla](ReportPreview &) { tecla(Qt::Key_P, Qt::ControlModifier); };
    const auto esc = [tecla](ReportPreview &) { tecla(Qt::Key_Escape); };
    const auto noZoom = [](ReportPreview &p) { p.findChild<QComboBox *>("cbZoom")->setFocus(); };
    using Passo = std::function<void(ReportPreview &)>;
    struct Caso {
        const char *nome;
        std::vector<Passo> passos;
        int falhas;     // the first prints the printer refuses
        int tentativas; // prints asked of the printer
        bool aberta;    // the preview still open at the end
        QDialog::DialogCode resultado;
    };
    const std::vector<Caso> casos = {
        {"Enter", {enter}, 0, 1, false, QDialog::Accepted},
        {"Ctrl+P no zoom", {noZoom, ctrlP}, 0, 1, false, QDialog::Accepted},
        {"Esc", {esc}, 0, 0, false, QDialog::Rejected},
        {"Enter, Enter, Ctrl+P", {enter, enter, ctrlP}, 0, 1, false, QDialog::Accepted},
        {"Ctrl+P, Ctrl+P", {ctrlP, ctrlP}, 0, 1, false, QDialog::Accepted},
        {"recusada, fica", {enter}, 1, 1, true, QDialog::Rejected},
        {"recusada, Enter de novo", {enter, enter, enter}, 1, 2, false, QDialog::Accepted},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // The keys that follow a print are the preview's for a moment: this
        // case's are typed once that is over.
        ASSERT_TRUE(QTest::qWaitFor([] { return !pdv::ui::TeclasRetidas(); }, 5000));
        ReportPreview preview(render(f.report));
        int tentativas = 0;
        preview.setPrintHandler([&](QString *erro) {
            ++tentativas;
            // A key typed while the pages go out (an event loop of the
            // printer's wait) asks for no second print.
            tecla(Qt::Key_P, Qt::ControlModifier);
            if (tentativas <= c.falhas) {
                *erro = QStringLiteral("Impressora desligada");
                return false;
            }
            return true;
        });
        preview.show();
        QApplication::setActiveWindow(&preview);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&preview));
        EXPECT_EQ(QApplication::focusWidget(), preview.findChild<QPushButton *>("btnPrint"));
        for (const Passo &p : c.passos)
            p(preview);
        EXPECT_EQ(tentativas, c.tentativas);
        EXPECT_EQ(preview.isVisible(), c.aberta);
        if (c.aberta) {
            EXPECT_EQ(preview.lastError(), QStringLiteral("Impressora desligada"));
            EXPECT_EQ(QApplication::focusWidget(), preview.findChild<QPushButton *>("btnPrint"));
        } else {
            EXPECT_EQ(preview.result(), c.resultado);
        }
    }
}

namespace {

using pdv::test::TeclaDoSistema;

QWidget *AvisoDeTeclas()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("avisoTeclasRetidas") && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

// A print from the preview, then the question whether it came out ("Não",
// the default, prints again), as the register's vouchers do. What the
// cashier types at the preview as it prints and goes (Enter held down, an
// Esc right after the Enter) answers nothing that comes up next: one copy,
// and the question waits for her, who is told of a key she pressed and that
// was not used (not of a held key's repeats).
// Asked once she could see it, her Enter prints again.
TEST(Report, KeysTypedAsThePreviewPrintsAnswerNothingThatFollows)
{
    ReceiptFixture f;
    enum class Depois { EnterSegurado, EscLogoDepois, EnterNaPergunta };
    const struct {
        const char *nome;
        Depois depois;
    } casos[] = {
        {"Enter segurado na visualização", Depois::EnterSegurado},
        {"Enter e Esc logo depois", Depois::EscLogoDepois},
        {"Enter na pergunta depois de vista: imprime de novo", Depois::EnterNaPergunta},
    };
    QtPromptService qt;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(QTest::qWaitFor([] { return !pdv::ui::TeclasRetidas(); }, 5000));
        if (QWidget *a = AvisoDeTeclas())
            a->close();
        int impressoes = 0, visualizacoes = 0, perguntas = 0;
        qint64 enterEm = -1;
        bool aberta = false, avisada = false;
        int passo = 0, passoVisto = 0;
        QStringList travadas, vistos;
        QElapsedTimer parado;
        parado.start();
        QTimer olha;
        QObject::connect(&olha, &QTimer::timeout, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || !w->isVisible())
                return;
            auto *previa = qobject_cast<ReportPreview *>(w);
            auto *box = qobject_cast<QMessageBox *>(w);
            const qint64 agora = pdv::ui::AgoraMs();
            vistos << QStringLiteral("%1:%2").arg(passo).arg(previa ? "P" : box ? "B" : "?");
            if (passo != passoVisto) {
                passoVisto = passo;
                parado.start();
            } else if (parado.elapsed() > 20000) {
                // Nothing moved: said, and closed so that the test ends.
                travadas << QStringLiteral("passo %1 em %2%3").arg(passo).arg(QString::fromLatin1(
                    w->metaObject()->className())).arg(pdv::ui::TeclasRetidas() ? QStringLiteral(", teclas retidas") : QString());
                parado.start();
                static_cast<QDialog *>(w)->reject();
                return;
            }
            // The preview is read before its keys, as a person does.
            if (previa && passo == 0 && !pdv::ui::TeclasRetidas()) {
                passo = 1;
                pdv::test::EnsinaCarimbos(previa);
                enterEm = agora;
                TeclaDoSistema(previa, QEvent::KeyPress, Qt::Key_Return, agora);
                TeclaDoSistema(w, QEvent::KeyRelease, Qt::Key_Return, pdv::ui::AgoraMs(),
                               c.depois == Depois::EnterSegurado);
            } else if (box && passo == 1) {
                passo = 2;
                switch (c.depois) {
                case Depois::EnterSegurado:
                    // The repeats of the Enter still held, then its release.
                    for (int i = 0; i < 6; ++i) {
                        TeclaDoSistema(box, QEvent::KeyPress, Qt::Key_Return, pdv::ui::AgoraMs(), true);
                        TeclaDoSistema(box, QEvent::KeyRelease, Qt::Key_Return, pdv::ui::AgoraMs(), i < 5);
                    }
                    break;
                case Depois::EscLogoDepois:
                    // Typed 0.3 s after the Enter: the question shows in
                    // less on any machine not busy, before anyone could
                    // read it.
                    (void)QTest::qWaitFor([&] { return pdv::ui::AgoraMs() >= enterEm + 300; }, 1000);
                    TeclaDoSistema(box, QEvent::KeyPress, Qt::Key_Escape, enterEm + 300);
                    TeclaDoSistema(box, QEvent::KeyRelease, Qt::Key_Escape, enterEm + 300);
                    break;
                case Depois::EnterNaPergunta:
                    break;
                }
                QCoreApplication::processEvents();
                aberta = box->isVisible();
                avisada = AvisoDeTeclas() != nullptr;
            } else if (box && passo == 2 && !pdv::ui::TeclasRetidas()) {
                passo = 3;
                if (c.depois == Depois::EnterNaPergunta) {
                    TeclaDoSistema(box, QEvent::KeyPress, Qt::Key_Return, agora);
                    TeclaDoSistema(box, QEvent::KeyRelease, Qt::Key_Return, pdv::ui::AgoraMs());
                } else {
                    box->findChild<QPushButton *>(QStringLiteral("btnSim"))->click();
                }
            } else if (previa && passo == 3 && !pdv::ui::TeclasRetidas()) {
                // The print asked again: this time it is left unprinted.
                passo = 4;
                TeclaDoSistema(previa, QEvent::KeyPress, Qt::Key_Escape, agora);
            } else if (box && passo == 4) {
                passo = 5;
                box->findChild<QPushButton *>(QStringLiteral("btnSim"))->click();
            } else if (previa && passo != 3 && passo != 0) {
                // A preview nobody asked for (the question answered by a key
                // meant for the one before): closed, and counted.
                previa->reject();
            }
        });
        olha.start(5);
        for (;;) {
            ReportPreview preview(render(f.report));
            ++visualizacoes;
            preview.setPrintHandler([&](QString *) {
                ++impressoes;
                return true;
            });
            preview.exec();
            PromptRequest r;
            r.kind = PromptKind::Pergunta;
            r.texto = QStringLiteral("Confirma que foi feito a impressão?");
            r.padrao = PromptButton::Nao;
            ++perguntas;
            if (qt.ask(r).botao == PromptButton::Sim || perguntas >= 5)
                break;
        }
        olha.stop();
        EXPECT_TRUE(travadas.isEmpty()) << travadas.join(QStringLiteral("; ")).toStdString();
        vistos.removeDuplicates();
        SCOPED_TRACE(vistos.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(impressoes, 1);
        if (c.depois == Depois::EnterNaPergunta) {
            // Her Enter, once she could see the question, is "Não": printed
            // again (the second preview was left with Esc).
            EXPECT_EQ(visualizacoes, 2);
            EXPECT_EQ(perguntas, 2);
        } else {
            EXPECT_TRUE(aberta);
            // An Esc pressed and not used is said; a held Enter's repeats,
            // no key typed, are not.
            EXPECT_EQ(avisada, c.depois == Depois::EscLogoDepois);
            EXPECT_EQ(visualizacoes, 1);
            EXPECT_EQ(perguntas, 1);
        }
    }
}

// A print the printer refuses, said in a message over the preview, with
// the Enter that asked for it still held. The Enter that closes the message
// is the message's: held on (its repeats reach the preview once the message
// is gone) or not, it prints nothing; the preview waits, printed only by a
// key pressed at it again.
TEST(Report, TheEnterThatClosesAFailedPrintsMessagePrintsNothing)
{
    ReceiptFixture f;
    QtPromptService qt;
    ASSERT_TRUE(QTest::qWaitFor([] { return !pdv::ui::TeclasRetidas(); }, 5000));
    int tentativas = 0, passo = 0;
    bool mensagemFicou = false, previaFicou = false;
    int tentativasDepoisDaMensagem = -1;
    ReportPreview preview(render(f.report));
    preview.setPrintHandler([&](QString *erro) {
        ++tentativas;
        *erro = QStringLiteral("Impressora desligada");
        PromptRequest r;
        r.kind = PromptKind::Aviso;
        r.texto = QStringLiteral("Erro ao imprimir\rImpressora desligada");
        qt.ask(r);
        return false;
    });
    std::function<void()> RepeteEFecha;
    QTimer olha;
    QObject::connect(&olha, &QTimer::timeout, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        auto *box = qobject_cast<QMessageBox *>(w);
        // Each window read before its keys, as a person does (but the held
        // Enter's repeats, which come at once).
        if (w == &preview && passo == 0 && !pdv::ui::TeclasRetidas()) {
            passo = 1;
            pdv::test::EnsinaCarimbos(w);
            // From the event loop: the message it brings up runs a loop of
            // its own, where this timer must go on.
            QTimer::singleShot(0, w, [w] { TeclaDoSistema(w, QEvent::KeyPress, Qt::Key_Return, pdv::ui::AgoraMs()); });
        } else if (box && passo == 1) {
            passo = 2;
            // The print's Enter held on, then let go.
            for (int i = 0; i < 4; ++i) {
                TeclaDoSistema(box, QEvent::KeyRelease, Qt::Key_Return, pdv::ui::AgoraMs(), true);
                TeclaDoSistema(box, QEvent::KeyPress, Qt::Key_Return, pdv::ui::AgoraMs(), true);
            }
            TeclaDoSistema(box, QEvent::KeyRelease, Qt::Key_Return, pdv::ui::AgoraMs());
            QCoreApplication::processEvents();
            mensagemFicou = box->isVisible();
        } else if (box && passo == 2 && !pdv::ui::TeclasRetidas()) {
            // Read, then closed with an Enter held a moment: its repeats
            // go to the preview beneath.
            TeclaDoSistema(box, QEvent::KeyPress, Qt::Key_Return, pdv::ui::AgoraMs());
            passo = 3;
        } else if (w == &preview && passo == 3 && !pdv::ui::TeclasRetidas()) {
            passo = 4;
            QTimer::singleShot(0, w, [&] { RepeteEFecha(); });
        } else if (box && passo >= 3) {
            // A second refusal: the message's Enter printed again.
            box->reject();
        }
    });
    RepeteEFecha = [&] {
        for (int i = 0; i < 4; ++i) {
            TeclaDoSistema(&preview, QEvent::KeyRelease, Qt::Key_Return, pdv::ui::AgoraMs(), true);
            TeclaDoSistema(&preview, QEvent::KeyPress, Qt::Key_Return, pdv::ui::AgoraMs(), true);
        }
        TeclaDoSistema(&preview, QEvent::KeyRelease, Qt::Key_Return, pdv::ui::AgoraMs());
        QCoreApplication::processEvents();
        previaFicou = preview.isVisible();
        tentativasDepoisDaMensagem = tentativas;
        TeclaDoSistema(&preview, QEvent::KeyPress, Qt::Key_Escape, pdv::ui::AgoraMs());
        TeclaDoSistema(&preview, QEvent::KeyRelease, Qt::Key_Escape, pdv::ui::AgoraMs());
    };
    olha.start(5);
    // Whatever stands still this long is closed, so that the test ends.
    QTimer fim;
    QObject::connect(&fim, &QTimer::timeout, [] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            d->reject();
    });
    fim.start(20000);
    preview.exec();
    olha.stop();
    EXPECT_TRUE(mensagemFicou);
    EXPECT_TRUE(previaFicou);
    EXPECT_EQ(tentativasDepoisDaMensagem, 1);
    EXPECT_EQ(tentativas, 1);
    EXPECT_EQ(passo, 4);
    EXPECT_EQ(preview.lastError(), QStringLiteral("Impressora desligada"));
}

// Opened on a small screen, the preview fits it; a receipt roll opens at a
// zoom where it reads as printed, an A4 page at the window's width.
TEST(Report, PreviewFitsTheScreenAndOpensAtAReadableZoom)
{
    const QRect livre = QGuiApplication::primaryScreen()->availableGeometry();

    ReceiptFixture f;
    ReportPreview recibo(render(f.report));
    recibo.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(livre.contains(recibo.frameGeometry())) << "preview " << recibo.frameGeometry().width() << "x"
                                                        << recibo.frameGeometry().height() << " on a screen of "
                                                        << livre.width() << "x" << livre.height();
    auto *zoom = recibo.findChild<QComboBox *>("cbZoom");
    ASSERT_TRUE(zoom);
    EXPECT_EQ(zoom->currentText(), "150%");
    auto *pagina = recibo.findChild<QLabel *>("pagina1");
    ASSERT_TRUE(pagina);
    EXPECT_NEAR(pagina->pixmap().width(), std::ceil(72 / 25.4 * recibo.logicalDpiX() * 1.5), 2);

    TableDataSource rows(QStringList{"N"});
    rows.addRow({1});
    Report a4;
    a4.page = PageSetup::a4(10);
    a4.data = &rows;
    a4.addBand(BandKind::Detail, 5).add(ReportObject::makeField("n", 0, 0, 30, 5, "N"));
    ReportPreview folha(render(a4));
    folha.show();
    QCoreApplication::processEvents();
    zoom = folha.findChild<QComboBox *>("cbZoom");
    ASSERT_TRUE(zoom);
    EXPECT_EQ(zoom->currentText(), "Largura da página");
    auto *area = folha.findChild<QScrollArea *>("scrollPages");
    ASSERT_TRUE(area);
    pagina = folha.findChild<QLabel *>("pagina1");
    EXPECT_LE(pagina->pixmap().width(), area->viewport()->width());
    EXPECT_GE(pagina->pixmap().width(), area->viewport()->width() - 60);
}

// The print set-up dialog takes no key typed before it showed (the Enter or
// Esc that asked for the print): only one typed at it answers, and Esc there
// prints nothing. So too when a busy machine took longer to show it than a
// key out of order is believed to wait: keys come in the order they were
// typed, and one that follows those before it counts from when it was typed.
TEST(Report, PrintDialogTakesOnlyKeysTypedAtIt)
{
    const struct {
        const char *nome;
        int ocupadoMs; // the program held up this long before the print
    } casos[] = {
        {"Esc digitado ao pedir a impressão", 0},
        {"Esc digitado enquanto a máquina ocupada demorou 11 s", 11000},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        ReceiptFixture f;
        PrintOptions options;
        options.showDialog = true;
        // The window the print was asked at, and a key typed there that
        // tells the program how the window system's stamps stand (learnt
        // since the program's first windows).
        pdv::ui::installTeclado();
        QWidget caixa;
        caixa.show();
        pdv::test::EnsinaCarimbos(&caixa);
        // Stamped before the dialog is made (a stamp of 0 would read as "now").
        const qint64 pedida = std::max<qint64>(1, pdv::ui::AgoraMs());
        // The screen's thread held up, as by a busy machine: the Esc waits.
        QThread::msleep(c.ocupadoMs);
        bool ficouComAAntiga = false;
        int vezes = 0;
        QTimer olha;
        olha.setInterval(20);
        QObject::connect(&olha, &QTimer::timeout, [&] {
            QWidget *dialogo = QApplication::activeModalWidget();
            // Read by the cashier, who then presses Esc.
            if (!dialogo || !dialogo->isVisible() || vezes++ < 5 || pdv::ui::TeclasRetidas())
                return;
            olha.stop();
            // Handed over only now, after the stamps before it.
            TeclaDoSistema(dialogo, QEvent::KeyPress, Qt::Key_Escape, pedida);
            TeclaDoSistema(dialogo, QEvent::KeyRelease, Qt::Key_Escape, pedida);
            QApplication::processEvents();
            ficouComAAntiga = dialogo->isVisible();
            TeclaDoSistema(dialogo, QEvent::KeyPress, Qt::Key_Escape, pdv::ui::AgoraMs());
            TeclaDoSistema(dialogo, QEvent::KeyRelease, Qt::Key_Escape, pdv::ui::AgoraMs());
        });
        olha.start();
        QString error;
        EXPECT_FALSE(printDocument(render(f.report), options, &error));
        EXPECT_TRUE(ficouComAAntiga);
        EXPECT_EQ(error, "Impressão cancelada.");
    }
}

TEST(Report, PrintingToAMissingPrinterFailsWithAMessage)
{
    ReceiptFixture f;
    QString error;
    PrintOptions options;
    options.printerName = "IMPRESSORA_QUE_NAO_EXISTE";
    EXPECT_FALSE(printDocument(render(f.report), options, &error));
    EXPECT_EQ(error, "Impressora não encontrada: IMPRESSORA_QUE_NAO_EXISTE");
    EXPECT_EQ(findPrinter("IMPRESSORA_QUE_NAO_EXISTE"), "");
    EXPECT_FALSE(printDocument(RenderedDocument(), PrintOptions{}, &error));
}
