// The table service screen reached the way the waiter reaches it: the
// program started as main() starts it, "Mesas Atendimento" of the main
// window, a table served and handed to the sale screen with F7.
#include "tests/restaurant/apoio_telas.h"
#include "tests/support/ProgramaFixture.h"

#include "core/routines/Globais.h"
#include "restaurant/screens/UMesas.h"
#include "restaurant/screens/UMesasAtendimento.h"
#include "restaurant/screens/UfraProdMesa.h"
#include "sale/data/UECF.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/EditValor.h"
#include "sale/screens/UVendasCaixa.h"
#include "sale/screens/VizinhosVenda.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class ProgramaMesas : public ProgramaFixture {
protected:
    void SetUp() override
    {
        ProgramaFixture::SetUp();
        Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, HORA_ABRE) "
                               "VALUES (41, 1, 1, 1, CURRENT_DATE, CURRENT_TIME)"));
        Executa(QStringLiteral("UPDATE CAIXA SET BR_TAXA_SERVICO = 10, BR_TAXA_COVER = 5, BR_PESSOAS_POR_MESA = 'S' "
                               "WHERE COD_CAI = 1"));
        // The table stays on screen after each item.
        GravaIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"), QStringLiteral("ManterMesaAberta"),
                 QStringLiteral("S"));
    }
};

TEST_F(ProgramaMesas, F7EntregaAMesaAVendaComTaxaECover)
{
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const int modeloAntes = iModeloDocumento;
    bool rodou = false, vendeu = false;
    int codigo = 0;
    QuandoAparecer([] { return frmMesasAtendimento.data(); }, [&](QWidget *) {
        QPointer<TfrmMesasAtendimento> t = frmMesasAtendimento.data();
        rodou = true;
        t->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(t));
        // The main window leaves once the table screen has the keyboard.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !janela->isVisible(); }, 3000));
        t->EdtMesa->setFocus();
        QTest::keyClicks(t->EdtMesa, QStringLiteral("5"));
        QTest::keyClick(t->EdtMesa, Qt::Key_Return);
        codigo = t->iCodigoContaMesa;
        ASSERT_GT(codigo, 0) << Mensagens();
        t->btnGarcon[2]->click();
        QTest::keyClicks(t->EdtCodPro, QStringLiteral("50"));
        t->EdtCodProExit();
        t->BtnGravar->click();
        prompt.respondeTexto(QStringLiteral("4"));
        t->btnPessoas->click();
        // 22.00 + 10 % + 4 x 5.00
        EXPECT_EQ(t->EdtTotalTotal->text(), QStringLiteral("44,20"))
            << Mensagens();

        QuandoAparecer([] { return FrmVendasCaixa.data(); }, [&](QWidget *) {
            QPointer<TFrmVendasCaixa> v = FrmVendasCaixa.data();
            vendeu = true;
            EXPECT_EQ(v->Tag, 2);
            EXPECT_EQ(iCodContaCliente, codigo);
            EXPECT_EQ(iModeloDocumento, MODELO_NAO_FISCAL);
            // The tab's waiter is the sale's salesperson.
            EXPECT_EQ(v->EdtCodVend->text(), QStringLiteral("2"));
            // The tab's items are the sale's; fee (10 % of 22,00) and cover (4 x 5,00)
            // are lines of the memo, recorded beside the sale.
            const int venda = iCodVendaAtual;
            ASSERT_GT(venda, 0) << Mensagens();
            EXPECT_EQ(Valor(QStringLiteral("SELECT COD_PRO || ' ' || QUANT || ' ' || VALOR FROM ITENS_VENDA "
                                           "WHERE COD_VEN = %1").arg(venda))
                          .toString(),
                      QStringLiteral("50 1.000 22.000"));
            EXPECT_EQ(Valor(QStringLiteral("SELECT TAXA_GORJETA || ' ' || TAXA_COVER FROM VENDAS WHERE COD_VEN = %1")
                                .arg(venda))
                          .toString(),
                      QStringLiteral("2.20 20.00"));
            const QString memo = v->MemoItens->toPlainText();
            EXPECT_TRUE(memo.contains(QStringLiteral("Gorjeta Opcional")) && memo.contains(QStringLiteral("Taxa de Cover")))
                << memo.toStdString();
            v->done(QDialog::Rejected);
        });
        QTest::keyClick(t->EdtCodPro, Qt::Key_F7);
        EXPECT_TRUE(vendeu);
        EXPECT_EQ(iModeloDocumento, modeloAntes);
        EXPECT_TRUE(t->isVisible());
        t->close();
    });
    janela->M017Click();
    EXPECT_TRUE(rodou);
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(Valor(QStringLiteral("SELECT TIPO_DELIVERY FROM CONTA_CLIENTE WHERE CONTA = 5")).toString(),
              QStringLiteral("M"));
}

// The started program gives the sale screen's product boards the table
// screens' product button: a click types its quantity into the sale.
TEST_F(ProgramaMesas, QuadrosDaVendaUsamOBotaoDeProdutoDasMesas)
{
    ASSERT_NE(IniciaAdmin(), nullptr) << Mensagens();
    QWidget pai;
    QList<QPair<Currency, bool>> digitados;
    BotaoQuadro b;
    b.iCodProduto = 49;
    b.iOrdem = 3;
    b.sDescricao = QStringLiteral("X-Burguer");
    b.sCor = QStringLiteral("clYellow");
    b.cQuantInicial = Currency::fromInt(1);
    b.cQuantMult = Currency::fromInt(2);
    b.Digita = [&](Currency q, bool comQuantidade) { digitados.append({q, comQuantidade}); };
    auto *f = qobject_cast<TfraProdMesa *>(CriaBotaoProdutoVenda(&pai, b));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->objectName(), QStringLiteral("btn3P49"));
    EXPECT_EQ(f->btnProduto->text(), QStringLiteral("X-Burguer"));
    f->btnMaisClick();
    f->btnProduto->click();
    ASSERT_EQ(digitados.size(), 1);
    EXPECT_EQ(digitados[0].first, Currency::fromInt(3));
    EXPECT_TRUE(digitados[0].second);
    // Back to the starting quantity for the next click.
    EXPECT_EQ(f->Quantidade(), Currency::fromInt(1));

    // A small button shows no quantity: the sale takes its own.
    b.iTamanho = 1;
    auto *pequeno = qobject_cast<TfraProdMesa *>(CriaBotaoProdutoVenda(&pai, b));
    ASSERT_NE(pequeno, nullptr);
    pequeno->btnProduto->click();
    ASSERT_EQ(digitados.size(), 2);
    EXPECT_FALSE(digitados[1].second);
}

// "Mesas Fechamento" from the main window's menu: a phone number or a
// delivery number no order has, typed as the table, is refused and starts
// nothing; a table asks to start as always.
TEST_F(ProgramaMesas, MesasFechamentoRecusaNumeroQueNaoEMesa)
{
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    bool rodou = false;
    QuandoAparecer([] { return FrmMesas.data(); }, [&](QWidget *) {
        QPointer<TFrmMesas> t = FrmMesas.data();
        rodou = true;
        t->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(t));
        for (const char *numero : {"62980031003", "3005"}) {
            SCOPED_TRACE(numero);
            prompt.limpa();
            t->EdtMesa->setFocus();
            QTest::keyClicks(t->EdtMesa, QString::fromLatin1(numero));
            QTest::keyClick(t->EdtMesa, Qt::Key_Return);
            EXPECT_TRUE(prompt.textos(PromptKind::Pergunta).isEmpty()) << Mensagens();
            EXPECT_TRUE(prompt.textos(PromptKind::Atencao).join(QLatin1Char(' ')).contains(
                QStringLiteral("O número %1 não é de mesa").arg(QLatin1String(numero))))
                << Mensagens();
            EXPECT_EQ(t->iCodigoMesa, 0);
            EXPECT_TRUE(t->EdtMesa->text().isEmpty());
        }
        prompt.limpa();
        prompt.respondeSim();
        t->EdtMesa->setFocus();
        QTest::keyClicks(t->EdtMesa, QStringLiteral("7"));
        QTest::keyClick(t->EdtMesa, Qt::Key_Return);
        EXPECT_EQ(prompt.textos(PromptKind::Pergunta), QStringList{QStringLiteral("Iniciar o Atendimento da Mesa?")});
        EXPECT_GT(t->iCodigoMesa, 0) << Mensagens();
        t->close();
    });
    janela->M016Click();
    EXPECT_TRUE(rodou);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM CONTA_CLIENTE")).toInt(), 1);
    EXPECT_EQ(Valor(QStringLiteral("SELECT CONTA FROM CONTA_CLIENTE")).toInt(), 7);
}
