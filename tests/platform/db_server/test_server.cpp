// The layer against a real Firebird server on 127.0.0.1: two stations on one
// database, generators, rollback, row locks and the connection errors.

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/FbApi.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/FirebirdServer.h"

using namespace pdv::db;
using pdv::test::FirebirdServer;

namespace {

QStringList serverParams(const QString &password = FirebirdServer::password())
{
    return {"user_name=" + FirebirdServer::user(), "password=" + password, "lc_ctype=WIN1252"};
}

template<typename F>
DbError expectDbError(F f)
{
    try {
        f();
    } catch (const DbError &e) {
        return e;
    }
    ADD_FAILURE() << "no DbError";
    return DbError(DbError::Kind::Other, QString());
}

// A database made on the server for the test, with two stations connected
// and a table of cash registers; dropped afterwards.
class ServerDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        if (!FirebirdServer::available(&why))
            GTEST_SKIP() << why.toStdString();
        m_name = FirebirdServer::createDatabase(QStringLiteral("stations.fdb"));
        a = connect();
        b = connect();
        a->executeImmediate("CREATE TABLE CAIXAS (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), VALOR NUMERIC(18,2))");
        a->executeImmediate("INSERT INTO CAIXAS VALUES (100, 'Caixa fixo', 1)");
    }

    void TearDown() override
    {
        a.reset();
        b.reset();
        if (!m_name.isEmpty())
            FirebirdServer::dropDatabase(m_name);
    }

    std::unique_ptr<Database> connect() const
    {
        auto d = std::make_unique<Database>(m_name, serverParams());
        d->open();
        return d;
    }

    static int count(Database *d, Transaction *t, const QString &where = "1 = 1")
    {
        Query q(d, t);
        q.setSQL("SELECT COUNT(*) FROM CAIXAS WHERE " + where);
        q.open();
        return q.field(0).asInteger();
    }

    static QString nome(Database *d, Transaction *t, int id)
    {
        Query q(d, t);
        q.setSQL("SELECT NOME FROM CAIXAS WHERE ID = :ID");
        q.paramByName("ID").setInteger(id);
        q.open();
        return q.isEmpty() ? QStringLiteral("<nenhum>") : q.fieldByName("NOME").asString();
    }

    QString m_name;
    std::unique_ptr<Database> a, b;
};

}

TEST_F(ServerDb, StationsSeeEachOthersCommittedRowsOnly)
{
    ASSERT_TRUE(isServerName(m_name));
    Transaction trA(a.get()), trB(b.get());
    Query ins(a.get(), &trA);
    ins.setSQL("INSERT INTO CAIXAS (ID, NOME) VALUES (:ID, :NOME)");
    ins.paramByName("ID").setInteger(1);
    ins.paramByName("NOME").setString("Caixa 1 – operação");
    ins.execSQL();
    EXPECT_EQ(count(a.get(), &trA, "ID = 1"), 1); // its own uncommitted row

    // Read committed with record versions: the other station neither sees nor waits.
    EXPECT_EQ(count(b.get(), &trB, "ID = 1"), 0);
    trA.commit();
    EXPECT_EQ(nome(b.get(), &trB, 1), "Caixa 1 – operação");

    Query upd(b.get(), &trB);
    upd.setSQL("UPDATE CAIXAS SET NOME = :NOME WHERE ID = 1");
    upd.paramByName("NOME").setString("Caixa 1 alterado");
    upd.execSQL();
    EXPECT_EQ(upd.rowsAffected(), 1);
    EXPECT_EQ(nome(a.get(), &trA, 1), "Caixa 1 – operação");
    trB.commit();
    EXPECT_EQ(upd.rowsAffected(), 1); // still known after the commit
    EXPECT_EQ(nome(a.get(), &trA, 1), "Caixa 1 alterado");
    trA.commit();

    // A snapshot sees the database as it was at its start, until restarted.
    Transaction snap(b.get());
    snap.setIsolation(Transaction::Isolation::Snapshot);
    snap.startTransaction();
    EXPECT_EQ(count(b.get(), &snap), 2);
    ins.paramByName("ID").setInteger(2);
    ins.execSQL();
    trA.commit();
    EXPECT_EQ(count(b.get(), &snap), 2);
    snap.commit();
    EXPECT_EQ(count(b.get(), &snap), 3);
}

TEST_F(ServerDb, GeneratorGivesDistinctNumbersToTwoStations)
{
    a->executeImmediate("CREATE SEQUENCE GNT_TESTE");
    constexpr int perStation = 100;
    std::vector<int64_t> got[2];
    QString failure[2];
    auto station = [&](int n) {
        try {
            Database d(m_name, serverParams());
            d.open();
            Transaction t(&d);
            Query q(&d, &t);
            q.setSQL("SELECT GEN_ID(GNT_TESTE, 1) FROM RDB$DATABASE");
            for (int i = 0; i < perStation; ++i) {
                if (i % 2) {
                    got[n].push_back(d.genId("GNT_TESTE"));
                } else {
                    // Inside a transaction that is then rolled back: the number stays taken.
                    q.open();
                    got[n].push_back(q.field(0).asInt64());
                    t.rollback();
                }
            }
        } catch (const DbError &e) {
            failure[n] = e.message();
        }
    };
    std::thread t1(station, 0), t2(station, 1);
    t1.join();
    t2.join();
    ASSERT_TRUE(failure[0].isEmpty()) << failure[0].toStdString();
    ASSERT_TRUE(failure[1].isEmpty()) << failure[1].toStdString();

    std::set<int64_t> all(got[0].begin(), got[0].end());
    all.insert(got[1].begin(), got[1].end());
    EXPECT_EQ(all.size(), size_t(2 * perStation));
    EXPECT_EQ(*all.begin(), 1);
    EXPECT_EQ(*all.rbegin(), 2 * perStation);
    EXPECT_TRUE(std::is_sorted(got[0].begin(), got[0].end()));
    EXPECT_EQ(a->genId("GNT_TESTE"), 2 * perStation + 1);
}

// A station writing through the server cannot wait on the server's disk: the
// server forces each page itself, even on a file an embedded station left
// with its pages unforced.
TEST_F(ServerDb, ServerKeepsForcingPagesOfAFileLeftUnforced)
{
    using namespace Firebird;
    auto forced = [](Database *d) {
        Transaction t(d);
        Query q(d, &t);
        q.setSQL("SELECT MON$FORCED_WRITES FROM MON$DATABASE");
        q.open();
        return q.field(0).asInteger();
    };
    EXPECT_EQ(forced(a.get()), 1);
    a.reset();
    b.reset();
    FbStatus st;
    IXpbBuilder *dpb = fbUtil()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, FirebirdServer::user().toUtf8().constData());
    dpb->insertString(&st, isc_dpb_password, FirebirdServer::password().toUtf8().constData());
    dpb->insertInt(&st, isc_dpb_force_write, 0);
    const QByteArray name = m_name.toLocal8Bit();
    IAttachment *att = fbProvider()->attachDatabase(&st, name.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();
    st.check();
    att->detach(&st);
    st.check();

    a = connect();
    EXPECT_EQ(forced(a.get()), 1);
}

TEST_F(ServerDb, RolledBackWorkLeavesNothing)
{
    {
        Transaction tr(a.get());
        Query q(a.get(), &tr);
        q.setSQL("INSERT INTO CAIXAS (ID, NOME) VALUES (:ID, 'novo')");
        for (int id : {1, 2}) {
            q.paramByName("ID").setInteger(id);
            q.execSQL();
        }
        q.setSQL("UPDATE CAIXAS SET NOME = 'mudado' WHERE ID = 100");
        q.execSQL();
        EXPECT_EQ(count(a.get(), &tr), 3);
        tr.rollback();
        EXPECT_FALSE(tr.inTransaction());
        EXPECT_EQ(count(a.get(), &tr), 1);
        EXPECT_EQ(nome(a.get(), &tr, 100), "Caixa fixo");
        tr.commit();

        // A transaction that goes out of scope open is rolled back too.
        Transaction forgotten(a.get());
        Query del(a.get(), &forgotten);
        del.setSQL("DELETE FROM CAIXAS");
        del.execSQL();
        EXPECT_EQ(del.rowsAffected(), 1);
    }
    // And so is one open when its connection closes.
    {
        Transaction open(a.get());
        Query q(a.get(), &open);
        q.setSQL("INSERT INTO CAIXAS (ID) VALUES (3)");
        q.execSQL();
        a->close();
        EXPECT_FALSE(open.inTransaction());
    }
    Transaction trB(b.get());
    EXPECT_EQ(count(b.get(), &trB), 1);
    EXPECT_EQ(nome(b.get(), &trB, 100), "Caixa fixo");
}

TEST_F(ServerDb, SecondStationOnALockedRowGetsLockConflict)
{
    Transaction trA(a.get()), trB(b.get());
    trA.setLockTimeout(1);
    trB.setLockTimeout(1);
    Query updA(a.get(), &trA);
    updA.setSQL("UPDATE CAIXAS SET VALOR = :V WHERE ID = 100");
    updA.paramByName("V").setString("10,50");
    updA.execSQL();

    Query updB(b.get(), &trB);
    updB.setSQL("UPDATE CAIXAS SET VALOR = :V WHERE ID = 100");
    updB.paramByName("V").setInteger(20);
    const DbError e = expectDbError([&] { updB.execSQL(); });
    EXPECT_EQ(e.kind(), DbError::Kind::LockConflict);
    EXPECT_TRUE(e.message().startsWith("Registro em uso por outra estação. Tente novamente.")) << e.message().toStdString();
    EXPECT_FALSE(e.engineText().isEmpty());
    EXPECT_TRUE(e.message().contains(e.engineText()));
    trB.rollback();

    // The first station's work is intact and commits.
    trA.commit();
    Query sel(b.get(), &trB);
    sel.setSQL("SELECT VALOR FROM CAIXAS WHERE ID = 100");
    sel.open();
    EXPECT_EQ(sel.field(0).asCurrency(), Currency::fromRaw(105000));

    // Once the lock is gone, trying again works.
    updB.execSQL();
    trB.commit();
    sel.open();
    EXPECT_EQ(sel.field(0).asCurrency(), Currency::fromInt(20));
}

// A station whose connection is cut by the server (the other station ends
// it, as a server restart or a network loss would) drops the statements it
// kept, reconnects and runs the same text again, prepared anew.
TEST_F(ServerDb, KeptStatementsOfALostConnectionArePreparedAgain)
{
    Transaction trA(a.get());
    trA.setKeepStatements(true);
    EXPECT_EQ(nome(a.get(), &trA, 100), "Caixa fixo");
    EXPECT_EQ(a->keptStatements(), 1u);
    Query id(a.get(), &trA);
    id.setSQL("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    id.open();
    const int64_t conexao = id.field(0).asInt64();
    trA.commit();

    Transaction trB(b.get());
    Query fim(b.get(), &trB);
    fim.setSQL("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID");
    fim.paramByName("ID").setInteger(conexao);
    fim.execSQL();
    trB.commit();

    // The kept statement belongs to the cut connection: it fails as the
    // connection does, never runs on the next one.
    EXPECT_THROW(nome(a.get(), &trA, 100), DbError);
    trA.rollbackQuietly();
    EXPECT_FALSE(a->testConnected());
    EXPECT_EQ(a->keptStatements(), 0u);
    a->open();
    EXPECT_EQ(nome(a.get(), &trA, 100), "Caixa fixo");
    EXPECT_EQ(a->keptStatements(), 1u);
    trA.commit();
}

TEST(ServerErrors, ConnectionFailuresAreClassifiedInPortuguese)
{
    QString why;
    if (!FirebirdServer::available(&why))
        GTEST_SKIP() << why.toStdString();
    const QString host = FirebirdServer::host();
    const QString missing = host + ":/tmp/pdv-no-such-folder/nada.fdb";
    // An existing database, so that the password is the only fault.
    const QString existing = FirebirdServer::createDatabase(QStringLiteral("login.fdb"));

    struct Case {
        const char *what;
        QString name;
        QString password;
        DbError::Kind kind;
        const char *text;
    };
    const Case cases[] = {
        {"wrong password", existing, "senha-errada-123", DbError::Kind::LoginFailed, "Usuário ou senha do banco de dados inválidos."},
        {"server down", host + "/3999:/tmp/x.fdb", FirebirdServer::password(), DbError::Kind::ServerUnreachable,
         "Não foi possível conectar ao servidor do banco de dados."},
        {"missing database", missing, FirebirdServer::password(), DbError::Kind::DatabaseNotFound,
         "Banco de dados não encontrado ou inacessível."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Database d(c.name, serverParams(c.password));
        const DbError e = expectDbError([&] { d.open(); });
        EXPECT_EQ(e.kind(), c.kind) << e.message().toStdString();
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.text))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(c.name)) << e.message().toStdString(); // which database
        EXPECT_FALSE(e.engineText().isEmpty());
        EXPECT_TRUE(e.message().contains(e.engineText()));
        EXPECT_FALSE(e.message().contains(c.password)); // never shows the password
        EXPECT_FALSE(d.connected());
        EXPECT_FALSE(d.testConnected());
    }
    FirebirdServer::dropDatabase(existing);
}
