// Makes the databases the tests copy, before the tests run in parallel.
#include <cstdio>
#include <QCoreApplication>

#include "tests/support/SanitizerOptions.h"
#include "tests/support/TestDatabase.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const pdv::test::PrivateEngineLocks travas;
    try {
        std::printf("%s\n", qPrintable(pdv::test::templateDatabase(false)));
        std::printf("%s\n", qPrintable(pdv::test::templateDatabase(true)));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
