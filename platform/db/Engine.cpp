#include "platform/db/Engine.h"

#include "platform/db/Database.h"
#include "platform/db/FbApi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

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

constexpr const char *kConfiguracao = "firebird.conf";
const QByteArray kTextoConfiguracao =
    "# The embedded Firebird engine of the PDV and of the tools that open this\n"
    "# folder's database: FIREBIRD and FIREBIRD_LOCK both name this folder.\n"
    "# Classic: every process of the lock folder opens the database file, its\n"
    "# locks coordinated here. Written again at each start.\n"
    "ServerMode = Classic\n";

// The engine's own folder (messages, character sets, plugins): the one the
// environment names, or the one beside the client library.
QString pastaDoMotor()
{
    QStringList candidatas;
    const QString doAmbiente = qEnvironmentVariable("FIREBIRD");
    if (!doAmbiente.isEmpty())
        candidatas << doAmbiente;
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&Firebird::fb_get_master_interface), &info) && info.dli_fname) {
        const QString biblioteca = QFileInfo(QFile::decodeName(info.dli_fname)).canonicalPath();
        candidatas << biblioteca + QStringLiteral("/firebird/3.0") << biblioteca + QStringLiteral("/firebird");
    }
    candidatas << QStringLiteral("/opt/firebird") << QStringLiteral("/usr/lib/firebird/3.0")
               << QStringLiteral("/usr/local/firebird");
    // The folder that really holds the plugins: a folder of these settings
    // (FIREBIRD inherited from the parent process) only links to it.
    for (const QString &c : candidatas) {
        const QString plugins = QFileInfo(c + QStringLiteral("/plugins")).canonicalFilePath();
        const QString raiz = plugins.isEmpty() ? QString() : QFileInfo(plugins).path();
        if (!raiz.isEmpty() && QFileInfo::exists(raiz + QStringLiteral("/firebird.msg")))
            return raiz;
    }
    return {};
}

// `caminho` made to hold `conteudo` or to link to `alvo` by a rename, so
// that a process reading the folder meanwhile sees the old entry or the new.
bool troca(const QString &caminho, const std::function<bool(const QByteArray &)> &cria)
{
    const QByteArray destino = QFile::encodeName(caminho);
    const QByteArray temporario = QFile::encodeName(QFileInfo(caminho).path() + QStringLiteral("/.") +
                                                    QFileInfo(caminho).fileName() + QLatin1Char('.') +
                                                    QString::number(::getpid()));
    ::unlink(temporario.constData());
    if (!cria(temporario))
        return false;
    if (::rename(temporario.constData(), destino.constData()) != 0) {
        ::unlink(temporario.constData());
        return false;
    }
    return true;
}

// The same file: `a` a hard link to `b`, or a copy of it as it stands.
bool mesmoArquivo(const QString &a, const QString &b)
{
    struct stat sa {}, sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) ||
           (sa.st_size == sb.st_size && sa.st_mtim.tv_sec == sb.st_mtim.tv_sec);
}

// Each entry of the folder `origem` in `destino`, a link to it. The engine
// refuses a character-set library it reached through a symbolic link: those
// are hard links, or copies across disks keeping the library's modification
// time (a later start then finds the copy current).
QString ligaEntradas(const QString &origem, const QString &destino, bool bibliotecasReais)
{
    const QFileInfoList entradas =
        QDir(origem).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &e : entradas) {
        if (e.fileName() == QLatin1String(kConfiguracao) || e.fileName().startsWith(QLatin1Char('.')))
            continue;
        const QString alvo = e.canonicalFilePath();
        if (alvo.isEmpty())
            continue;
        const QString link = destino + QLatin1Char('/') + e.fileName();
        const QFileInfo atual(link);
        const QByteArray a = QFile::encodeName(alvo);
        if (e.fileName() == QLatin1String("intl") && e.isDir()) {
            if (atual.isSymLink())
                ::unlink(QFile::encodeName(link).constData());
            if (!QDir().mkpath(link))
                return QStringLiteral("pasta %1 não pôde ser criada").arg(link);
            const QString erro = ligaEntradas(alvo, link, true);
            if (!erro.isEmpty())
                return erro;
            continue;
        }
        if (bibliotecasReais && e.fileName().endsWith(QLatin1String(".so"))) {
            if (!atual.isSymLink() && mesmoArquivo(link, alvo))
                continue;
            const bool feito = troca(link, [&](const QByteArray &t) {
                if (::link(a.constData(), t.constData()) == 0)
                    return true;
                const QString copia = QFile::decodeName(t);
                return QFile::copy(alvo, copia) &&
                       QFile(copia).setFileTime(QFileInfo(alvo).lastModified(), QFileDevice::FileModificationTime);
            });
            if (!feito)
                return QStringLiteral("%1 não pôde ser copiado para %2").arg(alvo, link);
            continue;
        }
        if (atual.isSymLink() && atual.symLinkTarget() == alvo)
            continue;
        if (atual.exists() && !atual.isSymLink())
            return QStringLiteral("%1 não é um link para %2").arg(link, alvo);
        if (!troca(link, [&](const QByteArray &t) { return ::symlink(a.constData(), t.constData()) == 0; }))
            return QStringLiteral("link %1 não pôde ser criado").arg(link);
    }
    return {};
}

// Lays the settings in `pasta`: an empty text when done.
QString preparaConfiguracao(const QString &pasta)
{
    const QString motor = pastaDoMotor();
    if (motor.isEmpty())
        return QStringLiteral("pasta do Firebird (firebird.msg, plugins) não encontrada");
    const QString erro = ligaEntradas(motor, pasta, false);
    if (!erro.isEmpty())
        return erro;
    const QString conf = pasta + QLatin1Char('/') + QLatin1String(kConfiguracao);
    QFile atual(conf);
    if (atual.open(QIODevice::ReadOnly) && atual.readAll() == kTextoConfiguracao)
        return {};
    atual.close();
    const bool escrito = troca(conf, [](const QByteArray &t) {
        QFile f(QFile::decodeName(t));
        return f.open(QIODevice::WriteOnly) && f.write(kTextoConfiguracao) == kTextoConfiguracao.size() &&
               f.flush();
    });
    return escrito ? QString() : QStringLiteral("%1 não pôde ser gravado").arg(conf);
}

QString usaPasta(const QString &folder, QString *warning)
{
    const QString absoluto = QFileInfo(folder).absoluteFilePath();
    if (!QDir().mkpath(absoluto) || !QFileInfo(absoluto).isWritable())
        return QStringLiteral("pasta de travas do Firebird inacessível: %1").arg(absoluto);
    const QString semConfiguracao = preparaConfiguracao(absoluto);
    if (semConfiguracao.isEmpty()) {
        if (::setenv("FIREBIRD", QFile::encodeName(absoluto).constData(), 1) != 0)
            return QStringLiteral("FIREBIRD não pôde ser definido");
    } else if (warning) {
        *warning = semConfiguracao + QStringLiteral("; o banco de dados não poderá ser aberto por outro programa "
                                                    "ao mesmo tempo");
    }
    if (::setenv("FIREBIRD_LOCK", QFile::encodeName(absoluto).constData(), 1) != 0)
        return QStringLiteral("FIREBIRD_LOCK não pôde ser definido");
    g_pasta = absoluto;
    return {};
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
