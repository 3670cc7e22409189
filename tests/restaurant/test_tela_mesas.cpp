// The table service screen on the demo shop: the board and the closing of
// tabs without a sale, item entry with its price rules, notes and
// cancellation, fractions, delivery orders with the quick registration, and
// the graphic checks.
#include "tests/restaurant/apoio_contas.h"
#include "tests/restaurant/apoio_mesas.h"

#include "restaurant/data/ContasMesa.h"
#include "restaurant/screens/ModeloItensConta.h"
#include "restaurant/screens/UMesasAtendimento.h"
#include "restaurant/screens/UfraProdMesa.h"
#include "sale/screens/EditValor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>

using pdv::db::Transaction;

// The fixture gives the tests two ways in: Abre writes a tab straight to the database, as if from
// another station, while AbreMesa and Lanca drive the screen's own fields and handlers. Botao and
// Imagem read the board's buttons, and Status and Linhas read the stored rows, so a test can
// compare what the screen shows with what was saved.
class TelaMesas : public MesasDemo {
protected:
    // A tab of `conta` opened by another station, with lines "produto,quant,valor".
    int Abre(int conta, const QStringList &linhas = {}, int cliente = 0, const QString &tipo = QStringLiteral("M"))
    {
        // The tab is written on a connection of its own and committed before the code is returned,
        // so a screen built or refreshed afterwards can see it.
        auto db = base->connect();
        Transaction tr(db.get());
        tr.startTransaction();
        NovaConta n = Mesa(conta, 1, QTime(19, 30), QDate(2026, 3, 10));
        // Set even when cliente is 0, so each tab made here passes a customer code to AbreConta, 0
        // being the default.
        n.comCliente = true;
        n.codCliente = cliente;
        n.tipoDelivery = tipo;
        const int codigo = AbreConta(tr, n);
        for (const QString &l : linhas) {
            // The comma separates the three fields, so decimals need a point: "21,2,9.99" is
            // product 21, quantity 2, price 9.99. All three must be present, since p[0] to p[2]
            // are read without a size check.
            const QStringList p = l.split(QLatin1Char(','));
            InsereItem(tr, Linha(codigo, p[0].toInt(), p[1].toLatin1().constData(), p[2].toLatin1().constData()));
        }
        // The total is worked out after the lines are in and inside the same transaction, so the
        // tab and its total are committed together.
        AtualizaTotalConta(tr, codigo);
        tr.commit();
        return codigo;
    }
    // Returns null when the board has no button of that name; the board test uses this to find
    // where the range ends.
    QPushButton *Botao(TfrmMesasAtendimento &t, const QString &nome) { return t.findChild<QPushButton *>(nome); }
    // Dereferences the button directly, so ask only for one that is on the board.
    int Imagem(TfrmMesasAtendimento &t, const QString &nome) { return Botao(t, nome)->property("ImageIndex").toInt(); }
    int Status(int codigo) { return Inteiro(QStringLiteral("SELECT STATUS FROM CONTA_CLIENTE WHERE CODIGO = %1").arg(codigo)); }
    // Lines of a tab: "COD_PRO QUANT VALOR".
    QStringList Linhas(int codigo)
    {
        QStringList r;
        // Lines are read one by one from ORDEM 1 until a query gives null. The numbering must
        // therefore have no gaps: a missing number would end the list early. The last field of
        // each text is the CANCELADO flag, as in "49 2.000 15.00 1" for a cancelled line.
        for (int ordem = 1;; ++ordem) {
            const QVariant v = Valor(QStringLiteral("SELECT COD_PRO || ' ' || QUANT || ' ' || VALOR || ' ' || CANCELADO "
                                                    "FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1 AND ORDEM = %2")
                                         .arg(codigo)
                                         .arg(ordem));
            if (v.isNull())
                return r;
            r << v.toString();
        }
    }
    // Opens the table of the number as the waiter does and chooses waiter 2.
    void AbreMesa(TfrmMesasAtendimento &t, int numero)
    {
        t.EdtMesa->setText(QString::number(numero));
        // Setting the text does not move the focus, so the exit handler is called directly to open
        // the table.
        t.EdtMesaExit();
        t.btnGarcon[2]->click();
    }
    void Lanca(TfrmMesasAtendimento &t, const QString &produto, const QString &quant = QStringLiteral("1"))
    {
        t.EdtCodPro->setText(produto);
        // The product goes first, then the quantity, then the save. Nothing is returned, so a
        // refused entry shows only in the prompts or in an unchanged number of lines. Quantities
        // are typed with a decimal comma, as in "1,5".
        t.EdtCodProExit();
        t.EdtQuant->setText(quant);
        t.EdtQuantExit();
        t.BtnGravar->click();
    }
};

TEST_F(TelaMesas, QuadroDeMesasEFechamentoSemVenda)
{
    Executa(QStringLiteral("UPDATE CAIXA SET CONF_MESA_INICIAL = NULL, CONF_MESA_FINAL = NULL WHERE COD_CAI = 1"));
    const int mesa3 = Abre(3, {QStringLiteral("49,1,18")});
    const int mesa4 = Abre(4);
    // Counter positions are numbered from 1000 up: tab 1012 appears on the board as btnB12.
    const int balcao12 = Abre(1012);
    TfrmMesasAtendimento t;
    t.show();
    // No range set: tables 1 to 10.
    EXPECT_TRUE(Botao(t, QStringLiteral("btnM10")));
    EXPECT_FALSE(Botao(t, QStringLiteral("btnM11")));
    // The three images tell the states apart: 1 for a tab with lines (table 3), 2 for an open tab
    // without lines (table 4) and 0 for a table with no open tab (table 5).
    EXPECT_EQ(Imagem(t, QStringLiteral("btnM3")), 1);
    EXPECT_EQ(Imagem(t, QStringLiteral("btnM4")), 2);
    EXPECT_EQ(Imagem(t, QStringLiteral("btnM5")), 0);
    EXPECT_EQ(Imagem(t, QStringLiteral("btnB12")), 2);
    // The button's Tag holds the code of the tab, not the table number, so it is compared with
    // what Abre returned.
    EXPECT_EQ(Botao(t, QStringLiteral("btnB12"))->property("Tag").toInt(), balcao12);

    // An occupied table is not an empty one.
    t.iMesaMenu = 3;
    // The handler takes its table from iMesaMenu, which the test sets in place of opening the
    // menu. No answer is queued here, because the refusal comes as a warning and not as a
    // question.
    t.FecharMesaVasia1Click();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{"Mesa não pode ser fechada!"});
    EXPECT_EQ(Status(mesa3), 0);
    // An empty one closes after the question.
    t.iMesaMenu = 4;
    // The answer has to be queued before the handler runs, since the question is asked and
    // answered inside that call.
    prompt.respondeSim();
    t.FecharMesaVasia1Click();
    EXPECT_EQ(Status(mesa4), 1);
    EXPECT_EQ(Imagem(t, QStringLiteral("btnM4")), 0);

    // A counter tab sold elsewhere frees its button at the next refresh.
    Executa(QStringLiteral("UPDATE CONTA_CLIENTE SET STATUS = 1 WHERE CODIGO = %1").arg(balcao12));
    // The UPDATE goes round the screen, so the button changes only once the board reads the tabs
    // again.
    t.AtualizaMesas();
    EXPECT_EQ(Imagem(t, QStringLiteral("btnB12")), 0);

    // All empty tables at once, counter positions above 1009 too.
    const int mesa7 = Abre(7);
    const int balcao15 = Abre(1015);
    t.AtualizaMesas();
    prompt.respondeSim();
    t.FecharTodasasMesasAbertas1Click();
    // One yes covers both empty tabs, while table 3 has a line and must stay open.
    EXPECT_EQ(Status(mesa7), 1);
    EXPECT_EQ(Status(balcao15), 1);
    EXPECT_EQ(Status(mesa3), 0);

    // An occupied table: the release and a confirmation; its lines stay.
    t.iMesaMenu = 3;
    prompt.respondeSim();
    t.FecharMesaOcupada1Click();
    EXPECT_EQ(Status(mesa3), 1);
    EXPECT_EQ(Linhas(mesa3), QStringList{"49 1.000 18.00 0"});
    EXPECT_EQ(Imagem(t, QStringLiteral("btnM3")), 0);
}

TEST_F(TelaMesas, ItensComPrecosObservacoesECancelamento)
{
    // A dated promotion ending today, and a weekday one (Tuesday 09:00-10:00).
    Executa(QStringLiteral("UPDATE PRODUTO SET PROMOCAO_PRO = 15, DATA_TERMINO_PROMOCAO = '2026-03-10' WHERE COD_PRO = 49"));
    // The expected price of 20.00 holds only while the clock is inside this window. 2026-03-10 is
    // a Tuesday, which is day '03' when Sunday counts as '01'.
    Executa(QStringLiteral("UPDATE PRODUTO SET PROMOCAO_PRO = 20, DIA_SEMANA_PROMOCAO = '03', "
                           "HORA_INICIAL_PROMOCAO = '09:00', HORA_FINAL_PROMOCAO = '10:00' WHERE COD_PRO = 50"));
    Executa(QStringLiteral("UPDATE PRODUTO SET OBS = 'SEM GELO' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'COM LIMAO' "
                           "WHERE COD_PRO = 51"));
    Executa(QStringLiteral("INSERT INTO PRODUTO (COD_PRO, CODIGO_BARRA_PRO, NOME_PRO, DESC_CUPOM, COD_SEC, VALOR_PRO, "
                           "ATIVO_PRO, PRODUTO_PESADO_PRO) VALUES (63, '63', 'SERVICO #10', 'SERVICO', 1, 0, 'S', 'N')"));
    // The entries below follow a single AbreMesa, so the table has to stay loaded after each save.
    Ini("ManterMesaAberta", QStringLiteral("S"));
    TfrmMesasAtendimento t;
    t.show();
    AbreMesa(t, 8);
    const int codigo = t.iCodigoContaMesa;
    ASSERT_GT(codigo, 0);
    // The service product must come last, because its price is worked out from the lines already
    // on the tab: 30 + 20 + 9 = 59, and 10 % of that is 5.90. Its own VALOR_PRO is 0.
    Lanca(t, QStringLiteral("49"), QStringLiteral("2"));
    Lanca(t, QStringLiteral("50"));
    Lanca(t, QStringLiteral("51"));
    // 10 % of 2 x 15 + 20 + 9.
    Lanca(t, QStringLiteral("63"));
    EXPECT_EQ(Linhas(codigo), (QStringList{"49 2.000 15.00 0", "50 1.000 20.00 0", "51 1.000 9.00 0",
                                           "63 1.000 5.90 0"}))
        << Mensagens();
    // 59.00 of products plus 5.90 of service. The screen writes a decimal comma, the database
    // texts a point.
    EXPECT_EQ(t.EdtTotalBruto->text(), QStringLiteral("64,90"));

    // A product the shop does not sell any more.
    Executa(QStringLiteral("UPDATE PRODUTO SET ATIVO_PRO = 'N' WHERE COD_PRO = 22"));
    t.EdtCodPro->setText(QStringLiteral("22"));
    t.EdtCodProExit();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao).last(), QStringLiteral("Produto não Cadastrado"));
    EXPECT_TRUE(t.EdtCodPro->text().isEmpty());

    // Whole quantities only, when the company says so.
    Executa(QStringLiteral("UPDATE PARAMETROS SET DAV_BLOQ_QTD_FRACIONADO = 'S'"));
    // The parameter was changed with the screen already open and still takes effect, so it cannot
    // be read only when the screen is built.
    Lanca(t, QStringLiteral("21"), QStringLiteral("1,5"));
    EXPECT_EQ(prompt.textos(PromptKind::Atencao).last(), QStringLiteral("Quantidade não pode ser fracionado"));
    EXPECT_EQ(Linhas(codigo).size(), 4);
    // A waiter with a mobile password: a wrong one saves nothing, silently.
    Executa(QStringLiteral("UPDATE VENDEDOR SET SENHA_MOBILE = '77' WHERE COD_VEND = 2"));
    // Earlier prompts are dropped so that the single record counted below proves that only the
    // password was asked and no warning followed.
    prompt.limpa();
    prompt.respondeTexto(QStringLiteral("11"));
    Lanca(t, QStringLiteral("21"), QStringLiteral("2"));
    EXPECT_EQ(Linhas(codigo).size(), 4);
    EXPECT_EQ(prompt.registros().size(), 1);
    EXPECT_EQ(prompt.registros().first().kind, PromptKind::Senha);
    prompt.respondeTexto(QStringLiteral("77"));
    Lanca(t, QStringLiteral("21"), QStringLiteral("2"));
    EXPECT_EQ(Linhas(codigo).size(), 5);

    // Notes of the juice: an option of the product, free text, then the
    // option removed wherever it appears.
    t.DBGrid1->selectRow(2);
    // Grid row 2 is the line with ORDEM 3, the one the note queries below read.
    ASSERT_EQ(t.ItemAtual()->codProduto, 51);
    // The menu is built and handed over without being shown, so the test can trigger its actions;
    // the test also owns it and deletes it after use.
    QMenu *menu = t.MontaMenuObservacao();
    ASSERT_TRUE(menu);
    QMenu *opcionais = menu->findChild<QMenu *>(QStringLiteral("IncluirOpcional"));
    ASSERT_TRUE(opcionais);
    // The OBS text of product 51 has two lines separated by CR LF, and each becomes one option.
    ASSERT_EQ(opcionais->actions().size(), 2);
    opcionais->actions().first()->trigger();
    delete menu;
    // The row is chosen again before each change, so the test does not depend on the selection
    // surviving the previous one.
    t.DBGrid1->selectRow(2);
    t.IncluiObservacao(QStringLiteral("SEM GELO"));
    t.DBGrid1->selectRow(2);
    t.IncluiObservacao(QStringLiteral("COPO GRANDE"));
    EXPECT_EQ(Texto(QStringLiteral("SELECT OBSERVACAO FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1 AND ORDEM = 3").arg(codigo)),
              QStringLiteral("SEM GELO\r\nSEM GELO\r\nCOPO GRANDE"));
    t.DBGrid1->selectRow(2);
    // Adding does not look for duplicates, so "SEM GELO" is stored twice by now. One call removes
    // both and leaves only the free text.
    t.ExcluiObservacao(QStringLiteral("SEM GELO"));
    EXPECT_EQ(Texto(QStringLiteral("SELECT OBSERVACAO FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1 AND ORDEM = 3").arg(codigo)),
              QStringLiteral("COPO GRANDE"));

    // Cancelling a line: the question and the release; the line stays, counted nowhere.
    t.DBGrid1->selectRow(0);
    prompt.respondeSim();
    t.BtnCancelar->click();
    EXPECT_EQ(Linhas(codigo).first(), QStringLiteral("49 2.000 15.00 1"));
    // The table still has five lines; the screen's list leaves out the cancelled one.
    EXPECT_EQ(t.QBuscaItens->rowCount(), 4);
    // 84.88 less the cancelled 2 x 15.00 gives 54.88, that is 20.00 + 9.00 + 5.90 + 2 x 9.99. The
    // service line keeps its 5.90 and is not worked out again on the smaller tab.
    EXPECT_EQ(t.EdtTotalBruto->text(), QStringLiteral("54,88"));
    EXPECT_EQ(Texto(QStringLiteral("SELECT TOTAL FROM CONTA_CLIENTE WHERE CODIGO = %1").arg(codigo)), QStringLiteral("54.88"));
}

TEST_F(TelaMesas, PartesDeUmaPizza)
{
    Ini("ManterMesaAberta", QStringLiteral("S"));
    Executa(QStringLiteral("DELETE FROM PRODUTO_PRODUTOS"));
    TfrmMesasAtendimento t;
    t.show();
    AbreMesa(t, 2);
    const int codigo = t.iCodigoContaMesa;
    // Half of one, then a third of another: the kinds do not mix.
    t.LancaFracionado(49, QStringLiteral("X-BURGUER"), 2);
    // The last argument is the number of parts in the whole. The first part collected fixes it, so
    // this third is refused and the half already collected stays.
    t.LancaFracionado(50, QStringLiteral("FRITAS"), 3);
    EXPECT_EQ(prompt.textos(PromptKind::Atencao).last(), QStringLiteral("Tipo de Fracionamento diferente do Anterior"));
    t.LancaFracionado(50, QStringLiteral("FRITAS"), 2);
    // Two halves already fill the whole, so a third half is refused and btnProduto[3] stays
    // hidden.
    t.LancaFracionado(51, QStringLiteral("SUCO"), 2);
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).last().startsWith(QStringLiteral("Produtos para 1/2 já lançados, ")));
    // isVisibleTo tells whether the button would show inside the screen, whatever the state of the
    // window itself.
    EXPECT_TRUE(t.btnProduto[1]->isVisibleTo(&t));
    EXPECT_TRUE(t.btnProduto[2]->isVisibleTo(&t));
    EXPECT_FALSE(t.btnProduto[3]->isVisibleTo(&t));
    t.btnLancarFracionado->click();
    // Each part keeps the full price of its product and the quantity does the splitting: 0.5 x 18
    // + 0.5 x 22 = 20.00.
    EXPECT_EQ(Linhas(codigo), (QStringList{"49 0.500 18.00 0", "50 0.500 22.00 0"}));
    EXPECT_FALSE(t.pnlFracionado->isVisibleTo(&t));

    // Three thirds make one whole, in one queue position.
    for (int p : {49, 50, 51})
        t.LancaFracionado(p, QStringLiteral("P%1").arg(p), 3);
    t.btnLancarFracionado->click();
    const QStringList linhas = Linhas(codigo);
    // Checked with ASSERT because mid(2) below counts on the two halves coming first and the three
    // thirds after them.
    ASSERT_EQ(linhas.size(), 5);
    // With each third cut to 0.330 the sum would be 0.990, so the last part takes the remainder as
    // 0.340 and the three make exactly 1.000.
    EXPECT_EQ(linhas.mid(2), (QStringList{"49 0.330 18.00 0", "50 0.330 22.00 0", "51 0.340 9.00 0"}));
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(DISTINCT ORDEM_GERAL) FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1 "
                                     "AND ORDEM > 2")
                          .arg(codigo)),
              1);
    // Over the whole tab there are two positions: one shared by the halves and one by the thirds.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(DISTINCT ORDEM_GERAL) FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1")
                          .arg(codigo)),
              2);

    // One of three thirds cleared: two parts are launched.
    for (int p : {49, 50, 51})
        t.LancaFracionado(p, QStringLiteral("P%1").arg(p), 3);
    // The handler clears the part whose button is named here, so the name must be set first. The
    // second button holds product 50, the second part collected.
    t.sBotaoFracionado = QStringLiteral("btnProduto02");
    t.LimparFracionado1Click();
    t.btnLancarFracionado->click();
    // The remainder goes to the last part only when the whole is complete. With two of three
    // thirds both stay at 0.330.
    EXPECT_EQ(Linhas(codigo).mid(5), (QStringList{"49 0.330 18.00 0", "51 0.330 9.00 0"}));
    // Nothing collected: nothing saved, the panel back to none.
    t.LancaFracionado(49, QStringLiteral("A"), 4);
    t.sBotaoFracionado = QStringLiteral("btnProduto01");
    t.LimparFracionado1Click();
    t.btnLancarFracionado->click();
    // Still 2 + 3 + 2 lines from the three launches before.
    EXPECT_EQ(Linhas(codigo).size(), 7);
    EXPECT_EQ(t.pnlFracionadoTag, 0);
}

TEST_F(TelaMesas, ComandaComNumeroDaMesaNoTicket)
{
    Executa(QStringLiteral("INSERT INTO SECAO (COD_SEC, NOME_SEC, IMPRESSORA_PEDIDO, PEDIDO_MESA_TIPO) VALUES "
                           "(7, 'COZINHA', 'COZINHA', 'W')"));
    // Product 49 moves to the section that has a printer, so saving it sends a ticket there.
    Executa(QStringLiteral("UPDATE PRODUTO SET COD_SEC = 7 WHERE COD_PRO = 49"));
    Executa(QStringLiteral("UPDATE CAIXA SET MESA_SOLICITA_OBS = 'S', IMP_COMANDA_MESA = '1' WHERE COD_CAI = 1"));
    Ini("ManterMesaAberta", QStringLiteral("S"));
    iCodUsuario = 2;
    TfrmMesasAtendimento t;
    t.show();
    // Not a whole number: asked again; then the physical table 7.
    for (const char *resposta : {"7a", "-3", "", "7"})
        prompt.respondeTexto(QString::fromLatin1(resposta));
    AbreMesa(t, 12);
    // "7a", "-3" and the empty text are each refused and asked again; the fourth answer, "7", ends
    // the loop.
    EXPECT_EQ(prompt.textos(PromptKind::Entrada).size(), 4);
    // Tab 12 and physical table 7 are separate numbers. The table is kept in the tab's OBSERVACAO,
    // and the ticket prints both, the tab padded to four digits.
    EXPECT_EQ(Texto(QStringLiteral("SELECT OBSERVACAO FROM CONTA_CLIENTE WHERE CONTA = 12")), QStringLiteral("7"));
    Lanca(t, QStringLiteral("49"));
    ASSERT_EQ(saidas.size(), 1) << Mensagens();
    EXPECT_EQ(saidas.first().impressora, QStringLiteral("COZINHA"));
    const QString ticket = TextoPdf(documentos.first());
    EXPECT_TRUE(ticket.contains(QStringLiteral("Ficha: 0012"))) << ticket.toStdString();
    EXPECT_TRUE(ticket.contains(QStringLiteral("Mesa: 7"))) << ticket.toStdString();
    // The line is not marked: tickets at each save are not the order's.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM ITENS_CONTA_CLIENTE WHERE IMPRESSO = '1'")), 0);

    // Cancelling the box stores "0".
    t.LimpaTudo();
    // Unlike an invalid answer, a cancel is not asked again: the tab opens all the same.
    prompt.respondeCancelar();
    AbreMesa(t, 13);
    EXPECT_EQ(Texto(QStringLiteral("SELECT OBSERVACAO FROM CONTA_CLIENTE WHERE CONTA = 13")), QStringLiteral("0"));
}

TEST_F(TelaMesas, EntregaComClienteDoCadastroEClienteNovo)
{
    Abre(3001, {}, 4, QStringLiteral("E"));
    // The open deliveries leave a gap after 3001, so the 3008 expected below shows that a new
    // number follows the highest and does not fill gaps.
    Abre(3007, {}, 5, QStringLiteral("E"));
    // Only this customer gets the phone, so the search finds a single match and can fill the panel
    // without a choice.
    Executa(QStringLiteral("UPDATE CLIENTE SET TELRES_CLI = '62980021002' WHERE COD_CLI = 2"));
    TfrmMesasAtendimento t;
    t.show();
    t.btnDelEntrega->click();
    EXPECT_TRUE(t.pnlDelivery->isVisibleTo(&t));
    EXPECT_EQ(t.PCComanda->currentWidget(), t.tsDelivery);

    // A known phone with one customer: captured at once.
    t.edtTelCli->setText(QStringLiteral("62980021002"));
    t.edtTelCliEnter();
    EXPECT_EQ(t.edtCodCli->text(), QStringLiteral("2")) << Mensagens();
    EXPECT_EQ(t.edtNomeCli->text(), QStringLiteral("MARIA DA SILVA"));
    EXPECT_TRUE(t.btnEfetuarPedido->isEnabled());
    // A new address typed: saved without touching her credit and documents.
    t.edtEnderecoCli->setText(QStringLiteral("AV PRINCIPAL"));
    // A change to the customer's data blocks the order until it is saved, so the order cannot be
    // opened with data that differ from the record.
    t.CampoClienteAlterado();
    EXPECT_FALSE(t.btnEfetuarPedido->isEnabled());
    t.btnGravarCliente->click();
    EXPECT_EQ(Texto(QStringLiteral("SELECT ENDRES_CLI FROM CLIENTE WHERE COD_CLI = 2")), QStringLiteral("AV PRINCIPAL"));
    // The document, the credit limit and the credit type were not edited, so the save must leave
    // them as they were.
    EXPECT_EQ(Texto(QStringLiteral("SELECT CPF_CLI FROM CLIENTE WHERE COD_CLI = 2")), QStringLiteral("123.456.789-09"));
    EXPECT_EQ(Texto(QStringLiteral("SELECT LIMITE_CLI FROM CLIENTE WHERE COD_CLI = 2")), QStringLiteral("1500"));
    EXPECT_EQ(Texto(QStringLiteral("SELECT TIPO_CREDITO_CLI FROM CLIENTE WHERE COD_CLI = 2")), QStringLiteral("PR"));
    // The order: the next number after the highest open delivery.
    t.btnEfetuarPedido->click();
    EXPECT_EQ(t.EdtMesa->text(), QStringLiteral("3008"));
    EXPECT_EQ(Texto(QStringLiteral("SELECT COD_CLI || TIPO_DELIVERY FROM CONTA_CLIENTE WHERE CONTA = 3008")),
              QStringLiteral("2E"));
    EXPECT_EQ(t.pcPaginas->currentWidget(), t.tsGarcon);

    // A new customer, to be collected.
    t.btnDelEntrega->click();
    t.edtTelCli->setText(QStringLiteral("62911112222"));
    t.edtTelCliEnter();
    // An unknown phone leaves the code empty, so the save below creates a customer instead of
    // changing one.
    EXPECT_TRUE(t.edtCodCli->text().isEmpty());
    t.edtNomeCli->setText(QStringLiteral("JOANA PRADO"));
    t.edtNumeroCli->setText(QStringLiteral("12"));
    t.CampoClienteAlterado();
    t.btnGravarCliente->click();
    const int nova = t.edtCodCli->text().toInt();
    EXPECT_EQ(nova, 6) << Mensagens();
    // The credit type and COD_CON were never typed: the registration fills them with 'DN' and 1.
    EXPECT_EQ(Texto(QStringLiteral("SELECT NOME_CLI || '/' || TELRES_CLI || '/' || TIPO_CREDITO_CLI || '/' || COD_CON "
                                   "FROM CLIENTE WHERE COD_CLI = 6")),
              QStringLiteral("JOANA PRADO/62911112222/DN/1"));
    // The phone is stored in two places, in the customer's own row and in CLIENTE_TELEFONES.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM CLIENTE_TELEFONES WHERE COD_CLI = 6 AND FONE = '62911112222'")), 1);
    // Collection instead of delivery changes the type stored on the tab from E to R; the number
    // still follows on, 3009 after 3008.
    t.rbRetirar->setChecked(true);
    t.btnEfetuarPedido->click();
    EXPECT_EQ(Texto(QStringLiteral("SELECT COD_CLI || TIPO_DELIVERY FROM CONTA_CLIENTE WHERE CONTA = 3009")),
              QStringLiteral("6R"));
}

TEST_F(TelaMesas, ConferenciasGraficas)
{
    Executa(QStringLiteral("UPDATE CAIXA SET BR_TAXA_SERVICO = 10, BR_TAXA_COVER = 5, BR_PESSOAS_POR_MESA = 'S', "
                           "CONF_MESA_TIPOIMPRESSAO = 2, CONF_MESA_IMPRESSORA_PADRAO = 'CONFERENCIA', "
                           "BR_IMP_COMPR_SENHA_MESA = 'S' WHERE COD_CAI = 1"));
    iCodUsuario = 2;
    const int mesa = Abre(6, {QStringLiteral("50,5,30")});
    Executa(QStringLiteral("UPDATE ITENS_CONTA_CLIENTE SET CONTA_ORIGEM = 7 WHERE CODIGO = %1").arg(mesa));
    // The number of people drives both the cover charge and the share of each one on the check.
    Executa(QStringLiteral("UPDATE CONTA_CLIENTE SET QTD_PESSOA = 4 WHERE CODIGO = %1").arg(mesa));
    TfrmMesasAtendimento t;
    t.show();
    t.EdtMesa->setText(QStringLiteral("6"));
    t.EdtMesaExit();
    // 5 x 30 = 150, plus 10 % service = 15, plus a cover of 5 for each of 4 people = 20, gives
    // 185. Divided by 4 people, that is the 46,25 on the check.
    EXPECT_EQ(t.EdtTotalTotal->text(), QStringLiteral("185,00"));
    t.BtnConferencia->click();
    ASSERT_EQ(saidas.size(), 1) << Mensagens();
    EXPECT_EQ(saidas.first().impressora, QStringLiteral("CONFERENCIA"));
    const QString c80 = TextoPdf(documentos.first());
    // The texts have accents, so they are read as UTF-8 before the search. "Transf. da Mesa: 007"
    // comes from the CONTA_ORIGEM set on the line.
    for (const char *s : {"Conferência de Mesa", "Mesa: 0006", "PORCAO DE FRITAS", "5 x 30,00", "150,00",
                          "Transf. da Mesa: 007", "Sub-Total:", "Gorjeta Opcional:", "15,00", "Taxa Cover:", "20,00",
                          "Total:", "185,00", "Pessoas P/ Mesa:", "Valor P/ Pessoa:", "46,25", "SENHA",
                          "AGUARDE A EMISSÃO DO CUPOM FISCAL"})
        EXPECT_TRUE(c80.contains(QString::fromUtf8(s))) << s << "\n" << c80.toStdString();
    // cTotalConta holds the products alone, without the service and the cover.
    EXPECT_EQ(t.cTotalConta, Currency::fromInt(150));

    // A delivery to be collected on the compact check, with the screen's total.
    const int entrega = Abre(3002, {QStringLiteral("21,2,9.99")}, 2, QStringLiteral("R"));
    Executa(QStringLiteral("UPDATE CAIXA SET CONF_MESA_TIPOIMPRESSAO = 3 WHERE COD_CAI = 1"));
    t.LimpaTudo();
    t.EdtMesa->setText(QStringLiteral("3002"));
    t.EdtMesaExit();
    ASSERT_EQ(t.iCodigoContaMesa, entrega);
    // With the tip off, the total stays at 2 x 9.99 = 19.98.
    t.chkTaxaGorjeta->setChecked(false);
    // Both lists are emptied so that the size and first() below refer to the second check and not
    // to the first.
    saidas.clear();
    documentos.clear();
    // A delivery's check first asks for the note of the order.
    QuandoAparecer([] { return QApplication::activeModalWidget(); }, [](QWidget *w) {
        auto *obs = w->findChild<QPlainTextEdit *>(QStringLiteral("mmObservacao"));
        ASSERT_TRUE(obs);
        // The button puts a ready-made text in the note. Saving stores it in the tab's OBSERVACAO,
        // and the check prints it from this same order.
        w->findChild<QPushButton *>(QStringLiteral("btnObs1"))->click();
        w->findChild<QPushButton *>(QStringLiteral("btnGravar"))->click();
    });
    // The click does not return until the note window closes, so the callback that answers it had
    // to be set up beforehand.
    t.BtnConferencia->click();
    EXPECT_EQ(Texto(QStringLiteral("SELECT OBSERVACAO FROM CONTA_CLIENTE WHERE CODIGO = %1").arg(entrega)),
              QStringLiteral("Troco para R$ 50,00"));
    ASSERT_EQ(documentos.size(), 1);
    const QString c55 = TextoPdf(documentos.first());
    for (const char *s : {"Mesa: 3002", "A RETIRAR", "Nome: MARIA DA SILVA", "Total: 19,98", "Troco para R$ 50,00"})
        EXPECT_TRUE(c55.contains(QString::fromUtf8(s))) << s << "\n" << c55.toStdString();
    // The password slip is switched on for this register and came out on the first check, but the
    // compact one leaves it out.
    EXPECT_FALSE(c55.contains(QStringLiteral("SENHA")));
}
