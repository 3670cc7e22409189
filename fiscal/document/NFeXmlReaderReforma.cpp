// IBS, CBS and IS of the items and their document totals. Every value here
// is a double, kept with all its decimals; none of it depends on the layout.

#include "fiscal/document/NFeXmlReader.h"

#include "fiscal/document/NFeXmlReaderCampos.h"
#include "platform/base/Format.h"

using namespace leitura_nfe;

namespace {

// competApur is a month ("2026-03"): its first day. ".", "-" and "/" all
// separate the parts; anything else is not a date.
TDateTime lerCompetencia(const xml::Element &g)
{
    // The day is added before parsing, so "2026-03" becomes "2026-03-01". A text that already has
    // a day would end up with four parts and be refused, and an empty one with two.
    const QString texto = conteudo(g, "competApur", T::tcStr).toString() + QStringLiteral("-01");
    QString normal = texto;
    // Works on a copy so that the error message can show the text with its own separators.
    normal.replace(QLatin1Char('.'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-'));
    const QStringList partes = normal.split(QLatin1Char('-'));
    // Three parts are required, of at most 4, 2 and 2 digits. These limits also keep toInt far
    // from overflow.
    bool ok = partes.size() == 3;
    int numeros[3] = {0, 0, 0};
    for (int i = 0; ok && i < 3; ++i) {
        const QString &p = partes[i];
        ok = !p.isEmpty() && p.size() <= (i == 0 ? 4 : 2);
        // Compares with '0' to '9' because signs, spaces and the digits of other scripts must not
        // pass.
        for (QChar c : p)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (ok)
            numeros[i] = p.toInt();
    }
    // Both failures meet here: a malformed text gives a null date, and a month such as 13 gives an
    // invalid one.
    const QDate d = ok ? QDate(numeros[0], numeros[1], numeros[2]) : QDate();
    if (!d.isValid())
        throw EConvertError(QStringLiteral("'%1' não é uma data válida").arg(texto));
    return ToTDateTime(d);
}

// Takes the parent and looks for gDif right under it, so the same function serves the state,
// municipal and CBS groups. When the group is absent, d keeps the values it had.
void lerDif(const xml::Element &pai, TgDif &d)
{
    const xml::Element g = filho(pai, "gDif");
    if (g.isNull())
        return;
    d.pDif = decimal(g, "pDif", T::tcDe4);
    d.vDif = decimal(g, "vDif");
}

// Follows the rule of lerDif: no gDevTrib, no change to d.
void lerDevTrib(const xml::Element &pai, TgDevTrib &d)
{
    const xml::Element g = filho(pai, "gDevTrib");
    if (!g.isNull())
        d.vDevTrib = decimal(g, "vDevTrib");
}

// Both rates are read as written in the document; the effective one is not worked out from the
// reduction.
void lerRed(const xml::Element &pai, TgRed &r)
{
    const xml::Element g = filho(pai, "gRed");
    if (g.isNull())
        return;
    r.pRedAliq = decimal(g, "pRedAliq", T::tcDe4);
    r.pAliqEfet = decimal(g, "pAliqEfet", T::tcDe4);
}

// Receives the group itself, not its parent, because the element's name differs between IBS and
// CBS while the fields inside are the same.
void lerCredPres(const xml::Element &g, TgIBSCBSCredPres &c)
{
    if (g.isNull())
        return;
    c.pCredPres = decimal(g, "pCredPres", T::tcDe4);
    c.vCredPres = decimal(g, "vCredPres");
    c.vCredPresCondSus = decimal(g, "vCredPresCondSus");
}

} // namespace

// A null element leaves `is` untouched, so an item without this tax keeps the values it came with.
// The rates pIS and pISEspec are read with the default type of decimal; only qTrib asks for
// T::tcDe4.
void TNFeXmlReader::LerIS(const xml::Element &e, TgIS &is)
{
    if (e.isNull())
        return;
    is.CSTIS = StrToCSTIS(texto(e, "CSTIS"));
    is.cClassTribIS = texto(e, "cClassTribIS");
    is.vBCIS = decimal(e, "vBCIS");
    is.pIS = decimal(e, "pIS");
    is.pISEspec = decimal(e, "pISEspec");
    is.uTrib = texto(e, "uTrib");
    is.qTrib = decimal(e, "qTrib", T::tcDe4);
    is.vIS = decimal(e, "vIS");
}

// Fills the item's structure group by group. Each group is optional and is looked up by name, so
// the order of the blocks here does not matter to the result. An absent group leaves its part of t
// as it was.
void TNFeXmlReader::LerIBSCBS(const xml::Element &e, TIBSCBS &t)
{
    if (e.isNull())
        return;
    t.CST = StrToCSTIBSCBS(texto(e, "CST"));
    t.cClassTrib = texto(e, "cClassTrib");
    // The conversion function is handed to codigo, instead of converting the result of texto as
    // done for CST above.
    t.indDoacao = codigo(e, "indDoacao", StrToIndicadorEx);

    // These two need no test here: each returns at once when it is given a null element.
    LerGIBSCBS(filho(e, "gIBSCBS"), t.gIBSCBS);
    LerGIBSCBSMono(filho(e, "gIBSCBSMono"), t.gIBSCBSMono);

    const xml::Element transf = filho(e, "gTransfCred");
    if (!transf.isNull()) {
        t.gTransfCred.vIBS = decimal(transf, "vIBS");
        t.gTransfCred.vCBS = decimal(transf, "vCBS");
    }

    const xml::Element ajuste = filho(e, "gAjusteCompet");
    // The test matters more here than in the other groups, because lerCompetencia throws when it
    // finds no valid month. Once the group is present, a bad competApur stops the reading with
    // EConvertError.
    if (!ajuste.isNull()) {
        t.gAjusteCompet.competApur = lerCompetencia(ajuste);
        t.gAjusteCompet.vIBS = decimal(ajuste, "vIBS");
        t.gAjusteCompet.vCBS = decimal(ajuste, "vCBS");
    }

    const xml::Element estorno = filho(e, "gEstornoCred");
    if (!estorno.isNull()) {
        t.gEstornoCred.vIBSEstCred = decimal(estorno, "vIBSEstCred");
        t.gEstornoCred.vCBSEstCred = decimal(estorno, "vCBSEstCred");
    }

    // The IBS and CBS credits inside are optional one by one; lerCredPres leaves alone the one
    // that is missing.
    const xml::Element credPres = filho(e, "gCredPresOper");
    if (!credPres.isNull()) {
        t.gCredPresOper.vBCCredPres = decimal(credPres, "vBCCredPres");
        t.gCredPresOper.cCredPres = StrTocCredPres(texto(credPres, "cCredPres"));
        lerCredPres(filho(credPres, "gIBSCredPres"), t.gCredPresOper.gIBSCredPres);
        lerCredPres(filho(credPres, "gCBSCredPres"), t.gCredPresOper.gCBSCredPres);
    }

    // The second group that carries competApur, so the same rule holds: if the group is present,
    // its month must be valid.
    const xml::Element zfm = filho(e, "gCredPresIBSZFM");
    if (!zfm.isNull()) {
        t.gCredPresIBSZFM.competApur = lerCompetencia(zfm);
        t.gCredPresIBSZFM.tpCredPresIBSZFM = StrTotpCredPresIBSZFM(texto(zfm, "tpCredPresIBSZFM"));
        t.gCredPresIBSZFM.vCredPresIBSZFM = decimal(zfm, "vCredPresIBSZFM");
    }
}

// Reads the tax of the item in three parallel blocks, state IBS, municipal IBS and CBS, and then
// two optional groups. Nothing is calculated or cross-checked: rates, amounts and totals are
// stored as the document states them.
void TNFeXmlReader::LerGIBSCBS(const xml::Element &e, TgIBSCBS &g)
{
    if (e.isNull())
        return;
    g.vBC = decimal(e, "vBC", T::tcDe4);

    // gDif, gDevTrib and gRed have the same names under the three taxes. Passing uf, mun or cbs as
    // the parent is what sends each one to its own structure, so parent and target must be changed
    // together.
    const xml::Element uf = filho(e, "gIBSUF");
    if (!uf.isNull()) {
        g.gIBSUF.pIBSUF = decimal(uf, "pIBSUF", T::tcDe4);
        lerDif(uf, g.gIBSUF.gDif);
        lerDevTrib(uf, g.gIBSUF.gDevTrib);
        lerRed(uf, g.gIBSUF.gRed);
        g.gIBSUF.vIBSUF = decimal(uf, "vIBSUF");
    }

    const xml::Element mun = filho(e, "gIBSMun");
    if (!mun.isNull()) {
        g.gIBSMun.pIBSMun = decimal(mun, "pIBSMun", T::tcDe4);
        lerDif(mun, g.gIBSMun.gDif);
        lerDevTrib(mun, g.gIBSMun.gDevTrib);
        lerRed(mun, g.gIBSMun.gRed);
        g.gIBSMun.vIBSMun = decimal(mun, "vIBSMun");
    }

    // A child of the group itself, beside gIBSUF and gIBSMun. It is read even if both are absent,
    // and is not summed from them.
    g.vIBS = decimal(e, "vIBS");

    const xml::Element cbs = filho(e, "gCBS");
    if (!cbs.isNull()) {
        g.gCBS.pCBS = decimal(cbs, "pCBS", T::tcDe4);
        lerDif(cbs, g.gCBS.gDif);
        lerDevTrib(cbs, g.gCBS.gDevTrib);
        lerRed(cbs, g.gCBS.gRed);
        g.gCBS.vCBS = decimal(cbs, "vCBS");
    }

    // r refers to the structure inside g, so these assignments fill the item directly. CSTReg goes
    // through the same conversion as the item's CST.
    const xml::Element reg = filho(e, "gTribRegular");
    if (!reg.isNull()) {
        TgTribRegular &r = g.gTribRegular;
        r.CSTReg = StrToCSTIBSCBS(texto(reg, "CSTReg"));
        r.cClassTribReg = texto(reg, "cClassTribReg");
        r.pAliqEfetRegIBSUF = decimal(reg, "pAliqEfetRegIBSUF", T::tcDe4);
        r.vTribRegIBSUF = decimal(reg, "vTribRegIBSUF");
        r.pAliqEfetRegIBSMun = decimal(reg, "pAliqEfetRegIBSMun", T::tcDe4);
        r.vTribRegIBSMun = decimal(reg, "vTribRegIBSMun");
        r.pAliqEfetRegCBS = decimal(reg, "pAliqEfetRegCBS", T::tcDe4);
        r.vTribRegCBS = decimal(reg, "vTribRegCBS");
    }

    // Rate and amount come in pairs for state, municipality and CBS. The rates are read with
    // T::tcDe4, the amounts with the default type.
    const xml::Element gov = filho(e, "gTribCompraGov");
    if (!gov.isNull()) {
        TgTribCompraGov &c = g.gTribCompraGov;
        c.pAliqIBSUF = decimal(gov, "pAliqIBSUF", T::tcDe4);
        c.vTribIBSUF = decimal(gov, "vTribIBSUF");
        c.pAliqIBSMun = decimal(gov, "pAliqIBSMun", T::tcDe4);
        c.vTribIBSMun = decimal(gov, "vTribIBSMun");
        c.pAliqCBS = decimal(gov, "pAliqCBS", T::tcDe4);
        c.vTribCBS = decimal(gov, "vTribCBS");
    }
}

// Reads the single-phase taxation groups. Their names differ only in the ending, and so do the
// fields inside, so a tag and its target must carry the same ending.
void TNFeXmlReader::LerGIBSCBSMono(const xml::Element &e, TgIBSCBSMono &m)
{
    if (e.isNull())
        return;
    // Quantity and rates per unit are read with T::tcDe4, the amounts with the default type; the
    // groups below follow the same split.
    const xml::Element padrao = filho(e, "gMonoPadrao");
    if (!padrao.isNull()) {
        m.gMonoPadrao.qBCMono = decimal(padrao, "qBCMono", T::tcDe4);
        m.gMonoPadrao.adRemIBS = decimal(padrao, "adRemIBS", T::tcDe4);
        m.gMonoPadrao.adRemCBS = decimal(padrao, "adRemCBS", T::tcDe4);
        m.gMonoPadrao.vIBSMono = decimal(padrao, "vIBSMono");
        m.gMonoPadrao.vCBSMono = decimal(padrao, "vCBSMono");
    }
    // Reten, not to be mixed up with the Ret group that follows: both have the same five kinds of
    // field and differ only in the ending of the names.
    const xml::Element reten = filho(e, "gMonoReten");
    if (!reten.isNull()) {
        m.gMonoReten.qBCMonoReten = decimal(reten, "qBCMonoReten", T::tcDe4);
        m.gMonoReten.adRemIBSReten = decimal(reten, "adRemIBSReten", T::tcDe4);
        m.gMonoReten.vIBSMonoReten = decimal(reten, "vIBSMonoReten");
        m.gMonoReten.adRemCBSReten = decimal(reten, "adRemCBSReten", T::tcDe4);
        m.gMonoReten.vCBSMonoReten = decimal(reten, "vCBSMonoReten");
    }
    const xml::Element ret = filho(e, "gMonoRet");
    if (!ret.isNull()) {
        m.gMonoRet.qBCMonoRet = decimal(ret, "qBCMonoRet", T::tcDe4);
        m.gMonoRet.adRemIBSRet = decimal(ret, "adRemIBSRet", T::tcDe4);
        m.gMonoRet.vIBSMonoRet = decimal(ret, "vIBSMonoRet");
        m.gMonoRet.adRemCBSRet = decimal(ret, "adRemCBSRet", T::tcDe4);
        m.gMonoRet.vCBSMonoRet = decimal(ret, "vCBSMonoRet");
    }
    // Has no quantity or unit rate: a percentage and an amount for each of the two taxes.
    const xml::Element dif = filho(e, "gMonoDif");
    if (!dif.isNull()) {
        m.gMonoDif.pDifIBS = decimal(dif, "pDifIBS", T::tcDe4);
        m.gMonoDif.vIBSMonoDif = decimal(dif, "vIBSMonoDif");
        m.gMonoDif.pDifCBS = decimal(dif, "pDifCBS", T::tcDe4);
        m.gMonoDif.vCBSMonoDif = decimal(dif, "vCBSMonoDif");
    }
    // The item's totals sit directly under the element, outside the four groups, so they are read
    // whichever of those are present.
    m.vTotIBSMonoItem = decimal(e, "vTotIBSMonoItem");
    m.vTotCBSMonoItem = decimal(e, "vTotCBSMonoItem");
}

// Unlike LerIS, which fills a structure it is given, this writes into the document the reader
// holds, so NFe must be set before the call.
void TNFeXmlReader::LerISTot(const xml::Element &e)
{
    if (!e.isNull())
        NFe->Total.ISTot.vIS = decimal(e, "vIS");
}

// Fills the document's totals through NFe, which must already be set. The figures are those stated
// in the XML, not sums of the items, so a difference between the two can still be found after
// reading.
void TNFeXmlReader::LerIBSCBSTot(const xml::Element &e)
{
    if (e.isNull())
        return;
    TIBSCBSTot &t = NFe->Total.IBSCBSTot;
    t.vBCIBSCBS = decimal(e, "vBCIBSCBS");

    // In the totals the state and municipal groups are nested inside gIBS, so they are looked up
    // from ibs and not from e. Without gIBS neither is read.
    const xml::Element ibs = filho(e, "gIBS");
    if (!ibs.isNull()) {
        const xml::Element uf = filho(ibs, "gIBSUF");
        if (!uf.isNull()) {
            // vDif and vDevTrib are direct children here, while in an item they sit inside gDif
            // and gDevTrib. That is why lerDif and lerDevTrib are not used for the totals.
            t.gIBS.gIBSUFTot.vDif = decimal(uf, "vDif");
            t.gIBS.gIBSUFTot.vDevTrib = decimal(uf, "vDevTrib");
            t.gIBS.gIBSUFTot.vIBSUF = decimal(uf, "vIBSUF");
        }
        const xml::Element mun = filho(ibs, "gIBSMun");
        if (!mun.isNull()) {
            t.gIBS.gIBSMunTot.vDif = decimal(mun, "vDif");
            t.gIBS.gIBSMunTot.vDevTrib = decimal(mun, "vDevTrib");
            t.gIBS.gIBSMunTot.vIBSMun = decimal(mun, "vIBSMun");
        }
        t.gIBS.vIBS = decimal(ibs, "vIBS");
        t.gIBS.vCredPres = decimal(ibs, "vCredPres");
        t.gIBS.vCredPresCondSus = decimal(ibs, "vCredPresCondSus");
    }

    // CBS has no split by state and municipality, so its deferral, refund and credit figures are
    // all at this one level.
    const xml::Element cbs = filho(e, "gCBS");
    if (!cbs.isNull()) {
        t.gCBS.vDif = decimal(cbs, "vDif");
        t.gCBS.vDevTrib = decimal(cbs, "vDevTrib");
        t.gCBS.vCBS = decimal(cbs, "vCBS");
        t.gCBS.vCredPres = decimal(cbs, "vCredPres");
        t.gCBS.vCredPresCondSus = decimal(cbs, "vCredPresCondSus");
    }

    // One flat group holds what the items spread over gMonoPadrao, gMonoReten and gMonoRet; here
    // the endings of the names alone tell the three pairs apart.
    const xml::Element mono = filho(e, "gMono");
    if (!mono.isNull()) {
        t.gMono.vIBSMono = decimal(mono, "vIBSMono");
        t.gMono.vCBSMono = decimal(mono, "vCBSMono");
        t.gMono.vIBSMonoReten = decimal(mono, "vIBSMonoReten");
        t.gMono.vCBSMonoReten = decimal(mono, "vCBSMonoReten");
        t.gMono.vIBSMonoRet = decimal(mono, "vIBSMonoRet");
        t.gMono.vCBSMonoRet = decimal(mono, "vCBSMonoRet");
    }

    // Same element and field names as in an item, but this one is searched under the totals
    // element and goes to the totals structure.
    const xml::Element estorno = filho(e, "gEstornoCred");
    if (!estorno.isNull()) {
        t.gEstornoCred.vIBSEstCred = decimal(estorno, "vIBSEstCred");
        t.gEstornoCred.vCBSEstCred = decimal(estorno, "vCBSEstCred");
    }
}
