// The product screens reached through the program's own start-up: the
// sale's F2 look-up capturing into the sale, and the main window's menu
// opening the registrations, the price change and the promotion run.
#include "customers_products/screens/UAlteracaoDePrecoCodBarra.h"
#include "customers_products/screens/Combos.h"
#include "customers_products/screens/UAtualizaPromocao.h"
#include "customers_products/screens/UCadProdutoSimplificado.h"
#include "customers_products/screens/UConsProd.h"
#include "customers_products/screens/uCadClienteSimplificado.h"
#include "platform/ui/CurrencyEdit.h"
#include "sale/screens/UVendasCaixa.h"
#include "sale/screens/VizinhosVenda.h"
#include "tests/support/ProgramaFixture.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Runs the message loop until the condition holds or the time passes.
bool Espera(const std::function<bool()> &condicao, int ms)
{
    // The condition is tested before the deadline, so one that already holds succeeds even with no
    // time left. With 5000 ms and pauses of 10 ms there are at most about 500 tries.
    QDeadlineTimer prazo(ms);
    while (!condicao()) {
        if (prazo.hasExpired())
            return false;
        // qWait handles events while it waits; a plain sleep would keep the awaited window from
        // ever opening.
        QTest::qWait(10);
    }
    return true;
}

// The modal look-up, once it is on screen.
TFrmConsProd *ConsultaAberta()
{
    // Null both when nothing is modal and when the modal window is of another class, so it serves
    // as a wait condition and as a test that the look-up is still open.
    return qobject_cast<TFrmConsProd *>(QApplication::activeModalWidget());
}

// The tests write their parameters and rows before IniciaCaixa or IniciaAdmin, so the program
// starts with them in place.
class ProgramaProdutos : public ProgramaFixture {};

TEST_F(ProgramaProdutos, F2NaVendaPesquisaPorPalavrasECapturaNaVenda)
{
    Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, HORA_ABRE) "
                           "VALUES (41, 1, 1, 2, CURRENT_DATE, CURRENT_TIME)"));
    Executa(QStringLiteral("UPDATE PARAMETROS SET CONSULTAR_PRODUTO = 'S'"));
    // Holds both searched words in the opposite order. A search that ignored the order typed would
    // find two products instead of one.
    Executa(QStringLiteral("INSERT INTO PRODUTO (COD_PRO, CODIGO_BARRA_PRO, NOME_PRO, DESC_CUPOM, VALOR_PRO, ATIVO_PRO) "
                           "VALUES (200, '7890000002008', 'TIPO ARROZ', 'TIPO ARROZ', 3, 'S')"));
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    ASSERT_TRUE(Vizinhos().ConsultaProduto) << "the program sets the sale's product look-up";

    QString codigo, nome, foco;
    // Starting at -1 tells "the look-up was never reached" apart from "no rows found" or "nothing
    // captured".
    int linhas = -1, capturado = -1;
    // Two modal loops are nested here. btnEcf->click() below blocks in the sale window, where this
    // timer runs; the F2 key then blocks in the look-up, where the inner timer runs. Each step is
    // queued before the call that blocks, and the locals captured by reference outlive both loops
    // because the click returns last.
    QTimer::singleShot(0, [&] {
        QPointer<TFrmVendasCaixa> t = FrmVendasCaixa.data();
        if (!t)
            return;
        t->activateWindow();
        QTest::qWaitForWindowActive(t);
        // Has to be queued before F2 is sent, as that keyClick returns only once the look-up has
        // closed. If no look-up appears within 5 seconds it gives up and the values stay at -1.
        QTimer::singleShot(0, [&] {
            if (!Espera([] { return ConsultaAberta() != nullptr; }, 5000))
                return;
            TFrmConsProd *c = ConsultaAberta();
            // focusWidget() answers for the active window, so the look-up must be active before
            // the focus is read and keys are sent to it.
            QApplication::setActiveWindow(c);
            QTest::qWaitForWindowActive(c);
            c->EdtConsulta->setFocus();
            QTest::keyClicks(c->EdtConsulta, QStringLiteral("ARROZ TIPO"));
            QTest::keyClick(c->EdtConsulta, Qt::Key_Return);
            linhas = c->RegistrosEncontrados();
            // Enter in the grid goes to "Capturar Produto", Enter captures.
            QTest::keyClick(c->DBGrid, Qt::Key_Return);
            foco = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("-");
            if (QWidget *f = QApplication::focusWidget())
                QTest::keyClick(f, Qt::Key_Return);
            capturado = c->Capturado().codProduto;
            // If the second Enter did not close the look-up, it is closed here; otherwise the F2
            // call would stay blocked and the test would hang.
            if (ConsultaAberta())
                ConsultaAberta()->reject();
        });
        t->edtCodBarra->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(t->edtCodBarra, Qt::Key_F2);
        // The look-up has closed by now, so these fields show what it handed to the sale. They are
        // copied before the window is left.
        codigo = t->edtCodBarra->text();
        nome = t->PanelNomeProduto->text();
        QTest::keyClick(t->edtCodBarra, Qt::Key_Escape);
        // `t` is a QPointer, null if Escape led to the window being destroyed. A window still
        // visible is closed by force so that btnEcf->click() can return.
        if (t && t->isVisible())
            t->done(QDialog::Rejected);
    });
    janela->btnEcf->click();
    EXPECT_EQ(linhas, 1) << "\"ARROZ TIPO\" finds ARROZ TIPO 1 5KG and not TIPO ARROZ";
    // The demo station reads products by code (Paf_Ecf.ini ConsultaPorCodigo=S).
    EXPECT_EQ(capturado, 1) << foco.toStdString();
    EXPECT_EQ(codigo, QStringLiteral("1")) << Mensagens();
    EXPECT_EQ(nome, QStringLiteral("ARROZ TIPO 1 5KG"));
}

TEST_F(ProgramaProdutos, MenuAbreCadastrosAlteracaoDePrecoEPromocoes)
{
    Executa(QStringLiteral("UPDATE PARAMETROS SET PDV_ATIVAR_GESTAO = 'S'"));
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    // Looks for the screen among the MDI sub-windows. A screen created but left outside the main
    // window has a valid pointer and still fails this test.
    auto aberta = [janela](QWidget *tela) {
        for (QMdiSubWindow *sw : janela->MenuMdi2->subWindowList())
            if (sw->widget() == tela)
                return true;
        return false;
    };
    janela->MI_CAD_PRO_SIMPClick();
    ASSERT_FALSE(FrmCadProdutoSimplificado.isNull()) << Mensagens();
    EXPECT_TRUE(aberta(FrmCadProdutoSimplificado));
    EXPECT_TRUE(FrmCadProdutoSimplificado->BtnGravar->isEnabled()) << "a new product is started";
    janela->MI_CAD_CLI_SIMPClick();
    ASSERT_FALSE(frmCadClienteSimplificado.isNull()) << Mensagens();
    EXPECT_TRUE(aberta(frmCadClienteSimplificado));
    janela->AlteraodePreoporCodBarra1Click();
    ASSERT_FALSE(frmAlteracaoDePrecoCodBarra.isNull()) << Mensagens();
    EXPECT_TRUE(aberta(frmAlteracaoDePrecoCodBarra));

    // A code no product has opens the registration with it.
    frmAlteracaoDePrecoCodBarra->EdtCodBarra->setText(QStringLiteral("7890000009990"));
    // The product registration opened by the first menu step is still there, and it is this same
    // form that must receive the unknown code.
    frmAlteracaoDePrecoCodBarra->BuscaCodigo();
    EXPECT_EQ(FrmCadProdutoSimplificado->EdtCodBarra->text(), QStringLiteral("7890000009990"));

    bool promocao = false;
    // Queued first because the menu handler below blocks in the promotion dialog. `promocao` turns
    // true only when that dialog was really found, so a handler that opens nothing is noticed.
    QTimer::singleShot(0, [&] {
        if (!Espera([] { return qobject_cast<TFrmAtualizaPromocao *>(QApplication::activeModalWidget()); }, 5000))
            return;
        auto *p = qobject_cast<TFrmAtualizaPromocao *>(QApplication::activeModalWidget());
        promocao = true;
        p->BtnOK->click();
        // Closes the dialog after the run, letting AtualizaPromoo1Click return.
        p->reject();
    });
    janela->AtualizaPromoo1Click();
    EXPECT_TRUE(promocao);
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).contains(QStringLiteral("Processo Concluído\r[0] Total de produtos Atualizados")))
        << Mensagens();
}

// A product saved without a bar code from the registration the menu opens:
// its code follows the greatest one (also one typed by hand) and is its bar
// code.
TEST_F(ProgramaProdutos, CadastroPeloMenuSemCodigoDeBarrasTomaOCodigoSeguinte)
{
    Executa(QStringLiteral("UPDATE PARAMETROS SET PDV_ATIVAR_GESTAO = 'S'"));
    // Code 5000 stands for one typed by hand and becomes the greatest in the table, so the next
    // two products must take 5001 and 5002.
    Executa(QStringLiteral("INSERT INTO PRODUTO (COD_PRO, CODIGO_BARRA_PRO, NOME_PRO, ATIVO_PRO) VALUES (5000, "
                           "'7890000050007', 'DIGITADO A MAO', 'S')"));
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    janela->MI_CAD_PRO_SIMPClick();
    ASSERT_FALSE(FrmCadProdutoSimplificado.isNull()) << Mensagens();
    TFrmCadProdutoSimplificado *f = FrmCadProdutoSimplificado;
    // F5 starts a product (the first one is started on opening), F6 saves.
    for (const char *nome : {"PAO DE QUEIJO", "BOLO DE FUBA"}) {
        // In the first round saving is already enabled and F5 is skipped. The save then disables
        // the button, so the second round has to start its product with F5.
        if (!f->BtnGravar->isEnabled())
            QTest::keyClick(f->EdtCodBarra, Qt::Key_F5);
        ASSERT_TRUE(f->BtnGravar->isEnabled()) << Mensagens();
        f->edtNome->setText(QString::fromLatin1(nome));
        f->EdtValor->setValue(Currency::fromInt(12));
        PosicionaCombo(2, 4, f->cbxTributacao);
        QTest::keyClick(f->EdtCodBarra, Qt::Key_F6);
        // A disabled save button is the sign that F6 stored the product; the next round relies on
        // it to send F5.
        EXPECT_FALSE(f->BtnGravar->isEnabled()) << nome << ": " << Mensagens();
    }
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).isEmpty()) << Mensagens();
    // Joins code and bar code of the products above 5000, which leaves out the hand-typed one.
    // Equal numbers on both sides of "=" show that the code was also used as bar code.
    EXPECT_EQ(Valor(QStringLiteral("SELECT LIST(COD_PRO || '=' || CODIGO_BARRA_PRO, ' ') FROM (SELECT COD_PRO, "
                                   "CODIGO_BARRA_PRO FROM PRODUTO WHERE COD_PRO > 5000 ORDER BY COD_PRO)"))
                  .toString(),
              QStringLiteral("5001=5001 5002=5002"));
}

} // namespace
