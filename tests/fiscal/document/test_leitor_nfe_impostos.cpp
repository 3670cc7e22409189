// NF-e reader: classic item taxes (ICMS by group, IPI, II, PIS, COFINS, ISSQN).

#include "LeitorNFe.h"

#include <gtest/gtest.h>

#include <vector>

using namespace leitor_teste;

namespace {

// Reads a note with one item around the given tax XML and hands back a reference into a document
// held by this function. The next call replaces that document, so finish with one result before
// asking for another. The default ide carries tpNF 1, which matters to the IPI tests because their
// CST can come from it.
const TImposto &impostoDe(const QString &imposto, const QString &ide = QStringLiteral("<ide><tpNF>1</tpNF></ide>"))
{
    // Static so that the tree outlives the return; with a local owner the returned reference would
    // dangle at once.
    static std::unique_ptr<TNFe> guardado;
    guardado = ler(documento(ide + item(imposto)));
    // EXPECT rather than ASSERT because the fatal form needs a function that returns void. A wrong
    // count is reported and execution goes on to Det[0].
    EXPECT_EQ(guardado->Det.Count(), 1);
    return guardado->Det[0].Imposto;
}

// The group name fills both the opening and closing tag through the repeated %1. Both arguments go
// into a single arg call, so a percent marker inside the content would not be substituted again.
// For example, ICMS20 with a CST of 20 gives <ICMS><ICMS20><CST>20</CST></ICMS20></ICMS>.
QString icms(const QString &grupo, const QString &conteudo)
{
    return QStringLiteral("<ICMS><%1>%2</%1></ICMS>").arg(grupo, conteudo);
}

} // namespace

// The code alone does not decide the result: 10 gives cst10 in ICMS10 but cstPart10 in ICMSPart,
// and 41 gives cst41 in ICMS40 but cstRep41 in ICMSST. The table therefore pairs group and code.
TEST(LeitorNFeImpostos, CadaGrupoDeICMSDaCSTEaCSOSN)
{
    struct Caso {
        const char *grupo;
        const char *codigo; // CST, or CSOSN for the ICMSSN groups
        // One of the two expected codes in a row is the Vazio value, so a row also fails if the
        // reader fills the field that its group does not use.
        TCSTIcms cst;
        TCSOSNIcms csosn;
    };
    using C = TCSTIcms;
    using S = TCSOSNIcms;
    // Some groups serve several codes and need a row for each: ICMS40 takes 40, 41 and 50,
    // ICMSSN102 takes 102, 103, 300 and 400, and ICMSSN202 takes 202 and 203.
    const std::vector<Caso> casos{
        {"ICMS00", "00", C::cst00, S::csosnVazio},         {"ICMS02", "02", C::cst02, S::csosnVazio},
        {"ICMS10", "10", C::cst10, S::csosnVazio},         {"ICMS15", "15", C::cst15, S::csosnVazio},
        {"ICMS20", "20", C::cst20, S::csosnVazio},         {"ICMS30", "30", C::cst30, S::csosnVazio},
        {"ICMS40", "40", C::cst40, S::csosnVazio},         {"ICMS40", "41", C::cst41, S::csosnVazio},
        {"ICMS40", "50", C::cst50, S::csosnVazio},         {"ICMS51", "51", C::cst51, S::csosnVazio},
        {"ICMS53", "53", C::cst53, S::csosnVazio},         {"ICMS60", "60", C::cst60, S::csosnVazio},
        {"ICMS61", "61", C::cst61, S::csosnVazio},         {"ICMS70", "70", C::cst70, S::csosnVazio},
        {"ICMS90", "90", C::cst90, S::csosnVazio},         {"ICMSSN101", "101", C::cstVazio, S::csosn101},
        {"ICMSSN102", "102", C::cstVazio, S::csosn102},    {"ICMSSN102", "103", C::cstVazio, S::csosn103},
        {"ICMSSN102", "300", C::cstVazio, S::csosn300},    {"ICMSSN102", "400", C::cstVazio, S::csosn400},
        {"ICMSSN201", "201", C::cstVazio, S::csosn201},    {"ICMSSN202", "202", C::cstVazio, S::csosn202},
        {"ICMSSN202", "203", C::cstVazio, S::csosn203},    {"ICMSSN500", "500", C::cstVazio, S::csosn500},
        {"ICMSSN900", "900", C::cstVazio, S::csosn900},    {"ICMSPart", "10", C::cstPart10, S::csosnVazio},
        {"ICMSPart", "90", C::cstPart90, S::csosnVazio},   {"ICMSST", "41", C::cstRep41, S::csosnVazio},
        {"ICMSST", "60", C::cstRep60, S::csosnVazio},
    };
    for (const Caso &c : casos) {
        const QString grupo = QString::fromLatin1(c.grupo);
        // The test is on the whole prefix ICMSSN. ICMSST shares its first five letters but not the
        // sixth, so it correctly gets a CST element.
        const QString tag = grupo.startsWith(QLatin1String("ICMSSN")) ? QStringLiteral("CSOSN") : QStringLiteral("CST");
        // Origin and base are the same in each row, which shows that these common fields are read
        // whichever group carries them. The row ICMSSN102 with 103 becomes orig 2, CSOSN 103 and
        // vBC 10.50.
        const QString conteudo = QStringLiteral("<orig>2</orig><%1>%2</%1><vBC>10.50</vBC>").arg(tag, QString::fromLatin1(c.codigo));
        const TICMS &i = impostoDe(icms(grupo, conteudo)).ICMS;
        // The rows share the same assertion lines, so the trace is what tells which group and code
        // failed.
        SCOPED_TRACE(std::string(c.grupo) + " " + c.codigo);
        EXPECT_EQ(i.CST, c.cst);
        EXPECT_EQ(i.CSOSN, c.csosn);
        EXPECT_EQ(i.orig, TOrigemMercadoria::oeEstrangeiraAdquiridaBrasil);
        EXPECT_EQ(i.vBC, *Currency::parse("10.5"));
    }
}

TEST(LeitorNFeImpostos, TodosOsCamposDoICMSVaoParaOCampoCerto)
{
    // Every value element with a distinct number; each must land in its field.
    struct Valor {
        const char *tag;
        // A pointer to member lets one loop check fields by name. It only fits fields of type
        // Currency; codes, enums and text are checked one by one after the loop.
        Currency TICMS::*campo;
    };
    // A row's position sets its value: the first, pRedBC, gets 1.01 and the seventh, vICMS, gets
    // 7.01. Both loops derive the number from the index, so rows may be added or moved freely, but
    // a tag must appear once only.
    const std::vector<Valor> valores{
        {"pRedBC", &TICMS::pRedBC},           {"vBC", &TICMS::vBC},
        {"pICMS", &TICMS::pICMS},             {"vICMSOp", &TICMS::vICMSOp},
        {"pDif", &TICMS::pDif},               {"vICMSDif", &TICMS::vICMSDif},
        {"vICMS", &TICMS::vICMS},             {"vBCFCP", &TICMS::vBCFCP},
        {"pFCP", &TICMS::pFCP},               {"vFCP", &TICMS::vFCP},
        {"pMVAST", &TICMS::pMVAST},           {"pRedBCST", &TICMS::pRedBCST},
        {"vBCST", &TICMS::vBCST},             {"pICMSST", &TICMS::pICMSST},
        {"vICMSST", &TICMS::vICMSST},         {"vBCFCPST", &TICMS::vBCFCPST},
        {"pFCPST", &TICMS::pFCPST},           {"vFCPST", &TICMS::vFCPST},
        {"pBCOp", &TICMS::pBCOp},             {"vBCSTRet", &TICMS::vBCSTRet},
        {"vICMSSTRet", &TICMS::vICMSSTRet},   {"vICMSDeson", &TICMS::vICMSDeson},
        {"vBCFCPSTRet", &TICMS::vBCFCPSTRet}, {"pFCPSTRet", &TICMS::pFCPSTRet},
        {"vFCPSTRet", &TICMS::vFCPSTRet},     {"pST", &TICMS::pST},
        {"pCredSN", &TICMS::pCredSN},         {"vCredICMSSN", &TICMS::vCredICMSSN},
        {"vBCSTDest", &TICMS::vBCSTDest},     {"vICMSSTDest", &TICMS::vICMSSTDest},
        {"pRedBCEfet", &TICMS::pRedBCEfet},   {"vBCEfet", &TICMS::vBCEfet},
        {"pICMSEfet", &TICMS::pICMSEfet},     {"vICMSEfet", &TICMS::vICMSEfet},
        {"vICMSSubstituto", &TICMS::vICMSSubstituto}, {"vICMSSTDeson", &TICMS::vICMSSTDeson},
        {"pFCPDif", &TICMS::pFCPDif},         {"vFCPDif", &TICMS::vFCPDif},
        {"vFCPEfet", &TICMS::vFCPEfet},       {"adRemICMS", &TICMS::adRemICMS},
        {"vICMSMono", &TICMS::vICMSMono},     {"adRemICMSReten", &TICMS::adRemICMSReten},
        {"vICMSMonoReten", &TICMS::vICMSMonoReten}, {"vICMSMonoDif", &TICMS::vICMSMonoDif},
        {"adRemICMSRet", &TICMS::adRemICMSRet}, {"vICMSMonoRet", &TICMS::vICMSMonoRet},
        {"qBCMono", &TICMS::qBCMono},         {"qBCMonoReten", &TICMS::qBCMonoReten},
        {"pRedAdRem", &TICMS::pRedAdRem},     {"qBCMonoRet", &TICMS::qBCMonoRet},
        {"vICMSMonoOp", &TICMS::vICMSMonoOp},
    };
    // These elements are not amounts, so they stand outside the table. motRedAdRem is read only
    // when pRedAdRem is not zero; the table supplies that condition, since pRedAdRem gets 49.01.
    QString conteudo = QStringLiteral(
        "<orig>1</orig><CST>90</CST><modBC>3</modBC><modBCST>4</modBCST><UFST>PR</UFST><motDesICMS>9</motDesICMS>"
        "<motDesICMSST>12</motDesICMSST><motRedAdRem>9</motRedAdRem><indDeduzDeson>0</indDeduzDeson>"
        "<cBenefRBC>PR800001</cBenefRBC>");
    // The first arg fills both tag names and the second then fills the remaining %2 with the row
    // number. For k = 6 this adds <vICMS>7.01</vICMS>.
    for (size_t k = 0; k < valores.size(); ++k)
        conteudo += QStringLiteral("<%1>%2.01</%1>").arg(QString::fromLatin1(valores[k].tag)).arg(k + 1);

    const TICMS &i = impostoDe(icms(QStringLiteral("ICMS90"), conteudo)).ICMS;
    // Raw units are ten-thousandths, so 7.01 is 7 * 10000 + 100 = 70100. Building the expected
    // value from integers keeps text parsing and floating point out of the comparison. Two fields
    // swapped in the reader would show up as two failures, each naming its tag.
    for (size_t k = 0; k < valores.size(); ++k)
        EXPECT_EQ(i.*(valores[k].campo), Currency::fromRaw(int64_t(k + 1) * 10000 + 100)) << valores[k].tag;
    EXPECT_EQ(i.orig, TOrigemMercadoria::oeEstrangeiraImportacaoDireta);
    EXPECT_EQ(i.CST, TCSTIcms::cst90);
    EXPECT_EQ(i.modBC, TnfeDeterminacaoBaseIcms::dbiValorOperacao);
    EXPECT_EQ(i.modBCST, TnfeDeterminacaoBaseIcmsST::dbisMargemValorAgregado);
    EXPECT_EQ(i.UFST, "PR");
    // motDesICMS and motDesICMSST share one enum type, so they carry different codes, 9 and 12;
    // with equal codes a mix-up between them would pass unnoticed.
    EXPECT_EQ(i.motDesICMS, TnfeMotivoDesoneracaoICMS::mdiOutros);
    EXPECT_EQ(i.motDesICMSST, TnfeMotivoDesoneracaoICMS::mdiOrgaoFomento);
    // The same text 9 as in motDesICMS, but converted through a different enum.
    EXPECT_EQ(i.motRedAdRem, TmotRedAdRem::motOutros);
    // An explicit 0 means no and must stay distinct from an absent element, which gives tieNenhum.
    EXPECT_EQ(i.indDeduzDeson, TIndicadorEx::tieNao);
    EXPECT_EQ(i.cBenefRBC, "PR800001");
}

// Reads into a note that already holds an item. The new item is appended at index 1, and elements
// missing from its ICMS group end up as zero or as the not-informed value.
TEST(LeitorNFeImpostos, GrupoPresenteZeraOQueFalta)
{
    TNFe nfe;
    TICMS &i = nfe.Det.New().Imposto.ICMS; // an earlier item is not touched
    // A nonzero marker: if the reader cleared or reused the existing item, the 5 would be lost.
    i.vICMSDeson = Currency::fromInt(5);
    lerEm(nfe, documento(QStringLiteral("<ide/>") + item(icms(QStringLiteral("ICMS20"), QStringLiteral("<CST>20</CST>")))));
    EXPECT_EQ(nfe.Det[0].Imposto.ICMS.vICMSDeson, Currency::fromInt(5));
    const TICMS &lido = nfe.Det[1].Imposto.ICMS;
    EXPECT_EQ(lido.vICMSDeson, Currency());
    // Zero is not the absent state for these two codes; each has its own constant for an element
    // that was not written.
    EXPECT_EQ(lido.modBCST, modBCSTNaoInformado);
    EXPECT_EQ(lido.motDesICMS, motDesICMSNaoInformado);
    EXPECT_EQ(lido.indDeduzDeson, TIndicadorEx::tieNenhum);
}

TEST(LeitorNFeImpostos, MotivoDaReducaoSoComReducao)
{
    // pRedAdRem 0: the reason keeps the earlier value.
    TNFe nfe;
    lerEm(nfe, documento(item(icms(QStringLiteral("ICMS15"),
                                   QStringLiteral("<CST>15</CST><pRedAdRem>0.00</pRedAdRem><motRedAdRem>9</motRedAdRem>")))));
    // The note is new, so the earlier value is the one the item was created with,
    // motTranspColetivo. The 9 in the XML would have given motOutros, so this result shows that it
    // was skipped.
    EXPECT_EQ(nfe.Det[0].Imposto.ICMS.motRedAdRem, TmotRedAdRem::motTranspColetivo);
    // The same reason code with a reduction of 10.00. The pair pins the condition to the value of
    // pRedAdRem, not to its mere presence, since both documents contain the element.
    const TICMS &com = impostoDe(icms(QStringLiteral("ICMS15"),
                                      QStringLiteral("<CST>15</CST><pRedAdRem>10.00</pRedAdRem><motRedAdRem>9</motRedAdRem>")))
                           .ICMS;
    EXPECT_EQ(com.motRedAdRem, TmotRedAdRem::motOutros);
}

// An unknown value here, 2, quietly gives the same state as an absent element. Other codes behave
// differently: an unknown tpCredPresIBSZFM, for one, stops the reading.
TEST(LeitorNFeImpostos, IndicadorDeDeducaoTresEstados)
{
    const std::vector<std::pair<QString, TIndicadorEx>> casos{
        {QStringLiteral("<indDeduzDeson>1</indDeduzDeson>"), TIndicadorEx::tieSim},
        {QStringLiteral("<indDeduzDeson>0</indDeduzDeson>"), TIndicadorEx::tieNao},
        {QStringLiteral("<indDeduzDeson>2</indDeduzDeson>"), TIndicadorEx::tieNenhum},
        {QString(), TIndicadorEx::tieNenhum},
    };
    // The last case is a null QString, which adds nothing to the group, so ICMS40 then holds only
    // its CST.
    for (const auto &[xml, esperado] : casos)
        EXPECT_EQ(impostoDe(icms(QStringLiteral("ICMS40"), "<CST>40</CST>" + xml)).ICMS.indDeduzDeson, esperado)
            << xml.toStdString();
}

// ICMSXX is not a known group, so its CST of 00 must not reach the item even though the code
// itself is valid elsewhere. The sibling vTotTrib is still read, which shows that the unknown
// group does not abort the rest of the tax block.
TEST(LeitorNFeImpostos, SemGrupoDeICMSNadaMuda)
{
    const TImposto &i = impostoDe(QStringLiteral("<vTotTrib>1.00</vTotTrib><ICMS><ICMSXX><CST>00</CST></ICMSXX></ICMS>"));
    EXPECT_EQ(i.ICMS.CST, TCSTIcms::cstVazio);
    EXPECT_EQ(i.vTotTrib, Currency::fromInt(1));
}

// An IPI without IPITrib or IPINT takes its CST from the direction of the note: tpNF 1 gives ipi03
// and tpNF 0 gives ipi53. Item reading thus depends on ide having been read.
TEST(LeitorNFeImpostos, IPIPresetPeloTipoDaNota)
{
    const QString soEnq = QStringLiteral("<IPI><cEnq>999</cEnq></IPI>");
    EXPECT_EQ(impostoDe(soEnq, QStringLiteral("<ide><tpNF>1</tpNF></ide>")).IPI.CST, TnfeCstIpi::ipi03);
    EXPECT_EQ(impostoDe(soEnq, QStringLiteral("<ide><tpNF>0</tpNF></ide>")).IPI.CST, TnfeCstIpi::ipi53);

    // With IPITrib present its own CST wins. The default ide has tpNF 1, so the preset would be
    // ipi03 and the 50 has to replace it.
    const TIPI &trib = impostoDe(QStringLiteral(
        "<IPI><clEnq>C</clEnq><CNPJProd>11222333000181</CNPJProd><cSelo>S</cSelo><qSelo>3</qSelo><cEnq>999</cEnq>"
        "<IPITrib><CST>50</CST><vBC>100.00</vBC><qUnid>2.5</qUnid><vUnid>1.2345</vUnid><pIPI>5.00</pIPI>"
        "<vIPI>5.00</vIPI></IPITrib></IPI>")).IPI;
    EXPECT_EQ(trib.clEnq, "C");
    EXPECT_EQ(trib.qSelo, 3);
    EXPECT_EQ(trib.CST, TnfeCstIpi::ipi50);
    EXPECT_EQ(trib.vBC, Currency::fromInt(100));
    // Four decimals fit exactly: 1.2345 is 12345 raw units.
    EXPECT_EQ(trib.vUnid, Currency::fromRaw(12345));
    EXPECT_EQ(trib.vIPI, Currency::fromInt(5));

    // Written with tpNF 1, whose preset is ipi03, so getting ipi53 proves that the code came from
    // IPINT. This call also replaces the document behind trib, which must not be used from here
    // on.
    EXPECT_EQ(impostoDe(QStringLiteral("<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>")).IPI.CST,
              TnfeCstIpi::ipi53);
}

TEST(LeitorNFeImpostos, PISCOFINSIIEISSQN)
{
    // The amounts of ICMSUFDest and II run from 1 to 13 without repeating, so a value taken from a
    // neighbouring element or from the other group's vBC is noticed.
    const TImposto &i = impostoDe(QStringLiteral(
        "<ICMSUFDest><vBCUFDest>1.00</vBCUFDest><vBCFCPUFDest>2.00</vBCFCPUFDest><pFCPUFDest>3.00</pFCPUFDest>"
        "<pICMSUFDest>4.00</pICMSUFDest><pICMSInter>5.00</pICMSInter><pICMSInterPart>6.00</pICMSInterPart>"
        "<vFCPUFDest>7.00</vFCPUFDest><vICMSUFDest>8.00</vICMSUFDest><vICMSUFRemet>9.00</vICMSUFRemet></ICMSUFDest>"
        "<II><vBC>10.00</vBC><vDespAdu>11.00</vDespAdu><vII>12.00</vII><vIOF>13.00</vIOF></II>"
        "<PIS><PISOutr><CST>99</CST><qBCProd>10.1234</qBCProd><vAliqProd>0.5678</vAliqProd><vPIS>5.75</vPIS></PISOutr></PIS>"
        "<PISST><vBC>20.00</vBC><pPIS>1.65</pPIS><vPIS>0.33</vPIS><indSomaPISST>1</indSomaPISST></PISST>"
        "<COFINS><COFINSQtde><CST>03</CST><qBCProd>3.0000</qBCProd><vAliqProd>0.1000</vAliqProd>"
        "<vCOFINS>0.30</vCOFINS></COFINSQtde></COFINS>"
        "<COFINSST><vBC>30.00</vBC><pCOFINS>7.60</pCOFINS><qBCProd>1.5000</qBCProd><vAliqProd>0.2000</vAliqProd>"
        "<vCOFINS>2.28</vCOFINS><indSomaCOFINSST>0</indSomaCOFINSST></COFINSST>"
        "<ISSQN><vBC>100.00</vBC><vAliq>5.00</vAliq><vISSQN>5.00</vISSQN><cMunFG>3550308</cMunFG>"
        "<cListServ>14.01</cListServ><vDeducao>1.00</vDeducao><vISSRet>2.00</vISSRet><indISS>1</indISS>"
        "<cServico>S1</cServico><cMun>3550308</cMun><cPais>1058</cPais><nProcesso>P1</nProcesso>"
        "<indIncentivo>2</indIncentivo></ISSQN>"));
    EXPECT_EQ(i.ICMSUFDest.vBCUFDest, Currency::fromInt(1));
    EXPECT_EQ(i.ICMSUFDest.pICMSInterPart, Currency::fromInt(6));
    EXPECT_EQ(i.ICMSUFDest.vICMSUFRemet, Currency::fromInt(9));
    EXPECT_EQ(i.II.vBc, Currency::fromInt(10));
    EXPECT_EQ(i.II.vIOF, Currency::fromInt(13));
    // PISOutr by quantity: vBC and pPIS absent read as 0.
    EXPECT_EQ(i.PIS.CST, TCSTPis::pis99);
    // Quantity and rate keep four decimals: 10.1234 is 101234 raw units and 0.5678 is 5678.
    EXPECT_EQ(i.PIS.qBCProd, Currency::fromRaw(101234));
    EXPECT_EQ(i.PIS.vAliqProd, Currency::fromRaw(5678));
    EXPECT_EQ(i.PIS.vBC, Currency());
    EXPECT_EQ(i.PIS.pPIS, Currency());
    EXPECT_EQ(i.PIS.vPIS, *Currency::parse("5.75"));
    EXPECT_EQ(i.PISST.vBc, Currency::fromInt(20));
    EXPECT_EQ(i.PISST.pPis, *Currency::parse("1.65"));
    // The two indicators get opposite values, 1 here and 0 in COFINSST, so each is shown to follow
    // its own element.
    EXPECT_EQ(i.PISST.indSomaPISST, TIndSomaPISST::ispPISSTCompoe);
    EXPECT_EQ(i.COFINS.CST, TCSTCofins::cof03);
    EXPECT_EQ(i.COFINS.qBCProd, Currency::fromInt(3));
    EXPECT_EQ(i.COFINS.vBCProd, Currency()); // never read
    EXPECT_EQ(i.COFINS.vCOFINS, *Currency::parse("0.30"));
    EXPECT_EQ(i.COFINSST.pCOFINS, *Currency::parse("7.60"));
    EXPECT_EQ(i.COFINSST.indSomaCOFINSST, TIndSomaCOFINSST::iscCOFINSSTNaoCompoe);
    EXPECT_EQ(i.ISSQN.vAliq, Currency::fromInt(5));
    EXPECT_EQ(i.ISSQN.cMunFG, 3550308);
    // The service code stays text; as a number, 14.01 would lose its form as a code. The
    // municipality and country codes are compared as integers.
    EXPECT_EQ(i.ISSQN.cListServ, "14.01");
    // cSitTrib is not in the XML, so the group being present leaves it at its empty value.
    EXPECT_EQ(i.ISSQN.cSitTrib, TnfeISSQNcSitTrib::ISSQNcSitTribVazio);
    EXPECT_EQ(i.ISSQN.vISSRet, Currency::fromInt(2));
    EXPECT_EQ(i.ISSQN.indISS, TnfeindISS::iiExigivel);
    EXPECT_EQ(i.ISSQN.cPais, 1058);
    EXPECT_EQ(i.ISSQN.nProcesso, "P1");
    // Here the code for no is 2, not 0 as in the three-state indicators.
    EXPECT_EQ(i.ISSQN.indIncentivo, TindIncentivo::iiNao);

    // Two PIS subgroups: one would be read over the other; the item is refused.
    TNFe nfe;
    // The message gives the number of subgroups and their names in document order, so the user can
    // find the surplus one.
    EXPECT_EQ(erroAoLer(nfe, documento(item(QStringLiteral(
                  "<PIS><PISAliq><CST>01</CST><vBC>10.00</vBC><pPIS>1.65</pPIS><vPIS>0.17</vPIS></PISAliq>"
                  "<PISNT><CST>04</CST></PISNT></PIS>")))),
              QStringLiteral("Arquivo xml incorreto: o elemento PIS contém 2 grupos (PISAliq, PISNT); só um é aceito."));
}
