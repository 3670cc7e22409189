/*
 * Runs a test against one database on the Firebird server, which several processes and connections
 * can use at once. SetUp settles the database name first, then the program folder and globals, and
 * opens both connections of the data module on that one name; TearDown releases the module before
 * it drops the database. Executa and Texto go through a fresh connection from Estacao, apart from
 * the module's own. OutraEstacao hands the name to a child process, whose BancoDaEstacao then
 * finds it.
 */
#include "tests/support/EstacaoNoServidor.h"

#include "core/routines/Globais.h"
#include "core/routines/untFuncoes.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QUuid>

using pdv::test::FirebirdServer;

void EstacaoNoServidor::SetUp()
{
    QString porque;
    if (!FirebirdServer::available(&porque))
        GTEST_SKIP() << porque.toStdString();
    nome = BancoDaEstacao(m_variavel, m_prefixo, proprio);
    antes = qgetenv("PDV_HOME");
    qputenv("PDV_HOME", home.path().toLocal8Bit());
    ReiniciaPastaProgramaIni();
    ReiniciaGlobais();
    dm = std::make_unique<TDM>();
    DM = dm.get();
    for (pdv::db::Database *b : {&dm->IBDatabase, &dm->IBDatabaseServer}) {
        b->setDatabaseName(nome);
        b->setParams(Parametros());
        b->open();
    }
    iCodEmpresa = 1;
    iCodCaixa = 1;
    iCodUsuario = 1;
}

void EstacaoNoServidor::TearDown()
{
    // The module goes before the drop below: Firebird refuses to drop a database that others are
    // still attached to.
    dm.reset();
    DM = nullptr;
    ReiniciaGlobais();
    ReiniciaPastaProgramaIni();
    // Null means the variable was not set before, so it is removed rather than left behind empty.
    if (antes.isNull())
        qunsetenv("PDV_HOME");
    else
        qputenv("PDV_HOME", antes);
    // A station that inherited its database leaves it to the one that made the copy. The name is
    // still empty when SetUp skipped.
    if (proprio && !nome.isEmpty())
        FirebirdServer::dropDatabase(nome);
}

QString EstacaoNoServidor::BancoDaEstacao(const char *variavel, const char *prefixo, bool &proprio)
{
    const QString herdado = qEnvironmentVariable(variavel);
    proprio = herdado.isEmpty();
    if (!proprio)
        return herdado;
    // Twelve hex digits keep runs apart: prefix "loja" gives "loja_3f2a9c0b71de.fdb", and
    // copyDatabase puts eight more and a hyphen in front.
    return FirebirdServer::copyDatabase(pdv::test::templateDatabase(true),
                                        QStringLiteral("%1_%2.fdb")
                                            .arg(QString::fromLatin1(prefixo),
                                                 QUuid::createUuid().toString(QUuid::Id128).left(12)));
}

QStringList EstacaoNoServidor::Parametros()
{
    return {"user_name=" + FirebirdServer::user(), "password=" + FirebirdServer::password(), "lc_ctype=WIN1252"};
}

std::unique_ptr<pdv::db::Database> EstacaoNoServidor::Estacao() const
{
    auto db = std::make_unique<pdv::db::Database>(nome, Parametros());
    db->open();
    return db;
}

void EstacaoNoServidor::Executa(const QString &sql) const
{
    Estacao()->executeImmediate(sql);
}

QString EstacaoNoServidor::Texto(const QString &sql) const
{
    // Declared in this order so that the query is destroyed first, then its transaction, then the
    // connection both use.
    auto db = Estacao();
    pdv::db::Transaction tr(db.get());
    pdv::db::Query q(db.get(), &tr);
    q.setSQL(sql);
    q.open();
    return q.isEmpty() || q.field(0).isNull() ? QString() : q.field(0).asString();
}

void EstacaoNoServidor::OutraEstacao(QProcess &p, const QString &teste, const QProcessEnvironment &ambiente) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(m_variavel), nome);
    // Inserted last, so a value from the caller wins over an inherited one and even over the
    // database name.
    env.insert(ambiente);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Returns without waiting for the child; the caller waits on `p` and must keep it alive
    // meanwhile.
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + teste});
}
