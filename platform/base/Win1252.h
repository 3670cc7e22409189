#pragma once
// Windows-1252, the text encoding of the database and of the INI files.

#include <QByteArray>
#include <QString>

namespace win1252 {
QString decode(const char *data, qsizetype size);
inline QString decode(const QByteArray &bytes) { return decode(bytes.constData(), bytes.size()); }
// Characters outside the code page become '?', as Windows' own conversion does.
QByteArray encode(const QString &text);
// True when every character of the text has a Windows-1252 code.
bool canEncode(const QString &text);
}
