#pragma once
// Windows paths found in code, INI files and the database ("c:\temp\Log\",
// "C:\PAF_ECF\", "D:\Dados\derereririv.ini") mapped onto this machine.
//
// A path with a drive letter lands under the data root: "C:\temp\Log\x.txt"
// becomes <root>/temp/Log/x.txt (the drive letter is dropped, so C: and D:
// share the root). Existing names are matched without regard to case, as
// Windows does, so "c:\zelkorsoft" finds a folder named "ZelkorSoft".
// ".." never climbs above the root.

#include <QString>

namespace pdv::paths {

// True for "C:\..." / "c:/..." and for UNC names ("\\host\share").
bool isWindowsAbsolute(const QString &path);

// Maps a Windows or relative path to a local path. Relative names are taken
// from `base` (the current folder when empty); paths already local and
// absolute ("/srv/x") stay as they are apart from the case lookup.
QString mapPath(const QString &path, const QString &base = QString());

// The same path with every existing component spelt as on disk (the first
// entry that matches without regard to case); components that do not exist
// are kept as given.
QString resolveCaseInsensitive(const QString &localPath);

// Folder part of a local path with a trailing '/', or empty.
QString folderOf(const QString &localPath);

}
