// Closing a register period: what the closing writes (all of it or none),
// the closing message with the register-control report, and the printout.
#include "test_caixa_apoio.h"

#include "cash_receivables/register/FechamentoCaixa.h"
#include "cash_receivables/register/UFechamento.h"
#include "core/routines/Estacao.h"
#include "platform/ui/CurrencyEdit.h"
#include "reports_messaging/UEnviarRelatorioReport.h"
#include "tests/reports_messaging/test_mensageria_apoio.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Each test starts from the same state: period 7 open with a float of 150,00, one withdrawal of
// 50,00 already booked, and iIdCaixa pointing at the period.
class Fechamento : public CaixaDemo {
protected:
    void SetUp() override
    {
        CaixaDemo::SetUp();
        iIdCaixa = AbrePeriodo(7, QStringLiteral("150"));
        // The code 1001 keeps this withdrawal above the rows that the closing books, so the first
        // test can leave it out with CODIGO < 1000.
        Movimento(true, 1001, 7, QStringLiteral("2026-03-10 10:00:00"), QStringLiteral("50"), QStringLiteral("GAS"));
    }
    // The screen as shown, with 100,00 counted in cash, 30,00 to account 1
    // and a fund of 20,00.
    std::unique_ptr<TFrmFechamento> Tela()
    {
        auto f = std::make_unique<TFrmFechamento>();
        // FormShow is called by hand because the window is never really shown. It has to come
        // before the setters, which work on the payment forms and account list loaded for the
        // screen.
        f->FormShow();
        f->DefineValorForma(1, Currency::fromInt(100));
        // Index 0 is the "Sem Transferência" entry, so index 1 is the first real account, [001]
        // CAIXA GERAL.
        f->cbxContas1->setCurrentIndex(1);
        f->EdtValor1->setValue(Currency::fromInt(30));
        f->edtVrFundoDeCaixa->setValue(Currency::fromInt(20));
        return f;
    }
    int Conta(const QString &sql) { return Inteiro(sql); }
};

// Follows one complete closing through its effects: the period row, the counted forms, the
// withdrawals, the bank entry, the global period and the receipt.
TEST_F(Fechamento, ClosingRecordsEverythingAndPrintsUntilConfirmed)
{
    auto f = Tela();
    EXPECT_EQ(f->EdtDataAbertura->text(), "10/03/2026");
    EXPECT_EQ(f->EdtHoraAbertura->text(), "08:00");
    EXPECT_EQ(f->EdtNomeCaixa->text(), "CAIXA 01");
    EXPECT_EQ(f->cbxContas1->itemText(0), QStringLiteral("[000] Sem Transferência"));
    EXPECT_EQ(f->cbxContas1->currentText(), "[001] CAIXA GERAL");
    // The change form is not counted.
    for (const caixa::FormaCaixa &forma : f->CDSFormas())
        EXPECT_NE(forma.tipo, "TR");

    // The answers are queued before the click because the handler asks its questions while it
    // runs. They are used in order: yes closes, no causes a second print, and the last yes ends
    // the loop.
    prompt.respondeSim(); // Deseja fechar o Caixa?
    prompt.respondeNao(); // Confirma que foi feito a impressão? (paper jam)
    prompt.respondeSim();
    f->BtnOkClick();
    ASSERT_TRUE(f->Gravado()) << prompt.textos(PromptKind::Atencao).join('\n').toStdString();

    // The columns are joined with ||, so a NULL in one of them would turn the whole text into NULL
    // and fail the check. HORA_FECHA is stretched to the end of the minute (18:05:30 becomes
    // 18:05:59), while DATA_HORA_FECHAMENTO keeps the exact moment.
    EXPECT_EQ(Texto(QStringLiteral("SELECT DATA_FECHA || '|' || HORA_FECHA || '|' || VR_FUNDO_CAIXA || '|' || SISTEMA || "
                                   "'|' || DATA_HORA_FECHAMENTO || '|' || VR_DINHEIRO FROM ABRE_FECHA_CAIXA WHERE CODIGO = 7")),
              "2026-03-10|18:05:59.0000|20.00|PDV|2026-03-10 18:05:30.0000|0.00");
    // LIST joins every row of the period, so a row written for a form with nothing counted would
    // show up here beside 1:100.00.
    EXPECT_EQ(Texto(QStringLiteral("SELECT LIST(COD_FORMA || ':' || VALOR) FROM ABRE_FECHA_CAIXA_FECHA_FORMAS WHERE "
                                   "CODIGO = 7")),
              "1:100.00");
    // Both the fund and the transfer are booked as withdrawals of period 7, the fund first. The
    // subselect sorts by CODIGO so that LIST joins them in a known order.
    EXPECT_EQ(Texto(QStringLiteral("SELECT LIST(MOTIVO || '=' || VALOR || '@' || COD_ID_CAIXA, '; ') FROM (SELECT * FROM "
                                   "SANGRIAS_ECF WHERE CODIGO < 1000 ORDER BY CODIGO)")),
              "Fundo de Caixa=20.00@7; TRANSF.[1] PARA CONTA [[001] CAIXA GERAL]=30.00@7");
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM LANCAMENTOS_CONTAS_CORRENTE")), 1);
    // The transfer also makes one entry in account 1, for the same 30.00 and dated on the closing
    // day. Its document number is that date written as 20260310, and its history names the period
    // it came from.
    EXPECT_EQ(Texto(QStringLiteral("SELECT COD_CONTA || '|' || VALOR_LAN || '|' || DC_LAN || '|' || CONCILIADO_LAN || '|' || "
                                   "DATAEMI_LAN || '|' || DATAVENC_LAN || '|' || COD_DOC || '|' || DOCUMENTO_LAN || '|' || "
                                   "HISTORICO_LAN FROM LANCAMENTOS_CONTAS_CORRENTE")),
              "1|30.00|1|0|2026-03-10|2026-03-10|1|20260310|TRANSF.[1] DO CAIXA [1] ID_CAIXA = 7 DH_FECHA = 10/03/2026 1");
    // A finished closing leaves no current period, which the program marks with 0.
    EXPECT_EQ(iIdCaixa, 0);

    // Printed twice: the operator said the first did not come out.
    EXPECT_EQ(prompt.textos(PromptKind::Pergunta),
              (QStringList{QStringLiteral("Deseja fechar o Caixa?"), QStringLiteral("Confirma que foi feito a impressão?"),
                           QStringLiteral("Confirma que foi feito a impressão?")}));
    const QString impresso = Impresso();
    const QStringList esperadas = {
        QStringLiteral("FECHAMENTO DE CAIXA"),
        QStringLiteral("Data Abertura: 10/03/2026 - 08:00"),
        QStringLiteral("Data Fechamento: 10/03/2026 - 18:05"),
        QStringLiteral("Usuario: 1 - ADMIN"),
        QStringLiteral("Computador: ") + RetornaNomeComputador(),
        QStringLiteral("Suprimento:  150,00"),
        // The closing's own fund and transfer are listed apart, not here.
        QStringLiteral("Sangria:     50,00"),
        QStringLiteral("Transf(1). [[001] CAIXA GERAL]"),
        QStringLiteral("         30,00"),
        QStringLiteral("Fundo de Caixa"),
        QStringLiteral("         20,00"),
        QStringLiteral("DINHEIRO:    100,00"),
        QStringLiteral("TESOURARIA"),
        QStringLiteral("Tentativas [2]"),
    };
    // Each line is searched for on its own, so this checks what the receipt contains but not the
    // order of its lines.
    for (const QString &l : esperadas)
        EXPECT_TRUE(impresso.contains(l)) << l.toStdString() << "\n" << impresso.toStdString();
    // No message is configured: nothing is sent, no report is made.
    EXPECT_TRUE(ChamadasModulos().chamadas.filter(QStringLiteral("Enviar")).isEmpty());
    EXPECT_FALSE(QDir(home.path() + QStringLiteral("/Temp")).exists());
}

// The transfer fails in the middle of the save, so whatever the closing had written by then has to
// be undone together with it.
TEST_F(Fechamento, AFailingTransferLeavesThePeriodOpenAndUntouched)
{
    auto f = Tela();
    // The account disappears between the screen's list and the click.
    Executa(QStringLiteral("DELETE FROM CONTAS_CORRENTE WHERE COD_CONTA = 1"));
    // One answer is enough here: the error has to come before the question about the printout.
    prompt.respondeSim();
    f->BtnOkClick();
    EXPECT_FALSE(f->Gravado());
    const QStringList msgs = prompt.textos(PromptKind::Atencao);
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_TRUE(msgs[0].startsWith(QStringLiteral("Erro ao gravar o Fechamento do Caixa"))) << msgs[0].toStdString();
    EXPECT_TRUE(msgs[0].contains(QStringLiteral("não cadastrada")));

    // COALESCE gives the NULL columns a visible mark; without it a single NULL would blank the
    // whole joined text.
    EXPECT_EQ(Texto(QStringLiteral("SELECT COALESCE(DATA_FECHA, 'aberto') || '|' || COALESCE(HORA_FECHA, '-') || '|' || "
                                   "VR_FUNDO_CAIXA || '|' || COALESCE(SISTEMA, '-') FROM ABRE_FECHA_CAIXA WHERE CODIGO = 7")),
              "aberto|-|0.00|-");
    // The one row left is the 50,00 of the fixture. A fund row that survived the failure would
    // make it 2.
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM SANGRIAS_ECF")), 1);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM ABRE_FECHA_CAIXA_FECHA_FORMAS")), 0);
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM LANCAMENTOS_CONTAS_CORRENTE")), 0);
    // The period stays current and the button is enabled again, so the operator can correct the
    // problem and retry from the same screen.
    EXPECT_EQ(iIdCaixa, 7);
    EXPECT_TRUE(f->BtnOk->isEnabled());
    EXPECT_TRUE(Impresso().isEmpty());
}

// Calls the saving routine directly, without the screen, so the refusal comes from the routine
// itself and not from a disabled button or a question.
TEST_F(Fechamento, AClosedPeriodIsNotClosedTwice)
{
    caixa::DadosFechamento d;
    d.idCaixa = 7;
    d.momento = dDataHoraAtual;
    d.fundo = Currency::fromInt(20);
    caixa::GravaFechamento(d);
    EXPECT_THROW(caixa::GravaFechamento(d), std::exception);
    // The fund is still booked once, so the refused second call added no withdrawal.
    EXPECT_EQ(Conta(QStringLiteral("SELECT COUNT(*) FROM SANGRIAS_ECF WHERE MOTIVO = 'Fundo de Caixa'")), 1);
    // A fund of 0 is booked too.
    iIdCaixa = AbrePeriodo(8, QStringLiteral("0"));
    d.idCaixa = 8;
    d.fundo = Currency();
    caixa::GravaFechamento(d);
    // The text 0.00 can only come from a real row, so this tells a booked fund of zero from a fund
    // that was skipped.
    EXPECT_EQ(Texto(QStringLiteral("SELECT CAST(VALOR AS VARCHAR(20)) FROM SANGRIAS_ECF WHERE COD_ID_CAIXA = 8")), "0.00");
}

TEST_F(Fechamento, ClosingMessageCarriesTheTotalsAndTheControlReport)
{
    // Filling in the phone and the e-mail address is what turns on the two messages; the first
    // test leaves them unset and expects nothing to be sent.
    Executa(QStringLiteral("UPDATE PARAMETROS SET EVENTO_SMS_FECHA_CAIXA = '62999990000', EVENTO_EMAIL_FECHA_CAIXA = "
                           "'dono@loja.com.br', ZUDAZEVOV_SENHA_INTERNO = 'TK-1'"));
    // 100,00 in cash with 20,00 of change; 50,00 by card; one cancelled sale.
    Venda(1, 7, QStringLiteral("2026-03-10 09:00:00"), QStringLiteral("80"), {{1, QStringLiteral("100")}, {9, QStringLiteral("20")}});
    Item(1, 1, 1, QStringLiteral("2"), QStringLiteral("40"));
    Venda(2, 7, QStringLiteral("2026-03-10 11:00:00"), QStringLiteral("50"), {{3, QStringLiteral("50")}});
    Venda(3, 7, QStringLiteral("2026-03-10 12:00:00"), QStringLiteral("30"), {{1, QStringLiteral("30")}}, 1);
    // A sale after the closing minute is another period's.
    Venda(4, 7, QStringLiteral("2026-03-10 18:06:00"), QStringLiteral("9"), {{1, QStringLiteral("9")}});

    // The e-mail goes out through the company's account to a loopback sink.
    pdv::testnet::TestSmtpServer smtp;
    // The sink has to be running first, because the account row needs the port it was given.
    Executa(mensageria::ContaSmtp(smtp.port()));

    auto f = Tela();
    prompt.respondeSim();
    prompt.respondeSim();
    f->BtnOkClick();
    ASSERT_TRUE(f->Gravado());

    // DINHEIRO is 100,00 received less 20,00 of change, 80,00; with 50,00 by card the total is
    // 130,00. The cancelled 30,00 and the later 9,00 are left out. The 100,00 under "Valores
    // Informados" is what the operator counted, so it may differ from the 80,00. Each ##### marks
    // a line break.
    const QString texto = QStringLiteral(
        "Data Abertura: *10/03/2026 08:00*#####Data Fechamento: *10/03/2026 18:05*#####Data Atual: *10/03/2026 "
        "18:05:30*#####Usuario: *ADMIN*#####=============#####Formas de Pagamento#####-------------#####CARTAO "
        "CREDITO: 50,00#####DINHEIRO: 80,00#####*TOTAL VENDA: 130,00*#####-------------#####=============#####Vendas "
        "por Vendedor#####-------------#####2-MARIA SOUZA: 130,00#####-------------#####=============#####SUPRIMENTO: "
        "150,00#####SANGRIA: 50,00#####RECEBIMENTO: 0,00#####PAGAMENTO: 0,00#####-------------#####=============#####"
        "Valores Informados por *ADMIN*#####DINHEIRO: 100,00#####```TRANS(1) CT-001: 30,00```#####```Fundo de Caixa: "
        "20,00```#####-------------");
    // WhatsApp through the program's client (here the modules' stand-in).
    const QStringList whats = ChamadasModulos().chamadas.filter(QStringLiteral("Enviar("));
    ASSERT_EQ(whats.size(), 1) << ChamadasModulos().chamadas.join('\n').toStdString();
    // The call is recorded as Enviar(a|b|...): mid(7) drops "Enviar(", chopped(1) drops the
    // closing parenthesis, and the rest splits into the arguments.
    const QStringList args = whats[0].mid(7).chopped(1).split('|');
    ASSERT_EQ(args.size(), 5);
    EXPECT_EQ(args[0], QStringLiteral("Mercadinho Demonstração"));
    EXPECT_EQ(args[1], "62999990000");
    EXPECT_EQ(args[2], QStringLiteral("Fechamento de Caixa [ *1* ]#####") + texto);
    const QString arquivo = args[3];
    // The digits after 01_ read 03, 10, 2026, 05 and 30: month, day, year, minutes and seconds of
    // 2026-03-10 18:05:30.
    EXPECT_EQ(QFileInfo(arquivo).fileName(), "CONTROLE_DE_CAIXA_01_031020260530.PDF");
    // The program folder's temporary folder, as the output dialog finds it.
    EXPECT_EQ(QFileInfo(arquivo).absolutePath(), QDir(TEnviarRelatorioReport::PastaTemp()).absolutePath());

    // The e-mail, signed, with the report attached; the file is removed after.
    ASSERT_TRUE(smtp.waitForMessages(1));
    const pdv::testnet::ReceivedMail recebida = smtp.messages().first();
    EXPECT_TRUE(recebida.recipients.contains("dono@loja.com.br"));
    const pdv::testnet::MimePart m = pdv::testnet::parseMime(recebida.data);
    // The subject has accented letters and travels as encoded words, so it is decoded before the
    // comparison.
    EXPECT_EQ(pdv::testnet::decodeHeaderWords(m.header("Subject")),
              QStringLiteral("Fechamento de Caixa [1] Data: 10/03/2026 18:05 ##Mercadinho Demonstração"));
    const QString html = mensageria::HtmlDe(m);
    // The mail carries the same text as the WhatsApp message, with each ##### turned into <br> and
    // each backtick into a space. The replacements work on a copy, so texto itself is not changed.
    EXPECT_TRUE(html.contains(QString(texto).replace(QStringLiteral("#####"), QStringLiteral("<br>")).replace('`', ' ')))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("Mercadinho Demonstração")));
    const QList<pdv::testnet::MimePart> anexos = mensageria::Anexos(m);
    ASSERT_EQ(anexos.size(), 1);
    EXPECT_TRUE(anexos[0].header("Content-Disposition").contains("CONTROLE_DE_CAIXA_01_031020260530.PDF"));
    EXPECT_FALSE(QFile::exists(arquivo));
    // The PDF text is taken from the bytes received in the mail, because the file on disk is
    // already gone.
    const QString textoPdf = mensageria::TextoPdf(anexos[0].body, pasta.path());
    for (const char *t : {"Fechamento do Caixa", "Caixa: 7", "[CAIXA FECHADO]", "Vendas do Dia", "Total Dinheiro", "Página 1"})
        EXPECT_TRUE(textoPdf.contains(QString::fromUtf8(t))) << t << "\n" << textoPdf.toStdString();
}

} // namespace
