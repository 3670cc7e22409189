#include "customers_products/rules/PalavrasChave.h"

#include "core/UDM.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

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

QStringList TermosDoIndice(pdv::db::Database *banco, pdv::db::Transaction *tr, const QString &tabelaIndice,
                           const QString &chave, int limite, bool &demais)
{
    demais = false;
    QStringList termos;
    ReiniciaLeitura(*tr);
    try {
        // The index's table of distinct words: a range of its key, one
        // entry per word.
        pdv::db::Query q(banco, tr);
        q.setSQL(QStringLiteral("SELECT FIRST %1 PALAVRA FROM %2_TERMOS WHERE PALAVRA STARTING WITH :CHAVE")
                     .arg(limite + 1)
                     .arg(VerificaIdentificador(tabelaIndice)));
        q.paramByName(QStringLiteral("CHAVE")).setString(chave);
        for (q.open(); !q.eof(); q.next())
            termos << q.field(0).asString();
        q.close();
        tr->commit();
    } catch (...) {
        tr->rollbackQuietly();
        throw;
    }
    if (termos.size() > limite) {
        demais = true;
        termos.clear();
    }
    return termos;
}

pdv::db::ResultSetPtr LePaginaPorTermos(pdv::db::Query &q, pdv::db::Transaction &tr, const QStringList &termos,
                                        const QString &colunaNome, const QString &colunaCodigo, int primeira,
                                        int ultima)
{
    auto todas = std::make_shared<pdv::db::ResultSet>();
    // Each word gives its first rows; a record found through two words
    // counts once, so a word that filled its share is read further until
    // the page is full or every word is exhausted.
    for (int limite = std::max(ultima, 1);; limite *= 2) {
        todas = std::make_shared<pdv::db::ResultSet>();
        bool algumCheio = false;
        ReiniciaLeitura(tr);
        try {
            for (const QString &termo : termos) {
                q.paramByName(QStringLiteral("TERMO")).setString(termo);
                q.paramByName(QStringLiteral("PRIMEIRA")).setInteger(1);
                q.paramByName(QStringLiteral("ULTIMA")).setInteger(limite);
                q.open();
                const pdv::db::ResultSetPtr rs = q.resultSet();
                if (todas->columns.empty())
                    todas->columns = rs->columns;
                algumCheio = algumCheio || int(rs->rows.size()) >= limite;
                todas->rows.insert(todas->rows.end(), rs->rows.begin(), rs->rows.end());
                q.close();
            }
            tr.commit();
        } catch (...) {
            tr.rollbackQuietly();
            throw;
        }
        todas->buildIndex();
        const int nome = todas->indexOf(colunaNome), codigo = todas->indexOf(colunaCodigo);
        auto &linhas = todas->rows;
        if (nome >= 0 && codigo >= 0) {
            std::stable_sort(linhas.begin(), linhas.end(), [&](const auto &a, const auto &b) {
                const int c = QString::compare(a[size_t(nome)].asString(), b[size_t(nome)].asString());
                return c != 0 ? c < 0 : a[size_t(codigo)].asInt64() < b[size_t(codigo)].asInt64();
            });
            QSet<qint64> vistos;
            linhas.erase(std::remove_if(linhas.begin(), linhas.end(),
                                        [&](const auto &l) {
                                            const qint64 c = l[size_t(codigo)].asInt64();
                                            if (vistos.contains(c))
                                                return true;
                                            vistos.insert(c);
                                            return false;
                                        }),
                         linhas.end());
        }
        if (int(linhas.size()) >= ultima || !algumCheio)
            break;
    }
    auto &linhas = todas->rows;
    const size_t de = size_t(std::max(primeira - 1, 0));
    const size_t ate = std::min(linhas.size(), size_t(std::max(ultima, 0)));
    auto pagina = std::make_shared<pdv::db::ResultSet>();
    pagina->columns = todas->columns;
    if (de < ate)
        pagina->rows.assign(std::make_move_iterator(linhas.begin() + long(de)),
                            std::make_move_iterator(linhas.begin() + long(ate)));
    pagina->buildIndex();
    return pagina;
}
