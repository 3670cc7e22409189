#pragma once
// Where the PIX tests leave what they generate, for a person or another tool
// to look at: <build>/test-output.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

inline QString PixTestOutputDir()
{
    QString dir = qEnvironmentVariable("PDV_TEST_OUTPUT_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../../test-output");
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}
