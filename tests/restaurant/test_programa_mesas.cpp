// The table service screen reached the way the waiter reaches it: the
// program started as main() starts it, "Mesas Atendimento" of the main
// window, a table served and handed to the sale screen with F7.
#include "tests/restaurant/apoio_telas.h"
#include "tests/support/ProgramaFixture.h"

#include "core/Globais.h"
#include "restaurant/screens/UMesasAtendimento.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/EditValor.h"
#include "sale/screens/UVendasCaixa.h"
#include "sale/screens/VizinhosVenda.h"

#include <QAction>
#include <QLineEdit>
#include <QCheckBox>
#include <QLineEdit>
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
        ChamadasVizinhosVenda().chamadas.clear();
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
        EXPECT_FALSE(janela->isVisible());
        t->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(t));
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
            EXPECT_TRUE(ChamadasVizinhosVenda().chamadas.contains(
                QStringLiteral("VendeItensContaCliente(%1)").arg(codigo)))
                << ChamadasVizinhosVenda().chamadas.join(QLatin1Char(' ')).toStdString();
            // What the sale reads of the table screen to add the fee and cover lines.
            QObject *mesa = frmMesasAtendimento.data();
            ASSERT_TRUE(mesa);
            EXPECT_TRUE(mesa->findChild<QCheckBox *>(QStringLiteral("chkTaxaGorjeta"))->isChecked());
            EXPECT_TRUE(mesa->findChild<QCheckBox *>(QStringLiteral("chkTaxaCover"))->isChecked());
            EXPECT_EQ(mesa->findChild<QPushButton *>(QStringLiteral("btnPessoas"))->text().trimmed(), QStringLiteral("4"));
            EXPECT_EQ(mesa->property("cTaxaServico").value<Currency>(), Currency::fromInt(10));
            EXPECT_EQ(mesa->property("cTaxaCover").value<Currency>(), Currency::fromInt(5));
            EXPECT_EQ(mesa->property("cTotalConta").value<Currency>(), Currency::fromInt(22));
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
