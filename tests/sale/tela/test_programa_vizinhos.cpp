// What the sale screen reaches through the program's own start-up: the
// price-table choice before the first item, the sale's code on management
// texts, and every screen of other areas it opens wired to the real one.
#include "core/data/ImpressaoGerencial.h"
#include "core/data/Impressora.h"
#include "core/data/LeitorDigital.h"
#include "core/data/Modulos.h"
#include "core/routines/Telas.h"
#include "platform/print/Printers.h"
#include "sale/data/UECF.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/UFechaVenda.h"
#include "sale/screens/UTotalProdutos.h"
#include "sale/screens/UVendasCaixa.h"
#include "sale/screens/VizinhosVenda.h"
#include "tests/restaurant/apoio_telas.h"
#include "tests/support/ProgramaFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <typeinfo>

namespace {

// Starts the whole program through ProgramaFixture and checks what the sale screen reaches from
// there. Two cases hand the main window to NaVenda, which sells one code and lends the open screen
// to a callback; the last one opens no sale and asks what the start-up registered. The screens
// block their caller while open, so a watcher given to QuandoAparecer has to be in place before
// the click or key that opens the screen. Results come back through globals such as iCodVendaAtual
// and iCodFormaPagamentoVenda, and through flags set in the callbacks.
class ProgramaVizinhos : public ProgramaFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the INSERT needs its database. The row opens
        // register 1 for user 2, dated now, before the case starts the program.
        ProgramaFixture::SetUp();
        Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, HORA_ABRE) "
                               "VALUES (41, 1, 1, 2, CURRENT_DATE, CURRENT_TIME)"));
    }
    void TearDown() override
    {
        // The output handler may hold references to locals of the case, which are gone by now, so
        // it is removed before the base tears the rest down.
        DefineSaidaDocumento({});
        DescartaPassosPendentes();
        ProgramaFixture::TearDown();
    }

    // From the main window's sale button: `codigo` typed and entered, then
    // `comVenda` with the sale open on the screen; the screen is then left.
    void NaVenda(TFrmPadraoVidODo *janela, const QString &codigo, const std::function<void(TFrmVendasCaixa *)> &comVenda)
    {
        // Set inside the callback and checked after the click. Without it a sale screen that never
        // appeared would skip every check in comVenda and the case could still pass.
        bool rodou = false;
        QuandoAparecer([] { return FrmVendasCaixa.data(); }, [&](QWidget *) {
            // A QPointer turns null when the screen is destroyed, which typing or comVenda may
            // cause. That is why t is tested again before each later use.
            QPointer<TFrmVendasCaixa> t = FrmVendasCaixa.data();
            rodou = true;
            t->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(t));
            t->edtCodBarra->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(t->edtCodBarra, codigo);
            QTest::keyClick(t->edtCodBarra, Qt::Key_Return);
            // Waits up to 5 seconds for both a sale code and a total above zero, so comVenda finds
            // an item already counted. On a timeout the failure is recorded, but comVenda still
            // runs if the screen exists.
            EXPECT_TRUE(QTest::qWaitFor([] { return iCodVendaAtual > 0 && cTotalVenda > Currency(); }, 5000))
                << Mensagens();
            if (t)
                comVenda(t);
            // Closing the screen lets the click below return. A screen that comVenda has already
            // closed is left alone.
            if (t && t->isVisible())
                t->done(QDialog::Rejected);
        });
        janela->btnEcf->click();
        EXPECT_TRUE(rodou);
    }
};

// Turns a rendered document into searchable text by way of a PDF and the external pdftotext.
// simplified() reduces the padding and line breaks of -layout to single spaces, so callers can
// search for phrases spaced normally. A failed export, or a pdftotext that does not start, gives
// an empty string, and the callers' contains() checks then fail.
QString TextoPdf(const pdv::print::RenderedDocument &d, const QString &pdf)
{
    if (!pdv::print::exportPdf(d, pdf))
        return QString();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

} // namespace

// PARAMETROS.INICIAR_VENDAS_FORMA_PAGAMENTO = 'S': the first item opens the
// price-table choice; the form chosen by keyboard is the one the closing
// puts the sale's value on.
TEST_F(ProgramaVizinhos, OPrimeiroItemAbreAEscolhaDaFormaDePagamento)
{
    Executa(QStringLiteral("UPDATE PARAMETROS SET INICIAR_VENDAS_FORMA_PAGAMENTO = 'S'"));
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    bool escolheu = false, fechamento = false;
    // Installed before NaVenda because the choice opens while the first item is being entered. The
    // cast gives null for any other modal window, the sale screen included, so the watcher waits
    // for this type.
    QuandoAparecer([] { return qobject_cast<TFrmFormasPagamento *>(QApplication::activeModalWidget()); },
                   [&](QWidget *w) {
                       auto *d = static_cast<TFrmFormasPagamento *>(w);
                       escolheu = true;
                       // The list takes the keys: Down to CARTAO DEBITO, Enter.
                       ASSERT_EQ(d->focusWidget(), static_cast<QWidget *>(d->DBGrid1));
                       QTest::keyClick(d->focusWidget(), Qt::Key_Down);
                       QTest::keyClick(d->focusWidget(), Qt::Key_Return);
                   });
    NaVenda(janela, QStringLiteral("7891234000071"), [&](TFrmVendasCaixa *t) {
        EXPECT_TRUE(escolheu);
        // One Down from the first row lands on form 2. The closing below must put the value on
        // that same code.
        EXPECT_EQ(iCodFormaPagamentoVenda, 2);
        QuandoAparecer([] { return FrmFechaVenda.data(); }, [&](QWidget *) {
            TFrmFechaVenda *f = FrmFechaVenda.data();
            fechamento = true;
            QStringList valores;
            // Keeps just the forms holding a value, written as code=value. One item of 24,90 must
            // give exactly "2=24.9000", with Currency's four decimals; a value split over two
            // forms would add a second entry.
            for (const FormaFechamento &forma : f->CDSFormas)
                if (forma.VALOR > Currency())
                    valores << QString::number(forma.CODIGO) + QLatin1Char('=') + forma.VALOR.toPlainString();
            EXPECT_EQ(valores, QStringList{QStringLiteral("2=24.9000")});
            // Leaving the closing unpaid lets the F5 key press return, and NaVenda can then close
            // the sale.
            static_cast<QDialog *>(f)->reject();
        });
        QTest::keyClick(t->edtCodBarra, Qt::Key_F5);
    });
    EXPECT_TRUE(fechamento);
    EXPECT_EQ(ChamadasVizinhosVenda().chamadas, QStringList());
}

// Management texts printed while a sale is on the screen name that sale.
TEST_F(ProgramaVizinhos, TextoGerencialTrazOCodigoDaVenda)
{
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    QString impresso;
    DefineSaidaDocumento([&](const pdv::print::RenderedDocument &d, const SaidaImpressao &) {
        impresso = TextoPdf(d, home.filePath(QStringLiteral("gerencial.pdf")));
    });
    int venda = 0;
    NaVenda(janela, QStringLiteral("7891234000071"), [&](TFrmVendasCaixa *) {
        // Copied while the sale is open, because the global follows the sale on the screen and
        // NaVenda leaves that screen next.
        venda = iCodVendaAtual;
        // Empties the text first, so that lines added earlier are not printed with this one.
        LimpaTextoGerencial();
        AdicionaLinhaGerencial(QStringLiteral("NOTA PROMISSORIA"));
        ImprimeTextoGerencial(QString(), 80);
    });
    ASSERT_GT(venda, 0);
    // The space after the number is part of the check: without it, sale 12 would also be found in
    // "Cod.: 123".
    EXPECT_TRUE(impresso.contains(QStringLiteral("Cod.: %1 ").arg(venda))) << impresso.toStdString();
    EXPECT_TRUE(impresso.contains(QStringLiteral("NOTA PROMISSORIA"))) << impresso.toStdString();
}

// After the start-up no screen the sale opens, no screen entry the program
// opens and no module is left on a stand-in.
TEST_F(ProgramaVizinhos, NadaFicaNoSubstituto)
{
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const VizinhosVenda &v = Vizinhos();
    // Each entry is reduced to whether it is set, and none is called. The list is kept by hand, so
    // an entry added to VizinhosVenda is not checked until it is named here.
    const QList<QPair<const char *, bool>> entradas = {
        {"ConsultaProduto", bool(v.ConsultaProduto)},
        {"AlteraPreco", bool(v.AlteraPreco)},
        {"ProdutoNaoCadastrado", bool(v.ProdutoNaoCadastrado)},
        {"EscolheTipoPreco", bool(v.EscolheTipoPreco)},
        {"EscolheFormaPagamento", bool(v.EscolheFormaPagamento)},
        {"InformacoesAdicionais", bool(v.InformacoesAdicionais)},
        {"ConsultaVendedor", bool(v.ConsultaVendedor)},
        {"SelecionaCliente", bool(v.SelecionaCliente)},
        {"SelecionaClienteRFID", bool(v.SelecionaClienteRFID)},
        {"ConsultaPreco", bool(v.ConsultaPreco)},
        {"CriaBotaoProduto", bool(v.CriaBotaoProduto)},
        {"IniciaVendaPopUp", bool(v.IniciaVendaPopUp)},
        {"ProgramaFidelidade", bool(v.ProgramaFidelidade)},
        {"FechaVenda", bool(v.FechaVenda)},
        {"SituacaoCliente", bool(v.SituacaoCliente)},
        {"TaxasMesa", bool(v.TaxasMesa)},
        {"LimpaTelaMesa", bool(v.LimpaTelaMesa)},
        {"EmitePedidoMesa", bool(v.EmitePedidoMesa)},
    };
    for (const auto &[nome, definida] : entradas)
        EXPECT_TRUE(definida) << nome;

    // Screens are asked for by registered name. EXPECT instead of ASSERT lets one run report every
    // missing name.
    for (const QString &nome :
         {Telas::AberturaCaixa, Telas::Fechamento, Telas::EntradaValores, Telas::ConsVendaCaixa, Telas::ContasRecRec,
          Telas::VendasCaixa, Telas::SelfService, Telas::Mesas, Telas::MesasAtendimento, Telas::ControleDeCozinha,
          Telas::TefDiscado, Telas::CadClienteSimplificado, Telas::CadProdutoSimplificado,
          Telas::AlteracaoDePrecoCodBarra, Telas::AtualizaPromocao, Telas::SendEmail, Telas::GerenciarNFCe,
          QStringLiteral("TFrmAlteraParcela"), QStringLiteral("TFrmConsAdmCartaoCredito"),
          QStringLiteral("TFrmConsBanco"), QStringLiteral("TFrmConsCli"), QStringLiteral("TFrmConsProdCodBarra"),
          QStringLiteral("TFrmConsTipoVenda"), QStringLiteral("TFrmConsMesasAbertas"), QStringLiteral("TFrmTransfMesa"),
          QStringLiteral("TfrmMesaInformeCliente"), QStringLiteral("TfrmMesasAtendimentoCapturaMesas"),
          QStringLiteral("TfrmObservacaoDaMesa")})
        EXPECT_TRUE(TelaDisponivel(nome)) << nome.toStdString();
    for (const QString &nome : {Telas::AtualizaTabelaIBPT, Telas::AbreAcessoRemoto, Telas::AplicaFormaEmissao})
        EXPECT_TRUE(RotinaDisponivel(nome)) << nome.toStdString();
    // The stand-ins of the modules all end in "Padrao".
    const auto substituto = [](const auto *modulo) {
        return !modulo || QString::fromLatin1(typeid(*modulo).name()).contains(QLatin1String("Padrao"));
    };
    EXPECT_FALSE(substituto(dmWhatsapp));
    EXPECT_FALSE(substituto(dmSms));
    EXPECT_FALSE(substituto(dmRelatorios));
    EXPECT_FALSE(substituto(DMBoletos));
    EXPECT_FALSE(substituto(FrmDadosCliente));
    EXPECT_FALSE(substituto(dmPortabilidade));
    EXPECT_FALSE(substituto(dmLeitorDigital));
    EXPECT_NE(LeitorDigitalAtual(), nullptr);
}
