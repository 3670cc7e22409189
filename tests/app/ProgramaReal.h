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

#include <functional>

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

// Waits up to `ms` for `feito`, while `vivo` holds.
inline bool EsperaAte(const std::function<bool()> &feito, int ms, const std::function<bool()> &vivo = {})
{
    QElapsedTimer relogio;
    relogio.start();
    while (!feito() && (!vivo || vivo()) && relogio.elapsed() < ms)
        QThread::msleep(20);
    return feito();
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
