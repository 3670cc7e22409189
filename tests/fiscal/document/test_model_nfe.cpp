// Document model: start values, nested groups present from construction,
// owning lists, and a fill-clear-destroy run under the sanitizers.
#include <gtest/gtest.h>

#include "fiscal/document/NFeModelo.h"

// Nothing is assigned before the checks, so they fix what construction alone leaves in the
// document. Nested groups are read directly, without creating them first; a group held by a
// pointer that is filled later would break this use.
TEST(NFeModelo, DocumentStartValues)
{
    TNFe nfe;
    // Emit and Dest start at Brazil, code 1058 with its name, while Retirada and Entrega start at
    // code 0. The address groups therefore cannot all take the same start values; giving Retirada
    // the code 1058 would make an unused group look filled.
    EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe.Emit.EnderEmit.xPais.toStdString(), "BRASIL");
    EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1058);
    EXPECT_EQ(nfe.Dest.EnderDest.xPais.toStdString(), "BRASIL");
    EXPECT_EQ(nfe.Retirada.cPais, 0);
    EXPECT_TRUE(nfe.Retirada.xPais.isEmpty());
    EXPECT_EQ(nfe.Entrega.cPais, 0);
    EXPECT_EQ(nfe.Emit.CRT, TnfeCRT::crtRegimeNormal);
    EXPECT_EQ(nfe.infNFe.Versao, 0.0);
    EXPECT_TRUE(nfe.infNFe.ID.isEmpty());

    // Enumerations at their first values, numbers at 0, dates "not given".
    EXPECT_EQ(nfe.Ide.indPag, TnfeIndicadorPagamento::ipVista);
    EXPECT_EQ(nfe.Ide.tpNF, TTipoNFe::tnEntrada);
    EXPECT_EQ(nfe.Ide.tpEmis, TVUZoTipoEmissao::teNormal);
    EXPECT_EQ(nfe.Ide.tpAmb, TVUZoTipoAmbiente::taProducao);
    // From here on several enumerations have an explicit Nenhum value and must start there. tpNF,
    // tpEmis and tpAmb have already started at an ordinary choice, so for those three an untouched
    // field cannot be told from a chosen one.
    EXPECT_EQ(nfe.Ide.tpNFDebito, TtpNFDebito::tdNenhum);
    EXPECT_EQ(nfe.Ide.tpNFCredito, TtpNFCredito::tcNenhum);
    EXPECT_EQ(nfe.Ide.indIntermed, TindIntermed::iiSemOperacao);
    EXPECT_EQ(nfe.Ide.gCompraGov.tpEnteGov, TtpEnteGov::tcgNenhum);
    EXPECT_EQ(nfe.Ide.gCompraGov.tpOperGov, TtpOperGov::togNenhum);
    EXPECT_EQ(nfe.Ide.dEmi, 0.0);
    EXPECT_EQ(nfe.Ide.dhCont, 0.0);
    EXPECT_EQ(nfe.Ide.nNF, 0);
    EXPECT_EQ(nfe.Dest.indIEDest, TindIEDest::inContribuinte);
    EXPECT_EQ(nfe.agropecuario.guiaTransito.tpGuia, TtpGuia::tpgNenhum);
    EXPECT_EQ(nfe.Avulsa.vDAR, Currency());

    // Totals, transport, payments.
    EXPECT_EQ(nfe.pag.vTroco, Currency());
    EXPECT_EQ(nfe.Transp.modFrete, TnfeModalidadeFrete::mfContaEmitente);
    EXPECT_EQ(nfe.Total.ISSQNtot.cRegTrib, TRegTribISSQN::RTISSMicroempresaMunicipal);
    // vNFTot, vIS and vIBSUF are compared with a floating 0.0 and vNF with Currency(), so the
    // totals mix two representations of an amount. Check which one a field uses before copying a
    // value between groups.
    EXPECT_EQ(nfe.Total.vNFTot, 0.0);
    EXPECT_EQ(nfe.Total.ICMSTot.vNF, Currency());
    EXPECT_EQ(nfe.Total.ISTot.vIS, 0.0);
    EXPECT_EQ(nfe.Total.IBSCBSTot.gIBS.gIBSUFTot.vIBSUF, 0.0);

    // Every list starts empty.
    EXPECT_EQ(nfe.autXML.Count(), 0);
    EXPECT_EQ(nfe.Det.Count(), 0);
    EXPECT_EQ(nfe.pag.Count(), 0);
    EXPECT_EQ(nfe.Ide.NFref.Count(), 0);
    EXPECT_EQ(nfe.Ide.gPagAntecipado.Count(), 0);
    EXPECT_EQ(nfe.Transp.Vol.Count(), 0);
    EXPECT_EQ(nfe.Transp.Reboque.Count(), 0);
    EXPECT_EQ(nfe.Cobr.Dup.Count(), 0);
    EXPECT_EQ(nfe.InfAdic.obsCont.Count(), 0);
    EXPECT_EQ(nfe.InfAdic.obsFisco.Count(), 0);
    EXPECT_EQ(nfe.InfAdic.procRef.Count(), 0);
    EXPECT_EQ(nfe.agropecuario.defensivo.Count(), 0);
    EXPECT_EQ(nfe.cana.fordia.Count(), 0);
    EXPECT_EQ(nfe.cana.deduc.Count(), 0);
}

TEST(NFeModelo, NewItemAndPaymentStartValues)
{
    TNFe nfe;
    // Add returns a reference to the element the list holds, not a copy, so writes through det
    // change the document itself.
    TDetCollectionItem &det = nfe.Det.Add();
    EXPECT_EQ(det.Prod.indEscala, TnfeIndEscala::ieNenhum);
    EXPECT_EQ(det.Prod.IndTot, TnfeIndicadorTotal::itSomaTotalNFe);
    EXPECT_EQ(det.Prod.indBemMovelUsado, TIndicadorEx::tieNenhum);
    EXPECT_EQ(det.Prod.tpCredPresIBSZFM, TTpCredPresIBSZFM::tcpNenhum);
    // ICMS starts with both CST and CSOSN at their empty values. IPI, PIS and COFINS below start
    // at a real code instead (ipi00, pis01, cof01), so testing the code does not show whether
    // those three were filled.
    EXPECT_EQ(det.Imposto.ICMS.CST, TCSTIcms::cstVazio);
    EXPECT_EQ(det.Imposto.ICMS.CSOSN, TCSOSNIcms::csosnVazio);
    EXPECT_EQ(det.Imposto.ICMS.orig, TOrigemMercadoria::oeNacional);
    EXPECT_EQ(det.Imposto.ICMS.indDeduzDeson, TIndicadorEx::tieNenhum);
    EXPECT_EQ(det.Imposto.ICMS.modBCST, TnfeDeterminacaoBaseIcmsST::dbisPrecoTabelado);
    EXPECT_EQ(det.Imposto.ICMS.motDesICMS, TnfeMotivoDesoneracaoICMS::mdiTaxi);
    EXPECT_EQ(det.Imposto.IPI.CST, TnfeCstIpi::ipi00);
    EXPECT_EQ(det.Imposto.PIS.CST, TCSTPis::pis01);
    EXPECT_EQ(det.Imposto.COFINS.CST, TCSTCofins::cof01);
    EXPECT_EQ(det.Imposto.IBSCBS.CST, TCSTIBSCBS::cstNenhum);
    EXPECT_EQ(det.Imposto.IBSCBS.indDoacao, TIndicadorEx::tieNenhum);
    EXPECT_EQ(det.Imposto.ISel.CSTIS, TCSTIS::cstisNenhum);
    EXPECT_EQ(det.Imposto.IBSCBS.gCredPresOper.cCredPres, TcCredPres::cpNenhum);
    EXPECT_EQ(det.Imposto.IBSCBS.gCredPresIBSZFM.tpCredPresIBSZFM, TTpCredPresIBSZFM::tcpNenhum);
    EXPECT_EQ(det.Imposto.IBSCBS.gIBSCBS.gIBSUF.gDif.pDif, 0.0);
    EXPECT_EQ(det.Imposto.IBSCBS.gAjusteCompet.competApur, 0.0);
    EXPECT_EQ(det.Prod.comb.CIDE.vCIDE, Currency());
    EXPECT_EQ(det.DFeReferenciado.nItem, 0);
    EXPECT_EQ(det.vItem, Currency());

    // The item's and the totals' credit reversals are distinct objects.
    det.Imposto.IBSCBS.gEstornoCred.vIBSEstCred = 1.5;
    EXPECT_EQ(nfe.Total.IBSCBSTot.gEstornoCred.vIBSEstCred, 0.0);

    TpagCollectionItem &p = nfe.pag.Add();
    // The same enumeration starts at ipVista in nfe.Ide.indPag but at ipNenhum here. The start
    // value belongs to the owner of the field, not to the type, so changing it in one place must
    // not change the other.
    EXPECT_EQ(p.indPag, TnfeIndicadorPagamento::ipNenhum);
    // tBand starts at 255, a value without a text: the conversion returns an empty string for it
    // and does not fail, so a payment without a brand can be converted without a check beforehand.
    EXPECT_EQ(static_cast<int>(p.tBand), 255);
    EXPECT_EQ(BandeiraCartaoToStr(p.tBand).toStdString(), "");
    EXPECT_EQ(p.tPag, TnfeFormaPagamento::fpDinheiro);
    EXPECT_EQ(p.tpIntegra, TtpIntegra::tiNaoInformado);
    EXPECT_EQ(p.dPag, 0.0);
}

TEST(NFeModelo, PlainPropertiesKeepWhatIsStored)
{
    TNFe nfe;
    TDetCollectionItem &det = nfe.Det.New();
    det.Prod.CFOP = "5102";
    EXPECT_EQ(det.Prod.CFOP.toStdString(), "5102");
    // The second assignment replaces "5102" with "5.102" and the point stays. Storing neither
    // strips nor checks the code, so any normalizing has to happen elsewhere.
    det.Prod.CFOP = "5.102";
    EXPECT_EQ(det.Prod.CFOP.toStdString(), "5.102");
    nfe.Total.vNFTot = 10.1;
    // Raw units are ten-thousandths, so 101000 is 10.1000, the same amount as the floating 10.1
    // above. Each is read back in its own representation, with no rounding between them.
    nfe.Total.ICMSTot.vNF = Currency::fromRaw(101000);
    EXPECT_EQ(nfe.Total.vNFTot, 10.1);
    EXPECT_EQ(nfe.Total.ICMSTot.vNF.raw(), 101000);
}

TEST(NFeModelo, CollectionsOwnTheirItems)
{
    TNFe nfe;
    TautXMLCollectionItem &a = nfe.autXML.Add();
    a.CNPJCPF = "11222333000181";
    TautXMLCollectionItem &b = nfe.autXML.Add();
    b.CNPJCPF = "12345678909";
    EXPECT_NE(&a, &b);
    EXPECT_EQ(nfe.autXML.Count(), 2);
    // The first value was stored before the second Add, so reading it here shows that growing the
    // list keeps the earlier items. Items(i) and the bracket form reach the same elements.
    EXPECT_EQ(nfe.autXML.Items(0).CNPJCPF.toStdString(), "11222333000181");
    EXPECT_EQ(nfe.autXML[1].CNPJCPF.toStdString(), "12345678909");
    // With two items the valid indexes are 0 and 1. The first index past the end and a negative
    // one both throw, so a negative value must not be converted to some large or wrapped position.
    EXPECT_THROW(nfe.autXML.Items(2), std::out_of_range);
    EXPECT_THROW(nfe.autXML.Items(-1), std::out_of_range);
    nfe.autXML.Clear();
    EXPECT_EQ(nfe.autXML.Count(), 0);

    nfe.pag.vTroco = Currency::fromInt(5);
    nfe.pag.Add().vPag = Currency::fromInt(20);
    // pag is a list that also carries vTroco. Clear takes the payments from 1 to 0 and leaves
    // vTroco at 5, so code that reuses a document has to reset the change itself.
    nfe.pag.Clear();
    EXPECT_EQ(nfe.pag.Count(), 0);
    EXPECT_EQ(nfe.pag.vTroco, Currency::fromInt(5));

    // Nested objects of a new referenced document exist at once.
    TNFrefCollectionItem &ref = nfe.Ide.NFref.New();
    ref.RefNF.nNF = 12;
    ref.RefECF.modelo = TnfeECFModRef::ECFModRef2D;
    ref.RefNFP.modelo = "04";
    EXPECT_EQ(nfe.Ide.NFref[0].RefNF.nNF, 12);

    int n = 0;
    // The counter shows that the loop body ran: over an empty range the check inside would never
    // execute and the test would pass without looking at anything.
    for (auto &r : nfe.Ide.NFref) {
        EXPECT_EQ(r.RefECF.modelo, TnfeECFModRef::ECFModRef2D);
        ++n;
    }
    EXPECT_EQ(n, 1);
}

// Fills every list of the document with two entries (sub-lists too), clears
// them and then frees the document: the sanitizers catch leaks and double frees.
TEST(NFeModelo, FillClearDestroy)
{
    // Held by pointer so that the destruction happens at the reset() below, inside the test, while
    // some lists are still full.
    auto nfe = std::make_unique<TNFe>();
    for (int i = 0; i < 2; ++i) {
        nfe->autXML.Add().CNPJCPF = QString::number(i);
        TNFrefCollectionItem &ref = nfe->Ide.NFref.New();
        // The key is 44 equal characters, all '1' in the first pass and all '2' in the second, so
        // the two entries differ.
        ref.refNFe = QString(44, QChar('1' + i));
        nfe->Ide.gPagAntecipado.New().refNFe = "x";
        TDetCollectionItem &det = nfe->Det.Add();
        det.Prod.cProd = QString::number(i);
        det.Prod.NVE.New().NVE = "AA0001";
        // Each item gets one DI with two adi entries and a second DI left empty, so freeing the
        // item meets a filled sub-list and an empty one.
        TDICollectionItem &di = det.Prod.DI.New();
        di.adi.New().nAdicao = 1;
        di.adi.New().nAdicao = 2;
        det.Prod.DI.New();
        det.Prod.detExport.New().nRE = "1";
        det.Prod.rastro.New().nLote = "L";
        det.Prod.med.New().cProdANVISA = "123";
        det.Prod.arma.New().tpArma = TnfeTipoArma::taUsoRestrito;
        det.Prod.CredPresumido.New().pCredPresumido = 1.5;
        det.Prod.comb.origComb.New().pOrig = Currency::fromInt(100);
        det.Imposto.ICMS.vICMS = Currency::fromInt(18);
        det.Imposto.IBSCBS.gIBSCBS.gCBS.gRed.pAliqEfet = 0.9;
        TVolCollectionItem &vol = nfe->Transp.Vol.New();
        vol.Lacres.New().nLacre = "A";
        vol.Lacres.New().nLacre = "B";
        nfe->Transp.Reboque.New().placa = "ABC1D23";
        nfe->Cobr.Dup.New().nDup = "001";
        nfe->pag.Add().tPag = TnfeFormaPagamento::fpPagamentoInstantaneo;
        nfe->InfAdic.obsCont.New().xCampo = "c";
        nfe->InfAdic.obsFisco.New().xCampo = "f";
        nfe->InfAdic.procRef.New().tpAto = TtpAto::taTermoAcordo;
        nfe->agropecuario.defensivo.New().nReceituario = "r";
        nfe->cana.fordia.New().dia = i + 1;
        nfe->cana.deduc.New().vDed = Currency::fromInt(1);
    }
    EXPECT_EQ(nfe->Det.Count(), 2);
    EXPECT_EQ(nfe->Det[0].Prod.DI.Count(), 2);
    EXPECT_EQ(nfe->Det[1].Prod.DI[0].adi.Count(), 2);
    EXPECT_EQ(nfe->Transp.Vol[1].Lacres.Count(), 2);
    EXPECT_EQ(nfe->Det[1].Prod.cProd.toStdString(), "1");

    // The sub-list is emptied before its owner is deleted, so Delete must not free those DI
    // entries a second time. The cProd values were "0" and "1"; finding "1" at index 0 afterwards
    // shows that the first item went and the second moved down.
    nfe->Det[0].Prod.DI.Clear();
    nfe->Det.Delete(0);
    EXPECT_EQ(nfe->Det.Count(), 1);
    EXPECT_EQ(nfe->Det[0].Prod.cProd.toStdString(), "1");
    // The item still in the list holds two DI entries, one of them with two adi, so Clear has to
    // free nested lists that nobody emptied beforehand.
    nfe->Det.Clear();
    nfe->Transp.Vol.Clear();
    nfe->pag.Clear();
    EXPECT_EQ(nfe->Det.Count(), 0);
    // Lists can be filled again after a clear.
    nfe->Det.Add().Prod.nItem = 1;
    EXPECT_EQ(nfe->Det.Count(), 1);
    nfe.reset(); // frees the remaining lists with their items
}
