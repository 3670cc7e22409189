// The small screens of the sale, opened as the program opens them (the
// screen registry of the started program): the price check, the release
// password and the instalment edit.
#include "tests/support/ProgramaFixture.h"

#include "sale/rules/EstadoVenda.h"
#include "sale/screens/EditValor.h"
#include "sale/screens/UAlteraParcela.h"
#include "sale/screens/UConsProdCodBarra.h"
#include "sale/screens/USenhaLiberaVenda.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QTimer>

#include <ostream>

// GoogleTest finds this overload by argument-dependent lookup, so a failed comparison of two
// QStrings prints readable text in quotes. It has to be declared before the assertions that use
// it.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Gives the tests a way to drive a modal screen from the inside: the steps are queued first, then
// the screen's own event loop runs them.
class DialogosVenda : public ProgramaFixture {
protected:
    void TearDown() override
    {
        // The price check installs a clock that holds its local `agora` by reference. That local
        // is gone when the test body ends, so the clock is cleared before the base fixture closes
        // the program.
        DefineRelogioVenda(nullptr);
        ProgramaFixture::TearDown();
    }
    // Opens a registered screen modally and runs `passos` on it.
    template <typename T>
    void Abre(const QString &nome, const PedidoTela &pedido, const std::function<void(T *)> &passos)
    {
        TFrmPadraoVidODo *janela = IniciaCaixa();
        ASSERT_NE(janela, nullptr) << Mensagens();
        auto *tela = qobject_cast<T *>(CriaTela(nome, janela, pedido));
        ASSERT_NE(tela, nullptr) << nome.toStdString();
        // Becomes null if the screen is destroyed during the steps, which keeps the visibility
        // checks and the final delete valid; deleting null does nothing.
        QPointer<T> viva(tela);
        bool rodou = false;
        // Queued before exec(), because exec() blocks until the screen closes. The zero timer
        // fires inside that nested loop, while the locals captured by reference still exist.
        QTimer::singleShot(0, [&] {
            rodou = true;
            tela->activateWindow();
            // EXPECT rather than ASSERT: an ASSERT would return from the lambda here and skip the
            // closing lines below, leaving exec() waiting.
            EXPECT_TRUE(QTest::qWaitForWindowActive(tela));
            passos(tela);
            // Steps that leave the screen open would hang the test in exec(). Escape is tried
            // first, as a user would, then done() forces the end.
            if (viva && viva->isVisible())
                QTest::keyClick(viva, Qt::Key_Escape);
            if (viva && viva->isVisible())
                viva->done(QDialog::Rejected);
        });
        tela->exec();
        // Without this, a screen that closed before the timer fired would pass with none of its
        // steps run.
        EXPECT_TRUE(rodou);
        delete viva.data();
    }
};

// Replaces whatever the field holds and confirms with Return. Return may close the screen that
// owns the field, so callers check the screen again before using it.
void Entra(QLineEdit *e, const QString &texto)
{
    e->setFocus(Qt::OtherFocusReason);
    e->selectAll();
    QTest::keyClicks(e, texto);
    QTest::keyClick(e, Qt::Key_Return);
}

} // namespace

// The price check reads codes as the sale screen does: a label is first a
// bar code, the promotion counts only inside its days and hours.
TEST_F(DialogosVenda, ConsultaDePrecoPorCodigoDeBarras)
{
    // The day '02' matches the Monday set below, so only the hour decides: 10:00 falls inside
    // 08:00 to 12:00 and 12:01 falls outside.
    Executa(QStringLiteral("UPDATE PRODUTO SET PROMOCAO_PRO = 3.00, DIA_SEMANA_PROMOCAO = '02', "
                           "HORA_INICIAL_PROMOCAO = '08:00', HORA_FINAL_PROMOCAO = '12:00' WHERE COD_PRO = 25"));
    // A product whose own bar code looks like a scale label.
    Executa(QStringLiteral("UPDATE PRODUTO SET CODIGO_BARRA_PRO = '2000000000015' WHERE COD_PRO = 42"));
    QDateTime agora(QDate(2026, 12, 14), QTime(10, 0)); // a Monday
    // Captured by reference, so each case moves the time with setTime() and need not install the
    // clock again.
    DefineRelogioVenda([&] { return agora; });
    Abre<TFrmConsProdCodBarra>(QStringLiteral("TFrmConsProdCodBarra"), {}, [&](TFrmConsProdCodBarra *t) {
        struct Caso {
            const char *codigo, *nome, *valor;
            bool promocao;
            int hora, minuto;
        };
        // All rows run on the same open screen, so a code that is not found must also blank the
        // name and value left by the row before it. An empty name marks such a row.
        const Caso casos[] = {
            {"7891234000071", "ARROZ TIPO 1 5KG", "R$ 24,90", false, 10, 0},
            {"1789123400179", "CERVEJA LATA 350ML", "R$ 36,00", true, 10, 0},   // 12 x 3,00
            {"1789123400179", "CERVEJA LATA 350ML", "R$ 45,48", false, 12, 1},  // 12 x 3,79
            {"2004100012345", "BANANA PRATA KG", "R$ 5,99", false, 10, 0}, // a label: its product
            {"2000000000015", "TOMATE KG", "R$ 7,49", false, 10, 0},
            {"20123000A2345", "", "", false, 10, 0},
            {"7890000000000", "", "", false, 10, 0},
        };
        for (const Caso &c : casos) {
            SCOPED_TRACE(c.codigo);
            // Set before the code is entered, since Return triggers the lookup that reads the
            // clock.
            agora.setTime(QTime(c.hora, c.minuto));
            prompt.limpa();
            Entra(t->EdtCodBarra, QString::fromLatin1(c.codigo));
            EXPECT_EQ(t->EdtNome->text(), QString::fromLatin1(c.nome));
            EXPECT_EQ(t->EdtValor->text(), QString::fromLatin1(c.valor));
            EXPECT_EQ(t->LabelPromocao->text().isEmpty(), !c.promocao);
            const bool achou = *c.nome != 0;
            // Holds both ways: a product found gives no message at all, and one not found gives at
            // least one.
            EXPECT_EQ(prompt.registros().isEmpty(), achou) << Mensagens();
            if (!achou)
                EXPECT_TRUE(Mensagens().find("Produto não Cadastrado") != std::string::npos) << Mensagens();
            // Ready for the next scan.
            EXPECT_EQ(QApplication::focusWidget(), t->EdtCodBarra);
            // Typing in Entra() replaced its own selection, so the text selected here was selected
            // by the screen after Return. The next scan then types over it.
            EXPECT_EQ(t->EdtCodBarra->selectedText(), QString::fromLatin1(c.codigo));
        }
    });
}

// The release password sets the flag of its Tag. The stored password is
// typed in upper case whatever its case; with none stored nothing releases.
TEST_F(DialogosVenda, SenhaDeLiberacao)
{
    struct Caso {
        const char *guardada; // nullptr: none
        int tag;
        const char *digitada;
        bool libera;
    };
    // The last two rows guard the missing password: an empty entry must not count as equal to a
    // stored NULL.
    const Caso casos[] = {
        {"abc12", 0, "abc12", true}, {"ABC12", 3, "ABC12", true}, {"ABC12", 4, "ABC13", false},
        {nullptr, 0, "", false},     {nullptr, 4, "X", false},
    };
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.guardada ? c.guardada : "(nenhuma)") + " / " + c.digitada);
        Executa(c.guardada ? QStringLiteral("UPDATE PARAMETROS SET SENHA_EXCLUIR_VENDA = '%1'").arg(QLatin1String(c.guardada))
                           : QStringLiteral("UPDATE PARAMETROS SET SENHA_EXCLUIR_VENDA = NULL"));
        // These flags are globals that outlive each call, so a release from one case would
        // otherwise carry over into the next.
        bVendaLiberada = bPesoLiberado = bSaidaLiberada = false;
        prompt.limpa();
        // PedeLiberacaoVenda() below blocks while its screen is open, so the typing is queued
        // ahead of the call.
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(FrmSenhaLiberaVenda);
            FrmSenhaLiberaVenda->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(FrmSenhaLiberaVenda));
            EXPECT_EQ(QApplication::focusWidget(), FrmSenhaLiberaVenda->EdtSenha);
            Entra(FrmSenhaLiberaVenda->EdtSenha, QString::fromLatin1(c.digitada));
            // Still open only when the password was refused. Escape then ends the screen so that
            // the blocked call can return false.
            if (FrmSenhaLiberaVenda && FrmSenhaLiberaVenda->isVisible()) {
                EXPECT_EQ(prompt.textos(PromptKind::Aviso), QStringList{"Senha Inválida"});
                QTest::keyClick(FrmSenhaLiberaVenda->EdtSenha, Qt::Key_Escape);
            }
        });
        EXPECT_EQ(PedeLiberacaoVenda(janela, c.tag), c.libera);
    }
}

TEST_F(DialogosVenda, AlteracaoDeParcela)
{
    Executa(QStringLiteral("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_EMP, DATA_CTR, VENCTO_CTR, VALOR_CTR) "
                           "VALUES (70, 2, 1, '2026-12-01', '2027-01-01', 50)"));
    PedidoTela p;
    // The key repeats the row inserted above, 70 and 2, so that the confirmed edit lands on that
    // row.
    p.campos = {{"COD_CTR", 70}, {"SEQUENCIA_CTR", 2}, {"DATA_CTR", QDate(2026, 12, 1)},
                {"VENCTO_CTR", QDate(2027, 1, 1)}, {"VALOR_CTR", "50.00"}};
    Abre<TFrmAlteraParcela>(QStringLiteral("TFrmAlteraParcela"), p, [&](TFrmAlteraParcela *t) {
        EXPECT_EQ(t->EdtCod->text(), QStringLiteral("70"));
        EXPECT_EQ(t->EdtDataVen->text(), QStringLiteral("01/01/2027"));
        // A date that is no date is refused before anything is written.
        t->EdtDataVen->setText(QStringLiteral("31/02/2027"));
        t->BtnOK->click();
        EXPECT_TRUE(t->isVisible());
        EXPECT_TRUE(Mensagens().find("Data Inválida") != std::string::npos) << Mensagens();
        // Corrected on the same screen after the refusal, which shows that a refused date does not
        // end the edit.
        t->EdtDataVen->setText(QStringLiteral("15/01/2027"));
        t->EdtValor->setText(QStringLiteral("45,50"));
        t->BtnOK->click();
        EXPECT_FALSE(t->isVisible());
    });
    // Read after the screen has closed. One string checks both columns: 15/01/2027 and 45,50 as
    // typed come back as 2027-01-15 and 45.50.
    EXPECT_EQ(Valor(QStringLiteral("SELECT VENCTO_CTR || ' ' || VALOR_CTR FROM CONTAS_RECEBER WHERE COD_CTR = 70")).toString(),
              QStringLiteral("2027-01-15 45.50"));
}

// A value field reached by the keyboard is typed over: the quantity asked
// again after "Digite a Quantidade" reads 0,500, not "0,000,500".
TEST(EditValorTeclado, FocoPeloTecladoDigitaPorCima)
{
    QWidget janela;
    auto *antes = new QLineEdit(&janela);
    auto *quantidade = new EditValor(QStringLiteral(",#0.000"), &janela);
    auto *layout = new QVBoxLayout(&janela);
    layout->addWidget(antes);
    layout->addWidget(quantidade);
    janela.show();
    janela.activateWindow();
    // Keyboard focus reaches a widget only in an active window, so the focus changes below depend
    // on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    for (const Qt::FocusReason motivo : {Qt::TabFocusReason, Qt::OtherFocusReason, Qt::ActiveWindowFocusReason}) {
        quantidade->setValor(Currency());
        // Focus has to leave the field first: setFocus() on a widget that already has it sends no
        // new focus event, and the later rounds would test nothing.
        antes->setFocus(Qt::OtherFocusReason);
        quantidade->setFocus(motivo);
        QTest::keyClicks(quantidade, QStringLiteral("0,500"));
        EXPECT_EQ(quantidade->text(), QStringLiteral("0,500")) << "motivo " << motivo;
        // The text uses the decimal comma while parse() is given a point; both must stand for the
        // same half unit.
        EXPECT_EQ(quantidade->Valor(), *Currency::parse(QStringLiteral("0.5")));
    }
}
