/*
 * Lists the lines the kitchen still has to make and moves one line at a time from waiting to in
 * production to finished. Both lists run the same select and differ only in limit, state condition
 * and order; both state changes go through one update helper. The state lives in the item row
 * itself, and each update tests the state it expects in its own WHERE, so ProduzItem has to
 * succeed before FinalizaItem can. Nothing commits here; that stays with the owner of the
 * transaction.
 */
#include "restaurant/data/ProducaoCozinha.h"

#include "platform/base/Format.h"
#include "platform/db/Query.h"

using pdv::db::Query;
using pdv::db::Transaction;

namespace {

// %1 takes a row limit or nothing, %2 the state condition, %3 the order. The tab's note needs the
// alias obs because icc.* already brings an OBSERVACAO of the line. Tabs with a cod_ven other than
// 0 are left out.
const QString kFila = QStringLiteral(
    "Select %1 icc.*, p.nome_pro, cc.conta, cc.tipo_delivery, cc.observacao obs "
    "from itens_conta_cliente icc "
    "inner join conta_cliente cc on icc.codigo = cc.codigo "
    "inner join produto p on icc.cod_pro = p.cod_pro "
    "inner join secao s on p.cod_sec = s.cod_sec "
    "where icc.status = 0 and icc.cancelado = 0 and (cc.cod_ven = 0 or cc.cod_ven is null) and cc.status = 0 "
    "and s.controle_de_cozinha = 'S' and %2 order by %3");

QList<ItemProducao> Le(Transaction &tr, const QString &sql)
{
    Query q(tr.database(), &tr);
    q.setSQL(sql);
    q.open();
    QList<ItemProducao> r;
    for (; !q.eof(); q.next()) {
        ItemProducao i;
        i.codigo = q.fieldByName(QStringLiteral("CODIGO")).asInteger();
        i.ordem = q.fieldByName(QStringLiteral("ORDEM")).asInteger();
        i.ordemGeral = q.fieldByName(QStringLiteral("ORDEM_GERAL")).asInteger();
        i.codProduto = q.fieldByName(QStringLiteral("COD_PRO")).asInteger();
        i.nomeProduto = q.fieldByName(QStringLiteral("NOME_PRO")).asString();
        i.quant = CurrToStr(q.fieldByName(QStringLiteral("QUANT")).asCurrency());
        i.observacao = q.fieldByName(QStringLiteral("OBSERVACAO")).asString();
        i.producaoStatus = q.fieldByName(QStringLiteral("PRODUCAO_STATUS")).asInteger();
        i.dataEmissao = q.fieldByName(QStringLiteral("DATA_EMISSAO")).asDate();
        i.horaEmissao = q.fieldByName(QStringLiteral("HORA_EMISSAO")).asTime();
        i.conta = q.fieldByName(QStringLiteral("CONTA")).asInteger();
        i.tipoDelivery = q.fieldByName(QStringLiteral("TIPO_DELIVERY")).asString().trimmed();
        i.obsConta = q.fieldByName(QStringLiteral("OBS")).asString();
        r.append(i);
    }
    return r;
}

// The statement must carry the four parameters bound here. The row count is the answer: zero rows
// means the line does not exist or its state did not fit the WHERE.
bool Atualiza(Transaction &tr, const QString &sql, int codigo, int ordem, int codUsuario, const QDateTime &quando)
{
    Query q(tr.database(), &tr);
    q.setSQL(sql);
    q.paramByName(QStringLiteral("PRODUCAO_COD_USU")).setInteger(codUsuario);
    q.paramByName(QStringLiteral("QUANDO")).setDateTime(quando);
    q.paramByName(QStringLiteral("CODIGO")).setInteger(codigo);
    q.paramByName(QStringLiteral("ORDEM")).setInteger(ordem);
    q.execSQL();
    return q.rowsAffected() > 0;
}

} // namespace

QTime ItemProducao::tempo(const QDateTime &agora) const
{
    if (!dataEmissao.isValid() || !horaEmissao.isValid())
        return QTime(0, 0);
    // A start later than agora counts as zero, and whole days are dropped because a QTime holds
    // less than 24 hours: 90000 s shows as 01:00:00.
    const qint64 s = QDateTime(dataEmissao, horaEmissao).secsTo(agora);
    return QTime(0, 0).addSecs(int(qMax<qint64>(0, s) % 86400));
}

QList<ItemProducao> FilaProducao(Transaction &tr)
{
    // The null test is needed because null <> 10 is not true in SQL, which would hide lines whose
    // state was never set.
    return Le(tr, kFila.arg(QString(), QStringLiteral("(PRODUCAO_STATUS <> 10 or PRODUCAO_STATUS is null)"),
                            QStringLiteral("ordem_geral, icc.codigo, icc.ordem")));
}

QList<ItemProducao> EmProducao(Transaction &tr)
{
    return Le(tr, kFila.arg(QStringLiteral("first 3"), QStringLiteral("icc.PRODUCAO_STATUS = 1"),
                            QStringLiteral("PRODUCAO_DATA_HORA_I")));
}

bool ProduzItem(Transaction &tr, int codigo, int ordem, int codUsuario, const QDateTime &quando)
{
    // COALESCE lets a null state count as waiting. A second call changes no row, so the first user
    // and start time stay.
    return Atualiza(tr,
                    QStringLiteral("UPDATE ITENS_CONTA_CLIENTE SET PRODUCAO_STATUS = 1, PRODUCAO_COD_USU = :PRODUCAO_COD_USU, "
                                   "PRODUCAO_DATA_HORA_I = :QUANDO WHERE CODIGO = :CODIGO AND ORDEM = :ORDEM "
                                   "AND COALESCE(PRODUCAO_STATUS, 0) NOT IN (1, 10)"),
                    codigo, ordem, codUsuario, quando);
}

bool FinalizaItem(Transaction &tr, int codigo, int ordem, int codUsuario, const QDateTime &quando)
{
    // The user who finishes replaces the one who started, while the start time is kept.
    return Atualiza(tr,
                    QStringLiteral("UPDATE ITENS_CONTA_CLIENTE SET PRODUCAO_STATUS = 10, PRODUCAO_COD_USU = :PRODUCAO_COD_USU, "
                                   "PRODUCAO_DATA_HORA_F = :QUANDO WHERE CODIGO = :CODIGO AND ORDEM = :ORDEM "
                                   "AND PRODUCAO_STATUS = 1"),
                    codigo, ordem, codUsuario, quando);
}
