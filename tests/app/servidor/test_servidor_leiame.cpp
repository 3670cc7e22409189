// The README's steps that serve the shop's file from the Firebird server, run
// as written against the server on 127.0.0.1:3050 (the one the test command
// starts, or that already runs; never stopped): the file moved to a folder of
// the server's user, the station started on it by VidOdo.ini's server lines,
// and beside the running station the README's isql line reads and writes,
// pdv-dbtool adds a cashier and gbak backs it up, while the file itself is
// refused to a program that opens it directly.

#include "tests/app/ProgramaReal.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/LeiaMe.h"
#include "tests/support/ProgramaFixture.h"
#include "tests/support/ServidorPrivado.h"
#include "tests/support/Sinal.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

class ServidorLeiaMe : public ProgramaFixture {
protected:
    void TearDown() override
    {
        if (pdv.state() != QProcess::NotRunning) {
            pdv.kill();
            pdv.waitForFinished(10000);
        }
        ProgramaFixture::TearDown();
    }
    // SIGTERM to the running station: its orderly end (FimEmOrdem).
    ::testing::AssertionResult TerminaEmOrdem()
    {
        QElapsedTimer relogio;
        relogio.start();
        if (!pdv::test::Sinaliza(pdv, SIGTERM))
            return ::testing::AssertionFailure() << "the station could not be signalled";
        pdv.waitForFinished(30000);
        return FimEmOrdem(pdv, relogio.elapsed(), pdv.readAll());
    }
    QProcess pdv;
};

TEST_F(ServidorLeiaMe, EstacaoEFerramentasPeloServidor)
{
    QString porque;
    if (!pdv::test::FirebirdServer::available(&porque))
        GTEST_SKIP() << porque.toStdString();
    const QString secao = pdv::test::SecaoDoLeiaMe(QStringLiteral("The shop's database on the Firebird server"));
    const QStringList sh = pdv::test::BlocosDoLeiaMe(secao, QStringLiteral("sh")),
                      ini = pdv::test::BlocosDoLeiaMe(secao, QStringLiteral("ini"));
    ASSERT_EQ(sh.size(), 2) << secao.toStdString();
    ASSERT_EQ(ini.size(), 1) << secao.toStdString();
    const QRegularExpressionMatch dbtoolLeiaMe =
        QRegularExpression(QStringLiteral("`ISC_PASSWORD=senha-do-SYSDBA build/bin/pdv-dbtool cashier\\s+"
                                          "127\\.0\\.0\\.1:/srv/pdv/pdv\\.fdb (\\S+)`"))
            .match(secao);
    ASSERT_TRUE(dbtoolLeiaMe.hasMatch()) << "the README's pdv-dbtool line through the server was not found";
    const QRegularExpressionMatch gbakLeiaMe =
        QRegularExpression(QStringLiteral("`(gbak -b -user SYSDBA -password senha-do-SYSDBA\\s+"
                                          "127\\.0\\.0\\.1:/srv/pdv/pdv\\.fdb /srv/pdv/copia\\.fbk)`"))
            .match(secao);
    ASSERT_TRUE(gbakLeiaMe.hasMatch()) << "the README's gbak line through the server was not found";

    // The repository folder of the steps: its data/ holds the shop's file,
    // and /srv/pdv is a folder beside it that the server's user reaches.
    QTemporaryDir raiz;
    ASSERT_TRUE(raiz.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(raiz.path()).constData(), 0711), 0);
    ASSERT_TRUE(QDir().mkpath(raiz.filePath(QStringLiteral("data"))));
    ASSERT_TRUE(QFile::copy(base->path(), raiz.filePath(QStringLiteral("data/pdv.fdb"))));
    const QString srv = raiz.filePath(QStringLiteral("srv-pdv"));
    const QString senha = pdv::test::FirebirdServer::password();
    auto noTeste = [&](QString t) {
        return t.replace(QStringLiteral("/srv/pdv"), srv).replace(QStringLiteral("senha-do-SYSDBA"), senha);
    };

    QProcess passos;
    passos.setWorkingDirectory(raiz.path());
    passos.setProcessChannelMode(QProcess::MergedChannels);
    passos.start(QStringLiteral("bash"), {QStringLiteral("-euo"), QStringLiteral("pipefail"), QStringLiteral("-c"),
                                          noTeste(sh[0])});
    ASSERT_TRUE(passos.waitForFinished(60000));
    const QString saida = QString::fromUtf8(passos.readAll());
    ASSERT_EQ(passos.exitCode(), 0) << saida.toStdString();
    EXPECT_TRUE(saida.contains(senha)) << saida.toStdString();
    const QString banco = srv + QStringLiteral("/pdv.fdb");
    ASSERT_TRUE(QFileInfo::exists(banco));
    EXPECT_EQ(QFileInfo(banco).owner(), QStringLiteral("firebird"));

    // The station's database lines, as the README gives them.
    for (const QString &linha : noTeste(ini[0]).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        ASSERT_GT(igual, 0) << linha.toStdString();
        GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("ConfiguracaoLocal"), linha.left(igual),
                 linha.mid(igual + 1));
    }
    QTemporaryDir tmp;
    PreparaPrograma(pdv, home.path(), tmp.path());
    pdv.start(QStringLiteral(PDV_PROGRAMA), {});
    ASSERT_TRUE(pdv.waitForStarted(30000));
    ASSERT_TRUE(EsperaAte([&] { return ChegouAoLogin(home.path()); }, 180000,
                          [&] { return pdv.state() == QProcess::Running; }))
        << pdv.readAll().toStdString();

    // Beside it, the README's isql line writes and reads through the server.
    QStringList isql = noTeste(sh[1]).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_EQ(isql.value(0), QStringLiteral("isql-fb"));
    const QString alvo = isql.takeLast();
    isql.removeFirst();
    const QString escrito = IsqlUmaVez(alvo,
                                       QStringLiteral("update USUARIO set ATIVO = 'S' where COD_USU = 1; commit; "
                                                      "select 'LIDO' || count(*) from USUARIO;"),
                                       QString(), QString(), nullptr, isql);
    EXPECT_TRUE(escrito.contains(QLatin1String("LIDO2"))) << escrito.toStdString();

    // And pdv-dbtool adds a cashier through it.
    QProcess dbtool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_PASSWORD"), senha);
    dbtool.setProcessEnvironment(env);
    dbtool.start(QStringLiteral(PDV_DBTOOL), {QStringLiteral("cashier"), noTeste(QStringLiteral("127.0.0.1:/srv/pdv/pdv.fdb")),
                                              dbtoolLeiaMe.captured(1)});
    dbtool.write("4321\n");
    dbtool.closeWriteChannel();
    ASSERT_TRUE(dbtool.waitForFinished(60000));
    EXPECT_EQ(dbtool.exitCode(), 0) << dbtool.readAllStandardError().constData();
    const QString lido = IsqlUmaVez(alvo, QStringLiteral("select 'LIDO' || count(*) from USUARIO;"), QString(),
                                    QString(), nullptr, isql);
    EXPECT_TRUE(lido.contains(QLatin1String("LIDO3"))) << lido.toStdString();

    // The README's backup while the station sells.
    QProcess gbak;
    gbak.setProcessChannelMode(QProcess::MergedChannels);
    gbak.start(QStringLiteral("bash"), {QStringLiteral("-c"), noTeste(gbakLeiaMe.captured(1).simplified())});
    ASSERT_TRUE(gbak.waitForFinished(300000));
    EXPECT_EQ(gbak.exitCode(), 0) << gbak.readAll().toStdString();
    EXPECT_GT(QFileInfo(srv + QStringLiteral("/copia.fbk")).size(), 0);

    // The file itself is the server's: a program that opens it is refused.
    QTemporaryDir travas;
    const QString direto = IsqlUmaVez(banco, QStringLiteral("select 'LIDO' || count(*) from USUARIO;"), QString(),
                                      travas.path());
    EXPECT_FALSE(direto.contains(QLatin1String("LIDO"))) << direto.toStdString();
    EXPECT_TRUE(direto.contains(QLatin1String("Database already opened"))) << direto.toStdString();

    ASSERT_EQ(pdv.state(), QProcess::Running) << pdv.readAll().toStdString();
    EXPECT_TRUE(TerminaEmOrdem());

    // A server on another port is named as the README says, the port after
    // the address and a slash: a server of the test's own, on a port of its
    // own, reached by the station and by isql.
    const QRegularExpressionMatch comPorta =
        QRegularExpression(QStringLiteral("`192\\.168\\.0\\.10/([0-9]+):/srv/pdv/pdv\\.fdb`")).match(secao);
    ASSERT_TRUE(comPorta.hasMatch()) << "the README's name of a server on another port was not found";
    pdv::test::ServidorPrivado outro;
    ASSERT_TRUE(outro.impossivel().isEmpty()) << outro.impossivel().toStdString();
    QString erro;
    ASSERT_TRUE(outro.Inicia(&erro)) << erro.toStdString();
    ASSERT_NE(outro.porta(), 3050);
    outro.CopiaBanco(base->path(), QStringLiteral("pdv.fdb"));
    const QString nomeComPorta = outro.Nome(QStringLiteral("pdv.fdb"));
    ASSERT_TRUE(nomeComPorta.startsWith(QStringLiteral("127.0.0.1/%1:").arg(outro.porta()))) << nomeComPorta.toStdString();
    for (const char *chave : {"CaminhoBancoPAF", "CaminhoBancoServer"})
        GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("ConfiguracaoLocal"), QLatin1String(chave), nomeComPorta);
    // The first run's logs already say it reached the login: this one's
    // connection is one more.
    auto conexoes = [&] { return TextoDosArquivos(home.path()).count(QLatin1String("IBDatabaseServerAfterConnect")); };
    const qsizetype antes = conexoes();
    pdv.start(QStringLiteral(PDV_PROGRAMA), {});
    ASSERT_TRUE(pdv.waitForStarted(30000));
    ASSERT_TRUE(EsperaAte([&] { return conexoes() > antes; }, 180000, [&] { return pdv.state() == QProcess::Running; }))
        << pdv.readAll().toStdString();
    const QString pelaPorta = IsqlUmaVez(nomeComPorta, QStringLiteral("select 'LIDO' || count(*) from USUARIO;"),
                                         QString(), QString(), nullptr, isql);
    EXPECT_TRUE(pelaPorta.contains(QLatin1String("LIDO2"))) << pelaPorta.toStdString();
    EXPECT_TRUE(TerminaEmOrdem());
}
