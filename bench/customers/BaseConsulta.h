#pragma once
// What the look-up benchmarks share: the demo shop grown by a loader, the
// name-word index built once after the load (as a sorted build, so the
// benchmark does not wait on a hundred thousand index inserts), and the
// run of the cases against their budget.
#include <benchmark/benchmark.h>

#include "bench/BenchArgs.h"

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "platform/db/Script.h"

namespace consulta_bench {

struct Caso {
    const char *nome;
    std::function<void(benchmark::State &)> corpo;
};

// Creates the demo database in `pasta`, connects the central data module to
// it and runs `carrega` with the name-word indexes switched off.
inline TDM *CriaBase(const QString &pasta, const QString &arquivo, const QStringList &indices,
                     const std::function<void(pdv::db::Database &)> &carrega)
{
    const QString caminho = QDir(pasta).filePath(arquivo);
    const QString fonte = QStringLiteral(PDV_SOURCE_DIR);
    MotorComoOPrograma(caminho);
    pdv::db::createDatabaseFromScripts(caminho,
                                       {fonte + QStringLiteral("/db/schema"), fonte + QStringLiteral("/db/demo")});
    auto *dm = new TDM;
    DM = dm;
    const QStringList p = {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey"),
                           QStringLiteral("lc_ctype=WIN1252")};
    for (pdv::db::Database *b : {&dm->IBDatabase, &dm->IBDatabaseServer}) {
        b->setDatabaseName(caminho);
        b->setParams(p);
        b->open();
    }
    iCodEmpresa = 1;
    for (const QString &i : indices)
        dm->IBDatabase.executeImmediate(QStringLiteral("ALTER INDEX %1 INACTIVE").arg(i));
    carrega(dm->IBDatabase);
    for (const QString &i : indices)
        dm->IBDatabase.executeImmediate(QStringLiteral("ALTER INDEX %1 ACTIVE").arg(i));
    return dm;
}

// Runs the cases and checks each median against the budget; the exit status.
inline int Roda(int argc, char **argv, const char *oque, const QStringList &indices,
                const std::function<void(pdv::db::Database &)> &carrega, const std::vector<Caso> &casos,
                double orcamentoMs)
{
    QCoreApplication app(argc, argv);
    IniciaBenchmark(argc, argv);
    QTemporaryDir pasta(PastaNoDisco().filePath(QStringLiteral("consulta-XXXXXX")));
    TDM *dm = nullptr;
    try {
        if (!pasta.isValid())
            throw std::runtime_error("no temporary folder");
        std::fprintf(stderr, "creating the demo database with %s...\n", oque);
        dm = CriaBase(pasta.path(), QStringLiteral("consulta.fdb"), indices, carrega);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "could not make the benchmark database: %s\n", e.what());
        return 1;
    }
    for (const Caso &c : casos)
        benchmark::RegisterBenchmark(c.nome, c.corpo)->Unit(benchmark::kMillisecond);
    Medianas medianas;
    benchmark::RunSpecifiedBenchmarks(&medianas);
    benchmark::Shutdown();
    bool dentro = true;
    for (const Caso &c : casos)
        dentro = InformaOrcamento(c.nome, medianas, orcamentoMs * 1e6, "ms") && dentro;
    DM = nullptr;
    delete dm;
    return dentro ? 0 : 2;
}

} // namespace consulta_bench
