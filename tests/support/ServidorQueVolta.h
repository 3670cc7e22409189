#pragma once
// A program started as main() starts it, its shop's database served by a
// Firebird server of the test's own (ServidorPrivado) that the test kills
// and starts again: the program's connections pointed at the served copy,
// a value read from it as another station reads it, and the wait for the
// server caught as it shows (the server started again after it).
//
//   ServeNoServidor(servidor, base->path(), [this](const auto &...a) { GravaIni(a...); }, &nome);
//   ServidorQueVolta::QuandoEsperar(servidor, 1500, [&](TfrmEsperaConexao *w) { ++esperas; });
#include "tests/support/FirebirdServer.h"
#include "tests/support/ServidorPrivado.h"

#include "core/screens/FrmEsperaConexao.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>

namespace ServidorQueVolta {

// A copy of `origem` served by `servidor`, and VidOdo.ini's register and
// server connections on it (through `gravaIni`: file, section, key, value);
// its name, empty when the copy failed.
inline QString ServeBancoDoPrograma(
    pdv::test::ServidorPrivado &servidor, const QString &origem,
    const std::function<void(const QString &, const QString &, const QString &, const QString &)> &gravaIni)
{
    const QString nome = servidor.CopiaBanco(origem, QStringLiteral("loja.fdb"));
    if (nome.isEmpty())
        return nome;
    const QString ini = QStringLiteral("VidOdo.ini"), secao = QStringLiteral("ConfiguracaoLocal");
    for (const char *chave : {"CaminhoBancoPAF", "CaminhoBancoServer"})
        gravaIni(ini, secao, QString::fromLatin1(chave), nome);
    for (const char *chave : {"UsuarioDB", "UsuarioServerDB"})
        gravaIni(ini, secao, QString::fromLatin1(chave), pdv::test::FirebirdServer::user());
    for (const char *chave : {"SenhaDB", "SenhaServerDB"})
        gravaIni(ini, secao, QString::fromLatin1(chave), pdv::test::FirebirdServer::password());
    return nome;
}

// `servidor` started and the program's database served by it, as
// ServeBancoDoPrograma; `*nome` stays empty when the test cannot go on:
// skipped where no server can run here, failed otherwise.
inline void ServeNoServidor(
    pdv::test::ServidorPrivado &servidor, const QString &origem,
    const std::function<void(const QString &, const QString &, const QString &, const QString &)> &gravaIni,
    QString *nome)
{
    nome->clear();
    if (!servidor.impossivel().isEmpty())
        GTEST_SKIP() << servidor.impossivel().toStdString();
    QString erro;
    ASSERT_TRUE(servidor.Inicia(&erro)) << erro.toStdString();
    *nome = ServeBancoDoPrograma(servidor, origem, gravaIni);
    ASSERT_FALSE(nome->isEmpty()) << "a cópia do banco não foi servida";
}

// A value of the served database, read by a connection of its own (another
// station's): the first column of the first row as text, empty for none.
inline QString LeNoServidor(const QString &nome, const QString &sql)
{
    pdv::db::Database db(nome, {QStringLiteral("user_name=") + pdv::test::FirebirdServer::user(),
                                QStringLiteral("password=") + pdv::test::FirebirdServer::password()});
    db.open();
    pdv::db::Transaction tr(&db);
    pdv::db::Query q(&db, &tr);
    q.setSQL(sql);
    q.open();
    return q.isEmpty() || q.field(0).isNull() ? QString() : q.field(0).asString();
}

// The next wait for the server on screen: `naEspera` runs on it once, and
// the server is started again `ms` later.
inline void QuandoEsperar(pdv::test::ServidorPrivado &servidor, int ms,
                          const std::function<void(TfrmEsperaConexao *)> &naEspera)
{
    auto *vigia = new QTimer;
    vigia->setInterval(20);
    QObject::connect(vigia, &QTimer::timeout, [&servidor, vigia, ms, naEspera] {
        auto *w = qobject_cast<TfrmEsperaConexao *>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        vigia->stop();
        vigia->deleteLater();
        if (naEspera)
            naEspera(w);
        QTimer::singleShot(ms, [&servidor] {
            QString erro;
            EXPECT_TRUE(servidor.Inicia(&erro)) << erro.toStdString();
        });
    });
    vigia->start();
}

} // namespace ServidorQueVolta
