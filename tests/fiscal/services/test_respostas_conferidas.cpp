// The authority's answers read as a tree and judged before anything of
// them is used, against the loopback authority: a part that takes its
// namespace from the answer (or from the SOAP envelope) reads as the
// explicit form and is kept standing alone; a part the authority signed and
// that was changed afterwards, an answer that contradicts itself, an event
// an NFC-e cannot have and a status code that is not one are refused, and
// nothing of them reaches the note or the event.

#include "fiscal/document/NFeXmlReader.h"
#include "fiscal/services/NFeServicosGerais.h"
#include "fiscal/services/VUZoDFeException.h"
#include "tests/fiscal/services/test_autorizacao_apoio.h"

#include <QRegularExpression>

#include <functional>

namespace {

const QString kServicoConsulta = QStringLiteral("NFeConsultaProtocolo4");
const QString kServicoAutorizacao = QStringLiteral("NFeAutorizacao4");
const QString kServicoRecibo = QStringLiteral("NFeRetAutorizacao4");
const QString kServicoEvento = QStringLiteral("NFeRecepcaoEvento4");
const QString kCancelada = QStringLiteral("Cancelamento de NF-e homologado");
const QString kAutorizada = QStringLiteral("Autorizado o uso da NF-e");
const QString kProtCancelamento = QStringLiteral("135260000077777");

// What a call raised: a refusal of the answer, or another failure.
struct Desfecho {
    bool recusada = false;
    QString mensagem; // empty: nothing raised
};

Desfecho Executa(const std::function<void()> &chamada)
{
    Desfecho d;
    try {
        chamada();
    } catch (const EVUZoDFeRespostaRecusada &e) {
        d.recusada = true;
        d.mensagem = e.message();
    } catch (const EVUZoException &e) {
        d.mensagem = e.message();
    }
    return d;
}

// A refusal is no verdict of the authority: the sale must read it as
// neither a rejection nor a reason to leave contingency out.
void SemPalavrasDeRejeicao(const QString &msg)
{
    for (const char *palavra : {"DUPLICIDADE", "SOMAT", "DIFERENTE", "TOTAL", "VALOR", "NCM", "CEST", "CFOP",
                                "DIFERGENTE", "HORA", "ATRASADA", "FALHA"})
        EXPECT_FALSE(msg.toUpper().contains(QLatin1String(palavra))) << palavra << " em " << msg.toStdString();
}

QString SubstituicaoPor(const QString &substituta)
{
    return QStringLiteral("<descEvento>Cancelamento por substituicao</descEvento><cOrgaoAutor>35</cOrgaoAutor>"
                          "<tpAutor>1</tpAutor><verAplic>PDV-1.0</verAplic><nProt>135260000012345</nProt>"
                          "<xJust>Substituida por outra NFC-e</xJust><chNFeRef>%1</chNFeRef>")
        .arg(substituta);
}

// The old-style cancellation answer a consultation may carry; without its
// protocol number when `nProt` is empty.
QString RetCancNFe(const QString &chave, const QString &nProt)
{
    return QStringLiteral("<retCancNFe versao=\"2.00\"><infCanc><tpAmb>2</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic>"
                          "<cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo><cUF>35</cUF>"
                          "<chNFe>%1</chNFe><dhRecbto>2026-03-15T11:00:05-03:00</dhRecbto>%2</infCanc></retCancNFe>")
        .arg(chave, nProt.isEmpty() ? QString() : QStringLiteral("<nProt>%1</nProt>").arg(nProt));
}

const QString kDetalheCancelamento = QStringLiteral("<descEvento>Cancelamento</descEvento><nProt>135260000012345</nProt>"
                                                    "<xJust>venda desfeita pelo cliente</xJust>");

} // namespace

class RespostasConferidas : public AutorizacaoTeste {
protected:
    // The consultation of the key, asked afresh.
    Desfecho Consulta(const QString &chave)
    {
        TNFeConsulta &c = ws().Consulta();
        c.Clear();
        c.SetNFeChave(chave);
        return Executa([&] { c.Executar(); });
    }
    // Nothing of a refused answer reached the consultation, the sending or
    // the note.
    void NadaUsado(bool consulta, NotaFiscal &nota, const QString &antes)
    {
        if (consulta) {
            EXPECT_EQ(ws().Consulta().cStat(), 0);
            EXPECT_TRUE(ws().Consulta().Protocolo().isEmpty());
        } else {
            EXPECT_FALSE(ws().Enviar().ProtocoloAplicado());
        }
        EXPECT_FALSE(nota.Confirmada());
        EXPECT_EQ(nota.XMLOriginal(), antes);
    }
};

// A consultation whose parts take the NF-e namespace from the answer (the
// event, its evento and retEvento declare none), or from the SOAP envelope
// by a prefix, reads as the one where each part declares it; the event is
// kept standing alone: the text received with the declaration it took from
// around it, and nothing else changed.
TEST_F(RespostasConferidas, ConsultaComNamespaceHerdadoLeComoOExplicito)
{
    NotaFiscal &nota = Venda();
    const QString chave = nota.NumID();
    const QString prot = ProtNFe(chave, Digest(nota));
    const QString evento = ProcEventoCancelamento(chave, kProtCancelamento, QStringLiteral("2026-03-15T11:00:05-03:00"));
    const QString explicita = RetConsSitNFe(101, kCancelada, chave, prot + evento);
    const QString declaracao = QStringLiteral(" xmlns=\"%1\"").arg(kNS);
    // The event as it stands inside an answer that declares the namespace
    // once, made to stand alone.
    const QString herdado = QString(evento).remove(declaracao).insert(14, declaracao);
    const QString envelopePrefixado =
        QStringLiteral("<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:nfe=\"%1\">"
                       "<soap12:Body><nfeResultMsg xmlns=\"%2\"><nfe:retConsSitNFe versao=\"4.00\"><nfe:tpAmb>2</nfe:tpAmb>"
                       "<nfe:verAplic>SP_NFCE_PL_009_V400</nfe:verAplic><nfe:cStat>101</nfe:cStat>"
                       "<nfe:xMotivo>%3</nfe:xMotivo><nfe:cUF>35</nfe:cUF>"
                       "<nfe:dhRecbto>2026-03-16T09:00:00-03:00</nfe:dhRecbto><nfe:chNFe>%4</nfe:chNFe>%5%6"
                       "</nfe:retConsSitNFe></nfeResultMsg></soap12:Body></soap12:Envelope>")
            .arg(kNS, pdv::testnet::TestSefaz::namespaceServico(kServicoConsulta), kCancelada, chave,
                 QString(prot).insert(8, declaracao), evento);
    const struct {
        const char *nome;
        std::function<void()> responde;
        QString guardado; // the event as kept
    } casos[] = {
        {"cada parte declara o namespace", [&] { sefaz.responder(kServicoConsulta, explicita); }, evento},
        {"as partes tomam o namespace da resposta",
         [&] { sefaz.responder(kServicoConsulta, NamespaceSoNaRaiz(explicita)); }, herdado},
        {"a resposta toma o prefixo do envelope SOAP",
         [&] { sefaz.responderCorpo(kServicoConsulta, envelopePrefixado.toUtf8()); }, evento},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        c.responde();
        const Desfecho d = Consulta(chave);
        ASSERT_TRUE(d.mensagem.isEmpty()) << d.mensagem.toStdString();
        const TNFeConsulta &consulta = ws().Consulta();
        EXPECT_EQ(consulta.cStat(), 101);
        EXPECT_EQ(consulta.Protocolo(), kProtCancelamento);
        ASSERT_EQ(consulta.procEventoNFe().Count(), 1);
        const QString guardado = consulta.procEventoNFe()[0].RetEventoNFe.XmlRetorno;
        EXPECT_EQ(guardado, c.guardado);
        // Standing alone it is read, and its signature holds, as stored.
        TRetEventoNFe sozinho;
        sozinho.XmlRetorno = guardado;
        ASSERT_TRUE(sozinho.LerXml()) << sozinho.MsgErro.toStdString();
        EXPECT_EQ(sozinho.retEvento[0].RetInfEvento.nProt, kProtCancelamento);
        QString erro;
        EXPECT_TRUE(xml::verifyXml(guardado, &erro, QStringLiteral("Id"), QStringLiteral("infEvento"))) << erro.toStdString();
        EXPECT_TRUE(consulta.protNFe().XML_prot.startsWith(QLatin1String("<protNFe "))) << consulta.protNFe().XML_prot.toStdString();
    }
}

// The authority's own signature on its protocol (consultation, synchronous
// authorization, receipt query) or on its answer to an event, changed after
// signing (a denial made an authorization, a rejection a registration):
// refused naming it, and the note is not authorized nor the event
// registered. Signed and intact, the protocol authorizes, goes into nfeProc
// with its signature, and the nfeProc loads again.
TEST_F(RespostasConferidas, AssinaturaDaSefazQuebradaRecusaAResposta)
{
    NotaFiscal &nota = Venda();
    const QString chave = nota.NumID();
    const QString antes = nota.XMLOriginal();
    const QString denegado = AssinadoPelaSefaz(ProtNFe(chave, Digest(nota), 110, QStringLiteral("Uso Denegado")),
                                               QStringLiteral("infProt"));
    const QString alterado = QString(denegado).replace(QStringLiteral("<cStat>110</cStat><xMotivo>Uso Denegado"),
                                                       QStringLiteral("<cStat>100</cStat><xMotivo>") + kAutorizada);
    ASSERT_NE(alterado, denegado);
    const QString recibo = QStringLiteral("351000000012345");
    const struct {
        const char *nome;
        std::function<void()> responde;
        std::function<void()> chama;
    } casos[] = {
        {"protocolo da consulta", [&] { sefaz.responder(kServicoConsulta, RetConsSitNFe(100, kAutorizada, chave, alterado)); },
         [&] {
             TNFeConsulta &c = ws().Consulta();
             c.Clear();
             c.SetNFeChave(chave);
             c.Executar();
         }},
        {"protocolo da autorização síncrona",
         [&] { sefaz.responder(kServicoAutorizacao, RetEnviNFe(104, QStringLiteral("Lote processado"), alterado)); },
         [&] { ws().Envia(QStringLiteral("1"), true, false); }},
        {"protocolo da consulta do recibo",
         [&] {
             sefaz.responder(kServicoAutorizacao, RetEnviNFe(103, QStringLiteral("Lote recebido com sucesso"), {}, recibo));
             sefaz.responder(kServicoRecibo, RetConsReciNFe(104, QStringLiteral("Lote processado"), recibo, alterado));
         },
         [&] { ws().Envia(QStringLiteral("1"), true, false); }},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        c.responde();
        const Desfecho d = Executa(c.chama);
        EXPECT_TRUE(d.recusada) << d.mensagem.toStdString();
        EXPECT_TRUE(d.mensagem.contains(QLatin1String("assinatura da SEFAZ em protNFe"))) << d.mensagem.toStdString();
        SemPalavrasDeRejeicao(d.mensagem);
        EXPECT_FALSE(nota.Confirmada());
        EXPECT_TRUE(nota.NFe().procNFe.nProt.isEmpty());
        EXPECT_EQ(nota.XMLOriginal(), antes);
    }
    EXPECT_TRUE(Arquivos(QStringLiteral("-nfe.xml")).isEmpty());

    // Signed and intact, it authorizes; the nfeProc keeps it as it came and
    // loads again, the signature checked where it stands.
    const QString assinado = AssinadoPelaSefaz(ProtNFe(chave, Digest(nota)), QStringLiteral("infProt"));
    sefaz.responder(kServicoAutorizacao, RetEnviNFe(104, QStringLiteral("Lote processado"), assinado));
    ASSERT_TRUE(ws().Envia(QStringLiteral("1"), true, false));
    ASSERT_TRUE(nota.Confirmada());
    const QString proc = nota.XMLOriginal();
    EXPECT_TRUE(proc.contains(assinado)) << proc.toStdString();
    const auto carrega = [](const QString &texto) {
        TNFe lida;
        TNFeXmlReader leitor(&lida);
        leitor.Arquivo = texto;
        return Falha([&] {
            leitor.LerXml();
            EXPECT_EQ(lida.procNFe.cStat, 100);
        });
    };
    EXPECT_EQ(carrega(proc), QString());
    const QString procAlterado = QString(proc).replace(QStringLiteral("<xMotivo>") + kAutorizada,
                                                       QStringLiteral("<xMotivo>Autorizado o uso da NFC-e"));
    ASSERT_NE(procAlterado, proc);
    const QString falha = carrega(procAlterado);
    EXPECT_TRUE(falha.contains(QLatin1String("assinatura da SEFAZ no protocolo (protNFe)"))) << falha.toStdString();

    // The answer to a cancellation: a rejection made a registration.
    nfe->Configuracoes().Arquivos().SetSalvarEvento(true);
    const QString resposta = AssinadoPelaSefaz(
        QStringLiteral("<retEvento versao=\"1.00\"><infEvento Id=\"ID135260000099999\"><tpAmb>2</tpAmb>"
                       "<verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>501</cStat>"
                       "<xMotivo>Rejeicao: Prazo de Cancelamento Superior ao Previsto na Legislacao</xMotivo>"
                       "<chNFe>%1</chNFe><tpEvento>110111</tpEvento><xEvento>Cancelamento</xEvento><nSeqEvento>1</nSeqEvento>"
                       "<dhRegEvento>2026-03-15T11:00:05-03:00</dhRegEvento><nProt>135260000099999</nProt></infEvento>"
                       "</retEvento>")
            .arg(chave),
        QStringLiteral("infEvento"));
    const QString lote = QStringLiteral("<retEnvEvento versao=\"1.00\" xmlns=\"%1\"><idLote>1</idLote><tpAmb>2</tpAmb>"
                                        "<verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>128</cStat>"
                                        "<xMotivo>Lote de evento processado</xMotivo>%2</retEnvEvento>")
                             .arg(kNS);
    PedirCancelamento(chave);
    sefaz.responder(kServicoEvento,
                    lote.arg(QString(resposta).replace(
                        QStringLiteral("<cStat>501</cStat><xMotivo>Rejeicao: Prazo de Cancelamento Superior ao Previsto na "
                                       "Legislacao"),
                        QStringLiteral("<cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e"))));
    const Desfecho d = Executa([&] { nfe->EnviarEvento(1); });
    EXPECT_TRUE(d.recusada) << d.mensagem.toStdString();
    EXPECT_TRUE(d.mensagem.contains(QLatin1String("assinatura da SEFAZ na resposta (retEvento)"))) << d.mensagem.toStdString();
    SemPalavrasDeRejeicao(d.mensagem);
    EXPECT_EQ(nfe->EventoNFe().Evento[0].RetInfEvento.cStat, 0);
    EXPECT_TRUE(Arquivos(QStringLiteral("-procEventoNFe.xml")).isEmpty());
    // Intact, the rejection is what it says.
    PedirCancelamento(chave);
    sefaz.responder(kServicoEvento, lote.arg(resposta));
    ASSERT_TRUE(Executa([&] { nfe->EnviarEvento(1); }).mensagem.isEmpty());
    EXPECT_EQ(nfe->EventoNFe().Evento[0].RetInfEvento.cStat, 501);
}

// Answers that contradict themselves, events an NFC-e cannot have and
// status codes that are not codes: none authorizes, cancels or gives a
// protocol. An authorized note with a cancellation the authority rejected
// keeps its own protocol, and a cancellation by a valid substitute counts.
TEST_F(RespostasConferidas, RespostaQueSeContradizOuEventoImpossivelNaoValeNada)
{
    NotaFiscal &nota = Venda();
    const QString chave = nota.NumID();
    const QString antes = nota.XMLOriginal();
    const QString prot = ProtNFe(chave, Digest(nota));
    const QString cancelamento = ProcEventoCancelamento(chave, kProtCancelamento, QStringLiteral("2026-03-15T11:00:05-03:00"));
    const QString dvErrado = chave.left(43) + QString::number((chave.at(43).digitValue() + 1) % 10);
    const auto evento = [&](const char *codigo, const QString &detalhe) {
        return ProcEventoDoTipo(chave, QLatin1String(codigo), detalhe, QStringLiteral("135260000066666"));
    };
    const QString recibo = QStringLiteral("351000000012345");
    const struct {
        const char *nome;
        std::function<void()> responde;
        bool consulta; // else the authorization
        bool recusada; // refused (else not read)
        QString campo; // what the message names
    } casos[] = {
        {"autorizada com o cancelamento registrado",
         [&] { sefaz.responder(kServicoConsulta, RetConsSitNFe(100, kAutorizada, chave, prot + cancelamento)); }, true, true,
         QStringLiteral("cancelamento registrado (evento 110111, protocolo 135260000077777)")},
        {"cancelada sem o cancelamento", [&] { sefaz.responder(kServicoConsulta, RetConsSitNFe(101, kCancelada, chave, prot)); },
         true, true, QStringLiteral("não traz o cancelamento registrado")},
        // A note is cancelled once, under one protocol.
        {"dois cancelamentos registrados com protocolos diferentes",
         [&] {
             sefaz.responder(kServicoConsulta,
                             RetConsSitNFe(101, kCancelada, chave,
                                           prot + cancelamento
                                               + ProcEventoCancelamento(chave, QStringLiteral("135260000088888"),
                                                                        QStringLiteral("2026-03-15T11:30:05-03:00"))));
         },
         true, true,
         QStringLiteral("dois cancelamentos registrados da NF-e, cada um com o seu protocolo (evento 110111, protocolo "
                        "135260000077777; evento 110111, protocolo 135260000088888); uma nota é cancelada uma vez só")},
        {"cancelamento e cancelamento por substituição com protocolos diferentes",
         [&] {
             sefaz.responder(kServicoConsulta, RetConsSitNFe(101, kCancelada, chave,
                                                             prot + cancelamento + evento("110112", SubstituicaoPor(OutraChave(chave)))));
         },
         true, true,
         QStringLiteral("(evento 110111, protocolo 135260000077777; evento 110112, protocolo 135260000066666)")},
        {"cancelamento antigo e evento de cancelamento com protocolos diferentes",
         [&] { sefaz.responder(kServicoConsulta, RetConsSitNFe(101, kCancelada, chave, prot + RetCancNFe(chave, QStringLiteral("135260000055555")) + cancelamento)); },
         true, true,
         QStringLiteral("(retCancNFe, protocolo 135260000055555; evento 110111, protocolo 135260000077777)")},
        {"cancelamento registrado sem protocolo",
         [&] {
             sefaz.responder(kServicoConsulta, RetConsSitNFe(101, kCancelada, chave,
                                                             prot + ProcEventoDoTipo(chave, QStringLiteral("110111"),
                                                                                     kDetalheCancelamento, QString())));
         },
         true, true,
         QStringLiteral("traz o cancelamento registrado da NF-e (evento 110111) sem o número do seu protocolo "
                        "(procEventoNFe/retEvento/infEvento/nProt)")},
        {"cancelamento antigo sem protocolo",
         [&] { sefaz.responder(kServicoConsulta, RetConsSitNFe(101, kCancelada, chave, prot + RetCancNFe(chave, QString()))); },
         true, true,
         QStringLiteral("traz o cancelamento registrado da NF-e (retCancNFe) sem o número do seu protocolo "
                        "(retCancNFe/infCanc/nProt)")},
        {"autorizada com o protocolo de uma denegação",
         [&] {
             sefaz.responder(kServicoConsulta, RetConsSitNFe(100, kAutorizada, chave,
                                                             ProtNFe(chave, Digest(nota), 110, QStringLiteral("Uso Denegado"))));
         },
         true, true, QStringLiteral("(protNFe/infProt/cStat) é 110")},
        // The mirror: a denial (or a key the authority does not hold)
        // beside the note's authorization.
        {"denegada com o protocolo de uma autorização",
         [&] { sefaz.responder(kServicoConsulta, RetConsSitNFe(110, QStringLiteral("Uso Denegado"), chave, prot)); }, true,
         true, QStringLiteral("teve o uso denegado (cStat 110) e o protocolo dela (protNFe/infProt/cStat) é 100, que autoriza")},
        {"não consta com o protocolo de uma autorização",
         [&] {
             sefaz.responder(kServicoConsulta, RetConsSitNFe(217, QStringLiteral("Rejeicao: NF-e nao consta na base de dados da SEFAZ"),
                                                             chave, prot));
         },
         true, true, QStringLiteral("(cStat 217) e o protocolo dela (protNFe/infProt/cStat) é 100")},
        {"carta de correção de NFC-e",
         [&] {
             sefaz.responder(kServicoConsulta,
                             RetConsSitNFe(101, kCancelada, chave,
                                           prot + cancelamento
                                               + evento("110110", QStringLiteral("<descEvento>Carta de Correcao</descEvento>"
                                                                                 "<xCorrecao>Troca do nome do cliente</xCorrecao>"))));
         },
         true, true, QStringLiteral("a carta de correção (110110) não existe para a NFC-e")},
        {"confirmação do destinatário de NFC-e",
         [&] {
             sefaz.responder(kServicoConsulta,
                             RetConsSitNFe(101, kCancelada, chave,
                                           prot + cancelamento
                                               + evento("210200", QStringLiteral("<descEvento>Confirmacao da Operacao</descEvento>"))));
         },
         true, true, QStringLiteral("(210200) não existe para a NFC-e")},
        {"substituída pela própria chave",
         [&] { sefaz.responder(kServicoConsulta, RetConsSitNFe(101, kCancelada, chave, prot + evento("110112", SubstituicaoPor(chave)))); },
         true, true, QStringLiteral("dá a própria chave como a NFC-e que a substitui (chNFeRef)")},
        {"substituta com o dígito verificador errado",
         [&] {
             sefaz.responder(kServicoConsulta, RetConsSitNFe(101, kCancelada, chave, prot + evento("110112", SubstituicaoPor(dvErrado))));
         },
         true, true, QStringLiteral("(chNFeRef) não é uma chave válida")},
        {"cStat 0100 na consulta",
         [&] {
             sefaz.responder(kServicoConsulta, RetConsSitNFe(100, kAutorizada, chave, prot)
                                                   .replace(QStringLiteral("<cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo><cUF>"),
                                                            QStringLiteral("<cStat>0100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo><cUF>")));
         },
         true, false, QStringLiteral("cStat: \"0100\"")},
        {"cStat 0100 no protocolo da autorização",
         [&] {
             sefaz.responder(kServicoAutorizacao,
                             RetEnviNFe(104, QStringLiteral("Lote processado"), QString(prot).replace(QStringLiteral("<cStat>100<"), QStringLiteral("<cStat>0100<"))));
         },
         false, false, QStringLiteral("cStat: \"0100\"")},
        {"recibo com a denegação e a autorização da mesma nota",
         [&] {
             sefaz.responder(kServicoAutorizacao, RetEnviNFe(103, QStringLiteral("Lote recebido com sucesso"), {}, recibo));
             sefaz.responder(kServicoRecibo,
                             RetConsReciNFe(104, QStringLiteral("Lote processado"), recibo,
                                            ProtNFe(chave, Digest(nota), 110, QStringLiteral("Uso Denegado"),
                                                    QStringLiteral("135260000012340"))
                                                + prot));
         },
         false, true, QStringLiteral("dois protocolos da chave %1 (protNFe/infProt/chNFe), com os códigos 110 e 100").arg(chave)},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        c.responde();
        const Desfecho d = c.consulta ? Consulta(chave) : Executa([&] { ws().Envia(QStringLiteral("1"), true, false); });
        EXPECT_EQ(d.recusada, c.recusada) << d.mensagem.toStdString();
        EXPECT_TRUE(d.mensagem.contains(c.campo)) << d.mensagem.toStdString();
        SemPalavrasDeRejeicao(d.mensagem);
        if (c.consulta) {
            const TNFeConsulta &consulta = ws().Consulta();
            EXPECT_EQ(consulta.cStat(), 0);
            EXPECT_TRUE(consulta.Protocolo().isEmpty());
            EXPECT_EQ(consulta.procEventoNFe().Count(), 0);
        } else {
            EXPECT_FALSE(ws().Enviar().ProtocoloAplicado());
        }
        EXPECT_FALSE(nota.Confirmada());
        EXPECT_EQ(nota.XMLOriginal(), antes);
    }

    // What holds: a rejected cancellation registers nothing, and the
    // protocol is the note's; a valid substitute cancels it.
    sefaz.responder(kServicoConsulta,
                    RetConsSitNFe(100, kAutorizada, chave,
                                  prot
                                      + ProcEventoDoTipo(chave, QStringLiteral("110111"), kDetalheCancelamento, QString(), 573,
                                                         QStringLiteral("Rejeicao: Duplicidade de evento"))));
    ASSERT_TRUE(Consulta(chave).mensagem.isEmpty());
    EXPECT_EQ(ws().Consulta().cStat(), 100);
    EXPECT_EQ(ws().Consulta().Protocolo(), QStringLiteral("135260000012345"));
    EXPECT_EQ(ws().Consulta().procEventoNFe().Count(), 0);

    sefaz.responder(kServicoConsulta,
                    RetConsSitNFe(101, kCancelada, chave, prot + evento("110112", SubstituicaoPor(OutraChave(chave)))));
    const Desfecho substituida = Consulta(chave);
    ASSERT_TRUE(substituida.mensagem.isEmpty()) << substituida.mensagem.toStdString();
    EXPECT_EQ(ws().Consulta().cStat(), 101);
    EXPECT_EQ(ws().Consulta().Protocolo(), QStringLiteral("135260000066666"));
}

// Every element of an answer in the namespace the layout gives it, not only
// the part's root: an infProt that declares another default namespace, a
// cStat with xmlns="", a part of the answer in another namespace are not
// the layout's elements, whatever their local names, and the answer is
// refused naming the element, in each service (consultation, synchronous
// authorization, receipt query, event, status, voiding); nothing of it is
// used. The same elements under a prefix of the NF-e namespace, or
// declaring that namespace again, are read, and the protocol joins the note.
TEST_F(RespostasConferidas, ElementoForaDoNamespaceDoLeiauteRecusaAResposta)
{
    NotaFiscal &nota = Venda();
    const QString chave = nota.NumID();
    const QString antes = nota.XMLOriginal();
    const QString prot = ProtNFe(chave, Digest(nota));
    const QString recibo = QStringLiteral("351000000012345");
    const auto troca = [](QString texto, const char *de, const char *para) {
        const qsizetype i = texto.indexOf(QLatin1String(de));
        EXPECT_GE(i, 0) << de;
        return i < 0 ? texto : texto.replace(i, qsizetype(qstrlen(de)), QLatin1String(para));
    };
    const QString infProtDeOutroNs = troca(prot, "<infProt ", "<infProt xmlns=\"urn:outro\" ");
    const QString cStatSemNs = troca(prot, "<cStat>", "<cStat xmlns=\"\">");
    enum Servico { Consulta_, Autorizacao, Recibo, Evento, Status, Inutilizacao };
    const struct {
        const char *nome;
        Servico servico;
        QString resposta;
        QString dito; // the element and where it is
    } casos[] = {
        {"infProt com outro namespace padrão", Consulta_, RetConsSitNFe(100, kAutorizada, chave, infProtDeOutroNs),
         QStringLiteral("retConsSitNFe/protNFe/infProt está no namespace urn:outro")},
        {"cStat do protocolo com xmlns vazio", Consulta_, RetConsSitNFe(100, kAutorizada, chave, cStatSemNs),
         QStringLiteral("retConsSitNFe/protNFe/infProt/cStat está sem namespace")},
        {"cStat da consulta com xmlns vazio", Consulta_, troca(RetConsSitNFe(100, kAutorizada, chave, prot), "<cStat>", "<cStat xmlns=\"\">"),
         QStringLiteral("retConsSitNFe/cStat está sem namespace")},
        {"protNFe com prefixo de outro namespace", Consulta_,
         RetConsSitNFe(100, kAutorizada, chave,
                       troca(troca(prot, "<protNFe ", "<x:protNFe xmlns:x=\"urn:outro\" "), "</protNFe>", "</x:protNFe>")),
         QStringLiteral("retConsSitNFe/protNFe está no namespace urn:outro")},
        {"infProt de outro namespace na autorização", Autorizacao,
         RetEnviNFe(104, QStringLiteral("Lote processado"), infProtDeOutroNs),
         QStringLiteral("protNFe/infProt está no namespace urn:outro")},
        {"cStat sem namespace no recibo", Recibo, RetConsReciNFe(104, QStringLiteral("Lote processado"), recibo, cStatSemNs),
         QStringLiteral("retConsReciNFe/protNFe/infProt/cStat está sem namespace")},
        {"cStat do evento sem namespace", Evento,
         troca(RetEnvEvento(128, {{chave, 135}}), "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>",
               "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat xmlns=\"\">"),
         QStringLiteral("retEnvEvento/retEvento/infEvento/cStat está sem namespace")},
        {"infEvento da resposta de outro namespace", Evento,
         troca(RetEnvEvento(128, {{chave, 135}}), "<retEvento versao=\"1.00\"><infEvento>",
               "<retEvento versao=\"1.00\"><infEvento xmlns=\"urn:outro\">"),
         QStringLiteral("retEnvEvento/retEvento/infEvento está no namespace urn:outro")},
        {"cStat do status sem namespace", Status, troca(RetConsStatServ(107), "<cStat>", "<cStat xmlns=\"\">"),
         QStringLiteral("retConsStatServ/cStat está sem namespace")},
        {"infInut de outro namespace", Inutilizacao,
         troca(RetInutNFe(102, QStringLiteral("Inutilizacao de numero homologado")), "<infInut>", "<infInut xmlns=\"urn:outro\">"),
         QStringLiteral("retInutNFe/infInut está no namespace urn:outro")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Desfecho d;
        switch (c.servico) {
        case Consulta_:
            sefaz.responder(kServicoConsulta, c.resposta);
            d = Consulta(chave);
            EXPECT_EQ(ws().Consulta().cStat(), 0);
            EXPECT_TRUE(ws().Consulta().Protocolo().isEmpty());
            break;
        case Autorizacao:
        case Recibo:
            if (c.servico == Recibo) {
                sefaz.responder(kServicoAutorizacao, RetEnviNFe(103, QStringLiteral("Lote recebido com sucesso"), {}, recibo));
                sefaz.responder(kServicoRecibo, c.resposta);
            } else {
                sefaz.responder(kServicoAutorizacao, c.resposta);
            }
            d = Executa([&] { ws().Envia(QStringLiteral("1"), true, false); });
            EXPECT_FALSE(ws().Enviar().ProtocoloAplicado());
            break;
        case Evento: {
            PedirCancelamento(chave);
            nfe->EventoNFe().Evento[0].InfEvento.detEvento.nProt = QStringLiteral("135260000012345");
            sefaz.responder(kServicoEvento, c.resposta);
            d = Executa([&] { nfe->EnviarEvento(1); });
            const TRetInfEvento &r = nfe->EventoNFe().Evento[0].RetInfEvento;
            EXPECT_EQ(r.cStat, 0);
            EXPECT_TRUE(r.nProt.isEmpty());
            break;
        }
        case Status:
            sefaz.responder(QStringLiteral("NFeStatusServico4"), c.resposta);
            d = Executa([&] { ws().StatusServico().Executar(); });
            EXPECT_EQ(ws().StatusServico().cStat(), 0);
            break;
        case Inutilizacao:
            sefaz.responder(QStringLiteral("NFeInutilizacao4"), c.resposta);
            d = Executa([&] {
                nfe->Inutilizar(QStringLiteral("12345678000195"), QStringLiteral("numeracao pulada no caixa"), 26, 1, 10, 12);
            });
            EXPECT_TRUE(ws().Inutilizacao().Protocolo().isEmpty());
            break;
        }
        EXPECT_TRUE(d.mensagem.contains(c.dito)) << d.mensagem.toStdString();
        SemPalavrasDeRejeicao(d.mensagem);
        EXPECT_FALSE(nota.Confirmada());
        EXPECT_EQ(nota.XMLOriginal(), antes);
    }

    // The layout's own elements under a prefix, or declaring the NF-e
    // namespace again, are the same elements: read, and the note authorized.
    const QString declarado = QStringLiteral("xmlns=\"%1\"").arg(kNS);
    const QString prefixado = QString(prot)
                                  .replace(QStringLiteral("</"), QStringLiteral("</nfe:"))
                                  .replace(QRegularExpression(QStringLiteral("<([A-Za-z])")), QStringLiteral("<nfe:\\1"))
                                  .replace(QStringLiteral("<nfe:protNFe "), QStringLiteral("<nfe:protNFe xmlns:nfe=\"%1\" ").arg(kNS));
    for (const QString &forma : {prefixado, troca(prot, "<infProt ", qPrintable(QStringLiteral("<infProt %1 ").arg(declarado))),
                                 troca(prot, "<cStat>", qPrintable(QStringLiteral("<cStat %1>").arg(declarado)))}) {
        SCOPED_TRACE(forma.toStdString());
        sefaz.responder(kServicoConsulta, RetConsSitNFe(100, kAutorizada, chave, forma));
        const Desfecho d = Consulta(chave);
        ASSERT_TRUE(d.mensagem.isEmpty()) << d.mensagem.toStdString();
        EXPECT_EQ(ws().Consulta().cStat(), 100);
        EXPECT_EQ(ws().Consulta().Protocolo(), QStringLiteral("135260000012345"));
        // Joined to the note as it came.
        EXPECT_TRUE(nota.XMLOriginal().contains(QStringLiteral("</NFe>") + forma + QStringLiteral("</nfeProc>")))
            << nota.XMLOriginal().toStdString();
    }
    EXPECT_TRUE(nota.Confirmada());
}

// The synchronous answer of the authorization is read under the
// consultation's name; what refuses it is still named as the authority
// wrote it (retEnviNFe, or retConsReciNFe when it answers with that), and
// nothing of it reaches the note.
TEST_F(RespostasConferidas, RespostaSincronaRecusadaDizOSeuProprioElemento)
{
    NotaFiscal &nota = Venda();
    const QString chave = nota.NumID();
    const QString antes = nota.XMLOriginal();
    const QString prot = ProtNFe(chave, Digest(nota));
    const QString processado = QStringLiteral("Lote processado");
    const auto semNamespace = [](QString texto) {
        return texto.replace(texto.indexOf(QLatin1String("<cStat>")), 7, QStringLiteral("<cStat xmlns=\"\">"));
    };
    const struct {
        const char *nome;
        QString resposta;
        QString dito;
    } casos[] = {
        {"cStat do envio sem namespace", semNamespace(RetEnviNFe(104, processado, prot)),
         QStringLiteral("retEnviNFe/cStat está sem namespace")},
        {"motivo do envio longo demais", RetEnviNFe(104, QString(300, QLatin1Char('x')), prot),
         QStringLiteral("Conteúdo inválido no campo retEnviNFe/xMotivo: ")},
        {"resposta de recibo com cStat sem namespace",
         semNamespace(RetConsReciNFe(104, processado, QStringLiteral("351000000012345"), prot)),
         QStringLiteral("retConsReciNFe/cStat está sem namespace")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        sefaz.responder(kServicoAutorizacao, c.resposta);
        const Desfecho d = Executa([&] { ws().Envia(QStringLiteral("1"), true, false); });
        EXPECT_TRUE(d.mensagem.contains(c.dito)) << d.mensagem.toStdString();
        EXPECT_FALSE(d.mensagem.contains(QStringLiteral("retConsSitNFe"))) << d.mensagem.toStdString();
        EXPECT_FALSE(ws().Enviar().ProtocoloAplicado());
        SemPalavrasDeRejeicao(d.mensagem);
        EXPECT_FALSE(nota.Confirmada());
        EXPECT_EQ(nota.XMLOriginal(), antes);
    }
}

// Empty elements past the answer's bound in an answer about the sale's
// note (950,000 in a consultation, 3.8 MB; 3,000 in an authorization, whose
// bytes the transport bounds to far less) are refused before their tree is
// built, in a well-formed envelope (the envelope's bound) or in one broken
// before its message (read as text, the message's own bound), and nothing
// of the answer reaches the note.
TEST_F(RespostasConferidas, RespostaDeElementosSemFimERecusadaAntesDeMontada)
{
    NotaFiscal &nota = Venda();
    const QString chave = nota.NumID();
    const QString antes = nota.XMLOriginal();
    const QString vazios = QStringLiteral("<a/>").repeated(950000);
    const QString prot = QString(ProtNFe(chave, Digest(nota)))
                             .replace(QStringLiteral("</infProt>"),
                                      QStringLiteral("<a/>").repeated(3000) + QStringLiteral("</infProt>"));
    // The envelope the authority writes, broken before its body: an
    // element left open where the header closes.
    const auto quebrado = [](const QString &servico, const QString &mensagem) {
        QByteArray envelope = pdv::testnet::TestSefaz::envelopeResposta(servico, mensagem);
        return envelope.insert(envelope.indexOf("<soap:Body>"), "<soap:Header><x></soap:Header>");
    };
    const struct {
        const char *nome;
        std::function<void()> responde;
        bool consulta;
        QString motivo;
    } casos[] = {
        {"consulta, no envelope",
         [&] {
             sefaz.responder(kServicoConsulta, QString(RetConsSitNFe(100, kAutorizada, chave))
                                                   .replace(QStringLiteral("</retConsSitNFe>"), vazios + QStringLiteral("</retConsSitNFe>")));
         },
         true, QStringLiteral("o envelope SOAP da resposta: tem mais de 50000 elementos")},
        {"autorização síncrona, envelope quebrado",
         [&] {
             sefaz.responderCorpo(kServicoAutorizacao,
                                  quebrado(kServicoAutorizacao, RetEnviNFe(104, QStringLiteral("Lote processado"), prot)));
         },
         false, QStringLiteral("a mensagem em nfeResultMsg: tem mais de 2000 elementos")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        c.responde();
        qsizetype crescimento = -1;
        Desfecho d;
        crescimento = CrescimentoDaMemoriaMB(
            [&] { d = c.consulta ? Consulta(chave) : Executa([&] { ws().Envia(QStringLiteral("1"), true, false); }); });
        RecordProperty(std::string(c.nome) + ": crescimento_da_memoria_MB", int(crescimento));
        EXPECT_TRUE(d.recusada);
        EXPECT_TRUE(d.mensagem.startsWith(QStringLiteral("Resposta da SEFAZ recusada: "))) << d.mensagem.toStdString();
        EXPECT_TRUE(d.mensagem.contains(c.motivo)) << d.mensagem.toStdString();
        EXPECT_TRUE(d.mensagem.endsWith(QStringLiteral("Nada dela foi usado."))) << d.mensagem.toStdString();
        SemPalavrasDeRejeicao(d.mensagem);
        if (crescimento >= 0)
            EXPECT_LT(crescimento, 128) << "MB";
        NadaUsado(c.consulta, nota, antes);
    }
}

// A run of 100 KB of blanks in an answer, after an element ended (no text
// of an answer comes near 64 K characters): refused naming where it is
// (after which element, inside which), in each service, and nothing of the
// answer is used.
TEST_F(RespostasConferidas, CorridaDeBrancosENomeadaPeloLugarOndeEsta)
{
    NotaFiscal &nota = Venda();
    const QString chave = nota.NumID();
    const QString antes = nota.XMLOriginal();
    const QString brancos(100 * 1024, QLatin1Char(' '));
    const QString depoisDaChave = QStringLiteral("</chNFe>") + brancos;
    const auto comBrancos = [&](QString texto) { return texto.replace(QStringLiteral("</chNFe>"), depoisDaChave); };
    const QString recibo = QStringLiteral("351000000012345");
    const QString prot = ProtNFe(chave, Digest(nota));
    const struct {
        const char *nome;
        std::function<void()> responde;
        bool consulta;
        QString lugar;
    } casos[] = {
        {"consulta",
         [&] { sefaz.responder(kServicoConsulta, comBrancos(RetConsSitNFe(100, kAutorizada, chave))); },
         true, QStringLiteral("o texto depois de </chNFe>, dentro do elemento retConsSitNFe (linha ")},
        {"autorização síncrona",
         [&] { sefaz.responder(kServicoAutorizacao, RetEnviNFe(104, QStringLiteral("Lote processado"), comBrancos(prot))); },
         false, QStringLiteral("o texto depois de </chNFe>, dentro do elemento infProt (linha ")},
        {"consulta do recibo",
         [&] {
             sefaz.responder(kServicoAutorizacao, RetEnviNFe(103, QStringLiteral("Lote recebido com sucesso"), {}, recibo));
             sefaz.responder(kServicoRecibo, RetConsReciNFe(104, QStringLiteral("Lote processado"), recibo, comBrancos(prot)));
         },
         false, QStringLiteral("o texto depois de </chNFe>, dentro do elemento infProt (linha ")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        c.responde();
        const Desfecho d = c.consulta ? Consulta(chave) : Executa([&] { ws().Envia(QStringLiteral("1"), true, false); });
        EXPECT_TRUE(d.mensagem.contains(c.lugar)) << d.mensagem.left(400).toStdString();
        EXPECT_TRUE(d.mensagem.contains(QStringLiteral(") tem mais de 65536 caracteres; nenhum campo de um documento fiscal "
                                                       "chega a esse tamanho")))
            << d.mensagem.left(400).toStdString();
        EXPECT_FALSE(d.mensagem.contains(QStringLiteral("elemento chNFe"))) << d.mensagem.left(400).toStdString();
        NadaUsado(c.consulta, nota, antes);
    }
}
