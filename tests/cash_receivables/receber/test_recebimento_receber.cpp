// The receivables screen and the receipt at the checkout on the demo shop:
// interest and fine in the list, partial receipts with their rest
// instalment, instalments the money does not reach, two stations on one
// instalment, the customer's credit, boleto write-offs, the static PIX code,
// and the booklet read back from its PDF.
#include "tests/cash_receivables/receber/apoio_receber.h"

#include "cash_receivables/data/DadosCrediario.h"
#include "cash_receivables/data/DadosReceber.h"
#include "cash_receivables/reports/DocumentosReceber.h"
#include "cash_receivables/rules/TextosReceber.h"
#include "cash_receivables/screens/UContasRecRec.h"
#include "cash_receivables/screens/URecebimentoPDV.h"
#include "cash_receivables/screens/uLancCreditoDebito.h"
#include "core/data/CreditoCliente.h"
#include "core/routines/PixEstatico.h"
#include "platform/ui/CurrencyEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>

namespace {

const QDate kHoje(2026, 3, 10);

class Recebimento : public ReceberDemo {
protected:
    // The receivables screen on a customer's open instalments.
    std::unique_ptr<TFrmContasRecRec> Tela(int cliente)
    {
        auto t = std::make_unique<TFrmContasRecRec>();
        t->show();
        QApplication::processEvents();
        t->DefineModo(TFrmContasRecRec::Cliente);
        t->rdgConsultaClick();
        t->EdtCodCli->setText(QString::number(cliente));
        t->EdtCodCliExit();
        t->btnCarregarAbertosClick();
        return t;
    }
    // Receives what is chosen with `valor` (the net amount when empty) in
    // the form of that code.
    void Recebe(TFrmContasRecRec &t, const char *valor = nullptr, int forma = 1)
    {
        Quando<TfrmRecebimentoPDV>([valor, forma](TfrmRecebimentoPDV *r) {
            for (int i = 0; i < r->ComboForma->count(); ++i)
                if (r->ComboForma->itemText(i).startsWith(QStringLiteral("%1-").arg(forma, 2, 10, QLatin1Char('0'))))
                    r->ComboForma->setCurrentIndex(i);
            if (valor)
                r->EdtValorRec->setValue(Reais(valor));
            r->btnReceber->click();
            if (r->isVisible())
                r->btnCancelar->click();
        });
        t.BtnRecClick();
    }
    QStringList Baixas()
    {
        return Linhas(QStringLiteral("SELECT COD_CTR, SEQUENCIA_CTR, VALOR_CTR, COALESCE(VLRPAGO_CTR, 0), "
                                     "COALESCE(COD_RECEBIMENTO, 0), VENCTO_CTR, NUMDOCUMENTO_CTR FROM CONTAS_RECEBER "
                                     "ORDER BY COD_CTR, SEQUENCIA_CTR"));
    }
};

TEST_F(Recebimento, ListaComJurosMultaECarencia)
{
    Executa(QStringLiteral("UPDATE PARAMETROS SET DIAS_NEGATIVACAO = 30"));
    Parcela(10, 1, 2, "100", kHoje.addDays(-10), "3", "2");
    Parcela(11, 1, 2, "100", kHoje.addDays(-10), "3", "2", "20");
    Parcela(12, 1, 2, "100", kHoje.addDays(-5), "3", "2");
    Parcela(13, 1, 2, "40", kHoje.addDays(20), "3", "2");
    Parcela(14, 1, 2, "999", kHoje.addDays(1));
    Executa(QStringLiteral("UPDATE CONTAS_RECEBER SET DESATIVADO = 'S' WHERE COD_CTR = 14"));
    auto t = Tela(2);
    EXPECT_EQ(t->EdtNomeCli->text(), "MARIA DA SILVA");
    ASSERT_EQ(t->QConsARec->rowCount(), 4);
    QStringList linhas;
    for (int i = 0; i < 4; ++i)
        linhas << QStringLiteral("%1 %2 %3 %4")
                      .arg(t->QConsARec->value(i, QStringLiteral("COD_CTR")).asString(),
                           t->QConsARec->value(i, QStringLiteral("DIAS")).asString(),
                           t->QConsARec->value(i, QStringLiteral("ACRESCIMO")).asCurrency().toPlainString(),
                           t->QConsARec->value(i, QStringLiteral("TOTAL")).asCurrency().toPlainString());
    EXPECT_EQ(linhas, (QStringList{"10 10 3.0000 103.0000", "11 10 2.8000 82.8000", "12 5 0.0000 100.0000",
                                   "13 -20 0.0000 40.0000"}));
    EXPECT_EQ(t->LBruto->text(), "340,00");
    EXPECT_EQ(t->LAcres->text(), "5,80");
    EXPECT_EQ(t->LDevol->text(), "20,00");
    EXPECT_EQ(t->LLiquido->text(), "325,80");
    EXPECT_EQ(t->LSaldoAtual->text(), "1.174,20");
    EXPECT_EQ(t->LAtrasado->text(), "285,80"); // additions + what is past due
    EXPECT_EQ(t->LSit->text(), "ATRASADO");
    EXPECT_TRUE(t->BtnRec->isEnabled());

    // "Selecionar Valor" with 150,00: the first two (the second passes it).
    prompt.respondeTexto(QStringLiteral("150"));
    prompt.respondeSim();
    t->btnSelValorClick();
    EXPECT_EQ(t->LinhasEscolhidas(), (QList<int>{0, 1}));
}

TEST_F(Recebimento, RecebimentoParcialCriaResto)
{
    Parcela(20, 1, 2, "100", kHoje.addDays(-5));
    Parcela(21, 1, 2, "50", kHoje.addDays(-3));
    auto t = Tela(2);
    t->BtnSelTudoClick();
    prompt.respondeSim(); // Confirma o Recebimento?
    prompt.respondeNao(); // Confirma a Impressão do Recibo?
    Recebe(*t, "120");
    const int recibo = Linhas(QStringLiteral("SELECT COD_RECEBIMENTO FROM CONFIGGERAL")).value(0).toInt();
    ASSERT_GT(recibo, 0) << prompt.textos(PromptKind::Atencao).join('\n').toStdString();
    const QString r = QString::number(recibo);
    // The first is paid whole, the second in part; the rest is due tomorrow
    // (its instalment was past due), under the second's code.
    EXPECT_EQ(Baixas(), (QStringList{"20|1|100.00|100.00|" + r + "|05/03/2026|DOC 20",
                                     "21|1|50.00|20.00|" + r + "|07/03/2026|DOC 21",
                                     "21|2|30.00|0.00|0|11/03/2026|REST. PAGAMANETO"}));
    EXPECT_EQ(Linhas(QStringLiteral("SELECT DISTINCT TELA, COD_CAI, COD_ID_CAIXA, CODIGO_FORMA_PAGAMENTO, "
                                    "TIPO_RECEBIMENTO, PIX_ID_E2E FROM CONTAS_RECEBER WHERE COD_RECEBIMENTO = %1")
                         .arg(recibo)),
              QStringList{"FrmContasRecRec|1|1|1|Deposito|"});
    // The screen then shows what was received.
    EXPECT_EQ(t->PcCred->currentIndex(), 1);
    EXPECT_EQ(t->QConsRec->rowCount(), 2);
    EXPECT_EQ(t->QConsARec->rowCount(), 1);
}

TEST_F(Recebimento, ParcelasQueODinheiroNaoAlcancaSaemAntes)
{
    for (int i = 0; i < 3; ++i)
        Parcela(30 + i, 1, 2, "100", kHoje.addDays(10 * (i + 1)));
    auto t = Tela(2);
    t->BtnSelTudoClick();
    prompt.respondeSim(); // Confirma o Recebimento? (first click: stops at the recalculation)
    prompt.respondeSim(); // Confirma o Recebimento? (second click)
    prompt.respondeNao(); // Confirma a Impressão do Recibo?
    bool recalculado = false;
    Quando<TfrmRecebimentoPDV>([&](TfrmRecebimentoPDV *r) {
        r->EdtValorRec->setValue(Reais("60"));
        r->btnReceber->click();
        recalculado = r->isVisible() && r->EdtTotalLiq->value() == Reais("100") && r->edtCodCtr->text() == "30, ";
        r->EdtValorRec->setValue(Reais("60"));
        r->btnReceber->click();
    });
    t->BtnRecClick();
    EXPECT_TRUE(recalculado);
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao)
                    .contains(QStringLiteral("Com a alteração do Valor a Receber, o acrecimo foi recalculado\rFavor "
                                             "Verificar e continuar\rCaso contrário CANCELAR e baixar novamente ")));
    const QStringList b = Baixas();
    ASSERT_EQ(b.size(), 4);
    EXPECT_TRUE(b[0].startsWith("30|1|100.00|60.00|"));
    EXPECT_TRUE(b[1].startsWith("30|2|40.00|0.00|0|20/03/2026|DOC 30")) << b[1].toStdString(); // keeps its future due date
    EXPECT_TRUE(b[2].startsWith("31|1|100.00|0.00|0|"));
    EXPECT_TRUE(b[3].startsWith("32|1|100.00|0.00|0|"));
}

TEST_F(Recebimento, DuasEstacoesNaMesmaParcela)
{
    Parcela(40, 1, 2, "100", kHoje.addDays(5));
    Parcela(41, 1, 2, "50", kHoje.addDays(5));
    auto t = Tela(2);
    t->BtnSelTudoClick();
    // The other station received instalment 41 after this one listed it.
    Executa(QStringLiteral("UPDATE CONTAS_RECEBER SET DTPAGTO_CTR = '2026-03-10', VLRPAGO_CTR = 50 WHERE COD_CTR = 41"));
    t->BtnRecClick();
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).contains(QStringLiteral("ALGUM RECEBER FOI BAIXADO POR OUTRO USUÁRIO")));
    EXPECT_EQ(t->QConsARec->rowCount(), 1); // listed again without it

    // The same race after the screens' check: the settlement finds it taken
    // and writes nothing, the customer's debit included.
    Parcela(42, 1, 3, "30", kHoje.addDays(5));
    Parcela(43, 1, 3, "20", kHoje.addDays(5));
    ASSERT_GT(LancaCreditoDebitoCliente(3, 0, QStringLiteral("C"), QStringLiteral("CREDITO"), Reais("100"), QString(), 5), 0);
    PedidoBaixa p;
    for (int ctr : {42, 43})
        p.parcelas.append(*BuscaParcelaBaixa(ctr, 1));
    QList<ParcelaRecebida> ps = {p.parcelas[0].parcela, p.parcelas[1].parcela};
    p.distribuicao = DistribuiRecebimento(ps, TotalizaParcelas(ps), {}, Reais("50"));
    p.cRecebido = Reais("50");
    p.dPagamento = kHoje;
    p.dAgora = QDateTime(kHoje, QTime(10, 0));
    p.iCodForma = 5;
    p.iCodCliCredito = 3;
    p.sJustificativaCredito = QStringLiteral("AUTO-LANC. RECEBER # Receber: 42, 43, ");
    Executa(QStringLiteral("UPDATE CONTAS_RECEBER SET DTPAGTO_CTR = '2026-03-10' WHERE COD_CTR = 43"));
    EXPECT_THROW(GravaBaixa(p), ParcelaJaBaixada);
    EXPECT_EQ(Linhas(QStringLiteral("SELECT COALESCE(VLRPAGO_CTR, 0) FROM CONTAS_RECEBER WHERE COD_CTR = 42")),
              QStringList{"0.00"});
    EXPECT_EQ(Linhas(QStringLiteral("SELECT COUNT(*) FROM CLIENTE_CRED_LOG WHERE COD_CLI = 3 AND TIPO = 'D'")),
              QStringList{"0"});
    EXPECT_EQ(dm->ConsultaSaldoCliente(3), Reais("100"));
}

TEST_F(Recebimento, CreditoDoClienteDebitadoComABaixa)
{
    ASSERT_GT(LancaCreditoDebitoCliente(2, 0, QStringLiteral("C"), QStringLiteral("CREDITO"), Reais("80"), QString(), 5), 0);
    Parcela(50, 1, 2, "60", kHoje.addDays(5));
    auto t = Tela(2);
    t->BtnSelTudoClick();
    prompt.respondeSim(); // Confirma o Recebimento?
    prompt.respondeNao(); // Confirma a Impressão do Recibo?
    Quando<TfrmLancCreditoDebito>([](TfrmLancCreditoDebito *c) {
        EXPECT_EQ(c->edtValorSaldo->value(), Reais("80"));
        c->btnEfetuar->click();
    });
    Recebe(*t, nullptr, 5);
    EXPECT_EQ(Linhas(QStringLiteral("SELECT TIPO, VALOR, JUSTIFICATIVA FROM CLIENTE_CRED_LOG WHERE COD_CLI = 2 AND TIPO = "
                                    "'D'")),
              QStringList{"D|60.00|AUTO-LANC. RECEBER # Receber: 50, "});
    EXPECT_EQ(dm->ConsultaSaldoCliente(2), Reais("20"));
    EXPECT_TRUE(Baixas().first().startsWith("50|1|60.00|60.00|"));
}

TEST_F(Recebimento, BoletoComChequeNaoBaixaNemGeraRemessa)
{
    Parcela(60, 1, 2, "100", kHoje.addDays(5), "0", "0", "0", 2, "123");
    auto t = Tela(2);
    t->BtnSelTudoClick();
    prompt.respondeSim(); // Confirma o Recebimento?
    Recebe(*t, nullptr, 7);
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao)
                    .contains(QStringLiteral("Baixa com cheques sómente pelo BROVIK\rFinanceiro/Contas Receber/Recebimento")));
    EXPECT_TRUE(Baixas().first().startsWith("60|1|100.00|0.00|0|"));
    EXPECT_FALSE(ChamadasModulos().chamadas.join(' ').contains(QStringLiteral("Remessa")));

    // In cash: settled, then the write-off remittance of its boleto.
    t->btnCarregarAbertosClick();
    t->BtnSelTudoClick();
    prompt.respondeSim(); // Confirma o Recebimento?
    prompt.respondeSim(); // Titulo referente a boleto, ... remessa da baixa?
    prompt.respondeNao(); // Confirma a Impressão do Recibo?
    Recebe(*t, nullptr, 1);
    EXPECT_TRUE(Baixas().first().startsWith("60|1|100.00|100.00|"));
    const QStringList boletos = ChamadasModulos().chamadas.filter(QRegularExpression(QStringLiteral("Boleta|Boleto|Remessa")));
    EXPECT_EQ(boletos,
              (QStringList{"IniciaBoleta(2|0)", "IniciaRemessa(2)", "InsereBoleto(60|1|0|Baixar)", "GerarRemessa(0)"}));
}

// The settlement records the write-off each boleto owes the bank, in its
// own transaction: the cashier's "Não" declines it; a "Sim" whose file the
// boleto module did not write (here the stand-in's) leaves it owed, to be
// offered again; an instalment without a boleto owes nothing.
TEST_F(Recebimento, BaixaDeBoletoFicaDevidaComORecebimentoAteGravadaOuRecusada)
{
    struct Caso {
        int codigo, conta;
        const char *nossoNumero;
        int perguntas;       // the write-off's questions
        bool sim;            // the answer to it
        const char *devida;  // BOLETO_BAIXA_BANCO once received
    };
    const Caso casos[] = {
        {61, 2, "124", 1, true, "P"},  // a boleto, "Sim" (the stand-in writes no file)
        {62, 2, "125", 1, false, "N"}, // a boleto, "Não"
        {63, 0, "0", 0, false, "-"},   // no boleto
        {64, 0, "126", 0, false, "-"}, // a number, no bank account
    };
    for (const Caso &c : casos) {
        Parcela(c.codigo, 1, 2, "100", kHoje.addDays(5), "0", "0", "0", c.conta, c.nossoNumero);
        auto t = Tela(2);
        t->BtnSelTudoClick();
        prompt.limpa();
        ChamadasModulos().chamadas.clear();
        prompt.respondeSim(); // Confirma o Recebimento?
        if (c.perguntas)
            c.sim ? prompt.respondeSim() : prompt.respondeNao();
        prompt.respondeNao(); // Confirma a Impressão do Recibo?
        Recebe(*t);
        EXPECT_EQ(prompt.textos(PromptKind::Pergunta).filter(QStringLiteral("remessa da baixa")).size(), c.perguntas)
            << c.codigo;
        EXPECT_EQ(Linhas(QStringLiteral("SELECT TRIM(COALESCE(BOLETO_BAIXA_BANCO, '-') || IIF(DTPAGTO_CTR IS NULL, ' aberta', "
                                        "' paga')) FROM CONTAS_RECEBER WHERE COD_CTR = %1")
                             .arg(c.codigo)),
                  QStringList{QLatin1String(c.devida) + QStringLiteral(" paga")})
            << c.codigo;
        EXPECT_EQ(ChamadasModulos().chamadas.filter(QStringLiteral("InsereBoleto")),
                  c.sim ? QStringList{QStringLiteral("InsereBoleto(%1|1|0|Baixar)").arg(c.codigo)} : QStringList())
            << c.codigo;
    }
}

TEST_F(Recebimento, PixSemProvedorMostraOCodigoEstatico)
{
    Executa(QStringLiteral("UPDATE FORMAS_PAGAMENTO SET PIX_TIPO = 'CPF', PIX_CHAVE = '123.456.789-09', PIX_PSP = "
                           "'Nenhum' WHERE CODIGO = 4"));
    Parcela(12, 1, 2, "10", kHoje.addDays(5));
    Parcela(15, 1, 2, "5.50", kHoje.addDays(6));
    auto t = Tela(2);
    t->BtnSelTudoClick();
    QString copiaECola;
    Quando<TfrmRecebimentoPDV>([&](TfrmRecebimentoPDV *r) {
        for (int i = 0; i < r->ComboForma->count(); ++i)
            if (r->ComboForma->itemText(i).startsWith(QStringLiteral("04-")))
                r->ComboForma->setCurrentIndex(i);
        EXPECT_TRUE(r->pnlPix->isVisible());
        EXPECT_EQ(r->pcPix->currentWidget(), r->tsPixSemValidar);
        EXPECT_EQ(r->edtPixChave->text(), "CPF: 123.456.789-09");
        copiaECola = r->mmResultPix->toPlainText();
        r->btnCancelar->click();
    });
    t->BtnRecClick();
    EXPECT_TRUE(copiaECola.contains(QStringLiteral("Rec12i15"))) << copiaECola.toStdString();
    EXPECT_TRUE(copiaECola.contains(QStringLiteral("540515.50"))) << copiaECola.toStdString();
    ASSERT_GT(copiaECola.size(), 4);
    EXPECT_EQ(QStringLiteral("%1").arg(CalculaCRC16(copiaECola.chopped(4)), 4, 16, QLatin1Char('0')).toUpper(),
              copiaECola.right(4));
}

TEST_F(Recebimento, CarneDeTresParcelasLidoDoPdf)
{
    Venda(700, 2, "300");
    GeracaoParcelas g;
    g.iCodVenda = 700;
    g.iCodCli = 2;
    g.iCodTipoVenda = 2;
    g.iCodFormaPagamento = 6;
    g.cFinanciado = Reais("300");
    g.dAgora = QDateTime(kHoje, QTime(9, 0));
    GeraParcelasVenda(g);
    const QStringList codigos = Linhas(QStringLiteral("SELECT COD_CTR FROM CONTAS_RECEBER WHERE COD_VENDA = 700 ORDER BY "
                                                      "COD_CTR"));
    ASSERT_EQ(codigos.size(), 3);

    DocumentosReceber d;
    SelecaoDocumento s;
    s.iCodVenda = 700;
    d.AbreParcelas(s);
    d.AbreCliente(2);
    const pdv::print::RenderedDocument doc = pdv::print::render(*d.ppCarne00());
    EXPECT_TRUE(doc.warnings.isEmpty()) << doc.warnings.join('\n').toStdString();
    const QString texto = TextoPdf(doc, QStringLiteral("carne.pdf")).simplified();
    for (const char *esperado : {"1/3", "2/3", "3/3", "MARIA DA SILVA", "09/04/2026", "100,00"})
        EXPECT_TRUE(texto.contains(QString::fromLatin1(esperado))) << esperado << "\n" << texto.toStdString();

    QProcess ppm;
    ppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"),
                                            QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                            home.filePath(QStringLiteral("carne.pdf")), home.filePath(QStringLiteral("pagina"))});
    ASSERT_TRUE(ppm.waitForFinished(60000));
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--nodbus"), home.filePath(QStringLiteral("pagina-1.png"))});
    ASSERT_TRUE(zbar.waitForFinished(60000));
    // The symbols as printed: full ASCII carries "/" as "/O" and "#" as "/C",
    // which a scanner set to full ASCII types as the signs.
    QStringList lidos;
    for (QString l : QString::fromUtf8(zbar.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        lidos << l.replace(QStringLiteral("/O"), QStringLiteral("/")).replace(QStringLiteral("/C"), QStringLiteral("#"));
    QStringList esperados;
    for (int i = 0; i < 3; ++i)
        esperados << QStringLiteral("CODE-39:700/%1#%2").arg(i + 1).arg(codigos[i]);
    QStringList ordenados = lidos;
    ordenados.sort();
    EXPECT_EQ(ordenados, esperados) << QString::fromUtf8(zbar.readAllStandardError()).toStdString();
    // What a scanner reads, set to full ASCII or not, finds the instalment on
    // the receivables screen.
    EXPECT_EQ(CodigoParcelaDoCarne(esperados[1].mid(8)), codigos[1].toInt());
    EXPECT_EQ(CodigoParcelaDoCarne(QStringLiteral("700/O2/C") + codigos[1]), codigos[1].toInt());
}

TEST_F(Recebimento, ReciboDaBaixaEPromissoriaPorValor)
{
    Parcela(80, 1, 2, "70", kHoje.addDays(5));
    auto t = Tela(2);
    t->BtnSelTudoClick();
    prompt.respondeSim(); // Confirma o Recebimento?
    prompt.respondeSim(); // Confirma a Impressão do Recibo?
    DefineFormatoImpressao([](int) { sFormatoImpressao = QStringLiteral("A4"); });
    Quando<QDialog>([](QDialog *d) { d->reject(); },
                    [](QDialog *d) { return d->objectName() != QLatin1String("frmRecebimentoPDV"); });
    Recebe(*t);
    DefineFormatoImpressao({});
    const int recibo = Linhas(QStringLiteral("SELECT COD_RECEBIMENTO FROM CONFIGGERAL")).value(0).toInt();
    DocumentosReceber d;
    SelecaoDocumento s;
    s.iCodRecebimento = recibo;
    d.AbreParcelas(s);
    d.AbreCliente(2);
    d.AbreEmpresa(1);
    ASSERT_EQ(d.QuantidadeParcelas(), 1);
    const QString texto = TextoPdf(pdv::print::render(*d.ppRecibo(QStringLiteral("Recibo de Pagamento")))).simplified();
    for (const char *esperado : {"Recibo de Pagamento", "MERCADINHO DEMONSTRACAO LTDA", "MARIA DA SILVA", "Vr. Pago: 70,00",
                                 "Tipo Recebimento: Deposito", "Responsavel pelo Recimento"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
    // A selector left out selects nothing: a receipt of instalment 80 only.
    SelecaoDocumento nenhuma;
    d.AbreParcelas(nenhuma);
    EXPECT_EQ(d.QuantidadeParcelas(), 0);
}

} // namespace
