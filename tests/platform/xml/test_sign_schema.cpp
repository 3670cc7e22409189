// XSD validation: a tiny schema written here and the official NF-e schemas.

#include "platform/xml/XmlSchema.h"
#include "tests/support/Caminhos.h"
#include "platform/xml/XmlSign.h"
#include "tests/platform/xml/test_sign_certificado.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace xml;

namespace {

// Each rule here can be broken by itself: an integer, a closed list of two values, a text of at
// most 5 characters and a required attribute. The validation test breaks all four in one document,
// and the reload test edits the SP entry by its exact text, so both depend on this wording.
const char *kTinyXsd = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns="urn:teste" targetNamespace="urn:teste"
           elementFormDefault="qualified">
  <xs:element name="pedido">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="numero" type="xs:int"/>
        <xs:element name="uf">
          <xs:simpleType><xs:restriction base="xs:string"><xs:enumeration value="GO"/><xs:enumeration value="SP"/></xs:restriction></xs:simpleType>
        </xs:element>
        <xs:element name="nome">
          <xs:simpleType><xs:restriction base="xs:string"><xs:maxLength value="5"/></xs:restriction></xs:simpleType>
        </xs:element>
      </xs:sequence>
      <xs:attribute name="versao" type="xs:string" use="required"/>
    </xs:complexType>
  </xs:element>
</xs:schema>)";

// Opening with WriteOnly truncates an existing file, which lets a test rewrite a schema under the
// same name. The QFile closes when the function returns, so the content is on disk before the path
// reaches the validator.
QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

// Takes a path relative to the official schema directory, with no leading slash.
QString Schemas(const QString &rel) { return pdv::test::schemasDir() + QLatin1Char('/') + rel; }

} // namespace

TEST(XmlSchema, TinySchemaValidAndInvalidWithPortugueseLines)
{
    QTemporaryDir dir;
    const QString xsd = WriteFile(dir, QStringLiteral("pedido_v1.00.xsd"), kTinyXsd);

    QString msg;
    // Satisfies every rule: 12 is an integer, GO is listed, "Ana" has 3 of the 5 characters
    // allowed and versao is present.
    EXPECT_TRUE(validateXml(QStringLiteral("<pedido xmlns=\"urn:teste\" versao=\"1\"><numero>12</numero><uf>GO</uf>"
                                           "<nome>Ana</nome></pedido>"),
                            xsd, &msg))
        << msg.toStdString();
    // Success must leave the message empty, so a caller can show it without checking the result
    // first.
    EXPECT_TRUE(msg.isEmpty());

    const QString bad = QStringLiteral("<pedido xmlns=\"urn:teste\">\n"
                                       "<numero>x1</numero>\n"
                                       "<uf>RJ</uf>\n"
                                       "<nome>Joaquina</nome>\n"
                                       "</pedido>");
    // This form returns the whole result, and the checks below need all four faults in it:
    // validation has to go on after the first error.
    const SchemaResult r = validateXmlSchema(bad, xsd);
    EXPECT_FALSE(r.valid);
    const QString text = r.message();
    EXPECT_TRUE(text.contains(QStringLiteral("Linha 1: Elemento 'pedido': O atributo 'versao' é obrigatório e não foi informado.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Linha 2: Elemento 'numero': 'x1' não é um valor válido do tipo 'xs:int'.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Linha 3: Elemento 'uf': [faceta 'enumeration'] O valor 'RJ' não pertence ao conjunto {'GO', 'SP'}.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Linha 4: Elemento 'nome': [faceta 'maxLength'] O valor tem 8 caracteres; o máximo permitido é 5.")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("urn:teste"))); // namespaces left out of the names
}

TEST(XmlSchema, MissingBrokenSchemaAndMalformedTextAreInvalid)
{
    QTemporaryDir dir;
    QString msg;
    // The document is well formed, so the failure can come only from the schema path, where no
    // file was written.
    EXPECT_FALSE(validateXml(QStringLiteral("<a/>"), dir.filePath(QStringLiteral("nada.xsd")), &msg));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Arquivo de schema não encontrado: "))) << msg.toStdString();

    // The text stops inside a start tag, so the file exists but cannot be parsed; this must be
    // told apart from a missing file.
    const QString broken = WriteFile(dir, QStringLiteral("quebrado.xsd"), "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element");
    EXPECT_FALSE(validateXml(QStringLiteral("<a/>"), broken, &msg));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Erro ao carregar o schema "))) << msg.toStdString();

    const QString xsd = WriteFile(dir, QStringLiteral("pedido.xsd"), kTinyXsd);
    // With a good schema and a cut document the blame moves to the XML. The same msg is reused
    // throughout, so each failure has to replace the text of the one before.
    EXPECT_FALSE(validateXml(QStringLiteral("<pedido xmlns=\"urn:teste\"><numero>"), xsd, &msg));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("XML mal formado: "))) << msg.toStdString();
    // Well formed, but the root is in no namespace and the schema declares only pedido in
    // urn:teste, so no global declaration matches it.
    EXPECT_FALSE(validateXml(QStringLiteral("<outro/>"), xsd, &msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("Nenhuma declaração global do schema corresponde ao elemento raiz."))) << msg.toStdString();
}

TEST(XmlSchema, ChangedSchemaFileIsReadAgain)
{
    QTemporaryDir dir;
    const QString xsd = WriteFile(dir, QStringLiteral("p.xsd"), kTinyXsd);
    const QString doc = QStringLiteral("<pedido xmlns=\"urn:teste\" versao=\"1\"><numero>1</numero><uf>RJ</uf><nome>A</nome></pedido>");
    // RJ is refused first, which makes the validator load the schema before it changes. Without
    // this call, the later success would not show that a second read took place.
    EXPECT_FALSE(validateXml(doc, xsd));
    QByteArray wider(kTinyXsd);
    // Adding RJ also makes the file longer, so its size differs even if both writes fall within
    // the same clock tick.
    wider.replace("<xs:enumeration value=\"SP\"/>", "<xs:enumeration value=\"SP\"/><xs:enumeration value=\"RJ\"/>");
    WriteFile(dir, QStringLiteral("p.xsd"), wider);
    // Same document and same path: the result can change only if the validator notices the new
    // content instead of reusing a schema it has kept.
    EXPECT_TRUE(validateXml(doc, xsd));
}

TEST(XmlSchema, OfficialStatusRequestSchema)
{
    const QString xsd = Schemas(QStringLiteral("PL_009_V4/consStatServ_v4.00.xsd"));
    // A missing schema fails here by itself, instead of showing up below as a validation error.
    ASSERT_TRUE(QFile::exists(xsd));
    QString msg;
    EXPECT_TRUE(validateXml(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                           "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                           "<tpAmb>2</tpAmb><cUF>52</cUF><xServ>STATUS</xServ></consStatServ>"),
                            xsd, &msg))
        << msg.toStdString();
    EXPECT_FALSE(validateXml(QStringLiteral("<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                            "<tpAmb>3</tpAmb><cUF>52</cUF><xServ>STATUS</xServ></consStatServ>"),
                             xsd, &msg));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Linha 1: Elemento 'tpAmb': [faceta 'enumeration'] O valor '3'"))) << msg.toStdString();
}

TEST(XmlSchema, SignedVoidingRequestPassesTheOfficialSchema)
{
    // The signature we write fits the layout's xmldsig schema.
    const QString xsd = Schemas(QStringLiteral("PL_009_V4/inutNFe_v4.00.xsd"));
    // Here a missing schema skips the test rather than failing it.
    if (!QFile::exists(xsd))
        GTEST_SKIP() << "schema inutNFe_v4.00.xsd ausente";
    const TestCertificado &c = SharedTestCertificado();
    const SigningKey key = SigningKey::fromPkcs12(c.pfx, c.password);
    const QString inut = QStringLiteral(
        "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
        "<infInut Id=\"ID52241234567800019565001000000010000000012\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ>"
        "<cUF>52</cUF><ano>24</ano><CNPJ>12345678000195</CNPJ><mod>65</mod><serie>1</serie>"
        "<nNFIni>10</nNFIni><nNFFin>12</nNFFin><xJust>Numeracao pulada por falha do sistema</xJust></infInut></inutNFe>");
    SignOptions o;
    // The element to sign is named because this request carries its Id on infInut and has no
    // infNFe.
    o.signedElement = QStringLiteral("infInut");
    const QString signedXml = signXml(inut, key, o);
    QString msg;
    // Two separate questions: the schema checks that the signature has the right shape and place,
    // and the verifier checks that its values match the content.
    EXPECT_TRUE(validateXml(signedXml, xsd, &msg)) << msg.toStdString();
    EXPECT_TRUE(verifyXml(signedXml, &msg)) << msg.toStdString();
}
