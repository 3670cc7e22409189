/*
 * Settles which station may ask its cashier about a boleto write-off still marked 'P', and tells
 * where one went once it is no longer this station's. BaixasBoletoDaEstacao reads the owed rows,
 * sets aside those whose station still runs, and claims the rest through TomaBaixa before handing
 * them out. RecusaBaixaBoleto then closes one as 'N', and DestinoDaBaixa words the outcome when
 * that is refused. The state lives in the CONTAS_RECEBER row itself, so both updates repeat their
 * condition in the WHERE and believe only the affected row count, never an earlier read.
 */
#include "cash_receivables/data/BaixasBoleto.h"

#include "cash_receivables/data/EstacoesEmExecucao.h"
#include "cash_receivables/data/TransacaoReceber.h"
#include "core/routines/Globais.h"
#include "platform/db/DbError.h"

using pdv::db::Query;
using pdv::db::Transaction;

namespace {

QString Quando(const QDateTime &d) { return d.toString(QStringLiteral("dd/MM/yyyy HH:mm")); }

// Gives station names one form, without outer blanks and at most 100 characters, before they are
// stored as the answering station or compared with it. A name that skipped this step could fail to
// match its own row.
QString Estacao(const QString &s) { return s.trimmed().left(100); }

// An owed write-off as read, with who answers for it.
struct Devida {
    BaixaBoletoDevida baixa;
    QString estacao;    // the station that answers for it
    qint64 conexao = 0; // 0: none kept (recorded before stations were)
};

// Its station still answers for it. A station runs on the connection it
// registered last: one back on a restarted server keeps its write-offs
// although the connection they name is gone, and a station started again
// under its name takes them from its earlier run, whose connection the
// server may still list (a machine that lost its power).
bool DeOutraQueRoda(const EstacoesEmExecucao &rodando, const QString &estacao, const QString &estacaoDela, qint64 conexao)
{
    // The same name means an earlier run of this very station, so the row is free to take even if
    // the server still lists the old connection. This test has to come before the two below, which
    // would otherwise leave such a row waiting.
    if (estacaoDela == estacao)
        return false;
    // Either sign of life is enough to leave the row alone: the station name is running, or the
    // connection kept in the row is still there.
    return rodando.Roda(estacaoDela) || rodando.ConexaoViva(conexao);
}

// Takes over a write-off whose station no longer runs: only while it still
// names that connection, so two stations that found it so never both take
// it.
bool TomaBaixa(const Devida &d, const QString &estacao)
{
    // True only when this call changed the row. A row that was written, declined or claimed since
    // it was read no longer fits the WHERE, which gives zero rows and false, not an error.
    try {
        bool tomada = false;
        receber::Grava([&](Query &q, Transaction &) {
            // The old connection is part of the condition, so the first of two stations to commit
            // changes the value the second one looks for. A row without a connection needs IS NULL
            // here, because in SQL a comparison with NULL is never true.
            q.setSQL(QStringLiteral("UPDATE CONTAS_RECEBER SET BOLETO_BAIXA_ESTACAO = :ESTACAO, BOLETO_BAIXA_CONEXAO = "
                                    "CURRENT_CONNECTION WHERE COD_CTR = :CODCTR AND SEQUENCIA_CTR = :SEQ AND "
                                    "BOLETO_BAIXA_BANCO = 'P' AND ")
                     + (d.conexao > 0 ? QStringLiteral("BOLETO_BAIXA_CONEXAO = :ANTIGA")
                                      : QStringLiteral("BOLETO_BAIXA_CONEXAO IS NULL")));
            q.paramByName(QStringLiteral("ESTACAO")).setString(estacao);
            q.paramByName(QStringLiteral("CODCTR")).setInteger(d.baixa.iCodCtr);
            q.paramByName(QStringLiteral("SEQ")).setInteger(d.baixa.iSeq);
            // The parameter exists only in the variant of the text that compares the connection,
            // so this test must stay the same as the one that built the SQL.
            if (d.conexao > 0)
                q.paramByName(QStringLiteral("ANTIGA")).setInteger(d.conexao);
            q.execSQL();
            tomada = q.rowsAffected() == 1;
        });
        return tomada;
    } catch (const pdv::db::DbError &e) {
        // Another station took it in the same moment.
        if (e.kind() == pdv::db::DbError::Kind::LockConflict)
            return false;
        // Only a lock conflict means that the race was lost. Other database errors go on to the
        // caller, who would otherwise see a shorter list and take it for complete.
        throw;
    }
}

} // namespace

bool TemBoletoParaBaixar(int iCodConta, const QString &sNossoNumero)
{
    // Text that is empty or not a number converts to 0, so it counts as no boleto, as does the "0"
    // that GeraParcelasVenda stores in new instalments.
    return iCodConta > 0 && sNossoNumero.trimmed().toLongLong() > 0;
}

QString CondicaoBaixaDaEstacao()
{
    // The columns carry no alias and the subquery names CONTAS_RECEBER, so the statement using
    // this text must not give that table an alias. For a row with a NULL connection the subquery
    // finds nothing, NOT EXISTS holds, and the station name alone decides.
    return QStringLiteral("BOLETO_BAIXA_BANCO = 'P' AND (BOLETO_BAIXA_CONEXAO = CURRENT_CONNECTION OR "
                          "(COALESCE(BOLETO_BAIXA_ESTACAO, NOME_COMPUTADOR) = :ESTACAO AND NOT EXISTS (SELECT 1 FROM "
                          "MON$ATTACHMENTS A WHERE A.MON$ATTACHMENT_ID = CONTAS_RECEBER.BOLETO_BAIXA_CONEXAO)))");
}

QList<BaixaBoletoDevida> BaixasBoletoDaEstacao(int iCodConta, const QString &sEstacao)
{
    const QString estacao = Estacao(sEstacao);
    // The rows are all read into a list first. The takeovers below are writes of their own, each
    // through Grava, and do not run while this cursor is open.
    const QList<Devida> devidas = receber::Le([&](Query &q) {
        QString sql = QStringLiteral("SELECT COD_CTR, SEQUENCIA_CTR, CODIGO_CONTA, NOSSO_NUMERO_BOLETO_PRE, NOME_COMPUTADOR, "
                                     "DT_BAIXA, HORA_BAIXA, BOLETO_BAIXA_CONEXAO, COALESCE(BOLETO_BAIXA_ESTACAO, "
                                     "NOME_COMPUTADOR) FROM CONTAS_RECEBER WHERE "
                                     "BOLETO_BAIXA_BANCO = 'P'");
        if (iCodConta > 0)
            sql += QStringLiteral(" AND CODIGO_CONTA = :CODCONTA");
        q.setSQL(sql + QStringLiteral(" ORDER BY CODIGO_CONTA, DT_BAIXA, HORA_BAIXA, COD_CTR, SEQUENCIA_CTR"));
        if (iCodConta > 0)
            q.paramByName(QStringLiteral("CODCONTA")).setInteger(iCodConta);
        QList<Devida> r;
        for (q.open(); !q.eof(); q.next()) {
            Devida d;
            d.baixa.iCodCtr = q.field(0).asInteger();
            d.baixa.iSeq = q.field(1).asInteger();
            d.baixa.iCodConta = q.field(2).asInteger();
            d.baixa.sNossoNumero = q.field(3).asString().trimmed();
            d.baixa.sEstacaoBaixa = q.field(4).asString().trimmed();
            // A write-off without a recorded time counts as made at midnight of its day.
            d.baixa.dBaixa = QDateTime(q.field(5).asDate(), q.field(6).isNull() ? QTime(0, 0) : q.field(6).asTime());
            // This compares the station that received the instalment, not the one answering for it
            // now, so it stays true after a takeover.
            d.baixa.bDeOutraEstacao = d.baixa.sEstacaoBaixa != estacao;
            d.conexao = q.field(7).isNull() ? 0 : q.field(7).asInt64();
            d.estacao = Estacao(q.field(8).asString());
            r << d;
        }
        return r;
    });
    // With nothing owed there is no need to look up the running stations.
    if (devidas.isEmpty())
        return {};
    const EstacoesEmExecucao rodando(DM->IBDatabase, estacao);
    QList<BaixaBoletoDevida> r;
    for (const Devida &d : devidas) {
        // Rows already held by this connection need no update. The test for a positive value keeps
        // a row without a connection, read as 0, from passing as this station's own.
        if (d.conexao > 0 && d.conexao == rodando.MinhaConexao()) {
            r << d.baixa;
            continue;
        }
        // Its station runs: only it asks.
        if (DeOutraQueRoda(rodando, estacao, d.estacao, d.conexao))
            continue;
        // A claim that fails is left out of the list, so the cashier is asked only about rows this
        // station holds. The claim also stores the current connection, which lets a later
        // RecusaBaixaBoleto find the row.
        if (TomaBaixa(d, estacao))
            r << d.baixa;
    }
    return r;
}

bool RecusaBaixaBoleto(int iCodCtr, int iSeq, const QString &sEstacao)
{
    bool recusada = false;
    receber::Grava([&](Query &q, Transaction &) {
        // Ownership is checked again by the same statement that declines, since time passes while
        // the cashier decides. A second call for the same instalment finds 'N' in place of 'P',
        // changes no row and returns false.
        q.setSQL(QStringLiteral("UPDATE CONTAS_RECEBER SET BOLETO_BAIXA_BANCO = 'N', BOLETO_BAIXA_ESTACAO = :ESTACAO, "
                                "BOLETO_BAIXA_CONEXAO = CURRENT_CONNECTION, BOLETO_BAIXA_DECISAO = :AGORA WHERE COD_CTR = "
                                ":CODCTR AND SEQUENCIA_CTR = :SEQ AND ")
                 + CondicaoBaixaDaEstacao());
        q.paramByName(QStringLiteral("ESTACAO")).setString(Estacao(sEstacao));
        q.paramByName(QStringLiteral("AGORA")).setDateTime(DataHoraAtual());
        q.paramByName(QStringLiteral("CODCTR")).setInteger(iCodCtr);
        q.paramByName(QStringLiteral("SEQ")).setInteger(iSeq);
        q.execSQL();
        recusada = q.rowsAffected() == 1;
    });
    return recusada;
}

QString DestinoDaBaixa(int iCodCtr, int iSeq, const QString &sEstacao)
{
    struct Linha {
        QString situacao, estacao, entregueEstacao, entreguePasta, geradaEstacao;
        int remessa = 0;
        qint64 conexao = 0;
        QDateTime decisao, entregueEm, geradaEm;
    };
    const std::optional<Linha> l = receber::Le([&](Query &q) -> std::optional<Linha> {
        // The remittance is joined with LEFT JOIN because an owed or declined write-off has none;
        // an inner join would make its instalment look deleted.
        q.setSQL(QStringLiteral(
            "SELECT R.BOLETO_BAIXA_BANCO, R.BOLETO_REMESSA_BAIXA, COALESCE(R.BOLETO_BAIXA_ESTACAO, R.NOME_COMPUTADOR), "
            "R.BOLETO_BAIXA_CONEXAO, R.BOLETO_BAIXA_DECISAO, B.ENTREGUE_ESTACAO, B.ENTREGUE_PASTA, B.ENTREGUE_EM, "
            "B.ESTACAO, B.GERADA_EM FROM CONTAS_RECEBER R LEFT JOIN REMESSAS_BANCO B ON B.COD_CONTA = R.CODIGO_CONTA AND "
            "B.NUMERO = R.BOLETO_REMESSA_BAIXA WHERE R.COD_CTR = :CODCTR AND R.SEQUENCIA_CTR = :SEQ"));
        q.paramByName(QStringLiteral("CODCTR")).setInteger(iCodCtr);
        q.paramByName(QStringLiteral("SEQ")).setInteger(iSeq);
        q.open();
        if (q.isEmpty())
            return std::nullopt;
        Linha l;
        l.situacao = q.field(0).asString().trimmed();
        l.remessa = q.field(1).isNull() ? 0 : q.field(1).asInteger();
        l.estacao = q.field(2).asString().trimmed();
        l.conexao = q.field(3).isNull() ? 0 : q.field(3).asInt64();
        l.decisao = q.field(4).isNull() ? QDateTime() : q.field(4).asDateTime();
        l.entregueEstacao = q.field(5).asString().trimmed();
        l.entreguePasta = q.field(6).asString().trimmed();
        l.entregueEm = q.field(7).isNull() ? QDateTime() : q.field(7).asDateTime();
        l.geradaEstacao = q.field(8).asString().trimmed();
        l.geradaEm = q.field(9).isNull() ? QDateTime() : q.field(9).asDateTime();
        return l;
    });
    if (!l)
        return QStringLiteral("a parcela não existe mais");
    if (l->situacao == QLatin1String("S")) {
        QString t = QStringLiteral("enviada ao banco na remessa %1").arg(l->remessa);
        // Delivery to a folder is the later step, so it is told in preference to the generation.
        // If neither date is present, only the remittance number is given.
        if (l->entregueEm.isValid())
            t += QStringLiteral(", gravada pela estação %1 em %2 na pasta %3")
                     .arg(l->entregueEstacao, Quando(l->entregueEm), l->entreguePasta);
        else if (l->geradaEm.isValid())
            t += QStringLiteral(", registrada pela estação %1 em %2 e ainda não gravada numa pasta")
                     .arg(l->geradaEstacao, Quando(l->geradaEm));
        return t;
    }
    if (l->situacao == QLatin1String("N"))
        return l->decisao.isValid() ? QStringLiteral("recusada na estação %1 em %2").arg(l->estacao, Quando(l->decisao))
                                    : QStringLiteral("recusada na estação %1").arg(l->estacao);
    if (l->situacao == QLatin1String("P")) {
        const EstacoesEmExecucao rodando(DM->IBDatabase, Estacao(sEstacao));
        // This connection is checked first because it is itself alive: without that, a row it
        // holds under a different station name would be reported as another station's.
        if (l->conexao != rodando.MinhaConexao() && DeOutraQueRoda(rodando, Estacao(sEstacao), l->estacao, l->conexao))
            return QStringLiteral("com a estação %1, que pergunta por ela").arg(l->estacao);
        return QString();
    }
    return QStringLiteral("sem baixa a enviar ao banco");
}
