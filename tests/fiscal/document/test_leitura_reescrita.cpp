// A document read and written again keeps what it held: the instants with
// the UTC offsets they were written with, the item numbers, the selective
// tax, the protocol's Id, and no empty element where an optional value was
// absent.

#include "test_escritor_apoio.h"

#include "platform/xml/XmlDom.h"

#include <functional>

using namespace escritor_teste;

namespace {

const QString kChaveProt = QStringLiteral("ID135260000000777");

// Read into `nfe` and written again (unsigned).
QString reescrever(const QString &xml, TNFe &nfe)
{
    TNFeXmlReader leitor(&nfe);
    leitor.Arquivo = xml;
    leitor.LerXml();
    TNFeXmlWriter w(&nfe);
    w.GerarXml();
    return w.XmlTexto();
}

// An NF-e with departure and contingency times, as another system wrote it
// in a state west of Brasília, authorized with the authority's own offset.
// `editar` changes the text before it is signed.
QString nfeComHorarios(const std::function<void(QString &)> &editar = {})
{
    TNFe n;
    preencherCabecalho(n);
    n.Ide.modelo = 55;
    n.Ide.dSaiEnt = Data(2026, 3, 15, 11, 0, 0);
    n.Ide.dhCont = Data(2026, 3, 15, 9, 0, 0);
    n.Ide.xJust = QStringLiteral("SEM CONEXAO COM A AUTORIDADE FISCAL");
    n.Ide.tpEmis = TVUZoTipoEmissao::teSVCAN;
    TDetCollectionItem &d = novoItem(n, 1, QStringLiteral("1"), QStringLiteral("ITEM"), "1", 1.0, "1.00");
    d.Imposto.ICMS.CSOSN = TCSOSNIcms::csosn102;
    preencherPagamentos(n, R("1.00"), R("0"), R("0"));
    TNFeXmlWriter w(&n);
    w.GerarXml();
    QString nfe = w.XmlTexto();
    nfe.replace(QLatin1String("<dhEmi>2026-03-15T10:30:00-03:00"), QLatin1String("<dhEmi>2026-03-15T10:30:00-02:00"));
    nfe.replace(QLatin1String("<dhSaiEnt>2026-03-15T11:00:00-03:00"), QLatin1String("<dhSaiEnt>2026-03-15T11:00:00-04:00"));
    nfe.replace(QLatin1String("<dhCont>2026-03-15T09:00:00-03:00"), QLatin1String("<dhCont>2026-03-15T09:00:00+01:00"));
    if (editar)
        editar(nfe);
    xml::SignOptions op;
    op.signedElement = QStringLiteral("infNFe");
    op.documentElement = QStringLiteral("NFe");
    xml::SignatureValues assinatura;
    nfe = xml::signXml(nfe, certificado().chave, op, &assinatura);
    return QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") + nfe
        + QStringLiteral("<protNFe versao=\"4.00\"><infProt Id=\"%1\"><tpAmb>2</tpAmb><verAplic>AM_NFE</verAplic>"
                         "<chNFe>%2</chNFe><dhRecbto>2026-03-15T09:31:00-04:00</dhRecbto><nProt>135260000000777</nProt>"
                         "<digVal>%3</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt>"
                         "</protNFe></nfeProc>")
              .arg(kChaveProt, n.infNFe.ID.mid(3), assinatura.digestValue);
}

} // namespace

// Fault: the times lost their UTC offset on reading, so a document read and
// written again moved its emission and receipt times to "-03:00".
TEST(LeituraReescrita, HorariosMantemOFusoComQueForamLidos)
{
    const QString original = nfeComHorarios();
    ASSERT_TRUE(original.contains(QLatin1String("-02:00</dhEmi>")));
    TNFe lida;
    const QString texto = reescrever(original, lida);
    for (const char *trecho : {"<dhEmi>2026-03-15T10:30:00-02:00</dhEmi>", "<dhSaiEnt>2026-03-15T11:00:00-04:00</dhSaiEnt>",
                               "<dhCont>2026-03-15T09:00:00+01:00</dhCont>", "<dhRecbto>2026-03-15T09:31:00-04:00</dhRecbto>"})
        EXPECT_TRUE(texto.contains(QLatin1String(trecho))) << trecho << "\n" << texto.toStdString();
    // The instant read is the instant written.
    EXPECT_EQ(lida.procNFe.dhRecbto.toUTC(), QDateTime(QDate(2026, 3, 15), QTime(13, 31), Qt::UTC));

    // A time the program sets itself gets the state's offset; the others stay.
    lida.Ide.dEmi = Data(2026, 3, 16, 8, 0, 0);
    TNFeXmlWriter w(&lida);
    w.GerarXml();
    EXPECT_TRUE(w.XmlTexto().contains(QLatin1String("<dhEmi>2026-03-16T08:00:00-03:00</dhEmi>")));
    EXPECT_TRUE(w.XmlTexto().contains(QLatin1String("<dhCont>2026-03-15T09:00:00+01:00</dhCont>")));
}

// Fault: regeneration dropped infProt/@Id and renumbered the items by their
// position.
TEST(LeituraReescrita, IdDoProtocoloENumerosDosItens)
{
    const QString original = nfeComHorarios(
        [](QString &t) { t.replace(QLatin1String("<det nItem=\"1\">"), QLatin1String("<det nItem=\"4\">")); });
    TNFe lida;
    const QString texto = reescrever(original, lida);
    EXPECT_TRUE(texto.contains(QStringLiteral("<infProt Id=\"%1\">").arg(kChaveProt))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QLatin1String("<det nItem=\"4\">")));
}

// Fault: the selective tax (IS and ISTot) was read but never written back.
// Written, it passes the official schema and reads back the same.
TEST(LeituraReescrita, ImpostoSeletivoDoItemEDoTotal)
{
    TNFe n;
    preencherCabecalho(n, TnfeCRT::crtRegimeNormal);
    TDetCollectionItem &a = novoItem(n, 1, QStringLiteral("5001"), QStringLiteral("REFRIGERANTE"), "2", 5.0, "10.00");
    a.Imposto.ICMS.CST = TCSTIcms::cst40;
    TgIS &is = a.Imposto.ISel;
    is.CSTIS = TCSTIS::cstis000;
    is.cClassTribIS = QStringLiteral("000001");
    is.vBCIS = 10.0;
    is.pIS = 1.5;
    is.uTrib = QStringLiteral("LT");
    is.qTrib = 2.0;
    is.vIS = 0.15;
    TDetCollectionItem &b = novoItem(n, 2, QStringLiteral("5002"), QStringLiteral("AGUA"), "1", 2.0, "2.00");
    b.Imposto.ICMS.CST = TCSTIcms::cst40;
    b.Imposto.ISel.CSTIS = TCSTIS::cstis100; // the code alone
    b.Imposto.ISel.cClassTribIS = QStringLiteral("100001");
    n.Total.ISTot.vIS = 0.15;
    n.Total.ICMSTot.vProd = R("12.00");
    n.Total.ICMSTot.vNF = R("12.00");
    preencherPagamentos(n, R("12.00"), R("0"), R("0"));

    TNFeXmlWriter w(&n);
    const QString assinado = gerarAssinado(n, w);
    EXPECT_TRUE(assinado.contains(QLatin1String(
        "<IS><CSTIS>000</CSTIS><cClassTribIS>000001</cClassTribIS><vBCIS>10.00</vBCIS><pIS>1.5000</pIS>"
        "<uTrib>LT</uTrib><qTrib>2.0000</qTrib><vIS>0.15</vIS></IS>")))
        << assinado.toStdString();
    EXPECT_TRUE(assinado.contains(QLatin1String("<IS><CSTIS>100</CSTIS><cClassTribIS>100001</cClassTribIS></IS>")));
    EXPECT_TRUE(assinado.contains(QLatin1String("<ISTot><vIS>0.15</vIS></ISTot>")));
    conferirComFerramentas(QStringLiteral("reescrita_imposto_seletivo"), assinado, true);
    conferirIdaEVolta(assinado);

    // Without any selective tax there is no group at all.
    TNFe semIS;
    preencherCabecalho(semIS);
    novoItem(semIS, 1, QStringLiteral("1"), QStringLiteral("ITEM"), "1", 1.0, "1.00");
    TNFeXmlWriter w2(&semIS);
    w2.GerarXml();
    EXPECT_FALSE(w2.XmlTexto().contains(QLatin1String("<IS>")));
    EXPECT_FALSE(w2.XmlTexto().contains(QLatin1String("<ISTot>")));
}

// Fault: a schema-valid fat without nFat was written back with an empty
// <nFat></nFat>, which the schema refuses.
TEST(LeituraReescrita, FaturaSemNumeroContinuaSemNumero)
{
    const QString original = nfeComHorarios([](QString &t) {
        t.replace(QLatin1String("</transp>"),
                  QLatin1String("</transp><cobr><fat><vOrig>1.00</vOrig><vLiq>1.00</vLiq></fat></cobr>"));
    });
    TNFe lida;
    const QString texto = reescrever(original, lida);
    EXPECT_TRUE(lida.Cobr.Fat.nFat.isEmpty());
    EXPECT_TRUE(texto.contains(QLatin1String("<cobr><fat><vOrig>1.00</vOrig><vDesc>0.00</vDesc><vLiq>1.00</vLiq></fat></cobr>")))
        << texto.toStdString();
    EXPECT_FALSE(texto.contains(QLatin1String("<nFat>")));
}
