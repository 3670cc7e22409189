/*
 * Loads what a register check shows (totals, lists and balances) for one company, register,
 * operator and range, and answers the smaller look-ups around it. Carrega turns the selection into
 * time limits, runs its sums and lists on one Leitura and builds the per-type totals from the rows
 * of those lists. The single-list methods go through Le, which opens and ends a Leitura of its
 * own, so they can see later data than an earlier Carrega did. The remaining functions find the
 * companies, registers, operators and periods to choose from, and two of them change rows in
 * transactions of their own.
 */
#include "cash_receivables/register/ConferenciaCaixa.h"

#include "core/data/UDM.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"

#include <initializer_list>
#include <utility>

using pdv::db::Query;
using pdv::db::ResultSetPtr;
using pdv::db::Transaction;
using pdv::db::Value;

namespace caixa {

namespace {

using Parametros = std::initializer_list<std::pair<const char *, Value>>;

// One read-only transaction for a whole load, so every total and list sees
// the same moment.
class Leitura {
public:
    Leitura() : m_tr(&DM->IBDatabase) { m_tr.setReadOnly(true); }
    // Runs on every path, also after Fim has committed. When a query throws, this is what ends the
    // transaction, and it must not throw itself: an exception leaving a destructor ends the
    // program.
    ~Leitura() { m_tr.rollbackQuietly(); }

    // Binds by name and skips each name the SQL does not contain. That lets Carrega hand the same
    // parameter set to the period and the date form of a query, and BuscaCaixasOperadores pass
    // values for conditions it may have left out. The reverse is not covered: a parameter in the
    // SQL without an entry in the set stays unbound.
    ResultSetPtr Abre(const QString &sql, Parametros parametros)
    {
        Query q(&DM->IBDatabase, &m_tr);
        q.setSQL(sql);
        for (const auto &[nome, valor] : parametros) {
            const QString n = QString::fromLatin1(nome);
            if (q.hasParam(n))
                q.paramByName(n).setValue(valor);
        }
        q.open();
        return q.resultSet();
    }
    // Takes the first column of the first row, so the SUM has to be the first thing selected. A
    // SUM over no rows still yields one row; the empty test is for a query that returns none at
    // all.
    Currency Soma(const QString &sql, Parametros parametros)
    {
        const ResultSetPtr rs = Abre(sql, parametros);
        return rs->rows.empty() ? Currency() : rs->rows.front().front().asCurrency();
    }
    // Call it after the last read. Without it the destructor rolls back, which loses nothing in a
    // read-only transaction but marks the load as unfinished.
    void Fim() { m_tr.commit(); }

private:
    Transaction m_tr;
};

// One list read on its own.
ResultSetPtr Le(const QString &sql, Parametros parametros)
{
    Leitura l;
    ResultSetPtr rs = l.Abre(sql, parametros);
    l.Fim();
    return rs;
}

// Surrounding blanks are dropped before the text is tried as a time. On failure, tolerante decides
// between the default hour and an exception.
QTime Hora(const QString &texto, const QTime &padrao, bool tolerante)
{
    QTime t;
    if (TryStrToTime(texto.trimmed(), t))
        return t;
    if (tolerante)
        return padrao;
    // The same error the conversion of the typed text gives.
    return StrToTime(texto);
}

// A column the result does not have reads as blank instead of failing. The row number is not
// checked, so callers stay below rows.size().
QString Texto(const pdv::db::ResultSet &rs, size_t linha, const char *campo)
{
    const int i = rs.indexOf(QString::fromLatin1(campo));
    return i < 0 ? QString() : rs.rows[linha][size_t(i)].asString();
}
// Same rule as Texto, with zero for an absent column: a mistyped column name therefore shows up as
// a zero total, not as an error.
Currency Dinheiro(const pdv::db::ResultSet &rs, size_t linha, const char *campo)
{
    const int i = rs.indexOf(QString::fromLatin1(campo));
    return i < 0 ? Currency() : rs.rows[linha][size_t(i)].asCurrency();
}

} // namespace

// A tolerant call falls back on 00:00, so an unusable hour widens the range to the whole first
// day.
QDateTime ConferenciaCaixa::InicioTimestamp(const SelecaoConferencia &s, bool horaTolerante)
{
    return QDateTime(s.dataIni, Hora(s.horaIni, QTime(0, 0), horaTolerante));
}

// Without a last day the range ends at s.agora and the typed final hour is not even read. With
// first day 10, no last day and agora at 15:30 on day 12, the range runs to day 12, 15:30. With a
// last day, the tolerant fallback is 23:59:59.
QDateTime ConferenciaCaixa::FimTimestamp(const SelecaoConferencia &s, bool horaTolerante)
{
    if (!s.dataFin.isValid())
        return s.agora;
    return QDateTime(s.dataFin, Hora(s.horaFin, QTime(23, 59, 59), horaTolerante));
}

// The same end as FimTimestamp, for columns that hold only a date: in that example, day 12.
QDate ConferenciaCaixa::FimData(const SelecaoConferencia &s)
{
    return s.dataFin.isValid() ? s.dataFin : s.agora.date();
}

// Fills one result from many queries. The order matters in places: the sales, receipt, deposit,
// withdrawal and payable totals have to be complete before c.total is computed, and the hours are
// checked strictly halfway through. An exception at any point leaves the caller without a result,
// and Leitura's destructor ends the transaction.
ConferenciaCarregada ConferenciaCaixa::Carrega(const SelecaoConferencia &s) const
{
    ConferenciaCarregada c;
    Leitura l;
    const bool periodo = s.PorPeriodo();
    // The three windows (see the header).
    const Value ts3Ini = InicioTimestamp(s, true), ts3Fin = FimTimestamp(s, true);
    // Day limits for the DATE columns. Queries that use them ignore the typed hours: a range from
    // 08:00 to 12:00 on day 10 still takes the whole of day 10 there.
    const Value dIni = s.dataIni, dFin = FimData(s);
    const Value emp = s.empresa, cai = s.caixa, usu = s.usuario, id = s.idCaixa;

    // Register-period values.
    if (periodo) {
        // Only a period has an opening and a closing value; a date range leaves both at their
        // defaults. The opening amount is kept for display and is not added to c.total, because
        // GravaAberturaCaixa also stores it as a deposit and c.suprimento already counts that row.
        const ResultSetPtr p = l.Abre(QStringLiteral("SELECT VR_SUPRIMENTO, VR_FUNDO_CAIXA FROM ABRE_FECHA_CAIXA WHERE "
                                                     "CODIGO = :CODIGO"),
                                      {{"CODIGO", id}});
        if (!p->rows.empty()) {
            c.abertura = Dinheiro(*p, 0, "VR_SUPRIMENTO");
            c.fechamento = Dinheiro(*p, 0, "VR_FUNDO_CAIXA");
        }
    }

    // Sales by payment form: the typed timestamps in both modes.
    const QString sqlFormas = QStringLiteral(
        "SELECT SUM(I.VALOR) TOTAL, I.COD_FORMA, F.DESCRICAO, F.TIPO FROM VENDAS_FORMAS_PAGAMENTO I "
        "INNER JOIN VENDAS V ON (I.COD_VENDA = V.COD_VEN) INNER JOIN FORMAS_PAGAMENTO F ON (I.COD_FORMA = F.CODIGO) "
        "WHERE V.DATA_HORA_VEN BETWEEN :DATAINI AND :DATAFIN AND V.CANCELADA_VEN = 0 AND V.COD_CAI = :CODCAI "
        "AND V.COD_EMP = :CODEMP AND V.COD_USU = :CODUSU");
    // An initializer_list only points at its values, and their lifetime is that of this local
    // variable. Passing it on to Abre and Soma is fine; keeping a copy in a member or returning
    // one would leave it pointing at nothing.
    const Parametros pFormas = {{"DATAINI", ts3Ini}, {"DATAFIN", ts3Fin}, {"CODCAI", cai}, {"CODEMP", emp},
                                {"CODUSU", usu}};
    // Every change form is subtracted, not only the first one.
    const ResultSetPtr troco = l.Abre(sqlFormas + QStringLiteral(" AND F.TIPO = 'TR' GROUP BY I.COD_FORMA, "
                                                                  "F.DESCRICAO, F.TIPO"),
                                      pFormas);
    Currency tr;
    for (size_t i = 0; i < troco->rows.size(); ++i)
        tr += Dinheiro(*troco, i, "TOTAL");
    // Same text and limits as the change query but for the form type, so each payment row of the
    // range falls into one of the two results and is not counted twice.
    c.totalFormas = l.Abre(sqlFormas + QStringLiteral(" AND F.TIPO <> 'TR' GROUP BY I.COD_FORMA, F.DESCRICAO, F.TIPO "
                                                      "ORDER BY F.DESCRICAO"),
                           pFormas);
    Currency soma;
    for (size_t i = 0; i < c.totalFormas->rows.size(); ++i) {
        const Currency v = Dinheiro(*c.totalFormas, i, "TOTAL");
        soma += v;
        // Several forms can share a type, such as two card brands under "CA"; the list keeps them
        // apart while the map adds them up. The type is trimmed so that padding does not create a
        // second key.
        c.vendas[Texto(*c.totalFormas, i, "TIPO").trimmed()] += v;
    }
    // Change is handed out in cash, so it comes off the "DN" total. A sale of 80,00 paid with
    // 100,00 in cash and 20,00 change gives DN 100,00 - 20,00 = 80,00, TR 20,00 and total sales
    // 100,00 - 20,00 = 80,00. If nothing was paid in cash, DN goes below zero by the change given.
    c.vendas[QStringLiteral("DN")] -= tr;
    c.vendas[QStringLiteral("TR")] = tr;
    c.totalVendas = soma - tr;

    // Discounts of the sales and of their items.
    const Parametros pPeriodoDatas = {{"IDCAIXA", id}, {"DATAINI", dIni}, {"DATAFIN", dFin}, {"CODCAI", cai},
                                      {"CODEMP", emp}, {"CODUSU", usu}};
    // A period selects by its id, whatever day the sale carries; otherwise DATA_VEN takes whole
    // days. Discounts are reported beside the total and are not subtracted from it.
    c.descontosVendas = l.Soma(
        QStringLiteral("SELECT SUM(DESCONTO_VEN) TOTAL_DESCONTO FROM VENDAS WHERE CANCELADA_VEN = 0 AND ") +
            (periodo ? QStringLiteral("COD_ID_CAIXA = :IDCAIXA") : QStringLiteral("DATA_VEN BETWEEN :DATAINI AND :DATAFIN")) +
            QStringLiteral(" AND COD_CAI = :CODCAI AND COD_EMP = :CODEMP AND COD_USU = :CODUSU"),
        pPeriodoDatas);
    c.descontosItens = l.Soma(
        QStringLiteral("SELECT SUM(I.DESCONTO) TOTAL_DESCONTO FROM ITENS_VENDA I INNER JOIN VENDAS V ON (I.COD_VEN = "
                       "V.COD_VEN) WHERE V.CANCELADA_VEN = 0 AND ") +
            (periodo ? QStringLiteral("V.COD_ID_CAIXA = :IDCAIXA")
                     : QStringLiteral("V.DATA_VEN BETWEEN :DATAINI AND :DATAFIN")) +
            QStringLiteral(" AND V.COD_CAI = :CODCAI AND V.COD_EMP = :CODEMP AND V.COD_USU = :CODUSU"),
        pPeriodoDatas);

    // Receipts of instalments: the total and the list read the same rows
    // (received at this register, for this company).
    const QString filtroRec =
        QStringLiteral(" R.DESATIVADO = 'N' AND ((R.BOLETO_BAIXADO IS NULL) OR (R.BOLETO_BAIXADO = 'M') OR "
                       "(R.BOLETO_BAIXADO = 'N')) AND R.COD_USU_BAIXA = :CODUSU AND R.COD_CAIXA_RECEBIDO = :CODCAI "
                       "AND R.COD_EMP_RECEBIDO = :CODEMP AND ") +
        (periodo ? QStringLiteral("R.COD_ID_CAIXA = :IDCAIXA") : QStringLiteral("R.DTPAGTO_CTR BETWEEN :DATAINI AND :DATAFIN"));
    // LEFT JOINs keep a receipt whose customer or payment form is not found; dropping it would
    // lower the total summed from these rows. Such a receipt without a form lands under the blank
    // type. VLRRESTANTE is what stayed unpaid: 100,00 due and 60,00 paid leave 40,00.
    c.recebimentosLista = l.Abre(
        QStringLiteral("SELECT R.*, C.NOME_CLI, (R.VALOR_CTR - R.VLRPAGO_CTR) AS VLRRESTANTE, F.DESCRICAO AS "
                       "FORMA_PAGAMENTO, F.TIPO AS TIPOPAGAMENTO FROM CONTAS_RECEBER R LEFT JOIN CLIENTE C ON (R.COD_CLI "
                       "= C.COD_CLI) LEFT JOIN FORMAS_PAGAMENTO F ON (R.CODIGO_FORMA_PAGAMENTO = F.CODIGO) WHERE") +
            filtroRec + QStringLiteral(" ORDER BY R.DTPAGTO_CTR, R.COD_CTR, R.SEQUENCIA_CTR"),
        pPeriodoDatas);
    for (size_t i = 0; i < c.recebimentosLista->rows.size(); ++i) {
        const Currency v = Dinheiro(*c.recebimentosLista, i, "VLRPAGO_CTR");
        c.recebimento += v;
        c.recebimentos[Texto(*c.recebimentosLista, i, "TIPOPAGAMENTO").trimmed()] += v;
    }

    // Paid payables count only where the company says so.
    if (Parametro(QStringLiteral("PAG_ENTRA_CAIXA"), s.empresa) == QLatin1String("S")) {
        // Appended to both the total and the list of payables, so the two share one window.
        const QString janelaPag = periodo ? QStringLiteral(" AND CP.COD_ID_CAIXA = :IDCAIXA")
                                          : QStringLiteral(" AND CP.DTPAGTO_CTP BETWEEN :DATAINI AND :DATAFIN");
        // Limited to account 1 or no account, the payments that lower c.total below.
        c.pagamento = l.Soma(QStringLiteral("SELECT SUM(CP.VALOR_PAGO_CTP) AS VALORPAGO FROM CONTAS_PAGAR CP WHERE "
                                            "CP.COD_EMP = :CODEMP AND CP.COD_CAI = :CODCAI AND (CP.COD_CONTA = 1 OR "
                                            "CP.COD_CONTA IS NULL) AND CP.COD_USU_BAIXA = :CODUSU") +
                                 janelaPag,
                             pPeriodoDatas);
        // The list has no account condition, so it also shows payments made from other accounts,
        // and c.pagamentos, built from it, can add up to more than c.pagamento.
        c.pagamentosLista = l.Abre(
            QStringLiteral("SELECT CP.*, (CP.VALOR_CTP - CP.VALOR_PAGO_CTP) VLRRESTANTE, F.RAZAO_FOR, FP.DESCRICAO "
                           "FORMAPAGAMENTO, FP.TIPO TIPOPAGAMENTO FROM CONTAS_PAGAR CP LEFT JOIN FORNECEDOR F ON F.COD_FOR "
                           "= CP.COD_FOR LEFT JOIN FORMAS_PAGAMENTO FP ON (CP.CODIGO_FORMA_PAGAMENTO = FP.CODIGO) WHERE "
                           "CP.COD_USU_BAIXA = :CODUSU AND CP.COD_CAI = :CODCAI AND CP.COD_EMP = :CODEMP") +
                janelaPag + QStringLiteral(" ORDER BY CP.COD_CPT"),
            pPeriodoDatas);
        for (size_t i = 0; i < c.pagamentosLista->rows.size(); ++i) {
            const QString tipo = Texto(*c.pagamentosLista, i, "TIPOPAGAMENTO").trimmed();
            // Rows of the change type stay in the list but are left out of the totals by type.
            if (tipo != QLatin1String("TR"))
                c.pagamentos[tipo] += Dinheiro(*c.pagamentosLista, i, "VALOR_PAGO_CTP");
        }
    } else {
        // A condition that is never true gives an empty list that still has its columns, so the
        // caller gets a usable result set in both branches, and c.pagamento keeps its default.
        c.pagamentosLista = l.Abre(QStringLiteral("SELECT CP.* FROM CONTAS_PAGAR CP WHERE 1 = 2"), {});
    }

    // Withdrawals, deposits and their list: the period, or the typed
    // timestamps (an hour that is not one stops the load).
    const Value ts2Ini = periodo ? Value() : Value(InicioTimestamp(s, false));
    // In period mode the values stay empty and the typed hours are not converted, so an unusable
    // hour cannot stop a load that does not need it. The SQL then has no DATAINI or DATAFIN, and
    // Abre skips both.
    const Value ts2Fin = periodo ? Value() : Value(FimTimestamp(s, false));
    const QString janelaMov = periodo ? QStringLiteral(" WHERE S.COD_ID_CAIXA = :IDCAIXA")
                                      : QStringLiteral(" WHERE S.DATA_HORA BETWEEN :DATAINI AND :DATAFIN");
    const Parametros pMov = {{"IDCAIXA", id}, {"DATAINI", ts2Ini}, {"DATAFIN", ts2Fin},
                             {"CODCAI", cai}, {"CODEMP", emp},     {"CODUSU", usu}};
    const QString filtroMov =
        QStringLiteral(" AND S.COD_CAI = :CODCAI AND S.COD_USU = :CODUSU AND S.COD_EMP = :CODEMP");
    // The joins to USUARIO here, in the deposit sum and in the list below are all INNER, so an
    // entry whose user no longer exists drops out of all three alike. Changing one of them would
    // make the sums and the list disagree.
    c.sangria = l.Soma(QStringLiteral("SELECT SUM(S.VALOR) FROM SANGRIAS_ECF S INNER JOIN USUARIO U ON (S.COD_USU = "
                                      "U.COD_USU)") +
                           janelaMov + filtroMov,
                       pMov);
    c.suprimento = l.Soma(QStringLiteral("SELECT SUM(S.VALOR) FROM SUPRIMENTOS_ECF S INNER JOIN USUARIO U ON (S.COD_USU "
                                         "= U.COD_USU)") +
                              janelaMov + filtroMov,
                          pMov);
    const QString camposMov = QStringLiteral(" S.MOTIVO, S.COD_CONTA, C.NOME_CONTA, S.DATA_HORA, S.COD_CAI, S.COD_USU ");
    // Deposits count as 'C' with their value and withdrawals as 'D' with it negated, so the VALOR
    // column adds up to deposits less withdrawals. A UNION sorts by column position: 7 is
    // DATA_HORA, 3 is TIPO and 1 is CODIGO, which puts a deposit before a withdrawal of the same
    // moment. A column added in front of these shifts the numbers.
    c.movimento = l.Abre(
        QStringLiteral("SELECT S.CODIGO, S.VALOR, 'C' AS TIPO,") + camposMov +
            QStringLiteral("FROM SUPRIMENTOS_ECF S INNER JOIN USUARIO U ON (S.COD_USU = U.COD_USU) LEFT JOIN "
                           "CONTAS_CORRENTE C ON S.COD_CONTA = C.COD_CONTA") +
            janelaMov + filtroMov + QStringLiteral(" UNION ALL SELECT S.CODIGO, (S.VALOR * (-1)), 'D' AS TIPO,") +
            camposMov +
            QStringLiteral("FROM SANGRIAS_ECF S INNER JOIN USUARIO U ON (S.COD_USU = U.COD_USU) LEFT JOIN "
                           "CONTAS_CORRENTE C ON S.COD_CONTA = C.COD_CONTA") +
            janelaMov + filtroMov + QStringLiteral(" ORDER BY 7, 3, 1"),
        pMov);

    // Cancelled sales and items.
    c.vendasCanceladas = l.Soma(
        QStringLiteral("SELECT SUM(TOTAL_VEN) TOTAL FROM VENDAS WHERE CANCELADA_VEN = 1 AND ") +
            (periodo ? QStringLiteral("COD_ID_CAIXA = :IDCAIXA") : QStringLiteral("DATA_VEN BETWEEN :DATAINI AND :DATAFIN")) +
            QStringLiteral(" AND COD_CAI = :CODCAI AND COD_EMP = :CODEMP AND COD_USU = :CODUSU"),
        pPeriodoDatas);
    // Items of cancelled sales are counted with their sales, in both modes.
    c.itensCancelados = l.Soma(
        QStringLiteral("SELECT SUM((I.QUANT * I.VALOR) - I.DESCONTO) TOTAL FROM ITENS_VENDA I INNER JOIN VENDAS V ON "
                       "(I.COD_VEN = V.COD_VEN) WHERE V.CANCELADA_VEN = 0 AND I.CANCELADO = 1 AND ") +
            (periodo ? QStringLiteral("V.COD_ID_CAIXA = :IDCAIXA")
                     : QStringLiteral("V.DATA_VEN BETWEEN :DATAINI AND :DATAFIN")) +
            QStringLiteral(" AND V.COD_CAI = :CODCAI AND V.COD_USU = :CODUSU AND I.COD_EMP = :CODEMP"),
        pPeriodoDatas);

    // With sales of 500,00, receipts of 200,00, deposits of 100,00, withdrawals of 50,00 and
    // payables of 30,00 the result is 720,00. All payment types are in it, not just cash.
    // Discounts, cancellations, cheques, customer credit and returns are reported separately and
    // do not enter.
    c.total = c.totalVendas + c.recebimento + c.suprimento - c.sangria - c.pagamento;

    // The sales list: one row per payment of a sale.
    c.vendasLista = l.Abre(
        QStringLiteral(
            "SELECT I.VALOR, V.COD_VEN, V.DATA_VEN, V.DATA_HORA_VEN, V.COD_CAI, V.COD_EMP, V.TOTAL_VEN, V.DESCONTO_VEN, "
            "CAST(V.DATA_HORA_VEN AS TIME) HORA, V.R04_CCF, V.CUPOM_FISCAL_VEN, V.NUMERO_NOTA_FISCAL, C.NOME_CLI, "
            "U.NOME_USU, VEND.NOME_VEND, ES.NOME_ES, F.DESCRICAO PAGAMENTO, V.COD_DAV COD_ORC, V.R04_NOME_CLIENTE "
            "NOME_CLI_DAV, V.COD_OS, CASE WHEN I.VALOR < V.TOTAL_VEN THEN I.VALOR ELSE V.TOTAL_VEN END VALORTOTAL, "
            "CASE WHEN TRIM(COALESCE(V.R04_NOME_CLIENTE, '')) <> '' THEN V.R04_NOME_CLIENTE ELSE C.NOME_CLI END "
            "CLIENTE FROM VENDAS_FORMAS_PAGAMENTO I INNER JOIN VENDAS V ON (I.COD_VENDA = V.COD_VEN) INNER JOIN "
            "FORMAS_PAGAMENTO F ON (I.COD_FORMA = F.CODIGO) LEFT JOIN CLIENTE C ON (V.COD_CLI = C.COD_CLI) LEFT JOIN "
            "USUARIO U ON (V.COD_USU = U.COD_USU) LEFT JOIN VENDEDOR VEND ON (V.COD_VEND = VEND.COD_VEND) LEFT JOIN "
            "TIPO_ES ES ON (V.COD_ES = ES.COD_ES) WHERE F.TIPO <> 'TR' AND V.DATA_HORA_VEN BETWEEN :DATAINI AND "
            ":DATAFIN AND V.CANCELADA_VEN = 0 AND V.COD_CAI = :CODCAI AND V.COD_USU = :CODUSU AND V.COD_EMP = :CODEMP "
            "ORDER BY V.DATA_VEN, V.COD_VEN, F.DESCRICAO"),
        pFormas);
    // Counts rows, and the list has one per payment, so a zero sale with two payments adds two. A
    // sale without any payment row is not in the list and is not counted.
    for (size_t i = 0; i < c.vendasLista->rows.size(); ++i)
        if (Dinheiro(*c.vendasLista, i, "TOTAL_VEN").isZero())
            ++c.vendasZeradas;

    // Bound to the period id even when the selection goes by dates; a code that matches no closing
    // gives an empty list.
    c.formasFechamento = l.Abre(QStringLiteral("SELECT AFC.CODIGO, FP.DESCRICAO, AFC.VALOR FROM "
                                               "ABRE_FECHA_CAIXA_FECHA_FORMAS AFC INNER JOIN FORMAS_PAGAMENTO FP ON "
                                               "AFC.COD_FORMA = FP.CODIGO WHERE AFC.CODIGO = :CODIGO AND AFC.VALOR > 0 "
                                               "ORDER BY FP.DESCRICAO"),
                                {{"CODIGO", id}});

    // Cheques issued in the range.
    c.chequesLista = l.Abre(
        QStringLiteral("SELECT CHE.COD_CHE, CLI.NOME_CLI, CHE.EMITENTE_CHE, BAN.NOME_BAN, CHE.AGENCIA_CHE, CHE.CONTA_CHE, "
                       "CHE.NUMERO_CHE, CHE.EMISSAO_CHE, CHE.VENCTO_CHE, CHE.VALOR_CHE, CHE.OBS_CHE, CHE.COD_VENDA, "
                       "CHE.COD_CAIXA, U.NOME_USU FROM CHEQUE CHE LEFT JOIN CLIENTE CLI ON (CHE.COD_CLI = CLI.COD_CLI) "
                       "LEFT JOIN BANCO BAN ON (CHE.COD_BANCO = BAN.COD_BAN) LEFT JOIN USUARIO U ON (CHE.COD_USUARIO = "
                       "U.COD_USU) WHERE CHE.EMISSAO_CHE BETWEEN :DATAINI AND :DATAFIN AND (0 = :CODCAI OR "
                       "CHE.COD_CAIXA = :CODCAI) AND (0 = :CODEMP OR CHE.COD_EMP = :CODEMP) ORDER BY CHE.COD_CHE"),
        {{"DATAINI", dIni}, {"DATAFIN", Value(FimData(s))}, {"CODCAI", cai}, {"CODEMP", emp}});
    // The cheque query treats company or register 0 as "all of them" and has no operator
    // condition, so this sum can cover cheques of other operators.
    for (size_t i = 0; i < c.chequesLista->rows.size(); ++i)
        c.cheques += Dinheiro(*c.chequesLista, i, "VALOR_CHE");

    // Customer credit and debit.
    c.credDebLista = l.Abre(
        QStringLiteral("SELECT CL.*, C.NOME_CLI, F.DESCRICAO AS FORMAPAGAMENTO, F.TIPO AS TIPOPAGAMENTO FROM "
                       "CLIENTE_CRED_LOG CL INNER JOIN CLIENTE C ON C.COD_CLI = CL.COD_CLI LEFT JOIN FORMAS_PAGAMENTO F "
                       "ON F.CODIGO = CL.COD_FORMA WHERE CL.DATA_HORA BETWEEN :DATAINI AND :DATAFIN AND (0 = :CODEMP OR "
                       "CL.COD_EMP = :CODEMP) AND (0 = :CODCAI OR CL.COD_CAIXA = :CODCAI) AND (0 = :CODUSU OR CL.COD_USU "
                       "= :CODUSU) ORDER BY CL.CODIGO"),
        {{"DATAINI", ts3Ini}, {"DATAFIN", ts3Fin}, {"CODEMP", emp}, {"CODCAI", cai}, {"CODUSU", usu}});
    // 'C' adds and any other type subtracts: a credit of 50,00 and a debit of 20,00 with the same
    // form type leave 30,00 under it. As with receipts, an entry without a payment form goes under
    // the blank type.
    for (size_t i = 0; i < c.credDebLista->rows.size(); ++i) {
        const Currency v = Dinheiro(*c.credDebLista, i, "VALOR");
        c.credDeb[Texto(*c.credDebLista, i, "TIPOPAGAMENTO").trimmed()] +=
            Texto(*c.credDebLista, i, "TIPO").trimmed() == QLatin1String("C") ? v : -v;
    }

    c.vendasCanceladasLista = l.Abre(
        QStringLiteral("SELECT V.COD_VEN, V.DATA_VEN, V.COD_CAI, V.COD_EMP, V.CUPOM_FISCAL_VEN, V.TOTAL_VEN, "
                       "V.DESCONTO_VEN, CAST(V.DATA_HORA_VEN AS TIME) HORA, C.NOME_CLI, U.NOME_USU, VEND.NOME_VEND, "
                       "ES.NOME_ES FROM VENDAS V LEFT JOIN CLIENTE C ON (V.COD_CLI = C.COD_CLI) LEFT JOIN USUARIO U ON "
                       "(V.COD_USU = U.COD_USU) LEFT JOIN VENDEDOR VEND ON (V.COD_VEND = VEND.COD_VEND) LEFT JOIN "
                       "TIPO_ES ES ON (V.COD_ES = ES.COD_ES) WHERE V.CANCELADA_VEN = 1 AND ") +
            (periodo ? QStringLiteral("V.COD_ID_CAIXA = :IDCAIXA") : QStringLiteral("V.DATA_VEN BETWEEN :DATAINI AND :DATAFIN")) +
            QStringLiteral(" AND V.COD_CAI = :CODCAI AND V.COD_USU = :CODUSU AND V.COD_EMP = :CODEMP ORDER BY V.DATA_VEN, "
                           "V.COD_VEN"),
        pPeriodoDatas);

    // Goes by user and day only; neither the register nor the selected company narrows it, because
    // a transfer involves two companies.
    c.transferencias = l.Abre(QStringLiteral("SELECT T.*, SAI.FANTASIA_EMP SAI_EMP, ENT.FANTASIA_EMP ENT_EMP FROM "
                                             "TRANSFERENCIA_LOCAL_ESTOQUE T INNER JOIN EMPRESA SAI ON (T.COD_EMP = "
                                             "SAI.COD_EMP) INNER JOIN EMPRESA ENT ON (T.COD_EMP_ENTRADA = ENT.COD_EMP) "
                                             "WHERE T.COD_USU = :CODUSU AND T.DATA BETWEEN :DATAINI AND :DATAFIN ORDER "
                                             "BY T.CODIGO"),
                              {{"CODUSU", usu}, {"DATAINI", dIni}, {"DATAFIN", dFin}});

    // The movement code that marks a sale return comes from the station's own company, not from
    // the selected one. A blank or non-numeric parameter becomes 0, and the query then looks for
    // movements with code 0.
    const int esDevolucao =
        StrToIntDef(Parametro(QStringLiteral("COD_ES_DEV_VENDA"), iCodEmpresa), 0);
    c.devolucoesLista = l.Abre(
        QStringLiteral("SELECT OE.*, F.RAZAO_FOR, T.NOME_ES, C.NOME_CLI, U.NOME_USU, CASE OE.TIPO_DEV_MOV WHEN '1' THEN "
                       "'CREDITO' WHEN '2' THEN 'SANGRIA' ELSE 'SEM_INF' END TIPO_DEV, CASE WHEN OE.COD_FOR > 0 THEN "
                       "'For.: ' || OE.COD_FOR || ' ' || COALESCE(F.RAZAO_FOR, '') ELSE 'Cli.: ' || COALESCE(OE.COD_CLI, "
                       "0) || ' ' || COALESCE(C.NOME_CLI, '') END NOME FROM OUTRAS_ENTRADAS OE LEFT JOIN FORNECEDOR F ON "
                       "(OE.COD_FOR = F.COD_FOR) LEFT JOIN CLIENTE C ON (OE.COD_CLI = C.COD_CLI) LEFT JOIN USUARIO U ON "
                       "(OE.COD_USU = U.COD_USU) INNER JOIN TIPO_ES T ON (OE.COD_ES = T.COD_ES) WHERE OE.COD_ES = :CODES "
                       "AND OE.COD_USU = :CODUSU AND OE.DATA_OUTRA BETWEEN :DATAINI AND :DATAFIN AND OE.CANCELADA = 0 "
                       "ORDER BY OE.DATA_OUTRA, OE.COD_OUTRA"),
        {{"CODES", esDevolucao}, {"CODUSU", usu}, {"DATAINI", dIni}, {"DATAFIN", dFin}});
    for (size_t i = 0; i < c.devolucoesLista->rows.size(); ++i)
        c.devolucoes += Dinheiro(*c.devolucoesLista, i, "TOTAL_OUTRA");

    // Without a last day the balances are taken at the first day, not at today as FimData would
    // have it. LancamentosConta ends its range by the same rule, so balance and entries refer to
    // the same day.
    c.saldoContas = l.Abre(QStringLiteral("SELECT * FROM SP_SALDO_CC_DATAFIN(:DATAFIN) WHERE CONFERENCIA_CAIXA = 'S' "
                                          "ORDER BY CODIGO_CONTA"),
                           {{"DATAFIN", s.dataFin.isValid() ? Value(s.dataFin) : dIni}});
    // Every list has been read by now; nothing after this may use l.
    l.Fim();
    return c;
}

// Cancelled items are left out, and the rest keep the order of the sale. CALC_TOTAL takes the
// discount off the whole row: 3 x 10,00 less 2,00 gives 28,00.
ResultSetPtr ConferenciaCaixa::ItensVenda(int codVenda) const
{
    return Le(
        QStringLiteral("SELECT I.*, P.NOME_PRO, P.CODIGO_BARRA_PRO, P.COD_NCM, P.CEST, P.ICMS_CF_EST, P.CODIGO_TIPO, "
                       "P.PRECO_CUSTO VALOR_CUSTO_PRO, GI.CST, GI.ALIQUOTA_GRP, (I.QUANT * I.VALOR) - I.DESCONTO "
                       "CALC_TOTAL FROM ITENS_VENDA I INNER JOIN PRODUTO P ON (I.COD_PRO = P.COD_PRO) LEFT JOIN "
                       "GRUPO_ICMS GI ON I.COD_GRP_ICMS = GI.COD_GRP WHERE I.COD_VEN = :CODVEN AND I.CANCELADO = 0 "
                       "ORDER BY I.ORDEM"),
        {{"CODVEN", codVenda}});
}

// Selects by days even when the selection names a period, whereas c.itensCancelados then goes by
// the period id. For a period that runs past midnight, the days in the selection decide which
// items appear here. Items of cancelled sales stay out in both.
ResultSetPtr ConferenciaCaixa::ItensCancelados(const SelecaoConferencia &s) const
{
    return Le(
        QStringLiteral("SELECT I.*, P.NOME_PRO, V.COD_CAI, V.DATA_HORA_VEN, V.DATA_VEN, U.NOME_USU, (I.QUANT * I.VALOR) "
                       "- I.DESCONTO TOTAL FROM ITENS_VENDA I INNER JOIN VENDAS V ON (I.COD_VEN = V.COD_VEN) INNER JOIN "
                       "PRODUTO P ON (I.COD_PRO = P.COD_PRO) LEFT JOIN USUARIO U ON (V.COD_USU = U.COD_USU) WHERE "
                       "V.DATA_VEN BETWEEN :DATAINI AND :DATAFIN AND V.CANCELADA_VEN = 0 AND I.CANCELADO = 1 AND "
                       "V.COD_CAI = :CODCAI AND V.COD_USU = :CODUSU AND I.COD_EMP = :CODEMP ORDER BY V.DATA_VEN, I.COD_VEN"),
        {{"DATAINI", s.dataIni}, {"DATAFIN", FimData(s)}, {"CODCAI", s.caixa}, {"CODUSU", s.usuario},
         {"CODEMP", s.empresa}});
}

// Without a last day only the first day is listed. Entries are placed by due date, not by issue
// date, as in SaldoInicialConta, so the two can be joined into a running balance.
ResultSetPtr ConferenciaCaixa::LancamentosConta(int conta, const SelecaoConferencia &s) const
{
    return Le(
        QStringLiteral("SELECT L.CONCILIADO_LAN, L.COD_LAN, L.DATAEMI_LAN, L.DATAVENC_LAN, L.DC_LAN, L.DOCUMENTO_LAN, "
                       "L.HISTORICO_LAN, L.NUM_CHEQUE_LAN, T.NOME_DOC, L.VALOR_LAN, CLI.NOME_FANTASIA CLIENTE, "
                       "FORN.FANTASIA FORNECEDOR, CASE WHEN L.DC_LAN = 0 THEN 'D' ELSE 'C' END DC FROM "
                       "LANCAMENTOS_CONTAS_CORRENTE L LEFT JOIN TIPO_DOCUMENTO T ON (L.COD_DOC = T.COD_DOC) LEFT JOIN "
                       "CLIENTE CLI ON L.COD_CLI = CLI.COD_CLI LEFT JOIN FORNECEDOR FORN ON L.COD_FOR = FORN.COD_FOR "
                       "WHERE L.DATAVENC_LAN BETWEEN :DATAINI AND :DATAFIN AND (L.COD_CONTA = :CODCONTA) ORDER BY "
                       "L.DATAVENC_LAN, L.COD_LAN"),
        {{"DATAINI", s.dataIni}, {"DATAFIN", s.dataFin.isValid() ? s.dataFin : s.dataIni}, {"CODCONTA", conta}});
}

ResultSetPtr ConferenciaCaixa::ChequesCredito(int codCredito) const
{
    return Le(
        QStringLiteral("SELECT CHE.COD_CHE, CHE.AGENCIA_CHE, CHE.CONTA_CHE, CHE.NUMERO_CHE, CHE.EMISSAO_CHE, "
                       "CHE.VENCTO_CHE, CHE.VALOR_CHE, CHE.OBS_CHE, CHE.COD_VENDA, CHE.COD_CAIXA, CLI.NOME_CLI, "
                       "BAN.NOME_BAN, CHE.EMITENTE_CHE, U.NOME_USU FROM CHEQUE CHE LEFT JOIN CLIENTE CLI ON (CHE.COD_CLI "
                       "= CLI.COD_CLI) LEFT JOIN BANCO BAN ON (CHE.COD_BANCO = BAN.COD_BAN) LEFT JOIN USUARIO U ON "
                       "(CHE.COD_USUARIO = U.COD_USU) WHERE CHE.COD_CREDITO = :CODCRED ORDER BY CHE.COD_CHE"),
        {{"CODCRED", codCredito}});
}

// The limit is strictly before the first day, while LancamentosConta starts on it, so no entry is
// counted twice. For a range from day 10, credits of 300,00 and debits of 120,00 due up to day 9
// give 180,00. An account without earlier entries has nothing to sum.
Currency ConferenciaCaixa::SaldoInicialConta(int conta, const SelecaoConferencia &s) const
{
    // Credits less debits due before the first day: the balance the
    // entries of the range start from.
    Leitura l;
    const Currency saldo = l.Soma(QStringLiteral("SELECT SUM(CASE WHEN DC_LAN = 1 THEN VALOR_LAN ELSE -VALOR_LAN END) "
                                                 "FROM LANCAMENTOS_CONTAS_CORRENTE WHERE DATAVENC_LAN < :DATAINI AND "
                                                 "COD_CONTA = :CODCONTA"),
                                  {{"DATAINI", s.dataIni}, {"CODCONTA", conta}});
    l.Fim();
    return saldo;
}

namespace {

// Entries of a list read as code and name.
QList<ItemLista> Itens(const ResultSetPtr &rs)
{
    QList<ItemLista> itens;
    for (size_t i = 0; i < rs->rows.size(); ++i) {
        const int codigo = rs->rows[i][0].asInteger();
        itens.append({codigo, ItemSelecao(codigo, rs->rows[i][1].asString())});
    }
    return itens;
}

} // namespace

// Companies marked as stock only are left out; COALESCE makes one with no mark count as a normal
// company.
QList<ItemLista> BuscaEmpresasUsuario(int usuario)
{
    return Itens(Le(QStringLiteral("SELECT E.COD_EMP, E.FANTASIA_EMP FROM EMPRESA_USUARIO U INNER JOIN EMPRESA E ON "
                                   "(U.COD_EMP = E.COD_EMP) WHERE U.COD_USU = :CODUSU AND COALESCE(E.SO_ESTOQUE, 'N') = 'N' "
                                   "ORDER BY U.COD_EMP"),
                    {{"CODUSU", usuario}}));
}

CaixasOperadores BuscaCaixasOperadores(int empresa)
{
    CaixasOperadores r;
    // The restriction is read from company 1 whatever company is asked for, so one setting rules
    // them all. A super user is exempt, and the parameter is then not read at all.
    r.restrito = !bSuperUsuario && Parametro(QStringLiteral("CONS_CAIXA_USUARIO_ADM"), 1) == QLatin1String("S");
    // When restricted, the list holds at most the station's own register, and stays empty if that
    // code does not exist in the chosen company. CODCAI is passed in both cases; Abre ignores it
    // when the condition is not in the SQL.
    r.caixas = Itens(Le(QStringLiteral("SELECT COD_CAI, DESC_CAI FROM CAIXA WHERE COD_EMP = :CODEMP") +
                            (r.restrito ? QStringLiteral(" AND COD_CAI = :CODCAI") : QString()) +
                            QStringLiteral(" ORDER BY COD_CAI"),
                        {{"CODEMP", empresa}, {"CODCAI", iCodCaixa}}));
    // The condition on E.COD_EMP discards users without a company row, so the LEFT JOIN acts as an
    // inner one here. A restricted user sees at most their own name, and only as an active
    // operator of that company.
    r.operadores = Itens(Le(QStringLiteral("SELECT U.COD_USU, U.NOME_USU FROM USUARIO U LEFT JOIN EMPRESA_USUARIO E ON "
                                           "U.COD_USU = E.COD_USU WHERE U.OPERADOR_CAIXA = 'S' AND U.ATIVO = 'S' AND "
                                           "E.COD_EMP = :CODEMP") +
                                (r.restrito ? QStringLiteral(" AND U.COD_USU = :CODUSU") : QString()) +
                                QStringLiteral(" ORDER BY U.NOME_USU"),
                            {{"CODEMP", empresa}, {"CODUSU", iCodUsuario}}));
    return r;
}

namespace {

// Looks its columns up by name without testing for an absent one, so each query that feeds it has
// to start from kCamposPeriodo; a column removed there must go from here too. The closing fields
// of a period still open come from NULL columns.
PeriodoCaixa LePeriodo(const pdv::db::ResultSet &rs, size_t i)
{
    PeriodoCaixa p;
    p.existe = true;
    p.codigo = rs.rows[i][size_t(rs.indexOf(QStringLiteral("CODIGO")))].asInteger();
    p.dataAbre = rs.rows[i][size_t(rs.indexOf(QStringLiteral("DATA_ABRE")))].asDate();
    p.horaAbre = rs.rows[i][size_t(rs.indexOf(QStringLiteral("HORA_ABRE")))].asTime();
    p.dataFecha = rs.rows[i][size_t(rs.indexOf(QStringLiteral("DATA_FECHA")))].asDate();
    p.horaFecha = rs.rows[i][size_t(rs.indexOf(QStringLiteral("HORA_FECHA")))].asTime();
    p.usuario = rs.rows[i][size_t(rs.indexOf(QStringLiteral("COD_USU")))].asInteger();
    p.suprimento = rs.rows[i][size_t(rs.indexOf(QStringLiteral("VR_SUPRIMENTO")))].asCurrency();
    p.fundo = rs.rows[i][size_t(rs.indexOf(QStringLiteral("VR_FUNDO_CAIXA")))].asCurrency();
    return p;
}

// Ends inside the WHERE clause, so callers continue it with " AND ..." and add their own ORDER BY.
const QString kCamposPeriodo = QStringLiteral(
    "SELECT CODIGO, DATA_ABRE, HORA_ABRE, DATA_FECHA, HORA_FECHA, COD_USU, VR_SUPRIMENTO, VR_FUNDO_CAIXA FROM "
    "ABRE_FECHA_CAIXA WHERE COD_EMP = :COD_EMP AND COD_CAI = :COD_CAI AND COD_USU = :COD_USU");

} // namespace

// Goes by the opening day alone: a period opened on day 10 and closed on day 11 is found under day
// 10, not under day 11. Several openings on one day come in the order of their ids.
QList<PeriodoCaixa> BuscaPeriodosDia(int empresa, int caixa, int usuario, const QDate &data)
{
    QList<PeriodoCaixa> periodos;
    const ResultSetPtr rs = Le(kCamposPeriodo + QStringLiteral(" AND DATA_ABRE = :DATA_ABRE ORDER BY CODIGO"),
                               {{"COD_EMP", empresa}, {"COD_CAI", caixa}, {"COD_USU", usuario}, {"DATA_ABRE", data}});
    for (size_t i = 0; i < rs->rows.size(); ++i)
        periodos.append(LePeriodo(*rs, i));
    return periodos;
}

// Open means no closing date. Should several be open, the highest id, the latest one created,
// wins; with none, the caller gets a default PeriodoCaixa that LePeriodo never marked as existing.
PeriodoCaixa BuscaPeriodoAbertoOperador(int empresa, int caixa, int usuario)
{
    const ResultSetPtr rs = Le(kCamposPeriodo + QStringLiteral(" AND DATA_FECHA IS NULL ORDER BY CODIGO DESC"),
                               {{"COD_EMP", empresa}, {"COD_CAI", caixa}, {"COD_USU", usuario}});
    return rs->rows.empty() ? PeriodoCaixa() : LePeriodo(*rs, 0);
}

// Changes the two hours and leaves the dates alone. Both hours are required, so this does not suit
// a period that has not been closed yet. An unknown id updates no row and raises nothing.
void AlteraHorasPeriodo(int idCaixa, const QTime &abertura, const QTime &fechamento)
{
    // Tested before the transaction exists, so an invalid hour cannot reach the table as an empty
    // value.
    if (!abertura.isValid() || !fechamento.isValid())
        throw std::runtime_error("Hora inválida");
    Transaction tr(&DM->IBDatabase);
    Query q(&DM->IBDatabase, &tr);
    q.setSQL(QStringLiteral("UPDATE ABRE_FECHA_CAIXA SET HORA_ABRE = :HORA_ABRE, HORA_FECHA = :HORA_FECHA WHERE CODIGO = "
                            ":CODIGO"));
    q.paramByName(QStringLiteral("HORA_ABRE")).setTime(abertura);
    q.paramByName(QStringLiteral("HORA_FECHA")).setTime(fechamento);
    q.paramByName(QStringLiteral("CODIGO")).setInteger(idCaixa);
    q.execSQL();
    tr.commit();
}

void ExcluiMovimentoCaixa(bool sangria, int codigo)
{
    Transaction tr(&DM->IBDatabase);
    Query q(&DM->IBDatabase, &tr);
    // A table name cannot be a bound parameter, so it is picked from two fixed texts; the code
    // itself is bound.
    q.setSQL(QStringLiteral("DELETE FROM ") + (sangria ? QStringLiteral("SANGRIAS_ECF") : QStringLiteral("SUPRIMENTOS_ECF")) +
             QStringLiteral(" WHERE CODIGO = :CODIGO"));
    q.paramByName(QStringLiteral("CODIGO")).setInteger(codigo);
    q.execSQL();
    tr.commit();
}

} // namespace caixa
