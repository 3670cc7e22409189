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

#include <QApplication>
#include <QPointer>
#include <QTimer>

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
            QPointer<TFrmVendasCaixa> t = FrmVendasCaixa.data();
            ASSERT_TRUE(t);
            t->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(t));
            t->edtCodBarra->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(t->edtCodBarra, QStringLiteral("1"));
            QTest::keyClick(t->edtCodBarra, Qt::Key_Return);
            vendaFechada = iCodVendaAtual;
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
