/*
 * Lists, unpacks and writes zip archives through libzip, reporting failures as NetError of kind
 * Zip. Extraction goes through stages: entry names are checked and turned into relative paths, the
 * contents are unpacked into a temporary tree near the destination, and that tree is compared with
 * what the destination already holds. Only then are folders created and files renamed into place,
 * with each completed step recorded so that a failure can be undone in reverse. The temporary
 * folder also holds the files being replaced, so it has to outlive the undo.
 */
#include "platform/net/Zip.h"
#include "platform/net/NetError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace pdv::net {

namespace {

// Discarding closes the archive without writing anything back, which suits archives opened for
// reading only.
struct ZipCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

NetError zipError(const QString &message) { return NetError(NetError::Kind::Zip, message); }

ZipPtr openArchive(const QString &archive)
{
    // When zip_open fails there is no archive to ask for the error, so its code is turned into
    // text through a temporary zip_error_t. The text is copied before zip_error_fini releases it.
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

// A position in this list is also the entry's index in the archive, and extractZip opens entries
// by it. An unreadable name therefore keeps its place as an empty string, which isSafe then
// refuses.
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
    // Backslashes count as separators too, otherwise "..\x" would pass as a single harmless part.
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')))
        return false;
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(n).hasMatch())
        return false;
    // Whole parts are compared: "a/../b" is refused, while "a..b" is an ordinary name.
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

namespace {

// Undoes a partial move into the destination, newest step first.
class Desfazer {
public:
    void pastaCriada(const QString &pasta) { m_passos.append({Passo::Pasta, pasta, {}}); }
    void arquivoMovido(const QString &destino, const QString &copiaAnterior)
    {
        m_passos.append({Passo::Arquivo, destino, copiaAnterior});
    }
    void executar()
    {
        // Newest first, because rmdir removes only empty folders: after creating a and a/b and
        // moving in a/b/f, the undo takes f, then b, then a.
        for (auto it = m_passos.crbegin(); it != m_passos.crend(); ++it) {
            if (it->tipo == Passo::Pasta) {
                QDir().rmdir(it->caminho);
            } else {
                // The new file goes first, since QFile::rename does not overwrite an existing one.
                QFile::remove(it->caminho);
                if (!it->anterior.isEmpty())
                    QFile::rename(it->anterior, it->caminho);
            }
        }
        m_passos.clear();
    }

private:
    struct Passo {
        enum Tipo { Pasta, Arquivo } tipo;
        QString caminho;
        // Where the replaced file was put aside; empty when the destination had none.
        QString anterior;
    };
    QList<Passo> m_passos;
};

// A plain rename with no fallback to copying, so it fails between file systems. `erro` is written
// only on failure.
bool renomear(const QString &de, const QString &para, QString &erro)
{
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(de).toStdString(), QFile::encodeName(para).toStdString(), ec);
    if (ec)
        erro = QString::fromStdString(ec.message());
    return !ec;
}

} // namespace

QStringList extractZip(const QString &archive, const QString &folder, bool keepFolders)
{
    ZipPtr z = openArchive(archive);
    const QStringList entries = names(z.get());
    const QString nomeArquivo = QFileInfo(archive).fileName();
    for (const QString &name : entries)
        if (!isSafe(name))
            throw zipError(QStringLiteral("O arquivo compactado %1 contém um caminho não permitido (\"%2\"). Nada foi extraído.")
                               .arg(nomeArquivo, name));

    // Where each entry goes, checked before anything is written: "pasta/."
    // or "a//b" name no file.
    struct Item {
        // Index in the archive, not in `itens`, which leaves some entries out.
        int indice;
        QString relativo;
        bool pasta;
    };
    QList<Item> itens;
    for (int i = 0; i < entries.size(); ++i) {
        QString name = entries[i];
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // "./a/b" becomes "a/b". A bare "./" becomes empty and is skipped below, as it names the
        // destination itself.
        while (name.startsWith(QLatin1String("./")))
            name = name.mid(2);
        const bool isDir = name.endsWith(QLatin1Char('/'));
        if (isDir)
            name.chop(1);
        if (name.isEmpty())
            continue;
        // An empty part also catches a doubled final slash: "a//" loses one above and splits into
        // "a" and "".
        const QStringList partes = name.split(QLatin1Char('/'));
        if (partes.contains(QString()) || partes.contains(QStringLiteral(".")))
            throw zipError(QStringLiteral("O arquivo compactado %1 contém um nome de entrada inválido (\"%2\"). Nada foi extraído.")
                               .arg(nomeArquivo, entries[i]));
        if (isDir && !keepFolders)
            continue;
        // Without folders, "docs/a.txt" and "img/a.txt" both become "a.txt"; the later one in the
        // archive wins.
        itens.append({i, keepFolders ? name : partes.last(), isDir});
    }

    // Unpack beside the destination, into a tree of its own; the
    // destination changes only once every entry was written there.
    const QString destino = QDir::cleanPath(QDir(folder).absolutePath());
    // Climbs to the nearest path that exists; the root, being its own parent, ends the loop. With
    // only /d present, /d/x/y gives /d.
    QString existente = destino;
    while (!QFileInfo::exists(existente) && QFileInfo(existente).absolutePath() != existente)
        existente = QFileInfo(existente).absolutePath();
    if (!QFileInfo(existente).isDir())
        throw zipError(QStringLiteral("Não foi possível criar a pasta %1: %2 não é uma pasta").arg(folder, existente));
    // Staying close to the destination normally keeps both on one file system, which the renames
    // need.
    const QString lado = existente == destino ? QFileInfo(destino).absolutePath() : existente;
    const QString modelo = QStringLiteral("/.%1-descompactando-XXXXXX").arg(QFileInfo(destino).fileName());
    // Its destructor deletes the folder with all it holds, on success and on an exception alike.
    // If the parent of an existing destination cannot be written, the destination itself is tried
    // next.
    auto staging = std::make_unique<QTemporaryDir>(lado + modelo);
    if (!staging->isValid() && existente == destino)
        staging = std::make_unique<QTemporaryDir>(destino + modelo);
    if (!staging->isValid())
        throw zipError(QStringLiteral("Não foi possível gravar na pasta %1").arg(folder));
    const QString arvore = staging->filePath(QStringLiteral("arvore"));
    // Replaced files wait here, apart from the tree, so their numbered names cannot meet an
    // entry's name.
    const QString anteriores = staging->filePath(QStringLiteral("anteriores"));
    QDir().mkpath(arvore);
    QDir().mkpath(anteriores);
    const auto conflito = [&](const QString &relativo) {
        return zipError(QStringLiteral("O arquivo compactado %1 tem entradas em conflito (\"%2\" é ao mesmo tempo pasta e arquivo). Nada foi extraído.")
                            .arg(nomeArquivo, relativo));
    };

    QStringList pastas;   // relative, in archive order
    QStringList arquivos; // relative, each once
    for (const Item &item : itens) {
        const QString alvo = arvore + QLatin1Char('/') + item.relativo;
        if (item.pasta) {
            if (!QDir().mkpath(alvo))
                throw conflito(item.relativo);
            pastas.append(item.relativo);
            continue;
        }
        const QString pai = QFileInfo(alvo).absolutePath();
        // Catches both orders: after a file "a", the parent of "a/b" cannot be made; after "a/b",
        // the name "a" is already a folder.
        if (!QDir().mkpath(pai) || QFileInfo(alvo).isDir())
            throw conflito(item.relativo);
        // Opened by index, so that entries sharing a name are each read as themselves.
        zip_file_t *entry = zip_fopen_index(z.get(), zip_uint64_t(item.indice), 0);
        if (!entry)
            throw zipError(QStringLiteral("Não foi possível extrair %1 de %2: %3")
                               .arg(entries[item.indice], nomeArquivo, QString::fromUtf8(zip_strerror(z.get()))));
        QFile out(alvo);
        bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        char buffer[65536];
        // Starts at zero so that a failed open, which skips the loop, is not taken for a read
        // error below.
        zip_int64_t got = 0;
        while (ok && (got = zip_fread(entry, buffer, sizeof buffer)) > 0)
            ok = out.write(buffer, got) == got;
        // Taken before zip_fclose, because the error belongs to the open entry.
        const QString entryError = got < 0 ? QString::fromUtf8(zip_error_strerror(zip_file_get_error(entry))) : out.errorString();
        zip_fclose(entry);
        out.close();
        if (!ok || got < 0)
            throw zipError(QStringLiteral("Não foi possível extrair %1 de %2: %3").arg(entries[item.indice], nomeArquivo, entryError));
        // A repeated name is listed once: the tree holds a single file for it, and a second move
        // would find nothing.
        if (!arquivos.contains(item.relativo))
            arquivos.append(item.relativo);
    }
    // A folder entry and a file of the same name: the file won in the tree.
    for (const QString &relativo : pastas)
        if (!QFileInfo(arvore + QLatin1Char('/') + relativo).isDir())
            throw conflito(relativo);

    // What the destination already holds must not clash with the tree.
    const auto destinoDe = [&](const QString &relativo) { return destino + QLatin1Char('/') + relativo; };
    // Read from the tree rather than from `pastas`, to include folders known only through a file's
    // path, such as "a" in "a/b.txt".
    QStringList pastasArvore;
    QDirIterator it(arvore, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        pastasArvore.append(QDir(arvore).relativeFilePath(it.next()));
    std::sort(pastasArvore.begin(), pastasArvore.end()); // parents first
    for (const QString &relativo : pastasArvore) {
        const QFileInfo d(destinoDe(relativo));
        if (d.exists() && !d.isDir())
            throw zipError(QStringLiteral("Não foi possível extrair %1: já existe um arquivo %2 onde o arquivo compactado tem uma pasta. Nada foi extraído.")
                               .arg(nomeArquivo, d.filePath()));
    }
    // Without this check the move below would put a whole existing folder aside as if it were a
    // file, and it would vanish with the temporary folder.
    for (const QString &relativo : arquivos) {
        const QFileInfo d(destinoDe(relativo));
        if (d.isDir())
            throw zipError(QStringLiteral("Não foi possível extrair %1: já existe uma pasta %2 onde o arquivo compactado tem um arquivo. Nada foi extraído.")
                               .arg(nomeArquivo, d.filePath()));
    }

    Desfazer desfazer;
    QString erro;
    try {
        QStringList criar;
        // Missing parents, outermost first: for /d/x/y with only /d present, the list gets /d/x
        // and then /d/x/y.
        for (QString p = destino; p != existente; p = QFileInfo(p).absolutePath())
            criar.prepend(p);
        for (const QString &relativo : pastasArvore)
            criar.append(destinoDe(relativo));
        for (const QString &p : criar) {
            if (QFileInfo(p).isDir())
                continue;
            // One level at a time, so that each folder made has its own undo step. Folders that
            // already existed are skipped and never removed by the undo.
            if (!QDir().mkdir(p))
                throw zipError(QStringLiteral("Não foi possível criar a pasta %1").arg(p));
            desfazer.pastaCriada(p);
        }
        int n = 0;
        for (const QString &relativo : arquivos) {
            const QString alvo = destinoDe(relativo);
            QString copia;
            // exists() follows links and reports a dangling one as absent, hence the second test.
            // The rename moves the link, not its target.
            if (QFileInfo::exists(alvo) || QFileInfo(alvo).isSymLink()) {
                copia = anteriores + QLatin1Char('/') + QString::number(n++);
                if (!renomear(alvo, copia, erro))
                    throw zipError(QStringLiteral("Não foi possível gravar %1: %2").arg(alvo, erro));
            }
            if (!renomear(arvore + QLatin1Char('/') + relativo, alvo, erro)) {
                // This file has no undo step yet, so its previous copy is put back here; the catch
                // below handles the earlier ones.
                if (!copia.isEmpty())
                    QFile::rename(copia, alvo);
                throw zipError(QStringLiteral("Não foi possível gravar %1: %2").arg(alvo, erro));
            }
            desfazer.arquivoMovido(alvo, copia);
        }
    } catch (...) {
        // Must run while `staging` is alive, as the previous files are still inside it.
        desfazer.executar();
        throw;
    }
    // Names as stored, including folder entries and those skipped above.
    return entries;
}

void writeZip(const QString &archive, const QList<QPair<QString, QByteArray>> &entries)
{
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z)
        throw zipError(QStringLiteral("Não foi possível criar o arquivo compactado %1").arg(archive));
    for (const auto &entry : entries) {
        // The zero means libzip neither copies nor frees the data, so `entries` must stay alive
        // until zip_close, which reads it.
        zip_source_t *source = zip_source_buffer(z, entry.second.constData(), zip_uint64_t(entry.second.size()), 0);
        // On success the archive takes over the source; on failure it is still ours to free. A
        // repeated name replaces the earlier entry.
        if (!source || zip_file_add(z, entry.first.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (source)
                zip_source_free(source);
            const QString text = QString::fromUtf8(zip_strerror(z));
            zip_discard(z);
            throw zipError(QStringLiteral("Não foi possível criar o arquivo compactado %1: %2").arg(archive, text));
        }
    }
    // The file is written here. A failed close leaves the archive open, so it still has to be
    // discarded, after its error text is read.
    if (zip_close(z) < 0) {
        const QString text = QString::fromUtf8(zip_strerror(z));
        zip_discard(z);
        throw zipError(QStringLiteral("Não foi possível criar o arquivo compactado %1: %2").arg(archive, text));
    }
}

}
