/*
 * Turns a batch of titles into a rendered document of payment slips in one of four layouts, and
 * finds a bank's logo in a folder by its number. DocumentoBoletos first formats every printed
 * value of every title into a table of strings, then has Montador lay out a single detail band
 * once. The fields in that band hold no title data, only expressions that look up a key in the
 * table by row number, and rendering runs the band once per data row. The value table and the data
 * source must therefore keep the same titles in the same order. Positions are absolute
 * millimetres, and the section methods that stack vertically return the height they used so the
 * caller can place the next one.
 */
#include "cash_receivables/boletos/LayoutBoleto.h"

#include "core/routines/untFuncoes.h"
#include "platform/print/ReportModel.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <functional>
#include <memory>

namespace boletos {

using namespace pdv::print;

namespace {

using Valores = QList<QHash<QString, QString>>;

const Font kRotulo{kSansFont, 5.5};
const Font kValor{kSansFont, 8};
const Font kValorNegrito{kSansFont, 8, true};
const Font kValorCompacto{kSansFont, 7};
const Font kBanco{kSansFont, 14, true};

// Also the row step in the full-size sections: each adds it to yy after a row of cells, so
// changing it changes the heights they return.
constexpr double kLinhaCelula = 7.5; // height of a labelled cell, mm
// Width of the right-hand column (due date, amounts) in the slip and both receipts; sharing it
// keeps those columns aligned down the page.
constexpr double kColunaDireita = 45;

// An invalid date becomes an empty string, so its cell prints blank.
QString Data(const QDate &d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

// Expects bare digits, because the length alone picks the format: 14 digits go to the CNPJ
// formatter, 11 or fewer to the CPF one.
QString Documento(const QString &digitos)
{
    // The formatter may answer with an empty string; the digits are then printed as they came
    // rather than lost.
    const QString f = digitos.size() > 11 ? FormataCNPJ(digitos) : FormataCPF(digitos);
    return f.isEmpty() ? digitos : f;
}

// What each title prints, by name.
QHash<QString, QString> ValoresTitulo(const DadosImpressao &d, const Titulo &t)
{
    // The bank is dereferenced without a test, so d.banco must be set before printing.
    const Banco &b = *d.banco;
    const Cedente &c = d.cedente;
    const Pagador &s = t.Sacado;
    QHash<QString, QString> v;
    v[QStringLiteral("NumeroBanco")] = b.NumeroComDigito();
    v[QStringLiteral("LinhaDigitavel")] = t.LinhaDigitavel;
    v[QStringLiteral("CodigoBarras")] = t.CodigoBarras;
    v[QStringLiteral("LocalPagamento")] = t.LocalPagamento;
    v[QStringLiteral("Vencimento")] = Data(t.Vencimento);
    v[QStringLiteral("Beneficiario")] =
        c.NomeCedente + (c.CNPJCPF.isEmpty() ? QString() : QStringLiteral(" - CPF/CNPJ: ") + Documento(c.CNPJCPF));
    // Blank parts are filtered out before joining, so a missing district leaves no doubled
    // separator: "Rua A", "10", no district, "Santos" and "SP" give "Rua A, 10 - Santos/SP".
    v[QStringLiteral("EnderecoBeneficiario")] =
        QStringList{c.Logradouro + (c.NumeroRes.isEmpty() ? QString() : QStringLiteral(", ") + c.NumeroRes), c.Bairro,
                    c.Cidade + (c.UF.isEmpty() ? QString() : QStringLiteral("/") + c.UF)}
            .filter(QRegularExpression(QStringLiteral("\\S")))
            .join(QStringLiteral(" - "));
    // How agency, account and own number are written differs by bank, so this and NossoNumero are
    // left to the bank object.
    v[QStringLiteral("AgenciaCodigo")] = b.AgenciaCodigoCedente(c);
    v[QStringLiteral("DataDocumento")] = Data(t.DataDocumento);
    v[QStringLiteral("NumeroDocumento")] = t.NumeroDocumento;
    v[QStringLiteral("EspecieDoc")] = t.EspecieDoc;
    v[QStringLiteral("Aceite")] = t.Aceite ? QStringLiteral("S") : QStringLiteral("N");
    v[QStringLiteral("DataProcessamento")] = Data(t.DataProcessamento.date());
    v[QStringLiteral("NossoNumero")] = b.NossoNumeroImpresso(t, c);
    v[QStringLiteral("Carteira")] = t.Carteira;
    // A blank currency kind prints as R$.
    v[QStringLiteral("Especie")] = t.EspecieMod.trimmed().isEmpty() ? QStringLiteral("R$") : t.EspecieMod;
    v[QStringLiteral("ValorDocumento")] = formatMoney(t.ValorDocumento);
    // One message per line; the same text fills the instructions box of the slip and the receipt,
    // and the notes box of the invoice.
    v[QStringLiteral("Instrucoes")] = t.Mensagem.join(QLatin1Char('\n'));
    v[QStringLiteral("Pagador")] =
        s.NomeSacado + (s.CNPJCPF.isEmpty() ? QString() : QStringLiteral(" - CPF/CNPJ: ") + Documento(s.CNPJCPF));
    v[QStringLiteral("PagadorEndereco")] =
        s.Logradouro + (s.Numero.isEmpty() ? QString() : QStringLiteral(", ") + s.Numero)
        + (s.Bairro.isEmpty() ? QString() : QStringLiteral(" - ") + s.Bairro);
    // Only an 8-character CEP gets its hyphen (01310100 becomes 01310-100); any other length is
    // printed unchanged.
    const QString cep = s.CEP.size() == 8 ? s.CEP.left(5) + QLatin1Char('-') + s.CEP.mid(5) : s.CEP;
    v[QStringLiteral("PagadorCidade")] =
        QStringList{cep, s.Cidade + (s.UF.isEmpty() ? QString() : QStringLiteral("/") + s.UF)}
            .filter(QRegularExpression(QStringLiteral("\\S")))
            .join(QStringLiteral(" - "));
    // Reads "2/12" for the second of twelve, and stays empty when the title has no instalment
    // total.
    v[QStringLiteral("Parcela")] =
        t.TotalParcelas > 0 ? QStringLiteral("%1/%2").arg(t.Parcela).arg(t.TotalParcelas) : QString();
    return v;
}

// Builds the objects of one band; every value is read from the row's title.
class Montador {
public:
    // The band and the print data are held by reference and must outlive this object; the value
    // table is shared, because the expressions handed to the band keep using it.
    Montador(Band &b, std::shared_ptr<const Valores> valores, const DadosImpressao &d)
        : m_b(b), m_v(std::move(valores)), m_d(d)
    {
    }

    // Adds a field whose text is looked up at render time under `chave`, a key of ValoresTitulo. A
    // key missing from the table prints as blank, with no error, so a new field needs its entry
    // there too.
    ReportObject &valor(const QString &nome, const QString &chave, double x, double y, double w, double h,
                        const Font &f = kValor, Align a = Align::Left)
    {
        ReportObject o = ReportObject::makeText(nome, x, y, w, h, QString(), f, a);
        o.expression = Campo(chave);
        return m_b.add(o);
    }
    // Adds fixed text, the same for every title; anything that varies by title has to go through
    // valor or a memo with an expression.
    void texto(const QString &nome, double x, double y, double w, double h, const QString &t, const Font &f = kRotulo,
               Align a = Align::Left)
    {
        m_b.add(ReportObject::makeText(nome, x, y, w, h, t, f, a));
    }
    // A boxed cell with its label at the top and the value below.
    void celula(const QString &prefixo, double x, double y, double w, const QString &rotulo, const QString &chave,
                Align a = Align::Left, const Font &f = kValor, double h = kLinhaCelula)
    {
        // An empty `chave` gives a box and label with nothing inside, used for the cells filled in
        // by hand or by the bank. At the default 7.5 mm height the value gets 4.5 mm, starting 2.9
        // mm down, below the label.
        m_b.add(ReportObject::makeBox(prefixo + QStringLiteral("Box") + chave, x, y, w, h, 0.15));
        texto(prefixo + QStringLiteral("lbl") + chave, x + 0.8, y + 0.3, w - 1.6, 2.4, rotulo);
        if (!chave.isEmpty())
            valor(prefixo + chave, chave, x + 0.8, y + 2.9, w - 1.6, h - 3.0, f, a);
    }
    // Logo (or the bank's name), the bank number between bars, and at the
    // right either the digitable line or a caption. Narrow slips (the
    // booklet's) get a smaller logo and number.
    void cabecalho(const QString &prefixo, double x, double y, double w, const QString &direita, bool linhaDigitavel)
    {
        // At w = 190 the logo takes 40 mm and the number 22; the booklet's 141 mm slip falls below
        // the limit and gets 26 and 17.
        const bool estreito = w < 160;
        const double logo = estreito ? 26 : 40, numero = estreito ? 17 : 22;
        // Without a logo image the bank's name is printed in its place, so a null logo is a normal
        // case.
        if (!m_d.logo.isNull())
            m_b.add(ReportObject::makeImage(prefixo + QStringLiteral("Logo"), x, y + 0.5, logo - 2, 8, m_d.logo));
        else
            texto(prefixo + QStringLiteral("NomeBanco"), x, y + 3, logo, 5, m_d.banco->Nome(),
                  Font{kSansFont, estreito ? 7.0 : 9.0, true});
        m_b.add(ReportObject::makeLine(prefixo + QStringLiteral("Barra1"), x + logo + 1, y + 1, 0, 8, 0.5));
        valor(prefixo + QStringLiteral("NumeroBanco"), QStringLiteral("NumeroBanco"), x + logo + 1, y + 2.5, numero, 6,
              Font{kSansFont, estreito ? 11.0 : 14.0, true}, Align::Center);
        m_b.add(ReportObject::makeLine(prefixo + QStringLiteral("Barra2"), x + logo + numero + 1, y + 1, 0, 8, 0.5));
        // What is left after the second bar, less a 2 mm gap: 190 - 40 - 22 - 3 = 125 mm on a
        // full-width slip, 141 - 26 - 17 - 3 = 95 mm on the booklet's.
        const double resto = w - logo - numero - 3;
        if (linhaDigitavel)
            valor(prefixo + QStringLiteral("LinhaDigitavel"), QStringLiteral("LinhaDigitavel"), x + w - resto, y + 3.5, resto,
                  5, FonteQueCabe(resto), Align::Right);
        else
            texto(prefixo + QStringLiteral("Titulo"), x + w - resto, y + 4, resto, 5, direita, Font{kSansFont, 9, true},
                  Align::Right);
        // The rule closes the header 9.5 mm down; the sections start their first row at y + 10 and
        // rely on that.
        m_b.add(ReportObject::makeLine(prefixo + QStringLiteral("Base"), x, y + 9.5, w, 0, 0.5));
    }
    // The largest bold size up to 10.5 pt in which a digitable line fits.
    static Font FonteQueCabe(double largura)
    {
        // A sample with the full 47 digits and the punctuation of a digitable line. The layout is
        // built once for all titles, so the size cannot depend on any one title's line.
        static const QString amostra = QStringLiteral("00000.00000 00000.000000 00000.000000 0 00000000000000");
        Font f{kSansFont, 10.5, true};
        // Goes down in half points and stops at 6 pt even if the sample is still too wide, so the
        // loop always ends and the text stays legible.
        while (f.sizePt > 6 && textWidthMm(f, amostra) > largura)
            f.sizePt -= 0.5;
        return f;
    }
    // Draws a dashed cut line from separate 1.5 mm strokes, one every 3 mm. Note that y comes
    // before x here, unlike the other methods, and that with `vertical` the w argument is the
    // length downwards.
    void corte(double y, double x, double w, bool vertical = false)
    {
        if (vertical) {
            for (double yy = 0; yy < w; yy += 3)
                m_b.add(ReportObject::makeLine(QStringLiteral("Corte"), x, y + yy, 0, 1.5, 0.15));
            // The vertical cut carries no caption; the one below is placed against the right end
            // of a horizontal line.
            return;
        }
        for (double xx = 0; xx < w; xx += 3)
            m_b.add(ReportObject::makeLine(QStringLiteral("Corte"), x + xx, y, 1.5, 0, 0.15));
        texto(QStringLiteral("lblCorte"), x + w - 50, y + 0.5, 50, 2.4, QStringLiteral("Corte na linha pontilhada"),
              kRotulo, Align::Right);
    }

    // The payment slip from (x, y), w wide; its height.
    double ficha(double x, double y, double w, bool compacta)
    {
        // The prefix keeps the slip's object names apart from those of the receipt or invoice
        // drawn in the same band.
        const QString p = QStringLiteral("Ficha");
        const double dir = x + w - kColunaDireita;
        const double esq = w - kColunaDireita;
        // The compact form saves height in the rows, the deductions column and the payer box. With
        // the 10 mm header and 15 mm bar code area, the full slip comes to 10 + 30 + 37.5 + 14 +
        // 15 = 106.5 mm and the compact one to 10 + 26 + 25 + 11 + 15 = 87 mm.
        const double h = compacta ? 6.5 : kLinhaCelula;
        const Font fv = compacta ? kValorCompacto : kValor;
        const Font fn{kSansFont, fv.sizePt, true};
        cabecalho(p, x, y, w, QString(), true);
        double yy = y + 10;
        celula(p, x, yy, esq, QStringLiteral("Local de pagamento"), QStringLiteral("LocalPagamento"), Align::Left, fv, h);
        celula(p, dir, yy, kColunaDireita, QStringLiteral("Vencimento"), QStringLiteral("Vencimento"), Align::Right,
               fn, h);
        yy += h;
        celula(p, x, yy, esq, QStringLiteral("Beneficiário"), QStringLiteral("Beneficiario"), Align::Left, fv, h);
        celula(p, dir, yy, kColunaDireita, QStringLiteral("Agência/Código do Beneficiário"), QStringLiteral("AgenciaCodigo"),
               Align::Right, fv, h);
        yy += h;
        // The left part is split in sixths; the factors in each of the next two rows must add up
        // to 6 (1.2 + 1.5 + 0.9 + 0.7 + 1.7 here) for the last cell to meet the right column.
        const double q = esq / 6;
        celula(p, x, yy, q * 1.2, QStringLiteral("Data do documento"), QStringLiteral("DataDocumento"), Align::Left, fv, h);
        celula(p, x + q * 1.2, yy, q * 1.5, QStringLiteral("Nº do documento"), QStringLiteral("NumeroDocumento"), Align::Left,
               fv, h);
        celula(p, x + q * 2.7, yy, q * 0.9, QStringLiteral("Espécie doc."), QStringLiteral("EspecieDoc"), Align::Left, fv, h);
        celula(p, x + q * 3.6, yy, q * 0.7, QStringLiteral("Aceite"), QStringLiteral("Aceite"), Align::Left, fv, h);
        celula(p, x + q * 4.3, yy, q * 1.7, QStringLiteral("Data processamento"), QStringLiteral("DataProcessamento"),
               Align::Left, fv, h);
        celula(p, dir, yy, kColunaDireita, QStringLiteral("Nosso número"), QStringLiteral("NossoNumero"), Align::Right, fv, h);
        yy += h;
        celula(p, x, yy, q * 1.2, QStringLiteral("Uso do banco"), QString(), Align::Left, fv, h);
        celula(p, x + q * 1.2, yy, q * 1.0, QStringLiteral("Carteira"), QStringLiteral("Carteira"), Align::Left, fv, h);
        celula(p, x + q * 2.2, yy, q * 0.8, QStringLiteral("Espécie"), QStringLiteral("Especie"), Align::Left, fv, h);
        celula(p, x + q * 3.0, yy, q * 1.5, QStringLiteral("Quantidade"), QString(), Align::Left, fv, h);
        celula(p, x + q * 4.5, yy, q * 1.5, QStringLiteral("(x) Valor"), QString(), Align::Left, fv, h);
        celula(p, dir, yy, kColunaDireita, QStringLiteral("(=) Valor do documento"), QStringLiteral("ValorDocumento"),
               Align::Right, fn, h);
        yy += h;
        const QStringList direita = {QStringLiteral("(-) Desconto/Abatimento"), QStringLiteral("(-) Outras deduções"),
                                     QStringLiteral("(+) Mora/Multa"), QStringLiteral("(+) Outros acréscimos"),
                                     QStringLiteral("(=) Valor cobrado")};
        // These five cells hold no printed value, so the compact slip can shrink them to 5 mm,
        // less than a cell with a value needs.
        const double hd = compacta ? 5.0 : h;
        // The index goes into the prefix because the cells have no key to tell them apart; the
        // boxes are named Ficha0Box to Ficha4Box.
        for (int i = 0; i < direita.size(); ++i)
            celula(p + QString::number(i), dir, yy + i * hd, kColunaDireita, direita[i], QString(), Align::Right, fv, hd);
        // The instructions box spans the whole stack beside it, so its height follows the number
        // of entries in that list.
        const double hi = hd * direita.size();
        m_b.add(ReportObject::makeBox(p + QStringLiteral("BoxInstrucoes"), x, yy, esq, hi, 0.15));
        texto(p + QStringLiteral("lblInstrucoes"), x + 0.8, yy + 0.3, esq - 1.6, 2.4,
              QStringLiteral("Instruções (texto de responsabilidade do beneficiário)"));
        ReportObject instr = ReportObject::makeMemo(p + QStringLiteral("Instrucoes"), x + 0.8, yy + 3, esq - 1.6, hi - 3.5,
                                                    QString(), fv);
        // The memo has to keep its given height: everything below it sits at a fixed position and
        // would not move down with it.
        instr.stretch = false;
        instr.expression = Campo(QStringLiteral("Instrucoes"));
        m_b.add(instr);
        yy += hi;
        const double hp = compacta ? 11 : 14;
        m_b.add(ReportObject::makeBox(p + QStringLiteral("BoxPagador"), x, yy, w, hp, 0.15));
        texto(p + QStringLiteral("lblPagador"), x + 0.8, yy + 0.3, 20, 2.4, QStringLiteral("Pagador"));
        valor(p + QStringLiteral("Pagador"), QStringLiteral("Pagador"), x + 12, yy + 0.5, w - 13, 3.5, fv);
        valor(p + QStringLiteral("PagadorEndereco"), QStringLiteral("PagadorEndereco"), x + 12, yy + 3.8, w - 13, 3.5, fv);
        valor(p + QStringLiteral("PagadorCidade"), QStringLiteral("PagadorCidade"), x + 12, yy + 7.1, w - 13, 3.5, fv);
        // The compact payer box is only 11 mm high, so this label, placed 11 mm down, would fall
        // outside it.
        if (!compacta)
            texto(p + QStringLiteral("lblSacador"), x + 0.8, yy + 11, 40, 2.4, QStringLiteral("Sacador/Avalista:"));
        yy += hp;
        // The label starts right of the bars, which end at x + 106, so a slip must be wider than
        // 108 mm. On the booklet's 141 mm slip that leaves 33 mm, hence a memo 5 mm high instead
        // of a one-line text.
        ReportObject autenticacao = ReportObject::makeMemo(p + QStringLiteral("lblAutenticacao"), x + 108, yy + 0.5, w - 108,
                                                           5, QStringLiteral("Autenticação mecânica - Ficha de Compensação"),
                                                           kRotulo, Align::Right);
        autenticacao.stretch = false;
        m_b.add(autenticacao);
        // The quiet zone the readers need stays blank to the left of the bars.
        ReportObject barras = ReportObject::makeBarCode(QStringLiteral("CodigoBarras"), x + 3, yy + 1.5, 103, 13, QString(),
                                                        BarCodeType::Interleaved2of5);
        // Interleaved 2 of 5 encodes digits in pairs, which suits the 44 digits of a boleto's
        // code. The value comes from the title as already built; nothing is computed here.
        barras.expression = Campo(QStringLiteral("CodigoBarras"));
        m_b.add(barras);
        // The bars end 14.5 mm below yy, so 15 covers them; subtracting y turns the position into
        // a height.
        return yy + 15 - y;
    }

    // The payer's receipt above the slip; its height.
    double recibo(double x, double y, double w)
    {
        // Height used: 10 for the header, three 7.5 mm rows, the 22.5 mm instructions block and 8
        // at the foot, 63 mm in all.
        const QString p = QStringLiteral("Recibo");
        const double dir = x + w - kColunaDireita;
        const double esq = w - kColunaDireita;
        cabecalho(p, x, y, w, QStringLiteral("Recibo do Pagador"), false);
        double yy = y + 10;
        celula(p, x, yy, esq, QStringLiteral("Beneficiário"), QStringLiteral("Beneficiario"));
        celula(p, dir, yy, kColunaDireita, QStringLiteral("Vencimento"), QStringLiteral("Vencimento"), Align::Right, kValorNegrito);
        yy += kLinhaCelula;
        celula(p, x, yy, esq, QStringLiteral("Pagador"), QStringLiteral("Pagador"));
        celula(p, dir, yy, kColunaDireita, QStringLiteral("Agência/Código do Beneficiário"), QStringLiteral("AgenciaCodigo"),
               Align::Right);
        yy += kLinhaCelula;
        const double q = esq / 4;
        celula(p, x, yy, q, QStringLiteral("Nº do documento"), QStringLiteral("NumeroDocumento"));
        celula(p, x + q, yy, q, QStringLiteral("Data do documento"), QStringLiteral("DataDocumento"));
        celula(p, x + 2 * q, yy, q, QStringLiteral("Espécie"), QStringLiteral("Especie"));
        celula(p, x + 3 * q, yy, q, QStringLiteral("Parcela"), QStringLiteral("Parcela"));
        celula(p, dir, yy, kColunaDireita, QStringLiteral("Nosso número"), QStringLiteral("NossoNumero"), Align::Right);
        yy += kLinhaCelula;
        // Three rows high, to match the three cells stacked at its right: document value, late
        // charges and amount charged.
        const double hi = kLinhaCelula * 3;
        m_b.add(ReportObject::makeBox(p + QStringLiteral("BoxInstrucoes"), x, yy, esq, hi, 0.15));
        texto(p + QStringLiteral("lblInstrucoes"), x + 0.8, yy + 0.3, esq - 1.6, 2.4, QStringLiteral("Instruções"));
        ReportObject instr = ReportObject::makeMemo(p + QStringLiteral("Instrucoes"), x + 0.8, yy + 3, esq - 1.6, hi - 3.5,
                                                    QString(), kValorCompacto);
        instr.stretch = false;
        instr.expression = Campo(QStringLiteral("Instrucoes"));
        m_b.add(instr);
        celula(p, dir, yy, kColunaDireita, QStringLiteral("(=) Valor do documento"), QStringLiteral("ValorDocumento"),
               Align::Right, kValorNegrito);
        // Neither this cell nor the next has a key, so the longer prefix is what gives them names
        // of their own.
        celula(p + QStringLiteral("Mora"), dir, yy + kLinhaCelula, kColunaDireita, QStringLiteral("(+) Mora/Multa"),
               QString(), Align::Right);
        celula(p + QStringLiteral("Cobrado"), dir, yy + 2 * kLinhaCelula, kColunaDireita, QStringLiteral("(=) Valor cobrado"),
               QString(), Align::Right);
        yy += hi;
        texto(p + QStringLiteral("lblAutenticacao"), x + w - 70, yy + 0.5, 70, 2.4,
              QStringLiteral("Autenticação mecânica - Recibo do Pagador"), kRotulo, Align::Right);
        return yy + 8 - y;
    }

    // The delivery receipt the payer signs; its height.
    double entrega(double x, double y, double w)
    {
        // Height used: the 10 mm header, three 7.5 mm rows and 12 mm for the declaration and
        // signature, 44.5 mm in all.
        const QString p = QStringLiteral("Entrega");
        const double dir = x + w - kColunaDireita;
        const double esq = w - kColunaDireita;
        cabecalho(p, x, y, w, QStringLiteral("Comprovante de Entrega"), false);
        double yy = y + 10;
        celula(p, x, yy, esq, QStringLiteral("Beneficiário"), QStringLiteral("Beneficiario"));
        celula(p, dir, yy, kColunaDireita, QStringLiteral("Vencimento"), QStringLiteral("Vencimento"), Align::Right);
        yy += kLinhaCelula;
        celula(p, x, yy, esq, QStringLiteral("Pagador"), QStringLiteral("Pagador"));
        celula(p, dir, yy, kColunaDireita, QStringLiteral("Nosso número"), QStringLiteral("NossoNumero"), Align::Right);
        yy += kLinhaCelula;
        celula(p, x, yy, esq / 2, QStringLiteral("Nº do documento"), QStringLiteral("NumeroDocumento"));
        celula(p, x + esq / 2, yy, esq / 2, QStringLiteral("Data do recebimento"), QString());
        celula(p, dir, yy, kColunaDireita, QStringLiteral("(=) Valor do documento"), QStringLiteral("ValorDocumento"),
               Align::Right);
        yy += kLinhaCelula;
        texto(p + QStringLiteral("lblRecebi"), x, yy + 1, esq, 3,
              QStringLiteral("Recebi(emos) o boleto com as características acima."), kValor);
        // Starts 30 mm left of the right column and runs to the slip's edge, since the signature
        // line needs more than 45 mm.
        texto(p + QStringLiteral("lblAssinatura"), dir - 30, yy + 6, kColunaDireita + 30, 3,
              QStringLiteral("Assinatura: ____________________________"), kValor, Align::Right);
        return yy + 12 - y;
    }

    // The shop's invoice above the slip; its height.
    double fatura(double x, double y, double w)
    {
        const QString p = QStringLiteral("Fatura");
        const EmpresaBoleto &e = m_d.empresa;
        // The company data is fixed text, equal on every invoice of the batch; without a trade
        // name the beneficiary's name heads the page.
        texto(p + QStringLiteral("Empresa"), x, y, w - 50, 6, e.NomeFantasia.isEmpty() ? m_d.cedente.NomeCedente : e.NomeFantasia,
              Font{kSansFont, 12, true});
        texto(p + QStringLiteral("Titulo"), x + w - 50, y, 50, 6, QStringLiteral("FATURA"), Font{kSansFont, 12, true},
              Align::Right);
        // Blank entries are dropped, phone and e-mail included when both are missing, so the lines
        // below close up without gaps.
        const QStringList linhas = QStringList{e.RazaoSocial, e.CNPJ.isEmpty() ? QString() : QStringLiteral("CNPJ: ") + e.CNPJ,
                                               e.Endereco,
                                               QStringList{e.Telefone, e.Email}.filter(QRegularExpression(QStringLiteral("\\S")))
                                                   .join(QStringLiteral(" - "))}
                                       .filter(QRegularExpression(QStringLiteral("\\S")));
        for (int i = 0; i < linhas.size(); ++i)
            texto(p + QStringLiteral("Dados") + QString::number(i), x, y + 7 + i * 3.8, w, 3.8, linhas[i], kValor);
        // Four company lines at most end at 7 + 4 x 3.8 = 22.2 mm, just above the first row. A
        // fifth line would run into it.
        double yy = y + 24;
        const double q = w / 5;
        celula(p, x, yy, q, QStringLiteral("Nº do documento"), QStringLiteral("NumeroDocumento"));
        celula(p, x + q, yy, q, QStringLiteral("Emissão"), QStringLiteral("DataDocumento"));
        celula(p, x + 2 * q, yy, q, QStringLiteral("Vencimento"), QStringLiteral("Vencimento"), Align::Left, kValorNegrito);
        celula(p, x + 3 * q, yy, q, QStringLiteral("Parcela"), QStringLiteral("Parcela"));
        celula(p, x + 4 * q, yy, q, QStringLiteral("Valor"), QStringLiteral("ValorDocumento"), Align::Right, kValorNegrito);
        yy += kLinhaCelula;
        celula(p, x, yy, w, QStringLiteral("Cliente"), QStringLiteral("Pagador"));
        yy += kLinhaCelula;
        celula(p, x, yy, w, QStringLiteral("Endereço"), QStringLiteral("PagadorEndereco"));
        yy += kLinhaCelula;
        m_b.add(ReportObject::makeBox(p + QStringLiteral("BoxObs"), x, yy, w, 24, 0.15));
        texto(p + QStringLiteral("lblObs"), x + 0.8, yy + 0.3, w, 2.4, QStringLiteral("Observações"));
        ReportObject obs = ReportObject::makeMemo(p + QStringLiteral("Obs"), x + 0.8, yy + 3, w - 1.6, 20.5, QString(), kValor);
        obs.stretch = false;
        obs.expression = Campo(QStringLiteral("Instrucoes"));
        m_b.add(obs);
        return yy + 28 - y;
    }

    // The booklet's stub at the left of its slip; its width.
    void canhoto(double x, double y, double w, double altura)
    {
        // Draws into a fixed height, given by `altura`, and returns nothing; the caller chooses
        // the width and places the slip beside it.
        const QString p = QStringLiteral("Canhoto");
        valor(p + QStringLiteral("NumeroBanco"), QStringLiteral("NumeroBanco"), x, y + 2, w, 6, Font{kSansFont, 11, true});
        double yy = y + 10;
        const QList<std::pair<QString, QString>> campos = {
            {QStringLiteral("Parcela"), QStringLiteral("Parcela")},
            {QStringLiteral("Vencimento"), QStringLiteral("Vencimento")},
            {QStringLiteral("Agência/Código do Beneficiário"), QStringLiteral("AgenciaCodigo")},
            {QStringLiteral("Nosso número"), QStringLiteral("NossoNumero")},
            {QStringLiteral("Nº do documento"), QStringLiteral("NumeroDocumento")},
            {QStringLiteral("(=) Valor do documento"), QStringLiteral("ValorDocumento")},
            {QStringLiteral("(=) Valor cobrado"), QString()},
        };
        for (const auto &[rotulo, chave] : campos) {
            celula(p, x, yy, w, rotulo, chave, Align::Right, kValor, 7);
            yy += 7;
        }
        // The payer box takes what the fixed rows leave, less 4 mm for the caption at the foot:
        // with 86 mm, 10 + 7 x 7 = 59 are used and 23 remain. One more field above costs it 7 mm.
        const double hp = altura - (yy - y) - 4;
        m_b.add(ReportObject::makeBox(p + QStringLiteral("BoxPagador"), x, yy, w, hp, 0.15));
        texto(p + QStringLiteral("lblPagador"), x + 0.8, yy + 0.3, w - 1.6, 2.4, QStringLiteral("Pagador"));
        ReportObject pagador = ReportObject::makeMemo(p + QStringLiteral("Pagador"), x + 0.8, yy + 3, w - 1.6, hp - 3.5,
                                                      QString(), kValorCompacto);
        pagador.stretch = false;
        pagador.expression = Campo(QStringLiteral("Pagador"));
        m_b.add(pagador);
        texto(p + QStringLiteral("lblRecibo"), x, y + altura - 3.5, w, 2.4, QStringLiteral("Recibo do Pagador"));
    }

private:
    // The function captures the shared table and a copy of the key, not this object, so it stays
    // valid after the Montador is gone. A row outside the table, or an unknown key, gives an empty
    // string.
    std::function<QString(const RowContext &)> Campo(const QString &chave) const
    {
        return [v = m_v, chave](const RowContext &ctx) {
            return ctx.row >= 0 && ctx.row < v->size() ? v->at(ctx.row).value(chave) : QString();
        };
    }

    Band &m_b;
    std::shared_ptr<const Valores> m_v;
    const DadosImpressao &m_d;
};

} // namespace

RenderedDocument DocumentoBoletos(const DadosImpressao &d)
{
    // Filled completely before the layout is built; from then on the expressions only read it.
    auto valores = std::make_shared<Valores>();
    for (const Titulo &t : d.titulos)
        valores->append(ValoresTitulo(d, t));
    // Supplies one row per title so that the detail band repeats. The expressions use the row's
    // position, not the number stored in column N.
    auto linhas = std::make_shared<TableDataSource>(QStringList{QStringLiteral("N")});
    for (int i = 0; i < d.titulos.size(); ++i)
        linhas->addRow({i});

    Report r;
    r.name = QStringLiteral("Boletos");
    r.page = PageSetup::a4(10);
    // The report gets a bare pointer, so `linhas` must stay alive until render has finished.
    r.data = linhas.get();
    const double w = r.page.contentWidth();
    Band &b = r.addBand(BandKind::Detail, 0, QStringLiteral("bndBoleto"));
    // The band must keep the height set below; that height is what decides how many slips share a
    // page.
    b.stretch = false;
    Montador m(b, valores, d);
    double y = 0;
    switch (d.layout) {
    case LayoutImpressao::Carne: {
        // Three slips of 90 mm take 270 of the 277 mm that A4 leaves inside 10 mm margins; a
        // taller slip would drop the page to two.
        constexpr double altura = 90, larguraCanhoto = 44;
        m.canhoto(0, 1, larguraCanhoto, altura - 4);
        m.corte(0, larguraCanhoto + 2.5, altura - 2, true);
        // The compact slip starts 1 mm down and is 87 mm high, so it ends at 88, just above the
        // cut line at 88.5. Growing the slip means growing `altura` too.
        m.ficha(larguraCanhoto + 5, 1, w - larguraCanhoto - 5, true);
        m.corte(altura - 1.5, 0, w);
        y = altura;
        break;
    }
    case LayoutImpressao::Fatura:
        // Each section's returned height is where the cut line goes, and the slip follows a few
        // millimetres below it: the invoice ends at 74.5 and the slip starts at 79.5.
        y = m.fatura(0, 0, w);
        m.corte(y, 0, w);
        y += m.ficha(0, y + 5, w, false) + 5;
        break;
    // The fullest page: 44.5 mm of delivery receipt, a 4 mm gap, 63 of payer's receipt, another 4
    // and 106.5 of slip, 222 mm in all.
    case LayoutImpressao::PadraoEntrega:
        y = m.entrega(0, 0, w);
        m.corte(y, 0, w);
        y += 4;
        y += m.recibo(0, y, w);
        m.corte(y, 0, w);
        y += m.ficha(0, y + 4, w, false) + 4;
        break;
    case LayoutImpressao::Padrao:
        y = m.recibo(0, 0, w);
        m.corte(y, 0, w);
        y += m.ficha(0, y + 6, w, false) + 6;
        break;
    }
    // One slip a page, except the booklet's three.
    b.height = d.layout == LayoutImpressao::Carne ? y : r.page.height - r.page.marginTop - r.page.marginBottom;
    // Placed against the foot of the band, so it has to come after the height is set. The booklet
    // gets no such line.
    if (!d.softwareHouse.isEmpty() && d.layout != LayoutImpressao::Carne)
        m.texto(QStringLiteral("SoftwareHouse"), 0, b.height - 3, w, 2.4, d.softwareHouse, kRotulo, Align::Right);
    // Rendering happens here, while the data source and the print data are still alive.
    return render(r);
}

// Returns the first readable image whose name without extension equals the bank number, or a null
// image; given as the print data's logo, a null image makes the header print the bank's name.
QImage LogoBanco(const QString &pasta, const QString &numeroBanco)
{
    // QDir takes an empty path as the current directory, so an unset folder must stop here or
    // unrelated files would be searched.
    if (pasta.trimmed().isEmpty())
        return {};
    const QDir dir(pasta);
    for (const QString &nome : dir.entryList(QDir::Files)) {
        const QFileInfo f(dir.filePath(nome));
        // The name is compared up to its last dot: for bank 237, "237.png" matches and
        // "237.old.png" does not.
        if (f.completeBaseName().compare(numeroBanco, Qt::CaseInsensitive) == 0) {
            QImage logo(f.filePath());
            // A matching file that is not a readable image is passed over and the search goes on,
            // so a "237.txt" does not hide a "237.png".
            if (!logo.isNull())
                return logo;
        }
    }
    return {};
}

} // namespace boletos
