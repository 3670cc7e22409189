// Tax-reform groups: IS and IBSCBS of each item, DFeReferenciado, ISTot and
// IBSCBSTot.

#include "fiscal/document/NFeXmlWriter.h"

#include "fiscal/document/ChaveAcessoDFe.h"

using T = TVUZoTipoCampo;

// Both the type of public body and the type of operation must be set; one alone does not make a
// government purchase. The answer adds gTribCompraGov to the item and forces gRed into each of the
// three rate groups.
bool TNFeXmlWriter::CompraGovernamental() const
{
    const TgCompraGov &g = NFe->Ide.gCompraGov;
    return g.tpEnteGov != TtpEnteGov::tcgNenhum && g.tpOperGov != TtpOperGov::togNenhum;
}

QString TNFeXmlWriter::Competencia(TDateTime data) const
{
    // An unset month would read "1899-12"; it is left empty so that the
    // missing value shows as an alert instead of a wrong period.
    if (data == 0)
        return {};
    // Capital MM is the month in Qt formats, lower-case mm would be minutes. 15 March 2026 gives
    // "2026-03", which fills the fixed length of 7 that both callers ask for.
    return ToQDate(data).toString(QStringLiteral("yyyy-MM"));
}

// Writes the IS group of one item. The situation code decides whether there is a group at all;
// without it, amounts that happen to be filled are ignored and the empty result is appended by
// GerarImposto.
xml::Element TNFeXmlWriter::GerarIS(const TgIS &is)
{
    if (is.CSTIS == TCSTIS::cstisNenhum)
        return {};
    xml::Element e = CriarElemento(QStringLiteral("IS"));
    Tag(e, T::tcStr, "UB02", "CSTIS", 3, 3, 1, CSTISToStr(is.CSTIS), "Código da Situação Tributária do IS");
    Tag(e, T::tcStr, "UB03", "cClassTribIS", 6, 6, 1, is.cClassTribIS, "Código de Classificação Tributária do IS");
    // The base, rate and value go together; a group without them is the
    // code alone.
    const bool unidade = !is.uTrib.isEmpty() || is.qTrib > 0;
    // Any one of these values opens the whole block, and then base, rate and amount are all
    // written. With only qTrib at 10, for example, vBCIS, pIS and vIS go out as zero next to it.
    if (is.vBCIS > 0 || is.pIS > 0 || is.pISEspec > 0 || is.vIS > 0 || unidade) {
        Tag(e, T::tcDe2, "UB05", "vBCIS", 1, 15, 1, is.vBCIS, "Valor da Base de Cálculo do IS");
        Tag(e, T::tcDe4, "UB06", "pIS", 1, 8, 1, is.pIS, "Alíquota do IS");
        // The rate per unit is an addition to the percentage rate, not a replacement: pIS is
        // written in both cases.
        if (is.pISEspec > 0)
            Tag(e, T::tcDe4, "UB07", "pISEspec", 1, 8, 0, is.pISEspec, "Alíquota específica por unidade de medida");
        // Unit and quantity travel together. Filling either one writes both as required.
        if (unidade) {
            Tag(e, T::tcStr, "UB09", "uTrib", 1, 6, 1, is.uTrib, "Unidade de medida tributável");
            Tag(e, T::tcDe4, "UB10", "qTrib", 1, 16, 1, is.qTrib, "Quantidade tributável");
        }
        Tag(e, T::tcDe2, "UB11", "vIS", 1, 15, 1, is.vIS, "Valor do IS");
    }
    return e;
}

// Writes the stored IS total; nothing is added up here, so Total.ISTot must have been filled
// beforehand.
xml::Element TNFeXmlWriter::GerarISTot()
{
    bool algumIS = false;
    // Looks at the situation codes and not at the amounts. A note whose only IS item has a value
    // of zero still gets the group, with vIS at zero.
    for (const TDetCollectionItem &d : NFe->Det)
        algumIS = algumIS || d.Imposto.ISel.CSTIS != TCSTIS::cstisNenhum;
    // A positive total also suffices when no item has a code. The group is dropped only when both
    // signs are missing.
    if (!algumIS && NFe->Total.ISTot.vIS <= 0)
        return {};
    xml::Element e = CriarElemento(QStringLiteral("ISTot"));
    Tag(e, T::tcDe2, "W34a", "vIS", 1, 15, 1, NFe->Total.ISTot.vIS, "Valor total do IS");
    return e;
}

// Writes the IBS/CBS group of one item: the codes first, then at most one main group chosen by the
// CST, then the credit reversal and at most one presumed-credit group. Both the CST and the
// classification are needed, and a missing one drops everything.
xml::Element TNFeXmlWriter::GerarIBSCBS(const TIBSCBS &IBSCBS)
{
    if (IBSCBS.CST == TCSTIBSCBS::cstNenhum || IBSCBS.cClassTrib.isEmpty())
        return {};
    // Tells GerarIBSCBSTot that at least one item has this group. It is set after the early
    // return, so items without the codes do not count, and the items must be generated before the
    // totals.
    FpGerarGrupoIBSCBSTot = true;
    const bool nfe55 = NFe->Ide.modelo == 55;
    xml::Element e = CriarElemento(QStringLiteral("IBSCBS"));
    Tag(e, T::tcStr, "UB12", "CST", 3, 3, 1, CSTIBSCBSToStr(IBSCBS.CST), "Código da situação tributária ");
    Tag(e, T::tcStr, "UB13", "cClassTrib", 6, 6, 1, IBSCBS.cClassTrib, "Código de Classificação Tributária do IBS e CBS");
    // The element is a mere mark: it holds 1 for a donation and is absent otherwise.
    if (IBSCBS.indDoacao == TIndicadorEx::tieSim)
        Tag(e, T::tcStr, "#3", "indDoacao", 1, 1, 0, QStringLiteral("1"), "Informar quando doação");
    // The CST decides which data is written, not which data is filled. An item with CST 620 gets
    // the single-phase group even if gIBSCBS holds values, and a CST not listed here carries only
    // the codes.
    switch (IBSCBS.CST) {
    case TCSTIBSCBS::cst000:
    case TCSTIBSCBS::cst200:
    case TCSTIBSCBS::cst220:
    case TCSTIBSCBS::cst510: e.appendChild(GerarGIBSCBS(IBSCBS.gIBSCBS)); break;
    case TCSTIBSCBS::cst515:
    case TCSTIBSCBS::cst550:
    case TCSTIBSCBS::cst830:
        // These situations have a detail group only in model 55. In another model the item keeps
        // just CST and cClassTrib, and the same holds for 800 and 811 below.
        if (nfe55)
            e.appendChild(GerarGIBSCBS(IBSCBS.gIBSCBS));
        break;
    case TCSTIBSCBS::cst620: e.appendChild(GerarGIBSCBSMono(IBSCBS.gIBSCBSMono)); break;
    case TCSTIBSCBS::cst800:
        if (nfe55)
            e.appendChild(GerarGTransfCred(IBSCBS.gTransfCred));
        break;
    case TCSTIBSCBS::cst811:
        if (nfe55)
            e.appendChild(GerarGAjusteCompet(IBSCBS.gAjusteCompet));
        break;
    default: break;
    }
    const TgEstornoCred &est = IBSCBS.gEstornoCred;
    // A positive amount opens the reversal in any model. A model 55 debit note for stock loss gets
    // it regardless, so the group is then present even with both amounts at zero.
    if (est.vIBSEstCred > 0 || est.vCBSEstCred > 0
        || (nfe55 && NFe->Ide.tpNFDebito == TtpNFDebito::tdPerdaEmEstoque))
        e.appendChild(GerarGEstornoCred(est));
    // The two presumed credits exclude each other, and the one for the operation wins. When both
    // are filled, gCredPresIBSZFM is not written.
    if (IBSCBS.gCredPresOper.cCredPres != TcCredPres::cpNenhum)
        e.appendChild(GerarGCredPresOper(IBSCBS.gCredPresOper));
    else if (IBSCBS.gCredPresIBSZFM.tpCredPresIBSZFM != TTpCredPresIBSZFM::tcpNenhum)
        e.appendChild(GerarGCredPresIBSZFM(IBSCBS.gCredPresIBSZFM));
    return e;
}

// The regular IBS/CBS calculation: base, state part, municipal part, their IBS total, then CBS.
// These parts are always written, even at zero; only the regular-taxation and government-purchase
// groups at the end are conditional. The amounts are taken as stored, with no check that vIBS
// equals the sum of the two parts.
xml::Element TNFeXmlWriter::GerarGIBSCBS(const TgIBSCBS &g)
{
    xml::Element e = CriarElemento(QStringLiteral("gIBSCBS"));
    Tag(e, T::tcDe2, "UB16", "vBC", 1, 15, 1, g.vBC, "Valor da BC do ICMS");
    e.appendChild(GerarGIBSUF(g.gIBSUF));
    e.appendChild(GerarGIBSMun(g.gIBSMun));
    Tag(e, T::tcDe2, "UB35", "vIBS", 1, 15, 1, g.vIBS, "Valor da IBS");
    e.appendChild(GerarGCBS(g.gCBS));
    // The comparison taxation is recognised by its own CST. Its rates and amounts alone do not
    // bring it in.
    if (g.gTribRegular.CSTReg != TCSTIBSCBS::cstNenhum)
        e.appendChild(GerarGTribRegular(g.gTribRegular));
    if (CompraGovernamental())
        e.appendChild(GerarGTribCompraGov(g.gTribCompraGov));
    return e;
}

namespace {

// gIBSUF, gIBSMun and gCBS: rate, the optional subgroups, amount.
template <typename G>
void SubgruposAliquota(xml::Element &e, const G &g, bool compraGov, const std::function<xml::Element(const TgDif &)> &dif,
                       const std::function<xml::Element(const TgDevTrib &)> &dev,
                       const std::function<xml::Element(const TgRed &)> &red)
{
    // Works on any type having gDif, gDevTrib and gRed. The builders come in as callbacks because
    // this is a free function without access to the writer. The caller must write the rate before
    // and the amount after this call, since the subgroups stand between them.
    if (g.gDif.pDif > 0)
        e.appendChild(dif(g.gDif));
    if (g.gDevTrib.vDevTrib > 0)
        e.appendChild(dev(g.gDevTrib));
    // A government purchase writes the reduction group even when both of its percentages are zero.
    // Otherwise one of them must be positive.
    if (g.gRed.pRedAliq > 0 || g.gRed.pAliqEfet > 0 || compraGov)
        e.appendChild(red(g.gRed));
}

} // namespace

// State part of the IBS. The municipal and CBS parts follow the same pattern and share
// SubgruposAliquota, so a change to the optional subgroups there reaches all three.
xml::Element TNFeXmlWriter::GerarGIBSUF(const TgIBSUF &g)
{
    xml::Element e = CriarElemento(QStringLiteral("gIBSUF"));
    Tag(e, T::tcDe4, "UB18", "pIBSUF", 1, 7, 1, g.pIBSUF, "Alíquota do IBS de competência das UF");
    // The lambdas capture this only to reach the member builders. They are used during the call
    // and not kept, so the capture cannot outlive the writer.
    SubgruposAliquota(e, g, CompraGovernamental(), [this](const TgDif &d) { return GerarGDif(d); },
                      [this](const TgDevTrib &d) { return GerarGDevTrib(d); }, [this](const TgRed &d) { return GerarGRed(d); });
    Tag(e, T::tcDe2, "UB35", "vIBSUF", 1, 15, 1, g.vIBSUF, "Valor do IBS de competência da UF");
    return e;
}

// Differs from the state part only in the names and the source of rate and amount; the deferral,
// refund and reduction come from the municipal data in g.
xml::Element TNFeXmlWriter::GerarGIBSMun(const TgIBSMun &g)
{
    xml::Element e = CriarElemento(QStringLiteral("gIBSMun"));
    Tag(e, T::tcDe4, "UB18", "pIBSMun", 1, 7, 1, g.pIBSMun, "Alíquota do IBS de competência do Município");
    SubgruposAliquota(e, g, CompraGovernamental(), [this](const TgDif &d) { return GerarGDif(d); },
                      [this](const TgDevTrib &d) { return GerarGDevTrib(d); }, [this](const TgRed &d) { return GerarGRed(d); });
    Tag(e, T::tcDe2, "UB35", "vIBSMun", 1, 15, 1, g.vIBSMun, "Valor do IBS de competência do Município");
    return e;
}

xml::Element TNFeXmlWriter::GerarGCBS(const TgCBS &g)
{
    xml::Element e = CriarElemento(QStringLiteral("gCBS"));
    Tag(e, T::tcDe4, "UB61", "pCBS", 1, 7, 1, g.pCBS, "Alíquota da CBS");
    // The optional subgroups use the CBS's own figures, so a deferral can apply to CBS while the
    // IBS parts have none, or the reverse.
    SubgruposAliquota(e, g, CompraGovernamental(), [this](const TgDif &d) { return GerarGDif(d); },
                      [this](const TgDevTrib &d) { return GerarGDevTrib(d); }, [this](const TgRed &d) { return GerarGRed(d); });
    Tag(e, T::tcDe2, "UB83", "vCBS", 1, 15, 1, g.vCBS, "Valor da CBS");
    return e;
}

// Has no test for empty values; SubgruposAliquota calls it only for a positive percentage. An
// amount in vDif without a percentage is therefore not written.
xml::Element TNFeXmlWriter::GerarGDif(const TgDif &g)
{
    xml::Element e = CriarElemento(QStringLiteral("gDif"));
    Tag(e, T::tcDe4, "UB22", "pDif", 1, 7, 1, g.pDif, "Percentual do diferimento");
    Tag(e, T::tcDe2, "UB23", "vDif", 1, 15, 1, g.vDif, "Valor do Diferimento");
    return e;
}

xml::Element TNFeXmlWriter::GerarGDevTrib(const TgDevTrib &g)
{
    xml::Element e = CriarElemento(QStringLiteral("gDevTrib"));
    Tag(e, T::tcDe2, "UB25", "vDevTrib", 1, 15, 1, g.vDevTrib, "Valor do tributo devolvido");
    return e;
}

// Used for state, municipal and CBS rates alike. Both percentages are required, so in a government
// purchase without a reduction they appear as zeros.
xml::Element TNFeXmlWriter::GerarGRed(const TgRed &g)
{
    xml::Element e = CriarElemento(QStringLiteral("gRed"));
    Tag(e, T::tcDe4, "UB27", "pRedAliq", 1, 7, 1, g.pRedAliq, "Percentual da redução de alíquota");
    Tag(e, T::tcDe4, "UB28", "pAliqEfet", 1, 7, 1, g.pAliqEfet,
        "Aliquota Efetiva do IBS de competência das UF que será aplicada a Base de Cálculo");
    return e;
}

// States the taxation that would apply under the regular rules, with a rate and amount for each of
// state, municipality and CBS. All fields are required once GerarGIBSCBS has found a CSTReg.
xml::Element TNFeXmlWriter::GerarGTribRegular(const TgTribRegular &g)
{
    xml::Element e = CriarElemento(QStringLiteral("gTribRegular"));
    Tag(e, T::tcStr, "#56", "CSTReg", 3, 3, 1, CSTIBSCBSToStr(g.CSTReg), "Código da situação tributária ");
    Tag(e, T::tcStr, "#57", "cClassTribReg", 6, 6, 1, g.cClassTribReg, "Código de Classificação Tributária do IBS e CBS");
    Tag(e, T::tcDe4, "#58", "pAliqEfetRegIBSUF", 1, 7, 1, g.pAliqEfetRegIBSUF, "Valor da alíquota");
    Tag(e, T::tcDe2, "#59", "vTribRegIBSUF", 1, 15, 1, g.vTribRegIBSUF, "Valor do Tributo");
    Tag(e, T::tcDe4, "#60", "pAliqEfetRegIBSMun", 1, 7, 1, g.pAliqEfetRegIBSMun, "Valor da alíquota");
    Tag(e, T::tcDe2, "#61", "vTribRegIBSMun", 1, 15, 1, g.vTribRegIBSMun, "Valor do Tributo");
    Tag(e, T::tcDe4, "#62", "pAliqEfetRegCBS", 1, 7, 1, g.pAliqEfetRegCBS, "Valor da alíquota");
    Tag(e, T::tcDe2, "#63", "vTribRegCBS", 1, 15, 1, g.vTribRegCBS, "Valor do Tributo");
    return e;
}

// Rate and amount pairs for a government purchase, in the order state, municipality, CBS. The
// check on CompraGovernamental is made by the caller.
xml::Element TNFeXmlWriter::GerarGTribCompraGov(const TgTribCompraGov &g)
{
    xml::Element e = CriarElemento(QStringLiteral("gTribCompraGov"));
    Tag(e, T::tcDe4, "#1", "pAliqIBSUF", 1, 7, 1, g.pAliqIBSUF, "Aliquota do IBS UF");
    Tag(e, T::tcDe2, "#1", "vTribIBSUF", 1, 15, 1, g.vTribIBSUF, "Valor da Tributação do IBS UF");
    Tag(e, T::tcDe4, "#1", "pAliqIBSMun", 1, 7, 1, g.pAliqIBSMun, "Aliquota do IBS Municipal");
    Tag(e, T::tcDe2, "#1", "vTribIBSMun", 1, 15, 1, g.vTribIBSMun, "Valor da Tributação do IBS Municipal");
    Tag(e, T::tcDe4, "#1", "pAliqCBS", 1, 7, 1, g.pAliqCBS, "Aliquota do CBS");
    Tag(e, T::tcDe2, "#1", "vTribCBS", 1, 15, 1, g.vTribCBS, "Valor da Tributação do CBS");
    return e;
}

// Single-phase taxation by quantity. Up to four independent subgroups, for normal, withheld,
// previously withheld and deferred tax, each appear when one of their own rates or amounts is
// positive; several may be present together.
xml::Element TNFeXmlWriter::GerarGIBSCBSMono(const TgIBSCBSMono &g)
{
    xml::Element e = CriarElemento(QStringLiteral("gIBSCBSMono"));
    const TgMonoPadrao &p = g.gMonoPadrao;
    // The quantity is not part of the test: qBCMono alone does not open the subgroup. The withheld
    // and previously withheld ones below treat their quantities likewise.
    if (p.adRemIBS > 0 || p.adRemCBS > 0 || p.vIBSMono > 0 || p.vCBSMono > 0) {
        xml::Element s = CriarElemento(QStringLiteral("gMonoPadrao"));
        Tag(s, T::tcDe4, "UB85", "qBCMono", 1, 15, 0, p.qBCMono, "Quantidade tributada");
        Tag(s, T::tcDe4, "UB86", "adRemIBS", 1, 7, 1, p.adRemIBS, "Alíquota ad rem do IBS");
        Tag(s, T::tcDe4, "UB87", "adRemCBS", 1, 7, 1, p.adRemCBS, "Alíqutoa ad rem da CBS");
        Tag(s, T::tcDe2, "UB88", "vIBSMono", 1, 15, 1, p.vIBSMono, "Valor do IBS monofásico");
        Tag(s, T::tcDe2, "UB89", "vCBSMono", 1, 15, 1, p.vCBSMono, "Valor da CBS monofásica");
        e.appendChild(s);
    }
    const TgMonoReten &r = g.gMonoReten;
    // One positive figure, for IBS or for CBS, writes the fields of both taxes. If only IBS is
    // withheld, the CBS rate and amount stand beside it as zero.
    if (r.adRemIBSReten > 0 || r.vIBSMonoReten > 0 || r.adRemCBSReten > 0 || r.vCBSMonoReten > 0) {
        xml::Element s = CriarElemento(QStringLiteral("gMonoReten"));
        Tag(s, T::tcDe4, "UB91", "qBCMonoReten", 1, 15, 0, r.qBCMonoReten, "Quantidade tributada sujeita a retenção");
        Tag(s, T::tcDe4, "UB92", "adRemIBSReten", 1, 7, 1, r.adRemIBSReten, "Alíquota ad rem do imposto sujeito a retenção");
        Tag(s, T::tcDe2, "UB93", "vIBSMonoReten", 1, 15, 1, r.vIBSMonoReten, "Valor do IBS monofásico sujeito a retenção");
        Tag(s, T::tcDe4, "UB92", "adRemCBSReten", 1, 7, 1, r.adRemCBSReten, "Alíquota ad rem do imposto sujeito a retenção");
        Tag(s, T::tcDe2, "UB93", "vCBSMonoReten", 1, 15, 1, r.vCBSMonoReten, "Valor do IBS monofásico sujeito a retenção");
        e.appendChild(s);
    }
    const TgMonoRet &t = g.gMonoRet;
    if (t.adRemIBSRet > 0 || t.vIBSMonoRet > 0 || t.adRemCBSRet > 0 || t.vCBSMonoRet > 0) {
        xml::Element s = CriarElemento(QStringLiteral("gMonoRet"));
        Tag(s, T::tcDe4, "UB91", "qBCMonoRet", 1, 15, 0, t.qBCMonoRet, "Quantidade tributada retida anteriormente");
        Tag(s, T::tcDe4, "UB92", "adRemIBSRet", 1, 7, 1, t.adRemIBSRet, "Alíquota ad rem do imposto retido anteriormente");
        Tag(s, T::tcDe2, "UB93", "vIBSMonoRet", 1, 15, 1, t.vIBSMonoRet, "Valor do IBS monofásico retido anteriormente");
        Tag(s, T::tcDe4, "UB92", "adRemCBSRet", 1, 7, 1, t.adRemCBSRet, "Alíquota ad rem do imposto retido anteriormente");
        Tag(s, T::tcDe2, "UB93", "vCBSMonoRet", 1, 15, 1, t.vCBSMonoRet, "Valor da CBS monofásica retida anteriormente");
        e.appendChild(s);
    }
    const TgMonoDif &d = g.gMonoDif;
    // The deferral works with percentages instead of rates per unit, and so has no quantity field.
    if (d.pDifIBS > 0 || d.vIBSMonoDif > 0 || d.pDifCBS > 0 || d.vCBSMonoDif > 0) {
        xml::Element s = CriarElemento(QStringLiteral("gMonoDif"));
        Tag(s, T::tcDe4, "UB100", "pDifIBS", 1, 7, 1, d.pDifIBS, "Percentual do diferimento do imposto monofásico");
        Tag(s, T::tcDe2, "UB101", "vIBSMonoDif", 1, 15, 1, d.vIBSMonoDif, "Valor do IBS mono diferido.");
        Tag(s, T::tcDe4, "UB102", "pDifCBS", 1, 7, 1, d.pDifCBS, "Percentual do diferimento do imposto monofásico");
        Tag(s, T::tcDe2, "UB103", "vCBSMonoDif", 1, 15, 1, d.vCBSMonoDif, "Valor do CBS Mono diferido.");
        e.appendChild(s);
    }
    // The item totals are written whatever subgroups came before, even with none. They are the
    // stored values and are not derived from the subgroups.
    Tag(e, T::tcDe2, "UB104", "vTotIBSMonoItem", 1, 15, 1, g.vTotIBSMonoItem, "Total de IBS Monofásico.");
    Tag(e, T::tcDe2, "UB105", "vTotCBSMonoItem", 1, 15, 1, g.vTotCBSMonoItem, "Total da CBS Monofásica");
    return e;
}

// Credit transfer, reached only through CST 800 in model 55. Both amounts are written without a
// test for zero.
xml::Element TNFeXmlWriter::GerarGTransfCred(const TgTransfCred &g)
{
    xml::Element e = CriarElemento(QStringLiteral("gTransfCred"));
    Tag(e, T::tcDe2, "UB85", "vIBS", 1, 15, 1, g.vIBS, "Valor da IBS");
    Tag(e, T::tcDe2, "UB86", "vCBS", 1, 15, 1, g.vCBS, "Valor da CBS");
    return e;
}

xml::Element TNFeXmlWriter::GerarGAjusteCompet(const TgAjusteCompet &g)
{
    xml::Element e = CriarElemento(QStringLiteral("gAjusteCompet"));
    // With no date set, Competencia gives an empty text for this required field, so the gap is
    // reported instead of a wrong month being sent.
    Tag(e, T::tcStr, "UB112", "competApur", 7, 7, 1, Competencia(g.competApur));
    Tag(e, T::tcDe2, "UB113", "vIBS", 1, 15, 1, g.vIBS, "Valor da IBS");
    Tag(e, T::tcDe2, "UB114", "vCBS", 1, 15, 1, g.vCBS, "Valor da CBS");
    return e;
}

// Writes both amounts even if only one is positive, or neither in the stock-loss case. The
// decision whether the group belongs in the item lies in GerarIBSCBS.
xml::Element TNFeXmlWriter::GerarGEstornoCred(const TgEstornoCred &g)
{
    xml::Element e = CriarElemento(QStringLiteral("gEstornoCred"));
    Tag(e, T::tcDe2, "#1", "vIBSEstCred", 1, 7, 1, g.vIBSEstCred, "Valor do IBS a ser estornado");
    Tag(e, T::tcDe2, "#1", "vCBSEstCred", 1, 15, 1, g.vCBSEstCred, "Valor do CBS a ser estornado");
    return e;
}

// Presumed credit of the operation, with base and classification code always present. IBS and CBS
// get separate groups, each only when its own percentage is positive, so a code with no
// percentages leaves just the first two fields.
xml::Element TNFeXmlWriter::GerarGCredPresOper(const TgCredPresOper &g)
{
    xml::Element e = CriarElemento(QStringLiteral("gCredPresOper"));
    Tag(e, T::tcDe2, "#1", "vBCCredPres", 1, 15, 1, g.vBCCredPres,
        "Valor da Base de Cálculo do Crédito Presumido da Operação ");
    Tag(e, T::tcStr, "#1", "cCredPres", 2, 2, 1, cCredPresToStr(g.cCredPres), "Código de Classificação do Crédito Presumido");
    // Both taxes share one builder, and only the element name passed to it differs.
    if (g.gIBSCredPres.pCredPres > 0)
        e.appendChild(GerarGIBSCBSCredPres(g.gIBSCredPres, QStringLiteral("gIBSCredPres")));
    if (g.gCBSCredPres.pCredPres > 0)
        e.appendChild(GerarGIBSCBSCredPres(g.gCBSCredPres, QStringLiteral("gCBSCredPres")));
    return e;
}

xml::Element TNFeXmlWriter::GerarGIBSCBSCredPres(const TgIBSCBSCredPres &g, const QString &nome)
{
    xml::Element e = CriarElemento(nome);
    Tag(e, T::tcDe4, "UB57", "pCredPres", 1, 7, 1, g.pCredPres, "Percentual do Crédito Presumido");
    // Only one of the two amounts can appear, and the one under a suspensive condition has
    // precedence. With vCredPres at 50 and vCredPresCondSus at 20, only the 20 is written.
    if (g.vCredPresCondSus > 0)
        Tag(e, T::tcDe2, "UB59", "vCredPresCondSus", 1, 15, 1, g.vCredPresCondSus,
            "Valor do Crédito Presumido em condição suspensiva.");
    else
        Tag(e, T::tcDe2, "UB58", "vCredPres", 1, 15, 1, g.vCredPres, "Valor do Crédito Presumido");
    return e;
}

// Presumed credit for the ZFM, tied to an assessment month. GerarIBSCBS calls it only when a type
// is set and no credit of the operation is present.
xml::Element TNFeXmlWriter::GerarGCredPresIBSZFM(const TCredPresIBSZFM &g)
{
    xml::Element e = CriarElemento(QStringLiteral("gCredPresIBSZFM"));
    Tag(e, T::tcStr, "UB132", "competApur", 7, 7, 1, Competencia(g.competApur));
    Tag(e, T::tcStr, "UB133", "tpCredPresIBSZFM", 1, 15, 1, tpCredPresIBSZFMToStr(g.tpCredPresIBSZFM),
        "Classificação de acordo com o art. 450, § 1º, da LC 214/25 para o cálculo do crédito presumido na ZFM");
    Tag(e, T::tcDe2, "UB134", "vCredPresIBSZFM", 1, 15, 1, g.vCredPresIBSZFM,
        "Valor do crédito presumido calculado sobre o saldo devedor apurado");
    return e;
}

// Points from an item to another fiscal document. The access key is the switch: an item number
// without a key is not written.
xml::Element TNFeXmlWriter::GerarDFeReferenciado(const TDFeReferenciado &d)
{
    if (d.chaveAcesso.trimmed().isEmpty())
        return {};
    xml::Element e = CriarElemento(QStringLiteral("DFeReferenciado"));
    const QString desc = QStringLiteral("Chave de acesso do DF-e referenciado");
    Tag(e, T::tcStr, "VB02", "chaveAcesso", 44, 44, 1, d.chaveAcesso, desc);
    // An invalid key is reported but stays in the XML, as it was already written above.
    if (!ValidarChave(d.chaveAcesso))
        AdicionarAlerta("VB02", "chaveAcesso", desc, "Conteúdo inválido");
    Tag(e, T::tcInt, "VB03", "nItem", 1, 3, 0, d.nItem, "Numero do item");
    return e;
}

// Writes the IBS/CBS totals of the note from the stored figures, without adding up the items. It
// depends on the flag raised by GerarIBSCBS, so called before the items it may find the flag still
// down and return nothing. The base is always written; each group after it needs at least one
// positive figure.
xml::Element TNFeXmlWriter::GerarIBSCBSTot(const TIBSCBSTot &t)
{
    if (!FpGerarGrupoIBSCBSTot)
        return {};
    xml::Element e = CriarElemento(QStringLiteral("IBSCBSTot"));
    Tag(e, T::tcDe2, "W35", "vBCIBSCBS", 1, 15, 1, t.vBCIBSCBS, "Valor total da BC do IBS e da CBS");
    // Shortens the many required two-decimal amounts below. The parent is a parameter because the
    // values go to nested groups, and the maximum length is 15 unless a call says otherwise.
    auto val = [this](xml::Element &p, const char *id, const char *tag, double v, const char *desc, int max = 15) {
        Tag(p, T::tcDe2, id, tag, 1, max, 1, v, desc);
    };
    const TgIBSTot &gi = t.gIBS;
    // Any of these totals opens gIBS. The state and municipal parts are then both written in full,
    // so a deferral of the state alone also produces a gIBSMun with zeros.
    if (gi.vIBS > 0 || gi.gIBSUFTot.vDif > 0 || gi.gIBSMunTot.vDif > 0 || gi.gIBSUFTot.vDevTrib > 0
        || gi.gIBSMunTot.vDevTrib > 0 || gi.vCredPres > 0 || gi.vCredPresCondSus > 0) {
        xml::Element g = CriarElemento(QStringLiteral("gIBS"));
        xml::Element uf = CriarElemento(QStringLiteral("gIBSUF"));
        val(uf, "W38", "vDif", gi.gIBSUFTot.vDif, "Valor do Diferimento");
        val(uf, "W39", "vDevTrib", gi.gIBSUFTot.vDevTrib, "Valor do tributo devolvido");
        val(uf, "W41", "vIBSUF", gi.gIBSUFTot.vIBSUF, "Valor do IBS de competência da UF");
        // The two parts must be attached before the overall IBS values, because those follow them
        // in the group.
        g.appendChild(uf);
        xml::Element mun = CriarElemento(QStringLiteral("gIBSMun"));
        val(mun, "W43", "vDif", gi.gIBSMunTot.vDif, "Valor do Diferimento");
        val(mun, "W44", "vDevTrib", gi.gIBSMunTot.vDevTrib, "Valor do tributo devolvido");
        val(mun, "W46", "vIBSMun", gi.gIBSMunTot.vIBSMun, "Valor do IBS de competência do Município");
        g.appendChild(mun);
        val(g, "W48", "vIBS", gi.vIBS, "Valor da IBS");
        val(g, "W48", "vCredPres", gi.vCredPres, "Valor do Crédito Presumido");
        val(g, "W49", "vCredPresCondSus", gi.vCredPresCondSus, "Valor do Crédito Presumido em condição suspensiva.");
        e.appendChild(g);
    }
    const TgCBSTot &gc = t.gCBS;
    // Same principle as for IBS but with a single level, since CBS is not divided between state
    // and municipality.
    if (gc.vCBS > 0 || gc.vDif > 0 || gc.vDevTrib > 0 || gc.vCredPres > 0 || gc.vCredPresCondSus > 0) {
        xml::Element g = CriarElemento(QStringLiteral("gCBS"));
        val(g, "W53", "vDif", gc.vDif, "Valor do Diferimento");
        val(g, "W54", "vDevTrib", gc.vDevTrib, "Valor do tributo devolvido");
        val(g, "W56", "vCBS", gc.vCBS, "Valor da CBS");
        val(g, "W56a", "vCredPres", gc.vCredPres, "Valor total do crédito presumido");
        val(g, "W56b", "vCredPresCondSus", gc.vCredPresCondSus, "Valor do Crédito Presumido em condição suspensiva.");
        e.appendChild(g);
    }
    const TgMono &m = t.gMono;
    // The quantities and rates of the items have no counterpart here; only amounts are totalled.
    // One positive amount writes all six.
    if (m.vIBSMono > 0 || m.vCBSMono > 0 || m.vIBSMonoReten > 0 || m.vCBSMonoReten > 0 || m.vIBSMonoRet > 0
        || m.vCBSMonoRet > 0) {
        xml::Element g = CriarElemento(QStringLiteral("gMono"));
        val(g, "W58", "vIBSMono", m.vIBSMono, "Valor do IBS monofásico");
        val(g, "W59", "vCBSMono", m.vCBSMono, "Valor da CBS monofásica");
        val(g, "W58", "vIBSMonoReten", m.vIBSMonoReten, "Valor do IBS monofásico sujeito a retenção");
        val(g, "W59", "vCBSMonoReten", m.vCBSMonoReten, "Valor total da CBS monofásica sujeita a retenção");
        val(g, "W58", "vIBSMonoRet", m.vIBSMonoRet, "Valor do IBS monofásico retido anteriormente");
        val(g, "W59", "vCBSMonoRet", m.vCBSMonoRet, "Valor da CBS monofásica retida anteriormente");
        e.appendChild(g);
    }
    const TgEstornoCred &est = t.gEstornoCred;
    // Decided by the amounts alone. The stock-loss case that forces the group into an item in
    // GerarIBSCBS has no equivalent here, so zero totals write nothing.
    if (est.vIBSEstCred > 0 || est.vCBSEstCred > 0) {
        xml::Element g = CriarElemento(QStringLiteral("gEstornoCred"));
        val(g, "#1", "vIBSEstCred", est.vIBSEstCred, "Valor do IBS a ser estornado", 7);
        val(g, "#1", "vCBSEstCred", est.vCBSEstCred, "Valor do CBS a ser estornado");
        e.appendChild(g);
    }
    return e;
}
