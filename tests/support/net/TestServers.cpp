// Loopback HTTP(S) and SMTP servers over plain sockets and OpenSSL. Each
// server accepts in its own thread and serves each connection in another;
// every answer closes its connection.

#include "tests/support/net/TestServers.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace pdv::testnet {

namespace {

// ---- small helpers ----

QByteArray headerOf(const HeaderList &headers, const QByteArray &name)
{
    // The first match wins, whatever its case. An absent header and one with an empty value both
    // come back as an empty array, so callers can't tell them apart.
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

// Table-driven CRC-32, taking the low bit first, as the gzip trailer needs it. Empty input gives
// 0, since the start value and the final inversion cancel out.
quint32 crc32(const QByteArray &data)
{
    static quint32 table[256];
    static std::once_flag once;
    // Connections are served in parallel threads, so two gzip answers may need the table at the
    // same moment. call_once lets one fill it while the other waits for the finished table.
    std::call_once(once, [] {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    });
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data)
        crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// gzip from Qt's zlib stream: strip the 4-byte size prefix, the 2-byte zlib
// header and the 4-byte Adler trailer; wrap the raw deflate data in gzip.
QByteArray gzip(const QByteArray &data)
{
    const QByteArray z = qCompress(data, 6);
    const QByteArray deflated = z.mid(4 + 2, z.size() - 4 - 2 - 4);
    // The length is given because the header holds zero bytes: read as a C string it would stop
    // after the first three.
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    out += deflated;
    // Both trailer values describe the uncompressed data, not the deflated bytes. They go out low
    // byte first: a size of 300 (0x012C) is written as 2C 01 00 00.
    const quint32 crc = crc32(data);
    const quint32 size = quint32(data.size());
    for (int i = 0; i < 4; ++i)
        out += char((crc >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i)
        out += char((size >> (8 * i)) & 0xFF);
    return out;
}

QByteArray reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// verifyClient makes the server ask for a certificate and check it against the test CA;
// requireClient also fails the handshake when the client sends none. requireClient has no effect
// unless verifyClient is set.
SSL_CTX *makeServerContext(bool verifyClient, bool requireClient)
{
    const TestCertificates &certs = TestCertificates::get();
    SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx)
        throw std::runtime_error("SSL_CTX_new");
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate_file(ctx, QFile::encodeName(certs.serverCert).constData(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, QFile::encodeName(certs.serverKey).constData(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("certificado do servidor de teste");
    if (verifyClient) {
        SSL_CTX_load_verify_locations(ctx, QFile::encodeName(certs.caCert).constData(), nullptr);
        // These are the CA names sent to the client with the certificate request, which it may use
        // to pick a certificate. The check itself rests on the verify locations loaded above.
        SSL_CTX_set_client_CA_list(ctx, SSL_load_client_CA_file(QFile::encodeName(certs.caCert).constData()));
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | (requireClient ? SSL_VERIFY_FAIL_IF_NO_PEER_CERT : 0), nullptr);
    }
    return ctx;
}

// One accepted connection, plain or TLS.
class Conn {
public:
    // Takes ownership of the descriptor, which the destructor closes. The stop flag is kept by
    // reference, so the Listener that holds it must outlive the connection.
    Conn(int fd, const std::atomic<bool> &stopping) : m_fd(fd), m_stopping(stopping) {}
    ~Conn()
    {
        if (m_ssl) {
            SSL_shutdown(m_ssl);
            SSL_free(m_ssl);
        }
        ::close(m_fd);
    }

    // After false the caller has to leave the connection: m_ssl stays set, so isTls() would still
    // say true although no session exists.
    bool startTls(SSL_CTX *ctx)
    {
        m_ssl = SSL_new(ctx);
        SSL_set_fd(m_ssl, m_fd);
        if (SSL_accept(m_ssl) != 1) {
            ERR_clear_error();
            // Close gently: a reset would discard the alert before the client reads it.
            ::shutdown(m_fd, SHUT_WR);
            char buf[4096];
            // Discards what the client still sends until it closes, for at most 40 rounds of up to
            // 50 ms each, 2 s in all. A stopping server cuts the wait short.
            for (int waited = 0; waited < 2000 && !m_stopping; waited += 50) {
                pollfd p{m_fd, POLLIN, 0};
                const int r = ::poll(&p, 1, 50);
                if (r < 0 || (r > 0 && ::recv(m_fd, buf, sizeof buf, 0) <= 0))
                    break;
            }
            return false;
        }
        return true;
    }
    bool isTls() const { return m_ssl != nullptr; }
    // The client shut its end (closed the connection).
    bool peerClosed() const
    {
        // POLLRDHUP shows the close without reading, so bytes still waiting are left for fill().
        // The zero timeout makes this a question and not a wait. A client that shuts only its
        // sending side counts as closed too.
        pollfd p{m_fd, POLLRDHUP, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
    }
    SSL *ssl() const { return m_ssl; }

    // Empty for a plain connection and for a TLS client that sent no certificate.
    QString peerSubject() const
    {
        if (!m_ssl)
            return {};
        X509 *peer = SSL_get1_peer_certificate(m_ssl);
        if (!peer)
            return {};
        BIO *bio = BIO_new(BIO_s_mem());
        // Without ESC_MSB the bytes above 127 stay as UTF-8 and are not escaped as \XX, so
        // accented names read normally in the QString.
        X509_NAME_print_ex(bio, X509_get_subject_name(peer), 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
        char *data = nullptr;
        // The pointer leads into the BIO's own memory, so the text must be copied into the QString
        // before BIO_free.
        const long len = BIO_get_mem_data(bio, &data);
        QString subject = QString::fromUtf8(data, len);
        BIO_free(bio);
        X509_free(peer);
        return subject;
    }

    // Reads more bytes into the buffer; false at end or error.
    bool fill()
    {
        char buf[16384];
        for (;;) {
            if (m_stopping)
                return false;
            // Bytes OpenSSL has already decrypted no longer show on the socket. Polling while some
            // are pending could wait for data that the client has no reason to send.
            if (!m_ssl || SSL_pending(m_ssl) == 0) {
                pollfd p{m_fd, POLLIN, 0};
                // Waits in slices of 50 ms so that the stop flag is seen soon. There is no limit
                // for the client: a silent one holds the reader until it closes or the server
                // stops.
                const int r = ::poll(&p, 1, 50);
                if (r == 0)
                    continue;
                if (r < 0)
                    return false;
            }
            const int n = m_ssl ? SSL_read(m_ssl, buf, sizeof buf) : int(::recv(m_fd, buf, sizeof buf, 0));
            if (n <= 0) {
                if (m_ssl) {
                    const int err = SSL_get_error(m_ssl, n);
                    ERR_clear_error();
                    // WANT_READ means that no application data could be delivered yet, not that
                    // the connection ended, so the wait starts over.
                    if (err == SSL_ERROR_WANT_READ)
                        continue;
                }
                return false;
            }
            m_buffer.append(buf, n);
            return true;
        }
    }

    // Takes one line from the buffer without its LF or CRLF. Bytes after it stay buffered for the
    // next readLine() or readExact(), so a head and body arriving together are split correctly. On
    // false, `line` is left as it was.
    bool readLine(QByteArray &line)
    {
        for (;;) {
            const int nl = m_buffer.indexOf('\n');
            if (nl >= 0) {
                line = m_buffer.left(nl);
                if (line.endsWith('\r'))
                    line.chop(1);
                m_buffer.remove(0, nl + 1);
                return true;
            }
            // The size is checked only while the buffer holds no line end, so input without one
            // fails once it passes 1 MiB.
            if (m_buffer.size() > 1024 * 1024 || !fill())
                return false;
        }
    }

    // All or nothing: if the connection ends early, `out` is untouched and the bytes read so far
    // stay in the buffer. A length of 0 succeeds without reading.
    bool readExact(qsizetype n, QByteArray &out)
    {
        while (m_buffer.size() < n)
            if (!fill())
                return false;
        out = m_buffer.left(n);
        m_buffer.remove(0, n);
        return true;
    }

    bool write(const QByteArray &data)
    {
        qsizetype done = 0;
        while (done < data.size()) {
            // The socket may take only part of the data, so the loop goes on from `done`. Empty
            // data skips the loop and succeeds, which spares SSL_write a zero length.
            const int n = m_ssl ? SSL_write(m_ssl, data.constData() + done, int(data.size() - done))
                                : int(::send(m_fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL));
            if (n <= 0) {
                ERR_clear_error();
                return false;
            }
            done += n;
        }
        return true;
    }

    int fd() const { return m_fd; }

private:
    int m_fd;
    // Null while the connection is plain. Reading and writing choose their path by it, so STARTTLS
    // can switch a running connection to TLS.
    SSL *m_ssl = nullptr;
    QByteArray m_buffer;
    const std::atomic<bool> &m_stopping;
};

// Listening socket on 127.0.0.1, port chosen by the system, with an accept
// thread that hands each connection to `serve` in its own thread.
class Listener {
public:
    explicit Listener(std::function<void(Conn &)> serve)
        : m_serve(std::move(serve))
    {
        // A client that hangs up in the middle of an answer must not kill the test.
        signal(SIGPIPE, SIG_IGN);
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(m_fd, 64) != 0)
            throw std::runtime_error("servidor de teste: bind/listen");
        socklen_t len = sizeof addr;
        // Port 0 lets the system choose, so the real number is known only after bind and must be
        // read back here.
        getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // Started last, when the socket is listening and the members the loop uses exist. A client
        // may connect as soon as the constructor returns.
        m_thread = std::thread([this] { acceptLoop(); });
    }

    ~Listener() { stop(); }

    void stop()
    {
        // Only the first call does the work; later ones, such as the destructor's after an Impl
        // has stopped the listener, return at once.
        if (m_stopping.exchange(true))
            return;
        // The accept thread must end first. Otherwise it could add a connection after the lists
        // below were handled, and that worker would not be joined.
        m_thread.join();
        ::close(m_fd);
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(m_mutex);
            // Shuts the sockets down to wake threads blocked in a read or write, but doesn't close
            // them: each descriptor still belongs to its Conn.
            for (int fd : m_open)
                ::shutdown(fd, SHUT_RDWR);
            // The threads are moved out under the lock and joined without it, because each worker
            // takes m_mutex to remove its descriptor before it ends. Joining under the lock would
            // deadlock.
            workers.swap(m_workers);
        }
        // Ends running pauses. As the mutex was taken after the flag was set, a thread in pause()
        // has either seen the flag or is already waiting for this call.
        m_wake.notify_all();
        for (auto &w : workers)
            w.join();
    }

    quint16 port() const { return m_port; }
    const std::atomic<bool> &stopping() const { return m_stopping; }
    int openCount()
    {
        std::lock_guard lock(m_mutex);
        return int(m_open.size());
    }
    // Counts accepted TCP connections, including those whose TLS handshake fails later, and
    // doesn't go down when they close.
    int acceptedCount() const { return m_accepted; }

    // Sleeps, waking early when the server stops. False when stopping.
    bool pause(int ms)
    {
        std::unique_lock lock(m_mutex);
        return !m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping.load(); });
    }
    // The same while a client waits for its answer: false too once it gave
    // up (closed the connection), so the connection ends when it does.
    bool pause(int ms, const Conn &conn)
    {
        // Sleeps in slices of at most 50 ms and looks at the client before each: 120 ms becomes
        // about 50, 50 and 20. A client that gives up is thus noticed within roughly one slice.
        const QDeadlineTimer fim(ms);
        while (!fim.hasExpired()) {
            if (conn.peerClosed() || !pause(int(std::min<qint64>(50, fim.remainingTime()))))
                return false;
        }
        return true;
    }

private:
    void acceptLoop()
    {
        while (!m_stopping) {
            pollfd p{m_fd, POLLIN, 0};
            // The timeout brings the loop back to the stop flag, so stop() waits about 50 ms at
            // most for an idle accept thread.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::lock_guard lock(m_mutex);
            // Entered before the worker starts, so the worker's erase always finds it, however
            // fast the connection ends.
            m_open.insert(fd);
            ++m_accepted;
            m_workers.emplace_back([this, fd] {
                {
                    Conn conn(fd, m_stopping);
                    // An exception leaving a thread would end the whole test program. Here it ends
                    // just this connection, and the client sees it close.
                    try {
                        m_serve(conn);
                    } catch (...) {
                    }
                    // Declared after conn, so the lock is released before conn closes the
                    // descriptor. The number therefore leaves m_open while still in use here, and
                    // stop() can't shut down a later connection that was given the same number.
                    std::lock_guard lock(m_mutex);
                    m_open.erase(fd);
                }
            });
        }
    }

    std::function<void(Conn &)> m_serve;
    int m_fd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    // Guards m_open and m_workers, and is the mutex that pause() waits with on m_wake.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::set<int> m_open;
    std::atomic<int> m_accepted{0};
    // Finished threads stay here until stop() joins them.
    std::vector<std::thread> m_workers;
};

} // namespace

// ---- canned answers ----

QByteArray RecordedRequest::header(const QByteArray &name) const { return headerOf(headers, name); }

CannedResponse CannedResponse::text(const QByteArray &body, int status)
{
    CannedResponse r;
    r.body = body;
    r.status = status;
    return r;
}

CannedResponse CannedResponse::json(const QByteArray &body, int status)
{
    CannedResponse r = text(body, status);
    r.contentType = "application/json; charset=utf-8";
    return r;
}

// ---- HTTP server ----

struct TestHttpServer::Impl {
    Options options;
    SSL_CTX *ctx = nullptr;
    // Guards routes, fallback and requests, which the test's thread and the connection threads
    // share.
    mutable std::mutex mutex;
    std::map<QPair<QByteArray, QByteArray>, RequestHandler> routes; // (METHOD or "", path)
    RequestHandler fallback;
    QList<RecordedRequest> requests;
    std::atomic<int> failedHandshakes{0};
    std::unique_ptr<Listener> listener;

    ~Impl()
    {
        // The connections end while they can still reach the listener
        // (reset() clears the pointer before the listener is destroyed).
        if (listener)
            listener->stop();
        listener.reset();
        // Freed only after the listener is gone, because connection threads create their sessions
        // from it.
        if (ctx)
            SSL_CTX_free(ctx);
    }

    // A route for the exact method wins over one for any method, and the fallback comes last. The
    // handler is returned as a copy, so it runs without the lock and may itself call on() or
    // requests().
    RequestHandler find(const QByteArray &method, const QByteArray &path)
    {
        std::lock_guard lock(mutex);
        auto it = routes.find({method, path});
        if (it != routes.end())
            return it->second;
        it = routes.find({QByteArray(), path});
        if (it != routes.end())
            return it->second;
        return fallback;
    }

    // Answers one request per connection: handshake, head, body, record, handler, answer. A
    // request that breaks off in its body is neither recorded nor answered.
    void serve(Conn &conn)
    {
        if (options.tls && !conn.startTls(ctx)) {
            ++failedHandshakes;
            return;
        }
        QByteArray line;
        if (!conn.readLine(line) || line.isEmpty())
            return;
        RecordedRequest req;
        req.tls = conn.isTls();
        req.clientCertSubject = conn.peerSubject();
        const QList<QByteArray> parts = line.split(' ');
        req.method = parts.value(0);
        req.target = parts.value(1);
        // "/a?x=1" gives path "/a" and query "x=1". Routes are looked up by path alone, so the
        // query doesn't affect which handler answers.
        const int q = req.target.indexOf('?');
        req.path = q < 0 ? req.target : req.target.left(q);
        req.query = q < 0 ? QByteArray() : req.target.mid(q + 1);
        while (conn.readLine(line) && !line.isEmpty()) {
            req.rawHeaderLines.append(line);
            const int colon = line.indexOf(':');
            // A line without a name before the colon is left out of headers but remains in
            // rawHeaderLines.
            if (colon > 0)
                req.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // Must go out before the body is read: a client that sent Expect may hold the body back
        // until it sees this.
        if (req.header("Expect").toLower() == "100-continue")
            conn.write("HTTP/1.1 100 Continue\r\n\r\n");
        if (req.header("Transfer-Encoding").toLower().contains("chunked")) {
            for (;;) {
                if (!conn.readLine(line))
                    return;
                bool ok = false;
                // The size is hexadecimal and may carry an extension after ";": "1a;x=1" means 26
                // bytes.
                const qsizetype size = line.split(';').value(0).trimmed().toLongLong(&ok, 16);
                if (!ok)
                    return;
                QByteArray chunk;
                if (size == 0) {
                    // The zero chunk ends the body. Trailer lines up to the empty line are read
                    // and dropped.
                    while (conn.readLine(line) && !line.isEmpty()) {
                    }
                    break;
                }
                // The extra readLine() consumes the line end after the chunk's data, which would
                // otherwise be taken for the next size.
                if (!conn.readExact(size, chunk) || !conn.readLine(line))
                    return;
                req.body += chunk;
            }
        } else {
            // A missing or unreadable length converts to 0, which means no body.
            const qsizetype length = req.header("Content-Length").toLongLong();
            if (length > 0 && !conn.readExact(length, req.body))
                return;
        }
        {
            // Recorded before the handler and any delay, so a test finds the request even when the
            // answer is late or dropped.
            std::lock_guard lock(mutex);
            requests.append(req);
        }

        const RequestHandler handler = find(req.method, req.path);
        CannedResponse r;
        if (handler)
            r = handler(req);
        else
            r = CannedResponse::text("nada aqui: " + req.path, 404);
        if (r.delayMs > 0 && !listener->pause(r.delayMs, conn))
            return;
        if (r.dropConnection)
            return;
        // A redirect needs a 3xx status: 200 with a target becomes 302, while an explicit 307 is
        // kept.
        if (!r.redirectTo.isEmpty() && (r.status < 300 || r.status > 399))
            r.status = 302;
        QByteArray body = r.gzip ? gzip(r.body) : r.body;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + " " +
                          (r.reason.isEmpty() ? reasonFor(r.status) : r.reason) + "\r\n";
        // A Content-Type among the response's own headers takes precedence, so the head doesn't
        // carry two.
        if (!r.contentType.isEmpty() && headerOf(r.headers, "Content-Type").isEmpty())
            head += "Content-Type: " + r.contentType + "\r\n";
        if (r.gzip)
            head += "Content-Encoding: gzip\r\n";
        if (!r.redirectTo.isEmpty())
            head += "Location: " + r.redirectTo + "\r\n";
        for (const auto &h : r.headers)
            head += h.first + ": " + h.second + "\r\n";
        // Taken before HEAD or truncateAfter shortens the body. With 100 bytes cut after 40, the
        // client is promised 100 and receives 40, which is how a broken transfer is simulated. A
        // negative truncateAfter means no cut.
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        if (req.method == "HEAD")
            body.clear();
        if (r.truncateAfter >= 0)
            body.truncate(r.truncateAfter);
        if (!conn.write(head))
            return;
        if (r.chunkSize > 0) {
            // Splits the writes only; this isn't chunked encoding. Ten bytes in pieces of 4 go out
            // as 4, 4 and 2, with a pause after the first two pieces.
            for (qsizetype i = 0; i < body.size(); i += r.chunkSize) {
                if (!conn.write(body.mid(i, r.chunkSize)))
                    return;
                if (r.chunkDelayMs > 0 && i + r.chunkSize < body.size() && !listener->pause(r.chunkDelayMs))
                    return;
            }
        } else if (!conn.write(body)) {
            return;
        }
        // Let the client read everything before the connection goes.
        ::shutdown(conn.fd(), SHUT_WR);
        QByteArray rest;
        // Waits for the client to close, or for 1 MiB of leftover input; the result doesn't
        // matter.
        conn.readExact(1 << 20, rest);
    }
};

TestHttpServer::TestHttpServer() : TestHttpServer(Options{}) {}

TestHttpServer::TestHttpServer(Options options)
    : d(std::make_unique<Impl>())
{
    d->options = options;
    // The context must exist before the listener, which may serve a connection at once. Either
    // certificate option makes the server ask; only requireClientCert refuses a client without
    // one.
    if (options.tls)
        d->ctx = makeServerContext(options.requireClientCert || options.requestClientCert, options.requireClientCert);
    d->listener = std::make_unique<Listener>([impl = d.get()](Conn &conn) { impl->serve(conn); });
}

TestHttpServer::~TestHttpServer() = default;

quint16 TestHttpServer::port() const { return d->listener->port(); }

QString TestHttpServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(d->options.tls ? QStringLiteral("https") : QStringLiteral("http")).arg(port());
}

void TestHttpServer::on(const QByteArray &method, const QByteArray &path, const CannedResponse &response)
{
    on(method, path, RequestHandler([response](const RecordedRequest &) { return response; }));
}

void TestHttpServer::on(const QByteArray &method, const QByteArray &path, RequestHandler handler)
{
    std::lock_guard lock(d->mutex);
    // Replaces an earlier handler for the same pair. The stored method is upper case and the
    // request's is compared as sent; an empty method matches any.
    d->routes[{method.toUpper(), path}] = std::move(handler);
}

void TestHttpServer::setFallback(RequestHandler handler)
{
    std::lock_guard lock(d->mutex);
    d->fallback = std::move(handler);
}

QList<RecordedRequest> TestHttpServer::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->requests;
}

// The request recorded last, or an empty record when there is none.
RecordedRequest TestHttpServer::lastRequest() const
{
    std::lock_guard lock(d->mutex);
    return d->requests.isEmpty() ? RecordedRequest() : d->requests.last();
}

int TestHttpServer::requestCount() const
{
    std::lock_guard lock(d->mutex);
    return int(d->requests.size());
}

// Empties the recorded requests only; routes and the handshake and connection counters are kept.
void TestHttpServer::clearRequests()
{
    std::lock_guard lock(d->mutex);
    d->requests.clear();
}

int TestHttpServer::failedHandshakes() const { return d->failedHandshakes; }

int TestHttpServer::conexoesAbertas() const { return d->listener->openCount(); }

int TestHttpServer::conexoes() const { return d->listener->acceptedCount(); }

// ---- SMTP sink ----

struct TestSmtpServer::Impl {
    Options options;
    SSL_CTX *ctx = nullptr;
    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    QList<ReceivedMail> messages;
    std::atomic<int> silencios{0};
    std::unique_ptr<Listener> listener;

    ~Impl()
    {
        // The connections end while they can still reach the listener
        // (reset() clears the pointer before the listener is destroyed).
        if (listener)
            listener->stop();
        listener.reset();
        if (ctx)
            SSL_CTX_free(ctx);
    }

    void serve(Conn &conn)
    {
        using S = Options::Security;
        // Until the client gives up (or the server stops).
        auto cala = [&] {
            // Counted on entry, so a test can tell that the server has gone silent while the
            // client is still waiting.
            ++silencios;
            QByteArray ignorada;
            while (conn.readLine(ignorada)) {
            }
        };
        // Comes before any handshake or greeting, so a TLS client waits in its handshake.
        if (options.calado) {
            cala();
            return;
        }
        if (options.security == S::Tls && !conn.startTls(ctx))
            return;
        auto reply = [&](const QByteArray &text) { return conn.write(text + "\r\n"); };
        if (!reply("220 localhost ESMTP sink de teste"))
            return;
        // Lives as long as the connection: a login applies to every later message on it, while
        // sender and recipients change with each MAIL.
        ReceivedMail mail;
        bool authed = false;
        QByteArray line;
        auto readAuthLine = [&](QByteArray &out) { return conn.readLine(out); };
        while (conn.readLine(line)) {
            const QByteArray upper = line.toUpper();
            const QByteArray verb = upper.split(' ').value(0);
            // The verb was upper-cased, so the option must be too, for example "MAIL". The value
            // "." is handled at the end of DATA instead.
            if (!options.caladoDepoisDe.isEmpty() && verb == options.caladoDepoisDe) {
                cala();
                return;
            }
            if (verb == "EHLO" || verb == "HELO") {
                // "250-" marks a reply that continues and "250 " its last line. STARTTLS is
                // offered only until the connection is encrypted.
                QByteArray text = "250-localhost\r\n";
                if (options.security == S::StartTls && !conn.isTls())
                    text += "250-STARTTLS\r\n";
                text += "250-AUTH " + options.authMechanisms.join(' ') + "\r\n";
                text += "250 8BITMIME";
                reply(text);
            } else if (verb == "STARTTLS" && options.security == S::StartTls && !conn.isTls()) {
                // This reply must leave in plain text before the handshake, since the client waits
                // for it to begin TLS.
                reply("220 2.0.0 pronto");
                if (!conn.startTls(ctx))
                    return;
            } else if (verb == "AUTH") {
                // Split from the original line, not the upper-cased copy, because base64
                // distinguishes case.
                const QList<QByteArray> words = line.split(' ');
                const QByteArray mech = words.value(1).toUpper();
                QByteArray user, password;
                if (mech == "PLAIN") {
                    QByteArray b64 = words.value(2);
                    if (b64.isEmpty()) {
                        reply("334 ");
                        if (!readAuthLine(b64))
                            return;
                    }
                    // The decoded text is three fields divided by zero bytes; the first, an
                    // optional authorization identity, is ignored. Missing fields read as empty.
                    const QList<QByteArray> fields = QByteArray::fromBase64(b64).split('\0');
                    user = fields.value(1);
                    password = fields.value(2);
                } else if (mech == "LOGIN") {
                    QByteArray b64 = words.value(2);
                    if (b64.isEmpty()) {
                        reply("334 VXNlcm5hbWU6");
                        if (!readAuthLine(b64))
                            return;
                    }
                    user = QByteArray::fromBase64(b64);
                    reply("334 UGFzc3dvcmQ6");
                    if (!readAuthLine(b64))
                        return;
                    password = QByteArray::fromBase64(b64);
                } else {
                    reply("504 5.5.4 mecanismo desconhecido");
                    continue;
                }
                if (user == options.user && password == options.password) {
                    authed = true;
                    mail.authUser = user;
                    mail.authPassword = password;
                    mail.authMechanism = mech;
                    reply("235 2.7.0 autenticado");
                } else {
                    reply("535 5.7.8 usuario ou senha invalidos");
                }
            } else if (verb == "MAIL") {
                if (options.requireAuth && !authed) {
                    reply("530 5.7.0 autenticacao obrigatoria");
                    continue;
                }
                const int lt = line.indexOf('<'), gt = line.indexOf('>');
                // "MAIL FROM:<a@b> SIZE=10" gives "a@b"; "<>" or missing brackets give an empty
                // sender. Clearing the recipients starts a new envelope.
                mail.from = lt >= 0 && gt > lt ? line.mid(lt + 1, gt - lt - 1) : QByteArray();
                mail.recipients.clear();
                reply("250 2.1.0 ok");
            } else if (verb == "RCPT") {
                const int lt = line.indexOf('<'), gt = line.indexOf('>');
                const QByteArray to = lt >= 0 && gt > lt ? line.mid(lt + 1, gt - lt - 1) : QByteArray();
                // Lets a test provoke a refused recipient by address. Those already accepted stay
                // in the envelope, so partial refusal can be tested too.
                if (to.startsWith("recusado@")) {
                    reply("550 5.1.1 destinatario inexistente");
                    continue;
                }
                mail.recipients.append(to);
                reply("250 2.1.5 ok");
            } else if (verb == "DATA") {
                reply("354 envie a mensagem");
                QByteArray data;
                bool complete = false;
                while (conn.readLine(line)) {
                    if (line == ".") {
                        complete = true;
                        break;
                    }
                    // SMTP clients double a leading dot so that text can't look like the end mark:
                    // "..x" is stored as ".x".
                    if (line.startsWith('.'))
                        line.remove(0, 1);
                    data += line + "\r\n";
                }
                // The client left before the final dot, so the incomplete message isn't recorded.
                if (!complete)
                    return;
                // Falls silent with the whole message received but neither recorded nor confirmed.
                if (options.caladoDepoisDe == ".") {
                    cala();
                    return;
                }
                mail.data = data;
                mail.tls = conn.isTls();
                {
                    // Recorded before the 250 reply, so a client that was told of success finds
                    // its message in messages().
                    std::lock_guard lock(mutex);
                    messages.append(mail);
                }
                arrived.notify_all();
                reply("250 2.0.0 recebida");
            } else if (verb == "RSET") {
                mail.from.clear();
                mail.recipients.clear();
                reply("250 ok");
            } else if (verb == "NOOP") {
                reply("250 ok");
            } else if (verb == "QUIT") {
                reply("221 ate logo");
                return;
            } else {
                reply("502 5.5.2 comando desconhecido");
            }
        }
    }
};

TestSmtpServer::TestSmtpServer() : TestSmtpServer(Options{}) {}

TestSmtpServer::TestSmtpServer(Options options)
    : d(std::make_unique<Impl>())
{
    d->options = options;
    // Needed for both TLS modes; no client certificate is asked for in either.
    if (options.security != Options::Security::None)
        d->ctx = makeServerContext(false, false);
    d->listener = std::make_unique<Listener>([impl = d.get()](Conn &conn) { impl->serve(conn); });
}

TestSmtpServer::~TestSmtpServer() = default;

quint16 TestSmtpServer::port() const { return d->listener->port(); }

int TestSmtpServer::conexoesAbertas() const { return d->listener->openCount(); }

int TestSmtpServer::conexoes() const { return d->listener->acceptedCount(); }

int TestSmtpServer::silencios() const { return d->silencios; }

QList<ReceivedMail> TestSmtpServer::messages() const
{
    std::lock_guard lock(d->mutex);
    return d->messages;
}

// `count` is the total since the server started, not the number of new messages. Returns true at
// once if that many are already there, and false if the time runs out first.
bool TestSmtpServer::waitForMessages(int count, int timeoutMs) const
{
    std::unique_lock lock(d->mutex);
    return d->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return d->messages.size() >= count; });
}

}
