// Reading MIME messages back in tests: headers unfolded, multiparts split,
// base64 and quoted-printable undone, RFC 2047 words decoded.

#include "tests/support/net/TestServers.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace pdv::testnet {

namespace {

// Turns the raw bytes of a message into a tree of parts that tests can compare. parseMime hands
// the bytes to parsePart, which splits head from body, stores the headers and calls itself on each
// piece of a multipart; other parts get their transfer encoding undone. mimeLeaves flattens the
// tree in document order. Headers are kept as sent, so encoded words in them need a separate pass
// through decodeHeaderWords. Header lookup ignores case, takes the first match and gives an empty
// array when there is none.
QByteArray headerOf(const HeaderList &headers, const QByteArray &name)
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

// Works on bytes, not characters: "=C3=A9" gives the two bytes C3 A9, and the charset is the
// caller's concern. An '=' with no hex number after it is kept as it stands.
QByteArray decodeQuotedPrintable(const QByteArray &in)
{
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '=' && i + 1 < in.size()) {
            if (in[i + 1] == '\r' || in[i + 1] == '\n') { // soft break
                // The loop's own ++i takes the last step, so CRLF needs 2 here and a single break
                // character 1.
                i += (in[i + 1] == '\r' && i + 2 < in.size() && in[i + 2] == '\n') ? 2 : 1;
                continue;
            }
            bool ok = false;
            const int v = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += char(v);
                i += 2;
                continue;
            }
        }
        out += in[i];
    }
    return out;
}

// Group 1 is the whole value and group 2 the inside of the quotes: boundary="abc" gives abc,
// charset=utf-8 gives utf-8. The name goes into the pattern unescaped, so it must be plain
// letters.
QByteArray param(const QByteArray &value, const QByteArray &name)
{
    const QRegularExpression re(QStringLiteral("%1\\s*=\\s*(\"([^\"]*)\"|[^;\\s]+)").arg(QString::fromLatin1(name)),
                                QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(QString::fromLatin1(value));
    if (!m.hasMatch())
        return {};
    return (m.captured(2).isEmpty() ? m.captured(1) : m.captured(2)).toLatin1();
}

MimePart parsePart(const QByteArray &raw)
{
    MimePart part;
    // The first blank line ends the head, with CRLF tried before bare LF. Without one, everything
    // is head and the body stays empty.
    qsizetype split = raw.indexOf("\r\n\r\n");
    qsizetype sepLen = 4;
    if (split < 0) {
        split = raw.indexOf("\n\n");
        sepLen = 2;
    }
    const QByteArray head = split < 0 ? raw : raw.left(split);
    const QByteArray body = split < 0 ? QByteArray() : raw.mid(split + sepLen);
    QByteArray current;
    // A header is stored only when the next one begins, because folded lines may still extend it.
    // The last one therefore needs the append after the loop.
    for (QByteArray line : head.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
            current += line; // folded: the break goes, the blank stays
            continue;
        }
        if (!current.isEmpty()) {
            const int colon = current.indexOf(':');
            part.headers.append({current.left(colon).trimmed(), current.mid(colon + 1).trimmed()});
        }
        current = line;
    }
    if (!current.isEmpty()) {
        const int colon = current.indexOf(':');
        part.headers.append({current.left(colon).trimmed(), current.mid(colon + 1).trimmed()});
    }

    const QByteArray type = part.header("Content-Type");
    if (type.toLower().startsWith("multipart/")) {
        const QByteArray boundary = "--" + param(type, "boundary");
        qsizetype pos = body.indexOf(boundary);
        while (pos >= 0) {
            qsizetype start = pos + boundary.size();
            // Two dashes right after the boundary mark the end of the multipart.
            if (body.mid(start, 2) == "--")
                break;
            start = body.indexOf('\n', start) + 1;
            // The CRLF before a boundary belongs to the delimiter, so it is searched for with it
            // and stays out of the part's body.
            qsizetype next = body.indexOf("\r\n" + boundary, start);
            if (next < 0)
                break;
            part.parts.append(parsePart(body.mid(start, next - start)));
            // Skips the CRLF, so that pos stands on the boundary again, as the loop expects.
            pos = next + 2;
        }
        return part;
    }
    const QByteArray encoding = part.header("Content-Transfer-Encoding").toLower();
    if (encoding == "base64")
        part.body = QByteArray::fromBase64(QByteArray(body).replace("\r", "").replace("\n", ""));
    else if (encoding == "quoted-printable")
        part.body = decodeQuotedPrintable(body);
    else
        part.body = body;
    return part;
}

void collect(const MimePart &part, QList<MimePart> &out)
{
    // A multipart in which no part was found counts as a leaf too.
    if (part.parts.isEmpty()) {
        out.append(part);
        return;
    }
    for (const MimePart &child : part.parts)
        collect(child, out);
}

} // namespace

QByteArray MimePart::header(const QByteArray &name) const { return headerOf(headers, name); }

QByteArray MimePart::contentType() const
{
    return header("Content-Type").split(';').value(0).trimmed().toLower();
}

MimePart parseMime(const QByteArray &message) { return parsePart(message); }

QList<MimePart> mimeLeaves(const MimePart &root)
{
    QList<MimePart> out;
    collect(root, out);
    return out;
}

QString decodeHeaderWords(const QByteArray &value)
{
    static const QRegularExpression word(QStringLiteral("=\\?([^?]+)\\?([bBqQ])\\?([^?]*)\\?="));
    const QString text = QString::fromLatin1(value);
    QString out;
    qsizetype last = 0;
    // Stays false only up to the first encoded word, so blanks before that word are kept.
    bool previousWasWord = false;
    auto it = word.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString between = text.mid(last, m.capturedStart() - last);
        // Blanks between two encoded words are not part of the text.
        if (!(previousWasWord && between.trimmed().isEmpty()))
            out += between;
        // In the Q form '_' is a blank; it is replaced before the escapes are undone, so that
        // "=5F" still yields a real underscore. "Caf=C3=A9_1" in UTF-8 becomes "Café 1".
        QByteArray bytes = m.captured(3).toLatin1();
        if (m.captured(2).toUpper() == QLatin1String("B"))
            bytes = QByteArray::fromBase64(bytes);
        else
            bytes = decodeQuotedPrintable(bytes.replace('_', ' '));
        // A charset the decoder does not know is read as UTF-8.
        QStringDecoder decoder(m.captured(1).toLatin1().constData());
        out += decoder.isValid() ? decoder.decode(bytes) : QString::fromUtf8(bytes);
        last = m.capturedEnd();
        previousWasWord = true;
    }
    out += text.mid(last);
    return out;
}

}
