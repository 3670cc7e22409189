// A connection whose server goes away and comes back (a server of the
// test's own, killed and started again): the loss is found by the first call
// that meets it, nothing afterwards passes for done or reaches the server
// that came back on its own, and the connection opened again works as new.

#include <gtest/gtest.h>

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/ServidorPrivado.h"

using namespace pdv::db;
using pdv::test::FirebirdServer;
using pdv::test::ServidorPrivado;

namespace {

QStringList params()
{
    return {"user_name=" + FirebirdServer::user(), "password=" + FirebirdServer::password(), "lc_ctype=WIN1252"};
}

// What `f` raised: its kind, "none" when it raised nothing.
template<typename F>
QString kindOf(F f)
{
    try {
        f();
    } catch (const DbError &e) {
        switch (e.kind()) {
        case DbError::Kind::ConnectionLost: return QStringLiteral("lost");
        case DbError::Kind::ServerUnreachable: return QStringLiteral("unreachable");
        case DbError::Kind::Usage: return QStringLiteral("usage: ") + e.message();
        default: return QStringLiteral("other: ") + e.message();
        }
    }
    return QStringLiteral("none");
}

class ServerRestart : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server.impossivel().isEmpty())
            GTEST_SKIP() << server.impossivel().toStdString();
        QString error;
        ASSERT_TRUE(server.Inicia(&error)) << error.toStdString();
        name = server.Nome(QStringLiteral("restart.fdb"));
        Database::createDatabase(name, FirebirdServer::user(), FirebirdServer::password());
        db = std::make_unique<Database>(name, params());
        db->open();
        db->executeImmediate("CREATE TABLE CAIXAS (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40))");
        db->executeImmediate("INSERT INTO CAIXAS VALUES (1, 'gravado')");
        db->executeImmediate("CREATE SEQUENCE G_CAIXAS");
    }

    QString nome(Transaction &tr, int id)
    {
        Query q(db.get(), &tr);
        q.setSQL("SELECT NOME FROM CAIXAS WHERE ID = :ID");
        q.paramByName("ID").setInteger(id);
        q.open();
        return q.isEmpty() ? QStringLiteral("<nenhum>") : q.field(0).asString();
    }

    ServidorPrivado server;
    QString name;
    std::unique_ptr<Database> db;
};

}

TEST_F(ServerRestart, LostConnectionRefusesEverythingUntilOpenedAgain)
{
    // A run under way with a row not committed, a look-up on the shared
    // read-only transaction, a statement kept prepared.
    Transaction escrita(db.get()), leitura(db.get()), guardada(db.get());
    guardada.setKeepStatements(true);
    EXPECT_EQ(nome(guardada, 1), "gravado");
    guardada.commit();
    Query ins(db.get(), &escrita);
    ins.setSQL("INSERT INTO CAIXAS VALUES (2, 'sem commit')");
    ins.execSQL();
    leitura.startReadOnly();
    EXPECT_EQ(nome(leitura, 1), "gravado");

    server.Mata();

    // The first call finds the loss...
    EXPECT_EQ(kindOf([&] { nome(leitura, 1); }), "lost");
    EXPECT_TRUE(db->lost());
    EXPECT_FALSE(db->connected());
    EXPECT_EQ(db->keptStatements(), 0u);
    // ...the run it took away never passes for committed...
    EXPECT_TRUE(escrita.inTransaction());
    EXPECT_EQ(kindOf([&] { escrita.commit(); }), "lost");
    EXPECT_TRUE(escrita.inTransaction());

    // ...and, once the server is back, nothing reaches it on its own.
    QString error;
    ASSERT_TRUE(server.Inicia(&error)) << error.toStdString();
    struct Step {
        const char *what;
        std::function<void()> call;
    };
    const Step steps[] = {
        {"a look-up", [&] { nome(guardada, 1); }},
        {"a new read-only run", [&] { Transaction t(db.get()); t.startReadOnly(); }},
        {"a new read-write run", [&] { Transaction t(db.get()); t.startTransaction(); }},
        {"a statement on its own", [&] { db->executeImmediate("INSERT INTO CAIXAS VALUES (3, 'depois')"); }},
        {"a generator", [&] { db->genId("G_CAIXAS"); }},
        {"the run taken away", [&] { escrita.commit(); }},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(kindOf(s.call), "lost");
        EXPECT_TRUE(db->lost());
        EXPECT_FALSE(db->connected());
    }
    EXPECT_FALSE(db->testConnected());
    escrita.rollback();
    EXPECT_FALSE(escrita.inTransaction());

    // Opened again by the program: a connection as new.
    db->open();
    EXPECT_FALSE(db->lost());
    EXPECT_TRUE(db->testConnected());
    EXPECT_EQ(nome(leitura, 1), "gravado");
    EXPECT_EQ(nome(leitura, 2), "<nenhum>"); // what was not committed is gone
    EXPECT_EQ(nome(guardada, 1), "gravado");
    EXPECT_EQ(db->keptStatements(), 1u);
    guardada.commit();
    ins.execSQL();
    escrita.commit();
    EXPECT_EQ(nome(leitura, 2), "sem commit");
}

TEST_F(ServerRestart, ServerStillDownKeepsTheConnectionLost)
{
    server.Mata();
    // The live test finds it too.
    EXPECT_FALSE(db->testConnected());
    EXPECT_TRUE(db->lost());
    EXPECT_EQ(kindOf([&] { db->open(); }), "unreachable");
    EXPECT_TRUE(db->lost());
    Transaction tr(db.get());
    EXPECT_EQ(kindOf([&] { nome(tr, 1); }), "lost");

    QString error;
    ASSERT_TRUE(server.Inicia(&error)) << error.toStdString();
    EXPECT_EQ(kindOf([&] { nome(tr, 1); }), "lost");
    // Closed on purpose, the connection opens again at the next statement.
    db->close();
    EXPECT_FALSE(db->lost());
    EXPECT_EQ(nome(tr, 1), "gravado");
    EXPECT_TRUE(db->connected());
}

// Two connections of one station on the server's database (the register's
// and the shop's, OFFLINE=1): the one that noticed first is lost, the other
// finds out by its own next call, each opened again on its own.
TEST_F(ServerRestart, EachConnectionFindsItsOwnLoss)
{
    Database outra(name, params());
    outra.open();
    server.Mata();
    Transaction tr(db.get()), trOutra(&outra);
    EXPECT_EQ(kindOf([&] { nome(tr, 1); }), "lost");
    EXPECT_TRUE(db->lost());
    EXPECT_FALSE(outra.lost());
    QString error;
    ASSERT_TRUE(server.Inicia(&error)) << error.toStdString();
    EXPECT_EQ(kindOf([&] {
                  Query q(&outra, &trOutra);
                  q.setSQL("SELECT COUNT(*) FROM CAIXAS");
                  q.open();
              }),
              "lost");
    EXPECT_TRUE(outra.lost());
    for (Database *d : {db.get(), &outra}) {
        d->open();
        Transaction t(d);
        Query q(d, &t);
        q.setSQL("SELECT COUNT(*) FROM CAIXAS");
        q.open();
        EXPECT_EQ(q.field(0).asInteger(), 1);
    }
}
