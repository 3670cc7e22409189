#include "customers_products/rules/PalavrasChave.h"

#include "core/UDM.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QStringList>

QString PecaMaisLonga(const QString &texto)
{
    QString maior;
    for (const QString &p : texto.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (p.size() > maior.size())
            maior = p;
    return maior.left(kTamanhoPalavraIndice);
}

bool PalavraRara(pdv::db::Database *banco, pdv::db::Transaction *tr, const QString &tabelaIndice,
                 const QString &chave, int comum)
{
    ReiniciaLeitura(*tr);
    try {
        pdv::db::Query q(banco, tr);
        q.setSQL(QStringLiteral("SELECT FIRST 1 SKIP %1 1 FROM %2 WHERE PALAVRA STARTING WITH :CHAVE")
                     .arg(comum)
                     .arg(VerificaIdentificador(tabelaIndice)));
        q.paramByName(QStringLiteral("CHAVE")).setString(chave);
        q.open();
        const bool rara = q.isEmpty();
        q.close();
        tr->commit();
        return rara;
    } catch (...) {
        tr->rollbackQuietly();
        throw;
    }
}

pdv::db::ResultSetPtr LePagina(pdv::db::Query &q, pdv::db::Transaction &tr, int primeira, int ultima)
{
    ReiniciaLeitura(tr);
    try {
        q.paramByName(QStringLiteral("PRIMEIRA")).setInteger(primeira);
        q.paramByName(QStringLiteral("ULTIMA")).setInteger(ultima);
        q.open();
        pdv::db::ResultSetPtr linhas = q.resultSet();
        q.close();
        tr.commit();
        return linhas;
    } catch (...) {
        tr.rollbackQuietly();
        throw;
    }
}
