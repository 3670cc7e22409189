// The closing reached through the program's own start-up: the modules and
// hooks main() installs, a sale recorded through the sale records, closed
// from the keyboard, its receipt printed.
#include "core/data/Impressora.h"
#include "platform/print/Printers.h"
#include "sale/data/EmissaoNFCe.h"
#include "sale/data/UECF.h"
#include "sale/screens/UFechaVenda.h"
#include "tests/support/ProgramaFixture.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

class FechamentoPrograma : public ProgramaFixture {
protected:
    void TearDown() override
    {
        DefineSaidaDocumento({});
        ProgramaFixture::TearDown();
    }
};

Currency V(const char *t)
{
    return *Currency::parse(QString::fromLatin1(t));
}

TEST_F(FechamentoPrograma, VendaFechadaNoProgramaGravaEImprimeOComprovante)
{
    GravaIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"), QStringLiteral("ImprimeEcf"), QStringLiteral("S"));
    GravaIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"), QStringLiteral("ModeloImprime"), QStringLiteral("1"));
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    // The NFC-e emission asks for the receipt's customer through the dialog.
    EXPECT_TRUE(bool(PedeDadosCupom));

    QStringList impressos;
    DefineSaidaDocumento([&](const pdv::print::RenderedDocument &d, const SaidaImpressao &s) {
        const QString pdf = home.filePath(QStringLiteral("comprovante.pdf"));
        ASSERT_TRUE(pdv::print::exportPdf(d, pdf));
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        impressos << s.titulo + QLatin1Char('|') + QString::fromUtf8(p.readAllStandardOutput()).simplified();
    });

    iModeloDocumento = MODELO_NAO_FISCAL;
    const int venda = IniciaVenda(0, 0, 0, 1, 1, 1, 0, 0, QString());
    ASSERT_GT(venda, 0) << Mensagens();
    iCodVendaAtual = venda;
    GravaItemVenda(venda, 1, 1, 1, 0, 0, V("2"), V("24.9"), Currency(), QStringLiteral("$"), false, 0, 0, 0, 0, QString());
    GravaItemVenda(venda, 3, 2, 1, 0, 0, V("1"), V("4.99"), Currency(), QStringLiteral("$"), false, 0, 0, 0, 0, QString());

    VendaFechamento d;
    d.iCodVenda = venda;
    d.cValorVenda = V("54.79");
    d.iCodCliente = 1;
    d.iCodTipoVenda = 1;
    d.sTipoVenda = QStringLiteral("A VISTA");
    d.iModeloDocumento = MODELO_NAO_FISCAL;
    bool visto = false;
    QTimer::singleShot(0, [&] {
        TFrmFechaVenda *f = FrmFechaVenda.data();
        ASSERT_TRUE(f);
        visto = true;
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(f->DBGridFormas));
        // Cash 60,00: typed where the focus is, then confirmed.
        f->DBGridFormas->setCurrentCell(0, 1);
        for (QChar c : QStringLiteral("60"))
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(f->btnOK));
        EXPECT_EQ(f->pnlTroco->text(), "5,21");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    });
    EXPECT_TRUE(AbreFechamentoVenda(d, nullptr, janela)) << Mensagens();
    EXPECT_TRUE(visto);
    EXPECT_EQ(Valor(QStringLiteral("SELECT LIST(COD_FORMA || '=' || VALOR, ' ') FROM VENDAS_FORMAS_PAGAMENTO WHERE "
                                   "COD_VENDA = %1").arg(venda)).toString(),
              "1=60.00 9=5.21");
    EXPECT_EQ(Valor(QStringLiteral("SELECT TOTAL_VEN FROM VENDAS WHERE COD_VEN = %1").arg(venda)).toString(), "54.79");
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).contains(QStringLiteral("Troco\r5,21"))) << Mensagens();
    ASSERT_EQ(impressos.size(), 1) << Mensagens();
    EXPECT_TRUE(impressos[0].startsWith("COMPROVANTE DE VENDA|")) << impressos[0].toStdString();
    for (const char *esperado : {"COMPROVANTE DE VENDA", "ARROZ TIPO 1 5KG", "ACUCAR CRISTAL 1KG", "TOTAL 54,79",
                                 "DINHEIRO 60,00", "TROCO 5,21"})
        EXPECT_TRUE(impressos[0].contains(QString::fromLatin1(esperado))) << esperado << "\n" << impressos[0].toStdString();
}

} // namespace
