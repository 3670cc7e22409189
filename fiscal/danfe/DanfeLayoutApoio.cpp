/*
 * Builds the bands shared by the receipt layouts and the small drawing helpers they are made of. A
 * builder opens a band, places objects at a running cursor that moves down in millimetres, and
 * closes the band by turning the cursor into its height. Nothing is read from the datasets while
 * building: each object or condition carries a function that fetches its value when the report is
 * printed. These functions hold plain pointers to the engine's datasets, so the engine must
 * outlive the report.
 */
#include "fiscal/danfe/DanfeLayoutApoio.h"

#include "fiscal/services/DANFeFormatos.h"

#include <QRegularExpression>

namespace danfe_layout {

Fontes FontesPara(double largura)
{
    // A width of 50 mm gives 6.5, 72 mm gives 7.5 and 190 mm gives 8.5. The other sizes follow
    // from the base: with 6.5 the small font is 5.5, the title 7.5 and the highlight 9.
    const double base = largura < 55 ? 6.5 : (largura > 120 ? 8.5 : 7.5);
    Fontes f;
    f.normal = Font{kSansFont, base};
    f.negrito = Font{kSansFont, base, true};
    f.pequeno = Font{kSansFont, base - 1};
    f.pequenoNegrito = Font{kSansFont, base - 1, true};
    f.titulo = Font{kSansFont, base + 1, true};
    f.destaque = Font{kSansFont, base + 2.5, true};
    return f;
}

Construtor::Construtor(const TVUZoNFeFRClass &AMotor, Report &ARelatorio, double AX, double ALargura)
    : m_motor(AMotor), m_relatorio(ARelatorio), m_x(AX), m_largura(ALargura), m_fontes(FontesPara(ALargura))
{
}

Texto Construtor::campo(const QString &dataset, const QString &nome) const
{
    // Captures the dataset's address and a copy of the field name, not the builder, so the
    // function still works after the builder is gone.
    const TDanfeDataSet *d = &ds(dataset);
    return [d, nome](const RowContext &) { return d->Texto(nome); };
}

Texto Construtor::linhaAtual(const QString &nome)
{
    return [nome](const RowContext &ctx) { return ctx.text(nome); };
}

Band &Construtor::banda(BandKind tipo, const QString &nome, Condicao visivel)
{
    Band &b = m_relatorio.addBand(tipo, 0, nome);
    // The condition runs again each time the band is about to print, so a detail band can appear
    // for one row and be hidden for the next. Without a condition the band keeps its default
    // visibility.
    if (visivel)
        b.beforePrint = [visivel](Band &band, const RowContext &ctx) { band.visible = visivel(ctx); };
    // The builder has a single cursor for all its bands, so a band must be closed before the next
    // one is opened; otherwise its height would come from the other band's content.
    m_cursor = 0;
    return b;
}

void Construtor::fechar(Band &b, double folga) { b.height = m_cursor + folga; }

ReportObject &Construtor::memo(Band &b, const QString &nome, Texto texto, const Font &fonte, Align alinhamento,
                               double dx, double w)
{
    // The cursor moves by one text line only, whatever the text will need when printed. A negative
    // width means what is left after the indent: 72 mm with an indent of 34.4 leaves 37.6.
    const double altura = lineHeightMm(fonte);
    ReportObject o = ReportObject::makeMemo(nome, m_x + dx, m_cursor, w < 0 ? m_largura - dx : w, altura, QString(),
                                            fonte, alinhamento);
    o.expression = std::move(texto);
    m_cursor += altura;
    return b.add(o);
}

void Construtor::par(Band &b, const QString &nome, const QString &rotulo, Texto valor, const Font &fonte)
{
    // The label box covers the left 65% and the value box the right 50%, so they share a strip: on
    // 72 mm the label runs from 0 to 46.8 and the value from 36 to 72. The value is right-aligned,
    // which leaves that strip to long labels as long as the value is short.
    const double altura = lineHeightMm(fonte);
    b.add(ReportObject::makeText(QStringLiteral("lbl") + nome, m_x, m_cursor, m_largura * 0.65, altura, rotulo, fonte));
    ReportObject v = ReportObject::makeText(QStringLiteral("val") + nome, m_x + m_largura * 0.5, m_cursor,
                                            m_largura * 0.5, altura, QString(), fonte, Align::Right);
    v.expression = std::move(valor);
    b.add(v);
    m_cursor += altura;
}

void Construtor::linha(Band &b, const QString &nome)
{
    // The line is drawn 0.5 mm below the cursor and the next object starts 0.7 mm under it.
    b.add(ReportObject::makeLine(nome.isEmpty() ? QStringLiteral("linha") : nome, m_x, m_cursor + 0.5, m_largura, 0,
                                 0.25));
    m_cursor += 1.2;
}

// An empty or unset field counts as no.
bool Sim(const QString &v) { return v.trimmed().compare(QLatin1String("S"), Qt::CaseInsensitive) == 0; }

QString Dinheiro(double v) { return FormatarValorBR(v); }

QString SemMarcacao(const QString &v)
{
    // Matches just the opening and closing bold tags, in either case; other markup stays in the
    // text. The expression is static so that it is compiled once.
    static const QRegularExpression marcas(QStringLiteral("</?b>"), QRegularExpression::CaseInsensitiveOption);
    QString r = v;
    r.remove(marcas);
    return r.trimmed();
}

void MontarRodapeDANFCe(Construtor &c, Report &r, double ladoQrCode)
{
    // The datasets are taken as pointers because the functions below copy them and run after this
    // function has returned; a captured reference to a local would be dangling by then.
    const Fontes &f = c.f();
    const TDanfeDataSet *par = &c.ds(QStringLiteral("Parametros"));
    const TDanfeDataSet *imp = &c.ds(QStringLiteral("CalculoImposto"));
    const TDanfeDataSet *ide = &c.ds(QStringLiteral("Identificacao"));
    const TDanfeDataSet *inf = &c.ds(QStringLiteral("InformacoesAdicionais"));
    const TDanfeDataSet *pag = &c.ds(QStringLiteral("Pagamento"));
    auto lateral = [par](const RowContext &) { return Sim(par->Texto(QStringLiteral("QrCodeLateral"))); };
    // With VDesc 10 and vICMSDeson 2 the result is 12 when the parameter is set and 10 when it is
    // not. The band's condition and its printed value both call this function, so they cannot
    // disagree.
    auto desconto = [par, imp]() {
        double d = imp->Numero(QStringLiteral("VDesc"));
        if (par->Valor(QStringLiteral("ExibeICMSDesoneradoComoDesconto")).toBool())
            d += imp->Numero(QStringLiteral("vICMSDeson"));
        return d;
    };
    auto acrescimo = [imp]() {
        return imp->Numero(QStringLiteral("VOutro")) + imp->Numero(QStringLiteral("VFrete"))
            + imp->Numero(QStringLiteral("VSeg"));
    };
    auto dinheiro = [imp](const char *campo) {
        const QString nome = QString::fromLatin1(campo);
        return [imp, nome](const RowContext &) { return Dinheiro(imp->Numero(nome)); };
    };

    {
        Band &b = c.banda(BandKind::Summary, QStringLiteral("bndTotais"));
        c.linha(b);
        c.par(b, QStringLiteral("QtdeItens"), QStringLiteral("Qtde. total de itens"),
              c.campo(QStringLiteral("Parametros"), QStringLiteral("QtdeItens")), f.normal);
        c.par(b, QStringLiteral("ValorTotal"), QStringLiteral("Valor total R$"), dinheiro("VProd"), f.normal);
        c.fechar(b, 0);
    }
    {
        // A total of zero hides the whole band, not just the figure. The sum is kept positive for
        // this test and the minus sign is added to the text.
        Band &b = c.banda(BandKind::Summary, QStringLiteral("bndDescontos"),
                          [desconto](const RowContext &) { return desconto() > 0; });
        c.par(b, QStringLiteral("Descontos"), QStringLiteral("Descontos R$"),
              [desconto](const RowContext &) { return u'-' + Dinheiro(desconto()); }, f.normal);
        c.fechar(b, 0);
    }
    {
        Band &b = c.banda(BandKind::Summary, QStringLiteral("bndAcrescimos"),
                          [acrescimo](const RowContext &) { return acrescimo() > 0; });
        c.par(b, QStringLiteral("Acrescimos"), QStringLiteral("Acréscimos R$"),
              [acrescimo](const RowContext &) { return Dinheiro(acrescimo()); }, f.normal);
        c.fechar(b, 0);
    }
    {
        Band &b = c.banda(BandKind::Summary, QStringLiteral("bndValorPagar"));
        c.par(b, QStringLiteral("ValorPagar"), QStringLiteral("Valor a Pagar R$"), dinheiro("ValorApagar"), f.negrito);
        c.avancar(0.6);
        // This row is the heading of the payment list: its label and value stand over the two
        // columns that the subreport prints below.
        c.par(b, QStringLiteral("FormaPagamento"), QStringLiteral("FORMA PAGAMENTO"),
              [](const RowContext &) { return QStringLiteral("VALOR PAGO R$"); }, f.pequenoNegrito);
        // The payments are rows of another dataset, so they need a report of their own to repeat a
        // detail band. Its builder starts at x 0 because the subreport object already carries the
        // outer position, and its separate cursor leaves the outer band's cursor untouched.
        auto sub = std::make_shared<Report>();
        sub->data = pag;
        Construtor cs(c.motor(), *sub, 0, c.largura());
        {
            Band &d = cs.banda(BandKind::Detail, QStringLiteral("bndPagamento"));
            cs.par(d, QStringLiteral("Pagamento"), QString(),
                   [](const RowContext &ctx) { return Dinheiro(ctx.value(QStringLiteral("vPag")).toDouble()); },
                   f.normal);
            // The row was built with an empty fixed label; the label is the first object added, so
            // giving it an expression makes it show the payment's own text for each row. If the
            // row builder added the value first, this would overwrite the amount.
            d.objects.first().expression = Construtor::linhaAtual(QStringLiteral("tPag"));
            cs.fechar(d, 0);
        }
        // The cursor is not moved past the subreport, so an object added after it would be placed
        // at the same height. Keep it last in this band.
        b.add(ReportObject::makeSubReport(QStringLiteral("srPagamentos"), c.x(), c.cursor(), c.largura(), sub));
        c.fechar(b, 0.4);
    }
    {
        Band &b = c.banda(BandKind::Summary, QStringLiteral("bndMensagemFiscal"), [ide](const RowContext &) {
            return !ide->Texto(QStringLiteral("MensagemFiscal")).isEmpty();
        });
        c.linha(b);
        c.memo(b, QStringLiteral("mmMensagemFiscal"), c.campo(QStringLiteral("Identificacao"), QStringLiteral("MensagemFiscal")),
               f.negrito, Align::Center);
        c.fechar(b);
    }
    {
        // This band and the QR code band further down share one condition, and the side-by-side
        // band uses its opposite. For a given setting, either those two print or the combined one
        // does.
        Band &b = c.banda(BandKind::Summary, QStringLiteral("bndConsultaChave"),
                          [lateral](const RowContext &ctx) { return !lateral(ctx); });
        c.linha(b);
        c.memo(b, QStringLiteral("mmConsulte"), [](const RowContext &) { return QStringLiteral("Consulte pela Chave de Acesso em"); },
               f.pequenoNegrito, Align::Center);
        c.memo(b, QStringLiteral("mmURL"), c.campo(QStringLiteral("Identificacao"), QStringLiteral("URL")), f.pequeno,
               Align::Center);
        c.memo(b, QStringLiteral("mmChave"), c.campo(QStringLiteral("Identificacao"), QStringLiteral("Chave")), f.normal,
               Align::Center);
        c.fechar(b);
    }
    {
        Band &b = c.banda(BandKind::Summary, QStringLiteral("bndConsumidor"));
        c.linha(b);
        c.memo(b, QStringLiteral("mmConsumidor"), c.campo(QStringLiteral("Destinatario"), QStringLiteral("Consumidor")),
               f.normal, Align::Center);
        c.fechar(b);
    }
    {
        Band &b = c.banda(BandKind::Summary, QStringLiteral("bndIdentificacao"));
        c.linha(b);
        c.memo(b, QStringLiteral("mmIdentificacao"),
               [ide](const RowContext &) {
                   // The three values go in with one call, which replaces the marks in a single
                   // pass, so a percent sign and digit inside a value is not taken for a mark.
                   return QStringLiteral("NFC-e nº %1  Série %2  %3")
                       .arg(ide->Texto(QStringLiteral("NNF")), ide->Texto(QStringLiteral("Serie")),
                            ide->Texto(QStringLiteral("DEmi")));
               },
               f.negrito, Align::Center);
        c.fechar(b, 0.2);
    }
    {
        Band &b = c.banda(BandKind::Summary, QStringLiteral("ChildContingenciaIdentificacao"));
        c.memo(b, QStringLiteral("mmVia"), c.campo(QStringLiteral("Parametros"), QStringLiteral("DescricaoViaEstabelec")),
               f.negrito, Align::Center);
        c.fechar(b, 0.2);
    }
    {
        Band &b = c.banda(BandKind::Summary, QStringLiteral("bndProtocolo"));
        c.memo(b, QStringLiteral("Memo25"),
               [par](const RowContext &) {
                   // Blank parts are skipped, so a single filled field prints one line without an
                   // empty one before or after it.
                   QStringList partes;
                   for (const char *campo : {"Contingencia_Descricao", "Contingencia_Valor"}) {
                       const QString t = par->Texto(QString::fromLatin1(campo)).trimmed();
                       if (!t.isEmpty())
                           partes << t;
                   }
                   return partes.join(u'\n');
               },
               f.pequeno, Align::Center);
        c.fechar(b, 0.2);
    }
    {
        Band &b = c.banda(BandKind::Summary, QStringLiteral("bndQrCode"),
                          [lateral](const RowContext &ctx) { return !lateral(ctx); });
        c.linha(b);
        c.memo(b, QStringLiteral("mmLeitorQrCode"), [](const RowContext &) { return QStringLiteral("Consulta via leitor de QR Code"); },
               f.pequenoNegrito, Align::Center);
        c.avancar(0.5);
        // Centred in the builder's width: 72 mm with a 38 mm code leaves 17 mm on each side.
        // Adding an object does not move the cursor, so the code's height is added by hand below.
        b.add(ReportObject::makeQrCode(QStringLiteral("ImgQrCode"), c.x() + (c.largura() - ladoQrCode) / 2, c.cursor(),
                                       ladoQrCode, QString()));
        c.avancar(ladoQrCode);
        c.fechar(b, 0.5);
    }
    {
        Band &b = c.banda(BandKind::Summary, QStringLiteral("bndQrCodeLateral"), lateral);
        c.linha(b);
        const double topo = c.cursor();
        // The code may take at most 45% of the line so that the texts fit beside it. On 72 mm, a
        // requested 38 becomes 32.4, the texts start at 34.4 and have 37.6 left; on 50 mm, 27.5
        // becomes 22.5.
        const double lado = std::min(ladoQrCode, c.largura() * 0.45);
        b.add(ReportObject::makeQrCode(QStringLiteral("ImgQrCodeLateral"), c.x(), topo + 0.5, lado, QString()));
        const double dx = lado + 2;
        c.memo(b, QStringLiteral("mmLeitorQrCodeLateral"),
               [](const RowContext &) { return QStringLiteral("Consulta via leitor de QR Code"); }, f.pequenoNegrito,
               Align::Left, dx);
        c.avancar(0.5);
        c.memo(b, QStringLiteral("mmConsulteLateral"),
               [](const RowContext &) { return QStringLiteral("Consulte pela Chave de Acesso em"); }, f.pequenoNegrito,
               Align::Left, dx);
        c.memo(b, QStringLiteral("mmURLLateral"), c.campo(QStringLiteral("Identificacao"), QStringLiteral("URL")),
               f.pequeno, Align::Left, dx);
        c.memo(b, QStringLiteral("mmChaveLateral"), c.campo(QStringLiteral("Identificacao"), QStringLiteral("Chave")),
               f.pequeno, Align::Left, dx);
        // The texts moved the cursor, but the code beside them may reach lower. This pushes the
        // cursor to at least 1 mm past the code's nominal height, and the zero keeps it from
        // moving back up when the texts are the taller side.
        c.avancar(std::max(0.0, topo + lado + 1 - c.cursor()));
        c.fechar(b, 0.5);
    }
    {
        Band &b = c.banda(BandKind::Summary, QStringLiteral("ValorTributos"));
        c.linha(b);
        c.memo(b, QStringLiteral("mmTributos"),
               [imp](const RowContext &) {
                   QString t = QStringLiteral("Tributos Totais Incidentes (Lei Federal 12.741/2012) R$ ")
                       + Dinheiro(imp->Numero(QStringLiteral("VTotTrib")));
                   const QString fonte = imp->Texto(QStringLiteral("VTribFonte"));
                   return fonte.isEmpty() ? t : t + u' ' + fonte;
               },
               f.pequeno, Align::Center);
        c.fechar(b);
    }
    {
        // Visibility depends on the line count kept by the dataset, not on the text: with a count
        // of 0 the band stays hidden even if OBS has content.
        Band &b = c.banda(BandKind::Summary, QStringLiteral("bndInformacoesAdicionais"), [inf](const RowContext &) {
            return inf->Valor(QStringLiteral("LinhasOBS")).toInt() > 0;
        });
        c.linha(b);
        c.memo(b, QStringLiteral("mmOBS"), [inf](const RowContext &) { return SemMarcacao(inf->Texto(QStringLiteral("OBS"))); },
               f.pequeno);
        c.fechar(b);
    }
    {
        // The contingency lines of an offline note not yet authorized are
        // already in the fiscal message.
        auto mensagem = [inf](const RowContext &) { return SemMarcacao(inf->Texto(QStringLiteral("MensagemSEFAZ"))); };
        // The condition tests the text after the tags are removed, so a message made of tags or
        // blanks alone does not leave an empty band.
        Band &b = c.banda(BandKind::Summary, QStringLiteral("bndMensagemSefaz"), [mensagem, ide, par](const RowContext &ctx) {
            // Both parts must hold: with TpEmis "9" and an empty nProt the band is hidden, and
            // once nProt is filled the same note prints its message again.
            const bool offlinePendente = ide->Texto(QStringLiteral("TpEmis")) == QLatin1String("9")
                && par->Texto(QStringLiteral("nProt")).isEmpty();
            return !offlinePendente && !mensagem(ctx).isEmpty();
        });
        c.memo(b, QStringLiteral("mmMensagemSefaz"), mensagem, f.pequeno, Align::Center);
        c.fechar(b);
    }
    {
        Band &b = c.banda(BandKind::Summary, QStringLiteral("bndRodape"));
        c.linha(b);
        c.memo(b, QStringLiteral("mmSistema"),
               [par](const RowContext &) {
                   // The two texts are joined without a separator, so any space between them has
                   // to be in the fields.
                   return par->Texto(QStringLiteral("Sistema")) + par->Texto(QStringLiteral("Usuario"));
               },
               f.pequeno, Align::Center);
        c.fechar(b);
    }
}

}
