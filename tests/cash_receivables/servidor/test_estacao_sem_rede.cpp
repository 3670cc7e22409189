// The README's server setting, run as written on a server machine of the
// test's own (a network namespace joined to this machine by a wire, the
// package's Firebird server running in it): a station, the program started
// as main() starts it across that wire, has its wire cut as a cable pulled
// or a machine switched off, idle, or while the server was sending it
// something (the server made to send by itself: Firebird's
// DummyPacketInterval of 20 s). From inside the server's machine, the
// program's own view of who runs (the engine's attachments) counts that
// station as stopped within 5 minutes.
#include "cash_receivables/data/EstacoesEmExecucao.h"
#include "tests/cash_receivables/servidor/estacoes_remessas.h"
#include "tests/support/LeiaMe.h"
#include "tests/support/RedeIsolada.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

class EstacaoSemRede : public RemessasNaPasta {
protected:
    EstacaoSemRede() : RemessasNaPasta("PDV_SEM_REDE", "semrede") {}
};

// The server sending the station something when its wire is cut.
class EstacaoSemRedeCortada : public EstacaoSemRede, public ::testing::WithParamInterface<bool> {};

// The lines a process printed so far that start with `prefixo`, waiting up
// to `ms` for one: its text after the prefix ("" when none came).
QString LinhaDe(QProcess &p, QByteArray &lido, const QByteArray &prefixo, int ms)
{
    QElapsedTimer relogio;
    relogio.start();
    for (;;) {
        lido += p.readAll();
        for (const QByteArray &l : lido.split('\n'))
            if (l.startsWith(prefixo + ' '))
                return QString::fromLatin1(l.mid(prefixo.size() + 1)).trimmed();
        if (relogio.elapsed() > ms || p.state() == QProcess::NotRunning)
            return {};
        p.waitForReadyRead(500);
    }
}

} // namespace

// The station whose wire the test cuts.
TEST_F(EstacaoSemRede, DISABLED_Estacao)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo do teste EstacaoSemRede.*";
    ASSERT_TRUE(Inicia(QStringLiteral("ESTACAO-A")));
    EsperaSinal();
    // Until the test ends it.
    for (;;)
        QThread::msleep(100);
}

// Inside the server's machine: who runs, as the other stations read it,
// each quarter of a second; "RODA" when station A runs, then "PAROU" when it
// no longer does, each with the moment (ms since the epoch).
TEST(EstacaoSemRedeObservador, DISABLED_Observa)
{
    const QString banco = qEnvironmentVariable("PDV_SEM_REDE_BANCO");
    if (banco.isEmpty())
        GTEST_SKIP() << "processo filho: só como processo do teste EstacaoSemRede.*";
    pdv::db::Database db(banco, EstacaoNoServidor::Parametros());
    db.open();
    bool rodou = false;
    for (;;) {
        const bool roda = EstacoesEmExecucao(db, QStringLiteral("OBSERVADOR")).Roda(QStringLiteral("ESTACAO-A"));
        if (roda != rodou || !roda) {
            std::printf("%s %lld\n", roda ? "RODA" : (rodou ? "PAROU" : "AINDA"),
                        static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
            std::fflush(stdout);
        }
        if (rodou && !roda)
            return;
        rodou = roda;
        QThread::msleep(250);
    }
}

TEST_P(EstacaoSemRedeCortada, OServidorSabeEmMinutosQueParouUmaEstacaoCujaRedeCaiu)
{
    const bool respondendo = GetParam();
    pdv::test::RedeIsolada rede;
    if (!rede.impossivel().isEmpty())
        GTEST_SKIP() << rede.impossivel().toStdString();
    pdv::test::ServidorPrivado servidor;
    if (!servidor.impossivel().isEmpty())
        GTEST_SKIP() << servidor.impossivel().toStdString();

    // The README's setting, on the server's machine (its settings file in a
    // folder of the test's instead of /etc/sysctl.d).
    const QStringList sh = pdv::test::BlocosDoLeiaMe(
        pdv::test::SecaoDoLeiaMe(QStringLiteral("A station whose machine went: the server's setting")), QStringLiteral("sh"));
    ASSERT_EQ(sh.size(), 1);
    ASSERT_TRUE(sh[0].contains(QStringLiteral("/etc/sysctl.d/"))) << sh[0].toStdString();
    QTemporaryDir etc;
    ASSERT_TRUE(etc.isValid());
    QString saida;
    ASSERT_TRUE(rede.Executa(QStringLiteral("bash"),
                             {QStringLiteral("-euo"), QStringLiteral("pipefail"), QStringLiteral("-c"),
                              QString(sh[0]).replace(QStringLiteral("/etc/sysctl.d/"), etc.path() + QLatin1Char('/'))},
                             &saida))
        << saida.toStdString();
    ASSERT_TRUE(rede.Executa(QStringLiteral("sysctl"), {QStringLiteral("-n"), QStringLiteral("net.ipv4.tcp_keepalive_time")},
                             &saida));
    ASSERT_EQ(saida.trimmed(), QStringLiteral("60"));

    // The shop's server there, and the station across the wire.
    servidor.NaRede(rede);
    if (respondendo)
        servidor.Configura(QStringLiteral("DummyPacketInterval = 20"));
    ASSERT_TRUE(NoServidor(servidor));
    QProcess estacao;
    ASSERT_TRUE(OutraEstacao(estacao, QStringLiteral("EstacaoSemRede.DISABLED_Estacao")))
        << FimDaOutra(estacao, 1000).toStdString();
    DaSinal();

    // The other stations' view, from the server's machine.
    QProcess observa;
    const int ns = ::open(QFile::encodeName(rede.Arquivo()).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(ns, 0);
    observa.setChildProcessModifier([ns] {
        if (!pdv::test::RedeIsolada::Entra(ns))
            ::_exit(125);
    });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PDV_SEM_REDE_BANCO"), nome);
    observa.setProcessEnvironment(env);
    observa.setProcessChannelMode(QProcess::MergedChannels);
    observa.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_also_run_disabled_tests"),
                   QStringLiteral("--gtest_filter=EstacaoSemRedeObservador.DISABLED_Observa")});
    ::close(ns);
    QByteArray lido;
    ASSERT_FALSE(LinhaDe(observa, lido, "RODA", 60000).isEmpty()) << lido.toStdString();

    // The wire cut: the station's machine goes silent.
    const qint64 corte = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(rede.Corta());
    const QString parou = LinhaDe(observa, lido, "PAROU", 330000);
    ASSERT_FALSE(parou.isEmpty()) << lido.toStdString();
    const qint64 ms = parou.toLongLong() - corte;
    std::printf("MEDIDA estação sem rede (%s) dada como parada em %lld ms\n", respondendo ? "respondida" : "ociosa",
                static_cast<long long>(ms));
    std::fflush(stdout);
    EXPECT_LE(ms, 300000);
    estacao.kill();
    FimDaOutra(estacao, 10000);
    observa.waitForFinished(10000);
    // The wire back: this test's own connection ends at once.
    rede.Religa();
}

INSTANTIATE_TEST_SUITE_P(Corte, EstacaoSemRedeCortada, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return std::string(i.param ? "Respondida" : "Ociosa");
                         });
