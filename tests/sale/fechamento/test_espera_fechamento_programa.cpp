// A bar code scanned while the closing waits for the authority, through the
// program's own start-up: the keys reach the closing (the window with the
// keyboard) and are held by the wait; the closing ends (the note
// authorized, or sent in contingency after the cashier's Esc) and goes.
// The code is never lost nor sold unseen: it is said not recorded once the
// sale screen waits for the cashier again, and no sale holds it.
#include "tests/sale/apoio_programa.h"
#include "tests/support/NoLaco.h"
#include "tests/support/TeclaDoSistema.h"
#include "tests/support/TelaFechamento.h"

#include "platform/ui/ChamadaServico.h"

#include "core/screens/FrmAtencao.h"
#include "platform/ui/ExceptionGuard.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

using namespace venda_teste;
using namespace sefaz_venda;
using pdv::testnet::AutoridadeSimulada;

namespace {

const QString kCodigoLidoNaEspera = QStringLiteral("7891234000071");

// A key pressed and let go as the window system hands it to `janela`.
void TeclaNoFechamento(QWidget *janela, Qt::Key tecla)
{
    for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
        pdv::test::TeclaDoSistema(janela, t, tecla, pdv::ui::AgoraMs());
}

// The sale screen with one item of product 1 rung up (its sale in `venda`).
QPointer<TFrmVendasCaixa> VendeUmItem(int &venda)
{
    QPointer<TFrmVendasCaixa> t = FrmVendasCaixa.data();
    if (!t)
        return t;
    t->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(t));
    t->edtCodBarra->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(t->edtCodBarra, QStringLiteral("1"));
    QTest::keyClick(t->edtCodBarra, Qt::Key_Return);
    venda = iCodVendaAtual;
    return t;
}

class LeituraNaEsperaDoFechamento : public NFCeNoPrograma {
protected:
    void SetUp() override
    {
        NFCeNoPrograma::SetUp();
        // The cashier's register period of today; receipts of this register are NFC-e.
        Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, HORA_ABRE) "
                               "VALUES (41, 1, 1, 2, CURRENT_DATE, CURRENT_TIME)"));
        Executa(QStringLiteral("UPDATE CAIXA SET ST = 0 WHERE COD_CAI = 1"));
    }
    void TearDown() override
    {
        autoridade.soltar();
        NFCeNoPrograma::TearDown();
    }

    AutoridadeSimulada autoridade{sefaz};
};

} // namespace

TEST_F(LeituraNaEsperaDoFechamento, CodigoLidoNaEsperaEDitoENaoVende)
{
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    struct Caso {
        const char *nome;
        bool esc; // the cashier's Esc ends the wait, the code read right after it
    };
    for (const Caso c : {Caso{"lido enquanto a autoridade responde", false}, Caso{"lido logo depois do Esc", true}}) {
        SCOPED_TRACE(c.nome);
        prompt.limpa();
        autoridade.segurar(AutoridadeSimulada::kAutorizacao);
        bool digitado = false, fechamentoFicou = false;
        int vendaFechada = 0, vendaDepois = -1;
        QString campoDepois;
        QTimer::singleShot(0, [&] {
            QPointer<TFrmVendasCaixa> t = VendeUmItem(vendaFechada);
            ASSERT_TRUE(t);
            QTimer::singleShot(0, [&] {
                QPointer<TFrmFechaVenda> f = FrmFechaVenda.data();
                ASSERT_TRUE(f);
                // Once the note waits at the authority: the scanner's keys
                // (after the Esc), to the closing, which has the keyboard.
                QTimer olha;
                QObject::connect(&olha, &QTimer::timeout, [&] {
                    if (digitado || !f || !EsperaEmCurso() ||
                        autoridade.seguradas(AutoridadeSimulada::kAutorizacao) == 0)
                        return;
                    if (c.esc)
                        TeclaNoFechamento(f, Qt::Key_Escape);
                    for (const QChar d : kCodigoLidoNaEspera)
                        TeclaNoFechamento(f, Qt::Key(Qt::Key_0 + d.digitValue()));
                    TeclaNoFechamento(f, Qt::Key_Return);
                    digitado = true;
                    autoridade.soltar();
                });
                olha.start(20);
                // The cash row holds what is due: no change.
                f->btnOK->setFocus(Qt::TabFocusReason);
                QApplication::processEvents();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
                olha.stop();
                if (f && f->isVisible()) {
                    fechamentoFicou = true;
                    f->close();
                }
            });
            QTest::keyClick(t->edtCodBarra, Qt::Key_F5);
            // The sale screen waits for the cashier again.
            pdv::test::NoLacoAte(
                [&] { return Mensagens().find(kCodigoLidoNaEspera.toStdString()) != std::string::npos; }, 30000);
            if (!t)
                return;
            vendaDepois = iCodVendaAtual;
            campoDepois = t->edtCodBarra->text();
            QTest::keyClick(t->edtCodBarra, Qt::Key_Escape);
            if (t && t->isVisible())
                t->done(QDialog::Rejected);
        });
        janela->btnEcf->click();
        EXPECT_TRUE(digitado) << Mensagens();
        EXPECT_FALSE(fechamentoFicou) << Mensagens();
        EXPECT_GT(vendaFechada, 0);
        EXPECT_TRUE(prompt.textos(PromptKind::Atencao)
                        .contains(QStringLiteral("Lido durante a espera e não registrado: %1. Leia-o de novo.")
                                      .arg(kCodigoLidoNaEspera)))
            << Mensagens();
        // The register is free, its field empty: the code sold nothing.
        EXPECT_EQ(vendaDepois, 0) << Mensagens();
        EXPECT_EQ(campoDepois, QString());
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE COD_VEN > %1").arg(vendaFechada)).toInt(), 0);
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM ITENS_VENDA WHERE COD_VEN = %1").arg(vendaFechada)).toInt(),
                  1);
    }
}

namespace {

// The window the window system would give a key to now: the one on top.
QWidget *JanelaDoTeclado()
{
    if (QWidget *m = QApplication::activeModalWidget(); m && m->isVisible())
        return m;
    return QApplication::activeWindow();
}

// What the error log says from `desde` (its size then) on.
QString LogDesde(qint64 desde)
{
    QFile log(ExceptionGuard::errorLog().currentFile());
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    log.seek(desde);
    return QString::fromLatin1(log.readAll());
}

qint64 TamanhoDoLog()
{
    return QFileInfo(ExceptionGuard::errorLog().currentFile()).size();
}

} // namespace

// With the program's own boxes: the cashier's Esc ends the closing's wait
// for a silent authority, and a scanner reads the next customer's code
// (8 ms a key) 0,2 to 2,0 s after it, wherever the keyboard is then (the
// closing, the contingency's message, the sale screen). The code is sold
// whole or said whole (on screen and in the error log), never lost and
// never in pieces, and its Enter closes no message.
TEST_F(LeituraNaEsperaDoFechamento, CodigoLidoDepoisDoEscEVendidoOuDitoInteiro)
{
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    PromptService::install(nullptr);
    struct Volta {
        ScriptedPromptService *prompt;
        ~Volta() { PromptService::install(prompt); }
    } volta{&prompt};
    const QString kCodigo = QStringLiteral("7891234000149");
    QStringList falhas;
    int rodadasVendido = 0, rodadasDito = 0;
    for (int depoisMs = 200; depoisMs <= 2000; depoisMs += 100) {
        SCOPED_TRACE(depoisMs);
        const qint64 logAntes = TamanhoDoLog();
        autoridade.segurar(AutoridadeSimulada::kAutorizacao);
        int vendaFechada = 0;
        bool teclasDadas = false, mensagemFechadaPeloCodigo = false;
        QStringList notas;
        QTimer::singleShot(0, [&] {
            QPointer<TFrmVendasCaixa> t = VendeUmItem(vendaFechada);
            ASSERT_TRUE(t);
            QTimer::singleShot(0, [&] {
                QPointer<TFrmFechaVenda> f = FrmFechaVenda.data();
                ASSERT_TRUE(f);
                // Once the note waits at the authority: Esc a second later,
                // then the scanner's keys, each at its own moment, to the
                // window on top then.
                QTimer olha;
                std::vector<std::unique_ptr<QTimer>> teclas;
                QObject::connect(&olha, &QTimer::timeout, [&] {
                    if (!teclas.empty() || !EsperaEmCurso() ||
                        autoridade.seguradas(AutoridadeSimulada::kAutorizacao) == 0)
                        return;
                    const qint64 esc = pdv::ui::AgoraMs() + 1000;
                    const auto aos = [&](qint64 quando, Qt::Key k, bool ultima) {
                        auto timer = std::make_unique<QTimer>();
                        timer->setSingleShot(true);
                        // Keys in the order typed: a coarse timer may fire a
                        // later key's first.
                        timer->setTimerType(Qt::PreciseTimer);
                        QObject::connect(timer.get(), &QTimer::timeout, [&, quando, k, ultima] {
                            QWidget *alvo = JanelaDoTeclado();
                            if (!alvo)
                                return;
                            const bool mensagem = qobject_cast<TfrmAtencao *>(alvo);
                            for (const QEvent::Type tipo : {QEvent::KeyPress, QEvent::KeyRelease})
                                pdv::test::TeclaDoSistema(alvo, tipo, k, quando);
                            if (ultima) {
                                QCoreApplication::processEvents();
                                mensagemFechadaPeloCodigo = mensagem && !alvo->isVisible();
                                // The cashier answers only from now on.
                                teclasDadas = true;
                            }
                        });
                        timer->start(int(std::max<qint64>(0, quando - pdv::ui::AgoraMs())));
                        teclas.push_back(std::move(timer));
                    };
                    aos(esc, Qt::Key_Escape, false);
                    qint64 quando = esc + depoisMs;
                    for (const QChar d : kCodigo) {
                        aos(quando, Qt::Key(Qt::Key_0 + d.digitValue()), false);
                        quando += 8;
                    }
                    aos(quando, Qt::Key_Return, true);
                });
                olha.start(20);
                // The messages the closing brings up: read (their notes) and
                // answered by the cashier once the scanner is done.
                QTimer responde;
                QObject::connect(&responde, &QTimer::timeout, [&] {
                    auto *m = qobject_cast<TfrmAtencao *>(QApplication::activeModalWidget());
                    if (!m || !m->isVisible() || !teclasDadas || pdv::ui::TeclasRetidas())
                        return;
                    if (auto *nota = m->findChild<QLabel *>(QStringLiteral("lblNota")); nota && nota->isVisibleTo(m))
                        notas << nota->text();
                    for (const QEvent::Type tipo : {QEvent::KeyPress, QEvent::KeyRelease})
                        pdv::test::TeclaDoSistema(m, tipo, Qt::Key_Return, pdv::ui::AgoraMs());
                });
                responde.start(50);
                f->btnOK->setFocus(Qt::TabFocusReason);
                QApplication::processEvents();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
                olha.stop();
                // The keys that go after the closing ended.
                pdv::test::NoLacoAte([&] { return teclasDadas; }, 30000);
                pdv::test::NoLacoAte([&] { return !qobject_cast<TfrmAtencao *>(QApplication::activeModalWidget()); },
                                     30000);
                responde.stop();
                if (f && f->isVisible())
                    f->close();
            });
            QTest::keyClick(t->edtCodBarra, Qt::Key_F5);
            pdv::test::NoLacoAte([&] { return teclasDadas; }, 30000);
            // What became of it settles (a code named over the sale screen
            // comes in a message of its own).
            QTest::qWait(1500);
            while (auto *m = qobject_cast<TfrmAtencao *>(QApplication::activeModalWidget())) {
                if (auto *nota = m->findChild<QLabel *>(QStringLiteral("lblNota")); nota && nota->isVisibleTo(m))
                    notas << nota->text();
                notas << m->findChild<QPlainTextEdit *>(QStringLiteral("mmMensagem"))->toPlainText();
                m->reject();
                QTest::qWait(100);
            }
            if (t) {
                QTest::keyClick(t->edtCodBarra, Qt::Key_Escape);
                if (t && t->isVisible())
                    t->done(QDialog::Rejected);
            }
        });
        janela->btnEcf->click();
        autoridade.soltar();
        ASSERT_TRUE(teclasDadas);
        EXPECT_FALSE(mensagemFechadaPeloCodigo);
        const int vendidos = Valor(QStringLiteral("SELECT COUNT(*) FROM ITENS_VENDA I JOIN PRODUTO P ON P.COD_PRO = "
                                                  "I.COD_PRO WHERE I.COD_VEN > %1 AND P.CODIGO_BARRA_PRO = '%2'")
                                       .arg(vendaFechada)
                                       .arg(kCodigo))
                                 .toInt();
        const QString log = LogDesde(logAntes);
        const bool dito = log.contains(kCodigo);
        // Any run of the code's digits said apart from the whole code is a piece.
        QString semOCodigo = log;
        semOCodigo.remove(kCodigo);
        bool pedaco = false;
        for (int n = 3; n < kCodigo.size() && !pedaco; ++n)
            pedaco = semOCodigo.contains(QStringLiteral(": ") + kCodigo.left(n) + QLatin1Char('.')) ||
                     semOCodigo.contains(kCodigo.right(n) + QLatin1Char('.'));
        if (!((vendidos == 1) != dito) || pedaco)
            falhas << QStringLiteral("%1 ms: vendido %2 vez(es), dito %3, pedaço %4; notas: %5")
                          .arg(depoisMs)
                          .arg(vendidos)
                          .arg(dito)
                          .arg(pedaco)
                          .arg(notas.join(QStringLiteral(" | ")));
        rodadasVendido += vendidos == 1;
        rodadasDito += dito;
        // The next round with a free register.
        if (vendidos > 0)
            Executa(QStringLiteral("DELETE FROM ITENS_VENDA WHERE COD_VEN > %1").arg(vendaFechada));
    }
    RecordProperty("rodadas_vendido", rodadasVendido);
    RecordProperty("rodadas_dito_inteiro", rodadasDito);
    EXPECT_TRUE(falhas.isEmpty()) << falhas.join(QLatin1Char('\n')).toStdString();
}
