#pragma once
// Unzipping through libzip. Entries with absolute paths, drive letters or
// ".." are refused before anything is written, so an archive cannot place
// files outside the destination folder.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace pdv::net {

// Names of the entries stored in the archive, in archive order. Raises
// NetError (Zip) when the archive cannot be read.
QStringList zipEntryNames(const QString &archive);

// Extracts every entry into `folder` (created with its parents), overwriting
// existing files. With keepFolders false, the stored folder names are dropped
// and each file lands directly in `folder`. Everything is unpacked into a
// temporary folder first and moved into place only when the whole archive
// was read, so a refused or damaged archive leaves `folder` untouched.
// Returns the entry names (as zipEntryNames). Raises NetError (Zip) with a
// Portuguese message.
QStringList extractZip(const QString &archive, const QString &folder, bool keepFolders = true);

// Test and tool helper: writes a zip of the given (name, data) entries. Names
// are stored exactly as given (so tests can build unsafe archives).
void writeZip(const QString &archive, const QList<QPair<QString, QByteArray>> &entries);

}
