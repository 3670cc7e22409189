// "Pix - Recebimento" offscreen against the real engine, the Inter adapter
// and the loopback provider: the charge and its code, a payment short of the
// amount, a screen closed before payment, a poll that fails, a payment that
// arrives after the screen closed, a charge that expires, and what the
// screen says while it counts down to its close.
#include "apoio_pix.h"

#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "pix/screens/udmPix.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/EditValor.h"
#include "sale/screens/UMonitorDuplo.h"
#include "platform/ui/Teclado.h"
#include "tests/core/test_dm_fixture.h"
#include "platform/ui/ExceptionGuard.h"
#include "tests/support/TeclaDoSistema.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace pix_teste;
using pdv::testnet::RecordedRequest;
using pdv::testpix::LoopbackPsp;
using pdv::testpix::respostaProblema;

namespace {

Currency V(const char *t)
{
    return *Currency::parse(QString::fromLatin1(t));
}

class TelaPix : public DmDemo {
protected:
    TelaPix() : psp(OpcoesInter()) {}

    void SetUp() override
    {
        DmDemo::SetUp();
        modulo = std::make_unique<TdmPixCobranca>();
        dmPix = modulo.get();
        EmpresaRecebedora();
        GravaFormaPix(*base, 4);
        ApontaInterPara(psp);
    }
    void TearDown() override
    {
        telas.clear();
        dmPix = nullptr;
        modulo.reset();
        DmDemo::TearDown();
    }

    // The screen as the sale closing opens it, shown; it makes its charge.
    TfrmPixRecebimento &Abre(Currency valor, int venda = 42)
    {
        telas.push_back(std::make_unique<TfrmPixRecebimento>());
        TfrmPixRecebimento &f = *telas.back();
        PedidoCobrancaPix p;
        p.iCodCliente = 1;
        p.sNomeCliente = QStringLiteral("CONSUMIDOR");
        p.iCodFormaPagamento = 4;
        p.sDescricaoForma = QStringLiteral("PIX");
        p.sPixChave = QStringLiteral("Aleatoria: ") + kChave;
        p.cValor = valor;
        p.iCodVenda = venda;
        f.Prepara(p);
        f.show();
        return f;
    }
    bool Ativa(TfrmPixRecebimento &f)
    {
        return Espera([&] { return f.FluxoDadosStatusCobranca == stcATIVA || !f.isVisible(); }) &&
               f.FluxoDadosStatusCobranca == stcATIVA;
    }
    std::string Mensagens() const
    {
        QStringList t;
        for (const PromptRequest &r : prompt.registros())
            t << r.texto;
        return t.join(QStringLiteral(" | ")).toStdString();
    }
    QList<RecordedRequest> Pedidos(const QByteArray &metodo)
    {
        QList<RecordedRequest> r;
        for (const RecordedRequest &q : psp.requisicoesApi())
            if (q.method == metodo)
                r << q;
        return r;
    }
    QString Linhas(const QString &txid)
    {
        return Valor(QStringLiteral("SELECT LIST(CONFIRMADO || ' ' || PIX_VALOR || ' ' || PIX_VALOR_RECEBIDO || ' ' || "
                                    "ENCERRADA, ', ') FROM (SELECT * FROM PIX WHERE PIX_ID_TRANSACAO = '%1' ORDER BY ORDEM)")
                         .arg(txid))
            .toString();
    }

    LoopbackPsp psp;
    TemposCurtos tempos;
    std::unique_ptr<TdmPixCobranca> modulo;
    std::vector<std::unique_ptr<TfrmPixRecebimento>> telas;
};

// What a phone's camera reads from the picture on the screen.
QString LeQrCode(const QPixmap &imagem)
{
    QTemporaryDir dir;
    QImage comBorda(imagem.width() + 80, imagem.height() + 80, QImage::Format_RGB32);
    comBorda.fill(Qt::white);
    QPainter(&comBorda).drawPixmap(40, 40, imagem);
    const QString png = dir.filePath(QStringLiteral("qr.png"));
    comBorda.save(png);
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

TEST_F(TelaPix, AChargeShowsItsCodeAndAPaymentShortOfItIsWarnedRecordedAndHandedOver)
{
    // The customer's monitor, showing the sale.
    bMonitorDuplo = true;
    auto *monitor = new TfrmMonitorDuplo;
    monitor->MostraPagina(2);
    TfrmPixRecebimento &f = Abre(V("10.50"));
    ASSERT_TRUE(Ativa(f)) << Mensagens();
    const QString txid = f.sFluxoDadosTxID;
    ASSERT_TRUE(psp.existeCobranca(txid));
    // The charge asked for the amount, with the form's key and lifetime.
    const RecordedRequest criacao = Pedidos("POST").value(0);
    EXPECT_TRUE(criacao.body.contains(R"("valor":{"original":"10.50"})")) << criacao.body.toStdString();
    EXPECT_TRUE(criacao.body.contains(R"("calendario":{"expiracao":3600})")) << criacao.body.toStdString();
    EXPECT_TRUE(criacao.body.contains(kChave.toUtf8()));

    // Its text and its QR code, on the screen and readable.
    const QString texto = f.mmResultPix->toPlainText();
    EXPECT_TRUE(texto.startsWith(QStringLiteral("000201"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("pix.loopback.test/qr/v2/"))) << texto.toStdString();
    EXPECT_TRUE(f.pnlQrCode->isVisible());
    EXPECT_EQ(LeQrCode(f.imgQrCode->pixmap()), texto);
    EXPECT_EQ(f.pnFluxoStatus->text(), "AGUARDANDO PAGAMENTO");
    EXPECT_EQ(f.Resultado.sTxID, txid);
    // The pending row and the station's record of its last charge.
    EXPECT_EQ(Linhas(txid), "N 10.50 0.00 N");
    EXPECT_EQ(Valor(QStringLiteral("SELECT COD_VEN || ' ' || COD_FORMA || ' ' || COD_USU || ' ' || ORIGEM FROM PIX "
                                   "WHERE PIX_ID_TRANSACAO = '%1'").arg(txid)).toString(),
              "42 4 1 A");
    EXPECT_EQ(LeValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("Pix"), QStringLiteral("sPix_TxID")), txid);
    EXPECT_EQ(LeValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("Pix"), QStringLiteral("sPix_QrCode")), texto);
    // The customer sees the same code, amount and status.
    ASSERT_TRUE(Espera([&] { return monitor->Pagina() == 1; }));
    EXPECT_EQ(LeQrCode(monitor->imgQrCode->pixmap()), texto);
    EXPECT_EQ(monitor->edtValor->Valor(), V("10.50"));
    EXPECT_EQ(monitor->pnFluxoStatus->text(), "AGUARDANDO PAGAMENTO");

    // The customer pays 10,00.
    const QString e2e = psp.pagar(txid, QStringLiteral("10.00"));
    ASSERT_TRUE(Espera([&] { return !f.isVisible(); })) << Mensagens();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              QStringList{"ATENÇÃO, VALOR DE PAGAMENTO NÃO CONFERE COM O VALOR DO SISTEMA\rVALOR RECEBIDO R$10,00\r"
                          "VALOR DO SISTEMA R$10,50"});
    EXPECT_EQ(Linhas(txid), "N 10.50 0.00 S, S 10.50 10.00 N");
    EXPECT_EQ(Valor(QStringLiteral("SELECT PIX_ID_E2E FROM PIX WHERE CONFIRMADO = 'S'")).toString(), e2e);
    // What the closing records.
    EXPECT_TRUE(f.Resultado.paga());
    EXPECT_EQ(f.Resultado.sE2E, e2e);
    EXPECT_EQ(f.Resultado.sTxID, txid);
    EXPECT_EQ(f.Resultado.sQRCode, texto);
    EXPECT_EQ(f.Resultado.cValorRecebido, V("10.00"));
    // A paid charge is not removed.
    EXPECT_TRUE(Pedidos("PATCH").isEmpty());
    // The monitor showed the payment and went back to its first page.
    EXPECT_EQ(monitor->pnFluxoStatus->text(), "PAGAMENTO FINALIZADO");
    EXPECT_EQ(monitor->Pagina(), 0);
    delete monitor;
    bMonitorDuplo = false;
}

TEST_F(TelaPix, AChargeClosedBeforePaymentIsRemovedAtTheProvider)
{
    TfrmPixRecebimento &f = Abre(V("25.00"));
    ASSERT_TRUE(Ativa(f)) << Mensagens();
    const QString txid = f.sFluxoDadosTxID;
    QTest::keyClick(&f, Qt::Key_Escape);
    ASSERT_TRUE(Espera([&] { return !f.isVisible(); }));
    EXPECT_EQ(f.result(), QDialog::Rejected);
    const QList<RecordedRequest> revisoes = Pedidos("PATCH");
    ASSERT_EQ(revisoes.size(), 1);
    EXPECT_EQ(revisoes.at(0).path, "/pix/v2/cob/" + txid.toUtf8());
    EXPECT_TRUE(revisoes.at(0).body.contains("REMOVIDA_PELO_USUARIO_RECEBEDOR")) << revisoes.at(0).body.toStdString();
    EXPECT_EQ(psp.statusCobranca(txid), "REMOVIDA_PELO_USUARIO_RECEBEDOR");
    EXPECT_FALSE(f.Resultado.paga());
    // Nothing is left open for a later check.
    EXPECT_EQ(Linhas(txid), "N 25.00 0.00 S");
}

// The cashier leaves a charge (Esc) and the provider removes it: before the
// screen goes it says so under its status, with the seconds left. Esc then
// closes it at once; any other key stops the countdown (someone is at it)
// and the screen waits for the cashier's Esc; a code scanned then is no
// answer: its Enter closes nothing, and the screen says it was not
// recorded. Keys typed as the window system hands them over.
TEST_F(TelaPix, AChargeRemovedAsTheScreenClosesIsSaidWithItsCountdownAndEscEndsIt)
{
    const QString cancelada =
        QString::fromUtf8("A cobrança foi cancelada no provedor Pix: o QR Code não pode mais ser pago.");
    struct Caso {
        const char *nome;
        Qt::Key tecla;
        int pausaMs;
    } casos[] = {
        // Reached only if the Esc were lost.
        {"Esc", Qt::Key_Escape, 60000},
        {"OutraTecla", Qt::Key_5, 1500},
        // A scanner: digits, then its Enter.
        {"Codigo", Qt::Key_Return, 1500},
    };
    const QString kCodigo = QStringLiteral("7891234000149");
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        TemposPix().esperaFinalMs = c.pausaMs;
        TfrmPixRecebimento &f = Abre(V("25.00"));
        ASSERT_TRUE(Ativa(f)) << Mensagens();
        const QString txid = f.sFluxoDadosTxID;
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        pdv::test::EnsinaCarimbos(&f);
        const auto tecla = [&f](Qt::Key k) {
            const qint64 agora = pdv::ui::AgoraMs();
            pdv::test::TeclaDoSistema(&f, QEvent::KeyPress, k, agora);
            pdv::test::TeclaDoSistema(&f, QEvent::KeyRelease, k, agora);
        };
        QString naContagem, status;
        QElapsedTimer desdeATecla;
        QTimer olha;
        QObject::connect(&olha, &QTimer::timeout, [&] {
            if (!naContagem.isEmpty() || !f.isVisible() ||
                !f.lblEspera->text().contains(QStringLiteral("A tela fecha em")))
                return;
            naContagem = f.lblEspera->text();
            status = f.pnFluxoStatus->text();
            desdeATecla.start();
            if (c.tecla == Qt::Key_Return)
                for (const QChar d : kCodigo)
                    tecla(Qt::Key(Qt::Key_0 + d.digitValue()));
            tecla(c.tecla);
        });
        olha.start(20);
        QTest::keyClick(&f, Qt::Key_Escape);
        if (c.tecla == Qt::Key_Escape) {
            ASSERT_TRUE(Espera([&] { return !f.isVisible(); }, 120000)) << Mensagens();
            ASSERT_TRUE(desdeATecla.isValid()) << f.lblEspera->text().toStdString();
            // Far below the countdown (a minute).
            EXPECT_LT(desdeATecla.elapsed(), 30000);
        } else {
            // Well past its countdown the screen is still there, saying so.
            ASSERT_TRUE(Espera([&] { return !f.isVisible() || (desdeATecla.isValid() &&
                                                               desdeATecla.elapsed() > c.pausaMs + 1500); },
                               120000));
            EXPECT_TRUE(f.isVisible());
            const QString lido = c.tecla == Qt::Key_Return
                                     ? QStringLiteral("\nLido com esta tela fechando e não registrado: %1. Leia-o de "
                                                      "novo depois de fechá-la.")
                                           .arg(kCodigo)
                                     : QString();
            EXPECT_EQ(f.lblEspera->text(), cancelada + lido + QStringLiteral("\nEsc: fechar"));
            if (!lido.isEmpty()) {
                // In the error log too, where support reads what she saw.
                QFile log(ExceptionGuard::errorLog().currentFile());
                ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
                EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(kCodigo));
            }
            tecla(Qt::Key_Escape);
            ASSERT_TRUE(Espera([&] { return !f.isVisible(); })) << Mensagens();
        }
        olha.stop();
        EXPECT_EQ(status, "PAGAMENTO CANCELADO");
        EXPECT_TRUE(naContagem.startsWith(cancelada + QStringLiteral("\nA tela fecha em "))) << naContagem.toStdString();
        EXPECT_TRUE(naContagem.endsWith(QStringLiteral(" s - Esc: fechar agora"))) << naContagem.toStdString();
        EXPECT_EQ(f.result(), QDialog::Rejected);
        EXPECT_FALSE(f.Resultado.paga());
        EXPECT_FALSE(f.Resultado.bCobrancaAberta);
        EXPECT_EQ(psp.statusCobranca(txid), "REMOVIDA_PELO_USUARIO_RECEBEDOR");
        EXPECT_EQ(Linhas(txid), "N 25.00 0.00 S");
        EXPECT_TRUE(prompt.textos(PromptKind::Atencao).isEmpty()) << Mensagens();
    }
}

TEST_F(TelaPix, APollThatFailsIsRepeatedAndALaterPaymentIsStillCaught)
{
    TfrmPixRecebimento &f = Abre(V("12.00"));
    ASSERT_TRUE(Ativa(f)) << Mensagens();
    const QString txid = f.sFluxoDadosTxID;
    const int consultasAntes = Pedidos("GET").size();
    psp.responder("GET", QStringLiteral("/cob"),
                  respostaProblema(503, QStringLiteral("Serviço indisponível"), QStringLiteral("Tente mais tarde")), 2);
    ASSERT_TRUE(Espera([&] { return Pedidos("GET").size() >= consultasAntes + 3; })) << Mensagens();
    EXPECT_TRUE(f.isVisible());
    const QString e2e = psp.pagar(txid);
    ASSERT_TRUE(Espera([&] { return !f.isVisible(); })) << Mensagens();
    EXPECT_EQ(f.Resultado.sE2E, e2e);
    EXPECT_EQ(f.Resultado.cValorRecebido, V("12.00"));
    EXPECT_EQ(Linhas(txid), "N 12.00 0.00 S, S 12.00 12.00 N");
    // Said once, not at every poll; no warning about the amount.
    EXPECT_EQ(prompt.textos(PromptKind::Aviso),
              QStringList{"Erro ao consultar cobrança\r\nServiço indisponível\r\nTente mais tarde"});
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).isEmpty()) << Mensagens();
}

TEST_F(TelaPix, APaymentAfterTheScreenClosedIsFoundByTheNextChargeOfTheSaleAndNotChargedAgain)
{
    TfrmPixRecebimento &f = Abre(V("30.00"));
    ASSERT_TRUE(Ativa(f)) << Mensagens();
    const QString txid = f.sFluxoDadosTxID;
    // The provider refuses the removal: the charge stays payable.
    psp.responder("PATCH", QStringLiteral("/cob"),
                  respostaProblema(500, QStringLiteral("Erro interno"), QStringLiteral("indisponível")), 1);
    QTest::keyClick(&f, Qt::Key_Escape);
    ASSERT_TRUE(Espera([&] { return !f.isVisible(); }));
    EXPECT_FALSE(f.Resultado.paga());
    EXPECT_EQ(Linhas(txid), "N 30.00 0.00 N");
    // The cashier is told the code can still be paid, and the caller knows.
    EXPECT_TRUE(f.Resultado.bCobrancaAberta);
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              QStringList{QString::fromUtf8("A cobrança Pix não pôde ser cancelada no provedor: o QR Code ainda pode "
                                            "ser pago pelo cliente.\rValor R$ 30,00 - TxID: ") +
                          txid +
                          QString::fromUtf8("\rAntes de esta venda receber outro pagamento, a cobrança será consultada "
                                            "de novo: se o cliente pagar, o Pix entra como pagamento da venda.")});

    // The customer pays it afterwards; the cashier confirms the closing again.
    const QString e2e = psp.pagar(txid);
    TfrmPixRecebimento &g = Abre(V("30.00"));
    ASSERT_TRUE(Espera([&] { return !g.isVisible(); })) << Mensagens();
    EXPECT_EQ(g.Resultado.sE2E, e2e);
    EXPECT_EQ(g.Resultado.sTxID, txid);
    EXPECT_EQ(g.Resultado.cValorRecebido, V("30.00"));
    EXPECT_EQ(psp.quantidadeCobrancas(), 1);
    EXPECT_EQ(Linhas(txid), "N 30.00 0.00 S, S 30.00 30.00 N");

    // And once more: the payment is already taken, nothing is recorded twice.
    TfrmPixRecebimento &h = Abre(V("30.00"));
    ASSERT_TRUE(Ativa(h)) << Mensagens();
    EXPECT_NE(h.sFluxoDadosTxID, txid);
    QTest::keyClick(&h, Qt::Key_Escape);
    ASSERT_TRUE(Espera([&] { return !h.isVisible(); }));
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PIX WHERE CONFIRMADO = 'S'")).toInt(), 1);
}

// The provider goes silent while a poll waits: the screen says so under its
// status, Esc ends the wait and the screen within seconds (the provider's
// own time-out is a minute a request), saying the charge is being
// cancelled and will be checked; the charge stays open in the table. Paid
// afterwards, it is found by the next charge of the sale, not made again.
TEST_F(TelaPix, EscWhileASilentProviderHoldsThePollLeavesWithinSecondsAndTheChargeIsCheckedLater)
{
    TfrmPixRecebimento &f = Abre(V("25.00"));
    ASSERT_TRUE(Ativa(f)) << Mensagens();
    const QString txid = f.sFluxoDadosTxID;
    psp.setAntes([](RecordedRequest &) -> std::optional<pdv::testnet::CannedResponse> {
        pdv::testnet::CannedResponse r;
        r.status = 504;
        r.delayMs = 600000;
        return r;
    });
    QString naEspera;
    QElapsedTimer desdeOEsc;
    QTimer olha;
    QObject::connect(&olha, &QTimer::timeout, [&] {
        if (!naEspera.isEmpty() || !f.lblEspera->text().startsWith(QStringLiteral("Aguardando o provedor Pix")))
            return;
        naEspera = f.lblEspera->text();
        desdeOEsc.start();
        QTest::keyClick(&f, Qt::Key_Escape);
    });
    olha.start(50);
    ASSERT_TRUE(Espera([&] { return !f.isVisible(); }, 120000)) << Mensagens();
    olha.stop();
    EXPECT_LT(desdeOEsc.elapsed(), 45000);
    EXPECT_TRUE(naEspera.endsWith(QStringLiteral(" s - Esc: parar de esperar"))) << naEspera.toStdString();
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_FALSE(f.Resultado.paga());
    EXPECT_TRUE(f.Resultado.bCobrancaAberta);
    EXPECT_EQ(Linhas(txid), "N 25.00 0.00 N");
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              QStringList{QString::fromUtf8("O provedor Pix não respondeu: a cobrança está sendo cancelada e será "
                                            "conferida.\rValor R$ 25,00 - TxID: ") +
                          txid +
                          QString::fromUtf8("\rAntes de esta venda receber outro pagamento, a cobrança será consultada "
                                            "de novo: se o cliente pagar, o Pix entra como pagamento da venda.\rSe a "
                                            "venda for recebida de outra forma, um Pix desta cobrança que chegar "
                                            "depois será devolvido ao pagador, uma vez.")})
        << Mensagens();

    psp.setAntes(nullptr);
    const QString e2e = psp.pagar(txid);
    TfrmPixRecebimento &g = Abre(V("25.00"));
    ASSERT_TRUE(Espera([&] { return !g.isVisible(); })) << Mensagens();
    EXPECT_EQ(g.Resultado.sE2E, e2e);
    EXPECT_EQ(psp.quantidadeCobrancas(), 1);
    EXPECT_EQ(Linhas(txid), "N 25.00 0.00 S, S 25.00 25.00 N");
}

// The provider takes the token's request and never answers: ending the
// wait stops the request itself. Its connection is closed by the time the
// screen has gone and said that no charge was made, not left to the
// provider's patience; nothing else was asked.
TEST_F(TelaPix, EndingTheWaitForTheTokenClosesItsConnection)
{
    psp.setAntes([](RecordedRequest &) -> std::optional<pdv::testnet::CannedResponse> {
        pdv::testnet::CannedResponse r;
        r.status = 504;
        r.delayMs = 600000;
        return r;
    });
    QElapsedTimer desdeOEsc;
    int abertasNoEsc = -1;
    QTimer olha;
    TfrmPixRecebimento *tela = nullptr;
    QObject::connect(&olha, &QTimer::timeout, [&] {
        // Once the provider holds the request (a loaded machine takes a
        // while to send it) and the screen says it waits.
        if (!tela || desdeOEsc.isValid() || psp.servidor().requestCount() == 0 ||
            !tela->lblEspera->text().startsWith(QStringLiteral("Aguardando o provedor Pix")))
            return;
        abertasNoEsc = psp.servidor().conexoesAbertas();
        desdeOEsc.start();
        QTest::keyClick(tela, Qt::Key_Escape);
    });
    olha.start(50);
    TfrmPixRecebimento &f = Abre(V("25.00"));
    tela = &f;
    ASSERT_TRUE(Espera([&] { return !f.isVisible(); }, 120000)) << Mensagens();
    olha.stop();
    EXPECT_EQ(abertasNoEsc, 1);
    EXPECT_LT(desdeOEsc.elapsed(), 45000);
    EXPECT_EQ(psp.servidor().requestCount(), 1);
    EXPECT_TRUE(psp.servidor().lastRequest().path.endsWith("/token")) << psp.servidor().lastRequest().path.constData();
    EXPECT_EQ(psp.tokensEmitidos(), 0);
    // The provider sees the connection closed at once (it looks every 50 ms).
    EXPECT_TRUE(QTest::qWaitFor([&] { return psp.servidor().conexoesAbertas() == 0; }, 2000));
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              QStringList{QString::fromUtf8("A espera pelo provedor Pix foi interrompida: a cobrança não foi criada e "
                                            "nenhum QR Code foi mostrado ao cliente.\rReceba de outra forma ou tente o "
                                            "Pix de novo.")})
        << Mensagens();
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_FALSE(f.Resultado.bCobrancaAberta);
}

TEST_F(TelaPix, AtTheEndOfItsLifetimeTheChargeIsRemovedAndANewOneMadeOnRequest)
{
    GravaFormaPix(*base, 4, QStringLiteral("Inter"), 1);
    prompt.respondeSim();
    prompt.respondeNao();
    TfrmPixRecebimento &f = Abre(V("8.00"));
    ASSERT_TRUE(Ativa(f)) << Mensagens();
    const QString primeira = f.sFluxoDadosTxID;
    ASSERT_TRUE(Espera([&] { return f.sFluxoDadosTxID != primeira && !f.sFluxoDadosTxID.isEmpty(); })) << Mensagens();
    const QString segunda = f.sFluxoDadosTxID;
    ASSERT_TRUE(Espera([&] { return !f.isVisible(); })) << Mensagens();
    EXPECT_EQ(prompt.textos(PromptKind::Pergunta),
              QStringList(2, "Cobrança foi cancelada, porem ainda não foi paga. \rDeseja gerar uma nova cobrança?"));
    // Each charge was removed before the question: none can be paid any more.
    for (const QString &txid : {primeira, segunda}) {
        EXPECT_EQ(psp.statusCobranca(txid), "REMOVIDA_PELO_USUARIO_RECEBEDOR") << txid.toStdString();
        EXPECT_EQ(Linhas(txid), "N 8.00 0.00 S");
    }
    EXPECT_EQ(Pedidos("PATCH").size(), 2);
    EXPECT_FALSE(f.Resultado.paga());
}

// At the end of its lifetime the provider refuses to remove the charge: it
// can still be paid, so no second code is offered; the screen says so and
// closes, once.
TEST_F(TelaPix, AtTheEndOfItsLifetimeAChargeTheProviderKeepsGetsNoSecondCode)
{
    GravaFormaPix(*base, 4, QStringLiteral("Inter"), 1);
    psp.responder("PATCH", QStringLiteral("/cob"),
                  respostaProblema(500, QStringLiteral("Erro interno"), QStringLiteral("indisponível")), 100);
    TfrmPixRecebimento &f = Abre(V("8.00"));
    ASSERT_TRUE(Ativa(f)) << Mensagens();
    const QString txid = f.sFluxoDadosTxID;
    ASSERT_TRUE(Espera([&] { return !f.isVisible(); })) << Mensagens();
    EXPECT_TRUE(prompt.textos(PromptKind::Pergunta).isEmpty()) << Mensagens();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao).size(), 1) << Mensagens();
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).value(0).startsWith(
        QString::fromUtf8("A cobrança Pix não pôde ser cancelada no provedor: o QR Code ainda pode ser pago")));
    EXPECT_EQ(psp.quantidadeCobrancas(), 1);
    EXPECT_EQ(psp.statusCobranca(txid), "ATIVA");
    EXPECT_TRUE(f.Resultado.bCobrancaAberta);
    EXPECT_FALSE(f.Resultado.paga());
    // Left for the closing's (or the next start's) check.
    EXPECT_EQ(Linhas(txid), "N 8.00 0.00 N");
}

TEST_F(TelaPix, AFormWithoutAUsableProviderMakesNoCharge)
{
    struct Caso {
        const char *psp, *chave, *mensagem;
    } casos[] = {
        {"Ailos", "123e4567-e12b-12d1-a456-426655440000", "[0] PSP configurado é inválido"},
        {"Nenhum", "123e4567-e12b-12d1-a456-426655440000", "[0] PSP configurado é inválido"},
        {"inter", "123e4567-e12b-12d1-a456-426655440000", "[0] PSP configurado é inválido"},
        {"Inter", "chave que não é chave", "[1] PSP configurado é inválido"},
    };
    // A set-up that worked before must not serve the next one.
    ASSERT_TRUE(modulo->ConfiguraPix(4));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.psp);
        prompt.limpa();
        GravaFormaPix(*base, 4, QString::fromLatin1(c.psp), 3600, QStringLiteral("N"), QString::fromUtf8(c.chave));
        TfrmPixRecebimento &f = Abre(V("5.00"));
        ASSERT_TRUE(Espera([&] { return !f.isVisible(); })) << Mensagens();
        EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QString::fromUtf8(c.mensagem)});
        EXPECT_FALSE(f.Resultado.paga());
        EXPECT_EQ(modulo->PSP(), nullptr);
    }
    EXPECT_EQ(psp.quantidadeCobrancas(), 0);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM PIX")).toInt(), 0);
}
