#pragma once
// Base of every PIX API record: how a record and a list of records are
// written to and read from the API's JSON, and the wire formats of amounts,
// dates and date-times.
//
// Records leave out what is empty: an empty nested record or list writes no
// member at all (never {} or null or []). Members keep the order in which a
// record adds them (nlohmann::ordered_json).
//
// Date-times are QDateTime values that carry their zone: read from
// "...-03:00" they have the offset -03:00, from "...Z" they are UTC, from a
// text without zone they are local wall-clock time (written back without a
// zone designator, instead of inventing one). The *_Bias accessors give the
// offset the way the API thinks of it: minutes, local = UTC - bias.

#include "pix/VUZoPIXEnums.h"
#include "pix/VUZoPIXException.h"
#include "platform/base/Currency.h"
#include "platform/ini/IniFile.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

using TVUZoJSON = nlohmann::ordered_json;

// ---- wire formats

// "2024-05-01T10:00:00.000-03:00"; "Z" for UTC; no designator for a local
// time read without zone. An invalid value gives an empty text.
QString PixDataHoraComFuso(const QDateTime &value);
// Wall-clock time followed by "Z", without conversion (query periods).
QString PixDataHoraSemFuso(const QDateTime &value);
// "yyyy-MM-dd".
QString PixData(const QDate &value);
// ISO text to date-time (see above). An empty text gives an invalid value;
// a text whose year, month or day is not numeric raises EVUZoPixException.
QDateTime PixLerDataHora(const QString &text);
// Minutes, local = UTC - bias: 180 for -03:00, 0 for UTC; 0 when invalid.
int PixBiasDe(const QDateTime &value);
// The same wall-clock time with the zone of the bias.
QDateTime PixComBias(const QDateTime &value, int bias);
// A JSON number or numeric text ("." or "," separator); anything else 0.
// A number too large for an amount raises EVUZoPixException naming `campo`.
Currency PixLerValor(const TVUZoJSON &value, const char *campo = "valor");

// ---- JSON members: missing and null read as empty, 0 or false. A number
// outside the range of the field (or of an amount) raises EVUZoPixException
// with the member's name.

namespace pixjson {
void addString(TVUZoJSON &j, const char *name, const QString &value, bool writeEmpty);
void addInt(TVUZoJSON &j, const char *name, qint64 value, bool writeZero);
void addBool(TVUZoJSON &j, const char *name, bool value);
void addAmount(TVUZoJSON &j, const char *name, Currency value);
const TVUZoJSON *member(const TVUZoJSON &j, const char *name);
QString getString(const TVUZoJSON &j, const char *name);
qint64 getInt(const TVUZoJSON &j, const char *name);
int getInt32(const TVUZoJSON &j, const char *name);
bool getBool(const TVUZoJSON &j, const char *name);
Currency getAmount(const TVUZoJSON &j, const char *name);
QDateTime getDateTime(const TVUZoJSON &j, const char *name);
bool isObject(const TVUZoJSON &j, const char *name);
TVUZoJSON parseObject(const QString &text);
QString toText(const TVUZoJSON &j);
} // namespace pixjson

// ---- INI input of the request records (LoadFromIni)

namespace pixini {
// aIni is the name of an existing INI file or the INI text itself (at least
// one [section] line). Anything else, or a file that cannot be read, raises
// pdv::ini::IniError. Text is read as the files are: Windows-1252.
pdv::ini::IniFile carregar(const QString &aIni);
// A missing or unreadable value gives def.
int getInt(const pdv::ini::IniFile &ini, const QString &sec, const QString &key, int def);
// An integer (non-zero is true) or true/false; otherwise def.
bool getBool(const pdv::ini::IniFile &ini, const QString &sec, const QString &key, bool def);
// "1234.56" or "1234,56"; otherwise def.
Currency getAmount(const pdv::ini::IniFile &ini, const QString &sec, const QString &key, Currency def);
// The ordinal of an enumeration of count values; out of range gives def.
int getOrdinal(const pdv::ini::IniFile &ini, const QString &sec, const QString &key, int count, int def);
} // namespace pixini

class TVUZoPIXSchema {
public:
    explicit TVUZoPIXSchema(const QString &ObjectName = QString());
    TVUZoPIXSchema(const TVUZoPIXSchema &) = default;
    // Copies the content, never the member name the record has in its parent.
    TVUZoPIXSchema &operator=(const TVUZoPIXSchema &other);
    virtual ~TVUZoPIXSchema() = default;

    virtual QString AsJSON() const;
    virtual void setAsJSON(const QString &text);
    virtual void AssignSchema(const TVUZoPIXSchema &ASource);
    virtual void Clear();
    virtual bool IsEmpty() const { return false; }

    void WriteToJSon(TVUZoJSON &AJSon) const;
    void ReadFromJSon(const TVUZoJSON &AJSon);

    bool IsBacen() const { return fIsBacen; }
    void setIsBacen(bool v) { fIsBacen = v; }
    QString ObjectName() const { return fpObjectName; }

protected:
    virtual void DoWriteToJSon(TVUZoJSON &AJSon) const;
    virtual void DoReadFromJSon(const TVUZoJSON &AJSon);
    [[noreturn]] void NaoImplementado(const char *metodo) const;

    bool fIsBacen = false;
    QString fpObjectName;
};

class TVUZoPIXSchemaArray {
public:
    explicit TVUZoPIXSchemaArray(const QString &ArrayName) : fpArrayName(ArrayName) {}
    virtual ~TVUZoPIXSchemaArray() = default;

    virtual void Clear() { fItems.clear(); }
    virtual TVUZoPIXSchema *NewSchema();
    bool IsEmpty() const { return fItems.empty(); }
    int Count() const { return int(fItems.size()); }
    void Assign(const TVUZoPIXSchemaArray &Source);
    void WriteToJSon(TVUZoJSON &AJSon) const;
    void ReadFromJSon(const TVUZoJSON &AJSon);
    QString AsJSON() const;
    void setAsJSON(const QString &text);
    void Delete(int index) { fItems.erase(fItems.begin() + index); }

protected:
    QString fpArrayName;
    std::vector<std::unique_ptr<TVUZoPIXSchema>> fItems;
};

// Typed list of records of one class: owns its items; copying copies them.
template <class T>
class TVUZoPIXSchemaArrayOf : public TVUZoPIXSchemaArray {
public:
    using TVUZoPIXSchemaArray::TVUZoPIXSchemaArray;
    TVUZoPIXSchemaArrayOf(const TVUZoPIXSchemaArrayOf &o) : TVUZoPIXSchemaArray(o.fpArrayName) { copyFrom(o); }
    TVUZoPIXSchemaArrayOf &operator=(const TVUZoPIXSchemaArrayOf &o)
    {
        if (this != &o)
            copyFrom(o);
        return *this;
    }

    T &operator[](int index) const { return static_cast<T &>(*fItems.at(std::size_t(index))); }
    virtual int Add(std::unique_ptr<T> item)
    {
        fItems.push_back(std::move(item));
        return int(fItems.size()) - 1;
    }
    void Insert(int index, std::unique_ptr<T> item) { fItems.insert(fItems.begin() + index, std::move(item)); }
    T &New()
    {
        auto item = std::make_unique<T>();
        T *raw = item.get();
        Add(std::move(item));
        return *raw;
    }
    TVUZoPIXSchema *NewSchema() override { return &New(); }

private:
    void copyFrom(const TVUZoPIXSchemaArrayOf &o)
    {
        fItems.clear();
        for (const auto &item : o.fItems)
            fItems.push_back(std::make_unique<T>(static_cast<const T &>(*item)));
    }
};
