// PIX through the program's own start-up: a sale closed from the sale
// screen with a PIX charge paid at the loopback provider, a charge an
// earlier run left open that was paid meanwhile, found at the next start,
// a PIX paid in a closing the cashier then left (Esc), counted when the
// sale is closed again (F5), never charged a second time; a charge whose
// removal the provider refused, queried before the sale takes cash (its
// payment counted as the PIX; still payable, the sale held until the
// cashier decides, and a later payment given back at the next start); a
// charge removed as its screen closes, said with a countdown that Esc ends;
// and what each start says of a payment that came late, with the next step.
#include "apoio_pix.h"

#include "app/Programa.h"
#include "cash_receivables/screens/ConsultasReceber.h"
#include "cash_receivables/screens/UDadosAdm.h"
#include "core/data/Impressora.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "core/screens/FrmStatus.h"
#include "pix/engine/VUZoPIXEndPoints.h"
#include "pix/psp/VUZoPSPComum.h"
#include "pix/psp/VUZoPSPInter.h"
#include "pix/screens/udmPix.h"
#include "tests/restaurant/apoio_telas.h"
#include "platform/ui/Teclado.h"
#include "tests/support/ProgramaFixture.h"
#include "tests/support/TeclaDoSistema.h"
#include "tests/support/TelaFechamento.h"

#include <QPlainTextEdit>
#include <QThread>
#include <QTimer>

using namespace pix_teste;
using pdv::testnet::CannedResponse;
using pdv::testnet::RecordedRequest;
using pdv::testpix::LoopbackPsp;
using pdv::testpix::respostaProblema;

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

    // The next start of the program on this station: the run ends as
    // main() ends it and begins again (same data folder and database; the
    // provider keeps its charges).
    void ProximaPartida()
    {
        FinalizaPrograma();
        DesinstalaPrograma();
        ReiniciaGlobais();
        InstalaPrograma();
        prompt.limpa();
        psp.limparRequisicoes();
    }
    // A charge made at the provider outside this run (its creation row is
    // the test's to write).
    QString CobrancaDeFora(const char *valor)
    {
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
        inter.epCob().CobSolicitada().valor().setoriginal(*Currency::parse(QString::fromLatin1(valor)));
        EXPECT_TRUE(inter.epCob().CriarCobrancaImediata()) << inter.epCob().Problema().AsJSON().toStdString();
        return inter.epCob().CobGerada().txId();
    }
    // Table PIX of a sale: kind, amount received and ENCERRADA of each row.
    QString LinhasPix(int venda)
    {
        return Valor(QStringLiteral("SELECT LIST(CONFIRMADO || ' ' || PIX_VALOR_RECEBIDO || ' ' || ENCERRADA, ', ') FROM "
                                    "(SELECT * FROM PIX WHERE COD_VEN = %1 ORDER BY ORDEM)")
                         .arg(venda))
            .toString();
    }
    QString FormasDaVenda(int venda)
    {
        return Valor(QStringLiteral("SELECT LIST(COD_FORMA || '=' || VALOR, ' ') FROM (SELECT * FROM "
                                    "VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = %1 AND VALOR > 0 ORDER BY COD_FORMA)")
                         .arg(venda))
            .toString();
    }
    // On the closing: the sale by PIX, PageDown; on the charge screen the
    // provider will refuse `remocoes` removals and the cashier leaves it
    // (Esc). True when the closing is back with the keys.
    bool PixDeixadoComRemocaoRecusada(const QPointer<TFrmFechaVenda> &f, QString &txid, int remocoes);
    QList<RecordedRequest> Pedidos(const QByteArray &metodo, const QString &inicio)
    {
        QList<RecordedRequest> r;
        for (const RecordedRequest &q : psp.requisicoesApi())
            if (q.method == metodo && QString::fromUtf8(q.path).startsWith(inicio))
                r << q;
        return r;
    }

    LoopbackPsp psp;
    TemposCurtos tempos;
};

// What the charge screen says when the provider keeps its charge.
QString AvisoCobrancaAberta(const QString &txid)
{
    return QString::fromUtf8("A cobrança Pix não pôde ser cancelada no provedor: o QR Code ainda pode ser pago pelo "
                             "cliente.\rValor R$ 49,80 - TxID: ") +
           txid +
           QString::fromUtf8("\rAntes de esta venda receber outro pagamento, a cobrança será consultada de novo: se o "
                             "cliente pagar, o Pix entra como pagamento da venda.");
}

// On the charge screen once its charge is on it: the provider will refuse
// `remocoes` removals, and the cashier leaves the screen (Esc).
// Back on the closing after a confirmation that must have left it open:
// the window the cashier types into again. A closing that closed is a
// failure; the keys that follow then go to the sale screen.
bool DeVoltaAoFechamento(const QPointer<TFrmFechaVenda> &f, const std::string &mensagens)
{
    if (!f || !f->isVisible()) {
        ADD_FAILURE() << "o fechamento não ficou aberto: " << mensagens;
        if (FrmVendasCaixa) {
            FrmVendasCaixa->activateWindow();
            (void)QTest::qWaitForWindowActive(FrmVendasCaixa);
            FrmVendasCaixa->edtCodBarra->setFocus(Qt::OtherFocusReason);
        }
        return false;
    }
    f->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(f));
    return true;
}

void DeixaCobrancaComRemocaoRecusada(LoopbackPsp &psp, QString &txid, int remocoes)
{
    QuandoAparecer(
        [] {
            TfrmPixRecebimento *p = frmPixRecebimento.data();
            return p && p->FluxoDadosStatusCobranca == stcATIVA ? p : nullptr;
        },
        [&psp, &txid, remocoes](QWidget *w) {
            txid = frmPixRecebimento->sFluxoDadosTxID;
            psp.responder("PATCH", QStringLiteral("/cob"),
                          respostaProblema(500, QStringLiteral("Erro interno"), QStringLiteral("Tente mais tarde")),
                          remocoes);
            QTest::keyClick(w, Qt::Key_Escape);
        });
}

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

bool ProgramaPix::PixDeixadoComRemocaoRecusada(const QPointer<TFrmFechaVenda> &f, QString &txid, int remocoes)
{
    ValorNaFormaFechamento(f, 1, QStringLiteral("0"));
    ValorNaFormaFechamento(f, 4, QStringLiteral("49,80"));
    DeixaCobrancaComRemocaoRecusada(psp, txid, remocoes);
    Tecla(f, Qt::Key_PageDown);
    return DeVoltaAoFechamento(f, Mensagens());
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
    const QString txid = CobrancaDeFora("15.00");
    ASSERT_FALSE(txid.isEmpty());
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
            // The card's screen opens its brand look-up at once: both are left.
            const auto cartao = [] {
                QWidget *m = QApplication::activeModalWidget();
                return m && m != FrmFechaVenda.data() && !qobject_cast<TfrmPixRecebimento *>(m) ? m : nullptr;
            };
            const auto deixa = [&](QWidget *w) {
                cartaoDeixado = true;
                QTest::keyClick(w, Qt::Key_Escape);
                if (w->isVisible())
                    static_cast<QDialog *>(w)->reject();
            };
            QuandoAparecer(cartao, [cartao, deixa](QWidget *w) {
                if (qobject_cast<TFrmConsAdmCartaoCredito *>(w))
                    QuandoAparecer([cartao] { return qobject_cast<TFrmDadosAdm *>(cartao()); }, deixa);
                deixa(w);
            });
            Tecla(f, Qt::Key_PageDown);
            ASSERT_TRUE(f && f->isVisible()) << Mensagens();
            // The PIX screen closed itself when paid: she sees it go first.
            ASSERT_TRUE(QTest::qWaitFor([] { return !pdv::ui::TeclasRetidas(); }, 5000));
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

// The provider refuses to remove the charge the cashier left (Esc): the
// screen says the code can still be paid. The customer pays it; the cashier
// takes the sale in cash. Before the cash is taken the charge is queried:
// its payment is counted on the PIX form, the cash taken off, and the sale
// closes with the PIX.
TEST_F(ProgramaPix, ACodeLeftPayableIsQueriedBeforeTheSaleTakesCashAndItsPaymentCounted)
{
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    DefineSaidaDocumento([](const pdv::print::RenderedDocument &, const SaidaImpressao &) {});
    QString txid, e2e;
    QStringList avisoRemocao, avisoConsulta, valoresDepois;
    int remocoes = 0;
    const int venda = VendeEFecha(
        janela, QStringLiteral("2*7891234000071"),
        [&](TFrmFechaVenda *fechamento) {
            QPointer<TFrmFechaVenda> f = fechamento;
            if (!PixDeixadoComRemocaoRecusada(f, txid, 1))
                return;
            avisoRemocao = prompt.textos(PromptKind::Atencao);
            remocoes = int(Pedidos("PATCH", QStringLiteral("/pix/v2/cob/")).size());
            prompt.limpa();

            // The customer pays the code; the cashier types the sale in cash.
            e2e = psp.pagar(txid);
            ValorNaFormaFechamento(f, 4, QStringLiteral("0"));
            ValorNaFormaFechamento(f, 1, QStringLiteral("49,80"));
            Tecla(f, Qt::Key_PageDown);
            if (!DeVoltaAoFechamento(f, Mensagens()))
                return;
            avisoConsulta = prompt.textos(PromptKind::Atencao);
            valoresDepois = ValoresDoFechamento(f);
            // The cashier confirms again (PageDown, below).
        },
        [this] { return Mensagens(); });
    ASSERT_GT(venda, 0);
    ASSERT_FALSE(txid.isEmpty()) << Mensagens();
    EXPECT_EQ(remocoes, 1);
    // Said once, by the charge screen, with what comes next.
    EXPECT_EQ(avisoRemocao, QStringList{AvisoCobrancaAberta(txid)});
    EXPECT_EQ(avisoConsulta,
              QStringList{QString::fromUtf8("Pix recebido nesta venda depois que a cobrança foi fechada.\r"
                                            "Valor recebido R$ 49,80 - TxID: ") +
                          txid +
                          QString::fromUtf8("\rO valor foi lançado na forma Pix: confira as formas de pagamento e "
                                            "confirme de novo.")});
    EXPECT_EQ(valoresDepois, QStringList{QStringLiteral("4=49.8000")});
    // The sale took the PIX, not cash; the charge and its payment are settled.
    EXPECT_EQ(FormasDaVenda(venda), "4=49.80");
    EXPECT_EQ(Valor(QStringLiteral("SELECT PIX_ID_TRANSACAO || '|' || PIX_ID_E2E || '|' || PIX_VALOR_RECEBIDO FROM "
                                   "VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = %1 AND COD_FORMA = 4")
                        .arg(venda))
                  .toString(),
              txid + QLatin1Char('|') + e2e + QStringLiteral("|49.80"));
    EXPECT_EQ(LinhasPix(venda), "N 0.00 S, S 49.80 N");
    EXPECT_EQ(psp.quantidadeCobrancas(), 1);
    EXPECT_EQ(psp.statusCobranca(txid), "CONCLUIDA");

    // Nothing is left for the next start.
    ProximaPartida();
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).isEmpty()) << Mensagens();
    EXPECT_TRUE(psp.requisicoesApi().isEmpty());
}

// On the closing the cashier leaves the PIX charge (Esc): the provider
// removes it, and the charge screen says so, with the seconds left before
// it goes. Esc ends that at once; back on the closing, the sale is taken in
// cash. Nothing is left payable.
TEST_F(ProgramaPix, ACodeRemovedOnLeavingIsSaidWithACountdownThatEscEnds)
{
    // Reached only if the Esc were lost.
    TemposPix().esperaFinalMs = 60000;
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    DefineSaidaDocumento([](const pdv::print::RenderedDocument &, const SaidaImpressao &) {});
    QString txid, naContagem, status;
    QElapsedTimer desdeOEsc;
    qint64 fechouEm = -1;
    QTimer olha;
    QObject::connect(&olha, &QTimer::timeout, [&] {
        TfrmPixRecebimento *p = frmPixRecebimento.data();
        if (!naContagem.isEmpty() || !p || !p->isVisible() ||
            !p->lblEspera->text().contains(QStringLiteral("A tela fecha em")))
            return;
        naContagem = p->lblEspera->text();
        status = p->pnFluxoStatus->text();
        pdv::test::EnsinaCarimbos(p);
        const qint64 agora = pdv::ui::AgoraMs();
        desdeOEsc.start();
        pdv::test::TeclaDoSistema(p, QEvent::KeyPress, Qt::Key_Escape, agora);
        pdv::test::TeclaDoSistema(p, QEvent::KeyRelease, Qt::Key_Escape, agora);
    });
    const int venda = VendeEFecha(
        janela, QStringLiteral("2*7891234000071"),
        [&](TFrmFechaVenda *fechamento) {
            QPointer<TFrmFechaVenda> f = fechamento;
            ValorNaFormaFechamento(f, 1, QStringLiteral("0"));
            ValorNaFormaFechamento(f, 4, QStringLiteral("49,80"));
            QuandoAparecer(
                [] {
                    TfrmPixRecebimento *p = frmPixRecebimento.data();
                    return p && p->FluxoDadosStatusCobranca == stcATIVA ? p : nullptr;
                },
                [&](QWidget *w) {
                    txid = frmPixRecebimento->sFluxoDadosTxID;
                    olha.start(20);
                    QTest::keyClick(w, Qt::Key_Escape);
                });
            Tecla(f, Qt::Key_PageDown);
            if (desdeOEsc.isValid())
                fechouEm = desdeOEsc.elapsed();
            olha.stop();
            if (!DeVoltaAoFechamento(f, Mensagens()))
                return;
            // The sale in cash (PageDown, below).
            ValorNaFormaFechamento(f, 4, QStringLiteral("0"));
            ValorNaFormaFechamento(f, 1, QStringLiteral("49,80"));
        },
        [this] { return Mensagens(); });
    ASSERT_GT(venda, 0);
    ASSERT_FALSE(txid.isEmpty()) << Mensagens();
    EXPECT_EQ(status, "PAGAMENTO CANCELADO");
    EXPECT_TRUE(naContagem.startsWith(QString::fromUtf8("A cobrança foi cancelada no provedor Pix: o QR Code não pode "
                                                        "mais ser pago.\nA tela fecha em ")))
        << naContagem.toStdString();
    EXPECT_TRUE(naContagem.endsWith(QStringLiteral(" s - Esc: fechar agora"))) << naContagem.toStdString();
    // Far below the countdown (a minute).
    EXPECT_GE(fechouEm, 0);
    EXPECT_LT(fechouEm, 30000);
    EXPECT_EQ(FormasDaVenda(venda), "1=49.80");
    EXPECT_EQ(psp.statusCobranca(txid), "REMOVIDA_PELO_USUARIO_RECEBEDOR");
    EXPECT_EQ(LinhasPix(venda), "N 0.00 S");
    // The closing's own word on it, once.
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QString::fromUtf8("Recebimento de Pix não efetuado")})
        << Mensagens();
}

// The provider keeps refusing the removal and nobody pays: the sale takes
// no other payment until the cashier decides. "No" (the customer is still
// paying) holds the closing; "Yes" takes the cash, and the payment that
// arrives afterwards is given back to its payer at the next start: once the
// provider accepts the refund, asked again at each start until then.
TEST_F(ProgramaPix, ACodeStillPayableHoldsTheSaleUntilTheCashierDecidesAndALaterPaymentIsGivenBack)
{
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    DefineSaidaDocumento([](const pdv::print::RenderedDocument &, const SaidaImpressao &) {});
    QString txid;
    QStringList perguntas;
    int remocoesAntes = 0, remocoesDepois = 0;
    QString formasRetida;
    const int venda = VendeEFecha(
        janela, QStringLiteral("2*7891234000071"),
        [&](TFrmFechaVenda *fechamento) {
            QPointer<TFrmFechaVenda> f = fechamento;
            if (!PixDeixadoComRemocaoRecusada(f, txid, 100))
                return;
            remocoesAntes = int(Pedidos("PATCH", QStringLiteral("/pix/v2/cob/")).size());

            // In cash: the charge is queried, its removal tried again, and
            // the cashier asked; "No" holds the sale.
            ValorNaFormaFechamento(f, 4, QStringLiteral("0"));
            ValorNaFormaFechamento(f, 1, QStringLiteral("49,80"));
            prompt.respondeNao();
            Tecla(f, Qt::Key_PageDown);
            if (!DeVoltaAoFechamento(f, Mensagens()))
                return;
            remocoesDepois = int(Pedidos("PATCH", QStringLiteral("/pix/v2/cob/")).size());
            formasRetida = FormasDaVenda(iCodVendaAtual);
            // Then "Yes" (the PageDown below).
            prompt.respondeSim();
        },
        [this] { return Mensagens(); });
    ASSERT_GT(venda, 0);
    ASSERT_FALSE(txid.isEmpty()) << Mensagens();
    perguntas = prompt.textos(PromptKind::Pergunta);
    const QString pergunta =
        QString::fromUtf8("A cobrança Pix desta venda continua aberta no provedor: o cliente ainda pode pagá-la.\r"
                          "Valor R$ 49,80 - TxID: ") +
        txid +
        QString::fromUtf8("\r\rSe o cliente está pagando, responda Não, aguarde o pagamento e confirme de novo: o Pix "
                          "pago entra como pagamento da venda.\rReceber esta venda de outra forma? Um Pix desta "
                          "cobrança que chegar depois será devolvido ao pagador.");
    EXPECT_EQ(perguntas, QStringList(2, pergunta));
    EXPECT_EQ(remocoesAntes, 1);
    EXPECT_EQ(remocoesDepois, 2);
    // Held: nothing of the sale was recorded before the cashier decided.
    EXPECT_EQ(formasRetida, QString());
    // Taken in cash; the charge stays watched, its payment to be given back.
    EXPECT_EQ(FormasDaVenda(venda), "1=49.80");
    EXPECT_EQ(LinhasPix(venda), "N 0.00 D");
    EXPECT_EQ(psp.statusCobranca(txid), "ATIVA");

    // The customer pays the code afterwards. At the next start the provider
    // refuses the refund once: the cashier is told it is asked again.
    const QString e2e = psp.pagar(txid);
    ProximaPartida();
    psp.responder("PUT", QStringLiteral("/pix/"),
                  respostaProblema(503, QStringLiteral("Serviço indisponível"), QStringLiteral("Tente mais tarde")), 1);
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const QString cabecalho = QString::fromUtf8("Pix recebido depois que a cobrança foi fechada.\rVenda %1\r"
                                                "Valor recebido R$ 49,80\rTxID: %2\r")
                                  .arg(venda)
                                  .arg(txid);
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              QStringList{cabecalho + QString::fromUtf8("A venda %1 já tinha sido recebida de outra forma, mas o "
                                                        "provedor recusou a devolução ao pagador:\rServiço "
                                                        "indisponível: Tente mais tarde\rA devolução será pedida de "
                                                        "novo na próxima abertura do programa; se a recusa continuar, "
                                                        "devolva o valor ao cliente pelo banco.")
                                          .arg(venda)})
        << Mensagens();
    EXPECT_EQ(LinhasPix(venda), "N 0.00 D, S 49.80 N");

    // The next start: given back.
    ProximaPartida();
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              QStringList{cabecalho + QString::fromUtf8("A venda %1 já tinha sido recebida de outra forma: o valor foi "
                                                        "devolvido ao pagador pelo provedor. Nada mais a fazer.")
                                          .arg(venda)})
        << Mensagens();
    const QList<RecordedRequest> devolucoes = Pedidos("PUT", QStringLiteral("/pix/v2/pix/"));
    ASSERT_EQ(devolucoes.size(), 1);
    EXPECT_EQ(devolucoes.at(0).path, "/pix/v2/pix/" + e2e.toUtf8() + "/devolucao/D" + e2e.toUtf8());
    EXPECT_TRUE(devolucoes.at(0).body.contains(R"("valor":"49.80")")) << devolucoes.at(0).body.toStdString();
    EXPECT_EQ(LinhasPix(venda), "N 0.00 S, S 49.80 N, D -49.80 N");
    // The sale keeps its cash.
    EXPECT_EQ(FormasDaVenda(venda), "1=49.80");

    // Settled: the start after says nothing and asks the provider nothing.
    ProximaPartida();
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_TRUE(prompt.registros().isEmpty()) << Mensagens();
    EXPECT_TRUE(psp.requisicoesApi().isEmpty());
}

// What a start says of a charge paid after its screen closed, by where its
// sale stands: open (closed later with it), received another way without a
// decision (the cashier says whether the provider gives it back), cancelled,
// or received another way after the cashier decided (given back unasked).
TEST_F(ProgramaPix, APaymentThatCameLateIsToldAtTheStartWithItsNextStep)
{
    struct Caso {
        int venda;
        const char *totalVenda; // "0": open
        int cancelada;
        const char *encerrada;  // of the creation row
        const char *resposta;   // to the question, when one is asked ("" none)
        const char *linhas;     // the sale's PIX rows afterwards
        bool devolvido;
        const char *fim;        // the last message, after the header
    } casos[] = {
        {501, "0", 0, "N", "", "N 0.00 S, S 15.00 N", false,
         "A venda 501 continua aberta: abra-a na tela de vendas e feche-a; o Pix recebido entra como pagamento, sem "
         "nova cobrança."},
        {502, "15", 0, "N", "S", "N 0.00 S, S 15.00 N, D -15.00 N", true,
         "Devolução pedida ao provedor: R$ 15,00 voltam ao pagador do Pix da venda 502."},
        {503, "15", 0, "N", "N", "N 0.00 S, S 15.00 N", false,
         "O Pix de R$ 15,00 ficou registrado na venda 503, sem devolução: acerte o valor com o cliente."},
        {504, "15", 1, "N", "S", "N 0.00 S, S 15.00 N, D -15.00 N", true,
         "Devolução pedida ao provedor: R$ 15,00 voltam ao pagador do Pix da venda 504."},
        {505, "15", 0, "D", "", "N 0.00 S, S 15.00 N, D -15.00 N", true,
         "Pix recebido depois que a cobrança foi fechada.\rVenda 505\rValor recebido R$ 15,00\rTxID: %1\rA venda 505 "
         "já tinha sido recebida de outra forma: o valor foi devolvido ao pagador pelo provedor. Nada mais a fazer."},
        {506, "0", 0, "D", "", "N 0.00 S, S 15.00 N", false,
         "A venda 506 continua aberta: abra-a na tela de vendas e feche-a; o Pix recebido entra como pagamento, sem "
         "nova cobrança."},
    };
    QMap<int, QString> txids, e2es;
    for (const Caso &c : casos) {
        const QString txid = CobrancaDeFora("15.00");
        txids[c.venda] = txid;
        Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, DATA_VEN, COD_EMP, COD_CAI, TOTAL_VEN, CANCELADA_VEN) "
                               "VALUES (%1, CURRENT_DATE - 1, 1, 1, %2, %3)")
                    .arg(c.venda)
                    .arg(QString::fromLatin1(c.totalVenda))
                    .arg(c.cancelada));
        Executa(QStringLiteral("INSERT INTO PIX (COD_VEN, COD_FORMA, COD_USU, COMPUTADOR, PIX_ID_TRANSACAO, PIX_VALOR, "
                               "PIX_VALOR_RECEBIDO, CONFIRMADO, ENCERRADA) VALUES (%1, 4, 2, '%2', '%3', 15, 0, 'N', '%4')")
                    .arg(c.venda)
                    .arg(RetornaNomeComputador(), txid, QString::fromLatin1(c.encerrada)));
        e2es[c.venda] = psp.pagar(txid);
        if (*c.resposta == 'S')
            prompt.respondeSim();
        else if (*c.resposta == 'N')
            prompt.respondeNao();
    }
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_EQ(prompt.respostasPendentes(), 0);
    const QStringList avisos = prompt.textos(PromptKind::Atencao);
    const QStringList perguntas = prompt.textos(PromptKind::Pergunta);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.venda);
        const QString txid = txids[c.venda];
        const QString cabecalho = QString::fromUtf8("Pix recebido depois que a cobrança foi fechada.\rVenda %1\r"
                                                    "Valor recebido R$ 15,00\rTxID: %2\r")
                                      .arg(c.venda)
                                      .arg(txid);
        const QString fim = QString::fromUtf8(c.fim).replace(QStringLiteral("%1"), txid);
        if (*c.resposta) {
            const QString situacao = c.cancelada ? QStringLiteral("A venda %1 foi cancelada").arg(c.venda)
                                                 : QString::fromUtf8("A venda %1 já foi fechada com outro pagamento")
                                                       .arg(c.venda);
            EXPECT_TRUE(perguntas.contains(cabecalho + situacao +
                                           QString::fromUtf8(": o cliente pagou duas vezes.\rDevolver R$ 15,00 ao "
                                                             "pagador pelo provedor agora?")))
                << Mensagens();
            EXPECT_TRUE(avisos.contains(fim)) << Mensagens();
        } else {
            EXPECT_TRUE(avisos.contains(fim.startsWith(QStringLiteral("Pix recebido")) ? fim : cabecalho + fim))
                << Mensagens();
        }
        EXPECT_EQ(LinhasPix(c.venda), QString::fromLatin1(c.linhas));
        EXPECT_EQ(Pedidos("PUT", QStringLiteral("/pix/v2/pix/") + e2es[c.venda]).size(), c.devolvido ? 1 : 0);
        EXPECT_EQ(psp.statusCobranca(txid), "CONCLUIDA");
    }
    EXPECT_EQ(perguntas.size(), 3);
    EXPECT_EQ(avisos.size(), 6);
}

// ---- A provider that takes the connection and never answers ------------------------

namespace {

// The status window's texts while it shows, read by the screen's own timer:
// a screen that waits alive keeps reading them.
class StatusVisto {
public:
    StatusVisto()
    {
        m_relogio.setInterval(100);
        QObject::connect(&m_relogio, &QTimer::timeout, [this] {
            if (frmStatus && frmStatus->isVisible() &&
                (textos.isEmpty() || textos.last() != frmStatus->lblStatus->text()))
                textos << frmStatus->lblStatus->text();
        });
        m_relogio.start();
    }
    QStringList comecando(const QString &inicio) const
    {
        QStringList r;
        for (const QString &t : textos)
            if (t.startsWith(inicio))
                r << t;
        return r;
    }
    QStringList textos;

private:
    QTimer m_relogio;
};

CannedResponse Calado()
{
    CannedResponse r = CannedResponse::json("{}");
    r.delayMs = 120000;
    return r;
}

} // namespace

// Charges an earlier run left open, their provider silent: the start waits
// on them within the one limit of its checks (3 s here), shows which it
// asks for and how long it still waits, and leaves the charges it could not
// settle as they are, saying so; none is charged again.
TEST_F(ProgramaPix, ChargesLeftOpenWithASilentProviderHoldTheStartOneLimitAndAreLeftForTheNext)
{
    for (const int quantas : {3, 10}) {
        SCOPED_TRACE(quantas);
        QStringList txids;
        for (int i = 0; i < quantas; ++i) {
            const int venda = 700 + 20 * (quantas == 10) + i;
            txids << CobrancaDeFora("15.00");
            Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, DATA_VEN, COD_EMP, COD_CAI, TOTAL_VEN, CANCELADA_VEN) "
                                   "VALUES (%1, CURRENT_DATE, 1, 1, 0, 0)")
                        .arg(venda));
            Executa(QStringLiteral("INSERT INTO PIX (COD_VEN, COD_FORMA, COD_USU, COMPUTADOR, PIX_ID_TRANSACAO, "
                                   "PIX_VALOR, PIX_VALOR_RECEBIDO, CONFIRMADO, ENCERRADA) VALUES (%1, 4, 2, '%2', '%3', "
                                   "15, 0, 'N', 'N')")
                        .arg(venda)
                        .arg(RetornaNomeComputador(), txids.last()));
        }
        const int cobrancas = psp.quantidadeCobrancas();
        psp.responder("GET", QStringLiteral("/cob"), Calado(), quantas);
        GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Servicos"), QStringLiteral("PartidaTempoConsultas"),
                 QStringLiteral("3"));
        StatusVisto status;
        ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();

        const QStringList avisos = prompt.textos(PromptKind::Atencao);
        ASSERT_EQ(avisos.size(), 1) << Mensagens();
        EXPECT_TRUE(avisos[0].startsWith(QString::fromUtf8("Cobranças Pix em aberto que não puderam ser conferidas agora")))
            << avisos[0].toStdString();
        EXPECT_TRUE(avisos[0].contains(QString::fromUtf8("Nenhuma foi cobrada de novo"))) << avisos[0].toStdString();
        for (const QString &t : txids)
            EXPECT_TRUE(avisos[0].contains(t)) << t.toStdString();
        // At most one wait of the limit: the first, never one per charge.
        EXPECT_LE(Pedidos("GET", QStringLiteral("/pix/v2/cob/")).size(), 3);
        EXPECT_EQ(psp.quantidadeCobrancas(), cobrancas);
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PIX WHERE ENCERRADA = 'N' AND CONFIRMADO = 'N' AND "
                                       "PIX_ID_TRANSACAO IN ('%1')")
                            .arg(txids.join(QStringLiteral("', '"))))
                      .toInt(),
                  quantas);
        const QStringList vistos =
            status.comecando(QString::fromUtf8("Consultando as cobranças Pix em aberto (1 de %1) - Venda ").arg(quantas));
        ASSERT_FALSE(vistos.isEmpty()) << status.textos.join(" | ").toStdString();
        EXPECT_TRUE(vistos[0].contains(QStringLiteral("\nAguardando o provedor Pix: "))) << vistos[0].toStdString();
        EXPECT_FALSE(frmStatus && frmStatus->isVisible());
        // Settled later: the rows go, for the next round.
        Executa(QStringLiteral("UPDATE PIX SET ENCERRADA = 'S'"));
        ProximaPartida();
    }
}

namespace {

// Charges an earlier run left open, one per kind of what a payment of it
// will do: of a sale still open, of one received another way, closed or
// cancelled with or without that decision, and of a customer credit.
struct CobrancaDeixada {
    int venda; // 0: a customer credit's charge (credit 900)
    const char *totalVenda; // "0": open
    int cancelada;
    const char *encerrada; // of the creation row
    const char *destino;   // the line the start says under it
};
const CobrancaDeixada kDeixadas[] = {
    {781, "0", 0, "N", "A venda continua aberta: um pagamento desta cobrança entra na venda quando ela for fechada."},
    {782, "0", 0, "D", "A venda continua aberta: um pagamento desta cobrança entra na venda quando ela for fechada."},
    {783, "15", 0, "D",
     "A venda foi recebida de outra forma: um pagamento desta cobrança será devolvido ao pagador na próxima abertura "
     "do programa."},
    {784, "15", 0, "N",
     "A venda já foi fechada com outro pagamento: um pagamento desta cobrança será mostrado na próxima abertura do "
     "programa, que pergunta se ele é devolvido ao pagador."},
    {785, "15", 1, "D",
     "A venda foi cancelada: um pagamento desta cobrança será devolvido ao pagador na próxima abertura do programa."},
    {786, "15", 1, "N",
     "A venda foi cancelada: um pagamento desta cobrança será mostrado na próxima abertura do programa, que pergunta "
     "se ele é devolvido ao pagador."},
    {0, "", 0, "N", "Um pagamento desta cobrança é registrado na próxima abertura do programa."},
};

} // namespace

// The provider silent at the start: the list of the charges it could not
// check says under each what a payment of it will do.
TEST_F(ProgramaPix, TheChargesLeftUncheckedAreListedEachWithWhatItsPaymentWillDo)
{
    QString esperado = QString::fromUtf8("Cobranças Pix em aberto que não puderam ser conferidas agora (o provedor não "
                                         "respondeu a tempo):\r");
    for (const CobrancaDeixada &c : kDeixadas) {
        const QString txid = CobrancaDeFora("15.00");
        if (c.venda > 0)
            Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, DATA_VEN, COD_EMP, COD_CAI, TOTAL_VEN, CANCELADA_VEN) "
                                   "VALUES (%1, CURRENT_DATE, 1, 1, %2, %3)")
                        .arg(c.venda)
                        .arg(QString::fromLatin1(c.totalVenda))
                        .arg(c.cancelada));
        Executa(QStringLiteral("INSERT INTO PIX (COD_VEN, COD_CREDITO, COD_FORMA, COD_USU, COMPUTADOR, "
                               "PIX_ID_TRANSACAO, PIX_VALOR, PIX_VALOR_RECEBIDO, CONFIRMADO, ENCERRADA) VALUES "
                               "(%1, %2, 4, 2, '%3', '%4', 15, 0, 'N', '%5')")
                    .arg(c.venda > 0 ? QString::number(c.venda) : QStringLiteral("NULL"))
                    .arg(c.venda > 0 ? QStringLiteral("NULL") : QStringLiteral("900"))
                    .arg(RetornaNomeComputador(), txid, QString::fromLatin1(c.encerrada)));
        esperado += (c.venda > 0 ? QStringLiteral("Venda %1").arg(c.venda) : QString::fromUtf8("Crédito 900")) +
                    QStringLiteral(" - R$ 15,00 - TxID: ") + txid + QLatin1Char('\r') + QString::fromUtf8(c.destino) +
                    QLatin1Char('\r');
    }
    esperado += QString::fromUtf8("Nenhuma foi cobrada de novo. Elas serão conferidas na próxima abertura do programa.");
    psp.responder("GET", QStringLiteral("/cob"), Calado(), int(std::size(kDeixadas)));
    GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Servicos"), QStringLiteral("PartidaTempoConsultas"),
             QStringLiteral("2"));
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{esperado}) << Mensagens();
    EXPECT_TRUE(prompt.textos(PromptKind::Pergunta).isEmpty()) << Mensagens();
}

// The provider answers but refuses to remove the charges left open: the
// start says their QR codes can still be paid, what a payment of each will
// do, and that they are checked again; nothing of them changed. The next
// start, the provider willing, removes them and says nothing.
TEST_F(ProgramaPix, ARemovalRefusedAtTheStartIsSaidAndTriedAgainAtTheNext)
{
    QStringList txids;
    QString esperado = QString::fromUtf8("O provedor Pix não cancelou estas cobranças em aberto: o QR Code de cada uma "
                                         "ainda pode ser pago.\r");
    for (const CobrancaDeixada &c : {kDeixadas[0], kDeixadas[2]}) {
        txids << CobrancaDeFora("15.00");
        Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, DATA_VEN, COD_EMP, COD_CAI, TOTAL_VEN, CANCELADA_VEN) "
                               "VALUES (%1, CURRENT_DATE, 1, 1, %2, %3)")
                    .arg(c.venda)
                    .arg(QString::fromLatin1(c.totalVenda))
                    .arg(c.cancelada));
        Executa(QStringLiteral("INSERT INTO PIX (COD_VEN, COD_FORMA, COD_USU, COMPUTADOR, PIX_ID_TRANSACAO, PIX_VALOR, "
                               "PIX_VALOR_RECEBIDO, CONFIRMADO, ENCERRADA) VALUES (%1, 4, 2, '%2', '%3', 15, 0, 'N', "
                               "'%4')")
                    .arg(c.venda)
                    .arg(RetornaNomeComputador(), txids.last(), QString::fromLatin1(c.encerrada)));
        esperado += QStringLiteral("Venda %1 - R$ 15,00 - TxID: ").arg(c.venda) + txids.last() + QLatin1Char('\r') +
                    QString::fromUtf8(c.destino) + QLatin1Char('\r');
    }
    esperado += QString::fromUtf8("Na próxima abertura do programa elas serão conferidas de novo e o cancelamento será "
                                  "pedido outra vez.");
    psp.responder("PATCH", QStringLiteral("/cob"),
                  respostaProblema(500, QStringLiteral("Erro interno"), QStringLiteral("Tente mais tarde")), 2);
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{esperado}) << Mensagens();
    EXPECT_EQ(Pedidos("PATCH", QStringLiteral("/pix/v2/cob/")).size(), 2);
    for (const QString &t : txids)
        EXPECT_EQ(psp.statusCobranca(t), "ATIVA");
    EXPECT_EQ(LinhasPix(781), "N 0.00 N");
    EXPECT_EQ(LinhasPix(783), "N 0.00 D");

    ProximaPartida();
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    EXPECT_TRUE(prompt.registros().isEmpty()) << Mensagens();
    for (const QString &t : txids)
        EXPECT_EQ(psp.statusCobranca(t), "REMOVIDA_PELO_USUARIO_RECEBEDOR");
    EXPECT_EQ(LinhasPix(781), "N 0.00 S");
    EXPECT_EQ(LinhasPix(783), "N 0.00 S");
}

// The charge of this sale left open (its removal refused), then the
// provider silent: before the sale takes cash the closing waits at most
// 15 s in all, the status window counting down, and its question says
// what is known: not that the charge is still open, but that the provider
// did not answer.
TEST_F(ProgramaPix, TheClosingsQueryOfASilentProviderCountsDownAndAsksByWhatIsKnown)
{
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    DefineSaidaDocumento([](const pdv::print::RenderedDocument &, const SaidaImpressao &) {});
    QString txid;
    QStringList perguntas, vistos;
    const int venda = VendeEFecha(
        janela, QStringLiteral("2*7891234000071"),
        [&](TFrmFechaVenda *fechamento) {
            QPointer<TFrmFechaVenda> f = fechamento;
            if (!PixDeixadoComRemocaoRecusada(f, txid, 100))
                return;
            prompt.limpa();
            psp.responder("GET", QStringLiteral("/cob"), Calado(), 1);
            ValorNaFormaFechamento(f, 4, QStringLiteral("0"));
            ValorNaFormaFechamento(f, 1, QStringLiteral("49,80"));
            prompt.respondeNao();
            StatusVisto status;
            Tecla(f, Qt::Key_PageDown);
            vistos = status.textos;
            if (!DeVoltaAoFechamento(f, Mensagens()))
                return;
            perguntas = prompt.textos(PromptKind::Pergunta);
            // Then "Yes" (the PageDown below): the provider answers again.
            prompt.respondeSim();
        },
        [this] { return Mensagens(); });
    ASSERT_GT(venda, 0);
    ASSERT_FALSE(txid.isEmpty()) << Mensagens();
    ASSERT_FALSE(perguntas.isEmpty()) << Mensagens();
    EXPECT_FALSE(perguntas[0].contains(QStringLiteral("continua aberta no provedor"))) << perguntas[0].toStdString();
    EXPECT_TRUE(perguntas[0].startsWith(QString::fromUtf8("O provedor não respondeu à consulta da cobrança Pix desta venda "
                                                          "em 15 s: não se sabe se o cliente já a pagou.\rValor R$ 49,80 - "
                                                          "TxID: ") +
                                        txid))
        << perguntas[0].toStdString();
    EXPECT_TRUE(perguntas[0].contains(QString::fromUtf8("já tiver chegado ou chegar depois será devolvido ao pagador")))
        << perguntas[0].toStdString();
    // What the window said while the closing waited, counting down.
    QStringList contagem;
    for (const QString &t : vistos)
        if (t.startsWith(QString::fromUtf8("Consultando a cobrança Pix desta venda (1 de 1) - Venda ")))
            contagem << t.section(QStringLiteral("Aguardando o provedor Pix: "), 1);
    EXPECT_GE(contagem.size(), 5) << vistos.join(" | ").toStdString();
    EXPECT_TRUE(contagem.contains(QStringLiteral("10 s"))) << vistos.join(" | ").toStdString();
}

namespace {

// A cashier who takes a while over each message of the start.
class LeitorLento : public PromptService {
public:
    LeitorLento(PromptService &servico, int ms) : m_servico(servico), m_ms(ms), m_anterior(PromptService::install(this))
    {
    }
    ~LeitorLento() override { PromptService::install(m_anterior); }
    PromptAnswer ask(const PromptRequest &r) override
    {
        if (r.kind == PromptKind::Atencao)
            QThread::msleep(m_ms);
        return m_servico.ask(r);
    }
    void beep() override { m_servico.beep(); }

private:
    PromptService &m_servico;
    int m_ms;
    PromptService *m_anterior;
};

} // namespace

// The start's limit is for the providers' and the authority's waits: the
// cashier reading the list of receipts left unprinted (longer than the whole
// limit) takes nothing from the charge checked after it.
TEST_F(ProgramaPix, ReadingAMessageOfTheStartTakesNothingFromTheChecksAfterIt)
{
    Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, DATA_VEN, COD_EMP, COD_CAI, TOTAL_VEN, CANCELADA_VEN, "
                           "NFCE_ETAPA, NFCE_NUM) VALUES (760, CURRENT_DATE, 1, 1, 15, 0, 'R', 9)"));
    const QString txid = CobrancaDeFora("15.00");
    Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, DATA_VEN, COD_EMP, COD_CAI, TOTAL_VEN, CANCELADA_VEN) "
                           "VALUES (761, CURRENT_DATE, 1, 1, 0, 0)"));
    Executa(QStringLiteral("INSERT INTO PIX (COD_VEN, COD_FORMA, COD_USU, COMPUTADOR, PIX_ID_TRANSACAO, PIX_VALOR, "
                           "PIX_VALOR_RECEBIDO, CONFIRMADO, ENCERRADA) VALUES (761, 4, 2, '%1', '%2', 15, 0, 'N', 'N')")
                .arg(RetornaNomeComputador(), txid));
    // 8 s: the provider's answers take seconds on a busy machine; the
    // reading takes longer than all of it.
    GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Servicos"), QStringLiteral("PartidaTempoConsultas"),
             QStringLiteral("8"));
    const LeitorLento lento(prompt, 9000);
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    const QStringList avisos = prompt.textos(PromptKind::Atencao);
    ASSERT_EQ(avisos.size(), 1) << Mensagens();
    EXPECT_TRUE(avisos[0].startsWith(QString::fromUtf8("NFC-e sem impressão"))) << avisos[0].toStdString();
    EXPECT_FALSE(Pedidos("GET", QStringLiteral("/pix/v2/cob/") + txid).isEmpty());
    EXPECT_EQ(psp.statusCobranca(txid), "REMOVIDA_PELO_USUARIO_RECEBEDOR");
}
