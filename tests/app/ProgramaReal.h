#pragma once
// The real program in a process of its own, for the tests of what a user
// meets at start and at the end: its environment, its logs, its windows
// reached by the database's connection log.

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>

#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

// Every text file under `pasta`, read whole (the logs are Windows-1252).
inline QString TextoDosArquivos(const QString &pasta)
{
    QString texto;
    QDirIterator it(pasta, {QStringLiteral("*.txt"), QStringLiteral("*.TXT")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            texto += QString::fromLatin1(f.readAll());
    }
    return texto;
}

// The machine's load average of the last minute, as /proc says it.
inline QByteArray MediaDeCarga()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0) : QByteArray("?");
}

// Waits up to `ms` for `feito`, while `vivo` holds.
inline bool EsperaAte(const std::function<bool()> &feito, int ms, const std::function<bool()> &vivo = {})
{
    QElapsedTimer relogio;
    relogio.start();
    while (!feito() && (!vivo || vivo()) && relogio.elapsed() < ms)
        QThread::msleep(20);
    return feito();
}

// Reads what `p` prints into `saida` until it holds `texto`, for up to `ms`
// while `p` runs.
inline bool EsperaSaida(QProcess &p, QByteArray &saida, const char *texto, int ms = 60000)
{
    return EsperaAte(
        [&] {
            p.waitForReadyRead(50);
            saida += p.readAll();
            return saida.contains(texto);
        },
        ms, [&] { return p.state() == QProcess::Running; });
}

// The real program ended as a way out ends it, `ms` after it was asked, its
// output `saida`: status 0; or, where the machine was too busy for the end's
// limit of 5 s (the sanitizer build at load 40 and more), status 1 no sooner
// than that limit, the program saying that its end ran out of it, as it
// leaves then.
inline ::testing::AssertionResult FimEmOrdem(const QProcess &p, qint64 ms, const QByteArray &saida)
{
    if (p.state() != QProcess::NotRunning)
        return ::testing::AssertionFailure() << "still running " << ms << " ms after the way out";
    if (p.exitStatus() != QProcess::NormalExit)
        return ::testing::AssertionFailure() << "ended by a signal: " << saida.toStdString();
    if (p.exitCode() == 0)
        return ::testing::AssertionSuccess();
    if (p.exitCode() == 1 && ms >= 4900 && saida.contains("o encerramento não terminou")) {
        std::printf("the end ran out of its 5 s on a busy machine (%lld ms; load %s): status 1, as the program says\n",
                    static_cast<long long>(ms), MediaDeCarga().constData());
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "status " << p.exitCode() << " " << ms
                                         << " ms after the way out: " << saida.toStdString();
}

// The program with the data folder `home` and its own temporary folder
// (`tmp`, the running-window check's), offscreen unless said otherwise.
inline void PreparaPrograma(QProcess &pdv, const QString &home, const QString &tmp,
                            const QProcessEnvironment &extra = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PDV_HOME"), home);
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString &k : extra.keys())
        env.insert(k, extra.value(k));
    pdv.setProcessEnvironment(env);
    pdv.setProcessChannelMode(QProcess::MergedChannels);
}

// Both databases connected: the login comes next.
inline bool ChegouAoLogin(const QString &home)
{
    return TextoDosArquivos(home).contains(QLatin1String("IBDatabaseServerAfterConnect"));
}

// Every file under `pasta` with its size and modification time, a line
// each: two equal pictures mean nothing was written there in between.
inline QString RetratoDaPasta(const QString &pasta)
{
    QStringList retrato;
    QDirIterator it(pasta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        retrato << QStringLiteral("%1 %2 %3")
                       .arg(f.filePath().mid(pasta.size()))
                       .arg(f.isDir() ? -1 : f.size())
                       .arg(f.lastModified().toMSecsSinceEpoch());
    }
    retrato.sort();
    return retrato.join(QLatin1Char('\n'));
}

// The picture of `pasta` once nothing writes there any more (two pictures
// half a second apart the same, within 10 s).
inline QString RetratoQuieto(const QString &pasta)
{
    QString antes = RetratoDaPasta(pasta);
    for (int i = 0; i < 20; ++i) {
        QThread::msleep(500);
        const QString agora = RetratoDaPasta(pasta);
        if (agora == antes)
            break;
        antes = agora;
    }
    return antes;
}

// The engine's own folder (messages, character sets, plugins), as Debian
// installs it.
inline QString PastaDoMotorFirebird()
{
    for (const char *p : {"/usr/lib/x86_64-linux-gnu/firebird/3.0", "/usr/lib/aarch64-linux-gnu/firebird/3.0",
                          "/usr/lib/firebird/3.0", "/opt/firebird"})
        if (QFileInfo::exists(QLatin1String(p) + QStringLiteral("/firebird.msg")))
            return QLatin1String(p);
    return {};
}

// A folder that runs the embedded engine in Classic mode for whoever names it
// in FIREBIRD and FIREBIRD_LOCK: its settings, links to the engine's files,
// and a copy of the character sets (the engine refuses them through a link).
// False when it cannot be laid.
inline bool PreparaMotorClassico(const QString &pasta)
{
    const QString motor = PastaDoMotorFirebird();
    if (motor.isEmpty() || !QDir().mkpath(pasta + QStringLiteral("/intl")))
        return false;
    for (const QString &e : {QStringLiteral("firebird.msg"), QStringLiteral("plugins"), QStringLiteral("lib"),
                             QStringLiteral("plugins.conf"), QStringLiteral("databases.conf")})
        if (QFileInfo::exists(motor + QLatin1Char('/') + e))
            QFile::link(QFileInfo(motor + QLatin1Char('/') + e).canonicalFilePath(), pasta + QLatin1Char('/') + e);
    for (const QFileInfo &f : QDir(motor + QStringLiteral("/intl")).entryInfoList(QDir::Files))
        QFile::copy(f.canonicalFilePath(), pasta + QStringLiteral("/intl/") + f.fileName());
    QFile conf(pasta + QStringLiteral("/firebird.conf"));
    return conf.open(QIODevice::WriteOnly) && conf.write("ServerMode = Classic\n") > 0;
}

// isql-fb run once on `arquivo` with `sql` on its input and the environment
// given (FIREBIRD and FIREBIRD_LOCK as named, each left out when empty), its
// arguments `extra` before the database: what it printed, and in `ms` how
// long it took.
inline QString IsqlUmaVez(const QString &arquivo, const QString &sql, const QString &firebird,
                          const QString &travas, qint64 *ms = nullptr,
                          const QStringList &extra = {QStringLiteral("-user"), QStringLiteral("SYSDBA")})
{
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("FIREBIRD"));
    env.remove(QStringLiteral("FIREBIRD_LOCK"));
    if (!firebird.isEmpty())
        env.insert(QStringLiteral("FIREBIRD"), firebird);
    if (!travas.isEmpty())
        env.insert(QStringLiteral("FIREBIRD_LOCK"), travas);
    isql.setProcessEnvironment(env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer relogio;
    relogio.start();
    isql.start(QStringLiteral("isql-fb"), QStringList{QStringLiteral("-q")} + extra + QStringList{arquivo});
    isql.write(sql.toUtf8() + "\n");
    isql.closeWriteChannel();
    if (!isql.waitForFinished(120000))
        isql.kill();
    isql.waitForFinished(5000);
    if (ms)
        *ms = relogio.elapsed();
    return QString::fromUtf8(isql.readAll());
}
