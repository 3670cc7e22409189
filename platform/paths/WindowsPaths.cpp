/*
 * Turns Windows-style paths into local ones. mapPath sorts a path by its beginning: drive, UNC and
 * backslash-rooted paths are rebuilt under the data root, slash-rooted ones stay where they are,
 * and relative ones start from a base folder. The result then goes through resolveCaseInsensitive,
 * which consults the file system for the spelling in use; a path that does not exist still comes
 * back as text.
 */
#include "platform/paths/WindowsPaths.h"

#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace pdv::paths {

namespace {

bool hasDrive(const QString &p)
{
    // isLetter also accepts accented letters, hence the limit to codes below 128.
    return p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter() && p.at(0).unicode() < 128;
}

bool isUnc(const QString &p)
{
    return p.startsWith(QLatin1String("\\\\")) || p.startsWith(QLatin1String("//"));
}

// Joins components under root; ".." drops the previous component but never
// goes above root.
QString joinUnder(const QString &root, const QStringList &parts)
{
    // For "a/../../b", "a" is kept and dropped, the second ".." finds nothing to drop, and the
    // result is root/b.
    QStringList kept;
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept << part;
    }
    QString out = root;
    for (const QString &k : kept)
        out += QLatin1Char('/') + k;
    return out;
}

QStringList splitWindows(const QString &p)
{
    QString s = p;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Skipping empty parts removes leading and doubled separators, so "\\srv\x" gives "srv" and
    // "x".
    return s.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

bool isWindowsAbsolute(const QString &path)
{
    const QString p = path.trimmed();
    return hasDrive(p) || isUnc(p);
}

// Walks the path name by name, keeping a spelling that exists and otherwise taking the first
// folder entry that differs only in case. With only "/d/temp" on disk, "/d/TEMP/x.ini" becomes
// "/d/temp/x.ini".
QString resolveCaseInsensitive(const QString &localPath)
{
    if (localPath.isEmpty())
        return localPath;
    if (QFileInfo::exists(localPath))
        return localPath;
    const bool absolute = localPath.startsWith(QLatin1Char('/'));
    const QStringList parts = localPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    // Once a name has no match nothing can exist below it, so the remaining names are copied as
    // given without listing folders.
    bool stillMatching = true;
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        QString chosen = part;
        if (stillMatching && part != QLatin1String(".") && part != QLatin1String("..")) {
            const QString folder = current.isEmpty() ? QStringLiteral(".") : current;
            const QString direct = (current.isEmpty() || current.endsWith(QLatin1Char('/')) ? current : current + QLatin1Char('/')) + part;
            if (!QFileInfo::exists(direct)) {
                QDir dir(folder);
                const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                bool found = false;
                for (const QString &e : entries) {
                    if (e.compare(part, Qt::CaseInsensitive) == 0) {
                        chosen = e;
                        found = true;
                        break;
                    }
                }
                if (!found)
                    stillMatching = false;
            }
        }
        if (current.isEmpty())
            current = chosen;
        else if (current.endsWith(QLatin1Char('/')))
            current += chosen;
        else
            current += QLatin1Char('/') + chosen;
    }
    // The split lost a final slash; it is put back here.
    if (localPath.endsWith(QLatin1Char('/')) && !current.endsWith(QLatin1Char('/')))
        current += QLatin1Char('/');
    return current;
}

QString mapPath(const QString &path, const QString &base)
{
    const QString p = path.trimmed();
    if (p.isEmpty())
        return p;
    const bool trailing = p.endsWith(QLatin1Char('\\')) || p.endsWith(QLatin1Char('/'));
    QString mapped;
    // The order matters: a UNC path also begins with a single slash or backslash, so it must be
    // tested before those two cases.
    if (hasDrive(p)) {
        // The drive letter is dropped, so "C:\temp" and "D:\temp" both become "temp" under the
        // data root.
        mapped = joinUnder(AppPaths::dataRoot(), splitWindows(p.mid(2)));
    } else if (isUnc(p)) {
        mapped = joinUnder(AppPaths::dataRoot() + QStringLiteral("/unc"), splitWindows(p));
    } else if (p.startsWith(QLatin1Char('/'))) {
        mapped = QDir::cleanPath(p);
    } else if (p.startsWith(QLatin1Char('\\'))) {
        // "\PAF_ZELKOR.QXT": the root of the current drive.
        mapped = joinUnder(AppPaths::dataRoot(), splitWindows(p));
    } else {
        const QString from = base.isEmpty() ? QDir::currentPath() : base;
        QString rel = p;
        rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
        mapped = QDir::cleanPath(from + QLatin1Char('/') + rel);
    }
    mapped = resolveCaseInsensitive(mapped);
    // Joining and cleaning drop a trailing separator. It is restored because folderOf would take
    // the last name for a file without it.
    if (trailing && !mapped.endsWith(QLatin1Char('/')))
        mapped += QLatin1Char('/');
    return mapped;
}

// The slash is kept: "/a/b.txt" gives "/a/", "/a/b/" comes back whole, and a bare name gives an
// empty string.
QString folderOf(const QString &localPath)
{
    const int slash = localPath.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : localPath.left(slash + 1);
}

}
