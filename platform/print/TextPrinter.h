#pragma once
// Character-grid printing for text tickets: text placed by line and column
// (from 1), bold and expanded (double width) attributes, pages of a fixed
// number of lines or one continuous roll. Output as ESC/POS bytes for
// thermal printers, as plain text, or as pages for the preview and for
// printers driven through Qt.

#include "platform/print/RenderedDocument.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace pdv::print {

// Accents and other letters outside ASCII reduced for printers without a
// code page: "Ação nº 5" -> "Acao no 5". Characters with no ASCII form
// become '?'.
QString foldAccents(const QString &text);

// A text broken into lines of at most `columns` characters, at the blanks
// between words; a word longer than a line is split where the line ends.
// Blanks at the break are dropped; a text that fits is returned as it is.
QStringList wrapWords(const QString &text, int columns);

struct TextStyle {
    bool bold = false;
    bool expanded = false; // double width: each character takes two columns
};

enum class EscPosExpand { GsExclam, EscExclam }; // GS ! 10h / ESC ! 20h
enum class EscPosCut { None, Full, Partial };    // GS V 0 / GS V 1
enum class EscPosCharset { Ascii, Win1252 };     // Ascii folds accents; Win1252 sends ESC t 16

struct EscPosOptions {
    EscPosExpand expand = EscPosExpand::GsExclam;
    EscPosCharset charset = EscPosCharset::Ascii;
    int feedLines = 4; // blank lines before the cut
    EscPosCut cut = EscPosCut::Partial;
};

class TextPrinter {
public:
    // pageLength 0: one continuous page that grows with the lines used.
    explicit TextPrinter(int columns = 48, int pageLength = 0);

    int columns() const { return m_columns; }
    int pageLength() const { return m_pageLength; }
    void setPageLength(int lines) { m_pageLength = lines; }
    // Fold accents in every output (printers without a usable code page).
    void setFoldAccents(bool fold) { m_fold = fold; }

    // Text from (line, column), both from 1 on the current page. Characters
    // past the last column are dropped. A line past a fixed page length is
    // an error (std::out_of_range with a message), as it would print on the
    // next form.
    void print(int line, int column, const QString &text, TextStyle style = {});
    // Centred on the whole line (centreColumn 0) or on the given column.
    void printCentered(int line, const QString &text, TextStyle style = {}, int centreColumn = 0);
    // Ending at lastColumn (right-aligned), for amounts.
    void printRight(int line, int lastColumn, const QString &text, TextStyle style = {});
    void newPage();
    void clear();

    int pageCount() const { return int(m_pages.size()); }
    // Lines used on the page (the last line with anything on it).
    int lastLine(int page = -1) const;

    // The page as text lines, right blanks trimmed; an expanded character is
    // followed by a blank in the column it covers. Fixed-length pages have
    // all their lines.
    QStringList grid(int page = 0) const;

    // ESC @, then each line with bold (ESC E 1/0) and expanded switches, LF
    // per line; pages of a fixed length are filled to their length; then the
    // feed and the cut.
    QByteArray escPos(const EscPosOptions &options = {}) const;
    // Plain text in Windows-1252 (or folded), CR LF per line, form feed
    // between fixed-length pages.
    QByteArray plainText() const;
    // Pages drawn in a monospace font, `cpi` characters per inch and `lpi`
    // lines per inch; roll pages when the page length is 0.
    RenderedDocument toDocument(double cpi = 17, double lpi = 6, double margin = 2) const;

private:
    struct Cell {
        QChar ch = QLatin1Char(' ');
        bool bold = false;
        bool expanded = false;
        bool cont = false; // second half of an expanded character
    };
    using Line = QList<Cell>;
    using Page = QList<Line>;

    Line &lineAt(int line);
    QString prepared(const QString &text) const;

    int m_columns;
    int m_pageLength;
    bool m_fold = false;
    QList<Page> m_pages;
};

}
