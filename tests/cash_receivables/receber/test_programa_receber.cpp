// The receivables reached as the program reaches them, started as main()
// starts it: a sale closed on credit from the main window's sale button
// (the closing's promissory-note amount goes through the credit-sale
// customer screen the start-up created), and the main window's receivables
// command receiving one of those instalments.
#include "tests/cash_receivables/receber/calendario.h"
#include "tests/cash_receivables/receber/quando.h"
#include "tests/cash_receivables/receber/recebe_pelo_menu.h"
#include "tests/support/ProgramaFixture.h"

#include "cash_receivables/screens/UContasRecRec.h"
#include "cash_receivables/screens/UDadosCliente.h"
#include "cash_receivables/screens/URecebimentoPDV.h"
#include "core/data/Impressora.h"
#include "core/data/Modulos.h"
#include "platform/ui/CurrencyEdit.h"
#include "sale/data/UECF.h"
#include "sale/screens/UFechaVenda.h"
#include "sale/screens/UVendasCaixa.h"
#include "sale/screens/VizinhosVenda.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

class ProgramaReceber : public ProgramaFixture {
protected:
    void SetUp() override
    {
        ProgramaFixture::SetUp();
        // The cashier's register period of today; promissory notes to a
        // printer of their own.
        Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, HORA_ABRE) "
                               "VALUES (41, 1, 1, 2, CURRENT_DATE, CURRENT_TIME)"));
        Executa(QStringLiteral("UPDATE PARAMETROS SET IMPRESSORAPROMISSORIA = 'PROMISSORIAS'"));
        DefineSaidaDocumento([this](const pdv::print::RenderedDocument &, const SaidaImpressao &s) {
            impressos << s.titulo + QLatin1Char('@') + s.impressora;
        });
    }
    void TearDown() override
    {
        for (QTimer *t : timers)
            delete t;
        DefineSaidaDocumento({});
        ProgramaFixture::TearDown();
    }

    // The main window's sale button: one item rung up for customer 2 (MARIA
    // DA SILVA, sale type 2 "A PRAZO", three instalments), the whole sale on
    // the promissory note, the instalments confirmed on the credit-sale
    // customer screen the start-up created.
    struct VendaPrazo {
        int venda = 0;
        bool dadosCliente = false, fechamento = false;
    };
    // The windows' actions write into the fixture, which outlives them.
    VendaPrazo FechaVendaAPrazo(TFrmPadraoVidODo *janela)
    {
        VendaPrazo &r = vendaPrazo;
        r = {};
        timers << QuandoModal<TFrmDadosClienteTela>(
            [&](TFrmDadosClienteTela *f) {
                r.dadosCliente = true;
                EXPECT_EQ(f->EdtNomeTPV->text(), "A PRAZO");
                EXPECT_EQ(f->EdtNomeCli->text(), "MARIA DA SILVA");
                QTest::keyClick(f->BtnOK, Qt::Key_Return);
                EXPECT_EQ(f->QBuscaParc->rowCount(), 3);
                EXPECT_EQ(f->focusWidget(), f->BtnSair);
                QTest::keyClick(f->focusWidget(), Qt::Key_Return); // "&sair"
            },
            [](TFrmDadosClienteTela *f) { return !f->EdtNomeCli->text().isEmpty(); });
        timers << QuandoModal<TFrmVendasCaixa>([&](TFrmVendasCaixa *t) {
            t->activateWindow();
            // The customer choice hands over a credit customer on the term table.
            ClienteVenda c;
            c.iCodCliente = 2;
            c.sNome = QStringLiteral("MARIA DA SILVA");
            c.iCodTipoVenda = 2;
            c.sNomeTipoVenda = QStringLiteral("A PRAZO");
            c.sTipoCredito = QStringLiteral("PR");
            t->AplicaCliente(c);
            t->edtCodBarra->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(t->edtCodBarra, QStringLiteral("2*7891234000071"));
            QTest::keyClick(t->edtCodBarra, Qt::Key_Return);
            r.venda = iCodVendaAtual;
            timers << QuandoModal<TFrmFechaVenda>([&](TFrmFechaVenda *f) {
                r.fechamento = true;
                QApplication::processEvents();
                int linha = -1;
                for (int i = 0; i < f->CDSFormas.size(); ++i)
                    if (f->CDSFormas[i].TIPO == QLatin1String("PR"))
                        linha = i;
                ASSERT_GE(linha, 0) << "sem promissória no fechamento";
                // The whole sale on the promissory note, nothing in cash.
                for (int i = 0; i < f->CDSFormas.size(); ++i)
                    f->DefineValorForma(i, i == linha ? f->edtValorVenda->value() : Currency());
                f->btnOK->setFocus(Qt::OtherFocusReason);
                QTest::keyClick(f->btnOK, Qt::Key_PageDown);
                if (f->isVisible()) {
                    ADD_FAILURE() << "o fechamento não fechou: " << Mensagens();
                    f->close();
                }
            });
            QTest::keyClick(t->edtCodBarra, Qt::Key_F5);
            QTest::keyClick(t->edtCodBarra, Qt::Key_Escape);
            if (t->isVisible())
                t->done(QDialog::Rejected);
        });
        janela->btnEcf->click();
        return r;
    }

    VendaPrazo vendaPrazo;
    QStringList impressos;
    QList<QTimer *> timers;
};

TEST_F(ProgramaReceber, VendaAPrazoFechadaPelaJanelaPrincipal)
{
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    // The credit-sale customer screen is the module the start-up made.
    ASSERT_TRUE(dynamic_cast<TFrmDadosClienteTela *>(FrmDadosCliente));

    const VendaPrazo r = FechaVendaAPrazo(janela);
    const int venda = r.venda;
    EXPECT_TRUE(r.fechamento) << Mensagens();
    EXPECT_TRUE(r.dadosCliente) << Mensagens();
    ASSERT_GT(venda, 0);
    EXPECT_EQ(Valor(QStringLiteral("SELECT LIST(COD_FORMA || '=' || VALOR, ' ') FROM VENDAS_FORMAS_PAGAMENTO WHERE "
                                   "COD_VENDA = %1 AND VALOR > 0").arg(venda)).toString(),
              "6=52.28"); // the term price table
    EXPECT_EQ(Valor(QStringLiteral("SELECT LIST(PARCELA_CTR || ':' || VALOR_CTR, ' ') FROM (SELECT PARCELA_CTR, "
                                   "VALOR_CTR FROM CONTAS_RECEBER WHERE COD_VENDA = %1 ORDER BY COD_CTR)").arg(venda))
                  .toString(),
              "1:17.43 2:17.43 3:17.42"); // to the cent, the last one takes the rest
    EXPECT_TRUE(impressos.contains(QStringLiteral("ppDuplicata@PROMISSORIAS"))) << impressos.join(' ').toStdString();
}

// A customer with a fixed due day: the instalments of the sale fall on
// that day of the following months (the month's last day in a shorter one).
TEST_F(ProgramaReceber, VendaAPrazoDeClienteComDiaFixoVenceNoDiaDoCliente)
{
    const QDate hoje = QDate::currentDate();
    // Today's day: the first instalment goes to next month.
    Executa(QStringLiteral("UPDATE CLIENTE SET MENSALIDADE_DIA_VENCIMENTO = %1 WHERE COD_CLI = 2").arg(hoje.day()));
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const VendaPrazo r = FechaVendaAPrazo(janela);
    ASSERT_TRUE(r.dadosCliente) << Mensagens();
    ASSERT_GT(r.venda, 0);
    QStringList esperado;
    for (int i = 1; i <= 3; ++i) {
        const QDate mes = QDate(hoje.year(), hoje.month(), 1).addMonths(i);
        esperado << QDate(mes.year(), mes.month(), std::min(hoje.day(), mes.daysInMonth())).toString(Qt::ISODate);
    }
    EXPECT_EQ(Valor(QStringLiteral("SELECT LIST(VENCTO_CTR, ' ') FROM (SELECT VENCTO_CTR FROM CONTAS_RECEBER WHERE "
                                   "COD_VENDA = %1 ORDER BY PARCELA_CTR)").arg(r.venda))
                  .toString(),
              esperado.join(QLatin1Char(' ')));
}

// The calendar table: the credit-sale customer screen the start-up made
// writes the instalments of customer 2 for sales on month ends (short
// months, a leap February) with every fixed due day; each plan's dates are
// the ones an independent calendar gives, the first always after the day
// of the sale (30/04 with day 31 is due 31/05, never 30/04).
TEST_F(ProgramaReceber, DiaFixoConfereComOCalendarioNaTelaDoCrediario)
{
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    auto *tela = dynamic_cast<TFrmDadosClienteTela *>(FrmDadosCliente);
    ASSERT_TRUE(tela);
    const QDate vendas[] = {QDate(2026, 4, 30), QDate(2026, 11, 30), QDate(2026, 12, 31),
                            QDate(2027, 1, 31), QDate(2027, 2, 28), QDate(2028, 2, 29)};
    int casos = 0;
    QStringList diferentes;
    for (const QDate &venda : vendas) {
        for (int dia = 1; dia <= 31; ++dia, ++casos) {
            Executa(QStringLiteral("UPDATE CLIENTE SET MENSALIDADE_DIA_VENCIMENTO = %1 WHERE COD_CLI = 2").arg(dia));
            QString obtido = QStringLiteral("(a tela não abriu)");
            timers << QuandoModal<TFrmDadosClienteTela>(
                [&](TFrmDadosClienteTela *f) {
                    // The shop's clock on the day of the sale as "Lancar Receber" is pressed.
                    dDataHoraAtual = QDateTime(venda, QTime(17, 45));
                    QTest::keyClick(f->BtnOK, Qt::Key_Return);
                    QList<QDate> datas;
                    for (int i = 0; i < f->QBuscaParc->rowCount(); ++i)
                        datas << f->QBuscaParc->value(i, QStringLiteral("VENCTO_CTR")).asDate();
                    obtido = DatasISO(datas);
                    QTest::keyClick(f, Qt::Key_Escape); // "&Cancelar": the instalments go
                },
                [](TFrmDadosClienteTela *f) { return f->EdtCodCli->text() == QLatin1String("2"); });
            tela->Lanca(PedidoDadosCliente{QStringLiteral("PR"), 2, 9001, Currency::fromInt(90)});
            const QString esperado = DatasISO(VencimentosPeloCalendario(venda, dia, 3));
            if (obtido != esperado)
                diferentes << venda.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" dia %1: ").arg(dia) +
                                  obtido + QStringLiteral(" (calendário: ") + esperado + QLatin1Char(')');
        }
    }
    EXPECT_EQ(casos, 186);
    EXPECT_TRUE(diferentes.isEmpty()) << diferentes.size() << " de " << casos << " diferem:\n"
                                      << diferentes.join(QLatin1Char('\n')).toStdString() << "\n" << Mensagens();
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM CONTAS_RECEBER WHERE COD_VENDA = 9001")).toInt(), 0);
}

TEST_F(ProgramaReceber, RecebimentoPeloMenuDaJanelaPrincipal)
{
    Executa(QStringLiteral("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_EMP, DATA_CTR, COD_CLI, VENCTO_CTR, "
                           "VALOR_CTR, PARCELA_CTR, CODIGO_CLASSIFICACAO, JUROS_ATRASO, MULTA_ATRASO) VALUES (900, 1, 1, "
                           "CURRENT_DATE - 40, 3, CURRENT_DATE + 20, 75, '1', 1, 2, 2)"));
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    bool recebido = false;
    prompt.respondeSim(); // Confirma o Recebimento?
    prompt.respondeNao(); // Confirma a Impressão do Recibo?
    RecebePeloMenu(janela, 3, 1,
                   [&](TfrmRecebimentoPDV *r) {
                       EXPECT_EQ(r->EdtTotalLiq->value(), Currency::fromInt(75));
                       QTest::keyClick(r->btnReceber, Qt::Key_Return);
                       recebido = true;
                   },
                   timers);
    EXPECT_TRUE(recebido) << Mensagens();
    EXPECT_EQ(Valor(QStringLiteral("SELECT VLRPAGO_CTR || '|' || COD_ID_CAIXA || '|' || COD_USU_BAIXA FROM CONTAS_RECEBER "
                                   "WHERE COD_CTR = 900"))
                  .toString(),
              "75.00|41|2");
}

} // namespace
