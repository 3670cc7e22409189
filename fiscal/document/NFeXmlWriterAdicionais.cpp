// Additional information and the smaller groups: intermediary, infAdic,
// export, purchase, sugar cane, technical responsible, government purchase,
// advance payment, presumed credit, interstate ICMS and returned IPI.

#include "fiscal/document/NFeXmlWriter.h"

#include "fiscal/document/ChaveAcessoDFe.h"

using T = TVUZoTipoCampo;

namespace {

// Alert text for a state abbreviation that ValidarUF turns down; both version branches of
// GerarExporta use it, so the user reads the same wording for either layout.
const QString kInvalido = QStringLiteral("Conteúdo inválido");

} // namespace

// Returns an empty element when the group doesn't apply, the convention of the single-element
// methods here that can leave their group out. One filled field is enough to open the group, and
// then both tags are passed as mandatory (ocorrencias 1).
xml::Element TNFeXmlWriter::GerarInfIntermed()
{
    const TinfIntermed &t = NFe->infIntermed;
    if (Versao() < 4.00 || (t.CNPJ.trimmed().isEmpty() && t.idCadIntTran.trimmed().isEmpty()))
        return {};
    xml::Element e = CriarElemento(QStringLiteral("infIntermed"));
    Tag(e, T::tcStr, "YB02", "CNPJ", 14, 14, 1, t.CNPJ, "CNPJ do Intermediador da Transação");
    Tag(e, T::tcStr, "YB03", "idCadIntTran", 2, 60, 1, t.idCadIntTran,
        "Nome do usuário ou identificação do perfil do vendedor no site do intermediador");
    return e;
}

// Gathers free texts, observations and process references under one parent. The children go in as
// infAdFisco, infCpl, obsCont, obsFisco, procRef; the NF-e schema defines this as a sequence, so a
// new child must be inserted at its schema position rather than at the end.
xml::Element TNFeXmlWriter::GerarInfAdic()
{
    const TInfAdic &a = NFe->InfAdic;
    // Texts holding only spaces count as empty here, but a single entry in one of the three lists
    // opens the group even when both texts are blank.
    if (a.infAdFisco.trimmed().isEmpty() && a.infCpl.trimmed().isEmpty() && a.obsCont.Count() == 0
        && a.obsFisco.Count() == 0 && a.procRef.Count() == 0)
        return {};
    xml::Element e = CriarElemento(QStringLiteral("infAdic"));
    Tag(e, T::tcStr, "Z02", "infAdFisco", 1, 2000, 0, a.infAdFisco, "Informações adicionais de interesse do Fisco");
    Tag(e, T::tcStr, "Z03", "infCpl", 1, 5000, 0, a.infCpl, "Informações complementares de interesse do Contribuinte");
    for (const xml::Element &o : GerarObsCont())
        e.appendChild(o);
    for (const xml::Element &o : GerarObsFisco())
        e.appendChild(o);
    for (const xml::Element &o : GerarProcRef())
        e.appendChild(o);
    return e;
}

namespace {

// Common loop for obsCont and obsFisco, a template because it accepts either collection type. The
// xTexto tag comes through the callback: Tag is private to the writer, so this free function can't
// call it, while a lambda created inside a member method can.
template <typename Lista>
QList<xml::Element> GerarObservacoes(TNFeXmlWriter &w, const Lista &lista, const QString &nome, const char *idLimite,
                                     const char *descLimite, const char *idCampo, const char *idTexto,
                                     const std::function<void(xml::Element &, const QString &)> &texto)
{
    QList<xml::Element> nos;
    // Exceeding the limit only adds an alert. With 11 entries there is one alert and all 11
    // elements are still built, so nothing the user typed disappears silently.
    if (lista.Count() > 10)
        w.AdicionarAlerta(idLimite, nome, descLimite,
                          QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo 10"));
    for (const auto &o : lista) {
        xml::Element e = w.CriarElemento(nome);
        e.setAttribute(QStringLiteral("xCampo"), o.xCampo);
        const QString campo = o.xCampo.trimmed();
        if (campo.size() > 20)
            w.AdicionarAlerta(idCampo, "xCampo", "Identificação do Campo", "Tamanho maior que o máximo permitido");
        // A blank name gets its alert, yet the element is still written with its xCampo attribute
        // and its text.
        if (campo.isEmpty())
            w.AdicionarAlerta(idCampo, "xCampo", "Identificação do Campo", "Nenhum valor informado");
        // Runs after the attribute is set and adds xTexto as the child of this same element.
        texto(e, o.xTexto);
        Q_UNUSED(idTexto);
        nos << e;
    }
    return nos;
}

} // namespace

// The lambda captures this to reach Tag and runs only while GerarObservacoes is executing, so the
// captured pointer can't outlive the writer.
TNFeXmlWriter::Nos TNFeXmlWriter::GerarObsCont()
{
    return GerarObservacoes(*this, NFe->InfAdic.obsCont, QStringLiteral("obsCont"), "Z04",
                            "Observações de interesse do Contribuite", "ZO5", "Z06",
                            [this](xml::Element &e, const QString &t) {
                                Tag(e, T::tcStr, "Z06", "xTexto", 1, 60, 1, t, "Conteúdo do Campo");
                            });
}

TNFeXmlWriter::Nos TNFeXmlWriter::GerarObsFisco()
{
    return GerarObservacoes(*this, NFe->InfAdic.obsFisco, QStringLiteral("obsFisco"), "Z07",
                            "Observações de interesse do Fisco", "ZO8", "Z09",
                            [this](xml::Element &e, const QString &t) {
                                Tag(e, T::tcStr, "Z09", "xTexto", 1, 60, 1, t, "Conteúdo do Campo");
                            });
}

// Builds one procRef per entry in list order. The count is compared with 100 after the loop and
// affects only the alerts, not the returned nodes.
TNFeXmlWriter::Nos TNFeXmlWriter::GerarProcRef()
{
    Nos nos;
    const TprocRefCollection &lista = NFe->InfAdic.procRef;
    for (const TprocRefCollectionItem &p : lista) {
        xml::Element e = CriarElemento(QStringLiteral("procRef"));
        Tag(e, T::tcStr, "Z11", "nProc", 1, 60, 1, p.nProc, "Identificador do processo ou ato concessório");
        Tag(e, T::tcStr, "Z12", "indProc", 1, 1, 1, IndProcToStr(p.indProc), "Indicador da origem do processo");
        // taNenhum means no act type was chosen, so the optional tag is left out entirely instead
        // of being written with a placeholder.
        if (p.tpAto != TtpAto::taNenhum)
            Tag(e, T::tcStr, "Z13", "tpAto", 2, 2, 0, tpAtoToStr(p.tpAto), "Tipo do Ato Concessório");
        nos << e;
    }
    if (lista.Count() > 100)
        AlertaLimite("Z10", "procRef", "Observações de interesse do Fisco", 100);
    return nos;
}

// The layout version selects both the tag names and the document fields they are read from. In a
// 4.00 document, filling only UFembarq and xLocEmbarq produces no group, because that branch looks
// at UFSaidaPais and xLocExporta.
xml::Element TNFeXmlWriter::GerarExporta()
{
    const TExporta &x = NFe->exporta;
    const QString descUF = QStringLiteral("Sigla da UF onde ocorrerá o embarque dos produtos");
    const QString descLocal = QStringLiteral("Local onde ocorrerá o embarque dos produtos");
    if (Versao() < 3.10) {
        if (x.UFembarq.trimmed().isEmpty() && x.xLocEmbarq.trimmed().isEmpty())
            return {};
        xml::Element e = CriarElemento(QStringLiteral("exporta"));
        Tag(e, T::tcStr, "ZA02", "UFEmbarq", 2, 2, 1, x.UFembarq, descUF);
        // The tag is already appended at this point; a rejected state adds an alert and the group
        // is returned with the value as given.
        if (!ValidarUF(x.UFembarq))
            AdicionarAlerta("ZA02", "UFEmbarq", descUF, kInvalido);
        Tag(e, T::tcStr, "ZA03", "xLocEmbarq", 1, 60, 1, x.xLocEmbarq, descLocal);
        return e;
    }
    // xLocDespacho is not part of this test: a dispatch place on its own doesn't open the group,
    // it is only added when the exit state or the export place is filled.
    if (x.UFSaidaPais.trimmed().isEmpty() && x.xLocExporta.trimmed().isEmpty())
        return {};
    xml::Element e = CriarElemento(QStringLiteral("exporta"));
    Tag(e, T::tcStr, "ZA02", "UFSaidaPais", 2, 2, 1, x.UFSaidaPais, descUF);
    if (!ValidarUF(x.UFSaidaPais))
        AdicionarAlerta("ZA02", "UFSaidaPais", descUF, kInvalido);
    Tag(e, T::tcStr, "ZA03", "xLocExporta", 1, 60, 1, x.xLocExporta, descLocal);
    Tag(e, T::tcStr, "ZA04", "xLocDespacho", 1, 60, 0, x.xLocDespacho, "Local de Despacho");
    return e;
}

// Any one of the three references opens the group; each tag is optional (ocorrencias 0), so a
// purchase with only an order number is a normal case.
xml::Element TNFeXmlWriter::GerarCompra()
{
    const TCompra &c = NFe->compra;
    if (c.xNEmp.trimmed().isEmpty() && c.xPed.trimmed().isEmpty() && c.xCont.trimmed().isEmpty())
        return {};
    xml::Element e = CriarElemento(QStringLiteral("compra"));
    Tag(e, T::tcStr, "ZB02", "xNEmp", 1, 22, 0, c.xNEmp, "Nota de Empenho");
    Tag(e, T::tcStr, "ZB03", "xPed", 1, 60, 0, c.xPed, "Pedido");
    Tag(e, T::tcStr, "ZB04", "xCont", 1, 60, 0, c.xCont, "Contrato");
    return e;
}

// Daily supplies sit between ref and the quantity totals, and deductions between those totals and
// the money values. This interleaving follows the schema sequence, which is why the two lists are
// appended midway and not together.
xml::Element TNFeXmlWriter::GerarCana()
{
    const Tcana &c = NFe->cana;
    // The totals don't count as content: with vFor at 1000 but no harvest, reference, daily supply
    // or deduction, the whole group is omitted.
    if (c.safra.trimmed().isEmpty() && c.ref.trimmed().isEmpty() && c.fordia.Count() == 0 && c.deduc.Count() == 0)
        return {};
    xml::Element e = CriarElemento(QStringLiteral("cana"));
    Tag(e, T::tcStr, "ZC02", "safra", 4, 9, 0, c.safra, "Identificação da safra");
    Tag(e, T::tcStr, "ZC03", "ref", 4, 9, 0, c.ref, "Mês e ano de referência");
    for (const xml::Element &f : GerarForDia())
        e.appendChild(f);
    // Quantities and values are taken as stored in the document. Nothing here adds up the forDia
    // or deduc entries, so whoever fills the document must keep totals and lists consistent.
    Tag(e, T::tcDe10, "ZC07", "qTotMes", 1, 21, 1, c.qTotMes, "Quantidade Total do Mês");
    Tag(e, T::tcDe10, "ZC08", "qTotAnt", 1, 21, 1, c.qTotAnt, "Quantidade Total Anterior");
    Tag(e, T::tcDe10, "ZC09", "qTotGer", 1, 21, 1, c.qTotGer, "Quantidade Total Geral");
    for (const xml::Element &d : GerarDeduc())
        e.appendChild(d);
    Tag(e, T::tcDe2, "ZC13", "vFor", 1, 15, 1, c.vFor, "Valor dos Fornecimentos");
    Tag(e, T::tcDe2, "ZC14", "vTotDed", 1, 15, 1, c.vTotDed, "Valor Total da Dedução");
    Tag(e, T::tcDe2, "ZC15", "vLiqFor", 1, 15, 1, c.vLiqFor, "Valor Líquido dos Fornecimentos");
    return e;
}

// One forDia per entry, in list order. Above 31 entries an alert is added and every entry is still
// returned.
TNFeXmlWriter::Nos TNFeXmlWriter::GerarForDia()
{
    Nos nos;
    const TForDiaCollection &lista = NFe->cana.fordia;
    if (lista.Count() > 31)
        AlertaLimite("ZC04", "forDia", "Grupo de Fornecimento diário de cana", 31);
    for (const TForDiaCollectionItem &f : lista) {
        xml::Element e = CriarElemento(QStringLiteral("forDia"));
        // The day is an attribute written without zero padding, so day 5 becomes "5". Its range
        // and repeated days are not checked here.
        e.setAttribute(QStringLiteral("dia"), QString::number(f.dia));
        Tag(e, T::tcDe10, "ZC06", "qtde", 11, 21, 1, f.qtde, "Quantidade");
        nos << e;
    }
    return nos;
}

// More than 10 deductions raise one alert; 12 entries still give 12 deduc elements.
TNFeXmlWriter::Nos TNFeXmlWriter::GerarDeduc()
{
    Nos nos;
    const TDeducCollection &lista = NFe->cana.deduc;
    if (lista.Count() > 10)
        AlertaLimite("ZC10", "deduc", "Grupo de Deduções – Taxas e Contribuições", 10);
    for (const TDeducCollectionItem &d : lista) {
        xml::Element e = CriarElemento(QStringLiteral("deduc"));
        Tag(e, T::tcStr, "ZC11", "xDed", 1, 60, 1, d.xDed, "Descrição da Dedução");
        Tag(e, T::tcDe2, "ZC12", "vDed", 1, 15, 1, d.vDed, "Valor da Dedução");
        nos << e;
    }
    return nos;
}

// The contact data comes from the document, whereas IdCSRT and CSRT are members of the writer that
// its user sets before generating. An empty CNPJ drops the whole group, including the CSRT pair.
xml::Element TNFeXmlWriter::GerarInfRespTec()
{
    const TinfRespTec &r = NFe->infRespTec;
    if (r.CNPJ.isEmpty())
        return {};
    xml::Element e = CriarElemento(QStringLiteral("infRespTec"));
    e.appendChild(AdicionarTagCNPJ("#82", r.CNPJ, 1058, true));
    Tag(e, T::tcStr, "#083", "xContato", 2, 60, 1, r.xContato, "Nome da pessoa a ser contatada");
    Tag(e, T::tcStr, "#084", "email", 6, 60, 1, r.email, "Endereço de E-mail");
    Tag(e, T::tcStr, "#085", "fone", 7, 12, 1, r.fone, "Telefone");
    // Identifier and hash go together or not at all: an IdCSRT of 0 or an empty CSRT leaves both
    // tags out.
    if (IdCSRT != 0 && !CSRT.isEmpty()) {
        Tag(e, T::tcInt, "#086", "idCSRT", 2, 2, 1, IdCSRT, "Identificador do código de segurança do responsável técnico");
        // The hash depends on the access key, so FpChaveNFe must already hold the key of this
        // document when this method runs; an earlier call would hash an empty or previous key.
        Tag(e, T::tcStr, "#087", "hashCSRT", 28, 28, 1, CalcularHashCSRT(CSRT, FpChaveNFe),
            "Hash do token do código de segurança do responsável técnico");
    }
    return e;
}

// CompraGovernamental alone decides whether the group exists; the fields of g are not tested here.
xml::Element TNFeXmlWriter::GerarGCompraGov()
{
    const TgCompraGov &g = NFe->Ide.gCompraGov;
    if (!CompraGovernamental())
        return {};
    xml::Element e = CriarElemento(QStringLiteral("gCompraGov"));
    Tag(e, T::tcStr, "B32", "tpEnteGov", 1, 1, 1, tpEnteGovToStr(g.tpEnteGov), "Tipo de Ente governamental");
    Tag(e, T::tcDe4, "B33", "pRedutor", 1, 7, 1, g.pRedutor, "Percentual de redução de aliquota em compra governamental");
    Tag(e, T::tcStr, "B34", "tpOperGov", 1, 1, 1, tpOperGovToStr(g.tpOperGov), "Tipo de Operação com o ente governamental");
    return e;
}

// Unlike the list methods that return one element per entry, this one returns a single parent with
// a refNFe tag repeated inside it for each advance-payment note.
xml::Element TNFeXmlWriter::GerarGPagAntecipado()
{
    const TgPagAntecipadoCollection &lista = NFe->Ide.gPagAntecipado;
    const QString d = QStringLiteral("Chave de acesso das NF-e referenciadas");
    // With 100 keys there is one alert and the loop below still passes all 100 to Tag.
    if (lista.Count() > 99)
        AlertaLimite("BB02", "refNFe", d, 99);
    if (lista.Count() == 0)
        return {};
    xml::Element e = CriarElemento(QStringLiteral("gPagAntecipado"));
    for (const TgPagAntecipadoCollectionItem &p : lista)
        Tag(e, T::tcStr, "BB02", "refNFe", 44, 44, 1, p.refNFe, d);
    return e;
}

// Takes the zero-based index of the item in Det and returns one gCred per presumed credit. An item
// without credits gives an empty list; a fifth credit adds an alert but is kept.
TNFeXmlWriter::Nos TNFeXmlWriter::GerarGCred(int i)
{
    Nos nos;
    const TCredPresumidoCollection &lista = NFe->Det[i].Prod.CredPresumido;
    for (const TCredPresumidoCollectionItem &c : lista) {
        xml::Element e = CriarElemento(QStringLiteral("gCred"));
        Tag(e, T::tcStr, "I05h", "cCredPresumido", 8, 10, 1, c.cCredPresumido,
            "Código de Benefício Fiscal de Crédito Presumido na UF aplicado ao item");
        // Format and maximum size have to change together: 100.0000 has seven digits with four
        // decimals, 100.00 has five with two. FpUsar_tcDe4 must therefore agree with
        // FormatoValor4ou2.
        Tag(e, FormatoValor4ou2, "I05i", "pCredPresumido", 1, FpUsar_tcDe4 ? 7 : 5, 1, c.pCredPresumido,
            "Percentual do Crédito Presumido");
        Tag(e, T::tcDe2, "I05j", "vCredPresumido", 1, 15, 1, c.vCredPresumido, "Valor do Crédito Presumido");
        nos << e;
    }
    if (lista.Count() > 4)
        AlertaLimite("I05g", "gCred", "Quantidade de Documento Fiscal", 4);
    return nos;
}

// Has no emptiness test and always returns the group, even with all values at zero, so the caller
// decides whether the item needs it. Bases, rates and shares are written as stored, without
// recalculation.
xml::Element TNFeXmlWriter::GerarICMSUFDest(int i)
{
    const TICMSUFDest &d = NFe->Det[i].Imposto.ICMSUFDest;
    const int maxP = FpUsar_tcDe4 ? 7 : 5;
    xml::Element e = CriarElemento(QStringLiteral("ICMSUFDest"));
    Tag(e, T::tcDe2, "NA03", "vBCUFDest", 1, 15, 1, d.vBCUFDest, "Valor da BC do ICMS na UF do destinatário");
    // The separate base for the poverty fund goes in only from layout 4.00 on; earlier layouts get
    // the group without it.
    if (Versao() >= 4.00)
        Tag(e, T::tcDe2, "NA04", "vBCFCPUFDest", 1, 15, 1, d.vBCFCPUFDest, "Valor da BC do ICMS na UF do destinatário");
    Tag(e, FormatoValor4ou2, "NA05", "pFCPUFDest", 1, maxP, 1, d.pFCPUFDest,
        "Alíquota do ICMS realtivo ao Fundo de Combate à Pobreza");
    Tag(e, FormatoValor4ou2, "NA07", "pICMSUFDest", 1, maxP, 1, d.pICMSUFDest, "Alíquota interna da UF do destinatário");
    // This rate stays at two decimals and size 5 in every layout, while the other percentages in
    // the group follow FormatoValor4ou2 and maxP.
    Tag(e, T::tcDe2, "NA09", "pICMSInter", 1, 5, 1, d.pICMSInter, "Alíquota interestadual das UF envolvidas");
    Tag(e, FormatoValor4ou2, "NA11", "pICMSInterPart", 1, maxP, 1, d.pICMSInterPart,
        "Percentual provisório de partilha entre os Estados");
    Tag(e, T::tcDe2, "NA13", "vFCPUFDest", 1, 15, 1, d.vFCPUFDest, "Valor do ICMS realtivo ao Fundo de Combate à Pobreza");
    Tag(e, T::tcDe2, "NA15", "vICMSUFDest", 1, 15, 1, d.vICMSUFDest, "Valor do ICMS de partilha para a UF do destinatário");
    Tag(e, T::tcDe2, "NA17", "vICMSUFRemet", 1, 15, 1, d.vICMSUFRemet, "Valor do ICMS de partilha para a UF do remetente");
    return e;
}

// Always returns the group, so the caller must call it only for items that have returned goods to
// report.
xml::Element TNFeXmlWriter::GerarImpostoDevol(int i)
{
    const TDetCollectionItem &d = NFe->Det[i];
    xml::Element e = CriarElemento(QStringLiteral("impostoDevol"));
    Tag(e, T::tcDe2, "U51", "pDevol", 1, 5, 1, d.pDevol, "Percentual da Mercadoria Devolvida");
    // The returned value belongs inside its own IPI element, not directly under impostoDevol, so
    // this inner element is built first and then appended after pDevol.
    xml::Element ipi = CriarElemento(QStringLiteral("IPI"));
    Tag(ipi, T::tcDe2, "U61", "vIPIDevol", 1, 15, 1, d.vIPIDevol, "Valor do IPI Devolvido");
    e.appendChild(ipi);
    return e;
}
