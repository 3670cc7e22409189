// Items of the document: product, its optional groups, returned goods and
// item observations.

#include "fiscal/document/NFeXmlReader.h"

#include "fiscal/document/NFeXmlReaderCampos.h"
#include "platform/base/Format.h"

using namespace leitura_nfe;

// Appends one item to NFe->Det and fills it in place. infNFe.Versao and Ide have to be read
// before, since LerProd is gated by the version and LerIPI looks at the operation type.
void TNFeXmlReader::LerDet(const xml::Element &det)
{
    // The item belongs to the document from here on; if a later lookup throws, it stays in the
    // list partly filled.
    TDetCollectionItem &item = NFe->Det.New();
    // The item keeps the number it was written with (checked with the
    // layout before the groups are read).
    item.Prod.nItem = det.attribute(QStringLiteral("nItem")).toInt();
    item.infAdProd = texto(det, "infAdProd");
    LerProd(unico(det, "prod"), item.Prod);
    LerImposto(unico(det, "imposto"), item.Imposto);

    // Returned goods: this group is a sibling of imposto, directly under det. Its IPI is a
    // different element from imposto/IPI and has only the returned amount, which goes to the item
    // and not to Imposto.IPI.
    const xml::Element devol = unico(det, "impostoDevol");
    if (!devol.isNull()) {
        item.pDevol = moeda(devol, "pDevol");
        const xml::Element ipi = filho(devol, "IPI");
        if (!ipi.isNull())
            item.vIPIDevol = moeda(ipi, "vIPIDevol");
    }

    const xml::Element obsItem = filho(det, "obsItem");
    if (!obsItem.isNull()) {
        // Shared by the two kinds of observation. The field name is an attribute and the text a
        // child element; a missing attribute leaves xCampo alone, while a missing xTexto sets the
        // text to "".
        auto lerObs = [](const xml::Element &e, TobsItem &obs) {
            if (e.isNull())
                return;
            if (e.hasAttribute(QStringLiteral("xCampo")))
                obs.xCampo = e.attribute(QStringLiteral("xCampo"));
            obs.xTexto = texto(e, "xTexto");
        };
        lerObs(filho(obsItem, "obsCont"), item.obsCont);
        lerObs(filho(obsItem, "obsFisco"), item.obsFisco);
    }

    item.vItem = moeda(det, "vItem");

    // Here nItem is a child element holding the item number in the referenced document, not the
    // attribute that numbers det.
    const xml::Element dfeRef = filho(det, "DFeReferenciado");
    if (!dfeRef.isNull()) {
        item.DFeReferenciado.chaveAcesso = texto(dfeRef, "chaveAcesso");
        item.DFeReferenciado.nItem = inteiro(dfeRef, "nItem");
    }
}

// Overwrites the plain fields, so absent elements reset them. CredPresumido and NVE are appended
// to, while the other lists filled directly here are cleared first; LerDet passes an item it has
// just added. The veicProd and comb groups change nothing when absent.
void TNFeXmlReader::LerProd(const xml::Element &prod, TProd &p)
{
    if (prod.isNull())
        return;
    // Depends on infNFe.Versao being set already. The test is "at least", so 4.00 passes and 3.10
    // does not.
    const bool v4 = DesdeVersao(4.00);

    p.cProd = texto(prod, "cProd");
    p.cEAN = texto(prod, "cEAN");
    p.cBarra = texto(prod, "cBarra");
    p.xProd = texto(prod, "xProd");
    p.NCM = texto(prod, "NCM");
    p.CEST = texto(prod, "CEST");
    // Below 4.00 these fields are skipped rather than reset: they keep the item's values even if
    // the elements are present.
    if (v4) {
        p.indEscala = codigo(prod, "indEscala", StrToindEscala);
        p.CNPJFab = texto(prod, "CNPJFab");
        p.cBenef = texto(prod, "cBenef");
        for (const xml::Element &g : filhos(prod, "gCred")) {
            TCredPresumidoCollectionItem &c = p.CredPresumido.New();
            c.cCredPresumido = ObterConteudo(filho(g, "cCredPresumido"), T::tcStr).toString();
            c.pCredPresumido = ObterConteudo(filho(g, "pCredPresumido"), T::tcDe4).toDouble();
            c.vCredPresumido = ObterConteudo(filho(g, "vCredPresumido"), T::tcDe2).toDouble();
        }
    }
    // This converter has no ok flag, so it is called directly instead of through codigo; for an
    // absent element the result is whatever it gives for "".
    p.tpCredPresIBSZFM = StrTotpCredPresIBSZFM(texto(prod, "tpCredPresIBSZFM"));
    p.EXTIPI = texto(prod, "EXTIPI");
    p.CFOP = esp(prod, "CFOP");
    p.uCom = texto(prod, "uCom");
    p.qCom = moeda(prod, "qCom", T::tcDe4);
    // Unit prices may carry up to ten decimals, as in 1.2345678901, so they are read as double
    // with tcDe10, while quantities and totals go through moeda. vUnTrib below follows the same
    // rule.
    p.vUnCom = decimal(prod, "vUnCom", T::tcDe10);
    p.vProd = moeda(prod, "vProd");
    p.cEANTrib = texto(prod, "cEANTrib");
    p.cBarraTrib = texto(prod, "cBarraTrib");
    p.uTrib = texto(prod, "uTrib");
    p.qTrib = moeda(prod, "qTrib", T::tcDe4);
    p.vUnTrib = decimal(prod, "vUnTrib", T::tcDe10);
    p.vFrete = moeda(prod, "vFrete");
    p.vSeg = moeda(prod, "vSeg");
    p.vDesc = moeda(prod, "vDesc");
    p.vOutro = moeda(prod, "vOutro");
    p.IndTot = codigo(prod, "indTot", StrToindTot);
    p.xPed = texto(prod, "xPed");
    p.nItemPed = texto(prod, "nItemPed");
    p.nRECOPI = texto(prod, "nRECOPI");
    p.nFCI = texto(prod, "nFCI");
    p.indBemMovelUsado = codigo(prod, "indBemMovelUsado", StrToIndicadorEx);

    // An NVE element holds its value directly, so the element itself is converted instead of a
    // child looked up by name.
    for (const xml::Element &e : filhos(prod, "NVE"))
        p.NVE.New().NVE = ObterConteudo(e, T::tcStr).toString();

    const QList<xml::Element> dis = filhos(prod, "DI");
    // Cleared even when the product has no DI, so the list ends up matching the text exactly.
    p.DI.Clear();
    for (const xml::Element &e : dis)
        LerDI(e, p.DI.New());

    p.detExport.Clear();
    for (const xml::Element &e : filhos(prod, "detExport")) {
        TdetExportCollectionItem &x = p.detExport.New();
        x.nDraw = texto(e, "nDraw");
        // The indirect export data is optional; without it nRE, chNFe and qExport stay as New left
        // them.
        const xml::Element ind = filho(e, "exportInd");
        if (!ind.isNull()) {
            x.nRE = texto(ind, "nRE");
            x.chNFe = texto(ind, "chNFe");
            x.qExport = moeda(ind, "qExport", T::tcDe4);
        }
    }

    p.rastro.Clear();
    for (const xml::Element &e : filhos(prod, "rastro")) {
        TRastroCollectionItem &r = p.rastro.New();
        r.nLote = texto(e, "nLote");
        r.qLote = moeda(e, "qLote", T::tcDe3);
        // A missing date reads as the zero date, not as an error; a text that is not a date
        // raises.
        r.dFab = data(e, "dFab");
        r.dVal = data(e, "dVal");
        r.cAgreg = texto(e, "cAgreg");
    }

    LerVeicProd(filho(prod, "veicProd"), p.veicProd);

    p.med.Clear();
    // The batch fields of older layouts and cProdANVISA of newer ones are looked up without a
    // version test; those the layout lacks read as "", 0 or the zero date.
    for (const xml::Element &e : filhos(prod, "med")) {
        TMedCollectionItem &m = p.med.New();
        m.cProdANVISA = texto(e, "cProdANVISA");
        m.xMotivoIsencao = texto(e, "xMotivoIsencao");
        m.nLote = texto(e, "nLote");
        m.qLote = moeda(e, "qLote", T::tcDe3);
        m.dFab = data(e, "dFab");
        m.dVal = data(e, "dVal");
        m.vPMC = moeda(e, "vPMC");
    }

    p.arma.Clear();
    for (const xml::Element &e : filhos(prod, "arma")) {
        TArmaCollectionItem &a = p.arma.New();
        // A weapon type outside the list raises, with the entry already added to arma.
        a.tpArma = codigo(e, "tpArma", StrTotpArma);
        a.nSerie = texto(e, "nSerie");
        a.nCano = texto(e, "nCano");
        a.descr = texto(e, "descr");
    }

    LerComb(filho(prod, "comb"), p.comb);
}

// Fills an entry LerProd has just added. Transport route and intermediation are normalized through
// a number before being converted; the other fields are taken directly.
void TNFeXmlReader::LerDI(const xml::Element &di, TDICollectionItem &d)
{
    d.nDi = texto(di, "nDI");
    d.dDi = data(di, "dDI");
    d.xLocDesemb = texto(di, "xLocDesemb");
    d.UFDesemb = texto(di, "UFDesemb");
    d.dDesemb = data(di, "dDesemb");
    // Read as numbers so that "04" and "4" are the same code.
    d.tpViaTransp = converteCampo(filho(di, "tpViaTransp"), inteiroTexto(di, "tpViaTransp"), StrToTipoViaTransp);
    d.vAFRMM = moeda(di, "vAFRMM");
    // The element goes along with the normalized code so that an error can name the field: "02" is
    // looked up as "2".
    d.tpIntermedio = converteCampo(filho(di, "tpIntermedio"), inteiroTexto(di, "tpIntermedio"), StrToTipoIntermedio);
    d.CNPJ = ObterCNPJCPF(di);
    d.UFTerceiro = texto(di, "UFTerceiro");
    d.cExportador = texto(di, "cExportador");
    d.adi.Clear();
    // One entry per addition, in document order. The element is spelled nSeqAdic, the field
    // nSeqAdi.
    for (const xml::Element &e : filhos(di, "adi")) {
        TAdiCollectionItem &a = d.adi.New();
        a.nAdicao = inteiro(e, "nAdicao");
        a.nSeqAdi = inteiro(e, "nSeqAdic");
        a.cFabricante = texto(e, "cFabricante");
        a.vDescDI = moeda(e, "vDescDI");
        a.nDraw = texto(e, "nDraw");
    }
}

// An absent group leaves the vehicle data as it was. Some element names differ from the fields
// only in case (tpOp and tpOP, cilin and Cilin), and the lookup needs the XML spelling.
void TNFeXmlReader::LerVeicProd(const xml::Element &e, TveicProd &v)
{
    if (e.isNull())
        return;
    v.tpOP = codigo(e, "tpOp", StrTotpOP);
    v.chassi = texto(e, "chassi");
    v.cCor = texto(e, "cCor");
    v.xCor = texto(e, "xCor");
    // Power, displacement and weights are kept as text, exactly as written, so no number check
    // applies to them; years and type codes below are integers and raise on anything else.
    v.pot = texto(e, "pot");
    v.Cilin = texto(e, "cilin");
    v.pesoL = texto(e, "pesoL");
    v.pesoB = texto(e, "pesoB");
    v.nSerie = texto(e, "nSerie");
    v.tpComb = texto(e, "tpComb");
    v.nMotor = texto(e, "nMotor");
    v.CMT = texto(e, "CMT");
    v.dist = texto(e, "dist");
    v.anoMod = inteiro(e, "anoMod");
    v.anoFab = inteiro(e, "anoFab");
    v.tpPint = texto(e, "tpPint");
    v.tpVeic = inteiro(e, "tpVeic");
    v.espVeic = inteiro(e, "espVeic");
    v.VIN = texto(e, "VIN");
    v.condVeic = codigo(e, "condVeic", StrTocondVeic);
    v.cMod = texto(e, "cMod");
    v.cCorDENATRAN = texto(e, "cCorDENATRAN");
    v.lota = inteiro(e, "lota");
    v.tpRest = inteiro(e, "tpRest");
}

// Plain fields of a present comb are overwritten, each inner group only when it exists, and
// origComb is appended to.
void TNFeXmlReader::LerComb(const xml::Element &e, TComb &c)
{
    if (e.isNull())
        return;
    c.cProdANP = inteiro(e, "cProdANP");
    c.pMixGN = moeda(e, "pMixGN", T::tcDe4);
    c.descANP = texto(e, "descANP");
    c.pGLP = moeda(e, "pGLP", T::tcDe4);
    c.pGNn = moeda(e, "pGNn", T::tcDe4);
    c.pGNi = moeda(e, "pGNi", T::tcDe4);
    c.vPart = moeda(e, "vPart");
    c.CODIF = esp(e, "CODIF");
    c.qTemp = moeda(e, "qTemp", T::tcDe4);
    // UFCons and UFcons are two different elements, as XML names are case-sensitive. This one
    // fills the field of comb itself, the other the one inside ICMSCons.
    c.UFcons = texto(e, "UFCons");
    // Older writers put the consumption state as UFcons straight under comb;
    // an ICMSCons group read below wins over it.
    c.ICMSCons.UFcons = texto(e, "UFcons");

    const xml::Element cide = filho(e, "CIDE");
    if (!cide.isNull()) {
        c.CIDE.qBCProd = moeda(cide, "qBCProd", T::tcDe4);
        c.CIDE.vAliqProd = moeda(cide, "vAliqProd", T::tcDe4);
        c.CIDE.vCIDE = moeda(cide, "vCIDE");
    }

    const xml::Element enc = filho(e, "encerrante");
    if (!enc.isNull()) {
        c.encerrante.nBico = inteiro(enc, "nBico");
        c.encerrante.nBomba = inteiro(enc, "nBomba");
        c.encerrante.nTanque = inteiro(enc, "nTanque");
        // Pump readings are read with tcDe3, unlike the default of moeda.
        c.encerrante.vEncIni = moeda(enc, "vEncIni", T::tcDe3);
        c.encerrante.vEncFin = moeda(enc, "vEncFin", T::tcDe3);
    }

    c.pBio = moeda(e, "pBio", T::tcDe4);

    // One entry per origin of the fuel, each with its own share; a blend from two states gives two
    // entries.
    for (const xml::Element &o : filhos(e, "origComb")) {
        TorigCombCollectionItem &item = c.origComb.New();
        item.indImport = codigo(o, "indImport", StrToindImport);
        item.cUFOrig = inteiro(o, "cUFOrig");
        item.pOrig = moeda(o, "pOrig", T::tcDe4);
    }

    // These ICMS amounts belong to the fuel group and are stored in comb, apart from the item's
    // own ICMS read by LerICMS.
    const xml::Element icms = filho(e, "ICMSComb");
    if (!icms.isNull()) {
        c.ICMS.vBCICMS = moeda(icms, "vBCICMS");
        c.ICMS.vICMS = moeda(icms, "vICMS");
        c.ICMS.vBCICMSST = moeda(icms, "vBCICMSST");
        c.ICMS.vICMSST = moeda(icms, "vICMSST");
    }

    const xml::Element inter = filho(e, "ICMSInter");
    if (!inter.isNull()) {
        c.ICMSInter.vBCICMSSTDest = moeda(inter, "vBCICMSSTDest");
        c.ICMSInter.vICMSSTDest = moeda(inter, "vICMSSTDest");
    }

    // Has to stay after the UFcons read above: with "SP" there and "PR" in this group, the result
    // is "PR".
    const xml::Element cons = filho(e, "ICMSCons");
    if (!cons.isNull()) {
        c.ICMSCons.vBCICMSSTCons = moeda(cons, "vBCICMSSTCons");
        c.ICMSCons.vICMSSTCons = moeda(cons, "vICMSSTCons");
        c.ICMSCons.UFcons = texto(cons, "UFCons");
    }
}
