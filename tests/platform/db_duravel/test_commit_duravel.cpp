// Every page of a database file is written forced: the engine's own order
// (data, index and blob pages before the page that marks the commit) is the
// order in which they reach the disk, so a power cut never leaves a
// half-written commit. A file left unforced is switched back when opened;
// a file built from scripts is forced once it is whole.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "bench/EscritasSincronas.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/FbApi.h"
#include "platform/db/ForcedWrites.h"
#include "platform/db/Query.h"
#include "platform/db/Script.h"
#include "platform/db/Transaction.h"
#include "tests/support/TestDatabase.h"

using namespace pdv::db;
namespace es = escritas_sincronas;

namespace {

int monitor(Database &d, const char *column)
{
    Transaction t(&d);
    t.startReadOnly();
    Query q(&d, &t);
    q.setSQL(QStringLiteral("SELECT %1 FROM MON$DATABASE").arg(QLatin1String(column)));
    q.open();
    const int v = q.field(0).asInteger();
    t.commit();
    return v;
}

int forcedWrites(Database &d)
{
    return monitor(d, "MON$FORCED_WRITES");
}

}

TEST(CommitDuravel, CounterReachesTheProcess)
{
    ASSERT_TRUE(es::Ativa()) << "the synchronous-write counter is not the one the process calls";
}

TEST(CommitDuravel, FileLeftUnforcedIsForcedAgainAndEveryPageWaitsOnTheDisk)
{
    pdv::test::TempDatabase temp;
    // A file left unforced (by an earlier version of the program) is
    // switched back when opened, and says so once.
    pdv::test::setForcedWrites(temp.path(), false);
    auto d = temp.connect();
    EXPECT_EQ(forcedWrites(*d), 1);
    EXPECT_TRUE(forcedWritesRestored(*d));
    d->close();
    d->open();
    EXPECT_FALSE(forcedWritesRestored(*d));

    d->executeImmediate("CREATE TABLE DURAVEL (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40))");
    struct Caso {
        const char *nome;
        bool readOnly;
        bool commit;
    };
    const Caso casos[] = {
        {"insert committed", false, true},
        {"insert rolled back", false, false},
        {"read-only look-up", true, true},
    };
    int id = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(es::GravaArquivo(QFile::encodeName(temp.path()).constData()));
        Transaction t(d.get());
        if (c.readOnly)
            t.startReadOnly();
        Query q(d.get(), &t);
        if (c.readOnly) {
            q.setSQL("SELECT COUNT(*) FROM DURAVEL");
            q.open();
        } else {
            q.setSQL("INSERT INTO DURAVEL (ID, NOME) VALUES (:ID, :NOME)");
            for (int i = 0; i < 200; ++i) {
                q.paramByName("ID").setInteger(++id);
                q.paramByName("NOME").setString(QString("linha %1 ").arg(id).repeated(3));
                q.execSQL();
            }
        }
        if (c.commit)
            t.commit();
        else
            t.rollback();
        es::ParaGravacao();
        int escritas = 0, semForcar = 0, sincronias = 0;
        for (const es::Evento &e : es::Eventos()) {
            if (e.tipo == es::Evento::Tipo::Sincronia) {
                ++sincronias;
                continue;
            }
            ++escritas;
            semForcar += !e.sincrona;
        }
        EXPECT_EQ(semForcar, 0) << "a page written without waiting on the disk";
        EXPECT_EQ(sincronias, 0) << "a wait for the whole file: the pages were not forced one by one";
        if (c.readOnly)
            EXPECT_EQ(escritas, 0);
        else if (c.commit)
            EXPECT_GT(escritas, 2);
    }

    // What was committed is there for the next connection; what was rolled
    // back is not.
    d.reset();
    auto outra = temp.connect();
    Transaction t(outra.get());
    Query q(outra.get(), &t);
    q.setSQL("SELECT COUNT(*) FROM DURAVEL");
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 200);
}

// Forced, and in pages of 4096 bytes, which a disk of 4 KB sectors writes
// whole: half a page of 8192 on the disk after a power cut keeps rows of two
// moments side by side that no validation sees.
TEST(CommitDuravel, NewFilesAreForcedInPagesTheDiskWritesWhole)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString vazio = pasta.filePath("vazio.fdb");
    Database::createDatabase(vazio, "SYSDBA", "masterkey");
    // Built from scripts: unforced while the scripts run (a failure leaves
    // no file), forced once whole.
    const QString scripts = pasta.filePath("scripts");
    QDir().mkpath(scripts);
    QFile f(scripts + "/001.sql");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CREATE TABLE T (ID INTEGER);\nINSERT INTO T VALUES (1);\n");
    f.close();
    const QString feito = pasta.filePath("feito.fdb");
    createDatabaseFromScripts(feito, {scripts});
    for (const QString &arquivo : {vazio, feito}) {
        SCOPED_TRACE(arquivo.toStdString());
        Database d(arquivo, pdv::test::embeddedParams());
        d.open();
        EXPECT_FALSE(forcedWritesRestored(d));
        EXPECT_EQ(forcedWrites(d), 1);
        EXPECT_EQ(monitor(d, "MON$PAGE_SIZE"), 4096);
    }
    // The tests' own databases are made the same way.
    pdv::test::TempDatabase demo(true);
    EXPECT_EQ(monitor(*demo.connect(), "MON$PAGE_SIZE"), 4096);
}

// ---- Read-only look-ups on the connection's shared read-only transaction --------

namespace {

// The page writes of the database file at `arquivo` while `f` runs.
template <typename F>
int EscritasDurante(const QString &arquivo, F &&f)
{
    EXPECT_TRUE(es::GravaArquivo(QFile::encodeName(arquivo).constData()));
    f();
    es::ParaGravacao();
    int n = 0;
    for (const es::Evento &e : es::Eventos())
        n += e.tipo == es::Evento::Tipo::Escrita;
    return n;
}

// The pages of the last recording, for a failure's message: whose page,
// and whether the test's thread or one of the engine's wrote it.
std::string Paginas()
{
    std::string s;
    for (const es::Evento &e : es::Eventos())
        if (e.tipo == es::Evento::Tipo::Escrita)
            s += "page type " + std::to_string(e.tipoPagina) + " of relation " + std::to_string(e.relacao) + " at " +
                 std::to_string(e.posicao) + (e.doFio ? " by the test's thread\n" : " by an engine thread\n");
    return s;
}

// Sweeps the closed file at `arquivo`: the engine collects every old record
// version in this call, instead of in its own garbage collector later. A
// table made just before leaves an old version of RDB$DATABASE, and the
// collector started by the next connection writes its pages whenever it
// gets the processor: on a busy machine, in the middle of a later step.
void Varre(const QString &arquivo)
{
    using namespace Firebird;
    FbStatus st;
    IXpbBuilder *dpb = fbUtil()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    st.check();
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&st, isc_dpb_password, "masterkey");
    dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
    dpb->insertInt(&st, isc_dpb_sweep, isc_dpb_records);
    st.check();
    const QByteArray nome = QFile::encodeName(arquivo);
    IAttachment *att = fbProvider()->attachDatabase(&st, nome.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();
    st.check(arquivo);
    att->detach(&st);
    st.check(arquivo);
}

// One value read in a read-only run of `t`, committed after it.
int64_t Le(Database &d, Transaction &t, const char *sql)
{
    t.startReadOnly();
    Query q(&d, &t);
    q.setSQL(sql);
    q.open();
    const int64_t v = q.field(0).asInt64();
    t.commit();
    return v;
}

} // namespace

// After the first look-up of a connection, read-only runs neither start nor
// commit anything the file must get (a transaction of their own would write
// pages at its start or commit), and each sees what another connection committed before
// it; a statement that fails leaves the shared transaction to the next.
TEST(LeituraCompartilhada, LookUpsWriteNothingAndSeeEachCommit)
{
    pdv::test::TempDatabase temp;
    // The table is made, and the engine's work left by it done, before the
    // connections whose look-ups are counted.
    temp.connect()->executeImmediate("CREATE TABLE LIDA (ID INTEGER NOT NULL PRIMARY KEY)");
    Varre(temp.path());
    auto a = temp.connect();
    auto b = temp.connect();
    Transaction leitura(a.get()), outra(a.get());
    EXPECT_EQ(Le(*a, leitura, "SELECT COUNT(*) FROM LIDA"), 0);
    for (int i = 1; i <= 3; ++i) {
        b->executeImmediate(QStringLiteral("INSERT INTO LIDA (ID) VALUES (%1)").arg(i));
        int64_t lidas = -1, vistas = -1;
        EXPECT_EQ(EscritasDurante(temp.path(),
                                  [&] {
                                      lidas = Le(*a, leitura, "SELECT COUNT(*) FROM LIDA");
                                      vistas = Le(*a, outra, "SELECT MAX(ID) FROM LIDA");
                                  }),
                  0)
            << Paginas();
        EXPECT_EQ(lidas, i);
        EXPECT_EQ(vistas, i);
    }
    // Two runs at once, one ended while the other reads on.
    leitura.startReadOnly();
    outra.setReadOnly(true);
    outra.startTransaction();
    EXPECT_TRUE(leitura.readOnly() && outra.readOnly());
    outra.commit();
    Query q(a.get(), &leitura);
    q.setSQL("SELECT COUNT(*) FROM LIDA");
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 3);
    q.setSQL("SELECT NADA FROM LIDA");
    EXPECT_THROW(q.open(), DbError);
    leitura.rollback();
    EXPECT_EQ(EscritasDurante(temp.path(), [&] { EXPECT_EQ(Le(*a, leitura, "SELECT COUNT(*) FROM LIDA"), 3); }), 0)
        << Paginas();

    // A write run is still a run of its own, and a snapshot too.
    Transaction escrita(a.get());
    Query w(a.get(), &escrita);
    w.setSQL("INSERT INTO LIDA (ID) VALUES (4)");
    w.execSQL();
    Transaction deB(b.get());
    EXPECT_EQ(Le(*b, deB, "SELECT COUNT(*) FROM LIDA"), 3);
    escrita.commit();
    Transaction foto(a.get());
    foto.startReadOnlySnapshot();
    Query f(a.get(), &foto);
    f.setSQL("SELECT COUNT(*) FROM LIDA");
    f.open();
    EXPECT_EQ(f.field(0).asInteger(), 4);
    b->executeImmediate("INSERT INTO LIDA (ID) VALUES (5)");
    f.open();
    EXPECT_EQ(f.field(0).asInteger(), 4);
    foto.commit();

    // Closing the connection ends the runs on it; the next connect starts again.
    leitura.startReadOnly();
    a->close();
    EXPECT_FALSE(leitura.inTransaction());
    a->open();
    EXPECT_EQ(Le(*a, leitura, "SELECT COUNT(*) FROM LIDA"), 5);
}

// The monitoring tables keep a transaction's first figures for its whole
// life: a read-only run on them gets a transaction of its own, and sees
// the connection that came since the last look.
TEST(LeituraCompartilhada, MonitoringTablesAreReadAfresh)
{
    pdv::test::TempDatabase temp;
    auto a = temp.connect();
    Transaction t(a.get());
    const char *conexoes = "SELECT COUNT(*) FROM MON$ATTACHMENTS";
    EXPECT_EQ(Le(*a, t, "SELECT COUNT(*) FROM RDB$DATABASE"), 1);
    const int64_t antes = Le(*a, t, conexoes);
    auto b = temp.connect();
    EXPECT_EQ(Le(*a, t, conexoes), antes + 1);
    b.reset();
    EXPECT_EQ(Le(*a, t, conexoes), antes);
}

// A connection cut from outside takes its shared transaction with it: the
// look-up fails as the connection does, and once connected again the next
// one reads.
TEST(LeituraCompartilhada, LostConnectionStartsItAgain)
{
    pdv::test::TempDatabase temp;
    auto a = temp.connect();
    auto b = temp.connect();
    Transaction t(a.get());
    const int64_t conexao = Le(*a, t, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    Transaction fim(b.get());
    Query q(b.get(), &fim);
    q.setSQL("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID");
    q.paramByName("ID").setInteger(conexao);
    q.execSQL();
    fim.commit();

    EXPECT_THROW(Le(*a, t, "SELECT COUNT(*) FROM RDB$DATABASE"), DbError);
    t.rollbackQuietly();
    EXPECT_FALSE(a->testConnected());
    a->open();
    EXPECT_NE(Le(*a, t, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE"), conexao);
}

// ---- A text stored in a UTF8 text blob from a WIN1252 connection ---------------

// A document's text goes to the disk once: the blob the statement gets is
// already in the column's character set, so the engine keeps it as it is
// instead of writing a converted copy of every page beside it. Read back,
// the text is the one written, accents and all, whichever connection reads.
TEST(BlobDeTexto, TextIsWrittenOnceInTheColumnsCharacterSet)
{
    pdv::test::TempDatabase temp;
    auto d = temp.connect();
    ASSERT_TRUE(d->isWin1252());
    d->executeImmediate("CREATE TABLE DOCUMENTO (ID INTEGER NOT NULL PRIMARY KEY, "
                        "XML BLOB SUB_TYPE TEXT CHARACTER SET UTF8, LATIN BLOB SUB_TYPE TEXT CHARACTER SET WIN1252)");
    QString texto;
    for (int i = 0; texto.size() < 120000; ++i)
        texto += QStringLiteral("<det nItem=\"%1\"><xProd>PÃO FRANCÊS AÇÚCAR Nº %1 – ok</xProd></det>").arg(i);
    const qsizetype utf8 = texto.toUtf8().size();
    struct Caso {
        bool utf8;
        qsizetype bytes;
    };
    int id = 0;
    for (const Caso &c : {Caso{true, utf8}, Caso{false, texto.size()}}) {
        SCOPED_TRACE(c.utf8 ? "UTF8" : "WIN1252");
        ++id;
        int blobs = 0, tamanho = 0;
        const int escritas = EscritasDurante(temp.path(), [&] {
            Transaction t(d.get());
            Query q(d.get(), &t);
            // The document's way (utf8TextBlob) into the UTF8 column; a
            // text parameter into the column of the connection's own set.
            if (c.utf8) {
                q.setSQL(QStringLiteral("INSERT INTO DOCUMENTO (ID, XML) VALUES (:ID, CAST(:TEXTO AS BLOB SUB_TYPE BINARY))"));
                q.paramByName("TEXTO").setValue(Value(utf8TextBlob(*d, texto)));
            } else {
                q.setSQL(QStringLiteral("INSERT INTO DOCUMENTO (ID, LATIN) VALUES (:ID, :TEXTO)"));
                q.paramByName("TEXTO").setString(texto);
            }
            q.paramByName("ID").setInteger(id);
            q.execSQL();
            t.commit();
        });
        for (const es::Evento &e : es::Eventos()) {
            blobs += e.tipo == es::Evento::Tipo::Escrita && e.tipoPagina == 8;
            tamanho = e.tamanho ? int(e.tamanho) : tamanho;
        }
        ASSERT_GT(tamanho, 0);
        // The pages the text fills, one more for the last one's rest; a copy
        // would double them.
        EXPECT_LE(blobs, c.bytes / tamanho + 2) << escritas << " page writes in all";
        EXPECT_GE(blobs, c.bytes / tamanho);
    }
    for (const bool win1252 : {true, false}) {
        SCOPED_TRACE(win1252 ? "read on WIN1252" : "read on UTF8");
        QStringList params = pdv::test::embeddedParams().filter(QRegularExpression("^(?!lc_ctype)"));
        params << (win1252 ? QStringLiteral("lc_ctype=WIN1252") : QStringLiteral("lc_ctype=UTF8"));
        Database outra(temp.path(), params);
        outra.open();
        Transaction t(&outra);
        Query q(&outra, &t);
        q.setSQL("SELECT XML, LATIN FROM DOCUMENTO ORDER BY ID");
        q.open();
        EXPECT_EQ(q.field(0).asString(), texto);
        q.next();
        EXPECT_EQ(q.field(1).asString(), texto);
        t.commit();
    }
}
