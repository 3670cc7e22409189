// NF-e service layer codes: layouts, schemas, versions, model, event fields
// and the NF-e reading of event-type codes.
#include <gtest/gtest.h>

#include <cmath>

#include "fiscal/document/DFeConversao.h"
#include "fiscal/document/NFeServicos.h"
#include "ConvTabela.h"

using LO = TLayOut;
using SN = TSchemaNFe;
using EV = TVUZoTipoEvento;

TEST(NFeServicos, LayoutServiceKeysAndSchemas)
{
    // One row per layout, giving its service key and its schema. Three layouts share the key
    // "RecepcaoEvento", and the last three have an empty key together with schErro.
    const struct { LO lay; const char *servico; SN schema; } linhas[] = {
        {LO::LayNfeRecepcao, "NfeRecepcao", SN::schNfe},
        {LO::LayNfeRetRecepcao, "NfeRetRecepcao", SN::schconsReciNFe},
        {LO::LayNfeCancelamento, "NfeCancelamento", SN::schcancNFe},
        {LO::LayNfeInutilizacao, "NfeInutilizacao", SN::schInutNFe},
        {LO::LayNfeConsulta, "NfeConsultaProtocolo", SN::schconsSitNFe},
        {LO::LayNfeStatusServico, "NfeStatusServico", SN::schconsStatServ},
        {LO::LayNfeCadastro, "NfeConsultaCadastro", SN::schconsCad},
        {LO::LayNFeCCe, "RecepcaoEvento", SN::schenvEvento},
        {LO::LayNFeEvento, "RecepcaoEvento", SN::schenvEvento},
        {LO::LayNFeEventoAN, "RecepcaoEvento", SN::schenvEvento},
        {LO::LayNFeConsNFeDest, "NfeConsultaDest", SN::schconsNFeDest},
        {LO::LayNFeDownloadNFe, "NfeDownloadNF", SN::schdownloadNFe},
        {LO::LayNfeAutorizacao, "NfeAutorizacao", SN::schNfe},
        {LO::LayNfeRetAutorizacao, "NfeRetAutorizacao", SN::schretEnviNFe},
        {LO::LayAdministrarCSCNFCe, "AdministrarCSCNFCe", SN::schadmCscNFCe},
        {LO::LayDistDFeInt, "NFeDistribuicaoDFe", SN::schdistDFeInt},
        {LO::LayNFCeEPEC, "EventoEPEC", SN::scheventoEPEC},
        {LO::LayNFeURLQRCode, "", SN::schErro},
        {LO::LayURLConsultaNFe, "", SN::schErro},
        {LO::LayURLConsultaNFCe, "", SN::schErro}};
    // A layout added to the enumeration without a row stops the test here, before the loop can
    // pass over an incomplete table.
    ASSERT_EQ(std::size(linhas), size_t(TLayOutCount));
    for (const auto &l : linhas) {
        EXPECT_EQ(s(LayOutToServico(l.lay)), l.servico) << int(l.lay);
        EXPECT_EQ(LayOutToSchema(l.lay), l.schema) << int(l.lay);
        // The way back is checked only for keys that name a single layout. Empty keys and the
        // shared "RecepcaoEvento" cannot lead back to the row they came from.
        if (*l.servico && std::string(l.servico) != "RecepcaoEvento") {
            bool ok = false;
            EXPECT_EQ(ServicoToLayOut(ok, l.servico), l.lay);
            EXPECT_TRUE(ok);
        }
    }
    bool ok = false;
    // Of the three layouts sharing this key, the reader must settle on LayNFeEventoAN. LayNFeCCe
    // and LayNFeEvento therefore do not survive a round trip through the key.
    EXPECT_EQ(ServicoToLayOut(ok, "RecepcaoEvento"), LO::LayNFeEventoAN);
    EXPECT_TRUE(ok);
    // Service keys are matched without regard to letter case.
    EXPECT_EQ(ServicoToLayOut(ok, "nfeautorizacao"), LO::LayNfeAutorizacao);
    EXPECT_TRUE(ok);
    confereFalha<LO>("NfeQualquer", LO::LayNfeRecepcao, ServicoToLayOut);
    // Empty text is a failure on reading, even though three layouts write it. It falls back to
    // LayNfeRecepcao, the same value an unknown key gets.
    confereFalha<LO>("", LO::LayNfeRecepcao, ServicoToLayOut);

    // Follows the chain from layout to schema to printed name. The name is the enumerator without
    // its "sch" prefix and keeps the letter case of the rest, hence "consStatServ" but "Nfe".
    EXPECT_EQ(s(SchemaNFeToStr(LayOutToSchema(LO::LayNfeStatusServico))), "consStatServ");
    EXPECT_EQ(s(SchemaNFeToStr(SN::schNfe)), "Nfe");
    EXPECT_EQ(s(SchemaNFeToStr(SN::schErro)), "Erro");
    EXPECT_EQ(s(SchemaNFeToStr(SN::schAtualizacaoDataPrevisaoEntrega)), "AtualizacaoDataPrevisaoEntrega");
}

TEST(NFeServicos, EventSchemaNames)
{
    // The name is the letter e followed by the event code: schEnvCCe gives "e110110", and teCCe
    // has the code "110110" in NFeEventCodes. A new event needs matching digits in both lists.
    const std::vector<Linha<SN>> linhas{
        {SN::schCancGenerico, "e110001"}, {SN::schEnvCCe, "e110110"}, {SN::schcancNFe, "e110111"},
        {SN::schCancSubst, "e110112"}, {SN::schEnvEPEC, "e110140"}, {SN::schPedProrrog1, "e111500"},
        {SN::schPedProrrog2, "e111501"}, {SN::schCanPedProrrog1, "e111502"}, {SN::schCanPedProrrog2, "e111503"},
        {SN::schManifDestConfirmacao, "e210200"}, {SN::schManifDestCiencia, "e210210"},
        {SN::schManifDestDesconhecimento, "e210220"}, {SN::schManifDestOperNaoRealizada, "e210240"},
        {SN::schCompEntrega, "e110130"}, {SN::schCancCompEntrega, "e110131"},
        {SN::schAtorInteressadoNFe, "e110150"}, {SN::schInsucessoEntregaNFe, "e110192"},
        {SN::schCancInsucessoEntregaNFe, "e110193"}, {SN::schConcFinanceira, "e110750"},
        {SN::schCancConcFinanceira, "e110751"}, {SN::schPagIntegLibCredPresAdq, "e112110"},
        {SN::schImporALCZFM, "e112120"}, {SN::schPerecPerdaRouboFurtoTranspContratFornec, "e112130"},
        {SN::schFornecNaoRealizPagAntec, "e112140"}, {SN::schSolicApropCredPres, "e211110"},
        {SN::schDestItemConsPessoal, "e211120"}, {SN::schPerecPerdaRouboFurtoTranspContratAqu, "e211124"},
        {SN::schAceiteDebitoApuracaoNotaCredito, "e211128"}, {SN::schImobilizacaoItem, "e211130"},
        {SN::schSolicApropCredCombustivel, "e211140"}, {SN::schSolicApropCredBensServicos, "e211150"},
        {SN::schManifPedTransfCredIBSSucessao, "e212110"}, {SN::schManifPedTransfCredCBSSucessao, "e212120"},
        {SN::schAtualizacaoDataPrevisaoEntrega, "e112150"}};
    confereParaCodigo<SN>(linhas, SchemaEventoToStr);
    // Schemas without an event code of their own give empty text. That includes schenvEvento, the
    // schema of the three event layouts, so a caller has to expect an empty name.
    for (SN sem : {SN::schNfe, SN::schErro, SN::schenvEvento, SN::schEnvEventoCancNFe, SN::schEnvConfRecebto})
        EXPECT_EQ(s(SchemaEventoToStr(sem)), "");
}

TEST(NFeServicos, VersionsAndModel)
{
    using V = TnfeVersaoDF;
    const std::vector<Linha<V>> versoes{{V::ve200, "2.00"}, {V::ve300, "3.00"}, {V::ve310, "3.10"}, {V::ve400, "4.00"}};
    confereParaCodigo<V>(versoes, VersaoDFToStr);
    EXPECT_EQ(VersaoDFToDbl(V::ve200), 2);
    EXPECT_EQ(VersaoDFToDbl(V::ve300), 3);
    // The comparison is exact, with no tolerance, so the converter must return the very double
    // that the literal 3.1 stands for.
    EXPECT_EQ(VersaoDFToDbl(V::ve310), 3.1);
    EXPECT_EQ(VersaoDFToDbl(V::ve400), 4);
    // A value outside the enumeration gives 0 rather than an exception.
    EXPECT_EQ(VersaoDFToDbl(static_cast<V>(9)), 0);

    // Each version starts at its own number and runs up to the next: 3.05 is still ve300, 3.99
    // still ve310, and 5 stays at ve400. Anything below 3, even 0 or -1, ends up as ve200. The
    // nextafter row is the largest double below 3.1 and must give ve300, which pins the limit
    // without rounding.
    const struct { double n; V v; } faixas[] = {
        {4, V::ve400}, {5, V::ve400}, {3.1, V::ve310}, {3.99, V::ve310}, {3, V::ve300}, {3.05, V::ve300},
        {std::nextafter(3.1, 0.0), V::ve300}, {2, V::ve200}, {0, V::ve200}, {-1, V::ve200}};
    for (const auto &f : faixas) {
        bool ok = false;
        EXPECT_EQ(DblToVersaoDF(ok, f.n), f.v) << f.n;
        // Success is reported even for numbers that match no version exactly, such as 5 or -1, so
        // the flag does not tell whether the number was a real version.
        EXPECT_TRUE(ok);
    }
    // What a reader gets from the text "3.10".
    bool ok = false;
    // Parsing "3.10" gives the same double as the literal 3.1, which sits exactly on the limit. A
    // result one step lower would be read as ve300.
    EXPECT_EQ(DblToVersaoDF(ok, QString("3.10").toDouble()), V::ve310);

    EXPECT_EQ(s(ModeloDFToStr(TnfeModeloDF::moNFe)), "55");
    EXPECT_EQ(s(ModeloDFToStr(TnfeModeloDF::moNFCe)), "65");
    EXPECT_EQ(StrToModeloDF(ok, "65"), TnfeModeloDF::moNFCe);
    EXPECT_TRUE(ok);
    // "57" is outside the two models handled here, so it fails and leaves moNFe, the value that
    // "55" stands for.
    confereFalha<TnfeModeloDF>("57", TnfeModeloDF::moNFe, StrToModeloDF);
    EXPECT_EQ(s(ModeloDFToPrefixo(TnfeModeloDF::moNFCe)), "NFCe");
    EXPECT_EQ(s(ModeloDFToPrefixo(TnfeModeloDF::moNFe)), "NFe");
    // Only moNFCe has a prefix of its own; a value outside the enumeration gets "NFe" as well.
    EXPECT_EQ(s(ModeloDFToPrefixo(static_cast<TnfeModeloDF>(7))), "NFe");

    using Q = TnfeVersaoQrCode;
    confereParaCodigo<Q>({{Q::veqr000, "0"}, {Q::veqr100, "1"}, {Q::veqr200, "2"}, {Q::veqr300, "3"}},
                         VersaoQrCodeToStr);
    EXPECT_EQ(VersaoQrCodeToDbl(Q::veqr000), 0);
    EXPECT_EQ(VersaoQrCodeToDbl(Q::veqr100), 1);
    EXPECT_EQ(VersaoQrCodeToDbl(Q::veqr200), 2);
    EXPECT_EQ(VersaoQrCodeToDbl(Q::veqr300), 3);
}

TEST(NFeServicos, EventFieldCodes)
{
    using TA = TnfeTipoAutor;
    // The pairs are spelled out because the codes are neither continuous nor sorted: "4" and "7"
    // are absent, and "8" comes after "9".
    const std::vector<Linha<TA>> autor{{TA::taEmpresaEmitente, "1"}, {TA::taEmpresaDestinataria, "2"},
                                       {TA::taEmpresa, "3"}, {TA::taFisco, "5"}, {TA::taRFB, "6"},
                                       {TA::taOutros, "9"}, {TA::taEmpresaSucessora, "8"}};
    confereParaCodigo<TA>(autor, TipoAutorToStr);
    confereDoCodigo<TA>(autor, StrToTipoAutor);
    // "4" lies in the gap between "3" and "5" and falls back to taEmpresaEmitente, the value of
    // "1".
    confereFalha<TA>("4", TA::taEmpresaEmitente, StrToTipoAutor);

    // Empty text is a valid code here, meaning taNaoInformar, and reads back successfully.
    const std::vector<Linha<TAutorizacao>> aut{{TAutorizacao::taNaoPermite, "0"}, {TAutorizacao::taPermite, "1"},
                                               {TAutorizacao::taNaoInformar, ""}};
    confereParaCodigo<TAutorizacao>(aut, AutorizacaoToStr);
    confereDoCodigo<TAutorizacao>(aut, StrToAutorizacao);
    // An unknown code becomes taNaoPermite, not taNaoInformar, so bad input and missing input give
    // different values.
    confereFalha<TAutorizacao>("2", TAutorizacao::taNaoPermite, StrToAutorizacao);

    const std::vector<Linha<TtpMotivo>> mot{{TtpMotivo::tmNaoEncontrado, "1"}, {TtpMotivo::tmRecusa, "2"},
                                            {TtpMotivo::tmInexistente, "3"}, {TtpMotivo::tmOutro, "4"}};
    confereParaCodigo<TtpMotivo>(mot, TpMotivoToStr);
    confereDoCodigo<TtpMotivo>(mot, StrToTpMotivo);
    confereFalha<TtpMotivo>("5", TtpMotivo::tmNaoEncontrado, StrToTpMotivo);

    const std::vector<Linha<TnfeIndOperacao>> op{{TnfeIndOperacao::ioConsultaCSC, "1"},
                                                 {TnfeIndOperacao::ioNovoCSC, "2"},
                                                 {TnfeIndOperacao::ioRevogaCSC, "3"}};
    confereParaCodigo<TnfeIndOperacao>(op, IndOperacaoToStr);
    confereDoCodigo<TnfeIndOperacao>(op, StrToIndOperacao);
    // Codes start at "1", so "0" is refused and not taken as the first entry.
    confereFalha<TnfeIndOperacao>("0", TnfeIndOperacao::ioConsultaCSC, StrToIndOperacao);
}

TEST(NFeServicos, NFeEventCodes)
{
    // teNaoMapeado has a code of its own, "-99999", which reads successfully. The same value is
    // also the fallback for unknown codes, so only the flag separates the two cases.
    const std::vector<Linha<EV>> lista{
        {EV::teNaoMapeado, "-99999"}, {EV::teCCe, "110110"}, {EV::teCancelamento, "110111"},
        {EV::teCancSubst, "110112"}, {EV::teEPECNFe, "110140"}, {EV::tePedProrrog1, "111500"},
        {EV::tePedProrrog2, "111501"}, {EV::teCanPedProrrog1, "111502"}, {EV::teCanPedProrrog2, "111503"},
        {EV::teManifDestConfirmacao, "210200"}, {EV::teManifDestCiencia, "210210"},
        {EV::teManifDestDesconhecimento, "210220"}, {EV::teManifDestOperNaoRealizada, "210240"},
        {EV::teRegistroCTe, "610600"}, {EV::teMDFeAutorizadoComCTe, "610614"},
        {EV::teAverbacaoExportacao, "790700"}, {EV::teVistoriaSuframa, "990900"},
        {EV::teConfInternalizacao, "990910"}, {EV::teComprEntrega, "110180"},
        {EV::teRegPasAutMDFeComCte, "610554"}, {EV::teRegPasNfeProMDFe, "610510"},
        {EV::teCancelamentoMDFeAutComCTe, "610615"}, {EV::teMDFeAutorizado, "610610"},
        {EV::teComprEntregaNFe, "110130"}, {EV::teCancComprEntregaNFe, "110131"},
        {EV::teAtorInteressadoNFe, "110150"}, {EV::teComprEntregaCTe, "610130"},
        {EV::teCancComprEntregaCTe, "610131"}, {EV::teCTeCancelado, "610601"},
        {EV::teInsucessoEntregaNFe, "110192"}, {EV::teCancInsucessoEntregaNFe, "110193"},
        {EV::teRegPasNfeProMDFeCte, "610514"}, {EV::teRegistroPassagemNFe, "610500"},
        {EV::teConcFinanceira, "110750"}, {EV::teCancConcFinanceira, "110751"},
        {EV::teRegistroPassagemMDFe, "510630"}, {EV::teCancGenerico, "110001"},
        {EV::tePagIntegLibCredPresAdq, "112110"}, {EV::teImporALCZFM, "112120"},
        {EV::tePerecPerdaRouboFurtoTranspContratFornec, "112130"}, {EV::teFornecNaoRealizPagAntec, "112140"},
        {EV::teSolicApropCredPres, "211110"}, {EV::teDestItemConsPessoal, "211120"},
        {EV::tePerecPerdaRouboFurtoTranspContratAqu, "211124"},
        {EV::teAceiteDebitoApuracaoNotaCredito, "211128"}, {EV::teImobilizacaoItem, "211130"},
        {EV::teSolicApropCredCombustivel, "211140"}, {EV::teSolicApropCredBensServicos, "211150"},
        {EV::teManifPedTransfCredIBSSucessao, "212110"}, {EV::teManifPedTransfCredCBSSucessao, "212120"},
        {EV::teAtualizacaoDataPrevisaoEntrega, "112150"}};
    confereDoCodigo<EV>(lista, StrToTpEvento);
    // "110113" follows directly after the valid "110112", which shows that neighbouring codes are
    // not accepted by range or prefix.
    confereFalha<EV>("110113", EV::teNaoMapeado, StrToTpEvento);
    confereFalha<EV>("", EV::teNaoMapeado, StrToTpEvento);
    // Through the registry, as the readers call it.
    for (const auto &l : lista) {
        // The flag is declared anew for each row, so a success from an earlier row cannot hide a
        // lookup that never sets it.
        bool ok = false;
        // "nFe" selects the NF-e reading, which must agree with StrToTpEvento called directly,
        // including the "-99999" row. The test registers nothing itself, so the converter has to
        // be in the registry before this lookup runs.
        EXPECT_EQ(StrToTpEventoDFe(ok, l.codigo, "nFe"), l.valor);
        EXPECT_TRUE(ok);
    }
}
