#pragma once
// The main window as it stands until the start-up sequence fills it:
// an empty QMainWindow with the name and caption the rest of the program
// and the single-instance check look for.

#include <QMainWindow>

// objectName "FrmPrincipal", caption PdvApplication::title().
QMainWindow *createMainWindowSkeleton(QWidget *parent = nullptr);
