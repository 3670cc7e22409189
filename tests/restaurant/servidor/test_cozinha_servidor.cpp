// Two stations on the shop's server database: station A serves a table on
// the simple table screen, station B's kitchen board follows its lines into
// production; A then moves the table and closes several cards into it.
#include "tests/restaurant/apoio_contas.h"
#include "tests/restaurant/apoio_telas.h"
#include "tests/restaurant/servidor/apoio_tela_servidor.h"

#include "restaurant/data/ContasMesa.h"
#include "restaurant/data/ProducaoCozinha.h"
#include "restaurant/data/TransfereMesas.h"
#include "restaurant/Restaurante.h"
#include "restaurant/screens/ModeloItensConta.h"
#include "restaurant/screens/UControleDeCozinha.h"
#include "restaurant/screens/UMesas.h"
#include "restaurant/screens/UTransfMesa.h"
#include "sale/screens/EditValor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

using pdv::db::Transaction;

// Runs the simple table screen and the kitchen board in one process on separate connections, so
// the board learns of the lines through committed rows. The fixture puts products 49 and 50 into a
// kitchen section and leaves 21 outside it, which gives the tests a line the board must ignore.
// Linhas reads a tab from the database and Fila reads the queue the board holds in memory, so the
// two can differ until the board refreshes. The last test goes below the screens and holds a row
// lock to check that closing cards is all or nothing.
class CozinhaServidor : public EstacaoServidor {
protected:
    void SetUp() override
    {
        EstacaoServidor::SetUp();
        // A skip in the base SetUp returns from that function alone; without this check the
        // statements below would run with no database copied.
        if (IsSkipped())
            return;
        InstalaRestaurante();
        Executa(QStringLiteral("INSERT INTO SECAO (COD_SEC, NOME_SEC, PEDIDO_MESA_TIPO, CONTROLE_DE_COZINHA) "
                               "VALUES (7, 'COZINHA', 'W', 'S')"));
        Executa(QStringLiteral("UPDATE PRODUTO SET COD_SEC = 7 WHERE COD_PRO IN (49, 50)"));
        // Written after the base SetUp, which has already pointed PDV_HOME at the test's temporary
        // folder.
        Ini("Paf_Ecf.ini", "CONFIGURACOES", "ManterMesaAberta", QStringLiteral("S"));
    }
    void TearDown() override
    {
        // googletest calls TearDown after a skipped SetUp too, so this can run without
        // InstalaRestaurante before it. It comes ahead of the base TearDown, which destroys the
        // data module.
        DesinstalaRestaurante();
        EstacaoServidor::TearDown();
    }
    // setText moves no focus, so the exit handlers are called by hand, product first and then
    // quantity, before the save button is clicked.
    void Lanca(TFrmMesas &t, const char *produto, const char *quant)
    {
        t.EdtCodPro->setText(QString::fromLatin1(produto));
        t.EdtCodProExit();
        t.EdtQuant->setText(QString::fromLatin1(quant));
        t.EdtQuantExit();
        t.BtnGravar->click();
    }
    // "COD_PRO QUANT CONTA_ORIGEM" of the lines of a table's open tab.
    QStringList Linhas(int mesa)
    {
        QStringList r;
        auto db = Estacao();
        Transaction tr(db.get());
        pdv::db::Query q(db.get(), &tr);
        // A NULL in a concatenation makes the whole text NULL, hence COALESCE: a line that never
        // moved shows origin 0.
        q.setSQL(QStringLiteral("SELECT I.COD_PRO || ' ' || I.QUANT || ' ' || COALESCE(I.CONTA_ORIGEM, 0) FROM "
                                "ITENS_CONTA_CLIENTE I JOIN CONTA_CLIENTE C ON C.CODIGO = I.CODIGO WHERE C.CONTA = %1 "
                                "AND C.STATUS = 0 ORDER BY I.ORDEM")
                     .arg(mesa));
        q.open();
        for (; !q.eof(); q.next())
            r << q.field(0).asString();
        return r;
    }
    // Reads the board's own list without touching the database, so it shows what the last refresh
    // loaded.
    static QStringList Fila(const TfrmControleDeCozinha &b)
    {
        QStringList r;
        for (const ItemProducao &i : b.qProd)
            r << QStringLiteral("%1 %2 %3").arg(i.conta).arg(i.nomeProduto).arg(i.producaoStatus);
        return r;
    }
};

TEST_F(CozinhaServidor, MesaDaEstacaoANaCozinhaDaEstacaoBTransferidaEComFichas)
{
    // Station A: table 3 on the simple table screen.
    TFrmMesas a;
    a.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&a));
    a.EdtMesa->setText(QStringLiteral("3"));
    // The answer is queued first because the question comes up inside EdtMesaExit.
    prompt->respondeSim();
    a.EdtMesaExit();
    ASSERT_GT(a.iCodigoMesa, 0) << Mensagens();
    EXPECT_EQ(prompt->textos(PromptKind::Pergunta), QStringList{"Iniciar o Atendimento da Mesa?"});
    a.EdtCodGarcon->setText(QStringLiteral("2"));
    a.EdtCodGarconExit();
    Lanca(a, "49", "2");
    Lanca(a, "21", "1");
    Lanca(a, "50", "1");
    EXPECT_EQ(a.QBuscaItens->rowCount(), 3) << Mensagens();
    // 2 x 18 + 9.99 + 22 = 67.99.
    EXPECT_EQ(a.EdtTotal->text(), QStringLiteral("67,99"));
    // The fee of the register on the total shown.
    EXPECT_EQ(a.EdtTotalTotal->text(), QStringLiteral("74,79"));

    // Station B's board, on a connection of its own: within its refresh it
    // lists the kitchen's lines (not the drink) in the order they were taken.
    auto banco = Estacao();
    // The board is given a bare pointer to the connection; banco is declared before it and so
    // outlives it.
    TfrmControleDeCozinha b(nullptr, banco.get());
    b.show();
    EXPECT_EQ(Fila(b), (QStringList{"3 X-BURGUER 0", "3 PORCAO DE FRITAS 0"}));
    EXPECT_EQ(b.gridFila->item(0, 5)->text().size(), 8); // waiting "hh:mm:ss"
    Lanca(a, "49", "1");
    // The line just saved is in the database but not in the board's list until the timer handler
    // runs, called here directly instead of waiting for it.
    EXPECT_EQ(b.qProd.size(), 2);
    b.Timer1Timer();
    EXPECT_EQ(b.qProd.size(), 3);

    // "Produzir": into the first slot, green in the queue; a second "Produzir" is refused.
    b.gridFila->setCurrentCell(0, 0);
    b.btnProduzir->click();
    EXPECT_EQ(b.fraSlot[0]->lblNomePro->text(), QStringLiteral("X-BURGUER"));
    EXPECT_EQ(b.fraSlot[0]->lblQtd->text(), QStringLiteral("2"));
    // The last figure is the production status: 0 while waiting, 1 once in production.
    EXPECT_EQ(Fila(b).first(), QStringLiteral("3 X-BURGUER 1"));
    b.gridFila->setCurrentCell(0, 0);
    b.btnProduzir->click();
    EXPECT_EQ(prompt->textos(PromptKind::Atencao).last(), QStringLiteral("Produto em Produção"));
    // Another board that still shows it waiting cannot take it too.
    {
        auto outra = Estacao();
        Transaction tr(outra.get());
        tr.startTransaction();
        EXPECT_FALSE(ProduzItem(tr, a.iCodigoMesa, 1, 2, QDateTime::currentDateTime()));
        tr.commit();
    }
    // "Finalizar": off the board for good.
    b.fraSlot[0]->btnProduzir->click();
    EXPECT_TRUE(b.fraSlot[0]->lblNomePro->text().isEmpty());
    EXPECT_EQ(Fila(b), (QStringList{"3 PORCAO DE FRITAS 0", "3 X-BURGUER 0"}));
    // Finishing stores status 10, which keeps the line out of the queue at later refreshes.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT PRODUCAO_STATUS FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1 AND ORDEM = 1")
                          .arg(a.iCodigoMesa)),
              10);
    EXPECT_FALSE(Valor(QStringLiteral("SELECT PRODUCAO_DATA_HORA_F FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1 AND "
                                      "ORDEM = 1")
                           .arg(a.iCodigoMesa))
                     .isNull());

    // Station A moves table 3 to the free table 8.
    const int tab3 = a.iCodigoMesa;
    // The watcher has to be in place before the click, because the modal dialog keeps the click
    // from returning until it closes.
    QuandoAparecer([] { return QApplication::activeModalWidget(); }, [&](QWidget *w) {
        auto *t = qobject_cast<TFrmTransfMesa *>(w);
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->EdtOrigem->text().isEmpty());
        t->EdtOrigem->setText(QStringLiteral("3"));
        t->EdtDestino->setText(QStringLiteral("8"));
        prompt->respondeSim();
        t->BtnTransfTudo->click();
    });
    a.BtnTransfMesa->click();
    EXPECT_TRUE(prompt->textos(PromptKind::Aviso).contains(QStringLiteral("Troca efetuada com sucesso"))) << Mensagens();
    EXPECT_EQ(a.EdtMesa->text(), QStringLiteral("8"));
    // The move changes the table number and keeps the tab code, and the screen follows the tab to
    // table 8.
    EXPECT_EQ(a.iCodigoMesa, tab3);
    EXPECT_EQ(a.QBuscaItens->data(a.QBuscaItens->index(0, 2)).toString(),
              QStringLiteral("X-BURGUER TRANSF. DA MESA 003"));
    // All four lines move, the one already produced included, and each now carries 3 as its
    // origin.
    EXPECT_EQ(Linhas(8), (QStringList{"49 2.000 3", "21 1.000 3", "50 1.000 3", "49 1.000 3"}));
    EXPECT_TRUE(Linhas(3).isEmpty());

    // Three cards into table 8: 12 with lines, 15 without a tab at all.
    {
        auto db = Estacao();
        Transaction tr(db.get());
        tr.startTransaction();
        const int c12 = AbreConta(tr, Mesa(12, 2));
        for (int produto : {50, 21})
            InsereItem(tr, Linha(c12, produto, "1", "10", 3));
        tr.commit();
    }
    TfrmMesasAtendimentoCapturaMesas f;
    f.Chamador = &a;
    // F012 is entered twice; the repeat is refused and three cards remain.
    for (const char *ficha : {"F015", "F012", "F008", "F012"}) {
        f.edtFicha->setText(QString::fromLatin1(ficha));
        f.btnCarregarFichaClick();
    }
    EXPECT_EQ(prompt->textos(PromptKind::Atencao).last(), QStringLiteral("Ficha já lançada"));
    ASSERT_EQ(f.cdsFichas.size(), 3);
    // The cards are not held in typing order: F015 was entered first, yet table 8 leads and the
    // card without a value is last.
    EXPECT_EQ(f.cdsFichas[0].mesa, 8);
    EXPECT_EQ(f.cdsFichas[2].valor, Currency());
    // Four lines of table 8, two of table 12 and none of table 15.
    EXPECT_EQ(f.QItens->rowCount(), 6);
    f.BtnTransfItem->click();
    EXPECT_EQ(a.EdtMesa->text(), QStringLiteral("8"));
    // Lines from table 12 are appended with origin 12, while those already there keep origin 3.
    EXPECT_EQ(Linhas(8), (QStringList{"49 2.000 3", "21 1.000 3", "50 1.000 3", "49 1.000 3", "50 1.000 12",
                                      "21 1.000 12"}));
    // The emptied tab is deleted and not just closed, since the count has no STATUS condition.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM CONTA_CLIENTE WHERE CONTA = 12")), 0);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM ITENS_CONTA_CLIENTE")), 6);
    b.AtualizaTimer();
    EXPECT_EQ(Fila(b), (QStringList{"8 PORCAO DE FRITAS 0", "8 X-BURGUER 0", "8 PORCAO DE FRITAS 0"}));
    b.close();
    a.close();
}

TEST_F(CozinhaServidor, FichasFechadasTodasOuNenhuma)
{
    auto a = Estacao();
    auto b = Estacao();
    int tabs[3] = {};
    {
        Transaction tr(a.get());
        tr.startTransaction();
        int k = 0;
        for (int mesa : {4, 6, 9}) {
            tabs[k] = AbreConta(tr, Mesa(mesa));
            // The index advances here, after AbreConta has stored the code in the same slot.
            InsereItem(tr, Linha(tabs[k++], 49, "1", "18"));
        }
        tr.commit();
    }
    // Station B holds the tab of table 9 while A closes the cards: nothing
    // moves, not even table 6's lines.
    Transaction trB(b.get());
    trB.startTransaction();
    {
        pdv::db::Query q(b.get(), &trB);
        // The value written does not matter: the uncommitted update keeps the row of table 9
        // locked for B.
        q.setSQL(QStringLiteral("UPDATE CONTA_CLIENTE SET TOTAL = 18 WHERE CODIGO = %1").arg(tabs[2]));
        q.execSQL();
    }
    Transaction trA(a.get());
    // Both transactions live on this thread, so an endless wait for B could never end. The limit
    // is set before the transaction starts and turns the wait into an exception.
    trA.setLockTimeout(1);
    trA.startTransaction();
    EXPECT_THROW(FechaFichas(trA, {9, 4, 6}), std::exception);
    trA.rollback();
    trB.rollback();
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1").arg(tabs[1])), 1);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1").arg(tabs[0])), 1);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM CONTA_CLIENTE WHERE STATUS = 0")), 3);

    // Once free, all three close into table 4 in one step.
    trA.startTransaction();
    // The result is 4, the lowest number, although 9 is listed first.
    EXPECT_EQ(FechaFichas(trA, {9, 4, 6}), 4);
    trA.commit();
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1").arg(tabs[0])), 3);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM CONTA_CLIENTE")), 1);
    // Three lines at 18 each make 54, so the total is recalculated together with the move.
    EXPECT_EQ(Valor(QStringLiteral("SELECT TOTAL FROM CONTA_CLIENTE WHERE CODIGO = %1").arg(tabs[0])).toString(),
              QStringLiteral("54"));
}
