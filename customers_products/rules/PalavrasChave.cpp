#include "customers_products/rules/PalavrasChave.h"

#include "core/data/UDM.h"
#include "platform/base/Win1252.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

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

QList<QStringList> TermosDasPecas(pdv::db::Database *banco, pdv::db::Transaction *tr, const QString &tabelaIndice,
                                  const QString &texto, int limite)
{
    QList<QStringList> termosPorPeca;
    for (const QString &p : texto.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (p.size() < 3)
            continue;
        bool demais = true;
        QStringList termos = TermosDoIndice(banco, tr, tabelaIndice, p.left(kTamanhoPalavraIndice), limite, demais);
        if (!demais)
            termosPorPeca << termos;
    }
    return termosPorPeca;
}

namespace {

// Entries read at each seek of one index word.
constexpr int kLote = 32;

// A place in the index's order: NOME_ORDEM (its Windows-1252 bytes, the
// column's own order) and the code.
struct Chave {
    QString nome;
    QByteArray bytes;
    qint64 codigo = 0;
};

// The engine's order of NOME_ORDEM: byte by byte, the shorter text padded
// with blanks; then the code.
int Compara(const Chave &a, const Chave &b)
{
    const qsizetype n = std::max(a.bytes.size(), b.bytes.size());
    for (qsizetype i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(i < a.bytes.size() ? a.bytes[i] : ' ');
        const auto y = static_cast<unsigned char>(i < b.bytes.size() ? b.bytes[i] : ' ');
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.codigo < b.codigo ? -1 : a.codigo > b.codigo ? 1 : 0;
}

} // namespace

// The entries of one index word from a place on, read a batch at a time.
struct BuscaPorPecas::Estado {
    struct Fluxo {
        QString termo;
        std::vector<Chave> linhas; // from `inicio` on, in order
        Chave inicio;
        bool lido = false;
        bool fim = false; // nothing after the last of `linhas`
    };
    std::vector<std::vector<Fluxo>> pecas;
};

BuscaPorPecas::BuscaPorPecas(pdv::db::Database *banco, pdv::db::Transaction *tr, const QString &tabelaIndice,
                             const QString &colunaCodigo, QList<QStringList> termosPorPeca)
    : m_tr(tr), m_colunaCodigo(colunaCodigo), m_termos(std::move(termosPorPeca)),
      m_entradas(std::make_unique<pdv::db::Query>(banco, tr))
{
    // The entries of a word are written with its one spelling (that of the
    // words' table), so under the word they lie in name order.
    m_entradas->setSQL(QStringLiteral("SELECT W.NOME_ORDEM, W.%2 FROM %1 W WHERE W.PALAVRA = :TERMO AND "
                                      "W.NOME_ORDEM >= :NOME AND "
                                      "(W.NOME_ORDEM > :NOME OR W.%2 >= CAST(:CODIGO AS BIGINT)) "
                                      "ORDER BY W.PALAVRA, W.NOME_ORDEM, W.%2 ROWS :LOTE")
                           .arg(VerificaIdentificador(tabelaIndice), VerificaIdentificador(colunaCodigo)));
}

BuscaPorPecas::~BuscaPorPecas() = default;

QString BuscaPorPecas::ListaCodigos()
{
    QStringList p;
    for (int i = 1; i <= kCodigosPorLeitura; ++i)
        p << QStringLiteral(":C%1").arg(i);
    return QLatin1Char('(') + p.join(QStringLiteral(", ")) + QLatin1Char(')');
}

pdv::db::ResultSetPtr BuscaPorPecas::Le(pdv::db::Query &registros, int primeira, int ultima)
{
    Estado e;
    for (const QStringList &termos : m_termos) {
        std::vector<Estado::Fluxo> fluxos;
        for (const QString &t : termos)
            fluxos.push_back({t, {}, {}, false, false});
        e.pecas.push_back(std::move(fluxos));
    }
    pdv::db::Query &q = *m_entradas;
    // The first entry of a word at or after `k`.
    auto proximaDoTermo = [&](Estado::Fluxo &f, const Chave &k) -> std::optional<Chave> {
        if (f.lido && Compara(f.inicio, k) <= 0) {
            const auto it = std::lower_bound(f.linhas.begin(), f.linhas.end(), k,
                                             [](const Chave &a, const Chave &b) { return Compara(a, b) < 0; });
            if (it != f.linhas.end())
                return *it;
            if (f.fim)
                return std::nullopt;
        }
        q.paramByName(QStringLiteral("TERMO")).setString(f.termo);
        q.paramByName(QStringLiteral("NOME")).setString(k.nome);
        q.paramByName(QStringLiteral("CODIGO")).setInteger(k.codigo);
        q.paramByName(QStringLiteral("LOTE")).setInteger(kLote);
        q.open();
        f.linhas.clear();
        f.fim = q.recordCount() < kLote;
        for (; !q.eof(); q.next()) {
            Chave c;
            c.nome = q.field(0).asString();
            c.bytes = win1252::encode(c.nome);
            c.codigo = q.field(1).asInt64();
            // Never behind the place sought (a name with control characters
            // may compare otherwise here), so the walk always moves on.
            if (Compara(c, k) >= 0)
                f.linhas.push_back(std::move(c));
        }
        q.close();
        f.inicio = k;
        f.lido = true;
        if (f.linhas.empty())
            return std::nullopt;
        return f.linhas.front();
    };
    // The first record at or after `k` holding the piece by any of its words.
    auto proximaDaPeca = [&](std::vector<Estado::Fluxo> &fluxos, const Chave &k) {
        std::optional<Chave> menor;
        for (Estado::Fluxo &f : fluxos)
            if (const auto c = proximaDoTermo(f, k); c && (!menor || Compara(*c, *menor) < 0))
                menor = c;
        return menor;
    };

    auto todas = std::make_shared<pdv::db::ResultSet>();
    std::vector<qint64> candidatos;
    // The records found are read a group at a time; the query keeps those
    // that pass, in the index's order.
    auto confere = [&] {
        for (int i = 0; i < kCodigosPorLeitura; ++i)
            registros.paramByName(QStringLiteral("C%1").arg(i + 1))
                .setInteger(candidatos.empty() ? 0 : candidatos[size_t(std::min<int>(i, int(candidatos.size()) - 1))]);
        registros.open();
        const pdv::db::ResultSetPtr rs = registros.resultSet();
        registros.close();
        if (todas->columns.empty())
            todas->columns = rs->columns;
        const int coluna = rs->indexOf(m_colunaCodigo);
        QHash<qint64, size_t> linhaDoCodigo;
        for (size_t l = 0; l < rs->rows.size(); ++l)
            linhaDoCodigo.insert(rs->rows[l][size_t(coluna)].asInt64(), l);
        for (const qint64 c : candidatos)
            if (const auto it = linhaDoCodigo.constFind(c); it != linhaDoCodigo.constEnd())
                todas->rows.push_back(rs->rows[*it]);
        candidatos.clear();
    };

    ReiniciaLeitura(*m_tr);
    try {
        // Each piece in turn gives its first record at or after the current
        // place; a record every piece gives in a row holds them all.
        const size_t n = e.pecas.size();
        Chave k;
        k.codigo = std::numeric_limits<qint32>::min();
        size_t iguais = 0;
        for (size_t i = 0; n > 0 && int(todas->rows.size()) < ultima; i = (i + 1) % n) {
            const std::optional<Chave> r = proximaDaPeca(e.pecas[i], k);
            if (!r)
                break;
            if (iguais > 0 && Compara(*r, k) == 0) {
                ++iguais;
            } else {
                k = *r;
                iguais = 1;
            }
            if (iguais == n) {
                candidatos.push_back(k.codigo);
                k.codigo += 1;
                iguais = 0;
                if (int(candidatos.size()) == kCodigosPorLeitura)
                    confere();
            }
        }
        if (!candidatos.empty() || todas->columns.empty())
            confere(); // with no record found, only for the columns
        m_tr->commit();
    } catch (...) {
        m_tr->rollbackQuietly();
        throw;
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
