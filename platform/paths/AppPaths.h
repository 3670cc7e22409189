#pragma once
// Where the program keeps its data on this machine.
//
// The data root is the folder named by the environment variable PDV_HOME, or
// else the executable's own folder. The INI files live in the program folder,
// which on this platform is the data root; the Windows folders the program
// writes to (c:\temp\Log\ and friends) map onto folders under it.
//
// Header-only on purpose: every layer may ask for these folders without
// linking the path-mapping library.

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

class AppPaths {
public:
    // Absolute, without a trailing separator. A relative PDV_HOME is taken
    // from the current folder.
    static QString dataRoot()
    {
        const QString home = qEnvironmentVariable("PDV_HOME").trimmed();
        if (!home.isEmpty())
            return QDir::cleanPath(QDir(home).absolutePath());
        return executableFolder();
    }

    // The folder of the INI files (VidOdo.ini, Paf_Ecf.ini, derereririv.ini).
    static QString programFolder() { return dataRoot(); }

    // c:\temp\Log\, the folder of the daily error log.
    static QString errorLogFolder() { return dataRoot() + QStringLiteral("/temp/Log"); }

    // Folder of the running executable, found without a QCoreApplication.
    static QString executableFolder()
    {
        const QFileInfo exe(QStringLiteral("/proc/self/exe"));
        const QString target = exe.canonicalFilePath();
        if (target.isEmpty())
            return QDir::currentPath();
        return QFileInfo(target).absolutePath();
    }
};
