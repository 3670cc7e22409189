// The sale records: the sale row opened by its stored procedure, item rows,
// the receipt customer, payment means, the closing recorded once however
// often it is repeated, and the non-fiscal receipt.
#include "apoio_venda.h"

using namespace venda_teste;

// These tests call the sale-recording functions directly and read the stored rows back through SQL
// that joins columns with '|', so one string comparison checks a whole row. The code returned by
// IniciaVenda ties the steps together: items, receipt customer, payment means and closing are all
// written against it. Part of the input travels in globals such as iCodVendaAtual, iCodES and
// bOnline, which must be set before the call that uses them. Refusals are checked twice, in the
// recorded prompts and in rows that must stay unchanged.
class RegistrosVenda : public VendaNFCe {
protected:
    // Characters must fit Latin-1, since the text is written one byte per character.
    void EscreveIni(const QString &texto)
    {
        escritor_teste::gravarArquivo(home.path() + QStringLiteral("/Paf_Ecf.ini"), texto.toLatin1());
    }
};

TEST_F(RegistrosVenda, IniciaVendaPeloProcedimentoNasDuasFormas)
{
    // Neither value is an argument of IniciaVenda; they come back as COD_ID_CAIXA 7 and
    // VALOR_FRETE_ORC 12.50.
    iIdCaixa = 7;
    cValorFreteOrcamento = V("12.5");
    const int online = IniciaVenda(15, 16, 3, 2, 3, 1, 0, 0, QStringLiteral("Entregar à tarde"));
    ASSERT_GT(online, 0);
    // Without this reset the freight of the first sale would still be set for the second, which
    // expects 0.00.
    cValorFreteOrcamento = Currency();
    // The sixth argument is 1 in both calls, so the 2 read back in COD_ES for the offline sale
    // comes from here.
    iCodES = 2;
    bOnline = false;
    const int offline = IniciaVenda(17, 18, 0, 1, 1, 1, 0, 0, QString());
    // Both forms draw from one sequence of codes, so switching between them leaves no gap and no
    // clash.
    EXPECT_EQ(offline, online + 1);

    // In SQL, joining a NULL gives NULL, which would blank the whole string; COALESCE keeps the
    // row readable for the sale opened without a note.
    const QString sql = QStringLiteral("SELECT DATA_VEN || '|' || COD_EMP || '|' || COD_CAI || '|' || COD_USU || '|' || "
                                       "CUPOM_FISCAL_VEN || '|' || R04_CCF || '|' || CER || '|' || COD_CLI || '|' || "
                                       "COD_VEND || '|' || CODFISCAL || '|' || COD_ES || '|' || COD_ID_CAIXA || '|' || "
                                       "VALOR_FRETE_ORC || '|' || COALESCE(INF_COMPL_ORC, '') FROM VENDAS WHERE COD_VEN = %1");
    // Online: the register's entry/exit type; offline: the one passed in.
    EXPECT_EQ(Texto(sql.arg(online)), QString::fromUtf8("2026-03-10|1|1|1|15|16|3|2|3|2D|1|7|12.50|Entregar à tarde"));
    EXPECT_EQ(Texto(sql.arg(offline)), "2026-03-10|1|1|1|17|18|0|1|1|2D|2|7|0.00|");

    // An existing sale only gets its receipt numbers.
    EXPECT_EQ(IniciaVenda(21, 22, 0, 1, 1, 1, 0, online, QString()), online);
    EXPECT_EQ(Texto(QStringLiteral("SELECT CUPOM_FISCAL_VEN || '|' || R04_CCF FROM VENDAS WHERE COD_VEN = %1").arg(online)),
              "21|22");
    // The call with a sale code as its eighth argument returned that code and added no third row.
    EXPECT_EQ(Inteiro("SELECT COUNT(*) FROM VENDAS"), 2);
}

TEST_F(RegistrosVenda, ItensComDescontoEmValorOuPercentual)
{
    const int venda = IniciaVenda(0, 0, 0, 1, 1, 1, 0, 0, QString());
    GravaItemVenda(venda, 1, 1, 2, 0, 0, V("3"), V("2.5"), V("10"), "%", true, 0, 0, 0, 1, QString());
    GravaItemVenda(venda, 2, 2, 2, 0, 0, V("3"), V("2.5"), V("0.75"), " $ ", false, 0, 0, 0, 1, QStringLiteral("LOTE 7"));
    const QString sql = QStringLiteral("SELECT DESCONTO || '|' || VALOR_CUSTO || '|' || PRODUTO_PROMOCAO || '|' || "
                                       "PERC_TRIBUTOS || '|' || COD_VEND || '|' || COALESCE(INFORMACOES_PRODUTO, '') "
                                       "FROM ITENS_VENDA WHERE COD_VEN = %1 AND ORDEM = %2");
    // The percentage is stored as an amount: 3 x 2.5 = 7.50, and 10% of that is 0.75. The next
    // item reaches the same 0.75 as a direct value, with spaces around its "$".
    EXPECT_EQ(Texto(sql.arg(venda).arg(1)), "0.75|14.940|S|0.00|2|");
    EXPECT_EQ(Texto(sql.arg(venda).arg(2)), "0.75|5.090|N|0.00|2|LOTE 7");

    // The same order twice is refused with the database's reason.
    GravaItemVenda(venda, 3, 2, 2, 0, 0, V("1"), V("1"), Currency(), "$", false, 0, 0, 0, 1, QString());
    // The third argument is the order, 2 again here with another product. The refusal shows up as
    // a prompt, and the ASSERT keeps first() from running on an empty list.
    ASSERT_EQ(prompt.registros().size(), 1);
    EXPECT_TRUE(prompt.registros().first().texto.startsWith("Erro ao gravar o produto na venda\r"));
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM ITENS_VENDA WHERE COD_VEN = %1").arg(venda)), 2);
}

TEST_F(RegistrosVenda, ClienteDoCupomEMeiosDePagamentoCortadosNosSeusTamanhos)
{
    const int venda = IniciaVenda(0, 0, 0, 1, 1, 1, 0, 0, QString());
    iCodVendaAtual = venda;
    // The name is trimmed before it is cut: 2 spaces and 50 letters give 40 letters, where cutting
    // first would leave 38. The document goes from 20 digits to 18.
    AtualizaVendaCupom(venda, QStringLiteral("  ") + QString(50, QLatin1Char('N')), QString(20, QLatin1Char('9')),
                       V("1.5"), V("98.5"));
    EXPECT_EQ(Texto(QStringLiteral("SELECT R04_NOME_CLIENTE || '|' || R04_CNPJ_CLIENTE || '|' || DESCONTO_VEN || '|' || "
                                   "TOTAL_VEN FROM VENDAS WHERE COD_VEN = %1")
                        .arg(venda)),
              QString(40, QLatin1Char('N')) + "|" + QString(18, QLatin1Char('9')) + "|1.50|98.50");

    // No sale code is passed, yet the row must carry the current sale. The description is cut to
    // 15 characters.
    LancaMeioPagamento(5, 6, V("98.5"), QStringLiteral("CARTAO DE CREDITO VISA"));
    EXPECT_EQ(Texto("SELECT MEIO_PAGAMENTO || '|' || VALOR_PAGO || '|' || DATA || '|' || COO || '|' || CCF || '|' || "
                    "GNF || '|' || COD_VEN || '|' || COD_CAI || '|' || COD_EMP FROM MEIOS_PAGAMENTOS_ECF"),
              QStringLiteral("CARTAO DE CREDI|98.50|2026-03-10|5|6|0|%1|1|1").arg(venda));
    EXPECT_EQ(RetornaCodigoVenda(), QString::number(venda));
}

TEST_F(RegistrosVenda, FechamentoRepetidoNaoGravaNadaDuasVezes)
{
    const int venda = IniciaVenda(0, 0, 0, 1, 1, 1, 0, 0, QString());
    GravaItemVenda(venda, 1, 1, 1, 0, 0, V("1"), V("80"), Currency(), "$", false, 0, 0, 0, 1, QString());
    FechamentoVenda f;
    f.iCodVenda = venda;
    f.iModelo = MODELO_NFCE;
    f.cTotal = V("80");
    // The two lists differ on purpose: the means add up to the total, 50 + 30 = 80, while the
    // forms hold 50, 50 and 20. Each goes to its own table, giving the counts 3 and 2.
    f.formas = {{2, V("50")}, {1, V("50")}, {9, V("20")}};
    f.meios = {{QStringLiteral("CARTAO DEBITO"), V("50")}, {QStringLiteral("DINHEIRO"), V("30")}};
    ASSERT_TRUE(GravaFechamentoVenda(f));
    // The repeat must also report success, and leave 3 forms and 2 means instead of 6 and 4.
    ASSERT_TRUE(GravaFechamentoVenda(f));
    // RDB$DATABASE is Firebird's one-row system table, so the subselects come back as a single
    // row.
    const QString contagem = QStringLiteral("SELECT (SELECT COUNT(*) FROM VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = %1) "
                                            "|| '|' || (SELECT COUNT(*) FROM MEIOS_PAGAMENTOS_ECF WHERE COD_VEN = %1) || "
                                            "'|' || (SELECT TOTAL_VEN || '|' || NFCE_ETAPA FROM VENDAS WHERE COD_VEN = %1) "
                                            "FROM RDB$DATABASE");
    EXPECT_EQ(Texto(contagem.arg(venda)), "3|2|80.00|P");

    // A non-fiscal receipt records no payment means and asks for no NFC-e.
    const int naoFiscal = IniciaVenda(0, 0, 0, 1, 1, 1, 0, 0, QString());
    // The forms and means stay as they were, so the zero count of means below results from the
    // model alone.
    f.iCodVenda = naoFiscal;
    f.iModelo = MODELO_NAO_FISCAL;
    ASSERT_TRUE(GravaFechamentoVenda(f));
    EXPECT_EQ(Texto(QStringLiteral("SELECT (SELECT COUNT(*) FROM VENDAS_FORMAS_PAGAMENTO WHERE COD_VENDA = %1) || '|' || "
                                   "(SELECT COUNT(*) FROM MEIOS_PAGAMENTOS_ECF WHERE COD_VEN = %1) || '|' || "
                                   "(SELECT COALESCE(NFCE_ETAPA, '-') FROM VENDAS WHERE COD_VEN = %1) FROM RDB$DATABASE")
                        .arg(naoFiscal)),
              "3|0|-");

    // A closing that fails writes nothing.
    f.formas << FormaPagamentoVenda{2, V("1")}; // one form twice
    f.iCodVenda = venda;
    f.iModelo = MODELO_NFCE;
    // The total differs from the stored 80.00, so a partly written closing would show; the rows of
    // the earlier closing must survive too.
    f.cTotal = V("81");
    EXPECT_FALSE(GravaFechamentoVenda(f));
    EXPECT_EQ(Texto(contagem.arg(venda)), "3|2|80.00|P");
    EXPECT_TRUE(prompt.textos(PromptKind::Aviso).value(0).startsWith("Erro ao gravar o fechamento da venda\r"));
}

TEST_F(RegistrosVenda, CupomNaoFiscalImpressoConformeOIni)
{
    // Paired with LiberaModulosPadrao at the end. Keep to EXPECT in between: a failed ASSERT
    // returns at once and would skip the release.
    CriaModulosPadrao();
    struct Caso {
        const char *ini;
        QStringList chamadas;
    };
    const int venda = IniciaVenda(0, 0, 0, 1, 1, 1, 0, 0, QString());
    // FechaCupomFiscal receives only the model, so the sale to print is taken from here.
    iCodVendaAtual = venda;
    // ModeloImprime picks the routine, 3 or 4. The cases also cover a section name in other
    // capitals, spaces around the S, and a missing visualizarrelatorios, which counts as N.
    const Caso casos[] = {
        {"[CONFIGURACOES]\r\nImprimeEcf=S\r\nModeloImprime=3\r\nvisualizarrelatorios=S\r\n",
         {QStringLiteral("ImpressaoCupomNaoFiscal(%1|S)").arg(venda)}},
        {"[Configuracoes]\r\nImprimeEcf= S \r\nModeloImprime=4\r\n", {QStringLiteral("ImpressaoCupomNaoFiscal4(%1|N)").arg(venda)}},
        {"[CONFIGURACOES]\r\nImprimeEcf=N\r\nModeloImprime=3\r\n", {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.ini);
        EscreveIni(QString::fromLatin1(c.ini));
        // The call log outlives each round, so calls of the previous case would be counted again.
        ChamadasModulos().chamadas.clear();
        // The result is false in all three cases, printed or not, so only the call log tells them
        // apart.
        EXPECT_FALSE(FechaCupomFiscal(MODELO_NAO_FISCAL));
        EXPECT_EQ(ChamadasModulos().chamadas.filter("ImpressaoCupom"), c.chamadas);
    }
    EXPECT_TRUE(autoridade->chamadas.isEmpty());
    LiberaModulosPadrao();
}
