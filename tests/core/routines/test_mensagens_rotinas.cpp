/*
 * Checks the message routines and the pop-up notice list without opening a window. Calls go
 * through a scripted prompt service that records the requests, counts beeps and gives prepared
 * answers; the tests then inspect those records. Trace messages also depend on a setting in an INI
 * file, which is read once and kept, so that test resets the kept value between cases. The pop-up
 * tests follow the global dmPopUp pointer, which is set while a module object lives and null
 * otherwise.
 */
#include "core/routines/Mensagens.h"
#include "core/routines/dmPopUp.h"
#include "core/routines/untFuncoes.h"
#include "platform/ui/PromptService.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

namespace {

// Sets the application's display name, the title expected when a caller gives none. The prompt
// service is a member, so a new one with no records serves each test.
class Mensagens : public ::testing::Test {
protected:
    void SetUp() override { QApplication::setApplicationDisplayName(QStringLiteral("PDV")); }
    void TearDown() override { QApplication::setApplicationDisplayName(QString()); }
    ScriptedPromptService prompt;
};

} // namespace

TEST_F(Mensagens, AtencaoShowsTheWindowWithBothTextsAfterOneBeep)
{
    MensagemAtencao(QStringLiteral("Erro ao gravar"), QStringLiteral("detalhe"), true, 14);
    ASSERT_EQ(prompt.registros().size(), 1);
    const PromptRequest &r = prompt.registros()[0];
    EXPECT_EQ(r.kind, PromptKind::Atencao);
    EXPECT_EQ(r.texto, QStringLiteral("Erro ao gravar"));
    EXPECT_EQ(r.texto2, QStringLiteral("detalhe"));
    EXPECT_TRUE(r.fechaAuto);
    EXPECT_EQ(r.fonte, 14);
    EXPECT_EQ(prompt.beeps(), 1);
}

TEST_F(Mensagens, AtencaoDefaultsAndEmptySecondTextTakesTheFirst)
{
    MensagemAtencao(QStringLiteral("Senha não existe!"));
    ASSERT_EQ(prompt.registros().size(), 1);
    const PromptRequest &r = prompt.registros()[0];
    // With no second text the window repeats the first one instead of leaving the detail empty.
    EXPECT_EQ(r.texto2, QStringLiteral("Senha não existe!"));
    EXPECT_FALSE(r.fechaAuto);
    EXPECT_EQ(r.fonte, 10);
}

// Before the attention window exists the message comes up as a warning box
// with the application title and only OK, after two beeps.
TEST_F(Mensagens, AtencaoFallsBackToTheWarningBox)
{
    prompt.setAtencaoDisponivel(false);
    MensagemAtencao(QStringLiteral("Não foi possivel Conectar no servidor [x]"), QStringLiteral("outro"));
    // The refused attention window is recorded too, as entry 0, so the warning box is entry 1.
    ASSERT_EQ(prompt.registros().size(), 2);
    const PromptRequest &aviso = prompt.registros()[1];
    EXPECT_EQ(aviso.kind, PromptKind::Aviso);
    EXPECT_EQ(aviso.texto, QStringLiteral("Não foi possivel Conectar no servidor [x]"));
    EXPECT_EQ(aviso.titulo, QStringLiteral("PDV"));
    EXPECT_EQ(aviso.padrao, PromptButton::Ok);
    EXPECT_EQ(prompt.beeps(), 2);
}

TEST_F(Mensagens, PerguntaReturnsWindowsCodesAndDefaultsToNao)
{
    // One question: what the caller passes, how the user answers, and the code, title and default
    // button expected.
    struct Caso {
        QString titulo;
        bool padraoSim;
        bool roteiro; // false: nothing scripted, Enter presses the default
        PromptButton resposta;
        int esperado;
        QString tituloMostrado;
        PromptButton padraoMostrado;
    };
    // The codes are those of Windows: 6 for yes, 7 for no. In the third row nobody answers and the
    // default Nao gives 7; in the fourth padraoSim makes Sim the default and gives 6. An empty
    // title becomes PDV.
    const Caso casos[] = {
        {QString(), false, true, PromptButton::Sim, 6, QStringLiteral("PDV"), PromptButton::Nao},
        {QString(), false, true, PromptButton::Nao, 7, QStringLiteral("PDV"), PromptButton::Nao},
        {QString(), false, false, {}, 7, QStringLiteral("PDV"), PromptButton::Nao},
        {QStringLiteral("Caixa"), true, false, {}, 6, QStringLiteral("Caixa"), PromptButton::Sim},
    };
    for (const Caso &c : casos) {
        // Drops the previous case's records and beeps, so the counts of 1 below hold for this case
        // alone.
        prompt.limpa();
        if (c.roteiro)
            prompt.responde({c.resposta, {}});
        EXPECT_EQ(Pergunta(QStringLiteral("Confirma a Exclusão?"), c.titulo, c.padraoSim), c.esperado);
        ASSERT_EQ(prompt.registros().size(), 1);
        const PromptRequest &r = prompt.registros()[0];
        EXPECT_EQ(r.kind, PromptKind::Pergunta);
        EXPECT_EQ(r.texto, QStringLiteral("Confirma a Exclusão?"));
        EXPECT_EQ(r.titulo, c.tituloMostrado);
        EXPECT_EQ(r.padrao, c.padraoMostrado);
        EXPECT_EQ(prompt.beeps(), 1);
    }
}

TEST_F(Mensagens, AvisoShowsOnlyTheFirstText)
{
    MensagemAviso(QStringLiteral("primeiro"), QStringLiteral("segundo"), 3);
    // The second text must not turn up anywhere among the warnings.
    EXPECT_EQ(prompt.textos(PromptKind::Aviso), QStringList{QStringLiteral("primeiro")});
    EXPECT_EQ(prompt.beeps(), 1);
}

TEST_F(Mensagens, DebugShowsOnlyWithUpperCaseS)
{
    struct Caso {
        QString valor;
        bool mostra;
    };
    // Blanks around the S don't matter but its case does; an empty value counts as off.
    const Caso casos[] = {
        {QStringLiteral("S"), true},  {QStringLiteral("  S "), true}, {QStringLiteral("s"), false},
        {QStringLiteral("N"), false}, {QString(), false},
    };
    QTemporaryDir dir;
    // Checked before the environment is touched, since a failed ASSERT returns at once and would
    // skip the clean-up at the end.
    ASSERT_TRUE(dir.isValid());
    const QByteArray antes = qgetenv("PDV_HOME");
    qputenv("PDV_HOME", dir.path().toLocal8Bit());
    ReiniciaPastaProgramaIni();
    for (const Caso &c : casos) {
        GravaValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("DEBUG"), c.valor);
        // Needed in each round: without it the value read for the first case would decide all the
        // others.
        ReiniciaMensagemDebug();
        prompt.limpa();
        MensagemDebug(QStringLiteral("BuscaTaxImposto.0"));
        EXPECT_EQ(prompt.textos(PromptKind::Atencao).size(), c.mostra ? 1 : 0) << c.valor.toStdString();
    }
    // The value read is kept for the run: a change in the file waits for
    // the next start.
    GravaValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("DEBUG"), QStringLiteral("S"));
    // The S is read by message a. The file then changes to N, but b still shows because the kept
    // value is used.
    ReiniciaMensagemDebug();
    MensagemDebug(QStringLiteral("a"));
    GravaValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("DEBUG"), QStringLiteral("N"));
    // Removes message a from the records, so the list below holds just b.
    prompt.limpa();
    MensagemDebug(QStringLiteral("b"));
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("b")});

    // So is an empty value: the file is not read again for every trace.
    GravaValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("DEBUG"), QString());
    ReiniciaMensagemDebug();
    // This call reads the empty value and keeps it as off, so the S written next has no effect on
    // d.
    MensagemDebug(QStringLiteral("c"));
    GravaValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("DEBUG"), QStringLiteral("S"));
    prompt.limpa();
    MensagemDebug(QStringLiteral("d"));
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).isEmpty());

    // Forgets the kept value and folder, so later tests don't go on using this temporary one.
    ReiniciaMensagemDebug();
    ReiniciaPastaProgramaIni();
    if (antes.isEmpty())
        qunsetenv("PDV_HOME");
    else
        qputenv("PDV_HOME", antes);
}

TEST(PopUp, NoticesKeepArrivalOrderAndGrowPastFiveRows)
{
    {
        // No module yet: the notice is dropped without harm.
        ASSERT_EQ(dmPopUp, nullptr);
        AdicionaMensagemSistema(QStringLiteral("Suporte"), QStringLiteral("antes"));
    }
    // Constructing the module is enough to register it: AdicionaMensagemSistema finds it through
    // dmPopUp.
    TdmPopUp modulo;
    EXPECT_EQ(dmPopUp, &modulo);
    // Five rows are there from the start, before any notice. The first five notices fill them; the
    // sixth and seventh add rows, giving 7.
    EXPECT_EQ(modulo.Linhas().size(), 5);
    AdicionaMensagemSistema(QStringLiteral("Suporte"), QStringLiteral("Enviando Email para o Suporte"));
    for (int i = 2; i <= 7; ++i)
        modulo.AdicionaMensagem(QStringLiteral("VENDA"), QStringLiteral("T%1").arg(i), QStringLiteral("M%1").arg(i));
    ASSERT_EQ(modulo.Linhas().size(), 7);
    // The free function supplies SISTEMA as the module name; its caller passes just title and
    // text.
    EXPECT_EQ(modulo.Linhas()[0].sModulo, QStringLiteral("SISTEMA"));
    EXPECT_EQ(modulo.Linhas()[0].sTitulo, QStringLiteral("Suporte"));
    EXPECT_EQ(modulo.Linhas()[0].sMensagem, QStringLiteral("Enviando Email para o Suporte"));
    for (int i = 2; i <= 7; ++i) {
        // The system notice took row 0, so notice T2 sits in row 1 and T7 in row 6.
        EXPECT_EQ(modulo.Linhas()[i - 1].sTitulo, QStringLiteral("T%1").arg(i));
        EXPECT_EQ(modulo.Linhas()[i - 1].sMensagem, QStringLiteral("M%1").arg(i));
    }
}

TEST(PopUp, InstanceClearsWhenDestroyed)
{
    {
        TdmPopUp modulo;
        EXPECT_EQ(dmPopUp, &modulo);
    }
    // The pointer must go back to null with the object; otherwise a later notice would reach a
    // destroyed module instead of being dropped.
    EXPECT_EQ(dmPopUp, nullptr);
}
