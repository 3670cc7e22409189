/*
 * Translates the enums of the NFe services to and from codes, schema names and version numbers.
 * Many conversions use constant tables, each held by a function and built on its first call, and
 * the public functions merely forward to toStr or fromStr of the matching table. General schema
 * names sit instead in an array indexed by the enum value, so its order must follow the enum. A
 * switch leads from a layout to its schema, and a schema can have two text forms: a general name
 * and an event code.
 */
#include "fiscal/document/NFeServicos.h"

#include <iterator>

#include "fiscal/document/DFeConversao.h"

namespace {

// Table rows store enum values as int. The short cast keeps the rows readable and also serves
// scoped enums, which do not convert by themselves.
template <typename E>
constexpr int o(E e) { return static_cast<int>(e); }

using LO = TLayOut;
using SN = TSchemaNFe;
using EV = TVUZoTipoEvento;

// Three event layouts share the text RecepcaoEvento, so several enum values lead to one service
// name. The three URL layouts have no row here.
const TListaCodigos<LO> &lServico()
{
    // A static local is built once, on the first call, and C++ guarantees that this is done by a
    // single thread. It also avoids depending on the initialization order of globals in other
    // source files.
    static const TListaCodigos<LO> l{
        {"NfeRecepcao", o(LO::LayNfeRecepcao)},
        {"NfeRetRecepcao", o(LO::LayNfeRetRecepcao)},
        {"NfeCancelamento", o(LO::LayNfeCancelamento)},
        {"NfeInutilizacao", o(LO::LayNfeInutilizacao)},
        {"NfeConsultaProtocolo", o(LO::LayNfeConsulta)},
        {"NfeStatusServico", o(LO::LayNfeStatusServico)},
        {"NfeConsultaCadastro", o(LO::LayNfeCadastro)},
        {"RecepcaoEvento", o(LO::LayNFeCCe)},
        {"RecepcaoEvento", o(LO::LayNFeEvento)},
        {"RecepcaoEvento", o(LO::LayNFeEventoAN)},
        {"NfeConsultaDest", o(LO::LayNFeConsNFeDest)},
        {"NfeDownloadNF", o(LO::LayNFeDownloadNFe)},
        {"NfeAutorizacao", o(LO::LayNfeAutorizacao)},
        {"NfeRetAutorizacao", o(LO::LayNfeRetAutorizacao)},
        {"AdministrarCSCNFCe", o(LO::LayAdministrarCSCNFCe)},
        {"NFeDistribuicaoDFe", o(LO::LayDistDFeInt)},
        {"EventoEPEC", o(LO::LayNFCeEPEC)}};
    return l;
}

// Keys are the bare event codes as text. A new event that also has its own schema needs a row in
// lSchemaEvento too; some codes, such as 610600 and 110180, appear only here.
const TListaCodigos<TVUZoTipoEvento> &lTpEvento()
{
    // The first row gives the unmapped value a text of its own, distinct from the six-digit codes.
    static const TListaCodigos<TVUZoTipoEvento> l{
        {"-99999", o(EV::teNaoMapeado)},
        {"110110", o(EV::teCCe)},
        {"110111", o(EV::teCancelamento)},
        {"110112", o(EV::teCancSubst)},
        {"110140", o(EV::teEPECNFe)},
        {"111500", o(EV::tePedProrrog1)},
        {"111501", o(EV::tePedProrrog2)},
        {"111502", o(EV::teCanPedProrrog1)},
        {"111503", o(EV::teCanPedProrrog2)},
        {"210200", o(EV::teManifDestConfirmacao)},
        {"210210", o(EV::teManifDestCiencia)},
        {"210220", o(EV::teManifDestDesconhecimento)},
        {"210240", o(EV::teManifDestOperNaoRealizada)},
        {"610600", o(EV::teRegistroCTe)},
        {"610614", o(EV::teMDFeAutorizadoComCTe)},
        {"790700", o(EV::teAverbacaoExportacao)},
        {"990900", o(EV::teVistoriaSuframa)},
        {"990910", o(EV::teConfInternalizacao)},
        {"110180", o(EV::teComprEntrega)},
        {"610554", o(EV::teRegPasAutMDFeComCte)},
        {"610510", o(EV::teRegPasNfeProMDFe)},
        {"610615", o(EV::teCancelamentoMDFeAutComCTe)},
        {"610610", o(EV::teMDFeAutorizado)},
        {"110130", o(EV::teComprEntregaNFe)},
        {"110131", o(EV::teCancComprEntregaNFe)},
        {"110150", o(EV::teAtorInteressadoNFe)},
        {"610130", o(EV::teComprEntregaCTe)},
        {"610131", o(EV::teCancComprEntregaCTe)},
        {"610601", o(EV::teCTeCancelado)},
        {"110192", o(EV::teInsucessoEntregaNFe)},
        {"110193", o(EV::teCancInsucessoEntregaNFe)},
        {"610514", o(EV::teRegPasNfeProMDFeCte)},
        {"610500", o(EV::teRegistroPassagemNFe)},
        {"110750", o(EV::teConcFinanceira)},
        {"110751", o(EV::teCancConcFinanceira)},
        {"510630", o(EV::teRegistroPassagemMDFe)},
        {"110001", o(EV::teCancGenerico)},
        {"112110", o(EV::tePagIntegLibCredPresAdq)},
        {"112120", o(EV::teImporALCZFM)},
        {"112130", o(EV::tePerecPerdaRouboFurtoTranspContratFornec)},
        {"112140", o(EV::teFornecNaoRealizPagAntec)},
        {"211110", o(EV::teSolicApropCredPres)},
        {"211120", o(EV::teDestItemConsPessoal)},
        {"211124", o(EV::tePerecPerdaRouboFurtoTranspContratAqu)},
        {"211128", o(EV::teAceiteDebitoApuracaoNotaCredito)},
        {"211130", o(EV::teImobilizacaoItem)},
        {"211140", o(EV::teSolicApropCredCombustivel)},
        {"211150", o(EV::teSolicApropCredBensServicos)},
        {"212110", o(EV::teManifPedTransfCredIBSSucessao)},
        {"212120", o(EV::teManifPedTransfCredCBSSucessao)},
        {"112150", o(EV::teAtualizacaoDataPrevisaoEntrega)},
    };
    return l;
}

// Each key is the letter e followed by a code that also appears in lTpEvento: event 110110
// corresponds to e110110 and schEnvCCe. Schemas that do not belong to a single event, such as
// schconsCad, have no row.
const TListaCodigos<TSchemaNFe> &lSchemaEvento()
{
    static const TListaCodigos<TSchemaNFe> l{
        {"e110001", o(SN::schCancGenerico)},
        {"e110110", o(SN::schEnvCCe)},
        {"e110111", o(SN::schcancNFe)},
        {"e110112", o(SN::schCancSubst)},
        {"e110140", o(SN::schEnvEPEC)},
        {"e111500", o(SN::schPedProrrog1)},
        {"e111501", o(SN::schPedProrrog2)},
        {"e111502", o(SN::schCanPedProrrog1)},
        {"e111503", o(SN::schCanPedProrrog2)},
        {"e210200", o(SN::schManifDestConfirmacao)},
        {"e210210", o(SN::schManifDestCiencia)},
        {"e210220", o(SN::schManifDestDesconhecimento)},
        {"e210240", o(SN::schManifDestOperNaoRealizada)},
        {"e110130", o(SN::schCompEntrega)},
        {"e110131", o(SN::schCancCompEntrega)},
        {"e110150", o(SN::schAtorInteressadoNFe)},
        {"e110192", o(SN::schInsucessoEntregaNFe)},
        {"e110193", o(SN::schCancInsucessoEntregaNFe)},
        {"e110750", o(SN::schConcFinanceira)},
        {"e110751", o(SN::schCancConcFinanceira)},
        {"e112110", o(SN::schPagIntegLibCredPresAdq)},
        {"e112120", o(SN::schImporALCZFM)},
        {"e112130", o(SN::schPerecPerdaRouboFurtoTranspContratFornec)},
        {"e112140", o(SN::schFornecNaoRealizPagAntec)},
        {"e211110", o(SN::schSolicApropCredPres)},
        {"e211120", o(SN::schDestItemConsPessoal)},
        {"e211124", o(SN::schPerecPerdaRouboFurtoTranspContratAqu)},
        {"e211128", o(SN::schAceiteDebitoApuracaoNotaCredito)},
        {"e211130", o(SN::schImobilizacaoItem)},
        {"e211140", o(SN::schSolicApropCredCombustivel)},
        {"e211150", o(SN::schSolicApropCredBensServicos)},
        {"e212110", o(SN::schManifPedTransfCredIBSSucessao)},
        {"e212120", o(SN::schManifPedTransfCredCBSSucessao)},
        {"e112150", o(SN::schAtualizacaoDataPrevisaoEntrega)},
    };
    return l;
}

// The position of each name must equal the numeric value of its enumerator, because SchemaNFeToStr
// indexes the array directly. Each name also keeps the three-letter sch prefix, which that
// function cuts off.
constexpr const char *kSchemaNFe[] = {
    "schErro",
    "schNfe",
    "schcancNFe",
    "schInutNFe",
    "schEnvCCe",
    "schEnvEventoCancNFe",
    "schEnvConfRecebto",
    "schEnvEPEC",
    "schconsReciNFe",
    "schconsSitNFe",
    "schconsStatServ",
    "schconsCad",
    "schenvEvento",
    "schconsNFeDest",
    "schdownloadNFe",
    "schretEnviNFe",
    "schadmCscNFCe",
    "schdistDFeInt",
    "scheventoEPEC",
    "schCancSubst",
    "schPedProrrog1",
    "schPedProrrog2",
    "schCanPedProrrog1",
    "schCanPedProrrog2",
    "schManifDestConfirmacao",
    "schManifDestCiencia",
    "schManifDestDesconhecimento",
    "schManifDestOperNaoRealizada",
    "schCompEntrega",
    "schCancCompEntrega",
    "schAtorInteressadoNFe",
    "schInsucessoEntregaNFe",
    "schCancInsucessoEntregaNFe",
    "schConcFinanceira",
    "schCancConcFinanceira",
    "schCancGenerico",
    "schPagIntegLibCredPresAdq",
    "schImporALCZFM",
    "schPerecPerdaRouboFurtoTranspContratFornec",
    "schFornecNaoRealizPagAntec",
    "schSolicApropCredPres",
    "schDestItemConsPessoal",
    "schPerecPerdaRouboFurtoTranspContratAqu",
    "schAceiteDebitoApuracaoNotaCredito",
    "schImobilizacaoItem",
    "schSolicApropCredCombustivel",
    "schSolicApropCredBensServicos",
    "schManifPedTransfCredIBSSucessao",
    "schManifPedTransfCredCBSSucessao",
    "schAtualizacaoDataPrevisaoEntrega",
};
// The array takes its size from its entries, so an enumerator counted in TSchemaNFeCount but not
// named here stops the build. Only the number is compared; keeping the order right is up to
// whoever edits the list.
static_assert(std::size(kSchemaNFe) == TSchemaNFeCount);
// Used only to write a version as text, with two decimals. The way back starts from a number, in
// DblToVersaoDF.
const TListaCodigos<TnfeVersaoDF> &lVersaoDF()
{
    static const TListaCodigos<TnfeVersaoDF> l{{"2.00", o(TnfeVersaoDF::ve200)},
                                               {"3.00", o(TnfeVersaoDF::ve300)},
                                               {"3.10", o(TnfeVersaoDF::ve310)},
                                               {"4.00", o(TnfeVersaoDF::ve400)}};
    return l;
}

const TListaCodigos<TnfeModeloDF> &lModeloDF()
{
    static const TListaCodigos<TnfeModeloDF> l{{"55", o(TnfeModeloDF::moNFe)},
                                               {"65", o(TnfeModeloDF::moNFCe)}};
    return l;
}

const TListaCodigos<TnfeVersaoQrCode> &lVersaoQrCode()
{
    static const TListaCodigos<TnfeVersaoQrCode> l{{"0", o(TnfeVersaoQrCode::veqr000)},
                                                   {"1", o(TnfeVersaoQrCode::veqr100)},
                                                   {"2", o(TnfeVersaoQrCode::veqr200)},
                                                   {"3", o(TnfeVersaoQrCode::veqr300)}};
    return l;
}

// The codes are not consecutive: 4 and 7 are not used, so a code cannot be computed from a
// position and has to be looked up.
const TListaCodigos<TnfeTipoAutor> &lTipoAutor()
{
    using T = TnfeTipoAutor;
    static const TListaCodigos<T> l{{"1", o(T::taEmpresaEmitente)}, {"2", o(T::taEmpresaDestinataria)},
                                    {"3", o(T::taEmpresa)},         {"5", o(T::taFisco)},
                                    {"6", o(T::taRFB)},             {"9", o(T::taOutros)},
                                    {"8", o(T::taEmpresaSucessora)}};
    return l;
}

// The third row keeps "not informed" apart from the answers 0 and 1, so a bool could not replace
// this enum.
const TListaCodigos<TAutorizacao> &lAutorizacao()
{
    static const TListaCodigos<TAutorizacao> l{{"0", o(TAutorizacao::taNaoPermite)},
                                               {"1", o(TAutorizacao::taPermite)},
                                               {"", o(TAutorizacao::taNaoInformar)}};
    return l;
}

const TListaCodigos<TtpMotivo> &lTpMotivo()
{
    static const TListaCodigos<TtpMotivo> l{{"1", o(TtpMotivo::tmNaoEncontrado)},
                                            {"2", o(TtpMotivo::tmRecusa)},
                                            {"3", o(TtpMotivo::tmInexistente)},
                                            {"4", o(TtpMotivo::tmOutro)}};
    return l;
}

const TListaCodigos<TnfeIndOperacao> &lIndOperacao()
{
    static const TListaCodigos<TnfeIndOperacao> l{{"1", o(TnfeIndOperacao::ioConsultaCSC)},
                                                  {"2", o(TnfeIndOperacao::ioNovoCSC)},
                                                  {"3", o(TnfeIndOperacao::ioRevogaCSC)}};
    return l;
}

} // namespace

QString LayOutToServico(TLayOut v) { return lServico().toStr(v); }
// Not a full inverse of LayOutToServico: the text RecepcaoEvento belongs to three layouts, and a
// single call can return only one of them. Code that must tell the event layouts apart has to keep
// the enum value.
TLayOut ServicoToLayOut(bool &ok, const QString &s) { return lServico().fromStr(ok, s); }

// Several layouts may share a schema, so the layout cannot be recovered from the result. For
// example, LayNfeRetAutorizacao gives schretEnviNFe, which SchemaNFeToStr then writes as
// retEnviNFe.
TSchemaNFe LayOutToSchema(TLayOut v)
{
    switch (v) {
    case LO::LayNfeRecepcao:
    case LO::LayNfeAutorizacao: return SN::schNfe;
    case LO::LayNfeRetRecepcao: return SN::schconsReciNFe;
    case LO::LayNfeCancelamento: return SN::schcancNFe;
    case LO::LayNfeInutilizacao: return SN::schInutNFe;
    case LO::LayNfeConsulta: return SN::schconsSitNFe;
    case LO::LayNfeStatusServico: return SN::schconsStatServ;
    case LO::LayNfeCadastro: return SN::schconsCad;
    case LO::LayNFeCCe:
    case LO::LayNFeEvento:
    // All event layouts share one general schema, whatever the event is. The schema of a
    // particular event is named through SchemaEventoToStr instead.
    case LO::LayNFeEventoAN: return SN::schenvEvento;
    case LO::LayNFeConsNFeDest: return SN::schconsNFeDest;
    case LO::LayNFeDownloadNFe: return SN::schdownloadNFe;
    case LO::LayNfeRetAutorizacao: return SN::schretEnviNFe;
    case LO::LayAdministrarCSCNFCe: return SN::schadmCscNFCe;
    case LO::LayDistDFeInt: return SN::schdistDFeInt;
    case LO::LayNFCeEPEC: return SN::scheventoEPEC;
    // The URL layouts have no schema and end in schErro. They are listed rather than covered by a
    // default label, so compilers that check switches over enums can warn when a new layout is not
    // handled.
    case LO::LayNFeURLQRCode:
    case LO::LayURLConsultaNFe:
    case LO::LayURLConsultaNFCe: break;
    }
    // Also reached by a value outside the enumerators, so callers must be ready for schErro.
    return SN::schErro;
}

QString SchemaNFeToStr(TSchemaNFe v)
{
    const int i = o(v);
    // A value at or beyond the count yields a null string instead of a read past the end of the
    // array.
    if (i >= TSchemaNFeCount)
        return QString();
    // Skips the sch prefix: schconsSitNFe becomes consSitNFe. The rest keeps its case, so
    // schEnvCCe becomes EnvCCe.
    return QString::fromLatin1(kSchemaNFe[i]).mid(3);
}

// Gives the event form of a schema: schEnvCCe becomes e110110 here, but EnvCCe in SchemaNFeToStr.
QString SchemaEventoToStr(TSchemaNFe v) { return lSchemaEvento().toStr(v); }

QString VersaoDFToStr(TnfeVersaoDF v) { return lVersaoDF().toStr(v); }

// Maps ranges, not exact values, and ok is true for any input. Each version covers the numbers
// from its own value up to the next one: 3.05 gives ve300, 1 gives ve200 and 5 gives ve400.
TnfeVersaoDF DblToVersaoDF(bool &ok, double versao)
{
    ok = true;
    // Bounds compared in extended precision, so 3.1 read as a double is 3.10.
    const long double d = versao;
    // The tests must stay in ascending order, since each relies on the previous ones having
    // excluded the lower versions.
    if (d < 3.0L)
        return TnfeVersaoDF::ve200;
    if (d < 3.1L)
        return TnfeVersaoDF::ve300;
    if (d < 4.0L)
        return TnfeVersaoDF::ve310;
    return TnfeVersaoDF::ve400;
}

// Each result lies on the lower bound of its range in DblToVersaoDF, or below the first bound for
// ve200, so converting there and back returns the same version.
double VersaoDFToDbl(TnfeVersaoDF v)
{
    switch (v) {
    case TnfeVersaoDF::ve200: return 2;
    case TnfeVersaoDF::ve300: return 3;
    case TnfeVersaoDF::ve310: return 3.1;
    case TnfeVersaoDF::ve400: return 4;
    }
    // Reached only by a value outside the four enumerators; no known version maps to 0.
    return 0;
}

QString ModeloDFToStr(TnfeModeloDF v) { return lModeloDF().toStr(v); }
TnfeModeloDF StrToModeloDF(bool &ok, const QString &s) { return lModeloDF().fromStr(ok, s); }
// Anything other than moNFCe gets the NFe prefix, so a model added later would be treated as NFe
// until it is handled here.
QString ModeloDFToPrefixo(TnfeModeloDF v)
{
    return v == TnfeModeloDF::moNFCe ? QStringLiteral("NFCe") : QStringLiteral("NFe");
}

QString VersaoQrCodeToStr(TnfeVersaoQrCode v) { return lVersaoQrCode().toStr(v); }
// The result 0 stands both for veqr000 and for a value outside the enum, so it cannot tell the two
// apart.
double VersaoQrCodeToDbl(TnfeVersaoQrCode v)
{
    switch (v) {
    case TnfeVersaoQrCode::veqr100: return 1;
    case TnfeVersaoQrCode::veqr200: return 2;
    case TnfeVersaoQrCode::veqr300: return 3;
    case TnfeVersaoQrCode::veqr000: break;
    }
    return 0;
}

QString TipoAutorToStr(TnfeTipoAutor v) { return lTipoAutor().toStr(v); }
TnfeTipoAutor StrToTipoAutor(bool &ok, const QString &s) { return lTipoAutor().fromStr(ok, s); }
QString AutorizacaoToStr(TAutorizacao v) { return lAutorizacao().toStr(v); }
TAutorizacao StrToAutorizacao(bool &ok, const QString &s) { return lAutorizacao().fromStr(ok, s); }
QString TpMotivoToStr(TtpMotivo v) { return lTpMotivo().toStr(v); }
TtpMotivo StrToTpMotivo(bool &ok, const QString &s) { return lTpMotivo().fromStr(ok, s); }
QString IndOperacaoToStr(TnfeIndOperacao v) { return lIndOperacao().toStr(v); }
TnfeIndOperacao StrToIndOperacao(bool &ok, const QString &s) { return lIndOperacao().fromStr(ok, s); }

// Expects the bare code, without the e used in schema keys: 110111 gives teCancelamento. Callers
// need to look at ok as well as the result, as with the other functions here that read text.
TVUZoTipoEvento StrToTpEvento(bool &ok, const QString &s) { return lTpEvento().fromStr(ok, s); }
