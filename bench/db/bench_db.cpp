// The database layer against the bare Firebird API on the same statements:
// a select of one product by key (three fields read) and a one-row insert
// with its commit. Both sides prepare once, run on the same connection and
// start and commit a transaction per operation, with the same parameters
// (read committed, record versions, lock wait), as the program does. The
// bare side also turns the text and the NUMERIC into QString and Currency,
// which the program needs from any access path.
//
// Each pair also runs inside one open transaction (argument 1): without the
// commit, which waits on the disk, the layer's own cost stands out.
//
// Budget: the layer within 1.3 times the bare API in CPU time: a commit's
// wall time is the disk's, which neither side decides and which a busy disk
// makes vary from one run to the next. What the disk does is compared
// instead by the synchronous writes each operation makes, which must be the
// same on both sides. The database lives beside the station's data folder,
// on its disk. The summary prints each ratio with both sides' wall times and
// writes; the exit code is 2 when one is over.

#include <benchmark/benchmark.h>

#include "bench/BenchArgs.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "platform/base/Currency.h"
#include "platform/base/Win1252.h"
#include "platform/db/Database.h"
#include "platform/db/FbApi.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

using namespace pdv::db;
using namespace Firebird;

namespace {

constexpr int kRows = 10000;
constexpr double kBudget = 1.30;

const char *const kSelect = "SELECT COD_PRO, NOME_PRO, VALOR_PRO FROM PRODUTO_BENCH WHERE COD_PRO = ?";
const char *const kInsert = "INSERT INTO PRODUTO_BENCH (COD_PRO, NOME_PRO, VALOR_PRO) VALUES (?, ?, ?)";

// The layer's transaction: read committed, record versions, write, wait 10 s.
const unsigned char kTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                              isc_tpb_wait, isc_tpb_lock_timeout, 1, 10};

// The same pseudo-random keys on both sides.
struct Keys {
    uint32_t state = 12345;
    int next()
    {
        state = state * 1664525u + 1013904223u;
        return int(state % kRows) + 1;
    }
};

QTemporaryDir *g_dir;
Database *g_db;
int g_nextCode = 1000000;
// Benchmark -> synchronous writes per operation.
std::map<std::string, double> g_escritas;

// Counts the synchronous writes of the loop that follows, per iteration.
class ContaEscritas {
public:
    ContaEscritas(const char *nome, const benchmark::State &state)
        : m_nome(std::string(nome) + "/" + std::to_string(state.range(0))), m_state(state),
          m_antes(escritas_sincronas::Agora())
    {
    }
    ~ContaEscritas()
    {
        if (m_state.iterations() > 0)
            g_escritas[m_nome] = double((escritas_sincronas::Agora() - m_antes).total()) / double(m_state.iterations());
    }

private:
    std::string m_nome;
    const benchmark::State &m_state;
    escritas_sincronas::Contagem m_antes;
};

QString productName(int code)
{
    return QStringLiteral("PRODUTO AÇÚCAR CRISTAL %1").arg(code);
}

void createDatabase()
{
    const QString path = g_dir->filePath(QStringLiteral("bench.fdb"));
    Database::createDatabase(path, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    g_db = new Database(path, {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey"),
                               QStringLiteral("lc_ctype=WIN1252")});
    g_db->open();
    g_db->executeImmediate(QStringLiteral("CREATE TABLE PRODUTO_BENCH (COD_PRO INTEGER NOT NULL PRIMARY KEY, "
                                          "NOME_PRO VARCHAR(100), VALOR_PRO NUMERIC(18,3))"));
    Transaction tr(g_db);
    Query q(g_db, &tr);
    q.setSQL(QStringLiteral("INSERT INTO PRODUTO_BENCH (COD_PRO, NOME_PRO, VALOR_PRO) VALUES (:COD, :NOME, :VALOR)"));
    for (int i = 1; i <= kRows; ++i) {
        q.paramByName(QStringLiteral("COD")).setInteger(i);
        q.paramByName(QStringLiteral("NOME")).setString(productName(i));
        q.paramByName(QStringLiteral("VALOR")).setCurrency(Currency::fromRaw(int64_t(i) * 1230));
        q.execSQL();
    }
    tr.commit();
}

// --- Through the layer

// state.range(0): 0 starts and commits a transaction per select, as the
// program does; 1 keeps one transaction open, which leaves the statement's
// own cost (where the layer's overhead would show) without the commit's.
void LayerSelectByKey(benchmark::State &state)
{
    const bool perSelect = state.range(0) == 0;
    Transaction tr(g_db);
    Query q(g_db, &tr);
    q.setSQL(QStringLiteral("SELECT COD_PRO, NOME_PRO, VALOR_PRO FROM PRODUTO_BENCH WHERE COD_PRO = :COD"));
    q.prepare();
    if (perSelect)
        tr.commit();
    Keys keys;
    ContaEscritas conta("LayerSelectByKey", state);
    for (auto _ : state) {
        if (perSelect)
            tr.startTransaction();
        q.paramByName(QStringLiteral("COD")).setInteger(keys.next());
        q.open();
        int cod = q.fieldByName(QStringLiteral("COD_PRO")).asInteger();
        QString nome = q.fieldByName(QStringLiteral("NOME_PRO")).asString();
        Currency valor = q.fieldByName(QStringLiteral("VALOR_PRO")).asCurrency();
        if (perSelect)
            tr.commit();
        benchmark::DoNotOptimize(cod);
        benchmark::DoNotOptimize(nome);
        benchmark::DoNotOptimize(valor);
    }
}

// state.range(0) as for the select: 0 commits each insert, 1 commits once at the end.
void LayerInsertCommit(benchmark::State &state)
{
    const bool perInsert = state.range(0) == 0;
    Transaction tr(g_db);
    Query q(g_db, &tr);
    q.setSQL(QStringLiteral("INSERT INTO PRODUTO_BENCH (COD_PRO, NOME_PRO, VALOR_PRO) VALUES (:COD, :NOME, :VALOR)"));
    q.prepare();
    if (perInsert)
        tr.commit();
    ContaEscritas conta("LayerInsertCommit", state);
    for (auto _ : state) {
        const int code = g_nextCode++;
        state.PauseTiming();
        const QString name = productName(code);
        state.ResumeTiming();
        if (perInsert)
            tr.startTransaction();
        q.paramByName(QStringLiteral("COD")).setInteger(code);
        q.paramByName(QStringLiteral("NOME")).setString(name);
        q.paramByName(QStringLiteral("VALOR")).setCurrency(Currency::fromRaw(int64_t(code % 1000) * 1230));
        q.execSQL();
        if (perInsert)
            tr.commit();
    }
    if (!perInsert)
        tr.commit();
}

// --- Through the bare API, on the same connection

struct BareStatement {
    IStatement *stmt = nullptr;
    IMessageMetadata *in = nullptr, *out = nullptr;
    std::vector<unsigned char> inBuf, outBuf;

    BareStatement(IAttachment *att, const char *sql, ThrowStatusWrapper &st)
    {
        ITransaction *t = att->startTransaction(&st, sizeof kTpb, kTpb);
        stmt = att->prepare(&st, t, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
        t->commit(&st);
        in = stmt->getInputMetadata(&st);
        out = stmt->getOutputMetadata(&st);
        inBuf.assign(in->getMessageLength(&st), 0);
        outBuf.assign(out->getMessageLength(&st), 0);
    }
    ~BareStatement()
    {
        in->release();
        out->release();
        stmt->release();
    }
};

void BareSelectByKey(benchmark::State &state)
{
    ThrowStatusWrapper st(fbMaster()->getStatus());
    IAttachment *att = g_db->attachment();
    {
        BareStatement s(att, kSelect, st);
        const unsigned codOff = s.in->getOffset(&st, 0), codNull = s.in->getNullOffset(&st, 0);
        unsigned off[3], nul[3];
        for (unsigned i = 0; i < 3; ++i) {
            off[i] = s.out->getOffset(&st, i);
            nul[i] = s.out->getNullOffset(&st, i);
        }
        const int scale = -s.out->getScale(&st, 2);
        const bool perSelect = state.range(0) == 0;
        ITransaction *t = perSelect ? nullptr : att->startTransaction(&st, sizeof kTpb, kTpb);
        Keys keys;
        ContaEscritas conta("BareSelectByKey", state);
        for (auto _ : state) {
            if (perSelect)
                t = att->startTransaction(&st, sizeof kTpb, kTpb);
            const int32_t key = keys.next();
            std::memcpy(s.inBuf.data() + codOff, &key, 4);
            std::memset(s.inBuf.data() + codNull, 0, 2);
            IResultSet *rs = s.stmt->openCursor(&st, t, s.in, s.inBuf.data(), s.out, 0);
            int cod = 0;
            QString nome;
            Currency valor;
            while (rs->fetchNext(&st, s.outBuf.data()) == IStatus::RESULT_OK) {
                const unsigned char *b = s.outBuf.data();
                short isNull;
                std::memcpy(&isNull, b + nul[0], 2);
                int32_t c = 0;
                if (!isNull)
                    std::memcpy(&c, b + off[0], 4);
                cod = c;
                std::memcpy(&isNull, b + nul[1], 2);
                if (!isNull) {
                    uint16_t len;
                    std::memcpy(&len, b + off[1], 2);
                    nome = win1252::decode(reinterpret_cast<const char *>(b + off[1] + 2), len);
                }
                std::memcpy(&isNull, b + nul[2], 2);
                if (!isNull) {
                    int64_t v;
                    std::memcpy(&v, b + off[2], 8);
                    valor = Currency::fromScaled(v, scale);
                }
            }
            rs->close(&st);
            rs = nullptr;
            if (perSelect)
                t->commit(&st);
            benchmark::DoNotOptimize(cod);
            benchmark::DoNotOptimize(nome);
            benchmark::DoNotOptimize(valor);
        }
        if (!perSelect)
            t->commit(&st);
    }
    st.dispose();
}

void BareInsertCommit(benchmark::State &state)
{
    ThrowStatusWrapper st(fbMaster()->getStatus());
    IAttachment *att = g_db->attachment();
    {
        BareStatement s(att, kInsert, st);
        unsigned off[3], nul[3];
        for (unsigned i = 0; i < 3; ++i) {
            off[i] = s.in->getOffset(&st, i);
            nul[i] = s.in->getNullOffset(&st, i);
        }
        const unsigned nameMax = s.in->getLength(&st, 1);
        const int scale = -s.in->getScale(&st, 2);
        const bool perInsert = state.range(0) == 0;
        ITransaction *t = perInsert ? nullptr : att->startTransaction(&st, sizeof kTpb, kTpb);
        ContaEscritas conta("BareInsertCommit", state);
        for (auto _ : state) {
            const int code = g_nextCode++;
            state.PauseTiming();
            const QString name = productName(code);
            state.ResumeTiming();
            if (perInsert)
                t = att->startTransaction(&st, sizeof kTpb, kTpb);
            unsigned char *b = s.inBuf.data();
            for (unsigned i = 0; i < 3; ++i)
                std::memset(b + nul[i], 0, 2);
            const int32_t c = code;
            std::memcpy(b + off[0], &c, 4);
            const QByteArray text = win1252::encode(name);
            const uint16_t len = uint16_t(std::min<qsizetype>(text.size(), nameMax));
            std::memcpy(b + off[1], &len, 2);
            std::memcpy(b + off[1] + 2, text.constData(), len);
            const int64_t v = Currency::fromRaw(int64_t(code % 1000) * 1230).toScaled(scale);
            std::memcpy(b + off[2], &v, 8);
            s.stmt->execute(&st, t, s.in, b, nullptr, nullptr);
            if (perInsert)
                t->commit(&st);
        }
        if (!perInsert)
            t->commit(&st);
    }
    st.dispose();
}

}

BENCHMARK(LayerSelectByKey)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareSelectByKey)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(LayerInsertCommit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareInsertCommit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Commits wait on the disk and the machine may be busy: by default each
    // benchmark runs five times, interleaved at random, and the medians compare.
    IniciaBenchmark(argc, argv, true);
    QTemporaryDir dir(PastaNoDisco().filePath(QStringLiteral("db-XXXXXX")));
    g_dir = &dir;
    try {
        createDatabase();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "could not make the benchmark database: %s\n", e.what());
        return 1;
    }
    MedeDisco();
    Medianas reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    int over = 0;
    const struct { const char *what, *layer, *bare; } pairs[] = {
        {"select by key", "LayerSelectByKey/0", "BareSelectByKey/0"},
        {"select by key, one open transaction", "LayerSelectByKey/1", "BareSelectByKey/1"},
        {"insert + commit", "LayerInsertCommit/0", "BareInsertCommit/0"},
        {"insert, one open transaction", "LayerInsertCommit/1", "BareInsertCommit/1"},
    };
    for (const auto &p : pairs) {
        auto l = reporter.ns.find(p.layer), b = reporter.ns.find(p.bare);
        if (l == reporter.ns.end() || b == reporter.ns.end()) {
            ++over;
            std::printf("budget: %s: NOT MEASURED (budget %.2f)\n", p.what, kBudget);
            continue;
        }
        const double ratio = l->second.cpuNs / b->second.cpuNs;
        // The same statements must make the same disk waits.
        const double el = g_escritas.count(p.layer) ? g_escritas[p.layer] : -1;
        const double eb = g_escritas.count(p.bare) ? g_escritas[p.bare] : -1;
        const bool mesmasEscritas = std::abs(el - eb) < 0.05;
        over += ratio > kBudget || !mesmasEscritas;
        std::printf("budget: %s: layer %.1f us CPU, bare %.1f us CPU, ratio %.2f (budget %.2f) %s; wall %.1f / %.1f us; "
                    "%.2f / %.2f synchronous writes per operation%s, the disk %.3f ms per synchronous write\n",
                    p.what, l->second.cpuNs / 1e3, b->second.cpuNs / 1e3, ratio, kBudget,
                    ratio > kBudget ? "OVER BUDGET" : "ok", l->second.realNs / 1e3, b->second.realNs / 1e3, el, eb,
                    mesmasEscritas ? "" : " DIFFER", DiscoMs());
    }
    delete g_db;
    return over ? 2 : 0;
}
