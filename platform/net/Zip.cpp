#include "platform/net/Zip.h"
#include "platform/net/NetError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <zip.h>

#include <filesystem>
#include <memory>

namespace pdv::net {

namespace {

struct ZipCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

NetError zipError(const QString &message) { return NetError(NetError::Kind::Zip, message); }

ZipPtr openArchive(const QString &archive)
{
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code);
    if (!z) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw zipError(QStringLiteral("Não foi possível abrir o arquivo compactado %1: %2").arg(archive, text));
    }
    return ZipPtr(z);
}

QStringList names(zip_t *z)
{
    QStringList result;
    const zip_int64_t count = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        result.append(name ? QString::fromUtf8(name) : QString());
    }
    return result;
}

// An entry must stay inside the destination: no root, no drive, no "..".
bool isSafe(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')))
        return false;
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(n).hasMatch())
        return false;
    for (const QString &part : n.split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return false;
    return true;
}

} // namespace

QStringList zipEntryNames(const QString &archive)
{
    ZipPtr z = openArchive(archive);
    return names(z.get());
}

QStringList extractZip(const QString &archive, const QString &folder, bool keepFolders)
{
    ZipPtr z = openArchive(archive);
    const QStringList entries = names(z.get());
    for (const QString &name : entries)
        if (!isSafe(name))
            throw zipError(QStringLiteral("O arquivo compactado %1 contém um caminho não permitido (\"%2\"). Nada foi extraído.")
                               .arg(QFileInfo(archive).fileName(), name));

    if (!QDir().mkpath(folder))
        throw zipError(QStringLiteral("Não foi possível criar a pasta %1").arg(folder));
    // Unpack beside the destination first, then move into place.
    QTemporaryDir staging(QDir(folder).absoluteFilePath(QStringLiteral(".descompactando-XXXXXX")));
    if (!staging.isValid())
        throw zipError(QStringLiteral("Não foi possível gravar na pasta %1").arg(folder));

    QList<QPair<QString, QString>> moves; // staged file -> relative target
    QStringList folders;                  // empty folders stored in the archive
    for (int i = 0; i < entries.size(); ++i) {
        QString name = entries[i];
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const bool isDir = name.endsWith(QLatin1Char('/'));
        QString relative = keepFolders ? name : name.section(QLatin1Char('/'), -1);
        while (relative.startsWith(QLatin1String("./")))
            relative = relative.mid(2);
        if (isDir) {
            if (keepFolders && !relative.isEmpty())
                folders.append(relative);
            continue;
        }
        if (relative.isEmpty() || relative == QLatin1String("."))
            continue;
        zip_file_t *entry = zip_fopen_index(z.get(), zip_uint64_t(i), 0);
        if (!entry)
            throw zipError(QStringLiteral("Não foi possível extrair %1 de %2: %3")
                               .arg(name, QFileInfo(archive).fileName(), QString::fromUtf8(zip_strerror(z.get()))));
        const QString staged = staging.filePath(QString::number(i));
        QFile out(staged);
        bool ok = out.open(QIODevice::WriteOnly);
        char buffer[65536];
        zip_int64_t got = 0;
        while (ok && (got = zip_fread(entry, buffer, sizeof buffer)) > 0)
            ok = out.write(buffer, got) == got;
        const QString entryError = got < 0 ? QString::fromUtf8(zip_error_strerror(zip_file_get_error(entry))) : out.errorString();
        zip_fclose(entry);
        out.close();
        if (!ok || got < 0)
            throw zipError(QStringLiteral("Não foi possível extrair %1 de %2: %3").arg(name, QFileInfo(archive).fileName(), entryError));
        moves.append({staged, relative});
    }

    for (const QString &relative : folders)
        QDir().mkpath(QDir(folder).absoluteFilePath(relative));
    for (const auto &move : moves) {
        const QString target = QDir(folder).absoluteFilePath(move.second);
        QDir().mkpath(QFileInfo(target).absolutePath());
        std::error_code ec;
        std::filesystem::rename(QFile::encodeName(move.first).toStdString(), QFile::encodeName(target).toStdString(), ec);
        if (ec)
            throw zipError(QStringLiteral("Não foi possível gravar %1: %2").arg(target, QString::fromStdString(ec.message())));
    }
    return entries;
}

void writeZip(const QString &archive, const QList<QPair<QString, QByteArray>> &entries)
{
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z)
        throw zipError(QStringLiteral("Não foi possível criar o arquivo compactado %1").arg(archive));
    for (const auto &entry : entries) {
        zip_source_t *source = zip_source_buffer(z, entry.second.constData(), zip_uint64_t(entry.second.size()), 0);
        if (!source || zip_file_add(z, entry.first.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (source)
                zip_source_free(source);
            const QString text = QString::fromUtf8(zip_strerror(z));
            zip_discard(z);
            throw zipError(QStringLiteral("Não foi possível criar o arquivo compactado %1: %2").arg(archive, text));
        }
    }
    if (zip_close(z) < 0) {
        const QString text = QString::fromUtf8(zip_strerror(z));
        zip_discard(z);
        throw zipError(QStringLiteral("Não foi possível criar o arquivo compactado %1: %2").arg(archive, text));
    }
}

}
