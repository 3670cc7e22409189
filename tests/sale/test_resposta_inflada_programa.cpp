// A sale whose authorization answer is swollen past its bounds (10^4 to
// 10^6 attributes on the message, on one element or spread, 10^5
// namespace declarations), through the program's own start-up against the
// loopback authority, which authorized the note all the same: the answer,
// and the query's answer after it, are refused at once instead of holding
// the sale for minutes; the customer leaves with a contingency receipt,
// said so; the cashier's Esc as the answer comes ends the wait at once and
// is said as a silent authority. At the next start the authority answers,
// and the query settles each note (authorized: cancelled by substitution).
#include "apoio_programa.h"

#include "platform/ui/ChamadaServico.h"
#include "tests/support/TeclaDoSistema.h"

#include <QElapsedTimer>
#include <QTimer>

using namespace venda_teste;
using namespace sefaz_venda;
using pdv::testnet::AutoridadeSimulada;

namespace {

// The answer message's root: the send's or the query's.
const QByteArray kMensagem = "ret";

// `atributos` attributes and `namespaces` declarations put into the start
// tag of the first element `elemento` of the envelope (kMensagem: the
// message's root), and `espalhados` attributes more over empty elements
// before the message's end.
std::function<QByteArray(const QByteArray &)> Inflar(const QByteArray &elemento, int atributos, int espalhados = 0,
                                                     int namespaces = 0)
{
    return [=](const QByteArray &envelope) {
        QByteArray extra;
        for (int i = 0; i < atributos; ++i)
            extra += " a" + QByteArray::number(i) + "=\"1\"";
        for (int i = 0; i < namespaces; ++i)
            extra += " xmlns:p" + QByteArray::number(i) + "=\"urn:p" + QByteArray::number(i) + "\"";
        QByteArray texto = envelope;
        qsizetype marca = texto.indexOf("<" + elemento);
        if (marca >= 0) {
            while (elemento == kMensagem && marca + 1 < texto.size() && texto.at(marca + 1) != ' ')
                ++marca;
            texto.insert(elemento == kMensagem ? marca + 1 : marca + 1 + elemento.size(), extra);
        }
        if (espalhados > 0) {
            QByteArray dez;
            for (int i = 0; i < 10; ++i)
                dez += " b" + QByteArray::number(i) + "=\"1\"";
            texto.insert(texto.indexOf("</ret"), QByteArray("<xObs" + dez + "/>").repeated(espalhados / 10));
        }
        return texto;
    };
}

class RespostaInfladaNoPrograma : public NFCeNoPrograma {
protected:
    void SetUp() override
    {
        NFCeNoPrograma::SetUp();
        Executa(QStringLiteral("UPDATE PARAMETROS SET NFCE_FORMA_ENVIO = 'A'"));
        // The station's usual limits, room for a loaded machine: a refused
        // answer ends the wait long before them.
        GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Servicos"), QStringLiteral("NFCeTempoEnvio"),
                 QString::number(kEnvioS));
        GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Servicos"), QStringLiteral("NFCeTempoEspera"),
                 QString::number(kEnvioS + 5));
    }
    void TearDown() override
    {
        autoridade.soltar();
        NFCeNoPrograma::TearDown();
    }

    static constexpr int kEnvioS = 30;
    AutoridadeSimulada autoridade{sefaz};
};

} // namespace

TEST_F(RespostaInfladaNoPrograma, RecusadaDeImediatoEmContingenciaEConferidaNaProximaAbertura)
{
    const struct {
        const char *nome;
        std::function<QByteArray(const QByteArray &)> inflar;
        QString motivo; // how the refusal names the bound
    } casos[] = {
        {"10^4 atributos na mensagem", Inflar(kMensagem, 10000), QStringLiteral("tem mais de 32 atributos")},
        {"10^4 atributos num elemento", Inflar("xMotivo", 10000), QStringLiteral("tem mais de 32 atributos")},
        {"10^5 atributos espalhados", Inflar("xMotivo", 0, 100000), QStringLiteral("tem mais de 1000 atributos")},
        {"10^6 atributos no envelope", Inflar("soap:Envelope", 1000000), QStringLiteral("passou de 2 MB")},
        {"10^5 declarações de namespace", Inflar(kMensagem, 0, 0, 100000), QStringLiteral("passou de 2 MB")},
    };
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    QList<QPair<int, QString>> substituidas; // sale, key of the note sent first
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        prompt.limpa();
        // The note sent and its query: both answered swollen.
        autoridade.inflarProximas(AutoridadeSimulada::kAutorizacao, 1, c.inflar);
        autoridade.inflarProximas(AutoridadeSimulada::kConsulta, 1, c.inflar);
        const int enviadas = sefaz.quantidade(AutoridadeSimulada::kAutorizacao);
        QElapsedTimer relogio;
        relogio.start();
        bool emitida = false;
        const int venda = Vende(emitida);
        RecordProperty(std::string(c.nome) + ": ms", int(relogio.elapsed()));
        // Well within the station's limit: nothing waited for it.
        EXPECT_LT(relogio.elapsed(), kEnvioS * 1000) << Mensagens();
        EXPECT_TRUE(emitida) << Mensagens();
        ASSERT_EQ(sefaz.quantidade(AutoridadeSimulada::kAutorizacao), enviadas + 1);
        const QString enviada = ChaveDoEnvio(sefaz.ultima(AutoridadeSimulada::kAutorizacao));
        EXPECT_FALSE(autoridade.documento(enviada).nProt.isEmpty());
        const VendaGravada v = Le(venda);
        const QStringList log = LogNFCe(venda);
        EXPECT_TRUE(v.contingencia) << log.join(QLatin1Char('|')).toStdString();
        EXPECT_NE(v.chave, enviada);
        EXPECT_FALSE(log.filter(c.motivo).isEmpty()) << log.join(QLatin1Char('|')).toStdString();
        const QStringList avisos = prompt.textos(PromptKind::Atencao);
        ASSERT_EQ(avisos.size(), 1) << Mensagens();
        EXPECT_TRUE(avisos[0].startsWith(QStringLiteral("CUPOM FISCAL EMITIDO EM CONTIGÊNCIA"))) << Mensagens();
        EXPECT_TRUE(avisos[0].contains(QStringLiteral("A SEFAZ não deu resposta válida ao envio da NFC-e")))
            << Mensagens();
        substituidas.append({venda, enviada});
    }

    // The next start: the authority answers, and each note it authorized
    // is cancelled by substitution; each sale keeps its customer's receipt.
    FinalizaPrograma();
    prompt.limpa();
    const int consultas = sefaz.quantidade(AutoridadeSimulada::kConsulta);
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_GE(sefaz.quantidade(AutoridadeSimulada::kConsulta), consultas + int(substituidas.size()));
    for (const auto &[venda, chave] : substituidas) {
        EXPECT_TRUE(autoridade.documento(chave).cancelado()) << venda;
        EXPECT_EQ(autoridade.documento(chave).eventoCancelamento, QStringLiteral("110112")) << venda;
        EXPECT_NE(Le(venda).chave, chave);
    }
}

// The cashier's Esc as the swollen answer comes (the station still
// receiving it or reading it) ends the wait within seconds, said as a
// silent authority; no query goes out after it; the next start settles the
// note by a query.
TEST_F(RespostaInfladaNoPrograma, EscComARespostaChegandoEncerraAEsperaEAProximaAberturaConfere)
{
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    autoridade.inflarProximas(AutoridadeSimulada::kAutorizacao, 1, Inflar(kMensagem, 0, 0, 60000));
    autoridade.segurar(AutoridadeSimulada::kAutorizacao);
    QElapsedTimer relogio;
    qint64 esc = -1;
    bool solta = false;
    QTimer olha;
    QObject::connect(&olha, &QTimer::timeout, [&] {
        if (solta || !EsperaEmCurso() || autoridade.seguradas(AutoridadeSimulada::kAutorizacao) == 0)
            return;
        // Esc while the authority holds the note (typed again until the
        // wait heard it: one typed as a window repainted is that window's);
        // then the answer leaves the authority.
        if (!EsperaSendoInterrompida()) {
            for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
                pdv::test::TeclaDoSistema(janela, t, Qt::Key_Escape, pdv::ui::AgoraMs());
            if (esc < 0)
                esc = relogio.elapsed();
            return;
        }
        autoridade.soltar();
        solta = true;
    });
    relogio.start();
    olha.start(20);
    const int consultas = sefaz.quantidade(AutoridadeSimulada::kConsulta);
    bool emitida = false;
    const int venda = Vende(emitida);
    olha.stop();
    ASSERT_GE(esc, 0) << Mensagens();
    RecordProperty("do Esc ao fim da venda: ms", int(relogio.elapsed() - esc));
    // Ended by the Esc, long before the station's limit.
    EXPECT_LT(relogio.elapsed() - esc, 15000) << Mensagens();
    EXPECT_TRUE(emitida) << Mensagens();
    EXPECT_EQ(sefaz.quantidade(AutoridadeSimulada::kConsulta), consultas);
    const QString enviada = ChaveDoEnvio(sefaz.ultima(AutoridadeSimulada::kAutorizacao));
    const VendaGravada v = Le(venda);
    EXPECT_TRUE(v.contingencia);
    EXPECT_NE(v.chave, enviada);
    const QStringList avisos = prompt.textos(PromptKind::Atencao);
    ASSERT_EQ(avisos.size(), 1) << Mensagens();
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("A SEFAZ não respondeu ao envio da NFC-e"))) << Mensagens();
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("que pode ter sido autorizada"))) << Mensagens();

    FinalizaPrograma();
    prompt.limpa();
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_GT(sefaz.quantidade(AutoridadeSimulada::kConsulta), consultas);
    EXPECT_TRUE(autoridade.documento(enviada).cancelado());
    EXPECT_EQ(Le(venda).chave, v.chave);
}
