// An answer of the authority about another receipt, through the program's
// own start-up: the management screen's query (F7) and the start-up's check
// of a receipt sent without an answer. A consultation answered with cStat
// 101 and the protocol and event of another key was recorded as the
// cancellation of the sale asked about; now the sale stays as it was, the
// cashier is told and the sale's log says why.
#include "tests/sale/apoio_programa.h"


using namespace venda_teste;
using namespace sefaz_venda;

namespace {


// What a recorded cancellation or authorization would change.
struct EstadoFiscal {
    // The sale's columns and its items' flags are each joined into one string, so a single
    // comparison covers them all and a failure shows both states whole.
    QString venda, itens;
    bool operator==(const EstadoFiscal &o) const { return venda == o.venda && itens == o.itens; }
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// EstadoFiscal; without it a failed comparison would print raw bytes.
void PrintTo(const EstadoFiscal &e, std::ostream *os) { *os << e.venda.toStdString() << " | " << e.itens.toStdString(); }

class RespostasNoPrograma : public NFCeNoPrograma {
protected:
    // Reads the database at each call, so a state taken before an action can be compared with one
    // taken after it.
    EstadoFiscal Estado(int venda)
    {
        const QString onde = QStringLiteral(" WHERE COD_VEN = %1").arg(venda);
        EstadoFiscal e;
        e.venda = Valor(QStringLiteral("SELECT COALESCE(CANCELADA_VEN, 0) || '/' || COALESCE(NFCE_PROT_CANCELAMENTO, '-') || '/' || "
                                       "COALESCE(NFCE_ID_CANCELAMENTO, '-') || '/' || COALESCE(NFCE_PROTOCOLO, '-') || '/' || "
                                       "COALESCE(NFCE_ETAPA, '-') || '/' || COALESCE(STATUS_FISCAL, 0) || '/' || "
                                       "IIF(NFCE_XML_CANCELAMENTO IS NULL, '-', 'xml') FROM VENDAS")
                        + onde)
                      .toString();
        // One pair for each item, its own flag and the sale's: two untouched items read "0:0,0:0".
        e.itens = Valor(QStringLiteral("SELECT LIST(COALESCE(CANCELADO, 0) || ':' || COALESCE(VENDA_CANCELADA, 0)) "
                                       "FROM ITENS_VENDA WHERE COD_VEN = %1")
                            .arg(venda))
                      .toString();
        return e;
    }
    // The sale's log lines that tell of a refused answer.
    QStringList Recusas(int venda) { return LogNFCe(venda).filter(QStringLiteral("Resposta da SEFAZ recusada")); }
};

} // namespace

TEST_F(RespostasNoPrograma, ConsultaDaGerenciaComRespostaDeOutraNFCeNaoCancelaAVenda)
{
    TFrmPadraoVidODo *janela = nullptr;
    const int venda = VendaAutorizadaComoAdmin(janela);
    ASSERT_NE(venda, 0) << Mensagens();
    const VendaGravada v = Le(venda);
    const QString outra = OutraChave(v.chave);
    // The digest is the one really sent, so in the answers below the key is what does not match.
    const QString digest = DigestDoEnvio(sefaz.ultima(kAutorizacao));
    const QString cancelada = QStringLiteral("Cancelamento de NF-e homologado");
    const QString eventoOutra =
        ProcEventoCancelamento(outra, QStringLiteral("135260000088888"), QStringLiteral("2026-03-15T11:00:05-03:00"));
    const EstadoFiscal antes = Estado(venda);
    // The sale has to start authorized and not cancelled, or finding it unchanged later would
    // prove nothing.
    ASSERT_TRUE(antes.venda.startsWith(QLatin1String("0/")) && antes.venda.contains(kProtocolo))
        << antes.venda.toStdString();

    // The other key sits at a different depth in each answer. When several places are wrong the
    // outermost is the one named: the protocol before the event in the first case, the answer's
    // own key before both in the last. The parentheses in "(chNFe)" keep it from matching the two
    // longer paths, which also end in chNFe.
    const struct {
        const char *nome;
        QString resposta;
        QString campo;
    } casos[] = {
        {"101 com o protocolo e o evento de outra chave",
         RetConsSitNFe(101, cancelada, v.chave, ProtNFe(outra, digest) + eventoOutra), QStringLiteral("protNFe/infProt/chNFe")},
        {"101 com o evento de outra chave",
         RetConsSitNFe(101, cancelada, v.chave,
                       ProtNFe(v.chave, digest, 100, QStringLiteral("Autorizado o uso da NF-e"), kProtocolo) + eventoOutra),
         QStringLiteral("procEventoNFe/evento/infEvento/chNFe")},
        {"101 de outra chave", RetConsSitNFe(101, cancelada, outra, ProtNFe(outra, digest) + eventoOutra),
         QStringLiteral("(chNFe)")},
    };
    ASSERT_TRUE(SelecionaNaGerencia(janela, venda)) << Mensagens();
    // Counts the queries and, as each one is refused, the refusal lines expected in the log too.
    int consultas = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        prompt.limpa();
        sefaz.responder(kConsulta, c.resposta);
        QTest::keyClick(frmGerenciarNFCe->DBGridCF, Qt::Key_F7);
        // Raised inside the assertion, so the log size check further down already uses the new
        // value: 1, 2, then 3.
        ASSERT_EQ(sefaz.quantidade(kConsulta), ++consultas) << Mensagens();
        EXPECT_EQ(Estado(venda), antes);
        const QStringList atencoes = prompt.textos(PromptKind::Atencao);
        ASSERT_EQ(atencoes.size(), 1) << Mensagens();
        EXPECT_TRUE(atencoes[0].startsWith(QLatin1String("Erro ao consultar a NFC-e:\r"))) << Mensagens();
        EXPECT_TRUE(atencoes[0].contains(c.campo)) << Mensagens();
        const QStringList log = Recusas(venda);
        ASSERT_EQ(log.size(), consultas) << LogNFCe(venda).join(u'\n').toStdString();
        // The log keeps the earlier refusals, so exactly one match means that this answer was
        // refused for its own field and the others were not.
        EXPECT_EQ(log.filter(c.campo).size(), 1) << log.join(u'\n').toStdString();
    }
    // Each refusal also names the key that was received, not just the field it was in.
    EXPECT_EQ(Recusas(venda).filter(outra).size(), 3);

    // Its own cancellation is recorded as before.
    sefaz.responder(kConsulta, RetConsSitNFe(101, cancelada, v.chave,
                                             ProtNFe(v.chave, digest, 100, QStringLiteral("Autorizado o uso da NF-e"),
                                                     kProtocolo)
                                                 + ProcEventoCancelamento(v.chave, QStringLiteral("135260000077777"),
                                                                          QStringLiteral("2026-03-15T11:00:05-03:00"))));
    prompt.limpa();
    QTest::keyClick(frmGerenciarNFCe->DBGridCF, Qt::Key_F7);
    // These are the first two values Estado() joins, the cancelled flag and the cancellation
    // protocol. The three refusals before do not stop a right answer from being recorded.
    EXPECT_TRUE(Estado(venda).venda.startsWith(QLatin1String("1/135260000077777/"))) << Mensagens();
}

TEST_F(RespostasNoPrograma, PartidaComRespostaDeOutraNFCeDeixaAVendaComoEstava)
{
    // Sent, and the connection dropped before any answer: it may be at the authority.
    sefaz.responderFechando(kAutorizacao);
    // The query is dropped as well, otherwise it could settle the sale before the program is
    // closed.
    sefaz.responderFechando(kConsulta);
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    bool emitida = true;
    const int venda = Vende(emitida);
    const VendaGravada antes = Le(venda);
    // What Vende() reports in emitida is not looked at; stage E in the database is what shows the
    // sale was left without an answer, and what the next start goes by.
    ASSERT_EQ(antes.etapa, "E") << Mensagens();
    const EstadoFiscal estado = Estado(venda);
    const QString digest = DigestDoEnvio(sefaz.ultima(kAutorizacao));
    const QString outra = OutraChave(antes.chave);
    // Taken after the sale, so that only what the later starts print would make a difference.
    const int impressosAntes = int(impressos.size());

    // Each start asks; the authority speaks of another receipt.
    const QString respostas[] = {
        RetConsSitNFe(100, QStringLiteral("Autorizado o uso da NF-e"), antes.chave, ProtNFe(outra, digest)),
        RetConsSitNFe(101, QStringLiteral("Cancelamento de NF-e homologado"), antes.chave,
                      ProtNFe(antes.chave, digest, 100, QStringLiteral("Autorizado o uso da NF-e"), kProtocolo)
                          + ProcEventoCancelamento(outra, QStringLiteral("135260000088888"),
                                                   QStringLiteral("2026-03-15T11:00:05-03:00"))),
        RetConsSitNFe(100, QStringLiteral("Autorizado o uso da NF-e"), outra, ProtNFe(outra, digest)),
    };
    // The sale itself may already have asked, so the count goes on from what the authority has
    // received.
    int consultas = sefaz.quantidade(kConsulta);
    for (const QString &resposta : respostas) {
        FinalizaPrograma();
        // The answer has to be in place before IniciaCaixa(), because the pending sale is asked
        // about during the start. A refused answer leaves the sale at stage E, which is why the
        // next turn asks again.
        sefaz.responder(kConsulta, resposta);
        ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
        ASSERT_EQ(sefaz.quantidade(kConsulta), ++consultas) << Mensagens();
        const VendaGravada v = Le(venda);
        EXPECT_EQ(v.etapa, antes.etapa);
        EXPECT_EQ(v.protocolo, antes.protocolo);
        EXPECT_EQ(v.xml, antes.xml);
        EXPECT_EQ(v.statusFiscal, antes.statusFiscal);
        // Adds what the comparisons above do not read: the cancellation columns and the items.
        EXPECT_EQ(Estado(venda), estado);
        // The one sending is the sale's own. A refused answer must not be taken as "not at the
        // authority", which would send the receipt again.
        EXPECT_EQ(sefaz.quantidade(kAutorizacao), 1);
        EXPECT_EQ(int(impressos.size()), impressosAntes);
    }
    const QStringList log = Recusas(venda);
    // One line for each start, and below each of the three fields is named once.
    ASSERT_EQ(log.size(), 3) << LogNFCe(venda).join(u'\n').toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("protNFe/infProt/chNFe")).size() == 1) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("procEventoNFe/evento/infEvento/chNFe")).size() == 1)
        << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("(chNFe)")).size() == 1) << log.join(u'\n').toStdString();
}

// The cancellation asked for from the management screen (F11), answered
// with the registration of another receipt's event: the sale is not
// cancelled and its log says why.
TEST_F(RespostasNoPrograma, CancelamentoComRespostaDeOutraNFCeNaoCancelaAVenda)
{
    // The permission to cancel and its grant to user 1 are tied by the code 14, and are stored
    // before the sale is made and the screen used.
    Executa(QStringLiteral("INSERT INTO AUTORIZACOES (COD_AUTORIZACAO, APELIDO_AUTORIZACAO, DESCRICAO, AUTORIZADO) "
                           "VALUES (14, 'J13633', 'Cancelar NFC-e', 'S')"));
    Executa(QStringLiteral("INSERT INTO USUARIO_AUTORIZACOES (COD_USU, COD_AUTORIZACAO) VALUES (1, 14)"));
    TFrmPadraoVidODo *janela = nullptr;
    const int venda = VendaAutorizadaComoAdmin(janela);
    ASSERT_NE(venda, 0) << Mensagens();
    const VendaGravada v = Le(venda);
    const EstadoFiscal antes = Estado(venda);
    // 128 is a processed batch and 135 a registered event, so the answer is a success in
    // everything but the key.
    sefaz.responder(QStringLiteral("NFeRecepcaoEvento4"), RetEnvEvento(128, {{OutraChave(v.chave), 135}}));

    ASSERT_TRUE(SelecionaNaGerencia(janela, venda)) << Mensagens();
    prompt.limpa();
    QTest::keyClick(frmGerenciarNFCe->DBGridCF, Qt::Key_F11);
    // The authority's layout asks for a justification of at least 15 characters; this one has 26.
    // Return in the field then confirms the cancellation.
    QTest::keyClicks(frmGerenciarNFCe->EdtNFCEJustificativa, QStringLiteral("Cliente desistiu da compra"));
    QTest::keyClick(frmGerenciarNFCe->EdtNFCEJustificativa, Qt::Key_Return);

    // Shows that the request did go out, so the unchanged sale below is due to the refused answer
    // and not to a cancellation that never started.
    ASSERT_EQ(sefaz.quantidade(QStringLiteral("NFeRecepcaoEvento4")), 1) << Mensagens();
    EXPECT_EQ(Estado(venda), antes);
    const QStringList atencoes = prompt.textos(PromptKind::Atencao);
    ASSERT_EQ(atencoes.size(), 1) << Mensagens();
    EXPECT_TRUE(atencoes[0].contains(QLatin1String("Resposta da SEFAZ recusada"))) << Mensagens();
    EXPECT_TRUE(atencoes[0].contains(QLatin1String("(chNFe)"))) << Mensagens();
    const QStringList log = Recusas(venda);
    ASSERT_EQ(log.size(), 1) << LogNFCe(venda).join(u'\n').toStdString();
    // The start of the line tells which operation was refused, since the refusal text itself is
    // shared with the queries.
    EXPECT_TRUE(log[0].startsWith(QLatin1String("Cancelamento da NFC-e: "))) << log[0].toStdString();
}
