#pragma once
// NF-e service layer vocabulary: web-service layouts and their keys, request
// and event schema names, layout and QR-code versions, document model, and the
// codes of the event fields. The code-to-value converters never raise: a code
// outside the list gives the list's first value with ok false.

#include <QString>

#include "fiscal/document/DFeEnums.h"

enum class TLayOut : uint8_t {
    LayNfeRecepcao, LayNfeRetRecepcao, LayNfeCancelamento, LayNfeInutilizacao, LayNfeConsulta,
    LayNfeStatusServico, LayNfeCadastro, LayNFeCCe, LayNFeEvento, LayNFeEventoAN,
    LayNFeConsNFeDest, LayNFeDownloadNFe, LayNfeAutorizacao, LayNfeRetAutorizacao,
    LayAdministrarCSCNFCe, LayDistDFeInt, LayNFCeEPEC, LayNFeURLQRCode, LayURLConsultaNFe,
    LayURLConsultaNFCe
};
inline constexpr int TLayOutCount = 20;

enum class TSchemaNFe : uint8_t {
    schErro, schNfe, schcancNFe, schInutNFe, schEnvCCe, schEnvEventoCancNFe, schEnvConfRecebto,
    schEnvEPEC, schconsReciNFe, schconsSitNFe, schconsStatServ, schconsCad, schenvEvento,
    schconsNFeDest, schdownloadNFe, schretEnviNFe, schadmCscNFCe, schdistDFeInt, scheventoEPEC,
    schCancSubst, schPedProrrog1, schPedProrrog2, schCanPedProrrog1, schCanPedProrrog2,
    schManifDestConfirmacao, schManifDestCiencia, schManifDestDesconhecimento,
    schManifDestOperNaoRealizada, schCompEntrega, schCancCompEntrega, schAtorInteressadoNFe,
    schInsucessoEntregaNFe, schCancInsucessoEntregaNFe, schConcFinanceira, schCancConcFinanceira,
    schCancGenerico, schPagIntegLibCredPresAdq, schImporALCZFM,
    schPerecPerdaRouboFurtoTranspContratFornec, schFornecNaoRealizPagAntec, schSolicApropCredPres,
    schDestItemConsPessoal, schPerecPerdaRouboFurtoTranspContratAqu,
    schAceiteDebitoApuracaoNotaCredito, schImobilizacaoItem, schSolicApropCredCombustivel,
    schSolicApropCredBensServicos, schManifPedTransfCredIBSSucessao,
    schManifPedTransfCredCBSSucessao, schAtualizacaoDataPrevisaoEntrega
};
inline constexpr int TSchemaNFeCount = 50;

enum class TnfeVersaoDF : uint8_t { ve200, ve300, ve310, ve400 };
enum class TnfeModeloDF : uint8_t { moNFe, moNFCe };
enum class TnfeVersaoQrCode : uint8_t { veqr000, veqr100, veqr200, veqr300 };
enum class TnfeTipoAutor : uint8_t {
    taEmpresaEmitente, taEmpresaDestinataria, taEmpresa, taFisco, taRFB, taOutros,
    taEmpresaSucessora
};
enum class TAutorizacao : uint8_t { taNaoPermite, taPermite, taNaoInformar };
enum class TtpMotivo : uint8_t { tmNaoEncontrado, tmRecusa, tmInexistente, tmOutro };
enum class TnfeIndOperacao : uint8_t { ioConsultaCSC, ioNovoCSC, ioRevogaCSC };
enum class TStatusVUZoNFe : uint8_t {
    stIdle, stNFeStatusServico, stNFeRecepcao, stNFeRetRecepcao, stNFeConsulta,
    stNFeCancelamento, stNFeInutilizacao, stNFeRecibo, stNFeCadastro, stNFeEmail, stNFeCCe,
    stNFeEvento, stConsNFeDest, stDownloadNFe, stAdmCSCNFCe, stDistDFeInt, stEnvioWebService
};
enum class TForcarGeracaoTag : uint8_t { fgtNunca, fgtSomenteProducao, fgtSomenteHomologacao, fgtSempre };

// Service key; "" for the three URL layouts. "RecepcaoEvento" reads as LayNFeEventoAN.
QString LayOutToServico(TLayOut v);
TLayOut ServicoToLayOut(bool &ok, const QString &s);
TSchemaNFe LayOutToSchema(TLayOut v);
// Schema base name: the value's name without "sch" ("consStatServ").
QString SchemaNFeToStr(TSchemaNFe v);
// Event request schema ("e110110"); "" for the non-event schemas.
QString SchemaEventoToStr(TSchemaNFe v);

QString VersaoDFToStr(TnfeVersaoDF v);
// Always ok: below 3 is 2.00, [3, 3.1) 3.00, [3.1, 4) 3.10, from 4 on 4.00.
TnfeVersaoDF DblToVersaoDF(bool &ok, double versao);
double VersaoDFToDbl(TnfeVersaoDF v);

QString ModeloDFToStr(TnfeModeloDF v);
TnfeModeloDF StrToModeloDF(bool &ok, const QString &s);
QString ModeloDFToPrefixo(TnfeModeloDF v);

QString VersaoQrCodeToStr(TnfeVersaoQrCode v);
double VersaoQrCodeToDbl(TnfeVersaoQrCode v);

QString TipoAutorToStr(TnfeTipoAutor v);
TnfeTipoAutor StrToTipoAutor(bool &ok, const QString &s);
QString AutorizacaoToStr(TAutorizacao v);
TAutorizacao StrToAutorizacao(bool &ok, const QString &s);
QString TpMotivoToStr(TtpMotivo v);
TtpMotivo StrToTpMotivo(bool &ok, const QString &s);
QString IndOperacaoToStr(TnfeIndOperacao v);
TnfeIndOperacao StrToIndOperacao(bool &ok, const QString &s);

// NF-e reading of an event-type code ("110112" is teCancSubst here). It is the
// converter registered under "NFe" for StrToTpEventoDFe.
TVUZoTipoEvento StrToTpEvento(bool &ok, const QString &s);
