// Enveloped signatures of fiscal documents, checked by the xmlsec1 command.

#include "platform/xml/XmlSign.h"
#include "tests/platform/xml/test_sign_certificado.h"

#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace xml;

namespace {

const SigningKey &Key()
{
    static const SigningKey key = SigningKey::fromPkcs12(SharedTestCertificado().pfx, SharedTestCertificado().password);
    return key;
}

// Runs the independent verifier on the text; true when it accepts it.
bool XmlsecVerifies(const QString &xmlText, const QString &idElement)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.xml"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(xmlText.toUtf8());
    f.close();
    QProcess p;
    p.start(QStringLiteral("xmlsec1"),
            {QStringLiteral("--verify"), QStringLiteral("--insecure"), QStringLiteral("--enabled-key-data"),
             QStringLiteral("x509"), QStringLiteral("--id-attr:Id"),
             QStringLiteral("http://www.portalfiscal.inf.br/nfe:") + idElement, path});
    p.waitForFinished(30000);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString EventBatch()
{
    const QString ev = QStringLiteral(
        "<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
        "<infEvento Id=\"ID1101115224031234567800019565001000000123112345678%1\">"
        "<cOrgao>52</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ><tpEvento>110111</tpEvento>"
        "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><xJust>Erro &amp; teste</xJust></detEvento>"
        "</infEvento></evento>");
    return QStringLiteral("<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote>")
        + ev.arg(QStringLiteral("01")) + ev.arg(QStringLiteral("02")) + QStringLiteral("</envEvento>");
}

} // namespace

TEST(XmlSign, NFeSignatureFollowsLayoutAndVerifiesWithXmlsec1)
{
    SignatureValues v;
    const QString signedXml = signXml(TestNFeXml(), Key(), {}, &v);

    // Signature is the last child of NFe, after infNFeSupl; one certificate.
    EXPECT_TRUE(signedXml.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe")));
    EXPECT_TRUE(signedXml.endsWith(QLatin1String("</Signature></NFe>")));
    EXPECT_LT(signedXml.indexOf(QLatin1String("</infNFeSupl>")), signedXml.indexOf(QLatin1String("<Signature")));
    EXPECT_TRUE(signedXml.contains(QLatin1String("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>")));
    EXPECT_TRUE(signedXml.contains(
        QLatin1String("<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\">")));
    EXPECT_TRUE(signedXml.contains(QLatin1String("<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\">")));
    EXPECT_TRUE(signedXml.contains(QLatin1String("Reference URI=\"#NFe52240312345678000195650010000001231123456780\"")));
    EXPECT_EQ(signedXml.count(QLatin1String("<X509Certificate>")), 1);
    EXPECT_TRUE(signedXml.contains(QLatin1String("<IE></IE>")));
    EXPECT_TRUE(signedXml.contains(QLatin1String("<![CDATA[https://exemplo/qr?p=1]]>")));
    EXPECT_FALSE(signedXml.contains(QLatin1Char('\n')));

    EXPECT_EQ(v.uri, QStringLiteral("#NFe52240312345678000195650010000001231123456780"));
    EXPECT_EQ(v.digestValue.size(), 28);
    EXPECT_EQ(v.signatureValue.size(), 344); // RSA 2048 in Base64
    EXPECT_EQ(v.x509Certificate, Key().certificateBase64());

    EXPECT_TRUE(XmlsecVerifies(signedXml, QStringLiteral("infNFe")));
    QString err;
    EXPECT_TRUE(verifyXml(signedXml, &err)) << err.toStdString();

    QString tampered = signedXml;
    tampered.replace(QLatin1String("<xNome>LOJA DEMO LTDA</xNome>"), QLatin1String("<xNome>LOJA DEMO LTDB</xNome>"));
    ASSERT_NE(tampered, signedXml);
    EXPECT_FALSE(XmlsecVerifies(tampered, QStringLiteral("infNFe")));
    EXPECT_FALSE(verifyXml(tampered, &err));
    EXPECT_TRUE(err.contains(QLatin1String("alterado"))) << err.toStdString();

    // The supplementary group is outside infNFe: changing it keeps the signature.
    QString supl = signedXml;
    supl.replace(QLatin1String("p=1"), QLatin1String("p=2"));
    EXPECT_TRUE(verifyXml(supl, &err)) << err.toStdString();
}

// A tree built in memory the way the document writer builds it (children
// in no namespace of their own under the default one, nothing parsed) is
// signed as its text would be: what an ancestor gives to the canonical form
// (a prefixed namespace, xml:lang) is carried into both the signed element
// and SignedInfo; accents, markup characters, carriage returns, tabs and
// CDATA over a thousand items. xmlsec1 accepts the text, and signing the
// text itself gives the same bytes.
TEST(XmlSign, TreeBuiltInMemorySignsAsItsText)
{
    Document doc;
    Element nfe = doc.createElement(QStringLiteral("NFe"), QStringLiteral("http://www.portalfiscal.inf.br/nfe"));
    xmlNewNs(nfe.node(), BAD_CAST "http://www.w3.org/2001/XMLSchema-instance", BAD_CAST "xsi");
    xmlNodeSetLang(nfe.node(), BAD_CAST "pt-BR");
    doc.setRoot(nfe);
    Element inf = doc.createElement(QStringLiteral("infNFe"));
    inf.setAttribute(QStringLiteral("versao"), QStringLiteral("4.00"));
    inf.setAttribute(QStringLiteral("Id"), QStringLiteral("NFe52240312345678000195650010000001231123456780"));
    nfe.appendChild(inf);
    for (int i = 1; i <= 1000; ++i) {
        Element det = doc.createElement(QStringLiteral("det"));
        det.setAttribute(QStringLiteral("nItem"), QString::number(i));
        det.setAttribute(QStringLiteral("obs"), QStringLiteral("a\tb \"c\" <d> & é"));
        Element xProd = doc.createElement(QStringLiteral("xProd"));
        xProd.setText(QStringLiteral("PÃO DE AÇÚCAR & CAFÉ <ESPECIAL> Nº %1\r\nlinha 'dois'").arg(i));
        det.appendChild(xProd);
        Element obs = doc.createElement(QStringLiteral("infAdProd"));
        obs.setCData(QStringLiteral("maçã > açaí & limão"));
        det.appendChild(obs);
        inf.appendChild(det);
    }
    const QString semAssinatura = doc.toXml(SaveNoDeclaration | SaveNoEmptyTags);

    const SignatureValues v = signElement(doc, inf, Key(), {});
    const QString assinado = doc.toXml(SaveNoDeclaration | SaveNoEmptyTags);
    EXPECT_TRUE(assinado.contains(QStringLiteral("PÃO DE AÇÚCAR &amp; CAFÉ &lt;ESPECIAL&gt; Nº 1000")));
    EXPECT_TRUE(XmlsecVerifies(assinado, QStringLiteral("infNFe")));
    QString err;
    EXPECT_TRUE(verifyXml(assinado, &err, QStringLiteral("Id"), QStringLiteral("infNFe"))) << err.toStdString();

    SignatureValues doTexto;
    EXPECT_EQ(signXml(semAssinatura, Key(), {}, &doTexto), assinado);
    EXPECT_EQ(doTexto.digestValue, v.digestValue);
    EXPECT_EQ(doTexto.signatureValue, v.signatureValue);

    QString alterado = assinado;
    alterado.replace(QStringLiteral("Nº 777"), QStringLiteral("Nº 778"));
    ASSERT_NE(alterado, assinado);
    EXPECT_FALSE(XmlsecVerifies(alterado, QStringLiteral("infNFe")));
}

TEST(XmlSign, DigestKindsAndPemKeysVerify)
{
    const TestCertificado &c = SharedTestCertificado();
    const SigningKey pem = SigningKey::fromPem(c.keyPem, c.certPem);
    struct Case { DigestKind kind; const char *alg; };
    for (const Case &k : {Case{DigestKind::Sha1, "xmldsig#rsa-sha1"}, Case{DigestKind::Sha256, "xmldsig-more#rsa-sha256"},
                          Case{DigestKind::Sha512, "xmldsig-more#rsa-sha512"}}) {
        SignOptions o;
        o.digest = k.kind;
        const QString s = signXml(TestNFeXml(), pem, o);
        EXPECT_TRUE(s.contains(QLatin1String(k.alg))) << k.alg;
        EXPECT_FALSE(s.contains(QLatin1Char('\n'))) << k.alg;
        EXPECT_TRUE(XmlsecVerifies(s, QStringLiteral("infNFe"))) << k.alg;
    }
}

TEST(XmlSign, EventsOfABatchAreSignedOneByOne)
{
    SignOptions o;
    o.signedElement = QStringLiteral("infEvento");
    o.documentElement = QStringLiteral("evento");
    QString xmlText = signXml(EventBatch(), Key(), o);
    o.occurrence = 1;
    xmlText = signXml(xmlText, Key(), o);
    EXPECT_EQ(xmlText.count(QLatin1String("<Signature ")), 2);
    EXPECT_FALSE(xmlText.startsWith(QLatin1String("<?xml"))); // none in, none out
    EXPECT_TRUE(xmlText.contains(QLatin1String("Erro &amp; teste")));
    QString err;
    EXPECT_TRUE(verifyXml(xmlText, &err)) << err.toStdString();
    EXPECT_TRUE(XmlsecVerifies(xmlText, QStringLiteral("infEvento")));

    // Each signature refers to the one event it sits in.
    EXPECT_TRUE(verifyXml(xmlText, &err, QStringLiteral("Id"), QStringLiteral("infEvento"))) << err.toStdString();

    // Changing the second event breaks only that signature, and the whole check fails.
    QString tampered = xmlText;
    tampered.replace(tampered.lastIndexOf(QLatin1String("<tpAmb>2")), 8, QLatin1String("<tpAmb>1"));
    EXPECT_FALSE(verifyXml(tampered, &err));
}

// An event signed on its own and read inside another document (a
// consultation's answer, whose envelope declares namespaces of its own)
// verifies as it was signed, and only as it was signed.
TEST(XmlSign, ElementTakenOutOfItsEnvelopeVerifiesAsSigned)
{
    SignOptions o;
    o.signedElement = QStringLiteral("infEvento");
    o.documentElement = QStringLiteral("evento");
    const QString evento =
        signXml(QStringLiteral("<evento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><infEvento Id=\"ID1\">"
                               "<tpAmb>2</tpAmb><xJust>Cliente desistiu da compra</xJust></infEvento></evento>"),
                Key(), o);
    const QString resposta = QStringLiteral("<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                                            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><procEventoNFe>%1"
                                            "</procEventoNFe></retConsSitNFe>");
    const Document doc = Document::parse(resposta.arg(evento));
    const Element ev = doc.root().findAnyNs(QStringLiteral("procEventoNFe")).findAnyNs(QStringLiteral("evento"));
    QString err;
    EXPECT_TRUE(verifyElement(ev, &err, QStringLiteral("Id"), QStringLiteral("infEvento"))) << err.toStdString();
    // In place, the envelope's namespace would be part of what is digested.
    EXPECT_FALSE(verifyXml(resposta.arg(evento), &err));

    const Document alterado = Document::parse(resposta.arg(QString(evento).replace(QLatin1String("desistiu da"),
                                                                                   QLatin1String("desistiu de"))));
    EXPECT_FALSE(verifyElement(alterado.root().findAnyNs(QStringLiteral("procEventoNFe")).findAnyNs(QStringLiteral("evento")),
                               &err, QStringLiteral("Id"), QStringLiteral("infEvento")));
    EXPECT_TRUE(err.startsWith(QStringLiteral("Assinatura inválida"))) << err.toStdString();
    EXPECT_FALSE(verifyElement(Element(), &err));
}

TEST(XmlSign, SigningAgainReplacesTheSignature)
{
    const QString once = signXml(TestNFeXml(), Key());
    const QString twice = signXml(once, Key());
    EXPECT_EQ(twice.count(QLatin1String("<Signature ")), 1);
    EXPECT_TRUE(verifyXml(twice));
}

TEST(XmlSign, ErrorsAreReportedInPortuguese)
{
    struct Case { QString xml; SignOptions opt; QString expected; };
    SignOptions inEvento;
    inEvento.signedElement = QStringLiteral("infNFe");
    inEvento.documentElement = QStringLiteral("evento");
    SignOptions infInut;
    infInut.signedElement = QStringLiteral("infInut");
    const QList<Case> cases = {
        {TestNFeXml(), infInut, QStringLiteral("Elemento infInut não encontrado no XML")},
        {TestNFeXml(), inEvento, QStringLiteral("Elemento infNFe não encontrado dentro de evento no XML")},
        {QStringLiteral("<NFe><infNFe versao=\"4.00\"><ide/></infNFe></NFe>"), {},
         QStringLiteral("Atributo Id não encontrado no elemento infNFe")},
        {QStringLiteral("<infNFe Id=\"NFe1\"/>"), {},
         QStringLiteral("O elemento infNFe precisa estar dentro de outro elemento para ser assinado")},
    };
    for (const Case &c : cases) {
        try {
            signXml(c.xml, Key(), c.opt);
            ADD_FAILURE() << c.expected.toStdString();
        } catch (const SignError &e) {
            EXPECT_EQ(e.message(), c.expected);
        }
    }
    EXPECT_THROW(signXml(QStringLiteral("<NFe><infNFe"), Key()), XmlError);
    EXPECT_THROW(signXml(TestNFeXml(), SigningKey()), SignError);
}

// An Id that is no XML name, or that another element of the document also
// carries, gives a reference no verifier resolves: the signer refuses it and
// the document is left as it was.
TEST(XmlSign, IdThatIsNoXmlNameOrIsRepeatedIsRefused)
{
    const QString chave = QStringLiteral("NFe52240312345678000195650010000001231123456780");
    const QString nome = QStringLiteral("O atributo Id \"%1\" do elemento infNFe não é um nome XML válido (começa por "
                                        "letra ou \"_\", sem espaços nem \":\"); o elemento não pode ser assinado");
    const struct {
        const char *caso;
        QString xml;
        QString mensagem;
    } casos[] = {
        {"começa por dígito", QString(TestNFeXml()).replace(chave, QStringLiteral("52240312345678000195650010000001231123456780")),
         nome.arg(QStringLiteral("52240312345678000195650010000001231123456780"))},
        {"com espaço", QString(TestNFeXml()).replace(chave, QStringLiteral("NFe 5224")), nome.arg(QStringLiteral("NFe 5224"))},
        {"com dois-pontos", QString(TestNFeXml()).replace(chave, QStringLiteral("nfe:5224")), nome.arg(QStringLiteral("nfe:5224"))},
        {"com traço no início", QString(TestNFeXml()).replace(chave, QStringLiteral("-NFe5224")), nome.arg(QStringLiteral("-NFe5224"))},
        {"repetido em outro elemento",
         QString(TestNFeXml()).replace(QStringLiteral("<ide>"), QStringLiteral("<ide Id=\"%1\">").arg(chave)),
         QStringLiteral("Id \"%1\" repetido no XML").arg(chave)},
        {"repetido fora do elemento assinado",
         QString(TestNFeXml()).replace(QStringLiteral("<infNFeSupl>"), QStringLiteral("<infNFeSupl Id=\"%1\">").arg(chave)),
         QStringLiteral("Id \"%1\" repetido no XML").arg(chave)},
        // Another Id given twice: no verifier loads the signed text.
        {"outro Id repetido",
         QString(TestNFeXml())
             .replace(QStringLiteral("<ide>"), QStringLiteral("<ide Id=\"G1\">"))
             .replace(QStringLiteral("<emit>"), QStringLiteral("<emit Id=\"G1\">")),
         QStringLiteral("Id \"G1\" repetido no XML")},
    };
    for (const auto &c : casos) {
        Document doc;
        doc.loadFromXml(c.xml);
        const QString antes = doc.toXml();
        try {
            signElement(doc, doc.root().findAnyNs(QStringLiteral("infNFe")), Key(), SignOptions());
            ADD_FAILURE() << c.caso << ": assinado";
        } catch (const SignError &e) {
            EXPECT_EQ(e.message(), c.mensagem) << c.caso;
        }
        EXPECT_EQ(doc.toXml(), antes) << c.caso;
    }
    // Names with a point, a hyphen or an underscore inside sign and verify.
    for (const char *id : {"_NFe1", "NFe-1.a", "ID135"}) {
        QString erro;
        const QString assinado = signXml(QString(TestNFeXml()).replace(chave, QLatin1String(id)), Key());
        EXPECT_TRUE(verifyXml(assinado, &erro)) << id << " " << erro.toStdString();
    }
}

// A batch whose second and third events share an Id: signing the first
// (its Id is unique) gave a text that xmlsec1 ("duplicate ID") and the
// verifier below both refuse. The signer refuses it as they do.
TEST(XmlSign, BatchWithAnotherRepeatedIdIsNotSigned)
{
    QString lote = EventBatch();
    const QString segundo = QStringLiteral("ID110111522403123456780001956500100000012311234567802");
    lote.replace(QStringLiteral("</envEvento>"),
                 lote.mid(lote.lastIndexOf(QLatin1String("<evento ")),
                          lote.lastIndexOf(QLatin1String("</evento>")) + 9 - lote.lastIndexOf(QLatin1String("<evento ")))
                     + QStringLiteral("</envEvento>"));
    ASSERT_EQ(lote.count(segundo), 2);
    SignOptions o;
    o.signedElement = QStringLiteral("infEvento");
    o.documentElement = QStringLiteral("evento");
    try {
        signXml(lote, Key(), o);
        ADD_FAILURE() << "assinado";
    } catch (const SignError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Id \"%1\" repetido no XML").arg(segundo));
    }
}

TEST(XmlSign, VerificationRefusesUnsignedAndForeignKeyData)
{
    QString err;
    EXPECT_FALSE(verifyXml(TestNFeXml(), &err));
    EXPECT_EQ(err, QStringLiteral("Assinatura não encontrada no XML"));
    EXPECT_FALSE(verifyXml(QStringLiteral("<a"), &err));

    // A signature whose certificate was swapped for another key's does not verify.
    const TestCertificado other = MakeTestCertificado(QStringLiteral("OUTRA:11222333000181"), QStringLiteral("x"), 7);
    const SigningKey otherKey = SigningKey::fromPkcs12(other.pfx, other.password);
    QString s = signXml(TestNFeXml(), Key());
    s.replace(Key().certificateBase64(), otherKey.certificateBase64());
    EXPECT_FALSE(verifyXml(s, &err));
}

TEST(XmlSign, KeysFromPfxAndPemGiveTheCertificateData)
{
    const TestCertificado &c = SharedTestCertificado();
    EXPECT_EQ(Key().commonName(), QStringLiteral("LOJA DEMO LTDA:12345678000195"));
    EXPECT_EQ(Key().cnpj(), QStringLiteral("12345678000195"));
    EXPECT_EQ(Key().serialNumber(), c.serialHex);
    EXPECT_TRUE(Key().subjectName().contains(QLatin1String("CN=LOJA DEMO LTDA:12345678000195")));
    EXPECT_GT(Key().notAfter(), QDateTime::currentDateTimeUtc().addDays(360));
    EXPECT_LT(Key().notBefore(), QDateTime::currentDateTimeUtc());
    EXPECT_EQ(SigningKey::fromPem(c.keyPem, c.certPem).certificateDer(), Key().certificateDer());

    // The ICP otherName wins over the CN; a CN without ":digits" gives nothing.
    const TestCertificado icp = MakeTestCertificado(QStringLiteral("EMPRESA X"), QStringLiteral("a"), 9, 30, "11222333000181");
    EXPECT_EQ(SigningKey::fromPkcs12(icp.pfx, icp.password).cnpj(), QStringLiteral("11222333000181"));
    const TestCertificado plain = MakeTestCertificado(QStringLiteral("EMPRESA X"), QString(), 10);
    EXPECT_EQ(SigningKey::fromPkcs12(plain.pfx, QString()).cnpj(), QString());

    try {
        SigningKey::fromPkcs12(c.pfx, QStringLiteral("errada"));
        ADD_FAILURE();
    } catch (const SignError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Senha do certificado inválida ou arquivo PFX corrompido"));
    }
    EXPECT_THROW(SigningKey::fromPkcs12(QByteArray("lixo"), QString()), SignError);
    EXPECT_THROW(SigningKey::fromPem(c.keyPem, icp.certPem), SignError); // key of another certificate
}

// An element placed beside the signed one (the same Id or another) is what a
// reader might take; xmlsec1 still accepts such a text, this check does not.
TEST(XmlSign, SignedElementMustBeTheOnlyOneBesideTheSignature)
{
    SignOptions o;
    o.documentElement = QStringLiteral("NFe");
    const QString assinado = signXml(TestNFeXml(), Key(), o);
    QString err;
    ASSERT_TRUE(verifyXml(assinado, &err, QStringLiteral("Id"), QStringLiteral("infNFe"))) << err.toStdString();

    const qsizetype ini = assinado.indexOf(QLatin1String("<infNFe"));
    const QString inf = assinado.mid(ini, assinado.indexOf(QLatin1String("</infNFe>")) + 9 - ini);
    QString outroId = inf;
    outroId.replace(QRegularExpression(QStringLiteral("Id=\"NFe[0-9]+\"")), QStringLiteral("Id=\"NFe1\""));
    for (const QString &forjado : {outroId, inf}) {
        QString texto = assinado;
        texto.insert(ini, forjado);
        EXPECT_FALSE(verifyXml(texto, &err, QStringLiteral("Id"), QStringLiteral("infNFe")));
        EXPECT_FALSE(err.isEmpty());
    }
    QString texto = assinado;
    texto.insert(ini, outroId);
    EXPECT_TRUE(XmlsecVerifies(texto, QStringLiteral("infNFe"))); // what the reader would have trusted
}
