// The smaller pieces of the receivables screens: the search by document and
// by booklet code, the change and deactivation of an instalment, blocking a
// customer, the statement on the roll, the credit indicator and the voucher
// of a sale's items.
#include "tests/cash_receivables/receber/apoio_receber.h"

#include "cash_receivables/screens/UContasRecItens.h"
#include "cash_receivables/screens/UContasRecRec.h"
#include "cash_receivables/screens/ufraCreditoCliente.h"
#include "core/data/CreditoCliente.h"
#include "core/data/ImpressaoGerencial.h"
#include "platform/ui/CurrencyEdit.h"
#include "sale/screens/USenhaLiberaVenda.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Drives the real receivables screens over the demonstration data of the base fixture, calling
// their event handlers directly where no keyboard is involved. A test writes its rows with
// Parcela, Venda or Executa, queues the answers to the questions the screen will ask, triggers the
// action, and then checks the widgets, the stored rows or the printed text. Answers must be queued
// before the click, because the handler asks while it runs. Due dates are set relative to this
// fixed day, so the dates expected in the texts follow from it.
const QDate kHoje(2026, 3, 10);

class TelasReceber : public ReceberDemo {
protected:
    // Opens the screen in one search mode, fills in the search text and loads the open
    // instalments. The mode comes first because it decides which field receives the text. The
    // caller owns the returned screen.
    std::unique_ptr<TFrmContasRecRec> Tela(int modo, const QString &texto)
    {
        auto t = std::make_unique<TFrmContasRecRec>();
        t->show();
        QApplication::processEvents();
        t->DefineModo(modo);
        t->rdgConsultaClick();
        (modo == TFrmContasRecRec::Cliente ? t->EdtCodCli : t->EdtDocumento)->setText(texto);
        // setText moves no focus, so the field's exit handler would not run by itself; it is
        // called by hand to load the customer before the instalments are fetched.
        if (modo == TFrmContasRecRec::Cliente)
            t->EdtCodCliExit();
        t->btnCarregarAbertosClick();
        return t;
    }
};

TEST_F(TelasReceber, EnterNoCodigoCarregaOCliente)
{
    // The cashier types the code and Enter: the customer is loaded on the
    // way to the next control, never stopping on the look-up button.
    TFrmContasRecRec t;
    t.show();
    t.activateWindow();
    // Typed keys and focus depend on an active window, so the test stops here if the window never
    // becomes one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t));
    t.EdtCodCli->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(t.EdtCodCli, QStringLiteral("3"));
    QTest::keyClick(t.EdtCodCli, Qt::Key_Return);
    // The customer may be loaded after the key press has returned, so the name is polled for up to
    // 50 x 10 ms, leaving as soon as it appears.
    for (int i = 0; i < 50 && t.EdtNomeCli->text().isEmpty(); ++i)
        QTest::qWait(10);
    EXPECT_EQ(t.EdtNomeCli->text(), "JOSE DOS SANTOS") << prompt.textos(PromptKind::Atencao).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(t.LLimiteCred->text(), "800,00");
    EXPECT_NE(t.focusWidget(), t.BtnConsCli);
}

TEST_F(TelasReceber, BuscaPorDocumentoEPeloCodigoDoCarne)
{
    Parcela(41, 1, 2, "100", kHoje.addDays(5));
    Parcela(42, 1, 3, "70", kHoje.addDays(5));
    // The doubled quote is SQL escaping, so the stored number is NF 9'1. Searching for it shows
    // that a quote in the typed text does not break the query.
    Executa(QStringLiteral("UPDATE CONTAS_RECEBER SET NUMDOCUMENTO_CTR = 'NF 9''1' WHERE COD_CTR = 42"));
    auto t = Tela(TFrmContasRecRec::Documento, QStringLiteral("NF 9'1"));
    ASSERT_EQ(t->QConsARec->rowCount(), 1);
    EXPECT_EQ(t->QConsARec->value(0, QStringLiteral("COD_CTR")).asInteger(), 42);
    // This search goes by document and loads no customer, so the credit limit stays at zero.
    EXPECT_EQ(t->LLimiteCred->text(), "0,00");

    t = Tela(TFrmContasRecRec::LeitorCodBarra, QStringLiteral("CTR41#1"));
    ASSERT_EQ(t->QConsARec->rowCount(), 1);
    EXPECT_EQ(t->QConsARec->value(0, QStringLiteral("COD_CTR")).asInteger(), 41);
    // A code the scanner cut short, and a deactivated instalment, give nothing.
    t = Tela(TFrmContasRecRec::LeitorCodBarra, QStringLiteral("CTR41"));
    EXPECT_EQ(t->QConsARec->rowCount(), 0);
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).contains(QStringLiteral("Informe o Codigo do Carne")));
    Executa(QStringLiteral("UPDATE CONTAS_RECEBER SET DESATIVADO = 'S' WHERE COD_CTR = 41"));
    t = Tela(TFrmContasRecRec::LeitorCodBarra, QStringLiteral("CTR41#1"));
    EXPECT_EQ(t->QConsARec->rowCount(), 0);
    // With nothing loaded there is nothing to receive, so the button must stay off.
    EXPECT_FALSE(t->BtnRec->isEnabled());
}

TEST_F(TelasReceber, AlteraDesativaEBloqueia)
{
    Parcela(50, 1, 2, "100", kHoje.addDays(5));
    Parcela(51, 1, 2, "40", kHoje.addDays(35));
    auto t = Tela(TFrmContasRecRec::Cliente, QStringLiteral("2"));
    ASSERT_EQ(t->QConsARec->rowCount(), 2);
    // Row 1 is instalment 51, the later of the two due dates.
    t->DBGridARec->setCurrentIndex(t->QConsARec->index(1, 0));
    prompt.respondeSim(); // Confirma a ALTERAÇÃO do Lançamento?
    t->AlterarValorVencimento1Click();
    // The question has to name the selected row, not the first one: 40,00, due 35 days after 10
    // March, which is 14 April.
    EXPECT_TRUE(prompt.textos(PromptKind::Pergunta).value(0).startsWith(
        QStringLiteral("Confirma a ALTERAÇÃO do Lançamento?\rCliente: MARIA DA SILVA\rValor: 40,00\rVencimento: 14/04/2026")));
    ASSERT_TRUE(t->PanelObs->isVisible());
    t->edtVencimento->setText(QStringLiteral("20/04/2026"));
    t->EdtValor->setValue(Reais("45.5"));
    t->EdtObs->setText(QStringLiteral("COMBINADO COM O CLIENTE"));
    t->btnObsGravarClick();
    EXPECT_FALSE(t->PanelObs->isVisible());
    // Linhas gives each row as one text with its columns joined by '|', so value, date and note
    // are checked together.
    EXPECT_EQ(Linhas(QStringLiteral("SELECT VALOR_CTR, VENCTO_CTR, OBS_CTR FROM CONTAS_RECEBER WHERE COD_CTR = 51")),
              QStringList{"45.50|20/04/2026|COMBINADO COM O CLIENTE"});
    EXPECT_EQ(t->DBGridARec->currentIndex().row(), 1); // the changed one is current again

    t->DBGridARec->setCurrentIndex(t->QConsARec->index(0, 0));
    prompt.respondeSim(); // Confirma a EXCLUSÃO do Lançamento?
    t->ExcluirLanamento1Click();
    // Deleting only marks the row as deactivated. It is still in the table, but the reloaded list
    // no longer shows it.
    EXPECT_EQ(Linhas(QStringLiteral("SELECT DESATIVADO FROM CONTAS_RECEBER WHERE COD_CTR = 50")), QStringList{"S"});
    EXPECT_EQ(t->QConsARec->rowCount(), 1);

    // Blocking asks for the release password first.
    Executa(QStringLiteral("UPDATE PARAMETROS SET SENHA_EXCLUIR_VENDA = 'ABC1'"));
    // The reply to the password window has to be registered before the click that opens it; it
    // then fills in the password and confirms it while that click is still being handled.
    Quando<TFrmSenhaLiberaVenda>([](TFrmSenhaLiberaVenda *s) {
        s->EdtSenha->setText(QStringLiteral("ABC1"));
        s->EdtSenhaEnter();
    });
    prompt.respondeSim(); // Deseja Bloquear o Cliente?
    t->BtnAlterarSituacaoClick();
    EXPECT_EQ(Linhas(QStringLiteral("SELECT BLOQUEADO_CLI FROM CLIENTE WHERE COD_CLI = 2")), QStringList{"S"});
    EXPECT_EQ(t->LSit->text(), "BLOQUEADO");
    EXPECT_TRUE(prompt.textos(PromptKind::Pergunta).contains(QStringLiteral("Deseja Bloquear o Cliente?")));
}

TEST_F(TelasReceber, ExtratoNaBobina)
{
    Parcela(60, 1, 2, "100", kHoje.addDays(-10), "3", "2");
    Parcela(61, 1, 2, "50", kHoje.addDays(20));
    auto t = Tela(TFrmContasRecRec::Cliente, QStringLiteral("2"));
    // Stands in for the choice of print format by setting the roll directly. It is put back after
    // printing so that the setting does not carry over into later tests.
    DefineFormatoImpressao([](int) { sFormatoImpressao = QStringLiteral("BOBINA"); });
    // The two answers are used in the order queued: no to printing only the selected rows, then
    // yes to printing the due dates.
    prompt.respondeNao(); // Imprimir só Selecionadas?
    prompt.respondeSim(); // Imprimir Vencimento?
    t->BtnExtClick();
    DefineFormatoImpressao({});
    // Instalment 60 is 10 days late: 1,00 of interest at 3 % a month plus a 2 % fine make 3,00, so
    // its total is 103,00. Instalment 61 is not due and gains nothing. The totals therefore read
    // 150,00 + 3,00 = 153,00.
    EXPECT_EQ(TextoGerencial(), (QStringList{"Cliente: 2 - MARIA DA SILVA", "======================================",
                                            "Parcela  Vencto.    Valor     Total ", "--------------------------------------",
                                            "60/1      28/02/26    100,00    103,00", "61/1      30/03/26     50,00     50,00",
                                            "--------------------------------------", "",
                                            "  Total a Liquido:  150,00", "  Total de Juros:   3,00",
                                            "  Total a Pagar:    153,00", "", "", "", "."}));
}

TEST_F(TelasReceber, IndicadorDeCreditoPisca)
{
    TfraCreditoCliente f;
    f.show();
    f.Inicia(4);
    // The timer's handler is called by hand, so each call is one blink step and the test need not
    // wait for real time.
    f.tCreditoClienteTimer();
    EXPECT_FALSE(f.pnlCreditoCliente->isVisible());
    EXPECT_FALSE(f.tCreditoCliente->isActive()); // no balance: stays off
    ASSERT_GT(LancaCreditoDebitoCliente(4, 0, QStringLiteral("C"), QStringLiteral("CREDITO"), Reais("12.5"), QString(), 5), 0);
    // The indicator had switched itself off for lack of a balance, so it has to be started again
    // to pick up the new credit.
    f.Inicia(4);
    f.tCreditoClienteTimer();
    EXPECT_TRUE(f.pnlCreditoCliente->isVisible());
    EXPECT_EQ(f.lblCreditoCliente->text(), "12,50");
    // Each step flips the panel: shown on the first, hidden on the second, with the timer still
    // running for the next one.
    f.tCreditoClienteTimer();
    EXPECT_FALSE(f.pnlCreditoCliente->isVisible());
    EXPECT_TRUE(f.tCreditoCliente->isActive());
}

TEST_F(TelasReceber, ComprovanteDosItensDaVenda)
{
    Venda(800, 2, "20");
    // The header is turned off because the line positions checked below count from the top of the
    // voucher.
    Executa(QStringLiteral("UPDATE PARAMETROS SET IMP_CABECALHO = 'N', LINHAS_FINAL = 2"));
    Executa(QStringLiteral("INSERT INTO ITENS_VENDA (COD_VEN, ORDEM, COD_PRO, COD_EMP, QUANT, VALOR, DESCONTO, CANCELADO) "
                           "VALUES (800, 1, 1, 1, 2, 10, 1, 0)"));
    // This item is cancelled: it must still be listed, but its 4.99 must stay out of the total.
    Executa(QStringLiteral("INSERT INTO ITENS_VENDA (COD_VEN, ORDEM, COD_PRO, COD_EMP, QUANT, VALOR, DESCONTO, CANCELADO) "
                           "VALUES (800, 2, 2, 1, 1, 4.99, 0, 1)"));
    TFrmContasRecItens f;
    // The sale's code is set before the window is shown, since the items are already expected in
    // the grid right after showing it.
    f.iCodVenda = 800;
    f.show();
    QApplication::processEvents();
    ASSERT_EQ(f.QConsItens->rowCount(), 2);
    EXPECT_TRUE(f.BtnComp->isEnabled());
    const QStringList g = f.Comprovante().grid();
    ASSERT_GE(g.size(), 13);
    EXPECT_EQ(g[0], QString(53, QLatin1Char('=')));
    EXPECT_EQ(g[1], "terça-feira, 10 de março de 2026");
    EXPECT_TRUE(g[2].startsWith("Orcamento....: 800"));
    EXPECT_EQ(g[5], "Cod.       Descricao         Quant.   Unit.    Total");
    EXPECT_TRUE(g[7].startsWith("1     ARROZ TIPO 1 5KG    2,00     10,00     20,00")) << g[7].toStdString();
    EXPECT_EQ(g[8], "      Desconto                               -1,00");
    EXPECT_TRUE(g[10].startsWith("      Cancelado Item 2")) << g[10].toStdString();
    // The total is 2 x 10,00 less the discount of 1,00, without the cancelled item. The 30 spaces,
    // the 11 characters of the label and 4 more spaces fill 45 columns.
    EXPECT_EQ(g[12], QString(30, QLatin1Char(' ')) + "Total.....:    19,00"); // the value from column 46
}

} // namespace
