/*
 * Creates the main window skeleton, shows it and checks that Qt lists this same object among its
 * top-level widgets, visible and with the application's title.
 */
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/MainWindowSkeleton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>

#include <memory>

TEST(MainWindow, ShowsAsTopLevelWindowNamedFrmPrincipalWithTheApplicationTitle)
{
    std::unique_ptr<QMainWindow> window(createMainWindowSkeleton());
    window->show();

    QWidget *found = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "FrmPrincipal")
            found = widget;
    }
    // Stops the test here when nothing matched, before found is dereferenced.
    ASSERT_EQ(found, window.get());
    EXPECT_TRUE(found->isVisible());
    EXPECT_EQ(found->windowTitle(), "PDV-NFCE ZelkorSoft");
    EXPECT_EQ(PdvApplication::title(), "PDV-NFCE ZelkorSoft");
}
