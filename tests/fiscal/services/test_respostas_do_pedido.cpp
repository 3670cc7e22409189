// Every answer the program acts on is about what it asked for: the
// authority answering a consultation, a send, an event or a voiding about
// another key, environment, event, batch or range is refused naming the
// field, and nothing of the answer reaches the note, the event or the
// voiding.

#include "fiscal/services/NFeServicosGerais.h"
#include "fiscal/services/VUZoDFeException.h"
#include "tests/fiscal/services/test_autorizacao_apoio.h"

#include <functional>

namespace {

// Drives the component's consultation, send, event, voiding and status calls against canned
// answers that differ from the request in one identifying field. An answer is staged with
// sefaz.responder under the service's name, the call runs inside RecusaDaResposta, which turns the
// outcome into text, and ConfereRecusaDaResposta checks that text for the refusal and the field.
// Each test then looks at the objects the answer would have filled and expects them still blank.
// The consultation, event and voiding tests end with the matching answer being accepted, which
// shows that the altered field caused the refusals. An answer has to be staged before the call
// that consumes it.
const QString kServicoConsulta = QStringLiteral("NFeConsultaProtocolo4");
const QString kServicoAutorizacao = QStringLiteral("NFeAutorizacao4");
const QString kServicoEvento = QStringLiteral("NFeRecepcaoEvento4");
const QString kServicoInutilizacao = QStringLiteral("NFeInutilizacao4");


// The first `de` of the text replaced (the batch's tpAmb, not its events').
QString TrocaPrimeira(QString texto, const QString &de, const QString &para)
{
    // A pattern that is not found fails the test here. Otherwise the text would go out unaltered
    // and the failure would surface later as a puzzling missing refusal.
    const qsizetype i = texto.indexOf(de);
    EXPECT_GE(i, 0) << de.toStdString();
    // Replaces by position so that later occurrences stay: with "<tpAmb>2" in both the header and
    // the protocol, the header alone changes.
    return i < 0 ? texto : texto.replace(i, de.size(), para);
}

// What the call raised: only a refusal of the answer counts.
QString RecusaDaResposta(const std::function<void()> &chamada)
{
    // The refusal's handler stands before the general one, so the second takes just the remaining
    // exceptions.
    try {
        chamada();
    } catch (const EVUZoDFeRespostaRecusada &e) {
        return e.message();
    } catch (const std::exception &e) {
        // The marker text lacks the refusal prefix, so the check on the message fails and prints
        // what was really thrown.
        return QStringLiteral("<outra exceção> ") + QString::fromUtf8(e.what());
    }
    // Same idea for a call that accepted the answer: the text can never pass as a refusal.
    return QStringLiteral("<nenhuma exceção>");
}

// One altered answer and the refusal it must cause. Where the answers are staged by hand, the
// struct is built in place with an empty resposta, since the check reads just nome and campo.
struct CasoResposta {
    const char *nome;
    QString resposta;
    QString campo; // what the refusal names
};

// Uses EXPECT throughout, so one bad case is reported under its name and the remaining ones still
// run.
void ConfereRecusaDaResposta(const CasoResposta &c, const QString &msg)
{
    EXPECT_TRUE(msg.startsWith(QLatin1String("Resposta da SEFAZ recusada: "))) << c.nome << ": " << msg.toStdString();
    // The parentheses in campo tell levels apart: "(chNFe)" is the answer's own key and does not
    // match a message that says "protNFe/infProt/chNFe".
    EXPECT_TRUE(msg.contains(c.campo)) << c.nome << ": falta " << c.campo.toStdString() << " em " << msg.toStdString();
    // A refusal is no verdict of the authority: the sale reads it as
    // neither a rejection nor a reason to leave contingency out.
    for (const char *palavra : {"DUPLICIDADE", "SOMAT", "DIFERENTE", "TOTAL", "VALOR", "NCM", "CEST", "CFOP",
                                "DIFERGENTE", "HORA", "ATRASADA", "FALHA"})
        EXPECT_FALSE(msg.toUpper().contains(QLatin1String(palavra))) << c.nome << ": " << palavra;
}

} // namespace

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class RespostasDoPedido : public AutorizacaoTeste {};

TEST_F(RespostasDoPedido, ConsultaDeOutraChaveNaoCompletaANota)
{
    // Event saving is turned on so that finding no event file after the loop means something.
    nfe->Configuracoes().Arquivos().SetSalvarEvento(true);
    NotaFiscal &nota = Venda();
    const QString chave = nota.NumID();
    const QString outra = OutraChave(chave);
    // Snapshot of the note's XML, compared after each refusal to catch a protocol merged into it.
    const QString antes = nota.XMLOriginal();
    const QString prot = ProtNFe(chave, Digest(nota));
    const QString evento = ProcEventoCancelamento(chave, QStringLiteral("135260000099999"),
                                                  QStringLiteral("2026-03-15T11:00:05-03:00"));
    const QString eventoOutra = ProcEventoCancelamento(outra, QStringLiteral("135260000099999"),
                                                       QStringLiteral("2026-03-15T11:00:05-03:00"));
    const QString cancelada = QStringLiteral("Cancelamento de NF-e homologado");
    // The cases go down level by level. In the second, protocol and event both belong to the other
    // key and the protocol is the one named; the third puts the protocol right so that the event's
    // key is reached. For the environment, swapping in the finished answer hits its header, while
    // swapping in prot before wrapping leaves the header at 2.
    const std::vector<CasoResposta> casos{
        {"resposta de outra chave", RetConsSitNFe(100, QStringLiteral("Autorizado o uso da NF-e"), outra, ProtNFe(outra, Digest(nota))),
         QStringLiteral("(chNFe)")},
        {"101 com o protocolo e o evento de outra chave",
         RetConsSitNFe(101, cancelada, chave, ProtNFe(outra, QStringLiteral("abc=")) + eventoOutra),
         QStringLiteral("protNFe/infProt/chNFe")},
        {"101 com o evento de outra chave", RetConsSitNFe(101, cancelada, chave, prot + eventoOutra),
         QStringLiteral("procEventoNFe/evento/infEvento/chNFe")},
        {"resposta do outro ambiente",
         TrocaPrimeira(RetConsSitNFe(101, cancelada, chave, prot + evento), QStringLiteral("<tpAmb>2"),
                       QStringLiteral("<tpAmb>1")),
         QStringLiteral("(tpAmb)")},
        {"protocolo do outro ambiente",
         RetConsSitNFe(100, QStringLiteral("Autorizado o uso da NF-e"), chave,
                       TrocaPrimeira(prot, QStringLiteral("<tpAmb>2"), QStringLiteral("<tpAmb>1"))),
         QStringLiteral("protNFe/infProt/tpAmb")},
    };
    TNFeConsulta &consulta = ws().Consulta();
    for (const CasoResposta &c : casos) {
        sefaz.responder(kServicoConsulta, c.resposta);
        // The same object serves all rounds, so each starts with Clear and then sets the key
        // again, keeping the blank checks below about this round.
        consulta.Clear();
        consulta.SetNFeChave(chave);
        ConfereRecusaDaResposta(c, RecusaDaResposta([&] { consulta.Executar(); }));
        // The staged answers carry 100 or 101, so a zero here shows that the status was not taken
        // before the refusal.
        EXPECT_EQ(consulta.cStat(), 0) << c.nome;
        EXPECT_TRUE(consulta.Protocolo().isEmpty()) << c.nome;
        EXPECT_EQ(consulta.procEventoNFe().Count(), 0) << c.nome;
        EXPECT_EQ(nota.cStat(), 0) << c.nome;
        EXPECT_EQ(nota.XMLOriginal(), antes) << c.nome;
    }
    // One look after the loop covers all rounds, as a file written by any of them would still be
    // there.
    EXPECT_TRUE(Arquivos(QStringLiteral("-procEventoNFe.xml")).isEmpty());
    EXPECT_TRUE(Arquivos(QStringLiteral("-NFeDFe.xml")).isEmpty());

    // The answer about the key asked for is read as before.
    sefaz.responder(kServicoConsulta, RetConsSitNFe(101, cancelada, chave, prot + evento));
    consulta.Clear();
    consulta.SetNFeChave(chave);
    ASSERT_TRUE(consulta.Executar());
    EXPECT_EQ(consulta.cStat(), 101);
    // This is the number given to the cancellation event above: for a 101 the query reports the
    // event's protocol.
    EXPECT_EQ(consulta.Protocolo(), QStringLiteral("135260000099999"));
}

TEST_F(RespostasDoPedido, AutorizacaoDeOutraChaveNaoAutorizaANotaEnviada)
{
    NotaFiscal &nota = Venda();
    const QString chave = nota.NumID();
    const QString prot = ProtNFe(chave, Digest(nota));
    // Each protocol carries the digest of the note being sent, so the key or the environment is
    // the sole mismatch and a digest check cannot be what refuses it.
    const std::vector<CasoResposta> casos{
        {"protocolo de outra chave",
         RetEnviNFe(104, QStringLiteral("Lote processado"), ProtNFe(OutraChave(chave), Digest(nota))),
         QStringLiteral("protNFe/infProt/chNFe")},
        {"resposta do outro ambiente",
         TrocaPrimeira(RetEnviNFe(104, QStringLiteral("Lote processado"), prot), QStringLiteral("<tpAmb>2"),
                       QStringLiteral("<tpAmb>1")),
         QStringLiteral("(tpAmb)")},
        {"protocolo do outro ambiente",
         RetEnviNFe(104, QStringLiteral("Lote processado"),
                    TrocaPrimeira(prot, QStringLiteral("<tpAmb>2"), QStringLiteral("<tpAmb>1"))),
         QStringLiteral("protNFe/infProt/tpAmb")},
    };
    for (const CasoResposta &c : casos) {
        sefaz.responder(kServicoAutorizacao, c.resposta);
        ConfereRecusaDaResposta(c, RecusaDaResposta([&] { ws().Envia(QStringLiteral("1"), true, false); }));
        const TNFeRecepcao &envio = ws().Enviar();
        // No answer of the authority about this note: the sale asks by key.
        EXPECT_FALSE(envio.Respondeu()) << c.nome;
        EXPECT_FALSE(envio.ProtocoloAplicado()) << c.nome;
        EXPECT_FALSE(nota.Confirmada()) << c.nome;
        EXPECT_TRUE(nota.NFe().procNFe.nProt.isEmpty()) << c.nome;
    }
    // A batch left in processing: the receipt query answered about another
    // receipt authorizes nothing either.
    const QString recibo = QStringLiteral("351000000012345");
    // Status 103 brings a receipt and no protocol, which sends the call on to the receipt query
    // staged next. That answer holds a protocol that is right for this note, under receipt
    // 351000000099999 instead of 351000000012345, so the receipt number alone must stop it.
    sefaz.responder(kServicoAutorizacao, RetEnviNFe(103, QStringLiteral("Lote recebido com sucesso"), QString(), recibo));
    sefaz.responder(QStringLiteral("NFeRetAutorizacao4"),
                    RetConsReciNFe(104, QStringLiteral("Lote processado"), QStringLiteral("351000000099999"), prot));
    ConfereRecusaDaResposta({"recibo de outro lote", {}, QStringLiteral("(nRec)")},
                            RecusaDaResposta([&] { ws().Envia(QStringLiteral("1"), true, false); }));
    EXPECT_FALSE(nota.Confirmada());
    EXPECT_TRUE(Arquivos(QStringLiteral("-nfe.xml")).isEmpty());
}

TEST_F(RespostasDoPedido, EventoDeOutraChaveTipoOuLoteNaoCancela)
{
    nfe->Configuracoes().Arquivos().SetSalvarEvento(true);
    NotaFiscal &nota = VendaAutorizada();
    const QString chave = nota.NumID();
    // The correct answer for this key. All cases but the first, which is built for another key,
    // are this text with one value changed.
    const QString registrado = RetEnvEvento(128, {{chave, 135}});
    // Patterns passed here end in "<" so that a whole value is matched: "<idLote>1<" would not
    // touch a batch numbered 12.
    const auto troca = [&](const char *de, const char *para) {
        return TrocaPrimeira(registrado, QLatin1String(de), QLatin1String(para));
    };
    // The event's own tpAmb is the last one in the text, hence lastIndexOf and a cut of 8
    // characters, the length of "<tpAmb>2". It works on a copy because replace edits in place and
    // registrado is needed intact at the end.
    const std::vector<CasoResposta> casos{
        {"resposta de outra chave", RetEnvEvento(128, {{OutraChave(chave), 135}}), QStringLiteral("(chNFe)")},
        {"resposta de outro tipo de evento", troca("<tpEvento>110111<", "<tpEvento>110112<"), QStringLiteral("(tpEvento)")},
        {"resposta de outra sequência", troca("<nSeqEvento>1<", "<nSeqEvento>2<"), QStringLiteral("(nSeqEvento)")},
        {"resposta do evento no outro ambiente",
         QString(registrado).replace(registrado.lastIndexOf(QLatin1String("<tpAmb>2")), 8, QLatin1String("<tpAmb>1")),
         QStringLiteral("(tpAmb")},
        {"lote do outro ambiente", troca("<tpAmb>2<", "<tpAmb>1<"), QStringLiteral("(tpAmb)")},
        {"outro lote", troca("<idLote>1<", "<idLote>7<"), QStringLiteral("(idLote)")},
    };
    for (const CasoResposta &c : casos) {
        // The request is made anew each round, and EnviarEvento then sends it as batch 1, the
        // number the last case contradicts with 7.
        PedirCancelamento(chave);
        sefaz.responder(kServicoEvento, c.resposta);
        ConfereRecusaDaResposta(c, RecusaDaResposta([&] { nfe->EnviarEvento(1); }));
        const TRetInfEvento &r = nfe->EventoNFe().Evento[0].RetInfEvento;
        EXPECT_EQ(r.cStat, 0) << c.nome;
        EXPECT_TRUE(r.nProt.isEmpty()) << c.nome;
        EXPECT_TRUE(r.XML.isEmpty()) << c.nome;
    }
    EXPECT_TRUE(Arquivos(QStringLiteral("-procEventoNFe.xml")).isEmpty());
    // Through the component's cancellation the refusal is what is said.
    sefaz.responder(kServicoConsulta, RetConsSitNFe(100, QStringLiteral("Autorizado o uso da NF-e"), chave,
                                             ProtNFe(chave, Digest(nota))));
    sefaz.responder(kServicoEvento, RetEnvEvento(128, {{OutraChave(chave), 135}}));
    ConfereRecusaDaResposta({"cancelamento", {}, QStringLiteral("(chNFe)")},
                  RecusaDaResposta([&] { nfe->Cancelamento(QStringLiteral("venda desfeita pelo cliente no caixa"), 1); }));

    // The answer of this very event registers it.
    PedirCancelamento(chave);
    sefaz.responder(kServicoEvento, registrado);
    ASSERT_TRUE(nfe->EnviarEvento(1));
    EXPECT_EQ(nfe->EventoNFe().Evento[0].RetInfEvento.cStat, 135);
}

TEST_F(RespostasDoPedido, InutilizacaoDeOutraFaixaNaoInutiliza)
{
    // Asks to void numbers 10 to 12 of series 1, year 26. Refused and accepted rounds share this
    // one request, so the answer is all that varies.
    const auto inutiliza = [&] {
        nfe->Inutilizar(QStringLiteral("12345678000195"), QStringLiteral("numeracao pulada no caixa"), 26, 1, 10, 12);
    };
    const QString registrada = RetInutNFe(102, QStringLiteral("Inutilizacao de numero homologado"));
    const auto troca = [&](const char *de, const char *para) {
        return TrocaPrimeira(registrada, QLatin1String(de), QLatin1String(para));
    };
    // The last case strips series and range altogether: a 102 that does not say what was voided is
    // refused like one that names another range, with serie as the field reported.
    const std::vector<CasoResposta> casos{
        {"outra faixa", troca("<nNFFin>12<", "<nNFFin>13<"), QStringLiteral("nNFFin")},
        {"outra série", troca("<serie>1<", "<serie>2<"), QStringLiteral("serie")},
        {"outro ano", troca("<ano>26<", "<ano>25<"), QStringLiteral("ano")},
        {"outro emitente", troca("<CNPJ>12345678000195<", "<CNPJ>11222333000181<"), QStringLiteral("CNPJ")},
        {"outro modelo", troca("<mod>65<", "<mod>55<"), QStringLiteral("mod")},
        {"outro estado", troca("<cUF>35<", "<cUF>41<"), QStringLiteral("cUF")},
        {"outro ambiente", troca("<tpAmb>2<", "<tpAmb>1<"), QStringLiteral("ambiente")},
        {"registrada sem a faixa", troca("<serie>1</serie><nNFIni>10</nNFIni><nNFFin>12</nNFFin>", ""),
         QStringLiteral("serie")},
    };
    // Inutilizar is called on the component, but its outcome is read from this service object,
    // which stays the same across rounds.
    TNFeInutilizacao &inut = ws().Inutilizacao();
    for (const CasoResposta &c : casos) {
        sefaz.responder(kServicoInutilizacao, c.resposta);
        ConfereRecusaDaResposta(c, RecusaDaResposta(inutiliza));
        EXPECT_EQ(inut.cStat(), 0) << c.nome;
        EXPECT_TRUE(inut.Protocolo().isEmpty()) << c.nome;
        EXPECT_TRUE(inut.XML_ProcInutNFe().isEmpty()) << c.nome;
    }
    EXPECT_TRUE(Arquivos(QStringLiteral("-procInutNFe.xml")).isEmpty());

    sefaz.responder(kServicoInutilizacao, registrada);
    // The request refused in all the rounds above goes through once the answer repeats its values.
    ASSERT_NO_THROW(inutiliza());
    EXPECT_EQ(inut.cStat(), 102);
}

TEST_F(RespostasDoPedido, StatusDoOutroAmbienteNaoEhDesteServico)
{
    // A status answer has no key or range to compare, so the environment is what ties it to the
    // request.
    sefaz.responder(QStringLiteral("NFeStatusServico4"),
                    TrocaPrimeira(RetConsStatServ(107), QStringLiteral("<tpAmb>2"), QStringLiteral("<tpAmb>1")));
    TNFeStatusServico &status = ws().StatusServico();
    ConfereRecusaDaResposta({"status", {}, QStringLiteral("(tpAmb)")}, RecusaDaResposta([&] { status.Executar(); }));
    // The 107 of the other environment must not be left behind as this one's status.
    EXPECT_EQ(status.cStat(), 0);
}
