// Whole documents of the shop's sales: golden texts reviewed once against
// the layout, then every document signed, checked by xmlsec1 and by the
// official schemas, and read back to the same infNFe.

#include "test_escritor_apoio.h"

using namespace escritor_teste;

namespace {

// Fixed signature values and QR code so that the golden text is stable;
// the signed runs below use real ones.
void assinaturaFicticia(TNFe &n, TNFeXmlWriter &w)
{
    // Set before the first generation and left alone afterwards, so both runs below see the same
    // signature values.
    n.signature.DigestValue = QStringLiteral("ZGlnZXN0ZGlnZXN0ZGlnZXN0ZGk=");
    n.signature.SignatureValue = QStringLiteral("c2lnbmF0dXJl");
    n.signature.X509Certificate = QStringLiteral("Y2VydGlmaWNhZG8=");
    w.GerarXml(); // key first: the QR code carries it
    n.infNFeSupl.qrCode = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=") + w.ChaveNFe()
        + QStringLiteral("|2|2|1|0123456789ABCDEF0123456789ABCDEF01234567");
    n.infNFeSupl.urlChave = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
    // The first text was made without the QR code and the consultation address; this run puts them
    // in.
    w.GerarXml();
}

// One sale to test. The name also becomes the golden file name and the test name, reforma picks
// the schema package, and montar fills a newly created TNFe.
struct Cenario {
    const char *nome;
    bool reforma;
    void (*montar)(TNFe &);
};

// Header only: no item (the schema then misses det, and only that).
void montarCabecalho(TNFe &n)
{
    preencherCabecalho(n);
    // The header alone has neither items nor payments, so the total is zero.
    n.Total.ICMSTot.vNF = R("0");
    n.InfAdic.infCpl = QStringLiteral("Obrigado pela preferência");
}

// Simples Nacional: CSOSN 102 and 500, a consumer identified by CPF only.
void montarSimples(TNFe &n)
{
    preencherCabecalho(n, TnfeCRT::crtSimplesNacional);
    n.Dest.CNPJCPF = QStringLiteral("52998224725");
    n.Dest.xNome = QStringLiteral("MARIA DA SILVA");
    n.Dest.indIEDest = TindIEDest::inNaoContribuinte;

    // Two units at 12.50 make 25.00. The reference is finished with before the next novoItem call,
    // so nothing relies on it surviving another Add.
    TDetCollectionItem &a = novoItem(n, 1, QStringLiteral("1001"), QStringLiteral("CAFE TORRADO 500G"), "2",
                                     12.5, "25.00", QStringLiteral("7891000100103"));
    a.Imposto.ICMS.orig = TOrigemMercadoria::oeNacional;
    a.Imposto.ICMS.CSOSN = TCSOSNIcms::csosn102;
    a.Imposto.vTotTrib = R("4.15");

    TDetCollectionItem &b = novoItem(n, 2, QStringLiteral("2002"), QStringLiteral("REFRIGERANTE 2L"), "1", 9.9,
                                     "9.90");
    b.Prod.CEST = QStringLiteral("03.007.00");
    // Replaces the 5.102 set by novoItem, this time without the dot, so both spellings reach the
    // writer in one note.
    b.Prod.CFOP = QStringLiteral("5405");
    b.Imposto.ICMS.orig = TOrigemMercadoria::oeNacional;
    b.Imposto.ICMS.CSOSN = TCSOSNIcms::csosn500;
    // The retained amounts agree with each other: 18% of 8.50 is 1.53, which is 0.95 plus 0.58.
    b.Imposto.ICMS.vBCSTRet = R("8.50");
    b.Imposto.ICMS.pST = R("18");
    b.Imposto.ICMS.vICMSSubstituto = R("0.95");
    b.Imposto.ICMS.vICMSSTRet = R("0.58");
    b.Imposto.vTotTrib = R("2.80");

    TICMSTot &t = n.Total.ICMSTot;
    // Totals are typed in, not summed, so a change to an item must be carried here by hand: 25.00
    // + 9.90 = 34.90 and 4.15 + 2.80 = 6.95. The payments, 20.00 + 14.90, also close at 34.90, and
    // the free text repeats the 6,95.
    t.vProd = R("34.90");
    t.vNF = R("34.90");
    t.vTotTrib = R("6.95");
    preencherPagamentos(n, R("20.00"), R("14.90"), R("0"));
    n.InfAdic.infCpl = QStringLiteral("Tributos aproximados R$ 6,95 (Fonte: IBPT)");
}

// Normal regime: CST 00 with FCP, 20, 40 and 60, PIS/COFINS taxed.
void montarNormal(TNFe &n)
{
    preencherCabecalho(n, TnfeCRT::crtRegimeNormal);
    // The value is kept as text so that one literal serves both the exact Currency and the double
    // unit price.
    struct Linha {
        TCSTIcms cst;
        const char *vProd;
    };
    const Linha linhas[] = {{TCSTIcms::cst00, "100.00"}, {TCSTIcms::cst20, "50.00"}, {TCSTIcms::cst40, "10.00"},
                            {TCSTIcms::cst60, "20.00"}};
    int nItem = 0;
    for (const Linha &l : linhas) {
        ++nItem;
        // Quantity is 1, so the unit price equals vProd. The product codes run from 3001 to 3004.
        TDetCollectionItem &d = novoItem(n, nItem, QString::number(3000 + nItem),
                                         QStringLiteral("PRODUTO %1").arg(nItem), "1", R(l.vProd).toDouble(), l.vProd);
        TICMS &c = d.Imposto.ICMS;
        c.orig = TOrigemMercadoria::oeNacional;
        c.CST = l.cst;
        c.modBC = TnfeDeterminacaoBaseIcms::dbiValorOperacao;
        // Replaces the pis07 that novoItem sets, and COFINS likewise. Bases and rates are common
        // to the four items; the amounts come after the loop.
        d.Imposto.PIS.CST = TCSTPis::pis01;
        d.Imposto.PIS.vBC = R(l.vProd);
        d.Imposto.PIS.pPIS = R("1.65");
        d.Imposto.COFINS.CST = TCSTCofins::cof01;
        d.Imposto.COFINS.vBC = R(l.vProd);
        d.Imposto.COFINS.pCOFINS = R("7.6");
    }
    TICMS &i1 = n.Det[0].Imposto.ICMS;
    i1.vBC = R("100.00");
    i1.pICMS = R("18");
    i1.vICMS = R("18.00");
    i1.pFCP = R("2");
    i1.vFCP = R("2.00");
    n.Det[0].Imposto.PIS.vPIS = R("1.65");
    n.Det[0].Imposto.COFINS.vCOFINS = R("7.60");
    TICMS &i2 = n.Det[1].Imposto.ICMS;
    // The reduced base is 50.00 × (1 − 0.3333) = 33.335, rounded to 33.34. On it, 18% gives
    // 6.0012, written 6.00, and 2% gives 0.6668, written 0.67.
    i2.pRedBC = R("33.33");
    i2.vBC = R("33.34");
    i2.pICMS = R("18");
    i2.vICMS = R("6.00");
    i2.vBCFCP = R("33.34");
    i2.pFCP = R("2");
    i2.vFCP = R("0.67");
    // 1.65% of 50.00 is 0.825, rounded up to 0.83; the next item's 0.165 likewise becomes 0.17.
    n.Det[1].Imposto.PIS.vPIS = R("0.83");
    n.Det[1].Imposto.COFINS.vCOFINS = R("3.80");
    n.Det[2].Imposto.PIS.vPIS = R("0.17");
    n.Det[2].Imposto.COFINS.vCOFINS = R("0.76");
    TICMS &i4 = n.Det[3].Imposto.ICMS;
    // 18% of 18.00 is 3.24, split into 2.00 and 1.24.
    i4.vBCSTRet = R("18.00");
    i4.pST = R("18");
    i4.vICMSSubstituto = R("2.00");
    i4.vICMSSTRet = R("1.24");
    n.Det[3].Imposto.PIS.vPIS = R("0.33");
    n.Det[3].Imposto.COFINS.vCOFINS = R("1.52");

    TICMSTot &t = n.Total.ICMSTot;
    // Sums of the rounded item amounts: bases 100.00 + 33.34, ICMS 18.00 + 6.00, FCP 2.00 + 0.67,
    // PIS 1.65 + 0.83 + 0.17 + 0.33 = 2.98. Rounding only at the end could give other cents.
    t.vBC = R("133.34");
    t.vICMS = R("24.00");
    t.vFCP = R("2.67");
    t.vProd = R("180.00");
    t.vPIS = R("2.98");
    t.vCOFINS = R("13.68");
    t.vNF = R("180.00");
    // 200.00 in cash less 20.00 of change covers the 180.00.
    preencherPagamentos(n, R("200.00"), R("0"), R("20.00"));
}

// An item with IBS and CBS (tax reform layout).
void montarReforma(TNFe &n)
{
    preencherCabecalho(n, TnfeCRT::crtRegimeNormal);
    TDetCollectionItem &d = novoItem(n, 1, QStringLiteral("5001"), QStringLiteral("ARROZ 5KG"), "1", 30.0, "30.00");
    d.Imposto.ICMS.orig = TOrigemMercadoria::oeNacional;
    d.Imposto.ICMS.CST = TCSTIcms::cst40;
    TIBSCBS &ib = d.Imposto.IBSCBS;
    ib.CST = TCSTIBSCBS::cst000;
    ib.cClassTrib = QStringLiteral("000001");
    // On a base of 30.00, 0.1% gives 0.03 of state IBS and 0.9% gives 0.27 of CBS. The municipal
    // part is zero, so vIBS equals the state part.
    ib.gIBSCBS.vBC = 30.0;
    ib.gIBSCBS.gIBSUF.pIBSUF = 0.1;
    ib.gIBSCBS.gIBSUF.vIBSUF = 0.03;
    ib.gIBSCBS.gIBSMun.pIBSMun = 0;
    ib.gIBSCBS.gIBSMun.vIBSMun = 0;
    ib.gIBSCBS.vIBS = 0.03;
    ib.gIBSCBS.gCBS.pCBS = 0.9;
    ib.gIBSCBS.gCBS.vCBS = 0.27;
    TIBSCBSTot &tt = n.Total.IBSCBSTot;
    tt.vBCIBSCBS = 30.0;
    tt.gIBS.gIBSUFTot.vIBSUF = 0.03;
    tt.gIBS.vIBS = 0.03;
    tt.gCBS.vCBS = 0.27;
    n.Total.ICMSTot.vProd = R("30.00");
    n.Total.ICMSTot.vNF = R("30.00");
    // IBS and CBS come on top here: 30.00 + 0.03 + 0.27 = 30.30, while vNF and the payment stay at
    // 30.00.
    n.Total.vNFTot = 30.30;
    preencherPagamentos(n, R("30.00"), R("0"), R("0"));
}

// Each row needs two golden files, its name with .xml and with .alertas.txt. For a new row, a run
// with PDV_ATUALIZAR_GOLDEN=1 creates them.
const Cenario kCenarios[] = {
    {"nfce_cabecalho", false, montarCabecalho},
    {"nfce_simples_102_500", false, montarSimples},
    {"nfce_normal_00_20_40_60", false, montarNormal},
    {"nfce_ibs_cbs", true, montarReforma},
};

class EscritorDocumentos : public ::testing::TestWithParam<Cenario> {};

TEST_P(EscritorDocumentos, TextoIgualAoRevisado)
{
    const Cenario &c = GetParam();
    TNFe n;
    c.montar(n);
    // The writer works on n through a pointer, so n is declared first and outlives it.
    TNFeXmlWriter w(&n);
    w.IdCSRT = 1;
    w.CSRT = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    assinaturaFicticia(n, w);
    conferirGolden(QString::fromLatin1(c.nome) + QStringLiteral(".xml"), w.XmlTexto());
    // The writer's warnings are pinned too. Even an empty list needs its file, since
    // conferirGolden requires that it exist.
    conferirGolden(QString::fromLatin1(c.nome) + QStringLiteral(".alertas.txt"),
                   w.ListaDeAlertas.join(QLatin1Char('\n')));
}

TEST_P(EscritorDocumentos, AssinadoVerificaValidaERelido)
{
    const Cenario &c = GetParam();
    TNFe n;
    c.montar(n);
    TNFeXmlWriter w(&n);
    // Set before gerarAssinado and unchanged during it: the signature is taken from the first
    // text, and the second must repeat the same infNFe or the digest no longer matches.
    w.IdCSRT = 1;
    w.CSRT = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    const QString xml = gerarAssinado(n, w);
    ASSERT_TRUE(xml.contains(QLatin1String("<infNFeSupl>")));
    // infNFeSupl sits between infNFe and Signature, outside the signed part.
    EXPECT_LT(xml.indexOf(QLatin1String("</infNFe><infNFeSupl>")), xml.indexOf(QLatin1String("<Signature")));

    const bool comItens = n.Det.Count() > 0;
    QString erro;
    // A note without items must fail the schema, yet its signature is still expected to verify.
    conferirComFerramentas(QString::fromLatin1(c.nome), xml, c.reforma, comItens, &erro);
    if (!comItens) {
        // The only schema complaint of a header-only note is the missing item.
        EXPECT_TRUE(erro.contains(QLatin1String("total': This element is not expected"))) << erro.toStdString();
        EXPECT_TRUE(erro.contains(QLatin1String("}det"))) << erro.toStdString();
        // Exactly one error, so that another mistake in the header cannot hide behind the expected
        // one.
        EXPECT_EQ(erro.count(QLatin1String("Schemas validity error")), 1) << erro.toStdString();
        // Nor does the reader take it.
        TNFe lida;
        TNFeXmlReader leitor(&lida);
        leitor.Arquivo = xml;
        try {
            leitor.LerXml();
            ADD_FAILURE() << "nota sem itens lida sem erro";
        } catch (const EVUZoException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Arquivo xml incorreto: falta o grupo obrigatório infNFe/det."));
        }
        // A note the reader refuses cannot make the round trip below.
        return;
    }
    conferirIdaEVolta(xml, w.IdCSRT, w.CSRT);
}

// The name function makes results readable by scenario instead of by index. GoogleTest requires
// these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Vendas, EscritorDocumentos, ::testing::ValuesIn(kCenarios),
                         [](const ::testing::TestParamInfo<Cenario> &i) { return std::string(i.param.nome); });

// Fifty items signed and validated: what the benchmark measures, checked once.
TEST(EscritorDocumentosGrandes, CinquentaItensValidamNoSchema)
{
    TNFe n;
    preencherCabecalho(n, TnfeCRT::crtSimplesNacional);
    for (int i = 1; i <= 50; ++i) {
        TDetCollectionItem &d = novoItem(n, i, QString::number(i), QStringLiteral("ITEM %1").arg(i), "1", 1.0, "1.00");
        d.Imposto.ICMS.CSOSN = TCSOSNIcms::csosn102;
    }
    // Fifty items of 1.00 each.
    n.Total.ICMSTot.vProd = R("50.00");
    n.Total.ICMSTot.vNF = R("50.00");
    preencherPagamentos(n, R("50.00"), R("0"), R("0"));
    TNFeXmlWriter w(&n);
    const QString xml = gerarAssinado(n, w);
    EXPECT_TRUE(w.ListaDeAlertas.isEmpty()) << w.ListaDeAlertas.join(QLatin1Char('\n')).toStdString();
    QString msg;
    // These two checks run inside the program and need no installed tools. The external ones come
    // last because they may mark the test as skipped.
    EXPECT_TRUE(xml::validateXml(xml, schemaNFe(false), &msg)) << msg.toStdString();
    EXPECT_TRUE(xml::verifyXml(xml, &msg)) << msg.toStdString();
    conferirComFerramentas(QStringLiteral("nfce_50_itens"), xml, false);
}

} // namespace
