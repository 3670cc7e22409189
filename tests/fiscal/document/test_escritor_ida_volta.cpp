// What the writer does with settings the layout has no place for: a CST or
// CSOSN without a group, a date before the calendar, a model that is not an
// NF-e, a quantity group with a base and a rate, an FCP without its base,
// a partition group without its parts. Each gets an alert that names the
// item and the field or group, never a group outside the layout. And the
// round trip: read, write, read, write gives the same infNFe for the
// reviewed documents and for these settings.

#include "test_escritor_apoio.h"

#include <vector>

using namespace escritor_teste;

namespace {

const QString kItem = QStringLiteral("(Item 1 - 1001 PRODUTO TESTE)");

TICMS &icms(TNFe &n) { return n.Det[0].Imposto.ICMS; }

QString escrever(TNFe &n, QStringList *alertas = nullptr, int idCSRT = 0, const QString &csrt = {})
{
    TNFeXmlWriter w(&n);
    w.IdCSRT = idCSRT;
    w.CSRT = csrt;
    w.GerarXml();
    if (alertas)
        *alertas = w.ListaDeAlertas;
    return w.XmlTexto();
}

// Read into a fresh document and written again.
QString relido(const QString &xml, int idCSRT = 0, const QString &csrt = {})
{
    TNFe n;
    TNFeXmlReader leitor(&n);
    leitor.Arquivo = xml;
    EXPECT_TRUE(leitor.LerXml());
    return escrever(n, nullptr, idCSRT, csrt);
}

// read -> write -> read -> write: the second writing equals the first.
void conferirEstavel(const QString &xml, int idCSRT = 0, const QString &csrt = {})
{
    const QString primeira = relido(xml, idCSRT, csrt);
    const QString segunda = relido(primeira, idCSRT, csrt);
    ASSERT_FALSE(textoInfNFe(primeira).isEmpty());
    EXPECT_EQ(textoInfNFe(segunda).toStdString(), textoInfNFe(primeira).toStdString());
}

struct Entrada {
    const char *nome;
    void (*montar)(TNFe &);
    // The alert expected, from the layout ID on.
    QString alerta;
    std::vector<QString> ausentes = {};
    // What the reader says when it refuses the value back; empty when it
    // reads it.
    QString recusaNaLeitura = {};
};

// A document without its date of emission is not one the layout reads.
const QString kEmissaoSemData = QStringLiteral("Valor inválido no campo ide/dhEmi: \"\" não é permitido pelo leiaute, que "
                                               "pede uma data e hora AAAA-MM-DDThh:mm:ss com o fuso (-03:00), sem "
                                               "frações de segundo");

const std::vector<Entrada> kForaDoLeiaute = {
    {"CST_80", [](TNFe &n) { icms(n).CST = TCSTIcms::cst80; },
     QStringLiteral("N12/CST") + kItem + QStringLiteral(" - CST 80 do ICMS não existe na NF-e/NFC-e."),
     {QStringLiteral("<ICMS80>")}},
    {"CST_81", [](TNFe &n) { icms(n).CST = TCSTIcms::cst81; },
     QStringLiteral("N12/CST") + kItem + QStringLiteral(" - CST 81 do ICMS não existe na NF-e/NFC-e."),
     {QStringLiteral("<ICMS81>")}},
    {"CST_vazio", [](TNFe &n) { icms(n).CST = TCSTIcms::cstVazio; },
     QStringLiteral("N12/CST") + kItem + QStringLiteral(" - CST do ICMS não informado."),
     {QStringLiteral("<ICMS><ICMS>")}},
    {"MEI_sem_CSOSN",
     [](TNFe &n) {
         n.Emit.CRT = TnfeCRT::crtMEI;
         icms(n).CSOSN = TCSOSNIcms::csosnVazio;
     },
     QStringLiteral("N12a/CSOSN") + kItem + QStringLiteral(" - CSOSN do ICMS não informado (Simples Nacional)."),
     {QStringLiteral("<CSOSN></CSOSN>"), QStringLiteral("<ICMSSN>")}},
    {"emissao_antes_de_1900", [](TNFe &n) { n.Ide.dEmi = Data(1899, 12, 29, 10, 0, 0); },
     QStringLiteral("B09/dhEmi(Data de emissão) - Data anterior a 31/12/1899: a emissão fica sem data."), {},
     kEmissaoSemData},
    {"emissao_em_30_12_1899_com_hora", [](TNFe &n) { n.Ide.dEmi = 0.25; },
     QStringLiteral("B09/dhEmi(Data de emissão) - Data anterior a 31/12/1899: a emissão fica sem data."), {},
     kEmissaoSemData},
    {"modelo_66", [](TNFe &n) { n.Ide.modelo = 66; },
     QStringLiteral("B06/mod(Modelo do Documento Fiscal) - Modelo 66 não é NF-e (55) nem NFC-e (65)."), {},
     QStringLiteral("Valor inválido no campo ide/mod: \"66\" não é o modelo da NF-e (55) nem o da NFC-e (65)")},
    {"COFINS_03_com_base_e_aliquota",
     [](TNFe &n) {
         icms(n).CST = TCSTIcms::cst41;
         TCOFINS &c = n.Det[0].Imposto.COFINS;
         c.CST = TCSTCofins::cof03;
         c.vBC = R("100.00");
         c.pCOFINS = R("3");
         c.vCOFINS = R("3.00");
     },
     QStringLiteral("S09/COFINSQtde") + kItem
         + QStringLiteral(" - CST 03 é tributado por quantidade: informe qBCProd e vAliqProd (vBC e pCOFINS não cabem "
                          "no grupo).")},
    {"PIS_03_com_base_e_aliquota",
     [](TNFe &n) {
         icms(n).CST = TCSTIcms::cst41;
         TPIS &p = n.Det[0].Imposto.PIS;
         p.CST = TCSTPis::pis03;
         p.vBC = R("100.00");
         p.pPIS = R("0.65");
         p.vPIS = R("0.65");
     },
     QStringLiteral("Q10/PISQtde") + kItem
         + QStringLiteral(" - CST 03 é tributado por quantidade: informe qBCProd e vAliqProd (vBC e pPIS não cabem no "
                          "grupo).")},
};

void PrintTo(const Entrada &c, std::ostream *os) { *os << c.nome; }

class EscritorForaDoLeiaute : public ::testing::TestWithParam<Entrada> {};

TEST_P(EscritorForaDoLeiaute, AlertaNomeiaOItemEOCampoEAIdaEVoltaEstavel)
{
    const Entrada &e = GetParam();
    TNFe n;
    notaNormal(n);
    icms(n).CST = TCSTIcms::cst00;
    e.montar(n);
    QStringList alertas;
    const QString xml = escrever(n, &alertas);
    EXPECT_EQ(alertas.filter(QStringLiteral("ID:") + e.alerta).size(), 1) << alertas.join(QLatin1Char('\n')).toStdString();
    for (const QString &a : e.ausentes)
        EXPECT_FALSE(xml.contains(a)) << a.toStdString();
    // Every element the writer put out is one the layout knows: what the
    // schema misses is a value, which the alert explains.
    const xml::SchemaResult r = xml::validateXmlSchema(xml, schemaNFe(false));
    EXPECT_FALSE(r.message().contains(QLatin1String("not expected"))) << r.message().toStdString();
    if (!e.recusaNaLeitura.isEmpty()) {
        // The reader refuses it, naming the field, rather than take it in.
        TNFe lida;
        TNFeXmlReader leitor(&lida);
        leitor.Arquivo = xml;
        try {
            leitor.LerXml();
            ADD_FAILURE() << "lido sem erro";
        } catch (const std::exception &x) {
            EXPECT_EQ(QString::fromUtf8(x.what()), e.recusaNaLeitura);
        }
        return;
    }
    // Written as read back, and stable from then on.
    EXPECT_EQ(textoInfNFe(relido(xml)).toStdString(), textoInfNFe(xml).toStdString());
    conferirEstavel(xml);
}

INSTANTIATE_TEST_SUITE_P(Entradas, EscritorForaDoLeiaute, ::testing::ValuesIn(kForaDoLeiaute),
                         [](const ::testing::TestParamInfo<Entrada> &i) { return std::string(i.param.nome); });

// A key built for a model that reads its cNF with 7 digits still comes
// back whole: the document keeps the 8 digits the key was built with.
TEST(EscritorForaDoLeiauteChave, CodigoNumericoDaChaveVoltaInteiroEmQualquerModelo)
{
    for (int modelo : {55, 65, 66}) {
        TNFe n;
        notaNormal(n);
        icms(n).CST = TCSTIcms::cst41;
        n.Ide.modelo = modelo;
        n.Ide.cNF = 10293847;
        TNFeXmlWriter w(&n);
        w.GerarXml();
        EXPECT_EQ(n.Ide.cNF, 10293847) << modelo;
        EXPECT_EQ(w.ChaveNFe().mid(35, 8), QStringLiteral("10293847")) << modelo;
        EXPECT_TRUE(w.XmlTexto().contains(QStringLiteral("<cNF>10293847</cNF>"))) << modelo;
    }
    // A date before the calendar has no year and month in the key either.
    TNFe n;
    notaNormal(n);
    n.Ide.dEmi = Data(1899, 12, 1);
    TNFeXmlWriter w(&n);
    w.GerarXml();
    EXPECT_EQ(w.ChaveNFe().mid(2, 4), QStringLiteral("0000"));
    EXPECT_TRUE(w.XmlTexto().contains(QStringLiteral("<dhEmi></dhEmi>")));
}

// Tax settings that make the ICMS group invalid for the schema: the alert
// names the product and the group, so the cashier knows what to correct.
struct GrupoInvalido {
    const char *nome;
    void (*montar)(TICMS &, TNFe &);
    QString alerta;
};

void fcpSemBase(TICMS &c)
{
    c.pFCP = R("2");
    c.vFCP = R("2.00");
}

void st(TICMS &c)
{
    c.modBCST = TnfeDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
    c.vBCST = R("140.00");
    c.pICMSST = R("18");
    c.vICMSST = R("7.20");
}

void proprio(TICMS &c)
{
    c.modBC = TnfeDeterminacaoBaseIcms::dbiValorOperacao;
    c.vBC = R("100.00");
    c.pICMS = R("18");
    c.vICMS = R("18.00");
}

const QString kFCPSemBase = QStringLiteral("FCP sem a sua base: o FCP (vBCFCP, pFCP, vFCP) só cabe completo e junto do "
                                           "ICMS próprio (vBC, pICMS, vICMS).");
const QString kFCPSTSemBase = QStringLiteral("FCP-ST sem a sua base: o FCP-ST (vBCFCPST, pFCPST, vFCPST) só cabe "
                                             "completo e junto do ICMS ST (vBCST, pICMSST, vICMSST).");

const std::vector<GrupoInvalido> kGruposInvalidos = {
    {"ICMS90_FCP_sem_vBCFCP",
     [](TICMS &c, TNFe &) {
         c.CST = TCSTIcms::cst90;
         proprio(c);
         fcpSemBase(c);
     },
     QStringLiteral("N01/ICMS90") + kItem + QStringLiteral(" - ") + kFCPSemBase},
    {"ICMS90_FCP_sem_ICMS_proprio",
     [](TICMS &c, TNFe &) {
         c.CST = TCSTIcms::cst90;
         c.vBCFCP = R("100.00");
         fcpSemBase(c);
     },
     QStringLiteral("N01/ICMS90") + kItem + QStringLiteral(" - ") + kFCPSemBase},
    {"ICMS90_FCP_ST_sem_ST",
     [](TICMS &c, TNFe &) {
         c.CST = TCSTIcms::cst90;
         c.vBCFCPST = R("140.00");
         c.pFCPST = R("2");
         c.vFCPST = R("0.80");
     },
     QStringLiteral("N01/ICMS90") + kItem + QStringLiteral(" - ") + kFCPSTSemBase},
    {"ICMSSN900_FCP_ST_sem_ST",
     [](TICMS &c, TNFe &n) {
         n.Emit.CRT = TnfeCRT::crtSimplesNacional;
         c.CSOSN = TCSOSNIcms::csosn900;
         c.pFCPST = R("2");
         c.vFCPST = R("0.80");
     },
     QStringLiteral("N01/ICMSSN900") + kItem
         + QStringLiteral(" - FCP-ST sem a sua base: o FCP-ST (vBCFCPST, pFCPST, vFCPST) só cabe junto do ICMS ST "
                          "(vBCST, pICMSST, vICMSST).")},
    {"ICMSPart_sem_ICMS_proprio",
     [](TICMS &c, TNFe &) {
         c.CST = TCSTIcms::cstPart90;
         st(c);
         c.pBCOp = R("50");
         c.UFST = QStringLiteral("MG");
     },
     QStringLiteral("N01/ICMSPart") + kItem
         + QStringLiteral(" - Partilha sem o ICMS próprio: o grupo exige vBC, pICMS e vICMS.")},
    {"ICMSPart_com_FCP",
     [](TICMS &c, TNFe &) {
         c.CST = TCSTIcms::cstPart10;
         proprio(c);
         st(c);
         c.vBCFCP = R("100.00");
         fcpSemBase(c);
         c.pBCOp = R("50");
         c.UFST = QStringLiteral("MG");
     },
     QStringLiteral("N01/ICMSPart") + kItem + QStringLiteral(" - O FCP (vBCFCP, pFCP, vFCP) não cabe no grupo da partilha.")},
    {"ICMSPart_com_desoneracao_do_ST",
     [](TICMS &c, TNFe &) {
         c.CST = TCSTIcms::cstPart10;
         proprio(c);
         st(c);
         c.vICMSSTDeson = R("1.00");
         c.motDesICMSST = TnfeMotivoDesoneracaoICMS::mdiOutros;
         c.pBCOp = R("50");
         c.UFST = QStringLiteral("MG");
     },
     QStringLiteral("N01/ICMSPart") + kItem
         + QStringLiteral(" - A desoneração do ICMS ST (vICMSSTDeson) não cabe no grupo da partilha.")},
    {"ICMS10_com_partilha",
     [](TICMS &c, TNFe &) {
         c.CST = TCSTIcms::cst10;
         proprio(c);
         st(c);
         c.pBCOp = R("50");
         c.UFST = QStringLiteral("MG");
     },
     QStringLiteral("N01/ICMS10") + kItem
         + QStringLiteral(" - A partilha (UFST, pBCOp) só cabe no grupo ICMSPart: use o CST de partilha.")},
};

void PrintTo(const GrupoInvalido &c, std::ostream *os) { *os << c.nome; }

class EscritorGruposInvalidos : public ::testing::TestWithParam<GrupoInvalido> {};

TEST_P(EscritorGruposInvalidos, AlertaNomeiaOItemEOGrupo)
{
    const GrupoInvalido &g = GetParam();
    TNFe n;
    notaNormal(n);
    g.montar(icms(n), n);
    QStringList alertas;
    const QString xml = escrever(n, &alertas);
    EXPECT_EQ(alertas, QStringList{QStringLiteral("TAG:%TAGNIVEL% ID:") + g.alerta});
    // The alert is there because the schema refuses the group as written.
    EXPECT_FALSE(xml::validateXmlSchema(xml, schemaNFe(false)).valid);
}

INSTANTIATE_TEST_SUITE_P(Grupos, EscritorGruposInvalidos, ::testing::ValuesIn(kGruposInvalidos),
                         [](const ::testing::TestParamInfo<GrupoInvalido> &i) { return std::string(i.param.nome); });

// The reviewed documents of the project: read, write, read, write.
TEST(EscritorIdaEVolta, DocumentosRevisadosFicamEstaveis)
{
    const QDir golden(pastaFonte() + QStringLiteral("/golden"));
    const QStringList arquivos = golden.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    ASSERT_GE(arquivos.size(), 5);
    for (const QString &a : arquivos) {
        SCOPED_TRACE(a.toStdString());
        const QString xml = lerArquivo(golden.filePath(a));
        if (!xml.contains(QLatin1String("<det "))) {
            // A note with no item is written (with its alert) but is no
            // document to read back.
            TNFe n;
            TNFeXmlReader leitor(&n);
            leitor.Arquivo = xml;
            EXPECT_THROW(leitor.LerXml(), EVUZoException);
            continue;
        }
        // The CSRT comes from the configuration; the NFC-e documents were
        // written with the test's.
        const bool csrt = xml.contains(QLatin1String("<hashCSRT>"));
        conferirEstavel(xml, csrt ? 1 : 0, csrt ? QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO") : QString());
    }
}

} // namespace
