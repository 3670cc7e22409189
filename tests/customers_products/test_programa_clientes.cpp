// The customer look-up reached through the program's own start-up, as the
// screens of other areas open it by name.
#include "customers_products/screens/UConsCli.h"
#include "customers_products/screens/uConsCliRFID.h"
#include "customers_products/screens/uSelecionaCliente.h"
#include "tests/support/ProgramaFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// Runs the customer screens inside the program that IniciaCaixa starts, each test going on only if
// a main window came back. Database changes a test needs are made before that start. Where a
// screen is modal, the call that opens it blocks, so the keystrokes are queued on a zero timer
// first and run inside the modal loop. What they see comes back through dynamic properties or a
// captured list and is checked once the blocking call returns.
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
    // The criterion and the text together must select one row, customer 2, MARIA DA SILVA; the row
    // count and the captured fields checked after exec() depend on it.
    pedido.campos.insert(QStringLiteral("Criterio"), int(CliPalavraChave));
    pedido.campos.insert(QStringLiteral("Texto"), QStringLiteral("SILVA"));
    QWidget *tela = CriaTela(QStringLiteral("TFrmConsCli"), &escolha, pedido);
    auto *consulta = qobject_cast<TFrmConsCli *>(tela);
    ASSERT_NE(consulta, nullptr);
    // Queued before exec(), which does not return until the dialog closes; the timer fires in the
    // loop that exec() runs. Giving the dialog as context drops the call if the dialog is
    // destroyed first.
    QTimer::singleShot(0, consulta, [consulta] {
        // The preset text was searched at show and the grid holds the focus:
        // Enter goes on to "Capturar", Enter again captures.
        QApplication::setActiveWindow(consulta);
        // Row count and focus are stored before the first Enter, because the keys that follow move
        // the focus and close the dialog. Dynamic properties carry them out of the lambda.
        consulta->setProperty("linhas", consulta->RegistrosEncontrados());
        consulta->setProperty("foco", QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
        QTest::keyClick(consulta->DBGrid, Qt::Key_Return);
        // The focus is read again because the first Enter moved it off the grid. With no focused
        // widget the dialog is rejected, otherwise exec() would never return.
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
    // Deleted only after the last property is read. The captured code and name live on in
    // `escolha`, which the next steps use.
    delete consulta;

    // Capturing filled in only the code and name. Leaving the code field loads the customer, and
    // that must come before the click, since click() does nothing on a disabled button.
    escolha.EdtCodCliExit();
    escolha.btnOk->click();
    EXPECT_EQ(venda.estado.iCodCliente, 2) << Mensagens();
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM CLIENTE WHERE COD_CLI = 2")).toInt(), 1);
}

// A card or enrolment number read after "MATRÍCULA não cadastrada", or a
// password typed after "Senha Inválida", replaces what was there: the field
// is empty again, so the reader's digits are not added to the old ones.
TEST_F(ProgramaClientes, CartaoLidoDepoisDeErroNaoSeJuntaAoAnterior)
{
    Executa(QStringLiteral("UPDATE PARAMETROS SET PDV_CONSCLI_RFID = 'S'"));
    Executa(QStringLiteral("UPDATE CLIENTE SET MATRICULA = '123456' WHERE COD_CLI = 2"));
    // Customer 3 gets a password and so an extra step, while the card of customer 2 is expected to
    // lead straight to the capture button.
    Executa(QStringLiteral("UPDATE CLIENTE SET MATRICULA = '555', SENHA_CLI = '77' WHERE COD_CLI = 3"));
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    VendaClienteSubstituta venda;
    QStringList vistos;
    QTimer::singleShot(0, janela, [&] {
        auto *f = qobject_cast<TfrmConsCliRFID *>(QApplication::activeModalWidget());
        if (!f) {
            ADD_FAILURE() << "a consulta por cartão não abriu";
            return;
        }
        QApplication::setActiveWindow(f);
        // Types as a reader does: the characters, then Enter. The focused widget is looked up
        // again for every key, so the text goes wherever the last Enter left the focus; after card
        // 555, the "11" lands in edtSenha.
        const auto digita = [f](const QString &texto) {
            for (QChar c : texto)
                QTest::keyClick(f->focusWidget(), c.toLatin1());
            QTest::keyClick(f->focusWidget(), Qt::Key_Return);
        };
        // Builds "focus card|password|name"; after card 123456 it gives "btnCapturar 123456||MARIA
        // DA SILVA".
        const auto estado = [f] {
            return (f->focusWidget() ? f->focusWidget()->objectName() : QStringLiteral("-")) + QLatin1Char(' ') +
                   f->edtRFID->text() + QLatin1Char('|') + f->edtSenha->text() + QLatin1Char('|') +
                   f->lblNomeCli->text();
        };
        // No customer has this number, so the state must be "edtRFID ||". If the field kept its
        // digits, the next card would read 999999123456.
        digita(QStringLiteral("999999"));
        vistos << estado();
        digita(QStringLiteral("123456"));
        vistos << estado();
        // Another card, with the customer's password: a wrong one first.
        f->edtRFID->setFocus();
        digita(QStringLiteral("555"));
        digita(QStringLiteral("11"));
        vistos << estado();
        // The refused "11" must be gone by now while card 555 stays; if it were left there, the
        // password would become 1177 and fail again.
        digita(QStringLiteral("77"));
        vistos << estado();
        // Ends the modal loop so that AbreEscolhaCliente returns and the collected states can be
        // compared.
        f->reject();
    });
    AbreEscolhaCliente(venda, janela);
    EXPECT_EQ(vistos.join(QStringLiteral(" ; ")).toStdString(),
              "edtRFID || ; btnCapturar 123456||MARIA DA SILVA ; edtSenha 555|| ; btnCapturar 555|77|JOSE DOS SANTOS")
        << Mensagens();
    const QStringList avisos = prompt.textos(PromptKind::Atencao);
    EXPECT_TRUE(avisos.contains(QStringLiteral("MATRÍCULA não cadastrada"))) << Mensagens();
    EXPECT_TRUE(avisos.contains(QStringLiteral("Senha Inválida"))) << Mensagens();
}

// The customer look-up's titles show whole, and its columns fit the window.
TEST_F(ProgramaClientes, TitulosDaConsultaInteiros)
{
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    QWidget *tela = CriaTela(QStringLiteral("TFrmConsCli"), janela, PedidoTela{});
    auto *consulta = qobject_cast<TFrmConsCli *>(tela);
    ASSERT_NE(consulta, nullptr);
    consulta->show();
    // Section and viewport sizes are meaningful only after the pending show and layout events have
    // run.
    QApplication::processEvents();
    QHeaderView *cab = consulta->DBGrid->horizontalHeader();
    QStringList cortados;
    int soma = 0;
    for (int c = 0; c < cab->count(); ++c) {
        soma += cab->sectionSize(c);
        // The size hint is the width the header needs for its title, so a narrower section cuts
        // it. The title is kept to name the column in the failure message.
        if (cab->sectionSize(c) < cab->sectionSizeHint(c))
            cortados << consulta->DBGrid->model()->headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_TRUE(cortados.isEmpty()) << cortados.join(QStringLiteral(", ")).toStdString();
    EXPECT_LE(soma, consulta->DBGrid->viewport()->width());
    // A very wide window would pass the two checks above with ease, so its own width is bounded
    // too.
    EXPECT_LE(consulta->width(), 1024);
    delete consulta;
}

} // namespace
