#pragma once
// The program's one HTTP(S) client, over libcurl with OpenSSL. Everything
// that talks HTTP goes through it: the tax authority's SOAP services, the PIX
// providers, SmartTEF, WhatsApp, SMS and downloads.
//
// Calls are synchronous on the calling thread. One HttpClient per thread; a
// client may send any number of requests one after the other.
//
// Transport failures (no connection, time-out, TLS) raise NetError. An HTTP
// error status does NOT raise: the response carries status, reason, headers
// and body, and the caller decides (requireSuccess() raises for it).

#include "platform/net/NetError.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

namespace pdv::net {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// Client certificate for TLS: a PKCS#12 (PFX) bundle or a PEM/DER certificate
// with its key, from a file or from memory, with a password.
struct ClientCertificate {
    enum class Format { None, Pfx, Pem, Der };
    Format format = Format::None;
    QString certFile;      // PFX, or certificate (PEM/DER)
    QByteArray certData;   // the same in memory (used when certFile is empty)
    QString keyFile;       // key for PEM/DER; empty when it sits in the cert file
    QByteArray keyData;
    QString password;      // PFX password or key pass phrase

    bool isSet() const { return format != Format::None; }
    static ClientCertificate pfxFile(const QString &path, const QString &password);
    static ClientCertificate pfxData(const QByteArray &pfx, const QString &password);
    static ClientCertificate pemFile(const QString &certPath, const QString &keyPath,
                                     const QString &password = {});
    static ClientCertificate pemData(const QByteArray &certPem, const QByteArray &keyPem,
                                     const QString &password = {});
};

struct ProxySettings {
    QString host;          // empty: no proxy
    int port = 0;
    QString user;
    QString password;
    bool isSet() const { return !host.trimmed().isEmpty(); }
};

// One line of the request/answer log, already masked.
struct HttpLogEntry {
    enum class Direction { Request, Response, Error };
    Direction direction;
    QString text;          // start line, headers and body (bodies cut at 64 KiB)
};

// TLS protocol versions, in increasing order. Default: the client's choice
// (at least TLS 1.2 as minimum, the highest the library knows as maximum).
enum class TlsVersion { Default, Tls1_0, Tls1_1, Tls1_2, Tls1_3 };

struct HttpSettings {
    ClientCertificate certificate;
    // Extra CA certificates (PEM file) trusted in addition to the system's.
    QString caFile;
    // Extra CA certificates in memory (PEM), added like caFile.
    QByteArray caPem;
    // False leaves the system's bundle out: only caFile/caPem are trusted.
    bool useSystemCAs = true;
    // Server certificate and host name checks. Only for explicit "do not
    // verify" settings of a caller; never off by default.
    bool verifyPeer = true;
    // Range of TLS versions a connection may use; both ends inclusive. A
    // default minimum is TLS 1.2, or the maximum when that is set lower (a
    // caller that names an old version gets it). A set minimum above a set
    // maximum raises NetError Usage.
    TlsVersion tlsMin = TlsVersion::Default;
    TlsVersion tlsMax = TlsVersion::Default;
    ProxySettings proxy;
    int connectTimeoutMs = 30000;
    // No byte received or sent for this long: time-out. 0 = no limit.
    int idleTimeoutMs = 0;
    // Whole request, from connect to the last byte. 0 = no limit.
    int totalTimeoutMs = 30000;
    QByteArray userAgent = "PDV";
};

// multipart/form-data field or file part.
struct FormPart {
    QByteArray name;
    QByteArray data;
    QString fileName;        // set for a file part
    QByteArray contentType;  // empty: none given
};

struct HttpRequest {
    QByteArray method = "GET";   // any verb: GET, POST, PUT, PATCH, DELETE, HEAD...
    QString url;
    // Added to the URL, percent-encoded, after any query the URL already has.
    QList<QPair<QString, QString>> query;
    // Raw header lines, sent in this order exactly as written ("Name: value"
    // or "Name:value"). Use setHeader()/prependHeader() for convenience.
    QList<QByteArray> headerLines;
    QByteArray body;
    QByteArray contentType;      // sent as Content-Type when not empty
    // When not empty the body is this multipart/form-data instead of `body`.
    QList<FormPart> form;
    // HTTP Basic authentication when user is not empty.
    QString user;
    QString password;
    bool forceHttp11 = true;
    // 0: redirects are not followed (the 3xx answer is returned with its
    // Location header); n: follow at most n redirects.
    int maxRedirects = 0;
    // Ask for gzip/deflate and decode the answer.
    bool acceptCompressed = true;
    // Per-request time-outs; -1 takes the client's settings.
    int connectTimeoutMs = -1;
    int idleTimeoutMs = -1;
    int totalTimeoutMs = -1;
    // The most the answer's body may hold once decoded (a few hundred packed
    // kilobytes can unpack to gigabytes): past it the transfer stops, nothing
    // of the body is kept, and NetError TooLarge says so. 0 = no limit.
    // A body given to a sink (sendTo) is not held, and not bounded here.
    qsizetype maxBodyBytes = 0;
    // Called while the answer arrives; return false to cancel (NetError Cancelled).
    std::function<bool(qint64 received, qint64 total)> progress;
    // Called on the calling thread once the connection (and its TLS) is up,
    // right before the request's first byte goes out; false, or an
    // exception, stops it there (NetError Cancelled): nothing of it is sent.
    std::function<bool()> beforeFirstByte;

    void setHeader(const QByteArray &name, const QByteArray &value); // replaces one of that name
    void prependHeader(const QByteArray &name, const QByteArray &value);
    void removeHeader(const QByteArray &name);
    QByteArray header(const QByteArray &name) const; // value of the first line of that name
};

struct HttpResponse {
    int status = 0;
    QByteArray reason;        // reason phrase of the status line ("Not Found")
    QByteArray httpVersion;   // "HTTP/1.1"
    HeaderList headers;       // of the final answer, in order
    QByteArray body;          // decoded (gzip/deflate undone)
    QString effectiveUrl;     // after followed redirects
    int redirectCount = 0;

    QByteArray header(const QByteArray &name) const; // case-insensitive, first match
    QByteArray contentType() const { return header("Content-Type"); }
    bool isSuccess() const { return status >= 200 && status <= 299; }
    bool isRedirect() const { return status >= 300 && status <= 399 && !header("Location").isEmpty(); }
    // True when the body is an HTML page (content type or a leading <html/<!DOCTYPE).
    bool looksLikeHtml() const;
    // Body as text: the charset of the content type, UTF-8 when none.
    QString text() const;
};

class HttpClient {
public:
    using BeforeSend = std::function<void(HttpRequest &)>;
    using AfterReceive = std::function<void(const HttpRequest &, HttpResponse &)>;
    using Logger = std::function<void(const HttpLogEntry &)>;

    explicit HttpClient(HttpSettings settings = {});
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    HttpSettings &settings() { return m_settings; }
    const HttpSettings &settings() const { return m_settings; }

    // Hooks: before every send (may change the request) and after every answer.
    void setBeforeSend(BeforeSend hook) { m_beforeSend = std::move(hook); }
    void setAfterReceive(AfterReceive hook) { m_afterReceive = std::move(hook); }
    // Request and answer log; secrets are masked before the callback sees them.
    void setLogger(Logger logger) { m_logger = std::move(logger); }

    HttpResponse send(HttpRequest request);
    HttpResponse get(const QString &url);
    HttpResponse post(const QString &url, const QByteArray &body, const QByteArray &contentType);

    // Streams a 2xx answer's body to `sink` instead of keeping it (downloads);
    // any other answer's body (an error page) stays in the response. The sink
    // returns false to stop (NetError File).
    HttpResponse sendTo(HttpRequest request, const std::function<bool(const char *, size_t)> &sink);

private:
    HttpResponse perform(HttpRequest &request, const std::function<bool(const char *, size_t)> *sink);

    HttpSettings m_settings;
    BeforeSend m_beforeSend;
    AfterReceive m_afterReceive;
    Logger m_logger;
};

// Raises NetError HttpStatus "Erro HTTP <status> <reason> ao acessar <url>"
// (answer body kept) unless the status is in [200, 299] or in `accepted`.
void requireSuccess(const HttpResponse &response, const QString &url, QList<int> accepted = {});

// Masks passwords, tokens, Authorization/Proxy-Authorization headers, client
// secrets, "senha", "client_secret", "access_token"... in header lines, JSON,
// form bodies and URLs. Used by the HTTP log and open to other logs.
QString maskSecrets(const QString &text);

// Percent-encoding of a query value (RFC 3986 unreserved kept).
QByteArray urlEncode(const QString &text);

}
