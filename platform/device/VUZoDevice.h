#pragma once
// Serial port over termios, with the operations the scale drivers use.
// Reads go through our own buffer, so a terminated read leaves whatever came
// after the terminator for the next read.

#include <QByteArray>
#include <QString>
#include <stdexcept>

class EVUZoDeviceException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Nothing (or not all that was asked for) arrived within the time-out.
class EVUZoDeviceTimeOut : public EVUZoDeviceException {
public:
    using EVUZoDeviceException::EVUZoDeviceException;
};

enum class TVUZoSerialParity { pNone, pOdd, pEven, pMark, pSpace };
enum class TVUZoSerialStop { s1, s1eMeio, s2 };
enum class TVUZoHandShake { hsNenhum, hsXON_XOFF, hsRTS_CTS, hsDTR_DSR };

class TVUZoDevice {
public:
    TVUZoDevice();
    ~TVUZoDevice();
    TVUZoDevice(const TVUZoDevice &) = delete;
    TVUZoDevice &operator=(const TVUZoDevice &) = delete;

    // 9600 baud, 8 data bits, no parity, 1 stop bit, no handshake, no flow control.
    void SetDefaultValues();

    // Settings; changes to an open port take effect at the next Ativar.
    QString Porta() const { return m_porta; }
    void setPorta(const QString &porta) { m_porta = porta; }
    int Baud() const { return m_baud; }
    void setBaud(int baud) { m_baud = baud; }
    int Data() const { return m_data; }
    void setData(int bits) { m_data = bits; }
    TVUZoSerialParity Parity() const { return m_parity; }
    void setParity(TVUZoSerialParity p) { m_parity = p; }
    TVUZoSerialStop Stop() const { return m_stop; }
    void setStop(TVUZoSerialStop s) { m_stop = s; }
    TVUZoHandShake HandShake() const { return m_handShake; }
    void setHandShake(TVUZoHandShake h) { m_handShake = h; }
    bool HardFlow() const { return m_hardFlow; }
    void setHardFlow(bool on) { m_hardFlow = on; }
    bool SoftFlow() const { return m_softFlow; }
    void setSoftFlow(bool on) { m_softFlow = on; }
    // The port's own time-out, used by reads given 0 or less.
    int TimeOut() const { return m_timeOutMs / 1000; }   // seconds
    void setTimeOut(int segundos) { m_timeOutMs = segundos * 1000; }
    int TimeOutMs() const { return m_timeOutMs; }
    void setTimeOutMs(int ms) { m_timeOutMs = ms; }
    // A packet read keeps collecting while further bytes follow within this
    // gap, so a frame the line delivers in pieces comes back whole.
    int IntervaloEntreBytes() const { return m_gapMs; }
    void setIntervaloEntreBytes(int ms) { m_gapMs = ms; }

    // The device node that `Porta` maps to (see PortNames.h).
    QString Dispositivo() const;

    bool Ativo() const { return m_fd >= 0; }
    void setAtivo(bool on) { on ? Ativar() : Desativar(); }
    // Opens the port; raises EVUZoDeviceException with a Portuguese message.
    void Ativar();
    void Desativar();

    // Discards what waits in the input and output buffers.
    void Limpar();
    void EnviaString(const QByteArray &bytes);
    // count > 0: exactly that many bytes; terminator not empty: the bytes
    // before it (the terminator is consumed, what follows stays buffered);
    // neither: what is waiting, or what arrives first within the time-out.
    // Raises EVUZoDeviceTimeOut when the time-out passes first.
    QByteArray LeString(int timeOutMs = 0, int count = 0, const QByteArray &terminador = {});
    // Everything waiting now; when nothing waits, what arrives first within
    // esperaMs. Empty when nothing came; never raises on a time-out.
    QByteArray LeDisponivel(int esperaMs = 0);
    int BytesParaLer();

    // "9600,8,N,1 HANDSHAKE=Nenhum" style text for logs.
    QString DeviceToString() const;

private:
    void configurar();
    void exigeAtivo() const;
    // Moves what the driver holds into m_buf; waits up to `ms` (-1 no wait
    // beyond what is there). Returns true when something was added.
    bool receber(int ms);

    QString m_porta;
    int m_baud = 9600;
    int m_data = 8;
    TVUZoSerialParity m_parity = TVUZoSerialParity::pNone;
    TVUZoSerialStop m_stop = TVUZoSerialStop::s1;
    TVUZoHandShake m_handShake = TVUZoHandShake::hsNenhum;
    bool m_hardFlow = false;
    bool m_softFlow = false;
    int m_timeOutMs = 1000;
    int m_gapMs = 30;
    int m_fd = -1;
    QByteArray m_buf;
};
