// One table of frames per protocol family, fed through a pseudo-terminal to
// every model of the family: the whole frame, the same frame in two pieces,
// the frame cut short at the time-out, and a signed frame. Scales that send
// by themselves are also read with old frames waiting in the port and with
// the port opened in the middle of a frame.

#include "scales/BALUtil.h"
#include "scales/VUZoBAL.h"
#include "tests/scales/FakeScale.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>

namespace {

const QByteArray ENQ(1, 0x05);

struct Modelo {
    const char *nome;
    TVUZoBALModelo modelo;
    QByteArray frame;      // a whole frame
    double leitura;        // what it reads
    QByteArray negativo;   // the protocol's frame of a negative weight
    QByteArray gatilho = {};   // what ends the driver's request ("" = any byte)
    int posIni = 0, posFim = 0;
};

QByteArray linhas(const QByteArray &linha, int n)
{
    QByteArray r;
    for (int i = 0; i < n; ++i)
        r += linha + '\r';
    return r;
}

QByteArray lucasTec(const char *liquido, const char *tara, const char *bruto)
{
    return linhas(QByteArray("\x02L: ") + liquido + " kg L T: " + tara + " kg T B: " + bruto + " kg B ", 4);
}

// ---- Toledo family
const Modelo kToledo[] = {
    {"Toledo", balToledo, "\x02" " 001250\x03", 1.25, "\x02-001,250\x03"},
    {"Toledo2090", balToledo2090, "CAB\r\n\x02" "0x00012500" "00000\r\n", 12.5, "CAB\r\n\x02" "0r00012500" "00000\r\n"},
    {"Toledo2090N", balToledo2090N, "\x02" "0x0001500000100\x03", 1.5, "\x02" "0r0001500000000\x03"},
    {"Toledo2180", balToledo2180, linhas("`01,250", 5), 1.25, linhas("`-1,250", 5)},
    {"ToledoTi420", balToledoTi420, linhas("`01,250", 5), 1.25, linhas("`-1,250", 5)},
    {"Toledo9091", balToledo9091_8530_8540, "\x02" "12 001250", 1250, "\x02" "12 -01250"},
    {"ToledoBCS21", balToledoBCS21, "\x02" "S+ 001,250\r", 1.25, "\x02" "S-001,250\r"},
};

// ---- Framed scales that answer a request
const Modelo kEnquadrados[] = {
    {"Filizola", balFilizola, "\x02" "001250\x03", 1.25, "\x02-01,250\x03"},
    {"Magna", balMagna, "\tPL 1,250kg\r", 1.25, "\tPL -1,250kg\r"},
    {"Digitron", balDigitron, "\x02" "00125\x03", 1.25, "\x02-0125\x03"},
    {"DigitronUL", balDigitron_UL, "DE000125", 1.25, "D-000125"},
    {"Magellan", balMagellan, "\x02" "1.250\x03", 1.25, "\x02-1.250\x03"},
    {"Micheletti", balMicheletti, "ABC1,250 \r", 1.25, "ABC-1,250\r"},
    {"Alfa", balAlfa, "ABCD12,500", 12.5, "ABCD-00275"},
    {"AFTS", balAFTS, "X0521000", 1250, "X052100-"},
    {"Saturno", balSaturno, "\xB0\xB0\xB1,\xB2\xB5\xB0" "E", 1.25, "-\xB0\xB1,\xB2\xB5\xB0" "E"},
    {"Muller", balMuller, "+001250\x03", 1250, "-02,750\r"},
    {"Rinnert", balRinnert, "+001250\x03", 1250, "-02,750\x03"},
    {"Marel", balMarelCG62XL, "\x02" "ABCDEFGHIJKLM    1,250", 1.25, "\x02" "ABCDEFGHIJKLM   -1,250"},
    {"Capital", balCapital, "E 1,250X\r", 1.25, "E-1,250X\r"},
    {"LucasTec", balLucasTec, lucasTec("1,500", "0,500", "2,000"), 1.5, lucasTec("0,000", "2,500", "2,000")},
};

// ---- Labelled and status-word scales that answer a request
const Modelo kRotulados[] = {
    {"Urano", balUrano, "PESO: 1,250kg", 1.25, "PESO:-1,250kg"},
    {"UranoUDC", balUranoUDC, "PESO: 1,250kg", 1.25, "PESO:-1,250kg"},
    {"UranoPOP", balUranoPOP, "PESO L:  1,250kg", 1.25, "PESO L:-2,750kg"},
    {"Siciliano", balSiciliano, "\x02" "abc 01,250xxx\x03", 1.25, "\x02" "abc-123456789\x03"},
    {"Trentin", balTrentin, "XX001250\r", 1.25, "X-02750\r"},
    {"WT1000", balWeightechWT1000, "\n0xxxxxxxxxxxxxxxxx001,250", 1.25, "\n0xxxxxxxxxxxxxxxxx-01,250"},
    {"WT3000ABS", balWeightechWT3000_ABS, "\n0xxxxxx001,250xx", 1.25, "\n0xxxxxx-01,250xx"},
    {"WT27R", balWeightechWT27R_ETH, "ABCg XXXX001250", 1.25, "ABCg XXX-001250"},
    {"WT3000IR", balWeightechWT3000IR_ABS, "ST,GS,+   1.250kg00", 1.25, "ST,GS,-   1.250kg00"},
    {"LibratekWT3000IR", balLibratekWT3000IR, "ST,GS,+   1.250kg00", 1.25, "ST,GS,-   1.250kg00"},
    {"Marte", balMarte, "001250", 1.25, "-01250", "D05", 1, 6},
    {"WeighTRU", balWeighTRUTest, "[1.250]", 1.25, "[-1.250]", "{RW}"},
};

// ---- The generic cut
const Modelo kGenerica[] = {
    {"Nenhum", balNenhum, "ABC001234XYZ", 1.234, "ABC-01234XYZ", {}, 4, 6},
    {"Generica", balGenerica, "ABC001234XYZ", 1.234, "ABC-01234XYZ", {}, 4, 6},
};

// ---- Scales that send by themselves: the frame of 2,750 kg, and of 0,500
struct Sozinha {
    const char *nome;
    TVUZoBALModelo modelo;
    QByteArray frame;
    QByteArray antigo;
    QByteArray negativo;
    int meio;   // a tail of `frame` from this index: what a port opened late sees
};
const Sozinha kSozinhas[] = {
    {"Precision", balPrecision, "X002750\r", "X000500\r", "X-02750\r", 3},
    {"PrecisionSTX", balPrecision, "\x02X002750\r", "\x02X000500\r", "\x02X-02750\r", 4},
    {"Lenke", balLenkeLK2500, "\x02" "0002750  \r", "\x02" "0000500  \r", "\x02" "0002750MN\r", 4},
    {"Lider", balLider, "\x01" "002,750E\x02", "\x01" "000,500E\x02", "\x01" "-02,750E\x02", 5},
    {"Libratek", balLibratek, "ST,GS,002.750\r\n", "ST,GS,000.500\r\n", "ST,GS,-02.750\r\n", 1},
};

// Failures name the model, not the bytes of the row.
void PrintTo(const Modelo &m, std::ostream *os) { *os << m.nome; }
void PrintTo(const Sozinha &m, std::ostream *os) { *os << m.nome; }

enum class Caso { Inteiro, Dividido, Cortado, Negativo };

std::string nomeCaso(Caso c)
{
    switch (c) {
    case Caso::Inteiro: return "Inteiro";
    case Caso::Dividido: return "Dividido";
    case Caso::Cortado: return "Cortado";
    case Caso::Negativo: return "Negativo";
    }
    return {};
}

class Balanca {
public:
    explicit Balanca(TVUZoBALModelo m, int posIni = 0, int posFim = 0)
    {
        // An instant scale: no pause between request and read; the least
        // read time of the loops stays well above the pieces' pause.
        bal.setTempos({0, 300});
        bal.setModelo(m);
        bal.setPorta(scale.caminho());
        if (posIni || posFim) {
            bal.setPosIni(posIni);
            bal.setPosFim(posFim);
        }
    }
    FakeScale scale;
    TVUZoBAL bal;
};

using Param = std::tuple<Modelo, Caso>;

class FamiliaQuePede : public ::testing::TestWithParam<Param> {};

TEST_P(FamiliaQuePede, LeFrameInteiroDivididoCortadoENegativo)
{
    const auto &[m, caso] = GetParam();
    Balanca b(m.modelo, m.posIni, m.posFim);
    if (!m.gatilho.isEmpty())
        b.scale.setGatilho(m.gatilho);
    const qsizetype meio = m.frame.size() / 2;
    double esperado = m.leitura;
    int timeOut = 3000;
    switch (caso) {
    case Caso::Inteiro:
        b.scale.responderSempre(m.frame);
        break;
    case Caso::Dividido:
        b.scale.responderSempre(FakeScale::Resposta{{m.frame.left(meio), m.frame.mid(meio)}, 120});
        break;
    case Caso::Cortado:
        b.scale.responderSempre(m.frame.left(meio));
        esperado = bal::ErroLeitura;
        timeOut = 250;
        break;
    case Caso::Negativo:
        b.scale.responderSempre(m.negativo);
        esperado = bal::PesoNegativo;
        break;
    }
    EXPECT_DOUBLE_EQ(b.bal.LePeso(timeOut), esperado) << b.bal.UltimaResposta().toHex().constData();
    EXPECT_GE(b.scale.pedidos(), 1);
}

std::string nomeParam(const ::testing::TestParamInfo<Param> &info)
{
    return std::string(std::get<0>(info.param).nome) + "_" + nomeCaso(std::get<1>(info.param));
}

const auto kCasos = ::testing::Values(Caso::Inteiro, Caso::Dividido, Caso::Cortado, Caso::Negativo);
INSTANTIATE_TEST_SUITE_P(Toledo, FamiliaQuePede, ::testing::Combine(::testing::ValuesIn(kToledo), kCasos), nomeParam);
INSTANTIATE_TEST_SUITE_P(Enquadrados, FamiliaQuePede, ::testing::Combine(::testing::ValuesIn(kEnquadrados), kCasos),
                         nomeParam);
INSTANTIATE_TEST_SUITE_P(Rotulados, FamiliaQuePede, ::testing::Combine(::testing::ValuesIn(kRotulados), kCasos),
                         nomeParam);
INSTANTIATE_TEST_SUITE_P(Generica, FamiliaQuePede, ::testing::Combine(::testing::ValuesIn(kGenerica), kCasos),
                         nomeParam);

// ---- Scales that send by themselves

enum class CasoSozinha { Inteiro, Dividido, Cortado, Negativo, Antigos, MeioDoFrame };

std::string nomeCasoSozinha(CasoSozinha c)
{
    switch (c) {
    case CasoSozinha::Inteiro: return "Inteiro";
    case CasoSozinha::Dividido: return "Dividido";
    case CasoSozinha::Cortado: return "Cortado";
    case CasoSozinha::Negativo: return "Negativo";
    case CasoSozinha::Antigos: return "Antigos";
    case CasoSozinha::MeioDoFrame: return "MeioDoFrame";
    }
    return {};
}

// Waits until the port holds `n` bytes, so a reading sees them all at once.
void esperaBytes(TVUZoBAL &bal, int n)
{
    QDeadlineTimer prazo(3000);
    while (bal.Device()->BytesParaLer() < n && !prazo.hasExpired())
        QThread::msleep(2);
    ASSERT_GE(bal.Device()->BytesParaLer(), n);
}

using ParamSozinha = std::tuple<Sozinha, CasoSozinha>;
class FamiliaQueEnviaSozinha : public ::testing::TestWithParam<ParamSozinha> {};

TEST_P(FamiliaQueEnviaSozinha, LeOFrameMaisRecenteEInteiro)
{
    const auto &[m, caso] = GetParam();
    Balanca b(m.modelo);
    const qsizetype meio = m.frame.size() / 2;
    double esperado = 2.75;
    int timeOut = 2000;
    switch (caso) {
    case CasoSozinha::Inteiro:
        b.bal.Ativar();
        b.scale.enviar(m.frame);
        break;
    case CasoSozinha::Dividido:
        b.bal.Ativar();
        b.scale.enviarDepois({{m.frame.left(meio), m.frame.mid(meio)}, 120});
        break;
    case CasoSozinha::Cortado:
        b.bal.Ativar();
        b.scale.enviar(m.frame.left(meio));
        esperado = bal::ErroLeitura;
        timeOut = 300;
        break;
    case CasoSozinha::Negativo:
        b.bal.Ativar();
        b.scale.enviar(m.negativo);
        esperado = bal::PesoNegativo;
        timeOut = 600;
        break;
    case CasoSozinha::Antigos: {
        // The scale sent 0,500 kg for a while, then 2,750 kg; all of it
        // still waits in the open port.
        b.bal.Ativar();
        QByteArray tudo;
        for (int i = 0; i < 30; ++i)
            tudo += m.antigo;
        tudo += m.frame + m.frame;
        b.scale.enviar(tudo);
        esperaBytes(b.bal, int(tudo.size()));
        break;
    }
    case CasoSozinha::MeioDoFrame:
        // The port opens with the end of a frame waiting; the next whole
        // frame comes later.
        b.scale.enviar(m.frame.mid(m.meio));
        b.scale.enviarDepois({{m.frame}, 0}, 150);
        break;
    }
    EXPECT_DOUBLE_EQ(b.bal.LePeso(timeOut), esperado) << b.bal.UltimaResposta().toHex().constData();
    if (esperado > 0) {
        EXPECT_EQ(bal::Trim(b.bal.UltimaResposta()), bal::Trim(m.frame));
    }
    EXPECT_TRUE(b.scale.recebido().isEmpty());   // never asked
}

INSTANTIATE_TEST_SUITE_P(
    EnviamSozinhas, FamiliaQueEnviaSozinha,
    ::testing::Combine(::testing::ValuesIn(kSozinhas),
                       ::testing::Values(CasoSozinha::Inteiro, CasoSozinha::Dividido, CasoSozinha::Cortado,
                                         CasoSozinha::Negativo, CasoSozinha::Antigos, CasoSozinha::MeioDoFrame)),
    [](const ::testing::TestParamInfo<ParamSozinha> &info) {
        return std::string(std::get<0>(info.param).nome) + "_" + nomeCasoSozinha(std::get<1>(info.param));
    });

// A Libratek streams its status; the read near the end of the time-out
// still gets a whole frame, so the status comes out as such, every time.
TEST(Libratek, StatusStreamedUntilTheTimeOutIsReportedAsSuch)
{
    const struct { QByteArray frame; double leitura; } casos[] = {
        {"US,GS,002.750\r\n", bal::PesoInstavel},
        {"OL,GS,+02.750\r\n", bal::Sobrepeso},
        {"OL,GS,-02.750\r\n", bal::PesoNegativo},
    };
    for (const auto &c : casos) {
        for (int vez = 0; vez < 3; ++vez) {
            Balanca b(balLibratek);
            b.bal.setTempos({0, 100});
            b.scale.transmitir(c.frame, 30);
            EXPECT_DOUBLE_EQ(b.bal.LePeso(250), c.leitura) << c.frame.constData() << " vez " << vez;
            b.scale.pararTransmissao();
        }
    }
}

} // namespace
