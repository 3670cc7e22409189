/*
 * Checks how a station gets its name, how the connectivity state is kept, and how the external
 * address is found. Names come from the ini file first and from the machine otherwise. The
 * connectivity tests share iStatusInternet, where 0 blocks further checks until something else
 * changes it. Local servers count requests, so the tests can tell a remembered answer from a new
 * one.
 */
#include "tests/core/test_estacao_apoio.h"
#include "tests/support/net/TestServers.h"

using pdv::testnet::CannedResponse;
using pdv::testnet::TestHttpServer;

namespace {

class EstacaoRede : public EstacaoTeste {};

// Reads the stored name straight from the ini file, so a test can tell what was saved from what
// RetornaNomeComputador returned.
QString LeNomeGravado()
{
    return LeValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"),
                      QStringLiteral("NomeComputador"));
}

} // namespace

TEST_F(EstacaoRede, TerminalServerNamesTheStationAfterTheWindowsUser)
{
    struct Caso {
        const char *maquina;
        bool servidor;
    };
    // The -SRV ending is not enough, as LOJA-SRV shows, and neither is VM at the start of a name.
    const Caso casos[] = {{"caixa-vm-srv", true}, {"MESTRE-SRV", true}, {"VM01", false}, {"LOJA-SRV", false}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.maquina);
        // A stored name wins over the machine name, so it is blanked or the previous round would
        // decide this one.
        GravaValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"),
                      QStringLiteral("NomeComputador"), QString());
        DefineNomeMaquina(QString::fromLatin1(c.maquina));
        if (c.servidor) {
            // The first call builds the name and stores it as built; the second finds it in the
            // ini file and returns it in capitals. Compare the two without regard to case.
            EXPECT_EQ(RetornaNomeComputador(), QStringLiteral("TS_caixa3"));
            EXPECT_EQ(LeNomeGravado(), QStringLiteral("TS_caixa3"));
            EXPECT_EQ(RetornaNomeComputador(), QStringLiteral("TS_CAIXA3"));
        } else {
            EXPECT_EQ(RetornaNomeComputador(), QString::fromLatin1(c.maquina).toUpper());
            // An ordinary machine name is not stored, so a later change of machine name still
            // takes effect.
            EXPECT_EQ(LeNomeGravado(), QString());
        }
    }
}

TEST_F(EstacaoRede, StationNameFromIniIsTrimmedAndUpperCased)
{
    GravaValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"),
                  QStringLiteral("NomeComputador"), QStringLiteral("  caixa 2  "));
    EXPECT_EQ(RetornaNomeComputador(), QStringLiteral("CAIXA 2"));
    DefineNomeMaquina(QStringLiteral("computador-muito-comprido-01"));
    // The machine name is cut to 15 characters, and unlike the station name it keeps its lower
    // case.
    EXPECT_EQ(RetornaNomeMaquina(), QStringLiteral("computador-muit"));
}

TEST_F(EstacaoRede, InternetCheckStopsAtFirstAnsweringAddressAndKeepsState)
{
    TestHttpServer servidor;
    // Even a 404 counts as being online, because what matters is that some server answered.
    servidor.setFallback([](const auto &) { return CannedResponse::text("ok", 404); });
    // Addresses are separated by semicolons and tried in order: the dead one fails, /a answers,
    // and /b is not asked.
    Servico(QStringLiteral("TesteInternet"), EnderecoMorto() + QLatin1Char(';') + servidor.url(QStringLiteral("/a"))
                                                 + QLatin1Char(';') + servidor.url(QStringLiteral("/b")));
    EXPECT_TRUE(VerificaInternet());
    EXPECT_EQ(iStatusInternet, -1); // success does not change the state
    ASSERT_EQ(servidor.requestCount(), 1);
    EXPECT_EQ(servidor.lastRequest().path, QByteArray("/a"));
}

TEST_F(EstacaoRede, OnceTheInternetCheckFailedItStaysFailedWithoutTraffic)
{
    Servico(QStringLiteral("TesteInternet"), EnderecoMorto());
    EXPECT_FALSE(VerificaInternet());
    EXPECT_EQ(iStatusInternet, 0);

    TestHttpServer servidor;
    servidor.setFallback([](const auto &) { return CannedResponse::text("ok"); });
    Servico(QStringLiteral("TesteInternet"), servidor.url(QStringLiteral("/")));
    // The address now works, but the failed state is believed without a new attempt, which spares
    // the user repeated timeouts.
    EXPECT_FALSE(VerificaInternet());
    EXPECT_EQ(servidor.requestCount(), 0);

    // Another part of the program may reset the state; then it tests again.
    iStatusInternet = 1;
    EXPECT_TRUE(VerificaInternet());
    EXPECT_EQ(servidor.requestCount(), 1);
}

TEST_F(EstacaoRede, ItemRoadReusesARecentSuccessAndNeverAFailure)
{
    TestHttpServer servidor;
    servidor.setFallback([](const auto &) { return CannedResponse::text("ok"); });
    Servico(QStringLiteral("TesteInternet"), servidor.url(QStringLiteral("/")));
    EXPECT_TRUE(VerificaInternetRecente());
    // Answered from the success just before, so the server still counts one request.
    EXPECT_TRUE(VerificaInternetRecente());
    EXPECT_EQ(servidor.requestCount(), 1);

    // A check of another path that failed is believed at once.
    iStatusInternet = 0;
    EXPECT_FALSE(VerificaInternetRecente());
    EXPECT_EQ(servidor.requestCount(), 1);

    // Past its time a success is asked again.
    iStatusInternet = -1;
    // An age limit of 0 makes the earlier success too old, which forces the second request.
    EXPECT_TRUE(VerificaInternetRecente(0));
    EXPECT_EQ(servidor.requestCount(), 2);
}

TEST_F(EstacaoRede, InternetCheckTimesOut)
{
    // The limits are far below the server's delay of 2000 ms, so the check ends in a timeout,
    // which sets the failed state like a refused connection.
    TemposLimiteRede() = {500, 500};
    TestHttpServer servidor;
    CannedResponse lenta = CannedResponse::text("ok");
    lenta.delayMs = 2000;
    servidor.setFallback([lenta](const auto &) { return lenta; });
    Servico(QStringLiteral("TesteInternet"), servidor.url(QStringLiteral("/")));
    EXPECT_FALSE(VerificaInternet());
    EXPECT_EQ(iStatusInternet, 0);
}

TEST_F(EstacaoRede, ExternalAddressFromTheCheckPage)
{
    TestHttpServer servidor;
    // The title also says Current IP, so the search has to go by the longer label before the
    // address and stop at the next tag.
    QByteArray resposta = "<html><head><title>Current IP Check</title></head><body>Current IP Address: 200.1.2.3</body></html>\r\n";
    servidor.on("GET", "/ip", CannedResponse::text(resposta));
    Servico(QStringLiteral("PaginaIP"), servidor.url(QStringLiteral("/ip")));
    EXPECT_EQ(ConsultaIPExterno(), QStringLiteral("200.1.2.3"));

    // Remembered for the run.
    EXPECT_EQ(RetornaIPExterno(), QStringLiteral("200.1.2.3"));
    EXPECT_EQ(RetornaIPExterno(), QStringLiteral("200.1.2.3"));
    // One request from ConsultaIPExterno, which always asks, and one from the first
    // RetornaIPExterno; the second of those is answered from memory.
    EXPECT_EQ(servidor.requestCount(), 2);
}

TEST_F(EstacaoRede, ExternalAddressFailuresGiveEmptyAndAreRetried)
{
    TestHttpServer servidor;
    servidor.on("GET", "/ip", CannedResponse::text("<html><body>Erro interno</body></html>", 500));
    Servico(QStringLiteral("PaginaIP"), servidor.url(QStringLiteral("/ip")));
    // An empty result is not remembered, so the next call asks again and can succeed.
    EXPECT_EQ(RetornaIPExterno(), QString());
    // The label is matched in any case, and the page may end without its closing tags.
    servidor.on("GET", "/ip", CannedResponse::text("<HTML><head><title>Current IP Check</title></head><body>CURRENT IP ADDRESS: 10.0.0.9<br>"));
    EXPECT_EQ(RetornaIPExterno(), QStringLiteral("10.0.0.9"));

    Servico(QStringLiteral("PaginaIP"), EnderecoMorto());
    EXPECT_EQ(ConsultaIPExterno(), QString());
}

TEST_F(EstacaoRede, FixedExternalAddressMakesNoRequest)
{
    TestHttpServer servidor;
    // The page would give a different address, so a wrong source would show in the value as well
    // as in the request count.
    servidor.setFallback([](const auto &) { return CannedResponse::text("1.1.1.1"); });
    Servico(QStringLiteral("PaginaIP"), servidor.url(QStringLiteral("/ip")));
    GravaValorIni(QStringLiteral("ip.ini"), QStringLiteral("IP"), QStringLiteral("IP"), QStringLiteral("189.9.8.7"));
    EXPECT_EQ(RetornaIPExterno(), QStringLiteral("189.9.8.7"));
    EXPECT_EQ(servidor.requestCount(), 0);
}
