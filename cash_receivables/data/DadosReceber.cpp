/*
 * Lists the instalments customers owe or have paid, changes single ones and records their payment.
 * Plain reads go through Le and one-statement writes through Grava, while GravaBaixa opens its own
 * transaction because its statements must stand or fall together. An instalment is open while it
 * has no payment date and is neither deactivated nor refinanced; the open list, BuscaParcelaBaixa
 * and the update in GravaBaixa all test this. The data BuscaParcelaBaixa returns has the type
 * GravaBaixa takes, and GravaBaixa tests the row again as it writes. Company, till and user come
 * from the globals of the station.
 */
#include "cash_receivables/data/DadosReceber.h"

#include "cash_receivables/data/BaixasBoleto.h"
#include "cash_receivables/data/TransacaoReceber.h"
#include "cash_receivables/rules/AcrescimoReceber.h"
#include "core/data/CreditoCliente.h"
#include "core/data/UDM.h"
#include "core/data/untFuncoesBanco.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

using pdv::db::Column;
using pdv::db::Query;
using pdv::db::ResultSet;
using pdv::db::ResultSetPtr;
using pdv::db::Transaction;
using pdv::db::Value;
using receber::Grava;
using receber::Le;

namespace {

// The open instalments with their sale and customer. The classification is
// optional: an instalment without one is still owed.
const QString kBaseAbertas = QStringLiteral(
    "SELECT R.COD_CTR, R.SEQUENCIA_CTR, R.COD_EMP, R.DATA_CTR, R.DESCONTO_VENCIMENTO, R.COD_VENDA, R.COD_CLI, "
    "R.VENCTO_CTR, R.VALOR_CTR, R.OBS_CTR, R.NUMDOCUMENTO_CTR, R.COD_COB, R.JUROS_ATRASO, R.MULTA_ATRASO, "
    "R.PARCELA_CTR, R.CAIXA_EMISSAO_CTR, R.CODIGO_DUPLICATA, R.DEVOLUCAO_CTR, R.CODIGO_CLASSIFICACAO, "
    "R.NOSSO_NUMERO_BOLETO_PRE, R.CODIGO_CONTA, P.DIAS_CARENCIA, C.NOME_CLI, C.EMAIL_CLI, TV.NOME_TPV, "
    "CL.DESCRICAO, VD.ABREVIACAO, VE.COD_OS, VE.COD_DAV, VE.DESC_PESSOA_AUTORIZADA FROM CONTAS_RECEBER R "
    "INNER JOIN CLIENTE C ON (R.COD_CLI = C.COD_CLI) INNER JOIN PARAMETROS P ON (R.COD_EMP = P.COD_EMP) "
    "LEFT JOIN CLASSIFICACAO_CONTAS_RECEBER CL ON (R.CODIGO_CLASSIFICACAO = CL.CODIGO) LEFT JOIN VENDAS VE ON "
    "(VE.COD_VEN = R.COD_VENDA) LEFT JOIN VENDEDOR VD ON VD.COD_VEND = VE.COD_VEND LEFT JOIN TIPO_VENDA TV ON "
    "(VE.COD_TPV = TV.COD_TPV)");

// The sale, its type and the classification are left joins, so a paid instalment is listed even
// when it has none of them. Surcharge and discount come as stored at the write-off; nothing is
// recalculated for these rows.
const QString kBaseRecebidas = QStringLiteral(
    "SELECT R.COD_CTR, R.SEQUENCIA_CTR, R.COD_EMP, R.PARCELA_CTR, R.DATA_CTR, R.COD_VENDA, R.VENCTO_CTR, "
    "R.VALOR_CTR, R.DTPAGTO_CTR, R.VLRPAGO_CTR, R.ACRESCIMO_CTR, R.DESCONTO_CTR, R.NUMDOCUMENTO_CTR, "
    "R.ACRESCIMO_RECEBIDO_CTR, R.DESCONTO_CONCEDIDO_CTR, R.COD_CAI, R.CAIXA_EMISSAO_CTR, R.DEVOLUCAO_CTR, "
    "R.OBS_CTR, VE.DESC_PESSOA_AUTORIZADA, TV.NOME_TPV, CL.DESCRICAO FROM CONTAS_RECEBER R LEFT JOIN "
    "CLASSIFICACAO_CONTAS_RECEBER CL ON (R.CODIGO_CLASSIFICACAO = CL.CODIGO) LEFT JOIN VENDAS VE ON (R.COD_VENDA "
    "= VE.COD_VEN) LEFT JOIN TIPO_VENDA TV ON (VE.COD_TPV = TV.COD_TPV)");

// Starts with AND and names the alias R, so it can only follow a WHERE in a query that calls
// CONTAS_RECEBER R. GravaBaixa spells out the same three conditions without the alias, as its
// UPDATE has none; a change to what counts as open has to be made in both places.
const QString kAberta = QStringLiteral(" AND R.DTPAGTO_CTR IS NULL AND R.DESATIVADO = 'N' AND R.REFINANCIADO = 'N'");

// The rows with DIAS, ACRESCIMO and TOTAL worked out for the day.
ResultSetPtr ComAcrescimos(const ResultSetPtr &linhas, const QDate &referencia)
{
    // Works on a copy, so the result set passed in keeps its original columns.
    auto r = std::make_shared<ResultSet>(*linhas);
    // The positions are looked up once, before the loop. They stay valid because the new columns
    // are appended after the existing ones.
    const int valor = r->indexOf(QStringLiteral("VALOR_CTR")), devolucao = r->indexOf(QStringLiteral("DEVOLUCAO_CTR")),
              juros = r->indexOf(QStringLiteral("JUROS_ATRASO")), multa = r->indexOf(QStringLiteral("MULTA_ATRASO")),
              carencia = r->indexOf(QStringLiteral("DIAS_CARENCIA")), vencto = r->indexOf(QStringLiteral("VENCTO_CTR"));
    // These names must stay in the order in which the loop below appends its values, since a value
    // belongs to a column only by position.
    for (const char *nome : {"DIAS", "ACRESCIMO", "TOTAL"}) {
        Column c;
        c.name = QString::fromLatin1(nome);
        r->columns.push_back(c);
    }
    // Each row is reduced to the figures CalculaAcrescimo needs. The grace days come from the
    // parameters of the instalment's own company, so a list across companies can apply different
    // grace periods to its rows.
    for (std::vector<Value> &linha : r->rows) {
        ParcelaAberta p;
        p.cValor = linha[valor].asCurrency();
        p.cDevolucao = linha[devolucao].asCurrency();
        p.cJuros = linha[juros].asCurrency();
        p.cMulta = linha[multa].asCurrency();
        p.iCarencia = linha[carencia].asInteger();
        p.dVencimento = linha[vencto].asDate();
        const AcrescimoParcela a = CalculaAcrescimo(p, referencia);
        linha.push_back(Value(a.iDias));
        linha.push_back(Value(a.cAcrescimo));
        linha.push_back(Value(a.cTotal));
    }
    // Rebuilt after the columns were added, so that the three new ones can be found by name as
    // well.
    r->buildIndex();
    return r;
}

} // namespace

// Builds the query from the chosen filter, the open condition and, unless all companies are
// wanted, the current company. The database returns only stored figures; days late, surcharge and
// total are added afterwards for c.dReferencia, so the same rows can give other totals for another
// reference date.
ResultSetPtr CarregaReceberAbertas(const ConsultaReceber &c)
{
    const ResultSetPtr linhas = Le([&](Query &q) {
        QString sql = kBaseAbertas;
        switch (c.filtro) {
        case FiltroReceber::Cliente:
            sql += QStringLiteral(" WHERE R.COD_CLI = :CHAVE");
            break;
        case FiltroReceber::Documento:
            sql += QStringLiteral(" WHERE R.NUMDOCUMENTO_CTR = :CHAVE");
            break;
        // Only COD_CTR is compared, not the sequence, so one code brings every open instalment
        // recorded under it.
        case FiltroReceber::CodigoBarra:
            sql += QStringLiteral(" WHERE R.COD_CTR = :CHAVE");
            break;
        }
        sql += kAberta;
        // The parameter CODEMP exists in the text only in this case, which is why the same test
        // guards its binding further down.
        if (!c.bTodasEmpresas)
            sql += QStringLiteral(" AND R.COD_EMP = :CODEMP");
        sql += QStringLiteral(" ORDER BY R.VENCTO_CTR, R.COD_CTR, R.SEQUENCIA_CTR");
        q.setSQL(sql);
        // All three filters share the parameter CHAVE, but a document is bound as text and must
        // match exactly once the typed spaces are trimmed, while the other two bind an integer
        // code.
        if (c.filtro == FiltroReceber::Documento)
            q.paramByName(QStringLiteral("CHAVE")).setString(c.sDocumento.trimmed());
        else
            q.paramByName(QStringLiteral("CHAVE")).setInteger(c.filtro == FiltroReceber::Cliente ? c.iCodCli : c.iCodCtr);
        if (!c.bTodasEmpresas)
            q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.open();
        return q.resultSet();
    });
    return ComAcrescimos(linhas, c.dReferencia);
}

// Lists what the customer paid from `desde` on, that day included and with no upper limit. Unpaid
// rows drop out by themselves, because a NULL payment date never satisfies the comparison.
ResultSetPtr CarregaReceberRecebidas(int iCodCli, const QDate &desde, bool bTodasEmpresas)
{
    return Le([&](Query &q) {
        QString sql = kBaseRecebidas + QStringLiteral(" WHERE R.COD_CLI = :CODCLI AND R.DTPAGTO_CTR >= :DATA");
        if (!bTodasEmpresas)
            sql += QStringLiteral(" AND R.COD_EMP = :CODEMP");
        sql += QStringLiteral(" ORDER BY R.DTPAGTO_CTR, R.COD_CTR, R.SEQUENCIA_CTR");
        q.setSQL(sql);
        q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
        q.paramByName(QStringLiteral("DATA")).setDate(desde);
        if (!bTodasEmpresas)
            q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.open();
        return q.resultSet();
    });
}

// Gives nothing when the code has no customer, so the caller can tell that apart from a customer
// with a zero limit.
std::optional<ClienteReceber> BuscaClienteReceber(int iCodCli)
{
    return Le([&](Query &q) -> std::optional<ClienteReceber> {
        q.setSQL(QStringLiteral("SELECT NOME_CLI, LIMITE_CLI, BLOQUEADO_CLI, TIPO_CREDITO_CLI, LIMITE_CHEQUE FROM "
                                "CLIENTE WHERE COD_CLI = :CODCLI"));
        q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
        q.open();
        if (q.isEmpty())
            return std::nullopt;
        // The values are matched to the members of ClienteReceber by position, so their order here
        // has to follow the declaration. Only the letter "S" counts as blocked; any other content
        // reads as not blocked.
        return ClienteReceber{q.fieldByName(QStringLiteral("NOME_CLI")).asString().trimmed(),
                              q.fieldByName(QStringLiteral("LIMITE_CLI")).asCurrency(),
                              q.fieldByName(QStringLiteral("BLOQUEADO_CLI")).asString().trimmed() == QLatin1String("S")};
    });
}

// Returns the stored letter itself, trimmed, rather than a yes or no. It is read from the table on
// each call, so it can differ from what BuscaClienteReceber returned earlier.
QString SituacaoBloqueio(int iCodCli)
{
    return Le([&](Query &q) {
        q.setSQL(QStringLiteral("SELECT BLOQUEADO_CLI FROM CLIENTE WHERE COD_CLI = :CODCLI"));
        q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
        q.open();
        return q.fieldByName(QStringLiteral("BLOQUEADO_CLI")).asString().trimmed();
    });
}

// Stores "S" or "N"; "S" is the letter BuscaClienteReceber takes as blocked.
void DefineBloqueio(int iCodCli, bool bBloqueado)
{
    Grava([&](Query &q, Transaction &) {
        q.setSQL(QStringLiteral("UPDATE CLIENTE SET BLOQUEADO_CLI = :SIT WHERE COD_CLI = :CODCLI"));
        q.paramByName(QStringLiteral("SIT")).setString(bBloqueado ? QStringLiteral("S") : QStringLiteral("N"));
        q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
        q.execSQL();
    });
}

// Overwrites note, due date and value together, so a caller that changes one of them must pass the
// current content of the other two. The row is identified by code and sequence together, since
// several instalments can share a code.
void AlteraParcelaReceber(int iCodCtr, int iSeq, const QString &sObs, const QDate &dVencimento, Currency cValor)
{
    Grava([&](Query &q, Transaction &) {
        q.setSQL(QStringLiteral("UPDATE CONTAS_RECEBER SET OBS_CTR = :OBS_CTR, VENCTO_CTR = :VENCTO_CTR, VALOR_CTR = "
                                ":VALOR_CTR WHERE COD_CTR = :CODCTR AND SEQUENCIA_CTR = :SEQ"));
        // A note of nothing but spaces is stored as NULL, not as an empty text.
        if (sObs.trimmed().isEmpty())
            q.paramByName(QStringLiteral("OBS_CTR")).setNull();
        else
            q.paramByName(QStringLiteral("OBS_CTR")).setString(sObs.trimmed());
        q.paramByName(QStringLiteral("VENCTO_CTR")).setDate(dVencimento);
        q.paramByName(QStringLiteral("VALOR_CTR")).setCurrency(cValor);
        q.paramByName(QStringLiteral("CODCTR")).setInteger(iCodCtr);
        q.paramByName(QStringLiteral("SEQ")).setInteger(iSeq);
        q.execSQL();
    });
}

// The row is kept and only flagged. From then on it no longer meets the open condition, so it
// leaves the open list, BuscaParcelaBaixa does not find it and GravaBaixa refuses it.
void DesativaParcelaReceber(int iCodCtr, int iSeq)
{
    Grava([&](Query &q, Transaction &) {
        q.setSQL(QStringLiteral("UPDATE CONTAS_RECEBER SET DESATIVADO = 'S' WHERE COD_CTR = :CODCTR AND SEQUENCIA_CTR = "
                                ":SEQUENCIACTR"));
        q.paramByName(QStringLiteral("CODCTR")).setInteger(iCodCtr);
        q.paramByName(QStringLiteral("SEQUENCIACTR")).setInteger(iSeq);
        q.execSQL();
    });
}

// Only forms flagged for use with receivables are returned, in code order; the list is empty when
// none is flagged. The PIX fields are filled for every form, so bPix is what tells whether a form
// is PIX.
QList<FormaRecebimento> FormasRecebimento()
{
    return Le([&](Query &q) {
        q.setSQL(QStringLiteral("SELECT CODIGO, DESCRICAO, TIPO, PIX, PIX_TIPO, PIX_CHAVE, PIX_PSP FROM "
                                "FORMAS_PAGAMENTO WHERE USAR_CONTAS_RECEBER = 'S' ORDER BY CODIGO"));
        q.open();
        QList<FormaRecebimento> formas;
        for (; !q.eof(); q.next()) {
            FormaRecebimento f;
            f.iCodigo = q.fieldByName(QStringLiteral("CODIGO")).asInteger();
            f.sTipo = q.fieldByName(QStringLiteral("TIPO")).asString().trimmed();
            f.sDescricao = q.fieldByName(QStringLiteral("DESCRICAO")).asString().trimmed();
            f.bPix = q.fieldByName(QStringLiteral("PIX")).asString().trimmed() == QLatin1String("S");
            f.sPixTipo = q.fieldByName(QStringLiteral("PIX_TIPO")).asString().trimmed();
            f.sPixChave = q.fieldByName(QStringLiteral("PIX_CHAVE")).asString().trimmed();
            f.sPixPsp = q.fieldByName(QStringLiteral("PIX_PSP")).asString().trimmed();
            formas.append(f);
        }
        return formas;
    });
}

// Reads one instalment again with the open condition, so nothing comes back both when it does not
// exist and when it was paid, deactivated or refinanced in the meantime. The surcharge,
// parcela.cAcrescimo, is not set here, yet GravaBaixa stores it as ACRESCIMO_CTR: it has to be
// filled in between the two calls.
std::optional<ParcelaBaixada> BuscaParcelaBaixa(int iCodCtr, int iSeq)
{
    return Le([&](Query &q) -> std::optional<ParcelaBaixada> {
        q.setSQL(QStringLiteral("SELECT * FROM CONTAS_RECEBER R WHERE R.COD_CTR = :CODCTR AND R.SEQUENCIA_CTR = :SEQ") +
                 kAberta);
        q.paramByName(QStringLiteral("CODCTR")).setInteger(iCodCtr);
        q.paramByName(QStringLiteral("SEQ")).setInteger(iSeq);
        q.open();
        if (q.isEmpty())
            return std::nullopt;
        auto f = [&](const char *n) { return q.fieldByName(QString::fromLatin1(n)); };
        ParcelaBaixada p;
        p.parcela.iCodCtr = iCodCtr;
        p.parcela.iSeq = iSeq;
        p.parcela.cValor = f("VALOR_CTR").asCurrency();
        p.parcela.cDevolucao = f("DEVOLUCAO_CTR").asCurrency();
        p.iCodEmp = f("COD_EMP").asInteger();
        p.iCodVenda = f("COD_VENDA").asInteger();
        p.iCodCli = f("COD_CLI").asInteger();
        p.iCaixaEmissao = f("CAIXA_EMISSAO_CTR").asInteger();
        p.iCodCob = f("COD_COB").asInteger();
        p.iClassificacao = f("CODIGO_CLASSIFICACAO").asInteger();
        p.iCodConta = f("CODIGO_CONTA").asInteger();
        p.dData = f("DATA_CTR").asDate();
        p.dVencimento = f("VENCTO_CTR").asDate();
        p.sDocumento = f("NUMDOCUMENTO_CTR").asString();
        p.sObs = f("OBS_CTR").asString();
        p.sParcela = f("PARCELA_CTR").asString();
        p.sNossoNumero = f("NOSSO_NUMERO_BOLETO_PRE").asString().trimmed();
        p.cJuros = f("JUROS_ATRASO").asCurrency();
        p.cMulta = f("MULTA_ATRASO").asCurrency();
        return p;
    });
}

// Pays the given instalments under one receipt number and, when part of the debt stays open,
// records that rest as a new instalment. The customer's credit, the updates and the rest share one
// transaction, so a failure in any of them undoes them all. The receipt number lies outside it: a
// failed write-off leaves a number unused.
BaixaGravada GravaBaixa(const PedidoBaixa &p)
{
    // The loop below reads both lists with the same index, so they must have equal length and
    // matching order. The test comes before the receipt number is taken, so a bad request uses
    // none up.
    if (p.parcelas.isEmpty() || p.parcelas.size() != p.distribuicao.parcelas.size())
        throw std::invalid_argument("Nenhuma parcela selecionada");
    BaixaGravada r;
    // The number is taken (and committed) first, as every station takes it.
    r.iCodRecebimento = ProximoCodigoConfigGeral(DM->IBDatabase, QStringLiteral("COD_RECEBIMENTO"));

    Transaction tr(&DM->IBDatabase);
    tr.startTransaction();
    Query q(&DM->IBDatabase, &tr);
    try {
        // A customer code here means the payment is taken from that customer's credit, which is
        // debited by the amount received. The debit runs in this transaction, so it is undone if
        // an instalment turns out to be already paid.
        if (p.iCodCliCredito > 0)
            LancaCreditoDebitoClienteEm(&DM->IBDatabase, tr, p.iCodCliCredito, 0, QStringLiteral("D"),
                                        p.sJustificativaCredito, p.cRecebido, QString(), p.iCodForma);

        // The text is set once and run for each instalment. CODCAI and BAIXAESTACAO each occur
        // twice but are bound once. The connection number is stored only when a station is given;
        // the cast gives the parameter a type, which the database cannot infer from a bare IS NULL
        // test.
        q.setSQL(QStringLiteral(
            "UPDATE CONTAS_RECEBER SET DTPAGTO_CTR = :DTPAGTOCTR, VLRPAGO_CTR = :VLRPAGOCTR, ACRESCIMO_CTR = "
            ":ACRESCIMOCTR, DESCONTO_CTR = :DESCONTOCTR, ACRESCIMO_RECEBIDO_CTR = :ACRESREC, DESCONTO_CONCEDIDO_CTR = "
            ":DESCONTOCONC, CODIGO_FORMA_PAGAMENTO = :CODFORMA, DT_BAIXA = :DTBAIXA, COD_USU_BAIXA = :CODUSUBAIXA, "
            "TIPO_RECEBIMENTO = :TIPORECEBIMENTO, COD_RECEBIMENTO = :CODRECEBIMENTO, COD_CAI = :CODCAI, "
            "COD_CAIXA_RECEBIDO = :CODCAI, COD_EMP_RECEBIDO = :CODEMP, HORA_BAIXA = :HORA_BAIXA, NOME_COMPUTADOR = "
            ":NOME_COMPUTADOR, TELA = :TELA, COD_ID_CAIXA = :ID_CAIXA, PIX_ID_TRANSACAO = :PIX_ID_TRANSACAO, "
            "PIX_QRCODE = :PIX_QRCODE, PIX_ID_E2E = :PIX_ID_E2E, PIX_VALOR_RECEBIDO = :PIX_VALOR, BOLETO_BAIXA_BANCO "
            "= :BAIXABANCO, BOLETO_BAIXA_ESTACAO = :BAIXAESTACAO, BOLETO_BAIXA_CONEXAO = IIF(CAST(:BAIXAESTACAO AS "
            "VARCHAR(100)) IS NULL, CAST(NULL AS BIGINT), CURRENT_CONNECTION), BOLETO_BAIXA_DECISAO = NULL WHERE COD_CTR = :CODCTR AND SEQUENCIA_CTR = :SEQ") +
                 QStringLiteral(" AND DTPAGTO_CTR IS NULL AND DESATIVADO = 'N' AND REFINANCIADO = 'N'"));
        // Cut to 100 characters to fit the VARCHAR(100) cast in the update.
        const QString computador = RetornaNomeComputador().left(100);
        // Binds an empty text as NULL. It works on whatever statement q holds at the time, so the
        // insert of the rest uses it too.
        auto texto = [&](const char *nome, const QString &v) {
            if (v.isEmpty())
                q.paramByName(QString::fromLatin1(nome)).setNull();
            else
                q.paramByName(QString::fromLatin1(nome)).setString(v);
        };
        // The query keeps its parameters between runs, so each pass sets all of them, the NULL
        // ones included; one left out would carry over the value of the previous instalment.
        for (int i = 0; i < p.parcelas.size(); ++i) {
            const ParcelaBaixada &linha = p.parcelas[i];
            const BaixaParcela &b = p.distribuicao.parcelas[i];
            auto par = [&](const char *n) -> pdv::db::Param & { return q.paramByName(QString::fromLatin1(n)); };
            // The payment date is the caller's choice and may differ from the day of the
            // write-off, which goes into DT_BAIXA from dAgora.
            par("DTPAGTOCTR").setDate(p.dPagamento);
            par("VLRPAGOCTR").setCurrency(b.cPago);
            par("ACRESCIMOCTR").setCurrency(linha.parcela.cAcrescimo);
            // DESCONTO_CTR is always written as zero; the discount actually given goes into
            // DESCONTO_CONCEDIDO_CTR.
            par("DESCONTOCTR").setCurrency(Currency());
            par("ACRESREC").setCurrency(b.cAcrescimoRecebido);
            par("DESCONTOCONC").setCurrency(b.cDescontoConcedido);
            par("CODFORMA").setInteger(p.iCodForma);
            par("DTBAIXA").setDate(p.dAgora.date());
            par("CODUSUBAIXA").setInteger(iCodUsuario);
            par("TIPORECEBIMENTO").setString(p.sTipoRecebimento.left(20));
            par("CODRECEBIMENTO").setInteger(r.iCodRecebimento);
            par("CODCAI").setInteger(iCodCaixa);
            par("CODEMP").setInteger(iCodEmpresa);
            par("HORA_BAIXA").setTime(p.dAgora.time());
            par("NOME_COMPUTADOR").setString(computador);
            par("TELA").setString(QStringLiteral("FrmContasRecRec"));
            par("ID_CAIXA").setInteger(iIdCaixa);
            texto("PIX_ID_TRANSACAO", p.sPixTxID);
            texto("PIX_QRCODE", p.sPixQRCode);
            texto("PIX_ID_E2E", p.sPixE2E);
            // NULL means no PIX amount was reported, which stays distinct from a reported amount
            // of zero.
            if (p.cPixValorRecebido)
                par("PIX_VALOR").setCurrency(*p.cPixValorRecebido);
            else
                par("PIX_VALOR").setNull();
            // The bank is owed the boleto's write-off from this commit on,
            // whatever happens to the question and the file that follow;
            // this station (its connection) answers for it while it runs.
            const bool boleto = TemBoletoParaBaixar(linha.iCodConta, linha.sNossoNumero);
            // Without a boleto to write off, this mark and the station are both NULL, and the NULL
            // station makes the statement leave the connection NULL as well.
            texto("BAIXABANCO", boleto ? QStringLiteral("P") : QString());
            texto("BAIXAESTACAO", boleto ? computador.trimmed() : QString());
            par("CODCTR").setInteger(linha.parcela.iCodCtr);
            par("SEQ").setInteger(linha.parcela.iSeq);
            q.execSQL();
            // The WHERE matches only a row that is still open, so no affected row means it was
            // paid, deactivated, refinanced or removed since it was read. The exception then rolls
            // back the instalments already updated in this loop too.
            if (q.rowsAffected() != 1)
                throw ParcelaJaBaixada();
        }

        // The rest is attached to the last instalment of the list, whose data it copies. With
        // nothing left over, no row is added and iRestoCtr and iRestoSeq keep their initial
        // values.
        if (p.distribuicao.cResto > Currency()) {
            const ParcelaBaixada &u = p.parcelas.last();
            QDate vencimento = u.dVencimento;
            QString documento = u.sDocumento.trimmed();
            // A rest that would be due today or earlier moves to tomorrow and gets a fixed
            // document text, unless the caller asked to keep the date. For a write-off on 15
            // March, a due date of 10 or 15 March becomes 16 March, while 20 March stays with its
            // own document.
            if (!p.bManterDataNotinha && !(u.dVencimento > p.dAgora.date())) {
                vencimento = p.dAgora.date().addDays(1);
                documento = QStringLiteral("REST. PAGAMANETO");
            }
            r.iRestoCtr = u.parcela.iCodCtr;
            // The rest keeps the code of the instalment it comes from and takes a new sequence
            // within that code, so both remain linked. It is passed the same transaction, so the
            // new row disappears if the commit fails.
            r.iRestoSeq = GravaComProximoCodigo(
                tr, QStringLiteral("CONTAS_RECEBER"), QStringLiteral("SEQUENCIA_CTR"),
                {{QStringLiteral("COD_CTR"), u.parcela.iCodCtr}}, [&](int seq) {
                    // This replaces the update text in q, so it may only happen after the loop
                    // over the instalments is finished.
                    q.setSQL(QStringLiteral(
                        "INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_EMP, DATA_CTR, COD_VENDA, COD_CLI, "
                        "VENCTO_CTR, VALOR_CTR, NUMDOCUMENTO_CTR, OBS_CTR, COD_COB, PARCELA_CTR, DEVOLUCAO_CTR, "
                        "CAIXA_EMISSAO_CTR, CODIGO_CLASSIFICACAO, NOSSO_NUMERO_BOLETO_PRE, JUROS_ATRASO, MULTA_ATRASO) "
                        "VALUES (:CODCTR, :SEQUENCIACTR, :CODEMP, :DATACTR, :CODVENDA, :CODCLI, :VENCTOCTR, :VALORCTR, "
                        ":NUMDOCUMENTOCTR, :OBSCTR, :CODCOB, :PARC, :DEVOL, :CX, :CODCLASSIF, :NOSSO_NUMERO, :JUROS, "
                        ":MULTA)"));
                    auto par = [&](const char *n) -> pdv::db::Param & { return q.paramByName(QString::fromLatin1(n)); };
                    // Codes of zero or below are stored as NULL, so a missing sale or
                    // classification does not turn into a reference to code 0.
                    auto inteiro = [&](const char *n, int v) {
                        if (v > 0)
                            par(n).setInteger(v);
                        else
                            par(n).setNull();
                    };
                    par("CODCTR").setInteger(u.parcela.iCodCtr);
                    par("SEQUENCIACTR").setInteger(seq);
                    inteiro("CODEMP", u.iCodEmp);
                    par("DATACTR").setDate(u.dData);
                    inteiro("CODVENDA", u.iCodVenda);
                    inteiro("CODCLI", u.iCodCli);
                    par("VENCTOCTR").setDate(vencimento);
                    // The new row is worth only what was left unpaid, and its returned value below
                    // starts at zero; the original amounts stay on the paid row.
                    par("VALORCTR").setCurrency(p.distribuicao.cResto);
                    texto("NUMDOCUMENTOCTR", documento);
                    texto("OBSCTR", u.sObs.trimmed());
                    inteiro("CODCOB", u.iCodCob);
                    texto("PARC", u.sParcela.trimmed());
                    par("DEVOL").setCurrency(Currency());
                    inteiro("CX", u.iCaixaEmissao);
                    inteiro("CODCLASSIF", u.iClassificacao);
                    // The rest does not inherit the bank's number of the old boleto, and the
                    // insert does not set the account either.
                    par("NOSSO_NUMERO").setNull();
                    // Late interest and fine are carried over, so ComAcrescimos can work out
                    // charges on the rest once it is overdue.
                    par("JUROS").setCurrency(u.cJuros);
                    par("MULTA").setCurrency(u.cMulta);
                    q.execSQL();
                });
        }
        q.close();
        tr.commit();
    } catch (const pdv::db::DbError &e) {
        // The rollback comes before the kind of error is looked at, so the transaction is ended
        // whichever exception leaves here. Database errors other than a lock conflict go on to the
        // caller unchanged.
        tr.rollbackQuietly();
        // A row another station holds or changed under us is the same story.
        if (e.kind() == pdv::db::DbError::Kind::LockConflict)
            throw ParcelaJaBaixada();
        throw;
    } catch (...) {
        // Also catches what is not a database error, such as the exception thrown in the loop for
        // an instalment no longer open, so that this way out undoes the work as well.
        tr.rollbackQuietly();
        throw;
    }
    return r;
}
