#pragma once
// INI access for the fiscal configuration and the service-URL table: one
// interface over an in-memory INI (a text of lines) and over an INI file.
// Sections and keys compare without regard to letter case. Integers and
// enumeration ordinals are stored as numbers, booleans as "1" or "0" (any
// non-zero number reads as true).

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace pdv::ini { class IniFile; }

class TVUZoCustomIni {
public:
    virtual ~TVUZoCustomIni() = default;

    virtual QString ReadString(const QString &Section, const QString &Ident, const QString &Default) const = 0;
    virtual void WriteString(const QString &Section, const QString &Ident, const QString &Value) = 0;
    virtual bool SectionExists(const QString &Section) const = 0;
    virtual bool ValueExists(const QString &Section, const QString &Ident) const = 0;
    // Keys of a section in their order in the text.
    virtual QStringList ReadSection(const QString &Section) const = 0;

    // A value that is not a whole number gives Default.
    int ReadInteger(const QString &Section, const QString &Ident, int Default) const;
    void WriteInteger(const QString &Section, const QString &Ident, int Value);
    bool ReadBool(const QString &Section, const QString &Ident, bool Default) const;
    void WriteBool(const QString &Section, const QString &Ident, bool Value);
};

// INI held in memory. Values are trimmed when read; lines starting with ";"
// are comments. A later repeat of a key does not replace the first one.
class TVUZoMemIni : public TVUZoCustomIni {
public:
    TVUZoMemIni() = default;
    explicit TVUZoMemIni(const QStringList &Linhas) { SetStrings(Linhas); }

    void Clear() { m_secoes.clear(); }
    void SetStrings(const QStringList &Linhas);
    void SetText(const QString &Texto);
    QString Text() const; // "[Section]" and "key=value" lines, "\r\n" separated

    QString ReadString(const QString &Section, const QString &Ident, const QString &Default) const override;
    void WriteString(const QString &Section, const QString &Ident, const QString &Value) override;
    bool SectionExists(const QString &Section) const override;
    bool ValueExists(const QString &Section, const QString &Ident) const override;
    QStringList ReadSection(const QString &Section) const override;

private:
    struct Secao {
        QString nome;
        QList<QPair<QString, QString>> valores;
    };
    const Secao *secao(const QString &nome) const;
    Secao *secao(const QString &nome);
    QList<Secao> m_secoes;
};

// INI file (Windows-1252, CRLF) read when made; writes stay in memory until
// UpdateFile, which replaces the file in one rename and keeps its other lines.
class TVUZoIniArquivo : public TVUZoCustomIni {
public:
    explicit TVUZoIniArquivo(const QString &Arquivo);
    ~TVUZoIniArquivo() override;

    QString ReadString(const QString &Section, const QString &Ident, const QString &Default) const override;
    void WriteString(const QString &Section, const QString &Ident, const QString &Value) override;
    bool SectionExists(const QString &Section) const override;
    bool ValueExists(const QString &Section, const QString &Ident) const override;
    QStringList ReadSection(const QString &Section) const override;

    // Throws pdv::ini::IniError when the file cannot be written. The file is
    // made readable by its owner only: it may hold passwords.
    void UpdateFile();

private:
    std::unique_ptr<pdv::ini::IniFile> m_ini;
};
