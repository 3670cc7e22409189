/*
 * Checks how the folders of AppPaths follow the PDV_HOME environment variable. Each test sets its
 * value through a PdvHome object and reads the paths while that object lives; its destructor
 * restores the variable, so no value leaks into the next test.
 */
#include "platform/paths/AppPaths.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {

// Sets PDV_HOME for one test and puts the old value back.
class PdvHome {
public:
    explicit PdvHome(const QByteArray &value)
        : m_had(qEnvironmentVariableIsSet("PDV_HOME")), m_old(qgetenv("PDV_HOME"))
    {
        // Null means unset; an empty but non-null array would set the variable to an empty text.
        if (value.isNull())
            qunsetenv("PDV_HOME");
        else
            qputenv("PDV_HOME", value);
    }
    ~PdvHome()
    {
        if (m_had)
            qputenv("PDV_HOME", m_old);
        else
            qunsetenv("PDV_HOME");
    }

private:
    bool m_had;
    QByteArray m_old;
};

} // namespace

TEST(AppPaths, DataRootComesFromPdvHome)
{
    QTemporaryDir dir;
    // The added slash must not survive: /tmp/x/ has to give /tmp/x.
    PdvHome home(dir.path().toUtf8() + "/");
    EXPECT_EQ(AppPaths::dataRoot(), QDir::cleanPath(dir.path()));
    EXPECT_EQ(AppPaths::programFolder(), AppPaths::dataRoot());
    EXPECT_EQ(AppPaths::errorLogFolder(), QDir::cleanPath(dir.path()) + "/temp/Log");
}

TEST(AppPaths, RelativePdvHomeIsTakenFromTheCurrentFolder)
{
    PdvHome home("dados");
    EXPECT_EQ(AppPaths::dataRoot(), QDir::current().absoluteFilePath("dados"));
}

TEST(AppPaths, WithoutPdvHomeTheExecutablesFolderIsTheDataRoot)
{
    // A value of blanks only must count as no value.
    for (const QByteArray &unset : {QByteArray(), QByteArray("  ")}) {
        PdvHome home(unset);
        EXPECT_EQ(AppPaths::dataRoot(), QCoreApplication::applicationDirPath());
    }
}
