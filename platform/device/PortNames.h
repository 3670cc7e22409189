#pragma once
// Windows-style serial port names ("COM1") as they come from the settings,
// mapped onto this machine's device nodes. The station's settings name the
// node of each port (section [PortasSeriais], "COM3=/dev/ttyUSB0"); without
// an entry "COMn" is /dev/ttyS(n-1). A name that is already a path
// ("/dev/serial/by-id/...") is used as it stands.

#include <QString>

namespace portas {
// Maps `nome` ("COM3", compared without regard to case) to `dispositivo`;
// an empty device removes the entry (back to the default rule).
void DefinirPorta(const QString &nome, const QString &dispositivo);
void LimparMapa();
// Replaces the map with the [PortasSeriais] section of an INI file (none
// when the file or the section is missing).
void CarregarMapa(const QString &arquivoIni);
// The device node for a port name; empty for an empty name.
QString ResolverPorta(const QString &nome);
}
