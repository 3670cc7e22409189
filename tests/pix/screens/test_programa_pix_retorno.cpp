// A PIX paid in a closing the cashier then left (Esc) is counted when the
// sale is closed again (F5), never charged a second time: through the
// program's own start-up, with the loopback provider.
#include "apoio_pix.h"

#include "core/Impressora.h"
#include "pix/screens/udmPix.h"
#include "tests/restaurant/apoio_telas.h"
#include "tests/support/ProgramaFixture.h"
#include "tests/support/TelaFechamento.h"

using namespace pix_teste;
using pdv::testpix::LoopbackPsp;

namespace {

class ProgramaPixRetorno : public ProgramaFixture {
protected:
    ProgramaPixRetorno() : psp(OpcoesInter()) {}
    void SetUp() override
    {
        ProgramaFixture::SetUp();
        GravaFormaPix(*base, 4);
        ApontaInterPara(psp);
        Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, HORA_ABRE) "
                               "VALUES (41, 1, 1, 2, CURRENT_DATE, CURRENT_TIME)"));
    }
    void TearDown() override
    {
        DefineSaidaDocumento({});
        DescartaPassosPendentes();
        ProgramaFixture::TearDown();
    }

    LoopbackPsp psp;
    TemposCurtos tempos;
};

QStringList ValoresDoFechamento(const TFrmFechaVenda *f)
{
    QStringList r;
    for (const FormaFechamento &forma : f->CDSFormas)
        if (forma.VALOR > Currency())
            r << QString::number(forma.CODIGO) + QLatin1Char('=') + forma.VALOR.toPlainString();
    return r;
}

// A key where the cashier's focus is (the screen itself when no control has it).
void Tecla(QWidget *tela, Qt::Key k)
{
    QWidget *w = QApplication::focusWidget();
    QTest::keyClick(w ? w : tela, k);
}

} // namespace

TEST_F(ProgramaPixRetorno, PixPagoNumFechamentoDeixadoEContadoNoSeguinte)
{
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    DefineSaidaDocumento([](const pdv::print::RenderedDocument &, const SaidaImpressao &) {});
    QString txid, e2e;
    int venda = 0, telasPix = 0;
    bool primeiro = false, segundo = false, cartaoDeixado = false;
    QStringList valoresSegundo, avisoSegundo;

    // Every PIX screen once its charge is on it: the first charge is paid,
    // any other is left (Esc). A watch of its own: the screen runs local
    // loops of its own while it talks to the provider.
    QPointer<TfrmPixRecebimento> visto;
    QTimer vigia;
    vigia.setInterval(20);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        TfrmPixRecebimento *p = frmPixRecebimento.data();
        if (!p || p == visto.data() || !p->isVisible() || p->FluxoDadosStatusCobranca != stcATIVA)
            return;
        visto = p;
        if (++telasPix == 1) {
            txid = p->sFluxoDadosTxID;
            e2e = psp.pagar(txid);
        } else {
            QTest::keyClick(p, Qt::Key_Escape);
        }
    });
    vigia.start();

    QuandoAparecer([] { return FrmVendasCaixa.data(); }, [&](QWidget *) {
        QPointer<TFrmVendasCaixa> t = FrmVendasCaixa.data();
        t->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(t));
        t->edtCodBarra->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(t->edtCodBarra, QStringLiteral("2*7891234000071"));
        QTest::keyClick(t->edtCodBarra, Qt::Key_Return);
        venda = iCodVendaAtual;

        // First closing: 20,00 by PIX (paid), the rest by card, whose
        // screen is left; the cashier then leaves the closing.
        QuandoAparecer([] { return FrmFechaVenda.data(); }, [&](QWidget *) {
            QPointer<TFrmFechaVenda> f = FrmFechaVenda.data();
            primeiro = true;
            ValorNaFormaFechamento(f, 1, QStringLiteral("0"));
            ValorNaFormaFechamento(f, 4, QStringLiteral("20"));
            ValorNaFormaFechamento(f, 2, QStringLiteral("29,80"));
            QuandoAparecer(
                [] {
                    QWidget *m = QApplication::activeModalWidget();
                    return m && m != FrmFechaVenda.data() && !qobject_cast<TfrmPixRecebimento *>(m) ? m : nullptr;
                },
                [&](QWidget *w) {
                    cartaoDeixado = true;
                    QTest::keyClick(w, Qt::Key_Escape);
                    if (w->isVisible())
                        static_cast<QDialog *>(w)->reject();
                });
            Tecla(f, Qt::Key_PageDown);
            ASSERT_TRUE(f && f->isVisible()) << Mensagens();
            Tecla(f, Qt::Key_Escape);
            if (f && f->isVisible()) {
                ADD_FAILURE() << "Esc não deixou o fechamento";
                static_cast<QDialog *>(f.data())->reject();
            }
        });
        QTest::keyClick(t->edtCodBarra, Qt::Key_F5);
        ASSERT_TRUE(t && t->isVisible());

        // Second closing: the PIX received is on its form already.
        QuandoAparecer([] { return FrmFechaVenda.data(); }, [&](QWidget *) {
            QPointer<TFrmFechaVenda> f = FrmFechaVenda.data();
            segundo = true;
            valoresSegundo = ValoresDoFechamento(f);
            // All by PIX: the same sale is not charged again.
            prompt.limpa();
            ValorNaFormaFechamento(f, 1, QStringLiteral("0"));
            ValorNaFormaFechamento(f, 4, QStringLiteral("49,80"));
            Tecla(f, Qt::Key_PageDown);
            avisoSegundo = prompt.textos(PromptKind::Atencao);
            ASSERT_TRUE(f && f->isVisible()) << Mensagens();
            // The PIX received and the rest in cash.
            ValorNaFormaFechamento(f, 4, QStringLiteral("20"));
            ValorNaFormaFechamento(f, 2, QStringLiteral("0"));
            ValorNaFormaFechamento(f, 1, QStringLiteral("29,80"));
            Tecla(f, Qt::Key_PageDown);
            if (f && f->isVisible()) {
                ADD_FAILURE() << "o fechamento não fechou: " << Mensagens();
                static_cast<QDialog *>(f.data())->reject();
            }
        });
        QTest::keyClick(t->edtCodBarra, Qt::Key_F5);
        if (t && t->isVisible())
            t->done(QDialog::Rejected);
    });
    janela->btnEcf->click();

    ASSERT_TRUE(primeiro && segundo) << Mensagens();
    EXPECT_TRUE(cartaoDeixado);
    ASSERT_GT(venda, 0);
    ASSERT_FALSE(e2e.isEmpty()) << Mensagens();
    EXPECT_EQ(valoresSegundo, QStringList({QStringLiteral("1=29.8000"), QStringLiteral("4=20.0000")}));
    EXPECT_EQ(avisoSegundo, QStringList{QString::fromUtf8("Pix já recebido nesta venda: R$ 20,00\rInforme esse valor "
                                                          "na forma PIX e o restante nas outras formas.")});
    // One charge, one PIX screen, and the sale carries it.
    EXPECT_EQ(psp.quantidadeCobrancas(), 1);
    EXPECT_EQ(telasPix, 1);
    EXPECT_EQ(Valor(QStringLiteral("SELECT LIST(COD_FORMA || '=' || VALOR, ' ') FROM (SELECT * FROM "
                                   "VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = %1 AND VALOR > 0 ORDER BY COD_FORMA)")
                        .arg(venda))
                  .toString(),
              "1=29.80 4=20.00");
    EXPECT_EQ(Valor(QStringLiteral("SELECT PIX_ID_TRANSACAO || '|' || PIX_ID_E2E || '|' || PIX_VALOR_RECEBIDO FROM "
                                   "VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = %1 AND COD_FORMA = 4")
                        .arg(venda))
                  .toString(),
              txid + QLatin1Char('|') + e2e + QStringLiteral("|20.00"));
}
