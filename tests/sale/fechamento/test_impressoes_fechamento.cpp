// The printouts of a closed sale, each written to PDF on its way to the
// printer and read back: sale receipt, sale document, promissory note, tab
// voucher and the static PIX voucher.
#include "apoio_fechamento.h"

#include "platform/ui/CurrencyEdit.h"
#include "reports_messaging/UEnviarRelatorioReport.h"
#include "sale/data/ImpressoesFechamento.h"

#include <QDir>
#include <QPlainTextEdit>

using namespace fechamento_teste;

namespace {

// The printed text with the runs of blanks of each line made one.
QString Simples(const QString &texto)
{
    // Splitting comes before simplified(), which would fold the line breaks too. An expected text
    // therefore has to sit on one printed line, and a whole line can be compared, as with "Nome:".
    QStringList linhas;
    for (const QString &l : texto.split('\n'))
        linhas << l.simplified();
    return linhas.join('\n');
}

// Turns the printing on for each test and offers a ready closing of a non-fiscal sale. A test
// picks the printout through ModeloImprime or the form's own settings, closes the sale, then reads
// what was collected in impressos. Layout functions are also called directly where no closing is
// needed.
class Impressoes : public Fechamento {
protected:
    void SetUp() override
    {
        Fechamento::SetUp();
        Ini(QStringLiteral("ImprimeEcf"), QStringLiteral("S"));
    }
    void Ini(const QString &chave, const QString &valor)
    {
        GravaValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"), chave, valor);
    }
    // A non-fiscal sale of 25 x 2 and 30, closed with a discount of 2,00.
    int FechaVendaNaoFiscal()
    {
        iModeloDocumentoCaixa = iModeloDocumento = MODELO_NAO_FISCAL;
        const int venda = AbreVendaComItens({{1, "2", "25"}, {2, "1", "30"}});
        VendaFechamento d = Dados(venda);
        d.iCodFormaPagamentoVenda = 1;
        TFrmFechaVenda *f = Abre(d);
        // setValue() alone does not run the leave handler, so it is called by hand. The items make
        // 2 x 25 + 30 = 80, and the discount of 2 leaves the 78,00 that the receipt shows as paid.
        f->EdtValorDesconto->setValue(V("2"));
        f->EdtValorDescontoExit();
        Tecla(Qt::Key_PageDown);
        // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value and do not
        // compile in a function that returns int. The caller gets the sale code even after a
        // failed closing.
        EXPECT_TRUE(f->VendaFechada()) << Mensagens().toStdString();
        return venda;
    }
};

TEST_F(Impressoes, ComprovanteDeVendaComDescontoNaImpressoraDoCaixa)
{
    Ini(QStringLiteral("ModeloImprime"), QStringLiteral("1"));
    const int venda = FechaVendaNaoFiscal();
    // Stops the test here when nothing was printed, since the lines below index the list.
    ASSERT_EQ(impressos.size(), 1) << Mensagens().toStdString();
    EXPECT_EQ(impressos[0].titulo, "COMPROVANTE DE VENDA");
    EXPECT_EQ(impressos[0].impressora, "RECIBO");
    const QString t = Simples(impressos[0].texto);
    for (const QString &esperado :
         {QStringLiteral("MERCADINHO DEMONSTRACAO LTDA"), QStringLiteral("CNPJ: 12.345.678/0001-95"),
          QStringLiteral("CODIGO VENDA: %1").arg(venda, 6, 10, QLatin1Char('0')), QStringLiteral("Nome: 1-VENDEDOR PADRAO"),
          QStringLiteral("COMPROVANTE DE VENDA"), QStringLiteral("001 07891234000071 ARROZ TIPO 1 5KG"),
          QStringLiteral("2,00 25,00 50,00"), QStringLiteral("SUBTOTAL 80,00"), QStringLiteral("DESCONTO 2,00"),
          QStringLiteral("TOTAL 78,00"), QStringLiteral("DINHEIRO 78,00")})
        EXPECT_TRUE(t.contains(esperado)) << esperado.toStdString() << "\n" << t.toStdString();
    // A non-fiscal receipt carries no customer.
    EXPECT_TRUE(t.split('\n').contains("Nome:")) << t.toStdString();

    // Without the company's phone the dash line moves up to line 6; without
    // a discount only the total.
    Executa("UPDATE EMPRESA SET TEL_EMP = NULL");
    DadosImpressaoFechamento d;
    d.iCodVenda = venda;
    d.cValorVenda = V("80");
    // The sale was closed with a discount, but d leaves its own unset and carries just the code
    // and the value. The layout then prints the total of 80,00 alone.
    const QStringList grade = LayoutComprovanteVenda(d).grid();
    // Index 5 is the sixth line. value() gives an empty string past the end, so a shorter grid
    // fails the comparison instead of stopping the program.
    EXPECT_EQ(grade.value(5), QString(53, QLatin1Char('-')));
    const QString semDesconto = Simples(grade.join('\n'));
    EXPECT_FALSE(semDesconto.contains("SUBTOTAL"));
    EXPECT_TRUE(semDesconto.contains("TOTAL 80,00")) << semDesconto.toStdString();

    // Each line as the sale charged it: 0,45 kg x 9,90 = 4,455 is 4,46, and
    // 4,45 on a register that truncates.
    d.iCodVenda = AbreVendaComItens({{48, "0.45", "9.9"}});
    d.cValorVenda = V("4.46");
    EXPECT_TRUE(Simples(LayoutComprovanteVenda(d).grid().join('\n')).contains("0,45 9,90 4,46"));
    // The sale is not recorded again: the line amount follows bTruncar as it stands when the
    // layout is built. The text is kept first and the global put back before the check, so that
    // later tests round as usual.
    bTruncar = true;
    d.cValorVenda = V("4.45");
    const QString truncada = Simples(LayoutComprovanteVenda(d).grid().join('\n'));
    bTruncar = false;
    EXPECT_TRUE(truncada.contains("0,45 9,90 4,45")) << truncada.toStdString();
}

TEST_F(Impressoes, DocumentoAuxiliarEModelosSemImpressao)
{
    Ini(QStringLiteral("ModeloImprime"), QStringLiteral("2"));
    FechaVendaNaoFiscal();
    ASSERT_EQ(impressos.size(), 1);
    EXPECT_EQ(impressos[0].impressora, ""); // the station's default printer
    const QString t = Simples(impressos[0].texto);
    for (const char *esperado : {"NÃO É DOCUMENTO FISCAL", "Descrição", "ARROZ TIPO 1 5KG", "Sub Total ...... : 80,00",
                                 "Total Geral .... : 80,00", "NÃO É VÁLIDO COMO RECIBO E COMO GARANTIA DE MERCADORIA"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado << "\n" << t.toStdString();

    // "3": neither from the closing; the non-fiscal receipt of the sale
    // records goes to the report module.
    impressos.clear();
    // The first closing's screen goes before a second one opens in the same test. Its printouts
    // and recorded module calls are dropped as well, so the checks below see the second sale
    // alone.
    tela.reset();
    ChamadasModulos().chamadas.clear();
    Ini(QStringLiteral("ModeloImprime"), QStringLiteral("3"));
    const int venda = FechaVendaNaoFiscal();
    EXPECT_TRUE(impressos.isEmpty());
    EXPECT_TRUE(ChamadasModulos().chamadas.contains(QStringLiteral("ImpressaoCupomNaoFiscal(%1|N)").arg(venda)))
        << ChamadasModulos().chamadas.join(' ').toStdString();
}

TEST_F(Impressoes, DocumentoLongoContinuaNaPaginaSeguinte)
{
    QList<Item> itens;
    // Thirty lines cycling through products 1 to 5, enough to run past the first page. Pages count
    // from 0: grid(0) is full with 33 lines and the total falls on grid(1).
    for (int i = 0; i < 30; ++i)
        itens.append({1 + i % 5, "1", "1"});
    const int venda = AbreVendaComItens(itens);
    DadosImpressaoFechamento d;
    d.iCodVenda = venda;
    d.cValorVenda = total;
    const pdv::print::TextPrinter doc = LayoutDocumentoVenda(d);
    EXPECT_EQ(doc.pageCount(), 2);
    EXPECT_EQ(doc.grid(0).size(), 33);
    EXPECT_TRUE(doc.grid(1).join('\n').contains("Total Geral"));
}

TEST_F(Impressoes, PromissoriaEComprovanteDePenduraPorModelo)
{
    Executa("UPDATE CAIXA SET IMPRIMIR_COMPROVANTE_ECF = 'S' WHERE COD_CAI = 1");
    Executa("UPDATE FORMAS_PAGAMENTO SET IMPRIMIRPENDURA = 'S' WHERE CODIGO = 6");
    // An older open instalment of the customer.
    Executa("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_CLI, VENCTO_CTR, VALOR_CTR) "
            "VALUES (1, 1, 2, '2026-01-10', 15)");
    // Each voucher model with the title it prints under. A null title means no voucher: the
    // closing prints the promissory note alone.
    const struct {
        int modelo;
        const char *titulo;
    } casos[] = {{0, "COMPROVANTE DE PENDURA"}, {1, "ppRelGerencial"}, {2, "ppRelGerencial58"}, {3, nullptr}};
    // Moves on by 10 for each case, so the instalments get codes 11 to 13, then 21 to 23 and so
    // on, clear of each other and of the older instalment 1.
    int ctr = 10;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.modelo);
        Executa(QStringLiteral("UPDATE FORMAS_PAGAMENTO SET PENDURA_MODELO = %1 WHERE CODIGO = 6").arg(c.modelo));
        const int venda = AbreVendaComItens({{1, "1", "80"}}, 2, 2);
        // The credit-sale screen records the instalments of the notes.
        pagamentos->aoDadosCliente = [&](const PedidoDadosCliente &) {
            // Code order, due date order and insertion order all differ, so the May, April, June
            // sequence expected below can come only from sorting by code. The amounts 26.67 +
            // 26.67 + 26.66 make the 80 of the sale. The hook holds venda by reference, so it
            // serves this pass alone and the next pass installs its own.
            for (const auto &[codigo, vencimento] :
                 QList<QPair<int, const char *>>{{ctr + 2, "2026-04-10"}, {ctr + 1, "2026-05-10"}, {ctr + 3, "2026-06-10"}})
                Executa(QStringLiteral("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_CLI, COD_VENDA, "
                                       "VENCTO_CTR, VALOR_CTR) VALUES (%1, 1, 2, %2, '%3', %4)")
                            .arg(codigo)
                            .arg(venda)
                            .arg(QString::fromLatin1(vencimento))
                            .arg(codigo == ctr + 3 ? "26.66" : "26.67"));
        };
        VendaFechamento d = Dados(venda, 2, 2);
        d.iCodFormaPagamentoVenda = 6;
        d.sNomeClienteCupom = QStringLiteral("MARIA DA SILVA");
        d.sCpfCnpjClienteCupom = QStringLiteral("12345678909");
        d.sEnderecoClienteCupom = QStringLiteral("Rua 20, 22");
        impressos.clear();
        TFrmFechaVenda *f = Abre(d);
        Tecla(Qt::Key_PageDown);
        ASSERT_TRUE(f->VendaFechada()) << Mensagens().toStdString();
        ASSERT_GE(impressos.size(), 1);
        // The promissory note lists the sale's open instalments in their order.
        const QString nota = Simples(impressos[0].texto);
        // Voucher model 1 has this same title, so note and voucher are told apart by position: the
        // note comes first. That is why the list is cleared before each closing.
        EXPECT_EQ(impressos[0].titulo, "ppRelGerencial");
        EXPECT_TRUE(nota.contains("Valor da Compra: R$ 80,00")) << nota.toStdString();
        const int a = int(nota.indexOf("Venc.: 10/05/2026")), b = int(nota.indexOf("Venc.: 10/04/2026")),
                  e = int(nota.indexOf("Venc.: 10/06/2026"));
        // indexOf() gives -1 for a missing date. Asking a > 0 and then rising positions proves
        // that all three were found, as well as their order.
        EXPECT_TRUE(a > 0 && a < b && b < e) << nota.toStdString();
        EXPECT_TRUE(nota.contains("Emitente: MARIA DA SILVA"));
        EXPECT_TRUE(nota.contains("a CNPJ 12.345.678/0001-95 seu(s) respectivo(s)"));
        if (!c.titulo) {
            EXPECT_EQ(impressos.size(), 1);
        } else {
            ASSERT_EQ(impressos.size(), 2);
            EXPECT_EQ(impressos[1].titulo, QString::fromLatin1(c.titulo));
            const QString voucher = Simples(impressos[1].texto);
            // One layout spaces the letters of its heading. Simples() keeps one blank between
            // them, so both spellings have to be accepted.
            EXPECT_TRUE(voucher.contains("COMPROVANTE DE PENDURA") || voucher.contains("C O M P R O V A N T E"))
                << voucher.toStdString();
            for (const char *esperado : {"MARIA DA SILVA", "ARROZ TIPO 1", "PROMISSORIA", "Receber em Aberto"})
                EXPECT_TRUE(voucher.contains(QString::fromLatin1(esperado))) << esperado << "\n" << voucher.toStdString();
        }
        tela.reset();
        ctr += 10;
    }
}

TEST_F(Impressoes, ComprovanteDoPixEstaticoComQrCodeLegivel)
{
    Executa("UPDATE FORMAS_PAGAMENTO SET PIX_TIPO = 'CNPJ', PIX_CHAVE = '12345678000195' WHERE CODIGO = 4");
    const int venda = AbreVendaComItens({{1, "1", "80"}});
    TFrmFechaVenda *f = Abre(Dados(venda));
    // Cash is set to zero first, so that the whole 80 rests on the PIX form whose key was stored
    // above.
    DigitaValor(1, "0");
    DigitaValor(4, "80");
    Tecla(Qt::Key_Return);
    ASSERT_TRUE(f->pnlPIX->isVisible());
    const QString pdf = home.path() + QStringLiteral("/PIX.PDF");
    TEnviarRelatorioReport::EscolheArquivoPdf = [pdf](QWidget *) { return pdf; };
    bool visto = false;
    // Queued before the click, because the click opens a modal dialog and does not return until it
    // is closed. The timer fires in the dialog's own event loop, saves the PDF and rejects it. An
    // ASSERT in the lambda leaves only the lambda, so visto tells the test whether it got through.
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<TEnviarRelatorioReport *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        visto = true;
        EXPECT_EQ(d->btnSalvarPDFClick(), pdf);
        d->reject();
    });
    f->btnPixImprimir->click();
    // The chooser is static and would outlive this test. It is reset ahead of the ASSERT below,
    // which may return early.
    TEnviarRelatorioReport::EscolheArquivoPdf = nullptr;
    ASSERT_TRUE(visto);
    const QString t = Simples(TextoPdf(pdf));
    for (const QString &esperado : {QStringLiteral("Mercadinho Demonstração"), QStringLiteral("Cliente: CONSUMIDOR FINAL"),
                                    QStringLiteral("Venda: %1").arg(venda), QStringLiteral("Valor: 80,00")})
        EXPECT_TRUE(t.contains(esperado)) << esperado.toStdString() << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains("Orc:"));
    // The QR code on the voucher reads back as the copy-and-paste text.
    QProcess p;
    // The page is drawn at 300 dpi, and -singlefile keeps a page number out of the name, so the
    // result is pix.png. With --raw zbarimg prints the bare content without the symbol type;
    // trimmed() then drops its line end.
    p.start("sh", {"-c", QStringLiteral("pdftoppm -r 300 -png -singlefile '%1' '%2/pix' && zbarimg -q --raw '%2/pix.png'")
                             .arg(pdf, home.path())});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), f->mmResultPix->toPlainText());
}

} // namespace
