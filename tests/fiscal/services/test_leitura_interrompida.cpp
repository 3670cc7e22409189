// An exchange with the authority is one bounded stage, from its request to
// its answer's last check: an answer that came, whose reading the caller's
// stop (the cashier's Esc) or the exchange's limit ends, is no answer. The
// service raises the stop's own exception, saying which ended it, and
// nothing of the answer reaches the note, the consultation or the event.
// The answer comes through the owner's transport: the stop is asked, or
// the limit passes, as the answer is handed over.

#include "platform/base/ParadaPedida.h"
#include "tests/fiscal/services/test_autorizacao_apoio.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

const QString kConsulta = QStringLiteral("NFeConsultaProtocolo4");
const QString kAutorizacao = QStringLiteral("NFeAutorizacao4");
const QString kEvento = QStringLiteral("NFeRecepcaoEvento4");

// How the reading is ended.
enum class Fim { Esc, Limite };

class LeituraInterrompida : public AutorizacaoTeste {
protected:
    // The owner's transport hands over `mensagem` in the service's
    // envelope; then the cashier's Esc is heard, or the exchange's limit
    // (a second) has passed.
    void Transporte(const QString &servico, const QString &mensagem, Fim fim)
    {
        nfe->Configuracoes().WebServices().SetTimeOut(1000);
        nfe->OnTransmit = [this, servico, mensagem, fim](const QByteArray &, const QString &, const QString &,
                                                         const QString &, QByteArray &resposta, int &http, int &interno) {
            resposta = pdv::testnet::TestSefaz::envelopeResposta(servico, mensagem);
            http = 200;
            interno = 0;
            if (fim == Fim::Esc)
                parar = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        };
    }

    // What the call raised when its reading was ended: the message; empty
    // when it was not ended.
    QString Interrompida(Fim fim, const std::function<void()> &chamada)
    {
        parar = false;
        const pdv::PedidoDeParadaDaThread pedido(&parar);
        try {
            chamada();
        } catch (const pdv::TrabalhoInterrompido &e) {
            EXPECT_EQ(e.motivo(), fim == Fim::Esc ? pdv::TrabalhoInterrompido::Motivo::Pedido
                                                  : pdv::TrabalhoInterrompido::Motivo::Prazo);
            return e.message();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "outra falha: " << e.what();
        }
        return {};
    }

    std::atomic<bool> parar{false};
};

const QString kPeloOperador = QStringLiteral("A leitura da resposta da SEFAZ foi interrompida a pedido do operador");
const QString kPeloLimite =
    QStringLiteral("A leitura da resposta da SEFAZ foi interrompida: passou o tempo limite da espera");

} // namespace

TEST_F(LeituraInterrompida, RespostaLidaDepoisDaEsperaNaoEUsada)
{
    for (const Fim fim : {Fim::Esc, Fim::Limite}) {
        SCOPED_TRACE(fim == Fim::Esc ? "Esc" : "limite");
        const QString dito = fim == Fim::Esc ? kPeloOperador : kPeloLimite;
        nfe->NotasFiscais().Clear();
        NotaFiscal &nota = Venda();
        const QString chave = nota.NumID();
        const QString antes = nota.XMLOriginal();

        // The synchronous authorization of the sale.
        Transporte(kAutorizacao, RetEnviNFe(104, QStringLiteral("Lote processado"), ProtNFe(chave, Digest(nota))), fim);
        EXPECT_EQ(Interrompida(fim, [&] { ws().Envia(QStringLiteral("1"), true, false); }), dito);
        EXPECT_FALSE(ws().Enviar().Respondeu());
        EXPECT_FALSE(ws().Enviar().ProtocoloAplicado());
        EXPECT_FALSE(nota.Confirmada());
        EXPECT_EQ(nota.XMLOriginal(), antes);

        // The consultation of the key.
        Transporte(kConsulta, RetConsSitNFe(100, QStringLiteral("Autorizado o uso da NF-e"), chave,
                                            ProtNFe(chave, Digest(nota))),
                   fim);
        TNFeConsulta &consulta = ws().Consulta();
        consulta.Clear();
        consulta.SetNFeChave(chave);
        EXPECT_EQ(Interrompida(fim, [&] { consulta.Executar(); }), dito);
        EXPECT_EQ(consulta.cStat(), 0);
        EXPECT_TRUE(consulta.Protocolo().isEmpty());

        // The cancellation event.
        PedirCancelamento(chave);
        nfe->EventoNFe().Evento[0].InfEvento.detEvento.nProt = QStringLiteral("135260000012345");
        Transporte(kEvento, RetEnvEvento(128, {{chave, 135}}), fim);
        EXPECT_EQ(Interrompida(fim, [&] { nfe->EnviarEvento(1); }), dito);
        EXPECT_EQ(nfe->EventoNFe().Evento[0].RetInfEvento.cStat, 0);
        EXPECT_TRUE(nfe->EventoNFe().Evento[0].RetInfEvento.nProt.isEmpty());
    }
    nfe->OnTransmit = nullptr;
}

// The limit is the exchange's, not the transport's alone: the transport
// gets what is left of it, and an answer that comes within it is read.
TEST_F(LeituraInterrompida, RespostaDentroDoLimiteELida)
{
    NotaFiscal &nota = Venda();
    const QString chave = nota.NumID();
    nfe->Configuracoes().WebServices().SetTimeOut(20000);
    nfe->OnTransmit = [&](const QByteArray &, const QString &, const QString &, const QString &, QByteArray &resposta,
                          int &http, int &interno) {
        resposta = pdv::testnet::TestSefaz::envelopeResposta(
            kAutorizacao, RetEnviNFe(104, QStringLiteral("Lote processado"), ProtNFe(chave, Digest(nota))));
        http = 200;
        interno = 0;
    };
    EXPECT_EQ(Interrompida(Fim::Esc, [&] { EXPECT_TRUE(ws().Envia(QStringLiteral("1"), true, false)); }), QString());
    EXPECT_TRUE(ws().Enviar().ProtocoloAplicado());
    EXPECT_TRUE(nota.Confirmada());
    nfe->OnTransmit = nullptr;
}
