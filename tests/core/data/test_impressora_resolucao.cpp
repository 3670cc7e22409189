// Logical printer names per station, the printer set-up window and the
// A4 / roll choice.
#include "tests/core/test_dm_fixture.h"

#include "core/data/Impressora.h"
#include "core/screens/JanelasNucleo.h"
#include "core/screens/UConfigImpressora.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Drives the lookup that turns a "@@" name into an installed printer, the window that stores a
// station's choice in CONFIG_IMPRESSORAS, and the window that picks A4 or roll. The fixture puts
// its own callbacks in place of the station name, the installed list and the set-up window, so a
// test steers the lookup through instaladas and respostaJanela and reads the requests back from
// janelas. Configura and Caminho write and read the stored rows directly, which lets a test check
// the lookup and the window separately. Two tests use the real windows, answered by a timer that
// fires while they are open.
class ResolucaoImpressora : public DmDemo {
protected:
    void SetUp() override
    {
        DmDemo::SetUp();
        // The windows the program installs at start-up.
        InstalaJanelasNucleo();
        // Lower case on purpose: the rows and the recorded requests use CAIXA01, so the tests also
        // cover the change to upper case.
        DefineNomeComputadorImpressoras([] { return QStringLiteral("caixa01"); });
        // The member is read at each call, so a test may change instaladas at any point after
        // SetUp.
        DefineListaImpressoras([this] { return instaladas; });
        // Records "LOGICAL|STATION" and answers at once. The default empty respostaJanela plays
        // the operator who cancels.
        DefineConfiguraImpressora([this](const QString &logica, const QString &computador) {
            janelas.append(logica + QLatin1Char('|') + computador);
            return respostaJanela;
        });
    }
    void TearDown() override
    {
        // The callbacks capture this fixture and outlive the test unless cleared; a later call
        // would then reach a destroyed object.
        DefineNomeComputadorImpressoras({});
        DefineListaImpressoras({});
        DefineConfiguraImpressora({});
        DefineFormatoImpressao({});
        DmDemo::TearDown();
    }
    void Configura(const QString &logica, const QString &caminho)
    {
        // Both values go into the SQL text as they are, so an apostrophe in either one would break
        // the statement.
        Executa(QStringLiteral("INSERT INTO CONFIG_IMPRESSORAS (COMPUTADOR, IMPRESSORA, CAMINHO_IMPRESSORA) "
                               "VALUES ('CAIXA01', '%1', '%2')")
                    .arg(logica, caminho));
    }
    QString Caminho(const QString &logica)
    {
        // Reads through a connection and transaction of its own, so a value seen here was
        // committed by the code under test.
        auto c = base->connect();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        q.setSQL(QStringLiteral("SELECT CAMINHO_IMPRESSORA FROM CONFIG_IMPRESSORAS WHERE COMPUTADOR = 'CAIXA01' "
                                "AND IMPRESSORA = :I"));
        q.paramByName(QStringLiteral("I")).setString(logica);
        q.open();
        // The marker keeps a missing row apart from a row with an empty path.
        return q.isEmpty() ? QStringLiteral("<sem linha>") : q.field(0).asString();
    }
    // Counts the rows of every station and printer, so a duplicate under any key shows up.
    int Linhas() { return Inteiro(QStringLiteral("SELECT COUNT(*) FROM CONFIG_IMPRESSORAS")); }

    QStringList instaladas;
    QStringList janelas;
    QString respostaJanela;
};

TEST_F(ResolucaoImpressora, NamesWithoutTheLogicalPrefixComeBackUnchanged)
{
    // instaladas is empty here: a plain name is returned without being checked against the
    // installed printers.
    EXPECT_EQ(RetornaCaminhoImpressora(QStringLiteral("EPSON TM-T20")), QStringLiteral("EPSON TM-T20"));
    EXPECT_EQ(RetornaCaminhoImpressora(QString()), QString());
    EXPECT_TRUE(janelas.isEmpty());
    EXPECT_TRUE(prompt.registros().isEmpty());
}

TEST_F(ResolucaoImpressora, ConfiguredPrinterIsFoundByBaseNameWithoutCase)
{
    struct Caso {
        const char *configurada;
        QStringList instaladas;
        const char *esperada;
    };
    // A trailing part in parentheses does not count in the comparison, and the result is the
    // installed spelling, not the stored one. The stored "EPSON TM-T20 (REDIRECIONADA 3)" matches
    // on "EPSON TM-T20" and yields the queue ending in 7.
    const Caso casos[] = {
        // A remote session renames the printer at each login.
        {"EPSON TM-T20 (REDIRECIONADA 3)", {"HP LASER", "EPSON TM-T20 (REDIRECIONADA 7)"}, "EPSON TM-T20 (REDIRECIONADA 7)"},
        // Stored upper case, the CUPS queue has its own spelling.
        {"EPSON_TM20", {"Epson_TM20"}, "Epson_TM20"},
        // The last match wins, as the list is walked to its end.
        {"BEMA", {"bema", "BEMA (de CAIXA2 REDIRECIONADA)", "OUTRA"}, "BEMA (de CAIXA2 REDIRECIONADA)"},
    };
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.configurada);
        // Rows of earlier cases stay in the table, so each case gets its own logical name:
        // COZINHA1, COZINHA2, COZINHA3.
        const QString logica = QStringLiteral("COZINHA%1").arg(++n);
        Configura(logica, QString::fromUtf8(c.configurada));
        instaladas = c.instaladas;
        // The setting's logical name is matched without regard to case.
        EXPECT_EQ(RetornaCaminhoImpressora(QStringLiteral("@@cozinha%1").arg(n)), QString::fromUtf8(c.esperada));
    }
    EXPECT_TRUE(janelas.isEmpty());
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).isEmpty());
}

TEST_F(ResolucaoImpressora, UnresolvedNameAsksTheOperatorOrEndsEmpty)
{
    // No row for the station: the set-up window opens; cancelling it leaves nothing.
    EXPECT_EQ(RetornaCaminhoImpressora(QStringLiteral("@@Balcao")), QString());
    // The window gets the name without its prefix and both parts in upper case: "@@Balcao" on
    // caixa01 becomes BALCAO and CAIXA01.
    EXPECT_EQ(janelas, QStringList{QStringLiteral("BALCAO|CAIXA01")});
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("Impressora não encontrada")});

    // A configured printer that is gone: its message, then the window, whose choice is taken.
    prompt.limpa();
    // Requests and messages accumulate, so both are cleared to let the next assertions see this
    // step alone.
    janelas.clear();
    Configura(QStringLiteral("BAR"), QStringLiteral("ELGIN I9"));
    instaladas = {QStringLiteral("HP")};
    respostaJanela = QStringLiteral("HP");
    EXPECT_EQ(RetornaCaminhoImpressora(QStringLiteral("@@BAR")), QStringLiteral("HP"));
    EXPECT_EQ(janelas, QStringList{QStringLiteral("BAR|CAIXA01")});
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("Impressora [ELGIN I9] não localizada")});

    // Without asking: only the message, an empty name.
    prompt.limpa();
    janelas.clear();
    // respostaJanela still holds HP, so the empty result proves the window was not consulted.
    EXPECT_EQ(RetornaCaminhoImpressora(QStringLiteral("@@BAR"), false), QString());
    EXPECT_TRUE(janelas.isEmpty());
}

TEST_F(ResolucaoImpressora, SetupWindowInsertsThenUpdatesInUpperCase)
{
    instaladas = {QStringLiteral("Epson_TM20"), QStringLiteral("HP")};
    // Each call is a fresh window, as in separate visits by the operator. The two labels supply
    // the key of the row to save, and the return value is what a caller of the window would
    // receive.
    auto grava = [&](const QString &digitada) {
        TfrmConfigImpressoras f;
        f.lblNomeImpressora->setText(QStringLiteral("COZINHA"));
        f.lblNomeComputador->setText(QStringLiteral("CAIXA01"));
        f.FormShow();
        // FormShow fills the list from the installed printers, two here.
        EXPECT_EQ(f.cbxImpressora->count(), 2);
        f.cbxImpressora->setEditText(digitada);
        f.btnGravarClick();
        return f.sCaminhoImpressora;
    };
    EXPECT_EQ(grava(QStringLiteral("epson_tm20")), QStringLiteral("EPSON_TM20"));
    EXPECT_EQ(Caminho(QStringLiteral("COZINHA")), QStringLiteral("EPSON_TM20"));
    EXPECT_EQ(grava(QStringLiteral("hp")), QStringLiteral("HP"));
    EXPECT_EQ(Caminho(QStringLiteral("COZINHA")), QStringLiteral("HP"));
    // The second save found the row of the first and updated it; a second insert would give 2.
    EXPECT_EQ(Linhas(), 1);

    // Nothing chosen: a message, the row stays as it was.
    EXPECT_EQ(grava(QStringLiteral("  ")), QString());
    EXPECT_EQ(Caminho(QStringLiteral("COZINHA")), QStringLiteral("HP"));
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("Selecione a impressora")});

    // Cancel leaves the printer empty.
    TfrmConfigImpressoras f;
    f.btnCancelarClick();
    EXPECT_EQ(f.sCaminhoImpressora, QString());
}

TEST_F(ResolucaoImpressora, FailedSaveIsRolledBackWithItsMessage)
{
    TfrmConfigImpressoras f;
    f.lblNomeImpressora->setText(QString(150, QLatin1Char('X'))); // longer than the column
    f.lblNomeComputador->setText(QStringLiteral("CAIXA01"));
    f.cbxImpressora->setEditText(QStringLiteral("HP"));
    f.btnGravarClick();
    // The path stays empty after a failed save, so the caller cannot take HP for a stored choice.
    EXPECT_EQ(f.sCaminhoImpressora, QString());
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("Impressora não gravada")});
    // The transaction is shared through dm, so one left open here would carry over into the next
    // operation that uses it.
    EXPECT_FALSE(dm->IBTRConsultaDM.inTransaction());
    EXPECT_EQ(Linhas(), 0);
}

TEST_F(ResolucaoImpressora, ResolutionThroughTheRealWindowStoresTheChoice)
{
    DefineConfiguraImpressora({});
    instaladas = {QStringLiteral("Termica")};
    QString vistaLogica, vistoComputador;
    // The lookup blocks until the window closes, so the operator's part is queued beforehand and
    // runs inside the window's event loop.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(frmConfigImpressoras);
        vistaLogica = frmConfigImpressoras->lblNomeImpressora->text();
        vistoComputador = frmConfigImpressoras->lblNomeComputador->text();
        frmConfigImpressoras->cbxImpressora->setCurrentIndex(0);
        frmConfigImpressoras->btnGravar->click();
    });
    // The window hands back the upper-case text it stored. Only a later lookup, which goes through
    // the installed list, returns "Termica".
    EXPECT_EQ(RetornaCaminhoImpressora(QStringLiteral("@@nfce")), QStringLiteral("TERMICA"));
    EXPECT_EQ(vistaLogica, QStringLiteral("NFCE"));
    EXPECT_EQ(vistoComputador, QStringLiteral("CAIXA01"));
    EXPECT_FALSE(frmConfigImpressoras);
    EXPECT_EQ(Caminho(QStringLiteral("NFCE")), QStringLiteral("TERMICA"));
    // The next print finds the stored printer without asking.
    EXPECT_EQ(RetornaCaminhoImpressora(QStringLiteral("@@NFCE")), QStringLiteral("Termica"));
}

TEST_F(ResolucaoImpressora, FormatChoiceByKeysAndButtons)
{
    struct Caso {
        int tecla;
        const char *esperado;
    };
    for (const Caso &c : {Caso{Qt::Key_F2, "A4"}, Caso{Qt::Key_F3, "BOBINA"}, Caso{Qt::Key_Escape, ""}}) {
        SCOPED_TRACE(c.esperado);
        // Emptied first, so the "-" seen below can only have been set by the window.
        sFormatoImpressao.clear();
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(frmSelecionaFormatoImpressaoA4Bobina);
            // "-" means open and undecided; Escape ends with an empty text, so the two states stay
            // distinct.
            EXPECT_EQ(sFormatoImpressao, QStringLiteral("-"));
            EXPECT_EQ(frmSelecionaFormatoImpressaoA4Bobina->width(), 280);
            QTest::keyClick(frmSelecionaFormatoImpressaoA4Bobina, Qt::Key(c.tecla));
        });
        EscolheFormatoImpressao(280);
        EXPECT_EQ(sFormatoImpressao, QString::fromUtf8(c.esperado));
        // Deferred deletions wait for an event loop; sending them by hand lets the next line see
        // the window gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(frmSelecionaFormatoImpressaoA4Bobina);
    }
    // A disabled button does not answer its key; the close box is refused.
    auto *f = new TfrmSelecionaFormatoImpressaoA4Bobina;
    // The window is never deleted here: it must delete itself after a choice, and the guard turns
    // null when it does.
    QPointer<TfrmSelecionaFormatoImpressaoA4Bobina> guarda(f);
    f->show();
    f->btnA4->setEnabled(false);
    QTest::keyClick(f, Qt::Key_F2);
    EXPECT_EQ(sFormatoImpressao, QStringLiteral("-"));
    // With no choice made, closing only warns and the window stays; the button click below is what
    // ends it.
    f->close();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("Selecione uma das opções")});
    f->btnBobina->click();
    EXPECT_EQ(sFormatoImpressao, QStringLiteral("BOBINA"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guarda);
}

} // namespace
