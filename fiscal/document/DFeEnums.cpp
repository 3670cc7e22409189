/*
 * Turns enumeration values into the codes written in fiscal documents and, for six of the types,
 * reads the codes back. Constant tables hold at position n the code of ordinal n, so writing is an
 * index and reading is a search whose position becomes the value. The exported functions only pair
 * a type with its table and pass both to the templates toCode, tryFromCode and fromCodeOrRaise,
 * the last built on the second. Nothing here changes state, so the functions can be called in any
 * order.
 */
#include "fiscal/document/DFeEnums.h"

#include <array>

namespace {

// N is deduced from the table passed in, so the range check follows each table's own size.
template <typename E, size_t N>
QString toCode(E v, const std::array<const char *, N> &table)
{
    const size_t i = static_cast<size_t>(v);
    // The fallback is a null QString and a "" entry gives an empty one; isEmpty() is true for
    // both, so callers cannot tell them apart that way.
    return i < N ? QString::fromLatin1(table[i]) : QString();
}

// Exact comparison: "02" is not "2" and " 4" is not "4".
template <typename E, size_t N>
bool tryFromCode(const QString &s, E &v, const std::array<const char *, N> &table)
{
    // The first match wins. The tables read through here hold no repeated code; with a repeat, the
    // later value could be written but never read back.
    for (size_t i = 0; i < N; ++i) {
        // An empty or null text equals a "" entry, so in tables that start with "" it reads
        // successfully as the "none" value.
        if (s == QLatin1String(table[i])) {
            // The position is the value: "220" is found at position 5 of kCSTIBSCBS, which is
            // cst220.
            v = static_cast<E>(i);
            return true;
        }
    }
    return false;
}

// E appears only in the return type and cannot be deduced, which is why each caller names it
// explicitly.
template <typename E, size_t N>
E fromCodeOrRaise(const QString &s, const std::array<const char *, N> &table, const char *typeName)
{
    E v{};
    // Both texts go into one arg() call, so a "%1" inside the rejected code is printed as it came
    // and not replaced.
    if (!tryFromCode(s, v, table))
        throw EVUZoException(QStringLiteral("Valor string inválido para %1: %2")
                                 .arg(QLatin1String(typeName), s));
    return v;
}

constexpr std::array<const char *, 6> kTipoImpressao{"0", "1", "2", "3", "4", "5"};
constexpr std::array<const char *, 2> kTipoAmbiente{"1", "2"};
constexpr std::array<const char *, 5> kProcessoEmissao{"0", "1", "2", "3", "4"};
// The "no" state is not the empty one: tieNenhum writes nothing, while tieNao writes "0".
constexpr std::array<const char *, 3> kIndicadorEx{"", "1", "0"};
constexpr std::array<const char *, 2> kTipoNFe{"0", "1"};
// The empty code sits last here, not first, because ordinals 0 to 9 equal their codes.
constexpr std::array<const char *, 11> kOrigem{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ""};
// Codes repeat: "90" stands for cst90, cstICMSOutraUF and cstPart90, and "10", "41" and "60" each
// stand for two values. The table therefore serves writing only; a search by code would stop at
// the first holder.
constexpr std::array<const char *, 33> kCSTIcms{
    "", "00", "10", "20", "30", "40", "41", "45", "50", "51", "60", "70", "80", "81", "90",
    "90", "SN", "10", "90", "41", "60", "02", "15", "53", "61", "01", "12", "13", "14",
    "21", "72", "73", "74"};
constexpr std::array<const char *, 11> kCSOSN{"", "101", "102", "103", "201", "202",
                                              "203", "300", "400", "500", "900"};
// Runs parallel to kCSOSN, several codes sharing one group: 103, 300 and 400 go to "102", and 203
// goes to "202".
constexpr std::array<const char *, 11> kCSOSNGrupo{"", "101", "102", "102", "201", "202",
                                                   "202", "102", "102", "500", "900"};
// One table serves both PIS and COFINS, so the two enumerations must keep the same order. Codes
// have gaps: ordinal 8 is "09" but ordinal 9 is "49".
constexpr std::array<const char *, 33> kCSTPisCofins{
    "01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50", "51", "52", "53", "54",
    "55", "56", "60", "61", "62", "63", "64", "65", "66", "67", "70", "71", "72", "73", "74",
    "75", "98", "99"};
constexpr std::array<const char *, 3> kTpIntegra{"", "1", "2"};
constexpr std::array<const char *, 3> kIndIEDest{"1", "2", "9"};
// RTISSNenhum is the last ordinal, 6, yet its code is "0".
constexpr std::array<const char *, 7> kRegTribISSQN{"1", "2", "3", "4", "5", "6", "0"};
constexpr std::array<const char *, 2> kIndIncentivo{"1", "2"};
constexpr std::array<const char *, 5> kTpEnteGov{"", "1", "2", "3", "4"};
constexpr std::array<const char *, 3> kTpOperGov{"", "1", "2"};
constexpr std::array<const char *, 19> kCSTIBSCBS{
    "", "000", "010", "011", "200", "220", "221", "222", "400", "410", "510", "515",
    "550", "620", "800", "810", "811", "820", "830"};
constexpr std::array<const char *, 14> kCredPres{"", "01", "02", "03", "04", "05", "06",
                                                 "07", "08", "09", "10", "11", "12", "13"};
constexpr std::array<const char *, 2> kIndAceitacao{"0", "1"};

// These checks stop the build when a table and its Count constant differ in size. They do not see
// order, so two swapped codes would still compile.
static_assert(kTipoImpressao.size() == TVUZoTipoImpressaoCount);
static_assert(kOrigem.size() == TOrigemMercadoriaCount);
static_assert(kCSTIcms.size() == TCSTIcmsCount);
static_assert(kCSOSN.size() == TCSOSNIcmsCount);
static_assert(kCSTPisCofins.size() == TCSTPisCount && kCSTPisCofins.size() == TCSTCofinsCount);
static_assert(kRegTribISSQN.size() == TRegTribISSQNCount);
static_assert(kTpEnteGov.size() == TtpEnteGovCount);
static_assert(kCSTIBSCBS.size() == TCSTIBSCBSCount);
static_assert(kCredPres.size() == TcCredPresCount);

} // namespace

QString TipoImpressaoToStr(TVUZoTipoImpressao v) { return toCode(v, kTipoImpressao); }

QString TipoAmbienteToStr(TVUZoTipoAmbiente v) { return toCode(v, kTipoAmbiente); }
bool TryStrToTipoAmbiente(const QString &s, TVUZoTipoAmbiente &v) { return tryFromCode(s, v, kTipoAmbiente); }
TVUZoTipoAmbiente StrToTipoAmbiente(const QString &s)
{
    return fromCodeOrRaise<TVUZoTipoAmbiente>(s, kTipoAmbiente, "TVUZoTipoAmbiente");
}

QString ProcessoEmissaoToStr(TVUZoProcessoEmissao v) { return toCode(v, kProcessoEmissao); }
QString IndicadorExToStr(TIndicadorEx v) { return toCode(v, kIndicadorEx); }
QString TipoNFeToStr(TTipoNFe v) { return toCode(v, kTipoNFe); }
QString OrigemMercadoriaToStr(TOrigemMercadoria v) { return toCode(v, kOrigem); }
QString CSTIcmsToCodigo(TCSTIcms v) { return toCode(v, kCSTIcms); }
QString CSOSNIcmsToCodigo(TCSOSNIcms v) { return toCode(v, kCSOSN); }
QString CSOSNIcmsToGrupo(TCSOSNIcms v) { return toCode(v, kCSOSNGrupo); }
QString CSTPisToStr(TCSTPis v) { return toCode(v, kCSTPisCofins); }
QString CSTCofinsToStr(TCSTCofins v) { return toCode(v, kCSTPisCofins); }
QString tpIntegraToStr(TtpIntegra v) { return toCode(v, kTpIntegra); }
QString indIEDestToStr(TindIEDest v) { return toCode(v, kIndIEDest); }
QString RegTribISSQNToStr(TRegTribISSQN v) { return toCode(v, kRegTribISSQN); }
QString indIncentivoToStr(TindIncentivo v) { return toCode(v, kIndIncentivo); }

QString tpEnteGovToStr(TtpEnteGov v) { return toCode(v, kTpEnteGov); }
bool TryStrTotpEnteGov(const QString &s, TtpEnteGov &v) { return tryFromCode(s, v, kTpEnteGov); }
TtpEnteGov StrTotpEnteGov(const QString &s) { return fromCodeOrRaise<TtpEnteGov>(s, kTpEnteGov, "TtpEnteGov"); }

QString tpOperGovToStr(TtpOperGov v) { return toCode(v, kTpOperGov); }
bool TryStrTotpOperGov(const QString &s, TtpOperGov &v) { return tryFromCode(s, v, kTpOperGov); }
TtpOperGov StrTotpOperGov(const QString &s) { return fromCodeOrRaise<TtpOperGov>(s, kTpOperGov, "TtpOperGov"); }

QString CSTIBSCBSToStr(TCSTIBSCBS v) { return toCode(v, kCSTIBSCBS); }
bool TryStrToCSTIBSCBS(const QString &s, TCSTIBSCBS &v) { return tryFromCode(s, v, kCSTIBSCBS); }
TCSTIBSCBS StrToCSTIBSCBS(const QString &s) { return fromCodeOrRaise<TCSTIBSCBS>(s, kCSTIBSCBS, "TCSTIBSCBS"); }

QString cCredPresToStr(TcCredPres v) { return toCode(v, kCredPres); }
bool TryStrTocCredPres(const QString &s, TcCredPres &v) { return tryFromCode(s, v, kCredPres); }
TcCredPres StrTocCredPres(const QString &s) { return fromCodeOrRaise<TcCredPres>(s, kCredPres, "TcCredPres"); }

QString IndAceitacaoToStr(TIndAceitacao v) { return toCode(v, kIndAceitacao); }
bool TryStrToIndAceitacao(const QString &s, TIndAceitacao &v) { return tryFromCode(s, v, kIndAceitacao); }
TIndAceitacao StrToIndAceitacao(const QString &s)
{
    return fromCodeOrRaise<TIndAceitacao>(s, kIndAceitacao, "TIndAceitacao");
}
