/*
 * Turns the text of XML elements into typed values and refuses, with a message naming the field or
 * place, what does not fit. A field goes from element to trimmed text to a parser chosen by its
 * type; parsers throw a small internal exception, which becomes the public one where the element
 * is known. Other functions find single children, check namespaces, locate a reply inside a SOAP
 * envelope and read a signature. Two scanners work on raw text instead of the tree: one finds the
 * root's children by position, the other watches incoming blocks for oversized runs and keeps its
 * state between calls.
 */
#include "fiscal/document/XmlReaderBase.h"

#include "fiscal/document/FusoHorario.h"
#include "fiscal/document/Signature.h"
#include "fiscal/document/VUZoException.h"
#include "platform/base/Format.h"

#include <QHash>

#include <cmath>

namespace {

// The order in which the three parts of a date are written: A is the year, M the month, D the day.
enum class OrdemData { AMD, DMA, MDA };

// Raised inside the parsing below; ObterConteudoTag turns it into the
// message that names the field.
struct TextoInvalido {
    const char *esperado;
};

// Being noreturn, it lets a parser go on after a failed check as if the check had passed, with no
// dummy return value.
[[noreturn]] void invalido(const char *esperado)
{
    throw TextoInvalido{esperado};
}

// Accepts only ASCII digits, so signs, blanks and digits of other scripts fail. Empty text fails
// too, which is how a missing part such as the month in "2026//12" gets refused.
bool soDigitos(QStringView parte)
{
    if (parte.isEmpty())
        return false;
    for (QChar c : parte)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The digits are checked first because toInt alone would accept a sign. A run too long for an int
// gives 0, and a year, month or day of 0 is then refused by the QDate check of the caller.
int numero(QStringView parte, const char *esperado)
{
    if (!soDigitos(parte))
        invalido(esperado);
    return parte.toInt();
}

const char *const kData = "uma data";
const char *const kDataHora = "uma data e hora";
const char *const kHora = "uma hora";

// "hh:mm" or "hh:mm:ss", with an optional fraction of the seconds.
QTime lerHora(QStringView texto)
{
    const qsizetype ponto = texto.indexOf(QLatin1Char('.'));
    if (ponto >= 0) {
        // The fraction has to be digits but is then dropped: "10:20:30.75" gives 10:20:30.
        if (!soDigitos(texto.mid(ponto + 1)))
            invalido(kDataHora);
        texto = texto.left(ponto);
    }
    const QList<QStringView> partes = texto.split(QLatin1Char(':'));
    if (partes.size() < 2 || partes.size() > 3)
        invalido(kDataHora);
    // Each part needs exactly two characters, so "9:05" is refused rather than read as 09:05.
    for (QStringView p : partes)
        if (p.size() != 2)
            invalido(kDataHora);
    const QTime t(numero(partes[0], kDataHora), numero(partes[1], kDataHora),
                  partes.size() == 3 ? numero(partes[2], kDataHora) : 0);
    // The ranges are left to QTime, which refuses hour 24 and second 60.
    if (!t.isValid())
        invalido(kDataHora);
    return t;
}

// "+hh:mm" / "-hh:mm" in seconds east of UTC; "Z" is 0.
int lerFuso(QStringView texto)
{
    if (texto == QLatin1String("Z"))
        return 0;
    // The length is tested first, which makes the fixed positions 0 and 3 valid to read.
    if (texto.size() != 6 || texto[3] != QLatin1Char(':')
        || (texto[0] != QLatin1Char('+') && texto[0] != QLatin1Char('-')))
        invalido(kDataHora);
    const int h = numero(texto.mid(1, 2), kDataHora);
    const int m = numero(texto.mid(4, 2), kDataHora);
    if (h > 14 || m > 59)
        invalido(kDataHora);
    // "-03:00" gives (3 * 60 + 0) * 60 = 10800, returned as -10800.
    const int s = (h * 60 + m) * 60;
    return texto[0] == QLatin1Char('-') ? -s : s;
}

struct DataHoraLida {
    QDateTime relogio; // the clock time as written
    // Needed because fuso is 0 both for "Z" and for a text without an offset.
    bool temFuso = false;
    int fuso = 0;      // seconds east of UTC
};

// "2026-12-12T10:20:30-03:00": date and clock time with an optional
// fraction of the seconds and an optional UTC offset ("Z" or "±hh:mm").
DataHoraLida lerDataHora(const QString &texto, OrdemData ordem, const char *esperado)
{
    // The date ends at a "T" or, failing that, at a blank. With neither, the whole text is the
    // date.
    qsizetype corte = texto.indexOf(QLatin1Char('T'));
    if (corte < 0)
        corte = texto.indexOf(QLatin1Char(' '));
    QString data = corte < 0 ? texto : texto.left(corte);
    QStringView hora = corte < 0 ? QStringView() : QStringView(texto).mid(corte + 1);
    DataHoraLida r;
    if (!hora.isEmpty()) {
        // The offset is looked for from the end, where its length is fixed. In "10:20:30-03:00",
        // 14 characters long, the sign stands at 14 - 6 = 8, so the clock time is the first 8
        // characters.
        qsizetype inicioFuso = -1;
        if (hora.endsWith(QLatin1Char('Z')))
            inicioFuso = hora.size() - 1;
        else if (hora.size() > 6 && (hora[hora.size() - 6] == QLatin1Char('+') || hora[hora.size() - 6] == QLatin1Char('-')))
            inicioFuso = hora.size() - 6;
        if (inicioFuso >= 0) {
            r.fuso = lerFuso(hora.mid(inicioFuso));
            r.temFuso = true;
            hora = hora.left(inicioFuso);
        }
    } else if (corte >= 0) {
        // A separator with nothing after it is an error; only a text without a separator may leave
        // the time out.
        invalido(esperado);
    }
    // With one separator for both spellings, "2026-12-31" and "2026/12/31" take the same path.
    data.replace(QLatin1Char('-'), QLatin1Char('/'));
    const QStringList partes = data.split(QLatin1Char('/'));
    if (partes.size() != 3)
        invalido(esperado);
    // The parts keep their written order here; only the switch below decides which is the year.
    const int a = numero(partes[0], esperado), b = numero(partes[1], esperado), c = numero(partes[2], esperado);
    QDate d;
    switch (ordem) {
    case OrdemData::AMD: d = QDate(a, b, c); break;
    case OrdemData::DMA: d = QDate(c, b, a); break;
    case OrdemData::MDA: d = QDate(c, a, b); break;
    }
    if (!d.isValid())
        invalido(esperado);
    // A date alone becomes midnight. The offset is not applied to the clock: "10:20:30-03:00"
    // stays 10:20:30 in relogio, with -10800 beside it in fuso.
    r.relogio = QDateTime(d, hora.isEmpty() ? QTime(0, 0) : lerHora(hora));
    return r;
}

// Fixed positions: "hh:mm:ss" (tcHor) or "hhmmss" (tcHorCFe).
QTime lerHoraFixa(const QString &texto, bool comSeparador)
{
    // The seconds may be missing: 8 or 5 characters with separators, 6 or 4 without. This check
    // must come before the positions below are read.
    const int tamanho = comSeparador ? 8 : 6;
    if (texto.size() != tamanho && texto.size() != tamanho - (comSeparador ? 3 : 2))
        invalido(kHora);
    if (comSeparador && (texto[2] != QLatin1Char(':') || (texto.size() == 8 && texto[5] != QLatin1Char(':'))))
        invalido(kHora);
    // The distance between the starts of two parts: "10:20:30" is read at 0, 3 and 6, "102030" at
    // 0, 2 and 4.
    const int passo = comSeparador ? 3 : 2;
    const int h = numero(QStringView(texto).mid(0, 2), kHora);
    const int m = numero(QStringView(texto).mid(passo, 2), kHora);
    const int s = texto.size() == tamanho ? numero(QStringView(texto).mid(2 * passo, 2), kHora) : 0;
    const QTime t(h, m, s);
    if (!t.isValid())
        invalido(kHora);
    return t;
}

// One optional sign, digits and at most one decimal separator ("." or ",");
// the text with "." as the separator.
QString decimalValido(const QString &texto)
{
    // The result differs from the input only in the separator: "12,5" gives "12.5". Thousands
    // separators are not understood, so "1.234,56" is refused for having two separators.
    QString out = texto;
    qsizetype i = 0;
    if (!out.isEmpty() && (out[0] == QLatin1Char('-') || out[0] == QLatin1Char('+')))
        ++i;
    int separadores = 0;
    int digitos = 0;
    for (; i < out.size(); ++i) {
        const QChar c = out[i];
        if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            ++separadores;
            out[i] = QLatin1Char('.');
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++digitos;
        } else {
            invalido("um número");
        }
    }
    // The digit count refuses a lone sign or separator, which the loop lets through.
    if (separadores > 1 || digitos == 0)
        invalido("um número");
    return out;
}

} // namespace

struct TVUZoConteudoLeitura {
    static TVUZoConteudo ler(const xml::Element &elemento, const QString &texto, TVUZoTipoCampo tipo);
};

// Gives "parent/field", for example "emit/CNPJ", since the same field name can occur in several
// groups. An element without a parent gives its own name, and a null one an empty text.
QString NomeDoCampo(const xml::Element &elemento)
{
    if (elemento.isNull())
        return {};
    const xml::Element pai = elemento.parent();
    return pai.isNull() ? elemento.localName() : pai.localName() + QLatin1Char('/') + elemento.localName();
}

namespace {

// A repeated element is refused instead of the first one being taken silently. None at all is no
// error: the null element returned is read by ObterConteudoTag as an empty field.
xml::Element unicoDe(const xml::Element &pai, const QList<xml::Element> &achados, const QString &nome)
{
    if (achados.size() > 1)
        throw EVUZoException(QStringLiteral("Arquivo xml incorreto: o elemento %1 contém %2 elementos %3; só um é aceito.")
                                 .arg(pai.localName())
                                 .arg(achados.size())
                                 .arg(nome));
    return achados.isEmpty() ? xml::Element() : achados.first();
}

} // namespace

// A null parent gives a null element, so lookups can be chained through optional groups without a
// test at each step.
xml::Element FilhoUnico(const xml::Element &pai, const QString &nome, const QString &ns)
{
    return pai.isNull() ? xml::Element() : unicoDe(pai, pai.findAllNs(nome, ns), nome);
}

xml::Element FilhoUnicoQualquerNamespace(const xml::Element &pai, const QString &nome)
{
    return pai.isNull() ? xml::Element() : unicoDe(pai, pai.findAllAnyNs(nome), nome);
}

namespace {

const QString &NamespaceXmlDsig()
{
    static const QString ns = QStringLiteral("http://www.w3.org/2000/09/xmldsig#");
    return ns;
}

[[noreturn]] void foraDoNamespace(const xml::Element &e, const QString &caminho, const QString &esperado,
                                  const QString &doQue)
{
    const QString ns = e.namespaceUri();
    // All values go into a single arg call, which fills the places in one pass; a "%3" inside a
    // namespace taken from the document is therefore not replaced in turn.
    throw EVUZoException(QStringLiteral("Arquivo xml incorreto: o elemento %1 está %2, e não no namespace %3 (%4).")
                             .arg(caminho,
                                  ns.isEmpty() ? QStringLiteral("sem namespace") : QStringLiteral("no namespace ") + ns,
                                  doQue, esperado));
}

// Where an element stands below `raiz`, for a refusal: one of a list is
// named by its place in it ("envEvento/evento[2]/infEvento").
QString caminhoDe(const xml::Element &raiz, const xml::Element &e)
{
    QStringList partes;
    for (xml::Element x = e; !x.isNull(); x = x.parent()) {
        QString parte = x.localName();
        const xml::Element pai = x.parent();
        // The climb ends at raiz even when raiz has a parent of its own, so the path starts with
        // the name of the root being checked.
        if (x == raiz || pai.isNull()) {
            partes.prepend(parte);
            break;
        }
        // Siblings count as equal by local name, whatever their namespace, because the element
        // reported may be the one in the wrong namespace. Places start at 1: the second of three
        // gets "[2]", and an only one gets no number.
        const QList<xml::Element> iguais = pai.findAllAnyNs(parte);
        if (iguais.size() > 1)
            parte += QStringLiteral("[%1]").arg(iguais.indexOf(x) + 1);
        partes.prepend(parte);
    }
    return partes.join(QLatin1Char('/'));
}

// Iterative: the depth of a text is no limit of the stack. The elements are
// visited in document order; only the first one out of place is named.
void conferirNamespaces(const xml::Element &raiz, const QString &ns)
{
    const QString doLeiaute = ns == QLatin1String("http://www.portalfiscal.inf.br/nfe")
        ? QStringLiteral("da NF-e")
        : QStringLiteral("do leiaute");
    // The flag travels with each element, so it covers just the descendants of a Signature; the
    // siblings after it are checked against the layout's namespace again.
    struct Passo {
        xml::Element e;
        bool assinatura;
    };
    QList<Passo> pilha{{raiz, false}};
    while (!pilha.isEmpty()) {
        const Passo p = pilha.takeLast();
        bool assinatura = p.assinatura;
        const QString uri = p.e.namespaceUri();
        // The Signature element itself has to be in the signature namespace to switch the flag on.
        // Any other element of that namespace outside a Signature falls to the last branch and is
        // refused.
        if (!assinatura && uri == NamespaceXmlDsig() && p.e.localName() == QLatin1String("Signature"))
            assinatura = true;
        else if (assinatura && uri != NamespaceXmlDsig())
            foraDoNamespace(p.e, caminhoDe(raiz, p.e), NamespaceXmlDsig(), QStringLiteral("da assinatura"));
        else if (!assinatura && uri != ns)
            foraDoNamespace(p.e, caminhoDe(raiz, p.e), ns, doLeiaute);
        // The stack hands back the last element added, so children are pushed in reverse: for a,
        // b, c the pushes are c, b, a and a is visited first.
        const QList<xml::Element> filhos = p.e.children();
        for (auto f = filhos.crbegin(); f != filhos.crend(); ++f)
            pilha.append({*f, assinatura});
    }
}

} // namespace

void ConferirNamespaces(const xml::Element &raiz, const QString &ns)
{
    if (!raiz.isNull())
        conferirNamespaces(raiz, ns);
}

// Takes exactly three ASCII digits, untrimmed: "100" gives 100, while "100 " and "10" fail. On
// failure codigo keeps its former value, so the caller has to look at the result first.
bool CodigoSituacaoExato(const QString &texto, int &codigo)
{
    if (texto.size() != 3)
        return false;
    int v = 0;
    for (const QChar c : texto) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + (c.unicode() - '0');
    }
    codigo = v;
    return true;
}

// Checks the form without decoding. Blanks and line breaks are skipped and not counted, since long
// values may be wrapped.
bool Base64Inteiro(const QString &texto)
{
    int iguais = 0, caracteres = 0;
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if (u == ' ' || u == '\n' || u == '\r' || u == '\t')
            continue;
        ++caracteres;
        if (u == '=') {
            ++iguais;
            continue;
        }
        const bool alfabeto = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+'
                              || u == '/';
        // Nothing but "=" or blanks may follow the first "=".
        if (!alfabeto || iguais > 0)
            return false;
    }
    // "QQ==" passes with 4 characters and 2 of padding; "Q===" fails on its third "=", "====" for
    // having no data, and an empty text because 0 > 0 is false.
    return caracteres > iguais && caracteres % 4 == 0 && iguais <= 2;
}

QDateTime TVUZoConteudo::toQDateTime() const
{
    // A value of 0 stands for no date here and gives a null QDateTime.
    return m_dataHora == 0 ? QDateTime() : ToQDateTime(m_dataHora);
}

// Attaches the offset to the clock time without converting it: 10:20:30 read with -03:00 stays
// 10:20:30, now at 10800 seconds west of UTC. With no offset in the text the result is that of
// toQDateTime.
QDateTime TVUZoConteudo::toQDateTimeComFuso() const
{
    QDateTime d = toQDateTime();
    if (d.isValid() && !m_fuso.isEmpty())
        d = QDateTime(d.date(), d.time(), Qt::OffsetFromUTC, FusoEmSegundos(m_fuso));
    return d;
}

Currency TVUZoConteudo::toCurrency() const
{
    // The refusal found while reading is raised only here, so a number too large for money can
    // still be used as an integer, a double or text.
    if (!m_erroMoeda.isEmpty())
        throw EConvertError(m_erroMoeda);
    return m_moeda;
}

QTime TVUZoConteudo::toQTime() const
{
    // Converts m_dataHora directly, because toQDateTime takes 0 for an absent date, whereas for a
    // time 0 is midnight.
    const QDateTime d = ToQDateTime(m_dataHora);
    return d.isValid() ? d.time() : QTime(0, 0);
}

TVUZoConteudo ObterConteudoTag(const xml::Element &elemento, TVUZoTipoCampo tipo)
{
    // An absent element is read as an empty text. No type in ler refuses an empty text, so
    // optional fields need no test beforehand; whoever requires a field has to check for it
    // separately.
    const QString texto = elemento.isNull() ? QString() : elemento.trimmedText();
    try {
        return TVUZoConteudoLeitura::ler(elemento, texto, tipo);
    } catch (const TextoInvalido &e) {
        throw EConvertError(QStringLiteral("Valor inválido no campo %1: \"%2\" não é %3")
                                .arg(NomeDoCampo(elemento), texto, QString::fromUtf8(e.esperado)));
    }
}

// Fills every form of the value that its type allows in one pass; the members not set keep their
// defaults. Texts it cannot read end in TextoInvalido, so it should be called through
// ObterConteudoTag, which names the field.
TVUZoConteudo TVUZoConteudoLeitura::ler(const xml::Element &elemento, const QString &texto, TVUZoTipoCampo tipo)
{
    using T = TVUZoTipoCampo;
    TVUZoConteudo r;
    // Only a field read as money needs the value to fit; the others read on.
    const QString grandeDemais = QStringLiteral("Valor inválido no campo %1: \"%2\" é grande demais para um valor monetário");
    switch (tipo) {
    case T::tcStr:
    case T::tcEsp:
    case T::tcStrOrig:
    case T::tcNumStr:
        r.m_texto = texto;
        break;
    case T::tcInt:
    case T::tcInt64: {
        if (texto.isEmpty()) {
            // An empty integer gets the text "0", while an empty decimal below leaves the text
            // untouched.
            r.m_texto = QStringLiteral("0");
            break;
        }
        if (!soDigitos(texto))
            invalido("um número inteiro sem sinal");
        bool ok = false;
        // The conversion sets the range: 2147483648 fails as tcInt but is read as tcInt64.
        const int64_t n = tipo == T::tcInt ? int64_t(texto.toInt(&ok)) : texto.toLongLong(&ok);
        if (!ok)
            invalido("um número inteiro dentro do limite");
        r.m_inteiro = n;
        r.m_decimal = double(n);
        // From 900000000000000 on, no Currency is made. The message is prepared now, while the
        // element is at hand to be named, and thrown by toCurrency.
        if (n < 900000000000000LL)
            r.m_moeda = Currency::fromInt(n);
        else
            r.m_erroMoeda = grandeDemais.arg(NomeDoCampo(elemento), texto);
        // The text is rebuilt from the number, so leading zeros go: "007" becomes "7". Fields
        // whose zeros matter have to be read as a text type.
        r.m_texto = QString::number(n);
        break;
    }
    case T::tcDe1: case T::tcDe2: case T::tcDe3: case T::tcDe4: case T::tcDe5:
    case T::tcDe6: case T::tcDe7: case T::tcDe8: case T::tcDe10: {
        if (texto.isEmpty())
            break;
        const QString n = decimalValido(texto);
        bool ok = false;
        const double d = n.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            invalido("um número");
        r.m_decimal = d;
        // The amount is parsed from the text and not from the double, which cannot hold values
        // such as 0.1 exactly.
        const auto exato = Currency::parse(n);
        if (exato)
            r.m_moeda = *exato;
        else
            r.m_erroMoeda = grandeDemais.arg(NomeDoCampo(elemento), texto);
        r.m_texto = n;
        break;
    }
    case T::tcHor:
    case T::tcHorCFe:
        if (!texto.isEmpty()) {
            const QTime t = lerHoraFixa(texto, tipo == T::tcHor);
            // The time is kept as a fraction of a day: 06:00:00 is 21600000 / 86400000 = 0.25.
            r.m_dataHora = t.msecsSinceStartOfDay() / 86400000.0;
            r.m_texto = texto;
        }
        break;
    case T::tcDat:
    case T::tcDatHor:
    case T::tcDatCFe:
    case T::tcDatHorCFe:
    case T::tcDatVcto:
    case T::tcDatUSA:
        if (!texto.isEmpty()) {
            QString t = texto;
            if ((tipo == T::tcDatCFe || tipo == T::tcDatHorCFe) && !t.contains(QLatin1Char('-'))
                && !t.contains(QLatin1Char('/')) && (t.size() == 8 || t.size() == 14)) {
                // Compact forms: yyyyMMdd[hhmmss].
                QString c = t.left(4) + QLatin1Char('/') + t.mid(4, 2) + QLatin1Char('/') + t.mid(6, 2);
                // The time is added only for 14 characters: "20261231102030" becomes
                // "2026/12/31T10:20:30", a form lerDataHora can split.
                if (t.size() == 14)
                    c += QLatin1Char('T') + t.mid(8, 2) + QLatin1Char(':') + t.mid(10, 2) + QLatin1Char(':') + t.mid(12, 2);
                t = c;
            }
            // The same text depends on the type: "03/04/2026" is 3 April as tcDatVcto and 4 March
            // as tcDatUSA.
            const OrdemData ordem = tipo == T::tcDatVcto ? OrdemData::DMA
                : tipo == T::tcDatUSA                    ? OrdemData::MDA
                                                         : OrdemData::AMD;
            // Changes only the wording of the error; a time of day is read and kept for the date
            // types as well.
            const bool comHora = tipo == T::tcDatHor || tipo == T::tcDatHorCFe;
            const DataHoraLida d = lerDataHora(t, ordem, comHora ? kDataHora : kData);
            r.m_dataHora = ToTDateTime(d.relogio);
            // m_fuso stays empty when the text had no offset, and toQDateTimeComFuso relies on
            // that to tell the two cases apart.
            if (d.temFuso)
                r.m_fuso = FormatarFuso(d.fuso);
            r.m_texto = texto;
        }
        break;
    case T::tcDatBol:
        if (!texto.isEmpty()) {
            if (texto.size() != 8)
                invalido(kData);
            // The form is ddMMyyyy without separators: "31122026" is read as year 2026, month 12,
            // day 31.
            const QDate d(numero(QStringView(texto).mid(4, 4), kData), numero(QStringView(texto).mid(2, 2), kData),
                          numero(QStringView(texto).mid(0, 2), kData));
            if (!d.isValid())
                invalido(kData);
            r.m_dataHora = ToTDateTime(d);
            r.m_texto = texto;
        }
        break;
    case T::tcBool:
    case T::tcBoolStr:
        // Any text other than "true", in whatever case, reads as false, the empty one included.
        r.m_logico = texto.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        r.m_texto = texto;
        break;
    }
    return r;
}

// An absent attribute and an empty one give the same empty text.
QString ObterConteudoAtributo(const xml::Element &elemento, const QString &atributo)
{
    if (elemento.isNull() || !elemento.hasAttribute(atributo))
        return {};
    return elemento.attribute(atributo).trimmed();
}

// CNPJ wins when it has content, otherwise CPF is returned, possibly empty. Both are looked up in
// every case, so a repeated CPF is refused even beside a filled CNPJ.
QString ObterCNPJCPFTag(const xml::Element &pai)
{
    // The children share the group's namespace, whatever their prefix.
    const QString ns = pai.namespaceUri();
    const QString cnpj = ObterConteudoTag(FilhoUnico(pai, QStringLiteral("CNPJ"), ns), TVUZoTipoCampo::tcStr).toString();
    const QString cpf = ObterConteudoTag(FilhoUnico(pai, QStringLiteral("CPF"), ns), TVUZoTipoCampo::tcStr).toString();
    return cnpj.trimmed().isEmpty() ? cpf : cnpj;
}

void CarregarResposta(xml::Document &doc, const QString &texto, const LimitesDaResposta &limites, bool &recusada)
{
    try {
        doc.loadFromXml(texto, limites.Parse());
    } catch (const xml::XmlLimitError &e) {
        // Set before the throw so that the caller can tell a text over the limits from other
        // failures. It is never reset here: the caller has to start with false. Other parser
        // errors pass through unchanged.
        recusada = true;
        throw EVUZoException(limites.Recusa(e.reason()));
    }
}

xml::Element LocalizarResposta(const xml::Element &raiz, const QStringList &nomes)
{
    if (raiz.isNull())
        return {};
    // A reply that is itself the root needs no envelope. Names are compared without regard to the
    // namespace.
    if (nomes.contains(raiz.localName()))
        return raiz;
    static const QStringList kSoap{QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"),
                                   QStringLiteral("http://www.w3.org/2003/05/soap-envelope")};
    if (raiz.localName() != QLatin1String("Envelope") || !kSoap.contains(raiz.namespaceUri()))
        return {};
    // Body has to share the envelope's own SOAP namespace. The list always holds one entry, null
    // if there is no Body, which is why first() can be called below.
    QList<xml::Element> nivel{raiz.findNs(QStringLiteral("Body"), raiz.namespaceUri())};
    // Searches level by level, at most three below Body, so Body/x/y/reply is found and anything
    // deeper is not. The match nearest to Body wins and, within a level, the first in document
    // order.
    for (int profundidade = 0; profundidade < 3 && !nivel.first().isNull(); ++profundidade) {
        QList<xml::Element> abaixo;
        for (const xml::Element &e : nivel)
            for (const xml::Element &c : e.children()) {
                if (nomes.contains(c.localName()))
                    return c;
                abaixo << c;
            }
        if (abaixo.isEmpty())
            break;
        nivel = abaixo;
    }
    return {};
}

// A null signature leaves destino as it was, so values from an earlier reading stay unless the
// caller clears them.
void LerSignature(const xml::Element &signature, TSignature &destino)
{
    if (signature.isNull())
        return;
    const xml::Element signedInfo = signature.findAnyNs(QStringLiteral("SignedInfo"));
    const xml::Element keyInfo = signature.findAnyNs(QStringLiteral("KeyInfo"));
    const xml::Element reference = signedInfo.findAnyNs(QStringLiteral("Reference"));
    const xml::Element x509Data = keyInfo.findAnyNs(QStringLiteral("X509Data"));
    destino.URI = ObterConteudoAtributo(reference, QStringLiteral("URI"));
    const xml::Element digest = reference.findAnyNs(QStringLiteral("DigestValue"));
    const QString digestTexto = digest.trimmedText();
    // A digest that is no base64 would be read as no digest at all (the QR
    // code's digVal, the comparison with the protocol) without anybody told;
    // one cut short ("A", "QUJD=") is no digest either.
    if (!digestTexto.isEmpty() && !Base64Inteiro(digestTexto))
        throw EConvertError(QStringLiteral("Valor inválido no campo %1: \"%2\" não é um valor em base64")
                                .arg(NomeDoCampo(digest), digestTexto.left(60)));
    destino.DigestValue = digestTexto;
    destino.SignatureValue = signature.findAnyNs(QStringLiteral("SignatureValue")).trimmedText();
    destino.X509Certificate = x509Data.findAnyNs(QStringLiteral("X509Certificate")).trimmedText();
}

// Finds where the root and its direct children begin and end in the text, with fim just past the
// last character. In "<a><b/><c>x</c></a>" the root spans 0 to 19, b 3 to 7 and c 7 to 15. Deeper
// elements only move the depth counter.
TElementosXml ElementosDaRaiz(const QString &texto)
{
    TElementosXml r;
    TTrechoXml filho;
    const qsizetype n = texto.size();
    int profundidade = 0;
    qsizetype i = 0;
    // Gives the position after the closing mark, or the end of the text if it is missing, which
    // also ends the main loop.
    const auto depois = [&](qsizetype de, QLatin1String fim) {
        const qsizetype e = texto.indexOf(fim, de);
        return e < 0 ? n : e + fim.size();
    };
    while (i < n) {
        const qsizetype lt = texto.indexOf(QLatin1Char('<'), i);
        if (lt < 0)
            break;
        // Comments, text sections, instructions and declarations hold no
        // element (in this order: "<!" begins them all but the third).
        static const struct {
            QLatin1String abre;
            QLatin1String fecha;
        } kSemElementos[] = {{QLatin1String("<!--"), QLatin1String("-->")},
                             {QLatin1String("<![CDATA["), QLatin1String("]]>")},
                             {QLatin1String("<?"), QLatin1String("?>")},
                             {QLatin1String("<!"), QLatin1String(">")}};
        const QStringView resto = QStringView(texto).mid(lt);
        bool pulado = false;
        for (const auto &s : kSemElementos) {
            if (resto.startsWith(s.abre)) {
                // The search starts after the opening mark, so the dashes of "<!--" cannot serve
                // as part of the closing "-->".
                i = depois(lt + s.abre.size(), s.fecha);
                pulado = true;
                break;
            }
        }
        if (pulado)
            continue;
        // The tag's end; a quoted value may hold '>'.
        qsizetype q = lt + 1;
        // Holds the quote that opened the current value, null outside one. Only the same character
        // closes it, so an apostrophe may stand between double quotes.
        QChar aspas;
        for (; q < n; ++q) {
            const QChar c = texto.at(q);
            if (!aspas.isNull()) {
                if (c == aspas)
                    aspas = QChar();
            } else if (c == u'"' || c == u'\'') {
                aspas = c;
            } else if (c == u'>') {
                break;
            }
        }
        // A tag cut off by the end of the text stops the scan; fim of the root then stays -1, the
        // sign that it was not closed.
        if (q >= n)
            break;
        const bool fecha = texto.at(lt + 1) == u'/';
        const bool vazio = !fecha && texto.at(q - 1) == u'/';
        qsizetype inicioNome = lt + (fecha ? 2 : 1);
        qsizetype fimNome = inicioNome;
        while (fimNome < q && !texto.at(fimNome).isSpace() && texto.at(fimNome) != u'/')
            ++fimNome;
        QString nome = texto.mid(inicioNome, fimNome - inicioNome);
        // Drops the prefix. Without a colon indexOf gives -1, and mid(0) keeps the whole name.
        nome = nome.mid(nome.indexOf(u':') + 1);
        i = q + 1;
        // The level of the element that ends here, if one does.
        int nivel = 0;
        if (fecha) {
            // After the decrement the depth equals the one at which the element was opened: 0 for
            // the root, 1 for a direct child.
            nivel = --profundidade;
        } else {
            if (profundidade == 0)
                r.raiz = {nome, lt, -1};
            else if (profundidade == 1)
                filho = {nome, lt, -1};
            if (!vazio) {
                ++profundidade;
                continue;
            }
            nivel = profundidade;
        }
        // A child enters the list only when it ends, so one left open is not reported.
        if (nivel == 1 && filho.inicio >= 0) {
            filho.fim = i;
            r.filhos << filho;
            filho = TTrechoXml();
        } else if (nivel == 0) {
            // The scan stops with the root; whatever follows it in the text is not looked at.
            r.raiz.fim = i;
            break;
        }
    }
    return r;
}

namespace {

// The parser's own limit (platform/xml): characters of one field.
constexpr qsizetype kMaiorCampoLido = 4 * 1024 * 1024;

bool brancoXml(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

// Takes the next block of the raw text and returns an empty text to go on or the refusal message.
// All state lives in members, so a tag, a name or a UTF-8 sequence may be split between two
// blocks, but the blocks must arrive in order.
QString TVigiaDeCampos::Ler(const QByteArray &bloco)
{
    for (const char c : bloco) {
        // A UTF-8 sequence is one character.
        const bool continuacao = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        if (c == '\n') {
            ++m_linha;
            m_coluna = 0;
        } else if (!continuacao) {
            ++m_coluna;
        }
        // Markup never holds a '<' (an attribute value cannot): each one
        // ends a run.
        if (c == '<') {
            m_corrida = 0;
            m_trecho = Trecho::Marca;
            m_aspas = 0;
            m_lendoNome = true;
            m_nome.clear();
            continue;
        }
        // Notes where a run begins, because line, column and place will have moved on by the time
        // the limit is passed and Recusa needs them.
        if (m_corrida == 0) {
            m_linhaDaCorrida = m_linha;
            m_colunaDaCorrida = m_coluna;
            m_trechoDaCorrida = m_trecho;
            m_lugarDaCorrida = m_lugar;
        }
        // Counts characters, not bytes: 4194304 are accepted and the next one is refused.
        if (!continuacao && ++m_corrida > kMaiorCampoLido)
            return Recusa();
        if (m_trecho == Trecho::Texto)
            continue;
        if (m_lendoNome) {
            // A "/" ends the name only when something precedes it. In a closing tag it comes first
            // and stays in m_nome, as in "/det", which is how FimDaMarca recognises the tag.
            if (brancoXml(c) || c == '>' || (c == '/' && !m_nome.isEmpty())) {
                m_lendoNome = false;
            } else if (m_nome.size() < 64) {
                m_nome += c;
                // The run restarts so that only the content is counted. In text a ">" has no
                // meaning, so the state lasts until the next "<".
                if (m_nome == "![CDATA[") {
                    // Its content is the element's text.
                    m_lendoNome = false;
                    m_trecho = Trecho::Texto;
                    m_corrida = 0;
                    continue;
                }
                // The kind is settled as the name grows. After "!" a "-" or "[" is left undecided,
                // since it may become a comment or a CDATA section. m_trechoDaCorrida is corrected
                // too, because the run began while this still looked like a tag.
                if (m_nome == "!--")
                    m_trecho = m_trechoDaCorrida = Trecho::Comentario;
                else if (m_nome.size() == 1 && c == '?')
                    m_trecho = m_trechoDaCorrida = Trecho::Instrucao;
                else if (m_nome.size() == 2 && m_nome.at(0) == '!' && c != '-' && c != '[')
                    m_trecho = m_trechoDaCorrida = Trecho::Declaracao;
            }
        }
        // Inside a quoted value a ">" does not end the tag.
        if (m_trecho == Trecho::Marca && m_aspas) {
            if (c == m_aspas)
                m_aspas = 0;
            continue;
        }
        if (m_trecho == Trecho::Marca && (c == '"' || c == '\'')) {
            m_aspas = c;
        } else if (c == '>') {
            if (m_trecho == Trecho::Marca)
                FimDaMarca();
            m_trecho = Trecho::Texto;
            m_corrida = 0;
        }
        // Quoted characters never get here, so in b="x/" the slash is not taken for that of an
        // empty element when FimDaMarca looks at m_ultimo.
        m_ultimo = c;
    }
    return QString();
}

// Updates m_lugar once a tag is complete, so that a long text can be described by its parent and
// the element before it. It relies on m_nome and on m_ultimo being the character before the ">".
void TVigiaDeCampos::FimDaMarca()
{
    // The outer names are kept; the depth is counted past them.
    constexpr qsizetype kNomesGuardados = 256;
    const bool fecha = m_nome.startsWith('/');
    const QByteArray qualificado = fecha ? m_nome.mid(1) : m_nome;
    const QByteArray nome = qualificado.mid(qualificado.indexOf(':') + 1);
    Lugar &l = m_lugar;
    if (!fecha && m_ultimo != '/') {
        // Both tests count the same 256 levels: the 257th opening only raises the depth, and its
        // closing only lowers it, so the list and the depth stay in step.
        if (l.profundidade++ < kNomesGuardados)
            m_abertos.append(nome);
        l.anterior.clear();
    } else {
        if (fecha && l.profundidade > 0 && l.profundidade-- <= kNomesGuardados)
            m_abertos.removeLast();
        // vazio separates an element written as one tag from one ended by a closing tag.
        l.anterior = nome;
        l.vazio = !fecha;
    }
    // Below the kept levels, and outside the root, the parent is left empty.
    l.pai = l.profundidade > 0 && l.profundidade <= kNomesGuardados ? m_abertos.last() : QByteArray();
}

QString TVigiaDeCampos::Recusa() const
{
    QString oque;
    switch (m_trechoDaCorrida) {
    case Trecho::Texto: {
        // Uses the place noted when the run began, not the current one.
        const Lugar &l = m_lugarDaCorrida;
        oque = xml::describeTextPlace(QString::fromUtf8(l.pai), QString::fromUtf8(l.anterior), l.vazio, l.profundidade > 0);
        break;
    }
    case Trecho::Marca: oque = QStringLiteral("a marca do elemento %1").arg(QString::fromUtf8(m_nome.left(40))); break;
    case Trecho::Comentario: oque = QStringLiteral("um comentário"); break;
    case Trecho::Instrucao: oque = QStringLiteral("uma instrução"); break;
    case Trecho::Declaracao: oque = QStringLiteral("uma declaração"); break;
    }
    // Line and column point to the start of the oversized run. The size comes from the constant,
    // 4194304 / 1048576 = 4, so the message follows a change of the limit.
    return QStringLiteral("XML mal formado: %1 (linha %2, coluna %3) tem mais de %4 MB; nenhum campo de um documento "
                          "fiscal chega a esse tamanho")
        .arg(oque)
        .arg(m_linhaDaCorrida)
        .arg(m_colunaDaCorrida)
        .arg(kMaiorCampoLido / (1024 * 1024));
}
