// The database layer against the embedded engine: a copy of the schema
// database per test.

#include <gtest/gtest.h>

#include "platform/db/DbError.h"
#include "tests/support/TestDatabase.h"

using namespace pdv::db;
using pdv::test::DbTest;

namespace {

// Base of the tests below: its table has a column for each type the layer converts, and a
// generator whose first value is 1.
class QueryTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // COD_BARRA is VARCHAR in the OCTETS character set, so it holds raw bytes and must not be
        // converted as text.
        db->executeImmediate(QStringLiteral(
            "CREATE TABLE ITEM (COD INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20), FLAG CHAR(1), "
            "QUANT NUMERIC(18,3), VALOR NUMERIC(18,2), TAXA DOUBLE PRECISION, DATA DATE, HORA TIME, "
            "DATA_HORA TIMESTAMP, OBS BLOB SUB_TYPE TEXT, FOTO BLOB SUB_TYPE BINARY, COD_BARRA VARCHAR(14) CHARACTER SET OCTETS)"));
        db->executeImmediate(QStringLiteral("CREATE GENERATOR GNT_ITEM"));
    }

    // Leaves the row uncommitted in tr: a test that needs another transaction to see it, or wants
    // it to outlive a rollback, commits after the call.
    void insert(int cod, const QString &nome)
    {
        Query q(db.get(), tr.get());
        q.setSQL(QStringLiteral("INSERT INTO ITEM (COD, NOME) VALUES (:COD, :NOME)"));
        q.paramByName(QStringLiteral("COD")).setInteger(cod);
        q.paramByName(QStringLiteral("NOME")).setString(nome);
        q.execSQL();
    }
};

TEST_F(QueryTest, EveryTypeRoundTripsThroughParametersAndFields)
{
    const QDateTime stamp(QDate(2026, 12, 12), QTime(4, 26, 7, 250));
    // More than the 65535 bytes one blob segment can hold, so the content must go in pieces. The
    // bytes run through the 256 possible values, zero included, so a stop at a zero byte would
    // show.
    QByteArray photo;
    for (int i = 0; i < 70000; ++i)
        photo.append(char(i % 256));
    // The accents come after 40000 plain letters, so that conversion is checked at the end of a
    // long text as well.
    const QString longText = QString(40000, QLatin1Char('x')) + QStringLiteral(" ação");

    Query q(db.get(), tr.get());
    q.setSQL(QStringLiteral("INSERT INTO ITEM (COD, NOME, FLAG, QUANT, VALOR, TAXA, DATA, HORA, DATA_HORA, OBS, FOTO, COD_BARRA) "
                            "VALUES (:COD, :NOME, :FLAG, :QUANT, :VALOR, :TAXA, :DATA, :HORA, :DATA_HORA, :OBS, :FOTO, :BARRA)"));
    // Written in lower case, yet it finds :COD.
    q.paramByName("cod").setInteger(1);
    // The euro sign exists in Windows-1252 but not in Latin-1, so a mix-up of the two would lose
    // it.
    q.paramByName("NOME").setString(QStringLiteral("Pão de açúcar €"));
    q.paramByName("FLAG").setString("S");
    // Currency::parse is given a decimal point here, while asString() below answers with a comma.
    q.paramByName("QUANT").setCurrency(*Currency::parse("1.235"));
    q.paramByName("VALOR").setCurrency(*Currency::parse("1234.56"));
    q.paramByName("TAXA").setDouble(0.1);
    q.paramByName("DATA").setDate(stamp.date());
    q.paramByName("HORA").setTime(stamp.time());
    q.paramByName("DATA_HORA").setDateTime(stamp);
    q.paramByName("OBS").setString(longText);
    q.paramByName("FOTO").setBytes(photo);
    // The length is given because the bytes are data, not text; 0xff alone is not valid UTF-8.
    q.paramByName("BARRA").setBytes(QByteArray("\x01\x02\xff", 3));
    q.execSQL();
    EXPECT_EQ(q.rowsAffected(), 1);
    tr->commit();

    // The same Query takes the new text after the commit, and open() starts the next transaction
    // by itself.
    q.setSQL(QStringLiteral("SELECT * FROM ITEM WHERE COD = :COD"));
    q.paramByName("COD").setInteger(1);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("nome").asString(), QStringLiteral("Pão de açúcar €"));
    EXPECT_EQ(q.fieldByName("FLAG").asString(), QStringLiteral("S"));
    EXPECT_EQ(q.fieldByName("QUANT").asCurrency(), *Currency::parse("1.235"));
    EXPECT_EQ(q.fieldByName("QUANT").asString(), QStringLiteral("1,235"));
    // 1234,56 times 10000, the four decimals of a raw Currency.
    EXPECT_EQ(q.fieldByName("VALOR").asCurrency().raw(), 12345600);
    EXPECT_EQ(q.fieldByName("VALOR").asString(), QStringLiteral("1234,56"));
    EXPECT_DOUBLE_EQ(q.fieldByName("TAXA").asDouble(), 0.1);
    EXPECT_EQ(q.fieldByName("DATA").asDate(), stamp.date());
    EXPECT_EQ(q.fieldByName("DATA").asString(), QStringLiteral("12/12/2026"));
    EXPECT_EQ(q.fieldByName("HORA").asTime(), stamp.time());
    EXPECT_EQ(q.fieldByName("DATA_HORA").asDateTime(), stamp);
    EXPECT_EQ(q.fieldByName("OBS").asString(), longText);
    EXPECT_EQ(q.fieldByName("FOTO").asBytes(), photo);
    EXPECT_EQ(q.fieldByName("COD_BARRA").asBytes(), QByteArray("\x01\x02\xff", 3));
}

TEST_F(QueryTest, NullsReadAsEmptyValuesAndCanBeWritten)
{
    Query q(db.get(), tr.get());
    q.setSQL(QStringLiteral("INSERT INTO ITEM (COD, NOME, VALOR, DATA) VALUES (:COD, :NOME, :VALOR, :DATA)"));
    q.paramByName("COD").setInteger(7);
    q.paramByName("NOME").setNull();
    q.paramByName("VALOR").setNull();
    q.paramByName("DATA").setString(QString()); // an empty date edit stores NULL
    q.execSQL();

    // OBS was not named in the insert, so its NULL is one the engine put there, beside the three
    // written through parameters.
    q.setSQL(QStringLiteral("SELECT NOME, VALOR, DATA, OBS FROM ITEM WHERE COD = 7"));
    q.open();
    for (const char *f : {"NOME", "VALOR", "DATA", "OBS"})
        EXPECT_TRUE(q.fieldByName(f).isNull()) << f;
    // A NULL reads as the empty value of the type asked for: empty text, zero, an invalid date.
    // Code that must tell NULL from zero has to ask isNull().
    EXPECT_EQ(q.fieldByName("NOME").asString(), QString());
    EXPECT_EQ(q.fieldByName("VALOR").asCurrency(), Currency());
    EXPECT_EQ(q.fieldByName("VALOR").asInteger(), 0);
    EXPECT_FALSE(q.fieldByName("DATA").asDate().isValid());
}

TEST_F(QueryTest, ParameterNamesRepeatedNumberedAndCaseInsensitive)
{
    insert(1, "UM");
    insert(2, "DOIS");
    insert(3, "TRES");
    Query q(db.get(), tr.get());
    // The same name twice, as the look-ups with an optional filter use it.
    q.setSQL(QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE (COD = :CODPRO) OR (0 = :CODPRO)"));
    // Two places in the text but one parameter, so a single assignment fills both.
    EXPECT_EQ(q.paramCount(), 1);
    // With 0 the second condition holds for every row, which gives 3. With 2, below, it is false
    // and just the row of code 2 is counted.
    q.paramByName("codpro").setInteger(0);
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 3);
    q.paramByName("CODPRO").setInteger(2);
    // Opening again runs the same text with the new value; setSQL is not needed in between.
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 1);

    // Numbered names, in any order in the text.
    q.setSQL(QStringLiteral("UPDATE ITEM SET NOME = :2 WHERE COD = :1"));
    q.paramByName("1").setInteger(3);
    q.paramByName("2").setString("TRÊS");
    q.execSQL();
    EXPECT_EQ(q.rowsAffected(), 1);

    // Colons inside literals and comments are not parameters.
    q.setSQL(QStringLiteral("SELECT NOME, ':NAO' AS T FROM ITEM /* :NEM */ WHERE COD = :C -- :NADA\n"));
    EXPECT_EQ(q.paramNames(), QStringList{"C"});
    q.paramByName("C").setInteger(3);
    q.open();
    EXPECT_EQ(q.fieldByName("NOME").asString(), QStringLiteral("TRÊS"));
    EXPECT_EQ(q.fieldByName("T").asString(), QStringLiteral(":NAO"));

    EXPECT_THROW(q.paramByName("OUTRO"), DbError);
}

TEST_F(QueryTest, TextsForNumbersAndDatesAreReadTheBrazilianWay)
{
    Query q(db.get(), tr.get());
    q.setSQL(QStringLiteral("INSERT INTO ITEM (COD, VALOR, DATA, DATA_HORA) VALUES (:COD, :VALOR, :DATA, :DH)"));
    // The spaces around the number are ignored as the text becomes an integer.
    q.paramByName("COD").setString(" 5 ");
    q.paramByName("VALOR").setString("12,50");
    q.paramByName("DATA").setString("01/02/2026");
    q.paramByName("DH").setString("01/02/2026 13:45:00");
    q.execSQL();
    q.setSQL(QStringLiteral("SELECT VALOR, DATA, DATA_HORA FROM ITEM WHERE COD = 5"));
    q.open();
    EXPECT_EQ(q.fieldByName("VALOR").asCurrency().raw(), 125000);
    EXPECT_EQ(q.fieldByName("DATA").asDate(), QDate(2026, 2, 1)); // day first, never month first
    EXPECT_EQ(q.fieldByName("DATA_HORA").asDateTime(), QDateTime(QDate(2026, 2, 1), QTime(13, 45)));

    q.setSQL(QStringLiteral("SELECT COUNT(*) FROM ITEM WHERE VALOR = :V"));
    // Accepted here, outside the try, because the parameter is not converted until the statement
    // runs; the error is expected from open().
    q.paramByName("V").setString("doze");
    try {
        q.open();
        FAIL() << "text that is not a number was accepted";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Conversion);
        EXPECT_TRUE(e.message().contains(QStringLiteral("não é um valor numérico válido")));
    }
}

TEST_F(QueryTest, CursorWalksTheWholeResultAfterCommit)
{
    for (int i = 1; i <= 5; ++i)
        insert(i, QStringLiteral("ITEM %1").arg(i));
    Query q(db.get(), tr.get());
    q.setSQL(QStringLiteral("SELECT COD, NOME FROM ITEM ORDER BY COD"));
    q.open();
    tr->commit(); // the rows stay readable: they were fetched whole
    EXPECT_EQ(q.recordCount(), 5);
    EXPECT_FALSE(q.isEmpty());
    int sum = 0;
    for (q.first(); !q.eof(); q.next())
        sum += q.fieldByName("COD").asInteger();
    // 1 + 2 + 3 + 4 + 5: the loop met each row once, without skipping the first or repeating the
    // last.
    EXPECT_EQ(sum, 15);
    q.last();
    EXPECT_EQ(q.recNo(), 5);
    EXPECT_EQ(q.fieldByName("NOME").asString(), QStringLiteral("ITEM 5"));
    // The text differs in case from the stored "ITEM 3", as locate ignores case.
    EXPECT_TRUE(q.locate("NOME", Value("item 3")));
    EXPECT_EQ(q.fieldByName("COD").asInteger(), 3);
    // A failed search returns false, unlike the unknown column in the next line, which throws.
    EXPECT_FALSE(q.locate("NOME", Value("ITEM 9")));
    EXPECT_THROW(q.fieldByName("NAO_EXISTE"), DbError);

    q.setSQL(QStringLiteral("SELECT COD FROM ITEM WHERE COD < 0"));
    q.open();
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(q.eof());
    EXPECT_TRUE(q.fieldByName("COD").isNull()); // the "no row" test of the screens
}

TEST_F(QueryTest, TwoColumnsOfOneNameGiveTheFirst)
{
    insert(1, "A");
    Query q(db.get(), tr.get());
    // I.* brings the stored COD, 1, ahead of the constant 99 under the same name; taking the last
    // one would give 99.
    q.setSQL(QStringLiteral("SELECT I.*, 99 AS COD FROM ITEM I"));
    q.open();
    EXPECT_EQ(q.fieldByName("COD").asInteger(), 1);
}

TEST_F(QueryTest, GeneratorsAndProceduresAndTrailingSemicolon)
{
    EXPECT_EQ(db->genId("GNT_ITEM"), 1);
    EXPECT_EQ(db->genId("GNT_ITEM"), 2);
    // SQL has no parameters for object names, so a name that carries more than a name must be
    // refused. The table and the count are used further on, so neither may have been touched.
    EXPECT_THROW(db->genId("GNT_ITEM; DROP TABLE ITEM"), DbError);

    // SUSPEND makes the procedure selectable. It also takes a generator value and inserts a row,
    // so running it twice would leave a trace.
    db->executeImmediate(QStringLiteral(
        "CREATE PROCEDURE SP_DOBRA (VALOR INTEGER) RETURNS (RESULTADO INTEGER, CODIGO INTEGER) AS "
        "BEGIN RESULTADO = :VALOR * 2; CODIGO = GEN_ID(GNT_ITEM, 1); "
        "INSERT INTO ITEM (COD, NOME) VALUES (:CODIGO, 'SP'); SUSPEND; END"));
    Query q(db.get(), tr.get());
    // The semicolon ends the text as in a script; it is accepted and not sent on as an error.
    q.setSQL(QStringLiteral("SELECT * FROM SP_DOBRA(:V);"));
    q.paramByName("V").setInteger(21);
    q.execSQL(); // a selectable procedure does its work as its row is fetched
    EXPECT_EQ(q.fieldByName("RESULTADO").asInteger(), 42);
    const int codigo = q.fieldByName("CODIGO").asInteger();
    // The generator stood at 2 after the two calls above, and the refused name used up no value.
    EXPECT_EQ(codigo, 3);

    q.setSQL(QStringLiteral("INSERT INTO ITEM (COD, NOME) VALUES (GEN_ID(GNT_ITEM, 1), 'GEN') RETURNING COD;"));
    // RETURNING gives a row back from an insert, so the field can be read after execSQL() without
    // an open(). The 4 also shows that the procedure ran once.
    q.execSQL();
    EXPECT_EQ(q.fieldByName("COD").asInteger(), 4);
    tr->commit();

    q.setSQL(QStringLiteral("SELECT COUNT(*) FROM ITEM"));
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 2);
}

TEST_F(QueryTest, BadStatementsGiveClearMessagesAndLeaveNothingHalfWritten)
{
    insert(1, "PRIMEIRO");
    tr->commit();

    // Each statement comes with the kind it must give and a piece of the Portuguese message, so
    // that wording around that piece may change.
    struct Case {
        const char *sql;
        DbError::Kind kind;
        const char *text;
    } cases[] = {
        {"SELEC * FROM ITEM", DbError::Kind::SyntaxError, "Erro de sintaxe"},
        {"SELECT * FROM NAO_EXISTE", DbError::Kind::UnknownObject, "desconhecido"},
        {"INSERT INTO ITEM (COD, NOME) VALUES (2, 'UM NOME MUITO MAIOR QUE VINTE LETRAS')", DbError::Kind::StringTooLong,
         "maior que o tamanho do campo"},
        {"INSERT INTO ITEM (COD, NOME) VALUES (1, 'REPETIDO')", DbError::Kind::DuplicateKey, "duplicado"},
        {"INSERT INTO ITEM (COD, NOME) VALUES (NULL, 'SEM CHAVE')", DbError::Kind::NotNull, "obrigatório"},
    };
    for (const Case &c : cases) {
        Query q(db.get(), tr.get());
        // Started by hand because the turn before ended with a rollback, and the row of code 50
        // must belong to the same transaction as the statement that fails.
        tr->startTransaction();
        q.setSQL(QStringLiteral("INSERT INTO ITEM (COD, NOME) VALUES (50, 'ANTES DO ERRO')"));
        q.execSQL();
        try {
            // Both calls are inside the try, so it does not matter whether a bad text is refused
            // when set or when run.
            q.setSQL(QString::fromUtf8(c.sql));
            q.execSQL();
            ADD_FAILURE() << c.sql << " did not fail";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), c.kind) << c.sql << ": " << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.text))) << e.what();
            EXPECT_FALSE(e.engineText().isEmpty());
            // The plain message also carries the engine's own words, which support needs to see
            // behind the translation.
            EXPECT_TRUE(e.message().contains(e.engineText()));
            tr->rollback();
        }
        // The rollback is in the catch, so a statement that wrongly succeeds is noticed here too,
        // by the transaction left open.
        EXPECT_FALSE(tr->inTransaction());
    }
    // The string passed as a parameter is checked the same way.
    Query q(db.get(), tr.get());
    q.setSQL(QStringLiteral("UPDATE ITEM SET NOME = :N WHERE COD = 1"));
    // One letter more than VARCHAR(20) holds. The length is unknown from the text of the
    // statement, so this takes another path than the literal above.
    q.paramByName("N").setString(QString(21, QLatin1Char('x')));
    try {
        q.execSQL();
        ADD_FAILURE() << "long text accepted";
    } catch (const DbError &e) {
        EXPECT_EQ(e.kind(), DbError::Kind::StringTooLong) << e.what();
        tr->rollback();
    }

    q.setSQL(QStringLiteral("SELECT COD, NOME FROM ITEM"));
    q.open();
    // Only the row committed at the start remains: the five rows of code 50 went with their
    // rollbacks, and the long name was not written.
    EXPECT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName("NOME").asString(), QStringLiteral("PRIMEIRO"));
}

TEST_F(QueryTest, TransactionsOnOneConnectionAreIndependent)
{
    // A second transaction on the same connection, so what separates the two is the transaction
    // and not the attachment.
    Transaction other(db.get());
    Query writer(db.get(), tr.get()), reader(db.get(), &other);
    writer.setSQL(QStringLiteral("INSERT INTO ITEM (COD, NOME) VALUES (1, 'X')"));
    writer.execSQL();
    reader.setSQL(QStringLiteral("SELECT COUNT(*) FROM ITEM"));
    reader.open();
    EXPECT_EQ(reader.field(0).asInteger(), 0); // not committed yet
    // Its own transaction sees its own work.
    Query same(db.get(), tr.get());
    same.setSQL(reader.sql());
    same.open();
    EXPECT_EQ(same.field(0).asInteger(), 1);

    // Commits the insert but keeps tr open, so its queries can go on without a new start.
    tr->commitRetaining();
    EXPECT_TRUE(tr->inTransaction());
    reader.open();
    EXPECT_EQ(reader.field(0).asInteger(), 1); // read committed: seen at once
    writer.setSQL(QStringLiteral("DELETE FROM ITEM"));
    writer.execSQL();
    // Undoes the delete alone; the insert was made permanent by the retaining commit before it.
    tr->rollback();
    reader.open();
    EXPECT_EQ(reader.field(0).asInteger(), 1);
    other.commit();
}

TEST_F(QueryTest, ReadOnlyRunsReadEveryCommitAndRefuseWrites)
{
    insert(1, "A");
    tr->commit();
    Transaction leitura(db.get());
    // Read-only for this one start; the setting does not stay with the object, unlike
    // setReadOnly() further on.
    leitura.startReadOnly();
    EXPECT_TRUE(leitura.readOnly());
    Query q(db.get(), &leitura), w(db.get(), &leitura);
    q.setSQL(QStringLiteral("SELECT COUNT(*) FROM ITEM"));
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 1);
    // Written and committed by tr while leitura is still open, so the next count shows whether a
    // running read sees new commits.
    insert(2, "B");
    tr->commit();
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 2); // read committed
    w.setSQL(QStringLiteral("INSERT INTO ITEM (COD, NOME) VALUES (3, 'C')"));
    EXPECT_THROW(w.execSQL(), DbError);
    leitura.commit();
    EXPECT_FALSE(leitura.readOnly());

    // The read-only run was for that start only.
    leitura.startTransaction();
    EXPECT_FALSE(leitura.readOnly());
    // The same insert that was refused above now works, with neither its text set again nor the
    // Query made anew.
    w.execSQL();
    leitura.commit();
    // A transaction set read-only starts so every time.
    leitura.setReadOnly(true);
    leitura.startTransaction();
    EXPECT_TRUE(leitura.readOnly());
    w.setSQL(QStringLiteral("DELETE FROM ITEM"));
    EXPECT_THROW(w.execSQL(), DbError);
    leitura.rollback();
    // The rollback ended the run, and open() starts the next one. Three rows, A, B and C: the
    // refused delete removed none.
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 3);
    leitura.commit();
}

TEST_F(QueryTest, AnOpenTransactionIsRolledBackWhenItGoesAway)
{
    {
        // Declared before its query, so it is destroyed after it; nobody commits, and the insert
        // must go with it.
        Transaction t(db.get());
        Query q(db.get(), &t);
        q.setSQL(QStringLiteral("INSERT INTO ITEM (COD, NOME) VALUES (1, 'PERDIDO')"));
        q.execSQL();
    }
    Query q(db.get(), tr.get());
    q.setSQL(QStringLiteral("INSERT INTO ITEM (COD, NOME) VALUES (2, 'PERDIDO')"));
    q.execSQL();
    db->close(); // a connection closed with work pending keeps none of it
    // Closing the connection ended the transaction of tr as well, so the object can start again
    // after the reopening.
    EXPECT_FALSE(tr->inTransaction());
    db->open();
    // The query made before the close is used again after it, with a new text.
    q.setSQL(QStringLiteral("SELECT COUNT(*) FROM ITEM"));
    q.open();
    // Zero covers both cases: the transaction that went out of scope and the one cut off by the
    // close.
    EXPECT_EQ(q.field(0).asInteger(), 0);
}

TEST_F(QueryTest, PreparedStatementSurvivesReconnect)
{
    insert(1, "A");
    tr->commit();
    Query q(db.get(), tr.get());
    q.setSQL(QStringLiteral("SELECT NOME FROM ITEM WHERE COD = :C"));
    q.paramByName("C").setInteger(1);
    q.open();
    EXPECT_EQ(q.fieldByName("NOME").asString(), "A");
    db->close();
    db->open();
    // Neither text nor parameter is set again: the Query keeps both, and prepares anew on the new
    // attachment, as the old statement died with the other one.
    q.open();
    EXPECT_EQ(q.fieldByName("NOME").asString(), "A");
    EXPECT_TRUE(db->testConnected());
}

}

TEST_F(QueryTest, AccentedExceptionTextsFromProceduresReadRight)
{
    db->executeImmediate(QStringLiteral("CREATE EXCEPTION E_TESTE 'Lançamento inválido'"));
    db->executeImmediate(QStringLiteral("CREATE PROCEDURE SP_FALHA AS BEGIN EXCEPTION E_TESTE; END"));
    Query q(db.get(), tr.get());
    // Raises the exception inside the engine, so its text comes back through the error path and
    // not as a column; the accents must be decoded there too.
    q.setSQL(QStringLiteral("EXECUTE PROCEDURE SP_FALHA"));
    try {
        q.execSQL();
        FAIL() << "the procedure did not fail";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Lançamento inválido"))) << e.what();
    }
}

TEST_F(QueryTest, TextBlobsInAnotherCharacterSetKeepTheirText)
{
    // The fiscal XML columns are UTF-8 text blobs in a Windows-1252 database.
    db->executeImmediate(QStringLiteral("CREATE TABLE DOC (COD INTEGER NOT NULL PRIMARY KEY, "
                                        "XML BLOB SUB_TYPE TEXT CHARACTER SET UTF8)"));
    // The euro sign is one byte in Windows-1252 and three in UTF-8, so a blob read with the
    // database's character set instead of its own would not compare equal.
    const QString texto = QStringLiteral("<xNome>Pão de açúcar € ção</xNome>");
    Query q(db.get(), tr.get());
    q.setSQL(QStringLiteral("INSERT INTO DOC (COD, XML) VALUES (1, :XML)"));
    q.paramByName("XML").setString(texto);
    q.execSQL();
    tr->commit();
    q.setSQL(QStringLiteral("SELECT XML FROM DOC WHERE COD = 1"));
    q.open();
    EXPECT_EQ(q.fieldByName("XML").asString(), texto);
}

namespace {

// Its Query lives only for the call, so on return the statement is free again and, if the
// transaction keeps statements, stays with the connection. No row and a NULL name both come back
// as empty text.
QString nomeDoItem(Database *db, Transaction &t, int cod, const QString &sql = QStringLiteral("SELECT NOME FROM ITEM WHERE COD = :COD"))
{
    Query q(db, &t);
    q.setSQL(sql);
    q.paramByName(QStringLiteral("COD")).setInteger(cod);
    q.open();
    return q.isEmpty() ? QString() : q.field(0).asString();
}

} // namespace

// A statement kept by the connection serves the next query of the same text,
// from any transaction that keeps statements, and is never shared by two
// queries at once. A change of rows leaves it; a change of the schema and a
// closed connection drop it, and what comes next sees the new schema.
TEST_F(QueryTest, KeptStatementServesTheNextQueryOfTheSameText)
{
    insert(1, QStringLiteral("UM"));
    insert(2, QStringLiteral("DOIS"));
    tr->commit();

    Transaction a(db.get());
    a.setKeepStatements(true);
    EXPECT_EQ(nomeDoItem(db.get(), a, 1), "UM");
    // The helper's query is gone, so its statement is now held by the connection, even before the
    // commit.
    EXPECT_EQ(db->keptStatements(), 1u);
    a.commit();
    {
        Transaction b(db.get());
        b.setKeepStatements(true);
        Query q(db.get(), &b);
        q.setSQL(QStringLiteral("SELECT NOME FROM ITEM WHERE COD = :COD"));
        q.paramByName(QStringLiteral("COD")).setInteger(2);
        q.open();
        // Zero because q took the kept statement out; it is in use, not waiting.
        EXPECT_EQ(db->keptStatements(), 0u);
        EXPECT_EQ(q.field(0).asString(), "DOIS");
        // The same text meanwhile: a statement of its own.
        EXPECT_EQ(nomeDoItem(db.get(), b, 1), "UM");
        EXPECT_EQ(db->keptStatements(), 1u);
        // The first query still works on its own statement after the other one came and went.
        q.paramByName(QStringLiteral("COD")).setInteger(1);
        q.open();
        EXPECT_EQ(q.field(0).asString(), "UM");
    }
    // Both queries of the block gave back a statement of the same text, and the connection holds
    // one of them.
    EXPECT_EQ(db->keptStatements(), 1u); // one per text

    // A transaction that does not ask for it neither takes nor leaves one.
    Transaction c(db.get());
    // The text is the same as the default on purpose, so a kept statement is there to be taken;
    // the unchanged count shows that it was left alone.
    EXPECT_EQ(nomeDoItem(db.get(), c, 2, QStringLiteral("SELECT NOME FROM ITEM WHERE COD = :COD")), "DOIS");
    EXPECT_EQ(db->keptStatements(), 1u);
    c.commit();

    const QString todas = QStringLiteral("SELECT * FROM ITEM WHERE COD = :COD");
    // SELECT * makes the columns depend on the schema at the time of preparing, so a stale
    // statement would answer with the old list. The query is destroyed at the end of the call and
    // leaves its statement kept.
    const auto colunas = [&] {
        Transaction t(db.get());
        t.setKeepStatements(true);
        Query q(db.get(), &t);
        q.setSQL(todas);
        q.paramByName(QStringLiteral("COD")).setInteger(1);
        q.open();
        return q.fieldNames();
    };
    EXPECT_FALSE(colunas().contains(QStringLiteral("EXTRA")));
    // Two texts, two statements: the name look-up and this one.
    EXPECT_EQ(db->keptStatements(), 2u);
    db->executeImmediate(QStringLiteral("UPDATE ITEM SET NOME = 'UNO' WHERE COD = 1"));
    EXPECT_EQ(db->keptStatements(), 2u);
    db->executeImmediate(QStringLiteral("ALTER TABLE ITEM ADD EXTRA VARCHAR(5)"));
    EXPECT_EQ(db->keptStatements(), 0u);
    EXPECT_TRUE(colunas().contains(QStringLiteral("EXTRA")));
    {
        // Nor may a schema change run through a query find them held.
        Transaction t(db.get());
        // This transaction does not keep statements, so it adds none; yet the kept statement of
        // the SELECT * must be dropped for the change to go through and for the next reader to see
        // it.
        Query q(db.get(), &t);
        q.setSQL(QStringLiteral("ALTER TABLE ITEM DROP EXTRA"));
        q.execSQL();
        t.commit();
    }
    EXPECT_EQ(db->keptStatements(), 0u);
    EXPECT_FALSE(colunas().contains(QStringLiteral("EXTRA")));

    // Closed and opened again: nothing of the old attachment is handed out.
    Transaction d(db.get());
    d.setKeepStatements(true);
    EXPECT_EQ(nomeDoItem(db.get(), d, 1), "UNO");
    d.commit();
    // The reading of the columns and the name look-up, both prepared again since the last schema
    // change.
    EXPECT_EQ(db->keptStatements(), 2u);
    db->close();
    EXPECT_EQ(db->keptStatements(), 0u);
    db->open();
    // The transaction made before the close serves the new attachment, still set to keep
    // statements. "UNO" is still there, so the executeImmediate that wrote it had committed by
    // itself.
    EXPECT_EQ(nomeDoItem(db.get(), d, 1), "UNO");
    EXPECT_EQ(db->keptStatements(), 1u);
}
