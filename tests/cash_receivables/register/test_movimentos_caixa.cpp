// Withdrawals and deposits: the row of the period, the drawer pulse, the
// voucher, and the entries refused before anything is written.
#include "test_caixa_apoio.h"

#include "cash_receivables/register/UEntradaValores.h"
#include "platform/ui/CurrencyEdit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Each test starts with period 7 open. Its float of 150 is itself a row of SUPRIMENTOS_ECF, with
// TIPO_LANC 'A', which the deposit checks have to allow for.
class Movimentos : public CaixaDemo {
protected:
    void SetUp() override
    {
        CaixaDemo::SetUp();
        iIdCaixa = AbrePeriodo(7, QStringLiteral("150"));
    }
    std::unique_ptr<TFrmEntradaValores> Tela(int tag, const QString &valor, const QString &motivo)
    {
        auto f = std::make_unique<TFrmEntradaValores>();
        // The tag chooses the kind of movement, 0 for a withdrawal and 1 for a deposit. It is set
        // before FormShow so that the title and captions follow it.
        f->Tag = tag;
        f->FormShow();
        f->EdtValor->setText(valor);
        f->EdtMotivo->setText(motivo);
        return f;
    }
};

TEST_F(Movimentos, WithdrawalIsRecordedOpensTheDrawerAndPrintsItsVoucher)
{
    // The voucher goes to the preview, so that the printer's file keeps the
    // drawer's pulse alone.
    Visualizar("S");
    iIndiceGaveta = 4;
    Executa(QStringLiteral("UPDATE CAIXA SET NFCE_IMPRESSORA = 'RECIBO'"));
    auto f = Tela(0, QStringLiteral("50"), QStringLiteral("pagamento do gás"));
    EXPECT_EQ(f->windowTitle(), "Sangria");
    EXPECT_EQ(f->lblValor->text(), "&Valor da Sangria");
    // The reason was typed in small letters; the field itself turns it into capitals, before
    // anything is saved.
    EXPECT_EQ(f->EdtMotivo->text(), QStringLiteral("PAGAMENTO DO GÁS"));
    prompt.respondeSim();
    f->BtnOkClick();

    EXPECT_EQ(prompt.textos(PromptKind::Pergunta), QStringList{QStringLiteral("Confirma SANGRIA ?")});
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("Processo Concluído")});
    EXPECT_EQ(Texto(QStringLiteral("SELECT VALOR || '|' || MOTIVO || '|' || COD_ID_CAIXA || '|' || COO || '|' || COD_USU || "
                                   "'|' || DATA_HORA FROM SANGRIAS_ECF")),
              QStringLiteral("50.00|PAGAMENTO DO GÁS|7|0|1|2026-03-10 18:05:30.0000"));
    // The computer name changes with the machine running the test, so it is only required to be
    // filled.
    EXPECT_FALSE(Texto(QStringLiteral("SELECT COMPUTADOR FROM SANGRIAS_ECF")).isEmpty());
    // The length of 5 is given because the pulse contains a zero byte, where a plain C string
    // would end.
    EXPECT_EQ(Impresso(), QString::fromLatin1("\x1B\x70\x00\x0D\x0A", 5));
    ASSERT_EQ(documentos.size(), 1);
    const QString voucher = documentos[0].dump();
    EXPECT_TRUE(voucher.contains(QStringLiteral("Valor Sangria: 50,00"))) << voucher.toStdString();
    EXPECT_TRUE(voucher.contains(QStringLiteral("PAGAMENTO DO GÁS")));
    EXPECT_TRUE(f->BtnOk->isEnabled());
}

// Uses the smallest amount, 0,01, to show that the decimal comma is read correctly and the cent
// reaches the table as 0.01.
TEST_F(Movimentos, DepositHasNoLaunchKindAndAskesWithTheKindInCapitals)
{
    auto f = Tela(1, QStringLiteral("0,01"), QStringLiteral("troco"));
    EXPECT_EQ(f->windowTitle(), "Suprimento");
    EXPECT_EQ(f->BtnOk->text(), "&Efetuar Suprimento");
    prompt.respondeSim();
    f->BtnOkClick();
    EXPECT_EQ(prompt.textos(PromptKind::Pergunta), QStringList{QStringLiteral("Confirma SUPRIMENTO ?")});
    // Besides the opening float of the fixture.
    EXPECT_EQ(Texto(QStringLiteral("SELECT VALOR || '|' || MOTIVO || '|' || COALESCE(TIPO_LANC, 'nulo') || '|' || "
                                   "FORMA_PAGAMENTO FROM SUPRIMENTOS_ECF WHERE TIPO_LANC IS DISTINCT FROM 'A'")),
              "0.01|TROCO|nulo|Dinheiro");
    // The preview is not turned on in this test, so the voucher goes to the printer's file.
    EXPECT_TRUE(Impresso().contains(QStringLiteral("Valor Suprimento: 0,01")));
}

TEST_F(Movimentos, RefusedEntriesWriteNothingAndKeepTheScreen)
{
    // A null mensagem means that no warning is expected, and confirma false means that the
    // operator answers No.
    struct Caso {
        int tag;
        const char *valor, *motivo;
        bool confirma;
        const char *mensagem;
    };
    // The first three cases fail on the value or the reason, and a reason of blanks counts as
    // empty. The last one is valid and is stopped only by the answer No.
    const Caso casos[] = {
        {0, "0", "X", true, "Verifique o Valor Digitado"},
        {1, "-3", "X", true, "Verifique o Valor Digitado"},
        {1, "10", "   ", true, "Motivo Obrigatório"},
        {0, "10", "X", false, nullptr},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.valor);
        // Clears the messages of the previous case, so that each comparison sees only its own.
        prompt.limpa();
        auto f = Tela(c.tag, QString::fromLatin1(c.valor), QString::fromLatin1(c.motivo));
        if (!c.confirma)
            prompt.respondeNao();
        f->BtnOkClick();
        EXPECT_EQ(prompt.textos(PromptKind::Atencao),
                  c.mensagem ? QStringList{QString::fromUtf8(c.mensagem)} : QStringList());
        EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM SANGRIAS_ECF")), 0);
        // The one row is the opening float, so no deposit was added.
        EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM SUPRIMENTOS_ECF")), 1);
        EXPECT_TRUE(f->BtnOk->isEnabled());
        // The dialog was not accepted, so the operator can correct the entry and try again.
        EXPECT_NE(f->result(), QDialog::Accepted);
    }
    // Checked once after the loop, this covers all four cases: no voucher and no drawer pulse
    // reached the printer.
    EXPECT_TRUE(Impresso().isEmpty());
}

} // namespace
