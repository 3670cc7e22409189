// A table's tab handed to the sale (F7 of the table service screen) while
// the shop's database server goes: a server of the test's own, killed as a
// crash kills it and started again, the program started as main() starts
// it. Killed among the tab's items, nothing of the tab is in a sale and the
// tab stays open at the table, to be handed over again; killed once its
// sale was written, the sale is there whole with its fee and cover and
// closes the tab. Either way the station waits for the server with no box.
#include "tests/restaurant/apoio_telas.h"
#include "tests/support/ProgramaFixture.h"
#include "tests/support/ServidorQueVolta.h"

#include "core/data/Impressora.h"
#include "core/screens/FrmEsperaConexao.h"
#include "restaurant/screens/UMesasAtendimento.h"
#include "sale/data/EmissaoNFCe.h"
#include "sale/data/UECF.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/EditValor.h"
#include "sale/screens/UFechaVenda.h"
#include "sale/screens/UVendasCaixa.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

struct QuedaNaEntrega {
    const char *nome;
    const char *etapa; // the sale's step the server dies at
    bool gravada;      // the sale was written before the loss
};

void PrintTo(const QuedaNaEntrega &q, std::ostream *os)
{
    *os << q.nome;
}

class MesaServidorVolta : public ProgramaFixture, public ::testing::WithParamInterface<QuedaNaEntrega> {
protected:
    void SetUp() override
    {
        ProgramaFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, HORA_ABRE) "
                               "VALUES (41, 1, 1, 1, CURRENT_DATE, CURRENT_TIME)"));
        Executa(QStringLiteral("UPDATE CAIXA SET BR_TAXA_SERVICO = 10, BR_TAXA_COVER = 5, BR_PESSOAS_POR_MESA = 'S' "
                               "WHERE COD_CAI = 1"));
        GravaIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"), QStringLiteral("ManterMesaAberta"),
                 QStringLiteral("S"));
        ServidorQueVolta::ServeNoServidor(servidor, base->path(), [this](const auto &...a) { GravaIni(a...); }, &nome);
        if (nome.isEmpty())
            return;
        esperaAntes = TDM::EsperaConexaoMs;
        TDM::EsperaConexaoMs = 60000;
        // Kitchen tickets and receipts are kept, not printed.
        DefineSaidaDocumento([this](const pdv::print::RenderedDocument &, const SaidaImpressao &s) { impressos << s.titulo; });
    }
    void TearDown() override
    {
        DefineObservadorEmissao(nullptr);
        DefineSaidaDocumento({});
        TDM::EsperaConexaoMs = esperaAntes;
        DescartaPassosPendentes();
        ProgramaFixture::TearDown();
    }

    QString NoServidor(const QString &sql) { return ServidorQueVolta::LeNoServidor(nome, sql); }

    // Once the wait for the server is on screen: the server started again
    // a second later.
    void VoltaDuranteAEspera()
    {
        ServidorQueVolta::QuandoEsperar(servidor, 1000, [this](TfrmEsperaConexao *) {
            ++esperas;
            avisosAntesDaVolta = prompt.textos(PromptKind::Aviso);
        });
    }

    pdv::test::ServidorPrivado servidor;
    QString nome;
    int esperaAntes = 0;
    int esperas = 0;
    QStringList avisosAntesDaVolta;
    QStringList impressos;
};

// F5 on the handed-over sale and the closing paid in cash with the whole
// value; what the closing showed as the value.
QString FechaEmDinheiro(TFrmVendasCaixa *v)
{
    QString valor;
    QTimer::singleShot(0, [&] {
        TFrmFechaVenda *f = FrmFechaVenda.data();
        if (!f) {
            ADD_FAILURE() << "o fechamento não abriu";
            return;
        }
        QApplication::processEvents();
        valor = f->pnlValorVenda->text();
        f->DBGridFormas->setCurrentCell(0, 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        if (FrmFechaVenda && FrmFechaVenda->isVisible()) {
            ADD_FAILURE() << "o fechamento não concluiu";
            FrmFechaVenda->done(QDialog::Rejected);
        }
    });
    QTest::keyClick(v->edtCodBarra, Qt::Key_F5);
    return valor;
}

} // namespace

TEST_P(MesaServidorVolta, ContaInteiraNaVendaOuAbertaNaMesa)
{
    const QuedaNaEntrega c = GetParam();
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    bool rodou = false;
    int codigo = 0, entregas = 0;
    QString volta;
    QuandoAparecer([] { return frmMesasAtendimento.data(); }, [&](QWidget *) {
        QPointer<TfrmMesasAtendimento> t = frmMesasAtendimento.data();
        rodou = true;
        t->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(t));
        t->EdtMesa->setFocus();
        QTest::keyClicks(t->EdtMesa, QStringLiteral("5"));
        QTest::keyClick(t->EdtMesa, Qt::Key_Return);
        codigo = t->iCodigoContaMesa;
        ASSERT_GT(codigo, 0) << Mensagens();
        t->btnGarcon[2]->click();
        // Two lines: the server can die between them.
        for (int i = 0; i < 2; ++i) {
            QTest::keyClicks(t->EdtCodPro, QStringLiteral("50"));
            t->EdtCodProExit();
            t->BtnGravar->click();
        }
        prompt.respondeTexto(QStringLiteral("4"));
        t->btnPessoas->click();
        // 44,00 + 10 % + 4 x 5,00
        EXPECT_EQ(t->EdtTotalTotal->text(), QStringLiteral("68,40")) << Mensagens();

        // The first hand-over, with the server killed at the step.
        bool morto = false;
        int itens = 0;
        const QString etapa = QString::fromLatin1(c.etapa);
        DefineObservadorEmissao([&](const QString &e) {
            if (morto || e != etapa || (e == QLatin1String("item") && ++itens < 2))
                return;
            morto = true;
            servidor.Mata();
        });
        VoltaDuranteAEspera();
        // The sale screen once the wait for the server and its message went.
        QuandoAparecer(
            [this]() -> QWidget * {
                TFrmVendasCaixa *v = FrmVendasCaixa.data();
                return esperas == 1 && v && QApplication::activeModalWidget() == v ? v : nullptr;
            },
            [&](QWidget *) {
            QPointer<TFrmVendasCaixa> v = FrmVendasCaixa.data();
            ++entregas;
            ASSERT_TRUE(QTest::qWaitFor(
            [&] { return esperas == 1 && !qobject_cast<TfrmEsperaConexao *>(QApplication::activeModalWidget()); },
            30000))
            << Mensagens();
            DefineObservadorEmissao(nullptr);
            EXPECT_TRUE(morto);
            EXPECT_TRUE(avisosAntesDaVolta.isEmpty()) << Mensagens();
            EXPECT_TRUE(prompt.textos(PromptKind::Aviso).isEmpty()) << Mensagens();
            const QStringList atencao = prompt.textos(PromptKind::Atencao);
            volta = atencao.isEmpty() ? QString() : atencao.last();
            if (c.gravada) {
                // Whole: the two lines, the fee and the cover, and it closes the tab.
                const int venda = iCodVendaAtual;
                ASSERT_GT(venda, 0) << Mensagens();
                EXPECT_EQ(volta, QStringLiteral("A conexão com o banco de dados voltou.\rA venda %1 está aberta como "
                                                "estava, com os itens já registrados: confira e continue.")
                                     .arg(venda));
                EXPECT_EQ(NoServidor(QStringLiteral("SELECT COUNT(*) FROM ITENS_VENDA WHERE COD_VEN = %1").arg(venda)),
                          QStringLiteral("2"));
                EXPECT_EQ(NoServidor(QStringLiteral("SELECT TAXA_GORJETA || ' ' || TAXA_COVER FROM VENDAS WHERE COD_VEN = "
                                                    "%1")
                                         .arg(venda)),
                          QStringLiteral("4.40 20.00"));
                const QString memo = v->MemoItens->toPlainText();
                EXPECT_TRUE(memo.contains(QStringLiteral("Gorjeta Opcional")) &&
                            memo.contains(QStringLiteral("Taxa de Cover")))
                    << memo.toStdString();
                EXPECT_EQ(FechaEmDinheiro(v), QStringLiteral("68,40")) << Mensagens();
                EXPECT_FALSE(v && v->isVisible());
                return;
            }
            // Nothing of it in a sale: back to the table to hand it over again.
            EXPECT_EQ(volta, QStringLiteral("A conexão com o banco de dados voltou.\rO caixa está livre para a próxima "
                                            "venda.\rA conta da mesa não foi trazida para a venda: ela continua aberta "
                                            "na mesa; tecle Esc e receba-a de novo."));
            EXPECT_EQ(v->PanelNomeProduto->text(), QStringLiteral("CAIXA LIVRE"));
            EXPECT_EQ(NoServidor(QStringLiteral("SELECT COUNT(*) FROM ITENS_VENDA")), QStringLiteral("0"));
            EXPECT_EQ(NoServidor(QStringLiteral("SELECT STATUS FROM CONTA_CLIENTE WHERE CODIGO = %1").arg(codigo)),
                      QStringLiteral("0"));
            v->done(QDialog::Rejected);
        });
        QTest::keyClick(t->EdtCodPro, Qt::Key_F7);
        if (!c.gravada && t) {
            // Handed over again with the server there: whole, and closed.
            QuandoAparecer([] { return FrmVendasCaixa.data(); }, [&](QWidget *) {
                QPointer<TFrmVendasCaixa> v = FrmVendasCaixa.data();
                ++entregas;
                const int venda = iCodVendaAtual;
                ASSERT_GT(venda, 0) << Mensagens();
                EXPECT_EQ(NoServidor(QStringLiteral("SELECT COUNT(*) FROM ITENS_VENDA WHERE COD_VEN = %1").arg(venda)),
                          QStringLiteral("2"));
                EXPECT_EQ(FechaEmDinheiro(v), QStringLiteral("68,40")) << Mensagens();
                EXPECT_FALSE(v && v->isVisible());
            });
            QTest::keyClick(t->EdtCodPro, Qt::Key_F7);
        }
        if (t)
            t->close();
    });
    janela->M017Click();
    EXPECT_TRUE(rodou);
    EXPECT_EQ(entregas, c.gravada ? 1 : 2);
    // The tab closed by the one sale that carries its lines.
    EXPECT_EQ(NoServidor(QStringLiteral("SELECT STATUS FROM CONTA_CLIENTE WHERE CODIGO = %1").arg(codigo)),
              QStringLiteral("1"));
    EXPECT_EQ(NoServidor(QStringLiteral("SELECT COUNT(DISTINCT COD_VEN) FROM ITENS_VENDA")), QStringLiteral("1"));
    EXPECT_EQ(NoServidor(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE TOTAL_VEN > 0")), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Quedas, MesaServidorVolta,
                         ::testing::Values(QuedaNaEntrega{"entre_as_linhas", "item", false},
                                           QuedaNaEntrega{"venda_gravada", "importacao-gravada", true}),
                         [](const auto &i) { return std::string(i.param.nome); });
