// gzip streams in memory.

#include "platform/net/Gzip.h"
#include "platform/net/NetError.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

using namespace pdv::net;

TEST(Gzip, RoundTripAndStreamsOfOtherTools)
{
    QByteArray texto;
    for (int i = 0; i < 2000; ++i)
        texto += "<docZip NSU=\"" + QByteArray::number(i) + "\">ção</docZip>";
    const QByteArray z = gzipCompress(texto);
    EXPECT_TRUE(z.startsWith("\x1f\x8b"));
    EXPECT_LT(z.size(), texto.size() / 4);
    EXPECT_EQ(gzipDecompress(z), texto);
    EXPECT_EQ(gzipDecompress(gzipCompress(QByteArray())), QByteArray());

    // zlib streams (Qt's qCompress without its size prefix) are read too.
    EXPECT_EQ(gzipDecompress(qCompress(texto).mid(4)), texto);

    // What the gzip tool writes.
    QTemporaryDir dir;
    QProcess gz;
    gz.start(QStringLiteral("gzip"), {QStringLiteral("-c")});
    ASSERT_TRUE(gz.waitForStarted());
    gz.write(texto);
    gz.closeWriteChannel();
    ASSERT_TRUE(gz.waitForFinished());
    EXPECT_EQ(gzipDecompress(gz.readAllStandardOutput()), texto);
}

TEST(Gzip, BrokenStreamsRaiseInsteadOfGivingPartOfTheText)
{
    const QByteArray z = gzipCompress(QByteArray(5000, 'a') + "fim");
    for (const QByteArray &ruim : {QByteArray("texto comum"), z.left(z.size() / 2), QByteArray(),
                                   QByteArray(z).replace(12, 4, "XXXX")}) {
        try {
            gzipDecompress(ruim);
            ADD_FAILURE() << ruim.toHex().left(40).toStdString();
        } catch (const NetError &e) {
            EXPECT_EQ(e.kind(), NetError::Kind::Zip);
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Dados compactados inválidos"))) << e.message().toStdString();
        }
    }
}
