// A shop's database made with pages of 8192 bytes, converted by the README's
// command as the README gives it, run from a checkout on its data folder:
// the file then has pages of 4096 bytes, forced writes, every row and
// generator of the old one; the old file is kept under the name the tool
// prints; the real program opens the new one. With a station holding the
// folder the tool is refused, naming it; a restore that fails, loses a row or
// sets a number back leaves the original in its place and says why.

#include "platform/db/Database.h"
#include "platform/db/Engine.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/os/FolderLock.h"
#include "platform/os/SetorFisico.h"
#include "tests/app/ProgramaReal.h"
#include "tests/support/DiscoPequeno.h"
#include "tests/support/ProgramaFixture.h"
#include "tests/support/Sinal.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

// The README's paragraph on page sizes, up to the next item of its list.
QString ParagrafoDoLeiaMe()
{
    QFile f(pdv::test::sourceDir() + QStringLiteral("/README.md"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString texto = QString::fromUtf8(f.readAll());
    const qsizetype inicio = texto.indexOf(QStringLiteral("That safety assumes each page reaches the disk whole"));
    if (inicio < 0)
        return {};
    const qsizetype fim = texto.indexOf(QStringLiteral("\n- "), inicio);
    return texto.mid(inicio, fim < 0 ? -1 : fim - inicio);
}

// What the comparison looks at in a file, read by this process's engine
// (the file is let go at the end).
struct Conteudo {
    int pagina = 0, gravacaoForcada = -1;
    QStringList linhas; // "TABLE rows", every table
    QString slogan;
    qint64 vendas = 0, gerador = 0;
};

Conteudo Le(const QString &arquivo)
{
    pdv::db::Database d(arquivo, pdv::test::embeddedParams());
    d.open();
    Conteudo c;
    pdv::db::Transaction t(&d);
    t.startReadOnlySnapshot();
    pdv::db::Query q(&d, &t);
    auto valor = [&](const QString &sql) {
        q.setSQL(sql);
        q.open();
        const pdv::db::Value v = q.field(0).isNull() ? pdv::db::Value() : q.field(0).value();
        q.close();
        return v;
    };
    c.pagina = valor(QStringLiteral("SELECT MON$PAGE_SIZE FROM MON$DATABASE")).asInteger();
    c.gravacaoForcada = valor(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")).asInteger();
    c.slogan = valor(QStringLiteral("SELECT SLOGAN FROM EMPRESA WHERE COD_EMP = 1")).asString();
    c.vendas = valor(QStringLiteral("SELECT COUNT(*) FROM VENDAS")).asInt64();
    c.gerador = valor(QStringLiteral("SELECT GEN_ID(GNT_COD_PRODUTO, 0) FROM RDB$DATABASE")).asInt64();
    QStringList tabelas;
    q.setSQL(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                            "AND RDB$VIEW_BLR IS NULL ORDER BY 1"));
    q.open();
    for (; !q.eof(); q.next())
        tabelas << q.field(0).asString();
    q.close();
    for (const QString &tabela : tabelas)
        c.linhas << tabela + QLatin1Char(' ') +
                        QString::number(valor(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(tabela)).asInt64());
    t.commit();
    d.close();
    return c;
}

ino_t Inode(const QString &arquivo)
{
    struct stat st {};
    return ::stat(QFile::encodeName(arquivo).constData(), &st) == 0 ? st.st_ino : 0;
}

class ConversaoPaginas : public ProgramaFixture {
protected:
    void SetUp() override
    {
        ProgramaFixture::SetUp();
        ASSERT_TRUE(raiz.isValid() && tmp.isValid());
        // The checkout's folders the README's line names: its tool and the
        // data folder (this test's program folder).
        ASSERT_TRUE(QDir().mkpath(raiz.filePath(QStringLiteral("build/bin"))));
        ASSERT_TRUE(QFile::link(QStringLiteral(PDV_DBTOOL), raiz.filePath(QStringLiteral("build/bin/pdv-dbtool"))));
        ASSERT_TRUE(QFile::link(home.path(), raiz.filePath(QStringLiteral("data"))));
        banco = home.filePath(QStringLiteral("pdv.fdb"));

        // The shop's file as an earlier version made it: pages of 8192 bytes,
        // a sale and a text of its own.
        Executa(QStringLiteral("UPDATE EMPRESA SET SLOGAN = 'Pão de queijo, antes da conversão' WHERE COD_EMP = 1"));
        Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, COD_EMP, COD_CAI, DATA_VEN, TOTAL_VEN) "
                               "VALUES (900001, 1, 1, CURRENT_DATE, 12.34)"));
        Executa(QStringLiteral("ALTER SEQUENCE GNT_COD_PRODUTO RESTART WITH 4321"));
        const QString copia = tmp.filePath(QStringLiteral("copia.fbk"));
        ASSERT_EQ(Gbak({QStringLiteral("-b"), base->path(), copia}), QString());
        ASSERT_EQ(Gbak({QStringLiteral("-c"), QStringLiteral("-page_size"), QStringLiteral("8192"), copia, banco}),
                  QString());
        antes = Le(banco);
        ASSERT_EQ(antes.pagina, 8192);
        ASSERT_EQ(antes.vendas, Valor(QStringLiteral("SELECT COUNT(*) FROM VENDAS")).toLongLong());
        ASSERT_GT(antes.vendas, 0);
        ASSERT_EQ(antes.gerador, 4321);
        // The station's INI files name this file.
        for (const char *nome : {"VidOdo.ini", "Paf_Ecf.ini", "derereririv.ini"}) {
            QFile f(home.filePath(QString::fromLatin1(nome)));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            QByteArray texto = f.readAll();
            texto.replace(base->path().toLocal8Bit(), banco.toLocal8Bit());
            ASSERT_TRUE(f.resize(0) && f.seek(0) && f.write(texto) == texto.size());
        }
    }
    void TearDown() override
    {
        for (QProcess *p : {&passos, &pdv})
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        pdv::os::dataFolderLock().release();
        ProgramaFixture::TearDown();
    }

    // gbak on the data folder's engine locks; empty when it worked.
    QString Gbak(const QStringList &args)
    {
        QProcess g;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD_LOCK"), pdv::db::lockFolderOf(home.path()));
        g.setProcessEnvironment(env);
        g.setProcessChannelMode(QProcess::MergedChannels);
        g.start(QStringLiteral("gbak"), QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA")} + args);
        if (!g.waitForFinished(120000))
            return QStringLiteral("gbak não terminou");
        return g.exitStatus() == QProcess::NormalExit && g.exitCode() == 0 ? QString() : QString::fromLocal8Bit(g.readAll());
    }

    // The README's command, as it stands there, in the checkout's folder;
    // its exit status (-1: it did not end).
    int ConverteComoOLeiaMe(const QProcessEnvironment &extra = {})
    {
        comando = ComandoDoLeiaMe(QStringLiteral("convert-pages"));
        if (comando.isEmpty())
            return -1;
        return ExecutaNoCheckout(extra);
    }

    // The paragraph's command block that holds `palavra`, as it stands.
    static QString ComandoDoLeiaMe(const QString &palavra)
    {
        const QString paragrafo = ParagrafoDoLeiaMe();
        auto blocos = QRegularExpression(QStringLiteral("```sh\\n(.*?)```"),
                                         QRegularExpression::DotMatchesEverythingOption)
                          .globalMatch(paragrafo);
        while (blocos.hasNext()) {
            const QString bloco = blocos.next().captured(1).trimmed();
            if (bloco.contains(palavra))
                return bloco;
        }
        ADD_FAILURE() << "the README's command with " << palavra.toStdString() << " was not found:\n"
                      << paragrafo.toStdString();
        return {};
    }

    // `comando` run by bash in the checkout's folder; its exit status (-1:
    // it did not end).
    int ExecutaNoCheckout(const QProcessEnvironment &extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &k : extra.keys())
            env.insert(k, extra.value(k));
        passos.setProcessEnvironment(env);
        passos.setWorkingDirectory(raiz.path());
        passos.start(QStringLiteral("bash"), {QStringLiteral("-euo"), QStringLiteral("pipefail"), QStringLiteral("-c"),
                                              comando});
        if (!passos.waitForFinished(300000))
            return -1;
        saida = QString::fromUtf8(passos.readAllStandardOutput());
        erro = QString::fromUtf8(passos.readAllStandardError());
        return passos.exitStatus() == QProcess::NormalExit ? passos.exitCode() : -1;
    }

    // The names in the data folder but the tool's lock note and the engine's
    // lock folder, which any tool that works there writes.
    QStringList Arquivos() const
    {
        QStringList n = QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                    QDir::Name);
        n.removeAll(QLatin1String(pdv::os::FolderLock::FileName));
        n.removeAll(QLatin1String(pdv::db::LockFolderName));
        return n;
    }

    // A gbak that does what the case asks around the real one: fills the
    // disk ENCHE_DISCO (leaving 512 KB) before the step ENCHE_ANTES or after
    // the step ENCHE_DEPOIS ("b" backup, "c" restore), or after the step
    // ESPERA_NO writes its number to PID_GBAK and waits, as a long step does.
    // The folder to put first on PATH.
    QString GbakDoCaso()
    {
        const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
        const QString pasta = tmp.filePath(QStringLiteral("gbak-do-caso"));
        if (gbak.isEmpty() || !QDir().mkpath(pasta))
            return {};
        QFile falso(pasta + QStringLiteral("/gbak"));
        if (!falso.open(QIODevice::WriteOnly))
            return {};
        falso.write(QStringLiteral("#!/usr/bin/env bash\n"
                                   "passo=b; [[ \" $* \" == *' -c '* ]] && passo=c\n"
                                   "enche() { l=$(df -B1 --output=avail \"$ENCHE_DISCO\" | tail -1)\n"
                                   "  fallocate -l $(( l - 512 * 1024 )) \"$ENCHE_DISCO/enchimento\"; }\n"
                                   "[[ $ENCHE_ANTES == $passo ]] && enche\n"
                                   "if [[ $ESPERA_NO == $passo ]]; then '%1' \"$@\" || exit $?; echo $$ > \"$PID_GBAK\";"
                                   " exec sleep 600; fi\n"
                                   "'%1' \"$@\"; r=$?\n"
                                   "[[ $ENCHE_DEPOIS == $passo ]] && enche\n"
                                   "exit $r\n")
                        .arg(gbak)
                        .toUtf8());
        falso.close();
        falso.setPermissions(falso.permissions() | QFileDevice::ExeOwner);
        return pasta;
    }

    // The tool on `arquivo` with `extra` in its environment (not waited for).
    void IniciaConversao(QProcess &p, const QString &arquivo, const QProcessEnvironment &extra)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &k : extra.keys())
            env.insert(k, extra.value(k));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(PDV_DBTOOL), {QStringLiteral("convert-pages"), arquivo});
    }

    // The folder free: a station could take it now.
    static bool PastaLivre(const QString &pasta)
    {
        pdv::os::FolderLock trava;
        return trava.tryLock(pasta, QStringLiteral("pdv")) == pdv::os::FolderLock::State::Held;
    }

    // The names in `pasta` but the lock note and the engine's lock folder.
    static QStringList NomesEm(const QString &pasta)
    {
        QStringList n = QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::Name);
        n.removeAll(QLatin1String(pdv::os::FolderLock::FileName));
        n.removeAll(QLatin1String(pdv::db::LockFolderName));
        return n;
    }

    QTemporaryDir raiz, tmp;
    QProcess passos, pdv;
    QString banco, comando, saida, erro;
    Conteudo antes;
};

TEST_F(ConversaoPaginas, ComandoDoLeiaMeConverteGuardaOAntigoEOProgramaAbre)
{
    // The paragraph says what a new database has and how an old one is converted.
    const QString paragrafo = ParagrafoDoLeiaMe();
    EXPECT_TRUE(paragrafo.contains(QStringLiteral("has pages of 4096 bytes"))) << paragrafo.toStdString();

    const QStringList nomesAntes = Arquivos();
    const ino_t antigo = Inode(banco);
    ASSERT_EQ(ConverteComoOLeiaMe(), 0) << saida.toStdString() << erro.toStdString();
    EXPECT_EQ(comando, QStringLiteral("build/bin/pdv-dbtool convert-pages data/pdv.fdb"));

    const Conteudo depois = Le(banco);
    EXPECT_EQ(depois.pagina, 4096);
    EXPECT_EQ(depois.gravacaoForcada, 1);
    EXPECT_EQ(depois.linhas, antes.linhas);
    EXPECT_EQ(depois.slogan, QStringLiteral("Pão de queijo, antes da conversão"));
    EXPECT_EQ(depois.vendas, antes.vendas);
    EXPECT_EQ(depois.gerador, 4321);
    EXPECT_NE(Inode(banco), antigo);

    // The old file kept, whole, under the name the tool printed.
    const QString guardado = home.filePath(QStringLiteral("pdv-paginas-8192.fdb"));
    EXPECT_TRUE(saida.contains(QStringLiteral("data/pdv-paginas-8192.fdb"))) << saida.toStdString();
    EXPECT_EQ(Inode(guardado), antigo);
    const Conteudo velho = Le(guardado);
    EXPECT_EQ(velho.pagina, 8192);
    EXPECT_EQ(velho.linhas, antes.linhas);
    // Nothing else left in the folder (the backup gone).
    QStringList esperados = QStringList(nomesAntes) << QStringLiteral("pdv-paginas-8192.fdb");
    esperados.sort();
    EXPECT_EQ(Arquivos(), esperados);

    // Again: nothing to do, nothing changed.
    ASSERT_EQ(ConverteComoOLeiaMe(), 0) << erro.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("já tem páginas de 4096 bytes: nada a converter"))) << saida.toStdString();
    EXPECT_EQ(Inode(guardado), antigo);

    // The real program on the converted file reaches its login.
    PreparaPrograma(pdv, home.path(), tmp.path());
    pdv.start(QStringLiteral(PDV_PROGRAMA), {});
    ASSERT_TRUE(pdv.waitForStarted(30000));
    EXPECT_TRUE(EsperaAte([&] { return ChegouAoLogin(home.path()); }, 180000,
                          [&] { return pdv.state() == QProcess::Running; }))
        << pdv.readAll().toStdString();
    pdv::test::Sinaliza(pdv, SIGTERM);
    EXPECT_TRUE(pdv.waitForFinished(30000));
}

// A database the tool makes (the demo's, a shop's) has pages of 4096 bytes
// from the start: nothing to convert.
TEST_F(ConversaoPaginas, BancoNovoJaNasceComPaginasDe4096)
{
    const QString novo = home.filePath(QStringLiteral("novo.fdb"));
    QProcess cria;
    cria.setProcessChannelMode(QProcess::MergedChannels);
    cria.start(QStringLiteral(PDV_DBTOOL), {QStringLiteral("create"), novo,
                                            pdv::test::sourceDir() + QStringLiteral("/db/schema"),
                                            pdv::test::sourceDir() + QStringLiteral("/db/demo")});
    ASSERT_TRUE(cria.waitForFinished(300000));
    ASSERT_EQ(cria.exitCode(), 0) << cria.readAll().toStdString();
    const Conteudo c = Le(novo);
    EXPECT_EQ(c.pagina, 4096);
    EXPECT_EQ(c.gravacaoForcada, 1);

    const ino_t antes = Inode(novo);
    QProcess converte;
    converte.start(QStringLiteral(PDV_DBTOOL), {QStringLiteral("convert-pages"), novo});
    ASSERT_TRUE(converte.waitForFinished(60000));
    EXPECT_EQ(converte.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(converte.readAllStandardOutput()),
              QStringLiteral("O banco de dados %1 já tem páginas de 4096 bytes: nada a converter.\n").arg(novo));
    EXPECT_EQ(Inode(novo), antes);
}

// The station holds the folder: refused at once, the station named, the
// file left as it is.
TEST_F(ConversaoPaginas, RecusadaComAEstacaoAberta)
{
    ASSERT_EQ(TomaPastaDeDados(), -1);
    const QString retrato = RetratoDaPasta(home.path());
    EXPECT_EQ(ConverteComoOLeiaMe(), 1) << saida.toStdString();
    EXPECT_TRUE(erro.startsWith(QStringLiteral("A pasta %1/data está em uso por pdv (processo %2)")
                                    .arg(raiz.path())
                                    .arg(QCoreApplication::applicationPid())))
        << erro.toStdString();
    EXPECT_EQ(RetratoDaPasta(home.path()).toStdString(), retrato.toStdString());
    pdv::os::dataFolderLock().release();
    EXPECT_EQ(Le(banco).pagina, 8192);
}

// A restore that fails, or gives a file that is not the same, is caught by
// the tool's checks: the original stays in its place with its pages, nothing
// of the attempt is left, and the message says why. A restore that leaves
// the new file's forced writes off gets them on. One test per case: each
// converts the whole file, minutes on a busy machine.
struct CasoVerificacao {
    const char *estrago;
    const char *porque; // nullptr: converted
};

const CasoVerificacao kCasosVerificacao[] = {
    {"falha", "a restauração com páginas de 4096 bytes (gbak -c) falhou:\ngbak: ERROR: sem espaço no disco"},
    {"linha", "o arquivo novo não tem o mesmo conteúdo do antigo:\n  tabela VENDAS: %1 linha(s) no arquivo "
              "antigo, %2 linha(s) no novo"},
    {"gerador", "o arquivo novo não tem o mesmo conteúdo do antigo:\n  gerador GNT_COD_PRODUTO: 4321 no arquivo "
                "antigo, 7 no novo"},
    {"assincrona", nullptr},
};

void PrintTo(const CasoVerificacao &c, std::ostream *os)
{
    *os << c.estrago;
}

class VerificacaoDaConversao : public ConversaoPaginas, public ::testing::WithParamInterface<CasoVerificacao> {};

TEST_P(VerificacaoDaConversao, QueFalhaDeixaOOriginal)
{
    const CasoVerificacao &c = GetParam();
    const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    ASSERT_FALSE(gbak.isEmpty());
    // A gbak that restores and then spoils the new file as the case says;
    // the tool hands its engine lock folder on (FIREBIRD_LOCK).
    const QString pasta = tmp.filePath(QStringLiteral("ferramentas"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    QFile falso(pasta + QStringLiteral("/gbak"));
    ASSERT_TRUE(falso.open(QIODevice::WriteOnly));
    falso.write(QStringLiteral("#!/usr/bin/env bash\n"
                               "novo=\"${@: -1}\"\n"
                               "if [[ $* == *' -c '* && $ESTRAGO == falha ]]; then echo 'gbak: ERROR: sem espaço no disco'; exit 1; fi\n"
                               "'%1' \"$@\" || exit $?\n"
                               "[[ $* == *' -c '* ]] || exit 0\n"
                               "sql() { echo \"$1\" | isql-fb -q -user SYSDBA \"$novo\"; }\n"
                               "case $ESTRAGO in\n"
                               "  linha) sql 'DELETE FROM VENDAS WHERE COD_VEN = 900001; COMMIT;' ;;\n"
                               "  gerador) sql 'ALTER SEQUENCE GNT_COD_PRODUTO RESTART WITH 7; COMMIT;' ;;\n"
                               "  assincrona) gfix -write async -user SYSDBA \"$novo\" ;;\n"
                               "esac\n")
                    .arg(gbak)
                    .toUtf8());
    falso.close();
    ASSERT_TRUE(falso.setPermissions(falso.permissions() | QFileDevice::ExeOwner));

    const QStringList nomes = Arquivos();
    const ino_t original = Inode(banco);
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), pasta + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("ESTRAGO"), QString::fromLatin1(c.estrago));
    const int status = ConverteComoOLeiaMe(env);
    if (!c.porque) {
        ASSERT_EQ(status, 0) << erro.toStdString();
        const Conteudo depois = Le(banco);
        EXPECT_EQ(depois.pagina, 4096);
        EXPECT_EQ(depois.gravacaoForcada, 1);
        EXPECT_EQ(depois.linhas, antes.linhas);
        return;
    }
    EXPECT_EQ(status, 1) << saida.toStdString();
    const QString caminho = raiz.filePath(QStringLiteral("data/pdv.fdb"));
    QString porque = QString::fromUtf8(c.porque);
    if (porque.contains(QLatin1String("%1")))
        porque = porque.arg(antes.vendas).arg(antes.vendas - 1);
    EXPECT_EQ(erro, QStringLiteral("A conversão de %1 para páginas de 4096 bytes não foi feita: %2\n"
                                   "O arquivo %1 ficou como estava.\n")
                        .arg(caminho, porque));
    EXPECT_EQ(Inode(banco), original);
    EXPECT_EQ(Arquivos(), nomes);
    const Conteudo depois = Le(banco);
    EXPECT_EQ(depois.pagina, 8192);
    EXPECT_EQ(depois.linhas, antes.linhas);
}

INSTANTIATE_TEST_SUITE_P(Casos, VerificacaoDaConversao, ::testing::ValuesIn(kCasosVerificacao),
                         [](const ::testing::TestParamInfo<CasoVerificacao> &i) {
                             return std::string(i.param.estrago);
                         });

// The disk fills before or during any step: the tool ends (never waits on
// an input nobody gives), status 1, saying how much room the step needs; the
// original file stays in its place with its pages, nothing of the attempt is
// left in the folder, and the folder is free for the station: after the
// last step's failure, with room again, the same command converts. One test
// per step: each converts most of the file, minutes on a busy machine.
struct CasoDiscoCheio {
    const char *nome;
    qint64 folga;           // room left before the run, beyond what it needs
    const char *encheAntes; // the step the disk fills at
    const char *encheDepois;
    const char *porque;
    bool convertDepois; // room again afterwards: the same command converts
};

const CasoDiscoCheio kCasosDiscoCheio[] = {
    {"antes", -(1 << 20), "", "",
     "espaço livre insuficiente no disco de %1 para a cópia de segurança e o arquivo novo, ao lado do antigo: ", false},
    {"na_copia", 16 << 20, "b", "", "o disco de %1 encheu durante a cópia de segurança (gbak -b) (", false},
    {"na_restauracao", 16 << 20, "c", "", "o disco de %1 encheu durante a restauração com páginas de 4096 bytes (gbak -c) (",
     false},
    {"na_verificacao", 16 << 20, "", "c", "espaço livre insuficiente no disco de %1 para a verificação do arquivo novo: ",
     true},
};

void PrintTo(const CasoDiscoCheio &c, std::ostream *os)
{
    *os << c.nome;
}

class DiscoCheioNaConversao : public ConversaoPaginas, public ::testing::WithParamInterface<CasoDiscoCheio> {};

TEST_P(DiscoCheioNaConversao, DeixaOOriginalEAPastaLivre)
{
    const CasoDiscoCheio &c = GetParam();
    DiscoPequeno disco(256);
    SKIP_SEM_DISCO_PEQUENO(disco);
    const QString ferramentas = GbakDoCaso();
    ASSERT_FALSE(ferramentas.isEmpty());
    const QString pasta = disco.filePath(QStringLiteral("dados"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    const QString arquivo = pasta + QStringLiteral("/pdv.fdb");
    ASSERT_TRUE(QFile::copy(banco, arquivo));
    const qint64 tamanho = QFileInfo(arquivo).size();
    const qint64 precisa = 2 * tamanho + (32LL << 20);

    ASSERT_TRUE(disco.deixaLivres(precisa + c.folga));
    const QStringList nomes = NomesEm(pasta);
    const ino_t original = Inode(arquivo);
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), ferramentas + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("ENCHE_DISCO"), disco.path());
    env.insert(QStringLiteral("ENCHE_ANTES"), QString::fromLatin1(c.encheAntes));
    env.insert(QStringLiteral("ENCHE_DEPOIS"), QString::fromLatin1(c.encheDepois));
    QProcess p;
    IniciaConversao(p, arquivo, env);
    ASSERT_TRUE(p.waitForFinished(300000)) << "the tool did not end";
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.startsWith(QStringLiteral("A conversão de %1 para páginas de 4096 bytes não foi feita: ").arg(arquivo) +
                               QString::fromUtf8(c.porque).arg(pasta)))
        << err.toStdString();
    // How much the step needs, and what to do.
    EXPECT_TRUE(err.contains(QRegularExpression(QStringLiteral("cerca de [0-9,]+ MB"))) &&
                err.contains(QStringLiteral("Libere espaço nesse disco")) &&
                err.endsWith(QStringLiteral("O arquivo %1 ficou como estava.\n").arg(arquivo)))
        << err.toStdString();
    EXPECT_EQ(Inode(arquivo), original);
    EXPECT_EQ(NomesEm(pasta), nomes);
    EXPECT_TRUE(PastaLivre(pasta));
    QFile::remove(disco.filePath(QStringLiteral("enchimento")));
    EXPECT_EQ(Le(arquivo).pagina, 8192);
    if (!c.convertDepois)
        return;
    // Room again: the same command converts.
    ASSERT_TRUE(disco.deixaLivres(precisa + (16 << 20)));
    QProcess denovo;
    IniciaConversao(denovo, arquivo, {});
    ASSERT_TRUE(denovo.waitForFinished(300000));
    EXPECT_EQ(denovo.exitCode(), 0) << denovo.readAllStandardError().toStdString();
    EXPECT_EQ(Le(arquivo).pagina, 4096);
}

INSTANTIATE_TEST_SUITE_P(Passos, DiscoCheioNaConversao, ::testing::ValuesIn(kCasosDiscoCheio),
                         [](const ::testing::TestParamInfo<CasoDiscoCheio> &i) { return std::string(i.param.nome); });

// SIGTERM or Ctrl+C at any step ends the tool in order: the program it ran
// ended, its files removed, the folder free, the old file as it was.
TEST_F(ConversaoPaginas, SinalEncerraEmOrdem)
{
    const QString ferramentas = GbakDoCaso();
    ASSERT_FALSE(ferramentas.isEmpty());
    const struct {
        const char *nome;
        int sinal;
        const char *passo;
        const char *texto;
    } casos[] = {{"sigterm_na_copia", SIGTERM, "b", "SIGTERM"}, {"sigint_na_restauracao", SIGINT, "c", "Ctrl+C (SIGINT)"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        const QStringList nomes = Arquivos();
        const ino_t original = Inode(banco);
        const QString pidGbak = tmp.filePath(QStringLiteral("gbak.pid"));
        QFile::remove(pidGbak);
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), ferramentas + QLatin1Char(':') + qEnvironmentVariable("PATH"));
        env.insert(QStringLiteral("ESPERA_NO"), QString::fromLatin1(c.passo));
        env.insert(QStringLiteral("PID_GBAK"), pidGbak);
        QProcess p;
        IniciaConversao(p, banco, env);
        ASSERT_TRUE(p.waitForStarted(30000));
        ASSERT_TRUE(EsperaAte([&] { return QFileInfo(pidGbak).size() > 0; }, 120000,
                              [&] { return p.state() == QProcess::Running; }))
            << p.readAllStandardError().toStdString();
        QFile f(pidGbak);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const pid_t gbak = pid_t(f.readAll().trimmed().toInt());
        ASSERT_GT(gbak, 0);
        // What the step made is there while it runs.
        EXPECT_NE(Arquivos(), nomes);
        ASSERT_TRUE(pdv::test::Sinaliza(p, c.sinal));
        ASSERT_TRUE(p.waitForFinished(30000)) << "the tool did not end on the signal";
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_TRUE(err.endsWith(QStringLiteral("A conversão foi interrompida (%1): o arquivo %2 ficou como estava e "
                                                "nada da conversão ficou na pasta.\n")
                                     .arg(QString::fromLatin1(c.texto), banco)))
            << err.toStdString();
        EXPECT_TRUE(::kill(gbak, 0) != 0 && errno == ESRCH) << "gbak still runs";
        EXPECT_EQ(Arquivos(), nomes);
        EXPECT_EQ(Inode(banco), original);
        EXPECT_TRUE(PastaLivre(home.path()));
        EXPECT_EQ(Le(banco).pagina, 8192);
    }
}

// A process that still runs (a zombie nobody reaped yet does not).
bool Roda(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return false;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray st = f.readAll();
    const qsizetype fim = st.lastIndexOf(')');
    return fim < 0 || st.mid(fim + 2, 1) != "Z";
}

// A kill -9 of the tool takes the program it runs with it (nothing keeps
// the file held for the station); the next run removes what was left and
// converts.
TEST_F(ConversaoPaginas, KillDaFerramentaLevaOGbakEAProximaArruma)
{
    const QString ferramentas = GbakDoCaso();
    ASSERT_FALSE(ferramentas.isEmpty());
    const QStringList nomes = Arquivos();
    const QString pidGbak = tmp.filePath(QStringLiteral("gbak.pid"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), ferramentas + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("ESPERA_NO"), QStringLiteral("b"));
    env.insert(QStringLiteral("PID_GBAK"), pidGbak);
    QProcess p;
    IniciaConversao(p, banco, env);
    ASSERT_TRUE(p.waitForStarted(30000));
    ASSERT_TRUE(EsperaAte([&] { return QFileInfo(pidGbak).size() > 0; }, 120000,
                          [&] { return p.state() == QProcess::Running; }));
    QFile f(pidGbak);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const pid_t gbak = pid_t(f.readAll().trimmed().toInt());
    ASSERT_GT(gbak, 0);
    ASSERT_TRUE(pdv::test::Sinaliza(p, SIGKILL));
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_TRUE(EsperaAte([&] { return !Roda(gbak); }, 10000)) << "gbak outlived the tool";
    EXPECT_TRUE(PastaLivre(home.path()));
    EXPECT_EQ(Le(banco).pagina, 8192);

    ASSERT_EQ(ConverteComoOLeiaMe(), 0) << erro.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("o que ela deixou foi removido:\n  %1/pdv.fdb.conversao.fbk\n")
                                   .arg(raiz.filePath(QStringLiteral("data")))))
        << saida.toStdString();
    EXPECT_EQ(Le(banco).pagina, 4096);
    QStringList esperados = QStringList(nomes) << QStringLiteral("pdv-paginas-8192.fdb");
    esperados.sort();
    EXPECT_EQ(Arquivos(), esperados);
}

// A conversion killed between its last two steps left the old file with a
// second name and the finished new file beside it (a station may have sold
// on the old one since): the next run takes them away, converts, keeps the
// old file under the plain name and names every old copy in the folder.
TEST_F(ConversaoPaginas, ProximaConversaoArrumaAInterrompidaEntreLinkERename)
{
    const QString segundo = home.filePath(QStringLiteral("pdv-paginas-8192.fdb"));
    const QString velha = home.filePath(QStringLiteral("pdv-paginas-8192-20261201-101010.fdb"));
    const QStringList nomes = Arquivos();
    ASSERT_TRUE(QFile::copy(banco, velha));
    ASSERT_EQ(::link(QFile::encodeName(banco).constData(), QFile::encodeName(segundo).constData()), 0);
    ASSERT_TRUE(QFile::copy(banco, banco + QStringLiteral(".conversao.fdb")));
    ASSERT_TRUE(QFile::copy(banco, banco + QStringLiteral(".conversao.fbk")));
    const ino_t original = Inode(banco);

    ASSERT_EQ(ConverteComoOLeiaMe(), 0) << saida.toStdString() << erro.toStdString();
    const QString pasta = raiz.filePath(QStringLiteral("data"));
    EXPECT_TRUE(saida.startsWith(QStringLiteral("Uma conversão anterior foi interrompida antes do fim: %1/pdv.fdb "
                                                "continua sendo o arquivo de antes, e o que ela deixou foi removido:\n"
                                                "  %1/pdv-paginas-8192.fdb (um segundo nome de %1/pdv.fdb)\n"
                                                "  %1/pdv.fdb.conversao.fbk\n  %1/pdv.fdb.conversao.fdb\n")
                                     .arg(pasta)))
        << saida.toStdString();
    EXPECT_EQ(Le(banco).pagina, 4096);
    // The old file under the plain name, its only other name gone.
    EXPECT_EQ(Inode(segundo), original);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(segundo).constData(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_TRUE(saida.contains(QStringLiteral("foi guardado como %1/pdv-paginas-8192.fdb;").arg(pasta)))
        << saida.toStdString();
    EXPECT_TRUE(saida.contains(QStringLiteral("Ficam também nesta pasta arquivos antigos de conversões anteriores: "
                                              "%1/pdv-paginas-8192-20261201-101010.fdb.")
                                   .arg(pasta)))
        << saida.toStdString();
    QStringList esperados = QStringList(nomes) << QStringLiteral("pdv-paginas-8192.fdb")
                                               << QStringLiteral("pdv-paginas-8192-20261201-101010.fdb");
    esperados.sort();
    EXPECT_EQ(Arquivos(), esperados);
}

// A folder the tool may not write to is said as such, before anything.
TEST_F(ConversaoPaginas, PastaSomenteLeituraDitaComoTal)
{
    DiscoPequeno disco(128);
    SKIP_SEM_DISCO_PEQUENO(disco);
    const QString pasta = disco.filePath(QStringLiteral("dados"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    const QString arquivo = pasta + QStringLiteral("/pdv.fdb");
    ASSERT_TRUE(QFile::copy(banco, arquivo));
    const QString retrato = RetratoDaPasta(disco.path());
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(disco.path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr),
              0);
    QProcess p;
    IniciaConversao(p, arquivo, {});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()),
              QStringLiteral("A pasta %1 está num disco montado somente para leitura: o banco de dados %2 não foi "
                             "convertido (a conversão grava nela uma cópia de segurança e o arquivo novo).\n")
                  .arg(pasta, arquivo));
    EXPECT_EQ(RetratoDaPasta(disco.path()), retrato);
    ::mount("tmpfs", QFile::encodeName(disco.path()).constData(), "tmpfs", MS_REMOUNT, nullptr);
}

// The README's way to read the data folder's disk, run as it stands: the
// physical sector the station and the tool read for that folder.
TEST_F(ConversaoPaginas, ComandoDoLeiaMeDizOSetorDoDisco)
{
    const QString paragrafo = ParagrafoDoLeiaMe();
    for (const char *t : {"/sys/block/<disk>/queue/physical_block_size", "\"512e\"", "SSDs", "512-byte physical"})
        EXPECT_TRUE(paragrafo.contains(QString::fromUtf8(t))) << t;
    comando = ComandoDoLeiaMe(QStringLiteral("PHY-SEC"));
    ASSERT_FALSE(comando.isEmpty());
    const int status = ExecutaNoCheckout();
    const pdv::os::SetorFisico setor = pdv::os::setorFisico(home.path());
    if (!setor.conhecido()) {
        // No disk behind the folder (a container's overlay): the command
        // says so, it gives no number.
        EXPECT_NE(status, 0) << saida.toStdString();
        return;
    }
    EXPECT_EQ(status, 0) << erro.toStdString();
    EXPECT_EQ(saida.trimmed(), QString::number(setor.fisico)) << erro.toStdString();
}

} // namespace
