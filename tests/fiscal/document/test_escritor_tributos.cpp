// The tax groups of an item one by one (every ICMS group by CST and CSOSN
// that carries values, PIS and COFINS by quantity, other and substitution,
// the interstate share), the contingency and foreign-buyer fields and the
// UTC offset of each time zone: the group's text is compared whole with the
// reviewed one, the signed document validates against the official schema
// and reads back to the same infNFe. A dropped or misplaced element, or one
// offset for every state, fails here.

#include "test_escritor_apoio.h"

#include <QRegularExpression>

#include <vector>

using namespace escritor_teste;

namespace {

using D = TnfeDeterminacaoBaseIcms;
using DST = TnfeDeterminacaoBaseIcmsST;
using M = TnfeMotivoDesoneracaoICMS;

// Shortcut to the ICMS of the first item, returned by reference so that the cases write straight
// into the document.
TICMS &icms(TNFe &n) { return n.Det[0].Imposto.ICMS; }

// Nothing is calculated here: base, rate and tax are stored as given, so each case must pass
// amounts that agree. The base mode chosen is written as 3.
void proprio(TICMS &c, const char *vBC, const char *pICMS, const char *vICMS)
{
    c.modBC = D::dbiValorOperacao;
    c.vBC = R(vBC);
    c.pICMS = R(pICMS);
    c.vICMS = R(vICMS);
}

// The amounts assume an own operation of 100.00 at 18%: a 40% margin makes the base 140.00, 18% of
// it is 25.20, and less the 18.00 already due leaves 7.20. Cases with another own tax reuse them
// unchanged, since the tests compare text and do not recalculate.
void substituicao(TICMS &c)
{
    c.modBCST = DST::dbisMargemValorAgregado;
    c.pMVAST = R("40");
    c.vBCST = R("140.00");
    c.pICMSST = R("18");
    c.vICMSST = R("7.20");
}

// Two percent of 100.00 gives 2.00. The base stays at 100.00 even in the case whose ICMS base is
// reduced to 90.00.
void fcp(TICMS &c)
{
    c.vBCFCP = R("100.00");
    c.pFCP = R("2");
    c.vFCP = R("2.00");
}

// Two percent of 140.00 is 2.80; less the 2.00 of the own operation, 0.80 remains.
void fcpST(TICMS &c)
{
    c.vBCFCPST = R("140.00");
    c.pFCPST = R("2");
    c.vFCPST = R("0.80");
}

// The regime has to change together with the code, because outside the single-phase groups it
// decides whether the CSOSN or the CST is used.
void simples(TNFe &n, TCSOSNIcms csosn)
{
    n.Emit.CRT = TnfeCRT::crtSimplesNacional;
    icms(n).CSOSN = csosn;
}

// A case changes a note already filled by notaNormal and lists the elements expected from it. The
// name becomes part of the test name, so it must be unique and have only letters, digits and
// underscores; montar is a plain function pointer, so its lambda cannot capture.
struct Caso {
    const char *nome;
    void (*montar)(TNFe &);
    // Each text is compared with the first element of its name in the document.
    std::vector<QString> esperados;
};

// The order of assignments inside a case has no effect: the order of elements comes from the
// writer and is fixed by the expected text. Decimals are part of the comparison too, usually two
// for amounts and four for rates.
const std::vector<Caso> kCasos = {
    {"ICMS10",
     [](TNFe &n) {
         // The fullest form of this group: own tax, its FCP, substitution, the FCP of substitution
         // and, at the end, the relieved substitution tax with its reason.
         TICMS &c = icms(n);
         c.CST = TCSTIcms::cst10;
         proprio(c, "100.00", "18", "18.00");
         fcp(c);
         substituicao(c);
         fcpST(c);
         c.vICMSSTDeson = R("1.50");
         c.motDesICMSST = M::mdiOutros;
     },
     {QStringLiteral("<ICMS><ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>100.00</vBC><pICMS>18.0000</pICMS>"
                     "<vICMS>18.00</vICMS><vBCFCP>100.00</vBCFCP><pFCP>2.0000</pFCP><vFCP>2.00</vFCP>"
                     "<modBCST>4</modBCST><pMVAST>40.0000</pMVAST><vBCST>140.00</vBCST><pICMSST>18.0000</pICMSST>"
                     "<vICMSST>7.20</vICMSST><vBCFCPST>140.00</vBCFCPST><pFCPST>2.0000</pFCPST><vFCPST>0.80</vFCPST>"
                     "<vICMSSTDeson>1.50</vICMSSTDeson><motDesICMSST>9</motDesICMSST></ICMS10></ICMS>")}},
    {"ICMS30",
     [](TNFe &n) {
         // There is no own tax in this group, so proprio is not called. The reduction of the
         // substitution base must come between the margin and the base.
         TICMS &c = icms(n);
         c.CST = TCSTIcms::cst30;
         substituicao(c);
         c.pRedBCST = R("10");
         fcpST(c);
         // The relief is written as value, reason and deduction flag, in that order; the Suframa
         // reason becomes 7.
         c.vICMSDeson = R("3.00");
         c.motDesICMS = M::mdiSuframa;
         c.indDeduzDeson = TIndicadorEx::tieSim;
     },
     {QStringLiteral("<ICMS><ICMS30><orig>0</orig><CST>30</CST><modBCST>4</modBCST><pMVAST>40.0000</pMVAST>"
                     "<pRedBCST>10.0000</pRedBCST><vBCST>140.00</vBCST><pICMSST>18.0000</pICMSST><vICMSST>7.20</vICMSST>"
                     "<vBCFCPST>140.00</vBCFCPST><pFCPST>2.0000</pFCPST><vFCPST>0.80</vFCPST>"
                     "<vICMSDeson>3.00</vICMSDeson><motDesICMS>7</motDesICMS><indDeduzDeson>1</indDeduzDeson>"
                     "</ICMS30></ICMS>")}},
    {"ICMS51",
     [](TNFe &n) {
         // Partial deferral: the tax on the operation is 18.00, 66.6667% of it, 12.00, is
         // deferred, and 6.00 remains. That is why proprio receives 6.00 as the tax and vICMSOp
         // holds the 18.00.
         TICMS &c = icms(n);
         c.CST = TCSTIcms::cst51;
         proprio(c, "100.00", "18", "6.00");
         c.pRedBC = R("10");
         c.vICMSOp = R("18.00");
         c.pDif = R("66.6667");
         c.vICMSDif = R("12.00");
         fcp(c);
         // The FCP is deferred in the same way: half of 2.00 is put off and 1.00 is effectively
         // due.
         c.pFCPDif = R("50");
         c.vFCPDif = R("1.00");
         c.vFCPEfet = R("1.00");
     },
     {QStringLiteral("<ICMS><ICMS51><orig>0</orig><CST>51</CST><modBC>3</modBC><pRedBC>10.0000</pRedBC>"
                     "<vBC>100.00</vBC><pICMS>18.0000</pICMS><vICMSOp>18.00</vICMSOp><pDif>66.6667</pDif>"
                     "<vICMSDif>12.00</vICMSDif><vICMS>6.00</vICMS><vBCFCP>100.00</vBCFCP><pFCP>2.0000</pFCP>"
                     "<vFCP>2.00</vFCP><pFCPDif>50.0000</pFCPDif><vFCPDif>1.00</vFCPDif><vFCPEfet>1.00</vFCPEfet>"
                     "</ICMS51></ICMS>")}},
    {"ICMS60_com_FCP_ST_retido",
     [](TNFe &n) {
         // Tax withheld earlier: 20% of 80.00 is 16.00, less the 10.00 of the substitute's own tax
         // gives 6.00. The FCP is 2% of 80.00, or 1.60.
         TICMS &c = icms(n);
         c.CST = TCSTIcms::cst60;
         c.vBCSTRet = R("80.00");
         c.pST = R("20");
         c.vICMSSubstituto = R("10.00");
         c.vICMSSTRet = R("6.00");
         c.vBCFCPSTRet = R("80.00");
         c.pFCPSTRet = R("2");
         c.vFCPSTRet = R("1.60");
     },
     {QStringLiteral("<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>80.00</vBCSTRet><pST>20.0000</pST>"
                     "<vICMSSubstituto>10.00</vICMSSubstituto><vICMSSTRet>6.00</vICMSSTRet>"
                     "<vBCFCPSTRet>80.00</vBCFCPSTRet><pFCPSTRet>2.0000</pFCPSTRet><vFCPSTRet>1.60</vFCPSTRet>"
                     "</ICMS60></ICMS>")}},
    {"ICMS70",
     [](TNFe &n) {
         // A base of 100.00 reduced by 10% leaves 90.00, and 18% of that is 16.20. In this group
         // pRedBC comes before vBC.
         TICMS &c = icms(n);
         c.CST = TCSTIcms::cst70;
         proprio(c, "90.00", "18", "16.20");
         c.pRedBC = R("10");
         fcp(c);
         substituicao(c);
         fcpST(c);
         // The relief of 1.80 is 18% of the 10.00 taken off the base. Own tax and substitution
         // each carry their own relief and reason, the own one first.
         c.vICMSDeson = R("1.80");
         c.motDesICMS = M::mdiOutros;
         c.vICMSSTDeson = R("0.50");
         c.motDesICMSST = M::mdiOutros;
     },
     {QStringLiteral("<ICMS><ICMS70><orig>0</orig><CST>70</CST><modBC>3</modBC><pRedBC>10.0000</pRedBC>"
                     "<vBC>90.00</vBC><pICMS>18.0000</pICMS><vICMS>16.20</vICMS><vBCFCP>100.00</vBCFCP>"
                     "<pFCP>2.0000</pFCP><vFCP>2.00</vFCP><modBCST>4</modBCST><pMVAST>40.0000</pMVAST>"
                     "<vBCST>140.00</vBCST><pICMSST>18.0000</pICMSST><vICMSST>7.20</vICMSST><vBCFCPST>140.00</vBCFCPST>"
                     "<pFCPST>2.0000</pFCPST><vFCPST>0.80</vFCPST><vICMSDeson>1.80</vICMSDeson><motDesICMS>9</motDesICMS>"
                     "<vICMSSTDeson>0.50</vICMSSTDeson><motDesICMSST>9</motDesICMSST></ICMS70></ICMS>")}},
    {"ICMS90",
     [](TNFe &n) {
         // The margin is expected here with two decimals, 40.00, while ICMS10 and ICMS70 have
         // 40.0000. No reduction is filled, so pRedBC must be absent.
         TICMS &c = icms(n);
         c.CST = TCSTIcms::cst90;
         proprio(c, "100.00", "18", "18.00");
         fcp(c);
         substituicao(c);
         fcpST(c);
     },
     {QStringLiteral("<ICMS><ICMS90><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>100.00</vBC>"
                     "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS><vBCFCP>100.00</vBCFCP><pFCP>2.0000</pFCP>"
                     "<vFCP>2.00</vFCP><modBCST>4</modBCST><pMVAST>40.00</pMVAST><vBCST>140.00</vBCST>"
                     "<pICMSST>18.0000</pICMSST><vICMSST>7.20</vICMSST><vBCFCPST>140.00</vBCFCPST>"
                     "<pFCPST>2.0000</pFCPST><vFCPST>0.80</vFCPST></ICMS90></ICMS>")}},
    {"ICMSPart",
     [](TNFe &n) {
         // This enumerator carries both the group and the code: the element is ICMSPart, but the
         // CST inside it is plain 10. Here pRedBC follows vBC and has two decimals.
         TICMS &c = icms(n);
         c.CST = TCSTIcms::cstPart10;
         proprio(c, "100.00", "12", "12.00");
         c.pRedBC = R("5");
         substituicao(c);
         fcpST(c);
         // The share of the own operation and the state that receives the substitution tax close
         // the group, after the FCP of substitution.
         c.pBCOp = R("50");
         c.UFST = QStringLiteral("MG");
     },
     {QStringLiteral("<ICMS><ICMSPart><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>100.00</vBC>"
                     "<pRedBC>5.00</pRedBC><pICMS>12.0000</pICMS><vICMS>12.00</vICMS><modBCST>4</modBCST>"
                     "<pMVAST>40.0000</pMVAST><vBCST>140.00</vBCST><pICMSST>18.0000</pICMSST><vICMSST>7.20</vICMSST>"
                     "<vBCFCPST>140.00</vBCFCPST><pFCPST>2.0000</pFCPST><vFCPST>0.80</vFCPST><pBCOp>50.0000</pBCOp>"
                     "<UFST>MG</UFST></ICMSPart></ICMS>")}},
    {"ICMSST",
     [](TNFe &n) {
         // The same idea as in ICMSPart: the value selects the ICMSST group and is written as CST
         // 41. The withheld tax is 18% of 80.00, 14.40, less 8.00, which gives 6.40.
         TICMS &c = icms(n);
         c.CST = TCSTIcms::cstRep41;
         c.vBCSTRet = R("80.00");
         c.pST = R("18");
         c.vICMSSubstituto = R("8.00");
         c.vICMSSTRet = R("6.40");
         c.vBCFCPSTRet = R("80.00");
         c.pFCPSTRet = R("2");
         c.vFCPSTRet = R("1.60");
         // The base and tax of the destination state belong to this group and not to ICMS60, and
         // they come last.
         c.vBCSTDest = R("80.00");
         c.vICMSSTDest = R("9.60");
     },
     {QStringLiteral("<ICMS><ICMSST><orig>0</orig><CST>41</CST><vBCSTRet>80.00</vBCSTRet><pST>18.0000</pST>"
                     "<vICMSSubstituto>8.00</vICMSSubstituto><vICMSSTRet>6.40</vICMSSTRet>"
                     "<vBCFCPSTRet>80.00</vBCFCPSTRet><pFCPSTRet>2.0000</pFCPSTRet><vFCPSTRet>1.60</vFCPSTRet>"
                     "<vBCSTDest>80.00</vBCSTDest><vICMSSTDest>9.60</vICMSSTDest></ICMSST></ICMS>")}},
    {"ICMSSN101",
     [](TNFe &n) {
         simples(n, TCSOSNIcms::csosn101);
         // Rate and credit have the same figure, but the decimals tell them apart: 2.5600 is the
         // rate and 2.56 the amount.
         icms(n).pCredSN = R("2.56");
         icms(n).vCredICMSSN = R("2.56");
     },
     {QStringLiteral("<ICMS><ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>2.5600</pCredSN>"
                     "<vCredICMSSN>2.56</vCredICMSSN></ICMSSN101></ICMS>")}},
    {"ICMSSN201",
     [](TNFe &n) {
         // Substitution together with a credit: the two credit fields must come after the FCP of
         // substitution.
         simples(n, TCSOSNIcms::csosn201);
         substituicao(icms(n));
         fcpST(icms(n));
         icms(n).pCredSN = R("2.56");
         icms(n).vCredICMSSN = R("2.56");
     },
     {QStringLiteral("<ICMS><ICMSSN201><orig>0</orig><CSOSN>201</CSOSN><modBCST>4</modBCST><pMVAST>40.0000</pMVAST>"
                     "<vBCST>140.00</vBCST><pICMSST>18.0000</pICMSST><vICMSST>7.20</vICMSST>"
                     "<vBCFCPST>140.00</vBCFCPST><pFCPST>2.0000</pFCPST><vFCPST>0.80</vFCPST>"
                     "<pCredSN>2.5600</pCredSN><vCredICMSSN>2.56</vCredICMSSN></ICMSSN201></ICMS>")}},
    {"ICMSSN202",
     [](TNFe &n) {
         // The same substitution as in 201 but with no credit, so the text must end at vFCPST.
         simples(n, TCSOSNIcms::csosn202);
         substituicao(icms(n));
         fcpST(icms(n));
     },
     {QStringLiteral("<ICMS><ICMSSN202><orig>0</orig><CSOSN>202</CSOSN><modBCST>4</modBCST><pMVAST>40.0000</pMVAST>"
                     "<vBCST>140.00</vBCST><pICMSST>18.0000</pICMSST><vICMSST>7.20</vICMSST>"
                     "<vBCFCPST>140.00</vBCFCPST><pFCPST>2.0000</pFCPST><vFCPST>0.80</vFCPST></ICMSSN202></ICMS>")}},
    {"ICMSSN900",
     [](TNFe &n) {
         // The widest group of the Simples Nacional: own tax, substitution and credit together.
         // Here pRedBC comes after vBC, the reverse of ICMS51 and ICMS70, so an order shared by
         // all groups would fail.
         simples(n, TCSOSNIcms::csosn900);
         proprio(icms(n), "100.00", "18", "18.00");
         icms(n).pRedBC = R("10");
         substituicao(icms(n));
         fcpST(icms(n));
         icms(n).pCredSN = R("1.25");
         icms(n).vCredICMSSN = R("1.25");
     },
     {QStringLiteral("<ICMS><ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>3</modBC><vBC>100.00</vBC>"
                     "<pRedBC>10.0000</pRedBC><pICMS>18.0000</pICMS><vICMS>18.00</vICMS><modBCST>4</modBCST>"
                     "<pMVAST>40.0000</pMVAST><vBCST>140.00</vBCST><pICMSST>18.0000</pICMSST><vICMSST>7.20</vICMSST>"
                     "<vBCFCPST>140.00</vBCFCPST><pFCPST>2.0000</pFCPST><vFCPST>0.80</vFCPST>"
                     "<pCredSN>1.2500</pCredSN><vCredICMSSN>1.25</vCredICMSSN></ICMSSN900></ICMS>")}},
    {"PISQtde_COFINSQtde",
     [](TNFe &n) {
         // CST 41 is not taxed and needs no amounts, so this case can deal with PIS and COFINS
         // alone.
         icms(n).CST = TCSTIcms::cst41;
         TImposto &i = n.Det[0].Imposto;
         i.PIS.CST = TCSTPis::pis03;
         // Tax by quantity: 12.5 units at 0.1234 make 1.5425, written as 1.54, and at 0.5678 make
         // 7.0975, written as 7.10. The test supplies the rounded amounts.
         i.PIS.qBCProd = R("12.5");
         i.PIS.vAliqProd = R("0.1234");
         i.PIS.vPIS = R("1.54");
         i.COFINS.CST = TCSTCofins::cof03;
         i.COFINS.qBCProd = R("12.5");
         i.COFINS.vAliqProd = R("0.5678");
         i.COFINS.vCOFINS = R("7.10");
     },
     {QStringLiteral("<PIS><PISQtde><CST>03</CST><qBCProd>12.5000</qBCProd><vAliqProd>0.1234</vAliqProd>"
                     "<vPIS>1.54</vPIS></PISQtde></PIS>"),
      QStringLiteral("<COFINS><COFINSQtde><CST>03</CST><qBCProd>12.5000</qBCProd><vAliqProd>0.5678</vAliqProd>"
                     "<vCOFINS>7.10</vCOFINS></COFINSQtde></COFINS>")}},
    {"PISOutr_COFINSOutr",
     [](TNFe &n) {
         icms(n).CST = TCSTIcms::cst41;
         TImposto &i = n.Det[0].Imposto;
         // The Outr groups accept either form, so PIS uses base and percentage, 0.65% of 100.00,
         // and COFINS uses quantity and unit rate, 3 times 1.5 giving 4.50. Each text must show
         // just the fields of its own form.
         i.PIS.CST = TCSTPis::pis99;
         i.PIS.vBC = R("100.00");
         i.PIS.pPIS = R("0.65");
         i.PIS.vPIS = R("0.65");
         i.COFINS.CST = TCSTCofins::cof49;
         i.COFINS.qBCProd = R("3");
         i.COFINS.vAliqProd = R("1.5");
         i.COFINS.vCOFINS = R("4.50");
     },
     {QStringLiteral("<PIS><PISOutr><CST>99</CST><vBC>100.00</vBC><pPIS>0.6500</pPIS><vPIS>0.65</vPIS>"
                     "</PISOutr></PIS>"),
      QStringLiteral("<COFINS><COFINSOutr><CST>49</CST><qBCProd>3.0000</qBCProd><vAliqProd>1.5000</vAliqProd>"
                     "<vCOFINS>4.50</vCOFINS></COFINSOutr></COFINS>")}},
    {"PISST_COFINSST",
     [](TNFe &n) {
         icms(n).CST = TCSTIcms::cst41;
         TImposto &i = n.Det[0].Imposto;
         // Code 05 puts the item's own PIS in PISNT, with no amounts; the substitution values go
         // in a separate PISST element beside it.
         i.PIS.CST = TCSTPis::pis05;
         i.COFINS.CST = TCSTCofins::cof05;
         i.PISST.vBc = R("100.00");
         i.PISST.pPis = R("0.65");
         i.PISST.vPIS = R("0.65");
         // The two flags are opposite on purpose of coverage: 0 for PIS, outside the total, and 1
         // for COFINS, part of it. PISST goes by percentage and COFINSST by quantity.
         i.PISST.indSomaPISST = TIndSomaPISST::ispPISSTNaoCompoe;
         i.COFINSST.qBCProd = R("10");
         i.COFINSST.vAliqProd = R("0.3");
         i.COFINSST.vCOFINS = R("3.00");
         i.COFINSST.indSomaCOFINSST = TIndSomaCOFINSST::iscCOFINSSTCompoe;
     },
     {QStringLiteral("<PIS><PISNT><CST>05</CST></PISNT></PIS>"),
      QStringLiteral("<PISST><vBC>100.00</vBC><pPIS>0.6500</pPIS><vPIS>0.65</vPIS><indSomaPISST>0</indSomaPISST>"
                     "</PISST>"),
      QStringLiteral("<COFINSST><qBCProd>10.0000</qBCProd><vAliqProd>0.3000</vAliqProd><vCOFINS>3.00</vCOFINS>"
                     "<indSomaCOFINSST>1</indSomaCOFINSST></COFINSST>")}},
    {"ICMSUFDest_consumidor_de_outro_estado",
     [](TNFe &n) {
         // The interstate share concerns a sale to a final consumer in another state who does not
         // pay ICMS, so destination, consumer flag, address, IE indicator and CFOP are all changed
         // to tell the same story.
         n.Ide.idDest = TnfeDestinoOperacao::doInterestadual;
         n.Ide.indFinal = TnfeConsumidorFinal::cfConsumidorFinal;
         TDest &d = n.Dest;
         d.CNPJCPF = QStringLiteral("52998224725");
         d.xNome = QStringLiteral("MARIA DA SILVA");
         d.EnderDest.cMun = 3106200;
         d.EnderDest.xMun = QStringLiteral("BELO HORIZONTE");
         d.EnderDest.UF = QStringLiteral("MG");
         d.EnderDest.CEP = 30130000;
         d.indIEDest = TindIEDest::inNaoContribuinte;
         d.IE.clear();
         // The CFOP is given with its dot; the schema accepts four digits only, so the writer has
         // to remove it.
         n.Det[0].Prod.CFOP = QStringLiteral("6.108");
         TICMS &c = icms(n);
         c.CST = TCSTIcms::cst00;
         proprio(c, "100.00", "12", "12.00");
         TICMSUFDest &u = n.Det[0].Imposto.ICMSUFDest;
         // At the destination, 18% of 100.00 less the 12.00 of the interstate rate leaves 6.00,
         // and the FCP is 2% of the base. The whole difference goes to the destination, so the
         // sender's part is zero.
         u.vBCUFDest = R("100.00");
         u.vBCFCPUFDest = R("100.00");
         u.pFCPUFDest = R("2");
         u.pICMSUFDest = R("18");
         u.pICMSInter = R("12");
         u.pICMSInterPart = R("100");
         u.vFCPUFDest = R("2.00");
         u.vICMSUFDest = R("6.00");
         // The zero must still be written as 0.00, because the element is required in the group.
         // The interstate rate is the one here with two decimals, 12.00.
         u.vICMSUFRemet = R("0");
     },
     {QStringLiteral("<idDest>2</idDest>"),
      QStringLiteral("<ICMSUFDest><vBCUFDest>100.00</vBCUFDest><vBCFCPUFDest>100.00</vBCFCPUFDest>"
                     "<pFCPUFDest>2.0000</pFCPUFDest><pICMSUFDest>18.0000</pICMSUFDest><pICMSInter>12.00</pICMSInter>"
                     "<pICMSInterPart>100.0000</pICMSInterPart><vFCPUFDest>2.00</vFCPUFDest>"
                     "<vICMSUFDest>6.00</vICMSUFDest><vICMSUFRemet>0.00</vICMSUFRemet></ICMSUFDest>")}},
    {"dhCont_xJust_contingencia",
     [](TNFe &n) {
         icms(n).CST = TCSTIcms::cst41;
         // Contingency emission is what calls for the date and the reason; this type is written as
         // 6.
         n.Ide.tpEmis = TVUZoTipoEmissao::teSVCAN;
         n.Ide.dhCont = Data(2026, 3, 15, 10, 5, 0);
         // The accents are part of the test: the expected text has comunicacao, without them.
         n.Ide.xJust = QStringLiteral("Sem comunicação com a SEFAZ do estado");
     },
     {QStringLiteral("<tpEmis>6</tpEmis>"),
      QStringLiteral("<dhCont>2026-03-15T10:05:00-03:00</dhCont>"),
      QStringLiteral("<xJust>Sem comunicacao com a SEFAZ do estado</xJust>")}},
    {"idEstrangeiro_exportacao",
     [](TNFe &n) {
         icms(n).CST = TCSTIcms::cst41;
         // A sale abroad needs the destination, the CFOP starting with 7 and the buyer's data to
         // agree. The CNPJ is cleared so that the foreign identification takes its place.
         n.Ide.idDest = TnfeDestinoOperacao::doExterior;
         n.Det[0].Prod.CFOP = QStringLiteral("7.102");
         TDest &d = n.Dest;
         d.CNPJCPF.clear();
         d.idEstrangeiro = QStringLiteral("AR-20123456789");
         d.xNome = QStringLiteral("IMPORTADORA DEL SUR SA");
         d.EnderDest.cPais = 639;
         d.EnderDest.xPais = QStringLiteral("ARGENTINA");
         // The city is given but does not appear: for a foreign address the writer puts 9999999,
         // EXTERIOR and EX for the municipality and state. The street still comes from notaNormal.
         d.EnderDest.xMun = QStringLiteral("BUENOS AIRES");
         // A zero CEP counts as not informed, so the element is left out.
         d.EnderDest.CEP = 0;
         d.indIEDest = TindIEDest::inNaoContribuinte;
         d.IE.clear();
     },
     {QStringLiteral("<dest><idEstrangeiro>AR-20123456789</idEstrangeiro><xNome>NF-E EMITIDA EM AMBIENTE DE "
                     "HOMOLOGACAO - SEM VALOR FISCAL</xNome><enderDest><xLgr>AV PAULISTA</xLgr><nro>1000</nro>"
                     "<xBairro>BELA VISTA</xBairro><cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF>"
                     "<cPais>639</cPais><xPais>ARGENTINA</xPais></enderDest><indIEDest>9</indIEDest></dest>")}},
};

// The element of the same name as the expected text, cut from the document
// (or a note that it is missing).
QString elemento(const QString &xml, const QString &esperado)
{
    // The name runs from after the opening bracket to the first space or closing bracket: for a
    // text starting with <PIS><PISQtde> the end is at 4 and the name is PIS.
    const qsizetype fimNome = esperado.indexOf(QRegularExpression(QStringLiteral("[ >]")));
    const QString nome = esperado.mid(1, fimNome - 1);
    // The closing bracket is part of the search, so PIS does not stop at PISST. For the same
    // reason an element with attributes would not be found.
    const qsizetype a = xml.indexOf(QLatin1Char('<') + nome + QLatin1Char('>'));
    // The note takes the place of the element in the comparison, so a failure says plainly that it
    // is missing.
    if (a < 0)
        return QStringLiteral("(sem <%1>)").arg(nome);
    const QString fecha = QStringLiteral("</") + nome + QLatin1Char('>');
    const qsizetype b = xml.indexOf(fecha, a);
    // The cut includes the closing tag. If that tag is missing, the rest of the document is
    // returned and the comparison shows it.
    return b < 0 ? xml.mid(a) : xml.mid(a, b + fecha.size() - a);
}

// GoogleTest finds this function through the namespace of Caso, so both must stay in the same one.
// Without it a failure would print the raw bytes of the structure.
void PrintTo(const Caso &c, std::ostream *os) { *os << c.nome; }

class EscritorTributos : public ::testing::TestWithParam<Caso> {};

TEST_P(EscritorTributos, TextoRevisadoSchemaEReleitura)
{
    const Caso &c = GetParam();
    TNFe n;
    notaNormal(n);
    // The case runs after notaNormal so that its values replace the common ones, and before the
    // text is generated and signed.
    c.montar(n);
    TNFeXmlWriter w(&n);
    const QString xml = gerarAssinado(n, w);
    // Both sides become std::string so that GoogleTest prints readable text when they differ.
    for (const QString &e : c.esperados)
        EXPECT_EQ(elemento(xml, e).toStdString(), e.toStdString());
    // Joining the alerts makes a failure show their texts; an empty string means that there were
    // none.
    EXPECT_EQ(w.ListaDeAlertas.join(QLatin1Char('\n')).toStdString(), std::string());
    // The text comparison covers only the listed elements, while the schema checks order and
    // format across the whole signed document.
    const xml::SchemaResult r = xml::validateXmlSchema(xml, schemaNFe(false));
    EXPECT_TRUE(r.valid) << r.message().toStdString();
    // The signature is checked on the final text, so any change made to the content after signing
    // fails here. The round trip then finds values that the reader or writer would lose.
    EXPECT_TRUE(xml::verifyXml(xml));
    conferirIdaEVolta(xml);
}

INSTANTIATE_TEST_SUITE_P(Grupos, EscritorTributos, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<Caso> &i) { return std::string(i.param.nome); });

// dhEmi (and dhCont) carry the offset of the issuer's state: -05:00 in
// Acre, -04:00 in the western states, -03:00 elsewhere.
TEST(EscritorFusoHorario, DataHoraDeEmissaoComOFusoDeCadaEstado)
{
    // The state's code, abbreviation and municipality must agree: each municipality code starts
    // with the state code, as 1302603 does with 13.
    struct Estado {
        int cUF;
        const char *uf;
        int cMun;
        const char *xMun;
        const char *fuso;
    };
    const Estado estados[] = {
        {13, "AM", 1302603, "MANAUS", "-04:00"},      {51, "MT", 5103403, "CUIABA", "-04:00"},
        {50, "MS", 5002704, "CAMPO GRANDE", "-04:00"}, {11, "RO", 1100205, "PORTO VELHO", "-04:00"},
        {14, "RR", 1400100, "BOA VISTA", "-04:00"},    {12, "AC", 1200401, "RIO BRANCO", "-05:00"},
        {29, "BA", 2927408, "SALVADOR", "-03:00"},
    };
    for (const Estado &e : estados) {
        // Names the state in the message of every failure inside the loop; the expectations do not
        // stop it, so the remaining states are still tested.
        SCOPED_TRACE(e.uf);
        TNFe n;
        notaNormal(n);
        icms(n).CST = TCSTIcms::cst41;
        // The state appears in the note's header, in the municipality of the taxable event and in
        // the issuer's address, so all of them change together.
        n.Ide.cUF = e.cUF;
        n.Ide.cMunFG = e.cMun;
        n.Emit.EnderEmit.cMun = e.cMun;
        n.Emit.EnderEmit.xMun = QString::fromLatin1(e.xMun);
        n.Emit.EnderEmit.UF = QString::fromLatin1(e.uf);
        // Contingency is needed here so that dhCont is written and its offset can be compared as
        // well.
        n.Ide.tpEmis = TVUZoTipoEmissao::teSVCRS;
        n.Ide.dhCont = Data(2026, 3, 15, 9, 0, 0);
        n.Ide.xJust = QStringLiteral("Servidor da SEFAZ fora do ar desde as nove");
        TNFeXmlWriter w(&n);
        const QString xml = gerarAssinado(n, w);
        const QString fuso = QString::fromLatin1(e.fuso);
        // The clock time stays 10:30:00 for every state and only the offset varies, so a
        // conversion between zones would fail just like a fixed -03:00.
        EXPECT_TRUE(xml.contains(QStringLiteral("<dhEmi>2026-03-15T10:30:00") + fuso + QStringLiteral("</dhEmi>")))
            << elemento(xml, QStringLiteral("<dhEmi>")).toStdString();
        EXPECT_TRUE(xml.contains(QStringLiteral("<dhCont>2026-03-15T09:00:00") + fuso + QStringLiteral("</dhCont>")))
            << elemento(xml, QStringLiteral("<dhCont>")).toStdString();
        // The key starts with the two digits of the state code, so it must follow the change of
        // state too.
        EXPECT_TRUE(w.ChaveNFe().startsWith(QString::number(e.cUF)));
        EXPECT_EQ(w.ListaDeAlertas.join(QLatin1Char('\n')).toStdString(), std::string());
        const xml::SchemaResult r = xml::validateXmlSchema(xml, schemaNFe(false));
        EXPECT_TRUE(r.valid) << r.message().toStdString();
        conferirIdaEVolta(xml);
    }
}

} // namespace
