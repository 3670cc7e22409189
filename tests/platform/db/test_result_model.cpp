/*
 * Checks how ResultModel presents rows from two sources: a query's result set, which it shows read
 * only, and a MemTable, whose changes it passes on to views and into which it writes cell edits.
 * The query tests run against a table the fixture fills with two rows; the MemTable tests need no
 * database. The column list decides what is shown, while value() reaches a row's fields by name
 * whether shown or not. Row changes are checked as an exact sequence of model signals, since a
 * view depends on their order and on the row count at each one.
 */
#include <gtest/gtest.h>

#include <QPersistentModelIndex>

#include "platform/db/DbError.h"
#include "platform/db/MemTable.h"
#include "platform/db/ResultModel.h"
#include "tests/support/TestDatabase.h"

using namespace pdv::db;

namespace {

class ResultModelTest : public pdv::test::DbTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first: the statements below already use its db.
        DbTest::SetUp();
        db->executeImmediate("CREATE TABLE ITENS (COD INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), "
                             "VALOR NUMERIC(18,2), CUSTO NUMERIC(18,3), DATA DATE, QTD DOUBLE PRECISION)");
        // Row 1 has a value in every field, row 2 has NULL in CUSTO and DATA, so each display case
        // has a filled and an empty sample.
        db->executeImmediate("INSERT INTO ITENS VALUES (1, 'Pão francês', 12.5, 1.234, '2026-03-01', 2)");
        db->executeImmediate("INSERT INTO ITENS VALUES (2, 'Açúcar', 1234.56, NULL, NULL, 0.5)");
    }

    ResultSetPtr select(const QString &sql)
    {
        Query q(db.get(), tr.get());
        q.setSQL(sql);
        q.open();
        return q.resultSet(); // outlives the query
    }
};

int alignment(const ResultModel &m, int row, int col)
{
    return m.data(m.index(row, col), Qt::TextAlignmentRole).toInt();
}

// Model signals as text, with the row count seen when each arrived.
struct Recorder {
    std::vector<std::string> events;
    // The handlers hold this and a reference to the model, and are connected without a context
    // object, so they last as long as the model does. Keep the recorder where it was built,
    // without copying it, and let no row signal arrive after it is gone.
    explicit Recorder(ResultModel &m)
    {
        // The count tells whether a signal came before or after the change: an insert into three
        // rows must read 3 at the announcement and 4 once done.
        auto add = [this, &m](const std::string &what) { events.push_back(what + "@" + std::to_string(m.rowCount())); };
        QObject::connect(&m, &QAbstractItemModel::rowsAboutToBeInserted, [=](const QModelIndex &, int f, int) { add("aboutInsert " + std::to_string(f)); });
        QObject::connect(&m, &QAbstractItemModel::rowsInserted, [=](const QModelIndex &, int f, int) { add("inserted " + std::to_string(f)); });
        QObject::connect(&m, &QAbstractItemModel::rowsRemoved, [=](const QModelIndex &, int f, int) { add("removed " + std::to_string(f)); });
        // Qt gives the destination in the numbering before the move: "1>3" among three rows means
        // row 1 goes past the last one and ends up as row 2.
        QObject::connect(&m, &QAbstractItemModel::rowsMoved, [=](const QModelIndex &, int f, int, const QModelIndex &, int to) {
            add("moved " + std::to_string(f) + ">" + std::to_string(to));
        });
        QObject::connect(&m, &QAbstractItemModel::dataChanged, [=](const QModelIndex &a, const QModelIndex &) { add("changed " + std::to_string(a.row())); });
        QObject::connect(&m, &QAbstractItemModel::modelReset, [=] { add("reset"); });
    }
};

}

TEST_F(ResultModelTest, ShowsQueryRowsThroughTheColumnList)
{
    ResultModel m;
    // Total has no field of its own: it is computed from the row number, and reads QTD, which is
    // not in the list at all. SEM_CAMPO names a field the query lacks and must still give a
    // column, with empty cells.
    m.setColumns({
        {"COD", "Código"},
        {"NOME", "Descrição", true, 300},
        {"VALOR", "Valor", true, 80, {}, [](const Value &v) { return "R$ " + v.asString(); }},
        {"CUSTO", "Custo", false},
        {"", "Total", true, 0, Qt::AlignCenter, {},
         [&m](int row) { return Value(m.value(row, "VALOR").asCurrency() * Currency::fromDouble(m.value(row, "QTD").asDouble())); }},
        {"DATA", "Data"},
        {"SEM_CAMPO", "Sem campo"},
    });
    m.reset(select("SELECT * FROM ITENS ORDER BY COD"));

    ASSERT_EQ(m.rowCount(), 2);
    ASSERT_EQ(m.columnCount(), 6); // CUSTO is hidden
    QStringList captions;
    for (int c = 0; c < m.columnCount(); ++c)
        captions << m.headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(captions, (QStringList{"Código", "Descrição", "Valor", "Total", "Data", "Sem campo"}));
    EXPECT_EQ(m.columnSpec(1).width, 300);
    // The name is matched without regard to case, and the result counts visible columns only, so a
    // hidden column gives -1.
    EXPECT_EQ(m.columnOf("valor"), 2);
    EXPECT_EQ(m.columnOf("CUSTO"), -1);

    auto text = [&](int r, int c) { return m.data(m.index(r, c)).toString(); };
    EXPECT_EQ(text(0, 0), "1");
    EXPECT_EQ(text(0, 1), "Pão francês");
    EXPECT_EQ(text(0, 2), "R$ 12,5");
    EXPECT_EQ(text(1, 2), "R$ 1234,56");
    // Total is VALOR times QTD: 12.5 * 2 = 25 here, and 1234.56 * 0.5 = 617.28 in the next row.
    EXPECT_EQ(text(0, 3), "25");
    EXPECT_EQ(text(1, 3), "617,28");
    EXPECT_EQ(text(0, 4), "01/03/2026");
    EXPECT_EQ(text(1, 4), ""); // NULL shows empty
    EXPECT_EQ(text(0, 5), "");
    EXPECT_EQ(m.text(1, 1), "Açúcar");

    // Edit role: the raw value.
    const QVariant cod = m.data(m.index(0, 0), Qt::EditRole);
    EXPECT_EQ(cod.typeId(), QMetaType::LongLong);
    EXPECT_EQ(cod.toLongLong(), 1);
    EXPECT_DOUBLE_EQ(m.data(m.index(1, 2), Qt::EditRole).toDouble(), 1234.56);
    EXPECT_EQ(m.data(m.index(0, 4), Qt::EditRole).toDate(), QDate(2026, 3, 1));
    EXPECT_FALSE(m.data(m.index(1, 4), Qt::EditRole).isValid());

    // Hidden fields are still readable for the row.
    EXPECT_EQ(m.value(0, "custo"), Value(Decimal{1234, 3}));
    EXPECT_TRUE(m.value(1, "CUSTO").isNull());

    // Numbers to the right, texts to the left, unless the column says.
    EXPECT_EQ(alignment(m, 0, 0), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(alignment(m, 0, 1), int(Qt::AlignLeft | Qt::AlignVCenter));
    // The cell's text starts with "R$", yet it aligns as a number: the field's value decides, not
    // the formatted text.
    EXPECT_EQ(alignment(m, 0, 2), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(alignment(m, 0, 3), int(Qt::AlignCenter));

    // A query result is read only.
    EXPECT_FALSE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m.setData(m.index(0, 1), "X"));
    EXPECT_FALSE(m.data(m.index(2, 0)).isValid());

    // The position here counts the whole list, hidden columns included: 3 is CUSTO, though visible
    // column 3 was Total until now.
    m.setColumnVisible(3, true);
    EXPECT_EQ(m.columnCount(), 7);
    EXPECT_EQ(m.headerData(3, Qt::Horizontal).toString(), "Custo");
    EXPECT_EQ(m.text(0, 3), "1,234");
}

TEST_F(ResultModelTest, WithoutColumnListShowsEveryFieldAndFollowsReset)
{
    ResultModel m(select("SELECT COD, NOME, VALOR AS PRECO, COD AS NOME FROM ITENS ORDER BY COD"));
    ASSERT_EQ(m.columnCount(), 4);
    EXPECT_EQ(m.headerData(2, Qt::Horizontal).toString(), "PRECO");
    EXPECT_EQ(m.text(1, 2), "1234,56");
    EXPECT_EQ(m.value(0, "NOME").asString(), "Pão francês"); // two columns of one name: the first

    int resets = 0;
    QObject::connect(&m, &QAbstractItemModel::modelReset, [&] { ++resets; });
    m.reset(select("SELECT NOME FROM ITENS WHERE COD = 2"));
    EXPECT_EQ(resets, 1);
    ASSERT_EQ(m.columnCount(), 1);
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(m.text(0, 0), "Açúcar");

    // A fixed column list stays when the rows change.
    m.setColumns({{"NOME", "Produto"}});
    m.reset(select("SELECT COD, NOME FROM ITENS ORDER BY COD"));
    EXPECT_EQ(m.columnCount(), 1);
    EXPECT_EQ(m.rowCount(), 2);
    m.reset(nullptr);
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(m.headerData(0, Qt::Horizontal).toString(), "Produto");
}

TEST(ResultModelMemTable, FollowsTableChangesInOrder)
{
    MemTable t({{"CODIGO", Value::Integer}, {"VALOR", Value::Numeric, 2}});
    // With the index set, rows stay sorted by CODIGO, so a changed key moves its row.
    t.setIndex("CODIGO");
    t.appendRecord({10, 1});
    t.appendRecord({20, 2});
    t.appendRecord({30, 3});

    ResultModel m;
    m.setMemTable(&t);
    ASSERT_EQ(m.rowCount(), 3);
    ASSERT_EQ(m.columnCount(), 2);
    QPersistentModelIndex twenty(m.index(1, 1));
    // Connected after the table is attached, so the first load leaves no events.
    Recorder rec(m);

    t.appendRecord({15, 9});         // lands at row 1
    ASSERT_TRUE(t.findKey(30));
    t.edit();
    t.setFieldValue("CODIGO", 5);    // row 3 moves to the top
    t.post();
    ASSERT_TRUE(t.findKey(15));
    t.edit();
    t.setFieldValue("VALOR", "9,99");
    t.post();
    ASSERT_TRUE(t.findKey(10));
    t.remove();
    t.edit();                        // the cursor is now on 15
    t.setFieldValue("CODIGO", 40);   // moves down to the end
    t.post();

    // The rows go from 10,20,30 to 10,15,20,30, then 5,10,15,20 when 30 becomes 5. Row 2 (15)
    // changes only its VALOR, so it stays in place; removing 10 leaves 5,15,20, and 15 turned into
    // 40 gives 5,20,40.
    EXPECT_EQ(rec.events, (std::vector<std::string>{
                              "aboutInsert 1@3", "inserted 1@4",
                              "moved 3>0@4",
                              "changed 2@4",
                              "removed 1@3",
                              "moved 1>3@3",
                          }));
    // Views' persistent indexes follow the moved rows.
    ASSERT_TRUE(twenty.isValid());
    EXPECT_EQ(m.data(twenty).toString(), "2");
    // The row of 20 went 1, 2, 3, 2 and back to 1 through those steps.
    EXPECT_EQ(twenty.row(), 1);
    std::vector<QString> col0;
    for (int r = 0; r < m.rowCount(); ++r)
        col0.push_back(m.text(r, 0));
    EXPECT_EQ(col0, (std::vector<QString>{"5", "20", "40"}));

    // A walk with controls disabled tells the views once, at the end.
    rec.events.clear();
    t.disableControls();
    for (int i = 0; i < 5; ++i)
        t.appendRecord({100 + i});
    t.emptyTable();
    t.appendRecord({1});
    t.enableControls();
    // Five appends, the emptying and one more append collapse into a single reset, which already
    // sees the one row left.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"reset@1"}));

    // A table that goes away leaves an empty model, not a dangling one.
    {
        MemTable temp({{"X", Value::Integer}});
        temp.appendRecord({1});
        m.setMemTable(&temp);
        EXPECT_EQ(m.rowCount(), 1);
    }
    // The table was destroyed at the end of the block while still attached, and the model let go
    // of it by itself.
    EXPECT_EQ(m.memTable(), nullptr);
    EXPECT_EQ(m.rowCount(), 0);
}

TEST(ResultModelMemTable, EditsEditableColumnsAndReportsRefusals)
{
    MemTable t({{"CODIGO", Value::Integer}, {"DESCRICAO", Value::String, 20}, {"VALOR", Value::Numeric, 2}});
    t.setMaxValue("VALOR", 100);
    t.appendRecord({1, "DINHEIRO", 10});
    t.appendRecord({2, "CARTÃO", 20});
    // Puts the cursor on the first record, so that recNo() 2 after the edit below shows that
    // setData moved it to the edited row.
    t.first();

    ResultModel m;
    m.setColumns({{"DESCRICAO", "Forma"},
                  {"VALOR", "Valor", true, 0, {}, {}, {}, true}});
    m.setMemTable(&t);
    QString failure;
    QObject::connect(&m, &ResultModel::editFailed, [&](const QString &msg) { failure = msg; });

    EXPECT_FALSE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
    // The refusal comes from setData itself, not just from the flags a view would look at.
    EXPECT_FALSE(m.setData(m.index(0, 0), "OUTRA"));

    // Text typed in the cell, with a decimal comma.
    EXPECT_TRUE(m.setData(m.index(1, 1), "35,5"));
    // The edit is begun and posted within the one setData call, so the table is left browsing.
    EXPECT_EQ(t.state(), MemTable::State::Browse);
    EXPECT_EQ(t.recNo(), 2);
    // The raw value counts ten-thousandths: 355000 is 35.5.
    EXPECT_EQ(t.fieldByName("VALOR").asCurrency(), Currency::fromRaw(355000));
    EXPECT_EQ(m.text(1, 1), "35,5");

    // Above the ceiling: refused with the table's message, nothing changed.
    EXPECT_FALSE(m.setData(m.index(0, 1), 150.0));
    EXPECT_EQ(failure, "150 não é um valor válido para o campo VALOR: o máximo permitido é 100.");
    // A refused edit is also closed, otherwise the record would be left half edited.
    EXPECT_EQ(t.state(), MemTable::State::Browse);
    EXPECT_EQ(m.text(0, 1), "10");
    // Cleared so that the next check can't pass on the message of the refusal before.
    failure.clear();
    EXPECT_FALSE(m.setData(m.index(0, 1), "dez"));
    EXPECT_TRUE(failure.contains("para o campo VALOR")) << failure.toStdString();
    // VALOR is field 2 of the table but column 1 of the model, which doesn't list CODIGO.
    EXPECT_EQ(t.valueAt(0, 2).asCurrency(), Currency::fromInt(10));
}
