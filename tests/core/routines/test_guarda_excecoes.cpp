/*
 * Checks that an error reported to the guard reaches both the log file and one attention message
 * with the same text, once InstalaGuardaExcecoes has connected them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/routines/GuardaExcecoes.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/PromptService.h"

TEST(GuardaExcecoes, AnEscapedErrorIsLoggedAndShownInTheAttentionWindow)
{
    QTemporaryDir dir;
    ExceptionGuard::errorLog().setFolder(dir.path());
    ScriptedPromptService prompts;
    InstalaGuardaExcecoes();

    ExceptionGuard::reportError(QStringLiteral("Vendas"), QStringLiteral("Falha ao gravar o item"));

    ASSERT_EQ(prompts.registros().size(), 1);
    EXPECT_EQ(prompts.registros()[0].kind, PromptKind::Atencao);
    EXPECT_EQ(prompts.registros()[0].texto, QStringLiteral("Falha ao gravar o item"));
    QFile log(ExceptionGuard::errorLog().currentFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("Falha ao gravar o item"));

    // The hook and the log folder are process-wide; they are reset so that later tests do not
    // inherit them.
    ExceptionGuard::setMessageHook({});
    ExceptionGuard::errorLog().setFolder(QString());
}
