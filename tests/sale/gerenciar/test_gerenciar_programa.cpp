// The management screen reached through the program's own start-up: the
// main window's menu and its warning of receipts not yet authorized open it
// as a tab, one at a time.
#include "sale/screens/UGerenciarNFCe.h"

#include "core/data/ModeloPaginado.h"
#include "tests/support/ProgramaFixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

class GerenciarNoPrograma : public ProgramaFixture {
protected:
    void Receita(int codigo, int numero, const QString &data)
    {
        Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, DATA_VEN, COD_EMP, COD_CAI, NFCE_NUM, NFCE_SERIE, "
                               "NFCE_AMBIENTE, INUTILIZADA, STATUS_FISCAL) VALUES (%1, %2, 1, 1, %3, 1, 'H', 'N', 0)")
                    .arg(codigo)
                    .arg(data)
                    .arg(numero));
    }
    QList<int> Listadas() const
    {
        QList<int> r;
        for (int i = 0; i < frmGerenciarNFCe->Lista()->rowCount(); ++i)
            r << frmGerenciarNFCe->Lista()->value(i, QStringLiteral("COD_VEN")).asInteger();
        return r;
    }
};

} // namespace

TEST_F(GerenciarNoPrograma, AvisoEMenuAbremATelaComoAbaDaJanela)
{
    Receita(9401, 401, QStringLiteral("CURRENT_DATE"));
    Receita(9402, 402, QStringLiteral("DATEADD(-30 DAY TO CURRENT_DATE)"));
    TFrmPadraoVidODo *j = IniciaAdmin();
    ASSERT_NE(j, nullptr) << Mensagens();
    ASSERT_TRUE(j->btnNfceNaoAutorizadas->isVisible()) << Mensagens();
    EXPECT_EQ(j->btnNfceNaoAutorizadas->text(), QString::fromUtf8("NFC-e não autorizados [2] "));

    // The warning: every date.
    QTest::mouseClick(j->btnNfceNaoAutorizadas, Qt::LeftButton);
    ASSERT_TRUE(frmGerenciarNFCe) << Mensagens();
    ASSERT_EQ(j->MenuMdi2->subWindowList().size(), 1);
    EXPECT_EQ(j->MenuMdi2->subWindowList().first()->widget(), frmGerenciarNFCe.data());
    EXPECT_TRUE(frmGerenciarNFCe->chkNFCeTodasAsDatas->isChecked());
    EXPECT_EQ(Listadas(), (QList<int>{9402, 9401}));
    EXPECT_FALSE(j->btnNfceNaoAutorizadas->isVisible());

    // The menu finds the same screen.
    QPointer<TfrmGerenciarNFCe> primeira = frmGerenciarNFCe;
    j->GerenciarNFCe1->trigger();
    EXPECT_EQ(frmGerenciarNFCe.data(), primeira.data());
    EXPECT_EQ(j->MenuMdi2->subWindowList().size(), 1);

    // Closed with Esc, it is gone; the warning may come back.
    QTest::keyClick(frmGerenciarNFCe->DBGridCF, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmGerenciarNFCe);
    EXPECT_TRUE(j->MenuMdi2->subWindowList().isEmpty());
    EXPECT_EQ(j->btnNfceNaoAutorizadasTag, 0);

    // From the menu it opens on yesterday and today.
    j->GerenciarNFCe1->trigger();
    ASSERT_TRUE(frmGerenciarNFCe) << Mensagens();
    EXPECT_FALSE(frmGerenciarNFCe->chkNFCeTodasAsDatas->isChecked());
    EXPECT_EQ(Listadas(), QList<int>{9401});
    EXPECT_EQ(frmGerenciarNFCe->lblTitulo->text(), "Gerenciar NFC-e");
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).isEmpty()) << Mensagens();
}
