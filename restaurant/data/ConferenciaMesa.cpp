/*
 * Builds the printed checks of a tab in two forms: lists of 48-column text lines, and one-band
 * graphic tickets 72 or 55 mm wide. The text builders start from the tab's ItemConta lines and do
 * their own filtering and column layout. The graphic builders take a ConferenciaGrafica whose
 * texts and amounts are already prepared, and place them through shared blocks for delivery data,
 * items and pick-up stub. AgrupaItens is a separate step that merges ItemConta lines without
 * altering what they add up to. No function keeps state between calls.
 */
#include "restaurant/data/ConferenciaMesa.h"

#include "platform/base/Format.h"
#include "restaurant/data/ImpressaoMesa.h"

#include <QMap>

#include <algorithm>

using namespace pdv::print;

namespace {

// The full paper width; the column widths below are chosen against these 48 characters.
const QString kTraco = QString(48, QLatin1Char('-'));

QString Qtd(Currency v)
{
    return FormatFloat(QStringLiteral("#,##0.000"), v);
}

QString Valor(Currency v)
{
    return FormatFloat(QStringLiteral("#,##0.00"), v);
}

// Label and value fill 39 + 9 = 48 columns, so amounts end at the right edge: "TOTAL: " gets 32
// blanks before it and "45,00" gets four. Padding doesn't cut, so a value longer than 9 characters
// makes the line longer than the paper width.
QString Total(const QString &rotulo, const QString &valor)
{
    return rotulo.rightJustified(39) + valor.rightJustified(9);
}

// Serves both the text lines and the graphic items. It formats whatever number it gets; the test
// for an origin above 0 is left to the callers.
QString Transferida(int origem)
{
    return QStringLiteral("    Transf. da Mesa: ") + Zeros(origem, 3);
}

// The persons who pay a cent more or less than the others.
QString RotuloAjuste(int pessoas)
{
    // No colon here: each caller adds its own, and the text check also puts the label in capitals.
    return pessoas == 1 ? QStringLiteral("1 pessoa paga") : QStringLiteral("%1 pessoas pagam").arg(pessoas);
}

} // namespace

// The closing figures are printed from `valores` as received and are not compared with the lines.
// The caller has to work them out from the same items, or the check won't add up.
QStringList LinhasConferenciaMesa(int conta, const QDate &data, const QTime &hora, const QList<ItemConta> &itens,
                                  const ValoresMesa &valores)
{
    QStringList l;
    l << QStringLiteral("              CONFERÊNCIA DE MESA") << QStringLiteral(" ")
      << QStringLiteral("Mesa: ") + Zeros(conta, 3)
      << QStringLiteral("Data Abertura: ") + data.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') +
             hora.toString(QStringLiteral("hh:mm:ss"))
      << kTraco << QStringLiteral("Descrição                  Qtd    Valor    Total") << kTraco;
    for (const ItemConta &i : itens) {
        // Skipped without a trace, unlike in the comanda's check, which prints the line and its
        // reversal.
        if (i.cancelado)
            continue;
        // Only the description is cut, at 21 characters. The numbers are padded to 7, 8 and 9
        // columns but not cut, so a long one shifts what follows it.
        l << i.descCupom.left(21).leftJustified(21) + Qtd(i.quant).rightJustified(7) +
                 Valor(i.valor).rightJustified(8) + Valor(i.total()).rightJustified(9);
        if (i.contaOrigem > 0)
            l << Transferida(i.contaOrigem);
    }
    l << kTraco << Total(QStringLiteral("SUB-TOTAL: "), Valor(valores.subtotal))
      << Total(QStringLiteral("TAXA SERVIÇO: "), Valor(valores.servico));
    // A cover of zero leaves no line, while the service fee above is printed even at 0,00.
    if (valores.cover > Currency())
        l << Total(QStringLiteral("TAXA COVER: "), Valor(valores.cover));
    l << Total(QStringLiteral("TOTAL: "), Valor(valores.total)) << QStringLiteral(" ");
    if (valores.pessoasContam) {
        l << Total(QStringLiteral("PESSOAS P/ MESA: "), QString::number(valores.pessoas))
          << Total(QStringLiteral("VALOR P/ PESSOA: "), Valor(valores.porPessoa));
        // Left out when everyone pays the same share; otherwise it says how many persons pay the
        // differing amount and how much that is.
        if (valores.pessoasAjuste > 0)
            l << Total(RotuloAjuste(valores.pessoasAjuste).toUpper() + QStringLiteral(": "), Valor(valores.valorAjuste));
        l << QStringLiteral(" ");
    }
    l << QStringLiteral(" ") << QStringLiteral("AGUARDE A EMISSÃO DO CUPOM FISCAL") << QStringLiteral(" ");
    return l;
}

// Takes no ValoresMesa: the total is summed here from the lines, so fee, cover and shares don't
// appear. `mesa` changes only the heading and the padding of the number (3 digits for a table, 5
// for an account); the lines below are the same.
QStringList LinhasConferenciaComanda(int conta, const QDate &data, const QTime &hora, const QList<ItemConta> &itens,
                                     bool mesa)
{
    QStringList l;
    if (mesa) {
        l << QStringLiteral("              CONFERÊNCIA DE MESA") << QStringLiteral(" ")
          << QStringLiteral("Mesa: ") + Zeros(conta, 3)
          << QStringLiteral("Data Abertura: ") + data.toString(QStringLiteral("dd/MM/yyyy"))
          << QStringLiteral("Hora Abertura: ") + hora.toString(QStringLiteral("hh:mm:ss"));
    } else {
        l << QStringLiteral("     CONFERÊNCIA DA CONTA DE CLIENTE") << QStringLiteral(" ")
          << QStringLiteral("Conta: ") + Zeros(conta, 5)
          << QStringLiteral("Data : ") + data.toString(QStringLiteral("dd/MM/yyyy"))
          << QStringLiteral("Hora : ") + hora.toString(QStringLiteral("hh:mm:ss"));
    }
    l << kTraco << QStringLiteral("Item       Descrição       Qtd    Valor    Total") << kTraco;
    Currency soma;
    for (const ItemConta &i : itens) {
        // 3 + 1 + 20 + 7 + 8 + 9 = 48 columns. The number is the line's stored `ordem`, not a
        // counter, so it matches the row in the tab even if the list has gaps.
        l << Zeros(i.ordem, 3) + QLatin1Char(' ') + i.descCupom.left(20).leftJustified(20) +
                 Qtd(i.quant).rightJustified(7) + Valor(i.valor).rightJustified(8) + Valor(i.total()).rightJustified(9);
        // A cancelled line stays on paper, followed by its negative amount (30 + 18 = 48 columns),
        // and is kept out of the sum. With 10,00 and a cancelled 5,00 the column reads 10,00,
        // 5,00, -5,00 and the total is 10,00, so the printed column still adds up.
        if (i.cancelado)
            l << QStringLiteral("CANCELADO").rightJustified(30) + Valor(-i.total()).rightJustified(18);
        else
            soma += i.total();
        if (i.contaOrigem > 0)
            l << Transferida(i.contaOrigem);
    }
    l << kTraco << Total(QStringLiteral("TOTAL: "), Valor(soma)) << QStringLiteral(" ")
      << QStringLiteral("AGUARDE A EMISSÃO DO CUPOM FISCAL");
    return l;
}

// The map's key order gives the result its order: product name, then code, price and origin. Lines
// that came from different tables keep apart because the origin is in the key, so each can still
// show its own transfer note.
QList<ItemConta> AgrupaItens(const QList<ItemConta> &itens)
{
    // Each key holds a list, not one item, since lines with equal keys may still have to stay
    // apart because of rounding. The price enters as its raw integer, which compares exactly.
    QMap<std::tuple<QString, int, int64_t, int>, QList<ItemConta>> grupos;
    for (const ItemConta &i : itens) {
        if (i.cancelado)
            continue;
        QList<ItemConta> &lista = grupos[std::make_tuple(i.nomeProduto, i.codProduto, i.valor.raw(), i.contaOrigem)];
        // A line joins a group only when the group's quantity x price still
        // gives what its lines are charged (two 0,650 kg lines are charged
        // 38,94 each, while 1,300 kg would print 77,87).
        const auto junta = std::find_if(lista.begin(), lista.end(), [&](const ItemConta &g) {
            // Two lines of 2 and 1 at 10,00 give 30,00 either way and join. The first group in the
            // list that passes takes the line.
            return TotalItem(g.quant + i.quant, g.valor) == g.total() + i.total();
        });
        if (junta != lista.end()) {
            // Changing the quantity is enough: total() is worked out from quantity and price at
            // each call, and the test above has shown that it will match.
            junta->quant += i.quant;
        } else {
            ItemConta g = i;
            // The note belongs to a single line, so it is dropped, even when nothing joins the
            // group later. The other fields, `ordem` among them, stay those of the first line and
            // don't describe the whole group.
            g.observacao.clear();
            lista.append(g);
        }
    }
    QList<ItemConta> r;
    for (const QList<ItemConta> &lista : std::as_const(grupos))
        r += lista;
    return r;
}

namespace {

// The stub the customer keeps. The big number is the tab's code, not the table number in the
// header. `comTelefone` adds company and phone, which the 55 mm ticket asks for and the 72 mm one
// doesn't.
void Comprovante(BlocoTicket &l, const ConferenciaGrafica &c, bool comTelefone)
{
    l.regua(QStringLiteral("ppLineSenha"));
    if (!c.logoSenha.isNull())
        l.imagem(QStringLiteral("ppImageSenha"), c.logoSenha, 15);
    l.texto(QStringLiteral("ppLblSenhaTitulo"), QStringLiteral("SENHA"), FonteTicket(10, true), Align::Center);
    l.texto(QStringLiteral("ppLblSenha"), QString::number(c.codigoConta), FonteTicket(24, true), Align::Center);
    if (comTelefone) {
        l.texto(QStringLiteral("ppLblSenhaEmpresa"), c.empresa, FonteTicket(9), Align::Center);
        l.texto(QStringLiteral("ppLblSenhaTelefone"), c.telefone, FonteTicket(9), Align::Center, !c.telefone.isEmpty());
    }
    l.texto(QStringLiteral("ppLblSenhaDesenvolvido"), LinhaDesenvolvedor(), FonteTicket(7), Align::Center);
}

// Adds nothing for a tab that isn't a delivery, so callers needn't test. When it does print, it
// brings its own rule first.
void Entrega(BlocoTicket &l, const ConferenciaGrafica &c)
{
    if (!c.delivery)
        return;
    l.regua(QStringLiteral("ppLineEntrega"));
    l.texto(QStringLiteral("ppLblTipoDelivery"), c.tipoDelivery, FonteTicket(12, true), Align::Center);
    int i = 0;
    for (const QString &linha : c.linhasCliente)
        l.texto(QStringLiteral("ppLblCliente%1").arg(++i), linha, FonteTicket(9, true));
}

// `pt` is the base size: note and transfer text go one point below it. Each item adds the same
// four elements, and the last argument of the note and the transfer text carries the condition for
// showing them; a note of blanks counts as none.
void Itens(BlocoTicket &l, const QList<LinhaConferencia> &linhas, double pt)
{
    int n = 0;
    for (const LinhaConferencia &i : linhas) {
        // The counter goes into the element names (ppDBProduto1, ppDBProduto2), so those of
        // different items don't collide.
        ++n;
        l.texto(QStringLiteral("ppDBProduto%1").arg(n), i.produto, FonteTicket(pt, true));
        l.par(QStringLiteral("ppDBTotal%1").arg(n), i.quantidadeValor, Valor(i.total), FonteTicket(pt));
        l.texto(QStringLiteral("ppDBObservacao%1").arg(n), i.observacao, FonteTicket(pt - 1), Align::Left,
                !i.observacao.trimmed().isEmpty());
        l.texto(QStringLiteral("ppLblMensagem%1").arg(n), Transferida(i.contaOrigem), FonteTicket(pt - 1), Align::Left,
                i.contaOrigem > 0);
    }
}

} // namespace

std::shared_ptr<Report> MontaConferencia80(const ConferenciaGrafica &c)
{
    constexpr double w = 72;
    // The lambda captures by reference, so it may run only while `c` and the locals here are
    // alive.
    return TicketDeUmaBanda(QStringLiteral("ppRPTConferenciaMesa80"), w, [&](BlocoTicket &l) {
        if (!c.logo.isNull())
            l.imagem(QStringLiteral("ppImageLogo"), c.logo, 20);
        l.texto(QStringLiteral("ppLblEmpresa"), c.empresa, FonteTicket(12, true), Align::Center);
        // The logo stands in for the address lines, but the company name above is printed in both
        // cases.
        if (c.logo.isNull()) {
            int i = 0;
            for (const QString &d : c.dadosEmpresa)
                l.texto(QStringLiteral("ppLblDadosEmpresa%1").arg(++i), d, FonteTicket(8), Align::Center, !d.isEmpty());
        }
        l.regua();
        l.texto(QStringLiteral("ppLblTitulo"), QStringLiteral("Conferência de Mesa"), FonteTicket(11, true),
                Align::Center);
        l.texto(QStringLiteral("ppLblMesa"), c.numero, FonteTicket(14, true));
        l.texto(QStringLiteral("ppLblObs"), QStringLiteral("Obs.: ") + c.observacao, FonteTicket(9), Align::Left,
                c.mostraObservacao);
        l.texto(QStringLiteral("ppLblAbertura"), c.abertura, FonteTicket(9));
        Entrega(l, c);
        l.regua();
        Itens(l, c.linhas, 9);
        l.regua();
        if (c.subtotais) {
            // These amounts have no thousands separator, while item totals go through Valor and
            // do: 1234,50 here against 1.234,50 there.
            const Font f = FonteTicket(10);
            l.par(QStringLiteral("ppCM_SubTotal"), QStringLiteral("Sub-Total:"),
                  FormatFloat(QStringLiteral("#0.00"), c.valores.subtotal), f);
            l.par(QStringLiteral("ppLblGorjeta"), c.legendaGorjeta,
                  FormatFloat(QStringLiteral("#0.00"), c.valores.servico), f);
            l.par(QStringLiteral("ppCM_Cover"), QStringLiteral("Taxa Cover:"),
                  FormatFloat(QStringLiteral("#0.00"), c.valores.cover), f);
        }
        // Outside the `subtotais` test, so the total remains when the breakdown is switched off.
        l.par(QStringLiteral("ppCM_Total"), QStringLiteral("Total:"),
              FormatFloat(QStringLiteral("#0.00"), c.valores.total), FonteTicket(12, true));
        if (c.valores.pessoasContam) {
            l.par(QStringLiteral("ppCM_Pessoas"), QStringLiteral("Pessoas P/ Mesa:"),
                  QString::number(c.valores.pessoas), FonteTicket(10));
            l.par(QStringLiteral("ppCM_PorPessoa"), QStringLiteral("Valor P/ Pessoa:"),
                  FormatFloat(QStringLiteral("#0.00"), c.valores.porPessoa), FonteTicket(10));
            if (c.valores.pessoasAjuste > 0)
                l.par(QStringLiteral("ppCM_Ajuste"), RotuloAjuste(c.valores.pessoasAjuste) + QLatin1Char(':'),
                      FormatFloat(QStringLiteral("#0.00"), c.valores.valorAjuste), FonteTicket(10));
        }
        l.texto(QStringLiteral("ppLblMensagemCupom"), QStringLiteral("AGUARDE A EMISSÃO DO CUPOM FISCAL"),
                FonteTicket(8, true), Align::Center, c.mensagemCupom);
        l.texto(QStringLiteral("ppLblDesenvolvido"), LinhaDesenvolvedor(), FonteTicket(7), Align::Center);
        // A delivery gets no stub, even with `comprovante` set.
        if (c.comprovante && !c.delivery)
            Comprovante(l, c, false);
    });
}

// The compact layout has no logo, breakdown or share per person. Its total comes from `totalTela`,
// not `valores`, so the caller must fill that field for this ticket.
std::shared_ptr<Report> MontaConferencia55(const ConferenciaGrafica &c)
{
    constexpr double w = 55;
    return TicketDeUmaBanda(QStringLiteral("ppRPTConferenciaMesa55"), w, [&](BlocoTicket &l) {
        l.texto(QStringLiteral("ppLblEmpresa"), c.empresa, FonteTicket(10, true), Align::Center);
        l.texto(QStringLiteral("ppLblTelefone"), c.telefone, FonteTicket(8), Align::Center, !c.telefone.isEmpty());
        l.regua();
        l.texto(QStringLiteral("ppLblMesa"), c.numero, FonteTicket(12, true));
        l.texto(QStringLiteral("ppLblAbertura"), c.abertura, FonteTicket(8));
        // Depends on the note itself being filled in, not on `mostraObservacao`, which this layout
        // ignores.
        l.texto(QStringLiteral("ppLblObs"), c.observacao, FonteTicket(8), Align::Left,
                !c.observacao.trimmed().isEmpty());
        Entrega(l, c);
        l.regua();
        Itens(l, c.linhas, 8);
        l.regua();
        l.texto(QStringLiteral("ppLblTotal"),
                QStringLiteral("Total: ") + FormatFloat(QStringLiteral("0.00"), c.totalTela), FonteTicket(11, true),
                Align::Right);
        l.texto(QStringLiteral("ppLblDesenvolvido"), LinhaDesenvolvedor(), FonteTicket(6), Align::Center);
        if (c.comprovante && !c.delivery)
            Comprovante(l, c, true);
    });
}

// Ignores the delivery, note, stub and per-person fields, as well as the `subtotais` and
// `mensagemCupom` switches: breakdown and closing message are printed each time. Lines are placed
// as given, so any grouping has to be done beforehand.
std::shared_ptr<Report> MontaConferenciaSimples(const ConferenciaGrafica &c)
{
    constexpr double w = 72;
    return TicketDeUmaBanda(QStringLiteral("ppRPTConferencia"), w, [&](BlocoTicket &l) {
        // Here the logo replaces the company name as well as the address lines.
        if (!c.logo.isNull()) {
            l.imagem(QStringLiteral("ppImageLogo"), c.logo, 20);
        } else {
            l.texto(QStringLiteral("ppLblEmpresa"), c.empresa, FonteTicket(12, true), Align::Center);
            int i = 0;
            for (const QString &d : c.dadosEmpresa)
                l.texto(QStringLiteral("ppLblDadosEmpresa%1").arg(++i), d, FonteTicket(8), Align::Center, !d.isEmpty());
        }
        l.regua();
        l.texto(QStringLiteral("ppLblTitulo"), QStringLiteral("Conferência de Mesa"), FonteTicket(11, true),
                Align::Center);
        l.texto(QStringLiteral("ppLblMesa"), c.numero, FonteTicket(14, true));
        l.texto(QStringLiteral("ppLblAbertura"), c.abertura, FonteTicket(9));
        l.regua();
        Itens(l, c.linhas, 9);
        l.regua();
        const Font f = FonteTicket(10);
        l.par(QStringLiteral("ppLblSubTotal"), QStringLiteral("Sub-Total:"),
              FormatFloat(QStringLiteral("#0.00"), c.valores.subtotal), f);
        l.par(QStringLiteral("ppLblTaxaServico"), QStringLiteral("Taxa Serviço:"),
              FormatFloat(QStringLiteral("#0.00"), c.valores.servico), f);
        l.par(QStringLiteral("ppLblTotal"), QStringLiteral("Total:"),
              FormatFloat(QStringLiteral("#0.00"), c.valores.total), FonteTicket(12, true));
        l.texto(QStringLiteral("ppLblMensagemCupom"), QStringLiteral("AGUARDE A EMISSÃO DO CUPOM FISCAL"),
                FonteTicket(8, true), Align::Center);
    });
}
