// The table service screen of a station working on the shop's server
// database: a table served from the board to the kitchen tickets, the
// check with fee, cover and persons, and two stations finishing the same
// order with each ticket printed once.
#include "tests/restaurant/apoio_contas.h"
#include "tests/restaurant/servidor/apoio_tela_servidor.h"
#include "tests/scales/FakeScale.h"

#include "restaurant/data/ContasMesa.h"
#include "restaurant/data/PedidosCozinha.h"
#include "restaurant/screens/UMesasAtendimento.h"
#include "restaurant/screens/USaboresAdicionais.h"
#include "restaurant/screens/UfraProdMesa.h"
#include "sale/screens/EditValor.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using pdv::db::Transaction;

namespace {

// Plays a waiter's work on the service screen and checks three results: rows in the tab, amounts
// on screen and paper, and tickets per printer. The fixture sends kitchen products to report
// tickets, which are collected in saidas and documentos, and the bar's to a text printer whose
// output lands in a file. Finishing an order marks its lines in IMPRESSO, and that mark keeps a
// later finish from printing them again. The last test leaves the screen aside and calls
// EmitePedido from two transactions to check the same rule under contention.
int Tickets(const QList<SaidaImpressao> &saidas, const QString &impressora)
{
    int n = 0;
    for (const SaidaImpressao &s : saidas)
        n += s.impressora == impressora;
    return n;
}

} // namespace

class MesasServidor : public EstacaoServidor {
protected:
    void SetUp() override
    {
        EstacaoServidor::SetUp();
        // Without a server there is no database copy, and the inserts below would have nothing to
        // work on.
        if (IsSkipped())
            return;
        // A kitchen printing report tickets, a bar printing text tickets.
        Executa(QStringLiteral("INSERT INTO SECAO (COD_SEC, NOME_SEC, IMPRESSORA_PEDIDO, PEDIDO_MESA_TIPO) "
                               "VALUES (7, 'COZINHA', 'COZINHA', 'W')"));
        Executa(QStringLiteral("INSERT INTO SECAO (COD_SEC, NOME_SEC, IMPRESSORA_PEDIDO, PEDIDO_MESA_TIPO) "
                               "VALUES (8, 'BAR', 'BAR', 'D')"));
        Executa(QStringLiteral("UPDATE PRODUTO SET COD_SEC = 7 WHERE COD_PRO IN (49, 50, 52)"));
        Executa(QStringLiteral("UPDATE PRODUTO SET COD_SEC = 8 WHERE COD_PRO = 51"));
        // Product 63 has a price of zero because its line is a percentage, worked out from the tab
        // when it is entered.
        const char *pizzas[] = {
            "(60, '60', 'PIZZA CALABRESA', 'PIZZA CALABRESA', 7, 40, 40, 'S', 'N')",
            "(61, '61', 'PIZZA MUSSARELA', 'PIZZA MUSSARELA', 7, 36, 36, 'S', 'N')",
            "(62, '62', 'CALABRESA ACEBOLADA', 'CALABRESA ACEBOLADA', 7, 44, 44, 'S', 'N')",
            "(63, '63', 'SERVICO #10', 'SERVICO 10%', 1, 0, 0, 'S', 'N')"};
        for (const char *p : pizzas)
            Executa(QStringLiteral("INSERT INTO PRODUTO (COD_PRO, CODIGO_BARRA_PRO, NOME_PRO, DESC_CUPOM, COD_SEC, "
                                   "VALOR_PRO, PRECO_PRAZO_PRO, ATIVO_PRO, PRODUTO_PESADO_PRO) VALUES ") +
                    QString::fromLatin1(p));
        // Only the pizza has a flavour here.
        Executa(QStringLiteral("DELETE FROM PRODUTO_PRODUTOS"));
        // With the other relations deleted first, product 61 offers no flavour, so the flavour
        // dialog has a single choice to make, for product 60.
        Executa(QStringLiteral("INSERT INTO PRODUTO_PRODUTOS (COD_PRO, COD_PRO_REL) VALUES (60, 62)"));
        // The tests find a board button by the row's ORDEM and COD_PRO: order 5 with product 52 is
        // btn5P52.
        Executa(QStringLiteral("INSERT INTO CONFIG_PRODUTOS_MESA (QUADRO, ORDEM, COD_PRO, NOME, DESCRICAO, COR, "
                               "QTD_INICIAL, QTD_MULT) VALUES (1, 5, 52, 'LANCHES', 'Self KG', 'clWhite', 1, 1)"));
        Executa(QStringLiteral("INSERT INTO CONFIG_PRODUTOS_MESA (QUADRO, ORDEM, COD_PRO, NOME, DESCRICAO, COR, "
                               "QTD_INICIAL, QTD_MULT) VALUES (2, 1, 60, 'PIZZAS', 'Calabresa', 'clRed', 1, 1)"));
        Executa(QStringLiteral("INSERT INTO CONFIG_PRODUTOS_MESA (QUADRO, ORDEM, COD_PRO, NOME, DESCRICAO, COR, "
                               "QTD_INICIAL, QTD_MULT) VALUES (2, 2, 61, 'PIZZAS', 'Mussarela', 'clYellow', 1, 1)"));
        // Tables keep their order until "Finalizar Pedido"; it prints line by line.
        Executa(QStringLiteral("UPDATE CAIXA SET IMP_COMANDA_MESA = '2', FP_TIPOIMPRESSAO = 0, "
                               "QUADROS_EXIBIR = ', 1, 2,' WHERE COD_CAI = 1"));
        Ini("Paf_Ecf.ini", "CONFIGURACOES", "ManterMesaAberta", QStringLiteral("S"));
        // The path is kept so a test can read the bar's tickets and delete the file between two
        // finishes.
        arquivoBar = ImpressoraArquivo(QStringLiteral("BAR"));
    }

    // A failed lookup is reported with EXPECT because ASSERT cannot be used in a function that
    // returns a value; the result is then null.
    TfraProdMesa *Botao(TfrmMesasAtendimento &t, const char *nome)
    {
        auto *f = t.findChild<TfraProdMesa *>(QString::fromLatin1(nome));
        EXPECT_NE(f, nullptr) << nome;
        return f;
    }
    // Lines of tab `codigo`: "COD_PRO QUANT VALOR IMPRESSO ORDEM_GERAL".
    QStringList Linhas(int codigo)
    {
        QStringList r;
        auto db = Estacao();
        Transaction tr(db.get());
        pdv::db::Query q(db.get(), &tr);
        // A NULL mark is shown as a dash, which keeps it apart from a stored 0 and stops it from
        // turning the whole line into NULL.
        q.setSQL(QStringLiteral("SELECT COD_PRO || ' ' || QUANT || ' ' || VALOR || ' ' || COALESCE(IMPRESSO, '-') || "
                                "' ' || ORDEM_GERAL FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1 ORDER BY ORDEM")
                     .arg(codigo));
        q.open();
        for (; !q.eof(); q.next())
            r << q.field(0).asString();
        return r;
    }

    QString arquivoBar;
};

// Enters every kind of line in turn, then finishes the order twice. The order of entry matters,
// since the percentage is taken from what is in the tab at that moment.
TEST_F(MesasServidor, MesaCincoMandaACadaSecaoSeuTicketUmaVez)
{
    FakeScale balanca;
    balanca.setGatilho(QByteArray(1, 0x05));
    // The digits 000455 in the reply become a quantity of 0.455.
    balanca.responderSempre(QByteArray("\x02" " 000455\x03"));
    // The scale settings are globals and are filled in before the screen is built, which then
    // shows the scale as connected.
    iModeloBalanca = 2;
    sPortaBalanca = balanca.caminho();
    iBaudBalanca = 9600;

    TfrmMesasAtendimento tela;
    tela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tela));
    EXPECT_EQ(tela.lblBalanca->text(), QStringLiteral("Balança Conectada"));
    EXPECT_TRUE(tela.btnFinalizarPedido->isVisibleTo(&tela));

    // Table 5 from the board: a tab opens, empty (blue); three waiters to choose from.
    QPushButton *mesa5 = tela.findChild<QPushButton *>(QStringLiteral("btnM5"));
    ASSERT_NE(mesa5, nullptr);
    mesa5->click();
    const int codigo = tela.iCodigoContaMesa;
    ASSERT_GT(codigo, 0) << Mensagens();
    tela.AtualizaMesas();
    EXPECT_EQ(mesa5->property("ImageIndex").toInt(), 2);
    // The button's Tag carries the code of the open tab, linking the board to the database row.
    EXPECT_EQ(mesa5->property("Tag").toInt(), codigo);
    EXPECT_EQ(tela.pcPaginas->currentWidget(), tela.tsGarcon);
    tela.btnGarcon[2]->click();
    EXPECT_EQ(tela.EdtNomeGarcon->text(), QStringLiteral("MARIA SOUZA"));

    // A board product with "+" pressed twice: three of them.
    TfraProdMesa *burguer = Botao(tela, "btn1P49");
    ASSERT_TRUE(burguer);
    // The button starts at 1, so two presses give 3; after the line is entered it goes back to 1.
    burguer->btnMais->click();
    burguer->btnMais->click();
    burguer->btnProduto->click();
    EXPECT_EQ(burguer->Quantidade(), Currency::fromInt(1));
    // A weighed product read from the scale.
    Botao(tela, "btn5P52")->btnProduto->click();
    // A pizza in halves, the first with its flavour.
    Botao(tela, "btn1P60")->Fracao(2);
    // Choosing a fraction enters nothing yet. Both halves go in together with btnLancarFracionado
    // and share general order number 3.
    Botao(tela, "btn2P61")->Fracao(2);
    // Scheduled before the click: the dialog is modal, and its own event loop runs this callback
    // while the click is still waiting.
    QTimer::singleShot(0, [] {
        auto *s = qobject_cast<TfrmSaboresAdicionais *>(QApplication::activeModalWidget());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->QProdRel.size(), 1);
        s->btnLancar->click();
    });
    tela.btnLancarFracionado->click();
    // A percentage line: 10 % of what the table holds now.
    tela.EdtCodPro->setFocus();
    QTest::keyClicks(tela.EdtCodPro, QStringLiteral("63"));
    tela.EdtCodProExit();
    // 10 % of 121.2545 is 12.12545, stored as 12.13. The drink is entered afterwards, so its 9.00
    // is not part of the base.
    tela.BtnGravar->click();
    // A drink of the bar.
    Botao(tela, "btn3P51")->btnProduto->click();

    // 3 x 18 + 0.455 x 59.90 (27.2545) + 0.5 x 44 + 0.5 x 36 = 121.2545; 10 % of it.
    EXPECT_EQ(Linhas(codigo),
              (QStringList{"49 3.000 18.00 0 1", "52 0.455 59.90 0 2", "60 0.500 44.00 0 3", "61 0.500 36.00 0 3",
                           "63 1.000 12.13 0 4", "51 1.000 9.00 0 5"}))
        << Mensagens();
    // The flavour is stored on the pizza's line, and the half is priced at the flavour's 44
    // instead of the pizza's own 40.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COD_PRO_REL FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1 AND COD_PRO = 60")
                          .arg(codigo)),
              62);
    tela.AtualizaMesas();
    // The picture changes from 2 to 1 once the tab has lines.
    EXPECT_EQ(mesa5->property("ImageIndex").toInt(), 1);
    // Entering lines has printed nothing so far; printing waits for the finish.
    EXPECT_TRUE(documentos.isEmpty());

    // F12: each line through its section, once.
    QTest::keyClick(tela.EdtCodPro, Qt::Key_F12);
    // Products 49, 52, 60 and 61 give one kitchen ticket each. The bar's ticket is not counted
    // here because it goes to the file.
    EXPECT_EQ(Tickets(saidas, QStringLiteral("COZINHA")), 4) << Mensagens();
    EXPECT_EQ(saidas.size(), 4);
    const QString primeiro = TextoPdf(documentos.first());
    for (const char *t : {"COZINHA", "Atend.: ", "Mesa: 0005", "Cod.: 49", "X-BURGUER", "Qtd.: 3", "Garçon: 2 MARIA"})
        EXPECT_TRUE(primeiro.contains(QString::fromUtf8(t))) << t << "\n" << primeiro.toStdString();
    // Tickets follow the order of the lines, so the second is the weighed product, with a decimal
    // comma.
    EXPECT_TRUE(TextoPdf(documentos[1]).contains(QStringLiteral("Qtd.: 0,455")));
    const QString bar = Le(arquivoBar);
    for (const char *t : {"Pedido - BAR", "Mesa       : 0005", "Cod.: 51", "SUCO NATURAL 500ML", "Qtd.: 1"})
        EXPECT_TRUE(bar.contains(QString::fromLatin1(t))) << t << "\n" << bar.toStdString();
    EXPECT_EQ(bar.count(QStringLiteral("Cod.: ")), 1);
    // All six lines are marked, the percentage line included, although it belongs to neither the
    // kitchen nor the bar.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1 AND IMPRESSO = '1'")
                          .arg(codigo)),
              6);

    // Another F12 (or the same order finished on another station) prints nothing again.
    QFile::remove(arquivoBar);
    tela.EdtMesa->setText(QStringLiteral("5"));
    tela.EdtMesaExit();
    QTest::keyClick(tela.EdtCodPro, Qt::Key_F12);
    EXPECT_EQ(saidas.size(), 4);
    EXPECT_FALSE(QFile::exists(arquivoBar));
    tela.close();
}

// Follows one tab of 150.00 through changes of fee and number of persons, comparing the screen
// with the printed check.
TEST_F(MesasServidor, ConferenciaComTaxaCoverEPessoas)
{
    // The service fee is a percentage of the lines; the cover is an amount for each person.
    Executa(QStringLiteral("UPDATE CAIXA SET BR_TAXA_SERVICO = 10, BR_TAXA_COVER = 5, BR_PESSOAS_POR_MESA = 'S', "
                           "CONF_MESA_TIPOIMPRESSAO = 1 WHERE COD_CAI = 1"));
    const QString recibo = ImpressoraArquivo(QStringLiteral("RECIBO"));
    DefineImpressoraNFCe([] { return QStringLiteral("RECIBO"); });
    // Table 9 with S = 150.00 taken by the other station.
    int codigo = 0;
    {
        auto db = Estacao();
        Transaction tr(db.get());
        tr.startTransaction();
        codigo = AbreConta(tr, Mesa(9, 2, QTime(20, 15)));
        // 5 x 30 = 150, a round base for the sums below.
        InsereItem(tr, Linha(codigo, 50, "5", "30", 3));
        tr.commit();
    }
    TfrmMesasAtendimento tela;
    tela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tela));
    tela.EdtMesa->setText(QStringLiteral("9"));
    tela.EdtMesaExit();
    ASSERT_EQ(tela.iCodigoContaMesa, codigo);
    EXPECT_TRUE(tela.chkTaxaGorjeta->isChecked());
    EXPECT_TRUE(tela.chkTaxaCover->isChecked());
    EXPECT_EQ(tela.EdtTotalBruto->Valor(), Currency::fromInt(150));
    // The number of persons is queued first, as the click asks for it before returning.
    prompt->respondeTexto(QStringLiteral("4"));
    tela.btnPessoas->click();
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT QTD_PESSOA FROM CONTA_CLIENTE WHERE CODIGO = %1").arg(codigo)), 4);
    // 150 + 10 % (15) + 4 persons x 5 (20) = 185.
    EXPECT_EQ(tela.EdtTotalTotal->text(), QStringLiteral("185,00"));

    QTest::keyClick(tela.EdtCodPro, Qt::Key_F5);
    const QString texto = Le(recibo);
    // A total line is 48 columns wide: the label right-aligned in 39 and the value in 9. Spacing
    // is part of the comparison.
    const auto total = [](const char *rotulo, const char *valor) {
        return QString::fromUtf8(rotulo).rightJustified(39) + QString::fromLatin1(valor).rightJustified(9);
    };
    // The split is taken from the final total: 185 / 4 = 46.25.
    for (const QString &l : {QStringLiteral("CONFERÊNCIA DE MESA"), QStringLiteral("Mesa: 009"),
                             QStringLiteral("PORCAO DE FRITAS       5,000   30,00   150,00"),
                             total("SUB-TOTAL: ", "150,00"), total("TAXA SERVIÇO: ", "15,00"),
                             total("TAXA COVER: ", "20,00"), total("TOTAL: ", "185,00"),
                             total("PESSOAS P/ MESA: ", "4"), total("VALOR P/ PESSOA: ", "46,25"),
                             QStringLiteral("AGUARDE A EMISSÃO DO CUPOM FISCAL")})
        EXPECT_TRUE(texto.contains(l)) << l.toStdString() << "\n" << texto.toStdString();
    // The check is stamped with the register that printed it.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COD_CAI FROM CONTA_CLIENTE WHERE CODIGO = %1").arg(codigo)), 1);

    // The fee unticked: the screen, the check and the sale all leave it out.
    tela.chkTaxaGorjeta->setChecked(false);
    // Without the fee of 15 the total is 150 + 20 = 170; the cover stays.
    EXPECT_EQ(tela.EdtTotalTotal->text(), QStringLiteral("170,00"));
    QTest::keyClick(tela.EdtCodPro, Qt::Key_F5);
    EXPECT_TRUE(Le(recibo).contains(QStringLiteral("TOTAL:    170,00")));

    // "00" persons is no one: no cover and no split, and nothing divides by zero.
    prompt->respondeTexto(QStringLiteral("00"));
    tela.btnPessoas->click();
    // No persons means 0 x 5 of cover, and the fee is still unticked, so the bare 150 remains.
    EXPECT_EQ(tela.EdtTotalTotal->text(), QStringLiteral("150,00"));
    prompt->respondeTexto(QStringLiteral("-3"));
    tela.btnPessoas->click();
    // The negative answer is refused with a message, and the 0 stored by the previous answer
    // stands.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT QTD_PESSOA FROM CONTA_CLIENTE WHERE CODIGO = %1").arg(codigo)), 0);
    EXPECT_TRUE(prompt->textos(PromptKind::Atencao).contains(QStringLiteral("Erro ao gravar o qtd de pessoas")));
    tela.close();
}

// Both transactions run on this one thread, which fixes the order of events without any timing.
TEST_F(MesasServidor, DuasEstacoesFinalizandoOMesmoPedidoImprimemCadaTicketUmaVez)
{
    // With this ticket type a section's lines are grouped on one ticket, and both sections print
    // as captured tickets.
    Executa(QStringLiteral("UPDATE SECAO SET PEDIDO_MESA_TIPO = '1' WHERE COD_SEC IN (7, 8)"));
    auto a = Estacao();
    auto b = Estacao();
    int codigo = 0;
    {
        Transaction tr(a.get());
        tr.startTransaction();
        codigo = AbreConta(tr, Mesa(14));
        for (int produto : {49, 51, 50})
            InsereItem(tr, Linha(codigo, produto, "1", "10"));
        tr.commit();
    }
    // Station A takes the new lines and prints; station B finishes the same
    // order before A has committed: it waits, then finds them taken.
    Transaction trA(a.get());
    trA.startTransaction();
    // The tickets come out before A commits, so from here on B must not print even though A's
    // marks are not yet visible to it.
    EXPECT_TRUE(EmitePedido(trA, codigo, false, true, true));
    EXPECT_EQ(saidas.size(), 2); // one grouped ticket per section
    Transaction trB(b.get());
    // A cannot commit while this thread is waiting inside B's call, so B's wait needs a limit.
    trB.setLockTimeout(1);
    trB.startTransaction();
    // B gives up after the wait and reports false, having printed nothing.
    EXPECT_FALSE(EmitePedido(trB, codigo, false, true, true));
    // The failed attempt is rolled back, so the next one starts in a fresh transaction that can
    // see A's commit.
    trB.rollback();
    trA.commit();
    trB.startTransaction();
    // This time nothing blocks B; the lines are already marked as printed, so the answer is again
    // false.
    EXPECT_FALSE(EmitePedido(trB, codigo, false, true, true));
    trB.commit();
    EXPECT_EQ(saidas.size(), 2);
    // Products 49 and 50 share the kitchen's ticket and 51 has the bar's: two tickets for three
    // lines.
    EXPECT_EQ(Tickets(saidas, QStringLiteral("COZINHA")), 1);
    EXPECT_EQ(Tickets(saidas, QStringLiteral("BAR")), 1);
    const QString cozinha = TextoPdf(documentos.first());
    EXPECT_TRUE(cozinha.contains(QStringLiteral("MESA: ")) && cozinha.contains(QStringLiteral("X-BURGUER")) &&
                cozinha.contains(QStringLiteral("PORCAO DE FRITAS")))
        << cozinha.toStdString();
    // The marks committed by A cover all three lines, and B's attempts changed none of them.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1 AND IMPRESSO = '1'")
                          .arg(codigo)),
              3);
}
