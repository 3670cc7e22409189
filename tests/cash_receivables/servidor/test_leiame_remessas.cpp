// The README's steps that give a shop's stations one remittance folder, run
// as written against the shop's database on the suite's server (the folder
// in a temporary place instead of /srv/remessa): the folder made, the
// account's path set through isql, and two stations, each the program
// started as main() starts it, then write their remittances into it; the
// README's query tells where each number went.
#include "cash_receivables/boletos/udmBoletos.h"
#include "core/data/Modulos.h"
#include "tests/cash_receivables/partida_boletos.h"
#include "tests/support/Caminhos.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/LeiaMe.h"
#include "tests/support/ProgramaNoServidor.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

namespace {

class RemessasLeiaMe : public ProgramaNoServidor {
protected:
    RemessasLeiaMe() : ProgramaNoServidor("PDV_REMESSAS_LEIAME", "leiame") {}

    bool Inicia(const QString &estacao)
    {
        GravaIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("NomeComputador"),
                 estacao);
        return IniciaCaixa() != nullptr && dynamic_cast<boletos::TDMBoletos *>(DMBoletos) && EsperaPartidaDosBoletos();
    }
    // A batch of the instalment `codigo` of account 2 with its remittance:
    // the file written, or "".
    QString Remessa(int codigo)
    {
        ExecutaNoServidor(QStringLiteral("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_EMP, DATA_CTR, COD_CLI, "
                                         "VENCTO_CTR, VALOR_CTR, PARCELA_CTR, CODIGO_CONTA, CODIGO_FORMA_PAGAMENTO) VALUES "
                                         "(%1, 1, 1, '%2', 2, '%3', 50, '1', 2, 8)")
                              .arg(codigo)
                              .arg(QDate::currentDate().toString(Qt::ISODate),
                                   QDate::currentDate().addDays(30).toString(Qt::ISODate)));
        auto *m = dynamic_cast<boletos::TDMBoletos *>(DMBoletos);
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
    std::printf("ARQUIVO %s\n", qPrintable(Remessa(7802)));
    std::fflush(stdout);
}

TEST_F(RemessasLeiaMe, UmaPastaParaTodasAsEstacoes)
{
    const QString secao = pdv::test::SecaoDoLeiaMe(QStringLiteral("Remittance folders of a shop with several stations"));
    const QStringList sh = pdv::test::BlocosDoLeiaMe(secao, QStringLiteral("sh"), true),
                      sql = pdv::test::BlocosDoLeiaMe(secao, QStringLiteral("sql"), true);
    ASSERT_EQ(sh.size(), 2) << secao.toStdString();
    ASSERT_EQ(sql.size(), 2) << secao.toStdString();
    ASSERT_TRUE(sh[1].startsWith(QStringLiteral("isql-fb -user SYSDBA -password senha-do-SYSDBA "))) << sh[1].toStdString();
    QTemporaryDir raiz;
    ASSERT_TRUE(raiz.isValid());
    const QString pasta = raiz.filePath(QStringLiteral("srv-remessa"));
    const auto noTeste = [&](QString t) { return t.replace(QStringLiteral("/srv/remessa"), pasta); };

    // 1. The folder.
    QProcess passo;
    passo.setProcessChannelMode(QProcess::MergedChannels);
    passo.start(QStringLiteral("bash"), {QStringLiteral("-euo"), QStringLiteral("pipefail"), QStringLiteral("-c"), noTeste(sh[0])});
    ASSERT_TRUE(passo.waitForFinished(60000));
    ASSERT_EQ(passo.exitCode(), 0) << passo.readAll().toStdString();
    ASSERT_TRUE(QFileInfo(pasta).isDir());
    // 2. The account's path, through isql on the server's database.
    const QString saida = Isql(noTeste(sql[0]));
    EXPECT_FALSE(saida.contains(QStringLiteral("Statement failed"))) << saida.toStdString();
    EXPECT_EQ(TextoNoServidor(QStringLiteral("SELECT VUZOCAMINHOARQUIVOREMESSA FROM CONTAS_CORRENTE WHERE COD_CONTA = 2")),
              pasta);

    // 3. Two stations write into it.
    QProcess outra;
    ASSERT_TRUE(OutraEstacao(outra, QStringLiteral("RemessasLeiaMe.DISABLED_OutraEstacao")))
        << FimDaOutra(outra, 1000).toStdString();
    ASSERT_TRUE(Inicia(QStringLiteral("CAIXA 1"))) << Mensagens();
    DaSinal();
    const QString deste = Remessa(7801);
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
    const QString onde = Isql(sql[1]);
    const QString pastaEntrega = QFileInfo(pasta).canonicalFilePath() + QLatin1Char('/');
    for (const QString &linha : {QStringLiteral("1 %1 CAIXA 1").arg(nomes[0]), QStringLiteral("2 %1 CAIXA 2").arg(nomes[1])})
        EXPECT_TRUE(onde.simplified().contains(linha + QLatin1Char(' ') + pastaEntrega)) << onde.toStdString();
}
