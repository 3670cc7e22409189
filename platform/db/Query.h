#pragma once
// An SQL statement with named parameters and a result fetched whole.
// The usual pattern of the program:
//   Query q(&db, &tr);
//   q.setSQL("SELECT NOME_PRO FROM PRODUTO WHERE COD_PRO = :COD");
//   q.paramByName("COD").setInteger(10);
//   q.open();
//   while (!q.eof()) { ... q.fieldByName("NOME_PRO").asString(); q.next(); }
// A statement is prepared once and run again with new parameter values
// until its text changes.

#include <memory>
#include <vector>
#include <QString>
#include <QStringList>

#include "platform/db/ResultSet.h"
#include "platform/db/Value.h"

namespace pdv::db {

class Database;
class Transaction;

class Param {
public:
    explicit Param(const QString &name = {}) : m_name(name) {}
    QString name() const { return m_name; }
    const Value &value() const { return m_value; }

    void setValue(const Value &v) { m_value = v; }
    void setString(const QString &v) { m_value = Value(v); }
    void setInteger(int64_t v) { m_value = Value(v); }
    void setCurrency(Currency v) { m_value = Value(v); }
    void setDouble(double v) { m_value = Value(v); }
    void setFloat(double v) { m_value = Value(v); }
    void setBoolean(bool v) { m_value = Value(v); }
    void setDate(const QDate &v) { m_value = Value(v); }
    void setTime(const QTime &v) { m_value = Value(v); }
    void setDateTime(const QDateTime &v) { m_value = Value(v); }
    // Raw bytes: a binary blob, or text in a column of character set OCTETS.
    void setBytes(const QByteArray &v) { m_value = Value(v); }
    void setNull() { m_value = Value(); }
    void clear() { m_value = Value(); }
    bool isNull() const { return m_value.isNull(); }

private:
    QString m_name;
    Value m_value;
};

class Query {
public:
    explicit Query(Database *db = nullptr, Transaction *tr = nullptr);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    void setDatabase(Database *db);
    void setTransaction(Transaction *tr);
    Database *database() const { return m_db; }
    Transaction *transaction() const { return m_tr; }

    // SQL text, whole or line by line.
    void setSQL(const QString &sql);
    void sqlClear() { setSQL(QString()); }
    void sqlAdd(const QString &line);
    QString sql() const { return m_sql; }

    // Parameters by name (case-insensitive) or by position. Values set before
    // the text changes are kept for the names that remain.
    Param &paramByName(const QString &name);
    Param &param(int index);
    int paramCount();
    QStringList paramNames();
    bool hasParam(const QString &name);
    void clearParams();

    void prepare();
    void unprepare();
    bool prepared() const;

    // Runs the statement and fetches every row; the query is then open.
    void open();
    void close();
    bool active() const { return m_active; }
    // Runs any statement. A select (or a selectable procedure) is fetched
    // whole, so its effects happen and its rows are readable as after open().
    void execSQL();
    void execQuery() { execSQL(); }
    int64_t rowsAffected() const;

    // Cursor over the fetched rows.
    bool eof() const;
    bool bof() const { return m_bof; }
    bool isEmpty() const { return !m_rs || m_rs->rows.empty(); }
    int recordCount() const { return m_rs ? int(m_rs->rows.size()) : 0; }
    int recNo() const { return m_row + 1; } // 1-based, as the grids count
    void setRecNo(int recNo);
    void first();
    void next();
    void prior();
    void last();
    // Moves to the first row whose field equals the value (texts compared
    // case-insensitively; with `partial`, a row whose text starts with it).
    bool locate(const QString &fieldName, const Value &value, bool partial = false);

    int fieldCount() const { return m_rs ? int(m_rs->columns.size()) : 0; }
    Field field(int index) const;
    // Unknown names raise DbError; on an empty result every field reads as NULL.
    Field fieldByName(const QString &name) const;
    bool hasField(const QString &name) const { return m_rs && m_rs->indexOf(name) >= 0; }
    QStringList fieldNames() const;

    // The fetched rows, shared (grids keep them after the query moves on).
    ResultSetPtr resultSet() const { return m_rs; }

private:
    struct Impl;
    void parseIfNeeded();
    void execute(bool wantRows);
    void prepareStatement();
    // Runs `f`; a failure that tells of a lost connection goes to the connection first.
    template<typename F>
    void notingLoss(F f);
    Param *findParam(const QString &name);

    Database *m_db = nullptr;
    Transaction *m_tr = nullptr;
    QString m_sql;
    bool m_parsed = false;
    std::vector<Param> m_params;
    std::unique_ptr<Impl> m_impl;
    std::shared_ptr<ResultSet> m_rs;
    int m_row = 0;
    bool m_bof = true;
    bool m_active = false;
    int64_t m_rowsAffected = 0;
};

// The bytes of a text for a UTF8 text blob column, bound as
// "CAST(:P AS BLOB SUB_TYPE BINARY)": they go in as they are stored, so the
// engine keeps the blob it gets instead of writing a converted copy of
// every page beside it, as it does for a text blob from a WIN1252
// connection. On such a connection the text keeps only what the connection
// reads back, as a text parameter would.
QByteArray utf8TextBlob(const Database &db, const QString &text);

}
