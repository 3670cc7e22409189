#pragma once
// Windows-style serial port names ("COM1") as they come from the settings,
// mapped onto this machine's device nodes. "COMn" defaults to /dev/ttyS(n-1);
// a name that is already a path ("/dev/ttyUSB0") is used as it stands.

#include <QString>

namespace portas {
// Maps `nome` ("COM3", compared without regard to case) to `dispositivo`;
// an empty device removes the entry (back to the default rule).
void DefinirPorta(const QString &nome, const QString &dispositivo);
void LimparMapa();
// The device node for a port name; empty for an empty name.
QString ResolverPorta(const QString &nome);
}
