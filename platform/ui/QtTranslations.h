#pragma once
// Qt's own texts (standard buttons, context menus, file and input dialogs)
// in Brazilian Portuguese, from the translations the system ships
// (Debian package qt6-translations-l10n).

#include <QString>

namespace pdv::ui {

// Installs the pt_BR translator of Qt's own texts on the running
// application. False when the translation files are not installed (Qt then
// speaks English); the folder looked in is given in `folder`.
bool installQtTranslations(QString *folder = nullptr);

}
