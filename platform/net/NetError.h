#pragma once
// The one error type of the network layer (HTTP, downloads, mail, unzip).
// The message is Portuguese and names the host or address; it never carries
// a password or token. It must not contain the words the sale's contingency
// rule looks for in fiscal error texts, so that a
// transport failure is never read as a rejection of the document.

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace pdv::net {

class NetError : public std::runtime_error {
public:
    enum class Kind {
        Connect,        // host not found, connection refused, proxy refused
        Timeout,        // connect, idle or total time-out: code() is 10060
        ServerCertificate, // the server's certificate is not trusted or does not match
        ClientCertificate, // our certificate could not be loaded or the server refused it
        HttpStatus,     // the server answered with a status the caller does not accept
        Truncated,      // the answer ended before its announced size
        Cancelled,      // the user or the progress callback stopped the transfer
        Mail,           // the SMTP server refused the login, a recipient or the message
        File,           // a local file could not be read or written
        Zip,            // an archive could not be read or holds an unsafe entry
        TooLarge,       // the answer passed the size the caller takes
        Usage,          // the program called the layer wrongly (no URL, ...)
        Other,
    };

    // Windows socket codes: callers compare the error with these numbers.
    static constexpr int TimeoutCode = 10060;
    static constexpr int ConnectionRefusedCode = 10061;
    static constexpr int HostNotFoundCode = 11001;

    NetError(Kind kind, const QString &message, int code = 0, int httpStatus = 0,
             const QString &url = {}, const QString &libraryText = {});

    Kind kind() const { return m_kind; }
    // Internal error code: 10060 for any time-out, 10061 refused, 11001 host not
    // found, otherwise libcurl's code (0 for errors that did not come from it).
    int code() const { return m_code; }
    // HTTP status of the answer when there was one, else 0.
    int httpStatus() const { return m_httpStatus; }
    QString message() const { return m_message; }
    QString url() const { return m_url; }
    // The library's own text (curl's error buffer), as it said it.
    QString libraryText() const { return m_libraryText; }
    bool isTimeout() const { return m_kind == Kind::Timeout; }

    // What the server sent before or with the failure (an error page, JSON
    // problem record): kept so callers can still read it.
    QByteArray body() const { return m_body; }
    QByteArray contentType() const { return m_contentType; }
    QByteArray reason() const { return m_reason; }
    void setAnswer(const QByteArray &body, const QByteArray &contentType, const QByteArray &reason)
    {
        m_body = body;
        m_contentType = contentType;
        m_reason = reason;
    }

private:
    Kind m_kind;
    QString m_message;
    int m_code;
    int m_httpStatus;
    QString m_url;
    QString m_libraryText;
    QByteArray m_body;
    QByteArray m_contentType;
    QByteArray m_reason;
};

}
