#pragma once
// A copy of the demo database on the Firebird server of the test run and
// "stations": connections of their own to it, as two registers of the shop
// would have. Tests skip themselves when no server runs.
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QUuid>
#include <QVariant>

#include <memory>

class BancoServidor : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString porque;
        if (!pdv::test::FirebirdServer::available(&porque))
            GTEST_SKIP() << porque.toStdString();
        nome = pdv::test::FirebirdServer::copyDatabase(
            pdv::test::templateDatabase(true),
            QStringLiteral("mesa_%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
    }
    void TearDown() override
    {
        if (!nome.isEmpty())
            pdv::test::FirebirdServer::dropDatabase(nome);
    }

    static QStringList Parametros()
    {
        using pdv::test::FirebirdServer;
        return {"user_name=" + FirebirdServer::user(), "password=" + FirebirdServer::password(),
                "lc_ctype=WIN1252"};
    }
    // A station's connection to the shop's database.
    std::unique_ptr<pdv::db::Database> Estacao() const
    {
        auto db = std::make_unique<pdv::db::Database>(nome, Parametros());
        db->open();
        return db;
    }
    void Executa(const QString &sql) const
    {
        auto db = Estacao();
        db->executeImmediate(sql);
    }
    QVariant Valor(const QString &sql) const
    {
        auto db = Estacao();
        pdv::db::Transaction tr(db.get());
        pdv::db::Query q(db.get(), &tr);
        q.setSQL(sql);
        q.open();
        return q.isEmpty() || q.field(0).isNull() ? QVariant() : q.field(0).toVariant();
    }
    int Inteiro(const QString &sql) const { return Valor(sql).toInt(); }

    QString nome;
};
