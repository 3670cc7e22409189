// Every page of a database file is written forced: the engine's own order
// (data, index and blob pages before the page that marks the commit) is the
// order in which they reach the disk, so a power cut never leaves a
// half-written commit. A file left unforced is switched back when opened;
// a file built from scripts is forced once it is whole.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "bench/EscritasSincronas.h"
#include "platform/db/Database.h"
#include "platform/db/ForcedWrites.h"
#include "platform/db/Query.h"
#include "platform/db/Script.h"
#include "platform/db/Transaction.h"
#include "tests/support/TestDatabase.h"

using namespace pdv::db;
namespace es = escritas_sincronas;

namespace {

int forcedWrites(Database &d)
{
    Transaction t(&d);
    t.startReadOnly();
    Query q(&d, &t);
    q.setSQL("SELECT MON$FORCED_WRITES FROM MON$DATABASE");
    q.open();
    const int v = q.field(0).asInteger();
    t.commit();
    return v;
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

TEST(CommitDuravel, NewFilesAreForced)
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
    }
}
