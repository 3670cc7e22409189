/*
 * Wraps OpenSSL to hold one private key and to sign certificate requests with it. Loading replaces
 * the held key only after the new one has been read, so a failed load leaves the earlier key in
 * place. GerarCSR needs a loaded key and throws without one.
 */
#include "pix/psp/VUZoPSPOpenSSL.h"

#include "pix/VUZoPIXException.h"

#include <QFile>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

// OpenSSL calls this to get the password of an encrypted PEM key; u is the UTF-8 password handed
// over by CarregarChavePrivada. The copy is cut to size bytes and has no terminator, because the
// returned length tells OpenSSL how much to read.
int senhaCallback(char *buf, int size, int, void *u)
{
    const QByteArray *senha = static_cast<const QByteArray *>(u);
    const int n = std::min<int>(size, int(senha->size()));
    memcpy(buf, senha->constData(), size_t(n));
    return n;
}

// One overload per OpenSSL type lets a single deleter serve every Ptr; a new type needs its own
// overload here.
struct Liberar {
    void operator()(BIO *b) const { BIO_free(b); }
    void operator()(X509_REQ *r) const { X509_REQ_free(r); }
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
template <class T>
using Ptr = std::unique_ptr<T, Liberar>;

} // namespace

struct TVUZoOpenSSLUtil::Impl {
    Ptr<EVP_PKEY> chave;
};

TVUZoOpenSSLUtil::TVUZoOpenSSLUtil() : d(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to destroy it, and the header only
// declares it.
TVUZoOpenSSLUtil::~TVUZoOpenSSLUtil() = default;

void TVUZoOpenSSLUtil::CarregarChavePrivada(const QByteArray &chave, const QString &senha)
{
    const QByteArray s = senha.toUtf8();
    Ptr<BIO> bio(BIO_new_mem_buf(chave.constData(), int(chave.size())));
    EVP_PKEY *k = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, senhaCallback, const_cast<QByteArray *>(&s)) : nullptr;
    if (!k) {
        // Data that is not readable as PEM is tried as DER. The call advances the pointer it is
        // given, hence the local copy.
        const unsigned char *p = reinterpret_cast<const unsigned char *>(chave.constData());
        k = d2i_AutoPrivateKey(nullptr, &p, long(chave.size()));
    }
    // What failed stays out of the next TLS handshake's error report.
    ERR_clear_error();
    if (!k)
        throw EVUZoPixException(QStringLiteral("Chave privada inválida"));
    d->chave.reset(k);
}

void TVUZoOpenSSLUtil::CarregarChavePrivadaDeArquivo(const QString &arquivo, const QString &senha)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EVUZoPixException(QStringLiteral("Não foi possível ler o arquivo da chave privada: %1").arg(arquivo));
    CarregarChavePrivada(f.readAll(), senha);
}

bool TVUZoOpenSSLUtil::TemChavePrivada() const { return bool(d->chave); }

QString TVUZoOpenSSLUtil::GerarCSR(const TVUZoCSRDados &dados) const
{
    if (!d->chave)
        throw EVUZoPixException(QStringLiteral("Chave privada não carregada"));
    Ptr<X509_REQ> req(X509_REQ_new());
    // The name belongs to the request, so it must not be freed separately.
    X509_NAME *nome = X509_REQ_get_subject_name(req.get());
    // An empty field reports success, so the chain of calls below goes on without adding it.
    const auto campo = [&](const char *id, const QString &valor) {
        if (valor.isEmpty())
            return true;
        const QByteArray v = valor.toUtf8();
        return X509_NAME_add_entry_by_txt(nome, id, MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(v.constData()),
                                          int(v.size()), -1, 0)
            == 1;
    };
    // The chain stops at the first failure. Signing comes last because the signature covers the
    // version, subject and public key set before it. Version 0 is the encoding of a version 1
    // request.
    const bool ok = X509_REQ_set_version(req.get(), 0) == 1 && campo("C", dados.C) && campo("ST", dados.ST)
        && campo("L", dados.L) && campo("O", dados.O) && campo("OU", dados.OU) && campo("CN", dados.CN)
        && campo("emailAddress", dados.Email) && X509_REQ_set_pubkey(req.get(), d->chave.get()) == 1
        && X509_REQ_sign(req.get(), d->chave.get(), EVP_sha512()) > 0;
    if (!ok)
        throw EVUZoPixException(QStringLiteral("Não foi possível gerar a requisição de certificado"));
    Ptr<BIO> saida(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509_REQ(saida.get(), req.get());
    char *texto = nullptr;
    // texto points into the BIO's own memory, so the text is copied into the QString before saida
    // is freed.
    const long n = BIO_get_mem_data(saida.get(), &texto);
    return QString::fromLatin1(texto, int(n));
}
