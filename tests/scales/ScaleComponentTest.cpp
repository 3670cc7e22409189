// The scale component and the driver base against a scripted scale on a
// pseudo-terminal.

#include "scales/BALDrivers.h"
#include "scales/BALUtil.h"
#include "scales/VUZoBAL.h"
#include "tests/scales/FakeScale.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QRegularExpression>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

namespace {
// One byte, 0x05: all that the generic model sends to ask for a single reading.
const QByteArray kEnq(1, 0x05);

// Runs the event loop until the condition holds or the time passes.
bool esperaAte(const std::function<bool()> &cond, int ms)
{
    // The condition is tested before the deadline, so one that already holds returns true even
    // with a time of 0.
    QDeadlineTimer prazo(ms);
    while (!cond()) {
        if (prazo.hasExpired())
            return false;
        // The component's events are delivered only while this loop runs. The 10 ms cap brings
        // control back to the condition, and the short sleep keeps an empty queue from spinning
        // the CPU.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// The readings the component announced.
struct Eventos {
    explicit Eventos(TVUZoBAL &b)
    {
        // The connection is tied to the component and the lambda keeps `this`, so the object must
        // stay where it was built while events can still arrive. Readings announced before it is
        // built are not counted.
        QObject::connect(&b, &TVUZoBAL::LePesoLido, &b,
                         [this](double p, const QByteArray &r) { lidos.append({p, r}); });
    }
    int count() const { return int(lidos.size()); }
    // Returns as soon as at least n readings exist. To prove that no more arrive, ask for one too
    // many and expect false, which costs the full time.
    bool espera(int n, int ms = 3000) { return esperaAte([&] { return count() >= n; }, ms); }
    QList<QPair<double, QByteArray>> lidos;
};

class ScaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bal.setTempos({0, 50});
        bal.setPorta(scale.caminho());
        // The handler leaves its bool argument untouched and only collects the lines for later
        // checks.
        bal.setOnGravarLog([this](const QString &l, bool &) { log << l; });
    }
    void usa(TVUZoBALModelo m)
    {
        // The port is set after the model because a model change resets the port settings, as
        // ModelChangeResetsPortSettings checks for baud rate and data bits.
        bal.setModelo(m);
        bal.setPorta(scale.caminho());
    }
    // Gives the first matching line, not the latest, so a test that reads several times must clear
    // the log between readings. With no match the string is empty.
    QString linhaResultado() const
    {
        for (const QString &l : log)
            if (l.contains(QLatin1String("UltimoPesoLido: ")))
                return l;
        return {};
    }

    // Declared before the component so that it is destroyed after it: the pseudo-terminal stays
    // open until the component is gone.
    FakeScale scale;
    TVUZoBAL bal;
    QStringList log;
};

TEST_F(ScaleTest, GenericCutReadsWeightAndDeliversItAfterLePesoReturns)
{
    // PosIni counts from 1, and PosFim acts as a length here, not as an end position. Six
    // characters from the fourth of "ABC001234XYZ" are "001234", and digits without a separator
    // count thousandths: 1.234. Reading positions 4 to 6 would give just "001".
    bal.setPosIni(4);
    bal.setPosFim(6);
    scale.responderSempre("ABC001234XYZ");
    Eventos spy(bal);
    // A value no reading here produces, so a handler that was not called can be told from one that
    // got a zero.
    double noHandler = -100;
    bal.setOnLePeso([&](double peso, const QByteArray &) { noHandler = peso; });

    EXPECT_DOUBLE_EQ(bal.LePeso(2000), 1.234);
    EXPECT_EQ(spy.count(), 0);       // not inside LePeso
    EXPECT_EQ(noHandler, -100);
    // Running the event loop delivers the reading to both the signal and the handler, with the raw
    // answer beside the weight.
    ASSERT_TRUE(spy.espera(1));
    EXPECT_DOUBLE_EQ(spy.lidos[0].first, 1.234);
    EXPECT_EQ(spy.lidos[0].second, "ABC001234XYZ");
    EXPECT_DOUBLE_EQ(noHandler, 1.234);
    EXPECT_EQ(scale.recebido(), kEnq);
    EXPECT_DOUBLE_EQ(bal.UltimoPesoLido(), 1.234);
    // LePeso opened the inactive component by itself, so it must also leave it and its device
    // closed.
    EXPECT_FALSE(bal.Ativo());
    EXPECT_FALSE(bal.Device()->Ativo());
}

TEST_F(ScaleTest, GenericCutParsesStatusLettersAndBothSeparators)
{
    bal.setPosIni(1);
    bal.setPosFim(6);
    const struct { QByteArray resposta; double leitura; } casos[] = {
        {"12,5", 12.5}, {"12.5", 12.5}, {"001234", 1.234}, {"IIIIII", -1}, {"NNNNNN", -2},
        {"SSSSSS", -10}, {"------", 0}, {"", 0},
        // A signed weight must not come out as a status code (-1 kg would
        // read "unstable").
        {"-1,000", -2}, {"-9000", -2},
    };
    for (const auto &c : casos)
        EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(c.resposta), c.leitura) << c.resposta.constData();
    // With both cut positions at 0 nothing is cut out, so the same "001234" that gave 1.234 above
    // now gives 0.
    bal.setPosIni(0);
    bal.setPosFim(0);
    EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso("001234"), 0);
}

TEST_F(ScaleTest, DecimalSeparatorDoesNotFollowTheMachineLocale)
{
    // Keeps the process-wide default locale so it can be put back for later tests. The checks in
    // between are EXPECT, not ASSERT, because a failing ASSERT would return before the restore.
    const QLocale antes;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    bal.setPosIni(1);
    bal.setPosFim(6);
    EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso("12,5"), 12.5);
    EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso("12.5"), 12.5);
    QLocale::setDefault(antes);
}

TEST_F(ScaleTest, ZeroTimeOutGivesUnstableWithoutRequest)
{
    bal.setPosIni(1);
    bal.setPosFim(6);
    scale.responderSempre("001000");
    // A zero time reports "unstable" (-1), not the read error (-9), and the stable answer waiting
    // in the scale is never asked for.
    EXPECT_DOUBLE_EQ(bal.LePeso(0), -1);
    EXPECT_EQ(scale.pedidos(), 0);
}

TEST_F(ScaleTest, SilentScaleGivesReadErrorAfterTheTimeOut)
{
    for (TVUZoBALModelo m : {balNenhum, balToledo, balFilizola}) {
        usa(m);
        // Without this, linhaResultado would find the line of the previous model and the check
        // would pass on stale text.
        log.clear();
        EXPECT_DOUBLE_EQ(bal.LePeso(150), -9) << m;
        EXPECT_TRUE(bal.UltimaResposta().isEmpty());
        EXPECT_TRUE(linhaResultado().contains(QLatin1String("UltimoPesoLido: -9")));
    }
}

TEST_F(ScaleTest, UnstableWeightIsAskedAgainUntilTheTimeOut)
{
    bal.setPosIni(1);
    bal.setPosFim(6);
    // The scale's own minimum read time: the last request near the deadline
    // still gets its answer on a busy machine.
    bal.setTempos({0, 1000});
    scale.responderSempre("IIIIII");
    EXPECT_DOUBLE_EQ(bal.LePeso(400), -1);
    // One request would also give -1; the count is what proves that the reading was repeated.
    EXPECT_GE(scale.pedidos(), 2);
}

TEST_F(ScaleTest, UnstableThenStableEndsWithTheWeight)
{
    usa(balFilizola);
    // Queued answers are used before the fixed one, so the first request gets the unstable frame
    // and the second gets 001250, which is 1.25.
    scale.enfileirar({{"\x02IIIIII\x03"}, 0});
    scale.responderSempre("\x02" "001250\x03");
    EXPECT_DOUBLE_EQ(bal.LePeso(3000), 1.25);
    EXPECT_EQ(scale.pedidos(), 2);
}

TEST_F(ScaleTest, FrameSplitOverTwoReadsIsJoined)
{
    usa(balToledo);
    // The literal is split after \x02 because a hex escape takes in every hex digit that follows
    // it. The 150 ms pause makes the driver see "001" without the closing \r first; taken alone it
    // would be a false 0.001.
    scale.responderSempre(FakeScale::Resposta{{"\x02" "001", "250\r"}, 150});
    EXPECT_DOUBLE_EQ(bal.LePeso(3000), 1.25);
    EXPECT_EQ(bal.UltimaResposta(), "\x02" "001250\r");

    usa(balNenhum);
    bal.setPosIni(4);
    bal.setPosFim(6);
    // The generic model has no end byte to wait for. The cut needs 3 + 6 = 9 characters and the
    // first piece brings 5, so the reading has to go on.
    scale.responderSempre(FakeScale::Resposta{{"ABC00", "1234XYZ"}, 150});
    EXPECT_DOUBLE_EQ(bal.LePeso(3000), 1.234);
}

TEST_F(ScaleTest, FrameStillCutAtTheTimeOutIsAReadErrorNotASmallerWeight)
{
    usa(balToledo);
    // No closing \r ever comes. The digits so far would read as 0.001, so the result must be -9,
    // while the partial bytes stay available in UltimaResposta.
    scale.responderSempre("\x02" "001");
    EXPECT_DOUBLE_EQ(bal.LePeso(300), -9);
    EXPECT_EQ(bal.UltimaResposta(), "\x02" "001");
}

TEST_F(ScaleTest, MonitorModeFiresForEachFrameAndNotOnIdleTicks)
{
    usa(balToledo);
    bal.setIntervalo(20);
    bal.setMonitorarBalanca(true);
    bal.Ativar();
    // Connected before the first frame is sent, so no reading can be missed.
    Eventos spy(bal);
    scale.enviar("\x02" "001250\r");
    ASSERT_TRUE(spy.espera(1));
    EXPECT_DOUBLE_EQ(spy.lidos[0].first, 1.25);
    scale.enviar("\x02" "002000\r");
    ASSERT_TRUE(spy.espera(2));
    EXPECT_DOUBLE_EQ(spy.lidos[1].first, 2.0);
    // Ten idle ticks and more: nothing waits, nothing fires.
    EXPECT_FALSE(spy.espera(3, 400));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(scale.pedidos(), 0);   // monitor mode never asks
}

TEST_F(ScaleTest, ZeroIntervalKeepsMonitorStopped)
{
    usa(balToledo);
    bal.setIntervalo(0);
    bal.setMonitorarBalanca(true);
    bal.Ativar();
    Eventos spy(bal);
    scale.enviar("\x02" "001250\r");
    // The component is active and monitoring is on, yet the waiting frame must not be announced,
    // since an interval of 0 means no ticks.
    EXPECT_FALSE(spy.espera(1, 300));
}

TEST_F(ScaleTest, LePesoRestoresActiveAndMonitorState)
{
    usa(balToledo);
    scale.responderSempre("\x02" "001250\r");
    // Monitoring is on but the component is closed. The reading must keep both facts; the second
    // half repeats it with the component already open, which must then stay open.
    bal.setMonitorarBalanca(true);
    EXPECT_DOUBLE_EQ(bal.LePeso(2000), 1.25);
    EXPECT_FALSE(bal.Ativo());
    EXPECT_FALSE(bal.Device()->Ativo());
    EXPECT_TRUE(bal.MonitorarBalanca());

    bal.Ativar();
    EXPECT_DOUBLE_EQ(bal.LePeso(2000), 1.25);
    EXPECT_TRUE(bal.Ativo());
    EXPECT_TRUE(bal.Device()->Ativo());
    EXPECT_TRUE(bal.MonitorarBalanca());
}

TEST_F(ScaleTest, PortThatCannotOpenRaisesAndStaysInactive)
{
    bal.setPorta("/dev/nao-existe-balanca");
    EXPECT_THROW(bal.Ativar(), EVUZoDeviceException);
    EXPECT_FALSE(bal.Ativo());
    // LePeso opens the port itself when inactive, so the same exception comes out of it instead of
    // a status code.
    EXPECT_THROW(bal.LePeso(100), EVUZoDeviceException);
    EXPECT_FALSE(bal.Ativo());
}

TEST_F(ScaleTest, ModelChangeRulesAndCarriedSettings)
{
    bal.setArqLOG("x.log");
    bal.setModelo(balToledo);
    EXPECT_EQ(bal.ModeloStr(), "Toledo");
    EXPECT_EQ(bal.ArqLOG(), "x.log");
    bal.setPorta(scale.caminho());
    bal.Ativar();
    // Setting the model already in use is accepted while active; only a real change is refused.
    EXPECT_NO_THROW(bal.setModelo(balToledo));
    try {
        bal.setModelo(balFilizola);
        FAIL();
    } catch (const EVUZoBALException &e) {
        EXPECT_EQ(e.message(), "Não é possível mudar o Modelo com VUZoBAL Ativo");
    }
    EXPECT_EQ(bal.ModeloStr(), "Toledo");
    bal.Desativar();

    // Cut positions never set leave Libratek its own 7 and 9 (it reads
    // nothing without them); positions a caller set are carried over.
    bal.setModelo(balLibratek);
    EXPECT_EQ(bal.PosIni(), 7);
    EXPECT_EQ(bal.PosFim(), 9);
    bal.setModelo(balNenhum);
    bal.setPosIni(3);
    bal.setPosFim(5);
    bal.setModelo(balLibratek);
    EXPECT_EQ(bal.PosIni(), 3);
    EXPECT_EQ(bal.PosFim(), 5);
}

TEST_F(ScaleTest, ModelTableNamesEveryDriver)
{
    // The index is the enum value, so the order must follow TVUZoBALModelo. Names may repeat:
    // "Generica" stands at 0 and 16, "Urano" at 5 and 10. A missing entry at the end still
    // compiles and leaves a null name, which fails the comparison.
    const char *nomes[kTotalModelosBalanca] = {
        "Generica", "Filizola", "Toledo", "Toledo 2090", "Toledo 2180", "Urano", "LucasTec", "Magna",
        "Digitron", "Magellan", "Urano", "Lider", "Rinnert", "Muller", "Saturno", "AFTS", "Generica",
        "Libratek", "Micheletti", "Alfa", "Toledo 9091 8530 8540", "Weightech WT1000", "Marel",
        "Weightech WT3000_ABS", "Toledo 2090N", "Toledo BCS21", "Precision", "Digitron_UL",
        "Libratek WT3000IR", "Toledo Ti420", "WeightechWT27R_ETH", "Capital", "Marte", "Lenke LK2500",
        "Weigh TRU-Test", "UranoUDC", "Siciliano", "Trentin", "Weightech WT3000IR_ABS"};
    for (int m = 0; m < kTotalModelosBalanca; ++m) {
        bal.setModelo(TVUZoBALModelo(m));
        EXPECT_EQ(bal.ModeloStr(), QString::fromUtf8(nomes[m])) << m;
        EXPECT_EQ(bal.Device()->Baud(), 9600);
    }
    EXPECT_THROW(TVUZoBALClass(nullptr), EVUZoBALException);
}

TEST_F(ScaleTest, ModelChangeResetsPortSettings)
{
    bal.Device()->setBaud(4800);
    bal.Device()->setData(7);
    bal.setModelo(balFilizola);
    EXPECT_EQ(bal.Device()->Baud(), 9600);
    EXPECT_EQ(bal.Device()->Data(), 8);
}

TEST_F(ScaleTest, PriceOnModelWithoutPriceCommandRaisesAndRestoresState)
{
    usa(balFilizola);
    try {
        bal.EnviarPrecoKg(Currency::fromInt(10), 200);
        FAIL();
    } catch (const EVUZoBALException &e) {
        EXPECT_EQ(e.message(), "Modelo Filizola não possui essa funcionalidade");
    }
    // The exception leaves after the component was asked to work, so the closed state is checked
    // again.
    EXPECT_FALSE(bal.Ativo());
    EXPECT_FALSE(bal.Device()->Ativo());
}

TEST_F(ScaleTest, ToledoPriceFrameAndAcknowledgement)
{
    usa(balToledo);
    // The price travels as six digits of hundredths between 0x02 and 0x03. 12.345 is 1234.5
    // hundredths and rounds up to 001235; 9999.99 fills all six digits.
    const struct { const char *preco; QByteArray frame; } casos[] = {
        {"12.345", "\x02" "001235\x03"}, {"9999.99", "\x02" "999999\x03"}, {"0.5", "\x02" "000050\x03"}};
    for (const auto &c : casos) {
        // The scale keeps every byte since the test began, so each frame is compared from the
        // length received before it.
        const QByteArray antes = scale.recebido();
        scale.responderSempre(QByteArray(1, 0x06));
        EXPECT_TRUE(bal.EnviarPrecoKg(*Currency::parse(c.preco), 2000)) << c.preco;
        EXPECT_EQ(scale.recebido().mid(antes.size()), c.frame);
    }
    // Only a lone 0x06 counts as accepted: two of them, or 0x15, give false without an exception.
    scale.responderSempre("\x06\x06");
    EXPECT_FALSE(bal.EnviarPrecoKg(Currency::fromInt(1), 2000));
    scale.responderSempre("\x15");
    EXPECT_FALSE(bal.EnviarPrecoKg(Currency::fromInt(1), 2000));
    EXPECT_FALSE(bal.Ativo());
}

TEST_F(ScaleTest, ToledoPriceThatDoesNotFitIsRefusedBeforeSending)
{
    usa(balToledo);
    scale.responderSempre(QByteArray(1, 0x06));
    // 10000 would need 1000000, seven digits in a field of six, and a negative price has no form
    // in the frame.
    for (const char *preco : {"12345.67", "10000", "-1"}) {
        try {
            bal.EnviarPrecoKg(*Currency::parse(preco), 500);
            FAIL() << preco;
        } catch (const EVUZoBALException &e) {
            EXPECT_TRUE(e.message().startsWith("Preço por kg inválido")) << e.message().toStdString();
        }
    }
    EXPECT_TRUE(scale.recebido().isEmpty());
    EXPECT_FALSE(bal.Ativo());
}

TEST_F(ScaleTest, ToledoPriceWithoutAnswerRaisesAndRestoresState)
{
    usa(balToledo);
    // Silence raises here, unlike in LePeso, where it comes back as -9.
    EXPECT_THROW(bal.EnviarPrecoKg(Currency::fromInt(5), 150), EVUZoDeviceTimeOut);
    EXPECT_FALSE(bal.Ativo());
    EXPECT_FALSE(bal.Device()->Ativo());
}

TEST_F(ScaleTest, SelfCheckoutCommandsSendTheirByte)
{
    usa(balToledo);
    bal.Ativar();
    // The cast gives null for a driver without these commands, so the ASSERT must come before the
    // first call.
    auto *sc = dynamic_cast<TVUZoBALSelfCheckout *>(bal.BAL());
    ASSERT_NE(sc, nullptr);
    sc->AtivarTara();
    sc->DesativarTara();
    sc->ZerarDispositivo();
    sc->LigarDisplay();
    sc->DesligarDisplay();
    // Switching on and off sends the same byte, T for the tare and L for the display, so the five
    // calls give "TTZLL". The wait is needed because the scale's own thread collects the bytes.
    EXPECT_TRUE(esperaAte([&] { return scale.recebido() == "TTZLL"; }, 3000)) << scale.recebido().constData();
    EXPECT_TRUE(log.last().endsWith(" DesligarDisplay"));
}

TEST_F(ScaleTest, LogFileLinesHaveTheExactFormat)
{
    QTemporaryDir dir;
    const QString arq = dir.filePath("balanca.log");
    usa(balToledo);
    bal.setOnGravarLog(nullptr);
    bal.setArqLOG(arq);
    scale.responderSempre("\x02" "001250\r");
    bal.LePeso(2000);
    QFile f(arq);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray conteudo = f.readAll();
    const QString hora = "\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d";
    const QString prefixo = "-- \\d\\d/\\d\\d " + hora + " - ";
    // Anchored at both ends, so an extra or missing line fails. The RX line ends in \r\r\n because
    // the frame's own \r comes before the line ending, and the weight is written with a comma.
    const QRegularExpression esperado(
        "^" + prefixo + "\r\n-{80}\r\nATIVAR - \\d\\d/\\d\\d/\\d\\d " + hora + " - Modelo: Toledo - Porta: "
        + QRegularExpression::escape(scale.caminho()) + "         Device: 9600,8,N,1 HANDSHAKE=Nenhum\r\n-{80}\r\n\r\n"
        + prefixo + " - " + hora + " TX -> \x05\r\n"
        + prefixo + " - " + hora + " RX <- \x02" "001250\r\r\n"
        + prefixo + "              UltimoPesoLido: 1,25 - Resposta: \x02" "001250\r - Protocolo: Protocolo C\r\n$");
    // Latin-1 maps each byte to one character, so the control bytes in the file reach the pattern
    // unchanged.
    EXPECT_TRUE(esperado.match(QString::fromLatin1(conteudo)).hasMatch()) << conteudo.toStdString();
}

TEST_F(ScaleTest, HandledLogLinesStayOutOfTheFile)
{
    QTemporaryDir dir;
    const QString arq = dir.filePath("balanca.log");
    usa(balToledo);
    bal.setArqLOG(arq);
    int linhas = 0;
    // Setting the second argument to true marks the line as handled, and then the log file is not
    // even created.
    bal.setOnGravarLog([&](const QString &, bool &tratado) { ++linhas; tratado = true; });
    scale.responderSempre("\x02" "001250\r");
    bal.LePeso(2000);
    EXPECT_GE(linhas, 4);
    EXPECT_FALSE(QFile::exists(arq));
}

TEST_F(ScaleTest, EventHandlerMayReadAgainWithoutReentering)
{
    usa(balToledo);
    scale.responderSempre("\x02" "001250\r");
    int leituras = 0;
    // The inner reading queues an event of its own, which calls this handler a second time. The
    // counter stops it there; without it each event would start another reading.
    bal.setOnLePeso([&](double, const QByteArray &) {
        if (++leituras == 1)
            bal.LePeso(2000);   // a screen asking again from its handler
    });
    bal.LePeso(2000);
    EXPECT_TRUE(esperaAte([&] { return leituras == 2; }, 5000));
    // One request from the outer call and one from the handler; a repeated or lost reading would
    // change the count.
    EXPECT_EQ(scale.pedidos(), 2);
}
}
