/*
 * Prints the kitchen tickets of a tab: it reads the lines not yet printed, optionally marks them
 * as taken by this call, and turns them into tickets for the printers of their product sections.
 * Lines of section types 1 and 2 go first, grouped into one ticket per section; only when there
 * are none, and the register's setting asks for it, does each line get its own ticket in the
 * layout of its section type. The layout functions work on plain values and never touch the
 * database, so they can be changed apart from the queries. Marking happens before printing and on
 * the same transaction, so a rollback after a failed print makes the lines printable again.
 */
#include "restaurant/data/PedidosCozinha.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/untFuncoes.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "restaurant/data/ContasMesa.h"
#include "restaurant/data/ImpressaoMesa.h"
#include "restaurant/data/RegrasMesa.h"

#include <QMap>
#include <QRegularExpression>

using namespace pdv::print;
using pdv::db::Query;
using pdv::db::Transaction;

// The inner join means a product without a matching section counts as not found: `encontrada`
// stays false and the other fields keep their defaults, so callers should test it first.
SecaoProduto BuscaSecaoProduto(Transaction &tr, int codProduto)
{
    Query q(tr.database(), &tr);
    q.setSQL(QStringLiteral("select p.cod_pro, p.nome_pro, s.impressora_pedido, s.nome_sec, s.pedido_mesa_tipo "
                            "from produto p inner join secao s on p.cod_sec = s.cod_sec where cod_pro = :codpro"));
    q.paramByName(QStringLiteral("codpro")).setInteger(codProduto);
    q.open();
    SecaoProduto s;
    if (q.isEmpty())
        return s;
    s.encontrada = true;
    s.codProduto = q.fieldByName(QStringLiteral("COD_PRO")).asInteger();
    s.nomeProduto = q.fieldByName(QStringLiteral("NOME_PRO")).asString();
    s.impressoraPedido = q.fieldByName(QStringLiteral("IMPRESSORA_PEDIDO")).asString().trimmed();
    s.nomeSecao = q.fieldByName(QStringLiteral("NOME_SEC")).asString();
    s.pedidoMesaTipo = q.fieldByName(QStringLiteral("PEDIDO_MESA_TIPO")).asString().trimmed();
    return s;
}

QString TextoQuantidade(Currency quant)
{
    return CurrToStr(quant);
}

// ---- Layouts ----------------------------------------------------------------------------

std::shared_ptr<Report> MontaTicketSecao(const TicketSecao &t)
{
    constexpr double w = 72;
    return TicketDeUmaBanda(QStringLiteral("ppRPTPedido"), w, [&](BlocoTicket &l) {
        const QStringList nomes = {QStringLiteral("ppPD_EMPRESA3"), QStringLiteral("ppPD_ENDERECO3"),
                                   QStringLiteral("ppPD_BAIRRO3"), QStringLiteral("ppPD_TELEFONE3"),
                                   QStringLiteral("ppPD_EMAIL3")};
        // The first entry is the company name, larger and bold; the rest are small address lines.
        // Entries past the fifth are dropped, and a header holding only the name leaves no empty
        // lines below it.
        for (int i = 0; i < t.cabecalho.size() && i < nomes.size(); ++i)
            l.texto(nomes[i], t.cabecalho[i], FonteTicket(i == 0 ? 12 : 9, i == 0), Align::Center);
        l.regua(QStringLiteral("ppLineCabecalho"));
        l.texto(QStringLiteral("ppPD_Pedido"), t.titulo, FonteTicket(12, true), Align::Center);
        l.texto(QStringLiteral("ppPD_CODIGO"), t.atendimento, FonteTicket(10, true));
        l.texto(QStringLiteral("ppPD_MESAOBS"), t.mesaObs, FonteTicket(10, true), Align::Left, !t.mesaObs.isEmpty());
        l.texto(QStringLiteral("ppPD_MESA3"), t.numero, FonteTicket(14, true));
        l.texto(QStringLiteral("ppPD_DATAABERTURA"), t.emissao, FonteTicket(9));
        l.texto(QStringLiteral("ppPD_HORA"), t.hora, FonteTicket(9));
        l.texto(QStringLiteral("ppPD_VENDEDOR"), t.vendedor, FonteTicket(9), Align::Left, !t.vendedor.isEmpty());
        // Prints at most four products; a fifth would be left out without notice. The number added
        // to each object name keeps the names distinct within the band, as in ppPD_Descricao1 and
        // ppPD_Descricao2.
        for (int i = 0; i < t.produtos.size() && i < 4; ++i) {
            const TicketSecao::Produto &p = t.produtos[i];
            const QString n = QString::number(i + 1);
            l.regua(QStringLiteral("ppLineProduto") + n);
            l.texto(QStringLiteral("ppPD_CodProduto") + n, p.codigo, FonteTicket(10, true));
            l.texto(QStringLiteral("ppPD_Descricao") + n, p.nome, FonteTicket(14, true));
            l.texto(QStringLiteral("ppPD_Quantidade") + n, p.quantidade, FonteTicket(12, true));
            // The label and the note go together, so a note of blanks prints neither.
            if (!p.observacao.trimmed().isEmpty()) {
                l.texto(QStringLiteral("ppPD_LblObservacao") + n, QStringLiteral("Observação"), FonteTicket(9));
                l.texto(QStringLiteral("ppPD_MMObservacao") + n, p.observacao, FonteTicket(10, true));
            }
        }
        l.regua(QStringLiteral("ppLineFim"));
    });
}

TextPrinter MontaTicketTexto(const TicketTexto &t)
{
    TextPrinter tp(55, 23);
    tp.setFoldAccents(true);
    const TextStyle be{true, true};
    const TextStyle b{true, false};
    // The text is centred by putting blanks in front of it, so it is printed from column 1, not at
    // a computed column.
    auto centrado = [&](int linha, const QString &texto) {
        tp.print(linha, 1, QString(CentralizaTexto(int(texto.size())), QLatin1Char(' ')) + texto, be);
    };
    centrado(1, t.empresa);
    centrado(3, QStringLiteral("Pedido - ") + t.nomeSecao);
    tp.print(5, 1, QStringLiteral("Atendimento: ") + QString::number(t.codigoConta), b);
    // Padding the kind to 11 characters lines its colon up with those of "Atendimento", "Emissão
    // " and the other labels, which are 11 wide too.
    tp.print(6, 1, TipoPedido(t.conta, t.tipoDelivery).leftJustified(11) + QStringLiteral(": ") + Zeros(t.conta, 4), b);
    tp.print(7, 1,
             QStringLiteral("Emissão    : ") + t.dataAbertura.toString(QStringLiteral("dd/MM/yyyy")) +
                 QLatin1Char(' ') + t.horaAbertura.toString(QStringLiteral("hh:mm:ss")),
             b);
    tp.print(8, 1, QStringLiteral("Hora       : ") + t.hora.toString(QStringLiteral("hh:mm:ss")), b);
    int linha = 10;
    if (t.comVendedor) {
        tp.print(9, 1,
                 QStringLiteral("Garçon     : ") + QString::number(t.codVendedor) + QLatin1Char(' ') + t.nomeVendedor,
                 b);
        linha = 11;
    }
    tp.print(linha++, 1, QString(tp.columns(), QLatin1Char('-')), b);
    tp.print(linha++, 1, QStringLiteral("Cod.: ") + QString::number(t.codProduto), be);
    // A long product name takes one line for each part, and everything after it moves down,
    // leaving fewer lines for the notes.
    for (const QString &parte : PartesNomeTicket(t.nomeProduto))
        tp.print(linha++, 1, parte, be);
    tp.print(linha++, 1, QStringLiteral("Qtd.: ") + t.quantidade, be);
    tp.print(linha++, 1, QString(tp.columns(), QLatin1Char('-')), b);
    if (!t.observacao.trimmed().isEmpty()) {
        tp.print(linha++, 1, QStringLiteral("Observação"));
        // "\r\n" has to come first in the pattern: tried after the single characters, a Windows
        // line end would match twice and put an empty line between two notes.
        for (const QString &obs : t.observacao.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
            // The notes stop above the last line of the form.
            if (linha >= 23)
                break;
            tp.print(linha++, 1, obs, be);
        }
    }
    // Written at a fixed line, not at `linha`, so it closes the form at the same place however
    // short the order is.
    tp.print(23, 1, QString(33, QLatin1Char('_')));
    return tp;
}

std::shared_ptr<Report> MontaTicketCliente(const TicketCliente &t)
{
    constexpr double w = 72;
    auto r = NovoTicket(QStringLiteral("ppRPTPedidoCliente"), w);
    // The title band is not built by a BlocoTicket, so its height is worked out by hand: 32 mm of
    // logo plus 7 mm of company name make 39, or 7 alone without a logo. The positions below must
    // change together with these numbers.
    Band &titulo = r->addBand(BandKind::Title, t.logo.isNull() ? 7 : 39, QStringLiteral("ppTitleBand"));
    if (!t.logo.isNull())
        titulo.add(ReportObject::makeImage(QStringLiteral("ppImage2"), 0, 0, w, 32, t.logo));
    titulo.add(ReportObject::makeText(QStringLiteral("ppPDC_EMPRESA3"), 0, t.logo.isNull() ? 0 : 32, w, 7, t.empresa,
                                      FonteTicket(12, true), Align::Center));
    Band &b = r->addBand(BandKind::Detail, 0, QStringLiteral("ppDetailBand"));
    BlocoTicket l(b, w);
    l.texto(QStringLiteral("ppPDC_Descricao"), t.nomeProduto, FonteTicket(16, true));
    l.texto(QStringLiteral("ppPDC_DATAABERTURA"), t.emissao, FonteTicket(10, true));
    l.texto(QStringLiteral("ppPDC_CodProduto"), QStringLiteral("Cod.: ") + QString::number(t.codProduto),
            FonteTicket(10), Align::Right);
    l.texto(QStringLiteral("ppPDC_Codigo"), QString::number(t.codigoConta), FonteTicket(10), Align::Right);
    l.texto(QStringLiteral("ppPDC_Quantidade"), QStringLiteral("Qtd.: ") + t.quantidade, FonteTicket(16, true));
    // An empty or blank note takes no room, so the rule moves up under the quantity.
    l.texto(QStringLiteral("ppPDC_Observacao"), t.observacao, FonteTicket(10, true), Align::Left,
            !t.observacao.trimmed().isEmpty());
    l.regua();
    l.texto(QStringLiteral("pplblSistema"), LinhaDesenvolvedor(), FonteTicket(10, true), Align::Center);
    l.espaco(8);
    l.fecha();
    return r;
}

std::shared_ptr<Report> MontaTicketAgrupado(const QString &secao, const QString &empresa, const QString &emissao,
                                            const QString &tipo, const QString &senha,
                                            const QList<LinhaAgrupada> &linhas)
{
    // The blocks are 71 mm wide because the 72 mm roll gives up 0.5 mm on each side to the margins
    // set below; the three numbers belong together.
    constexpr double w = 71;
    auto r = NovoTicket(QStringLiteral("ppRPTPedidoAgrupado"), 72);
    r->page.marginLeft = r->page.marginRight = 0.5;
    Band &cab = r->addBand(BandKind::Title, 0, QStringLiteral("ppHeaderBand"));
    BlocoTicket c(cab, w);
    c.texto(QStringLiteral("ppLblEmpresa"), empresa, FonteTicket(10), Align::Center);
    c.texto(QStringLiteral("ppLblSecao"), secao, FonteTicket(14, true), Align::Center);
    c.texto(QStringLiteral("ppLblEmissao"), emissao, FonteTicket(8), Align::Center);
    // `tipo` is empty when the tab has no number, and the line then takes no room.
    c.texto(QStringLiteral("ppLblTipoPedido"), tipo, FonteTicket(16, true), Align::Center, !tipo.isEmpty());
    c.regua();
    c.fecha();
    int i = 0;
    // Each order line gets a band of its own, closed at its own height, so a long name or note
    // makes only that band taller. The counter also goes into the object names to keep them
    // distinct across bands.
    for (const LinhaAgrupada &linha : linhas) {
        Band &d = r->addBand(BandKind::Summary, 0, QStringLiteral("ppDetailBand%1").arg(++i));
        BlocoTicket l(d, w);
        l.texto(QStringLiteral("ppDBQuant%1").arg(i), TextoQuantidade(linha.quant), FonteTicket(20, true),
                Align::Center);
        l.texto(QStringLiteral("ppDBNomePro%1").arg(i), linha.nomeProduto, FonteTicket(10, true));
        l.texto(QStringLiteral("ppDBObservacao%1").arg(i), linha.observacao, FonteTicket(10, true), Align::Left,
                !linha.observacao.trimmed().isEmpty());
        l.regua();
        l.fecha();
    }
    Band &fim = r->addBand(BandKind::Summary, 0, QStringLiteral("ppSummaryBand"));
    BlocoTicket s(fim, w);
    // As big as one line of the roll takes ("A RETIRAR: 3001" too).
    double pt = 30;
    // Tries 30, 28, 26 and so on until the text fits on one line, and stops at 16 at the latest. A
    // text still too wide at 16 is wrapped by texto(), which reserves the extra lines.
    while (pt > 16 && wrapText(FonteTicket(pt, true), senha, w).size() > 1)
        pt -= 2;
    s.texto(QStringLiteral("ppLblSenha"), senha, FonteTicket(pt, true), Align::Center);
    s.regua();
    s.espaco(8);
    s.fecha();
    return r;
}

// Unlike the number on the grouped ticket, this one stays at 30 points, so a text too wide for the
// roll wraps to further lines.
std::shared_ptr<Report> MontaTicketSenha(const QString &senha, const QString &empresa, const QString &emissao)
{
    constexpr double w = 72;
    return TicketDeUmaBanda(QStringLiteral("ppRPTSenhaPedido"), w, [&](BlocoTicket &l) {
        l.texto(QStringLiteral("ppLblSenhaSenha"), senha, FonteTicket(30, true), Align::Center);
        l.texto(QStringLiteral("ppLblSenhaEmpresa"), empresa, FonteTicket(10), Align::Center);
        l.texto(QStringLiteral("ppLblSenhaEmissao"), emissao, FonteTicket(9), Align::Center);
        l.texto(QStringLiteral("ppLblSenhaDesenvolvido"), LinhaDesenvolvedor(), FonteTicket(8), Align::Center);
    });
}

// All the lines share one title band here, and quantity and name are joined in a single text, so a
// long name wraps under its quantity.
std::shared_ptr<Report> MontaTicketPedidoFinal(const TicketPedidoFinal &t)
{
    constexpr double w = 72;
    return TicketDeUmaBanda(QStringLiteral("ppRptFP80"), w, [&](BlocoTicket &l) {
        l.texto(QStringLiteral("ppLblEmpresa"), t.empresa, FonteTicket(11, true), Align::Center);
        l.texto(QStringLiteral("ppLblMesa"), t.mesa, FonteTicket(14, true));
        l.texto(QStringLiteral("ppLblAbertura"), t.abertura, FonteTicket(9));
        l.texto(QStringLiteral("ppLblHora"), t.hora, FonteTicket(9));
        l.regua();
        int i = 0;
        // The counter advances for every line, with or without a note, so ppDBItem3 and ppDBObs3
        // belong to the same order line.
        for (const LinhaAgrupada &linha : t.linhas) {
            ++i;
            l.texto(QStringLiteral("ppDBItem%1").arg(i),
                    TextoQuantidade(linha.quant) + QStringLiteral(" x ") + linha.nomeProduto, FonteTicket(11, true));
            l.texto(QStringLiteral("ppDBObs%1").arg(i), linha.observacao, FonteTicket(9), Align::Left,
                    !linha.observacao.trimmed().isEmpty());
        }
        l.regua();
        l.texto(QStringLiteral("ppLblDesenvolvido"), LinhaDesenvolvedor(), FonteTicket(8), Align::Center);
    });
}

// ---- The tickets of a tab ----------------------------------------------------------------

namespace {

// One order line joined with its tab, product, section and waiter, so a ticket can be filled from
// it without going back to the tab's tables.
struct LinhaTicket {
    int codigo = 0, ordem = 0, codProduto = 0, codVendedor = 0, conta = 0, codSecao = 0;
    Currency quant;
    QString observacao, nomeProduto, nomeVendedor, impressoraPedido, nomeSecao, tipo, tipoDelivery;
    QDate dataAbertura;
    QTime horaAbertura;
};

// Lines the kitchen already got (IMPRESSO 1) never come back: a ticket goes
// out once per line, whichever road (F12, the closing) asks for it.
QList<LinhaTicket> LinhasTicket(Transaction &tr, int codigo, bool agrupado)
{
    // The inner joins drop a line whose product, section or waiter has no matching row, and
    // cancelled lines stay out as well. The rows are copied into a list, so the query is finished
    // before the caller starts marking lines.
    Query q(tr.database(), &tr);
    QString sql =
        QStringLiteral("select ic.*, c.conta, c.tipo_delivery, c.data_abertura, c.hora_abertura, p.nome_pro, p.cod_sec, "
                       "v.nome_vend, "
                       "s.impressora_pedido, s.nome_sec, s.pedido_mesa_tipo from produto p "
                       "inner join itens_conta_cliente ic on ic.cod_pro = p.cod_pro "
                       "inner join conta_cliente c on c.codigo = ic.codigo "
                       "inner join secao s on p.cod_sec = s.cod_sec "
                       "inner join vendedor v on ic.cod_vend = v.cod_vend "
                       "where ic.codigo = :CODIGO AND CANCELADO = 0 and IMPRESSO = 0");
    // Grouped reading keeps only section types 1 and 2 and sorts by section first; EmitePedido
    // cuts its groups where the section changes and depends on this order. The other reading takes
    // lines of every type, in the order they were added.
    if (agrupado) {
        sql += QStringLiteral(" and (s.PEDIDO_MESA_TIPO = '1' or s.PEDIDO_MESA_TIPO = '2')");
        sql += QStringLiteral(" order by s.cod_sec, ic.ordem");
    } else {
        sql += QStringLiteral(" order by ic.ordem");
    }
    q.setSQL(sql);
    q.paramByName(QStringLiteral("CODIGO")).setInteger(codigo);
    q.open();
    QList<LinhaTicket> linhas;
    for (; !q.eof(); q.next()) {
        LinhaTicket l;
        l.codigo = q.fieldByName(QStringLiteral("CODIGO")).asInteger();
        l.ordem = q.fieldByName(QStringLiteral("ORDEM")).asInteger();
        l.codProduto = q.fieldByName(QStringLiteral("COD_PRO")).asInteger();
        l.codVendedor = q.fieldByName(QStringLiteral("COD_VEND")).asInteger();
        l.conta = q.fieldByName(QStringLiteral("CONTA")).asInteger();
        l.codSecao = q.fieldByName(QStringLiteral("COD_SEC")).asInteger();
        l.quant = q.fieldByName(QStringLiteral("QUANT")).asCurrency();
        l.observacao = q.fieldByName(QStringLiteral("OBSERVACAO")).asString();
        l.nomeProduto = q.fieldByName(QStringLiteral("NOME_PRO")).asString();
        l.nomeVendedor = q.fieldByName(QStringLiteral("NOME_VEND")).asString();
        l.impressoraPedido = q.fieldByName(QStringLiteral("IMPRESSORA_PEDIDO")).asString().trimmed();
        l.nomeSecao = q.fieldByName(QStringLiteral("NOME_SEC")).asString();
        l.tipo = q.fieldByName(QStringLiteral("PEDIDO_MESA_TIPO")).asString().trimmed();
        l.tipoDelivery = q.fieldByName(QStringLiteral("TIPO_DELIVERY")).asString().trimmed();
        l.dataAbertura = q.fieldByName(QStringLiteral("DATA_ABERTURA")).asDate();
        l.horaAbertura = q.fieldByName(QStringLiteral("HORA_ABERTURA")).asTime();
        linhas.append(l);
    }
    return linhas;
}

QString DataAbertura(const LinhaTicket &l)
{
    return l.dataAbertura.toString(QStringLiteral("dd/MM/yyyy"));
}

// Chooses the layout by section type: W is the report ticket, C the customer ticket and D the text
// ticket. Any other type prints nothing. The issue date and time are those of the tab's opening,
// while `agora` is the moment of printing.
void ImprimeLinhaAvulsa(const LinhaTicket &l, const ConfigMesa &cfg)
{
    const QString emissao = l.dataAbertura.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') +
                            l.horaAbertura.toString(QStringLiteral("hh:mm:ss"));
    const QTime agora = DataHoraAtual().time();
    if (l.tipo == QLatin1String("W")) {
        TicketSecao t;
        t.titulo = QStringLiteral("Pedido - ") + l.nomeSecao;
        t.atendimento = QStringLiteral("Atendimento: ") + QString::number(l.codigo);
        t.numero = TipoPedido(l.conta, l.tipoDelivery) + QStringLiteral(": ") + Zeros(l.conta, 4);
        t.emissao = QStringLiteral("Emissão: ") + emissao;
        t.hora = QStringLiteral("Hora Atu.: ") + agora.toString(QStringLiteral("hh:mm:ss"));
        t.cabecalho << sNomeFantasia;
        // Without this setting the header holds the company name alone; with it there are five
        // entries, in the order and number that MontaTicketSecao has object names for.
        if (cfg.cabecalhoComanda)
            t.cabecalho << sEnderecoEmpresa << sBairroEmpresa << sTelefoneEmpresa << sEmailEmpresa;
        if (cfg.vendedorComanda)
            t.vendedor =
                QStringLiteral("Garçon: ") + QString::number(l.codVendedor) + QLatin1Char(' ') + l.nomeVendedor;
        t.produtos.append({QStringLiteral("Cod.: ") + QString::number(l.codProduto), l.nomeProduto,
                           QStringLiteral("Qtd.: ") + TextoQuantidade(l.quant), l.observacao});
        ImprimeTicketLista(*MontaTicketSecao(t), l.impressoraPedido);
    } else if (l.tipo == QLatin1String("C")) {
        TicketCliente t;
        QString logo =
            LeValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"), QStringLiteral("Logo"));
        // An empty setting falls back to this default picture. When that file is missing too,
        // CarregaLogo gives a null image and the ticket is laid out without the logo's space.
        if (logo.isEmpty())
            logo = QStringLiteral("c:\\tavondpaf\\logoPedido.png");
        t.logo = CarregaLogo(logo);
        t.codigoConta = l.codigo;
        t.emissao = QStringLiteral("Emissão: ") + emissao;
        t.empresa = sNomeFantasia;
        t.codProduto = l.codProduto;
        t.nomeProduto = l.nomeProduto;
        t.quantidade = TextoQuantidade(l.quant);
        ImprimeTicketLista(*MontaTicketCliente(t), l.impressoraPedido);
    } else if (l.tipo == QLatin1String("D")) {
        TicketTexto t;
        t.empresa = sNomeFantasia;
        t.nomeSecao = l.nomeSecao;
        t.codigoConta = l.codigo;
        t.conta = l.conta;
        t.tipoDelivery = l.tipoDelivery;
        t.dataAbertura = l.dataAbertura;
        t.horaAbertura = l.horaAbertura;
        t.hora = agora;
        t.comVendedor = cfg.vendedorComanda;
        t.codVendedor = l.codVendedor;
        t.nomeVendedor = l.nomeVendedor;
        t.codProduto = l.codProduto;
        t.nomeProduto = l.nomeProduto;
        t.quantidade = TextoQuantidade(l.quant);
        t.observacao = l.observacao;
        // The section's setting goes over whole, as a single printer name and not as a list,
        // because ImprimeTicketTexto compares it with the dialog and preview choices.
        ImprimeTicketTexto(MontaTicketTexto(t), l.impressoraPedido);
    }
}

} // namespace

namespace {

// Of the lines read, those this call marked printed; another station that
// printed them meanwhile keeps them.
QList<LinhaTicket> Reserva(Transaction &tr, const QList<LinhaTicket> &linhas)
{
    QList<LinhaTicket> minhas;
    for (const LinhaTicket &l : linhas)
        if (ReservaImpressao(tr, l.codigo, l.ordem))
            minhas.append(l);
    return minhas;
}

// The number line of a grouped ticket. A table's food goes to the table
// whoever asks, so a table ticket names the table (CONTA), never the tab's
// internal code; counter and delivery orders keep the pick-up number.
QString NumeroTicketAgrupado(int iCodAtendimento, const LinhaTicket &l, bool bExibirCodigo)
{
    if (l.conta > 0 && l.conta < 1000)
        return QStringLiteral("MESA: ") + SenhaPedido(l.conta);
    if (bExibirCodigo)
        return QStringLiteral("SENHA: ") + SenhaPedido(iCodAtendimento);
    // A tab without a number has nothing else to be called by, so its code takes the place of the
    // table number.
    if (l.conta <= 0)
        return QStringLiteral("MESA: ") + SenhaPedido(iCodAtendimento);
    return TipoPedido(l.conta, l.tipoDelivery).toUpper() + QStringLiteral(": ") + QString::number(l.conta);
}

} // namespace

// Returns true only when grouped tickets were made; false does not mean that nothing was printed,
// since the single tickets at the end also return false. With `reservar` false no line is marked
// here, so a second call would print the same lines again unless the caller marks them.
bool EmitePedido(Transaction &tr, int iCodAtendimento, bool bExibirCodigo, bool bSoNaoImpresso, bool reservar)
{
    QList<LinhaTicket> agrupadas = LinhasTicket(tr, iCodAtendimento, true);
    // Marked before any ticket is built, so two stations asking at the same moment do not both
    // print a line. From here on the list holds only this call's lines.
    if (reservar)
        agrupadas = Reserva(tr, agrupadas);
    if (!agrupadas.isEmpty()) {
        // All the lines belong to the same tab, so the first one can speak for its number and
        // kind.
        const LinhaTicket &conta = agrupadas.first();
        const QString senha = NumeroTicketAgrupado(iCodAtendimento, conta, bExibirCodigo);
        const QString tipo = conta.conta > 0 ? TipoPedido(conta.conta, conta.tipoDelivery).toUpper() : QString();
        // One ticket per section, in the order of the sections.
        for (int i = 0; i < agrupadas.size();) {
            // The inner loop moves `i` past the whole section, which is why the outer loop has no
            // step of its own. With sections 3, 3, 7 the first pass takes two lines and the second
            // pass one. The line at `i` always matches its own section, so each pass advances.
            const int secao = agrupadas[i].codSecao;
            QList<LinhaAgrupada> linhas;
            const LinhaTicket &primeira = agrupadas[i];
            for (; i < agrupadas.size() && agrupadas[i].codSecao == secao; ++i)
                linhas.append({agrupadas[i].quant, agrupadas[i].nomeProduto, agrupadas[i].observacao});
            const auto ticket =
                MontaTicketAgrupado(primeira.nomeSecao, sNomeFantasia, DataAbertura(primeira), tipo, senha, linhas);
            ImprimeTicketLista(*ticket, primeira.impressoraPedido);
        }
        // Looks for the first line of type 2 and prints at most one number ticket for the whole
        // tab, however many such lines there are. The register's settings are read only if one is
        // found; an empty printer or "Sem Impressão" turns the ticket off.
        for (const LinhaTicket &l : agrupadas) {
            if (l.tipo != QLatin1String("2"))
                continue;
            const QString impressora = LeConfigMesa().impressoraSenha;
            if (!impressora.isEmpty() && impressora != QStringLiteral("Sem Impressão"))
                ImprimeTicketLista(*MontaTicketSenha(SenhaPedido(iCodAtendimento), sNomeFantasia, DataAbertura(l)),
                                   impressora);
            break;
        }
        return true;
    }
    // The caller wanted the grouped tickets only, so the single ones are neither printed nor
    // marked.
    if (bSoNaoImpresso)
        return false;
    QList<LinhaTicket> todas = LinhasTicket(tr, iCodAtendimento, false);
    const ConfigMesa cfg = LeConfigMesa();
    // Only setting 3 for this kind of tab prints line by line. The test comes before the marking
    // below; the other way round, lines would be marked as printed although this setting gives
    // them no ticket.
    if (cfg.impComanda(todas.isEmpty() ? 0 : todas.first().conta) != 3)
        return false;
    if (reservar)
        todas = Reserva(tr, todas);
    // A line whose section names no printer gets no ticket. When `reservar` is set it has been
    // marked all the same, so it is not read again next time.
    for (const LinhaTicket &l : todas)
        if (!l.impressoraPedido.isEmpty())
            ImprimeLinhaAvulsa(l, cfg);
    return false;
}

// The same job on a transaction of its own, on the server database where the tabs are. It stays
// open while the tickets print and is committed only afterwards. An error while reading or
// printing rolls back the marks made in it and is passed on to the caller.
bool EmitePedido(int iCodAtendimento, bool bExibirCodigo, bool bSoNaoImpresso)
{
    Transaction tr(&DM->IBDatabaseServer);
    tr.startTransaction();
    try {
        const bool r = EmitePedido(tr, iCodAtendimento, bExibirCodigo, bSoNaoImpresso);
        tr.commit();
        return r;
    } catch (...) {
        tr.rollbackQuietly();
        throw;
    }
}
