#pragma once
// JSON records of the SmartTEF API: how a record and a list of records are
// written to and read from the service's JSON.
//
// A record created with a member name is written as a nested object under
// that name and read from it; without a name it writes its members into the
// object it is given. An empty record writes nothing at all (no member, no
// empty object). Members keep the order in which a record writes them.

#include <QDateTime>
#include <QString>

#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

using TVUZoJSONObject = nlohmann::ordered_json;

// Failures of the records and of the API client, with Portuguese messages.
class EVUZoAPIException : public std::runtime_error {
public:
    explicit EVUZoAPIException(const QString &mensagem) : std::runtime_error(mensagem.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Member helpers. "sempre": written even when empty or zero.
namespace smartjson {
void texto(TVUZoJSONObject &j, const char *nome, const QString &v, bool sempre);
void inteiro(TVUZoJSONObject &j, const char *nome, qint64 v, bool sempre);
void numero(TVUZoJSONObject &j, const char *nome, double v, bool sempre);
void logico(TVUZoJSONObject &j, const char *nome, bool v);
// "yyyy-mm-ddThh:nn:ss.zzzZ" of the stored wall-clock time, only when set.
void dataHora(TVUZoJSONObject &j, const char *nome, const QDateTime &v);

// Absent and null members read as empty, 0 or false; a member of the wrong
// kind raises EVUZoAPIException naming it. Whole numbers are counts and ids:
// they must fit an int and not be negative. Numbers are amounts: NaN,
// infinities, negatives, amounts the program's money cannot hold and texts
// that are not plain decimals ("1e15", "1.2.3") are refused the same way.
const TVUZoJSONObject *membro(const TVUZoJSONObject &j, const char *nome);
QString lerTexto(const TVUZoJSONObject &j, const char *nome);
qint64 lerInteiro(const TVUZoJSONObject &j, const char *nome);
double lerNumero(const TVUZoJSONObject &j, const char *nome);
bool lerLogico(const TVUZoJSONObject &j, const char *nome);
QDateTime lerDataHora(const TVUZoJSONObject &j, const char *nome);

// Text to JSON; raises EVUZoAPIException for text that is not JSON.
TVUZoJSONObject analisar(const QString &texto);
QString emTexto(const TVUZoJSONObject &j);
} // namespace smartjson

class TVUZoAPISchema {
public:
    explicit TVUZoAPISchema(const QString &ObjectName = QString()) : m_nome(ObjectName) {}
    TVUZoAPISchema(const TVUZoAPISchema &) = default;
    // Copies the content; the member name stays the destination's.
    TVUZoAPISchema &operator=(const TVUZoAPISchema &) { return *this; }
    virtual ~TVUZoAPISchema() = default;

    QString AsJSON() const;
    // Clears the record and reads it from the text (an object; a list of one
    // object is taken as that object).
    void setAsJSON(const QString &texto);

    void WriteToJSon(TVUZoJSONObject &objeto) const;
    void ReadFromJSon(const TVUZoJSONObject &objeto);

    // Copies every member from a record of the same class; another class
    // raises EVUZoAPIException.
    virtual void Assign(const TVUZoAPISchema &Source) = 0;
    virtual void Clear() = 0;
    virtual bool IsEmpty() const = 0;

    QString ObjectName() const { return m_nome; }

protected:
    virtual void DoWriteToJSon(TVUZoJSONObject &j) const = 0;
    virtual void DoReadFromJSon(const TVUZoJSONObject &j) = 0;
    [[noreturn]] void ClasseDiferente(const TVUZoAPISchema &Source) const;

private:
    QString m_nome;
};

// A nested record, created on first use with its member name and copied
// whole with its owner.
template <class T>
class TVUZoAninhado {
public:
    explicit TVUZoAninhado(const char *nome) : m_nome(QString::fromLatin1(nome)) {}
    TVUZoAninhado(const TVUZoAninhado &o) : m_nome(o.m_nome), m_p(o.m_p ? std::make_unique<T>(*o.m_p) : nullptr) {}
    TVUZoAninhado &operator=(const TVUZoAninhado &o)
    {
        if (this != &o)
            m_p = o.m_p ? std::make_unique<T>(*o.m_p) : nullptr;
        return *this;
    }
    T &get()
    {
        if (!m_p)
            m_p = std::make_unique<T>(m_nome);
        return *m_p;
    }
    const T *ptr() const { return m_p.get(); }
    bool vazio() const { return !m_p || m_p->IsEmpty(); }
    void escreve(TVUZoJSONObject &j) const
    {
        if (m_p)
            m_p->WriteToJSon(j);
    }
    void le(const TVUZoJSONObject &j)
    {
        get().ReadFromJSon(j);
    }
    void limpa() { m_p.reset(); }

private:
    QString m_nome;
    std::unique_ptr<T> m_p;
};

// A list of records, written as a JSON array under its name, or as a bare
// array when it has none. Reading accepts a bare array or an object that
// holds the array under the list's name.
template <class T>
class TVUZoAPISchemaArray {
public:
    explicit TVUZoAPISchemaArray(const QString &ArrayName = QString()) : m_nome(ArrayName) {}
    TVUZoAPISchemaArray(const TVUZoAPISchemaArray &o) : m_nome(o.m_nome)
    {
        for (const auto &i : o.m_itens)
            m_itens.push_back(std::make_unique<T>(*i));
    }
    TVUZoAPISchemaArray(TVUZoAPISchemaArray &&) = default;
    TVUZoAPISchemaArray &operator=(TVUZoAPISchemaArray &&) = default;
    TVUZoAPISchemaArray &operator=(const TVUZoAPISchemaArray &o)
    {
        if (this != &o) {
            TVUZoAPISchemaArray c(o);
            *this = std::move(c);
        }
        return *this;
    }

    int Count() const { return int(m_itens.size()); }
    T &operator[](int i) { return *m_itens.at(size_t(i)); }
    const T &operator[](int i) const { return *m_itens.at(size_t(i)); }
    // The list owns what is added.
    int Add(T *item)
    {
        m_itens.emplace_back(item);
        return Count() - 1;
    }
    void Insert(int indice, T *item) { m_itens.emplace(m_itens.begin() + indice, item); }
    T &New()
    {
        Add(new T());
        return *m_itens.back();
    }
    void Clear() { m_itens.clear(); }
    bool IsEmpty() const { return m_itens.empty(); }
    QString ArrayName() const { return m_nome; }

    void WriteToJSon(TVUZoJSONObject &objeto) const
    {
        TVUZoJSONObject a = TVUZoJSONObject::array();
        for (const auto &i : m_itens) {
            TVUZoJSONObject o = TVUZoJSONObject::object();
            i->WriteToJSon(o);
            a.push_back(o);
        }
        if (m_nome.isEmpty())
            objeto = a;
        else
            objeto[m_nome.toStdString()] = a;
    }
    void ReadFromJSon(const TVUZoJSONObject &j)
    {
        Clear();
        const TVUZoJSONObject *a = &j;
        if (j.is_object() && !m_nome.isEmpty()) {
            const auto it = j.find(m_nome.toStdString());
            if (it == j.end() || it->is_null())
                return;
            a = &*it;
        }
        if (!a->is_array())
            throw EVUZoAPIException(QStringLiteral("Lista %1 esperada no JSON").arg(m_nome.isEmpty() ? QStringLiteral("(sem nome)") : m_nome));
        for (const auto &e : *a)
            New().ReadFromJSon(e);
    }
    QString AsJSON() const
    {
        TVUZoJSONObject j = m_nome.isEmpty() ? TVUZoJSONObject::array() : TVUZoJSONObject::object();
        WriteToJSon(j);
        return smartjson::emTexto(j);
    }
    void setAsJSON(const QString &texto) { ReadFromJSon(smartjson::analisar(texto)); }

private:
    QString m_nome;
    std::vector<std::unique_ptr<T>> m_itens;
};
