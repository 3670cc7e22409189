// The NFC-e filled from a recorded sale: shares of the sale discount, ICMS
// by regime, payments with change, GTIN, PIS/COFINS codes, the recipient
// paths, the service addition and the IBS/CBS groups of the tax reform.
#include "apoio_venda.h"

#include <functional>

#include "fiscal/document/ChaveAcessoDFe.h"
#include "sale/data/IbsCbs.h"

using namespace venda_teste;

// Fixture for the document tests. Prepara runs PreparaNFCe on a recorded sale and hands back entry
// 0 of the component's list; Xml reads the same entry, so after a second Prepara it speaks of the
// later sale. Finish the checks on one document before preparing the next, or reference and XML
// may no longer belong together. What the preparation returned beside the document stays in
// ultimo.
class PreencheNFCe : public VendaNFCe {
protected:
    // The document prepared for the sale (filled, signed, validated).
    TNFe &Prepara(int venda)
    {
        PreparoNFCe p;
        const bool ok = PreparaNFCe(venda, p);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. A refused
        // preparation is therefore recorded as a failure, with the warnings shown to the operator
        // as its message, and the function still goes on to read entry 0.
        EXPECT_TRUE(ok) << prompt.textos(PromptKind::Atencao).join("\n").toStdString();
        ultimo = p;
        return DM->NFCe().NotasFiscais().Items(0).NFe();
    }
    QString Xml() { return DM->NFCe().NotasFiscais().Items(0).XMLOriginal(); }
    PreparoNFCe ultimo;
};

TEST_F(PreencheNFCe, DescontoDaVendaRateadoComORestoNoUltimoItem)
{
    TNFe &n = Prepara(VendaTresItens());
    ASSERT_EQ(n.Det.Count(), 3);
    // The shares must add up to the sale's 1.00 to the cent: 0.17 + 0.33 + 0.50. The total below
    // repeats that sum, and 60.00 - 1.00 gives the 59.00 of vNF.
    EXPECT_EQ(n.Det[0].Prod.vDesc, V("0.17"));
    EXPECT_EQ(n.Det[1].Prod.vDesc, V("0.33"));
    EXPECT_EQ(n.Det[2].Prod.vDesc, V("0.50"));
    EXPECT_EQ(n.Total.ICMSTot.vProd, V("60"));
    EXPECT_EQ(n.Total.ICMSTot.vDesc, V("1"));
    EXPECT_EQ(n.Total.ICMSTot.vNF, V("59"));
    // Cash of 60.00 for 59.00; the change row is no payment.
    ASSERT_EQ(n.pag.Count(), 1);
    EXPECT_EQ(n.pag[0].tPag, TnfeFormaPagamento::fpDinheiro);
    EXPECT_EQ(n.pag[0].vPag, V("60"));
    EXPECT_EQ(n.pag.vTroco, V("1"));
    EXPECT_EQ(n.Ide.nNF, 1);
    EXPECT_EQ(n.Ide.cNF, 10000001);
    EXPECT_EQ(n.Ide.cUF, 52);
    // The lines of the complementary text end in a bare carriage return. The seller's line is also
    // kept in the global checked next, there without its ending.
    EXPECT_EQ(n.InfAdic.infCpl, "Caixa: [1]\rVend: 1: LOJA\rOperador: 1: ADMIN\r");
    EXPECT_EQ(sLinhaVendedorNFCe, "Vend: 1: LOJA");
    EXPECT_EQ(ultimo.cTotalProdutos, V("60"));
    EXPECT_EQ(ultimo.cTotalDesconto, V("1"));
    EXPECT_TRUE(DocumentoValido("rateio", Xml(), false));
}

// The preparation writes once: the number, the register's fiscal type and
// the signed document become durable together. Stopped before the number (a
// product without its tax code) it leaves the sale and the counters as they
// were, the fiscal type included; prepared again once prepared, it draws no
// second number and keeps the key.
TEST_F(PreencheNFCe, NumeroTipoFiscalEDocumentoGravadosJuntos)
{
    // The register's type is made 2 because the recorded sale starts with 1: a COD_ES of 2 on the
    // sale later on can then only come from the preparation.
    Executa(QStringLiteral("UPDATE CAIXA SET COD_ES_F = 2 WHERE COD_CAI = 1"));
    const int venda = VendaTresItens();
    // Puts both counters, the highest number drawn and the one in PARAMETROS, into one text, so
    // that a single comparison notices a change in either. COALESCE turns a missing number into 0;
    // without it one NULL would make the whole concatenation NULL. With no number drawn it reads
    // "0|0".
    const auto numeros = [&] {
        return Texto(QStringLiteral("SELECT COALESCE((SELECT MAX(NFCE_NUMERO) FROM NFCE_NUMERACAO), 0) || '|' || "
                                    "COALESCE(P.NFCE_NUMERO, 0) FROM PARAMETROS P WHERE P.COD_EMP = 1"));
    };
    const QString contadoresAntes = numeros();

    // Kept so that the same product can be put right further down. Were it already empty, the
    // second preparation would stop for the same reason as the first and prove nothing, hence the
    // ASSERT.
    const QString cst = Texto(QStringLiteral("SELECT CST_CF_EST FROM PRODUTO WHERE COD_PRO = 2"));
    ASSERT_FALSE(cst.isEmpty());
    Executa(QStringLiteral("UPDATE PRODUTO SET CST_CF_EST = NULL WHERE COD_PRO = 2"));
    PreparoNFCe p;
    EXPECT_FALSE(PreparaNFCe(venda, p));
    // The type is read from the sale's own row: still 1, although the register already says 2.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COD_ES FROM VENDAS WHERE COD_VEN = %1").arg(venda)), 1);
    const VendaGravada parada = LeVendaGravada(*base, venda);
    EXPECT_EQ(parada.numero, 0);
    EXPECT_TRUE(parada.chave.isEmpty());
    EXPECT_TRUE(parada.xml.isEmpty());
    EXPECT_EQ(numeros(), contadoresAntes);

    Executa(QStringLiteral("UPDATE PRODUTO SET CST_CF_EST = '%1' WHERE COD_PRO = 2").arg(cst));
    Prepara(venda);
    const VendaGravada preparada = LeVendaGravada(*base, venda);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COD_ES FROM VENDAS WHERE COD_VEN = %1").arg(venda)), 2);
    EXPECT_GT(preparada.numero, 0);
    // An access key has 44 digits. The next two checks tie key and document together: the stored
    // XML must carry this very key and be signed.
    EXPECT_EQ(preparada.chave.size(), 44);
    EXPECT_TRUE(preparada.xml.contains(preparada.chave));
    EXPECT_TRUE(XmlEstaAssinado(preparada.xml));
    const QString contadores = numeros();
    EXPECT_NE(contadores, contadoresAntes);

    // The same sale goes through the whole preparation again. Number, key and counters are
    // compared with the first pass, so a number drawn and then thrown away would show in the
    // counters even if the sale kept its own.
    Prepara(venda);
    const VendaGravada repetida = LeVendaGravada(*base, venda);
    EXPECT_EQ(repetida.numero, preparada.numero);
    EXPECT_EQ(repetida.chave, preparada.chave);
    EXPECT_EQ(numeros(), contadores);
}

TEST_F(PreencheNFCe, IcmsDoRegimeNormalSobreOValorComDesconto)
{
    Executa("UPDATE GRUPO_ICMS SET ALIQUOTA_GRP = 18 WHERE COD_GRP = 1");
    const int venda = IniciaVenda(0, 0, 0, 1, 1, 1, 0, 0, QString());
    // Quantity 1 at 100.00 with a discount of 10.00, given as an amount ("$"). The discount
    // belongs to the item, so the total closed below is already 90.00.
    GravaItemVenda(venda, 1, 1, 1, 0, 0, V("1"), V("100"), V("10"), "$", false, 0, 0, 0, 0, QString());
    FechamentoVenda f;
    f.iCodVenda = venda;
    f.iModelo = MODELO_NFCE;
    f.cTotal = V("90");
    f.formas = {{1, V("90")}};
    ASSERT_TRUE(GravaFechamentoVenda(f));
    TNFe &n = Prepara(venda);
    const TICMS &icms = n.Det[0].Imposto.ICMS;
    EXPECT_EQ(icms.CST, TCSTIcms::cst00);
    EXPECT_EQ(icms.vBC, V("90"));
    EXPECT_EQ(icms.pICMS, V("18"));
    // The base is the value after the discount: 100.00 - 10.00 = 90.00, and 18% of it is 16.20.
    // Taken on the full price it would be 18.00.
    EXPECT_EQ(icms.vICMS, V("16.2"));
    EXPECT_EQ(n.Total.ICMSTot.vICMS, V("16.2"));
    // The text is compared exactly, with the decimal comma and the space at its end.
    EXPECT_EQ(n.Det[0].infAdProd, "Desconto R$ 10,00 ");
    EXPECT_TRUE(DocumentoValido("icms", Xml(), false));
}

TEST_F(PreencheNFCe, PagamentosCompletamADiferencaNaPrimeiraFormaSemDinheiro)
{
    struct Caso {
        const char *nome;
        QList<FormaPagamentoVenda> formas;
        QList<std::pair<TnfeFormaPagamento, const char *>> pag;
        const char *troco;
    };
    // Each sale is 2 x 21.00 = 42.00. Cash of 50.00 is sent whole and leaves 8.00 of change. Cards
    // of 30.00 and 10.00 are 2.00 short, which goes to the first of them: 32.00 and 10.00. With
    // cash among the forms, the cash takes the difference, 10.00 becoming 12.00, and is listed
    // first although it was given second.
    const Caso casos[] = {
        {"dinheiro com troco", {{1, V("50")}}, {{TnfeFormaPagamento::fpDinheiro, "50"}}, "8"},
        {"cartões abaixo do total", {{2, V("30")}, {3, V("10")}},
         {{TnfeFormaPagamento::fpOutro, "32"}, {TnfeFormaPagamento::fpOutro, "10"}}, "0"},
        {"dinheiro completa", {{2, V("30")}, {1, V("10")}},
         {{TnfeFormaPagamento::fpDinheiro, "12"}, {TnfeFormaPagamento::fpOutro, "30"}}, "0"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        const int venda = RegistraVenda({{4, "2", "21"}}, "0", c.formas);
        TNFe &n = Prepara(venda);
        EXPECT_EQ(n.Total.ICMSTot.vNF, V("42"));
        ASSERT_EQ(n.pag.Count(), c.pag.size());
        for (int i = 0; i < n.pag.Count(); ++i) {
            EXPECT_EQ(n.pag[i].tPag, c.pag[i].first);
            EXPECT_EQ(n.pag[i].vPag, V(c.pag[i].second));
        }
        EXPECT_EQ(n.pag.vTroco, V(c.troco));
        // A payment sent as fpOutro must carry a description. Only the last row is looked at,
        // which in the cash-only case is cash and is skipped.
        if (n.pag[n.pag.Count() - 1].tPag == TnfeFormaPagamento::fpOutro)
            EXPECT_FALSE(n.pag[n.pag.Count() - 1].xPag.isEmpty());
        EXPECT_TRUE(DocumentoValido("pagamentos", Xml(), false));
    }
}

TEST_F(PreencheNFCe, CodigosDoProdutoNoDocumento)
{
    Executa("UPDATE PRODUTO SET CODIGO_BARRA_PRO = '789' WHERE COD_PRO = 1");
    Executa("UPDATE PRODUTO SET SEM_GETIN = 'S' WHERE COD_PRO = 2");
    Executa("UPDATE PRODUTO SET CST_PIS = '5', CST_COFINS = '99', CST_IPI = '52' WHERE COD_PRO = 3");
    Executa("UPDATE PRODUTO SET QTD_TRIBUTAVEL = 12, UND_TRIBUTAVEL = 'LT' WHERE COD_PRO = 25");
    // The order of this list is the order of Det: product 25 is Det[3] and product 4 is Det[4],
    // the row with ORDEM = 5 in the update below. That update needs the sale's code, so it comes
    // after the recording, and it must come before Prepara to reach the document.
    const int venda = RegistraVenda({{1, "1", "10"}, {2, "1", "10"}, {3, "1", "10"}, {25, "1", "36"}, {4, "1", "5"}});
    Executa(QStringLiteral("UPDATE ITENS_VENDA SET INFORMACOES_PRODUTO = 'LOTE 42' WHERE COD_VEN = %1 AND ORDEM = 5")
                .arg(venda));
    TNFe &n = Prepara(venda);
    EXPECT_EQ(n.Det[0].Prod.cEAN, "SEM GTIN");  // 3 digits
    EXPECT_EQ(n.Det[1].Prod.cEANTrib, "SEM GTIN"); // product without GTIN
    EXPECT_EQ(n.Det[4].Prod.cEAN, "7891234000286");
    EXPECT_EQ(n.Det[4].Prod.xProd, "CAFE TORRADO 500G LOTE 42"); // the product's information joins its name
    EXPECT_EQ(n.Det[2].Imposto.PIS.CST, TCSTPis::pis01); // 05 is not kept
    EXPECT_EQ(n.Det[2].Imposto.COFINS.CST, TCSTCofins::cof99);
    EXPECT_EQ(n.Det[2].Imposto.IPI.CST, TnfeCstIpi::ipi52);
    EXPECT_EQ(n.Det[3].Prod.uTrib, "LT");
    EXPECT_EQ(n.Det[3].Prod.qTrib, V("12"));
    // The taxable unit price is the item's value spread over the taxable quantity: 36.00 / 12 =
    // 3.00.
    EXPECT_DOUBLE_EQ(n.Det[3].Prod.vUnTrib, 3.0);
    EXPECT_EQ(n.Det[3].Imposto.ICMS.CST, TCSTIcms::cst60);
    EXPECT_TRUE(DocumentoValido("codigos", Xml(), false));

    // Bar codes are not sent, and the product's information has its own
    // field, when the company says so.
    Executa("UPDATE PARAMETROS SET ENVIAR_CODIGO_BARRA = 'N', NFE_NFCE_ENVIA_INF_PRODUTO = 'S'");
    const int outra = RegistraVenda({{5, "1", "5"}, {4, "1", "5"}});
    Executa(QStringLiteral("UPDATE ITENS_VENDA SET INFORMACOES_PRODUTO = 'LOTE 42' WHERE COD_VEN = %1 AND ORDEM = 2")
                .arg(outra));
    TNFe &m = Prepara(outra);
    // Product 4 again, which sent its bar code in the first sale: the difference comes from the
    // company's settings alone. Its information now leaves the name and goes to infAdProd.
    EXPECT_EQ(m.Det[1].Prod.cEAN, "SEM GTIN");
    EXPECT_EQ(m.Det[1].Prod.xProd, "CAFE TORRADO 500G");
    EXPECT_EQ(m.Det[1].infAdProd, "LOTE 42");
}

TEST_F(PreencheNFCe, DestinatarioPeloCadastroPeloCupomOuNenhum)
{
    struct Caso {
        const char *nome;
        int cliente;
        const char *ajuste;
        const char *cnpjcpf;
        int cMun;
    };
    // In the first case the customer's own record wins over the document typed on the coupon. In
    // the next two the customer has a record too, but the coupon's document is used and no address
    // is sent, so cMun is 0. In the last there is no document at all.
    const Caso casos[] = {
        {"cliente do estado", 2, "", "12345678909", 5208707},
        {"cliente de outro estado usa o documento do cupom", 3, "UPDATE CLIENTE SET ESTRES_CLI = 'SP' WHERE COD_CLI = 3",
         "52998224725", 0},
        {"plataforma de entrega", 4, "UPDATE CLIENTE SET NOME_CLI = 'IFOOD' WHERE COD_CLI = 4", "52998224725", 0},
        {"cliente padrão sem documento", 1, "UPDATE VENDAS SET R04_CNPJ_CLIENTE = NULL", "", 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        if (*c.ajuste)
            Executa(QString::fromUtf8(c.ajuste));
        const int venda = RegistraVenda({{4, "1", "5"}}, "0", {}, c.cliente);
        // Every sale but one gets a coupon document, written with punctuation to show that only
        // the digits reach the XML. When no document is expected the condition becomes 1 = 0 and
        // the update touches no row.
        Executa(QStringLiteral("UPDATE VENDAS SET R04_NOME_CLIENTE = 'ANA', R04_CNPJ_CLIENTE = '529.982.247-25' "
                               "WHERE COD_VEN = %1 AND %2")
                    .arg(venda)
                    .arg(QString::fromUtf8(c.cnpjcpf).isEmpty() ? "1 = 0" : "1 = 1"));
        TNFe &n = Prepara(venda);
        EXPECT_EQ(n.Dest.CNPJCPF, QString::fromUtf8(c.cnpjcpf));
        EXPECT_EQ(n.Dest.EnderDest.cMun, c.cMun);
        EXPECT_EQ(n.Dest.indIEDest, TindIEDest::inNaoContribuinte);
        // A city code is expected only where the recipient comes from the customer's record, so
        // only there are the registered name, house number and postal code compared.
        if (c.cMun) {
            EXPECT_EQ(ultimo.sNomeDestinatario, "MARIA DA SILVA");
            EXPECT_EQ(n.Dest.EnderDest.nro, "22");
            EXPECT_EQ(n.Dest.EnderDest.CEP, 74000000);
        }
        EXPECT_TRUE(DocumentoValido("destinatario", Xml(), false));
    }
}

TEST_F(PreencheNFCe, ConsumidorPerguntadoNoFimDaVenda)
{
    bCpfNoCupom = true;
    int perguntas = 0;
    PedeDadosCupom = [&](int, DadosCupom &d) {
        ++perguntas;
        d.sCPF = QStringLiteral("111.444.777-35");
        d.sNome = QStringLiteral("JOSE");
        return perguntas == 1; // the second time the operator leaves it
    };
    EXPECT_EQ(Prepara(RegistraVenda({{4, "1", "5"}})).Dest.CNPJCPF, "11144477735");
    EXPECT_TRUE(Prepara(RegistraVenda({{4, "1", "5"}})).Dest.CNPJCPF.isEmpty());
    EXPECT_EQ(perguntas, 2);
    // The callback holds a reference to a local counter and must not outlive this test; the flag
    // is global as well. Both are put back, or a later sale would ask again through a dead
    // reference.
    PedeDadosCupom = nullptr;
    bCpfNoCupom = false;
}

TEST_F(PreencheNFCe, TaxaDeServicoNoUltimoItemQuandoOCaixaAPoeNoCupom)
{
    Executa("UPDATE CAIXA SET BR_TS_ACRES_CUPOM = 'S'");
    // Items of 20.00 and 10.00 plus the 2.00 and 1.00 written below make 33.00, exactly what is
    // paid here, so there must be no change.
    const int venda = RegistraVenda({{4, "1", "20"}, {5, "1", "10"}}, "0", {{1, V("33")}});
    Executa(QStringLiteral("UPDATE VENDAS SET TAXA_GORJETA = 2, TAXA_COVER = 1 WHERE COD_VEN = %1").arg(venda));
    TNFe &n = Prepara(venda);
    EXPECT_TRUE(n.Det[0].Prod.vOutro.isZero());
    // Both charges go together, 2.00 + 1.00, and the last item carries them alone.
    EXPECT_EQ(n.Det[1].Prod.vOutro, V("3"));
    EXPECT_EQ(n.Total.ICMSTot.vOutro, V("3"));
    EXPECT_EQ(n.Total.ICMSTot.vNF, V("33"));
    EXPECT_TRUE(n.pag.vTroco.isZero());
    EXPECT_TRUE(DocumentoValido("servico", Xml(), false));
}

TEST_F(PreencheNFCe, SimplesNacionalLevaOCSOSN)
{
    Executa("UPDATE EMPRESA SET CRT_EMP = 1");
    // The product's same tax code column holds a three-digit code here; under this regime it is
    // read as a CSOSN instead of a CST.
    Executa("UPDATE PRODUTO SET CST_CF_EST = '102' WHERE COD_PRO = 4");
    TNFe &n = Prepara(RegistraVenda({{4, "1", "5"}}));
    EXPECT_EQ(n.Emit.CRT, TnfeCRT::crtSimplesNacional);
    EXPECT_EQ(n.Det[0].Imposto.ICMS.CSOSN, TCSOSNIcms::csosn102);
    EXPECT_TRUE(DocumentoValido("simples", Xml(), false));
}

// ---- IBS/CBS ---------------------------------------------------------------------------

class PreencheNFCeReforma : public PreencheNFCe {
protected:
    bool reforma() const override { return true; }
};

TEST_F(PreencheNFCeReforma, ClassificacaoDoTipoDoNcmOuDoProduto)
{
    struct Caso {
        const char *tipoES, *ncm, *produto, *esperado;
    };
    // Order of precedence: entry/exit type, then NCM, then product, then the default "000001". A
    // code of the wrong length is passed over, as the second case shows. The default replaces only
    // a product code that is truly empty; one made of blanks is trimmed and comes back empty.
    const Caso casos[] = {
        {" 000001 ", "200001", "410002", "000001"}, // the entry/exit type's, trimmed
        {"00001", "200001", "410002", "200001"},    // five characters: the NCM's
        {nullptr, nullptr, " 410002", "410002"},    // the product's, trimmed
        {nullptr, nullptr, "  ", ""},               // blanks are not the empty text
        {nullptr, nullptr, "", "000001"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.esperado);
        // The rows outlive each turn of the loop, so the type is set or cleared in every case and
        // the NCM row deleted first; otherwise an earlier case's code would win over the
        // product's.
        Executa(c.tipoES ? QStringLiteral("UPDATE TIPO_ES SET CCLASSTRIB_ES = '%1' WHERE COD_ES = 1").arg(c.tipoES)
                         : QStringLiteral("UPDATE TIPO_ES SET CCLASSTRIB_ES = NULL"));
        Executa("DELETE FROM NCM WHERE COD_NCM = '19059090'");
        if (c.ncm)
            Executa(QStringLiteral("INSERT INTO NCM (COD_NCM, CCLASSTRIB_NCM) VALUES ('19059090', '%1')").arg(c.ncm));
        pdv::db::Transaction tr(&DM->IBDatabase);
        // Built anew for each case, after the rows are changed, so nothing it read for the
        // previous case can carry over.
        TabelasIbsCbs t(DM->IBDatabase, tr, 1);
        EXPECT_EQ(t.BuscaClassTrib(QString::fromUtf8(c.produto), "19059090", 1), QString::fromUtf8(c.esperado));
    }
}

TEST_F(PreencheNFCeReforma, GruposDoItemComReducaoETotaisDoDocumento)
{
    Executa("UPDATE EMPRESA SET REFORMA_TRIBUTARIA_2026 = 'S'");
    Executa("UPDATE PARAMETROS SET ALIQ_CBS = 0.9");
    // The sale has no recipient city, so the rates are looked up under city code 0: 0.1 for the
    // state and 0.05 for the city.
    Executa("INSERT INTO MUNICIPIOS (CODIGO_MUNICIPIO, DESCRICAO, UF, ALIQ_IBS_EST, ALIQ_IBS_MUN) VALUES (0, 'SEM', 'GO', 0.1, 0.05)");
    // IBS is reduced by 60% and CBS not at all, so that the two reductions cannot be mistaken for
    // one another.
    Executa("INSERT INTO CLASSIFICACAO_TRIB_IBS_CBS (CCLASSTRIB, PREDIBS, PREDCBS) VALUES ('000001', 60, 0)");
    Executa("INSERT INTO CLASSIFICACAO_TRIB_IBS_CBS (CCLASSTRIB, PREDIBS, PREDCBS) VALUES ('200001', 0, 0)");
    Executa("UPDATE PRODUTO SET CCLASSTRIB_PRO = '200001' WHERE COD_PRO = 5");
    const int venda = RegistraVenda({{4, "1", "100"}, {5, "1", "200"}}, "0", {{1, V("300")}});
    TNFe &n = Prepara(venda);

    const TIBSCBS &reduzido = n.Det[0].Imposto.IBSCBS;
    EXPECT_EQ(reduzido.CST, TCSTIBSCBS::cst000);
    EXPECT_EQ(reduzido.cClassTrib, "000001");
    EXPECT_DOUBLE_EQ(reduzido.gIBSCBS.vBC, 100);
    EXPECT_DOUBLE_EQ(reduzido.gIBSCBS.gIBSUF.pIBSUF, 0.1);
    EXPECT_DOUBLE_EQ(reduzido.gIBSCBS.gIBSUF.gRed.pRedAliq, 60);
    // 0.1 less 60% is 0.04, which on a base of 100.00 gives 0.04 for the state. The city's 0.05
    // becomes 0.02 in the same way, while CBS stays at 0.9. The effective rate is compared with a
    // tolerance because it is a product of binary fractions.
    EXPECT_NEAR(reduzido.gIBSCBS.gIBSUF.gRed.pAliqEfet, 0.04, 1e-12);
    EXPECT_DOUBLE_EQ(reduzido.gIBSCBS.gIBSUF.vIBSUF, 0.04);
    EXPECT_DOUBLE_EQ(reduzido.gIBSCBS.gIBSMun.vIBSMun, 0.02);
    EXPECT_DOUBLE_EQ(reduzido.gIBSCBS.gCBS.vCBS, 0.9);
    EXPECT_DOUBLE_EQ(reduzido.gIBSCBS.gCBS.gRed.pRedAliq, 0); // no CBS reduction

    const TIBSCBS &cheio = n.Det[1].Imposto.IBSCBS;
    // The CST is the first three digits of the classification: 200001 gives 200, as 000001 gave
    // 000.
    EXPECT_EQ(cheio.CST, TCSTIBSCBS::cst200);
    EXPECT_DOUBLE_EQ(cheio.gIBSCBS.gIBSMun.vIBSMun, 0.1);
    EXPECT_DOUBLE_EQ(cheio.gIBSCBS.gIBSMun.gRed.pRedAliq, 0);
    // Nothing is reduced here: on 200.00 the state's part is 0.20 and the city's 0.10, together
    // 0.30.
    EXPECT_DOUBLE_EQ(cheio.gIBSCBS.vIBS, 0.3);

    const TIBSCBSTot &t = n.Total.IBSCBSTot;
    EXPECT_DOUBLE_EQ(t.vBCIBSCBS, 300);
    // The totals are the sums of the two items: 0.04 + 0.20 for the state, 0.02 + 0.10 for the
    // city, 0.36 of IBS in all, and 0.90 + 1.80 = 2.70 of CBS.
    EXPECT_DOUBLE_EQ(t.gIBS.gIBSUFTot.vIBSUF, 0.24);
    EXPECT_DOUBLE_EQ(t.gIBS.gIBSMunTot.vIBSMun, 0.12);
    EXPECT_NEAR(t.gIBS.vIBS, 0.36, 1e-9);
    EXPECT_NEAR(t.gCBS.vCBS, 2.7, 1e-9);
    EXPECT_TRUE(Xml().contains("<IBSCBSTot>"));
    EXPECT_TRUE(DocumentoValido("reforma", Xml(), true));
}

TEST_F(PreencheNFCeReforma, SemClassificacaoOuComCstForaDaTabela)
{
    Executa("UPDATE EMPRESA SET REFORMA_TRIBUTARIA_2026 = 'S'");
    // No classification row: the item goes without the group.
    Prepara(RegistraVenda({{4, "1", "5"}}));
    EXPECT_FALSE(Xml().contains("<IBSCBS>"));
    EXPECT_TRUE(DocumentoValido("reforma-sem-grupo", Xml(), true));

    // A code whose CST is not in the table stops the emission.
    Executa("INSERT INTO CLASSIFICACAO_TRIB_IBS_CBS (CCLASSTRIB, PREDIBS, PREDCBS) VALUES ('999001', 0, 0)");
    Executa("UPDATE PRODUTO SET CCLASSTRIB_PRO = '999001' WHERE COD_PRO = 4");
    const int venda = RegistraVenda({{4, "1", "5"}});
    // The row exists, so the group is attempted, and the digits 999 match no CST. The whole
    // emission is refused, not just the group, and the sale's log holds this one message and
    // nothing else.
    EXPECT_FALSE(EmiteNFCe(venda));
    EXPECT_EQ(LogNFCe(venda), QStringList{QString::fromUtf8("Erro ao Enviar NFCE:\rValor string inválido para TCSTIBSCBS: 999")});
}

// The set-up is not redone for every sale, yet a change in the settings,
// made by another station or the settings screen, reaches the very next
// document; the sending mode the operator switched for the session goes
// back to the settings' at the next sale, as it always did.
TEST_F(PreencheNFCe, ConfiguracaoAlteradaValeNaProximaVenda)
{
    const TNFe &primeira = Prepara(VendaTresItens());
    EXPECT_EQ(primeira.Ide.tpAmb, TVUZoTipoAmbiente::taHomologacao);
    EXPECT_EQ(primeira.Ide.tpEmis, TVUZoTipoEmissao::teNormal);
    // A reference to the component's own settings, which the checks below capture. It follows each
    // change that a preparation makes to them.
    TConfiguracoesNFe &cfg = DM->NFCe().Configuracoes();
    EXPECT_EQ(cfg.Geral().IdCSC(), "000001");

    struct Caso {
        const char *nome, *ajuste;
        std::function<void(const TNFe &)> confere;
    };
    // The adjustments add up, since none is undone: the last case has to set the sending mode back
    // to 'N' itself. It also shows the CSC following the environment, "000002" from NFCE_ID_CSC
    // while the homologation one is still '7'. Identifiers are padded to six digits.
    const Caso casos[] = {
        {"CSC de homologação", "UPDATE PARAMETROS SET NFCE_ID_CSC_HOMOLOG = '7'",
         [&](const TNFe &) { EXPECT_EQ(cfg.Geral().IdCSC(), "000007"); }},
        {"fuso da empresa", "UPDATE PARAMETROS SET TIMEZONE = '-05:00'",
         [&](const TNFe &) { EXPECT_TRUE(Xml().contains(QStringLiteral("-05:00</dhEmi>"))) << Xml().left(600).toStdString(); }},
        {"contingência", "UPDATE PARAMETROS SET NFCE_FORMA_ENVIO = 'C'",
         [&](const TNFe &n) {
             EXPECT_EQ(n.Ide.tpEmis, TVUZoTipoEmissao::teOffLine);
             EXPECT_EQ(sFormaEnvioNFCe, "C");
         }},
        {"produção", "UPDATE PARAMETROS SET NFCE_FORMA_ENVIO = 'N', NFCE_AMBIENTE = 0, NFCE_ID_CSC = '2', "
                     "NFCE_CSC = 'PRODUCAO0123456789PRODUCAO012345'",
         [&](const TNFe &n) {
             EXPECT_EQ(n.Ide.tpAmb, TVUZoTipoAmbiente::taProducao);
             EXPECT_EQ(n.Ide.tpEmis, TVUZoTipoEmissao::teNormal);
             EXPECT_EQ(cfg.Geral().IdCSC(), "000002");
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        Executa(QString::fromUtf8(c.ajuste));
        // The new sale is prepared before the check runs, so checks that look at cfg or Xml()
        // instead of their argument also see this document.
        c.confere(Prepara(VendaTresItens()));
    }

    // Switched to contingency from the menu for the session: the next sale
    // takes the settings' mode again.
    sFormaEnvioNFCe = QStringLiteral("C");
    // The session's mode lives in two places, the global and the component. Both are switched
    // here, and both must be back to normal after the next preparation.
    cfg.Geral().SetFormaEmissao(TVUZoTipoEmissao::teOffLine);
    const TNFe &depois = Prepara(VendaTresItens());
    EXPECT_EQ(sFormaEnvioNFCe, "N");
    EXPECT_EQ(depois.Ide.tpEmis, TVUZoTipoEmissao::teNormal);
}
