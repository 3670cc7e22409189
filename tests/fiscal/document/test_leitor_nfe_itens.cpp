// NF-e reader: items, products and their optional groups.

#include "LeitorNFe.h"

#include <gtest/gtest.h>

using namespace leitor_teste;

namespace {

// Returns a reference into the caller's note, which must stay alive while the item is used. The
// tests therefore keep the result of ler in a variable first.
const TDetCollectionItem &unicoItem(const TNFe &nfe)
{
    EXPECT_EQ(nfe.Det.Count(), 1);
    return nfe.Det[0];
}

} // namespace

// Fault: the items were renumbered by position, so a document read and
// written again changed its item numbers.
TEST(LeitorNFeItens, NumerosDosItensComoForamEscritos)
{
    // The numbers 5, 9 and 12 differ from the positions 1, 2 and 3, so any numbering by position
    // would show. Gaps are accepted; only repeated or falling numbers are refused further down.
    const auto nfe = ler(documento(QStringLiteral(
        "<ide/><det nItem=\"5\"><prod><cProd>A</cProd></prod></det><det nItem=\"9\"><prod><cProd>B</cProd></prod></det>"
        "<det nItem=\"12\"><prod><cProd>C</cProd></prod></det>")));
    // Fatal on purpose: the loop below indexes three items and must not run with fewer.
    ASSERT_EQ(nfe->Det.Count(), 3);
    const int numeros[] = {5, 9, 12};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(nfe->Det[i].Prod.nItem, numeros[i]);
        // The expected code comes from the index, so i = 1 expects B. Together with the number
        // this checks that items stay in document order and keep their own content.
        EXPECT_EQ(nfe->Det[i].Prod.cProd, QString(QChar('A' + i)));
    }
    // The layout numbers every item, 1 to 990, each once and in order.
    for (const char *ruim : {"0", "-1", "1a", "", "007", "991"}) {
        // The written form is checked, not only the value: 007 would be 7, inside the range, and
        // is still refused. 0 and 991 sit just outside the two limits.
        TNFe n;
        // The message quotes the attribute exactly as written, so an empty one appears as an empty
        // pair of quotes.
        EXPECT_EQ(erroAoLer(n, documento(QStringLiteral("<det nItem=\"%1\"/>").arg(QLatin1String(ruim)))),
                  QStringLiteral("Valor inválido no campo det/@nItem: \"%1\" não é um número de item de 1 a 990")
                      .arg(QLatin1String(ruim)))
            << ruim;
    }
    // Faults that only show between items. An item without the attribute is named by its position,
    // as it has no number to quote. Two equal numbers get the repetition message, while 3 followed
    // by 1 gets the order message, which names both items.
    const struct {
        const char *itens;
        QString mensagem;
    } casos[] = {
        {"<det nItem=\"1\"/><det/>", QStringLiteral("Arquivo xml incorreto: o 2º item (det) não tem o atributo nItem.")},
        {"<det nItem=\"2\"/><det nItem=\"2\"/>",
         QStringLiteral("Valor inválido no campo det/@nItem: o número 2 está em mais de um item")},
        {"<det nItem=\"3\"/><det nItem=\"1\"/>",
         QStringLiteral("Valor inválido no campo det/@nItem: o item 1 vem depois do item 3; os itens vão em ordem "
                        "crescente")},
    };
    for (const auto &c : casos) {
        // A new note for each case, because a failed read can leave items behind that would mix
        // with the next document.
        TNFe n;
        EXPECT_EQ(erroAoLer(n, documento(QLatin1String(c.itens))), c.mensagem) << c.itens;
    }
}

// A det without prod or imposto is accepted. The fields that would come from them must hold usable
// defaults, while elements directly under det are still read.
TEST(LeitorNFeItens, ItemSemProdutoNemImposto)
{
    const auto nfe = ler(documento(QStringLiteral("<det nItem=\"1\"><infAdProd>X</infAdProd><vItem>1.50</vItem></det>")));
    const TDetCollectionItem &d = unicoItem(*nfe);
    EXPECT_TRUE(d.Prod.cProd.isEmpty());
    // The default is not an empty state: an item that does not say otherwise counts towards the
    // note total.
    EXPECT_EQ(d.Prod.IndTot, TnfeIndicadorTotal::itSomaTotalNFe);
    EXPECT_EQ(d.Prod.indEscala, TnfeIndEscala::ieNenhum);
    EXPECT_EQ(d.Imposto.ICMS.CST, TCSTIcms::cstVazio);
    EXPECT_EQ(d.Imposto.ICMS.indDeduzDeson, TIndicadorEx::tieNenhum);
    EXPECT_EQ(d.infAdProd, "X");
    EXPECT_EQ(d.vItem, *Currency::parse("1.5"));
}

TEST(LeitorNFeItens, ProdutoCompleto)
{
    // One product carrying the optional groups together, far more than a real item would have. The
    // %1 inside exportInd receives the access key. Repeated groups are written twice, the second
    // time mostly reduced to one element, so a value leaking from the first would be visible in
    // the fields checked.
    const QString prod = QStringLiteral(
        "<prod><cProd>P1</cProd><cEAN>SEM GTIN</cEAN><cBarra>123</cBarra><xProd>GASOLINA</xProd><NCM>27101259</NCM>"
        "<NVE>AA0001</NVE><NVE>AB0002</NVE><CEST>0600200</CEST><indEscala>N</indEscala><CNPJFab>11222333000181</CNPJFab>"
        "<cBenef>SP123456</cBenef><gCred><cCredPresumido>CRED1</cCredPresumido><pCredPresumido>1.2345</pCredPresumido>"
        "<vCredPresumido>2.34</vCredPresumido></gCred><gCred><cCredPresumido>CRED2</cCredPresumido></gCred>"
        "<tpCredPresIBSZFM>2</tpCredPresIBSZFM><EXTIPI>01</EXTIPI><CFOP>5.656</CFOP><uCom>L</uCom>"
        "<qCom>10.1234</qCom><vUnCom>5.1234567891</vUnCom><vProd>51.87</vProd><cEANTrib>SEM GTIN</cEANTrib>"
        "<cBarraTrib>456</cBarraTrib><uTrib>L</uTrib><qTrib>10.5</qTrib><vUnTrib>4.9999999999</vUnTrib>"
        "<vFrete>1.01</vFrete><vSeg>1.02</vSeg><vDesc>1.03</vDesc><vOutro>1.04</vOutro><indTot>0</indTot>"
        "<xPed>PED1</xPed><nItemPed>000001</nItemPed><nRECOPI>R1</nRECOPI><nFCI>FCI</nFCI>"
        "<indBemMovelUsado>1</indBemMovelUsado>"
        "<DI><nDI>DI-1</nDI><dDI>2026-01-10</dDI><xLocDesemb>SANTOS</xLocDesemb><UFDesemb>SP</UFDesemb>"
        "<dDesemb>2026-01-11</dDesemb><tpViaTransp>01</tpViaTransp><vAFRMM>10.00</vAFRMM>"
        "<tpIntermedio>02</tpIntermedio><CPF>12345678909</CPF><UFTerceiro>RJ</UFTerceiro><cExportador>EXP</cExportador>"
        "<adi><nAdicao>1</nAdicao><nSeqAdic>2</nSeqAdic><cFabricante>FAB</cFabricante><vDescDI>0.50</vDescDI>"
        "<nDraw>D1</nDraw></adi><adi><nAdicao>3</nAdicao></adi></DI>"
        "<detExport><nDraw>20260001</nDraw><exportInd><nRE>123456789012</nRE><chNFe>%1</chNFe>"
        "<qExport>3.1234</qExport></exportInd></detExport><detExport><nDraw>X</nDraw></detExport>"
        "<rastro><nLote>L1</nLote><qLote>1.234</qLote><dFab>2026-01-01</dFab><dVal>2027-01-01</dVal>"
        "<cAgreg>AG</cAgreg></rastro>"
        "<med><cProdANVISA>1234567890123</cProdANVISA><xMotivoIsencao>ISENTO</xMotivoIsencao><vPMC>9.99</vPMC></med>"
        "<arma><tpArma>1</tpArma><nSerie>S1</nSerie><nCano>C1</nCano><descr>PISTOLA</descr></arma>"
        "<comb><cProdANP>320102001</cProdANP><pMixGN>1.5</pMixGN><descANP>GASOLINA C</descANP><pGLP>2.10</pGLP>"
        "<pGNn>3.20</pGNn><pGNi>4.30</pGNi><vPart>5.40</vPart><CODIF>C1</CODIF><qTemp>6.5432</qTemp>"
        "<UFCons>SP</UFCons><UFcons>RJ</UFcons><CIDE><qBCProd>100.1234</qBCProd><vAliqProd>0.1000</vAliqProd>"
        "<vCIDE>10.01</vCIDE></CIDE><encerrante><nBico>1</nBico><nBomba>2</nBomba><nTanque>3</nTanque>"
        "<vEncIni>1000.123</vEncIni><vEncFin>1010.456</vEncFin></encerrante><pBio>12.0</pBio>"
        "<origComb><indImport>1</indImport><cUFOrig>35</cUFOrig><pOrig>60.0</pOrig></origComb>"
        "<origComb><indImport>0</indImport><cUFOrig>33</cUFOrig><pOrig>40.0</pOrig></origComb>"
        "<ICMSComb><vBCICMS>1.00</vBCICMS><vICMS>2.00</vICMS><vBCICMSST>3.00</vBCICMSST><vICMSST>4.00</vICMSST></ICMSComb>"
        "<ICMSInter><vBCICMSSTDest>5.00</vBCICMSSTDest><vICMSSTDest>6.00</vICMSSTDest></ICMSInter>"
        "<ICMSCons><vBCICMSSTCons>7.00</vBCICMSSTCons><vICMSSTCons>8.00</vICMSSTCons><UFCons>MG</UFCons></ICMSCons>"
        "</comb></prod>")
                              .arg(kChave);
    // The product goes in as %1 and the key as %2 in a single arg call, so the long product text
    // is not scanned again for markers. The groups after it are children of det, not of prod.
    const QString det = QStringLiteral(
        "<det nItem=\"1\">%1<impostoDevol><pDevol>50.00</pDevol><IPI><vIPIDevol>1.23</vIPIDevol></IPI></impostoDevol>"
        "<obsItem><obsCont><xTexto>SEM CAMPO</xTexto></obsCont><obsFisco xCampo=\"F\"><xTexto>FISCO</xTexto></obsFisco>"
        "</obsItem><vItem>49.87</vItem><DFeReferenciado><chaveAcesso>%2</chaveAcesso><nItem>3</nItem></DFeReferenciado></det>")
                            .arg(prod, kChave);
    const auto nfe = ler(documento(QStringLiteral("<ide/>") + det));
    const TDetCollectionItem &d = unicoItem(*nfe);
    const TProd &p = d.Prod;

    EXPECT_EQ(p.cProd, "P1");
    EXPECT_EQ(p.cEAN, "SEM GTIN");
    EXPECT_EQ(p.cBarra, "123");
    // Counts are asserted fatally before indexing, here and in the lists below, so a missing group
    // ends the test instead of reading past the list.
    ASSERT_EQ(p.NVE.Count(), 2);
    EXPECT_EQ(p.NVE[1].NVE, "AB0002");
    EXPECT_EQ(p.indEscala, TnfeIndEscala::ieNaoRelevante);
    EXPECT_EQ(p.CNPJFab, "11222333000181");
    EXPECT_EQ(p.cBenef, "SP123456");
    ASSERT_EQ(p.CredPresumido.Count(), 2);
    EXPECT_EQ(p.CredPresumido[0].cCredPresumido, "CRED1");
    // These credit fields are doubles, so they are compared within rounding tolerance; Currency
    // fields are compared exactly.
    EXPECT_DOUBLE_EQ(p.CredPresumido[0].pCredPresumido, 1.2345);
    EXPECT_DOUBLE_EQ(p.CredPresumido[0].vCredPresumido, 2.34);
    EXPECT_EQ(p.CredPresumido[1].cCredPresumido, "CRED2");
    EXPECT_EQ(p.tpCredPresIBSZFM, TTpCredPresIBSZFM::tcpBensCapital);
    EXPECT_EQ(p.EXTIPI, "01");
    EXPECT_EQ(p.CFOP, "5.656"); // stored as it stands
    // 10.1234 is held as 101234 raw units, with no decimal lost.
    EXPECT_EQ(p.qCom, Currency::fromRaw(101234));
    EXPECT_DOUBLE_EQ(p.vUnCom, 5.1234567891); // all ten decimals
    EXPECT_DOUBLE_EQ(p.vUnTrib, 4.9999999999);
    EXPECT_EQ(p.cBarraTrib, "456");
    // The single decimal in the XML is scaled to the same four places: 10.5 is 105000 raw units.
    EXPECT_EQ(p.qTrib, Currency::fromRaw(105000));
    EXPECT_EQ(p.vOutro, *Currency::parse("1.04"));
    // The 0 gives the opposite of the default used when indTot is absent, so this proves that the
    // element was read.
    EXPECT_EQ(p.IndTot, TnfeIndicadorTotal::itNaoSomaTotalNFe);
    // Kept as text, so the leading zeros survive. The item number of det, in contrast, is an
    // integer and rejects them.
    EXPECT_EQ(p.nItemPed, "000001");
    EXPECT_EQ(p.nFCI, "FCI");
    EXPECT_EQ(p.indBemMovelUsado, TIndicadorEx::tieSim);

    ASSERT_EQ(p.DI.Count(), 1);
    const TDICollectionItem &di = p.DI[0];
    EXPECT_EQ(di.nDi, "DI-1");
    EXPECT_EQ(ToQDate(di.dDi), QDate(2026, 1, 10));
    EXPECT_EQ(ToQDate(di.dDesemb), QDate(2026, 1, 11));
    EXPECT_EQ(di.tpViaTransp, TnfeTipoViaTransp::tvMaritima); // "01" read as the number 1
    EXPECT_EQ(di.tpIntermedio, TnfeTipoIntermedio::tiContaOrdem);
    EXPECT_EQ(di.CNPJ, "12345678909"); // CPF when there is no CNPJ
    EXPECT_EQ(di.UFTerceiro, "RJ");
    ASSERT_EQ(di.adi.Count(), 2);
    // The element is nSeqAdic while the field is nSeqAdi; the reader has to map one spelling to
    // the other.
    EXPECT_EQ(di.adi[0].nSeqAdi, 2);
    EXPECT_EQ(di.adi[0].vDescDI, *Currency::parse("0.5"));
    EXPECT_EQ(di.adi[1].nAdicao, 3);

    // The second detExport has no exportInd. It must still create an entry, with its nDraw filled
    // and the nRE of the missing subgroup empty.
    ASSERT_EQ(p.detExport.Count(), 2);
    EXPECT_EQ(p.detExport[0].nRE, "123456789012");
    EXPECT_EQ(p.detExport[0].chNFe, kChave);
    EXPECT_EQ(p.detExport[0].qExport, Currency::fromRaw(31234));
    EXPECT_EQ(p.detExport[1].nDraw, "X");
    EXPECT_TRUE(p.detExport[1].nRE.isEmpty());

    ASSERT_EQ(p.rastro.Count(), 1);
    // Three decimals in the XML, four in storage: 1.234 is 12340 raw units.
    EXPECT_EQ(p.rastro[0].qLote, Currency::fromRaw(12340));
    EXPECT_EQ(ToQDate(p.rastro[0].dVal), QDate(2027, 1, 1));
    ASSERT_EQ(p.med.Count(), 1);
    EXPECT_EQ(p.med[0].cProdANVISA, "1234567890123");
    EXPECT_EQ(p.med[0].vPMC, *Currency::parse("9.99"));
    ASSERT_EQ(p.arma.Count(), 1);
    EXPECT_EQ(p.arma[0].tpArma, TnfeTipoArma::taUsoRestrito);
    EXPECT_EQ(p.arma[0].descr, "PISTOLA");

    const TComb &c = p.comb;
    EXPECT_EQ(c.cProdANP, 320102001);
    EXPECT_EQ(c.pMixGN, *Currency::parse("1.5"));
    EXPECT_EQ(c.pGNi, *Currency::parse("4.3"));
    EXPECT_EQ(c.CODIF, "C1");
    EXPECT_EQ(c.qTemp, Currency::fromRaw(65432));
    // The XML has both UFCons with SP and UFcons with RJ, which differ only in the case of one
    // letter. The field UFcons takes the value of UFCons, so element names must be matched
    // case-sensitively.
    EXPECT_EQ(c.UFcons, "SP");
    EXPECT_EQ(c.ICMSCons.UFcons, "MG"); // the group's value wins over comb/UFcons
    EXPECT_EQ(c.CIDE.qBCProd, Currency::fromRaw(1001234));
    EXPECT_EQ(c.CIDE.vCIDE, *Currency::parse("10.01"));
    EXPECT_EQ(c.encerrante.nTanque, 3);
    EXPECT_EQ(c.encerrante.vEncFin, *Currency::parse("1010.456"));
    EXPECT_EQ(c.pBio, Currency::fromInt(12));
    // Two origins with different indicators and states, checked on opposite entries to show that
    // the order is kept.
    ASSERT_EQ(c.origComb.Count(), 2);
    EXPECT_EQ(c.origComb[0].indImport, TindImport::iiImportado);
    EXPECT_EQ(c.origComb[1].cUFOrig, 33);
    EXPECT_EQ(c.ICMS.vICMSST, Currency::fromInt(4));
    EXPECT_EQ(c.ICMSInter.vICMSSTDest, Currency::fromInt(6));
    EXPECT_EQ(c.ICMSCons.vICMSSTCons, Currency::fromInt(8));

    // pDevol lies directly in impostoDevol, but vIPIDevol is one level deeper, inside its IPI
    // element. Both land flat on the item.
    EXPECT_EQ(d.pDevol, Currency::fromInt(50));
    EXPECT_EQ(d.vIPIDevol, *Currency::parse("1.23"));
    // The xCampo attribute is missing here, which leaves the name empty without dropping the text.
    // obsFisco has both parts.
    EXPECT_TRUE(d.obsCont.xCampo.isEmpty());
    EXPECT_EQ(d.obsCont.xTexto, "SEM CAMPO");
    EXPECT_EQ(d.obsFisco.xCampo, "F");
    EXPECT_EQ(d.obsFisco.xTexto, "FISCO");
    EXPECT_EQ(d.vItem, *Currency::parse("49.87"));
    EXPECT_EQ(d.DFeReferenciado.chaveAcesso, kChave);
    // This nItem belongs to the referenced document. It is 3 while the item itself is number 1, so
    // the two cannot be confused.
    EXPECT_EQ(d.DFeReferenciado.nItem, 3);
}

// With no ICMSCons group, the UFcons directly under comb fills ICMSCons.UFcons and leaves
// comb.UFcons empty. When the group exists its own value prevails, as ProdutoCompleto checks with
// MG against RJ.
TEST(LeitorNFeItens, CombustivelSoComUFconsMinusculo)
{
    const auto nfe = ler(documento(item(QString(), QStringLiteral("<comb><UFcons>RJ</UFcons></comb>"))));
    EXPECT_EQ(unicoItem(*nfe).Prod.comb.ICMSCons.UFcons, "RJ");
    EXPECT_TRUE(unicoItem(*nfe).Prod.comb.UFcons.isEmpty());
}

// The same product content is read under two layouts. In 3.10 the gated fields are skipped without
// an error and keep their defaults, even though the XML contains them.
TEST(LeitorNFeItens, CamposDe400NaoSaoLidosEm310)
{
    const QString prod = QStringLiteral(
        "<indEscala>S</indEscala><CNPJFab>1</CNPJFab><cBenef>B</cBenef>"
        "<gCred><cCredPresumido>C</cCredPresumido></gCred><tpCredPresIBSZFM>1</tpCredPresIBSZFM>");
    const auto v310 = ler(documento(item(QString(), prod), QStringLiteral("3.10")));
    const TProd &p = unicoItem(*v310).Prod;
    EXPECT_EQ(p.indEscala, TnfeIndEscala::ieNenhum);
    EXPECT_TRUE(p.CNPJFab.isEmpty());
    EXPECT_TRUE(p.cBenef.isEmpty());
    EXPECT_EQ(p.CredPresumido.Count(), 0);
    EXPECT_EQ(p.tpCredPresIBSZFM, TTpCredPresIBSZFM::tcpBensConsumoFinal); // read in every layout

    // The control half: identical content without the version argument does fill the fields, so
    // the empty results above come from the layout and not from the XML.
    const auto v400 = ler(documento(item(QString(), prod)));
    EXPECT_EQ(unicoItem(*v400).Prod.indEscala, TnfeIndEscala::ieRelevante);
    EXPECT_EQ(unicoItem(*v400).Prod.CredPresumido.Count(), 1);
}

TEST(LeitorNFeItens, TpCredPresIBSZFMDesconhecidoInterrompe)
{
    TNFe nfe;
    EXPECT_EQ(erroAoLer(nfe, documento(item(QString(), QStringLiteral("<tpCredPresIBSZFM>9</tpCredPresIBSZFM>")))),
              "Valor string inválido para TTpCredPresIBSZFM: 9");
    // The exception does not undo the work done so far. The item was already added to the note, so
    // a caller that catches the error holds a partly filled document.
    EXPECT_EQ(nfe.Det.Count(), 1);
    EXPECT_EQ(nfe.Det[0].Prod.cProd, "1"); // read before the failure
    // Absence is not an error: without the element the field is tcpNenhum. Only a value that is
    // written and unknown stops the reading.
    EXPECT_EQ(ler(documento(item(QString())))->Det[0].Prod.tpCredPresIBSZFM, TTpCredPresIBSZFM::tcpNenhum);
}

TEST(LeitorNFeItens, VeiculoNovo)
{
    // Mixes codes, numbers and text in one group. The checks below follow how each field is
    // stored, since several numeric-looking values must remain text.
    const QString veic = QStringLiteral(
        "<veicProd><tpOp>1</tpOp><chassi>9BWZZZ377VT004251</chassi><cCor>01</cCor><xCor>PRATA</xCor><pot>100</pot>"
        "<cilin>1600</cilin><pesoL>1.000</pesoL><pesoB>1.100</pesoB><nSerie>S</nSerie><tpComb>16</tpComb>"
        "<nMotor>M1</nMotor><CMT>1.5000</CMT><dist>2500</dist><anoMod>2026</anoMod><anoFab>2025</anoFab>"
        "<tpPint>M</tpPint><tpVeic>6</tpVeic><espVeic>1</espVeic><VIN>N</VIN><condVeic>2</condVeic>"
        "<cMod>123456</cMod><cCorDENATRAN>04</cCorDENATRAN><lota>5</lota><tpRest>0</tpRest></veicProd>");
    const auto nfe = ler(documento(item(QString(), veic)));
    const TveicProd &v = nfe->Det[0].Prod.veicProd;
    EXPECT_EQ(v.tpOP, TnfeTipoOperacao::toVendaConcessionaria);
    EXPECT_EQ(v.chassi, "9BWZZZ377VT004251");
    EXPECT_EQ(v.Cilin, "1600");
    // Stored as text with its trailing zeros; a numeric field would lose the distinction between
    // 1.5000 and 1.5.
    EXPECT_EQ(v.CMT, "1.5000");
    EXPECT_EQ(v.anoMod, 2026);
    EXPECT_EQ(v.tpVeic, 6);
    EXPECT_EQ(v.condVeic, TnfeCondicaoVeiculo::cvInacabado);
    // Text again, so the leading zero of 04 is kept, whereas tpVeic and lota become integers.
    EXPECT_EQ(v.cCorDENATRAN, "04");
    EXPECT_EQ(v.lota, 5);
}
