// NF-e document code converters: both directions of every code list, the
// unset marker, duplicated values, raising table converters and print texts.
#include <gtest/gtest.h>

#include "fiscal/document/NFeConversao.h"
#include "ConvTabela.h"

namespace {

// Rows for enumerations whose codes follow the ordinal order.
template <typename E>
std::vector<Linha<E>> emOrdem(std::initializer_list<const char *> codigos)
{
    // The position in the list becomes the enumerator value, so the first code belongs to ordinal
    // 0. With {"0", "1", "2", "3", ""} the empty code lands on ordinal 4. A new enumerator placed
    // in the middle shifts the later rows, so its code has to go in at the same position.
    std::vector<Linha<E>> r;
    int i = 0;
    // The cast checks nothing: a list longer than the enumeration would produce values that have
    // no enumerator.
    for (const char *c : codigos)
        r.push_back({static_cast<E>(i++), c});
    return r;
}

// Callers must name E explicitly. A plain function pointer cannot be used to deduce the argument
// of a std::function parameter, so without <E> the call would not compile.
template <typename E>
void ambos(const std::vector<Linha<E>> &l, const std::function<QString(E)> &para,
           const std::function<E(bool &, const QString &)> &de)
{
    // The same rows serve both directions, so a list fits here only when no two codes share a
    // value. Lists with aliases, such as the one for TnfeCRT, are checked one direction at a time.
    confereParaCodigo<E>(l, para);
    confereDoCodigo<E>(l, de);
}

// Serves the converters that return the value directly and signal an unknown code by throwing, in
// contrast to those that take a bool reference.
template <typename E>
void confereExcecao(const std::function<E(const QString &)> &f, const QString &codigo, const std::string &msg)
{
    try {
        // The result is dropped because only the throw matters. An exception of another type is
        // not caught here and ends the test as a failure reported by the framework.
        f(codigo);
        ADD_FAILURE() << "no exception for '" << s(codigo) << "'";
    } catch (const EVUZoException &e) {
        // The whole message is compared byte for byte, accents included, so the wording and the
        // encoding of the literals both count.
        EXPECT_EQ(std::string(e.what()), msg);
    }
}

} // namespace

// Rows are listed by ordinal, not by ascending code. When a list looks unsorted, the enumeration
// has that order, and sorting the codes would pair them with the wrong values.
TEST(NFeConversao, GenericListsBothDirections)
{
    ambos<TnfeDeterminacaoBaseIcms>(emOrdem<TnfeDeterminacaoBaseIcms>({"0", "1", "2", "3", ""}), modBCToStr, StrTomodBC);
    ambos<TnfeDeterminacaoBaseIcmsST>(emOrdem<TnfeDeterminacaoBaseIcmsST>({"0", "1", "2", "3", "4", "5", "6"}),
                                      modBCSTToStr, StrTomodBCST);
    // The numbering has gaps: "12" is ordinal 11, "16" is ordinal 12 and "90" is ordinal 13. Code
    // and ordinal therefore cannot be converted into each other by a fixed offset.
    ambos<TnfeMotivoDesoneracaoICMS>(
        emOrdem<TnfeMotivoDesoneracaoICMS>({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "16", "90"}),
        motDesICMSToStr, StrTomotDesICMS);
    // The first four codes are "00", "49", "50" and "99", and only then comes "01", which is
    // ordinal 4.
    ambos<TnfeCstIpi>(emOrdem<TnfeCstIpi>({"00", "49", "50", "99", "01", "02", "03", "04", "05", "51", "52", "53",
                                           "54", "55"}), CSTIPIToStr, StrToCSTIPI);
    ambos<TnfeIndicadorProcesso>(emOrdem<TnfeIndicadorProcesso>({"0", "1", "2", "3", "4", "9"}), IndProcToStr,
                                 StrToIndProc);
    ambos<TnfeECFModRef>(emOrdem<TnfeECFModRef>({"", "2B", "2C", "2D"}), ECFModRefToStr, StrToECFModRef);
    ambos<TnfeISSQNcSitTrib>(emOrdem<TnfeISSQNcSitTrib>({"", "N", "R", "S", "I"}), ISSQNcSitTribToStr,
                             StrToISSQNcSitTrib);
    ambos<TnfeDestinoOperacao>(emOrdem<TnfeDestinoOperacao>({"1", "2", "3"}), DestinoOperacaoToStr,
                               StrToDestinoOperacao);
    ambos<TnfeConsumidorFinal>(emOrdem<TnfeConsumidorFinal>({"0", "1"}), ConsumidorFinalToStr, StrToConsumidorFinal);
    ambos<TnfePresencaComprador>(emOrdem<TnfePresencaComprador>({"0", "1", "2", "3", "4", "5", "9"}),
                                 PresencaCompradorToStr, StrToPresencaComprador);
    // "20", "21", "22" and "91" come after "99" because they hold ordinals 18 to 21, while "99"
    // holds ordinal 17.
    ambos<TnfeFormaPagamento>(
        emOrdem<TnfeFormaPagamento>({"01", "02", "03", "04", "05", "10", "11", "12", "13", "14", "15", "16", "17",
                                     "18", "19", "90", "98", "99", "20", "21", "22", "91"}),
        FormaPagamentoToStr, StrToFormaPagamento);
    // "99" sits at ordinal 27, between "27" (ordinal 26) and "28" (ordinal 28).
    ambos<TnfeBandeiraCartao>(
        emOrdem<TnfeBandeiraCartao>({"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13",
                                     "14", "15", "16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26",
                                     "27", "99", "28", "29", "30"}),
        BandeiraCartaoToStr, StrToBandeiraCartao);
    ambos<TnfeTipoViaTransp>(emOrdem<TnfeTipoViaTransp>({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11",
                                                         "12", "13"}), TipoViaTranspToStr, StrToTipoViaTransp);
    ambos<TnfeTipoIntermedio>(emOrdem<TnfeTipoIntermedio>({"1", "2", "3"}), TipoIntermedioToStr, StrToTipoIntermedio);
    ambos<TnfeindISS>(emOrdem<TnfeindISS>({"1", "2", "3", "4", "5", "6", "7"}), indISSToStr, StrToindISS);
    ambos<TIndSomaPISST>(emOrdem<TIndSomaPISST>({"", "0", "1"}), indSomaPISSTToStr, StrToindSomaPISST);
    ambos<TIndSomaCOFINSST>(emOrdem<TIndSomaCOFINSST>({"", "0", "1"}), indSomaCOFINSSTToStr, StrToindSomaCOFINSST);
    ambos<TnfeFinalidadeNFe>(emOrdem<TnfeFinalidadeNFe>({"1", "2", "3", "4", "5", "6"}), FinNFeToStr, StrToFinNFe);
    // "0" is the last row, ordinal 3, so a zero code is not the zero enumerator here.
    ambos<TnfeTipoOperacao>(emOrdem<TnfeTipoOperacao>({"1", "2", "3", "0"}), tpOPToStr, StrTotpOP);
    ambos<TnfeCondicaoVeiculo>(emOrdem<TnfeCondicaoVeiculo>({"1", "2", "3"}), condVeicToStr, StrTocondVeic);
    ambos<TnfeTipoArma>(emOrdem<TnfeTipoArma>({"0", "1"}), tpArmaToStr, StrTotpArma);
    ambos<TnfeIndEscala>(emOrdem<TnfeIndEscala>({"S", "N", ""}), indEscalaToStr, StrToindEscala);
    ambos<TnfeModalidadeFrete>(emOrdem<TnfeModalidadeFrete>({"0", "1", "2", "3", "4", "9"}), modFreteToStr,
                               StrTomodFrete);
    ambos<TindIntermed>(emOrdem<TindIntermed>({"", "0", "1"}), indIntermedToStr, StrToindIntermed);
    ambos<TtpAto>(emOrdem<TtpAto>({"", "08", "10", "12", "14", "15"}), tpAtoToStr, StrTotpAto);
    ambos<TindImport>(emOrdem<TindImport>({"0", "1"}), indImportToStr, StrToindImport);
    ambos<TmotRedAdRem>(emOrdem<TmotRedAdRem>({"1", "9"}), motRedAdRemToStr, StrTomotRedAdRem);
    // Only the writing direction is checked here, for two functions that must give the same codes.
    // The reading direction throws on unknown codes, so it has its own loop in
    // RaisingTableConverters.
    confereParaCodigo<TnfeIndicadorPagamento>(emOrdem<TnfeIndicadorPagamento>({"0", "1", "2", ""}), IndPagToStr);
    confereParaCodigo<TnfeIndicadorPagamento>(emOrdem<TnfeIndicadorPagamento>({"0", "1", "2", ""}),
                                              IndicadorPagamentoToStr);
}

TEST(NFeConversao, FallbacksAndDuplicates)
{
    bool ok = false;
    EXPECT_EQ(s(CRTToStr(TnfeCRT::crtRegimeNormal)), "3");
    EXPECT_EQ(s(CRTToStr(TnfeCRT::crtSimplesNacional)), "1");
    EXPECT_EQ(s(CRTToStr(TnfeCRT::crtSimplesExcessoReceita)), "2");
    EXPECT_EQ(s(CRTToStr(TnfeCRT::crtMEI)), "4");
    // Both "3" and the empty text read as crtRegimeNormal, yet writing that value gives only "3".
    // The two directions are not mirror images, which is why the writing side is checked value by
    // value above.
    confereDoCodigo<TnfeCRT>({{TnfeCRT::crtRegimeNormal, "3"}, {TnfeCRT::crtRegimeNormal, ""},
                              {TnfeCRT::crtSimplesNacional, "1"}, {TnfeCRT::crtSimplesExcessoReceita, "2"},
                              {TnfeCRT::crtMEI, "4"}}, StrToCRT);
    // An unknown code yields the same value as a valid "3", so a caller can tell the two apart
    // only by the success flag.
    confereFalha<TnfeCRT>("5", TnfeCRT::crtRegimeNormal, StrToCRT);

    EXPECT_EQ(s(indTotToStr(TnfeIndicadorTotal::itSomaTotalNFe)), "1");
    EXPECT_EQ(s(indTotToStr(TnfeIndicadorTotal::itNaoSomaTotalNFe)), "0");
    EXPECT_EQ(StrToindTot(ok, "1"), TnfeIndicadorTotal::itSomaTotalNFe);
    EXPECT_TRUE(ok);
    confereFalha<TnfeIndicadorTotal>("2", TnfeIndicadorTotal::itNaoSomaTotalNFe, StrToindTot);
    confereFalha<TnfeTipoOperacao>("4", TnfeTipoOperacao::toVendaConcessionaria, StrTotpOP);

    // The unset marker 255 stands for "not informed" and has the empty code.
    EXPECT_EQ(s(modBCSTToStr(modBCSTNaoInformado)), "");
    // Empty text is a successful read that gives the marker, whereas the unknown "7" below, one
    // past the last code, is a failure that gives an ordinary enumerator.
    EXPECT_EQ(StrTomodBCST(ok, ""), modBCSTNaoInformado);
    EXPECT_TRUE(ok);
    confereFalha<TnfeDeterminacaoBaseIcmsST>("7", TnfeDeterminacaoBaseIcmsST::dbisPrecoTabelado, StrTomodBCST);
    EXPECT_EQ(s(motDesICMSToStr(motDesICMSNaoInformado)), "");
    EXPECT_EQ(StrTomotDesICMS(ok, ""), motDesICMSNaoInformado);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrTomotDesICMS(ok, "16"), TnfeMotivoDesoneracaoICMS::mdiOlimpiadaRio2016);
    EXPECT_EQ(StrTomotDesICMS(ok, "90"), TnfeMotivoDesoneracaoICMS::mdiSolicitadoFisco);
    // "13" falls in the gap between "12" and "16". It is also the ordinal of the "90" row, so a
    // converter that mixed up codes and ordinals would show here.
    confereFalha<TnfeMotivoDesoneracaoICMS>("13", TnfeMotivoDesoneracaoICMS::mdiTaxi, StrTomotDesICMS);
    EXPECT_EQ(s(BandeiraCartaoToStr(TnfeBandeiraCartao::bcOutros)), "99");
    EXPECT_EQ(s(BandeiraCartaoToStr(tBandNaoInformado)), "");
    EXPECT_EQ(StrToBandeiraCartao(ok, ""), tBandNaoInformado);
    EXPECT_TRUE(ok);
    confereFalha<TnfeBandeiraCartao>("31", TnfeBandeiraCartao::bcVisa, StrToBandeiraCartao);

    // Letter codes are matched without regard to case in these three converters, unlike the table
    // lookups in RaisingTableConverters.
    EXPECT_EQ(StrToISSQNcSitTrib(ok, "n"), TnfeISSQNcSitTrib::ISSQNcSitTribNORMAL);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToECFModRef(ok, "2b"), TnfeECFModRef::ECFModRef2B);
    EXPECT_EQ(StrToindEscala(ok, "s"), TnfeIndEscala::ieRelevante);
    EXPECT_EQ(s(FormaPagamentoToStr(TnfeFormaPagamento::fpPagamentoInstantaneo)), "17");
    EXPECT_EQ(s(FormaPagamentoToStr(TnfeFormaPagamento::fpPagamentoPosterior)), "91");
    EXPECT_EQ(StrToFormaPagamento(ok, "91"), TnfeFormaPagamento::fpPagamentoPosterior);
    // "06" lies in the gap between "05" and "10", so a simple range check on the number would
    // wrongly accept it.
    confereFalha<TnfeFormaPagamento>("06", TnfeFormaPagamento::fpDinheiro, StrToFormaPagamento);
}

TEST(NFeConversao, RaisingTableConverters)
{
    // Here the empty code is the last row, ordinal 3, while in the other lists of this test it
    // comes first, as ordinal 0.
    const auto indPag = emOrdem<TnfeIndicadorPagamento>({"0", "1", "2", ""});
    for (const auto &l : indPag)
        EXPECT_EQ(StrToIndicadorPagamento(l.codigo), l.valor);
    // "3" is the ordinal of the empty row but not a code, so it must be refused. The message
    // carries the type name and the offending text.
    confereExcecao<TnfeIndicadorPagamento>(StrToIndicadorPagamento, "3",
                                           "Valor string inválido para TnfeIndicadorPagamento: 3");

    const auto guia = emOrdem<TtpGuia>({"", "1", "2", "3", "4", "5", "6", "7"});
    confereParaCodigo<TtpGuia>(guia, tpGuiaToStr);
    for (const auto &l : guia)
        EXPECT_EQ(StrTotpGuia(l.codigo), l.valor);
    // Codes are compared as text, not as numbers: "01" is refused although "1" is valid. The debit
    // note list below is the reverse case, accepting "01" and refusing "1".
    confereExcecao<TtpGuia>(StrTotpGuia, "01", "Valor string inválido para TtpGuia: 01");

    const auto deb = emOrdem<TtpNFDebito>({"", "01", "02", "03", "04", "05", "06", "07", "08"});
    confereParaCodigo<TtpNFDebito>(deb, tpNFDebitoToStr);
    for (const auto &l : deb)
        EXPECT_EQ(StrTotpNFDebito(l.codigo), l.valor);
    confereExcecao<TtpNFDebito>(StrTotpNFDebito, "1", "Valor string inválido para TtpNFDebito: 1");

    const auto cred = emOrdem<TtpNFCredito>({"", "01", "02", "03", "04", "05"});
    confereParaCodigo<TtpNFCredito>(cred, tpNFCreditoToStr);
    for (const auto &l : cred)
        EXPECT_EQ(StrTotpNFCredito(l.codigo), l.valor);
    confereExcecao<TtpNFCredito>(StrTotpNFCredito, "06", "Valor string inválido para TtpNFCredito: 06");

    const auto cstis = emOrdem<TCSTIS>({"", "000", "100", "200", "300", "400", "500", "600"});
    for (const auto &l : cstis) {
        // v starts from a fixed value so that a converter returning true without storing a result
        // would fail on the rows holding a different value.
        TCSTIS v = TCSTIS::cstis300;
        EXPECT_TRUE(TryStrToCSTIS(l.codigo, v));
        EXPECT_EQ(v, l.valor);
        EXPECT_EQ(StrToCSTIS(l.codigo), l.valor);
    }
    TCSTIS v = TCSTIS::cstis100;
    EXPECT_FALSE(TryStrToCSTIS("0", v));
    // A failed try must leave the caller's variable as it was, so a default set beforehand
    // survives.
    EXPECT_EQ(v, TCSTIS::cstis100);
    confereExcecao<TCSTIS>(StrToCSTIS, "700", "Valor string inválido para TCSTIS: 700");

    const auto zfm = emOrdem<TTpCredPresIBSZFM>({"", "0", "1", "2", "3", "4"});
    confereParaCodigo<TTpCredPresIBSZFM>(zfm, tpCredPresIBSZFMToStr);
    for (const auto &l : zfm)
        EXPECT_EQ(StrTotpCredPresIBSZFM(l.codigo), l.valor);
    confereExcecao<TTpCredPresIBSZFM>(StrTotpCredPresIBSZFM, "5", "Valor string inválido para TTpCredPresIBSZFM: 5");
    // Table lookups keep letter case and blanks.
    confereExcecao<TTpCredPresIBSZFM>(StrTotpCredPresIBSZFM, " 1", "Valor string inválido para TTpCredPresIBSZFM:  1");
}

TEST(NFeConversao, PrintTexts)
{
    // Indexed by ordinal, like the code list: entry 12 is the dynamic PIX of code "17" and entry
    // 18 the static PIX of code "20".
    const char *pag[] = {"Dinheiro", "Cheque", "Cartão de Crédito", "Cartão de Débito",
                         "Cartão da Loja (Private Label)", "Vale Alimentação", "Vale Refeição", "Vale Presente",
                         "Vale Combustível", "Duplicata Mercantil", "Boleto Bancário", "Deposito Bancário",
                         "PIX - Dinâmico", "Transferência Bancária", "Programa Fidelidade", "Sem Pagamento",
                         "Regime Especial NFF", "Outro", "PIX - Estático", "Crédito em Loja",
                         "Falha de hardware do sistema emissor", "Pagamento Posterior"};
    // The enumeration's count bounds the loop, so the array needs at least that many texts. A new
    // enumerator calls for a new entry, or the loop reads past the end.
    for (int i = 0; i < TnfeFormaPagamentoCount; ++i)
        EXPECT_EQ(s(FormaPagamentoToDescricao(static_cast<TnfeFormaPagamento>(i), QString())), pag[i]);
    // The caller's own text is used only for fpOutro, and only when it is not empty. For another
    // payment form, such as fpDinheiro, it is ignored.
    EXPECT_EQ(s(FormaPagamentoToDescricao(TnfeFormaPagamento::fpOutro, "Vale da casa")), "Vale da casa");
    EXPECT_EQ(s(FormaPagamentoToDescricao(TnfeFormaPagamento::fpOutro, "")), "Outro");
    EXPECT_EQ(s(FormaPagamentoToDescricao(TnfeFormaPagamento::fpDinheiro, "Vale da casa")), "Dinheiro");

    // Entry 27 is "Outros", the text for code "99". The last three entries, ordinals 28 to 30,
    // have generic texts made of the word and the code.
    const char *band[] = {"Visa", "MasterCard", "AmericanExpress", "Sorocred", "Diners Club", "Elo", "Hipercard",
                          "Aura", "Cabal", "Alelo", "BanesCard", "CalCard", "Credz", "Discover", "GoodCard",
                          "GreenCard", "Hiper", "JcB", "Mais", "MaxVan", "Policard", "RedeCompras", "Sodexo",
                          "ValeCard", "Verocheque", "VR", "Ticket", "Outros", "Bandeira 28", "Bandeira 29",
                          "Bandeira 30"};
    for (int i = 0; i < TnfeBandeiraCartaoCount; ++i)
        EXPECT_EQ(s(BandeiraCartaoToDescStr(static_cast<TnfeBandeiraCartao>(i))), band[i]);
    EXPECT_EQ(s(BandeiraCartaoToDescStr(tBandNaoInformado)), "");

    const char *proc[] = {"SEFAZ", "JUSTIÇA FEDERAL", "JUSTIÇA ESTADUAL", "SECEX / RFB", "CONFAZ", "OUTROS"};
    for (int i = 0; i < TnfeIndicadorProcessoCount; ++i)
        EXPECT_EQ(s(IndProcToDescStr(static_cast<TnfeIndicadorProcesso>(i))), proc[i]);

    using MF = TnfeModalidadeFrete;
    // Only the first two rows differ between the columns: ve400 prints REMETENTE and DESTINATARIO
    // where the earlier versions print EMITENTE and DEST/REM.
    const struct { MF mf; const char *antigo; const char *v400; } frete[] = {
        {MF::mfContaEmitente, "0 - EMITENTE", "0 - REMETENTE"},
        {MF::mfContaDestinatario, "1 - DEST/REM", "1 - DESTINATARIO"},
        {MF::mfContaTerceiros, "2 - TERCEIROS", "2 - TERCEIROS"},
        {MF::mfProprioRemetente, "3 - PROP/REMT", "3 - PROP/REMT"},
        {MF::mfProprioDestinatario, "4 - PROP/DEST", "4 - PROP/DEST"},
        {MF::mfSemFrete, "9 - SEM FRETE", "9 - SEM FRETE"}};
    for (const auto &f : frete) {
        for (auto ve : {TnfeVersaoDF::ve200, TnfeVersaoDF::ve300, TnfeVersaoDF::ve310})
            EXPECT_EQ(s(ModFreteToDesStr(f.mf, ve)), f.antigo);
        EXPECT_EQ(s(ModFreteToDesStr(f.mf, TnfeVersaoDF::ve400)), f.v400);
    }
}
