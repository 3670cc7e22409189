// The import panel on the program's own database: the panel's keys, the
// budgets it refuses and why, a service order, a tab that leaves nothing to
// pay, a tab given back by a cancelled sale, and an import that cannot sell
// all of its items.
#include "apoio_importa.h"

#include "core/routines/Estacao.h"
#include "core/screens/USenhaEspecial.h"
#include "sale/data/DocumentosImportados.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

using namespace importa_teste;

namespace {

class TelaImporta : public Importacao {
protected:
    void SetUp() override
    {
        Importacao::SetUp();
        AbreCaixa();
        DefineNomeMaquina(QStringLiteral("CAIXA-A"));
    }
    void TearDown() override
    {
        DefineNomeMaquina(QString());
        Importacao::TearDown();
    }
};

} // namespace

TEST_F(TelaImporta, TeclasDoPainel)
{
    ASSERT_TRUE(NaVenda([&](TFrmVendasCaixa *t) {
        QTest::keyClick(t, Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(t->LabelAuxVenda->text(), QStringLiteral("Número do Orçamento"));
        EXPECT_TRUE(t->btnConsOrc->isVisible());
        // Ctrl+Enter is refused with its explanation.
        QTest::keyClicks(t->EdtAuxVenda, QStringLiteral("1001"));
        QTest::keyClick(t->EdtAuxVenda, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(prompt.textos(PromptKind::Atencao),
                  QStringList{QStringLiteral("Função Desativada\rAperte CTRL separadamente do ENTER")});
        EXPECT_EQ(iCodVendaAtual, 0);
        // An empty edit confirms nothing.
        prompt.limpa();
        t->EdtAuxVenda->clear();
        QTest::keyClick(t->EdtAuxVenda, Qt::Key_Return);
        EXPECT_TRUE(prompt.registros().isEmpty()) << Mensagens();
        EXPECT_EQ(iCodVendaAtual, 0);
        // Esc goes back to the code field, the screen stays.
        QTest::keyClick(t->EdtAuxVenda, Qt::Key_Escape);
        EXPECT_FALSE(t->PanelAuxVenda->isVisible());
        EXPECT_TRUE(t->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), t->edtCodBarra);
        // The pre-sale panel has no budget look-up, and F2 opens none.
        QTest::keyClick(t, Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(t->LabelAuxVenda->text(), QStringLiteral("Senha Pré Venda"));
        EXPECT_FALSE(t->btnConsOrc->isVisible());
        QTest::keyClick(t->EdtAuxVenda, Qt::Key_F2);
        EXPECT_EQ(QApplication::activeModalWidget(), t);
        QTest::keyClick(t->EdtAuxVenda, Qt::Key_Escape);
    }));
}

// Each refusal of a budget: what the cashier is told, and that no sale is
// opened and nothing of the budget stays on the screen.
TEST_F(TelaImporta, OrcamentosRecusados)
{
    Orcamento(51, 3001, 1, {"1 1 24.9 0 0"}, 0);
    Orcamento(52, 3002, 1, {"1 1 24.9 0 0"}, 3);
    Orcamento(53, 3003, 2, {"1 1 24.9 0 0"});
    Orcamento(54, 3004, 1, {"1 1 24.9 0 0"}, 2, QStringLiteral("CURRENT_DATE - 10"));
    Orcamento(55, 3005, 1, {"1 1 24.9 0 0"});
    Orcamento(56, 3006, 1, {"1 1 24.9 0 0"});
    // A sale of this register already made from budget 56 (linked by CODIGO).
    NoCaixa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, COD_EMP, COD_DAV, CANCELADA_VEN) VALUES (900, 1, 56, 0)"));
    NoCaixa(QStringLiteral("UPDATE PARAMETROS SET DAV_DIAS_BLOQUEIO = 5"));
    // The demo's release of a budget past its days (S24384) is ADMIN's: the
    // cashier is asked for his password.

    struct Caso {
        const char *digitado;
        QStringList mensagens;
    };
    const QString naoEncontrado = QStringLiteral("Orçamento não encontrado");
    const QList<Caso> casos = {
        {"9999", {naoEncontrado}},
        {"3001", {QStringLiteral("Venda Aberta, precisa ser enviada ao caixa"), naoEncontrado}},
        {"3002", {QStringLiteral("Venda está Cancelada"), naoEncontrado}},
        {"3-3003", {QStringLiteral("Leitura de Orçamento de impressão errada"), naoEncontrado}},
        {"3006", {QStringLiteral("Venda já fechada"), naoEncontrado}},
        {"30A5", {QStringLiteral("Número inválido: digite somente números")}},
        {"99999999999", {QStringLiteral("Número inválido: digite somente números")}},
    };
    ASSERT_TRUE(NaVenda([&](TFrmVendasCaixa *t) {
        for (const Caso &c : casos) {
            prompt.limpa();
            Importa(t, 1, QString::fromLatin1(c.digitado));
            QStringList ditos;
            for (const PromptRequest &r : prompt.registros())
                ditos << r.texto;
            EXPECT_EQ(ditos, c.mensagens) << c.digitado;
            EXPECT_EQ(iCodVendaAtual, 0) << c.digitado;
            EXPECT_EQ(iCodOrcamento, 0) << c.digitado;
            EXPECT_EQ(QApplication::focusWidget(), t->EdtAuxVenda) << c.digitado;
        }
        // Past its validity the budget asks for a release; refused, it is not imported.
        prompt.limpa();
        bool pedida = false;
        QTimer::singleShot(0, [&] {
            if (TFrmSenhaEspecial *s = FrmSenhaEspecial.data()) {
                pedida = s->sCodigoAutorizacao == QLatin1String("S24384");
                s->btnCancelarClick();
            }
        });
        Importa(t, 1, QStringLiteral("3004"));
        EXPECT_TRUE(pedida);
        EXPECT_EQ(iCodVendaAtual, 0);
        EXPECT_EQ(iCodOrcamento, 0);
        EXPECT_TRUE(prompt.textos(PromptKind::Aviso).contains(naoEncontrado)) << Mensagens();
    }));
    // The wrong print read at the register is recorded on the budget.
    EXPECT_EQ(DoServidor(QStringLiteral("SELECT ACAO || ' ' || COD_IMPRESSAO || ' ' || MOTIVO FROM ORCAMENTO_REG_ENTREGA "
                                        "WHERE CODIGO = 53")).toString(),
              QStringLiteral("96 2 Orçamento Lido no caixa impressão errada [3]\r Impressão Lida: 2"));
    // The budget an earlier sale was made from is marked sold with that sale.
    EXPECT_EQ(DoServidor(QStringLiteral("SELECT STATUS || ' ' || COD_VEN FROM ORCAMENTO WHERE CODIGO = 56")).toString(),
              QStringLiteral("1 900"));
    // The refused ones keep their status.
    EXPECT_EQ(DoServidor(QStringLiteral("SELECT LIST(STATUS, '') FROM (SELECT STATUS FROM ORCAMENTO WHERE CODIGO "
                                        "BETWEEN 51 AND 55 ORDER BY CODIGO)")).toString(),
              QStringLiteral("03222"));
}

// A budget of a customer the situation screen blocks is not imported, and
// its customer does not stay on the screen.
TEST_F(TelaImporta, OrcamentoDeClienteBloqueadoNaoFicaNaTela)
{
    Orcamento(57, 3007, 1, {"1 1 24.9 0 0"});
    NoCaixa(QStringLiteral("UPDATE PARAMETROS SET VENDA_EXIBIR_SITUACAO_CLIENTE = 'S'"));
    QList<int> vistos;
    substituiVizinhos = [&] {
        Vizinhos().SituacaoCliente = [&](QWidget *, int cliente) {
            vistos << cliente;
            return true;
        };
    };
    ASSERT_TRUE(NaVenda([&](TFrmVendasCaixa *t) {
        Importa(t, 1, QStringLiteral("3007"));
        EXPECT_EQ(vistos, QList<int>{2});
        EXPECT_EQ(iCodVendaAtual, 0);
        EXPECT_EQ(iCodOrcamento, 0);
        EXPECT_EQ(t->iCodCliente, 1);
        EXPECT_TRUE(sNomeClienteCupom.isEmpty());
        // A sale typed next has nothing of the budget.
        QTest::keyClick(t->EdtAuxVenda, Qt::Key_Escape);
        QTest::keyClicks(t->edtCodBarra, QStringLiteral("7891234000071"));
        QTest::keyClick(t->edtCodBarra, Qt::Key_Return);
        ASSERT_GT(iCodVendaAtual, 0) << Mensagens();
        EXPECT_EQ(DoCaixa(QStringLiteral("SELECT COD_CLI || '|' || COALESCE(COD_DAV, '') FROM VENDAS WHERE COD_VEN = %1")
                              .arg(iCodVendaAtual))
                      .toString(),
                  QStringLiteral("1|"));
        t->CancelaTudo();
    }));
    EXPECT_EQ(DoServidor(QStringLiteral("SELECT STATUS FROM ORCAMENTO WHERE CODIGO = 57")).toInt(), 2);
}

// The program's own situation screen: a blocked customer left without the
// release keeps the budget out of the sale.
TEST_F(TelaImporta, SituacaoDoClienteBloqueadoNaTelaDoPrograma)
{
    Orcamento(58, 3008, 1, {"1 1 24.9 0 0"});
    NoCaixa(QStringLiteral("UPDATE PARAMETROS SET VENDA_EXIBIR_SITUACAO_CLIENTE = 'S'"));
    const QString bloqueia = QStringLiteral("UPDATE CLIENTE SET BLOQUEADO_CLI = 'S', CONTROLAR_LIMITE = 'S' WHERE COD_CLI = 2");
    NoCaixa(bloqueia);
    NoServidor(bloqueia);
    QString situacao;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        QWidget *m = QApplication::activeModalWidget();
        if (!m || m->objectName() != QLatin1String("FrmSitCli"))
            return;
        vigia.stop();
        if (auto *l = m->findChild<QLabel *>(QStringLiteral("lblBloqueado")))
            situacao = l->text();
        QTest::keyClick(m, Qt::Key_Escape);
    });
    vigia.start(20);
    ASSERT_TRUE(NaVenda([&](TFrmVendasCaixa *t) {
        Importa(t, 1, QStringLiteral("3008"));
        EXPECT_EQ(situacao, QStringLiteral("Sim")) << Mensagens();
        EXPECT_EQ(iCodVendaAtual, 0);
        EXPECT_EQ(iCodOrcamento, 0);
        QTest::keyClick(t->EdtAuxVenda, Qt::Key_Escape);
    }));
    EXPECT_EQ(DoServidor(QStringLiteral("SELECT STATUS FROM ORCAMENTO WHERE CODIGO = 58")).toInt(), 2);
}

// A service order: its items with their salespeople, closed by the closing.
TEST_F(TelaImporta, OrdemDeServicoFechadaNoFechamento)
{
    NoServidor(QStringLiteral("INSERT INTO ORDEM_SERVICO (CODIGO, SEQUENCIA_DAV, COD_CLI, COD_TPV, FLAG_TRANSFERIDA) "
                              "VALUES (21, 640, 1, 1, 0)"));
    NoServidor(QStringLiteral("INSERT INTO ITENS_ORDEM_SERVICO (CODIGO, ORDEM, COD_PRO, QUANT, VALOR, DESCONTO, "
                              "CANCELADO, COD_VEND) VALUES (21, 1, 13, 2, 7.49, 0, 0, 2)"));
    NoServidor(QStringLiteral("INSERT INTO ITENS_ORDEM_SERVICO (CODIGO, ORDEM, COD_PRO, QUANT, VALOR, DESCONTO, "
                              "CANCELADO, COD_VEND) VALUES (21, 2, 14, 1, 5.29, 0, 0, 3)"));
    int venda = 0;
    ASSERT_TRUE(NaVenda([&](TFrmVendasCaixa *t) {
        Importa(t, 2, QStringLiteral("640"));
        venda = iCodVendaAtual;
        ASSERT_GT(venda, 0) << Mensagens();
        EXPECT_EQ(DoCaixa(QStringLiteral("SELECT LIST(COD_VEND, ' ') FROM (SELECT COD_VEND FROM ITENS_VENDA WHERE "
                                         "COD_VEN = %1 ORDER BY ORDEM)").arg(venda))
                      .toString(),
                  QStringLiteral("2 3"));
        EXPECT_EQ(iNumeroOrdemServico, 640);
        FechaEmDinheiro(t);
        EXPECT_EQ(iCodVendaAtual, 0) << Mensagens();
        // Closed: another import finds it no more.
        Importa(t, 2, QStringLiteral("640"));
        EXPECT_TRUE(prompt.textos(PromptKind::Aviso).contains(QStringLiteral("OS não encontrada ou Fechada")));
        QTest::keyClick(t->EdtAuxVenda, Qt::Key_Escape);
    }));
    EXPECT_EQ(DoServidor(QStringLiteral("SELECT DATA_FECHAMENTO FROM ORDEM_SERVICO WHERE CODIGO = 21")).toDate(),
              QDate::currentDate());
}

// A typed tab whose every item was cancelled: nothing to pay, the sale is
// cancelled, the tab closed with nothing sold and the screen closes.
TEST_F(TelaImporta, ContaSemNadaAPagarCancelaAVenda)
{
    NoServidor(QStringLiteral("INSERT INTO CONTA_CLIENTE (CODIGO, CONTA, DATA_ABERTURA, HORA_ABERTURA, STATUS, COD_CAI, "
                              "COD_EMP) VALUES (71, 8, CURRENT_DATE, CURRENT_TIME, 0, 1, 1)"));
    NoServidor(QStringLiteral("INSERT INTO ITENS_CONTA_CLIENTE (CODIGO, ORDEM, COD_PRO, COD_VEND, QUANT, VALOR, CANCELADO, "
                              "COD_EMP) VALUES (71, 1, 4, 2, 1, 17.90, 1, 1)"));
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    int venda = 0;
    QTimer::singleShot(0, [&] {
        TFrmVendasCaixa *t = FrmVendasCaixa.data();
        ASSERT_TRUE(t);
        Importa(t, 3, QStringLiteral("8"));
        venda = UltimaVenda();
    });
    janela->btnEcf->click();
    EXPECT_FALSE(FrmVendasCaixa && FrmVendasCaixa->isVisible());
    ASSERT_GT(venda, 0) << Mensagens();
    EXPECT_EQ(DoCaixa(QStringLiteral("SELECT CANCELADA_VEN FROM VENDAS WHERE COD_VEN = %1").arg(venda)).toInt(), 1);
    EXPECT_EQ(DoServidor(QStringLiteral("SELECT STATUS FROM CONTA_CLIENTE WHERE CODIGO = 71")).toInt(), 2);
}

// Cancelling the sale of a typed tab gives the tab back open, so its items
// are still billed later.
TEST_F(TelaImporta, ContaDevolvidaAbertaAoCancelarAVenda)
{
    NoServidor(QStringLiteral("INSERT INTO CONTA_CLIENTE (CODIGO, CONTA, DATA_ABERTURA, HORA_ABERTURA, STATUS, COD_CAI, "
                              "COD_EMP) VALUES (72, 9, CURRENT_DATE, CURRENT_TIME, 0, 1, 1)"));
    NoServidor(QStringLiteral("INSERT INTO ITENS_CONTA_CLIENTE (CODIGO, ORDEM, COD_PRO, COD_VEND, QUANT, VALOR, CANCELADO, "
                              "COD_EMP) VALUES (72, 1, 4, 2, 1, 17.90, 0, 1)"));
    ASSERT_TRUE(NaVenda([&](TFrmVendasCaixa *t) {
        Importa(t, 3, QStringLiteral("9"));
        ASSERT_GT(iCodVendaAtual, 0) << Mensagens();
        t->CancelaTudo();
        EXPECT_EQ(iCodVendaAtual, 0);
        EXPECT_EQ(DoServidor(QStringLiteral("SELECT STATUS || '|' || COALESCE(COD_VEN, '') FROM CONTA_CLIENTE WHERE "
                                            "CODIGO = 72")).toString(),
                  QStringLiteral("0|"));
        // Open again: imported into a new sale.
        Importa(t, 3, QStringLiteral("9"));
        EXPECT_GT(iCodVendaAtual, 0) << Mensagens();
        t->CancelaTudo();
    }));
}

// An item that cannot be recorded stops the import: the sale is written
// with all of the budget's items or not at all, so no sale is left, and the
// budget stays at the register, whole, for another try.
TEST_F(TelaImporta, ItemQueNaoGravaDevolveOOrcamento)
{
    Orcamento(58, 3008, 1, {"1 1 24.9 0 0", "2 1 8.49 0 0", "3 1 4.99 0 0"});
    NoCaixa(QStringLiteral("CREATE EXCEPTION E_TESTE_ITEM 'item recusado'"));
    NoCaixa(QStringLiteral("CREATE TRIGGER T_TESTE_ITEM FOR ITENS_VENDA BEFORE INSERT AS BEGIN "
                           "IF (NEW.COD_PRO = 2) THEN EXCEPTION E_TESTE_ITEM; END"));
    const int vendas = DoCaixa(QStringLiteral("SELECT COUNT(*) FROM VENDAS")).toInt();
    ASSERT_TRUE(NaVenda([&](TFrmVendasCaixa *t) {
        Importa(t, 1, QStringLiteral("3008"));
        EXPECT_EQ(iCodVendaAtual, 0);
        EXPECT_EQ(iCodOrcamento, 0);
        EXPECT_EQ(t->PanelNomeProduto->text(), QStringLiteral("CAIXA LIVRE"));
        // The number waits in the panel for another try.
        EXPECT_EQ(QApplication::focusWidget(), t->EdtAuxVenda);
        bool avisado = false;
        for (const QString &m : prompt.textos(PromptKind::Aviso))
            avisado = avisado || m.contains(QStringLiteral("O item 2 (FEIJAO CARIOCA 1KG) não pôde ser registrado"));
        EXPECT_TRUE(avisado) << Mensagens();
        QTest::keyClick(t->EdtAuxVenda, Qt::Key_Escape);
    }));
    EXPECT_EQ(DoCaixa(QStringLiteral("SELECT COUNT(*) FROM VENDAS")).toInt(), vendas);
    EXPECT_EQ(DoServidor(QStringLiteral("SELECT STATUS || '|' || COALESCE(COD_VEN, '') FROM ORCAMENTO WHERE CODIGO = 58"))
                  .toString(),
              QStringLiteral("2|"));
}

// A budget item whose tax group has no index on this register is left out
// with its message; the rest of the budget is sold.
TEST_F(TelaImporta, ItemSemIndiceFicaDeFora)
{
    Orcamento(59, 3009, 1, {"1 1 24.9 0 0", "2 1 8.49 0 0"});
    NoCaixa(QStringLiteral("UPDATE PRODUTO SET ICMS_CF_EST = 3 WHERE COD_PRO = 2"));
    NoCaixa(QStringLiteral("DELETE FROM INDICE_ECF WHERE COD_GRP = 3"));
    ASSERT_TRUE(NaVenda([&](TFrmVendasCaixa *t) {
        Importa(t, 1, QStringLiteral("3009"));
        ASSERT_GT(iCodVendaAtual, 0) << Mensagens();
        EXPECT_EQ(ItensVenda(iCodVendaAtual), QStringList{"1 1 1.000 24.900 0.00 0"});
        EXPECT_TRUE(prompt.textos(PromptKind::Aviso).contains(QStringLiteral("Indice não Cadastrado"))) << Mensagens();
        t->CancelaTudo();
    }));
}

// What a station stopped in the middle of an import left, found by its next
// start (the sale screen's first show): a budget it took without its sale
// being written goes back to the register; a sale written with the budget
// is taken up carrying it, with its freight and number, the budget linked,
// and its closing sells the budget.
TEST_F(TelaImporta, ImportacaoInterrompidaConcluidaNaPartida)
{
    struct Caso {
        const char *nome;
        bool vendaGravada;
    };
    for (const Caso c : {Caso{"tomado sem venda", false}, Caso{"venda gravada sem o vínculo", true}}) {
        SCOPED_TRACE(c.nome);
        const int codigo = c.vendaGravada ? 61 : 60;
        Orcamento(codigo, 3000 + codigo, 0, {"1 2 24.9 0 0", "4 1 17.9 0.53 0"});
        // Taken by this station, as the import's first step leaves it.
        NoServidor(QStringLiteral("UPDATE ORCAMENTO SET STATUS = 1, COMPUTADOR = 'CAIXA-A' WHERE CODIGO = %1").arg(codigo));
        int venda = 0;
        if (c.vendaGravada) {
            venda = 900;
            NoCaixa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, DATA_VEN, DATA_HORA_VEN, COD_EMP, COD_CAI, COD_USU, COD_CLI, "
                                   "COD_VEND, COD_TPV, COD_ID_CAIXA, TOTAL_VEN, CANCELADA_VEN, COD_DAV, VALOR_FRETE_ORC) "
                                   "VALUES (900, CURRENT_DATE, CURRENT_DATE, 1, 1, 2, 2, 2, 1, 41, 0, 0, %1, 5)")
                       .arg(codigo));
            for (const char *item : {"1, 1, 2, 24.9, 0", "2, 4, 1, 17.9, 0.53"})
                NoCaixa(QStringLiteral("INSERT INTO ITENS_VENDA (COD_VEN, ORDEM, COD_PRO, QUANT, VALOR, DESCONTO, COD_EMP, "
                                       "CANCELADO, VENDA_CANCELADA) VALUES (900, %1, 1, 0, 0)")
                           .arg(QLatin1String(item)));
        }
        ASSERT_TRUE(NaVenda([&](TFrmVendasCaixa *t) {
            if (!c.vendaGravada) {
                EXPECT_EQ(t->PanelNomeProduto->text(), QStringLiteral("CAIXA LIVRE"));
                EXPECT_EQ(DoServidor(QStringLiteral("SELECT STATUS || '|' || COALESCE(COD_VEN, '') FROM ORCAMENTO WHERE "
                                                    "CODIGO = %1")
                                         .arg(codigo))
                              .toString(),
                          QStringLiteral("2|"));
                // Back at the register: imported.
                Importa(t, 1, QString::number(3000 + codigo));
                venda = iCodVendaAtual;
                ASSERT_GT(venda, 0) << Mensagens();
            } else {
                EXPECT_EQ(iCodVendaAtual, venda);
                EXPECT_EQ(t->PanelNomeProduto->text(), QStringLiteral("VENDA RECUPERADA"));
                EXPECT_EQ(iCodOrcamento, codigo);
                EXPECT_EQ(iNumeroOrcamento, 3000 + codigo);
                EXPECT_EQ(DoServidor(QStringLiteral("SELECT STATUS || ' ' || COD_VEN FROM ORCAMENTO WHERE CODIGO = %1")
                                         .arg(codigo))
                              .toString(),
                          QStringLiteral("1 %1").arg(venda));
            }
            // Items 67,17 and the budget's freight 5,00.
            EXPECT_EQ(t->edtRzTotalVenda->text(), QStringLiteral("72,17"));
            EXPECT_EQ(FechaEmDinheiro(t), QStringLiteral("72,17"));
            EXPECT_EQ(iCodVendaAtual, 0) << Mensagens();
        }));
        EXPECT_EQ(DoServidor(QStringLiteral("SELECT STATUS || ' ' || COD_VEN FROM ORCAMENTO WHERE CODIGO = %1").arg(codigo))
                      .toString(),
                  QStringLiteral("1 %1").arg(venda));
    }
}
