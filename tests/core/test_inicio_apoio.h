#pragma once
// The program started against a fresh demo database, as main() starts it
// (tests/support/ProgramaFixture.h), with a helper that points VidOdo.ini at
// another database or register/server layout.
#include "core/routines/Logs.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/USelEmp.h"
#include "platform/db/Query.h"
#include "tests/support/ProgramaFixture.h"
#include "tests/support/net/TestServers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <QUrlQuery>

// The SMS gateway the start-up's SMS module sends to, on 127.0.0.1: every
// company sends (InicioDemo::LigaGatewaySms), and each message received reads "destino|mensagem".
struct GatewaySmsTeste {
    pdv::testnet::TestHttpServer http;

    GatewaySmsTeste()
    {
        using pdv::testnet::CannedResponse;
        http.on("GET", "/internet", CannedResponse::text("ok"));
        http.on("POST", "/EnvioSms.aspx", CannedResponse::text("TAVONDSMS_ENVIADO_OK"));
    }

    QStringList Mensagens() const
    {
        QStringList r;
        for (const auto &req : http.requests()) {
            if (req.path != "/EnvioSms.aspx")
                continue;
            QByteArray corpo = req.body;
            corpo.replace('+', ' ');
            const QUrlQuery q(QString::fromUtf8(corpo));
            r << q.queryItemValue(QStringLiteral("destino"), QUrl::FullyDecoded) + QLatin1Char('|')
                    + q.queryItemValue(QStringLiteral("mensagem"), QUrl::FullyDecoded);
        }
        return r;
    }
};

class InicioDemo : public ProgramaFixture {
protected:
    void LigaGatewaySms(const GatewaySmsTeste &g)
    {
        Executa(QStringLiteral("UPDATE EMPRESA SET ENVIA_SMS = 'S'"));
        Executa(QStringLiteral("UPDATE PARAMETROS SET URL_SEND_SMS = '%1', ZUDAZEVOV_USUARIO = 'loja'")
                    .arg(g.http.url(QStringLiteral("/"))));
        GravaIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Servicos"), QStringLiteral("TesteInternet"),
                 g.http.url(QStringLiteral("/internet")));
    }

    // OFFLINE and the database of register and server (default: the copy).
    void EscreveIni(const QString &offline, const QString &caminho = QString())
    {
        const QString db = caminho.isEmpty() ? base->path() : caminho;
        const QString secao = QStringLiteral("ConfiguracaoLocal");
        GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("CaminhoBancoPAF"), db);
        GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("CaminhoBancoServer"), db);
        GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("OFFLINE"), offline);
    }

    // The central data module alone (no start-up), its register and server
    // connections open on the test's database, as DM.
    std::unique_ptr<TDM> ModuloDeDadosNaCopia()
    {
        auto dm = std::make_unique<TDM>();
        DM = dm.get();
        for (pdv::db::Database *b : {&dm->IBDatabase, &dm->IBDatabaseServer}) {
            b->setDatabaseName(base->path());
            b->setParams(pdv::test::embeddedParams());
            b->open();
        }
        return dm;
    }
};
