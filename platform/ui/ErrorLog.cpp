/*
 * Appends each error to a text file whose name is settled by the first write and kept until the
 * date or the folder changes. Nothing here locks, so callers on several threads must take turns,
 * as ExceptionGuard does with its mutex.
 */
#include "platform/ui/ErrorLog.h"

#include "platform/base/Win1252.h"
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFile>

ErrorLog::ErrorLog(QString folder) : m_folder(std::move(folder)) {}

void ErrorLog::setFolder(const QString &folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    // A new place starts a new file.
    m_stamp.clear();
    m_stampDate = QDate();
    m_currentFile.clear();
}

QString ErrorLog::folder() const
{
    return m_folder.isEmpty() ? AppPaths::errorLogFolder() : m_folder;
}

QString ErrorLog::currentFile() const { return m_currentFile; }

QString ErrorLog::stampFor(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("ddMMyyyyhhmmss"));
}

bool ErrorLog::write(const QString &caption, const QString &message, const QDateTime &now)
{
    const QString dir = folder();
    bool newFile = false;
    // Errors at 23:59:50 and 00:00:05 go to two files; a later one on that second day joins the
    // second file.
    if (m_stamp.isEmpty() || now.date() != m_stampDate) {
        m_stamp = stampFor(now);
        m_stampDate = now.date();
        newFile = true;
    }
    // Set before the disk is touched, so after a failure currentFile() still names the file that
    // was tried.
    m_currentFile = dir + QStringLiteral("/LogErro_") + m_stamp + QStringLiteral(".txt");

    QString text;
    if (newFile)
        text += QStringLiteral("Versão: %1\r\n").arg(Version);
    QString body = message;
    // Pairs go first: otherwise the "\r" step would make two line ends of each "\r\n".
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    text += now.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + QLatin1Char(' ') + caption + QStringLiteral("\r\n");
    text += body + QStringLiteral("\r\n");
    text += QStringLiteral("###\r\n");

    if (!QDir().mkpath(dir))
        return false;
    QFile file(m_currentFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = win1252::encode(text);
    return file.write(bytes) == bytes.size();
}
