/*
 * Checks how a database is named, opened, shared and closed, and how script files are split and
 * run to create one. Tests that need data use a TempDatabase and connect to it with the embedded
 * parameters, while the script tests work on text or on files in a temporary directory. Queries
 * and transactions are built on a Database, and the last tests fix what happens to them when that
 * connection is freed, handed over or rolled back.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Script.h"
#include "platform/db/Transaction.h"
#include "tests/support/TestDatabase.h"

using namespace pdv::db;

TEST(DatabaseName, ServerOrFile)
{
    EXPECT_TRUE(isServerName("127.0.0.1:/var/db/loja.fdb"));
    EXPECT_TRUE(isServerName("servidor:C:\\Dados\\LOJA.FDB"));
    EXPECT_TRUE(isServerName("localhost/3051:/db/x.fdb"));
    // A single letter before the colon is a drive and not a host, so this is a local file; in the
    // second name above, the host comes before the drive.
    EXPECT_FALSE(isServerName("C:\\Dados\\LOJA.FDB"));
    EXPECT_FALSE(isServerName("/home/pdv/data/pdv.fdb"));
    EXPECT_FALSE(isServerName("pdv.fdb"));
}

TEST(Connection, MissingFileGivesAClearMessage)
{
    QTemporaryDir dir;
    Database d(dir.filePath("nao_existe.fdb"), pdv::test::embeddedParams());
    try {
        d.open();
        FAIL() << "opened a database that does not exist";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::DatabaseNotFound) << e.what();
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Banco de dados não encontrado")));
        EXPECT_TRUE(e.message().contains("nao_existe.fdb"));
    }
    EXPECT_FALSE(d.connected());
    // A failed open must not leave an empty file behind, or the next attempt would no longer
    // report a missing database.
    EXPECT_FALSE(QFile::exists(dir.filePath("nao_existe.fdb")));
    // Asking a closed connection gives false and does not throw.
    EXPECT_FALSE(d.testConnected());
}

TEST(Connection, EmptyNameIsRefused)
{
    Database d;
    EXPECT_THROW(d.open(), DbError);
}

TEST(Connection, EventsAroundConnectAndDisconnect)
{
    pdv::test::TempDatabase temp;
    Database d(temp.path(), pdv::test::embeddedParams());
    QStringList log;
    d.beforeConnect = [&] { log << "before connect"; };
    d.afterConnect = [&] { log << "after connect"; };
    d.beforeDisconnect = [&] { log << "before disconnect"; };
    d.afterDisconnect = [&] { log << "after disconnect"; };
    d.setConnected(true);
    EXPECT_TRUE(d.testConnected());
    // The hooks refer to log, which is destroyed before d, so the connection is closed while log
    // is still alive.
    d.setConnected(false);
    EXPECT_EQ(log, (QStringList{"before connect", "after connect", "before disconnect", "after disconnect"}));
    EXPECT_EQ(d.param("USER_NAME"), "SYSDBA");
    d.setParam("password", "outra");
    EXPECT_EQ(d.param("password"), "outra");
}

TEST(Script, SplitsStatementsTermsAndComments)
{
    const QString script = QStringLiteral(
        "-- comment; not a statement\n"
        "CREATE TABLE A (X VARCHAR(10) DEFAULT ';');\n"
        "/* block; comment */\n"
        "SET TERM ^ ;\n"
        "CREATE PROCEDURE P AS\nBEGIN\n  EXIT;\nEND^\n"
        "SET TERM ; ^\n"
        "COMMIT;\n"
        "INSERT INTO A VALUES ('it''s; fine');\n");
    const auto statements = splitScript(script);
    // SET TERM and COMMIT steer the splitter and are not returned, which leaves the table, the
    // procedure and the insert. The semicolon after EXIT does not split because the terminator is
    // ^ at that point.
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_EQ(statements[0].sql, "CREATE TABLE A (X VARCHAR(10) DEFAULT ';')");
    EXPECT_EQ(statements[0].line, 2);
    EXPECT_TRUE(statements[1].sql.startsWith("CREATE PROCEDURE P AS"));
    EXPECT_TRUE(statements[1].sql.endsWith("END"));
    EXPECT_EQ(statements[2].sql, "INSERT INTO A VALUES ('it''s; fine')");
    // Lines count from 1 and give where the statement itself starts, after any comments, so an
    // error message can point to it.
    EXPECT_EQ(statements[2].line, 11);
}

TEST(Script, AFailingScriptLeavesNoDatabase)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("001_bad.sql"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CREATE TABLE OK_TABLE (X INTEGER);\n\nCREATE TABLE ERRADA (X INTEGRE);\n");
    f.close();
    const QString target = dir.filePath("novo.fdb");
    try {
        createDatabaseFromScripts(target, {dir.path()});
        FAIL() << "a bad script made a database";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains("001_bad.sql, linha 3")) << e.what();
    }
    EXPECT_FALSE(QFile::exists(target));
    // The name with this suffix must be gone too; a leftover would be a half-built database beside
    // the target.
    EXPECT_FALSE(QFile::exists(target + ".criando"));
}

TEST(Script, AnExistingDatabaseIsNeverOverwritten)
{
    pdv::test::TempDatabase temp;
    // The size before the call serves as evidence that the refused creation did not touch the
    // file.
    const auto size = QFile(temp.path()).size();
    EXPECT_THROW(createDatabaseFromScripts(temp.path(), {pdv::test::sourceDir() + "/db/schema"}), DbError);
    EXPECT_EQ(QFile(temp.path()).size(), size);
}

TEST(Connection, StatementsAndTransactionsMayOutliveTheConnection)
{
    pdv::test::TempDatabase temp;
    // Held by pointer so that each object can be freed at a chosen moment, here the connection
    // first.
    auto d = temp.connect();
    auto t = std::make_unique<Transaction>(d.get());
    auto q = std::make_unique<Query>(d.get(), t.get());
    q->setSQL("SELECT 1 FROM RDB$DATABASE");
    q->open();
    EXPECT_EQ(q->field(0).asInteger(), 1);
    d.reset(); // a screen's query may be freed after the data module
    // The transaction must know that its database is gone and answer without reaching into the
    // freed object.
    EXPECT_FALSE(t->inTransaction());
    q.reset();
    t.reset();
}

// The start-up's check hands its open connection to the data module, so the
// engine opens the file once: the connection hooks run as for an open, the
// giver is left closed and detaches nothing when freed. rollbackAll, for the
// end of a run asked for by a signal, discards the work in progress and
// leaves the connection usable.
TEST(Connection, AdoptedConnectionServesAndRollbackAllDiscardsWorkInProgress)
{
    pdv::test::TempDatabase temp;
    auto giver = temp.connect();
    Database d(temp.path(), pdv::test::embeddedParams());
    QStringList log;
    d.beforeConnect = [&] { log << "before connect"; };
    d.afterConnect = [&] { log << "after connect"; };
    const uint64_t geracao = giver->generation();
    d.adopt(*giver);
    EXPECT_TRUE(d.connected());
    EXPECT_FALSE(giver->connected());
    EXPECT_EQ(log, (QStringList{"before connect", "after connect"}));
    // The generation tells one connection from another, so adopting must not carry over the number
    // the giver had.
    EXPECT_NE(d.generation(), geracao);
    giver.reset();
    // Checked after the giver is freed: the attachment now belongs to d and must survive that.
    ASSERT_TRUE(d.testConnected());

    // Nothing to take from a closed connection, nothing taken by an open one.
    Database fechado(temp.path(), pdv::test::embeddedParams());
    // d is already open and fechado was never opened, so the call must leave d as it is.
    d.adopt(fechado);
    EXPECT_TRUE(d.connected());

    Transaction t(&d);
    Query q(&d, &t);
    q.setSQL("INSERT INTO GRUPO_USUARIO (COD_GRUPO, NOME_GRUPO) VALUES (77, 'TESTE')");
    q.execSQL();
    // The insert started the transaction by itself; without one in progress, rollbackAll would
    // have nothing to discard and the test would prove nothing.
    ASSERT_TRUE(t.inTransaction());
    d.rollbackAll();
    EXPECT_FALSE(t.inTransaction());
    EXPECT_TRUE(d.testConnected());
    // Uses the same transaction object again, which shows that it can start anew after being
    // rolled back from outside.
    Query c(&d, &t);
    c.setSQL("SELECT COUNT(*) FROM GRUPO_USUARIO WHERE COD_GRUPO = 77");
    c.open();
    // The row with code 77 was written but not committed, so the count is back to zero.
    EXPECT_EQ(c.field(0).asInteger(), 0);
    // Ends the transaction that the count opened, before the objects go out of scope.
    t.commit();
}
