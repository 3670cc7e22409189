// The README's steps for a shop's remittance folders, run as written
// against the shop's database on the suite's server, each station the
// program started as main() starts it: one folder every station shares
// (made in a temporary place instead of /srv/remessa, named in the account
// through isql, two stations writing into it); and a folder on each
// station (one path, a folder of each machine: the other station has its
// own folder bound over that path in a mount namespace of its own; one
// station stopped between its delivery's record and its file's name holds
// back the account's numbers, said, until it starts again; the README's
// line lists every folder's files in the order to send). The README's
// query says where each number went.
#include "cash_receivables/boletos/udmBoletos.h"
#include "core/data/Modulos.h"
#include "tests/cash_receivables/pasta_propria.h"
#include "tests/cash_receivables/servidor/estacoes_remessas.h"
#include "tests/support/Caminhos.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/LeiaMe.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

namespace {

const QString kSecao = QStringLiteral("Remittance folders of a shop with several stations");

class RemessasLeiaMe : public RemessasNaPasta {
protected:
    RemessasLeiaMe() : RemessasNaPasta("PDV_REMESSAS_LEIAME", "leiame") {}

    // A batch of the instalment `codigo` of account 2 with its remittance:
    // the file written, or "".
    QString RemessaDe(int codigo)
    {
        ExecutaNoServidor(QStringLiteral("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_EMP, DATA_CTR, COD_CLI, "
                                         "VENCTO_CTR, VALOR_CTR, PARCELA_CTR, CODIGO_CONTA, CODIGO_FORMA_PAGAMENTO) VALUES "
                                         "(%1, 1, 1, '%2', 2, '%3', 50, '1', 2, 8)")
                              .arg(codigo)
                              .arg(QDate::currentDate().toString(Qt::ISODate),
                                   QDate::currentDate().addDays(30).toString(Qt::ISODate)));
        auto *m = Modulo();
        if (!m->IniciaBoleta(2, 0))
            return {};
        const int n = m->IniciaRemessa(2);
        if (!m->InsereBoleto(codigo, 1, n, false, OcorrenciaBoleto::RemessaRegistrar) || !m->GerarRemessa(n))
            return {};
        return m->ArquivoRemessa();
    }
    // Runs `sql` through isql-fb on the shop's database, as the README's
    // line does; its output.
    QString Isql(const QString &sql) const
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                            QStringLiteral("-password"), pdv::test::FirebirdServer::password(), nome});
        if (!p.waitForStarted())
            return QStringLiteral("(isql-fb não iniciou)");
        p.write(sql.toUtf8() + '\n');
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAll());
    }
    // Runs a README shell step with bash; its output, and false on failure.
    static bool Shell(const QString &passo, QString &saida)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("bash"), {QStringLiteral("-euo"), QStringLiteral("pipefail"), QStringLiteral("-c"), passo});
        const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        saida = QString::fromUtf8(p.readAll());
        return ok;
    }
    // The steps of the README's subsection `titulo` of the section: its
    // shell and SQL blocks, and the section's query.
    struct Passos {
        QStringList sh, sql;
        QString consulta;
    };
    static Passos PassosDoLeiaMe(const QString &titulo)
    {
        const QString secao = pdv::test::SecaoDoLeiaMe(kSecao);
        const QString passos = pdv::test::SubsecaoDoLeiaMe(secao, titulo);
        const QStringList consultas = pdv::test::BlocosDoLeiaMe(secao, QStringLiteral("sql"), true);
        Passos p{pdv::test::BlocosDoLeiaMe(passos, QStringLiteral("sh"), true),
                 pdv::test::BlocosDoLeiaMe(passos, QStringLiteral("sql"), true), consultas.value(0)};
        EXPECT_EQ(p.sh.size(), 2) << passos.toStdString();
        EXPECT_EQ(p.sql.size(), 1) << passos.toStdString();
        EXPECT_TRUE(p.consulta.startsWith(QStringLiteral("SELECT NUMERO"))) << secao.toStdString();
        return p;
    }
    // The README's query through isql: "number name station folder" of each
    // line, spaces folded.
    QStringList OndeFoi(const QString &sql) const
    {
        QStringList r;
        for (const QString &l : Isql(sql).split(QLatin1Char('\n')))
            if (l.contains(QStringLiteral(".REM")))
                r << l.simplified();
        return r;
    }
};

} // namespace

// The other station of the test below.
TEST_F(RemessasLeiaMe, DISABLED_OutraEstacao)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo do teste RemessasLeiaMe.UmaPastaParaTodasAsEstacoes";
    ASSERT_TRUE(Inicia(QStringLiteral("CAIXA 2")));
    EsperaSinal();
    ASSERT_TRUE(Espera(QStringLiteral("caixa1")));
    std::printf("ARQUIVO %s\n", qPrintable(RemessaDe(7802)));
    std::fflush(stdout);
}

TEST_F(RemessasLeiaMe, UmaPastaParaTodasAsEstacoes)
{
    const auto [sh, sql, consulta] = PassosDoLeiaMe(QStringLiteral("One folder for every station"));
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(sh[1].startsWith(QStringLiteral("isql-fb -user SYSDBA -password senha-do-SYSDBA "))) << sh[1].toStdString();
    QTemporaryDir raiz;
    ASSERT_TRUE(raiz.isValid());
    const QString pasta = raiz.filePath(QStringLiteral("srv-remessa"));
    const auto noTeste = [&](QString t) { return t.replace(QStringLiteral("/srv/remessa"), pasta); };

    // 1. The folder.
    QString saida;
    ASSERT_TRUE(Shell(noTeste(sh[0]), saida)) << saida.toStdString();
    ASSERT_TRUE(QFileInfo(pasta).isDir());
    // 2. The account's path, through isql on the server's database.
    saida = Isql(noTeste(sql[0]));
    EXPECT_FALSE(saida.contains(QStringLiteral("Statement failed"))) << saida.toStdString();
    EXPECT_EQ(TextoNoServidor(QStringLiteral("SELECT VUZOCAMINHOARQUIVOREMESSA FROM CONTAS_CORRENTE WHERE COD_CONTA = 2")),
              pasta);

    // 3. Two stations write into it.
    QProcess outra;
    ASSERT_TRUE(OutraEstacao(outra, QStringLiteral("RemessasLeiaMe.DISABLED_OutraEstacao")))
        << FimDaOutra(outra, 1000).toStdString();
    ASSERT_TRUE(Inicia(QStringLiteral("CAIXA 1"))) << Mensagens();
    DaSinal();
    const QString deste = RemessaDe(7801);
    Marca(QStringLiteral("caixa1"));
    const QString daOutra = FimDaOutra(outra);
    EXPECT_EQ(outra.exitCode(), 0) << daOutra.toStdString();
    EXPECT_EQ(QFileInfo(deste).absolutePath(), pasta) << Mensagens();
    const QStringList nomes = QDir(pasta).entryList({QStringLiteral("CB*.REM")}, QDir::Files, QDir::Name);
    ASSERT_EQ(nomes.size(), 2) << nomes.join(' ').toStdString();
    EXPECT_TRUE(nomes[0].endsWith(QStringLiteral("000001.REM")));
    EXPECT_TRUE(nomes[1].endsWith(QStringLiteral("000002.REM")));
    EXPECT_TRUE(daOutra.contains(QStringLiteral("ARQUIVO %1/%2").arg(pasta, nomes[1]))) << daOutra.toStdString();
    // Neither station's own data folder got a file.
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("ZelkorPaf/Remessa"))));

    // The README's query: each number, who wrote it and into which folder.
    const QString pastaEntrega = QFileInfo(pasta).canonicalFilePath() + QLatin1Char('/');
    const QString onde = OndeFoi(consulta).join(QLatin1Char('\n'));
    for (const QString &linha : {QStringLiteral("1 %1 CAIXA 1").arg(nomes[0]), QStringLiteral("2 %1 CAIXA 2").arg(nomes[1])})
        EXPECT_TRUE(onde.contains(linha + QLatin1Char(' ') + pastaEntrega)) << onde.toStdString();
}

// The station of another machine in the test below: killed between its
// delivery's record and its file's name ("parar"), or started again.
TEST_F(RemessasLeiaMe, DISABLED_CaixaUm)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo do teste RemessasLeiaMe.UmaPastaEmCadaEstacao";
    ASSERT_TRUE(Inicia(QStringLiteral("CAIXA 1")));
    Imprime("INICIO", Ditos());
    EsperaSinal();
    if (qEnvironmentVariable("PDV_REMESSAS_MOMENTO") == QLatin1String("parar")) {
        MorreNaRemessa(QStringLiteral("registro"));
        std::printf("ARQUIVO %s\n", qPrintable(RemessaDe(7801)));
        std::fflush(stdout);
    }
}

TEST_F(RemessasLeiaMe, UmaPastaEmCadaEstacao)
{
    const QString porque = SemMontagemPropria();
    if (!porque.isEmpty())
        GTEST_SKIP() << porque.toStdString();
    const auto [sh, sql, consulta] = PassosDoLeiaMe(QStringLiteral("A folder on each station"));
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(sh[0].contains(QStringLiteral("/var/lib/pdv/remessa"))) << sh[0].toStdString();
    ASSERT_TRUE(sh[1].contains(QStringLiteral("/mnt/caixa*/remessa"))) << sh[1].toStdString();
    // Each machine's folder, under one path: this station's is the folder at
    // that path; the other's is bound over it in its own namespace.
    QTemporaryDir raiz;
    ASSERT_TRUE(raiz.isValid());
    const QString caixa1 = raiz.filePath(QStringLiteral("caixa1/remessa")), caixa2 = raiz.filePath(QStringLiteral("caixa2/remessa"));
    const auto naMaquina = [&](QString t, const QString &pasta) {
        return t.replace(QStringLiteral("/var/lib/pdv/remessa"), pasta);
    };

    // 1. The folder on each machine.
    QString saida;
    for (const QString &pasta : {caixa1, caixa2}) {
        ASSERT_TRUE(Shell(naMaquina(sh[0], pasta), saida)) << saida.toStdString();
        ASSERT_TRUE(QFileInfo(pasta).isDir());
    }
    // 2. The account's path, the one every machine has.
    saida = Isql(naMaquina(sql[0], caixa2));
    EXPECT_FALSE(saida.contains(QStringLiteral("Statement failed"))) << saida.toStdString();

    // Caixa 1 stops between its delivery's record and its file's name.
    const auto caixaUm = [&](QProcess &p, const char *momento) {
        PastaPropria(p, caixa1, caixa2);
        return Outra(p, "DISABLED_CaixaUm", QLatin1String(momento), caixa2, "RemessasLeiaMe");
    };
    QProcess parada;
    ASSERT_TRUE(caixaUm(parada, "parar")) << FimDaOutra(parada, 1000).toStdString();
    DaSinal();
    const QString saidaParada = FimDaOutra(parada);
    ASSERT_EQ(parada.exitStatus(), QProcess::CrashExit) << saidaParada.toStdString();
    ASSERT_TRUE(EsperaParar(QStringLiteral("CAIXA 1")));
    // Caixa 2's remittance waits for it, said at its start and with its batch.
    ASSERT_TRUE(Inicia(QStringLiteral("CAIXA 2"))) << Mensagens();
    EXPECT_EQ(RemessaDe(7802), QString());
    const QStringList ditos = Ditos();
    ASSERT_EQ(ditos.filter(QStringLiteral("aguarda a estação CAIXA 1")).size(), 2) << Mensagens();
    EXPECT_TRUE(ditos.last().startsWith(QStringLiteral("A remessa 1 da conta 2 aguarda a estação CAIXA 1, que começou a "
                                                       "gravá-la na pasta %1/ em ")
                                            .arg(QFileInfo(caixa2).canonicalFilePath())))
        << ditos.last().toStdString();
    EXPECT_TRUE(ditos.last().contains(QStringLiteral("A estação CAIXA 1 não está aberta: a remessa vai para o banco quando "
                                                     "ela abrir.")))
        << ditos.last().toStdString();
    EXPECT_EQ(QDir(caixa2).entryList({QStringLiteral("CB*.REM")}, QDir::Files), QStringList());
    // Started again, caixa 1 ends it and writes what waited into its folder.
    QProcess deNovo;
    ASSERT_TRUE(caixaUm(deNovo, "")) << FimDaOutra(deNovo, 1000).toStdString();
    const QString saidaDeNovo = FimDaOutra(deNovo);
    EXPECT_EQ(deNovo.exitCode(), 0) << saidaDeNovo.toStdString();
    EXPECT_EQ(Linhas(saidaDeNovo, QStringLiteral("INICIO")), QStringList()) << saidaDeNovo.toStdString();
    // Caixa 2's next one goes into its own.
    EXPECT_EQ(QFileInfo(RemessaDe(7803)).absolutePath(), caixa2) << Mensagens();

    // 3. Every folder's files, in the order to send.
    ASSERT_TRUE(Shell(QString(sh[1]).replace(QStringLiteral("/mnt/caixa*/remessa"), raiz.filePath(QStringLiteral("caixa*/remessa"))),
                      saida))
        << saida.toStdString();
    const QStringList ordem = saida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(ordem.size(), 3) << saida.toStdString();
    EXPECT_TRUE(ordem[0].startsWith(caixa1 + QStringLiteral("/CB")) && ordem[0].endsWith(QStringLiteral("000001.REM")))
        << saida.toStdString();
    EXPECT_TRUE(ordem[1].startsWith(caixa1 + QStringLiteral("/CB")) && ordem[1].endsWith(QStringLiteral("000002.REM")))
        << saida.toStdString();
    EXPECT_TRUE(ordem[2].startsWith(caixa2 + QStringLiteral("/CB")) && ordem[2].endsWith(QStringLiteral("000003.REM")))
        << saida.toStdString();
    // The README's query: one path for both, each number once, with who.
    const QString caminho = QFileInfo(caixa2).canonicalFilePath() + QLatin1Char('/');
    const QStringList onde = OndeFoi(consulta);
    ASSERT_EQ(onde.size(), 3) << onde.join('\n').toStdString();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(onde[i].startsWith(QString::number(i + 1) + QLatin1Char(' '))
                    && onde[i].contains(QStringLiteral(" CAIXA %1 %2").arg(i < 2 ? 1 : 2).arg(caminho)))
            << onde.join('\n').toStdString();
}
