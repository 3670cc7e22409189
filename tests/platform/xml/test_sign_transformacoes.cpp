// What the signature verifier runs: only the algorithms of a fiscal
// signature. Documents derived from a valid signed one carry other
// transforms (XSLT, XPath, ...), digests or references; each is refused
// naming the algorithm, before anything of it runs.

#include "platform/xml/XmlSign.h"
#include "tests/platform/xml/test_sign_certificado.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/inotify.h>
#include <unistd.h>

using namespace xml;

namespace {

// The key is loaded on the first call and shared by the tests below. Certificate and password come
// from the same shared object, so they always belong together.
const SigningKey &ChaveTransformacoes()
{
    static const SigningKey key = SigningKey::fromPkcs12(SharedTestCertificado().pfx, SharedTestCertificado().password);
    return key;
}

// The URI appears twice in a signed text, on CanonicalizationMethod and on a Transform; the
// helpers below therefore match the whole tag and not the URI alone.
const QString kC14N = QStringLiteral("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
const QString kXslt = QStringLiteral("http://www.w3.org/TR/1999/REC-xslt-19991116");

// Signs once and returns a copy, so the cases can alter their text without touching the one kept
// here.
QString Assinado()
{
    static const QString s = signXml(TestNFeXml(), ChaveTransformacoes());
    return s;
}

// The signed text with the reference's canonicalization transform
// replaced by `transform` (a whole Transform element).
QString ComTransformacao(const QString &transform)
{
    QString s = Assinado();
    const QString c14n = QStringLiteral("<Transform Algorithm=\"%1\"></Transform>").arg(kC14N);
    // The signer writes the transform with separate start and end tags. If that form changed, the
    // replacement would do nothing and the case would be checking an unaltered, valid signature;
    // the count exposes this.
    EXPECT_EQ(s.count(c14n), 1);
    s.replace(c14n, transform);
    return s;
}

// Replaces every occurrence of the text, after checking that there is at least one, so a case
// cannot silently run on the original document.
QString Trocado(const QString &de, const QString &para)
{
    QString s = Assinado();
    EXPECT_TRUE(s.contains(de)) << de.toStdString();
    s.replace(de, para);
    return s;
}

// The parameters are element then algorithm, while the sentence names the algorithm first, so arg
// receives them in the opposite order. Both are replaced in one pass, so a percent sign in an
// algorithm would not be expanded again.
QString Mensagem(const QString &elemento, const QString &algoritmo)
{
    return QStringLiteral("Assinatura recusada: o algoritmo \"%1\" de %2 não é aceito (uma assinatura fiscal usa só "
                          "a transformação enveloped-signature, a canonicalização C14N inclusiva ou exclusiva, os "
                          "resumos SHA-1, SHA-256 ou SHA-512 e a assinatura RSA com eles).")
        .arg(algoritmo, elemento);
}

// An XSLT whose template calls itself twice per level: 2^60 calls.
QString XsltRecursivo()
{
    // The template stops at zero and otherwise calls itself twice with n - 1, so n = 2 already
    // makes 1 + 2 + 4 = 7 calls. Starting from 60 it would not finish in any useful time: a
    // verifier that ran it would hang the test instead of failing an expectation.
    return QStringLiteral(
               "<Transform Algorithm=\"%1\"><xsl:stylesheet xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
               "version=\"1.0\"><xsl:template match=\"/\"><xsl:call-template name=\"r\"><xsl:with-param name=\"n\" "
               "select=\"60\"/></xsl:call-template></xsl:template><xsl:template name=\"r\"><xsl:param name=\"n\"/>"
               "<xsl:if test=\"$n &gt; 0\"><xsl:call-template name=\"r\"><xsl:with-param name=\"n\" select=\"$n - 1\"/>"
               "</xsl:call-template><xsl:call-template name=\"r\"><xsl:with-param name=\"n\" select=\"$n - 1\"/>"
               "</xsl:call-template></xsl:if></xsl:template></xsl:stylesheet></Transform>")
        .arg(kXslt);
}

// An XSLT that reads a local file, by include and by document().
QString XsltQueLe(const QString &arquivo)
{
    return QStringLiteral(
               "<Transform Algorithm=\"%1\"><xsl:stylesheet xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
               "version=\"1.0\"><xsl:include href=\"file://%2\"/><xsl:template match=\"/\">"
               "<xsl:copy-of select=\"document('file://%2')\"/></xsl:template></xsl:stylesheet></Transform>")
        .arg(kXslt, arquivo);
}

// Watches a file for being opened.
class VigiaArquivo {
public:
    // The file must already exist, because inotify watches a real path. The descriptor is
    // non-blocking so that asking for events when there are none returns at once instead of
    // waiting.
    explicit VigiaArquivo(const QString &caminho)
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // Both opening and reading are watched, so either one leaves an event.
        if (m_fd >= 0)
            m_wd = inotify_add_watch(m_fd, QFile::encodeName(caminho).constData(), IN_OPEN | IN_ACCESS);
    }
    ~VigiaArquivo()
    {
        // Closing the descriptor also removes its watch.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Must be checked before trusting foiAberto: with a bad descriptor, read fails and the answer
    // would be false, just as for an untouched file.
    bool pronto() const { return m_fd >= 0 && m_wd >= 0; }
    // True if an event has been queued since the watch began. Reading takes events off the queue,
    // so a second call may answer false; with an empty queue, read returns -1.
    bool foiAberto() const
    {
        // The kernel fills the buffer with inotify_event records, hence the alignment.
        alignas(inotify_event) char buf[4096];
        return ::read(m_fd, buf, sizeof buf) > 0;
    }

private:
    int m_fd = -1;
    int m_wd = -1;
};

} // namespace

TEST(XmlSignTransformacoes, SoOsAlgoritmosDaAssinaturaFiscalRodam)
{
    QTemporaryDir dir;
    const QString segredo = dir.filePath(QStringLiteral("segredo.xml"));
    {
        // The inner block closes the file before any watch exists, so writing it leaves no event
        // behind.
        QFile f(segredo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A valid, empty stylesheet, so an include of it would succeed and a verifier that
        // followed it would not stop on a parse error.
        f.write("<xsl:stylesheet xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" version=\"1.0\"/>");
    }
    const QString xpath = QStringLiteral("http://www.w3.org/TR/1999/REC-xpath-19991116");
    const QString md5 = QStringLiteral("http://www.w3.org/2001/04/xmldsig-more#md5");
    const QString hmac = QStringLiteral("http://www.w3.org/2000/09/xmldsig#hmac-sha1");
    // Close to the accepted canonicalization but with another URI; it must be refused like the
    // unknown ones, which shows that the algorithm is compared exactly.
    const QString c14n11 = QStringLiteral("http://www.w3.org/2006/12/xml-c14n11");
    const QString id = QStringLiteral("NFe52240312345678000195650010000001231123456780");
    // The rows are built before the loop, so the checks inside ComTransformacao and Trocado run
    // here, for all cases. Each row changes one part of the same valid signature: transform,
    // SignedInfo canonicalization, digest, signature method, reference or an added Object.
    const struct {
        const char *caso;
        QString xml;
        // The full expected text, not a fragment.
        QString motivo;
    } casos[] = {
        {"XSLT recursivo", ComTransformacao(XsltRecursivo()), Mensagem(QStringLiteral("Transform"), kXslt)},
        {"XSLT que lê um arquivo", ComTransformacao(XsltQueLe(segredo)), Mensagem(QStringLiteral("Transform"), kXslt)},
        {"XPath",
         ComTransformacao(QStringLiteral("<Transform Algorithm=\"%1\"><XPath>count(//. | //@* | //namespace::*) &gt; 0"
                                         "</XPath></Transform>")
                              .arg(xpath)),
         Mensagem(QStringLiteral("Transform"), xpath)},
        {"XPath Filter 2.0",
         ComTransformacao(QStringLiteral("<Transform Algorithm=\"http://www.w3.org/2002/06/xmldsig-filter2\">"
                                         "<XPath xmlns=\"http://www.w3.org/2002/06/xmldsig-filter2\" Filter=\"union\">/"
                                         "</XPath></Transform>")),
         Mensagem(QStringLiteral("Transform"), QStringLiteral("http://www.w3.org/2002/06/xmldsig-filter2"))},
        {"base64",
         ComTransformacao(QStringLiteral("<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#base64\"></Transform>")),
         Mensagem(QStringLiteral("Transform"), QStringLiteral("http://www.w3.org/2000/09/xmldsig#base64"))},
        {"desconhecida", ComTransformacao(QStringLiteral("<Transform Algorithm=\"urn:pdv:outra\"></Transform>")),
         Mensagem(QStringLiteral("Transform"), QStringLiteral("urn:pdv:outra"))},
        {"C14N 1.1", ComTransformacao(QStringLiteral("<Transform Algorithm=\"%1\"></Transform>").arg(c14n11)),
         Mensagem(QStringLiteral("Transform"), c14n11)},
        {"canonicalização do SignedInfo por XSLT",
         Trocado(QStringLiteral("<CanonicalizationMethod Algorithm=\"%1\">").arg(kC14N),
                 QStringLiteral("<CanonicalizationMethod Algorithm=\"%1\">").arg(kXslt)),
         Mensagem(QStringLiteral("CanonicalizationMethod"), kXslt)},
        {"resumo MD5",
         Trocado(QStringLiteral("<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\">"),
                 QStringLiteral("<DigestMethod Algorithm=\"%1\">").arg(md5)),
         Mensagem(QStringLiteral("DigestMethod"), md5)},
        {"assinatura HMAC",
         Trocado(QStringLiteral("<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\">"),
                 QStringLiteral("<SignatureMethod Algorithm=\"%1\">").arg(hmac)),
         Mensagem(QStringLiteral("SignatureMethod"), hmac)},
        {"referência por XPointer",
         Trocado(QStringLiteral("URI=\"#%1\"").arg(id), QStringLiteral("URI=\"#xpointer(id('%1'))\"").arg(id)),
         QStringLiteral("Assinatura recusada: a referência \"#xpointer(id('%1'))\" não é aceita (uma assinatura fiscal "
                        "se refere ao elemento assinado por \"#\" e o seu Id).")
             .arg(id)},
        {"referência a outro documento",
         Trocado(QStringLiteral("URI=\"#%1\"").arg(id), QStringLiteral("URI=\"file://%1\"").arg(segredo)),
         QStringLiteral("Assinatura recusada: a referência \"file://%1\" não é aceita (uma assinatura fiscal se refere "
                        "ao elemento assinado por \"#\" e o seu Id).")
             .arg(segredo)},
        {"manifesto num Object",
         Trocado(QStringLiteral("</KeyInfo>"),
                 QStringLiteral("</KeyInfo><Object><Manifest><Reference URI=\"\"><Transforms><Transform Algorithm=\"%1\">"
                                "</Transform></Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\">"
                                "</DigestMethod><DigestValue>AA==</DigestValue></Reference></Manifest></Object>")
                     .arg(kXslt)),
         QStringLiteral("Assinatura recusada: o elemento Object não é aceito numa assinatura fiscal.")},
    };
    for (const auto &c : casos) {
        // A new watch for each case keeps an access in one from being counted in the next.
        VigiaArquivo vigia(segredo);
        ASSERT_TRUE(vigia.pronto());
        QString erro;
        EXPECT_FALSE(verifyXml(c.xml, &erro)) << c.caso;
        // Altering SignedInfo would break the signature anyway, so a plain false proves little.
        // The exact message shows that the refusal came from the algorithm or reference check and
        // not from a mismatch found later.
        EXPECT_EQ(erro, c.motivo) << c.caso;
        // Checked for every case, though only some name the file; for those, it shows that the
        // refusal came before the file was opened.
        EXPECT_FALSE(vigia.foiAberto()) << c.caso;
    }
}

// The algorithms a fiscal signature uses verify: inclusive C14N with SHA-1,
// 256 and 512 as the signer writes them, and exclusive C14N (with and
// without comments) as another signer (xmlsec1) writes it.
TEST(XmlSignTransformacoes, AssinaturasFiscaisVerificam)
{
    // Signer and verifier are the same library here, so this shows that they agree on all three
    // digests; the part below brings in an outside signer.
    for (const DigestKind k : {DigestKind::Sha1, DigestKind::Sha256, DigestKind::Sha512}) {
        SignOptions o;
        o.digest = k;
        QString erro;
        EXPECT_TRUE(verifyXml(signXml(TestNFeXml(), ChaveTransformacoes(), o), &erro)) << erro.toStdString();
    }
    // Placed after the loop, so the library's own signatures are checked even where the command is
    // absent.
    if (QStandardPaths::findExecutable(QStringLiteral("xmlsec1")).isEmpty())
        GTEST_SKIP() << "xmlsec1 não instalado";
    QTemporaryDir dir;
    const TestCertificado &c = SharedTestCertificado();
    const QString chave = dir.filePath(QStringLiteral("chave.pem"));
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    // Each file closes at the end of its iteration, so both are complete before xmlsec1 reads
    // them.
    for (const auto &[nome, dados] : {std::pair{chave, c.keyPem}, std::pair{cert, c.certPem}}) {
        QFile f(nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dados);
    }
    for (const char *exc : {"http://www.w3.org/2001/10/xml-exc-c14n#", "http://www.w3.org/2001/10/xml-exc-c14n#WithComments"}) {
        // A signature with its values left empty: xmlsec1 fills in the digest, the signature and
        // the certificate. The single argument goes to both the SignedInfo canonicalization and
        // the last transform, so each round tests the algorithm in both places.
        const QString modelo =
            QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                           "<CanonicalizationMethod Algorithm=\"%1\"/>"
                           "<SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>"
                           "<Reference URI=\"#NFe52240312345678000195650010000001231123456780\"><Transforms>"
                           "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
                           "<Transform Algorithm=\"%1\"/></Transforms>"
                           "<DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/><DigestValue/>"
                           "</Reference></SignedInfo><SignatureValue/><KeyInfo><X509Data/></KeyInfo></Signature>")
                .arg(QLatin1String(exc));
        const QString entrada = dir.filePath(QStringLiteral("modelo.xml"));
        const QString saida = dir.filePath(QStringLiteral("assinado.xml"));
        {
            QFile f(entrada);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // "</NFe>" occurs once, since "</infNFe>" does not contain it, so the template becomes
            // the last child of NFe, beside the infNFe it refers to.
            f.write(QString(TestNFeXml()).replace(QStringLiteral("</NFe>"), modelo + QStringLiteral("</NFe>")).toUtf8());
        }
        // The second round uses the same name; without this, a run that wrote nothing could pass
        // on the first round's output.
        QFile::remove(saida);
        QProcess p;
        // The key and certificate paths are joined by a comma so that xmlsec1 can put the
        // certificate in X509Data. The document has no DTD, so the Id attribute of infNFe has to
        // be declared on the command line for the "#NFe..." reference to resolve.
        p.start(QStringLiteral("xmlsec1"),
                {QStringLiteral("--sign"), QStringLiteral("--privkey-pem"), chave + QLatin1Char(',') + cert,
                 QStringLiteral("--id-attr:Id"), QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe"),
                 QStringLiteral("--output"), saida, entrada});
        // False on a timeout of 60 seconds or if the program did not start; the exit code means
        // something only after this.
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QFile f(saida);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString assinado = QString::fromUtf8(f.readAll());
        QString erro;
        // Naming infNFe also asks that the signature cover that element, not just that some
        // signature in the text holds.
        EXPECT_TRUE(verifyXml(assinado, &erro, QStringLiteral("Id"), QStringLiteral("infNFe"))) << exc << " "
                                                                                               << erro.toStdString();
        // Tampered, it still fails on its content.
        EXPECT_FALSE(verifyXml(QString(assinado).replace(QStringLiteral("VENDA"), QStringLiteral("VENDAS")), &erro))
            << exc;
    }
}
