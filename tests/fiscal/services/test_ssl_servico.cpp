// The component's SSL service on OpenSSL, xmlsec1 and libxml2.

#include "fiscal/services/SslOpenSSL.h"
#include "tests/support/Caminhos.h"
#include "fiscal/services/VUZoDFeException.h"
#include "tests/platform/xml/test_sign_certificado.h"
#include "tests/support/net/TestServers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Returns void because ASSERT_TRUE may only be used in a void function. A failed open ends this
// helper alone and the calling test goes on, already marked as failed. The QFile closes as it goes
// out of scope, so the bytes are on disk before a caller reads the path.
void Gravar(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(SslOpenSSL, CertificateFromMemoryFileAndSerialNumber)
{
    const TestCertificado &c = SharedTestCertificado();
    QTemporaryDir dir;
    Gravar(dir.filePath(QStringLiteral("loja.pfx")), c.pfx);

    // No call loads the certificate here: the first Cert getter has to read the PFX by itself, and
    // CertificadoLido, asked last, must then be true. The subject's common name "LOJA DEMO
    // LTDA:12345678000195" is split at the colon into company name and CNPJ.
    TDFeSSLOpenSSL mem;
    mem.DadosPFX = c.pfx;
    mem.Senha = c.password.toUtf8();
    EXPECT_EQ(mem.CertCNPJ(), QStringLiteral("12345678000195"));
    EXPECT_EQ(mem.CertRazaoSocial(), QStringLiteral("LOJA DEMO LTDA"));
    EXPECT_EQ(mem.CertNumeroSerie(), c.serialHex);
    EXPECT_GT(mem.CertDataVenc(), QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(mem.CertSubjectName().contains(QLatin1String("LOJA DEMO LTDA:12345678000195")));
    EXPECT_TRUE(mem.CertificadoLido());

    TDFeSSLOpenSSL arq;
    arq.ArquivoPFX = dir.filePath(QStringLiteral("loja.pfx"));
    arq.Senha = c.password.toUtf8();
    EXPECT_EQ(arq.CertCNPJ(), QStringLiteral("12345678000195"));

    // By serial number among the PFX files of the folder; another file with
    // another password and a file that is no PFX do not get in the way.
    const TestCertificado outro = MakeTestCertificado(QStringLiteral("OUTRA:11222333000181"), QStringLiteral("zz"), 77);
    // The prefixes put both intruders ahead of loja.pfx in name order, so a search in that order
    // has to get past them first.
    Gravar(dir.filePath(QStringLiteral("a_outro.pfx")), outro.pfx);
    Gravar(dir.filePath(QStringLiteral("b_lixo.p12")), "nada");
    TDFeSSLOpenSSL serie;
    serie.PastaCertificados = dir.path();
    // The serial number is given with colons, in lower case and with a leading zero byte, and must
    // still find the certificate.
    serie.NumeroSerie = QStringLiteral("00:1a:2b:3c");
    serie.Senha = c.password.toUtf8();
    EXPECT_EQ(serie.CertCNPJ(), QStringLiteral("12345678000195"));

    // The same object already holds a certificate. Changing the serial number must make it drop
    // that one, or CarregarCertificado would succeed and CertCNPJ below would still give the old
    // CNPJ.
    serie.NumeroSerie = QStringLiteral("ABCDEF");
    try {
        serie.CarregarCertificado();
        ADD_FAILURE();
    } catch (const EVUZoDFeException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Nenhum certificado com o número de série ABCDEF foi encontrado na pasta ")))
            << e.message().toStdString();
    }
    EXPECT_EQ(serie.CertCNPJ(), QString()); // unreadable: empty, no exception

    // A serial number alone is not enough: with no folder set there is nowhere to search.
    TDFeSSLOpenSSL semPasta;
    semPasta.NumeroSerie = QStringLiteral("1A2B3C");
    EXPECT_THROW(semPasta.CarregarCertificado(), EVUZoDFeException);

    TDFeSSLOpenSSL senhaErrada;
    senhaErrada.DadosPFX = c.pfx;
    senhaErrada.Senha = "errada";
    EXPECT_THROW(senhaErrada.CarregarCertificado(), EVUZoDFeException);

    // With no bytes, file or serial number set, the load must raise its own message, not one about
    // a missing file.
    TDFeSSLOpenSSL nada;
    try {
        nada.CarregarCertificado();
        ADD_FAILURE();
    } catch (const EVUZoDFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Certificado digital não informado"));
    }

    TDFeSSLOpenSSL faltando;
    faltando.ArquivoPFX = dir.filePath(QStringLiteral("nao.pfx"));
    EXPECT_THROW(faltando.CarregarCertificado(), EVUZoDFeException);
}

TEST(SslOpenSSL, SignVerifyValidateAndHash)
{
    const TestCertificado &c = SharedTestCertificado();
    TDFeSSLOpenSSL ssl;
    ssl.DadosPFX = c.pfx;
    ssl.Senha = c.password.toUtf8();
    bool ganchoChamado = false;
    // The hook gets the XML by reference before the signature is made, so what it writes is signed
    // too. Were it run after the digest, the text would still be found in the result, but
    // VerificarAssinatura would fail.
    ssl.OnAntesDeAssinar = [&](QByteArray &xml, const QString &doc, const QString &inf, const QString &, const QString &,
                               const QString &) {
        ganchoChamado = doc == QLatin1String("NFe") && inf == QLatin1String("infNFe");
        xml.replace("VENDA", "VENDA DE MERCADORIA");
    };
    const QByteArray assinado = ssl.Assinar(TestNFeXml().toUtf8(), QStringLiteral("NFe"), QStringLiteral("infNFe"));
    EXPECT_TRUE(ganchoChamado);
    EXPECT_TRUE(assinado.contains("VENDA DE MERCADORIA"));
    QString msg;
    EXPECT_TRUE(ssl.VerificarAssinatura(assinado, msg)) << msg.toStdString();
    QByteArray alterado = assinado;
    // cUF lies inside infNFe, the signed element, so changing 52 to 35 leaves a digest that no
    // longer matches.
    alterado.replace("<cUF>52</cUF>", "<cUF>35</cUF>");
    EXPECT_FALSE(ssl.VerificarAssinatura(alterado, msg));
    // A transform the signature names is run only when it is a fiscal one.
    QByteArray xslt = assinado;
    xslt.replace("<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></Transform>",
                 "<Transform Algorithm=\"http://www.w3.org/TR/1999/REC-xslt-19991116\"><xsl:stylesheet "
                 "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" version=\"1.0\"/></Transform>");
    // Guards the case itself: if the signer wrote the Transform element in another form, the
    // replace would match nothing and the next check would run on the untouched signature.
    ASSERT_NE(xslt, assinado);
    EXPECT_FALSE(ssl.VerificarAssinatura(xslt, msg, QStringLiteral("infNFe")));
    // An altered signature would fail on its value anyway. The text shows that it was refused
    // because of the algorithm it names.
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Assinatura recusada: o algoritmo \"http://www.w3.org/TR/1999/REC-xslt-19991116\" "
                                              "de Transform não é aceito")))
        << msg.toStdString();

    try {
        // The note holds no evento element, so signing has to raise and must not hand back the XML
        // unsigned.
        ssl.Assinar(TestNFeXml().toUtf8(), QStringLiteral("evento"), QStringLiteral("infEvento"));
        ADD_FAILURE();
    } catch (const EVUZoDFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Elemento infEvento não encontrado dentro de evento no XML"));
    }

    const QString xsd = pdv::test::schemasDir() + QStringLiteral("/PL_009_V4/consStatServ_v4.00.xsd");
    EXPECT_TRUE(ssl.Validar("<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                            "<cUF>52</cUF><xServ>STATUS</xServ></consStatServ>",
                            xsd, msg))
        << msg.toStdString();
    EXPECT_FALSE(ssl.Validar("<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                             "<xServ>STATUS</xServ></consStatServ>",
                             xsd, msg));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Linha 1: "))) << msg.toStdString();

    // Hexadecimal output is upper case, and the comparison is exact. The SHA-256 below is 32
    // bytes, hence 44 Base64 characters.
    EXPECT_EQ(ssl.CalcHash("abc", TSSLDgst::dgstSHA1, TSSLHashOutput::outHexa),
              QByteArray("A9993E364706816ABA3E25717850C26C9CD0D89D"));
    EXPECT_EQ(ssl.CalcHash("abc", TSSLDgst::dgstSHA256, TSSLHashOutput::outBase64),
              QByteArray("ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="));
    // The last argument asks for a signature with the certificate's key instead of the bare
    // digest: 2048 bits / 8 = 256 bytes, where SHA-1 alone would give 20. It needs the PFX loaded
    // above.
    EXPECT_EQ(ssl.CalcHash("abc", TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary, true).size(), 256); // RSA 2048 signature
}

TEST(SslOpenSSL, DocumentCnpjMustBelongToTheCertificateCompany)
{
    const TestCertificado &c = SharedTestCertificado();
    TDFeSSLOpenSSL ssl;
    ssl.DadosPFX = c.pfx;
    ssl.Senha = c.password.toUtf8();
    // The company is the first eight digits, 12345678, so branch 0002 passes with the certificate
    // of 0001. The punctuation must not count.
    EXPECT_NO_THROW(ssl.ValidarCNPJCertificado(QStringLiteral("12.345.678/0002-76"))); // another branch
    EXPECT_NO_THROW(ssl.ValidarCNPJCertificado(QStringLiteral("12345678909")));       // a CPF is not checked
    EXPECT_THROW(ssl.ValidarCNPJCertificado(QStringLiteral("11222333000181")), EVUZoDFeException);
    // The first eight digits match here too, but the check digits of 12345678/0001 are 95, not 96,
    // so an equal company number does not let a malformed CNPJ through.
    EXPECT_THROW(ssl.ValidarCNPJCertificado(QStringLiteral("12345678000196")), EVUZoDFeException);
}

TEST(SslOpenSSL, SendsOverTlsWithTheClientCertificate)
{
    const auto &certs = pdv::testnet::TestCertificates::get();
    pdv::testnet::TestHttpServer::Options opt;
    opt.tls = true;
    // The server asks for a client certificate, so an answer can only come if the PFX was
    // presented in the handshake.
    opt.requireClientCert = true;
    pdv::testnet::TestHttpServer server(opt);
    server.on("POST", "/ws/NFeStatusServico4.asmx",
              pdv::testnet::CannedResponse::text("<retConsStatServ><cStat>107</cStat></retConsStatServ>"));

    QFile pfx(certs.clientPfx);
    ASSERT_TRUE(pfx.open(QIODevice::ReadOnly));
    TDFeSSLOpenSSL ssl;
    ssl.DadosPFX = pfx.readAll();
    ssl.Senha = certs.pfxPassword.toUtf8();
    // The server's certificate comes from the test authority, which no system store knows, so the
    // client is told to accept that authority.
    ssl.ArquivoCA = certs.caCert;
    // The handshake, not the time: a busy machine took past the usual 5 s.
    ssl.TimeOut = 60000;
    const auto r = ssl.Enviar("<env/>", server.url(QStringLiteral("/ws/NFeStatusServico4.asmx")),
                              QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF"));
    EXPECT_EQ(r.HTTPResultCode, 200) << r.MensagemErro.toStdString();
    EXPECT_TRUE(r.Resposta.contains("<cStat>107</cStat>"));
    const auto req = server.lastRequest();
    EXPECT_EQ(req.body, QByteArray("<env/>"));
    // SOAP 1.2 has no SOAPAction header: the action travels as a parameter of Content-Type.
    EXPECT_TRUE(req.header("Content-Type").contains("action=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF\""));
    EXPECT_FALSE(req.clientCertSubject.isEmpty());

    // Nobody listening: the failure comes back in the answer, not as success.
    TDFeSSLOpenSSL semServidor;
    // This object has no PFX and the address is plain http, so the client certificate is switched
    // off and the failure under test is the connection's.
    semServidor.UseCertificateHTTP = false;
    semServidor.TimeOut = 2000;
    const auto falha = semServidor.Enviar("<env/>", QStringLiteral("http://127.0.0.1:1/ws"), QString());
    // No HTTP answer arrived, so the HTTP code stays 0 and the cause is in InternalErrorCode. A
    // caller has to look at both.
    EXPECT_EQ(falha.HTTPResultCode, 0);
    EXPECT_NE(falha.InternalErrorCode, 0);
    EXPECT_FALSE(falha.MensagemErro.isEmpty());
}
