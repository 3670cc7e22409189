// Test certificates made with OpenSSL: a CA, a server certificate for
// 127.0.0.1/localhost, a client certificate (PEM and PFX) and an unrelated
// CA with its own client. Made once per machine user and reused by every
// test process (key generation is the slow part).

#include "tests/support/net/TestServers.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>
#include <mutex>
#include <unistd.h>

namespace pdv::testnet {

namespace {

// Creates keys and certificates with OpenSSL in a folder under the temporary directory and hands
// out their paths. generate builds two separate authorities and signs the other certificates with
// them through make, then writes the PEM and PKCS#12 files and, last, an empty marker.
// TestCertificates::get does this at most once per process and skips it when the marker is already
// there. A failure reported through fail throws out of call_once, which leaves the flag unset, so
// the next call tries again.
constexpr const char *kPassword = "senha-pfx-123";
// Part of the folder's name: it has to change whenever generate produces something different, or
// the files of an earlier run are reused.
constexpr const char *kVersion = "v2";

// Owns both pointers. The free functions accept null, so a half-filled object can be destroyed,
// but a copy would free them twice: pass it by reference.
struct Made {
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    ~Made()
    {
        EVP_PKEY_free(key);
        X509_free(cert);
    }
};

void fail(const char *what) { throw std::runtime_error(std::string("certificados de teste: ") + what); }

// The value is in OpenSSL's configuration syntax. The context must name both certificates because
// "hash" and "keyid" are worked out from the keys in them.
void addExt(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        fail(value);
    // The certificate takes a copy (-1 appends it), so the extension is still ours to free.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// kind: 0 CA, 1 server, 2 client
void make(Made &out, const char *cn, const char *org, int kind, const Made *issuer)
{
    out.key = EVP_RSA_gen(2048);
    if (!out.key)
        fail("chave");
    out.cert = X509_new();
    // The field counts from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(out.cert, 2);
    unsigned char serial[12];
    RAND_bytes(serial, sizeof serial);
    // With the top bit clear, the DER form of the serial needs no extra leading zero byte.
    serial[0] &= 0x7f;
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(out.cert));
    BN_free(bn);
    // Starting a day back tolerates clocks that disagree; the end lies 3650 days ahead.
    X509_gmtime_adj(X509_getm_notBefore(out.cert), -24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(out.cert), 3650L * 24 * 3600);
    X509_set_pubkey(out.cert, out.key);
    X509_NAME *name = X509_get_subject_name(out.cert);
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>("BR"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(org), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn), -1, -1, 0);
    // Without an issuer the certificate is its own: it names itself here and is signed with its
    // own key below.
    X509 *issuerCert = issuer ? issuer->cert : out.cert;
    X509_set_issuer_name(out.cert, X509_get_subject_name(issuerCert));
    // Needs the public key set above. The issuer's own identifier, added when it was made, is what
    // "keyid:always" copies for the certificates it signs.
    addExt(out.cert, issuerCert, NID_subject_key_identifier, "hash");
    if (kind == 0) {
        addExt(out.cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        addExt(out.cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExt(out.cert, issuerCert, NID_authority_key_identifier, "keyid:always");
        addExt(out.cert, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
        addExt(out.cert, issuerCert, NID_key_usage, "critical,digitalSignature,keyEncipherment,nonRepudiation");
        addExt(out.cert, issuerCert, NID_ext_key_usage, kind == 1 ? "serverAuth" : "clientAuth,emailProtection");
        if (kind == 1)
            addExt(out.cert, issuerCert, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    }
    // Must stay last: the signature covers every field and extension set before it.
    if (!X509_sign(out.cert, issuer ? issuer->key : out.key, EVP_sha256()))
        fail("assinatura");
}

void writeCert(const QString &path, X509 *cert)
{
    FILE *f = fopen(QFile::encodeName(path).constData(), "wb");
    if (!f || !PEM_write_X509(f, cert))
        fail("gravar certificado");
    fclose(f);
}

void writeKey(const QString &path, EVP_PKEY *key, const char *password = nullptr)
{
    FILE *f = fopen(QFile::encodeName(path).constData(), "wb");
    // Without a password the key is written unencrypted; with one, under AES-256-CBC.
    bool ok = f && PEM_write_PrivateKey(f, key, password ? EVP_aes_256_cbc() : nullptr, nullptr, 0, nullptr,
                                        const_cast<char *>(password));
    // Closed before the check, because fail throws and would leave the file open.
    if (f)
        fclose(f);
    if (!ok)
        fail("gravar chave");
}

void writePfx(const QString &path, const Made &made, const Made &ca, const char *friendlyName)
{
    STACK_OF(X509) *chain = sk_X509_new_null();
    sk_X509_push(chain, ca.cert);
    PKCS12 *p12 = PKCS12_create(kPassword, friendlyName, made.key, made.cert, chain, 0, 0, 0, 0, 0);
    // Frees the list only; the authority's certificate in it still belongs to ca.
    sk_X509_free(chain);
    if (!p12)
        fail("PFX");
    FILE *f = fopen(QFile::encodeName(path).constData(), "wb");
    bool ok = f && i2d_PKCS12_fp(f, p12);
    if (f)
        fclose(f);
    PKCS12_free(p12);
    if (!ok)
        fail("gravar PFX");
}

void generate(const QString &dir)
{
    // Each authority must be made before the certificates it signs. The second one shares nothing
    // with the first, so its client does not chain to ca.pem.
    Made ca, server, client, otherCa, otherClient;
    make(ca, "AC Teste PDV", "Autoridade Teste", 0, nullptr);
    make(server, "localhost", "Servidor Teste", 1, &ca);
    make(client, "Cliente Teste PDV", "Loja Teste", 2, &ca);
    make(otherCa, "AC Estranha", "Outra Autoridade", 0, nullptr);
    make(otherClient, "Cliente Estranho", "Outra Loja", 2, &otherCa);
    writeCert(dir + "/ca.pem", ca.cert);
    writeKey(dir + "/ca.key", ca.key);
    writeCert(dir + "/server.pem", server.cert);
    writeKey(dir + "/server.key", server.key);
    writeCert(dir + "/client.pem", client.cert);
    writeKey(dir + "/client.key", client.key);
    writeKey(dir + "/client-enc.key", client.key, kPassword);
    writePfx(dir + "/client.pfx", client, ca, "Cliente Teste PDV");
    writeCert(dir + "/other-ca.pem", otherCa.cert);
    writeKey(dir + "/other-ca.key", otherCa.key);
    writePfx(dir + "/other-client.pfx", otherClient, otherCa, "Cliente Estranho");
    // Written after all the others, so its presence means the set is complete.
    QFile done(dir + "/done");
    if (!done.open(QIODevice::WriteOnly))
        fail("marca");
}

} // namespace

const TestCertificates &TestCertificates::get()
{
    static std::once_flag once;
    static TestCertificates certs;
    std::call_once(once, [] {
        // The user id keeps the users of one machine from sharing a folder.
        const QString base = QDir::tempPath() + QStringLiteral("/pdv-testcerts-%1-%2").arg(QLatin1String(kVersion)).arg(getuid());
        if (!QFile::exists(base + QStringLiteral("/done"))) {
            // Made in a private folder and renamed into place, so parallel
            // test processes never see half-written files.
            QTemporaryDir staging(base + QStringLiteral(".XXXXXX"));
            if (!staging.isValid())
                fail("pasta temporaria");
            generate(staging.path());
            // Fails when another process has put its filled folder there first. Its files are then
            // used, provided the marker is there, and the staging folder removes itself.
            if (::rename(QFile::encodeName(staging.path()).constData(), QFile::encodeName(base).constData()) == 0)
                staging.setAutoRemove(false);
            else if (!QFile::exists(base + QStringLiteral("/done")))
                fail("pasta final");
        }
        // Reached whether the files were just made or found, so the names here must match those
        // written by generate.
        certs.dir = base;
        certs.caCert = base + "/ca.pem";
        certs.caKey = base + "/ca.key";
        certs.serverCert = base + "/server.pem";
        certs.serverKey = base + "/server.key";
        certs.clientCert = base + "/client.pem";
        certs.clientKey = base + "/client.key";
        certs.clientKeyEncrypted = base + "/client-enc.key";
        certs.clientPfx = base + "/client.pfx";
        certs.pfxPassword = QString::fromLatin1(kPassword);
        certs.otherCaCert = base + "/other-ca.pem";
        certs.otherCaKey = base + "/other-ca.key";
        certs.otherClientPfx = base + "/other-client.pfx";
        // Lists the name from CN to C, the reverse of the order in which make adds the entries,
        // and must follow the names given to the client in generate.
        certs.clientSubject = QStringLiteral("CN=Cliente Teste PDV,O=Loja Teste,C=BR");
    });
    return certs;
}

}
