/*
 * Builds a MIME mail in memory and delivers it over SMTP with libcurl. sendMail() checks the
 * input, has buildMime() put the message together, sets up the handle and runs the transfer on a
 * worker thread, while the calling thread polls for a stop request or the deadline and cuts the
 * sockets on either. libcurl's callbacks record in one Session how far the dialogue got. After the
 * join that record, the kind of cut and libcurl's code decide between success, a plain failure and
 * a mail that may have gone out unconfirmed.
 */
#include "platform/net/Smtp.h"
#include "platform/net/NetInternal.h"

#include "platform/base/ParadaPedida.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace pdv::net {

using namespace detail;

namespace {

// CR and LF count as not ASCII, so a text holding a line break is encoded by encodeHeaderWord()
// instead of reaching a header raw.
bool isAscii(const QByteArray &bytes)
{
    for (char ch : bytes)
        if (static_cast<unsigned char>(ch) >= 0x80 || ch == '\r' || ch == '\n')
            return false;
    return true;
}

// Cuts the base64 text into lines of 76 characters, each ended by CRLF. 100 bytes give 136
// characters: one line of 76 and one of 60. Empty data gives no line at all.
QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    // Two bytes of CRLF per full line and two for a shorter last one: 136 / 76 * 2 + 2 = 4 for the
    // case above.
    out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

// Goes by the extension alone, in any letter case; the content is not looked at. filePart() asks
// only when the part names no type itself.
QByteArray guessType(const QString &fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) return "image/jpeg";
    if (ext == QLatin1String("png")) return "image/png";
    if (ext == QLatin1String("gif")) return "image/gif";
    if (ext == QLatin1String("bmp")) return "image/bmp";
    if (ext == QLatin1String("pdf")) return "application/pdf";
    if (ext == QLatin1String("xml")) return "application/xml";
    if (ext == QLatin1String("zip")) return "application/zip";
    if (ext == QLatin1String("txt")) return "text/plain";
    if (ext == QLatin1String("htm") || ext == QLatin1String("html")) return "text/html";
    return "application/octet-stream";
}

// The underscore is no base64 character, so a boundary cannot turn up inside an encoded body. The
// random digits keep the boundaries of nested multiparts apart.
QByteArray newBoundary()
{
    return "=_pdv_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
           QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

// A quote or line break inside the name would end the quoted parameter early, so they are removed
// before encoding.
QByteArray quotedName(const QString &name)
{
    QString n = name;
    n.remove(QLatin1Char('"')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return "\"" + encodeHeaderWord(n) + "\"";
}

// Only the display name is encoded; the address itself goes out as trimmed UTF-8, without angle
// brackets when there is no name.
QByteArray address(const QString &name, const QString &addr)
{
    const QByteArray a = addr.trimmed().toUtf8();
    if (name.trimmed().isEmpty())
        return a;
    return encodeHeaderWord(name.trimmed()) + " <" + a + ">";
}

// One entry may hold several addresses: "a; b,,c" gives a, b and c. Blank pieces are dropped,
// duplicates stay.
QStringList splitAddresses(const QStringList &list)
{
    QStringList out;
    static const QRegularExpression sep(QStringLiteral("[,;]"));
    for (const QString &entry : list)
        for (const QString &part : entry.split(sep))
            if (!part.trimmed().isEmpty())
                out.append(part.trimmed());
    return out;
}

// Header values never carry line breaks from the caller.
QString oneLine(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

// Returns headers, blank line and body as one piece that can be a multipart's part or the whole
// body. Base64 keeps accents and long lines intact on servers that take only short 7-bit lines.
QByteArray textPart(const QByteArray &subtype, const QString &text)
{
    return "Content-Type: text/" + subtype + "; charset=UTF-8\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" + base64Lines(text.toUtf8());
}

// The content id is wrapped in angle brackets here, so the caller gives it bare; HTML refers to an
// inline image by it with "cid:".
QByteArray filePart(const MailPart &part, bool isInline)
{
    const QByteArray type = part.contentType.isEmpty() ? guessType(part.fileName) : part.contentType;
    QByteArray out = "Content-Type: " + type + "; name=" + quotedName(part.fileName) + "\r\n" +
                     "Content-Transfer-Encoding: base64\r\n" +
                     "Content-Disposition: " + (isInline ? "inline" : "attachment") + "; filename=" +
                     quotedName(part.fileName) + "\r\n";
    if (!part.contentId.isEmpty())
        out += "Content-ID: <" + part.contentId + ">\r\n";
    return out + "\r\n" + base64Lines(part.data);
}

// Each part brings its own headers and blank line, so a finished multipart can itself be passed as
// a part. The closing delimiter differs from the others by its trailing "--".
QByteArray multipart(const QByteArray &subtype, const QList<QByteArray> &parts)
{
    const QByteArray boundary = newBoundary();
    QByteArray out = "Content-Type: multipart/" + subtype + "; boundary=\"" + boundary + "\"\r\n\r\n";
    for (const QByteArray &part : parts)
        out += "--" + boundary + "\r\n" + part + "\r\n";
    return out + "--" + boundary + "--\r\n";
}

// The C locale keeps day and month names in English, as mail headers require. The zone's offset
// name is reduced to digits: "UTC-03:00" becomes "-0300".
QByteArray rfc5322Date()
{
    return QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() +
           QDateTime::currentDateTime().timeZone().displayName(QDateTime::currentDateTime(), QTimeZone::OffsetName)
               .remove(QLatin1Char(':')).remove(QStringLiteral("UTC")).toLatin1();
}

} // namespace

// Reads the whole file into memory and keeps only its base name, so the local path does not travel
// with the mail. An empty content type is left for filePart() to guess.
MailPart MailPart::fromFile(const QString &path, const QByteArray &contentType, const QByteArray &contentId)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw NetError(NetError::Kind::File, QStringLiteral("Não foi possível ler o anexo %1: %2").arg(path, file.errorString()));
    MailPart part;
    part.fileName = QFileInfo(path).fileName();
    part.data = file.readAll();
    part.contentType = contentType;
    part.contentId = contentId;
    return part;
}

// Text of plain ASCII comes back unchanged. Anything else becomes one or more base64 encoded
// words, folded onto continuation lines.
QByteArray encodeHeaderWord(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    if (isAscii(utf8))
        return utf8;
    // Encoded words of at most 75 characters, never splitting a character.
    QByteArray out;
    QByteArray chunk;
    // Closes the current word. The CRLF and space fold the header; decoders drop white space
    // between adjacent encoded words, so the text joins up again. The empty check avoids a word
    // with no content.
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < utf8.size();) {
        // The lead byte gives the character's length in UTF-8: "ã" is C3 A3, so 2. toUtf8() yields
        // whole characters, so i always stands on a lead byte.
        qsizetype len = 1;
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        if (lead >= 0xF0) len = 4;
        else if (lead >= 0xE0) len = 3;
        else if (lead >= 0xC0) len = 2;
        // Base64 size once this character is added. 45 bytes make 60 characters, and the 12 of
        // "=?UTF-8?B?" and "?=" bring the word to 72. With 44 bytes held, a 2-byte character gives
        // (44 + 2 + 2) / 3 * 4 = 64, so the word is closed first.
        if ((chunk.size() + len + 2) / 3 * 4 > 60)
            flush();
        chunk += utf8.mid(i, len);
        i += len;
    }
    flush();
    return out;
}

// The envelope's recipients. Bcc addresses appear here only: buildMime() writes no header for
// them, so the other recipients do not see them.
QStringList mailRecipients(const MailMessage &message)
{
    return splitAddresses(message.to) + splitAddresses(message.cc) + splitAddresses(message.bcc);
}

// Returns the complete message, headers and body. The body is wrapped from the inside out:
// alternative within related within mixed, each layer added only when it has something to hold.
QByteArray buildMime(const MailMessage &message)
{
    QByteArray head;
    head += "Date: " + rfc5322Date() + "\r\n";
    head += "From: " + address(oneLine(message.fromName), oneLine(message.from)) + "\r\n";
    const QStringList to = splitAddresses(message.to);
    const QStringList cc = splitAddresses(message.cc);
    if (!to.isEmpty())
        head += "To: " + oneLine(to.join(QStringLiteral(", "))).toUtf8() + "\r\n";
    if (!cc.isEmpty())
        head += "Cc: " + oneLine(cc.join(QStringLiteral(", "))).toUtf8() + "\r\n";
    if (!message.replyTo.trimmed().isEmpty())
        head += "Reply-To: " + oneLine(message.replyTo.trimmed()).toUtf8() + "\r\n";
    head += "Subject: " + encodeHeaderWord(oneLine(message.subject)) + "\r\n";
    // Everything after the first "@" of the sender; a sender without one gives an empty domain and
    // the fixed name below is used.
    const QString domain = message.from.section(QLatin1Char('@'), 1).trimmed();
    head += "Message-ID: <" + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + "." +
            QByteArray::number(QRandomGenerator::global()->generate64(), 16) + "@" +
            (domain.isEmpty() ? QByteArray("pdv.local") : oneLine(domain).toUtf8()) + ">\r\n";
    // The value is put on one line and encoded; the name goes out exactly as given.
    for (const auto &h : message.extraHeaders)
        head += h.first + ": " + encodeHeaderWord(oneLine(QString::fromUtf8(h.second))) + "\r\n";
    head += "MIME-Version: 1.0\r\n";

    // The body: text and/or HTML, then the inline images next to the HTML,
    // then the attachments.
    QByteArray body;
    // In an alternative the last version is the preferred one, so the HTML follows the plain text.
    // With neither given, the mail still gets an empty plain text part.
    const bool hasText = !message.textBody.isEmpty();
    const bool hasHtml = !message.htmlBody.isEmpty();
    if (hasText && hasHtml)
        body = multipart("alternative", {textPart("plain", message.textBody), textPart("html", message.htmlBody)});
    else if (hasHtml)
        body = textPart("html", message.htmlBody);
    else
        body = textPart("plain", message.textBody);
    // The body comes first because a related multipart takes its first part as the root that the
    // others belong to.
    if (!message.inlineParts.isEmpty()) {
        QList<QByteArray> parts{body};
        for (const MailPart &part : message.inlineParts)
            parts.append(filePart(part, true));
        body = multipart("related", parts);
    }
    if (!message.attachments.isEmpty()) {
        QList<QByteArray> parts{body};
        for (const MailPart &part : message.attachments)
            parts.append(filePart(part, false));
        body = multipart("mixed", parts);
    }
    // No blank line is added between the two: the body starts with its own Content-Type header,
    // which continues the header block, and brings the blank line itself.
    return head + body;
}

namespace {

// How long the session's QUIT may take once the message went (or failed):
// the mail's fate is known by then, nobody waits for the goodbye.
constexpr int kQuitMs = 2000;

// The connection's sockets, so that the one who waits can cut them. The
// library's SMTP client waits for some replies where neither its time limit
// nor the progress callback is heard (the QUIT when the handle goes: 120 s
// of its own against a server that stopped answering); a socket shut down
// ends any wait on it at once. Guarded: a socket closed is never touched
// again (its number may already be another file's).
class Sockets {
public:
    curl_socket_t open(const curl_sockaddr &address)
    {
        const std::lock_guard lock(m_mutex);
        // Never inherited by a program the station starts.
        const int fd = ::socket(address.family, address.socktype | SOCK_CLOEXEC, address.protocol);
        if (fd < 0)
            return CURL_SOCKET_BAD;
        m_open.insert(fd);
        // cut() reaches only the sockets listed at that moment, so one opened later, such as for
        // the next address tried, is shut down here.
        if (m_cut)
            ::shutdown(fd, SHUT_RDWR);
        return fd;
    }
    // Erasing and closing happen under the same lock, so cut() cannot find a number that is
    // already closed.
    int close(curl_socket_t fd)
    {
        const std::lock_guard lock(m_mutex);
        m_open.erase(fd);
        return ::close(fd);
    }
    // Called from the waiting thread. It shuts down but does not close: the descriptors remain
    // libcurl's, which gives them back through close().
    void cut()
    {
        const std::lock_guard lock(m_mutex);
        m_cut = true;
        for (int fd : m_open)
            ::shutdown(fd, SHUT_RDWR);
    }

private:
    std::mutex m_mutex;
    std::set<int> m_open;
    bool m_cut = false;
};

// One send as the library's thread sees it.
struct Session {
    QByteArray data;            // the message
    qsizetype pos = 0;
    bool bodyHandedOver = false; // the library has the whole message
    bool answered = false;       // some reply came from the server
    QByteArray lastCommand;      // the verb of the last command sent
    // Set by the waiting thread and read by callbacks on the worker, hence atomic. The plain
    // fields the callbacks write are read by sendMail() only after the join.
    std::atomic<bool> cut{false};
    Sockets sockets;
    const HttpClient::Logger *logger = nullptr;
};

// Hands libcurl the next slice: 100000 bytes with a 65536-byte buffer go as 65536 and 34464. The
// flag is set with the last byte copied, before the server need have received it; from then on a
// lost answer counts as "may have been sent".
size_t readUpload(char *buffer, size_t size, size_t count, void *user)
{
    auto *s = static_cast<Session *>(user);
    if (s->cut)
        return CURL_READFUNC_ABORT;
    const size_t n = std::min(size * count, size_t(s->data.size() - s->pos));
    memcpy(buffer, s->data.constData() + s->pos, n);
    s->pos += qsizetype(n);
    if (s->pos == s->data.size())
        s->bodyHandedOver = true;
    return n;
}

// Must report every byte as taken, since any other count makes libcurl fail the transfer.
size_t ignoreBody(char *, size_t size, size_t count, void *) { return size * count; }

// "MAIL FROM:<a>" gives MAIL. The result ends up in a time-out message through awaited(), so only
// verbs of the list may come out.
QByteArray commandVerb(const QString &line)
{
    static const QByteArrayList verbs = {"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL", "RCPT",
                                         "DATA", "QUIT", "RSET", "NOOP", "VRFY", "EXPN"};
    const QByteArray verb = line.section(QLatin1Char(' '), 0, 0).toUpper().toLatin1();
    // Anything else is an answer inside AUTH (a secret: never named).
    return verbs.contains(verb) ? verb : QByteArray("AUTH");
}

// Runs on the worker for libcurl's verbose output and keeps only the dialogue lines. The session
// is updated before the logger is looked at, because awaited() needs the last command even when
// nobody logs. In the log "AUTH PLAIN xyz" becomes "AUTH PLAIN ***".
int onDebug(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    auto *s = static_cast<Session *>(user);
    if (type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN)
        return 0;
    QString text = QString::fromUtf8(data, qsizetype(size)).trimmed();
    if (type == CURLINFO_HEADER_OUT)
        s->lastCommand = commandVerb(text);
    else
        s->answered = true;
    if (!s->logger || !*s->logger)
        return 0;
    // Only the dialogue lines; the message itself and the AUTH exchange are
    // left out (base64 credentials are secrets too).
    if (text.startsWith(QLatin1String("AUTH"), Qt::CaseInsensitive))
        text = text.section(QLatin1Char(' '), 0, 1) + QStringLiteral(" ***");
    else if (type == CURLINFO_HEADER_OUT && !text.contains(QLatin1Char(' ')) && !text.isEmpty() &&
             text != QLatin1String("QUIT") && text != QLatin1String("DATA") && text != QLatin1String("STARTTLS"))
        text = QStringLiteral("***"); // AUTH LOGIN answers
    // The logger is called on the worker thread here. An exception must not pass through libcurl's
    // C frames.
    try {
        (*s->logger)({type == CURLINFO_HEADER_OUT ? HttpLogEntry::Direction::Request : HttpLogEntry::Direction::Response,
                      maskSecrets(text)});
    } catch (...) {
        // A log that failed never fails the mail.
    }
    return 0;
}

// What the send was waiting for when it ended.
QString awaited(const Session &s, bool connected)
{
    // The last command sent is taken as the one unanswered. Before any command, only the TCP
    // connection tells the greeting from the connecting.
    if (!s.lastCommand.isEmpty())
        return QStringLiteral("a resposta ao comando %1").arg(QString::fromLatin1(s.lastCommand));
    return connected ? QStringLiteral("a saudação do servidor") : QStringLiteral("a conexão");
}

} // namespace

// Blocks until the server has accepted the message or throws a NetError; there is no retry. Input
// errors are raised before any connection is opened.
void sendMail(const SmtpSettings &settings, const MailMessage &message, const HttpClient::Logger &logger)
{
    globalInit();
    const QStringList recipients = mailRecipients(message);
    if (settings.host.trimmed().isEmpty())
        throw NetError(NetError::Kind::Usage, QStringLiteral("Servidor de e-mail (SMTP) não configurado."));
    if (recipients.isEmpty())
        throw NetError(NetError::Kind::Usage, QStringLiteral("Nenhum destinatário informado para o e-mail."));
    if (message.from.trimmed().isEmpty())
        throw NetError(NetError::Kind::Usage, QStringLiteral("Remetente do e-mail não informado."));
    const QString host = settings.host.trimmed();
    if (pdv::ParadaPedida())
        throw NetError(NetError::Kind::Cancelled,
                       QStringLiteral("O e-mail não foi enviado por %1: a espera foi interrompida.").arg(host));

    // Starts before the message is built, so that work counts too. Zero or less means no limit.
    const QDeadlineTimer deadline = settings.totalTimeoutMs > 0 ? QDeadlineTimer(settings.totalTimeoutMs)
                                                                : QDeadlineTimer(QDeadlineTimer::Forever);
    Session session;
    session.data = buildMime(message);
    session.logger = &logger;

    // Declared after the session: the handle goes first (its QUIT and the
    // close of its sockets use the session).
    CurlPtr curl(curl_easy_init());
    CURL *c = curl.get();
    // With implicit TLS the handshake comes before any SMTP. In the address below, a heloName of
    // "caixa 1" becomes the path "caixa%201".
    const bool implicitTls = settings.security == SmtpSettings::Security::Tls;
    // The URL's path is the name given in EHLO.
    const QString url = QStringLiteral("%1://%2:%3/%4").arg(implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"),
                                                          host).arg(settings.port)
                            .arg(QString::fromLatin1(QUrl::toPercentEncoding(settings.heloName.trimmed())));
    const QByteArray urlBytes = url.toUtf8();
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    // Without this libcurl may use signals for its time-outs, which does not work in a program
    // with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Demands the upgrade: a server that offers no STARTTLS fails the send instead of getting the
    // login in plain text.
    if (settings.security == SmtpSettings::Security::StartTls)
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    // Without a user no login is attempted.
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray from = "<" + message.from.trimmed().toUtf8() + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_slist *raw = nullptr;
    // curl_slist_append() copies the string, so the temporary may go. The list itself is not
    // copied by the handle, so rcpt must live until the transfer is over.
    for (const QString &r : recipients)
        raw = curl_slist_append(raw, ("<" + r.toUtf8() + ">").constData());
    SlistPtr rcpt(raw);
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    if (settings.connectTimeoutMs > 0)
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(settings.connectTimeoutMs));
    if (settings.totalTimeoutMs > 0) {
        // The reply limit below takes whole seconds, so it is rounded up: 1500 ms becomes 2, and
        // 500 ms becomes 1 rather than 0.
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(settings.totalTimeoutMs));
        // Each reply's own wait (120 s by default) never outlasts the send.
        curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long((settings.totalTimeoutMs + 999) / 1000));
    }
    // An empty string also switches off a proxy named in the environment.
    curl_easy_setopt(c, CURLOPT_PROXY, "");

    TlsKeepAlive keep;
    // May throw for an unreadable file; no thread runs yet, so the handle is simply released.
    applyTls(c, settings.verifyPeer, settings.useSystemCAs, settings.caFile, {}, nullptr, keep);

    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &session);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(session.data.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, ignoreBody);
    // The dialogue tells what a wait that ran out was waiting for.
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &session);
    // libcurl calls the debug function only in verbose mode, so this stays on even without a
    // logger.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION,
                     +[](void *user, curlsocktype, curl_sockaddr *address) {
                         return static_cast<Session *>(user)->sockets.open(*address);
                     });
    curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &session);
    // Sockets must also be closed through the session; otherwise its set would keep numbers that
    // are no longer in use.
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION,
                     +[](void *user, curl_socket_t fd) { return static_cast<Session *>(user)->sockets.close(fd); });
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, &session);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, +[](void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Session *>(user)->cut.load() ? 1 : 0;
    });
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &session);
    // Progress is off by default; without this the callback that checks the cut flag would not be
    // called.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    // The library works on a thread of its own; this one watches the limit
    // and the stop asked of it, and cuts the connection on either.
    enum class Cut { None, Stop, Deadline, Quit };
    // Guards done, closing and closingDeadline. The code, reply and times below are written by the
    // worker alone and read after the join, so they need no lock.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool closing = false;
    QDeadlineTimer closingDeadline;
    CURLcode code = CURLE_OK;
    long reply = 0;
    curl_off_t connectTime = 0;
    curl_off_t pretransferTime = 0;
    // The order matters: the result and times are read while the handle exists, closing is
    // announced, and only then is the handle released, which sends the QUIT.
    std::thread worker([&] {
        code = curl_easy_perform(c);
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply);
        curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connectTime);
        curl_easy_getinfo(c, CURLINFO_PRETRANSFER_TIME_T, &pretransferTime);
        {
            const std::lock_guard lock(mutex);
            closing = true;
            // The QUIT gets what is left of the limit, at most 2 s: 30000 ms left gives 2000, 500
            // gives 500. Forever is handled apart because its remaining time reads as -1, which
            // the clamp would turn into 0.
            closingDeadline = QDeadlineTimer(
                deadline.isForever() ? kQuitMs : std::clamp<qint64>(deadline.remainingTime(), 0, kQuitMs));
        }
        // Done without the mutex held: the QUIT may block, and the waiting thread needs the mutex
        // to notice that and cut it.
        curl.reset();
        {
            const std::lock_guard lock(mutex);
            done = true;
        }
        finished.notify_all();
    });
    Cut cut = Cut::None;
    {
        std::unique_lock lock(mutex);
        while (!done) {
            // Neither a stop request nor an expired deadline signals the condition, so the wait
            // wakes every 50 ms to look.
            finished.wait_for(lock, std::chrono::milliseconds(50));
            // The cut is made once; after it the loop only waits for the worker to finish.
            if (done || cut != Cut::None)
                continue;
            if (pdv::ParadaPedida())
                cut = Cut::Stop;
            else if ((closing ? closingDeadline : deadline).hasExpired())
                cut = Cut::Deadline;
            if (cut != Cut::None) {
                // Once the send itself is over, a cut only ends its QUIT.
                if (closing)
                    cut = Cut::Quit;
                // The flag goes first, so that a worker woken by the socket's shutdown already
                // finds it set.
                session.cut = true;
                session.sockets.cut();
            }
        }
    }
    // The worker uses this function's locals by reference, so it must have ended before any return
    // or throw from here on.
    worker.join();

    // A reply to the message that came before the cut stands.
    if (code == CURLE_OK)
        return;
    const QString text = QString::fromUtf8(errorBuffer);
    // After a cut by the deadline libcurl may report some other failure, so the kind of cut is
    // checked besides its own time-out code.
    const bool timedOut = cut == Cut::Deadline || code == CURLE_OPERATION_TIMEDOUT;
    // The limit that ran out: the connection's own until the session is
    // ready to send (the library counts the greeting, STARTTLS and AUTH in
    // it), where the message named the whole send's limit.
    const bool connectLimit =
        code == CURLE_OPERATION_TIMEDOUT && pretransferTime == 0 && settings.connectTimeoutMs > 0;
    const int seconds = ((connectLimit ? settings.connectTimeoutMs : settings.totalTimeoutMs) + 999) / 1000;
    // Only logs; each caller throws its error itself, so the concrete type is kept.
    auto fail = [&](const NetError &error) {
        if (logger)
            logger({HttpLogEntry::Direction::Error, maskSecrets(error.message())});
    };
    // The server may have accepted the mail although no confirmation came. The separate type lets
    // a caller avoid a blind resend. A refusal the server did send does not end here.
    if (session.bodyHandedOver && (cut == Cut::Stop || timedOut)) {
        const MailNotConfirmed error(
            cut == Cut::Stop ? NetError::Kind::Cancelled : NetError::Kind::Timeout,
            cut == Cut::Stop
                ? QStringLiteral("A espera pela confirmação do servidor de e-mail %1 foi interrompida: ele já tinha "
                                 "recebido a mensagem, e o e-mail pode ter sido enviado. Confira com o destinatário "
                                 "antes de enviar de novo.").arg(host)
                : QStringLiteral("O servidor de e-mail %1 recebeu a mensagem e não confirmou o envio em %2 s: o e-mail "
                                 "pode ter sido enviado. Confira com o destinatário antes de enviar de novo.")
                      .arg(host).arg(seconds),
            cut == Cut::Stop ? 0 : NetError::TimeoutCode, 0, url, text);
        fail(error);
        throw error;
    }
    // libcurl did not yet have the whole message, so this can say plainly that the mail was not
    // sent.
    if (cut == Cut::Stop) {
        const NetError error(NetError::Kind::Cancelled,
                             QStringLiteral("O e-mail não foi enviado por %1: a espera foi interrompida.").arg(host), 0,
                             0, url, text);
        fail(error);
        throw error;
    }
    if (timedOut) {
        // A connect time of 0 means that TCP was never established.
        const NetError error(NetError::Kind::Timeout,
                             QStringLiteral("Tempo esgotado ao acessar %1: o servidor de e-mail não respondeu em %2 s "
                                            "(aguardando %3).")
                                 .arg(url).arg(seconds).arg(awaited(session, connectTime > 0)),
                             NetError::TimeoutCode, 0, url, text);
        fail(error);
        throw error;
    }
    NetError base = errorFromCurl(code, url, text);
    // Connection and certificate errors keep their kind. Failures of the dialogue itself become
    // Mail, with the server's reply code when there is one: 550 adds " (código 550)".
    if (base.kind() == NetError::Kind::Other || code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR ||
        code == CURLE_WEIRD_SERVER_REPLY || code == CURLE_GOT_NOTHING) {
        // The three texts are filled in with one arg() call, so a "%1" inside the server's text is
        // not taken for a placeholder.
        const NetError error(NetError::Kind::Mail,
                             QStringLiteral("O servidor de e-mail %1 não aceitou a mensagem%2: %3")
                                 .arg(host, reply ? QStringLiteral(" (código %1)").arg(reply) : QString(),
                                      text.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : text),
                             int(code), 0, url, text);
        fail(error);
        throw error;
    }
    fail(base);
    throw base;
}

}
