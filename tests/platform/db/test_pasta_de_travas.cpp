// A lock folder an earlier version filled with the engine's settings (its
// Classic mode: a firebird.conf, links to the engine's files, a folder of
// copied character sets, a settings file left half made) keeps only the
// engine's own lock files once tidied; a folder already clean is left as
// it is.

#include "platform/db/Engine.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void Escreve(const QString &caminho, const QByteArray &texto = {})
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << caminho.toStdString();
    f.write(texto);
}

QStringList Entradas(const QString &pasta)
{
    return QDir(pasta).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(PastaDeTravas, ConfiguracoesAntigasRemovidasTravasDoMotorFicam)
{
    QTemporaryDir raiz;
    ASSERT_TRUE(raiz.isValid());
    const QString motor = raiz.filePath(QStringLiteral("motor"));
    const QString travas = raiz.filePath(QStringLiteral("firebird-lock"));
    ASSERT_TRUE(QDir().mkpath(motor + QStringLiteral("/plugins")));
    ASSERT_TRUE(QDir().mkpath(motor + QStringLiteral("/intl")));
    ASSERT_TRUE(QDir().mkpath(travas + QStringLiteral("/intl")));
    Escreve(motor + QStringLiteral("/firebird.msg"), "mensagens");
    Escreve(motor + QStringLiteral("/intl/libfbintl.so"), "biblioteca");

    // What the earlier start laid, and what the engine keeps there itself.
    Escreve(travas + QStringLiteral("/firebird.conf"), "ServerMode = Classic\n");
    Escreve(travas + QStringLiteral("/.firebird.conf.4242"), "ServerMode");
    ASSERT_TRUE(QFile::link(motor + QStringLiteral("/firebird.msg"), travas + QStringLiteral("/firebird.msg")));
    ASSERT_TRUE(QFile::link(motor + QStringLiteral("/plugins"), travas + QStringLiteral("/plugins")));
    ASSERT_TRUE(QFile::link(motor + QStringLiteral("/sumiu"), travas + QStringLiteral("/lib")));
    ASSERT_TRUE(QFile::copy(motor + QStringLiteral("/intl/libfbintl.so"), travas + QStringLiteral("/intl/libfbintl.so")));
    const QStringList doMotor = {QStringLiteral("fb12_monitor_00fe0000"), QStringLiteral("fb_init"),
                                 QStringLiteral("fb_lock_00fe0000"), QStringLiteral("fb_trace_1o1jm8")};
    for (const QString &f : doMotor)
        Escreve(travas + QLatin1Char('/') + f, "travas");

    EXPECT_EQ(pdv::db::tidyLockFolder(travas), QString());
    EXPECT_EQ(Entradas(travas), doMotor);
    // The engine's own files, where the links led, are untouched.
    EXPECT_TRUE(QFile::exists(motor + QStringLiteral("/firebird.msg")));
    EXPECT_TRUE(QFile::exists(motor + QStringLiteral("/intl/libfbintl.so")));

    EXPECT_EQ(pdv::db::tidyLockFolder(travas), QString());
    EXPECT_EQ(Entradas(travas), doMotor);
}
