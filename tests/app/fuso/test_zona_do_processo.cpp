// The shop's offset read from the settings, and the process's clock zone
// made of it: Qt's local time and the embedded engine's CURRENT_TIMESTAMP
// follow it; a machine already in that zone is left as it is.
#include "core/data/FusoDaLoja.h"
#include "fiscal/document/FusoHorario.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/FusoDaMaquina.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

TEST(ZonaDoProcesso, TextoPosixDoFuso)
{
    const struct {
        int segundos;
        const char *tz;
    } casos[] = {{-3 * 3600, "<-03>3"}, {-5 * 3600, "<-05>5"}, {0, "<+00>0"}, {5 * 3600 + 1800, "<+0530>-5:30"},
                 {-(9 * 3600 + 1800), "<-0930>9:30"}};
    for (const auto &c : casos) {
        EXPECT_EQ(ZonaPosixDoFuso(c.segundos), QByteArray(c.tz)) << c.segundos;
        // The C library and Qt read it back as that offset.
        FusoDaMaquina zona(c.tz);
        EXPECT_EQ(QDateTime::currentDateTime().offsetFromUtc(), c.segundos) << c.tz;
    }
}

TEST(ZonaDoProcesso, FusoDaLojaComoOsInstantesFiscais)
{
    pdv::test::TempDatabase base(true);
    auto c = base.connect();
    const struct {
        const char *nome;
        const char *sql;
        const char *fuso;
    } casos[] = {
        {"TIMEZONE da loja", "UPDATE PARAMETROS SET TIMEZONE = '-04:00'", "-04:00"},
        {"estado do municipio (GO)", "UPDATE PARAMETROS SET TIMEZONE = NULL", "-03:00"},
        {"municipio no Acre", "UPDATE EMPRESA SET CODIGO_MUNICIPIO = 1200401", "-05:00"},
        {"sem municipio: ESTADO_NFE", "UPDATE EMPRESA SET CODIGO_MUNICIPIO = NULL", "-04:00"},
        {"sem municipio nem ESTADO_NFE: EST_EMP", "UPDATE PARAMETROS SET ESTADO_NFE = NULL", "-05:00"},
    };
    c->executeImmediate("UPDATE PARAMETROS SET ESTADO_NFE = 'AM'");
    c->executeImmediate("UPDATE EMPRESA SET EST_EMP = 'AC'");
    for (const auto &caso : casos) {
        c->executeImmediate(caso.sql);
        EXPECT_EQ(FusoDaLoja(*c, 1), QLatin1String(caso.fuso)) << caso.nome;
    }
    EXPECT_EQ(FusoDaLoja(*c, 99), QString());
}

QDateTime AgoraNoBanco(pdv::db::Database &banco)
{
    pdv::db::Transaction tr(&banco);
    pdv::db::Query q(&banco, &tr);
    q.setSQL(QStringLiteral("SELECT CAST(CURRENT_TIMESTAMP AS VARCHAR(24)) FROM RDB$DATABASE"));
    q.open();
    return QDateTime::fromString(q.field(0).asString().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The clock of the offset, as a wall clock, is what `lido` says (within a
// few seconds).
::testing::AssertionResult RelogioDoFuso(const QDateTime &lido, int segundos)
{
    const QDateTime esperado = RelogioNoFuso(QDateTime(), FormatarFuso(segundos));
    if (lido.isValid() && std::abs(lido.secsTo(esperado)) <= 5)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << lido.toString(Qt::ISODate).toStdString() << " em vez de "
                                         << esperado.toString(Qt::ISODate).toStdString();
}

TEST(ZonaDoProcesso, MaquinaEmOutroFusoPassaAoDaLojaEOMotorEmbutidoSegue)
{
    FusoDaMaquina maquina("UTC");
    pdv::test::TempDatabase base;
    auto c = base.connect();
    EXPECT_TRUE(RelogioDoFuso(AgoraNoBanco(*c), 0));

    AplicaFusoDaLoja(QStringLiteral("-03:00"));
    EXPECT_EQ(qgetenv("TZ"), QByteArray("<-03>3"));
    EXPECT_TRUE(RelogioDoFuso(QDateTime::currentDateTime(), -3 * 3600));
    EXPECT_TRUE(RelogioDoFuso(AgoraNoBanco(*c), -3 * 3600));

    // Another company, another offset; then none readable: the machine's.
    AplicaFusoDaLoja(QStringLiteral("-05:00"));
    EXPECT_TRUE(RelogioDoFuso(AgoraNoBanco(*c), -5 * 3600));
    AplicaFusoDaLoja(QString());
    EXPECT_EQ(qgetenv("TZ"), QByteArray("UTC"));
    EXPECT_TRUE(RelogioDoFuso(AgoraNoBanco(*c), 0));
}

TEST(ZonaDoProcesso, MaquinaNoFusoDoEstadoFicaComoEsta)
{
    for (const char *tz : {"America/Sao_Paulo", "<-03>3"}) {
        FusoDaMaquina maquina(tz);
        AplicaFusoDaLoja(QStringLiteral("-03:00"));
        EXPECT_EQ(qgetenv("TZ"), QByteArray(tz));
    }
    // Without TZ at all (the machine's /etc/localtime), nothing is set when
    // it already gives the shop's offset.
    FusoDaMaquina sem("America/Sao_Paulo");
    qunsetenv("TZ");
    const int maquina = QDateTime::currentDateTime().offsetFromUtc();
    AplicaFusoDaLoja(FormatarFuso(maquina));
    EXPECT_FALSE(qEnvironmentVariableIsSet("TZ"));
}

// A Firebird server reads its own machine's clock, whatever this process's
// zone: the start-up's note says so when the shop's clock is elsewhere.
TEST(ZonaDoProcesso, ServidorNoutroFusoFicaNoLogDeErros)
{
    using pdv::test::FirebirdServer;
    QString porque;
    if (!FirebirdServer::available(&porque))
        GTEST_SKIP() << porque.toStdString();
    const QString nome = FirebirdServer::createDatabase(QStringLiteral("fuso-da-loja.fdb"));
    struct Apaga {
        QString nome;
        ~Apaga() { FirebirdServer::dropDatabase(nome); }
    } apaga{nome};
    pdv::db::Database servidor(nome, {QStringLiteral("user_name=") + FirebirdServer::user(),
                                      QStringLiteral("password=") + FirebirdServer::password()});
    servidor.open();
    // The server's zone, to the quarter of an hour.
    FusoDaMaquina maquina("UTC");
    const QDateTime relogio = AgoraNoBanco(servidor);
    const QDateTime comoUtc(relogio.date(), relogio.time(), Qt::UTC);
    const int doServidor = qRound(QDateTime::currentDateTimeUtc().secsTo(comoUtc) / 900.0) * 900;

    AplicaFusoDaLoja(FormatarFuso(doServidor));
    EXPECT_EQ(ConfereRelogioDoServidor(servidor), QString());
    AplicaFusoDaLoja(FormatarFuso(doServidor - 3 * 3600));
    const QString nota = ConfereRelogioDoServidor(servidor);
    EXPECT_TRUE(nota.startsWith(QStringLiteral("O relógio do servidor do banco de dados [") + nome)) << nota.toStdString();
    EXPECT_TRUE(nota.contains(QStringLiteral("(fuso ") + FormatarFuso(doServidor - 3 * 3600) + QLatin1Char(')')))
        << nota.toStdString();

    // The embedded engine is no server: it reads this process's zone.
    pdv::test::TempDatabase base;
    auto embutido = base.connect();
    EXPECT_EQ(ConfereRelogioDoServidor(*embutido), QString());
}

} // namespace
