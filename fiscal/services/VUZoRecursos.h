#pragma once
// Raw-data resources built into the program, looked up by name (letter case
// ignored). "VUZoNFeServicos" is the tax authorities' service-URL table.

#include <QByteArray>
#include <QString>

// The bytes of the resource; empty for an unknown name.
QByteArray RecursoInterno(const QString &Nome);
