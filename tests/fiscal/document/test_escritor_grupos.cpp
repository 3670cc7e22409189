// The rarer groups of the NF-e writer, one document each: import and export
// details, vehicles, medicines, weapons, fuels, traceability, services,
// IPI and II, pick-up and delivery places, transport, billing, the
// intermediary, additional information, export, purchase, sugar cane,
// government purchase and single-phase IBS/CBS. Every group's text is
// compared whole (order, decimals, optional elements left out); the
// layout 4.00 documents are signed, validated by the official schema and
// read back to the same infNFe. Then the rules of each group that only a
// variation shows, and the older layouts.

#include "test_escritor_apoio.h"
#include "tests/support/Caminhos.h"

#include "fiscal/document/ChaveAcessoDFe.h"

#include <algorithm>
#include <vector>

using namespace escritor_teste;

namespace {

// Head shared by the expected alerts; alerta() puts it before texts such as "I22/UFDesemb(...)".
// The %TAGNIVEL% marker stays literal, because the tests compare it as it stands in
// ListaDeAlertas. Globals of one source file are built from top to bottom and kRegras calls
// alerta() while it is being built, so this constant must stay above that table.
const QString kPrefixo = QStringLiteral("TAG:%TAGNIVEL% ID:");

// An NF-e (model 55) of layout 4.00 sold to a company of the same state:
// one taxed item, valid for the schema as it stands.
void notaNFe(TNFe &n)
{
    // notaNormal must run first: the lines below take references into Det[0], so the item has to
    // exist already.
    notaNormal(n);
    TProd &p = n.Det[0].Prod;
    p.cEAN = QStringLiteral("7891000100103");
    p.cEANTrib = p.cEAN;
    TICMS &c = n.Det[0].Imposto.ICMS;
    c.CST = TCSTIcms::cst00;
    c.modBC = TnfeDeterminacaoBaseIcms::dbiValorOperacao;
    // 100.00 at 18% gives 18.00. The same base and tax are repeated in ICMSTot further down, so a
    // builder that takes the item out of ICMS has to reset the totals too, as montarServico does.
    c.vBC = R("100.00");
    c.pICMS = R("18");
    c.vICMS = R("18.00");
    n.Total.ICMSTot.vBC = R("100.00");
    n.Total.ICMSTot.vICMS = R("18.00");
}

// Both helpers return references into the first item, so what a builder assigns through them
// changes the note itself. They need Det to hold at least one item, which notaNFe relies on as
// well.
TProd &prod(TNFe &n) { return n.Det[0].Prod; }
TImposto &imposto(TNFe &n) { return n.Det[0].Imposto; }

// A valid access key of another note of the shop.
QString chaveValida()
{
    // The arguments are fixed on purpose. montarExportacao writes one result into the note while
    // kDocumentos builds its expected text from a separate call, so the two calls have to give the
    // same key.
    return GerarChaveAcesso(35, Data(2026, 2, 10), QStringLiteral("12345678000195"), 1, 77, 1, 12345678, 55);
}

// Export registration and drawback numbers are checked against the
// current year, so they are made for it.
QString nREDoAno()
{
    // Two digits of the year and ten fixed digits: in 2026 this is 26 followed by 0000001001,
    // twelve characters. The padding keeps the length when the year ends in a single digit, as
    // 2105 would (05, not 5).
    return QString::number(QDate::currentDate().year() % 100).rightJustified(2, QLatin1Char('0'))
        + QStringLiteral("0000001001");
}

// Builds the number from the year, a fixed 000123 and a last digit found by trial, nine digits in
// total. In 2026 the candidates run from 260001230 to 260001239 and the first one that
// ValidarNDraw accepts is returned, so the check digit rule is not repeated here.
QString nDrawDoAno()
{
    const QString base = QString::number(QDate::currentDate().year() % 100).rightJustified(2, QLatin1Char('0'))
        + QStringLiteral("000123");
    for (int d = 0; d <= 9; ++d)
        if (ValidarNDraw(base + QString::number(d)))
            return base + QString::number(d);
    // Reached when none of the ten digits is accepted. The caller still gets a number of the right
    // length, and the refusal then surfaces in the document tests, which expect an empty alert
    // list.
    return base + QLatin1Char('0');
}

// The expected text when written as such; otherwise, to show the
// difference, what was written from its opening part to as many closing
// tags as it holds.
QString recorte(const QString &xml, const QString &esperado)
{
    // Returning the expected text itself makes the EXPECT_EQ in conferirTrechos pass; the code
    // below runs just for a mismatch and serves the failure message.
    if (xml.contains(esperado))
        return esperado;
    // The anchors come from the expected text. For a piece that reads
    // "</indTot><med>...</med></prod>", abre is "</indTot>" and fecha is "</prod>". The piece may
    // also end in an opening tag such as "<PIS>", which works the same way.
    const QString abre = esperado.left(esperado.indexOf(QLatin1Char('>')) + 1);
    const QString fecha = esperado.mid(esperado.lastIndexOf(QLatin1Char('<')));
    const qsizetype a = xml.indexOf(abre);
    // Without the opening anchor there is nothing to cut, so the message becomes, for example,
    // "(sem </indTot>)", which can't equal the expected text.
    if (a < 0)
        return QStringLiteral("(sem ") + abre + QLatin1Char(')');
    qsizetype b = a;
    // Moves b past one closing anchor per pass, as many times as the expected text holds it. If
    // fecha occurs twice there, the cut ends after the second occurrence, so a repeated group is
    // shown whole and not just its first entry.
    for (qsizetype k = esperado.count(fecha); k > 0; --k) {
        // On the first pass b still equals a, and the search starts after the opening anchor so
        // that the anchor is not taken for a closing one. Later passes continue from the end of
        // the last match.
        b = xml.indexOf(fecha, b + (b == a ? abre.size() : 0));
        // Fewer closing anchors than expected: show the expected length plus 200 characters,
        // enough to see where the text departs. mid() stops at the end of the document by itself.
        if (b < 0)
            return xml.mid(a, esperado.size() + 200);
        b += fecha.size();
    }
    return xml.mid(a, b - a);
}

// Compares each expected piece through recorte and checks that each absent one is not a substring.
// EXPECT is used instead of ASSERT, so one run reports all the pieces that differ. Absent texts
// without brackets, such as "veicProd", catch opening and closing tags alike. The conversion to
// std::string lets GoogleTest print readable text.
void conferirTrechos(const QString &xml, const std::vector<QString> &trechos, const std::vector<QString> &ausentes)
{
    for (const QString &t : trechos)
        EXPECT_EQ(recorte(xml, t).toStdString(), t.toStdString());
    for (const QString &t : ausentes)
        EXPECT_FALSE(xml.contains(t)) << t.toStdString();
}

// ------------------------------------------------------------------------
// Layout 4.00 documents: exact group text, schema, round trip.

struct Documento {
    // Becomes the last part of the GoogleTest name, so it must be unique in its table and made of
    // letters, digits and underscores. DocumentosValidamNoSchemaDoLeiaute also picks rows by this
    // text, so renaming a row means changing that list as well.
    const char *nome;
    // Changes a note that notaNFe has already filled. It is a plain function pointer, so a lambda
    // given here can't capture anything.
    void (*montar)(TNFe &);
    // Pieces that must appear in the XML exactly as written. Many begin with the tag before the
    // group and end with the one after it, which fixes the position of the group as well as its
    // content.
    std::vector<QString> trechos;
    std::vector<QString> ausentes = {};
    // Passed to schemaNFe to choose the schema; true for the rows that carry the IBS/CBS groups.
    bool reforma = false;
};

void montarImportacao(TNFe &n)
{
    TProd &p = prod(n);
    p.CFOP = QStringLiteral("3.102");
    // Here and in the other builders an entry is filled in before New is called again on the same
    // list, so nothing depends on an earlier reference staying valid while the list grows.
    TDICollectionItem &a = p.DI.New();
    a.nDi = QStringLiteral("2612345678");
    a.dDi = Data(2026, 3, 1);
    a.xLocDesemb = QStringLiteral("PORTO DE SANTOS");
    a.UFDesemb = QStringLiteral("SP");
    a.dDesemb = Data(2026, 3, 5);
    // By sea, vAFRMM is expected as 0.00 although it is not set here; the second DI goes by air
    // and the tag must be missing. Together the two entries show both sides of that rule.
    a.tpViaTransp = TnfeTipoViaTransp::tvMaritima;
    a.tpIntermedio = TnfeTipoIntermedio::tiContaPropria;
    a.cExportador = QStringLiteral("EXP001");
    TAdiCollectionItem &a1 = a.adi.New();
    a1.nAdicao = 1;
    a1.nSeqAdi = 1;
    a1.cFabricante = QStringLiteral("FAB01");
    a1.vDescDI = R("1.50");
    // nAdicao is left unset in this second addition, and the expected text shows its adi starting
    // directly with nSeqAdic. The first addition sets it and writes the tag.
    TAdiCollectionItem &a2 = a.adi.New();
    a2.nSeqAdi = 2;
    a2.cFabricante = QStringLiteral("FAB02");
    a2.nDraw = nDrawDoAno();
    TDICollectionItem &b = p.DI.New();
    b.nDi = QStringLiteral("2698765432");
    b.dDi = Data(2026, 3, 2);
    b.xLocDesemb = QStringLiteral("AEROPORTO DE VIRACOPOS");
    b.UFDesemb = QStringLiteral("SP");
    b.dDesemb = Data(2026, 3, 3);
    b.tpViaTransp = TnfeTipoViaTransp::tvAerea; // no AFRMM by air
    // This entry carries the CNPJ and UF of the third party, which the expected text places
    // between tpIntermedio and cExportador. The first DI is on the importer's own account and has
    // neither.
    b.tpIntermedio = TnfeTipoIntermedio::tiEncomenda;
    b.CNPJ = QStringLiteral("33000167000101");
    b.UFTerceiro = QStringLiteral("RJ");
    b.cExportador = QStringLiteral("EXP002");
    TAdiCollectionItem &b1 = b.adi.New();
    b1.nSeqAdi = 1;
    b1.cFabricante = QStringLiteral("FAB03");
    // vIOF is not set, yet the expected group ends with vIOF 0.00: once the II group is written,
    // its four values appear, zero or not.
    TII &ii = imposto(n).II;
    ii.vBc = R("100.00");
    ii.vDespAdu = R("5.00");
    ii.vII = R("10.00");
    n.Total.ICMSTot.vII = R("10.00");
}

// The two entries show the two shapes of detExport. The first has just a drawback number and must
// come out without exportInd; the second has the registration, key and quantity, which are wrapped
// in exportInd, with 2.5 written as 2.5000.
void montarExportacao(TNFe &n)
{
    TProd &p = prod(n);
    p.CFOP = QStringLiteral("7.101");
    p.detExport.New().nDraw = nDrawDoAno();
    TdetExportCollectionItem &x = p.detExport.New();
    x.nRE = nREDoAno();
    x.chNFe = chaveValida();
    x.qExport = R("2.5");
}

// Lot quantities come out with three decimals, so 10.5 is expected as 10.500 while 0.125 stays as
// it is. cAgreg is set in the second lot alone, to show that the first one leaves the tag out.
void montarRastro(TNFe &n)
{
    TRastroCollectionItem &a = prod(n).rastro.New();
    a.nLote = QStringLiteral("L2026A");
    a.qLote = R("10.5");
    a.dFab = Data(2026, 1, 10);
    a.dVal = Data(2027, 1, 10);
    TRastroCollectionItem &b = prod(n).rastro.New();
    b.nLote = QStringLiteral("L2026B");
    b.qLote = R("0.125");
    b.dFab = Data(2026, 2, 1);
    b.dVal = Data(2026, 8, 1);
    b.cAgreg = QStringLiteral("AGR01");
}

void montarVeiculo(TNFe &n)
{
    // The version rows in kLeiautes reuse this builder, so a changed value here also changes the
    // texts expected there: Cilin is written as cilin or CM3 and CMT as CMT or CMKG, depending on
    // the layout.
    TveicProd &v = prod(n).veicProd;
    v.tpOP = TnfeTipoOperacao::toVendaConcessionaria;
    v.chassi = QStringLiteral("9BWZZZ377VT004251");
    v.cCor = QStringLiteral("01");
    v.xCor = QStringLiteral("BRANCO");
    v.pot = QStringLiteral("110");
    v.Cilin = QStringLiteral("1598");
    v.pesoL = QStringLiteral("1050");
    v.pesoB = QStringLiteral("1200");
    v.nSerie = QStringLiteral("123456789");
    v.tpComb = QStringLiteral("16");
    v.nMotor = QStringLiteral("MOT123456");
    v.CMT = QStringLiteral("1500.0000");
    v.dist = QStringLiteral("2540");
    v.anoMod = 2027;
    v.anoFab = 2026;
    v.tpPint = QStringLiteral("S");
    v.tpVeic = 6;
    v.espVeic = 1;
    v.VIN = QStringLiteral("N");
    v.condVeic = TnfeCondicaoVeiculo::cvAcabado;
    v.cMod = QStringLiteral("123456");
    v.cCorDENATRAN = QStringLiteral("11");
    v.lota = 5;
    // Zero is a real value for this field: the expected text holds tpRest 0, so the writer may not
    // treat it as unset.
    v.tpRest = 0;
}

void montarMedicamento(TNFe &n)
{
    TMedCollectionItem &m = prod(n).med.New();
    m.cProdANVISA = QStringLiteral("1234567890123");
    m.vPMC = R("25.90");
}

void montarMedicamentoIsento(TNFe &n)
{
    TMedCollectionItem &m = prod(n).med.New();
    m.cProdANVISA = QStringLiteral("ISENTO");
    m.xMotivoIsencao = QStringLiteral("RDC 238/2018");
    // A zero price still has to be written, as vPMC 0.00, and the reason for the exemption goes
    // between the product code and the price.
    m.vPMC = R("0");
}

void montarArma(TNFe &n)
{
    TArmaCollectionItem &a = prod(n).arma.New();
    a.tpArma = TnfeTipoArma::taUsoPermitido;
    a.nSerie = QStringLiteral("SER123");
    a.nCano = QStringLiteral("CANO456");
    a.descr = QStringLiteral("PISTOLA CALIBRE 380");
    TArmaCollectionItem &b = prod(n).arma.New();
    b.tpArma = TnfeTipoArma::taUsoRestrito;
    b.nSerie = QStringLiteral("SER789");
    b.nCano = QStringLiteral("CANO000");
    b.descr = QStringLiteral("CARABINA");
}

// The quantities fit together: 40.5 litres at 0.1 make the CIDE of 4.05, the pump counter runs
// from 1000.5 to 1041, which is again 40.5, and the two origins add up to 60 + 40 = 100%.
// montarMonofasico and several variations start from this builder.
void montarCombustivel(TNFe &n)
{
    TProd &p = prod(n);
    p.uCom = QStringLiteral("L");
    p.uTrib = QStringLiteral("L");
    TComb &c = p.comb;
    c.cProdANP = 320102001;
    c.descANP = QStringLiteral("GASOLINA C COMUM");
    c.CODIF = QStringLiteral("123456789");
    c.qTemp = R("40.5");
    c.UFcons = QStringLiteral("SP");
    c.CIDE.qBCProd = R("40.5");
    c.CIDE.vAliqProd = R("0.1");
    c.CIDE.vCIDE = R("4.05");
    c.encerrante.nBico = 1;
    c.encerrante.nBomba = 2;
    c.encerrante.nTanque = 3;
    c.encerrante.vEncIni = R("1000.5");
    c.encerrante.vEncFin = R("1041");
    c.pBio = R("12");
    TorigCombCollectionItem &o1 = c.origComb.New();
    o1.indImport = TindImport::iiNacional;
    o1.cUFOrig = 35;
    o1.pOrig = R("60");
    TorigCombCollectionItem &o2 = c.origComb.New();
    o2.indImport = TindImport::iiImportado;
    o2.cUFOrig = 33;
    o2.pOrig = R("40");
}

void montarGLP(TNFe &n)
{
    TComb &c = prod(n).comb;
    c.cProdANP = 210203001;
    c.descANP = QStringLiteral("GLP");
    // The whole 100 is expected with two decimals (100.00), while the zeros of pGNn and pGNi have
    // four and are written even though they are zero. The variation GLP_com_percentual_quebrado
    // uses 85.5 and gets four decimals, 85.5000.
    c.pGLP = R("100");
    c.pGNn = R("0");
    c.pGNi = R("0");
    c.vPart = R("5.25");
    c.UFcons = QStringLiteral("SP");
}

void montarIPIPorAliquota(TNFe &n)
{
    // cEnq is left unset and the expected text has 999 in its place. montarIPIPorUnidade sets 101,
    // which must then be kept.
    TIPI &ipi = imposto(n).IPI;
    ipi.CNPJProd = QStringLiteral("33000167000101");
    ipi.cSelo = QStringLiteral("SELO-01");
    ipi.qSelo = 12;
    ipi.CST = TnfeCstIpi::ipi50;
    ipi.vBC = R("100.00");
    ipi.pIPI = R("10");
    // 10% of 100.00 is 10.00. The tax is added on top of the goods, so the document total rises
    // from 100.00 to 110.00 along with the IPI total.
    ipi.vIPI = R("10.00");
    n.Total.ICMSTot.vIPI = R("10.00");
    n.Total.ICMSTot.vNF = R("110.00");
}

void montarIPIPorUnidade(TNFe &n)
{
    TIPI &ipi = imposto(n).IPI;
    ipi.cEnq = QStringLiteral("101");
    ipi.CST = TnfeCstIpi::ipi99;
    // Tax by quantity: 12 units at 0.5 give 6.00. With no vBC or pIPI set, the expected IPITrib
    // holds qUnid and vUnid in their place.
    ipi.qUnid = R("12");
    ipi.vUnid = R("0.5");
    ipi.vIPI = R("6.00");
}

void montarIPINaoTributado(TNFe &n)
{
    // A CST alone is enough for the group: the text becomes IPINT with CST 53 and the default cEnq
    // 999. This depends on the writer option GerarTagIPIparaNaoTributado, which one of the
    // variations switches off to make the group disappear.
    imposto(n).IPI.CST = TnfeCstIpi::ipi53;
}

// Turns the goods item into a service. The ICMS that notaNFe filled in stays in the item, and the
// expected text shows that the ISSQN group takes its place: neither ICMS nor IPI may appear. The
// tax is 5% of 100.00, which is 5.00.
void montarServico(TNFe &n)
{
    TProd &p = prod(n);
    p.cEAN.clear();
    p.cEANTrib.clear();
    p.NCM = QStringLiteral("00");
    p.CFOP = QStringLiteral("5.933");
    TISSQN &s = imposto(n).ISSQN;
    s.vBC = R("100.00");
    s.vAliq = R("5");
    s.vISSQN = R("5.00");
    s.cMunFG = 3550308;
    s.cListServ = QStringLiteral("14.01");
    s.vISSRet = R("1.00");
    s.indISS = TnfeindISS::iiExigivel;
    s.cServico = QStringLiteral("1401");
    s.cMun = 3550308;
    s.cPais = 1058;
    s.indIncentivo = TindIncentivo::iiNao;
    // The amounts leave the goods totals, which go back to zero, and are stated in ISSQNtot
    // instead. Otherwise the same 100.00 would count both as goods and as service.
    TICMSTot &t = n.Total.ICMSTot;
    t.vBC = R("0");
    t.vICMS = R("0");
    t.vProd = R("0");
    TISSQNtot &q = n.Total.ISSQNtot;
    q.vServ = R("100.00");
    q.vBC = R("100.00");
    q.vISS = R("5.00");
    q.dCompet = Data(2026, 3, 15);
    q.vISSRet = R("1.00");
    // This value is written as cRegTrib 6. The variation with RTISSNenhum leaves the tag out.
    q.cRegTrib = TRegTribISSQN::RTISSMEEPP;
}

void montarLocais(TNFe &n)
{
    TRetirada &r = n.Retirada;
    r.CNPJCPF = QStringLiteral("33000167000101");
    r.xNome = QStringLiteral("DEPOSITO CENTRAL");
    r.xLgr = QStringLiteral("RUA DO DEPOSITO");
    r.nro = QStringLiteral("10");
    r.xCpl = QStringLiteral("GALPAO 2");
    r.xBairro = QStringLiteral("DISTRITO INDUSTRIAL");
    r.cMun = 3509502;
    r.xMun = QStringLiteral("CAMPINAS");
    r.UF = QStringLiteral("SP");
    r.CEP = 13050000;
    r.cPais = 1058;
    r.xPais = QStringLiteral("BRASIL");
    // Phone and state registration are given with punctuation to show that it is stripped:
    // 1932321000 and 244061070118 are expected.
    r.fone = QStringLiteral("(19) 3232-1000");
    r.Email = QStringLiteral("deposito@exemplo.com.br");
    r.IE = QStringLiteral("244.061.070.118");
    TEntrega &e = n.Entrega;
    // Eleven digits must come out in a CPF tag, where the fourteen of the pick-up place come out
    // in a CNPJ tag; both use the same field.
    e.CNPJCPF = QStringLiteral("52998224725");
    e.xNome = QStringLiteral("JOHN SMITH");
    e.xLgr = QStringLiteral("5TH AVENUE");
    e.nro = QStringLiteral("700");
    e.xBairro = QStringLiteral("MANHATTAN");
    // A country other than Brazil (1058) turns the place into a foreign one. City and state are
    // not set here, and the writer is expected to supply cMun 9999999, xMun EXTERIOR and UF EX.
    e.cPais = 2496;
    e.xPais = QStringLiteral("ESTADOS UNIDOS");
}

void montarTransporte(TNFe &n)
{
    TTransp &t = n.Transp;
    t.modFrete = TnfeModalidadeFrete::mfContaEmitente;
    t.Transporta.CNPJCPF = QStringLiteral("33000167000101");
    t.Transporta.xNome = QStringLiteral("TRANSPORTADORA RAPIDA LTDA");
    t.Transporta.IE = QStringLiteral("633.168.420.113");
    t.Transporta.xEnder = QStringLiteral("RUA DO PORTO, 50");
    t.Transporta.xMun = QStringLiteral("SANTOS");
    t.Transporta.UF = QStringLiteral("SP");
    t.retTransp.vServ = R("200.00");
    t.retTransp.vBCRet = R("200.00");
    // 12% of 200.00 is the 24.00 on the next line. The CFOP is given with a dot and is expected as
    // 5352.
    t.retTransp.pICMSRet = R("12");
    t.retTransp.vICMSRet = R("24.00");
    t.retTransp.CFOP = QStringLiteral("5.352");
    t.retTransp.cMunFG = 3548500;
    t.veicTransp.placa = QStringLiteral("ABC1D23");
    t.veicTransp.UF = QStringLiteral("SP");
    t.veicTransp.RNTC = QStringLiteral("12345678");
    TReboqueCollectionItem &r1 = t.Reboque.New();
    r1.placa = QStringLiteral("DEF4G56");
    r1.UF = QStringLiteral("PR");
    r1.RNTC = QStringLiteral("87654321");
    // A trailer with just a plate: UF and RNTC are optional and must leave no empty tags behind.
    t.Reboque.New().placa = QStringLiteral("GHI7890");
    TVolCollectionItem &v1 = t.Vol.New();
    v1.qVol = 2;
    v1.esp = QStringLiteral("CAIXA");
    v1.marca = QStringLiteral("DEMO");
    v1.nVol = QStringLiteral("1-2");
    v1.pesoL = R("10.5");
    v1.pesoB = R("11.25");
    v1.Lacres.New().nLacre = QStringLiteral("L001");
    v1.Lacres.New().nLacre = QStringLiteral("L002");
    // A volume with quantity zero and nothing else is still an entry, expected as a vol holding
    // qVol 0. The empty list of seals adds nothing to it.
    t.Vol.New().qVol = 0;
}

// Two instalments of 50.00 make up the net 100.00 of the invoice. vDesc is not set and yet
// expected as 0.00. The payment method is changed too, so that the payment agrees with a sale
// billed by instalments.
void montarCobranca(TNFe &n)
{
    TCobr &c = n.Cobr;
    c.Fat.nFat = QStringLiteral("001");
    c.Fat.vOrig = R("100.00");
    c.Fat.vLiq = R("100.00");
    TDupCollectionItem &d1 = c.Dup.New();
    d1.nDup = QStringLiteral("001");
    d1.dVenc = Data(2026, 4, 15);
    d1.vDup = R("50.00");
    TDupCollectionItem &d2 = c.Dup.New();
    d2.nDup = QStringLiteral("002");
    d2.dVenc = Data(2026, 5, 15);
    d2.vDup = R("50.00");
    n.pag[0].tPag = TnfeFormaPagamento::fpDuplicataMercantil;
}

void montarIntermediador(TNFe &n)
{
    // The flags in Ide and the infIntermed group belong together: a sale over the internet, with
    // indIntermed 1, names the platform in its own group after the payment.
    n.Ide.indPres = TnfePresencaComprador::pcInternet;
    n.Ide.indIntermed = TindIntermed::iiOperacaoComIntermediador;
    n.infIntermed.CNPJ = QStringLiteral("33000167000101");
    n.infIntermed.idCadIntTran = QStringLiteral("LOJA-DEMO");
}

void montarInfAdic(TNFe &n)
{
    TInfAdic &a = n.InfAdic;
    a.infAdFisco = QStringLiteral("REGIME ESPECIAL 123/2026");
    a.infCpl = QStringLiteral("Pedido do cliente 456");
    TobsContCollectionItem &c1 = a.obsCont.New();
    c1.xCampo = QStringLiteral("PEDIDO");
    c1.xTexto = QStringLiteral("456");
    TobsContCollectionItem &c2 = a.obsCont.New();
    c2.xCampo = QStringLiteral("VENDEDOR");
    c2.xTexto = QStringLiteral("MARIA");
    TobsFiscoCollectionItem &f = a.obsFisco.New();
    f.xCampo = QStringLiteral("TERMO");
    f.xTexto = QStringLiteral("TA 12/2026");
    TprocRefCollectionItem &p1 = a.procRef.New();
    p1.nProc = QStringLiteral("PROC-2026-01");
    p1.indProc = TnfeIndicadorProcesso::ipSEFAZ;
    p1.tpAto = TtpAto::taTermoAcordo;
    // tpAto is left unset here and its tag must be missing, while the first process writes it as
    // 08. The two origins also show the codes 0 and 1 for indProc.
    TprocRefCollectionItem &p2 = a.procRef.New();
    p2.nProc = QStringLiteral("0001234-56.2026");
    p2.indProc = TnfeIndicadorProcesso::ipJusticaFederal;
}

void montarExportaCompra(TNFe &n)
{
    // A destination abroad goes with the export group. The builder fills in the fields of both the
    // old and the current export group, so the same function serves the rows for layouts 2.00 and
    // 3.10, where different fields are picked.
    n.Ide.idDest = TnfeDestinoOperacao::doExterior;
    n.exporta.UFembarq = QStringLiteral("RJ"); // older layout only
    n.exporta.UFSaidaPais = QStringLiteral("SP");
    n.exporta.xLocExporta = QStringLiteral("PORTO DE SANTOS");
    n.exporta.xLocDespacho = QStringLiteral("ARMAZEM 5");
    n.compra.xNEmp = QStringLiteral("2026NE000123");
    n.compra.xPed = QStringLiteral("PED-77");
    n.compra.xCont = QStringLiteral("CT-2026/01");
}

void montarCana(TNFe &n)
{
    Tcana &c = n.cana;
    c.safra = QStringLiteral("2025/2026");
    c.ref = QStringLiteral("03/2026");
    TForDiaCollectionItem &d5 = c.fordia.New();
    d5.dia = 5;
    d5.qtde = R("1000.5");
    TForDiaCollectionItem &d6 = c.fordia.New();
    d6.dia = 6;
    d6.qtde = R("1000.25");
    // The totals follow from the entries: 1000.5 + 1000.25 = 2000.75 for the month, plus 500 from
    // before gives 2500.75. Below, 300.00 less the deduction of 10.00 leaves 290.00. Quantities
    // are expected with ten decimals, money with two.
    c.qTotMes = 2000.75;
    c.qTotAnt = 500;
    c.qTotGer = 2500.75;
    TDeducCollectionItem &d = c.deduc.New();
    d.xDed = QStringLiteral("TAXA DE TRANSPORTE");
    d.vDed = R("10.00");
    c.vFor = R("300.00");
    c.vTotDed = R("10.00");
    c.vLiqFor = R("290.00");
}

void montarCompraGovernamental(TNFe &n)
{
    TgCompraGov &g = n.Ide.gCompraGov;
    g.tpEnteGov = TtpEnteGov::tcgMunicipios;
    // The 10% reduction explains the rates further down: 0.1 becomes 0.09 and 0.9 becomes 0.81. On
    // a base of 100 these are also the amounts, so vNFTot is 100 + 0.09 + 0.81 = 100.90.
    g.pRedutor = 10;
    g.tpOperGov = TtpOperGov::togFornecimento;
    TIBSCBS &ib = imposto(n).IBSCBS;
    ib.CST = TCSTIBSCBS::cst000;
    ib.cClassTrib = QStringLiteral("000001");
    ib.gIBSCBS.vBC = 100;
    ib.gIBSCBS.gIBSUF.pIBSUF = 0.1;
    ib.gIBSCBS.gIBSUF.vIBSUF = 0.09;
    ib.gIBSCBS.vIBS = 0.09;
    ib.gIBSCBS.gCBS.pCBS = 0.9;
    ib.gIBSCBS.gCBS.vCBS = 0.81;
    // The gRed groups are not filled in anywhere, yet the expected text has them with zeros when
    // the purchase group is present. compra_governamental_sem_operacao shows the same item without
    // them.
    TgTribCompraGov &t = ib.gIBSCBS.gTribCompraGov;
    t.pAliqIBSUF = 0.09;
    t.vTribIBSUF = 0.09;
    t.pAliqCBS = 0.81;
    t.vTribCBS = 0.81;
    TIBSCBSTot &tt = n.Total.IBSCBSTot;
    tt.vBCIBSCBS = 100;
    tt.gIBS.gIBSUFTot.vIBSUF = 0.09;
    tt.gIBS.vIBS = 0.09;
    tt.gCBS.vCBS = 0.81;
    n.Total.vNFTot = 100.90;
}

void montarMonofasico(TNFe &n)
{
    // The fuel group comes first because single-phase taxation is charged per quantity of fuel;
    // the 40.5 below is the same quantity as in comb.
    montarCombustivel(n);
    TIBSCBS &ib = imposto(n).IBSCBS;
    ib.CST = TCSTIBSCBS::cst620;
    ib.cClassTrib = QStringLiteral("620001");
    TgIBSCBSMono &m = ib.gIBSCBSMono;
    m.gMonoPadrao.qBCMono = 40.5;
    m.gMonoPadrao.adRemIBS = 0.1;
    m.gMonoPadrao.adRemCBS = 0.9;
    // 40.5 at 0.1 is 4.05 and at 0.9 is 36.45. The other groups use the same rates: 10 gives 1 and
    // 9, and 5 gives 0.5 and 4.5.
    m.gMonoPadrao.vIBSMono = 4.05;
    m.gMonoPadrao.vCBSMono = 36.45;
    m.gMonoReten.qBCMonoReten = 10;
    m.gMonoReten.adRemIBSReten = 0.1;
    m.gMonoReten.vIBSMonoReten = 1;
    m.gMonoReten.adRemCBSReten = 0.9;
    m.gMonoReten.vCBSMonoReten = 9;
    m.gMonoRet.qBCMonoRet = 5;
    m.gMonoRet.adRemIBSRet = 0.1;
    m.gMonoRet.vIBSMonoRet = 0.5;
    m.gMonoRet.adRemCBSRet = 0.9;
    m.gMonoRet.vCBSMonoRet = 4.5;
    m.gMonoDif.pDifIBS = 10;
    // 10% of 4.05 is 0.405, rounded to 0.41, and 10% of 36.45 is 3.645, rounded to 3.65.
    m.gMonoDif.vIBSMonoDif = 0.41;
    m.gMonoDif.pDifCBS = 10;
    m.gMonoDif.vCBSMonoDif = 3.65;
    // The item total is the standard tax plus the part subject to retention, less the deferred
    // part: 4.05 + 1 - 0.41 = 4.64 and 36.45 + 9 - 3.65 = 41.80. The amount retained earlier (0.5
    // and 4.5) is not in the sum.
    m.vTotIBSMonoItem = 4.64;
    m.vTotCBSMonoItem = 41.8;
    TgMono &t = n.Total.IBSCBSTot.gMono;
    t.vIBSMono = 4.05;
    t.vCBSMono = 36.45;
    t.vIBSMonoReten = 1;
    t.vCBSMonoReten = 9;
    t.vIBSMonoRet = 0.5;
    t.vCBSMonoRet = 4.5;
}

// One row per document, checked by EscritorGrupos in layout 4.00 and, for the names listed there,
// by the 3.10 test. Texts with numbers that change with the year are put together from the same
// helpers the builders call, so they agree in any year.
const Documento kDocumentos[] = {
    {"DI_adi_e_II",
     montarImportacao,
     {QStringLiteral("</indTot><DI><nDI>2612345678</nDI><dDI>2026-03-01</dDI><xLocDesemb>PORTO DE SANTOS</xLocDesemb>"
                     "<UFDesemb>SP</UFDesemb><dDesemb>2026-03-05</dDesemb><tpViaTransp>1</tpViaTransp>"
                     "<vAFRMM>0.00</vAFRMM><tpIntermedio>1</tpIntermedio><cExportador>EXP001</cExportador>"
                     "<adi><nAdicao>1</nAdicao><nSeqAdic>1</nSeqAdic><cFabricante>FAB01</cFabricante>"
                     "<vDescDI>1.50</vDescDI></adi><adi><nSeqAdic>2</nSeqAdic><cFabricante>FAB02</cFabricante><nDraw>")
          + nDrawDoAno()
          + QStringLiteral("</nDraw></adi></DI><DI><nDI>2698765432</nDI><dDI>2026-03-02</dDI>"
                           "<xLocDesemb>AEROPORTO DE VIRACOPOS</xLocDesemb><UFDesemb>SP</UFDesemb>"
                           "<dDesemb>2026-03-03</dDesemb><tpViaTransp>4</tpViaTransp><tpIntermedio>3</tpIntermedio>"
                           "<CNPJ>33000167000101</CNPJ><UFTerceiro>RJ</UFTerceiro><cExportador>EXP002</cExportador>"
                           "<adi><nSeqAdic>1</nSeqAdic><cFabricante>FAB03</cFabricante></adi></DI></prod>"),
      QStringLiteral("</ICMS><II><vBC>100.00</vBC><vDespAdu>5.00</vDespAdu><vII>10.00</vII><vIOF>0.00</vIOF></II><PIS>")}},
    {"detExport",
     montarExportacao,
     {QStringLiteral("</indTot><detExport><nDraw>") + nDrawDoAno()
      + QStringLiteral("</nDraw></detExport><detExport><exportInd><nRE>") + nREDoAno()
      + QStringLiteral("</nRE><chNFe>") + chaveValida()
      + QStringLiteral("</chNFe><qExport>2.5000</qExport></exportInd></detExport></prod>")}},
    {"rastro",
     montarRastro,
     {QStringLiteral("</indTot><rastro><nLote>L2026A</nLote><qLote>10.500</qLote><dFab>2026-01-10</dFab>"
                     "<dVal>2027-01-10</dVal></rastro><rastro><nLote>L2026B</nLote><qLote>0.125</qLote>"
                     "<dFab>2026-02-01</dFab><dVal>2026-08-01</dVal><cAgreg>AGR01</cAgreg></rastro></prod>")}},
    {"veicProd",
     montarVeiculo,
     {QStringLiteral("</indTot><veicProd><tpOp>1</tpOp><chassi>9BWZZZ377VT004251</chassi><cCor>01</cCor>"
                     "<xCor>BRANCO</xCor><pot>110</pot><cilin>1598</cilin><pesoL>1050</pesoL><pesoB>1200</pesoB>"
                     "<nSerie>123456789</nSerie><tpComb>16</tpComb><nMotor>MOT123456</nMotor><CMT>1500.0000</CMT>"
                     "<dist>2540</dist><anoMod>2027</anoMod><anoFab>2026</anoFab><tpPint>S</tpPint>"
                     "<tpVeic>6</tpVeic><espVeic>1</espVeic><VIN>N</VIN><condVeic>1</condVeic><cMod>123456</cMod>"
                     "<cCorDENATRAN>11</cCorDENATRAN><lota>5</lota><tpRest>0</tpRest></veicProd></prod>")}},
    {"med",
     montarMedicamento,
     {QStringLiteral("</indTot><med><cProdANVISA>1234567890123</cProdANVISA><vPMC>25.90</vPMC></med></prod>")}},
    {"med_isento",
     montarMedicamentoIsento,
     {QStringLiteral("<med><cProdANVISA>ISENTO</cProdANVISA><xMotivoIsencao>RDC 238/2018</xMotivoIsencao>"
                     "<vPMC>0.00</vPMC></med>")}},
    {"arma",
     montarArma,
     {QStringLiteral("</indTot><arma><tpArma>0</tpArma><nSerie>SER123</nSerie><nCano>CANO456</nCano>"
                     "<descr>PISTOLA CALIBRE 380</descr></arma><arma><tpArma>1</tpArma><nSerie>SER789</nSerie>"
                     "<nCano>CANO000</nCano><descr>CARABINA</descr></arma></prod>")}},
    {"comb_encerrante_origComb",
     montarCombustivel,
     {QStringLiteral("</indTot><comb><cProdANP>320102001</cProdANP><descANP>GASOLINA C COMUM</descANP>"
                     "<CODIF>123456789</CODIF><qTemp>40.5000</qTemp><UFCons>SP</UFCons><CIDE>"
                     "<qBCProd>40.5000</qBCProd><vAliqProd>0.1000</vAliqProd><vCIDE>4.05</vCIDE></CIDE>"
                     "<encerrante><nBico>1</nBico><nBomba>2</nBomba><nTanque>3</nTanque><vEncIni>1000.500</vEncIni>"
                     "<vEncFin>1041.000</vEncFin></encerrante><pBio>12.0000</pBio><origComb><indImport>0</indImport>"
                     "<cUFOrig>35</cUFOrig><pOrig>60.0000</pOrig></origComb><origComb><indImport>1</indImport>"
                     "<cUFOrig>33</cUFOrig><pOrig>40.0000</pOrig></origComb></comb></prod>")},
     {QStringLiteral("ICMSComb"), QStringLiteral("pGLP")}},
    {"comb_GLP",
     montarGLP,
     {QStringLiteral("<comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>100.00</pGLP>"
                     "<pGNn>0.0000</pGNn><pGNi>0.0000</pGNi><vPart>5.25</vPart><UFCons>SP</UFCons></comb>")}},
    {"IPI_por_aliquota",
     montarIPIPorAliquota,
     {QStringLiteral("</ICMS><IPI><CNPJProd>33000167000101</CNPJProd><cSelo>SELO-01</cSelo><qSelo>12</qSelo>"
                     "<cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>100.00</vBC><pIPI>10.0000</pIPI><vIPI>10.00</vIPI>"
                     "</IPITrib></IPI><PIS>")},
     {QStringLiteral("clEnq"), QStringLiteral("<II>")}},
    {"IPI_por_unidade",
     montarIPIPorUnidade,
     {QStringLiteral("<IPI><cEnq>101</cEnq><IPITrib><CST>99</CST><qUnid>12.0000</qUnid><vUnid>0.5000</vUnid>"
                     "<vIPI>6.00</vIPI></IPITrib></IPI>")}},
    {"IPI_nao_tributado",
     montarIPINaoTributado,
     {QStringLiteral("<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>")}},
    {"ISSQN_e_ISSQNtot",
     montarServico,
     {QStringLiteral("<imposto><ISSQN><vBC>100.00</vBC><vAliq>5.0000</vAliq><vISSQN>5.00</vISSQN>"
                     "<cMunFG>3550308</cMunFG><cListServ>14.01</cListServ><vISSRet>1.00</vISSRet><indISS>1</indISS>"
                     "<cServico>1401</cServico><cMun>3550308</cMun><cPais>1058</cPais><indIncentivo>2</indIncentivo>"
                     "</ISSQN><PIS>"),
      QStringLiteral("</ICMSTot><ISSQNtot><vServ>100.00</vServ><vBC>100.00</vBC><vISS>5.00</vISS>"
                     "<dCompet>2026-03-15</dCompet><vISSRet>1.00</vISSRet><cRegTrib>6</cRegTrib></ISSQNtot></total>")},
     {QStringLiteral("<ICMS>"), QStringLiteral("<IPI>"), QStringLiteral("cSitTrib")}},
    {"retirada_entrega",
     montarLocais,
     {QStringLiteral("</dest><retirada><CNPJ>33000167000101</CNPJ><xNome>DEPOSITO CENTRAL</xNome>"
                     "<xLgr>RUA DO DEPOSITO</xLgr><nro>10</nro><xCpl>GALPAO 2</xCpl><xBairro>DISTRITO INDUSTRIAL</xBairro>"
                     "<cMun>3509502</cMun><xMun>CAMPINAS</xMun><UF>SP</UF><CEP>13050000</CEP><cPais>1058</cPais>"
                     "<xPais>BRASIL</xPais><fone>1932321000</fone><email>deposito@exemplo.com.br</email>"
                     "<IE>244061070118</IE></retirada><entrega><CPF>52998224725</CPF><xNome>JOHN SMITH</xNome>"
                     "<xLgr>5TH AVENUE</xLgr><nro>700</nro><xBairro>MANHATTAN</xBairro><cMun>9999999</cMun>"
                     "<xMun>EXTERIOR</xMun><UF>EX</UF><cPais>2496</cPais><xPais>ESTADOS UNIDOS</xPais></entrega><det ")}},
    {"transporte",
     montarTransporte,
     {QStringLiteral("</total><transp><modFrete>0</modFrete><transporta><CNPJ>33000167000101</CNPJ>"
                     "<xNome>TRANSPORTADORA RAPIDA LTDA</xNome><IE>633168420113</IE><xEnder>RUA DO PORTO, 50</xEnder>"
                     "<xMun>SANTOS</xMun><UF>SP</UF></transporta><retTransp><vServ>200.00</vServ><vBCRet>200.00</vBCRet>"
                     "<pICMSRet>12.00</pICMSRet><vICMSRet>24.00</vICMSRet><CFOP>5352</CFOP><cMunFG>3548500</cMunFG>"
                     "</retTransp><veicTransp><placa>ABC1D23</placa><UF>SP</UF><RNTC>12345678</RNTC></veicTransp>"
                     "<reboque><placa>DEF4G56</placa><UF>PR</UF><RNTC>87654321</RNTC></reboque><reboque>"
                     "<placa>GHI7890</placa></reboque><vol><qVol>2</qVol><esp>CAIXA</esp><marca>DEMO</marca>"
                     "<nVol>1-2</nVol><pesoL>10.500</pesoL><pesoB>11.250</pesoB><lacres><nLacre>L001</nLacre></lacres>"
                     "<lacres><nLacre>L002</nLacre></lacres></vol><vol><qVol>0</qVol></vol></transp><pag>")}},
    {"cobr_fat_dup",
     montarCobranca,
     {QStringLiteral("</transp><cobr><fat><nFat>001</nFat><vOrig>100.00</vOrig><vDesc>0.00</vDesc><vLiq>100.00</vLiq>"
                     "</fat><dup><nDup>001</nDup><dVenc>2026-04-15</dVenc><vDup>50.00</vDup></dup><dup><nDup>002</nDup>"
                     "<dVenc>2026-05-15</dVenc><vDup>50.00</vDup></dup></cobr><pag>")}},
    {"infIntermed",
     montarIntermediador,
     {QStringLiteral("<indIntermed>1</indIntermed>"),
      QStringLiteral("</pag><infIntermed><CNPJ>33000167000101</CNPJ><idCadIntTran>LOJA-DEMO</idCadIntTran>"
                     "</infIntermed><infRespTec>")}},
    {"infAdic_obsCont_obsFisco_procRef",
     montarInfAdic,
     {QStringLiteral("</pag><infAdic><infAdFisco>REGIME ESPECIAL 123/2026</infAdFisco>"
                     "<infCpl>Pedido do cliente 456</infCpl><obsCont xCampo=\"PEDIDO\"><xTexto>456</xTexto></obsCont>"
                     "<obsCont xCampo=\"VENDEDOR\"><xTexto>MARIA</xTexto></obsCont><obsFisco xCampo=\"TERMO\">"
                     "<xTexto>TA 12/2026</xTexto></obsFisco><procRef><nProc>PROC-2026-01</nProc><indProc>0</indProc>"
                     "<tpAto>08</tpAto></procRef><procRef><nProc>0001234-56.2026</nProc><indProc>1</indProc></procRef>"
                     "</infAdic><infRespTec>")}},
    {"exporta_compra",
     montarExportaCompra,
     {QStringLiteral("</pag><exporta><UFSaidaPais>SP</UFSaidaPais><xLocExporta>PORTO DE SANTOS</xLocExporta>"
                     "<xLocDespacho>ARMAZEM 5</xLocDespacho></exporta><compra><xNEmp>2026NE000123</xNEmp>"
                     "<xPed>PED-77</xPed><xCont>CT-2026/01</xCont></compra><infRespTec>")},
     {QStringLiteral("UFEmbarq")}},
    {"cana_forDia_deduc",
     montarCana,
     {QStringLiteral("</pag><cana><safra>2025/2026</safra><ref>03/2026</ref><forDia dia=\"5\">"
                     "<qtde>1000.5000000000</qtde></forDia><forDia dia=\"6\"><qtde>1000.2500000000</qtde></forDia>"
                     "<qTotMes>2000.7500000000</qTotMes><qTotAnt>500.0000000000</qTotAnt>"
                     "<qTotGer>2500.7500000000</qTotGer><deduc><xDed>TAXA DE TRANSPORTE</xDed><vDed>10.00</vDed>"
                     "</deduc><vFor>300.00</vFor><vTotDed>10.00</vTotDed><vLiqFor>290.00</vLiqFor></cana><infRespTec>")}},
    {"gCompraGov_gTribCompraGov",
     montarCompraGovernamental,
     {QStringLiteral("<gCompraGov><tpEnteGov>4</tpEnteGov><pRedutor>10.0000</pRedutor><tpOperGov>1</tpOperGov>"
                     "</gCompraGov></ide>"),
      QStringLiteral("<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><gIBSCBS><vBC>100.00</vBC><gIBSUF>"
                     "<pIBSUF>0.1000</pIBSUF><gRed><pRedAliq>0.0000</pRedAliq><pAliqEfet>0.0000</pAliqEfet></gRed>"
                     "<vIBSUF>0.09</vIBSUF></gIBSUF><gIBSMun><pIBSMun>0.0000</pIBSMun><gRed><pRedAliq>0.0000</pRedAliq>"
                     "<pAliqEfet>0.0000</pAliqEfet></gRed><vIBSMun>0.00</vIBSMun></gIBSMun><vIBS>0.09</vIBS><gCBS>"
                     "<pCBS>0.9000</pCBS><gRed><pRedAliq>0.0000</pRedAliq><pAliqEfet>0.0000</pAliqEfet></gRed>"
                     "<vCBS>0.81</vCBS></gCBS><gTribCompraGov><pAliqIBSUF>0.0900</pAliqIBSUF>"
                     "<vTribIBSUF>0.09</vTribIBSUF><pAliqIBSMun>0.0000</pAliqIBSMun><vTribIBSMun>0.00</vTribIBSMun>"
                     "<pAliqCBS>0.8100</pAliqCBS><vTribCBS>0.81</vTribCBS></gTribCompraGov></gIBSCBS></IBSCBS>")},
     {},
     true},
    {"gIBSCBSMono",
     montarMonofasico,
     {QStringLiteral("<IBSCBS><CST>620</CST><cClassTrib>620001</cClassTrib><gIBSCBSMono><gMonoPadrao>"
                     "<qBCMono>40.5000</qBCMono><adRemIBS>0.1000</adRemIBS><adRemCBS>0.9000</adRemCBS>"
                     "<vIBSMono>4.05</vIBSMono><vCBSMono>36.45</vCBSMono></gMonoPadrao><gMonoReten>"
                     "<qBCMonoReten>10.0000</qBCMonoReten><adRemIBSReten>0.1000</adRemIBSReten>"
                     "<vIBSMonoReten>1.00</vIBSMonoReten><adRemCBSReten>0.9000</adRemCBSReten>"
                     "<vCBSMonoReten>9.00</vCBSMonoReten></gMonoReten><gMonoRet><qBCMonoRet>5.0000</qBCMonoRet>"
                     "<adRemIBSRet>0.1000</adRemIBSRet><vIBSMonoRet>0.50</vIBSMonoRet><adRemCBSRet>0.9000</adRemCBSRet>"
                     "<vCBSMonoRet>4.50</vCBSMonoRet></gMonoRet><gMonoDif><pDifIBS>10.0000</pDifIBS>"
                     "<vIBSMonoDif>0.41</vIBSMonoDif><pDifCBS>10.0000</pDifCBS><vCBSMonoDif>3.65</vCBSMonoDif>"
                     "</gMonoDif><vTotIBSMonoItem>4.64</vTotIBSMonoItem><vTotCBSMonoItem>41.80</vTotCBSMonoItem>"
                     "</gIBSCBSMono></IBSCBS></imposto>"),
      QStringLiteral("<IBSCBSTot><vBCIBSCBS>0.00</vBCIBSCBS><gMono><vIBSMono>4.05</vIBSMono><vCBSMono>36.45</vCBSMono>"
                     "<vIBSMonoReten>1.00</vIBSMonoReten><vCBSMonoReten>9.00</vCBSMonoReten>"
                     "<vIBSMonoRet>0.50</vIBSMonoRet><vCBSMonoRet>4.50</vCBSMonoRet></gMono></IBSCBSTot>")},
     {},
     true},
};

// GoogleTest finds this overload through the type's namespace and prints the row's name in
// messages; without it, it would dump the bytes of the struct.
void PrintTo(const Documento &d, std::ostream *os) { *os << d.nome; }

// An empty fixture that just carries the row as the test parameter; each test builds its own note,
// so no state passes from one row to the next.
class EscritorGrupos : public ::testing::TestWithParam<Documento> {};

TEST_P(EscritorGrupos, TextoSchemaEReleitura)
{
    const Documento &c = GetParam();
    TNFe n;
    notaNFe(n);
    // The builder runs on top of the plain note, so a difference in the result comes from the
    // group under test.
    c.montar(n);
    // The writer gets the address of the note, so the note must outlive it, and changes made to
    // the note before the next generation are seen by the writer.
    TNFeXmlWriter w(&n);
    const QString xml = gerarAssinado(n, w);
    conferirTrechos(xml, c.trechos, c.ausentes);
    // The joined alerts are compared with an empty string instead of checking the list for
    // emptiness, so a failure prints the alerts themselves.
    EXPECT_EQ(w.ListaDeAlertas.join(QLatin1Char('\n')).toStdString(), std::string());
    const xml::SchemaResult r = xml::validateXmlSchema(xml, schemaNFe(c.reforma));
    EXPECT_TRUE(r.valid) << r.message().toStdString();
    // The order goes from text to meaning: exact pieces, alerts, schema, then the signature, and
    // last the round trip, which reads the XML back and compares it. All are EXPECT checks, so one
    // failure doesn't hide the others.
    EXPECT_TRUE(xml::verifyXml(xml));
    conferirIdaEVolta(xml);
}

// Makes one test per row and names it after the row, for example
// Grupos/EscritorGrupos.TextoSchemaEReleitura/rastro, so a single group can be run with a filter.
INSTANTIATE_TEST_SUITE_P(Grupos, EscritorGrupos, ::testing::ValuesIn(kDocumentos),
                         [](const ::testing::TestParamInfo<Documento> &i) { return std::string(i.param.nome); });

// The plain note itself is clean: what the cases above find is theirs.
TEST(EscritorGruposBase, NotaSemGruposNaoTemAlertasEValida)
{
    TNFe n;
    notaNFe(n);
    TNFeXmlWriter w(&n);
    const QString xml = gerarAssinado(n, w);
    EXPECT_TRUE(w.ListaDeAlertas.isEmpty()) << w.ListaDeAlertas.join(QLatin1Char('\n')).toStdString();
    const xml::SchemaResult r = xml::validateXmlSchema(xml, schemaNFe(false));
    EXPECT_TRUE(r.valid) << r.message().toStdString();
    // "<ISSQN" has no closing bracket on purpose, so that it also matches "<ISSQNtot>". The other
    // entries are whole tags; a group added to the tables above should be added here too.
    for (const char *g : {"<DI>", "<detExport>", "<rastro>", "<veicProd>", "<med>", "<arma>", "<comb>", "<IPI>", "<II>",
                          "<ISSQN", "<retirada>", "<entrega>", "<transporta>", "<retTransp>", "<veicTransp>", "<vol>",
                          "<cobr>", "<infIntermed>", "<infAdic>", "<exporta>", "<compra>", "<cana>", "<gCompraGov>",
                          "<IBSCBS>"})
        EXPECT_FALSE(xml.contains(QLatin1String(g))) << g;
}

// The same documents in layout 3.10, where their groups existed then, are
// valid for the schema of that layout (4.00-only data left out).
TEST(EscritorGruposLeiaute310, DocumentosValidamNoSchemaDoLeiaute)
{
    const QString schema310 = pdv::test::schemasDir() + QStringLiteral("/PL_009_V4/nfe_v3.10.xsd");
    // Rows are chosen by name. A name that matches no row is passed over without a failure, so
    // this list must follow any renaming in kDocumentos. Some of the chosen groups, such as rastro
    // and infIntermed, are valid here because the writer leaves them out in this layout.
    const std::vector<std::string> nomes = {"detExport", "rastro", "veicProd", "arma", "comb_GLP", "IPI_por_aliquota",
                                            "IPI_por_unidade", "IPI_nao_tributado", "ISSQN_e_ISSQNtot",
                                            "cobr_fat_dup", "infIntermed", "exporta_compra", "cana_forDia_deduc"};
    for (const Documento &c : kDocumentos) {
        if (std::find(nomes.begin(), nomes.end(), std::string(c.nome)) == nomes.end())
            continue;
        TNFe n;
        notaNFe(n);
        c.montar(n);
        // The version is changed after the builder and before the writing, so the data are the
        // same as in 4.00. The row's expected pieces are not compared here, since they are written
        // for layout 4.00.
        n.infNFe.Versao = 3.10;
        TNFeXmlWriter w(&n);
        const QString xml = gerarAssinado(n, w);
        const xml::SchemaResult r = xml::validateXmlSchema(xml, schema310);
        // The rows share one test here, so the name in the message is what tells which document
        // failed.
        EXPECT_TRUE(r.valid) << c.nome << ": " << r.message().toStdString();
        EXPECT_FALSE(xml.contains(QLatin1String("<infRespTec>"))) << c.nome;
    }
}

// Every document-level group and the item groups that go together, in one
// NF-e: the order between groups, against the reviewed text.
void montarCompleta(TNFe &n)
{
    // The import comes first because the next line reaches into its first DI and second addition
    // by index. The other builders add to different parts of the note, and the CFOP of the import
    // stays.
    montarImportacao(n);
    n.Det[0].Prod.DI[0].adi[1].nDraw.clear(); // drawback numbers follow the calendar
    montarIPIPorAliquota(n);
    montarRastro(n);
    montarMedicamento(n);
    // Groups of the item that have no row of their own in kDocumentos are added here, so their
    // place in the order is checked by the golden text.
    prod(n).NVE.New().NVE = QStringLiteral("AA0001");
    n.Det[0].infAdProd = QStringLiteral("LOTE IMPORTADO");
    n.Det[0].obsCont.xCampo = QStringLiteral("LOTE");
    n.Det[0].obsCont.xTexto = QStringLiteral("L2026A");
    montarLocais(n);
    montarTransporte(n);
    montarCobranca(n);
    montarIntermediador(n);
    montarInfAdic(n);
    montarExportaCompra(n);
    montarCana(n);
}

TEST(EscritorGruposCompleta, TextoIgualAoRevisadoValidaERelido)
{
    TNFe n;
    notaNFe(n);
    montarCompleta(n);
    TNFeXmlWriter w(&n);
    // Fixed signature values keep the reviewed text stable.
    n.signature.DigestValue = QStringLiteral("ZGlnZXN0ZGlnZXN0ZGlnZXN0ZGk=");
    n.signature.SignatureValue = QStringLiteral("c2lnbmF0dXJl");
    n.signature.X509Certificate = QStringLiteral("Y2VydGlmaWNhZG8=");
    // GerarXml writes the signature values set above instead of signing, which is why this text
    // can be compared with a stored file. A real signature would change it with the certificate in
    // use.
    w.GerarXml();
    conferirGolden(QStringLiteral("nfe_grupos_completa.xml"), w.XmlTexto());
    EXPECT_TRUE(w.ListaDeAlertas.isEmpty()) << w.ListaDeAlertas.join(QLatin1Char('\n')).toStdString();

    // The same note and writer are now signed for real, because schema tools and the round trip
    // need a complete signed document. This comes after the golden comparison, when the fixed
    // values have done their work.
    const QString xml = gerarAssinado(n, w);
    conferirComFerramentas(QStringLiteral("nfe_grupos_completa"), xml, false);
    conferirIdaEVolta(xml);
}

// ------------------------------------------------------------------------
// Variations of the groups: what is left out, what is forced, the alerts.

QString alerta(const char *texto) { return kPrefixo + QString::fromUtf8(texto); }

// One variation of a group. Unlike Documento, a row also states the alerts it must cause, and it
// may change the writer's options.
struct Regra {
    const char *nome;
    void (*montar)(TNFe &);
    std::vector<QString> trechos;
    std::vector<QString> ausentes;
    // The complete list in the order the writer adds them: an alert too many, one missing or two
    // swapped fails the test. An empty list means that none may appear.
    QStringList alertas;
    // Optional. It runs after the writer is made and before the XML is generated; null leaves the
    // options at their defaults.
    void (*opcoes)(TNFeXmlWriter &) = nullptr;
};

void PrintTo(const Regra &r, std::ostream *os) { *os << r.nome; }

// Each row changes the plain note in one respect and states the text, the absences and the alerts
// that follow. Together the rows show that invalid content is reported and still written, while
// groups without their key field are dropped, mostly without an alert.
const Regra kRegras[] = {
    {"DI_com_UF_invalidas",
     [](TNFe &n) {
         // XX and ZZ are no states of Brazil: both are written as given and each draws its own
         // alert. Transport is by road, so no vAFRMM is expected, and without additions the DI
         // closes right after cExportador.
         TDICollectionItem &a = prod(n).DI.New();
         a.nDi = QStringLiteral("1");
         a.dDi = Data(2026, 3, 1);
         a.xLocDesemb = QStringLiteral("PORTO");
         a.UFDesemb = QStringLiteral("XX");
         a.dDesemb = Data(2026, 3, 1);
         a.tpViaTransp = TnfeTipoViaTransp::tvRodoviaria;
         a.tpIntermedio = TnfeTipoIntermedio::tiContaOrdem;
         a.CNPJ = QStringLiteral("33000167000101");
         a.UFTerceiro = QStringLiteral("ZZ");
         a.cExportador = QStringLiteral("E");
     },
     {QStringLiteral("<UFDesemb>XX</UFDesemb><dDesemb>2026-03-01</dDesemb><tpViaTransp>7</tpViaTransp>"
                     "<tpIntermedio>2</tpIntermedio><CNPJ>33000167000101</CNPJ><UFTerceiro>ZZ</UFTerceiro>"
                     "<cExportador>E</cExportador></DI>")},
     {},
     {alerta("I22/UFDesemb(Sigla da UF onde ocorreu o Desembaraço Aduaneiro) - Conteúdo inválido."),
      alerta("I23e/UFTerceiro(Sigla da UF) - Conteúdo inválido.")}},
    {"detExport_so_com_chave",
     [](TNFe &n) { prod(n).detExport.New().chNFe = chaveValida(); },
     {QStringLiteral("<detExport><exportInd><nRE></nRE><chNFe>") + chaveValida()
      + QStringLiteral("</chNFe><qExport>0.0000</qExport></exportInd></detExport>")},
     {QStringLiteral("<nDraw>")},
     {alerta("I53/nRE(Número do Registro de Exportação) - Nenhum valor informado.")}},
    {"detExport_so_drawback_sem_exportInd",
     [](TNFe &n) { prod(n).detExport.New().nDraw = QStringLiteral("12345678901"); },
     {QStringLiteral("<detExport><nDraw>12345678901</nDraw></detExport>")},
     {QStringLiteral("exportInd")},
     {alerta("I51/nDraw(Número do Drawback) - Conteúdo inválido.")}},
    {"veicProd_sem_chassi_nao_sai",
     [](TNFe &n) {
         montarVeiculo(n);
         // Blanks count as empty, and the chassis decides about the whole group: the other fields
         // filled in by montarVeiculo are dropped with it, and no alert is given.
         prod(n).veicProd.chassi = QStringLiteral("   ");
     },
     {},
     {QStringLiteral("veicProd"), QStringLiteral("cilin")},
     {}},
    {"med_dois_no_4_00",
     [](TNFe &n) {
         // Layout 4.00 allows one med per item. The second is still written and the excess is
         // reported once.
         montarMedicamento(n);
         montarMedicamento(n);
     },
     {QStringLiteral("</med><med><cProdANVISA>")},
     {},
     {alerta("K01/med(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 1.")}},
    {"GLP_com_percentual_quebrado",
     [](TNFe &n) {
         montarGLP(n);
         // 85.5 + 14.5 = 100. A share that is not whole gets four decimals (85.5000), and a vPart
         // of zero is left out, unlike the zero of pGNi, which is written.
         prod(n).comb.pGLP = R("85.5");
         prod(n).comb.pGNn = R("14.5");
         prod(n).comb.vPart = R("0");
     },
     {QStringLiteral("<descANP>GLP</descANP><pGLP>85.5000</pGLP><pGNn>14.5000</pGNn><pGNi>0.0000</pGNi><UFCons>")},
     {QStringLiteral("vPart")},
     {}},
    {"comb_sem_UFCons_e_31_origens",
     [](TNFe &n) {
         montarCombustivel(n);
         TComb &c = prod(n).comb;
         // UFCons is mandatory: the tag is written empty and two alerts follow, one for the
         // missing value and one for the invalid content.
         c.UFcons.clear();
         // Assigning freshly made objects brings these groups back to their unset state, which is
         // what makes the writer leave them out.
         c.CIDE = TCIDE();
         c.encerrante = Tencerrante();
         c.pBio = R("0");
         c.origComb.Clear();
         // One more than the limit of 30. indImport is not set and is expected as 0, the first
         // entry's text standing for the rest.
         for (int i = 0; i < 31; ++i) {
             TorigCombCollectionItem &o = c.origComb.New();
             o.cUFOrig = 35;
             o.pOrig = R("1");
         }
     },
     {QStringLiteral("<qTemp>40.5000</qTemp><UFCons></UFCons><origComb><indImport>0</indImport><cUFOrig>35</cUFOrig>"
                     "<pOrig>1.0000</pOrig></origComb>")},
     {QStringLiteral("<CIDE>"), QStringLiteral("encerrante"), QStringLiteral("pBio"), QStringLiteral("ICMSComb"),
      QStringLiteral("ICMSCons")},
     {alerta("L120/UFCons(Sigla da UF de consumo) - Nenhum valor informado."),
      alerta("L120/UFcons(Sigla da UF de consumo) - Conteúdo inválido."),
      alerta("LA18/origComb() - Número de ocorrências maior que o máximo permitido - Máximo 30.")}},
    {"IPI_00_sem_valores_nao_sai",
     [](TNFe &n) { imposto(n).IPI.CNPJProd = QStringLiteral("33000167000101"); },
     {},
     {QStringLiteral("<IPI>")},
     {}},
    {"IPI_nao_tributado_sem_a_opcao",
     montarIPINaoTributado,
     {},
     {QStringLiteral("<IPI>")},
     {},
     [](TNFeXmlWriter &w) { w.Opcoes().GerarTagIPIparaNaoTributado = false; }},
    {"IPI_aliquota_e_unidade_juntas",
     [](TNFe &n) {
         montarIPIPorAliquota(n);
         // The item now has both a rate and a quantity. The quantity wins: qUnid and vUnid are
         // written, vBC and pIPI are not, vIPI keeps its 10.00 and an alert explains the conflict.
         imposto(n).IPI.qUnid = R("2");
         imposto(n).IPI.vUnid = R("1.25");
     },
     {QStringLiteral("<IPITrib><CST>50</CST><qUnid>2.0000</qUnid><vUnid>1.2500</vUnid><vIPI>10.00</vIPI></IPITrib>")},
     {QStringLiteral("<pIPI>")},
     {alerta("O07/IPITrib(IPI Tributável) - As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG "
             "<qUnid> e <vUnid>.")}},
    {"IPI_nunca_na_NFCe",
     [](TNFe &n) {
         montarIPIPorAliquota(n);
         // The model is changed to 65 after the IPI is filled in. The group then disappears
         // without an alert, even though its values are set.
         n.Ide.modelo = 65;
     },
     {},
     {QStringLiteral("<IPI>")},
     {}},
    {"II_de_importacao_com_zeros",
     [](TNFe &n) { prod(n).CFOP = QStringLiteral("3102"); },
     {QStringLiteral("<II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII><vIOF>0.00</vIOF></II>")},
     {},
     {}},
    {"ISSQN_lista_validada_pelo_codigo_sem_ponto",
     [](TNFe &n) {
         montarServico(n);
         // With ValidarListaServicos on, 14.1 fails twice, for its size and for its content, and
         // is still written as given. The next row runs the same option with 14.01 and expects no
         // alert.
         n.Det[0].Imposto.ISSQN.cListServ = QStringLiteral("14.1");
     },
     {QStringLiteral("<cListServ>14.1</cListServ>")},
     {},
     {alerta("U06/cListServ(Lista Prestação de Serviços) - Tamanho menor que o mínimo permitido [14.1]."),
      alerta("U06/cListServ(Lista Prestação de Serviços) - Conteúdo inválido.")},
     [](TNFeXmlWriter &w) { w.Opcoes().ValidarListaServicos = true; }},
    {"ISSQN_lista_valida",
     montarServico,
     {QStringLiteral("<cListServ>14.01</cListServ>")},
     {},
     {},
     [](TNFeXmlWriter &w) { w.Opcoes().ValidarListaServicos = true; }},
    {"ISSQNtot_so_servico",
     [](TNFe &n) {
         // One amount is enough to open ISSQNtot. The zero amounts and the regime are left out,
         // while the mandatory dCompet is written empty and reported.
         n.Total.ISSQNtot.vServ = R("10.00");
         n.Total.ISSQNtot.cRegTrib = TRegTribISSQN::RTISSNenhum;
     },
     {QStringLiteral("<ISSQNtot><vServ>10.00</vServ><dCompet></dCompet></ISSQNtot>")},
     {},
     {alerta("W22a/dCompet(Data da Prestação do Serviço) - Nenhum valor informado.")}},
    {"retirada_sem_rua_nao_sai_entrega_sem_documento",
     [](TNFe &n) {
         montarLocais(n);
         // A street made of blanks drops the pick-up place without an alert. The delivery place
         // has its street, so it stays, and without a document number it starts directly with
         // xNome, with no empty CPF or CNPJ tag.
         n.Retirada.xLgr = QStringLiteral("  ");
         n.Entrega.CNPJCPF.clear();
         n.Entrega.cPais = 2497; // wrong check digit
     },
     {QStringLiteral("</dest><entrega><xNome>JOHN SMITH</xNome><xLgr>5TH AVENUE</xLgr>")},
     {QStringLiteral("<retirada>")},
     {alerta("G11/cPais(Código do País) - Conteúdo inválido.")}},
    {"retirada_e_entrega_sem_pais_ficam_no_Brasil",
     [](TNFe &n) {
         montarLocais(n);
         // A country of zero means not informed and is taken as Brazil: city and state are written
         // as given, cPais and xPais are left out, and nothing is replaced by the values for
         // places abroad.
         n.Retirada.cPais = 0;
         n.Retirada.xPais.clear();
         TEntrega &e = n.Entrega;
         e.CNPJCPF.clear();
         e.cMun = 3304557;
         e.xMun = QStringLiteral("RIO DE JANEIRO");
         e.UF = QStringLiteral("RJ");
         e.cPais = 0;
         e.xPais.clear();
     },
     {QStringLiteral("<xBairro>DISTRITO INDUSTRIAL</xBairro><cMun>3509502</cMun><xMun>CAMPINAS</xMun><UF>SP</UF>"
                     "<CEP>13050000</CEP><fone>"),
      QStringLiteral("<xBairro>MANHATTAN</xBairro><cMun>3304557</cMun><xMun>RIO DE JANEIRO</xMun><UF>RJ</UF></entrega>")},
     {QStringLiteral("EXTERIOR"), QStringLiteral("9999999")},
     {}},
    {"transportador_so_com_UF",
     [](TNFe &n) { n.Transp.Transporta.UF = QStringLiteral("SP"); },
     {QStringLiteral("<transporta><UF>SP</UF></transporta>")},
     {},
     {}},
    {"transportador_isento",
     [](TNFe &n) {
         // ISENTO is accepted as a state registration even with ValidarInscricoes on and no UF to
         // check it against, so no alert is expected.
         n.Transp.Transporta.xNome = QStringLiteral("JOSE");
         n.Transp.Transporta.IE = QStringLiteral("ISENTO");
     },
     {QStringLiteral("<transporta><xNome>JOSE</xNome><IE>ISENTO</IE></transporta>")},
     {},
     {},
     [](TNFeXmlWriter &w) { w.Opcoes().ValidarInscricoes = true; }},
    {"transportador_com_IE_e_placas_invalidas",
     [](TNFe &n) {
         // The registration "1." loses its dot and fails validation for SP. The unknown states of
         // vehicle and trailer are reported after it, in the order in which the tags are written.
         n.Transp.Transporta.xNome = QStringLiteral("JOSE");
         n.Transp.Transporta.IE = QStringLiteral("1.");
         n.Transp.Transporta.UF = QStringLiteral("SP");
         n.Transp.veicTransp.placa = QStringLiteral("ABC1234");
         n.Transp.veicTransp.UF = QStringLiteral("XX");
         TReboqueCollectionItem &r = n.Transp.Reboque.New();
         r.placa = QStringLiteral("DEF5678");
         r.UF = QStringLiteral("YY");
     },
     {QStringLiteral("<transporta><xNome>JOSE</xNome><IE>1</IE><UF>SP</UF></transporta><veicTransp><placa>ABC1234</placa>"
                     "<UF>XX</UF></veicTransp><reboque><placa>DEF5678</placa><UF>YY</UF></reboque>")},
     {},
     // (a one-character text draws no size alert of its own)
     {alerta("X07/IE(Inscrição Estadual) - Conteúdo inválido."), alerta("X20/UF(Sigla da UF) - Conteúdo inválido."),
      alerta("X24/UF(Sigla da UF) - Conteúdo inválido.")},
     [](TNFeXmlWriter &w) { w.Opcoes().ValidarInscricoes = true; }},
    {"retencao_so_com_municipio",
     [](TNFe &n) { n.Transp.retTransp.cMunFG = 3548500; },
     {QStringLiteral("<retTransp><vServ>0.00</vServ><vBCRet>0.00</vBCRet><pICMSRet>0.00</pICMSRet>"
                     "<vICMSRet>0.00</vICMSRet><CFOP></CFOP><cMunFG>3548500</cMunFG></retTransp>")},
     {},
     {alerta("X16/CFOP(CFOP) - Conteúdo inválido."), alerta("X16/CFOP(CFOP) - Nenhum valor informado.")}},
    {"vagao_e_balsa_juntos",
     [](TNFe &n) {
         // Trailer, wagon and ferry are written side by side when all are given, in this fixed
         // order and before the volumes; the row expects no alert for the combination.
         n.Transp.Reboque.New().placa = QStringLiteral("ABC1234");
         n.Transp.vagao = QStringLiteral("VG-01");
         n.Transp.balsa = QStringLiteral("BS-02");
         n.Transp.Vol.New().qVol = 1;
     },
     {QStringLiteral("</reboque><vagao>VG-01</vagao><balsa>BS-02</balsa><vol><qVol>1</qVol></vol></transp>")},
     {},
     {}},
    {"cobranca_so_duplicatas",
     [](TNFe &n) {
         // The invoice has no field set, so fat is left out altogether and cobr opens directly
         // with the instalment.
         TDupCollectionItem &d = n.Cobr.Dup.New();
         d.nDup = QStringLiteral("001");
         d.dVenc = Data(2026, 4, 15);
         d.vDup = R("100.00");
     },
     {QStringLiteral("<cobr><dup><nDup>001</nDup><dVenc>2026-04-15</dVenc><vDup>100.00</vDup></dup></cobr>")},
     {QStringLiteral("<fat>")},
     {}},
    {"fatura_so_liquido",
     [](TNFe &n) { n.Cobr.Fat.vLiq = R("10.00"); },
     {QStringLiteral("<cobr><fat><vOrig>0.00</vOrig><vDesc>0.00</vDesc><vLiq>10.00</vLiq></fat></cobr>")},
     {QStringLiteral("<nFat>")}, // optional and never empty
     {alerta("Y03/nFat(Número da fatura) - Nenhum valor informado.")}},
    {"fatura_sem_campos_obrigatorios",
     [](TNFe &n) { n.Cobr.Fat.vLiq = R("10.00"); },
     {QStringLiteral("<cobr><fat><vLiq>10.00</vLiq></fat></cobr>")},
     {},
     {},
     [](TNFeXmlWriter &w) { w.Opcoes().CamposFatObrigatorios = false; }},
    {"cento_e_vinte_e_uma_duplicatas",
     [](TNFe &n) {
         // Counting from 1 makes the last instalment number 121, one above the limit of 120. The
         // expected piece is that last entry, which proves that nothing is cut off at the limit.
         for (int i = 1; i <= 121; ++i) {
             TDupCollectionItem &d = n.Cobr.Dup.New();
             d.nDup = QString::number(i).rightJustified(3, QLatin1Char('0'));
             d.dVenc = Data(2026, 4, 15);
             d.vDup = R("1.00");
         }
     },
     {QStringLiteral("<dup><nDup>121</nDup><dVenc>2026-04-15</dVenc><vDup>1.00</vDup></dup></cobr>")},
     {},
     {alerta("Y07/dup(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 120.")}},
    {"intermediador_sem_identificacao",
     [](TNFe &n) { n.infIntermed.CNPJ = QStringLiteral("33000167000101"); },
     {QStringLiteral("<infIntermed><CNPJ>33000167000101</CNPJ><idCadIntTran></idCadIntTran></infIntermed>")},
     {},
     {alerta("YB03/idCadIntTran(Nome do usuário ou identificação do perfil do vendedor no site do intermediador) - "
             "Nenhum valor informado.")}},
    {"infAdic_so_com_brancos_nao_sai",
     [](TNFe &n) { n.InfAdic.infCpl = QStringLiteral("   "); },
     {},
     {QStringLiteral("<infAdic>")},
     {}},
    {"onze_obsFisco",
     [](TNFe &n) {
         // Counting from 0 gives the names C0 to C10, eleven entries against a limit of ten. The
         // two expected pieces hold the first and the last, so the list is neither shortened nor
         // reordered at its ends.
         for (int i = 0; i < 11; ++i) {
             TobsFiscoCollectionItem &o = n.InfAdic.obsFisco.New();
             o.xCampo = QStringLiteral("C%1").arg(i);
             o.xTexto = QStringLiteral("T");
         }
     },
     {QStringLiteral("<infAdic><obsFisco xCampo=\"C0\"><xTexto>T</xTexto></obsFisco>"),
      QStringLiteral("<obsFisco xCampo=\"C10\"><xTexto>T</xTexto></obsFisco></infAdic>")},
     {},
     {alerta("Z07/obsFisco(Observações de interesse do Fisco) - Número de ocorrências maior que o máximo permitido - "
             "Máximo 10.")}},
    {"exporta_sem_UF",
     [](TNFe &n) { n.exporta.xLocExporta = QStringLiteral("PORTO DE SANTOS"); },
     {QStringLiteral("<exporta><UFSaidaPais></UFSaidaPais><xLocExporta>PORTO DE SANTOS</xLocExporta></exporta>")},
     {},
     {alerta("ZA02/UFSaidaPais(Sigla da UF onde ocorrerá o embarque dos produtos) - Nenhum valor informado."),
      alerta("ZA02/UFSaidaPais(Sigla da UF onde ocorrerá o embarque dos produtos) - Conteúdo inválido.")}},
    {"cana_com_32_dias",
     [](TNFe &n) {
         n.cana.safra = QStringLiteral("2026");
         // The limit is on the number of entries, not on the day itself: day 32 is written as it
         // stands and a single alert reports the excess over 31. The totals were not set and come
         // out as zeros with ten decimals.
         for (int i = 1; i <= 32; ++i) {
             TForDiaCollectionItem &f = n.cana.fordia.New();
             f.dia = i;
             f.qtde = R("1");
         }
     },
     {QStringLiteral("<forDia dia=\"32\"><qtde>1.0000000000</qtde></forDia><qTotMes>0.0000000000</qTotMes>")},
     {},
     {alerta("ZC04/forDia(Grupo de Fornecimento diário de cana) - Número de ocorrências maior que o máximo permitido - "
             "Máximo 31.")}},
    {"compra_governamental_sem_operacao",
     [](TNFe &n) {
         montarCompraGovernamental(n);
         // Without an operation type the purchase group doesn't count as filled, although the
         // entity and the reduction are set. The zero gRed groups and gTribCompraGov vanish with
         // it, and the plain IBS values remain.
         n.Ide.gCompraGov.tpOperGov = TtpOperGov::togNenhum;
     },
     {QStringLiteral("<gIBSUF><pIBSUF>0.1000</pIBSUF><vIBSUF>0.09</vIBSUF></gIBSUF>")},
     {QStringLiteral("gCompraGov"), QStringLiteral("<gRed>"), QStringLiteral("gTribCompraGov")},
     {}},
    {"monofasico_so_com_totais",
     [](TNFe &n) {
         TIBSCBS &ib = imposto(n).IBSCBS;
         ib.CST = TCSTIBSCBS::cst620;
         ib.cClassTrib = QStringLiteral("620001");
         ib.gIBSCBSMono.gMonoPadrao.qBCMono = 10; // a quantity alone is no standard group
         // A total alone opens gIBSCBSMono, and the other total follows as 0.00. In IBSCBSTot no
         // single-phase amount is set, so its gMono is left out.
         ib.gIBSCBSMono.vTotIBSMonoItem = 1;
     },
     {QStringLiteral("<gIBSCBSMono><vTotIBSMonoItem>1.00</vTotIBSMonoItem><vTotCBSMonoItem>0.00</vTotCBSMonoItem>"
                     "</gIBSCBSMono>"),
      QStringLiteral("<IBSCBSTot><vBCIBSCBS>0.00</vBCIBSCBS></IBSCBSTot>")},
     {QStringLiteral("gMonoPadrao")},
     {}},
    {"responsavel_tecnico_sem_CSRT",
     [](TNFe &) {},
     {QStringLiteral("<infRespTec><CNPJ>11222333000181</CNPJ><xContato>SUPORTE PDV</xContato>"
                     "<email>suporte@exemplo.com.br</email><fone>1130304040</fone></infRespTec>")},
     {QStringLiteral("CSRT")},
     {},
     [](TNFeXmlWriter &w) {
         // The identifier decides: with IdCSRT at 0 neither idCSRT nor hashCSRT is written, even
         // though a token is given. The rest of infRespTec stays.
         w.IdCSRT = 0;
         w.CSRT = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
     }},
};

class EscritorGruposRegras : public ::testing::TestWithParam<Regra> {};

// Compares text and alerts without signing or validating, because several rows hold empty or
// unknown content on purpose.
TEST_P(EscritorGruposRegras, TextoEAlertas)
{
    const Regra &r = GetParam();
    TNFe n;
    notaNFe(n);
    r.montar(n);
    TNFeXmlWriter w(&n);
    // The options must be changed before GerarXml, which produces the text and the alerts in one
    // go.
    if (r.opcoes)
        r.opcoes(w);
    w.GerarXml();
    conferirTrechos(w.XmlTexto(), r.trechos, r.ausentes);
    EXPECT_EQ(w.ListaDeAlertas.join(QLatin1Char('\n')).toStdString(), r.alertas.join(QLatin1Char('\n')).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Grupos, EscritorGruposRegras, ::testing::ValuesIn(kRegras),
                         [](const ::testing::TestParamInfo<Regra> &i) { return std::string(i.param.nome); });

TEST(EscritorGruposRegrasAvulsas, ListaAcimaDoLimiteAlertaAntesDeEscrever)
{
    // The limit of seals on cane days comes before the entries; obsCont the same.
    TNFe n;
    notaNFe(n);
    // Eleven entries where ten are allowed. The test below wants all of them in the text and
    // exactly one alert, so the excess is reported once and not per entry.
    for (int i = 0; i < 11; ++i) {
        TobsContCollectionItem &o = n.InfAdic.obsCont.New();
        o.xCampo = QStringLiteral("C%1").arg(i);
        o.xTexto = QStringLiteral("T");
    }
    TNFeXmlWriter w(&n);
    w.GerarXml();
    // The blank after the name makes this count opening tags with their attribute; closing tags
    // don't match.
    EXPECT_EQ(w.XmlTexto().count(QLatin1String("<obsCont ")), 11);
    // ASSERT is needed here because the next line reads the first element, which must exist.
    ASSERT_EQ(w.ListaDeAlertas.size(), 1);
    EXPECT_TRUE(w.ListaDeAlertas[0].contains(QLatin1String("Z04/obsCont"))) << w.ListaDeAlertas[0].toStdString();
}

// Generates twice with one writer to show that the hash is bound to the access key and not just to
// the token: a different note number gives a different key, and the old hash may not come back.
TEST(EscritorGruposRegrasAvulsas, HashDoResponsavelTecnicoSegueAChave)
{
    TNFe n;
    notaNFe(n);
    TNFeXmlWriter w(&n);
    w.IdCSRT = 1;
    w.CSRT = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    w.GerarXml();
    const QString xml = w.XmlTexto();
    // Takes what follows the opening tag and then what precedes the closing one. If the tag is
    // missing, the result is empty and the length check below fails.
    const QString hash = xml.section(QLatin1String("<hashCSRT>"), 1).section(QLatin1String("</hashCSRT>"), 0, 0);
    // The identifier 1 is written with two digits, 01, and the pair idCSRT and hashCSRT closes the
    // group after the phone.
    EXPECT_TRUE(xml.contains(QLatin1String("<fone>1130304040</fone><idCSRT>01</idCSRT><hashCSRT>")));
    EXPECT_EQ(hash.size(), 28);
    EXPECT_EQ(hash, CalcularHashCSRT(w.CSRT, w.ChaveNFe()));
    // The note number is part of the access key, so changing it and generating again must change
    // the hash. The writer reads the note anew, through the pointer it was given.
    n.Ide.nNF = 124;
    w.GerarXml();
    EXPECT_FALSE(w.XmlTexto().contains(hash));
}

// cPais is optional in retirada and entrega: a document received without
// it reads back to the same places, not to addresses abroad.
TEST(EscritorGruposRegrasAvulsas, LocalSemPaisRelidoContinuaOMesmo)
{
    TNFe n;
    notaNFe(n);
    montarLocais(n);
    TNFeXmlWriter w(&n);
    const QString xml = gerarAssinado(n, w);
    const QString comPais = QStringLiteral("<CEP>13050000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais>");
    // Makes sure the text to be removed is really there. Otherwise the replacement would do
    // nothing and the test would pass on the unchanged document.
    ASSERT_TRUE(xml.contains(comPais));
    QString semPais = xml;
    semPais.replace(comPais, QStringLiteral("<CEP>13050000</CEP>"));
    // Only the schema is checked on the edited text, and not the signature: removing the country
    // changes signed content, so its digest no longer matches.
    EXPECT_TRUE(xml::validateXml(semPais, schemaNFe(false)));
    conferirIdaEVolta(semPais);
}

// ------------------------------------------------------------------------
// Older layouts: the version gates of the groups.

struct Leiaute {
    const char *nome;
    // Set on the note after the builder has run. The builders fill in data for layout 4.00 too, so
    // a row shows what an older layout drops, renames or writes with other decimals.
    double versao;
    void (*montar)(TNFe &);
    std::vector<QString> trechos;
    std::vector<QString> ausentes;
};

void PrintTo(const Leiaute &l, std::ostream *os) { *os << l.nome; }

// Rows for layouts from 3.10 down to 1.10. Most reuse a builder from above and state in the absent
// list what that version doesn't have, so a changed builder may need changes here too.
const Leiaute kLeiautes[] = {
    {"v3_10_IPI_com_classe_e_sem_intermediador",
     3.10,
     [](TNFe &n) {
         // Three groups at once: the IPI gets clEnq as its first field, while the intermediary and
         // the lots are filled in and must not be written. No pag is expected either for this
         // model in 3.10.
         montarIPIPorAliquota(n);
         imposto(n).IPI.clEnq = QStringLiteral("ABC");
         montarIntermediador(n);
         montarRastro(n);
     },
     {QStringLiteral("<IPI><clEnq>ABC</clEnq><CNPJProd>33000167000101</CNPJProd>"),
      QStringLiteral("<pIPI>10.0000</pIPI>")},
     {QStringLiteral("infIntermed"), QStringLiteral("infRespTec"), QStringLiteral("<rastro>"),
      QStringLiteral("<pag>"), QStringLiteral("indIntermed")}},
    {"v3_10_medicamento_por_lote",
     3.10,
     [](TNFe &n) {
         // In 3.10 a medicine is described by lot, with dates and quantity, and may repeat within
         // an item. The ANVISA code is set and must be left out, the reverse of the 4.00 rows.
         for (int i = 0; i < 2; ++i) {
             TMedCollectionItem &m = prod(n).med.New();
             m.cProdANVISA = QStringLiteral("1234567890123");
             m.nLote = QStringLiteral("L1");
             m.qLote = R("2");
             m.dFab = Data(2026, 1, 1);
             m.dVal = Data(2027, 1, 1);
             m.vPMC = R("9.99");
         }
     },
     {QStringLiteral("<med><nLote>L1</nLote><qLote>2.000</qLote><dFab>2026-01-01</dFab><dVal>2027-01-01</dVal>"
                     "<vPMC>9.99</vPMC></med><med><nLote>L1</nLote><qLote>2.000</qLote><dFab>2026-01-01</dFab>"
                     "<dVal>2027-01-01</dVal><vPMC>9.99</vPMC></med></prod>")},
     {QStringLiteral("cProdANVISA"), QStringLiteral("Máximo")}},
    {"v3_10_combustivel_com_mistura_de_gas",
     3.10,
     [](TNFe &n) {
         montarCombustivel(n);
         // The gas mixture takes the place right after cProdANP that descANP has in 4.00; the
         // description filled in by the builder is dropped.
         prod(n).comb.pMixGN = R("1.5");
     },
     {QStringLiteral("<comb><cProdANP>320102001</cProdANP><pMixGN>1.5000</pMixGN><CODIF>123456789</CODIF>"
                     "<qTemp>40.5000</qTemp><UFCons>SP</UFCons><CIDE>")},
     {QStringLiteral("descANP")}},
    {"v3_10_servico_com_deducoes",
     3.10,
     [](TNFe &n) {
         montarServico(n);
         // The deduction is written between cListServ and vISSRet. cSitTrib must be absent, as it
         // is in layout 4.00.
         imposto(n).ISSQN.vDeducao = R("2.00");
     },
     {QStringLiteral("<cListServ>14.01</cListServ><vDeducao>2.00</vDeducao><vISSRet>1.00</vISSRet>"),
      QStringLiteral("<vISS>5.00</vISS><dCompet>2026-03-15</dCompet>")},
     {QStringLiteral("cSitTrib")}},
    {"v3_10_cobranca_opcional",
     3.10,
     [](TNFe &n) {
         // Just the values that are set come out. The same invoice in 4.00 gets vOrig and vDesc as
         // 0.00, as the row fatura_so_liquido shows.
         n.Cobr.Fat.vLiq = R("10.00");
         n.Cobr.Dup.New().vDup = R("10.00");
     },
     {QStringLiteral("<cobr><fat><vLiq>10.00</vLiq></fat><dup><vDup>10.00</vDup></dup></cobr>")},
     {}},
    {"v3_10_exporta_novo",
     3.10,
     montarExportaCompra,
     {QStringLiteral("<exporta><UFSaidaPais>SP</UFSaidaPais>")},
     {QStringLiteral("UFEmbarq")}},
    {"v3_00_servico_sem_situacao_nem_deducoes",
     3.00,
     [](TNFe &n) {
         // In 3.00 the group ends at cListServ and the rate has two decimals, 5.00 where 3.10 and
         // later use four. cSitTrib is set so that its absence proves the version rule and not a
         // missing value.
         montarServico(n);
         imposto(n).ISSQN.cListServ = QStringLiteral("1401");
         imposto(n).ISSQN.cSitTrib = TnfeISSQNcSitTrib::ISSQNcSitTribNORMAL;
     },
     {QStringLiteral("<ISSQN><vBC>100.00</vBC><vAliq>5.00</vAliq><vISSQN>5.00</vISSQN><cMunFG>3550308</cMunFG>"
                     "<cListServ>1401</cListServ></ISSQN>")},
     {QStringLiteral("cSitTrib"), QStringLiteral("indISS"), QStringLiteral("dCompet")}},
    {"v2_00_servico_com_situacao",
     2.00,
     [](TNFe &n) {
         // The counterpart of the row before: in 2.00 the same field is written, here as R, right
         // after the service code.
         montarServico(n);
         imposto(n).ISSQN.cListServ = QStringLiteral("1401");
         imposto(n).ISSQN.cSitTrib = TnfeISSQNcSitTrib::ISSQNcSitTribRETIDA;
     },
     {QStringLiteral("<imposto><ISSQN><vBC>100.00</vBC><vAliq>5.00</vAliq><vISSQN>5.00</vISSQN>"
                     "<cMunFG>3550308</cMunFG><cListServ>1401</cListServ><cSitTrib>R</cSitTrib></ISSQN><PIS>")},
     {QStringLiteral("<IPI>")}},
    {"v2_00_DI_sem_via_nem_intermedio",
     2.00,
     montarImportacao,
     {QStringLiteral("<dDesemb>2026-03-05</dDesemb><cExportador>EXP001</cExportador><adi>")},
     {QStringLiteral("tpViaTransp"), QStringLiteral("vAFRMM"), QStringLiteral("UFTerceiro"),
      QStringLiteral("tpIntermedio")}},
    {"v2_00_exporta_antigo_e_unitario_com_10_casas",
     2.00,
     montarExportaCompra,
     {QStringLiteral("<exporta><UFEmbarq>RJ</UFEmbarq><xLocEmbarq></xLocEmbarq></exporta><compra>"),
      QStringLiteral("<vUnCom>100.0000000000</vUnCom>")},
     {QStringLiteral("UFSaidaPais"), QStringLiteral("xLocDespacho")}},
    {"v2_00_IPI_com_duas_casas",
     2.00,
     montarIPIPorAliquota,
     {QStringLiteral("<IPITrib><CST>50</CST><vBC>100.00</vBC><pIPI>10.00</pIPI><vIPI>10.00</vIPI></IPITrib>")},
     {}},
    {"v2_00_veiculo_com_cilindradas",
     2.00,
     montarVeiculo,
     {QStringLiteral("<cilin>1598</cilin>"), QStringLiteral("<CMT>1500.0000</CMT>"),
      QStringLiteral("<cCorDENATRAN>11</cCorDENATRAN><lota>5</lota><tpRest>0</tpRest></veicProd>")},
     {QStringLiteral("CM3"), QStringLiteral("CMKG")}},
    {"v1_10_veiculo_antigo",
     1.10,
     montarVeiculo,
     {QStringLiteral("<pot>110</pot><CM3>1598</CM3><pesoL>"), QStringLiteral("<CMKG>1500.0000</CMKG><dist>"),
      QStringLiteral("<cMod>123456</cMod></veicProd>"), QStringLiteral("<vUnCom>100.0000</vUnCom>")},
     {QStringLiteral("cilin"), QStringLiteral("<CMT>"), QStringLiteral("cCorDENATRAN"), QStringLiteral("lota"),
      QStringLiteral("tpRest"), QStringLiteral("indTot")}},
    {"v1_10_combustivel_com_ICMS_proprio",
     1.10,
     [](TNFe &n) {
         // Fills in ICMS groups that the later layouts don't write. Once one value is set, the
         // unset ones of the same group appear as 0.00. The UFCons of the comb group itself, SP,
         // must be gone, and RJ appears inside ICMSCons.
         montarCombustivel(n);
         TComb &c = prod(n).comb;
         c.ICMS.vBCICMS = R("40.00");
         c.ICMS.vICMS = R("7.20");
         c.ICMSCons.UFcons = QStringLiteral("RJ");
     },
     {QStringLiteral("<qTemp>40.5000</qTemp><CIDE><qBCProd>40.5000</qBCProd><vAliqProd>0.1000</vAliqProd>"
                     "<vCIDE>4.05</vCIDE></CIDE><ICMSComb><vBCICMS>40.00</vBCICMS><vICMS>7.20</vICMS>"
                     "<vBCICMSST>0.00</vBCICMSST><vICMSST>0.00</vICMSST></ICMSComb><ICMSCons>"
                     "<vBCICMSSTCons>0.00</vBCICMSSTCons><vICMSSTCons>0.00</vICMSSTCons><UFCons>RJ</UFCons>"
                     "</ICMSCons></comb>")},
     {QStringLiteral("ICMSInter"), QStringLiteral("encerrante"), QStringLiteral("origComb"),
      QStringLiteral("<UFCons>SP")}},
};

class EscritorGruposLeiautes : public ::testing::TestWithParam<Leiaute> {};

// Checks just the text: neither the alerts nor the schema are looked at for these rows.
TEST_P(EscritorGruposLeiautes, PortoesDeVersao)
{
    const Leiaute &l = GetParam();
    TNFe n;
    notaNFe(n);
    l.montar(n);
    // The version must be set before GerarXml, because it decides which tags, names and decimals
    // are used.
    n.infNFe.Versao = l.versao;
    TNFeXmlWriter w(&n);
    w.GerarXml();
    const QString xml = w.XmlTexto();
    conferirTrechos(xml, l.trechos, l.ausentes);
    // Proves that the version reached the document. Without it, a row whose pieces are the same in
    // two layouts could pass in the wrong one.
    EXPECT_TRUE(xml.contains(QStringLiteral("versao=\"") + FormatarVersaoNFe(l.versao) + QLatin1Char('"')));
}

INSTANTIATE_TEST_SUITE_P(Grupos, EscritorGruposLeiautes, ::testing::ValuesIn(kLeiautes),
                         [](const ::testing::TestParamInfo<Leiaute> &i) { return std::string(i.param.nome); });

} // namespace
