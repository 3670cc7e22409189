// Table converters of the shared DFe enumerations: to code by ordinal, exact
// Try lookups and the raising forms with their messages.
#include <gtest/gtest.h>

#include "fiscal/document/DFeEnums.h"
#include "ConvTabela.h"

namespace {

// Pairs each text with the enumerator whose ordinal is its position, counting from 0: {"", "1",
// "2"} gives ordinals 0, 1 and 2. The list must follow the declaration order of E, since a text
// inserted in the middle shifts every pair after it. Only the values listed get a pair.
template <typename E>
std::vector<Linha<E>> porOrdem(std::initializer_list<const char *> codigos)
{
    std::vector<Linha<E>> r;
    int i = 0;
    for (const char *c : codigos)
        r.push_back({static_cast<E>(i++), c});
    return r;
}

// Calls f with a code it must refuse. E has to be named at each call, because it cannot be deduced
// from a plain function passed as a std::function.
template <typename E>
void confereExcecao(const std::function<E(const QString &)> &f, const QString &codigo, const std::string &msg)
{
    try {
        f(codigo);
        // ADD_FAILURE records the failure without throwing, so it cannot land in the catch below.
        ADD_FAILURE() << "no exception for '" << s(codigo) << "'";
    } catch (const EVUZoException &e) {
        EXPECT_EQ(std::string(e.what()), msg);
        EXPECT_EQ(s(e.message()), msg);
    }
}

} // namespace

TEST(DFeEnums, EnumerationSizesAndPositions)
{
    // The count and the last ordinal are tied: 26 values end at 25, and 94 end at 93. A value
    // added or removed breaks both checks.
    EXPECT_EQ(TVUZoTipoCampoCount, 26);
    EXPECT_EQ(int(TVUZoTipoCampo::tcDatBol), 25);
    EXPECT_EQ(TVUZoTipoEventoCount, 94);
    EXPECT_EQ(int(TVUZoTipoEvento::teAtualizacaoDataPrevisaoEntrega), 93);
    // A position in the middle catches a value inserted early and offset by one dropped later,
    // which the count and the last ordinal would not show.
    EXPECT_EQ(int(TVUZoTipoEvento::teCancSubst), 53);
    EXPECT_EQ(TCSTIcmsCount, 33);
    EXPECT_EQ(int(TCSTIcms::cst61), 24);
    EXPECT_EQ(TCSTPisCount, 33);
    EXPECT_EQ(TCSTCofinsCount, 33);
    EXPECT_EQ(TSchemaDFeCount, 16);
    // The event type is held in a single byte, which has room for its 94 ordinals.
    EXPECT_EQ(sizeof(TVUZoTipoEvento), 1u);
}

TEST(DFeEnums, ToCodeByOrdinal)
{
    confereParaCodigo<TVUZoTipoImpressao>(porOrdem<TVUZoTipoImpressao>({"0", "1", "2", "3", "4", "5"}), TipoImpressaoToStr);
    confereParaCodigo<TVUZoTipoAmbiente>(porOrdem<TVUZoTipoAmbiente>({"1", "2"}), TipoAmbienteToStr);
    confereParaCodigo<TVUZoProcessoEmissao>(porOrdem<TVUZoProcessoEmissao>({"0", "1", "2", "3"}), ProcessoEmissaoToStr);
    // Here the code is not the ordinal: 0 writes an empty text, 1 writes "1" and 2 writes "0".
    confereParaCodigo<TIndicadorEx>(porOrdem<TIndicadorEx>({"", "1", "0"}), IndicadorExToStr);
    confereParaCodigo<TTipoNFe>(porOrdem<TTipoNFe>({"0", "1"}), TipoNFeToStr);
    confereParaCodigo<TOrigemMercadoria>(
        porOrdem<TOrigemMercadoria>({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ""}), OrigemMercadoriaToStr);
    // Thirty-three texts, as many as TCSTIcmsCount. Several repeat: "90" stands at ordinals 14, 15
    // and 18, "10" at 2 and 17, "41" at 6 and 19, "60" at 10 and 20. The code alone therefore does
    // not identify the value.
    confereParaCodigo<TCSTIcms>(
        porOrdem<TCSTIcms>({"", "00", "10", "20", "30", "40", "41", "45", "50", "51", "60", "70", "80",
                            "81", "90", "90", "SN", "10", "90", "41", "60", "02", "15", "53", "61", "01",
                            "12", "13", "14", "21", "72", "73", "74"}),
        CSTIcmsToCodigo);
    confereParaCodigo<TCSOSNIcms>(
        porOrdem<TCSOSNIcms>({"", "101", "102", "103", "201", "202", "203", "300", "400", "500", "900"}),
        CSOSNIcmsToCodigo);
    // Same ordinals as the list above, folded into groups: 103, 300 and 400 give "102", and 203
    // gives "202". The others keep their own code.
    confereParaCodigo<TCSOSNIcms>(
        porOrdem<TCSOSNIcms>({"", "101", "102", "102", "201", "202", "202", "102", "102", "500", "900"}),
        CSOSNIcmsToGrupo);
    const auto pis = porOrdem<TCSTPis>({"01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50",
                                        "51", "52", "53", "54", "55", "56", "60", "61", "62", "63", "64",
                                        "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"});
    confereParaCodigo<TCSTPis>(pis, CSTPisToStr);
    // The cast carries the PIS ordinal over to COFINS, so this passes only while both enumerations
    // keep their codes in the same order.
    for (const auto &l : pis)
        EXPECT_EQ(s(CSTCofinsToStr(static_cast<TCSTCofins>(l.valor))), l.codigo);
    // The tables above go by ordinal alone; these two tie an enumerator's name to its code.
    EXPECT_EQ(s(CSTPisToStr(TCSTPis::pis49)), "49");
    EXPECT_EQ(s(CSTCofinsToStr(TCSTCofins::cof98)), "98");
    confereParaCodigo<TtpIntegra>(porOrdem<TtpIntegra>({"", "1", "2"}), tpIntegraToStr);
    confereParaCodigo<TindIEDest>(porOrdem<TindIEDest>({"1", "2", "9"}), indIEDestToStr);
    // Ordinals 0 to 5 write "1" to "6", and the last one, 6, writes "0".
    confereParaCodigo<TRegTribISSQN>(porOrdem<TRegTribISSQN>({"1", "2", "3", "4", "5", "6", "0"}), RegTribISSQNToStr);
    confereParaCodigo<TindIncentivo>(porOrdem<TindIncentivo>({"1", "2"}), indIncentivoToStr);
}

TEST(DFeEnums, NamedQuirks)
{
    // Three different enumerators write "90", so each is checked by name.
    EXPECT_EQ(s(CSTIcmsToCodigo(TCSTIcms::cstICMSOutraUF)), "90");
    EXPECT_EQ(s(CSTIcmsToCodigo(TCSTIcms::cstPart90)), "90");
    EXPECT_EQ(s(CSTIcmsToCodigo(TCSTIcms::cst90)), "90");
    EXPECT_EQ(s(CSTIcmsToCodigo(TCSTIcms::cstICMSSN)), "SN");
    EXPECT_EQ(s(CSOSNIcmsToGrupo(TCSOSNIcms::csosn400)), "102");
    EXPECT_EQ(s(CSOSNIcmsToGrupo(TCSOSNIcms::csosn203)), "202");
    EXPECT_EQ(s(RegTribISSQNToStr(TRegTribISSQN::RTISSNenhum)), "0");
    EXPECT_EQ(s(RegTribISSQNToStr(TRegTribISSQN::RTISSMEEPP)), "6");
    EXPECT_EQ(s(OrigemMercadoriaToStr(TOrigemMercadoria::oeVazio)), "");
}

// Every code of the five lookup tables reads back exactly, through Try and
// through the raising form.
TEST(DFeEnums, LookupTablesBothDirections)
{
    const auto ente = porOrdem<TtpEnteGov>({"", "1", "2", "3", "4"});
    confereParaCodigo<TtpEnteGov>(ente, tpEnteGovToStr);
    for (const auto &l : ente) {
        // The start value is renewed for each row. A lookup that returned true without writing v
        // would then fail on every row but the one that expects this value.
        TtpEnteGov v = TtpEnteGov::tcgUniao;
        EXPECT_TRUE(TryStrTotpEnteGov(l.codigo, v));
        EXPECT_EQ(v, l.valor);
        EXPECT_EQ(StrTotpEnteGov(l.codigo), l.valor);
    }
    const auto oper = porOrdem<TtpOperGov>({"", "1", "2"});
    confereParaCodigo<TtpOperGov>(oper, tpOperGovToStr);
    for (const auto &l : oper)
        EXPECT_EQ(StrTotpOperGov(l.codigo), l.valor);
    const auto cst = porOrdem<TCSTIBSCBS>({"", "000", "010", "011", "200", "220", "221", "222", "400", "410",
                                           "510", "515", "550", "620", "800", "810", "811", "820", "830"});
    confereParaCodigo<TCSTIBSCBS>(cst, CSTIBSCBSToStr);
    for (const auto &l : cst) {
        // The first row is the empty text, which must replace this start value with cstNenhum.
        TCSTIBSCBS v = TCSTIBSCBS::cst830;
        EXPECT_TRUE(TryStrToCSTIBSCBS(l.codigo, v));
        EXPECT_EQ(v, l.valor);
        EXPECT_EQ(StrToCSTIBSCBS(l.codigo), l.valor);
    }
    const auto cred = porOrdem<TcCredPres>({"", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10",
                                            "11", "12", "13"});
    confereParaCodigo<TcCredPres>(cred, cCredPresToStr);
    for (const auto &l : cred)
        EXPECT_EQ(StrTocCredPres(l.codigo), l.valor);
    const auto aceite = porOrdem<TIndAceitacao>({"0", "1"});
    confereParaCodigo<TIndAceitacao>(aceite, IndAceitacaoToStr);
    for (const auto &l : aceite)
        EXPECT_EQ(StrToIndAceitacao(l.codigo), l.valor);
    // Only the reading direction is checked here; the writing one is in ToCodeByOrdinal.
    for (const auto &l : porOrdem<TVUZoTipoAmbiente>({"1", "2"}))
        EXPECT_EQ(StrToTipoAmbiente(l.codigo), l.valor);
}

TEST(DFeEnums, TryIsExactAndLeavesOutValueOnFailure)
{
    TIndAceitacao a = TIndAceitacao::iaNaoAceite;
    EXPECT_TRUE(TryStrToIndAceitacao("1", a));
    EXPECT_EQ(a, TIndAceitacao::iaAceite);
    // The earlier success left iaAceite in a, and the refused code must leave it there.
    EXPECT_FALSE(TryStrToIndAceitacao("S", a));
    EXPECT_EQ(a, TIndAceitacao::iaAceite);

    TtpEnteGov e = TtpEnteGov::tcgUniao;
    EXPECT_TRUE(TryStrTotpEnteGov("4", e));
    EXPECT_EQ(e, TtpEnteGov::tcgMunicipios);
    // The success above left tcgMunicipios, the very value that a trimmed " 4" would give. Another
    // start value is needed to show that the two refused lookups below write nothing.
    e = TtpEnteGov::tcgEstados;
    EXPECT_FALSE(TryStrTotpEnteGov(" 4", e));
    EXPECT_FALSE(TryStrTotpEnteGov("4 ", e));
    EXPECT_EQ(e, TtpEnteGov::tcgEstados);

    TVUZoTipoAmbiente amb = TVUZoTipoAmbiente::taProducao;
    EXPECT_FALSE(TryStrToTipoAmbiente("", amb)); // no empty entry in that table
    TCSTIBSCBS c = TCSTIBSCBS::cst000;
    // In this table the empty text is a real entry: the lookup succeeds and overwrites cst000.
    EXPECT_TRUE(TryStrToCSTIBSCBS("", c));
    EXPECT_EQ(c, TCSTIBSCBS::cstNenhum);
}

TEST(DFeEnums, RaisingFormsGiveTheExactMessage)
{
    EXPECT_EQ(StrToTipoAmbiente("2"), TVUZoTipoAmbiente::taHomologacao);
    // The comparison is by text, not by number: "02" is refused although "2" is accepted. In the
    // same way "0" fails below where "000" passes, and "1" fails where the table has "01".
    confereExcecao<TVUZoTipoAmbiente>(StrToTipoAmbiente, "02", "Valor string inválido para TVUZoTipoAmbiente: 02");
    confereExcecao<TtpEnteGov>(StrTotpEnteGov, "5", "Valor string inválido para TtpEnteGov: 5");
    confereExcecao<TtpOperGov>(StrTotpOperGov, "3", "Valor string inválido para TtpOperGov: 3");
    EXPECT_EQ(StrToCSTIBSCBS(""), TCSTIBSCBS::cstNenhum);
    EXPECT_EQ(StrToCSTIBSCBS("000"), TCSTIBSCBS::cst000);
    confereExcecao<TCSTIBSCBS>(StrToCSTIBSCBS, "0", "Valor string inválido para TCSTIBSCBS: 0");
    confereExcecao<TcCredPres>(StrTocCredPres, "1", "Valor string inválido para TcCredPres: 1");
    EXPECT_EQ(StrTocCredPres("13"), TcCredPres::cp13);
    confereExcecao<TIndAceitacao>(StrToIndAceitacao, "S", "Valor string inválido para TIndAceitacao: S");
    // A code with a placeholder-like text is carried literally.
    confereExcecao<TcCredPres>(StrTocCredPres, "%1x", "Valor string inválido para TcCredPres: %1x");
}
