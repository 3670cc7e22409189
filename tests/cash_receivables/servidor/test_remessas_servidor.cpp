// Remittances of two stations of the shop, each the program started as
// main() starts it on one database of the shop's server and writing its own
// remittance folder (the demo's setting), through the boleto module the
// start-up made. A batch whose file could not be written, or whose station
// was killed between its file and its commit, goes whole into a
// remittance of its own, once, while the other station's remittances carry
// only their own boletos; the file the killed station left is set aside at
// its start, which sends those boletos, though the other station took its
// number.
#include "cash_receivables/boletos/udmBoletos.h"
#include "cash_receivables/screens/UContasRecRec.h"
#include "cash_receivables/screens/URecebimentoPDV.h"
#include "core/data/Modulos.h"
#include "core/routines/Globais.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/cash_receivables/receber/recebe_pelo_menu.h"
#include "tests/support/EstacaoNoServidor.h"
#include "tests/support/ProgramaNoServidor.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPushButton>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <ostream>
#include <sys/inotify.h>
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

    // What the station said so far, a line each.
    QStringList Ditos()
    {
        QStringList r = prompt.textos(PromptKind::Atencao);
        for (QString &d : r)
            d.replace(QLatin1Char('\r'), QLatin1Char(' '));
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
    // The message says where the boletos it numbered go.
    EXPECT_TRUE(semArquivo.first().startsWith(QStringLiteral("MSG Erro ao gerar a remessa Não foi possível criar o "
                                                             "arquivo de remessa")))
        << semArquivo.first().toStdString();
    EXPECT_TRUE(semArquivo.first().endsWith(QStringLiteral(". Os boletos já numerados vão na próxima remessa da conta "
                                                           "gerada neste caixa; as baixas não enviadas são oferecidas "
                                                           "de novo.")))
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
    Imprime("INICIO", Ditos());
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

    // The killed station back: its start sets its file aside and sends
    // what it held in remittance 2; its next batch, the new boleto, in 3.
    qputenv("PDV_REMESSAS_PASTA", pasta.toLocal8Bit());
    QProcess volta;
    const bool voltou = OutraEstacao(volta, QStringLiteral("RemessasServidor.DISABLED_EstacaoVoltaDepoisDeMorrer"));
    qunsetenv("PDV_REMESSAS_PASTA");
    const QString saida = FimDaOutra(volta);
    ASSERT_TRUE(voltou) << saida.toStdString();
    EXPECT_EQ(volta.exitCode(), 0) << saida.toStdString();
    EXPECT_EQ(Linhas(saida, QStringLiteral("INICIO")),
              (QStringList{QStringLiteral("Remessa Gerada com SUCESSO."),
                           QStringLiteral("A remessa 2 leva também os boletos que nenhuma remessa tinha levado ao banco: "
                                          "parcelas ")
                               + Parcelas(morto)}))
        << saida.toStdString();
    EXPECT_EQ(Linhas(saida, QStringLiteral("V")), QStringList{QStringLiteral("ARQUIVO 3")} + Textos({6204}))
        << saida.toStdString();
    const QStringList arquivos = QDir(pasta).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(arquivos.size(), 3) << arquivos.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(arquivos[0].endsWith(QStringLiteral("000001.REM.nao-registrada"))) << arquivos[0].toStdString();
    EXPECT_TRUE(arquivos[1].endsWith(QStringLiteral("000002.REM"))) << arquivos[1].toStdString();
    EXPECT_TRUE(arquivos[2].endsWith(QStringLiteral("000003.REM"))) << arquivos[2].toStdString();
    EXPECT_EQ(Conteudo(pasta + QLatin1Char('/') + arquivos[0]), deixado);
    for (int c : Codigos(6200, 6204))
        EXPECT_EQ(Remessa(QStringLiteral("COD_REMESSA"), c), c == 6204 ? QStringLiteral("3") : QStringLiteral("2")) << c;
    for (int c : {6210, 6211})
        EXPECT_EQ(Remessa(QStringLiteral("COD_REMESSA"), c), QStringLiteral("1")) << c;
    EXPECT_EQ(Contador(), QStringLiteral("4"));
}

// ---- A station killed during a remittance, on a folder the stations share --------------

namespace {

// The names that appear in a folder (a file made there or renamed into it),
// in the order they appear, whichever process makes them.
class VigiaPasta {
public:
    explicit VigiaPasta(const QString &pasta)
    {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, QFile::encodeName(pasta).constData(), IN_CREATE | IN_MOVED_TO);
    }
    ~VigiaPasta()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    VigiaPasta(const VigiaPasta &) = delete;
    VigiaPasta &operator=(const VigiaPasta &) = delete;
    bool Ativa() const { return m_fd >= 0; }

    // What appeared so far.
    QStringList Nomes()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char *p = buffer; p < buffer + n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(p);
                if (e->len > 0)
                    m_nomes << QFile::decodeName(e->name);
                p += sizeof(inotify_event) + e->len;
            }
        }
        return m_nomes;
    }

private:
    int m_fd = -1;
    QStringList m_nomes;
};

// The remittance numbers of the bank's files ("CB" ddmm number ".REM") in
// the order they appeared; "" when each came after every number before it
// and `esperados` came in all, else what did not.
QString ForaDeOrdem(const QStringList &nomes, int esperados)
{
    static const QRegularExpression rem(QStringLiteral("^CB\\d{4}(\\d{6})\\.REM$"));
    if (nomes.filter(rem).size() != esperados)
        return QStringLiteral("%1 arquivos .REM em vez de %2 (%3)").arg(nomes.filter(rem).size()).arg(esperados).arg(nomes.join(' '));
    QList<int> vistos;
    for (const QString &nome : nomes) {
        const QRegularExpressionMatch m = rem.match(nome);
        if (!m.hasMatch())
            continue;
        const int numero = m.captured(1).toInt();
        for (int antes = 1; antes < numero; ++antes)
            if (!vistos.contains(antes))
                return QStringLiteral("%1 antes de %2 (%3)").arg(nome).arg(antes).arg(nomes.join(QLatin1Char(' ')));
        vistos << numero;
    }
    return QString();
}

// The titles of a remittance file: "code/sequence" of each registration,
// "B code/sequence" of each write-off, in the file's order.
QStringList TitulosDe(const QByteArray &conteudo)
{
    QStringList r;
    for (const QByteArray &l : conteudo.split('\n'))
        if (l.startsWith('1'))
            r << (l.mid(108, 2) == "02" ? QStringLiteral("B ") : QString()) + QString::fromLatin1(l.mid(37, 25)).trimmed();
    return r;
}

QStringList Controles(const QList<int> &codigos)
{
    QStringList r;
    for (int c : codigos)
        r << QStringLiteral("%1/1").arg(c);
    return r;
}

// A station's home left by a killed run, removed at the end.
struct CasaDaMorta {
    QString casa;
    ~CasaDaMorta()
    {
        if (!casa.isEmpty())
            QDir(casa).removeRecursively();
    }
};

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

class RemessasNaPasta : public RemessasServidor {
protected:
    // This station on the folder of PDV_REMESSAS_PASTA, where the account's
    // remittance folder goes.
    bool IniciaNaPasta(const QString &estacao)
    {
        const QString pasta = proprio ? compartilhada.path() : qEnvironmentVariable("PDV_REMESSAS_PASTA");
        EXPECT_FALSE(pasta.isEmpty());
        EXPECT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("ZelkorPaf"))));
        EXPECT_TRUE(QFile::link(pasta, home.filePath(QStringLiteral("ZelkorPaf/Remessa"))));
        return Inicia(estacao);
    }
    // Another station (a test of this program) on the shared folder, `momento`
    // handed to it.
    bool Outra(QProcess &p, const char *teste, const QString &momento)
    {
        qputenv("PDV_REMESSAS_PASTA", compartilhada.path().toLocal8Bit());
        qputenv("PDV_REMESSAS_MOMENTO", momento.toLocal8Bit());
        const bool ok = OutraEstacao(p, QStringLiteral("RemessasNaPasta.") + QLatin1String(teste));
        qunsetenv("PDV_REMESSAS_PASTA");
        qunsetenv("PDV_REMESSAS_MOMENTO");
        return ok;
    }
    // Kills this station at `momento` of its next remittance ("antes": its
    // file written, before its commit; "depois": committed, before the
    // file's name), saying its pending file first.
    static void MorreNaRemessa(const QString &momento)
    {
        const auto morre = [](const QString &arquivo) {
            std::printf("PENDENTE %s\n", qPrintable(arquivo));
            std::fflush(stdout);
            ::kill(::getpid(), SIGKILL);
        };
        if (momento == QLatin1String("antes"))
            boletos::TDMBoletos::AntesDeConfirmarRemessa = morre;
        else if (momento == QLatin1String("depois"))
            boletos::TDMBoletos::DepoisDeConfirmarRemessa = morre;
    }
    void DizCasa() const
    {
        std::printf("CASA %s\n", qPrintable(home.path()));
        std::fflush(stdout);
    }

    QStringList Arquivos(const QString &filtro) const
    {
        return QDir(compartilhada.path()).entryList({filtro}, QDir::Files, QDir::Name);
    }
    QByteArray CopiaNoBanco(const QString &arquivo) const
    {
        pdv::db::Database db(nome, EstacaoNoServidor::Parametros());
        db.open();
        pdv::db::Transaction tr(&db);
        pdv::db::Query q(&db, &tr);
        q.setSQL(QStringLiteral("SELECT ARQUIVO FROM ARQUIVOS WHERE TIPO = 'REMESSA CONTA 2' AND NOME = :NOME"));
        q.paramByName(QStringLiteral("NOME")).setString(arquivo);
        q.open();
        return q.isEmpty() ? QByteArray("(sem cópia)") : q.field(0).value().asBytes();
    }
    // The bank's files of the folder, "number: titles" each; every one
    // byte-identical to its copy in the database.
    QStringList RemessasDaPasta() const
    {
        QStringList r;
        for (const QString &a : Arquivos(QStringLiteral("CB*.REM"))) {
            const QByteArray conteudo = Conteudo(compartilhada.filePath(a));
            EXPECT_EQ(conteudo, CopiaNoBanco(a)) << a.toStdString();
            r << QStringLiteral("%1: ").arg(a.mid(6, 6).toInt()) + TitulosDe(conteudo).join(QLatin1Char(' '));
        }
        return r;
    }

    QTemporaryDir compartilhada;
};

// The station killed at the moment the table gives.
TEST_F(RemessasNaPasta, DISABLED_MorreNaRemessa)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo dos testes RemessasNaPasta.Morte/*";
    DizCasa();
    ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-A")));
    MorreNaRemessa(qEnvironmentVariable("PDV_REMESSAS_MOMENTO"));
    EsperaSinal();
    Imprime("K", Lote(Codigos(9101, 9110)));
}

// The same station started again; once the other station's remittance is
// written, one of its own.
TEST_F(RemessasNaPasta, DISABLED_VoltaDepoisDaRemessa)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo dos testes RemessasNaPasta.Morte/*";
    ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-A")));
    Imprime("INICIO", Ditos());
    EsperaSinal();
    ASSERT_TRUE(Espera(QStringLiteral("b-gerou")));
    Imprime("V", Lote({9111}));
}

struct MorteNaRemessa {
    const char *momento;    // "antes" or "depois" of the commit
    bool voltaPrimeiro;     // the killed station back before the other's remittance
};

void PrintTo(const MorteNaRemessa &c, std::ostream *os)
{
    *os << c.momento << (c.voltaPrimeiro ? ", a estação morta volta primeiro" : ", a outra estação gera primeiro");
}

class RemessaInterrompida : public RemessasNaPasta, public ::testing::WithParamInterface<MorteNaRemessa> {};

} // namespace

// Station A killed in its remittance of 9101-9110 (before its commit, or
// after it and before the file's name); station B then writes one of
// 9201-9202 and A starts again (or A first, then B), and A writes one of
// 9111. Whatever the order: the bank's folder never shows a number before
// every number below it, each boleto is in one .REM and those files are
// their copies in the database; a file no commit holds is set aside and its
// boletos go in the next remittance of the account, whoever writes it.
TEST_P(RemessaInterrompida, OBancoRecebeCadaNumeroDepoisDoAnteriorECadaBoletoUmaVez)
{
    const MorteNaRemessa caso = GetParam();
    const bool antes = QLatin1String(caso.momento) == QLatin1String("antes");
    Insere(Codigos(9101, 9111));
    Insere({9201, 9202});
    ASSERT_TRUE(compartilhada.isValid());
    VigiaPasta vigia(compartilhada.path());
    ASSERT_TRUE(vigia.Ativa());
    QProcess morre;
    ASSERT_TRUE(Outra(morre, "DISABLED_MorreNaRemessa", QLatin1String(caso.momento))) << FimDaOutra(morre, 1000).toStdString();
    ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-B")));
    DaSinal();
    const QString saidaMorta = FimDaOutra(morre);
    CasaDaMorta casa{Linhas(saidaMorta, QStringLiteral("CASA")).value(0)};
    ASSERT_EQ(morre.exitStatus(), QProcess::CrashExit) << saidaMorta.toStdString();
    ASSERT_EQ(Linhas(saidaMorta, QStringLiteral("PENDENTE")).size(), 1) << saidaMorta.toStdString();
    EXPECT_EQ(Arquivos(QStringLiteral("CB*.REM")), QStringList());
    EXPECT_EQ(Arquivos(QStringLiteral("*.pendente")).size(), 1);
    EXPECT_EQ(Contador(), antes ? QStringLiteral("1") : QStringLiteral("2"));

    QProcess volta;
    const auto voltaA = [&] {
        ASSERT_TRUE(Outra(volta, "DISABLED_VoltaDepoisDaRemessa", QString())) << FimDaOutra(volta, 1000).toStdString();
    };
    if (caso.voltaPrimeiro) {
        voltaA();
        // Back, it gave its committed file its name, or set aside the one
        // its commit does not hold and sent its boletos as remittance 1.
        EXPECT_EQ(Arquivos(QStringLiteral("CB*.REM")).size(), 1);
        EXPECT_EQ(Arquivos(QStringLiteral("*.pendente")), QStringList());
    }
    const QStringList deB = Lote({9201, 9202});
    Marca(QStringLiteral("b-gerou"));
    if (!caso.voltaPrimeiro)
        voltaA();
    const QString saidaVolta = FimDaOutra(volta);
    EXPECT_EQ(volta.exitCode(), 0) << saidaVolta.toStdString();

    const QList<int> morto = Codigos(9101, 9110);
    const bool remetidosNaVolta = antes && caso.voltaPrimeiro;
    EXPECT_EQ(Linhas(saidaVolta, QStringLiteral("INICIO")),
              remetidosNaVolta ? (QStringList{QStringLiteral("Remessa Gerada com SUCESSO."),
                                              QStringLiteral("A remessa 1 leva também os boletos que nenhuma remessa "
                                                             "tinha levado ao banco: parcelas ")
                                                  + Parcelas(morto)})
                               : QStringList())
        << saidaVolta.toStdString();
    if (antes && !caso.voltaPrimeiro) {
        EXPECT_EQ(deB, QStringList{QStringLiteral("ARQUIVO 1")} + Textos({9201, 9202}) + Textos(morto)
                           + QStringList{QStringLiteral("MSG A remessa 1 leva também os boletos que nenhuma remessa "
                                                        "tinha levado ao banco: parcelas ")
                                         + Parcelas(morto)});
        EXPECT_EQ(Linhas(saidaVolta, QStringLiteral("V")), QStringList{QStringLiteral("ARQUIVO 2")} + Textos({9111}))
            << saidaVolta.toStdString();
        EXPECT_EQ(RemessasDaPasta(), (QStringList{QStringLiteral("1: ") + Controles({9201, 9202}).join(' ') + ' '
                                                      + Controles(morto).join(' '),
                                                  QStringLiteral("2: 9111/1")}));
        EXPECT_EQ(Arquivos(QStringLiteral("*.nao-registrada*")).size(), 1);
    } else {
        // Remittance 1 is the killed run's boletos, whichever station
        // wrote it.
        EXPECT_EQ(deB, QStringList{QStringLiteral("ARQUIVO 2")} + Textos({9201, 9202}));
        EXPECT_EQ(Linhas(saidaVolta, QStringLiteral("V")), QStringList{QStringLiteral("ARQUIVO 3")} + Textos({9111}))
            << saidaVolta.toStdString();
        EXPECT_EQ(RemessasDaPasta(),
                  (QStringList{QStringLiteral("1: ") + Controles(morto).join(' '),
                               QStringLiteral("2: ") + Controles({9201, 9202}).join(' '), QStringLiteral("3: 9111/1")}));
        EXPECT_EQ(Arquivos(QStringLiteral("*.nao-registrada*")).size(), antes ? 1 : 0);
    }
    EXPECT_EQ(Arquivos(QStringLiteral("*.pendente")), QStringList());
    const bool duasRemessas = antes && !caso.voltaPrimeiro;
    EXPECT_EQ(ForaDeOrdem(vigia.Nomes(), duasRemessas ? 2 : 3), QString());
    // Each boleto once, in the file its instalment names.
    QHash<QString, int> vezes;
    for (const QString &r : RemessasDaPasta())
        for (const QString &t : r.section(QStringLiteral(": "), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            ++vezes[t];
            EXPECT_EQ(Remessa(QStringLiteral("COD_REMESSA"), t.section(QLatin1Char('/'), 0, 0).toInt()),
                      r.section(QLatin1Char(':'), 0, 0))
                << t.toStdString();
        }
    for (int c : Codigos(9101, 9111) + QList<int>{9201, 9202})
        EXPECT_EQ(vezes.value(QStringLiteral("%1/1").arg(c)), 1) << c;
    EXPECT_EQ(Contador(), duasRemessas ? QStringLiteral("3") : QStringLiteral("4"));
}

INSTANTIATE_TEST_SUITE_P(Morte, RemessaInterrompida,
                         ::testing::Values(MorteNaRemessa{"antes", false}, MorteNaRemessa{"depois", false},
                                           MorteNaRemessa{"antes", true}, MorteNaRemessa{"depois", true}),
                         [](const ::testing::TestParamInfo<MorteNaRemessa> &i) {
                             return std::string(i.param.momento) + (i.param.voltaPrimeiro ? "_VoltaPrimeiro" : "_OutraPrimeiro");
                         });

// ---- A write-off whose run was killed ---------------------------------------------------

namespace {

// The receipt of instalment 9301 (customer 3, a boleto of account 2) from
// the main window's receivables command, killed at the moment the table
// gives: on the write-off's question, or in its remittance.
TEST_F(RemessasNaPasta, DISABLED_BaixaMorre)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo dos testes RemessasNaPasta.BaixaMorta/*";
    DizCasa();
    TFrmPadraoVidODo *janela = nullptr;
    ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-A")));
    janela = FrmPadraoVidODo.data();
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
        GTEST_SKIP() << "processo filho: só como processo dos testes RemessasNaPasta.BaixaMorta/*";
    ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-A")));
    Imprime("PERGUNTA", prompt.textos(PromptKind::Pergunta).filter(QStringLiteral("remessa da baixa")));
    Imprime("MSG", Ditos().filter(QStringLiteral("emessa")));
    EsperaSinal();
}

struct BaixaMorta {
    const char *momento; // "pergunta": on the question; "antes"/"depois" of its remittance's commit
    const char *situacao; // BOLETO_BAIXA_BANCO once killed
    int perguntas;        // the write-off's questions at the next start
    int afastados;        // files set aside
};

void PrintTo(const BaixaMorta &c, std::ostream *os) { *os << c.momento; }

class BaixaInterrompida : public RemessasNaPasta, public ::testing::WithParamInterface<BaixaMorta> {};

} // namespace

// A write-off is owed to the bank from the settlement's commit: killed on
// its question or before its remittance's commit, the next start asks
// again, once, and writes it once; killed after that commit, the start only
// gives the committed file its name. Started once more, nothing is asked.
TEST_P(BaixaInterrompida, ABaixaDevidaEOferecidaNaPartidaEGravadaUmaVez)
{
    const BaixaMorta caso = GetParam();
    // The cashier's register period of today, and her right to receive an
    // instalment with a boleto.
    ExecutaNoServidor(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, "
                                     "HORA_ABRE) VALUES (41, 1, 1, 2, CURRENT_DATE, CURRENT_TIME)"));
    ExecutaNoServidor(QStringLiteral("INSERT INTO USUARIO_AUTORIZACOES (COD_USU, COD_AUTORIZACAO) SELECT 2, COD_AUTORIZACAO "
                                     "FROM AUTORIZACOES WHERE APELIDO_AUTORIZACAO = 'B33954' AND NOT EXISTS (SELECT 1 FROM "
                                     "USUARIO_AUTORIZACOES U WHERE U.COD_USU = 2 AND U.COD_AUTORIZACAO = "
                                     "AUTORIZACOES.COD_AUTORIZACAO)"));
    ExecutaNoServidor(QStringLiteral("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_EMP, DATA_CTR, COD_CLI, "
                                     "VENCTO_CTR, VALOR_CTR, PARCELA_CTR, NUMDOCUMENTO_CTR, CODIGO_CLASSIFICACAO, "
                                     "JUROS_ATRASO, MULTA_ATRASO, CODIGO_CONTA, NOSSO_NUMERO_BOLETO_PRE, COD_REMESSA) "
                                     "VALUES (9301, 1, 1, CURRENT_DATE - 10, 3, CURRENT_DATE + 20, 75, '1', 'Venda 930', "
                                     "1, 2, 2, 2, '00000050', 1)"));
    VigiaPasta vigia(compartilhada.path());
    ASSERT_TRUE(vigia.Ativa());
    QProcess morre;
    ASSERT_TRUE(Outra(morre, "DISABLED_BaixaMorre", QLatin1String(caso.momento))) << FimDaOutra(morre, 1000).toStdString();
    DaSinal();
    const QString saidaMorta = FimDaOutra(morre);
    CasaDaMorta casa{Linhas(saidaMorta, QStringLiteral("CASA")).value(0)};
    ASSERT_EQ(morre.exitStatus(), QProcess::CrashExit) << saidaMorta.toStdString();
    EXPECT_EQ(int(Linhas(saidaMorta, QStringLiteral("PERGUNTA")).size()),
              QLatin1String(caso.momento) == QLatin1String("pergunta") ? 1 : 0)
        << saidaMorta.toStdString();
    EXPECT_EQ(Remessa(QStringLiteral("TRIM(IIF(DTPAGTO_CTR IS NULL, 'aberta', 'paga'))"), 9301), QStringLiteral("paga"));
    EXPECT_EQ(Remessa(QStringLiteral("BOLETO_BAIXA_BANCO"), 9301), QLatin1String(caso.situacao));
    EXPECT_EQ(Arquivos(QStringLiteral("CB*.REM")), QStringList());

    QProcess volta;
    ASSERT_TRUE(Outra(volta, "DISABLED_BaixaVolta", QString())) << FimDaOutra(volta, 1000).toStdString();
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
    ASSERT_TRUE(IniciaNaPasta(QStringLiteral("ESTACAO-A")));
    EXPECT_EQ(prompt.textos(PromptKind::Pergunta).filter(QStringLiteral("remessa da baixa")), QStringList());
    EXPECT_EQ(RemessasDaPasta(), QStringList{QStringLiteral("1: B 9301/1")});
    EXPECT_EQ(Arquivos(QStringLiteral("*.pendente")), QStringList());
    EXPECT_EQ(Arquivos(QStringLiteral("*.nao-registrada*")).size(), caso.afastados);
    EXPECT_EQ(ForaDeOrdem(vigia.Nomes(), 1), QString());
    EXPECT_EQ(Remessa(QStringLiteral("BOLETO_BAIXA_BANCO"), 9301), QStringLiteral("S"));
    EXPECT_EQ(Remessa(QStringLiteral("BOLETO_REMESSA_BAIXA"), 9301), QStringLiteral("1"));
    EXPECT_EQ(Contador(), QStringLiteral("2"));
}

INSTANTIATE_TEST_SUITE_P(BaixaMorta, BaixaInterrompida,
                         ::testing::Values(BaixaMorta{"pergunta", "P", 1, 0}, BaixaMorta{"antes", "P", 1, 1},
                                           BaixaMorta{"depois", "S", 0, 0}),
                         [](const ::testing::TestParamInfo<BaixaMorta> &i) { return std::string(i.param.momento); });
