#pragma once
// Loopback servers for the tests of everything that talks to the network:
// an HTTP/HTTPS server with canned or scripted answers that records what it
// received, an SMTP sink, and test certificates made with OpenSSL.
//
// Servers listen on 127.0.0.1 on a port the system picks (tests run in
// parallel) and serve from their own background threads.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

namespace pdv::testnet {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// Made once per machine user and kept in a temporary folder (RSA 2048,
// valid for ten years from the day they were made).
struct TestCertificates {
    QString dir;
    QString caCert;          // PEM: the CA that signed the server and client certs
    QString caKey;
    QString serverCert;      // PEM: CN=localhost, SAN 127.0.0.1 and localhost
    QString serverKey;
    QString clientCert;      // PEM: CN=Cliente Teste PDV, O=Loja Teste
    QString clientKey;       // PEM, not encrypted
    QString clientKeyEncrypted; // PEM, encrypted with pfxPassword
    QString clientPfx;       // PKCS#12 of the client cert and key with pfxPassword
    QString pfxPassword;
    QString otherCaCert;     // an unrelated CA (wrong-CA tests)
    QString otherCaKey;
    QString otherClientPfx;  // client cert signed by the unrelated CA, same password
    QString clientSubject;   // one-line subject the server records for clientCert

    static const TestCertificates &get();
};

struct RecordedRequest {
    QByteArray method;
    QByteArray path;         // without the query
    QByteArray query;        // raw, without '?'
    QByteArray target;       // as sent in the request line
    HeaderList headers;      // in order, as received
    QList<QByteArray> rawHeaderLines;
    QByteArray body;         // de-chunked
    QString clientCertSubject; // empty without a client certificate
    bool tls = false;

    QByteArray header(const QByteArray &name) const; // case-insensitive
};

struct CannedResponse {
    int status = 200;
    QByteArray reason;       // empty: the usual text of the status
    HeaderList headers;
    QByteArray body;
    QByteArray contentType = "text/plain; charset=utf-8";
    int delayMs = 0;         // wait before answering
    bool gzip = false;       // send the body gzip-encoded (Content-Encoding: gzip)
    QByteArray redirectTo;   // sets Location; status 302 unless status is 3xx already
    // Slow answers: send the body in pieces of this size with a pause between them.
    int chunkSize = 0;
    int chunkDelayMs = 0;
    // Announce the full Content-Length but close after this many body bytes.
    int truncateAfter = -1;
    // Close the connection without any answer.
    bool dropConnection = false;

    static CannedResponse text(const QByteArray &body, int status = 200);
    static CannedResponse json(const QByteArray &body, int status = 200);
};

using RequestHandler = std::function<CannedResponse(const RecordedRequest &)>;

class TestHttpServer {
public:
    struct Options {
        bool tls = false;
        bool requireClientCert = false; // with tls: the handshake needs a cert of the test CA
        bool requestClientCert = false; // with tls: ask for one but accept none
    };
    TestHttpServer();
    explicit TestHttpServer(Options options);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer &) = delete;
    TestHttpServer &operator=(const TestHttpServer &) = delete;

    quint16 port() const;
    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>"
    QString baseUrl() const;
    QString url(const QString &pathAndQuery) const { return baseUrl() + pathAndQuery; }

    // Answers for a path (without query); method empty = any method. The
    // latest registration for a path and method wins. Unknown paths get 404.
    void on(const QByteArray &method, const QByteArray &path, const CannedResponse &response);
    void on(const QByteArray &method, const QByteArray &path, RequestHandler handler);
    // For anything that no registration matches.
    void setFallback(RequestHandler handler);

    QList<RecordedRequest> requests() const;
    RecordedRequest lastRequest() const; // empty when none
    int requestCount() const;
    void clearRequests();
    // Number of TLS handshakes that failed (refused client certificates...).
    int failedHandshakes() const;
    // Connections taken and not yet closed; a client that gives up on a
    // delayed answer closes its own (the delay ends there).
    int conexoesAbertas() const;
    // Connections taken since the start.
    int conexoes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

struct ReceivedMail {
    QByteArray from;                 // MAIL FROM address
    QList<QByteArray> recipients;    // RCPT TO addresses
    QByteArray data;                 // message as received, dot-unstuffed, CRLF kept
    QByteArray authUser;             // empty without AUTH
    QByteArray authPassword;
    QByteArray authMechanism;        // "PLAIN" or "LOGIN"
    bool tls = false;                // the message came over TLS
};

class TestSmtpServer {
public:
    struct Options {
        enum class Security { None, StartTls, Tls };
        Security security = Security::None;
        bool requireAuth = false;   // refuse MAIL before AUTH
        // RCPT of any address beginning with "recusado@" is refused (550).
        QByteArray user = "loja@teste.com.br";
        QByteArray password = "senha-smtp";
        QList<QByteArray> authMechanisms = {"PLAIN", "LOGIN"}; // offered in EHLO, in this order
        // Takes each connection and never greets: a mail server gone silent.
        bool calado = false;
        // Answers nothing more, reading on until the client closes, once it
        // read this command ("EHLO", "MAIL", "RCPT", "DATA": no 354), or
        // "." for the whole message (read to its end, never confirmed).
        QByteArray caladoDepoisDe;
    };
    TestSmtpServer();
    explicit TestSmtpServer(Options options);
    ~TestSmtpServer();
    TestSmtpServer(const TestSmtpServer &) = delete;
    TestSmtpServer &operator=(const TestSmtpServer &) = delete;

    quint16 port() const;
    // Connections taken and not yet closed (by the client, for a silent one).
    int conexoesAbertas() const;
    // Connections taken since the start.
    int conexoes() const;
    // Connections on which it went silent (calado, caladoDepoisDe) so far.
    int silencios() const;
    QList<ReceivedMail> messages() const;
    // Waits (up to timeoutMs) until at least `count` messages were received.
    bool waitForMessages(int count, int timeoutMs = 5000) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Helpers for reading a MIME message back in tests.
struct MimePart {
    HeaderList headers;
    QByteArray body;             // transfer decoding undone (base64, quoted-printable)
    QList<MimePart> parts;       // sub-parts of a multipart
    QByteArray header(const QByteArray &name) const;
    QByteArray contentType() const; // type/subtype, lower-case, without parameters
};
MimePart parseMime(const QByteArray &message);
// All leaf parts, depth first.
QList<MimePart> mimeLeaves(const MimePart &root);
// RFC 2047 words undone.
QString decodeHeaderWords(const QByteArray &value);

}
