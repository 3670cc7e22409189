// The "Smart TEF" screen offscreen against the loopback service: an order
// polled until paid, a refusal that gives the buttons back, leaving while
// the order is open cancels it, a payment form without its keys, Esc on a
// poll that hangs and the question after it.
#include "tef/PagamentoCartao.h"
#include "tef/SmartTefPendente.h"
#include "tef/TfrmSmartTef.h"
#include "tests/core/test_dm_fixture.h"
#include "tests/support/smarttef/LoopbackSmartTef.h"
#include "platform/ui/PromptService.h"
#include "platform/ui/Teclado.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>

#include <nlohmann/json.hpp>

using pdv::testsmarttef::LoopbackSmartTef;

namespace {

class TelaSmartTef : public DmDemo {
protected:
    void SetUp() override
    {
        DmDemo::SetUp();
        GravaValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("SmartTEF"), QStringLiteral("URL"), servico.url());
        GravaValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("SmartTEF"), QStringLiteral("ArquivoCA"),
                      servico.arquivoCA());
    }
    void TearDown() override
    {
        tela.reset();
        DmDemo::TearDown();
    }
    void FormaPagamento(int tipoRecebimento, const QString &serial, const QString &chave = QStringLiteral("chave-integrador"))
    {
        Executa(QStringLiteral("UPDATE FORMAS_PAGAMENTO SET SMARTTEF_TOKEN_INTEGRADOR = '%1', "
                               "SMARTTEF_TOKEN_JWT = 'jwt-do-integrador', SMARTTEF_TOKEN_LOJA = 'chave-loja', "
                               "SMARTTEF_CNPJ_INTEGRADOR = '98765432000110', SMARTTEF_CNPJ_LOJA = '12345678000195', "
                               "SMARTTEF_SERIAL_POS = '%2', SMARTTEF_TIPO_RECEBIMENTO = %3 WHERE CODIGO = 3")
                    .arg(chave, serial)
                    .arg(tipoRecebimento));
    }
    // The screen as the sale closing opens it for sale 7, its timers short.
    TfrmSmartTef &Tela()
    {
        tela = std::make_unique<TfrmSmartTef>();
        tela->Tag = 1;
        tela->edtCodCli->setText(QStringLiteral("2"));
        tela->edtValor->setText(QStringLiteral("25,90"));
        tela->iCodigo_Venda = 7;
        tela->iCodigo_FormaPagamento = 3;
        tela->sPreTexto = QStringLiteral("CAIXA [1] ");
        tela->TimerConsulta->setInterval(40);
        tela->TimerFechar->setInterval(40);
        tela->TimerIniciar->setInterval(20);
        tela->show();
        tela->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(tela.get()));
        return *tela;
    }
    void Tecla(Qt::Key k)
    {
        QWidget *alvo = QApplication::focusWidget();
        QTest::keyClick(alvo ? alvo : tela.get(), k);
    }
    // Waits for a condition, keeping every message the screen showed (each
    // poll is an HTTPS call: a loaded machine takes seconds).
    bool Espera(const std::function<bool()> &condicao, int ms = 30000)
    {
        return QTest::qWaitFor(
            [&] {
                const QString m = tela->lblMensagem->text();
                if (tela->lblMensagem->isVisible() && !m.isEmpty() && (mensagens.isEmpty() || mensagens.last() != m))
                    mensagens << m;
                return condicao();
            },
            ms);
    }
    QStringList Visiveis() const
    {
        QStringList r;
        for (QPushButton *b : {tela->btnPagar, tela->btnCredito, tela->btnDebito, tela->btnPix})
            if (b->isVisible())
                r << b->objectName();
        return r;
    }
    nlohmann::json Ordem(int i) const
    {
        return nlohmann::json::parse(servico.requisicoes("/commands/order/create").at(i).body.toStdString());
    }

    // An answer to a poll that never comes (a silent service).
    static pdv::testnet::CannedResponse ConsultaPresa()
    {
        pdv::testnet::CannedResponse presa;
        presa.status = 504;
        presa.delayMs = 600000;
        return presa;
    }

    LoopbackSmartTef servico;
    std::unique_ptr<TfrmSmartTef> tela;
    QStringList mensagens;
};

} // namespace

TEST_F(TelaSmartTef, AnOrderPendingTwiceThenPaidClosesTheScreenWithThePayment)
{
    struct Caso {
        const char *nome;
        int tipo;
        const char *serial;
        Qt::Key tecla; // 0: the order starts by itself
        QStringList visiveis;
        const char *pagamento;
        const char *ordem;
    } casos[] = {
        {"só crédito, com terminal", 1, "POS-9", Qt::Key(0), {"btnCredito"}, "CREDIT", "CRD_UNICO"},
        {"todos, débito pela tecla 2", 0, "", Qt::Key_2, {"btnCredito", "btnDebito", "btnPix"}, "DEBIT", "NRM"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        FormaPagamento(c.tipo, QString::fromUtf8(c.serial));
        servico.roteiroDasOrdens({"PDT", "PDT", "CNC"});
        const int consultasAntes = int(servico.requisicoes("/pooling/order/get").size());
        const int ordensAntes = int(servico.requisicoes("/commands/order/create").size());
        mensagens.clear();
        TfrmSmartTef &f = Tela();
        EXPECT_EQ(Visiveis(), c.visiveis);
        EXPECT_EQ(f.edtNome->text(), "MARIA DA SILVA");
        if (c.tecla != Qt::Key(0)) {
            // Nothing starts by itself when there is a choice.
            QTest::qWait(150);
            EXPECT_EQ(servico.requisicoes("/commands/order/create").size(), ordensAntes);
            Tecla(c.tecla);
        }
        ASSERT_TRUE(Espera([&] { return !f.isVisible(); })) << mensagens.join('|').toStdString();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_TRUE(f.bPodeLancamentoEfetuado);
        EXPECT_EQ(mensagens, (QStringList{"AGUARDANDO PAGAMENTO", "PAGAMENTO EFETUADO"}));
        EXPECT_EQ(servico.requisicoes("/pooling/order/get").size() - consultasAntes, 3);
        ASSERT_EQ(servico.requisicoes("/commands/order/create").size(), ordensAntes + 1);

        const nlohmann::json o = Ordem(ordensAntes);
        EXPECT_EQ(o.value("charge_id", ""), "VEN_7");
        EXPECT_DOUBLE_EQ(o.value("value", 0.0), 25.9);
        EXPECT_EQ(o.value("payment_type", ""), c.pagamento);
        EXPECT_EQ(o.value("order_type", ""), c.ordem);
        EXPECT_EQ(o.contains("serial_pos"), *c.serial != 0);
        EXPECT_NE(o.dump().find("CAIXA [1] MARIA DA SILVA"), std::string::npos) << o.dump();
        EXPECT_FALSE(f.sPayIdent.isEmpty());
        EXPECT_EQ(f.sPayIdent, f.OrdemAtual.payment_identifier);
        EXPECT_EQ(f.OrdemAtual.card_brand, "VISA");
        tela.reset();
    }
}

TEST_F(TelaSmartTef, ARefusedOrderGivesTheButtonsBackForANewOrderOfTheSameSale)
{
    FormaPagamento(0, QString());
    servico.roteiroDasOrdens({"PDT", "REJ_PAG"});
    TfrmSmartTef &f = Tela();
    Tecla(Qt::Key_3);
    EXPECT_FALSE(f.btnPix->isEnabled());
    // Sent: kept in the program folder until settled.
    ASSERT_EQ(OrdensSmartTefPendentes().size(), 1);
    EXPECT_EQ(OrdensSmartTefPendentes().at(0).sChargeId, "VEN_7");
    EXPECT_EQ(OrdensSmartTefPendentes().at(0).iCodFormaPagamento, 3);
    ASSERT_TRUE(Espera([&] { return mensagens.contains(QStringLiteral("CANCELADO POS")); }))
        << mensagens.join('|').toStdString();
    // Refused: forgotten.
    EXPECT_TRUE(OrdensSmartTefPendentes().isEmpty());
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.bPodeLancamentoEfetuado);
    EXPECT_FALSE(f.TimerConsulta->isActive());
    for (QPushButton *b : {f.btnCredito, f.btnDebito, f.btnPix})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(Ordem(0).value("payment_type", ""), "PIX");

    // A new order, by the same charge id; the refused one never counts again.
    servico.roteiroDasOrdens({"CNC"});
    Tecla(Qt::Key_1);
    ASSERT_TRUE(Espera([&] { return !f.isVisible(); })) << mensagens.join('|').toStdString();
    EXPECT_TRUE(f.bPodeLancamentoEfetuado);
    ASSERT_EQ(servico.requisicoes("/commands/order/create").size(), 2);
    EXPECT_EQ(Ordem(1).value("charge_id", ""), "VEN_7");
    EXPECT_EQ(f.sPayIdent, "PAY-0002");
    // Paid: kept until the sale's closing is recorded with it.
    ASSERT_EQ(OrdensSmartTefPendentes().size(), 1);
    EXPECT_EQ(OrdensSmartTefPendentes().at(0).sPayIdent, "PAY-0002");
    // Known as approved: a stop before the closing is recorded finds it so.
    EXPECT_TRUE(OrdensSmartTefPendentes().at(0).bAprovada);
    EXPECT_EQ(OrdensSmartTefPendentes().at(0).sDetalhe, "VISA NSU NSU0002");
}

// The screen given the sale's order approved before a stop: it sends no new
// order, checks that one and takes its payment; one reversed since gives the
// buttons back for a new payment; leaving sends no cancellation.
TEST_F(TelaSmartTef, AnOrderApprovedBeforeAStopIsTakenWithoutANewOrder)
{
    const struct {
        const char *nome;
        const char *status;
        bool sai; // the cashier leaves before the answer
        const char *mensagem;
        bool paga;
    } casos[] = {
        {"aprovada", "CNC", false, "PAGAMENTO EFETUADO", true},
        {"estornada depois", "EST", false, "PAGAMENTO ESTORNADO", false},
        {"caixa sai", "CNC", true, "", false},
    };
    FormaPagamento(1, QString());
    int ordem = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        servico.ordemAnterior(QStringLiteral("VEN_7"), QString::fromLatin1(c.status));
        const QString id = QStringLiteral("OLD-%1").arg(++ordem, 4, 10, QLatin1Char('0'));
        mensagens.clear();
        tela = std::make_unique<TfrmSmartTef>();
        tela->edtValor->setText(QStringLiteral("1,00"));
        tela->iCodigo_Venda = 7;
        tela->iCodigo_FormaPagamento = 3;
        tela->sPayIdentAprovado = id;
        tela->TimerConsulta->setInterval(40);
        tela->TimerFechar->setInterval(40);
        tela->TimerIniciar->setInterval(20);
        if (c.sai)
            QTimer::singleShot(0, [this] { tela->btnCancelar->click(); });
        tela->show();
        TfrmSmartTef &f = *tela;
        // Nothing to press while it is checked.
        EXPECT_FALSE(f.btnCredito->isEnabled());
        if (c.sai) {
            ASSERT_TRUE(Espera([&] { return !f.isVisible(); }));
            EXPECT_TRUE(servico.ordensCanceladas().isEmpty());
        } else {
            ASSERT_TRUE(Espera([&] { return mensagens.contains(QString::fromLatin1(c.mensagem)); }))
                << mensagens.join('|').toStdString();
            QTest::qWait(150);
        }
        EXPECT_EQ(f.bPodeLancamentoEfetuado, c.paga);
        EXPECT_EQ(f.isVisible(), !c.paga && !c.sai);
        EXPECT_EQ(f.btnCredito->isEnabled(), !c.paga && !c.sai);
        EXPECT_TRUE(servico.requisicoes("/commands/order/create").isEmpty());
        const QList<QByteArray> consultas = [&] {
            QList<QByteArray> r;
            for (const auto &q : servico.requisicoes("/pooling/order/get"))
                r << q.body;
            return r;
        }();
        if (!c.sai) {
            EXPECT_TRUE(consultas.last().contains(id.toUtf8())) << consultas.last().toStdString();
        }
        tela.reset();
    }
}

TEST_F(TelaSmartTef, LeavingWhileTheOrderIsPendingCancelsItAtTheService)
{
    FormaPagamento(0, QString());
    TfrmSmartTef &f = Tela();
    Tecla(Qt::Key_1);
    ASSERT_TRUE(Espera([&] { return mensagens.contains(QStringLiteral("AGUARDANDO PAGAMENTO")); }));
    f.btnCancelar->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_FALSE(f.bPodeLancamentoEfetuado);
    EXPECT_EQ(servico.ordensCanceladas(), QStringList{"PAY-0001"});
    EXPECT_EQ(servico.statusDaOrdem(QStringLiteral("PAY-0001")), "CAN_ERP");
    EXPECT_TRUE(prompt.textos(PromptKind::Pergunta).isEmpty());
    EXPECT_TRUE(OrdensSmartTefPendentes().isEmpty());
}

namespace {

// The window system's clock, for keys typed at a program moment (a clock
// of its own, far from the program's).
ulong Carimbo(qint64 programaMs)
{
    return ulong(1000000000 + programaMs);
}

// A key as the window system hands it over: stamped when it was typed, to
// the window that has the keyboard.
void TeclaDoSistema(QWidget *janela, Qt::Key tecla, qint64 digitadaMs)
{
    for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent k(t, tecla, Qt::NoModifier);
        k.setTimestamp(Carimbo(digitadaMs));
        QSpontaneKeyEvent::setSpontaneous(&k);
        // As the toolkit hands it over (sendEvent would take it for the program's own).
        QCoreApplication::instance()->notify(janela->windowHandle(), &k);
    }
}

} // namespace

// A poll hangs: the screen says it waits for the service and that Esc ends
// it; Esc is said at once ("ESPERA INTERROMPIDA") and the question about
// leaving comes up. An Enter typed right after the Esc answers nothing,
// whether it reached the screen during the wait or only once the question
// was up: the question waits for the cashier, and an Enter typed once it
// shows answers it (Não: the screen stays and polls on).
TEST_F(TelaSmartTef, AnEnterTypedBeforeTheQuestionShowedDoesNotAnswerIt)
{
    FormaPagamento(0, QString());
    const struct {
        const char *nome;
        bool naEspera; // the Enter reached the screen while the wait went on
    } casos[] = {{"durante a espera", true}, {"com a pergunta na tela", false}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        mensagens.clear();
        TfrmSmartTef &f = Tela();
        Tecla(Qt::Key_1);
        ASSERT_TRUE(Espera([&] { return mensagens.contains(QStringLiteral("AGUARDANDO PAGAMENTO")); }));
        const pdv::testnet::CannedResponse presa = ConsultaPresa();
        const qsizetype consultas = servico.requisicoes("/pooling/order/get").size();
        servico.responderConsulta(presa);
        // The program's own boxes, not the script's.
        PromptService *script = PromptService::install(nullptr);

        int estado = 0;
        qint64 esc = 0, mostrada = 0;
        QString espera, aoPerguntar, pergunta;
        bool aindaAberta = false;
        QTimer olha;
        QObject::connect(&olha, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // Esc once the service holds a poll (a loaded machine takes a
            // while to send it) and the screen says it waits.
            if (estado == 0 && servico.requisicoes("/pooling/order/get").size() > consultas &&
                f.lblEspera->text().startsWith(QStringLiteral("Aguardando o SmartTEF"))) {
                espera = f.lblEspera->text();
                esc = pdv::ui::AgoraMs();
                TeclaDoSistema(&f, Qt::Key_Escape, esc);
                if (c.naEspera)
                    TeclaDoSistema(&f, Qt::Key_Return, esc + 1);
                estado = 1;
            } else if (estado == 1 && box && box->isVisible()) {
                aoPerguntar = f.lblMensagem->text();
                pergunta = box->text();
                mostrada = pdv::ui::AgoraMs();
                if (!c.naEspera)
                    TeclaDoSistema(box, Qt::Key_Return, esc + 1);
                estado = 2;
            } else if (estado == 2 && pdv::ui::AgoraMs() - mostrada > 300) {
                aindaAberta = box && box->isVisible();
                if (box)
                    TeclaDoSistema(box, Qt::Key_Return, pdv::ui::AgoraMs());
                estado = 3;
            }
        });
        olha.start(20);
        const bool respondida = Espera([&] { return estado == 3 && !QApplication::activeModalWidget(); }, 60000);
        olha.stop();
        PromptService::install(script);
        ASSERT_TRUE(respondida) << estado;
        EXPECT_TRUE(espera.endsWith(QStringLiteral(" s - Esc: parar de esperar"))) << espera.toStdString();
        EXPECT_EQ(aoPerguntar, QStringLiteral("ESPERA INTERROMPIDA"));
        EXPECT_TRUE(pergunta.startsWith(QStringLiteral("A espera pelo SmartTEF foi interrompida"))) << pergunta.toStdString();
        EXPECT_TRUE(pergunta.endsWith(QStringLiteral("Sair mesmo assim?"))) << pergunta.toStdString();
        EXPECT_TRUE(aindaAberta);
        // Não: the screen stays, the order open, polled again.
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(Espera([&] { return f.lblMensagem->text() == QLatin1String("AGUARDANDO PAGAMENTO"); }));
        EXPECT_TRUE(f.lblEspera->text().isEmpty()) << f.lblEspera->text().toStdString();
    }
}

// "Não" to leaving after an Esc: the screen stays with the order open and
// says it waits for the payment again, never the Esc's "ESPERA
// INTERROMPIDA"; the next poll's wait shows its countdown under it.
TEST_F(TelaSmartTef, AfterNoToLeavingTheScreenSaysItWaitsAgain)
{
    FormaPagamento(0, QString());
    TfrmSmartTef &f = Tela();
    Tecla(Qt::Key_1);
    ASSERT_TRUE(Espera([&] { return mensagens.contains(QStringLiteral("AGUARDANDO PAGAMENTO")); }));
    const pdv::testnet::CannedResponse presa = ConsultaPresa();
    servico.responderConsulta(presa);
    prompt.limpa();
    prompt.respondeNao();
    prompt.respondeSim();
    // Polls answered at once show no countdown: only one that hangs. The
    // screen is watched from a timer (a poll's wait runs a loop of its own).
    auto esperando = [&] { return f.lblEspera->text().startsWith(QStringLiteral("Aguardando o SmartTEF: ")); };
    auto consultas = [&] { return servico.requisicoes("/pooling/order/get").size(); };
    int estado = 0;
    qsizetype presas = 0;
    QString aposONao, mensagemNaEspera, espera;
    QTimer olha;
    QObject::connect(&olha, &QTimer::timeout, [&] {
        if (estado == 0 && esperando()) {
            presas = consultas();
            // The next poll hangs too: the service stays silent.
            servico.responderConsulta(presa);
            TeclaDoSistema(&f, Qt::Key_Escape, pdv::ui::AgoraMs());
            estado = 1;
        } else if (estado == 1 && prompt.textos(PromptKind::Pergunta).size() == 1) {
            // Answered "Não" at once: what the screen says right after.
            aposONao = f.lblMensagem->isVisible() ? f.lblMensagem->text() : QString();
            estado = 2;
        } else if (estado == 2 && consultas() > presas && esperando()) {
            mensagemNaEspera = f.lblMensagem->text();
            espera = f.lblEspera->text();
            // Esc again, and "Sim": the screen leaves.
            TeclaDoSistema(&f, Qt::Key_Escape, pdv::ui::AgoraMs());
            estado = 3;
        }
    });
    olha.start(20);
    const bool saiu = Espera([&] { return estado == 3 && !f.isVisible(); }, 60000);
    olha.stop();
    ASSERT_TRUE(saiu) << estado;
    EXPECT_EQ(aposONao, QStringLiteral("AGUARDANDO PAGAMENTO"));
    EXPECT_EQ(mensagemNaEspera, QStringLiteral("AGUARDANDO PAGAMENTO"));
    EXPECT_TRUE(espera.endsWith(QStringLiteral(" s - Esc: parar de esperar"))) << espera.toStdString();
    EXPECT_EQ(prompt.textos(PromptKind::Pergunta).size(), 2);
    EXPECT_FALSE(f.bPodeLancamentoEfetuado);
}

TEST_F(TelaSmartTef, APaymentFormWithoutItsKeysOffersNoPayment)
{
    FormaPagamento(1, QString(), QString());
    TfrmSmartTef &f = Tela();
    QTest::qWait(150);
    EXPECT_EQ(f.lblMensagem->text(), "Configurar Forma de Pagamento");
    EXPECT_TRUE(f.lblMensagem->isVisible());
    EXPECT_FALSE(f.btnCredito->isEnabled());
    EXPECT_FALSE(f.edtValor->isVisible());
    EXPECT_EQ(servico.servidor().requestCount(), 0);
    f.btnCancelar->click();
    EXPECT_EQ(f.result(), QDialog::Rejected);
}

TEST_F(TelaSmartTef, TheClosingsCardPaymentReturnsTheConfirmedPaymentsDetails)
{
    FormaPagamento(2, QString());
    servico.roteiroDasOrdens({"PDT", "CNC"});
    // The screen is modal: its timers are shortened once it runs.
    QTimer::singleShot(0, [] {
        if (TfrmSmartTef *f = frmSmartTef.data())
            for (QTimer *t : {f->TimerIniciar, f->TimerConsulta, f->TimerFechar})
                t->setInterval(30);
    });
    PedidoSmartTef pedido;
    pedido.iCodVenda = 8;
    pedido.iCodFormaPagamento = 3;
    pedido.iCodCliente = 1;
    pedido.cValor = Currency::fromScaled(1234, 2);
    pedido.sPreTexto = QStringLiteral("CAIXA [1] ");
    const ResultadoSmartTef r = PagamentoCartaoTelas().PagaSmartTef(nullptr, pedido);
    ASSERT_TRUE(r.bPodeLancamentoEfetuado);
    EXPECT_EQ(r.sCodTransacao, "VEN_8");
    EXPECT_EQ(r.sPayIdent, "PAY-0001");
    EXPECT_EQ(r.sBandeira, "VISA");
    EXPECT_EQ(r.sNSU, "NSU0001");
    EXPECT_EQ(r.sAutorizacao, "A0001");
    EXPECT_EQ(r.sAdquirente, "REDE TESTE");
    EXPECT_EQ(r.sTipoPagamento, "DEBIT");
    EXPECT_DOUBLE_EQ(r.dValorPago, 12.34);
    const auto o = Ordem(0);
    EXPECT_DOUBLE_EQ(o.value("value", 0.0), 12.34);
    EXPECT_EQ(o.value("payment_type", ""), "DEBIT");
}
