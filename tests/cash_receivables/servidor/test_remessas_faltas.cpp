// Two stations of the shop on the suite's server, each the program started
// as main() starts it, one of them stopped in a remittance: killed
// (SIGKILL) or frozen (SIGSTOP, as a machine that hangs, or whose network
// or power went before the server noticed), before the commit that takes
// the number, after it, between the delivery's record and the file's name,
// or after the name before the delivery is marked done; in a batch's
// remittance or in the one its start makes. The folders: one the stations
// share, or one per machine (the same path, a different folder on each:
// the stopped station runs in a mount namespace of its own); with or
// without the bank's uploader moving every .REM it sees. The other station
// logs in and remits meanwhile; the stopped one runs again; the other
// remits once more. Then: no number reached the bank twice (every folder
// and everything the uploader took counted), none before the one below it
// (the folders watched live), each boleto in exactly one delivered
// remittance; a number begun in a folder the other station cannot see is
// said to wait for the station that began it; and with the account's row
// held by a frozen station, the other station's login reaches its main
// window within 10 s and its batch ends within 15 s saying why.
#include "core/screens/FrmStatus.h"
#include "platform/ui/ChamadaServico.h"
#include "tests/cash_receivables/enviador_banco.h"
#include "tests/cash_receivables/pasta_propria.h"
#include "tests/cash_receivables/servidor/estacoes_remessas.h"
#include "tests/cash_receivables/vigia_pastas.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMap>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <ostream>

namespace {

enum class Disposicao {
    Compartilhada, // one folder, every station's
    Separadas      // one per machine, under the same path
};

struct Falha {
    bool congela;        // frozen (SIGSTOP), else killed
    const char *momento; // "antes", "depois", "registro", "nomeado"
    bool naPartida;      // in the remittance its start makes, else in a batch's
    Disposicao pastas;
    bool enviador;       // the uploader moves every .REM it sees
};

void PrintTo(const Falha &f, std::ostream *os)
{
    *os << (f.congela ? "congelada" : "morta") << " em " << f.momento << (f.naPartida ? " na partida" : " no lote")
        << (f.pastas == Disposicao::Separadas ? ", pastas separadas" : ", pasta compartilhada")
        << (f.enviador ? ", com enviador" : "");
}

class RemessasEmFalha : public RemessasNaPasta {};

class FalhaNaRemessa : public RemessasEmFalha, public ::testing::WithParamInterface<Falha> {
protected:
    // This station started as `estacao` into `pasta`: the time its login
    // took to the main window, and the time its start's remittance work then
    // took, in ms.
    bool IniciaMedindo(const QString &estacao, const QString &pasta, qint64 &loginMs, qint64 &partidaMs)
    {
        GravaIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("NomeComputador"),
                 estacao);
        EXPECT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("ZelkorPaf"))));
        EXPECT_TRUE(QFile::link(pasta, home.filePath(QStringLiteral("ZelkorPaf/Remessa"))));
        QElapsedTimer relogio;
        relogio.start();
        TFrmPadraoVidODo *janela = IniciaCaixa();
        loginMs = relogio.elapsed();
        EXPECT_NE(janela, nullptr) << Mensagens();
        relogio.restart();
        const bool partida = janela && EsperaPartidaDosBoletos();
        partidaMs = relogio.elapsed();
        return janela && Modulo() && partida;
    }

    // What reached the bank, by number: each .REM left in a folder ("A:name")
    // and each one the uploader took ("enviado A:name", from `enviados`),
    // byte-equal to the database's copy.
    QMap<int, QStringList> NoBanco(const QStringList &pastas, const QString &enviados) const
    {
        static const QRegularExpression levado(QStringLiteral("^\\d{4}-([AB])-(CB\\d{4}\\d{6}\\.REM)$"));
        QList<std::pair<QString, QString>> copias; // where, file
        for (int i = 0; i < pastas.size(); ++i)
            for (const QString &n : Arquivos(pastas[i], QStringLiteral("CB*.REM")))
                copias.append({QString(QLatin1Char(char('A' + i))) + QLatin1Char(':') + n, QDir(pastas[i]).filePath(n)});
        for (const QString &n : QDir(enviados).entryList(QDir::Files, QDir::Name)) {
            const QRegularExpressionMatch m = levado.match(n);
            EXPECT_TRUE(m.hasMatch()) << n.toStdString();
            if (m.hasMatch())
                copias.append({QStringLiteral("enviado ") + m.captured(1) + QLatin1Char(':') + m.captured(2),
                               QDir(enviados).filePath(n)});
        }
        QMap<int, QStringList> r;
        for (const auto &[onde, arquivo] : copias) {
            const int numero = QFileInfo(arquivo).fileName().right(10).left(6).toInt();
            EXPECT_EQ(Conteudo(arquivo), CopiaNoBanco(numero)) << onde.toStdString();
            r[numero] << onde;
        }
        return r;
    }

    // The titles of each delivered remittance, as the bank got it, once.
    void CadaBoletoNumaRemessa(const QMap<int, QStringList> &banco, const QList<int> &codigos)
    {
        QHash<QString, int> vezes;
        for (auto it = banco.cbegin(); it != banco.cend(); ++it)
            for (const QString &t : TitulosDe(CopiaNoBanco(it.key()))) {
                ++vezes[t];
                EXPECT_EQ(Remessa(QStringLiteral("COD_REMESSA"), t.section(QLatin1Char('/'), 0, 0).toInt()),
                          QString::number(it.key()))
                    << t.toStdString();
            }
        for (int c : codigos)
            EXPECT_EQ(vezes.value(QStringLiteral("%1/1").arg(c)), 1) << c;
    }
};

} // namespace

// The station stopped at the moment the test gives: killed, or frozen and
// then let go on, when it writes its batch of 9101-9105 or its start's
// remittance; once let go on, and the other station's batch written, a
// batch of 9111.
TEST_F(RemessasEmFalha, DISABLED_ParaNumPasso)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo dos testes RemessasEmFalha.*";
    DizCasa();
    const QString momento = qEnvironmentVariable("PDV_REMESSAS_MOMENTO");
    const bool congela = qEnvironmentVariable("PDV_REMESSAS_ACAO") == QLatin1String("congela");
    if (qEnvironmentVariable("PDV_REMESSAS_ONDE") == QLatin1String("partida")) {
        MorreNaRemessa(momento, congela);
        EsperaSinal();
        ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-A")));
        Imprime("K", Ditos());
    } else {
        ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-A")));
        MorreNaRemessa(momento, congela);
        EsperaSinal();
        Imprime("K", Lote(Codigos(9101, 9105)));
    }
    Marca(QStringLiteral("a-seguiu"));
    ASSERT_TRUE(Espera(QStringLiteral("b-gerou")));
    Imprime("V", Lote({9111}));
}

TEST_P(FalhaNaRemessa, NenhumNumeroChegaAoBancoDuasVezesNemAntesDoAnteriorENenhumaEstacaoEsperaSemDizer)
{
    const Falha caso = GetParam();
    const QString momento = QLatin1String(caso.momento);
    const bool separadas = caso.pastas == Disposicao::Separadas;
    if (separadas) {
        const QString porque = SemMontagemPropria();
        if (!porque.isEmpty())
            GTEST_SKIP() << porque.toStdString();
    }
    const QList<int> deA = Codigos(9101, 9105);
    Insere(deA);
    Insere({9111, 9201, 9202});
    // In the start's remittance: A's boletos numbered by A in an earlier
    // run, in no remittance.
    if (caso.naPartida)
        for (int c : deA)
            ExecutaNoServidor(QStringLiteral("UPDATE CONTAS_RECEBER SET NOSSO_NUMERO_BOLETO_PRE = '%1', BOLETO_ESTACAO = "
                                             "'ESTACAO-A', IMPRESSO_BOLETA = 'S' WHERE COD_CTR = %2")
                                  .arg(QString::number(c - 9000).rightJustified(8, QLatin1Char('0')))
                                  .arg(c));
    ASSERT_TRUE(pastaA.isValid() && pastaB.isValid());
    const QStringList fisicas{pastaA.path(), pastaB.path()};
    // The path each station names: A's own folder bound over B's in A's
    // namespace when they are separate.
    const QString caminho = separadas ? pastaB.path() : pastaA.path();
    VigiaPastas vigia(fisicas);
    ASSERT_TRUE(vigia.Ativa());
    QTemporaryDir banco;
    std::unique_ptr<EnviadorDoBanco> enviador;
    if (caso.enviador) {
        enviador = std::make_unique<EnviadorDoBanco>(fisicas, banco.path());
        ASSERT_TRUE(enviador->Ativo());
    }
    const auto comoA = [&](QProcess &p) {
        if (separadas)
            PastaPropria(p, pastaA.path(), caminho);
    };

    QProcess a;
    comoA(a);
    qputenv("PDV_REMESSAS_ACAO", caso.congela ? "congela" : "mata");
    qputenv("PDV_REMESSAS_ONDE", caso.naPartida ? "partida" : "lote");
    const bool pronta = Outra(a, "DISABLED_ParaNumPasso", momento, caminho, "RemessasEmFalha");
    qunsetenv("PDV_REMESSAS_ACAO");
    qunsetenv("PDV_REMESSAS_ONDE");
    ASSERT_TRUE(pronta) << FimDaOutra(a, 1000).toStdString();
    DaSinal();
    QString saidaA;
    CasaDaMorta casaA;
    if (caso.congela) {
        ASSERT_TRUE(Parou(a.processId())) << FimDaOutra(a, 1000).toStdString();
    } else {
        saidaA = FimDaOutra(a);
        casaA.casa = Linhas(saidaA, QStringLiteral("CASA")).value(0);
        ASSERT_EQ(a.exitStatus(), QProcess::CrashExit) << saidaA.toStdString();
        ASSERT_TRUE(EsperaParar(QStringLiteral("ESTACAO-A")));
    }

    // The other station logs in and writes its batch meanwhile.
    qint64 loginMs = 0, partidaMs = 0;
    ASSERT_TRUE(IniciaMedindo(QStringLiteral("ESTACAO-B"), caminho, loginMs, partidaMs));
    const QStringList inicioB = Ditos();
    prompt.limpa();
    QElapsedTimer relogio;
    relogio.start();
    const QStringList deB = Lote({9201, 9202});
    const qint64 loteMs = relogio.elapsed();
    std::printf("MEDIDA login %lld ms, partida %lld ms, lote %lld ms\n", static_cast<long long>(loginMs),
                static_cast<long long>(partidaMs), static_cast<long long>(loteMs));
    std::fflush(stdout);
    QStringList ditosB = inicioB + deB;
    for (QString &d : ditosB)
        if (d.startsWith(QLatin1String("MSG ")))
            d.remove(0, 4);
    const bool contaPresa = caso.congela && momento == QLatin1String("antes");
    if (caso.congela) {
        EXPECT_LT(loginMs, 10000) << Mensagens();
        EXPECT_LT(partidaMs, 15000) << Mensagens();
        EXPECT_LT(loteMs, 15000) << deB.join('\n').toStdString();
    }
    // A held account is said, with the boletos it left without a number.
    EXPECT_EQ(deB.filter(QStringLiteral("em uso por outra estação")).size(), contaPresa ? 1 : 0)
        << deB.join('\n').toStdString();
    if (contaPresa) {
        EXPECT_TRUE(deB.filter(QStringLiteral("em uso por outra estação")).value(0).contains(QStringLiteral("9201/1, 9202/1")))
            << deB.join('\n').toStdString();
    }
    // A number begun in a folder this station cannot see waits for the
    // station that began it, said; none is written into another folder.
    const bool espera = separadas && (momento == QLatin1String("registro") || momento == QLatin1String("nomeado"));
    const QStringList aguarda = ditosB.filter(QStringLiteral("aguarda a estação"));
    if (espera) {
        ASSERT_FALSE(aguarda.isEmpty()) << ditosB.join('\n').toStdString();
        EXPECT_TRUE(aguarda.first().startsWith(QStringLiteral("A remessa 1 da conta 2 aguarda a estação ESTACAO-A, que "
                                                              "começou a gravá-la na pasta %1/ em ")
                                                   .arg(QFileInfo(caminho).canonicalFilePath())))
            << aguarda.first().toStdString();
    } else {
        EXPECT_EQ(aguarda, QStringList()) << ditosB.join('\n').toStdString();
    }
    EXPECT_EQ(ditosB.filter(QStringLiteral("Erro")), QStringList()) << ditosB.join('\n').toStdString();

    // The stopped station runs again: let go on, or started again.
    QProcess volta;
    CasaDaMorta casaVolta;
    QString saidaVolta;
    if (caso.congela) {
        ::kill(qint64(a.processId()), SIGCONT);
        ASSERT_TRUE(Espera(QStringLiteral("a-seguiu"))) << FimDaOutra(a, 1000).toStdString();
        Marca(QStringLiteral("b-gerou"));
        saidaVolta = FimDaOutra(a);
        casaA.casa = Linhas(saidaVolta, QStringLiteral("CASA")).value(0);
        EXPECT_EQ(a.exitCode(), 0) << saidaVolta.toStdString();
    } else {
        comoA(volta);
        ASSERT_TRUE(Outra(volta, "DISABLED_VoltaDepoisDaRemessa", QString(), caminho))
            << FimDaOutra(volta, 1000).toStdString();
        ASSERT_TRUE(Espera(QStringLiteral("a-iniciou")));
        Marca(QStringLiteral("b-gerou"));
        saidaVolta = FimDaOutra(volta);
        EXPECT_EQ(volta.exitCode(), 0) << saidaVolta.toStdString();
    }
    const QStringList v = Linhas(saidaVolta, QStringLiteral("V"));
    ASSERT_FALSE(v.isEmpty()) << saidaVolta.toStdString();
    EXPECT_TRUE(v.first().startsWith(QStringLiteral("ARQUIVO "))) << saidaVolta.toStdString();
    EXPECT_EQ(saidaVolta.count(QStringLiteral("Erro")), 0) << saidaVolta.toStdString();
    // And the other station once more: what it left without a number goes now.
    const QStringList deNovo = Lote({9201, 9202});
    EXPECT_EQ(deNovo.filter(QStringLiteral("Erro")), QStringList()) << deNovo.join('\n').toStdString();
    EXPECT_EQ(deNovo.filter(QStringLiteral("aguarda")), QStringList()) << deNovo.join('\n').toStdString();

    // The bank's view.
    enviador.reset();
    const int numeros = Contador().toInt() - 1;
    const QMap<int, QStringList> todos = NoBanco(fisicas, banco.path());
    QStringList duasVezes;
    for (int n = 1; n <= numeros; ++n)
        if (todos.value(n).size() != 1)
            duasVezes << QStringLiteral("%1: %2").arg(n).arg(todos.value(n).join(QStringLiteral(", ")));
    EXPECT_EQ(duasVezes, QStringList());
    EXPECT_EQ(todos.keys().size(), numeros);
    EXPECT_EQ(ForaDeOrdem(vigia.Nomes(), numeros), QString());
    EXPECT_EQ(TextoNoServidor(QStringLiteral("SELECT COUNT(*) FROM REMESSAS_BANCO WHERE COD_CONTA = 2 AND ENTREGUE_EM IS "
                                             "NULL")),
              QStringLiteral("0"));
    CadaBoletoNumaRemessa(todos, deA + QList<int>{9111, 9201, 9202});
    for (const QString &p : fisicas)
        EXPECT_EQ(QDir(p).entryList({QStringLiteral("*.entregando"), QStringLiteral("*.ja-entregue"),
                                     QStringLiteral("*.nao-registrada")},
                                    QDir::Files),
                  QStringList())
            << p.toStdString();
    if (caso.enviador) {
        for (const QString &p : fisicas)
            EXPECT_EQ(Arquivos(p, QStringLiteral("CB*.REM")), QStringList()) << p.toStdString();
    }
}

namespace {

std::vector<Falha> Falhas()
{
    std::vector<Falha> r;
    for (bool congela : {false, true})
        for (const char *m : {"antes", "depois", "registro", "nomeado"}) {
            for (Disposicao p : {Disposicao::Compartilhada, Disposicao::Separadas})
                for (bool enviador : {false, true})
                    r.push_back({congela, m, false, p, enviador});
            r.push_back({congela, m, true, Disposicao::Compartilhada, true});
            r.push_back({congela, m, true, Disposicao::Separadas, false});
        }
    return r;
}

std::string NomeDaFalha(const ::testing::TestParamInfo<Falha> &i)
{
    std::string n = i.param.congela ? "Congela_" : "Mata_";
    n += i.param.momento;
    n += i.param.naPartida ? "_Partida" : "_Lote";
    n += i.param.pastas == Disposicao::Separadas ? "_Separadas" : "_Compartilhada";
    if (i.param.enviador)
        n += "_Enviador";
    return n;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Falhas, FalhaNaRemessa, ::testing::ValuesIn(Falhas()), NomeDaFalha);

// The account's row held by a station stopped in its step (a connection
// that took the row and went silent): the batch waits for it, the status
// window counting down, and the cashier's Esc ends the wait at once; the
// batch says which instalments went without a boleto. With the row free,
// the next batch numbers them.
TEST_F(RemessasEmFalha, EscEncerraAEsperaPelaContaEOLoteDizOQueFicouSemBoleto)
{
    Insere({9201, 9202});
    ASSERT_TRUE(pastaA.isValid());
    ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-B"), pastaA.path()));
    pdv::db::Database outra(nome, EstacaoNoServidor::Parametros());
    outra.open();
    pdv::db::Transaction trava(&outra);
    trava.startTransaction();
    {
        pdv::db::Query q(&outra, &trava);
        q.setSQL(QStringLiteral("SELECT COD_CONTA FROM CONTAS_CORRENTE WHERE COD_CONTA = 2 WITH LOCK"));
        q.open();
        q.close();
    }
    // The cashier's Esc, typed a couple of seconds into the wait, while the
    // wait is on screen (between the engine's tries of a second).
    QString contagem;
    QElapsedTimer relogio;
    QTimer esc;
    esc.setInterval(20);
    QObject::connect(&esc, &QTimer::timeout, [&] {
        if (relogio.elapsed() < 2000 || !EsperaEmCurso())
            return;
        esc.stop();
        if (frmStatus && frmStatus->isVisible())
            contagem = frmStatus->lblStatus->text();
        QTest::keyClick(FrmPadraoVidODo.data(), Qt::Key_Escape);
    });
    esc.start();
    relogio.start();
    const QStringList deB = Lote({9201, 9202});
    // Ended by the Esc (said so below), never left to run its 6 s.
    EXPECT_LT(relogio.elapsed(), 15000);
    EXPECT_TRUE(contagem.startsWith(QStringLiteral("A conta 2 está em uso por outra estação (numerando boletos ou "
                                                   "registrando uma remessa).\nAguardando a conta: ")))
        << contagem.toStdString();
    EXPECT_EQ(deB.join('\n').toStdString(),
              QStringLiteral("SEM BOLETO 9201\nSEM BOLETO 9202\nMSG A conta 2 estava em uso por outra estação e a espera "
                             "por ela foi interrompida: as "
                             "parcelas 9201/1, 9202/1 ficaram sem boleto. Gere os boletos delas de novo quando a conta "
                             "estiver livre.\nMSG Nenhum boleto neste lote: nada a enviar ao banco. Nenhum arquivo de "
                             "remessa foi gerado.")
                  .toStdString());
    EXPECT_FALSE(frmStatus && frmStatus->isVisible());
    trava.rollback();
    EXPECT_EQ(Lote({9201, 9202}), QStringList{QStringLiteral("ARQUIVO 1")} + Textos({9201, 9202}));
}
