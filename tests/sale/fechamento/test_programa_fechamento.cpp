// The closing reached through the program's own start-up: the modules and
// hooks main() installs, a sale recorded through the sale records, closed
// from the keyboard, its receipt printed.
#include "core/data/Impressora.h"
#include "platform/print/Printers.h"
#include "sale/data/EmissaoNFCe.h"
#include "sale/data/UECF.h"
#include "sale/screens/UDadosCupom.h"
#include "sale/screens/UFechaVenda.h"
#include "tests/support/ProgramaFixture.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

Currency V(const char *t)
{
    return *Currency::parse(QString::fromLatin1(t));
}

class FechamentoPrograma : public ProgramaFixture {
protected:
    void TearDown() override
    {
        DefineSaidaDocumento({});
        ProgramaFixture::TearDown();
    }

    struct Item {
        int produto;
        const char *quantidade, *preco;
    };
    // A non-fiscal cash sale of customer 1 recorded with its items, as the
    // sale screen hands it to the closing at F5 (0 when it could not start).
    VendaFechamento VendaNaoFiscal(const QList<Item> &itens, const char *valor)
    {
        VendaFechamento d;
        iModeloDocumento = MODELO_NAO_FISCAL;
        d.iCodVenda = iCodVendaAtual = IniciaVenda(0, 0, 0, 1, 1, 1, 0, 0, QString());
        int ordem = 0;
        for (const Item &i : itens)
            GravaItemVenda(d.iCodVenda, i.produto, ++ordem, 1, 0, 0, V(i.quantidade), V(i.preco), Currency(),
                           QStringLiteral("$"), false, 0, 0, 0, 0, QString());
        d.cValorVenda = V(valor);
        d.iCodCliente = 1;
        d.iCodTipoVenda = 1;
        d.sTipoVenda = QStringLiteral("A VISTA");
        d.iModeloDocumento = MODELO_NAO_FISCAL;
        return d;
    }
};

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

    const VendaFechamento d = VendaNaoFiscal({{1, "2", "24.9"}, {3, "1", "4.99"}}, "54.79");
    const int venda = d.iCodVenda;
    ASSERT_GT(venda, 0) << Mensagens();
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

// Runs `fazer` on the modal window of type T once it is up.
template <typename T>
void QuandoAparecer(std::function<void(T *)> fazer)
{
    auto *vigia = new QTimer;
    vigia->setInterval(10);
    QObject::connect(vigia, &QTimer::timeout, [vigia, fazer] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget()); w && w->isVisible()) {
            vigia->stop();
            vigia->deleteLater();
            fazer(w);
        }
    });
    vigia->start();
}

// At the closing of a 712,57 sale the cashier opens "Dados do Cliente" and
// types a CPF just as its countdown closes it: the digits reach no field.
// Typed into the cash amount on purpose, they leave a change no drawer holds,
// which is asked about before the sale closes. Ctrl+Enter filling the rest
// leaves no change shown beside nothing to pay.
TEST_F(FechamentoPrograma, CpfDigitadoAoFecharDoDialogoNaoViraDinheiroETrocoAltoPergunta)
{
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    // The sale receipt goes nowhere (no preview to close).
    DefineSaidaDocumento([](const pdv::print::RenderedDocument &, const SaidaImpressao &) {});
    const VendaFechamento d = VendaNaoFiscal({{1, "1", "712.57"}}, "712.57");
    const int venda = d.iCodVenda;
    ASSERT_GT(venda, 0) << Mensagens();

    const auto tecla = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
        QApplication::processEvents();
    };
    const auto digita = [&](const QString &texto) {
        for (QChar c : texto)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    };
    bool visto = false, dialogo = false;
    QTimer::singleShot(0, [&] {
        QPointer<TFrmFechaVenda> f = FrmFechaVenda.data();
        ASSERT_TRUE(f);
        visto = true;
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(f->DBGridFormas));
        const auto paineis = [&] { return (f->pnlTroco->text() + QLatin1Char('|') + f->pnlFaltaPagar->text()).toStdString(); };

        QuandoAparecer<TfrmDadosCupom>([&, f](TfrmDadosCupom *dc) {
            dialogo = true;
            EXPECT_EQ(dc->windowTitle(), "Informe NOME-CPF no Cupom");
            for (int i = 0; i < 5; ++i)
                dc->Timer1Timer();
            EXPECT_EQ(dc->lblMensagem->text(), "Será Finalizado em [0] segundos");
            dc->Timer1Timer();
        });
        tecla(Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(dialogo && !QApplication::activeModalWidget()->inherits("TfrmDadosCupom"), 5000);
        // The CPF's keys come as the window goes: the keyboard is back on the cash amount.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget *>(f->DBGridFormas), 500);
        EXPECT_EQ(f->DBGridFormas->currentRow(), 0);
        digita(QStringLiteral("12345678900"));
        tecla(Qt::Key_Return);
        EXPECT_EQ(f->CDSFormas[0].VALOR, V("712.57"));
        EXPECT_EQ(f->DBGridFormas->item(0, 1)->text(), "712,57");
        EXPECT_EQ(paineis(), "0,00|0,00");

        // The keyboard quiet, the cashier types the CPF into the cash amount.
        QTest::qWait(1200);
        f->DBGridFormas->setFocus();
        f->DBGridFormas->setCurrentCell(0, 1);
        digita(QStringLiteral("12345678900"));
        tecla(Qt::Key_Return);
        EXPECT_EQ(paineis(), "12345678187,43|0,00");
        prompt.respondeNao();
        f->DBGridFormas->setFocus();
        tecla(Qt::Key_PageDown);
        ASSERT_TRUE(f && f->isVisible()) << Mensagens();
        EXPECT_EQ(f->DBGridFormas->currentRow(), 0);
        EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(f->DBGridFormas));

        // 618,00 in cash, then Ctrl+Enter puts the rest on the debit card.
        f->DBGridFormas->setCurrentCell(0, 1);
        digita(QStringLiteral("618"));
        tecla(Qt::Key_Return);
        EXPECT_EQ(paineis(), "0,00|94,57");
        f->DBGridFormas->setFocus();
        QApplication::processEvents();
        f->DBGridFormas->setCurrentCell(1, 1);
        ASSERT_EQ(f->CDSFormas[1].DESCRICAO, "CARTAO DEBITO");
        tecla(Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(f->CDSFormas[1].VALOR, V("94.57"));
        EXPECT_EQ(paineis(), "0,00|0,00");

        // Paid in cash after all: 800,00, change 87,43, no question.
        digita(QStringLiteral("0"));
        tecla(Qt::Key_Down);
        f->DBGridFormas->setCurrentCell(0, 1);
        digita(QStringLiteral("800"));
        tecla(Qt::Key_PageDown);
    });
    EXPECT_TRUE(AbreFechamentoVenda(d, nullptr, janela)) << Mensagens();
    EXPECT_TRUE(visto);
    EXPECT_TRUE(dialogo);
    QStringList perguntas;
    for (const QString &p : prompt.textos(PromptKind::Pergunta))
        if (p.startsWith(QLatin1String("Troco de")))
            perguntas << p;
    EXPECT_EQ(perguntas, QStringList{"Troco de R$ 12.345.678.187,43\rRecebido em dinheiro: R$ 12.345.678.900,00 para uma "
                                     "venda de R$ 712,57\r\rO valor recebido em dinheiro está correto?"});
    EXPECT_EQ(Valor(QStringLiteral("SELECT LIST(COD_FORMA || '=' || VALOR, ' ') FROM VENDAS_FORMAS_PAGAMENTO WHERE "
                                   "COD_VENDA = %1").arg(venda)).toString(),
              "1=800.00 9=87.43");
}

} // namespace
