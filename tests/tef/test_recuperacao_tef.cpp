// A card closing cut short is settled later from its journal: undone when
// the sale was not closed, confirmed (receipts printed first) when it was;
// kept for another try while the manager does not answer; nothing else is
// touched.
#include "apoio_tef.h"

using namespace tef_teste;
using tef::DiarioTef;
using tef::EstadoTef;
using tef::TransacaoTef;
using tef::TTefDiscado;

namespace {

// Each test gets its own folders, a recording environment, a TEF client and a simulated manager,
// tied together only by the files in those folders. A test first leaves a journal as a stop would,
// through Fechamento or RequisicaoNoDiario, then calls Recupera and compares three things: the
// result, the simulator's view of the cards, and the files left on disk.
class Recuperacao : public ::testing::Test {
protected:
    void SetUp() override
    {
        tef = std::make_unique<TTefDiscado>(amb, pastas.local(), ConfiguracaoRapida());
        // The client's folder fields end in a slash, while the paths from `pastas` do not;
        // RequisicaoNoDiario adds its own when it builds the file name.
        tef->sPastaRequisicaoTef = pastas.req() + QLatin1Char('/');
        tef->sPastaRespostaTef = pastas.resp() + QLatin1Char('/');
        sim = std::make_unique<SimuladorTef>(pastas.opcoes());
        sim->inicia();
    }
    // A closing of `n` approved cards as the screen leaves it: all but the
    // last confirmed.
    DiarioTef Fechamento(int n, DiarioTef::Fase fase)
    {
        // With n = 2 this requests "100" and "200" for sale 55, confirms the first and leaves the
        // second waiting. The phase is only written to the journal, so the same cards can stand
        // for a stop at different points of the closing.
        DiarioTef d;
        d.iCodVenda = 55;
        d.fase = fase;
        for (int i = 1; i <= n; ++i) {
            TransacaoTef t;
            QString rede, nsu, aut, tipo;
            // EXPECT and not ASSERT, because GoogleTest's fatal assertions cannot be used in a
            // function that returns a value. addSecs(i) gives each card a different time.
            EXPECT_EQ(tef->TefRequisitaVenda(QStringLiteral("55"), QString::number(100 * i), i,
                                             QDateTime::currentDateTime().addSecs(i), rede, nsu, aut, tipo, &t),
                      1);
            if (i < n) {
                EXPECT_TRUE(tef->TefConfirma(t));
                // The state is set on the copy that goes into the journal, so the journal agrees
                // with what the manager was told about this card.
                t.estado = EstadoTef::Confirmada;
            }
            d.transacoes << t;
        }
        d.Grava(pastas.local());
        // The requests above may have printed or shown something; emptying the records makes later
        // counts belong to the recovery alone.
        amb.impressos.clear();
        amb.caixas.clear();
        return d;
    }
    // A card request of sale 55 journaled and handed to the manager, as a
    // stop right after sending it leaves them.
    bool RequisicaoNoDiario()
    {
        // The journal is written before the request file, so the manager cannot take a request the
        // journal does not know of. Returns false when the request file cannot be created.
        DiarioTef d;
        d.iCodVenda = 55;
        TransacaoTef t;
        t.n = 1;
        t.pastaRequisicao = tef->sPastaRequisicaoTef;
        t.pastaResposta = tef->sPastaRespostaTef;
        // This identification must match field 001-000 of the file below: it is what ties the
        // later undo to the request the manager holds.
        t.campos.insert(tef::IDENTIFICACAO, QStringLiteral("111111"));
        t.campos.insert(tef::VALOR, QStringLiteral("300"));
        d.transacoes << t;
        d.Grava(pastas.local());
        QFile f(pastas.req() + QStringLiteral("/INTPOS.001"));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        // The data reaches the disk when `f` is destroyed on return, which closes the file.
        f.write("000-000 = CRT\r\n001-000 = 111111\r\n002-000 = 55\r\n003-000 = 300\r\n999-999 = 0\r\n");
        return true;
    }
    // The first callback answers whether the sale was registered as closed, the same answer for
    // any sale code. The second keeps the cards it is handed; as the list is emptied beforehand,
    // an empty `confirmadas` afterwards means no card was reported as confirmed.
    tef::RecuperacaoTef Recupera(bool vendaFechada = false)
    {
        confirmadas.clear();
        return tef::RecuperaTefPendente(
            *tef, [vendaFechada](int) { return vendaFechada; },
            [this](const DiarioTef &d, const QList<TransacaoTef> &t) {
                EXPECT_EQ(d.iCodVenda, 55);
                confirmadas = t;
            });
    }
    // States in the simulator's order, as text, so one list comparison checks the number of cards,
    // their order and each state.
    QStringList Estados() const
    {
        QStringList r;
        for (const auto &t : sim->transacoes())
            r << QString::number(int(t.estado));
        return r;
    }

    // Members are destroyed in reverse order, so the simulator and the client go before the
    // folders and the environment they were built with. Keep these two first.
    PastasTef pastas;
    AmbienteTeste amb;
    std::unique_ptr<TTefDiscado> tef;
    std::unique_ptr<SimuladorTef> sim;
    QList<TransacaoTef> confirmadas;
};

// Same text form as Estados(). These are the simulator's states, not the EstadoTef values kept in
// the journal.
const QString kConfirmada = QString::number(int(SimuladorTef::Estado::Confirmada));
const QString kCancelada = QString::number(int(SimuladorTef::Estado::Cancelada));
const QString kDesfeita = QString::number(int(SimuladorTef::Estado::Desfeita));

} // namespace

TEST_F(Recuperacao, ASaleNotClosedHasItsCardsUndone)
{
    for (const auto fase : {DiarioTef::Fase::Aprovando, DiarioTef::Fase::Fechando}) {
        // A new simulator for each phase: the list compared below must hold the two cards of this
        // pass, not those of the pass before.
        sim = std::make_unique<SimuladorTef>(pastas.opcoes());
        sim->inicia();
        Fechamento(2, fase);
        const auto r = Recupera(false);
        EXPECT_TRUE(r.bHavia);
        EXPECT_TRUE(r.bResolvida);
        EXPECT_FALSE(r.bConfirmada);
        // The two cards need different treatment: the first was already confirmed and has to be
        // cancelled, while the last was still waiting and can simply be undone.
        EXPECT_EQ(Estados(), (QStringList{kCancelada, kDesfeita}));
        EXPECT_TRUE(confirmadas.isEmpty());
        EXPECT_EQ(amb.caixas.size(), 2);
        EXPECT_FALSE(DiarioTef::Existe(pastas.local()));
        // Stronger than the journal being gone: no other file may stay behind in the local folder
        // either.
        EXPECT_TRUE(Arquivos(pastas.local()).isEmpty());
        EXPECT_TRUE(Arquivos(pastas.resp()).isEmpty());
    }
}

TEST_F(Recuperacao, AClosedSaleHasItsLastCardConfirmedAfterItsReceipts)
{
    // Phase Fechada is settled as a closed sale even though the callback says false. Phase
    // Fechando depends on the callback: true confirms here, while false undid the cards in the
    // test above.
    struct Caso {
        const char *nome;
        DiarioTef::Fase fase;
        bool vendaFechada;
        bool impresso;
    } casos[] = {
        {"fechada, recibos por imprimir", DiarioTef::Fase::Fechada, false, false},
        {"fechada e impressa", DiarioTef::Fase::Fechada, false, true},
        {"parada ao registrar a venda, que ficou registrada", DiarioTef::Fase::Fechando, true, false},
    };
    for (const Caso &c : casos) {
        sim = std::make_unique<SimuladorTef>(pastas.opcoes());
        sim->inicia();
        DiarioTef d = Fechamento(2, c.fase);
        d.bImpresso = c.impresso;
        // Fechamento has already saved the journal without this flag. Recovery reads the file and
        // not `d`, so it has to be written again.
        d.Grava(pastas.local());
        const auto r = Recupera(c.vendaFechada);
        EXPECT_TRUE(r.bResolvida) << c.nome;
        EXPECT_TRUE(r.bConfirmada) << c.nome;
        EXPECT_EQ(Estados(), (QStringList{kConfirmada, kConfirmada})) << c.nome;
        // Each card confirmed once: the second now, the first when the second started.
        for (const auto &t : sim->transacoes())
            EXPECT_EQ(t.confirmacoes, 1) << c.nome;
        // The callback gets the whole sale, including the card confirmed before the stop.
        EXPECT_EQ(confirmadas.size(), 2) << c.nome;
        // Both cards are printed when the journal says nothing was printed; with bImpresso set,
        // nothing is printed a second time.
        EXPECT_EQ(amb.impressos.size(), c.impresso ? 0 : 2) << c.nome;
        // ASSERT, because the next line reads element 0.
        ASSERT_EQ(amb.caixas.size(), 1) << c.nome;
        EXPECT_TRUE(amb.caixas.at(0).startsWith("Confirmada a Transação")) << c.nome;
        EXPECT_FALSE(DiarioTef::Existe(pastas.local())) << c.nome;
        EXPECT_TRUE(Arquivos(pastas.local()).isEmpty()) << c.nome;
        EXPECT_TRUE(Arquivos(pastas.resp()).isEmpty()) << c.nome;
    }
}

TEST_F(Recuperacao, WhileTheManagerIsDownTheJournalWaitsForTheNextTry)
{
    // One card, so it is also the last one and is left unconfirmed.
    Fechamento(1, DiarioTef::Fase::Fechada);
    sim->defineModo(SimuladorTef::Modo::NaoAtivo);
    auto r = Recupera();
    EXPECT_FALSE(r.bResolvida);
    EXPECT_TRUE(DiarioTef::Existe(pastas.local()));
    // The failed try must take its request back. A file left here could be picked up by the
    // manager once it returns, outside any recovery.
    EXPECT_TRUE(Arquivos(pastas.req()).isEmpty());
    EXPECT_EQ(amb.mensagens.last(), tef::MSG_GERENCIADOR_INATIVO);

    sim->defineModo(SimuladorTef::Modo::Aprova);
    // Same journal, nothing prepared again: a failed try must leave enough on disk for the next
    // one to finish.
    r = Recupera();
    EXPECT_TRUE(r.bResolvida);
    EXPECT_EQ(Estados(), QStringList{kConfirmada});
    EXPECT_FALSE(DiarioTef::Existe(pastas.local()));
}

TEST_F(Recuperacao, ARequestWhoseAnswerWasNeverReadIsFoundAndUndone)
{
    // The program stopped after the manager approved, before reading it.
    sim->aoReceber([this](const SimuladorTef::Requisicao &) { sim->defineModo(SimuladorTef::Modo::NaoAtivo); });
    // The hook is set before the request is written, so the manager goes inactive as soon as it
    // takes this one.
    ASSERT_TRUE(RequisicaoNoDiario());
    ASSERT_TRUE(sim->esperaRequisicoes(1, 5000));
    // esperaRequisicoes tells that the request arrived, not that its answer was written; the pause
    // leaves time for that.
    PausaSemTravar(300);
    // The hook goes first: recovery sends requests of its own, and the first of them would switch
    // the manager off again.
    sim->aoReceber({});
    sim->defineModo(SimuladorTef::Modo::Aprova);

    const auto r = Recupera();
    EXPECT_TRUE(r.bResolvida);
    EXPECT_EQ(Estados(), QStringList{kDesfeita});
    EXPECT_FALSE(DiarioTef::Existe(pastas.local()));
}

TEST_F(Recuperacao, MarkersWithoutAJournalAreLeftOversAndTouchNothing)
{
    for (const char *n : {"TEF.TXT", "PENDENTE.TXT"}) {
        // `f` is closed at the end of each pass, so both markers are complete on disk before
        // recovery looks at the folder.
        QFile f(pastas.local() + QLatin1Char('/') + QLatin1String(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("2\r\n");
    }
    const auto r = Recupera();
    // The markers alone do not count as something pending, yet they are cleaned away and the
    // manager is sent nothing.
    EXPECT_FALSE(r.bHavia);
    EXPECT_TRUE(Arquivos(pastas.local()).isEmpty());
    EXPECT_TRUE(sim->requisicoes().isEmpty());
}

TEST_F(Recuperacao, AJournalThatCannotBeUnderstoodIsReportedAndKept)
{
    QFile f(DiarioTef::Arquivo(pastas.local()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The sale and the end mark are well formed; only the phase is unknown. Guessing it could undo
    // a paid sale or confirm an open one, so the error reaches the caller and the file stays.
    f.write("VENDA=55\nFASE=TALVEZ\nFIM\n");
    f.close();
    EXPECT_THROW(Recupera(), std::runtime_error);
    EXPECT_TRUE(DiarioTef::Existe(pastas.local()));
    EXPECT_TRUE(sim->requisicoes().isEmpty());
}

// The program stopped while the manager held the request (taken, not
// answered). At the next start it is undone, never taken as refused; while
// the manager does not acknowledge the undo the journal keeps it.
TEST_F(Recuperacao, ARequestTakenAndNeverAnsweredIsUndoneAndKeptUntilAcknowledged)
{
    sim->defineModo(SimuladorTef::Modo::SemResposta);
    ASSERT_TRUE(RequisicaoNoDiario());
    ASSERT_TRUE(sim->esperaRequisicoes(1, 5000));
    PausaSemTravar(100);

    // The manager is down at the restart: nothing is settled, nothing lost.
    sim->defineModo(SimuladorTef::Modo::NaoAtivo);
    auto r = Recupera();
    EXPECT_FALSE(r.bResolvida);
    // ASSERT here and below, since the later checks read the journal back and take its first card.
    ASSERT_TRUE(DiarioTef::Existe(pastas.local()));
    DiarioTef kept;
    ASSERT_TRUE(kept.Carrega(pastas.local()));
    ASSERT_EQ(kept.transacoes.size(), 1);
    // The journal still says requested and the simulator still holds the card as pending, so the
    // next try starts from the same point as this one.
    EXPECT_EQ(kept.transacoes.at(0).estado, EstadoTef::Solicitada);
    EXPECT_EQ(sim->transacoes().at(0).estado, SimuladorTef::Estado::Pendente);

    sim->defineModo(SimuladorTef::Modo::Aprova);
    r = Recupera();
    EXPECT_TRUE(r.bResolvida);
    EXPECT_FALSE(r.bConfirmada);
    EXPECT_EQ(Estados(), QStringList{kDesfeita});
    // Two in all: the original request and one undo. The try made while the manager was down adds
    // none. The undo carries identification 111111, taken from the journal.
    ASSERT_EQ(sim->requisicoes().size(), 2);
    EXPECT_EQ(sim->requisicoes().at(1).operacao, "NCN");
    EXPECT_EQ(sim->requisicoes().at(1).campos.value(tef::IDENTIFICACAO), "111111");
    EXPECT_FALSE(DiarioTef::Existe(pastas.local()));
}
