/*
 * Builds, splits and checks the 44-character access key, checks the other codes a fiscal document
 * carries, and prepares some XML and time zone text. Key functions first reduce their input to the
 * bare characters, then slice it by fixed 1-based positions, so the generator and the extractors
 * must agree on one layout. The same modulo-11 routine writes and verifies the key's digit. Two
 * pieces of state outlive a call: the random generator behind the drawn codes and the installed IE
 * validator, which has to be set before the per-state rules can apply. Bad input gives false, 0 or
 * an empty value.
 */
#include "fiscal/document/ChaveAcessoDFe.h"

#include "platform/base/DocumentChecks.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <random>

namespace {

// The characters of a key as the extractors read it: whatever comes before
// the first digit (the "NFe" of an Id) and the separators dropped, the
// capital letters of an alphanumeric CNPJ kept so that the later fields
// stay in their places. A key of digits only reads as its digits.
QString CaracteresChave(const QString &s)
{
    QString out;
    out.reserve(s.size());
    bool inicio = true;
    for (QChar c : s) {
        // Compared against ASCII bounds because QChar::isDigit also accepts the digits of other
        // scripts, which would then be weighed wrongly in the check digit.
        const bool digito = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (digito)
            inicio = false;
        // Lowercase letters are dropped even after the first digit, so a key typed with them comes
        // out short and fails the length checks.
        if (digito || (!inicio && c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            out += c;
    }
    return out;
}

// Zero-padded to the width; a wider value keeps its leftmost digits.
QString Campo(qint64 valor, int largura)
{
    return QString::number(valor).rightJustified(largura, QLatin1Char('0'), true);
}

// Integer of a slice (1-based position), 0 when it is not all digits.
int Pedaco(const QString &s, int pos, int len)
{
    const QString p = s.mid(pos - 1, len);
    // A truncated key yields a short slice; without this test its remaining digits would be
    // returned as if they were the whole field.
    if (p.size() != len)
        return 0;
    // The widest slice requested is nine digits, at most 999999999, which fits an int.
    bool ok = false;
    const int v = p.toInt(&ok);
    return ok && EhNumerico(p) ? v : 0;
}

// A letter (alphanumeric CNPJ) weighs its character code minus 48.
int Modulo11(const QString &digitos, int pesoMax)
{
    // Weights run from the right as 2, 3 and so on up to pesoMax, then start again at 2. For
    // "12345678" and pesoMax 9 the sum is 156, the remainder 2 and the digit 9. Remainders 0 and 1
    // would give 11 and 10, which are not single digits, so both become 0.
    int soma = 0, peso = 2;
    for (int i = digitos.size() - 1; i >= 0; --i) {
        soma += (digitos.at(i).unicode() - '0') * peso;
        peso = peso == pesoMax ? 2 : peso + 1;
    }
    const int r = soma % 11;
    return r <= 1 ? 0 : 11 - r;
}

// Repeated digits and ascending runs that wrap from 9 to 0. They are compared with the zero-padded
// text of a code, so the number 1234567 is caught here as "01234567".
const char *const kProibidos8[] = {"00000000", "11111111", "22222222", "33333333", "44444444", "55555555", "66666666",
                                   "77777777", "88888888", "99999999", "12345678", "23456789", "34567890", "45678901",
                                   "56789012", "67890123", "78901234", "89012345", "90123456", "01234567"};
const char *const kProibidos7[] = {"0000000", "1111111", "2222222", "3333333", "4444444", "5555555", "6666666",
                                   "7777777", "8888888", "9999999", "1234567", "2345678", "3456789", "4567890",
                                   "5678901", "6789012", "7890123", "8901234", "9012345", "0123456"};

// Every entry has a dot on both sides, and lookups search with both dots, so 1 or 2 cannot match
// inside ".12.". New entries must keep the closing dot.
const QString kCodigosUF = QStringLiteral(".12.27.16.13.29.23.53.32.52.21.51.50.31.15.25.41.26.22.33.24.43.11.14.42.35.28.17.90.91.");
const QString kUFs = QStringLiteral(".AC.AL.AP.AM.BA.CE.DF.ES.GO.MA.MT.MS.MG.PA.PB.PR.PE.PI.RJ.RN.RS.RO.RR.SC.SP.SE.TO.EX.");
// Codes whose last digit differs from the calculated one. For 2201919 the weighted sum is 19,
// which would give 1 and not 9.
const QString kMunicipiosExcecao = QStringLiteral("|2201919|2202251|2201988|2611533|3117836|3152131|4305871|5203939|5203962|");
// Four characters per code with leading zeros kept, so a number has to be padded before the
// search: 132 is found as "0132".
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

const QString &ListaServicos()
{
    static const QString lista = [] {
        // Both ends of a range are included. Numbers between ranges, such as 714, 715 or 1707, are
        // deliberately absent from the list and therefore refused.
        const int faixas[][2] = {{101, 108},   {201, 201},   {302, 305},   {401, 423},   {501, 509},   {601, 605},
                                 {701, 713},   {716, 722},   {801, 802},   {901, 903},   {1001, 1010}, {1101, 1104},
                                 {1201, 1217}, {1302, 1305}, {1401, 1413}, {1501, 1518}, {1601, 1601}, {1701, 1706},
                                 {1708, 1724}, {1801, 1801}, {1901, 1901}, {2001, 2003}, {2101, 2101}, {2201, 2201},
                                 {2301, 2301}, {2401, 2401}, {2501, 2504}, {2601, 2601}, {2701, 2701}, {2801, 2801},
                                 {2901, 2901}, {3001, 3001}, {3101, 3101}, {3201, 3201}, {3301, 3301}, {3401, 3401},
                                 {3501, 3501}, {3601, 3601}, {3701, 3701}, {3801, 3801}, {3901, 3901}, {4001, 4001}};
        QString s = QStringLiteral("|");
        for (const auto &f : faixas)
            for (int c = f[0]; c <= f[1]; ++c)
                s += QString::number(c) + QLatin1Char('|');
        return s;
    }();
    return lista;
}

// Returns a reference so that each draw advances the one shared state; drawing from a copy would
// repeat the same sequence.
std::mt19937_64 &Gerador()
{
    // Seeded from the system's entropy: an unseeded generator would repeat
    // the same codes after every start of the program.
    static std::mt19937_64 gerador = [] {
        std::random_device rd;
        std::seed_seq seed{rd(), rd(), rd(), rd()};
        return std::mt19937_64(seed);
    }();
    return gerador;
}

// Kept inside a function so that the holder exists at its first use, even when a validator is
// installed during static initialisation. It starts empty, which ValidarIE takes as the sign to
// use the basic form check.
TValidadorIE &ValidadorIE()
{
    static TValidadorIE v;
    return v;
}

} // namespace

// ---- Access key --------------------------------------------------------------

QString GerarChaveAcesso(int AUF, TDateTime ADataEmissao, const QString &ACNPJCPF, int ASerie, int ANumero,
                         int ATpEmi, int ACodigo, int AModelo, int ADigito)
{
    // The order of these tests matters: -1 becomes 0 and is then replaced by a drawn code, while
    // -2 reaches only the last branch and stays 0, written as zeros.
    if (ACodigo == -1)
        ACodigo = 0;
    if (ACodigo == 0)
        ACodigo = GerarCodigoNumerico(ANumero, 8);
    else if (ACodigo < -1)
        ACodigo = 0;

    // 0 is the empty date, and so is any day up to it: a key of 1899 would
    // pass as a real month while the document carries no date.
    const QDate data = ADataEmissao == 0 ? QDate() : ToQDate(ADataEmissao);
    const QString aamm = data.isValid() && data > QDate(1899, 12, 30) ? data.toString(QStringLiteral("yyMM"))
                                                                      : QStringLiteral("0000");
    // These fields take 2+4+14+2+3+9+1 = 35 characters. An 11-digit CPF ends up behind three
    // zeros, at positions 10 to 20, where ExtrairCNPJCPFChave looks for it.
    QString chave = Campo(AUF, 2) + aamm + DigitosELetras(ACNPJCPF).rightJustified(14, QLatin1Char('0'), true)
                    + Campo(AModelo, 2) + Campo(ASerie, 3) + Campo(ANumero, 9) + Campo(ATpEmi, 1);
    // Both branches add eight characters, bringing the text to the 43 that the check digit covers.
    // With an extra digit, that digit takes position 36 and the code positions 37 to 43.
    if (ADigito == -1)
        chave += Campo(ACodigo, 8);
    else
        chave += Campo(ADigito, 1) + Campo(ACodigo, 7);
    return chave + QString::number(Modulo11(chave, 9));
}

bool CalcularDigitoChave(const QString &AChave43, int &Digito)
{
    Digito = 0;
    const QString d = CaracteresChave(AChave43);
    // A complete key of 44 characters is refused too; the caller has to cut off the check digit
    // first, as ValidarChave does.
    if (d.size() != 43)
        return false;
    Digito = Modulo11(d, 9);
    return true;
}

QString CaracteresChaveAcesso(const QString &AChave)
{
    return CaracteresChave(AChave);
}

// Widths other than 7 and 8 have no forbidden list, so there only equality with the document
// number refuses a code.
bool CodigoNumericoPermitido(int ACodigo, int ANumero, int ADigitos)
{
    if (ACodigo == ANumero)
        return false;
    const QString texto = Campo(ACodigo, ADigitos);
    if (ADigitos == 8) {
        for (const char *p : kProibidos8)
            if (texto == QLatin1String(p))
                return false;
    } else if (ADigitos == 7) {
        for (const char *p : kProibidos7)
            if (texto == QLatin1String(p))
                return false;
    }
    return true;
}

// Draws until CodigoNumericoPermitido accepts the value. The result is a plain number that may
// have fewer digits than asked: 42 is a possible draw, and Campo later writes it as 00000042.
int GerarCodigoNumerico(int numero, int ADigitos)
{
    if (ADigitos < 1)
        ADigitos = 8;
    // Ten digits could exceed the int that is returned; nine cannot.
    if (ADigitos > 9)
        ADigitos = 9;
    qint64 limite = 1;
    for (int i = 0; i < ADigitos; ++i)
        limite *= 10;
    // 0 .. 10^n - 2: the all-nines code is never drawn.
    std::uniform_int_distribution<qint64> dist(0, limite - 2);
    // The loop can end for every width: even with one digit there are nine candidates, 0 to 8, and
    // at most one of them equals the number.
    for (;;) {
        const int r = int(dist(Gerador()));
        if (CodigoNumericoPermitido(r, numero, ADigitos))
            return r;
    }
}

bool ValidarChave(const QString &AChave)
{
    // Letters only where the issuer's alphanumeric CNPJ sits (7 to 18).
    const QString d = CaracteresChave(AChave);
    // The length comes first because the steps below index fixed positions up to 43.
    if (d.size() != 44)
        return false;
    for (int i = 0; i < 44; ++i)
        if (!d.at(i).isDigit() && (i < 6 || i >= 18))
            return false;
    int dv = 0;
    if (!CalcularDigitoChave(d.left(43), dv) || dv != d.at(43).digitValue())
        return false;
    if (!ValidarCodigoUF(d.left(2).toInt()))
        return false;
    // A key generated without a date carries "0000" here and is refused, since 00 is not a month.
    if (!ValidarAAMM(d.mid(2, 4)))
        return false;
    const QString doc = ExtrairCNPJCPFChave(d);
    // The length of the extracted text tells which rule applies: 11 characters when the key's
    // fields mark the issuer as a CPF, otherwise the full 14.
    return doc.size() == 11 ? ValidarCPF(doc) : ValidarCNPJ(doc);
}

int ExtrairUFChave(const QString &AChave) { return Pedaco(CaracteresChave(AChave), 1, 2); }

QString ExtrairModeloChave(const QString &AChave) { return CaracteresChave(AChave).mid(20, 2); }

// Model 59 keys have a nine-digit field at positions 23 to 31, where the other models have a
// three-digit series followed by the number.
int ExtrairSerieChave(const QString &AChave)
{
    const QString d = CaracteresChave(AChave);
    return d.mid(20, 2) == QLatin1String("59") ? Pedaco(d, 23, 9) : Pedaco(d, 23, 3);
}

// In a model 59 key position 35 does not hold an emission type, so 0 is returned instead of a
// digit from another field.
int ExtrairTipoEmissaoChave(const QString &AChave)
{
    const QString d = CaracteresChave(AChave);
    return d.mid(20, 2) == QLatin1String("59") ? 0 : Pedaco(d, 35, 1);
}

// The code's place depends on the model: six digits from 38 for 59, seven from 37 for 62, 66 and
// 99, whose position 36 holds the extra digit, and eight from 36 otherwise.
int ExtrairCodigoNumericoChave(const QString &AChave)
{
    const QString d = CaracteresChave(AChave);
    const QString modelo = d.mid(20, 2);
    if (modelo == QLatin1String("59"))
        return Pedaco(d, 38, 6);
    if (modelo == QLatin1String("62") || modelo == QLatin1String("66") || modelo == QLatin1String("99"))
        return Pedaco(d, 37, 7);
    return Pedaco(d, 36, 8);
}

// Takes the last character whatever the length, so the result is the check digit only if the
// caller passes a whole key.
int ExtrairDigitoChave(const QString &AChave)
{
    const QString d = CaracteresChave(AChave);
    return d.isEmpty() ? 0 : d.right(1).toInt();
}

QDate ExtrairDataChave(const QString &AChave)
{
    const QString d = CaracteresChave(AChave);
    if (d.size() < 6 || !ValidarAAMM(d.mid(2, 4)))
        return {};
    // The key has no century, so 2000 is assumed: "2403" gives 1 March 2024. The month was checked
    // above, which keeps the date valid.
    return QDate(2000 + d.mid(2, 2).toInt(), d.mid(4, 2).toInt(), 1);
}

int ExtrairNumeroChave(const QString &AChave)
{
    const QString d = CaracteresChave(AChave);
    return d.mid(20, 2) == QLatin1String("59") ? 0 : Pedaco(d, 26, 9);
}

// The key has no flag for a CPF issuer, so it is inferred from model, series and emission type. A
// model 55 key with series 920 and emission type 1 gives the 11 characters from position 10; with
// series 1 it gives all 14 from position 7.
QString ExtrairCNPJCPFChave(const QString &AChave)
{
    const QString d = CaracteresChave(AChave);
    const QString modelo = d.mid(20, 2);
    const int serie = ExtrairSerieChave(d);
    const int tpEmis = ExtrairTipoEmissaoChave(d);
    // Position 30 is the fifth digit of the document number. It decides only for models 55 and 65
    // with emission type 3, where the series is not consulted.
    const int d30 = d.size() >= 30 && d.at(29).isDigit() ? d.at(29).digitValue() : 0;
    bool cpf = false;
    if (modelo == QLatin1String("55") || modelo == QLatin1String("65"))
        cpf = tpEmis == 3 ? d30 == 2 : (serie >= 910 && serie <= 969);
    else if (modelo == QLatin1String("57"))
        cpf = tpEmis == 3;
    else if (modelo == QLatin1String("58"))
        cpf = serie >= 920 && serie <= 969;
    return cpf ? d.mid(9, 11) : d.mid(6, 14);
}

// A whole key gives eleven groups; if the length is not a multiple of four, the last group is
// shorter.
QString FormatarChaveAcesso(const QString &AChave)
{
    const QString d = CaracteresChave(AChave);
    QStringList grupos;
    for (int i = 0; i < d.size(); i += 4)
        grupos << d.mid(i, 4);
    return grupos.join(QLatin1Char(' '));
}

QString FormatarNumeroDocumento(const QString &ANumero)
{
    // Padding to exactly nine characters makes the three slices below complete: "1234" becomes
    // "000001234" and then "000.001.234". Empty text gives "000.000.000".
    const QString n = ANumero.trimmed().rightJustified(9, QLatin1Char('0'), true);
    return n.mid(0, 3) + QLatin1Char('.') + n.mid(3, 3) + QLatin1Char('.') + n.mid(6, 3);
}

// ---- Code checks -------------------------------------------------------------

bool ValidarCodigoUF(int AUF)
{
    return kCodigosUF.contains(QLatin1Char('.') + QString::number(AUF) + QLatin1Char('.'));
}

bool ValidarUF(const QString &AUF)
{
    // A dot inside the argument has to be refused, because "AC.AL" would otherwise be found as a
    // piece of the list. The comparison is case-sensitive, so callers must pass capitals.
    if (AUF.isEmpty() || AUF.contains(QLatin1Char('.')))
        return false;
    return kUFs.contains(QLatin1Char('.') + AUF + QLatin1Char('.'));
}

bool ValidarCodigoMunicipio(int AMunicipio)
{
    // Accepted before any other rule, since its first two digits, 99, are not a listed state code.
    if (AMunicipio == 9999999)
        return true;
    const QString codigo = QString::number(AMunicipio);
    // Once the first six digits belong to an exception, only the listed seventh digit passes:
    // 2201919 is valid, while 2201911 is refused although 1 is its calculated digit.
    if (codigo.size() >= 6 && kMunicipiosExcecao.contains(QLatin1Char('|') + codigo.left(6)))
        return kMunicipiosExcecao.contains(QLatin1Char('|') + codigo + QLatin1Char('|'));
    if (codigo.size() != 7 || AMunicipio < 0)
        return false;
    if (!ValidarCodigoUF(codigo.left(2).toInt()) || codigo.mid(2, 4) == QLatin1String("0000"))
        return false;
    // The final weight of 0 leaves the check digit out of its own sum. Products of two digits add
    // their digits: for 3550308 the terms are 3, 1, 5, 0, 3 and 0, the sum is 12 and the digit 8.
    static const char pesos[] = "1212120";
    int soma = 0;
    for (int i = 0; i < 7; ++i) {
        const int p = codigo.at(i).digitValue() * (pesos[i] - '0');
        soma += p >= 10 ? p / 10 + p % 10 : p;
    }
    const int s = soma % 10;
    const int dv = s == 0 ? 0 : 10 - s;
    return dv == codigo.at(6).digitValue();
}

// The three results need an explicit comparison: used as a condition, -1 would count as true and 0
// as false.
int16_t ValidarCodigoPais(int ACodigo)
{
    if (ACodigo < 0)
        return -1;
    const QString c = QString::number(ACodigo).rightJustified(4, QLatin1Char('0')).right(4);
    // The list wins over the arithmetic. Code 9950 is listed and returns 1, although the formula
    // below would give 4 as its last digit.
    if (kPaises.contains(QLatin1Char('|') + c + QLatin1Char('|')))
        return 1;
    const int d1 = c.at(0).digitValue(), d2 = c.at(1).digitValue(), d3 = c.at(2).digitValue(),
              d4 = c.at(3).digitValue();
    // The last digit is checked against the first three: 1236 gives 4+6+6 = 16, remainder 5 and
    // digit 6, so it returns 0 when unlisted, while 1234 returns -1.
    const int r = (d1 * 4 + d2 * 3 + d3 * 2) % 11;
    if (r <= 1)
        return d4 == 0 ? 0 : -1;
    return QString::number(11 - r) == QString::number(d4) ? 0 : -1;
}

// Any two-digit year passes; only the month is limited, to 01 through 12.
bool ValidarAAMM(const QString &AAAMM)
{
    if (AAAMM.size() != 4 || !EhNumerico(AAAMM))
        return false;
    const int mes = AAAMM.mid(2, 2).toInt();
    return mes >= 1 && mes <= 12;
}

// Punctuation is removed, but every letter is kept and capitalised, so a stray letter reaches
// CnpjValido instead of silently disappearing.
bool ValidarCNPJ(const QString &ACNPJ)
{
    const QString t = ACNPJ.trimmed();
    QString limpo;
    for (QChar c : t)
        if (c.isLetterOrNumber())
            limpo += c.toUpper();
    return CnpjValido(limpo);
}

bool ValidarCPF(const QString &ACPF) { return CpfValido(SomenteDigitos(ACPF)); }

bool ValidarCNPJouCPF(const QString &ACNPJCPF)
{
    return SomenteDigitos(ACNPJCPF).size() > 11 ? ValidarCNPJ(ACNPJCPF) : ValidarCPF(ACNPJCPF);
}

// Replaces the previous validator; passing an empty function brings back the basic form check.
void DefinirValidadorIE(TValidadorIE validador) { ValidadorIE() = std::move(validador); }

bool ValidarIE(const QString &AIE, const QString &AUF)
{
    const QString ie = AIE.trimmed();
    if (ie.compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0)
        return true;
    // The validator gets trimmed text and a capitalised state code. Without one, AUF has no
    // influence on the verdict.
    if (ValidadorIE())
        return ValidadorIE()(ie, AUF.trimmed().toUpper()).isEmpty();
    return ValidarIEBasica(ie);
}

bool ValidarIEBasica(const QString &AIE)
{
    const QString ie = AIE.trimmed();
    if (ie.compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0)
        return true;
    // The pattern alone would accept text made only of separators, so the digit count is tested as
    // well. Letters and inner blanks are refused.
    static const QRegularExpression forma(QStringLiteral("^[0-9./-]+$"));
    const auto n = SomenteDigitos(ie).size();
    return forma.match(ie).hasMatch() && n >= 2 && n <= 14;
}

bool ValidarSUFRAMA(const QString &ASuframa)
{
    const QString d = SomenteDigitos(ASuframa);
    if (d.size() < 9)
        return false;
    // Weights 9 down to 2 apply to the first eight digits. For 123456789 the sum is 156, the
    // remainder 2 and the digit 9, which matches. Results 10 and 11 become 0.
    int soma = 0;
    for (int i = 0; i < 8; ++i)
        soma += d.at(i).digitValue() * (9 - i);
    int dv = 11 - soma % 11;
    if (dv >= 10)
        dv = 0;
    return dv == d.at(8).digitValue();
}

bool ValidarNRE(const QString &ANRE, const QDate &AHoje)
{
    // Empty text and twelve zeros both count as not informed and pass without a year check.
    if (ANRE.isEmpty() || ANRE == QLatin1String("000000000000"))
        return true;
    if (ANRE.size() != 12 || !EhNumerico(ANRE))
        return false;
    // Only the two-digit year and the last three digits are judged; the seven digits between them
    // just have to be numeric. With AHoje in 2024 the years 23 to 25 pass.
    const int ano = (AHoje.isValid() ? AHoje : QDate::currentDate()).year() % 100;
    const int yy = ANRE.left(2).toInt();
    const int seq = ANRE.mid(9, 3).toInt();
    return yy >= ano - 1 && yy <= ano + 1 && seq >= 1 && seq <= 999;
}

bool ValidarNDraw(const QString &ANDraw, const QDate &AHoje)
{
    // The eleven-digit form loses its first two digits, so 20241234565 is checked as 241234565.
    // Its first eight digits sum to 127, remainder 6, digit 5, which matches; the year 24 passes
    // while AHoje lies in 2022 to 2026.
    QString d = SomenteDigitos(ANDraw);
    if (d.size() == 11)
        d = d.mid(2, 9);
    if (d.size() != 9)
        return false;
    const int ano = (AHoje.isValid() ? AHoje : QDate::currentDate()).year() % 100;
    const int yy = d.left(2).toInt();
    if (yy < ano - 2 || yy > ano + 2)
        return false;
    return Modulo11(d.left(8), 9) == d.at(8).digitValue();
}

bool ValidarNRECOPI(const QString &ARECOPI)
{
    const QString d = SomenteDigitos(ARECOPI);
    if (d.size() != 20)
        return false;
    // Modulo11 cannot serve here, because these weights start at 1 and keep growing without a
    // cycle. The second digit is calculated over 19 digits and so also covers the first check
    // digit.
    auto digito = [&d](int n) {
        int soma = 0;
        for (int i = 0; i < n; ++i)
            soma += d.at(i).digitValue() * (n - i); // weights 1..n from the right
        const int r = soma % 11;
        return r <= 1 ? 0 : 11 - r;
    };
    return digito(18) == d.at(18).digitValue() && digito(19) == d.at(19).digitValue();
}

bool ValidarNVE(const QString &ANVE)
{
    if (ANVE.size() != 6)
        return false;
    // Plain ASCII ranges in either case; QChar::isLetter would let accented letters through. The
    // text is not trimmed, so a surrounding blank makes the length check fail.
    for (int i = 0; i < 2; ++i) {
        const QChar c = ANVE.at(i);
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))))
            return false;
    }
    return EhNumerico(ANVE.mid(2));
}

// Model 2 is accepted only from version 4.0 on; an earlier version such as 3.1 leaves model 1
// alone.
bool ValidarModeloNFRef(int AModelo, double AVersao)
{
    return AVersao >= 4.0 ? (AModelo == 1 || AModelo == 2) : AModelo == 1;
}

bool ValidarCodigoListaServico(int ACodigo)
{
    return ListaServicos().contains(QLatin1Char('|') + QString::number(ACodigo) + QLatin1Char('|'));
}

QString ValidarGTIN(const QString &AGTIN)
{
    const QString g = AGTIN.trimmed();
    if (!EhNumerico(g))
        return QStringLiteral("GTIN deve conter apenas números");
    if (g.size() != 8 && g.size() != 12 && g.size() != 13 && g.size() != 14)
        return QStringLiteral("Tamanho do GTIN inválido");
    int soma = 0;
    // Starting with weight 3 next to the check digit lets one loop serve all four lengths. For
    // 12345670 the sum is 60.
    for (int i = int(g.size()) - 2, peso = 3; i >= 0; --i, peso = peso == 3 ? 1 : 3)
        soma += g.at(i).digitValue() * peso;
    // The outer remainder turns 10 into 0 when the sum is a multiple of ten.
    const int dv = (10 - soma % 10) % 10;
    if (dv != g.at(g.size() - 1).digitValue())
        return QStringLiteral("Dígito verificador do GTIN inválido");
    return {};
}

// Empty text is not numeric. Signs, blanks and non-ASCII digits are refused too, so callers may
// use digitValue or toInt on accepted text, as long as its length fits the type.
bool EhNumerico(const QString &AValue)
{
    if (AValue.isEmpty())
        return false;
    for (QChar c : AValue)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Pads to three digits: "5" becomes "005" and "12" becomes "012". Longer numbers and texts such as
// "S/N" are only trimmed, which also happens when AAjustar is false.
QString AjustarNumeroLogradouro(bool AAjustar, const QString &ANumero)
{
    const QString n = ANumero.trimmed();
    if (AAjustar && EhNumerico(n)) {
        if (n.size() == 1)
            return QStringLiteral("00") + n;
        if (n.size() == 2)
            return QStringLiteral("0") + n;
    }
    return n;
}

QString CalcularHashCSRT(const QString &ACSRT, const QString &AChave)
{
    // The values are ASCII; as 8-bit text the bytes are the same in UTF-8.
    const QByteArray dados = (ACSRT + AChave).toUtf8();
    // The raw 20-byte digest is encoded, not its hexadecimal text. The key is hashed exactly as
    // passed, so an Id prefix or blanks would change the result.
    return QString::fromLatin1(QCryptographicHash::hash(dados, QCryptographicHash::Sha1).toBase64());
}

// ---- XML helpers -------------------------------------------------------------

bool XmlEstaAssinado(const QString &AXML) { return AXML.contains(QLatin1String("<signature"), Qt::CaseInsensitive); }

// Returns a skeleton: the digest, signature and certificate elements are left empty for the
// signing step to fill in.
QString MontarElementoSignature(const QString &AURI, bool ComX509, const QString &AAtributos,
                                const QString &AAtributosSignatureValue, TDFeDigest ADigest)
{
    // Signature method and digest method are switched together so that both name the same hash;
    // SHA-1 stays in place for any other value of ADigest.
    QString metodo = QStringLiteral("http://www.w3.org/2000/09/xmldsig#rsa-sha1");
    QString digest = QStringLiteral("http://www.w3.org/2000/09/xmldsig#sha1");
    if (ADigest == TDFeDigest::dgstSHA256) {
        metodo = QStringLiteral("http://www.w3.org/2001/04/xmldsig-more#rsa-sha256");
        digest = QStringLiteral("http://www.w3.org/2001/04/xmlenc#sha256");
    } else if (ADigest == TDFeDigest::dgstSHA512) {
        metodo = QStringLiteral("http://www.w3.org/2001/04/xmldsig-more#rsa-sha512");
        digest = QStringLiteral("http://www.w3.org/2001/04/xmlenc#sha512");
    }
    const QString c14n = QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
    // An empty URI refers to the whole document; otherwise the "#" points to the element with that
    // Id.
    const QString uri = AURI.isEmpty() ? QString() : QLatin1Char('#') + AURI;
    // The extra attributes are inserted as they come, so the caller must supply the leading blank
    // and any escaping. The same holds for the attributes of SignatureValue.
    QString s = QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"") + AAtributos + QLatin1Char('>');
    s += QStringLiteral("<SignedInfo><CanonicalizationMethod Algorithm=\"%1\"/>").arg(c14n);
    s += QStringLiteral("<SignatureMethod Algorithm=\"%1\"/>").arg(metodo);
    s += QStringLiteral("<Reference URI=\"%1\"><Transforms>").arg(uri.toHtmlEscaped());
    // Transforms run in the order written. This one removes the Signature itself from the digested
    // data; otherwise filling in its values would change the digest they depend on.
    s += QStringLiteral("<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>");
    s += QStringLiteral("<Transform Algorithm=\"%1\"/></Transforms>").arg(c14n);
    s += QStringLiteral("<DigestMethod Algorithm=\"%1\"/><DigestValue></DigestValue></Reference></SignedInfo>").arg(digest);
    s += QStringLiteral("<SignatureValue") + AAtributosSignatureValue + QStringLiteral("></SignatureValue>");
    s += QStringLiteral("<KeyInfo>");
    if (ComX509)
        s += QStringLiteral("<X509Data><X509Certificate></X509Certificate></X509Data>");
    s += QStringLiteral("</KeyInfo></Signature>");
    return s;
}

QString ExtrairElementoComNamespace(const QString &AXML, const QString &AElemento, const QString &ANamespace)
{
    QString declaracao;
    if (AXML.trimmed().startsWith(QLatin1String("<?"))) {
        const int ini = AXML.indexOf(QLatin1String("<?"));
        const int fim = AXML.indexOf(QLatin1String("?>"), ini);
        if (fim > ini)
            declaracao = AXML.mid(ini, fim - ini + 2);
    }
    QString resultado;
    // The direct search is case-sensitive and needs xmlns as the first attribute after the name. A
    // match is copied verbatim up to the first closing tag, and ANamespace is not used.
    const QString abre = QLatin1Char('<') + AElemento + QStringLiteral(" xmlns");
    const QString fecha = QStringLiteral("</") + AElemento + QLatin1Char('>');
    const int ini = AXML.indexOf(abre);
    const int fim = ini >= 0 ? AXML.indexOf(fecha, ini + abre.size()) : -1;
    if (ini >= 0 && fim >= 0) {
        resultado = AXML.mid(ini, fim - ini) + fecha;
    } else {
        // Content of the element by name, any prefix, letter case ignored.
        const QRegularExpression re(
            QStringLiteral("<(?:[A-Za-z_][\\w.-]*:)?%1(?:\\s[^>]*)?>(.*?)</(?:[A-Za-z_][\\w.-]*:)?%1\\s*>")
                .arg(QRegularExpression::escape(AElemento)),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const auto m = re.match(AXML);
        const QString conteudo = m.hasMatch() ? m.captured(1) : QString();
        // The opening tag is rebuilt with ANamespace, so its original prefix and attributes are
        // lost. An element without content counts as not found.
        if (!conteudo.isEmpty())
            resultado = QLatin1Char('<') + AElemento + QStringLiteral(" xmlns=\"") + ANamespace + QStringLiteral("\">")
                        + conteudo + fecha;
    }
    // The XML declaration is put back only in front of a found element, so an empty result clearly
    // means that nothing was extracted.
    return resultado.isEmpty() ? QString() : declaracao + resultado;
}

// ---- Time zones --------------------------------------------------------------

QString TimeZoneDaUF(const QString &AUF)
{
    const QString uf = AUF.trimmed().toUpper();
    if (uf == QLatin1String("AC"))
        return QStringLiteral("-05:00");
    if (uf == QLatin1String("AM") || uf == QLatin1String("RO") || uf == QLatin1String("RR")
        || uf == QLatin1String("MT") || uf == QLatin1String("MS"))
        return QStringLiteral("-04:00");
    // Reached only after the states with another offset were handled. EX has to be excluded by
    // name because ValidarUF accepts it.
    if (uf.size() == 2 && uf != QLatin1String("EX") && ValidarUF(uf))
        return QStringLiteral("-03:00");
    return {};
}

int BiasDoFuso(const QString &ATimeZone)
{
    static const QRegularExpression re(QStringLiteral("^([+-])(\\d{1,2}):?(\\d{2})$"));
    const QString tz = ATimeZone.trimmed();
    if (tz.isEmpty() || tz.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0)
        return 0;
    // The colon is optional and the hour may have one digit, so "-0330" gives 210. Unrecognised
    // text returns 0, the same as UTC, so a caller that must tell them apart has to check the text
    // first.
    const auto m = re.match(tz);
    if (!m.hasMatch())
        return 0;
    const int minutos = m.captured(2).toInt() * 60 + m.captured(3).toInt();
    // The sign is reversed because the bias is what must be added to local time to reach UTC.
    return m.captured(1) == QLatin1String("-") ? minutos : -minutos;
}
