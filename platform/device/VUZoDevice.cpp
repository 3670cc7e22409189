/*
 * Drives a serial port through termios and poll, with time-outs on sending and receiving. Ativar
 * opens the node the port name resolves to and has configurar apply the stored settings; sending
 * and reading throw unless the port is open. Received bytes pass through receber into m_buf, and
 * the read methods take their results from there, so what one read leaves over is served to the
 * next. Desativar, also run by the destructor, closes the port and discards that buffer.
 */
#include "platform/device/VUZoDevice.h"

#include "platform/device/PortNames.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

// Bytes gathered by one packet read before it stops waiting for a gap: a
// scale that streams without pause must not hold the reader forever.
constexpr qsizetype kMaxPacote = 256;

// Zero tells the callers that the deadline has passed. The steady clock keeps the wait unaffected
// by changes to the system time.
int restanteMs(Clock::time_point limite)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Clock::now()).count();
    return ms > 0 ? int(ms) : 0;
}

// B0 marks a speed that is not supported. configurar must refuse it, because to termios B0 means
// hanging up the line.
speed_t velocidade(int baud)
{
    switch (baud) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B0;
    }
}

// Reads errno, so it must run before another system call can overwrite it.
QString erroSistema() { return QString::fromLocal8Bit(std::strerror(errno)); }
}

TVUZoDevice::TVUZoDevice() { SetDefaultValues(); }

TVUZoDevice::~TVUZoDevice() { Desativar(); }

void TVUZoDevice::SetDefaultValues()
{
    m_baud = 9600;
    m_data = 8;
    m_parity = TVUZoSerialParity::pNone;
    m_stop = TVUZoSerialStop::s1;
    m_handShake = TVUZoHandShake::hsNenhum;
    m_hardFlow = false;
    m_softFlow = false;
}

QString TVUZoDevice::Dispositivo() const { return portas::ResolverPorta(m_porta); }

void TVUZoDevice::Ativar()
{
    // On an open port this does nothing, so settings changed since then take effect only after
    // Desativar and a new Ativar.
    if (m_fd >= 0)
        return;
    const QString disp = Dispositivo();
    if (disp.isEmpty())
        throw EVUZoDeviceException("Porta serial não informada");
    const QByteArray caminho = disp.toLocal8Bit();
    // O_NONBLOCK keeps open from waiting for a carrier and makes read and write return at once,
    // which the poll loops rely on. O_NOCTTY stops the port from becoming the controlling terminal
    // of the process, and O_CLOEXEC keeps the descriptor out of programs it starts.
    const int fd = ::open(caminho.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw EVUZoDeviceException(QStringLiteral("Erro ao abrir a porta %1 (%2): %3")
                                       .arg(m_porta, disp, erroSistema())
                                       .toStdString());
    // Stored before configurar, which works on m_fd. If that throws, the descriptor is closed and
    // m_fd returns to -1, so the object counts as closed and Ativar can be tried again.
    m_fd = fd;
    try {
        configurar();
    } catch (...) {
        ::close(m_fd);
        m_fd = -1;
        throw;
    }
    m_buf.clear();
}

// Starts from the attributes the port has now, switches to raw mode (no echo, line editing or
// character translation) and then lays the settings over it. tcgetattr fails on a node that is not
// a terminal, which catches a wrong path early.
void TVUZoDevice::configurar()
{
    termios t {};
    if (::tcgetattr(m_fd, &t) != 0)
        throw EVUZoDeviceException(QStringLiteral("A porta %1 não é uma porta serial: %2")
                                       .arg(m_porta, erroSistema())
                                       .toStdString());
    ::cfmakeraw(&t);
    const speed_t v = velocidade(m_baud);
    if (v == B0)
        throw EVUZoDeviceException(QStringLiteral("Velocidade não suportada na porta %1: %2")
                                       .arg(m_porta)
                                       .arg(m_baud)
                                       .toStdString());
    ::cfsetispeed(&t, v);
    ::cfsetospeed(&t, v);
    // The fields are cleared before bits are added. cfmakeraw leaves 8 data bits set, and OR-ing
    // CS7 onto that would still mean 8.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    switch (m_data) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    case 8: t.c_cflag |= CS8; break;
    default:
        throw EVUZoDeviceException(QStringLiteral("Bits de dados inválidos na porta %1: %2")
                                       .arg(m_porta)
                                       .arg(m_data)
                                       .toStdString());
    }
    switch (m_parity) {
    case TVUZoSerialParity::pNone: break;
    case TVUZoSerialParity::pOdd: t.c_cflag |= PARENB | PARODD; break;
    case TVUZoSerialParity::pEven: t.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant: with PARODD it is always 1 (mark), without it always 0
    // (space).
    case TVUZoSerialParity::pMark: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case TVUZoSerialParity::pSpace: t.c_cflag |= PARENB | CMSPAR; break;
    }
    // termios has no 1.5 stop bits; two is the nearest a receiver accepts.
    if (m_stop != TVUZoSerialStop::s1)
        t.c_cflag |= CSTOPB;
    // CLOCAL ignores the modem status lines, so a cable without carrier detect works; CREAD
    // enables the receiver.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (m_softFlow || m_handShake == TVUZoHandShake::hsXON_XOFF)
        t.c_iflag |= IXON | IXOFF;
    if (m_hardFlow || m_handShake == TVUZoHandShake::hsRTS_CTS)
        t.c_cflag |= CRTSCTS;
    // With both at zero, read returns immediately with whatever is there. Waiting is left to poll,
    // and receber takes a result of 0 as nothing more to read.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(m_fd, TCSANOW, &t) != 0)
        throw EVUZoDeviceException(QStringLiteral("Erro ao configurar a porta %1: %2")
                                       .arg(m_porta, erroSistema())
                                       .toStdString());
    if (m_handShake == TVUZoHandShake::hsDTR_DSR) {
        int linhas = TIOCM_DTR;
        ::ioctl(m_fd, TIOCMBIS, &linhas);   // not every device has modem lines
    }
}

void TVUZoDevice::Desativar()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    m_buf.clear();
}

void TVUZoDevice::exigeAtivo() const
{
    if (m_fd < 0)
        throw EVUZoDeviceException(QStringLiteral("Porta %1 não está aberta").arg(m_porta).toStdString());
}

// Drops the bytes already in m_buf and both kernel queues, including output not yet transmitted.
// On a closed port only the buffer is emptied.
void TVUZoDevice::Limpar()
{
    m_buf.clear();
    if (m_fd >= 0)
        ::tcflush(m_fd, TCIOFLUSH);
}

// One deadline covers the whole message, however many partial writes it takes. Returning means the
// kernel has accepted the bytes, not that the device has received them; after a time-out, part of
// the message may already have gone out.
void TVUZoDevice::EnviaString(const QByteArray &bytes)
{
    exigeAtivo();
    qsizetype enviados = 0;
    const auto limite = Clock::now() + std::chrono::milliseconds(m_timeOutMs > 0 ? m_timeOutMs : 1000);
    while (enviados < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + enviados, size_t(bytes.size() - enviados));
        if (n > 0) {
            enviados += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            throw EVUZoDeviceException(QStringLiteral("Erro ao enviar dados pela porta %1: %2")
                                           .arg(m_porta, erroSistema())
                                           .toStdString());
        // Reached when the output queue is full: poll waits for room, at most until the deadline,
        // and the write is tried again.
        const int ms = restanteMs(limite);
        if (ms == 0)
            throw EVUZoDeviceTimeOut(QStringLiteral("Tempo esgotado ao enviar dados pela porta %1")
                                         .arg(m_porta)
                                         .toStdString());
        pollfd p {m_fd, POLLOUT, 0};
        ::poll(&p, 1, ms);
    }
}

// Waits up to ms for input, then reads until the port has nothing more, appending to m_buf.
// Returns true only when bytes were added; a time-out is false, not an exception.
bool TVUZoDevice::receber(int ms)
{
    pollfd p {m_fd, POLLIN, 0};
    int r;
    do {
        // poll takes a negative time-out as waiting forever, so it is turned into 0.
        r = ::poll(&p, 1, ms < 0 ? 0 : ms);
    } while (r < 0 && errno == EINTR);
    if (r <= 0)
        return false;
    bool algum = false;
    char bloco[512];
    for (;;) {
        const ssize_t n = ::read(m_fd, bloco, sizeof bloco);
        if (n > 0) {
            m_buf.append(bloco, n);
            algum = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || errno == EAGAIN)
            break;
        throw EVUZoDeviceException(QStringLiteral("Erro de leitura na porta %1: %2")
                                       .arg(m_porta, erroSistema())
                                       .toStdString());
    }
    return algum;
}

// Counts what is buffered here plus what the kernel still holds, without consuming either.
int TVUZoDevice::BytesParaLer()
{
    if (m_fd < 0)
        return int(m_buf.size());
    int n = 0;
    if (::ioctl(m_fd, FIONREAD, &n) != 0)
        n = 0;
    return int(m_buf.size()) + n;
}

// Reads in one of three ways: a fixed count when count is positive, else up to the terminator when
// one is given, else a packet ended by a pause. On a time-out the bytes gathered so far stay in
// m_buf for the next call.
QByteArray TVUZoDevice::LeString(int timeOutMs, int count, const QByteArray &terminador)
{
    exigeAtivo();
    const int total = timeOutMs > 0 ? timeOutMs : m_timeOutMs;
    const auto limite = Clock::now() + std::chrono::milliseconds(total);
    const auto tempoEsgotado = [&] {
        return EVUZoDeviceTimeOut(QStringLiteral("Tempo esgotado aguardando dados da porta %1").arg(m_porta).toStdString());
    };

    if (count > 0) {
        while (m_buf.size() < count) {
            const int ms = restanteMs(limite);
            // Even at the deadline the port is polled once more with no wait, and the exception
            // comes only if that brings nothing.
            if (!receber(ms) && ms == 0)
                throw tempoEsgotado();
        }
        const QByteArray r = m_buf.left(count);
        m_buf.remove(0, count);
        return r;
    }
    if (!terminador.isEmpty()) {
        qsizetype pos;
        // The whole buffer is searched each time, so a terminator split between two arrivals is
        // still found. It is removed but not returned: "12\r\nAB" read up to "\r\n" gives "12" and
        // leaves "AB".
        while ((pos = m_buf.indexOf(terminador)) < 0) {
            const int ms = restanteMs(limite);
            if (!receber(ms) && ms == 0)
                throw tempoEsgotado();
        }
        const QByteArray r = m_buf.left(pos);
        m_buf.remove(0, pos + terminador.size());
        return r;
    }
    // Packet: what waits, else the first bytes within the time-out; then
    // whatever follows without a pause.
    receber(0);
    while (m_buf.isEmpty()) {
        const int ms = restanteMs(limite);
        if (!receber(ms) && ms == 0)
            throw tempoEsgotado();
    }
    while (m_gapMs > 0 && m_buf.size() < kMaxPacote) {
        // The pause is cut to the time left: with a gap of 20 ms and 15 ms remaining, it waits 15.
        // Silence, the deadline or the size limit ends the packet normally, without an exception.
        const int ms = std::min(m_gapMs, restanteMs(limite));
        if (ms <= 0 || !receber(ms))
            break;
    }
    QByteArray r;
    r.swap(m_buf);
    return r;
}

// Takes what has arrived, waiting up to esperaMs only when there is nothing yet. Unlike LeString
// it returns an empty array when the time runs out.
QByteArray TVUZoDevice::LeDisponivel(int esperaMs)
{
    exigeAtivo();
    receber(0);
    if (m_buf.isEmpty() && esperaMs > 0) {
        const auto limite = Clock::now() + std::chrono::milliseconds(esperaMs);
        while (m_buf.isEmpty()) {
            const int ms = restanteMs(limite);
            if (!receber(ms) && ms == 0)
                break;
        }
    }
    QByteArray r;
    r.swap(m_buf);
    return r;
}

QString TVUZoDevice::DeviceToString() const
{
    // The enum values index these tables directly, so the tables must keep the order of the
    // enumerators. The text has the form "9600,8,N,1 HANDSHAKE=Nenhum".
    static const char *paridade[] = {"N", "O", "E", "M", "S"};
    static const char *parada[] = {"1", "1.5", "2"};
    static const char *handShake[] = {"Nenhum", "XON/XOFF", "RTS/CTS", "DTR/DSR"};
    QString s = QStringLiteral("%1,%2,%3,%4")
                    .arg(m_baud)
                    .arg(m_data)
                    .arg(QLatin1String(paridade[int(m_parity)]), QLatin1String(parada[int(m_stop)]));
    s += QStringLiteral(" HANDSHAKE=") + QLatin1String(handShake[int(m_handShake)]);
    if (m_hardFlow)
        s += QStringLiteral(" HARDFLOW");
    if (m_softFlow)
        s += QStringLiteral(" SOFTFLOW");
    return s;
}
