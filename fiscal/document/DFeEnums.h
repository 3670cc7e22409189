/*
 * Defines the enumerations of the fiscal-document model and declares the functions that write them
 * as codes. Each enumeration is followed by a Count constant kept by hand, which must change
 * together with the list; several are checked at build time against the code tables. Six types can
 * also be read back here, each through a Try function and a raising one. Since ordinals start at
 * 0, a member initialised with {} takes the first listed value, which is a real choice in some
 * types and "none" in others.
 */
#pragma once
// Enumerations shared by the whole fiscal-document layer. Every one is a
// byte-sized ordinal numbered from 0 in the listed order: the code tables and
// converters index by that position, so never reorder or insert values.

#include <cstdint>
#include <QString>

#include "fiscal/document/VUZoException.h"

// Field kinds of the XML writer and reader.
enum class TVUZoTipoCampo : uint8_t {
    // The decimal kinds run from tcDe1 (ordinal 6) to tcDe8 (13) and then jump to tcDe10 (14), so
    // the number in the name cannot be worked out from the ordinal beyond tcDe8.
    tcStr, tcInt, tcInt64, tcDat, tcDatHor, tcEsp, tcDe1, tcDe2, tcDe3, tcDe4, tcDe5,
    tcDe6, tcDe7, tcDe8, tcDe10, tcHor, tcDatCFe, tcHorCFe, tcDatVcto, tcDatHorCFe,
    tcBool, tcStrOrig, tcNumStr, tcDatUSA, tcBoolStr, tcDatBol,
};
inline constexpr int TVUZoTipoCampoCount = 26;

// When the writer emits the signature element.
enum class TVUZoTagAssinatura : uint8_t {
    taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada,
};
inline constexpr int TVUZoTagAssinaturaCount = 4;

// tpEmis, codes "1".."9" in this order.
enum class TVUZoTipoEmissao : uint8_t {
    // The code is the ordinal plus one: teNormal is 0 and "1", teOffLine is 8 and "9".
    teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP,
    teOffLine,
};
inline constexpr int TVUZoTipoEmissaoCount = 9;

// Event type; codes in TpEventoToStr.
enum class TVUZoTipoEvento : uint8_t {
    // Ordinal 0 is the unmapped type, so an event whose type was never set is not mistaken for a
    // real one. StrToTpEventoDFe also returns it when no converter is registered.
    teNaoMapeado, teCCe, teCancelamento, teManifDestConfirmacao, teManifDestCiencia,
    teManifDestDesconhecimento, teManifDestOperNaoRealizada, teEncerramento, teEPEC,
    teInclusaoCondutor, teMultiModal, teRegistroPassagem, teRegistroPassagemBRId,
    teEPECNFe, teRegistroCTe, teRegistroPassagemNFeCancelado, teRegistroPassagemNFeRFID,
    teCTeCancelado, teMDFeCancelado, teVistoriaSuframa, tePedProrrog1, tePedProrrog2,
    teCanPedProrrog1, teCanPedProrrog2, teEventoFiscoPP1, teEventoFiscoPP2,
    teEventoFiscoCPP1, teEventoFiscoCPP2, teRegistroPassagemNFe, teConfInternalizacao,
    teCTeAutorizado, teMDFeAutorizado, tePrestDesacordo, teGTV, teMDFeAutorizado2,
    teNaoEmbarque, teMDFeCancelado2, teMDFeAutorizadoComCTe, teRegPasNfeProMDFe,
    teRegPasNfeProMDFeCte, teRegPasAutMDFeComCte, teCancelamentoMDFeAutComCTe,
    teAverbacaoExportacao, teAutCteComplementar, teCancCteComplementar,
    teCTeSubstituicao, teCTeAnulacao, teLiberacaoEPEC, teLiberacaoPrazoCanc,
    teAutorizadoRedespacho, teautorizadoRedespIntermed, teAutorizadoSubcontratacao,
    teautorizadoServMultimodal, teCancSubst, teAlteracaoPoltrona, teComprEntrega,
    teCancComprEntrega, teInclusaoDFe, teAutorizadoSubstituicao, teAutorizadoAjuste,
    teLiberacaoPrazoCancelado, tePagamentoOperacao, teExcessoBagagem,
    teEncerramentoFisco, teComprEntregaNFe, teCancComprEntregaNFe, teAtorInteressadoNFe,
    teComprEntregaCTe, teCancComprEntregaCTe, teConfirmaServMDFe,
    teAlteracaoPagtoServMDFe, teCancPrestDesacordo, teInsucessoEntregaCTe,
    teCancInsucessoEntregaCTe, teInsucessoEntregaNFe, teCancInsucessoEntregaNFe,
    teConcFinanceira, teCancConcFinanceira, teRegistroPassagemMDFe, teCancGenerico,
    tePagIntegLibCredPresAdq, teImporALCZFM, tePerecPerdaRouboFurtoTranspContratFornec,
    teFornecNaoRealizPagAntec, teSolicApropCredPres, teDestItemConsPessoal,
    tePerecPerdaRouboFurtoTranspContratAqu, teAceiteDebitoApuracaoNotaCredito,
    teImobilizacaoItem, teSolicApropCredCombustivel, teSolicApropCredBensServicos,
    teManifPedTransfCredIBSSucessao, teManifPedTransfCredCBSSucessao,
    teAtualizacaoDataPrevisaoEntrega,
};
// No table here is checked against this number; count the list again whenever a type is appended.
inline constexpr int TVUZoTipoEventoCount = 94;

enum class TModal : uint8_t {
    mdRodoviario, mdAereo, mdAquaviario, mdFerroviario, mdDutoviario, mdMultimodal,
};
inline constexpr int TModalCount = 6;

enum class TSituacaoDFe : uint8_t {
    snAutorizado, snDenegado, snCancelado, snEncerrado,
};
inline constexpr int TSituacaoDFeCount = 4;

// There is no "unknown" value and ordinal 0 is a real schema, which is why StrToSchemaDFe raises
// on an unknown name.
enum class TSchemaDFe : uint8_t {
    schresNFe, schresEvento, schprocNFe, schprocEventoNFe, schresCTe, schprocCTe,
    schprocCTeOS, schprocEventoCTe, schresMDFe, schprocMDFe, schprocEventoMDFe,
    schresBPe, schprocBPe, schprocEventoBPe, schprocGTVe, schprocCTeSimp,
};
inline constexpr int TSchemaDFeCount = 16;

// tpImp
enum class TVUZoTipoImpressao : uint8_t {
    // Here the ordinal equals the code, "0" to "5".
    tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe, tiMsgEletronica,
};
inline constexpr int TVUZoTipoImpressaoCount = 6;

// tpAmb
enum class TVUZoTipoAmbiente : uint8_t {
    // The first value is production, so an environment field left at {} means production, not
    // "unset". Code and ordinal differ by one: taHomologacao is 1 and is written "2".
    taProducao, taHomologacao,
};
inline constexpr int TVUZoTipoAmbienteCount = 2;

// procEmi
enum class TVUZoProcessoEmissao : uint8_t {
    peAplicativoContribuinte, peAvulsaFisco, peAvulsaContribuinte,
    peContribuinteAplicativoFisco, peProvedorAssinaturaAutorizacao,
};
inline constexpr int TVUZoProcessoEmissaoCount = 5;

// Three-state indicators (indDeduzDeson, indBemMovelUsado, indDoacao...).
enum class TIndicadorEx : uint8_t {
    // Not a boolean: tieSim is 1 but tieNao is 2, and testing the ordinal for non-zero would count
    // "no" as "yes". The first state means the indicator is absent.
    tieNenhum, tieSim, tieNao,
};
inline constexpr int TIndicadorExCount = 3;

// tpNF
enum class TTipoNFe : uint8_t {
    // A field left at {} reads as tnEntrada, code "0"; there is no value for "not informed".
    tnEntrada, tnSaida,
};
inline constexpr int TTipoNFeCount = 2;

// orig
enum class TOrigemMercadoria : uint8_t {
    // Ordinal 0 is a real origin, code "0". The empty state, oeVazio, is the last value and must
    // be set on purpose.
    oeNacional, oeEstrangeiraImportacaoDireta, oeEstrangeiraAdquiridaBrasil,
    oeNacionalConteudoImportacaoSuperior40, oeNacionalProcessosBasicos,
    oeNacionalConteudoImportacaoInferiorIgual40, oeEstrangeiraImportacaoDiretaSemSimilar,
    oeEstrangeiraAdquiridaBrasilSemSimilar, oeNacionalConteudoImportacaoSuperior70,
    oeReservadoParaUsoFuturo, oeVazio,
};
inline constexpr int TOrigemMercadoriaCount = 11;

// CST of ICMS
enum class TCSTIcms : uint8_t {
    // The order is not numeric: cst02, cst15 and cst01 come after the special cases, so comparing
    // with < or > says nothing about the codes. The values from cstICMSOutraUF to cstRep60 are
    // variants, most of them sharing a code with a plain CST.
    cstVazio, cst00, cst10, cst20, cst30, cst40, cst41, cst45, cst50, cst51, cst60,
    cst70, cst80, cst81, cst90, cstICMSOutraUF, cstICMSSN, cstPart10, cstPart90,
    cstRep41, cstRep60, cst02, cst15, cst53, cst61, cst01, cst12, cst13, cst14, cst21,
    cst72, cst73, cst74,
};
inline constexpr int TCSTIcmsCount = 33;

// CSOSN
enum class TCSOSNIcms : uint8_t {
    csosnVazio, csosn101, csosn102, csosn103, csosn201, csosn202, csosn203, csosn300,
    csosn400, csosn500, csosn900,
};
inline constexpr int TCSOSNIcmsCount = 11;

// CST of PIS
enum class TCSTPis : uint8_t {
    // Kept in the same order as TCSTCofins, because both are written from one table. pis01 is
    // ordinal 0, so there is no empty state.
    pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09, pis49, pis50, pis51,
    pis52, pis53, pis54, pis55, pis56, pis60, pis61, pis62, pis63, pis64, pis65, pis66,
    pis67, pis70, pis71, pis72, pis73, pis74, pis75, pis98, pis99,
};
inline constexpr int TCSTPisCount = 33;

// CST of COFINS
enum class TCSTCofins : uint8_t {
    cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09, cof49, cof50, cof51,
    cof52, cof53, cof54, cof55, cof56, cof60, cof61, cof62, cof63, cof64, cof65, cof66,
    cof67, cof70, cof71, cof72, cof73, cof74, cof75, cof98, cof99,
};
inline constexpr int TCSTCofinsCount = 33;

// tpIntegra
enum class TtpIntegra : uint8_t {
    // The ti prefix is also used by TVUZoTipoImpressao; the scoped enumerations keep the names
    // apart.
    tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado,
};
inline constexpr int TtpIntegraCount = 3;

// indIEDest
enum class TindIEDest : uint8_t {
    // The codes are "1", "2" and "9", so inNaoContribuinte, ordinal 2, cannot be written as
    // ordinal plus one.
    inContribuinte, inIsento, inNaoContribuinte,
};
inline constexpr int TindIEDestCount = 3;

// cRegTrib
enum class TRegTribISSQN : uint8_t {
    // RTISSNenhum comes last although its code is "0"; a field left at {} is
    // RTISSMicroempresaMunicipal, code "1".
    RTISSMicroempresaMunicipal, RTISSEstimativa, RTISSSociedadeProfissionais,
    RTISSCooperativa, RTISSMEI, RTISSMEEPP, RTISSNenhum,
};
inline constexpr int TRegTribISSQNCount = 7;

// indIncentivo
enum class TindIncentivo : uint8_t {
    // iiSim is ordinal 0, the reverse of a bool: casting true would give iiNao. The codes are "1"
    // for yes and "2" for no.
    iiSim, iiNao,
};
inline constexpr int TindIncentivoCount = 2;

// tpEnteGov
enum class TtpEnteGov : uint8_t {
    tcgNenhum, tcgUniao, tcgEstados, tcgDistritoFederal, tcgMunicipios,
};
inline constexpr int TtpEnteGovCount = 5;

// tpOperGov
enum class TtpOperGov : uint8_t {
    togNenhum, togFornecimento, togRecebimentoPag,
};
inline constexpr int TtpOperGovCount = 3;

// CST of IBS/CBS
enum class TCSTIBSCBS : uint8_t {
    cstNenhum, cst000, cst010, cst011, cst200, cst220, cst221, cst222, cst400, cst410,
    cst510, cst515, cst550, cst620, cst800, cst810, cst811, cst820, cst830,
};
inline constexpr int TCSTIBSCBSCount = 19;

// cCredPres
enum class TcCredPres : uint8_t {
    cpNenhum, cp01, cp02, cp03, cp04, cp05, cp06, cp07, cp08, cp09, cp10, cp11, cp12,
    cp13,
};
inline constexpr int TcCredPresCount = 14;

// indAceitacao of an event answer
enum class TIndAceitacao : uint8_t {
    // Ordinals and codes agree, "0" and "1". An answer field left at {} therefore already says
    // "not accepted".
    iaNaoAceite, iaAceite,
};
inline constexpr int TIndAceitacaoCount = 2;
// Ordinal of any enumeration value (the position the code tables use).
template <typename E>
constexpr int Ord(E e) { return static_cast<int>(e); }

// Table converters. To code: the table entry at the value's ordinal; callers
// pass named values only (an ordinal outside the table gives the empty text).
// Try: exact match, letter case and blanks count; on failure the out value is
// left as the caller set it. Raising: Try, else EVUZoException
// "Valor string inválido para <tipo>: <código>".
QString TipoImpressaoToStr(TVUZoTipoImpressao v);

QString TipoAmbienteToStr(TVUZoTipoAmbiente v);
// The empty text has no entry in this table, so a missing environment returns false instead of
// falling back to production.
bool TryStrToTipoAmbiente(const QString &s, TVUZoTipoAmbiente &v);
TVUZoTipoAmbiente StrToTipoAmbiente(const QString &s);

QString ProcessoEmissaoToStr(TVUZoProcessoEmissao v);
QString IndicadorExToStr(TIndicadorEx v);
QString TipoNFeToStr(TTipoNFe v);
QString OrigemMercadoriaToStr(TOrigemMercadoria v);
// Several values give the same code, so the text alone does not lead back to the value: cst60 and
// cstRep60 both give "60".
QString CSTIcmsToCodigo(TCSTIcms v);
QString CSOSNIcmsToCodigo(TCSOSNIcms v);
// Suffix of the ICMSSN group that carries the CSOSN ("ICMSSN" + suffix).
QString CSOSNIcmsToGrupo(TCSOSNIcms v);
QString CSTPisToStr(TCSTPis v);
QString CSTCofinsToStr(TCSTCofins v);
QString tpIntegraToStr(TtpIntegra v);
QString indIEDestToStr(TindIEDest v);
QString RegTribISSQNToStr(TRegTribISSQN v);
QString indIncentivoToStr(TindIncentivo v);

QString tpEnteGovToStr(TtpEnteGov v);
// Empty text is a valid code here: it returns true and sets tcgNenhum. The same holds for
// tpOperGov, CSTIBSCBS and cCredPres, so true does not prove that something was informed.
bool TryStrTotpEnteGov(const QString &s, TtpEnteGov &v);
TtpEnteGov StrTotpEnteGov(const QString &s);

QString tpOperGovToStr(TtpOperGov v);
bool TryStrTotpOperGov(const QString &s, TtpOperGov &v);
TtpOperGov StrTotpOperGov(const QString &s);

QString CSTIBSCBSToStr(TCSTIBSCBS v);
// Codes keep their three digits: "000" gives cst000, while "0" is rejected.
bool TryStrToCSTIBSCBS(const QString &s, TCSTIBSCBS &v);
TCSTIBSCBS StrToCSTIBSCBS(const QString &s);

QString cCredPresToStr(TcCredPres v);
bool TryStrTocCredPres(const QString &s, TcCredPres &v);
// Codes keep their leading zero: "01" gives cp01 and "1" raises.
TcCredPres StrTocCredPres(const QString &s);

QString IndAceitacaoToStr(TIndAceitacao v);
bool TryStrToIndAceitacao(const QString &s, TIndAceitacao &v);
// Unlike the types with a "none" value, empty text raises here; check that the field is present
// before calling.
TIndAceitacao StrToIndAceitacao(const QString &s);
