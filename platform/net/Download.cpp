/*
 * Streams a GET answer into a QSaveFile and commits it only after the status and size checks pass.
 * While data arrives, the progress hook works out speed and remaining time, reports them and
 * passes a cancel request back to the HTTP client by returning false. Every exit before the commit
 * leaves the destination alone. The cancel flag and the last answer belong to the object and are
 * reset at the start of each download.
 */
#include "platform/net/Download.h"

#include "platform/base/Format.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>

namespace pdv::net {

Downloader::Result Downloader::toFile(const QString &url, const QString &destination, HttpRequest request)
{
    // A cancel() made before this point is forgotten; only one made during the transfer counts.
    m_cancel = false;
    // Cleared so that lastResponse() can't show the previous download's answer if this one throws.
    m_last = HttpResponse();
    const QFileInfo info(destination);
    if (!QDir().mkpath(info.absolutePath()))
        throw NetError(NetError::Kind::File, QStringLiteral("Não foi possível criar a pasta %1").arg(info.absolutePath()));

    // Written under a temporary name next to the destination and renamed
    // over it only when complete.
    QSaveFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly))
        throw NetError(NetError::Kind::File,
                       QStringLiteral("Não foi possível gravar %1: %2").arg(destination, file.errorString()));

    request.url = url;
    request.method = "GET";
    QElapsedTimer clock;
    clock.start();
    DownloadProgress last;
    // Replaces any progress hook the caller put in the request. It captures locals by reference,
    // so it must not be called after toFile() returns.
    request.progress = [&](qint64 received, qint64 total) {
        if (m_cancel)
            return false;
        DownloadProgress p;
        p.received = received;
        p.total = total;
        const double seconds = clock.elapsed() / 1000.0;
        p.bytesPerSecond = seconds > 0 ? received / seconds : 0;
        // With 3,000,000 of 10,000,000 bytes after 2 s, the speed is 1,500,000 and 4.67 s remain,
        // rounded to 5. Without a size or a speed the field stays at -1.
        if (total > 0 && p.bytesPerSecond > 0)
            p.secondsLeft = qint64((total - received) / p.bytesPerSecond + 0.5);
        last = p;
        // Recording the refusal in m_cancel lets the catch below tell a user's cancel from other
        // errors.
        if (m_progress && !m_progress(p))
            m_cancel = true;
        // Read again because the callback may have called cancel() and still returned true.
        return !m_cancel.load();
    };

    try {
        m_last = m_client.sendTo(std::move(request), [&](const char *data, size_t size) {
            return file.write(data, qint64(size)) == qint64(size);
        });
    } catch (const NetError &error) {
        file.cancelWriting();
        // A user's cancel is a normal result, not an error; a Cancelled error without the flag set
        // is rethrown.
        if (error.kind() == NetError::Kind::Cancelled && m_cancel)
            return Result::Cancelled;
        if (error.kind() == NetError::Kind::File)
            throw NetError(NetError::Kind::File,
                           QStringLiteral("Não foi possível gravar %1: %2").arg(destination, file.errorString()),
                           error.code(), error.httpStatus(), error.url(), error.libraryText());
        if (error.kind() == NetError::Kind::Truncated)
            throw NetError(NetError::Kind::Truncated,
                           QStringLiteral("O download de %1 ficou incompleto; o arquivo anterior foi mantido.").arg(error.url()),
                           error.code(), error.httpStatus(), error.url(), error.libraryText());
        throw;
    }
    if (!m_last.isSuccess()) {
        // Done before the throw, so an error page can never replace the destination.
        file.cancelWriting();
        requireSuccess(m_last, url);
    }
    // A server that announced a size and sent less is caught by libcurl; this
    // catches one that gave the size only through the progress figures.
    if (last.total > 0 && file.size() < last.total) {
        file.cancelWriting();
        throw NetError(NetError::Kind::Truncated,
                       QStringLiteral("O download de %1 ficou incompleto; o arquivo anterior foi mantido.").arg(url));
    }
    // The rename happens here, and it can still fail after a complete transfer.
    if (!file.commit())
        throw NetError(NetError::Kind::File,
                       QStringLiteral("Não foi possível gravar %1: %2").arg(destination, file.errorString()));
    if (m_progress) {
        DownloadProgress done = last;
        // The closing report takes the size on disk, and an unknown total becomes that size so the
        // display ends complete. The callback's answer is ignored, as the file is already in
        // place.
        done.received = QFileInfo(destination).size();
        if (done.total < 0)
            done.total = done.received;
        done.secondsLeft = 0;
        m_progress(done);
    }
    return Result::Finished;
}

QString Downloader::describe(const DownloadProgress &progress)
{
    // Unknown values of -1 are shown as zero. 3725 seconds become 01:02:05, and sizes are cut to
    // whole KB, so 2047 bytes show as 1.
    const qint64 seconds = qMax<qint64>(0, progress.secondsLeft);
    return FormatFloat(QStringLiteral("###,###,##0"), double(progress.received / 1024)) + QStringLiteral(" / ") +
           FormatFloat(QStringLiteral("###,###,##0"), double(qMax<qint64>(0, progress.total) / 1024)) +
           QStringLiteral(" KB  -  ") + FormatFloat(QStringLiteral("0.00"), progress.bytesPerSecond / 1024.0) +
           QStringLiteral(" KB/s  -  ") +
           QString::asprintf("%.2d:%.2d:%.2d", int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
}

}
