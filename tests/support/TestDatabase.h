#pragma once
// Databases for tests: made from db/schema (and db/demo) once per run,
// copied for each test, so every test starts from the same clean state.

#include <gtest/gtest.h>
#include <memory>
#include <QDate>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/Caminhos.h"

namespace pdv::test {

// Path of the template database; made when missing or when the scripts
// changed, and the demo one on each of the demo shop's days.
QString templateDatabase(bool withDemo = false);

// The demo shop's clock zone (its PARAMETROS.TIMEZONE, "-03:00"): the demo's
// rows dated by CURRENT_DATE (budgets, pre-sales, promotions) take the
// shop's day, which is the program's today, whatever the machine's zone.
inline constexpr int kDemoShopOffsetSeconds = -3 * 3600;
inline constexpr const char *kDemoShopZone = "<-03>3";
// The demo shop's day now.
QDate demoShopDay();
// The demo's scripts of `pastas` run on `banco` in the demo shop's zone.
void runDemoScripts(db::Database &banco, const QStringList &pastas);
// user_name, password and lc_ctype for the embedded test databases.
QStringList embeddedParams();
// Sets an embedded database file's forced-writes flag, as a tool (or an
// older program) would leave it.
void setForcedWrites(const QString &path, bool on);

// The embedded engine's locks (FIREBIRD_LOCK) in a folder of this test
// process, removed at the end after the engine has shut down: test programs
// running side by side never wait on each other's engine, as programs of two
// data folders never do. A child the test starts (this program again) works
// in its parent's folder, so a child killed on purpose leaves nothing behind.
// One object for the whole main(), made before any test.
class PrivateEngineLocks {
public:
    PrivateEngineLocks();
    ~PrivateEngineLocks();
    PrivateEngineLocks(const PrivateEngineLocks &) = delete;
    PrivateEngineLocks &operator=(const PrivateEngineLocks &) = delete;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// A private copy of the template in a temporary folder, removed afterwards.
class TempDatabase {
public:
    explicit TempDatabase(bool withDemo = false);
    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    std::unique_ptr<db::Database> connect() const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// Fixture: a fresh copy of the schema database, connected, with a transaction.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual bool withDemo() const { return false; }

    std::unique_ptr<TempDatabase> m_temp;
    std::unique_ptr<db::Database> db;
    std::unique_ptr<db::Transaction> tr;
};

}
