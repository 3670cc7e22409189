/*
 * Gives typed names to the states, codes and kinds found in PIX records and declares, for every
 * enumeration but the last two, a pair of free functions: one from value to text, one from text to
 * value. A record would hold the typed value and use the pair at the edge, when JSON is written or
 * read. The enumerations are unscoped, so all their names share the global scope and convert to
 * int without a cast; the prefix on each name keeps equal words such as CRIADA apart.
 */
#pragma once
// Enumerations of the PIX API and their texts on the wire. Ordinal 0 of
// each is "none", whose text is empty. Reading a text trims it, upper-cases
// it and takes the first exact match; no match gives "none".

#include <QString>

enum TVUZoPIXStatusCobranca {
    stcNENHUM, stcATIVA, stcCONCLUIDA, stcREMOVIDA_PELO_USUARIO_RECEBEDOR, stcREMOVIDA_PELO_PSP
};
// The count to pass to pixini::getOrdinal includes the "none" member: here it is 4, so that
// ordinals 0 to 3 are accepted and 3 is maAGPSS. Adding a value means raising the count wherever
// it is passed.
enum TVUZoPIXModalidadeAgente { maNENHUM, maAGTEC, maAGTOT, maAGPSS };
enum TVUZoPIXStatusDevolucao { stdNENHUM, stdEM_PROCESSAMENTO, stdDEVOLVIDO, stdNAO_REALIZADO };
enum TVUZoPIXNaturezaDevolucao { ndNENHUMA, ndORIGINAL, ndRETIRADA };
enum TVUZoPIXTipoCobranca { tcoNenhuma, tcoCob, tcoCobV, tcoCobR };
enum TVUZoPIXPeriodicidade { perNENHUM, perSEMANAL, perMENSAL, perTRIMESTRAL, perSEMESTRAL, perANUAL };
enum TVUZoPIXStatusRecorrencia { strNENHUM, strCRIADA, strAPROVADA, strREJEITADA, strEXPIRADA, strCANCELADA };
enum TVUZoPIXRetentativa { rttNENHUM, rttNAO_PERMITE, rttPERMITE_3R_7D };
enum TVUZoPIXCodRejeicao { crjNENHUM, crjAP13, crjAP14 };
enum TVUZoPIXCodCancelamento {
    cclNENHUM, cclACCL, cclCPCL, cclDCSD, cclERSL, cclFRUD, cclPCFD, cclSLCR, cclSLDB
};
enum TVUZoPIXTipoTentativaCobranca { ttcNENHUM, ttcAGND, ttcNTAG, ttcRIFL };
enum TVUZoPIXSolicitante {
    sttNENHUM, sttPSP_PAGADOR, sttUSUARIO_PAGADOR, sttPSP_RECEBEDOR, sttUSUARIO_RECEBEDOR
};
enum TVUZoPIXJornada {
    jorNENHUM, jorJORNADA_1, jorJORNADA_2, jorJORNADA_3, jorJORNADA_4, jorAGUARDANDO_DEFINICAO
};
enum TVUZoPIXStatusSolicitacaoRecorrencia {
    ssrNENHUM, ssrCRIADA, ssrENVIADA, ssrRECEBIDA, ssrREJEITADA, ssrACEITA, ssrEXPIRADA, ssrCANCELADA
};
// The same word has different ordinals across the status enumerations: REJEITADA is 3 in
// strREJEITADA, 4 in ssrREJEITADA and 5 in srcREJEITADA. Casting one status type to another
// therefore changes its meaning.
enum TVUZoPIXStatusRegistroCobranca {
    srcNENHUM, srcCRIADA, srcATIVA, srcCONCLUIDA, srcEXPIRADA, srcREJEITADA, srcCANCELADA
};
enum TVUZoPIXTipoConta { ptcNENHUM, ptcCORRENTE, ptcPOUPANCA, ptcPAGAMENTO };
enum TVUZoPIXStatusTentativaCobranca {
    steNENHUM, steSOLICITADA, steAGENDADA, stePAGA, steCANCELADA, steREJEITADA, steEXPIRADA
};

// Ordinals rise with the version number, from ver200 at 2 to ver262 at 13, so a test such as "at
// least ver220" works with a plain comparison. A new version must go in at its numeric place to
// keep that true. verPropria is 1 and so compares as lower than every numbered version.
enum TVUZoPIXAPIVersion {
    verNenhuma, verPropria, ver200, ver210, ver211, ver212, ver220, ver221, ver222, ver230,
    ver250, ver260, ver261, ver262
};
enum TVUZoPIXTipoChave { tchNenhuma, tchEmail, tchCPF, tchCNPJ, tchCelular, tchAleatoria };

QString StatusCobrancaParaTexto(TVUZoPIXStatusCobranca value);
// Because an unknown text and an empty one both give stcNENHUM, the result alone does not tell
// them apart. A caller that needs the difference has to look at the text itself.
TVUZoPIXStatusCobranca TextoParaStatusCobranca(const QString &text);
QString ModalidadeAgenteParaTexto(TVUZoPIXModalidadeAgente value);
TVUZoPIXModalidadeAgente TextoParaModalidadeAgente(const QString &text);
QString StatusDevolucaoParaTexto(TVUZoPIXStatusDevolucao value);
TVUZoPIXStatusDevolucao TextoParaStatusDevolucao(const QString &text);
QString NaturezaDevolucaoParaTexto(TVUZoPIXNaturezaDevolucao value);
TVUZoPIXNaturezaDevolucao TextoParaNaturezaDevolucao(const QString &text);
// "cob", "cobv", "cobr" in lower case on the way out; read in any case.
QString TipoCobrancaParaTexto(TVUZoPIXTipoCobranca value);
TVUZoPIXTipoCobranca TextoParaTipoCobranca(const QString &text);
QString PeriodicidadeParaTexto(TVUZoPIXPeriodicidade value);
TVUZoPIXPeriodicidade TextoParaPeriodicidade(const QString &text);
QString StatusRecorrenciaParaTexto(TVUZoPIXStatusRecorrencia value);
TVUZoPIXStatusRecorrencia TextoParaStatusRecorrencia(const QString &text);
QString RetentativaParaTexto(TVUZoPIXRetentativa value);
TVUZoPIXRetentativa TextoParaRetentativa(const QString &text);
QString CodRejeicaoParaTexto(TVUZoPIXCodRejeicao value);
TVUZoPIXCodRejeicao TextoParaCodRejeicao(const QString &text);
QString CodCancelamentoParaTexto(TVUZoPIXCodCancelamento value);
TVUZoPIXCodCancelamento TextoParaCodCancelamento(const QString &text);
QString TipoTentativaCobrancaParaTexto(TVUZoPIXTipoTentativaCobranca value);
TVUZoPIXTipoTentativaCobranca TextoParaTipoTentativaCobranca(const QString &text);
QString SolicitanteParaTexto(TVUZoPIXSolicitante value);
TVUZoPIXSolicitante TextoParaSolicitante(const QString &text);
QString JornadaParaTexto(TVUZoPIXJornada value);
TVUZoPIXJornada TextoParaJornada(const QString &text);
QString StatusSolicitacaoRecorrenciaParaTexto(TVUZoPIXStatusSolicitacaoRecorrencia value);
TVUZoPIXStatusSolicitacaoRecorrencia TextoParaStatusSolicitacaoRecorrencia(const QString &text);
QString StatusRegistroCobrancaParaTexto(TVUZoPIXStatusRegistroCobranca value);
TVUZoPIXStatusRegistroCobranca TextoParaStatusRegistroCobranca(const QString &text);
QString TipoContaParaTexto(TVUZoPIXTipoConta value);
TVUZoPIXTipoConta TextoParaTipoConta(const QString &text);
QString StatusTentativaCobrancaParaTexto(TVUZoPIXStatusTentativaCobranca value);
TVUZoPIXStatusTentativaCobranca TextoParaStatusTentativaCobranca(const QString &text);
