/*
 * Writes errors with fixed times into temporary folders and compares the resulting log files byte
 * by byte. ErrorLog names a file after the time of its first error, heads it with a version line
 * and adds a block closed by ### for each error. Later errors go to the same file until the day or
 * the folder changes.
 */
#include "platform/ui/ErrorLog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// An unreadable file gives an empty array, so a missing log fails the comparison that follows.
QByteArray readAll(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Single-digit parts check the zero padding: 07:01:02 becomes 070102 in the file name.
const QDateTime kMorning(QDate(2026, 12, 10), QTime(7, 1, 2));

} // namespace

TEST(ErrorLog, FirstErrorStartsFileWithVersionLineAndThreeLineBlock)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/temp/Log"; // not there yet
    ErrorLog log(folder);

    ASSERT_TRUE(log.write("Vendas", "Falha ao gravar", kMorning));

    EXPECT_EQ(log.currentFile(), folder + "/LogErro_10122026070102.txt");
    EXPECT_EQ(readAll(log.currentFile()),
              QByteArray("Vers\xE3o: 5273\r\n"
                         "10/12/2026 07:01:02 Vendas\r\n"
                         "Falha ao gravar\r\n"
                         "###\r\n"));
}

TEST(ErrorLog, SameDayAppendsWithoutVersionLineNextDayStartsNewFile)
{
    QTemporaryDir dir;
    ErrorLog log(dir.path());
    ASSERT_TRUE(log.write("A", "um", kMorning));
    const QString first = log.currentFile();

    ASSERT_TRUE(log.write("B", "dois", kMorning.addSecs(3600)));
    EXPECT_EQ(log.currentFile(), first);
    EXPECT_EQ(readAll(first).count("Vers\xE3o"), 1);
    EXPECT_EQ(readAll(first).count("###\r\n"), 2);

    const QDateTime afterMidnight(QDate(2026, 12, 11), QTime(0, 0, 5));
    ASSERT_TRUE(log.write("C", "tr\u00EAs", afterMidnight));
    EXPECT_EQ(log.currentFile(), dir.path() + "/LogErro_11122026000005.txt");
    EXPECT_TRUE(readAll(log.currentFile()).startsWith("Vers\xE3o: 5273\r\n"));
    // The write after midnight left the earlier day's file alone.
    EXPECT_EQ(readAll(first).count("###\r\n"), 2);
}

TEST(ErrorLog, TextIsWindows1252AndEveryLineBreakIsCrLf)
{
    QTemporaryDir dir;
    ErrorLog log(dir.path());
    // Mixes LF, CR LF and a lone CR; each must become exactly one CR LF.
    ASSERT_TRUE(log.write(QString::fromUtf8("Atenção"), "linha 1\nlinha 2\r\nlinha 3\rfim", kMorning));

    const QByteArray bytes = readAll(log.currentFile());
    EXPECT_TRUE(bytes.contains(" Aten\xE7\xE3o\r\n"));
    EXPECT_TRUE(bytes.contains("linha 1\r\nlinha 2\r\nlinha 3\r\nfim\r\n###\r\n"));
    // Equal counts here and on the next line mean that no LF or CR stands alone.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    EXPECT_EQ(bytes.count('\r'), bytes.count("\r\n"));
}

TEST(ErrorLog, UnwritableFolderReportsFalseWithoutThrowing)
{
    QTemporaryDir dir;
    // A file where the folder should be.
    QFile blocker(dir.path() + "/Log");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    ErrorLog log(dir.path() + "/Log");
    EXPECT_FALSE(log.write("Vendas", "Falha", kMorning));
}

TEST(ErrorLog, ChangingTheFolderStartsANewFile)
{
    QTemporaryDir one, two;
    ErrorLog log(one.path());
    ASSERT_TRUE(log.write("A", "um", kMorning));
    log.setFolder(two.path());
    // Still the same day, so only the change of folder can cause the new file.
    ASSERT_TRUE(log.write("A", "dois", kMorning.addSecs(60)));
    EXPECT_EQ(log.currentFile(), two.path() + "/LogErro_10122026070202.txt");
    EXPECT_TRUE(readAll(log.currentFile()).startsWith("Vers\xE3o: 5273\r\n"));
}
