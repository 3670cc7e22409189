#pragma once
// A central data module connected to a fresh demo database (register and
// server on the same file), a program folder of its own and a scripted
// prompt service.
#include "core/data/Impressora.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/untFuncoes.h"
#include "platform/db/Query.h"
#include "platform/ui/PromptService.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

class DmDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        antes = qgetenv("PDV_HOME");
        qputenv("PDV_HOME", home.path().toLocal8Bit());
        ReiniciaPastaProgramaIni();
        ReiniciaGlobais();
        // The printers of this station: none yet (its INI file is empty),
        // whatever an earlier test of the program mapped.
        CarregaMapaImpressoras();
        base = std::make_unique<pdv::test::TempDatabase>(true);
        dm = std::make_unique<TDM>();
        DM = dm.get();
        const QStringList p = {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey"),
                               QStringLiteral("lc_ctype=WIN1252")};
        for (pdv::db::Database *b : {&dm->IBDatabase, &dm->IBDatabaseServer}) {
            b->setDatabaseName(base->path());
            b->setParams(p);
            b->open();
        }
        iCodEmpresa = 1;
        iCodCaixa = 1;
        iCodUsuario = 1;
        dDataHoraAtual = QDateTime(QDate(2026, 3, 10), QTime(9, 30));
    }
    void TearDown() override
    {
        dm.reset();
        ReiniciaGlobais();
        ReiniciaPastaProgramaIni();
        if (antes.isNull())
            qunsetenv("PDV_HOME");
        else
            qputenv("PDV_HOME", antes);
    }
    // Runs a statement on a connection of its own (another station).
    void Executa(const QString &sql)
    {
        auto c = base->connect();
        c->executeImmediate(sql);
    }
    int Inteiro(const QString &sql)
    {
        auto c = base->connect();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        q.setSQL(sql);
        q.open();
        return q.field(0).asInteger();
    }
    // The first column of a query's first row (null when none).
    QVariant Valor(const QString &sql)
    {
        auto c = base->connect();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        q.setSQL(sql);
        q.open();
        return q.isEmpty() || q.field(0).isNull() ? QVariant() : q.field(0).toVariant();
    }

    QTemporaryDir home;
    QByteArray antes;
    std::unique_ptr<pdv::test::TempDatabase> base;
    std::unique_ptr<TDM> dm;
    ScriptedPromptService prompt;
};
