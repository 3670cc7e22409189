// Recording a sale and closing its register period exclude each other, with
// two stations on one database of the shop's server: a sale never lands on a
// period another station closed (the cashier is told, and the sale goes to
// the period opened next), and a closing started while a sale is being
// recorded waits for it and counts it.
#include "cash_receivables/register/FechamentoCaixa.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/untFuncoes.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/PromptService.h"
#include "sale/data/UECF.h"
#include "tests/support/EstacaoNoServidor.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// One station: the program's data module on the server database. A run
// started by a test as another station gets the database in
// PDV_PERIODO_BANCO and finds it seeded.
class PeriodoServidor : public EstacaoNoServidor {
protected:
    PeriodoServidor() : EstacaoNoServidor("PDV_PERIODO_BANCO", "periodo") {}
    void SetUp() override
    {
        EstacaoNoServidor::SetUp();
        if (IsSkipped())
            return;
        dDataHoraAtual = QDateTime(QDate(2026, 3, 10), QTime(18, 5, 30));
        if (proprio) {
            // Period 41 open since 08:00; sale 900 of 50,00 started at 10:00, its closing not recorded yet.
            Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, "
                                   "HORA_ABRE) VALUES (41, 1, 1, 1, '2026-03-10', '08:00:00')"));
            Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, DATA_VEN, DATA_HORA_VEN, COD_EMP, COD_CAI, COD_USU, "
                                   "COD_CLI, COD_VEND, COD_TPV, COD_ES, COD_ID_CAIXA, TOTAL_VEN, DESCONTO_VEN, "
                                   "CANCELADA_VEN) VALUES (900, '2026-03-10', '2026-03-10 10:00:00', 1, 1, 1, 1, 2, 1, "
                                   "1, 41, 0, 0, 0)"));
        }
        iIdCaixa = 41;
    }
    // The closing of sale 900: 50,00 in cash.
    static FechamentoVenda Fechamento900()
    {
        FechamentoVenda f;
        f.iCodVenda = 900;
        f.iModelo = MODELO_NAO_FISCAL;
        f.cTotal = Currency::fromInt(50);
        f.formas = {FormaPagamentoVenda{1, Currency::fromInt(50), {}, {}, {}, {}}};
        return f;
    }
};

} // namespace

TEST_F(PeriodoServidor, ASaleIsNeverRecordedOnAPeriodAnotherStationClosed)
{
    // The other station's closing has the period's row and commits while
    // this station records the sale.
    std::atomic<bool> fechando{false};
    std::string erro;
    std::thread outra([&] {
        try {
            auto c = Estacao();
            pdv::db::Transaction tr(c.get());
            pdv::db::Query q(c.get(), &tr);
            q.setSQL(QStringLiteral("UPDATE ABRE_FECHA_CAIXA SET DATA_FECHA = '2026-03-10', HORA_FECHA = '18:05:59' "
                                    "WHERE CODIGO = 41 AND DATA_FECHA IS NULL"));
            q.execSQL();
            fechando = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            tr.commit();
        } catch (const std::exception &e) {
            erro = e.what();
            fechando = true;
        }
    });
    while (!fechando)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(GravaFechamentoVenda(Fechamento900()));
    outra.join();
    ASSERT_TRUE(erro.empty()) << erro;
    const QStringList avisos = prompt.textos(PromptKind::Aviso);
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos.at(0).endsWith(MSG_CAIXA_FECHADO.arg(41))) << avisos.at(0).toStdString();
    EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = 900")), "0");
    EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE COD_VEN = 900 AND TOTAL_VEN = 0")), "1");
    // This station's period is known closed: the next step asks to open one.
    EXPECT_EQ(iIdCaixa, 0);

    // Refused again while no period is open here.
    EXPECT_FALSE(GravaFechamentoVenda(Fechamento900()));
    EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = 900")), "0");

    // The cashier opens the register again: the sale is closed in the new
    // period, as a sale of now.
    Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, HORA_ABRE) "
                           "VALUES (42, 1, 1, 1, '2026-03-10', '18:05:00')"));
    iIdCaixa = 42;
    EXPECT_TRUE(GravaFechamentoVenda(Fechamento900()));
    EXPECT_EQ(Texto(QStringLiteral("SELECT COD_ID_CAIXA || '|' || DATA_HORA_VEN || '|' || TOTAL_VEN FROM VENDAS WHERE "
                                   "COD_VEN = 900")),
              "42|2026-03-10 18:05:30.0000|50.00");
    EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = 900")), "1");
}

// The other station of the test below: records sale 900's closing.
TEST_F(PeriodoServidor, DISABLED_OutraEstacaoGravaAVenda)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo do teste PeriodoServidor.AClosingWaitsForASaleBeingRecordedAndCountsIt";
    ASSERT_TRUE(GravaFechamentoVenda(Fechamento900())) << prompt.textos(PromptKind::Aviso).join('|').toStdString();
}

TEST_F(PeriodoServidor, AClosingWaitsForASaleBeingRecordedAndCountsIt)
{
    // The other station's recording is held right after it took the period
    // (a third connection holds the sale's row for a moment).
    auto freio = Estacao();
    pdv::db::Transaction trFreio(freio.get());
    pdv::db::Query qFreio(freio.get(), &trFreio);
    qFreio.setSQL(QStringLiteral("UPDATE VENDAS SET TOTAL_VEN = TOTAL_VEN WHERE COD_VEN = 900"));
    qFreio.execSQL();

    QProcess filho;
    OutraEstacao(filho, QStringLiteral("PeriodoServidor.DISABLED_OutraEstacaoGravaAVenda"));
    ASSERT_TRUE(filho.waitForStarted());
    struct Encerra {
        QProcess &p;
        pdv::db::Transaction &t;
        ~Encerra()
        {
            t.rollbackQuietly();
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished();
            }
        }
    } encerra{filho, trFreio};

    // Until the other station holds the period's row.
    bool retido = false;
    for (int i = 0; i < 150 && !retido && filho.state() != QProcess::NotRunning; ++i) {
        auto sonda = Estacao();
        pdv::db::Transaction t(sonda.get());
        t.setLockTimeout(1);
        pdv::db::Query q(sonda.get(), &t);
        q.setSQL(QStringLiteral("UPDATE ABRE_FECHA_CAIXA SET COD_USU = COD_USU WHERE CODIGO = 41"));
        try {
            q.execSQL();
        } catch (const pdv::db::DbError &e) {
            retido = e.kind() == pdv::db::DbError::Kind::LockConflict;
        }
        t.rollbackQuietly();
        if (!retido)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(retido) << "a outra estação gravou sem reter o período: " << filho.readAll().toStdString();

    // The closing starts now and must wait for that sale.
    std::thread solta([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        trFreio.rollbackQuietly();
    });
    caixa::DadosFechamento d;
    d.idCaixa = 41;
    d.momento = dDataHoraAtual;
    EXPECT_NO_THROW(caixa::GravaFechamento(d));
    solta.join();
    ASSERT_TRUE(filho.waitForFinished(60000));
    EXPECT_EQ(filho.exitCode(), 0) << filho.readAll().toStdString();

    EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM ABRE_FECHA_CAIXA WHERE CODIGO = 41 AND DATA_FECHA = "
                                   "'2026-03-10'")),
              "1");
    EXPECT_EQ(Texto(QStringLiteral("SELECT COUNT(*) FROM VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = 900")), "1");
    // The closing's totals, read after it, have the sale.
    const caixa::TotaisFechamento t =
        caixa::BuscaTotaisFechamento(QDateTime(QDate(2026, 3, 10), QTime(8, 0)),
                                     QDateTime(QDate(2026, 3, 10), caixa::HoraFechamento(d.momento)), 1, {}, false);
    EXPECT_EQ(t.SomaFormas(), Currency::fromInt(50));
}
