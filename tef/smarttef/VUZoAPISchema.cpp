/*
 * Converts SmartTEF records to JSON and back. The free helpers write or read one member at a time:
 * writers leave out empty values unless told otherwise, and readers turn an absent or null member
 * into an empty value and raise EVUZoAPIException for one of the wrong kind or range. The base
 * record builds on them: its public read and write methods handle clearing, emptiness and nesting
 * under a member name, then hand the members themselves to the derived class through DoWriteToJSon
 * and DoReadFromJSon. Text enters through analisar and leaves through emTexto.
 */
#include "tef/smarttef/VUZoAPISchema.h"

#include "platform/base/Currency.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <typeinfo>

namespace smartjson {

namespace {

[[noreturn]] void TipoInvalido(const char *nome)
{
    throw EVUZoAPIException(QStringLiteral("Valor inválido no membro \"%1\" do JSON").arg(QString::fromLatin1(nome)));
}

// A text value is quoted as it is and any other kind as its JSON form; at most 40 characters of it
// go into the message.
[[noreturn]] void ValorInvalido(const char *nome, const TVUZoJSONObject &m, const char *porque)
{
    const QString valor = m.is_string() ? QString::fromStdString(m.get<std::string>()) : QString::fromStdString(m.dump());
    throw EVUZoAPIException(QStringLiteral("Valor inválido no membro \"%1\" do JSON: \"%2\" (%3)")
                                .arg(QString::fromLatin1(nome), valor.left(40), QString::fromUtf8(porque)));
}

// Every whole number of these records is a count, an id or a status held in
// an int: a larger one cut down would be another instalment count or id, and
// none of them is ever below zero.
qint64 NoIntervalo(const char *nome, const TVUZoJSONObject &m, qint64 v)
{
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        ValorInvalido(nome, m, "fora do intervalo de um inteiro");
    if (v < 0)
        ValorInvalido(nome, m, "valor negativo");
    return v;
}

// The numbers these records carry are amounts: a NaN, an infinity, a
// negative amount or one the program's money cannot hold is no payment; it
// is refused here, where the answer is read, not later where it is used.
double Valor(const char *nome, const TVUZoJSONObject &m, double v)
{
    if (!std::isfinite(v))
        ValorInvalido(nome, m, "não é um número");
    if (v < 0)
        ValorInvalido(nome, m, "valor negativo");
    // The conversion is made only to see whether it throws; its result is dropped and the double
    // goes back unchanged.
    try {
        (void)Currency::fromDouble(v);
    } catch (const std::exception &) {
        ValorInvalido(nome, m, "valor fora do intervalo");
    }
    return v;
}

// An amount sent as text: digits with an optional point and decimals, as
// "49.80"; an exponent, a sign or a comma is not an amount.
bool TextoDeValor(const QString &s)
{
    // Digits are needed on both sides of the point: "49.80" and "49" match, ".5" and "5." do not.
    static const QRegularExpression re(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    return re.match(s).hasMatch();
}

} // namespace

void texto(TVUZoJSONObject &j, const char *nome, const QString &v, bool sempre)
{
    // Assigning to a name not yet present appends it, so the order of these calls is the order of
    // the members in the JSON.
    if (sempre || !v.isEmpty())
        j[nome] = v.toStdString();
}

void inteiro(TVUZoJSONObject &j, const char *nome, qint64 v, bool sempre)
{
    if (sempre || v != 0)
        j[nome] = v;
}

void numero(TVUZoJSONObject &j, const char *nome, double v, bool sempre)
{
    if (sempre || v != 0)
        j[nome] = v;
}

void logico(TVUZoJSONObject &j, const char *nome, bool v)
{
    // False is written too, so there is no "sempre" here: the service can tell false from not
    // sent.
    j[nome] = v;
}

void dataHora(TVUZoJSONObject &j, const char *nome, const QDateTime &v)
{
    // The "Z" is added as plain text with no conversion to UTC: a stored 10:00 goes out as
    // "10:00:00.000Z", and lerDataHora reads it back as 10:00.
    if (v.isValid())
        j[nome] = (v.toString(QStringLiteral("yyyy-MM-dd'T'hh:mm:ss.zzz")) + QLatin1Char('Z')).toStdString();
}

// The pointer refers into j, so it holds only while j is alive and unchanged. Null counts as
// absent, which lets the readers test a single case.
const TVUZoJSONObject *membro(const TVUZoJSONObject &j, const char *nome)
{
    if (!j.is_object())
        return nullptr;
    const auto it = j.find(nome);
    if (it == j.end() || it->is_null())
        return nullptr;
    return &*it;
}

QString lerTexto(const TVUZoJSONObject &j, const char *nome)
{
    const TVUZoJSONObject *m = membro(j, nome);
    if (!m)
        return QString();
    if (m->is_string())
        return QString::fromStdString(m->get<std::string>());
    // An id sent as a number is taken as its text, 123 as "123"; an object or a list is refused.
    if (m->is_number() || m->is_boolean())
        return QString::fromStdString(m->dump());
    TipoInvalido(nome);
}

qint64 lerInteiro(const TVUZoJSONObject &j, const char *nome)
{
    const TVUZoJSONObject *m = membro(j, nome);
    if (!m)
        return 0;
    // Unsigned comes first because is_number_integer is also true for unsigned values. Above the
    // qint64 maximum the conversion would wrap, 18446744073709551615 becoming -1, so the size is
    // checked before get<qint64>.
    if (m->is_number_unsigned()) {
        if (m->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            ValorInvalido(nome, *m, "fora do intervalo de um inteiro");
        return NoIntervalo(nome, *m, m->get<qint64>());
    }
    if (m->is_number_integer())
        return NoIntervalo(nome, *m, m->get<qint64>());
    if (m->is_number_float()) {
        const double d = m->get<double>();
        // 3.0 is taken as 3, while 3.5 falls through to the error at the end. The 9.0e15 limit
        // stays below 2^53, where a double still holds whole numbers exactly, and it keeps
        // infinities away from the cast.
        if (std::floor(d) == d && std::fabs(d) < 9.0e15)
            return NoIntervalo(nome, *m, qint64(d));
    }
    if (m->is_string()) {
        const QString s = QString::fromStdString(m->get<std::string>()).trimmed();
        if (s.isEmpty())
            return 0;
        bool ok = false;
        const qint64 v = s.toLongLong(&ok);
        // Text such as "12.0" or "abc" leaves ok false and ends in TipoInvalido.
        if (ok)
            return NoIntervalo(nome, *m, v);
    }
    TipoInvalido(nome);
}

double lerNumero(const TVUZoJSONObject &j, const char *nome)
{
    const TVUZoJSONObject *m = membro(j, nome);
    if (!m)
        return 0;
    if (m->is_number())
        return Valor(nome, *m, m->get<double>());
    if (m->is_string()) {
        const QString s = QString::fromStdString(m->get<std::string>()).trimmed();
        if (s.isEmpty())
            return 0;
        if (!TextoDeValor(s))
            ValorInvalido(nome, *m, "não é um valor decimal");
        bool ok = false;
        const double v = s.toDouble(&ok);
        if (ok)
            return Valor(nome, *m, v);
    }
    TipoInvalido(nome);
}

bool lerLogico(const TVUZoJSONObject &j, const char *nome)
{
    const TVUZoJSONObject *m = membro(j, nome);
    if (!m)
        return false;
    if (m->is_boolean())
        return m->get<bool>();
    // Any whole number other than 0 is true. A fraction, or a text outside the short list below,
    // raises instead of passing as false.
    if (m->is_number_integer())
        return m->get<qint64>() != 0;
    if (m->is_string()) {
        const QString s = QString::fromStdString(m->get<std::string>()).trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("1"))
            return true;
        if (s == QLatin1String("false") || s == QLatin1String("0") || s.isEmpty())
            return false;
    }
    TipoInvalido(nome);
}

QDateTime lerDataHora(const TVUZoJSONObject &j, const char *nome)
{
    const QString s = lerTexto(j, nome).trimmed();
    if (s.isEmpty())
        return QDateTime();
    // The formats are tried in turn, and the next one is used only if the one before gave no valid
    // date.
    QDateTime d = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(s, Qt::ISODate);
    if (!d.isValid()) {
        // "2024-05-01 10:00:00", as the period fields are written.
        d = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    if (!d.isValid())
        TipoInvalido(nome);
    // The wall-clock time as written, without any zone conversion.
    return QDateTime(d.date(), d.time());
}

TVUZoJSONObject analisar(const QString &texto)
{
    // The JSON library's own exceptions are replaced here, so callers have one exception class to
    // handle; the message quotes at most 200 characters of the answer.
    try {
        return TVUZoJSONObject::parse(texto.toStdString());
    } catch (const std::exception &) {
        throw EVUZoAPIException(QStringLiteral("Resposta não é um JSON válido: %1").arg(texto.left(200)));
    }
}

QString emTexto(const TVUZoJSONObject &j)
{
    return QString::fromStdString(j.dump());
}

} // namespace smartjson

QString TVUZoAPISchema::AsJSON() const
{
    // Starting from an object makes an empty record come out as "{}", since WriteToJSon then adds
    // nothing.
    TVUZoJSONObject j = TVUZoJSONObject::object();
    WriteToJSon(j);
    return smartjson::emTexto(j);
}

void TVUZoAPISchema::setAsJSON(const QString &texto)
{
    // Parsing comes before any clearing: text that is not JSON raises and leaves the record as it
    // was.
    const TVUZoJSONObject j = smartjson::analisar(texto);
    if (j.is_array()) {
        // Needed for an empty list, where ReadFromJSon is not reached. Of a longer list only the
        // first element is read.
        Clear();
        if (!j.empty())
            ReadFromJSon(j.front());
        return;
    }
    ReadFromJSon(j);
}

void TVUZoAPISchema::WriteToJSon(TVUZoJSONObject &objeto) const
{
    if (IsEmpty())
        return;
    if (m_nome.isEmpty()) {
        DoWriteToJSon(objeto);
        return;
    }
    // The derived class writes into its own object, so its member names cannot collide with those
    // of the owner.
    TVUZoJSONObject aninhado = TVUZoJSONObject::object();
    DoWriteToJSon(aninhado);
    objeto[m_nome.toStdString()] = aninhado;
}

void TVUZoAPISchema::ReadFromJSon(const TVUZoJSONObject &objeto)
{
    // Cleared first, so members missing from the JSON do not keep old values. If there is no
    // object to read, the record stays empty and nothing is raised.
    Clear();
    if (m_nome.isEmpty()) {
        if (objeto.is_object())
            DoReadFromJSon(objeto);
        return;
    }
    // The temporary name string ends with this statement, but the pointer refers into objeto and
    // not into the name.
    const TVUZoJSONObject *aninhado = smartjson::membro(objeto, m_nome.toStdString().c_str());
    if (aninhado && aninhado->is_object())
        DoReadFromJSon(*aninhado);
}

void TVUZoAPISchema::ClasseDiferente(const TVUZoAPISchema &Source) const
{
    // typeid on these references gives the run-time classes; the text of name() depends on the
    // compiler.
    throw EVUZoAPIException(QStringLiteral("Não é possível atribuir %1 a %2")
                                .arg(QString::fromLatin1(typeid(Source).name()), QString::fromLatin1(typeid(*this).name())));
}
