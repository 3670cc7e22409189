// main() of every test program: Qt widgets on the offscreen platform, so
// screens can be created and driven without a display.

#include <gtest/gtest.h>
#include <QApplication>

#include "tests/support/SanitizerOptions.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/VigiaDoLimite.h"

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const pdv::test::PrivateEngineLocks travas;
    pdv::test::VigiaDoLimite();
    return RUN_ALL_TESTS();
}
