/*
 * Builds an empty main window of 1024 by 768, left hidden; without a parent, the caller owns it.
 */
#include "platform/ui/MainWindowSkeleton.h"

#include "platform/ui/ExceptionGuard.h"

QMainWindow *createMainWindowSkeleton(QWidget *parent)
{
    auto *window = new QMainWindow(parent);
    window->setObjectName(QStringLiteral("FrmPrincipal"));
    window->setWindowTitle(PdvApplication::title());
    window->resize(1024, 768);
    return window;
}
