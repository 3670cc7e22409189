/*
 * Brings pre-sales, budgets, service orders and customer tabs from the server into a sale and
 * carries the outcome back to them. A document's header and items are read first; `Toma` then
 * takes it, marking a budget with a committed status and holding the other kinds by a row lock in
 * a transaction that stays open. A status update writes in that held transaction when it is for
 * the same document, so its commit saves and releases at once. Functions that receive a
 * `Transaction` write in the caller's and leave the commit to it.
 */
#include "sale/data/DocumentosImportados.h"

#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/data/untFuncoesBanco.h"
#include "core/routines/Mensagens.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "sale/data/LeituraBanco.h"

#include <memory>
#include <type_traits>

using pdv::core::DesfazTransacao;
using pdv::core::TextoErro;
using pdv::db::Database;
using pdv::db::DbError;
using pdv::db::Query;
using pdv::db::Transaction;

namespace {

QString Texto(const Query &q, const char *campo)
{
    return q.fieldByName(QString::fromLatin1(campo)).asString();
}

// NULL reads as 0, so a caller can't tell an absent code from a stored zero; the code here treats
// 0 as "none" for sales, budgets and sellers.
int Inteiro(const Query &q, const char *campo)
{
    const auto f = q.fieldByName(QString::fromLatin1(campo));
    return f.isNull() ? 0 : f.asInteger();
}

Currency Valor(const Query &q, const char *campo)
{
    const auto f = q.fieldByName(QString::fromLatin1(campo));
    return f.isNull() ? Currency() : f.asCurrency();
}

// The columns every items query reads of the product and its unit.
const QString kColunasProduto = QStringLiteral(
    "I.ORDEM, I.COD_PRO, I.QUANT, I.VALOR, P.COD_PRO PRODUTO, P.DESC_CUPOM, P.ICMS_CF_EST, P.CODIGO_BARRA_PRO, "
    "U.DESCRICAO UNIDADE");
// A deleted product must not make its item vanish from the list: it is read
// and refused by the sale.
QString JuncaoProduto(const char *tabela)
{
    // The text starts and ends with a space because the callers put the column list right before
    // it and "WHERE" right after it. The aliases I, P and U are those used by `kColunasProduto`
    // and by the extra columns of each query.
    return QStringLiteral(" FROM %1 I LEFT JOIN PRODUTO P ON (P.COD_PRO = I.COD_PRO) "
                          "LEFT JOIN UNIDADE_MEDIDA U ON (U.CODIGO = P.CODIGO_UNIDADE_SAIDA) ")
        .arg(QLatin1String(tabela));
}

// The header of a document: the first row of `sql` with its one parameter,
// when the row and its key (first column) are there.
template <typename T, typename P, typename F>
std::optional<T> LeCabecalho(Database &servidor, const QString &sql, const char *parametro, const P &valor, F &&preenche)
{
    return Leitura(servidor, [&](Query &q) -> std::optional<T> {
        q.setSQL(sql);
        // The parameter's type is chosen at compile time: a `QString`, such as the pre-sale's
        // password, is bound as text, and anything else as an integer.
        if constexpr (std::is_same_v<P, QString>)
            q.paramByName(QString::fromLatin1(parametro)).setString(valor);
        else
            q.paramByName(QString::fromLatin1(parametro)).setInteger(valor);
        q.open();
        // The key is tested by position, so a query given to this template must have the
        // document's code as its first column. Further rows are ignored.
        if (q.isEmpty() || q.field(0).isNull())
            return std::nullopt;
        return preenche(q);
    });
}

// One reader serves the items queries of four tables that select different columns. The common
// columns are read directly and must be in the query; the others are looked for first, and a
// column that was not selected leaves the member at its default.
ItemImportado LeItem(const Query &q)
{
    ItemImportado i;
    i.iOrdem = Inteiro(q, "ORDEM");
    i.iCodProduto = Inteiro(q, "COD_PRO");
    // PRODUTO is the code from the joined product, while COD_PRO is the one kept in the item. With
    // the left join, an item of product 40 whose product row is gone has COD_PRO 40 and PRODUTO
    // NULL, and is marked as not registered.
    i.bProdutoCadastrado = !q.fieldByName(QStringLiteral("PRODUTO")).isNull();
    i.sCodigoBarra = Texto(q, "CODIGO_BARRA_PRO").trimmed();
    i.sDescricao = Texto(q, "DESC_CUPOM");
    // The cut comes before the trim, so at most two characters remain: "CX 12" gives "CX", and "L
    // 5" is cut to "L " and then trimmed to "L".
    i.sUnidade = Texto(q, "UNIDADE").left(2).trimmed();
    i.cValor = Valor(q, "VALOR");
    i.cQuantidade = Valor(q, "QUANT");
    i.iGrupoIcms = Inteiro(q, "ICMS_CF_EST");
    const auto campo = [&](const char *c) { return q.hasField(QString::fromLatin1(c)); };
    if (campo("DESCONTO"))
        i.cDesconto = Valor(q, "DESCONTO");
    if (campo("PRODUTO_PROMOCAO"))
        i.bPromocao = Texto(q, "PRODUTO_PROMOCAO").trimmed() == QLatin1String("S");
    if (campo("CANCELADO"))
        i.bCancelado = Inteiro(q, "CANCELADO") == 1;
    // COD_GRADE stands for the three grid columns: a query that selects it must also select
    // COD_COR and COD_TAMANHO, which are read here without a test of their own.
    if (campo("COD_GRADE")) {
        i.iCodGrade = Inteiro(q, "COD_GRADE");
        i.iCodCor = Inteiro(q, "COD_COR");
        i.iCodTamanho = Inteiro(q, "COD_TAMANHO");
    }
    if (campo("INFORMACOES_PRODUTO"))
        i.sInformacoes = Texto(q, "INFORMACOES_PRODUTO");
    // Both columns feed the same member. The queries here select one or the other; if one selected
    // both, OBSERVACAO would replace what was read above.
    if (campo("OBSERVACAO"))
        i.sInformacoes = Texto(q, "OBSERVACAO");
    if (campo("COD_VEND"))
        i.iCodVendedor = Inteiro(q, "COD_VEND");
    return i;
}

QList<ItemImportado> LeItens(Database &servidor, const QString &sql, int iCodigo)
{
    return Leitura(servidor, [&](Query &q) {
        q.setSQL(sql);
        q.paramByName(QStringLiteral("CODIGO")).setInteger(iCodigo);
        q.open();
        QList<ItemImportado> itens;
        for (; !q.eof(); q.next())
            itens << LeItem(q);
        return itens;
    });
}

bool EmOutraEstacao(const DbError &e)
{
    // A lock conflict is an expected answer, that another transaction has the row, and is turned
    // into a result by `Toma`. Other database errors are raised to the caller.
    return e.kind() == DbError::Kind::LockConflict;
}

// The statement that holds an open document of each kind.
QString SqlRetencao(TipoDocumento tipo)
{
    // The conditions repeat what makes a document open, because it may have been closed between
    // its reading and this statement. WITH LOCK keeps the row locked until the transaction ends,
    // so the query must run in the transaction that will be kept. A budget gets an empty text:
    // `Toma` handles it with an UPDATE before this function would be called.
    switch (tipo) {
    case TipoDocumento::PreVenda:
        return QStringLiteral("SELECT COD_PRE FROM PRE_VENDA WHERE COD_PRE = :CODIGO AND STATUS_PRE = 0 WITH LOCK");
    case TipoDocumento::OrdemServico:
        return QStringLiteral("SELECT CODIGO FROM ORDEM_SERVICO WHERE CODIGO = :CODIGO AND DATA_FECHAMENTO IS NULL "
                              "AND FLAG_TRANSFERIDA = 0 WITH LOCK");
    case TipoDocumento::ContaCliente:
        return QStringLiteral("SELECT CODIGO FROM CONTA_CLIENTE WHERE CODIGO = :CODIGO AND STATUS = 0 WITH LOCK");
    case TipoDocumento::Orcamento:
        break;
    }
    return QString();
}

// Runs a status update of the document: in the hold's transaction when
// this station holds it (the commit ends the hold), otherwise in a
// transaction of its own on the server database. False after the message.
template <typename F>
bool AtualizaServidor(TipoDocumento tipo, int iCodigo, const QString &sMensagem, F &&escreve)
{
    RetencaoDocumento &r = RetencaoEstacao();
    // When the document is held, the update has to use the hold's own transaction: a second
    // transaction would meet the row lock that this same station is keeping.
    Transaction *tr = r.Transacao(tipo, iCodigo);
    // Noted now because `tr` is pointed at the new transaction below, and from then on no longer
    // tells whether there was a hold.
    const bool retido = tr != nullptr;
    std::unique_ptr<Transaction> propria;
    if (!tr) {
        propria = std::make_unique<Transaction>(&DM->IBDatabaseServer);
        tr = propria.get();
    }
    try {
        tr->ensureStarted();
        Query q(tr->database(), tr);
        escreve(q);
        tr->commit();
        if (retido)
            r.Encerrada();
        return true;
    } catch (const std::exception &e) {
        // The rollback frees the row lock too, so a failed update also ends the hold. A later
        // attempt for the same document finds no held transaction and runs in one of its own.
        DesfazTransacao(*tr);
        if (retido)
            r.Encerrada();
        DM->AvisaFalha(sMensagem + QStringLiteral("\r") + TextoErro(e));
        return false;
    }
}

} // namespace

// ---- Reading --------------------------------------------------------------------

std::optional<PreVendaImportada> LePreVenda(Database &servidor, const QString &sSenha)
{
    // The pre-sale is found by its closing password and must still be open (status 0). The inner
    // join brings the instalments of its sale type, and also means that a pre-sale whose type does
    // not exist is not found.
    return LeCabecalho<PreVendaImportada>(
        servidor,
        QStringLiteral("SELECT P.COD_PRE, P.SEQUENCIA_PAF, P.COD_CLI, P.COD_TPV, P.COD_VEND, P.DESCONTO_PRE, "
                       "T.QTDPARCELAS_TPV, T.DIASPRIPARC_TPV  FROM PRE_VENDA P INNER JOIN TIPO_VENDA T ON (P.COD_TPV = "
                       "T.COD_TPV) WHERE P.SENHA_FECHAR_VENDA = :SENHA AND P.STATUS_PRE = 0"),
        "SENHA", sSenha, [](const Query &q) {
            PreVendaImportada p;
            p.iCodigo = Inteiro(q, "COD_PRE");
            p.iNumero = q.fieldByName(QStringLiteral("SEQUENCIA_PAF")).asInt64();
            p.iCodCliente = Inteiro(q, "COD_CLI");
            p.iCodTipoVenda = Inteiro(q, "COD_TPV");
            p.sCodVendedor = Texto(q, "COD_VEND").trimmed();
            p.cDesconto = Valor(q, "DESCONTO_PRE");
            p.iParcelas = Inteiro(q, "QTDPARCELAS_TPV");
            p.iDiasPrimeiraParcela = Inteiro(q, "DIASPRIPARC_TPV");
            return p;
        });
}

namespace {

// Unlike the other header readers, this one does not filter by status: a budget already sold is
// returned too, and `iStatus` tells the caller its state. The column name is placed in the SQL as
// text, since a parameter can only stand for a value; the two callers pass fixed names.
// ACAO_CONFERENCIA is the latest entry with action 11 or 12, or 0 without one: with entries 1
// (action 11), 2 (action 12) and 3 (action 4), the highest matching order is 2 and the result is
// 12.
std::optional<OrcamentoImportado> LeOrcamentoPor(Database &servidor, const char *coluna, int valor)
{
    return LeCabecalho<OrcamentoImportado>(
        servidor,
        QStringLiteral(
            "SELECT O.CODIGO, O.SEQUENCIA_DAV, O.COO, O.COD_CLI, O.COD_TPV, O.COD_VEND, O.STATUS, T.QTDPARCELAS_TPV, "
            "T.DIASPRIPARC_TPV, O.DATA, O.QTD_IMPRESSAO, O.NOME_CLI_DAV, O.ENDERECO_CLI_DAV, O.INF_COMPL_ORC, "
            "O.VALOR_FRETE_ORC, O.VALOR_SEGURO_ORC, O.OUTRAS_DESPESAS_ORC, "
            "COALESCE((SELECT R.ACAO FROM ORCAMENTO_REG_ENTREGA R WHERE R.CODIGO = O.CODIGO AND R.ORDEM = "
            "(SELECT MAX(ORDEM) FROM ORCAMENTO_REG_ENTREGA RR WHERE RR.CODIGO = O.CODIGO AND RR.ACAO IN (11, 12))), 0) "
            "ACAO_CONFERENCIA "
            "FROM ORCAMENTO O INNER JOIN TIPO_VENDA T ON (O.COD_TPV = T.COD_TPV) WHERE O.%1 = :CHAVE")
            .arg(QLatin1String(coluna)),
        "CHAVE", valor, [](const Query &q) {
            OrcamentoImportado o;
            o.iCodigo = Inteiro(q, "CODIGO");
            o.iSequencia = q.fieldByName(QStringLiteral("SEQUENCIA_DAV")).asInt64();
            o.iCodCliente = Inteiro(q, "COD_CLI");
            o.iCodTipoVenda = Inteiro(q, "COD_TPV");
            o.sCodVendedor = Texto(q, "COD_VEND").trimmed();
            o.iStatus = Inteiro(q, "STATUS");
            o.iParcelas = Inteiro(q, "QTDPARCELAS_TPV");
            o.iDiasPrimeiraParcela = Inteiro(q, "DIASPRIPARC_TPV");
            o.dData = q.fieldByName(QStringLiteral("DATA")).asDate();
            o.iQtdImpressao = Inteiro(q, "QTD_IMPRESSAO");
            o.sNomeCliente = Texto(q, "NOME_CLI_DAV");
            o.sEnderecoCliente = Texto(q, "ENDERECO_CLI_DAV");
            o.sInfCompl = Texto(q, "INF_COMPL_ORC");
            o.cFrete = Valor(q, "VALOR_FRETE_ORC");
            o.cSeguro = Valor(q, "VALOR_SEGURO_ORC");
            o.cOutrasDespesas = Valor(q, "OUTRAS_DESPESAS_ORC");
            o.iAcaoConferencia = Inteiro(q, "ACAO_CONFERENCIA");
            return o;
        });
}

} // namespace

std::optional<OrcamentoImportado> LeOrcamento(Database &servidor, int iSequencia)
{
    return LeOrcamentoPor(servidor, "SEQUENCIA_DAV", iSequencia);
}

std::optional<OrcamentoImportado> LeOrcamentoPorCodigo(Database &servidor, int iCodigo)
{
    return LeOrcamentoPor(servidor, "CODIGO", iCodigo);
}

namespace {

// Both searches accept only an order that has no closing date and was not transferred, so one that
// exists but is closed looks the same as one that does not exist. `SqlRetencao` asks the same two
// conditions again when the order is taken.
std::optional<OrdemServicoImportada> LeOrdemServicoPor(Database &servidor, const char *coluna, int valor)
{
    return LeCabecalho<OrdemServicoImportada>(
        servidor,
        QStringLiteral("SELECT O.CODIGO, O.SEQUENCIA_DAV, O.COO, O.COD_CLI, O.COD_TPV, T.QTDPARCELAS_TPV, "
                       "T.DIASPRIPARC_TPV  FROM ORDEM_SERVICO O INNER JOIN TIPO_VENDA T ON (O.COD_TPV = T.COD_TPV) "
                       "WHERE O.%1 = :CHAVE AND O.DATA_FECHAMENTO IS NULL AND O.FLAG_TRANSFERIDA = 0")
            .arg(QLatin1String(coluna)),
        "CHAVE", valor, [](const Query &q) {
            OrdemServicoImportada o;
            o.iCodigo = Inteiro(q, "CODIGO");
            o.iNumero = q.fieldByName(QStringLiteral("SEQUENCIA_DAV")).asInt64();
            o.iCodCliente = Inteiro(q, "COD_CLI");
            o.iCodTipoVenda = Inteiro(q, "COD_TPV");
            o.iParcelas = Inteiro(q, "QTDPARCELAS_TPV");
            o.iDiasPrimeiraParcela = Inteiro(q, "DIASPRIPARC_TPV");
            return o;
        });
}

} // namespace

std::optional<OrdemServicoImportada> LeOrdemServico(Database &servidor, int iSequencia)
{
    return LeOrdemServicoPor(servidor, "SEQUENCIA_DAV", iSequencia);
}

std::optional<OrdemServicoImportada> LeOrdemServicoPorCodigo(Database &servidor, int iCodigo)
{
    return LeOrdemServicoPor(servidor, "CODIGO", iCodigo);
}

// The tab is looked up by its number (CONTA), but its items, its hold and its status update all go
// by CODIGO, the code returned first here. The status condition limits the search to an open tab.
std::optional<ContaClienteImportada> LeContaCliente(Database &servidor, int iConta)
{
    return LeCabecalho<ContaClienteImportada>(
        servidor, QStringLiteral("SELECT CODIGO, CONTA, COO, COD_CLI FROM CONTA_CLIENTE WHERE CONTA = :CONTA AND STATUS = 0"),
        "CONTA", iConta, [](const Query &q) {
            return ContaClienteImportada{Inteiro(q, "CODIGO"), Inteiro(q, "CONTA"), Inteiro(q, "COD_CLI")};
        });
}

// Cancelled items come back as well, marked by `bCancelado`, so the caller has to look at that
// mark before selling an item. Service orders and customer tabs are read the same way; the
// budget's query leaves cancelled items out.
QList<ItemImportado> LeItensPreVenda(Database &servidor, int iCodPre)
{
    return LeItens(servidor,
                   QStringLiteral("SELECT ") + kColunasProduto +
                       QStringLiteral(", I.DESCONTO, I.PRODUTO_PROMOCAO, I.CANCELADO") + JuncaoProduto("ITENS_PRE_VENDA") +
                       QStringLiteral("WHERE I.COD_PRE = :CODIGO ORDER BY I.ORDEM"),
                   iCodPre);
}

// This is the query that brings the grid, colour and size codes, and its product information goes
// to `sInformacoes`. CANCELADO is still selected, but the filter means it reads as 0.
QList<ItemImportado> LeItensOrcamento(Database &servidor, int iCodigo)
{
    return LeItens(servidor,
                   QStringLiteral("SELECT ") + kColunasProduto +
                       QStringLiteral(", I.DESCONTO, I.PRODUTO_PROMOCAO, I.CANCELADO, I.COD_GRADE, I.COD_TAMANHO, "
                                      "I.COD_COR, I.INFORMACOES_PRODUTO") +
                       JuncaoProduto("ITENS_ORCAMENTO") +
                       QStringLiteral("WHERE I.CODIGO = :CODIGO AND I.CANCELADO = 0 ORDER BY I.ORDEM"),
                   iCodigo);
}

// COD_VEND is the seller of the item itself; the header of a service order, as read above, carries
// none.
QList<ItemImportado> LeItensOrdemServico(Database &servidor, int iCodigo)
{
    return LeItens(servidor,
                   QStringLiteral("SELECT ") + kColunasProduto +
                       QStringLiteral(", I.DESCONTO, I.CANCELADO, I.COD_VEND") + JuncaoProduto("ITENS_ORDEM_SERVICO") +
                       QStringLiteral("WHERE I.CODIGO = :CODIGO ORDER BY I.ORDEM"),
                   iCodigo);
}

// Here the item's observation is what fills `sInformacoes`, through the OBSERVACAO branch of
// `LeItem`.
QList<ItemImportado> LeItensContaCliente(Database &servidor, int iCodigo)
{
    return LeItens(servidor,
                   QStringLiteral("SELECT ") + kColunasProduto +
                       QStringLiteral(", I.COD_VEND, I.OBSERVACAO, I.CANCELADO") + JuncaoProduto("ITENS_CONTA_CLIENTE") +
                       QStringLiteral("WHERE I.CODIGO = :CODIGO ORDER BY I.ORDEM"),
                   iCodigo);
}

// These are the products and quantities that `EscreveSaidaEstoqueOrcamento` takes to write the
// stock exit. They come from the budget's delivery table, apart from the items being sold.
QList<ItemEntregaOrcamento> LeItensEntregaOrcamento(Database &servidor, int iCodigo)
{
    return Leitura(servidor, [&](Query &q) {
        q.setSQL(QStringLiteral("SELECT * FROM ITENS_ORCAMENTO_ENTREGA WHERE CODIGO = :CODIGO ORDER BY COD_PRO"));
        q.paramByName(QStringLiteral("CODIGO")).setInteger(iCodigo);
        q.open();
        QList<ItemEntregaOrcamento> itens;
        for (; !q.eof(); q.next())
            itens << ItemEntregaOrcamento{Inteiro(q, "COD_PRO"), Valor(q, "QUANT_UNT")};
        return itens;
    });
}

// Asked of the register's database, where the sale is written, and not of the server. A cancelled
// sale does not count, so a budget whose sale was cancelled gives 0, as one that was not sold
// does.
int VendaDoOrcamento(Database &caixa, int iCodOrcamento)
{
    return Leitura(caixa, [&](Query &q) {
        q.setSQL(QStringLiteral("SELECT COD_VEN FROM VENDAS WHERE COD_DAV = :CODDAV AND CANCELADA_VEN = 0"));
        q.paramByName(QStringLiteral("CODDAV")).setInteger(iCodOrcamento);
        q.open();
        return q.isEmpty() ? 0 : Inteiro(q, "COD_VEN");
    });
}

// ---- Taking a document ------------------------------------------------------------

RetencaoDocumento::RetencaoDocumento() = default;

// A hold still open when the object goes away is rolled back, which leaves the document open for
// other stations.
RetencaoDocumento::~RetencaoDocumento()
{
    Libera();
}

// Takes the document for this station. A budget is marked in the row and committed, so the mark
// outlives the program and needs `AcertaOrcamentosTomados` if no sale follows. The other kinds are
// held by the lock alone: nothing is written, and the lock ends with its transaction. A document
// that is not available gives `EmOutroCaixa`; database errors other than a lock conflict are
// raised.
Reserva RetencaoDocumento::Toma(Database &servidor, TipoDocumento tipo, int iCodigo, const QString &sComputador)
{
    if (tipo == TipoDocumento::Orcamento) {
        Transaction tr(&servidor);
        try {
            tr.startTransaction();
            Query q(&servidor, &tr);
            q.setSQL(QStringLiteral("UPDATE ORCAMENTO SET STATUS = 1, COMPUTADOR = :COMPUTADOR WHERE CODIGO = :CODIGO "
                                    "AND STATUS = 2"));
            q.paramByName(QStringLiteral("COMPUTADOR")).setString(sComputador);
            q.paramByName(QStringLiteral("CODIGO")).setInteger(iCodigo);
            q.execSQL();
            // The status in the WHERE decides who gets the budget: of two stations trying
            // together, one changes 2 to 1 and the other finds no row with status 2, or meets a
            // lock conflict. An unknown code also changes no row and gets the same answer.
            if (q.rowsAffected() != 1) {
                tr.rollback();
                return Reserva::EmOutroCaixa;
            }
            tr.commit();
            return Reserva::Tomada;
        } catch (const DbError &e) {
            DesfazTransacao(tr);
            if (EmOutraEstacao(e))
                return Reserva::EmOutroCaixa;
            throw;
        }
    }

    // The station holds one document at a time, so the previous hold is released before the new
    // one is tried, and it stays released if the new one fails. The budget path above returns
    // before this and leaves a current hold untouched.
    Libera();
    auto tr = std::make_unique<Transaction>(&servidor);
    // Another station's hold answers at once instead of making the cashier wait.
    tr->setLockTimeout(0);
    try {
        tr->startTransaction();
        Query q(&servidor, tr.get());
        q.setSQL(SqlRetencao(tipo));
        q.paramByName(QStringLiteral("CODIGO")).setInteger(iCodigo);
        q.open();
        // No row means that the document was closed, or does not exist, by the time the lock was
        // asked for. The query is closed before its transaction is ended or kept.
        const bool aberto = !q.isEmpty();
        q.close();
        if (!aberto) {
            tr->rollback();
            return Reserva::EmOutroCaixa;
        }
    } catch (const DbError &e) {
        DesfazTransacao(*tr);
        if (EmOutraEstacao(e))
            return Reserva::EmOutroCaixa;
        throw;
    }
    // The members are set once the lock is certain. Until here the transaction belongs to the
    // local pointer, so an early return or an error leaves the object without a hold.
    m_tr = std::move(tr);
    m_tipo = tipo;
    m_iCodigo = iCodigo;
    return Reserva::Tomada;
}

// Gives the document back unchanged: the rollback releases the row lock. With no hold this does
// nothing beyond clearing the members, so it can be called at any moment.
void RetencaoDocumento::Libera()
{
    if (m_tr)
        DesfazTransacao(*m_tr);
    Encerrada();
}

Transaction *RetencaoDocumento::Transacao(TipoDocumento tipo, int iCodigo) const
{
    // The held transaction is given out just for the very document it locks, and while it is still
    // active. Another code, another kind or an ended transaction gives null, and
    // `AtualizaServidor` then opens its own. A budget gets null too, since `Toma` does not keep a
    // transaction for it.
    return m_tr && m_tr->inTransaction() && m_tipo == tipo && m_iCodigo == iCodigo ? m_tr.get() : nullptr;
}

// Forgets a transaction that has already been committed or rolled back. It doesn't end one itself
// by an explicit call, so callers do that first. `m_tipo` may keep its old value, because without
// `m_tr` it is not consulted.
void RetencaoDocumento::Encerrada()
{
    m_tr.reset();
    m_iCodigo = 0;
}

RetencaoDocumento &RetencaoEstacao()
{
    // One hold for the whole program, created at first use: the code that takes a document and the
    // updates that close it later meet through this object.
    static RetencaoDocumento r;
    return r;
}

// ---- Status updates ------------------------------------------------------------------

bool AtualizaStatusPreVenda(int iCodPre, int iStatus)
{
    // The new status is written whatever the current one is. What keeps two stations from closing
    // the same pre-sale is the lock taken by `Toma`, not this statement.
    return AtualizaServidor(TipoDocumento::PreVenda, iCodPre, QStringLiteral("Erro ao atualizar a pré-venda"),
                            [&](Query &q) {
                                q.setSQL(QStringLiteral(
                                    "UPDATE PRE_VENDA   SET STATUS_PRE = :STATUS WHERE COD_PRE = :CODPRE"));
                                q.paramByName(QStringLiteral("STATUS")).setInteger(iStatus);
                                q.paramByName(QStringLiteral("CODPRE")).setInteger(iCodPre);
                                q.execSQL();
                            });
}

// Writing DATA_FECHAMENTO is what closes the order: the reading and the hold both require it to be
// NULL. CCF_VENDA is stored as 0.
bool FechaOrdemServico(int iCodigo, int iCoo, const QDate &dData)
{
    return AtualizaServidor(TipoDocumento::OrdemServico, iCodigo, QStringLiteral("Erro ao atualizar a OS"), [&](Query &q) {
        q.setSQL(QStringLiteral("UPDATE ORDEM_SERVICO  SET DATA_FECHAMENTO = :DATA, COO_VENDA = :COOVENDA, CCF_VENDA = "
                                ":CCFVENDA WHERE CODIGO = :CODIGO"));
        q.paramByName(QStringLiteral("DATA")).setDate(dData);
        q.paramByName(QStringLiteral("COOVENDA")).setInteger(iCoo);
        q.paramByName(QStringLiteral("CCFVENDA")).setInteger(0);
        q.paramByName(QStringLiteral("CODIGO")).setInteger(iCodigo);
        q.execSQL();
    });
}

bool AtualizaStatusContaCliente(int iCodigo, const FechamentoConta &f)
{
    return AtualizaServidor(
        TipoDocumento::ContaCliente, iCodigo, QStringLiteral("Erro ao atualizar a Conta do Cliente"), [&](Query &q) {
            q.setSQL(QStringLiteral("UPDATE CONTA_CLIENTE SET DATA_FECHAMENTO = :DATA, HORA_FECHAMENTO = :HORA, COD_VEN "
                                    "= :CODVEN, COO_VENDA = :COOVENDA, STATUS = :STATUS, TAXA_SERVICO = :TAXA_SERVICO, "
                                    "TAXA_COVER = :TAXA_COVER WHERE CODIGO = :CODIGO"));
            // A tab given back is open again: it has no closing.
            const bool aberta = f.iStatus == 0;
            auto &data = q.paramByName(QStringLiteral("DATA"));
            auto &hora = q.paramByName(QStringLiteral("HORA"));
            auto &venda = q.paramByName(QStringLiteral("CODVEN"));
            auto &coo = q.paramByName(QStringLiteral("COOVENDA"));
            if (aberta) {
                data.setNull();
                hora.setNull();
                venda.setNull();
                coo.setNull();
            } else {
                data.setDate(f.dhFechamento.date());
                hora.setTime(f.dhFechamento.time());
                // A closing with no sale code stores NULL instead of 0, so the column does not
                // point to a sale that does not exist.
                if (f.iCodVenda > 0)
                    venda.setInteger(f.iCodVenda);
                else
                    venda.setNull();
                coo.setInteger(f.iCoo);
            }
            q.paramByName(QStringLiteral("STATUS")).setInteger(f.iStatus);
            // Both charges are written for a reopened tab as well, with the values received in
            // `f`; unlike the closing's columns, they are not cleared here.
            q.paramByName(QStringLiteral("TAXA_SERVICO")).setCurrency(f.cTaxaServico);
            q.paramByName(QStringLiteral("TAXA_COVER")).setCurrency(f.cTaxaCover);
            q.paramByName(QStringLiteral("CODIGO")).setInteger(iCodigo);
            q.execSQL();
        });
}

// Changes the budget on the server and then its link on the sale, which is in the register's
// database. These are two transactions: if the second fails the result is false after a message,
// but the budget's new status is already committed. With status `OrcamentoNoCaixa` the budget is
// given back and the sale's link is cleared; with another status both are filled.
bool AtualizaStatusOrcamento(int iCodigo, int iStatus, int iCodVenda, int iCoo, const QString &sComputador)
{
    const bool devolve = iStatus == OrcamentoNoCaixa;
    const bool ok = AtualizaServidor(
        TipoDocumento::Orcamento, iCodigo, QStringLiteral("Erro ao atualizar o Orçamento"), [&](Query &q) {
            if (devolve) {
                // Only a budget this station took for this sale (or for no
                // sale yet) goes back: another station may have sold it since.
                q.setSQL(QStringLiteral(
                    "UPDATE ORCAMENTO SET STATUS = :STATUS, COO_VENDA = NULL, CCF_VENDA = NULL, COD_VEN = NULL "
                    "WHERE CODIGO = :CODIGO AND STATUS = 1 AND COMPUTADOR = :COMPUTADOR AND "
                    "(COD_VEN IS NULL OR COD_VEN = :CODVEN)"));
                // With no sale the code bound is 0 or less, so in practice the budget must still
                // have a NULL COD_VEN to go back. When the conditions match no row the budget
                // stays as it is, and this still counts as success.
                q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
            } else {
                q.setSQL(QStringLiteral("UPDATE ORCAMENTO SET STATUS = :STATUS, COO_VENDA = :COOVENDA, CCF_VENDA = "
                                        ":CCFVENDA, COD_VEN = :CODVEN, COMPUTADOR = :COMPUTADOR WHERE CODIGO = :CODIGO"));
                q.paramByName(QStringLiteral("COOVENDA")).setInteger(iCoo);
                q.paramByName(QStringLiteral("CCFVENDA")).setInteger(0);
                if (iCodVenda > 0)
                    q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
                else
                    q.paramByName(QStringLiteral("CODVEN")).setNull();
            }
            q.paramByName(QStringLiteral("STATUS")).setInteger(iStatus);
            q.paramByName(QStringLiteral("COMPUTADOR")).setString(sComputador);
            q.paramByName(QStringLiteral("CODIGO")).setInteger(iCodigo);
            q.execSQL();
            // The stock exits recorded for the budget itself are cancelled in the same transaction
            // as its sale, so the status and the stock change together or not at all.
            if (iStatus == OrcamentoVendido) {
                q.setSQL(QStringLiteral("UPDATE OUTRAS_SAIDAS SET CANCELADA = 1 WHERE COD_ORC = :CODORC"));
                q.paramByName(QStringLiteral("CODORC")).setInteger(iCodigo);
                q.execSQL();
            }
        });
    // Without a sale there is no link to write, and after a failure on the server the sale's
    // record is left as it was.
    if (!ok || iCodVenda <= 0)
        return ok;
    // The sale lives in the register's database: its link to the budget is kept there.
    Transaction tr(&DM->IBDatabase);
    try {
        tr.startTransaction();
        Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral("UPDATE VENDAS SET COD_DAV = :CODDAV  WHERE COD_VEN = :CODVEN "));
        if (devolve)
            q.paramByName(QStringLiteral("CODDAV")).setNull();
        else
            q.paramByName(QStringLiteral("CODDAV")).setInteger(iCodigo);
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
        q.execSQL();
        tr.commit();
        return true;
    } catch (const std::exception &e) {
        DesfazTransacao(tr);
        DM->AvisaFalha(QStringLiteral("Erro ao atualizar o Orçamento1\r") + TextoErro(e));
        return false;
    }
}

// ---- What the imported sale writes with its items -------------------------------------

void EscreveDocumentoDaVenda(Transaction &tr, int iCodVenda, int iCodOrcamento, int iCodOrdemServico)
{
    // With neither document the sale's links are left untouched. With one of them both columns are
    // written, so a budget code alone also clears an earlier service order from the sale.
    if (iCodOrcamento <= 0 && iCodOrdemServico <= 0)
        return;
    Query q(tr.database(), &tr);
    q.setSQL(QStringLiteral("UPDATE VENDAS SET COD_DAV = :CODDAV, COD_OS = :CODOS WHERE COD_VEN = :CODVEN"));
    auto &dav = q.paramByName(QStringLiteral("CODDAV"));
    auto &os = q.paramByName(QStringLiteral("CODOS"));
    if (iCodOrcamento > 0)
        dav.setInteger(iCodOrcamento);
    else
        dav.setNull();
    if (iCodOrdemServico > 0)
        os.setInteger(iCodOrdemServico);
    else
        os.setNull();
    q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
    q.execSQL();
}

// Replaces the sale's stock exit: the former one is deleted, then a new header and its items are
// inserted. Everything runs in the caller's transaction, so an error raised midway lets the caller
// undo the deletion too. Writing the same sale again does not duplicate the exit.
void EscreveSaidaEstoqueOrcamento(Transaction &tr, const SaidaEstoqueVenda &s, const QList<ItemEntregaOrcamento> &itens)
{
    Database &banco = *tr.database();
    Query q(&banco, &tr);
    // The sale's earlier document goes with its items, so no orphan item
    // meets the code the new document takes.
    q.setSQL(QStringLiteral("DELETE FROM ITENS_OUTRAS_SAIDAS WHERE COD_OUTRA IN (SELECT COD_OUTRA FROM "
                            "OUTRAS_SAIDAS WHERE COD_VENDA = :CODVENDA)"));
    q.paramByName(QStringLiteral("CODVENDA")).setInteger(s.iCodVenda);
    q.execSQL();
    q.setSQL(QStringLiteral("DELETE FROM OUTRAS_SAIDAS WHERE COD_VENDA = :CODVENDA"));
    q.paramByName(QStringLiteral("CODVENDA")).setInteger(s.iCodVenda);
    q.execSQL();
    // With no delivery items the sale is left without a stock exit, the former one having been
    // deleted above.
    if (itens.isEmpty())
        return;
    // The helper supplies the code and the lambda inserts the header with it; the code it returns
    // is what ties the items below to that header.
    const int codigo = GravaComProximoCodigo(tr, QStringLiteral("OUTRAS_SAIDAS"), QStringLiteral("COD_OUTRA"), {},
                                             [&](int cod) {
        q.setSQL(QStringLiteral("INSERT INTO OUTRAS_SAIDAS(COD_OUTRA, DATA_OUTRA, COD_ES, COD_CLI, COD_EMP, "
                                "CANCELADA, COD_VENDA) VALUES(:CODOUTRA, :DATAOUTRA, :CODES, :CODCLI, :CODEMP, 0, "
                                ":CODVENDA)"));
        q.paramByName(QStringLiteral("CODOUTRA")).setInteger(cod);
        q.paramByName(QStringLiteral("DATAOUTRA")).setDate(s.dData);
        q.paramByName(QStringLiteral("CODES")).setInteger(s.iCodES);
        q.paramByName(QStringLiteral("CODCLI")).setInteger(s.iCodCliente);
        q.paramByName(QStringLiteral("CODEMP")).setInteger(s.iCodEmpresa);
        q.paramByName(QStringLiteral("CODVENDA")).setInteger(s.iCodVenda);
        q.execSQL();
    });
    Query p(&banco, &tr);
    // Set once and opened again for each item with another product code; it has its own query
    // object because `q` is used for the inserts in between.
    p.setSQL(QStringLiteral("SELECT VALOR_PRO, PRECO_CUSTO FROM PRODUTO WHERE COD_PRO = :CODPRO"));
    int ordem = 0;
    for (const ItemEntregaOrcamento &i : itens) {
        p.paramByName(QStringLiteral("CODPRO")).setInteger(i.iCodProduto);
        p.open();
        // A product that is no longer registered gives a price and cost of zero, and the item is
        // still written with its quantity.
        const Currency valor = p.isEmpty() ? Currency() : Valor(p, "VALOR_PRO");
        const Currency custo = p.isEmpty() ? Currency() : Valor(p, "PRECO_CUSTO");
        p.close();
        q.setSQL(QStringLiteral(
            "INSERT INTO ITENS_OUTRAS_SAIDAS(COD_OUTRA, ORDEM, COD_PRO, VALOR_ITEM, QUANT_ITEM, COD_EMP, "
            "VALOR_CUSTO, CFOP, CANCELADO, COD_GRP, CST, ALIQ_ICMS, REDUCAO_ICMS, IPI, CODIGO_LOCAL_ESTOQUE) "
            "VALUES(:CODOUTRA, :ORDEM, :CODPRO, :VALORITEM, :QUANTITEM, :CODEMP, :CUSTO, :CFOP, 0, :CODGRP, "
            ":CST, :ICMS, :REDICMS, :IPI, :LOCAL)"));
        q.paramByName(QStringLiteral("CODOUTRA")).setInteger(codigo);
        // The order restarts at 1 for this document: three items get 1, 2 and 3, in the order of
        // the list.
        q.paramByName(QStringLiteral("ORDEM")).setInteger(++ordem);
        q.paramByName(QStringLiteral("CODPRO")).setInteger(i.iCodProduto);
        q.paramByName(QStringLiteral("VALORITEM")).setCurrency(valor);
        q.paramByName(QStringLiteral("QUANTITEM")).setCurrency(i.cQuantidade);
        q.paramByName(QStringLiteral("CODEMP")).setInteger(s.iCodEmpresa);
        q.paramByName(QStringLiteral("CUSTO")).setCurrency(custo);
        q.paramByName(QStringLiteral("CFOP")).setInteger(5102);
        q.paramByName(QStringLiteral("CODGRP")).setInteger(5);
        q.paramByName(QStringLiteral("CST")).setString(QStringLiteral("000"));
        q.paramByName(QStringLiteral("ICMS")).setInteger(0);
        q.paramByName(QStringLiteral("REDICMS")).setInteger(0);
        q.paramByName(QStringLiteral("IPI")).setInteger(0);
        q.paramByName(QStringLiteral("LOCAL")).setInteger(1);
        q.execSQL();
    }
}

void EscreveTaxasVenda(Transaction &tr, int iCodVenda, Currency cTaxaServico, Currency cTaxaCoverTotal, int iCodVendedor)
{
    Query q(tr.database(), &tr);
    // The seller's column is in the statement just when there is a seller, so a sale imported
    // without one keeps the seller it has. The test must match the one that binds CODVEND below,
    // as the second statement has no such parameter.
    q.setSQL(iCodVendedor > 0 ? QStringLiteral("UPDATE VENDAS SET TAXA_GORJETA = :TAXA_GORJETA, TAXA_COVER = "
                                               ":TAXA_COVER, COD_VEND = :CODVEND WHERE COD_VEN = :CODVEN")
                              : QStringLiteral("UPDATE VENDAS SET TAXA_GORJETA = :TAXA_GORJETA, TAXA_COVER = "
                                               ":TAXA_COVER WHERE COD_VEN = :CODVEN"));
    q.paramByName(QStringLiteral("TAXA_GORJETA")).setCurrency(cTaxaServico);
    q.paramByName(QStringLiteral("TAXA_COVER")).setCurrency(cTaxaCoverTotal);
    if (iCodVendedor > 0)
        q.paramByName(QStringLiteral("CODVEND")).setInteger(iCodVendedor);
    q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
    q.execSQL();
}

// ---- Budgets a station took and did not sell ----------------------------------------------

QList<OrcamentoAcertado> AcertaOrcamentosTomados(Database &servidor, Database &caixa, const QString &sComputador)
{
    struct Tomado {
        int iCodigo = 0;
        qint64 iSequencia = 0;
    };
    // Taken (status 1 with this station's name) and never linked to a sale:
    // a take whose sale was not committed, or not yet linked.
    const QList<Tomado> tomados = Leitura(servidor, [&](Query &q) {
        q.setSQL(QStringLiteral("SELECT CODIGO, SEQUENCIA_DAV FROM ORCAMENTO WHERE STATUS = 1 AND COMPUTADOR = "
                                ":COMPUTADOR AND COD_VEN IS NULL"));
        q.paramByName(QStringLiteral("COMPUTADOR")).setString(sComputador);
        q.open();
        QList<Tomado> r;
        for (; !q.eof(); q.next())
            r << Tomado{Inteiro(q, "CODIGO"), q.fieldByName(QStringLiteral("SEQUENCIA_DAV")).asInt64()};
        return r;
    });
    QList<OrcamentoAcertado> acertados;
    for (const Tomado &t : tomados) {
        // The register's database decides what happened to the take. If budget 70 is linked there
        // to sale 512, the server receives COD_VEN 512 and the status stays 1; if no active sale
        // has it, the budget returns to status 2.
        const int venda = VendaDoOrcamento(caixa, t.iCodigo);
        // Each budget is settled in a transaction of its own: an error stops the loop and is
        // raised, but the budgets settled before it stay settled.
        Transaction tr(&servidor);
        try {
            tr.startTransaction();
            Query q(&servidor, &tr);
            if (venda > 0) {
                // Its sale holds it: the link the loss did not let through.
                q.setSQL(QStringLiteral("UPDATE ORCAMENTO SET COD_VEN = :CODVEN WHERE CODIGO = :CODIGO AND STATUS = 1 "
                                        "AND COMPUTADOR = :COMPUTADOR AND COD_VEN IS NULL"));
                q.paramByName(QStringLiteral("CODVEN")).setInteger(venda);
            } else {
                // No sale has it: back to the register as it was before the take.
                q.setSQL(QStringLiteral("UPDATE ORCAMENTO SET STATUS = 2, COO_VENDA = NULL, CCF_VENDA = NULL WHERE "
                                        "CODIGO = :CODIGO AND STATUS = 1 AND COMPUTADOR = :COMPUTADOR AND COD_VEN IS "
                                        "NULL"));
            }
            q.paramByName(QStringLiteral("CODIGO")).setInteger(t.iCodigo);
            q.paramByName(QStringLiteral("COMPUTADOR")).setString(sComputador);
            q.execSQL();
            // The update repeats the conditions of the first reading, so a budget changed in the
            // meantime matches no row. It is then left alone, its stock exits are not cancelled
            // and it is not reported.
            const bool feito = q.rowsAffected() == 1;
            if (feito && venda > 0) {
                // A budget found sold gets the same treatment as in `AtualizaStatusOrcamento`: its
                // own stock exits are cancelled together with the link to the sale.
                q.setSQL(QStringLiteral("UPDATE OUTRAS_SAIDAS SET CANCELADA = 1 WHERE COD_ORC = :CODORC"));
                q.paramByName(QStringLiteral("CODORC")).setInteger(t.iCodigo);
                q.execSQL();
            }
            tr.commit();
            if (feito)
                acertados << OrcamentoAcertado{t.iCodigo, t.iSequencia, venda};
        } catch (...) {
            DesfazTransacao(tr);
            throw;
        }
    }
    return acertados;
}
