// The customer screens against the demo database: the look-up, the sale's
// customer choice and the customer situation.
#include "core/data/Modulos.h"
#include "core/screens/USenhaEspecial.h"
#include "customers_products/screens/UCadNovo.h"
#include "customers_products/screens/UConsCli.h"
#include "customers_products/screens/UConsMunicipios.h"
#include "customers_products/screens/USitCli.h"
#include "customers_products/screens/uSelecionaCliente.h"
#include "tests/core/test_dm_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Builds the customer screens directly, without the program's start-up, over the demo database. A
// test adds its rows, sets a screen's caller code, criterion and text, calls the handlers and
// reads the widgets back. The choice and situation screens work on the shared `venda`, whose state
// and panels show what reached the sale. Releases that need a special password are answered by a
// timer that must be queued before the blocking click, and the codes asked for gather in
// `pedidos`.
class TelasClientes : public DmDemo {
protected:
    void SetUp() override
    {
        DmDemo::SetUp();
        // Created after the base set-up and released before the base tear-down, so the modules
        // exist only while the base fixture is in place.
        CriaModulosPadrao();
        sNomeUsuario = QStringLiteral("CAIXA");
        iCodUsuario = 2;
    }
    void TearDown() override
    {
        LiberaModulosPadrao();
        DmDemo::TearDown();
    }

    // An open instalment of the customer, `dias` days overdue today.
    void Parcela(int cod, int cli, int dias, const char *valor)
    {
        // Dates count back from today, so the days overdue are the same whenever the test runs: 30
        // gives a due date 30 days ago and 0 one of today. The issue date is fixed at 60 days ago,
        // so `dias` should not exceed 60. `valor` enters the SQL as a bare number, with a point
        // for decimals, and `cod` must be new within the test.
        Executa(QStringLiteral("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_EMP, COD_CLI, DATA_CTR, "
                               "VENCTO_CTR, VALOR_CTR, JUROS_ATRASO) VALUES (%1, 1, 1, %2, CURRENT_DATE - 60, "
                               "CURRENT_DATE - %3, %4, 3)")
                    .arg(cod)
                    .arg(cli)
                    .arg(dias)
                    .arg(QLatin1String(valor)));
    }

    // Answers the next special-password window with ADMIN's password (or
    // cancels it), once it is on screen.
    void LiberaQuandoPedir(bool conceder)
    {
        // Call this before the click that asks for the password: the click blocks in the window's
        // loop, and only a timer already queued can answer from inside it.
        QTimer::singleShot(0, [this, conceder] { RespondeSenha(conceder, 0); });
    }
    void RespondeSenha(bool conceder, int tentativa)
    {
        // Tries again every 10 ms, up to 200 times, about two seconds. After that it gives up
        // without a failure of its own; the missing entry in `pedidos` is what shows it.
        if (!FrmSenhaEspecial || !FrmSenhaEspecial->isVisible()) {
            if (tentativa < 200)
                QTimer::singleShot(10, [this, conceder, tentativa] { RespondeSenha(conceder, tentativa + 1); });
            return;
        }
        // Recorded before answering, while the window still holds the code, so refused requests
        // are listed too.
        pedidos << FrmSenhaEspecial->sCodigoAutorizacao;
        if (conceder) {
            FrmSenhaEspecial->meSenha->setText(QStringLiteral("1234"));
            FrmSenhaEspecial->btnConfirmarClick();
        } else {
            FrmSenhaEspecial->btnCancelar->click();
        }
    }

    QStringList pedidos; // authorization codes asked
    // googletest makes a new fixture object for every test, so the sale starts fresh each time and
    // is shared only by the screens within one test.
    VendaClienteSubstituta venda;
};

// ---------------------------------------------------------------- look-up

TEST_F(TelasClientes, ConsultaPorTextoComApostrofoEPorGrupoDeCredito)
{
    // The doubled apostrophe is SQL's way to write one, so the stored name is O'BRIEN. The CPF is
    // stored with punctuation, to be found by its bare digits.
    Executa(QStringLiteral("INSERT INTO CLIENTE (COD_CLI, NOME_CLI, FJ_CLI, TIPO_CREDITO_CLI, COD_CON, ATIVO_CLI, "
                           "BLOQUEADO_CLI, TELRES_CLI, CPF_CLI) VALUES (6, 'PATRICK O''BRIEN', 'F', 'PR', 1, 'S', "
                           "'N', '6232125555', '529.982.247-25')"));
    // `tag` is the caller code, which decides the credit types listed. `codigos` must be in
    // ascending order, since the results are sorted before comparing; an empty list also means
    // that capture stays disabled.
    struct Caso {
        int tag, criterio;
        const char *texto;
        QList<int> codigos;
    };
    // The same name under different callers shows the credit filter: CARLOS, a cheque customer, is
    // found with tags 10 and 4 but not 0, while MARIA, a promissory one, is not found with tag 4.
    const Caso casos[] = {
        {10, CliPalavraChave, "O'BRIEN", {6}},
        {10, CliNome, "PATRICK O'", {6}},
        {10, CliNome, "O'BRIEN", {}},       // a name start, not anywhere
        {10, CliPalavraChave, "%", {}},     // a plain character, not a wildcard
        {10, CliTelefone, "2125555", {6}},
        {10, CliCpfCnpj, "52998224725", {5, 6}}, // the CPF typed with or without its punctuation
        // Promissory callers never see a cheque-only customer (5, "CH"), whatever the criterion.
        {0, CliCodigo, "5", {}},
        {0, CliNome, "CARLOS", {}},
        {0, CliTelefone, "98005", {}},
        {0, CliPalavraChave, "EDUARDO", {}},
        {0, CliPalavraChave, "SANTOS", {3}}, // "PC" is promissory too
        {10, CliNome, "CARLOS", {5}},
        {4, CliNome, "CARLOS", {5}},
        {4, CliNome, "MARIA", {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        SCOPED_TRACE(c.tag);
        // A new screen for each case, so no row or text from the case before can affect the
        // result.
        TFrmConsCli f;
        f.Tag = c.tag;
        f.ComboCons->setCurrentIndex(c.criterio);
        f.EdtCons->setText(QString::fromUtf8(c.texto));
        f.btnConsClick();
        QList<int> achados;
        for (int i = 0; i < f.RegistrosEncontrados(); ++i)
            achados << f.DSQConsCli->value(i, QStringLiteral("COD_CLI")).asInteger();
        // The row order is not under test here, so the codes are sorted to compare as a set.
        std::sort(achados.begin(), achados.end());
        EXPECT_EQ(achados, c.codigos);
        EXPECT_EQ(f.btnCapturar->isEnabled(), !c.codigos.isEmpty());
    }
    // An apostrophe or a percent sign is an ordinary search text and must not bring up a notice,
    // even when nothing is found.
    EXPECT_TRUE(prompt.textos(PromptKind::Aviso).isEmpty()) << prompt.textos(PromptKind::Aviso).join('|').toStdString();
}

TEST_F(TelasClientes, ConsultaRecusaTextosQueNaoPesquisaEClienteBloqueado)
{
    Executa(QStringLiteral("UPDATE CLIENTE SET BLOQUEADO_CLI = 'S' WHERE COD_CLI = 4"));
    {
        TFrmConsCli f;
        f.Tag = 10;
        f.ComboCons->setCurrentIndex(CliCpfCnpj);
        // The text is still empty, so the search must ask for the CNPJ/CPF instead of listing
        // everyone.
        f.btnConsClick();
        f.ComboCons->setCurrentIndex(CliCodigo);
        // The code criterion takes digits only; this text starts with a valid code but is refused
        // as a whole, and no rows appear.
        f.EdtCons->setText(QStringLiteral("1 OR 1=1"));
        f.btnConsClick();
        EXPECT_EQ(f.RegistrosEncontrados(), 0);
    }
    // The full list is compared, so the order of the two notices counts and a third would fail.
    EXPECT_EQ(prompt.textos(PromptKind::Aviso),
              QStringList({QStringLiteral("Digite o CNPJ/CPF"),
                           QStringLiteral("Código do cliente inválido: digite somente números")}));

    // The blocked customer is listed but not captured; the look-up stays open.
    TfrmSelecionaCliente escolha(&venda);
    TFrmConsCli f;
    f.Tag = 10;
    f.Chamador = &escolha;
    f.ComboCons->setCurrentIndex(CliCodigo);
    f.EdtCons->setText(QStringLiteral("4"));
    // Showing the screen runs the search with the preset criterion and text: the row of customer 4
    // is there without a call to btnConsClick.
    f.show();
    ASSERT_EQ(f.RegistrosEncontrados(), 1);
    f.btnCapturarClick();
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(escolha.EdtCodCli->text().isEmpty());
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).contains(QStringLiteral("Cliente Bloqueado \rVerifique com a Gerência")));

    // Another customer is captured into the choice screen, and the look-up closes.
    f.EdtCons->setText(QStringLiteral("2"));
    // The screen is already showing, so the new text needs an explicit search before capturing;
    // until then the grid still holds customer 4.
    f.btnConsClick();
    f.btnCapturarClick();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(escolha.EdtCodCli->text(), QStringLiteral("2"));
    EXPECT_EQ(escolha.EdtNomeCli->text(), QStringLiteral("MARIA DA SILVA"));
    EXPECT_EQ(escolha.LCredito->text(), QStringLiteral("PR-PROMISSORIA"));
    EXPECT_EQ(escolha.snome_cli, QStringLiteral("MARIA DA SILVA"));
}

// ------------------------------------------------------ the sale's choice

TEST_F(TelasClientes, AtrasadoMostraTotalComJurosESoCarregaDepoisDaLiberacao)
{
    Executa(QStringLiteral("UPDATE PARAMETROS SET DIAS_CARENCIA = 10, JUROS_ATRASO = 3"));
    Parcela(900, 2, 30, "100"); // 3 % a month over 30 days: 103,00
    Parcela(901, 2, 10, "100"); // within the grace days: 100,00
    // The sale starts on type 1, different from the term type 2, so that the change made when the
    // customer is loaded can be seen.
    venda.estado.iCodTipoVenda = 1;
    venda.estado.iCodTipoVendaPrazo = 2;

    TfrmSelecionaCliente f(&venda);
    f.show();
    QApplication::setActiveWindow(&f);
    // The customer loads when the code field loses the focus, and real focus changes need an
    // active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTest::keyClicks(f.EdtCodCli, QStringLiteral("2x"));
    EXPECT_EQ(f.EdtCodCli->text(), QStringLiteral("2")); // digits only
    QTest::keyClick(f.EdtCodCli, Qt::Key_Return); // leaving the code loads the customer
    EXPECT_EQ(f.EdtNomeCli->text(), QStringLiteral("MARIA DA SILVA"));
    EXPECT_EQ(f.LSit->text(), QStringLiteral("ATRASADO"));
    // The days shown are those of the oldest instalment, 30, not the sum of both.
    EXPECT_EQ(f.EdtDiasAtraso->text(), QStringLiteral("30"));
    // 100 + 3 % is 103,00, plus 100,00 without interest gives 203,00. With the 1297,00 still
    // available that makes a limit of 1500,00.
    EXPECT_EQ(f.EdtSaldoDev->text(), QStringLiteral("203,00"));
    EXPECT_EQ(f.EdtSaldoAtual->text(), QStringLiteral("1297,00"));
    EXPECT_EQ(f.lblVarAta->text(), QStringLiteral("VAREJO"));
    EXPECT_FALSE(f.btnOk->isEnabled());
    EXPECT_TRUE(f.btnDestravarCliAtrazado->isVisible());
    EXPECT_FALSE(f.btnDestravarCliAcimaLimite->isVisible());

    // "Carregar Cliente" does nothing while held back; a refused release keeps it so.
    f.btnOkClick();
    EXPECT_EQ(venda.estado.iCodCliente, 0);
    LiberaQuandoPedir(false);
    f.btnDestravarCliAtrazado->click();
    EXPECT_FALSE(f.btnOk->isEnabled());

    LiberaQuandoPedir(true);
    f.btnDestravarCliAtrazado->click();
    ASSERT_TRUE(f.btnOk->isEnabled());
    // The refused and the granted request ask for the same code, one entry each.
    EXPECT_EQ(pedidos, QStringList({QStringLiteral("D72916"), QStringLiteral("D72916")}));
    f.btnOk->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(venda.estado.iCodCliente, 2);
    EXPECT_EQ(venda.estado.sTipoCreditoCliente, QStringLiteral("PR"));
    EXPECT_EQ(venda.estado.iCodTipoVenda, 2); // a credit customer buys on the term sale type
    EXPECT_EQ(venda.estado.cLimiteDisponivelCliente, Currency::fromInt(1297));
    EXPECT_FALSE(venda.estado.bPrecoAtacado);
    EXPECT_EQ(venda.paineis[3], QStringLiteral("MARIA DA SILVA"));
    EXPECT_EQ(venda.paineis[4], QStringLiteral("A PRAZO"));
    // Handing over the customer has to be the last call the sale receives, when its state and
    // panels are already filled in.
    EXPECT_EQ(venda.chamadas.chamadas.last(), QStringLiteral("ClienteEntregue(2)"));
}

TEST_F(TelasClientes, BloqueadoRecusadoAoCarregarEAcimaDoLimitePedeLiberacao)
{
    Executa(QStringLiteral("UPDATE CLIENTE SET BLOQUEADO_CLI = 'S', COD_CON = 2 WHERE COD_CLI = 4"));
    // A limit of 150 lies below the 200 of the instalment added next, and the wholesale permission
    // must show on the screen and reach the sale.
    Executa(QStringLiteral("UPDATE CLIENTE SET LIMITE_CLI = 150, PERMITE_ATACADO_CLI = 'S' WHERE COD_CLI = 3"));
    Parcela(902, 3, 0, "200"); // due today: pending, but over the limit

    TfrmSelecionaCliente f(&venda);
    f.show();
    f.EdtCodCli->setText(QStringLiteral("4"));
    // Called directly, in place of moving the focus out of the field, to load the code just set.
    f.EdtCodCliExit();
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao)
                    .contains(QStringLiteral("Cliente Bloqueado,\rou está com o limite zerado\rVerifique com a Gerência")));
    EXPECT_TRUE(f.EdtCodCli->text().isEmpty());
    EXPECT_TRUE(f.edtSaldoCredDeb->text().isEmpty());
    EXPECT_EQ(venda.estado.cDescontoConvenio, Currency());
    EXPECT_FALSE(f.btnOk->isEnabled());
    // With the refused code cleared there is no customer to load, so the handler must leave the
    // sale at 0 and the screen open.
    f.btnOkClick();
    EXPECT_EQ(venda.estado.iCodCliente, 0);
    EXPECT_TRUE(f.isVisible());

    // An unknown code says so and clears what the previous customer showed.
    f.EdtCodCli->setText(QStringLiteral("777"));
    f.EdtCodCliExit();
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).contains(QStringLiteral("Cliente não Cadastrado")));
    EXPECT_TRUE(f.LCredito->text().isEmpty());

    // The same screen, after two refusals, must still load a valid customer correctly.
    f.EdtCodCli->setText(QStringLiteral("3"));
    f.EdtCodCliExit();
    EXPECT_EQ(f.LSit->text(), QStringLiteral("PENDENTE"));
    // 150 of limit less 200 owed gives -50,00. Due today means no interest and "PENDENTE", so the
    // limit alone holds the customer back.
    EXPECT_EQ(f.EdtSaldoAtual->text(), QStringLiteral("-50,00"));
    EXPECT_EQ(f.lblVarAta->text(), QStringLiteral("ATACADO"));
    EXPECT_FALSE(f.btnOk->isEnabled());
    EXPECT_TRUE(f.btnDestravarCliAcimaLimite->isVisible());
    LiberaQuandoPedir(true);
    f.btnDestravarCliAcimaLimite->click();
    // Going over the limit asks for a different authorization code than being overdue, D85473
    // instead of D72916.
    EXPECT_EQ(pedidos, QStringList({QStringLiteral("D85473")}));
    f.btnOk->click();
    EXPECT_EQ(venda.estado.iCodCliente, 3);
    EXPECT_EQ(venda.estado.sTipoCreditoCliente, QStringLiteral("PC"));
    EXPECT_TRUE(venda.estado.bPrecoAtacado);
}

// ------------------------------------------------------------- situation

TEST_F(TelasClientes, SituacaoDoClienteDaVendaBloqueiaELibera)
{
    // With no grace and no negative-record days, an instalment 5 days late already counts for
    // both. Interest is 100 x 3 % x 5 / 30 = 0,50.
    Executa(QStringLiteral("UPDATE PARAMETROS SET DIAS_NEGATIVACAO = 0, DIAS_CARENCIA = 0"));
    Parcela(903, 2, 5, "100"); // 3 % a month over 5 days: 100,50
    // The situation screen finds its customer through the sale's panels: 3 holds the name and 7
    // the code as text.
    venda.paineis[3] = QStringLiteral("MARIA DA SILVA");
    venda.paineis[7] = QStringLiteral("2");

    TFrmSitCli f(&venda);
    f.Tag = 4;
    // This timer starts polling before the password window exists. The next one reads the screen
    // and presses btnLiberar, which blocks until the polling, still running in the nested loop,
    // gives the answer.
    LiberaQuandoPedir(true);
    QTimer::singleShot(0, &f, [&f] {
        // Read once the screen shows, before the release answers.
        f.setProperty("lido", f.LSit->text() + QLatin1Char('|') + f.EdtSaldoDev->text() + QLatin1Char('|') +
                                  f.EdtDiasAtraso->text() + QLatin1Char('|') + f.lblBloqueado->text());
        f.btnLiberar->click();
    });
    f.exec();
    // Overdue with no negative-record days reads "NEGATIVADO", blocked because the limit is controlled.
    EXPECT_EQ(f.property("lido").toString(), QStringLiteral("NEGATIVADO|100,50|5|Sim"));
    EXPECT_EQ(f.LTipoCredito->text(), QStringLiteral("PROMISSÓRIA"));
    EXPECT_EQ(pedidos, QStringList({QStringLiteral("A00158")}));
    EXPECT_FALSE(f.bBloqueado);
    EXPECT_EQ(f.lblBloqueado->text(), QStringLiteral("Liberado"));
    // The limit of 1500 less the 100.50 owed with interest. The release lifts the block but leaves
    // the debt in the figure.
    EXPECT_EQ(venda.estado.cLimiteDisponivelCliente, *Currency::parse(QStringLiteral("1399.50")));

    // Without limit control the same customer is not blocked.
    Executa(QStringLiteral("UPDATE CLIENTE SET CONTROLAR_LIMITE = 'N' WHERE COD_CLI = 2"));
    // MostraSituacaoCliente may block in a modal window, so Escape is queued beforehand to close
    // it. If none opens, nothing is sent.
    QTimer::singleShot(0, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            QTest::keyClick(w, Qt::Key_Escape);
    });
    // True tells the caller that the sale may go on: the instalment is still overdue, but without
    // limit control it does not block.
    EXPECT_TRUE(MostraSituacaoCliente(venda, nullptr));
}

// ---------------------------------------------------------- municipality

TEST_F(TelasClientes, MunicipioPesquisadoECapturadoNoEndereco)
{
    Executa(QStringLiteral("INSERT INTO MUNICIPIOS (CODIGO_MUNICIPIO, DESCRICAO, UF) VALUES (9999999, 'Exterior', 'EX')"));
    // Unlike the customer cases, the results are not sorted before comparing, so `codigos` also
    // fixes the order of the rows.
    struct Caso {
        int criterio;
        const char *texto;
        QList<int> codigos;
    };
    // PAULO is found as a word inside a name, but not by name, which matches only the beginning,
    // as BRAS does. An empty code lists everything in ascending order.
    const Caso casos[] = {
        {TFrmConsNovo::PalavraChave, "GOIANIA", {5208707}}, // case and accents ignored
        {TFrmConsNovo::PalavraChave, "PAULO", {3550308}},
        {TFrmConsNovo::Nome, "PAULO", {}},
        {TFrmConsNovo::Nome, "BRAS", {5300108}},
        {TFrmConsNovo::Codigo, "3304557", {3304557}},
        {TFrmConsNovo::Codigo, "", {3304557, 3550308, 5208707, 5300108, 9999999}}, // every one, by code
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        TFrmConsMunicipios f;
        f.ComboCons->setCurrentIndex(c.criterio);
        f.EdtCons->setText(QString::fromLatin1(c.texto));
        f.BtnOKClick();
        QList<int> achados;
        for (int i = 0; i < f.Modelo->rowCount(); ++i)
            achados << f.Modelo->value(i, QStringLiteral("CODIGO_MUNICIPIO")).asInteger();
        EXPECT_EQ(achados, c.codigos);
    }

    // The registration's address: the 27 states then "EX".
    QWidget cadastro;
    auto *ibge = new QLineEdit(&cadastro);
    // The look-up receives only a QWidget as caller, so the fields are found by object name;
    // renaming one here or in a registration would leave it unfilled.
    ibge->setObjectName(QStringLiteral("EdtIBGE"));
    auto *cidade = new QLineEdit(&cadastro);
    cidade->setObjectName(QStringLiteral("EdtCidRes"));
    auto *estado = new QComboBox(&cadastro);
    estado->setObjectName(QStringLiteral("ComboEstRes"));
    for (const char *uf : {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA", "PB",
                           "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO", "EX"})
        estado->addItem(QString::fromLatin1(uf));
    // Starts at "AC", so the later "GO" can only come from a capture.
    estado->setCurrentIndex(0);
    // The order matters: GOIANIA sets the state to GO, then EXTERIOR replaces code and city but
    // must leave that state alone.
    for (const char *texto : {"GOIANIA", "EXTERIOR"}) {
        TFrmConsMunicipios f;
        f.Tag = 2;
        f.Chamador = &cadastro;
        f.ComboCons->setCurrentIndex(TFrmConsNovo::PalavraChave);
        f.EdtCons->setText(QString::fromLatin1(texto));
        f.BtnOKClick();
        f.BtnLocalizarClick();
        // accept() sets the result even on a dialog that was never shown, so no exec() is needed
        // here.
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    EXPECT_EQ(ibge->text(), QStringLiteral("9999999"));
    EXPECT_EQ(cidade->text(), QStringLiteral("Exterior"));
    EXPECT_EQ(estado->currentText(), QStringLiteral("GO")); // "EX" is never chosen: GO stays

    // Another caller code captures nothing and the look-up stays open.
    TFrmConsMunicipios f;
    f.Tag = 7;
    f.Chamador = &cadastro;
    f.show();
    // An empty code lists every municipality, so there is a row to capture and only the caller
    // code 7 can be what prevents it.
    f.ComboCons->setCurrentIndex(TFrmConsNovo::Codigo);
    f.BtnOKClick();
    f.BtnLocalizarClick();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(ibge->text(), QStringLiteral("9999999"));
}

// ------------------------------------------------------ registration base

TEST_F(TelasClientes, TeclasDaBaseDeCadastroSoPressionamBotoesHabilitados)
{
    TFrmCadastroNovo f;
    f.setWindowTitle(QStringLiteral("Cadastro de Teste"));
    // The keys are sent to a field inside the panel, not to the form, to show that the shortcuts
    // work while the user is typing.
    auto *campo = new QLineEdit(f.Panel1);
    QStringList pressionados;
    // Records the object name of every button pressed. A disabled button emits no clicked signal,
    // so the list shows what a key really set off.
    for (QToolButton *b : {f.BtnNovo, f.BtnGravar, f.BtnCancelar, f.BtnAlterar, f.btnImpressao, f.BtnExcluir,
                           f.BtnConsultar})
        QObject::connect(b, &QToolButton::clicked, [&pressionados, b] { pressionados << b->objectName(); });
    f.show();
    EXPECT_EQ(f.lblTitulo->text(), QStringLiteral("Cadastro de Teste"));
    EXPECT_FALSE(f.btnImpressao->isVisible());

    // The three flags are the enabled states set before the key; `esperado` names the buttons it
    // must press, empty for none.
    struct Caso {
        const char *nome;
        bool novo, gravar, consultar;
        Qt::Key tecla;
        QStringList esperado;
    };
    // An enabled save button means a record is being edited, so F2 presses nothing even with
    // BtnConsultar enabled. F12 does nothing with all three buttons enabled, the print button
    // being hidden as checked above.
    const Caso casos[] = {
        {"F5 com Novo", true, false, true, Qt::Key_F5, {QStringLiteral("BtnNovo")}},
        {"F6 sem Gravar", true, false, true, Qt::Key_F6, {}},
        {"F6 com Gravar", false, true, true, Qt::Key_F6, {QStringLiteral("BtnGravar")}},
        {"F2 navegando", true, false, true, Qt::Key_F2, {QStringLiteral("BtnConsultar")}},
        {"F2 editando", false, true, true, Qt::Key_F2, {}},
        {"F12 oculto", true, true, true, Qt::Key_F12, {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Emptied in every round, otherwise presses from earlier cases would add up.
        pressionados.clear();
        f.BtnNovo->setEnabled(c.novo);
        f.BtnGravar->setEnabled(c.gravar);
        f.BtnConsultar->setEnabled(c.consultar);
        QTest::keyClick(campo, c.tecla);
        EXPECT_EQ(pressionados, c.esperado);
    }
    // Kept for last because it closes the form. The last case leaves the save button enabled, so
    // Escape closes the form in that state too.
    QTest::keyClick(campo, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
}

} // namespace
