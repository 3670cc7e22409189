// The pdv program: the application object with its exception guard, then the
// start-up sequence (running window, modules, main window, databases, login,
// company choice, schema commands) and the message loop.

#include "app/Programa.h"
#include "core/startup/Inicio.h"
#include "platform/paths/AppPaths.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/QtTranslations.h"

#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    PdvApplication app(argc, argv);
    // Closing the login or a message box must not end the run by itself:
    // the main window's close and "&Sair" do.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own buttons, menus and dialogs in Portuguese.
    QString pastaTraducoes;
    if (!pdv::ui::installQtTranslations(&pastaTraducoes))
        std::fprintf(stderr, "pdv: traduções do Qt não encontradas em %s (pacote qt6-translations-l10n)\n",
                     qPrintable(pastaTraducoes));

    // The INI files and the operation log are found in the current folder:
    // the program folder, which is the data root.
    const QString programFolder = AppPaths::programFolder();
    if (!QDir::setCurrent(programFolder))
        std::fprintf(stderr, "pdv: pasta de dados inacessível: %s\n", qPrintable(programFolder));

    InstalaPrograma();
    const int resultado = ExecutaPrograma();
    DesinstalaPrograma();
    return resultado;
}
