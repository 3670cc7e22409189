// Two stations on one server database taking NFC-e numbers at the same
// moment: every sale gets its own number, none is drawn twice.
#include "core/data/ConfiguraNFCe.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

#include <atomic>
#include <memory>
#include <thread>

using namespace pdv::db;
using pdv::test::FirebirdServer;

namespace {

// Connection parameters shared by the seeding, both stations and the final check, so every
// connection has the same login and character set.
QStringList Parametros()
{
    return {"user_name=" + FirebirdServer::user(), "password=" + FirebirdServer::password(), "lc_ctype=WIN1252"};
}

} // namespace

TEST(NumeracaoServidor, DuasEstacoesAoMesmoTempoNuncaTiramOMesmoNumero)
{
    QString porque;
    if (!FirebirdServer::available(&porque))
        GTEST_SKIP() << porque.toStdString();
    // The schema's template (made once per run) copied for the server.
    const QString nome = FirebirdServer::copyDatabase(pdv::test::templateDatabase(), QStringLiteral("numeracao.fdb"));
    // Drops the copied database on every way out, a failed ASSERT included. Declared before the
    // connections below, it is destroyed after them, so they are gone before the drop.
    struct Apaga {
        QString nome;
        ~Apaga() { FirebirdServer::dropDatabase(nome); }
    } apaga{nome};
    {
        Database db(nome, Parametros());
        db.open();
        Transaction tr(&db);
        Query q(&db, &tr);
        q.setSQL("INSERT INTO EMPRESA (COD_EMP, RAZAO_EMP) VALUES (1, 'LOJA')");
        q.execSQL();
        // The counter starts at 0, so the first number drawn is expected to be 1.
        q.setSQL("INSERT INTO PARAMETROS (COD_EMP, NFCE_SERIE, NFCE_NUMERO) VALUES (1, 1, 0)");
        q.execSQL();
        q.setSQL("INSERT INTO VENDAS (COD_VEN, COD_EMP) VALUES (:V, 1)");
        for (int v = 1; v <= 40; ++v) {
            q.paramByName("V").setInteger(v);
            q.execSQL();
        }
        // The stations use connections of their own and see these rows only once they are
        // committed.
        tr.commit();
    }
    constexpr int kPorEstacao = 20;
    std::atomic<int> prontas{0};
    QList<int> numeros[2];
    // Each station writes only its own slot, so the lists need no lock; they are read after both
    // joins.
    QString erros[2];
    const auto estacao = [&](int e) {
        try {
            Database db(nome, Parametros());
            db.open();
            Transaction tr(&db);
            // Counted once connected, then spins until the other station is too, so that the draws
            // overlap instead of running one after the other.
            ++prontas;
            while (prontas < 2) {
            }
            // Interleaved sales: station 0 takes the odd ones, station 1 the even ones.
            for (int i = 0; i < kPorEstacao; ++i) {
                int numero = 0, serie = 0;
                // Sale codes 1, 3 ... 39 for station 0 and 2, 4 ... 40 for station 1: together the
                // 40 seeded sales.
                TomaNumeroNFCe(db, tr, 2 * i + 1 + e, 1, 1, QStringLiteral("H"), true, numero, serie);
                numeros[e] << numero;
            }
        } catch (const std::exception &ex) {
            // An exception leaving a thread function would end the whole process, so its text is
            // kept for the asserts after the joins.
            erros[e] = QString::fromUtf8(ex.what());
        }
    };
    std::thread a(estacao, 0), b(estacao, 1);
    a.join();
    b.join();
    ASSERT_TRUE(erros[0].isEmpty()) << erros[0].toStdString();
    ASSERT_TRUE(erros[1].isEmpty()) << erros[1].toStdString();

    QSet<int> todos;
    for (const QList<int> &l : numeros)
        for (int n : l)
            todos.insert(n);
    // The set drops repeats, so 40 distinct values with minimum 1 and maximum 40 mean exactly 1 to
    // 40, without gaps.
    EXPECT_EQ(todos.size(), 2 * kPorEstacao);
    EXPECT_EQ(*std::min_element(todos.begin(), todos.end()), 1);
    EXPECT_EQ(*std::max_element(todos.begin(), todos.end()), 2 * kPorEstacao);

    Database db(nome, Parametros());
    db.open();
    Transaction tr(&db);
    Query q(&db, &tr);
    // Read over a new connection, this checks what was committed. COUNT(DISTINCT) skips nulls, so
    // 40 means each sale holds its own number.
    q.setSQL("SELECT COUNT(DISTINCT NFCE_NUM), MIN(NFCE_AMBIENTE), (SELECT NFCE_NUMERO FROM PARAMETROS) FROM VENDAS");
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 2 * kPorEstacao);
    EXPECT_EQ(q.field(1).asString(), "H");
    EXPECT_EQ(q.field(2).asInteger(), 2 * kPorEstacao);
}
