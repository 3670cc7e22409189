// Serial port over a pseudo-terminal: the test holds the master end.

#include "platform/device/PortNames.h"
#include "platform/device/VUZoDevice.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {
// Fixture that plays the far end of the serial line: openpty gives a linked pair, porta opens the
// slave by its path, and the test reads and writes the master. Each test gets a fresh pair and a
// port still closed, so line settings can be chosen before Ativar.
class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Raw from the start, so the terminal neither echoes the test's bytes back nor turns \r
        // into \n.
        termios t {};
        cfmakeraw(&t);
        char nome[256] = {};
        ASSERT_EQ(::openpty(&master, &slave, nome, &t, nullptr), 0);
        caminho = QString::fromLocal8Bit(nome);
        porta.setPorta(caminho);
    }
    void TearDown() override
    {
        porta.Desativar();
        ::close(master);
        ::close(slave);
    }
    void escreve(const QByteArray &b) { ASSERT_EQ(::write(master, b.constData(), size_t(b.size())), b.size()); }
    // Loops because one read may return only part of the data. The master blocks while the slave
    // is open, so ask for no more bytes than the port has sent; an error or end of file returns
    // what came so far.
    QByteArray lido(int n)
    {
        QByteArray b(n, '\0');
        qsizetype feito = 0;
        while (feito < n) {
            const ssize_t r = ::read(master, b.data() + feito, size_t(n - feito));
            if (r <= 0)
                break;
            feito += r;
        }
        return b.left(feito);
    }

    // The fixture keeps its own slave descriptor, so the terminal outlives porta's closing and its
    // settings can be read from outside the port.
    int master = -1, slave = -1;
    QString caminho;
    TVUZoDevice porta;
};

TEST(PortNames, ComNamesMapToDeviceNodes)
{
    // The map is shared by the whole process; clearing it before and after keeps the tests
    // independent of their order.
    portas::LimparMapa();
    // The default node number is one less than the COM number: COM1 gives ttyS0, com4 gives ttyS3.
    // Case and a trailing colon don't matter.
    EXPECT_EQ(portas::ResolverPorta("COM1"), "/dev/ttyS0");
    EXPECT_EQ(portas::ResolverPorta("com4"), "/dev/ttyS3");
    EXPECT_EQ(portas::ResolverPorta("COM2:"), "/dev/ttyS1");
    EXPECT_EQ(portas::ResolverPorta("/dev/ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(portas::ResolverPorta("ttyACM0"), "/dev/ttyACM0");
    EXPECT_EQ(portas::ResolverPorta(""), "");
    portas::DefinirPorta("COM3", "/dev/ttyUSB1");
    EXPECT_EQ(portas::ResolverPorta("com3"), "/dev/ttyUSB1");
    // An empty target removes the entry, so COM3 falls back to ttyS2.
    portas::DefinirPorta("COM3", "");
    EXPECT_EQ(portas::ResolverPorta("COM3"), "/dev/ttyS2");
    portas::LimparMapa();
}

// The station's settings name the node behind a "COMn"; the port then opens
// that node.
TEST_F(SerialPortTest, StationSettingsMapAComNameToADeviceNode)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("derereririv.ini");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[ConfiguracaoLocal]\r\nDEBUG=N\r\n[PortasSeriais]\r\ncom9 = " + caminho.toLocal8Bit() + "\r\nCOM5=\r\n");
    f.close();
    portas::DefinirPorta("COM4", "/dev/ttyUSB4");
    portas::CarregarMapa(ini);
    EXPECT_EQ(portas::ResolverPorta("COM9"), caminho);
    EXPECT_EQ(portas::ResolverPorta("COM5"), "/dev/ttyS4");   // empty: the default
    EXPECT_EQ(portas::ResolverPorta("COM4"), "/dev/ttyS3");   // the map is replaced, not merged

    porta.setPorta("COM9");
    porta.Ativar();
    escreve("ok");
    EXPECT_EQ(porta.LeString(1000, 2), "ok");
    porta.Desativar();

    // A file that does not exist still replaces the map, leaving it empty: COM9 is back to its
    // default.
    portas::CarregarMapa(dir.filePath("nao-existe.ini"));
    EXPECT_EQ(portas::ResolverPorta("COM9"), "/dev/ttyS8");
    portas::LimparMapa();
}

// What waits, at once; or the first bytes within the wait; or nothing.
TEST_F(SerialPortTest, LeDisponivelNeverRaisesOnATimeOut)
{
    porta.Ativar();
    EXPECT_TRUE(porta.LeDisponivel().isEmpty());
    EXPECT_TRUE(porta.LeDisponivel(50).isEmpty());
    escreve("abc");
    // The delay keeps "def" out of the first read, which must return "abc" without waiting out its
    // 1000 ms.
    std::thread depois([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        escreve("def");
    });
    QByteArray lido = porta.LeDisponivel(1000);
    while (lido.size() < 3)
        lido += porta.LeDisponivel(1000);
    EXPECT_EQ(lido, "abc");
    EXPECT_EQ(porta.LeDisponivel(2000), "def");
    depois.join();
}

TEST_F(SerialPortTest, OpensWithTheConfiguredLineSettings)
{
    porta.setBaud(4800);
    porta.setData(7);
    porta.setParity(TVUZoSerialParity::pEven);
    porta.setStop(TVUZoSerialStop::s2);
    porta.Ativar();
    ASSERT_TRUE(porta.Ativo());
    termios t {};
    // Line settings belong to the terminal, not to one descriptor, so the slave shows what porta
    // applied.
    ASSERT_EQ(::tcgetattr(slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B4800));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));   // raw: no line editing or echo
    // (A pseudo-terminal forces 8 data bits without parity, so those two
    // settings show only in the text.)
    EXPECT_EQ(porta.DeviceToString(), "4800,7,E,2 HANDSHAKE=Nenhum");
    porta.SetDefaultValues();
    EXPECT_EQ(porta.DeviceToString(), "9600,8,N,1 HANDSHAKE=Nenhum");
}

TEST_F(SerialPortTest, PortThatCannotOpenRaisesAPortugueseMessage)
{
    porta.setPorta("/dev/nao-existe-porta");
    try {
        porta.Ativar();
        FAIL();
    } catch (const EVUZoDeviceException &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Erro ao abrir a porta /dev/nao-existe-porta")) << e.what();
    }
    EXPECT_FALSE(porta.Ativo());
    porta.setPorta(caminho);
    // The path is valid again, leaving the speed, which is no standard termios rate, as the only
    // reason to fail.
    porta.setBaud(12345);
    EXPECT_THROW(porta.Ativar(), EVUZoDeviceException);
    EXPECT_FALSE(porta.Ativo());
}

TEST_F(SerialPortTest, SendsBytesAsTheyAre)
{
    porta.Ativar();
    // The explicit length keeps the zero byte from ending the data, and the split literal stops
    // \xff from absorbing "abc" as hex digits.
    const QByteArray bytes("\x02\x00\xff" "abc\x03", 7);
    porta.EnviaString(bytes);
    EXPECT_EQ(lido(7), bytes);
}

TEST_F(SerialPortTest, TerminatedReadKeepsWhatFollowsForTheNextRead)
{
    porta.Ativar();
    escreve("`01,200\r`01,300\rrest");
    EXPECT_EQ(porta.LeString(1000, 0, "\r"), "`01,200");
    EXPECT_EQ(porta.LeString(1000, 0, "\r"), "`01,300");
    // Both terminators were consumed and left out of the results, so just the 4 bytes of "rest"
    // remain.
    EXPECT_EQ(porta.BytesParaLer(), 4);
    EXPECT_EQ(porta.LeString(1000), "rest");
}

TEST_F(SerialPortTest, CountReadWaitsForAllBytes)
{
    porta.Ativar();
    std::thread t([&] {
        escreve("ab");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        escreve("cdef");
    });
    // Five of the six bytes complete the read across two writes; "f" stays for the next one.
    EXPECT_EQ(porta.LeString(3000, 5), "abcde");
    t.join();
    EXPECT_EQ(porta.LeString(1000, 1), "f");
}

TEST_F(SerialPortTest, PacketReadJoinsBytesThatFollowWithoutPause)
{
    porta.setIntervaloEntreBytes(200);
    porta.Ativar();
    std::thread t([&] {
        escreve("\x02" "001");
        // The 20 ms pause is well under the 200 ms gap allowed between bytes, so both writes form
        // one packet.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        escreve("250\x03");
    });
    // Waits for the first bytes, then takes what follows within the gap.
    EXPECT_EQ(porta.LeString(3000), "\x02" "001250\x03");
    t.join();
}

TEST_F(SerialPortTest, EveryReadModeRaisesOnTimeOut)
{
    porta.Ativar();
    EXPECT_THROW(porta.LeString(50), EVUZoDeviceTimeOut);
    EXPECT_THROW(porta.LeString(50, 3), EVUZoDeviceTimeOut);
    escreve("12");
    // Bytes are waiting, but without the terminator the read still times out.
    EXPECT_THROW(porta.LeString(50, 0, "\r"), EVUZoDeviceTimeOut);
    // What came stays for the next read.
    EXPECT_EQ(porta.LeString(50), "12");
    porta.setTimeOutMs(60);   // 0 or less uses the port's own time-out
    EXPECT_THROW(porta.LeString(0), EVUZoDeviceTimeOut);
}

TEST_F(SerialPortTest, LimparDiscardsWaitingInput)
{
    porta.Ativar();
    escreve("stale\r");
    // Taking 2 of the 6 bytes leaves "ale\r" pending, which Limpar must drop wherever it is held.
    ASSERT_GT(porta.LeString(1000, 2).size(), 0);   // some of it now in our buffer
    porta.Limpar();
    EXPECT_EQ(porta.BytesParaLer(), 0);
    escreve("fresh");
    EXPECT_EQ(porta.LeString(1000), "fresh");
}

TEST_F(SerialPortTest, ClosedPortRefusesIo)
{
    // Ativar was not called: sending and reading raise, while the count of waiting bytes is simply
    // 0.
    EXPECT_THROW(porta.EnviaString("x"), EVUZoDeviceException);
    EXPECT_THROW(porta.LeString(10), EVUZoDeviceException);
    EXPECT_EQ(porta.BytesParaLer(), 0);
}
}
