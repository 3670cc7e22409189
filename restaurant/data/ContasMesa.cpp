/*
 * Reads and writes the tabs (CONTA_CLIENTE) and their lines (ITENS_CONTA_CLIENTE). Each function
 * works in the caller's transaction and leaves commit and rollback to it, so several steps can
 * succeed or fail together. CONTA is the number people see and CODIGO the key the lines hang on;
 * STATUS 0 marks an open tab. Stations competing for the same row are settled by the database: a
 * duplicate key leads to another attempt, and conditional updates report by their row count who
 * came first. The stored TOTAL doesn't follow changes to the lines until AtualizaTotalConta is
 * called.
 */
#include "restaurant/data/ContasMesa.h"

#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "restaurant/data/RegrasMesa.h"

using pdv::db::DbError;
using pdv::db::Query;
using pdv::db::Transaction;

namespace {

// Tries a step again when another station's row got in the way, a few
// times; the last failure reaches the caller.
constexpr int kTentativas = 20;

// Expects a query already on a row and selecting all the tab's columns plus the customer's
// NOME_CLI, as UmaConta does. A new field in ContaCliente must be filled here to reach both
// LeConta and LeContaAberta.
ContaCliente LinhaConta(const Query &q)
{
    ContaCliente c;
    c.codigo = q.fieldByName(QStringLiteral("CODIGO")).asInteger();
    c.conta = q.fieldByName(QStringLiteral("CONTA")).asInteger();
    c.dataAbertura = q.fieldByName(QStringLiteral("DATA_ABERTURA")).asDate();
    c.horaAbertura = q.fieldByName(QStringLiteral("HORA_ABERTURA")).asTime();
    c.dataFechamento = q.fieldByName(QStringLiteral("DATA_FECHAMENTO")).asDate();
    c.horaFechamento = q.fieldByName(QStringLiteral("HORA_FECHAMENTO")).asTime();
    c.status = q.fieldByName(QStringLiteral("STATUS")).asInteger();
    c.total = q.fieldByName(QStringLiteral("TOTAL")).asCurrency();
    c.codCaixa = q.fieldByName(QStringLiteral("COD_CAI")).asInteger();
    c.codEmpresa = q.fieldByName(QStringLiteral("COD_EMP")).asInteger();
    c.codCliente = q.fieldByName(QStringLiteral("COD_CLI")).asInteger();
    c.tipoDelivery = q.fieldByName(QStringLiteral("TIPO_DELIVERY")).asString().trimmed();
    c.observacao = q.fieldByName(QStringLiteral("OBSERVACAO")).asString();
    c.qtdPessoa = q.fieldByName(QStringLiteral("QTD_PESSOA")).asInteger();
    c.contaOrigem = q.fieldByName(QStringLiteral("CONTA_ORIGEM")).asInteger();
    c.coo = q.fieldByName(QStringLiteral("COO")).asInteger();
    c.cer = q.fieldByName(QStringLiteral("CER")).asInteger();
    c.cooVenda = q.fieldByName(QStringLiteral("COO_VENDA")).asInteger();
    c.codVenda = q.fieldByName(QStringLiteral("COD_VEN")).asInteger();
    c.nomeCliente = q.fieldByName(QStringLiteral("NOME_CLI")).asString();
    return c;
}

// `condicao` is joined to the SQL as text and must contain the parameter :V, so it should be a
// fixed fragment, with the variable part passed in `valor`. The LEFT JOIN keeps tabs without a
// customer; an inner join would make them look missing. Only the first row is read.
std::optional<ContaCliente> UmaConta(Transaction &tr, const QString &condicao, int valor)
{
    Query q(tr.database(), &tr);
    q.setSQL(QStringLiteral("SELECT CC.*, CLI.NOME_CLI FROM CONTA_CLIENTE CC "
                            "LEFT JOIN CLIENTE CLI ON CLI.COD_CLI = CC.COD_CLI WHERE ") +
             condicao);
    q.paramByName(QStringLiteral("V")).setInteger(valor);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    return LinhaConta(q);
}

// First column of the first row, with 0 for no row. A caller therefore can't tell a stored 0 from
// nothing found, which suits codes and maxima that start at 1.
int Inteiro(Transaction &tr, const QString &sql, const QList<std::pair<QString, pdv::db::Value>> &params = {})
{
    Query q(tr.database(), &tr);
    q.setSQL(sql);
    for (const auto &[nome, valor] : params)
        q.paramByName(nome).setValue(valor);
    q.open();
    return q.isEmpty() ? 0 : q.field(0).asInteger();
}

} // namespace

// Worked out at each call through the same TotalItem that AgrupaItens checks against, so check,
// grouping and stored total share one rounding rule.
Currency ItemConta::total() const
{
    return TotalItem(quant, valor);
}

QString ItemConta::descricao() const
{
    return DescricaoItemConta(descCupom, contaOrigem);
}

// Returns the tab's CODIGO, not its number; 0 means that no open tab has the number.
int MesaAberta(Transaction &tr, int conta)
{
    return Inteiro(tr, QStringLiteral("SELECT CODIGO FROM CONTA_CLIENTE WHERE CONTA = :CONTA AND STATUS = 0"),
                   {{QStringLiteral("CONTA"), conta}});
}

std::optional<ContaCliente> LeConta(Transaction &tr, int codigo)
{
    return UmaConta(tr, QStringLiteral("CC.CODIGO = :V"), codigo);
}

// The status test is needed because a closed tab keeps its number: by CONTA alone an old tab of
// the same table could come back. LeConta, which goes by the key, finds tabs of either status.
std::optional<ContaCliente> LeContaAberta(Transaction &tr, int conta)
{
    return UmaConta(tr, QStringLiteral("CC.CONTA = :V AND CC.STATUS = 0"), conta);
}

QList<ContaAberta> ContasAbertas(Transaction &tr)
{
    Query q(tr.database(), &tr);
    q.setSQL(QStringLiteral("SELECT CODIGO, CONTA, TOTAL FROM CONTA_CLIENTE WHERE STATUS = 0 ORDER BY CONTA"));
    q.open();
    QList<ContaAberta> contas;
    // Columns are taken by position, so this line and the SELECT list must change together.
    for (; !q.eof(); q.next())
        contas.append({q.field(0).asInteger(), q.field(1).asInteger(), q.field(2).asCurrency()});
    return contas;
}

// Returns the code of the tab open under that number, whether created here or by another station a
// moment earlier. Callers that must know the difference pass `criada`; it may be null, and it
// isn't set when an exception leaves the function.
int AbreConta(Transaction &tr, const NovaConta &nova, bool *criada)
{
    Query q(tr.database(), &tr);
    if (nova.comCliente)
        q.setSQL(QStringLiteral("SELECT * FROM SP_INSERT_CONTA_CLIENTE2 (:DATA, :HORA, :CONTA, :CODCAI, :CODEMP, "
                                ":CODCLI, :TIPO_DELIVERY, :OBS)"));
    else
        q.setSQL(QStringLiteral("SELECT * FROM SP_INSERT_CONTA_CLIENTE (:DATA, :HORA, :CONTA, :CODCAI, :CODEMP)"));
    q.paramByName(QStringLiteral("DATA")).setDate(nova.data);
    q.paramByName(QStringLiteral("HORA")).setTime(nova.hora);
    q.paramByName(QStringLiteral("CONTA")).setInteger(nova.conta);
    q.paramByName(QStringLiteral("CODCAI")).setInteger(nova.codCaixa);
    q.paramByName(QStringLiteral("CODEMP")).setInteger(nova.codEmpresa);
    if (nova.comCliente) {
        // No customer is passed as NULL, not as code 0, which would name a customer.
        if (nova.codCliente > 0)
            q.paramByName(QStringLiteral("CODCLI")).setInteger(nova.codCliente);
        else
            q.paramByName(QStringLiteral("CODCLI")).setNull();
        q.paramByName(QStringLiteral("TIPO_DELIVERY")).setString(nova.tipoDelivery);
        q.paramByName(QStringLiteral("OBS")).setString(nova.observacao);
    }
    // Parameters are bound once, before the loop, since a repeat sends the same values. Suppose
    // two stations open table 5 together: the second gets a duplicate key, finds the first one's
    // tab with MesaAberta and returns its code. Any other error leaves at once.
    for (int tentativa = 1;; ++tentativa) {
        try {
            q.open();
            if (criada)
                *criada = true;
            return q.fieldByName(QStringLiteral("CODIGO")).asInteger();
        } catch (const DbError &e) {
            // Another station opened the number first: its tab is the one.
            if (e.kind() != DbError::Kind::DuplicateKey || tentativa >= kTentativas)
                throw;
            // The lookup can come back empty, for instance when the other tab has been closed
            // meanwhile. The loop then tries the insert again, and the 20th duplicate is thrown to
            // the caller.
            if (const int existente = MesaAberta(tr, nova.conta); existente > 0) {
                if (criada)
                    *criada = false;
                return existente;
            }
        }
    }
}

// The test on STATUS decides who closes the tab: the first call changes one row and gets true, a
// later one matches nothing and gets false. Work that must happen once per tab should depend on
// this result.
bool FechaConta(Transaction &tr, int codigo)
{
    Query q(tr.database(), &tr);
    q.setSQL(QStringLiteral("UPDATE CONTA_CLIENTE SET STATUS = 1 WHERE CODIGO = :COD AND STATUS = 0"));
    q.paramByName(QStringLiteral("COD")).setInteger(codigo);
    q.execSQL();
    return q.rowsAffected() > 0;
}

// Stores the amount as given, without looking at the lines; AtualizaTotalConta is the caller that
// derives it from them.
void GravaTotal(Transaction &tr, int codigo, Currency total)
{
    Query q(tr.database(), &tr);
    q.setSQL(QStringLiteral("UPDATE CONTA_CLIENTE SET TOTAL = :TOTAL WHERE CODIGO = :COD"));
    q.paramByName(QStringLiteral("TOTAL")).setCurrency(total);
    q.paramByName(QStringLiteral("COD")).setInteger(codigo);
    q.execSQL();
}

void GravaPessoas(Transaction &tr, int codigo, int pessoas)
{
    Query q(tr.database(), &tr);
    q.setSQL(QStringLiteral("UPDATE CONTA_CLIENTE SET QTD_PESSOA = :QTD WHERE CODIGO = :COD"));
    q.paramByName(QStringLiteral("QTD")).setInteger(pessoas);
    q.paramByName(QStringLiteral("COD")).setInteger(codigo);
    q.execSQL();
}

// Writes the COO and the register in one statement, replacing what an earlier check left there.
// GravaCaixaConta changes the register alone and keeps the COO.
void CarimbaConferencia(Transaction &tr, int codigo, int coo, int codCaixa)
{
    Query q(tr.database(), &tr);
    q.setSQL(QStringLiteral("UPDATE CONTA_CLIENTE SET COO = :COO, COD_CAI = :CODCAI WHERE CODIGO = :COD"));
    q.paramByName(QStringLiteral("COO")).setInteger(coo);
    q.paramByName(QStringLiteral("CODCAI")).setInteger(codCaixa);
    q.paramByName(QStringLiteral("COD")).setInteger(codigo);
    q.execSQL();
}

void GravaCaixaConta(Transaction &tr, int codigo, int codCaixa)
{
    Query q(tr.database(), &tr);
    q.setSQL(QStringLiteral("UPDATE CONTA_CLIENTE SET COD_CAI = :CODCAI WHERE CODIGO = :COD"));
    q.paramByName(QStringLiteral("CODCAI")).setInteger(codCaixa);
    q.paramByName(QStringLiteral("COD")).setInteger(codigo);
    q.execSQL();
}

// An unknown tab also gives an empty text, so the result doesn't show whether the tab exists.
QString LeObservacaoConta(Transaction &tr, int codigo)
{
    Query q(tr.database(), &tr);
    q.setSQL(QStringLiteral("SELECT OBSERVACAO FROM CONTA_CLIENTE WHERE CODIGO = :COD"));
    q.paramByName(QStringLiteral("COD")).setInteger(codigo);
    q.open();
    return q.isEmpty() ? QString() : q.field(0).asString();
}

// Replaces the whole note; to add to it, read it first with LeObservacaoConta and send the joined
// text.
void GravaObservacaoConta(Transaction &tr, int codigo, const QString &observacao)
{
    Query q(tr.database(), &tr);
    q.setSQL(QStringLiteral("UPDATE CONTA_CLIENTE SET OBSERVACAO = :OBS WHERE CODIGO = :COD"));
    q.paramByName(QStringLiteral("OBS")).setString(observacao);
    q.paramByName(QStringLiteral("COD")).setInteger(codigo);
    q.execSQL();
}

// Delivery numbers start at 3001 and only open tabs count. With 3001 and 3004 open the answer is
// 3005, so gaps aren't refilled; with none open it is 3001 again. The number is read, not
// reserved: another station may get the same one, and `criada` from AbreConta tells whose tab it
// became.
int ProximaEntrega(Transaction &tr)
{
    const int maior = Inteiro(
        tr, QStringLiteral("SELECT max(CONTA) conta FROM CONTA_CLIENTE WHERE CONTA > 3000 AND STATUS = 0"));
    return maior > 0 ? maior + 1 : 3001;
}

// Counts tabs of that opening date and company whatever their status, so a closed comanda's number
// isn't given again that day. Going up, a highest of 7 gives 8; going down, a lowest of -4 gives
// -5.
int SequenciaComanda(Transaction &tr, const QDate &data, int codEmpresa, bool crescente)
{
    Query q(tr.database(), &tr);
    q.setSQL(crescente ? QStringLiteral("SELECT MAX(CONTA) CONTA FROM CONTA_CLIENTE WHERE DATA_ABERTURA = :DATA "
                                        "AND COD_EMP = :CODEMP")
                       : QStringLiteral("SELECT MIN(CONTA) CONTA FROM CONTA_CLIENTE WHERE DATA_ABERTURA = :DATA "
                                        "AND COD_EMP = :CODEMP"));
    q.paramByName(QStringLiteral("DATA")).setDate(data);
    q.paramByName(QStringLiteral("CODEMP")).setInteger(codEmpresa);
    q.open();
    // MAX and MIN over no rows still return one row, holding NULL. The null test is thus what
    // catches the first comanda of the day, which gets 1 or -1.
    if (q.isEmpty() || q.field(0).isNull())
        return crescente ? 1 : -1;
    return q.field(0).asInteger() + (crescente ? 1 : -1);
}

int ProximaOrdem(Transaction &tr, int codigo)
{
    return Inteiro(tr, QStringLiteral("SELECT max(ORDEM) ORDEM FROM ITENS_CONTA_CLIENTE WHERE CODIGO = :CODIGO"),
                   {{QStringLiteral("CODIGO"), codigo}}) +
           1;
}

// Gives a position that is unique across all tabs, unlike ORDEM, which starts over in each.
// Generators stand outside transactions, so a rollback leaves a gap and doesn't return the number.
int BuscaOrdemGeral(Transaction &tr)
{
    // The generator never gives a number twice; it is moved past the
    // positions that lines already have (rows written before it existed).
    const int gerado = Inteiro(tr, QStringLiteral("SELECT GEN_ID(GNT_ORDEM_GERAL_CONTA, 1) FROM RDB$DATABASE"));
    const int maior = Inteiro(tr, QStringLiteral("SELECT max(ORDEM_GERAL) ORDEM_GERAL FROM ITENS_CONTA_CLIENTE"));
    if (gerado > maior)
        return gerado;
    // Steps the generator just past the highest position in use: with 5 drawn and 9 stored, the
    // step is 9 + 1 - 5 = 5 and the result 10. If both are equal the step is 1. The generator
    // itself moves, so later calls go on from there.
    return Inteiro(tr, QStringLiteral("SELECT GEN_ID(GNT_ORDEM_GERAL_CONTA, CAST(:PASSO AS BIGINT)) FROM RDB$DATABASE"),
                   {{QStringLiteral("PASSO"), maior + 1 - gerado}});
}

// Returns the ORDEM the line was stored under, which the caller needs to cancel, annotate or print
// it. The tab's TOTAL isn't touched.
int InsereItem(Transaction &tr, const NovoItem &item)
{
    Query q(tr.database(), &tr);
    // `completo` is tested first and already includes the note, so `comObservacao` matters only
    // without it. The digits are parameter names that mean the same in all three statements, which
    // lets the common ones be bound once below.
    if (item.completo)
        q.setSQL(QStringLiteral("INSERT INTO ITENS_CONTA_CLIENTE (CODIGO, ORDEM, COD_PRO, COD_VEND, QUANT, VALOR, "
                                "COD_EMP, CANCELADO, OBSERVACAO, ORDEM_GERAL, COD_PRO_REL) VALUES(:1, :2, :3, :4, :5, "
                                ":6, :7, 0, :8, :9, :10)"));
    else if (item.comObservacao)
        q.setSQL(QStringLiteral("INSERT INTO ITENS_CONTA_CLIENTE (CODIGO, ORDEM, COD_PRO, COD_VEND, QUANT, VALOR, "
                                "COD_EMP, CANCELADO, OBSERVACAO) VALUES(:1, :2, :3, :4, :5, :6, :7, 0, :8)"));
    else
        q.setSQL(QStringLiteral("INSERT INTO ITENS_CONTA_CLIENTE (CODIGO, ORDEM, COD_PRO, COD_VEND, QUANT, VALOR, "
                                "COD_EMP, CANCELADO) VALUES(:1, :2, :3, :4, :5, :6, :7, 0)"));
    q.paramByName(QStringLiteral("1")).setInteger(item.codigo);
    q.paramByName(QStringLiteral("3")).setInteger(item.codProduto);
    q.paramByName(QStringLiteral("4")).setInteger(item.codVendedor);
    q.paramByName(QStringLiteral("5")).setCurrency(item.quant);
    q.paramByName(QStringLiteral("6")).setCurrency(item.valor);
    q.paramByName(QStringLiteral("7")).setInteger(item.codEmpresa);
    if (item.completo || item.comObservacao)
        q.paramByName(QStringLiteral("8")).setString(item.observacao);
    if (item.completo) {
        q.paramByName(QStringLiteral("9")).setInteger(item.ordemGeral);
        q.paramByName(QStringLiteral("10")).setInteger(item.codProdutoRel);
    }
    // Only ORDEM changes between attempts; the other values stay bound. If two stations both read
    // 4 as the highest and try 5, one insert fails with a duplicate key and that station asks for
    // the number again. Other errors, and the 20th duplicate, go to the caller.
    for (int tentativa = 1;; ++tentativa) {
        const int ordem = ProximaOrdem(tr, item.codigo);
        q.paramByName(QStringLiteral("2")).setInteger(ordem);
        try {
            q.execSQL();
            return ordem;
        } catch (const DbError &e) {
            // Another station's line took the number: take the next one.
            if (e.kind() != DbError::Kind::DuplicateKey || tentativa >= kTentativas)
                throw;
        }
    }
}

// The row is flagged, not deleted, so its number stays taken and the comanda's check can still
// show it. The stored total keeps the old amount until AtualizaTotalConta runs.
void CancelaItem(Transaction &tr, int codigo, int ordem)
{
    Query q(tr.database(), &tr);
    q.setSQL(QStringLiteral("UPDATE ITENS_CONTA_CLIENTE SET CANCELADO = 1 WHERE CODIGO = :1 AND ORDEM = :2"));
    q.paramByName(QStringLiteral("1")).setInteger(codigo);
    q.paramByName(QStringLiteral("2")).setInteger(ordem);
    q.execSQL();
}

// The product code is an extra condition: if the line at that position holds another product,
// nothing is changed. No result tells the caller so.
void GravaObservacaoItem(Transaction &tr, int codigo, int ordem, int codProduto, const QString &obs)
{
    Query q(tr.database(), &tr);
    q.setSQL(QStringLiteral("UPDATE ITENS_CONTA_CLIENTE SET OBSERVACAO = :OBSERVACAO  WHERE CODIGO = :CODIGO AND "
                            "ORDEM = :ORDEM AND COD_PRO = :COD_PRO "));
    q.paramByName(QStringLiteral("OBSERVACAO")).setString(obs);
    q.paramByName(QStringLiteral("CODIGO")).setInteger(codigo);
    q.paramByName(QStringLiteral("ORDEM")).setInteger(ordem);
    q.paramByName(QStringLiteral("COD_PRO")).setInteger(codProduto);
    q.execSQL();
}

// The inner joins return only lines whose product and seller exist, and totals built on this list
// follow it. Ordering by ORDEM keeps the sequence in which the lines were entered.
QList<ItemConta> ItensConta(Transaction &tr, int codigo, FiltroItens filtro)
{
    Query q(tr.database(), &tr);
    QString sql = QStringLiteral("SELECT I.*, P.NOME_PRO, P.DESC_CUPOM, P.OBS, V.NOME_VEND "
                                 "FROM ITENS_CONTA_CLIENTE I "
                                 "INNER JOIN PRODUTO P ON (I.COD_PRO = P.COD_PRO) "
                                 "INNER JOIN VENDEDOR V ON (I.COD_VEND = V.COD_VEND) "
                                 "WHERE I.CODIGO = :COD");
    // The filters build on each other: NaoImpressos leaves out cancelled lines as well as printed
    // ones, so a cancelled line isn't sent to print.
    if (filtro != FiltroItens::Todos)
        sql += QStringLiteral(" AND CANCELADO = 0");
    if (filtro == FiltroItens::NaoImpressos)
        sql += QStringLiteral(" AND IMPRESSO = 0");
    q.setSQL(sql + QStringLiteral(" ORDER BY I.ORDEM"));
    q.paramByName(QStringLiteral("COD")).setInteger(codigo);
    q.open();
    QList<ItemConta> itens;
    for (; !q.eof(); q.next()) {
        ItemConta i;
        i.codigo = q.fieldByName(QStringLiteral("CODIGO")).asInteger();
        i.ordem = q.fieldByName(QStringLiteral("ORDEM")).asInteger();
        i.ordemGeral = q.fieldByName(QStringLiteral("ORDEM_GERAL")).asInteger();
        i.codProduto = q.fieldByName(QStringLiteral("COD_PRO")).asInteger();
        i.codProdutoRel = q.fieldByName(QStringLiteral("COD_PRO_REL")).asInteger();
        i.codVendedor = q.fieldByName(QStringLiteral("COD_VEND")).asInteger();
        i.codEmpresa = q.fieldByName(QStringLiteral("COD_EMP")).asInteger();
        i.quant = q.fieldByName(QStringLiteral("QUANT")).asCurrency();
        i.valor = q.fieldByName(QStringLiteral("VALOR")).asCurrency();
        i.cancelado = q.fieldByName(QStringLiteral("CANCELADO")).asInteger() != 0;
        i.observacao = q.fieldByName(QStringLiteral("OBSERVACAO")).asString();
        // The column is compared as trimmed text, so padding doesn't matter; anything other than
        // "1" counts as not printed.
        i.impresso = q.fieldByName(QStringLiteral("IMPRESSO")).asString().trimmed() == QLatin1String("1");
        i.contaOrigem = q.fieldByName(QStringLiteral("CONTA_ORIGEM")).asInteger();
        i.producaoStatus = q.fieldByName(QStringLiteral("PRODUCAO_STATUS")).asInteger();
        i.nomeProduto = q.fieldByName(QStringLiteral("NOME_PRO")).asString();
        i.descCupom = q.fieldByName(QStringLiteral("DESC_CUPOM")).asString();
        i.obsProduto = q.fieldByName(QStringLiteral("OBS")).asString();
        i.nomeVendedor = q.fieldByName(QStringLiteral("NOME_VEND")).asString();
        itens.append(i);
    }
    return itens;
}

// Adds amounts already rounded line by line, as the checks print them. Two lines of 38,94 give
// 77,88, where multiplying the joined weight could give 77,87. It skips cancelled lines itself, so
// an unfiltered list gives the same sum.
Currency SomaItens(const QList<ItemConta> &itens)
{
    Currency soma;
    for (const ItemConta &i : itens)
        if (!i.cancelado)
            soma += i.total();
    return soma;
}

// Rereads the lines from the database, so call it after the inserts or cancellations and in the
// same transaction, or it won't count them. Code 0 stands for no tab: the result is zero and
// nothing is written.
Currency AtualizaTotalConta(Transaction &tr, int codigo)
{
    if (codigo == 0)
        return Currency();
    const Currency total = SomaItens(ItensConta(tr, codigo, FiltroItens::Ativos));
    GravaTotal(tr, codigo, total);
    return total;
}

// Claims a line for printing, to be called before the print. The update matches only while
// IMPRESSO is 0, so of several stations just one gets true and the kitchen doesn't receive the
// item twice. If the transaction is rolled back, the claim goes with it.
bool ReservaImpressao(Transaction &tr, int codigo, int ordem)
{
    Query q(tr.database(), &tr);
    q.setSQL(QStringLiteral("UPDATE ITENS_CONTA_CLIENTE SET IMPRESSO = 1 WHERE CODIGO = :1 AND ORDEM = :2 "
                            "AND IMPRESSO = 0"));
    q.paramByName(QStringLiteral("1")).setInteger(codigo);
    q.paramByName(QStringLiteral("2")).setInteger(ordem);
    try {
        q.execSQL();
    } catch (const DbError &e) {
        // Another station printed it and committed while this one waited.
        if (e.kind() == DbError::Kind::LockConflict)
            return false;
        throw;
    }
    // No row changed means that the line was already marked, or that there is no such line; both
    // give false.
    return q.rowsAffected() > 0;
}

// Gives the same tab another number; CODIGO stays, so the lines remain attached without being
// moved. Moving table 5 to 12 sets CONTA to 12 and origin 5 on the tab and its lines, and the
// checks then print "Transf. da Mesa: 005". The function doesn't look for a tab already open at
// the destination.
void TransfereConta(Transaction &tr, int codigo, int destino, int origem)
{
    Query q(tr.database(), &tr);
    q.setSQL(QStringLiteral("UPDATE CONTA_CLIENTE  SET CONTA = :CONTA, CONTA_ORIGEM = :ORIGEM WHERE CODIGO = :COD"));
    q.paramByName(QStringLiteral("CONTA")).setInteger(destino);
    q.paramByName(QStringLiteral("ORIGEM")).setInteger(origem);
    q.paramByName(QStringLiteral("COD")).setInteger(codigo);
    q.execSQL();
    // The mark goes on all the lines, cancelled ones included, and replaces the origin left by an
    // earlier transfer. The statement is new, so its parameters are bound again.
    q.setSQL(QStringLiteral("UPDATE ITENS_CONTA_CLIENTE SET CONTA_ORIGEM = :ORIGEM WHERE CODIGO = :COD"));
    q.paramByName(QStringLiteral("ORIGEM")).setInteger(origem);
    q.paramByName(QStringLiteral("COD")).setInteger(codigo);
    q.execSQL();
}

// The merge itself is done by the stored procedure. Both arguments are tab codes, not table
// numbers, and their order matters: `novo` goes in as NEWCOD and `velho` as OLDCOD.
void JuntaContas(Transaction &tr, int novo, int velho)
{
    Query q(tr.database(), &tr);
    q.setSQL(QStringLiteral("EXECUTE PROCEDURE SP_JUNTA_CONTAS_CLIENTES(:NEWCOD, :OLDCOD)"));
    q.paramByName(QStringLiteral("NEWCOD")).setInteger(novo);
    q.paramByName(QStringLiteral("OLDCOD")).setInteger(velho);
    q.execSQL();
}

// Deletes by key whatever the status or the lines, so any check that the tab may go belongs before
// the call.
void ApagaConta(Transaction &tr, int codigo)
{
    Query q(tr.database(), &tr);
    q.setSQL(QStringLiteral("DELETE FROM CONTA_CLIENTE WHERE CODIGO = :COD"));
    q.paramByName(QStringLiteral("COD")).setInteger(codigo);
    q.execSQL();
}
