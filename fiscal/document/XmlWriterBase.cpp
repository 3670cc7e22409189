/*
 * Turns typed values into XML elements for fiscal documents and reports problems as alert lines
 * instead of stopping. A value travels as a TVUZoValor into AdicionarTag, where FormatarConteudo
 * makes the text and decides whether it counts as empty, MensagemTamanho judges its size,
 * AdicionarAlerta records the verdict, and CriarElemento builds a node that the caller still has
 * to attach. The options, made on first use, steer number format, text filtering, validation
 * without output and indentation. The CNPJ and CPF methods clean and pad the number, then go
 * through the same path. NormalizarJustificativa stands apart: it raises an exception when the
 * text cannot be accepted.
 */
#include "fiscal/document/XmlWriterBase.h"

#include "platform/base/DocumentChecks.h"

#include "fiscal/document/Signature.h"
#include "fiscal/document/VUZoException.h"
#include "fiscal/document/XmlGerador.h"
#include "platform/base/Format.h"
#include "platform/base/Win1252.h"

#include <cmath>

namespace {

const QString kNenhumValor = QStringLiteral("Nenhum valor informado");
const QString kConteudoInvalido = QStringLiteral("Conteúdo inválido");

// Adds zeros on the left up to `size`; text already that long is returned whole, never cut.
// Callers that need an upper limit rely on the size check in MensagemTamanho.
QString padLeft(const QString &s, int size)
{
    return s.size() < size ? QString(size - s.size(), QLatin1Char('0')) + s : s;
}

// Keeps ASCII letters as well as digits because a CNPJ may hold letters; punctuation and accented
// letters are dropped, so "12.345.678/0001-95" becomes "12345678000195".
QString lettersAndDigits(const QString &s)
{
    QString out;
    for (QChar c : s) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            out += c;
    }
    return out;
}

// Empty text gives true, so a caller that needs at least one digit must test for emptiness itself,
// as the tcEsp case does.
bool onlyDigits(const QString &s)
{
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The day alone decides: a value holding just a time sits on 30/12/1899 and so counts as no date,
// whatever its hour.
bool isZeroDate(const QDateTime &dt) { return !dt.isValid() || dt.date() == QDate(1899, 12, 30); }

// Returns -1 for a kind that is not decimal; FormatarConteudo then leaves the content empty and
// does not touch `vazio`.
int decimaisDe(TVUZoTipoCampo tipo)
{
    switch (tipo) {
    case TVUZoTipoCampo::tcDe1: return 1;
    case TVUZoTipoCampo::tcDe2: return 2;
    case TVUZoTipoCampo::tcDe3: return 3;
    case TVUZoTipoCampo::tcDe4: return 4;
    case TVUZoTipoCampo::tcDe5: return 5;
    case TVUZoTipoCampo::tcDe6: return 6;
    case TVUZoTipoCampo::tcDe7: return 7;
    case TVUZoTipoCampo::tcDe8: return 8;
    case TVUZoTipoCampo::tcDe10: return 10;
    default: return -1;
    }
}

// Accent removal through Windows-1252: codes 192-255 become one ASCII letter.
const char kSemAcento[] = "AAAAAAACEEEEIIIIDNOOOOOx0UUUUYbBaaaaaaaceeeeiiiionooooo/0uuuuyby";
// 64 letters for the codes 192 to 255 plus the terminating zero. With fewer, the index b - 192
// would run past the letters.
static_assert(sizeof(kSemAcento) == 65);

// A letter with combining accents ("e" + U+0301) or an invisible format
// character (right-to-left mark, byte-order mark, zero-width space or
// joiner, soft hyphen) is no letter of Windows-1252: each would come out as
// "?". Decomposed, the accents go and the base letters stay; the format
// characters go. What has no Latin form at all still becomes "?".
QString semMarcas(const QString &texto)
{
    QString limpo;
    limpo.reserve(texto.size());
    // Works on whole code points, so a character outside the basic plane is classified once and
    // not as two surrogate halves. Composed letters lose their accent here too: "é" splits into
    // "e" and U+0301, and the mark is skipped.
    for (const char32_t c : texto.normalized(QString::NormalizationForm_D).toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
        case QChar::Other_Format: continue;
        default: limpo += QString::fromUcs4(&c, 1);
        }
    }
    return limpo;
}

// The accent table serves mainly letters that do not decompose, since semMarcas has already
// reduced the others to their base letter. The result has one character for each Windows-1252
// byte.
QString retirarAcentos(const QString &texto)
{
    const QByteArray cp = win1252::encode(semMarcas(texto));
    QString out;
    out.reserve(cp.size());
    for (char ch : cp) {
        const auto b = static_cast<unsigned char>(ch);
        char c = b >= 192 ? kSemAcento[b - 192] : static_cast<char>(b);
        const auto u = static_cast<unsigned char>(c);
        // Codes 127 to 191 are not in the table and end as blanks, for example "º" (186). CR and
        // LF must get through, because FiltrarTextoXML turns them into QuebraLinha afterwards.
        if (!((u >= 32 && u <= 126) || u == 13 || u == 10 || u == 8))
            c = ' ';
        out += QLatin1Char(c);
    }
    return out;
}

} // namespace

// ------------------------------------------------------------ TVUZoValor

QString TVUZoValor::texto() const
{
    switch (m_tipo) {
    case Tipo::Nulo: return {};
    case Tipo::Texto: return m_texto;
    case Tipo::Inteiro: return QString::number(m_inteiro);
    // The invariant format keeps "." as the separator whatever DecimalChar says; that option
    // applies only to element content, not to alerts.
    case Tipo::Decimal: return FloatToStr(m_decimal, InvariantFormatSettings());
    case Tipo::Moeda: return CurrToStr(m_moeda, InvariantFormatSettings());
    case Tipo::DataHora: return DateTimeToStr(dataHora());
    // FormatarConteudo compares against exactly this "True" for a Boolean value, so the two
    // spellings must change together.
    case Tipo::Logico: return m_logico ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
}

// Numbers are read as days since 30/12/1899: 2 gives 01/01/1900 and 2.5 the same day at noon. Text
// that does not parse gives the zero date, which isZeroDate then treats as no date at all.
QDateTime TVUZoValor::dataHora() const
{
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    switch (m_tipo) {
    case Tipo::DataHora: return m_dataHora.isValid() ? m_dataHora : zero;
    case Tipo::Decimal: {
        const QDateTime d = ToQDateTime(m_decimal);
        return d.isValid() ? d : zero;
    }
    case Tipo::Moeda: {
        const QDateTime d = ToQDateTime(m_moeda.toDouble());
        return d.isValid() ? d : zero;
    }
    case Tipo::Inteiro: {
        const QDateTime d = ToQDateTime(double(m_inteiro));
        return d.isValid() ? d : zero;
    }
    case Tipo::Texto: {
        QDateTime d;
        return TryStrToDateTime(m_texto, d) ? d : zero;
    }
    default: return zero;
    }
}

// A Currency is handed over in `moeda` with `ehMoeda` set, so it never passes through a double;
// other numbers come in `dbl`. When the result is false, `dbl` may hold an infinity or a NaN and
// must not be used.
bool TVUZoValor::decimal(Currency &moeda, double &dbl, bool &ehMoeda) const
{
    ehMoeda = false;
    switch (m_tipo) {
    case Tipo::Moeda: moeda = m_moeda; ehMoeda = true; return true;
    case Tipo::Inteiro:
        dbl = double(m_inteiro);
        return true;
    case Tipo::Decimal:
        dbl = m_decimal;
        return std::isfinite(m_decimal);
    case Tipo::Texto: {
        // A comma is taken as the decimal point, so "1,5" reads as 1.5. Thousands separators are
        // not understood: "1.234,56" becomes "1.234.56" and is refused.
        QString t = m_texto.trimmed();
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        dbl = t.toDouble(&ok);
        return ok && std::isfinite(dbl);
    }
    default: return false;
    }
}

// ------------------------------------------------------------- filters

QString FiltrarTextoXML(const QString &texto, const TVUZoXmlWriterOptions &opcoes)
{
    // Printable ASCII with single inner spaces (codes, numbers, most names)
    // comes out as it went in.
    const auto igual = [&] {
        // A blank at either end rules out the shortcut because the full path would trim it.
        if (!texto.isEmpty() && (texto.front() == QLatin1Char(' ') || texto.back() == QLatin1Char(' ')))
            return false;
        char16_t antes = 0;
        for (const QChar c : texto) {
            const char16_t u = c.unicode();
            // Control characters, line breaks included, also leave the shortcut, so the text
            // returned early has nothing for QuebraLinha to replace.
            if (u < 0x20 || u > 0x7E || (u == 0x20 && antes == 0x20))
                return false;
            antes = u;
        }
        return true;
    };
    if (igual())
        return texto;
    QString t = xml::sanitizeXmlText(texto);
    // Line and paragraph separators and the wide spaces are blanks: no
    // code page of the layout has them (they came out as "?", or failed
    // the schema when accents were kept).
    for (QChar &c : t)
        if (c.unicode() > 0x7F && c.category() >= QChar::Separator_Space && c.category() <= QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    // Runs before blanks are collapsed, since flattening itself creates blanks that may stand next
    // to others.
    if (opcoes.RetirarAcentos)
        t = retirarAcentos(t);
    // Backspace survives the accent table but XML cannot hold it.
    t.replace(QChar(8), QLatin1Char(' '));
    // One pass only replaces pairs, hence the loop: five blanks become three, then two, then one.
    if (opcoes.RetirarEspacos) {
        while (t.contains(QLatin1String("  ")))
            t.replace(QLatin1String("  "), QLatin1String(" "));
    }
    // Text made only of blanks and line breaks skips this step; otherwise it would turn into ";"
    // and no longer trim to empty. "\r\n" is reduced first so that one break does not count as
    // two: with the default option "a\r\nb" gives "a;b".
    if (!t.trimmed().isEmpty()) {
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (opcoes.QuebraLinha != QLatin1String("\n"))
            t.replace(QLatin1Char('\n'), opcoes.QuebraLinha);
    }
    return t.trimmed();
}

// Works in one pass that maps characters and joins blanks, then checks the character set and
// finally the length. Both checks see the normalized text, which is also what is returned.
QString NormalizarJustificativa(const QString &texto, const QString &oQue)
{
    QString t;
    t.reserve(texto.size());
    bool branco = false;
    for (QChar c : texto) {
        const char16_t u = c.unicode();
        QString troca;
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || c.isSpace())
            troca = QStringLiteral(" ");
        else if (u == 0x2018 || u == 0x2019 || u == 0x201A || u == 0x2032)
            troca = QStringLiteral("'");
        else if (u == 0x201C || u == 0x201D || u == 0x201E || u == 0x2033)
            troca = QStringLiteral("\"");
        else if (u >= 0x2010 && u <= 0x2015)
            troca = QStringLiteral("-");
        else if (u == 0x2026)
            troca = QStringLiteral("...");
        else
            troca = c;
        // A blank is only remembered here and written when a visible character follows. Leading
        // and trailing blanks therefore vanish, and a run of them yields one.
        if (troca == QLatin1String(" ")) {
            branco = true;
            continue;
        }
        if (branco && !t.isEmpty())
            t += QLatin1Char(' ');
        branco = false;
        t += troca;
    }
    // After the replacements, anything above U+00FF has no plain form here. Going by code points
    // lets the message show the whole character.
    for (const char32_t u : t.toUcs4()) {
        if (u > 0xFF)
            throw EVUZoException(QStringLiteral("A justificativa %1 tem um caractere que a SEFAZ não aceita: \"%2\". "
                                                "Use letras, números e a pontuação comum.")
                                     .arg(oQue, QString::fromUcs4(&u, 1)));
    }
    // The length is taken after normalizing: 14 letters followed by five blanks count as 14 and
    // are refused, while one ellipsis character counts as three.
    if (t.size() < 15 || t.size() > 255)
        throw EVUZoException(QStringLiteral("A justificativa %1 deve ter de 15 a 255 caracteres (tem %2).")
                                 .arg(oQue)
                                 .arg(t.size()));
    return t;
}

bool ValidarCPFNumero(const QString &cpf)
{
    return CpfValido(cpf);
}

// Upper case is applied for the check alone, so a CNPJ typed with small letters is judged like its
// capital form; the caller's text is not changed.
bool ValidarCNPJNumero(const QString &cnpj)
{
    return CnpjValido(cnpj.toUpper());
}

// -------------------------------------------------------- TVUZoXmlWriter

TVUZoXmlWriter::TVUZoXmlWriter()
{
    // These apply when the document is saved directly. Indentation is not included, because the
    // options cannot be asked for while the base is being constructed; XmlTexto adds it through
    // OpcoesDeGravacao.
    m_document.setSaveOptions(xml::SaveNoDeclaration | xml::SaveNoEmptyTags);
}

TVUZoXmlWriter::~TVUZoXmlWriter() = default;

// Creates the options once and then returns the same object, so a change made through the
// reference affects the tags written after it. A CriarOpcoes that returns null falls back to the
// base defaults, which keeps the dereference valid.
TVUZoXmlWriterOptions &TVUZoXmlWriter::Opcoes() const
{
    if (!m_opcoes) {
        m_opcoes = CriarOpcoes();
        if (!m_opcoes)
            m_opcoes = std::make_unique<TVUZoXmlWriterOptions>();
    }
    return *m_opcoes;
}

xml::SaveOptions TVUZoXmlWriter::OpcoesDeGravacao() const
{
    xml::SaveOptions o = xml::SaveNoDeclaration | xml::SaveNoEmptyTags;
    if (Opcoes().IdentarXML)
        o |= xml::SaveIndent;
    return o;
}

QString TVUZoXmlWriter::XmlTexto() const
{
    return m_document.toXml(OpcoesDeGravacao());
}

// The default prefix becomes part of the name itself: "nfe" and "ide" give "nfe:ide". AdicionarTag
// and AdicionarTagCDATA both create their elements here, so an override reaches both.
xml::Element TVUZoXmlWriter::CriarElemento(const QString &nome, const QString &ns, const QString &prefixo)
{
    const QString n = PrefixoPadrao.isEmpty() ? nome : PrefixoPadrao + QLatin1Char(':') + nome;
    return m_document.createElement(n, ns, prefixo);
}

// Blank `alerta` means no problem was found, which lets callers pass the result of MensagemTamanho
// straight in.
void TVUZoXmlWriter::AdicionarAlerta(const QString &ID, const QString &TAG, const QString &descricao,
                                     const QString &alerta)
{
    if (alerta.trimmed().isEmpty())
        return;
    ListaDeAlertas << FormatarAlerta(Opcoes().FormatoAlerta, ID, TAG, descricao, alerta);
}

// Chooses the text form by field kind and sets `vazio`, which AdicionarTag trusts over the text: a
// zero date still yields "1899-12-30" here but counts as empty. `minimo` also serves as the
// padding width for the number kinds, and the decimal kinds may raise both limits for the size
// check that follows.
QString TVUZoXmlWriter::FormatarConteudo(TVUZoTipoCampo tipo, const QString &ID, const QString &TAG,
                                         int &minimo, int &maximo, int16_t ocorrencias,
                                         const TVUZoValor &valor, const QString &descricao, bool &vazio)
{
    using T = TVUZoTipoCampo;
    QString conteudo;
    switch (tipo) {
    case T::tcStr:
        conteudo = valor.texto().trimmed();
        vazio = conteudo.isEmpty();
        break;
    case T::tcStrOrig:
        conteudo = valor.texto();
        vazio = conteudo.isEmpty();
        break;
    case T::tcNumStr:
        // Padding comes before the emptiness test, so empty text with a minimum above zero becomes
        // zeros and counts as filled.
        conteudo = padLeft(valor.texto().trimmed(), minimo);
        vazio = conteudo.isEmpty();
        break;
    case T::tcEsp:
        conteudo = valor.texto().trimmed();
        // Invalid content only adds an alert; the text is kept and still goes into the element.
        if (conteudo.isEmpty() || !onlyDigits(conteudo))
            AdicionarAlerta(ID, TAG, descricao, kConteudoInvalido);
        vazio = conteudo.isEmpty();
        break;
    case T::tcInt:
    case T::tcInt64: {
        const QString texto = valor.texto();
        // Text that does not read as an integer counts as 0.
        const int64_t n = tipo == T::tcInt ? int64_t(StrToIntDef(texto, 0)) : StrToInt64Def(texto, 0);
        conteudo = padLeft(QString::number(n), minimo);
        // Zero is empty only for an optional field. A required one is written, padded to the
        // minimum: 0 with a minimum of 3 gives "000".
        vazio = QString::number(n) == QLatin1String("0") && ocorrencias == 0;
        break;
    }
    case T::tcDat:
    case T::tcDatCFe:
    case T::tcDatVcto:
    case T::tcDatUSA:
    case T::tcDatBol:
    case T::tcDatHor:
    case T::tcDatHorCFe: {
        const QDateTime dt = valor.dataHora();
        const char *mask = tipo == T::tcDat       ? "yyyy-MM-dd"
            : tipo == T::tcDatCFe                 ? "yyyyMMdd"
            : tipo == T::tcDatVcto                ? "dd/MM/yyyy"
            : tipo == T::tcDatUSA                 ? "MM/dd/yyyy"
            : tipo == T::tcDatBol                 ? "ddMMyyyy"
            : tipo == T::tcDatHor                 ? "yyyy-MM-ddTHH:mm:ss"
                                                  : "yyyyMMddHHmmss";
        conteudo = dt.toString(QLatin1String(mask));
        vazio = isZeroDate(dt);
        break;
    }
    case T::tcHor:
    case T::tcHorCFe: {
        const QTime t = valor.dataHora().time();
        conteudo = t.toString(tipo == T::tcHor ? QStringLiteral("HH:mm:ss") : QStringLiteral("HHmmss"));
        // Midnight cannot be told apart from an unset time, so 00:00:00 counts as empty.
        vazio = t.hour() == 0 && t.minute() == 0 && t.second() == 0;
        break;
    }
    case T::tcBool:
    case T::tcBoolStr: {
        bool b = false;
        if (valor.tipo() == TVUZoValor::Tipo::Logico)
            b = valor.texto() == QLatin1String("True");
        else
            b = valor.texto().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                || valor.texto().trimmed() == QLatin1String("1");
        conteudo = b ? QStringLiteral("true") : QStringLiteral("false");
        // A Boolean is never empty: even an optional field is written, as "false" when the value
        // is not a recognized true.
        vazio = false;
        break;
    }
    default: {
        const int decimais = decimaisDe(tipo);
        if (decimais < 0)
            break;
        const bool suprimir = Opcoes().SuprimirDecimais;
        // The limits passed in leave out the decimal separator, so both grow by one: a maximum of
        // 15 admits 16 characters.
        if (!suprimir) {
            ++minimo;
            ++maximo;
        }
        Currency moeda;
        double dbl = 0;
        bool ehMoeda = false;
        // What is not a finite number is written as zero. The reset is needed because the failed
        // call may have left a NaN or an infinity in `dbl`.
        if (!valor.decimal(moeda, dbl, ehMoeda)) {
            ehMoeda = false;
            dbl = 0;
        }
        const bool zero = ehMoeda ? moeda.isZero() : dbl == 0;
        const bool inteiro = ehMoeda ? moeda.raw() % Currency::Scale == 0 : std::floor(dbl) == dbl;
        const TFormatSettings fs{Opcoes().DecimalChar, QChar()};
        // With SuprimirDecimais only whole values lose their decimals: for tcDe2, 10 gives "10"
        // but 10.5 still gives "10.50".
        if (suprimir && inteiro) {
            conteudo = ehMoeda ? FormatFloat(QStringLiteral("0"), moeda, fs) : FormatFloat(QStringLiteral("0"), dbl, fs);
        } else {
            const QString mask = QStringLiteral("0.") + QString(decimais, QLatin1Char('0'));
            conteudo = ehMoeda ? FormatFloat(mask, moeda, fs) : FormatFloat(mask, dbl, fs);
        }
        // Pads to the raised minimum: for tcDe2 with a minimum of 6, now 7, the value 10.5 becomes
        // "0010.50".
        conteudo = padLeft(conteudo, minimo);
        vazio = zero && ocorrencias == 0;
        break;
    }
    }
    return conteudo;
}

xml::Element TVUZoXmlWriter::AdicionarTag(TVUZoTipoCampo tipo, const QString &ID, const QString &TAG,
                                          int16_t minimo, int16_t maximo, int16_t ocorrencias,
                                          const TVUZoValor &valor, const QString &descricao,
                                          bool filtrar, const QString &atributo)
{
    // Leaves before formatting, so a field switched off this way adds no alert either.
    if (ocorrencias < 0)
        return {};
    const QString id = ID.trimmed();
    const QString tag = TAG.trimmed();
    const QString attr = atributo.trimmed();
    int nMin = minimo;
    int nMax = maximo;
    bool vazio = false;
    const QString conteudo = FormatarConteudo(tipo, id, tag, nMin, nMax, ocorrencias, valor, descricao, vazio);

    // Must come before the returns below: SomenteValidar produces no elements, yet its alerts have
    // to be complete. The size is that of the formatted text, before FiltrarTextoXML.
    AdicionarAlerta(id, tag, descricao, MensagemTamanho(int(conteudo.size()), nMin, nMax, ocorrencias, vazio, valor));

    if (Opcoes().SomenteValidar)
        return {};
    // An empty value is dropped unless the field is required; occurrence 1 still yields the
    // element, with no text in it.
    if (ocorrencias != 1 && vazio)
        return {};
    xml::Element e = CriarElemento(tag);
    if (!(ocorrencias == 1 && vazio))
        e.setText(filtrar ? FiltrarTextoXML(conteudo) : conteudo);
    if (!attr.isEmpty()) {
        // `atributo` has the form "name=value" and is split at the first "=", so the value may
        // contain more of them. Without "=" the attribute is set with an empty value.
        const qsizetype eq = attr.indexOf(QLatin1Char('='));
        const QString nome = (eq < 0 ? attr : attr.left(eq)).trimmed();
        const QString valorAttr = eq < 0 ? QString() : attr.mid(eq + 1).trimmed();
        if (!nome.isEmpty())
            e.setAttribute(nome, valorAttr);
    }
    return e;
}

// Gives at most one message, a later test replacing an earlier one; an empty result means no
// alert. A required empty value is reported only when the minimum is above zero, so a minimum of 0
// permits an empty element.
QString TVUZoXmlWriter::MensagemTamanho(int tamanho, int minimo, int maximo, int16_t ocorrencias,
                                        bool vazio, const TVUZoValor &valor) const
{
    QString alerta;
    if (ocorrencias == 1 && vazio && minimo > 0)
        alerta = kNenhumValor;
    // Content of one character or none is exempt from the lower limit.
    if (tamanho < minimo && alerta.isEmpty() && tamanho > 1)
        alerta = QStringLiteral("Tamanho menor que o mínimo permitido");
    if (tamanho > maximo)
        alerta = QStringLiteral("Tamanho maior que o máximo permitido");
    // The value is quoted only when there is one: "ABC" under a minimum of 5 ends in " [ABC]".
    if (!alerta.isEmpty() && !alerta.contains(kNenhumValor) && !vazio)
        alerta += QStringLiteral(" [") + valor.texto() + QLatin1Char(']');
    return alerta;
}

xml::Element TVUZoXmlWriter::AdicionarTagCDATA(const QString &ID, const QString &TAG, int16_t minimo,
                                               int16_t maximo, int16_t ocorrencias, const QString &texto,
                                               const QString &descricao)
{
    if (ocorrencias < 0)
        return {};
    const QString id = ID.trimmed();
    const QString tag = TAG.trimmed();
    const QString conteudo = texto.trimmed();
    const bool vazio = conteudo.isEmpty();
    // Used for measuring and for the alert text alone; setCData receives the bare content. The
    // markers add 12 characters, so three letters measure 15, while empty content is measured as
    // 0.
    const QString marcado = QStringLiteral("<![CDATA[") + conteudo + QStringLiteral("]]>");
    AdicionarAlerta(id, tag, descricao,
                    MensagemTamanho(int(vazio ? 0 : marcado.size()), minimo, maximo, ocorrencias, vazio,
                                    TVUZoValor(marcado)));
    if (Opcoes().SomenteValidar || (ocorrencias != 1 && vazio))
        return {};
    xml::Element e = CriarElemento(tag);
    if (!vazio)
        e.setCData(conteudo);
    return e;
}

// The count of letters and digits picks the element: 1 to 11 make a CPF, none or more than 11 a
// CNPJ. The number is written even when its check digits fail, with an alert beside it.
xml::Element TVUZoXmlWriter::AdicionarTagCNPJCPF(const QString &IDCNPJ, const QString &IDCPF,
                                                 const QString &CNPJCPF, bool obrigatorio, bool preencheZeros)
{
    QString numero = lettersAndDigits(CNPJCPF.trimmed());
    qsizetype L = numero.size();
    const int16_t ocorrencias = obrigatorio ? 1 : 0;
    xml::Element e;
    if (L >= 1 && L <= 11) {
        // Restores leading zeros lost when the number was stored as an integer: "1234567890"
        // becomes "01234567890".
        if (preencheZeros && L != 11) {
            numero = padLeft(numero, 11);
            L = 11;
        }
        e = AdicionarTag(TVUZoTipoCampo::tcStr, IDCPF, QStringLiteral("CPF"), 0, 11, ocorrencias, numero);
        if (!ValidarCPFNumero(numero))
            AdicionarAlerta(IDCPF, QStringLiteral("CPF"), QStringLiteral("CPF"), kConteudoInvalido);
    } else {
        // A required but empty number becomes 14 zeros, which the check below reports as invalid;
        // an optional empty one stays empty and gives no element. Longer input is not cut, and the
        // maximum of 14 raises the size alert.
        if (preencheZeros && L != 14 && (obrigatorio || L > 0)) {
            numero = padLeft(numero, 14);
            L = 14;
        }
        e = AdicionarTag(TVUZoTipoCampo::tcStr, IDCNPJ, QStringLiteral("CNPJ"), 0, 14, ocorrencias, numero);
        if (L > 0 && !ValidarCNPJNumero(numero))
            AdicionarAlerta(IDCNPJ, QStringLiteral("CNPJ"), QStringLiteral("CNPJ"), kConteudoInvalido);
    }
    // `L` follows the padding, so this alert arises only with `preencheZeros` false, for instance
    // for a number of 12 characters.
    if (L != 0 && L != 11 && L != 14)
        AdicionarAlerta(IDCNPJ + QLatin1Char('-') + IDCPF, QStringLiteral("CNPJ-CPF"), QStringLiteral("CNPJ/CPF"),
                        kConteudoInvalido);
    return e;
}

xml::Element TVUZoXmlWriter::AdicionarTagCNPJ(const QString &ID, const QString &CNPJ, int codPais, bool obrigatorio)
{
    // For any other country code the element is written empty; the minimum of 0 keeps
    // MensagemTamanho from reporting a missing value.
    if (codPais != 1058)
        return AdicionarTag(TVUZoTipoCampo::tcStr, ID, QStringLiteral("CNPJ"), 0, 0, 1, QString());
    const QString numero = lettersAndDigits(CNPJ.trimmed());
    // Nothing is padded here, unlike in AdicionarTagCNPJCPF: a number that lost its leading zeros
    // is reported as too short.
    xml::Element e = AdicionarTag(TVUZoTipoCampo::tcEsp, ID, QStringLiteral("CNPJ"), 14, 14, obrigatorio ? 1 : 0,
                                  numero, QStringLiteral("CNPJ(MF)"));
    if (!ValidarCNPJNumero(numero))
        AdicionarAlerta(ID, QStringLiteral("CNPJ"), QStringLiteral("CNPJ(MF)"), kConteudoInvalido);
    return e;
}

// Only lays out values already computed; nothing is hashed or signed here. The algorithm names are
// fixed, so DigestValue and SignatureValue must have been produced with those same algorithms. The
// order of the children is set by the XML Signature schema.
xml::Element TVUZoXmlWriter::GerarSignature(const TSignature &signature)
{
    const QString ns = QString::fromLatin1(kNamespaceXmlDsig);
    // Created on the document directly and not through CriarElemento, so PrefixoPadrao is not put
    // before the name.
    xml::Element sig = m_document.createElement(QStringLiteral("Signature"), ns);
    xml::Element signedInfo = sig.addChild(QStringLiteral("SignedInfo"));
    signedInfo.addChild(QStringLiteral("CanonicalizationMethod"))
        .setAttribute(QStringLiteral("Algorithm"), QLatin1String(signature_alg::C14N));
    signedInfo.addChild(QStringLiteral("SignatureMethod"))
        .setAttribute(QStringLiteral("Algorithm"), QLatin1String(signature_alg::RsaSha1));
    xml::Element reference = signedInfo.addChild(QStringLiteral("Reference"));
    reference.setAttribute(QStringLiteral("URI"), signature.URI);
    xml::Element transforms = reference.addChild(QStringLiteral("Transforms"));
    // Transforms are applied in the order written: the signature is taken out of the signed
    // content first, and the remainder is then canonicalized.
    transforms.addChild(QStringLiteral("Transform"))
        .setAttribute(QStringLiteral("Algorithm"), QLatin1String(signature_alg::Enveloped));
    transforms.addChild(QStringLiteral("Transform"))
        .setAttribute(QStringLiteral("Algorithm"), QLatin1String(signature_alg::C14N));
    reference.addChild(QStringLiteral("DigestMethod"))
        .setAttribute(QStringLiteral("Algorithm"), QLatin1String(signature_alg::Sha1));
    reference.addChild(QStringLiteral("DigestValue")).setText(signature.DigestValue);
    sig.addChild(QStringLiteral("SignatureValue")).setText(signature.SignatureValue);
    sig.addChild(QStringLiteral("KeyInfo"))
        .addChild(QStringLiteral("X509Data"))
        .addChild(QStringLiteral("X509Certificate"))
        .setText(signature.X509Certificate);
    return sig;
}
