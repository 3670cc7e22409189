// The table service screen as the waiter and the cashier meet it: the
// program started as main() starts it, "Mesas Atendimento" of the main
// window, every step typed into whichever control has the focus (or a
// click where a person clicks), and the database and the kitchen's tickets
// read afterwards.
#include "tests/restaurant/apoio_telas.h"
#include "tests/support/ProgramaFixture.h"
#include "tests/support/TelaFechamento.h"

#include "core/routines/Globais.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

// The control the keyboard types into: the focus of the window on top.
QWidget *Foco()
{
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

// The screen fits the smallest screen the shop uses.
TEST_F(AtendimentoPrograma, TelaCabeEm1024)
{
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const bool rodou = NaTelaDeMesas(janela, [&](TfrmMesasAtendimento *t) {
        EXPECT_LE(t->minimumSizeHint().width(), 1024);
        EXPECT_LE(t->minimumSizeHint().height(), 768);
        EXPECT_LE(t->minimumWidth(), 1024);
    });
    ASSERT_TRUE(rodou);
}
