// Every scale model against a scripted scale: the request it sends, the
// frames of its manual and the reading and log line they give.

#include "scales/BALDrivers.h"
#include "scales/BALUtil.h"
#include "scales/VUZoBAL.h"
#include "tests/scales/FakeScale.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {
const QByteArray ENQ(1, 0x05);

struct Caso {
    const char *nome;
    TVUZoBALModelo modelo;
    QByteArray resposta;       // the scale's answer (sent unasked when pedido is empty)
    double leitura;
    QByteArray pedido = ENQ;   // what the driver sends
    const char *logEsperado = nullptr;   // in the result line; default "UltimoPesoLido: <leitura>"
    int posIni = 0, posFim = 0;
    int timeOut = 1500;
};

QByteArray linhas(std::initializer_list<const char *> l)
{
    QByteArray r;
    for (const char *x : l)
        r += QByteArray(x) + '\r';
    return r;
}

const QByteArray eth = [] {
    QByteArray f = "\x02" "02xxx001250";
    f += QByteArray(60 - f.size(), '0');   // ETX at STX + 60
    return f + '\x03';
}();

const Caso casos[] = {
    // Toledo: the frame variants and status words
    {"ToledoB", balToledo, "\x02" " 001250\x03", 1.25, ENQ, "UltimoPesoLido: 1,25 - Resposta: \x02 001250\x03 - Protocolo: Protocolo B"},
    {"ToledoC", balToledo, "\x02" "1,250kg\r", 1.25, ENQ, "- Protocolo: Protocolo C"},
    {"ToledoP03", balToledo, "\x02" "000001250000000\r", 1.25, ENQ, "- Protocolo: Protocolo P03"},
    {"ToledoEth", balToledo, eth, 1.25, ENQ, "- Protocolo: Protocolo Eth"},
    {"ToledoInstavel", balToledo, "\x02+III,III\x03", -1},
    {"ToledoSobrepeso", balToledo, "\x02+SSS,SSS\x03", -10},
    {"ToledoNegativo", balToledo, "\x02-III,III\x03", -2},
    {"ToledoPesoComSinal", balToledo, "\x02-001,250\x03", -2},
    {"ToledoE", balToledo, "\x02" "E\x03", -12},
    {"ToledoC11", balToledo, "\x02" "C\x03", -11},
    // Other Toledo models
    {"T2090Sobrepeso", balToledo2090, "CAB\r\n\x02" "0s00012500" "00000\r\n", -10},
    {"T2090Negativo", balToledo2090, "CAB\r\n\x02" "0r00012500" "00000\r\n", -2},
    {"T2090Peso", balToledo2090, "CAB\r\n\x02" "0x00012500" "00000\r\n", 12.5},
    {"T2090UmaLinha", balToledo2090, "\x02" "0x00012500" "00000\r\n", -9, ENQ, nullptr, 0, 0, 300},
    {"T2090NInstavel", balToledo2090N, "\x02" "0x0001500000000\x03", -1},
    {"T2090NComTara", balToledo2090N, "\x02" "0x0001500000100\x03", 1.5},
    {"T2180Estavel", balToledo2180, linhas({"`01,200", "`01,300", "`01,500", "`01,500", "`01,500"}), 1.5},
    {"T2180Instavel", balToledo2180, linhas({"`01,500", "`01,500", "`01,500", "`01,500", "`01,400"}), -1},
    {"Ti420Estavel", balToledoTi420, linhas({"`01,200", "`01,300", "`01,500", "`01,500", "`01,500"}), 1.5},
    {"T9091", balToledo9091_8530_8540, "\x02" "12 000250", 250},
    {"BCS21Instavel", balToledoBCS21, "\x02" "D+001250\r", -1},
    {"BCS21SemCR", balToledoBCS21, "\x02" "S+ 001,250", 1.25},
    // Framed drivers
    {"Filizola", balFilizola, "\x02" "001250\x03", 1.25},
    {"FilizolaInstavel", balFilizola, "\x02" "IIIIII\x03", -1, ENQ, nullptr, 0, 0, 300},
    {"FilizolaLongo", balFilizola, "\x02" "001250ABCDE\x03", 1.25},
    {"Magna", balMagna, "\x09" "PL 1,250kg\r", 1.25, "P"},
    {"Digitron", balDigitron, "\x02" "00125\x03", 1.25},
    {"DigitronUL", balDigitron_UL, "DE000125", 1.25},
    {"DigitronULInstavel", balDigitron_UL, "IIIIII\r", -1, ENQ, nullptr, 0, 0, 300},
    {"MagellanPonto", balMagellan, "\x02" "1.250\x03", 1.25, "W"},
    {"MagellanVirgula", balMagellan, "\x02" "1,250\x03", 1.25, "W"},
    {"Micheletti", balMicheletti, "ABC1,250 \r", 1.25},
    {"Alfa", balAlfa, "ABCD12,500", 12.5},
    {"AlfaCentesimos", balAlfa, "ABCD001250", 12.5},
    {"AlfaInstavel", balAlfa, "I   ------\r", -1, ENQ, nullptr, 0, 0, 300},
    {"AlfaSobrepeso", balAlfa, "S   ------\r", -10},
    {"AlfaNegativo", balAlfa, "N   -00275\r", -2},
    {"AFTS", balAFTS, "X0521000", 1250},
    {"Saturno", balSaturno, "\xB0\xB0\xB1,\xB2\xB5\xB0" "E", 1.25},
    {"Muller", balMuller, "+001250\x03", 1250},
    {"Rinnert", balRinnert, "+001250\x03", 1250},
    {"Marel", balMarelCG62XL, "\x02" "ABCDEFGHIJKLM    1,250", 1.25},
    {"Capital", balCapital, "E 1,250X\r", 1.25},
    {"PrecisionInstavel", balPrecision, "A001250\r", -1, ""},
    {"PrecisionSemPeso", balPrecision, "G001250\r", 0, ""},
    {"PrecisionPeso", balPrecision, "X001250\r", 1.25, ""},
    {"LenkeInstavel", balLenkeLK2500, "\x02" "0001250MP\r", -1, ""},
    {"LenkeNegativo", balLenkeLK2500, "\x02" "0001250MN\r", -2, ""},
    {"LenkePeso", balLenkeLK2500, "\x02" "0001250  \r", 1.25, ""},
    // The newest of the frames waiting is the reading.
    {"Lider", balLider, "\x01" "001,260I\x02\x01" "001,250E\x02", 1.25, "", "UltimoPesoLido: 1,25 , Resposta: \x01" "001,250E\x02"},
    {"LucasTec", balLucasTec, linhas({"\x02L: 1,500 kg L T: 0,500 kg T B: 2,000 kg B ", "\x02L: 1,500 kg L T: 0,500 kg T B: 2,000 kg B ",
                                      "\x02L: 1,500 kg L T: 0,500 kg T B: 2,000 kg B ", "\x02L: 1,500 kg L T: 0,500 kg T B: 2,000 kg B "}),
     1.5, ENQ, "UltimoPesoLido: 1,5 , Resposta: "},
    {"LucasTecTara", balLucasTec, linhas({"\x02L: 0,000 kg L T: 2,500 kg T B: 2,000 kg B ", "\x02L: 0,000 kg L T: 2,500 kg T B: 2,000 kg B ",
                                          "\x02L: 0,000 kg L T: 2,500 kg T B: 2,000 kg B ", "\x02L: 0,000 kg L T: 2,500 kg T B: 2,000 kg B "}),
     -2},
    // Labelled and status-word drivers
    {"Urano", balUrano, "PESO: 1,250kg", 1.25},
    {"UranoInstavel", balUrano, "  PESO: 1,250kg", -1, ENQ, nullptr, 0, 0, 300},
    {"UranoUDC", balUranoUDC, "PESO: 1,250kg", 1.25, "\x04"},
    {"UranoPOP", balUranoPOP, "PESO L:  1,250kg", 1.25},
    {"UranoPOPTara", balUranoPOP, "TARA: 0,100kg", 0},
    {"SicilianoIP09Negativo", balSiciliano, "\x02" "abc-123456789\x03", -2, ENQ, "- Protocolo: Protocolo IP09"},
    {"SicilianoIP09", balSiciliano, "\x02" "abc 01,250xxx\x03", 1.25, ENQ, "- Protocolo: Protocolo IP09"},
    {"SicilianoIP10", balSiciliano, "\x02" "ab 02,000xxxxx00,500\x03", 1.5, ENQ, "- Protocolo: Protocolo IP10"},
    {"Trentin", balTrentin, "XX001250\r", 1.25, ENQ, ""},
    {"TrentinMov", balTrentin, "\x02" "XMOV    \r", -11, ENQ, ""},
    {"TrentinOL", balTrentin, "\x02" "XOL     \r", 0, ENQ, ""},
    {"WT1000", balWeightechWT1000, "\n0xxxxxxxxxxxxxxxxx001,250", 1.25},
    {"WT1000Instavel", balWeightechWT1000, "\n1xxxxxxxxxxxxxxxxx001,250", -1, ENQ, nullptr, 0, 0, 300},
    {"WT3000ABS", balWeightechWT3000_ABS, "\n0xxxxxx001,250xx", 1.25},
    {"WT27RGramas", balWeightechWT27R_ETH, "ABCg XXXX001250", 1.25},
    {"WT27RKg", balWeightechWT27R_ETH, "ABCkgXXXX001250", 1250},
    {"WT3000IR", balWeightechWT3000IR_ABS, "ST,GS,+   1.250kg00", 1.25},
    {"WT3000IRNegativo", balWeightechWT3000IR_ABS, "ST,GS,-   1.250kg00", -2},
    {"WT3000IRSobrepeso", balWeightechWT3000IR_ABS, "OL,GS,+   9.999kg00", -10},
    {"LibratekWT3000IR", balLibratekWT3000IR, "ST,GS,+   1.250kg00", 1.25},
    {"LibratekWT3000IRNegativo", balLibratekWT3000IR, "OL,GS,-   1.250kg  ", -2},
    {"Libratek", balLibratek, "ST,GS,001.250   \r\n", 1.25, "", "UltimoPesoLido: 1,25 , Resposta: 001,250"},
    {"Marte", balMarte, "001250", 1.25, "\x05" "D05", nullptr, 1, 6},
    {"WeighTRU", balWeighTRUTest, "[1.250]", 1.25, "{RW}", ""},
    {"WeighTRUInstavel", balWeighTRUTest, "[U1.250]", -1, "{RW}", "", 0, 0, 300},
};

class ScaleModelFrames : public ::testing::TestWithParam<Caso> {};

// One reading of a case's scripted scale: the weight, what the scale
// received, and the driver's log.
struct Leitura {
    double peso = 0;
    QByteArray recebido;
    QStringList log;
    QString resultado; // the log's result line ("UltimoPesoLido: ...")
};

Leitura Le(const Caso &c)
{
    FakeScale scale;
    TVUZoBAL bal;
    // An unstable scale is asked until the time-out; its last request needs
    // the scale's real minimum read time to be answered on a busy machine.
    bal.setTempos({0, c.leitura == -1 ? 1000 : 50});
    bal.setModelo(c.modelo);
    bal.setPorta(scale.caminho());
    if (c.posIni || c.posFim) {
        bal.setPosIni(c.posIni);
        bal.setPosFim(c.posFim);
    }
    Leitura l;
    bal.setOnGravarLog([&](const QString &linha, bool &) { l.log << linha; });
    if (c.pedido == "\x05" "D05")
        scale.setGatilho("D05");

    if (c.pedido.isEmpty()) {
        bal.Ativar();
        scale.enviar(c.resposta);
    } else {
        scale.responderSempre(c.resposta);
    }
    l.peso = bal.LePeso(c.timeOut);
    l.recebido = scale.recebido();
    for (const QString &linha : l.log)
        if (linha.contains(QLatin1String("UltimoPesoLido: ")))
            l.resultado = linha;
    return l;
}

// The driver says it had no answer within its own read time (Weigh
// TRU-Test waits 200 ms whatever the caller asks): a failed reading with
// nothing received, where the case's scale answers every request.
bool SemRespostaNoTempo(const Caso &c, const Leitura &l)
{
    return l.peso == bal::ErroLeitura && c.leitura != bal::ErroLeitura && l.resultado.endsWith(QLatin1String("Resposta: "));
}

// The machine's load over the last minute against its processors.
bool MaquinaOcupada(QString &carga)
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const double media = QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 0).toDouble();
    const unsigned nucleos = std::max(1u, std::thread::hardware_concurrency());
    carga = QStringLiteral("carga %1 em %2 núcleos").arg(media).arg(nucleos);
    return media >= nucleos;
}

TEST_P(ScaleModelFrames, GivesReadingAndLogLine)
{
    const Caso &c = GetParam();
    // The scripted scale answers at once, but on a busy machine its thread
    // may not run before the driver's own read time is over: the driver's
    // log tells that reading apart, and it is taken again.
    constexpr int kLeituras = 5;
    Leitura l = Le(c);
    for (int i = 1; i < kLeituras && SemRespostaNoTempo(c, l); ++i)
        l = Le(c);
    if (SemRespostaNoTempo(c, l)) {
        QString carga;
        if (MaquinaOcupada(carga))
            GTEST_SKIP() << "máquina ocupada: a balança de teste não respondeu no tempo de leitura do driver em "
                         << kLeituras << " leituras (" << carga.toStdString() << ")";
        ADD_FAILURE() << "no answer read in " << kLeituras << " readings on a machine that is not busy ("
                      << carga.toStdString() << "): " << l.resultado.toStdString();
    }

    EXPECT_DOUBLE_EQ(l.peso, c.leitura);
    // Marte flushes the port between ENQ and "D05", which may drop the ENQ.
    if (c.modelo == balMarte)
        EXPECT_TRUE(l.recebido.endsWith("D05"));
    else if (!c.pedido.isEmpty())
        EXPECT_TRUE(l.recebido.startsWith(c.pedido)) << l.recebido.toHex().constData();
    else
        EXPECT_TRUE(l.recebido.isEmpty());

    const QString &resultado = l.resultado;
    if (c.logEsperado && !*c.logEsperado) {
        // Trentin logs nothing; Weigh TRU-Test no result line after a read.
        EXPECT_TRUE(resultado.isEmpty()) << resultado.toStdString();
    } else {
        const QString esperado = c.logEsperado
            ? QString::fromLatin1(c.logEsperado)
            : QStringLiteral("UltimoPesoLido: ") + QString::fromLatin1(bal::FloatToStr(c.leitura));
        EXPECT_TRUE(resultado.contains(esperado)) << resultado.toStdString() << " / " << esperado.toStdString();
        EXPECT_TRUE(resultado.startsWith(QLatin1String("              UltimoPesoLido: ")));
    }
}

INSTANTIATE_TEST_SUITE_P(Modelos, ScaleModelFrames, ::testing::ValuesIn(casos),
                         [](const auto &info) { return std::string(info.param.nome); });

// Frames checked on the parser alone: answers a live read would never
// deliver as such, and state kept between answers.
struct TestBAL : ::testing::Test {
    TVUZoBAL bal;
    double le(TVUZoBALModelo m, const QByteArray &r)
    {
        bal.setModelo(m);
        return bal.InterpretarRepostaPeso(r);
    }
};

TEST_F(TestBAL, ParserOnlyFrames)
{
    EXPECT_DOUBLE_EQ(le(balLider, "\x01" "001,260I\x02"), -1);
    // Handed several frames, the parser prefers a stable group.
    EXPECT_DOUBLE_EQ(le(balLider, "\x01" "001,250E\x02\x01" "001,260I\x02"), 1.25);
    EXPECT_DOUBLE_EQ(le(balToledo2180, "01,500\r"), 0);          // no backquote
    EXPECT_DOUBLE_EQ(le(balWeightechWT1000, "\n0xxxxxxxxxxxxxxxxx001,25"), 0);   // 24 characters
    EXPECT_DOUBLE_EQ(le(balWeightechWT3000IR_ABS, "ST,GS,+   1.250kg "), -9);        // 18 characters
    EXPECT_DOUBLE_EQ(le(balDigitron, ""), -9);
    EXPECT_DOUBLE_EQ(le(balDigitron_UL, ""), -9);
    EXPECT_DOUBLE_EQ(le(balToledo9091_8530_8540, "12 000250"), -9);   // no STX
    EXPECT_DOUBLE_EQ(le(balMarelCG62XL, ""), -9);
    EXPECT_DOUBLE_EQ(le(balCapital, "E \r"), 0);
    EXPECT_DOUBLE_EQ(le(balToledo, ""), 0);
}

TEST_F(TestBAL, ToledoLearnsTwoDecimalsFromTheStatusByte)
{
    bal.setModelo(balToledo);
    EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso("\x02" "001250\x03"), 1.25);
    // Variant A: CR at STX + 21, bit 3 of the 9th character set.
    const QByteArray a = QByteArray("\x02X001000(") + QByteArray(12, ' ') + '\r';
    EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso(a), 10.0);
    auto *toledo = dynamic_cast<TVUZoBALToledo *>(bal.BAL());
    ASSERT_NE(toledo, nullptr);
    EXPECT_EQ(toledo->Protocolo(), "Protocolo A");
    EXPECT_EQ(toledo->Decimais(), 100);
    EXPECT_DOUBLE_EQ(bal.InterpretarRepostaPeso("\x02" "001250\x03"), 12.5);
}

TEST_F(TestBAL, SignedWeightsNeverReadAsStatusCodes)
{
    // -1 kg, -9 kg and -10 kg frames must not read as unstable, read error
    // or overload; they are negative weights.
    EXPECT_DOUBLE_EQ(le(balFilizola, "\x02-1,000\x03"), -2);
    EXPECT_DOUBLE_EQ(le(balMicheletti, "ABC-9,000"), -2);
    EXPECT_DOUBLE_EQ(le(balCapital, "E-10,000X\r"), -2);
    EXPECT_DOUBLE_EQ(le(balToledo, "\x02-001,000\x03"), -2);
    EXPECT_DOUBLE_EQ(le(balToledo2090, "CAB\r\n\x02" "0r00001000" "00000\r\n"), -2);
}
}
