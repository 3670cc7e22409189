/*
 * Keeps an INI file as a list of lines, each with its raw text and the section and key it belongs
 * to, so an edit rewrites one line and leaves the others' text as read. The constructor decodes
 * the bytes, noting the encoding and whether the file is damaged, and parse() then builds the
 * list. Lookups scan that list from the top, and setValue() and removeKey() change it in memory
 * only. Nothing reaches the disk until save() joins the lines and encodes them as they were read.
 * readValue() and writeValue() wrap this cycle for a single key, loading the file anew at each
 * call.
 */
#include "platform/ini/IniFile.h"

#include "platform/base/Win1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace pdv::ini {

IniError::IniError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {

QString sectionOfHeader(const QString &trimmed)
{
    // "[name]" with anything after the closing bracket ignored.
    const int close = trimmed.indexOf(QLatin1Char(']'));
    // For "[Caixa] x" the bracket closes at 6, so mid(1, 5) gives "Caixa". A header with no
    // closing bracket takes the whole rest of the line as its name.
    return (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
}

QString oneLine(QString v)
{
    // The pair goes first: replacing CR and LF singly would turn one CR LF into two blanks.
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

// Bytes the reader takes as a damaged file (see decodeText).
bool hasControl(const QString &s)
{
    // CR and LF count as control characters here, so callers pass the text through oneLine()
    // first.
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != '\t' && u != '\f' && u != 0x1A)
            return true;
    }
    return false;
}

} // namespace

IniFile::IniFile(const QString &path) : m_path(path)
{
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        // Set only once the file opens, so an unreadable file also reports exists() as false.
        m_exists = true;
        parse(decodeText(f.readAll()));
    }
}

QString IniFile::decodeText(const QByteArray &bytes)
{
    // Notepad saves "UTF-8" with a byte-order mark and "Unicode" as UTF-16;
    // such a file is read in its own encoding and written back in it.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8Bom;
        return QString::fromUtf8(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE")) {
        m_encoding = Encoding::Utf16Bom;
        const QByteArray rest = bytes.mid(2);
        // The length is in 16-bit units, hence the division by two; an odd last byte is dropped.
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(rest.constData()), rest.size() / 2);
    }
    // Control bytes other than tab, line ends, form feed and the old end of
    // file mark never occur in a settings text: the file is damaged.
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f' && u != 0x1A) {
            // The empty text returned here yields no lines, so every lookup falls back to its
            // default; this flag is what later makes save() refuse.
            m_text = false;
            return QString();
        }
    }
    return win1252::decode(bytes);
}

QString IniFile::damagedMessage() const
{
    return QStringLiteral("O arquivo de configuração %1 está danificado (não é um texto de configuração): "
                          "as configurações dele não foram lidas.")
        .arg(QDir::toNativeSeparators(m_path));
}

void IniFile::parse(const QString &text)
{
    m_lines.clear();
    QString current;
    // CR LF, LF and a lone CR (old Mac files) all end a line.
    QStringList raw;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        raw.append(text.mid(inicio, i - inicio));
        // Steps over the LF of a CR LF pair, which would otherwise count as a second, blank line.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        inicio = i + 1;
    }
    // Keeps a last line that has no line end. A text that does end in one adds no extra blank
    // line, so repeated saves don't make the file grow.
    if (inicio < text.size())
        raw.append(text.mid(inicio));
    for (const QString &l : raw) {
        Line line;
        line.raw = l;
        const QString t = l.trimmed();
        if (t.startsWith(QLatin1Char('['))) {
            current = sectionOfHeader(t);
            line.header = true;
            line.section = current;
        } else {
            line.section = current;
            const int eq = t.indexOf(QLatin1Char('='));
            // Since the line is trimmed, an "=" past position 0 guarantees a name before it. "=5",
            // ";Porta=1" and text without "=" get no key, but stay in the list and are saved as
            // they were.
            if (!t.startsWith(QLatin1Char(';')) && eq > 0)
                line.key = t.left(eq).trimmed();
        }
        m_lines.append(line);
    }
}

int IniFile::findHeader(const QString &section) const
{
    // When a section name is repeated, the first header wins, so new keys go into that block.
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].header && m_lines[i].section.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int IniFile::findKey(const QString &section, const QString &key) const
{
    const QString k = key.trimmed();
    // Starts false, so keys above the first header are never matched. A section that appears twice
    // is searched in both places, and the first matching key wins.
    bool inSection = false;
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line &l = m_lines[i];
        if (l.header) {
            inSection = l.section.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (inSection && !l.key.isEmpty() && l.key.compare(k, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniFile::value(const QString &section, const QString &key, const QString &def) const
{
    const int i = findKey(section, key);
    if (i < 0)
        return def;
    const QString &raw = m_lines[i].raw;
    // Cuts at the first "=", so "a=b=c" reads as "b=c".
    QString v = raw.mid(raw.indexOf(QLatin1Char('=')) + 1).trimmed();
    // The size test keeps a lone quote from being taken as both ends. Only one pair is removed,
    // and blanks inside the quotes survive.
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\''))
        && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

bool IniFile::hasKey(const QString &section, const QString &key) const { return findKey(section, key) >= 0; }

QStringList IniFile::sections() const
{
    QStringList out;
    // A repeated section is listed once, spelled as in its first header.
    for (const Line &l : m_lines)
        if (l.header && !out.contains(l.section, Qt::CaseInsensitive))
            out << l.section;
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    bool inSection = false;
    for (const Line &l : m_lines) {
        if (l.header)
            inSection = l.section.compare(section, Qt::CaseInsensitive) == 0;
        else if (inSection && !l.key.isEmpty() && !out.contains(l.key, Qt::CaseInsensitive))
            out << l.key;
    }
    return out;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    // Cleaned before the lookup, so the names searched for are the ones that would be written.
    const QString k = oneLine(key).trimmed();
    const QString sec = oneLine(section).trimmed();
    // Written as given, such a character would make the next read take the
    // whole file for damaged and lose every other key with it.
    if (hasControl(k) || hasControl(sec) || hasControl(oneLine(value)))
        throw IniError(QStringLiteral("O valor de %1 na seção [%2] do arquivo de configuração %3 contém um caractere "
                                      "de controle: a alteração não foi gravada.")
                           .arg(k, sec, QDir::toNativeSeparators(m_path)));
    const QString text = k + QLatin1Char('=') + oneLine(value);
    const int i = findKey(sec, k);
    if (i >= 0) {
        // Keeps the key's spelling from the file but drops indentation and blanks around "=":
        // setting "porta" to COM2 over "  Porta = COM1" gives "Porta=COM2".
        m_lines[i].raw = m_lines[i].key + QLatin1Char('=') + oneLine(value);
        return;
    }
    Line line;
    line.raw = text;
    line.key = k;
    line.section = sec;
    const int h = findHeader(sec);
    // A new section goes at the end of the file, header first, because lookups only see keys that
    // follow their header.
    if (h < 0) {
        Line header;
        header.header = true;
        header.section = sec;
        header.raw = QLatin1Char('[') + sec + QLatin1Char(']');
        m_lines.append(header);
        m_lines.append(line);
        return;
    }
    // After the last key (or comment) of the section, before its trailing blank lines.
    int pos = h + 1;
    // With the header at 4, keys at 5 and 6, a blank line at 7 and the next header at 8, pos goes
    // from 5 to 6 to 7, so the new line lands before the blank one. An empty section gets it right
    // under its header.
    for (int j = h + 1; j < m_lines.size() && !m_lines[j].header; ++j)
        if (!m_lines[j].raw.trimmed().isEmpty())
            pos = j + 1;
    m_lines.insert(pos, line);
}

void IniFile::removeKey(const QString &section, const QString &key)
{
    // Removes the first match only; a duplicate further down then becomes the value that is read.
    const int i = findKey(section, key);
    if (i >= 0)
        m_lines.removeAt(i);
}

QString IniFile::text() const
{
    QString out;
    // Every line gets CR LF, the last one included, whatever line ends the file had.
    for (const Line &l : m_lines)
        out += l.raw + QLatin1String("\r\n");
    return out;
}

void IniFile::save() const
{
    const QFileInfo info(m_path);
    if (m_path.isEmpty())
        throw IniError(QStringLiteral("Nome de arquivo de configuração vazio."));
    // These checks come before the temporary file is opened, so each cause gets its own message
    // and the existing file is untouched.
    if (info.exists() && !info.isWritable())
        throw IniError(QStringLiteral("O arquivo de configuração %1 é somente leitura: a alteração não foi gravada.")
                           .arg(QDir::toNativeSeparators(m_path)));
    if (!QDir().mkpath(info.absolutePath()))
        throw IniError(QStringLiteral("Não foi possível criar a pasta %1 do arquivo de configuração.")
                           .arg(QDir::toNativeSeparators(info.absolutePath())));
    if (!m_text)
        // Saving would replace what is left of the file by one key.
        throw IniError(damagedMessage() + QStringLiteral(" A alteração não foi gravada."));
    QSaveFile f(m_path);
    QByteArray bytes;
    switch (m_encoding) {
    case Encoding::Win1252: bytes = win1252::encode(text()); break;
    case Encoding::Utf8Bom: bytes = "\xEF\xBB\xBF" + text().toUtf8(); break;
    case Encoding::Utf16Bom: {
        const QString t = text();
        // size() counts 16-bit units, so the byte length is twice that. The units are copied in
        // the machine's own order, which agrees with the FF FE mark on little-endian hosts.
        bytes = QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
        break;
    }
    }
    // The order matters: commit() runs only after a full write. On an earlier failure the
    // QSaveFile is destroyed uncommitted, which discards the temporary file.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw IniError(QStringLiteral("Não foi possível gravar o arquivo de configuração %1 (%2).")
                           .arg(QDir::toNativeSeparators(m_path), f.errorString()));
}

QString readValue(const QString &path, const QString &section, const QString &key, const QString &def)
{
    return IniFile(path).value(section, key, def);
}

void writeValue(const QString &path, const QString &section, const QString &key, const QString &value)
{
    QFile probe(path);
    // A missing file passes this test, so the first write creates it.
    if (probe.exists() && !probe.open(QIODevice::ReadOnly))
        // Saving a file we could not read would drop its other keys.
        throw IniError(QStringLiteral("Não foi possível ler o arquivo de configuração %1: a alteração não foi gravada.")
                           .arg(QDir::toNativeSeparators(path)));
    probe.close();
    IniFile ini(path);
    // The same value already there: nothing to rewrite (an empty key read
    // again and again must not rewrite the file each time).
    if (ini.hasKey(section, key) && ini.value(section, key) == value.trimmed())
        return;
    // May throw on a control character, in which case save() is not reached and the file stays as
    // it was.
    ini.setValue(section, key, value);
    ini.save();
}

}
