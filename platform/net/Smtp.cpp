#include "platform/net/Smtp.h"
#include "platform/net/NetInternal.h"

#include "platform/base/ParadaPedida.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>

namespace pdv::net {

using namespace detail;

namespace {

bool isAscii(const QByteArray &bytes)
{
    for (char ch : bytes)
        if (static_cast<unsigned char>(ch) >= 0x80 || ch == '\r' || ch == '\n')
            return false;
    return true;
}

QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        out += encoded.mid(i, 76) + "\r\n";
    return out;
}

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

QByteArray newBoundary()
{
    return "=_pdv_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
           QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

QByteArray quotedName(const QString &name)
{
    QString n = name;
    n.remove(QLatin1Char('"')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return "\"" + encodeHeaderWord(n) + "\"";
}

QByteArray address(const QString &name, const QString &addr)
{
    const QByteArray a = addr.trimmed().toUtf8();
    if (name.trimmed().isEmpty())
        return a;
    return encodeHeaderWord(name.trimmed()) + " <" + a + ">";
}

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

QByteArray textPart(const QByteArray &subtype, const QString &text)
{
    return "Content-Type: text/" + subtype + "; charset=UTF-8\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" + base64Lines(text.toUtf8());
}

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

QByteArray multipart(const QByteArray &subtype, const QList<QByteArray> &parts)
{
    const QByteArray boundary = newBoundary();
    QByteArray out = "Content-Type: multipart/" + subtype + "; boundary=\"" + boundary + "\"\r\n\r\n";
    for (const QByteArray &part : parts)
        out += "--" + boundary + "\r\n" + part + "\r\n";
    return out + "--" + boundary + "--\r\n";
}

QByteArray rfc5322Date()
{
    return QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() +
           QDateTime::currentDateTime().timeZone().displayName(QDateTime::currentDateTime(), QTimeZone::OffsetName)
               .remove(QLatin1Char(':')).remove(QStringLiteral("UTC")).toLatin1();
}

} // namespace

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

QByteArray encodeHeaderWord(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    if (isAscii(utf8))
        return utf8;
    // Encoded words of at most 75 characters, never splitting a character.
    QByteArray out;
    QByteArray chunk;
    auto flush = [&] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (qsizetype i = 0; i < utf8.size();) {
        qsizetype len = 1;
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        if (lead >= 0xF0) len = 4;
        else if (lead >= 0xE0) len = 3;
        else if (lead >= 0xC0) len = 2;
        if ((chunk.size() + len + 2) / 3 * 4 > 60)
            flush();
        chunk += utf8.mid(i, len);
        i += len;
    }
    flush();
    return out;
}

QStringList mailRecipients(const MailMessage &message)
{
    return splitAddresses(message.to) + splitAddresses(message.cc) + splitAddresses(message.bcc);
}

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
    const QString domain = message.from.section(QLatin1Char('@'), 1).trimmed();
    head += "Message-ID: <" + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + "." +
            QByteArray::number(QRandomGenerator::global()->generate64(), 16) + "@" +
            (domain.isEmpty() ? QByteArray("pdv.local") : oneLine(domain).toUtf8()) + ">\r\n";
    for (const auto &h : message.extraHeaders)
        head += h.first + ": " + encodeHeaderWord(oneLine(QString::fromUtf8(h.second))) + "\r\n";
    head += "MIME-Version: 1.0\r\n";

    // The body: text and/or HTML, then the inline images next to the HTML,
    // then the attachments.
    QByteArray body;
    const bool hasText = !message.textBody.isEmpty();
    const bool hasHtml = !message.htmlBody.isEmpty();
    if (hasText && hasHtml)
        body = multipart("alternative", {textPart("plain", message.textBody), textPart("html", message.htmlBody)});
    else if (hasHtml)
        body = textPart("html", message.htmlBody);
    else
        body = textPart("plain", message.textBody);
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
    return head + body;
}

namespace {

struct Upload {
    QByteArray data;
    qsizetype pos = 0;
};

size_t readUpload(char *buffer, size_t size, size_t count, void *user)
{
    auto *u = static_cast<Upload *>(user);
    const size_t n = std::min(size * count, size_t(u->data.size() - u->pos));
    memcpy(buffer, u->data.constData() + u->pos, n);
    u->pos += qsizetype(n);
    return n;
}

size_t ignoreBody(char *, size_t size, size_t count, void *) { return size * count; }

int onDebug(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    // Only the dialogue lines; the message itself and the AUTH exchange are
    // left out (base64 credentials are secrets too).
    auto *logger = static_cast<const HttpClient::Logger *>(user);
    if (type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN)
        return 0;
    QString text = QString::fromUtf8(data, qsizetype(size)).trimmed();
    if (text.startsWith(QLatin1String("AUTH"), Qt::CaseInsensitive))
        text = text.section(QLatin1Char(' '), 0, 1) + QStringLiteral(" ***");
    else if (type == CURLINFO_HEADER_OUT && !text.contains(QLatin1Char(' ')) && !text.isEmpty() &&
             text != QLatin1String("QUIT") && text != QLatin1String("DATA") && text != QLatin1String("STARTTLS"))
        text = QStringLiteral("***"); // AUTH LOGIN answers
    (*logger)({type == CURLINFO_HEADER_OUT ? HttpLogEntry::Direction::Request : HttpLogEntry::Direction::Response,
               maskSecrets(text)});
    return 0;
}

} // namespace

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

    CurlPtr curl(curl_easy_init());
    CURL *c = curl.get();
    const bool implicitTls = settings.security == SmtpSettings::Security::Tls;
    // The URL's path is the name given in EHLO.
    const QString url = QStringLiteral("%1://%2:%3/%4").arg(implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"),
                                                          settings.host.trimmed()).arg(settings.port)
                            .arg(QString::fromLatin1(QUrl::toPercentEncoding(settings.heloName.trimmed())));
    const QByteArray urlBytes = url.toUtf8();
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    if (settings.security == SmtpSettings::Security::StartTls)
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray from = "<" + message.from.trimmed().toUtf8() + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_slist *raw = nullptr;
    for (const QString &r : recipients)
        raw = curl_slist_append(raw, ("<" + r.toUtf8() + ">").constData());
    SlistPtr rcpt(raw);
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    if (settings.connectTimeoutMs > 0)
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(settings.connectTimeoutMs));
    if (settings.totalTimeoutMs > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(settings.totalTimeoutMs));
    curl_easy_setopt(c, CURLOPT_PROXY, "");

    TlsKeepAlive keep;
    applyTls(c, settings.verifyPeer, settings.useSystemCAs, settings.caFile, {}, nullptr, keep);

    Upload upload{buildMime(message)};
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, ignoreBody);
    if (logger) {
        curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, onDebug);
        curl_easy_setopt(c, CURLOPT_DEBUGDATA, &logger);
        curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    }

    // The one who waits for this thread may stop waiting (the cashier's Esc).
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, +[](void *, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return pdv::ParadaPedida() ? 1 : 0;
    });
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK)
        return;
    const QString text = QString::fromUtf8(errorBuffer);
    NetError base = errorFromCurl(code, url, text);
    if (base.kind() == NetError::Kind::Other || code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR ||
        code == CURLE_WEIRD_SERVER_REPLY || code == CURLE_GOT_NOTHING) {
        long reply = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply);
        throw NetError(NetError::Kind::Mail,
                       QStringLiteral("O servidor de e-mail %1 não aceitou a mensagem%2: %3")
                           .arg(settings.host.trimmed(), reply ? QStringLiteral(" (código %1)").arg(reply) : QString(),
                                text.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : text),
                       int(code), 0, url, text);
    }
    if (logger)
        logger({HttpLogEntry::Direction::Error, maskSecrets(base.message())});
    throw base;
}

}
