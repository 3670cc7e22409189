// Document groups after the items: totals, transport, billing, payments,
// intermediary, additional information, export, purchase, sugar cane and
// the technical responsible.

#include "fiscal/document/NFeXmlReader.h"

#include "fiscal/document/NFeXmlReaderCampos.h"
#include "platform/base/Format.h"

using namespace leitura_nfe;

// Copies the XML groups that follow the items into the NFe object. A method that receives its own
// group returns at once when that element is null, so the matching fields keep the values they
// had. LerCobrEPag works from infNFe instead, because the place of the payments depends on the
// layout version, and passes each payment to LerDetPag. Lists are cleared before they are filled,
// since New() adds to what is already there. Versions are tested with DesdeVersao, so the version
// must be known before these methods run.
void TNFeXmlReader::LerTotal(const xml::Element &total)
{
    if (total.isNull())
        return;
    TTotal &t = NFe->Total;

    // The blocks inside total are independent of each other: one that is missing is skipped with
    // its fields untouched, and reading goes on with the next.
    const xml::Element icms = unico(total, "ICMSTot");
    if (!icms.isNull()) {
        TICMSTot &i = t.ICMSTot;
        i.vBC = moeda(icms, "vBC");
        i.vICMS = moeda(icms, "vICMS");
        i.vICMSDeson = moeda(icms, "vICMSDeson");
        i.vFCPUFDest = moeda(icms, "vFCPUFDest");
        i.vICMSUFDest = moeda(icms, "vICMSUFDest");
        i.vICMSUFRemet = moeda(icms, "vICMSUFRemet");
        i.vFCP = moeda(icms, "vFCP");
        i.vBCST = moeda(icms, "vBCST");
        i.vST = moeda(icms, "vST");
        i.vFCPST = moeda(icms, "vFCPST");
        i.vFCPSTRet = moeda(icms, "vFCPSTRet");
        i.qBCMono = moeda(icms, "qBCMono");
        i.vICMSMono = moeda(icms, "vICMSMono");
        i.qBCMonoReten = moeda(icms, "qBCMonoReten");
        i.vICMSMonoReten = moeda(icms, "vICMSMonoReten");
        i.qBCMonoRet = moeda(icms, "qBCMonoRet");
        i.vICMSMonoRet = moeda(icms, "vICMSMonoRet");
        i.vProd = moeda(icms, "vProd");
        i.vFrete = moeda(icms, "vFrete");
        i.vSeg = moeda(icms, "vSeg");
        i.vDesc = moeda(icms, "vDesc");
        i.vII = moeda(icms, "vII");
        i.vIPI = moeda(icms, "vIPI");
        i.vIPIDevol = moeda(icms, "vIPIDevol");
        i.vPIS = moeda(icms, "vPIS");
        i.vCOFINS = moeda(icms, "vCOFINS");
        i.vOutro = moeda(icms, "vOutro");
        i.vNF = moeda(icms, "vNF");
        i.vTotTrib = moeda(icms, "vTotTrib");
    }

    const xml::Element iss = filho(total, "ISSQNtot");
    if (!iss.isNull()) {
        TISSQNtot &s = t.ISSQNtot;
        s.vServ = moeda(iss, "vServ");
        s.vBC = moeda(iss, "vBC");
        s.vISS = moeda(iss, "vISS");
        s.vPIS = moeda(iss, "vPIS");
        s.vCOFINS = moeda(iss, "vCOFINS");
        // These fields are read from layout 3.00 on; for an older document they keep the values
        // they had, even if the element is present.
        if (DesdeVersao(3.00)) {
            s.dCompet = data(iss, "dCompet");
            s.vDeducao = moeda(iss, "vDeducao");
            s.vOutro = moeda(iss, "vOutro");
            s.vDescIncond = moeda(iss, "vDescIncond");
            s.vDescCond = moeda(iss, "vDescCond");
            s.vISSRet = moeda(iss, "vISSRet");
            // An absent or empty cRegTrib is turned into "0", so the converter gets a code to look
            // up and not an empty text.
            QString regime = texto(iss, "cRegTrib");
            if (regime.isEmpty())
                regime = QStringLiteral("0");
            // Element and text are passed separately because the text may be the "0" put in above,
            // which does not stand in the XML.
            s.cRegTrib = converteCampo(filho(iss, "cRegTrib"), regime, StrToRegTribISSQN);
        }
    }

    const xml::Element ret = filho(total, "retTrib");
    if (!ret.isNull()) {
        TretTrib &r = t.retTrib;
        r.vRetPIS = moeda(ret, "vRetPIS");
        r.vRetCOFINS = moeda(ret, "vRetCOFINS");
        r.vRetCSLL = moeda(ret, "vRetCSLL");
        r.vBCIRRF = moeda(ret, "vBCIRRF");
        r.vIRRF = moeda(ret, "vIRRF");
        r.vBCRetPrev = moeda(ret, "vBCRetPrev");
        r.vRetPrev = moeda(ret, "vRetPrev");
    }

    // No null test is made here: both methods are called even when their group is missing and have
    // to accept a null element.
    LerISTot(filho(total, "ISTot"));
    LerIBSCBSTot(filho(total, "IBSCBSTot"));

    // vNFTot is a direct child of total, beside ICMSTot and not inside it, so it is read from
    // total itself.
    t.vNFTot = decimal(total, "vNFTot");
}

void TNFeXmlReader::LerTransp(const xml::Element &transp)
{
    if (transp.isNull())
        return;
    TTransp &t = NFe->Transp;
    t.modFrete = codigo(transp, "modFrete", StrTomodFrete);
    t.vagao = texto(transp, "vagao");
    t.balsa = texto(transp, "balsa");

    const xml::Element transporta = filho(transp, "transporta");
    if (!transporta.isNull()) {
        t.Transporta.CNPJCPF = ObterCNPJCPF(transporta);
        t.Transporta.xNome = texto(transporta, "xNome");
        t.Transporta.IE = texto(transporta, "IE");
        t.Transporta.xEnder = texto(transporta, "xEnder");
        t.Transporta.xMun = texto(transporta, "xMun");
        t.Transporta.UF = texto(transporta, "UF");
    }

    const xml::Element ret = filho(transp, "retTransp");
    if (!ret.isNull()) {
        t.retTransp.vServ = moeda(ret, "vServ");
        t.retTransp.vBCRet = moeda(ret, "vBCRet");
        t.retTransp.pICMSRet = moeda(ret, "pICMSRet");
        t.retTransp.vICMSRet = moeda(ret, "vICMSRet");
        t.retTransp.CFOP = esp(ret, "CFOP");
        t.retTransp.cMunFG = inteiro(ret, "cMunFG");
    }

    const xml::Element veic = filho(transp, "veicTransp");
    if (!veic.isNull()) {
        t.veicTransp.placa = texto(veic, "placa");
        t.veicTransp.UF = texto(veic, "UF");
        t.veicTransp.RNTC = texto(veic, "RNTC");
    }

    // The list is emptied even when transp has no reboque, so trailers of a document read earlier
    // into the same object do not survive.
    t.Reboque.Clear();
    for (const xml::Element &e : filhos(transp, "reboque")) {
        TReboqueCollectionItem &r = t.Reboque.New();
        r.placa = texto(e, "placa");
        r.UF = texto(e, "UF");
        r.RNTC = texto(e, "RNTC");
    }

    t.Vol.Clear();
    for (const xml::Element &e : filhos(transp, "vol")) {
        TVolCollectionItem &v = t.Vol.New();
        v.qVol = inteiro(e, "qVol");
        v.esp = texto(e, "esp");
        v.marca = texto(e, "marca");
        v.nVol = texto(e, "nVol");
        // Weights ask for tcDe3 in place of the default of moeda, because the layout gives them
        // three decimals, as in 12.345.
        v.pesoL = moeda(e, "pesoL", T::tcDe3);
        v.pesoB = moeda(e, "pesoB", T::tcDe3);
        v.Lacres.Clear();
        // Each lacres element carries a single nLacre, so a volume with three seals has three
        // lacres elements and gives three items.
        for (const xml::Element &l : filhos(e, "lacres"))
            v.Lacres.New().nLacre = texto(l, "nLacre");
    }
}

// Reads billing and then payments. It takes infNFe because in layout 3.x the payments are several
// pag elements directly under it, while from 4.00 on a single pag wraps them.
void TNFeXmlReader::LerCobrEPag(const xml::Element &infNFe)
{
    const xml::Element cobr = unico(infNFe, "cobr");
    if (!cobr.isNull()) {
        const xml::Element fat = filho(cobr, "fat");
        if (!fat.isNull()) {
            NFe->Cobr.Fat.nFat = texto(fat, "nFat");
            NFe->Cobr.Fat.vOrig = moeda(fat, "vOrig");
            NFe->Cobr.Fat.vDesc = moeda(fat, "vDesc");
            NFe->Cobr.Fat.vLiq = moeda(fat, "vLiq");
        }
        NFe->Cobr.Dup.Clear();
        // Instalments are read whether or not fat was present, as the two are independent children
        // of cobr.
        for (const xml::Element &e : filhos(cobr, "dup")) {
            TDupCollectionItem &d = NFe->Cobr.Dup.New();
            d.nDup = texto(e, "nDup");
            d.dVenc = data(e, "dVenc");
            d.vDup = moeda(e, "vDup");
        }
    }

    // The newest layout has to be tested first, because a 4.00 document also satisfies the test
    // for 3.00. Below 3.00 neither branch runs and the payment list is left alone.
    if (DesdeVersao(4.00)) {
        NFe->pag.Clear();
        const xml::Element pag = filho(infNFe, "pag");
        if (!pag.isNull()) {
            // The change belongs to the whole payment group and not to one payment, so it is
            // stored on the collection and not on an item.
            NFe->pag.vTroco = moeda(pag, "vTroco");
            for (const xml::Element &e : filhos(pag, "detPag"))
                LerDetPag(e);
        }
    } else if (DesdeVersao(3.00)) {
        // Layout 3.x repeats pag itself, one per payment, with no change.
        NFe->pag.Clear();
        for (const xml::Element &e : filhos(infNFe, "pag"))
            LerDetPag(e);
    }
}

// Appends one payment to NFe->pag. The element is a detPag in layout 4.00 and a pag in 3.x, and
// both hold the same child names. The list is not cleared here, so the caller does that once
// before its loop.
void TNFeXmlReader::LerDetPag(const xml::Element &e)
{
    TpagCollectionItem &p = NFe->pag.New();
    p.indPag = StrToIndicadorPagamento(texto(e, "indPag"));
    p.tPag = codigo(e, "tPag", StrToFormaPagamento);
    p.xPag = texto(e, "xPag");
    p.vPag = moeda(e, "vPag");
    p.dPag = data(e, "dPag");
    p.CNPJPag = texto(e, "CNPJPag");
    p.UFPag = texto(e, "UFPag");
    // Without a card group, the card fields keep the start values that New() gave the item.
    const xml::Element card = filho(e, "card");
    if (!card.isNull()) {
        p.tpIntegra = codigo(card, "tpIntegra", StrTotpIntegra);
        p.CNPJ = texto(card, "CNPJ");
        p.tBand = codigo(card, "tBand", StrToBandeiraCartao);
        p.cAut = texto(card, "cAut");
        p.CNPJReceb = texto(card, "CNPJReceb");
        p.idTermPag = texto(card, "idTermPag");
    }
}

void TNFeXmlReader::LerInfIntermed(const xml::Element &e)
{
    if (e.isNull())
        return;
    NFe->infIntermed.CNPJ = texto(e, "CNPJ");
    NFe->infIntermed.idCadIntTran = texto(e, "idCadIntTran");
}

void TNFeXmlReader::LerInfAdic(const xml::Element &e)
{
    if (e.isNull())
        return;
    TInfAdic &a = NFe->InfAdic;
    a.infAdFisco = texto(e, "infAdFisco");
    a.infCpl = texto(e, "infCpl");

    // obsCont and obsFisco have the same shape in the XML but are filled through separate lists,
    // so the lambda takes the list as auto and one body serves both.
    auto lerObs = [&e](const char *nome, auto &lista) {
        lista.Clear();
        for (const xml::Element &o : filhos(e, nome)) {
            auto &item = lista.New();
            // The name of the remark is an attribute, while its text is a child element. If the
            // attribute is missing, xCampo keeps its start value.
            if (o.hasAttribute(QStringLiteral("xCampo")))
                item.xCampo = o.attribute(QStringLiteral("xCampo"));
            item.xTexto = texto(o, "xTexto");
        }
    };
    lerObs("obsCont", a.obsCont);
    lerObs("obsFisco", a.obsFisco);

    a.procRef.Clear();
    for (const xml::Element &p : filhos(e, "procRef")) {
        TprocRefCollectionItem &r = a.procRef.New();
        r.nProc = texto(p, "nProc");
        r.indProc = codigo(p, "indProc", StrToIndProc);
        r.tpAto = codigo(p, "tpAto", StrTotpAto);
    }
}

void TNFeXmlReader::LerExporta(const xml::Element &e)
{
    if (e.isNull())
        return;
    TExporta &x = NFe->exporta;
    // The member is spelled UFembarq but the element UFEmbarq; XML names are case-sensitive, so
    // the two spellings must not be made equal.
    x.UFembarq = texto(e, "UFEmbarq");
    x.xLocEmbarq = texto(e, "xLocEmbarq");
    x.UFSaidaPais = texto(e, "UFSaidaPais");
    x.xLocExporta = texto(e, "xLocExporta");
    x.xLocDespacho = texto(e, "xLocDespacho");
}

void TNFeXmlReader::LerCompra(const xml::Element &e)
{
    if (e.isNull())
        return;
    NFe->compra.xNEmp = texto(e, "xNEmp");
    NFe->compra.xPed = texto(e, "xPed");
    NFe->compra.xCont = texto(e, "xCont");
}

void TNFeXmlReader::LerCana(const xml::Element &e)
{
    if (e.isNull())
        return;
    Tcana &c = NFe->cana;
    c.safra = texto(e, "safra");
    c.ref = texto(e, "ref");
    // The three totals are quantities and are read with tcDe10, while the amounts below use the
    // default precision of moeda.
    c.qTotMes = decimal(e, "qTotMes", T::tcDe10);
    c.qTotAnt = decimal(e, "qTotAnt", T::tcDe10);
    c.qTotGer = decimal(e, "qTotGer", T::tcDe10);
    c.vFor = moeda(e, "vFor");
    c.vTotDed = moeda(e, "vTotDed");
    c.vLiqFor = moeda(e, "vLiqFor");

    c.fordia.Clear();
    // Each forDia carries the day as an attribute and the quantity as a child. The element has a
    // capital D that the fordia member does not.
    for (const xml::Element &f : filhos(e, "forDia")) {
        TForDiaCollectionItem &d = c.fordia.New();
        // A day that is not a whole number stops the reading.
        d.dia = StrToInt(f.attribute(QStringLiteral("dia")));
        d.qtde = moeda(f, "qtde", T::tcDe10);
    }

    c.deduc.Clear();
    for (const xml::Element &d : filhos(e, "deduc")) {
        TDeducCollectionItem &item = c.deduc.New();
        item.xDed = texto(d, "xDed");
        item.vDed = moeda(d, "vDed");
    }
}

void TNFeXmlReader::LerInfRespTec(const xml::Element &e)
{
    if (e.isNull())
        return;
    TinfRespTec &r = NFe->infRespTec;
    r.CNPJ = texto(e, "CNPJ");
    r.xContato = texto(e, "xContato");
    r.email = texto(e, "email");
    r.fone = texto(e, "fone");
    // Read as a whole number, so the leading zero of a text such as "01" is not kept; the hash
    // beside it stays text.
    r.idCSRT = inteiro(e, "idCSRT");
    r.hashCSRT = texto(e, "hashCSRT");
}
