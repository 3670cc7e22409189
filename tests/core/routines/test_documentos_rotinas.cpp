/*
 * Checks the CPF and CNPJ rules, their display masks and the state registration check. The first
 * three tests are plain input and output pairs with no state between them. The last one works on
 * two process-wide settings, the error log folder and the installed verifier, and clears both
 * again after counting log files and prompts.
 */
#include "core/routines/untFuncoes.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/PromptService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TEST(Documentos, ValidaCPF)
{
    // Characters other than digits are dropped before the check, so the row with letters around
    // the number passes. For 529982247 the weights 10 to 2 give 295, remainder 9 by 11, so the
    // first digit is 2; the weights 11 to 2 then give 347, remainder 6, so the second is 5.
    // Repeated digits satisfy the same sums and are accepted.
    struct Caso {
        const char *texto;
        bool valido;
    } casos[] = {
        {"529.982.247-25", true}, {"52998224725", true},   {"529.982.247-24", false}, {"52998224715", false},
        {"00000000000", true},    {"11111111111", true},   {"5299822472", false},     {"", false},
        {"   ", false},           {"529982247250", false}, {"abc52998224725xyz", true},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(ValidaCPF(QString::fromUtf8(c.texto)), c.valido) << c.texto;
}

TEST(Documentos, ValidaCNPJ)
{
    // A short number is filled with zeros on the left: 6990590000123 is checked as 06990590000123.
    // Empty input must not be filled the same way, since fourteen zeros count as valid.
    struct Caso {
        const char *texto;
        bool valido;
    } casos[] = {
        {"11.222.333/0001-81", true}, {"11222333000181", true}, {"11222333000182", false},
        {"11222333000191", false},    {"00000000000000", true}, {"", false},
        {"  ", false},
        // without its leading zeros
        {"6990590000123", true},      {"06.990.590/0001-23", true},
        // a valid number followed by more digits is a typing error
        {"112223330001810", false},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(ValidaCNPJ(QString::fromUtf8(c.texto)), c.valido) << c.texto;
}

TEST(Documentos, Masks)
{
    EXPECT_EQ(FormataCPF(QStringLiteral("52998224725")), QStringLiteral("529.982.247-25"));
    EXPECT_EQ(FormataCPF(QStringLiteral("529.982.247-25")), QStringLiteral("529.982.247-25"));
    // A number that fails the check gives an empty text, not a partial mask.
    EXPECT_EQ(FormataCPF(QStringLiteral("52998224724")), QString());
    EXPECT_EQ(FormataCPF(QString()), QString());
    EXPECT_EQ(FormataCNPJ(QStringLiteral("11222333000181")), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(FormataCNPJ(QStringLiteral("6990590000123")), QStringLiteral("06.990.590/0001-23"));
    // Valid for the check, but the letter keeps it out of the mask.
    EXPECT_TRUE(ValidaCNPJ(QStringLiteral("11222333000181A")));
    EXPECT_EQ(FormataCNPJ(QStringLiteral("11222333000181A")), QString());
    EXPECT_EQ(FormataCNPJ(QStringLiteral("11222333000182")), QString());
}

TEST(Documentos, InscricaoEstadual)
{
    ScriptedPromptService prompt;
    QTemporaryDir logs;
    ExceptionGuard::errorLog().setFolder(logs.path());
    DefineVerificadorInscricaoEstadual({});
    EXPECT_TRUE(ValidaInscricaoEstadual(QStringLiteral("ISENTO"), QStringLiteral("GO")));
    EXPECT_TRUE(ValidaInscricaoEstadual(QStringLiteral("NAOCONTRIBUINTE"), QStringLiteral("GO")));
    // The exemption words are matched in capitals: ISENTA is valid with no verifier, while isento
    // below is treated as a number to verify.
    EXPECT_EQ(VerificaInscricaoEstadual(QStringLiteral("ISENTA"), QStringLiteral("GO")), SituacaoInscricao::Valida);
    EXPECT_TRUE(QDir(logs.path()).isEmpty());
    // No check installed: not verified, accepted, no message; the error log
    // says so once.
    EXPECT_EQ(VerificaInscricaoEstadual(QStringLiteral("isento"), QStringLiteral("GO")),
              SituacaoInscricao::NaoVerificada);
    EXPECT_TRUE(ValidaInscricaoEstadual(QStringLiteral("10.123.456-8"), QStringLiteral("GO")));
    EXPECT_TRUE(prompt.registros().isEmpty());
    const QStringList arquivos = QDir(logs.path()).entryList(QDir::Files);
    ASSERT_EQ(arquivos.size(), 1);
    QFile log(logs.filePath(arquivos[0]));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Two unverified calls came before this point and share one entry.
    EXPECT_EQ(log.readAll().count("verificadas"), 1);
    ExceptionGuard::errorLog().setFolder(QString());

    QString recebido;
    // The verifier answers 0 for a valid number, and 1 is read as invalid. It holds recebido by
    // reference, so it has to be uninstalled before the test returns.
    DefineVerificadorInscricaoEstadual([&](const QString &ie, const QString &uf) {
        recebido = ie + QLatin1Char('|') + uf;
        return ie == QLatin1String("101234567") ? 0 : 1;
    });
    EXPECT_TRUE(ValidaInscricaoEstadual(QStringLiteral("10.123.456-7"), QStringLiteral("GO")));
    // The mask is removed before the verifier is called, so it sees digits alone.
    EXPECT_EQ(recebido, QStringLiteral("101234567|GO"));
    EXPECT_FALSE(ValidaInscricaoEstadual(QStringLiteral("10.123.456-8"), QStringLiteral("GO")));
    EXPECT_EQ(VerificaInscricaoEstadual(QStringLiteral("10.123.456-8"), QStringLiteral("GO")),
              SituacaoInscricao::Invalida);
    DefineVerificadorInscricaoEstadual({});
    EXPECT_TRUE(prompt.registros().isEmpty());
}
