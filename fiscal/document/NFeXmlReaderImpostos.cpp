// Classic taxes of an item: ICMS from whichever of its groups is present,
// the interstate share, IPI, II, PIS, COFINS with their substitution parts
// and ISSQN.

#include "fiscal/document/NFeXmlReader.h"

#include "fiscal/document/NFeXmlReaderCampos.h"

#include <array>

using namespace leitura_nfe;

namespace {

// The writer emits exactly one of these; they all carry the same elements,
// so the reader takes the fields from whichever is there.
constexpr std::array<const char *, 21> kGruposICMS{
    "ICMS00",    "ICMS02",    "ICMS10",    "ICMS15",    "ICMS20",    "ICMS30",   "ICMS40",
    "ICMS51",    "ICMS53",    "ICMS60",    "ICMS61",    "ICMS70",    "ICMS90",   "ICMSSN101",
    "ICMSSN102", "ICMSSN201", "ICMSSN202", "ICMSSN500", "ICMSSN900", "ICMSPart", "ICMSST",
};

// Fills one TICMS from whichever group LerICMS found. Every name is looked up in every kind of
// group, so an element the group lacks does not keep its old value: amounts and rates go to zero,
// texts to "", codes to what their converter gives for "". An ICMS40 without vBC therefore ends
// with vBC 0. The one exception is motRedAdRem, which is read conditionally.
void lerCamposICMS(const xml::Element &g, TICMS &icms)
{
    icms.orig = codigo(g, "orig", StrToOrig);
    // A group normally carries CST or CSOSN, not both. Looking up the missing one does not raise,
    // because codigo accepts an absent element; an element that is present must hold a code its
    // converter knows.
    icms.CST = codigo(g, "CST", StrToCSTICMS);
    icms.CSOSN = codigo(g, "CSOSN", StrToCSOSNIcms);
    icms.modBC = codigo(g, "modBC", StrTomodBC);
    icms.pRedBC = moeda(g, "pRedBC");
    icms.vBC = moeda(g, "vBC");
    icms.pICMS = moeda(g, "pICMS");
    icms.vICMSOp = moeda(g, "vICMSOp");
    // The rates read with T::tcDe4 here and below (pDif, pST, pFCPDif and the adRem ones) differ
    // from moeda's default of tcDe2. Keep the type with the field when moving these lines.
    icms.pDif = moeda(g, "pDif", T::tcDe4);
    icms.vICMSDif = moeda(g, "vICMSDif");
    icms.vICMS = moeda(g, "vICMS");
    icms.vBCFCP = moeda(g, "vBCFCP");
    icms.pFCP = moeda(g, "pFCP");
    icms.vFCP = moeda(g, "vFCP");
    icms.modBCST = codigo(g, "modBCST", StrTomodBCST);
    icms.pMVAST = moeda(g, "pMVAST");
    icms.pRedBCST = moeda(g, "pRedBCST");
    icms.vBCST = moeda(g, "vBCST");
    icms.pICMSST = moeda(g, "pICMSST");
    icms.vICMSST = moeda(g, "vICMSST");
    icms.vBCFCPST = moeda(g, "vBCFCPST");
    icms.pFCPST = moeda(g, "pFCPST");
    icms.vFCPST = moeda(g, "vFCPST");
    icms.UFST = texto(g, "UFST");
    icms.pBCOp = moeda(g, "pBCOp");
    icms.vBCSTRet = moeda(g, "vBCSTRet");
    icms.vICMSSTRet = moeda(g, "vICMSSTRet");
    icms.vICMSDeson = moeda(g, "vICMSDeson");
    icms.vBCFCPSTRet = moeda(g, "vBCFCPSTRet");
    icms.pFCPSTRet = moeda(g, "pFCPSTRet");
    icms.vFCPSTRet = moeda(g, "vFCPSTRet");
    icms.pST = moeda(g, "pST", T::tcDe4);
    icms.motDesICMS = codigo(g, "motDesICMS", StrTomotDesICMS);
    icms.pCredSN = moeda(g, "pCredSN");
    icms.vCredICMSSN = moeda(g, "vCredICMSSN");
    icms.vBCSTDest = moeda(g, "vBCSTDest");
    icms.vICMSSTDest = moeda(g, "vICMSSTDest");
    icms.pRedBCEfet = moeda(g, "pRedBCEfet");
    icms.vBCEfet = moeda(g, "vBCEfet");
    icms.pICMSEfet = moeda(g, "pICMSEfet");
    icms.vICMSEfet = moeda(g, "vICMSEfet");
    icms.vICMSSubstituto = moeda(g, "vICMSSubstituto");
    icms.vICMSSTDeson = moeda(g, "vICMSSTDeson");
    // Shares the converter of motDesICMS, so a code added to that list is accepted in both fields.
    icms.motDesICMSST = codigo(g, "motDesICMSST", StrTomotDesICMS);
    icms.pFCPDif = moeda(g, "pFCPDif", T::tcDe4);
    icms.vFCPDif = moeda(g, "vFCPDif");
    icms.vFCPEfet = moeda(g, "vFCPEfet");
    icms.adRemICMS = moeda(g, "adRemICMS", T::tcDe4);
    icms.vICMSMono = moeda(g, "vICMSMono");
    icms.adRemICMSReten = moeda(g, "adRemICMSReten", T::tcDe4);
    icms.vICMSMonoReten = moeda(g, "vICMSMonoReten");
    icms.vICMSMonoDif = moeda(g, "vICMSMonoDif");
    icms.adRemICMSRet = moeda(g, "adRemICMSRet", T::tcDe4);
    icms.vICMSMonoRet = moeda(g, "vICMSMonoRet");
    icms.qBCMono = moeda(g, "qBCMono");
    icms.qBCMonoReten = moeda(g, "qBCMonoReten");
    // Must be read before the test below, which looks at the value just stored. With the reduction
    // absent or zero, motRedAdRem is not looked up and keeps what the item already had.
    icms.pRedAdRem = moeda(g, "pRedAdRem");
    // The reason only means something with a reduction.
    if (!icms.pRedAdRem.isZero())
        icms.motRedAdRem = codigo(g, "motRedAdRem", StrTomotRedAdRem);
    icms.qBCMonoRet = moeda(g, "qBCMonoRet");
    icms.vICMSMonoOp = moeda(g, "vICMSMonoOp");
    // Three states, so that an element left out (tieNenhum) stays distinct from an explicit "0"
    // (tieNao).
    const QString deduz = texto(g, "indDeduzDeson");
    icms.indDeduzDeson = deduz == QLatin1String("1")   ? TIndicadorEx::tieSim
                         : deduz == QLatin1String("0") ? TIndicadorEx::tieNao
                                                       : TIndicadorEx::tieNenhum;
    icms.cBenefRBC = texto(g, "cBenefRBC");
}

} // namespace

// Hands each tax group of the item to its own reader. The lookups are made through unico, so a tax
// given twice raises instead of one being picked. NFe->Ide must already be filled, because LerIPI
// consults the operation type there.
void TNFeXmlReader::LerImposto(const xml::Element &imposto, TImposto &i)
{
    // Without an imposto element nothing is touched; past this point vTotTrib is overwritten even
    // when its element is absent.
    if (imposto.isNull())
        return;
    i.vTotTrib = moeda(imposto, "vTotTrib");
    // The readers are called whether or not their group exists. An absent group arrives as a null
    // element, and those defined below return at once on it, leaving that part of the item as it
    // was.
    LerICMS(unico(imposto, "ICMS"), i.ICMS);
    LerICMSUFDest(unico(imposto, "ICMSUFDest"), i.ICMSUFDest);
    LerIPI(unico(imposto, "IPI"), i.IPI);
    LerII(unico(imposto, "II"), i.II);
    LerPIS(unico(imposto, "PIS"), i.PIS);
    LerPISST(unico(imposto, "PISST"), i.PISST);
    LerCOFINS(unico(imposto, "COFINS"), i.COFINS);
    LerCOFINSST(unico(imposto, "COFINSST"), i.COFINSST);
    LerISSQN(unico(imposto, "ISSQN"), i.ISSQN);
    LerIS(unico(imposto, "IS"), i.ISel);
    LerIBSCBS(unico(imposto, "IBSCBS"), i.IBSCBS);
}

// Works in three steps: count the groups present, read the single one allowed, then adjust the CST
// by the name of the group. The last step needs the CST stored by the second, so the order
// matters.
void TNFeXmlReader::LerICMS(const xml::Element &icms, TICMS &ICMS)
{
    if (icms.isNull())
        return;
    // ICMS holds one of its groups: with two, one of them would be read as
    // the item's tax and the other silently dropped.
    QStringList presentes;
    // Counts occurrences, not just names: two ICMS00 elements list the name twice and are refused
    // like an ICMS00 beside an ICMS20. The names gathered here go into the message.
    for (const char *grupo : kGruposICMS)
        for (int n = filhos(icms, grupo).size(); n > 0; --n)
            presentes << QString::fromLatin1(grupo);
    // Raised before any field is assigned, so the ICMS of the item is still untouched when this
    // throws.
    if (presentes.size() > 1)
        throw EVUZoException(QStringLiteral("Arquivo xml incorreto: o elemento ICMS do item contém %1 grupos (%2); só um é "
                                            "aceito.")
                                 .arg(presentes.size())
                                 .arg(presentes.join(QStringLiteral(", "))));
    // At most one group is left to match by now, so lerCamposICMS runs once or not at all; a
    // second run would overwrite the first with zeros for whatever it lacks. A new group of the
    // layout has to be added to kGruposICMS to be read here.
    for (const char *grupo : kGruposICMS) {
        const xml::Element g = filho(icms, grupo);
        if (!g.isNull())
            lerCamposICMS(g, ICMS);
    }
    // Four CSTs exist only in the model; the group name tells them apart.
    if (!filho(icms, "ICMSPart").isNull()) {
        // CST 10 is written the same way in ICMS10 and in ICMSPart. Inside ICMSPart it becomes
        // cstPart10, and 90 becomes cstPart90; any other code stays as read.
        if (ICMS.CST == TCSTIcms::cst10)
            ICMS.CST = TCSTIcms::cstPart10;
        else if (ICMS.CST == TCSTIcms::cst90)
            ICMS.CST = TCSTIcms::cstPart90;
    } else if (!filho(icms, "ICMSST").isNull()) {
        // The same for ICMSST: 41 becomes cstRep41 and 60 becomes cstRep60, while a 60 read from
        // an ICMS60 group remains cst60.
        if (ICMS.CST == TCSTIcms::cst41)
            ICMS.CST = TCSTIcms::cstRep41;
        else if (ICMS.CST == TCSTIcms::cst60)
            ICMS.CST = TCSTIcms::cstRep60;
    }
}

// All or nothing: an absent group keeps the previous values, a present one overwrites every field,
// with zero where the element is missing.
void TNFeXmlReader::LerICMSUFDest(const xml::Element &e, TICMSUFDest &d)
{
    if (e.isNull())
        return;
    d.vBCUFDest = moeda(e, "vBCUFDest");
    d.vBCFCPUFDest = moeda(e, "vBCFCPUFDest");
    d.pFCPUFDest = moeda(e, "pFCPUFDest");
    d.pICMSUFDest = moeda(e, "pICMSUFDest");
    d.pICMSInter = moeda(e, "pICMSInter");
    d.pICMSInterPart = moeda(e, "pICMSInterPart");
    d.vFCPUFDest = moeda(e, "vFCPUFDest");
    d.vICMSUFDest = moeda(e, "vICMSUFDest");
    d.vICMSUFRemet = moeda(e, "vICMSUFRemet");
}

// Reads the fields common to both kinds of IPI, then those of IPITrib or IPINT. The CST is given a
// preset first and the group found replaces it, so the preset has to stay ahead of the groups.
void TNFeXmlReader::LerIPI(const xml::Element &e, TIPI &ipi)
{
    if (e.isNull())
        return;
    ipi.clEnq = texto(e, "clEnq");
    ipi.CNPJProd = texto(e, "CNPJProd");
    ipi.cSelo = texto(e, "cSelo");
    ipi.qSelo = inteiro(e, "qSelo");
    ipi.cEnq = texto(e, "cEnq");
    // Preset for a group with neither IPITrib nor IPINT (schema-invalid, never
    // written by this system). The codes look swapped (53 is an exit code, 03
    // an entry code) but this is the established reading of such documents.
    ipi.CST = NFe->Ide.tpNF == TTipoNFe::tnEntrada ? TnfeCstIpi::ipi53 : TnfeCstIpi::ipi03;
    // Called only for its check, which raises when both groups are there or one is repeated; the
    // result is dropped because the two are read differently below.
    umDosGrupos(e, {"IPITrib", "IPINT"});
    const xml::Element trib = filho(e, "IPITrib");
    if (!trib.isNull()) {
        ipi.CST = codigo(trib, "CST", StrToCSTIPI);
        ipi.vBC = moeda(trib, "vBC");
        // Both forms of calculation are looked up and the unused one reads as zero: a group with
        // vBC 100.00 and pIPI 5.00 leaves qUnid and vUnid at 0.
        ipi.qUnid = moeda(trib, "qUnid", T::tcDe4);
        ipi.vUnid = moeda(trib, "vUnid", T::tcDe4);
        ipi.pIPI = moeda(trib, "pIPI");
        ipi.vIPI = moeda(trib, "vIPI");
    }
    // IPINT brings a CST and no amounts, so vBC, pIPI, vIPI and the unit fields are not reset
    // here.
    const xml::Element nt = filho(e, "IPINT");
    if (!nt.isNull())
        ipi.CST = codigo(nt, "CST", StrToCSTIPI);
}

void TNFeXmlReader::LerII(const xml::Element &e, TII &ii)
{
    if (e.isNull())
        return;
    // The element is vBC although the field is spelled vBc; XML names are case-sensitive, so the
    // string must keep its spelling.
    ii.vBc = moeda(e, "vBC");
    ii.vDespAdu = moeda(e, "vDespAdu");
    ii.vII = moeda(e, "vII");
    ii.vIOF = moeda(e, "vIOF");
}

// Each kind of group assigns only the fields it carries; the others keep their earlier values.
// LerCOFINS has the same shape, so a change to one usually belongs in both.
void TNFeXmlReader::LerPIS(const xml::Element &e, TPIS &pis)
{
    if (e.isNull())
        return;
    // One of its groups only.
    umDosGrupos(e, {"PISAliq", "PISQtde", "PISNT", "PISOutr"});
    const xml::Element aliq = filho(e, "PISAliq");
    if (!aliq.isNull()) {
        pis.CST = codigo(aliq, "CST", StrToCSTPIS);
        pis.vBC = moeda(aliq, "vBC");
        pis.pPIS = moeda(aliq, "pPIS");
        pis.vPIS = moeda(aliq, "vPIS");
    }
    // Tax by quantity: a quantity and an amount per unit take the place of base and percentage,
    // and are read with tcDe4 rather than the default.
    const xml::Element qtde = filho(e, "PISQtde");
    if (!qtde.isNull()) {
        pis.CST = codigo(qtde, "CST", StrToCSTPIS);
        pis.qBCProd = moeda(qtde, "qBCProd", T::tcDe4);
        pis.vAliqProd = moeda(qtde, "vAliqProd", T::tcDe4);
        pis.vPIS = moeda(qtde, "vPIS");
    }
    const xml::Element nt = filho(e, "PISNT");
    if (!nt.isNull())
        pis.CST = codigo(nt, "CST", StrToCSTPIS);
    // PISOutr may be calculated either way, so both pairs are read. With vBC 200.00 and pPIS 1.65,
    // qBCProd and vAliqProd become 0.
    const xml::Element outr = filho(e, "PISOutr");
    if (!outr.isNull()) {
        pis.CST = codigo(outr, "CST", StrToCSTPIS);
        pis.vBC = moeda(outr, "vBC");
        pis.pPIS = moeda(outr, "pPIS");
        pis.qBCProd = moeda(outr, "qBCProd", T::tcDe4);
        pis.vAliqProd = moeda(outr, "vAliqProd", T::tcDe4);
        pis.vPIS = moeda(outr, "vPIS");
    }
}

// The substitution part has no CST and no inner groups: base with percentage and quantity with
// unit amount sit side by side, and the pair not used reads as zero.
void TNFeXmlReader::LerPISST(const xml::Element &e, TPISST &st)
{
    if (e.isNull())
        return;
    st.vBc = moeda(e, "vBC");
    st.pPis = moeda(e, "pPIS");
    st.qBCProd = moeda(e, "qBCProd", T::tcDe4);
    st.vAliqProd = moeda(e, "vAliqProd", T::tcDe4);
    st.vPIS = moeda(e, "vPIS");
    st.indSomaPISST = codigo(e, "indSomaPISST", StrToindSomaPISST);
}

// Follows LerPIS step by step. The check on the groups comes before the first assignment, so a
// refused COFINS leaves the item's values alone.
void TNFeXmlReader::LerCOFINS(const xml::Element &e, TCOFINS &c)
{
    if (e.isNull())
        return;
    // One of its groups only.
    umDosGrupos(e, {"COFINSAliq", "COFINSQtde", "COFINSNT", "COFINSOutr"});
    const xml::Element aliq = filho(e, "COFINSAliq");
    if (!aliq.isNull()) {
        c.CST = codigo(aliq, "CST", StrToCSTCOFINS);
        c.vBC = moeda(aliq, "vBC");
        c.pCOFINS = moeda(aliq, "pCOFINS");
        c.vCOFINS = moeda(aliq, "vCOFINS");
    }
    const xml::Element qtde = filho(e, "COFINSQtde");
    if (!qtde.isNull()) {
        c.CST = codigo(qtde, "CST", StrToCSTCOFINS);
        c.qBCProd = moeda(qtde, "qBCProd", T::tcDe4);
        c.vAliqProd = moeda(qtde, "vAliqProd", T::tcDe4);
        c.vCOFINS = moeda(qtde, "vCOFINS");
    }
    const xml::Element nt = filho(e, "COFINSNT");
    if (!nt.isNull())
        c.CST = codigo(nt, "CST", StrToCSTCOFINS);
    // Like PISOutr, holds either form of calculation, and the absent one is reset to zero.
    const xml::Element outr = filho(e, "COFINSOutr");
    if (!outr.isNull()) {
        c.CST = codigo(outr, "CST", StrToCSTCOFINS);
        c.vBC = moeda(outr, "vBC");
        c.pCOFINS = moeda(outr, "pCOFINS");
        c.qBCProd = moeda(outr, "qBCProd", T::tcDe4);
        c.vAliqProd = moeda(outr, "vAliqProd", T::tcDe4);
        c.vCOFINS = moeda(outr, "vCOFINS");
    }
}

void TNFeXmlReader::LerCOFINSST(const xml::Element &e, TCOFINSST &st)
{
    if (e.isNull())
        return;
    st.vBC = moeda(e, "vBC");
    st.pCOFINS = moeda(e, "pCOFINS");
    st.qBCProd = moeda(e, "qBCProd", T::tcDe4);
    st.vAliqProd = moeda(e, "vAliqProd", T::tcDe4);
    st.vCOFINS = moeda(e, "vCOFINS");
    // Uses its own converter, not the one of PISST, since the two indicators are separate types of
    // the model.
    st.indSomaCOFINSST = codigo(e, "indSomaCOFINSST", StrToindSomaCOFINSST);
}

// Unlike PIS and COFINS, this group is flat: a present ISSQN overwrites every field, absent ones
// included.
void TNFeXmlReader::LerISSQN(const xml::Element &e, TISSQN &s)
{
    if (e.isNull())
        return;
    s.vBC = moeda(e, "vBC");
    s.vAliq = moeda(e, "vAliq");
    s.vISSQN = moeda(e, "vISSQN");
    // Municipality and country codes are held as integers, so an absent one is 0 and a text that
    // is not a number raises.
    s.cMunFG = inteiro(e, "cMunFG");
    // Kept as text because the service list item is written with a dot and leading zeros, such as
    // "01.07".
    s.cListServ = texto(e, "cListServ");
    s.cSitTrib = codigo(e, "cSitTrib", StrToISSQNcSitTrib);
    s.vDeducao = moeda(e, "vDeducao");
    s.vOutro = moeda(e, "vOutro");
    s.vDescIncond = moeda(e, "vDescIncond");
    s.vDescCond = moeda(e, "vDescCond");
    s.vISSRet = moeda(e, "vISSRet");
    s.indISS = codigo(e, "indISS", StrToindISS);
    s.cServico = texto(e, "cServico");
    s.cMun = inteiro(e, "cMun");
    s.cPais = inteiro(e, "cPais");
    s.nProcesso = texto(e, "nProcesso");
    s.indIncentivo = codigo(e, "indIncentivo", StrToindIncentivo);
}
