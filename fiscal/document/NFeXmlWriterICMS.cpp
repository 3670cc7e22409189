// ICMS of an item: one group chosen by CST (normal regime), by CSOSN
// (Simples Nacional) or the single-phase fuel groups whatever the regime.

#include "fiscal/document/NFeXmlWriter.h"

using T = TVUZoTipoCampo;

namespace {

// Zero and negative amounts both count as absent. The conditions that open optional blocks rest on
// this test.
bool Pos(Currency c) { return c.raw() > 0; }

// Gives the ending of the group's element name; several CSTs share one group. An empty result
// makes GerarICMS raise an alert instead of writing a group, and it refuses 80 and 81 as well
// although they have a suffix here.
QString SufixoGrupoICMS(TCSTIcms cst, double versao)
{
    switch (cst) {
    case TCSTIcms::cst00: return QStringLiteral("00");
    case TCSTIcms::cst02: return QStringLiteral("02");
    case TCSTIcms::cst10: return QStringLiteral("10");
    case TCSTIcms::cst15: return QStringLiteral("15");
    case TCSTIcms::cst20: return QStringLiteral("20");
    case TCSTIcms::cst30: return QStringLiteral("30");
    case TCSTIcms::cst40:
    case TCSTIcms::cst41:
    case TCSTIcms::cst50: return QStringLiteral("40");
    case TCSTIcms::cst51: return QStringLiteral("51");
    case TCSTIcms::cst53: return QStringLiteral("53");
    case TCSTIcms::cst60: return QStringLiteral("60");
    case TCSTIcms::cst61: return QStringLiteral("61");
    case TCSTIcms::cst70: return QStringLiteral("70");
    case TCSTIcms::cst80: return QStringLiteral("80");
    case TCSTIcms::cst81: return QStringLiteral("81");
    case TCSTIcms::cst90: return QStringLiteral("90");
    case TCSTIcms::cstPart10:
    case TCSTIcms::cstPart90: return QStringLiteral("Part");
    case TCSTIcms::cstRep41: return QStringLiteral("ST");
    // This CST moves from ICMS60 to ICMSST at version 4.00. Only the element name changes, as the
    // switch in GerarICMS writes it through the cstRep41 case either way.
    case TCSTIcms::cstRep60: return versao < 4.00 ? QStringLiteral("60") : QStringLiteral("ST");
    default: return {};
    }
}

// Turns the option into yes or no for the current environment; an option other than these three
// means no.
bool Forcar(TForcarGeracaoTag opcao, TVUZoTipoAmbiente amb)
{
    return opcao == TForcarGeracaoTag::fgtSempre
        || (opcao == TForcarGeracaoTag::fgtSomenteProducao && amb == TVUZoTipoAmbiente::taProducao)
        || (opcao == TForcarGeracaoTag::fgtSomenteHomologacao && amb == TVUZoTipoAmbiente::taHomologacao);
}

} // namespace

// Reads the tax data of item i, which must be a valid index in NFe->Det, and returns a new ICMS
// element for the caller to place. It first defines small writers for fields and blocks, then
// works out which optional blocks have data, and finally picks the group by CST or CSOSN and calls
// the writers in layout order. The XML layout is a sequence, so moving a call changes the validity
// of the document. Problems are reported through AlertaItem and do not stop the writing.
xml::Element TNFeXmlWriter::GerarICMS(int i)
{
    const double v = Versao();
    const TICMS &c = NFe->Det[i].Imposto.ICMS;
    // When set, the withheld-ST block is opened even if its amounts are zero, and vICMSSubstituto
    // becomes required.
    const bool f938 = Forcar(Opcoes().ForcarGerarTagRejeicao938, NFe->Ide.tpAmb);
    // Forces the effective-tax block, but only for sales to a final consumer.
    const bool f906 = NFe->Ide.indFinal == TnfeConsumidorFinal::cfConsumidorFinal
        && Forcar(Opcoes().ForcarGerarTagRejeicao906, NFe->Ide.tpAmb);
    // Percentages share one format and one size limit, chosen outside this method. The limit goes
    // from 5 to 7 when FpUsar_tcDe4 is set.
    const T P = FormatoValor4ou2;
    const int maxP = FpUsar_tcDe4 ? 7 : 5;

    xml::Document &doc = Document();
    xml::Element icms = doc.createElement(QStringLiteral("ICMS"));
    // The writers below capture g by reference and append to whatever it holds when they run. None
    // may be called before g receives the group element.
    xml::Element g;

    // In this and the next writers occ 1 marks a required field and 0 an optional one. The three
    // differ in format and size: percentages follow P, money has two decimals and quantities have
    // four.
    auto pct = [&](const char *id, const char *tag, Currency valor, const char *desc, int occ = 1) {
        Tag(g, P, id, tag, 1, maxP, occ, valor, desc);
    };
    auto val = [&](const char *id, const char *tag, Currency valor, const char *desc, int occ = 1) {
        Tag(g, T::tcDe2, id, tag, 1, 15, occ, valor, desc);
    };
    auto qtd = [&](const char *id, const char *tag, Currency valor, int max, const char *desc, int occ = 1) {
        Tag(g, T::tcDe4, id, tag, 1, max, occ, valor, desc);
    };
    auto orig = [&](int occ) {
        Tag(g, T::tcStr, "N11", "orig", 1, 1, occ, OrigemMercadoriaToStr(c.orig), "Origem da mercadoria");
    };
    auto cst = [&] { Tag(g, T::tcStr, "N12", "CST", 2, 2, 1, CSTIcmsToCodigo(c.CST), "Código da situação tributária "); };
    auto modBC = [&](int occ = 1) {
        Tag(g, T::tcStr, "N13", "modBC", 1, 1, occ, modBCToStr(c.modBC), "Modalidade de determinação da BC do ICMS");
    };
    auto pRedBC = [&](int occ = 1) { pct("N14", "pRedBC", c.pRedBC, "Percentual da Redução de BC", occ); };
    auto vBC = [&](int occ = 1) { val("N15", "vBC", c.vBC, "Valor da BC do ICMS", occ); };
    auto pICMS = [&](int occ = 1) { pct("N16", "pICMS", c.pICMS, "Alíquota do imposto", occ); };
    auto vICMS = [&](int occ = 1) { val("N17", "vICMS", c.vICMS, "Valor do ICMS", occ); };
    // True when at least one amount is positive. A block with a single filled field is therefore
    // still written, and the alerts further down report it if incomplete.
    auto algum = [](std::initializer_list<Currency> l) {
        for (Currency x : l)
            if (Pos(x))
                return true;
        return false;
    };
    // ids70 changes only the field identifiers handed to Tag for CST 70; the element names and
    // values stay the same.
    auto blocoFCP = [&](int occ = 1, bool ids70 = false) {
        val(ids70 ? "N23a" : "N17a", "vBCFCP", c.vBCFCP, "Valor da Base de Cálculo do FCP", occ);
        pct(ids70 ? "N23b" : "N17b", "pFCP", c.pFCP,
            "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)", occ);
        val(ids70 ? "N23d" : "N17c", "vFCP", c.vFCP, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)",
            occ);
    };
    auto blocoFCPST = [&](int occ = 1) {
        val("N23a", "vBCFCPST", c.vBCFCPST, "Valor da Base de Cálculo do FCP por Substituição Tributária", occ);
        pct("N23b", "pFCPST", c.pFCPST, "Percentual do FCP retido por Substituição Tributária", occ);
        val("N23d", "vFCPST", c.vFCPST, "Valor do FCP retido por Substituição Tributária", occ);
    };
    // The margin and the base reduction are optional, the rest required. pMVASTDe2 fixes the
    // margin at two decimals whatever P says, which the CST 90 case asks for.
    auto blocoST = [&](bool pMVASTDe2 = false) {
        Tag(g, T::tcStr, "N18", "modBCST", 1, 1, 1, modBCSTToStr(c.modBCST),
            "Modalidade de determinação da BC do ICMS ST");
        if (pMVASTDe2)
            Tag(g, T::tcDe2, "N19", "pMVAST", 1, 5, 0, c.pMVAST, "Percentual da margem de valor Adicionado do ICMS ST");
        else
            pct("N19", "pMVAST", c.pMVAST, "Percentual da margem de valor Adicionado do ICMS ST", 0);
        pct("N20", "pRedBCST", c.pRedBCST, "Percentual da Redução de BC do ICMS ST", 0);
        val("N21", "vBCST", c.vBCST, "Valor da BC do ICMS ST");
        pct("N22", "pICMSST", c.pICMSST, "Alíquota do imposto do ICMS ST");
        val("N23", "vICMSST", c.vICMSST, "Valor do ICMS Substituição Tributaria");
    };
    // ids40 only selects the identifiers used by group ICMS40. The deduction indicator exists from
    // 4.00 on and is optional.
    auto blocoDeson = [&](bool ids40 = false) {
        val(ids40 ? "N13a" : "N27a", "vICMSDeson", c.vICMSDeson, "Valor do ICMS Desoneração");
        Tag(g, T::tcStr, ids40 ? "N13b" : "N28", "motDesICMS", 1, 2, 1, motDesICMSToStr(c.motDesICMS),
            "Motivo da desoneração do ICMS");
        if (v >= 4.00)
            Tag(g, T::tcStr, ids40 ? "N13c" : "N28b", "indDeduzDeson", 1, 1, 0, IndicadorExToStr(c.indDeduzDeson), "");
    };
    auto blocoSTDeson = [&] {
        val("N33a", "vICMSSTDeson", c.vICMSSTDeson, "Valor do ICMS- ST desonerado");
        Tag(g, T::tcStr, "N33b", "motDesICMSST", 1, 2, 1, motDesICMSToStr(c.motDesICMSST),
            "Motivo da desoneração do ICMS- ST");
    };
    // The two 4.00 fields belong between the withheld base and the withheld tax, so they cannot be
    // added after the block.
    auto blocoRetido = [&] {
        val("N26", "vBCSTRet", c.vBCSTRet, "Valor da BC do ICMS ST Retido");
        if (v >= 4.00) {
            pct("N26.1", "pST", c.pST, "Alíquota suportada pelo Consumidor Final");
            val("N26b", "vICMSSubstituto", c.vICMSSubstituto, "Valor do ICMS Substituto", f938 ? 1 : 0);
        }
        val("N27", "vICMSSTRet", c.vICMSSTRet, "Valor do ICMS Substituição Tributaria Retido");
    };
    // CST 60 and CSOSN 500 write the same three fields; only the identifier of the first differs.
    auto blocoRetFCPST = [&](const char *idBase = "N23a") {
        val(idBase, "vBCFCPSTRet", c.vBCFCPSTRet, "Valor da Base de Cálculo do FCP por Substituição Tributária");
        pct("N27b", "pFCPSTRet", c.pFCPSTRet, "Percentual do FCP retido anteriormente por Substituição Tributária");
        val("N27d", "vFCPSTRet", c.vFCPSTRet, "Valor do FCP retido por Substituição Tributária");
    };
    // The four fields are required, so that f906 can ask for the block when no amount is set.
    auto blocoEfetivo = [&] {
        pct("N34", "pRedBCEfet", c.pRedBCEfet, "Percentual de redução da base de cálculo efetiva");
        val("N35", "vBCEfet", c.vBCEfet, "Valor da base de cálculo efetiva");
        pct("N36", "pICMSEfet", c.pICMSEfet, "Alíquota do ICMS efetiva");
        val("N37", "vICMSEfet", c.vICMSEfet, "Valor do ICMS efetivo");
    };
    auto blocoCredito = [&] {
        pct("N29", "pCredSN", c.pCredSN, "Alíquota aplicável de cálculo do crédito (Simples Nacional).");
        val("N30", "vCredICMSSN", c.vCredICMSSN,
            "Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 (Simples Nacional)");
    };
    // These flags are worked out once because both the CST and the CSOSN branches use them. One
    // positive amount is enough; f938 and f906 open their blocks without any.
    const bool retido = algum({c.vBCSTRet, c.pST, c.vICMSSubstituto, c.vICMSSTRet}) || f938;
    const bool retFCPST = algum({c.vBCFCPSTRet, c.pFCPSTRet, c.vFCPSTRet});
    const bool efetivo = algum({c.pRedBCEfet, c.vBCEfet, c.pICMSEfet, c.vICMSEfet}) || f906;
    const bool fcp = algum({c.vBCFCP, c.pFCP, c.vFCP});
    const bool fcpST = algum({c.vBCFCPST, c.pFCPST, c.vFCPST});

    // With one of these CSTs the CSOSN is not read even for a Simples Nacional issuer, because the
    // first branch returns before the second is reached.
    const bool monofasico = c.CST == TCSTIcms::cst02 || c.CST == TCSTIcms::cst15 || c.CST == TCSTIcms::cst53
        || c.CST == TCSTIcms::cst61;
    const TnfeCRT crt = NFe->Emit.CRT;

    const QString idGrupo = QStringLiteral("N01");
    // An issuer over the Simples revenue limit is taxed by CST, like the normal regime.
    if (monofasico || crt == TnfeCRT::crtSimplesExcessoReceita || crt == TnfeCRT::crtRegimeNormal) {
        const QString grupo = QStringLiteral("ICMS") + SufixoGrupoICMS(c.CST, v);
        // A CST the NF-e has no group for stays out, never an invented group.
        if (grupo == QLatin1String("ICMS") || grupo == QLatin1String("ICMS80") || grupo == QLatin1String("ICMS81")) {
            AlertaItem(i, "N12", "CST",
                       c.CST == TCSTIcms::cstVazio
                           ? QStringLiteral("CST do ICMS não informado")
                           : QStringLiteral("CST %1 do ICMS não existe na NF-e/NFC-e").arg(CSTIcmsToCodigo(c.CST)));
            // The ICMS element goes back empty, without origin or CST, and the alert tells the
            // user why.
            return icms;
        }
        g = doc.createElement(grupo);
        icms.appendChild(g);
        orig(1);
        cst();
        // A state or an own-operation percentage marks the item as shared between states even when
        // the CST is plain 10 or 90. The fields are then written in that group and an alert below
        // asks for the sharing CST.
        const bool particao = !c.UFST.isEmpty() || !c.pBCOp.isZero() || c.CST == TCSTIcms::cstPart10
            || c.CST == TCSTIcms::cstPart90;
        switch (c.CST) {
        case TCSTIcms::cst00:
            modBC();
            vBC();
            pICMS();
            vICMS();
            // This group has no FCP base, so blocoFCP does not fit and vBCFCP alone does not open
            // the block.
            if (v >= 4.00 && algum({c.pFCP, c.vFCP})) {
                pct("N17b", "pFCP", c.pFCP, "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
                val("N17c", "vFCP", c.vFCP, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
            }
            break;
        case TCSTIcms::cst10:
        case TCSTIcms::cstPart10:
            modBC();
            vBC();
            // Written only for the shared case, always with two decimals and not in the format P.
            if (particao)
                Tag(g, T::tcDe2, "N14", "pRedBC", 1, 5, 0, c.pRedBC, "Percentual da Redução de BC");
            pICMS();
            vICMS();
            // The own FCP goes after vICMS and before the ST fields, and the FCP-ST follows the ST
            // fields. The same order holds in CST 70 and 90.
            if (v >= 4.00 && fcp)
                blocoFCP();
            blocoST();
            if (v >= 4.00 && fcpST)
                blocoFCPST();
            if (particao) {
                pct("N25", "pBCOp", c.pBCOp, "Percentual da BC operação própria");
                Tag(g, T::tcStr, "N24", "UFST", 2, 2, 1, c.UFST, "UF para qual é devido o ICMS ST");
            }
            if (v >= 4.00 && Pos(c.vICMSSTDeson))
                blocoSTDeson();
            break;
        case TCSTIcms::cst20:
            modBC();
            pRedBC();
            vBC();
            pICMS();
            vICMS();
            if (v >= 4.00 && fcp)
                blocoFCP();
            // The exemption block needs a positive amount; a reason without an amount is not
            // written.
            if (v >= 3.10 && Pos(c.vICMSDeson))
                blocoDeson();
            break;
        case TCSTIcms::cst30:
            blocoST();
            if (v >= 4.00 && fcpST)
                blocoFCPST();
            if (v >= 3.10 && Pos(c.vICMSDeson))
                blocoDeson();
            break;
        case TCSTIcms::cst40:
        case TCSTIcms::cst41:
        case TCSTIcms::cst50:
            // From 3.10 the exempted amount has its own field. Earlier versions carry it in vICMS,
            // with a one-character reason added only when that amount is positive.
            if (v >= 3.10) {
                if (Pos(c.vICMSDeson))
                    blocoDeson(true);
            } else {
                vICMS(0);
                if (Pos(c.vICMS))
                    Tag(g, T::tcStr, "N28", "motDesICMS", 1, 1, 0, motDesICMSToStr(c.motDesICMS),
                        "Motivo da desoneração do ICMS");
            }
            break;
        case TCSTIcms::cst51: {
            // Issuers in states 33 and 41 must show the calculation of a deferral; elsewhere the
            // same fields are optional.
            const int occ = NFe->Ide.cUF == 33 || NFe->Ide.cUF == 41 ? 1 : 0;
            // With no modality chosen the field is left out, even for those two states.
            if (c.modBC != TnfeDeterminacaoBaseIcms::dbiNenhum)
                modBC(occ);
            pRedBC(occ);
            Tag(g, T::tcStr, "N14a", "cBenefRBC", 8, 10, 0, c.cBenefRBC,
                "Código de Benefício Fiscal na UF aplicado ao item quando houver RBC.");
            vBC(occ);
            pICMS(occ);
            // Tax of the operation, deferred percentage, deferred part and tax due come in that
            // order, for example 100.00, 40, 40.00 and 60.00. The values are copied from the item,
            // not calculated here.
            val("N16a", "vICMSOp", c.vICMSOp, "Valor do ICMS", occ);
            pct("N16b", "pDif", c.pDif, "Percentual do diferimento", occ);
            val("N16c", "vICMSDif", c.vICMSDif, "Valor do ICMS", occ);
            vICMS(occ);
            if (v >= 4.00 && fcp)
                blocoFCP();
            // Tested apart from fcp, so a deferred FCP is written even when the three ordinary FCP
            // fields are zero.
            if (v >= 4.00 && algum({c.pFCPDif, c.vFCPDif, c.vFCPEfet})) {
                pct("N17d", "pFCPDif", c.pFCPDif,
                    "Percentual do diferimento do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
                val("N17e", "vFCPDif", c.vFCPDif,
                    "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP) diferido");
                val("N17f", "vFCPEfet", c.vFCPEfet,
                    "Valor efetivo do ICMS relativo ao Fundo de Combate à Pobreza (FCP)", 0);
            }
            break;
        }
        case TCSTIcms::cst60:
            // From 2.00 on the group reports tax withheld earlier in the chain. Older layouts use
            // the ordinary ST fields for it.
            if (v >= 2.00) {
                if (retido)
                    blocoRetido();
                // The withheld FCP-ST and the effective tax exist from 4.00, and in this order
                // after the withheld block.
                if (v >= 4.00) {
                    if (retFCPST)
                        blocoRetFCPST();
                    if (efetivo)
                        blocoEfetivo();
                }
            } else {
                val("N21", "vBCST", c.vBCST, "Valor da BC do ICMS ST");
                val("N23", "vICMSST", c.vICMSST, "Valor do ICMS Substituição Tributaria");
            }
            break;
        // Joins a reduced own base with ST, so it has the blocks of CST 20 followed by those of
        // ST. Either kind of exemption comes last, each with its own reason.
        case TCSTIcms::cst70:
            modBC();
            pRedBC();
            vBC();
            pICMS();
            vICMS();
            if (v >= 4.00 && fcp)
                blocoFCP(1, true);
            blocoST();
            if (v >= 4.00 && fcpST)
                blocoFCPST();
            if (v >= 3.00 && Pos(c.vICMSDeson))
                blocoDeson();
            if (v >= 4.00 && Pos(c.vICMSSTDeson))
                blocoSTDeson();
            break;
        case TCSTIcms::cst90:
        case TCSTIcms::cstPart90: {
            // Both CSTs share this case, but the sharing group has no FCP or exemption fields. e90
            // keeps those blocks out of it.
            const bool e90 = c.CST == TCSTIcms::cst90;
            // The own tax is optional as a whole: a positive base or tax brings in the five
            // fields. Here pRedBC comes after vBC, unlike CST 20 and 70.
            if (algum({c.vBC, c.vICMS})) {
                modBC();
                vBC();
                pRedBC(0);
                pICMS();
                vICMS();
            }
            // The FCP fields are optional here because the set may be incomplete; the alerts after
            // the switch catch that.
            if (v >= 4.00 && e90 && fcp)
                blocoFCP(0);
            // A rate alone is enough to open the ST block. The variable st below repeats this
            // condition and must change with it.
            if (algum({c.vBCST, c.vICMSST, c.pICMSST}))
                blocoST(true);
            if (v >= 4.00 && e90 && fcpST)
                blocoFCPST(0);
            if (e90 && v >= 3.10 && Pos(c.vICMSDeson))
                blocoDeson();
            if (particao) {
                pct("N25", "pBCOp", c.pBCOp, "Percentual da BC operação própria");
                Tag(g, T::tcStr, "N24", "UFST", 2, 2, 1, c.UFST, "UF para qual é devido o ICMS ST");
            }
            if (v >= 4.00 && e90 && Pos(c.vICMSSTDeson))
                blocoSTDeson();
            break;
        }
        // Transfer of ST already withheld: amounts kept by the state of origin come first, those
        // due to the destination after. blocoRetido is not reused because pST is optional here
        // unless f938 is set.
        case TCSTIcms::cstRep41:
        case TCSTIcms::cstRep60:
            val("N26", "vBCSTRet", c.vBCSTRet, "BC do ICMS ST retido");
            if (v >= 4.00) {
                pct("N26a", "pST", c.pST, "Alíquota suportada pelo Consumidor Final", f938 ? 1 : 0);
                val("N26b", "vICMSSubstituto", c.vICMSSubstituto, "Valor do ICMS Substituto", f938 ? 1 : 0);
            }
            val("N27", "vICMSSTRet", c.vICMSSTRet, "Valor do ICMS Substituição Tributaria Retido");
            if (retFCPST) {
                val("N27a", "vBCFCPSTRet", c.vBCFCPSTRet, "Valor da Base de Cálculo do FCP", 0);
                pct("N27b", "pFCPSTRet", c.pFCPSTRet,
                    "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)", 0);
                val("N27c", "vFCPSTRet", c.vFCPSTRet, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)",
                    0);
            }
            // The destination amounts are required and are what sets this group apart from ICMS60.
            val("N31", "vBCSTDest", c.vBCSTDest, "BC do ICMS ST da UF de destino");
            val("N32", "vICMSSTDest", c.vICMSSTDest, "BC do ICMS ST da UF de destino");
            if (efetivo)
                blocoEfetivo();
            break;
        // Single-phase fuel tax is a fixed amount per unit, not a percentage of the price: 1000
        // units at 1.50 make 1500.00. The three values are copied as given.
        case TCSTIcms::cst02:
            qtd("N15", "qBCMono", c.qBCMono, 15, "Quantidade tributada");
            qtd("N15", "adRemICMS", c.adRemICMS, 5, "Alíquota ad rem do imposto");
            val("N17", "vICMSMono", c.vICMSMono, "Valor do ICMS próprio");
            break;
        case TCSTIcms::cst15:
            qtd("N15", "qBCMono", c.qBCMono, 15, "Quantidade tributada");
            qtd("N15", "adRemICMS", c.adRemICMS, 5, "Alíquota ad rem do imposto");
            val("N17", "vICMSMono", c.vICMSMono, "Valor do ICMS próprio");
            // The second set repeats quantity, rate and tax for the part withheld on behalf of
            // later sales.
            qtd("N15", "qBCMonoReten", c.qBCMonoReten, 15, "Quantidade tributada sujeita a retenção");
            qtd("N15", "adRemICMSReten", c.adRemICMSReten, 5, "Alíquota ad rem do imposto com retenção ");
            val("N17", "vICMSMonoReten", c.vICMSMonoReten, "Valor do ICMS com retenção");
            // The reduction and its reason only when there is a reduction:
            // a zero pRedAdRem with a reason code would assert one that
            // does not exist.
            if (!c.pRedAdRem.isZero()) {
                Tag(g, T::tcDe2, "N15", "pRedAdRem", 1, 5, 1, c.pRedAdRem,
                    "Percentual de redução do valor da alíquota adrem do ICMS");
                Tag(g, T::tcStr, "N33b", "motRedAdRem", 1, 1, 1, motRedAdRemToStr(c.motRedAdRem),
                    "Motivo da redução do adrem");
            }
            break;
        // Apart from the quantity, the fields are optional. The tax of the operation splits into a
        // deferred part and the part due.
        case TCSTIcms::cst53:
            qtd("N15", "qBCMono", c.qBCMono, 15, "Quantidade tributada");
            qtd("N15", "adRemICMS", c.adRemICMS, 5, "Alíquota ad rem do imposto", 0);
            val("N15", "vICMSMonoOp", c.vICMSMonoOp, "Valor do ICMS da operação", 0);
            // A full deferral of exactly 100 is written with two decimals, other values with four.
            // FormatoAliq4ou2 is not local, so the choice stays after this item.
            FormatoAliq4ou2 = c.pDif == Currency::fromInt(100) ? T::tcDe2 : T::tcDe4;
            Tag(g, FormatoAliq4ou2, "N15", "pDif", 1, 5, 0, c.pDif, "Percentual do diferimento");
            val("N43", "vICMSMonoDif", c.vICMSMonoDif, "Valor do ICMS diferido", 0);
            val("N39", "vICMSMono", c.vICMSMono, "Valor do ICMS próprio", 0);
            break;
        // The tax was collected at an earlier stage, so only the withheld quantity, rate and
        // amount are stated.
        case TCSTIcms::cst61:
            qtd("N15", "qBCMonoRet", c.qBCMonoRet, 15, "Quantidade tributada retida anteriormente");
            qtd("N15", "adRemICMSRet", c.adRemICMSRet, 5, "Alíquota ad rem do imposto retido anteriormente");
            val("N17", "vICMSMonoRet", c.vICMSMonoRet, "Valor do ICMS retido anteriormente");
            break;
        default:
            break;
        }

        // Combinations the layout has no place for: the group is written as
        // it stands and the alert names the product whose setting is wrong.
        const bool proprio = algum({c.vBC, c.vICMS});
        // Same tests that opened the blocks in CST 90, so these alerts match what was really
        // written.
        const bool st = algum({c.vBCST, c.vICMSST, c.pICMSST});
        if (c.CST == TCSTIcms::cst90 && v >= 4.00) {
            // The FCP needs its three amounts and the own tax beside it. With vFCP 2.00 and vBCFCP
            // zero the block was written, and this alert follows.
            if (fcp && !(proprio && Pos(c.vBCFCP) && Pos(c.pFCP) && Pos(c.vFCP)))
                AlertaItem(i, idGrupo, grupo,
                           QStringLiteral("FCP sem a sua base: o FCP (vBCFCP, pFCP, vFCP) só cabe completo e junto do "
                                          "ICMS próprio (vBC, pICMS, vICMS)"));
            if (fcpST && !(st && Pos(c.vBCFCPST) && Pos(c.pFCPST) && Pos(c.vFCPST)))
                AlertaItem(i, idGrupo, grupo,
                           QStringLiteral("FCP-ST sem a sua base: o FCP-ST (vBCFCPST, pFCPST, vFCPST) só cabe completo e "
                                          "junto do ICMS ST (vBCST, pICMSST, vICMSST)"));
        }
        // The sharing group requires both the own tax and the ST, yet the switch writes each only
        // when it has amounts. One alert per missing half lets both show for the same item.
        if (c.CST == TCSTIcms::cstPart90 && !proprio)
            AlertaItem(i, idGrupo, grupo,
                       QStringLiteral("Partilha sem o ICMS próprio: o grupo exige vBC, pICMS e vICMS"));
        if (c.CST == TCSTIcms::cstPart90 && !st)
            AlertaItem(i, idGrupo, grupo, QStringLiteral("Partilha sem o ICMS ST: o grupo exige vBCST, pICMSST e vICMSST"));
        // Only cstPart10 is tested because it shares the case of CST 10, which writes these
        // blocks; for cstPart90 the e90 flag has kept them out.
        if (c.CST == TCSTIcms::cstPart10 && v >= 4.00 && fcp)
            AlertaItem(i, idGrupo, grupo, QStringLiteral("O FCP (vBCFCP, pFCP, vFCP) não cabe no grupo da partilha"));
        if (c.CST == TCSTIcms::cstPart10 && v >= 4.00 && Pos(c.vICMSSTDeson))
            AlertaItem(i, idGrupo, grupo,
                       QStringLiteral("A desoneração do ICMS ST (vICMSSTDeson) não cabe no grupo da partilha"));
        // Reached when UFST or pBCOp is filled under a plain CST, whose group has no place for
        // them.
        if ((c.CST == TCSTIcms::cst10 || c.CST == TCSTIcms::cst90) && particao)
            AlertaItem(i, idGrupo, grupo,
                       QStringLiteral("A partilha (UFST, pBCOp) só cabe no grupo ICMSPart: use o CST de partilha"));
        return icms;
    }

    if (crt == TnfeCRT::crtSimplesNacional || crt == TnfeCRT::crtMEI) {
        // As with an empty CST, the element goes back without a group and the alert names the
        // field.
        if (c.CSOSN == TCSOSNIcms::csosnVazio) {
            AlertaItem(i, "N12a", "CSOSN", QStringLiteral("CSOSN do ICMS não informado (Simples Nacional)"));
            return icms;
        }
        g = doc.createElement(QStringLiteral("ICMSSN") + CSOSNIcmsToGrupo(c.CSOSN));
        icms.appendChild(g);
        const TCSOSNIcms s = c.CSOSN;
        // For these codes the layout lets the origin be left out; the remaining ones require it.
        const bool origOpcional = s == TCSOSNIcms::csosn102 || s == TCSOSNIcms::csosn103 || s == TCSOSNIcms::csosn300
            || s == TCSOSNIcms::csosn400 || s == TCSOSNIcms::csosn900;
        orig(origOpcional ? 0 : 1);
        Tag(g, T::tcStr, "N12a", "CSOSN", 3, 3, 1, CSOSNIcmsToCodigo(s),
            "Código de Situação da Operação – Simples Nacional");
        switch (s) {
        case TCSOSNIcms::csosn101: blocoCredito(); break;
        // ST together with a credit the buyer may use. Codes 202 and 203 write the same ST blocks
        // but grant no credit.
        case TCSOSNIcms::csosn201:
            blocoST();
            if (v >= 4.00 && fcpST)
                blocoFCPST();
            blocoCredito();
            break;
        case TCSOSNIcms::csosn202:
        case TCSOSNIcms::csosn203:
            blocoST();
            if (v >= 4.00 && fcpST)
                blocoFCPST();
            break;
        // The Simples counterpart of CST 60, with tax withheld earlier. It reuses the same flags,
        // so f938 and f906 force the blocks here too.
        case TCSOSNIcms::csosn500:
            if (retido)
                blocoRetido();
            if (v >= 4.00) {
                if (retFCPST)
                    blocoRetFCPST("N27a");
                if (efetivo)
                    blocoEfetivo();
            }
            break;
        case TCSOSNIcms::csosn900:
            if (algum({c.vBC, c.vICMS})) {
                modBC();
                vBC();
                pRedBC(0);
                pICMS();
                vICMS();
            }
            // Unlike CST 90, a rate alone does not open the ST block here. The alert below repeats
            // this condition, so both must change together.
            if (algum({c.vBCST, c.vICMSST}))
                blocoST();
            // The FCP-ST is written even when the ST block was not; the alert then reports the
            // missing ST or the missing FCP-ST base.
            if (v >= 4.00 && fcpST) {
                blocoFCPST();
                if (!algum({c.vBCST, c.vICMSST}) || !Pos(c.vBCFCPST))
                    AlertaItem(i, idGrupo, QStringLiteral("ICMSSN900"),
                               QStringLiteral("FCP-ST sem a sua base: o FCP-ST (vBCFCPST, pFCPST, vFCPST) só cabe "
                                              "junto do ICMS ST (vBCST, pICMSST, vICMSST)"));
            }
            // The rate decides: a credit amount without a rate leaves both fields out.
            if (Pos(c.pCredSN))
                blocoCredito();
            break;
        // Codes 102, 103, 300 and 400 end here, with only the origin and the CSOSN in the group.
        default: break;
        }
    }
    // Also reached when the tax regime fits neither branch; the element is then empty and no alert
    // has been raised.
    return icms;
}
