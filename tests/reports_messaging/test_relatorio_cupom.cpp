// Non-fiscal sale receipt (models 3 and 4) of the report module, read back
// from the PDF a customer would get.
#include "tests/core/test_dm_fixture.h"

#include "core/data/ImpressaoGerencial.h"
#include "core/data/Impressora.h"
#include "platform/print/Printers.h"
#include "reports_messaging/dmRelatorios.h"

#include <QProcess>

namespace {

// Prints receipts for one seeded sale and compares the text of the resulting PDF with amounts
// worked out from the rows. SetUp replaces the printer choice and the output with hooks, so what
// would go to a printer is collected in documentos and saidas. TextoPdf turns the newest document
// into text and Linha picks a single line from it, so a test can change rows, print again and read
// only the latest result. Two tests skip the sale print and check the value calculations and the
// management layouts directly.
class CupomNaoFiscal : public DmDemo {
protected:
    void SetUp() override
    {
        DmDemo::SetUp();
        DefineImpressoraNFCe([] { return QStringLiteral("RECIBO"); });
        DefineSaidaDocumento([this](const pdv::print::RenderedDocument &d, const SaidaImpressao &s) {
            documentos.append(d);
            saidas.append(s);
        });
        // A sale with a weighed item, a line discount, a cancelled item and
        // a payment line of 0,00.
        Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, DATA_VEN, HORA, COD_EMP, COD_CAI, COD_USU, COD_CLI, COD_VEND, "
                               "TOTAL_VEN, INF_COMPL_ORC) VALUES (900, '2026-03-10', '09:30:00', 1, 1, 2, 2, 2, 21.10, "
                               "'ENTREGAR NA PORTARIA')"));
        // 2 x 10 less the line discount of 1 gives 19.00, or 9.50 a unit.
        Executa(QStringLiteral("INSERT INTO ITENS_VENDA (COD_VEN, ORDEM, COD_PRO, COD_EMP, QUANT, VALOR, DESCONTO, CANCELADO) "
                               "VALUES (900, 1, 1, 1, 2, 10, 1, 0)"));
        // 0.350 x 5.99 is 2.0965, printed as 2,10. Together with the 19.00 above it makes the
        // 21.10 of the sale.
        Executa(QStringLiteral("INSERT INTO ITENS_VENDA (COD_VEN, ORDEM, COD_PRO, COD_EMP, QUANT, VALOR, DESCONTO, CANCELADO) "
                               "VALUES (900, 2, 41, 1, 0.350, 5.99, 0, 0)"));
        // The last value marks the item as cancelled; its 4.99 is not part of the 21.10.
        Executa(QStringLiteral("INSERT INTO ITENS_VENDA (COD_VEN, ORDEM, COD_PRO, COD_EMP, QUANT, VALOR, DESCONTO, CANCELADO) "
                               "VALUES (900, 3, 3, 1, 1, 4.99, 0, 1)"));
        // 10.00 and 11.10 add up to the sale's 21.10, and the third row adds nothing. Form 2 is
        // inserted before form 1.
        for (const char *fp : {"(900, 2, 10.00)", "(900, 1, 11.10)", "(900, 4, 0.00)"})
            Executa(QStringLiteral("INSERT INTO VENDAS_FORMAS_PAGAMENTO (COD_VENDA, COD_FORMA, VALOR) VALUES ") +
                    QString::fromUtf8(fp));
        rel = std::make_unique<relatorios::TdmRelatorios>();
        // The fixture keeps ownership through rel; the global only borrows the pointer.
        dmRelatorios = rel.get();
        rel->DataModuleCreate();
    }
    void TearDown() override
    {
        // The module goes first, while the base fixture it was created on is still up.
        rel.reset();
        DefineImpressoraNFCe({});
        // The output hook captures this fixture, so it must not stay installed after the test
        // ends.
        DefineSaidaDocumento({});
        DmDemo::TearDown();
    }
    // The text of the last printed document, as pdftotext reads its PDF.
    QString TextoPdf(bool png = false)
    {
        // Each call overwrites the same file, so the text belongs to the last document only.
        const QString pdf = home.filePath(QStringLiteral("cupom.pdf"));
        QString erro;
        EXPECT_TRUE(pdv::print::exportPdf(documentos.last(), pdf, {}, &erro)) << erro.toStdString();
        if (png) {
            // Leaves page images under /tmp for a look by eye; the returned text is the same
            // either way.
            QProcess::execute(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("150"), pdf,
                               QStringLiteral("/tmp/cupom_nao_fiscal")});
        }
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // If pdftotext cannot be started the output is empty, and the checks that expect some text
        // fail.
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // Gives the first line that contains the text, with runs of blanks reduced to one, so the
    // column spacing kept by -layout does not matter. Without a match it returns a marker naming
    // the text, which then shows up in the failed comparison.
    static QString Linha(const QString &texto, const QString &contendo)
    {
        for (const QString &l : texto.split(QLatin1Char('\n')))
            if (l.contains(contendo))
                return l.simplified();
        return QStringLiteral("<sem linha com ") + contendo + QLatin1Char('>');
    }

    std::unique_ptr<relatorios::TdmRelatorios> rel;
    // The output hook adds one entry to each list per print, so equal indexes belong together. The
    // management test breaks this pairing by appending only a document.
    QList<pdv::print::RenderedDocument> documentos;
    QList<SaidaImpressao> saidas;
};

TEST_F(CupomNaoFiscal, ModelThreePrintsItemsTotalsAndPositivePaymentsByName)
{
    rel->ImpressaoCupomNaoFiscal(900, false);
    ASSERT_EQ(saidas.size(), 1);
    EXPECT_EQ(saidas[0].impressora, QStringLiteral("RECIBO"));
    EXPECT_FALSE(saidas[0].visualizar);
    EXPECT_FALSE(saidas[0].dialogo);
    EXPECT_DOUBLE_EQ(documentos[0].pages.first().size.width(), 72.0);

    // Setting the environment variable PDV_PNG_CUPOM, to whatever value, makes this test leave the
    // page images too.
    const QString t = TextoPdf(qEnvironmentVariableIsSet("PDV_PNG_CUPOM"));
    for (const char *s : {"Mercadinho Demonstração", "Rua das Flores", "Comprovante", "Venda: 900", "ORC.: 0",
                          "MARIA DA SILVA", "MARIA SOUZA", "CAIXA", "ENTREGAR NA PORTARIA", "ARROZ TIPO 1 5KG",
                          "BANANA PRATA KG", "Formas Pagamento", "(62) 3333-4444"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(s))) << s << "\n" << t.toStdString();
    // Quantity 2, unit value net of the line discount, item value.
    EXPECT_EQ(Linha(t, QStringLiteral("19,00")), QStringLiteral("2,00 X 9,50 = R$ 19,00"));
    // The weighed item with two decimals.
    EXPECT_EQ(Linha(t, QStringLiteral("5,99")), QStringLiteral("0,35 X 5,99 = R$ 2,10"));
    EXPECT_EQ(Linha(t, QStringLiteral("Total R$")), QStringLiteral("Total R$ 21,10"));
    // Cancelled items and payments of 0,00 are left out; payments by name.
    EXPECT_FALSE(t.contains(QStringLiteral("ACUCAR")));
    EXPECT_FALSE(t.contains(QStringLiteral("PIX")));
    const int cartao = t.indexOf(QStringLiteral("CARTAO DEBITO")), dinheiro = t.indexOf(QStringLiteral("DINHEIRO"));
    ASSERT_GE(cartao, 0);
    // By code, DINHEIRO (1) would come before CARTAO DEBITO (2), so this order shows the sorting
    // by name. A missing DINHEIRO gives -1 and fails here as well.
    EXPECT_LT(cartao, dinheiro);
    EXPECT_EQ(Linha(t, QStringLiteral("DINHEIRO")), QStringLiteral("DINHEIRO 11,10"));
    EXPECT_EQ(Linha(t, QStringLiteral("CARTAO DEBITO")), QStringLiteral("CARTAO DEBITO 10,00"));
}

TEST_F(CupomNaoFiscal, ModelFourShowsWeighedQuantitiesAndGoesToPreview)
{
    rel->ImpressaoCupomNaoFiscal4(900, true);
    ASSERT_EQ(saidas.size(), 1);
    EXPECT_TRUE(saidas[0].visualizar);
    const QString t = TextoPdf();
    EXPECT_TRUE(t.contains(QStringLiteral("Venda: 900")));
    EXPECT_FALSE(t.contains(QStringLiteral("ORC.:")));
    EXPECT_TRUE(t.contains(QStringLiteral("Cli.:")));
    // Model 4 puts the quantity in front of the name, and a whole quantity carries no decimals.
    EXPECT_EQ(Linha(t, QStringLiteral("ARROZ")), QStringLiteral("2 ARROZ TIPO 1 5KG"));
    // A weighed 0,350 kg is not printed as 0.
    EXPECT_EQ(Linha(t, QStringLiteral("BANANA")), QStringLiteral("0,35 BANANA PRATA KG"));
    // The quantity already stands on the name line, so only the net unit value (20 - 1) / 2 = 9,50
    // and the item value remain here.
    EXPECT_EQ(Linha(t, QStringLiteral("19,00")), QStringLiteral("9,50 = 19,00"));
    EXPECT_EQ(Linha(t, QStringLiteral("Total R$")), QStringLiteral("Total R$ 21,10"));
    EXPECT_FALSE(t.contains(QStringLiteral("PIX")));
}

TEST_F(CupomNaoFiscal, EmptyItemListsAndItemsWithoutUnit)
{
    // All items cancelled: the head, no items, a zero total.
    Executa(QStringLiteral("UPDATE ITENS_VENDA SET CANCELADO = 1 WHERE COD_VEN = 900"));
    rel->ImpressaoCupomNaoFiscal(900, false);
    QString t = TextoPdf();
    EXPECT_TRUE(t.contains(QStringLiteral("Venda: 900")));
    EXPECT_FALSE(t.contains(QStringLiteral("ARROZ")));
    // The sale row still holds 21.10, so a zero here shows that the total is summed from the items
    // that are not cancelled.
    EXPECT_EQ(Linha(t, QStringLiteral("Total R$")), QStringLiteral("Total R$ 0,00"));

    // A product that lost its unit still prints and counts.
    Executa(QStringLiteral("UPDATE ITENS_VENDA SET CANCELADO = 0 WHERE COD_VEN = 900 AND ORDEM = 1"));
    Executa(QStringLiteral("UPDATE PRODUTO SET CODIGO_UNIDADE_SAIDA = NULL WHERE COD_PRO = 1"));
    rel->ImpressaoCupomNaoFiscal(900, false);
    t = TextoPdf();
    EXPECT_TRUE(t.contains(QStringLiteral("ARROZ TIPO 1 5KG")));
    // Only the first item is active again: 2 x 10 - 1 = 19.00. Were the item dropped for lack of a
    // unit, the total would be 0,00.
    EXPECT_EQ(Linha(t, QStringLiteral("Total R$")), QStringLiteral("Total R$ 19,00"));

    // A sale code without a sale: empty head, nothing else.
    rel->ImpressaoCupomNaoFiscal(12345, false);
    t = TextoPdf();
    // There is no such row, so the number printed can only come from the argument.
    EXPECT_TRUE(t.contains(QStringLiteral("Venda: 12345")));
    EXPECT_EQ(Linha(t, QStringLiteral("Total R$")), QStringLiteral("Total R$ 0,00"));
    EXPECT_FALSE(t.contains(QStringLiteral("DINHEIRO")));
    // Each print restarted the module's sale transaction and left it open.
    EXPECT_TRUE(rel->IBTROrcamento.inTransaction());
}

TEST_F(CupomNaoFiscal, ItemValuesNetOfTheLineDiscount)
{
    // Amounts are kept as text and parsed into Currency, so no binary floating point rounding gets
    // into the expected values.
    struct Caso {
        const char *valor, *quant, *desconto, *total, *unit;
    };
    // The total is price times quantity less discount, and the unit value is that total divided by
    // the quantity. Third row: 3.333 x 3 - 0.01 = 9.989, and 9.989 / 3 rounds to 3.3297. With
    // quantity 0 there is nothing to divide by, so the unit value stays at the price while the
    // total is just the discount, -1.
    const Caso casos[] = {
        {"10", "2", "1", "19", "9.5"},
        {"5.99", "0.35", "0", "2.0965", "5.99"},
        {"3.333", "3", "0.01", "9.989", "3.3297"}, // 3.333 - 0.003333... rounded to four places
        {"7", "0", "1", "-1", "7"},                // never recorded; the price stands
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.valor);
        const Currency v = *Currency::parse(QString::fromUtf8(c.valor)), q = *Currency::parse(QString::fromUtf8(c.quant)),
                       d = *Currency::parse(QString::fromUtf8(c.desconto));
        EXPECT_EQ(relatorios::TdmRelatorios::CalcTotal(v, q, d), *Currency::parse(QString::fromUtf8(c.total)));
        EXPECT_EQ(relatorios::TdmRelatorios::CalcVrUnit(v, q, d), *Currency::parse(QString::fromUtf8(c.unit)));
    }
    // A whole 1250 gets a dot for thousands and a fractional 1.255 gets a decimal comma, so the
    // separator alone tells the two apart.
    EXPECT_EQ(relatorios::TdmRelatorios::QuantidadeModelo4(Currency::fromInt(1250)), QStringLiteral("1.250"));
    EXPECT_EQ(relatorios::TdmRelatorios::QuantidadeModelo4(*Currency::parse(QStringLiteral("1.255"))), QStringLiteral("1,255"));
}

TEST_F(CupomNaoFiscal, ManagementLayoutsShareTheModuleBuffer)
{
    LimpaTextoGerencial();
    AdicionaLinhaGerencial(QStringLiteral("TEXTO DO TEF"));
    // The line was written through the free function and is read through the module, so equality
    // shows that both use one buffer.
    EXPECT_EQ(rel->slTextoGerencial, QStringList{QStringLiteral("TEXTO DO TEF")});
    const QString d80 = pdv::print::render(*rel->ppRelGerencial(QStringLiteral("Cod.: 1"))).dump();
    const QString d58 = pdv::print::render(*rel->ppRelGerencial58(QStringLiteral("Cod.: 1"))).dump();
    EXPECT_TRUE(d80.contains(QStringLiteral("NÃO É DOCUMENTO FISCAL")));
    EXPECT_TRUE(d80.contains(QStringLiteral("TEXTO DO TEF")));
    EXPECT_TRUE(d58.contains(QStringLiteral("NÃO É DOC. FISCAL")));
    // ppRelGerencial only builds the report and the output hook is not involved, so the document
    // is added by hand for TextoPdf to find it.
    documentos.append(pdv::print::render(*rel->ppRelGerencial(QStringLiteral("Cod.: 1"))));
    const QString t = TextoPdf();
    EXPECT_TRUE(t.contains(QStringLiteral("NÃO É DOCUMENTO FISCAL")));
    EXPECT_TRUE(t.contains(QStringLiteral("TEXTO DO TEF")));
    LimpaTextoGerencial();
    EXPECT_TRUE(rel->slTextoGerencial.isEmpty());
}

} // namespace
