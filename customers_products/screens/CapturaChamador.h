#pragma once
// Writing a look-up's capture into the screen that opened it: its controls
// found by objectName, its properties and slots by name. A control the
// caller does not have is skipped.
#include <QString>
#include <QVariant>

class QObject;

namespace captura {

// Text into a line edit, label, memo or (the equal item of) a combo box.
void Escreve(QObject *chamador, const char *controle, const QString &texto);
void Propriedade(QObject *chamador, const char *nome, const QVariant &valor);
void Habilita(QObject *chamador, const char *controle, bool habilitado);
void Foca(QObject *chamador, const char *controle);
// Calls the caller's slot `slot(int)`; false when it has none.
bool Chama(QObject *chamador, const char *slot, int valor);

} // namespace captura
