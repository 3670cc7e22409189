#include "cash_receivables/data/BaixasBoleto.h"

#include "cash_receivables/data/TransacaoReceber.h"

using pdv::db::Query;
using pdv::db::Transaction;

bool TemBoletoParaBaixar(int iCodConta, const QString &sNossoNumero)
{
    return iCodConta > 0 && sNossoNumero.trimmed().toLongLong() > 0;
}

QList<BaixaBoletoDevida> BaixasBoletoDevidas(int iCodConta, const QString &sEstacao)
{
    return receber::Le([&](Query &q) {
        QString sql = QStringLiteral("SELECT COD_CTR, SEQUENCIA_CTR, CODIGO_CONTA, NOSSO_NUMERO_BOLETO_PRE FROM "
                                     "CONTAS_RECEBER WHERE BOLETO_BAIXA_BANCO = 'P'");
        if (iCodConta > 0)
            sql += QStringLiteral(" AND CODIGO_CONTA = :CODCONTA");
        if (!sEstacao.isEmpty())
            sql += QStringLiteral(" AND NOME_COMPUTADOR = :ESTACAO");
        q.setSQL(sql + QStringLiteral(" ORDER BY CODIGO_CONTA, DT_BAIXA, HORA_BAIXA, COD_CTR, SEQUENCIA_CTR"));
        if (iCodConta > 0)
            q.paramByName(QStringLiteral("CODCONTA")).setInteger(iCodConta);
        if (!sEstacao.isEmpty())
            q.paramByName(QStringLiteral("ESTACAO")).setString(sEstacao);
        QList<BaixaBoletoDevida> r;
        for (q.open(); !q.eof(); q.next()) {
            BaixaBoletoDevida b;
            b.iCodCtr = q.field(0).asInteger();
            b.iSeq = q.field(1).asInteger();
            b.iCodConta = q.field(2).asInteger();
            b.sNossoNumero = q.field(3).asString().trimmed();
            r << b;
        }
        return r;
    });
}

bool RecusaBaixaBoleto(int iCodCtr, int iSeq)
{
    bool recusada = false;
    receber::Grava([&](Query &q, Transaction &) {
        q.setSQL(QStringLiteral("UPDATE CONTAS_RECEBER SET BOLETO_BAIXA_BANCO = 'N' WHERE COD_CTR = :CODCTR AND "
                                "SEQUENCIA_CTR = :SEQ AND BOLETO_BAIXA_BANCO = 'P'"));
        q.paramByName(QStringLiteral("CODCTR")).setInteger(iCodCtr);
        q.paramByName(QStringLiteral("SEQ")).setInteger(iSeq);
        q.execSQL();
        recusada = q.rowsAffected() == 1;
    });
    return recusada;
}
