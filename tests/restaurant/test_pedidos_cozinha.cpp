// Kitchen tickets of a tab: grouped per section on each of its printers with
// the pick-up number, and one ticket per line (report, customer, text) when
// the register asks for them at the closing.
#include "tests/restaurant/apoio_mesas.h"

#include "restaurant/data/ContasMesa.h"
#include "restaurant/data/PedidosCozinha.h"

using pdv::db::Transaction;

class PedidosCozinha : public MesasDemo {
protected:
    void SetUp() override
    {
        MesasDemo::SetUp();
        iCodUsuario = 2;
        Executa(QStringLiteral("INSERT INTO SECAO (COD_SEC, NOME_SEC, IMPRESSORA_PEDIDO, PEDIDO_MESA_TIPO) VALUES "
                               "(7, 'COZINHA', 'COZINHA 1;BAR', '1')"));
        Executa(QStringLiteral("INSERT INTO SECAO (COD_SEC, NOME_SEC, IMPRESSORA_PEDIDO, PEDIDO_MESA_TIPO) VALUES "
                               "(8, 'CHAPA', 'CHAPA', '2')"));
        Executa(QStringLiteral("UPDATE PRODUTO SET COD_SEC = 7 WHERE COD_PRO IN (49, 51)"));
        Executa(QStringLiteral("UPDATE PRODUTO SET COD_SEC = 8 WHERE COD_PRO IN (50, 21)"));
        // Tab 7 of table 5: four lines, one cancelled.
        Executa(QStringLiteral("INSERT INTO CONTA_CLIENTE (CODIGO, CONTA, DATA_ABERTURA, HORA_ABERTURA, STATUS, TOTAL, "
                               "COD_CAI, COD_EMP) VALUES (7, 5, '2026-03-10', '19:45:00', 0, 0, 1, 1)"));
        int ordem = 0;
        for (const char *linha : {"49, 2, 18, 0, 'SEM CEBOLA'", "50, 1, 22, 0, NULL", "51, 1, 9, 1, NULL",
                                  "21, 3, 9.99, 0, NULL"})
            Executa(QStringLiteral("INSERT INTO ITENS_CONTA_CLIENTE (CODIGO, ORDEM, COD_PRO, QUANT, VALOR, CANCELADO, "
                                   "OBSERVACAO, COD_VEND, COD_EMP) VALUES (7, %1, %2, 2, 1)")
                        .arg(++ordem)
                        .arg(QString::fromLatin1(linha)));
    }
    QStringList Impressoras() const
    {
        QStringList r;
        for (const SaidaImpressao &s : saidas)
            r << s.impressora;
        return r;
    }
};

TEST_F(PedidosCozinha, UmTicketPorSecaoEmCadaImpressoraComASenha)
{
    Executa(QStringLiteral("UPDATE CAIXA SET IMPRESSORA_SENHA = 'SENHAS' WHERE COD_CAI = 1"));
    EXPECT_TRUE(EmitePedido(7, true, false));
    // COZINHA on both of its printers, CHAPA once, then the pick-up number once.
    EXPECT_EQ(Impressoras(), (QStringList{"COZINHA 1", "BAR", "CHAPA", "SENHAS"}));
    const QString cozinha = TextoPdf(documentos[0]);
    // A table's ticket names the table (5), not the tab's code (7).
    for (const char *t : {"COZINHA", "Restaurante Demonstração", "10/03/2026", "X-BURGUER", "SEM CEBOLA", "MESA: 005"})
        EXPECT_TRUE(cozinha.contains(QString::fromUtf8(t))) << t << "\n" << cozinha.toStdString();
    // The cancelled juice is in no ticket.
    EXPECT_FALSE(cozinha.contains(QStringLiteral("SUCO")));
    const QString chapa = TextoPdf(documentos[2]);
    EXPECT_TRUE(chapa.contains(QStringLiteral("PORCAO DE FRITAS")) && chapa.contains(QStringLiteral("REFRIGERANTE COLA")))
        << chapa.toStdString();
    EXPECT_TRUE(TextoPdf(documentos[3]).contains(QStringLiteral("007")));

    // From the table screen the same order prints "MESA: " and no pick-up
    // when the register has none.
    saidas.clear();
    documentos.clear();
    Executa(QStringLiteral("UPDATE CAIXA SET IMPRESSORA_SENHA = 'Sem Impressão' WHERE COD_CAI = 1"));
    EXPECT_TRUE(EmitePedido(7, false, true));
    EXPECT_EQ(Impressoras(), (QStringList{"COZINHA 1", "BAR", "CHAPA"}));
    EXPECT_TRUE(TextoPdf(documentos[0]).contains(QStringLiteral("MESA: 005")));

    // A counter order from the sale shows the pick-up number of the tab.
    Executa(QStringLiteral("UPDATE CONTA_CLIENTE SET CONTA = 1005 WHERE CODIGO = 7"));
    saidas.clear();
    documentos.clear();
    EXPECT_TRUE(EmitePedido(7, true, false));
    EXPECT_TRUE(TextoPdf(documentos[0]).contains(QStringLiteral("SENHA: 007")));

    // Printed lines stay out of every later order, the table screen's and
    // the sale's.
    Executa(QStringLiteral("UPDATE ITENS_CONTA_CLIENTE SET IMPRESSO = '1' WHERE CODIGO = 7"));
    saidas.clear();
    EXPECT_FALSE(EmitePedido(7, false, true));
    EXPECT_FALSE(EmitePedido(7, true, false));
    EXPECT_TRUE(saidas.isEmpty());
}

// The kitchen reads what the order is: the header names its kind and the
// number line names it with its number; a delivery is never a "MESA".
TEST_F(PedidosCozinha, TicketDizSeEMesaBalcaoOuEntrega)
{
    struct Caso {
        int conta;
        const char *tipoDelivery;
        bool exibirCodigo;
        const char *numero;
        const char *tipo;
    };
    for (const Caso &c : {Caso{5, "M", false, "MESA: 005", "MESA"}, Caso{1005, "M", false, "BALCÃO: 1005", "BALCÃO"},
                          Caso{3001, "E", false, "ENTREGA: 3001", "ENTREGA"},
                          Caso{3002, "R", false, "A RETIRAR: 3002", "A RETIRAR"},
                          Caso{3001, "E", true, "SENHA: 007", "ENTREGA"}}) {
        SCOPED_TRACE(c.numero);
        Executa(QStringLiteral("UPDATE CONTA_CLIENTE SET CONTA = %1, TIPO_DELIVERY = '%2' WHERE CODIGO = 7")
                    .arg(c.conta)
                    .arg(QLatin1String(c.tipoDelivery)));
        saidas.clear();
        documentos.clear();
        ASSERT_TRUE(EmitePedido(7, c.exibirCodigo, true));
        const QString ticket = TextoPdf(documentos[0]);
        QStringList linhas;
        for (const QString &l : ticket.split(QLatin1Char('\n')))
            linhas << l.trimmed();
        EXPECT_TRUE(linhas.contains(QString::fromUtf8(c.numero))) << ticket.toStdString();
        EXPECT_TRUE(linhas.contains(QString::fromUtf8(c.tipo))) << ticket.toStdString();
        if (c.conta >= 1000)
            EXPECT_FALSE(ticket.contains(QStringLiteral("MESA"))) << ticket.toStdString();
    }
}

// User 1 sees each ticket in the preview, whose print button prints on the
// ticket's own printer.
TEST_F(PedidosCozinha, UsuarioUmVisualizaCadaTicketComSuaImpressora)
{
    iCodUsuario = 1;
    EXPECT_TRUE(EmitePedido(7, false, true));
    EXPECT_EQ(Impressoras(), (QStringList{"COZINHA 1", "BAR", "CHAPA"}));
    for (const SaidaImpressao &s : saidas)
        EXPECT_TRUE(s.visualizar) << s.impressora.toStdString();
}

TEST_F(PedidosCozinha, UmTicketPorLinhaNoFechamentoQuandoOCaixaPede)
{
    Executa(QStringLiteral("UPDATE SECAO SET PEDIDO_MESA_TIPO = 'W', IMPRESSORA_PEDIDO = 'COZINHA' WHERE COD_SEC = 7"));
    Executa(QStringLiteral("UPDATE SECAO SET PEDIDO_MESA_TIPO = 'D', IMPRESSORA_PEDIDO = 'BALCAO' WHERE COD_SEC = 8"));
    Executa(QStringLiteral("UPDATE ITENS_CONTA_CLIENTE SET IMPRESSO = '1' WHERE CODIGO = 7 AND ORDEM = 1"));
    const QString balcao = ImpressoraArquivo(QStringLiteral("BALCAO"));

    // Tables print per line at the closing only when the register says 3.
    Executa(QStringLiteral("UPDATE CAIXA SET IMP_COMANDA_MESA = '1' WHERE COD_CAI = 1"));
    EXPECT_FALSE(EmitePedido(7, true, false));
    EXPECT_TRUE(saidas.isEmpty());
    EXPECT_FALSE(QFile::exists(balcao));

    Executa(QStringLiteral("UPDATE CAIXA SET IMP_COMANDA_MESA = '3' WHERE COD_CAI = 1"));
    EXPECT_FALSE(EmitePedido(7, true, false));
    // The kitchen got X-BURGUER already: only the CHAPA lines print.
    EXPECT_TRUE(saidas.isEmpty());
    EXPECT_TRUE(Le(balcao).contains(QStringLiteral("REFRIGERANTE COLA 2L")));

    Executa(QStringLiteral("UPDATE ITENS_CONTA_CLIENTE SET IMPRESSO = '0' WHERE CODIGO = 7"));
    EXPECT_FALSE(EmitePedido(7, true, false));
    // Every active line not printed yet: X-BURGUER on the report printer...
    EXPECT_EQ(Impressoras(), QStringList{"COZINHA"});
    const QString w = TextoPdf(documentos[0]);
    for (const char *t : {"Pedido - COZINHA", "Atendimento: 7", "Mesa: 0005", "Emissão: 10/03/2026 19:45:00",
                          "Cod.: 49", "X-BURGUER", "Qtd.: 2", "Garçon: 2 MARIA SOUZA", "SEM CEBOLA"})
        EXPECT_TRUE(w.contains(QString::fromUtf8(t))) << t << "\n" << w.toStdString();
    // ... the CHAPA lines on the text printer (its file keeps the last ticket).
    const QString texto = Le(balcao);
    EXPECT_TRUE(texto.contains(QStringLiteral("Pedido - CHAPA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("REFRIGERANTE COLA 2L")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Mesa       : 0005")));
    EXPECT_TRUE(texto.contains(QString(33, QLatin1Char('_'))));
}

TEST_F(PedidosCozinha, TicketDeTextoComNomeLongo)
{
    TicketTexto t;
    t.empresa = QStringLiteral("Restaurante");
    t.nomeSecao = QStringLiteral("BAR");
    t.codigoConta = 12;
    t.conta = 1003;
    t.dataAbertura = QDate(2026, 3, 10);
    t.horaAbertura = QTime(19, 0);
    t.hora = QTime(19, 30);
    t.comVendedor = true;
    t.codVendedor = 3;
    t.nomeVendedor = QStringLiteral("JOAO");
    t.codProduto = 77;
    t.nomeProduto = QStringLiteral("SUCO DE LARANJA E ACEROLA BEM GELADO COM HORTELA E SEM ACUCAR");
    t.quantidade = QStringLiteral("2");
    t.observacao = QStringLiteral("POUCO GELO\r\nCANUDO");
    const QStringList g = MontaTicketTexto(t).grid();
    ASSERT_EQ(g.size(), 23);
    // Expanded text takes two columns per character.
    const auto expandido = [](const QString &s) {
        QString r;
        for (QChar c : s)
            r += QString(c) + QLatin1Char(' ');
        return r;
    };
    // Centred on 28 expanded columns: 17 left over, 8 blanks in front.
    EXPECT_EQ(g[0], QString(16, QLatin1Char(' ')) + expandido(QStringLiteral("Restaurante")).trimmed());
    // A counter tab says so where a table's number goes.
    EXPECT_EQ(g[5], QStringLiteral("Balcao     : 1003"));
    // No code page on the kitchen's printer: accents are folded.
    EXPECT_EQ(g[8], QStringLiteral("Garcon     : 3 JOAO"));
    EXPECT_EQ(g[10], QString(55, QLatin1Char('-')));
    EXPECT_EQ(g[11], expandido(QStringLiteral("Cod.: 77")).trimmed());
    // A long name in pieces of 27, each following piece trimmed.
    EXPECT_EQ(g[12], expandido(t.nomeProduto.left(27)).trimmed());
    EXPECT_EQ(g[13], expandido(t.nomeProduto.mid(27).trimmed().left(27)).trimmed());
    EXPECT_EQ(g[14], expandido(QStringLiteral("ACUCAR")).trimmed());
    EXPECT_EQ(g[15], expandido(QStringLiteral("Qtd.: 2")).trimmed());
    EXPECT_EQ(g[17], QStringLiteral("Observacao"));
    EXPECT_EQ(g[18], expandido(QStringLiteral("POUCO GELO")).trimmed());
    EXPECT_EQ(g[22], QString(33, QLatin1Char('_')));
}
