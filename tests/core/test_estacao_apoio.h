/*
 * Gives network tests a fixture that swaps process-wide state for the length of one test. SetUp
 * saves the environment variable, the time limits and the connectivity status before overwriting
 * them, and TearDown writes them back, so tests sharing the process do not inherit them. In
 * between, helpers write and read files and INI service entries, and expose the warnings the
 * scripted prompts recorded.
 */
#pragma once
// A station of its own for the network tests: program folder (INI files and
// mapped Windows folders) in a temporary folder, scripted prompts, short
// network time limits and a fresh connectivity state.

#include "core/routines/ConfigRemota.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/JanelasNucleo.h"
#include "platform/ui/PromptService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

class EstacaoTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        homeAntes = qgetenv("PDV_HOME");
        qputenv("PDV_HOME", dir.path().toLocal8Bit());
        ReiniciaPastaProgramaIni();
        DefineUsuarioWindows(QStringLiteral("caixa3"));
        DefineNomeMaquina(QStringLiteral("CAIXA01"));
        ReiniciaIPExterno();
        ReiniciaVersaoIBPT();
        temposAntes = TemposLimiteRede();
        // Assigns through the returned reference, so the limits change for the whole process; the
        // copy must be taken first.
        TemposLimiteRede() = {2000, 2000};
        statusAntes = iStatusInternet;
        iStatusInternet = -1;
        prompts = std::make_unique<ScriptedPromptService>();
        // The download window, as the program installs it at start-up.
        InstalaJanelasNucleo();
    }
    void TearDown() override
    {
        prompts.reset();
        iStatusInternet = statusAntes;
        TemposLimiteRede() = temposAntes;
        DefineNomeMaquina(QString());
        DefineUsuarioWindows(QString());
        ReiniciaPastaProgramaIni();
        ReiniciaIPExterno();
        ReiniciaVersaoIBPT();
        // A null array means the variable was not set, so it is removed rather than left defined
        // as empty.
        if (homeAntes.isNull())
            qunsetenv("PDV_HOME");
        else
            qputenv("PDV_HOME", homeAntes);
    }

    // Joins without a doubled slash: "temp/a.ini" gives the folder path plus "/temp/a.ini", and no
    // argument gives the bare folder.
    QString Raiz(const QString &relativo = QString()) const
    {
        return relativo.isEmpty() ? dir.path() : dir.path() + QLatin1Char('/') + relativo;
    }
    static void Servico(const QString &chave, const QString &valor)
    {
        GravaValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Servicos"), chave, valor);
    }
    // Creates missing parent folders first, since opening a QFile does not, and replaces existing
    // content. A failed open marks the test failed but returns only from this helper, so the
    // caller runs on.
    static void GravaArquivo(const QString &caminho, const QByteArray &dados)
    {
        QDir().mkpath(QFileInfo(caminho).absolutePath());
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dados);
    }
    // A file that cannot be opened also reads as empty.
    static QByteArray LeArquivo(const QString &caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList Atencoes() const { return prompts->textos(PromptKind::Atencao); }

    // An address where nothing listens.
    static QString EnderecoMorto() { return QStringLiteral("http://127.0.0.1:1/"); }

    QTemporaryDir dir;
    std::unique_ptr<ScriptedPromptService> prompts;

private:
    QByteArray homeAntes;
    TemposRede temposAntes;
    int statusAntes = -1;
};
