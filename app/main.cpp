// The pdv program: application object with its exception guard and the main
// window. The start-up sequence (single-instance check, databases, login)
// comes in front of the window later.

#include "core/FrmAtencao.h"
#include "core/GuardaExcecoes.h"
#include "platform/paths/AppPaths.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/MainWindowSkeleton.h"

#include <QDir>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    PdvApplication app(argc, argv);

    // The INI files and the operation log are found in the current folder,
    // the program folder of the original; here that is the data root.
    const QString programFolder = AppPaths::programFolder();
    if (!QDir::setCurrent(programFolder))
        std::fprintf(stderr, "pdv: pasta de dados inacessível: %s\n", qPrintable(programFolder));

    // Errors that escape a screen go to the daily log and the attention window.
    CriaFrmAtencao();
    InstalaGuardaExcecoes();

    std::unique_ptr<QMainWindow> window(createMainWindowSkeleton());
    window->show();
    return app.exec();
}
