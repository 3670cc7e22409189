/*
 * Loads Qt's Brazilian Portuguese catalogue into a translator and installs it on the application
 * object, which must already exist.
 */
#include "platform/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace pdv::ui {

bool installQtTranslations(QString *folder)
{
    // Handed out before any early return, so the caller knows the folder even on failure.
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (folder)
        *folder = dir;
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    // Owned by the application, which keeps it for the whole run.
    auto *translator = new QTranslator(app);
    // Tries qtbase_pt_BR.qm first, then less specific names such as qtbase_pt.qm.
    if (!translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                          dir)) {
        // Otherwise the unused translator would stay with its parent until exit.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}
