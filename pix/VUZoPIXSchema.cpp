/*
 * Moves PIX records between memory and JSON, and loads INI input for requests. Reading goes from
 * setAsJSON through parseObject and ReadFromJSon to the record's own DoReadFromJSon, which can
 * pick its members with the pixjson getters; writing goes from AsJSON through WriteToJSon to
 * DoWriteToJSon. Lists do the same for each item and create records through NewSchema. Absent
 * members read as empty values, while numbers that do not fit and broken dates raise
 * EVUZoPixException. The pixini functions are separate from this path and raise IniError when the
 * input cannot be loaded.
 */
#include "pix/VUZoPIXSchema.h"

#include "pix/VUZoPIXUtil.h"
#include "platform/base/Win1252.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTimeZone>
#include <cxxabi.h>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <typeinfo>

namespace {

// typeid on a reference to a polymorphic class gives the dynamic type, so the message names the
// derived record and not the base. If demangling fails, the mangled name is used.
QString nomeDaClasse(const TVUZoPIXSchema &s)
{
    const char *mangled = typeid(s).name();
    int status = 0;
    char *name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString out = QString::fromLatin1(status == 0 && name ? name : mangled);
    // __cxa_demangle allocates its result with malloc, so it is released with free, after the text
    // has been copied into out. On failure the pointer is null, which free accepts.
    std::free(name);
    return out;
}

QString paraTexto(const TVUZoJSON &v)
{
    if (v.is_string())
        return QString::fromStdString(v.get<std::string>());
    // Unsigned comes before integer because nlohmann's is_number_integer is also true for unsigned
    // values; in the other order a value above 2^63-1 would turn negative.
    if (v.is_number_unsigned())
        return QString::number(v.get<quint64>());
    if (v.is_number_integer())
        return QString::number(v.get<qint64>());
    // 17 significant digits are enough to bring back the same double, at the price of longer
    // texts: 0.1 becomes 0.10000000000000001.
    if (v.is_number())
        return QString::number(v.get<double>(), 'g', 17);
    if (v.is_boolean())
        return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

// Accepts ASCII digits alone, with no sign or space, and reports an empty slice as not ok. There
// is no overflow check: the callers pass slices of at most four characters.
int digitos(const QString &s, bool &ok)
{
    ok = !s.isEmpty();
    int v = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9') {
            ok = false;
            return 0;
        }
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

[[noreturn]] void foraDaFaixa(const char *campo, const TVUZoJSON &valor)
{
    // A string is shown as its bare content, since dump() would add JSON quotes and escapes to the
    // message.
    const QString texto = valor.is_string() ? QString::fromStdString(valor.get<std::string>())
                                            : QString::fromStdString(valor.dump());
    throw EVUZoPixException(QStringLiteral("Número fora da faixa no campo \"%1\": %2").arg(QString::fromUtf8(campo), texto));
}

// A sign and digits only.
bool textoInteiro(const QString &t)
{
    qsizetype i = (t.startsWith(u'-') || t.startsWith(u'+')) ? 1 : 0;
    // Reached at once by an empty text and by a lone sign, neither of which is a number.
    if (i == t.size())
        return false;
    for (; i < t.size(); ++i)
        if (t.at(i) < u'0' || t.at(i) > u'9')
            return false;
    return true;
}

// A number read as an integer must fit the field: casting a larger one
// would be undefined or give another value.
qint64 inteiroNaFaixa(const TVUZoJSON &m, const char *campo, qint64 minimo, qint64 maximo)
{
    qint64 v = 0;
    if (m.is_number_unsigned()) {
        const quint64 u = m.get<quint64>();
        // The comparison is done unsigned, before the cast to qint64, so maximo must not be
        // negative.
        if (u > quint64(maximo))
            foraDaFaixa(campo, m);
        v = qint64(u);
    } else if (m.is_number_integer()) {
        v = m.get<qint64>();
    } else if (m.is_number()) {
        const double d = m.get<double>();
        // 2^63 is the first double outside the 64-bit range.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            foraDaFaixa(campo, m);
        // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
        v = qint64(d);
    } else if (m.is_string()) {
        const QString t = QString::fromStdString(m.get<std::string>()).trimmed();
        // Text that is not an integer, such as "12.5" or "abc", reads as 0 and skips the range
        // check below.
        if (!textoInteiro(t))
            return 0;
        bool ok = false;
        v = t.toLongLong(&ok);
        // The text is known to be a sign and digits here, so a failed conversion means that it
        // exceeds 64 bits.
        if (!ok)
            foraDaFaixa(campo, m);
    } else if (m.is_boolean()) {
        v = m.get<bool>() ? 1 : 0;
    }
    // Applies the limits of the field itself. For getInt32, the text "3000000000" passes the
    // 64-bit conversion and is refused here. Objects and arrays arrive with v still 0.
    if (v < minimo || v > maximo)
        foraDaFaixa(campo, m);
    return v;
}

} // namespace

// ---- wire formats

QString PixDataHoraComFuso(const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    const QString base = value.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    switch (value.timeSpec()) {
    case Qt::LocalTime:
        return base;
    case Qt::UTC:
        return base + u'Z';
    default: {
        // Covers fixed offsets and named time zones. The offset is in whole minutes, and a zero
        // offset is written like UTC.
        const int offset = value.offsetFromUtc() / 60;
        if (offset == 0)
            return base + u'Z';
        // Hours and minutes are split from the absolute value so that neither part carries a sign:
        // -210 gives 3 and 30, written "-03:30".
        const int a = offset < 0 ? -offset : offset;
        return base + QStringLiteral("%1%2:%3")
                          .arg(offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                          .arg(a / 60, 2, 10, QLatin1Char('0'))
                          .arg(a % 60, 2, 10, QLatin1Char('0'));
    }
    }
}

QString PixDataHoraSemFuso(const QDateTime &value)
{
    if (!value.isValid())
        return QString();
    return value.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + u'Z';
}

QString PixData(const QDate &value)
{
    return value.isValid() ? value.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QDateTime PixLerDataHora(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QDateTime();
    bool okY = false, okM = false, okD = false, ok = false;
    // Fields are cut at fixed positions, year at 0, month at 5 and day at 8; the separator
    // characters between them are not checked.
    const int y = digitos(t.mid(0, 4), okY);
    const int mo = digitos(t.mid(5, 2), okM);
    const int d = digitos(t.mid(8, 2), okD);
    // QDate also rejects days the calendar lacks, such as 2024-02-30, so those raise the same
    // exception as non-numeric parts.
    const QDate date(y, mo, d);
    if (!okY || !okM || !okD || !date.isValid())
        throw EVUZoPixException(QStringLiteral("Data inválida: %1").arg(text));
    // Time parts are optional, unlike the date: a missing or non-numeric one counts as 0, so
    // "2024-05-01" becomes midnight.
    int h = digitos(t.mid(11, 2), ok);
    if (!ok) h = 0;
    int mi = digitos(t.mid(14, 2), ok);
    if (!ok) mi = 0;
    int s = digitos(t.mid(17, 2), ok);
    if (!ok) s = 0;
    // Milliseconds only after a decimal point: in "10:00:00-03:00" the
    // characters after the seconds are the zone, not a fraction.
    QString msDigits;
    for (QChar c : t.mid(19, 1) == QStringLiteral(".") ? t.mid(20, 3) : QString()) {
        if (c < u'0' || c > u'9')
            break;
        msDigits += c;
    }
    // The digits are a fraction, so they are padded on the right: ".5" becomes "500", or 500 ms,
    // and not 5 ms. Digits after the third were already cut.
    int ms = msDigits.isEmpty() ? 0 : msDigits.leftJustified(3, u'0').toInt();
    // Parts that are numeric but out of range, such as hour 25, make the whole time midnight; the
    // date is kept.
    QTime time(h, mi, s, ms);
    if (!time.isValid())
        time = QTime(0, 0);

    if (t.size() > 10 && t.endsWith(u'Z'))
        return QDateTime(date, time, Qt::UTC);
    const QString zone = t.right(6);
    // The length test keeps the end of a bare date or of a "yyyy-MM-ddTHH:mm" text from being
    // taken for a zone. For "-03:00" the offset is (3 * 60 + 0) * 60 * -1 = -10800 seconds.
    if (t.size() > 16 && (zone.at(0) == u'+' || zone.at(0) == u'-') && zone.at(3) == u':') {
        bool okH = false, okMin = false;
        const int zh = digitos(zone.mid(1, 2), okH);
        const int zm = digitos(zone.mid(4, 2), okMin);
        if (okH && okMin) {
            const int seconds = (zh * 60 + zm) * 60 * (zone.at(0) == u'-' ? -1 : 1);
            return QDateTime(date, time, Qt::OffsetFromUTC, seconds);
        }
    }
    // With no zone recognised the value is local time, which PixDataHoraComFuso writes back
    // without a designator.
    return QDateTime(date, time);
}

int PixBiasDe(const QDateTime &value)
{
    // Qt counts the offset in seconds east of UTC, the bias in minutes west, hence the change of
    // sign: -10800 gives 180.
    return value.isValid() ? -value.offsetFromUtc() / 60 : 0;
}

QDateTime PixComBias(const QDateTime &value, int bias)
{
    if (!value.isValid())
        return value;
    // Date and time are kept and the zone is replaced, so the result is a different instant unless
    // the offset was already the same.
    return QDateTime(value.date(), value.time(), Qt::OffsetFromUTC, -bias * 60);
}

Currency PixLerValor(const TVUZoJSON &value, const char *campo)
{
    if (value.is_number()) {
        try {
            // Currency reports a number it cannot hold with an exception of its own; it is turned
            // into EVUZoPixException carrying the field name.
            return Currency::fromDouble(value.get<double>());
        } catch (const std::exception &) {
            foraDaFaixa(campo, value);
        }
    }
    if (value.is_string()) {
        const QString t = QString::fromStdString(value.get<std::string>()).trimmed();
        if (const auto v = Currency::parse(t))
            return *v;
        // Digits that do not fit an amount are no amount of 0.
        static const QRegularExpression numero(QStringLiteral("^[-+]?[0-9]+([.,][0-9]+)?$"));
        // Tested after parse has refused the text: a plain number at this point raises, while
        // other text such as "abc" falls through to the zero amount.
        if (numero.match(t).hasMatch())
            foraDaFaixa(campo, value);
    }
    return Currency();
}

// ---- JSON members

namespace pixjson {

void addString(TVUZoJSON &j, const char *name, const QString &value, bool writeEmpty)
{
    if (!value.isEmpty() || writeEmpty)
        j[name] = value.toStdString();
}

void addInt(TVUZoJSON &j, const char *name, qint64 value, bool writeZero)
{
    if (value != 0 || writeZero)
        j[name] = value;
}

// A bool has no empty state, so false is written too. A record that wants to leave it out must
// decide that before the call.
void addBool(TVUZoJSON &j, const char *name, bool value) { j[name] = value; }

void addAmount(TVUZoJSON &j, const char *name, Currency value)
{
    j[name] = ValorPixComoTexto(value).toStdString();
}

// Folds "not an object", "missing" and "null" into nullptr, so the getters need a single test. The
// pointer refers into j and lasts no longer than that element does.
const TVUZoJSON *member(const TVUZoJSON &j, const char *name)
{
    if (!j.is_object())
        return nullptr;
    const auto it = j.find(name);
    if (it == j.end() || it->is_null())
        return nullptr;
    return &*it;
}

QString getString(const TVUZoJSON &j, const char *name)
{
    const TVUZoJSON *m = member(j, name);
    return m ? paraTexto(*m) : QString();
}

qint64 getInt(const TVUZoJSON &j, const char *name)
{
    const TVUZoJSON *m = member(j, name);
    return m ? inteiroNaFaixa(*m, name, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()) : 0;
}

int getInt32(const TVUZoJSON &j, const char *name)
{
    const TVUZoJSON *m = member(j, name);
    return m ? int(inteiroNaFaixa(*m, name, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())) : 0;
}

bool getBool(const TVUZoJSON &j, const char *name)
{
    const TVUZoJSON *m = member(j, name);
    if (!m)
        return false;
    if (m->is_boolean())
        return m->get<bool>();
    // Accepts the text "true" in any letter case but without trimming. Numbers are not taken as
    // booleans: 1 reads as false.
    if (m->is_string())
        return QString::fromStdString(m->get<std::string>()).compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    return false;
}

Currency getAmount(const TVUZoJSON &j, const char *name)
{
    const TVUZoJSON *m = member(j, name);
    return m ? PixLerValor(*m, name) : Currency();
}

QDateTime getDateTime(const TVUZoJSON &j, const char *name)
{
    // A missing member gives an empty text and so an invalid date-time, whereas a text with a
    // broken date raises.
    return PixLerDataHora(getString(j, name));
}

bool isObject(const TVUZoJSON &j, const char *name)
{
    const TVUZoJSON *m = member(j, name);
    return m && m->is_object();
}

TVUZoJSON parseObject(const QString &text)
{
    TVUZoJSON j;
    try {
        j = TVUZoJSON::parse(text.toStdString());
    } catch (const TVUZoJSON::exception &e) {
        throw EVUZoPixException(QStringLiteral("JSON inválido: %1").arg(QString::fromUtf8(e.what())));
    }
    // Valid JSON such as [] or 5 is refused too, because records and lists are read from the
    // members of an object.
    if (!j.is_object())
        throw EVUZoPixException(QStringLiteral("JSON inválido: objeto esperado"));
    return j;
}

QString toText(const TVUZoJSON &j)
{
    return QString::fromStdString(j.dump());
}

} // namespace pixjson

// ---- TVUZoPIXSchema

TVUZoPIXSchema::TVUZoPIXSchema(const QString &ObjectName) : fpObjectName(ObjectName) {}

TVUZoPIXSchema &TVUZoPIXSchema::operator=(const TVUZoPIXSchema &other)
{
    // The name is left alone so that a nested record keeps its place in its parent after an
    // assignment. The defaulted copy constructor differs: it copies the name as well.
    fIsBacen = other.fIsBacen;
    return *this;
}

void TVUZoPIXSchema::NaoImplementado(const char *metodo) const
{
    throw EVUZoPixException(QStringLiteral("Método %1 não implementado para Classe %2")
                                .arg(QString::fromLatin1(metodo), nomeDaClasse(*this)));
}

// These defaults raise instead of being pure virtual, so a record needs to override just the
// operations it is used with. Reading takes two of them: ReadFromJSon and setAsJSON call Clear
// before DoReadFromJSon can run.
void TVUZoPIXSchema::AssignSchema(const TVUZoPIXSchema &) { NaoImplementado("AssignSchema"); }
void TVUZoPIXSchema::Clear() { NaoImplementado("Clear"); }
void TVUZoPIXSchema::DoWriteToJSon(TVUZoJSON &) const { NaoImplementado("DoWriteToJSon"); }
void TVUZoPIXSchema::DoReadFromJSon(const TVUZoJSON &) { NaoImplementado("DoReadFromJSon"); }

void TVUZoPIXSchema::WriteToJSon(TVUZoJSON &AJSon) const
{
    if (IsEmpty())
        return;
    // A record without a name writes its members straight into the object it is given, which suits
    // a top-level record or a list element.
    if (fpObjectName.isEmpty()) {
        DoWriteToJSon(AJSon);
        return;
    }
    const std::string name = fpObjectName.toStdString();
    // An object already present under the name is kept and added to; a value of another type is
    // replaced by an empty object.
    if (!AJSon.contains(name) || !AJSon[name].is_object())
        AJSon[name] = TVUZoJSON::object();
    DoWriteToJSon(AJSon[name]);
}

void TVUZoPIXSchema::ReadFromJSon(const TVUZoJSON &AJSon)
{
    // Clearing first means that members absent from the JSON end up empty instead of keeping old
    // values. The record also stays cleared if its named member is missing or is not an object.
    Clear();
    if (fpObjectName.isEmpty()) {
        DoReadFromJSon(AJSon);
        return;
    }
    const std::string name = fpObjectName.toStdString();
    if (AJSon.is_object()) {
        const auto it = AJSon.find(name);
        if (it != AJSon.end() && it->is_object())
            DoReadFromJSon(*it);
    }
}

QString TVUZoPIXSchema::AsJSON() const
{
    // Starting from an object makes an empty record give "{}" and not "null". A named record
    // appears wrapped in its own name.
    TVUZoJSON j = TVUZoJSON::object();
    WriteToJSon(j);
    return pixjson::toText(j);
}

void TVUZoPIXSchema::setAsJSON(const QString &text)
{
    // Runs before parsing, so a text that fails to parse leaves the record empty, not with its
    // former content.
    Clear();
    const TVUZoJSON j = pixjson::parseObject(text);
    ReadFromJSon(j);
}

// ---- TVUZoPIXSchemaArray

TVUZoPIXSchema *TVUZoPIXSchemaArray::NewSchema()
{
    // The base list does not know the class of its items; TVUZoPIXSchemaArrayOf overrides this to
    // append a new item and return it, still owned by the list.
    throw EVUZoPixException(QStringLiteral("Método %1 não implementado para Classe %2")
                                .arg(QStringLiteral("NewSchema"), QStringLiteral("TVUZoPIXSchemaArray")));
}

void TVUZoPIXSchemaArray::Assign(const TVUZoPIXSchemaArray &Source)
{
    // Without this test, assigning a list to itself would clear the very items about to be copied.
    if (this == &Source)
        return;
    Clear();
    for (const auto &item : Source.fItems)
        NewSchema()->AssignSchema(*item);
}

void TVUZoPIXSchemaArray::WriteToJSon(TVUZoJSON &AJSon) const
{
    if (fItems.empty())
        return;
    TVUZoJSON array = TVUZoJSON::array();
    for (const auto &item : fItems) {
        // An empty record writes nothing into its element, so it stays in the array as {} and the
        // items after it keep their positions.
        TVUZoJSON element = TVUZoJSON::object();
        item->WriteToJSon(element);
        array.push_back(std::move(element));
    }
    AJSon[fpArrayName.toStdString()] = std::move(array);
}

void TVUZoPIXSchemaArray::ReadFromJSon(const TVUZoJSON &AJSon)
{
    Clear();
    if (!AJSon.is_object())
        return;
    const auto it = AJSon.find(fpArrayName.toStdString());
    // A missing member or one that is not an array leaves the list empty, without an error.
    if (it == AJSon.end() || !it->is_array())
        return;
    for (const TVUZoJSON &element : *it)
        NewSchema()->ReadFromJSon(element);
}

QString TVUZoPIXSchemaArray::AsJSON() const
{
    TVUZoJSON j = TVUZoJSON::object();
    WriteToJSon(j);
    return pixjson::toText(j);
}

void TVUZoPIXSchemaArray::setAsJSON(const QString &text)
{
    Clear();
    ReadFromJSon(pixjson::parseObject(text));
}

// ---- INI input

namespace pixini {

namespace {

// One line that begins with "[", after trimming, is enough for the text to count as INI.
bool pareceTextoIni(const QString &text)
{
    const QStringList linhas = text.split(QLatin1Char('\n'));
    for (const QString &l : linhas)
        if (l.trimmed().startsWith(QLatin1Char('[')))
            return true;
    return false;
}

} // namespace

pdv::ini::IniFile carregar(const QString &aIni)
{
    const QString nome = aIni.trimmed();
    // The file test comes first, so a name that exists is opened even if it looks like INI text. A
    // line break rules out a file name and skips the disk lookup.
    if (!nome.isEmpty() && !nome.contains(QLatin1Char('\n')) && QFileInfo(nome).isFile()) {
        pdv::ini::IniFile ini(nome);
        if (!ini.exists())
            throw pdv::ini::IniError(QStringLiteral("Não foi possível ler o arquivo de configuração %1.")
                                         .arg(QDir::toNativeSeparators(nome)));
        return ini;
    }
    if (!pareceTextoIni(aIni)) {
        // The message quotes at most 80 characters of the input, to stay readable when a long text
        // was passed.
        const QString mostra = nome.size() > 80 ? nome.left(80) + QStringLiteral("...") : nome;
        throw pdv::ini::IniError(
            QStringLiteral("Configuração inválida: \"%1\" não é um arquivo existente nem um texto INI.").arg(mostra));
    }
    // The INI reader works on files: the text goes through a private
    // temporary one, removed as soon as it has been read.
    QTemporaryFile tmp(QDir::tempPath() + QStringLiteral("/pdv_pix_XXXXXX.ini"));
    // Encoded as Windows-1252 because the reader decodes files that way; UTF-8 bytes would spoil
    // accented letters.
    const QByteArray bytes = win1252::encode(aIni);
    // The flush matters because the reader opens the file by name and would miss bytes still held
    // in the QTemporaryFile buffer. Comparing the size catches a partial write.
    if (!tmp.open() || tmp.write(bytes) != bytes.size() || !tmp.flush())
        throw pdv::ini::IniError(
            QStringLiteral("Não foi possível preparar o texto INI para leitura (%1).").arg(tmp.errorString()));
    pdv::ini::IniFile ini(tmp.fileName());
    if (!ini.exists())
        throw pdv::ini::IniError(QStringLiteral("Não foi possível ler o texto INI."));
    return ini;
}

int getInt(const pdv::ini::IniFile &ini, const QString &sec, const QString &key, int def)
{
    bool ok = false;
    const int v = ini.value(sec, key).toInt(&ok);
    return ok ? v : def;
}

bool getBool(const pdv::ini::IniFile &ini, const QString &sec, const QString &key, bool def)
{
    const QString t = ini.value(sec, key);
    bool ok = false;
    // The number is tried first, so "0" is false and "2" or "-1" is true; the words are compared
    // after that.
    const qint64 v = t.toLongLong(&ok);
    if (ok)
        return v != 0;
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return def;
}

Currency getAmount(const pdv::ini::IniFile &ini, const QString &sec, const QString &key, Currency def)
{
    return Currency::parse(ini.value(sec, key)).value_or(def);
}

int getOrdinal(const pdv::ini::IniFile &ini, const QString &sec, const QString &key, int count, int def)
{
    // With count 4, "3" is accepted, while "4" and "-1" give def. The default itself is not
    // checked against count, so the caller must pass a valid one.
    const int v = getInt(ini, sec, key, def);
    // An ordinal the enumeration does not have must never become a value.
    return v >= 0 && v < count ? v : def;
}

} // namespace pixini
