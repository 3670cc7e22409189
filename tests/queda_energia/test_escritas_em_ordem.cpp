// A power cut at any moment leaves the station's database with every
// committed sale whole and nothing of one that was not: each page of the
// file is written forced, in the engine's order (data, index and blob pages
// before the transaction inventory page that marks the commit). Proven on
// the file's own writes, recorded where the process makes them
// (bench/EscritasSincronas.h): through the program's start-up and a sale with
// its closing and NFC-e, and with a program killed at each commit mark of a
// sale, which leaves the file exactly as a power cut there would.
#include "tests/sale/apoio_programa.h"

#include "bench/EscritasSincronas.h"
#include "platform/db/ForcedWrites.h"
#include "tests/support/TestDatabase.h"

#include <QProcess>
#include <QRegularExpression>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

using namespace venda_teste;
namespace es = escritas_sincronas;

namespace {

constexpr int kInventarioTransacoes = 3;

QString Pagina(const es::Evento &e)
{
    return QStringLiteral("página %1 (tipo %2)").arg(e.tamanho > 0 ? e.posicao / e.tamanho : -1).arg(e.tipoPagina);
}

// The faults of a recording against the order a power cut needs: a page
// write that did not wait on the disk, and a commit mark written while a
// page written before it may still be off the disk. One line each.
QStringList FaltasDeOrdem(const std::vector<es::Evento> &eventos)
{
    QStringList faltas;
    int foraDoDisco = 0;
    for (size_t i = 0; i < eventos.size(); ++i) {
        const es::Evento &e = eventos[i];
        if (e.tipo == es::Evento::Tipo::Sincronia) {
            foraDoDisco = 0;
            continue;
        }
        if (e.tipoPagina == kInventarioTransacoes && foraDoDisco > 0)
            faltas << QStringLiteral("escrita %1: marca de commit (%2) com %3 página(s) escrita(s) antes ainda fora "
                                     "do disco")
                          .arg(i)
                          .arg(Pagina(e))
                          .arg(foraDoDisco);
        if (!e.sincrona) {
            faltas << QStringLiteral("escrita %1: %2 sem esperar o disco%3")
                          .arg(i)
                          .arg(Pagina(e))
                          .arg(e.doFio ? QString() : QStringLiteral(" (fio do banco)"));
            ++foraDoDisco;
        }
    }
    return faltas;
}

std::string Resumo(const QStringList &faltas)
{
    return QStringLiteral("%1 falta(s):\n%2").arg(faltas.size()).arg(faltas.mid(0, 40).join(QLatin1Char('\n'))).toStdString();
}

int Marcas(const std::vector<es::Evento> &eventos)
{
    int n = 0;
    for (const es::Evento &e : eventos)
        n += e.tipo == es::Evento::Tipo::Escrita && e.tipoPagina == kInventarioTransacoes;
    return n;
}

// The errors the engine's validation (gfix -v -full) found in the file:
// empty when none. Its page warnings are no fault: an orphan page (allocated
// for a transaction that never committed, not linked back by its clean-up:
// space, not data) and a pointer page's hint bits out of step with a data
// page's state; the validation itself sets both right.
QString Validacao(const QString &banco)
{
    QProcess gfix;
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"),
                                        QStringLiteral("SYSDBA"), QStringLiteral("-password"),
                                        QStringLiteral("masterkey"), banco});
    if (!gfix.waitForFinished(60000))
        return QStringLiteral("gfix não terminou");
    const QString saida = QString::fromLocal8Bit(gfix.readAll()).trimmed();
    if (gfix.exitStatus() != QProcess::NormalExit || gfix.exitCode() != 0)
        return QStringLiteral("gfix saiu com %1: %2").arg(gfix.exitCode()).arg(saida);
    QStringList faltas;
    for (const QString &linha : saida.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString l = linha.trimmed();
        if (l != QLatin1String("Summary of validation errors") &&
            !l.startsWith(QLatin1String("Number of database page warnings")) &&
            !l.startsWith(QLatin1String("Number of pointer page warnings")))
            faltas << l;
    }
    return faltas.join(QLatin1Char('\n'));
}

class EscritasDaVenda : public NFCeNoPrograma {
protected:
    void SetUp() override
    {
        NFCeNoPrograma::SetUp();
        ASSERT_TRUE(es::Ativa()) << "o gravador de escritas não é o que o processo chama";
        // The authority out of reach: the NFC-e in contingency.
        Executa(QStringLiteral("UPDATE PARAMETROS SET NFCE_FORMA_ENVIO = 'A'"));
        AutoridadeForaDoAr();
    }
    void TearDown() override
    {
        es::ParaGravacao();
        NFCeNoPrograma::TearDown();
    }
    int ForcedWrites()
    {
        return Valor(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")).toInt();
    }
    // The lines of the program's connection log that tell of the forced
    // writes switched back on.
    int AvisosDeReligada() const
    {
        int n = 0;
        const QDir pasta(home.path() + QStringLiteral("/temp/LogPDV"));
        for (const QString &f : pasta.entryList(QDir::Files)) {
            QFile arquivo(pasta.filePath(f));
            if (arquivo.open(QIODevice::ReadOnly))
                n += QString::fromLatin1(arquivo.readAll()).count(QStringLiteral("foi religada"));
        }
        return n;
    }
};

} // namespace

// The start-up, three items, the closing and the NFC-e in contingency: every
// write of the database file waits on the disk, in the engine's order.
TEST_F(EscritasDaVenda, CadaPaginaForcadaNaOrdemDoBanco)
{
    ASSERT_TRUE(es::GravaArquivo(QFile::encodeName(base->path()).constData()));
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    bool emitida = false;
    const int venda = Vende(emitida);
    ASSERT_TRUE(emitida) << Mensagens();
    es::ParaGravacao();
    const std::vector<es::Evento> eventos = es::Eventos();

    EXPECT_EQ(Le(venda).etapa, "F");
    EXPECT_TRUE(Le(venda).contingencia);
    // Three items, the closing and the emission: each its commit mark.
    EXPECT_GE(Marcas(eventos), 6);
    const QStringList faltas = FaltasDeOrdem(eventos);
    EXPECT_TRUE(faltas.isEmpty()) << Resumo(faltas);
    EXPECT_EQ(ForcedWrites(), 1);
    EXPECT_EQ(AvisosDeReligada(), 0);
}

// A file an earlier version left with its pages unforced gets its forced
// writes back at the start-up, told once in the log. Only the attachment's
// own header page is written before that, and it is on the disk before any
// other page is written.
TEST_F(EscritasDaVenda, ArquivoDeixadoSemForcarVoltaAForcarNaPartida)
{
    pdv::test::setForcedWrites(base->path(), false);
    ASSERT_TRUE(es::GravaArquivo(QFile::encodeName(base->path()).constData()));
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    bool emitida = false;
    Vende(emitida);
    ASSERT_TRUE(emitida) << Mensagens();
    es::ParaGravacao();
    std::vector<es::Evento> eventos = es::Eventos();

    size_t sincronia = 0;
    while (sincronia < eventos.size() && eventos[sincronia].tipo != es::Evento::Tipo::Sincronia) {
        EXPECT_EQ(eventos[sincronia].tipoPagina, 1) << "antes de religar: " << Pagina(eventos[sincronia]).toStdString();
        ++sincronia;
    }
    ASSERT_LT(sincronia, eventos.size()) << "nada levou ao disco o que foi escrito sem forçar";
    eventos.erase(eventos.begin(), eventos.begin() + long(sincronia));
    const QStringList faltas = FaltasDeOrdem(eventos);
    EXPECT_TRUE(faltas.isEmpty()) << Resumo(faltas);
    EXPECT_EQ(ForcedWrites(), 1);
    EXPECT_EQ(AvisosDeReligada(), 1);
    FinalizaPrograma();

    // The next start finds it forced, and says nothing more.
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_EQ(AvisosDeReligada(), 1);
}

// The check itself catches what the design forbids: the same inserts with
// the file's pages unforced and one wait on the disk after the commit.
TEST(OrdemDasEscritas, PaginasSemForcarESincroniaDepoisDoCommitSaoFaltas)
{
    ASSERT_TRUE(es::Ativa());
    pdv::test::TempDatabase temp;
    auto d = temp.connect();
    d->executeImmediate("CREATE TABLE ORDEM (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40))");
    const auto insere = [&](int de) {
        pdv::db::Transaction t(d.get());
        pdv::db::Query q(d.get(), &t);
        q.setSQL("INSERT INTO ORDEM (ID, NOME) VALUES (:ID, 'linha')");
        for (int i = de; i < de + 50; ++i) {
            q.paramByName("ID").setInteger(i);
            q.execSQL();
        }
        t.commit();
    };
    ASSERT_TRUE(es::GravaArquivo(QFile::encodeName(temp.path()).constData()));
    insere(0);
    es::ParaGravacao();
    EXPECT_TRUE(FaltasDeOrdem(es::Eventos()).isEmpty()) << Resumo(FaltasDeOrdem(es::Eventos()));
    EXPECT_GE(Marcas(es::Eventos()), 1);

    // Unforced by another attachment, as the earlier layer kept the file;
    // attached again (an engine sharing the file by its lock folder reads
    // the header's flag when it attaches), as the build of a new file does,
    // which leaves the flag as it is.
    d.reset();
    pdv::test::setForcedWrites(temp.path(), false);
    {
        pdv::db::UnforcedBuild semForcar(temp.path(), pdv::test::embeddedParams());
        d = temp.connect();
    }
    ASSERT_TRUE(es::GravaArquivo(QFile::encodeName(temp.path()).constData()));
    insere(100);
    const int fd = ::open(QFile::encodeName(temp.path()).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ::fdatasync(fd);
    ::close(fd);
    es::ParaGravacao();
    const QStringList faltas = FaltasDeOrdem(es::Eventos());
    EXPECT_TRUE(faltas.filter(QStringLiteral("sem esperar o disco")).size() > 0) << Resumo(faltas);
    EXPECT_TRUE(faltas.filter(QStringLiteral("marca de commit")).size() > 0) << Resumo(faltas);
}

// ---- A program killed at each commit mark of a sale ----------------------------------

namespace {

// The sale of the killed program: 3 items, the closing (a discount, cash
// with change) and its NFC-e in contingency; killed at the commit mark
// PDV_QUEDA_MARCA (before it is written with PDV_QUEDA_ANTES=1). A sale that
// ends without reaching that mark prints how many marks it wrote.
void VendeAteAMarca()
{
    ScriptedPromptService prompt;
    TDFeSSLOpenSSL::Instalar();
    TDM dm;
    DM = &dm;
    const QString banco = qEnvironmentVariable("PDV_QUEDA_BANCO");
    for (pdv::db::Database *b : {&dm.IBDatabase, &dm.IBDatabaseServer}) {
        b->setDatabaseName(banco);
        b->setParams(pdv::test::embeddedParams());
        b->open();
    }
    iCodEmpresa = iCodCaixa = iCodUsuario = 1;
    iModeloDocumento = MODELO_NFCE;
    iStatusInternet = 0;
    bOnline = true;
    auto autoridade = std::make_shared<AutoridadeTeste>(qEnvironmentVariable("PDV_HOME") + QStringLiteral("/sefaz"));
    autoridade->modo = AutoridadeTeste::Modo::Inalcancavel;
    DefineAutorizadorNFCe(autoridade);
    DefineImpressoraDANFCe(std::make_shared<ImpressoraTeste>());

    ASSERT_TRUE(es::GravaArquivo(QFile::encodeName(banco).constData()));
    es::MorreNaMarcaDeCommit(qEnvironmentVariableIntValue("PDV_QUEDA_MARCA"),
                             qEnvironmentVariable("PDV_QUEDA_ANTES") == QLatin1String("1"));
    const int venda = GravaVendaTresItens();
    GravaFechamentoVenda(FechamentoTresItens(venda, MODELO_NFCE));
    FechaCupomFiscal(MODELO_NFCE);
    es::MorreNaMarcaDeCommit(0, false);
    std::printf("marcas da venda: %d\n", Marcas(es::Eventos()));
    std::fflush(stdout);
    DefineAutorizadorNFCe(nullptr);
    DefineImpressoraDANFCe(nullptr);
    DM = nullptr;
}

} // namespace

// The program that is killed: runs only when the test below starts it.
TEST(VendaMortaNaMarca, Vende)
{
    if (qEnvironmentVariable("PDV_QUEDA_BANCO").isEmpty())
        GTEST_SKIP() << "processo filho: executado pelo teste de queda";
    VendeAteAMarca();
}

// Killed before the commit mark or right after it, at the marks from `de` to
// `ate` (the sale may end before `ate`).
struct Queda {
    bool antes;
    int de, ate;
};

class QuedaNaMarcaDeCommit : public VendaNFCe, public ::testing::WithParamInterface<Queda> {
protected:
    QString forma() const override { return QStringLiteral("A"); }
    void SetUp() override
    {
        VendaNFCe::SetUp();
        autoridade->modo = AutoridadeTeste::Modo::Inalcancavel;
        // The database as the shop has it before the sale, for each run.
        dm->IBDatabase.close();
        dm->IBDatabaseServer.close();
        inicial = home.filePath(QStringLiteral("antes-da-venda.fdb"));
        ASSERT_TRUE(QFile::copy(base->path(), inicial));
    }

    // The sale in a program of its own on a copy of the database, killed at
    // commit mark k. -1 when it was killed, else the marks the whole sale wrote.
    int VendeEmOutroPrograma(const QString &banco, int k)
    {
        QFile::remove(banco);
        EXPECT_TRUE(QFile::copy(inicial, banco));
        QFile::setPermissions(banco, QFile::ReadOwner | QFile::WriteOwner);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PDV_QUEDA_BANCO"), banco);
        env.insert(QStringLiteral("PDV_QUEDA_MARCA"), QString::number(k));
        env.insert(QStringLiteral("PDV_QUEDA_ANTES"), GetParam().antes ? QStringLiteral("1") : QStringLiteral("0"));
        env.insert(QStringLiteral("PDV_HOME"), home.path());
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=VendaMortaNaMarca.Vende")});
        EXPECT_TRUE(p.waitForFinished(120000));
        const QString saida = QString::fromLocal8Bit(p.readAll());
        if (p.exitStatus() == QProcess::CrashExit)
            return -1;
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("marcas da venda: (\\d+)")).match(saida);
        EXPECT_TRUE(m.hasMatch() && p.exitCode() == 0) << saida.toStdString();
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    }

    QVariant ValorEm(pdv::db::Database &c, const QString &sql)
    {
        pdv::db::Transaction tr(&c);
        pdv::db::Query q(&c, &tr);
        q.setSQL(sql);
        q.open();
        return q.isEmpty() || q.field(0).isNull() ? QVariant() : q.field(0).toVariant();
    }

    // The interrupted sale is whole or absent at each of its steps, and the
    // station sells on: a new sale with its closing and NFC-e, under a sale
    // number and an NFC-e number of its own. Nothing of the killed program
    // holds the file: first a tool reads it, through the lock folder the
    // killed program used (this process's, which the README's line names
    // for a station's folder).
    void ConfereDepoisDaQueda(const QString &banco)
    {
        {
            QProcess isql;
            isql.setProcessChannelMode(QProcess::MergedChannels);
            isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), banco});
            isql.write("select 'VENDAS' || count(*) from VENDAS;\n");
            isql.closeWriteChannel();
            EXPECT_TRUE(isql.waitForFinished(60000));
            const QByteArray lido = isql.readAll();
            EXPECT_TRUE(QRegularExpression(QStringLiteral("VENDAS[01]\\b")).match(QString::fromUtf8(lido)).hasMatch())
                << lido.constData();
        }
        {
            pdv::db::Database c(banco, pdv::test::embeddedParams());
            c.open();
            const int vendas = ValorEm(c, "SELECT COUNT(*) FROM VENDAS").toInt();
            EXPECT_LE(vendas, 1);
            const int itens = ValorEm(c, "SELECT COUNT(*) FROM ITENS_VENDA").toInt();
            EXPECT_EQ(ValorEm(c, "SELECT COALESCE(MAX(ORDEM), 0) FROM ITENS_VENDA").toInt(), itens);
            EXPECT_TRUE(itens == 0 || vendas == 1);
            // The closing whole or not at all: totals and both payment rows.
            const int formas = ValorEm(c, "SELECT COUNT(*) FROM VENDAS_FORMAS_PAGAMENTO").toInt();
            const bool totais = ValorEm(c, "SELECT COUNT(*) FROM VENDAS WHERE TOTAL_VEN = 59 AND DESCONTO_VEN = 1").toInt() == 1;
            EXPECT_TRUE((formas == 0 && !totais) || (formas == 2 && totais && itens == 3))
                << formas << " formas, totais " << totais << ", " << itens << " itens";
            // The number and the document of the NFC-e together.
            EXPECT_EQ(ValorEm(c, "SELECT COUNT(*) FROM VENDAS WHERE (NFCE_NUM IS NULL) <> (NFCE_XML_GZ IS NULL)").toInt(), 0);
        }
        // The station sells on, on the same file.
        for (pdv::db::Database *b : {&dm->IBDatabase, &dm->IBDatabaseServer}) {
            b->setDatabaseName(banco);
            b->open();
        }
        const int antes = ValorEm(dm->IBDatabase, "SELECT COALESCE(MAX(COD_VEN), 0) FROM VENDAS").toInt();
        const int venda = VendaTresItens();
        EXPECT_GT(venda, antes);
        EXPECT_FALSE(FechaCupomFiscal(MODELO_NFCE));
        EXPECT_EQ(ValorEm(dm->IBDatabase, QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE COD_VEN = %1 AND "
                                                         "NFCE_NUM IS NOT NULL AND NFCE_XML_GZ IS NOT NULL")
                                              .arg(venda))
                      .toInt(),
                  1);
        EXPECT_EQ(ValorEm(dm->IBDatabase, "SELECT COUNT(*) FROM (SELECT NFCE_NUM FROM VENDAS WHERE NFCE_NUM IS NOT "
                                          "NULL GROUP BY NFCE_NUM HAVING COUNT(*) > 1)")
                      .toInt(),
                  0);
        EXPECT_EQ(ValorEm(dm->IBDatabase, QStringLiteral("SELECT COUNT(*) FROM VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = %1")
                                              .arg(venda))
                      .toInt(),
                  2);
        dm->IBDatabase.close();
        dm->IBDatabaseServer.close();
        iCodVendaAtual = 0;
    }

    QString inicial;
};

// Killed before each commit mark of the sale (its pages on the disk, the
// mark not) or right after it: the file validates clean, the sale is whole
// or absent at each step, and the next sale goes through.
TEST_P(QuedaNaMarcaDeCommit, CadaMarcaDaVendaDeixaOBancoInteiro)
{
    for (int k = GetParam().de; k <= GetParam().ate; ++k) {
        SCOPED_TRACE(QStringLiteral("marca %1").arg(k).toStdString());
        const QString banco = home.filePath(QStringLiteral("queda-%1.fdb").arg(k));
        const int marcas = VendeEmOutroPrograma(banco, k);
        if (marcas >= 0) {
            // The whole sale wrote fewer marks: it ended, and so does the test.
            EXPECT_EQ(marcas, k - 1);
            EXPECT_GT(k, GetParam().de) << "a venda escreveu poucas marcas de commit";
            return;
        }
        EXPECT_EQ(Validacao(banco), QString());
        ConfereDepoisDaQueda(banco);
        EXPECT_EQ(Validacao(banco), QString());
        QFile::remove(banco);
        if (HasFailure())
            return;
    }
    EXPECT_LT(GetParam().ate, 40) << "a venda não terminou em 40 marcas de commit";
}

// Three items, the closing and its NFC-e write more than ten marks: the sale
// opened and its items, the closing and the NFC-e due, the NFC-e numbered,
// signed and stored in contingency, in runs of their own.
const Queda kQuedas[] = {{true, 1, 3},  {true, 4, 6},  {true, 7, 9},  {true, 10, 40},
                         {false, 1, 3}, {false, 4, 6}, {false, 7, 9}, {false, 10, 40}};

INSTANTIATE_TEST_SUITE_P(Momento, QuedaNaMarcaDeCommit, ::testing::ValuesIn(kQuedas),
                         [](const ::testing::TestParamInfo<Queda> &i) {
                             return std::string(i.param.antes ? "antes_da_marca_" : "depois_da_marca_") +
                                    std::to_string(i.param.de);
                         });
