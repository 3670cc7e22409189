/*
 * Converts between the text codes of Brazilian electronic fiscal documents and the program's
 * enums. Simple types have a function-local static list that pairs codes with ordinals, and the
 * public converters at the end are thin calls into those lists. Event types use parallel string
 * lists indexed by ordinal, so enum order is part of their data. Schema names also go by ordinal,
 * and state codes are searched in a constant table. Reading an event code goes through a registry
 * of converters keyed by document name, because the same code can mean different events in
 * different documents; a document's converter must be registered before its events are read.
 */
#include "fiscal/document/DFeConversao.h"

#include <stdexcept>
#include <vector>

#include "fiscal/document/NFeServicos.h"

// Scans two parallel lists in which position i of valores belongs to position i of codigos. A
// value found nowhere gives a null QString, which a caller cannot tell from a value whose code is
// the empty string by testing isEmpty().
QString EnumeradoToStr(int valor, const QStringList &codigos, const QList<int> &valores)
{
    QString result;
    // Lists of unequal length are compared only over their common part, so a surplus entry in
    // either one is ignored instead of read out of range.
    const qsizetype n = std::min(codigos.size(), valores.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (valores.at(i) == valor)
            result = codigos.at(i); // no early exit: the later position wins
    }
    return result;
}

// Looks the text up without regard to case, so "sn" finds "SN", but blanks are not trimmed and "1"
// does not match "01". ok carries the outcome and is written on both paths. The caller has to test
// it, because a failed lookup still returns a usable-looking value.
int StrToEnumerado(bool &ok, const QString &s, const QStringList &codigos, const QList<int> &valores)
{
    // -1 marks "nothing matched yet", so valores must not contain -1: a match on it would be
    // reported as a failure.
    int result = -1;
    const qsizetype n = std::min(codigos.size(), valores.size());
    // The loop runs to the end, so a repeated code yields its last value. With the ICMS writing
    // list, "90" stands at three positions and would give cstPart90, the last of them; this is why
    // reading needs a list of its own with distinct codes.
    for (qsizetype i = 0; i < n; ++i) {
        if (QString::compare(s, codigos.at(i), Qt::CaseInsensitive) == 0)
            result = valores.at(i);
    }
    ok = result != -1;
    // The fallback is the first listed value, or 0 for an empty list. The order of a list
    // therefore matters even though matching does not depend on it: moving another entry to the
    // front changes what callers get for unknown text.
    if (!ok)
        result = valores.isEmpty() ? 0 : valores.first();
    return result;
}

// Treats the ordinal itself as the position, with no value list to search. It fits only lists that
// have one entry per enumerator in declaration order; ordinal 1 in codigosEvento() gives "110110".
QString EnumeradoIndiceToStr(int valor, const QStringList &codigos)
{
    // Out-of-range ordinals are a caller's mistake; give "" rather than read past the list.
    if (valor < 0 || valor >= codigos.size())
        return QString();
    return codigos.at(valor);
}

namespace {

// Scoped enums do not convert to int implicitly, and the lists store plain ints; this short helper
// keeps the tables readable.
template <typename E>
constexpr int o(E e) { return static_cast<int>(e); }

using TI = TVUZoTipoImpressao;
using TE = TVUZoTipoEmissao;
using TA = TVUZoTipoAmbiente;
using PE = TVUZoProcessoEmissao;
using OM = TOrigemMercadoria;
using CS = TCSOSNIcms;
using CI = TCSTIcms;

// Like the other list functions here, this one builds its list on the first call and returns a
// reference to it that stays valid until static destruction. C++ runs that initialisation once
// even when several threads arrive together, and converters called from another file's static
// initialiser still find a complete list.
const TListaCodigos<TI> &lTpImp()
{
    static const TListaCodigos<TI> l{{"0", o(TI::tiSemGeracao)}, {"1", o(TI::tiRetrato)},
                                     {"2", o(TI::tiPaisagem)},   {"3", o(TI::tiSimplificado)},
                                     {"4", o(TI::tiNFCe)},       {"5", o(TI::tiMsgEletronica)}};
    return l;
}

// Codes run from "1" to "9". Each is tied to its enumerator by name, so reordering the enum does
// not alter the text that goes with a value.
const TListaCodigos<TE> &lTpEmis()
{
    static const TListaCodigos<TE> l{{"1", o(TE::teNormal)}, {"2", o(TE::teContingencia)},
                                     {"3", o(TE::teSCAN)},   {"4", o(TE::teDPEC)},
                                     {"5", o(TE::teFSDA)},   {"6", o(TE::teSVCAN)},
                                     {"7", o(TE::teSVCRS)},  {"8", o(TE::teSVCSP)},
                                     {"9", o(TE::teOffLine)}};
    return l;
}

const TListaCodigos<TA> &lTpAmb()
{
    static const TListaCodigos<TA> l{{"1", o(TA::taProducao)}, {"2", o(TA::taHomologacao)}};
    return l;
}

const TListaCodigos<PE> &lProcEmi()
{
    static const TListaCodigos<PE> l{{"0", o(PE::peAplicativoContribuinte)},
                                     {"1", o(PE::peAvulsaFisco)},
                                     {"2", o(PE::peAvulsaContribuinte)},
                                     {"3", o(PE::peContribuinteAplicativoFisco)},
                                     {"4", o(PE::peProvedorAssinaturaAutorizacao)}};
    return l;
}

// The empty code is an entry of its own, oeVazio, so an absent origin is kept apart from "0",
// which is the national origin. It stands last, leaving "0" at the front of the list.
const TListaCodigos<OM> &lOrig()
{
    static const TListaCodigos<OM> l{
        {"0", o(OM::oeNacional)},
        {"1", o(OM::oeEstrangeiraImportacaoDireta)},
        {"2", o(OM::oeEstrangeiraAdquiridaBrasil)},
        {"3", o(OM::oeNacionalConteudoImportacaoSuperior40)},
        {"4", o(OM::oeNacionalProcessosBasicos)},
        {"5", o(OM::oeNacionalConteudoImportacaoInferiorIgual40)},
        {"6", o(OM::oeEstrangeiraImportacaoDiretaSemSimilar)},
        {"7", o(OM::oeEstrangeiraAdquiridaBrasilSemSimilar)},
        {"8", o(OM::oeNacionalConteudoImportacaoSuperior70)},
        {"9", o(OM::oeReservadoParaUsoFuturo)},
        {"", o(OM::oeVazio)}};
    return l;
}

// Here the empty code comes first, so csosnVazio is both the value for empty text and the front
// entry of the list.
const TListaCodigos<CS> &lCSOSN()
{
    static const TListaCodigos<CS> l{
        {"", o(CS::csosnVazio)},     {"101", o(CS::csosn101)}, {"102", o(CS::csosn102)},
        {"103", o(CS::csosn103)},    {"201", o(CS::csosn201)}, {"202", o(CS::csosn202)},
        {"203", o(CS::csosn203)},    {"300", o(CS::csosn300)}, {"400", o(CS::csosn400)},
        {"500", o(CS::csosn500)},    {"900", o(CS::csosn900)}};
    return l;
}

// The 25 leading values of TCSTIcms; the two directions differ at five positions.
const TListaCodigos<CI> &lCSTICMS(bool leitura)
{
    // In writing, several values share the plain two-digit code: cst10 and cstPart10 both give
    // "10", cst41 and cstRep41 both give "41", and cst90, cstICMSOutraUF and cstPart90 all give
    // "90". That is harmless in this direction because the search is by value, and the values are
    // distinct.
    static const TListaCodigos<CI> escrita{
        {"", o(CI::cstVazio)},   {"00", o(CI::cst00)},         {"10", o(CI::cst10)},
        {"20", o(CI::cst20)},    {"30", o(CI::cst30)},         {"40", o(CI::cst40)},
        {"41", o(CI::cst41)},    {"45", o(CI::cst45)},         {"50", o(CI::cst50)},
        {"51", o(CI::cst51)},    {"60", o(CI::cst60)},         {"70", o(CI::cst70)},
        {"80", o(CI::cst80)},    {"81", o(CI::cst81)},         {"90", o(CI::cst90)},
        {"90", o(CI::cstICMSOutraUF)}, {"SN", o(CI::cstICMSSN)}, {"10", o(CI::cstPart10)},
        {"90", o(CI::cstPart90)}, {"41", o(CI::cstRep41)},     {"60", o(CI::cstRep60)},
        {"02", o(CI::cst02)},    {"15", o(CI::cst15)},         {"53", o(CI::cst53)},
        {"61", o(CI::cst61)}};
    // In reading, the search is by code, so the five shared codes are replaced by distinct ones:
    // "91", "10part", "90part", "41rep" and "60rep". A round trip is not the identity for them:
    // cstPart10 is written as "10", and "10" reads back as cst10. Code that needs the variant has
    // to pass the suffixed text. A new value must be added to both lists.
    static const TListaCodigos<CI> lida{
        {"", o(CI::cstVazio)},   {"00", o(CI::cst00)},         {"10", o(CI::cst10)},
        {"20", o(CI::cst20)},    {"30", o(CI::cst30)},         {"40", o(CI::cst40)},
        {"41", o(CI::cst41)},    {"45", o(CI::cst45)},         {"50", o(CI::cst50)},
        {"51", o(CI::cst51)},    {"60", o(CI::cst60)},         {"70", o(CI::cst70)},
        {"80", o(CI::cst80)},    {"81", o(CI::cst81)},         {"90", o(CI::cst90)},
        {"91", o(CI::cstICMSOutraUF)}, {"SN", o(CI::cstICMSSN)}, {"10part", o(CI::cstPart10)},
        {"90part", o(CI::cstPart90)}, {"41rep", o(CI::cstRep41)}, {"60rep", o(CI::cstRep60)},
        {"02", o(CI::cst02)},    {"15", o(CI::cst15)},         {"53", o(CI::cst53)},
        {"61", o(CI::cst61)}};
    return leitura ? lida : escrita;
}

// PIS and COFINS share the digits; the values stand in the same order.
template <typename E>
const TListaCodigos<E> &lCSTPisCofins()
{
    // The template gives each enum type its own static list, filled once by the lambda. Values are
    // plain positions, "01" being 0, "49" being 9 and "99" being 32, so the enumerators of E must
    // keep exactly this order; no name ties them to the codes.
    static const TListaCodigos<E> l = [] {
        static const char *const d[] = {"01", "02", "03", "04", "05", "06", "07", "08", "09",
                                        "49", "50", "51", "52", "53", "54", "55", "56", "60",
                                        "61", "62", "63", "64", "65", "66", "67", "70", "71",
                                        "72", "73", "74", "75", "98", "99"};
        TListaCodigos<E> r{};
        // The bound repeats the number of strings in d by hand. A code added to the array without
        // raising it is left out, and a bound above the array's length would read past its end.
        for (int i = 0; i < 33; ++i) {
            r.codigos << QString::fromLatin1(d[i]);
            r.valores << i;
        }
        return r;
    }();
    return l;
}

using RT = TRegTribISSQN;
const TListaCodigos<RT> &lRegTrib()
{
    static const TListaCodigos<RT> l{{"0", o(RT::RTISSNenhum)},
                                     {"1", o(RT::RTISSMicroempresaMunicipal)},
                                     {"2", o(RT::RTISSEstimativa)},
                                     {"3", o(RT::RTISSSociedadeProfissionais)},
                                     {"4", o(RT::RTISSCooperativa)},
                                     {"5", o(RT::RTISSMEI)},
                                     {"6", o(RT::RTISSMEEPP)}};
    return l;
}

// The codes jump from "2" to "9", so a code cannot be computed from a position and each pair is
// spelled out.
const TListaCodigos<TindIEDest> &lIndIEDest()
{
    static const TListaCodigos<TindIEDest> l{{"1", o(TindIEDest::inContribuinte)},
                                             {"2", o(TindIEDest::inIsento)},
                                             {"9", o(TindIEDest::inNaoContribuinte)}};
    return l;
}

const TListaCodigos<TindIncentivo> &lIndIncentivo()
{
    static const TListaCodigos<TindIncentivo> l{{"1", o(TindIncentivo::iiSim)},
                                                {"2", o(TindIncentivo::iiNao)}};
    return l;
}

const TListaCodigos<TSituacaoDFe> &lSituacao()
{
    static const TListaCodigos<TSituacaoDFe> l{{"1", o(TSituacaoDFe::snAutorizado)},
                                               {"2", o(TSituacaoDFe::snDenegado)},
                                               {"3", o(TSituacaoDFe::snCancelado)},
                                               {"4", o(TSituacaoDFe::snEncerrado)}};
    return l;
}

const TListaCodigos<TModal> &lModal()
{
    static const TListaCodigos<TModal> l{{"01", o(TModal::mdRodoviario)},
                                         {"02", o(TModal::mdAereo)},
                                         {"03", o(TModal::mdAquaviario)},
                                         {"04", o(TModal::mdFerroviario)},
                                         {"05", o(TModal::mdDutoviario)},
                                         {"06", o(TModal::mdMultimodal)}};
    return l;
}

// Empty text is a legitimate state here, "not informed", and differs from both the integrated and
// the non-integrated payment.
const TListaCodigos<TtpIntegra> &lTpIntegra()
{
    static const TListaCodigos<TtpIntegra> l{{"", o(TtpIntegra::tiNaoInformado)},
                                             {"1", o(TtpIntegra::tiPagIntegrado)},
                                             {"2", o(TtpIntegra::tiPagNaoIntegrado)}};
    return l;
}

// A three-state flag: absent, yes and no. Empty text gives tieNenhum rather than tieNao, so a
// missing indicator is not mistaken for an explicit "0".
const TListaCodigos<TIndicadorEx> &lIndicadorEx()
{
    static const TListaCodigos<TIndicadorEx> l{{"", o(TIndicadorEx::tieNenhum)},
                                               {"1", o(TIndicadorEx::tieSim)},
                                               {"0", o(TIndicadorEx::tieNao)}};
    return l;
}

const TListaCodigos<TTipoNFe> &lTpNF()
{
    static const TListaCodigos<TTipoNFe> l{{"0", o(TTipoNFe::tnEntrada)},
                                           {"1", o(TTipoNFe::tnSaida)}};
    return l;
}

// uf points at a string literal, so rows need no ownership and the whole table can be constexpr.
struct LinhaUF {
    int codigo;
    const char *uf;
};
// Rows follow the states' names alphabetically, not the codes, so a lookup has to scan and cannot
// use a binary search on codigo.
constexpr LinhaUF kEstados[] = {
    {12, "AC"}, {27, "AL"}, {16, "AP"}, {13, "AM"}, {29, "BA"}, {23, "CE"}, {53, "DF"},
    {32, "ES"}, {52, "GO"}, {21, "MA"}, {51, "MT"}, {50, "MS"}, {31, "MG"}, {15, "PA"},
    {25, "PB"}, {41, "PR"}, {26, "PE"}, {22, "PI"}, {33, "RJ"}, {24, "RN"}, {43, "RS"},
    {11, "RO"}, {14, "RR"}, {42, "SC"}, {35, "SP"}, {28, "SE"}, {17, "TO"}};
// Twenty-six states plus the Federal District. The check catches a dropped or extra row at compile
// time, but not a wrong code or a repeated one.
static_assert(std::size(kEstados) == 27);

// Position equals the ordinal of TSchemaDFe: SchemaDFeNome indexes this array and StrToSchemaDFe
// casts a position back to the enum. Entries must therefore be inserted at the same place as their
// enumerators.
constexpr const char *kSchemaDFe[] = {
    "schresNFe",   "schresEvento",      "schprocNFe",        "schprocEventoNFe",
    "schresCTe",   "schprocCTe",        "schprocCTeOS",      "schprocEventoCTe",
    "schresMDFe",  "schprocMDFe",       "schprocEventoMDFe", "schresBPe",
    "schprocBPe",  "schprocEventoBPe",  "schprocGTVe",       "schprocCTeSimp"};
// Only the length is verified here; two swapped names would still compile and would exchange the
// two schemas in both directions.
static_assert(std::size(kSchemaDFe) == TSchemaDFeCount);

// Event-type codes by ordinal of TVUZoTipoEvento.
const QStringList &codigosEvento()
{
    // Seven codes occur twice. "110112" is teEncerramento at position 7 and teCancSubst at 53, and
    // "110115", "110116", "110117", "240140", "240150" and "240170" repeat likewise. From value to
    // code this is unambiguous, but the reverse is not, so this list must not be searched by text
    // without knowing the document kind. Positions run from 0 to 93, and an entry missing in the
    // middle would shift each later event to its neighbour's code.
    static const QStringList l{
        QStringLiteral("-99999"), // teNaoMapeado
        QStringLiteral("110110"), // teCCe
        QStringLiteral("110111"), // teCancelamento
        QStringLiteral("210200"), // teManifDestConfirmacao
        QStringLiteral("210210"), // teManifDestCiencia
        QStringLiteral("210220"), // teManifDestDesconhecimento
        QStringLiteral("210240"), // teManifDestOperNaoRealizada
        QStringLiteral("110112"), // teEncerramento
        QStringLiteral("110113"), // teEPEC
        QStringLiteral("110114"), // teInclusaoCondutor
        QStringLiteral("110160"), // teMultiModal
        QStringLiteral("310620"), // teRegistroPassagem
        QStringLiteral("510620"), // teRegistroPassagemBRId
        QStringLiteral("110140"), // teEPECNFe
        QStringLiteral("610600"), // teRegistroCTe
        QStringLiteral("610501"), // teRegistroPassagemNFeCancelado
        QStringLiteral("610550"), // teRegistroPassagemNFeRFID
        QStringLiteral("610601"), // teCTeCancelado
        QStringLiteral("610611"), // teMDFeCancelado
        QStringLiteral("990900"), // teVistoriaSuframa
        QStringLiteral("111500"), // tePedProrrog1
        QStringLiteral("111501"), // tePedProrrog2
        QStringLiteral("111502"), // teCanPedProrrog1
        QStringLiteral("111503"), // teCanPedProrrog2
        QStringLiteral("411500"), // teEventoFiscoPP1
        QStringLiteral("411501"), // teEventoFiscoPP2
        QStringLiteral("411502"), // teEventoFiscoCPP1
        QStringLiteral("411503"), // teEventoFiscoCPP2
        QStringLiteral("610500"), // teRegistroPassagemNFe
        QStringLiteral("990910"), // teConfInternalizacao
        QStringLiteral("000000"), // teCTeAutorizado
        QStringLiteral("610610"), // teMDFeAutorizado
        QStringLiteral("610110"), // tePrestDesacordo
        QStringLiteral("110170"), // teGTV
        QStringLiteral("310610"), // teMDFeAutorizado2
        QStringLiteral("110115"), // teNaoEmbarque
        QStringLiteral("310611"), // teMDFeCancelado2
        QStringLiteral("610614"), // teMDFeAutorizadoComCTe
        QStringLiteral("610510"), // teRegPasNfeProMDFe
        QStringLiteral("610514"), // teRegPasNfeProMDFeCte
        QStringLiteral("610554"), // teRegPasAutMDFeComCte
        QStringLiteral("610615"), // teCancelamentoMDFeAutComCTe
        QStringLiteral("790700"), // teAverbacaoExportacao
        QStringLiteral("240130"), // teAutCteComplementar
        QStringLiteral("240131"), // teCancCteComplementar
        QStringLiteral("240140"), // teCTeSubstituicao
        QStringLiteral("240150"), // teCTeAnulacao
        QStringLiteral("240160"), // teLiberacaoEPEC
        QStringLiteral("240170"), // teLiberacaoPrazoCanc
        QStringLiteral("440130"), // teAutorizadoRedespacho
        QStringLiteral("440140"), // teautorizadoRedespIntermed
        QStringLiteral("440150"), // teAutorizadoSubcontratacao
        QStringLiteral("440160"), // teautorizadoServMultimodal
        QStringLiteral("110112"), // teCancSubst
        QStringLiteral("110116"), // teAlteracaoPoltrona
        QStringLiteral("110180"), // teComprEntrega
        QStringLiteral("110181"), // teCancComprEntrega
        QStringLiteral("110115"), // teInclusaoDFe
        QStringLiteral("240140"), // teAutorizadoSubstituicao
        QStringLiteral("240150"), // teAutorizadoAjuste
        QStringLiteral("240170"), // teLiberacaoPrazoCancelado
        QStringLiteral("110116"), // tePagamentoOperacao
        QStringLiteral("110117"), // teExcessoBagagem
        QStringLiteral("310112"), // teEncerramentoFisco
        QStringLiteral("110130"), // teComprEntregaNFe
        QStringLiteral("110131"), // teCancComprEntregaNFe
        QStringLiteral("110150"), // teAtorInteressadoNFe
        QStringLiteral("610130"), // teComprEntregaCTe
        QStringLiteral("610131"), // teCancComprEntregaCTe
        QStringLiteral("110117"), // teConfirmaServMDFe
        QStringLiteral("110118"), // teAlteracaoPagtoServMDFe
        QStringLiteral("610111"), // teCancPrestDesacordo
        QStringLiteral("110190"), // teInsucessoEntregaCTe
        QStringLiteral("110191"), // teCancInsucessoEntregaCTe
        QStringLiteral("110192"), // teInsucessoEntregaNFe
        QStringLiteral("110193"), // teCancInsucessoEntregaNFe
        QStringLiteral("110750"), // teConcFinanceira
        QStringLiteral("110751"), // teCancConcFinanceira
        QStringLiteral("510630"), // teRegistroPassagemMDFe
        QStringLiteral("110001"), // teCancGenerico
        QStringLiteral("112110"), // tePagIntegLibCredPresAdq
        QStringLiteral("112120"), // teImporALCZFM
        QStringLiteral("112130"), // tePerecPerdaRouboFurtoTranspContratFornec
        QStringLiteral("112140"), // teFornecNaoRealizPagAntec
        QStringLiteral("211110"), // teSolicApropCredPres
        QStringLiteral("211120"), // teDestItemConsPessoal
        QStringLiteral("211124"), // tePerecPerdaRouboFurtoTranspContratAqu
        QStringLiteral("211128"), // teAceiteDebitoApuracaoNotaCredito
        QStringLiteral("211130"), // teImobilizacaoItem
        QStringLiteral("211140"), // teSolicApropCredCombustivel
        QStringLiteral("211150"), // teSolicApropCredBensServicos
        QStringLiteral("212110"), // teManifPedTransfCredIBSSucessao
        QStringLiteral("212120"), // teManifPedTransfCredCBSSucessao
        QStringLiteral("112150"), // teAtualizacaoDataPrevisaoEntrega
    };
    return l;
}

// Holds the enumerator names themselves, in the same order and number as codigosEvento(). The two
// lists have to be extended together, or an event's code and its name would come from different
// positions.
const QStringList &nomesEvento()
{
    static const QStringList l{
        QStringLiteral("teNaoMapeado"),
        QStringLiteral("teCCe"),
        QStringLiteral("teCancelamento"),
        QStringLiteral("teManifDestConfirmacao"),
        QStringLiteral("teManifDestCiencia"),
        QStringLiteral("teManifDestDesconhecimento"),
        QStringLiteral("teManifDestOperNaoRealizada"),
        QStringLiteral("teEncerramento"),
        QStringLiteral("teEPEC"),
        QStringLiteral("teInclusaoCondutor"),
        QStringLiteral("teMultiModal"),
        QStringLiteral("teRegistroPassagem"),
        QStringLiteral("teRegistroPassagemBRId"),
        QStringLiteral("teEPECNFe"),
        QStringLiteral("teRegistroCTe"),
        QStringLiteral("teRegistroPassagemNFeCancelado"),
        QStringLiteral("teRegistroPassagemNFeRFID"),
        QStringLiteral("teCTeCancelado"),
        QStringLiteral("teMDFeCancelado"),
        QStringLiteral("teVistoriaSuframa"),
        QStringLiteral("tePedProrrog1"),
        QStringLiteral("tePedProrrog2"),
        QStringLiteral("teCanPedProrrog1"),
        QStringLiteral("teCanPedProrrog2"),
        QStringLiteral("teEventoFiscoPP1"),
        QStringLiteral("teEventoFiscoPP2"),
        QStringLiteral("teEventoFiscoCPP1"),
        QStringLiteral("teEventoFiscoCPP2"),
        QStringLiteral("teRegistroPassagemNFe"),
        QStringLiteral("teConfInternalizacao"),
        QStringLiteral("teCTeAutorizado"),
        QStringLiteral("teMDFeAutorizado"),
        QStringLiteral("tePrestDesacordo"),
        QStringLiteral("teGTV"),
        QStringLiteral("teMDFeAutorizado2"),
        QStringLiteral("teNaoEmbarque"),
        QStringLiteral("teMDFeCancelado2"),
        QStringLiteral("teMDFeAutorizadoComCTe"),
        QStringLiteral("teRegPasNfeProMDFe"),
        QStringLiteral("teRegPasNfeProMDFeCte"),
        QStringLiteral("teRegPasAutMDFeComCte"),
        QStringLiteral("teCancelamentoMDFeAutComCTe"),
        QStringLiteral("teAverbacaoExportacao"),
        QStringLiteral("teAutCteComplementar"),
        QStringLiteral("teCancCteComplementar"),
        QStringLiteral("teCTeSubstituicao"),
        QStringLiteral("teCTeAnulacao"),
        QStringLiteral("teLiberacaoEPEC"),
        QStringLiteral("teLiberacaoPrazoCanc"),
        QStringLiteral("teAutorizadoRedespacho"),
        QStringLiteral("teautorizadoRedespIntermed"),
        QStringLiteral("teAutorizadoSubcontratacao"),
        QStringLiteral("teautorizadoServMultimodal"),
        QStringLiteral("teCancSubst"),
        QStringLiteral("teAlteracaoPoltrona"),
        QStringLiteral("teComprEntrega"),
        QStringLiteral("teCancComprEntrega"),
        QStringLiteral("teInclusaoDFe"),
        QStringLiteral("teAutorizadoSubstituicao"),
        QStringLiteral("teAutorizadoAjuste"),
        QStringLiteral("teLiberacaoPrazoCancelado"),
        QStringLiteral("tePagamentoOperacao"),
        QStringLiteral("teExcessoBagagem"),
        QStringLiteral("teEncerramentoFisco"),
        QStringLiteral("teComprEntregaNFe"),
        QStringLiteral("teCancComprEntregaNFe"),
        QStringLiteral("teAtorInteressadoNFe"),
        QStringLiteral("teComprEntregaCTe"),
        QStringLiteral("teCancComprEntregaCTe"),
        QStringLiteral("teConfirmaServMDFe"),
        QStringLiteral("teAlteracaoPagtoServMDFe"),
        QStringLiteral("teCancPrestDesacordo"),
        QStringLiteral("teInsucessoEntregaCTe"),
        QStringLiteral("teCancInsucessoEntregaCTe"),
        QStringLiteral("teInsucessoEntregaNFe"),
        QStringLiteral("teCancInsucessoEntregaNFe"),
        QStringLiteral("teConcFinanceira"),
        QStringLiteral("teCancConcFinanceira"),
        QStringLiteral("teRegistroPassagemMDFe"),
        QStringLiteral("teCancGenerico"),
        QStringLiteral("tePagIntegLibCredPresAdq"),
        QStringLiteral("teImporALCZFM"),
        QStringLiteral("tePerecPerdaRouboFurtoTranspContratFornec"),
        QStringLiteral("teFornecNaoRealizPagAntec"),
        QStringLiteral("teSolicApropCredPres"),
        QStringLiteral("teDestItemConsPessoal"),
        QStringLiteral("tePerecPerdaRouboFurtoTranspContratAqu"),
        QStringLiteral("teAceiteDebitoApuracaoNotaCredito"),
        QStringLiteral("teImobilizacaoItem"),
        QStringLiteral("teSolicApropCredCombustivel"),
        QStringLiteral("teSolicApropCredBensServicos"),
        QStringLiteral("teManifPedTransfCredIBSSucessao"),
        QStringLiteral("teManifPedTransfCredCBSSucessao"),
        QStringLiteral("teAtualizacaoDataPrevisaoEntrega"),
    };
    return l;
}

// Folder names: the value's name without "te"; some types have none.
const TListaCodigos<TVUZoTipoEvento> &listaNomeEvento()
{
    // Values are literal ordinals, so an enumerator inserted in the middle of the enum requires
    // renumbering every later row. The gaps at 55 to 61, 69, 70, 74 and 75 are the types without a
    // folder name, and because of them this list carries explicit values instead of relying on
    // position. The rule for names has an exception: 53, teCancSubst, is
    // "CancelamentoPorSubstituicao".
    static const TListaCodigos<TVUZoTipoEvento> l{
        {"NaoMapeado", 0},
        {"CCe", 1},
        {"Cancelamento", 2},
        {"ManifDestConfirmacao", 3},
        {"ManifDestCiencia", 4},
        {"ManifDestDesconhecimento", 5},
        {"ManifDestOperNaoRealizada", 6},
        {"Encerramento", 7},
        {"EPEC", 8},
        {"InclusaoCondutor", 9},
        {"MultiModal", 10},
        {"RegistroPassagem", 11},
        {"RegistroPassagemBRId", 12},
        {"EPECNFe", 13},
        {"RegistroCTe", 14},
        {"RegistroPassagemNFeCancelado", 15},
        {"RegistroPassagemNFeRFID", 16},
        {"CTeCancelado", 17},
        {"MDFeCancelado", 18},
        {"VistoriaSuframa", 19},
        {"PedProrrog1", 20},
        {"PedProrrog2", 21},
        {"CanPedProrrog1", 22},
        {"CanPedProrrog2", 23},
        {"EventoFiscoPP1", 24},
        {"EventoFiscoPP2", 25},
        {"EventoFiscoCPP1", 26},
        {"EventoFiscoCPP2", 27},
        {"RegistroPassagemNFe", 28},
        {"ConfInternalizacao", 29},
        {"CTeAutorizado", 30},
        {"MDFeAutorizado", 31},
        {"PrestDesacordo", 32},
        {"GTV", 33},
        {"MDFeAutorizado2", 34},
        {"NaoEmbarque", 35},
        {"MDFeCancelado2", 36},
        {"MDFeAutorizadoComCTe", 37},
        {"RegPasNfeProMDFe", 38},
        {"RegPasNfeProMDFeCte", 39},
        {"RegPasAutMDFeComCte", 40},
        {"CancelamentoMDFeAutComCTe", 41},
        {"AverbacaoExportacao", 42},
        {"AutCteComplementar", 43},
        {"CancCteComplementar", 44},
        {"CTeSubstituicao", 45},
        {"CTeAnulacao", 46},
        {"LiberacaoEPEC", 47},
        {"LiberacaoPrazoCanc", 48},
        {"AutorizadoRedespacho", 49},
        {"AutorizadoRedespIntermed", 50},
        {"AutorizadoSubcontratacao", 51},
        {"AutorizadoServMultimodal", 52},
        {"CancelamentoPorSubstituicao", 53},
        {"AlteracaoPoltrona", 54},
        {"ExcessoBagagem", 62},
        {"EncerramentoFisco", 63},
        {"ComprEntregaNFe", 64},
        {"CancComprEntregaNFe", 65},
        {"AtorInteressadoNFe", 66},
        {"ComprEntregaCTe", 67},
        {"CancComprEntregaCTe", 68},
        {"CancPrestDesacordo", 71},
        {"InsucessoEntregaCTe", 72},
        {"CancInsucessoEntregaCTe", 73},
        {"ConcFinanceira", 76},
        {"CancConcFinanceira", 77},
        {"RegistroPassagemMDFe", 78},
        {"CancGenerico", 79},
        {"PagIntegLibCredPresAdq", 80},
        {"ImporALCZFM", 81},
        {"PerecPerdaRouboFurtoTranspContratFornec", 82},
        {"FornecNaoRealizPagAntec", 83},
        {"SolicApropCredPres", 84},
        {"DestItemConsPessoal", 85},
        {"PerecPerdaRouboFurtoTranspContratAqu", 86},
        {"AceiteDebitoApuracaoNotaCredito", 87},
        {"ImobilizacaoItem", 88},
        {"SolicApropCredCombustivel", 89},
        {"SolicApropCredBensServicos", 90},
        {"ManifPedTransfCredIBSSucessao", 91},
        {"ManifPedTransfCredCBSSucessao", 92},
        {"AtualizacaoDataPrevisaoEntrega", 93},
    };
    return l;
}
// Returns the single shared registry by mutable reference. Being a function-local static, it
// exists as soon as anyone calls it, so another file may register its converter during static
// initialisation regardless of the order in which files are initialised. Construction happens once
// across threads, but later additions take no lock, so registration should be finished before
// several threads use it. Names are stored in upper case.
std::vector<TStrToTpEventoDFe> &registro()
{
    // The NF-e converter goes in first, before anything can read an event.
    static std::vector<TStrToTpEventoDFe> r{{&StrToTpEvento, QStringLiteral("NFE")}};
    return r;
}

} // namespace

QString TpImpToStr(TVUZoTipoImpressao v) { return lTpImp().toStr(v); }
TVUZoTipoImpressao StrToTpImp(bool &ok, const QString &s) { return lTpImp().fromStr(ok, s); }
QString TpEmisToStr(TVUZoTipoEmissao v) { return lTpEmis().toStr(v); }
TVUZoTipoEmissao StrToTpEmis(bool &ok, const QString &s) { return lTpEmis().fromStr(ok, s); }
QString TpAmbToStr(TVUZoTipoAmbiente v) { return lTpAmb().toStr(v); }
// Gives a readable label with the code appended, such as "produção (tpAmb 1)". Each value other
// than taProducao is worded as homologação, while the code in brackets still comes from the value
// itself.
QString AmbienteDescrito(TVUZoTipoAmbiente v)
{
    return (v == TVUZoTipoAmbiente::taProducao ? QStringLiteral("produção") : QStringLiteral("homologação"))
        + QStringLiteral(" (tpAmb ") + TpAmbToStr(v) + QLatin1Char(')');
}
TVUZoTipoAmbiente StrToTpAmb(bool &ok, const QString &s) { return lTpAmb().fromStr(ok, s); }
QString ProcEmiToStr(TVUZoProcessoEmissao v) { return lProcEmi().toStr(v); }
TVUZoProcessoEmissao StrToProcEmi(bool &ok, const QString &s) { return lProcEmi().fromStr(ok, s); }
QString OrigToStr(TOrigemMercadoria v) { return lOrig().toStr(v); }
TOrigemMercadoria StrToOrig(bool &ok, const QString &s) { return lOrig().fromStr(ok, s); }
QString CSOSNIcmsToStr(TCSOSNIcms v) { return lCSOSN().toStr(v); }
TCSOSNIcms StrToCSOSNIcms(bool &ok, const QString &s) { return lCSOSN().fromStr(ok, s); }
// Uses the writing list, whereas StrToCSTICMS uses the reading list. Swapping the argument would
// put internal markers such as "10part" into the output.
QString CSTICMSToStr(TCSTIcms v) { return lCSTICMS(false).toStr(v); }
TCSTIcms StrToCSTICMS(bool &ok, const QString &s) { return lCSTICMS(true).fromStr(ok, s); }
// PIS and COFINS get separate instances of the same template, so equal codes produce equal
// ordinals of two unrelated enum types.
TCSTPis StrToCSTPIS(bool &ok, const QString &s) { return lCSTPisCofins<TCSTPis>().fromStr(ok, s); }
TCSTCofins StrToCSTCOFINS(bool &ok, const QString &s) { return lCSTPisCofins<TCSTCofins>().fromStr(ok, s); }
TRegTribISSQN StrToRegTribISSQN(bool &ok, const QString &s) { return lRegTrib().fromStr(ok, s); }
TindIEDest StrToindIEDest(bool &ok, const QString &s) { return lIndIEDest().fromStr(ok, s); }
TindIncentivo StrToindIncentivo(bool &ok, const QString &s) { return lIndIncentivo().fromStr(ok, s); }
TSituacaoDFe StrToSituacaoDFe(bool &ok, const QString &s) { return lSituacao().fromStr(ok, s); }
TModal StrToModal(bool &ok, const QString &s) { return lModal().fromStr(ok, s); }
TtpIntegra StrTotpIntegra(bool &ok, const QString &s) { return lTpIntegra().fromStr(ok, s); }
TIndicadorEx StrToIndicadorEx(bool &ok, const QString &s) { return lIndicadorEx().fromStr(ok, s); }
QString TpNFToStr(TTipoNFe v) { return lTpNF().toStr(v); }
TTipoNFe StrToTpNF(bool &ok, const QString &s) { return lTpNF().fromStr(ok, s); }

// Goes from the numeric state code to the two-letter abbreviation: 35 gives "SP". A code that is
// not in the table gives a null string and no error, so the caller has to check for it.
QString CodigoUFToUF(int codigo)
{
    for (const auto &e : kEstados) {
        if (e.codigo == codigo)
            return QString::fromLatin1(e.uf);
    }
    return QString();
}

// The three event texts come from different sources: the official code by ordinal, the folder name
// by searching a list that has gaps, and the enumerator's own name by ordinal. For teCancSubst
// they are "110112", "CancelamentoPorSubstituicao" and "teCancSubst".
QString TpEventoToStr(TVUZoTipoEvento v) { return EnumeradoIndiceToStr(o(v), codigosEvento()); }
QString TpEventoToNome(TVUZoTipoEvento v) { return listaNomeEvento().toStr(v); }
QString TipoEventoNome(TVUZoTipoEvento v) { return EnumeradoIndiceToStr(o(v), nomesEvento()); }

QString SchemaDFeNome(TSchemaDFe v)
{
    const int i = o(v);
    // An ordinal at or above the count gives a null string. For valid values the result includes
    // the "sch" prefix, so it can be passed straight back to StrToSchemaDFe.
    return i < TSchemaDFeCount ? QString::fromLatin1(kSchemaDFe[i]) : QString();
}

// Accepts a bare schema name or a schema file name, with or without the "sch" prefix.
// "resNFe_v1.01.xsd" is cut to "resNFe", becomes "schresNFe" and matches position 0. There is no
// ok flag as in the other converters: an unknown name throws std::runtime_error, so callers
// reading outside data need a handler.
TSchemaDFe StrToSchemaDFe(const QString &s)
{
    // Cutting at the first underscore drops the version and the extension. Text without an
    // underscore is kept whole, including any extension, and then would not match.
    const qsizetype p = s.indexOf(QLatin1Char('_'));
    QString nome = p >= 0 ? s.left(p) : s;
    if (!nome.startsWith(QLatin1String("sch"), Qt::CaseSensitive))
        nome.prepend(QLatin1String("sch"));
    // The names are compared in full, so "schresCTe" cannot be confused with a longer name that
    // begins the same way, as "schprocCTe" and "schprocCTeOS" do.
    for (int i = 0; i < TSchemaDFeCount; ++i) {
        if (QString::compare(nome, QLatin1String(kSchemaDFe[i]), Qt::CaseInsensitive) == 0)
            return static_cast<TSchemaDFe>(i);
    }
    // The message quotes the name after cutting and prefixing, not the caller's original text. It
    // is encoded as UTF-8, so what() must be decoded as UTF-8 for the accents to survive.
    throw std::runtime_error(
        QStringLiteral("\"%1\" não é um valor TSchemaDFe válido.").arg(nome).toUtf8().toStdString());
}

// Picks the converter registered for the document name and lets it interpret the code. The name is
// matched without regard to case, so "NFe" finds the entry "NFE".
TVUZoTipoEvento StrToTpEventoDFe(bool &ok, const QString &s, const QString &nomeDFe)
{
    const QString nome = nomeDFe.toUpper();
    TVUZoTipoEvento result = TVUZoTipoEvento::teNaoMapeado;
    // Set before the search, so an unregistered document or an entry with an empty converter
    // reports failure together with teNaoMapeado. Only a converter that actually runs can change
    // ok.
    ok = false;
    // The loop has no break, but registration admits a name only once, so at most one converter
    // runs.
    for (const auto &e : registro()) {
        if (e.NomeDFe == nome && e.StrToTpEventoMethod)
            result = e.StrToTpEventoMethod(ok, s);
    }
    return result;
}

// Adds a converter for one document kind. The first registration of a name stays in force and
// later ones are silently ignored, which makes repeated calls harmless but also means that the
// built-in "NFE" entry cannot be replaced.
void RegistrarStrToTpEventoDFe(const TStrToTpEvento &metodo, const QString &nomeDFe)
{
    // Stored in the same upper-case form that StrToTpEventoDFe compares with; a name kept in mixed
    // case would never be found.
    const QString nome = nomeDFe.toUpper();
    auto &r = registro();
    for (const auto &e : r) {
        if (e.NomeDFe == nome)
            return;
    }
    r.push_back({metodo, nome});
}
