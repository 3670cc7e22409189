/*
 * Drives an in-memory table through its life: fields are defined or taken from a query's columns,
 * rows go in through insert, append or appendRecord, and a cursor walks them. What is set goes to
 * an edit buffer and reaches the rows on post, where required fields, ranges and a unique index
 * are checked. A refused post leaves the buffer pending, so a test corrects it or cancels before
 * moving on. Conversion to the field's type comes earlier, as the value is set. The two tests on
 * the database fixture load their rows from a query, which must be open first.
 */
#include <gtest/gtest.h>

#include "platform/db/DbError.h"
#include "platform/db/MemTable.h"
#include "tests/support/TestDatabase.h"

using namespace pdv::db;

namespace {

// The payment-forms table of the sale screen: code, name, value with a ceiling.
std::vector<FieldDef> formasDefs()
{
    // The fourth value marks CODIGO as required, so a row posted without it is refused; the others
    // may stay NULL. The third is the length for text and the number of decimals for VALOR. The
    // last is the label that messages show instead of the field's name.
    return {{"CODIGO", Value::Integer, 0, true},
            {"DESCRICAO", Value::String, 20},
            {"VALOR", Value::Numeric, 2, false, "Valor"}};
}

// Walks with the table's own cursor: on return the table is at eof with its last row current.
// Check recNo() before calling it, and leave no refused edit pending, since moving posts a
// modified row.
std::vector<int> codes(MemTable &t)
{
    std::vector<int> out;
    for (t.first(); !t.eof(); t.next())
        out.push_back(t.fieldByName("CODIGO").asInteger());
    return out;
}

// Returns a copy of the error so that the caller can check kind and message after the table is
// back in use. Another type of exception passes through and fails the test by itself.
template<typename F>
DbError expectDbError(F f)
{
    try {
        f();
    } catch (const DbError &e) {
        return e;
    }
    // Not a fatal failure: the caller goes on with an error of kind Other and no text, which fails
    // its own comparison as well.
    ADD_FAILURE() << "no DbError";
    return DbError(DbError::Kind::Other, QString());
}

}

TEST(MemTable, InsertAppendPostAndWalk)
{
    MemTable t(formasDefs());
    EXPECT_TRUE(t.isEmpty());
    EXPECT_TRUE(t.eof());
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recNo(), 0);
    EXPECT_TRUE(t.fieldByName("VALOR").isNull()); // empty table: fields read NULL

    t.append();
    EXPECT_EQ(t.state(), MemTable::State::Insert);
    t.setFieldValue("codigo", 1);
    t.setFieldValue("DESCRICAO", "DINHEIRO");
    // A raw Currency counts ten-thousandths: 105000 / 10000 = 10,50.
    t.setFieldValue("VALOR", Currency::fromRaw(105000)); // 10,50
    EXPECT_EQ(t.fieldByName("DESCRICAO").asString(), "DINHEIRO"); // the edit buffer reads back
    // The row being typed is not counted until post() puts it among the rows.
    EXPECT_EQ(t.recordCount(), 0);
    t.post();
    EXPECT_EQ(t.state(), MemTable::State::Browse);
    // Values go to the fields in the order they were defined, converted as setFieldValue does, and
    // the row is posted at once.
    t.appendRecord({3, "CARTÃO", "7,25"});
    // insert() goes before the current row (3), append() at the end.
    t.insert();
    t.setFieldValue("CODIGO", 2);
    t.post();
    // Positions count from 1: the new row took place 2 and pushed code 3 to place 3.
    EXPECT_EQ(t.recNo(), 2);
    // A list shorter than the fields leaves the rest NULL; VALOR of this row is checked for that
    // below.
    t.appendRecord({4});

    EXPECT_EQ(codes(t), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(t.recordCount(), 4);
    // The walk in codes() stepped past the last row; that step, not standing on the row, is what
    // sets eof, as last() shows next.
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.fieldByName("CODIGO").asInteger(), 4); // past the end the last row stays current

    t.last();
    EXPECT_FALSE(t.eof());
    EXPECT_EQ(t.recNo(), 4);
    t.prior();
    EXPECT_EQ(t.fieldByName("DESCRICAO").asString(), "CARTÃO");
    EXPECT_EQ(t.fieldByName("VALOR").asCurrency(), Currency::fromRaw(72500));
    EXPECT_EQ(t.fieldValue("VALOR").asString(), "7,25");
    t.first();
    // Stepping back from the first row sets bof but keeps the row current, the mirror of eof at
    // the other end.
    t.prior();
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recNo(), 1);
    t.setRecNo(3);
    EXPECT_EQ(t.fieldByName("CODIGO").asInteger(), 3);
    EXPECT_FALSE(t.fieldByName("VALOR").isNull());
    t.setRecNo(4);
    EXPECT_TRUE(t.fieldByName("VALOR").isNull());

    // A name that does not exist is a usage error, unlike a known field of an empty table, which
    // reads NULL.
    EXPECT_EQ(expectDbError([&] { t.fieldByName("NAO_EXISTE"); }).kind(), DbError::Kind::Usage);
}

TEST(MemTable, FieldNamesAreFoundCaseInsensitively)
{
    // Small tables compare names, wide ones look them up by hash: both alike.
    for (int count : {3, 40}) {
        SCOPED_TRACE(count);
        std::vector<FieldDef> defs;
        for (int i = 0; i < count; ++i)
            defs.push_back({QStringLiteral("CAMPO_%1").arg(i), Value::Integer});
        // Spaces around a defined name are dropped and its case is kept: the definition reads back
        // as "Campo_1", while searches ignore both case and outer spaces.
        defs[1].name = " Campo_1 ";
        MemTable t(defs);
        EXPECT_EQ(t.fieldIndex("campo_2"), 2);
        EXPECT_EQ(t.fieldIndex("CAMPO_1"), 1);
        EXPECT_EQ(t.fieldIndex(" campo_0"), 0);
        // The start of a name is no match; a field not found gives -1 here, not an exception.
        EXPECT_EQ(t.fieldIndex("CAMPO"), -1);
        EXPECT_EQ(t.fieldDefs()[1].name, "Campo_1");
        // "campo_2" differs only in case from CAMPO_2, which exists at both sizes (three fields
        // are numbered 0 to 2), so the new list is refused as a whole.
        defs.push_back({"campo_2", Value::String});
        EXPECT_EQ(expectDbError([&] { t.setFieldDefs(defs); }).kind(), DbError::Kind::Usage);
        EXPECT_EQ(t.fieldCount(), count); // the old fields stay
    }
}

TEST(MemTable, EditCancelAndAutomaticPostOnMove)
{
    MemTable t(formasDefs());
    t.appendRecord({1, "A"});
    t.appendRecord({2, "B"});
    t.first();

    t.edit();
    t.setFieldValue("DESCRICAO", "ALTERADO");
    // Cancel throws the buffer away; the stored row was not touched by setFieldValue.
    t.cancel();
    EXPECT_EQ(t.fieldByName("DESCRICAO").asString(), "A");

    // Moving with a modified row posts it, as a dataset does.
    t.edit();
    t.setFieldValue("DESCRICAO", "POSTADO");
    t.next();
    EXPECT_EQ(t.state(), MemTable::State::Browse);
    t.first();
    EXPECT_EQ(t.fieldByName("DESCRICAO").asString(), "POSTADO");

    // Values only change during insert or edit.
    EXPECT_EQ(expectDbError([&] { t.setFieldValue("DESCRICAO", "X"); }).kind(), DbError::Kind::Usage);
    // In Browse there is nothing to post, and asking for it is an error rather than a silent
    // no-op.
    EXPECT_EQ(expectDbError([&] { t.post(); }).kind(), DbError::Kind::Usage);

    // Edit on an empty table starts an insert.
    MemTable empty(formasDefs());
    empty.edit();
    EXPECT_EQ(empty.state(), MemTable::State::Insert);
}

TEST(MemTable, DeleteKeepsCursorOnANeighbour)
{
    MemTable t(formasDefs());
    for (int i = 1; i <= 3; ++i)
        t.appendRecord({i});
    t.setRecNo(2);
    // Of 1, 2, 3 the middle row goes; the cursor stays at place 2, where code 3 now stands.
    t.remove();
    EXPECT_EQ(t.fieldByName("CODIGO").asInteger(), 3);
    t.remove(); // the last row: the new last becomes current
    EXPECT_EQ(t.fieldByName("CODIGO").asInteger(), 1);
    EXPECT_EQ(t.recordCount(), 1);

    // Delete during an insert only drops the new row.
    t.append();
    t.setFieldValue("CODIGO", 9);
    // The row with code 9 was not posted yet, so the remove acts as a cancel and code 1 stays
    // stored.
    t.remove();
    EXPECT_EQ(codes(t), std::vector<int>{1});

    // With no insert pending the same call deletes the stored row, current since the walk in
    // codes() ended on it.
    t.remove();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(expectDbError([&] { t.remove(); }).kind(), DbError::Kind::Usage);
}

TEST(MemTable, IndexKeepsKeyOrderAndFindsKeys)
{
    MemTable t(formasDefs());
    t.appendRecord({5, "E"});
    t.appendRecord({1, "A"});
    // Setting an index sorts the rows already there, from 5, 1 to 1, 5. The name may be given in
    // another case; indexField() answers with the defined one.
    t.setIndex("codigo");
    EXPECT_EQ(t.indexField(), "CODIGO");
    EXPECT_EQ(codes(t), (std::vector<int>{1, 5}));

    // New rows go to their key's place, equal keys after the ones already there.
    t.appendRecord({3, "C1"});
    // Without an index insert() would place the row before the current one; here the key decides.
    // Among 1, 3, 5 the second 3 lands after C1, at place 3.
    t.insert();
    t.setFieldValue("CODIGO", 3);
    t.setFieldValue("DESCRICAO", "C2");
    t.post();
    EXPECT_EQ(t.recNo(), 3); // the cursor is on the posted row
    t.appendRecord({0, "Z"});
    EXPECT_EQ(codes(t), (std::vector<int>{0, 1, 3, 3, 5}));

    ASSERT_TRUE(t.findKey(3));
    EXPECT_EQ(t.fieldByName("DESCRICAO").asString(), "C1"); // the first of equal keys
    ASSERT_TRUE(t.findKey("5")); // the key is converted to the field's type
    EXPECT_EQ(t.recNo(), 5);
    EXPECT_FALSE(t.findKey(4));
    // Text that cannot become an integer is simply a key not found: findKey answers false where
    // setFieldValue would throw.
    EXPECT_FALSE(t.findKey("abc"));
    EXPECT_EQ(t.recNo(), 5); // a failed search leaves the cursor

    // Changing the key moves the row; the cursor follows it.
    ASSERT_TRUE(t.findKey(0));
    t.edit();
    // Row Z leaves the front and goes between the second 3 and 5. Counted without its old place,
    // 1, 3, 3, 5 puts key 4 at place 4.
    t.setFieldValue("CODIGO", 4);
    t.post();
    EXPECT_EQ(t.fieldByName("DESCRICAO").asString(), "Z");
    EXPECT_EQ(t.recNo(), 4);
    EXPECT_EQ(codes(t), (std::vector<int>{1, 3, 3, 4, 5}));
    ASSERT_TRUE(t.findKey(5));
    t.edit();
    // The move the other way: the last row's key falls below the rest, so it goes to the front and
    // the cursor with it.
    t.setFieldValue("CODIGO", -1);
    t.post();
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(codes(t), (std::vector<int>{-1, 1, 3, 3, 4}));

    // Without the index the rows keep their order; key search needs an index.
    t.setIndex(QString());
    EXPECT_EQ(codes(t), (std::vector<int>{-1, 1, 3, 3, 4}));
    EXPECT_EQ(expectDbError([&] { t.findKey(1); }).kind(), DbError::Kind::Usage);
}

TEST(MemTable, UniqueIndexRefusesRepeatedKeyAndKeepsRows)
{
    MemTable t(formasDefs());
    t.setIndex("CODIGO", true);
    t.appendRecord({1, "A"});
    t.appendRecord({2, "B"});

    t.append();
    t.setFieldValue("CODIGO", 2);
    t.setFieldValue("DESCRICAO", "REPETIDO");
    // The key is checked on post, not as it is typed, so both setFieldValue calls above succeed.
    const DbError e = expectDbError([&] { t.post(); });
    EXPECT_EQ(e.kind(), DbError::Kind::DuplicateKey);
    EXPECT_TRUE(e.message().contains("CODIGO = 2")) << e.message().toStdString();
    // The insert is still pending with what was typed; the rows are as before.
    EXPECT_EQ(t.state(), MemTable::State::Insert);
    EXPECT_EQ(t.fieldByName("DESCRICAO").asString(), "REPETIDO");
    EXPECT_EQ(t.recordCount(), 2);
    // Correcting the key in the same pending insert is enough; the row need not be typed again.
    t.setFieldValue("CODIGO", 3);
    t.post();
    EXPECT_EQ(codes(t), (std::vector<int>{1, 2, 3}));

    // Editing a row keeping its own key is fine; taking another's is not.
    ASSERT_TRUE(t.findKey(2));
    t.edit();
    t.setFieldValue("DESCRICAO", "B2");
    t.post();
    t.edit();
    t.setFieldValue("CODIGO", 1);
    EXPECT_EQ(expectDbError([&] { t.post(); }).kind(), DbError::Kind::DuplicateKey);
    // Needed before the walk: the refused edit is still pending, and moving would try to post it
    // and fail again.
    t.cancel();
    EXPECT_EQ(codes(t), (std::vector<int>{1, 2, 3}));

    // A unique index cannot be set over keys that already repeat.
    MemTable dup(formasDefs());
    dup.appendRecord({7});
    dup.appendRecord({7});
    EXPECT_EQ(expectDbError([&] { dup.setIndex("CODIGO", true); }).kind(), DbError::Kind::DuplicateKey);
    // The refused index is not left half set: the table stays unindexed and both rows remain, so a
    // plain index on the same field can follow.
    EXPECT_TRUE(dup.indexField().isEmpty());
    dup.setIndex("CODIGO", false);
    EXPECT_EQ(dup.recordCount(), 2);
}

TEST(MemTable, MaxValueRefusedOnPostWithPortugueseMessage)
{
    MemTable t(formasDefs());
    t.setMaxValue("VALOR", Currency::fromInt(100));
    t.appendRecord({1, "DINHEIRO", Currency::fromInt(40)});

    t.edit();
    // The value fits NUMERIC with two decimals, so it is accepted into the buffer; the ceiling is
    // looked at only on post.
    t.setFieldValue("VALOR", "100,01");
    const DbError e = expectDbError([&] { t.post(); });
    EXPECT_EQ(e.kind(), DbError::Kind::NumericOverflow);
    // The message takes the field's label, "Valor", and writes the ceiling without needless
    // decimals.
    EXPECT_EQ(e.message(), "100,01 não é um valor válido para o campo Valor: o máximo permitido é 100.");
    EXPECT_EQ(t.state(), MemTable::State::Edit);
    t.cancel();
    EXPECT_EQ(t.fieldByName("VALOR").asCurrency(), Currency::fromInt(40));

    // The limit itself is allowed.
    t.edit();
    t.setFieldValue("VALOR", 100);
    t.post();
    EXPECT_EQ(t.fieldByName("VALOR").asCurrency(), Currency::fromInt(100));

    // With both ends set the message names the range instead of the maximum alone.
    t.setMinValue("VALOR", 0);
    t.edit();
    t.setFieldValue("VALOR", -1);
    EXPECT_TRUE(expectDbError([&] { t.post(); }).message().contains("a faixa permitida é de 0 a 100"));
    t.cancel();
    // NULL is not checked against the range; removing the limit allows anything.
    t.setMaxValue("VALOR", Value());
    t.appendRecord({2, "X", 5000});
    EXPECT_EQ(t.recordCount(), 2);

    // A range makes no sense for a text field, and asking for one is refused at once rather than
    // on post.
    EXPECT_EQ(expectDbError([&] { t.setMaxValue("DESCRICAO", 1); }).kind(), DbError::Kind::Usage);
}

TEST(MemTable, ValuesAreConvertedToTheFieldType)
{
    // One field per type, so that each conversion is tried in a single row. REQ stays empty until
    // the end to show that a missing required value stops the post and not the typing.
    MemTable t({{"I", Value::Integer},
                {"N", Value::Numeric, 3},
                {"C", Value::Numeric}, // no size: four decimals, as Currency
                {"F", Value::Float},
                {"S", Value::String, 5},
                {"D", Value::Date},
                {"B", Value::Boolean},
                {"REQ", Value::Integer, 0, true, "Quantidade"}});
    t.append();
    t.setFieldValue("I", "42");
    t.setFieldValue("N", "1234,5678"); // rounded half to even to 3 decimals
    t.setFieldValue("C", 0.1);
    t.setFieldValue("F", "2,5");
    // Four characters but six bytes in UTF-8: it fits a size of 5 because the size counts
    // characters.
    t.setFieldValue("S", "ação");
    t.setFieldValue("D", "31/12/2026");
    t.setFieldValue("B", "S");
    EXPECT_EQ(t.fieldByName("I").value(), Value(int64_t(42)));
    // 1234,5678 becomes 1234,568, held as the whole number 1234568 with 3 decimals.
    EXPECT_EQ(t.fieldByName("N").value(), Value(Decimal{1234568, 3}));
    // 0.1 at four decimals is 0,1000, raw 1000; the binary fraction's tiny error is rounded away.
    EXPECT_EQ(t.fieldByName("C").asCurrency(), Currency::fromRaw(1000));
    EXPECT_DOUBLE_EQ(t.fieldByName("F").asDouble(), 2.5);
    EXPECT_EQ(t.fieldByName("D").asDate(), QDate(2026, 12, 31));
    EXPECT_TRUE(t.fieldByName("B").asBoolean());

    // Blank text clears a field that is not text.
    t.setFieldValue("I", "  ");
    EXPECT_TRUE(t.fieldByName("I").isNull());

    struct Bad {
        const char *field;
        Value value;
        DbError::Kind kind;
        const char *text;
    };
    // INT64_MAX / 10 fits 64 bits by itself, but three decimals need it times 1000, which does
    // not. The other cases are text of the wrong form and text one character over its size.
    const Bad cases[] = {
        {"I", "12a", DbError::Kind::Conversion, "'12a' não é um valor inteiro válido para o campo I."},
        {"N", "1,2,3", DbError::Kind::Conversion, "para o campo N"},
        {"N", Value(int64_t(INT64_MAX / 10)), DbError::Kind::NumericOverflow, "fora da faixa do campo N"},
        {"D", "32/13/2026", DbError::Kind::Conversion, "para o campo D"},
        {"S", "123456", DbError::Kind::StringTooLong, "Texto maior que o tamanho do campo S (5 caracteres)"},
    };
    for (const Bad &c : cases) {
        const Value before = t.fieldByName(c.field).value();
        const DbError e = expectDbError([&] { t.setFieldValue(c.field, c.value); });
        EXPECT_EQ(e.kind(), c.kind) << c.field;
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.text))) << e.message().toStdString();
        EXPECT_EQ(t.fieldByName(c.field).value(), before) << c.field; // the field kept its value
    }

    // The refused values above left the insert open, so this post is of the same row, and the
    // empty REQ stops it.
    const DbError req = expectDbError([&] { t.post(); });
    EXPECT_EQ(req.kind(), DbError::Kind::NotNull);
    EXPECT_EQ(req.message(), "O campo Quantidade precisa ter um valor.");
    t.setFieldValue("REQ", 1);
    t.post();
    EXPECT_EQ(t.recordCount(), 1);
}

TEST(MemTable, LocateIsCaseInsensitiveAndPartial)
{
    MemTable t(formasDefs());
    t.appendRecord({1, "Dinheiro", "10"});
    t.appendRecord({2, "CARTÃO DÉBITO", "20,5"});
    t.appendRecord({3, "cartão crédito", "30"});
    t.first();

    EXPECT_TRUE(t.locate("DESCRICAO", "cartão crédito"));
    EXPECT_EQ(t.recNo(), 3);
    // The cursor stands on row 3, which also starts with "cartão"; finding row 2 shows that the
    // search begins at the first row, not at the cursor.
    EXPECT_TRUE(t.locate("descricao", "cartão", true)); // the first that starts with it
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_FALSE(t.locate("DESCRICAO", "cartão")); // whole text without partial
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_TRUE(t.locate("VALOR", Currency::fromRaw(205000)));
    EXPECT_EQ(t.recNo(), 2);
    // Compared as numbers after conversion, so "30,00" finds the row stored from "30".
    EXPECT_TRUE(t.locate("VALOR", "30,00"));
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_TRUE(t.locate("CODIGO", 1));
    EXPECT_EQ(t.recNo(), 1);
    // A value that cannot be of the field's type is not found; a field that does not exist is an
    // error.
    EXPECT_FALSE(t.locate("CODIGO", "x"));
    EXPECT_EQ(expectDbError([&] { t.locate("NADA", 1); }).kind(), DbError::Kind::Usage);
}

TEST(MemTable, EmptyAndClear)
{
    MemTable t(formasDefs());
    t.setIndex("CODIGO", true);
    t.setMaxValue("VALOR", 10);
    t.appendRecord({1});
    t.append(); // a pending insert is dropped too
    t.emptyTable();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.state(), MemTable::State::Browse);
    EXPECT_EQ(t.indexField(), "CODIGO"); // fields, index and ranges stay
    // Key 1 is free again after emptyTable(), and the 9 is under the ceiling of 10.
    t.appendRecord({1, "A", 9});
    t.append();
    t.setFieldValue("CODIGO", 1);
    // Proves that the index is still unique, not merely still named: the second key 1 is refused.
    EXPECT_EQ(expectDbError([&] { t.post(); }).kind(), DbError::Kind::DuplicateKey);
    t.cancel();

    // Goes further than emptyTable(): the fields and the index go too, and without fields no row
    // can be started.
    t.clear();
    EXPECT_EQ(t.fieldCount(), 0);
    EXPECT_TRUE(t.indexField().isEmpty());
    EXPECT_EQ(expectDbError([&] { t.append(); }).kind(), DbError::Kind::Usage);
}

// Gives the load tests a small table with one column of each kind they map: integer, text,
// numeric, date and text blob.
class MemTableDb : public pdv::test::DbTest {
protected:
    void SetUp() override
    {
        // First, since it is the base that provides the db and tr used below.
        DbTest::SetUp();
        db->executeImmediate("CREATE TABLE FORMAS (COD INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(30), "
                             "VALOR NUMERIC(18,3), DATA DATE, OBS BLOB SUB_TYPE 1)");
        Query q(db.get(), tr.get());
        q.setSQL("INSERT INTO FORMAS VALUES (:COD, :NOME, :VALOR, :DATA, :OBS)");
        // Stored in neither ascending nor descending order of COD, so a sorted result comes from
        // the query or the index, not from luck. Pix has no value, to carry a NULL through the
        // load.
        const struct { int cod; const char *nome; const char *valor; } rows[] = {
            {30, "Crédito", "1234,567"}, {10, "Dinheiro", "0,5"}, {20, "Pix", nullptr}};
        for (const auto &r : rows) {
            q.paramByName("COD").setInteger(r.cod);
            q.paramByName("NOME").setString(QString::fromUtf8(r.nome));
            if (r.valor)
                q.paramByName("VALOR").setString(r.valor);
            else
                q.paramByName("VALOR").setNull();
            // Codes 30, 10 and 20 give days 3, 1 and 2 of January.
            q.paramByName("DATA").setDate(QDate(2026, 1, r.cod / 10));
            q.paramByName("OBS").setString("observação");
            q.execSQL();
        }
        // Ends the setup's transaction; the first query of the test starts a new one through the
        // same tr.
        tr->commit();
    }
};

TEST_F(MemTableDb, LoadFromQueryMakesFieldsFromColumns)
{
    Query q(db.get(), tr.get());
    // COD comes twice on purpose: a table refuses two fields of one name, so the load must keep
    // the first and skip the repeat.
    q.setSQL("SELECT COD, NOME, VALOR, DATA, OBS, COD AS COD FROM FORMAS ORDER BY 1 DESC");
    q.open();

    MemTable t;
    // The table has no fields yet, so they are made from the result's columns, with type and size.
    t.loadFrom(q);
    tr->commit(); // the rows stay after the transaction
    ASSERT_EQ(t.fieldNames(), (QStringList{"COD", "NOME", "VALOR", "DATA", "OBS"})); // one COD
    EXPECT_EQ(t.fieldDefs()[0].type, Value::Integer);
    EXPECT_EQ(t.fieldDefs()[1].type, Value::String);
    EXPECT_EQ(t.fieldDefs()[1].size, 30);
    EXPECT_EQ(t.fieldDefs()[2].type, Value::Numeric);
    // For a numeric column the size is its decimals, 3 from NUMERIC(18,3), where for NOME it was
    // the length.
    EXPECT_EQ(t.fieldDefs()[2].size, 3);
    EXPECT_EQ(t.fieldDefs()[3].type, Value::Date);
    EXPECT_EQ(t.fieldDefs()[4].type, Value::String);
    EXPECT_EQ(t.recordCount(), 3);
    // After a load the first row is current: code 30, by the descending order of the query.
    EXPECT_EQ(t.fieldByName("NOME").asString(), "Crédito");
    EXPECT_EQ(t.fieldByName("VALOR").value(), Value(Decimal{1234567, 3}));
    EXPECT_EQ(t.fieldByName("OBS").asString(), "observação");

    // "index on codigo": the walk follows the key, not the query's order.
    t.setIndex("COD", true);
    std::vector<int> seen;
    for (t.first(); !t.eof(); t.next())
        seen.push_back(t.fieldByName("COD").asInteger());
    EXPECT_EQ(seen, (std::vector<int>{10, 20, 30}));
    ASSERT_TRUE(t.findKey(20));
    EXPECT_TRUE(t.fieldByName("VALOR").isNull());

    // The table's rows as a result set, in table order.
    ResultSetPtr rs = t.toResultSet();
    ASSERT_EQ(rs->rows.size(), 3u);
    // Row 0 is code 10, the first by the index; the column is found whatever the case of its name.
    EXPECT_EQ(rs->rows[0][size_t(rs->indexOf("nome"))].asString(), "Dinheiro");
}

TEST_F(MemTableDb, LoadIntoDefinedFieldsMatchesByNameAndKeepsRowsOnError)
{
    MemTable t({{"COD", Value::Integer}, {"VALOR", Value::Numeric, 2}, {"EXTRA", Value::String, 10}});
    t.setIndex("COD", true);
    // A row that the load must replace: three rows are expected afterwards, not four.
    t.appendRecord({99});

    Query q(db.get(), tr.get());
    q.setSQL("SELECT VALOR, COD, NOME FROM FORMAS");
    q.open();
    // Columns find their fields by name, whatever their order. NOME has no field here and is left
    // out; EXTRA has no column and stays NULL.
    t.loadFrom(q);
    EXPECT_EQ(t.fieldCount(), 3);
    ASSERT_EQ(t.recordCount(), 3);
    ASSERT_TRUE(t.findKey(30));
    EXPECT_EQ(t.fieldByName("VALOR").value(), Value(Decimal{123457, 2})); // 1234,567 to 2 decimals
    EXPECT_TRUE(t.fieldByName("EXTRA").isNull());

    // A result that repeats the unique key is refused as a whole.
    q.setSQL("SELECT COD FROM FORMAS UNION ALL SELECT 10 FROM RDB$DATABASE");
    q.open();
    EXPECT_EQ(expectDbError([&] { t.loadFrom(q); }).kind(), DbError::Kind::DuplicateKey);
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_TRUE(t.findKey(30));
    // Still 1234,57 from the first load. The refused result has no VALOR column, so a partly
    // replaced table would show here.
    EXPECT_EQ(t.fieldByName("VALOR").asCurrency(), Currency::fromRaw(12345700));

    Query closed(db.get(), tr.get());
    // A query that was not opened has no rows to give, and that is reported as misuse, not loaded
    // as an empty table.
    EXPECT_EQ(expectDbError([&] { t.loadFrom(closed); }).kind(), DbError::Kind::Usage);
}
