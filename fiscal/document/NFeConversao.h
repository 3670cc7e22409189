/*
 * Gives each coded field a scoped enum of its own, stored in one byte, and free functions that
 * turn it into the layout's code and back. An enumerator's number is its place in the declaration
 * and may differ from the code, so conversion has to go through these functions and not through a
 * cast. Most readers take an ok flag and return a value in either case; the table readers take
 * only the text and raise. For the types converted by arrays the declaration order is part of the
 * conversion, so their enumerators and arrays have to change together.
 */
#pragma once
// Codes of the NF-e/NFC-e layout itself (payment, tax bases, reliefs, IPI,
// references, operation indicators, transport, vehicles, weapons, debit and
// credit notes, the selective tax) and the texts the printed receipt shows.
//
// Generic converters (see DFeConversao.h) never raise: a code outside the list
// gives the list's first value with ok false. Table converters compare exactly
// and raise EVUZoException "Valor string inválido para <tipo>: <código>".

#include <QString>

#include "fiscal/document/DFeConversao.h"
#include "fiscal/document/NFeServicos.h"

// iirSim is 0, so a zero-initialised value says yes; set it explicitly when the answer is no.
enum class TnfeindISSRet : uint8_t { iirSim, iirNao };

// indPag
enum class TnfeIndicadorPagamento : uint8_t {
    // ipNenhum, the empty code, is last here, unlike TCSTIS or TtpGuia where the empty value is 0.
    // A zero-initialised variable is therefore ipVista, code "0", not an absent field.
    ipVista, ipPrazo, ipOutras, ipNenhum,
};
// The number of enumerators, written by hand: adding one means raising this constant too.
// Positions run from 0 to one less than it, here 0 to 3. The other Count constants follow the same
// rule.
inline constexpr int TnfeIndicadorPagamentoCount = 4;

// modBC
enum class TnfeDeterminacaoBaseIcms : uint8_t {
    // Positions 0 to 3 equal the codes; dbiNenhum, position 4, is the empty text and not a code
    // "4".
    dbiMargemValorAgregado, dbiPauta, dbiPrecoTabelado, dbiValorOperacao, dbiNenhum,
};
inline constexpr int TnfeDeterminacaoBaseIcmsCount = 5;

// modBCST; may hold the unset marker 255
enum class TnfeDeterminacaoBaseIcmsST : uint8_t {
    // There is no enumerator for an absent field, so zero-initialising gives dbisPrecoTabelado;
    // use modBCSTNaoInformado to say that nothing was given.
    dbisPrecoTabelado, dbisListaNegativa, dbisListaPositiva, dbisListaNeutra,
    dbisMargemValorAgregado, dbisPauta, dbisValordaOperacao,
};
// Leaves the marker out: a loop from 0 to 6 meets every enumerator but not 255.
inline constexpr int TnfeDeterminacaoBaseIcmsSTCount = 7;

// motDesICMS, motDesICMSST; may hold the unset marker 255
enum class TnfeMotivoDesoneracaoICMS : uint8_t {
    // Codes 1 to 12 sit at positions 0 to 11; then the codes jump, 16 being position 12 and 90
    // position 13.
    mdiTaxi, mdiDeficienteFisico, mdiProdutorAgropecuario, mdiFrotistaLocadora,
    mdiDiplomaticoConsular, mdiAmazoniaLivreComercio, mdiSuframa, mdiVendaOrgaosPublicos,
    mdiOutros, mdiDeficienteCondutor, mdiDeficienteNaoCondutor, mdiOrgaoFomento,
    mdiOlimpiadaRio2016, mdiSolicitadoFisco,
};
inline constexpr int TnfeMotivoDesoneracaoICMSCount = 14;

// CST of IPI
enum class TnfeCstIpi : uint8_t {
    // The order is not numeric: ipi99 is 3 and ipi01 is 4. Comparing two values with < says
    // nothing about their codes, so test for the enumerators by name.
    ipi00, ipi49, ipi50, ipi99, ipi01, ipi02, ipi03, ipi04, ipi05, ipi51, ipi52, ipi53, ipi54,
    ipi55,
};
inline constexpr int TnfeCstIpiCount = 14;

// indProc
enum class TnfeIndicadorProcesso : uint8_t {
    ipSEFAZ, ipJusticaFederal, ipJusticaEstadual, ipSecexRFB, ipCONFAZ, ipOutros,
};
inline constexpr int TnfeIndicadorProcessoCount = 6;

// CRT
enum class TnfeCRT : uint8_t {
    // Position is code minus one, crtMEI being 3 for code "4". Zero-initialising gives
    // crtSimplesNacional, while reading an empty text gives crtRegimeNormal.
    crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal, crtMEI,
};
inline constexpr int TnfeCRTCount = 4;

// indTot
enum class TnfeIndicadorTotal : uint8_t {
    // Declared in the reverse order of the codes: itSomaTotalNFe is number 0 but code "1". A cast
    // between number and code would swap the two meanings.
    itSomaTotalNFe, itNaoSomaTotalNFe,
};
inline constexpr int TnfeIndicadorTotalCount = 2;

// mod of refECF
enum class TnfeECFModRef : uint8_t {
    // The value for an absent model is 0, so a zero-initialised variable writes an empty text.
    ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D,
};
inline constexpr int TnfeECFModRefCount = 4;

// cSitTrib
enum class TnfeISSQNcSitTrib : uint8_t {
    ISSQNcSitTribVazio, ISSQNcSitTribNORMAL, ISSQNcSitTribRETIDA, ISSQNcSitTribSUBSTITUTA,
    ISSQNcSitTribISENTA,
};
inline constexpr int TnfeISSQNcSitTribCount = 5;

// idDest
enum class TnfeDestinoOperacao : uint8_t {
    doInterna, doInterestadual, doExterior,
};
inline constexpr int TnfeDestinoOperacaoCount = 3;

// indFinal
enum class TnfeConsumidorFinal : uint8_t {
    cfNao, cfConsumidorFinal,
};
inline constexpr int TnfeConsumidorFinalCount = 2;

// indPres
enum class TnfePresencaComprador : uint8_t {
    // pcOutros is position 6 but code "9"; the others equal their codes.
    pcNao, pcPresencial, pcInternet, pcTeleatendimento, pcEntregaDomicilio,
    pcPresencialForaEstabelecimento, pcOutros,
};
inline constexpr int TnfePresencaCompradorCount = 7;

// tPag
enum class TnfeFormaPagamento : uint8_t {
    // Codes are two digits with gaps, so positions drift from them: fpValeAlimentacao is 5 for
    // "10" and fpSemPagamento is 15 for "90". The last four enumerators follow fpOutro, so fpOutro
    // is not the highest value.
    fpDinheiro, fpCheque, fpCartaoCredito, fpCartaoDebito, fpCreditoLoja, fpValeAlimentacao,
    fpValeRefeicao, fpValePresente, fpValeCombustivel, fpDuplicataMercantil, fpBoletoBancario,
    fpDepositoBancario, fpPagamentoInstantaneo, fpTransfBancario, fpProgramaFidelidade,
    fpSemPagamento, fpRegimeEspecial, fpOutro, fpPagamentoInstantaneoEstatico,
    fpCreditoEmLojaPorDevolucao, fpFalhaHardware, fpPagamentoPosterior,
};
inline constexpr int TnfeFormaPagamentoCount = 22;

// tBand; may hold the unset marker 255
enum class TnfeBandeiraCartao : uint8_t {
    // bcOutros is position 27 in the middle of the final group, its code being "99". A range test
    // up to bcOutros would miss the three enumerators after it.
    bcVisa, bcMasterCard, bcAmericanExpress, bcSorocred, bcDinersClub, bcElo, bcHipercard,
    bcAura, bcCabal, bcAlelo, bcBanesCard, bcCalCard, bcCredz, bcDiscover, bcGoodCard,
    bcGreenCard, bcHiper, bcJcB, bcMais, bcMaxVan, bcPolicard, bcRedeCompras, bcSodexo,
    bcValeCard, bcVerocheque, bcVR, bcTicket, bcOutros, bcBandeira28, bcBandeira29, bcBandeira30,
};
inline constexpr int TnfeBandeiraCartaoCount = 31;

// tpViaTransp
enum class TnfeTipoViaTransp : uint8_t {
    // Each position is the code minus one: tvRodoviaria is 6 for code "7".
    tvMaritima, tvFluvial, tvLacustre, tvAerea, tvPostal, tvFerroviaria, tvRodoviaria,
    tvConduto, tvMeiosProprios, tvEntradaSaidaFicta, tvCourier, tvEmMaos, tvPorReboque,
};
inline constexpr int TnfeTipoViaTranspCount = 13;

// tpIntermedio
enum class TnfeTipoIntermedio : uint8_t {
    tiContaPropria, tiContaOrdem, tiEncomenda,
};
inline constexpr int TnfeTipoIntermedioCount = 3;

// indISS
enum class TnfeindISS : uint8_t {
    // Position is code minus one. The ii prefix also appears in TindIntermed and TindImport; the
    // enums are scoped, so the names do not clash but must be written with their type.
    iiExigivel, iiNaoIncidencia, iiIsencao, iiExportacao, iiImunidade,
    iiExigSuspDecisaoJudicial, iiExigSuspProcessoAdm,
};
inline constexpr int TnfeindISSCount = 7;

// indSomaPISST
enum class TIndSomaPISST : uint8_t {
    // 0 means absent, so ispPISSTNaoCompoe is 1 although its code is "0".
    ispNenhum, ispPISSTNaoCompoe, ispPISSTCompoe,
};
inline constexpr int TIndSomaPISSTCount = 3;

// indSomaCOFINSST
enum class TIndSomaCOFINSST : uint8_t {
    iscNenhum, iscCOFINSSTNaoCompoe, iscCOFINSSTCompoe,
};
inline constexpr int TIndSomaCOFINSSTCount = 3;

// finNFe
enum class TnfeFinalidadeNFe : uint8_t {
    // Position is code minus one: fnDevolucao is 3 for code "4".
    fnNormal, fnComplementar, fnAjuste, fnDevolucao, fnCredito, fnDebito,
};
inline constexpr int TnfeFinalidadeNFeCount = 6;

// tpOp of veicProd
enum class TnfeTipoOperacao : uint8_t {
    // toOutros is last, number 3, but its code is "0"; the other three are their code minus one.
    toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros,
};
inline constexpr int TnfeTipoOperacaoCount = 4;

// condVeic
enum class TnfeCondicaoVeiculo : uint8_t {
    cvAcabado, cvInacabado, cvSemiAcabado,
};
inline constexpr int TnfeCondicaoVeiculoCount = 3;

// tpArma
enum class TnfeTipoArma : uint8_t {
    taUsoPermitido, taUsoRestrito,
};
inline constexpr int TnfeTipoArmaCount = 2;

// indEscala
enum class TnfeIndEscala : uint8_t {
    // ieNenhum is 2, not 0, so a field left zero-initialised says ieRelevante and writes "S".
    ieRelevante, ieNaoRelevante, ieNenhum,
};
inline constexpr int TnfeIndEscalaCount = 3;

// modFrete
enum class TnfeModalidadeFrete : uint8_t {
    // mfSemFrete is 5 for code "9". The zero value is mfContaEmitente, so having no freight must
    // be set explicitly.
    mfContaEmitente, mfContaDestinatario, mfContaTerceiros, mfProprioRemetente,
    mfProprioDestinatario, mfSemFrete,
};
inline constexpr int TnfeModalidadeFreteCount = 6;

// indIntermed
enum class TindIntermed : uint8_t {
    iiSemOperacao, iiOperacaoSemIntermediador, iiOperacaoComIntermediador,
};
inline constexpr int TindIntermedCount = 3;

// tpAto of procRef
enum class TtpAto : uint8_t {
    // Positions 1 to 5 stand for the codes 08, 10, 12, 14 and 15, with 0 for an absent field.
    taNenhum, taTermoAcordo, taRegimeEspecial, taAutorizacaoEspecifica, taAjusteSNIEF,
    taConvenioICMS,
};
inline constexpr int TtpAtoCount = 6;

// indImport of origComb
enum class TindImport : uint8_t {
    iiNacional, iiImportado,
};
inline constexpr int TindImportCount = 2;

// motRedAdRem
enum class TmotRedAdRem : uint8_t {
    motTranspColetivo, motOutros,
};
inline constexpr int TmotRedAdRemCount = 2;

// tpGuia of guiaTransito
enum class TtpGuia : uint8_t {
    // Position and code agree from 1 to 7, with 0 for the empty text. The number indexes an array
    // when the code is written, so a new kind has to go at the same place in both.
    tpgNenhum, tpgGTA, tpgTTA, tpgDTA, tpgATV, tpgPTV, tpgGTV, tpgGuiaFlorestal,
};
inline constexpr int TtpGuiaCount = 8;

// tpNFDebito
enum class TtpNFDebito : uint8_t {
    // Codes "01" to "08" are positions 1 to 8. The zero is part of the text, and the exact match
    // rejects a plain "1".
    tdNenhum, tdTransferenciaCreditoCooperativa, tdAnulacao, tdDebitosNaoProcessadas,
    tdMultaJuros, tdTransferenciaCreditoSucessao, tdPagamentoAntecipado, tdPerdaEmEstoque,
    tdDesenquadramentodoSN,
};
inline constexpr int TtpNFDebitoCount = 9;

// tpNFCredito
enum class TtpNFCredito : uint8_t {
    // Similar names have other codes than in TtpNFDebito: tcMultaJuros is "01" where tdMultaJuros
    // is "04".
    tcNenhum, tcMultaJuros, tcApropriacaoCreditoPresumido, tcRetorno, tcReducaoValores,
    tcTransferenciaCreditoSucessao,
};
inline constexpr int TtpNFCreditoCount = 6;

// CSTIS
enum class TCSTIS : uint8_t {
    // The hundreds digit of the code is the position minus one: cstis200 is 3 and writes "200".
    cstisNenhum, cstis000, cstis100, cstis200, cstis300, cstis400, cstis500, cstis600,
};
inline constexpr int TCSTISCount = 8;

// tpCredPresIBSZFM
enum class TTpCredPresIBSZFM : uint8_t {
    // tcpNenhum is an absent field and writes an empty text; tcpSemCredito is a stated answer and
    // writes "0".
    tcpNenhum, tcpSemCredito, tcpBensConsumoFinal, tcpBensCapital, tcpBensIntermediarios,
    tcpBensInformaticaOutros,
};
inline constexpr int TTpCredPresIBSZFMCount = 6;

// Unset marker of modBCST, motDesICMS/motDesICMSST and tBand: not informed, empty code.
inline constexpr uint8_t ValorNaoInformado = 255;
// The underlying type is fixed as uint8_t, so the enum can hold 255 although no enumerator has it.
// A switch over the enumerators does not match this value, and it must not be used as an index.
inline constexpr auto modBCSTNaoInformado = static_cast<TnfeDeterminacaoBaseIcmsST>(ValorNaoInformado);
inline constexpr auto motDesICMSNaoInformado = static_cast<TnfeMotivoDesoneracaoICMS>(ValorNaoInformado);
inline constexpr auto tBandNaoInformado = static_cast<TnfeBandeiraCartao>(ValorNaoInformado);

// Write-only: its counterpart for reading is StrToIndicadorPagamento, which raises and has no ok.
QString IndPagToStr(TnfeIndicadorPagamento v);
QString modBCToStr(TnfeDeterminacaoBaseIcms v);
TnfeDeterminacaoBaseIcms StrTomodBC(bool &ok, const QString &s);
QString modBCSTToStr(TnfeDeterminacaoBaseIcmsST v);
TnfeDeterminacaoBaseIcmsST StrTomodBCST(bool &ok, const QString &s);
QString motDesICMSToStr(TnfeMotivoDesoneracaoICMS v);
TnfeMotivoDesoneracaoICMS StrTomotDesICMS(bool &ok, const QString &s);
QString CSTIPIToStr(TnfeCstIpi v);
TnfeCstIpi StrToCSTIPI(bool &ok, const QString &s);
QString IndProcToStr(TnfeIndicadorProcesso v);
TnfeIndicadorProcesso StrToIndProc(bool &ok, const QString &s);
QString CRTToStr(TnfeCRT v);
// An empty s succeeds as crtRegimeNormal; a caller that must know whether the field was present
// has to test s itself.
TnfeCRT StrToCRT(bool &ok, const QString &s);
QString indTotToStr(TnfeIndicadorTotal v);
TnfeIndicadorTotal StrToindTot(bool &ok, const QString &s);
QString ECFModRefToStr(TnfeECFModRef v);
TnfeECFModRef StrToECFModRef(bool &ok, const QString &s);
QString ISSQNcSitTribToStr(TnfeISSQNcSitTrib v);
TnfeISSQNcSitTrib StrToISSQNcSitTrib(bool &ok, const QString &s);
QString DestinoOperacaoToStr(TnfeDestinoOperacao v);
TnfeDestinoOperacao StrToDestinoOperacao(bool &ok, const QString &s);
QString ConsumidorFinalToStr(TnfeConsumidorFinal v);
TnfeConsumidorFinal StrToConsumidorFinal(bool &ok, const QString &s);
QString PresencaCompradorToStr(TnfePresencaComprador v);
TnfePresencaComprador StrToPresencaComprador(bool &ok, const QString &s);
QString FormaPagamentoToStr(TnfeFormaPagamento v);
TnfeFormaPagamento StrToFormaPagamento(bool &ok, const QString &s);
QString BandeiraCartaoToStr(TnfeBandeiraCartao v);
// Check ok before comparing with tBandNaoInformado: an unlisted code gives bcVisa, not the marker.
TnfeBandeiraCartao StrToBandeiraCartao(bool &ok, const QString &s);
QString TipoViaTranspToStr(TnfeTipoViaTransp v);
TnfeTipoViaTransp StrToTipoViaTransp(bool &ok, const QString &s);
QString TipoIntermedioToStr(TnfeTipoIntermedio v);
TnfeTipoIntermedio StrToTipoIntermedio(bool &ok, const QString &s);
QString indISSToStr(TnfeindISS v);
TnfeindISS StrToindISS(bool &ok, const QString &s);
QString indSomaPISSTToStr(TIndSomaPISST v);
TIndSomaPISST StrToindSomaPISST(bool &ok, const QString &s);
QString indSomaCOFINSSTToStr(TIndSomaCOFINSST v);
TIndSomaCOFINSST StrToindSomaCOFINSST(bool &ok, const QString &s);
QString FinNFeToStr(TnfeFinalidadeNFe v);
TnfeFinalidadeNFe StrToFinNFe(bool &ok, const QString &s);
QString tpOPToStr(TnfeTipoOperacao v);
TnfeTipoOperacao StrTotpOP(bool &ok, const QString &s);
QString condVeicToStr(TnfeCondicaoVeiculo v);
TnfeCondicaoVeiculo StrTocondVeic(bool &ok, const QString &s);
QString tpArmaToStr(TnfeTipoArma v);
TnfeTipoArma StrTotpArma(bool &ok, const QString &s);
QString indEscalaToStr(TnfeIndEscala v);
TnfeIndEscala StrToindEscala(bool &ok, const QString &s);
QString modFreteToStr(TnfeModalidadeFrete v);
TnfeModalidadeFrete StrTomodFrete(bool &ok, const QString &s);
QString indIntermedToStr(TindIntermed v);
TindIntermed StrToindIntermed(bool &ok, const QString &s);
QString tpAtoToStr(TtpAto v);
TtpAto StrTotpAto(bool &ok, const QString &s);
QString indImportToStr(TindImport v);
TindImport StrToindImport(bool &ok, const QString &s);
QString motRedAdRemToStr(TmotRedAdRem v);
TmotRedAdRem StrTomotRedAdRem(bool &ok, const QString &s);

// Table converters: exact match, the raising forms throw EVUZoException.
QString IndicadorPagamentoToStr(TnfeIndicadorPagamento v);
TnfeIndicadorPagamento StrToIndicadorPagamento(const QString &s);
QString tpGuiaToStr(TtpGuia v);
TtpGuia StrTotpGuia(const QString &s);
QString tpNFDebitoToStr(TtpNFDebito v);
TtpNFDebito StrTotpNFDebito(const QString &s);
QString tpNFCreditoToStr(TtpNFCredito v);
TtpNFCredito StrTotpNFCredito(const QString &s);
QString CSTISToStr(TCSTIS v);
// Leaves v as it was when it returns false, so a default set beforehand survives.
bool TryStrToCSTIS(const QString &s, TCSTIS &v);
TCSTIS StrToCSTIS(const QString &s);
QString tpCredPresIBSZFMToStr(TTpCredPresIBSZFM v);
// An empty s is valid and gives tcpNenhum; only a text outside the table raises, and the message
// names the type and the text.
TTpCredPresIBSZFM StrTotpCredPresIBSZFM(const QString &s);

// Texts for printing.
QString IndProcToDescStr(TnfeIndicadorProcesso v);
// xPag is used as it stands for fpOutro when given.
QString FormaPagamentoToDescricao(TnfeFormaPagamento tPag, const QString &xPag = QString());
QString BandeiraCartaoToDescStr(TnfeBandeiraCartao v);
QString ModFreteToDesStr(TnfeModalidadeFrete modFrete, TnfeVersaoDF versao);
