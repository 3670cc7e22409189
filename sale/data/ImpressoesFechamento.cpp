/*
 * Lays out and prints the papers of a sale's closing: promissory note, tab voucher, sale receipt,
 * auxiliary sale document and static PIX voucher. Data comes from the caller's closing record and
 * from short read-only queries, each in its own transaction. A layout step fills a column grid, a
 * list of text lines or a report, and a separate print step picks the output, so a layout can be
 * built without printing. Text-line papers go through the shared managerial text, which is
 * cleared, filled and then printed, in that order. Functions that write to a grid take the current
 * line and return the next free one.
 */
#include "sale/data/ImpressoesFechamento.h"

#include "core/data/ImpressaoGerencial.h"
#include "core/data/Impressora.h"
#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "platform/base/Format.h"
#include "platform/base/Rounding.h"
#include "reports_messaging/UEnviarRelatorioReport.h"

#include <QDateTime>

#include <algorithm>

using pdv::core::DesfazTransacao;
using pdv::core::TextoErro;
using pdv::db::Query;
using pdv::db::Transaction;
using pdv::print::TextPrinter;
using pdv::print::TextStyle;

namespace {

// The length of this mask, 8 characters, is also the column width of the amounts: ImpDireita ends
// a value 7 columns after its start. An amount placed at column 46 therefore ends at column 53.
// Changing the mask moves the amounts in the grid layouts.
const QString kMascara = QStringLiteral("#,##0.00");

// LeEmpresa fills these fields by position and they are all texts, so a changed order here would
// still compile and print, say, the city where the state belongs.
struct Empresa {
    QString razao, endereco, bairro, cidade, estado, cep, telefone, cnpj, inscricao;
};

// One printed line of the sale. The total is quantity by price before the item's own discount;
// whoever needs the net value subtracts the discount, as LayoutDocumentoVenda does.
struct ItemImpressao {
    int ordem = 0;
    int codigo = 0;
    QString codigoBarra, nome, unidade;
    Currency quantidade, valor, desconto, total;
};

struct Pagamento {
    QString descricao;
    Currency valor;
};

// Runs a reading in its own read-only transaction, which ends before the function returns. A plain
// return inside the passed function leaves only that function, so the commit still happens on the
// early exits for an empty result. On an exception the transaction is undone and the same
// exception goes on to the caller. The function runs at once, which is why the callers may capture
// their locals by reference.
template <typename F>
void Leitura(pdv::db::Database &banco, F &&ler)
{
    Transaction tr(&banco);
    tr.setReadOnly(true);
    Query q(&banco, &tr);
    try {
        ler(q);
        tr.commit();
    } catch (...) {
        DesfazTransacao(tr);
        throw;
    }
}

// Trimmed because these texts are joined with separators, cut to a width and tested for being
// empty; padding blanks would upset all three.
QString T(const Query &q, const char *campo)
{
    return q.fieldByName(QString::fromLatin1(campo)).asString().trimmed();
}

// With no row for the current company the fields stay empty and the layouts print their labels
// with nothing after them. A failed query still raises.
Empresa LeEmpresa()
{
    Empresa e;
    Leitura(DM->IBDatabase, [&](Query &q) {
        q.setSQL(QStringLiteral("SELECT * FROM EMPRESA WHERE COD_EMP = :COD_EMP"));
        q.paramByName(QStringLiteral("COD_EMP")).setInteger(iCodEmpresa);
        q.open();
        if (q.isEmpty())
            return;
        e = {T(q, "RAZAO_EMP"), T(q, "END_EMP"), T(q, "BAI_EMP"), T(q, "CID_EMP"), T(q, "EST_EMP"),
             T(q, "CEP_EMP"),   T(q, "TEL_EMP"), T(q, "CNPJ_EMP"), T(q, "INSC_EMP")};
    });
    return e;
}

// The sale's items with their product, unit and line total; only the
// active ones are printed.
QList<ItemImpressao> LeItens(int iCodVenda)
{
    // The product must exist for an item to be listed, but the unit is a left join: a product
    // without a unit of measure keeps its line and gets an empty unit. Cancelled items are left
    // out while the order numbers stay as stored, so the printed numbers may have gaps, as in 1,
    // 2, 5.
    QList<ItemImpressao> r;
    Leitura(DM->IBDatabase, [&](Query &q) {
        q.setSQL(QStringLiteral("SELECT I.ORDEM, I.COD_PRO, I.QUANT, I.VALOR, I.DESCONTO, P.CODIGO_BARRA_PRO, "
                                "P.NOME_PRO, U.DESCRICAO UNIDADE FROM ITENS_VENDA I "
                                "INNER JOIN PRODUTO P ON (P.COD_PRO = I.COD_PRO) "
                                "LEFT JOIN UNIDADE_MEDIDA U ON (U.CODIGO = P.CODIGO_UNIDADE_SAIDA) "
                                "WHERE I.COD_VEN = :CODVEN AND I.CANCELADO = 0 ORDER BY I.ORDEM"));
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
        q.open();
        for (; !q.eof(); q.next()) {
            ItemImpressao i;
            i.ordem = q.fieldByName(QStringLiteral("ORDEM")).asInteger();
            i.codigo = q.fieldByName(QStringLiteral("COD_PRO")).asInteger();
            i.quantidade = q.fieldByName(QStringLiteral("QUANT")).asCurrency();
            i.valor = q.fieldByName(QStringLiteral("VALOR")).asCurrency();
            i.desconto = q.fieldByName(QStringLiteral("DESCONTO")).asCurrency();
            i.codigoBarra = T(q, "CODIGO_BARRA_PRO");
            i.nome = T(q, "NOME_PRO");
            i.unidade = T(q, "UNIDADE");
            i.total = ItemAmount(i.quantidade, i.valor, bTruncar); // as the sale charged it
            r.append(i);
        }
    });
    return r;
}

// The customer a receipt names: the one given for it, else the sale's own
// (a tab's, one chosen on the sale screen) unless it is the shop's default
// consumer. The closing of a non-fiscal receipt records no receipt
// customer, but its printout still names whom the sale was made to.
DadosImpressaoFechamento ComClienteDaVenda(const DadosImpressaoFechamento &d)
{
    // A name already given for the receipt wins, and a code of zero or less means there is no
    // customer to look up. In both cases the data comes back unchanged and no query is made.
    if (!d.sNomeClienteCupom.trimmed().isEmpty() || d.iCodCliente <= 0)
        return d;
    DadosImpressaoFechamento r = d;
    Leitura(DM->IBDatabase, [&](Query &q) {
        // The parameters come by a left join so that a customer is still found when the company
        // has no parameters row.
        q.setSQL(QStringLiteral("SELECT C.NOME_CLI, C.CNPJ_CLI, C.CPF_CLI, C.ENDRES_CLI, C.CIDRES_CLI, C.ESTRES_CLI, "
                                "P.CLIENTE_PADRAO_VENDA FROM CLIENTE C LEFT JOIN PARAMETROS P ON P.COD_EMP = :EMP "
                                "WHERE C.COD_CLI = :CLI"));
        q.paramByName(QStringLiteral("EMP")).setInteger(iCodEmpresa);
        q.paramByName(QStringLiteral("CLI")).setInteger(d.iCodCliente);
        q.open();
        if (q.isEmpty() || q.fieldByName(QStringLiteral("CLIENTE_PADRAO_VENDA")).asInteger() == d.iCodCliente)
            return;
        r.sNomeClienteCupom = T(q, "NOME_CLI");
        // The formatting functions serve only as a test here: a non-empty answer selects that
        // document, and the text stored in the table is what gets copied. The CNPJ is tried first,
        // then the CPF. When neither passes, the document the caller supplied remains.
        if (!FormataCNPJ(T(q, "CNPJ_CLI")).isEmpty())
            r.sCpfCnpjClienteCupom = T(q, "CNPJ_CLI");
        else if (!FormataCPF(T(q, "CPF_CLI")).isEmpty())
            r.sCpfCnpjClienteCupom = T(q, "CPF_CLI");
        r.sEnderecoClienteCupom = T(q, "ENDRES_CLI") + QStringLiteral(" - ") + T(q, "CIDRES_CLI") + QStringLiteral(" - ") +
                                  T(q, "ESTRES_CLI");
    });
    return r;
}

// Payments come sorted by the description of the payment form, not in the order they were entered,
// and rows of zero or less are dropped. The fields are read by position, value first, so the order
// of the SELECT matters.
QList<Pagamento> LePagamentos(int iCodVenda)
{
    QList<Pagamento> r;
    Leitura(DM->IBDatabase, [&](Query &q) {
        q.setSQL(QStringLiteral("SELECT I.VALOR, F.DESCRICAO     FROM VENDAS_FORMAS_PAGAMENTO I  INNER JOIN "
                                "FORMAS_PAGAMENTO  F  ON (I.COD_FORMA = F.CODIGO)     WHERE I.COD_VENDA = :CODVEN "
                                "    ORDER BY F.DESCRICAO"));
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
        q.open();
        for (; !q.eof(); q.next())
            if (q.field(0).asCurrency() > Currency())
                r.append({q.field(1).asString().trimmed(), q.field(0).asCurrency()});
    });
    return r;
}

// Sums the customer's accounts with no payment date that are neither deactivated nor refinanced,
// from any sale and not just the one being printed. SUM without a GROUP BY gives one row even when
// nothing matches, with a null in it; hence the null test, which leaves the result at zero.
Currency ReceberEmAberto(int iCodCliente)
{
    Currency r;
    Leitura(DM->IBDatabase, [&](Query &q) {
        q.setSQL(QStringLiteral("SELECT SUM(VALOR_CTR) TOTAL FROM CONTAS_RECEBER WHERE COD_CLI = :CODCLI AND "
                                "DTPAGTO_CTR IS NULL and DESATIVADO = 'N' and REFINANCIADO = 'N'"));
        q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCliente);
        q.open();
        if (!q.isEmpty() && !q.field(0).isNull())
            r = q.field(0).asCurrency();
    });
    return r;
}

// How many extra lines the current company wants at the end of a roll. The layouts add it to the
// line of a last blank text, which stretches the paper past the final printed line.
int LinhasFinal()
{
    return DM->RetornaIntegerTabela(QStringLiteral("LINHAS_FINAL"), QStringLiteral("PARAMETROS"),
                                    QStringLiteral("COD_EMP"), iCodEmpresa);
}

QString Ini(const char *chave)
{
    return LeValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"), QString::fromLatin1(chave));
}

QString Valor(Currency v)
{
    return FormatFloat(kMascara, v);
}

// A quantity with the decimals it has (a weight's three), at least two:
// quantity x price then gives the line's total.
QString Quantidade(Currency v)
{
    return FormatFloat(QStringLiteral("#,##0.00##"), v);
}

// Pads on the left with zeros to the given width: sale 12 in a width of 6 becomes 000012.
QString Zeros(const QString &texto, int largura)
{
    return PreencheEsquerda(texto, QString::number(largura), QStringLiteral("0"));
}

QString Linha(int largura)
{
    return RepeteTexto(QStringLiteral("-"), largura);
}

QString Data(const QDateTime &d)
{
    return d.date().toString(QStringLiteral("dd/MM/yyyy"));
}

QString Hora(const QDateTime &d)
{
    return d.time().toString(QStringLiteral("hh:mm:ss"));
}

// A grid that turns to a new page when a fixed page is full; lines are
// counted from the start of the document.
class Folha {
public:
    // A page size of zero means one continuous grid, used by the roll layouts; a positive one
    // makes Local split the lines into pages. The same number goes to the printer grid and to the
    // member, and both must agree.
    Folha(int colunas, int linhasPagina) : m_tp(colunas, linhasPagina), m_linhasPagina(linhasPagina) {}
    void Imp(int linha, int coluna, const QString &texto, TextStyle estilo = {})
    {
        m_tp.print(Local(linha), coluna, texto, estilo);
    }
    void ImpC(int linha, int coluna, const QString &texto, TextStyle estilo = {})
    {
        m_tp.printCentered(Local(linha), texto, estilo, coluna);
    }
    // An amount right-aligned in the mask's width from the column on.
    void ImpVal(int linha, int coluna, Currency valor, TextStyle estilo = {})
    {
        ImpDireita(linha, coluna, Valor(valor), estilo);
    }
    // A quantity aligned as the amounts.
    void ImpQtd(int linha, int coluna, Currency quantidade) { ImpDireita(linha, coluna, Quantidade(quantidade), {}); }
    // The layouts return the grid by value, so the caller gets a copy that outlives the local
    // Folha.
    TextPrinter &grade() { return m_tp; }

private:
    // Takes the first column of the field, not the last. The end is that column plus 7, held to
    // the grid's width: in a grid of 55 columns, a start at 50 would give 57 and is brought back
    // to 55. A text longer than the mask grows to the left, towards the previous column.
    void ImpDireita(int linha, int coluna, const QString &texto, TextStyle estilo)
    {
        m_tp.printRight(Local(linha), std::min(coluna + int(kMascara.size()) - 1, m_tp.columns()), texto, estilo);
    }
    int Local(int linha)
    {
        if (m_linhasPagina <= 0)
            return linha;
        const int pagina = (linha - 1) / m_linhasPagina;
        while (m_tp.pageCount() <= pagina)
            m_tp.newPage();
        return (linha - 1) % m_linhasPagina + 1;
    }
    TextPrinter m_tp;
    int m_linhasPagina;
};

const TextStyle kNegrito{true, false};
const TextStyle kNegritoExpandido{true, true};

// Where a text layout goes: a raw receipt printer as ESC/POS, anything else
// as pages (previewed when asked).
void EnviaGrade(const TextPrinter &grade, const QString &impressora, bool visualizar, bool dialogo,
                const QString &titulo, double cpi)
{
    // Raw bytes go out only when there is neither preview nor dialog and the named printer is in
    // the map of raw printers. An empty name always takes the page route below. The cpi and the
    // title matter only on that route.
    if (!visualizar && !dialogo && !impressora.isEmpty() && MapaImpressoras().contains(impressora)) {
        pdv::print::EscPosOptions opcoes;
        opcoes.charset = pdv::print::EscPosCharset::Win1252;
        EnviaBytesImpressora(impressora, grade.escPos(opcoes));
        return;
    }
    SaidaImpressao saida;
    saida.impressora = impressora;
    saida.visualizar = visualizar;
    saida.dialogo = dialogo;
    saida.titulo = titulo;
    EnviaDocumento(grade.toDocument(cpi), saida);
}

// What the payment form says about its tab voucher: whether to print it, on which printer and in
// which model. The model starts at -1, which matches no layout, so a form that isn't found prints
// nothing.
struct FormaPendura {
    QString imprimir, impressora;
    int modelo = -1;
};

FormaPendura LeFormaPendura(int iCodForma)
{
    FormaPendura f;
    Leitura(DM->IBDatabase, [&](Query &q) {
        q.setSQL(QStringLiteral("SELECT IMPRIMIRPENDURA, PENDURA_MODELO, PENDURA_IMPRESSORA FROM FORMAS_PAGAMENTO "
                                "WHERE CODIGO = :CODIGO"));
        q.paramByName(QStringLiteral("CODIGO")).setInteger(iCodForma);
        q.open();
        if (q.isEmpty())
            return;
        f.imprimir = T(q, "IMPRIMIRPENDURA");
        // A null model must stay apart from model 0, which is a real choice (the grid layout); it
        // becomes -1 and prints nothing. The position 1 follows the order of the SELECT.
        f.modelo = q.field(1).isNull() ? -1 : q.field(1).asInteger();
        f.impressora = T(q, "PENDURA_IMPRESSORA");
    });
    return f;
}

// The sale's active items from line r: order, bar code and name on one
// line, quantity, price and total on the next, the item discount on a
// third when there is one. The next free line; the last item's order.
struct ColunasItens {
    // First columns of the amounts, each ending 7 columns further on. With the sale receipt's 27,
    // 36 and 46 they end at 34, 43 and 53, the last under the end of the 53-character dash line.
    int quantidade, valor, total, desconto;
};
int ImprimeItens(Folha &f, int r, int iCodVenda, ColunasItens c, int &ultimaOrdem)
{
    for (const ItemImpressao &i : LeItens(iCodVenda)) {
        ultimaOrdem = i.ordem;
        f.Imp(r, 1, Zeros(QString::number(i.ordem), 3));
        f.Imp(r, 6, Zeros(i.codigoBarra, 14));
        f.Imp(r, 21, i.nome.left(30));
        ++r;
        f.ImpQtd(r, c.quantidade, i.quantidade);
        f.ImpVal(r, c.valor, i.valor);
        f.ImpVal(r, c.total, i.total);
        if (i.desconto > Currency()) {
            ++r;
            f.Imp(r, 19, QStringLiteral("Desconto"));
            f.ImpVal(r, c.desconto, i.desconto);
        }
        ++r;
    }
    return r;
}

// Below the items' closing dash line (line r): the totals (subtotal,
// discount and total when there is a discount), then the sale's payment
// rows, the change row included. The labels start after `recuo` blanks (the
// discounted total's after `recuoTotal`); the amounts end in the mask's
// width from `colValor`. The next free line.
int TotaisEPagamentos(Folha &f, int r, const DadosImpressaoFechamento &d, int recuo, int recuoTotal, int colDescricao,
                      int colValor)
{
    const QString m(recuo, QLatin1Char(' '));
    if (d.cDesconto > Currency()) {
        f.Imp(r + 1, 1, m + QStringLiteral("SUBTOTAL   "));
        f.ImpVal(r + 1, colValor, d.cValorVenda);
        f.Imp(r + 2, 1, m + QStringLiteral("DESCONTO   "));
        f.ImpVal(r + 2, colValor, d.cDesconto);
        f.Imp(r + 3, 1, QString(recuoTotal, QLatin1Char(' ')) + QStringLiteral("TOTAL      "));
        f.ImpVal(r + 3, colValor, d.cValorVenda - d.cDesconto);
        r += 4;
    } else {
        f.Imp(r + 1, 1, m + QStringLiteral("TOTAL      "));
        f.ImpVal(r + 1, colValor, d.cValorVenda);
        r += 2;
    }
    for (const Pagamento &p : LePagamentos(d.iCodVenda)) {
        f.Imp(r, colDescricao, p.descricao);
        f.ImpVal(r, colValor, p.valor);
        ++r;
    }
    return r;
}

} // namespace

// ---- Promissory note -----------------------------------------------------------------

QStringList LinhasPromissoria(const DadosImpressaoFechamento &dados)
{
    // The customer and company are read outside the try below, so a failure there raises and no
    // note is made. Only the reading of the installments is turned into a message.
    const DadosImpressaoFechamento d = ComClienteDaVenda(dados);
    const QString cnpj = LeEmpresa().cnpj;
    QStringList l;
    l << QStringLiteral("Valor da Compra:  R$ ") + Valor(d.cTotalPromissoria) << QStringLiteral(" ");
    try {
        // Lists the sale's installments still unpaid, in the order of their codes. The purchase
        // value printed above them is the one the caller gave, not a sum of these rows. Leitura
        // has already undone its transaction when the catch below runs, so no transaction stays
        // open while the message waits for the user.
        Leitura(DM->IBDatabase, [&](Query &q) {
            q.setSQL(QStringLiteral("SELECT VENCTO_CTR, VALOR_CTR FROM CONTAS_RECEBER WHERE COD_VENDA = :CODVENDA "
                                    "AND DTPAGTO_CTR IS NULL ORDER BY COD_CTR"));
            q.paramByName(QStringLiteral("CODVENDA")).setInteger(d.iCodVenda);
            q.open();
            for (; !q.eof(); q.next())
                l << QStringLiteral("Venc.: ") + q.field(0).asDate().toString(QStringLiteral("dd/MM/yyyy")) +
                         QStringLiteral("    ") + QStringLiteral("Valor: ") + Valor(q.field(1).asCurrency());
        });
    } catch (const std::exception &e) {
        // A lost connection is said by the wait that follows.
        if (!DM->ConexaoPerdida())
            MensagemAtencao(QStringLiteral("Erro ao buscar as parcelas\r") + TextoErro(e));
    }
    l << QStringLiteral(" ") << QStringLiteral("Na(s) data(s) especificada(s) acima")
      << QStringLiteral("pagarei por unica via de nota promissoria")
      << QStringLiteral("a CNPJ ") + cnpj + QStringLiteral(" seu(s) respectivo(s)")
      << QStringLiteral("valor(es) em moeda corrente deste pais.") << QStringLiteral(" ")
      << QStringLiteral("Emitente: ") + d.sNomeClienteCupom << QStringLiteral("CPF/CNPJ: ") + d.sCpfCnpjClienteCupom
      << QStringLiteral("Endereco: ") + d.sEnderecoClienteCupom << QStringLiteral(" ") << QStringLiteral(" ")
      << QStringLiteral("Assinatura: ________________________________ ");
    return l;
}

void ImprimePromissoria(const DadosImpressaoFechamento &d)
{
    // The lines are built before the shared text is cleared: building them reads the database and
    // may raise or show a message, and until it is done the managerial text stays as it was.
    const QStringList linhas = LinhasPromissoria(d);
    LimpaTextoGerencial();
    for (const QString &l : linhas)
        AdicionaLinhaGerencial(l);
    ImprimeTextoGerencial(QString(), 80);
}

// ---- Tab voucher --------------------------------------------------------------------

TextPrinter LayoutPendura(const DadosImpressaoFechamento &dados)
{
    // Customer data may be completed from the sale here, so the rest of the layout must use d and
    // not the parameter.
    const DadosImpressaoFechamento d = ComClienteDaVenda(dados);
    const Empresa e = LeEmpresa();
    Folha f(55, 0);
    f.ImpC(1, 28, e.razao);
    f.ImpC(2, 28, e.endereco + QStringLiteral(", ") + e.bairro);
    f.ImpC(3, 28, e.cidade + QStringLiteral("-") + e.estado + QStringLiteral(" CEP:") + e.cep);
    if (!e.telefone.isEmpty())
        f.ImpC(4, 28, QStringLiteral("Fone: ") + e.telefone);
    f.Imp(5, 1, QStringLiteral("CNPJ: ") + e.cnpj);
    f.Imp(6, 1, QStringLiteral("IE: ") + e.inscricao);
    f.Imp(7, 3, QStringLiteral("CLIENTE"));
    f.Imp(8, 1, QStringLiteral("Nome: ") + d.sNomeClienteCupom.left(40));
    f.Imp(9, 1, QStringLiteral("CPF/CNPJ: ") + d.sCpfCnpjClienteCupom.left(40));
    f.Imp(10, 1, QStringLiteral("End.: ") + d.sEnderecoClienteCupom.left(40));
    f.Imp(11, 1, Linha(48));
    // Read once so that the printed date and time belong to the same instant, even around
    // midnight.
    const QDateTime agora = DataHoraAtual();
    f.Imp(12, 1, Data(agora) + QLatin1Char(' ') + Hora(agora) + QStringLiteral("   ") + QStringLiteral("COD. VENDA:") +
                     QLatin1Char(' ') + Zeros(QString::number(d.iCodVenda), 6));
    f.Imp(13, 1, QStringLiteral("Operador: [") + QString::number(iCodUsuario) + QStringLiteral("] ") + sNomeUsuario);
    f.Imp(14, 1, QStringLiteral("Vendedor: [") + d.sCodVendedor + QStringLiteral("] ") + d.sNomeVendedor);
    f.Imp(15, 1, QStringLiteral(" "));
    f.ImpC(16, 28, QStringLiteral("COMPROVANTE DE PENDURA"), kNegritoExpandido);
    f.Imp(17, 1, Linha(48));
    f.Imp(18, 1, QStringLiteral("Item Codigo         Desc."));
    f.Imp(19, 1, QStringLiteral("                 Quant.      Unit.       Total"));
    f.Imp(20, 1, Linha(48));
    int ultimaOrdem = 0;
    int r = ImprimeItens(f, 21, d.iCodVenda, {20, 29, 39, 40}, ultimaOrdem);
    f.Imp(r, 1, Linha(48));
    r = TotaisEPagamentos(f, r, d, 20, 19, 20, 40);
    const Currency aberto = ReceberEmAberto(d.iCodCliente);
    if (aberto > Currency()) {
        r += 2;
        f.Imp(r, 1, Linha(48));
        f.Imp(r + 1, 20, QStringLiteral("Receber em Aberto"));
        f.ImpVal(r + 1, 40, aberto);
        r += 2;
    }
    r += 2;
    f.Imp(r, 1, Linha(48));
    f.ImpC(r + 1, 0, d.sNomeClienteCupom.trimmed());
    f.Imp(r + 2 + LinhasFinal(), 1, QStringLiteral(" "));
    return f.grade();
}

// The tab voucher as plain lines for the managerial text, without the company header and with no
// column positions. It repeats the content of LayoutPendura from the same readings, so a change to
// what the voucher says has to be made in both. Amounts here carry no thousands separator, while
// quantities keep the shared quantity mask.
QStringList LinhasPendura(const DadosImpressaoFechamento &dados)
{
    const DadosImpressaoFechamento d = ComClienteDaVenda(dados);
    const QString traco = Linha(46);
    const auto v = [](Currency c) { return FormatFloat(QStringLiteral("0.00"), c); };
    QStringList l;
    l << QString() << QStringLiteral("CLIENTE") << QStringLiteral("Nome: ") + d.sNomeClienteCupom.left(40) << traco
      << QStringLiteral("COMPROVANTE DE PENDURA") << traco << QStringLiteral("Item Codigo         Desc.")
      << QStringLiteral("                 Quant.      Unit.       Total") << traco;
    for (const ItemImpressao &i : LeItens(d.iCodVenda)) {
        l << Zeros(QString::number(i.ordem), 3) + QLatin1Char(' ') + Zeros(i.codigoBarra, 14) + QLatin1Char(' ') +
                 i.nome.left(30);
        l << Quantidade(i.quantidade) + QStringLiteral("x  ") + v(i.valor) + QStringLiteral("  =  ") + v(i.total);
        if (i.desconto > Currency())
            l << QStringLiteral("Desconto   ") + v(i.desconto);
    }
    l << traco;
    if (d.cDesconto > Currency()) {
        l << QStringLiteral("                 SUBTOTAL   R$ ") + v(d.cValorVenda)
          << QStringLiteral("                 DESCONTO   R$ ") + v(d.cDesconto)
          << QStringLiteral("                 TOTAL      R$ ") + v(d.cValorVenda - d.cDesconto);
    } else {
        l << QStringLiteral("                 TOTAL      R$ ") + v(d.cValorVenda);
    }
    for (const Pagamento &p : LePagamentos(d.iCodVenda))
        l << p.descricao + QStringLiteral("    R$ ") + v(p.valor);
    const Currency aberto = ReceberEmAberto(d.iCodCliente);
    if (aberto > Currency())
        l << QString() << QString() << QString() << traco << QStringLiteral("Receber em Aberto   R$ ") + v(aberto);
    l << QString() << QString() << QString() << traco << d.sNomeClienteCupom.trimmed();
    return l;
}

// Does nothing unless the payment form asks for the voucher with exactly "S". Model 0 prints the
// grid; models 1 and 2 print the plain lines with a width of 80 and 58; other values, -1 included,
// print nothing.
void ImprimeComprovantePendura(const DadosImpressaoFechamento &d)
{
    const FormaPendura forma = LeFormaPendura(d.iCodFormaPromissoria);
    if (forma.imprimir != QLatin1String("S"))
        return;
    if (forma.modelo == 0) {
        const TextPrinter grade = LayoutPendura(d);
        // The printer setting may hold one of two special values, for preview or for the print
        // dialog, instead of a printer's name. They must not travel on as names, so the printer is
        // passed empty in those cases.
        const bool visualizar = forma.impressora == IMPRESSAO_VISUALIZAR;
        const bool configurar = forma.impressora == IMPRESSAO_CONFIGURACAO;
        EnviaGrade(grade, visualizar || configurar ? QString() : forma.impressora, visualizar, configurar,
                   QStringLiteral("COMPROVANTE DE PENDURA"), 17);
    } else if (forma.modelo == 1 || forma.modelo == 2) {
        const QStringList linhas = LinhasPendura(d);
        LimpaTextoGerencial();
        for (const QString &l : linhas)
            AdicionaLinhaGerencial(l);
        ImprimeTextoGerencial(forma.impressora, forma.modelo == 1 ? 80 : 58);
    }
}

// ---- Sale receipt and sale document ---------------------------------------------------

TextPrinter LayoutComprovanteVenda(const DadosImpressaoFechamento &dados)
{
    const DadosImpressaoFechamento d = ComClienteDaVenda(dados);
    const Empresa e = LeEmpresa();
    Folha f(55, 0);
    f.ImpC(1, 28, e.razao);
    f.ImpC(2, 28, e.endereco + QStringLiteral(", ") + e.bairro);
    f.ImpC(3, 28, e.cidade + QStringLiteral("-") + e.estado + QStringLiteral(" CEP:") + e.cep);
    f.Imp(4, 1, QStringLiteral("CNPJ: ") + e.cnpj);
    f.Imp(5, 1, QStringLiteral("IE: ") + e.inscricao);
    int L = 6;
    if (!e.telefone.isEmpty())
        f.ImpC(L++, 28, QStringLiteral("Fone: ") + e.telefone);
    const QDateTime agora = DataHoraAtual();
    f.Imp(L, 1, Linha(53));
    f.Imp(L + 1, 1, Data(agora) + QStringLiteral("  ") + Hora(agora) + QStringLiteral("       ") +
                        QStringLiteral("CODIGO ") + QStringLiteral("VENDA:") + QStringLiteral("      ") +
                        QLatin1Char(' ') + Zeros(QString::number(d.iCodVenda), 6));
    f.Imp(L + 2, 1, QStringLiteral(" "));
    f.ImpC(L + 3, 28, QStringLiteral("VENDEDOR"), kNegrito);
    f.Imp(L + 4, 3, QStringLiteral("Nome: ") + (d.sCodVendedor + QLatin1Char('-') + d.sNomeVendedor).left(40));
    f.ImpC(L + 5, 28, QStringLiteral("CLIENTE"), kNegrito);
    f.Imp(L + 6, 3, QStringLiteral("Nome: ") + d.sNomeClienteCupom.left(40));
    f.Imp(L + 7, 3, QStringLiteral("CPF/CNPJ: ") + d.sCpfCnpjClienteCupom.left(40));
    f.ImpC(L + 8, 28, QStringLiteral("COMPROVANTE DE VENDA"), kNegrito);
    f.Imp(L + 9, 1, Linha(53));
    f.Imp(L + 10, 1, QStringLiteral("Item Codigo         Desc.   Quant.    Unit.     Total"));
    f.Imp(L + 11, 1, Linha(53));
    int ultimaOrdem = 0;
    int r = ImprimeItens(f, L + 12, d.iCodVenda, {27, 36, 46, 46}, ultimaOrdem);
    // Prints a charge as if it were one more item, with SRV in place of the bar code. It changes r
    // and ultimaOrdem through the captured references, so the numbering goes on from the last
    // printed item: after item 007 the service charge is 008 and the cover 009. A cover of 12.50
    // for 4 people prints a total of 50.00. The totals below come from d.cValorVenda as given;
    // these lines are not added to it here.
    const auto taxa = [&](const QString &nome, Currency quantidade, Currency valor) {
        f.Imp(r, 1, Zeros(QString::number(++ultimaOrdem), 3));
        f.Imp(r, 6, Zeros(QStringLiteral("SRV"), 14));
        f.Imp(r, 21, nome);
        ++r;
        f.ImpQtd(r, 27, quantidade);
        f.ImpVal(r, 36, valor);
        f.ImpVal(r, 46, quantidade * valor);
        ++r;
    };
    if (d.cTaxaServico > Currency())
        taxa(QStringLiteral("TAXA DE SERVIÇO"), Currency::fromInt(1), d.cTaxaServico);
    if (d.cTaxaCover > Currency())
        taxa(QStringLiteral("TAXA DE COVER"), d.cQuantCover, d.cTaxaCover);
    f.Imp(r, 1, Linha(53));
    r = TotaisEPagamentos(f, r, d, 30, 30, 31, 46);
    f.Imp(r + LinhasFinal(), 1, QStringLiteral(" "));
    return f.grade();
}

TextPrinter LayoutDocumentoVenda(const DadosImpressaoFechamento &d)
{
    Folha f(90, 33);
    f.Imp(1, 1, QStringLiteral(" DOCUMENTO AUXILIAR DE VENDA - ORÇAMENTO "), kNegritoExpandido);
    f.Imp(2, 1, QStringLiteral("      NÃO É DOCUMENTO FISCAL "));
    f.Imp(3, 1, sRazaoSocial, kNegrito);
    f.Imp(4, 1, sNomeFantasia, kNegrito);
    f.Imp(5, 1, QStringLiteral("Data.: ") + Data(DataHoraAtual()));
    f.Imp(6, 1, QStringLiteral("##Orçamento.. :"), kNegrito);
    f.Imp(6, 17, QString::number(d.iCodVenda));
    f.Imp(7, 3, QStringLiteral("Vend.: ") + (d.sCodVendedor + QLatin1Char('-') + d.sNomeVendedor).left(40));
    f.Imp(8, 1, Linha(90));
    f.Imp(9, 1, QStringLiteral("Codigo"));
    f.Imp(9, 10, QStringLiteral("Un"));
    f.Imp(9, 14, QStringLiteral("Qtd"));
    f.Imp(9, 20, QStringLiteral("Descrição"));
    f.Imp(9, 69, QStringLiteral("Preço"));
    f.Imp(9, 77, QStringLiteral("Desc"));
    f.Imp(9, 85, QStringLiteral("Total"));
    f.Imp(10, 1, Linha(90));
    int k = 11;
    // Both sums come from the printed items, not from the sale's values in d. The subtotal is
    // rebuilt as net plus discounts: items of 50.00 with 5.00 off and 20.00 with none give a net
    // of 65.00, discounts of 5.00 and a subtotal of 70.00.
    Currency liquido, descontos;
    for (const ItemImpressao &i : LeItens(d.iCodVenda)) {
        f.Imp(k, 1, QString::number(i.codigo));
        f.Imp(k, 10, i.unidade);
        f.Imp(k, 14, CurrToStr(i.quantidade));
        f.Imp(k, 20, i.nome.left(44));
        f.ImpVal(k, 65, i.valor);
        f.ImpVal(k, 73, i.desconto);
        f.ImpVal(k, 82, i.total);
        liquido += i.total - i.desconto;
        descontos += i.desconto;
        ++k;
    }
    f.Imp(k + 1, 1, Linha(90));
    f.Imp(k + 2, 1, QStringLiteral("Sub Total ...... :"));
    f.ImpVal(k + 2, 24, liquido + descontos, kNegrito);
    f.Imp(k + 2, 33, QStringLiteral("Desconto ..... :"));
    f.ImpVal(k + 2, 51, descontos, kNegrito);
    f.Imp(k + 2, 60, QStringLiteral("Total Geral .... :"));
    f.ImpVal(k + 2, 82, liquido, kNegrito);
    f.Imp(k + 3, 1, Linha(90));
    f.Imp(k + 6, 5, QStringLiteral("NÃO É VÁLIDO COMO RECIBO E COMO GARANTIA DE MERCADORIA"));
    f.Imp(k + 7, 1, Linha(90));
    return f.grade();
}

// Uses the NFC-e printer, and the preview setting of the ini file decides the route: "S" sends
// pages to the preview even when that printer takes raw bytes.
void ImprimeComprovanteVenda(const DadosImpressaoFechamento &d)
{
    EnviaGrade(LayoutComprovanteVenda(d), ImpressoraNFCe(), Ini("visualizarrelatorios") == QLatin1String("S"), false,
               QStringLiteral("COMPROVANTE DE VENDA"), 17);
}

// No printer is named, so EnviaGrade always sends this one as pages. At 12 characters per inch the
// 90 columns take 7.5 inches.
void ImprimeDocumentoVenda(const DadosImpressaoFechamento &d)
{
    EnviaGrade(LayoutDocumentoVenda(d), QString(), Ini("visualizarrelatorios") == QLatin1String("S"), false,
               QStringLiteral("DOCUMENTO AUXILIAR DE VENDA"), 12);
}

// ---- Static PIX voucher ---------------------------------------------------------------

std::shared_ptr<pdv::print::TableDataSource> EmpresaVoucherPix()
{
    // These names are at once the columns of the data source and the fields looked up in the
    // company's row, so the values appended below stay in step with them.
    static const QStringList colunas = {"FANTASIA_EMP", "END_EMP", "NUMERO_EMP", "BAI_EMP", "CID_EMP",
                                        "EST_EMP",      "TEL_EMP", "TEL_ATEN_EMP", "EMAIL",  "SKYPE_EMP"};
    auto dados = std::make_shared<pdv::print::TableDataSource>(colunas);
    Leitura(DM->IBDatabase, [&](Query &q) {
        q.setSQL(QStringLiteral("SELECT * FROM EMPRESA WHERE COD_EMP = :COD_EMP"));
        q.paramByName(QStringLiteral("COD_EMP")).setInteger(iCodEmpresa);
        q.open();
        if (q.isEmpty())
            return;
        QVariantList linha;
        // A column the database doesn't have becomes an empty text instead of a failed lookup, and
        // keeps its place so that the following values don't shift.
        for (const QString &c : colunas)
            linha.append(q.hasField(c) ? q.fieldByName(c).asString() : QString());
        dados->addRow(linha);
    });
    return dados;
}

// Builds the voucher as a title band with the company and a summary band with the payment and its
// QR code. The company's values are read into texts while building, so the data source is needed
// only during this call. It may be null or have no rows: the company's fields then come out empty.
std::shared_ptr<pdv::print::Report> RelatorioPixBobina(const DadosVoucherPix &d, const pdv::print::DataSource *empresa)
{
    using namespace pdv::print;
    auto rel = std::make_shared<Report>();
    rel->name = QStringLiteral("ppPIX_Bobina");
    rel->page = PageSetup::rollOf(72, 5);
    const auto campo = [&](const char *nome) {
        return empresa && empresa->rowCount() > 0 ? empresa->value(0, QString::fromLatin1(nome)).toString().trimmed()
                                                  : QString();
    };
    Font titulo;
    titulo.bold = true;
    titulo.sizePt = 10;
    Font normal;
    normal.sizePt = 8;
    Band &cab = rel->addBand(BandKind::Title, 0, QStringLiteral("Empresa"));
    QStringList linhasEmpresa;
    linhasEmpresa << campo("END_EMP") + QStringLiteral(", ") + campo("NUMERO_EMP") + QStringLiteral(" - ") +
                         campo("BAI_EMP")
                  << campo("CID_EMP") + QStringLiteral(" - ") + campo("EST_EMP")
                  << QStringLiteral("Telefone: ") + campo("TEL_EMP") + QLatin1Char(' ') + campo("TEL_ATEN_EMP");
    if (!campo("EMAIL").isEmpty())
        linhasEmpresa << QStringLiteral("E-mail: ") + campo("EMAIL");
    // The content of SKYPE_EMP is printed under the label Instagram; like the e-mail, the line is
    // left out when empty.
    if (!campo("SKYPE_EMP").isEmpty())
        linhasEmpresa << QStringLiteral("Instagram: ") + campo("SKYPE_EMP");
    cab.add(ReportObject::makeText(QStringLiteral("FANTASIA_EMP"), 0, 0, 72, 5, campo("FANTASIA_EMP"), titulo,
                                   Align::Center));
    ReportObject &end = cab.add(ReportObject::makeMemo(QStringLiteral("mmEmpresa"), 0, 6, 72, 4,
                                                       linhasEmpresa.join(QLatin1Char('\n')), normal, Align::Center));
    // The memo is declared 4 high but holds three to five lines, so it has to be allowed to grow.
    end.stretch = true;
    cab.height = 11;

    QStringList memo;
    memo << QStringLiteral("Cliente: ") + d.sNomeCliente;
    // Sale, quote and receivable are each optional, and only those given get a line; the customer
    // and the value are always there.
    if (d.iCodVenda > 0)
        memo << QStringLiteral("Venda: ") + QString::number(d.iCodVenda);
    if (d.iCodOrcamento > 0)
        memo << QStringLiteral("Orc: ") + QString::number(d.iCodOrcamento);
    if (!d.sCodReceber.trimmed().isEmpty())
        memo << QStringLiteral("Rec.: ") + d.sCodReceber.trimmed();
    memo << QString() << QStringLiteral("Valor: ") + FormatFloat(QStringLiteral("0.00"), d.cValor);
    Band &corpo = rel->addBand(BandKind::Summary, 0, QStringLiteral("Pix"));
    ReportObject &m = corpo.add(
        ReportObject::makeMemo(QStringLiteral("mmPix"), 0, 2, 72, 4, memo.join(QLatin1Char('\n')), normal));
    m.stretch = true;
    // The code is 44 wide on a roll of 72, so starting at 14 leaves 14 on the other side and
    // centres it. It runs from 8 to 52 in height, within the band's 54.
    corpo.add(ReportObject::makeQrCode(QStringLiteral("QrCodeImg"), 14, 8, 44, d.sCopiaECola));
    corpo.height = 54;
    return rel;
}

// A failure while reading, building or printing becomes a message and isn't passed on, so the
// caller goes on as after a printed voucher and gets no sign of it. The two output variables are
// there because the call takes them; nothing reads them afterwards.
void ImprimeVoucherPix(const DadosVoucherPix &d)
{
    try {
        const auto empresa = EmpresaVoucherPix();
        const auto rel = RelatorioPixBobina(d, empresa.get());
        bool enviou = false;
        QString arquivo;
        ExibeRelatorioReport(*rel, enviou, arquivo, QString(), QString(), false, false, false, 1);
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao imprimir o comprovante do Pix\r") + pdv::core::TextoErro(e));
    }
}
