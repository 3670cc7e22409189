// Totals, transport, billing and payments.

#include "fiscal/document/NFeXmlWriter.h"

#include "fiscal/document/ChaveAcessoDFe.h"
#include "platform/base/DocumentChecks.h"

using T = TVUZoTipoCampo;

namespace {

// Alert text for values that were filled in but fail a check (IE, UF, municipality code). In each
// use the Tag call comes first, so the alert reports the value and does not withhold it.
const QString kInvalido = QStringLiteral("Conteúdo inválido");

// Strictly positive, compared on the raw integer: zero and negative amounts both count as "no
// data" when the methods below decide whether a group exists.
bool Pos(Currency c) { return c.raw() > 0; }

} // namespace

// The calls run in layout order, which the schema enforces as a sequence, so a new group must go
// in at its own position. GerarISSQNtot and GerarRetTrib return a default-constructed element when
// they have nothing to write. It is passed on unchecked, so appendChild has to accept one without
// adding a child.
xml::Element TNFeXmlWriter::GerarTotal()
{
    xml::Element e = CriarElemento(QStringLiteral("total"));
    e.appendChild(GerarICMSTot());
    e.appendChild(GerarISSQNtot());
    e.appendChild(GerarRetTrib());
    e.appendChild(GerarISTot());
    e.appendChild(GerarIBSCBSTot(NFe->Total.IBSCBSTot));
    Tag(e, T::tcDe2, "W60", "vNFTot", 1, 15, 0, NFe->Total.vNFTot,
        "Valor Total da NF considerando os impostos por fora IBS, CBS e IS");
    return e;
}

xml::Element TNFeXmlWriter::GerarICMSTot()
{
    const double v = Versao();
    const TICMSTot &t = NFe->Total.ICMSTot;
    xml::Element e = CriarElemento(QStringLiteral("ICMSTot"));
    // The occ argument separates mandatory totals (1) from optional ones (0); type and size limits
    // are the same for the whole group.
    auto val = [&](const char *id, const char *tag, Currency valor, int occ, const char *desc) {
        Tag(e, T::tcDe2, id, tag, 1, 15, occ, valor, desc);
    };
    val("W03", "vBC", t.vBC, 1, "Valor da BC do ICMS");
    val("W04", "vICMS", t.vICMS, 1, "Valor do ICMS");
    // Version blocks are interleaved with the common fields because position matters: at 3.10
    // vICMSUFRemet is followed by vBCST, while at 4.00 vFCP comes between them. Moving the blocks
    // together at the end would break the element order.
    if (v >= 3.10) {
        val("W04a", "vICMSDeson", t.vICMSDeson, 1, "Valor do ICMS Desoneração");
        val("W04c", "vFCPUFDest", t.vFCPUFDest, 0, "Valor do ICMS");
        val("W04e", "vICMSUFDest", t.vICMSUFDest, 0, "Valor do ICMS");
        val("W04g", "vICMSUFRemet", t.vICMSUFRemet, 0, "Valor do ICMS");
    }
    if (v >= 4.00)
        val("W04h", "vFCP", t.vFCP, 1, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
    val("W05", "vBCST", t.vBCST, 1, "Valor da BC do ICMS ST");
    val("W06", "vST", t.vST, 1, "Valor TOTAL Icms substituição Tributária");
    // The retained FCP totals are mandatory from 4.00 on, but the single-phase (Mono) quantities
    // and values are optional, as few invoices carry them.
    if (v >= 4.00) {
        val("W06a", "vFCPST", t.vFCPST, 1, "Valor do FCP retido por Substituição Tributária");
        val("W06b", "vFCPSTRet", t.vFCPSTRet, 1, "Valor do FCP retido por Substituição Tributária");
        val("W06b1", "qBCMono", t.qBCMono, 0, "Quantidade tributada");
        val("W06c", "vICMSMono", t.vICMSMono, 0, "Valor do ICMS próprio");
        val("W06c1", "qBCMonoReten", t.qBCMonoReten, 0, "Quantidade tributada sujeita a retenção");
        val("W06d", "vICMSMonoReten", t.vICMSMonoReten, 0, "Valor do ICMS com retenção");
        val("W06d1", "qBCMonoRet", t.qBCMonoRet, 0, "Quantidade tributada retida anteriormente");
        val("W06e", "vICMSMonoRet", t.vICMSMonoRet, 0, "Valor do ICMS retido anteriormente");
    }
    val("W07", "vProd", t.vProd, 1, "Valor Total Bruto dos Produtos ou Serviços");
    val("W08", "vFrete", t.vFrete, 1, "Valor Total do Frete");
    val("W09", "vSeg", t.vSeg, 1, "Valor Total do Seguro");
    val("W10", "vDesc", t.vDesc, 1, "Valor do desconto");
    val("W11", "vII", t.vII, 1, "Valor do Imposto de Importação");
    val("W12", "vIPI", t.vIPI, 1, "Valor do Imposto sobre Produtos Industrializados");
    if (v >= 4.00)
        val("W12a", "vIPIDevol", t.vIPIDevol, 1, "Valor do IPI Devolvido");
    val("W13", "vPIS", t.vPIS, 1, "Valor do PIS");
    val("W14", "vCOFINS", t.vCOFINS, 1, "Valor do COFINS");
    val("W15", "vOutro", t.vOutro, 1, "Outras Despesas Acessórias");
    val("W16", "vNF", t.vNF, 1, "Valor Total do DF-e");
    val("W16a", "vTotTrib", t.vTotTrib, 0, "Valor Aproximado Total de Tributos");
    return e;
}

// Only the five totals tested here open the group. With vServ, vBC, vISS, vPIS and vCOFINS all at
// zero, a vISSRet of 50.00 or a discount alone does not produce ISSQNtot.
xml::Element TNFeXmlWriter::GerarISSQNtot()
{
    const TISSQNtot &t = NFe->Total.ISSQNtot;
    if (!(Pos(t.vServ) || Pos(t.vBC) || Pos(t.vISS) || Pos(t.vPIS) || Pos(t.vCOFINS)))
        return {};
    xml::Element e = CriarElemento(QStringLiteral("ISSQNtot"));
    // Every amount is optional here because the test above proves only that at least one of the
    // five is positive, not which one.
    auto val = [&](const char *id, const char *tag, Currency valor, const char *desc) {
        Tag(e, T::tcDe2, id, tag, 1, 15, 0, valor, desc);
    };
    val("W18", "vServ", t.vServ,
        "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço");
    val("W19", "vBC", t.vBC, "Valor da BC do ICMS");
    val("W20", "vISS", t.vISS, "Valor do Imposto sobre Serviço");
    val("W21", "vPIS", t.vPIS, "Valor do PIS");
    val("W22", "vCOFINS", t.vCOFINS, "Valor do COFINS");
    if (Versao() >= 3.10) {
        // dCompet is the one mandatory field of the group, so from 3.10 on a note with service
        // totals needs a service date.
        Tag(e, T::tcDat, "W22a", "dCompet", 10, 10, 1, t.dCompet, "Data da Prestação do Serviço");
        val("W22b", "vDeducao", t.vDeducao, "Valor da Dedução");
        val("W22c", "vOutro", t.vOutro, "Valor Outras Deduções");
        val("W22d", "vDescIncond", t.vDescIncond, "Valor Desconto Incondicionado");
        val("W22e", "vDescCond", t.vDescCond, "Valor Desconto Condicionado");
        val("W22f", "vISSRet", t.vISSRet, "Valor Retenção ISS");
        // The "none" value is skipped before conversion, which leaves the tag out instead of
        // sending a code for it.
        if (t.cRegTrib != TRegTribISSQN::RTISSNenhum)
            Tag(e, T::tcStr, "W22g", "cRegTrib", 1, 1, 0, RegTribISSQNToStr(t.cRegTrib),
                "Código do Regime Especial de Tributação");
    }
    return e;
}

// Unlike ISSQNtot, the test covers all seven fields of the group, so one positive amount in any of
// them is enough to write it. An eighth field would have to be added to the test as well.
xml::Element TNFeXmlWriter::GerarRetTrib()
{
    const TretTrib &t = NFe->Total.retTrib;
    if (!(Pos(t.vRetPIS) || Pos(t.vRetCOFINS) || Pos(t.vRetCSLL) || Pos(t.vBCIRRF) || Pos(t.vIRRF)
          || Pos(t.vBCRetPrev) || Pos(t.vRetPrev)))
        return {};
    xml::Element e = CriarElemento(QStringLiteral("retTrib"));
    auto val = [&](const char *id, const char *tag, Currency valor, const char *desc) {
        Tag(e, T::tcDe2, id, tag, 1, 15, 0, valor, desc);
    };
    val("W24", "vRetPIS", t.vRetPIS, "Valor Retido do PIS");
    val("W25", "vRetCOFINS", t.vRetCOFINS, "Valor Retido do COFINS");
    val("W26", "vRetCSLL", t.vRetCSLL, "Valor Retido da CONTRIBUIÇÃO SOCIAL SOBRE O LUCRO LÍQUIDO");
    val("W27", "vBCIRRF", t.vBCIRRF, "Base de Cálculo do IRRF");
    val("W28", "vIRRF", t.vIRRF, "Valor do Imposto de Renda Retido na Fonte");
    val("W29", "vBCRetPrev", t.vBCRetPrev, "Base de Cálculo da Retenção da Previdência Social");
    val("W30", "vRetPrev", t.vRetPrev, "Valor da Retenção da Previdência Social");
    return e;
}

// -------------------------------------------------------------- transport

xml::Element TNFeXmlWriter::GerarTransp()
{
    const TTransp &t = NFe->Transp;
    xml::Element e = CriarElemento(QStringLiteral("transp"));
    // The transp group is created even when no carrier, vehicle or volume is given, because
    // modFrete is mandatory; the subgroups below decide for themselves whether they exist.
    Tag(e, T::tcStr, "X02", "modFrete", 1, 1, 1, modFreteToStr(t.modFrete), "Modalidade do Frete");
    e.appendChild(GerarTransporta());
    e.appendChild(GerarRetTransp());
    e.appendChild(GerarVeicTransp());
    // Trailers and volumes can repeat, so they come back as lists and are attached one by one; an
    // empty list adds nothing.
    for (const xml::Element &r : GerarReboque())
        e.appendChild(r);
    Tag(e, T::tcStr, "X25a", "vagao", 1, 20, 0, t.vagao, "Identificação do vagão");
    Tag(e, T::tcStr, "X25b", "balsa", 1, 20, 0, t.balsa, "Identificação da balsa");
    for (const xml::Element &vol : GerarVol())
        e.appendChild(vol);
    return e;
}

// The group exists when at least one of the six texts has something other than blanks. Fields
// inside it are optional, so a carrier known only by name is accepted.
xml::Element TNFeXmlWriter::GerarTransporta()
{
    const TTransporta &t = NFe->Transp.Transporta;
    if (t.CNPJCPF.trimmed().isEmpty() && t.xNome.trimmed().isEmpty() && t.IE.trimmed().isEmpty()
        && t.xEnder.trimmed().isEmpty() && t.xMun.trimmed().isEmpty() && t.UF.trimmed().isEmpty())
        return {};
    xml::Element e = CriarElemento(QStringLiteral("transporta"));
    // Both ids are handed over because the document may be a CNPJ or a CPF; the guard keeps a
    // carrier without either from reaching that call.
    if (!t.CNPJCPF.trimmed().isEmpty())
        e.appendChild(AdicionarTagCNPJCPF("X04", "X05", t.CNPJCPF, true, true));
    Tag(e, T::tcStr, "X06", "xNome", 1, 60, 0, t.xNome, "Razão social ou Nome");
    // The literal has to be kept apart, since SomenteDigitos would reduce "ISENTO" to an empty
    // string. The comparison ignores outer blanks but not case: "isento" takes the other branch.
    // There, "123.456.789" is written as "123456789".
    if (t.IE.trimmed() == QLatin1String("ISENTO")) {
        Tag(e, T::tcStr, "X07", "IE", 2, 14, 0, t.IE, "Inscrição Estadual");
    } else {
        Tag(e, T::tcStr, "X07", "IE", 2, 14, 0, SomenteDigitos(t.IE), "Inscrição Estadual");
        // The check runs only when the option is on and an IE is present. It needs the UF too,
        // because each state has its own check digit rule.
        if (Opcoes().ValidarInscricoes && !t.IE.isEmpty() && !IEValida(t.IE, t.UF))
            AdicionarAlerta("X07", "IE", "Inscrição Estadual", kInvalido);
    }
    Tag(e, T::tcStr, "X08", "xEnder", 1, 60, 0, t.xEnder, "Endereço Completo");
    Tag(e, T::tcStr, "X09", "xMun", 1, 60, 0, t.xMun, "Nome do município");
    if (!t.UF.trimmed().isEmpty()) {
        Tag(e, T::tcStr, "X10", "UF", 1, 2, 0, t.UF, "Sigla da UF");
        if (!ValidarUF(t.UF))
            AdicionarAlerta("X10", "UF", "Sigla da UF", kInvalido);
    }
    return e;
}

// One filled field is enough to open the group, and then all six are mandatory. A CFOP given alone
// therefore also sends the four amounts, even at zero, and the municipality code.
xml::Element TNFeXmlWriter::GerarRetTransp()
{
    const TretTransp &r = NFe->Transp.retTransp;
    if (!(Pos(r.vServ) || Pos(r.vBCRet) || Pos(r.pICMSRet) || Pos(r.vICMSRet) || !r.CFOP.trimmed().isEmpty()
          || r.cMunFG > 0))
        return {};
    xml::Element e = CriarElemento(QStringLiteral("retTransp"));
    Tag(e, T::tcDe2, "X12", "vServ", 1, 15, 1, r.vServ,
        "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço");
    Tag(e, T::tcDe2, "X13", "vBCRet", 1, 15, 1, r.vBCRet, "BC da Retenção do ICMS");
    Tag(e, T::tcDe2, "X14", "pICMSRet", 1, 5, 1, r.pICMSRet, "Alíquota da Retenção");
    Tag(e, T::tcDe2, "X15", "vICMSRet", 1, 15, 1, r.vICMSRet, "Valor do ICMS Retido");
    // Punctuation is removed before the length limit applies: "5.352" becomes "5352", which fits
    // the exact size of 4.
    Tag(e, T::tcEsp, "X16", "CFOP", 4, 4, 1, SomenteDigitos(r.CFOP), "CFOP");
    Tag(e, T::tcStr, "X17", "cMunFG", 7, 7, 1, QString::number(r.cMunFG), "Código do Município FG");
    // The check has no guard for zero, so a group opened by an amount but without a municipality
    // still has its code checked.
    if (!ValidarCodigoMunicipio(r.cMunFG))
        AdicionarAlerta("X17", "cMunFG", "Código do Município FG", kInvalido);
    return e;
}

// Any of plate, UF or RNTC opens the group, and the plate is then mandatory. A vehicle identified
// only by its RNTC still goes through the plate field with an empty value.
xml::Element TNFeXmlWriter::GerarVeicTransp()
{
    const TveicTransp &vt = NFe->Transp.veicTransp;
    if (vt.placa.trimmed().isEmpty() && vt.UF.trimmed().isEmpty() && vt.RNTC.trimmed().isEmpty())
        return {};
    xml::Element e = CriarElemento(QStringLiteral("veicTransp"));
    Tag(e, T::tcStr, "X19", "placa", 6, 7, 1, vt.placa, "Placa do Veículo");
    Tag(e, T::tcStr, "X20", "UF", 2, 2, 0, vt.UF, "Sigla da UF");
    if (!vt.UF.isEmpty() && !ValidarUF(vt.UF))
        AdicionarAlerta("X20", "UF", "Sigla da UF", kInvalido);
    Tag(e, T::tcStr, "X21", "RNTC", 1, 20, 0, vt.RNTC, "Registro Nacional de Transportador de Carga (ANTT)");
    return e;
}

TNFeXmlWriter::Nos TNFeXmlWriter::GerarReboque()
{
    Nos nos;
    const TReboqueCollection &lista = NFe->Transp.Reboque;
    // The limit is reported, not enforced: with 6 trailers the alert is raised and the loop still
    // returns 6 elements.
    if (lista.Count() > 5)
        AlertaLimite("X22", "reboque", "Reboque", 5);
    // There is no emptiness test per item, unlike veicTransp: each entry in the list becomes a
    // reboque, so callers should add only real trailers.
    for (const TReboqueCollectionItem &r : lista) {
        xml::Element e = CriarElemento(QStringLiteral("reboque"));
        Tag(e, T::tcStr, "X23", "placa", 6, 7, 1, r.placa, "Placa do Veículo");
        Tag(e, T::tcStr, "X24", "UF", 2, 2, 0, r.UF, "Sigla da UF");
        if (!r.UF.isEmpty() && !ValidarUF(r.UF))
            AdicionarAlerta("X24", "UF", "Sigla da UF", kInvalido);
        Tag(e, T::tcStr, "X25", "RNTC", 1, 20, 0, r.RNTC, "Registro Nacional de Transportador de Carga (ANTT)");
        nos << e;
    }
    return nos;
}

TNFeXmlWriter::Nos TNFeXmlWriter::GerarVol()
{
    Nos nos;
    const TVolCollection &lista = NFe->Transp.Vol;
    // An index loop is used because GerarLacres finds the seals of a volume by its position in
    // this same collection.
    for (int i = 0; i < lista.Count(); ++i) {
        const TVolCollectionItem &vol = lista[i];
        xml::Element e = CriarElemento(QStringLiteral("vol"));
        Tag(e, T::tcInt, "X27", "qVol", 1, 15, 1, vol.qVol, "Quantidade de volumes transportados");
        Tag(e, T::tcStr, "X28", "esp", 1, 60, 0, vol.esp, "Espécie dos volumes transportados");
        Tag(e, T::tcStr, "X29", "marca", 1, 60, 0, vol.marca, "Marca dos volumes transportados");
        Tag(e, T::tcStr, "X30", "nVol", 1, 60, 0, vol.nVol, "Numeração dos volumes transportados");
        // Weights use the tcDe3 field type, whereas the money amounts in this code use tcDe2.
        Tag(e, T::tcDe3, "X31", "pesoL", 1, 15, 0, vol.pesoL, "Peso Líquido (em kg)");
        Tag(e, T::tcDe3, "X32", "pesoB", 1, 15, 0, vol.pesoB, "Peso Bruto (em kg)");
        for (const xml::Element &l : GerarLacres(i))
            e.appendChild(l);
        nos << e;
    }
    return nos;
}

// iVol must be a valid index of Transp.Vol, as it is used without a range check; GerarVol passes 0
// to Count() - 1. A volume without seals gives an empty list.
TNFeXmlWriter::Nos TNFeXmlWriter::GerarLacres(int iVol)
{
    Nos nos;
    for (const TLacresCollectionItem &l : NFe->Transp.Vol[iVol].Lacres) {
        xml::Element e = CriarElemento(QStringLiteral("lacres"));
        Tag(e, T::tcStr, "X34", "nLacre", 1, 60, 1, l.nLacre, "Número dos Lacres");
        nos << e;
    }
    return nos;
}

// ---------------------------------------------------------------- billing

xml::Element TNFeXmlWriter::GerarCobr()
{
    const TCobr &c = NFe->Cobr;
    // This repeats the test of GerarFat and adds the instalments. With Dup filled and no bill
    // data, GerarFat returns an empty element and cobr holds only dup entries. If the GerarFat
    // test changes, this one must follow, or an empty cobr could be written.
    if (c.Fat.nFat.trimmed().isEmpty() && !Pos(c.Fat.vOrig) && !Pos(c.Fat.vDesc) && !Pos(c.Fat.vLiq)
        && c.Dup.Count() == 0)
        return {};
    xml::Element e = CriarElemento(QStringLiteral("cobr"));
    e.appendChild(GerarFat());
    for (const xml::Element &d : GerarDup())
        e.appendChild(d);
    return e;
}

xml::Element TNFeXmlWriter::GerarFat()
{
    const TFat &f = NFe->Cobr.Fat;
    if (f.nFat.trimmed().isEmpty() && !Pos(f.vOrig) && !Pos(f.vDesc) && !Pos(f.vLiq))
        return {};
    // Both conditions are needed for the bill fields to be mandatory: with the option on, version
    // 3.10 still gives 0 and 4.00 gives 1.
    const int occ = Opcoes().CamposFatObrigatorios && Versao() >= 4.00 ? 1 : 0;
    xml::Element e = CriarElemento(QStringLiteral("fat"));
    // nFat is optional in the layout and an empty one is invalid: a bill
    // without a number is written without it (still with the alert when
    // the options ask for the number).
    if (!f.nFat.trimmed().isEmpty())
        Tag(e, T::tcStr, "Y03", "nFat", 1, 60, occ, f.nFat, "Número da fatura");
    else if (occ == 1)
        AdicionarAlerta(QStringLiteral("Y03"), QStringLiteral("nFat"), QStringLiteral("Número da fatura"),
                        QStringLiteral("Nenhum valor informado"));
    Tag(e, T::tcDe2, "Y04", "vOrig", 1, 15, occ, f.vOrig, "Valor Original da Fatura");
    Tag(e, T::tcDe2, "Y05", "vDesc", 1, 15, occ, f.vDesc, "Valor do desconto");
    Tag(e, T::tcDe2, "Y06", "vLiq", 1, 15, occ, f.vLiq, "Valor Líquido da Fatura");
    return e;
}

TNFeXmlWriter::Nos TNFeXmlWriter::GerarDup()
{
    Nos nos;
    // Number and due date become mandatory from 4.00 on; the amount vDup is mandatory in every
    // version.
    const int occ = Versao() >= 4.00 ? 1 : 0;
    const TDupCollection &lista = NFe->Cobr.Dup;
    for (const TDupCollectionItem &d : lista) {
        xml::Element e = CriarElemento(QStringLiteral("dup"));
        Tag(e, T::tcStr, "Y08", "nDup", 1, 60, occ, d.nDup, "Número da duplicata");
        Tag(e, T::tcDat, "Y09", "dVenc", 10, 10, occ, d.dVenc, "Data de vencimento");
        Tag(e, T::tcDe2, "Y10", "vDup", 1, 15, 1, d.vDup, "Valor da duplicata");
        nos << e;
    }
    // As with trailers, the alert does not cut the list: 121 instalments are all returned, with
    // one alert for the whole list.
    if (lista.Count() > 120)
        AlertaLimite("Y07", "dup", "Numero do item", 120);
    return nos;
}

// --------------------------------------------------------------- payments

TNFeXmlWriter::Nos TNFeXmlWriter::GerarPag()
{
    const double v = Versao();
    const TpagCollection &lista = NFe->pag;
    Nos nos;
    xml::Element pag;
    // The shape depends on the version. From 4.00 on, two payments give one pag holding two
    // detPag; before that, they give two separate pag nodes. With no payments, 4.00 still returns
    // one pag and earlier versions return an empty list.
    if (v >= 4.00) {
        pag = CriarElemento(QStringLiteral("pag"));
        // The node is listed before it has children. This works only if copies of an element refer
        // to the same node, so the detPag and vTroco added later also show up in the returned
        // list.
        nos << pag;
    }
    for (const TpagCollectionItem &p : lista) {
        xml::Element e = CriarElemento(v >= 4.00 ? QStringLiteral("detPag") : QStringLiteral("pag"));
        if (v >= 4.00)
            Tag(e, T::tcStr, "YA01b", "indPag", 1, 1, 0, IndicadorPagamentoToStr(p.indPag),
                "Indicador da forma de pagamento");
        Tag(e, T::tcStr, "YA02", "tPag", 2, 2, 1, FormaPagamentoToStr(p.tPag), "Forma de Pagamento");
        Tag(e, T::tcStr, "YA02a", "xPag", 2, 60, 0, p.xPag, "Descrição da forma de Pagamento");
        Tag(e, T::tcDe2, "YA03", "vPag", 1, 15, 1, p.vPag, "Valor do Pagamento");
        Tag(e, T::tcDat, "YA03a", "dPag", 10, 10, 0, p.dPag, "Data de pagamento do Documento de Arrecadação");
        // CNPJPag and UFPag go as a pair: filling either one makes both mandatory.
        if (!p.CNPJPag.isEmpty() || !p.UFPag.isEmpty()) {
            Tag(e, T::tcStr, "YA03c", "CNPJPag", 14, 14, 1, p.CNPJPag, "CNPJ Transacional do Pagamento");
            Tag(e, T::tcStr, "YA03d", "UFPag", 2, 2, 1, p.UFPag,
                "UF do CNPJ do estabelecimento onde o pagamento foi processado/transacionado/recebido");
        }
        // tpIntegra decides whether card exists. While it is not informed, the CNPJ, card brand,
        // authorization and terminal of the payment are not written, even when filled in.
        if (p.tpIntegra != TtpIntegra::tiNaoInformado) {
            xml::Element card = CriarElemento(QStringLiteral("card"));
            Tag(card, T::tcStr, "YA04a", "tpIntegra", 1, 1, 1, tpIntegraToStr(p.tpIntegra),
                "Tipo de Integração para pagamento");
            Tag(card, T::tcStr, "YA05", "CNPJ", 14, 14, 0, p.CNPJ, "CNPJ(MF)");
            Tag(card, T::tcStr, "YA06", "tBand", 2, 2, 0, BandeiraCartaoToStr(p.tBand), "Bandeira da Operadora de Cartão");
            Tag(card, T::tcStr, "YA07", "cAut", 1, 128, 0, p.cAut, "Número da Autorização");
            Tag(card, T::tcStr, "YA07a", "CNPJReceb", 14, 14, 0, p.CNPJReceb, "CNPJ do beneficiário do pagamento");
            Tag(card, T::tcStr, "YA07b", "idTermPag", 0, 40, 0, p.idTermPag, "Identificador do terminal de pagamento");
            e.appendChild(card);
        }
        if (v >= 4.00)
            pag.appendChild(e);
        else
            nos << e;
    }
    // Change belongs to the whole payment group, not to one payment, and must follow the last
    // detPag, hence the call after the loop.
    if (v >= 4.00)
        Tag(pag, T::tcDe2, "YA09", "vTroco", 1, 15, 0, lista.vTroco, "Valor do Pagamento");
    // The count is of payments, whichever shape was written: 101 entries raise the alert in both
    // versions, and all of them are returned.
    if (lista.Count() > 100)
        AlertaLimite("YA01", "pag", QString(), 100);
    return nos;
}
