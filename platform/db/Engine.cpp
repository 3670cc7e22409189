#include "platform/db/Engine.h"

#include "platform/db/FbApi.h"

#include <QDir>
#include <QFileInfo>

#include <stdlib.h>

namespace pdv::db {

namespace {

int recusaDesligarPorSinal(const int reason, const int, void *)
{
    return reason == fb_shutrsn_signal ? 1 : 0;
}

} // namespace

void keepEngineOnSignals()
{
    static const bool registrado = [] {
        ISC_STATUS_ARRAY st{};
        fb_shutdown_callback(st, recusaDesligarPorSinal, fb_shut_confirmation, nullptr);
        return st[1] == 0;
    }();
    (void)registrado;
}

QString useLockFolder(const QString &folder)
{
    const QString absoluto = QFileInfo(folder).absoluteFilePath();
    if (!QDir().mkpath(absoluto) || !QFileInfo(absoluto).isWritable())
        return QStringLiteral("pasta de travas do Firebird inacessível: %1").arg(absoluto);
    if (::setenv("FIREBIRD_LOCK", QFile::encodeName(absoluto).constData(), 1) != 0)
        return QStringLiteral("FIREBIRD_LOCK não pôde ser definido");
    return {};
}

bool shutdownEngine(unsigned timeoutMs) noexcept
{
    // With a time-out the engine shuts down in a thread of its own, and the
    // call returns when the time is up even if that thread hangs.
    return fb_shutdown(timeoutMs, fb_shutrsn_exit_called) == 0;
}

}
