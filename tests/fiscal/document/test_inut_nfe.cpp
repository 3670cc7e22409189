// Number-range voiding: the request text, its identifier rules, a
// justification with markup characters signed and schema-valid, and the
// answer read from its bare or wrapped forms.

#include "fiscal/document/InutNFe.h"
#include "fiscal/document/VUZoException.h"
#include "fiscal/document/XmlGerador.h"
#include "platform/xml/XmlDom.h"
#include "test_escritor_apoio.h"
#include "test_evento_ferramentas.h"

#include <gtest/gtest.h>

using namespace evento_teste;

namespace {

// Fills a valid request in the form a user would type it: a CNPJ with punctuation and a four-digit
// year, which GerarXML reduces by itself. The tests call this first and then overwrite the one or
// two fields they are about, so a changed value here also changes the identifiers and XML they
// expect.
void exemplo(TinutNFe &r)
{
    r.tpAmb = TVUZoTipoAmbiente::taHomologacao;
    r.cUF = 35;
    r.ano = 2026;
    r.CNPJ = QStringLiteral("11.222.333/0001-81");
    r.modelo = 65;
    r.serie = 1;
    r.nNFIni = 10;
    r.nNFFin = 12;
    r.Versao = QStringLiteral("4.00");
    r.xJust = QStringLiteral("Falha na sequencia de numeracao do caixa");
}

} // namespace

TEST(InutNFe, PedidoDoExemplo)
{
    TinutNFe r;
    exemplo(r);
    const QString xml = r.GerarXML();
    // The identifier is a run of fixed-width parts: ID, state 35, year 26, the fourteen digits of
    // the CNPJ, model 65, series 001, then first and last number padded to nine digits, 000000010
    // and 000000012. That is 2+2+2+14+2+3+9+9 = 43 characters.
    const QString id = QStringLiteral("ID35261122233300018165001000000010000000012");
    EXPECT_EQ(r.ID, id);
    EXPECT_EQ(r.ID.size(), 43);
    // GerarXML writes the reduced year back into the request, so 2026 is gone from the object
    // after the first call.
    EXPECT_EQ(r.ano, 26);
    EXPECT_EQ(xml, QStringLiteral("<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut Id=\"%1\">"
                                  "<tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>26</ano>"
                                  "<CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie><nNFIni>10</nNFIni>"
                                  "<nNFFin>12</nNFFin><xJust>Falha na sequencia de numeracao do caixa</xJust>"
                                  "</infInut></inutNFe>")
                       .arg(id));
    // A second call sees the two-digit year and gives the same Id.
    r.GerarXML();
    EXPECT_EQ(r.ID, id);
}

// Runs one request per row and compares the identifier with the elements written for the document
// and the year, because the two do not follow the same padding rules.
TEST(InutNFe, RegrasDoIdentificador)
{
    struct Caso {
        int cUF;
        int ano;
        const char *documento;
        const char *idEsperado;
        const char *elemento;
        const char *anoElemento;
    };
    // State 51 with eleven digits is the special row: the document goes out as CPF and is padded
    // to fourteen in the Id, 000 before 12345678909. The same eleven digits under state 35 stay
    // unpadded and go out as CNPJ. Years 2005 and 5 both end as 05, so the leading zero has to
    // survive in the Id and in the element. The expected Ids are adjacent literals, which the
    // compiler joins; the split only shows the parts.
    const Caso casos[] = {
        {51, 2026, "123.456.789-09", "ID5126" "00012345678909" "65001000000010000000012", "<CPF>12345678909</CPF>", "<ano>26</ano>"},
        {35, 2026, "12345678909", "ID3526" "12345678909" "65001000000010000000012", "<CNPJ>12345678909</CNPJ>", "<ano>26</ano>"},
        {35, 26, "11222333000181", "ID3526" "11222333000181" "65001000000010000000012", "<CNPJ>11222333000181</CNPJ>", "<ano>26</ano>"},
        {35, 2005, "11222333000181", "ID3505" "11222333000181" "65001000000010000000012", "<CNPJ>11222333000181</CNPJ>", "<ano>05</ano>"},
        {35, 5, "11222333000181", "ID3505" "11222333000181" "65001000000010000000012", "<CNPJ>11222333000181</CNPJ>", "<ano>05</ano>"},
        // An alphanumeric CNPJ keeps its letters, as the layout's Id allows.
        {35, 2026, "12.abc.345/01DE-35", "ID3526" "12ABC34501DE35" "65001000000010000000012", "<CNPJ>12ABC34501DE35</CNPJ>", "<ano>26</ano>"},
    };
    for (const Caso &c : casos) {
        TinutNFe r;
        exemplo(r);
        r.cUF = c.cUF;
        r.ano = c.ano;
        r.CNPJ = QLatin1String(c.documento);
        // ID is filled by GerarXML, so it can be compared only after this call.
        const QString xml = r.GerarXML();
        EXPECT_EQ(r.ID, QLatin1String(c.idEsperado)) << c.documento;
        EXPECT_TRUE(xml.contains(QLatin1String(c.elemento))) << xml.toStdString();
        EXPECT_TRUE(xml.contains(QLatin1String(c.anoElemento))) << xml.toStdString();
    }
}

TEST(InutNFe, JustificativaComMarcacaoAssinadaEValida)
{
    TinutNFe r;
    exemplo(r);
    // The markup characters are given raw; escaping them is the job of GerarXML. Text that was
    // already escaped would come out with its ampersands escaped a second time.
    r.xJust = QStringLiteral("Numeros pulados <erro> & retomada do caixa");
    const QString xml = r.GerarXML();
    EXPECT_TRUE(xml.contains(QStringLiteral("<xJust>Numeros pulados &lt;erro&gt; &amp; retomada do caixa</xJust>")));

    // Well formed: the same text reads back.
    const xml::Document eco = xml::Document::parse(xml);
    EXPECT_EQ(eco.root().findAnyNs("infInut").findAnyNs("xJust").text(), r.xJust);

    // A non-empty text names what the external signing and validation tools lack on this machine.
    // The skip leaves the test at this point, so the checks that need no tool stand above it and
    // have already run.
    const QString falta = Ferramentas::faltando();
    if (!falta.isEmpty())
        GTEST_SKIP() << falta.toStdString();
    Ferramentas f;
    QString modelo = xml;
    // The signature template goes just before the closing tag of inutNFe, which makes it a sibling
    // after infInut, where the schema expects it. It is built from r.ID, so GerarXML must have run
    // first.
    modelo.insert(modelo.lastIndexOf(QStringLiteral("</inutNFe>")), modeloSignature(r.ID));
    QString assinado, erro;
    // Fatal on failure, since the validations below would otherwise run on an empty text and hide
    // the real error.
    ASSERT_TRUE(f.assinar(modelo, QStringLiteral("infInut"), assinado, erro)) << erro.toStdString();
    // The same signed text has to satisfy two schema packages, so a layout change made for one of
    // them cannot break the other unnoticed.
    EXPECT_TRUE(f.validar(assinado, pastaSchemas("PL_009_V4") + QStringLiteral("inutNFe_v4.00.xsd"), erro)) << erro.toStdString();
    EXPECT_TRUE(f.validar(assinado, pastaSchemas("PL_010_V1.30") + QStringLiteral("inutNFe_v4.00.xsd"), erro)) << erro.toStdString();
    EXPECT_TRUE(f.verificar(assinado, QStringLiteral("infInut"), erro)) << erro.toStdString();
}

// A justification typed on several lines, with tabs, blanks at the ends or
// typographic punctuation is normalised to what the layout takes; one with
// a character outside it, or too short once normalised, is refused before
// anything is built.
TEST(InutNFe, JustificativaNormalizadaOuRecusada)
{
    // Each pair is the typed text and its normalised form. The first loses the blanks at its ends
    // and has the line break and the tab turned into single blanks. The second trades curly
    // quotes, en dash and ellipsis for plain signs, the ellipsis becoming three dots, while the
    // accent stays. The third folds runs of line breaks and blanks, a no-break space included,
    // into one blank.
    const QList<QPair<QString, QString>> normalizadas = {
        {QStringLiteral("  Falha na sequencia\r\nde numeracao\tdo caixa  "),
         QStringLiteral("Falha na sequencia de numeracao do caixa")},
        {QStringLiteral("Números \u201Cpulados\u201D \u2013 caixa d\u2019ela\u2026"),
         QStringLiteral("Números \"pulados\" - caixa d'ela...")},
        {QStringLiteral("Falha\n\n\n\nna    sequencia\u00A0do caixa 2"), QStringLiteral("Falha na sequencia do caixa 2")},
    };
    for (const auto &c : normalizadas) {
        TinutNFe r;
        exemplo(r);
        r.xJust = c.first;
        const QString xml = r.GerarXML();
        // The normalised text replaces the typed one in the request itself, so the caller sees
        // what was really sent.
        EXPECT_EQ(r.xJust, c.second);
        EXPECT_TRUE(xml.contains(QStringLiteral("<xJust>") + EscaparTextoXml(c.second) + QStringLiteral("</xJust>")))
            << xml.toStdString();
    }

    // The first two are long enough and fail on one character; the emoji takes two UTF-16 units
    // and must still be quoted whole. The third has 21 characters as typed but 12 once normalised,
    // "curta demais", so the length has to be counted after normalising. The last is one past the
    // limit of 255.
    const QList<QPair<QString, QString>> recusadas = {
        {QStringLiteral("Falha no caixa \U0001F600 de novo"),
         QStringLiteral("A justificativa da inutilização tem um caractere que a SEFAZ não aceita: \"\U0001F600\". Use "
                        "letras, números e a pontuação comum.")},
        {QStringLiteral("Numeração pulada: 10 €"),
         QStringLiteral("A justificativa da inutilização tem um caractere que a SEFAZ não aceita: \"€\". Use letras, "
                        "números e a pontuação comum.")},
        {QStringLiteral("  \r\n\tcurta  \t demais "),
         QStringLiteral("A justificativa da inutilização deve ter de 15 a 255 caracteres (tem 12).")},
        {QString(256, QLatin1Char('x')),
         QStringLiteral("A justificativa da inutilização deve ter de 15 a 255 caracteres (tem 256).")},
    };
    for (const auto &c : recusadas) {
        TinutNFe r;
        exemplo(r);
        r.xJust = c.first;
        // Stays empty when nothing is thrown, and then the comparison below fails, so an accepted
        // text cannot pass unnoticed.
        QString mensagem;
        try {
            r.GerarXML();
        } catch (const EVUZoException &e) {
            mensagem = e.message();
        }
        EXPECT_EQ(mensagem, c.second);
        EXPECT_TRUE(r.ID.isEmpty()); // nothing was built
        // Still four digits: the refusal comes before the year is reduced.
        EXPECT_EQ(r.ano, 2026);
    }

    // The normalised request is valid for the official schema.
    const QString falta = Ferramentas::faltando();
    if (!falta.isEmpty())
        GTEST_SKIP() << falta.toStdString();
    TinutNFe r;
    exemplo(r);
    r.CNPJ = QStringLiteral("12ABC34501DE35");
    // Combines the row with typographic punctuation and a CNPJ with letters, so the schema judges
    // both in one request.
    r.xJust = normalizadas[1].first;
    QString modelo = r.GerarXML();
    modelo.insert(modelo.lastIndexOf(QStringLiteral("</inutNFe>")), modeloSignature(r.ID));
    Ferramentas f;
    QString assinado, erro;
    ASSERT_TRUE(f.assinar(modelo, QStringLiteral("infInut"), assinado, erro)) << erro.toStdString();
    EXPECT_TRUE(f.validar(assinado, pastaSchemas("PL_010_V1.30") + QStringLiteral("inutNFe_v4.00.xsd"), erro)) << erro.toStdString();
}

TEST(InutNFe, RespostaNuaOuEmEnvelope)
{
    // The answer identifies the company by CPF, which the reader stores in its CNPJ field; the
    // structure has one field for both.
    const QString ret = QStringLiteral(
        "<retInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut Id=\"ID135260000000001\">"
        "<tpAmb>2</tpAmb><verAplic>SP_NFE_PL_009</verAplic><cStat>102</cStat><xMotivo>Inutilizacao de numero homologado</xMotivo>"
        "<cUF>35</cUF><ano>26</ano><CPF>12345678909</CPF><mod>65</mod><serie>1</serie><nNFIni>10</nNFIni><nNFFin>12</nNFFin>"
        "<dhRecbto>2026-03-10T15:00:01-03:00</dhRecbto><nProt>135260000000001</nProt></infInut></retInutNFe>");
    // The body holds another element ahead of the answer, so the reader has to look for retInutNFe
    // and not take the first child.
    const QString envelope = QStringLiteral("<soap:Body xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
                                            "<nfeResultMsg>x</nfeResultMsg>%1</soap:Body>").arg(ret);
    for (const QString &texto : {ret, envelope}) {
        TRetInutNFe r;
        r.XmlRetorno = texto;
        ASSERT_TRUE(r.LerXml());
        EXPECT_EQ(r.Id, QStringLiteral("ID135260000000001"));
        EXPECT_EQ(r.tpAmb, TVUZoTipoAmbiente::taHomologacao);
        EXPECT_EQ(r.cStat, 102);
        EXPECT_EQ(r.cUF, 35);
        EXPECT_EQ(r.ano, 26);
        EXPECT_EQ(r.CNPJ, QStringLiteral("12345678909"));
        EXPECT_EQ(r.Modelo, 65);
        EXPECT_EQ(r.Serie, 1);
        EXPECT_EQ(r.nNFIni, 10);
        EXPECT_EQ(r.nNFFin, 12);
        // The expected value repeats the clock reading of the text, 15:00:01, without its -03:00.
        EXPECT_EQ(ToQDateTime(r.dhRecbto), QDateTime(QDate(2026, 3, 10), QTime(15, 0, 1)));
        EXPECT_EQ(r.nProt, QStringLiteral("135260000000001"));
    }
    TRetInutNFe nua;
    nua.XmlRetorno = ret;
    nua.LerXml();
    EXPECT_EQ(nua.versao, QStringLiteral("4.00"));

    // Unreadable or empty answers: false; the empty one touches nothing.
    TRetInutNFe r;
    // A marker value: if it is still 7 after the failed reads, they did not write the status.
    r.cStat = 7;
    EXPECT_FALSE(r.LerXml());
    EXPECT_EQ(r.cStat, 7);
    r.XmlRetorno = QStringLiteral("<retInutNFe><infInut>");
    EXPECT_FALSE(r.LerXml());
    // Well formed, but with a foreign root. Its versao must not reach the object, which the last
    // check of this test confirms.
    r.XmlRetorno = QStringLiteral("<outro versao=\"9\"/>");
    EXPECT_FALSE(r.LerXml());
    EXPECT_EQ(r.cStat, 7);
    EXPECT_TRUE(r.versao.isEmpty());
}

// Fault: the voiding reader said true on text it did not understand (a
// message without infInut, a SOAP envelope). It now reads the answer inside
// a SOAP body and refuses the rest.
TEST(InutNFe, RespostaEmEnvelopeSOAPOuRecusada)
{
    const QString ret = QStringLiteral(
        "<retInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut>"
        "<tpAmb>1</tpAmb><cStat>102</cStat><nProt>135260000000009</nProt></infInut></retInutNFe>");
    // nfeResultMsg brings its own default namespace, and the answer inside declares the NF-e one
    // again, so the reader must match by namespace at that depth.
    const QString soap = QStringLiteral(
        "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body>"
        "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeInutilizacao4\">%1</nfeResultMsg>"
        "</env:Body></env:Envelope>").arg(ret);
    // Beside its request: signed, and the answer gives the range it voids.
    TinutNFe pedido;
    exemplo(pedido);
    // Matches the tpAmb 1 of the answer, so request and answer agree on the environment.
    pedido.tpAmb = TVUZoTipoAmbiente::taProducao;
    xml::SignOptions op;
    op.signedElement = QStringLiteral("infInut");
    op.documentElement = QStringLiteral("inutNFe");
    const QString assinado = xml::signXml(pedido.GerarXML(), escritor_teste::certificado().chave, op);
    // Ends with the opening nProt tag because it replaces that tag in the answer: the range is
    // inserted ahead of the protocol number. Its values are those exemplo gives to the request.
    const QString faixa = QStringLiteral("<cUF>35</cUF><ano>26</ano><CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie>"
                                         "<nNFIni>10</nNFIni><nNFFin>12</nNFFin><nProt>");
    // The two-argument form of arg fills both places in one pass, so a percent sign inside the
    // signed request is not taken for a marker.
    const QString proc = QStringLiteral("<ProcInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">%1%2"
                                        "</ProcInutNFe>")
                             .arg(assinado, QString(ret).replace(QLatin1String("<nProt>"), faixa));
    for (const QString &texto : {soap, proc}) {
        TRetInutNFe r;
        r.XmlRetorno = texto;
        ASSERT_TRUE(r.LerXml()) << texto.toStdString() << r.MsgErro.toStdString();
        EXPECT_EQ(r.cStat, 102);
        EXPECT_EQ(r.nProt, QStringLiteral("135260000000009"));
        EXPECT_EQ(r.tpAmb, TVUZoTipoAmbiente::taProducao);
        EXPECT_EQ(r.versao, QStringLiteral("4.00"));
    }
    const QString sem = QStringLiteral("<retInutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                       "<cStat>102</cStat></retInutNFe>");
    // Five ways to be refused: no infInut around the status, another namespace, no namespace, an
    // environment code 7, and a status with the letter O in place of the zero. QString(ret) makes
    // a copy each time, as replace changes the string it is called on.
    for (const QString &texto : {sem, QString(ret).replace(QLatin1String("portalfiscal.inf.br/nfe"), QLatin1String("example.com")),
                                 QString(ret).replace(QLatin1String(" xmlns=\"http://www.portalfiscal.inf.br/nfe\""), QString()),
                                 QString(ret).replace(QLatin1String("<tpAmb>1"), QLatin1String("<tpAmb>7")),
                                 QString(ret).replace(QLatin1String("<cStat>102"), QLatin1String("<cStat>1O2"))}) {
        TRetInutNFe r;
        r.XmlRetorno = texto;
        EXPECT_FALSE(r.LerXml()) << texto.toStdString();
    }
}
