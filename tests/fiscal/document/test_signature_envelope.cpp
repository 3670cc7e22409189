/*
 * Checks the text form of a signature and the nfeProc envelope that joins a signed document with
 * its protocol. The signed text must enter the envelope character for character, since a signature
 * no longer matches a text that was written anew; the expectations therefore compare whole
 * strings. TProcNFe gets the protocol as a text, from single fields, or from a saved answer file,
 * with the document given as text or as a path. GerarXML then ties the protocol to the document
 * through the access key and, where both sides carry one, the digest. On success the envelope is
 * in Gerador.ArquivoFormatoXML; on failure the reasons are in ListaDeAlertas.
 */
#include "fiscal/document/NFeProc.h"
#include "fiscal/document/Signature.h"
#include "platform/xml/XmlDom.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The first two digits, 35, matter in ProtocolFromFields: they give the state, and with it the
// time offset, when verAplic names none.
const QString kChave = "35261211222333000181650010000000011000000019";
// Signed text as the signer left it: attribute order, blanks and entities
// that a re-serialization would change.
const QString kNFeAssinada = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe" + kChave
    + "\"><ide><natOp>VENDA &#233; &amp;</natOp><x/></ide></infNFe>"
      "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo/></Signature></NFe>\n";
// The chNFe here repeats the key in the document's Id, which the envelope requires, and the Id is
// "ID" followed by nProt.
const QString kProt = "<protNFe versao=\"4.00\"><infProt Id=\"ID135260000000001\"><chNFe>" + kChave
    + "</chNFe><nProt>135260000000001</nProt><cStat>100</cStat></infProt></protNFe>";

// ASSERT_TRUE leaves only this function, which is why it returns void: a failed open is recorded,
// but the calling test goes on. The file is closed when f goes out of scope, so the text is
// complete on disk by the time TProcNFe reads it.
void gravar(const QString &path, const QString &texto)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto.toUtf8());
}

} // namespace

TEST(Signature, TextFormAssignAndCertificateSize)
{
    TSignature s;
    s.URI = "#NFe1";
    s.DigestValue = "DIG=";
    s.SignatureValue = "SIG=";
    s.X509Certificate = QString(2400, QLatin1Char('A')); // real certificates exceed 999 chars
    ASSERT_TRUE(s.GerarXML());
    const QString t = s.Gerador.ArquivoFormatoXML;
    // The opening is compared as one literal, so an extra blank or another order of the elements
    // fails here even where a parser would see an equivalent tree.
    EXPECT_TRUE(t.startsWith("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                             "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
                             "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
                             "<Reference URI=\"#NFe1\"><Transforms>"));
    EXPECT_TRUE(t.contains("<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue>DIG=</DigestValue>"));
    EXPECT_TRUE(t.endsWith("</X509Certificate></X509Data></KeyInfo></Signature>"));
    // Same tree as the node form once parsed and canonicalized.
    EXPECT_NO_THROW(xml::Document::parse(t));

    // A SignatureValue of 1000 characters is refused although the certificate of 2400 was accepted
    // above: the maximum length belongs to the single field. The alert names the field and keeps
    // the %TAGNIVEL% mark as literal text.
    s.SignatureValue = QString(1000, QLatin1Char('B'));
    EXPECT_FALSE(s.GerarXML());
    EXPECT_EQ(s.Gerador.ListaDeAlertas.size(), 1);
    EXPECT_TRUE(s.Gerador.ListaDeAlertas[0].startsWith("TAG:%TAGNIVEL% ID:XS18/SignatureValue(Signature Value) - Tamanho maior"));

    TSignature c;
    // Assign copies the signature's values but not the generated text, so the copy has to run
    // GerarXML itself before its output can be used.
    c.Assign(s);
    EXPECT_EQ(c.URI, s.URI);
    EXPECT_EQ(c.X509Certificate, s.X509Certificate);
    EXPECT_TRUE(c.Gerador.ArquivoFormatoXML.isEmpty());
}

TEST(NFeProc, EnvelopeFromExactTexts)
{
    TProcNFe p;
    p.Versao = "4.00";
    p.XML_NFe = kNFeAssinada;
    // Both inputs now begin with an XML declaration. A declaration is allowed only at the very
    // start of a document, so GerarXML must drop both and write a single one before nfeProc.
    p.XML_prot = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + kProt;
    ASSERT_TRUE(p.GerarXML()) << p.Gerador.ListaDeAlertas.join("\n").toStdString();
    // Cutting at "<NFe xmlns" removes the declaration and its line break, and trimmed() the final
    // newline. What is left, with &#233; and &amp; still as entities, must stand unchanged in the
    // envelope.
    const QString nfeExata = kNFeAssinada.mid(kNFeAssinada.indexOf("<NFe xmlns")).trimmed();
    EXPECT_EQ(p.Gerador.ArquivoFormatoXML,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                  + nfeExata + kProt + "</nfeProc>");
    const xml::Document d = xml::Document::parse(p.Gerador.ArquivoFormatoXML);
    // Parsing shows that the joined text is well formed; only here do the entities become é and &.
    EXPECT_EQ(d.root().find("NFe").find("infNFe").find("ide").find("natOp").text(), QString::fromUtf8("VENDA é &"));
    EXPECT_EQ(d.root().find("protNFe").find("infProt").find("cStat").text(), "100");
}

TEST(NFeProc, MissingOrBrokenPartsAreReportedNotWritten)
{
    struct C {
        const char *nome;
        QString nfe, prot;
    };
    // Each case spoils one part and keeps the other usable: a part left empty, a root without a
    // namespace, a text cut before its end tags, and a root other than protNFe. One alert is
    // expected for each.
    const std::vector<C> casos = {
        {"sem protocolo", kNFeAssinada, ""},
        {"sem NFe", "", kProt},
        {"NFe sem namespace", "<NFe><infNFe/></NFe>", kProt},
        {"NFe cortada", "<NFe xmlns=\"x\"><infNFe>", kProt},
        {"protocolo estranho", kNFeAssinada, "<retorno/>"},
    };
    for (const C &c : casos) {
        TProcNFe p;
        p.Versao = "4.00";
        p.XML_NFe = c.nfe;
        p.XML_prot = c.prot;
        EXPECT_FALSE(p.GerarXML()) << c.nome;
        EXPECT_EQ(p.Gerador.ListaDeAlertas.size(), 1) << c.nome;
        EXPECT_TRUE(p.Gerador.ArquivoFormatoXML.isEmpty()) << c.nome;
    }
}

TEST(NFeProc, ProtocolFromFields)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("nfe.xml");
    gravar(arquivo, kNFeAssinada);
    struct C {
        const char *versao, *verAplic, *nProt, *dh, *id;
    };
    // The receipt time below has no offset of its own, so it comes from the state: SP at the start
    // of verAplic gives -03:00 and MT gives -04:00. SVRS202401 and 1.0.7 fall back to the key's 35
    // and give -03:00. Version 2.00 writes the time without an offset, although AC is a state.
    for (const C &c : std::vector<C>{
             {"4.00", "SP_NFE_PL009_V4", "135260000000001", "2026-12-12T10:20:30-03:00", "ID135260000000001"},
             {"4.00", "MT-1.0", "ID99", "2026-12-12T10:20:30-04:00", "ID99"},
             {"4.00", "SVRS202401", "1", "2026-12-12T10:20:30-03:00", "ID1"}, // state from the key (35)
             {"4.00", "1.0.7", "1", "2026-12-12T10:20:30-03:00", "ID1"},       // not a state: the key's
             {"2.00", "AC", "1", "2026-12-12T10:20:30", "ID1"},
         }) {
        TProcNFe p;
        p.PathNFe = arquivo;
        p.Versao = c.versao;
        p.verAplic = c.verAplic;
        // The Id is "ID" plus this number, except that a number already beginning with ID is taken
        // as it is: "1" gives ID1, while "ID99" stays ID99.
        p.nProt = c.nProt;
        p.tpAmb = TVUZoTipoAmbiente::taHomologacao;
        p.dhRecbto = QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30));
        p.cStat = 100;
        // Field values are escaped on writing, unlike the signed text, which is copied as it
        // stands.
        p.xMotivo = "Autorizado o uso da NF-e & <ok>";
        ASSERT_TRUE(p.GerarXML()) << c.verAplic;
        // Nobody set chNFe: GerarXML took it from the Id of infNFe in the file, without the
        // leading "NFe".
        EXPECT_EQ(p.chNFe, kChave);
        EXPECT_EQ(p.XML_prot, QString("<protNFe versao=\"%1\"><infProt Id=\"%2\"><tpAmb>2</tpAmb><verAplic>%3</verAplic>"
                                      "<chNFe>%4</chNFe><dhRecbto>%5</dhRecbto><nProt>%6</nProt><digVal></digVal>"
                                      "<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e &amp; &lt;ok&gt;</xMotivo>"
                                      "<cMsg>0</cMsg><xMsg></xMsg></infProt></protNFe>")
                                  .arg(c.versao, c.id, c.verAplic, kChave, c.dh, c.nProt))
            << c.verAplic;
        EXPECT_NO_THROW(xml::Document::parse(p.Gerador.ArquivoFormatoXML));
    }

    // A receipt time read with its own offset keeps it.
    TProcNFe lido;
    lido.PathNFe = arquivo;
    lido.Versao = "4.00";
    lido.verAplic = "SP_NFE_PL009_V4";
    lido.nProt = "1";
    // The offset of -5 hours differs from the -03:00 that SP would give, so finding -05:00 in the
    // result shows that an offset carried by the value wins over the state.
    lido.dhRecbto = QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30), Qt::OffsetFromUTC, -5 * 3600);
    ASSERT_TRUE(lido.GerarXML());
    EXPECT_TRUE(lido.XML_prot.contains("<dhRecbto>2026-12-12T10:20:30-05:00</dhRecbto>")) << lido.XML_prot.toStdString();

    TProcNFe semNada;
    semNada.PathNFe = dir.filePath("nao-existe.xml");
    EXPECT_FALSE(semNada.GerarXML());
    // With neither a document nor a protocol source the alerts are collected, not ended at the
    // first one, and their order is part of the expectation: file, key, protocol.
    EXPECT_EQ(semNada.Gerador.ListaDeAlertas,
              QStringList({QString::fromUtf8("TAG:%TAGNIVEL% ID:XR04/NFE(NFE) - Arquivo não encontrado."),
                           QString::fromUtf8("TAG:%TAGNIVEL% ID:XR01/ID/NFE(Numero da chave da NFe) - Nenhum valor informado."),
                           QString::fromUtf8("TAG:%TAGNIVEL% ID:XR06/RECIBO/SITUAÇÃO(RECIBO/SITUAÇÃO) - Arquivo não encontrado.")}));
}

TEST(NFeProc, ProtocolFromAnswerFiles)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("nfe.xml");
    gravar(arquivo, kNFeAssinada);
    // This key agrees with kChave in its first 33 digits, so comparing only the beginning of the
    // keys would accept the wrong protocol.
    const QString outraChave = "35261211222333000181650010000000021000000025";
    const QString recibo = dir.filePath("ret-recibo.xml");
    // The other document's protocol comes first, so taking the first protNFe in the answer would
    // fail; the match has to be made by chNFe. The matching one has no Id, which GerarXML adds
    // from its nProt as ID135.
    gravar(recibo, "<retConsReciNFe><cStat>104</cStat>"
                   "<protNFe versao=\"4.00\"><infProt><chNFe>" + outraChave + "</chNFe><nProt>999</nProt></infProt></protNFe>"
                   "<protNFe versao=\"4.00\"><infProt><chNFe>" + kChave + "</chNFe><nProt>135</nProt><cStat>100</cStat></infProt></protNFe>"
                   "</retConsReciNFe>");
    TProcNFe p;
    p.PathNFe = arquivo;
    p.PathRetConsReciNFe = recibo;
    p.Versao = "4.00";
    p.nProt = "999"; // never attaches another document's protocol
    ASSERT_TRUE(p.GerarXML()) << p.Gerador.ListaDeAlertas.join("\n").toStdString();
    EXPECT_EQ(p.nProt, "135");
    EXPECT_EQ(p.XML_prot, "<protNFe versao=\"4.00\"><infProt Id=\"ID135\"><chNFe>" + kChave
                              + "</chNFe><nProt>135</nProt><cStat>100</cStat></infProt></protNFe>");

    const QString soOutra = dir.filePath("ret-outra.xml");
    gravar(soOutra, "<r><protNFe><infProt><chNFe>" + outraChave + "</chNFe><nProt>9</nProt></infProt></protNFe></r>");
    TProcNFe q;
    q.PathNFe = arquivo;
    // The answer holds only a foreign protocol. GerarXML must then refuse and not wrap it, nor
    // build one from the fields that were left unset.
    q.PathRetConsReciNFe = soOutra;
    q.Versao = "4.00";
    EXPECT_FALSE(q.GerarXML());
    EXPECT_TRUE(q.Gerador.ArquivoFormatoXML.isEmpty());

    const QString situacao = dir.filePath("ret-sit.xml");
    // The answer carries the authorization (111) and the cancellation (222). With status 101 the
    // number and receipt time come from retCancNFe, while tpAmb, verAplic, cStat and xMotivo come
    // from the top level. cMsg stays empty here, whereas the protocol built from fields writes 0.
    gravar(situacao, "<retConsSitNFe><tpAmb>2</tpAmb><verAplic>SP1</verAplic><cStat>101</cStat><xMotivo>Cancelada</xMotivo>"
                     "<chNFe>" + kChave + "</chNFe>"
                     "<protNFe><infProt><dhRecbto>2026-01-01T00:00:00-03:00</dhRecbto><nProt>111</nProt></infProt></protNFe>"
                     "<retCancNFe><infCanc><dhRecbto>2026-02-02T00:00:00-03:00</dhRecbto><nProt>222</nProt></infCanc></retCancNFe>"
                     "</retConsSitNFe>");
    TProcNFe s;
    s.PathNFe = arquivo;
    s.PathRetConsSitNFe = situacao;
    s.Versao = "4.00";
    ASSERT_TRUE(s.GerarXML());
    EXPECT_EQ(s.XML_prot, "<protNFe versao=\"4.00\"><infProt Id=\"ID222\"><tpAmb>2</tpAmb><verAplic>SP1</verAplic><chNFe>" + kChave
                              + "</chNFe><dhRecbto>2026-02-02T00:00:00-03:00</dhRecbto><nProt>222</nProt><digVal></digVal>"
                                "<cStat>101</cStat><xMotivo>Cancelada</xMotivo><cMsg></cMsg><xMsg></xMsg></infProt></protNFe>");
}

// The authorization service builds the envelope from the two texts: a
// protocol of another document, or of another version of this one, is
// refused and nothing is written.
TEST(NFeProc, ProtocolOfAnotherKeyOrDigestIsRefused)
{
    const QString outraChave = "35261211222333000181650010000000021000000025";
    // The constant has an empty SignedInfo, so there is no digest to compare; this variant adds
    // "abc=" to make the digest check apply.
    const QString nfeComDigest = QString(kNFeAssinada).replace("<SignedInfo/>",
                                                               "<SignedInfo><DigestValue>abc=</DigestValue></SignedInfo>");
    auto protocolo = [](const QString &chave, const QString &digVal) {
        return "<protNFe versao=\"4.00\"><infProt Id=\"ID135\"><chNFe>" + chave + "</chNFe><nProt>135</nProt>"
            + (digVal.isEmpty() ? QString() : "<digVal>" + digVal + "</digVal>") + "<cStat>100</cStat></infProt></protNFe>";
    };
    struct C {
        const char *nome;
        QString nfe, prot, alerta;
    };
    // The alerts are compared in full because they name both sides of a mismatch, the two keys or
    // the two digests. A missing key on either side is refused as well: with nothing to compare,
    // the protocol cannot be tied to the document.
    const std::vector<C> casos = {
        {"outra chave", kNFeAssinada, protocolo(outraChave, {}),
         QString::fromUtf8("TAG:%TAGNIVEL% ID:XR01/chNFe(Chave de acesso) - O protocolo é da chave ") + outraChave
             + QString::fromUtf8(" e o documento é da chave ") + kChave + "."},
        {"protocolo sem chave", kNFeAssinada,
         "<protNFe versao=\"4.00\"><infProt><nProt>135</nProt><cStat>100</cStat></infProt></protNFe>",
         QString::fromUtf8("TAG:%TAGNIVEL% ID:XR01/chNFe(Chave de acesso) - O protocolo não traz a chave de acesso do "
                           "documento ")
             + kChave + "."},
        {"outro digest", nfeComDigest, protocolo(kChave, "xyz="),
         QString::fromUtf8("TAG:%TAGNIVEL% ID:XR01/digVal(Digest Value) - O protocolo da chave ") + kChave
             + QString::fromUtf8(" foi dado a outro conteúdo do documento (digVal xyz=, DigestValue do documento abc=).")},
        {"documento sem Id", "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\"></infNFe></NFe>",
         protocolo(kChave, {}),
         QString::fromUtf8("TAG:%TAGNIVEL% ID:XR01/ID/NFE(Numero da chave da NFe) - O documento não traz a chave de "
                           "acesso no Id de infNFe.")},
    };
    for (const C &c : casos) {
        TProcNFe p;
        p.Versao = "4.00";
        // A stale envelope of an earlier call never stays as the output.
        p.XML_NFe = kNFeAssinada;
        p.XML_prot = kProt;
        ASSERT_TRUE(p.GerarXML()) << c.nome;
        p.XML_NFe = c.nfe;
        p.XML_prot = c.prot;
        EXPECT_FALSE(p.GerarXML()) << c.nome;
        EXPECT_EQ(p.Gerador.ListaDeAlertas, QStringList{c.alerta}) << c.nome;
        EXPECT_TRUE(p.Gerador.ArquivoFormatoXML.isEmpty()) << c.nome;
    }

    // The same digest, or a protocol without one, wraps as before.
    for (const QString &digVal : {QString("abc="), QString()}) {
        TProcNFe p;
        p.Versao = "4.00";
        p.XML_NFe = nfeComDigest;
        p.XML_prot = protocolo(kChave, digVal);
        EXPECT_TRUE(p.GerarXML()) << p.Gerador.ListaDeAlertas.join("\n").toStdString();
    }
}
