// Sale and payment look-ups of the central data module: payment forms, card
// brands, fiscal-printer indices, item and sale cancellation, totals and the
// management report.
#include "core/data/ImpressaoGerencial.h"
#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "platform/base/Rounding.h"

#include <memory>

using pdv::core::Comando;
using pdv::core::DesfazTransacao;
using pdv::db::Query;
using pdv::db::Value;

namespace {

// One step in the shared transaction: restarted (`inicia`), run, committed;
// undone when it fails.
template <typename Inicia, typename F>
auto PassoNaCompartilhada(TDM &dm, Inicia &&inicia, F &&f)
{
    // Starting is outside the try: if it fails, this step has done no work to undo. Steps must not
    // be nested, because each one restarts and commits the same IBTransaction, and an inner one
    // would end the outer step's work.
    inicia(dm.IBTransaction);
    try {
        // The result is held until the commit has succeeded, so a caller never receives a value
        // from work that was not kept. f must return a value, since r cannot be void.
        auto r = f();
        dm.IBTransaction.commit();
        return r;
    } catch (...) {
        // Rethrown after the undo, so each public method chooses between a message, a default
        // value and letting the error through.
        DesfazTransacao(dm.IBTransaction);
        throw;
    }
}

// One read: restarted read-only (its start and commit write
// nothing to disk).
template <typename F>
auto LeituraCompartilhada(TDM &dm, F &&f)
{
    return PassoNaCompartilhada(dm, [](auto &t) { ReiniciaLeitura(t); }, std::forward<F>(f));
}

// One change.
template <typename F>
auto PassoCompartilhado(TDM &dm, F &&f)
{
    return PassoNaCompartilhada(dm, [](auto &t) { ReiniciaTransacao(t); }, std::forward<F>(f));
}

// The items of an opened query (QUANT, VALOR, DESCONTO) as the sale adds
// them: each item's amount in cents, by the register's truncation, less
// its discount.
Currency SomaItens(Query &q)
{
    // Parameters must be set before this call, and the columns are read by position. Lines of 2 x
    // 10.00 less 1.50 and 1 x 5.00 with no discount give 18.50 + 5.00 = 23.50. No rows give zero.
    q.open();
    Currency total;
    for (; !q.eof(); q.next())
        total += ItemAmount(q.field(0).asCurrency(), q.field(1).asCurrency(), bTruncar) - q.field(2).asCurrency();
    q.close();
    return total;
}

} // namespace

void TDM::AvisaFalha(const QString &texto) const
{
    // With the connection lost each look-up would fail in turn, so no message is shown here; the
    // calling method still returns its default value.
    if (!ConexaoPerdida())
        MensagemAviso(texto);
}

// Returns 0 both when no form has this TIPO and when the read fails; only the failure shows a
// message. Where several forms share a type, the first row is taken and the query sets no order.
int TDM::BuscaFormaPagamento(const QString &sTipo)
{
    try {
        return LeituraCompartilhada(*this, [&] {
            Query &q = Comando(*this, "BuscaFormaPagamento", IBDatabase, IBTransaction,
                               QStringLiteral("SELECT CODIGO FROM FORMAS_PAGAMENTO WHERE TIPO = :TIPO"));
            q.paramByName(QStringLiteral("TIPO")).setString(sTipo.trimmed());
            q.open();
            const int r = q.isEmpty() ? 0 : q.field(0).asInteger();
            q.close();
            return r;
        });
    } catch (const std::exception &) {
        AvisaFalha(QStringLiteral("erro ao buscar o código da forma de pagamento"));
        return 0;
    }
}

// The reverse look-up, from code to type. An empty text means an unknown code or a failed read.
QString TDM::BuscaFormaPagamentoCod(int iCodigo)
{
    try {
        return LeituraCompartilhada(*this, [&] {
            Query &q = Comando(*this, "BuscaFormaPagamentoCod", IBDatabase, IBTransaction,
                               QStringLiteral("SELECT TIPO FROM FORMAS_PAGAMENTO WHERE CODIGO = :CODIGO"));
            q.paramByName(QStringLiteral("CODIGO")).setInteger(iCodigo);
            q.open();
            const QString r = q.isEmpty() ? QString() : q.field(0).asString();
            q.close();
            return r;
        });
    } catch (const std::exception &) {
        AvisaFalha(QStringLiteral("erro ao buscar o tipo da forma de pagamento"));
        return QString();
    }
}

int TDM::BuscaCodigoBandeira(const QString &sNomeRede, const QString &sTipo, Currency &cTaxa, int &iDias)
{
    // Cleared first, so an unknown brand returns 0 with zero rate and days instead of what the
    // caller's variables held.
    cTaxa = Currency();
    iDias = 0;
    try {
        return LeituraCompartilhada(*this, [&] {
            // The TEF codes come from the card network's answer: bound, never spliced.
            Query &q = Comando(*this, "BuscaCodigoBandeira", IBDatabase, IBTransaction,
                               QStringLiteral("select bc.CODIGO, TAXA_CREDITO, TAXA_DEBITO, DIAS_DEBITO, DIAS_CREDITO, "
                                              "TIPO_CARTAO from bandeiras_cartao bc inner join ADMINISTRADORA_CARTAO ac "
                                              "on bc.CODIGO_ADMINISTRADORA = ac.CODIGO where ac.CODIGO_TEF = :REDE "
                                              "and bc.CODIGO_TEF = :TIPO"));
            q.paramByName(QStringLiteral("REDE")).setString(sNomeRede);
            q.paramByName(QStringLiteral("TIPO")).setString(sTipo);
            q.open();
            int r = 0;
            if (!q.isEmpty()) {
                r = q.fieldByName(QStringLiteral("CODIGO")).asInteger();
                // Only 'C' takes the credit rate and days; 'D', 'A' and any other value take the
                // debit ones.
                if (q.fieldByName(QStringLiteral("TIPO_CARTAO")).asString().trimmed() == QLatin1String("C")) {
                    cTaxa = q.fieldByName(QStringLiteral("TAXA_CREDITO")).asCurrency();
                    iDias = q.fieldByName(QStringLiteral("DIAS_CREDITO")).asInteger();
                } else {
                    cTaxa = q.fieldByName(QStringLiteral("TAXA_DEBITO")).asCurrency();
                    iDias = q.fieldByName(QStringLiteral("DIAS_DEBITO")).asInteger();
                }
            }
            q.close();
            return r;
        });
    } catch (const std::exception &) {
        // Cleared again because the read may have filled them before the commit failed. No message
        // is shown, so the returned 0 must tell the caller.
        cTaxa = Currency();
        iDias = 0;
        return 0;
    }
}

// Surrounding blanks are dropped first, so a padded 'C ' still matches. An unknown or empty type
// gives an empty text.
QString TDM::QBandeiraCalcFields(const QString &sTipoCartao)
{
    const QString t = sTipoCartao.trimmed();
    if (t == QLatin1String("C"))
        return QStringLiteral("CRÉDITO");
    if (t == QLatin1String("D"))
        return QStringLiteral("DÉBITO");
    if (t == QLatin1String("A"))
        return QStringLiteral("CRÉDITO/DÉBITO");
    return QString();
}

pdv::db::ResultSetPtr TDM::AbreQBandeira()
{
    auto rs = LeituraCompartilhada(*this, [&] {
        Query q(&IBDatabase, &IBTransaction);
        q.setSQL(QStringLiteral("SELECT B.*, A.DESCRICAO ADMINISTRADORA\n"
                                "FROM BANDEIRAS_CARTAO B\n"
                                "INNER JOIN ADMINISTRADORA_CARTAO A\n"
                                "ON (B.CODIGO_ADMINISTRADORA = A.CODIGO)"));
        q.open();
        // Copied because the query object dies at the end of this lambda and the caller keeps the
        // rows after the commit.
        return std::make_shared<pdv::db::ResultSet>(*q.resultSet());
    });
    const int tipo = rs->indexOf(QStringLiteral("TIPO_CARTAO"));
    pdv::db::Column calc;
    calc.name = QStringLiteral("CALC_TIPO");
    rs->columns.push_back(calc);
    // Each row gets its value at the end, the place where CALC_TIPO was added to the columns, so
    // both stay in step. A tipo below zero means the column was not found and gives an empty text.
    for (auto &row : rs->rows)
        row.push_back(Value(QBandeiraCalcFields(tipo >= 0 ? row[size_t(tipo)].asString() : QString())));
    rs->buildIndex();
    return rs;
}

// Returns 0 without any message when the register's row is missing or the read fails.
int TDM::BuscaECF_ST()
{
    try {
        return LeituraCompartilhada(*this, [&] {
            Query &q = Comando(*this, "BuscaECF_ST", IBDatabase, IBTransaction,
                               QStringLiteral("SELECT ST FROM CAIXA WHERE COD_CAI = :CODCAI AND COD_EMP = :CODEMP"));
            q.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
            q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
            q.open();
            const int r = q.isEmpty() ? 0 : q.field(0).asInteger();
            q.close();
            return r;
        });
    } catch (const std::exception &) {
        return 0;
    }
}

namespace {

// A column name cannot be a bound parameter, so coluna is joined into the text and must be a fixed
// name from the code. The two callers pass different keys because their SQL differs. Errors pass
// through, as each caller words its own message.
QString LeIndiceForma(TDM &dm, const char *chave, const QString &coluna, int iForma)
{
    return LeituraCompartilhada(dm, [&] {
        Query &q = Comando(dm, chave, dm.IBDatabase, dm.IBTransaction,
                           QStringLiteral("SELECT ") + coluna +
                               QStringLiteral(" FROM INDICE_FORMA_PAGAMENTO WHERE COD_CAIXA = :CODCAI AND COD_EMP = "
                                              ":CODEMP AND COD_FORMA = :CODFORMA"));
        q.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.paramByName(QStringLiteral("CODFORMA")).setInteger(iForma);
        q.open();
        const QString r = q.isEmpty() ? QString() : q.field(0).asString();
        q.close();
        return r;
    });
}

} // namespace

QString TDM::BuscaIndiceForma(int iForma)
{
    try {
        return LeIndiceForma(*this, "BuscaIndiceForma", QStringLiteral("INDICE"), iForma);
    } catch (const std::exception &) {
        if (!ConexaoPerdida())
            MensagemAtencao(QStringLiteral("erro ao buscar o indice da forma de pagamento"), QString(), false, 10);
        return QString();
    }
}

QString TDM::BuscaDescricaoFormaNaECF(int iForma)
{
    try {
        return LeIndiceForma(*this, "BuscaDescricaoFormaNaECF", QStringLiteral("DESCRICAO_ECF"), iForma);
    } catch (const std::exception &) {
        AvisaFalha(QStringLiteral("erro ao buscar a Descrição da forma de pagamento no ECF"));
        return QString();
    }
}

// sTipo picks one of three columns of the register's row. Any other type, and a failed read, give
// "01".
QString TDM::IndiceRelGerencial(const QString &sTipo)
{
    try {
        return LeituraCompartilhada(*this, [&] {
            Query &q = Comando(*this, "IndiceRelGerencial", IBDatabase, IBTransaction,
                               QStringLiteral("SELECT INDICE_GER_OS, INDICE_GER_ORCAMENTO, INDICE_GER_MESA FROM CAIXA "
                                              "WHERE COD_CAI = :CODCAI AND COD_EMP = :CODEMP"));
            q.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
            q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
            q.open();
            const QString t = sTipo.trimmed();
            QString r = QStringLiteral("01");
            if (t == QLatin1String("OS"))
                r = q.fieldByName(QStringLiteral("INDICE_GER_OS")).asString();
            else if (t == QLatin1String("ORCAMENTO"))
                r = q.fieldByName(QStringLiteral("INDICE_GER_ORCAMENTO")).asString();
            else if (t == QLatin1String("MESA"))
                r = q.fieldByName(QStringLiteral("INDICE_GER_MESA")).asString();
            q.close();
            return r;
        });
    } catch (const std::exception &) {
        AvisaFalha(QStringLiteral("Erro ao buscar o índice"));
        return QStringLiteral("01");
    }
}

// The update and the new total share one transaction: the sum already leaves out the item just
// cancelled, and if reading it fails the cancellation is undone too. Items of 10.00 and 5.00 with
// the second cancelled give 10.00. Zero is a valid total when the last item goes, so failure is
// told by -1.
Currency TDM::CancelaItemVenda(int iCodigoVenda, int iOrdem)
{
    try {
        return PassoCompartilhado(*this, [&] {
            Query &u = Comando(*this, "CancelaItemVenda", IBDatabase, IBTransaction,
                               QStringLiteral("UPDATE ITENS_VENDA SET CANCELADO = 1  WHERE COD_VEN = :CODVEN AND ORDEM = :ORD"));
            u.paramByName(QStringLiteral("CODVEN")).setInteger(iCodigoVenda);
            u.paramByName(QStringLiteral("ORD")).setInteger(iOrdem);
            u.execSQL();
            Query &q = Comando(*this, "TotalVendaAtiva", IBDatabase, IBTransaction,
                               QStringLiteral("SELECT QUANT, VALOR, DESCONTO FROM ITENS_VENDA WHERE COD_VEN = "
                                              ":CODVEN AND CANCELADO = 0"));
            q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodigoVenda);
            return SomaItens(q);
        });
    } catch (const std::exception &) {
        if (!ConexaoPerdida())
            MensagemAtencao(QStringLiteral("Erro ao cancelar o item"), QString(), false, 10);
        return Currency::fromInt(-1);
    }
}

// Adds only the items whose PRODUTO_PROMOCAO equals sTipo, leaving cancelled ones out. Errors
// reach the caller, so a zero is never a failed read.
Currency TDM::TotalizaProdutos(const QString &sTipo, int iCodVenda)
{
    return LeituraCompartilhada(*this, [&] {
        Query &q = Comando(*this, "TotalizaProdutos", IBDatabase, IBTransaction,
                           QStringLiteral("SELECT QUANT, VALOR, DESCONTO FROM ITENS_VENDA \n"
                                          "WHERE COD_VEN = :CODVEN AND PRODUTO_PROMOCAO = :PROMOCAO \n"
                                          "  AND CANCELADO = 0"));
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
        q.paramByName(QStringLiteral("PROMOCAO")).setString(sTipo);
        return SomaItens(q);
    });
}

// The coupon number is looked up with today's date and this register, so a sale of an earlier day
// is not found and nothing is changed. Errors reach the caller.
void TDM::CancelaVenda(int iCooVenda)
{
    const int codVen = LeituraCompartilhada(*this, [&] {
        Query q(&IBDatabase, &IBTransaction);
        q.setSQL(QStringLiteral("SELECT COD_VEN FROM VENDAS WHERE CUPOM_FISCAL_VEN = :COO AND DATA_VEN = :DATA AND "
                                "COD_CAI = :CODCAI"));
        q.paramByName(QStringLiteral("COO")).setString(QString::number(iCooVenda));
        q.paramByName(QStringLiteral("DATA")).setDate(DataHoraAtual().date());
        q.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
        q.open();
        return q.isEmpty() ? 0 : q.field(0).asInteger();
    });
    if (codVen == 0)
        return;
    // Two steps, each with its own commit, the sale before its items. The items get
    // VENDA_CANCELADA and keep their own CANCELADO, which CancelaItemVenda sets for a single item.
    for (const QString &sql : {QStringLiteral("UPDATE VENDAS SET CANCELADA_VEN = 1 WHERE COD_VEN = :CODVEN"),
                               QStringLiteral("UPDATE ITENS_VENDA SET VENDA_CANCELADA = 1 WHERE COD_VEN = :CODVEN")}) {
        PassoCompartilhado(*this, [&] {
            Query q(&IBDatabase, &IBTransaction);
            q.setSQL(sql);
            q.paramByName(QStringLiteral("CODVEN")).setInteger(codVen);
            q.execSQL();
            // PassoNaCompartilhada keeps the result in a variable, so the lambda must return
            // something; the value is not used.
            return 0;
        });
    }
}

// Gives the coupon number of today's last sale, 0 when there is no sale today, and -1 when that
// last sale is cancelled or has no number above zero.
int TDM::UltimoCOOVendido()
{
    return LeituraCompartilhada(*this, [&] {
        Query q(&IBDatabase, &IBTransaction);
        q.setSQL(QStringLiteral("SELECT MAX(COD_VEN) CODVEN FROM VENDAS WHERE DATA_VEN = :DATA"));
        q.paramByName(QStringLiteral("DATA")).setDate(DataHoraAtual().date());
        q.open();
        // MAX always returns one row, which is null when the day has no sales, so null is tested
        // rather than an empty result.
        const int codVen = q.field(0).isNull() ? 0 : q.field(0).asInteger();
        if (codVen == 0)
            return 0;
        q.setSQL(QStringLiteral("SELECT CUPOM_FISCAL_VEN FROM VENDAS WHERE COD_VEN = :CODVEN AND CANCELADA_VEN = 0"));
        q.paramByName(QStringLiteral("CODVEN")).setInteger(codVen);
        q.open();
        // A cancelled sale gives no row, and a text that is not a number turns into 0; both end as
        // -1.
        const int coo = q.isEmpty() ? 0 : q.field(0).asString().trimmed().toInt();
        return coo > 0 ? coo : -1;
    });
}

// The three report methods go together: this one comes first so that lines of an earlier report
// are gone, ImprimeRelatorioGerencialDM adds its text at each call, and FechaRelatorioGerencialDM
// prints the result.
void TDM::AbreRelatorioGerencialDM()
{
    LimpaTextoGerencial();
}

void TDM::ImprimeRelatorioGerencialDM(const QString &sTexto)
{
    AdicionaLinhaGerencial(sTexto);
}

void TDM::FechaRelatorioGerencialDM(int, const QString &)
{
    // Neither of the method's own arguments is used.
    ImprimeTextoGerencial(QString(), 80);
}

// With bMostrar false the message is dropped. Unlike AvisaFalha, this does not ask whether the
// connection is lost.
void TDM::MensagemErroECF(const QString &sMensagem, bool bMostrar)
{
    if (bMostrar)
        MensagemAviso(sMensagem);
}
