#pragma once
// Windows-style INI files: sections and keys compared without regard to case,
// Windows-1252 text (UTF-8 or UTF-16 with a byte-order mark are read and kept
// in their encoding), CRLF lines. A write changes only its own line and keeps
// comments, order and every other key; the new file replaces the old one in
// one rename, so a crash never leaves a truncated file behind.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace pdv::ini {

// A file that cannot be written. what() and message() carry a Portuguese
// text fit to show the user.
class IniError : public std::runtime_error {
public:
    explicit IniError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

class IniFile {
public:
    IniFile() = default;
    // Reads the file; a missing or unreadable file is an empty one.
    explicit IniFile(const QString &path);

    QString path() const { return m_path; }
    bool exists() const { return m_exists; }
    // False for a file that holds bytes no settings text has (a damaged
    // file): it reads as empty and is never written over.
    bool isText() const { return m_text; }
    // What to tell the user about such a file, naming it.
    QString damagedMessage() const;

    // As GetPrivateProfileString: blanks around the value are dropped and a
    // value enclosed in matching quotes loses them.
    QString value(const QString &section, const QString &key, const QString &def = QString()) const;
    bool hasKey(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // Changes the text only; save() writes it. Values are single-line: line
    // breaks become blanks so a value can never add keys to the file. Other
    // control characters are refused with IniError (the file is unchanged).
    void setValue(const QString &section, const QString &key, const QString &value);
    void removeKey(const QString &section, const QString &key);

    // Writes the whole text through a temporary file and a rename. Throws
    // IniError when the file or its folder cannot be written.
    void save() const;

    // The text as it would be saved.
    QString text() const;

private:
    struct Line {
        QString raw;
        QString section; // section this line belongs to (as written)
        QString key;     // empty for headers, comments and blank lines
        bool header = false;
    };
    int findHeader(const QString &section) const;
    int findKey(const QString &section, const QString &key) const;
    void parse(const QString &text);
    QString decodeText(const QByteArray &bytes);

    enum class Encoding { Win1252, Utf8Bom, Utf16Bom };
    QString m_path;
    bool m_exists = false;
    bool m_text = true;
    Encoding m_encoding = Encoding::Win1252;
    QList<Line> m_lines;
};

// One read: the value or def (also for a missing file).
QString readValue(const QString &path, const QString &section, const QString &key,
                  const QString &def = QString());

// One write: read, change, save. Throws IniError.
void writeValue(const QString &path, const QString &section, const QString &key, const QString &value);

}
