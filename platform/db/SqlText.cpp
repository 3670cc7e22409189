/*
 * Rewrites named parameters as the engine's "?" markers in one forward pass, and records which
 * name each marker stands for. Literals, quoted identifiers and comments are copied unchanged, so
 * a ":" or "?" inside them is not taken for a parameter.
 */
#include "platform/db/SqlText.h"

namespace pdv::db {

namespace {
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}
}

// "A = :X AND B = :x AND C = ?" gives the names {"X", "?1"} and the positions {0, 0, 1}: one value
// for X fills two markers.
ParsedSql parseSql(const QString &sql)
{
    ParsedSql out;
    out.positional.reserve(sql.size());
    const qsizetype n = sql.size();
    int anonymous = 0;
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // Literal or quoted identifier: copied as it is, doubled quotes included.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out.positional += QStringView(sql).mid(i, std::min(j + 1, n) - i);
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            out.positional += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out.positional += QStringView(sql).mid(i, j - i);
            // Like a literal, an unclosed comment is copied up to the end of the text.
            i = j;
        } else if (c == u':' && i + 1 < n && isNameChar(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1).toUpper();
            int idx = int(out.names.indexOf(name));
            if (idx < 0) {
                idx = int(out.names.size());
                out.names << name;
            }
            out.positions << idx;
            out.positional += QLatin1Char('?');
            i = j;
        } else if (c == u'?') {
            // A bare marker is a parameter known by its number only.
            const QString name = QStringLiteral("?%1").arg(++anonymous);
            // The position is taken before the name is appended, so it is that name's index. The
            // "?" in the name keeps it apart from ":1", since isNameChar refuses that character.
            out.positions << int(out.names.size());
            out.names << name;
            out.positional += QLatin1Char('?');
            ++i;
        } else {
            out.positional += c;
            ++i;
        }
    }
    // One trailing ";" is allowed: statements kept as text (the schema
    // commands of the upgrade) end with one.
    QString &p = out.positional;
    // Only a final ";" causes a cut, which also drops the blanks after it; other text keeps its
    // trailing blanks.
    qsizetype end = p.size();
    while (end > 0 && p[end - 1].isSpace())
        --end;
    if (end > 0 && p[end - 1] == u';')
        p.truncate(end - 1);
    return out;
}

}
