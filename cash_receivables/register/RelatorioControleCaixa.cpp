/*
 * Prints the control report of a register period from data already loaded by the review.
 * FecharCaixa finds the period, asks for a password if it is still open, and then shows the
 * document or saves it as PDF. Section functions append lines to a Montagem, each naming a layout;
 * Dados turns them into table rows, and MontaRelatorio gives every layout a band that shows only
 * for its own rows. Sections and summary are rendered as two reports and joined, and only then are
 * the page numbers filled in.
 */
#include "cash_receivables/register/RelatorioControleCaixa.h"

#include "cash_receivables/register/SaidasCaixa.h"
#include "core/data/UDM.h"
#include "core/routines/Mensagens.h"
#include "core/screens/USenhaEspecial.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "platform/print/ReportModel.h"

#include <QHash>

#include <algorithm>

#include <memory>

using namespace pdv::print;
using pdv::db::ResultSet;
using pdv::db::ResultSetPtr;

namespace caixa {

namespace {

// Text columns in every data row, C0 to C9. No layout may have more columns than this, since its
// fields are bound by position; the widest now is VEN with nine.
constexpr int kColunas = 10;
// Printable width in millimetres. The last column of each layout except BRC ends exactly here, for
// example VEN at 172 + 18 = 190, so a widened column has to take its space from a neighbour.
constexpr double kLargura = 190;
// Marks printed in place of the page number and page count, which are unknown while the pages are
// being rendered. RelatorioControleCaixa replaces them at the end.
const QString kPagina = QStringLiteral("%%PAG%%");
const QString kTotalPaginas = QStringLiteral("%%TOT%%");

const Font kTexto{kSansFont, 7.5};
const Font kTitulo{kSansFont, 9.5, true};

QString MascaraVenda(Currency v) { return FormatFloat(QStringLiteral("#,0.00;-#,0.00"), v); }
QString Mascara(Currency v) { return FormatFloat(QStringLiteral("#,##,##0.00"), v); }

// Left edge and width of one column, in millimetres from the left of the band.
struct Coluna {
    double x, w;
    Align a = Align::Left;
};

// One kind of printed line: where its texts go.
struct Layout {
    // Written to column K of each row and compared by the bands, so it has to be unique among the
    // layouts.
    QString id;
    QList<Coluna> colunas;
    // Comes before the font, so in the positional lists below a layout that sets a font must state
    // its height as well.
    double altura = 4;
    Font fonte = kTexto;
};

// A printed line: its layout, texts and whether it prints in bold.
struct Linha {
    // Has to match a Layout id. A line with an unknown id matches no band and prints nothing.
    QString layout;
    // Goes by position into the layout's columns; texts left out at the end print empty.
    QStringList textos;
    bool negrito = false;
};

// Text cut to the width of its column.
QString Ajusta(const QString &texto, const Font &f, double largura)
{
    // Line breaks and runs of spaces become single spaces, so a history typed over several lines
    // still fits a one-line row.
    QString t = texto.simplified();
    // Drops one character at a time from the end until the text leaves 0.6 mm free. In a 14 mm
    // column it may take 13.4 mm, which keeps it from touching the next column.
    while (!t.isEmpty() && textWidthMm(f, t) > largura - 0.6)
        t.chop(1);
    return t;
}

// The readers below share one rule: a column the query did not return gives an empty or zero value
// instead of an error. The row must exist, which the callers ensure by looping up to Linhas.
QString Campo(const ResultSet &rs, size_t linha, const char *nome)
{
    const int i = rs.indexOf(QString::fromLatin1(nome));
    return i < 0 ? QString() : rs.rows[linha][size_t(i)].asString();
}
Currency Valor(const ResultSet &rs, size_t linha, const char *nome)
{
    const int i = rs.indexOf(QString::fromLatin1(nome));
    return i < 0 ? Currency() : rs.rows[linha][size_t(i)].asCurrency();
}
int Inteiro(const ResultSet &rs, size_t linha, const char *nome)
{
    const int i = rs.indexOf(QString::fromLatin1(nome));
    return i < 0 ? 0 : rs.rows[linha][size_t(i)].asInteger();
}
// A null moment prints as an empty text, like a missing column. In the format, nn is the minutes,
// because mm is taken by the month.
QString DataHora(const ResultSet &rs, size_t linha, const char *nome)
{
    const int i = rs.indexOf(QString::fromLatin1(nome));
    if (i < 0 || rs.rows[linha][size_t(i)].isNull())
        return QString();
    return FormatDateTime(QStringLiteral("dd/mm/yy h:nn:ss"), rs.rows[linha][size_t(i)].asDateTime());
}
// Leaves the cell blank for code 0. As Inteiro also gives 0 for a missing column, both cases look
// the same on paper.
QString SemZero(int v) { return v == 0 ? QString() : QString::number(v); }
// A result set that was never loaded counts as empty. The sections can therefore dereference the
// pointer inside their loops without a check of their own.
size_t Linhas(const ResultSetPtr &rs) { return rs ? rs->rows.size() : 0; }

// The single description of all line kinds: Dados cuts the texts by these widths and
// MontaRelatorio creates the bands from them. A new kind of line needs an entry here and Add calls
// with its texts in the same column order.
const QList<Layout> &Layouts()
{
    // Static, so the list is built once and the pointers Dados takes to its elements stay valid.
    static const QList<Layout> l = {
        {QStringLiteral("TIT"), {{0, kLargura}}, 6, kTitulo},
        {QStringLiteral("VEN"),
         {{0, 14}, {14, 16}, {30, 14}, {44, 14}, {58, 26}, {84, 40}, {124, 24}, {148, 24}, {172, 18, Align::Right}}},
        {QStringLiteral("ITE"),
         {{10, 18}, {28, 80}, {108, 18, Align::Right}, {126, 20, Align::Right}, {146, 20, Align::Right}, {166, 24, Align::Right}},
         3.6,
         Font{kSansFont, 6.5}},
        {QStringLiteral("TOT"), {{60, 106, Align::Right}, {166, 24, Align::Right}}, 4.5, Font{kSansFont, 7.5, true}},
        {QStringLiteral("TIP"),
         {{0, 22}, {22, 24, Align::Right}, {48, 22}, {70, 24, Align::Right}, {96, 22}, {118, 24, Align::Right}, {144, 22},
          {166, 24, Align::Right}}},
        {QStringLiteral("REC"),
         {{0, 14}, {14, 14}, {28, 44}, {72, 20, Align::Right}, {92, 20, Align::Right}, {112, 18, Align::Right}, {132, 28},
          {160, 30}}},
        {QStringLiteral("PAG"),
         {{0, 16}, {16, 14}, {30, 50}, {80, 20, Align::Right}, {100, 20, Align::Right}, {122, 30}, {152, 38}}},
        {QStringLiteral("CHE"), {{0, 16}, {16, 20}, {36, 44}, {80, 44}, {124, 20, Align::Right}, {146, 44}}},
        {QStringLiteral("MOV"), {{0, 16}, {16, 10}, {26, 22, Align::Right}, {50, 28}, {80, 70}, {150, 40}}},
        {QStringLiteral("CRD"),
         {{0, 14}, {14, 8}, {22, 20, Align::Right}, {44, 26}, {70, 40}, {112, 66}, {180, 10}}},
        {QStringLiteral("CRC"), {{10, 20}, {30, 44}, {74, 44}, {118, 20, Align::Right}, {140, 50}}, 3.6,
         Font{kSansFont, 6.5}},
        {QStringLiteral("CON"), {{0, 110}, {110, 56, Align::Right}, {166, 24, Align::Right}}, 4.5, Font{kSansFont, 7.5, true}},
        {QStringLiteral("LAN"), {{10, 16}, {26, 20}, {46, 8}, {54, 110}, {166, 24, Align::Right}}},
        {QStringLiteral("DEV"),
         {{0, 14}, {14, 18}, {32, 56}, {88, 16}, {104, 30}, {134, 22}, {156, 34, Align::Right}}},
        {QStringLiteral("CAN"),
         {{0, 16}, {16, 50}, {66, 16}, {82, 30}, {112, 30}, {142, 20}, {162, 28, Align::Right}}},
        // Summary page: three columns of label and value.
        {QStringLiteral("RES"),
         {{0, 36}, {36, 24, Align::Right}, {66, 36}, {102, 24, Align::Right}, {132, 34}, {166, 24, Align::Right}},
         5,
         Font{kSansFont, 8.5}},
        {QStringLiteral("LIV"), {{0, 60}, {66, 60}, {132, 58}}, 9, Font{kSansFont, 9, true}},
        {QStringLiteral("BRC"), {{0, 6}}, 3},
    };
    return l;
}

// Collects the lines of one report in the order they will print. Nothing is measured or checked
// here; cutting to width happens later in Dados.
class Montagem {
public:
    QList<Linha> linhas;

    void Add(const QString &layout, const QStringList &textos, bool negrito = false)
    {
        linhas.append({layout, textos, negrito});
    }
    void Titulo(const QString &t) { Add(QStringLiteral("TIT"), {t}); }
    // Headings use the same layout as the rows under them, so that the titles line up with their
    // columns. Only the bold mark sets them apart.
    void Cabecalho(const QString &layout, const QStringList &titulos) { Add(layout, titulos, true); }
    void Branco() { Add(QStringLiteral("BRC"), {}); }
    // Labels and type codes pair up by index, so tipos must be at least as long as rotulos. Four
    // pairs fill the eight columns of TIP: "Dinheiro:" goes with the total of DN, "Cheque:" with
    // that of CH, and so on.
    void Tipos(const QStringList &rotulos, const QStringList &tipos, const TotaisTipo &t)
    {
        QStringList textos;
        for (int i = 0; i < rotulos.size(); ++i)
            textos << rotulos[i] << Mascara(t.value(tipos[i]));
        Add(QStringLiteral("TIP"), textos);
    }
};

// Makes one table row per line: the layout id in K, the bold mark in B, then ten texts. Every row
// has these twelve values, whatever the number of texts the line was given.
std::shared_ptr<TableDataSource> Dados(const QList<Linha> &linhas)
{
    QStringList colunas{QStringLiteral("K"), QStringLiteral("B")};
    for (int i = 0; i < kColunas; ++i)
        colunas << QStringLiteral("C%1").arg(i);
    auto d = std::make_shared<TableDataSource>(colunas);
    QHash<QString, const Layout *> porId;
    for (const Layout &l : Layouts())
        porId.insert(l.id, &l);
    for (const Linha &linha : linhas) {
        // Null for an unknown id; the texts then go in uncut.
        const Layout *l = porId.value(linha.layout);
        QVariantList v{linha.layout, linha.negrito ? QStringLiteral("1") : QStringLiteral("0")};
        for (int i = 0; i < kColunas; ++i) {
            QString t = i < linha.textos.size() ? linha.textos[i] : QString();
            if (l && i < l->colunas.size()) {
                Font f = l->fonte;
                // The text is measured in the font it will print with. Bold letters are wider, so
                // a heading measured in the plain font could overrun its column.
                f.bold = f.bold || linha.negrito;
                t = Ajusta(t, f, l->colunas[i].w);
            }
            v << t;
        }
        d->addRow(v);
    }
    return d;
}

// Repeats on every page of both reports. The texts come finished from BuscaPeriodoControle, apart
// from the print time, which is formatted here. The band is 26 high with its rule at 24, which
// leaves a small gap before the first line.
void CabecalhoPagina(Report &r, const CabecalhoControle &cab)
{
    Band &b = r.addBand(BandKind::PageHeader, 26, QStringLiteral("phCabecalho"));
    b.add(ReportObject::makeText(QStringLiteral("lblTitulo"), 0, 0, kLargura, 7, QStringLiteral("Fechamento do Caixa"),
                                 Font{kSansFont, 14, true}, Align::Center));
    b.add(ReportObject::makeText(QStringLiteral("lblImpressao"), 120, 0, 70, 4,
                                 QStringLiteral("Data/Hora Imp: ") +
                                     FormatDateTime(QStringLiteral("dd/mm/yy h:nn:ss"), cab.impressao),
                                 kTexto, Align::Right));
    // Holds only the marks for now, so the width is that of the marks until the real numbers
    // replace them.
    b.add(ReportObject::makeText(QStringLiteral("lblPagina"), 120, 4, 70, 4,
                                 QStringLiteral("Página ") + kPagina + QStringLiteral(" de ") + kTotalPaginas, kTexto,
                                 Align::Right));
    b.add(ReportObject::makeText(QStringLiteral("ppEmpresa"), 0, 8, kLargura, 5, cab.empresa, Font{kSansFont, 10, true}));
    b.add(ReportObject::makeText(QStringLiteral("ppCodCaixa"), 0, 13.5, 30, 4.5, cab.codCaixa, Font{kSansFont, 8.5, true}));
    b.add(ReportObject::makeText(QStringLiteral("ppCaixa"), 30, 13.5, 70, 4.5, cab.caixa, Font{kSansFont, 8.5}));
    b.add(ReportObject::makeText(QStringLiteral("ppUsuarioCaixa"), 100, 13.5, 90, 4.5, cab.usuario, Font{kSansFont, 8.5}));
    b.add(ReportObject::makeText(QStringLiteral("ppDataAbertura"), 0, 18, 60, 4.5, cab.abertura, Font{kSansFont, 8.5}));
    b.add(ReportObject::makeText(QStringLiteral("ppDataFechamento"), 60, 18, 70, 4.5, cab.fechamento, Font{kSansFont, 8.5}));
    ReportObject &fechado = b.add(ReportObject::makeText(QStringLiteral("ppLblCaixaFechado"), 130, 17.5, 60, 5.5,
                                                         QStringLiteral("[CAIXA FECHADO]"), Font{kSansFont, 12, true},
                                                         Align::Right));
    // The stamp is always placed and merely hidden for an open period, so the rest of the header
    // keeps its position.
    fechado.visible = cab.fechado;
    b.add(ReportObject::makeLine(QStringLiteral("lnCabecalho"), 0, 24, kLargura, 0, 0.3));
}

// The report keeps a plain pointer to the data and does not own it. The caller must hold the table
// until render has finished.
std::shared_ptr<Report> MontaRelatorio(const CabecalhoControle &cab, const TableDataSource *dados)
{
    auto r = std::make_shared<Report>();
    r->name = QStringLiteral("ppReport1");
    r->page = PageSetup::a4(10);
    r->data = dados;
    CabecalhoPagina(*r, cab);
    for (const Layout &l : Layouts()) {
        Band &b = r->addBand(BandKind::Detail, l.altura, l.id);
        const QString id = l.id;
        // Every row is offered to all the bands, and each shows itself only when K holds its own
        // id. A VEN row thus prints through the VEN band alone. The id is captured by value, so
        // the handler does not depend on the loop variable.
        b.beforePrint = [id](Band &band, const RowContext &ctx) {
            band.visible = ctx.value(QStringLiteral("K")).toString() == id;
        };
        for (int i = 0; i < l.colunas.size(); ++i) {
            const Coluna &c = l.colunas[i];
            // Field i of any layout reads column Ci, which means C0 is a sale code in a VEN row
            // and a product code in an ITE row. The 0.3 at the top leaves room for a rule.
            ReportObject &o = b.add(ReportObject::makeField(QStringLiteral("%1C%2").arg(l.id).arg(i), c.x, 0.3, c.w,
                                                            l.altura - 0.3, QStringLiteral("C%1").arg(i), l.fonte, c.a));
            o.beforePrint = [](ReportObject &obj, const RowContext &ctx) {
                if (ctx.value(QStringLiteral("B")).toString() == QLatin1String("1"))
                    obj.font.bold = true;
            };
        }
        // Section titles are underlined at the bottom of their band, at 5.7 of a height of 6.
        // Totals and account headings get their rule at the top instead, dividing them from the
        // lines above.
        if (l.id == QLatin1String("TIT"))
            b.add(ReportObject::makeLine(QStringLiteral("lnTitulo"), 0, l.altura - 0.3, kLargura, 0, 0.2));
        if (l.id == QLatin1String("TOT") || l.id == QLatin1String("CON"))
            b.add(ReportObject::makeLine(QStringLiteral("ln") + l.id, 0, 0, kLargura, 0, 0.1));
    }
    return r;
}

// Lists each row of the sales, with the items below when they were asked for. The closing total
// adds VALOR row by row, while the totals per payment type come ready from the load. The section
// prints even on a day without sales.
void SecaoVendas(Montagem &m, const ConferenciaCarregada &c, const FontesControle &f)
{
    m.Titulo(QStringLiteral("Vendas do Dia"));
    m.Cabecalho(QStringLiteral("VEN"), {QStringLiteral("Cod. Ven."), QStringLiteral("Orc/OS"), QStringLiteral("Nota"),
                                        QStringLiteral("Cupom"), QStringLiteral("Data / Hora"), QStringLiteral("Cliente"),
                                        QStringLiteral("Vendedor"), QStringLiteral("Pagamento"), QStringLiteral("Vr. Total")});
    const ResultSetPtr &v = c.vendasLista;
    Currency soma;
    // Starts at a code no sale is expected to have, so the first row lists its items.
    int vendaAnterior = -1;
    for (size_t i = 0; i < Linhas(v); ++i) {
        const Currency valor = Valor(*v, i, "VALOR");
        soma += valor;
        // A sale that is (almost) nothing stands out.
        const bool destaque = Valor(*v, i, "VALORTOTAL") <= Currency::fromScaled(1, 2);
        // Quote and service order share one column: 12 and 7 print as "12/7", the order alone as
        // "7", and neither leaves the cell blank.
        QString orcOs = SemZero(Inteiro(*v, i, "COD_ORC"));
        const QString os = SemZero(Inteiro(*v, i, "COD_OS"));
        if (!os.isEmpty())
            orcOs += (orcOs.isEmpty() ? QString() : QStringLiteral("/")) + os;
        m.Add(QStringLiteral("VEN"),
              {Campo(*v, i, "COD_VEN"), orcOs, SemZero(Inteiro(*v, i, "NUMERO_NOTA_FISCAL")),
               Campo(*v, i, "CUPOM_FISCAL_VEN"), DataHora(*v, i, "DATA_HORA_VEN"), Campo(*v, i, "CLIENTE"),
               Campo(*v, i, "NOME_VEND"), Campo(*v, i, "PAGAMENTO"), MascaraVenda(valor)},
              destaque);
        const int venda = Inteiro(*v, i, "COD_VEN");
        // A sale may take several rows, one after the other, and its items are listed only under
        // the first. Only the previous row is compared, so the rows of one sale must be adjacent.
        // An unset source means that items were not requested, and no query is made.
        if (f.itens && venda != vendaAnterior) {
            const ResultSetPtr itens = f.itens(venda);
            // The item heading is written only when there are items, so a sale without them leaves
            // no empty table.
            if (Linhas(itens) > 0) {
                m.Cabecalho(QStringLiteral("ITE"), {QStringLiteral("Código"), QStringLiteral("Produto"),
                                                    QStringLiteral("QTD"), QStringLiteral("Vr Unit"),
                                                    QStringLiteral("Desc"), QStringLiteral("Vr Total")});
                for (size_t j = 0; j < Linhas(itens); ++j)
                    m.Add(QStringLiteral("ITE"),
                          {Campo(*itens, j, "COD_PRO"), Campo(*itens, j, "NOME_PRO"),
                           FormatFloat(QStringLiteral("#,##0.000"), Valor(*itens, j, "QUANT")),
                           FormatFloat(QStringLiteral("#,##0.000"), Valor(*itens, j, "VALOR")),
                           Mascara(Valor(*itens, j, "DESCONTO")), Mascara(Valor(*itens, j, "CALC_TOTAL"))});
            }
        }
        vendaAnterior = venda;
    }
    m.Add(QStringLiteral("TOT"), {QStringLiteral("Total das Vendas"), MascaraVenda(soma)});
    // These codes select totals of the load and are not worked out from the rows above.
    m.Tipos({QStringLiteral("Dinheiro:"), QStringLiteral("Cheque:"), QStringLiteral("Cartão:"), QStringLiteral("Boleto:")},
            {QStringLiteral("DN"), QStringLiteral("CH"), QStringLiteral("CA"), QStringLiteral("BO")}, c.vendas);
    m.Tipos({QStringLiteral("Promissória:"), QStringLiteral("Bancária:"), QStringLiteral("Ticket:"),
             QStringLiteral("Troco:")},
            {QStringLiteral("PR"), QStringLiteral("CV"), QStringLiteral("TI"), QStringLiteral("TR")}, c.vendas);
    m.Branco();
}

// Without receipts the whole section is left out, title and type totals included. The total adds
// the amounts paid, not the amounts due, so a bill of 100.00 with 40.00 paid adds 40.00.
void SecaoRecebimentos(Montagem &m, const ConferenciaCarregada &c)
{
    const ResultSetPtr &r = c.recebimentosLista;
    if (Linhas(r) == 0)
        return;
    m.Titulo(QStringLiteral("Movimentação dos Recebimentos"));
    m.Cabecalho(QStringLiteral("REC"), {QStringLiteral("Venda"), QStringLiteral("Rec."), QStringLiteral("Cliente"),
                                        QStringLiteral("Valor"), QStringLiteral("Vr. Pago"), QStringLiteral("Vr. Desc."),
                                        QStringLiteral("Forma Pag."), QStringLiteral("Histórico")});
    Currency soma;
    for (size_t i = 0; i < Linhas(r); ++i) {
        soma += Valor(*r, i, "VLRPAGO_CTR");
        m.Add(QStringLiteral("REC"),
              {SemZero(Inteiro(*r, i, "COD_VENDA")), Campo(*r, i, "COD_CTR"), Campo(*r, i, "NOME_CLI"),
               Mascara(Valor(*r, i, "VALOR_CTR")), Mascara(Valor(*r, i, "VLRPAGO_CTR")),
               Mascara(Valor(*r, i, "DESCONTO_CONCEDIDO_CTR")), Campo(*r, i, "FORMA_PAGAMENTO"), Campo(*r, i, "OBS_CTR")});
    }
    m.Add(QStringLiteral("TOT"), {QStringLiteral("Total Recebimentos"), Mascara(soma)});
    m.Tipos({QStringLiteral("Dinheiro:"), QStringLiteral("Cheque:"), QStringLiteral("Cartão:"), QStringLiteral("Boleto:")},
            {QStringLiteral("DN"), QStringLiteral("CH"), QStringLiteral("CA"), QStringLiteral("BO")}, c.recebimentos);
    m.Tipos({QStringLiteral("Promissória:"), QStringLiteral("Bancária:"), QStringLiteral("Ticket:"),
             QStringLiteral("Troco:")},
            {QStringLiteral("PR"), QStringLiteral("CV"), QStringLiteral("TI"), QStringLiteral("TR")}, c.recebimentos);
    m.Branco();
}

// Unlike the receipts, this section prints its headings and zero totals even when nothing was
// paid.
void SecaoPagamentos(Montagem &m, const ConferenciaCarregada &c)
{
    const ResultSetPtr &p = c.pagamentosLista;
    m.Titulo(QStringLiteral("Movimentação dos Pagamentos"));
    m.Cabecalho(QStringLiteral("PAG"), {QStringLiteral("Entrada"), QStringLiteral("Pag."), QStringLiteral("Fornecedor"),
                                        QStringLiteral("Valor"), QStringLiteral("Vr. Pago"), QStringLiteral("Forma Pag."),
                                        QStringLiteral("Histórico")});
    Currency valor, pago;
    for (size_t i = 0; i < Linhas(p); ++i) {
        valor += Valor(*p, i, "VALOR_CTP");
        pago += Valor(*p, i, "VALOR_PAGO_CTP");
        m.Add(QStringLiteral("PAG"),
              {SemZero(Inteiro(*p, i, "COD_ENTRADA")), Campo(*p, i, "COD_CPT"), Campo(*p, i, "RAZAO_FOR"),
               Mascara(Valor(*p, i, "VALOR_CTP")), Mascara(Valor(*p, i, "VALOR_PAGO_CTP")),
               Campo(*p, i, "FORMAPAGAMENTO"), Campo(*p, i, "OBS_CTP")});
    }
    // Two sums share the line: the amount of the bills goes into the label and the amount paid
    // into the value column. Bills of 300.00 with 250.00 paid print "Total Pagamentos  300.00" and
    // then 250.00.
    m.Add(QStringLiteral("TOT"), {QStringLiteral("Total Pagamentos  ") + Mascara(valor), Mascara(pago)});
    // Works on a copy because the loaded data is const and the summary page reads it again later.
    // With TR removed, the change prints as zero whatever the load held.
    TotaisTipo semTroco = c.pagamentos;
    semTroco.remove(QStringLiteral("TR"));
    m.Tipos({QStringLiteral("Dinheiro:"), QStringLiteral("Cheque:"), QStringLiteral("Cartão:"), QStringLiteral("Boleto:")},
            {QStringLiteral("DN"), QStringLiteral("CH"), QStringLiteral("CA"), QStringLiteral("BO")}, semTroco);
    m.Tipos({QStringLiteral("Promissória:"), QStringLiteral("Pendência:"), QStringLiteral("Ticket:"),
             QStringLiteral("Troco:")},
            {QStringLiteral("PR"), QStringLiteral("CV"), QStringLiteral("TI"), QStringLiteral("TR")}, semTroco);
    m.Branco();
}

// Left out entirely when there are no cheques. The sum is made from the listed rows, so it always
// agrees with what is printed above it.
void SecaoCheques(Montagem &m, const ConferenciaCarregada &c)
{
    const ResultSetPtr &ch = c.chequesLista;
    if (Linhas(ch) == 0)
        return;
    m.Titulo(QStringLiteral("Movimentação dos Cheques"));
    m.Cabecalho(QStringLiteral("CHE"), {QStringLiteral("Venda"), QStringLiteral("Cheque"), QStringLiteral("Cliente"),
                                        QStringLiteral("Emitente"), QStringLiteral("Valor"), QStringLiteral("Histórico")});
    Currency soma;
    for (size_t i = 0; i < Linhas(ch); ++i) {
        soma += Valor(*ch, i, "VALOR_CHE");
        m.Add(QStringLiteral("CHE"), {SemZero(Inteiro(*ch, i, "COD_VENDA")), Campo(*ch, i, "NUMERO_CHE"),
                                      Campo(*ch, i, "NOME_CLI"), Campo(*ch, i, "EMITENTE_CHE"),
                                      Mascara(Valor(*ch, i, "VALOR_CHE")), Campo(*ch, i, "OBS_CHE")});
    }
    m.Add(QStringLiteral("TOT"), {QStringLiteral("Total Cheques"), Mascara(soma)});
    m.Branco();
}

// Withdrawals and deposits share one table and are told apart by the type column. No total line
// follows, and an empty list drops the section.
void SecaoMovimento(Montagem &m, const ConferenciaCarregada &c)
{
    const ResultSetPtr &mv = c.movimento;
    if (Linhas(mv) == 0)
        return;
    m.Titulo(QStringLiteral("Movimentação do Caixa (Suprimento/Sangria)"));
    m.Cabecalho(QStringLiteral("MOV"), {QStringLiteral("Codigo"), QStringLiteral("Tipo"), QStringLiteral("Valor"),
                                        QStringLiteral("Data/Hora"), QStringLiteral("Motivo"), QStringLiteral("Conta")});
    for (size_t i = 0; i < Linhas(mv); ++i)
        m.Add(QStringLiteral("MOV"), {Campo(*mv, i, "CODIGO"), Campo(*mv, i, "TIPO"), Mascara(Valor(*mv, i, "VALOR")),
                                      DataHora(*mv, i, "DATA_HORA"), Campo(*mv, i, "MOTIVO"),
                                      Campo(*mv, i, "NOME_CONTA")});
    m.Branco();
}

// Lists the credit and debit entries, each followed by the cheques that belong to it. The cheque
// source is called once for every entry, so a long list means as many lookups.
void SecaoCreditoDebito(Montagem &m, const ConferenciaCarregada &c, const FontesControle &f)
{
    const ResultSetPtr &cd = c.credDebLista;
    m.Titulo(QStringLiteral("Movimentação de Crédito/Debito"));
    m.Cabecalho(QStringLiteral("CRD"), {QStringLiteral("Codigo"), QStringLiteral("Tipo"), QStringLiteral("Valor"),
                                        QStringLiteral("Forma"), QStringLiteral("Cliente"),
                                        QStringLiteral("Justificativa")});
    for (size_t i = 0; i < Linhas(cd); ++i) {
        // Trimmed before the comparison below, so padding around the stored value cannot hide an
        // "M", which prints the entry in bold.
        const QString tipoCredito = Campo(*cd, i, "TIPO_CREDITO").trimmed();
        // The credit type fills the seventh column of CRD, for which the heading gives no title.
        m.Add(QStringLiteral("CRD"), {Campo(*cd, i, "CODIGO"), Campo(*cd, i, "TIPO"), Mascara(Valor(*cd, i, "VALOR")),
                                      Campo(*cd, i, "FORMAPAGAMENTO"), Campo(*cd, i, "NOME_CLI"),
                                      Campo(*cd, i, "JUSTIFICATIVA"), tipoCredito},
              tipoCredito == QLatin1String("M"));
        // Both skips move on to the next entry only; the type totals after the loop print in any
        // case.
        if (!f.chequesCredito)
            continue;
        const ResultSetPtr ch = f.chequesCredito(Inteiro(*cd, i, "CODIGO"));
        if (Linhas(ch) == 0)
            continue;
        m.Cabecalho(QStringLiteral("CRC"), {QStringLiteral("Cheque"), QStringLiteral("Cliente"),
                                            QStringLiteral("Emitente"), QStringLiteral("Valor"),
                                            QStringLiteral("Histórico")});
        for (size_t j = 0; j < Linhas(ch); ++j)
            m.Add(QStringLiteral("CRC"), {Campo(*ch, j, "NUMERO_CHE"), Campo(*ch, j, "NOME_CLI"),
                                          Campo(*ch, j, "EMITENTE_CHE"), Mascara(Valor(*ch, j, "VALOR_CHE")),
                                          Campo(*ch, j, "OBS_CHE")});
    }
    m.Tipos({QStringLiteral("Dinheiro:"), QStringLiteral("Cheque:"), QStringLiteral("Cartão:"), QStringLiteral("Boleto:")},
            {QStringLiteral("DN"), QStringLiteral("CH"), QStringLiteral("CA"), QStringLiteral("BO")}, c.credDeb);
    m.Tipos({QStringLiteral("Promissória:"), QStringLiteral("Bancária:"), QStringLiteral("Ticket:"),
             QStringLiteral("Troco:")},
            {QStringLiteral("PR"), QStringLiteral("CV"), QStringLiteral("TI"), QStringLiteral("TR")}, c.credDeb);
    m.Branco();
}

// Prints a block for each account: opening balance, entries, closing balance. The opening balance
// and the entries are fetched per account through the sources in f, and the closing balance comes
// with the loaded row.
void SecaoContas(Montagem &m, const ConferenciaCarregada &c, const FontesControle &f)
{
    const ResultSetPtr &sc = c.saldoContas;
    m.Titulo(QStringLiteral("Movimentações em Conta Correntes"));
    for (size_t i = 0; i < Linhas(sc); ++i) {
        const int conta = Inteiro(*sc, i, "CODIGO_CONTA");
        // Without a source for it the opening balance prints as zero, so the line keeps its three
        // columns.
        m.Add(QStringLiteral("CON"), {QStringLiteral("CONTA: ") + QString::number(conta) + QStringLiteral(" - ") +
                                          Campo(*sc, i, "NOME_CONTA"),
                                      QStringLiteral("SALDO INICIAL"),
                                      FormatFloat(QStringLiteral("0.00"), f.saldoInicial ? f.saldoInicial(conta) : Currency())});
        if (f.lancamentos) {
            const ResultSetPtr l = f.lancamentos(conta);
            for (size_t j = 0; j < Linhas(l); ++j)
                m.Add(QStringLiteral("LAN"), {Campo(*l, j, "COD_LAN"), Campo(*l, j, "DATAEMI_LAN"), Campo(*l, j, "DC"),
                                              Campo(*l, j, "HISTORICO_LAN"), Mascara(Valor(*l, j, "VALOR_LAN"))});
        }
        // Read from SALDO and not added up from the entries above. A change to what is listed
        // therefore does not alter this figure.
        m.Add(QStringLiteral("TOT"), {QStringLiteral("SALDO FINAL"), Mascara(Valor(*sc, i, "SALDO"))});
    }
    m.Branco();
}

// Prints its headings and a zero total even when nothing was returned. The total adds TOTAL_OUTRA
// over the listed rows.
void SecaoDevolucoes(Montagem &m, const ConferenciaCarregada &c)
{
    const ResultSetPtr &d = c.devolucoesLista;
    m.Titulo(QStringLiteral("Devolucoes"));
    m.Cabecalho(QStringLiteral("DEV"), {QStringLiteral("Cód."), QStringLiteral("Cod. Venda"), QStringLiteral("Cliente"),
                                        QStringLiteral("Hora"), QStringLiteral("Operação"), QStringLiteral("Tipo"),
                                        QStringLiteral("Vr. Total")});
    Currency soma;
    for (size_t i = 0; i < Linhas(d); ++i) {
        soma += Valor(*d, i, "TOTAL_OUTRA");
        m.Add(QStringLiteral("DEV"), {Campo(*d, i, "COD_OUTRA"), SemZero(Inteiro(*d, i, "DEV_COD_VENDA")),
                                      Campo(*d, i, "NOME"), Campo(*d, i, "HORA_EMISSAO"), Campo(*d, i, "NOME_ES"),
                                      Campo(*d, i, "TIPO_DEV"), Mascara(Valor(*d, i, "TOTAL_OUTRA"))});
    }
    m.Add(QStringLiteral("TOT"), {QStringLiteral("Total:"), Mascara(soma)});
    m.Branco();
}

// Cancelled sales have a total of their own here and do not enter the sum of SecaoVendas. This is
// the last section, so no blank line follows it; the summary begins on a new page.
void SecaoCanceladas(Montagem &m, const ConferenciaCarregada &c)
{
    const ResultSetPtr &v = c.vendasCanceladasLista;
    m.Titulo(QStringLiteral("Vendas Canceladas"));
    m.Cabecalho(QStringLiteral("CAN"), {QStringLiteral("Cod. Ven."), QStringLiteral("Cliente"), QStringLiteral("Hora"),
                                        QStringLiteral("Operação"), QStringLiteral("Vendedor"), QStringLiteral("Cupom"),
                                        QStringLiteral("Vr. Total")});
    Currency soma;
    for (size_t i = 0; i < Linhas(v); ++i) {
        soma += Valor(*v, i, "TOTAL_VEN");
        m.Add(QStringLiteral("CAN"), {Campo(*v, i, "COD_VEN"), Campo(*v, i, "NOME_CLI"), Campo(*v, i, "HORA"),
                                      Campo(*v, i, "NOME_ES"), Campo(*v, i, "NOME_VEND"),
                                      Campo(*v, i, "CUPOM_FISCAL_VEN"), Mascara(Valor(*v, i, "TOTAL_VEN"))});
    }
    m.Add(QStringLiteral("TOT"), {QStringLiteral("Total:"), Mascara(soma)});
}

// The last page: what the drawer should hold and the forms side by side.
void PaginaResumo(Montagem &m, const ConferenciaCarregada &c)
{
    const auto tipo = [&](const TotaisTipo &t, const char *k) { return t.value(QString::fromLatin1(k)); };
    // Cards taken in sales, credits and receipts are added together: 100.00 + 20.00 + 30.00 prints
    // 150.00. Payments made by card are not part of it.
    const Currency cartao = tipo(c.vendas, "CA") + tipo(c.credDeb, "CA") + tipo(c.recebimentos, "CA");
    m.Add(QStringLiteral("RES"), {QStringLiteral("Abertura:"), Mascara(c.abertura), QStringLiteral("Recebimentos:"),
                                  Mascara(c.recebimento), QStringLiteral("Cheques:"), Mascara(c.cheques)});
    m.Add(QStringLiteral("RES"), {QStringLiteral("Fundo De Caixa:"), Mascara(c.fechamento), QStringLiteral("Cartão:"),
                                  Mascara(cartao), QStringLiteral("Pagamentos:"), Mascara(c.pagamento)});
    // Only the first of the three label and value pairs is given; Dados fills the other cells with
    // empty texts.
    m.Add(QStringLiteral("RES"), {QStringLiteral("Vendas:"), Mascara(c.totalVendas)});
    m.Add(QStringLiteral("LIV"), {QStringLiteral("Dinheiro"), QStringLiteral("Formas Fechamento"),
                                  QStringLiteral("Formas das Vendas")});

    // Cash that came in less cash that went out. With a deposit of 100, cash sales of 500,
    // receipts of 50, credits of 20, a withdrawal of 200 and payments of 70, it gives 670 - 270 =
    // 400.
    const Currency totalDinheiro = c.suprimento + tipo(c.vendas, "DN") + tipo(c.recebimentos, "DN") +
                                   tipo(c.credDeb, "DN") - c.sangria - tipo(c.pagamentos, "DN");
    // The signs stand only in the labels; each amount prints as it was loaded. The total must stay
    // the last entry, because the bold row below is found by the size of this list.
    QList<QStringList> esquerda = {{QStringLiteral("(+) Suprimento"), Mascara(c.suprimento)},
                                   {QStringLiteral("(+) Vendas"), Mascara(tipo(c.vendas, "DN"))},
                                   {QStringLiteral("(+) Recebimento"), Mascara(tipo(c.recebimentos, "DN"))},
                                   {QStringLiteral("(+) Credito"), Mascara(tipo(c.credDeb, "DN"))},
                                   {QStringLiteral("(-) Sangria"), Mascara(c.sangria)},
                                   {QStringLiteral("(-) Pagamento"), Mascara(tipo(c.pagamentos, "DN"))},
                                   {QStringLiteral("Total Dinheiro"), Mascara(totalDinheiro)}};
    // The amounts recorded per form at the closing. With none recorded, the column still shows its
    // total line with zero.
    QList<QStringList> meio;
    Currency somaFechamento;
    for (size_t i = 0; i < Linhas(c.formasFechamento); ++i) {
        somaFechamento += Valor(*c.formasFechamento, i, "VALOR");
        meio.append({Campo(*c.formasFechamento, i, "DESCRICAO"), Mascara(Valor(*c.formasFechamento, i, "VALOR"))});
    }
    meio.append({QStringLiteral("Total:"), Mascara(somaFechamento)});
    QList<QStringList> direita;
    Currency subTotal;
    for (size_t i = 0; i < Linhas(c.totalFormas); ++i) {
        subTotal += Valor(*c.totalFormas, i, "TOTAL");
        direita.append({Campo(*c.totalFormas, i, "DESCRICAO"), Mascara(Valor(*c.totalFormas, i, "TOTAL"))});
    }
    const Currency troco = tipo(c.vendas, "TR");
    // The forms are summed as sold and the change comes off once at the end: 550.00 less 50.00 of
    // change leaves 500.00.
    direita.append({QStringLiteral("Sub-Total:"), Mascara(subTotal)});
    direita.append({QStringLiteral("- Troco"), Mascara(troco)});
    direita.append({QStringLiteral("Total:"), Mascara(subTotal - troco)});

    // The three lists have different lengths, and the longest sets the number of rows. Lists of 7,
    // 4 and 8 entries give 8 rows.
    const int n = int(std::max({esquerda.size(), meio.size(), direita.size()}));
    for (int i = 0; i < n; ++i) {
        QStringList t;
        // A list that has run out still adds two empty texts. Without them the pairs of the next
        // list would slide left into its columns.
        for (const QList<QStringList> *col : {&esquerda, &meio, &direita})
            t << (i < col->size() ? (*col)[i] : QStringList{QString(), QString()});
        // Marks the row of the cash total. Bold applies to a whole line, so the texts beside it
        // print bold too.
        m.Add(QStringLiteral("RES"), t, i == esquerda.size() - 1);
    }
    m.Branco();
    m.Branco();
    // Blanks to be filled in by hand on paper, followed by the signature line. The empty lines
    // around them make room for writing.
    m.Add(QStringLiteral("LIV"), {QStringLiteral("Repasse: ________________"),
                                  QStringLiteral("Fundo de Caixa: ____________"), QString()});
    m.Branco();
    m.Branco();
    m.Add(QStringLiteral("LIV"), {QString(), QStringLiteral("______________________________"), QString()});
    m.Add(QStringLiteral("LIV"), {QString(), QStringLiteral("Assinatura do Caixa"), QString()});
}

} // namespace

// Finds the period and prepares the header texts; the three names arrive already formatted for
// display. When no row is found, existe stays false and the header stays empty, so the caller has
// to test it first.
PeriodoControle BuscaPeriodoControle(const SelecaoConferencia &s, const QString &textoEmpresa,
                                     const QString &textoCaixa, const QString &textoUsuario)
{
    PeriodoControle p;
    pdv::db::Transaction tr(&DM->IBDatabase);
    // The transaction only reads, so the search cannot alter the period.
    tr.setReadOnly(true);
    pdv::db::Query q(&DM->IBDatabase, &tr);
    if (s.PorPeriodo()) {
        // The period chosen, not the first of its day.
        q.setSQL(QStringLiteral("SELECT CODIGO, DATA_ABRE, DATA_FECHA, HORA_ABRE, HORA_FECHA FROM ABRE_FECHA_CAIXA "
                                "WHERE CODIGO = :CODIGO"));
        q.paramByName(QStringLiteral("CODIGO")).setInteger(s.idCaixa);
    } else {
        // Without a chosen period the search goes by company, opening day, register and user.
        // Several periods may match, and the order by code makes the one with the lowest code the
        // one used.
        q.setSQL(QStringLiteral("SELECT CODIGO, DATA_ABRE, DATA_FECHA, HORA_ABRE, HORA_FECHA FROM ABRE_FECHA_CAIXA WHERE "
                                "COD_EMP = :CODEMP AND DATA_ABRE = :DATAABRE AND COD_CAI = :CODCAI AND COD_USU = :CODUSU "
                                "ORDER BY CODIGO"));
        q.paramByName(QStringLiteral("CODEMP")).setInteger(s.empresa);
        q.paramByName(QStringLiteral("DATAABRE")).setDate(s.dataIni);
        q.paramByName(QStringLiteral("CODCAI")).setInteger(s.caixa);
        q.paramByName(QStringLiteral("CODUSU")).setInteger(s.usuario);
    }
    q.open();
    // The fields are read after this commit, so the query must keep its rows once the transaction
    // has ended.
    tr.commit();
    if (q.isEmpty())
        return p;
    p.existe = true;
    const QDate abre = q.fieldByName(QStringLiteral("DATA_ABRE")).asDate();
    const QDate fecha = q.fieldByName(QStringLiteral("DATA_FECHA")).asDate();
    CabecalhoControle &c = p.cabecalho;
    c.empresa = textoEmpresa;
    c.codCaixa = QStringLiteral("Caixa: ") + q.fieldByName(QStringLiteral("CODIGO")).asString();
    c.caixa = textoCaixa;
    c.abertura = QStringLiteral("Abertura: ") + q.fieldByName(QStringLiteral("DATA_ABRE")).asString() +
                 QLatin1Char(' ') + q.fieldByName(QStringLiteral("HORA_ABRE")).asString();
    c.usuario = QStringLiteral("Operador: ") + textoUsuario;
    // A period counts as open when it has no closing date, or one earlier than its opening date.
    // Opening and closing on the same day counts as closed.
    p.aberto = !fecha.isValid() || abre > fecha;
    c.fechado = !p.aberto;
    c.fechamento = p.aberto ? QStringLiteral("CAIXA ABERTO")
                            : QStringLiteral("Fechamento: ") + q.fieldByName(QStringLiteral("DATA_FECHA")).asString() +
                                  QLatin1Char(' ') + q.fieldByName(QStringLiteral("HORA_FECHA")).asString();
    return p;
}

// Binds the lookups the sections make while they are being built. The item source stays unset when
// items are not wanted, which is what SecaoVendas tests. The selection is captured by value, so
// the returned functions remain usable after the caller's copy is gone.
FontesControle FontesConferencia(const SelecaoConferencia &s, bool exibirItens)
{
    FontesControle f;
    if (exibirItens)
        f.itens = [](int venda) { return ConferenciaCaixa().ItensVenda(venda); };
    f.chequesCredito = [](int credito) { return ConferenciaCaixa().ChequesCredito(credito); };
    f.lancamentos = [s](int conta) { return ConferenciaCaixa().LancamentosConta(conta, s); };
    f.saldoInicial = [s](int conta) { return ConferenciaCaixa().SaldoInicialConta(conta, s); };
    return f;
}

RenderedDocument RelatorioControleCaixa(const ConferenciaCarregada &c, const CabecalhoControle &cab,
                                        const FontesControle &fontes)
{
    // The order of these calls is the order on paper.
    Montagem secoes;
    SecaoVendas(secoes, c, fontes);
    SecaoRecebimentos(secoes, c);
    SecaoPagamentos(secoes, c);
    SecaoCheques(secoes, c);
    SecaoMovimento(secoes, c);
    SecaoCreditoDebito(secoes, c, fontes);
    SecaoContas(secoes, c, fontes);
    SecaoDevolucoes(secoes, c);
    SecaoCanceladas(secoes, c);
    Montagem resumo;
    PaginaResumo(resumo, c);

    // The summary starts a page of its own: two layouts, one numbering.
    const auto dadosSecoes = Dados(secoes.linhas);
    // Both tables stay in local variables until the rendering is over, because the reports only
    // point to them.
    const auto dadosResumo = Dados(resumo.linhas);
    RenderedDocument doc = render(*MontaRelatorio(cab, dadosSecoes.get()));
    doc.append(render(*MontaRelatorio(cab, dadosResumo.get())));
    // Counted after the summary was appended, so the total covers both reports. With five pages of
    // sections and one of summary, the last reads "Página 6 de 6".
    const QString total = QString::number(doc.pageCount());
    for (int i = 0; i < doc.pages.size(); ++i) {
        const QString numero = QString::number(i + 1);
        // Both the item's whole text and its separate lines are searched, so the marks are
        // replaced in whichever of them is drawn.
        for (RenderedItem &item : doc.pages[i].items) {
            auto preenche = [&](QString &t) { t.replace(kPagina, numero).replace(kTotalPaginas, total); };
            preenche(item.text);
            for (QString &l : item.lines)
                preenche(l);
        }
    }
    return doc;
}

// Takes the loaded data as it is and only looks up the period for the header. Returns the report's
// name once shown, the result of SalvaPdfCaixa in automatic mode, and an empty text when no period
// exists or the password was refused.
QString FecharCaixa(const SelecaoConferencia &s, const TextosSelecao &textos, const ConferenciaCarregada &c,
                    bool exibirItens, bool bAuto)
{
    const QString nome = NomeRelatorioControle(textos.caixa, s.agora);
    PeriodoControle p = BuscaPeriodoControle(s, textos.empresa, textos.caixa, textos.usuario);
    if (!p.existe) {
        MensagemAtencao(QStringLiteral("Não Existe caixa aberto para esta data"));
        return QString();
    }
    // Only an open period asks for the password, and this holds for the automatic mode too. A
    // closed one goes straight to the report.
    if (p.aberto && !PedeSenhaEspecial(QStringLiteral("G89937")))
        return QString();
    // The same moment is used for the report name, so the file and the printed header agree.
    p.cabecalho.impressao = s.agora;
    const RenderedDocument doc = RelatorioControleCaixa(c, p.cabecalho, FontesConferencia(s, exibirItens));
    if (bAuto)
        return SalvaPdfCaixa(doc, nome);
    ExibeRelatorioCaixa(doc, nome);
    return nome;
}

QString NomeRelatorioControle(const QString &codigoCaixa, const QDateTime &momento)
{
    // The first two characters of the register item are its number: "01-CAIXA 01" gives a name
    // starting with "Controle_de_Caixa_01_".
    return QStringLiteral("Controle_de_Caixa_") + codigoCaixa.left(2) + QLatin1Char('_') +
           FormatDateTime(QStringLiteral("mmddyyyynnss"), momento);
}

} // namespace caixa
