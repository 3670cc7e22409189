// pdv-dbtool create <database-file> <script-folder>...
// Makes a new database from the schema (and demo) scripts.
#include <cstdio>
#include <QCoreApplication>
#include <QStringList>

#include "platform/db/DbError.h"
#include "platform/db/Engine.h"
#include "platform/db/Script.h"

#include <QFileInfo>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4 || args[1] != QLatin1String("create")) {
        std::fprintf(stderr, "uso: pdv-dbtool create <arquivo.fdb> <pasta-de-scripts>...\n");
        return 2;
    }
    // The locks of the folder the database is made in, as the program of that
    // data folder keeps them.
    const QString semTravas = pdv::db::useLockFolder(pdv::db::lockFolderOf(QFileInfo(args[2]).absolutePath()));
    if (!semTravas.isEmpty()) {
        std::fprintf(stderr, "Erro ao criar o banco de dados %s:\n%s\n", qPrintable(args[2]), qPrintable(semTravas));
        return 1;
    }
    try {
        pdv::db::createDatabaseFromScripts(args[2], args.mid(3));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Erro ao criar o banco de dados %s:\n%s\n", qPrintable(args[2]), e.what());
        return 1;
    }
    std::printf("Banco de dados criado: %s\n", qPrintable(args[2]));
    return 0;
}
