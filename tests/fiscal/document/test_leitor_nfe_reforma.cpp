// NF-e reader: IBS, CBS and IS of items and totals.

#include "LeitorNFe.h"

#include "platform/base/Format.h"

#include <gtest/gtest.h>

using namespace leitor_teste;

namespace {

// Sample shared by the item test, with nearly every subgroup present; gIBSMun has no gDif. Names
// such as vIBS and vCredPres recur at several levels with different amounts: vIBS is 0.13 in
// gIBSCBS, 6.10 in gTransfCred and 7.10 in gAjusteCompet. A reader that searched beyond the
// current group would pick up the wrong one.
const QString kIBSCBSCompleto = QStringLiteral(
    "<IBSCBS><CST>200</CST><cClassTrib>200001</cClassTrib><indDoacao>1</indDoacao>"
    "<gIBSCBS><vBC>100.12</vBC>"
    "<gIBSUF><pIBSUF>0.1234</pIBSUF><gDif><pDif>10.50</pDif><vDif>0.01</vDif></gDif>"
    "<gDevTrib><vDevTrib>0.02</vDevTrib></gDevTrib><gRed><pRedAliq>60.0000</pRedAliq><pAliqEfet>0.0494</pAliqEfet></gRed>"
    "<vIBSUF>0.12</vIBSUF></gIBSUF>"
    "<gIBSMun><pIBSMun>0.0100</pIBSMun><vIBSMun>0.01</vIBSMun></gIBSMun><vIBS>0.13</vIBS>"
    "<gCBS><pCBS>0.9000</pCBS><gDif><pDif>5</pDif><vDif>0.03</vDif></gDif><vCBS>0.90</vCBS></gCBS>"
    "<gTribRegular><CSTReg>000</CSTReg><cClassTribReg>000001</cClassTribReg>"
    "<pAliqEfetRegIBSUF>0.1000</pAliqEfetRegIBSUF><vTribRegIBSUF>0.10</vTribRegIBSUF>"
    "<pAliqEfetRegIBSMun>0.0200</pAliqEfetRegIBSMun><vTribRegIBSMun>0.02</vTribRegIBSMun>"
    "<pAliqEfetRegCBS>0.9000</pAliqEfetRegCBS><vTribRegCBS>0.90</vTribRegCBS></gTribRegular>"
    "<gTribCompraGov><pAliqIBSUF>0.05</pAliqIBSUF><vTribIBSUF>0.06</vTribIBSUF><pAliqIBSMun>0.07</pAliqIBSMun>"
    "<vTribIBSMun>0.08</vTribIBSMun><pAliqCBS>0.09</pAliqCBS><vTribCBS>0.10</vTribCBS></gTribCompraGov></gIBSCBS>"
    "<gIBSCBSMono><gMonoPadrao><qBCMono>10.1234</qBCMono><adRemIBS>1.10</adRemIBS><adRemCBS>1.20</adRemCBS>"
    "<vIBSMono>11.13</vIBSMono><vCBSMono>12.14</vCBSMono></gMonoPadrao>"
    "<gMonoReten><qBCMonoReten>2</qBCMonoReten><adRemIBSReten>2.10</adRemIBSReten><vIBSMonoReten>2.20</vIBSMonoReten>"
    "<adRemCBSReten>2.30</adRemCBSReten><vCBSMonoReten>2.40</vCBSMonoReten></gMonoReten>"
    "<gMonoRet><qBCMonoRet>3</qBCMonoRet><adRemIBSRet>3.10</adRemIBSRet><vIBSMonoRet>3.20</vIBSMonoRet>"
    "<adRemCBSRet>3.30</adRemCBSRet><vCBSMonoRet>3.40</vCBSMonoRet></gMonoRet>"
    "<gMonoDif><pDifIBS>4.10</pDifIBS><vIBSMonoDif>4.20</vIBSMonoDif><pDifCBS>4.30</pDifCBS><vCBSMonoDif>4.40</vCBSMonoDif>"
    "</gMonoDif><vTotIBSMonoItem>5.10</vTotIBSMonoItem><vTotCBSMonoItem>5.20</vTotCBSMonoItem></gIBSCBSMono>"
    "<gTransfCred><vIBS>6.10</vIBS><vCBS>6.20</vCBS></gTransfCred>"
    "<gAjusteCompet><competApur>2026-03</competApur><vIBS>7.10</vIBS><vCBS>7.20</vCBS></gAjusteCompet>"
    "<gEstornoCred><vIBSEstCred>8.10</vIBSEstCred><vCBSEstCred>8.20</vCBSEstCred></gEstornoCred>"
    "<gCredPresOper><vBCCredPres>90.00</vBCCredPres><cCredPres>05</cCredPres>"
    "<gIBSCredPres><pCredPres>1.2345</pCredPres><vCredPres>9.10</vCredPres><vCredPresCondSus>9.20</vCredPresCondSus></gIBSCredPres>"
    "<gCBSCredPres><pCredPres>2.3456</pCredPres><vCredPres>9.30</vCredPres></gCBSCredPres></gCredPresOper>"
    "<gCredPresIBSZFM><competApur>2026-01</competApur><tpCredPresIBSZFM>3</tpCredPresIBSZFM>"
    "<vCredPresIBSZFM>10.50</vCredPresIBSZFM></gCredPresIBSZFM></IBSCBS>");

// Kept apart from the IBSCBS sample because IS is a sibling group in the item, not a part of it.
const QString kIS = QStringLiteral(
    "<IS><CSTIS>000</CSTIS><cClassTribIS>000001</cClassTribIS><vBCIS>50.00</vBCIS><pIS>1.2345</pIS>"
    "<pISEspec>0.50</pISEspec><uTrib>LT</uTrib><qTrib>2.5000</qTrib><vIS>0.62</vIS></IS>");

} // namespace

TEST(LeitorNFeReforma, GruposDoItem)
{
    for (const char *versao : {"4.00", "3.10"}) { // no layout gate on these groups
        SCOPED_TRACE(versao);
        // The two groups are joined side by side as the tax content of one item. The whole set of
        // checks then runs for each layout version, and the trace tells which version failed.
        const auto nfe = ler(documento(item(kIS + kIBSCBSCompleto), QString::fromLatin1(versao)));
        const TImposto &imp = nfe->Det[0].Imposto;

        EXPECT_EQ(imp.ISel.CSTIS, TCSTIS::cstis000);
        EXPECT_EQ(imp.ISel.cClassTribIS, "000001");
        // Amounts in these groups are doubles, unlike the Currency fields of the classic taxes, so
        // they are compared with EXPECT_DOUBLE_EQ. Exact comparison could fail on decimals that
        // binary floating point cannot hold.
        EXPECT_DOUBLE_EQ(imp.ISel.vBCIS, 50);
        EXPECT_DOUBLE_EQ(imp.ISel.pIS, 1.2345);
        EXPECT_EQ(imp.ISel.uTrib, "LT");
        EXPECT_DOUBLE_EQ(imp.ISel.qTrib, 2.5);
        EXPECT_DOUBLE_EQ(imp.ISel.vIS, 0.62);

        const TIBSCBS &t = imp.IBSCBS;
        EXPECT_EQ(t.CST, TCSTIBSCBS::cst200);
        EXPECT_EQ(t.cClassTrib, "200001");
        EXPECT_EQ(t.indDoacao, TIndicadorEx::tieSim);
        const TgIBSCBS &g = t.gIBSCBS;
        EXPECT_DOUBLE_EQ(g.vBC, 100.12);
        EXPECT_DOUBLE_EQ(g.gIBSUF.pIBSUF, 0.1234);
        // The gDif subgroup exists under both gIBSUF and gCBS. Here the percentage is 10.50, under
        // gCBS it is 5, so each parent has to read its own copy.
        EXPECT_DOUBLE_EQ(g.gIBSUF.gDif.pDif, 10.5);
        EXPECT_DOUBLE_EQ(g.gIBSUF.gDif.vDif, 0.01);
        EXPECT_DOUBLE_EQ(g.gIBSUF.gDevTrib.vDevTrib, 0.02);
        EXPECT_DOUBLE_EQ(g.gIBSUF.gRed.pRedAliq, 60);
        EXPECT_DOUBLE_EQ(g.gIBSUF.gRed.pAliqEfet, 0.0494);
        EXPECT_DOUBLE_EQ(g.gIBSUF.vIBSUF, 0.12);
        EXPECT_DOUBLE_EQ(g.gIBSMun.pIBSMun, 0.01);
        EXPECT_DOUBLE_EQ(g.gIBSMun.vIBSMun, 0.01);
        EXPECT_DOUBLE_EQ(g.gIBSMun.gDif.pDif, 0); // absent subgroup
        EXPECT_DOUBLE_EQ(g.vIBS, 0.13);
        EXPECT_DOUBLE_EQ(g.gCBS.pCBS, 0.9);
        EXPECT_DOUBLE_EQ(g.gCBS.gDif.vDif, 0.03);
        EXPECT_DOUBLE_EQ(g.gCBS.vCBS, 0.9);
        // The regular-taxation code uses the same enum as the outer CST but a different value, 000
        // against 200, which shows that the two are not mixed.
        EXPECT_EQ(g.gTribRegular.CSTReg, TCSTIBSCBS::cst000);
        EXPECT_EQ(g.gTribRegular.cClassTribReg, "000001");
        EXPECT_DOUBLE_EQ(g.gTribRegular.pAliqEfetRegIBSMun, 0.02);
        EXPECT_DOUBLE_EQ(g.gTribRegular.vTribRegCBS, 0.9);
        // The six amounts of gTribCompraGov run from 0.05 to 0.10 in document order. The ones
        // checked are the first, the fourth, 0.08, and the last.
        EXPECT_DOUBLE_EQ(g.gTribCompraGov.pAliqIBSUF, 0.05);
        EXPECT_DOUBLE_EQ(g.gTribCompraGov.vTribIBSMun, 0.08);
        EXPECT_DOUBLE_EQ(g.gTribCompraGov.vTribCBS, 0.1);

        const TgIBSCBSMono &m = t.gIBSCBSMono;
        EXPECT_DOUBLE_EQ(m.gMonoPadrao.qBCMono, 10.1234);
        EXPECT_DOUBLE_EQ(m.gMonoPadrao.adRemCBS, 1.2);
        EXPECT_DOUBLE_EQ(m.gMonoPadrao.vCBSMono, 12.14);
        // In the single-phase groups the whole part tells the origin: gMonoReten uses 2.x,
        // gMonoRet 3.x and gMonoDif 4.x. A wrong value in a failure message thus points to the
        // group it was taken from.
        EXPECT_DOUBLE_EQ(m.gMonoReten.adRemIBSReten, 2.1);
        EXPECT_DOUBLE_EQ(m.gMonoReten.vCBSMonoReten, 2.4);
        // The XML writes just 3, so a quantity without decimals must be accepted.
        EXPECT_DOUBLE_EQ(m.gMonoRet.qBCMonoRet, 3);
        EXPECT_DOUBLE_EQ(m.gMonoRet.adRemCBSRet, 3.3);
        EXPECT_DOUBLE_EQ(m.gMonoDif.pDifCBS, 4.3);
        EXPECT_DOUBLE_EQ(m.gMonoDif.vCBSMonoDif, 4.4);
        // The two item totals sit directly in gIBSCBSMono, after its subgroups, and are read as
        // written. They are not the sum of the amounts above.
        EXPECT_DOUBLE_EQ(m.vTotIBSMonoItem, 5.1);
        EXPECT_DOUBLE_EQ(m.vTotCBSMonoItem, 5.2);

        EXPECT_DOUBLE_EQ(t.gTransfCred.vCBS, 6.2);
        // The XML gives only year and month. The date field needs a day and gets the first, so
        // 2026-03 becomes 1 March 2026.
        EXPECT_EQ(ToQDate(t.gAjusteCompet.competApur), QDate(2026, 3, 1));
        EXPECT_DOUBLE_EQ(t.gAjusteCompet.vIBS, 7.1);
        EXPECT_DOUBLE_EQ(t.gEstornoCred.vIBSEstCred, 8.1);
        EXPECT_DOUBLE_EQ(t.gCredPresOper.vBCCredPres, 90);
        EXPECT_EQ(t.gCredPresOper.cCredPres, TcCredPres::cp05);
        EXPECT_DOUBLE_EQ(t.gCredPresOper.gIBSCredPres.pCredPres, 1.2345);
        EXPECT_DOUBLE_EQ(t.gCredPresOper.gIBSCredPres.vCredPresCondSus, 9.2);
        // Both credit subgroups have a vCredPres, 9.10 under IBS and 9.30 under CBS, so this value
        // also proves that the right subgroup was used.
        EXPECT_DOUBLE_EQ(t.gCredPresOper.gCBSCredPres.vCredPres, 9.3);
        EXPECT_EQ(ToQDate(t.gCredPresIBSZFM.competApur), QDate(2026, 1, 1));
        // The same code list as the product's own tpCredPresIBSZFM, but a separate field filled
        // from this group; here 3 gives tcpBensIntermediarios.
        EXPECT_EQ(t.gCredPresIBSZFM.tpCredPresIBSZFM, TTpCredPresIBSZFM::tcpBensIntermediarios);
        EXPECT_DOUBLE_EQ(t.gCredPresIBSZFM.vCredPresIBSZFM, 10.5);
    }
}

// vIBS follows the state and municipal subgroups and precedes gCBS. None of the three is present
// here, and the total must still be read, so it cannot depend on any of them.
TEST(LeitorNFeReforma, GrupoSemCBSAindaLeVIBS)
{
    const auto nfe = ler(documento(item(QStringLiteral(
        "<IBSCBS><CST>000</CST><gIBSCBS><vBC>10.00</vBC><vIBS>1.50</vIBS></gIBSCBS></IBSCBS>"))));
    const TIBSCBS &t = nfe->Det[0].Imposto.IBSCBS;
    EXPECT_DOUBLE_EQ(t.gIBSCBS.vIBS, 1.5);
    EXPECT_DOUBLE_EQ(t.gIBSCBS.gCBS.pCBS, 0);
    EXPECT_DOUBLE_EQ(t.gIBSCBS.gCBS.vCBS, 0);
    // Codes that were not written get the Nenhum member of their enum. That keeps a missing code
    // apart from cst000, which is a real value.
    EXPECT_EQ(t.gIBSCBS.gTribRegular.CSTReg, TCSTIBSCBS::cstNenhum);
    EXPECT_EQ(t.indDoacao, TIndicadorEx::tieNenhum);
    EXPECT_EQ(t.gCredPresOper.cCredPres, TcCredPres::cpNenhum);
}

// Absent and 0 must give different states, otherwise a note read and written again could gain an
// indicator it never had.
TEST(LeitorNFeReforma, IndicadorDeDoacao)
{
    const std::vector<std::pair<const char *, TIndicadorEx>> casos{
        {"<indDoacao>1</indDoacao>", TIndicadorEx::tieSim},
        {"<indDoacao>0</indDoacao>", TIndicadorEx::tieNao},
        {"", TIndicadorEx::tieNenhum},
    };
    for (const auto &[xml, esperado] : casos) {
        // With the empty case the group still exists and holds its CST, so tieNenhum comes from
        // the missing element and not from a missing group.
        const auto nfe = ler(documento(item(QStringLiteral("<IBSCBS><CST>000</CST>") + xml + "</IBSCBS>")));
        EXPECT_EQ(nfe->Det[0].Imposto.IBSCBS.indDoacao, esperado) << xml;
    }
}

// Where an enum conversion rejects a code, reading stops with a message naming the enum type and
// the text found. No default is put in its place.
TEST(LeitorNFeReforma, CodigosDesconhecidosInterrompem)
{
    struct Caso {
        QString imposto;
        const char *mensagem;
    };
    // Codes are matched as text: a CSTReg of 1 is refused, with no zeros added in front. The last
    // case includes a valid competApur because that group fails with a different error when the
    // date is missing, and the unknown code would then not be what is tested.
    const std::vector<Caso> casos{
        {QStringLiteral("<IBSCBS><CST>999</CST></IBSCBS>"), "Valor string inválido para TCSTIBSCBS: 999"},
        {QStringLiteral("<IBSCBS><CST>000</CST><gIBSCBS><gTribRegular><CSTReg>1</CSTReg></gTribRegular></gIBSCBS></IBSCBS>"),
         "Valor string inválido para TCSTIBSCBS: 1"},
        {QStringLiteral("<IS><CSTIS>700</CSTIS></IS>"), "Valor string inválido para TCSTIS: 700"},
        {QStringLiteral("<IBSCBS><gCredPresOper><cCredPres>14</cCredPres></gCredPresOper></IBSCBS>"),
         "Valor string inválido para TcCredPres: 14"},
        {QStringLiteral("<IBSCBS><gCredPresIBSZFM><competApur>2026-01</competApur>"
                        "<tpCredPresIBSZFM>5</tpCredPresIBSZFM></gCredPresIBSZFM></IBSCBS>"),
         "Valor string inválido para TTpCredPresIBSZFM: 5"},
    };
    for (const Caso &c : casos) {
        TNFe nfe;
        // The document is read twice, first for the exception type and then for its text. The
        // second read goes into a note that has already been through a failure and must report the
        // same error.
        EXPECT_THROW(lerEm(nfe, documento(item(c.imposto))), EVUZoException) << c.mensagem;
        EXPECT_EQ(erroAoLer(nfe, documento(item(c.imposto))), QString::fromUtf8(c.mensagem));
    }
}

TEST(LeitorNFeReforma, CompetenciaInvalidaOuAusente)
{
    // Two groups by three forms give six documents: no element, a month of 13 and a word. In these
    // groups the date is mandatory, so an empty string between the tags is an error too. Leaving
    // out the whole group is not, as the items without it show.
    for (const char *grupo : {"gAjusteCompet", "gCredPresIBSZFM"}) {
        for (const char *compet : {"", "<competApur>2026-13</competApur>", "<competApur>marco</competApur>"}) {
            const QString xml = QStringLiteral("<IBSCBS><%1>%2</%1></IBSCBS>").arg(QString::fromLatin1(grupo),
                                                                                   QString::fromLatin1(compet));
            TNFe nfe;
            // A date failure raises EConvertError, not the EVUZoException raised for unknown
            // codes, so a caller that handles only one of them by name has to consider both.
            EXPECT_THROW(lerEm(nfe, documento(item(xml))), EConvertError) << grupo << " " << compet;
        }
    }
    // Other separators form the same date.
    for (const char *compet : {"2026/02", "2026.02"}) {
        // 2026/02 and 2026.02 both give 1 February 2026, the same result as the hyphenated form.
        const auto nfe = ler(documento(item(QStringLiteral("<IBSCBS><gAjusteCompet><competApur>%1</competApur>"
                                                           "</gAjusteCompet></IBSCBS>").arg(QString::fromLatin1(compet)))));
        EXPECT_EQ(ToQDate(nfe->Det[0].Imposto.IBSCBS.gAjusteCompet.competApur), QDate(2026, 2, 1)) << compet;
    }
}

// Totals are read in a note without items, so they come from the XML alone and are not summed from
// the items.
TEST(LeitorNFeReforma, Totais)
{
    // The whole part of each amount marks its place: 1 and 2 for the state and municipal shares, 3
    // for the IBS as a whole, 4 for CBS, 5 for the single-phase totals and 6 for reversals.
    const QString total = QStringLiteral(
        "<ide/><total><ISTot><vIS>1.23</vIS></ISTot>"
        "<IBSCBSTot><vBCIBSCBS>1000.00</vBCIBSCBS>"
        "<gIBS><gIBSUF><vDif>1.10</vDif><vDevTrib>1.20</vDevTrib><vIBSUF>1.30</vIBSUF></gIBSUF>"
        "<gIBSMun><vDif>2.10</vDif><vDevTrib>2.20</vDevTrib><vIBSMun>2.30</vIBSMun></gIBSMun>"
        "<vIBS>3.10</vIBS><vCredPres>3.20</vCredPres><vCredPresCondSus>3.30</vCredPresCondSus></gIBS>"
        "<gCBS><vDif>4.10</vDif><vDevTrib>4.20</vDevTrib><vCBS>4.30</vCBS><vCredPres>4.40</vCredPres>"
        "<vCredPresCondSus>4.50</vCredPresCondSus></gCBS>"
        "<gMono><vIBSMono>5.10</vIBSMono><vCBSMono>5.20</vCBSMono><vIBSMonoReten>5.30</vIBSMonoReten>"
        "<vCBSMonoReten>5.40</vCBSMonoReten><vIBSMonoRet>5.50</vIBSMonoRet><vCBSMonoRet>5.60</vCBSMonoRet></gMono>"
        "<gEstornoCred><vIBSEstCred>6.10</vIBSEstCred><vCBSEstCred>6.20</vCBSEstCred></gEstornoCred>"
        "</IBSCBSTot></total>");
    const auto nfe = ler(documento(total));
    const TTotal &t = nfe->Total;
    EXPECT_DOUBLE_EQ(t.ISTot.vIS, 1.23);
    const TIBSCBSTot &r = t.IBSCBSTot;
    EXPECT_DOUBLE_EQ(r.vBCIBSCBS, 1000);
    // The elements gIBSUF and gIBSMun have the same names as in the items, but here they fill
    // gIBSUFTot and gIBSMunTot.
    EXPECT_DOUBLE_EQ(r.gIBS.gIBSUFTot.vDif, 1.1);
    EXPECT_DOUBLE_EQ(r.gIBS.gIBSUFTot.vIBSUF, 1.3);
    EXPECT_DOUBLE_EQ(r.gIBS.gIBSMunTot.vDevTrib, 2.2);
    EXPECT_DOUBLE_EQ(r.gIBS.gIBSMunTot.vIBSMun, 2.3);
    EXPECT_DOUBLE_EQ(r.gIBS.vIBS, 3.1);
    EXPECT_DOUBLE_EQ(r.gIBS.vCredPresCondSus, 3.3);
    EXPECT_DOUBLE_EQ(r.gCBS.vDif, 4.1);
    EXPECT_DOUBLE_EQ(r.gCBS.vCBS, 4.3);
    // CBS has its credit fields in the same group as its tax amount, while for IBS they sit one
    // level above the state and municipal shares. The values 4.50 and 3.30 keep the two apart.
    EXPECT_DOUBLE_EQ(r.gCBS.vCredPresCondSus, 4.5);
    EXPECT_DOUBLE_EQ(r.gMono.vIBSMono, 5.1);
    EXPECT_DOUBLE_EQ(r.gMono.vCBSMonoRet, 5.6);
    EXPECT_DOUBLE_EQ(r.gEstornoCred.vIBSEstCred, 6.1);
    EXPECT_DOUBLE_EQ(r.gEstornoCred.vCBSEstCred, 6.2);
    EXPECT_EQ(t.ICMSTot.vNF, Currency()); // no ICMSTot: untouched
}
