/*
 * Lets a test work as one station on a server database beside further stations, which are the same
 * test program started again. SetUp obtains the database name and writes it with the login to
 * VidOdo.ini; TearDown drops the database if this process owns it. The SQL helpers share one
 * lazily opened connection through NaConexao. Stations talk through "PRONTA" on the child's stdout
 * and through files at or beside the path Sinal gives: EsperaSinal and DaSinal for the common
 * start, Marca and Espera for later rounds.
 */
#include "tests/support/ProgramaNoServidor.h"

#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/EstacaoNoServidor.h"
#include "tests/support/FirebirdServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdio>

using pdv::test::FirebirdServer;

void ProgramaNoServidor::SetUp()
{
    ProgramaFixture::SetUp();
    QString porque;
    if (!FirebirdServer::available(&porque)) {
        // GTEST_SKIP returns from SetUp, but googletest still calls TearDown, which reads this
        // flag so as not to drop a database on an absent server.
        semServidor = true;
        GTEST_SKIP() << porque.toStdString();
    }
    nome = EstacaoNoServidor::BancoDaEstacao(m_variavel, m_prefixo, proprio);
    const QString secao = QStringLiteral("ConfiguracaoLocal");
    for (const char *chave : {"CaminhoBancoPAF", "CaminhoBancoServer"})
        GravaIni(QStringLiteral("VidOdo.ini"), secao, QString::fromLatin1(chave), nome);
    for (const char *chave : {"UsuarioDB", "UsuarioServerDB"})
        GravaIni(QStringLiteral("VidOdo.ini"), secao, QString::fromLatin1(chave), FirebirdServer::user());
    for (const char *chave : {"SenhaDB", "SenhaServerDB"})
        GravaIni(QStringLiteral("VidOdo.ini"), secao, QString::fromLatin1(chave), FirebirdServer::password());
}

void ProgramaNoServidor::TearDown()
{
    // Closed first, because Firebird does not drop a database that still has another connection.
    m_conexao.reset();
    ProgramaFixture::TearDown();
    if (proprio && !semServidor && !nome.isEmpty())
        FirebirdServer::dropDatabase(nome);
}

// One connection for all the test's own statements: a connection per
// statement cost the server a login each, hundreds per test, and on a busy
// machine those logins took minutes. A connection the server dropped (a
// test that stops it) is opened again.
template <typename F>
auto ProgramaNoServidor::NaConexao(F &&f) const
{
    // A lost connection gets one more try: round 1 fails and drops it, round 2 opens a new one and
    // calls f again, and a second loss is thrown. f must therefore bear being run twice.
    for (int vez = 1;; ++vez) {
        if (!m_conexao) {
            m_conexao = std::make_unique<pdv::db::Database>(nome, EstacaoNoServidor::Parametros());
            m_conexao->open();
        }
        try {
            return f(*m_conexao);
        } catch (const pdv::db::DbError &e) {
            m_conexao.reset();
            if (e.kind() != pdv::db::DbError::Kind::ConnectionLost || vez > 1)
                throw;
        }
    }
}

void ProgramaNoServidor::ExecutaNoServidor(const QString &sql) const
{
    NaConexao([&](pdv::db::Database &db) {
        db.executeImmediate(sql);
        return 0;
    });
}

QString ProgramaNoServidor::TextoNoServidor(const QString &sql) const
{
    return NaConexao([&](pdv::db::Database &db) {
        pdv::db::Transaction tr(&db);
        pdv::db::Query q(&db, &tr);
        q.setSQL(sql);
        q.open();
        const QString texto = q.isEmpty() || q.field(0).isNull() ? QString() : q.field(0).asString();
        q.close();
        tr.commit();
        return texto;
    });
}

QString ProgramaNoServidor::Sinal() const
{
    // With the variable X, a started station finds the test's path in X_SINAL; the test itself
    // falls back on its own temporary folder.
    const QString herdado = qEnvironmentVariable((QByteArray(m_variavel) + "_SINAL").constData());
    return herdado.isEmpty() ? m_pastaSinal.filePath(QStringLiteral("comecar")) : herdado;
}

bool ProgramaNoServidor::OutraEstacao(QProcess &p, const QString &teste)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(m_variavel), nome);
    env.insert(QString::fromLatin1(m_variavel) + QStringLiteral("_SINAL"), Sinal());
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    m_outras << &p;
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + teste});
    if (!p.waitForStarted())
        return false;
    QByteArray saida;
    // peek leaves the bytes in the buffer, so FimDaOutra can still return the output from its
    // start. The 60 s count anew for each wait, not for the whole start.
    while (!saida.contains("PRONTA") && p.state() != QProcess::NotRunning && p.waitForReadyRead(60000))
        saida = p.peek(p.bytesAvailable());
    return saida.contains("PRONTA");
}

void ProgramaNoServidor::EsperaSinal() const
{
    std::fputs("PRONTA\n", stdout);
    // Into a pipe stdout is fully buffered: without the flush the test would not see the word
    // while this side waits.
    std::fflush(stdout);
    const QString sinal = Sinal();
    for (int i = 0; i < 60000 && !QFile::exists(sinal); ++i)
        QThread::msleep(1);
}

void ProgramaNoServidor::DaSinal() const
{
    QFile(Sinal()).open(QIODevice::WriteOnly);
}

QString ProgramaNoServidor::FimDaOutra(QProcess &p, int ms) const
{
    p.waitForFinished(ms);
    return QString::fromLocal8Bit(p.readAll());
}

void ProgramaNoServidor::Marca(const QString &nome) const
{
    QFile(Sinal() + QLatin1Char('.') + nome).open(QIODevice::WriteOnly);
}

bool ProgramaNoServidor::Espera(const QString &nome) const
{
    const QString arquivo = Sinal() + QLatin1Char('.') + nome;
    QElapsedTimer relogio;
    relogio.start();
    while (!QFile::exists(arquivo) && relogio.elapsed() < 180000) {
        bool algumaRodando = false;
        for (const QPointer<QProcess> &p : m_outras)
            if (p && p->state() != QProcess::NotRunning) {
                algumaRodando = true;
                p->waitForReadyRead(1);
            }
        if (!m_outras.isEmpty() && !algumaRodando)
            break;
        if (m_outras.isEmpty())
            QThread::msleep(1);
    }
    // Asked once more, since the mark may have come just before the last station ended or the time
    // ran out.
    return QFile::exists(arquivo);
}
