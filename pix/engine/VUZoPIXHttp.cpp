/*
 * Sends one HTTP request through the program's HTTP layer and keeps its answer in public fields.
 * HTTPMethod() empties the last answer, turns the TLS material into a client certificate, copies
 * the request fields and then stores either the response or the failure. Certificate and key may
 * come in different formats; OpenSSL then converts them to DER in memory. The request fields stay
 * as they are after a send, so the caller has to call Clear() before building an unrelated one.
 */
#include "pix/engine/VUZoPIXHttp.h"

#include <QFile>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

using namespace pdv::net;

namespace {

struct BioDeleter {
    void operator()(BIO *b) const { BIO_free(b); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

// OpenSSL asks this for the key's password; without a callback it would prompt on the terminal.
// The result is the number of bytes written, with no terminator, and a password longer than the
// buffer is cut to size.
int senhaCallback(char *buf, int size, int, void *u)
{
    const QByteArray *senha = static_cast<const QByteArray *>(u);
    const int n = std::min<int>(size, int(senha->size()));
    memcpy(buf, senha->constData(), size_t(n));
    return n;
}

// The DER form of what PEM gave; the PEM itself when it could not be read.
template <typename T>
QByteArray paraDer(const QByteArray &pem, T *objeto, int (*i2d)(const T *, unsigned char **), void (*liberar)(T *))
{
    if (!objeto)
        return pem;
    // A null pointer makes i2d allocate the buffer itself, which is why OPENSSL_free() must
    // release it. The object belongs to this function and is freed once it has been encoded.
    unsigned char *der = nullptr;
    const int n = i2d(objeto, &der);
    QByteArray out = n > 0 ? QByteArray(reinterpret_cast<const char *>(der), n) : pem;
    OPENSSL_free(der);
    liberar(objeto);
    return out;
}

// ok tells a file that cannot be opened from one that is empty; both give an empty array.
QByteArray lerArquivo(const QString &caminho, bool &ok)
{
    QFile f(caminho);
    ok = f.open(QIODevice::ReadOnly);
    return ok ? f.readAll() : QByteArray();
}

// The layer takes one format for certificate and key: when the two pieces
// differ, both go as DER in memory.
ClientCertificate certificadoDoCliente(const TVUZoPixHttpTLS &tls, QString &erro)
{
    // The order sets the precedence: PFX content, PFX file, then the certificate and key pair.
    // Whatever comes later is ignored once one matches.
    if (!tls.PFX.isEmpty())
        return ClientCertificate::pfxData(tls.PFX, tls.KeyPassword);
    if (!tls.PFXFile.isEmpty())
        return ClientCertificate::pfxFile(tls.PFXFile, tls.KeyPassword);
    if (tls.Certificate.isEmpty() && tls.CertificateFile.isEmpty())
        return ClientCertificate();

    if (tls.Certificate.isEmpty() && tls.PrivateKey.isEmpty()) {
        // Files only: let the layer read them when they share a format.
        bool okCert = false, okChave = true;
        const QByteArray cert = lerArquivo(tls.CertificateFile, okCert);
        const QByteArray chave = tls.PrivateKeyFile.isEmpty() ? QByteArray() : lerArquivo(tls.PrivateKeyFile, okChave);
        // An unreadable file also goes to the layer, which then meets the error itself. Only a
        // readable pair in mixed formats, say a PEM certificate with a DER key, falls through to
        // the conversion below.
        if (!okCert || !okChave || tls.PrivateKeyFile.isEmpty() || PixPareceTextoPem(cert) == PixPareceTextoPem(chave)) {
            ClientCertificate c = ClientCertificate::pemFile(tls.CertificateFile, tls.PrivateKeyFile, tls.KeyPassword);
            if (okCert && !PixPareceTextoPem(cert))
                c.format = ClientCertificate::Format::Der;
            return c;
        }
    }

    // Content wins over a file name. The first file that cannot be read sets erro, and a later
    // failure does not overwrite it.
    auto emMemoria = [&](const QByteArray &conteudo, const QString &arquivo, const QString &oque) {
        if (!conteudo.isEmpty() || arquivo.isEmpty())
            return conteudo;
        bool ok = false;
        const QByteArray lido = lerArquivo(arquivo, ok);
        if (!ok && erro.isEmpty())
            erro = QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(oque, arquivo);
        return lido;
    };
    const QByteArray cert =
        PixCertificadoPemParaDer(emMemoria(tls.Certificate, tls.CertificateFile, QStringLiteral("do certificado")));
    const QByteArray chave = PixChavePemParaDer(
        emMemoria(tls.PrivateKey, tls.PrivateKeyFile, QStringLiteral("da chave privada")), tls.KeyPassword);
    ClientCertificate c;
    c.format = ClientCertificate::Format::Der;
    c.certData = cert;
    c.keyData = chave;
    c.password = tls.KeyPassword;
    return c;
}

} // namespace

// The search for "END" starts five characters on, just past "BEGIN" itself, so an "END" that comes
// earlier does not count.
bool PixPareceTextoPem(const QByteArray &data)
{
    const int begin = data.indexOf("BEGIN");
    return begin >= 0 && data.indexOf("END", begin + 5) >= 0;
}

QByteArray PixCertificadoPemParaDer(const QByteArray &pem)
{
    if (!PixPareceTextoPem(pem))
        return pem;
    // The BIO reads straight from pem without copying, so pem must outlive it.
    BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    return paraDer(pem, bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr, i2d_X509, X509_free);
}

QByteArray PixChavePemParaDer(const QByteArray &pem, const QString &password)
{
    if (!PixPareceTextoPem(pem))
        return pem;
    // Held in a local because the callback gets a pointer to it while the key is read. The DER
    // that results is no longer encrypted.
    const QByteArray senha = password.toUtf8();
    BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    void *u = const_cast<QByteArray *>(&senha);
    return paraDer(pem, bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, senhaCallback, u) : nullptr, i2d_PrivateKey,
                   EVP_PKEY_free);
}

TVUZoPixHttp::TVUZoPixHttp()
{
    fClient.settings().userAgent = "PDV";
}

void TVUZoPixHttp::Clear()
{
    Headers.clear();
    Document.clear();
    MimeType.clear();
    UserName.clear();
    Password.clear();
    TLS.Clear();
    ResultCode = 0;
    ResultString.clear();
    RespHeaders.clear();
    RespBody.clear();
    LastError.clear();
}

QByteArray TVUZoPixHttp::RespHeader(const QByteArray &name) const
{
    for (const auto &h : RespHeaders)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

bool TVUZoPixHttp::HTTPMethod(const QString &Method, const QString &URL)
{
    // Emptied before anything can fail, so an early return does not show the previous answer.
    ResultCode = 0;
    ResultString.clear();
    RespHeaders.clear();
    RespBody.clear();
    LastError.clear();

    QString erroCertificado;
    fClient.settings().certificate = certificadoDoCliente(TLS, erroCertificado);
    if (!erroCertificado.isEmpty()) {
        ResultString = LastError = erroCertificado;
        return false;
    }

    HttpRequest req;
    req.method = Method.toUtf8();
    req.url = URL;
    // A header with an empty value is still sent ("x-partner-token: "); the
    // HTTP layer would take a blank value for "leave this header out".
    for (const QByteArray &linha : Headers) {
        const int doisPontos = linha.indexOf(':');
        // For example "x-partner-token: " becomes "x-partner-token;", the form that asks the layer
        // for a header with an empty value. Other lines pass unchanged.
        req.headerLines.append(doisPontos > 0 && linha.mid(doisPontos + 1).trimmed().isEmpty()
                                   ? linha.left(doisPontos).trimmed() + ';'
                                   : linha);
    }
    req.body = Document;
    req.contentType = MimeType;
    req.user = UserName;
    req.password = Password;
    req.maxRedirects = 0;
    // A compressed answer is decoded; the Accept-Encoding line of the
    // headers is the one sent.
    req.acceptCompressed = true;
    try {
        HttpResponse resp = fClient.send(std::move(req));
        ResultCode = resp.status;
        ResultString = QString::fromUtf8(resp.reason);
        RespHeaders = resp.headers;
        RespBody = resp.body;
        return true;
    } catch (const NetError &e) {
        // A failed exchange may still carry a status and part of a body, so ResultCode alone does
        // not prove success. RespHeaders stays empty here.
        ResultCode = e.httpStatus();
        ResultString = LastError = e.message();
        RespBody = e.body();
        return false;
    }
}
