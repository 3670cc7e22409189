// Text, number and date helpers of the shared routine library.

#include "core/routines/untFuncoes.h"

#include "core/routines/Mensagens.h"

#include <QHash>

#include <cmath>
#include <limits>
#include <optional>

// Converts, cleans, splits and checks text, and builds dates, amounts in words and a reversible
// four-character code. The integer conversions share one parser and differ only in what they
// return for unreadable text; the padding helpers use the strict one, so a bad width raises an
// error. Amounts are cut into groups of three digits, which CentenaPorExtenso turns into words.
// Nothing is remembered between calls except constant tables, the code table being built on first
// use. Most results are returned as new text, while a few checks also show a message or throw.
ErroConversao::ErroConversao(const QString &mensagem)
    : std::runtime_error(mensagem.toStdString()), m_mensagem(mensagem)
{
}

namespace {

// Longest text the repeat and fill helpers build; more is a caller's mistake
// that must not exhaust the memory of the register.
constexpr qsizetype kMaxTexto = 16 * 1024 * 1024;

// Reads blanks, an optional sign, an optional hex prefix ("$" or "0x") and then digits up to the
// very end. " -12" gives -12 and "$1F" gives 31; "12 ", "0x" and an empty text give nothing,
// because any leftover character or a lack of digits fails the whole text.
std::optional<int> LeInteiro(const QString &texto)
{
    qsizetype i = 0;
    const qsizetype n = texto.size();
    // Skips codes 1 to 32 and stops at NUL, which then fails as a non-digit.
    while (i < n && texto.at(i).unicode() <= 32 && texto.at(i).unicode() > 0)
        ++i;
    bool negativo = false;
    if (i < n && (texto.at(i) == QLatin1Char('-') || texto.at(i) == QLatin1Char('+'))) {
        negativo = texto.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && texto.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && texto.at(i) == QLatin1Char('0')
               && (texto.at(i + 1) == QLatin1Char('x') || texto.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i >= n)
        return std::nullopt;
    qint64 valor = 0;
    for (; i < n; ++i) {
        const char16_t c = texto.at(i).unicode();
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        valor = valor * base + d;
        // Allows one more than the largest int, since 2147483648 is still valid behind a minus
        // sign. Checking at each digit also keeps a very long number from overflowing the 64-bit
        // value.
        if (valor > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negativo)
        valor = -valor;
    if (base == 16 && !negativo && valor > std::numeric_limits<int>::max())
        return std::nullopt;
    // The final range check: 2147483648 without a minus fails here, -2147483648 passes.
    if (valor > std::numeric_limits<int>::max() || valor < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(valor);
}

QString DobraBrancos(QString s)
{
    // One pass only halves a run of blanks: five become three, then two, then one. Hence the loop.
    while (s.contains(QLatin1String("  ")))
        s.replace(QLatin1String("  "), QLatin1String(" "));
    return s;
}

// Swaps each character found in de for the one at the same position in para, so para must be at
// least as long as de. The swap is one for one and the text keeps its length; a character already
// replaced is not looked up again.
QString TrocaPorTabela(const QString &texto, const QString &de, const QString &para)
{
    QString r = texto;
    for (qsizetype i = 0; i < r.size(); ++i) {
        const qsizetype p = de.indexOf(r.at(i));
        if (p >= 0)
            r[i] = para.at(p);
    }
    return r;
}

} // namespace

// Empty and unreadable text both give 0, so the caller cannot tell them from a real zero;
// StrParaInteiroPadrao or StrParaInteiroEstrito can.
int StrParaInteiro(const QString &texto)
{
    if (texto.isEmpty())
        return 0;
    return LeInteiro(texto).value_or(0);
}

int StrParaInteiroPositivo(const QString &texto)
{
    const int v = StrParaInteiro(texto);
    return v < 0 ? 0 : v;
}

int StrParaInteiroPadrao(const QString &texto, int padrao)
{
    if (texto.isEmpty())
        return padrao;
    return LeInteiro(texto).value_or(padrao);
}

// Empty text throws as well, as it holds no digits. Only the first 100 characters are quoted, to
// keep the message short.
int StrParaInteiroEstrito(const QString &texto)
{
    if (const auto v = LeInteiro(texto))
        return *v;
    throw ErroConversao(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto.left(100)));
}

QString PontoParaVirgula(const QString &texto)
{
    QString r = texto;
    return r.replace(QLatin1Char('.'), QLatin1Char(','));
}

QString RemoveAcentos(const QString &texto)
{
    static const QString de = QStringLiteral("àáâêôûãõéíóúçüÀÁÂÊÔÛÃÕÉÍÓÚÇÜ");
    static const QString para = QStringLiteral("aaaeouaoeioucuAAAEOUAOEIOUCU");
    // Besides the accents, runs of blanks shrink to one and the ends are trimmed, so the result
    // can be shorter than the input.
    return DobraBrancos(TrocaPorTabela(texto, de, para)).trimmed();
}

// Once the blanks are gone, trimmed() still takes tabs and line breaks off the ends; those inside
// the text stay.
QString RemoveEspacos(const QString &texto) { return RemoveBrancos(texto).trimmed(); }

QString RemoveBrancos(const QString &texto)
{
    QString r = texto;
    return r.remove(QLatin1Char(' '));
}

QString RemoveCaracteresEspeciais(const QString &texto, bool bRemoveBrancos)
{
    // Each character of the first text becomes the one in the same place of
    // the second; a blank becomes "_" and "-" becomes a blank.
    static const QString de = QStringLiteral("?[ ]àâêôûãõáéíóúçüÀÂÊÔÒÛÃÕÁÉÍÓÚÇÜ€Æ¶µäå¢§Ƒ¦Ÿ/\\:.'-");
    static const QString para = QStringLiteral("?___aaeouaoaeioucuAAEOOUAOAEIOUCUCA_AOOOºAª______ ");
    // Trimming comes first, because blanks at the ends would otherwise turn into "_" and survive.
    // "São João-2" becomes "Sao_Joao 2".
    QString r = TrocaPorTabela(texto.trimmed(), de, para);
    r = DobraBrancos(r).trimmed();
    // The blanks left at this point come from "-", so the example above ends as "Sao_Joao2".
    if (bRemoveBrancos)
        r.remove(QLatin1Char(' '));
    return r;
}

QString RepeteTexto(const QString &texto, int quantidade)
{
    if (quantidade <= 0 || texto.isEmpty())
        return QString();
    // Dividing the limit avoids the overflow that multiplying size by count could cause. For 1000
    // repeats the text may have at most 16777 characters.
    if (texto.size() > kMaxTexto / quantidade)
        throw std::length_error("texto repetido grande demais");
    return texto.repeated(quantidade);
}

// Empty text passes, so callers that need a number must test for that themselves. Signs, blanks
// and decimal marks fail.
bool VerificaNumerico(const QString &texto)
{
    for (QChar c : texto)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString SomenteNumeros(const QString &texto)
{
    QString r;
    // Compares with '0' to '9' rather than asking for any digit, so digits of other scripts are
    // dropped too.
    for (QChar c : texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    return r;
}

QString SomenteNumerosTelefones(const QString &texto)
{
    QString r;
    // The plus sign and the comma stay: "+55 (11) 1234" becomes "+55111234".
    for (QChar c : texto)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char(','))
            r += c;
    return r;
}

// Blanks separate items as well as the delimiter does, unless the item is quoted. With a comma,
// the text a, "b ""c""", gives three items: a, then b "c", then an empty one. texto must not be an
// item of lista, because the list is emptied before the text is read.
void SeparaTexto(QChar delimitador, const QString &texto, QStringList &lista)
{
    lista.clear();
    const qsizetype n = texto.size();
    qsizetype p = 0;
    // NUL counts as a control character: left unconsumed it would add empty
    // items without end.
    auto brancoOuControle = [&](qsizetype i) { return i < n && texto.at(i).unicode() <= 32; };
    while (brancoOuControle(p))
        ++p;
    while (p < n) {
        QString item;
        if (texto.at(p) == QLatin1Char('"')) {
            ++p;
            while (p < n) {
                if (texto.at(p) == QLatin1Char('"')) {
                    // A doubled quote inside a quoted item stands for one quote; a single one ends
                    // the item. Without a closing quote the item runs to the end of the text.
                    if (p + 1 < n && texto.at(p + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += texto.at(p++);
            }
        } else {
            const qsizetype inicio = p;
            // Stops at once on a delimiter, so two in a row, as in "a,,b", add an empty item
            // between a and b.
            while (p < n && texto.at(p).unicode() > 32 && texto.at(p) != delimitador)
                ++p;
            item = texto.mid(inicio, p - inicio);
        }
        lista << item;
        while (brancoOuControle(p))
            ++p;
        if (p < n && texto.at(p) == delimitador) {
            // A delimiter as the last character would end the loop without another turn, so the
            // empty item after it is added here.
            if (p + 1 == n)
                lista << QString();
            // The first step passes the delimiter itself, the following ones the blanks after it;
            // the outer loop relies on p standing on a non-blank or at the end.
            do
                ++p;
            while (brancoOuControle(p));
        }
    }
}

QStringList SeparaTexto(QChar delimitador, const QString &texto)
{
    QStringList l;
    SeparaTexto(delimitador, texto, l);
    return l;
}

QString SubstituiTexto(const QString &texto, const QString &antigo, const QString &novo)
{
    // An empty search text has nothing to replace; QString::replace would insert novo between the
    // characters.
    if (antigo.isEmpty())
        return texto;
    QString r = texto;
    return r.replace(antigo, novo, Qt::CaseInsensitive);
}

QDateTime SomenteData(const QDateTime &dataHora)
{
    // The date part itself: reading a formatted text back would depend on
    // the machine's date format.
    return QDateTime(dataHora.date(), QTime(0, 0));
}

bool ValidaEmail(const QString &texto)
{
    enum Estado { Inicio, Atomo, Aspas, ParAspas, FimAspas, PontoLocal, InicioDominio, Subdominio, Hifen };
    // Accepts codes 33 to 255 apart from 127 and the listed punctuation, so accented Latin-1
    // letters pass in the part before "@".
    auto atomo = [](char16_t c) {
        if (c < 33 || c > 255 || c == 127)
            return false;
        static const char16_t proibidos[] = u"\"(),./:;<>@[\\]";
        for (const char16_t *p = proibidos; *p; ++p)
            if (*p == c)
                return false;
        return true;
    };
    auto letra = [](char16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto letraOuDigito = [&](char16_t c) { return letra(c) || (c >= '0' && c <= '9'); };
    if (texto.isEmpty())
        return true;
    Estado e = Inicio;
    // Counts the domain labels, starting with the first; each dot in the domain adds one.
    int rotulos = 1;
    for (QChar qc : texto) {
        const char16_t c = qc.unicode();
        switch (e) {
        case Inicio:
        case PontoLocal:
            if (atomo(c))
                e = Atomo;
            else if (c == '"')
                e = Aspas;
            else
                return false;
            break;
        case Atomo:
            if (c == '@')
                e = InicioDominio;
            else if (c == '.')
                e = PontoLocal;
            else if (!atomo(c))
                return false;
            break;
        case Aspas:
            if (c == '\\')
                e = ParAspas;
            else if (c == '"')
                e = FimAspas;
            else if (c > 255 || c == '\r')
                return false;
            break;
        // Whatever follows a backslash is taken as it is, so an escaped quote does not end the
        // quoted part.
        case ParAspas:
            e = Aspas;
            break;
        case FimAspas:
            if (c == '@')
                e = InicioDominio;
            else if (c == '.')
                e = PontoLocal;
            else
                return false;
            break;
        case InicioDominio:
            if (letra(c))
                e = Subdominio;
            else
                return false;
            break;
        case Subdominio:
            if (c == '.') {
                ++rotulos;
                e = InicioDominio;
            } else if (c == '-')
                e = Hifen;
            else if (!letraOuDigito(c))
                return false;
            break;
        case Hifen:
            if (letraOuDigito(c))
                e = Subdominio;
            else if (c != '-')
                return false;
            break;
        }
    }
    // Ending in any other state means something is incomplete, such as a final dot or hyphen.
    // "a@com" ends in the right state but has only one label.
    return e == Subdominio && rotulos >= 2;
}

QString RetornaTexto(const QString &texto) { return texto; }

void ProcedimentoVazio() {}

// The second argument has no effect; a program number other than 1 or 2 gives an empty text.
QString RetornaVersao(int programa, bool)
{
    if (programa == 1)
        return QStringLiteral("5273");
    if (programa == 2)
        return QStringLiteral("4795");
    return QString();
}

// ---- 1.129 ----------------------------------------------------------------

QString ColocaAspas(const QString &texto)
{
    QString t = texto;
    const QString mensagem = QStringLiteral("Erro de Descricao: ") + texto;
    if (t.contains(QLatin1Char('\'')))
        MensagemAtencao(mensagem);
    if (t.contains(QLatin1Char('"'))) {
        MensagemAtencao(mensagem);
        // The inch mark is spelled out: Tubo 2" becomes Tubo 2pol with a blank after it. The
        // message was built before this step and shows the text as typed.
        t = SubstituiTexto(t, QStringLiteral("\""), QStringLiteral("pol "));
    }
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// The quotes are part of the result, so it goes into a statement without passing through
// ColocaAspas. Year, month and day are zero-filled: 5 March 2024 gives '2024-03-05'.
QString DataSql(const QDate &data)
{
    return QStringLiteral("'%1-%2-%3'")
        .arg(data.year(), 4, 10, QLatin1Char('0'))
        .arg(data.month(), 2, 10, QLatin1Char('0'))
        .arg(data.day(), 2, 10, QLatin1Char('0'));
}

// Works on the first three characters; a shorter text gives an empty result, so callers pad to
// three digits. Row 0 of the hundreds and tens tables is for a digit with nothing after it, row 1
// carries the joining "e". "100" gives Cem, while "115" gives Cento e followed by Quinze.
QString CentenaPorExtenso(const QString &centena)
{
    if (centena.size() < 3)
        return QString();
    static const char *const centenas[2][10] = {
        {"", " Cem ", " Duzentos ", " Trezentos ", " Quatrocentos ", " Quinhentos ", " Seiscentos ",
         " Setecentos ", " Oitocentos ", " Novecentos "},
        {"", " Cento e ", " Duzentos e ", " Trezentos e ", " Quatrocentos e ", " Quinhentos e ",
         " Seiscentos e ", " Setecentos e ", " Oitocentos e ", " Novecentos e "}};
    static const char *const dezenas[2][10] = {
        {"", " Dez ", " Vinte ", " Trinta ", " Quarenta ", " Cinquenta ", " Sessenta ", " Setenta ",
         " Oitenta ", " Noventa "},
        {"", "", " Vinte e ", " Trinta e ", " Quarenta e ", " Cinquenta e ", " Sessenta e ",
         " Setenta e ", " Oitenta e ", " Noventa e "}};
    static const char *const unidades[2][10] = {
        {"", " Hum ", " Dois ", " Treis ", " Quatro ", " Cinco ", " Seis ", " Sete ", " Oito ", " Nove "},
        {"", " Onze ", " Doze ", " Treze ", " Catorze ", " Quinze ", " Dezesseis ", " Dezessete ",
         " Dezoito ", " Dezenove "}};
    auto digito = [](QChar c) { return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : 0; };
    const QChar c1 = centena.at(0), c2 = centena.at(1), c3 = centena.at(2);
    QString r;
    r += QString::fromUtf8(centenas[(c2 == QLatin1Char('0') && c3 == QLatin1Char('0')) ? 0 : 1][digito(c1)]);
    // Row 1 is empty for the digit 1, because 11 to 19 are single words that the next line takes
    // from the second row of unidades.
    r += QString::fromUtf8(dezenas[c3 == QLatin1Char('0') ? 0 : 1][digito(c2)]);
    r += QString::fromUtf8(unidades[c2 == QLatin1Char('1') ? 1 : 0][digito(c3)]);
    return r;
}

// Fills extenso with the full text and splits it over linha1 and linha2. 1234.50 is padded to
// 000000000001234.50 and cut into 000, 000, 000, 001, 234 and 050, which reads as one thousand,
// 234 reais and fifty centavos. Zero gives an empty text.
void ValorPorExtenso(double valor, QString &linha1, QString &linha2, QString &extenso)
{
    extenso.clear();
    // A negative or non-finite amount has no words (the sign could otherwise
    // fall outside the digits read and leave a positive amount in words).
    if (!std::isfinite(valor) || valor < 0)
        return;
    QString s = QString::asprintf("%18.2f", valor).trimmed();
    // The fixed width puts fifteen integer digits in positions 0 to 14, the point at 15 and the
    // cents at 16 and 17; the group offsets below depend on it.
    s = (QStringLiteral("000000000000000000") + s).right(18);
    static const char *const plural[] = {" Trilhões ", " Bilhões ", " Milhões ", " Mil ", " Reais ", " Centavos "};
    static const char *const singular[] = {" Trilhão ", " Bilhão ", " Milhão ", " Mil ", " Real ", " Centavo "};
    QString grupos[6];
    int valores[6];
    for (int g = 0; g < 5; ++g)
        grupos[g] = s.mid(g * 3, 3);
    // The leading zero makes the cents a three-digit group like the others, as CentenaPorExtenso
    // needs.
    grupos[5] = QLatin1Char('0') + s.mid(16, 2);
    for (int g = 0; g < 6; ++g) {
        bool ok = false;
        valores[g] = grupos[g].toInt(&ok);
        // Minus zero passes the check for negatives and prints as -0.00; its group "0-0" does not
        // convert, and extenso stays empty.
        if (!ok || valores[g] < 0)
            return;
    }
    QString t;
    for (int g = 0; g < 4; ++g) {
        if (valores[g] <= 0)
            continue;
        if (!t.isEmpty())
            t += QLatin1String(", ");
        if (valores[g] == 1)
            t += QLatin1String("hum") + QString::fromUtf8(singular[g]);
        else
            t += CentenaPorExtenso(grupos[g]) + QString::fromUtf8(plural[g]);
    }
    // Round millions and above need "de" before the currency: 1000000 gives "Milhão de Reais".
    // With thousands present, as in 2000, the next branch adds "Reais" without it.
    if (valores[3] + valores[4] == 0 && t.size() > 1) {
        t += QLatin1String(" de") + QString::fromUtf8(plural[4]);
    } else if (valores[4] == 0 && t.size() > 1) {
        t += QString::fromUtf8(plural[4]);
    } else if (valores[4] > 0) {
        if (!t.isEmpty())
            t += QLatin1String(", ");
        t += CentenaPorExtenso(grupos[4]) + QString::fromUtf8(valores[4] == 1 ? singular[4] : plural[4]);
    }
    if (valores[5] > 0) {
        // Cents alone name the currency after them, so 0.50 reads "Cinquenta Centavos de Real".
        if (t.isEmpty()) {
            t += CentenaPorExtenso(grupos[5]);
            t += valores[5] == 1 ? QString::fromUtf8(singular[5])
                                 : QString::fromUtf8(plural[5]) + QLatin1String(" de") + QString::fromUtf8(singular[4]);
        } else {
            t += QLatin1String(" e ") + CentenaPorExtenso(grupos[5])
                 + QString::fromUtf8(valores[5] == 1 ? singular[5] : plural[5]);
        }
    }
    extenso = t;
    linha1 = t;
    linha2.clear();
    if (t.size() > 50) {
        // Looks for the last blank in the first 50 characters. That blank is dropped at the break:
        // linha1 ends before it and linha2 starts after it, with no limit on its own length.
        const qsizetype p = t.left(50).lastIndexOf(QLatin1Char(' ')) + 1; // 1-based, 0 = none
        linha1 = p > 0 ? t.left(p - 1) : QString();
        linha2 = t.mid(p);
    }
}

QString ValorPorExtenso(double valor)
{
    QString a, b, t;
    ValorPorExtenso(valor, a, b, t);
    return t;
}

// Century years count only when divisible by 400: 2000 is a leap year, 1900 is not.
bool AnoBissexto(int ano) { return ano % 4 == 0 && (ano % 100 != 0 || ano % 400 == 0); }

// A month outside 1 to 12 gives 0, which callers can use as the sign of a bad date.
int DiasNoMes(int ano, int mes)
{
    static const int dias[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mes < 1 || mes > 12)
        return 0;
    return dias[mes - 1] + ((mes == 2 && AnoBissexto(ano)) ? 1 : 0);
}

QString DiaDaSemana(bool bNome, const QDate &data)
{
    if (!data.isValid())
        return QString();
    // Qt counts Monday as 1 and Sunday as 7; the remainder turns Sunday into 0, so it becomes 1
    // and Saturday 7.
    const int d = data.dayOfWeek() % 7 + 1; // 1 = Sunday
    if (!bNome)
        return QStringLiteral("0%1").arg(d);
    static const char *const nomes[] = {"Domingo", "Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado"};
    return QString::fromUtf8(nomes[d - 1]);
}

namespace {
// The width arrives as text and must be a valid integer, otherwise ErroConversao is thrown. Text
// already at or over the width is returned uncut, so callers that need an exact length must check
// it.
QString Preenche(const QString &texto, const QString &largura, const QString &preenchimento, bool esquerda)
{
    const int w = StrParaInteiroEstrito(largura);
    const qsizetype n = qsizetype(w) - texto.size();
    if (n <= 0 || preenchimento.isEmpty())
        return texto;
    // Repeats the fill once per missing position, so only a one-character fill reaches the exact
    // width: "ab" for three missing positions adds six characters.
    const QString fill = RepeteTexto(preenchimento, int(n));
    return esquerda ? fill + texto : texto + fill;
}
} // namespace

QString PreencheEsquerda(const QString &texto, const QString &largura, const QString &preenchimento)
{
    return Preenche(texto, largura, preenchimento, true);
}

QString PreencheDireita(const QString &texto, const QString &largura, const QString &preenchimento)
{
    return Preenche(texto, largura, preenchimento, false);
}

// Differs from RetiraMascara in the set removed: the colon goes here, parentheses go there. Blanks
// stay in both.
QString RetiraSeparadores(const QString &texto)
{
    QString r;
    for (QChar c : texto)
        if (!QStringView(u".-,/:").contains(c))
            r += c;
    return r;
}

QString RetiraMascara(const QString &texto)
{
    QString r;
    for (QChar c : texto)
        if (!QStringView(u".-/)(,").contains(c))
            r += c;
    return r;
}

// Only the first character of caractere counts, and case matters, unlike in SubstituiTexto. The
// substitute may have any length; an empty one deletes the character.
QString SubstituiCaractere(const QString &caractere, const QString &substituto, const QString &texto)
{
    if (caractere.isEmpty())
        return texto;
    const QChar alvo = caractere.at(0);
    QString r;
    for (QChar c : texto) {
        if (c == alvo)
            r += substituto;
        else
            r += c;
    }
    return r;
}

// ---- substitution code ----------------------------------------------------

namespace {

// The two lists run in parallel by position, and the two hashes hold the same pairs for lookup in
// either direction.
struct TabelaCodigo {
    QString caracteres;  // 106 characters
    QStringList codigos; // 106 codes of four characters
    QHash<QChar, QString> porCaractere;
    QHash<QString, QChar> porCodigo;
};

// Built once, on the first call, and constant afterwards, so the returned reference stays valid
// for the whole run.
const TabelaCodigo &Tabela()
{
    static const TabelaCodigo t = [] {
        TabelaCodigo r;
        // The printable ASCII characters and the accented letters of Portuguese.
        for (char16_t c = 32; c < 127; ++c)
            r.caracteres += QChar(c);
        r.caracteres += QStringLiteral("áéíóúâêôãõç");
        // Codes drawn from a fixed sequence, so the table is the same data in
        // every build: files written by one run are read by any other.
        static const char alfabeto[] = "K7QmZ2xRb9LtVc4NpWf8JhYd3GsTk6MvXa5HrDe1UqCg0PwEn";
        const int tam = int(sizeof(alfabeto) - 1);
        // The seed, the alphabet, the step formula and the character order together fix the codes.
        // Changing one of them makes text encoded earlier unreadable; new characters may only be
        // appended, which leaves the existing codes as they are.
        quint32 semente = 20240601u;
        while (r.codigos.size() < r.caracteres.size()) {
            QString codigo;
            for (int i = 0; i < 4; ++i) {
                // The 32-bit unsigned value is meant to wrap around; a wider type would produce
                // other codes.
                semente = semente * 1103515245u + 12345u;
                codigo += QLatin1Char(alfabeto[(semente >> 16) % tam]);
            }
            // A repeated code is skipped and another drawn for the same character, since decoding
            // needs each code to lead to one character.
            if (!r.porCodigo.contains(codigo)) {
                const QChar ch = r.caracteres.at(r.codigos.size());
                r.porCodigo.insert(codigo, ch);
                r.porCaractere.insert(ch, codigo);
                r.codigos << codigo;
            }
        }
        return r;
    }();
    return t;
}

} // namespace

// Characters outside the table, such as line breaks or "Ç", are dropped without notice, so
// decoding returns the text without them. Each one kept takes four characters.
QString CodificaTexto(const QString &texto)
{
    const TabelaCodigo &t = Tabela();
    QString r;
    r.reserve(texto.size() * 4);
    for (QChar c : texto) {
        const auto it = t.porCaractere.constFind(c);
        if (it != t.porCaractere.constEnd())
            r += *it;
    }
    return r;
}

QString DecodificaTexto(const QString &texto)
{
    const TabelaCodigo &t = Tabela();
    QString r;
    // Reads whole blocks of four; a shorter rest at the end is ignored and an unknown block adds
    // nothing. Text must therefore start on a block boundary, as one lost character shifts all the
    // blocks after it.
    for (qsizetype i = 0; i + 4 <= texto.size(); i += 4) {
        const auto it = t.porCodigo.constFind(texto.mid(i, 4));
        if (it != t.porCodigo.constEnd())
            r += *it;
    }
    return r;
}
