// The range of TLS versions a client may use.

#include "platform/net/HttpClient.h"
#include "tests/support/net/TestServers.h"

#include <gtest/gtest.h>

#include <QFile>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace pdv::net;
using pdv::testnet::CannedResponse;
using pdv::testnet::TestCertificates;
using pdv::testnet::TestHttpServer;

namespace {

// Trusting the test CA keeps the certificate from being the cause of a failure, so a refused
// connection points to the versions.
HttpSettings trustingTestCa(TlsVersion minimum, TlsVersion maximum)
{
    HttpSettings s;
    s.caFile = TestCertificates::get().caCert;
    // Every case is answered or refused at once; a busy machine (load 55)
    // ran a handshake of the sanitized server past 10 s.
    s.totalTimeoutMs = 90000;
    s.connectTimeoutMs = 60000;
    s.tlsMin = minimum;
    s.tlsMax = maximum;
    return s;
}

// An HTTPS server that speaks TLS 1.2 at most (the shared test server goes
// up to 1.3), answering "ok" to every request; counts what it served.
class Tls12Server {
public:
    // The port is left at zero, so the system picks a free one and getsockname reads it back for
    // url(). Minimum and maximum are both TLS 1.2, so no other version is accepted.
    Tls12Server()
    {
        const TestCertificates &certs = TestCertificates::get();
        m_ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_set_min_proto_version(m_ctx, TLS1_2_VERSION);
        SSL_CTX_set_max_proto_version(m_ctx, TLS1_2_VERSION);
        SSL_CTX_use_certificate_file(m_ctx, QFile::encodeName(certs.serverCert).constData(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(m_ctx, QFile::encodeName(certs.serverKey).constData(), SSL_FILETYPE_PEM);
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        ::listen(m_fd, 8);
        // Started last, because serve() uses the context and the listening socket. A client that
        // connects before the first accept waits in the listen queue.
        m_thread = std::thread([this] { serve(); });
    }
    // The thread must be joined before the socket is closed and the context freed, since it uses
    // both. When idle it notices m_stop within about 50 ms; a connection in progress is finished
    // first.
    ~Tls12Server()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
        SSL_CTX_free(m_ctx);
    }
    QString url() const { return QStringLiteral("https://127.0.0.1:%1/").arg(m_port); }
    int served() const { return m_served; }

private:
    // Takes one connection at a time, handshake to close, so a connection's count is settled
    // before the next one is accepted.
    void serve()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            // A timeout or an error goes back to the loop's test of m_stop; a blocking accept
            // would keep the destructor waiting.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int conn = ::accept(m_fd, nullptr, nullptr);
            if (conn < 0)
                continue;
            // A busy machine may take seconds between handshake messages.
            timeval tv{30, 0};
            ::setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            SSL *ssl = SSL_new(m_ctx);
            SSL_set_fd(ssl, conn);
            // Returns 1 only for a completed handshake, so a client refused for its version gets
            // no answer and is not counted.
            if (SSL_accept(ssl) == 1) {
                QByteArray request;
                char buf[4096];
                // Reads up to the blank line that ends the headers, which is the whole of a GET.
                // It may come in several pieces.
                while (!request.contains("\r\n\r\n")) {
                    const int n = SSL_read(ssl, buf, sizeof buf);
                    if (n <= 0)
                        break;
                    request.append(buf, n);
                }
                const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
                // The size less one leaves out the literal's closing zero byte, which would go
                // beyond the Content-Length of 2.
                SSL_write(ssl, answer, int(sizeof answer - 1));
                ++m_served;
                SSL_shutdown(ssl);
            }
            // A failed handshake leaves entries in this thread's OpenSSL error queue; they must
            // not carry over to the next connection.
            ERR_clear_error();
            // SSL_set_fd does not hand over the socket, so freeing the session leaves it open and
            // it is closed separately.
            SSL_free(ssl);
            ::close(conn);
        }
    }

    SSL_CTX *m_ctx = nullptr;
    int m_fd = -1;
    quint16 m_port = 0;
    // Written on one thread and read on the other while both run, hence atomic, as is the counter
    // below.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_served{0};
    std::thread m_thread;
};

} // namespace

TEST(TlsVersion, RangesAgainstAServerOfTls12And13)
{
    TestHttpServer server(TestHttpServer::Options{.tls = true});
    server.on("", "/ws", CannedResponse::text("seguro"));
    using V = TlsVersion;
    const struct {
        V minimum, maximum;
        bool accepted;
    } cases[] = {
        {V::Tls1_3, V::Tls1_3, true},
        {V::Tls1_3, V::Default, true},
        {V::Tls1_2, V::Tls1_2, true},
        {V::Default, V::Default, true},
        {V::Tls1_0, V::Default, true},
        // The maximum is obeyed: nothing the server takes is left.
        {V::Default, V::Tls1_1, false},
        {V::Tls1_0, V::Tls1_1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.minimum) << "-" << int(c.maximum));
        // The server is shared by the cases, so the count starts again at zero; otherwise a
        // refused case would see the requests of those before it.
        server.clearRequests();
        HttpClient client(trustingTestCa(c.minimum, c.maximum));
        if (c.accepted) {
            EXPECT_EQ(client.get(server.url("/ws")).body, "seguro");
            EXPECT_TRUE(server.lastRequest().tls);
        } else {
            EXPECT_THROW(client.get(server.url("/ws")), NetError);
            EXPECT_EQ(server.requestCount(), 0);
        }
    }
}

TEST(TlsVersion, MinimumIsObeyedAgainstATls12Server)
{
    Tls12Server server;
    using V = TlsVersion;
    HttpClient byDefault(trustingTestCa(V::Default, V::Default));
    EXPECT_EQ(byDefault.get(server.url()).body, "ok");
    HttpClient exactly12(trustingTestCa(V::Tls1_2, V::Tls1_2));
    EXPECT_EQ(exactly12.get(server.url()).body, "ok");
    HttpClient only13(trustingTestCa(V::Tls1_3, V::Default));
    EXPECT_THROW(only13.get(server.url()), NetError);
    // The two accepted clients and not the third. Connections are served in turn, so both counts
    // are in by the time the third is refused.
    EXPECT_EQ(server.served(), 2);
}

TEST(TlsVersion, MinimumAboveMaximumIsAUsageError)
{
    TestHttpServer server(TestHttpServer::Options{.tls = true});
    server.on("", "/ws", CannedResponse::text("seguro"));
    // Built outside the try: the constructor takes the reversed range, and the error is expected
    // from the request.
    HttpClient client(trustingTestCa(TlsVersion::Tls1_3, TlsVersion::Tls1_2));
    try {
        client.get(server.url("/ws"));
        ADD_FAILURE() << "no NetError raised";
    } catch (const NetError &e) {
        EXPECT_EQ(e.kind(), NetError::Kind::Usage);
        EXPECT_EQ(e.message(), QStringLiteral("Versão mínima de TLS (TLS 1.3) maior que a máxima (TLS 1.2)."));
    }
    // The range is rejected before any request is made, so the server must have seen none.
    EXPECT_EQ(server.requestCount(), 0);
}
