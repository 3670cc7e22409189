/*
 * Turns a recorded sale into a printed receipt, and the management text buffer into a report. For
 * a receipt, AbreVenda runs three queries for the sale code and copies their rows into in-memory
 * tables, MontaCupom builds a banded layout over those tables, DocumentoCupomNaoFiscal renders it,
 * and the two print methods choose model 3 or 4 and send the result to preview or printer. The
 * tables are members shared by successive calls, and the layouts point at them without owning
 * them. A layout must therefore be rendered before another sale is opened and while the module is
 * alive.
 */
#include "reports_messaging/dmRelatorios.h"

#include "core/data/ImpressaoGerencial.h"
#include "core/data/Impressora.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "platform/base/Format.h"

using namespace pdv::print;

namespace relatorios {

namespace {

// The part after the semicolon formats negative values, keeping the minus sign and the same two
// decimals. Values held with four decimals are rounded only here, when they are shown, not while
// they are being added up.
const QString kMoeda = QStringLiteral("#,0.00;-#,0.00");

Font Fonte(double pt, bool negrito = false) { return Font{kSansFont, pt, negrito}; }

// The rows of an open query as a pipeline: exact numbers as Currency, the
// rest as they are.
void CopiaLinhas(pdv::db::Query &q, TableDataSource &destino)
{
    // The column list comes from the open query, so the layouts can refer to columns by the names
    // and aliases of the select.
    QStringList colunas = q.fieldNames();
    destino.setColumns(colunas);
    // The same table object serves one sale after another; rows left from the previous one would
    // print together with the new ones.
    destino.clear();
    for (q.first(); !q.eof(); q.next()) {
        QVariantList linha;
        for (int i = 0; i < colunas.size(); ++i) {
            const pdv::db::Field f = q.field(i);
            const pdv::db::Value v = f.value();
            // NULL stays an invalid QVariant instead of becoming a zero, so a missing value can
            // still be told from a real 0. Moeda turns it into zero later, where a sum needs a
            // number.
            if (v.isNull())
                linha.append(QVariant());
            else if (v.type() == pdv::db::Value::Numeric)
                linha.append(QVariant::fromValue(v.asCurrency()));
            else
                linha.append(v.toVariant());
        }
        destino.addRow(linha);
    }
}

// Reads a table cell for arithmetic. A missing value, such as a NULL discount, counts as zero. A
// Currency is recognised before the double conversion, so the exact values stored by CopiaLinhas
// do not pass through binary floating point; other types do.
Currency Moeda(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return Currency();
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>();
    return Currency::fromDouble(v.toDouble());
}

ReportObject Texto(const QString &nome, double x, double y, double w, double h, const QString &texto, const Font &f,
                   Align a = Align::Left)
{
    return ReportObject::makeText(nome, x, y, w, h, texto, f, a);
}

ReportObject Campo(const QString &nome, double x, double y, double w, double h, const QString &campo, const Font &f,
                   Align a = Align::Left, const QString &mascara = QString())
{
    return ReportObject::makeField(nome, x, y, w, h, campo, f, a, mascara);
}

// Starts an inner report on the same 72-wide roll as the receipt, so its objects use the same
// horizontal scale. The data pointer is borrowed: the caller keeps the table alive until the
// report has been rendered.
std::shared_ptr<Report> SubRelatorio(const QString &nome, const DataSource *dados)
{
    auto r = std::make_shared<Report>();
    r->name = nome;
    r->page = PageSetup::rollOf(72);
    r->data = dados;
    return r;
}

} // namespace

// The tables exist, empty, from the start, so the code that dereferences them needs no null check
// even before the first sale. The SQL is set once here; later calls change only the codven
// parameter.
TdmRelatorios::TdmRelatorios()
    : ppDBVendas(std::make_shared<TableDataSource>()),
      ppDBItensVenda(std::make_shared<TableDataSource>()),
      ppDBFPaga(std::make_shared<TableDataSource>()),
      ppDBEmpCnf(std::make_shared<TableDataSource>())
{
    // Head, items and payments read through one transaction, so AbreVenda has a single transaction
    // to restart for the three of them.
    for (pdv::db::Query *q : {&IBSVenda, &IBSItensVenda, &IBSFPaga})
        q->setTransaction(&IBTROrcamento);
    LigaBanco();
    // Customer, salesperson and user are joined with LEFT JOIN, so a sale that lacks one of them
    // still returns its row, with those columns NULL. An inner join would leave the receipt
    // without its head.
    IBSVenda.setSQL(QStringLiteral(
        "select venda.COD_VEN CODIGO, venda.DATA_VEN DATA, venda.HORA, venda.COD_CLI, -1 STATUS, venda.COD_VEND, "
        "venda.TOTAL_VEN TOTAL, venda.COD_DAV, venda.COD_USU, venda.INF_COMPL_ORC, c.nome_cli, c.CNPJ_CLI, c.CPF_CLI, "
        "c.ENDRES_CLI, c.BAIRES_CLI, c.CIDRES_CLI, c.ESTRES_CLI, c.TELRES_CLI, c.INSC_ESTADUAL, c.CELULAR_CLI, "
        "c.CELULAR2_CLI, c.CEPRES_CLI, '' observacao, v.NOME_VEND, u.NOME_USU from Vendas venda "
        "LEFT JOIN VENDEDOR V ON venda.COD_VEND = v.COD_VEND LEFT JOIN CLIENTE C ON venda.COD_CLI = c.COD_CLI "
        "LEFT JOIN USUARIO U ON venda.COD_USU = u.COD_USU where venda.COD_VEN = :codven"));
    // A product without a unit must still print: the unit is joined
    // loosely, so the items always add up to what was sold.
    IBSItensVenda.setSQL(QStringLiteral(
        "select ivenda.ORDEM, p.COD_PRO, ivenda.QUANT, p.NOME_PRO, p.CODIGO_BARRA_PRO, ivenda.VALOR, ivenda.DESCONTO, "
        "'' Titulo, (ivenda.VALOR * ivenda.QUANT) as TotalBruto, u.APELIDO as UNIDADE, ivenda.INFORMACOES_PRODUTO "
        "from ITENS_VENDA ivenda join produto p on ivenda.COD_PRO = p.COD_PRO "
        "left join UNIDADE_MEDIDA u on p.CODIGO_UNIDADE_SAIDA = u.CODIGO "
        "where ivenda.CANCELADO = 0 and ivenda.COD_VEN = :codven order by ivenda.ORDEM"));
    // Payments of zero or less are left out, and so is a payment whose form has no row in
    // FORMAS_PAGAMENTO. The receipt's total is unaffected, because it is summed from the items and
    // not from these rows.
    IBSFPaga.setSQL(QStringLiteral(
        "select vfp.COD_FORMA, vfp.VALOR, fp.DESCRICAO from VENDAS_FORMAS_PAGAMENTO VFP inner join FORMAS_PAGAMENTO FP "
        "ON FP.CODIGO = VFP.COD_FORMA where COD_VENDA = :codven and vfp.VALOR > 0 order by fp.DESCRICAO"));
}

TdmRelatorios::~TdmRelatorios()
{
    // The global is cleared only while it still points at this object; if another module has taken
    // its place, that one stays reachable.
    if (dmRelatorios == this)
        dmRelatorios = nullptr;
}

// Empties the inherited text buffer that the management layouts print. The constructor does not do
// this; the factory in InstalaModuloRelatorios calls it right after construction.
void TdmRelatorios::DataModuleCreate() { slTextoGerencial.clear(); }

// The discount belongs to the whole line, not to one unit, so it is subtracted once: 3 units at
// 10,00 with a discount of 1,50 give 30,00 - 1,50 = 28,50.
Currency TdmRelatorios::CalcTotal(Currency cValor, Currency cQuant, Currency cDesconto)
{
    return cValor * cQuant - cDesconto;
}

// Spreads the line discount over the units: 10,00 with 1,50 off 3 units gives 10,00 - 0,50 = 9,50.
// The quotient is cut to four decimals, so unit value times quantity can miss the line total: 1,00
// off 3 units gives 9,6667, and three times that is 29,0001 instead of 29,00. That is why
// CalcTotal works from the original values and not from this result.
Currency TdmRelatorios::CalcVrUnit(Currency cValor, Currency cQuant, Currency cDesconto)
{
    // A line of quantity 0 never comes from a sale; its unit value is the price.
    if (cQuant.isZero())
        return cValor;
    // The division needs the zero test above it.
    return cValor - cDesconto / cQuant;
}

QString TdmRelatorios::QuantidadeModelo4(Currency cQuant)
{
    // Printing a weighed 0,350 kg as "0" would tell the customer he bought
    // nothing; whole quantities keep the short form.
    if (cQuant.raw() % Currency::Scale == 0)
        return FormatFloat(QStringLiteral("#,0;-#,0"), cQuant);
    // The optional decimals drop trailing zeros, so 0,350 prints as "0,35". At most three are
    // shown; a fourth decimal is rounded away.
    return FormatFloat(QStringLiteral("#,0.###;-#,0.###"), cQuant);
}

// Called by the constructor and again before each sale is opened, so a change of DM is noticed at
// the next receipt. Without a DM the objects are bound to no database.
void TdmRelatorios::LigaBanco()
{
    pdv::db::Database *banco = DM ? &DM->IBDatabase : nullptr;
    // One transaction's database stands for that of all five objects. This holds as long as they
    // are rebound together here; changing one of them elsewhere would go unnoticed by this test.
    if (IBTROrcamento.database() == banco)
        return;
    IBTROrcamento.setDatabase(banco);
    IBTrCliente.setDatabase(banco);
    for (pdv::db::Query *q : {&IBSVenda, &IBSItensVenda, &IBSFPaga})
        q->setDatabase(banco);
}

// Loads everything a receipt shows for one sale. A code that matches no sale is not an error here:
// the tables simply end up without rows, and MontaCupom copes with that. Database errors pass
// through to the caller.
void TdmRelatorios::AbreVenda(int iCodVenda)
{
    LigaBanco();
    // This comes before the queries are opened because all three read through this transaction.
    ReiniciaTransacao(IBTROrcamento);
    for (pdv::db::Query *q : {&IBSVenda, &IBSItensVenda, &IBSFPaga}) {
        // Closing first and opening after the parameter is set makes each query run again for the
        // new sale instead of keeping the previous result.
        q->close();
        q->paramByName(QStringLiteral("codven")).setInteger(iCodVenda);
        q->open();
    }
    CopiaLinhas(IBSVenda, *ppDBVendas);
    CopiaLinhas(IBSFPaga, *ppDBFPaga);

    // Items with their computed values.
    CopiaLinhas(IBSItensVenda, *ppDBItensVenda);
    // A copy of the names, because the table they come from is overwritten at the end of this
    // method.
    const QStringList colunas = ppDBItensVenda->columns();
    // Builds a second table with two more columns at the end. Its content is then assigned into
    // the existing object rather than swapping the pointer, so the address held by ppDBItensVenda
    // does not change.
    TableDataSource itens(QStringList(colunas) << QStringLiteral("CALC_TOTAL") << QStringLiteral("CALC_VRUNIT"));
    for (int r = 0; r < ppDBItensVenda->rowCount(); ++r) {
        QVariantList linha;
        // The original cells go first, in column order, and the two computed values follow as
        // CALC_TOTAL and CALC_VRUNIT. The order must match the column list given to itens, since
        // rows are filled by position.
        for (const QString &c : colunas)
            linha.append(ppDBItensVenda->value(r, c));
        const Currency valor = Moeda(ppDBItensVenda->value(r, QStringLiteral("VALOR")));
        const Currency quant = Moeda(ppDBItensVenda->value(r, QStringLiteral("QUANT")));
        const Currency desconto = Moeda(ppDBItensVenda->value(r, QStringLiteral("DESCONTO")));
        linha.append(QVariant::fromValue(CalcTotal(valor, quant, desconto)));
        linha.append(QVariant::fromValue(CalcVrUnit(valor, quant, desconto)));
        itens.addRow(linha);
    }
    *ppDBItensVenda = itens;
    // Unlike the other tables, this pointer itself is replaced. A layout must take its raw pointer
    // to the company data after this line, as MontaCupom does by calling AbreVenda first.
    ppDBEmpCnf = DadosEmpresaRelatorio();
}

// Builds the layout of one receipt without printing it. Only the value 4 selects the compact
// layout; any other number gives that of model 3. Both models share the tables, the total and the
// payments block, and differ in head, item band and sizes. In each band, x plus width has to stay
// within the roll's 72.
std::shared_ptr<Report> TdmRelatorios::MontaCupom(int iModelo, int iCodVenda)
{
    AbreVenda(iCodVenda);
    const bool m4 = iModelo == 4;
    // Read once, so the date and the time on the receipt belong to the same instant. The receipt
    // shows this moment and not the sale's DATA and HORA, so a reprint carries a new date.
    const QDateTime agora = DataHoraAtual();

    // Adds the lines with their four decimals; cancelled items were already excluded by the query.
    // Rounding happens once, on the sum: two lines of 0,251 at 4,00 are 1,0040 each and print as
    // 1,00, while their sum of 2,0080 prints as 2,01. The sale's stored TOTAL is not used.
    Currency total;
    for (int r = 0; r < ppDBItensVenda->rowCount(); ++r)
        total += Moeda(ppDBItensVenda->value(r, QStringLiteral("CALC_TOTAL")));
    // A sale that was not found, or one with a NULL COD_DAV, gives 0 here instead of reading a row
    // that does not exist.
    const int codDav = ppDBVendas->rowCount() > 0 ? ppDBVendas->value(0, QStringLiteral("COD_DAV")).toInt() : 0;

    auto rel = std::make_shared<Report>();
    rel->name = m4 ? QStringLiteral("ppRelCF4") : QStringLiteral("ppRelCF");
    rel->page = PageSetup::rollOf(72, 2);
    // The items drive the main report: the detail band is repeated for each of their rows.
    rel->data = ppDBItensVenda.get();

    // Company.
    auto empresa = SubRelatorio(QStringLiteral("srEmpresa"), ppDBEmpCnf.get());
    // Model 3 carries the address under the company name; model 4 keeps only name and telephone,
    // which brings the block from 27.0 down to 11.4.
    if (!m4) {
        Band &b = empresa->addBand(BandKind::Title, 27.0);
        b.add(Campo(QStringLiteral("dbFantasia"), 0, 0.5, 71.7, 5, QStringLiteral("FANTASIA_EMP"), Fonte(10, true), Align::Center));
        b.add(Campo(QStringLiteral("dbEndereco"), 0, 5.8, 71.7, 4, QStringLiteral("END_EMP"), Fonte(8), Align::Center));
        b.add(Campo(QStringLiteral("dbCidade"), 0, 9.8, 30.2, 4, QStringLiteral("CID_EMP"), Fonte(8), Align::Right));
        b.add(Texto(QStringLiteral("lblTraco"), 30.7, 9.8, 1.5, 4, QStringLiteral("-"), Fonte(8)));
        b.add(Campo(QStringLiteral("dbEstado"), 32.3, 9.8, 4.5, 4, QStringLiteral("EST_EMP"), Fonte(8)));
        b.add(Texto(QStringLiteral("lblCep"), 38.4, 9.8, 6.5, 4, QStringLiteral("CEP:"), Fonte(8)));
        b.add(Campo(QStringLiteral("dbCep"), 45.2, 9.8, 26.5, 4, QStringLiteral("CEP_EMP"), Fonte(8)));
        ReportObject cnpj = Campo(QStringLiteral("dbCnpj"), 8.5, 13.8, 60, 4, QStringLiteral("CNPJ_EMP"), Fonte(8));
        // The two registration fields are placed but do not print. The second one spans 17.8 to
        // 21.8 and the telephone starts at 19.5, so making it visible also means moving the
        // telephone and enlarging the band.
        cnpj.visible = false;
        b.add(cnpj);
        ReportObject ie = Campo(QStringLiteral("dbIE"), 8.5, 17.8, 60, 4, QStringLiteral("INSC_EMP"), Fonte(8));
        ie.visible = false;
        b.add(ie);
        b.add(Campo(QStringLiteral("dbTelefone"), 0, 19.5, 71.7, 6, QStringLiteral("TEL_EMP"), Fonte(12, true), Align::Center));
        b.add(ReportObject::makeLine(QStringLiteral("lnEmpresa"), 0, 26.5, 72, 0));
    } else {
        Band &b = empresa->addBand(BandKind::Title, 11.4);
        b.add(Campo(QStringLiteral("dbFantasia"), 0, 0.3, 71.7, 5, QStringLiteral("FANTASIA_EMP"), Fonte(10, true), Align::Center));
        b.add(Campo(QStringLiteral("dbTelefone"), 0, 5.0, 71.7, 6, QStringLiteral("TEL_EMP"), Fonte(12, true), Align::Center));
        b.add(ReportObject::makeLine(QStringLiteral("lnEmpresa"), 0, 11.0, 72, 0));
    }

    // Sale head.
    auto venda = SubRelatorio(QStringLiteral("srVenda"), ppDBVendas.get());
    const QString rotuloVenda = QStringLiteral("Venda: ") + QString::number(iCodVenda);
    if (!m4) {
        Band &b = venda->addBand(BandKind::Title, 46.3);
        b.add(Texto(QStringLiteral("lblData"), 8.0, 0.5, 27.0, 4.5, agora.toString(QStringLiteral("dd/MM/yyyy")), Fonte(10), Align::Right));
        b.add(Texto(QStringLiteral("lblHora"), 37.3, 0.5, 20.0, 4.5, agora.toString(QStringLiteral("hh:mm:ss")), Fonte(10)));
        b.add(Texto(QStringLiteral("ppLblCFCodVenda"), 0.8, 5.5, 35.2, 4.5, rotuloVenda, Fonte(10)));
        b.add(Texto(QStringLiteral("ppLblCFCodORC"), 36.8, 5.5, 34.4, 4.5, QStringLiteral("ORC.: ") + QString::number(codDav),
                    Fonte(10, true), Align::Right));
        b.add(Texto(QStringLiteral("lblComprovante"), 0.8, 10.5, 70.4, 5.5, QStringLiteral("Comprovante"), Fonte(12, true), Align::Center));
        b.add(Texto(QStringLiteral("lblCliente"), 0.8, 16.5, 14.0, 4.5, QStringLiteral("Cliente:"), Fonte(8, true)));
        b.add(Campo(QStringLiteral("dbCodCli"), 15.3, 16.5, 20.0, 4.5, QStringLiteral("COD_CLI"), Fonte(10)));
        b.add(Campo(QStringLiteral("dbNomeCli"), 0.8, 21.0, 70.4, 4.5, QStringLiteral("NOME_CLI"), Fonte(10)));
        b.add(Campo(QStringLiteral("dbTelCli"), 0.8, 25.5, 70.4, 4.5, QStringLiteral("TELRES_CLI"), Fonte(10)));
        b.add(Texto(QStringLiteral("lblVendedor"), 0.8, 30.0, 14.0, 4.5, QStringLiteral("Vendedor:"), Fonte(8)));
        b.add(Campo(QStringLiteral("dbCodVend"), 15.3, 30.0, 8.5, 4.5, QStringLiteral("COD_VEND"), Fonte(10)));
        b.add(Campo(QStringLiteral("dbNomeVend"), 24.1, 30.0, 47.1, 4.5, QStringLiteral("NOME_VEND"), Fonte(10)));
        b.add(Texto(QStringLiteral("lblOperador"), 0.8, 34.5, 14.0, 4.5, QStringLiteral("Operador:"), Fonte(8)));
        b.add(Campo(QStringLiteral("dbCodUsu"), 15.3, 34.5, 8.5, 4.5, QStringLiteral("COD_USU"), Fonte(10)));
        b.add(Campo(QStringLiteral("dbNomeUsu"), 24.1, 34.5, 47.1, 4.5, QStringLiteral("NOME_USU"), Fonte(10)));
        b.add(ReportObject::makeLine(QStringLiteral("lnVenda"), 0, 39.5, 72, 0));
        // makeMemo is given an empty text, and the column is bound afterwards through field. The
        // memo is the last object of the head, so no other object lies beneath it. Model 4 does
        // not print this text.
        ReportObject inf = ReportObject::makeMemo(QStringLiteral("dbInfCompl"), 0.8, 40.3, 70.4, 4.5, QString(), Fonte(10, true));
        inf.field = QStringLiteral("INF_COMPL_ORC");
        b.add(inf);
    } else {
        Band &b = venda->addBand(BandKind::Title, 19.8);
        b.add(Texto(QStringLiteral("lblData"), 0.8, 0.3, 18.5, 4.5, agora.toString(QStringLiteral("dd/MM/yyyy")), Fonte(10)));
        b.add(Texto(QStringLiteral("lblHora"), 19.8, 0.3, 15.5, 4.5, agora.toString(QStringLiteral("hh:mm:ss")), Fonte(10)));
        b.add(Texto(QStringLiteral("ppLblCFCodVenda4"), 36.0, 0.3, 35.2, 4.5, rotuloVenda, Fonte(10), Align::Right));
        b.add(Texto(QStringLiteral("lblComprovante"), 0.8, 4.8, 70.4, 5.5, QStringLiteral("Comprovante"), Fonte(12, true), Align::Center));
        b.add(Texto(QStringLiteral("lblCliente"), 0.8, 10.3, 8.0, 4.5, QStringLiteral("Cli.:"), Fonte(8, true)));
        b.add(Campo(QStringLiteral("dbCodCli"), 9.0, 10.3, 10.0, 4.5, QStringLiteral("COD_CLI"), Fonte(10)));
        b.add(Campo(QStringLiteral("dbNomeCli"), 19.5, 10.3, 52.0, 4.5, QStringLiteral("NOME_CLI"), Fonte(10)));
        b.add(Texto(QStringLiteral("lblOperador"), 0.8, 14.8, 14.0, 4.5, QStringLiteral("Operador:"), Fonte(8)));
        b.add(Campo(QStringLiteral("dbCodUsu"), 15.3, 14.8, 8.5, 4.5, QStringLiteral("COD_USU"), Fonte(10)));
        b.add(Campo(QStringLiteral("dbNomeUsu"), 24.1, 14.8, 47.1, 4.5, QStringLiteral("NOME_USU"), Fonte(10)));
        b.add(ReportObject::makeLine(QStringLiteral("lnVenda"), 0, 19.5, 72, 0));
    }

    // The y positions 0, 1.0 and 2.0 of the blocks and labels express their order, not their final
    // place: the blocks are far taller than 1.0 and push what follows downwards. They must keep
    // rising in printing order.
    Band &titulo = rel->addBand(BandKind::Title, 3.0, QStringLiteral("tbCupom"));
    titulo.add(ReportObject::makeSubReport(QStringLiteral("srEmpresa"), 0, 0, 72, empresa));
    titulo.add(ReportObject::makeSubReport(QStringLiteral("srVenda"), 0, 1.0, 72, venda));
    // Items header, pushed below the two blocks.
    const Font f8 = Fonte(8);
    if (!m4) {
        titulo.add(Texto(QStringLiteral("lblItem"), 0, 2.0, 6.0, 3.8, QStringLiteral("Item"), f8));
        titulo.add(Texto(QStringLiteral("lblCodigo"), 6.1, 2.0, 18.3, 3.8, QStringLiteral("Código"), f8, Align::Center));
        titulo.add(Texto(QStringLiteral("lblDescricao"), 25.1, 2.0, 46.3, 3.8, QStringLiteral("Descrição"), f8, Align::Center));
        titulo.add(Texto(QStringLiteral("lblQtd"), 13.0, 5.8, 12.2, 3.8, QStringLiteral("Qtd."), f8, Align::Center));
        titulo.add(Texto(QStringLiteral("lblVrUni"), 30.2, 5.8, 16.4, 3.8, QStringLiteral("Vr.Uni."), f8, Align::Center));
        titulo.add(Texto(QStringLiteral("lblVrItem"), 54.5, 5.8, 16.9, 3.8, QStringLiteral("Vr.Item"), f8, Align::Center));
        titulo.add(ReportObject::makeLine(QStringLiteral("lnItens"), 0, 10.5, 72, 0));
        // The height replaces the provisional 3.0 and must reach past the separator line: 11.0 for
        // a line at 10.5 here, 6.2 for one at 5.9 in model 4.
        titulo.height = 11.0;
    } else {
        titulo.add(Texto(QStringLiteral("lblQtd"), 0, 2.0, 9.3, 3.7, QStringLiteral("Qtd."), f8, Align::Center));
        titulo.add(Texto(QStringLiteral("lblDescricao"), 9.5, 2.0, 28.0, 3.7, QStringLiteral("Descrição"), f8, Align::Center));
        titulo.add(Texto(QStringLiteral("lblVrUni"), 38.9, 2.0, 12.7, 3.7, QStringLiteral("Vr.Uni."), f8, Align::Center));
        titulo.add(Texto(QStringLiteral("lblVrItem"), 54.5, 2.0, 16.9, 3.7, QStringLiteral("Vr.Item"), f8, Align::Center));
        titulo.add(ReportObject::makeLine(QStringLiteral("lnItens"), 0, 5.9, 72, 0));
        titulo.height = 6.2;
    }

    // One band per item.
    if (!m4) {
        const Font f7 = Fonte(7);
        Band &d = rel->addBand(BandKind::Detail, 6.1, QStringLiteral("dbItem"));
        // Keeps each item at the fixed height, so the two rows of the band, at 0.1 and 3.0, stay
        // where they are whatever the product name's length.
        d.stretch = false;
        d.add(Campo(QStringLiteral("dbOrdem"), 0.5, 0.1, 5.3, 3.0, QStringLiteral("ORDEM"), f7));
        // Thirteen digits must stay inside their column with this font.
        Font estreita = f7;
        // Set on a copy of the font, so the other fields of the band keep the normal width.
        estreita.stretch = 85;
        d.add(Campo(QStringLiteral("dbCodBarra"), 6.1, 0.1, 18.3, 3.0, QStringLiteral("CODIGO_BARRA_PRO"), estreita));
        d.add(Campo(QStringLiteral("dbNomePro"), 25.1, 0.1, 46.3, 3.0, QStringLiteral("NOME_PRO"), f7));
        // Model 3 shows the quantity with the money mask, so 2 prints as 2,00; model 4 uses
        // QuantidadeModelo4 instead.
        d.add(Campo(QStringLiteral("dbQuant"), 13.0, 3.0, 12.2, 3.0, QStringLiteral("QUANT"), f7, Align::Right, kMoeda));
        d.add(Texto(QStringLiteral("lblX"), 26.2, 3.0, 3.0, 3.0, QStringLiteral("X"), f7));
        d.add(Campo(QStringLiteral("dbVrUnit"), 30.2, 3.0, 16.4, 3.0, QStringLiteral("CALC_VRUNIT"), f7, Align::Right, kMoeda));
        d.add(Texto(QStringLiteral("lblIgual"), 47.6, 3.0, 6.5, 3.0, QStringLiteral("= R$"), f7));
        d.add(Campo(QStringLiteral("dbTotal"), 54.5, 3.0, 16.9, 3.0, QStringLiteral("CALC_TOTAL"), f7, Align::Right, kMoeda));
        d.add(ReportObject::makeLine(QStringLiteral("lnItem"), 0, 0, 0, 6.1));
    } else {
        Band &d = rel->addBand(BandKind::Detail, 10.1, QStringLiteral("dbItem"));
        d.stretch = false;
        ReportObject q = Texto(QStringLiteral("dbQuant"), 1.1, 0.2, 8.2, 6.0, QString(), Fonte(14), Align::Right);
        // The form of the quantity depends on its value, which one fixed mask cannot express, so
        // the text is computed for each row during rendering. The lambda captures nothing and
        // calls a static method, so it stays valid after MontaCupom returns.
        q.expression = [](const RowContext &c) { return QuantidadeModelo4(Moeda(c.value(QStringLiteral("QUANT")))); };
        d.add(q);
        d.add(Campo(QStringLiteral("dbNomePro"), 10.6, 0.5, 60.6, 5.5, QStringLiteral("NOME_PRO"), Fonte(12)));
        const Font f7 = Fonte(7);
        d.add(Campo(QStringLiteral("dbVrUnit"), 30.2, 6.6, 16.4, 3.2, QStringLiteral("CALC_VRUNIT"), f7, Align::Right, kMoeda));
        d.add(Texto(QStringLiteral("lblIgual"), 48.5, 6.6, 4.0, 3.2, QStringLiteral("="), f7));
        d.add(Campo(QStringLiteral("dbTotal"), 54.5, 6.6, 16.9, 3.2, QStringLiteral("CALC_TOTAL"), f7, Align::Right, kMoeda));
    }

    // Total and payments.
    auto pagamentos = SubRelatorio(QStringLiteral("srFormasPagamento"), ppDBFPaga.get());
    Band &tp = pagamentos->addBand(BandKind::Title, 4.5);
    tp.add(Texto(QStringLiteral("lblFormas"), 0, 0, 72.0, 4.5, QStringLiteral("Formas Pagamento"), Fonte(9, true), Align::Center));
    // Band height, field height and font size change together by model: 4.0, 3.8 and 8 points for
    // model 4; 5.3, 5.2 and 12 points for model 3. The band does not stretch, so a larger font
    // needs the other two raised as well.
    Band &dp = pagamentos->addBand(BandKind::Detail, m4 ? 4.0 : 5.3);
    dp.stretch = false;
    const Font fp = Fonte(m4 ? 8 : 12);
    dp.add(Campo(QStringLiteral("dbDescricao"), 0, 0, 46.8, m4 ? 3.8 : 5.2, QStringLiteral("DESCRICAO"), fp));
    dp.add(Campo(QStringLiteral("dbValor"), 47.9, 0, 23.3, m4 ? 3.8 : 5.2, QStringLiteral("VALOR"), fp, Align::Right, kMoeda));
    Band &sp = pagamentos->addBand(BandKind::Summary, 8.2);
    sp.add(ReportObject::makeLine(QStringLiteral("lnFim"), 0, 0, 0, 8.2));

    Band &s = rel->addBand(BandKind::Summary, 8.7, QStringLiteral("sbCupom"));
    s.add(Texto(QStringLiteral("lblTotal"), 21.2, 0.5, 20.6, 5.0, QStringLiteral("Total R$"), Fonte(10, true), Align::Right));
    // Despite its name this is a fixed text with the sum computed above, not a field the report
    // adds up.
    s.add(Texto(QStringLiteral("dbSomaTotal"), 43.7, 0.5, 27.8, 5.0, FormatFloat(kMoeda, total), Fonte(10, true), Align::Right));
    // The payments block starts near the end of the band and extends beyond its nominal 8.7; as
    // the last object it has nothing below it to displace.
    s.add(ReportObject::makeSubReport(QStringLiteral("srFormasPagamento"), 0, 7.7, 72, pagamentos));
    return rel;
}

// Renders at once, while the tables still hold this sale. The layout is released on return and the
// caller keeps only the finished document.
RenderedDocument TdmRelatorios::DocumentoCupomNaoFiscal(int iModelo, int iCodVenda)
{
    return render(*MontaCupom(iModelo, iCodVenda));
}

void TdmRelatorios::ImpressaoCupomNaoFiscal(int iCodVenda, bool bVisualizar)
{
    // The document is complete before any output is chosen, so a failing query leaves this method
    // before anything has been sent to the printer.
    const RenderedDocument doc = DocumentoCupomNaoFiscal(3, iCodVenda);
    SaidaImpressao saida;
    saida.visualizar = bVisualizar;
    // The dialog goes with the preview; a direct print runs without asking.
    saida.dialogo = bVisualizar;
    // The preview's print button prints on the receipt printer too.
    saida.impressora = ImpressoraNFCe();
    saida.titulo = QStringLiteral("ppRelCF");
    EnviaDocumento(doc, saida);
}

void TdmRelatorios::ImpressaoCupomNaoFiscal4(int iCodVenda, bool bVisualizar)
{
    // The same path as model 3, with the compact layout and its own title.
    const RenderedDocument doc = DocumentoCupomNaoFiscal(4, iCodVenda);
    SaidaImpressao saida;
    saida.visualizar = bVisualizar;
    saida.dialogo = bVisualizar;
    // The preview's print button prints on the receipt printer too.
    saida.impressora = ImpressoraNFCe();
    saida.titulo = QStringLiteral("ppRelCF4");
    EnviaDocumento(doc, saida);
}

// The caller fills slTextoGerencial first; the text is read here and not cleared afterwards. The
// company data is reloaded into the member that the receipts also use, and is handed over as a raw
// pointer, so render the returned report before calling another method that reloads it.
std::shared_ptr<Report> TdmRelatorios::ppRelGerencial(const QString &sCodigo)
{
    ppDBEmpCnf = DadosEmpresaRelatorio();
    return MontaRelGerencial(80, ppDBEmpCnf.get(), sCodigo, slTextoGerencial, DataHoraAtual());
}

// The same steps for the narrow roll, with the same rule about rendering before the company data
// is reloaded.
std::shared_ptr<Report> TdmRelatorios::ppRelGerencial58(const QString &sCodigo)
{
    ppDBEmpCnf = DadosEmpresaRelatorio();
    return MontaRelGerencial(58, ppDBEmpCnf.get(), sCodigo, slTextoGerencial, DataHoraAtual());
}

void InstalaModuloRelatorios()
{
    // Only stores the factory; no module exists and no query is prepared until it is called.
    FabricasDosModulos().relatorios = [] {
        auto modulo = std::make_unique<TdmRelatorios>();
        modulo->DataModuleCreate();
        // The leading :: names the interface in the global namespace. Without it the name would
        // mean this namespace's own class, and the factory would return the wrong pointer type.
        return std::unique_ptr<::TdmRelatorios>(std::move(modulo));
    };
}

} // namespace relatorios
