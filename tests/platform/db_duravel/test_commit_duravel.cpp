// A commit through the embedded engine is on the disk when it returns, with
// one wait on the disk for the whole commit: the engine writes its pages
// without forcing each one, and the layer waits once for the file.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "bench/EscritasSincronas.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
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

TEST(CommitDuravel, EmbeddedFileIsWrittenUnforcedAndEachWritingCommitWaitsOnce)
{
    pdv::test::TempDatabase temp;
    // A file left with every page forced (as the engine creates one) is
    // switched when the program opens it, and stays so.
    pdv::test::setForcedWrites(temp.path(), true);
    auto d = temp.connect();
    EXPECT_EQ(forcedWrites(*d), 0);

    d->executeImmediate("CREATE TABLE DURAVEL (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40))");
    struct Caso {
        const char *nome;
        bool readOnly;
        bool commit;
        long long esperadas;
    };
    const Caso casos[] = {
        {"insert committed", false, true, 1},
        {"insert rolled back", false, false, 0},
        {"read-only look-up", true, true, 0},
    };
    int id = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const es::Contagem antes = es::Agora();
        Transaction t(d.get());
        if (c.readOnly)
            t.startReadOnly();
        Query q(d.get(), &t);
        if (c.readOnly) {
            q.setSQL("SELECT COUNT(*) FROM DURAVEL");
            q.open();
        } else {
            // Several rows and an index: many pages, still one wait.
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
        const es::Contagem feitas = es::Agora() - antes;
        EXPECT_EQ(feitas.fsyncs, c.esperadas);
        EXPECT_EQ(feitas.escritas, 0) << "a page was forced on its own";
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
