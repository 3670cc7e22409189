/*
 * Reads and writes INI settings by section and key, either in a list held in memory or through
 * pdv::ini::IniFile. The integer and boolean helpers are built on the virtual ReadString and
 * WriteString, so both kinds of storage follow the same number rules. In memory, parsing fills an
 * ordered list of sections, secao finds one by name, and Text turns the list back into lines. The
 * file variant passes its work to the IniFile it owns.
 */
#include "fiscal/services/VUZoIni.h"

#include <QFile>

#include "platform/ini/IniFile.h"

int TVUZoCustomIni::ReadInteger(const QString &Section, const QString &Ident, int Default) const
{
    bool ok = false;
    // A missing key arrives as empty text, which toInt refuses just as it refuses "12a" or a
    // number too large for int.
    const int v = ReadString(Section, Ident, QString()).trimmed().toInt(&ok);
    return ok ? v : Default;
}

void TVUZoCustomIni::WriteInteger(const QString &Section, const QString &Ident, int Value)
{
    WriteString(Section, Ident, QString::number(Value));
}

bool TVUZoCustomIni::ReadBool(const QString &Section, const QString &Ident, bool Default) const
{
    // Default travels as 1 or 0, so the text "true" is not a number and gives Default, while "-1"
    // reads as true.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TVUZoCustomIni::WriteBool(const QString &Section, const QString &Ident, bool Value)
{
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

// ---------------------------------------------------------------------------

void TVUZoMemIni::SetStrings(const QStringList &Linhas)
{
    m_secoes.clear();
    Secao *atual = nullptr;
    for (const QString &bruta : Linhas) {
        const QString linha = bruta.trimmed();
        if (linha.isEmpty() || linha.startsWith(u';'))
            continue;
        if (linha.startsWith(u'[') && linha.endsWith(u']')) {
            const QString nome = linha.mid(1, linha.size() - 2).trimmed();
            // A header seen before reopens its section, so keys under a second [NFe] join the
            // first list.
            atual = secao(nome);
            if (!atual) {
                m_secoes.append(Secao{nome, {}});
                // Taken after the append, which may move the elements and leave older pointers
                // dangling.
                atual = &m_secoes.last();
            }
            continue;
        }
        // The first "=" splits the line, so "A=b=c" gives key "A" and value "b=c". A line without
        // "=", with nothing before it, or ahead of the first header is dropped.
        const qsizetype igual = linha.indexOf(u'=');
        if (!atual || igual <= 0)
            continue;
        const QString chave = linha.left(igual).trimmed();
        bool repetida = false;
        for (const auto &par : atual->valores)
            repetida = repetida || par.first.compare(chave, Qt::CaseInsensitive) == 0;
        if (!repetida)
            atual->valores.append({chave, linha.mid(igual + 1).trimmed()});
    }
}

void TVUZoMemIni::SetText(const QString &Texto)
{
    QString t = Texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    SetStrings(t.split(u'\n'));
}

QString TVUZoMemIni::Text() const
{
    QStringList linhas;
    for (const Secao &s : m_secoes) {
        linhas << QLatin1Char('[') + s.nome + QLatin1Char(']');
        for (const auto &par : s.valores)
            linhas << par.first + QLatin1Char('=') + par.second;
    }
    return linhas.join(QStringLiteral("\r\n"));
}

const TVUZoMemIni::Secao *TVUZoMemIni::secao(const QString &nome) const
{
    for (const Secao &s : m_secoes)
        if (s.nome.compare(nome, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

TVUZoMemIni::Secao *TVUZoMemIni::secao(const QString &nome)
{
    return const_cast<Secao *>(static_cast<const TVUZoMemIni *>(this)->secao(nome));
}

QString TVUZoMemIni::ReadString(const QString &Section, const QString &Ident, const QString &Default) const
{
    // A key present with empty text returns that empty text; Default is for a missing section or
    // key.
    if (const Secao *s = secao(Section))
        for (const auto &par : s->valores)
            if (par.first.compare(Ident, Qt::CaseInsensitive) == 0)
                return par.second;
    return Default;
}

void TVUZoMemIni::WriteString(const QString &Section, const QString &Ident, const QString &Value)
{
    QString valor = Value;
    // A line break inside a value would come out of Text as a separate line and could be parsed as
    // another key or section; "a\nb" is stored as "a b".
    valor.replace(u'\r', u' ').replace(u'\n', u' ');
    Secao *s = secao(Section);
    if (!s) {
        m_secoes.append(Secao{Section, {}});
        s = &m_secoes.last();
    }
    for (auto &par : s->valores)
        if (par.first.compare(Ident, Qt::CaseInsensitive) == 0) {
            par.second = valor;
            return;
        }
    s->valores.append({Ident, valor});
}

bool TVUZoMemIni::SectionExists(const QString &Section) const { return secao(Section) != nullptr; }

bool TVUZoMemIni::ValueExists(const QString &Section, const QString &Ident) const
{
    if (const Secao *s = secao(Section))
        for (const auto &par : s->valores)
            if (par.first.compare(Ident, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

QStringList TVUZoMemIni::ReadSection(const QString &Section) const
{
    QStringList chaves;
    if (const Secao *s = secao(Section))
        for (const auto &par : s->valores)
            chaves << par.first;
    return chaves;
}

// ---------------------------------------------------------------------------

TVUZoIniArquivo::TVUZoIniArquivo(const QString &Arquivo) : m_ini(std::make_unique<pdv::ini::IniFile>(Arquivo)) {}
// Defined here, where IniFile is a complete type, because unique_ptr must see the whole class to
// delete it.
TVUZoIniArquivo::~TVUZoIniArquivo() = default;

QString TVUZoIniArquivo::ReadString(const QString &Section, const QString &Ident, const QString &Default) const
{
    return m_ini->hasKey(Section, Ident) ? m_ini->value(Section, Ident) : Default;
}

void TVUZoIniArquivo::WriteString(const QString &Section, const QString &Ident, const QString &Value)
{
    m_ini->setValue(Section, Ident, Value);
}

bool TVUZoIniArquivo::SectionExists(const QString &Section) const
{
    for (const QString &s : m_ini->sections())
        if (s.compare(Section, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TVUZoIniArquivo::ValueExists(const QString &Section, const QString &Ident) const
{
    return m_ini->hasKey(Section, Ident);
}

QStringList TVUZoIniArquivo::ReadSection(const QString &Section) const { return m_ini->keys(Section); }

void TVUZoIniArquivo::UpdateFile()
{
    // The permissions are set after save because the rename puts another file in place of the old
    // one. If save throws, they are not touched.
    m_ini->save();
    QFile::setPermissions(m_ini->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
