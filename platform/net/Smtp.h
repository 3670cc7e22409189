#pragma once
// Sending e-mail over SMTP (libcurl): plain, STARTTLS or implicit TLS, with
// authentication, and a MIME builder for HTML bodies, inline images
// (Content-ID) and attachments. Subjects and names are RFC 2047 UTF-8.
//
// A send is bounded as a whole: connection, greeting, each command, the
// message and the reply to it, and the QUIT that closes the session all end
// by totalTimeoutMs, and within a fraction of a second of a stop asked of
// the calling thread (ParadaPedida.h, the cashier's Esc), the connection
// closed either way.

#include "platform/net/HttpClient.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace pdv::net {

struct MailPart {
    QString fileName;        // name shown to the reader
    QByteArray data;
    QByteArray contentType;  // "image/jpg", "application/pdf"...; empty: guessed from the name
    QByteArray contentId;    // without <>; set for an inline part referenced as cid:
    // Reads the file; raises NetError (File) when it cannot.
    static MailPart fromFile(const QString &path, const QByteArray &contentType = {},
                             const QByteArray &contentId = {});
};

struct MailMessage {
    QString from;            // address
    QString fromName;
    QStringList to;          // addresses; entries may hold several separated by ',' or ';'
    QStringList cc;
    QStringList bcc;         // recipients only, never in the headers
    QString replyTo;
    QString subject;
    QString textBody;        // plain text part (optional)
    QString htmlBody;        // HTML part (optional)
    QList<MailPart> inlineParts;   // shown in the HTML through cid:<contentId>
    QList<MailPart> attachments;
    HeaderList extraHeaders;
};

struct SmtpSettings {
    enum class Security { None, StartTls, Tls };
    QString host;
    int port = 587;
    Security security = Security::StartTls;
    QString user;            // empty: no authentication
    QString password;
    QString caFile;          // extra CA trusted in addition to the system's
    bool useSystemCAs = true;
    bool verifyPeer = true;
    int connectTimeoutMs = 30000;
    int totalTimeoutMs = 60000;  // the whole send; 0: no limit
    QString heloName;        // empty: libcurl's default
};

// The message as sent: headers and a MIME body with CRLF line ends.
QByteArray buildMime(const MailMessage &message);

// Every address of to, cc and bcc, split and trimmed.
QStringList mailRecipients(const MailMessage &message);

// The server read the whole message and its reply never came (the limit,
// or a stop asked meanwhile): the e-mail may have gone. Kind Timeout or
// Cancelled.
class MailNotConfirmed : public NetError {
public:
    using NetError::NetError;
};

// Sends the message. Raises NetError (Connect, Timeout, Cancelled,
// ServerCertificate, Mail; MailNotConfirmed) with a Portuguese message; the
// password never appears in it or in the log.
void sendMail(const SmtpSettings &settings, const MailMessage &message,
              const HttpClient::Logger &logger = {});

// "=?UTF-8?B?...?=" words for a header value with non-ASCII text; plain ASCII
// comes back as it is.
QByteArray encodeHeaderWord(const QString &text);

}
