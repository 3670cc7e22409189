/*
 * Builds the NF-e access key and checks the codes written around it, using fixed tables and
 * check-digit sums. GerarChaveAcesso lays fields out by position, and the extractors and
 * ValidarChave read those same positions back, so a change of width in one breaks the others. When
 * no numeric code is given, it is drawn from one shared random generator and redrawn until
 * CodigoPermitido accepts it. The other functions keep no state, though ValidarNRE and
 * ValidarNDraw also depend on today's date. Several checks first reduce the text with Digitos and
 * therefore accept masked input.
 */
#include "fiscal/document/NFeXmlWriterChecagens.h"

#include "platform/base/DocumentChecks.h"

#include <QCryptographicHash>
#include <QDate>
#include <QRegularExpression>

#include <random>

namespace nfe_escrita {

namespace {

// Accepts ASCII digits only, so a passing text can go straight to toInt or digitValue. Empty text
// fails, which callers rely on instead of testing for it themselves.
bool EhNumerico(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Pads with zeros on the left to a fixed width, which keeps later key fields at their offsets. A
// longer number is cut and keeps its leading digits: 1234 in width 3 gives 123.
QString Campo(qint64 valor, int largura)
{
    return QString::number(valor).rightJustified(largura, QLatin1Char('0'), true);
}

// Weights run from the right, 2 up to pesoMax and then 2 again; remainders 0 and 1 both give digit
// 0. For 12345678 with pesoMax 9 the sum is 156, the remainder 2 and the digit 9. The text must
// hold digits only, since digitValue is -1 for anything else.
int Modulo11(const QString &digitos, int pesoMax)
{
    int soma = 0, peso = 2;
    for (int i = int(digitos.size()) - 1; i >= 0; --i) {
        soma += digitos.at(i).digitValue() * peso;
        peso = peso == pesoMax ? 2 : peso + 1;
    }
    const int r = soma % 11;
    return r <= 1 ? 0 : 11 - r;
}

// Compared as eight-character text, so leading zeros matter. The all-zero entry also keeps a drawn
// code from being 0, the value that means "no code" to GerarChaveAcesso.
const char *const kProibidos8[] = {"00000000", "11111111", "22222222", "33333333", "44444444", "55555555", "66666666",
                                   "77777777", "88888888", "99999999", "12345678", "23456789", "34567890", "45678901",
                                   "56789012", "67890123", "78901234", "89012345", "90123456", "01234567"};
// Each entry has a separator on both sides, so a search for ".2." cannot match inside ".12.".
const QString kCodigosUF = QStringLiteral(".12.27.16.13.29.23.53.32.52.21.51.50.31.15.25.41.26.22.33.24.43.11.14.42.35.28.17.90.91.");
const QString kUFs = QStringLiteral(".AC.AL.AP.AM.BA.CE.DF.ES.GO.MA.MT.MS.MG.PA.PB.PR.PE.PI.RJ.RN.RS.RO.RR.SC.SP.SE.TO.EX.");
// Municipalities whose last digit does not follow the usual sum. For 2201919 the sum is 19, which
// would give 1 instead of 9.
const QString kMunicipiosExcecao = QStringLiteral("|2201919|2202251|2201988|2611533|3117836|3152131|4305871|5203939|5203962|");
const QString kPaises = QStringLiteral(
    "|9946|0132|7560|0175|0230|0370|0400|0418|0434|0477|0531|0590|0639|0647|0655|0698|0728|0736|0779|0809|9950|0817|0833|"
    "0850|0876|0884|2291|0906|0973|0990|0981|1015|1058|1082|1112|0310|1155|1198|1279|1457|1414|1490|1511|1546|1376|1538|"
    "7889|1589|1600|1635|5118|7412|1651|1694|1732|1775|8885|1830|1872|1902|1937|1961|1988|1953|1996|2003|2321|7838|2356|"
    "2402|6874|2445|2399|2437|2470|2461|2453|2496|2518|7544|2534|2550|2593|8702|2674|2712|1619|2755|2810|2852|2895|2917|"
    "2933|2976|3018|3050|3093|3131|3174|1504|3379|3255|3298|3344|3310|3417|3450|3514|3557|3573|3611|3654|3727|3697|3751|"
    "3794|3832|3867|3913|3999|1508|3964|4030|4111|4200|4235|4260|4278|4316|4340|4383|4405|4421|4456|4472|4499|4502|4525|"
    "4553|4588|4618|4642|4677|3595|4723|4740|4766|4774|4855|4880|4885|4936|0930|4995|4901|5053|4944|4952|4979|4985|5010|"
    "5070|5088|5177|5215|5258|5282|5312|5355|5380|5428|5487|5568|9970|5665|5738|5754|5780|5800|5452|5762|5860|5894|5932|"
    "5991|6033|6114|6076|9903|6238|6254|6289|6408|6475|6602|6700|6750|6769|6858|6781|6777|6904|6912|6971|7102|7153|6955|"
    "6980|6998|0699|7005|7200|7056|7285|7358|7370|7315|7447|7480|7501|7595|7600|7641|7676|7706|7722|7765|7803|7919|7820|"
    "7951|8001|8109|8052|8150|8206|8230|8249|8273|8281|8311|8338|8451|8478|5517|8486|8508|8583|8630|8664|8737|8907|6653|"
    "8958|");

std::mt19937_64 &Sorteio()
{
    // Seeded from the system's entropy so that codes do not repeat after a restart.
    static std::mt19937_64 gerador = [] {
        std::random_device rd;
        std::seed_seq seed{rd(), rd(), rd(), rd()};
        return std::mt19937_64(seed);
    }();
    return gerador;
}

// The code may not equal the document number nor be in the table. Padding comes first, so 1234567
// is refused as 01234567.
bool CodigoPermitido(int codigo, int numero)
{
    if (codigo == numero)
        return false;
    const QString texto = Campo(codigo, 8);
    for (const char *p : kProibidos8)
        if (texto == QLatin1String(p))
            return false;
    return true;
}

} // namespace

QString Digitos(const QString &texto)
{
    QString out;
    out.reserve(texto.size());
    for (QChar c : texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

// Draws again until a code is permitted; only about twenty values in a hundred million are
// refused, so the loop ends almost at once. The upper bound already leaves out 99999999.
int GerarCodigoNumerico(int numero)
{
    std::uniform_int_distribution<qint64> dist(0, 99999998);
    for (;;) {
        const int r = int(dist(Sorteio()));
        if (CodigoPermitido(r, numero))
            return r;
    }
}

QString GerarChaveAcesso(int cUF, TDateTime dEmi, const QString &CNPJCPF, int serie, int nNF, int tpEmis,
                         int cNF, int modelo)
{
    // cNF is a copy, so a drawn code reaches the caller only inside the key;
    // ExtrairCodigoNumericoChave can read it back.
    if (cNF <= 0)
        cNF = GerarCodigoNumerico(nNF);
    // A missing date becomes 0000, which keeps the key at full length but fails ValidarAAMM,
    // because month 00 is out of range.
    const QDate data = dEmi == 0 ? QDate() : ToQDate(dEmi);
    const QString aamm = data.isValid() ? data.toString(QStringLiteral("yyMM")) : QStringLiteral("0000");
    // Punctuation is dropped and letters are raised to capitals. An 11-digit CPF gets three zeros
    // in front, which is why ValidarChave reads it from offset 9 instead of 6.
    QString doc;
    for (QChar c : CNPJCPF)
        if (c.isLetterOrNumber())
            doc += c.toUpper();
    // The alphanumeric CNPJ counts letters by their code minus 48 in the digit.
    QString chave = Campo(cUF, 2) + aamm + doc.rightJustified(14, QLatin1Char('0'), true) + Campo(modelo, 2)
        + Campo(serie, 3) + Campo(nNF, 9) + Campo(tpEmis, 1) + Campo(cNF, 8);
    // Modulo11 cannot serve here because digitValue gives -1 for a letter. With the character
    // code, A counts as 65 - 48 = 17 and digits keep their own value.
    int soma = 0, peso = 2;
    for (int i = int(chave.size()) - 1; i >= 0; --i) {
        soma += (chave.at(i).unicode() - 48) * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int r = soma % 11;
    return chave + QString::number(r <= 1 ? 0 : 11 - r);
}

// Returns 0 when there is no digit at all, which looks the same as a real check digit of 0.
int ExtrairDigitoChave(const QString &chave)
{
    const QString d = Digitos(chave);
    return d.isEmpty() ? 0 : d.right(1).toInt();
}

// Reads the eight characters at offset 35, after the optional NFe prefix. The text is not reduced
// with Digitos, since dropping letters of the issuer's document would shift the offset. Returns 0
// when the field is short or not numeric.
int ExtrairCodigoNumericoChave(const QString &chave)
{
    QString d = chave;
    if (d.startsWith(QLatin1String("NFe")))
        d = d.mid(3);
    const QString p = d.mid(35, 8);
    return p.size() == 8 && EhNumerico(p) ? p.toInt() : 0;
}

bool ValidarCodigoUF(int cUF)
{
    return kCodigosUF.contains(QLatin1Char('.') + QString::number(cUF) + QLatin1Char('.'));
}

// A dot in the input is refused because "AC.AL" would otherwise match across two entries. The
// comparison is case-sensitive, so lower case fails.
bool ValidarUF(const QString &UF)
{
    if (UF.isEmpty() || UF.contains(QLatin1Char('.')))
        return false;
    return kUFs.contains(QLatin1Char('.') + UF + QLatin1Char('.'));
}

bool ValidarAAMM(const QString &AAMM)
{
    if (AAMM.size() != 4 || !EhNumerico(AAMM))
        return false;
    const int mes = AAMM.mid(2, 2).toInt();
    return mes >= 1 && mes <= 12;
}

// The length test must stay first, since the later reads assume 44 digits. Then come the check
// digit, state, year and month, and last the issuer's document.
bool ValidarChave(const QString &chave)
{
    const QString d = Digitos(chave);
    if (d.size() != 44 || Modulo11(d.left(43), 9) != d.at(43).digitValue())
        return false;
    if (!ValidarCodigoUF(d.left(2).toInt()) || !ValidarAAMM(d.mid(2, 4)))
        return false;
    const QString modelo = d.mid(20, 2);
    const int serie = d.mid(22, 3).toInt();
    const int tpEmis = d.mid(34, 1).toInt();
    // For models 55 and 65 the issuer may be a CPF. Series 910 to 969 tells it, or, when tpEmis is
    // 3, a 2 as the fifth digit of the number.
    bool cpf = false;
    if (modelo == QLatin1String("55") || modelo == QLatin1String("65"))
        cpf = tpEmis == 3 ? d.at(29).digitValue() == 2 : (serie >= 910 && serie <= 969);
    return cpf ? CpfValido(d.mid(9, 11)) : CnpjValido(d.mid(6, 14));
}

bool ValidarCodigoMunicipio(int cMun)
{
    // Accepted outright, as 99 is not a listed state code and the value would fail below.
    if (cMun == 9999999)
        return true;
    const QString codigo = QString::number(cMun);
    // A match on six digits settles the answer here: 2201919 passes, while 2201911 is refused
    // although its digit fits the sum.
    if (codigo.size() >= 6 && kMunicipiosExcecao.contains(QLatin1Char('|') + codigo.left(6)))
        return kMunicipiosExcecao.contains(QLatin1Char('|') + codigo + QLatin1Char('|'));
    // The sign counts as a character, so a negative six-digit number also has length 7 and needs
    // its own test.
    if (codigo.size() != 7 || cMun < 0)
        return false;
    if (!ValidarCodigoUF(codigo.left(2).toInt()) || codigo.mid(2, 4) == QLatin1String("0000"))
        return false;
    // The last weight is 0 to leave the check digit out, and a two-digit product adds its digits.
    // For 3550308 the sum is 3+1+5+0+3+0 = 12, which gives 8.
    static const char pesos[] = "1212120";
    int soma = 0;
    for (int i = 0; i < 7; ++i) {
        const int p = codigo.at(i).digitValue() * (pesos[i] - '0');
        soma += p >= 10 ? p / 10 + p % 10 : p;
    }
    const int s = soma % 10;
    return (s == 0 ? 0 : 10 - s) == codigo.at(6).digitValue();
}

// The table is consulted before the sum because a listed code may not satisfy it: 5780 gives 57,
// remainder 2 and digit 9, yet it returns 1. The unlisted 1007 gives 4, then 11 - 4 = 7, and
// returns 0.
int16_t ValidarCodigoPais(int cPais)
{
    if (cPais < 0)
        return -1;
    const QString c = QString::number(cPais).rightJustified(4, QLatin1Char('0')).right(4);
    if (kPaises.contains(QLatin1Char('|') + c + QLatin1Char('|')))
        return 1;
    const int r = (c.at(0).digitValue() * 4 + c.at(1).digitValue() * 3 + c.at(2).digitValue() * 2) % 11;
    const int d4 = c.at(3).digitValue();
    if (r <= 1)
        return d4 == 0 ? 0 : -1;
    return 11 - r == d4 ? 0 : -1;
}

bool ValidarModeloNFRef(int modelo, double versao)
{
    return versao >= 4.0 ? (modelo == 1 || modelo == 2) : modelo == 1;
}

// Checks the form only: ISENTO in either case, or 2 to 14 digits with dots, slashes and hyphens.
// No state's check digit is computed.
bool ValidarIEBasica(const QString &IE)
{
    const QString ie = IE.trimmed();
    if (ie.compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0)
        return true;
    static const QRegularExpression forma(QStringLiteral("^[0-9./-]+$"));
    const auto n = Digitos(ie).size();
    return forma.match(ie).hasMatch() && n >= 2 && n <= 14;
}

// Weights fall from 9 to 2 over the first eight digits. Remainders 0 and 1 give 11 and 10, and
// both become 0.
bool ValidarSUFRAMA(const QString &ISUF)
{
    const QString d = Digitos(ISUF);
    if (d.size() < 9)
        return false;
    int soma = 0;
    for (int i = 0; i < 8; ++i)
        soma += d.at(i).digitValue() * (9 - i);
    int dv = 11 - soma % 11;
    if (dv >= 10)
        dv = 0;
    return dv == d.at(8).digitValue();
}

// Empty text and twelve zeros pass as they are. Otherwise the year must lie within one of the
// current year and the last three digits may not be 000.
bool ValidarNRE(const QString &nRE)
{
    if (nRE.isEmpty() || nRE == QLatin1String("000000000000"))
        return true;
    if (nRE.size() != 12 || !EhNumerico(nRE))
        return false;
    const int ano = QDate::currentDate().year() % 100;
    const int yy = nRE.left(2).toInt();
    const int seq = nRE.mid(9, 3).toInt();
    return yy >= ano - 1 && yy <= ano + 1 && seq >= 1 && seq <= 999;
}

bool ValidarNDraw(const QString &nDraw)
{
    QString d = Digitos(nDraw);
    // The longer form loses its first two digits, so that both forms start with the two-digit year
    // read below.
    if (d.size() == 11)
        d = d.mid(2, 9);
    if (d.size() != 9)
        return false;
    const int ano = QDate::currentDate().year() % 100;
    const int yy = d.left(2).toInt();
    if (yy < ano - 2 || yy > ano + 2)
        return false;
    return Modulo11(d.left(8), 9) == d.at(8).digitValue();
}

bool ValidarNRECOPI(const QString &nRECOPI)
{
    const QString d = Digitos(nRECOPI);
    if (d.size() != 20)
        return false;
    // Weights go from n down to 1. The second check digit covers 19 digits and so includes the
    // first one.
    auto digito = [&d](int n) {
        int soma = 0;
        for (int i = 0; i < n; ++i)
            soma += d.at(i).digitValue() * (n - i);
        const int r = soma % 11;
        return r <= 1 ? 0 : 11 - r;
    };
    return digito(18) == d.at(18).digitValue() && digito(19) == d.at(19).digitValue();
}

bool ValidarNVE(const QString &NVE)
{
    if (NVE.size() != 6)
        return false;
    for (int i = 0; i < 2; ++i) {
        const QChar c = NVE.at(i);
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))))
            return false;
    }
    return EhNumerico(NVE.mid(2));
}

// The gaps are deliberate refusals in the table: 714, 715, 1301 and 1707 fall between ranges.
bool ValidarCodigoListaServico(int codigo)
{
    static const int faixas[][2] = {{101, 108},   {201, 201},   {302, 305},   {401, 423},   {501, 509},
                                    {601, 605},   {701, 713},   {716, 722},   {801, 802},   {901, 903},
                                    {1001, 1010}, {1101, 1104}, {1201, 1217}, {1302, 1305}, {1401, 1413},
                                    {1501, 1518}, {1601, 1601}, {1701, 1706}, {1708, 1724}, {1801, 1801},
                                    {1901, 1901}, {2001, 2003}, {2101, 2101}, {2201, 2201}, {2301, 2301},
                                    {2401, 2401}, {2501, 2504}, {2601, 2601}, {2701, 2701}, {2801, 2801},
                                    {2901, 2901}, {3001, 3001}, {3101, 3101}, {3201, 3201}, {3301, 3301},
                                    {3401, 3401}, {3501, 3501}, {3601, 3601}, {3701, 3701}, {3801, 3801},
                                    {3901, 3901}, {4001, 4001}};
    for (const auto &f : faixas)
        if (codigo >= f[0] && codigo <= f[1])
            return true;
    return false;
}

// Pads one or two digits to three, so 7 becomes 007 and 45 becomes 045. Text such as S/N stays,
// and trimming happens even when ajustar is false.
QString AjustarNumeroLogradouro(bool ajustar, const QString &numero)
{
    const QString n = numero.trimmed();
    if (ajustar && EhNumerico(n)) {
        if (n.size() == 1)
            return QStringLiteral("00") + n;
        if (n.size() == 2)
            return QStringLiteral("0") + n;
    }
    return n;
}

QString CalcularHashCSRT(const QString &CSRT, const QString &chave)
{
    // The order matters, CSRT first and then the key. Base64 is taken over the 20 raw hash bytes,
    // not their hexadecimal text.
    const QByteArray dados = (CSRT + chave).toLatin1();
    return QString::fromLatin1(QCryptographicHash::hash(dados, QCryptographicHash::Sha1).toBase64());
}

QString ValidarGTIN(const QString &gtin)
{
    const QString g = gtin.trimmed();
    if (!EhNumerico(g))
        return QStringLiteral("GTIN deve conter apenas números");
    if (g.size() != 8 && g.size() != 12 && g.size() != 13 && g.size() != 14)
        return QStringLiteral("Tamanho do GTIN inválido");
    // Starting with weight 3 beside the check digit and moving left lets one loop serve the four
    // lengths.
    int soma = 0;
    for (int i = int(g.size()) - 2, peso = 3; i >= 0; --i, peso = peso == 3 ? 1 : 3)
        soma += g.at(i).digitValue() * peso;
    // The outer modulo turns 10 into 0. For 12345670 the sum is 60, so the digit is 0.
    const int dv = (10 - soma % 10) % 10;
    if (dv != g.at(g.size() - 1).digitValue())
        return QStringLiteral("Dígito verificador do GTIN inválido");
    return {};
}

}
