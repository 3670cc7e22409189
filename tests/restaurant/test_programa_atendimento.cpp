// The table service screen as the waiter and the cashier meet it: the
// program started as main() starts it, "Mesas Atendimento" of the main
// window, every step typed into whichever control has the focus (or a
// click where a person clicks), and the database and the kitchen's tickets
// read afterwards.
#include "tests/restaurant/apoio_telas.h"
#include "tests/support/ProgramaFixture.h"
#include "tests/support/TelaFechamento.h"

#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "restaurant/screens/ModeloItensConta.h"
#include "restaurant/screens/UMesasAtendimento.h"
#include "restaurant/screens/USaboresAdicionais.h"
#include "restaurant/screens/UfraProdMesa.h"
#include "sale/screens/EditValor.h"
#include "sale/screens/UFechaVenda.h"
#include "sale/screens/UVendasCaixa.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QInputDialog>
#include <QKeySequence>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

// The control the keyboard types into: an open menu, else the focus of the
// window on top.
QWidget *Foco()
{
    if (QWidget *p = QApplication::activePopupWidget())
        return p->focusWidget() ? p->focusWidget() : p;
    if (QWidget *w = QApplication::activeModalWidget(); w && w->focusWidget())
        return w->focusWidget();
    return QApplication::focusWidget();
}

// Keys typed one after another with no pause in between, each into the
// control that has the focus when it arrives ("\n" is Enter).
void DigitaTeclas(const QString &teclas)
{
    for (QChar c : teclas) {
        QWidget *w = Foco();
        ASSERT_NE(w, nullptr) << "nenhum controle com o foco";
        if (c == QLatin1Char('\n'))
            QTest::keyClick(w, Qt::Key_Return);
        else
            QTest::keyClick(w, c.toLatin1());
    }
}

void Tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QWidget *w = Foco();
    ASSERT_NE(w, nullptr) << "nenhum controle com o foco";
    QTest::keyClick(w, k, m);
}

QString Nome(QWidget *w)
{
    return w ? w->objectName() : QStringLiteral("(nenhum)");
}

} // namespace

class AtendimentoPrograma : public ProgramaFixture, protected ImpressoesDoTeste {
protected:
    AtendimentoPrograma() : ImpressoesDoTeste(home) {}
    void SetUp() override
    {
        ProgramaFixture::SetUp();
        Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, HORA_ABRE) "
                               "VALUES (41, 1, 1, 1, CURRENT_DATE, CURRENT_TIME)"));
        CapturaImpressoes();
    }
    void TearDown() override
    {
        EXPECT_EQ(SoltaImpressoes(), 0) << "a window the test waited for never came";
        ProgramaFixture::TearDown();
    }
    void ManterMesa(bool manter)
    {
        GravaIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"), QStringLiteral("ManterMesaAberta"),
                 manter ? QStringLiteral("S") : QStringLiteral("N"));
    }
    // The table screen from the main window's menu; `passos` run on it once
    // it is on screen and active. False when it never came.
    bool NaTelaDeMesas(TFrmPadraoVidODo *janela, const std::function<void(TfrmMesasAtendimento *)> &passos)
    {
        bool rodou = false;
        QuandoAparecer([] { return frmMesasAtendimento.data(); }, [&](QWidget *) {
            QPointer<TfrmMesasAtendimento> t = frmMesasAtendimento.data();
            rodou = true;
            t->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(t));
            passos(t);
            if (t && t->isVisible())
                t->close();
        });
        janela->M017Click();
        return rodou;
    }
    // The kitchen tickets printed so far, as text.
    QStringList TicketsCozinha()
    {
        QStringList r;
        for (int i = 0; i < documentos.size(); ++i)
            if (saidas[i].titulo == QLatin1String("ppRPTPedidoAgrupado"))
                r << TextoPdf(documentos[i]);
        return r;
    }
    // F7 on the table screen: the tab's sale, `naVenda` on its screen, then
    // F5 and the closing confirmed (PageDown) with cash, the whole amount.
    void VendeEmDinheiroPorF7(const std::function<void(TFrmVendasCaixa *)> &naVenda = {})
    {
        QuandoAparecer([] { return FrmVendasCaixa.data(); }, [naVenda](QWidget *) {
            QPointer<TFrmVendasCaixa> v = FrmVendasCaixa.data();
            v->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(v));
            if (naVenda)
                naVenda(v);
            QuandoAparecer([] { return FrmFechaVenda.data(); }, [](QWidget *w) {
                QPointer<QWidget> f = w;
                QTest::keyClick(Foco() ? Foco() : w, Qt::Key_PageDown);
                if (f && f->isVisible())
                    f->close();
            });
            QTest::keyClick(v->edtCodBarra, Qt::Key_F5);
            if (v && v->isVisible())
                v->done(QDialog::Rejected);
        });
        Tecla(Qt::Key_F7);
    }
    // The sale receipts printed so far, as text.
    QStringList Comprovantes()
    {
        QStringList r;
        for (int i = 0; i < documentos.size(); ++i)
            if (saidas[i].titulo == QLatin1String("COMPROVANTE DE VENDA"))
                r << TextoPdf(documentos[i]);
        return r;
    }
    QString Linhas(int conta)
    {
        QStringList r;
        auto db = base->connect();
        pdv::db::Transaction tr(db.get());
        tr.startReadOnly();
        pdv::db::Query q(db.get(), &tr);
        q.setSQL(QStringLiteral("SELECT I.COD_PRO, I.QUANT, I.VALOR, I.IMPRESSO FROM ITENS_CONTA_CLIENTE I "
                                "INNER JOIN CONTA_CLIENTE C ON C.CODIGO = I.CODIGO "
                                "WHERE C.CONTA = :C ORDER BY I.ORDEM"));
        q.paramByName(QStringLiteral("C")).setInteger(conta);
        q.open();
        for (; !q.eof(); q.next())
            r << QStringLiteral("%1 %2 x %3 [%4]")
                     .arg(q.field(0).asInteger())
                     .arg(CurrToStr(q.field(1).asCurrency()))
                     .arg(CurrToStr(q.field(2).asCurrency()))
                     .arg(q.field(3).asString().trimmed());
        tr.commit();
        return r.join(QStringLiteral("; "));
    }
};

// A table's whole service by keyboard: open, items, F12 sends them to the
// kitchen, one more item, F7 hands the tab to the sale, closed with cash.
// The kitchen gets each line once (F12 the first two, the closing only the
// one it never got), its tickets name the table, and the table screen is
// back, cleared, for the next table.
TEST_F(AtendimentoPrograma, ServicoCompletoCozinhaUmaVezPorLinhaETelaVoltaLimpa)
{
    Executa(QStringLiteral("UPDATE CAIXA SET IMP_COMANDA_MESA = '2', FP_TIPOIMPRESSAO = 2, BR_PESSOAS_POR_MESA = 'S' "
                           "WHERE COD_CAI = 1"));
    // The tab's internal code (generator) differs from the table's number.
    Executa(QStringLiteral("SET GENERATOR GNT_COD_CONTA_CLIENTE TO 40"));
    ManterMesa(true);
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    bool vendeu = false;
    const bool rodou = NaTelaDeMesas(janela, [&](TfrmMesasAtendimento *t) {
        t->EdtMesa->setFocus();
        // Table 5, waiter 2, X-BURGUER x 2, PORCAO DE FRITAS.
        DigitaTeclas(QStringLiteral("5\n2\n49\n2\n\n\n50\n\n\n\n"));
        ASSERT_EQ(Linhas(5), QStringLiteral("49 2 x 18 [0]; 50 1 x 22 [0]")) << Mensagens();
        prompt.respondeTexto(QStringLiteral("3"));
        Tecla(Qt::Key_F9);
        Tecla(Qt::Key_F12);
        // After F12 the waiter takes the table up again for one more item.
        EXPECT_EQ(Nome(Foco()), QStringLiteral("EdtMesa"));
        DigitaTeclas(QStringLiteral("5\n"));
        if (Nome(Foco()) == QLatin1String("EdtCodGarcon"))
            DigitaTeclas(QStringLiteral("2\n"));
        DigitaTeclas(QStringLiteral("51\n\n\n\n"));
        ASSERT_EQ(Linhas(5), QStringLiteral("49 2 x 18 [1]; 50 1 x 22 [1]; 51 1 x 9 [0]")) << Mensagens();

        QuandoAparecer([] { return FrmVendasCaixa.data(); }, [&](QWidget *) {
            QPointer<TFrmVendasCaixa> v = FrmVendasCaixa.data();
            vendeu = true;
            v->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(v));
            QuandoAparecer([] { return FrmFechaVenda.data(); }, [&](QWidget *w) {
                QPointer<QWidget> f = w;
                // Cash, the whole amount as the closing offers it.
                QTest::keyClick(Foco() ? Foco() : w, Qt::Key_PageDown);
                if (f && f->isVisible()) {
                    ADD_FAILURE() << "o fechamento não fechou: " << Mensagens();
                    f->close();
                }
            });
            QTest::keyClick(v->edtCodBarra, Qt::Key_F5);
            // The sale screen closes by itself after the tab's sale.
            if (v && v->isVisible()) {
                ADD_FAILURE() << "a tela de venda ficou aberta: " << Mensagens();
                v->done(QDialog::Rejected);
            }
        });
        Tecla(Qt::Key_F7);
        EXPECT_TRUE(vendeu);
        // The sale screen has gone; the table screen is back, cleared.
        EXPECT_TRUE(FrmVendasCaixa.isNull() || !FrmVendasCaixa->isVisible());
        EXPECT_TRUE(t->isVisible());
        EXPECT_TRUE(t->EdtMesa->text().isEmpty());
        EXPECT_EQ(t->iCodigoContaMesa, 0);
        EXPECT_EQ(t->QBuscaItens->rowCount(), 0);
        EXPECT_EQ(t->PessoasDaTela(), 0);
        EXPECT_EQ(Nome(Foco()), QStringLiteral("EdtMesa"));
        // Ready for the next table at once.
        DigitaTeclas(QStringLiteral("6\n"));
        EXPECT_GT(t->iCodigoContaMesa, 0) << Mensagens();
    });
    ASSERT_TRUE(rodou);
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(Valor(QStringLiteral("SELECT STATUS FROM CONTA_CLIENTE WHERE CONTA = 5")).toInt(), 1);
    EXPECT_EQ(Linhas(5), QStringLiteral("49 2 x 18 [1]; 50 1 x 22 [1]; 51 1 x 9 [1]"));
    const QStringList tickets = TicketsCozinha();
    ASSERT_EQ(tickets.size(), 2) << tickets.join(QStringLiteral("\n----\n")).toStdString();
    EXPECT_TRUE(tickets[0].contains(QStringLiteral("X-BURGUER")) && tickets[0].contains(QStringLiteral("PORCAO DE FRITAS")))
        << tickets[0].toStdString();
    EXPECT_FALSE(tickets[0].contains(QStringLiteral("SUCO")));
    EXPECT_TRUE(tickets[1].contains(QStringLiteral("SUCO NATURAL")) && !tickets[1].contains(QStringLiteral("X-BURGUER")))
        << tickets[1].toStdString();
    // Both name table 5, not the tab's code.
    for (const QString &t : tickets) {
        EXPECT_TRUE(t.contains(QStringLiteral("MESA: 005"))) << t.toStdString();
        EXPECT_FALSE(t.contains(QStringLiteral("041"))) << t.toStdString();
    }
}

// The whole opening typed at full speed after a look at the open tables
// (F2, left with Esc): the Enter of the waiter's code moves on, and the
// product code lands in the product field.
TEST_F(AtendimentoPrograma, AberturaDigitadaDeUmaVez)
{
    ManterMesa(true);
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const bool rodou = NaTelaDeMesas(janela, [&](TfrmMesasAtendimento *t) {
        t->EdtMesa->setFocus();
        QuandoAparecer([] { return QApplication::activeModalWidget() != frmMesasAtendimento.data()
                                       ? QApplication::activeModalWidget()
                                       : nullptr; },
                       [](QWidget *consulta) { QTest::keyClick(consulta, Qt::Key_Escape); });
        Tecla(Qt::Key_F2);
        // The window manager gives the keyboard back to the screen.
        t->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(t));
        t->EdtMesa->setFocus();
        DigitaTeclas(QStringLiteral("7\n2\n49\n"));
        EXPECT_EQ(t->EdtCodGarcon->text(), QStringLiteral("2"));
        EXPECT_EQ(t->EdtCodPro->text(), QStringLiteral("49"));
        EXPECT_EQ(t->EdtNomePro->text(), QStringLiteral("X-BURGUER"));
        EXPECT_EQ(Nome(Foco()), QStringLiteral("EdtQuant"));
        DigitaTeclas(QStringLiteral("\n\n\n"));
    });
    ASSERT_TRUE(rodou);
    EXPECT_FALSE(prompt.textos(PromptKind::Atencao).join(QLatin1Char(' ')).contains(QStringLiteral("Garçon")))
        << Mensagens();
    EXPECT_EQ(Linhas(7), QStringLiteral("49 1 x 18 [0]"));
}

// Persons and cover by keyboard: F9, shown on the screen, asks the persons
// and the waiter goes on typing where he was; the notes box shows the focus.
TEST_F(AtendimentoPrograma, PessoasPorF9EFocoVisivel)
{
    Executa(QStringLiteral("UPDATE CAIXA SET BR_TAXA_SERVICO = 10, BR_TAXA_COVER = 5, BR_PESSOAS_POR_MESA = 'S' "
                           "WHERE COD_CAI = 1"));
    ManterMesa(true);
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const bool rodou = NaTelaDeMesas(janela, [&](TfrmMesasAtendimento *t) {
        // The key is on the screen beside the persons.
        auto *rotulo = t->findChild<QLabel *>(QStringLiteral("lblPessoas"));
        ASSERT_NE(rotulo, nullptr);
        EXPECT_TRUE(rotulo->isVisible() && rotulo->text().contains(QStringLiteral("F9")));
        t->EdtMesa->setFocus();
        DigitaTeclas(QStringLiteral("5\n2\n50\n\n\n\n"));
        ASSERT_EQ(Nome(Foco()), QStringLiteral("EdtCodPro"));
        prompt.respondeTexto(QStringLiteral("4"));
        Tecla(Qt::Key_F9);
        // 22.00 + 10 % + 4 x 5.00
        EXPECT_EQ(t->EdtTotalTotal->text(), QStringLiteral("44,20")) << Mensagens();
        EXPECT_EQ(Nome(Foco()), QStringLiteral("EdtCodPro"));
        // The button is reached by the keyboard too (Shift+Tab from the waiter).
        EXPECT_TRUE(t->btnPessoas->focusPolicy() & Qt::TabFocus);

        // The notes box's frame changes with the focus (its top edge, away
        // from the text cursor).
        t->EdtCodPro->setFocus();
        QApplication::processEvents();
        const QImage sem = t->mmObservacao->grab().toImage();
        t->mmObservacao->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(t->mmObservacao->hasFocus());
        const QImage com = t->mmObservacao->grab().toImage();
        const int meio = com.width() / 2;
        EXPECT_NE(com.pixel(meio, 0), sem.pixel(meio, 0));
    });
    ASSERT_TRUE(rodou);
    EXPECT_EQ(Valor(QStringLiteral("SELECT QTD_PESSOA FROM CONTA_CLIENTE WHERE CONTA = 5")).toInt(), 4);
}

// A burger with two add-ons from the product board, with "Manter Mesa"
// unticked: "Lançar" records the three lines together.
TEST_F(AtendimentoPrograma, SaborComDoisAdicionaisSaoTresLinhas)
{
    Executa(QStringLiteral(
        "INSERT INTO PRODUTO (COD_PRO, CODIGO_BARRA_PRO, NOME_PRO, DESC_CUPOM, COD_SEC, CODIGO_UNIDADE_ENTRADA, "
        "CODIGO_UNIDADE_SAIDA, CODIGO_TIPO, VALOR_PRO, PRECO_PRAZO_PRO, VALOR_ATACADO_PRO, PRECO_PRAZO_ATACADO_PRO, "
        "VALOR_CUSTO_PRO, PRECO_CUSTO, ATIVO_PRO, PRODUTO_PESADO_PRO, COD_TRIBUTACAO, COD_NCM, TRIBUTACAOAUTOMATICO) "
        "VALUES (73, '73', 'ADICIONAL BACON', 'ADICIONAL BACON', 6, 1, 1, 1, 5.99, 5.99, 5.99, 5.99, 2, 2, 'S', 'N', 1, "
        "'21069090', 'S')"));
    Executa(QStringLiteral(
        "INSERT INTO PRODUTO (COD_PRO, CODIGO_BARRA_PRO, NOME_PRO, DESC_CUPOM, COD_SEC, CODIGO_UNIDADE_ENTRADA, "
        "CODIGO_UNIDADE_SAIDA, CODIGO_TIPO, VALOR_PRO, PRECO_PRAZO_PRO, VALOR_ATACADO_PRO, PRECO_PRAZO_ATACADO_PRO, "
        "VALOR_CUSTO_PRO, PRECO_CUSTO, ATIVO_PRO, PRODUTO_PESADO_PRO, COD_TRIBUTACAO, COD_NCM, TRIBUTACAOAUTOMATICO) "
        "VALUES (74, '74', 'X-BURGUER DA CASA', 'X-BURGUER DA CASA', 6, 1, 1, 1, 34.9, 34.9, 34.9, 34.9, 12, 12, 'S', "
        "'N', 1, '21069090', 'S')"));
    Executa(QStringLiteral("DELETE FROM PRODUTO_PRODUTOS WHERE COD_PRO = 49"));
    for (int rel : {74, 73, 51})
        Executa(QStringLiteral("INSERT INTO PRODUTO_PRODUTOS (COD_PRO, COD_PRO_REL, EQUIVALENTE) VALUES (49, %1, 'N')")
                    .arg(rel));
    ManterMesa(false);
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    bool escolheu = false;
    const bool rodou = NaTelaDeMesas(janela, [&](TfrmMesasAtendimento *t) {
        EXPECT_FALSE(t->CheckManterMesaSelecionada->isChecked());
        t->EdtMesa->setFocus();
        DigitaTeclas(QStringLiteral("5\n2\n"));
        ASSERT_EQ(Nome(Foco()), QStringLiteral("EdtCodPro"));
        TfraProdMesa *botao = t->findChild<TfraProdMesa *>(QStringLiteral("btn1P49"));
        ASSERT_NE(botao, nullptr);
        ASSERT_TRUE(botao->btnProduto->isVisible());
        QuandoAparecer([] { return qobject_cast<TfrmSaboresAdicionais *>(QApplication::activeModalWidget()); },
                       [&](QWidget *w) {
                           auto *s = static_cast<TfrmSaboresAdicionais *>(w);
                           escolheu = true;
                           s->activateWindow();
                           EXPECT_TRUE(QTest::qWaitForWindowActive(s));
                           EXPECT_EQ(Nome(Foco()), QStringLiteral("gridSabores"));
                           // The flavour, Enter to the add-ons (cheapest first):
                           // mark both with Space, Enter to "Lançar", Enter.
                           Tecla(Qt::Key_Return);
                           EXPECT_EQ(Nome(Foco()), QStringLiteral("gridAdicionais"));
                           Tecla(Qt::Key_Space);
                           EXPECT_EQ(s->gridAdicionais->currentRow(), 0);
                           Tecla(Qt::Key_Down);
                           EXPECT_EQ(s->gridAdicionais->currentRow(), 1);
                           Tecla(Qt::Key_Space);
                           EXPECT_EQ(s->edtVrTotal->text(), QStringLiteral("49,89"));
                           Tecla(Qt::Key_Return);
                           EXPECT_EQ(Nome(Foco()), QStringLiteral("btnLancar"));
                           Tecla(Qt::Key_Return);
                       });
        QTest::mouseClick(botao->btnProduto, Qt::LeftButton);
        EXPECT_TRUE(escolheu);
        // No table left on screen: the screen is ready for the next one.
        EXPECT_TRUE(t->EdtMesa->text().isEmpty());
    });
    ASSERT_TRUE(rodou);
    EXPECT_FALSE(prompt.textos(PromptKind::Atencao).join(QLatin1Char(' ')).contains(QStringLiteral("Garçon")))
        << Mensagens();
    EXPECT_EQ(Linhas(5), QStringLiteral("49 1 x 34,9 [0]; 73 1 x 5,99 [0]; 51 1 x 9 [0]"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT CAST(TOTAL AS VARCHAR(20)) FROM CONTA_CLIENTE WHERE CONTA = 5")).toString(),
              QStringLiteral("49.89"));
}

// A delivery customer registered on the "Delivery" panel goes straight on to
// the order: the panel stays with "Efetuar Pedido" enabled and focused, and
// Enter places the order for that customer.
TEST_F(AtendimentoPrograma, ClienteDeEntregaCadastradoSegueParaOPedido)
{
    ManterMesa(true);
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const bool rodou = NaTelaDeMesas(janela, [&](TfrmMesasAtendimento *t) {
        QTest::mouseClick(t->btnDelEntrega, Qt::LeftButton);
        ASSERT_EQ(Nome(Foco()), QStringLiteral("edtTelCli"));
        // No phone: the customer's code is next, and takes all its digits.
        DigitaTeclas(QStringLiteral("\n"));
        ASSERT_EQ(Nome(Foco()), QStringLiteral("edtCodCli"));
        DigitaTeclas(QStringLiteral("123"));
        EXPECT_EQ(t->edtCodCli->text(), QStringLiteral("123"));
        EXPECT_TRUE(t->edtNomeCli->text().isEmpty());
        QTest::mouseClick(t->btnNovoCancelaCliente, Qt::LeftButton);
        ASSERT_EQ(Nome(Foco()), QStringLiteral("edtTelCli"));
        // A phone nobody has: the name is next.
        DigitaTeclas(QStringLiteral("62999887766\n"));
        ASSERT_EQ(Nome(Foco()), QStringLiteral("edtNomeCli")) << Mensagens();
        DigitaTeclas(QStringLiteral("ANA PEREIRA"));
        Tecla(Qt::Key_Tab);
        DigitaTeclas(QStringLiteral("RUA 10"));
        // On through the panel to "Gavar", pressed with Space.
        for (int i = 0; i < 20 && Foco() != t->btnGravarCliente; ++i)
            Tecla(Qt::Key_Tab);
        ASSERT_EQ(Foco(), t->btnGravarCliente);
        Tecla(Qt::Key_Space);
        EXPECT_TRUE(t->pnlDelivery->isVisible());
        EXPECT_EQ(t->PCComanda->currentWidget(), t->tsDelivery);
        EXPECT_TRUE(t->btnEfetuarPedido->isEnabled());
        EXPECT_FALSE(t->btnGravarCliente->isEnabled());
        EXPECT_EQ(Nome(Foco()), QStringLiteral("btnEfetuarPedido"));
        EXPECT_FALSE(t->edtCodCli->text().isEmpty());
        Tecla(Qt::Key_Return);
        EXPECT_EQ(t->EdtMesa->text(), QStringLiteral("3001"));
        EXPECT_GT(t->iCodigoContaMesa, 0);
    });
    ASSERT_TRUE(rodou);
    EXPECT_EQ(Valor(QStringLiteral("SELECT C.NOME_CLI || ' ' || CC.TIPO_DELIVERY FROM CONTA_CLIENTE CC "
                                   "INNER JOIN CLIENTE C ON C.COD_CLI = CC.COD_CLI WHERE CC.CONTA = 3001"))
                  .toString(),
              QStringLiteral("ANA PEREIRA E"));
}

// The screen fits the smallest screen the shop uses, whatever the length of
// the waiters' names (the column holds 60 characters): a name too long for
// its place shows its start, cut with "…", and the whole of it in its tool
// tip: on the waiters' buttons, beside the waiter's code and in the item
// grid, which gets no scroll bar for it.
TEST_F(AtendimentoPrograma, TelaCabeEm1024ComQualquerNomeDeGarcon)
{
    const QString longo = QStringLiteral("MARIA APARECIDA DOS SANTOS SOUZA DE OLIVEIRA E ALBUQUERQUE N");
    ASSERT_EQ(longo.size(), 60);
    ManterMesa(true);
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    int mesa = 4;
    for (const QString &nome : {QStringLiteral("MARIA SOUZA"), longo.left(44), longo}) {
        SCOPED_TRACE(nome.size());
        Executa(QStringLiteral("UPDATE VENDEDOR SET NOME_VEND = '%1' WHERE COD_VEND IN (2, 3)").arg(nome));
        ++mesa;
        const bool rodou = NaTelaDeMesas(janela, [&](TfrmMesasAtendimento *t) {
            const auto cabe = [t](const char *quando) {
                SCOPED_TRACE(quando);
                QApplication::processEvents();
                EXPECT_LE(t->minimumSizeHint().width(), 1024);
                EXPECT_LE(t->minimumSizeHint().height(), 768);
                // On the screen it has (the real 1024x768 is the display tests').
                const QRect tela = t->screen()->availableGeometry();
                EXPECT_TRUE(tela.contains(t->frameGeometry())) << t->width() << "x" << t->height();
            };
            cabe("com os botões dos garçons");
            t->EdtMesa->setFocus();
            DigitaTeclas(QString::number(mesa) + QStringLiteral("\n"));
            ASSERT_EQ(t->pcPaginas->currentWidget(), t->tsGarcon);
            cabe("na página dos garçons");
            QPushButton *botao = t->btnGarcon[2];
            EXPECT_EQ(botao->toolTip(), QStringLiteral("2-") + nome);
            DigitaTeclas(QStringLiteral("2\n50\n\n\n\n"));
            ASSERT_EQ(t->QBuscaItens->rowCount(), 1) << Mensagens();
            cabe("com a linha do garçon");
            EXPECT_EQ(t->EdtNomeGarcon->text(), nome);
            EXPECT_EQ(t->EdtNomeGarcon->toolTip(), nome);
            // The start of the name shows (the field is not scrolled to its end).
            EXPECT_EQ(t->EdtNomeGarcon->cursorPosition(), 0);
            EXPECT_FALSE(t->DBGrid1->horizontalScrollBar()->isVisible());
            const int coluna = 5;
            ASSERT_EQ(t->QBuscaItens->headerData(coluna, Qt::Horizontal).toString(), QStringLiteral("Garçon"));
            EXPECT_EQ(t->QBuscaItens->index(0, coluna).data(Qt::ToolTipRole).toString(), nome);
            EXPECT_GT(t->DBGrid1->columnWidth(1), t->DBGrid1->columnWidth(coluna)) << "o produto sem lugar";
        });
        ASSERT_TRUE(rodou);
    }
}

namespace {

// A control by name as the checks below name it: a product button by its
// frame ("btn2P50"), since every frame names its button alike.
QString NomeControle(QWidget *w)
{
    if (w && w->objectName() == QLatin1String("btnProduto") && w->parentWidget())
        return w->parentWidget()->objectName();
    return Nome(w);
}

// Waits for the window to have the keyboard again (the platform activates
// it through the event loop).
bool ComTeclado(QWidget *w)
{
    return QTest::qWaitFor([w] { return w && QApplication::activeWindow() == w; }, 3000);
}

} // namespace

// Tab walks every control of a tab on screen, in the order of the work, each
// stop showing the focus; Shift+Tab walks the same stops back. The boards
// of buttons are one stop each (the arrows move inside).
TEST_F(AtendimentoPrograma, TabPassaPorCadaControleComFocoVisivel)
{
    Executa(QStringLiteral("UPDATE CAIXA SET BR_TAXA_SERVICO = 10, BR_TAXA_COVER = 5, BR_PESSOAS_POR_MESA = 'S' "
                           "WHERE COD_CAI = 1"));
    ManterMesa(false);
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const bool rodou = NaTelaDeMesas(janela, [&](TfrmMesasAtendimento *t) {
        t->EdtMesa->setFocus();
        DigitaTeclas(QStringLiteral("5\n2\n50\n\n\n\n5\n"));
        ASSERT_EQ(Nome(Foco()), QStringLiteral("EdtCodPro")) << Mensagens();
        ASSERT_EQ(t->QBuscaItens->rowCount(), 1);
        const QStringList esperado = {
            "EdtCodPro",      "EdtQuant",        "mmObservacao",  "BtnGravar",
            "BtnCancelar",    "edtConsProduto",  "btnBuscaProduto", "btn4P21",
            "DBGrid1",        "chkTaxaGorjeta",  "chkTaxaCover",  "CheckManterMesaSelecionada",
            "BtnConferencia", "BtnRecebimento",  "BtnMesasAbertas", "btnTrocaMesa",
            "btnJuntarMesa",  "btnSuporte",      "BtnSair"};
        QStringList ida, semFoco;
        for (int i = 0; i < esperado.size(); ++i) {
            QWidget *w = Foco();
            ida << NomeControle(w);
            ASSERT_TRUE(w && w->isVisible()) << ida.join(QLatin1Char(' ')).toStdString();
            QApplication::processEvents();
            const QImage com = w->grab().toImage();
            if (i + 1 < esperado.size())
                Tecla(Qt::Key_Tab);
            else
                t->EdtCodPro->setFocus();
            QApplication::processEvents();
            if (w->grab().toImage() == com)
                semFoco << NomeControle(w);
        }
        EXPECT_EQ(ida.join(QLatin1Char(' ')).toStdString(), esperado.join(QLatin1Char(' ')).toStdString());
        EXPECT_TRUE(semFoco.isEmpty()) << "foco invisível em: " << semFoco.join(QLatin1Char(' ')).toStdString();

        // Back from the last command to the product field, stop by stop.
        t->BtnSair->setFocus(Qt::TabFocusReason);
        QStringList volta;
        for (int i = 0; i < esperado.size(); ++i) {
            volta.prepend(NomeControle(Foco()));
            if (i + 1 < esperado.size())
                Tecla(Qt::Key_Backtab);
        }
        EXPECT_EQ(volta.join(QLatin1Char(' ')).toStdString(), esperado.join(QLatin1Char(' ')).toStdString());
        // Before the product: the waiter, the persons, the table.
        QStringList antes;
        for (int i = 0; i < 3; ++i) {
            Tecla(Qt::Key_Backtab);
            antes << NomeControle(Foco());
        }
        EXPECT_EQ(antes.join(QLatin1Char(' ')).toStdString(), "EdtCodGarcon btnPessoas EdtMesa");
    });
    ASSERT_TRUE(rodou);
}

// F10 takes the keyboard to the buttons of the page on the right and the
// arrows move among them: a table is opened from the board, the waiter
// chosen from his buttons, a product launched from its board with "+" for
// two, the flavours of a product with add-ons reached by Enter, and the
// product's menu by the Menu key.
TEST_F(AtendimentoPrograma, BotoesDaDireitaPorF10ESetas)
{
    ManterMesa(true);
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    bool sabores = false;
    const bool rodou = NaTelaDeMesas(janela, [&](TfrmMesasAtendimento *t) {
        t->EdtMesa->setFocus();
        Tecla(Qt::Key_F10);
        ASSERT_EQ(Nome(Foco()), QStringLiteral("btnM1"));
        Tecla(Qt::Key_Right);
        EXPECT_EQ(Nome(Foco()), QStringLiteral("btnM2"));
        QWidget *dois = Foco();
        Tecla(Qt::Key_Down);
        ASSERT_NE(Foco(), dois);
        EXPECT_EQ(Foco()->x(), dois->x()) << Nome(Foco()).toStdString();
        EXPECT_GT(Foco()->y(), dois->y());
        Tecla(Qt::Key_Up);
        EXPECT_EQ(Foco(), dois);
        for (int i = 0; i < 3; ++i)
            Tecla(Qt::Key_Right);
        ASSERT_EQ(Nome(Foco()), QStringLiteral("btnM5"));
        Tecla(Qt::Key_Return);
        EXPECT_EQ(t->EdtMesa->text(), QStringLiteral("5"));
        EXPECT_GT(t->iCodigoContaMesa, 0) << Mensagens();
        ASSERT_EQ(t->pcPaginas->currentWidget(), t->tsGarcon);

        Tecla(Qt::Key_F10);
        ASSERT_EQ(Nome(Foco()), QStringLiteral("btnGarcon1"));
        Tecla(Qt::Key_Right);
        ASSERT_EQ(Nome(Foco()), QStringLiteral("btnGarcon2"));
        Tecla(Qt::Key_Return);
        EXPECT_EQ(t->EdtNomeGarcon->text(), QStringLiteral("MARIA SOUZA"));
        EXPECT_EQ(Nome(Foco()), QStringLiteral("EdtCodPro"));
        ASSERT_EQ(t->pcPaginas->currentWidget(), t->tsProdutos);

        // Cola 2L, Suco, Fritas, X-Burguer from the top.
        Tecla(Qt::Key_F10);
        ASSERT_EQ(NomeControle(Foco()), QStringLiteral("btn4P21"));
        Tecla(Qt::Key_Down);
        Tecla(Qt::Key_Down);
        ASSERT_EQ(NomeControle(Foco()), QStringLiteral("btn2P50"));
        auto *fritas = t->findChild<TfraProdMesa *>(QStringLiteral("btn2P50"));
        ASSERT_NE(fritas, nullptr);
        Tecla(Qt::Key_Plus);
        EXPECT_EQ(fritas->EdtQuant->text(), QStringLiteral("2"));
        Tecla(Qt::Key_Return);
        EXPECT_EQ(Linhas(5), QStringLiteral("50 2 x 22 [0]")) << Mensagens();

        // Shift+Tab leaves the board, Tab comes back to the button used last.
        fritas->btnProduto->setFocus(Qt::OtherFocusReason);
        Tecla(Qt::Key_Backtab);
        EXPECT_EQ(Nome(Foco()), QStringLiteral("btnBuscaProduto"));
        Tecla(Qt::Key_Tab);
        EXPECT_EQ(NomeControle(Foco()), QStringLiteral("btn2P50"));
        Tecla(Qt::Key_Tab);
        EXPECT_EQ(Nome(Foco()), QStringLiteral("DBGrid1"));

        // The sizes and fractions menu.
        fritas->btnProduto->setFocus(Qt::OtherFocusReason);
        QuandoAparecer([fritas] { return fritas->pmProduto->isVisible() ? fritas->pmProduto : nullptr; },
                       [](QWidget *menu) { menu->hide(); });
        QContextMenuEvent menuTecla(QContextMenuEvent::Keyboard, QPoint(4, 4));
        QApplication::sendEvent(fritas->btnProduto, &menuTecla);
        EXPECT_TRUE(QTest::qWaitFor([fritas] { return !fritas->pmProduto->isVisible(); }, 2000));

        // X-Burguer has flavours and add-ons: Enter on it shows them.
        QuandoAparecer([] { return qobject_cast<TfrmSaboresAdicionais *>(QApplication::activeModalWidget()); },
                       [&](QWidget *w) {
                           sabores = true;
                           static_cast<QDialog *>(w)->reject();
                       });
        fritas->btnProduto->setFocus(Qt::OtherFocusReason);
        Tecla(Qt::Key_Down);
        ASSERT_EQ(NomeControle(Foco()), QStringLiteral("btn1P49"));
        Tecla(Qt::Key_Return);
    });
    ASSERT_TRUE(rodou);
    EXPECT_TRUE(sabores);
}

// Half a pizza by keyboard: the Menu key on a product button opens its
// fractions and sizes; Esc closes only the menu, Enter and Space choose
// "Metade" (two halves); Tab from the board reaches "Lançar", and from the last command
// as well, before the table number (which would start the table over);
// Enter launches the halves.
TEST_F(AtendimentoPrograma, FracaoPelaTeclaMenuELancar)
{
    ManterMesa(true);
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const bool rodou = NaTelaDeMesas(janela, [&](TfrmMesasAtendimento *t) {
        t->EdtMesa->setFocus();
        DigitaTeclas(QStringLiteral("5\n2\n"));
        ASSERT_EQ(Nome(Foco()), QStringLiteral("EdtCodPro")) << Mensagens();
        Tecla(Qt::Key_F10);
        Tecla(Qt::Key_Down);
        Tecla(Qt::Key_Down);
        ASSERT_EQ(NomeControle(Foco()), QStringLiteral("btn2P50"));
        auto *fritas = t->findChild<TfraProdMesa *>(QStringLiteral("btn2P50"));
        ASSERT_NE(fritas, nullptr);
        const auto abreMenu = [&] {
            QContextMenuEvent menuTecla(QContextMenuEvent::Keyboard, QPoint(4, 4));
            QApplication::sendEvent(Foco(), &menuTecla);
            return QTest::qWaitFor([fritas] { return QApplication::activePopupWidget() == fritas->pmProduto; }, 2000);
        };
        struct Caso {
            const char *nome;
            Qt::Key tecla;
        };
        for (const Caso &c : {Caso{"Esc", Qt::Key_Escape}, Caso{"Enter", Qt::Key_Return}, Caso{"Espaço", Qt::Key_Space}}) {
            SCOPED_TRACE(c.nome);
            ASSERT_TRUE(abreMenu());
            Tecla(Qt::Key_Down);
            EXPECT_EQ(fritas->pmProduto->activeAction()->text(), QStringLiteral("Metade"));
            Tecla(c.tecla);
            EXPECT_TRUE(QTest::qWaitFor([fritas] { return !fritas->pmProduto->isVisible(); }, 2000));
            EXPECT_TRUE(t->isVisible()) << "a tela fechou com o menu";
            EXPECT_EQ(NomeControle(Foco()), QStringLiteral("btn2P50"));
        }
        ASSERT_TRUE(t->pnlFracionado->isVisible());
        EXPECT_EQ(t->btnProduto[1]->text(), fritas->btnProduto->text());
        EXPECT_EQ(t->btnProduto[2]->text(), fritas->btnProduto->text());
        EXPECT_EQ(t->pnlFracionadoTag, 2);
        // From the last command Tab goes to the fraction, not to the table.
        t->BtnSair->setFocus(Qt::TabFocusReason);
        Tecla(Qt::Key_Tab);
        EXPECT_EQ(Nome(Foco()), QStringLiteral("btnLancarFracionado"));
        EXPECT_EQ(t->EdtMesa->text(), QStringLiteral("5"));
        // From the board it is the next stop.
        fritas->btnProduto->setFocus(Qt::OtherFocusReason);
        Tecla(Qt::Key_Tab);
        ASSERT_EQ(Nome(Foco()), QStringLiteral("btnLancarFracionado"));
        Tecla(Qt::Key_Return);
        EXPECT_FALSE(t->pnlFracionado->isVisible());
        EXPECT_EQ(Nome(Foco()), QStringLiteral("EdtCodPro"));
    });
    ASSERT_TRUE(rodou);
    EXPECT_EQ(Linhas(5), QStringLiteral("50 0,5 x 22 [0]; 50 0,5 x 22 [0]")) << Mensagens();
}

// A delivery's check by keyboard: F5 opens its note with the keyboard in
// the note; Tab leaves the note for the remarks and the commands, each one
// showing it has the keyboard; Enter on a remark adds its line and brings
// the keyboard back to the note; Enter on "Gravar e Sair" stores the note,
// which the 72 mm check prints.
TEST_F(AtendimentoPrograma, ObservacaoDaEntregaPeloTecladoNaConferencia)
{
    Executa(QStringLiteral("UPDATE CAIXA SET CONF_MESA_TIPOIMPRESSAO = 2, CONF_MESA_IMPRESSORA_PADRAO = 'CONFERENCIA' "
                           "WHERE COD_CAI = 1"));
    ManterMesa(true);
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    bool anotou = false;
    const bool rodou = NaTelaDeMesas(janela, [&](TfrmMesasAtendimento *t) {
        t->EdtMesa->setFocus();
        // Alt+E, the customer by the phone, the order for him.
        Tecla(Qt::Key_E, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([t] { return t->pnlDelivery->isVisible() && t->edtTelCli->hasFocus(); }, 2000))
            << Nome(Foco()).toStdString();
        // Her number is among her phones, not her home phone: the capture
        // leaves the phone field empty and the panel filled.
        DigitaTeclas(QStringLiteral("62980021002\n"));
        ASSERT_EQ(t->edtNomeCli->text(), QStringLiteral("MARIA DA SILVA")) << Mensagens();
        EXPECT_EQ(t->edtCodCli->text(), QStringLiteral("2"));
        ASSERT_TRUE(t->btnEfetuarPedido->isEnabled());
        Tecla(Qt::Key_P, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([t] { return t->EdtMesa->text() == QLatin1String("3001"); }, 2000)) << Mensagens();
        if (Nome(Foco()) == QLatin1String("EdtCodGarcon"))
            DigitaTeclas(QStringLiteral("2\n"));
        DigitaTeclas(QStringLiteral("50\n\n\n\n"));
        ASSERT_EQ(Linhas(3001), QStringLiteral("50 1 x 22 [0]")) << Mensagens();

        QuandoAparecer([] { return QApplication::activeModalWidget() &&
                                           QApplication::activeModalWidget()->objectName() == "frmObservacaoDaMesa"
                                       ? QApplication::activeModalWidget()
                                       : nullptr; },
                       [&](QWidget *w) {
                           anotou = true;
                           EXPECT_TRUE(ComTeclado(w));
                           ASSERT_EQ(Nome(Foco()), QStringLiteral("mmObservacao"));
                           DigitaTeclas(QStringLiteral("portao azul"));
                           // Tab walks the remarks and commands, each framed.
                           const QStringList esperado = {"btnObs1", "btnObs2", "btnObs3", "btnObs4", "btnObs5",
                                                         "btnObs6", "btnObs7", "btnObs8", "btnObs9", "btnObs10",
                                                         "btnGravar", "btnCancelar", "btnLimpar", "mmObservacao"};
                           QStringList ida, semFoco;
                           for (int i = 0; i < esperado.size(); ++i) {
                               QWidget *antes = Foco();
                               QApplication::processEvents();
                               const QImage com = antes->grab().toImage();
                               Tecla(Qt::Key_Tab);
                               QApplication::processEvents();
                               ida << Nome(Foco());
                               if (antes->grab().toImage() == com)
                                   semFoco << Nome(antes);
                           }
                           EXPECT_EQ(ida.join(QLatin1Char(' ')).toStdString(),
                                     esperado.join(QLatin1Char(' ')).toStdString());
                           EXPECT_TRUE(semFoco.isEmpty())
                               << "foco invisível em: " << semFoco.join(QLatin1Char(' ')).toStdString();
                           // The second remark by Enter: its line, and the note has the keyboard again.
                           Tecla(Qt::Key_Tab);
                           Tecla(Qt::Key_Tab);
                           ASSERT_EQ(Nome(Foco()), QStringLiteral("btnObs2"));
                           Tecla(Qt::Key_Return);
                           EXPECT_EQ(Nome(Foco()), QStringLiteral("mmObservacao"));
                           // Back to "Gravar e Sair" and Enter.
                           for (int i = 0; i < 20 && Nome(Foco()) != QLatin1String("btnGravar"); ++i)
                               Tecla(Qt::Key_Tab);
                           ASSERT_EQ(Nome(Foco()), QStringLiteral("btnGravar"));
                           Tecla(Qt::Key_Return);
                       });
        saidas.clear();
        documentos.clear();
        Tecla(Qt::Key_F5);
        EXPECT_TRUE(anotou);
        EXPECT_TRUE(ComTeclado(t)) << "a tela não voltou a ter o teclado";
    });
    ASSERT_TRUE(rodou);
    EXPECT_EQ(Valor(QStringLiteral("SELECT OBSERVACAO FROM CONTA_CLIENTE WHERE CONTA = 3001")).toString(),
              QStringLiteral("portao azul\r\nTroco para R$ 60,00"));
    QStringList conferencias;
    for (int i = 0; i < documentos.size(); ++i)
        if (saidas[i].impressora == QLatin1String("CONFERENCIA"))
            conferencias << TextoPdf(documentos[i]);
    ASSERT_EQ(conferencias.size(), 1) << Mensagens();
    for (const char *s : {"Mesa: 3001", "ENTREGA", "Nome: MARIA DA SILVA", "Obs.: portao azul", "Troco para R$ 60,00"})
        EXPECT_TRUE(conferencias[0].contains(QString::fromUtf8(s))) << s << "\n" << conferencias[0].toStdString();
}

// The main commands with a key shown in their caption (the underlined
// letter): Alt and the letter does what a click does.
TEST_F(AtendimentoPrograma, TeclasDosComandosPrincipais)
{
    Executa(QStringLiteral("UPDATE CAIXA SET BR_TAXA_SERVICO = 10, BR_TAXA_COVER = 5, BR_PESSOAS_POR_MESA = 'S' "
                           "WHERE COD_CAI = 1"));
    ManterMesa(false);
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const bool rodou = NaTelaDeMesas(janela, [&](TfrmMesasAtendimento *t) {
        struct Caso {
            Qt::Key tecla;
            QAbstractButton *controle;
            std::function<bool()> fez;
        };
        const auto confere = [](const QList<Caso> &casos) {
            for (const Caso &c : casos) {
                const QString letra = QKeySequence(c.tecla).toString();
                SCOPED_TRACE(c.controle->objectName().toStdString() + " Alt+" + letra.toStdString());
                EXPECT_TRUE(c.controle->text().contains(QLatin1Char('&') + letra, Qt::CaseInsensitive))
                    << c.controle->text().toStdString();
                ASSERT_FALSE(c.fez()) << "já estava feito";
                QTest::keyClick(Foco(), c.tecla, Qt::AltModifier);
                EXPECT_TRUE(QTest::qWaitFor(c.fez, 2000));
            }
        };
        // No tab on screen: the kinds of tab on the board's page.
        t->EdtMesa->setFocus();
        const auto naEntrega = [t] { return t->PCComanda->currentWidget() == t->tsDelivery && t->edtTelCli->hasFocus(); };
        const auto nasMesas = [t] { return t->PCComanda->currentWidget() == t->tsMesas; };
        confere({{Qt::Key_E, t->btnDelEntrega, naEntrega},
                 {Qt::Key_A, t->btnDelMesa, nasMesas},
                 {Qt::Key_E, t->btnDelEntrega, naEntrega},
                 {Qt::Key_B, t->btnBalcao, nasMesas}});
        // A tab on screen: its fees, and keeping it after each item.
        t->EdtMesa->setFocus();
        DigitaTeclas(QStringLiteral("5\n2\n"));
        ASSERT_TRUE(t->chkTaxaGorjeta->isChecked() && t->chkTaxaCover->isChecked());
        confere({{Qt::Key_J, t->chkTaxaGorjeta, [t] { return !t->chkTaxaGorjeta->isChecked(); }},
                 {Qt::Key_V, t->chkTaxaCover, [t] { return !t->chkTaxaCover->isChecked(); }},
                 {Qt::Key_N, t->CheckManterMesaSelecionada, [t] {
                      return t->CheckManterMesaSelecionada->isChecked() && t->btnFinalizarPedido->isVisible();
                  }}});
        // 22.00 without fee and cover ("Manter Mesa" put the focus on the table).
        EXPECT_EQ(Nome(Foco()), QStringLiteral("EdtMesa"));
        t->EdtCodPro->setFocus();
        DigitaTeclas(QStringLiteral("50\n\n\n\n"));
        EXPECT_EQ(t->EdtTotalTotal->text(), QStringLiteral("22,00"));
    });
    ASSERT_TRUE(rodou);
}

// What is typed right after a command's key goes where the command took the
// keyboard, however fast it comes (a busy machine hands typed keys on
// together): Alt+E and the phone at once put the phone in the delivery's
// phone field, the table number left empty; Alt+A is back on the board
// before the next key.
TEST_F(AtendimentoPrograma, TeclasLogoDepoisDoAtalhoVaoParaOndeEleLevou)
{
    ManterMesa(true);
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const bool rodou = NaTelaDeMesas(janela, [&](TfrmMesasAtendimento *t) {
        t->EdtMesa->setFocus();
        ASSERT_EQ(Nome(Foco()), QStringLiteral("EdtMesa"));
        // No event handled between the keys: each goes to the focus of the moment.
        Tecla(Qt::Key_E, Qt::AltModifier);
        DigitaTeclas(QStringLiteral("62980021002"));
        EXPECT_EQ(t->edtTelCli->text(), QStringLiteral("62980021002"));
        EXPECT_EQ(t->EdtMesa->text(), QString());
        EXPECT_EQ(Nome(Foco()), QStringLiteral("edtTelCli"));
        EXPECT_EQ(t->PCComanda->currentWidget(), t->tsDelivery);
        Tecla(Qt::Key_A, Qt::AltModifier);
        EXPECT_EQ(t->PCComanda->currentWidget(), t->tsMesas);
    });
    ASSERT_TRUE(rodou);
}

// Without "Manter Mesa" every item sends the waiter back to the table
// number; he takes the table up again and F12 sends its order to the
// kitchen, though the button is hidden: the key shows on the status bar.
TEST_F(AtendimentoPrograma, F12SemManterMesaMandaOPedido)
{
    Executa(QStringLiteral("UPDATE CAIXA SET IMP_COMANDA_MESA = '2', FP_TIPOIMPRESSAO = 2 WHERE COD_CAI = 1"));
    ManterMesa(false);
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const bool rodou = NaTelaDeMesas(janela, [&](TfrmMesasAtendimento *t) {
        EXPECT_FALSE(t->btnFinalizarPedido->isVisible());
        EXPECT_EQ(t->SB[1]->text(), QStringLiteral("[F12] Finalizar Pedido"));
        t->EdtMesa->setFocus();
        DigitaTeclas(QStringLiteral("5\n2\n49\n2\n\n\n"));
        ASSERT_EQ(Linhas(5), QStringLiteral("49 2 x 18 [0]")) << Mensagens();
        ASSERT_EQ(Nome(Foco()), QStringLiteral("EdtMesa"));
        DigitaTeclas(QStringLiteral("5\n"));
        ASSERT_EQ(Nome(Foco()), QStringLiteral("EdtCodPro")) << Mensagens();
        Tecla(Qt::Key_F12);
        EXPECT_EQ(Linhas(5), QStringLiteral("49 2 x 18 [1]")) << Mensagens();
        EXPECT_EQ(TicketsCozinha().size(), 1);
        // With the box ticked the button shows and says its key itself.
        QTest::keyClick(Foco(), Qt::Key_N, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([t] { return t->btnFinalizarPedido->isVisible(); }, 2000));
        EXPECT_TRUE(t->SB[1]->text().isEmpty());
    });
    ASSERT_TRUE(rodou);
}

// The customer prompt of a new table and the persons box (F9) given back the
// keyboard when they close: the waiter's code typed next is taken with its
// name, and the product code lands in the product field.
TEST_F(AtendimentoPrograma, TecladoVoltaDepoisDoClienteEDasPessoas)
{
    Executa(QStringLiteral("UPDATE CAIXA SET MESA_SOLICITA_NOME = 'S', BR_PESSOAS_POR_MESA = 'S' WHERE COD_CAI = 1"));
    ManterMesa(true);
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    bool cliente = false, pessoas = false;
    const bool rodou = NaTelaDeMesas(janela, [&](TfrmMesasAtendimento *t) {
        t->EdtMesa->setFocus();
        QuandoAparecer([] { return QApplication::activeModalWidget() &&
                                           QApplication::activeModalWidget()->objectName() == "frmMesaInformeCliente"
                                       ? QApplication::activeModalWidget()
                                       : nullptr; },
                       [&](QWidget *w) {
                           cliente = true;
                           EXPECT_TRUE(ComTeclado(w));
                           QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Escape);
                       });
        DigitaTeclas(QStringLiteral("5\n"));
        ASSERT_TRUE(cliente);
        ASSERT_TRUE(ComTeclado(t)) << "a tela não voltou a ter o teclado";
        EXPECT_EQ(QApplication::focusWidget(), t->EdtCodGarcon);
        DigitaTeclas(QStringLiteral("2\n"));
        EXPECT_EQ(t->EdtNomeGarcon->text(), QStringLiteral("MARIA SOUZA")) << Mensagens();
        EXPECT_EQ(Nome(Foco()), QStringLiteral("EdtCodPro"));

        // The persons in the program's own box, typed into it.
        PromptService *roteiro = PromptService::install(nullptr);
        QuandoAparecer([] { return qobject_cast<QInputDialog *>(QApplication::activeModalWidget()); },
                       [&](QWidget *w) {
                           pessoas = true;
                           EXPECT_TRUE(ComTeclado(w));
                           QWidget *campo = w->focusWidget() ? w->focusWidget() : w;
                           QTest::keyClicks(campo, QStringLiteral("3"));
                           QTest::keyClick(campo, Qt::Key_Return);
                       });
        Tecla(Qt::Key_F9);
        PromptService::install(roteiro);
        ASSERT_TRUE(pessoas);
        EXPECT_EQ(t->PessoasDaTela(), 3);
        ASSERT_TRUE(ComTeclado(t)) << "a tela não voltou a ter o teclado";
        EXPECT_EQ(QApplication::focusWidget(), t->EdtCodPro);
        DigitaTeclas(QStringLiteral("49\n"));
        EXPECT_EQ(t->EdtNomePro->text(), QStringLiteral("X-BURGUER"));
        EXPECT_EQ(Nome(Foco()), QStringLiteral("EdtQuant"));
        DigitaTeclas(QStringLiteral("2\n\n\n"));
    });
    ASSERT_TRUE(rodou);
    EXPECT_EQ(Linhas(5), QStringLiteral("49 2 x 18 [0]"));
}

// The tab's waiter goes to the sale with his name: the sale screen shows
// it beside his code (a usual name whole, a name of 60 characters from its
// start, whole in the tip) and the receipt prints both.
TEST_F(AtendimentoPrograma, GarconDaMesaNaVendaENoComprovante)
{
    const QString nome = QStringLiteral("MARIA APARECIDA DOS SANTOS SOUZA DE OLIVEIRA E ALBUQUERQUE N");
    Executa(QStringLiteral("UPDATE VENDEDOR SET NOME_VEND = '%1' WHERE COD_VEND = 2").arg(nome));
    ManterMesa(true);
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    QString vendedor;
    const bool rodou = NaTelaDeMesas(janela, [&](TfrmMesasAtendimento *t) {
        t->EdtMesa->setFocus();
        DigitaTeclas(QStringLiteral("5\n2\n50\n\n\n\n"));
        ASSERT_EQ(Linhas(5), QStringLiteral("50 1 x 22 [0]")) << Mensagens();
        VendeEmDinheiroPorF7([&](TFrmVendasCaixa *v) {
            vendedor = v->EdtCodVend->text() + QStringLiteral(" | ") + v->EdtNomeVend->text();
            // A usual name shows whole in its box; this one from its start.
            EXPECT_GE(v->EdtNomeVend->width(),
                      v->EdtNomeVend->fontMetrics().horizontalAdvance(QStringLiteral("MARIA SOUZA")) + 8);
            EXPECT_EQ(v->EdtNomeVend->toolTip(), nome);
            EXPECT_EQ(v->EdtNomeVend->cursorPosition(), 0);
            EXPECT_LE(v->minimumSizeHint().width(), 1024);
            EXPECT_LE(v->minimumSizeHint().height(), 768);
        });
    });
    ASSERT_TRUE(rodou);
    EXPECT_EQ(vendedor, QStringLiteral("2 | ") + nome);
    const QStringList comprovantes = Comprovantes();
    ASSERT_EQ(comprovantes.size(), 1) << Mensagens();
    // The receipt's line holds the start of a long name.
    EXPECT_TRUE(comprovantes[0].contains(QStringLiteral("Nome: 2-") + nome.left(30))) << comprovantes[0].toStdString();
}

// Table 5 of weighed plates as the waiter types them: 0,650 kg, 1,333 kg and
// 0,650 kg of the self-service meal and a burger, three persons, 10 % fee
// and 5,00 of cover each. The screen, the tab's stored total, the 72 mm
// check and its split carry what the sale then charges (each line rounded
// once: 38,94 + 79,85 + 38,94 + 18,00 = 175,73; 208,30 in all); the F7
// receipt names the tab's customer and prints the weight whole.
TEST_F(AtendimentoPrograma, MesaDePesosCobraOQueAConferenciaMostra)
{
    Executa(QStringLiteral("UPDATE CAIXA SET BR_TAXA_SERVICO = 10, BR_TAXA_COVER = 5, BR_PESSOAS_POR_MESA = 'S', "
                           "CONF_MESA_TIPOIMPRESSAO = 2, CONF_MESA_IMPRESSORA_PADRAO = 'CONFERENCIA' WHERE COD_CAI = 1"));
    ManterMesa(true);
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    QString bruto, total, conferencia;
    const bool rodou = NaTelaDeMesas(janela, [&](TfrmMesasAtendimento *t) {
        t->EdtMesa->setFocus();
        DigitaTeclas(QStringLiteral("5\n2\n52\n0,650\n\n\n52\n1,333\n\n\n52\n0,650\n\n\n49\n\n\n\n"));
        ASSERT_EQ(Linhas(5), QStringLiteral("52 0,65 x 59,9 [0]; 52 1,333 x 59,9 [0]; 52 0,65 x 59,9 [0]; 49 1 x 18 [0]"))
            << Mensagens();
        // The tab is the customer's (asked when the table was opened).
        Executa(QStringLiteral("UPDATE CONTA_CLIENTE SET COD_CLI = 4 WHERE CONTA = 5 AND STATUS = 0"));
        prompt.respondeTexto(QStringLiteral("3"));
        Tecla(Qt::Key_F9);
        bruto = t->EdtTotalBruto->text();
        total = t->EdtTotalTotal->text();
        const int antes = int(documentos.size());
        Tecla(Qt::Key_F5);
        ASSERT_EQ(documentos.size(), antes + 1) << Mensagens();
        conferencia = TextoPdf(documentos.last()).simplified();

        VendeEmDinheiroPorF7();
    });
    ASSERT_TRUE(rodou);
    EXPECT_EQ(bruto, QStringLiteral("175,73"));
    EXPECT_EQ(total, QStringLiteral("208,30"));
    for (const char *s : {"38,94", "79,85", "1,333 x 59,90", "Sub-Total: 175,73", "17,57", "Taxa Cover: 15,00",
                          "Total: 208,30", "Valor P/ Pessoa: 69,43", "1 pessoa paga: 69,44"})
        EXPECT_TRUE(conferencia.contains(QString::fromUtf8(s))) << s << "\n" << conferencia.toStdString();
    // What the sale charged: the items, the fee and the cover, in cash.
    EXPECT_EQ(Valor(QStringLiteral("SELECT TOTAL_VEN || '|' || TAXA_GORJETA || '|' || TAXA_COVER || '|' || COD_CLI "
                                   "FROM VENDAS WHERE COD_VEN = (SELECT MAX(COD_VEN) FROM VENDAS)"))
                  .toString(),
              QStringLiteral("175.73|17.57|15.00|4"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT CAST(F.VALOR AS VARCHAR(20)) FROM VENDAS_FORMAS_PAGAMENTO F WHERE F.COD_FORMA = 1 AND "
                                   "F.COD_VENDA = (SELECT MAX(COD_VEN) FROM VENDAS)"))
                  .toString(),
              QStringLiteral("208.30"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT CAST(TOTAL AS VARCHAR(20)) FROM CONTA_CLIENTE WHERE CONTA = 5")).toString(),
              QStringLiteral("175.73"));
    const QStringList comprovantes = Comprovantes();
    ASSERT_EQ(comprovantes.size(), 1) << Mensagens();
    const QString comprovante = comprovantes[0].simplified();
    for (const char *s : {"Nome: ANA PAULA OLIVEIRA", "CPF/CNPJ: 111.444.777-35", "1,333 59,90 79,85", "TOTAL 208,30"})
        EXPECT_TRUE(comprovante.contains(QString::fromUtf8(s))) << s << "\n" << comprovante.toStdString();
}

// At 1024x768 the item grid shows the usual names whole: products, waiters,
// quantities and amounts, and every title.
TEST_F(AtendimentoPrograma, GradeDeItensMostraOsNomesInteiros)
{
    ManterMesa(true);
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const bool rodou = NaTelaDeMesas(janela, [&](TfrmMesasAtendimento *t) {
        t->setWindowState(Qt::WindowNoState);
        t->setGeometry(0, 0, 1024, 768);
        t->EdtMesa->setFocus();
        // The longest names of the demo's menu and waiters.
        DigitaTeclas(QStringLiteral("5\n3\n50\n\n\n\n25\n12\n\n\n22\n\n\n\n49\n\n\n\n"));
        ASSERT_EQ(t->QBuscaItens->rowCount(), 4) << Mensagens();
        QApplication::processEvents();
        QAbstractItemView *grade = t->DBGrid1;
        QStringList cortadas;
        for (int c = 0; c < t->QBuscaItens->columnCount(); ++c) {
            const int largura = t->DBGrid1->columnWidth(c);
            const int titulo = t->DBGrid1->horizontalHeader()->sectionSizeHint(c);
            if (largura < grade->sizeHintForColumn(c) || largura < titulo)
                cortadas << QStringLiteral("%1 (%2 < %3/%4)")
                                .arg(t->QBuscaItens->headerData(c, Qt::Horizontal).toString())
                                .arg(largura)
                                .arg(grade->sizeHintForColumn(c))
                                .arg(titulo);
        }
        EXPECT_TRUE(cortadas.isEmpty()) << cortadas.join(QStringLiteral(", ")).toStdString();
        // The grid itself is not cut by the screen.
        EXPECT_LE(t->DBGrid1->mapTo(t, QPoint(t->DBGrid1->width(), 0)).x(), 1024);
    });
    ASSERT_TRUE(rodou);
}

// ---- What cannot be true is refused ----------------------------------------------------

// F3 from the products clears the table and shows the board with its kinds
// of tab again, as entering the number does: Alt+E is "Entrega", Alt+A
// "Mesa". A number that is no table, counter position nor open delivery
// then opens nothing (a customer's phone typed where the table goes, 0, a
// delivery number no order has): the waiter is told and types another.
// A table beyond the board is served, and so are tabs already open under
// any number (a delivery, an old tab 0).
TEST_F(AtendimentoPrograma, NumeroQueNaoEMesaNaoAbreConta)
{
    ManterMesa(true);
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const auto contas = [this] { return Valor(QStringLiteral("SELECT COUNT(*) FROM CONTA_CLIENTE")).toInt(); };
    const bool rodou = NaTelaDeMesas(janela, [&](TfrmMesasAtendimento *t) {
        t->EdtMesa->setFocus();
        DigitaTeclas(QStringLiteral("5\n2\n"));
        ASSERT_EQ(t->pcPaginas->currentWidget(), t->tsProdutos) << Mensagens();
        Tecla(Qt::Key_F3);
        EXPECT_EQ(Nome(Foco()), QStringLiteral("EdtMesa"));
        EXPECT_EQ(t->pcPaginas->currentWidget(), t->tsAtendimento);
        EXPECT_EQ(t->iCodigoContaMesa, 0);
        Tecla(Qt::Key_E, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([t] { return t->pnlDelivery->isVisible() && t->edtTelCli->hasFocus(); }, 2000))
            << Nome(Foco()).toStdString();
        Tecla(Qt::Key_A, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([t] { return t->PCComanda->currentWidget() == t->tsMesas; }, 2000));

        const int antes = contas();
        for (const char *numero : {"62980031003", "0", "3005", "32411234"}) {
            SCOPED_TRACE(numero);
            prompt.limpa();
            t->EdtMesa->setFocus();
            DigitaTeclas(QString::fromLatin1(numero) + QStringLiteral("\n"));
            const QStringList avisos = prompt.textos(PromptKind::Atencao);
            ASSERT_EQ(avisos.size(), 1) << Mensagens();
            EXPECT_TRUE(avisos[0].contains(QStringLiteral("O número %1 não é de mesa").arg(QLatin1String(numero))))
                << avisos[0].toStdString();
            EXPECT_EQ(t->iCodigoContaMesa, 0);
            EXPECT_TRUE(t->EdtMesa->text().isEmpty());
            EXPECT_EQ(Nome(Foco()), QStringLiteral("EdtMesa"));
            EXPECT_EQ(t->pcPaginas->currentWidget(), t->tsAtendimento);
        }
        EXPECT_EQ(contas(), antes);

        // Open under numbers no one types anew.
        for (int numero : {3001, 0})
            Executa(QStringLiteral("INSERT INTO CONTA_CLIENTE (CODIGO, CONTA, DATA_ABERTURA, HORA_ABERTURA, STATUS, "
                                   "TOTAL, COD_CAI, COD_EMP, COD_CLI, TIPO_DELIVERY) VALUES "
                                   "(GEN_ID(GNT_COD_CONTA_CLIENTE, 1), %1, CURRENT_DATE, CURRENT_TIME, 0, 0, 1, 1, 2, 'E')")
                        .arg(numero));
        for (int numero : {12, 3001, 0}) {
            SCOPED_TRACE(numero);
            prompt.limpa();
            Tecla(Qt::Key_F3);
            DigitaTeclas(QString::number(numero) + QStringLiteral("\n"));
            EXPECT_TRUE(prompt.textos(PromptKind::Atencao).isEmpty()) << Mensagens();
            EXPECT_EQ(t->iCodigoContaMesa,
                      Valor(QStringLiteral("SELECT CODIGO FROM CONTA_CLIENTE WHERE STATUS = 0 AND CONTA = %1").arg(numero))
                          .toInt());
            EXPECT_GT(t->iCodigoContaMesa, 0);
        }
    });
    ASSERT_TRUE(rodou);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM CONTA_CLIENTE WHERE CONTA = 0")).toInt(), 1);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM CONTA_CLIENTE WHERE CONTA > 3001 OR CONTA < 0")).toInt(), 0);
}

// Persons with a cover of 5,00 each on a 9,00 juice: a count no table holds
// is refused and leaves the table as it was; one beyond what a table seats
// is asked (with what the cover comes to), and stays as it was when the
// waiter says no.
TEST_F(AtendimentoPrograma, PessoasAlemDoQueAMesaComportaPerguntam)
{
    Executa(QStringLiteral("UPDATE CAIXA SET BR_TAXA_SERVICO = 0, BR_TAXA_COVER = 5, BR_PESSOAS_POR_MESA = 'S' "
                           "WHERE COD_CAI = 1"));
    ManterMesa(true);
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const auto pessoas = [this] {
        return Valor(QStringLiteral("SELECT QTD_PESSOA FROM CONTA_CLIENTE WHERE CONTA = 5 AND STATUS = 0")).toInt();
    };
    const bool rodou = NaTelaDeMesas(janela, [&](TfrmMesasAtendimento *t) {
        t->EdtMesa->setFocus();
        DigitaTeclas(QStringLiteral("5\n2\n51\n\n\n\n"));
        ASSERT_EQ(Linhas(5), QStringLiteral("51 1 x 9 [0]")) << Mensagens();
        struct Caso {
            const char *digitado;
            int resposta; // to the question; 0: none asked
            const char *aviso;
            int pessoas;
            const char *total;
        };
        for (const Caso &c : {Caso{"4", 0, nullptr, 4, "29,00"},
                              Caso{"999999", 0, "Número de pessoas inválido: 999999", 4, "29,00"},
                              Caso{"1000", 0, "Informe de 0 a 999 pessoas", 4, "29,00"},
                              Caso{"25", IDNO, nullptr, 4, "29,00"},
                              Caso{"25", IDYES, nullptr, 25, "134,00"},
                              Caso{"20", 0, nullptr, 20, "109,00"}}) {
            SCOPED_TRACE(c.digitado);
            prompt.limpa();
            prompt.respondeTexto(QString::fromLatin1(c.digitado));
            if (c.resposta == IDYES)
                prompt.respondeSim();
            else if (c.resposta == IDNO)
                prompt.respondeNao();
            Tecla(Qt::Key_F9);
            EXPECT_EQ(prompt.respostasPendentes(), 0);
            const QStringList perguntas = prompt.textos(PromptKind::Pergunta);
            if (c.resposta) {
                ASSERT_EQ(perguntas.size(), 1) << Mensagens();
                EXPECT_TRUE(perguntas[0].contains(QStringLiteral("Confirma 25 pessoas na mesa 5?")) &&
                            perguntas[0].contains(QStringLiteral("Cover: 25 x 5,00 = 125,00")))
                    << perguntas[0].toStdString();
            } else {
                EXPECT_TRUE(perguntas.isEmpty()) << Mensagens();
            }
            const QString avisos = prompt.textos(PromptKind::Atencao).join(QLatin1Char(' '));
            if (c.aviso)
                EXPECT_TRUE(avisos.contains(QString::fromUtf8(c.aviso))) << Mensagens();
            else
                EXPECT_TRUE(avisos.isEmpty()) << Mensagens();
            EXPECT_EQ(pessoas(), c.pessoas);
            EXPECT_EQ(t->PessoasDaTela(), c.pessoas);
            EXPECT_EQ(t->EdtTotalTotal->text(), QString::fromLatin1(c.total));
            EXPECT_EQ(Nome(Foco()), QStringLiteral("EdtCodPro"));
        }
    });
    ASSERT_TRUE(rodou);
}

namespace {

// "Metade" of a product button by keyboard: the Menu key on it, the first
// entry.
void MetadePeloMenu(TfraProdMesa *f)
{
    ASSERT_NE(f, nullptr);
    f->btnProduto->setFocus(Qt::OtherFocusReason);
    QContextMenuEvent menuTecla(QContextMenuEvent::Keyboard, QPoint(4, 4), f->btnProduto->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(f->btnProduto, &menuTecla);
    ASSERT_TRUE(QTest::qWaitFor([f] { return QApplication::activePopupWidget() == f->pmProduto; }, 2000));
    Tecla(Qt::Key_Down);
    ASSERT_EQ(f->pmProduto->activeAction()->text(), QStringLiteral("Metade"));
    Tecla(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([f] { return !f->pmProduto->isVisible(); }, 2000));
}

} // namespace

// Halves of the fries and of a burger with flavours: the burger's flavours
// cancelled launches neither half, and the kitchen gets nothing; Esc and F3
// ask before they drop the halves waiting, and No keeps them. Launched again
// with the flavour chosen, both halves are saved together (one place in the
// kitchen's queue) and go to the kitchen on one ticket. Esc answered Yes
// drops halves picked afterwards and leaves the screen, saving nothing.
TEST_F(AtendimentoPrograma, FracaoIncompletaNaoSeLancaNemSePerde)
{
    Executa(QStringLiteral("UPDATE CAIXA SET IMP_COMANDA_MESA = '2', FP_TIPOIMPRESSAO = 2 WHERE COD_CAI = 1"));
    ManterMesa(true);
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    int sabores = 0;
    bool fechou = false;
    const bool rodou = NaTelaDeMesas(janela, [&](TfrmMesasAtendimento *t) {
        QPointer<TfrmMesasAtendimento> tela = t;
        t->EdtMesa->setFocus();
        DigitaTeclas(QStringLiteral("5\n2\n"));
        ASSERT_EQ(Nome(Foco()), QStringLiteral("EdtCodPro")) << Mensagens();
        auto *fritas = t->findChild<TfraProdMesa *>(QStringLiteral("btn2P50"));
        auto *burguer = t->findChild<TfraProdMesa *>(QStringLiteral("btn1P49"));
        MetadePeloMenu(fritas);
        MetadePeloMenu(burguer);
        ASSERT_TRUE(t->btnProduto[1]->isVisible() && t->btnProduto[2]->isVisible());
        // The flavours of the burger: cancelled the first time, chosen the second.
        const auto nosSabores = [&](bool escolhe) {
            QuandoAparecer([] { return qobject_cast<TfrmSaboresAdicionais *>(QApplication::activeModalWidget()); },
                           [&sabores, escolhe](QWidget *w) {
                               ++sabores;
                               w->activateWindow();
                               EXPECT_TRUE(QTest::qWaitForWindowActive(w));
                               if (!escolhe) {
                                   Tecla(Qt::Key_Escape);
                                   return;
                               }
                               // The flavour, Enter past the add-ons to "Lançar", Enter.
                               Tecla(Qt::Key_Return);
                               Tecla(Qt::Key_Return);
                               EXPECT_EQ(Nome(Foco()), QStringLiteral("btnLancar"));
                               Tecla(Qt::Key_Return);
                           });
        };
        nosSabores(false);
        t->btnLancarFracionado->setFocus(Qt::TabFocusReason);
        Tecla(Qt::Key_Return);
        ASSERT_EQ(sabores, 1);
        // The window manager gives the keyboard back (the display test sees it).
        t->activateWindow();
        ASSERT_TRUE(ComTeclado(t));
        EXPECT_EQ(Linhas(5), QString());
        EXPECT_TRUE(t->pnlFracionado->isVisible());
        EXPECT_TRUE(t->btnProduto[1]->isVisible() && t->btnProduto[2]->isVisible());
        EXPECT_EQ(Nome(Foco()), QStringLiteral("btnLancarFracionado"));

        // Esc, F3 and F12 (each would leave the table) ask; No keeps the
        // halves and the table, and sends nothing to the kitchen.
        for (Qt::Key k : {Qt::Key_Escape, Qt::Key_F3, Qt::Key_F12}) {
            SCOPED_TRACE(QKeySequence(k).toString().toStdString());
            prompt.limpa();
            prompt.respondeNao();
            Tecla(k);
            const QStringList perguntas = prompt.textos(PromptKind::Pergunta);
            ASSERT_EQ(perguntas.size(), 1) << Mensagens();
            EXPECT_TRUE(perguntas[0].contains(QStringLiteral("fração (1/2) não lançada")) &&
                        perguntas[0].contains(fritas->btnProduto->text()) &&
                        perguntas[0].contains(burguer->btnProduto->text()))
                << perguntas[0].toStdString();
            ASSERT_TRUE(tela && t->isVisible());
            EXPECT_TRUE(t->btnProduto[1]->isVisible() && t->btnProduto[2]->isVisible());
            EXPECT_EQ(t->EdtMesa->text(), QStringLiteral("5"));
            EXPECT_GT(t->iCodigoContaMesa, 0);
            EXPECT_EQ(Nome(Foco()), QStringLiteral("btnLancarFracionado"));
        }
        EXPECT_TRUE(TicketsCozinha().isEmpty());

        nosSabores(true);
        Tecla(Qt::Key_Return);
        ASSERT_EQ(sabores, 2);
        t->activateWindow();
        ASSERT_TRUE(ComTeclado(t));
        EXPECT_FALSE(t->pnlFracionado->isVisible());
        EXPECT_EQ(Linhas(5), QStringLiteral("50 0,5 x 22 [0]; 49 0,5 x 22 [0]")) << Mensagens();
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(DISTINCT I.ORDEM_GERAL) FROM ITENS_CONTA_CLIENTE I "
                                       "INNER JOIN CONTA_CLIENTE C ON C.CODIGO = I.CODIGO WHERE C.CONTA = 5"))
                      .toInt(),
                  1);
        Tecla(Qt::Key_F12);
        const QStringList tickets = TicketsCozinha();
        ASSERT_EQ(tickets.size(), 1) << Mensagens();
        EXPECT_GE(tickets[0].count(QStringLiteral("0,5")), 2) << tickets[0].toStdString();
        EXPECT_TRUE(tickets[0].contains(QStringLiteral("PORCAO DE FRITAS")) && tickets[0].contains(QStringLiteral("X-BURGUER")))
            << tickets[0].toStdString();

        // Halves picked and left: Esc answered Yes drops them and leaves.
        ASSERT_EQ(Nome(Foco()), QStringLiteral("EdtMesa"));
        DigitaTeclas(QStringLiteral("5\n"));
        MetadePeloMenu(fritas);
        prompt.limpa();
        prompt.respondeSim();
        Tecla(Qt::Key_Escape);
        EXPECT_EQ(prompt.textos(PromptKind::Pergunta).size(), 1) << Mensagens();
        fechou = QTest::qWaitFor([tela] { return !tela || !tela->isVisible(); }, 2000);
    });
    ASSERT_TRUE(rodou);
    EXPECT_TRUE(fechou);
    EXPECT_EQ(Linhas(5), QStringLiteral("50 0,5 x 22 [1]; 49 0,5 x 22 [1]"));
}

namespace {

// Whether the button shows the words as a person sees them: a button of the
// same style, size and font that shows only those words is drawn, and the
// words' pixels are looked for in the button's picture, at any place
// across.
bool MostraAsPalavras(QPushButton *b, const QString &palavras)
{
    QPushButton ref(b->parentWidget());
    ref.setStyleSheet(b->styleSheet());
    ref.setFont(b->font());
    ref.resize(b->size());
    const QImage vazio = ref.grab().toImage();
    ref.setText(palavras);
    const QImage escrito = ref.grab().toImage();
    const QImage botao = b->grab().toImage();
    if (botao.size() != escrito.size())
        return false;
    // Ink: where letters change the empty button's colour. The same words
    // drawn at another place across may fall between pixels differently:
    // their ink is compared, not their exact shades.
    const auto tinta = [&vazio](const QImage &img, int x, int y) {
        const QRgb a = img.pixel(x, y), f = vazio.pixel(x, y);
        return qAbs(qRed(a) - qRed(f)) + qAbs(qGreen(a) - qGreen(f)) + qAbs(qBlue(a) - qBlue(f)) > 200;
    };
    int esquerda = escrito.width(), direita = -1, pontos = 0;
    for (int y = 0; y < escrito.height(); ++y)
        for (int x = 0; x < escrito.width(); ++x)
            if (tinta(escrito, x, y)) {
                esquerda = qMin(esquerda, x);
                direita = qMax(direita, x);
                ++pontos;
            }
    if (pontos == 0)
        return false;
    int melhor = pontos;
    for (int desloca = -esquerda; desloca + direita < botao.width(); ++desloca) {
        int diferentes = 0;
        for (int y = 0; y < escrito.height(); ++y)
            for (int x = esquerda; x <= direita; ++x)
                if (tinta(escrito, x, y) != tinta(botao, x + desloca, y))
                    ++diferentes;
        melhor = qMin(melhor, diferentes);
    }
    return melhor * 4 <= pontos;
}

} // namespace

// A caption of 60 characters on a product button and on the fraction's
// part button keeps its place: the button as wide as its board's and the
// screen within 1024 pixels, the caption whole in the tip (and still found
// by a word of its end). Each shows the caption's start, not its middle.
TEST_F(AtendimentoPrograma, LegendaLongaDeProdutoCabeNoBotao)
{
    const QString longa = QStringLiteral("PORCAO DE FRITAS COM CHEDDAR E BACON CROCANTE MOLHO ESPECIAL");
    ASSERT_EQ(longa.size(), 60);
    Executa(QStringLiteral("UPDATE CONFIG_PRODUTOS_MESA SET DESCRICAO = '%1' WHERE COD_PRO = 50").arg(longa));
    ManterMesa(true);
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const bool rodou = NaTelaDeMesas(janela, [&](TfrmMesasAtendimento *t) {
        t->EdtMesa->setFocus();
        DigitaTeclas(QStringLiteral("5\n2\n"));
        auto *fritas = t->findChild<TfraProdMesa *>(QStringLiteral("btn2P50"));
        auto *suco = t->findChild<TfraProdMesa *>(QStringLiteral("btn3P51"));
        ASSERT_TRUE(fritas && suco);
        QApplication::processEvents();
        EXPECT_EQ(fritas->btnProduto->toolTip(), longa);
        // Its start shows (not its middle), and a caption that fits, whole.
        EXPECT_TRUE(MostraAsPalavras(fritas->btnProduto, QStringLiteral("PORCAO DE")));
        EXPECT_FALSE(MostraAsPalavras(fritas->btnProduto, QStringLiteral("BACON")));
        EXPECT_TRUE(MostraAsPalavras(suco->btnProduto, suco->btnProduto->text()));
        EXPECT_EQ(fritas->width(), suco->width());
        EXPECT_LE(fritas->btnProduto->width(), fritas->width());
        EXPECT_LE(t->minimumSizeHint().width(), 1024);
        MetadePeloMenu(fritas);
        QApplication::processEvents();
        QPushButton *parte = t->btnProduto[1];
        EXPECT_EQ(parte->text(), longa);
        EXPECT_EQ(parte->toolTip(), longa);
        EXPECT_TRUE(MostraAsPalavras(parte, QStringLiteral("PORCAO DE")));
        EXPECT_FALSE(MostraAsPalavras(parte, QStringLiteral("BACON")));
        EXPECT_LE(parte->mapTo(t, QPoint(parte->width(), 0)).x(), t->pcAtendimento->width() + 8);
        EXPECT_LE(t->minimumSizeHint().width(), 1024);
        // The search still sees the whole caption.
        t->edtConsProduto->setText(QStringLiteral("MOLHO ESPECIAL"));
        t->btnBuscaProdutoClick();
        EXPECT_TRUE(fritas->isVisible());
        EXPECT_FALSE(suco->isVisible());
        t->btnCancelarFracionadoClick();
    });
    ASSERT_TRUE(rodou);
}
