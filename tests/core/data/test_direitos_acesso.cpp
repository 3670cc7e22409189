// Access rights, register-period checks, withdrawals and deposits.
#include "tests/core/test_dm_fixture.h"

#include "core/data/Direitos.h"

namespace {

using Direitos = DmDemo;


// Acesso() both answers and writes to REGISTRO_LOG, so each step checks the answer and the number
// of rows. The super group is granted even the unlisted C999 and is logged for viewing ("C") too;
// the ordinary group is logged only for a granted action other than viewing.
TEST_F(Direitos, RightsWithAndWithoutTheSuperGroup)
{
    // Counts by group flag, so the two rows of the super group do not disturb the running count of
    // the ordinary one.
    auto logs = [this](const QString &sg) {
        return Inteiro(QStringLiteral("SELECT COUNT(*) FROM REGISTRO_LOG WHERE SUPER_GRUPO = '") + sg +
                       QStringLiteral("'"));
    };
    // Super group: every right, one log row per check.
    iCodUsuario = 1;
    EXPECT_TRUE(dm->Acesso(QStringLiteral("C999"), QStringLiteral("E"), 7));
    EXPECT_TRUE(dm->Acesso(QStringLiteral("C204"), QStringLiteral("C"), -1));
    EXPECT_EQ(logs(QStringLiteral("S")), 2);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT CODIGO FROM REGISTRO_LOG WHERE FUNCAO = 'C999'")), 7);

    // Ordinary group (CAIXAS: C204 with EXCLUIR "N", C210 with ALTERAR "N").
    iCodUsuario = 2;
    struct Caso {
        const char *funcao, *tipo;
        bool permitido;
        // A running total, not the rows added by this case, so the order of the cases matters: the
        // first grant makes it 1, and it stays there until the last one makes it 2.
        int logsDepois;
    };
    const Caso casos[] = {
        {"C204", "I", true, 1},  {"C204", "E", false, 1}, {"C210", "A", false, 1},
        {"C210", "C", true, 1},  // listed: may see it, no log row
        {"C030", "C", false, 1}, // not listed: not even seen
        {"C030", "I", false, 1}, {"C220", "F", false, 1}, {"C204", "F", true, 2},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.funcao) + c.tipo);
        EXPECT_EQ(dm->Acesso(QString::fromLatin1(c.funcao), QString::fromLatin1(c.tipo), -1), c.permitido);
        EXPECT_EQ(logs(QStringLiteral("N")), c.logsDepois);
    }
    // A text that looks like SQL is only a function name.
    EXPECT_FALSE(dm->Acesso(QStringLiteral("C204' OR '1'='1"), QStringLiteral("I"), -1));
    // The check must not leave its own transaction open, even after a refusal.
    EXPECT_FALSE(dm->IBTransAcesso.inTransaction());
    // Two rows from the super group and two from the ordinary one, each with its own COD_LOG. The
    // refused SQL-like name added none.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(DISTINCT COD_LOG) FROM REGISTRO_LOG")), 4);
}

// VerificaCaixaAberto() answers with the code of the open period, or 0 when there is none, -1 for
// an earlier day's period that is not taken up, and -2 for one held by somebody else. It also sets
// globals: iIdCaixa on success, iCodUsuarioCaixa with the holder on -2.
TEST_F(Direitos, RegisterPeriodOfThisUserToday)
{
    Executa(QStringLiteral("DELETE FROM ABRE_FECHA_CAIXA"));
    iCodUsuario = 2;
    EXPECT_EQ(dm->VerificaCaixaAberto(0), 0);

    // The date must equal the fixture's day, 2026-03-10, or the period would count as an earlier
    // one.
    Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE) VALUES (5, "
                           "1, 1, 2, '2026-03-10')"));
    EXPECT_EQ(dm->VerificaCaixaAberto(0), 5);
    EXPECT_EQ(iIdCaixa, 5);

    // Held by another user.
    iCodUsuario = 1;
    EXPECT_EQ(dm->VerificaCaixaAberto(0), -2);
    EXPECT_EQ(iCodUsuarioCaixa, 2);
    // The successful lookup above left 5 here; zero puts the session back to having no period.
    iIdCaixa = 0;
    EXPECT_FALSE(dm->VerificaSituacaoCaixa());
    // Exactly one message: the lookup that returned -2 was silent, and only the situation check
    // speaks to the user.
    ASSERT_EQ(prompt.registros().size(), 1);
    EXPECT_EQ(prompt.registros()[0].texto, QStringLiteral("Este caixa esta aberto com outro usuário [2-CAIXA]"));
}

TEST_F(Direitos, EarlierDaysPeriodAsksOnlyWhenAllowed)
{
    Executa(QStringLiteral("DELETE FROM ABRE_FECHA_CAIXA"));
    Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE) VALUES (9, "
                           "1, 1, 2, '2026-03-09')"));
    iCodUsuario = 2;
    Executa(QStringLiteral("UPDATE PARAMETROS SET USAR_CAIXA_ANTERIOR = 'N'"));
    // With the parameter at "N" the user is not even asked, so no scripted answer is needed.
    EXPECT_EQ(dm->VerificaCaixaAberto(0), -1);
    EXPECT_TRUE(prompt.registros().isEmpty());

    Executa(QStringLiteral("UPDATE PARAMETROS SET USAR_CAIXA_ANTERIOR = 'S'"));
    // Answers are scripted before the call that asks. The same period gives 9 after a yes and -1
    // after a no.
    prompt.respondeSim();
    EXPECT_EQ(dm->VerificaCaixaAberto(0), 9);
    ASSERT_EQ(prompt.registros().size(), 1);
    EXPECT_EQ(prompt.registros()[0].texto, QStringLiteral("Caixa Aberto do dia [09/03/2026]\r deseja usa-lo?"));
    prompt.respondeNao();
    EXPECT_EQ(dm->VerificaCaixaAberto(0), -1);

    // The situation check sends the user to the closing command.
    int fechamentos = 0;
    // The hook captures a local counter by reference, so it has to be cleared before the test
    // returns.
    TDM::ExecutaFechamentoCaixa = [&] { ++fechamentos; };
    iIdCaixa = 0;
    // The situation check repeats the lookup, which asks about the old period again; this no is
    // what leads to the closing command.
    prompt.respondeNao();
    EXPECT_FALSE(dm->VerificaSituacaoCaixa());
    TDM::ExecutaFechamentoCaixa = nullptr;
    EXPECT_EQ(fechamentos, 1);
    EXPECT_EQ(prompt.registros().last().texto, QStringLiteral("Existe um CAIXA RETROATIVO aberto, precisa ser fechado"));
}

TEST_F(Direitos, NonOperatorPassesAndClosedRegisterOffersTheOpening)
{
    Executa(QStringLiteral("DELETE FROM ABRE_FECHA_CAIXA"));
    Executa(QStringLiteral("UPDATE USUARIO SET OPERADOR_CAIXA = 'N' WHERE COD_USU = 1"));
    iCodUsuario = 1;
    // A user who is not a register operator passes although no period is open, and without any
    // question.
    EXPECT_TRUE(dm->VerificaSituacaoCaixa());
    EXPECT_TRUE(prompt.registros().isEmpty());

    iCodUsuario = 2;
    int aberturas = 0;
    // Plays the part of the opening command: it creates today's period and loads its code into
    // iIdCaixa. The situation check can then succeed in the same call that found the register
    // closed.
    TDM::ExecutaAberturaCaixa = [&] {
        ++aberturas;
        Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE) VALUES "
                               "(11, 1, 1, 2, '2026-03-10')"));
        iIdCaixa = DM->VerificaCaixaAberto(0);
    };
    prompt.respondeSim();
    EXPECT_TRUE(dm->VerificaSituacaoCaixa());
    TDM::ExecutaAberturaCaixa = nullptr;
    EXPECT_EQ(aberturas, 1);
    EXPECT_EQ(iIdCaixa, 11);
}

TEST_F(Direitos, WithdrawalAndDepositRowsCarryThePeriodAndCooZero)
{
    iCodUsuario = 2;
    // No period 42 is opened here; the rows simply take the code that iIdCaixa holds.
    iIdCaixa = 42;
    ASSERT_TRUE(dm->GravaSangria(Currency::fromInt(50), QStringLiteral("Troco banco")));
    // 1050 with two decimals is 10.50.
    ASSERT_TRUE(dm->GravaSangria(Currency::fromScaled(1050, 2), QStringLiteral("Outra")));
    ASSERT_TRUE(dm->GravaSuprimento(Currency::fromInt(100), QStringLiteral("Fundo")));
    // Counting distinct codes shows that the second withdrawal received a key of its own.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(DISTINCT CODIGO) FROM SANGRIAS_ECF WHERE COD_ID_CAIXA = 42 AND "
                                     "COO = 0 AND COD_USU = 2")),
              2);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM SUPRIMENTOS_ECF WHERE COD_ID_CAIXA = 42 AND "
                                     "FORMA_PAGAMENTO = 'Dinheiro' AND VALOR = 100")),
              1);
    // Too long a reason: the message, nothing written.
    EXPECT_FALSE(dm->GravaSangria(Currency::fromInt(1), QString(61, QLatin1Char('x'))));
    EXPECT_EQ(prompt.registros().last().texto, QStringLiteral("Erro ao Gravar a Sangria"));
    // Still the two valid withdrawals, so the refused one left no partial row.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM SANGRIAS_ECF WHERE COD_ID_CAIXA = 42")), 2);
}

} // namespace
