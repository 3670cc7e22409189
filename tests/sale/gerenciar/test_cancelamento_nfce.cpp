// The cancellation event and the voiding of a number, from the screen,
// against the loopback authority.
#include "apoio_gerenciar.h"

#include "tests/support/FusoDaMaquina.h"
#include "platform/ui/ChamadaServico.h"

#include <QFrame>
#include <QTimer>

#include <future>
#include <chrono>
#include <thread>

using namespace gerenciar_teste;

namespace {

// Twenty-six characters, above the fifteen the screen asks for, so a refusal in a test that uses
// it comes from some other rule.
const QString kJustificativa = QStringLiteral("Cliente desistiu da compra");
// The protocol the loopback authority gives to a cancellation event accepted on the first request.
// The duplicate tests use another number, so a check on the protocol tells which path wrote the
// sale.
const QString kProtocoloEvento = QStringLiteral("135260000099999");

// Adds to the screen's fixture a sale with records in other tables, one line that sums up what a
// cancellation did to them, and the keystrokes that ask for it. A test registers the authority's
// answers and the operator's replies first, then calls Cancela, because the whole exchange runs
// inside the Enter key.
class CancelamentoNFCe : public GerenciarNFCe {
protected:
    // The demo's release for the cancellation (J13633) is granted at once to
    // its holder, the administrator logged in.
    // An authorized sale with a stock exit and an open instalment.
    int VendaComFinanceiro()
    {
        const int venda = VendaAutorizada();
        // The sale's code is also the exit's own code, so a test can create several of these sales
        // without repeating one. The exit starts with CANCELADA = 0, the value Estado shows as
        // "saida 0".
        Executa(QStringLiteral("INSERT INTO OUTRAS_SAIDAS (COD_OUTRA, DATA_OUTRA, COD_EMP, CANCELADA, COD_VENDA) "
                               "VALUES (%1, '2026-03-10', 1, 0, %1)")
                    .arg(venda));
        // No payment date is given, which is what makes the instalment open: the screen asks
        // before deleting it. With DTPAGTO_CTR filled, as a later test does, the cancellation is
        // blocked instead.
        Executa(QStringLiteral("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_EMP, COD_VENDA, COD_CLI, "
                               "VENCTO_CTR, VALOR_CTR) VALUES (%1, 1, 1, %1, 1, '2026-04-10', 59)")
                    .arg(venda));
        return venda;
    }
    int Conta(const QString &sql, int venda) { return Valor(sql.arg(venda)).toInt(); }
    // What the sale's records say about a cancellation.
    QString Estado(int venda)
    {
        // The four parts are read with separate queries each time, so the text shows the database
        // and not the screen. Before a cancellation it reads "venda 0, itens 0, saida 0, contas
        // 1"; after a complete one, "venda 1, itens 3, saida 1, contas 0". An item counts only
        // with both of its flags set, and the accounts part counts rows, paid or not.
        return QStringLiteral("venda %1, itens %2, saida %3, contas %4")
            .arg(Conta(QStringLiteral("SELECT CANCELADA_VEN FROM VENDAS WHERE COD_VEN = %1"), venda))
            .arg(Conta(QStringLiteral("SELECT COUNT(*) FROM ITENS_VENDA WHERE COD_VEN = %1 AND CANCELADO = 1 "
                                      "AND VENDA_CANCELADA = 1"),
                       venda))
            .arg(Conta(QStringLiteral("SELECT CANCELADA FROM OUTRAS_SAIDAS WHERE COD_VENDA = %1"), venda))
            .arg(Conta(QStringLiteral("SELECT COUNT(*) FROM CONTAS_RECEBER WHERE COD_VENDA = %1"), venda));
    }
    // Opens the panel of the sale and sends the justification with Enter.
    void Cancela(int venda, const QString &justificativa)
    {
        // The screen is opened and listed once and then reused by later calls in the same test.
        // Sales therefore have to exist before the first call, which is why the tests with several
        // cases insert all their sales ahead of the loop.
        if (!tela) {
            AbreTela();
            MostraTudo();
        }
        // A failed ASSERT returns from this helper only; the test body goes on to its own checks.
        // Those print Mensagens() so that the cause can still be seen.
        ASSERT_TRUE(Seleciona(venda));
        Tecla(Qt::Key_F11);
        ASSERT_TRUE(tela->pnlCFCancelamento->isVisible()) << Mensagens();
        // The panel names the receipt it cancels as the list shows it.
        EXPECT_TRUE(tela->lblNFCeCancelamento->isVisible());
        // The number comes from the database and the value from column 6 of the grid row, so the
        // label is compared with two sources that do not depend on it.
        EXPECT_EQ(tela->lblNFCeCancelamento->text(),
                  QStringLiteral("NFC-e nº %1   Série 1   Valor R$ %2")
                      .arg(LeVendaGravada(*base, venda).numero)
                      .arg(tela->DBGridCF->model()->index(Linha(venda), 6).data().toString()));
        EXPECT_EQ(tela->focusWidget(), tela->EdtNFCEJustificativa);
        // The keys are added to whatever the field holds; this helper does not clear it. Focus is
        // checked just before because the operator is expected to type straight after F11, without
        // a click.
        QTest::keyClicks(tela->EdtNFCEJustificativa, justificativa);
        // By the time this returns, the request, its answer, the writing and the printing are
        // over. The tests depend on that: they read the database and the messages right after
        // Cancela, with no wait.
        QTest::keyClick(tela->EdtNFCEJustificativa, Qt::Key_Return);
    }
};

} // namespace

TEST_F(CancelamentoNFCe, CancelamentoRegistradoMarcaTudoNumaTransacaoEImprimeOEvento)
{
    const int venda = VendaComFinanceiro();
    // Read before the cancellation, so that the key and the authorization protocol compared later
    // are the ones the sale had while it was still authorized.
    const VendaGravada v = LeVendaGravada(*base, venda);
    UsaAutoridadeLoopback();
    sefaz.responder(kEvento, RetEnvEvento(128, {{v.chave, 135}}, kProtocoloEvento));
    prompt.respondeSim(); // the open instalment goes with the sale
    // Two blanks are typed after the justification. The stored reason and the <xJust> sent are
    // both compared with the text without them, so the trimming has to happen before the event is
    // built.
    Cancela(venda, kJustificativa + QStringLiteral("  "));

    // All four parts change together: the sale, its three items, the stock exit, and the
    // instalment, which is deleted because the operator answered yes.
    EXPECT_EQ(Estado(venda), "venda 1, itens 3, saida 1, contas 0") << Mensagens();
    const auto coluna = [&](const char *c) {
        return Valor(QStringLiteral("SELECT %1 FROM VENDAS WHERE COD_VEN = %2").arg(QLatin1String(c)).arg(venda));
    };
    EXPECT_EQ(coluna("NFCE_PROT_CANCELAMENTO").toString(), kProtocoloEvento);
    EXPECT_EQ(coluna("NFCE_COD_EVENTO").toString(), "1");
    EXPECT_EQ(coluna("NFCE_MOTIVO_CANCELAMENTO").toString(), kJustificativa);
    // The identifier is the event type, the receipt's key and the two-digit sequence: "110111",
    // then the key, then "01". The sequence agrees with the "1" expected in NFCE_COD_EVENTO.
    EXPECT_EQ(coluna("NFCE_ID_CANCELAMENTO").toString(), "110111" + v.chave + "01");
    EXPECT_TRUE(coluna("NFCE_XML_CANCELAMENTO").toString().contains("<procEventoNFe"));
    EXPECT_TRUE(coluna("NFCE_DATA_HORA_CANC").toDateTime().isValid());
    // The authorization's protocol must survive the cancellation. The event has its own column,
    // and the event sent names the authorization by this number in <nProt>.
    EXPECT_EQ(coluna("NFCE_PROTOCOLO").toString(), v.protocolo);

    // The event as it went out: the authorization it cancels and the reason.
    ASSERT_EQ(sefaz.quantidade(kEvento), 1);
    // Taken only after the count is asserted to be one, so that the request examined is the one
    // this cancellation sent.
    const TestSefaz::Requisicao evento = sefaz.ultima(kEvento);
    EXPECT_TRUE(evento.erro.isEmpty()) << evento.erro.toStdString();
    for (const QString &trecho : {QStringLiteral("<tpEvento>110111</tpEvento>"), "<chNFe>" + v.chave + "</chNFe>",
                                  "<nProt>" + v.protocolo + "</nProt>", "<xJust>" + kJustificativa + "</xJust>"})
        EXPECT_TRUE(evento.mensagem.contains(trecho)) << trecho.toStdString();
    // The whole list is compared, so a second question, or the same one asked twice, fails as
    // well. The same holds for the notices below.
    EXPECT_EQ(prompt.textos(PromptKind::Pergunta),
              QStringList{QString::fromUtf8("Existe Contas a Receber para esta venda será Excluido, Deseja Continuar")});
    EXPECT_EQ(Atencoes(), QStringList{"Venda Cancelada com sucesso"});

    // The event printed with its preview and print dialog; the register's
    // settings are back afterwards.
    ASSERT_EQ(documentos.size(), 1);
    EXPECT_TRUE(documentos[0].saida.visualizar);
    EXPECT_TRUE(documentos[0].saida.dialogo);
    // Preview and dialog belong to this one print. Left on in the shared DANFCe settings, they
    // would also show up in the prints that follow at the register.
    EXPECT_FALSE(DM->DANFCe().MostraPreview);
    EXPECT_FALSE(DM->DANFCe().MostraSetup);
    // Reading the text out of the PDF needs external tools. Where they are not installed this part
    // is skipped, and the checks on the document's count and output settings still hold.
    if (danfe_teste::ferramentasPDF()) {
        const QString texto = TextoDocumento(0);
        EXPECT_TRUE(texto.contains(kProtocoloEvento)) << texto.toStdString();
        EXPECT_TRUE(texto.contains(kJustificativa)) << texto.toStdString();
    }
    EXPECT_FALSE(tela->pnlCFCancelamento->isVisible());
    // Listed again, red.
    EXPECT_EQ(tela->CorLinha(Linha(venda)), QColor(255, 0, 0));
}

// On a machine whose clock is set to another zone, the cancellation says
// when it was asked for: the real instant in the state's offset (the
// shop's, PARAMETROS.TIMEZONE), never the machine's clock with "-03:00".
TEST_F(CancelamentoNFCe, HoraDoEventoEhOInstanteRealEmQualquerFusoDaMaquina)
{
    // The three zones lie at, behind and ahead of UTC. At 15:00 UTC a machine in Tokyo shows 00:00
    // of the next day; that clock labelled "-03:00" would be twelve hours late. The São Paulo
    // machine would look right even with that mistake, so the other two are the ones that reveal
    // it.
    const char *fusos[] = {"UTC", "America/Sao_Paulo", "Asia/Tokyo"};
    QList<int> vendas;
    for (int i = 0; i < 3; ++i)
        vendas << VendaAutorizada();
    UsaAutoridadeLoopback();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(fusos[i]);
        // The zone is held by a local object of the iteration, created before the screen is used,
        // so it is in force from the key press to the last check of this case.
        FusoDaMaquina maquina(fusos[i]);
        const int venda = vendas[i];
        const VendaGravada v = LeVendaGravada(*base, venda);
        sefaz.responder(kEvento, RetEnvEvento(128, {{v.chave, 135}}, kProtocoloEvento));
        // The authority's count runs on through the loop, so each case compares it with its own
        // starting value. The assertion on it also makes sure that the event read next is this
        // case's and not the previous one's.
        const int antes = sefaz.quantidade(kEvento);
        // Taken in UTC on both sides of the request, the two instants frame the real moment of the
        // event whatever zone the machine is set to. The <dhEvento> sent has to fall between them.
        const QDateTime inicio = QDateTime::currentDateTimeUtc();
        Cancela(venda, kJustificativa);
        const QDateTime fim = QDateTime::currentDateTimeUtc();
        ASSERT_EQ(sefaz.quantidade(kEvento), antes + 1) << Mensagens();
        EXPECT_TRUE(InstanteRealNoFuso(TextoDoElemento(sefaz.ultima(kEvento).mensagem, QStringLiteral("dhEvento")),
                                       QStringLiteral("-03:00"), inicio, fim));
        EXPECT_EQ(Valor(QStringLiteral("SELECT CANCELADA_VEN FROM VENDAS WHERE COD_VEN = %1").arg(venda)).toInt(), 1)
            << Mensagens();
    }
}

TEST_F(CancelamentoNFCe, FalhaAoGravarNaoDeixaNadaPelaMetadeEAConsultaConclui)
{
    const int venda = VendaComFinanceiro();
    const VendaGravada v = LeVendaGravada(*base, venda);
    // The sale's row refuses the cancellation, after everything else was written.
    Executa(QStringLiteral("CREATE EXCEPTION E_TESTE_CANCELA 'gravacao recusada'"));
    // The trigger raises its exception only when the row is being marked as cancelled, so other
    // updates of VENDAS still pass. The failure therefore comes after the authority has already
    // registered the event.
    Executa(QStringLiteral("CREATE TRIGGER T_TESTE_CANCELA FOR VENDAS BEFORE UPDATE AS BEGIN "
                           "IF (NEW.CANCELADA_VEN = 1) THEN EXCEPTION E_TESTE_CANCELA; END"));
    UsaAutoridadeLoopback();
    sefaz.responder(kEvento, RetEnvEvento(128, {{v.chave, 135}}, kProtocoloEvento));
    prompt.respondeSim();
    Cancela(venda, kJustificativa);

    // The operator had agreed to lose the instalment, yet it is still there: its deletion and the
    // marks on the items and the exit were undone with the failed update.
    EXPECT_EQ(Estado(venda), "venda 0, itens 0, saida 0, contas 1");
    ASSERT_EQ(Atencoes().size(), 1);
    EXPECT_TRUE(Atencoes()[0].startsWith("Erro ao efetuar o processo\r")) << Mensagens();
    // The authority holds the cancellation although the sale does not, so the protocol has to
    // reach the operator in the message. It is also the last entry of the sale's log, which is
    // kept even though the sale's own write was undone.
    EXPECT_TRUE(Atencoes()[0].contains(kProtocoloEvento)) << Mensagens();
    EXPECT_TRUE(LogNFCe(venda).last().startsWith(QString::fromUtf8("Cancelamento registrado na SEFAZ (protocolo ") +
                                                 kProtocoloEvento))
        << LogNFCe(venda).last().toStdString();
    // Nothing is printed for a cancellation that the sale does not hold.
    EXPECT_TRUE(documentos.isEmpty());
    EXPECT_FALSE(tela->pnlCFCancelamento->isVisible());

    // Once the row takes it, the query finds the receipt cancelled and writes the rest.
    Executa(QStringLiteral("DROP TRIGGER T_TESTE_CANCELA"));
    // The answer carries both the authorization, with the digest of the stored XML and the stored
    // protocol, and the registered cancellation event. The protocol checked at the end comes from
    // that event, since the failed attempt left nothing on the sale.
    sefaz.responder(kConsulta, RetConsSitNFe(101, QStringLiteral("Cancelamento de NF-e homologado"), v.chave,
                                             ProtNFe(v.chave, AutoridadeTeste::Digest(v.xml), 100,
                                                     QStringLiteral("Autorizado o uso da NF-e"), v.protocolo) +
                                                 ProcEventoCancelamento(v.chave, kProtocoloEvento,
                                                                        QStringLiteral("2026-03-15T11:00:05-03:00"))));
    prompt.limpa();
    ASSERT_TRUE(Seleciona(venda));
    // F7 runs the query on the selected sale. No new cancellation event is needed to bring the
    // sale in line with the authority.
    Tecla(Qt::Key_F7);
    // The instalment stays: nobody was asked about it this time.
    EXPECT_EQ(Estado(venda), "venda 1, itens 3, saida 1, contas 1") << Mensagens();
    EXPECT_EQ(Valor(QStringLiteral("SELECT NFCE_PROT_CANCELAMENTO FROM VENDAS WHERE COD_VEN = %1").arg(venda)).toString(),
              kProtocoloEvento);
}

TEST_F(CancelamentoNFCe, RecusasNaoMudamNada)
{
    const int venda = VendaComFinanceiro();
    const VendaGravada v = LeVendaGravada(*base, venda);
    UsaAutoridadeLoopback();
    // The state expected after the refusals: three items and one exit unmarked, and the open
    // instalment in place. The rows added along the way must be removed or harmless to it, since
    // the accounts part counts rows.
    const QString intacto = QStringLiteral("venda 0, itens 0, saida 0, contas 1");

    // Fourteen characters and blanks are not fifteen.
    Cancela(venda, QStringLiteral("Desistiu agora   "));
    EXPECT_EQ(Atencoes(), QStringList{QString::fromUtf8("Justificativa mínima com 15 Caracteres!")});
    // The panel stays, waiting for a longer one.
    EXPECT_TRUE(tela->pnlCFCancelamento->isVisible());
    // Contrast with a refusal by the authority further down, which closes the panel. Here the
    // operator can correct the text where it is.
    EXPECT_EQ(tela->focusWidget(), tela->EdtNFCEJustificativa);

    // A cheque deposited and not returned blocks; returned, it does not.
    Executa(QStringLiteral("INSERT INTO CHEQUE (COD_CHE, COD_VENDA, PRIDEP_CHE) VALUES (1, %1, '2026-03-11')").arg(venda));
    prompt.limpa();
    Cancela(venda, kJustificativa);
    // The cheque has a deposit date and no return date. The check comes before the question about
    // the open instalment, for which no reply has been prepared at this point.
    EXPECT_EQ(Atencoes(), QStringList{QString::fromUtf8("Existe Cheque Descontado não é possivel cancelar a venda")});
    // The cheque stays on the sale, now with a return date. The next attempt reaches the question
    // about the instalment, which shows that a returned cheque no longer stops it.
    Executa(QStringLiteral("UPDATE CHEQUE SET PRIDEV_CHE = '2026-03-12' WHERE COD_CHE = 1"));

    // The open instalment is asked about; "Não" keeps everything.
    prompt.limpa();
    prompt.respondeNao();
    Cancela(venda, kJustificativa);
    // One question and no notice: declining ends the cancellation quietly.
    EXPECT_EQ(prompt.textos(PromptKind::Pergunta).size(), 1);
    EXPECT_TRUE(Atencoes().isEmpty()) << Mensagens();

    // A paid one blocks.
    Executa(QStringLiteral("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_VENDA, VALOR_CTR, DTPAGTO_CTR) "
                           "VALUES (%1, 2, %1, 10, '2026-03-11')")
                .arg(venda));
    prompt.limpa();
    Cancela(venda, kJustificativa);
    // The sale has an open and a paid instalment at the same time. The paid one decides, and the
    // cancellation stops with this notice.
    EXPECT_EQ(Atencoes(), QStringList{QString::fromUtf8("Existe Contas a Receber Pago não é possivel cancelar a venda")});
    // Removed so that the next attempts can reach the authority, and so that the count of accounts
    // goes back to the one in `intacto`.
    Executa(QStringLiteral("DELETE FROM CONTAS_RECEBER WHERE SEQUENCIA_CTR = 2 AND COD_CTR = %1").arg(venda));

    // An answer other than "registered" keeps the sale and tells the
    // reason; one that never changes says so.
    sefaz.responder(kEvento, RetEnvEvento(128, {{v.chave, 501}}));
    prompt.limpa();
    prompt.respondeSim();
    Cancela(venda, kJustificativa);
    // The message has three parts separated by "\r": the fixed heading, the authority's own
    // reason, and the advice chosen for code 501, where asking again would not help.
    EXPECT_EQ(Atencoes(), QStringList{QString::fromUtf8("Cancelamento não realizado\r"
                                                        "Rejeicao: Prazo de Cancelamento Superior ao Previsto na "
                                                        "Legislacao\rEsta NFC-e não pode mais ser cancelada pelo "
                                                        "programa: o prazo de cancelamento já passou. Para cancelá-la, "
                                                        "o contador da loja faz o pedido à SEFAZ do estado por "
                                                        "requerimento.")});
    EXPECT_FALSE(tela->pnlCFCancelamento->isVisible());
    EXPECT_EQ(Estado(venda), intacto);
    // One event in all, although this was the fifth attempt: the short text, the cheque, the "Não"
    // and the paid instalment each stopped the cancellation before anything was sent.
    EXPECT_EQ(sefaz.quantidade(kEvento), 1);
    EXPECT_TRUE(documentos.isEmpty());

    // A request the authority refuses as wrong in itself (its author) says
    // what is wrong and that sent as it is it gets the same answer.
    sefaz.responder(kEvento, RetEnvEvento(128, {{v.chave, 574}}));
    prompt.limpa();
    prompt.respondeSim();
    Cancela(venda, kJustificativa);
    const QStringList atencoes = Atencoes();
    ASSERT_EQ(atencoes.size(), 1) << Mensagens();
    // Only the end is compared, which is the advice chosen for code 574. The ASSERT above on the
    // list's size is what allows index 0 to be read.
    EXPECT_TRUE(atencoes[0].endsWith(QString::fromUtf8("\rO pedido foi recusado porque o autor do pedido (o CNPJ informado "
                                                       "nele) difere do emitente da NFC-e. Enviado de novo como está, "
                                                       "ele teria a mesma resposta: confira o pedido com o contador da "
                                                       "loja antes de tentar outra vez.")))
        << atencoes[0].toStdString();
    EXPECT_EQ(Estado(venda), intacto);
    EXPECT_EQ(sefaz.quantidade(kEvento), 2);
}

// 573: an event like it is registered already (a request whose answer was
// lost). The key's query decides: the cancellation it holds is written and
// printed as registered (its protocol, Id and justification, not the ones
// typed now); a query that shows the note authorized, gets no answer, or
// brings a cancellation that is not of this sale's authorization or key,
// leaves the sale as it was and says the cancellation is not confirmed.
TEST_F(CancelamentoNFCe, DuplicidadeDeEventoDecididaPelaConsulta)
{
    // Differs from kProtocoloEvento, and the justification in the event differs from the typed
    // one. Finding these values on the sale shows that they came from the query and not from the
    // request just made.
    const QString registrado = QStringLiteral("135260000088888");
    // The query's answer: the note cancelled, its cancellation (of the key
    // `chave`, cancelling the authorization `autorizacao`) registered.
    const auto cancelada = [&](const VendaGravada &v, const QString &chave, const QString &autorizacao) {
        // Only the event inside the answer takes `chave` and `autorizacao`; the answer itself and
        // its authorization keep the sale's own. A case can thus falsify one link at a time and
        // leave the rest consistent.
        sefaz.responder(kConsulta,
                        RetConsSitNFe(101, QStringLiteral("Cancelamento de NF-e homologado"), v.chave,
                                      ProtNFe(v.chave, AutoridadeTeste::Digest(v.xml), 100,
                                              QStringLiteral("Autorizado o uso da NF-e"), v.protocolo) +
                                          ProcEventoDoTipo(chave, QStringLiteral("110111"),
                                                           QStringLiteral("<descEvento>Cancelamento</descEvento><nProt>%1"
                                                                          "</nProt><xJust>venda desfeita pelo "
                                                                          "cliente</xJust>")
                                                               .arg(autorizacao),
                                                           registrado)));
    };
    // One row per answer to the query. `consulta` registers that answer, `mensagem` is the start
    // of the expected notice (some rows stop before its end), `estado` is compared with Estado,
    // and `impressos` is how many documents the case must add.
    struct Caso {
        const char *nome;
        std::function<void(const VendaGravada &)> consulta;
        QString mensagem; // "%1" the NFC-e's number
        const char *estado;
        int impressos;
    };
    // The first row is the only one that ends in a cancelled sale and a printed event. In the
    // other four the sale keeps its state, and the notice names what the query gave: an authorized
    // note, no answer, a different authorization or an unusable reply.
    const Caso casos[] = {
        {"cancelada com o evento registrado", [&](const VendaGravada &v) { cancelada(v, v.chave, v.protocolo); },
         QString::fromUtf8("Venda Cancelada com sucesso\rO cancelamento da NFC-e %1 já estava registrado na SEFAZ "
                           "(protocolo 135260000088888), de um pedido anterior cuja resposta não chegou: a consulta o "
                           "confirmou, e ele foi gravado na venda."),
         "venda 1, itens 3, saida 1, contas 0", 1},
        {"autorizada",
         [&](const VendaGravada &v) {
             // The query still says 100 while the event request said 573. The two answers
             // disagree, so the program keeps the sale authorized and asks for another attempt
             // later.
             sefaz.responder(kConsulta, RetConsSitNFe(100, QStringLiteral("Autorizado o uso da NF-e"), v.chave,
                                                      ProtNFe(v.chave, AutoridadeTeste::Digest(v.xml), 100,
                                                              QStringLiteral("Autorizado o uso da NF-e"), v.protocolo)));
         },
         QString::fromUtf8("Cancelamento não confirmado\rA SEFAZ respondeu que a NFC-e %1 já tem um pedido de "
                           "cancelamento igual registrado (573 - Rejeição: Duplicidade de Evento), mas a consulta da "
                           "NFC-e %1 respondeu 100 - Autorizado o uso da NF-e: o cancelamento ainda não está confirmado, "
                           "e a NFC-e %1 segue autorizada. Nada foi gravado na venda; peça o cancelamento de novo mais "
                           "tarde (F11): o programa o confere pela consulta antes de gravar."),
         "venda 0, itens 0, saida 0, contas 1", 0},
        {"sem resposta", [&](const VendaGravada &) { sefaz.responderFechando(kConsulta); },
         QString::fromUtf8("Cancelamento não confirmado\rA SEFAZ respondeu que a NFC-e %1 já tem um pedido de "
                           "cancelamento igual registrado (573 - Rejeição: Duplicidade de Evento), mas a consulta da "
                           "NFC-e %1 não teve resposta: o cancelamento ainda não está confirmado"),
         "venda 0, itens 0, saida 0, contas 1", 0},
        // What the sale holds is not what that event cancels.
        {"cancelamento de outra autorização",
         [&](const VendaGravada &v) { cancelada(v, v.chave, QStringLiteral("135269999999999")); },
         QString::fromUtf8("Cancelamento não confirmado\rA consulta da NFC-e %1 traz um cancelamento registrado "
                           "(protocolo 135260000088888) de outra autorização (protocolo 135269999999999), não da "
                           "autorização gravada nesta venda (protocolo %2). Nada foi gravado na venda, e a NFC-e %1 "
                           "segue autorizada no programa"),
         "venda 0, itens 0, saida 0, contas 1", 0},
        {"cancelamento de outra chave", [&](const VendaGravada &v) { cancelada(v, OutraChave(v.chave), v.protocolo); },
         QString::fromUtf8("Cancelamento não confirmado\rA SEFAZ respondeu que a NFC-e %1 já tem um pedido de "
                           "cancelamento igual registrado (573 - Rejeição: Duplicidade de Evento), mas a consulta da "
                           "NFC-e %1 teve uma resposta que não pôde ser usada ("),
         "venda 0, itens 0, saida 0, contas 1", 0},
    };
    QList<int> vendas;
    for (int i = 0; i < int(std::size(casos)); ++i)
        vendas << VendaComFinanceiro();
    UsaAutoridadeLoopback();
    for (int i = 0; i < int(std::size(casos)); ++i) {
        const Caso &c = casos[i];
        SCOPED_TRACE(c.nome);
        const int venda = vendas[i];
        const VendaGravada v = LeVendaGravada(*base, venda);
        // RetEnvEvento fills in the late-cancellation reason, so the text is swapped for the
        // duplicate one, which the expected notices quote next to the 573.
        sefaz.responder(kEvento, RetEnvEvento(128, {{v.chave, 573}})
                                     .replace(QStringLiteral("Rejeicao: Prazo de Cancelamento Superior ao Previsto na "
                                                             "Legislacao"),
                                              QString::fromUtf8("Rejeição: Duplicidade de Evento")));
        // Has to come before Cancela, because the query is sent during the Enter key, as soon as
        // the 573 arrives.
        c.consulta(v);
        const int eventos = sefaz.quantidade(kEvento), consultas = sefaz.quantidade(kConsulta);
        const int impressosAntes = int(documentos.size());
        prompt.limpa();
        prompt.respondeSim(); // the open instalment goes with the sale
        Cancela(venda, kJustificativa);

        EXPECT_EQ(sefaz.quantidade(kEvento), eventos + 1);
        // A 573 leads to exactly one query, whatever it answers. Even the case whose connection is
        // closed is not tried a second time.
        EXPECT_EQ(sefaz.quantidade(kConsulta), consultas + 1);
        ASSERT_EQ(Atencoes().size(), 1) << Mensagens();
        // One arg() replaces every "%1", so the number fills all three places of the "autorizada"
        // text. Only the case of another authorization has a "%2", for the sale's own protocol;
        // calling arg() with no marker left would make Qt print a warning.
        const QString esperada = c.mensagem.contains(QStringLiteral("%2")) ? c.mensagem.arg(v.numero).arg(v.protocolo)
                                                                            : c.mensagem.arg(v.numero);
        EXPECT_TRUE(Atencoes()[0].startsWith(esperada)) << Mensagens();
        EXPECT_EQ(Estado(venda), c.estado);
        EXPECT_FALSE(tela->pnlCFCancelamento->isVisible());
        // Fatal on purpose of what follows: documentos.last() below is this case's print only if
        // the count grew as expected.
        ASSERT_EQ(int(documentos.size()), impressosAntes + c.impressos);
        // The columns and the printed text are examined only where a cancellation was written. For
        // the other cases the unchanged state and document count are enough.
        if (c.impressos == 0)
            continue;
        const auto coluna = [&](const char *col) {
            return Valor(QStringLiteral("SELECT %1 FROM VENDAS WHERE COD_VEN = %2").arg(QLatin1String(col)).arg(venda));
        };
        EXPECT_EQ(coluna("NFCE_PROT_CANCELAMENTO").toString(), registrado);
        EXPECT_EQ(coluna("NFCE_ID_CANCELAMENTO").toString(), "110111" + v.chave + "01");
        EXPECT_EQ(coluna("NFCE_MOTIVO_CANCELAMENTO").toString(), "venda desfeita pelo cliente");
        EXPECT_TRUE(coluna("NFCE_XML_CANCELAMENTO").toString().contains("<procEventoNFe"));
        EXPECT_TRUE(documentos.last().saida.visualizar);
        if (danfe_teste::ferramentasPDF()) {
            const QString texto = TextoDocumento(int(documentos.size()) - 1);
            EXPECT_TRUE(texto.contains(registrado)) << texto.toStdString();
            EXPECT_TRUE(texto.contains(QStringLiteral("venda desfeita pelo cliente"))) << texto.toStdString();
        }
    }
}

// Two stations cancel the same receipt at once: the other one's request is
// registered (this one gets 573 and the query finds it) and the other one
// writes it on the sale while this one waits for the authority, or while
// this one writes it (the sale's row held until the other commits). The
// cancellation is written and printed once, by the other station; this one
// says that it is there and writes nothing over it.
TEST_F(CancelamentoNFCe, OutraEstacaoGravaOMesmoCancelamentoNaEspera)
{
    const QString registrado = QStringLiteral("135260000088888");
    // DuranteOPedido has the other station write while the event request is being answered.
    // DuranteAGravacao has it take the row during the query, so that this station's own update
    // meets a locked row.
    enum class Quando { DuranteOPedido, DuranteAGravacao };
    struct Caso {
        const char *nome;
        Quando quando;
    };
    const Caso casos[] = {{"gravado enquanto esta espera a SEFAZ", Quando::DuranteOPedido},
                          {"gravado enquanto esta grava", Quando::DuranteAGravacao}};
    QList<int> vendas;
    for (int i = 0; i < int(std::size(casos)); ++i)
        vendas << VendaComFinanceiro();
    UsaAutoridadeLoopback();
    for (int i = 0; i < int(std::size(casos)); ++i) {
        const Caso &c = casos[i];
        SCOPED_TRACE(c.nome);
        const int venda = vendas[i];
        const VendaGravada v = LeVendaGravada(*base, venda);
        // Writes the sale's row alone, with a reason of its own, and leaves the items, the exit
        // and the instalment untouched. Those are the marks by which the end of the test tells
        // this write from the screen's.
        const QString outra = QStringLiteral("UPDATE VENDAS SET CANCELADA_VEN = 1, NFCE_PROT_CANCELAMENTO = '%1', "
                                             "NFCE_COD_EVENTO = '1', NFCE_MOTIVO_CANCELAMENTO = 'pela outra estacao' "
                                             "WHERE COD_VEN = %2")
                                  .arg(registrado)
                                  .arg(venda);
        // The other station's write, from its own connection: committed at
        // once, or held open until this station's write waits for the row.
        std::thread outraEstacao;
        // Signals that the other station's update has been executed and the row is taken, which
        // happens before its commit. A promise can be fulfilled only once, so each case has a new
        // one.
        std::promise<void> tomada;
        const auto grava = [&, outra](bool segura) {
            // `segura` is a parameter of grava, which returns while the thread is still running,
            // so the thread needs its own copy. What it takes by reference lives until the end of
            // the iteration, after the join.
            outraEstacao = std::thread([&, outra, segura] {
                auto conexao = base->connect();
                pdv::db::Transaction tr(conexao.get());
                pdv::db::Query q(conexao.get(), &tr);
                q.setSQL(outra);
                q.execSQL();
                tomada.set_value();
                if (segura) {
                    auto monitor = base->connect();
                    QElapsedTimer relogio;
                    relogio.start();
                    // The wait is bounded at thirty seconds: if no waiting update is ever seen,
                    // the row is still committed and the test goes on instead of hanging.
                    while (relogio.elapsed() < 30000) {
                        // Firebird's monitoring tables give one fixed picture for a whole
                        // transaction, so every look needs a new one. A single transaction around
                        // the loop would repeat its first answer until the time ran out.
                        pdv::db::Transaction tm(monitor.get());
                        tm.setReadOnly(true);
                        pdv::db::Query m(monitor.get(), &tm);
                        // Looks for a running statement that starts with this exact text. The
                        // other station's own update starts the same way but has finished
                        // executing, so it is not active. The text has to match the update the
                        // program sends: if that one is reworded, the row is held for the full
                        // thirty seconds.
                        m.setSQL(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                                                "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SQL_TEXT STARTING "
                                                "WITH 'UPDATE VENDAS SET CANCELADA_VEN'"));
                        m.open();
                        const bool esperando = m.field(0).asInteger() > 0;
                        m.close();
                        tm.commit();
                        if (esperando)
                            break;
                        std::this_thread::yield();
                    }
                }
                // Releases the row. In the held case this station's update has been waiting on it
                // and only now learns that the sale is already cancelled.
                tr.commit();
            });
            // Keeps the authority's answer back until the row is taken, so the screen cannot get
            // ahead of the other station. grava may run only once per case: neither the future nor
            // the running thread can be replaced.
            tomada.get_future().wait();
        };
        // Both handlers are registered again in each case because they refer to that iteration's
        // sale, thread and promise. Only the one that matches `quando` starts the other station;
        // the other just answers.
        sefaz.responderCom(kEvento, [&](const TestSefaz::Requisicao &) {
            if (c.quando == Quando::DuranteOPedido)
                grava(false);
            return RetEnvEvento(128, {{v.chave, 573}});
        });
        sefaz.responderCom(kConsulta, [&](const TestSefaz::Requisicao &) {
            if (c.quando == Quando::DuranteAGravacao)
                grava(true);
            return RetConsSitNFe(101, QStringLiteral("Cancelamento de NF-e homologado"), v.chave,
                                 ProtNFe(v.chave, AutoridadeTeste::Digest(v.xml), 100,
                                         QStringLiteral("Autorizado o uso da NF-e"), v.protocolo) +
                                     ProcEventoDoTipo(v.chave, QStringLiteral("110111"),
                                                      QStringLiteral("<descEvento>Cancelamento</descEvento><nProt>%1"
                                                                     "</nProt><xJust>venda desfeita pelo cliente</xJust>")
                                                          .arg(v.protocolo),
                                                      registrado));
        });
        const int impressosAntes = int(documentos.size());
        prompt.limpa();
        prompt.respondeSim();
        Cancela(venda, kJustificativa);
        // If the authority was never asked, no thread was started and there is nothing to join.
        // Otherwise the join must come before the database is read, and before the thread object
        // is destroyed, since destroying one still joinable ends the process.
        if (outraEstacao.joinable())
            outraEstacao.join();

        // The same notice in both cases: whether the other write was found before or during this
        // station's own, the operator is told the protocol already on the sale.
        EXPECT_EQ(Atencoes(), QStringList{QString::fromUtf8("NFC-e já cancelada\rO cancelamento da NFC-e %1 já estava "
                                                            "gravado na venda (protocolo %2), por outra estação ou por "
                                                            "um pedido anterior: nada foi gravado nem impresso de novo.")
                                              .arg(v.numero)
                                              .arg(registrado)});
        // Only what the other station wrote.
        EXPECT_EQ(Estado(venda), "venda 1, itens 0, saida 0, contas 1");
        EXPECT_EQ(Valor(QStringLiteral("SELECT NFCE_MOTIVO_CANCELAMENTO FROM VENDAS WHERE COD_VEN = %1").arg(venda))
                      .toString(),
                  "pela outra estacao");
        EXPECT_EQ(int(documentos.size()), impressosAntes);
        EXPECT_FALSE(tela->pnlCFCancelamento->isVisible());
    }
}

TEST_F(CancelamentoNFCe, SoAutorizadaPodeSerCancelada)
{
    // These do not go through Cancela, which requires the panel to open. Here F11 must stop at the
    // notice, with a different text for each of the two situations.
    const int contingencia = VendaContingencia();
    const int semResposta = VendaSemResposta();
    AbreTela();
    MostraTudo();
    struct Caso {
        int venda;
        const char *mensagem;
    };
    for (const Caso &c : {Caso{contingencia, "NFCe em CONTINGENCIA\rNão pode ser cancelada!"},
                          Caso{semResposta, "NFCe não autorizada\rNão pode ser cancelada!"}}) {
        prompt.limpa();
        ASSERT_TRUE(Seleciona(c.venda));
        Tecla(Qt::Key_F11);
        EXPECT_EQ(Atencoes(), QStringList{QString::fromUtf8(c.mensagem)});
        EXPECT_FALSE(tela->pnlCFCancelamento->isVisible());
    }
}

TEST_F(CancelamentoNFCe, InutilizacaoGravaEMarcaSoAVendaDestaEmpresa)
{
    // The markers are not in the order of the arguments: the number is %5 and goes to NFCE_NUM,
    // the series is %4 and goes to NFCE_SERIE. insere(9204, 1, "H", 2, 50) is therefore number 50
    // of series 2.
    const auto insere = [this](int codigo, int empresa, const char *ambiente, int serie, int numero) {
        Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, DATA_VEN, COD_EMP, COD_CAI, NFCE_NUM, NFCE_SERIE, "
                               "NFCE_AMBIENTE, INUTILIZADA, STATUS_FISCAL) VALUES (%1, '2026-03-10', %2, 1, %5, %4, "
                               "'%3', 'N', 0)")
                    .arg(codigo)
                    .arg(empresa)
                    .arg(QLatin1String(ambiente))
                    .arg(serie)
                    .arg(numero));
    };
    // The sale to be voided. Each of the next three differs from it in one field only, company,
    // environment or series, so a mark on any of them shows which condition is missing from the
    // update.
    insere(9201, 1, "H", 1, 50);
    insere(9202, 2, "H", 1, 50); // another company's receipt of the same number
    insere(9203, 1, "P", 1, 50); // the production environment's
    insere(9204, 1, "H", 2, 50); // another series
    insere(9205, 1, "H", 1, 51);
    sefaz.responderCom(kInutilizacao, [](const TestSefaz::Requisicao &r) {
        // The answer is built from the request received, so it can only be registered as a
        // function and not as a fixed text.
        return RetInutNFe(102, QStringLiteral("Inutilizacao de numero homologado"), r.mensagem);
    });

    AbreTela();
    MostraTudo();
    ASSERT_TRUE(Seleciona(9201));
    Tecla(Qt::Key_F12);
    ASSERT_TRUE(tela->pnlCFInutilizacao->isVisible()) << Mensagens();
    EXPECT_EQ(tela->edtInuModelo->text(), "65");
    EXPECT_EQ(tela->edtInuSerie->text(), "1");
    EXPECT_EQ(tela->edtInuAno->text(), "2026");
    // The first and last numbers are both the selected sale's, so the range voided is that single
    // number, and the first one cannot be edited.
    EXPECT_EQ(tela->edtInuInicial->text(), "50");
    EXPECT_EQ(tela->edtInuFinal->text(), "50");
    EXPECT_TRUE(tela->edtInuInicial->isReadOnly());
    EXPECT_EQ(tela->focusWidget(), tela->edtInuJustificativa);
    const QString justificativa = QStringLiteral("Numero pulado por falha no sistema");
    QTest::keyClicks(tela->edtInuJustificativa, justificativa);
    QTest::keyClick(tela->edtInuJustificativa, Qt::Key_Return);

    const TestSefaz::Requisicao pedido = sefaz.ultima(kInutilizacao);
    EXPECT_TRUE(pedido.erro.isEmpty()) << pedido.erro.toStdString();
    // The year goes out with two digits, "26", while the panel shows "2026" and the table stores
    // "2026" as well.
    for (const QString &trecho : {QStringLiteral("<ano>26</ano>"), QStringLiteral("<mod>65</mod>"),
                                  QStringLiteral("<serie>1</serie>"), QStringLiteral("<nNFIni>50</nNFIni>"),
                                  QStringLiteral("<nNFFin>50</nNFFin>"), "<xJust>" + justificativa + "</xJust>"})
        EXPECT_TRUE(pedido.mensagem.contains(trecho)) << trecho.toStdString();

    // Read through a connection of its own, which sees only what the screen has committed.
    auto c = base->connect();
    pdv::db::Transaction tr(c.get());
    pdv::db::Query q(c.get(), &tr);
    q.setSQL(QStringLiteral("SELECT COD_INU, COD_USU, COD_EMP, DATA_HORA, ANO, SERIE, NUMERO_INICIAL, NUMERO_FINAL, "
                            "MODELO, JUSTIFICATIVA, MOTIVO, PROTOCOLO, RESPOSTA FROM INUTILIZACOES"));
    q.open();
    // Without a WHERE, so exactly one voiding may exist in the table. The assertion also guards
    // the field reads below, which need a row.
    ASSERT_EQ(q.recordCount(), 1) << Mensagens();
    EXPECT_GT(q.fieldByName("COD_INU").asInteger(), 0);
    EXPECT_EQ(q.fieldByName("COD_USU").asInteger(), 1);
    EXPECT_EQ(q.fieldByName("COD_EMP").asInteger(), 1);
    EXPECT_TRUE(q.fieldByName("DATA_HORA").asDateTime().isValid());
    EXPECT_EQ(q.fieldByName("ANO").asString(), "2026");
    EXPECT_EQ(q.fieldByName("SERIE").asString(), "1");
    EXPECT_EQ(q.fieldByName("NUMERO_INICIAL").asInteger(), 50);
    EXPECT_EQ(q.fieldByName("NUMERO_FINAL").asInteger(), 50);
    EXPECT_EQ(q.fieldByName("MODELO").asString(), "65");
    EXPECT_EQ(q.fieldByName("JUSTIFICATIVA").asString(), justificativa);
    EXPECT_EQ(q.fieldByName("MOTIVO").asString(), "Inutilizacao de numero homologado");
    EXPECT_EQ(q.fieldByName("PROTOCOLO").asString(), "135260000077777");
    EXPECT_TRUE(q.fieldByName("RESPOSTA").asString().contains("<retInutNFe")) << q.fieldByName("RESPOSTA").asString().toStdString();
    tr.commit();

    QStringList marcadas;
    for (int codigo : {9201, 9202, 9203, 9204, 9205})
        marcadas << Valor(QStringLiteral("SELECT INUTILIZADA FROM VENDAS WHERE COD_VEN = %1").arg(codigo)).toString();
    // The marks follow the order of the codes in the loop: only 9201 is "S". The last "N" belongs
    // to number 51, outside the range, which the refusal below goes on to use.
    EXPECT_EQ(marcadas, (QStringList{"S", "N", "N", "N", "N"}));
    EXPECT_EQ(Atencoes(), QStringList{QString::fromUtf8("Numeração inutilizada\rProtocolo: 135260000077777")});
    EXPECT_FALSE(tela->pnlCFInutilizacao->isVisible());
    // Yellow for a voided number, where a cancelled sale is shown in red.
    EXPECT_EQ(tela->CorLinha(Linha(9201)), QColor(255, 255, 0));

    // Refused by the authority: told, and nothing is written.
    sefaz.responderCom(kInutilizacao, [](const TestSefaz::Requisicao &r) {
        return RetInutNFe(241, QString::fromUtf8("Rejeição: Um número da faixa já foi utilizado"), r.mensagem);
    });
    prompt.limpa();
    ASSERT_TRUE(Seleciona(9205));
    Tecla(Qt::Key_F12);
    QTest::keyClicks(tela->edtInuJustificativa, justificativa);
    QTest::keyClick(tela->edtInuJustificativa, Qt::Key_Return);
    ASSERT_EQ(Atencoes().size(), 1);
    EXPECT_TRUE(Atencoes()[0].startsWith(QString::fromUtf8("Inutilização não realizada\r"))) << Mensagens();
    EXPECT_TRUE(Atencoes()[0].contains(QString::fromUtf8("Um número da faixa já foi utilizado"))) << Mensagens();
    // Still the one row of the accepted voiding: a refusal leaves no record in the table and no
    // mark on the sale.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM INUTILIZACOES").toInt(), 1);
    EXPECT_EQ(Valor("SELECT INUTILIZADA FROM VENDAS WHERE COD_VEN = 9205").toString(), "N");

    // A short justification is refused before anything is sent.
    prompt.limpa();
    // The sale 9205 is still selected from the refused attempt and was not marked, so F12 can open
    // its panel again.
    Tecla(Qt::Key_F12);
    QTest::keyClicks(tela->edtInuJustificativa, QStringLiteral("curta"));
    QTest::keyClick(tela->edtInuJustificativa, Qt::Key_Return);
    EXPECT_EQ(Atencoes(), QStringList{QString::fromUtf8("Justificativa informada inválida.\r Quantidade mínima 15 caracteres")});
    EXPECT_TRUE(tela->pnlCFInutilizacao->isVisible());
    // The accepted and the refused requests are the only two sent; the five characters of "curta"
    // were stopped on the screen.
    EXPECT_EQ(sefaz.quantidade(kInutilizacao), 2);
}

// The voiding's request waits off the screen's thread, its countdown said
// on the status window: the screen goes on being served while the
// authority takes two seconds to answer (it was served nothing until the
// answer came), and the answer is recorded as before.
TEST_F(CancelamentoNFCe, InutilizacaoEsperaAAutoridadeSemTravarATela)
{
    Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, DATA_VEN, COD_EMP, COD_CAI, NFCE_NUM, NFCE_SERIE, "
                           "NFCE_AMBIENTE, INUTILIZADA, STATUS_FISCAL) VALUES (9301, '2026-03-10', 1, 1, 60, 1, 'H', "
                           "'N', 0)"));
    sefaz.responderCom(kInutilizacao, [](const TestSefaz::Requisicao &r) {
        // The delay is on the authority's side, long enough for some twenty ticks of a 100 ms
        // timer if the screen stays alive.
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        return RetInutNFe(102, QStringLiteral("Inutilizacao de numero homologado"), r.mensagem);
    });
    AbreTela();
    MostraTudo();
    ASSERT_TRUE(Seleciona(9301));
    Tecla(Qt::Key_F12);
    ASSERT_TRUE(tela->pnlCFInutilizacao->isVisible()) << Mensagens();
    QTest::keyClicks(tela->edtInuJustificativa, QStringLiteral("Numero pulado por falha no sistema"));
    int batidas = 0;
    bool esperando = false;
    QTimer relogio;
    // The timer belongs to the screen's thread, so it fires only if events are processed while the
    // Enter key is being handled. `esperando` keeps its value once true, because ticks after the
    // wait would find it over.
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        ++batidas;
        esperando = esperando || EsperaEmCurso();
    });
    relogio.start(100);
    QTest::keyClick(tela->edtInuJustificativa, Qt::Key_Return);
    // Stopped as soon as the key returns, before events run again, so every tick counted happened
    // during the wait. A blocked screen would give zero.
    relogio.stop();
    EXPECT_TRUE(esperando);
    // Five is well under the twenty or so that two seconds allow, which leaves room for a slow
    // machine without accepting a frozen screen.
    EXPECT_GE(batidas, 5);
    EXPECT_EQ(Atencoes(), QStringList{QString::fromUtf8("Numeração inutilizada\rProtocolo: 135260000077777")});
    EXPECT_EQ(Valor("SELECT INUTILIZADA FROM VENDAS WHERE COD_VEN = 9301").toString(), "S");
}
