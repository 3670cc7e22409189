// Item taxes other than ICMS: IPI, II, PIS, PIS-ST, COFINS, COFINS-ST and
// ISSQN, and the item observations.

#include "fiscal/document/NFeXmlWriter.h"

#include "fiscal/document/ChaveAcessoDFe.h"

using T = TVUZoTipoCampo;

namespace {

// Strictly positive test on the raw amount: zero and negative values both count as not informed.
bool Pos(Currency c) { return c.raw() > 0; }

// Decides which IPI child group is built: these four codes lead to IPITrib, and every other code
// leads to IPINT.
bool IPITributado(TnfeCstIpi cst)
{
    return cst == TnfeCstIpi::ipi00 || cst == TnfeCstIpi::ipi49 || cst == TnfeCstIpi::ipi50
        || cst == TnfeCstIpi::ipi99;
}

} // namespace

// Returns an empty element when the group does not apply, which is the case for any model other
// than 55. Otherwise the general fields come first and a single child, IPINT or IPITrib, closes
// the group.
xml::Element TNFeXmlWriter::GerarIPI(int i)
{
    if (NFe->Ide.modelo != 55)
        return {};
    // Taken by non-const reference because the default cEnq set further down is stored in the note
    // itself, not just in the XML.
    TIPI &ipi = NFe->Det[i].Imposto.IPI;
    const bool tributado = IPITributado(ipi.CST);
    if (!Opcoes().GerarTagIPIparaNaoTributado && !tributado)
        return {};
    // CST 00 with nothing else filled in is read as IPI not informed. A filled cEnq is enough to
    // keep the group, even with zero amounts. The test has to run before cEnq gets its default, or
    // it could never succeed.
    if (ipi.cEnq.isEmpty() && ipi.CST == TnfeCstIpi::ipi00 && ipi.vBC.isZero() && ipi.qUnid.isZero()
        && ipi.vUnid.isZero() && ipi.pIPI.isZero() && ipi.vIPI.isZero())
        return {};
    xml::Document &doc = Document();
    xml::Element e = doc.createElement(QStringLiteral("IPI"));
    if (Versao() < 4.00)
        Tag(e, T::tcStr, "O02", "clEnq", 1, 5, 0, ipi.clEnq, "Classe de enquadramento do IPI para Cigarros e Bebidas");
    Tag(e, T::tcStr, "O03", "CNPJProd", 14, 14, 0, ipi.CNPJProd, "CNPJ do produtor da mercadoria, quando diferente do emitente");
    Tag(e, T::tcStr, "O04", "cSelo", 1, 60, 0, ipi.cSelo, "Código do selo");
    Tag(e, T::tcInt, "O05", "qSelo", 1, 12, 0, ipi.qSelo, "Quantidade de selo de controle");
    if (ipi.cEnq.isEmpty())
        ipi.cEnq = QStringLiteral("999");
    Tag(e, T::tcStr, "O06", "cEnq", 3, 3, 1, ipi.cEnq, "Código de Enquadramento Legal do IPI");
    const QString descCST = QStringLiteral("Código da situação tributária ");
    // Untaxed codes carry the CST alone; any base, rate or amount held in the item is left out.
    if (!tributado) {
        xml::Element nt = doc.createElement(QStringLiteral("IPINT"));
        Tag(nt, T::tcStr, "O09", "CST", 2, 2, 1, CSTIPIToStr(ipi.CST), descCST);
        e.appendChild(nt);
        return e;
    }
    // Each sum asks whether either field of the pair is filled: vBC 100.00 with pIPI 0 still gives
    // 100.00, so the value form counts as informed.
    const bool porValor = Pos(ipi.pIPI + ipi.vBC);
    const bool porUnidade = Pos(ipi.vUnid + ipi.qUnid);
    // The conflict only raises an alert. The group is still built, and the per-unit pair wins
    // because it is tested first below, so vBC and pIPI are dropped.
    if (porValor && porUnidade)
        AdicionarAlerta("O07", "IPITrib", "IPI Tributável",
                        "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>");
    xml::Element t = doc.createElement(QStringLiteral("IPITrib"));
    Tag(t, T::tcStr, "O09", "CST", 2, 2, 1, CSTIPIToStr(ipi.CST), descCST);
    // With neither pair filled, the else branch is taken, so the value form is the default.
    if (porUnidade) {
        Tag(t, T::tcDe4, "O11", "qUnid", 1, 16, 1, ipi.qUnid,
            "Quantidade total na unidade padrão para tributação (somente para os produtos tributados por unidade)");
        Tag(t, T::tcDe4, "O12", "vUnid", 1, 15, 1, ipi.vUnid, "Valor por Unidade Tributável");
    } else {
        Tag(t, T::tcDe2, "O10", "vBC", 1, 15, 1, ipi.vBC, "Valor da BC do ICMS");
        // The size limit of the rate is 7 or 5 depending on FpUsar_tcDe4. The same choice is
        // repeated for the rates of PIS, COFINS, both ST groups and ISSQN, so a change here must
        // reach those too.
        Tag(t, FormatoValor4ou2, "O13", "pIPI", 1, FpUsar_tcDe4 ? 7 : 5, 1, ipi.pIPI, "Alíquota do IPI");
    }
    Tag(t, T::tcDe2, "O14", "vIPI", 1, 15, 1, ipi.vIPI, "Valor do Imposto sobre Produtos Industrializados");
    e.appendChild(t);
    return e;
}

xml::Element TNFeXmlWriter::GerarII(int i)
{
    const TII &ii = NFe->Det[i].Imposto.II;
    // A CFOP beginning with 3 is an entry from abroad, such as 3102. For those items the II group
    // is written even when all four amounts are zero; for others at least one amount must be
    // positive.
    const bool importacao = NFe->Det[i].Prod.CFOP.startsWith(QLatin1Char('3'));
    if (!Pos(ii.vBc) && !Pos(ii.vDespAdu) && !Pos(ii.vII) && !Pos(ii.vIOF) && !importacao)
        return {};
    xml::Element e = Document().createElement(QStringLiteral("II"));
    Tag(e, T::tcDe2, "P02", "vBC", 1, 15, 1, ii.vBc, "Valor da BC do ICMS");
    Tag(e, T::tcDe2, "P03", "vDespAdu", 1, 15, 1, ii.vDespAdu, "Valor das despesas aduaneiras");
    Tag(e, T::tcDe2, "P04", "vII", 1, 15, 1, ii.vII, "Valor do Imposto de Importação");
    Tag(e, T::tcDe2, "P04", "vIOF", 1, 15, 1, ii.vIOF, "Valor do Imposto sobre operações Financeiras");
    return e;
}

namespace {

// The PIS and COFINS groups differ only in names, IDs and texts.
struct Contribuicao {
    // Also the prefix of the child groups: "PIS" joined with "Aliq" gives PISAliq.
    const char *grupo;    // "PIS"
    const char *taxa;     // "pPIS"
    const char *valor;    // "vPIS"
    const char *descTaxa;
    const char *descValor;
    // idBC and idTaxa belong to the value form, idQtd and idAliq to the quantity form, and idValor
    // closes both.
    const char *idCST, *idBC, *idTaxa, *idQtd, *idAliq, *idValor;
    const char *idAlerta, *tagAlerta, *descAlerta, *msgAlerta;
};

// Initialised by position, and every field is a const char pointer, so swapped entries would still
// compile. The IDs follow the field order, not the numeric one: the amount, Q09, comes last, after
// Q10 and Q11.
const Contribuicao kPIS{"PIS", "pPIS", "vPIS", "Alíquota do PIS (em percentual)", "Valor do PIS",
                        "Q06", "Q07", "Q08", "Q10", "Q11", "Q09",
                        "Q05", "PISOutr", "Grupo PIS outras operações",
                        "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>"};
const Contribuicao kCOFINS{"COFINS", "pCOFINS", "vCOFINS", "Alíquota da COFINS (em percentual)", "Valor do COFINS",
                           "S06", "S07", "S08", "S09", "S10", "S11",
                           "S05", "COFINSOutr", "Grupo PIS outras operações",
                           "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>"};

} // namespace

// The CST selects one child group, Aliq, Qtde, NT or Outr, which always starts with the CST.
// Amounts decide the form only inside Outr.
xml::Element TNFeXmlWriter::GerarPIS(int i)
{
    const TPIS &p = NFe->Det[i].Imposto.PIS;
    // The ordinal allows range tests on the CST, which rely on pis04 to pis09 staying consecutive
    // and in order in the enum.
    const int cst = Ord(p.CST);
    const bool semValores = p.vBC.isZero() && p.pPIS.isZero() && p.vPIS.isZero() && p.qBCProd.isZero()
        && p.vAliqProd.isZero();
    // Wider than the NT child group: codes 49 and 99 are included here but are written as Outr
    // below. The flag serves only the omission test that follows.
    const bool cstNT = (cst >= Ord(TCSTPis::pis04) && cst <= Ord(TCSTPis::pis09)) || p.CST == TCSTPis::pis49
        || p.CST == TCSTPis::pis99;
    // Model 55 always gets the group. For another model, CST 01 with all amounts zero is omitted,
    // while CST 07 with all amounts zero is still written as PISNT.
    if (NFe->Ide.modelo != 55 && semValores && !cstNT)
        return {};
    const Contribuicao &k = kPIS;
    xml::Document &doc = Document();
    xml::Element e = doc.createElement(QLatin1String(k.grupo));
    const int maxP = FpUsar_tcDe4 ? 7 : 5;
    // The child is attached to the group before the caller adds its amounts, so this relies on the
    // returned element still referring to the attached node. Writing the CST here keeps it ahead
    // of the amounts.
    auto filho = [&](const char *sufixo) {
        xml::Element f = doc.createElement(QLatin1String(k.grupo) + QLatin1String(sufixo));
        Tag(f, T::tcStr, k.idCST, "CST", 2, 2, 1, CSTPisToStr(p.CST), "Código da situação tributária ");
        e.appendChild(f);
        return f;
    };
    auto porValor = [&](xml::Element &f) {
        Tag(f, T::tcDe2, k.idBC, "vBC", 1, 15, 1, p.vBC, "Valor da BC do ICMS");
        Tag(f, FormatoValor4ou2, k.idTaxa, k.taxa, 1, maxP, 1, p.pPIS, k.descTaxa);
        Tag(f, T::tcDe2, k.idValor, k.valor, 1, 15, 1, p.vPIS, k.descValor);
    };
    auto porQtde = [&](xml::Element &f) {
        Tag(f, T::tcDe4, k.idQtd, "qBCProd", 1, 16, 1, p.qBCProd, "BC da CIDE");
        Tag(f, T::tcDe4, k.idAliq, "vAliqProd", 1, 15, 1, p.vAliqProd, "Valor da alíquota (em reais)");
        Tag(f, T::tcDe2, k.idValor, k.valor, 1, 15, 1, p.vPIS, k.descValor);
    };
    if (p.CST == TCSTPis::pis01 || p.CST == TCSTPis::pis02) {
        xml::Element f = filho("Aliq");
        porValor(f);
    } else if (p.CST == TCSTPis::pis03) {
        // CST 03 is taxed by quantity: a base and rate alone would go out
        // as a group of zeros.
        if (!Pos(p.qBCProd + p.vAliqProd) && Pos(p.vBC + p.pPIS))
            AlertaItem(i, k.idQtd, QStringLiteral("PISQtde"),
                       QStringLiteral("CST 03 é tributado por quantidade: informe qBCProd e vAliqProd (vBC e pPIS não "
                                      "cabem no grupo)"));
        // The alert does not change the outcome: the quantity group is written whatever the
        // amounts are.
        xml::Element f = filho("Qtde");
        porQtde(f);
    } else if (cst >= Ord(TCSTPis::pis04) && cst <= Ord(TCSTPis::pis09)) {
        // The returned element is not needed, since the helper has already attached it and the CST
        // is its whole content.
        filho("NT");
    } else {
        // Reached by every code outside 01 to 09. If both forms are filled, an alert is raised and
        // quantity prevails; if neither is, the value form is written.
        const bool quantidade = Pos(p.vAliqProd + p.qBCProd);
        if (Pos(p.pPIS + p.vBC) && quantidade)
            AdicionarAlerta(k.idAlerta, k.tagAlerta, k.descAlerta, k.msgAlerta);
        xml::Element f = filho("Outr");
        if (quantidade)
            porQtde(f);
        else
            porValor(f);
    }
    return e;
}

// Follows the same steps as GerarPIS, on the COFINS types and the kCOFINS names. The logic is
// duplicated rather than shared, so a change to a rule in one normally has to be made in the
// other.
xml::Element TNFeXmlWriter::GerarCOFINS(int i)
{
    const TCOFINS &p = NFe->Det[i].Imposto.COFINS;
    const int cst = Ord(p.CST);
    const bool semValores = p.vBC.isZero() && p.pCOFINS.isZero() && p.vCOFINS.isZero() && p.qBCProd.isZero()
        && p.vAliqProd.isZero();
    // As in GerarPIS, 49 and 99 count here only to keep an all-zero group for models other than
    // 55; their child group is COFINSOutr.
    const bool cstNT = (cst >= Ord(TCSTCofins::cof04) && cst <= Ord(TCSTCofins::cof09))
        || p.CST == TCSTCofins::cof49 || p.CST == TCSTCofins::cof99;
    if (NFe->Ide.modelo != 55 && semValores && !cstNT)
        return {};
    const Contribuicao &k = kCOFINS;
    xml::Document &doc = Document();
    xml::Element e = doc.createElement(QLatin1String(k.grupo));
    const int maxP = FpUsar_tcDe4 ? 7 : 5;
    // Builds names such as COFINSAliq and attaches the child at once; amounts are added to it
    // afterwards.
    auto filho = [&](const char *sufixo) {
        xml::Element f = doc.createElement(QLatin1String(k.grupo) + QLatin1String(sufixo));
        Tag(f, T::tcStr, k.idCST, "CST", 2, 2, 1, CSTCofinsToStr(p.CST), "Código da situação tributária ");
        e.appendChild(f);
        return f;
    };
    auto porValor = [&](xml::Element &f) {
        Tag(f, T::tcDe2, k.idBC, "vBC", 1, 15, 1, p.vBC, "Valor da BC do ICMS");
        Tag(f, FormatoValor4ou2, k.idTaxa, k.taxa, 1, maxP, 1, p.pCOFINS, k.descTaxa);
        Tag(f, T::tcDe2, k.idValor, k.valor, 1, 15, 1, p.vCOFINS, k.descValor);
    };
    auto porQtde = [&](xml::Element &f) {
        Tag(f, T::tcDe4, k.idQtd, "qBCProd", 1, 16, 1, p.qBCProd, "BC da CIDE");
        Tag(f, T::tcDe4, k.idAliq, "vAliqProd", 1, 15, 1, p.vAliqProd, "Valor da alíquota (em reais)");
        Tag(f, T::tcDe2, k.idValor, k.valor, 1, 15, 1, p.vCOFINS, k.descValor);
    };
    if (p.CST == TCSTCofins::cof01 || p.CST == TCSTCofins::cof02) {
        xml::Element f = filho("Aliq");
        porValor(f);
    } else if (p.CST == TCSTCofins::cof03) {
        // CST 03 is taxed by quantity: a base and rate alone would go out
        // as a group of zeros.
        if (!Pos(p.qBCProd + p.vAliqProd) && Pos(p.vBC + p.pCOFINS))
            AlertaItem(i, k.idQtd, QStringLiteral("COFINSQtde"),
                       QStringLiteral("CST 03 é tributado por quantidade: informe qBCProd e vAliqProd (vBC e pCOFINS não "
                                      "cabem no grupo)"));
        xml::Element f = filho("Qtde");
        porQtde(f);
    } else if (cst >= Ord(TCSTCofins::cof04) && cst <= Ord(TCSTCofins::cof09)) {
        filho("NT");
    } else {
        // Quantity takes precedence here too: with vBC 100.00 and qBCProd 10 both filled, the
        // alert is raised and only qBCProd, vAliqProd and vCOFINS follow the CST.
        const bool quantidade = Pos(p.vAliqProd + p.qBCProd);
        if (Pos(p.pCOFINS + p.vBC) && quantidade)
            AdicionarAlerta(k.idAlerta, k.tagAlerta, k.descAlerta, k.msgAlerta);
        xml::Element f = filho("Outr");
        if (quantidade)
            porQtde(f);
        else
            porValor(f);
    }
    return e;
}

// Unlike GerarPIS, there is no CST and no check on the model: the filled amounts alone decide
// whether the group exists and which form it takes.
xml::Element TNFeXmlWriter::GerarPISST(int i)
{
    const TPISST &p = NFe->Det[i].Imposto.PISST;
    if (!Pos(p.vBc) && !Pos(p.pPis) && !Pos(p.qBCProd) && !Pos(p.vAliqProd) && !Pos(p.vPIS))
        return {};
    const bool valor = Pos(p.pPis + p.vBc);
    const bool quantidade = Pos(p.vAliqProd + p.qBCProd);
    // The text of the PIS conflict alert fits here because the ST group uses the same four tag
    // names.
    if (valor && quantidade)
        AdicionarAlerta("R01", "PISST", "Grupo PIS outras operações", kPIS.msgAlerta);
    // A positive vPIS on its own passes the first test but gives no base or rate to write, so the
    // group is left out.
    if (!valor && !quantidade)
        return {};
    xml::Element e = Document().createElement(QStringLiteral("PISST"));
    if (quantidade) {
        Tag(e, T::tcDe4, "R04", "qBCProd", 1, 16, 1, p.qBCProd, "BC da CIDE");
        Tag(e, T::tcDe4, "R05", "vAliqProd", 1, 15, 1, p.vAliqProd, "Valor da alíquota (em reais)");
    } else {
        Tag(e, T::tcDe2, "R02", "vBC", 1, 15, 1, p.vBc, "Valor da BC do ICMS");
        Tag(e, FormatoValor4ou2, "R03", "pPIS", 1, FpUsar_tcDe4 ? 7 : 5, 1, p.pPis, "Alíquota do PIS (em percentual)");
    }
    Tag(e, T::tcDe2, "R06", "vPIS", 1, 15, 1, p.vPIS, "Valor do PIS");
    // The indicator exists only from layout 4.00 on, and ispNenhum means it is not written.
    if (Versao() >= 4.00 && p.indSomaPISST != TIndSomaPISST::ispNenhum)
        Tag(e, T::tcStr, "R07", "indSomaPISST", 1, 1, 1, indSomaPISSTToStr(p.indSomaPISST),
            "Indica se o valor do PIS ST compõe o valor total da NF-e");
    return e;
}

// Same structure as GerarPISST: one form must be filled, quantity wins over value, and vCOFINS
// alone produces no group.
xml::Element TNFeXmlWriter::GerarCOFINSST(int i)
{
    const TCOFINSST &p = NFe->Det[i].Imposto.COFINSST;
    if (!Pos(p.vBC) && !Pos(p.pCOFINS) && !Pos(p.qBCProd) && !Pos(p.vAliqProd) && !Pos(p.vCOFINS))
        return {};
    const bool valor = Pos(p.pCOFINS + p.vBC);
    const bool quantidade = Pos(p.vAliqProd + p.qBCProd);
    if (valor && quantidade)
        AdicionarAlerta("T01", "COFINSST", "Grupo de COFINS Substituição Tributária", kCOFINS.msgAlerta);
    if (!valor && !quantidade)
        return {};
    xml::Element e = Document().createElement(QStringLiteral("COFINSST"));
    if (quantidade) {
        Tag(e, T::tcDe4, "T04", "qBCProd", 1, 16, 1, p.qBCProd, "BC da CIDE");
        Tag(e, T::tcDe4, "T05", "vAliqProd", 1, 15, 1, p.vAliqProd, "Valor da alíquota (em reais)");
    } else {
        Tag(e, T::tcDe2, "T02", "vBC", 1, 15, 1, p.vBC, "Valor da BC do ICMS");
        Tag(e, FormatoValor4ou2, "T03", "pCOFINS", 1, FpUsar_tcDe4 ? 7 : 5, 1, p.pCOFINS,
            "Alíquota da COFINS (em percentual)");
    }
    Tag(e, T::tcDe2, "T06", "vCOFINS", 1, 15, 1, p.vCOFINS, "Valor do COFINS");
    if (Versao() >= 4.00 && p.indSomaCOFINSST != TIndSomaCOFINSST::iscNenhum)
        Tag(e, T::tcStr, "T07", "indSomaCOFINSST", 1, 1, 1, indSomaCOFINSSTToStr(p.indSomaCOFINSST),
            "Indica se o valor da COFINS ST compõe o valor total da NF-e");
    return e;
}

// Any one of base, rate, amount, municipality or service code is enough to create the group. What
// follows the common fields depends on the layout version.
xml::Element TNFeXmlWriter::GerarISSQN(int i)
{
    const double v = Versao();
    const TISSQN &s = NFe->Det[i].Imposto.ISSQN;
    if (!Pos(s.vBC) && !Pos(s.vAliq) && !Pos(s.vISSQN) && s.cMunFG <= 0 && s.cListServ.isEmpty())
        return {};
    xml::Element e = Document().createElement(QStringLiteral("ISSQN"));
    Tag(e, T::tcDe2, "U02", "vBC", 1, 15, 1, s.vBC, "Valor da Base de Cálculo do ISSQN");
    Tag(e, FormatoValor4ou2, "U03", "vAliq", 1, FpUsar_tcDe4 ? 7 : 5, 1, s.vAliq, "Alíquota");
    Tag(e, T::tcDe2, "U04", "vISSQN", 1, 15, 1, s.vISSQN, "Valor do Imposto sobre Serviço de Qualquer Natureza");
    Tag(e, T::tcInt, "U05", "cMunFG", 7, 7, 1, s.cMunFG, "Código do Município FG");
    // An invalid municipality raises an alert, but the tag has already been written and the group
    // continues.
    if (!ValidarCodigoMunicipio(s.cMunFG))
        AdicionarAlerta("U05", "cMunFG", "Código do Município FG", "Conteúdo inválido");
    QString codigo;
    // Before 3.10 the service code is 3 or 4 characters long and is checked as it stands. From
    // 3.10 on it has 5.
    if (v < 3.10) {
        Tag(e, T::tcStr, "U06", "cListServ", 3, 4, 1, s.cListServ, "Lista Prestação de Serviços");
        codigo = s.cListServ;
    } else {
        Tag(e, T::tcStr, "U06", "cListServ", 5, 5, 1, s.cListServ, "Lista Prestação de Serviços");
        // Drops the separator at the third position for the list check: "14.01" becomes "1401".
        // The tag above keeps the code as given.
        codigo = s.cListServ.mid(0, 2) + s.cListServ.mid(3, 2);
    }
    // An empty code is not checked against the list.
    if (Opcoes().ValidarListaServicos && !s.cListServ.isEmpty()) {
        bool ok = false;
        const int n = codigo.toInt(&ok);
        // Converting to a number drops leading zeros, so "0107" is looked up as 107. Text that is
        // not a number is looked up as 0.
        if (!ValidarCodigoListaServico(ok ? n : 0))
            AdicionarAlerta("U06", "cListServ", "Lista Prestação de Serviços", "Conteúdo inválido");
    }
    // Applies to 2.00 up to, but not including, 3.00. A 3.00 document gets neither this tag nor
    // the fields below.
    if (v >= 2.00 && v < 3.00)
        Tag(e, T::tcStr, "U07", "cSitTrib", 1, 1, 1, ISSQNcSitTribToStr(s.cSitTrib), "Código de Tributação do ISSQN");
    // Deductions, discounts, retention and the ISS indicators belong to layout 3.10 and later.
    if (v < 3.10)
        return e;
    Tag(e, T::tcDe2, "U07", "vDeducao", 1, 15, 0, s.vDeducao, "Valor da Dedução");
    Tag(e, T::tcDe2, "U08", "vOutro", 1, 15, 0, s.vOutro, "Valor Outras Deduções");
    Tag(e, T::tcDe2, "U09", "vDescIncond", 1, 15, 0, s.vDescIncond, "Valor Desconto Incondicionado");
    Tag(e, T::tcDe2, "U10", "vDescCond", 1, 15, 0, s.vDescCond, "Valor Desconto Condicionado");
    Tag(e, T::tcDe2, "U12", "vISSRet", 1, 15, 0, s.vISSRet, "Valor Retenção ISS");
    Tag(e, T::tcStr, "U13", "indISS", 1, 1, 1, indISSToStr(s.indISS), "Indicador da Exigibilidade do ISS");
    Tag(e, T::tcStr, "U14", "cServico", 1, 20, 0, s.cServico, "Código do Serviço");
    Tag(e, T::tcInt, "U15", "cMun", 1, 7, 0, s.cMun, "Código IBGE do município");
    Tag(e, T::tcInt, "U16", "cPais", 1, 4, 0, s.cPais, "Código do País");
    Tag(e, T::tcStr, "U17", "nProcesso", 1, 30, 0, s.nProcesso, "Número do Processo");
    Tag(e, T::tcStr, "U18", "indIncentivo", 1, 1, 1, indIncentivoToStr(s.indIncentivo), "Indicador de Incentivo Fiscal");
    return e;
}

// The texts alone decide whether the group exists: an item with xCampo filled but both xTexto
// empty yields an empty element.
xml::Element TNFeXmlWriter::GerarObsItem(int i)
{
    const TDetCollectionItem &d = NFe->Det[i];
    if (d.obsCont.xTexto.isEmpty() && d.obsFisco.xTexto.isEmpty())
        return {};
    xml::Document &doc = Document();
    xml::Element e = doc.createElement(QStringLiteral("obsItem"));
    // Builds one observation and attaches it to the group. The two IDs let alerts on the field
    // name and on the text point to the right group.
    auto obs = [&](const TobsItem &o, const char *nome, const char *idCampo, const char *idTexto) {
        xml::Element x = doc.createElement(QLatin1String(nome));
        x.setAttribute(QStringLiteral("xCampo"), o.xCampo);
        // Length and emptiness are judged without surrounding spaces, so a name made only of
        // spaces counts as missing. The attribute keeps the text as given.
        const QString campo = o.xCampo.trimmed();
        // 20 characters pass and 21 raise the alert; the observation is written in either case.
        if (campo.size() > 20)
            AdicionarAlerta(idCampo, "xCampo", "Identificação do Campo", "Tamanho maior que o máximo permitido");
        if (campo.isEmpty())
            AdicionarAlerta(idCampo, "xCampo", "Identificação do Campo", "Nenhum valor informado");
        Tag(x, T::tcStr, idTexto, "xTexto", 1, 60, 1, o.xTexto, "Conteúdo do Campo");
        e.appendChild(x);
    };
    // Each observation depends on its own text, so one may appear without the other; when both are
    // present, obsCont comes first.
    if (!d.obsCont.xTexto.isEmpty())
        obs(d.obsCont, "obsCont", "VA03", "VA04");
    if (!d.obsFisco.xTexto.isEmpty())
        obs(d.obsFisco, "obsFisco", "VA06", "VA07");
    return e;
}
