// The pdv program: the application object with its exception guard, then the
// start-up sequence (running window, modules, main window, databases, login,
// company choice, schema commands) and the message loop.

#include "app/Programa.h"
#include "core/startup/Inicio.h"
#include "platform/db/Engine.h"
#include "platform/paths/AppPaths.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/QtTranslations.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

// exit() for the whole process: the program exports this one (see
// CMakeLists.txt), so the libraries it loads call it instead of the C
// library's. Qt's X11 layer calls exit(1) when the connection to the display
// breaks, and the C library's exit() runs the exit handlers, the database
// engine's among them, with the database still attached: the engine then
// spins for ever holding the lock folder that every program of the data
// folder waits for. During the run the end comes first, as a signal brings
// it (EncerraPorExit); elsewhere the C library's exit() follows.
extern "C" void exit(int status) noexcept
{
    EncerraPorExit(status);
    using Exit = void (*)(int);
    const auto daBiblioteca = reinterpret_cast<Exit>(::dlsym(RTLD_NEXT, "exit"));
    if (daBiblioteca)
        daBiblioteca(status);
    std::_Exit(status);
}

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
    // The embedded engine's locks in the data folder, before anything reaches
    // the engine: a program of another data folder never waits on this one.
    const QString semTravas = pdv::db::useLockFolder(pdv::db::lockFolderOf(programFolder));
    if (!semTravas.isEmpty())
        std::fprintf(stderr, "pdv: %s\n", qPrintable(semTravas));

    InstalaPrograma();
    const int resultado = ExecutaPrograma();
    DesinstalaPrograma();
    TerminaPrograma(resultado);
}
