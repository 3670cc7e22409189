#include "platform/db/Engine.h"

#include "platform/db/Database.h"
#include "platform/db/FbApi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <stdlib.h>

namespace pdv::db {

namespace {

int recusaDesligarPorSinal(const int reason, const int, void *)
{
    return reason == fb_shutrsn_signal ? 1 : 0;
}

// The process's lock folder no longer changes: set by a tool or a test, or
// by the first database the program named.
bool g_fixada = false;
QString g_pasta;

// A FIREBIRD inherited from a shell that followed an earlier README points
// at a lock folder, which holds no engine files any more: the engine would
// find neither its messages nor its character sets there.
void descartaFirebirdDeTravas()
{
    const QString firebird = qEnvironmentVariable("FIREBIRD");
    if (firebird.isEmpty())
        return;
    if (QFileInfo(QDir::cleanPath(firebird)).fileName() == QLatin1String(LockFolderName))
        ::unsetenv("FIREBIRD");
}

QString usaPasta(const QString &folder, QString *warning)
{
    const QString absoluto = QFileInfo(folder).absoluteFilePath();
    if (!QDir().mkpath(absoluto) || !QFileInfo(absoluto).isWritable())
        return QStringLiteral("pasta de travas do Firebird inacessível: %1").arg(absoluto);
    const QString sobras = tidyLockFolder(absoluto);
    if (!sobras.isEmpty() && warning)
        *warning = sobras;
    descartaFirebirdDeTravas();
    if (::setenv("FIREBIRD_LOCK", QFile::encodeName(absoluto).constData(), 1) != 0)
        return QStringLiteral("FIREBIRD_LOCK não pôde ser definido");
    g_pasta = absoluto;
    return {};
}

} // namespace

QString tidyLockFolder(const QString &folder)
{
    QStringList falhas;
    auto remove = [&](const QFileInfo &e) {
        const bool feito = e.isDir() && !e.isSymLink() ? QDir(e.absoluteFilePath()).removeRecursively()
                                                       : QFile::remove(e.absoluteFilePath());
        if (!feito)
            falhas << e.absoluteFilePath();
    };
    // The settings, the links to the engine's folder, its character-set
    // folder of copies, and a settings file a process left half made
    // (".name.pid"). The engine itself keeps only plain files here.
    static const QRegularExpression metade(QStringLiteral("^\\..+\\.[0-9]+$"));
    const QFileInfoList entradas =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entradas) {
        const QString nome = e.fileName();
        if (e.isSymLink() || nome == QLatin1String("firebird.conf") || nome == QLatin1String("intl") ||
            metade.match(nome).hasMatch())
            remove(e);
    }
    if (falhas.isEmpty())
        return {};
    return QStringLiteral("configurações antigas do Firebird não puderam ser removidas: %1")
        .arg(falhas.join(QStringLiteral(", ")));
}

void keepEngineOnSignals()
{
    static const bool registrado = [] {
        ISC_STATUS_ARRAY st{};
        fb_shutdown_callback(st, recusaDesligarPorSinal, fb_shut_confirmation, nullptr);
        return st[1] == 0;
    }();
    (void)registrado;
}

QString useLockFolder(const QString &folder, QString *warning)
{
    const QString erro = usaPasta(folder, warning);
    if (erro.isEmpty())
        g_fixada = true;
    return erro;
}

QString useDefaultLockFolder(const QString &folder, QString *warning)
{
    return g_fixada ? QString() : usaPasta(folder, warning);
}

QString useLockFolderOfDatabase(const QString &databaseFile, QString *warning)
{
    if (g_fixada || databaseFile.trimmed().isEmpty() || isServerName(databaseFile))
        return {};
    // The folder as every process names it, whatever link led here.
    const QFileInfo arquivo(databaseFile.trimmed());
    QString pasta = QFileInfo(arquivo.absolutePath()).canonicalFilePath();
    if (pasta.isEmpty())
        pasta = arquivo.absolutePath();
    return useLockFolder(lockFolderOf(pasta), warning);
}

QString currentLockFolder()
{
    return g_pasta;
}

bool shutdownEngine(unsigned timeoutMs) noexcept
{
    // With a time-out the engine shuts down in a thread of its own, and the
    // call returns when the time is up even if that thread hangs.
    return fb_shutdown(timeoutMs, fb_shutrsn_exit_called) == 0;
}

}
