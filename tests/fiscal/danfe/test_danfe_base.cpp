// Settings and text rules of the receipt printers: output folder and file
// name, decimals, item texts, additional information, payment description,
// net values, the link to the NF-e component and the operations a printer
// does not implement.

#include "test_danfe_apoio.h"

#include "fiscal/services/DANFeFormatos.h"
#include "../services/ComponenteTeste.h"
#include "platform/paths/AppPaths.h"

using namespace danfe_teste;

// A full path given to either setter is split into folder and file name, so the two settings share
// state. Each block below starts from what the block before it left, and the order of the calls
// matters.
TEST(DANFeBase, PastaENomeDoPDF)
{
    TVUZoNFeDANFCEFR d;
    d.SetPathPDF(QStringLiteral("C:\\NFCe\\pdf\\venda.pdf"));
    EXPECT_EQ(d.PathPDF(), QStringLiteral("C:\\NFCe\\pdf\\"));
    EXPECT_EQ(d.NomeDocumento(), QStringLiteral("venda.pdf"));

    // A name that brings a folder moves the folder too, and a name without an extension gains one:
    // "C:\x\nota" becomes folder "C:\x\" and name "nota.pdf".
    d.SetNomeDocumento(QStringLiteral("C:\\x\\nota"));
    EXPECT_EQ(d.PathPDF(), QStringLiteral("C:\\x\\"));
    EXPECT_EQ(d.NomeDocumento(), QStringLiteral("nota.pdf"));

    // The last part has no extension here, so the whole text is taken as a folder. The blanks
    // around it go, a closing slash in the path's own style is added, and "nota.pdf" from the step
    // above stays.
    d.SetPathPDF(QStringLiteral("  /srv/pdv/pdf  "));
    EXPECT_EQ(d.PathPDF(), QStringLiteral("/srv/pdv/pdf/"));
    EXPECT_EQ(d.NomeDocumento(), QStringLiteral("nota.pdf"));

    // An empty name goes back to the document's own name; an empty folder
    // to the program's folder.
    d.SetNomeDocumento(QString());
    EXPECT_EQ(d.NomeDocumento(), QString());
    d.SetPathPDF(QString());
    EXPECT_EQ(d.PathPDF(), AppPaths::programFolder() + QStringLiteral("/pdf/"));
}

// Values out of range meet two different rules: a negative number of copies is ignored and the old
// one stays, while decimals are replaced by a value in range, such as 11 becoming 10 and -1
// becoming 0.
TEST(DANFeBase, CopiasDecimaisELinhas)
{
    TVUZoNFeDANFCEFR d;
    d.SetNumCopias(3);
    d.SetNumCopias(-1);
    EXPECT_EQ(d.NumCopias(), 3);

    d.CasasDecimais.SetqCom(7);
    EXPECT_EQ(d.CasasDecimais.qCom(), 4);
    d.CasasDecimais.SetvUnCom(-1);
    EXPECT_EQ(d.CasasDecimais.vUnCom(), 0);
    d.CasasDecimais.SetvUnCom(11);
    EXPECT_EQ(d.CasasDecimais.vUnCom(), 10);

    // The two line options exclude each other and the last one set to true wins, so switching on
    // one line must also switch off two lines.
    d.SetImprimeEmDuasLinhas(true);
    d.SetImprimeEmUmaLinha(true);
    EXPECT_TRUE(d.ImprimeEmUmaLinha());
    EXPECT_FALSE(d.ImprimeEmDuasLinhas());
}

TEST(DANFeBase, FormatosDeQuantidadeValorEAliquota)
{
    TVUZoNFeDANFCEFR d;
    d.CasasDecimais.SetqCom(3);
    struct Caso {
        double valor;
        bool forcar;
        const char *esperado;
    };
    // A whole quantity drops its decimals unless they are forced: with three decimals 2 gives "2",
    // forced it gives "2,000", and 1.5 gives "1,500" even without forcing.
    for (const Caso &c : {Caso{1.5, false, "1,500"}, Caso{2, false, "2"}, Caso{2, true, "2,000"},
                          Caso{1234.5, false, "1.234,500"}})
        EXPECT_EQ(d.FormatarQuantidade(c.valor, c.forcar), QString::fromUtf8(c.esperado)) << c.valor;
    // Zero decimals must not leave a hanging comma, even when decimals are forced.
    d.CasasDecimais.SetqCom(0);
    EXPECT_EQ(d.FormatarQuantidade(3, true), QStringLiteral("3"));

    d.CasasDecimais.SetvUnCom(3);
    EXPECT_EQ(d.FormatarValorUnitario(12.5), QStringLiteral("12,500"));
    // From here the masks decide and the counts set above no longer matter: vUnCom is still 3, yet
    // the price comes out with the four decimals of its mask. Masks are written with a point for
    // decimals, while the text comes out in Brazilian form.
    d.CasasDecimais.Formato = TDetFormato::tdetMascara;
    d.CasasDecimais.MaskvUnCom = QStringLiteral(",0.0000");
    d.CasasDecimais.MaskqCom = QStringLiteral(",0.0");
    d.CasasDecimais.MaskAliquota = QStringLiteral("0.00");
    EXPECT_EQ(d.FormatarValorUnitario(1234.5), QStringLiteral("1.234,5000"));
    // 2.25 lies exactly halfway between 2.2 and 2.3, so this pins that a half is rounded up, not
    // to the even digit.
    EXPECT_EQ(d.FormatarQuantidade(2.25, false), QStringLiteral("2,3"));
    EXPECT_EQ(d.FormatarAliquota(18), QStringLiteral("18,00"));
}

// One printer serves the whole test and its options are switched on along the way, so the checks
// before an option show the default and those after it the changed text. Moving a line across an
// option changes what it expects.
TEST(DANFeBase, TextosDoItem)
{
    TVUZoNFeDANFCEFR d;
    EXPECT_EQ(d.ManterCodigo(QStringLiteral(" 7891000100103 "), QStringLiteral(" 1001 ")), QStringLiteral("1001"));
    d.ImprimeCodigoEan = true;
    EXPECT_EQ(d.ManterCodigo(QStringLiteral(" 7891000100103 "), QStringLiteral("1001")), QStringLiteral("7891000100103"));
    // The bar code option is still on, but "SEM GTIN" and an empty code are no bar codes to print,
    // so both fall back to the product's own code.
    EXPECT_EQ(d.ManterCodigo(QStringLiteral("SEM GTIN"), QStringLiteral(" 1001")), QStringLiteral("1001"));
    EXPECT_EQ(d.ManterCodigo(QString(), QStringLiteral("1001")), QStringLiteral("1001"));

    EXPECT_EQ(d.ManterNomeImpresso(QStringLiteral("LOJA LTDA"), QStringLiteral("LOJA")), QStringLiteral("LOJA LTDA"));
    d.ImprimeNomeFantasia = true;
    EXPECT_EQ(d.ManterNomeImpresso(QStringLiteral("LOJA LTDA"), QStringLiteral("LOJA")), QStringLiteral("LOJA"));
    // With no trade name to show, the company name is printed even though the option asks for the
    // trade name.
    EXPECT_EQ(d.ManterNomeImpresso(QStringLiteral("LOJA LTDA"), QString()), QStringLiteral("LOJA LTDA"));

    // The second unit, quantity or price goes on a line of its own under the first. A second
    // amount of 0 adds no line: 2 and 0 give "2,00", while 2 and 24 give two lines.
    EXPECT_EQ(d.ManterUnidades(QStringLiteral(" UN "), QStringLiteral(" CX ")), QStringLiteral("UN\r\nCX"));
    EXPECT_EQ(d.ManterQuantidades(2, 0), QStringLiteral("2,00"));
    EXPECT_EQ(d.ManterQuantidades(2, 24), QStringLiteral("2,00\r\n24,00"));
    EXPECT_EQ(d.ManterValoresUnitarios(12.5, 0), QStringLiteral("12,50"));
    EXPECT_EQ(d.ManterVprod(R("25.00"), R("2.50")), QStringLiteral("25,00"));
    // The net total takes the discount off the product value: 25.00 - 2.50 = 22.50. Without the
    // option the gross 25.00 above is printed.
    d.ImprimeTotalLiquido = true;
    EXPECT_EQ(d.ManterVprod(R("25.00"), R("2.50")), QStringLiteral("22,50"));
    // While the option is off the tax amount is replaced by "0,00", not by an empty text, whatever
    // value comes in.
    EXPECT_EQ(d.ManterdvTotTrib(R("4.15")), QStringLiteral("0,00"));
    d.ExibeTotalTributosItem = true;
    EXPECT_EQ(d.ManterdvTotTrib(R("1234.5")), QStringLiteral("1.234,50"));

    // The tax regime picks which of the two codes is printed: CSOSN for Simples Nacional, CST for
    // the normal regime. The MEI case passes both and expects the CST, 61, not 500.
    EXPECT_EQ(d.ManterCst(TnfeCRT::crtSimplesNacional, TCSOSNIcms::csosn102, TCSTIcms::cst00), QStringLiteral("102"));
    EXPECT_EQ(d.ManterCst(TnfeCRT::crtRegimeNormal, TCSOSNIcms::csosn102, TCSTIcms::cst60), QStringLiteral("60"));
    EXPECT_EQ(d.ManterCst(TnfeCRT::crtMEI, TCSOSNIcms::csosn500, TCSTIcms::cst61), QStringLiteral("61"));
    // The length tells the documents apart, 14 digits for a CNPJ and 11 for a CPF. An empty
    // document gives an empty text, so no label is printed without a number.
    EXPECT_EQ(d.TrataDocumento(QStringLiteral("12345678000195")), QStringLiteral(" CNPJ: 12.345.678/0001-95"));
    EXPECT_EQ(d.TrataDocumento(QStringLiteral("52998224725")), QStringLiteral(" CPF: 529.982.247-25"));
    EXPECT_EQ(d.TrataDocumento(QString()), QString());
}

TEST(DANFeBase, DescricaoEInformacoesAdicionaisDaNota)
{
    Impressora imp;
    TVUZoNFeDANFCEFR &d = imp.danfe;
    // The note lives in the component the printer is linked to, and the line break character the
    // texts are cut at comes from that component's configuration.
    TNFe &n = imp.comp.notas().Add().NFe();
    vendaBase(n);
    n.Det[0].infAdProd = QStringLiteral(" LOTE 1|VAL 12/26 ");
    n.Det[0].Prod.xPed = QStringLiteral("P9");
    EXPECT_EQ(d.CaractereQuebraDeLinha(), QStringLiteral("|"));

    EXPECT_EQ(d.ManterXProd(n, 0), QStringLiteral("CAFÉ TORRADO 500G\r\nLOTE 1\r\nVAL 12/26"));
    // With line breaks off the same parts are joined by " - " on a single line. The order data
    // follows at the end, and its item label is printed although this test gives no item number.
    d.QuebraLinhaEmDetalhamentos = false;
    d.ImprimeXPedNItemPed = true;
    EXPECT_EQ(d.ManterXProd(n, 0),
              QStringLiteral("CAFÉ TORRADO 500G - LOTE 1 - VAL 12/26 - N.Pedido = P9  N.Item = "));
    d.ExibeInforAdicProduto = TinfAdcProd::infSeparadamente;
    EXPECT_EQ(d.ManterinfAdProd(n, 0), QString());
    // An index past the note's items gives an empty text instead of failing. The second item,
    // which received no order number here, gives one too.
    EXPECT_EQ(d.ManterXProd(n, 5), QString());
    EXPECT_EQ(d.ManterXPedNItemPed(n, 1), QString());

    // The line end at the close of the text turns into the break character while complementary
    // information follows. Once infCpl is cleared there is nothing to separate, and the break is
    // dropped as well.
    n.InfAdic.infAdFisco = QStringLiteral("FISCO\r\n");
    EXPECT_EQ(d.ManterInfAdFisco(n), QStringLiteral("FISCO|"));
    n.InfAdic.infCpl.clear();
    EXPECT_EQ(d.ManterInfAdFisco(n), QStringLiteral("FISCO"));
    for (const char *proc : {"11/2025", "22/2025"}) {
        TprocRefCollectionItem &p = n.InfAdic.procRef.New();
        p.nProc = QString::fromLatin1(proc);
        p.indProc = TnfeIndicadorProcesso::ipJusticaEstadual;
    }
    // Entries are parted by the break character alone, but the last one ends in a break and a
    // blank, which keeps the list apart from the text printed after it.
    EXPECT_EQ(d.ManterProcreferenciado(n),
              QStringLiteral("PROCESSO OU ATO CONCESSÓRIO Nº: 11/2025 - ORIGEM: JUSTIÇA ESTADUAL|"
                             "PROCESSO OU ATO CONCESSÓRIO Nº: 22/2025 - ORIGEM: JUSTIÇA ESTADUAL| "));
    TobsContCollectionItem &o = n.InfAdic.obsCont.New();
    o.xCampo = QStringLiteral("CAIXA");
    o.xTexto = QStringLiteral("01");
    EXPECT_EQ(d.ManterInfContr(n), QStringLiteral("CAIXA: 01| "));
    // The switch hides the contributor's notes even though the list still holds one.
    d.ImprimeInfContr = false;
    EXPECT_EQ(d.ManterInfContr(n), QString());
    EXPECT_EQ(d.ManterObsFisco(n), QString());
}

TEST(DANFeBase, ValoresLiquidosEDescontos)
{
    TVUZoNFeDANFCEFR d;
    TNFe n;
    vendaBase(n);
    // The amounts all differ, so each result shows which of them went in: 25.00 - 2.00 + 1.00 +
    // 0.50 + 0.25 = 24.75. The relieved ICMS of 0.30 takes no part in it.
    TProd &p = n.Det[0].Prod;
    p.vDesc = R("2.00");
    p.vOutro = R("1.00");
    p.vFrete = R("0.50");
    p.vSeg = R("0.25");
    n.Det[0].Imposto.ICMS.vICMSDeson = R("0.30");
    n.Total.ICMSTot.vDesc = R("2.00");
    n.Total.ICMSTot.vICMSDeson = R("0.30");
    EXPECT_EQ(d.CalcularValorLiquidoItem(n, 0), R("24.75"));
    // The third argument narrows the sum: the discount alone gives 25.00 - 2.00 = 23.00, and 25.75
    // matches 25.00 plus freight 0.50 and insurance 0.25.
    EXPECT_EQ(d.CalcularValorLiquidoItem(n, 0, TVLDesconto), R("23.00"));
    EXPECT_EQ(d.CalcularValorLiquidoItem(n, 0, TVLSeguros), R("25.75"));
    EXPECT_EQ(d.CalcularValorDescontoItem(n, 0), R("2.00"));
    // The relieved ICMS now counts as a discount: 2.00 + 0.30 = 2.30. The item takes it from its
    // own taxes and the document from ICMSTot, which is why both were filled above.
    d.ExibeICMSDesoneradoComoDesconto = true;
    EXPECT_EQ(d.CalcularValorDescontoItem(n, 0), R("2.30"));
    EXPECT_EQ(d.CalcularValorDescontoTotal(n), R("2.30"));
    EXPECT_EQ(d.CalcularValorLiquidoItem(n, 9), Currency());
}

TEST(DANFeBase, DescricaoDosPagamentos)
{
    TVUZoNFeDANFCEFR d;
    TpagCollectionItem cartao;
    cartao.tPag = TnfeFormaPagamento::fpCartaoCredito;
    cartao.tBand = TnfeBandeiraCartao::bcVisa;
    cartao.cAut = QStringLiteral("123456");
    // A payment left as created counts as cash. It has no card brand, and the place of the brand
    // stays as a second blank at the end of its text.
    TpagCollectionItem dinheiro;
    EXPECT_EQ(d.ManterDescricaoPagamentos(cartao), QStringLiteral("Cartão de Crédito Visa "));
    EXPECT_EQ(d.ManterDescricaoPagamentos(dinheiro), QStringLiteral("Dinheiro  "));
    // The flags choose the parts of the text, so the brand disappears and the authorization code
    // comes in.
    d.DescricaoPagamentos = icaTipo | icaAutorizacao;
    EXPECT_EQ(d.ManterDescricaoPagamentos(cartao), QStringLiteral("Cartão de Crédito - Aut: 123456"));
    // A payment of the "other" kind prints the description the seller gave it instead of a fixed
    // label.
    TpagCollectionItem outro;
    outro.tPag = TnfeFormaPagamento::fpOutro;
    outro.xPag = QStringLiteral("VALE DA CASA");
    d.DescricaoPagamentos = icaTipo;
    EXPECT_EQ(d.ManterDescricaoPagamentos(outro), QStringLiteral("VALE DA CASA "));
}

TEST(DANFeBase, LigacaoComOComponenteENaoImplementados)
{
    Componente comp;
    // The printer is on the heap so that the test can destroy it while the component lives. Each
    // side keeps a pointer to the other, and whichever dies first has to clear it.
    auto d = std::make_unique<TVUZoNFeDANFCEFR>();
    d->SetVUZoNFe(comp.nfe.get());
    EXPECT_EQ(comp.nfe->DANFE(), d.get());
    EXPECT_EQ(comp.notas().Add().NFe().Ide.tpImp, TVUZoTipoImpressao::tiNFCe);
    EXPECT_EQ(d->VUZoNFe(), comp.nfe.get());
    EXPECT_EQ(d->CaractereQuebraDeLinha(), comp.config().WebServices().QuebradeLinha());

    // A component of another type is refused with a message, and the link made before must survive
    // the refusal.
    TComponenteTeste outro;
    EXPECT_EQ(mensagemDe([&] { d->SetVUZoNFe(&outro); }), QStringLiteral("VUZoDANFE.NFE deve ser do tipo TVUZoNFe"));
    EXPECT_EQ(d->VUZoNFe(), comp.nfe.get());

    // Operations this printer lacks raise an error that names both the operation and the class, so
    // a caller can't take them for a print that worked.
    for (auto [chamada, nome] : std::initializer_list<std::pair<std::function<void()>, const char *>>{
             {[&] { d->ImprimirDANFEResumidoPDF(); }, "ImprimirDANFEResumidoPDF"},
             {[&] { d->ImprimirCupomVerde(QString(), QString()); }, "ImprimirCupomVerde"}})
        EXPECT_EQ(mensagemDe(chamada), QString::fromLatin1(nome) + QStringLiteral(" não implementado em: TVUZoNFeDANFCEFR"));

    d.reset();
    EXPECT_EQ(comp.nfe->DANFE(), nullptr);
    TVUZoNFeDANFCEFR segundo;
    {
        // The opposite order: the component ends with this block while the printer lives on.
        // Without the clearing, the printer would keep a pointer to a destroyed object.
        Componente curto;
        segundo.SetVUZoNFe(curto.nfe.get());
    }
    EXPECT_EQ(segundo.VUZoNFe(), nullptr);
}

TEST(DANFeBase, FormatosDosDocumentos)
{
    EXPECT_EQ(FormatarCNPJouCPF(QStringLiteral("12345678000195")), QStringLiteral("12.345.678/0001-95"));
    // A CNPJ may hold letters, so 14 characters are enough to be formatted as one. Nine characters
    // fit neither document, and the text comes back untouched.
    EXPECT_EQ(FormatarCNPJouCPF(QStringLiteral("12ABC34501DE35")), QStringLiteral("12.ABC.345/01DE-35"));
    EXPECT_EQ(FormatarCNPJouCPF(QStringLiteral("529.982.247-25")), QStringLiteral("529.982.247-25"));
    EXPECT_EQ(FormatarCNPJouCPF(QStringLiteral("AB1234567")), QStringLiteral("AB1234567"));
    EXPECT_EQ(FormatarCNPJ(QString()), QStringLiteral("00.000.000/0000-00"));
    // The postal code arrives as a number and has lost its leading zeros: 1310100 is filled up to
    // 01310100. Five digits such as 73760 are instead read as the first part and completed with
    // 000 on the right.
    EXPECT_EQ(FormatarCEP(1310100), QStringLiteral("01310-100"));
    EXPECT_EQ(FormatarCEP(73760), QStringLiteral("73760-000"));
    EXPECT_EQ(FormatarCEP(0), QStringLiteral("00000-000"));
    EXPECT_EQ(FormatarFone(QStringLiteral("(11) 3333-4444")), QStringLiteral("(11)3333-4444"));
    // The zero dialled before an area code is dropped, leaving 11 digits: two of area and nine of
    // number. Eight digits are a number without an area.
    EXPECT_EQ(FormatarFone(QStringLiteral("011987654321")), QStringLiteral("(11)98765-4321"));
    EXPECT_EQ(FormatarFone(QStringLiteral("33334444")), QStringLiteral("3333-4444"));
    EXPECT_EQ(FormatarFone(QString()), QString());
    // Accents, lower case and parentheses go, but the straight apostrophe stays. The typographic
    // one becomes a blank, so the same kind of name gives "D'ALIANCA" or "D AGUA" depending on the
    // character typed.
    EXPECT_EQ(NormalizarNomeMunicipio(QStringLiteral("São João d'Aliança")), QStringLiteral("SAO JOAO D'ALIANCA"));
    EXPECT_EQ(NormalizarNomeMunicipio(QStringLiteral("Sant'Ana (Distrito)")), QStringLiteral("SANT'ANA DISTRITO"));
    EXPECT_EQ(NormalizarNomeMunicipio(QStringLiteral("Mãe d’Água")), QStringLiteral("MAE D AGUA"));
}
