// The receipt on 80 mm and 58 mm rolls and on A4, the event report and the
// number-voiding report.

#include "fiscal/danfe/DanfeLayouts.h"

#include "fiscal/danfe/DanfeLayoutApoio.h"
#include "fiscal/services/DANFeFormatos.h"

using namespace danfe_layout;

namespace {

// The issuer: name, CNPJ and registration, address.
void MontarEmitente(Construtor &c, Condicao visivel = {})
{
    // Shared by the receipts, which pass no condition, and by the event report, which shows the
    // issuer only when a note was loaded with the event. The datasets are captured by pointer in
    // the functions below, as these run when the report is printed and not here.
    const Fontes &f = c.f();
    const TDanfeDataSet *e = &c.ds(QStringLiteral("Emitente"));
    Band &b = c.banda(BandKind::Title, QStringLiteral("bndEmitente"), std::move(visivel));
    c.memo(b, QStringLiteral("mmRazaoSocial"), c.campo(QStringLiteral("Emitente"), QStringLiteral("XNome")), f.titulo,
           Align::Center);
    c.memo(b, QStringLiteral("mmCNPJ"),
           [e](const RowContext &) {
               QString t = QStringLiteral("CNPJ: ") + e->Texto(QStringLiteral("CNPJ"));
               // Each registration is added together with its label, so an empty one leaves no
               // bare "IE:" or "IM:" on the line.
               if (!e->Texto(QStringLiteral("IE")).isEmpty())
                   t += QStringLiteral("  IE: ") + e->Texto(QStringLiteral("IE"));
               if (!e->Texto(QStringLiteral("IM")).isEmpty())
                   t += QStringLiteral("  IM: ") + e->Texto(QStringLiteral("IM"));
               return t;
           },
           f.pequeno, Align::Center);
    c.memo(b, QStringLiteral("mmEndereco"), c.campo(QStringLiteral("Emitente"), QStringLiteral("DADOS_ENDERECO")),
           f.pequeno, Align::Center);
    c.fechar(b);
}

// Logo, issuer, watermark lines and the contingency header.
void MontarCabecalho(Construtor &c, double alturaLogo)
{
    // Adds the title bands common to the rolls and A4. The logo height comes from the caller
    // because it is the one measure that differs: 15 mm on a roll, 20 mm on A4.
    const Fontes &f = c.f();
    const TDanfeDataSet *par = &c.ds(QStringLiteral("Parametros"));
    {
        Band &b = c.banda(BandKind::Title, QStringLiteral("ReportTitle1"));
        // The picture has a fixed box and does not move the cursor, so its height is added by
        // hand; with 15 mm and the 1 mm gap the band is 16 mm high.
        b.add(ReportObject::makeImage(QStringLiteral("ImgLogo"), c.x(), 0, c.largura(), alturaLogo, QImage()));
        c.avancar(alturaLogo);
        c.fechar(b, 1);
    }
    MontarEmitente(c);
    // One function serves as both the band's test and its text. Because it trims, a message made
    // of blanks hides the band instead of printing an empty highlighted line.
    auto marca = [par](const RowContext &) { return par->Texto(QStringLiteral("Mensagem0")).trimmed(); };
    {
        Band &b = c.banda(BandKind::Title, QStringLiteral("bndMensagem0"),
                          [marca](const RowContext &ctx) { return !marca(ctx).isEmpty(); });
        c.memo(b, QStringLiteral("mmMensagem0"), marca, f.destaque, Align::Center);
        c.fechar(b);
    }
    {
        Band &b = c.banda(BandKind::Title, QStringLiteral("ChildContingenciaCabecalho"));
        c.linha(b);
        c.memo(b, QStringLiteral("mmContingencia"), [](const RowContext &) { return QStringLiteral("EMITIDA EM CONTINGÊNCIA"); },
               f.titulo, Align::Center);
        c.fechar(b, 0.2);
    }
}

// The row index starts at 0, so the first item prints "001". Three is a minimum width, not a
// limit: the thousandth item prints "1000".
QString Sequencia(const RowContext &ctx) { return QStringLiteral("%1").arg(ctx.row + 1, 3, 10, QLatin1Char('0')); }

// The first line of the text that fits the width.
Texto UmaLinha(Texto texto, Font fonte, double largura)
{
    // The text is wrapped with the same font and width it will be printed in, and whatever falls
    // on later lines is dropped from the print. An empty result of the wrapping gives an empty
    // text, which avoids reading the first element of an empty list.
    return [texto, fonte, largura](const RowContext &ctx) {
        const QStringList linhas = wrapText(fonte, texto(ctx), largura);
        return linhas.isEmpty() ? QString() : linhas.first();
    };
}

// Items of a roll: two lines each (code and description, then quantity,
// unit value and total), or one line with columns when asked.
void MontarItensBobina(Construtor &c)
{
    // Both forms are built every time and the choice is made at printing: each header and item
    // band tests the same parameter, one form directly and the other negated. A new band for one
    // form needs the same test, or it would appear in both.
    const Fontes &f = c.f();
    const double W = c.largura();
    const TDanfeDataSet *par = &c.ds(QStringLiteral("Parametros"));
    const TDanfeDataSet *itens = &c.ds(QStringLiteral("DadosProdutos"));
    auto umaLinha = [par](const RowContext &) { return Sim(par->Texto(QStringLiteral("ImprimeEm1Linha"))); };
    auto rotuloTotal = [par](const RowContext &) {
        // The comparison is exact, accent and capitals included. It changes the heading alone; the
        // column under it reads VProd in either case.
        return par->Texto(QStringLiteral("TotalLiquido")) == QStringLiteral("LÍQUIDO") ? QStringLiteral("Vl Líquido")
                                                                                       : QStringLiteral("Vl Total");
    };
    // Columns of the one-line form: start and width as parts of the line.
    const double col[6][2] = {{0, 0.16}, {0.16, 0.34}, {0.50, 0.12}, {0.62, 0.07}, {0.69, 0.14}, {0.83, 0.17}};
    // Builds one cell at the current cursor without adding it or moving the cursor, so that six
    // cells can share a line; the caller moves the cursor once after the last. The parts add up to
    // 1. On 72 mm, column 4 starts at 49.68 and is 10.08 wide. The references it captures are used
    // during the building only and do not reach the printed functions.
    auto coluna = [&](int i, const QString &nome, Texto texto, const Font &fonte, Align a) {
        ReportObject o = ReportObject::makeText(nome, c.x() + col[i][0] * W, c.cursor(), col[i][1] * W,
                                                lineHeightMm(fonte), QString(), fonte, a);
        o.expression = std::move(texto);
        return o;
    };
    // Turns a fixed text into the function form that the cells take, holding its own copy of the
    // text.
    auto fixo = [](const QString &t) { return [t](const RowContext &) { return t; }; };
    {
        // A note without items prints neither header, whichever form is chosen.
        Band &b = c.banda(BandKind::ColumnHeader, QStringLiteral("bndCabecalhoItens1Linha"), [itens, umaLinha](const RowContext &ctx) {
            return !itens->Vazio() && umaLinha(ctx);
        });
        const Font &h = f.pequenoNegrito;
        b.add(coluna(0, QStringLiteral("lblCodigo"), fixo(QStringLiteral("Código")), h, Align::Left));
        b.add(coluna(1, QStringLiteral("lblDescricao"), fixo(QStringLiteral("Descrição")), h, Align::Left));
        b.add(coluna(2, QStringLiteral("lblQtde"), fixo(QStringLiteral("Qtde")), h, Align::Right));
        b.add(coluna(3, QStringLiteral("lblUN"), fixo(QStringLiteral("UN")), h, Align::Center));
        b.add(coluna(4, QStringLiteral("lblVlUnit"), fixo(QStringLiteral("Vl Unit")), h, Align::Right));
        b.add(coluna(5, QStringLiteral("lblVlTotal"), rotuloTotal, h, Align::Right));
        c.avancar(lineHeightMm(h));
        c.fechar(b, 0.4);
    }
    {
        Band &b = c.banda(BandKind::ColumnHeader, QStringLiteral("bndCabecalhoItens"), [itens, umaLinha](const RowContext &ctx) {
            return !itens->Vazio() && !umaLinha(ctx);
        });
        const Font &h = f.pequenoNegrito;
        // The memo moves the cursor to the second heading line by itself, while the two boxes
        // added next share that line and need the explicit advance after them.
        c.memo(b, QStringLiteral("lblItemCodigoDescricao"), fixo(QStringLiteral("#   Código   Descrição")), h);
        b.add(ReportObject::makeText(QStringLiteral("lblQtdeUnit"), c.x() + 4, c.cursor(), W * 0.6, lineHeightMm(h),
                                     QStringLiteral("Qtde  UN  x  Vl Unit"), h));
        ReportObject total = ReportObject::makeText(QStringLiteral("lblVlTotal"), c.x() + W * 0.6, c.cursor(), W * 0.4,
                                                    lineHeightMm(h), QString(), h, Align::Right);
        total.expression = rotuloTotal;
        b.add(total);
        c.avancar(lineHeightMm(h));
        c.fechar(b, 0.4);
    }
    {
        Band &b = c.banda(BandKind::Detail, QStringLiteral("bndItem1Linha"), umaLinha);
        const Font &n = f.pequeno;
        // Codes and descriptions are cut to one line because these cells have a fixed height of
        // one line. The 0.5 mm taken off keeps the text from touching the next column: on 72 mm
        // the code has 11.02 mm to fit in.
        b.add(coluna(0, QStringLiteral("txtCodigo"), UmaLinha(Construtor::linhaAtual(QStringLiteral("CProd")), n, col[0][1] * W - 0.5),
                     n, Align::Left));
        b.add(coluna(1, QStringLiteral("txtDescricao"),
                     UmaLinha(Construtor::linhaAtual(QStringLiteral("DescricaoProduto")), n, col[1][1] * W - 0.5), n,
                     Align::Left));
        b.add(coluna(2, QStringLiteral("txtQtde"), Construtor::linhaAtual(QStringLiteral("Quantidade")), n, Align::Right));
        b.add(coluna(3, QStringLiteral("txtUN"), Construtor::linhaAtual(QStringLiteral("Unidade")), n, Align::Center));
        b.add(coluna(4, QStringLiteral("txtVlUnit"), Construtor::linhaAtual(QStringLiteral("ValorUnitario")), n, Align::Right));
        b.add(coluna(5, QStringLiteral("txtVlTotal"), Construtor::linhaAtual(QStringLiteral("VProd")), n, Align::Right));
        c.avancar(lineHeightMm(n));
        c.fechar(b, 0.3);
    }
    {
        Band &b = c.banda(BandKind::Detail, QStringLiteral("bndItem"), [umaLinha](const RowContext &ctx) { return !umaLinha(ctx); });
        const Font &n = f.normal;
        // The description is a memo, so here a long one grows over further lines instead of being
        // cut as in the one-line form. With CProd "123" the first item starts with "001  123  ".
        c.memo(b, QStringLiteral("mmDescricaoItem"),
               [](const RowContext &ctx) {
                   return Sequencia(ctx) + QStringLiteral("  ") + ctx.text(QStringLiteral("CProd")) + QStringLiteral("  ")
                       + ctx.text(QStringLiteral("DescricaoProduto"));
               },
               n);
        // Placed one text line under the start of the memo, indented by 4 mm. On 72 mm this box
        // ends at 51.52 while the total's box starts at 43.2; they share that strip, with the
        // quantity aligned left and the total aligned right.
        ReportObject qtde = ReportObject::makeText(QStringLiteral("txtQtdeUnit"), c.x() + 4, c.cursor(), W * 0.66,
                                                   lineHeightMm(n), QString(), n);
        qtde.expression = [](const RowContext &ctx) {
            // Quantity "2", unit "UN" and unit value "5,00" print as "2 UN x 5,00". The three
            // fields are printed as the dataset holds them, with no formatting here.
            return ctx.text(QStringLiteral("Quantidade")) + u' ' + ctx.text(QStringLiteral("Unidade")) + QStringLiteral(" x ")
                + ctx.text(QStringLiteral("ValorUnitario"));
        };
        b.add(qtde);
        ReportObject total = ReportObject::makeText(QStringLiteral("txtVlTotal"), c.x() + W * 0.6, c.cursor(), W * 0.4,
                                                    lineHeightMm(n), QString(), n, Align::Right);
        total.expression = Construtor::linhaAtual(QStringLiteral("VProd"));
        b.add(total);
        c.avancar(lineHeightMm(n));
        c.fechar(b, 0.3);
    }
    {
        // The amounts are compared as text, so the filling has to write exactly "0,00" for none;
        // another spelling of zero, or an empty text, would count as an adjustment. The same
        // literal decides the parts of the line below, so change them together.
        auto temAjuste = [par](const RowContext &ctx) {
            return par->Valor(QStringLiteral("ImprimeDescAcrescItem")).toInt() == 1
                && (ctx.text(QStringLiteral("ValorDescontos")) != QLatin1String("0,00")
                    || ctx.text(QStringLiteral("ValorAcrescimos")) != QLatin1String("0,00"));
        };
        // A third detail band for the same row, independent of the form chosen, so the adjustment
        // line goes with both the one-line and the two-line items.
        Band &b = c.banda(BandKind::Detail, QStringLiteral("bndDescAcrescItem"), temAjuste);
        ReportObject t = ReportObject::makeText(QStringLiteral("txtDescAcresc"), c.x(), c.cursor(), W,
                                                lineHeightMm(f.pequeno), QString(), f.pequeno, Align::Right);
        // A discount of "1,00", a surcharge of "0,00" and a net value of "9,00" print as "Desconto
        // -1,00   Líquido 9,00". The net value needs no test because the band's condition already
        // requires one of the two.
        t.expression = [](const RowContext &ctx) {
            QStringList partes;
            if (ctx.text(QStringLiteral("ValorDescontos")) != QLatin1String("0,00"))
                partes << QStringLiteral("Desconto -") + ctx.text(QStringLiteral("ValorDescontos"));
            if (ctx.text(QStringLiteral("ValorAcrescimos")) != QLatin1String("0,00"))
                partes << QStringLiteral("Acréscimo +") + ctx.text(QStringLiteral("ValorAcrescimos"));
            partes << QStringLiteral("Líquido ") + ctx.text(QStringLiteral("ValorLiquido"));
            return partes.join(QStringLiteral("   "));
        };
        b.add(t);
        c.avancar(lineHeightMm(f.pequeno));
        c.fechar(b, 0.3);
    }
}

std::unique_ptr<Report> MontarBobina(const TVUZoNFeFRClass &m, const PageSetup &pagina)
{
    // Serves both roll widths: all measures come from the page passed in, none from the layout's
    // name. The builder is a local that writes into the report, so the report is complete when it
    // is returned and no longer needs the builder.
    auto r = std::make_unique<Report>();
    r->name = QStringLiteral("DANFCe");
    r->page = pagina;
    // The detail bands repeat over this dataset, and the row fields they read are looked up in it.
    // The report keeps the address, so the engine has to stay alive until printing is done.
    r->data = &m.DataSet(QStringLiteral("DadosProdutos"));
    Construtor c(m, *r, 0, pagina.contentWidth());
    MontarCabecalho(c, 15);
    {
        Band &b = c.banda(BandKind::Title, QStringLiteral("bndTituloDanfe"));
        c.linha(b);
        c.memo(b, QStringLiteral("mmTituloDanfe"),
               [](const RowContext &) { return QStringLiteral("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"); },
               c.f().pequenoNegrito, Align::Center);
        c.linha(b);
        c.fechar(b, 0);
    }
    MontarItensBobina(c);
    // The QR code takes 55% of the line but never more than 38 mm: a 72 mm line would give 39.6
    // and gets 38, a 50 mm line gets 27.5.
    MontarRodapeDANFCe(c, *r, std::min(38.0, c.largura() * 0.55));
    return r;
}

// A4: the items in a table with its header on every page, the receipt's
// closing blocks in a centred column, page numbers at the bottom.
std::unique_ptr<Report> MontarA4(const TVUZoNFeFRClass &m, const PageSetup &pagina)
{
    auto r = std::make_unique<Report>();
    r->name = QStringLiteral("DANFCeA4");
    r->page = pagina;
    r->data = &m.DataSet(QStringLiteral("DadosProdutos"));
    const double W = pagina.contentWidth();
    // This builder spans the full page width, for the header, the item table and the page footer;
    // the closing blocks get a second, narrower one further down.
    Construtor c(m, *r, 0, W);
    const Fontes &f = c.f();
    const TDanfeDataSet *itens = &c.ds(QStringLiteral("DadosProdutos"));
    MontarCabecalho(c, 20);
    {
        Band &b = c.banda(BandKind::Title, QStringLiteral("bndTituloDanfe"));
        c.memo(b, QStringLiteral("mmTituloDanfe"),
               [](const RowContext &) {
                   return QStringLiteral("DANFE NFC-e - Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica");
               },
               f.negrito, Align::Center);
        c.fechar(b, 1);
    }
    // Columns: code, description, quantity, unit, unit value, discount, total.
    const double larguras[7] = {26, W - 26 - 20 - 12 - 24 - 22 - 24, 20, 12, 24, 22, 24};
    double inicio[7];
    // Each column starts where the previous one ends. On 190 mm the starts are 0, 26, 88, 108,
    // 120, 144 and 166, and the last column ends exactly at 190.
    inicio[0] = 0;
    for (int i = 1; i < 7; ++i)
        inicio[i] = inicio[i - 1] + larguras[i - 1];
    // Widths, starts, alignments, headings and field names are parallel lists joined by index. A
    // column added or moved in one of them has to be changed in all, along with the loops' count
    // of 7.
    const Align alinhamentos[7] = {Align::Left, Align::Left, Align::Right, Align::Center, Align::Right, Align::Right, Align::Right};
    {
        Band &b = c.banda(BandKind::ColumnHeader, QStringLiteral("bndCabecalhoItens"),
                          [itens](const RowContext &) { return !itens->Vazio(); });
        c.linha(b);
        const QStringList titulos = {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Qtde"),
                                     QStringLiteral("UN"), QStringLiteral("Vl Unit"), QStringLiteral("Vl Desconto"),
                                     QStringLiteral("Vl Total")};
        // Each box is 1 mm narrower than its column, which keeps a right-aligned figure apart from
        // the left-aligned text that may follow it.
        for (int i = 0; i < 7; ++i)
            b.add(ReportObject::makeText(QStringLiteral("lblColuna%1").arg(i), inicio[i], c.cursor(), larguras[i] - 1,
                                         lineHeightMm(f.pequenoNegrito), titulos[i], f.pequenoNegrito, alinhamentos[i]));
        c.avancar(lineHeightMm(f.pequenoNegrito));
        c.linha(b);
        c.fechar(b, 0);
    }
    {
        Band &b = c.banda(BandKind::Detail, QStringLiteral("bndItem"));
        const QStringList campos = {QStringLiteral("CProd"), QStringLiteral("DescricaoProduto"), QStringLiteral("Quantidade"),
                                    QStringLiteral("Unidade"), QStringLiteral("ValorUnitario"), QStringLiteral("ValorDescontos"),
                                    QStringLiteral("VProd")};
        for (int i = 0; i < 7; ++i) {
            // The description, index 1, is the one cell made as a memo, so it can grow over
            // several lines while the others keep one line. All cells start at the top of the
            // band, and the cursor is moved once after the loop.
            ReportObject o = i == 1 ? ReportObject::makeMemo(QStringLiteral("txt") + campos[i], inicio[i], 0, larguras[i] - 1,
                                                             lineHeightMm(f.pequeno), QString(), f.pequeno)
                                    : ReportObject::makeText(QStringLiteral("txt") + campos[i], inicio[i], 0, larguras[i] - 1,
                                                             lineHeightMm(f.pequeno), QString(), f.pequeno, alinhamentos[i]);
            o.expression = Construtor::linhaAtual(campos[i]);
            b.add(o);
        }
        c.avancar(lineHeightMm(f.pequeno));
        c.fechar(b, 0.5);
    }
    // A second builder on the same report: its bands join the same list, but it has its own
    // cursor, position and fonts. On 190 mm the 110 mm column starts at 40. Fonts follow the
    // builder's width, so these blocks use the 7.5 base while the table uses 8.5.
    Construtor coluna(m, *r, (W - 110) / 2, 110);
    MontarRodapeDANFCe(coluna, *r, 38);
    {
        // Back to the full-width builder. Opening a band resets its cursor, so what the other
        // builder did in between has no effect here.
        Band &b = c.banda(BandKind::PageFooter, QStringLiteral("bndRodapePagina"));
        c.linha(b);
        b.add(ReportObject::makeText(QStringLiteral("lblPagina"), 0, c.cursor(), W, lineHeightMm(f.pequeno),
                                     QStringLiteral("Página [PAGE#] de [TOTALPAGES]"), f.pequeno, Align::Right));
        c.avancar(lineHeightMm(f.pequeno));
        c.fechar(b, 0);
    }
    return r;
}

// Label and value lines of the event and voiding reports.
Texto Linhas(std::function<QList<QPair<QString, QString>>()> pares)
{
    // The list of pairs is produced each time the memo is printed, not when the report is built,
    // so it shows the dataset's values at that time. A pair with an empty value still prints its
    // label and colon.
    return [pares](const RowContext &) {
        QStringList linhas;
        for (const auto &[rotulo, valor] : pares())
            linhas << rotulo + QStringLiteral(": ") + valor;
        return linhas.join(u'\n');
    };
}

QString DataHoraCampo(const TDanfeDataSet *d, const QString &campo)
{
    // An unset field, or one that holds no valid date, gives an empty text, so no made-up date is
    // printed.
    const QDateTime v = d->Valor(campo).toDateTime();
    return v.isValid() ? v.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
}

void MontarTitulo(Construtor &c, Texto titulo, Texto subtitulo)
{
    // Both texts come as functions because the event report derives them from its dataset at
    // printing; the voiding report passes a constant title in the same way.
    Band &b = c.banda(BandKind::Title, QStringLiteral("bndTitulo"));
    c.linha(b);
    c.memo(b, QStringLiteral("mmTitulo"), std::move(titulo), c.f().destaque, Align::Center);
    c.memo(b, QStringLiteral("mmSubtitulo"), std::move(subtitulo), c.f().negrito, Align::Center);
    c.linha(b);
    c.fechar(b, 0.5);
}

void MontarRodapeSistema(Construtor &c)
{
    const TDanfeDataSet *par = &c.ds(QStringLiteral("Parametros"));
    Band &b = c.banda(BandKind::Summary, QStringLiteral("bndRodape"));
    c.linha(b);
    c.memo(b, QStringLiteral("mmSistema"),
           [par](const RowContext &) { return par->Texto(QStringLiteral("Sistema")) + par->Texto(QStringLiteral("Usuario")); },
           c.f().pequeno, Align::Center);
    c.fechar(b);
}

// A memo under a bold caption, shown when its field has text.
void MontarTextoLivre(Construtor &c, const QString &nome, const QString &rotulo, const TDanfeDataSet *d,
                      const QString &campo)
{
    // Caption and text share one band, so an empty or blank field removes both. The band's name is
    // also used to form the names of the two objects, so each call needs a different one:
    // "bndCorrecao" gives "lblbndCorrecao" and "mmbndCorrecao".
    Band &b = c.banda(BandKind::Title, nome, [d, campo](const RowContext &) { return !d->Texto(campo).trimmed().isEmpty(); });
    c.memo(b, QStringLiteral("lbl") + nome, [rotulo](const RowContext &) { return rotulo; }, c.f().negrito);
    c.memo(b, QStringLiteral("mm") + nome, [d, campo](const RowContext &) { return d->Texto(campo).trimmed(); }, c.f().normal);
    c.fechar(b, 1);
}

std::unique_ptr<Report> MontarEventos(const TVUZoNFeFRClass &m, const PageSetup &pagina)
{
    // No dataset is attached to the report, as there are no detail bands: everything is in title
    // and summary bands that read the first record. Further records in the event table would not
    // be printed, so each event needs its own run.
    auto r = std::make_unique<Report>();
    r->name = QStringLiteral("Eventos");
    r->page = pagina;
    const double W = pagina.contentWidth();
    Construtor c(m, *r, 0, W);
    const TDanfeDataSet *ev = &c.ds(QStringLiteral("Eventos"));
    const TDanfeDataSet *ide = &c.ds(QStringLiteral("Identificacao"));
    const TDanfeDataSet *imp = &c.ds(QStringLiteral("CalculoImposto"));
    const TVUZoNFeFRClass *motor = &m;
    // Asks the engine at printing whether the note itself is available. The issuer band above the
    // title and the note's band near the end both depend on it, so an event printed alone shows
    // neither.
    auto temNFe = [motor](const RowContext &) { return motor->Variavel(QStringLiteral("PossuiNFe")) == QLatin1String("S"); };
    MontarEmitente(c, temNFe);
    MontarTitulo(c,
                 [ev](const RowContext &) {
                     return TituloDoEvento(ev->Texto(QStringLiteral("DescricaoTipoEvento")),
                                           ev->Texto(QStringLiteral("Modelo")));
                 },
                 [ev](const RowContext &) {
                     return QStringLiteral("Documento auxiliar de evento da ") + NomeDoModelo(ev->Texto(QStringLiteral("Modelo")));
                 });
    {
        Band &b = c.banda(BandKind::Title, QStringLiteral("bndDadosEvento"));
        // All lines go into a single memo, which grows with them. The inner helper captures the
        // dataset pointer by value, and the whole list is built again when the memo's text is
        // requested.
        c.memo(b, QStringLiteral("mmDadosEvento"), Linhas([ev]() -> QList<QPair<QString, QString>> {
                   auto t = [ev](const char *campo) { return ev->Texto(QString::fromLatin1(campo)); };
                   return {{QStringLiteral("Modelo"), t("Modelo")},
                           {QStringLiteral("Série"), t("Serie")},
                           {QStringLiteral("Número"), t("Numero")},
                           {QStringLiteral("Mês/ano de emissão"), t("MesAno")},
                           {QStringLiteral("Ambiente"), t("tpAmb")},
                           {QStringLiteral("Órgão"), t("cOrgao")},
                           {QStringLiteral("Evento"), t("TipoEvento") + QStringLiteral(" - ") + t("DescEvento")},
                           {QStringLiteral("Sequência"), t("nSeqEvento")},
                           {QStringLiteral("Versão do evento"), t("versaoEvento")},
                           {QStringLiteral("Data e hora do evento"), DataHoraCampo(ev, QStringLiteral("dhEvento"))},
                           {QStringLiteral("Situação"), t("cStat") + QStringLiteral(" - ") + t("xMotivo")},
                           {QStringLiteral("Protocolo"), t("nProt")},
                           {QStringLiteral("Data e hora do registro"), DataHoraCampo(ev, QStringLiteral("dhRegEvento"))}};
               }),
               c.f().normal);
        c.avancar(1);
        c.memo(b, QStringLiteral("lblChaveAcesso"), [](const RowContext &) { return QStringLiteral("Chave de acesso"); },
               c.f().negrito, Align::Center);
        c.memo(b, QStringLiteral("mmChaveAcesso"), c.campo(QStringLiteral("Eventos"), QStringLiteral("ChaveAcesso")),
               c.f().normal, Align::Center);
        c.fechar(b, 1);
    }
    // Decided while building, from the page width, unlike the conditions tested at printing: a 72
    // mm roll has no room for a 130 mm bar code and gets no such band. On 190 mm the code starts
    // at 30, centred.
    if (W > 120) {
        Band &b = c.banda(BandKind::Title, QStringLiteral("bndBarras"));
        ReportObject barras = ReportObject::makeBarCode(QStringLiteral("BarCodeChave"), (W - 130) / 2, 0, 130, 12, QString(),
                                                        BarCodeType::Interleaved2of5);
        // Interleaved 2 of 5 encodes digits in pairs, so this field has to hold digits only; the
        // access key is printed as readable text from a separate field.
        barras.expression = [ev](const RowContext &) { return ev->Texto(QStringLiteral("Barras")); };
        b.add(barras);
        c.avancar(12);
        c.fechar(b, 2);
    }
    // The three bands are always added and each hides itself when its field is blank, so an event
    // shows just the texts it has.
    MontarTextoLivre(c, QStringLiteral("bndJustificativa"), QStringLiteral("Justificativa"), ev, QStringLiteral("xJust"));
    MontarTextoLivre(c, QStringLiteral("bndCorrecao"), QStringLiteral("Correção"), ev, QStringLiteral("xCorrecao"));
    MontarTextoLivre(c, QStringLiteral("bndCondicaoUso"), QStringLiteral("Condições de uso"), ev, QStringLiteral("xCondUso"));
    {
        Band &b = c.banda(BandKind::Title, QStringLiteral("bndNFeEvento"), temNFe);
        c.linha(b);
        c.memo(b, QStringLiteral("mmNFeEvento"),
               [ide, imp](const RowContext &) {
                   // The line break splits the memo in two: the note's number, series and date,
                   // then its total. The four values are replaced in one pass, so their content
                   // cannot be mistaken for a mark.
                   return QStringLiteral("NFC-e nº %1  Série %2  %3\nValor total R$ %4")
                       .arg(ide->Texto(QStringLiteral("NNF")), ide->Texto(QStringLiteral("Serie")),
                            ide->Texto(QStringLiteral("DEmi")), Dinheiro(imp->Numero(QStringLiteral("VNF"))));
               },
               c.f().negrito, Align::Center);
        c.memo(b, QStringLiteral("mmConsumidorEvento"), c.campo(QStringLiteral("Destinatario"), QStringLiteral("Consumidor")),
               c.f().normal, Align::Center);
        c.fechar(b, 1);
    }
    MontarRodapeSistema(c);
    return r;
}

std::unique_ptr<Report> MontarInutilizacao(const TVUZoNFeFRClass &m, const PageSetup &pagina)
{
    // Laid out like the event report, with no attached dataset: title and summary bands read the
    // first record of the voiding table, and the page width is the one thing that varies with the
    // paper.
    auto r = std::make_unique<Report>();
    r->name = QStringLiteral("Inutilizacao");
    r->page = pagina;
    Construtor c(m, *r, 0, pagina.contentWidth());
    const TDanfeDataSet *in = &c.ds(QStringLiteral("Inutilizacao"));
    MontarTitulo(c, [](const RowContext &) { return QStringLiteral("INUTILIZAÇÃO DE NUMERAÇÃO"); },
                 [in](const RowContext &) { return in->Texto(QStringLiteral("TpAmb")); });
    {
        Band &b = c.banda(BandKind::Title, QStringLiteral("bndDadosInutilizacao"));
        c.memo(b, QStringLiteral("mmDadosInutilizacao"), Linhas([in]() -> QList<QPair<QString, QString>> {
                   auto t = [in](const char *campo) { return in->Texto(QString::fromLatin1(campo)); };
                   // The number range is printed as one line, so a range from 1 to 10 reads
                   // "Numeração: 1 a 10"; a single voided number still shows both ends.
                   return {{QStringLiteral("CNPJ"), t("CNPJ")},
                           {QStringLiteral("UF"), t("cUF")},
                           {QStringLiteral("Modelo"), t("Modelo")},
                           {QStringLiteral("Série"), t("Serie")},
                           {QStringLiteral("Ano"), t("Ano")},
                           {QStringLiteral("Numeração"), t("nNFIni") + QStringLiteral(" a ") + t("nNFFin")},
                           {QStringLiteral("Situação"), t("cStat") + QStringLiteral(" - ") + t("xMotivo")},
                           {QStringLiteral("Protocolo"), t("nProt")},
                           {QStringLiteral("Data e hora do recebimento"), DataHoraCampo(in, QStringLiteral("dhRecbto"))},
                           {QStringLiteral("Versão"), t("versao")},
                           {QStringLiteral("Aplicativo"), t("verAplic")},
                           {QStringLiteral("Identificação"), t("ID")}};
               }),
               c.f().normal);
        c.fechar(b, 1);
    }
    MontarTextoLivre(c, QStringLiteral("bndJustificativa"), QStringLiteral("Justificativa"), in, QStringLiteral("xJust"));
    MontarRodapeSistema(c);
    return r;
}

} // namespace

QString NomeDoModelo(const QString &AModelo)
{
    // Any model other than "65" gives "NF-e", an empty one included.
    return AModelo.trimmed() == QLatin1String("65") ? QStringLiteral("NFC-e") : QStringLiteral("NF-e");
}

QString TituloDoEvento(const QString &ADescricaoTipoEvento, const QString &AModelo)
{
    // The display names say "NF-e" for both models; a consumer's receipt is
    // an NFC-e, and the document's name keeps its own letters in capitals.
    QString titulo = ADescricaoTipoEvento.toUpper();
    // The search text is in capitals because the whole title has just been converted, and the
    // replacement is case-sensitive. With model 65, "Cancelamento de NF-e" becomes "CANCELAMENTO
    // DE NF-E" and then "CANCELAMENTO DE NFC-e".
    titulo.replace(QStringLiteral("NF-E"), NomeDoModelo(AModelo));
    return titulo;
}

PageSetup PaginaDoLayout(TLayoutDANFe ALayout)
{
    if (ALayout == TLayoutDANFe::A4)
        return PageSetup::a4(10);
    PageSetup p;
    // The event and voiding layouts also come through here and get the 80 mm width by default.
    // With the 4 mm side margins the printable width is 72 mm, or 50 mm on the narrow roll, and
    // the font sizes and column widths follow from that.
    p.width = ALayout == TLayoutDANFe::Bobina58 ? 58 : 80;
    p.height = 0;
    p.roll = true;
    p.marginLeft = p.marginRight = 4;
    p.marginTop = p.marginBottom = 2;
    return p;
}

std::unique_ptr<Report> MontarLayoutDANFe(TLayoutDANFe ALayout, const TVUZoNFeFRClass &AMotor, const PageSetup &APagina)
{
    // The page is a separate argument, so the event and voiding reports can be built for a roll or
    // for A4. Both roll layouts leave the switch for the shared builder below, since the page
    // already carries their width.
    switch (ALayout) {
    case TLayoutDANFe::A4: return MontarA4(AMotor, APagina);
    case TLayoutDANFe::Eventos: return MontarEventos(AMotor, APagina);
    case TLayoutDANFe::Inutilizacao: return MontarInutilizacao(AMotor, APagina);
    case TLayoutDANFe::Bobina80:
    case TLayoutDANFe::Bobina58: break;
    }
    return MontarBobina(AMotor, APagina);
}
