// General DFe converters: generic lookups, ok-flag converters, states, event
// codes and names, schema kinds and the event-code registry.
#include <gtest/gtest.h>

#include <stdexcept>

#include "fiscal/document/DFeConversao.h"
#include "ConvTabela.h"

using EV = TVUZoTipoEvento;

// EnumeradoToStr searches the value list and answers with the code at the same position, while
// StrToEnumerado searches the codes ignoring case and answers with the value there. Both let the
// last match win when an entry is repeated.
TEST(DFeConversao, GenericLookupsLaterPositionWinsAndFallback)
{
    // The two lists pair up by position. Value 3 sits at positions 1 and 3, and "a" and "A" at 0
    // and 2 differ only in case, so each direction has one ambiguous lookup.
    const QStringList codigos{"a", "b", "A", ""};
    const QList<int> valores{7, 3, 9, 3};
    EXPECT_EQ(s(EnumeradoToStr(3, codigos, valores)), ""); // later position of 3 has ""
    EXPECT_EQ(s(EnumeradoToStr(7, codigos, valores)), "a");
    // Value 5 is in no position and gives empty text, the same text that value 3 gives through its
    // listed code "". The result alone cannot tell the two cases apart.
    EXPECT_EQ(s(EnumeradoToStr(5, codigos, valores)), "");
    bool ok = false;
    EXPECT_EQ(StrToEnumerado(ok, "a", codigos, valores), 9); // "A" matches too, later wins
    EXPECT_TRUE(ok);
    // Empty text is an ordinary code when the list holds it: it matches position 3 and sets the
    // flag.
    EXPECT_EQ(StrToEnumerado(ok, "", codigos, valores), 3);
    EXPECT_TRUE(ok);
    // The fallback is the first value of the list, here 7. Since "b" or "a" could belong to a real
    // value too, callers have to read the flag and not the returned value.
    EXPECT_EQ(StrToEnumerado(ok, "z", codigos, valores), 7);
    EXPECT_FALSE(ok);
    EXPECT_EQ(StrToEnumerado(ok, " b", codigos, valores), 7); // no trimming
    EXPECT_FALSE(ok);
    // This one searches nothing: the number is a zero-based position, so 1 gives the second code.
    EXPECT_EQ(s(EnumeradoIndiceToStr(1, codigos)), "b");
}

// Checks the specific converters against hand-written rows. The reading helper starts the flag at
// false and the failure helper at true, so a converter that forgets to write it fails in one of
// them.
TEST(DFeConversao, CodeListsBothDirections)
{
    using TI = TVUZoTipoImpressao;
    const std::vector<Linha<TI>> tpImp{{TI::tiSemGeracao, "0"}, {TI::tiRetrato, "1"}, {TI::tiPaisagem, "2"},
                                       {TI::tiSimplificado, "3"}, {TI::tiNFCe, "4"}, {TI::tiMsgEletronica, "5"}};
    // The template argument has to be spelled out, because a plain function name does not let the
    // compiler deduce the std::function parameter.
    confereParaCodigo<TI>(tpImp, TpImpToStr);
    confereDoCodigo<TI>(tpImp, StrToTpImp);

    using TE = TVUZoTipoEmissao;
    const std::vector<Linha<TE>> tpEmis{{TE::teNormal, "1"}, {TE::teContingencia, "2"}, {TE::teSCAN, "3"},
                                        {TE::teDPEC, "4"},   {TE::teFSDA, "5"},          {TE::teSVCAN, "6"},
                                        {TE::teSVCRS, "7"},  {TE::teSVCSP, "8"},         {TE::teOffLine, "9"}};
    confereParaCodigo<TE>(tpEmis, TpEmisToStr);
    confereDoCodigo<TE>(tpEmis, StrToTpEmis);
    // "0" is not in this list, whose codes start at "1", so the first value comes back with the
    // flag false.
    confereFalha<TE>("0", TE::teNormal, StrToTpEmis);

    using TA = TVUZoTipoAmbiente;
    const std::vector<Linha<TA>> tpAmb{{TA::taProducao, "1"}, {TA::taHomologacao, "2"}};
    confereParaCodigo<TA>(tpAmb, TpAmbToStr);
    confereDoCodigo<TA>(tpAmb, StrToTpAmb);
    confereFalha<TA>("3", TA::taProducao, StrToTpAmb);
    // Empty text fails here because no row has it as its code. In lists with an empty row, such as
    // the origin of goods below, it is read successfully.
    confereFalha<TA>("", TA::taProducao, StrToTpAmb);

    using PE = TVUZoProcessoEmissao;
    const std::vector<Linha<PE>> proc{{PE::peAplicativoContribuinte, "0"}, {PE::peAvulsaFisco, "1"},
                                      {PE::peAvulsaContribuinte, "2"}, {PE::peContribuinteAplicativoFisco, "3"},
                                      {PE::peProvedorAssinaturaAutorizacao, "4"}};
    confereParaCodigo<PE>(proc, ProcEmiToStr);
    confereDoCodigo<PE>(proc, StrToProcEmi);

    using OM = TOrigemMercadoria;
    std::vector<Linha<OM>> orig;
    const char *co[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ""};
    // The ordinal doubles as the index into the code array, so the array must follow the enum's
    // order and hold an entry for every ordinal below the count. Ordinal 10, for example, pairs
    // with "". A new enum value needs its code added here as well.
    for (int i = 0; i < TOrigemMercadoriaCount; ++i)
        orig.push_back({static_cast<OM>(i), co[i]});
    confereParaCodigo<OM>(orig, OrigToStr);
    confereDoCodigo<OM>(orig, StrToOrig);
    // The leading space makes the code unknown: nothing is trimmed before the comparison.
    confereFalha<OM>(" 1", OM::oeNacional, StrToOrig);

    using CS = TCSOSNIcms;
    std::vector<Linha<CS>> csosn;
    const char *cc[] = {"", "101", "102", "103", "201", "202", "203", "300", "400", "500", "900"};
    for (int i = 0; i < TCSOSNIcmsCount; ++i)
        csosn.push_back({static_cast<CS>(i), cc[i]});
    confereParaCodigo<CS>(csosn, CSOSNIcmsToStr);
    confereDoCodigo<CS>(csosn, StrToCSOSNIcms);
    // The fallback csosnVazio is also the value of the listed code "". Both "" and "104" return
    // it, and only the flag separates them.
    confereFalha<CS>("104", CS::csosnVazio, StrToCSOSNIcms);

    // PIS and COFINS share these 33 codes in the same order, so one array feeds both tables.
    const char *pc[] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50",
                        "51", "52", "53", "54", "55", "56", "60", "61", "62", "63", "64",
                        "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99"};
    std::vector<Linha<TCSTPis>> pis;
    std::vector<Linha<TCSTCofins>> cof;
    // The limit is the length of the code array, not an enum count, so a code added to the array
    // is only tested if this number grows too.
    for (int i = 0; i < 33; ++i) {
        pis.push_back({static_cast<TCSTPis>(i), pc[i]});
        cof.push_back({static_cast<TCSTCofins>(i), pc[i]});
    }
    confereDoCodigo<TCSTPis>(pis, StrToCSTPIS);
    confereDoCodigo<TCSTCofins>(cof, StrToCSTCOFINS);
    // "10" falls in the gap between "09" and "49", so a numeric range check would wrongly accept
    // it.
    confereFalha<TCSTPis>("10", TCSTPis::pis01, StrToCSTPIS);

    using RT = TRegTribISSQN;
    const std::vector<Linha<RT>> reg{{RT::RTISSNenhum, "0"}, {RT::RTISSMicroempresaMunicipal, "1"},
                                     {RT::RTISSEstimativa, "2"}, {RT::RTISSSociedadeProfissionais, "3"},
                                     {RT::RTISSCooperativa, "4"}, {RT::RTISSMEI, "5"}, {RT::RTISSMEEPP, "6"}};
    confereDoCodigo<RT>(reg, StrToRegTribISSQN);
    confereFalha<RT>("7", RT::RTISSNenhum, StrToRegTribISSQN);

    confereDoCodigo<TindIEDest>({{TindIEDest::inContribuinte, "1"}, {TindIEDest::inIsento, "2"},
                                 {TindIEDest::inNaoContribuinte, "9"}}, StrToindIEDest);
    // Codes are not positions: the third value is written "9", and "3" is refused.
    confereFalha<TindIEDest>("3", TindIEDest::inContribuinte, StrToindIEDest);
    confereDoCodigo<TindIncentivo>({{TindIncentivo::iiSim, "1"}, {TindIncentivo::iiNao, "2"}}, StrToindIncentivo);
    confereDoCodigo<TSituacaoDFe>({{TSituacaoDFe::snAutorizado, "1"}, {TSituacaoDFe::snDenegado, "2"},
                                   {TSituacaoDFe::snCancelado, "3"}, {TSituacaoDFe::snEncerrado, "4"}},
                                  StrToSituacaoDFe);
    confereFalha<TSituacaoDFe>("5", TSituacaoDFe::snAutorizado, StrToSituacaoDFe);
    confereDoCodigo<TModal>({{TModal::mdRodoviario, "01"}, {TModal::mdAereo, "02"}, {TModal::mdAquaviario, "03"},
                             {TModal::mdFerroviario, "04"}, {TModal::mdDutoviario, "05"},
                             {TModal::mdMultimodal, "06"}}, StrToModal);
    // The comparison is on text, not on the number, so "1" does not stand for "01".
    confereFalha<TModal>("1", TModal::mdRodoviario, StrToModal);
    confereDoCodigo<TtpIntegra>({{TtpIntegra::tiNaoInformado, ""}, {TtpIntegra::tiPagIntegrado, "1"},
                                 {TtpIntegra::tiPagNaoIntegrado, "2"}}, StrTotpIntegra);
    confereDoCodigo<TIndicadorEx>({{TIndicadorEx::tieNenhum, ""}, {TIndicadorEx::tieSim, "1"},
                                   {TIndicadorEx::tieNao, "0"}}, StrToIndicadorEx);
    const std::vector<Linha<TTipoNFe>> tpNF{{TTipoNFe::tnEntrada, "0"}, {TTipoNFe::tnSaida, "1"}};
    confereParaCodigo<TTipoNFe>(tpNF, TpNFToStr);
    confereDoCodigo<TTipoNFe>(tpNF, StrToTpNF);
}

// Writing maps several values to one code, for example cst90, cstICMSOutraUF and cstPart90 all to
// "90", so it cannot simply be inverted. Reading therefore has its own list, in which the special
// cases get distinct codes.
TEST(DFeConversao, CSTICMSListsDifferInReading)
{
    using CI = TCSTIcms;
    // Rows must stay in enum order, because the reading table below is cut by position and patched
    // by ordinal.
    const std::vector<Linha<CI>> escrita{
        {CI::cstVazio, ""}, {CI::cst00, "00"}, {CI::cst10, "10"}, {CI::cst20, "20"}, {CI::cst30, "30"},
        {CI::cst40, "40"}, {CI::cst41, "41"}, {CI::cst45, "45"}, {CI::cst50, "50"}, {CI::cst51, "51"},
        {CI::cst60, "60"}, {CI::cst70, "70"}, {CI::cst80, "80"}, {CI::cst81, "81"}, {CI::cst90, "90"},
        {CI::cstICMSOutraUF, "90"}, {CI::cstICMSSN, "SN"}, {CI::cstPart10, "10"}, {CI::cstPart90, "90"},
        {CI::cstRep41, "41"}, {CI::cstRep60, "60"}, {CI::cst02, "02"}, {CI::cst15, "15"}, {CI::cst53, "53"},
        {CI::cst61, "61"}, {CI::cst01, ""}, {CI::cst12, ""}, {CI::cst13, ""}, {CI::cst14, ""},
        {CI::cst21, ""}, {CI::cst72, ""}, {CI::cst73, ""}, {CI::cst74, ""}};
    confereParaCodigo<CI>(escrita, CSTICMSToStr);

    // Keeps positions 0 to 24, from cstVazio to cst61. The eight rows after them are written as ""
    // and cannot be read back.
    std::vector<Linha<CI>> leitura(escrita.begin(), escrita.begin() + 25);
    // From here five rows are replaced by their reading codes. With this one "91" gives
    // cstICMSOutraUF, which leaves "90" to mean cst90 alone.
    leitura[int(CI::cstICMSOutraUF)].codigo = "91";
    leitura[int(CI::cstPart10)].codigo = "10part";
    leitura[int(CI::cstPart90)].codigo = "90part";
    leitura[int(CI::cstRep41)].codigo = "41rep";
    leitura[int(CI::cstRep60)].codigo = "60rep";
    confereDoCodigo<CI>(leitura, StrToCSTICMS);

    bool ok = false;
    EXPECT_EQ(StrToCSTICMS(ok, "sn"), CI::cstICMSSN);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToCSTICMS(ok, "10PART"), CI::cstPart10);
    EXPECT_TRUE(ok);
    confereFalha<CI>("01", CI::cstVazio, StrToCSTICMS); // cst01 and later are never read
    confereFalha<CI>("72", CI::cstVazio, StrToCSTICMS);
}

// Goes from the numeric state code to its abbreviation only. An unknown number gives empty text
// and raises nothing.
TEST(DFeConversao, StateTable)
{
    const std::pair<int, const char *> estados[] = {
        {12, "AC"}, {27, "AL"}, {16, "AP"}, {13, "AM"}, {29, "BA"}, {23, "CE"}, {53, "DF"},
        {32, "ES"}, {52, "GO"}, {21, "MA"}, {51, "MT"}, {50, "MS"}, {31, "MG"}, {15, "PA"},
        {25, "PB"}, {41, "PR"}, {26, "PE"}, {22, "PI"}, {33, "RJ"}, {24, "RN"}, {43, "RS"},
        {11, "RO"}, {14, "RR"}, {42, "SC"}, {35, "SP"}, {28, "SE"}, {17, "TO"}};
    for (const auto &[cod, uf] : estados)
        EXPECT_EQ(s(CodigoUFToUF(cod)), uf);
    EXPECT_EQ(s(CodigoUFToUF(99)), "");
    EXPECT_EQ(s(CodigoUFToUF(0)), "");
}

TEST(DFeConversao, EventCodesAndNames)
{
    EXPECT_EQ(s(TpEventoToStr(EV::teNaoMapeado)), "-99999");
    EXPECT_EQ(s(TpEventoToStr(EV::teEncerramento)), "110112");
    // Two event types share 110112, so the code alone does not identify the type. The registry
    // test further down shows the document name settling it: under "NFe" it is teCancSubst.
    EXPECT_EQ(s(TpEventoToStr(EV::teCancSubst)), "110112");
    EXPECT_EQ(s(TpEventoToStr(EV::teCancelamento)), "110111");
    EXPECT_EQ(s(TpEventoToStr(EV::teCTeAutorizado)), "000000");
    EXPECT_EQ(s(TpEventoToStr(EV::teAtualizacaoDataPrevisaoEntrega)), "112150");
    // Every type has a 6-digit code (or the unmapped marker).
    for (int i = 1; i < TVUZoTipoEventoCount; ++i)
        EXPECT_EQ(TpEventoToStr(static_cast<EV>(i)).size(), 6) << i;

    EXPECT_EQ(s(TpEventoToNome(EV::teCCe)), "CCe");
    EXPECT_EQ(s(TpEventoToNome(EV::teNaoMapeado)), "NaoMapeado");
    EXPECT_EQ(s(TpEventoToNome(EV::teCancSubst)), "CancelamentoPorSubstituicao");
    // The enumerator has a small letter after "te" but the name starts with a capital, which is
    // why this value and the next are left out of the derived check below.
    EXPECT_EQ(s(TpEventoToNome(EV::teautorizadoRedespIntermed)), "AutorizadoRedespIntermed");
    EXPECT_EQ(s(TpEventoToNome(EV::teautorizadoServMultimodal)), "AutorizadoServMultimodal");
    // These types have a code but no name, and the lookup answers with empty text.
    const EV semNome[] = {EV::teComprEntrega, EV::teCancComprEntrega, EV::teInclusaoDFe,
                          EV::teAutorizadoSubstituicao, EV::teAutorizadoAjuste, EV::teLiberacaoPrazoCancelado,
                          EV::tePagamentoOperacao, EV::teConfirmaServMDFe, EV::teAlteracaoPagtoServMDFe,
                          EV::teInsucessoEntregaNFe, EV::teCancInsucessoEntregaNFe};
    for (EV e : semNome)
        EXPECT_EQ(s(TpEventoToNome(e)), "") << int(e);
    // The loop skips values without a name, so a name lost by accident would go unnoticed there.
    // The count compared at the end catches it, and has to change whenever a named event is added
    // or removed.
    int comNome = 0;
    for (int i = 0; i < TVUZoTipoEventoCount; ++i) {
        const QString nome = TpEventoToNome(static_cast<EV>(i));
        if (nome.isEmpty())
            continue;
        ++comNome;
        // Apart from the three exceptions the name is the value's name without "te".
        const QString enumNome = TipoEventoNome(static_cast<EV>(i));
        if (enumNome != "teCancSubst" && enumNome != "teautorizadoRedespIntermed"
            && enumNome != "teautorizadoServMultimodal") {
            // Dropping the first two characters turns "teCCe" into "CCe".
            EXPECT_EQ(s(nome), s(enumNome.mid(2)));
        }
    }
    EXPECT_EQ(comNome, 83);
}

// The text is cut at the underscore, given the prefix "sch" when it lacks it, and then matched to
// an enum name ignoring case. "resNFe_v1.01.xsd" thus becomes "schresNFe".
TEST(DFeConversao, SchemaDFeNames)
{
    EXPECT_EQ(StrToSchemaDFe("resNFe_v1.01.xsd"), TSchemaDFe::schresNFe);
    EXPECT_EQ(StrToSchemaDFe("procEventoNFe_v1.00.xsd"), TSchemaDFe::schprocEventoNFe);
    EXPECT_EQ(StrToSchemaDFe("schprocNFe"), TSchemaDFe::schprocNFe);
    EXPECT_EQ(StrToSchemaDFe("RESNFE"), TSchemaDFe::schresNFe);
    EXPECT_EQ(StrToSchemaDFe("procCTeSimp_v4.00.xsd"), TSchemaDFe::schprocCTeSimp);
    for (int i = 0; i < TSchemaDFeCount; ++i)
        EXPECT_EQ(int(StrToSchemaDFe(SchemaDFeNome(static_cast<TSchemaDFe>(i)))), i);
    // The fiscal exception is caught first so that it is reported even if it derives from
    // std::runtime_error, whose handler would otherwise take it.
    try {
        StrToSchemaDFe("SCHprocNFe");
        ADD_FAILURE() << "no exception";
    } catch (const EVUZoException &) {
        ADD_FAILURE() << "must not be the fiscal exception";
    } catch (const std::runtime_error &e) {
        // The prefix test, unlike the name match, is case-sensitive: "SCH" does not count as the
        // prefix, so another "sch" is put in front and the message shows the doubled result.
        EXPECT_EQ(std::string(e.what()), "\"schSCHprocNFe\" não é um valor TSchemaDFe válido.");
    }
}

// Converters are looked up by document name, ignoring case, and the one found decides both the
// value and the flag.
TEST(DFeConversao, EventRegistry)
{
    bool ok = false;
    EXPECT_EQ(StrToTpEventoDFe(ok, "110111", "nfe"), EV::teCancelamento);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToTpEventoDFe(ok, "110112", "NFe"), EV::teCancSubst);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToTpEventoDFe(ok, "110111", "CTe"), EV::teNaoMapeado);
    EXPECT_FALSE(ok);

    // A second converter under the same name does not replace the first.
    RegistrarStrToTpEventoDFe([](bool &ok2, const QString &) { ok2 = true; return EV::teGTV; }, "NFE");
    // The second converter accepts any code and returns teGTV, so getting teCancelamento proves
    // that the first one still answers.
    EXPECT_EQ(StrToTpEventoDFe(ok, "110111", "NFe"), EV::teCancelamento);

    // A name used nowhere else in this test keeps the new entry from colliding with an existing
    // one, which would make the registration have no effect.
    RegistrarStrToTpEventoDFe([](bool &ok2, const QString &c) {
        ok2 = c == "1";
        return ok2 ? EV::teGTV : EV::teNaoMapeado;
    }, "gtvTeste");
    EXPECT_EQ(StrToTpEventoDFe(ok, "1", "GTVTESTE"), EV::teGTV);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToTpEventoDFe(ok, "2", "gtvteste"), EV::teNaoMapeado);
    EXPECT_FALSE(ok);
}
