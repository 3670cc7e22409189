// Remittances and boleto write-offs of two stations of the shop, each the
// program started as main() starts it on one database of the shop's server,
// through the boleto module and the receipt screen the start-up made. Each
// station writes the account's remittance folder as it sees it: one folder
// the stations share, or a folder of each (the demo's setting), both on this
// machine (test_remessas_faltas.cpp has folders of two machines). A station is
// killed (SIGKILL) at each step of a remittance, of its start and of a
// write-off's question; the folders are watched live (inotify). Whatever
// the order in which the stations then run: no folder ever gets number N+1
// of the account before N reached some folder; each number is delivered
// once (recorded once, one file under its name); each boleto is in exactly
// one delivered remittance as soon as the other station remitted that
// account or started; an owed write-off is asked about at one station only,
// written once or declined by whoever was told whose it was.
#include "cash_receivables/boletos/SaidaBanco.h"
#include "cash_receivables/boletos/udmBoletos.h"
#include "cash_receivables/screens/UContasRecRec.h"
#include "cash_receivables/screens/URecebimentoPDV.h"
#include "core/data/Modulos.h"
#include "core/routines/Globais.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/cash_receivables/partida_boletos.h"
#include "tests/cash_receivables/receber/recebe_pelo_menu.h"
#include "tests/cash_receivables/servidor/estacoes_remessas.h"
#include "tests/cash_receivables/vigia_pastas.h"
#include "tests/support/EstacaoNoServidor.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/ProgramaNoServidor.h"
#include "tests/support/ServidorPrivado.h"
#include "tests/support/TestDatabase.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <ostream>
#include <unistd.h>

// The other station of the test below: a remittance of its own after the
// first station's file failed, and one after that station's next batch.
TEST_F(RemessasServidor, DISABLED_OutraEstacaoDoLoteQueFalhou)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo do teste "
                        "RemessasServidor.LoteQueNaoGravouVaiInteiroNaProximaRemessaDaEstacao";
    ASSERT_TRUE(Inicia(QStringLiteral("ESTACAO-B")));
    EsperaSinal();
    ASSERT_TRUE(Espera(QStringLiteral("a-falhou")));
    Imprime("B1", Lote(Codigos(6100, 6104)));
    Marca(QStringLiteral("b1"));
    ASSERT_TRUE(Espera(QStringLiteral("a2")));
    Imprime("B2", Lote(Codigos(6105, 6106)));
    Marca(QStringLiteral("b2"));
}

// A station whose folder cannot be written takes no number: its boletos,
// numbered, go whole in its next remittance, once, while the other
// station's remittances carry their own.
TEST_F(RemessasServidor, LoteQueNaoGravouVaiInteiroNaProximaRemessaDaEstacao)
{
    const QList<int> falhou = Codigos(6000, 6009);
    Insere(Codigos(6000, 6011));
    Insere(Codigos(6100, 6106));
    QProcess outra;
    ASSERT_TRUE(OutraEstacao(outra, QStringLiteral("RemessasServidor.DISABLED_OutraEstacaoDoLoteQueFalhou")))
        << FimDaOutra(outra, 1000).toStdString();
    ASSERT_TRUE(Inicia(QStringLiteral("ESTACAO-A")));
    DaSinal();

    // A plain file where this station's remittance folder goes.
    const QString pasta = home.filePath(QStringLiteral("ZelkorPaf/Remessa"));
    QDir(pasta).removeRecursively();
    QDir().mkpath(home.filePath(QStringLiteral("ZelkorPaf")));
    QFile bloqueio(pasta);
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    const QStringList semArquivo = Lote(falhou);
    Marca(QStringLiteral("a-falhou"));
    ASSERT_EQ(semArquivo.size(), 1) << semArquivo.join(QLatin1Char('\n')).toStdString();
    // The message says where the boletos it numbered go.
    EXPECT_TRUE(semArquivo.first().startsWith(QStringLiteral("MSG Erro ao gerar a remessa Não foi possível criar o "
                                                             "arquivo de remessa")))
        << semArquivo.first().toStdString();
    EXPECT_TRUE(semArquivo.first().endsWith(QStringLiteral(". Os boletos já numerados vão na próxima remessa da conta "
                                                           "gerada neste caixa; as baixas não enviadas são oferecidas "
                                                           "de novo.")))
        << semArquivo.first().toStdString();
    EXPECT_FALSE(Remessa(QStringLiteral("NOSSO_NUMERO_BOLETO_PRE"), 6000).isEmpty());

    // The other station's remittance meanwhile: number 1, its own boletos
    // (this station runs: its batch is its own).
    ASSERT_TRUE(Espera(QStringLiteral("b1")));
    ASSERT_TRUE(bloqueio.remove());
    // This station's next batch, of two other boletos, carries the ten.
    const QStringList proxima = Lote({6010, 6011});
    Marca(QStringLiteral("a2"));
    EXPECT_EQ(proxima, QStringList{QStringLiteral("ARQUIVO 2")} + Textos({6010, 6011}) + Textos(falhou)
                           + QStringList{QStringLiteral("MSG A remessa 2 leva também os boletos que nenhuma remessa tinha "
                                                        "levado ao banco: parcelas ")
                                         + Parcelas(falhou)});
    ASSERT_TRUE(Espera(QStringLiteral("b2")));
    // Run again, the failed batch has nothing left to send.
    EXPECT_EQ(Lote(falhou), QStringList{kJaEnviados});

    const QString saida = FimDaOutra(outra);
    EXPECT_EQ(outra.exitCode(), 0) << saida.toStdString();
    EXPECT_EQ(Linhas(saida, QStringLiteral("B1")), QStringList{QStringLiteral("ARQUIVO 1")} + Textos(Codigos(6100, 6104)))
        << saida.toStdString();
    EXPECT_EQ(Linhas(saida, QStringLiteral("B2")), QStringList{QStringLiteral("ARQUIVO 3")} + Textos({6105, 6106}))
        << saida.toStdString();
    for (int c : Codigos(6000, 6011))
        EXPECT_EQ(Remessa(QStringLiteral("COD_REMESSA"), c), QStringLiteral("2")) << c;
    for (int c : Codigos(6100, 6106))
        EXPECT_EQ(Remessa(QStringLiteral("COD_REMESSA"), c), c <= 6104 ? QStringLiteral("1") : QStringLiteral("3")) << c;
    EXPECT_EQ(Contador(), QStringLiteral("4"));
}

// ---- A station killed in a remittance, its start or a write-off's question ------------

namespace {

// Answers as the scripted service does, but the station dies at the
// write-off's question: a kill while the question is on screen.
class MorreNaPergunta : public ScriptedPromptService {
public:
    PromptAnswer ask(const PromptRequest &r) override
    {
        if (r.kind == PromptKind::Pergunta && r.texto.contains(QLatin1String("Deseja gerar arquivo de remessa da baixa"))) {
            std::printf("PERGUNTA %s\n", qPrintable(QString(r.texto).replace(QLatin1Char('\r'), QLatin1Char(' '))));
            std::fflush(stdout);
            ::kill(::getpid(), SIGKILL);
        }
        return ScriptedPromptService::ask(r);
    }
};

// The cashier's answer to every write-off question (`sim`); `naPergunta`
// runs while the question is up, before the answer. Everything else as the
// scripted service answers it.
class RespondeBaixa : public ScriptedPromptService {
public:
    RespondeBaixa(bool sim, std::function<void()> naPergunta = {}) : m_sim(sim), m_naPergunta(std::move(naPergunta)) {}
    PromptAnswer ask(const PromptRequest &r) override
    {
        if (r.kind == PromptKind::Pergunta && r.texto.contains(QLatin1String("Deseja gerar arquivo de remessa da baixa"))) {
            ScriptedPromptService::ask(r);
            if (m_naPergunta)
                m_naPergunta();
            return {m_sim ? PromptButton::Sim : PromptButton::Nao, {}};
        }
        if (r.kind == PromptKind::Pergunta && r.texto.contains(QLatin1String("Impressão do Recibo"))) {
            ScriptedPromptService::ask(r);
            return {PromptButton::Nao, {}};
        }
        return ScriptedPromptService::ask(r);
    }
    QStringList Perguntas() const
    {
        QStringList r = textos(PromptKind::Pergunta).filter(QStringLiteral("remessa da baixa"));
        for (QString &p : r)
            p.replace(QLatin1Char('\r'), QLatin1Char(' '));
        return r;
    }
    QStringList Ditos() const
    {
        QStringList r = textos(PromptKind::Atencao);
        for (QString &d : r)
            d.replace(QLatin1Char('\r'), QLatin1Char(' '));
        return r;
    }

private:
    bool m_sim;
    std::function<void()> m_naPergunta;
};

// The station killed in its remittance of 9101-9110, at the moment given.
TEST_F(RemessasNaPasta, DISABLED_MorreNaRemessa)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo dos testes RemessasNaPasta.*";
    DizCasa();
    ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-A")));
    MorreNaRemessa(qEnvironmentVariable("PDV_REMESSAS_MOMENTO"));
    EsperaSinal();
    Imprime("K", Lote(Codigos(9101, 9110)));
}

// The same station started again and killed in its start's remittance.
TEST_F(RemessasNaPasta, DISABLED_MorreNaPartida)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo dos testes RemessasNaPasta.*";
    DizCasa();
    MorreNaRemessa(qEnvironmentVariable("PDV_REMESSAS_MOMENTO"));
    IniciaNaPasta(QStringLiteral("ESTACAO-A"));
    std::printf("VIVA\n");
}

// The same station started again; once the other station's remittance is
// written, one of its own.
TEST_F(RemessasNaPasta, DISABLED_VoltaDepoisDaRemessa)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo dos testes RemessasNaPasta.*";
    ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-A")));
    Imprime("INICIO", Ditos());
    Marca(QStringLiteral("a-iniciou"));
    EsperaSinal();
    ASSERT_TRUE(Espera(QStringLiteral("b-gerou")));
    Imprime("V", Lote({9111}));
}

enum class Ordem {
    OutraRemete,  // the other station, running, remits the account
    OutraAbre,    // the other station starts, then remits
    VoltaPrimeiro // the killed station starts again first
};

struct MorteNaRemessa {
    const char *momento; // "antes", "depois", "registro", "nomeado"; "partida-antes", "partida-depois": killed again in its start
    bool duasPastas;
    Ordem ordem;
};

void PrintTo(const MorteNaRemessa &c, std::ostream *os)
{
    *os << c.momento << (c.duasPastas ? ", duas pastas" : ", uma pasta") << ", ordem " << int(c.ordem);
}

class RemessaInterrompida : public RemessasNaPasta, public ::testing::WithParamInterface<MorteNaRemessa> {};

} // namespace

// Station A killed in its remittance of 9101-9110 (before its commit, after
// it, with its delivery recorded and its whole copy beside the name, or with
// its file named and its delivery not marked done; or before the commit,
// then again in its start's remittance). Station B then remits 9201-9202
// (running, or started now), or A starts again first; A then remits 9111.
// The folders, one or two, are on this machine: each station sees the
// other's, and ends there what the other began.
TEST_P(RemessaInterrompida, OBancoRecebeCadaNumeroDepoisDoAnteriorUmaVezECadaBoletoNumaRemessa)
{
    const MorteNaRemessa caso = GetParam();
    const QString momento = QLatin1String(caso.momento);
    const bool naPartida = momento.startsWith(QLatin1String("partida-"));
    const bool nomeado = momento == QLatin1String("nomeado");
    const QList<int> deA = Codigos(9101, 9110);
    Insere(Codigos(9101, 9111));
    Insere({9201, 9202});
    const auto [pastaDeA, pastaDeB, pastas] = PastasDasEstacoes(caso.duasPastas);
    VigiaPastas vigia(pastas);
    ASSERT_TRUE(vigia.Ativa());

    QProcess morre;
    ASSERT_TRUE(Outra(morre, "DISABLED_MorreNaRemessa", naPartida ? QStringLiteral("antes") : momento, pastaDeA))
        << FimDaOutra(morre, 1000).toStdString();
    if (caso.ordem != Ordem::OutraAbre) {
        ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-B"), pastaDeB));
    }
    DaSinal();
    const QString saidaMorta = FimDaOutra(morre);
    CasaDaMorta casa{Linhas(saidaMorta, QStringLiteral("CASA")).value(0)};
    ASSERT_EQ(morre.exitStatus(), QProcess::CrashExit) << saidaMorta.toStdString();
    ASSERT_EQ(Linhas(saidaMorta, QStringLiteral("PENDENTE")).size(), 1) << saidaMorta.toStdString();
    ASSERT_TRUE(EsperaParar(QStringLiteral("ESTACAO-A")));
    // Its file (named, "nomeado") is in its folder and nowhere else yet.
    EXPECT_EQ(Arquivos(pastaDeA, QStringLiteral("CB*.REM")).size(), nomeado ? 1 : 0);
    CasaDaMorta casaDaPartida;
    if (naPartida) {
        QProcess deNovo;
        Outra(deNovo, "DISABLED_MorreNaPartida", momento.mid(8), pastaDeA);
        const QString saida = FimDaOutra(deNovo);
        casaDaPartida.casa = Linhas(saida, QStringLiteral("CASA")).value(0);
        ASSERT_EQ(deNovo.exitStatus(), QProcess::CrashExit) << saida.toStdString();
        ASSERT_EQ(Linhas(saida, QStringLiteral("PENDENTE")).size(), 1) << saida.toStdString();
        ASSERT_TRUE(EsperaParar(QStringLiteral("ESTACAO-A")));
    }
    EXPECT_EQ(Arquivos(pastaDeA, QStringLiteral("CB*.REM")).size() + (caso.duasPastas ? Arquivos(pastaDeB, QStringLiteral("CB*.REM")).size() : 0),
              nomeado ? 1 : 0);

    QProcess volta;
    QStringList inicioB;
    const auto voltaA = [&] {
        ASSERT_TRUE(Outra(volta, "DISABLED_VoltaDepoisDaRemessa", QString(), pastaDeA))
            << FimDaOutra(volta, 1000).toStdString();
        ASSERT_TRUE(Espera(QStringLiteral("a-iniciou")));
    };
    if (caso.ordem == Ordem::VoltaPrimeiro) {
        voltaA();
        // Its start wrote or took along everything it left.
        EXPECT_EQ(ForaDeRemessaEntregue(deA), QStringList());
    } else if (caso.ordem == Ordem::OutraAbre) {
        ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-B"), pastaDeB));
        inicioB = Ditos();
        // The other station's start wrote or took along what A left.
        EXPECT_EQ(ForaDeRemessaEntregue(deA), QStringList()) << Mensagens();
    }
    const QStringList deB = Lote({9201, 9202});
    Marca(QStringLiteral("b-gerou"));
    EXPECT_EQ(ForaDeRemessaEntregue(deA + QList<int>{9201, 9202}), QStringList()) << deB.join('\n').toStdString();
    // Never "nothing to send" while it sent something, never a failure.
    EXPECT_EQ(deB.filter(QStringLiteral("nada a enviar")), QStringList());
    EXPECT_EQ(deB.filter(QStringLiteral("Erro")), QStringList());
    ASSERT_FALSE(deB.isEmpty());
    EXPECT_TRUE(deB.first().startsWith(QStringLiteral("ARQUIVO "))) << deB.join('\n').toStdString();
    if (caso.ordem != Ordem::VoltaPrimeiro)
        voltaA();
    const QString saidaVolta = FimDaOutra(volta);
    EXPECT_EQ(volta.exitCode(), 0) << saidaVolta.toStdString();
    const QStringList v = Linhas(saidaVolta, QStringLiteral("V"));
    ASSERT_FALSE(v.isEmpty()) << saidaVolta.toStdString();
    EXPECT_TRUE(v.first().startsWith(QStringLiteral("ARQUIVO "))) << saidaVolta.toStdString();
    EXPECT_EQ(saidaVolta.count(QStringLiteral("nada a enviar")), 0) << saidaVolta.toStdString();

    // A's boletos taken along by a remittance A did not write: said so, once.
    const bool levados = momento == QLatin1String("antes") || momento == QLatin1String("partida-antes");
    const QString levou = QStringLiteral("A remessa %1 leva também os boletos que nenhuma remessa tinha levado ao banco: "
                                         "parcelas ") + Parcelas(deA);
    const QStringList ditos = inicioB + deB + Linhas(saidaVolta, QStringLiteral("INICIO"));
    EXPECT_EQ(ditos.filter(QStringLiteral("leva também")).size(), levados ? 1 : 0) << ditos.join('\n').toStdString();

    // A number begun in a folder goes into that folder only: the other
    // station, which sees it here, ends it there; no copy is set aside.
    EXPECT_EQ(Arquivos(pastaDeA, QStringLiteral("*.ja-entregue")), QStringList());
    EXPECT_EQ(Linhas(saidaVolta, QStringLiteral("INICIO")).filter(QStringLiteral("foi gravada pela estação")), QStringList())
        << saidaVolta.toStdString();
    EXPECT_EQ(ditos.filter(QStringLiteral("aguarda")), QStringList()) << ditos.join('\n').toStdString();

    // Every number delivered once, in order, wherever; every title in one.
    const int numeros = Contador().toInt() - 1;
    EXPECT_EQ(numeros, levados && caso.ordem == Ordem::OutraRemete ? 2 : 3);
    const QStringList entregues = Entregues(pastas);
    EXPECT_EQ(entregues.size(), numeros) << entregues.join('\n').toStdString();
    CadaTituloUmaVez(entregues, Codigos(9101, 9111) + QList<int>{9201, 9202});
    EXPECT_EQ(ForaDeOrdem(vigia.Nomes(), numeros), QString()) << entregues.join('\n').toStdString();
    for (const QString &p : pastas)
        EXPECT_EQ(Arquivos(p, QStringLiteral("*.entregando")), QStringList()) << p.toStdString();
}

namespace {

QString Nome(const ::testing::TestParamInfo<MorteNaRemessa> &i)
{
    QString n = QString::fromLatin1(i.param.momento).replace(QLatin1Char('-'), QLatin1Char('_'));
    n += i.param.duasPastas ? QStringLiteral("_DuasPastas") : QStringLiteral("_UmaPasta");
    switch (i.param.ordem) {
    case Ordem::OutraRemete: n += QStringLiteral("_OutraRemete"); break;
    case Ordem::OutraAbre: n += QStringLiteral("_OutraAbre"); break;
    case Ordem::VoltaPrimeiro: n += QStringLiteral("_VoltaPrimeiro"); break;
    }
    return n;
}

std::vector<MorteNaRemessa> Casos()
{
    std::vector<MorteNaRemessa> r;
    for (const char *m : {"antes", "depois", "registro", "nomeado", "partida-antes", "partida-depois"})
        for (bool duas : {false, true})
            for (Ordem o : {Ordem::OutraRemete, Ordem::OutraAbre, Ordem::VoltaPrimeiro})
                r.push_back({m, duas, o});
    return r;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Morte, RemessaInterrompida, ::testing::ValuesIn(Casos()),
                         [](const ::testing::TestParamInfo<MorteNaRemessa> &i) { return Nome(i).toStdString(); });

// ---- A write-off whose station was killed ------------------------------------------------

// The receipt of instalment 9301 from the main window's receivables
// command, killed at the moment the table gives: on the write-off's
// question, or in its remittance.
TEST_F(RemessasNaPasta, DISABLED_BaixaMorre)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo dos testes RemessasNaPasta.*";
    DizCasa();
    ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-A")));
    TFrmPadraoVidODo *janela = FrmPadraoVidODo.data();
    ASSERT_NE(janela, nullptr);
    const QString momento = qEnvironmentVariable("PDV_REMESSAS_MOMENTO");
    MorreNaRemessa(momento);
    std::unique_ptr<MorreNaPergunta> pergunta;
    if (momento == QLatin1String("pergunta"))
        pergunta = std::make_unique<MorreNaPergunta>();
    EsperaSinal();
    QList<QTimer *> timers;
    RecebePeloMenu(janela, 3, 1, [](TfrmRecebimentoPDV *r) { QTest::keyClick(r->btnReceber, Qt::Key_Return); }, timers);
    qDeleteAll(timers);
    std::printf("VIVA\n");
}

// The same station started again: what its start asked, and said.
TEST_F(RemessasNaPasta, DISABLED_BaixaVolta)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo dos testes RemessasNaPasta.*";
    ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-A")));
    Imprime("PERGUNTA", prompt.textos(PromptKind::Pergunta).filter(QStringLiteral("remessa da baixa")));
    Imprime("MSG", Ditos().filter(QStringLiteral("emessa")));
}

namespace {

struct BaixaMorta {
    const char *momento;  // "pergunta": on the question; "antes"/"depois" of its remittance's commit
    const char *situacao; // BOLETO_BAIXA_BANCO once killed
    int perguntas;        // the write-off's questions at the next start
};

void PrintTo(const BaixaMorta &c, std::ostream *os) { *os << c.momento; }

class BaixaInterrompida : public RemessasNaPasta, public ::testing::WithParamInterface<BaixaMorta> {};

} // namespace

// A write-off is owed to the bank from the settlement's commit: killed on
// its question or before its remittance's commit, the next start asks
// again, once, and writes it once; killed after that commit, the start only
// writes the committed remittance into the folder. Started once more,
// nothing is asked.
TEST_P(BaixaInterrompida, ABaixaDevidaEOferecidaNaPartidaEGravadaUmaVez)
{
    const BaixaMorta caso = GetParam();
    PreparaBaixa();
    ASSERT_TRUE(pastaA.isValid());
    VigiaPastas vigia({pastaA.path()});
    ASSERT_TRUE(vigia.Ativa());
    QProcess morre;
    ASSERT_TRUE(Outra(morre, "DISABLED_BaixaMorre", QLatin1String(caso.momento), pastaA.path()))
        << FimDaOutra(morre, 1000).toStdString();
    DaSinal();
    const QString saidaMorta = FimDaOutra(morre);
    CasaDaMorta casa{Linhas(saidaMorta, QStringLiteral("CASA")).value(0)};
    ASSERT_EQ(morre.exitStatus(), QProcess::CrashExit) << saidaMorta.toStdString();
    EXPECT_EQ(int(Linhas(saidaMorta, QStringLiteral("PERGUNTA")).size()),
              QLatin1String(caso.momento) == QLatin1String("pergunta") ? 1 : 0)
        << saidaMorta.toStdString();
    EXPECT_EQ(Remessa(QStringLiteral("TRIM(IIF(DTPAGTO_CTR IS NULL, 'aberta', 'paga'))"), 9301), QStringLiteral("paga"));
    EXPECT_EQ(Remessa(QStringLiteral("BOLETO_BAIXA_BANCO"), 9301), QLatin1String(caso.situacao));
    EXPECT_EQ(Arquivos(pastaA.path(), QStringLiteral("CB*.REM")), QStringList());
    ASSERT_TRUE(EsperaParar(QStringLiteral("ESTACAO-A")));

    QProcess volta;
    Outra(volta, "DISABLED_BaixaVolta", QString(), pastaA.path());
    const QString saidaVolta = FimDaOutra(volta);
    EXPECT_EQ(volta.exitCode(), 0) << saidaVolta.toStdString();
    const QStringList perguntas = Linhas(saidaVolta, QStringLiteral("PERGUNTA"));
    EXPECT_EQ(int(perguntas.size()), caso.perguntas) << saidaVolta.toStdString();
    for (const QString &p : perguntas)
        EXPECT_TRUE(p.startsWith(QStringLiteral("A baixa da parcela 9301/1 (boleto 00000050 da conta 2) não foi enviada "
                                                "ao banco.")))
            << p.toStdString();
    EXPECT_EQ(Linhas(saidaVolta, QStringLiteral("MSG")),
              caso.perguntas ? QStringList{QStringLiteral("Remessa Gerada com SUCESSO.")} : QStringList())
        << saidaVolta.toStdString();

    // Started once more: nothing owed, nothing asked.
    ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-A"), pastaA.path()));
    EXPECT_EQ(prompt.textos(PromptKind::Pergunta).filter(QStringLiteral("remessa da baixa")), QStringList());
    EXPECT_EQ(Entregues({pastaA.path()}), QStringList{QStringLiteral("1 A: B 9301/1")});
    EXPECT_EQ(Arquivos(pastaA.path(), QStringLiteral("*.entregando")), QStringList());
    EXPECT_EQ(ForaDeOrdem(vigia.Nomes(), 1), QString());
    EXPECT_EQ(Remessa(QStringLiteral("BOLETO_BAIXA_BANCO"), 9301), QStringLiteral("S"));
    EXPECT_EQ(Remessa(QStringLiteral("BOLETO_REMESSA_BAIXA"), 9301), QStringLiteral("1"));
    EXPECT_EQ(Contador(), QStringLiteral("2"));
}

INSTANTIATE_TEST_SUITE_P(BaixaMorta, BaixaInterrompida,
                         ::testing::Values(BaixaMorta{"pergunta", "P", 1}, BaixaMorta{"antes", "P", 1},
                                           BaixaMorta{"depois", "S", 0}),
                         [](const ::testing::TestParamInfo<BaixaMorta> &i) { return std::string(i.param.momento); });

namespace {

struct BaixaDaMorta {
    bool duasPastas;
    bool outraAbre; // the other station starts after the kill (else it runs, and remits)
    bool sim;       // its cashier's answer
};

void PrintTo(const BaixaDaMorta &c, std::ostream *os)
{
    *os << (c.duasPastas ? "duas pastas" : "uma pasta") << (c.outraAbre ? ", a outra abre" : ", a outra remete")
        << (c.sim ? ", Sim" : ", Não");
}

class BaixaDeEstacaoMorta : public RemessasNaPasta, public ::testing::WithParamInterface<BaixaDaMorta> {};

} // namespace

// A station killed while its write-off's question is up: the other station
// (its next remittance of the account, or its start) takes it, asks its
// cashier saying where and when the instalment was received, and writes it
// once or declines it. The killed station, back, asks nothing.
TEST_P(BaixaDeEstacaoMorta, AOutraEstacaoPerguntaDizendoDeQuemEraEGravaUmaVezOuRecusa)
{
    const BaixaDaMorta caso = GetParam();
    PreparaBaixa();
    Insere({9201, 9202});
    const auto [pastaDeA, pastaDeB, pastas] = PastasDasEstacoes(caso.duasPastas);
    VigiaPastas vigia(pastas);
    ASSERT_TRUE(vigia.Ativa());

    RespondeBaixa caixaB(caso.sim);
    QProcess morre;
    ASSERT_TRUE(Outra(morre, "DISABLED_BaixaMorre", QStringLiteral("pergunta"), pastaDeA))
        << FimDaOutra(morre, 1000).toStdString();
    if (!caso.outraAbre) {
        ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-B"), pastaDeB));
    }
    DaSinal();
    const QString saidaMorta = FimDaOutra(morre);
    CasaDaMorta casa{Linhas(saidaMorta, QStringLiteral("CASA")).value(0)};
    ASSERT_EQ(morre.exitStatus(), QProcess::CrashExit) << saidaMorta.toStdString();
    ASSERT_EQ(Linhas(saidaMorta, QStringLiteral("PERGUNTA")).size(), 1) << saidaMorta.toStdString();
    ASSERT_TRUE(EsperaParar(QStringLiteral("ESTACAO-A")));
    const QString recebida = RecebidaEm();

    if (caso.outraAbre) {
        ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-B"), pastaDeB));
    }
    const QStringList deB = Lote({9201, 9202});
    EXPECT_EQ(caixaB.Perguntas(),
              QStringList{QStringLiteral("A baixa da parcela 9301/1 (boleto 00000050 da conta 2), recebida na estação "
                                         "ESTACAO-A em %1 (que não está aberta), não foi enviada ao banco. Titulo "
                                         "referente a boleto, Deseja gerar arquivo de remessa da baixa?")
                              .arg(recebida)});
    EXPECT_EQ(Remessa(QStringLiteral("TRIM(BOLETO_BAIXA_BANCO || ' ' || BOLETO_BAIXA_ESTACAO)"), 9301),
              caso.sim ? QStringLiteral("S ESTACAO-B") : QStringLiteral("N ESTACAO-B"));
    EXPECT_EQ(caixaB.Ditos().filter(QStringLiteral("nada a enviar")), QStringList());
    EXPECT_EQ(caixaB.Ditos().filter(QStringLiteral("Erro")), QStringList());

    QProcess volta;
    Outra(volta, "DISABLED_BaixaVolta", QString(), pastaDeA);
    const QString saidaVolta = FimDaOutra(volta);
    EXPECT_EQ(volta.exitCode(), 0) << saidaVolta.toStdString();
    EXPECT_EQ(Linhas(saidaVolta, QStringLiteral("PERGUNTA")), QStringList()) << saidaVolta.toStdString();

    // B's remittances: the write-off ("Sim") with B's boletos, or in the
    // one its start wrote before them.
    const QString b = caso.duasPastas ? QStringLiteral("B") : QStringLiteral("A");
    QStringList esperadas;
    if (caso.sim && caso.outraAbre)
        esperadas << QStringLiteral("1 %1: B 9301/1").arg(b) << QStringLiteral("2 %1: 9201/1 9202/1").arg(b);
    else
        esperadas << QStringLiteral("1 %1: 9201/1 9202/1").arg(b) + (caso.sim ? QStringLiteral(" B 9301/1") : QString());
    EXPECT_EQ(Entregues(pastas), esperadas);
    EXPECT_EQ(Remessa(QStringLiteral("BOLETO_REMESSA_BAIXA"), 9301), caso.sim ? QStringLiteral("1") : QString());
    EXPECT_EQ(ForaDeOrdem(vigia.Nomes(), int(esperadas.size())), QString());
    EXPECT_EQ(Contador(), QString::number(esperadas.size() + 1));
}

INSTANTIATE_TEST_SUITE_P(BaixaMorta, BaixaDeEstacaoMorta,
                         ::testing::Values(BaixaDaMorta{false, false, true}, BaixaDaMorta{true, false, false},
                                           BaixaDaMorta{false, true, false}, BaixaDaMorta{true, true, true}),
                         [](const ::testing::TestParamInfo<BaixaDaMorta> &i) {
                             return std::string(i.param.duasPastas ? "DuasPastas" : "UmaPasta")
                                    + (i.param.outraAbre ? "_OutraAbre" : "_OutraRemete") + (i.param.sim ? "_Sim" : "_Nao");
                         });

// ---- A write-off whose question is up while the other station remits -----------------

// The receipt of 9301 whose cashier takes her time on the write-off's
// question: she answers (PDV_REMESSAS_MOMENTO "sim" or "nao") only once the
// other station wrote its remittance of the account.
TEST_F(RemessasNaPasta, DISABLED_BaixaComPerguntaNaTela)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo dos testes RemessasNaPasta.*";
    ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-A")));
    TFrmPadraoVidODo *janela = FrmPadraoVidODo.data();
    ASSERT_NE(janela, nullptr);
    RespondeBaixa caixa(qEnvironmentVariable("PDV_REMESSAS_MOMENTO") == QLatin1String("sim"), [this] {
        Marca(QStringLiteral("a-pergunta"));
        Espera(QStringLiteral("b-gerou"));
    });
    EsperaSinal();
    QList<QTimer *> timers;
    RecebePeloMenu(janela, 3, 1, [](TfrmRecebimentoPDV *r) { QTest::keyClick(r->btnReceber, Qt::Key_Return); }, timers);
    qDeleteAll(timers);
    Imprime("PERGUNTA", caixa.Perguntas());
    Imprime("MSG", caixa.Ditos());
    std::printf("FIM\n");
}

namespace {

class BaixaNaTela : public RemessasNaPasta, public ::testing::WithParamInterface<bool> {};

} // namespace

// While the station that made a write-off runs, only it asks about it: the
// other station's remittance of the account meanwhile asks nothing and
// leaves it out; the cashier who made it then writes it (in the next
// number) or declines it, and is told what she did, never that there was
// nothing to send. "Sim" on one shared folder, "Não" on a folder each.
TEST_P(BaixaNaTela, PerguntadaSoNaEstacaoQueAFezEnquantoElaRoda)
{
    const bool sim = GetParam();
    PreparaBaixa();
    Insere({9201, 9202});
    const auto [pastaDeA, pastaDeB, pastas] = PastasDasEstacoes(!sim);
    VigiaPastas vigia(pastas);
    ASSERT_TRUE(vigia.Ativa());
    QProcess estacaoA;
    ASSERT_TRUE(Outra(estacaoA, "DISABLED_BaixaComPerguntaNaTela", sim ? QStringLiteral("sim") : QStringLiteral("nao"),
                      pastaDeA))
        << FimDaOutra(estacaoA, 1000).toStdString();
    ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-B"), pastaDeB));
    DaSinal();
    ASSERT_TRUE(Espera(QStringLiteral("a-pergunta"))) << FimDaOutra(estacaoA, 1000).toStdString();
    const QStringList deB = Lote({9201, 9202});
    EXPECT_EQ(prompt.textos(PromptKind::Pergunta).filter(QStringLiteral("remessa da baixa")), QStringList());
    EXPECT_EQ(deB, QStringList{QStringLiteral("ARQUIVO 1")} + Textos({9201, 9202}));
    Marca(QStringLiteral("b-gerou"));
    const QString saida = FimDaOutra(estacaoA);
    EXPECT_EQ(estacaoA.exitCode(), 0) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("\nFIM"))) << saida.toStdString();
    EXPECT_EQ(Linhas(saida, QStringLiteral("PERGUNTA")),
              QStringList{QStringLiteral("Titulo referente a boleto, Deseja gerar arquivo de remessa da baixa?")})
        << saida.toStdString();
    EXPECT_EQ(Linhas(saida, QStringLiteral("MSG")),
              sim ? QStringList{QStringLiteral("Remessa Gerada com SUCESSO.")} : QStringList())
        << saida.toStdString();
    EXPECT_EQ(Remessa(QStringLiteral("TRIM(BOLETO_BAIXA_BANCO || ' ' || BOLETO_BAIXA_ESTACAO || ' ' || "
                                     "COALESCE(BOLETO_REMESSA_BAIXA, '-'))"),
                      9301),
              sim ? QStringLiteral("S ESTACAO-A 2") : QStringLiteral("N ESTACAO-A -"));
    EXPECT_EQ(Entregues(pastas), (sim ? QStringList{QStringLiteral("1 A: 9201/1 9202/1"), QStringLiteral("2 A: B 9301/1")}
                                      : QStringList{QStringLiteral("1 B: 9201/1 9202/1")}));
    EXPECT_EQ(ForaDeOrdem(vigia.Nomes(), sim ? 2 : 1), QString());
}

INSTANTIATE_TEST_SUITE_P(Resposta, BaixaNaTela, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) { return std::string(i.param ? "Sim" : "Nao"); });

// ---- A station back on the server, or started again while the server lists its old run --

// The receipt of 9301 ("Sim" to its write-off) whose remittance finds the
// server gone at its commit; the server comes back, the station's next
// command finds its connection back; once the other station wrote its
// remittance of the account, one of its own.
TEST_F(RemessasNaPasta, DISABLED_BaixaComServidorQueCai)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo dos testes RemessasNaPasta.*";
    ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-A")));
    TFrmPadraoVidODo *janela = FrmPadraoVidODo.data();
    ASSERT_NE(janela, nullptr);
    boletos::TDMBoletos::AntesDeConfirmarRemessa = [this](const QString &) {
        Marca(QStringLiteral("a-no-commit"));
        Espera(QStringLiteral("servidor-caiu"));
    };
    RespondeBaixa caixa(true);
    EsperaSinal();
    QList<QTimer *> timers;
    RecebePeloMenu(janela, 3, 1, [](TfrmRecebimentoPDV *r) { QTest::keyClick(r->btnReceber, Qt::Key_Return); }, timers);
    qDeleteAll(timers);
    boletos::TDMBoletos::AntesDeConfirmarRemessa = nullptr;
    Imprime("RECEBIMENTO", caixa.Ditos());
    ASSERT_TRUE(Espera(QStringLiteral("servidor-voltou")));
    // The check before the cashier's next command.
    std::printf("CONEXAO %d\n", DM->VerificaConexaoBanco() ? 1 : 0);
    Marca(QStringLiteral("a-voltou"));
    ASSERT_TRUE(Espera(QStringLiteral("b-gerou")));
    const qsizetype antes = caixa.Perguntas().size();
    Imprime("V", Lote({9111}));
    Imprime("PERGUNTA", caixa.Perguntas().mid(antes));
    std::printf("FIM\n");
}

// The server of the shop killed as a station's write-off goes into its
// remittance, and started again. Once that station's connection is back,
// it runs: the other station, started then, asks nothing about the
// write-off and leaves it out of its remittance; the station that made it
// asks about it again, once, and writes it.
TEST_F(RemessasNaPasta, ServidorQueVoltaDeixaABaixaComAEstacaoQueAFez)
{
    pdv::test::ServidorPrivado servidor;
    if (!servidor.impossivel().isEmpty())
        GTEST_SKIP() << servidor.impossivel().toStdString();
    ASSERT_TRUE(NoServidor(servidor));
    PreparaBaixa();
    Insere({9111, 9201, 9202});
    const auto [pastaDeA, pastaDeB, pastas] = PastasDasEstacoes(true);
    VigiaPastas vigia(pastas);
    ASSERT_TRUE(vigia.Ativa());
    QProcess estacaoA;
    ASSERT_TRUE(Outra(estacaoA, "DISABLED_BaixaComServidorQueCai", QString(), pastaDeA))
        << FimDaOutra(estacaoA, 1000).toStdString();
    DaSinal();
    ASSERT_TRUE(Espera(QStringLiteral("a-no-commit"))) << FimDaOutra(estacaoA, 1000).toStdString();
    servidor.Mata();
    Marca(QStringLiteral("servidor-caiu"));
    QString erro;
    ASSERT_TRUE(servidor.Inicia(&erro)) << erro.toStdString();
    Marca(QStringLiteral("servidor-voltou"));
    ASSERT_TRUE(Espera(QStringLiteral("a-voltou"))) << FimDaOutra(estacaoA, 1000).toStdString();
    // Its write-off stayed owed; the station runs on its new connection.
    EXPECT_EQ(Remessa(QStringLiteral("BOLETO_BAIXA_BANCO"), 9301), QStringLiteral("P"));
    EXPECT_EQ(TextoNoServidor(QStringLiteral("SELECT COUNT(*) FROM ESTACOES_EM_EXECUCAO E JOIN MON$ATTACHMENTS A ON "
                                             "A.MON$ATTACHMENT_ID = E.CONEXAO WHERE E.ESTACAO = 'ESTACAO-A'")),
              QStringLiteral("1"));

    RespondeBaixa caixaB(true);
    ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-B"), pastaDeB));
    const QStringList deB = Lote({9201, 9202});
    EXPECT_EQ(caixaB.Perguntas(), QStringList());
    EXPECT_EQ(deB, QStringList{QStringLiteral("ARQUIVO 1")} + Textos({9201, 9202}));
    Marca(QStringLiteral("b-gerou"));

    const QString saida = FimDaOutra(estacaoA);
    EXPECT_EQ(estacaoA.exitCode(), 0) << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("\nFIM"))) << saida.toStdString();
    EXPECT_EQ(Linhas(saida, QStringLiteral("CONEXAO")), QStringList{QStringLiteral("1")}) << saida.toStdString();
    EXPECT_EQ(Linhas(saida, QStringLiteral("PERGUNTA")),
              QStringList{QStringLiteral("A baixa da parcela 9301/1 (boleto 00000050 da conta 2) não foi enviada ao banco. "
                                         "Titulo referente a boleto, Deseja gerar arquivo de remessa da baixa?")})
        << saida.toStdString();
    EXPECT_EQ(Linhas(saida, QStringLiteral("V")), QStringList{QStringLiteral("ARQUIVO 2")} + Textos({9111, 9301}))
        << saida.toStdString();
    EXPECT_EQ(Remessa(QStringLiteral("TRIM(BOLETO_BAIXA_BANCO || ' ' || BOLETO_BAIXA_ESTACAO || ' ' || "
                                     "COALESCE(BOLETO_REMESSA_BAIXA, '-'))"),
                      9301),
              QStringLiteral("S ESTACAO-A 2"));
    EXPECT_EQ(Entregues(pastas), (QStringList{QStringLiteral("1 B: 9201/1 9202/1"), QStringLiteral("2 A: 9111/1 B 9301/1")}));
    EXPECT_EQ(ForaDeOrdem(vigia.Nomes(), 2), QString());
}

// The receipt of 9301 whose station stops (SIGSTOP) on the write-off's
// question: its connection stays among the server's attachments, as a
// machine that lost its power leaves it until the server gives up on it.
TEST_F(RemessasNaPasta, DISABLED_BaixaParadaNaPergunta)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo dos testes RemessasNaPasta.*";
    ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-A")));
    TFrmPadraoVidODo *janela = FrmPadraoVidODo.data();
    ASSERT_NE(janela, nullptr);
    RespondeBaixa caixa(true, [this] {
        Marca(QStringLiteral("a-parou"));
        ::raise(SIGSTOP);
    });
    EsperaSinal();
    QList<QTimer *> timers;
    RecebePeloMenu(janela, 3, 1, [](TfrmRecebimentoPDV *r) { QTest::keyClick(r->btnReceber, Qt::Key_Return); }, timers);
    qDeleteAll(timers);
}

// The station started again (as after its machine's power came back)
// while the server still lists its stopped run's connection: its start
// asks about its own write-off, once, and writes it.
TEST_F(RemessasNaPasta, EstacaoReiniciadaComAConexaoAntigaAindaNoServidorPerguntaPelaSuaBaixa)
{
    PreparaBaixa();
    ASSERT_TRUE(pastaA.isValid());
    VigiaPastas vigia({pastaA.path()});
    ASSERT_TRUE(vigia.Ativa());
    QProcess parada;
    ASSERT_TRUE(Outra(parada, "DISABLED_BaixaParadaNaPergunta", QString(), pastaA.path()))
        << FimDaOutra(parada, 1000).toStdString();
    DaSinal();
    ASSERT_TRUE(Espera(QStringLiteral("a-parou"))) << FimDaOutra(parada, 1000).toStdString();
    ASSERT_TRUE(Parou(parada.processId()));
    const QString antiga =
        TextoNoServidor(QStringLiteral("SELECT CONEXAO FROM ESTACOES_EM_EXECUCAO WHERE ESTACAO = 'ESTACAO-A'"));
    EXPECT_EQ(Remessa(QStringLiteral("BOLETO_BAIXA_CONEXAO"), 9301), antiga);

    RespondeBaixa caixa(true);
    ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-A"), pastaA.path()));
    // The old run is still among the server's attachments.
    EXPECT_EQ(TextoNoServidor(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(antiga)),
              QStringLiteral("1"));
    EXPECT_EQ(caixa.Perguntas(),
              QStringList{QStringLiteral("A baixa da parcela 9301/1 (boleto 00000050 da conta 2) não foi enviada ao banco. "
                                         "Titulo referente a boleto, Deseja gerar arquivo de remessa da baixa?")});
    parada.kill();
    FimDaOutra(parada);
    EXPECT_EQ(Remessa(QStringLiteral("TRIM(BOLETO_BAIXA_BANCO || ' ' || BOLETO_BAIXA_ESTACAO || ' ' || "
                                     "COALESCE(BOLETO_REMESSA_BAIXA, '-'))"),
                      9301),
              QStringLiteral("S ESTACAO-A 1"));
    EXPECT_EQ(Entregues({pastaA.path()}), QStringList{QStringLiteral("1 A: B 9301/1")});
    EXPECT_EQ(ForaDeOrdem(vigia.Nomes(), 1), QString());
}
