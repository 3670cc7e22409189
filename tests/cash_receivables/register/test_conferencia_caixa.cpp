// The register review: the per-kind totals of a seeded period worked out by
// hand, the selection's modes, its printouts, the register-control report
// read back from its PDF, and the export of the sales list.
#include "test_caixa_apoio.h"

#include "cash_receivables/register/ConferenciaCaixa.h"
#include "cash_receivables/register/ImpressoesConferencia.h"
#include "cash_receivables/register/UConsVendaCaixa.h"
#include "core/routines/ExportaGrid.h"
#include "platform/db/ResultModel.h"
#include "reports_messaging/UEnviarRelatorioReport.h"
#include "tests/reports_messaging/test_mensageria_apoio.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

// Each test starts from the same seeded period 7, whose total is 285. Tests that need other
// figures change the rows by SQL and then load, so their expected values are that base plus the
// change.
class Conferencia : public CaixaDemo {
protected:
    void SetUp() override
    {
        // The base must run first, because the inserts below need its database.
        CaixaDemo::SetUp();
        // Period 7 of ADMIN at register 1, still open, with a float of 150.
        AbrePeriodo(7, QStringLiteral("150"));
        // 100 in cash less 20 of change; a card sale with a cancelled item;
        // a cancelled sale; a sale never finished (zero).
        Venda(1, 7, QStringLiteral("2026-03-10 09:00:00"), QStringLiteral("80"),
              {{1, QStringLiteral("100")}, {9, QStringLiteral("20")}}, 0, QStringLiteral("5"));
        // Two units at 40 agree with the sale's total of 80. The 5 of discount is reported
        // separately and is not taken off again.
        Item(1, 1, 1, QStringLiteral("2"), QStringLiteral("40"));
        Venda(2, 7, QStringLiteral("2026-03-10 11:00:00"), QStringLiteral("50"), {{3, QStringLiteral("50")}});
        Item(2, 1, 1, QStringLiteral("1"), QStringLiteral("50"));
        // The last argument marks the item as cancelled: its 7 counts under cancelled items and
        // not in the sale, whose total stays 50.
        Item(2, 2, 2, QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("0"), 1);
        // Cancelled, so its 30 must show up among the cancelled sales and nowhere in the 130 of
        // sales.
        Venda(3, 7, QStringLiteral("2026-03-10 12:00:00"), QStringLiteral("30"), {{1, QStringLiteral("30")}}, 1);
        Venda(4, 7, QStringLiteral("2026-03-10 13:00:00"), QStringLiteral("0"), {{1, QStringLiteral("0")}});
        // Instalments received: 40 in cash, 25 by cheque; one received at
        // another register does not count here.
        Recebimento(1, 7, QStringLiteral("2026-03-10"), QStringLiteral("40"), 1);
        // Form 7 is the one reported under CH, against DN for form 1, so the two receipts test the
        // split by kind: 40 + 25 = 65.
        Recebimento(2, 7, QStringLiteral("2026-03-10"), QStringLiteral("25"), 7);
        Recebimento(3, 7, QStringLiteral("2026-03-10"), QStringLiteral("99"), 1);
        // Recebimento writes register 1 for every instalment, so the receiving register is changed
        // afterwards. If the 99 were counted, receipts would be 164 instead of 65.
        Executa(QStringLiteral("UPDATE CONTAS_RECEBER SET COD_CAIXA_RECEBIDO = 2 WHERE COD_CTR = 3"));
        // A payable paid in cash from the drawer.
        Executa(QStringLiteral("INSERT INTO CONTAS_PAGAR (COD_CPT, VALOR_CTP, VALOR_PAGO_CTP, DTPAGTO_CTP, DT_BAIXA, COD_EMP, "
                               "COD_CAI, COD_USU_BAIXA, COD_ID_CAIXA, CODIGO_FORMA_PAGAMENTO) VALUES (1, 15, 15, "
                               "'2026-03-10', '2026-03-10', 1, 1, 1, 7, 1)"));
        Movimento(true, 1001, 7, QStringLiteral("2026-03-10 10:00:00"), QStringLiteral("50"), QStringLiteral("GAS"));
        // Together with the float of 150 this makes the 155 of deposits.
        Movimento(false, 1002, 7, QStringLiteral("2026-03-10 12:30:00"), QStringLiteral("5"), QStringLiteral("TROCO"));
        // Customer credit 12 in cash and a debit of 4.
        for (const auto &[codigo, tipo, valor] : {std::tuple{1, "C", "12"}, std::tuple{2, "D", "4"}})
            Executa(QStringLiteral("INSERT INTO CLIENTE_CRED_LOG (CODIGO, COD_CLI, COD_EMP, COD_CAIXA, COD_USU, TIPO, VALOR, "
                                   "COD_FORMA, DATA_HORA, DATA) VALUES (%1, 2, 1, 1, 1, '%2', %3, 1, '2026-03-10 14:00:00', "
                                   "'2026-03-10')")
                        .arg(codigo)
                        .arg(QString::fromLatin1(tipo), QString::fromLatin1(valor)));
        // The cheque has the same 25 as the instalment paid by cheque, but it is counted in its
        // own figure and does not enter the 285.
        Executa(QStringLiteral("INSERT INTO CHEQUE (COD_CHE, COD_CLI, COD_BANCO, NUMERO_CHE, EMISSAO_CHE, VENCTO_CHE, "
                               "VALOR_CHE, COD_EMP, COD_CAIXA, COD_USUARIO, EMITENTE_CHE) VALUES (1, 2, 1, '000123', "
                               "'2026-03-10', '2026-04-10', 25, 1, 1, 1, 'MARIA DA SILVA')"));
    }

    // Selects by period: idCaixa carries the choice and dataFin stays unset, since the period has
    // no end yet. agora comes from the fixture's clock, so the result does not depend on the day
    // the test runs.
    caixa::SelecaoConferencia Periodo() const
    {
        caixa::SelecaoConferencia s;
        s.empresa = 1;
        s.caixa = 1;
        s.usuario = 1;
        s.idCaixa = 7;
        s.dataIni = QDate(2026, 3, 10);
        s.horaIni = QStringLiteral("08:00:00");
        s.agora = dDataHoraAtual;
        return s;
    }

    // The review as the menu opens it, with ADMIN chosen: the screen jumps
    // to his open period.
    std::unique_ptr<TFrmConsVendaCaixa> Tela()
    {
        auto f = std::make_unique<TFrmConsVendaCaixa>();
        // A missing operator is reported here, but the screen is still returned; the checks that
        // follow would then fail for that same reason.
        EXPECT_TRUE(TFrmConsVendaCaixa::SelecionaCodigo(f->comboOperador, 1));
        return f;
    }
    // A summary line: a 12-column label and the amount right-aligned in 11.
    static QString Coluna(const char *rotulo, const char *valor)
    {
        // The label must already come padded to 12 characters. For 50,00 the value has 5, so 6
        // spaces go before it and the line is 23 long.
        const QString v = QString::fromLatin1(valor);
        return QString::fromLatin1(rotulo) + QString(11 - v.size(), QLatin1Char(' ')) + v;
    }
    QString Total(TFrmConsVendaCaixa &f, const char *nome) { return f.Total(QString::fromLatin1(nome))->text(); }
};

TEST_F(Conferencia, PeriodTotalsPerKindAreTheHandWorkedOnes)
{
    // Loads without any screen, so a wrong figure here points to the calculation and not to how
    // the form shows it.
    const caixa::ConferenciaCarregada c = caixa::ConferenciaCaixa().Carrega(Periodo());
    // The table gives each figure a name, so a failure says which total is wrong and what it was,
    // and the remaining ones are still checked.
    struct Caso {
        const char *nome;
        Currency obtido;
        const char *esperado;
    };
    const Caso casos[] = {
        {"vendas DN (100 - 20 of change)", c.vendas.value("DN"), "80"},
        {"vendas CA", c.vendas.value("CA"), "50"},
        {"vendas TR", c.vendas.value("TR"), "20"},
        {"total vendas", c.totalVendas, "130"},
        {"recebimento", c.recebimento, "65"},
        {"recebimentos DN", c.recebimentos.value("DN"), "40"},
        {"recebimentos CH", c.recebimentos.value("CH"), "25"},
        {"pagamento", c.pagamento, "15"},
        {"pagamentos DN", c.pagamentos.value("DN"), "15"},
        {"suprimento (float and deposit)", c.suprimento, "155"},
        {"sangria", c.sangria, "50"},
        {"total (130 + 65 + 155 - 50 - 15)", c.total, "285"},
        {"credito/debito DN", c.credDeb.value("DN"), "8"},
        {"cheques", c.cheques, "25"},
        {"abertura", c.abertura, "150"},
        {"fechamento", c.fechamento, "0"},
        {"vendas canceladas", c.vendasCanceladas, "30"},
        {"itens cancelados", c.itensCancelados, "7"},
        {"descontos vendas", c.descontosVendas, "5"},
    };
    for (const Caso &k : casos)
        EXPECT_EQ(k.obtido, Reais(k.esperado)) << k.nome << ": " << k.obtido.toPlainString().toStdString();
    // Sale 4 has a total of 0 and was not cancelled; the cancelled sale 3 has a value and is not
    // counted here.
    EXPECT_EQ(c.vendasZeradas, 1);
    EXPECT_EQ(c.recebimentosLista->rows.size(), 2u);
    EXPECT_EQ(c.vendasLista->rows.size(), 3u);  // one row per payment, change left out
    EXPECT_EQ(c.movimento->rows.size(), 3u);    // float, deposit, withdrawal
    EXPECT_EQ(c.vendasCanceladasLista->rows.size(), 1u);
    // Matches the two form lines of the printed summary, card and cash. Change has no line of its
    // own.
    EXPECT_EQ(c.totalFormas->rows.size(), 2u);

    // The same day by dates gives the same figures.
    caixa::SelecaoConferencia d = Periodo();
    // An idCaixa of 0 switches the selection from a period to dates. The start hour then goes back
    // to midnight and an end date is required to bound the day.
    d.idCaixa = 0;
    d.horaIni = QStringLiteral("00:00:00");
    d.dataFin = QDate(2026, 3, 10);
    const caixa::ConferenciaCarregada porData = caixa::ConferenciaCaixa().Carrega(d);
    EXPECT_EQ(porData.total, Reais("285"));
    // The opening figure belongs to a chosen period, so it is zero here. The float still counts as
    // a deposit, which is why the total stays at 285.
    EXPECT_EQ(porData.abertura, Currency());
}

TEST_F(Conferencia, PayablesOutsideTheRegisterAndSecondChangeForm)
{
    // Payables that do not count leave nothing stale in the total.
    Executa(QStringLiteral("UPDATE PARAMETROS SET PAG_ENTRA_CAIXA = 'N'"));
    // Change given in two forms is subtracted whole.
    Executa(QStringLiteral("INSERT INTO FORMAS_PAGAMENTO (CODIGO, DESCRICAO, TIPO) VALUES (10, 'TROCO PIX', 'TR')"));
    // The payments come to the sale's total once both change forms are taken off: 13 - 1 - 2 = 10.
    // Form 10 counts as change through its type TR, not through its code.
    Venda(5, 7, QStringLiteral("2026-03-10 15:00:00"), QStringLiteral("10"),
          {{1, QStringLiteral("13")}, {9, QStringLiteral("1")}, {10, QStringLiteral("2")}});
    const caixa::ConferenciaCarregada c = caixa::ConferenciaCaixa().Carrega(Periodo());
    // The payable of 15 still exists but the parameter keeps it out, so both its amount and its
    // list must be empty.
    EXPECT_EQ(c.pagamento, Currency());
    EXPECT_EQ(c.pagamentosLista->rows.size(), 0u);
    // The 20 of sale 1 plus the 1 and 2 of this sale. Taking just one change form would give 21 or
    // 22.
    EXPECT_EQ(c.vendas.value("TR"), Reais("23"));
    EXPECT_EQ(c.vendas.value("DN"), Reais("90"));      // 113 - 23
    EXPECT_EQ(c.totalVendas, Reais("140"));            // 163 - 23
    // The 15 of the payable is no longer subtracted; with it the total would be 295.
    EXPECT_EQ(c.total, Reais("310"));                  // 140 + 65 + 155 - 50
}

TEST_F(Conferencia, ScreenJumpsToTheOpenPeriodLoadsAndWarnsOfZeroSales)
{
    auto f = Tela();
    EXPECT_EQ(f->ComboEmpresa->currentText(), QStringLiteral("01-Mercadinho Demonstração"));
    EXPECT_EQ(f->comboCaixa->currentText(), "01-CAIXA 01");
    EXPECT_EQ(f->edtDataIni->text(), "10/03/2026");
    // Choosing the operator was enough to get here: the period and its opening hour come from the
    // open row, and the end date is locked because there is none yet.
    EXPECT_EQ(f->comboIDCaixa->currentText(), "7");
    EXPECT_EQ(f->EdtHoraIni->text(), "08:00:00");
    EXPECT_FALSE(f->edtDataFin->isEnabled());
    // Printing stays off until a load has filled the totals, and goes off again below when the
    // selection changes.
    EXPECT_FALSE(f->BtnImp->isEnabled());

    f->btnCarregarClick();
    // The warning does not stop the load: the totals checked next are filled in.
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              QStringList{QStringLiteral("ATENÇÃO\rExiste(m) [1] Vendas ZERADAS\rQue não foram finalizadas")});
    EXPECT_EQ(Total(*f, "edtTTDinheiro"), "80,00");
    EXPECT_EQ(Total(*f, "edtTTTroco"), "20,00");
    EXPECT_EQ(Total(*f, "edtTTRecCheque"), "25,00");
    // Credit of 12 less the debit of 4.
    EXPECT_EQ(Total(*f, "edtTTCredDinheiro"), "8,00");
    EXPECT_EQ(Total(*f, "edtTotal"), "285,00");
    EXPECT_EQ(Total(*f, "edtAbertura"), "150,00");
    EXPECT_TRUE(f->BtnImp->isEnabled());
    // The items of the first sale follow the sales list.
    EXPECT_EQ(f->Modelo("Itens")->rowCount(), 1);
    // Selecting a row drives the items list, so moving to the second sale must replace the first
    // one's items with its own.
    f->DBGridVendas->selectRow(1);
    EXPECT_EQ(f->Modelo("Itens")->value(0, QStringLiteral("COD_VEN")).asInteger(), 2);
    EXPECT_EQ(f->Modelo("Itens")->rowCount(), 1); // the cancelled item is not listed

    // A change of the selection clears the totals.
    f->comboIDCaixa->setCurrentIndex(0);
    // Index 0 is the entry without a period. Choosing it returns the screen to a selection by
    // dates, with the whole day from 00:00:00 and the end date filled in.
    EXPECT_TRUE(Total(*f, "edtTotal").isEmpty());
    EXPECT_EQ(f->EdtHoraIni->text(), "00:00:00");
    EXPECT_EQ(f->edtDataFin->text(), "10/03/2026");
    EXPECT_FALSE(f->BtnImp->isEnabled());
}

TEST_F(Conferencia, ValidationAndRestrictedOperator)
{
    // Made directly and not through Tela, so that no operator is chosen.
    auto f = std::make_unique<TFrmConsVendaCaixa>();
    f->btnCarregarClick();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("Usuário não selecionado")});

    // A cashier outside the super groups sees only his register and himself.
    Executa(QStringLiteral("UPDATE PARAMETROS SET CONS_CAIXA_USUARIO_ADM = 'S' WHERE COD_EMP = 1"));
    // The globals are changed before the second screen is made, since the restriction is already
    // in force once it is constructed.
    bSuperUsuario = false;
    iCodUsuario = 2;
    auto g = std::make_unique<TFrmConsVendaCaixa>();
    EXPECT_FALSE(g->comboCaixa->isEnabled());
    EXPECT_FALSE(g->comboOperador->isEnabled());
    EXPECT_EQ(g->comboOperador->count(), 2);
    EXPECT_EQ(g->comboOperador->currentText(), "02-CAIXA");
    // His register and himself are chosen from the start, as the disabled lists would give him no
    // way to pick them.
    EXPECT_EQ(g->comboCaixa->currentText(), "01-CAIXA 01");
}

TEST_F(Conferencia, TwoPeriodsOfADayAreOfferedNoneChosen)
{
    // Period 7 is closed so that choosing the operator finds no open period to jump to, and the
    // day has to offer both.
    Executa(QStringLiteral("UPDATE ABRE_FECHA_CAIXA SET DATA_FECHA = '2026-03-10', HORA_FECHA = '12:00:59' WHERE CODIGO = 7"));
    Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, HORA_ABRE) VALUES "
                           "(8, 1, 1, 1, '2026-03-10', '13:00:00')"));
    Executa(QStringLiteral("UPDATE ABRE_FECHA_CAIXA SET DATA_FECHA = '2026-03-10', HORA_FECHA = '17:00:59' WHERE CODIGO = 8"));
    auto f = Tela();
    f->edtDataIni->setText(QStringLiteral("10/03/2026"));
    // Setting the text moves no focus, so the exit handler that looks up the day's periods is
    // called by hand.
    f->edtDataIniExit();
    // Two periods plus the entry without one at index 0, which stays current because neither
    // period is an obvious choice.
    EXPECT_EQ(f->comboIDCaixa->count(), 3);
    EXPECT_EQ(f->comboIDCaixa->currentIndex(), 0);
    // Index 1 is period 7, as its closing time of 12:00:59 shows; period 8 closed at 17:00:59.
    f->comboIDCaixa->setCurrentIndex(1);
    EXPECT_EQ(f->edtDataFin->text(), "10/03/2026");
    EXPECT_EQ(f->EdtHoraFin->text(), "12:00:59");
}

TEST_F(Conferencia, HoursOfAnOpenPeriodCannotBeCorrected)
{
    auto f = Tela();
    f->btnAlterarHoraAberturaClick();
    ASSERT_TRUE(f->EdtHoraIni->isEnabled());
    // isHidden is asked instead of isVisible, because the form itself is not shown and its
    // children would report as not visible in any case.
    EXPECT_FALSE(f->btnGravarHoraFechamento->isHidden());
    f->EdtHoraIni->setText(QStringLiteral("07:30:00"));
    // The save is refused because period 7 has no closing yet, and the row must keep its 08:00.
    f->btnGravarHoraFechamentoClick();
    const QStringList msgs = prompt.textos(PromptKind::Atencao);
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_TRUE(msgs[0].startsWith(QStringLiteral("Erro ao alterar a hora de abertura")));
    EXPECT_EQ(Texto(QStringLiteral("SELECT CAST(HORA_ABRE AS VARCHAR(20)) FROM ABRE_FECHA_CAIXA WHERE CODIGO = 7")),
              "08:00:00.0000");

    // A closed one can.
    Executa(QStringLiteral("UPDATE ABRE_FECHA_CAIXA SET DATA_FECHA = '2026-03-10', HORA_FECHA = '18:00:59' WHERE CODIGO = 7"));
    // The period was closed by SQL behind the screen's back, so it is read again before editing
    // starts. Without this the form would still hold the open period.
    f->btnCarregaID_CXClick();
    f->btnAlterarHoraAberturaClick();
    f->EdtHoraIni->setText(QStringLiteral("07:30:00"));
    f->EdtHoraFin->setText(QStringLiteral("19:00:00"));
    f->btnGravarHoraFechamentoClick();
    // Both hours are read back together, as one save must write the opening and the closing.
    EXPECT_EQ(Texto(QStringLiteral("SELECT HORA_ABRE || ' ' || HORA_FECHA FROM ABRE_FECHA_CAIXA WHERE CODIGO = 7")),
              "07:30:00.0000 19:00:00.0000");
    // A successful save leaves editing mode: the save button is hidden and the hour locked again.
    EXPECT_TRUE(f->btnGravarHoraFechamento->isHidden());
    EXPECT_FALSE(f->EdtHoraIni->isEnabled());
}

TEST_F(Conferencia, DeletingAWithdrawalAsksWithItsNegativeValueAndReloads)
{
    auto f = Tela();
    f->btnCarregarClick();
    auto *mov = f->Modelo(QStringLiteral("Movimento"));
    // The withdrawal is found by its type D, so the test does not depend on the order in which the
    // movements are listed.
    int linha = -1;
    for (int r = 0; r < mov->rowCount(); ++r)
        if (mov->value(r, QStringLiteral("TIPO")).asString() == QLatin1String("D"))
            linha = r;
    // Stops before a row of -1 could be selected and the deletion run on something else.
    ASSERT_GE(linha, 0);
    f->DBGridMovCaixa->selectRow(linha);
    // Clears what the load left in the prompt, such as the warning about zero sales, before the
    // answer for the deletion is queued.
    prompt.limpa();
    prompt.respondeSim();
    f->ExcluirSupSanClick();
    EXPECT_EQ(prompt.textos(PromptKind::Pergunta),
              QStringList{QStringLiteral("Confirma a EXCLUSÃO do Lançamento?\rSANGRIA\rValor: -50,00")});
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM SANGRIAS_ECF")), 0);
    EXPECT_EQ(Total(*f, "edtSangria"), "0,00");
    // 285 plus the 50 no longer withdrawn. The new total appears without another click on load, so
    // the deletion must reload by itself.
    EXPECT_EQ(Total(*f, "edtTotal"), "335,00");
}

TEST_F(Conferencia, SummaryAndSecondCopyPrintouts)
{
    auto f = Tela();
    f->btnCarregarClick();
    f->BtnImpClick();
    const QStringList resumo = TextoGerencial();
    // The full text is compared, blank lines included, so a line added or moved in the summary
    // fails here. The heading says open because period 7 has no closing.
    const QStringList esperado = {
        QStringLiteral("================================="),
        QStringLiteral("      CAIXA ABERTO               "),
        QStringLiteral("================================="),
        QStringLiteral("Período: "),
        QStringLiteral("de 10/03/2026"),
        QStringLiteral("01-CAIXA 01"),
        QStringLiteral("================================="),
        Coluna("CARTAO CRED ", "50,00"),
        Coluna("DINHEIRO    ", "80,00"),
        QString(),
        Coluna("Total Venda ", "130,00"),
        Coluna("Recebimento ", "65,00"),
        Coluna("Pagamento   ", "15,00"),
        QString(),
        Coluna("Sangria     ", "50,00"),
        Coluna("Suprimento  ", "155,00"),
        QString(),
        QString(),
        Coluna("Total Venda ", "285,00"),
        QStringLiteral("(Ven+Rec+Sup-Pag-San)"),
        QStringLiteral("---------------------------------"),
    };
    // The label Total Venda stands twice: first for the sales of 130, then for the drawer's 285,
    // which the formula line below it explains.
    EXPECT_EQ(resumo, esperado) << resumo.join('\n').toStdString();
    // Also checks that the text reached the receipt printer's file, not just the list of lines.
    EXPECT_TRUE(Impresso().contains(Coluna("Total Venda ", "285,00")));

    // Second copy of a withdrawal that moved money to an account.
    caixa::MovimentoCaixa m;
    // The movement is filled in by hand, so the layout of the copy is tested without a row in the
    // database.
    m.codigo = 12;
    m.tipo = QStringLiteral("D");
    // A withdrawal carries a negative value in the list, while its copy prints 30,00 without the
    // sign.
    m.valor = -Reais("30");
    m.motivo = QStringLiteral("TRANSF.[1] PARA CONTA [[001] CAIXA GERAL]");
    m.conta = 1;
    m.nomeConta = QStringLiteral("CAIXA GERAL");
    m.dataHora = QDateTime(QDate(2026, 3, 10), QTime(18, 5, 30));
    m.caixa = 1;
    m.usuario = 2;
    m.nomeUsuario = QStringLiteral("CAIXA");
    // The copy's moment and the name ADMIN differ on purpose from the movement's 10 March and user
    // CAIXA, so the test can tell whether each stands in its own place.
    const QStringList via = caixa::LinhasSegundaVia(m, QDateTime(QDate(2026, 3, 11), QTime(9, 0)), QStringLiteral("ADMIN"));
    EXPECT_EQ(via, (QStringList{QString(), QStringLiteral("    SANGRIA DE CAIXA"), QStringLiteral("    CODIGO: 12"),
                                QStringLiteral("    2º VIA"), QString(), QStringLiteral("Caixa:   1"),
                                QStringLiteral("Data Sangria: 10/03/2026 18:05:30"),
                                QStringLiteral("Emissao: 11/03/2026 09:00:00"), QStringLiteral("Usuario: 2 - CAIXA"),
                                QString(), QString(), QStringLiteral("Valor Sangria: 30,00"), m.motivo, QString(),
                                QStringLiteral("Transf. 1 - CAIXA GERAL"), QString(), QString(),
                                QStringLiteral("   ____________________"), QStringLiteral("    ADMIN")}));
    m.conta = 0;
    // An account of 0 must drop the transfer line. The search is case-sensitive, so the TRANSF. in
    // the reason, which is still printed, does not match.
    EXPECT_FALSE(caixa::LinhasSegundaVia(m, dDataHoraAtual, QString()).join('|').contains(QStringLiteral("Transf.")));

    // From the movement list: the float's deposit.
    f->DBGridMovCaixa->selectRow(0);
    // The menu action works on the selected row, so the selection above has to come first.
    f->SegundaVia1Click();
    EXPECT_TRUE(TextoGerencial().contains(QStringLiteral("    SUPRIMENTO DE CAIXA")));
    EXPECT_TRUE(TextoGerencial().contains(QStringLiteral("Valor Suprimento: 150,00")));
}

TEST_F(Conferencia, ControlReportPdfReadsBackWithTheCashExpected)
{
    // Closes the period with a fund of 20 left in the drawer. The fund is printed as its own line
    // and is not taken from the cash total.
    Executa(QStringLiteral("UPDATE ABRE_FECHA_CAIXA SET DATA_FECHA = '2026-03-10', HORA_FECHA = '18:05:59', VR_FUNDO_CAIXA "
                           "= 20 WHERE CODIGO = 7"));
    // 218 is the cash the period's figures lead to: sales 80, receipts 40, deposits 155 and credit
    // 8, less the withdrawal of 50 and the payable of 15.
    Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA_FECHA_FORMAS (CODIGO, COD_FORMA, VALOR) VALUES (7, 1, 218)"));
    auto f = Tela();
    f->btnCarregarClick();
    const QString pdf = f->FecharCaixa(true);
    // The name's digits are month, day and year, 03102026, then minute and second, 0530, from the
    // fixture's 18:05:30. The hour is not part of it.
    EXPECT_EQ(QFileInfo(pdf).fileName(), "CONTROLE_DE_CAIXA_01_031020260530.PDF");
    ASSERT_TRUE(QFile::exists(pdf));
    const QString texto = TextoPdf(pdf);
    // simplified reduces each run of spaces and line ends to one space, so a label and its amount
    // match whatever the column width. It removes the form feeds too, which is why texto is kept
    // for counting pages.
    const QString plano = texto.simplified();
    // Total das Vendas is 150,00 here because the report lists payments before change, 100 + 50,
    // and shows the 20 of change on a line of its own. A failed check prints the end of the
    // document.
    for (const char *t :
         {"Fechamento do Caixa", "01-Mercadinho Demonstração", "Caixa: 7", "Operador: 01-ADMIN", "Abertura: 10/03/2026 08:00:00",
          "Fechamento: 10/03/2026 18:05:59", "[CAIXA FECHADO]", "Vendas do Dia", "Total das Vendas 150,00",
          "Movimentação dos Recebimentos", "Total Recebimentos 65,00", "Movimentação dos Pagamentos",
          "Movimentação dos Cheques", "MARIA DA SILVA", "Movimentação do Caixa (Suprimento/Sangria)",
          "Abertura de Caixa ID_CAIXA [7]", "Movimentação de Crédito/Debito", "Movimentações em Conta Correntes",
          "CONTA: 1 - CAIXA GERAL", "Devolucoes", "Vendas Canceladas", "Abertura: 150,00", "Fundo De Caixa: 20,00",
          "(+) Suprimento 155,00", "(-) Sangria 50,00", "(-) Pagamento 15,00", "Total Dinheiro 218,00",
          "Formas Fechamento", "Formas das Vendas", "- Troco 20,00", "Assinatura do Caixa"})
        EXPECT_TRUE(plano.contains(QString::fromUtf8(t))) << t << "\n" << texto.section(QLatin1Char('\f'), -2).toStdString();
    // Page numbers run over the summary page too.
    const int paginas = int(texto.count(QLatin1Char('\f')));
    EXPECT_GE(paginas, 2);
    // arg fills both markers with the page count, so the text to find is that of the last page,
    // for instance page 2 of 2.
    EXPECT_TRUE(plano.contains(QStringLiteral("Página %1 de %1").arg(paginas)));

    // The interactive print shows the report in the output dialog.
    QString exibido;
    // Registered before the click because the dialog is modal and the click does not return until
    // it closes. The handler copies the report's text and then rejects the dialog.
    mensageria::QuandoModal<TEnviarRelatorioReport>([&](TEnviarRelatorioReport *d) {
        exibido = d->NomeRelatorio() + QLatin1Char(' ') + d->Documento().dump();
        d->reject();
    });
    f->btnImpDetalhadaClick();
    EXPECT_TRUE(exibido.startsWith(QStringLiteral("Controle_de_Caixa_01_"))) << exibido.left(80).toStdString();
    // CAIXA_EXIBIR_ITENS is "N" in the demo: no item lists.
    EXPECT_FALSE(exibido.contains(QStringLiteral("Vr Unit")));
}

TEST_F(Conferencia, ReportOfAnOpenPeriodNeedsItsReleaseAndADayWithoutPeriodGivesNothing)
{
    auto f = Tela();
    f->btnCarregarClick();
    // ADMIN holds the release: the report is made, marked open.
    const QString pdf = f->FecharCaixa(true);
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_TRUE(TextoPdf(pdf).contains(QStringLiteral("CAIXA ABERTO")));
    // The closed mark is searched for with its brackets, so the word in a heading elsewhere would
    // not count.
    EXPECT_FALSE(TextoPdf(pdf).contains(QStringLiteral("[CAIXA FECHADO]")));

    // No period touches 1 March, so after the exit handler and a load there is nothing to report
    // on.
    f->edtDataIni->setText(QStringLiteral("01/03/2026"));
    f->edtDataIniExit();
    f->btnCarregarClick();
    prompt.limpa();
    // An empty path is how FecharCaixa tells its caller that no report was made; the reason goes
    // to the prompt.
    EXPECT_TRUE(f->FecharCaixa(true).isEmpty());
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("Não Existe caixa aberto para esta data")});
}

TEST_F(Conferencia, SalesListExportsToASpreadsheetFile)
{
    auto f = Tela();
    f->btnCarregarClick();
    const QString arquivo = pasta.filePath(QStringLiteral("vendas.csv"));
    // Answers the save dialog with a fixed path. The lambda refers to the local arquivo, so it is
    // taken away again straight after the export.
    DefineDialogoSalvarExportacao([&](const QString &, QWidget *) { return arquivo; });
    f->ExportarExcel1Click();
    DefineDialogoSalvarExportacao({});
    QFile csv(arquivo);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Either line ending is accepted, and the empty piece after the last one is dropped so that it
    // does not count as a row.
    const QStringList linhas = win1252::decode(csv.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")),
                                                                       Qt::SkipEmptyParts);
    // One heading line and the three rows of the sales list, one per payment with change left out.
    ASSERT_EQ(linhas.size(), 4) << linhas.join('\n').toStdString();
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("CÓD.;ORC;OS;DATA")));
    EXPECT_TRUE(linhas[1].contains(QStringLiteral("DINHEIRO")));
}

} // namespace
