// Items of the NF-e writer: det, prod with its subgroups and the imposto frame.

#include "fiscal/document/NFeXmlWriter.h"

#include "fiscal/document/ChaveAcessoDFe.h"
#include "platform/base/DocumentChecks.h"

using T = TVUZoTipoCampo;

namespace {

// Alert text for the format checks below. Those checks only report: the value has already gone, or
// still goes, into the XML, so a bad UF or drawback number gives both an element and an alert.
const QString kInvalido = QStringLiteral("Conteúdo inválido");
// Takes the place of the description of item 1 in GerarProd for test-environment notes of model
// 65. At 65 characters it fits the limit of 120 set for xProd.
const QString kHomologacaoProd = QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");

// Zero and negative amounts both count as absent. Most optional groups of Currency fields here are
// switched on by this test.
bool Pos(Currency c) { return c.raw() > 0; }

} // namespace

// Builds one det per item, in collection order, and returns them as a list for the caller to
// insert. The helpers get the index rather than the item and look it up again in NFe, so the
// collection must not be reordered or resized while this runs. Item generation must also come
// before GerarIBSCBSTot, because GerarIBSCBS, reached through GerarImposto, raises the flag that
// lets that total be written.
TNFeXmlWriter::Nos TNFeXmlWriter::GerarDet()
{
    Nos nos;
    for (int i = 0; i < NFe->Det.Count(); ++i) {
        TDetCollectionItem &d = NFe->Det[i];
        xml::Element e = CriarElemento(QStringLiteral("det"));
        // The number comes from the item's own nItem, not from the loop index. Nothing here checks
        // that the numbers are consecutive or unique.
        e.setAttribute(QStringLiteral("nItem"), QString::number(d.Prod.nItem));
        // The calls follow the element order of the NF-e layout, which is a fixed sequence: prod,
        // imposto, the returned tax, then the remarks and references. Moving one of them changes
        // the XML order and breaks schema validation.
        e.appendChild(GerarProd(i));
        e.appendChild(GerarImposto(i));
        // The returned-tax group depends on the percentage alone. With pDevol at zero it is left
        // out even if its other fields are filled.
        if (Pos(d.pDevol))
            e.appendChild(GerarImpostoDevol(i));
        Tag(e, T::tcStr, "V01", "infAdProd", 1, 500, 0, d.infAdProd, "Informações adicionais do Produto");
        e.appendChild(GerarObsItem(i));
        Tag(e, T::tcDe2, "V01", "vItem", 1, 15, 0, d.vItem, "Valor total do Item");
        e.appendChild(GerarDFeReferenciado(d.DFeReferenciado));
        nos << e;
    }
    // Checked once, after the loop, so nothing is cut off: 990 items pass silently, while 991
    // items are all written and one alert is added. The other lists in this file treat their
    // limits the same way.
    if (NFe->Det.Count() > 990)
        AlertaLimite("H02", "nItem", "Numero do item", 990);
    return nos;
}

// Writes the prod group and also changes the document: missing bar codes and the test-environment
// description are stored back into NFe, not just into the XML. Code that reads the item afterwards
// sees the new values. These replacements have to stay ahead of the Tag calls that write the same
// fields.
xml::Element TNFeXmlWriter::GerarProd(int i)
{
    // The layout version steers the whole group. The thresholds are 2.00 and 4.00, and they decide
    // both which elements exist and whether some are required.
    const double v = Versao();
    TProd &p = NFe->Det[i].Prod;
    // From December 2018 an item without a bar code says so explicitly.
    const bool semGtin = v >= 4.00 && NFe->Ide.dEmi != 0 && ToQDate(NFe->Ide.dEmi) > QDate(2018, 12, 1);
    if (semGtin && p.cEAN.trimmed().isEmpty())
        p.cEAN = QStringLiteral("SEM GTIN");
    // The taxable-unit code is filled on its own, so an item may carry a real cEAN next to "SEM
    // GTIN" in cEANTrib, or the reverse.
    if (semGtin && p.cEANTrib.trimmed().isEmpty())
        p.cEANTrib = QStringLiteral("SEM GTIN");
    // All three conditions must hold. The first item is recognised by nItem equal to 1, not by
    // position i, and the original description is lost from the object.
    if (p.nItem == 1 && NFe->Ide.tpAmb == TVUZoTipoAmbiente::taHomologacao && NFe->Ide.modelo == 65)
        p.xProd = kHomologacaoProd;

    // Shared by cEAN and cEANTrib. An empty code and the literal "SEM GTIN" are legitimate ways of
    // having no bar code, so both skip validation.
    auto checarGtin = [this](const QString &gtin, const char *id, const char *tag, const char *desc) {
        if (gtin.isEmpty() || gtin == QLatin1String("SEM GTIN"))
            return;
        // ValidarGTIN answers with the error text, and an empty answer means the code passed. The
        // text goes into the alert as it is, which tells the user more than the generic message.
        const QString erro = ValidarGTIN(gtin);
        if (!erro.isEmpty())
            AdicionarAlerta(id, tag, desc, erro);
    };

    xml::Element e = CriarElemento(QStringLiteral("prod"));
    Tag(e, T::tcStr, "I02", "cProd", 1, 60, 1, p.cProd, "Código do produto ou serviço");
    Tag(e, T::tcStr, "I03", "cEAN", 0, 14, 1, p.cEAN, "Código de Barra do Item");
    checarGtin(p.cEAN, "I03", "cEAN", "Código de Barra do Item");
    Tag(e, T::tcStr, "I03a", "cBarra", 3, 30, 0, p.cBarra, "Código de Barras próprio ou de terceiros");
    Tag(e, T::tcStr, "I04", "xProd", 1, 120, 1, p.xProd, "Descrição do Produto ou Serviço");
    // The number just before the value marks the element as required (1) or optional (0). NCM
    // becomes required from layout 2.00 on.
    Tag(e, T::tcStr, "I05", "NCM", 2, 8, v >= 2.00 ? 1 : 0, p.NCM, "Código NCM");
    // The NVE entries have no enclosing element. They are siblings of NCM and must directly follow
    // it.
    for (const xml::Element &n : GerarNVE(i))
        e.appendChild(n);
    // Punctuation is stripped before the length check, so "01.001.00" becomes "0100100", exactly
    // the 7 characters demanded below.
    const QString cest = SomenteDigitos(p.CEST);
    if (v >= 4.00) {
        // In layout 4.00 the CEST carries indEscala and CNPJFab with it. Without a CEST these two
        // are not written even when filled, whereas cBenef and the gCred groups do not depend on
        // it.
        if (!cest.isEmpty()) {
            Tag(e, T::tcStr, "I05c", "CEST", 7, 7, 1, cest, "Código Identificador da Substitução Tributária");
            Tag(e, T::tcStr, "I05d", "indEscala", 1, 1, 0, indEscalaToStr(p.indEscala), "Indicador de Escala de Produção");
            Tag(e, T::tcStr, "I05e", "CNPJFab", 14, 14, 0, p.CNPJFab, "CNPJ do Fabricante da Mercadoria");
        }
        Tag(e, T::tcStr, "I05f", "cBenef", 8, 10, 0, p.cBenef, "Código de Benefício Fiscal na UF aplicado ao item");
        for (const xml::Element &g : GerarGCred(i))
            e.appendChild(g);
    } else {
        // Before 4.00 the CEST stands alone: there is no scale indicator, manufacturer, benefit
        // code or gCred group.
        Tag(e, T::tcStr, "I05w", "CEST", 7, 7, 0, cest, "Código Identificador da Substitução Tributária");
    }
    Tag(e, T::tcStr, "I06", "tpCredPresIBSZFM", 1, 1, 0, tpCredPresIBSZFMToStr(p.tpCredPresIBSZFM),
        "Classificação de acordo com o art. 450, § 1º, da LC 214/25 para o cálculo do crédito presumido na ZFM");
    Tag(e, T::tcStr, "I06", "EXTIPI", 2, 3, 0, p.EXTIPI, "EX_TIPI");
    // A CFOP typed as "5.102" is reduced to "5102", which meets the fixed length of 4.
    Tag(e, T::tcEsp, "I08", "CFOP", 4, 4, 1, SomenteDigitos(p.CFOP), "CFOP");
    Tag(e, T::tcStr, "I09", "uCom", 1, 6, 1, p.uCom, "Unidade Comercial");
    Tag(e, T::tcDe4, "I10", "qCom", 0, 15, 1, p.qCom, "Quantidade Comercial");
    // Unit prices take their number format from the FormatoValor10ou4 member instead of a fixed
    // type, and vUnTrib below uses the same one. Quantities always have the four-decimal type and
    // totals the two-decimal one.
    Tag(e, FormatoValor10ou4, "I10a", "vUnCom", 0, 21, 1, p.vUnCom, "Valor Unitário de Comercialização");
    Tag(e, T::tcDe2, "I11", "vProd", 0, 15, 1, p.vProd, "Valor Total Bruto dos Produtos ou Serviços");
    Tag(e, T::tcStr, "I12", "cEANTrib", 0, 14, 1, p.cEANTrib, "Código de Barra do Item Tributação");
    checarGtin(p.cEANTrib, "I12", "cEANTrib", "Código de Barra do Item Tributação");
    Tag(e, T::tcStr, "I12a", "cBarraTrib", 3, 30, 0, p.cBarraTrib, "Código de Barras próprio ou de terceiros (Tributação)");
    Tag(e, T::tcStr, "I13", "uTrib", 1, 6, 1, p.uTrib, "Unidade Tributável");
    Tag(e, T::tcDe4, "I14", "qTrib", 0, 15, 1, p.qTrib, "Quantidade Tributável");
    Tag(e, FormatoValor10ou4, "I14a", "vUnTrib", 0, 21, 1, p.vUnTrib, "Valor unitário de Tributação");
    Tag(e, T::tcDe2, "I15", "vFrete", 0, 15, 0, p.vFrete, "Valor Total do Frete");
    Tag(e, T::tcDe2, "I16", "vSeg", 0, 15, 0, p.vSeg, "Valor Total do Seguro");
    Tag(e, T::tcDe2, "I17", "vDesc", 0, 15, 0, p.vDesc, "Valor do desconto");
    Tag(e, T::tcDe2, "I17a", "vOutro", 0, 15, 0, p.vOutro, "Outras Despesas Acessórias");
    if (v >= 2.00)
        Tag(e, T::tcStr, "I17b", "indTot", 1, 1, 1, indTotToStr(p.IndTot), "Indicador de soma no total da NFe");
    // Written only when the answer is yes. A "no" or an unset indicator produces no element at
    // all.
    if (v >= 4.00 && p.indBemMovelUsado == TIndicadorEx::tieSim)
        Tag(e, T::tcStr, "I17c", "indBemMovelUsado", 1, 1, 1, IndicadorExToStr(p.indBemMovelUsado),
            "Indicador de fornecimento de bem móvel usado");
    // From here the repeating groups are spliced in at their fixed places between the simple
    // fields. An empty list adds nothing, so no count test is needed.
    for (const xml::Element &n : GerarDI(i))
        e.appendChild(n);
    for (const xml::Element &n : GerarDetExport(i))
        e.appendChild(n);
    Tag(e, T::tcStr, "I30", "xPed", 1, 15, 0, p.xPed, "Pedido");
    Tag(e, T::tcStr, "I31", "nItemPed", 1, 6, 0, SomenteDigitos(p.nItemPed), "Item do Pedido de Compra da DI – adição");
    Tag(e, T::tcStr, "I70", "nFCI", 36, 36, 0, p.nFCI, "Número de Controle da FCI");
    // The rastro group belongs to layout 4.00. For older layouts the lot data goes out inside med
    // instead, see GerarMed.
    if (v >= 4.00)
        for (const xml::Element &n : GerarRastro(i))
            e.appendChild(n);
    // GerarVeicProd and GerarComb return an empty element when the item is not a vehicle or a
    // fuel, and the result is appended without a test.
    e.appendChild(GerarVeicProd(i));
    for (const xml::Element &n : GerarMed(i))
        e.appendChild(n);
    for (const xml::Element &n : GerarArma(i))
        e.appendChild(n);
    e.appendChild(GerarComb(i));
    Tag(e, T::tcStr, "L109", "nRECOPI", 20, 20, 0, p.nRECOPI, "Número do RECOPI");
    // RECOPI is optional, so only a filled number is validated. One made up of spaces counts as
    // not filled.
    if (!p.nRECOPI.trimmed().isEmpty() && !ValidarNRECOPI(p.nRECOPI))
        AdicionarAlerta("L109", "nRECOPI", "Número do RECOPI", kInvalido);
    return e;
}

// Chooses which tax groups an item carries. The older taxes depend on the purpose of the note and
// on whether the item is a service; IS and IBSCBS are tried for every item and decide for
// themselves whether they have content.
xml::Element TNFeXmlWriter::GerarImposto(int i)
{
    const double v = Versao();
    const TDetCollectionItem &d = NFe->Det[i];
    const TImposto &imp = d.Imposto;
    xml::Element e = CriarElemento(QStringLiteral("imposto"));
    Tag(e, T::tcDe2, "M02", "vTotTrib", 1, 15, 0, imp.vTotTrib, "Valor Aproximado Total de Tributos");
    const TnfeFinalidadeNFe fin = NFe->Ide.finNFe;
    // Credit and debit notes leave out the older taxes. The exception is tpNFCredito equal to
    // tcRetorno, which brings them back: a fnCredito note of that kind still gets ICMS, IPI, PIS
    // and the rest.
    const bool classicos = (fin != TnfeFinalidadeNFe::fnCredito && fin != TnfeFinalidadeNFe::fnDebito)
        || NFe->Ide.tpNFCredito == TtpNFCredito::tcRetorno;
    if (classicos) {
        // An item counts as a service when its ISSQN situation is set. In layouts above 3.00 a
        // filled service-list code is enough, so the code alone works in 3.10 but not in 3.00.
        const bool servico = imp.ISSQN.cSitTrib != TnfeISSQNcSitTrib::ISSQNcSitTribVazio
            || (v > 3.00 && !imp.ISSQN.cListServ.isEmpty());
        // ISSQN and ICMS exclude each other within one item. A service item never gets ICMS or II,
        // and gets IPI only from layout 3.00 on; a goods item gets ICMS, IPI and II in that order.
        if (servico) {
            if (v >= 3.00)
                e.appendChild(GerarIPI(i));
            e.appendChild(GerarISSQN(i));
        } else {
            e.appendChild(GerarICMS(i));
            e.appendChild(GerarIPI(i));
            e.appendChild(GerarII(i));
        }
        e.appendChild(GerarPIS(i));
        e.appendChild(GerarPISST(i));
        e.appendChild(GerarCOFINS(i));
        e.appendChild(GerarCOFINSST(i));
        // The destination-state share is decided by the interstate sharing percentage alone, not
        // by the amounts in the group.
        if (Pos(imp.ICMSUFDest.pICMSInterPart))
            e.appendChild(GerarICMSUFDest(i));
    }
    // Outside the block above on purpose of the rules: a credit or debit note without the older
    // taxes still carries these two groups when their situation codes are set.
    e.appendChild(GerarIS(imp.ISel));
    e.appendChild(GerarIBSCBS(imp.IBSCBS));
    return e;
}

// ---------------------------------------------------------- subgroups

TNFeXmlWriter::Nos TNFeXmlWriter::GerarDI(int i)
{
    // One DI per import declaration, with its additions nested inside. The transport, intermediary
    // and third-party fields exist only from layout 3.00 on.
    const double v = Versao();
    Nos nos;
    const TDICollection &lista = NFe->Det[i].Prod.DI;
    for (int j = 0; j < lista.Count(); ++j) {
        const TDICollectionItem &di = lista[j];
        xml::Element e = CriarElemento(QStringLiteral("DI"));
        Tag(e, T::tcStr, "I19", "nDI", 1, 15, 1, di.nDi, "Numero do Documento de Importação DI/DSI/DA");
        Tag(e, T::tcDat, "I20", "dDI", 10, 10, 1, di.dDi, "Data de registro da DI/DSI/DA");
        Tag(e, T::tcStr, "I21", "xLocDesemb", 1, 60, 1, di.xLocDesemb, "Local de Desembaraço");
        Tag(e, T::tcStr, "I22", "UFDesemb", 2, 2, 1, di.UFDesemb, "Sigla da UF onde ocorreu o Desembaraço Aduaneiro");
        // The clearance state is a required field, so it is validated without first asking whether
        // it was filled.
        if (!ValidarUF(di.UFDesemb))
            AdicionarAlerta("I22", "UFDesemb", "Sigla da UF onde ocorreu o Desembaraço Aduaneiro", kInvalido);
        Tag(e, T::tcDat, "I23", "dDesemb", 10, 10, 1, di.dDesemb, "Data do Desembaraço Aduaneiro");
        if (v >= 3.00) {
            Tag(e, T::tcStr, "I23a", "tpViaTransp", 2, 2, 1, TipoViaTranspToStr(di.tpViaTransp),
                "Via de Transporte Internacional");
            // The AFRMM amount becomes required when the goods came by sea. For the other
            // transport routes it stays optional.
            Tag(e, T::tcDe2, "I23b", "vAFRMM", 0, 15, di.tpViaTransp == TnfeTipoViaTransp::tvMaritima ? 1 : 0,
                di.vAFRMM, "Valor da AFRMM");
            Tag(e, T::tcStr, "I23c", "tpIntermedio", 1, 1, 1, TipoIntermedioToStr(di.tpIntermedio), "Forma de Importação");
            e.appendChild(AdicionarTagCNPJCPF("I23d", "I23d1", di.CNPJ, false, true));
            Tag(e, T::tcStr, "I23e", "UFTerceiro", 2, 2, 0, di.UFTerceiro, "Sigla da UF");
            // The third party's state is optional, unlike UFDesemb, so an empty one must not raise
            // the alert.
            if (!di.UFTerceiro.isEmpty() && !ValidarUF(di.UFTerceiro))
                AdicionarAlerta("I23e", "UFTerceiro", "Sigla da UF", kInvalido);
        }
        Tag(e, T::tcStr, "I24", "cExportador", 1, 60, 1, di.cExportador, "Código do exportador");
        // The additions are found again through both indexes, item i and declaration j. They come
        // last in the DI.
        for (const xml::Element &a : GerarAdi(i, j))
            e.appendChild(a);
        nos << e;
    }
    if (lista.Count() > 100)
        AlertaLimite("I18", "DI", "Numero do item", 100);
    return nos;
}

// Builds the additions of one declaration; both indexes must be valid, as they are not checked
// here. The addition number is optional, while the sequence number inside it is required.
TNFeXmlWriter::Nos TNFeXmlWriter::GerarAdi(int i, int iDI)
{
    Nos nos;
    const TAdiCollection &lista = NFe->Det[i].Prod.DI[iDI].adi;
    for (const TAdiCollectionItem &a : lista) {
        xml::Element e = CriarElemento(QStringLiteral("adi"));
        Tag(e, T::tcInt, "I26", "nAdicao", 1, 3, 0, a.nAdicao, "Numero da Adição");
        Tag(e, T::tcInt, "I27", "nSeqAdic", 1, 3, 1, a.nSeqAdi, "Numero seqüencial do item dentro da adição");
        Tag(e, T::tcStr, "I28", "cFabricante", 1, 60, 1, a.cFabricante, "Fabricante");
        Tag(e, T::tcDe2, "I29", "vDescDI", 0, 15, 0, a.vDescDI, "Valor do desconto do item da DI – adição");
        Tag(e, T::tcStr, "I29a", "nDraw", 9, 20, 0, a.nDraw, "Número do Drawback");
        // A drawback number is checked only when something other than spaces was given.
        // GerarDetExport applies the same rule.
        if (!a.nDraw.trimmed().isEmpty() && !ValidarNDraw(a.nDraw))
            AdicionarAlerta("I29a", "nDraw", "Número do Drawback", kInvalido);
        nos << e;
    }
    if (lista.Count() > 999)
        AlertaLimite("I25", "adi", "Numero do item", 999);
    return nos;
}

TNFeXmlWriter::Nos TNFeXmlWriter::GerarNVE(int i)
{
    Nos nos;
    const TNVECollection &lista = NFe->Det[i].Prod.NVE;
    const QString d = QStringLiteral("Nomenclatura de Valor Aduaneiro e Estatística");
    for (const TNVECollectionItem &n : lista) {
        // AdicionarTag returns a loose element, where Tag writes into a given parent. It is used
        // here because the NVE entries have no group of their own and GerarProd appends them.
        nos << AdicionarTag(T::tcStr, "I05a", "NVE", 6, 6, 0, n.NVE, d);
        if (!ValidarNVE(n.NVE))
            AdicionarAlerta("I05a", "NVE", d, kInvalido);
    }
    if (lista.Count() > 8)
        AlertaLimite("I05a", "NVE", "Numero do item", 8);
    return nos;
}

// Writes one detExport per entry. The drawback number stands directly in the group, while the
// indirect-export data goes into a nested exportInd that appears only when needed.
TNFeXmlWriter::Nos TNFeXmlWriter::GerarDetExport(int i)
{
    Nos nos;
    const TdetExportCollection &lista = NFe->Det[i].Prod.detExport;
    for (const TdetExportCollectionItem &x : lista) {
        xml::Element e = CriarElemento(QStringLiteral("detExport"));
        Tag(e, T::tcStr, "I51", "nDraw", 9, 20, 0, x.nDraw, "Número do Drawback");
        if (!x.nDraw.trimmed().isEmpty() && !ValidarNDraw(x.nDraw))
            AdicionarAlerta("I51", "nDraw", "Número do Drawback", kInvalido);
        // Either the export registration or the access key opens exportInd, and from then on both
        // are required and validated along with the quantity. A quantity on its own does not open
        // it.
        if (!x.nRE.isEmpty() || !x.chNFe.isEmpty()) {
            xml::Element ind = CriarElemento(QStringLiteral("exportInd"));
            Tag(ind, T::tcStr, "I53", "nRE", 12, 12, 1, x.nRE, "Número do Registro de Exportação");
            if (!ValidarNRE(x.nRE))
                AdicionarAlerta("I53", "nRE", "Número do Registro de Exportação", kInvalido);
            // Only the digits are written, so a key typed in blocks with spaces still comes out as
            // 44 characters.
            Tag(ind, T::tcEsp, "I54", "chNFe", 44, 44, 1, SomenteDigitos(x.chNFe), "Chave de acesso das NF-e referenciadas");
            if (!ValidarChave(x.chNFe))
                AdicionarAlerta("I54", "chNFe", "Chave de acesso das NF-e referenciadas", kInvalido);
            Tag(ind, T::tcDe4, "I55", "qExport", 0, 15, 1, x.qExport, "Qtde Exportada");
            e.appendChild(ind);
        }
        nos << e;
    }
    if (lista.Count() > 500)
        AlertaLimite("I50", "detExport", "Numero do item", 500);
    return nos;
}

// Lot tracking, called by GerarProd from layout 4.00 on. Lot quantities have three decimals,
// unlike the four used for qCom and qTrib.
TNFeXmlWriter::Nos TNFeXmlWriter::GerarRastro(int i)
{
    Nos nos;
    const TRastroCollection &lista = NFe->Det[i].Prod.rastro;
    for (const TRastroCollectionItem &r : lista) {
        xml::Element e = CriarElemento(QStringLiteral("rastro"));
        Tag(e, T::tcStr, "I81", "nLote", 1, 20, 1, r.nLote, "Número do Lote do medicamento");
        Tag(e, T::tcDe3, "I82", "qLote", 0, 11, 1, r.qLote, "Quantidade de produto no Lote do medicamento");
        Tag(e, T::tcDat, "I83", "dFab", 10, 10, 1, r.dFab, "Data de fabricação");
        Tag(e, T::tcDat, "I84", "dVal", 10, 10, 1, r.dVal, "Data de validade");
        Tag(e, T::tcStr, "I85", "cAgreg", 1, 20, 0, r.cAgreg, "Código de Agregação");
        nos << e;
    }
    if (lista.Count() > 500)
        AlertaLimite("I80", "rastro", "Numero do item", 500);
    return nos;
}

xml::Element TNFeXmlWriter::GerarVeicProd(int i)
{
    const TveicProd &vp = NFe->Det[i].Prod.veicProd;
    // The chassis number is the switch for the group. When it is blank, the other vehicle fields
    // are ignored whatever they hold.
    if (vp.chassi.trimmed().isEmpty())
        return {};
    const double v = Versao();
    xml::Element e = CriarElemento(QStringLiteral("veicProd"));
    Tag(e, T::tcStr, "J02", "tpOp", 1, 1, 1, tpOPToStr(vp.tpOP), "Tipo da operação");
    Tag(e, T::tcStr, "J03", "chassi", 17, 17, 1, vp.chassi, "Número do chassi");
    Tag(e, T::tcStr, "J04", "cCor", 1, 4, 1, vp.cCor, "Cor do Veículo");
    Tag(e, T::tcStr, "J05", "xCor", 1, 40, 1, vp.xCor, "Descrição da Cor");
    Tag(e, T::tcStr, "J06", "pot", 1, 4, 1, vp.pot, "Potência Motor");
    // Same field and same position, but the element name depends on the layout: CM3 before 2.00
    // and cilin from 2.00 on. The traction capacity below changes from CMKG to CMT in the same
    // way.
    Tag(e, T::tcStr, "J07", v >= 2.00 ? "cilin" : "CM3", 4, 4, 1, vp.Cilin, "Cilindradas");
    Tag(e, T::tcStr, "J08", "pesoL", 0, 9, 1, vp.pesoL, "Peso Líquido (em kg)");
    Tag(e, T::tcStr, "J09", "pesoB", 0, 9, 1, vp.pesoB, "Peso Bruto (em kg)");
    Tag(e, T::tcStr, "J10", "nSerie", 0, 9, 1, vp.nSerie, "Número de série");
    Tag(e, T::tcStr, "J11", "tpComb", 1, 2, 1, vp.tpComb, "Tipo de combustível");
    Tag(e, T::tcStr, "J12", "nMotor", 0, 21, 1, vp.nMotor, "Número de Motor");
    Tag(e, T::tcStr, "J13", v >= 2.00 ? "CMT" : "CMKG", 9, 9, 1, vp.CMT, "Capacidade Máxima de Tração");
    Tag(e, T::tcStr, "J14", "dist", 0, 4, 1, vp.dist, "Distância entre os eixos");
    Tag(e, T::tcInt, "J16", "anoMod", 0, 4, 1, vp.anoMod, "Ano do Modelo de Fabricação");
    Tag(e, T::tcInt, "J17", "anoFab", 0, 4, 1, vp.anoFab, "Ano de Fabricação");
    Tag(e, T::tcStr, "J18", "tpPint", 0, 1, 1, vp.tpPint, "Tipo de Pintura");
    Tag(e, T::tcInt, "J19", "tpVeic", 0, 2, 1, vp.tpVeic, "Tipo de Veículo");
    Tag(e, T::tcInt, "J20", "espVeic", 0, 1, 1, vp.espVeic, "Espécie de veículo");
    Tag(e, T::tcStr, "J21", "VIN", 0, 1, 1, vp.VIN, "Condição do VIN");
    Tag(e, T::tcStr, "J22", "condVeic", 0, 1, 1, condVeicToStr(vp.condVeic), "Condições do Veículo");
    Tag(e, T::tcStr, "J23", "cMod", 0, 6, 1, vp.cMod, "Modelo do Veículo");
    // Colour code, seating and restriction were added to the end of the group in layout 2.00, so
    // older layouts stop at cMod.
    if (v >= 2.00) {
        Tag(e, T::tcStr, "J24", "cCorDENATRAN", 0, 2, 1, vp.cCorDENATRAN, "Código da Cor DENATRAN");
        Tag(e, T::tcInt, "J25", "lota", 1, 3, 1, vp.lota, "Indicador de lotação");
        Tag(e, T::tcInt, "J26", "tpRest", 1, 1, 1, vp.tpRest, "Restrição");
    }
    return e;
}

// Medicine data in two shapes. Layout 4.00 identifies the product by its ANVISA code; older ones
// describe the lot here. The maximum consumer price closes both.
TNFeXmlWriter::Nos TNFeXmlWriter::GerarMed(int i)
{
    const double v = Versao();
    Nos nos;
    const TMedCollection &lista = NFe->Det[i].Prod.med;
    for (const TMedCollectionItem &m : lista) {
        xml::Element e = CriarElemento(QStringLiteral("med"));
        if (v >= 4.00) {
            Tag(e, T::tcStr, "K01a", "cProdANVISA", 6, 13, 1, m.cProdANVISA, "Código de Produto da ANVISA");
            Tag(e, T::tcStr, "K01b", "xMotivoIsencao", 1, 255, 0, m.xMotivoIsencao, "Código de Produto da ANVISA");
        } else {
            Tag(e, T::tcStr, "K02", "nLote", 1, 20, 1, m.nLote, "Número do Lote do medicamento");
            Tag(e, T::tcDe3, "K03", "qLote", 0, 11, 1, m.qLote, "Quantidade de produto no Lote do medicamento");
            Tag(e, T::tcDat, "K04", "dFab", 10, 10, 1, m.dFab, "Data de fabricação");
            Tag(e, T::tcDat, "K05", "dVal", 10, 10, 1, m.dVal, "Data de validade");
        }
        Tag(e, T::tcDe2, "K06", "vPMC", 0, 15, 1, m.vPMC, "Preço Máximo ao Consumidor");
        nos << e;
    }
    // The limit follows the layout: two entries in a 4.00 note raise the alert, while in an older
    // one up to 500 pass. The entries are written in either case.
    const int limite = v >= 4.00 ? 1 : 500;
    if (lista.Count() > limite)
        AlertaLimite("K01", "med", "Numero do item", limite);
    return nos;
}

// Firearm entries have the same shape in every layout, and all four fields are required.
TNFeXmlWriter::Nos TNFeXmlWriter::GerarArma(int i)
{
    Nos nos;
    const TArmaCollection &lista = NFe->Det[i].Prod.arma;
    for (const TArmaCollectionItem &a : lista) {
        xml::Element e = CriarElemento(QStringLiteral("arma"));
        Tag(e, T::tcStr, "L02", "tpArma", 1, 1, 1, tpArmaToStr(a.tpArma), "Indicador do tipo de arma de fogo");
        Tag(e, T::tcStr, "L03", "nSerie", 1, 15, 1, a.nSerie, "Número de série");
        Tag(e, T::tcStr, "L04", "nCano", 1, 15, 1, a.nCano, "Numero de série do cano");
        Tag(e, T::tcStr, "L05", "descr", 1, 256, 1, a.descr, "Descrição completa");
        nos << e;
    }
    if (lista.Count() > 500)
        AlertaLimite("L01", "arma", "Numero do item", 500);
    return nos;
}

// Fuel group. Layout 4.00 decides the product details at the top, while the form of the tax part
// at the bottom depends on layout 2.00 and on which amounts are filled.
xml::Element TNFeXmlWriter::GerarComb(int i)
{
    const TComb &c = NFe->Det[i].Prod.comb;
    // A positive ANP product code is what makes the item a fuel. Without it the whole group is
    // dropped, including CIDE and the origin entries.
    if (c.cProdANP <= 0)
        return {};
    const double v = Versao();
    xml::Element e = CriarElemento(QStringLiteral("comb"));
    Tag(e, T::tcInt, "L102", "cProdANP", 9, 9, 1, c.cProdANP, "Código do produto ANP");
    if (v >= 4.00) {
        Tag(e, T::tcStr, "LA03", "descANP", 2, 95, 1, c.descANP, "Descrição do produto conforme ANP");
        // The GLP percentages and the starting value belong to this one product code. For other
        // products they are not written even if filled.
        if (c.cProdANP == 210203001) {
            // The limit is 7 characters. 33.3333 fits with four decimals, but 100 would become
            // 100.0000, which has 8, so exactly 100 is written with two decimals as 100.00.
            auto percentual = [&](const char *id, const char *tag, Currency valor, const char *desc) {
                if (valor == Currency::fromInt(100))
                    Tag(e, T::tcDe2, id, tag, 1, 7, 0, valor, desc);
                else
                    Tag(e, T::tcDe4, id, tag, 1, 7, 1, valor, desc);
            };
            percentual("LA03a", "pGLP", c.pGLP, "Percentual do GLP derivado do petróleo no produto GLP");
            percentual("LA03b", "pGNn", c.pGNn, "Percentual de Gás Natural Nacional – GLGNn para o produto GLP");
            percentual("LA03c", "pGNi", c.pGNi, "Percentual de Gás Natural Importado – GLGNi para o produto GLP");
            Tag(e, T::tcDe2, "LA03d", "vPart", 1, 15, 0, c.vPart, "Valor de partida");
        }
    } else {
        Tag(e, T::tcDe4, "L102a", "pMixGN", 0, 6, 0, c.pMixGN, "Percentual de Gás Natural");
    }
    if (!c.CODIF.trimmed().isEmpty())
        Tag(e, T::tcEsp, "L103", "CODIF", 0, 21, 1, c.CODIF, "Código de autorização / registro do CODIF");
    // Tests for non-zero rather than positive, so a negative quantity would also be written.
    if (!c.qTemp.isZero())
        Tag(e, T::tcDe4, "L104", "qTemp", 1, 16, 1, c.qTemp, "Quantidade de combustível faturada à temperatura ambiente.");
    // The old form needs both a layout below 2.00 and at least one positive ICMS amount. A 1.10
    // note with all eight amounts at zero takes the newer branch.
    const bool antigo = v < 2.00
        && (Pos(c.ICMS.vBCICMS) || Pos(c.ICMS.vICMS) || Pos(c.ICMS.vBCICMSST) || Pos(c.ICMS.vICMSST)
            || Pos(c.ICMSInter.vBCICMSSTDest) || Pos(c.ICMSInter.vICMSSTDest) || Pos(c.ICMSCons.vBCICMSSTCons)
            || Pos(c.ICMSCons.vICMSSTCons));
    if (antigo) {
        // In the old form the consumption state is written inside ICMSCons, so it does not appear
        // directly under comb as it does in the other branch.
        e.appendChild(GerarCIDE(i));
        e.appendChild(GerarICMSComb(i));
        e.appendChild(GerarICMSInter(i));
        e.appendChild(GerarICMSCons(i));
    } else {
        Tag(e, T::tcStr, "L120", "UFCons", 2, 2, 1, c.UFcons, "Sigla da UF de consumo");
        if (!ValidarUF(c.UFcons))
            AdicionarAlerta("L120", "UFcons", "Sigla da UF de consumo", kInvalido);
        e.appendChild(GerarCIDE(i));
        // The pump data needs a nozzle number above zero. GerarEncerrante itself does not test for
        // this and would write the group regardless.
        if (c.encerrante.nBico > 0)
            e.appendChild(GerarEncerrante(i));
        Tag(e, T::tcDe4, "LA17", "pBio", 1, 7, 0, c.pBio, "Percentual do índice de mistura do Biodiesel");
        for (const xml::Element &o : GerarOrigComb(i))
            e.appendChild(o);
    }
    return e;
}

xml::Element TNFeXmlWriter::GerarCIDE(int i)
{
    const TCIDE &c = NFe->Det[i].Prod.comb.CIDE;
    // One positive value is enough to open the group, and then all three are written. An amount of
    // CIDE without base or rate therefore shows zeros beside it.
    if (!(Pos(c.qBCProd) || Pos(c.vAliqProd) || Pos(c.vCIDE)))
        return {};
    xml::Element e = CriarElemento(QStringLiteral("CIDE"));
    Tag(e, T::tcDe4, "L106", "qBCProd", 1, 16, 1, c.qBCProd, "BC da CIDE");
    Tag(e, T::tcDe4, "L107", "vAliqProd", 1, 15, 1, c.vAliqProd, "Valor da alíquota (em reais)");
    Tag(e, T::tcDe2, "L108", "vCIDE", 1, 15, 1, c.vCIDE, "Valor da CIDE");
    return e;
}

xml::Element TNFeXmlWriter::GerarEncerrante(int i)
{
    const Tencerrante &c = NFe->Det[i].Prod.comb.encerrante;
    xml::Element e = CriarElemento(QStringLiteral("encerrante"));
    Tag(e, T::tcInt, "LA12", "nBico", 1, 3, 1, c.nBico, "Número de identificação do bico");
    Tag(e, T::tcInt, "LA13", "nBomba", 1, 3, 0, c.nBomba, "Número de identificação da bomba");
    Tag(e, T::tcInt, "LA14", "nTanque", 1, 3, 1, c.nTanque, "Número de identificação do tanque");
    Tag(e, T::tcDe3, "LA15", "vEncIni", 1, 15, 1, c.vEncIni, "Valor do Encerrante no início do abastecimento");
    Tag(e, T::tcDe3, "LA16", "vEncFin", 1, 15, 1, c.vEncFin, "Valor do Encerrante no final do abastecimento");
    return e;
}

// Has no test of its own and always returns a group. GerarComb calls it only in the old form,
// where at least one of the ICMS amounts is positive.
xml::Element TNFeXmlWriter::GerarICMSComb(int i)
{
    const TICMSComb &c = NFe->Det[i].Prod.comb.ICMS;
    xml::Element e = CriarElemento(QStringLiteral("ICMSComb"));
    Tag(e, T::tcDe2, "L110", "vBCICMS", 1, 15, 1, c.vBCICMS, "BC do ICMS");
    Tag(e, T::tcDe2, "L111", "vICMS", 1, 15, 1, c.vICMS, "Valor do ICMS");
    Tag(e, T::tcDe2, "L112", "vBCICMSST", 1, 15, 1, c.vBCICMSST, "BC do ICMS ST retido");
    Tag(e, T::tcDe2, "L113", "vICMSST", 1, 15, 1, c.vICMSST, "Valor do ICMS Substituição Tributaria");
    return e;
}

xml::Element TNFeXmlWriter::GerarICMSInter(int i)
{
    const TICMSInter &c = NFe->Det[i].Prod.comb.ICMSInter;
    // The destination-state group is optional even in the old form: GerarComb may have chosen that
    // form because of amounts in ICMS or ICMSCons.
    if (!(Pos(c.vBCICMSSTDest) || Pos(c.vICMSSTDest)))
        return {};
    xml::Element e = CriarElemento(QStringLiteral("ICMSInter"));
    Tag(e, T::tcDe2, "L115", "vBCICMSSTDest", 1, 15, 1, c.vBCICMSSTDest, "BC do ICMS ST da UF de destino");
    Tag(e, T::tcDe2, "L116", "vICMSSTDest", 1, 15, 1, c.vICMSSTDest,
        "Valor do ICMS Substituição Tributaria da UF de Destino");
    return e;
}

xml::Element TNFeXmlWriter::GerarICMSCons(int i)
{
    const TICMSCons &c = NFe->Det[i].Prod.comb.ICMSCons;
    // Here a filled consumption state is enough to open the group, even with both amounts at zero.
    if (!(Pos(c.vBCICMSSTCons) || Pos(c.vICMSSTCons) || !c.UFcons.trimmed().isEmpty()))
        return {};
    xml::Element e = CriarElemento(QStringLiteral("ICMSCons"));
    Tag(e, T::tcDe2, "L118", "vBCICMSSTCons", 1, 15, 1, c.vBCICMSSTCons, "Valor do ICMS ST da UF de consumo");
    Tag(e, T::tcDe2, "L119", "vICMSSTCons", 1, 15, 1, c.vICMSSTCons,
        "Valor do ICMS Substituição Tributaria da UF de Consumo");
    Tag(e, T::tcStr, "L120", "UFCons", 2, 2, 1, c.UFcons, "Sigla da UF de consumo");
    if (!ValidarUF(c.UFcons))
        AdicionarAlerta("L120", "UFcons", "Sigla da UF de consumo", kInvalido);
    return e;
}

// Origins of the fuel, one entry per source. The shares in pOrig are written as given; no check is
// made that they add up to 100.
TNFeXmlWriter::Nos TNFeXmlWriter::GerarOrigComb(int i)
{
    Nos nos;
    const TorigCombCollection &lista = NFe->Det[i].Prod.comb.origComb;
    for (const TorigCombCollectionItem &o : lista) {
        xml::Element e = CriarElemento(QStringLiteral("origComb"));
        Tag(e, T::tcStr, "LA19", "indImport", 1, 1, 1, indImportToStr(o.indImport));
        Tag(e, T::tcInt, "LA20", "cUFOrig", 2, 2, 1, o.cUFOrig);
        Tag(e, T::tcDe4, "LA21", "pOrig", 1, 7, 1, o.pOrig);
        nos << e;
    }
    if (lista.Count() > 30)
        AlertaLimite("LA18", "origComb", QString(), 30);
    return nos;
}
