// PIX through the program's own start-up: a sale closed from the sale
// screen with a PIX charge paid at the loopback provider, a charge an
// earlier run left open that was paid meanwhile, found at the next start,
// and a PIX paid in a closing the cashier then left (Esc), counted when the
// sale is closed again (F5), never charged a second time.
#include "apoio_pix.h"

#include "core/data/Impressora.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "pix/engine/VUZoPIXEndPoints.h"
#include "pix/psp/VUZoPSPComum.h"
#include "pix/psp/VUZoPSPInter.h"
#include "pix/screens/udmPix.h"
#include "tests/restaurant/apoio_telas.h"
#include "tests/support/ProgramaFixture.h"
#include "tests/support/TelaFechamento.h"

#include <QPlainTextEdit>

using namespace pix_teste;
using pdv::testpix::LoopbackPsp;

namespace {

class ProgramaPix : public ProgramaFixture {
protected:
    ProgramaPix() : psp(OpcoesInter()) {}
    void SetUp() override
    {
        ProgramaFixture::SetUp();
        GravaFormaPix(*base, 4);
        ApontaInterPara(psp);
        // The cashier's register period of today.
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

TEST_F(ProgramaPix, ASaleClosedFromTheSaleScreenWithAPaidPixCharge)
{
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    DefineSaidaDocumento([](const pdv::print::RenderedDocument &, const SaidaImpressao &) {});
    QString txid, e2e, codigo;
    bool pixVisto = false;
    const int venda = VendeEFecha(
        janela, QStringLiteral("2*7891234000071"),
        [&](TFrmFechaVenda *f) {
            ValorNaFormaFechamento(f, 1, QStringLiteral("0"));
            ValorNaFormaFechamento(f, 4, QStringLiteral("49,80"));
            // The charge screen: the customer pays what it shows.
            QTimer::singleShot(0, [&] {
                if (!QTest::qWaitFor([] { return frmPixRecebimento && frmPixRecebimento->FluxoDadosStatusCobranca == stcATIVA; },
                                     15000))
                    return;
                pixVisto = true;
                txid = frmPixRecebimento->sFluxoDadosTxID;
                codigo = frmPixRecebimento->mmResultPix->toPlainText();
                e2e = psp.pagar(txid);
            });
        },
        [this] { return Mensagens(); });
    ASSERT_TRUE(pixVisto) << Mensagens();
    ASSERT_GT(venda, 0);
    ASSERT_FALSE(e2e.isEmpty());
    // The sale's PIX form carries the charge it was paid with.
    EXPECT_EQ(Valor(QStringLiteral("SELECT LIST(COD_FORMA || '=' || VALOR, ' ') FROM VENDAS_FORMAS_PAGAMENTO WHERE "
                                   "COD_VENDA = %1 AND VALOR > 0").arg(venda)).toString(),
              "4=49.80");
    EXPECT_EQ(Valor(QStringLiteral("SELECT PIX_ID_TRANSACAO || '|' || PIX_ID_E2E || '|' || PIX_VALOR_RECEBIDO FROM "
                                   "VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = %1 AND COD_FORMA = 4").arg(venda)).toString(),
              txid + QLatin1Char('|') + e2e + QStringLiteral("|49.80"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT PIX_QRCODE FROM VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = %1 AND COD_FORMA = 4")
                        .arg(venda)).toString(),
              codigo);
    // Table PIX: the charge and its payment, of this sale.
    EXPECT_EQ(Valor(QStringLiteral("SELECT LIST(CONFIRMADO || ' ' || PIX_VALOR_RECEBIDO, ', ') FROM (SELECT * FROM PIX "
                                   "WHERE COD_VEN = %1 ORDER BY ORDEM)").arg(venda)).toString(),
              "N 0.00, S 49.80");
    EXPECT_EQ(psp.quantidadeCobrancas(), 1);
}

TEST_F(ProgramaPix, AChargeLeftOpenByAnEarlierRunAndPaidMeanwhileIsRecordedAtTheStart)
{
    // What a run stopped with its charge on the screen leaves: the charge at
    // the provider and its creation row.
    const auto &certs = pdv::testnet::TestCertificates::get();
    TVUZoPixCD cd;
    cd.Recebedor().setNome(QStringLiteral("Loja"));
    cd.Recebedor().setCidade(QStringLiteral("Goiania"));
    TVUZoPSPInter inter;
    EnderecosDoPSP(&inter)->DefinirTodos(psp.urlHost());
    inter.setClientID(QStringLiteral("cliente-loopback"));
    inter.setClientSecret(QStringLiteral("segredo-loopback"));
    inter.setArquivoChavePrivada(certs.clientKey);
    inter.setArquivoCertificado(certs.clientCert);
    inter.Http().Settings().caFile = certs.caCert;
    inter.Http().Settings().useSystemCAs = false;
    inter.setChavePIX(kChave);
    cd.setPSP(&inter);
    inter.epCob().CobSolicitada().setchave(kChave);
    inter.epCob().CobSolicitada().valor().setoriginal(*Currency::parse(QStringLiteral("15.00")));
    ASSERT_TRUE(inter.epCob().CriarCobrancaImediata()) << inter.epCob().Problema().AsJSON().toStdString();
    const QString txid = inter.epCob().CobGerada().txId();
    Executa(QStringLiteral("INSERT INTO PIX (COD_VEN, COD_FORMA, COD_USU, COMPUTADOR, PIX_ID_TRANSACAO, PIX_VALOR, "
                           "PIX_VALOR_RECEBIDO, CONFIRMADO) VALUES (77, 4, 2, '%1', '%2', 15, 0, 'N')")
                .arg(RetornaNomeComputador(), txid));
    const QString e2e = psp.pagar(txid);

    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_EQ(Valor(QStringLiteral("SELECT LIST(CONFIRMADO || ' ' || PIX_VALOR_RECEBIDO || ' ' || ENCERRADA || ' ' || "
                                   "COALESCE(PIX_ID_E2E, ''), ', ') FROM (SELECT * FROM PIX ORDER BY ORDEM)")).toString(),
              "N 0.00 S , S 15.00 N " + e2e);
    const QString avisos = prompt.textos(PromptKind::Atencao).join(QLatin1Char('|'));
    EXPECT_TRUE(avisos.contains(QStringLiteral("Pix recebido depois que a cobrança foi fechada.\rVenda 77\r"
                                               "Valor recebido R$ 15,00\rTxID: ") + txid))
        << Mensagens();
    // Paid: nothing was removed.
    EXPECT_EQ(psp.statusCobranca(txid), "CONCLUIDA");
}

TEST_F(ProgramaPix, PixPagoNumFechamentoDeixadoEContadoNoSeguinte)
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
