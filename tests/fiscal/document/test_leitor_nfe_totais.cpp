// NF-e reader: totals, transport, billing, payments and the smaller groups.

#include "LeitorNFe.h"

#include "platform/base/Format.h"

#include <gtest/gtest.h>

using namespace leitor_teste;

namespace {

// A model 55 sale on credit, shipped by a carrier.
QString nfeComTransporte()
{
    // The literal holds only the children that documento wraps, and with no version argument the
    // default layout applies. Several gaps are used by the assertions: enderDest has no cPais or
    // xPais, the second vol has no lacres, the second obsCont has no xCampo and pag has no vTroco.
    // Filling one of them in changes what the test covers.
    return documento(QStringLiteral(
        "<ide><cUF>35</cUF><natOp>VENDA A PRAZO</natOp><mod>55</mod><serie>1</serie><nNF>4567</nNF>"
        "<dhEmi>2026-03-01T09:00:00-03:00</dhEmi><dhSaiEnt>2026-03-01T14:00:00-03:00</dhSaiEnt><tpNF>1</tpNF>"
        "<idDest>2</idDest><tpImp>1</tpImp><tpEmis>1</tpEmis><tpAmb>1</tpAmb><finNFe>1</finNFe>"
        "<indFinal>0</indFinal><indPres>4</indPres><procEmi>0</procEmi></ide>"
        "<emit><CNPJ>12345678000195</CNPJ><xNome>DISTRIBUIDORA</xNome><CRT>3</CRT></emit>"
        "<dest><CNPJ>11222333000181</CNPJ><xNome>CLIENTE LTDA</xNome><enderDest><xLgr>AV B</xLgr><nro>1</nro>"
        "<xBairro>B</xBairro><cMun>3304557</cMun><xMun>RIO DE JANEIRO</xMun><UF>RJ</UF></enderDest>"
        "<indIEDest>1</indIEDest><IE>12345678</IE></dest>"
        "<det nItem=\"1\"><prod><cProd>1</cProd></prod></det>"
        "<total><ICMSTot><vBC>1000.00</vBC><vICMS>120.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>10.00</vFCP>"
        "<vBCST>1.00</vBCST><vST>2.00</vST><vFCPST>3.00</vFCPST><vFCPSTRet>4.00</vFCPSTRet>"
        "<qBCMono>5.12</qBCMono><vICMSMono>6.00</vICMSMono><vProd>1000.00</vProd><vFrete>50.00</vFrete>"
        "<vSeg>5.00</vSeg><vDesc>10.00</vDesc><vII>0.00</vII><vIPI>7.00</vIPI><vIPIDevol>0.50</vIPIDevol>"
        "<vPIS>16.50</vPIS><vCOFINS>76.00</vCOFINS><vOutro>1.00</vOutro><vNF>1053.00</vNF>"
        "<vTotTrib>300.00</vTotTrib></ICMSTot>"
        "<ISSQNtot><vServ>100.00</vServ><vBC>100.00</vBC><vISS>5.00</vISS><dCompet>2026-03-01</dCompet>"
        "<vISSRet>1.00</vISSRet><cRegTrib>5</cRegTrib></ISSQNtot>"
        "<retTrib><vRetPIS>1.00</vRetPIS><vRetCOFINS>2.00</vRetCOFINS><vRetCSLL>3.00</vRetCSLL>"
        "<vBCIRRF>4.00</vBCIRRF><vIRRF>5.00</vIRRF><vBCRetPrev>6.00</vBCRetPrev><vRetPrev>7.00</vRetPrev></retTrib>"
        "<vNFTot>1053.12</vNFTot></total>"
        "<transp><modFrete>0</modFrete><transporta><CPF>12345678909</CPF><xNome>TRANSPORTES</xNome>"
        "<IE>ISENTO</IE><xEnder>RODOVIA 1</xEnder><xMun>CAMPINAS</xMun><UF>SP</UF></transporta>"
        "<retTransp><vServ>50.00</vServ><vBCRet>50.00</vBCRet><pICMSRet>12.00</pICMSRet><vICMSRet>6.00</vICMSRet>"
        "<CFOP>5353</CFOP><cMunFG>3509502</cMunFG></retTransp>"
        "<veicTransp><placa>ABC1D23</placa><UF>SP</UF><RNTC>RN1</RNTC></veicTransp>"
        "<reboque><placa>REB0001</placa><UF>SP</UF></reboque><reboque><placa>REB0002</placa><UF>MG</UF></reboque>"
        "<vagao>V1</vagao><balsa>B1</balsa>"
        "<vol><qVol>3</qVol><esp>CAIXA</esp><marca>M</marca><nVol>1-3</nVol><pesoL>30.123</pesoL>"
        "<pesoB>32.500</pesoB><lacres><nLacre>L1</nLacre></lacres><lacres><nLacre>L2</nLacre></lacres></vol>"
        "<vol><qVol>1</qVol></vol></transp>"
        "<cobr><fat><nFat>FAT-1</nFat><vOrig>1053.00</vOrig><vDesc>3.00</vDesc><vLiq>1050.00</vLiq></fat>"
        "<dup><nDup>001</nDup><dVenc>2026-04-01</dVenc><vDup>350.00</vDup></dup>"
        "<dup><nDup>002</nDup><dVenc>2026-05-01</dVenc><vDup>350.00</vDup></dup>"
        "<dup><nDup>003</nDup><dVenc>2026-06-01</dVenc><vDup>350.00</vDup></dup></cobr>"
        "<pag><detPag><indPag>1</indPag><tPag>15</tPag><vPag>1050.00</vPag><dPag>2026-03-01</dPag>"
        "<CNPJPag>12345678000195</CNPJPag><UFPag>SP</UFPag></detPag></pag>"
        "<infIntermed><CNPJ>55666777000188</CNPJ><idCadIntTran>LOJA1</idCadIntTran></infIntermed>"
        "<infAdic><infAdFisco>FISCO</infAdFisco><infCpl>PEDIDO 99</infCpl>"
        "<obsCont xCampo=\"Vendedor\"><xTexto>ANA</xTexto></obsCont><obsCont><xTexto>SEM CAMPO</xTexto></obsCont>"
        "<obsFisco xCampo=\"Regime\"><xTexto>ESPECIAL</xTexto></obsFisco>"
        "<procRef><nProc>P-1</nProc><indProc>1</indProc><tpAto>08</tpAto></procRef></infAdic>"
        "<exporta><UFEmbarq>SP</UFEmbarq><xLocEmbarq>SANTOS</xLocEmbarq><xLocDespacho>PORTO</xLocDespacho></exporta>"
        "<compra><xNEmp>EMP1</xNEmp><xPed>PED1</xPed><xCont>CONT1</xCont></compra>"
        "<infRespTec><CNPJ>99888777000166</CNPJ><idCSRT>01</idCSRT><hashCSRT>HASH=</hashCSRT></infRespTec>"));
}

// The pag argument is raw XML placed after an empty ide, so a caller can pass no payment group,
// one, or several siblings, and the layout version decides how they are read.
QString pagamentos(const QString &versao, const QString &pag)
{
    return documento(QStringLiteral("<ide/>") + pag, versao);
}

} // namespace

// Parses one full document once and checks it group by group. The references t, iss, tr and a
// point into nfe, which must stay alive until the last check. Each list count is an ASSERT because
// the lines after it index the list, and a short list has to stop the test there.
TEST(LeitorNFeTotais, NFeModelo55ComTransporteECobranca)
{
    const auto nfe = ler(nfeComTransporte());
    EXPECT_EQ(nfe->Ide.modelo, 55);
    EXPECT_EQ(nfe->Ide.idDest, TnfeDestinoOperacao::doInterestadual);
    // The expected time is the 14:00 written in the text; the -03:00 suffix does not shift it.
    EXPECT_EQ(ToQDateTime(nfe->Ide.dSaiEnt), QDateTime(QDate(2026, 3, 1), QTime(14, 0)));
    EXPECT_EQ(nfe->Emit.CRT, TnfeCRT::crtRegimeNormal);
    EXPECT_EQ(nfe->Dest.EnderDest.UF, "RJ");
    // The address carries neither cPais nor xPais, so 1058 and BRASIL are what the fields hold
    // when the country is absent.
    EXPECT_EQ(nfe->Dest.EnderDest.cPais, 1058);
    EXPECT_EQ(nfe->Dest.EnderDest.xPais, "BRASIL");

    const TICMSTot &t = nfe->Total.ICMSTot;
    EXPECT_EQ(t.vBC, Currency::fromInt(1000));
    EXPECT_EQ(t.vICMS, Currency::fromInt(120));
    EXPECT_EQ(t.vFCP, Currency::fromInt(10));
    EXPECT_EQ(t.vFCPSTRet, Currency::fromInt(4));
    // The raw value counts ten-thousandths: 5.12 becomes 5.12 x 10000 = 51200.
    EXPECT_EQ(t.qBCMono, Currency::fromRaw(51200));
    EXPECT_EQ(t.vFrete, Currency::fromInt(50));
    // parse gives a result that must be dereferenced, which is valid here because "0.5" is a
    // well-formed number. It compares equal to the 0.50 in the XML, since trailing zeros do not
    // affect the value.
    EXPECT_EQ(t.vIPIDevol, *Currency::parse("0.5"));
    EXPECT_EQ(t.vCOFINS, Currency::fromInt(76));
    EXPECT_EQ(t.vNF, Currency::fromInt(1053));
    EXPECT_EQ(t.vTotTrib, Currency::fromInt(300));
    const TISSQNtot &iss = nfe->Total.ISSQNtot;
    EXPECT_EQ(iss.vServ, Currency::fromInt(100));
    EXPECT_EQ(ToQDate(iss.dCompet), QDate(2026, 3, 1));
    EXPECT_EQ(iss.vISSRet, Currency::fromInt(1));
    EXPECT_EQ(iss.cRegTrib, TRegTribISSQN::RTISSMEI);
    EXPECT_EQ(nfe->Total.retTrib.vRetCSLL, Currency::fromInt(3));
    EXPECT_EQ(nfe->Total.retTrib.vRetPrev, Currency::fromInt(7));
    // vNFTot is a floating-point field, unlike the Currency totals above, so it is compared with
    // the tolerance of EXPECT_DOUBLE_EQ.
    EXPECT_DOUBLE_EQ(nfe->Total.vNFTot, 1053.12);

    const TTransp &tr = nfe->Transp;
    EXPECT_EQ(tr.modFrete, TnfeModalidadeFrete::mfContaEmitente);
    // The carrier is identified by a CPF element here, and its digits land in the one field that
    // serves both CPF and CNPJ.
    EXPECT_EQ(tr.Transporta.CNPJCPF, "12345678909");
    EXPECT_EQ(tr.Transporta.xNome, "TRANSPORTES");
    EXPECT_EQ(tr.Transporta.xEnder, "RODOVIA 1");
    EXPECT_EQ(tr.Transporta.UF, "SP");
    EXPECT_EQ(tr.retTransp.pICMSRet, Currency::fromInt(12));
    EXPECT_EQ(tr.retTransp.CFOP, "5353");
    EXPECT_EQ(tr.retTransp.cMunFG, 3509502);
    EXPECT_EQ(tr.veicTransp.placa, "ABC1D23");
    EXPECT_EQ(tr.veicTransp.RNTC, "RN1");
    ASSERT_EQ(tr.Reboque.Count(), 2);
    EXPECT_EQ(tr.Reboque[1].placa, "REB0002");
    EXPECT_EQ(tr.Reboque[1].UF, "MG");
    EXPECT_EQ(tr.vagao, "V1");
    EXPECT_EQ(tr.balsa, "B1");
    ASSERT_EQ(tr.Vol.Count(), 2);
    EXPECT_EQ(tr.Vol[0].qVol, 3);
    EXPECT_EQ(tr.Vol[0].esp, "CAIXA");
    EXPECT_EQ(tr.Vol[0].nVol, "1-3");
    // Three decimals in the text still scale to four: 30.123 becomes 301230 ten-thousandths.
    EXPECT_EQ(tr.Vol[0].pesoL, Currency::fromRaw(301230));
    ASSERT_EQ(tr.Vol[0].Lacres.Count(), 2);
    EXPECT_EQ(tr.Vol[0].Lacres[1].nLacre, "L2");
    // Each volume has its own seal list; the two seals of the first volume must not show up in the
    // second, which has none.
    EXPECT_EQ(tr.Vol[1].Lacres.Count(), 0);

    EXPECT_EQ(nfe->Cobr.Fat.nFat, "FAT-1");
    EXPECT_EQ(nfe->Cobr.Fat.vLiq, Currency::fromInt(1050));
    ASSERT_EQ(nfe->Cobr.Dup.Count(), 3);
    // The three instalments differ only in number and month, so both are derived from the index: i
    // = 0 gives "001" and 1 April, i = 2 gives "003" and 1 June. The "00%1" pattern yields three
    // digits only while i + 1 stays below 10.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(nfe->Cobr.Dup[i].nDup, QStringLiteral("00%1").arg(i + 1));
        EXPECT_EQ(ToQDate(nfe->Cobr.Dup[i].dVenc), QDate(2026, 4 + i, 1));
        EXPECT_EQ(nfe->Cobr.Dup[i].vDup, Currency::fromInt(350));
    }

    ASSERT_EQ(nfe->pag.Count(), 1);
    EXPECT_EQ(nfe->pag[0].indPag, TnfeIndicadorPagamento::ipPrazo);
    EXPECT_EQ(nfe->pag[0].tPag, TnfeFormaPagamento::fpBoletoBancario);
    EXPECT_EQ(ToQDate(nfe->pag[0].dPag), QDate(2026, 3, 1));
    EXPECT_EQ(nfe->pag[0].CNPJPag, "12345678000195");
    EXPECT_EQ(nfe->pag[0].UFPag, "SP");
    // The change belongs to the payment list itself, not to an item in it. With no vTroco in the
    // XML it equals a default-constructed Currency.
    EXPECT_EQ(nfe->pag.vTroco, Currency());

    EXPECT_EQ(nfe->infIntermed.CNPJ, "55666777000188");
    EXPECT_EQ(nfe->infIntermed.idCadIntTran, "LOJA1");
    const TInfAdic &a = nfe->InfAdic;
    EXPECT_EQ(a.infAdFisco, "FISCO");
    EXPECT_EQ(a.infCpl, "PEDIDO 99");
    ASSERT_EQ(a.obsCont.Count(), 2);
    EXPECT_EQ(a.obsCont[0].xCampo, "Vendedor");
    EXPECT_EQ(a.obsCont[0].xTexto, "ANA");
    // An obsCont without its xCampo attribute is still added to the list, with an empty name,
    // rather than skipped or rejected.
    EXPECT_TRUE(a.obsCont[1].xCampo.isEmpty());
    ASSERT_EQ(a.obsFisco.Count(), 1);
    EXPECT_EQ(a.obsFisco[0].xCampo, "Regime");
    ASSERT_EQ(a.procRef.Count(), 1);
    EXPECT_EQ(a.procRef[0].indProc, TnfeIndicadorProcesso::ipJusticaFederal);
    // The code is matched with its leading zero, "08" in the text.
    EXPECT_EQ(a.procRef[0].tpAto, TtpAto::taTermoAcordo);
    EXPECT_EQ(nfe->exporta.UFembarq, "SP");
    EXPECT_EQ(nfe->exporta.xLocDespacho, "PORTO");
    EXPECT_EQ(nfe->compra.xCont, "CONT1");
    // idCSRT is kept as a number, so the "01" of the XML compares as 1 and the leading zero is not
    // held in the field.
    EXPECT_EQ(nfe->infRespTec.idCSRT, 1);
    EXPECT_EQ(nfe->infRespTec.hashCSRT, "HASH=");
}

TEST(LeitorNFeTotais, CobrancaLidaDeNovoEsvaziaAsDuplicatas)
{
    // Both reads go into the same object, so what the first leaves behind is visible after the
    // second. The list goes from three instalments to one, which shows that it is emptied before
    // being filled; appending would give four.
    TNFe nfe;
    lerEm(nfe, nfeComTransporte());
    lerEm(nfe, documento(QStringLiteral("<ide/><cobr><dup><nDup>009</nDup></dup></cobr>")));
    ASSERT_EQ(nfe.Cobr.Dup.Count(), 1);
    EXPECT_EQ(nfe.Cobr.Dup[0].nDup, "009");
    EXPECT_EQ(nfe.Cobr.Fat.nFat, "FAT-1"); // no fat: kept
}

// The same payment list is filled in a different way by each layout version, so every block fixes
// the version explicitly through pagamentos.
TEST(LeitorNFeTotais, PagamentosConformeOLayout)
{
    // 4.00: pag with detPag and change.
    auto nfe = ler(pagamentos(QStringLiteral("4.00"),
                              QStringLiteral("<pag><detPag><tPag>01</tPag><vPag>50.00</vPag></detPag>"
                                             "<detPag><tPag>17</tPag><vPag>10.00</vPag></detPag><vTroco>5.00</vTroco></pag>")));
    ASSERT_EQ(nfe->pag.Count(), 2);
    EXPECT_EQ(nfe->pag[1].tPag, TnfeFormaPagamento::fpPagamentoInstantaneo);
    EXPECT_EQ(nfe->pag.vTroco, Currency::fromInt(5));

    // 4.00 without pag: emptied.
    TNFe semPag;
    // An item is added beforehand so that a count of zero proves the read cleared the list; a new
    // object could pass without any clearing.
    semPag.pag.New();
    lerEm(semPag, pagamentos(QStringLiteral("4.00"), QString()));
    EXPECT_EQ(semPag.pag.Count(), 0);

    // 3.10: pag repeated under infNFe, each one a payment.
    nfe = ler(pagamentos(QStringLiteral("3.10"), QStringLiteral("<pag><tPag>01</tPag><vPag>1.00</vPag></pag>"
                                                                 "<pag><tPag>04</tPag><vPag>2.00</vPag></pag>")));
    // In this layout tPag and vPag sit directly under pag, with no detPag between, and two pag
    // siblings must give two items in document order.
    ASSERT_EQ(nfe->pag.Count(), 2);
    EXPECT_EQ(nfe->pag[1].tPag, TnfeFormaPagamento::fpCartaoDebito);
    EXPECT_EQ(nfe->pag[1].vPag, Currency::fromInt(2));

    // 2.00: no payments read, the list keeps its items.
    TNFe v200;
    // The seeded item is the marker. The XML does contain a pag, so a count of one with "ANTES"
    // intact shows that the element was ignored, neither replacing the list nor adding to it.
    v200.pag.New().xPag = QStringLiteral("ANTES");
    lerEm(v200, pagamentos(QStringLiteral("2.00"), QStringLiteral("<pag><tPag>01</tPag></pag>")));
    ASSERT_EQ(v200.pag.Count(), 1);
    EXPECT_EQ(v200.pag[0].xPag, "ANTES");
}

TEST(LeitorNFeTotais, IndicadorDePagamentoDesconhecidoInterrompe)
{
    // An unknown code stops the read with an error instead of falling back to a default. The
    // expected message names the enum type and repeats the offending text, 5, so changing either
    // wording breaks this check.
    TNFe nfe;
    EXPECT_EQ(erroAoLer(nfe, pagamentos(QStringLiteral("4.00"),
                                        QStringLiteral("<pag><detPag><indPag>5</indPag><tPag>01</tPag></detPag></pag>"))),
              "Valor string inválido para TnfeIndicadorPagamento: 5");
}

TEST(LeitorNFeTotais, ISSQNtotPorVersao)
{
    // The same XML is read under both versions, so every difference in the results below comes
    // from the version alone.
    const QString iss = QStringLiteral(
        "<ide/><total><ISSQNtot><vServ>10.00</vServ><dCompet>2014-01-02</dCompet><vISSRet>1.00</vISSRet></ISSQNtot></total>");
    // 3.10 without cRegTrib converts "0".
    auto nfe = ler(documento(iss, QStringLiteral("3.10")));
    EXPECT_EQ(nfe->Total.ISSQNtot.cRegTrib, TRegTribISSQN::RTISSNenhum);
    EXPECT_EQ(nfe->Total.ISSQNtot.vISSRet, Currency::fromInt(1));
    // 2.00: the fields from dCompet on are not read.
    nfe = ler(documento(iss, QStringLiteral("2.00")));
    EXPECT_EQ(nfe->Total.ISSQNtot.vServ, Currency::fromInt(10));
    EXPECT_EQ(nfe->Total.ISSQNtot.dCompet, 0);
    // The XML does hold a vISSRet of 1.00, so zero here means that it was skipped, not that it was
    // missing.
    EXPECT_EQ(nfe->Total.ISSQNtot.vISSRet, Currency());
    // An unread cRegTrib stays at the value of a fresh object, which differs from the RTISSNenhum
    // that 3.10 gives when the element is absent.
    EXPECT_EQ(nfe->Total.ISSQNtot.cRegTrib, TRegTribISSQN::RTISSMicroempresaMunicipal);
    EXPECT_DOUBLE_EQ(nfe->Total.vNFTot, 0);
}

TEST(LeitorNFeTotais, Cana)
{
    const QString cana = QStringLiteral(
        "<ide/><cana><safra>2025/2026</safra><ref>03/2026</ref>"
        "<forDia dia=\"15\"><qtde>1.1234567891</qtde></forDia><forDia dia=\"16\"><qtde>2</qtde></forDia>"
        "<qTotMes>3.1234567891</qTotMes><qTotAnt>1.5</qTotAnt><qTotGer>4.6234567891</qTotGer>"
        "<deduc><xDed>FRETE</xDed><vDed>10.00</vDed></deduc>"
        "<vFor>100.00</vFor><vTotDed>10.00</vTotDed><vLiqFor>90.00</vLiqFor></cana>");
    const auto nfe = ler(documento(cana));
    const Tcana &c = nfe->cana;
    EXPECT_EQ(c.safra, "2025/2026");
    EXPECT_EQ(c.ref, "03/2026");
    ASSERT_EQ(c.fordia.Count(), 2);
    EXPECT_EQ(c.fordia[0].dia, 15);
    // The text 1.1234567891 scales to 11234.567891 and is rounded to 11235; truncation would give
    // 11234.
    EXPECT_EQ(c.fordia[0].qtde, Currency::fromRaw(11235)); // a currency field: four decimals
    EXPECT_EQ(c.fordia[1].dia, 16);
    // The monthly and overall totals are floating-point fields and keep all ten decimals, unlike
    // the daily quantity.
    EXPECT_DOUBLE_EQ(c.qTotMes, 3.1234567891);
    EXPECT_DOUBLE_EQ(c.qTotGer, 4.6234567891);
    ASSERT_EQ(c.deduc.Count(), 1);
    EXPECT_EQ(c.deduc[0].xDed, "FRETE");
    EXPECT_EQ(c.vLiqFor, Currency::fromInt(90));

    // Two bad days are tried: the attribute missing and one with a trailing letter. Both must
    // throw, so a missing dia is not read as zero and "1a" is not cut to 1.
    for (const char *forDia : {"<forDia><qtde>1</qtde></forDia>", "<forDia dia=\"1a\"><qtde>1</qtde></forDia>"}) {
        TNFe semDia;
        EXPECT_THROW(lerEm(semDia, documento(QStringLiteral("<ide/><cana><safra>S</safra>") + forDia + "</cana>")),
                     EConvertError)
            << forDia;
        // safra comes before forDia, so it is already stored when the conversion fails. The
        // exception does not roll the object back, and a caller that catches it holds a partly
        // filled document.
        EXPECT_EQ(semDia.cana.safra, "S");
    }
}
