// Remittances of two stations of the shop, each the program started as
// main() starts it on one database of the shop's server and writing its own
// remittance folder (the demo's setting), through the boleto module the
// start-up made. A batch whose file could not be written, or whose station
// was killed between its file and its commit, goes whole into that
// station's next remittance, once, while the other station's remittances
// carry only their own boletos; the file the killed station left is set
// aside at its next batch, though the other station took its number.
#include "cash_receivables/boletos/udmBoletos.h"
#include "core/data/Modulos.h"
#include "core/routines/Globais.h"
#include "tests/support/ProgramaNoServidor.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

QList<int> Codigos(int primeiro, int ultimo)
{
    QList<int> r;
    for (int c = primeiro; c <= ultimo; ++c)
        r << c;
    return r;
}

QStringList Textos(const QList<int> &codigos)
{
    QStringList r;
    for (int c : codigos)
        r << QString::number(c);
    return r;
}

QString Parcelas(const QList<int> &codigos)
{
    QStringList r;
    for (int c : codigos)
        r << QStringLiteral("%1/1").arg(c);
    return r.join(QStringLiteral(", "));
}

QByteArray Conteudo(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines a station printed with `prefixo`, without it.
QStringList Linhas(const QString &saida, const QString &prefixo)
{
    QStringList r;
    const QRegularExpression linha(QStringLiteral("^%1 (.*)$").arg(prefixo), QRegularExpression::MultilineOption);
    for (auto it = linha.globalMatch(saida); it.hasNext();)
        r << it.next().captured(1);
    return r;
}

const QString kJaEnviados = QStringLiteral("MSG Os boletos deste lote já estão numa remessa anterior: nada a enviar ao "
                                           "banco. Nenhum arquivo de remessa foi gerado.");

class RemessasServidor : public ProgramaNoServidor {
protected:
    RemessasServidor() : ProgramaNoServidor("PDV_REMESSAS_BANCO", "remessas") {}

    static boletos::TDMBoletos *Modulo() { return dynamic_cast<boletos::TDMBoletos *>(DMBoletos); }

    bool Inicia(const QString &nome)
    {
        GravaIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("NomeComputador"), nome);
        TFrmPadraoVidODo *janela = IniciaCaixa();
        EXPECT_NE(janela, nullptr) << Mensagens();
        EXPECT_TRUE(Modulo());
        return janela && Modulo();
    }

    // Open instalments of the demo's boleto account (2, Itaú).
    void Insere(const QList<int> &codigos)
    {
        for (int c : codigos)
            ExecutaNoServidor(QStringLiteral("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_EMP, DATA_CTR, COD_CLI, "
                                             "VENCTO_CTR, VALOR_CTR, PARCELA_CTR, NUMDOCUMENTO_CTR, JUROS_ATRASO, "
                                             "MULTA_ATRASO, CODIGO_CONTA, CODIGO_FORMA_PAGAMENTO) VALUES (%1, 1, 1, "
                                             "CURRENT_DATE, 2, CURRENT_DATE + 30, 50, '1', 'Venda 900', 3, 2, 2, 8)")
                                  .arg(c));
    }

    // A batch of these instalments with its remittance, as a cashier would
    // ask it: "ARQUIVO n" and the instalments the file registers, in its
    // order, then "MSG text" of what was said besides the success.
    QStringList Lote(const QList<int> &codigos)
    {
        prompt.limpa();
        QStringList r;
        if (!DMBoletos->IniciaBoleta(2, 0))
            return {QStringLiteral("MSG lote não iniciou")};
        const int remessa = DMBoletos->IniciaRemessa(2);
        for (int c : codigos)
            if (!DMBoletos->InsereBoleto(c, 1, remessa, false, OcorrenciaBoleto::RemessaRegistrar))
                r << QStringLiteral("SEM BOLETO %1").arg(c);
        if (DMBoletos->GerarRemessa(remessa)) {
            r << QStringLiteral("ARQUIVO %1").arg(Modulo()->NumeroRemessa());
            QFile f(Modulo()->ArquivoRemessa());
            if (!f.open(QIODevice::ReadOnly))
                r << QStringLiteral("SEM ARQUIVO ") + Modulo()->ArquivoRemessa();
            for (const QByteArray &l : f.readAll().split('\n'))
                if (l.startsWith('1'))
                    r << QString::fromLatin1(l.mid(37, 25)).trimmed().section(QLatin1Char('/'), 0, 0);
        }
        for (const QString &m : prompt.textos(PromptKind::Atencao))
            if (m != QLatin1String("Remessa Gerada com SUCESSO."))
                r << QStringLiteral("MSG ") + QString(m).replace(QLatin1Char('\r'), QLatin1Char(' '));
        return r;
    }

    static void Imprime(const char *prefixo, const QStringList &linhas)
    {
        for (const QString &l : linhas)
            std::printf("%s %s\n", prefixo, qPrintable(l));
        std::fflush(stdout);
    }

    QString Remessa(const QString &coluna, int codigo) const
    {
        return TextoNoServidor(
            QStringLiteral("SELECT %1 FROM CONTAS_RECEBER WHERE COD_CTR = %2 AND SEQUENCIA_CTR = 1").arg(coluna).arg(codigo));
    }
    QString Contador() const
    {
        return TextoNoServidor(QStringLiteral("SELECT VUZONUMEROARQUIVOREMESSA FROM CONTAS_CORRENTE WHERE COD_CONTA = 2"));
    }
};

} // namespace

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
    EXPECT_TRUE(semArquivo.first().startsWith(QStringLiteral("MSG Erro ao gerar a remessa Não foi possível criar o "
                                                             "arquivo de remessa")))
        << semArquivo.first().toStdString();
    EXPECT_FALSE(Remessa(QStringLiteral("NOSSO_NUMERO_BOLETO_PRE"), 6000).isEmpty());

    // The other station's remittance meanwhile: number 1, its own boletos.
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

// A station killed between its remittance file and its commit.
TEST_F(RemessasServidor, DISABLED_EstacaoMorreAntesDoCommit)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo do teste "
                        "RemessasServidor.EstacaoMortaAntesDoCommitAfastaOArquivoERemeteOLoteNaVolta";
    ASSERT_TRUE(Inicia(QStringLiteral("ESTACAO-B")));
    boletos::TDMBoletos::AntesDeConfirmarRemessa = [](const QString &arquivo) {
        std::printf("PENDENTE %s\n", qPrintable(arquivo));
        std::fflush(stdout);
        ::kill(::getpid(), SIGKILL);
    };
    EsperaSinal();
    Imprime("K", Lote(Codigos(6200, 6203)));
}

// The same station started again on the folder it had.
TEST_F(RemessasServidor, DISABLED_EstacaoVoltaDepoisDeMorrer)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo do teste "
                        "RemessasServidor.EstacaoMortaAntesDoCommitAfastaOArquivoERemeteOLoteNaVolta";
    const QString pasta = qEnvironmentVariable("PDV_REMESSAS_PASTA");
    ASSERT_FALSE(pasta.isEmpty());
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("ZelkorPaf"))));
    ASSERT_TRUE(QFile::link(pasta, home.filePath(QStringLiteral("ZelkorPaf/Remessa"))));
    ASSERT_TRUE(Inicia(QStringLiteral("ESTACAO-B")));
    EsperaSinal();
    Imprime("V", Lote({6204}));
}

TEST_F(RemessasServidor, EstacaoMortaAntesDoCommitAfastaOArquivoERemeteOLoteNaVolta)
{
    const QList<int> morto = Codigos(6200, 6203);
    Insere(Codigos(6200, 6204));
    Insere({6210, 6211});
    QProcess morre;
    ASSERT_TRUE(OutraEstacao(morre, QStringLiteral("RemessasServidor.DISABLED_EstacaoMorreAntesDoCommit")))
        << FimDaOutra(morre, 1000).toStdString();
    ASSERT_TRUE(Inicia(QStringLiteral("ESTACAO-A")));
    DaSinal();
    const QString saidaMorta = FimDaOutra(morre);
    EXPECT_EQ(morre.exitStatus(), QProcess::CrashExit) << saidaMorta.toStdString();
    const QStringList pendentes = Linhas(saidaMorta, QStringLiteral("PENDENTE"));
    ASSERT_EQ(pendentes.size(), 1) << saidaMorta.toStdString();
    const QString pendente = pendentes.first();
    const QString pasta = QFileInfo(pendente).absolutePath();
    // The killed station's home, removed at the end.
    struct Remove {
        QString home;
        ~Remove() { QDir(home).removeRecursively(); }
    } remove{QFileInfo(pasta + QStringLiteral("/../..")).canonicalFilePath()};
    const QByteArray deixado = Conteudo(pendente);
    ASSERT_FALSE(deixado.isEmpty()) << pendente.toStdString();
    EXPECT_TRUE(QFileInfo(pendente).fileName().contains(QStringLiteral("000001.REM.conta2-ESTACAO-B.")))
        << pendente.toStdString();
    EXPECT_EQ(Contador(), QStringLiteral("1"));
    EXPECT_FALSE(Remessa(QStringLiteral("NOSSO_NUMERO_BOLETO_PRE"), 6200).isEmpty());
    EXPECT_EQ(Remessa(QStringLiteral("COD_REMESSA"), 6200), QString());

    // This station writes the real remittance 1.
    EXPECT_EQ(Lote({6210, 6211}), QStringList{QStringLiteral("ARQUIVO 1")} + Textos({6210, 6211}));

    // The killed station back: its next batch sets its file aside and
    // sends what it held in remittance 2, with the new boleto.
    qputenv("PDV_REMESSAS_PASTA", pasta.toLocal8Bit());
    QProcess volta;
    const bool voltou = OutraEstacao(volta, QStringLiteral("RemessasServidor.DISABLED_EstacaoVoltaDepoisDeMorrer"));
    qunsetenv("PDV_REMESSAS_PASTA");
    const QString saida = FimDaOutra(volta);
    ASSERT_TRUE(voltou) << saida.toStdString();
    EXPECT_EQ(volta.exitCode(), 0) << saida.toStdString();
    EXPECT_EQ(Linhas(saida, QStringLiteral("V")),
              QStringList{QStringLiteral("ARQUIVO 2")} + Textos({6204}) + Textos(morto)
                  + QStringList{QStringLiteral("MSG A remessa 2 leva também os boletos que nenhuma remessa tinha levado "
                                               "ao banco: parcelas ")
                                + Parcelas(morto)})
        << saida.toStdString();
    const QStringList arquivos = QDir(pasta).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(arquivos.size(), 2) << arquivos.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(arquivos[0].endsWith(QStringLiteral("000001.REM.nao-registrada"))) << arquivos[0].toStdString();
    EXPECT_TRUE(arquivos[1].endsWith(QStringLiteral("000002.REM"))) << arquivos[1].toStdString();
    EXPECT_EQ(Conteudo(pasta + QLatin1Char('/') + arquivos[0]), deixado);
    for (int c : Codigos(6200, 6204))
        EXPECT_EQ(Remessa(QStringLiteral("COD_REMESSA"), c), QStringLiteral("2")) << c;
    for (int c : {6210, 6211})
        EXPECT_EQ(Remessa(QStringLiteral("COD_REMESSA"), c), QStringLiteral("1")) << c;
    EXPECT_EQ(Contador(), QStringLiteral("3"));
}
