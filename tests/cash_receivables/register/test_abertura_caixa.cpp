// Opening a register period: the period row and its opening deposit, the
// id the program keeps, the voucher, the proposed float, refusals and a
// failure that leaves nothing behind.
#include "test_caixa_apoio.h"

#include "cash_receivables/register/AberturaCaixa.h"
#include "cash_receivables/register/UAberturaCaixa.h"
#include "platform/ui/CurrencyEdit.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Each test queues the prompt's answers before it calls BtnOkClick, because the click asks its
// questions and finishes within that one call. The order of the answers decides the path: a yes
// followed by a no opens the register and declines the voucher.
class Abertura : public CaixaDemo {
protected:
    // The screen as shown, with date, time and float typed.
    std::unique_ptr<TFrmAberturaCaixa> Tela(const QString &data, const QString &hora, const char *suprimento)
    {
        auto f = std::make_unique<TFrmAberturaCaixa>();
        // FormShow is called by hand and before the texts are set, so that whatever the screen
        // fills in on showing cannot overwrite the typed values.
        f->FormShow();
        f->EdtData->setText(data);
        f->EdtHora->setText(hora);
        // A null suprimento leaves the field as the screen proposed it, which is what the test of
        // the last fund reads.
        if (suprimento)
            f->EdtSuprimento->setText(QString::fromLatin1(suprimento));
        return f;
    }
};

TEST_F(Abertura, OpensWithFloatWritesPeriodDepositAndVoucher)
{
    auto f = Tela(QStringLiteral("10/03/2026"), QStringLiteral("07:45"), "150");
    EXPECT_EQ(f->EdtCodCaixa->text(), "1");
    EXPECT_EQ(f->EdtNomeCaixa->text(), "CAIXA 01");
    prompt.respondeSim(); // Deseja abrir o Caixa?
    prompt.respondeSim(); // Deseja Imprimir a Abertura de Caixa
    prompt.respondeSim(); // Confirma que foi feito a impressão?
    // The click is a direct call of the handler, so everything it writes and prints is in place
    // when it returns.
    f->BtnOkClick();

    const int id = Inteiro(QStringLiteral("SELECT MAX(CODIGO) FROM ABRE_FECHA_CAIXA"));
    // Stops the test when no period was written, since the expected texts below are built from id.
    ASSERT_GT(id, 0);
    EXPECT_EQ(iIdCaixa, id);
    // COALESCE is needed because joining a NULL with || makes the whole text NULL, and DATA_FECHA
    // is NULL while the period is open.
    EXPECT_EQ(Texto(QStringLiteral("SELECT COD_EMP || '|' || COD_CAI || '|' || COD_USU || '|' || DATA_ABRE || '|' || "
                                   "HORA_ABRE || '|' || VR_SUPRIMENTO || '|' || COALESCE(DATA_FECHA, 'aberto') FROM "
                                   "ABRE_FECHA_CAIXA")),
              "1|1|1|2026-03-10|07:45:00.0000|150.00|aberto");
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM SUPRIMENTOS_ECF")), 1);
    // The expected text uses %1 twice and arg fills both, so the id quoted in MOTIVO and the one
    // in COD_ID_CAIXA must be the same period. A deposit tied to another period would fail here.
    EXPECT_EQ(Texto(QStringLiteral("SELECT TIPO_LANC || '|' || FORMA_PAGAMENTO || '|' || MOTIVO || '|' || VALOR || '|' || "
                                   "DATA_HORA || '|' || COD_ID_CAIXA FROM SUPRIMENTOS_ECF")),
              QStringLiteral("A|Dinheiro|Abertura de Caixa ID_CAIXA [%1]|150.00|2026-03-10 07:45:00.0000|%1").arg(id));

    // The voucher on the receipt printer, with the typed moment.
    const QString impresso = Impresso();
    for (const char *linha : {"ABERTURA DE CAIXA", "Caixa:   1", "Emissao: 10/03/2026 07:45:00", "Usuario: 1 - ADMIN",
                              "Valor Suprimento: 150,00", "Tentativas [1]"})
        EXPECT_TRUE(impresso.contains(QString::fromLatin1(linha))) << linha << "\n" << impresso.toStdString();
    // The whole list is compared, which fixes the number and the order of the questions as well as
    // their wording.
    EXPECT_EQ(prompt.textos(PromptKind::Pergunta),
              (QStringList{QStringLiteral("Deseja abrir o Caixa?"), QStringLiteral("Deseja Imprimir a Abertura de Caixa"),
                           QStringLiteral("Confirma que foi feito a impressão?")}));
    EXPECT_FALSE(f->BtnOk->isEnabled());
}

TEST_F(Abertura, AnEarlierTypedDateStillGivesTheNewPeriodItsId)
{
    // The open period of another day is not "today's": the id must still be
    // this period's, for its deposit and for the sales that follow.
    auto f = Tela(QStringLiteral("09/03/2026"), QStringLiteral("22:10"), "10");
    prompt.respondeSim();
    // Declining the voucher means no printing to confirm, so two answers are enough here instead
    // of three.
    prompt.respondeNao();
    f->BtnOkClick();
    const int id = Inteiro(QStringLiteral("SELECT CODIGO FROM ABRE_FECHA_CAIXA"));
    EXPECT_EQ(iIdCaixa, id);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COD_ID_CAIXA FROM SUPRIMENTOS_ECF")), id);
    // The typed date and time go into the deposit's DATA_HORA, not the fixture's clock of 10 March
    // 18:05:30.
    EXPECT_EQ(Texto(QStringLiteral("SELECT CAST(DATA_HORA AS VARCHAR(30)) FROM SUPRIMENTOS_ECF")), "2026-03-09 22:10:00.0000");
}

TEST_F(Abertura, ZeroFloatOpensWithoutDepositTextAndNegativeIsRefusedFirst)
{
    auto f = Tela(QStringLiteral("10/03/2026"), QStringLiteral("08:00"), "-5");
    // No answer is queued: the negative value has to be refused before the first question, which
    // the empty list of questions below confirms.
    f->BtnOkClick();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("Valor do suprimento não pode ser negativo")});
    EXPECT_TRUE(prompt.textos(PromptKind::Pergunta).isEmpty());
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM ABRE_FECHA_CAIXA")), 0);

    // The same screen is used again, so a refusal must leave it ready for a corrected value.
    f->EdtSuprimento->setText(QStringLiteral("0"));
    prompt.respondeSim();
    prompt.respondeSim();
    prompt.respondeSim();
    f->BtnOkClick();
    // A float of 0 still writes its deposit row: VALOR 0.00 joined to TIPO_LANC A reads 0.00A. The
    // absence of a float shows in the voucher's wording, not in a missing row.
    EXPECT_EQ(Texto(QStringLiteral("SELECT VALOR || TIPO_LANC FROM SUPRIMENTOS_ECF")), "0.00A");
    EXPECT_TRUE(Impresso().contains(QStringLiteral("CAIXA ABERTO SEM SUPRIMENTO")));

    // A second click on the disabled button opens nothing more.
    prompt.respondeSim();
    // Calling the handler directly gets past the disabled button, so the handler itself has to
    // refuse. The yes queued above would let a second period through if the question were asked,
    // and the count would then be 2.
    f->BtnOkClick();
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM ABRE_FECHA_CAIXA")), 1);
}

TEST_F(Abertura, BadDateAndNoAreRefusedWithoutWriting)
{
    // 31 February has the right shape but is not a calendar date, so this tests the date itself
    // and not just its format.
    auto f = Tela(QStringLiteral("31/02/2026"), QStringLiteral("08:00"), "10");
    f->BtnOkClick();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("Data de abertura inválida")});
    f->EdtData->setText(QStringLiteral("10/03/2026"));
    prompt.respondeNao();
    f->BtnOkClick();
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM ABRE_FECHA_CAIXA")), 0);
    // After a no the button stays enabled, unlike after a successful opening, so the operator can
    // try again.
    EXPECT_TRUE(f->BtnOk->isEnabled());
}

TEST_F(Abertura, LastFundIsProposedAndFixedWhenTheCompanyAsks)
{
    // The parameter and the closed period are written before the screen is made, since the
    // proposal is already there once Tela returns.
    Executa(QStringLiteral("UPDATE PARAMETROS SET CAIXA_ABRE_FUNDO_ANTERIOR = 'S'"));
    Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, DATA_FECHA, "
                           "VR_FUNDO_CAIXA) VALUES (1, 1, 1, 1, '2026-03-09', '2026-03-09', 150)"));
    auto f = Tela(QStringLiteral("10/03/2026"), QStringLiteral("08:00"), nullptr);
    EXPECT_EQ(f->EdtSuprimento->value(), Currency::fromInt(150));
    EXPECT_EQ(f->EdtSuprimento->text(), "150,00");
    EXPECT_FALSE(f->EdtSuprimento->isEnabled());

    // A last fund of 0 leaves the float to the operator.
    Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, DATA_FECHA, "
                           "VR_FUNDO_CAIXA) VALUES (2, 1, 1, 1, '2026-03-09', '2026-03-09', 0)"));
    // A new screen is made because the first one has already taken its proposal. Both periods
    // carry the same dates, so it is the higher CODIGO that marks the second one as the last.
    auto g = Tela(QStringLiteral("10/03/2026"), QStringLiteral("08:00"), nullptr);
    EXPECT_TRUE(g->EdtSuprimento->isEnabled());
    EXPECT_TRUE(g->EdtSuprimento->value().isZero());
}

TEST_F(Abertura, OpeningMessageGoesToTheConfiguredNumbers)
{
    Executa(QStringLiteral("UPDATE PARAMETROS SET EVENTO_SMS_ABRE_CAIXA = '62999990000'"));
    auto f = Tela(QStringLiteral("10/03/2026"), QStringLiteral("08:00"), "1234,5");
    prompt.respondeSim();
    prompt.respondeNao();
    f->BtnOkClick();
    // Module calls are recorded as text and SetUp empties the list, so a single match means this
    // opening queued exactly one message.
    const QStringList sms = ChamadasModulos().chamadas.filter(QStringLiteral("InsereSmsMysql("));
    ASSERT_EQ(sms.size(), 1) << ChamadasModulos().chamadas.join('\n').toStdString();
    EXPECT_TRUE(sms[0].contains(QStringLiteral("62999990000")));
    // The typed 1234,5 is sent as 1234,50, with two decimals and no thousands separator, and the
    // time goes without seconds.
    EXPECT_TRUE(sms[0].contains(QStringLiteral(
        "Abertura de Caixa [1]#####Data: 10/03/2026 08:00#####Usu: ADMIN#####Supr. R$: 1234,50")))
        << sms[0].toStdString();
}

TEST_F(Abertura, AFailedDepositLeavesNoPeriod)
{
    // The trigger makes the deposit's insert fail, so the period can be absent afterwards only if
    // both rows stand or fall together.
    Executa(QStringLiteral("CREATE TRIGGER TBI_FALHA FOR SUPRIMENTOS_ECF BEFORE INSERT AS BEGIN EXCEPTION E_PDV "
                           "'disco cheio'; END"));
    auto f = Tela(QStringLiteral("10/03/2026"), QStringLiteral("08:00"), "150");
    prompt.respondeSim();
    f->BtnOkClick();
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM ABRE_FECHA_CAIXA")), 0);
    // The program's current period must stay 0 too, or later sales would be tied to a period that
    // does not exist.
    EXPECT_EQ(iIdCaixa, 0);
    const QStringList msgs = prompt.textos(PromptKind::Atencao);
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_TRUE(msgs[0].startsWith(QStringLiteral("Erro ao gravar a Abertura do Caixa\riCaixa=1iEmp=1\r\r\r")));
    EXPECT_TRUE(msgs[0].contains(QStringLiteral("disco cheio")));
    // One yes was queued and nothing was printed: the voucher comes after the rows are written, so
    // a failed write must not reach the printer.
    EXPECT_TRUE(Impresso().isEmpty());
}

} // namespace
