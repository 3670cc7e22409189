/*
 * Closes a register period and words the result for a message and for paper. The lookups read what
 * a closing needs (the period, the payment forms to count, the accounts to transfer to, the NFC-e
 * still without a protocol), each in its own read-only transaction. GravaFechamento writes the
 * closing in one transaction on the data module, repeating it on a lock conflict, and hands back
 * the codes of the withdrawals it booked. BuscaTotaisFechamento sums the movement of a time window
 * and can leave such codes out. TextoFechamento and LinhasImpressaoFechamento then only format the
 * gathered ResumoFechamento and touch no database.
 */
#include "cash_receivables/register/FechamentoCaixa.h"

#include "core/data/UDM.h"
#include "core/routines/Estacao.h"
#include "platform/base/DateUtils.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QRegularExpression>

using pdv::db::Query;
using pdv::db::Transaction;

namespace caixa {

namespace {

// Texts of the two messages.
const QString kQuebra = QStringLiteral("#####");
// The two rulers are shared by the message and the printout: the double one opens a section, the
// single one mostly closes a heading or a block.
const QString kDuplo = QStringLiteral("=============");
const QString kSimples = QStringLiteral("-------------");

// An invalid time gives an empty text, so a line whose hour is missing keeps its label and date
// and simply shows no hour.
QString Hhmm(const QTime &t) { return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : QString(); }

// Receipts of instalments counted by the register: not written off through
// a bank's return file (those are "S"); a write-off by hand is "M".
const QString kFiltroBoleto =
    QStringLiteral("((BOLETO_BAIXADO IS NULL) OR (BOLETO_BAIXADO = 'M') OR (BOLETO_BAIXADO = 'N'))");

} // namespace

// Reads one period by its id. When nothing is found only existe is meaningful, since the other
// fields keep their defaults, so callers must test it first.
PeriodoCaixa BuscaPeriodoCaixa(int idCaixa)
{
    PeriodoCaixa p;
    // A local transaction keeps this read apart from DM->IBTransaction, which the closing writes
    // in: uncommitted work there is not seen here, and the commit below cannot end it.
    Transaction tr(&DM->IBDatabase);
    tr.setReadOnly(true);
    Query q(&DM->IBDatabase, &tr);
    q.setSQL(QStringLiteral("SELECT CODIGO, DATA_ABRE, HORA_ABRE, DATA_FECHA, HORA_FECHA, COD_USU, VR_SUPRIMENTO, "
                            "VR_FUNDO_CAIXA FROM ABRE_FECHA_CAIXA WHERE CODIGO = :CODIGO"));
    q.paramByName(QStringLiteral("CODIGO")).setInteger(idCaixa);
    q.open();
    // An id of 0 or less means no period, even if the table held a row with that code.
    p.existe = !q.isEmpty() && idCaixa > 0;
    if (p.existe) {
        p.codigo = q.fieldByName(QStringLiteral("CODIGO")).asInteger();
        p.dataAbre = q.fieldByName(QStringLiteral("DATA_ABRE")).asDate();
        p.horaAbre = q.fieldByName(QStringLiteral("HORA_ABRE")).asTime();
        p.dataFecha = q.fieldByName(QStringLiteral("DATA_FECHA")).asDate();
        p.horaFecha = q.fieldByName(QStringLiteral("HORA_FECHA")).asTime();
        p.usuario = q.fieldByName(QStringLiteral("COD_USU")).asInteger();
        p.suprimento = q.fieldByName(QStringLiteral("VR_SUPRIMENTO")).asCurrency();
        p.fundo = q.fieldByName(QStringLiteral("VR_FUNDO_CAIXA")).asCurrency();
    }
    tr.commit();
    return p;
}

// Counts the sales of this station's company and register that have an NFC-e number but no
// protocol and were not marked as INUTILIZADA. There is no date, period or operator filter, so
// documents left over from earlier closings count too.
int ContaNFCeNaoAutorizadas()
{
    Transaction tr(&DM->IBDatabase);
    tr.setReadOnly(true);
    Query q(&DM->IBDatabase, &tr);
    // COALESCE makes a null protocol count as empty and a null INUTILIZADA as 'N'. Without it
    // those rows would compare as unknown and drop out of the count.
    q.setSQL(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE COD_EMP = :CODEMP AND COD_CAI = :CODCAI "
                            "AND NFCE_NUM > 0 AND (NFCE_AMBIENTE = 'P' OR NFCE_AMBIENTE = 'H') "
                            "AND COALESCE(NFCE_PROTOCOLO, '') = '' AND COALESCE(INUTILIZADA, 'N') = 'N'"));
    q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
    q.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
    q.open();
    const int n = q.field(0).asInteger();
    tr.commit();
    return n;
}

// Turns the count into a notice for the operator. Zero or less gives an empty text, which means
// there is nothing to warn about; 1 takes the singular sentence and larger counts the plural one.
QString AvisoNFCeNaoAutorizadas(int quantidade)
{
    if (quantidade <= 0)
        return QString();
    const QString nfce = quantidade == 1 ? QStringLiteral("Existe 1 NFC-e deste caixa ainda não autorizada")
                                         : QStringLiteral("Existem %1 NFC-e deste caixa ainda não autorizadas").arg(quantidade);
    return nfce + QStringLiteral(" pela SEFAZ (em contingência ou não enviada).\r"
                                 "Envie pelo Gerenciar NFC-e (Ctrl+G) na tela principal.");
}

// Lists the forms the operator can count at the closing, each starting at a zero amount to be
// filled in. Change ('TR') is left out because it is not something to count, and a form with a
// null TIPO is left out as well, as the comparison is then unknown.
QList<FormaCaixa> BuscaFormasFechamento()
{
    QList<FormaCaixa> formas;
    Transaction tr(&DM->IBDatabase);
    tr.setReadOnly(true);
    Query q(&DM->IBDatabase, &tr);
    q.setSQL(QStringLiteral("SELECT CODIGO, DESCRICAO, TIPO FROM FORMAS_PAGAMENTO WHERE TIPO <> 'TR' ORDER BY CODIGO"));
    q.open();
    for (; !q.eof(); q.next())
        formas.append({q.fieldByName(QStringLiteral("CODIGO")).asInteger(),
                       q.fieldByName(QStringLiteral("DESCRICAO")).asString(),
                       q.fieldByName(QStringLiteral("TIPO")).asString().trimmed(), Currency()});
    tr.commit();
    return formas;
}

// Lists the possible destinations of a transfer. The first entry has code 0, which
// TentaGravarFechamento takes as no transfer, so the list is usable even with no account
// registered.
QList<ContaTransferencia> BuscaContasTransferencia()
{
    QList<ContaTransferencia> contas{{0, QStringLiteral("[000] Sem Transferência")}};
    Transaction tr(&DM->IBDatabase);
    tr.setReadOnly(true);
    Query q(&DM->IBDatabase, &tr);
    q.setSQL(QStringLiteral("SELECT COD_CONTA, NOME_CONTA FROM CONTAS_CORRENTE ORDER BY COD_CONTA"));
    q.open();
    for (; !q.eof(); q.next()) {
        const int codigo = q.fieldByName(QStringLiteral("COD_CONTA")).asInteger();
        // The code is padded with zeros to three digits, so account 7 reads "[007] " and then its
        // name. DigitosConta cuts the digits out by position, so the two must change together.
        contas.append({codigo, QStringLiteral("[%1] ").arg(codigo, 3, 10, QLatin1Char('0')) +
                                   q.fieldByName(QStringLiteral("NOME_CONTA")).asString().trimmed()});
    }
    tr.commit();
    return contas;
}

// Gives the closing hour with its seconds raised to 59: 18:42:07 is stored as 18:42:59. Only
// HORA_FECHA uses it; DATA_HORA_FECHAMENTO and the withdrawals keep the exact moment.
QTime HoraFechamento(const QDateTime &momento)
{
    const QTime t = momento.time();
    return QTime(t.hour(), t.minute(), 59);
}

// Skips the opening bracket and takes three characters: "[007] BANCO" gives "007". It relies on
// the text format made by BuscaContasTransferencia.
QString DigitosConta(const QString &texto) { return texto.mid(1, 3); }

namespace {

// Makes one attempt at the closing: the period's row, the withdrawal for the fund, the counted
// forms, then the transfers. All of it shares one transaction, so a failure at any step leaves the
// period open and nothing booked. The result is built afresh on each call, so codes from a failed
// attempt do not reach the caller.
GravacaoFechamento TentaGravarFechamento(const DadosFechamento &d)
{
    GravacaoFechamento g;
    Transaction &tr = DM->IBTransaction;
    ReiniciaTransacao(tr);
    try {
        Query q(&DM->IBDatabase, &tr);
        // DATA_FECHA IS NULL in the WHERE lets a period be closed once only. This update comes
        // first, so a conflict over the period's row shows up before any withdrawal or transfer is
        // written.
        q.setSQL(QStringLiteral(
            "UPDATE ABRE_FECHA_CAIXA SET DATA_FECHA = :DATAFECHA, HORA_FECHA = :HORAFECHA, VR_DINHEIRO = :DI, "
            "VR_CHEQUE = :CH, VR_CARTAO_DEBITO = :CD, VR_CARTAO_CREDITO = :CC, VR_CARTAO_VALE = :CV, VR_TICKET = :T, "
            "VR_PROMISSORIA = :P, VR_BOLETA = :B, VR_CREDITO_INTERNO = :CI, DATA_HORA_FECHAMENTO = "
            ":DATAHORAFECHAMENTO, VR_FUNDO_CAIXA = :FU, SISTEMA = :SISTEMA WHERE CODIGO = :CODIGO AND DATA_FECHA IS "
            "NULL"));
        q.paramByName(QStringLiteral("DATAFECHA")).setDate(d.momento.date());
        q.paramByName(QStringLiteral("HORAFECHA")).setTime(HoraFechamento(d.momento));
        // The per-kind columns stay 0: the counted amounts go per form below.
        for (const char *c : {"DI", "CH", "CD", "CC", "CV", "T", "P", "B", "CI"})
            q.paramByName(QString::fromLatin1(c)).setCurrency(Currency());
        q.paramByName(QStringLiteral("DATAHORAFECHAMENTO")).setDateTime(d.momento);
        q.paramByName(QStringLiteral("FU")).setCurrency(d.fundo);
        q.paramByName(QStringLiteral("SISTEMA")).setString(QStringLiteral("PDV"));
        q.paramByName(QStringLiteral("CODIGO")).setInteger(d.idCaixa);
        q.execSQL();
        // No row changed means the id is unknown or the period is already closed. This is a plain
        // runtime_error and not a DbError, so GravaFechamento does not repeat the attempt.
        if (q.rowsAffected() != 1)
            throw std::runtime_error(QStringLiteral("O caixa ID_CAIXA [%1] não está aberto").arg(d.idCaixa).toStdString());

        // Books one withdrawal against the period and notes its code in the result. The closing
        // uses it for the fund and again for each transfer, so the codes come back in that order.
        auto sangria = [&](Currency valor, const QString &motivo) {
            Query s(&DM->IBDatabase, &tr);
            // The code is drawn before the insert because the result has to report it. Generators
            // stand outside transaction control, so an attempt that is rolled back leaves a gap in
            // the numbering and its codes are not handed out again.
            s.setSQL(QStringLiteral("SELECT GEN_ID(GNT_COD_SANGRIAS_ECF, 1) AS CODIGO FROM RDB$DATABASE"));
            s.open();
            const int codigo = s.fieldByName(QStringLiteral("CODIGO")).asInteger();
            s.close();
            s.setSQL(QStringLiteral("INSERT INTO SANGRIAS_ECF (CODIGO, DATA_HORA, COO, COD_CAI, COD_EMP, VALOR, COD_USU, "
                                    "MOTIVO, COD_ID_CAIXA, COMPUTADOR) VALUES (:CODIGO, :DATAHORA, 0, :CODCAI, :CODEMP, "
                                    ":VALOR, :CODUSU, :MOTIVO, :ID_CAIXA, :COMPUTADOR)"));
            s.paramByName(QStringLiteral("CODIGO")).setInteger(codigo);
            s.paramByName(QStringLiteral("DATAHORA")).setDateTime(d.momento);
            s.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
            s.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
            s.paramByName(QStringLiteral("VALOR")).setCurrency(valor);
            s.paramByName(QStringLiteral("CODUSU")).setInteger(iCodUsuario);
            // The reason is cut at 60 characters and the computer name at 100, so a long account
            // name loses its end here.
            s.paramByName(QStringLiteral("MOTIVO")).setString(motivo.left(60));
            s.paramByName(QStringLiteral("ID_CAIXA")).setInteger(d.idCaixa);
            s.paramByName(QStringLiteral("COMPUTADOR")).setString(RetornaNomeComputador().left(100));
            s.execSQL();
            // These withdrawals carry the closing moment, so a totals window that reaches it would
            // include them. Their codes are in the form BuscaTotaisFechamento takes as
            // sangriasExcluidas.
            g.sangrias.append(codigo);
        };
        // The fund is booked even when it is 0.
        sangria(d.fundo, QStringLiteral("Fundo de Caixa"));

        // Counted amounts already stored for this period are removed first, so the inserts below
        // replace them instead of adding a second set.
        q.setSQL(QStringLiteral("DELETE FROM ABRE_FECHA_CAIXA_FECHA_FORMAS WHERE CODIGO = :1"));
        q.paramByName(QStringLiteral("1")).setInteger(d.idCaixa);
        q.execSQL();
        q.setSQL(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA_FECHA_FORMAS (CODIGO, COD_FORMA, VALOR) VALUES (:1, :2, :3)"));
        // Only amounts above zero are stored: a form counted as 0 has no row, the same as one that
        // was not counted. The statement is set once and run again with new parameters for each
        // form.
        for (const FormaCaixa &f : d.contados) {
            if (f.valor <= Currency())
                continue;
            q.paramByName(QStringLiteral("1")).setInteger(d.idCaixa);
            q.paramByName(QStringLiteral("2")).setInteger(f.codigo);
            q.paramByName(QStringLiteral("3")).setCurrency(f.valor);
            q.execSQL();
        }

        // Up to two transfers, numbered 1 and 2 in the texts. The account alone decides whether
        // one is booked; its value is not tested here. Each makes an entry in the account and a
        // withdrawal of the same value from the register.
        for (int k = 0; k < 2; ++k) {
            const Transferencia &t = d.transferencias[size_t(k)];
            if (t.conta <= 0)
                continue;
            const QString n = QString::number(k + 1);
            // The cut at 60 applies to the whole text, so the closing moment at the end is what
            // gets shortened. With register 2 and period 345 the part before it, "TRANSF.[1] DO
            // CAIXA [2] ID_CAIXA = 345 DH_FECHA = ", takes 50 characters and leaves 10 for the
            // moment.
            const QString historico = (QStringLiteral("TRANSF.[") + n + QStringLiteral("] DO CAIXA [") +
                                       QString::number(iCodCaixa) + QStringLiteral("] ID_CAIXA = ") +
                                       QString::number(d.idCaixa) + QStringLiteral(" DH_FECHA = ") +
                                       DateTimeToStr(d.momento))
                                          .left(60);
            // The procedure runs in the closing's transaction, so the account entry and its
            // withdrawal stand or fall together.
            Query sp(&DM->IBDatabase, &tr);
            sp.setSQL(QStringLiteral("SELECT * FROM SP_INSERT_CONTAS_CORRENTE(:CODCONTA, :DATAEMI, :DATAVENC, :NUMCHEQUE, "
                                     ":VALOR, :CONC, :DC, :HIST, :CODDOC, :DOC, :CODEMP)"));
            sp.paramByName(QStringLiteral("CODCONTA")).setInteger(t.conta);
            sp.paramByName(QStringLiteral("DATAEMI")).setDate(d.momento.date());
            sp.paramByName(QStringLiteral("DATAVENC")).setDate(d.momento.date());
            sp.paramByName(QStringLiteral("NUMCHEQUE")).setNull();
            sp.paramByName(QStringLiteral("VALOR")).setCurrency(t.valor);
            sp.paramByName(QStringLiteral("CONC")).setInteger(0);
            sp.paramByName(QStringLiteral("DC")).setInteger(1);
            sp.paramByName(QStringLiteral("HIST")).setString(historico);
            sp.paramByName(QStringLiteral("CODDOC")).setInteger(1);
            sp.paramByName(QStringLiteral("DOC")).setString(d.momento.date().toString(QStringLiteral("yyyyMMdd")));
            sp.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
            sp.execSQL();
            // t.texto carries its own brackets when it comes from the account list, so the reason
            // can read "TRANSF.[1] PARA CONTA [[007] BANCO]".
            sangria(t.valor, QStringLiteral("TRANSF.[") + n + QStringLiteral("] PARA CONTA [") + t.texto +
                                 QLatin1Char(']'));
        }
        tr.commit();
    } catch (...) {
        // The exception is passed on unchanged after the rollback, because GravaFechamento needs
        // its type and kind to choose between repeating and giving up.
        tr.rollbackQuietly();
        throw;
    }
    return g;
}

} // namespace

// Records the closing and then clears the program's current period. Each repeat runs the whole of
// TentaGravarFechamento again, which is possible because a failed attempt has been rolled back.
GravacaoFechamento GravaFechamento(const DadosFechamento &d)
{
    GravacaoFechamento g;
    // A sale being recorded holds the period's row: the closing waits for it
    // and, once that sale is in, closes the period with it.
    for (int tentativa = 1;; ++tentativa) {
        try {
            g = TentaGravarFechamento(d);
            break;
        } catch (const pdv::db::DbError &e) {
            // Only a lock conflict is worth repeating. Conflicts on attempts 1 to 4 loop again,
            // the fifth is raised to the caller, and any other database error is raised at once.
            if (e.kind() != pdv::db::DbError::Kind::LockConflict || tentativa >= 5)
                throw;
        }
    }
    // Reached only after a successful commit. If the closing fails, the exception skips this and
    // the program still holds its open period.
    iIdCaixa = 0;
    // The hook may be unset, so it is tested before the call.
    if (TDM::MostraIdCaixa)
        TDM::MostraIdCaixa(0);
    return g;
}

// Adds the forms as recorded, before any change is taken off. Those who want the net sales
// subtract troco themselves, as both texts do.
Currency TotaisFechamento::SomaFormas() const
{
    Currency s;
    for (const FormaCaixa &f : formas)
        s += f.valor;
    return s;
}

// Takes the change off the 'DN' form, since the payment was recorded in full. With DN 120.00, a
// card at 50.00 and troco 20.00, the lines show 100.00 and 50.00, and their sum equals SomaFormas
// less troco: 170.00 - 20.00 = 150.00.
Currency TotaisFechamento::ValorForma(const FormaCaixa &f) const
{
    return f.tipo == QLatin1String("DN") ? f.valor - troco : f.valor;
}

// Gathers the totals by time window and operator, not by period id; company and register are
// always the station's own. All the queries run in one read-only transaction and reuse one Query,
// each setting its text, binding through janela and then opening.
TotaisFechamento BuscaTotaisFechamento(const QDateTime &inicio, const QDateTime &fim, int usuario,
                                       const QList<int> &sangriasExcluidas, bool porVendedor)
{
    TotaisFechamento t;
    Transaction tr(&DM->IBDatabase);
    tr.setReadOnly(true);
    Query q(&DM->IBDatabase, &tr);
    // Binds the parameters the queries share, and must run after setSQL because it looks them up
    // in the current text. The optional ones are bound only where the text names them, so one
    // helper serves every query.
    auto janela = [&](Query &c, bool soData) {
        // For columns that hold only a date the hours are dropped. A window from the 31st at 22:00
        // to the 1st at 02:00 then takes in both days whole.
        if (soData) {
            c.paramByName(QStringLiteral("DATAINI")).setDate(inicio.date());
            c.paramByName(QStringLiteral("DATAFIN")).setDate(fim.date());
        } else {
            c.paramByName(QStringLiteral("DATAINI")).setDateTime(inicio);
            c.paramByName(QStringLiteral("DATAFIN")).setDateTime(fim);
        }
        if (c.hasParam(QStringLiteral("CODCAI")))
            c.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
        if (c.hasParam(QStringLiteral("CODEMP")))
            c.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        if (c.hasParam(QStringLiteral("CODUSU")))
            c.paramByName(QStringLiteral("CODUSU")).setInteger(usuario);
    };

    // Common start of the two sales queries, which differ only in the form type. It ends inside
    // the WHERE, so whatever is appended must begin with AND. Cancelled sales are excluded here
    // for both.
    const QString vendas = QStringLiteral(
        "SELECT SUM(I.VALOR) TOTAL, I.COD_FORMA, F.DESCRICAO, F.TIPO FROM VENDAS_FORMAS_PAGAMENTO I "
        "INNER JOIN VENDAS V ON (I.COD_VENDA = V.COD_VEN) INNER JOIN FORMAS_PAGAMENTO F ON (I.COD_FORMA = F.CODIGO) "
        "WHERE V.DATA_HORA_VEN BETWEEN :DATAINI AND :DATAFIN AND V.CANCELADA_VEN = 0 AND V.COD_CAI = :CODCAI "
        "AND V.COD_EMP = :CODEMP AND V.COD_USU = :CODUSU");
    // Every change form counts, not only the first.
    q.setSQL(vendas + QStringLiteral(" AND F.TIPO = 'TR' GROUP BY I.COD_FORMA, F.DESCRICAO, F.TIPO"));
    janela(q, false);
    q.open();
    for (; !q.eof(); q.next())
        t.troco += q.fieldByName(QStringLiteral("TOTAL")).asCurrency();
    q.setSQL(vendas + QStringLiteral(" AND F.TIPO <> 'TR' GROUP BY I.COD_FORMA, F.DESCRICAO, F.TIPO ORDER BY F.DESCRICAO"));
    janela(q, false);
    q.open();
    // TIPO is trimmed because ValorForma compares it exactly with "DN"; padding from a fixed-width
    // column would make that comparison fail.
    for (; !q.eof(); q.next())
        t.formas.append({q.fieldByName(QStringLiteral("COD_FORMA")).asInteger(),
                         q.fieldByName(QStringLiteral("DESCRICAO")).asString(),
                         q.fieldByName(QStringLiteral("TIPO")).asString().trimmed(),
                         q.fieldByName(QStringLiteral("TOTAL")).asCurrency()});

    // DT_BAIXA is a date: the window's days.
    q.setSQL(QStringLiteral("SELECT SUM(VLRPAGO_CTR) AS VALORPAGO FROM CONTAS_RECEBER WHERE DT_BAIXA BETWEEN :DATAINI "
                            "AND :DATAFIN AND ") +
             kFiltroBoleto + QStringLiteral(" AND COD_USU_BAIXA = :CODUSU AND COD_CAI = :CODCAI AND COD_EMP = :CODEMP"));
    janela(q, true);
    q.open();
    // A SUM without GROUP BY returns one row even when nothing matched, so there is no test for an
    // empty result here or in the sums below.
    t.recebido = q.fieldByName(QStringLiteral("VALORPAGO")).asCurrency();

    // Payables are summed only where the parameter is "S"; otherwise pago keeps its initial value
    // and the query is not run.
    if (Parametro(QStringLiteral("PAG_ENTRA_CAIXA")) == QLatin1String("S")) {
        q.setSQL(QStringLiteral("SELECT SUM(VALOR_PAGO_CTP) AS VALORPAGO FROM CONTAS_PAGAR WHERE DT_BAIXA BETWEEN "
                                ":DATAINI AND :DATAFIN AND COD_EMP = :CODEMP AND COD_CAI = :CODCAI AND (COD_CONTA = "
                                ":CODCONTA OR COD_CONTA IS NULL) AND COD_USU_BAIXA = :CODUSU"));
        janela(q, true);
        // Only payables of account 1 or of no account count. The parentheses around that OR in the
        // query keep the date, register and operator filters applied to both cases.
        q.paramByName(QStringLiteral("CODCONTA")).setInteger(1);
        q.open();
        t.pago = q.fieldByName(QStringLiteral("VALORPAGO")).asCurrency();
    }

    // Withdrawals and deposits sit in two tables whose columns used here have the same names, so
    // one query text serves both. Only the withdrawal pass takes the exclusions.
    for (const bool retirada : {true, false}) {
        QString sql = QStringLiteral("SELECT SUM(S.VALOR) AS VALOR FROM ") +
                      (retirada ? QStringLiteral("SANGRIAS_ECF") : QStringLiteral("SUPRIMENTOS_ECF")) +
                      QStringLiteral(" S INNER JOIN USUARIO U ON (S.COD_USU = U.COD_USU) WHERE S.DATA_HORA BETWEEN "
                                     ":DATAINI AND :DATAFIN AND S.COD_CAI = :CODCAI AND S.COD_USU = :CODUSU AND "
                                     "S.COD_EMP = :CODEMP");
        if (retirada) {
            // Adds one condition per excluded code: two codes give " AND S.CODIGO <> :EXC0 AND
            // S.CODIGO <> :EXC1", and an empty list adds nothing. The binding loop below must
            // build the same names.
            for (int i = 0; i < sangriasExcluidas.size(); ++i)
                sql += QStringLiteral(" AND S.CODIGO <> :EXC%1").arg(i);
        }
        q.setSQL(sql);
        janela(q, false);
        if (retirada) {
            for (int i = 0; i < sangriasExcluidas.size(); ++i)
                q.paramByName(QStringLiteral("EXC%1").arg(i)).setInteger(sangriasExcluidas[i]);
        }
        q.open();
        (retirada ? t.sangria : t.suprimento) = q.fieldByName(QStringLiteral("VALOR")).asCurrency();
    }

    // Optional breakdown by seller. The inner join leaves out sales without a registered seller,
    // so these lines may add up to less than the total sales.
    if (porVendedor) {
        q.setSQL(QStringLiteral("SELECT V.COD_VEND, VEND.NOME_VEND, SUM(V.TOTAL_VEN) TOTAL_VEN FROM VENDAS V INNER JOIN "
                                "VENDEDOR VEND ON V.COD_VEND = VEND.COD_VEND WHERE V.DATA_HORA_VEN BETWEEN :DATAINI AND "
                                ":DATAFIN AND V.CANCELADA_VEN = 0 AND V.COD_EMP = :CODEMP AND V.COD_CAI = :CODCAI AND "
                                "V.COD_USU = :CODUSU GROUP BY V.COD_VEND, VEND.NOME_VEND"));
        janela(q, false);
        q.open();
        for (; !q.eof(); q.next())
            t.vendedores.append({q.fieldByName(QStringLiteral("COD_VEND")).asInteger(),
                                 q.fieldByName(QStringLiteral("NOME_VEND")).asString(),
                                 q.fieldByName(QStringLiteral("TOTAL_VEN")).asCurrency()});
    }
    tr.commit();
    return t;
}

// Builds the message as a single string in which kQuebra stands wherever a new line begins.
// Asterisks and triple backticks go into the text as emphasis marks. Sections with nothing to show
// are dropped, while deposits, withdrawals, receipts and payments appear even at zero.
QString TextoFechamento(const ResumoFechamento &r)
{
    const TotaisFechamento &t = r.totais;
    const QDate dataFecha = r.dados.momento.date();
    QString s = QStringLiteral("Data Abertura: *") + DateToStr(r.periodo.dataAbre) + QLatin1Char(' ') +
                Hhmm(r.periodo.horaAbre) + QLatin1Char('*');
    s += kQuebra + QStringLiteral("Data Fechamento: *") + DateToStr(dataFecha) + QLatin1Char(' ') +
         Hhmm(r.dados.momento.time()) + QLatin1Char('*');
    s += kQuebra + QStringLiteral("Data Atual: *") + DateTimeToStr(r.agora) + QLatin1Char('*');
    s += kQuebra + QStringLiteral("Usuario: *") + r.usuario + QLatin1Char('*');
    s += kQuebra + kDuplo + kQuebra + QStringLiteral("Formas de Pagamento") + kQuebra + kSimples;
    for (const FormaCaixa &f : t.formas)
        s += kQuebra + f.descricao + QStringLiteral(": ") + Valor2(t.ValorForma(f));
    // The test is on the sum before change, the figure printed is after it. Without sales in the
    // window the total line and its ruler are both left out.
    if (t.SomaFormas() > Currency())
        s += kQuebra + QStringLiteral("*TOTAL VENDA: ") + Valor2(t.SomaFormas() - t.troco) + QLatin1Char('*') + kQuebra +
             kSimples;
    // The list is empty when the breakdown was not asked for or found no sales, and then not even
    // the heading appears.
    if (!t.vendedores.isEmpty()) {
        s += kQuebra + kDuplo + kQuebra + QStringLiteral("Vendas por Vendedor") + kQuebra + kSimples;
        for (const TotaisFechamento::Vendedor &v : t.vendedores)
            s += kQuebra + QString::number(v.codigo) + QLatin1Char('-') + v.nome + QStringLiteral(": ") + Valor2(v.total);
        s += kQuebra + kSimples;
    }
    s += kQuebra + kDuplo;
    s += kQuebra + QStringLiteral("SUPRIMENTO: ") + Valor2(t.suprimento);
    s += kQuebra + QStringLiteral("SANGRIA: ") + Valor2(t.sangria);
    s += kQuebra + QStringLiteral("RECEBIMENTO: ") + Valor2(t.recebido);
    s += kQuebra + QStringLiteral("PAGAMENTO: ") + Valor2(t.pago);
    s += kQuebra + kSimples;
    // Looks for a counted amount first, so that the heading is not written above an empty list.
    bool contou = false;
    for (const FormaCaixa &f : r.dados.contados)
        contou = contou || f.valor > Currency();
    if (contou) {
        s += kQuebra + kDuplo + kQuebra + QStringLiteral("Valores Informados por *") + r.usuario + QLatin1Char('*');
        for (const FormaCaixa &f : r.dados.contados)
            if (f.valor > Currency())
                s += kQuebra + f.descricao + QStringLiteral(": ") + ValorMilhar(f.valor);
    }
    // Shows a transfer only when its value is above zero, with the account reduced to its digits:
    // "TRANS(1) CT-007".
    for (int k = 0; k < 2; ++k) {
        const Transferencia &tf = r.dados.transferencias[size_t(k)];
        if (tf.valor > Currency())
            s += kQuebra + QStringLiteral("```TRANS(%1) CT-").arg(k + 1) + DigitosConta(tf.texto) + QStringLiteral(": ") +
                 Valor2(tf.valor) + QStringLiteral("```");
    }
    // A fund of 0 has no line here, although TentaGravarFechamento books a withdrawal for it.
    if (r.dados.fundo > Currency())
        s += kQuebra + QStringLiteral("```Fundo de Caixa: ") + ValorMilhar(r.dados.fundo) + QStringLiteral("```");
    s += kQuebra + kSimples;
    return s;
}

// Builds the printed slip, one list entry per paper line, from the same figures as the message but
// without the sales by seller. The attempt number is only printed at the foot and changes nothing
// else.
QStringList LinhasImpressaoFechamento(const ResumoFechamento &r, int tentativa)
{
    const TotaisFechamento &t = r.totais;
    QStringList l;
    l << QString() << QStringLiteral("             FECHAMENTO DE CAIXA") << QString()
      << QStringLiteral("Caixa:   ") + QString::number(r.codCaixa)
      << QStringLiteral("Data Abertura: ") + DateToStr(r.periodo.dataAbre) + QStringLiteral(" - ") +
             Hhmm(r.periodo.horaAbre)
      << QStringLiteral("Data Fechamento: ") + DateToStr(r.dados.momento.date()) + QStringLiteral(" - ") +
             Hhmm(r.dados.momento.time())
      << QStringLiteral("Data Atual: ") + DateTimeToStr(r.agora)
      << QStringLiteral("Usuario: ") + QString::number(r.codUsuario) + QStringLiteral(" - ") + r.usuario
      << QStringLiteral("Computador: ") + r.computador << QString() << QStringLiteral("                   VALORES");
    // imprimeFormas governs the whole sales block, including its total. When it is on, the total
    // prints even at zero, unlike in the message.
    if (r.imprimeFormas) {
        l << kDuplo << QStringLiteral("Formas de Pagamento") << kSimples;
        // Names are cut to 11 characters to keep the lines short: "CARTAO DE CREDITO" prints as
        // "CARTAO DE C".
        for (const FormaCaixa &f : t.formas)
            l << f.descricao.left(11) + QStringLiteral(": ") + Valor2(t.ValorForma(f));
        l << QStringLiteral("Total Venda: ") + Valor2(t.SomaFormas() - t.troco);
    }
    l << kDuplo << QStringLiteral("Suprimento:  ") + Valor2(t.suprimento)
      << QStringLiteral("Sangria:     ") + Valor2(t.sangria) << QStringLiteral("Recebimento: ") + Valor2(t.recebido)
      << QStringLiteral("Pagamentos:  ") + Valor2(t.pago) << kSimples << QString();
    const auto &tf = r.dados.transferencias;
    // Either transfer is enough to open the block; the loop then prints just those with a value,
    // the account on one line and the amount below it.
    if (tf[0].valor > Currency() || tf[1].valor > Currency()) {
        l << kDuplo;
        for (int k = 0; k < 2; ++k) {
            if (tf[size_t(k)].valor > Currency())
                l << QStringLiteral("Transf(%1). [").arg(k + 1) + tf[size_t(k)].texto + QLatin1Char(']')
                  << QStringLiteral("         ") + Valor2(tf[size_t(k)].valor);
        }
        l << kSimples;
    }
    if (r.dados.fundo > Currency())
        l << QStringLiteral("Fundo de Caixa") << QStringLiteral("         ") + ValorMilhar(r.dados.fundo) << kSimples;
    // As in the message, the heading with the operator's name depends on at least one amount above
    // zero.
    bool contou = false;
    for (const FormaCaixa &f : r.dados.contados)
        contou = contou || f.valor > Currency();
    if (contou) {
        l << QStringLiteral("Valores Informados Por: ") << r.usuario;
        for (const FormaCaixa &f : r.dados.contados)
            if (f.valor > Currency())
                l << f.descricao + QStringLiteral(":    ") + ValorMilhar(f.valor);
    }
    // The blank lines leave room to sign above each rule, first for the operator and then for the
    // treasury.
    for (int i = 0; i < 6; ++i)
        l << QString();
    l << QStringLiteral("       __________________________") << QStringLiteral("           ") + r.usuario;
    for (int i = 0; i < 4; ++i)
        l << QString();
    l << QStringLiteral("       __________________________") << QStringLiteral("           TESOURARIA") << QString()
      << QString() << QStringLiteral("Tentativas [") + QString::number(tentativa) + QLatin1Char(']');
    return l;
}

} // namespace caixa
