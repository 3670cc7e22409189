#pragma once
// The daily error log: c:\temp\Log\LogErro_<stamp>.txt, kept under the
// data root (AppPaths::errorLogFolder()).
//
// A file is started at the first error of a run and at the first error of
// each new day; its name carries the digits of that moment's date and time
// (ddmmyyyyhhnnss). The file begins with "Versão: <number>" and every error
// adds three lines: date and time with the screen's caption, the message,
// "###". Windows-1252, CRLF. Writing never throws: a lost line must not
// turn one failure into two.

#include <QDate>
#include <QDateTime>
#include <QString>

class ErrorLog {
public:
    // The version number written on the first line of each file.
    static constexpr int Version = 5273;

    explicit ErrorLog(QString folder = QString());

    // Empty folder: AppPaths::errorLogFolder(), resolved at each write.
    void setFolder(const QString &folder);
    QString folder() const;

    // Appends one error. False when the file could not be written.
    bool write(const QString &caption, const QString &message,
               const QDateTime &now = QDateTime::currentDateTime());

    // Full name of the file the last write went to (empty before the first).
    QString currentFile() const;

    // "ddmmyyyyhhnnss", the file-name stamp for a moment.
    static QString stampFor(const QDateTime &moment);

private:
    QString m_folder;
    QString m_stamp;
    QDate m_stampDate;
    QString m_currentFile;
};
