/*
 * Lays out ticket text on a grid of character cells and turns that grid into printer bytes, plain
 * text or drawn pages. Text is cleaned, and folded to ASCII if asked, before it is placed, so
 * widths are counted on the characters that land in the cells. Placement goes through lineAt,
 * which works on the last page and creates the page and its lines as they are needed. A
 * double-width character fills two cells, the second marked as a continuation that the outputs
 * skip or show as a blank. The output methods are const and read the cells afresh, so one grid can
 * be sent out in several forms.
 */
#include "platform/print/TextPrinter.h"

#include "platform/base/Win1252.h"

#include <stdexcept>

namespace pdv::print {

// With a width of zero or less the loop is skipped and the text comes back as one line. Empty text
// gives one empty line.
QStringList wrapWords(const QString &text, int columns)
{
    QStringList lines;
    QString rest = text;
    // The size check also keeps rest.at(columns) inside the string on the first step of the search
    // below.
    while (columns > 0 && rest.size() > columns) {
        // The last blank that leaves the line within the width.
        qsizetype cut = columns;
        // The search starts one past the width, so a word that ends exactly at the edge stays
        // whole: "abc def ghi" at 7 gives "abc def" and "ghi".
        while (cut > 0 && rest.at(cut) != QLatin1Char(' '))
            --cut;
        qsizetype end = cut;
        while (end > 0 && rest.at(end - 1) == QLatin1Char(' '))
            --end;
        if (end == 0) {
            // One word wider than the line (or only blanks before it).
            lines.append(rest.left(columns));
            rest = rest.mid(columns);
            continue;
        }
        lines.append(rest.left(end));
        // Every blank at the break is skipped, so the next line starts with a word. Text that
        // overflows with blanks alone leaves an empty last line: "abc  " at 3 gives "abc" and "".
        qsizetype next = cut;
        while (next < rest.size() && rest.at(next) == QLatin1Char(' '))
            ++next;
        rest = rest.mid(next);
    }
    lines.append(rest);
    return lines;
}


QString foldAccents(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 128) {
            out += c;
            continue;
        }
        // Handled before decomposition, which has no ASCII form for most of these; the acute
        // accent, for one, would come out as a blank. A few give two characters, so the result can
        // be longer than the input.
        switch (u) {
        case u'°': out += QLatin1Char('o'); continue;
        case u'ß': out += QLatin1String("ss"); continue;
        case u'Æ': out += QLatin1String("AE"); continue;
        case u'æ': out += QLatin1String("ae"); continue;
        case u'Ø': out += QLatin1Char('O'); continue;
        case u'ø': out += QLatin1Char('o'); continue;
        case u'×': out += QLatin1Char('x'); continue;
        case u'€': out += QLatin1Char('E'); continue;
        case u'–':
        case u'—': out += QLatin1Char('-'); continue;
        case u'‘':
        case u'’':
        case u'´': out += QLatin1Char('\''); continue;
        case u'“':
        case u'”': out += QLatin1Char('"'); continue;
        default: break;
        }
        QString plain;
        // Compatibility decomposition splits a letter from its accent: "ç" becomes "c" plus a
        // combining cedilla, and the filter below keeps the "c".
        const QString decomposed = QString(c).normalized(QString::NormalizationForm_KD);
        for (QChar d : decomposed) {
            if (d.unicode() < 128)
                plain += d;
        }
        out += plain.isEmpty() ? QStringLiteral("?") : plain;
    }
    return out;
}

TextPrinter::TextPrinter(int columns, int pageLength)
    : m_columns(std::max(1, columns)), m_pageLength(std::max(0, pageLength))
{
}

void TextPrinter::clear()
{
    m_pages.clear();
}

void TextPrinter::newPage()
{
    // The implicit first page is made real before the new one is added: called on an empty grid,
    // this leaves a blank page one and text goes to page two.
    if (m_pages.isEmpty())
        m_pages.append(Page());
    m_pages.append(Page());
}

TextPrinter::Line &TextPrinter::lineAt(int line)
{
    if (line < 1)
        throw std::out_of_range(QStringLiteral("Linha %1 inválida para impressão.").arg(line).toStdString());
    if (m_pageLength > 0 && line > m_pageLength)
        throw std::out_of_range(
            QStringLiteral("Linha %1 além do tamanho da página (%2 linhas).").arg(line).arg(m_pageLength).toStdString());
    if (m_pages.isEmpty())
        m_pages.append(Page());
    Page &page = m_pages.last();
    // Lines up to the requested one are created at full width, so print can index a cell after
    // checking the column alone.
    while (page.size() < line)
        page.append(Line(m_columns));
    return page[line - 1];
}

QString TextPrinter::prepared(const QString &text) const
{
    QString t = m_fold ? foldAccents(text) : text;
    // Control characters from data would reach the printer as commands.
    for (QChar &c : t) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    }
    return t;
}

void TextPrinter::print(int line, int column, const QString &text, TextStyle style)
{
    // The line is created even when the text is empty, so on a roll print(5, 1, "") makes the page
    // five lines long.
    Line &cells = lineAt(line);
    const QString t = prepared(text);
    int col = std::max(1, column) - 1;
    for (QChar c : t) {
        const int span = style.expanded ? 2 : 1;
        // A double-width character needs both of its columns: at column 48 of 48 it is dropped
        // whole, not halved.
        if (col + span > m_columns)
            break;
        cells[col] = Cell{c, style.bold, style.expanded, false};
        if (style.expanded)
            cells[col + 1] = Cell{QLatin1Char(' '), style.bold, true, true};
        col += span;
    }
}

void TextPrinter::printCentered(int line, const QString &text, TextStyle style, int centreColumn)
{
    // Measured on the prepared text, since folding can lengthen it; print gets the original and
    // prepares it itself.
    const int width = int(prepared(text).size()) * (style.expanded ? 2 : 1);
    int column;
    // Ten characters on 48 columns start at 20 and end at 29. An odd blank left over goes to the
    // right, and text wider than the line starts at column 1 and loses its end.
    if (centreColumn <= 0)
        column = (m_columns - width) / 2 + 1;
    else
        column = centreColumn - width / 2;
    print(line, std::max(1, column), text, style);
}

void TextPrinter::printRight(int line, int lastColumn, const QString &text, TextStyle style)
{
    // Five characters ending at column 48 start at 44. Text too wide for the space starts at
    // column 1 and runs past lastColumn.
    const int width = int(prepared(text).size()) * (style.expanded ? 2 : 1);
    print(line, std::max(1, lastColumn - width + 1), text, style);
}

int TextPrinter::lastLine(int page) const
{
    if (m_pages.isEmpty())
        return 0;
    // An index out of range, such as the default -1, means the last page.
    const Page &p = page < 0 || page >= m_pages.size() ? m_pages.last() : m_pages[page];
    for (int i = int(p.size()) - 1; i >= 0; --i) {
        for (const Cell &c : p[i]) {
            if (c.ch != QLatin1Char(' ') || c.cont)
                return i + 1;
        }
    }
    return 0;
}

QStringList TextPrinter::grid(int page) const
{
    QStringList out;
    if (page < 0 || page >= m_pages.size())
        return out;
    const Page &p = m_pages[page];
    // Unused lines of a fixed-length page come out as empty strings; a roll gives the lines
    // created so far.
    const int count = m_pageLength > 0 ? m_pageLength : int(p.size());
    for (int i = 0; i < count; ++i) {
        QString s;
        if (i < p.size()) {
            for (const Cell &c : p[i])
                s += c.cont ? QLatin1Char(' ') : c.ch;
        }
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        out.append(s);
    }
    return out;
}

QByteArray TextPrinter::escPos(const EscPosOptions &options) const
{
    QByteArray out;
    out += "\x1b\x40"; // ESC @: reset
    if (options.charset == EscPosCharset::Win1252)
        out += QByteArray("\x1b\x74\x10", 3); // ESC t 16: WPC1252
    auto encode = [&](QChar c) -> QByteArray {
        if (options.charset == EscPosCharset::Ascii)
            return foldAccents(QString(c)).toLatin1();
        return win1252::encode(QString(c));
    };
    bool bold = false, expanded = false;
    // Sends a switch when the style differs from the last one sent. ESC ! carries both attributes
    // in one byte, so a change in either resends both (bold and expanded is 0x28); the other mode
    // switches them separately.
    auto setStyle = [&](bool b, bool e) {
        if (options.expand == EscPosExpand::EscExclam) {
            if (b != bold || e != expanded) {
                out += "\x1b\x21";
                out += char((b ? 0x08 : 0) | (e ? 0x20 : 0));
            }
        } else {
            if (b != bold) {
                out += "\x1b\x45";
                out += char(b ? 1 : 0);
            }
            if (e != expanded) {
                out += "\x1d\x21";
                out += char(e ? 0x10 : 0);
            }
        }
        bold = b;
        expanded = e;
    };
    for (int p = 0; p < m_pages.size(); ++p) {
        const Page &page = m_pages[p];
        const int count = m_pageLength > 0 ? m_pageLength : int(page.size());
        for (int i = 0; i < count; ++i) {
            if (i < page.size()) {
                const Line &line = page[i];
                // Trailing blanks are not sent, but a continuation cell stops the trim, which
                // keeps an expanded blank.
                int last = int(line.size()) - 1;
                while (last >= 0 && line[last].ch == QLatin1Char(' ') && !line[last].cont)
                    --last;
                for (int c = 0; c <= last; ++c) {
                    const Cell &cell = line[c];
                    // The printer advances two columns by itself for an expanded character, so its
                    // second cell sends nothing.
                    if (cell.cont)
                        continue;
                    // Blanks carry no style: they need no switch.
                    if (cell.ch != QLatin1Char(' ') || cell.expanded)
                        setStyle(cell.bold, cell.expanded);
                    out += encode(cell.ch);
                }
                // Styles are switched off before the line feed, so the next line and the final
                // feed start plain.
                setStyle(false, false);
            }
            out += '\n';
        }
    }
    for (int i = 0; i < options.feedLines; ++i)
        out += '\n';
    // The length is given because the full cut ends in a zero byte, which would otherwise end the
    // string early.
    if (options.cut == EscPosCut::Full)
        out += QByteArray("\x1d\x56\x00", 3);
    else if (options.cut == EscPosCut::Partial)
        out += QByteArray("\x1d\x56\x01", 3);
    return out;
}

QByteArray TextPrinter::plainText() const
{
    QByteArray out;
    for (int p = 0; p < m_pages.size(); ++p) {
        if (p > 0 && m_pageLength > 0)
            out += '\f';
        const QStringList lines = grid(p);
        for (const QString &line : lines) {
            // Folded here as well, for text placed before folding was turned on.
            out += m_fold ? foldAccents(line).toLatin1() : win1252::encode(line);
            out += "\r\n";
        }
    }
    return out;
}

RenderedDocument TextPrinter::toDocument(double cpi, double lpi, double margin) const
{
    RenderedDocument doc;
    const double cw = 25.4 / (cpi > 0 ? cpi : 17);
    const double lh = 25.4 / (lpi > 0 ? lpi : 6);
    Font probe;
    probe.family = kMonoFont;
    probe.sizePt = 10;
    // Millimetres per character for one point of size: ten digits at 10 pt, divided by 100. If
    // they measured 21 mm, that is 0.21, and a 1.494 mm cell (17 cpi) needs about 7.1 pt.
    const double perPt = textWidthMm(probe, QStringLiteral("0000000000")) / 100.0;
    const double size = perPt > 0 ? cw / perPt : 8;
    for (int p = 0; p < m_pages.size(); ++p) {
        const Page &page = m_pages[p];
        // A roll ends at its last used line, with a height of at least one line when it is blank.
        const int count = m_pageLength > 0 ? m_pageLength : std::max(1, lastLine(p));
        RenderedPage out;
        out.size = QSizeF(m_columns * cw + 2 * margin, count * lh + 2 * margin);
        for (int i = 0; i < std::min<int>(count, int(page.size())); ++i) {
            const Line &line = page[i];
            int c = 0;
            while (c < line.size()) {
                const Cell &first = line[c];
                int end = c;
                QString text;
                // Gathers neighbouring cells of one style into a single item. The first cell
                // matches itself, so end always moves past c and the outer loop advances.
                while (end < line.size() && line[end].bold == first.bold && line[end].expanded == first.expanded) {
                    if (!line[end].cont)
                        text += line[end].ch;
                    ++end;
                }
                // Blanks around the run print nothing: the item starts at its
                // first character.
                int lead = 0;
                while (lead < text.size() && text[lead] == QLatin1Char(' '))
                    ++lead;
                int trail = 0;
                // The bound leaves out the leading blanks, so an all-blank run is not counted
                // twice and ends up as empty text, with no item.
                while (trail < text.size() - lead && text[text.size() - 1 - trail] == QLatin1Char(' '))
                    ++trail;
                const int span = first.expanded ? 2 : 1;
                // Counts of characters are turned back into cells: an expanded " AB " at cell 0
                // covers cells 0 to 7, and its item runs from 2 up to 6, four cells wide.
                const int start = c + lead * span;
                const int stop = end - trail * span;
                text = text.mid(lead, text.size() - lead - trail);
                if (!text.isEmpty()) {
                    RenderedItem item;
                    item.kind = ObjectKind::Text;
                    item.font.family = kMonoFont;
                    item.font.sizePt = size;
                    item.font.bold = first.bold;
                    item.font.stretch = first.expanded ? 200 : 100;
                    item.rect = QRectF(margin + start * cw, margin + i * lh, (stop - start) * cw, lh);
                    item.text = text;
                    item.lines = QStringList{text};
                    out.items.append(item);
                }
                c = end;
            }
        }
        doc.pages.append(out);
    }
    return doc;
}

}
