// A write the disk has no room for, on a database of a small disk of the
// test's own: refused with a plain message that says so (not "database not
// found"), the engine's words kept; what was committed before stays and
// nothing of the refused transaction is there; once room is freed the same
// connection writes again, and the engine's validation finds the file whole.

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/DiscoPequeno.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>

using namespace pdv::db;

namespace {

// Text that does not compress: the rows take the pages they seem to.
QString TextoAleatorio(int tamanho)
{
    QString t;
    while (t.size() < tamanho)
        t += QString::number(QRandomGenerator::global()->generate64(), 36);
    return t.left(tamanho);
}

int Linhas(Database &db)
{
    Transaction tr(&db);
    Query q(&db, &tr);
    q.setSQL(QStringLiteral("SELECT COUNT(*) FROM CHEIO"));
    q.open();
    return q.field(0).asInteger();
}

} // namespace

TEST(DiscoCheio, GravacaoRecusadaComMensagemEArquivoInteiro)
{
    DiscoPequeno disco(64);
    SKIP_SEM_DISCO_PEQUENO(disco);
    const QString arquivo = disco.filePath(QStringLiteral("loja.fdb"));
    ASSERT_TRUE(QFile::copy(pdv::test::templateDatabase(), arquivo));
    {
        Database db(arquivo, pdv::test::embeddedParams());
        db.open();
        db.executeImmediate(QStringLiteral("CREATE TABLE CHEIO (ID INTEGER, TEXTO VARCHAR(2000))"));
        db.executeImmediate(QStringLiteral("INSERT INTO CHEIO VALUES (0, 'antes')"));
        ASSERT_TRUE(disco.deixaLivres(0));

        Transaction tr(&db);
        Query q(&db, &tr);
        q.setSQL(QStringLiteral("INSERT INTO CHEIO VALUES (:ID, :TEXTO)"));
        try {
            // Far more than the engine's cache holds: its pages must reach the file.
            for (int i = 1; i <= 20000; ++i) {
                q.paramByName(QStringLiteral("ID")).setInteger(i);
                q.paramByName(QStringLiteral("TEXTO")).setString(TextoAleatorio(2000));
                q.execSQL();
            }
            tr.commit();
            FAIL() << "40 MB written on a full disk";
        } catch (const DbError &e) {
            EXPECT_EQ(e.kind(), DbError::Kind::NoSpace) << e.what();
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("Não há espaço livre no disco do banco de dados: nada foi gravado.")))
                << e.what();
            EXPECT_TRUE(e.engineText().contains(QLatin1String("No space left on device"))) << e.what();
        }
        tr.rollbackQuietly();
        EXPECT_EQ(Linhas(db), 1);

        ASSERT_TRUE(disco.deixaLivres(32 << 20));
        db.executeImmediate(QStringLiteral("INSERT INTO CHEIO VALUES (1, 'depois')"));
        EXPECT_EQ(Linhas(db), 2);
        db.close();
    }
    QProcess gfix;
    gfix.setProcessChannelMode(QProcess::MergedChannels);
    gfix.start(QStringLiteral("gfix"),
               {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), arquivo});
    ASSERT_TRUE(gfix.waitForFinished(120000));
    EXPECT_EQ(gfix.exitCode(), 0);
    EXPECT_EQ(gfix.readAll().trimmed(), QByteArray()) << "gfix found errors";
}
