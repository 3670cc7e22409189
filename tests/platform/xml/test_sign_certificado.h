/*
 * Builds throwaway X.509 certificates in memory and hands them out as PFX, PEM key, PEM
 * certificate, password and serial, so that signing tests need no files. The general maker takes a
 * validity in seconds; a second one converts days and fills in defaults, and a shared accessor
 * keeps one result for the whole process. A small NF-e text completes the set: its Id and issuer
 * CNPJ are fixed strings that tests search for and replace, so changing them affects those tests.
 */
#pragma once
// A self-signed test certificate made with OpenSSL while the tests run:
// RSA 2048, subject "CN=<name>:<cnpj>", exported as PFX and as PEM.

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

// Plain copies of the exported bytes; no OpenSSL object outlives the maker, so a value can be
// copied and kept freely.
struct TestCertificado {
    QByteArray pfx;
    QByteArray keyPem;
    QByteArray certPem;
    QString password;
    QString serialHex;
};

// Valid from an hour ago for `validSecs` seconds from now (negative: expired).
inline TestCertificado MakeTestCertificadoFor(long validSecs, const QString &commonName, const QString &password,
                                              long serial, const char *altNameCnpj = nullptr)
{
    EVP_PKEY *pkey = EVP_RSA_gen(2048);
    X509 *x = X509_new();
    X509_set_version(x, 2);
    // The field counts from zero, so 2 means X.509 version 3, the version that allows the
    // extension added below.
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    // A negative value such as -60 gives a certificate that began an hour ago and ended a minute
    // ago.
    X509_gmtime_adj(X509_getm_notAfter(x), validSecs);
    X509_set_pubkey(x, pkey);
    X509_NAME *name = X509_get_subject_name(x);
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("BR"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn.constData()), -1,
                               -1, 0);
    // Issuer equal to subject makes it self-signed; it is set after both name entries because the
    // name is copied here.
    X509_set_issuer_name(x, name);
    if (altNameCnpj) {
        // otherName 2.16.76.1.3.3 (holder's CNPJ) as the ICP certificates carry it.
        const QByteArray conf = QByteArray("otherName:2.16.76.1.3.3;OCTETSTRING:") + altNameCnpj;
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, conf.constData());
        if (ext) {
            X509_add_ext(x, ext, -1);
            X509_EXTENSION_free(ext);
        }
    }
    // Signing comes last because the signature covers the names, dates, key and extension set
    // above.
    X509_sign(x, pkey, EVP_sha256());

    TestCertificado out;
    out.password = password;
    // Upper-case hexadecimal without a prefix: the default 0x1A2B3C becomes "1A2B3C".
    out.serialHex = QString::number(serial, 16).toUpper();
    const QByteArray pass = password.toUtf8();
    PKCS12 *p12 = PKCS12_create(pass.constData(), "teste", pkey, x, nullptr, 0, 0, 0, 0, 0);
    unsigned char *buf = nullptr;
    int len = i2d_PKCS12(p12, &buf);
    // The length is explicit because DER may hold zero bytes; the copy is taken before the buffer
    // is freed.
    out.pfx = QByteArray(reinterpret_cast<const char *>(buf), len);
    OPENSSL_free(buf);
    PKCS12_free(p12);

    BIO *b = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(b, pkey, nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    // The pointer refers to memory owned by the BIO, so the bytes are copied before BIO_free.
    long n = BIO_get_mem_data(b, &data);
    out.keyPem = QByteArray(data, int(n));
    BIO_free(b);
    b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, x);
    n = BIO_get_mem_data(b, &data);
    out.certPem = QByteArray(data, int(n));
    BIO_free(b);

    X509_free(x);
    EVP_PKEY_free(pkey);
    return out;
}

inline TestCertificado MakeTestCertificado(const QString &commonName = QStringLiteral("LOJA DEMO LTDA:12345678000195"),
                                           const QString &password = QStringLiteral("1234"),
                                           long serial = 0x1A2B3C, int validDays = 365,
                                           const char *altNameCnpj = nullptr)
{
    // Widened to long before multiplying: 365 days give 31536000 seconds.
    return MakeTestCertificadoFor(long(validDays) * 86400, commonName, password, serial, altNameCnpj);
}

// One certificate per test program: key generation is slow under the sanitizers.
inline const TestCertificado &SharedTestCertificado()
{
    static const TestCertificado cert = MakeTestCertificado();
    return cert;
}

// An NF-e shaped document: NFe/infNFe with Id, then infNFeSupl.
inline QString TestNFeXml(const QString &xNome = QStringLiteral("LOJA DEMO LTDA"))
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                          "<infNFe versao=\"4.00\" Id=\"NFe52240312345678000195650010000001231123456780\">"
                          "<ide><cUF>52</cUF><natOp>VENDA</natOp></ide>"
                          "<emit><CNPJ>12345678000195</CNPJ><xNome>%1</xNome><IE></IE></emit>"
                          "</infNFe>"
                          "<infNFeSupl><qrCode><![CDATA[https://exemplo/qr?p=1]]></qrCode></infNFeSupl>"
                          "</NFe>")
        .arg(xNome);
}
