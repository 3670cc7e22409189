// Character-grid printing (grid, ESC/POS, plain text, pages) and raw output
// to files, devices and TCP printers.

#include <gtest/gtest.h>

#include "platform/print/RawOutput.h"
#include "platform/print/TextPrinter.h"

#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace pdv::print;

namespace {

// A 32-column ticket shared by the grid, ESC/POS and TCP tests, so a change here changes the bytes
// expected in all three. The first TextStyle flag comes out as bold, the second as double width.
TextPrinter sampleTicket()
{
    TextPrinter tp(32);
    // Four letters in 32 columns leave 28, so 14 blanks go before the text.
    tp.printCentered(1, "LOJA", TextStyle{true, false});
    tp.print(2, 1, "Item");
    // Column 32 is the last one the text fills: eight characters take 25 to 32, which leaves 20
    // blanks after "Item".
    tp.printRight(2, 32, "1.234,50");
    // Expanded letters take two columns each, so TOTAL counts as 10 and starts after (32 - 10) / 2
    // = 11 blanks.
    tp.printCentered(3, "TOTAL", TextStyle{true, true});
    tp.print(4, 1, QStringLiteral("Ação nº 5"));
    return tp;
}

// Takes ints so that 0x00 and values above 0x7f can be listed without casts or a literal that ends
// early.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b += char(v);
    return b;
}

} // namespace

TEST(TextPrinter, GridPlacesTextByLineAndColumn)
{
    const TextPrinter tp = sampleTicket();
    // Trailing blanks are dropped and an expanded letter shows as itself plus a blank. Accents
    // stay here; folding them belongs to the output formats.
    EXPECT_EQ(tp.grid(), (QStringList{
                             "              LOJA",
                             "Item                    1.234,50",
                             "           T O T A L",
                             QStringLiteral("Ação nº 5"),
                         }));
    EXPECT_EQ(tp.lastLine(), 4);

    TextPrinter cut(10);
    cut.print(1, 8, "ABCDEF");                           // past the last column: dropped
    cut.print(2, 9, "XY", TextStyle{false, true});       // half an expanded character does not print
    // The literal is split because "\x1bB" would be read as one longer hex escape. Each control
    // character becomes one blank, so later letters keep their columns.
    cut.print(3, 1, QStringLiteral("A\x1b" "B\nC"));     // control characters never reach the printer
    cut.printCentered(4, "ab", {}, 3);                   // centred on column 3
    EXPECT_EQ(cut.grid(), (QStringList{"       ABC", "        X", "A B C", " ab"}));
}

TEST(TextPrinter, EscPosBytesExact)
{
    const TextPrinter tp = sampleTicket();
    // ESC @ resets the printer, so no style is left over from an earlier job.
    QByteArray expected = bytes({0x1b, 0x40});
    // Bold goes on after the padding and off before the line feed, so the blanks and the next line
    // stay plain.
    expected += QByteArray(14, ' ') + bytes({0x1b, 0x45, 1}) + "LOJA" + bytes({0x1b, 0x45, 0}) + "\n";
    expected += "Item" + QByteArray(20, ' ') + "1.234,50\n";
    // GS ! 0x10 makes the printer double the width, so the letters go out without the blanks the
    // grid shows between them.
    expected += QByteArray(11, ' ') + bytes({0x1b, 0x45, 1, 0x1d, 0x21, 0x10}) + "TOTAL" +
                bytes({0x1b, 0x45, 0, 0x1d, 0x21, 0}) + "\n";
    expected += "Acao no 5\n";
    // With the default options four line feeds move the paper before the partial cut.
    expected += "\n\n\n\n" + bytes({0x1d, 0x56, 1});
    // Compared as hex so that a mismatch prints readable bytes.
    EXPECT_EQ(tp.escPos().toHex(' ').toStdString(), expected.toHex(' ').toStdString());

    EscPosOptions alt;
    alt.expand = EscPosExpand::EscExclam;
    alt.charset = EscPosCharset::Win1252;
    alt.feedLines = 0;
    alt.cut = EscPosCut::Full;
    // The Win1252 option adds an ESC t code page selection right after the reset.
    QByteArray expected2 = bytes({0x1b, 0x40, 0x1b, 0x74, 0x10});
    // ESC ! sets the whole mode in one byte: 0x08 is bold, 0x20 double width, 0x28 both, and 0
    // clears them together.
    expected2 += QByteArray(14, ' ') + bytes({0x1b, 0x21, 0x08}) + "LOJA" + bytes({0x1b, 0x21, 0}) + "\n";
    expected2 += "Item" + QByteArray(20, ' ') + "1.234,50\n";
    expected2 += QByteArray(11, ' ') + bytes({0x1b, 0x21, 0x28}) + "TOTAL" + bytes({0x1b, 0x21, 0}) + "\n";
    // With a code page the accents are kept, one byte for each letter.
    expected2 += "A" + bytes({0xe7, 0xe3}) + "o n" + bytes({0xba}) + " 5\n";
    expected2 += bytes({0x1d, 0x56, 0});
    EXPECT_EQ(tp.escPos(alt).toHex(' ').toStdString(), expected2.toHex(' ').toStdString());
}

TEST(TextPrinter, FixedPagesPlainTextAndLimits)
{
    // The second argument fixes the page at three lines: shorter pages are filled up, and a line
    // beyond it throws.
    TextPrinter tp(20, 3);
    tp.print(1, 1, QStringLiteral("Pág 1"));
    tp.newPage();
    tp.print(2, 3, "B");
    EXPECT_EQ(tp.pageCount(), 2);
    // Pages count from 0 here while lines and columns count from 1.
    EXPECT_EQ(tp.grid(1), (QStringList{"", "  B", ""}));
    // Every line ends in CR LF, and the form feed stands between pages, not after the last.
    EXPECT_EQ(tp.plainText(), QByteArray("P\xe1g 1\r\n\r\n\r\n\f\r\n  B\r\n\r\n"));
    // A line outside 1 to 3 throws, unlike a column past the edge, which is cut silently.
    EXPECT_THROW(tp.print(4, 1, "x"), std::out_of_range);
    EXPECT_THROW(tp.print(0, 1, "x"), std::out_of_range);

    // Folding happens on output, so it also applies to text printed before the switch.
    tp.setFoldAccents(true);
    EXPECT_TRUE(tp.plainText().startsWith("Pag 1\r\n"));
    EXPECT_EQ(foldAccents(QStringLiteral("ÁÉÍÓÚ âêô ãõ çÇ ü ª º °")), "AEIOU aeo ao cC u a o o");
}

TEST(TextPrinter, PreviewPagesFollowTheGrid)
{
    TextPrinter tp(40);
    tp.print(2, 11, "X");
    tp.print(3, 1, "NEGRITO", TextStyle{true, false});
    // 17 characters and 6 lines to the inch with a 2 mm margin on each side; hence the 25.4
    // divisions and the + 4 below.
    const RenderedDocument doc = tp.toDocument(17, 6, 2);
    ASSERT_EQ(doc.pageCount(), 1);
    const double cw = 25.4 / 17, lh = 25.4 / 6;
    EXPECT_NEAR(doc.pages[0].size.width(), 40 * cw + 4, 1e-9);
    EXPECT_NEAR(doc.pages[0].size.height(), 3 * lh + 4, 1e-9);
    // The empty first line yields no item.
    ASSERT_EQ(doc.pages[0].items.size(), 2);
    EXPECT_NEAR(doc.pages[0].items[0].rect.x(), 2 + 10 * cw, 1e-9);
    EXPECT_NEAR(doc.pages[0].items[0].rect.y(), 2 + lh, 1e-9);
    EXPECT_TRUE(doc.pages[0].items[1].font.bold);
    // The monospace font is sized so that a character takes one column.
    EXPECT_NEAR(textWidthMm(doc.pages[0].items[1].font, "NEGRITO"), 7 * cw, 0.05);
}

TEST(RawOutput, ParseDestinations)
{
    using K = RawDestination::Kind;
    // Without a scheme, a path under /dev/ is a device, another absolute path a file and a bare
    // name a queue. 9100 is the port whenever the text gives none, even for kinds that don't use
    // it.
    struct Case {
        const char *text;
        K kind;
        const char *target;
        quint16 port;
    } cases[] = {
        {"tcp://192.168.0.50", K::Tcp, "192.168.0.50", 9100},
        {"socket://printer.local:9101/", K::Tcp, "printer.local", 9101},
        {"cups:CAIXA01", K::CupsQueue, "CAIXA01", 9100},
        {"EPSON_TM20", K::CupsQueue, "EPSON_TM20", 9100},
        {"/dev/usb/lp0", K::Device, "/dev/usb/lp0", 9100},
        {"file:///tmp/gaveta.bin", K::File, "/tmp/gaveta.bin", 9100},
        {"/srv/pdv/gaveta.bin", K::File, "/srv/pdv/gaveta.bin", 9100},
        {"  ", K::None, "", 9100},
    };
    for (const Case &c : cases) {
        const RawDestination d = RawDestination::parse(c.text);
        EXPECT_EQ(d.kind, c.kind) << c.text;
        EXPECT_EQ(d.target, c.target) << c.text;
        EXPECT_EQ(d.port, c.port) << c.text;
    }
}

TEST(RawOutput, DrawerBytesReachAMappedFile)
{
    QTemporaryDir dir;
    // The "gaveta" folder does not exist yet, so the send has to create it.
    const QString path = dir.filePath("gaveta/CAIXA.bin");
    PrinterMap map;
    map.set("caixa", "file:" + path);
    // Only the share name after the host is looked up, and its case does not matter.
    const RawDestination d = map.resolve("\\\\localhost\\CAIXA");
    ASSERT_EQ(d.kind, RawDestination::Kind::File);
    // The 0x00 and the CR LF pair would reveal a send that stops at a null or translates line
    // ends.
    const QByteArray drawer = bytes({0x1b, 0x70, 0x00, 0x0d, 0x0a});
    QString error;
    ASSERT_TRUE(sendRaw(d, drawer, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), drawer);

    // An unmapped name is a print queue of that name.
    EXPECT_EQ(map.resolve("EPSON").kind, RawDestination::Kind::CupsQueue);
    EXPECT_EQ(map.resolve("EPSON").target, "EPSON");
    EXPECT_TRUE(sendRaw(RawDestination::parse("/dev/null"), drawer, &error)) << error.toStdString();
    EXPECT_FALSE(sendRaw(RawDestination(), drawer, &error));
    EXPECT_EQ(error, "Impressora não configurada.");
    EXPECT_FALSE(sendRaw(RawDestination::parse(dir.filePath("nao/existe") + "/"), drawer, &error));
    // A missing device must be an error, not a new ordinary file under /dev.
    EXPECT_FALSE(sendRaw(RawDestination::parse("/dev/nao_existe_lp9"), drawer, &error));
    EXPECT_TRUE(error.contains("/dev/nao_existe_lp9"));
    // Tried only where lp is absent, so the test never queues a real job.
    if (QStandardPaths::findExecutable("lp").isEmpty()) {
        EXPECT_FALSE(sendRaw(RawDestination::parse("cups:FILA"), drawer, &error));
        EXPECT_TRUE(error.startsWith("Comando lp não encontrado"));
    }
}

TEST(RawOutput, TcpPrinterReceivesExactBytes)
{
    QTcpServer server;
    // Port 0 lets the system pick a free port.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const QByteArray ticket = sampleTicket().escPos();
    QString error;
    // This can run on the server's own thread: the kernel completes the connection and buffers the
    // bytes before anyone accepts it.
    ASSERT_TRUE(sendRaw(RawDestination::parse(QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort())),
                        ticket, &error))
        << error.toStdString();
    ASSERT_TRUE(server.waitForNewConnection(5000));
    QTcpSocket *socket = server.nextPendingConnection();
    ASSERT_TRUE(socket);
    QByteArray received = socket->readAll();
    // TCP may hand over the ticket in pieces, so reading goes on until its full length has come.
    while (received.size() < ticket.size() && socket->waitForReadyRead(5000))
        received += socket->readAll();
    EXPECT_EQ(received, ticket);

    // Nobody listening: a clear failure, not a silent success.
    const quint16 port = server.serverPort();
    // The port was read first because a closed server reports 0.
    server.close();
    EXPECT_FALSE(sendRaw(RawDestination::parse(QStringLiteral("tcp://127.0.0.1:%1").arg(port)), ticket, &error, 2000));
    EXPECT_TRUE(error.contains(QStringLiteral("127.0.0.1:%1").arg(port))) << error.toStdString();
}

TEST(TextWrap, BreaksBetweenWordsAndSplitsOnlyWordsWiderThanTheLine)
{
    struct Case {
        const char *text;
        int columns;
        QStringList lines;
    };
    // The long word has 19 letters and splits into 8, 8 and 3; the remaining "AIS" then shares its
    // line with "fim", 7 columns in all. Empty text gives one empty line, not an empty list.
    const Case cases[] = {
        {"CABE INTEIRO", 12, {"CABE INTEIRO"}},
        {"UMA LINHA MAIOR QUE DEZ", 10, {"UMA LINHA", "MAIOR QUE", "DEZ"}},
        // The blank at the break goes; blanks inside a line stay.
        {"Dinheiro    10,00 Troco 2,00", 17, {"Dinheiro    10,00", "Troco 2,00"}},
        {"PALAVRAGRANDEDEMAIS fim", 8, {"PALAVRAG", "RANDEDEM", "AIS fim"}},
        {"", 5, {""}},
    };
    for (const Case &c : cases) {
        const QStringList got = pdv::print::wrapWords(QString::fromUtf8(c.text), c.columns);
        EXPECT_EQ(got, c.lines) << c.text << " -> " << got.join(QLatin1Char('|')).toStdString();
        for (const QString &l : got)
            EXPECT_LE(l.size(), c.columns) << c.text;
    }
}
