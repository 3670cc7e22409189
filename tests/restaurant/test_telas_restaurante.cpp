// The other restaurant screens on the demo shop: the self-service comanda
// with its scale and check, flavours and add-ons with their prices, the
// product buttons, the open tables look-up and the table customer prompt.
#include "tests/restaurant/apoio_mesas.h"
#include "tests/scales/FakeScale.h"

#include "restaurant/data/ContasMesa.h"
#include "restaurant/screens/ModeloItensConta.h"
#include "restaurant/screens/UConsMesasAbertas.h"
#include "restaurant/screens/UMesaInformeCliente.h"
#include "restaurant/screens/UMesasAtendimento.h"
#include "restaurant/screens/USaboresAdicionais.h"
#include "restaurant/screens/USelfService.h"
#include "restaurant/screens/UfraProdMesa.h"
#include "sale/screens/EditValor.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

using pdv::db::Transaction;

class TelasRestaurante : public MesasDemo {
protected:
    QStringList Linhas(int codigo)
    {
        QStringList r;
        auto db = base->connect();
        Transaction tr(db.get());
        pdv::db::Query q(db.get(), &tr);
        q.setSQL(QStringLiteral("SELECT COD_PRO || ' ' || QUANT || ' ' || VALOR || ' ' || CANCELADO || ' ' || "
                                "COALESCE(COD_PRO_REL, 0) FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1 ORDER BY ORDEM")
                     .arg(codigo));
        q.open();
        for (; !q.eof(); q.next())
            r << q.field(0).asString();
        return r;
    }
};

TEST_F(TelasRestaurante, ComandaDoSelfServiceComBalancaEConferencia)
{
    FakeScale balanca;
    balanca.setGatilho(QByteArray(1, 0x05));
    balanca.responderSempre(QByteArray("\x02" " 000455\x03"));
    Executa(QStringLiteral("UPDATE CAIXA SET INDICE_BALANCA = 2, PORTA_BALANCA = '%1', BAUD_BALANCA = 9600")
                .arg(balanca.caminho()));
    Executa(QStringLiteral("UPDATE PARAMETROS SET INDICE_DIVISAO_BALANCA = 1000, PRODUTO_DEFAULT_COMANDA = 52, "
                           "VENDEDOR_PADRAO_VENDA = 3"));
    const QString recibo = ImpressoraArquivo(QStringLiteral("RECIBO"));
    DefineImpressoraNFCe([] { return QStringLiteral("RECIBO"); });

    TFrmSelfService t;
    t.show();
    // No tab today: comanda 1 is proposed; the default product is ready.
    EXPECT_EQ(t.EdtConta->text(), QStringLiteral("1"));
    EXPECT_EQ(t.EdtCodPro->text(), QStringLiteral("52"));
    EXPECT_FALSE(t.pnlItem->isEnabled());
    QTest::keyClick(t.EdtConta, Qt::Key_Return);
    const int codigo = t.iCodigoConta;
    ASSERT_GT(codigo, 0) << Mensagens();
    EXPECT_TRUE(t.pnlItem->isEnabled());
    EXPECT_TRUE(t.pnlLista->isEnabled());
    // The plate on the scale: 455 g.
    t.EdtCodProExit();
    EXPECT_EQ(t.EdtQuant->text(), QStringLiteral("0,455")) << Mensagens();
    EXPECT_EQ(t.EdtTotalItem->text(), QStringLiteral("27,25"));
    t.BtnGravar->click();
    // A counted product keeps the typed quantity and never touches the scale.
    const int pedidosAntes = balanca.pedidos();
    t.EdtCodPro->setText(QStringLiteral("21"));
    t.EdtCodProExit();
    t.EdtQuant->setText(QStringLiteral("2"));
    t.EdtQuantExit();
    t.BtnGravar->click();
    EXPECT_EQ(balanca.pedidos(), pedidosAntes);
    t.EdtCodPro->setText(QStringLiteral("23"));
    t.EdtCodProExit();
    t.BtnGravar->click();
    EXPECT_EQ(Linhas(codigo), (QStringList{"52 0.455 59.90 0 0", "21 2.000 9.99 0 0", "23 1.000 1.99 0 0"}));
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM ITENS_CONTA_CLIENTE WHERE COD_VEND = 3")), 3);
    // Any line can be cancelled, not only the last.
    t.DBGrid1->selectRow(1);
    prompt.respondeSim();
    t.BtnCancelar->click();
    EXPECT_EQ(Linhas(codigo)[1], QStringLiteral("21 2.000 9.99 1 0"));
    EXPECT_EQ(t.EdtTotal->text(), QStringLiteral("R$ 29,24"));

    // F4: the check on the receipt printer, the register stamped, the screen
    // ready for the next customer; the comanda stays open.
    QTest::keyClick(t.EdtCodPro, Qt::Key_F4);
    const QString texto = Le(recibo);
    const auto linha = [](const char *s) { return QString::fromUtf8(s); };
    for (const QString &l : {linha("CONFERÊNCIA DA CONTA DE CLIENTE"), linha("Conta: 00001"),
                             linha("Item       Descrição       Qtd    Valor    Total"),
                             linha("001 REFEICAO SELF-SERVIC  0,455   59,90    27,25"),
                             linha("002 REFRIGERANTE COLA 2L  2,000    9,99    19,98"),
                             QStringLiteral("CANCELADO").rightJustified(30) + QStringLiteral("-19,98").rightJustified(18),
                             QStringLiteral("TOTAL: ").rightJustified(39) + QStringLiteral("29,24").rightJustified(9),
                             linha("AGUARDE A EMISSÃO DO CUPOM FISCAL")})
        EXPECT_TRUE(texto.contains(l)) << l.toStdString() << "\n" << texto.toStdString();
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT STATUS FROM CONTA_CLIENTE WHERE CODIGO = %1").arg(codigo)), 0);
    EXPECT_EQ(t.iCodigoConta, 0);
    EXPECT_EQ(t.EdtConta->text(), QStringLiteral("2"));

    // A comanda whose items are all cancelled has nothing to check.
    QTest::keyClick(t.EdtConta, Qt::Key_Return);
    t.EdtCodPro->setText(QStringLiteral("23"));
    t.EdtCodProExit();
    t.BtnGravar->click();
    t.DBGrid1->selectRow(0);
    prompt.respondeSim();
    t.BtnCancelar->click();
    QTest::keyClick(t.EdtCodPro, Qt::Key_F4);
    EXPECT_EQ(prompt.textos(PromptKind::Aviso).last(), QStringLiteral("Comanda com o valor total zerado"));
    t.close();
}

TEST_F(TelasRestaurante, ComandasDecrescentesNaoRepetemNumero)
{
    Executa(QStringLiteral("UPDATE PARAMETROS SET COMANDA_CRES_DECRES = 'D'"));
    Executa(QStringLiteral("UPDATE CAIXA SET INDICE_BALANCA = 10"));
    TFrmSelfService t;
    t.show();
    EXPECT_EQ(t.EdtConta->text(), QStringLiteral("-1"));
    QTest::keyClick(t.EdtConta, Qt::Key_Return);
    t.LimpaTudo();
    EXPECT_EQ(t.EdtConta->text(), QStringLiteral("-2"));
    QTest::keyClick(t.EdtConta, Qt::Key_Return);
    t.LimpaTudo();
    // The day's lowest minus one: never a comanda in use.
    EXPECT_EQ(t.EdtConta->text(), QStringLiteral("-3"));
    t.close();
}

TEST_F(TelasRestaurante, SaboresEAdicionaisComSeusPrecos)
{
    Executa(QStringLiteral("DELETE FROM PRODUTO_PRODUTOS"));
    const char *produtos[] = {"(70, 'PIZZA GRANDE', 50, 60)",     "(71, 'CALABRESA', 45, 55)",
                              "(72, 'QUATRO QUEIJOS', 0, 0)",     "(73, 'ADICIONAL BACON', 6, 6)",
                              "(74, 'ADICIONAL CATUPIRY', 5, 5)", "(75, 'SUCO LARANJA', 8, 8)",
                              "(76, 'PORTUGUESA', 52, 62)"};
    for (const char *p : produtos)
        Executa(QStringLiteral("INSERT INTO PRODUTO (COD_PRO, NOME_PRO, VALOR_PRO, PRECO_PRAZO_PRO, DESC_CUPOM, COD_SEC, "
                               "ATIVO_PRO, PRODUTO_PESADO_PRO) VALUES %1")
                    .arg(QString::fromLatin1(p).replace(QStringLiteral(")"), QStringLiteral(", 'PIZZA', 6, 'S', 'N')"))));
    for (int rel : {71, 72, 73, 74, 75, 76})
        Executa(QStringLiteral("INSERT INTO PRODUTO_PRODUTOS (COD_PRO, COD_PRO_REL) VALUES (70, %1)").arg(rel));
    Ini("ManterMesaAberta", QStringLiteral("S"));

    TfrmMesasAtendimento t;
    t.show();
    t.EdtMesa->setText(QStringLiteral("9"));
    t.EdtMesaExit();
    t.btnGarcon[2]->click();
    const int codigo = t.iCodigoContaMesa;

    t.EdtCodPro->setText(QStringLiteral("70"));
    t.EdtCodProExit();
    t.BtnGravarClick();
    // Gravar on a product with flavours goes through the flavours screen only
    // from its board button; typed, the main product is saved as it is.
    ASSERT_EQ(Linhas(codigo).size(), 1);
    // Through the product button, as the waiter does.
    auto *frame = new TfraProdMesa(&t);
    frame->DefineProduto(70, QStringLiteral("Pizza"), QStringLiteral("clRed"));
    frame->DefineQuantidades(Currency::fromInt(1), Currency::fromInt(1));
    // The flavours screen on the product: add-ons cheapest first, a flavour
    // without price at the main product's.
    QuandoAparecer([] { return QApplication::activeModalWidget(); }, [&](QWidget *w) {
        auto *s = qobject_cast<TfrmSaboresAdicionais *>(w);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->lblProduto->text(), QStringLiteral("PIZZA GRANDE"));
        ASSERT_EQ(s->QProdRel.size(), 3);
        EXPECT_EQ(s->QProdRel[0].nome, QStringLiteral("CALABRESA"));
        EXPECT_EQ(s->QProdRel[1].nome, QStringLiteral("PORTUGUESA"));
        EXPECT_EQ(s->QProdRel[2].valorPro(), Currency::fromInt(50));
        ASSERT_EQ(s->cdsAdicionais.size(), 3);
        EXPECT_EQ(s->cdsAdicionais[0].produto, QStringLiteral("AD. CATUPIRY"));
        EXPECT_EQ(s->cdsAdicionais[1].produto, QStringLiteral("AD. BACON"));
        EXPECT_EQ(s->cdsAdicionais[2].produto, QStringLiteral("SUCO LARANJA"));
        // A cheaper flavour may not take add-ons beyond the main product's price.
        s->gridSabores->setCurrentCell(0, 0);
        s->gridAdicionaisDblClick(1);
        EXPECT_EQ(s->edtVrTotal->text(), QStringLiteral("51,00"));
        s->btnLancar->click();
        EXPECT_EQ(prompt.textos(PromptKind::Atencao).last(),
                  QStringLiteral("Lançamento com valor superior\rProvavelmente foi selecionado adicional a mais"));
        EXPECT_TRUE(s->isVisible());
        s->gridAdicionaisDblClick(1);
        s->gridAdicionaisDblClick(0);
        EXPECT_EQ(s->edtVrTotal->text(), QStringLiteral("50,00"));
        s->mmObservacao->setPlainText(QStringLiteral("BEM ASSADA"));
        s->btnLancar->click();
    });
    frame->btnProduto->click();
    // The flavour line (main product, the flavour as related, its price and
    // notes), then the add-on at its own price.
    const QStringList linhas = Linhas(codigo);
    ASSERT_EQ(linhas.size(), 3) << Mensagens();
    EXPECT_EQ(linhas[1], QStringLiteral("70 1.000 45.00 0 71"));
    EXPECT_EQ(linhas[2], QStringLiteral("74 1.000 5.00 0 0"));
    EXPECT_EQ(Texto(QStringLiteral("SELECT OBSERVACAO FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1 AND ORDEM = 2").arg(codigo)),
              QStringLiteral("CALABRESA\n1 CATUPIRY\nBEM ASSADA"));
    EXPECT_EQ(Texto(QStringLiteral("SELECT OBSERVACAO FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1 AND ORDEM = 3").arg(codigo)),
              QStringLiteral("CALABRESA"));

    // A customer buying on the credit price table gets the flavours' credit prices.
    Executa(QStringLiteral("UPDATE CONTA_CLIENTE SET COD_CLI = 2 WHERE CODIGO = %1").arg(codigo));
    Executa(QStringLiteral("INSERT INTO CLIENTE_TIPO_VENDA (COD_CLI, COD_TPV) VALUES (2, 2)"));
    TfrmSaboresAdicionais s(&t);
    s.lblCodigo->setText(QString::number(codigo));
    s.BuscaProdRel(70);
    EXPECT_EQ(s.ColunaPreco(), QStringLiteral("PRECO_PRAZO_PRO"));
    EXPECT_EQ(s.QProdRel[0].valorPro(), Currency::fromInt(55));
    EXPECT_EQ(s.QProdRel[0].valorMaximo, Currency::fromInt(60));
    // Two sale types: the cash price.
    Executa(QStringLiteral("INSERT INTO CLIENTE_TIPO_VENDA (COD_CLI, COD_TPV) VALUES (2, 1)"));
    EXPECT_EQ(s.ColunaPreco(), QStringLiteral("VALOR_PRO"));

    // The product button: "+" then 30 seconds restore the starting quantity.
    frame->btnMaisClick();
    frame->btnMaisClick();
    EXPECT_EQ(frame->Quantidade(), Currency::fromInt(3));
    EXPECT_TRUE(frame->Timer1->isActive());
    frame->Timer1Timer();
    EXPECT_EQ(frame->Quantidade(), Currency::fromInt(1));
    // A weighed product's button on a station without a scale: to the quantity.
    auto *pesado = new TfraProdMesa(&t);
    pesado->DefineProduto(41, QStringLiteral("Banana"), QString());
    pesado->DefineQuantidades(Currency::fromInt(1), Currency::fromInt(1));
    t.activateWindow();
    pesado->btnProduto->click();
    EXPECT_EQ(Linhas(codigo).size(), 3);
    EXPECT_EQ(t.EdtCodPro->text(), QStringLiteral("41"));
    t.close();
}

TEST_F(TelasRestaurante, ConsultaDeMesasAbertas)
{
    auto abre = [&](int conta, int status, const char *total) {
        Executa(QStringLiteral("INSERT INTO CONTA_CLIENTE (CODIGO, CONTA, DATA_ABERTURA, HORA_ABERTURA, DATA_FECHAMENTO, "
                               "HORA_FECHAMENTO, STATUS, TOTAL, COD_CAI, COD_EMP, COD_CLI) VALUES (%1, %1, "
                               "CURRENT_DATE, '08:00:00', CURRENT_DATE, '09:30:00', %2, %3, 1, 1, %4)")
                    .arg(conta)
                    .arg(status)
                    .arg(QString::fromLatin1(total))
                    .arg(conta == 4 ? QStringLiteral("2") : QStringLiteral("NULL")));
    };
    abre(4, 0, "30");
    abre(6, 0, "12.5");
    abre(8, 2, "40");
    abre(9, 1, "18");
    QWidget dono;
    auto *chamador = new QLineEdit(&dono);
    chamador->setObjectName(QStringLiteral("EdtMesa"));
    TFrmConsMesasAbertas c;
    c.Chamador = &dono;
    c.BtnAbertasClick(TFrmConsMesasAbertas::Lista::Abertas);
    ASSERT_EQ(c.QConsConta.size(), 2);
    EXPECT_EQ(c.EdtTotal->text(), QStringLiteral("42,50"));
    EXPECT_EQ(c.DBGrid1->item(0, 5)->text(), QStringLiteral("ABERTA"));
    EXPECT_EQ(c.DBGrid1->item(0, 6)->text(), QStringLiteral("MARIA DA SILVA"));
    // A tab with a customer shows the address; one without hides it.
    EXPECT_TRUE(c.mmEndereco->isVisibleTo(&c));
    c.DBGrid1->setCurrentCell(1, 0);
    EXPECT_FALSE(c.mmEndereco->isVisibleTo(&c));
    c.BtnAbertasClick(TFrmConsMesasAbertas::Lista::Canceladas);
    ASSERT_EQ(c.QConsConta.size(), 1);
    EXPECT_EQ(c.QConsConta[0].calcStatus(), QStringLiteral("CANCELADA"));
    EXPECT_EQ(c.QConsConta[0].calcTempo(QDateTime::currentDateTime()), QTime(1, 30));
    // A tab inside a sale is not closed from here.
    prompt.respondeSim();
    c.btnCancelarMesaClick();
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT STATUS FROM CONTA_CLIENTE WHERE CODIGO = 8")), 2);
    // An open one is; the list goes back to the open tabs.
    c.DBGrid1->setCurrentCell(1, 0);
    prompt.respondeSim();
    c.btnCancelarMesaClick();
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT STATUS FROM CONTA_CLIENTE WHERE CODIGO = 6")), 1);
    ASSERT_EQ(c.QConsConta.size(), 1);
    c.btnCarregarMesaClick();
    EXPECT_EQ(chamador->text(), QStringLiteral("4"));
}

TEST_F(TelasRestaurante, ClienteDaMesaInformadoAoAbrir)
{
    Executa(QStringLiteral("UPDATE CAIXA SET MESA_SOLICITA_NOME = 'S' WHERE COD_CAI = 1"));
    Executa(QStringLiteral("UPDATE EMPRESA SET CADASTRAR_CLIENTE_SEM_CPF = 'N'"));
    TfrmMesasAtendimento t;
    t.show();
    bool viu = false;
    QuandoAparecer([] { return QApplication::activeModalWidget(); }, [&](QWidget *w) {
        auto *f = qobject_cast<TfrmMesaInformeCliente *>(w);
        ASSERT_TRUE(f);
        viu = true;
        // A new customer: phone, name and, for this company, a document.
        f->edtTelCli->setText(QStringLiteral("6291234"));
        f->edtNomeCli->setText(QStringLiteral("PEDRO ALVES"));
        f->btnGravar->click();
        EXPECT_EQ(prompt.textos(PromptKind::Atencao).last(), QStringLiteral("Telefone informado inválido ex.: DDD+NUMERO"));
        f->edtTelCli->setText(QStringLiteral("62912345678"));
        f->btnGravar->click();
        EXPECT_EQ(prompt.textos(PromptKind::Atencao).last(), QStringLiteral("CNPJ ou CPF não informado"));
        f->edtCPF->setText(QStringLiteral("52998224725"));
        f->btnGravar->click();
    });
    t.EdtMesa->setText(QStringLiteral("11"));
    t.EdtMesaExit();
    ASSERT_TRUE(viu);
    EXPECT_EQ(Texto(QStringLiteral("SELECT C.NOME_CLI || '/' || C.CPF_CLI || '/' || CC.TIPO_DELIVERY FROM CONTA_CLIENTE CC "
                                   "JOIN CLIENTE C ON C.COD_CLI = CC.COD_CLI WHERE CC.CONTA = 11")),
              QStringLiteral("PEDRO ALVES/529.982.247-25/C"))
        << Mensagens();
    EXPECT_EQ(t.LCliente->text(), QStringLiteral("PEDRO ALVES"));

    // The past orders of a known customer alternate colours per tab, newest first.
    Executa(QStringLiteral("UPDATE CONTA_CLIENTE SET COD_CLI = 2"));
    Executa(QStringLiteral("INSERT INTO ITENS_CONTA_CLIENTE (CODIGO, ORDEM, COD_PRO, QUANT, VALOR, CANCELADO, COD_VEND, "
                           "COD_EMP) VALUES (%1, 1, 49, 1, 18, 0, 2, 1)")
                .arg(t.iCodigoContaMesa));
    const int outra = t.iCodigoContaMesa;
    t.LimpaTudo();
    QuandoAparecer([] { return QApplication::activeModalWidget(); }, [&](QWidget *w) {
        auto *f = qobject_cast<TfrmMesaInformeCliente *>(w);
        ASSERT_TRUE(f);
        f->CarregaPedidosCliente(2);
        EXPECT_EQ(f->pedidos.size(), 1);
        EXPECT_EQ(f->pedidos.first().codigo, outra);
        // Leaving without a customer opens the table without one.
        f->btnCancelar->click();
    });
    t.EdtMesa->setText(QStringLiteral("12"));
    t.EdtMesaExit();
    EXPECT_EQ(Texto(QStringLiteral("SELECT COALESCE(COD_CLI, 0) || TIPO_DELIVERY FROM CONTA_CLIENTE WHERE CONTA = 12")),
              QStringLiteral("0M"));
    t.close();
}
