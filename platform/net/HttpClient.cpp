/*
 * Sends HTTP and HTTPS requests through libcurl, one fresh handle per call, and ends in either an
 * HttpResponse or a thrown NetError. The public calls lead to perform, which turns the request and
 * the client's settings into curl options and then blocks while callbacks fill a Transfer on its
 * stack. A callback can stop curl only through its return value, so it leaves a flag in the
 * Transfer that perform reads afterwards to pick the right error. Curl borrows several buffers
 * instead of copying them, so their owners must live until the transfer ends. An HTTP error status
 * is an ordinary response here; requireSuccess turns it into an exception.
 */
#include "platform/net/HttpClient.h"
#include "platform/net/NetInternal.h"

#include "platform/base/ParadaPedida.h"
#include "platform/base/Win1252.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <mutex>

namespace pdv::net {

namespace detail {

// Curl's global state belongs to the whole process. call_once lets clients be built on several
// threads at the same time: the first one initialises and the others wait until it is done.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Falls back to the whole text when QUrl finds no host, so that a message still names something. A
// bare word without a scheme parses as a path, has an empty host and comes back unchanged.
QString hostOf(const QString &url)
{
    const QUrl parsed(url);
    const QString host = parsed.host();
    return host.isEmpty() ? url : host;
}

namespace {

QByteArray systemBundle()
{
    // Read once: the bundle does not change while the program runs.
    static std::once_flag once;
    static QByteArray bundle;
    std::call_once(once, [] {
        // The first path that opens wins and the later ones are not merged in. When none opens the
        // bundle stays empty, and applyTls then works with the extra authorities alone.
        for (const char *path : {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt",
                                 "/etc/ssl/cert.pem"}) {
            QFile file(QString::fromLatin1(path));
            if (file.open(QIODevice::ReadOnly)) {
                bundle = file.readAll();
                break;
            }
        }
    });
    return bundle;
}

// The caller picks the error kind, and `what` is a Portuguese noun phrase with its article, placed
// straight into the sentence.
QByteArray readFileOrThrow(const QString &path, NetError::Kind kind, const QString &what)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw NetError(kind, QStringLiteral("Não foi possível ler %1 %2: %3").arg(what, path, file.errorString()));
    return file.readAll();
}

} // namespace

// Sets the TLS options shared by the kinds of connection. `keep` owns the bytes that curl only
// points at: it must outlive the transfer and its fields must not change while the handle is in
// use. Throws before any traffic when a file or the certificate is missing.
void applyTls(CURL *curl, bool verifyPeer, bool useSystemCAs, const QString &caFile,
              const QByteArray &caPem, const ClientCertificate *certificate, TlsKeepAlive &keep)
{
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, verifyPeer ? 1L : 0L);
    // Curl wants 2, not 1, for the check that the certificate was issued for the host being
    // called; 0 turns it off.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, verifyPeer ? 2L : 0L);

    QByteArray extra = caPem;
    if (!caFile.trimmed().isEmpty()) {
        // PEM markers need a line of their own. Without this break the END line of `caPem` and the
        // BEGIN line of the file would run together and the second certificate could not be read.
        if (!extra.isEmpty() && !extra.endsWith('\n'))
            extra += '\n';
        extra += readFileOrThrow(caFile.trimmed(), NetError::Kind::File,
                                 QStringLiteral("o arquivo de autoridades certificadoras"));
    }
    // With no extra authorities and the system's in use, nothing is set and curl keeps its
    // built-in defaults. In the other cases the blob replaces those defaults, which is why the
    // system's bundle has to be joined in by hand.
    if (!extra.isEmpty() || !useSystemCAs) {
        // The extra authorities are added to the system's, not put in their place.
        keep.caBundle = useSystemCAs ? systemBundle() : QByteArray();
        if (!keep.caBundle.isEmpty() && !keep.caBundle.endsWith('\n'))
            keep.caBundle += '\n';
        keep.caBundle += extra;
        // CURL_BLOB_NOCOPY makes curl keep the pointer into caBundle, so the bundle must be
        // complete before this line. The small curl_blob struct itself is copied by setopt and may
        // go out of scope.
        curl_blob blob{keep.caBundle.data(), size_t(keep.caBundle.size()), CURL_BLOB_NOCOPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
        // The built-in folder would add the system's authorities back.
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    }

    if (!certificate || !certificate->isSet())
        return;
    switch (certificate->format) {
    case ClientCertificate::Format::Pfx: keep.certType = "P12"; break;
    case ClientCertificate::Format::Pem: keep.certType = "PEM"; break;
    case ClientCertificate::Format::Der: keep.certType = "DER"; break;
    case ClientCertificate::Format::None: return;
    }
    // A PFX holds certificate and key together, so for that format this value is filled in but not
    // handed to curl.
    keep.keyType = certificate->format == ClientCertificate::Format::Der ? "DER" : "PEM";
    curl_easy_setopt(curl, CURLOPT_SSLCERTTYPE, keep.certType.constData());
    // A path wins over bytes in memory when both are filled.
    if (!certificate->certFile.isEmpty()) {
        // Looked up here so that the message can name the missing path; curl would report a
        // general certificate problem, which errorFromCurl words as a bad file or password.
        if (!QFile::exists(certificate->certFile))
            throw NetError(NetError::Kind::ClientCertificate,
                           QStringLiteral("Arquivo do certificado digital não encontrado: %1").arg(certificate->certFile));
        keep.certPath = QFile::encodeName(certificate->certFile);
        curl_easy_setopt(curl, CURLOPT_SSLCERT, keep.certPath.constData());
    } else {
        if (certificate->certData.isEmpty())
            throw NetError(NetError::Kind::ClientCertificate,
                           QStringLiteral("Certificado digital não informado."));
        keep.certData = certificate->certData;
        curl_blob blob{keep.certData.data(), size_t(keep.certData.size()), CURL_BLOB_NOCOPY};
        curl_easy_setopt(curl, CURLOPT_SSLCERT_BLOB, &blob);
    }
    // With neither a key file nor key bytes no key option is set, which suits a PEM that carries
    // the key beside the certificate.
    if (certificate->format != ClientCertificate::Format::Pfx) {
        if (!certificate->keyFile.isEmpty()) {
            keep.keyPath = QFile::encodeName(certificate->keyFile);
            curl_easy_setopt(curl, CURLOPT_SSLKEY, keep.keyPath.constData());
            curl_easy_setopt(curl, CURLOPT_SSLKEYTYPE, keep.keyType.constData());
        } else if (!certificate->keyData.isEmpty()) {
            keep.keyData = certificate->keyData;
            curl_blob blob{keep.keyData.data(), size_t(keep.keyData.size()), CURL_BLOB_NOCOPY};
            curl_easy_setopt(curl, CURLOPT_SSLKEY_BLOB, &blob);
            curl_easy_setopt(curl, CURLOPT_SSLKEYTYPE, keep.keyType.constData());
        }
    }
    // One password serves both cases: it opens the PFX container or the encrypted private key.
    if (!certificate->password.isEmpty()) {
        keep.password = certificate->password.toUtf8();
        curl_easy_setopt(curl, CURLOPT_KEYPASSWD, keep.password.constData());
    }
}

// Maps a curl failure to a NetError in three passes: the idle flag and time-outs, then the codes
// that have one clear meaning, then the wording of the error text. `httpStatus` is the last status
// seen, or 0 when no answer had begun.
NetError errorFromCurl(CURLcode code, const QString &url, const QString &curlText, int httpStatus,
                       bool idleTimeout)
{
    const QString shownUrl = maskSecrets(url);
    const QString host = hostOf(url);
    // The handle's error buffer usually says more than the code does, but curl may leave it empty;
    // the generic text then takes its place.
    const QString text = curlText.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : curlText;
    using K = NetError::Kind;
    // `ourCode` is one of NetError's own constants for time-outs, unknown hosts and refused
    // connections, and curl's number for the rest.
    auto make = [&](K kind, const QString &message, int ourCode) {
        return NetError(kind, message, ourCode, httpStatus, shownUrl, text);
    };
    const QString lower = text.toLower();
    // Must come before the switch: the idle limit is enforced by onProgress returning 1, which
    // curl reports as CURLE_ABORTED_BY_CALLBACK, and the switch would call that a cancellation.
    if (idleTimeout || code == CURLE_OPERATION_TIMEDOUT)
        return make(K::Timeout, QStringLiteral("Tempo esgotado ao acessar %1").arg(shownUrl), NetError::TimeoutCode);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return make(K::Connect, QStringLiteral("Servidor não encontrado: %1 (%2)").arg(host, text), NetError::HostNotFoundCode);
    case CURLE_COULDNT_RESOLVE_PROXY:
        return make(K::Connect, QStringLiteral("Proxy não encontrado ao acessar %1: %2").arg(host, text), NetError::HostNotFoundCode);
    case CURLE_COULDNT_CONNECT:
        return make(K::Connect, QStringLiteral("Não foi possível conectar a %1: %2").arg(host, text), NetError::ConnectionRefusedCode);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return make(K::ServerCertificate, QStringLiteral("Certificado do servidor não confiável (%1): %2").arg(host, text), int(code));
    case CURLE_SSL_CERTPROBLEM:
        return make(K::ClientCertificate,
                    QStringLiteral("Não foi possível usar o certificado digital (arquivo ou senha inválidos): %1").arg(text), int(code));
    case CURLE_PARTIAL_FILE:
        return make(K::Truncated, QStringLiteral("A resposta de %1 chegou incompleta: %2").arg(shownUrl, text), int(code));
    case CURLE_ABORTED_BY_CALLBACK:
        return make(K::Cancelled, QStringLiteral("Transferência cancelada: %1").arg(shownUrl), int(code));
    // A refusal by onBody also arrives with this code. perform then replaces the error when the
    // real cause was the size limit.
    case CURLE_WRITE_ERROR:
        return make(K::File, QStringLiteral("Não foi possível gravar o que veio de %1").arg(shownUrl), int(code));
    case CURLE_TOO_MANY_REDIRECTS:
        return make(K::Other, QStringLiteral("Redirecionamentos demais ao acessar %1").arg(shownUrl), int(code));
    // This code and the next belong to the mail protocols. Over HTTP a refused login is a normal
    // answer with status 401.
    case CURLE_LOGIN_DENIED:
        return make(K::Mail, QStringLiteral("O servidor %1 recusou o usuário ou a senha: %2").arg(host, text), int(code));
    case CURLE_USE_SSL_FAILED:
        return make(K::Mail, QStringLiteral("O servidor %1 não aceita conexão segura: %2").arg(host, text), int(code));
    default:
        break;
    }
    // A server that refuses our certificate says so with a TLS alert; with
    // TLS 1.3 it arrives after the handshake, as a read error.
    if (lower.contains(QLatin1String("alert")) &&
        (lower.contains(QLatin1String("certificate")) || lower.contains(QLatin1String("unknown ca"))))
        return make(K::ClientCertificate,
                    QStringLiteral("O servidor %1 recusou o certificado digital do cliente: %2").arg(host, text), int(code));
    // Kept after the alert check, because a certificate refused during the handshake comes with
    // this same code; tested first, it would be told as a plain connection error.
    if (code == CURLE_SSL_CONNECT_ERROR)
        return make(K::Connect, QStringLiteral("Erro na conexão segura com %1: %2").arg(host, text), int(code));
    if (code == CURLE_GOT_NOTHING || code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR)
        return make(K::Connect, QStringLiteral("A conexão com %1 foi interrompida: %2").arg(host, text), int(code));
    return make(K::Other, QStringLiteral("Erro ao acessar %1: %2").arg(shownUrl, text), int(code));
}

} // namespace detail

using namespace detail;

// ---- certificates, request and response helpers ----

ClientCertificate ClientCertificate::pfxFile(const QString &path, const QString &password)
{
    // Only stores the path and the password. The file is not opened here; applyTls looks for it
    // when a request is made.
    ClientCertificate c;
    c.format = Format::Pfx;
    c.certFile = path;
    c.password = password;
    return c;
}

// The bytes are kept as given and not parsed, so a wrong password shows up only when curl loads
// the certificate for a connection.
ClientCertificate ClientCertificate::pfxData(const QByteArray &pfx, const QString &password)
{
    ClientCertificate c;
    c.format = Format::Pfx;
    c.certData = pfx;
    c.password = password;
    return c;
}

// `keyPath` may be empty when the certificate file also holds the key. The password is the one of
// the private key.
ClientCertificate ClientCertificate::pemFile(const QString &certPath, const QString &keyPath, const QString &password)
{
    ClientCertificate c;
    c.format = Format::Pem;
    c.certFile = certPath;
    c.keyFile = keyPath;
    c.password = password;
    return c;
}

// In-memory twin of pemFile; an empty `keyPem` likewise means that the key is inside `certPem`.
ClientCertificate ClientCertificate::pemData(const QByteArray &certPem, const QByteArray &keyPem, const QString &password)
{
    ClientCertificate c;
    c.format = Format::Pem;
    c.certData = certPem;
    c.keyData = keyPem;
    c.password = password;
    return c;
}

namespace {

// Takes the part before the first colon, so "Expect:" with no value still gives "Expect". A line
// without a colon counts as a name in full.
QByteArray lineName(const QByteArray &line)
{
    const int colon = line.indexOf(':');
    return (colon < 0 ? line : line.left(colon)).trimmed();
}

} // namespace

// Replaces the first line of that name in place, which keeps its position among the headers, and
// appends when there is none. Names compare without regard to case, and the new spelling takes
// over. Further lines of the same name are left as they are.
void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    const QByteArray line = name + ": " + value;
    for (QByteArray &existing : headerLines) {
        if (lineName(existing).compare(name, Qt::CaseInsensitive) == 0) {
            existing = line;
            return;
        }
    }
    headerLines.append(line);
}

// Old lines of that name are removed first, so the header appears once and at the top even if it
// was further down before.
void HttpRequest::prependHeader(const QByteArray &name, const QByteArray &value)
{
    removeHeader(name);
    headerLines.prepend(name + ": " + value);
}

// Unlike setHeader, this acts on all lines of the name, not just the first.
void HttpRequest::removeHeader(const QByteArray &name)
{
    headerLines.removeIf([&](const QByteArray &line) {
        return lineName(line).compare(name, Qt::CaseInsensitive) == 0;
    });
}

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const QByteArray &line : headerLines) {
        if (lineName(line).compare(name, Qt::CaseInsensitive) == 0) {
            // Cut at the first colon only, so a value that has colons itself, such as a urn, stays
            // whole. A missing header and an empty one both give an empty result.
            const int colon = line.indexOf(':');
            return colon < 0 ? QByteArray() : line.mid(colon + 1).trimmed();
        }
    }
    return {};
}

// Gives the first match only. A header that may be repeated, such as Set-Cookie, has to be read
// from `headers` directly.
QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

bool HttpResponse::looksLikeHtml() const
{
    if (contentType().toLower().contains("text/html"))
        return true;
    // Catches a page sent with a wrong or missing content type. Leading blanks are trimmed inside
    // the first 512 bytes, so a page that starts with more blanks than that is not recognised.
    const QByteArray start = body.left(512).trimmed().toLower();
    return start.startsWith("<!doctype html") || start.startsWith("<html");
}

QString HttpResponse::text() const
{
    // Stops at a quote, a semicolon or a blank: text/xml; charset="ISO-8859-1" gives iso-8859-1
    // once lowered.
    static const QRegularExpression charsetRe(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                              QRegularExpression::CaseInsensitiveOption);
    const auto match = charsetRe.match(QString::fromLatin1(contentType()));
    const QString charset = match.hasMatch() ? match.captured(1).toLower() : QString();
    // Only the HTTP header counts; an encoding declared inside the body, as in an XML prolog, is
    // not looked at.
    if (charset.isEmpty() || charset == QLatin1String("utf-8") || charset == QLatin1String("utf8"))
        return QString::fromUtf8(body);
    // Latin-1 is read as Windows-1252 too. They differ only in bytes 0x80 to 0x9F, which are
    // control codes in the first and mostly printable in the second: 0x80 becomes the euro sign.
    if (charset == QLatin1String("windows-1252") || charset == QLatin1String("cp1252") ||
        charset == QLatin1String("iso-8859-1") || charset == QLatin1String("latin1"))
        return win1252::decode(body);
    QStringDecoder decoder(charset.toLatin1().constData());
    // A name Qt does not know falls back to UTF-8 instead of failing, so the caller gets some text
    // in any case.
    if (!decoder.isValid())
        return QString::fromUtf8(body);
    return decoder.decode(body);
}

QByteArray urlEncode(const QString &text)
{
    // Works on the UTF-8 bytes and leaves only letters, digits and - . _ ~ as they are: a blank
    // becomes %20, not +, and "ç" becomes %C3%A7. The & and = in a value are encoded as well, so
    // they cannot split a query.
    return QUrl::toPercentEncoding(text);
}

// ---- secret masking ----

QString maskSecrets(const QString &text)
{
    // Names whose values are secrets, in headers, JSON, XML, forms and URLs.
    static const QString key = QStringLiteral(
        "[\\w.-]*(?:password|passwd|senha|secret|token|api[_-]?key|subscription-key|private[_-]?key|"
        "credential|cookie)[\\w.-]*");
    // Group 1 is the label and group 2 the scheme, which stays readable: "Authorization: Bearer
    // abc" becomes "Authorization: Bearer ***". `key` has no capturing group of its own; adding
    // one would shift the group numbers in the patterns built from it and in their replacements.
    static const QRegularExpression authHeader(
        QStringLiteral("^([ \\t]*(?:proxy-)?authorization[ \\t]*:[ \\t]*)(?:(basic|bearer|digest|negotiate|ntlm)\\b[ \\t]*)?[^\\r\\n]*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    // Needs the name at the start of a line, and `key` accepts more word characters around the
    // secret word: "Set-Cookie: id=5" becomes "Set-Cookie: ***".
    static const QRegularExpression secretHeader(
        QStringLiteral("^([ \\t]*%1[ \\t]*:[ \\t]*)[^\\r\\n]+").arg(key),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    // The second alternative steps over escaped characters. Without it the value "a\"b" would end
    // at the inner quote and the tail would stay visible.
    static const QRegularExpression jsonString(
        QStringLiteral("(\"%1\"\\s*:\\s*)\"(?:[^\"\\\\]|\\\\.)*\"").arg(key),
        QRegularExpression::CaseInsensitiveOption);
    // For numbers, true, false and null: "token": 123 becomes "token": ***. The lookahead leaves
    // out strings, objects and arrays, and its \s keeps the regex from giving back a blank to get
    // past that test.
    static const QRegularExpression jsonOther(
        QStringLiteral("(\"%1\"\\s*:\\s*)(?![\\s\"{\\[])[^,}\\]\\s]+").arg(key),
        QRegularExpression::CaseInsensitiveOption);
    // \2 asks for a closing tag with the same name, prefix included: <a:senha>x</a:senha> keeps
    // both tags and loses only the x.
    static const QRegularExpression xmlElement(
        QStringLiteral("(<((?:[\\w-]+:)?%1)(?:\\s[^>]*)?>)[^<]*(</\\2>)").arg(key),
        QRegularExpression::CaseInsensitiveOption);
    // The name must follow the start of the text, a separator or a blank, and the value ends at &
    // or a blank: ?token=abc&x=1 becomes ?token=***&x=1.
    static const QRegularExpression formValue(
        QStringLiteral("((?:^|[?&;\\s])%1=)[^&\\s]*").arg(key),
        QRegularExpression::CaseInsensitiveOption);
    // Hides the password placed before the @ of an address and keeps the user name: user:123@
    // becomes user:***@.
    static const QRegularExpression urlUserInfo(QStringLiteral("(\\b[a-z][a-z0-9+.-]*://[^/:@\\s]*:)[^@/\\s]+@"),
                                                QRegularExpression::CaseInsensitiveOption);

    // Each replacement works on the result of the one before. Text that was already masked stays
    // masked, as happens when an error message with a masked URL goes on to the logger.
    QString out = text;
    out.replace(authHeader, QStringLiteral("\\1\\2 ***"));
    out.replace(secretHeader, QStringLiteral("\\1***"));
    out.replace(jsonString, QStringLiteral("\\1\"***\""));
    out.replace(jsonOther, QStringLiteral("\\1***"));
    out.replace(xmlElement, QStringLiteral("\\1***\\3"));
    out.replace(formValue, QStringLiteral("\\1***"));
    out.replace(urlUserInfo, QStringLiteral("\\1***@"));
    return out;
}

// ---- the client ----

namespace {

// State of one perform call. Curl runs the callbacks on the thread that called curl_easy_perform,
// so no lock is needed. `request` and `sink` are borrowed and must outlive it.
struct Transfer {
    HttpResponse response;
    const std::function<bool(const char *, size_t)> *sink = nullptr;
    bool sinkRefused = false;
    bool tooLarge = false;
    const HttpRequest *request = nullptr;
    QElapsedTimer sinceActivity;
    // -1 is a count curl never reports, so the first progress call counts as movement and restarts
    // the idle clock.
    curl_off_t lastDown = -1, lastUp = -1;
    int idleTimeoutMs = 0;
    bool idleExpired = false;
    bool cancelled = false;
    QString notSent; // why beforeFirstByte stopped the request
};

// Curl calls this once per header line, status lines and the closing blank line included. The data
// has no terminating zero, hence the explicit length, and any return other than n aborts the
// transfer.
size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    QByteArray line(data, qsizetype(n));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        // A new status line: an interim answer (100) or a followed redirect
        // came before; only the last answer's headers count.
        t->response.headers.clear();
        const QList<QByteArray> parts = line.split(' ');
        t->response.httpVersion = parts.value(0);
        t->response.status = parts.value(1).toInt();
        // The reason may contain blanks, so it is cut after the second blank instead of taken from
        // `parts`: "HTTP/1.1 404 Not Found" gives "Not Found". A status line without a reason, as
        // in HTTP/2, gives an empty one.
        const int secondSpace = line.indexOf(' ', line.indexOf(' ') + 1);
        t->response.reason = secondSpace < 0 ? QByteArray() : line.mid(secondSpace + 1).trimmed();
    } else if (!line.isEmpty()) {
        const int colon = line.indexOf(':');
        // Drops lines with no colon or no name. Repeated headers stay as separate entries in the
        // order they arrived.
        if (colon > 0)
            t->response.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return n;
}

// Hands a piece of the body to the sink or stores it. Returning 0 for a piece that has bytes makes
// curl stop with CURLE_WRITE_ERROR, and the flag set just before tells perform why.
size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    t->sinceActivity.restart();
    // Error pages stay in the response, whatever the sink is.
    if (t->sink && t->response.status >= 200 && t->response.status <= 299) {
        if (!(*t->sink)(data, n)) {
            t->sinkRefused = true;
            return 0;
        }
        return n;
    }
    const qsizetype limite = t->request->maxBodyBytes;
    // Compared by subtraction, so the sum cannot overflow. With a limit of 1000 and 900 bytes
    // held, a piece of 100 fits and one of 101 is refused. Zero or less means no limit. When curl
    // unpacks the answer, these are unpacked bytes.
    if (limite > 0 && qsizetype(n) > limite - t->response.body.size()) {
        t->tooLarge = true;
        return 0;
    }
    t->response.body.append(data, qsizetype(n));
    return n;
}

// Curl calls this often while data moves and about once a second when it does not, so a stop may
// be noticed up to a second late. A return of 1 aborts with CURLE_ABORTED_BY_CALLBACK.
int onProgress(void *user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow)
{
    auto *t = static_cast<Transfer *>(user);
    // A change in either direction counts as activity, so a long upload does not expire while the
    // answer has yet to start. The idle limit is tested only when both counts stood still.
    if (dlnow != t->lastDown || ulnow != t->lastUp) {
        t->lastDown = dlnow;
        t->lastUp = ulnow;
        t->sinceActivity.restart();
    } else if (t->idleTimeoutMs > 0 && t->sinceActivity.elapsed() > t->idleTimeoutMs) {
        t->idleExpired = true;
        return 1;
    }
    // The one who waits for this thread stopped waiting (the cashier's Esc).
    if (pdv::ParadaPedida()) {
        t->cancelled = true;
        return 1;
    }
    // Curl gives a total of 0 when the size is unknown; the caller's function gets -1 instead. It
    // cancels the transfer by returning false.
    if (t->request->progress && !t->request->progress(qint64(dlnow), dltotal > 0 ? qint64(dltotal) : -1)) {
        t->cancelled = true;
        return 1;
    }
    return 0;
}

// Runs once the connection is up and before the request goes out, the last moment to hold it back.
// perform registers it only when beforeFirstByte is set, so the call below needs no test.
int onPrereq(void *user, char *, char *, int, int)
{
    auto *t = static_cast<Transfer *>(user);
    // A C++ exception must not pass through curl's C frames, so it stops here and its text travels
    // in notSent for perform to report.
    try {
        if (t->request->beforeFirstByte())
            return CURL_PREREQFUNC_OK;
        t->notSent = QStringLiteral("recusado antes do envio");
    } catch (const std::exception &e) {
        t->notSent = QString::fromUtf8(e.what());
    } catch (...) {
        t->notSent = QStringLiteral("erro antes do envio");
    }
    return CURL_PREREQFUNC_ABORT;
}

QString buildUrl(const HttpRequest &request)
{
    QString url = request.url.trimmed();
    if (request.query.isEmpty())
        return url;
    QString query;
    for (const auto &item : request.query) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += QString::fromLatin1(urlEncode(item.first)) + QLatin1Char('=') + QString::fromLatin1(urlEncode(item.second));
    }
    // The query belongs before the fragment: with y=2, "a?x=1#f" becomes "a?x=1&y=2#f". Appended
    // after the #, it would not be sent to the server.
    const int hash = url.indexOf(QLatin1Char('#'));
    QString fragment;
    if (hash >= 0) {
        fragment = url.mid(hash);
        url.truncate(hash);
    }
    // Joins with "?" when the URL has no query yet, with nothing when it already ends in "?" or
    // "&", and with "&" in the remaining case.
    url += (url.contains(QLatin1Char('?')) ? (url.endsWith(QLatin1Char('?')) || url.endsWith(QLatin1Char('&')) ? QString() : QStringLiteral("&"))
                                            : QStringLiteral("?")) + query;
    return url + fragment;
}

QString tlsVersionName(TlsVersion version)
{
    switch (version) {
    case TlsVersion::Tls1_0: return QStringLiteral("TLS 1.0");
    case TlsVersion::Tls1_1: return QStringLiteral("TLS 1.1");
    case TlsVersion::Tls1_2: return QStringLiteral("TLS 1.2");
    case TlsVersion::Tls1_3: return QStringLiteral("TLS 1.3");
    case TlsVersion::Default: break;
    }
    return QStringLiteral("padrão");
}

// CURLOPT_SSLVERSION value: the minimum in the low bits, the maximum above.
long sslVersionOption(TlsVersion minimum, TlsVersion maximum)
{
    // The comparison relies on the versions being declared from oldest to newest. Equal values
    // pass and pin the connection to that one version.
    if (minimum != TlsVersion::Default && maximum != TlsVersion::Default && minimum > maximum)
        throw NetError(NetError::Kind::Usage, QStringLiteral("Versão mínima de TLS (%1) maior que a máxima (%2).")
                                                  .arg(tlsVersionName(minimum), tlsVersionName(maximum)));
    // An unset minimum means TLS 1.2, unless the maximum is older: a maximum of 1.1 alone gives
    // 1.1 to 1.1, since 1.2 to 1.1 would be an empty range.
    if (minimum == TlsVersion::Default)
        minimum = maximum != TlsVersion::Default && maximum < TlsVersion::Tls1_2 ? maximum : TlsVersion::Tls1_2;
    long option = 0;
    switch (minimum) {
    case TlsVersion::Tls1_0: option = CURL_SSLVERSION_TLSv1_0; break;
    case TlsVersion::Tls1_1: option = CURL_SSLVERSION_TLSv1_1; break;
    // Default was replaced above and cannot arrive here; the label only completes the switch.
    case TlsVersion::Default:
    case TlsVersion::Tls1_2: option = CURL_SSLVERSION_TLSv1_2; break;
    case TlsVersion::Tls1_3: option = CURL_SSLVERSION_TLSv1_3; break;
    }
    // The maximum constants sit 16 bits higher, so the two parts combine without overlap: 1.2 to
    // 1.3 is 6 + 7 * 65536 = 458758.
    switch (maximum) {
    case TlsVersion::Default: option |= CURL_SSLVERSION_MAX_DEFAULT; break;
    case TlsVersion::Tls1_0: option |= CURL_SSLVERSION_MAX_TLSv1_0; break;
    case TlsVersion::Tls1_1: option |= CURL_SSLVERSION_MAX_TLSv1_1; break;
    case TlsVersion::Tls1_2: option |= CURL_SSLVERSION_MAX_TLSv1_2; break;
    case TlsVersion::Tls1_3: option |= CURL_SSLVERSION_MAX_TLSv1_3; break;
    }
    return option;
}

QString bodyForLog(const QByteArray &body)
{
    // Cuts only the log's copy. A body of 70000 bytes shows its first 65536 and then the full
    // size; a character split by the cut appears as a replacement mark.
    constexpr int limit = 64 * 1024;
    QString text = QString::fromUtf8(body.left(limit));
    if (body.size() > limit)
        text += QStringLiteral("\n... (%1 bytes)").arg(body.size());
    return text;
}

} // namespace

HttpClient::HttpClient(HttpSettings settings)
    : m_settings(std::move(settings))
{
    // Done in the constructor so that curl is ready before perform asks for the first handle.
    globalInit();
}

HttpClient::~HttpClient() = default;

// The request is taken by value: the before-send hook may change it inside perform, and the
// caller's own object stays as it was.
HttpResponse HttpClient::send(HttpRequest request)
{
    return perform(request, nullptr);
}

HttpResponse HttpClient::get(const QString &url)
{
    HttpRequest request;
    request.url = url;
    return send(std::move(request));
}

HttpResponse HttpClient::post(const QString &url, const QByteArray &body, const QByteArray &contentType)
{
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = body;
    request.contentType = contentType;
    return send(std::move(request));
}

// Passing the sink's address is enough because perform returns only when the transfer is over.
// After a 2xx answer the response body is empty, as the bytes went to the sink.
HttpResponse HttpClient::sendTo(HttpRequest request, const std::function<bool(const char *, size_t)> &sink)
{
    return perform(request, &sink);
}

HttpResponse HttpClient::perform(HttpRequest &request, const std::function<bool(const char *, size_t)> *sink)
{
    // Runs before the URL is built and the headers are copied, so changes the hook makes to either
    // still take effect.
    if (m_beforeSend)
        m_beforeSend(request);
    const QString url = buildUrl(request);
    if (url.isEmpty())
        throw NetError(NetError::Kind::Usage, QStringLiteral("Endereço do serviço não informado."));
    // Checked before a handle is opened; from there on onProgress makes the same test.
    if (pdv::ParadaPedida())
        throw NetError(NetError::Kind::Cancelled,
                       QStringLiteral("O pedido a %1 não foi enviado: a espera foi interrompida").arg(maskSecrets(url)), 0,
                       0, maskSecrets(url), QString());

    CurlPtr curl(curl_easy_init());
    if (!curl)
        throw NetError(NetError::Kind::Other, QStringLiteral("Não foi possível iniciar a biblioteca de rede."));
    CURL *c = curl.get();

    // Curl writes here during the transfer, so the array must live as long as the handle is used.
    // Starting at zero makes it read as empty when curl has nothing to say.
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray method = request.method.trimmed().toUpper().isEmpty() ? QByteArray("GET") : request.method.trimmed().toUpper();
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps curl from using signals for its time-outs, which would disturb a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Only web addresses: a file:// or other scheme from a setting must not be read.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    if (!m_settings.userAgent.isEmpty())
        curl_easy_setopt(c, CURLOPT_USERAGENT, m_settings.userAgent.constData());
    if (request.forceHttp11)
        curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));

    // Headers, exactly as the caller wrote them.
    QList<QByteArray> lines = request.headerLines;
    auto hasHeader = [&](const char *name) {
        for (const QByteArray &line : lines)
            if (lineName(line).compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // Not added for forms: a multipart type has to name the boundary, which curl chooses and
    // writes itself. A Content-Type line set by the caller wins.
    if (!request.contentType.isEmpty() && request.form.isEmpty() && !hasHeader("Content-Type"))
        lines.append("Content-Type: " + request.contentType);
    // A name with nothing after the colon tells curl to leave out a header it would add on its
    // own.
    if (!hasHeader("Expect"))
        lines.append("Expect:"); // no 100-continue round trip
    curl_slist *rawList = nullptr;
    for (const QByteArray &line : lines) {
        curl_slist *next = curl_slist_append(rawList, line.constData());
        // On failure curl_slist_append leaves the old list valid, and SlistPtr does not own it
        // yet, so it is freed by hand.
        if (!next) {
            curl_slist_free_all(rawList);
            throw NetError(NetError::Kind::Other, QStringLiteral("Sem memória para os cabeçalhos."));
        }
        rawList = next;
    }
    // Curl uses this list without copying it; the owner must stay alive until curl_easy_perform
    // returns.
    SlistPtr headerList(rawList);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());

    // Method and body.
    curl_mime *mime = nullptr;
    std::unique_ptr<curl_mime, void (*)(curl_mime *)> mimeGuard(nullptr, curl_mime_free);
    if (!request.form.isEmpty()) {
        mime = curl_mime_init(c);
        mimeGuard.reset(mime);
        for (const FormPart &part : request.form) {
            curl_mimepart *p = curl_mime_addpart(mime);
            curl_mime_name(p, part.name.constData());
            // The curl_mime functions copy what they are given, so the temporary made for the file
            // name below may vanish right after its call.
            curl_mime_data(p, part.data.constData(), size_t(part.data.size()));
            if (!part.fileName.isEmpty())
                curl_mime_filename(p, part.fileName.toUtf8().constData());
            if (!part.contentType.isEmpty())
                curl_mime_type(p, part.contentType.constData());
        }
        curl_easy_setopt(c, CURLOPT_MIMEPOST, mime);
        // CURLOPT_MIMEPOST already means POST; another method changes only the verb and keeps the
        // form as the body.
        if (method != "POST")
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.constData());
    } else if (method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        if (!request.body.isEmpty()) {
            // Curl keeps the pointer, so request.body must not change until the transfer ends.
            // Setting a body turns the handle into a POST, which is why the verb is put back to
            // GET two lines down.
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "GET");
        }
    } else if (method == "HEAD") {
        // CURLOPT_NOBODY and not just the verb: otherwise curl would wait for the body that the
        // answer's Content-Length announces.
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else {
        // POST comes in even with an empty body, so that it is sent with length 0. Other methods
        // without a body, such as DELETE, send only the verb.
        if (method == "POST" || !request.body.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
            // The length is given because a body may hold zero bytes; curl would otherwise measure
            // it as a C string and cut it at the first one.
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        }
        if (method != "POST")
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.constData());
    }

    const QByteArray user = request.user.toUtf8();
    const QByteArray password = request.password.toUtf8();
    if (!request.user.isEmpty()) {
        // With Basic as the only method curl sends the credentials in the first request, without
        // waiting for a 401.
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }

    // Redirects only as the caller asks.
    if (request.maxRedirects > 0) {
        // With a limit of 3 the fourth redirect fails as CURLE_TOO_MANY_REDIRECTS. In the other
        // branch a 3xx answer is returned to the caller as it came.
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, long(request.maxRedirects));
    } else {
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    }
    if (request.acceptCompressed)
        curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");

    // Time-outs.
    const int connectMs = request.connectTimeoutMs >= 0 ? request.connectTimeoutMs : m_settings.connectTimeoutMs;
    // A negative value in the request means the client's setting; 0 is a value of its own. A total
    // of 0 sets no limit, while a connect time of 0 leaves curl's default in force.
    const int totalMs = request.totalTimeoutMs >= 0 ? request.totalTimeoutMs : m_settings.totalTimeoutMs;
    // Not handed to curl: onProgress enforces it.
    const int idleMs = request.idleTimeoutMs >= 0 ? request.idleTimeoutMs : m_settings.idleTimeoutMs;
    if (connectMs > 0)
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(connectMs));
    if (totalMs > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(totalMs));

    // Proxy.
    const QByteArray proxyHost = m_settings.proxy.host.trimmed().toUtf8();
    const QByteArray proxyUser = m_settings.proxy.user.toUtf8();
    const QByteArray proxyPassword = m_settings.proxy.password.toUtf8();
    if (m_settings.proxy.isSet()) {
        curl_easy_setopt(c, CURLOPT_PROXY, proxyHost.constData());
        if (m_settings.proxy.port > 0)
            curl_easy_setopt(c, CURLOPT_PROXYPORT, long(m_settings.proxy.port));
        if (!proxyUser.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
    } else {
        // Settings decide about proxies, not the environment of the process.
        curl_easy_setopt(c, CURLOPT_PROXY, "");
    }

    // Declared in perform itself so that the certificate bytes curl points at last until after
    // curl_easy_perform.
    TlsKeepAlive keep;
    applyTls(c, m_settings.verifyPeer, m_settings.useSystemCAs, m_settings.caFile, m_settings.caPem,
             &m_settings.certificate, keep);
    // After applyTls, which sets the program-wide minimum for mail as well.
    curl_easy_setopt(c, CURLOPT_SSLVERSION, sslVersionOption(m_settings.tlsMin, m_settings.tlsMax));

    Transfer t;
    t.sink = sink;
    t.request = &request;
    t.idleTimeoutMs = idleMs;
    // Started before the connection, so time spent connecting without any byte moving counts
    // toward the idle limit too.
    t.sinceActivity.start();
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // Curl calls the progress function only with this switched off. Without it the idle limit, the
    // stop request and the caller's progress would have no effect.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    if (request.beforeFirstByte) {
        curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, onPrereq);
        curl_easy_setopt(c, CURLOPT_PREREQDATA, &t);
    }

    if (m_logger) {
        QString text = QString::fromUtf8(method) + QLatin1Char(' ') + url + QLatin1Char('\n');
        for (const QByteArray &line : lines)
            text += QString::fromUtf8(line) + QLatin1Char('\n');
        // Curl builds this header from the user and password, so it is not among `lines`; a fixed
        // text stands for it in the log.
        if (!request.user.isEmpty())
            text += QStringLiteral("Authorization: Basic ***\n");
        if (!request.form.isEmpty()) {
            // A file part shows only its name and size. A plain field is written as name=value,
            // the form that maskSecrets looks for.
            for (const FormPart &part : request.form)
                text += QStringLiteral("\n[%1%2: %3 bytes] %4").arg(QString::fromUtf8(part.name),
                        part.fileName.isEmpty() ? QString() : QStringLiteral(" ") + part.fileName)
                        .arg(part.data.size()).arg(part.fileName.isEmpty() ? QString::fromUtf8(part.name) + QLatin1Char('=') + bodyForLog(part.data) : QString());
        } else if (!request.body.isEmpty()) {
            text += QLatin1Char('\n') + bodyForLog(request.body);
        }
        m_logger({HttpLogEntry::Direction::Request, maskSecrets(text)});
    }

    const CURLcode code = curl_easy_perform(c);
    long redirects = 0;
    curl_easy_getinfo(c, CURLINFO_REDIRECT_COUNT, &redirects);
    t.response.redirectCount = int(redirects);
    char *effective = nullptr;
    curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective);
    // The pointer belongs to the handle, so the text is copied at once. After redirects this is
    // the address that answered last.
    t.response.effectiveUrl = effective ? QString::fromUtf8(effective) : url;

    if (code != CURLE_OK) {
        // First the general reading of the code; the flags left by the callbacks then replace it
        // where they know more.
        NetError error = errorFromCurl(code, url, QString::fromUtf8(errorBuffer), t.response.status, t.idleExpired);
        // The status is given as 0 because this request got no answer.
        if (!t.notSent.isEmpty())
            error = NetError(NetError::Kind::Cancelled,
                             QStringLiteral("O pedido a %1 não foi enviado: %2").arg(maskSecrets(url), t.notSent),
                             int(code), 0, maskSecrets(url), QString::fromUtf8(errorBuffer));
        if (t.sinkRefused)
            error = NetError(NetError::Kind::File, QStringLiteral("Não foi possível gravar o que veio de %1").arg(maskSecrets(url)),
                             int(code), t.response.status, maskSecrets(url), QString::fromUtf8(errorBuffer));
        if (t.tooLarge) {
            // The limit is shown in MB when it is a whole number of them: 10485760 reads "10 MB",
            // 1500000 reads "1500000 bytes".
            const qsizetype limite = request.maxBodyBytes;
            error = NetError(NetError::Kind::TooLarge,
                             QStringLiteral("A resposta de %1 passou de %2 e foi recusada")
                                 .arg(maskSecrets(url),
                                      limite % (1024 * 1024) == 0 ? QStringLiteral("%1 MB").arg(limite / (1024 * 1024))
                                                                  : QStringLiteral("%1 bytes").arg(limite)),
                             int(code), t.response.status, maskSecrets(url), QString::fromUtf8(errorBuffer));
            // Nothing of it is kept.
            t.response.body.clear();
        }
        // Whatever arrived before the failure goes along, so the caller can still read a partial
        // answer. After a size refusal the body is already empty.
        error.setAnswer(t.response.body, t.response.contentType(), t.response.reason);
        if (m_logger)
            m_logger({HttpLogEntry::Direction::Error, maskSecrets(error.message())});
        throw error;
    }

    if (m_logger) {
        QString text = QString::fromUtf8(t.response.httpVersion) + QLatin1Char(' ') + QString::number(t.response.status) +
                       QLatin1Char(' ') + QString::fromUtf8(t.response.reason) + QLatin1Char('\n');
        for (const auto &h : t.response.headers)
            text += QString::fromUtf8(h.first) + QStringLiteral(": ") + QString::fromUtf8(h.second) + QLatin1Char('\n');
        if (!t.response.body.isEmpty())
            text += QLatin1Char('\n') + bodyForLog(t.response.body);
        m_logger({HttpLogEntry::Direction::Response, maskSecrets(text)});
    }
    // Runs for any HTTP status but not for a failed transfer, which has thrown by now. It sees the
    // request as the before-send hook left it.
    if (m_afterReceive)
        m_afterReceive(request, t.response);
    // A member of a local variable is not moved on return by itself; without std::move the
    // response would be copied.
    return std::move(t.response);
}

void requireSuccess(const HttpResponse &response, const QString &url, QList<int> accepted)
{
    // `accepted` lists further statuses the caller can handle: with 404 in it, a missing document
    // returns normally while a 500 still throws.
    if (response.isSuccess() || accepted.contains(response.status))
        return;
    const QString shownUrl = maskSecrets(url);
    NetError error(NetError::Kind::HttpStatus,
                   QStringLiteral("Erro HTTP %1 %2 ao acessar %3").arg(response.status).arg(QString::fromUtf8(response.reason), shownUrl),
                   0, response.status, shownUrl);
    // The body goes with the error because services often explain the refusal there.
    error.setAnswer(response.body, response.contentType(), response.reason);
    throw error;
}

}
