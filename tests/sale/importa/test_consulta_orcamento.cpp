// The budget look-up on the demo shop: how it opens on a station, what each
// situation filter lists, the texts of its rows, and what it remembers. The
// budgets the demo dates "today" are listed by the day's filter at any hour:
// also at 00:30 UTC on a machine set to UTC, 21:30 of the day before in the
// shop (-03:00), the demo made then.
#include "apoio_importa.h"

#include "core/routines/untFuncoes.h"
#include "platform/db/ResultModel.h"
#include "sale/screens/UConsOrcamento.h"
#include "tests/support/FusoDaMaquina.h"
#include "tests/support/RelogioDeslocado.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QTableView>

#include <optional>

using namespace importa_teste;

namespace {

// The clock the test runs at: the real one, or the next 00:30 UTC on a
// machine set to UTC.
enum class Relogio { Real, MeiaNoiteEMeiaUTC };

std::string NomeDoRelogio(Relogio r)
{
    return r == Relogio::Real ? "RelogioReal" : "MeiaNoiteEMeiaUTC";
}
void PrintTo(Relogio r, std::ostream *os) { *os << NomeDoRelogio(r); }

class ConsultaOrcamento : public Importacao, public ::testing::WithParamInterface<Relogio> {
protected:
    void SetUp() override
    {
        // Before the demo's copy is made: a demo of the moved day is made
        // then, at the moved clock.
        if (GetParam() == Relogio::MeiaNoiteEMeiaUTC) {
            maquina.emplace("UTC");
            QDateTime alvo(QDateTime::currentDateTimeUtc().date(), QTime(0, 30), Qt::UTC);
            if (alvo <= QDateTime::currentDateTimeUtc())
                alvo = alvo.addDays(1);
            DeslocaRelogioPara(alvo);
        }
        Importacao::SetUp();
        janela = IniciaCaixa();
        ASSERT_NE(janela, nullptr) << Mensagens();
        if (GetParam() == Relogio::MeiaNoiteEMeiaUTC) {
            // The machine's day is the next; the shop's, the program's today, 21:30 of the one before.
            ASSERT_EQ(QDateTime::currentDateTimeUtc().time().hour(), 0);
            ASSERT_EQ(QDateTime::currentDateTime().time().hour(), 21);
            ASSERT_EQ(QDate::currentDate(), QDateTime::currentDateTimeUtc().date().addDays(-1));
        }
    }
    void TearDown() override
    {
        Importacao::TearDown();
        RestauraRelogio();
        maquina.reset();
    }
    // The look-up shown, as the import panel shows it.
    std::unique_ptr<TFrmConsOrcamento> Abre()
    {
        auto f = std::make_unique<TFrmConsOrcamento>();
        f->Tag = 1;
        f->show();
        QApplication::processEvents();
        return f;
    }
    // The texts of a column, row by row.
    static QStringList Coluna(TFrmConsOrcamento *f, const QString &legenda)
    {
        int coluna = -1;
        for (int c = 0; c < f->QConsOrcamento->columnCount(); ++c)
            if (f->QConsOrcamento->headerData(c, Qt::Horizontal).toString() == legenda)
                coluna = c;
        QStringList r;
        for (int l = 0; l < f->QConsOrcamento->rowCount(); ++l)
            r << f->QConsOrcamento->text(l, coluna);
        return r;
    }
    TFrmPadraoVidODo *janela = nullptr;
    std::optional<FusoDaMaquina> maquina;
};

} // namespace

TEST_P(ConsultaOrcamento, AbreNoModoCodigoComOsCanceladosEmEstacaoNova)
{
    auto f = Abre();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Consulta de Orçamento"));
    EXPECT_EQ(f->ComboCons->currentText(), QStringLiteral("CÓDIGO"));
    EXPECT_EQ(f->cbxStatus->currentText(), QStringLiteral("Cancelados"));
    EXPECT_EQ(f->GB2->title(), QStringLiteral("Código do Orçamento"));
    EXPECT_TRUE(f->EdtCons->isVisible());
    EXPECT_FALSE(f->EdtDataIni->isVisible());
    EXPECT_EQ(f->EdtDataIni->date(), QDate::currentDate());
    // A number searched with an empty edit: nothing read, the edit keeps the focus.
    QTest::keyClick(f->EdtCons, Qt::Key_Return);
    EXPECT_EQ(f->QConsOrcamento->rowCount(), 0);
    EXPECT_EQ(f->focusWidget(), f->EdtCons);
    // Nothing to choose.
    f->btnCarregarOrc->click();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("Nenhum Orçamento Selecionado")});
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->iSequenciaEscolhida, 0);
}

TEST_P(ConsultaOrcamento, FiltrosDeSituacaoETextosDasLinhas)
{
    Executa(QStringLiteral("UPDATE CLIENTE SET NOME_FANTASIA = 'MERCEARIA DA MARIA' WHERE COD_CLI = 2"));
    // A budget cancelled by its flag, and one in a situation the look-up does not name.
    Executa(QStringLiteral("INSERT INTO ORCAMENTO (CODIGO, SEQUENCIA_DAV, DATA, COD_CLI, COD_TPV, COD_EMP, STATUS, "
                           "CANC_ST) VALUES (5, 1005, CURRENT_DATE, 1, 1, 1, 2, 'S')"));
    Executa(QStringLiteral("INSERT INTO ORCAMENTO (CODIGO, SEQUENCIA_DAV, DATA, COD_CLI, COD_TPV, COD_EMP, STATUS, "
                           "CANC_ST) VALUES (6, 1006, CURRENT_DATE, 1, 1, 1, 7, 'N')"));
    // Another company's budget is not listed.
    Executa(QStringLiteral("INSERT INTO ORCAMENTO (CODIGO, SEQUENCIA_DAV, DATA, COD_CLI, COD_TPV, COD_EMP, STATUS, "
                           "CANC_ST) VALUES (7, 1007, CURRENT_DATE, 1, 1, 2, 2, 'N')"));
    auto f = Abre();
    f->ComboCons->setCurrentIndex(1);
    f->ComboConsChange();
    EXPECT_EQ(f->GB2->title(), QStringLiteral("Data Orçamento"));
    EXPECT_TRUE(f->EdtDataIni->isVisible());
    EXPECT_FALSE(f->EdtCons->isVisible());
    struct Caso {
        int status;
        QStringList orcamentos, situacoes;
    };
    for (const Caso &c : {Caso{5, {"1", "2", "3", "4", "6"}, {"CX", "CX", "AB", "CANC", ""}},
                          Caso{2, {"1", "2"}, {"CX", "CX"}}, Caso{0, {"3"}, {"AB"}}, Caso{3, {"4"}, {"CANC"}},
                          Caso{1, {}, {}}}) {
        f->cbxStatus->setCurrentIndex(c.status);
        f->BtnOk->click();
        EXPECT_EQ(Coluna(f.get(), QStringLiteral("ORC")), c.orcamentos) << c.status;
        EXPECT_EQ(Coluna(f.get(), QStringLiteral("SIT")), c.situacoes) << c.status;
    }
    f->cbxStatus->setCurrentIndex(2);
    f->BtnOk->click();
    EXPECT_EQ(Coluna(f.get(), QStringLiteral("CLIENTE")),
              (QStringList{"MARIA DA SILVA / MERCEARIA DA MARIA", "JOSE DOS SANTOS"}));
    EXPECT_EQ(Coluna(f.get(), QStringLiteral("DAV")), (QStringList{"1001", "1002"}));
    EXPECT_EQ(Coluna(f.get(), QStringLiteral("TOTAL")), (QStringList{"67,17", "23,06"}));
    // Enter in the grid chooses the current budget by its printed number.
    EXPECT_EQ(f->focusWidget(), f->DBGrid1);
    f->DBGrid1->setCurrentIndex(f->QConsOrcamento->index(1, 0));
    QTest::keyClick(f->DBGrid1, Qt::Key_Return);
    EXPECT_EQ(f->iSequenciaEscolhida, 1002);
    EXPECT_FALSE(f->isVisible());
}

TEST_P(ConsultaOrcamento, LembraOModoEASituacaoDaEstacao)
{
    {
        auto f = Abre();
        f->ComboCons->setCurrentIndex(2);
        f->ComboConsChange();
        f->cbxStatus->setCurrentIndex(5);
        QTest::keyClick(f->EdtDataIni, Qt::Key_Escape);
        EXPECT_FALSE(f->isVisible());
    }
    EXPECT_EQ(LeValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("PosicaoCombobox"),
                         QStringLiteral("FrmConsOrcamento.cbxStatus")),
              QStringLiteral("5"));
    auto f = Abre();
    EXPECT_EQ(f->ComboCons->currentIndex(), 2);
    EXPECT_EQ(f->GB2->title(), QStringLiteral("Data Enviado ao Caixa"));
    EXPECT_EQ(f->cbxStatus->currentText(), QStringLiteral("Todos"));
    f->BtnOk->click();
    EXPECT_EQ(Coluna(f.get(), QStringLiteral("ORC")), (QStringList{"1", "2", "4"}));
}

INSTANTIATE_TEST_SUITE_P(, ConsultaOrcamento, ::testing::Values(Relogio::Real, Relogio::MeiaNoiteEMeiaUTC),
                         [](const ::testing::TestParamInfo<Relogio> &i) { return NomeDoRelogio(i.param); });
