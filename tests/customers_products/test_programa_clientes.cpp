// The customer look-up reached through the program's own start-up, as the
// screens of other areas open it by name.
#include "customers_products/screens/UConsCli.h"
#include "customers_products/screens/uSelecionaCliente.h"
#include "tests/support/ProgramaFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

class ProgramaClientes : public ProgramaFixture {};

TEST_F(ProgramaClientes, ConsultaAbertaPeloNomeCapturaNaEscolhaDaVenda)
{
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    ASSERT_TRUE(TelaDisponivel(QStringLiteral("TFrmConsCli")));

    VendaClienteSubstituta venda;
    TfrmSelecionaCliente escolha(&venda, janela);
    escolha.show();
    PedidoTela pedido;
    pedido.tag = 10;
    pedido.campos.insert(QStringLiteral("Chamador"), QVariant::fromValue<QObject *>(&escolha));
    pedido.campos.insert(QStringLiteral("Criterio"), int(CliPalavraChave));
    pedido.campos.insert(QStringLiteral("Texto"), QStringLiteral("SILVA"));
    QWidget *tela = CriaTela(QStringLiteral("TFrmConsCli"), &escolha, pedido);
    auto *consulta = qobject_cast<TFrmConsCli *>(tela);
    ASSERT_NE(consulta, nullptr);
    QTimer::singleShot(0, consulta, [consulta] {
        // The preset text was searched at show and the grid holds the focus:
        // Enter goes on to "Capturar", Enter again captures.
        QApplication::setActiveWindow(consulta);
        consulta->setProperty("linhas", consulta->RegistrosEncontrados());
        consulta->setProperty("foco", QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
        QTest::keyClick(consulta->DBGrid, Qt::Key_Return);
        if (QWidget *foco = QApplication::focusWidget())
            QTest::keyClick(foco, Qt::Key_Return);
        else
            consulta->reject();
    });
    consulta->exec();
    EXPECT_EQ(consulta->property("linhas").toInt(), 1);
    EXPECT_EQ(consulta->property("foco").toString(), QStringLiteral("DBGrid"));
    EXPECT_EQ(escolha.EdtCodCli->text(), QStringLiteral("2"));
    EXPECT_EQ(escolha.EdtNomeCli->text(), QStringLiteral("MARIA DA SILVA"));
    delete consulta;

    escolha.EdtCodCliExit();
    escolha.btnOk->click();
    EXPECT_EQ(venda.estado.iCodCliente, 2) << Mensagens();
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM CLIENTE WHERE COD_CLI = 2")).toInt(), 1);
}

} // namespace
