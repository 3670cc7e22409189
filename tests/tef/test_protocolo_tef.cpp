// The file exchange against the simulated TEF manager: sale, refusal, a
// manager that is not running, answers written slowly or left over from an
// earlier request, the undo of a closing, the administrative menu.
#include "apoio_tef.h"

#include <QElapsedTimer>
#include <QTimer>

using namespace tef_teste;
using tef::EstadoTef;
using tef::TransacaoTef;
using tef::TTefDiscado;

namespace {

// Fresh folders, environment and client for each test. The simulator starts only when a test calls
// Simulador(), so a test that never does is the case of a manager that is not running. Members are
// destroyed in reverse order: the simulator and the client go first, while the folders and the
// environment they were given still exist.
class Protocolo : public ::testing::Test {
protected:
    void SetUp() override
    {
        tef = std::make_unique<TTefDiscado>(amb, pastas.local(), ConfiguracaoRapida());
        // Both folder fields are set with a closing slash, while the paths from pastas carry none,
        // which is why Local() and Resp() add their own.
        tef->sPastaRequisicaoTef = pastas.req() + QLatin1Char('/');
        tef->sPastaRespostaTef = pastas.resp() + QLatin1Char('/');
    }
    // A second call replaces the running simulator, so a reference from an earlier call must not
    // be kept.
    SimuladorTef &Simulador(SimuladorTef::Opcoes o)
    {
        sim = std::make_unique<SimuladorTef>(o);
        sim->inicia();
        return *sim;
    }
    SimuladorTef &Simulador(SimuladorTef::Modo modo = SimuladorTef::Modo::Aprova)
    {
        return Simulador(pastas.opcoes(modo));
    }
    QString Local(const QString &n) const { return pastas.local() + QLatin1Char('/') + n; }
    QString Resp(const QString &n) const { return pastas.resp() + QLatin1Char('/') + n; }
    // Returns 1 for an approved sale, -1 for a refused one and 0 when no answer was had. The value
    // is a string of digits in cents, "3000" being 30,00. The moment is moved by n seconds because
    // the request's identification comes from the time of day: sales 1, 2 and 3 sent within the
    // same second still get different identifications.
    int Venda(int n, const QString &valor, TransacaoTef *t = nullptr)
    {
        QString rede, nsu, aut, tipo;
        return tef->TefRequisitaVenda(QStringLiteral("77"), valor, n, QDateTime::currentDateTime().addSecs(n), rede,
                                      nsu, aut, tipo, t);
    }

    PastasTef pastas;
    AmbienteTeste amb;
    std::unique_ptr<TTefDiscado> tef;
    std::unique_ptr<SimuladorTef> sim;
};

} // namespace

TEST_F(Protocolo, ApprovedSaleLeavesItsReceiptItsAnswerAndThePendingMarker)
{
    Simulador();
    QString rede, nsu, aut, tipo;
    TransacaoTef t;
    // A fixed time of day makes the identification predictable: 10:20:30 must reach the manager as
    // "102030" in field 1.
    const QDateTime momento(QDate::currentDate(), QTime(10, 20, 30));
    ASSERT_EQ(tef->TefRequisitaVenda(QStringLiteral("77"), QStringLiteral("1234"), 1, momento, rede, nsu, aut, tipo, &t), 1)
        << amb.mensagens.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rede, "1");
    EXPECT_EQ(tipo, "00001");
    EXPECT_FALSE(nsu.isEmpty());
    EXPECT_EQ(aut, "AUT" + nsu);
    EXPECT_EQ(t.estado, EstadoTef::Aprovada);

    const auto req = sim->requisicoes().at(0);
    EXPECT_EQ(req.operacao, "CRT");
    EXPECT_EQ(req.campos.value(1), "102030");
    EXPECT_EQ(req.campos.value(2), "77");
    EXPECT_EQ(req.campos.value(3), "1234");

    // Three receipt lines and a closing empty one, each ended by CR LF. The 1 in the file name is
    // the n of the sale, as it is in INTPOS1.001.
    EXPECT_EQ(LeArquivo(Local("IMPRIME1.TXT")),
              QByteArray("COMPROVANTE DE VENDA\r\nNSU " + nsu.toLatin1() + " VALOR 1234\r\nLINHA 3\r\n\r\n"));
    // The marker holds the n of the sale that still waits for its confirmation or undo.
    EXPECT_EQ(LeArquivo(Local("PENDENTE.TXT")), QByteArray("1\r\n"));
    EXPECT_EQ(Arquivos(pastas.resp()), QStringList{"INTPOS1.001"});
    EXPECT_TRUE(Arquivos(pastas.req()).isEmpty());
    EXPECT_FALSE(QFile::exists(Local("INTPOS.001")));
    EXPECT_EQ(amb.mensagens.last(), "TRANSACAO APROVADA");
    // The whole list is compared, so the texts, their order and their number are all fixed: one
    // more record written during a sale fails here.
    const QString prefixo = QStringLiteral("100320260930") + QString(14, QLatin1Char(' '));
    EXPECT_EQ(amb.registros, (QStringList{prefixo + "TEF - untTef - Retorno: 0", prefixo + "TEF - untTef - TRANSAÇÃO AUTORIZADA",
                                          prefixo + "TEF - untTef - Linhas Para Imprimir"}));
}

TEST_F(Protocolo, RefusedSaleShowsTheManagersMessageAndLeavesNothing)
{
    Simulador(SimuladorTef::Modo::Recusa);
    // A refusal is -1, kept apart from the 0 of a manager that does not answer. As the local
    // folder ends empty, neither a receipt nor a pending marker is left for a card that was not
    // charged.
    EXPECT_EQ(Venda(1, QStringLiteral("500")), -1);
    EXPECT_EQ(amb.mensagens.last(), "TRANSACAO NEGADA");
    EXPECT_TRUE(Arquivos(pastas.resp()).isEmpty());
    EXPECT_TRUE(Arquivos(pastas.req()).isEmpty());
    EXPECT_TRUE(Arquivos(pastas.local()).isEmpty());
}

TEST_F(Protocolo, AManagerNotRunningEndsWithinTheBoundAndTheScreenKeepsWorking)
{
    struct Caso {
        const char *nome;
        // How many pauses of pausaMs the operation waits before it gives up. The time bounds below
        // are worked out from it.
        int tentativas;
        std::function<int()> operacao;
    };
    const int pausa = tef->Configuracao().pausaMs;
    const Caso casos[] = {
        {"venda", 10, [&] { return Venda(1, QStringLiteral("100")); }},
        {"administrativo", 7, [&] { return tef->TefAdministrativo(0, QDateTime::currentDateTime()); }},
    };
    for (const Caso &c : casos) {
        // Emptied for each case, so that the last message checked below cannot be the one left by
        // the case before.
        amb.mensagens.clear();
        // The event loop runs during the wait: a timer of the screen fires.
        RelogioDaTela relogio;
        EXPECT_EQ(c.operacao(), 0) << c.nome;
        const qint64 ms = relogio.ms();
        const int tiques = relogio.tiques;
        // The lower bound proves that all the attempts were made; the 3000 ms above it leave room
        // for a slow machine.
        EXPECT_GE(ms, c.tentativas * pausa) << c.nome;
        EXPECT_LT(ms, c.tentativas * pausa + 3000) << c.nome;
        // Counts the wait in steps of 20 ms and asks for more than half of them. With a pause of
        // 100 ms, 10 attempts last 1000 ms, or 50 steps, so more than 25 ticks are needed. A wait
        // that blocked the event loop would give almost none.
        EXPECT_GT(tiques, c.tentativas * pausa / 20 / 2) << c.nome;
        EXPECT_EQ(amb.mensagens.last(), tef::MSG_GERENCIADOR_INATIVO) << c.nome;
        // The request is taken back, so a manager started later does not act on it.
        EXPECT_TRUE(Arquivos(pastas.req()).isEmpty()) << c.nome;
    }
}

TEST_F(Protocolo, AnAnswerThatCannotBeReadIsRefusedAndItsCardUndoneAtOnce)
{
    Simulador(SimuladorTef::Modo::RespostaIlegivel);
    QElapsedTimer relogio;
    relogio.start();
    TransacaoTef t;
    EXPECT_EQ(Venda(1, QStringLiteral("700"), &t), -1);
    // Refused on sight, not after the answer's whole time limit.
    EXPECT_LT(relogio.elapsed(), tef->Configuracao().limiteRespostaMs);
    EXPECT_EQ(t.estado, EstadoTef::Recusada);
    EXPECT_TRUE(t.nsu().isEmpty());
    // Only the start and the end of the message are compared, because the line number between them
    // depends on the answer the simulator writes.
    EXPECT_TRUE(amb.mensagens.last().startsWith("Resposta do Gerenciador Padrão ilegível (linha "))
        << amb.mensagens.last().toStdString();
    EXPECT_TRUE(amb.mensagens.last().endsWith("A transação foi desfeita."));
    // The manager had approved it: undone, so the customer is not charged.
    ASSERT_EQ(sim->transacoes().size(), 1);
    EXPECT_EQ(sim->transacoes().at(0).estado, SimuladorTef::Estado::Desfeita);
    EXPECT_TRUE(Arquivos(pastas.resp()).isEmpty());
    EXPECT_TRUE(Arquivos(pastas.req()).isEmpty());
    EXPECT_TRUE(Arquivos(pastas.local()).isEmpty());
}

TEST_F(Protocolo, AnAnswerIsTakenOnlyWholeAndForItsOwnRequest)
{
    auto o = pastas.opcoes(SimuladorTef::Modo::Lento);
    // The delay leaves the older answer below alone in the folder for a while, and writing in
    // parts then shows the client an unfinished file. Both must be waited out.
    o.demoraMs = 600;
    o.escritaEmPartes = true;
    SimuladorTef &s = Simulador(o);
    // Before its answer the manager still shows an older one.
    s.aoReceber([this](const SimuladorTef::Requisicao &) {
        QFile f(Resp("INTPOS.001"));
        if (f.open(QIODevice::WriteOnly))
            f.write("000-000 = CRT\r\n001-000 = 000001\r\n009-000 = 0\r\n012-000 = 999\r\n999-999 = 0\r\n");
    });
    TransacaoTef t;
    ASSERT_EQ(Venda(1, QStringLiteral("250"), &t), 1);
    EXPECT_NE(t.nsu(), "999");
    EXPECT_EQ(t.nsu(), sim->transacoes().at(0).nsu);
    // Three receipt lines and the closing empty one. An answer read before its last part was
    // written could give fewer.
    EXPECT_EQ(tef::LinhasComprovante(LeArquivo(Local("IMPRIME1.TXT"))).size(), 4);
}

TEST_F(Protocolo, ApprovalWithoutReceiptLinesIsStillAnApproval)
{
    auto o = pastas.opcoes();
    o.linhasComprovante = 0;
    Simulador(o);
    TransacaoTef t;
    EXPECT_EQ(Venda(1, QStringLiteral("100"), &t), 1);
    // With no lines there is no receipt file, but the pending marker must still be written: the
    // card is approved and waits for its confirmation like any other.
    EXPECT_FALSE(QFile::exists(Local("IMPRIME1.TXT")));
    EXPECT_TRUE(QFile::exists(Local("PENDENTE.TXT")));
    EXPECT_TRUE(tef->TefConfirma(t));
    EXPECT_EQ(sim->transacoes().at(0).estado, SimuladorTef::Estado::Confirmada);
}

TEST_F(Protocolo, UndoingAClosingOfThreeCardsCancelsTheConfirmedOnes)
{
    Simulador();
    QList<TransacaoTef> t(3);
    for (int n = 1; n <= 3; ++n)
        ASSERT_EQ(Venda(n, QString::number(1000 * n), &t[n - 1]), 1);
    // Cards 1 and 2 are confirmed and card 3 stays only approved, so the closing holds both kinds
    // of undo.
    for (int n = 0; n < 2; ++n) {
        ASSERT_TRUE(tef->TefConfirma(t[n]));
        // Set by hand because DesfazTransacoes goes by the state: a confirmed card needs a
        // cancellation, while an approved one is just not confirmed.
        t[n].estado = EstadoTef::Confirmada;
    }
    ASSERT_TRUE(tef->DesfazTransacoes(t));

    const QString n1 = t[0].nsu(), n2 = t[1].nsu(), n3 = t[2].nsu();
    // The first five entries are the three sales and the two confirmations. The card still pending
    // is undone first, with a single NCN; each confirmed one then takes a CNC, and a CNF that
    // confirms the cancellation itself.
    EXPECT_EQ(sim->sequencia().mid(5), (QStringList{"NCN " + n3, "CNC " + n1, "CNF " + n1, "CNC " + n2, "CNF " + n2}));
    // The cancellation names the transaction by its NSU.
    const auto cnc = sim->requisicoes().at(6);
    EXPECT_EQ(cnc.campos.value(1), n1);
    EXPECT_EQ(cnc.campos.value(3), "1000");
    EXPECT_FALSE(cnc.campos.value(22).isEmpty());
    EXPECT_EQ(t[0].estado, EstadoTef::Cancelada);
    EXPECT_EQ(t[2].estado, EstadoTef::Desfeita);
    const auto ledger = sim->transacoes();
    EXPECT_EQ(ledger.at(0).estado, SimuladorTef::Estado::Cancelada);
    EXPECT_EQ(ledger.at(1).estado, SimuladorTef::Estado::Cancelada);
    EXPECT_EQ(ledger.at(2).estado, SimuladorTef::Estado::Desfeita);

    // One box for each card, in the order of the undo, so card 3 comes first. The value "3000" is
    // shown as 30,00.
    ASSERT_EQ(amb.caixas.size(), 3);
    EXPECT_EQ(amb.caixas.at(0), "Cancelada a Transação\r\rVenda: 77\rRede: 1\rDoc Nº: " + n3 + "\rValor: 30,00");
    EXPECT_EQ(amb.caixas.at(1), "Cancelada a Transação\r\rVenda: 77\rRede: 1\rDoc Nº: " + n1 + "\rValor: 10,00");
    // Two cancellation receipts, each in two copies split by five line ends.
    ASSERT_EQ(amb.impressos.size(), 2);
    const QStringList &r = amb.impressos.at(0);
    EXPECT_EQ(r.first(), "COMPROVANTE DE CANCELAMENTO");
    EXPECT_EQ(r.count(QStringLiteral("\r\n\r\n\r\n\r\n\r\n")), 1);
    EXPECT_EQ(r.count(QStringLiteral("COMPROVANTE DE CANCELAMENTO")), 2);
    EXPECT_TRUE(amb.mensagens.contains(tef::TextoDestaque(1))) << amb.mensagens.join(QLatin1Char('|')).toStdString();

    EXPECT_TRUE(Arquivos(pastas.resp()).isEmpty());
    EXPECT_TRUE(Arquivos(pastas.req()).isEmpty());
    EXPECT_TRUE(Arquivos(pastas.local()).isEmpty());
}

TEST_F(Protocolo, ACancellationTheManagerRefusesIsNeverToldAsDone)
{
    Simulador();
    // Built by hand and never sold, so the manager knows no NSU 424242 and has to refuse the
    // cancellation.
    TransacaoTef t;
    t.n = 1;
    t.pastaRequisicao = tef->sPastaRequisicaoTef;
    t.pastaResposta = tef->sPastaRespostaTef;
    t.campos = {{tef::REDE, "1"}, {tef::NSU, "424242"}, {tef::VALOR, "990"}};
    t.estado = EstadoTef::Confirmada;
    QList<TransacaoTef> lista{t};
    // True does not mean that the card was cancelled. The outcome is in the state of each item and
    // in the box shown, so a caller must look there.
    EXPECT_TRUE(tef->DesfazTransacoes(lista));
    EXPECT_EQ(lista.at(0).estado, EstadoTef::CancelamentoRecusado);
    ASSERT_EQ(amb.caixas.size(), 1);
    EXPECT_TRUE(amb.caixas.at(0).startsWith("A transação NÃO foi cancelada"));
    EXPECT_TRUE(amb.caixas.at(0).contains("TRANSACAO NAO ENCONTRADA"));
    // A refused cancellation leaves nothing to confirm, so no CNF may follow it.
    EXPECT_FALSE(sim->sequencia().contains("CNF 424242"));
}

TEST_F(Protocolo, AdministrativeMenuPrintsConfirmsAndCleansUp)
{
    Simulador();
    TransacaoTef t;
    // The administrative operation uses n = 0. Its answer is kept as INTPOS0.001, but its receipt
    // is IMPRIME.TXT, without a number.
    ASSERT_EQ(tef->TefAdministrativo(0, QDateTime::currentDateTime(), &t), 1);
    EXPECT_TRUE(QFile::exists(Resp("INTPOS0.001")));
    EXPECT_TRUE(QFile::exists(Local("IMPRIME.TXT")));
    EXPECT_EQ(tef->TefImprimeTransacao(0, tef->sPastaRespostaTef), 1);
    ASSERT_EQ(amb.impressos.size(), 1);
    EXPECT_EQ(amb.impressos.at(0).first(), "OPERACAO ADMINISTRATIVA");
    // The confirmation of n = 0 reads the administrative answer left in place.
    QFile::remove(Resp("INTPOS0.001"));
    ASSERT_TRUE(QFile::exists(Resp("INTPOS.001")));
    EXPECT_TRUE(tef->TefConfirma(0));
    EXPECT_EQ(sim->transacoes().at(0).estado, SimuladorTef::Estado::Confirmada);
    // Comes after the confirmation, which still needs the answer that this call deletes.
    tef->LimpaArquivosAdministrativo();
    EXPECT_TRUE(Arquivos(pastas.resp()).isEmpty());
    EXPECT_TRUE(Arquivos(pastas.local()).isEmpty());
}

// The manager took the request (its status file came) but its answer never
// came or never became whole within the bound: the card may be approved at
// the manager, so it is undone at once by the request's identification.
TEST_F(Protocolo, ARequestTakenButNeverAnsweredIsUndoneByItsIdentification)
{
    auto c = ConfiguracaoRapida();
    // Shortened because each of the two modes waits out the whole limit.
    c.limiteRespostaMs = 600;
    for (const auto modo : {SimuladorTef::Modo::SemResposta, SimuladorTef::Modo::RespostaIncompleta}) {
        SCOPED_TRACE(int(modo));
        // Each mode gets its own folders, environment, client and simulator, so the counts of
        // transactions and requests below start from zero. The fixture's own client is not used
        // here.
        PastasTef p;
        AmbienteTeste a;
        TTefDiscado t(a, p.local(), c);
        t.sPastaRequisicaoTef = p.req() + QLatin1Char('/');
        t.sPastaRespostaTef = p.resp() + QLatin1Char('/');
        SimuladorTef s(p.opcoes(modo));
        s.inicia();
        TransacaoTef tr;
        QString rede, nsu, aut, tipo;
        EXPECT_EQ(t.TefRequisitaVenda(QStringLiteral("77"), QStringLiteral("300"), 1, QDateTime::currentDateTime(),
                                      rede, nsu, aut, tipo, &tr),
                  0);
        EXPECT_EQ(tr.estado, EstadoTef::Desfeita);
        EXPECT_EQ(a.mensagens.last(), tef::MSG_SEM_RESPOSTA + tef::MSG_DESFEITA);
        ASSERT_EQ(s.transacoes().size(), 1);
        EXPECT_EQ(s.transacoes().at(0).estado, SimuladorTef::Estado::Desfeita);
        // Exactly the sale and its undo. No NSU ever arrived, so the NCN can name the sale only by
        // the identification sent with it.
        ASSERT_EQ(s.requisicoes().size(), 2);
        EXPECT_EQ(s.requisicoes().at(1).operacao, "NCN");
        EXPECT_EQ(s.requisicoes().at(1).campos.value(tef::IDENTIFICACAO), tr.identificacao());
        EXPECT_TRUE(Arquivos(p.req()).isEmpty());
        EXPECT_TRUE(Arquivos(p.resp()).isEmpty());
        EXPECT_TRUE(Arquivos(p.local()).isEmpty());
    }
}

// The undo is not acknowledged either (the manager is still busy with the
// customer): the card stays pending. Its approval, written late, is read
// before anything else touches the response folder and lends its NSU to
// the undo.
TEST_F(Protocolo, ALateApprovalIsReadAndUndoneNeverDeletedUnread)
{
    auto c = ConfiguracaoRapida();
    c.limiteRespostaMs = 500;
    // The shorter limit goes in through the constructor, so the client is built again and its
    // folders have to be set again.
    tef = std::make_unique<TTefDiscado>(amb, pastas.local(), c);
    tef->sPastaRequisicaoTef = pastas.req() + QLatin1Char('/');
    tef->sPastaRespostaTef = pastas.resp() + QLatin1Char('/');
    auto o = pastas.opcoes(SimuladorTef::Modo::Lento);
    // Five times the answer limit, so the sale gives up, and its undo goes unacknowledged, while
    // the manager is still busy.
    o.demoraMs = 2500;
    Simulador(o);
    TransacaoTef t;
    EXPECT_EQ(Venda(1, QStringLiteral("300"), &t), 0);
    EXPECT_EQ(t.estado, EstadoTef::Solicitada);
    EXPECT_EQ(amb.mensagens.last(), tef::MSG_SEM_RESPOSTA + tef::MSG_NAO_DESFEITA);
    // The unacknowledged undo is taken back from the folder. That is why the sequence at the end
    // shows one NCN only, the later one with the NSU.
    EXPECT_TRUE(Arquivos(pastas.req()).isEmpty());

    // The approval arrives after the program gave up waiting.
    QElapsedTimer relogio;
    relogio.start();
    while (!QFile::exists(Resp("INTPOS.001")) && relogio.elapsed() < 10000)
        PausaSemTravar(20);
    // The file can exist before its writing has ended, so a little more time is given before it is
    // read.
    PausaSemTravar(200);
    ASSERT_EQ(sim->transacoes().size(), 1);
    const QString nsu = sim->transacoes().at(0).nsu;
    EXPECT_EQ(sim->transacoes().at(0).estado, SimuladorTef::Estado::Pendente);

    // The late answer turns the requested sale into one with a known NSU, copied into t, and the
    // undo is then sent with it.
    EXPECT_TRUE(tef->DesfazSolicitada(t));
    EXPECT_EQ(t.estado, EstadoTef::Desfeita);
    EXPECT_EQ(t.nsu(), nsu);
    EXPECT_EQ(sim->sequencia(), (QStringList{"CRT 300", "NCN " + nsu}));
    EXPECT_EQ(sim->transacoes().at(0).estado, SimuladorTef::Estado::Desfeita);
    ASSERT_FALSE(amb.caixas.isEmpty());
    EXPECT_TRUE(amb.caixas.last().startsWith("Cancelada a Transação")) << amb.caixas.last().toStdString();
    EXPECT_TRUE(Arquivos(pastas.req()).isEmpty());
    EXPECT_TRUE(Arquivos(pastas.resp()).isEmpty());
    EXPECT_TRUE(Arquivos(pastas.local()).isEmpty());
}
