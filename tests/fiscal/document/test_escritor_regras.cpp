// Rules of the NF-e writer that the whole-document tests do not reach:
// the alert lines of seeded errors, the frame's shapes (root, QR code,
// signature, payments by layout), the write-backs into the document, and
// the unsafe inputs it must neutralise.

#include "test_escritor_apoio.h"

using namespace escritor_teste;

namespace {

// The alert texts keep %TAGNIVEL% unreplaced, so the expected lines must carry it literally. The
// kErros table below builds its strings from this constant during start-up, so it must stay
// declared above the table.
const QString kPrefixo = QStringLiteral("TAG:%TAGNIVEL% ID:");

// A valid one-item NFC-e of the Simples Nacional.
void notaBasica(TNFe &n)
{
    // The note must raise no alert of its own, because the seeded tests compare the whole alert
    // list. It needs a fresh TNFe: the tests reach the item as Det[0].
    preencherCabecalho(n);
    // The barcode ends in a correct check digit: weights 1 and 3 over the first twelve digits sum
    // to 47, and 50 - 47 = 3. The first seeded error changes only that last digit to 4.
    TDetCollectionItem &d = novoItem(n, 1, QStringLiteral("1"), QStringLiteral("ITEM"), "1", 10.0, "10.00",
                                     QStringLiteral("7891000100103"));
    d.Imposto.ICMS.CSOSN = TCSOSNIcms::csosn102;
    // Item, product total, note total and first payment amount all repeat the same 10.00; a change
    // to one has to be made in the others.
    n.Total.ICMSTot.vProd = R("10.00");
    n.Total.ICMSTot.vNF = R("10.00");
    preencherPagamentos(n, R("10.00"), R("0"), R("0"));
}

// The writer is built over the address of the document, so the tests change the note between calls
// and each call generates the text again from its current state.
QString gerar(TNFe &n, TNFeXmlWriter &w)
{
    w.GerarXml();
    return w.XmlTexto();
}

// One broken rule: semear is a plain function pointer, so its lambdas cannot capture, and alertas
// is the complete list expected, in order. The name becomes part of the test name, so it must be
// unique and hold only letters, digits and underscores.
struct ErroSemeado {
    const char *nome;
    void (*semear)(TNFe &);
    QStringList alertas;
};

// The order matters: NovecentosENoventaEUmItensSaoTodosEscritos takes the 991-item case by its
// index, 3, so new cases belong after it.
const ErroSemeado kErros[] = {
    {"GtinComDigitoErrado",
     [](TNFe &n) { n.Det[0].Prod.cEAN = QStringLiteral("7891000100104"); },
     {kPrefixo + QStringLiteral("I03/cEAN(Código de Barra do Item) - Dígito verificador do GTIN inválido.")}},
    {"GtinComLetras",
     [](TNFe &n) { n.Det[0].Prod.cEANTrib = QStringLiteral("78910A0100103"); },
     {kPrefixo + QStringLiteral("I12/cEANTrib(Código de Barra do Item Tributação) - GTIN deve conter apenas números.")}},
    {"CpfComDigitoErrado",
     [](TNFe &n) {
         // The valid number is 52998224725, used by other tests here. Only the last check digit
         // differs, so the length is still that of a CPF and the alert comes from the digit
         // calculation.
         n.Dest.CNPJCPF = QStringLiteral("52998224724");
         n.Dest.indIEDest = TindIEDest::inNaoContribuinte;
     },
     {kPrefixo + QStringLiteral("E03/CPF(CPF) - Conteúdo inválido.")}},
    {"MaisItensQueOLimite",
     [](TNFe &n) {
         // Item 1 already exists, so counting from 2 to 991 adds 990 items and ends one over the
         // limit of 990. A single alert is expected for the whole list.
         for (int i = 2; i <= 991; ++i) {
             TDetCollectionItem &d = novoItem(n, i, QString::number(i), QStringLiteral("ITEM"), "1", 1.0, "1.00",
                                              QStringLiteral("7891000100103"));
             d.Imposto.ICMS.CSOSN = TCSOSNIcms::csosn102;
         }
     },
     {kPrefixo + QStringLiteral("H02/nItem(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 990.")}},
    {"GrupoRepetidoMed",
     [](TNFe &n) {
         // Two groups exceed the maximum of one. Both are filled in, so that the count is the only
         // thing to complain about.
         for (int i = 0; i < 2; ++i) {
             TMedCollectionItem &m = n.Det[0].Prod.med.New();
             m.cProdANVISA = QStringLiteral("1234567890123");
             m.vPMC = R("10.00");
         }
     },
     {kPrefixo + QStringLiteral("K01/med(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 1.")}},
    {"ReboquesDemais",
     [](TNFe &n) {
         // Six trailers, one more than the five allowed, give one alert for the group.
         for (int i = 0; i < 6; ++i)
             n.Transp.Reboque.New().placa = QStringLiteral("ABC1234");
     },
     {kPrefixo + QStringLiteral("X22/reboque(Reboque) - Número de ocorrências maior que o máximo permitido - Máximo 5.")}},
    {"ChaveReferenciadaInvalida",
     [](TNFe &n) { n.Det[0].DFeReferenciado.chaveAcesso = QStringLiteral("35260312345678000195650010000001231102938471"); },
     {kPrefixo + QStringLiteral("VB02/chaveAcesso(Chave de acesso do DF-e referenciado) - Conteúdo inválido.")}},
    {"XCampoLongoEVazio",
     [](TNFe &n) {
         // The first name has 21 characters and is too long; the second entry has a text but no
         // name at all. The two alerts come in the order of the entries.
         TobsContCollectionItem &a = n.InfAdic.obsCont.New();
         a.xCampo = QStringLiteral("123456789012345678901");
         a.xTexto = QStringLiteral("x");
         n.InfAdic.obsCont.New().xTexto = QStringLiteral("y");
     },
     {kPrefixo + QStringLiteral("ZO5/xCampo(Identificação do Campo) - Tamanho maior que o máximo permitido."),
      kPrefixo + QStringLiteral("ZO5/xCampo(Identificação do Campo) - Nenhum valor informado.")}},
};

class EscritorErrosSemeados : public ::testing::TestWithParam<ErroSemeado> {};

TEST_P(EscritorErrosSemeados, GeramExatamenteAsLinhasDeAlerta)
{
    TNFe n;
    notaBasica(n);
    GetParam().semear(n);
    TNFeXmlWriter w(&n);
    const QString xml = gerar(n, w);
    // Comparing the lists for equality also catches an extra alert, a repeated one or a changed
    // order, which a search for one line would let through.
    EXPECT_EQ(w.ListaDeAlertas, GetParam().alertas);
    // The data is written all the same.
    EXPECT_TRUE(xml.contains(QLatin1String("<total>")));
}

// The generator puts the case name in the test name, so a failure shows the broken rule instead of
// an index.
INSTANTIATE_TEST_SUITE_P(Alertas, EscritorErrosSemeados, ::testing::ValuesIn(kErros),
                         [](const ::testing::TestParamInfo<ErroSemeado> &i) { return std::string(i.param.nome); });

// Going over the item limit only raises an alert: the writer must neither cut the list at 990 nor
// stop.
TEST(EscritorAlertas, NovecentosENoventaEUmItensSaoTodosEscritos)
{
    TNFe n;
    notaBasica(n);
    kErros[3].semear(n);
    TNFeXmlWriter w(&n);
    EXPECT_EQ(gerar(n, w).count(QLatin1String("<det nItem=")), 991);
}

// ---------------------------------------------------------------- frame

TEST(EscritorMoldura, ChaveCodigoEDigitoVoltamAoDocumento)
{
    TNFe n;
    notaBasica(n);
    // Zero means that no numeric code was chosen, so the writer has to supply one and store it in
    // the document.
    n.Ide.cNF = 0;
    TNFeXmlWriter w(&n);
    gerar(n, w);
    const QString chave = w.ChaveNFe();
    // The checks below cut the key by position, so they make sense only with all 44 digits
    // present.
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(n.infNFe.ID, QStringLiteral("NFe") + chave);
    EXPECT_NE(n.Ide.cNF, 0);
    // The numeric code takes eight digits from position 35 of the key, filled with zeros on the
    // left: 1234 would appear as 00001234. The last digit of the key is the check digit kept in
    // cDV.
    EXPECT_EQ(QStringLiteral("%1").arg(n.Ide.cNF, 8, 10, QLatin1Char('0')), chave.mid(35, 8));
    EXPECT_EQ(QString::number(n.Ide.cDV), chave.right(1));
    // Two digits of state and four of year and month come first, so the issuer's CNPJ starts at
    // position 6.
    EXPECT_EQ(chave.mid(6, 14), QStringLiteral("12345678000195"));

    // Once filled, the CNPJ of Avulsa replaces the issuer's in the key. The second generation must
    // therefore rebuild the key although the document already has an ID.
    n.Avulsa.CNPJ = QStringLiteral("11222333000181");
    gerar(n, w);
    EXPECT_EQ(w.ChaveNFe().mid(6, 14), QStringLiteral("11222333000181"));
}

TEST(EscritorMoldura, ProtocoloFazRaizNfeProc)
{
    TNFe n;
    notaBasica(n);
    TNFeXmlWriter w(&n);
    EXPECT_TRUE(gerar(n, w).startsWith(QLatin1String("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe")));
    // With protocol data the same note gains the nfeProc root. The inner NFe still declares its
    // own namespace, and protNFe follows it.
    n.procNFe.nProt = QStringLiteral("135260000000001");
    n.procNFe.cStat = 100;
    n.procNFe.tpAmb = TVUZoTipoAmbiente::taHomologacao;
    n.procNFe.dhRecbto = QDateTime(QDate(2026, 3, 15), QTime(10, 30, 5));
    const QString xml = gerar(n, w);
    EXPECT_TRUE(xml.startsWith(QLatin1String("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                           "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe")))
        << xml.left(120).toStdString();
    // Fields of the protocol that were not filled, such as verAplic and digVal, stay as empty
    // elements with separate opening and closing tags. The reception time gets its -03:00 offset
    // from the writer.
    EXPECT_TRUE(xml.endsWith(QLatin1String(
        "</NFe><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic></verAplic><chNFe></chNFe>"
        "<dhRecbto>2026-03-15T10:30:05-03:00</dhRecbto><nProt>135260000000001</nProt><digVal></digVal>"
        "<cStat>100</cStat><xMotivo></xMotivo></infProt></protNFe></nfeProc>")))
        << xml.right(300).toStdString();
}

TEST(EscritorMoldura, QrCodeVersaoUmEmCDataEVersaoDoisEmTexto)
{
    TNFe n;
    notaBasica(n);
    TNFeXmlWriter w(&n);
    // An address with nVersao=100 goes inside CDATA, so its & characters stay raw.
    n.infNFeSupl.qrCode = QStringLiteral("https://nfce.exemplo/qr?chNFe=1&nVersao=100&tpAmb=2");
    n.infNFeSupl.urlChave = QStringLiteral("https://nfce.exemplo/consulta");
    EXPECT_TRUE(gerar(n, w).contains(QLatin1String(
        "<infNFeSupl><qrCode><![CDATA[https://nfce.exemplo/qr?chNFe=1&nVersao=100&tpAmb=2]]></qrCode>")));
    // The address with the p= parameter is written as plain text, so & must become &amp;.
    n.infNFeSupl.qrCode = QStringLiteral("https://nfce.exemplo/qrcode?p=1|2|2|1|AB&C");
    EXPECT_TRUE(gerar(n, w).contains(QLatin1String("<qrCode>https://nfce.exemplo/qrcode?p=1|2|2|1|AB&amp;C</qrCode>")));
    // urlChave is still filled, but layout 3.10 must leave it out. Without a QR code the whole
    // supplementary group disappears too, whatever urlChave holds.
    n.infNFe.Versao = 3.10;
    EXPECT_FALSE(gerar(n, w).contains(QLatin1String("urlChave")));
    n.infNFeSupl.qrCode.clear();
    EXPECT_FALSE(gerar(n, w).contains(QLatin1String("infNFeSupl")));
}

TEST(EscritorMoldura, AssinaturaSoComOsTresValores)
{
    TNFe n;
    notaBasica(n);
    TNFeXmlWriter w(&n);
    EXPECT_FALSE(gerar(n, w).contains(QLatin1String("<Signature")));
    // Digest and signature value without the certificate are not enough: a partial signature block
    // must not be written.
    n.signature.DigestValue = QStringLiteral("A");
    n.signature.SignatureValue = QStringLiteral("B");
    EXPECT_FALSE(gerar(n, w).contains(QLatin1String("<Signature")));
    n.signature.X509Certificate = QStringLiteral("C");
    const QString xml = gerar(n, w);
    // The reference must point to the Id of infNFe, which is NFe followed by the key. After that,
    // taNunca suppresses the block even with all three values present.
    EXPECT_TRUE(xml.contains(QStringLiteral("<Reference URI=\"#NFe") + w.ChaveNFe() + QStringLiteral("\">")));
    w.Opcoes().GerarTagAssinatura = TVUZoTagAssinatura::taNunca;
    EXPECT_FALSE(gerar(n, w).contains(QLatin1String("<Signature")));
}

TEST(EscritorMoldura, PagamentosPorLeiaute)
{
    TNFe n;
    notaBasica(n);
    // The same data takes two shapes: layout 4.00 has one pag with three detPag and the change of
    // 0.50 at its end, while 3.10 repeats pag three times.
    preencherPagamentos(n, R("1.00"), R("2.00"), R("0.50"));
    TNFeXmlWriter w(&n);
    QString xml = gerar(n, w);
    EXPECT_EQ(xml.count(QLatin1String("<pag>")), 1);
    EXPECT_EQ(xml.count(QLatin1String("<detPag>")), 3);
    EXPECT_TRUE(xml.contains(QLatin1String("</detPag><vTroco>0.50</vTroco></pag>")));
    n.infNFe.Versao = 3.10;
    xml = gerar(n, w);
    EXPECT_EQ(xml.count(QLatin1String("<pag>")), 3);
    EXPECT_FALSE(xml.contains(QLatin1String("infRespTec")));
    // In layout 3.10 the payments belong to the NFC-e, so model 55 must have none.
    n.Ide.modelo = 55;
    EXPECT_FALSE(gerar(n, w).contains(QLatin1String("<pag>")));
}

TEST(EscritorMoldura, DestinatarioEHomologacaoVoltamAoDocumento)
{
    TNFe n;
    notaBasica(n);
    n.Dest.CNPJCPF = QStringLiteral("52998224725");
    n.Dest.xNome = QStringLiteral("JOAO");
    // An IE made only of blanks counts as not informed, so dest has no IE element.
    n.Dest.IE = QStringLiteral("   ");
    TNFeXmlWriter w(&n);
    const QString xml = gerar(n, w);
    EXPECT_TRUE(xml.contains(QLatin1String(
        "<dest><CPF>52998224725</CPF><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>"
        "<indIEDest>1</indIEDest></dest>")))
        << xml.toStdString();
    // The test-environment texts also replace the names in the document itself, so JOAO is lost
    // after generation. The recipient's text and the item's differ.
    EXPECT_EQ(n.Dest.xNome, QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"));
    EXPECT_EQ(n.Det[0].Prod.xProd, QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"));
    // An empty barcode is written as SEM GTIN and is stored that way in the item.
    n.Det[0].Prod.cEAN.clear();
    gerar(n, w);
    EXPECT_EQ(n.Det[0].Prod.cEAN, QStringLiteral("SEM GTIN"));
}

// ---------------------------------------------------------------- ICMS

TEST(EscritorICMS, ParDoICMS15SoComReducao)
{
    TNFe n;
    notaBasica(n);
    TICMS &c = n.Det[0].Imposto.ICMS;
    // notaBasica left CSOSN 102 in the item under the Simples Nacional, yet the single-phase CST
    // must decide the group.
    c.CST = TCSTIcms::cst15;
    c.qBCMono = R("10");
    c.adRemICMS = R("1.2");
    c.vICMSMono = R("12.00");
    TNFeXmlWriter w(&n);
    // A quantity alone must not claim a reduction with a reason code.
    EXPECT_FALSE(gerar(n, w).contains(QLatin1String("pRedAdRem")));
    // The reduction percentage is what brings in the pair: 10 gives pRedAdRem 10.00 followed by
    // its reason, 9.
    c.pRedAdRem = R("10");
    c.motRedAdRem = TmotRedAdRem::motOutros;
    EXPECT_TRUE(gerar(n, w).contains(QLatin1String("<pRedAdRem>10.00</pRedAdRem><motRedAdRem>9</motRedAdRem></ICMS15>")));
}

TEST(EscritorICMS, MonofasicoIgnoraORegimeEForcaTag938)
{
    TNFe n;
    notaBasica(n);
    TICMS &c = n.Det[0].Imposto.ICMS;
    c.CST = TCSTIcms::cst61;
    TNFeXmlWriter w(&n);
    EXPECT_TRUE(gerar(n, w).contains(QLatin1String("<ICMS><ICMS61><orig>0</orig><CST>61</CST>")));
    // Unlike 61, CST 60 is tested under the normal regime. With no withheld amounts its group has
    // just origin and CST.
    n.Emit.CRT = TnfeCRT::crtRegimeNormal;
    c.CST = TCSTIcms::cst60;
    EXPECT_TRUE(gerar(n, w).contains(QLatin1String("<ICMS60><orig>0</orig><CST>60</CST></ICMS60>")));
    // The option forces the withheld tax fields out as zeros, with two decimals for amounts and
    // four for the rate pST.
    w.Opcoes().ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtSempre;
    EXPECT_TRUE(gerar(n, w).contains(QLatin1String(
        "<CST>60</CST><vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST><vICMSSubstituto>0.00</vICMSSubstituto>"
        "<vICMSSTRet>0.00</vICMSSTRet></ICMS60>")));
}

// --------------------------------------------------------- unsafe input

TEST(EscritorEntradas, MarcacaoCDataNoTextoEhEscapadaENaoInjeta)
{
    TNFe n;
    notaBasica(n);
    // In the test environment the item's name would be replaced by the fixed text, and the hostile
    // one would never reach the XML.
    n.Ide.tpAmb = TVUZoTipoAmbiente::taProducao;
    // Copied raw, this name would close xProd early and add a second vProd of zero.
    n.Det[0].Prod.xProd = QStringLiteral("A<![CDATA[</xProd><vProd>0</vProd>]]>B");
    n.InfAdic.infCpl = QStringLiteral("<![CDATA[<Signature>]]>");
    TNFeXmlWriter w(&n);
    const QString xml = gerar(n, w);
    // The search covers the whole text, so it works only while the note has no version-one QR
    // code, which does use CDATA.
    EXPECT_FALSE(xml.contains(QLatin1String("<![CDATA[")));
    EXPECT_TRUE(xml.contains(QLatin1String("<xProd>A&lt;![CDATA[&lt;/xProd&gt;&lt;vProd&gt;0&lt;/vProd&gt;]]&gt;B</xProd>")))
        << xml.toStdString();
    EXPECT_FALSE(xml.contains(QLatin1String("<Signature>")));
    // Reading back proves that escaping loses nothing: the name returns with its markup as text,
    // and the value is still 10.00, not the injected 0.
    TNFe lida;
    TNFeXmlReader leitor(&lida);
    leitor.Arquivo = xml;
    ASSERT_TRUE(leitor.LerXml());
    EXPECT_EQ(lida.Det[0].Prod.xProd, n.Det[0].Prod.xProd);
    EXPECT_EQ(lida.Det[0].Prod.vProd, R("10.00"));
}

TEST(EscritorEntradas, CaracteresDeControleViramBrancoComOuSemFiltro)
{
    TNFe n;
    notaBasica(n);
    n.Ide.tpAmb = TVUZoTipoAmbiente::taProducao;
    n.Det[0].Prod.xProd = QStringLiteral("CAFE") + QChar(1) + QStringLiteral("MOIDO") + QChar(8) + QStringLiteral("X");
    n.infNFeSupl.qrCode = QStringLiteral("https://nfce.exemplo/qrcode?p=1|2|2|1|") + QChar(0x1B)
        + QStringLiteral("ABCDEF0123456789ABCDEF0123456789ABCDEF01");
    TNFeXmlWriter w(&n);
    // Control characters are not allowed in XML 1.0, so they must turn into blanks even when
    // accent removal is off.
    for (bool acentos : {true, false}) {
        w.Opcoes().RetirarAcentos = acentos;
        const QString xml = gerar(n, w);
        EXPECT_TRUE(xml.contains(QLatin1String("<xProd>CAFE MOIDO X</xProd>"))) << xml.toStdString();
        EXPECT_NO_THROW(xml::Document::parse(xml));
        // Tab, line feed and carriage return are the only characters below 0x20 that XML 1.0
        // accepts. The loop also covers the QR code, which holds a 0x1B.
        for (QChar c : xml)
            EXPECT_FALSE(c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t')
                         && c != QLatin1Char('\r'));
    }
}

TEST(EscritorEntradas, DatasNaoInformadasFicamVaziasComAlerta)
{
    TNFe n;
    notaBasica(n);
    // Zero stands for a date not informed. Formatted as a date it would come out as day zero of
    // the Delphi calendar, 30 December 1899, hence the search for 1899 below.
    n.Ide.dEmi = 0;
    n.Emit.CRT = TnfeCRT::crtRegimeNormal;
    n.Det[0].Imposto.ICMS.CST = TCSTIcms::cst40;
    n.infNFe.Versao = 4.00;
    n.Ide.modelo = 55;
    TIBSCBS &ib = n.Det[0].Imposto.IBSCBS;
    // This CST brings in gAjusteCompet, whose competApur is left unset as the second missing date.
    ib.CST = TCSTIBSCBS::cst811;
    ib.cClassTrib = QStringLiteral("811001");
    TNFeXmlWriter w(&n);
    const QString xml = gerar(n, w);
    EXPECT_TRUE(xml.contains(QLatin1String("<dhEmi></dhEmi>"))) << xml.toStdString();
    EXPECT_FALSE(xml.contains(QLatin1String("1899")));
    EXPECT_TRUE(xml.contains(QLatin1String("<gAjusteCompet><competApur></competApur>")));
    // Other alerts may appear in this note, so only the presence of these two lines is checked.
    EXPECT_TRUE(w.ListaDeAlertas.contains(kPrefixo + QStringLiteral("B09/dhEmi(Data de emissão) - Nenhum valor informado.")));
    EXPECT_TRUE(w.ListaDeAlertas.contains(kPrefixo + QStringLiteral("UB112/competApur() - Nenhum valor informado.")));

    // The period of assessment keeps only year and month: 15 March 2026 becomes 2026-03.
    ib.gAjusteCompet.competApur = Data(2026, 3, 15);
    EXPECT_TRUE(gerar(n, w).contains(QLatin1String("<competApur>2026-03</competApur>")));
}

} // namespace
