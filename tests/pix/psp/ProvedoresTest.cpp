// What single providers do apart from the common flow: their addresses per
// environment, token variations, error answers read into the problem
// record, certificate choice, and the operations of their own.
#include "PspFixture.h"
#include "tests/support/FusoDaMaquina.h"

#include "pix/psp/VUZoPSPBancoDoBrasil.h"
#include "pix/psp/VUZoPSPBradesco.h"
#include "pix/psp/VUZoPSPCatalogo.h"
#include "pix/psp/VUZoPSPGerenciaNet.h"
#include "pix/psp/VUZoPSPInter.h"
#include "pix/psp/VUZoPSPItau.h"
#include "pix/psp/VUZoPSPPagSeguro.h"
#include "pix/psp/VUZoPSPSantander.h"
#include "pix/psp/VUZoPSPSicoob.h"
#include "pix/psp/VUZoPSPSicredi.h"

#include <QUrlQuery>

#include <openssl/pem.h>
#include <openssl/x509.h>

namespace {

// Exercises the adapters of single payment providers where they differ from one another:
// addresses, token requests, headers, certificates and error texts. The address and catalogue
// tests work on the adapters alone. A typical server test builds a loopback server from the
// options made here, links an adapter to it, chooses the environment, prepares a charge and
// creates it, then reads the recorded requests. Canned answers and hooks must be in place before
// the call they are meant to change. Token, environment and API version carry over from one step
// of a test to the next.
LoopbackPsp::Opcoes opcoes(const QString &base, const QString &token, bool certificado = true)
{
    LoopbackPsp::Opcoes o;
    o.caminhoBase = base;
    o.caminhoToken = token;
    o.exigirCertificado = certificado;
    return o;
}

// Each kind of host at "https://<kind>.test": the base URL shows which
// host an environment takes and the path the provider's API has there.
TEST(Enderecos, BaseUrlPerProviderEnvironmentAndVersion)
{
    TVUZoPSPBradesco bradesco;
    TVUZoPSPBancoDoBrasil bb;
    TVUZoPSPSantander santander;
    TVUZoPSPSicoob sicoob;
    TVUZoPSPItau itau;
    TVUZoPSPPagSeguro pagseguro;
    TVUZoPSPGerenciaNet gerencianet;
    TVUZoPSPSicredi sicredi;
    TVUZoPSPInter inter;
    for (TVUZoPSP *p : std::initializer_list<TVUZoPSP *>{&bradesco, &bb, &santander, &sicoob, &itau, &pagseguro,
                                                        &gerencianet, &sicredi, &inter}) {
        TVUZoPSPEnderecos *e = EnderecosDoPSP(p);
        for (const QString &tipo : e->Tipos())
            e->Definir(tipo, QStringLiteral("https://%1.test/").arg(tipo));
    }
    // A row without a version function keeps the version set by an earlier row for the same
    // adapter. The second Banco do Brasil row, for example, still runs on version 1 and expects
    // /pix/v1, while the fourth runs on version 2. The order of the rows is therefore part of the
    // test.
    struct Caso {
        TVUZoPSP *psp;
        std::function<void()> versao;
        TVUZoPixCDAmbiente ambiente;
        const char *url;
    } casos[] = {
        {&bradesco, [&] { bradesco.setAPIVersao(braVersao1); }, ambTeste, "https://homologacao.test/v2"},
        {&bradesco, [&] { bradesco.setAPIVersao(braVersao2); }, ambPreProducao, "https://sandbox.test/v2"},
        {&bradesco, nullptr, ambProducao, "https://producao.test/v2"},
        {&bb, [&] { bb.setBBAPIVersao(apiVersao1); }, ambProducao, "https://api.test/pix/v1"},
        {&bb, nullptr, ambTeste, "https://homologacao.test/pix/v1"},
        {&bb, [&] { bb.setBBAPIVersao(apiVersao2); }, ambProducao, "https://pix.test/pix/v2"},
        {&bb, nullptr, ambPreProducao, "https://homologacao.test/pix/v2"},
        {&santander, nullptr, ambProducao, "https://producao.test/api/v1"},
        {&santander, nullptr, ambPreProducao, "https://homologacao.test/api/v1"},
        {&santander, nullptr, ambTeste, "https://sandbox.test/api/v1/sandbox"},
        {&sicoob, nullptr, ambProducao, "https://producao.test/pix/api/v2"},
        {&sicoob, nullptr, ambTeste, "https://sandbox.test/sicoob/sandbox/pix/api/v2"},
        {&itau, nullptr, ambProducao, "https://producao.test/pix_recebimentos/v2"},
        {&itau, nullptr, ambPreProducao, "https://portal.test/sandboxapi/pix_recebimentos_ext_v2/v2"},
        {&pagseguro, nullptr, ambProducao, "https://producao.test/instant-payments"},
        {&pagseguro, nullptr, ambTeste, "https://sandbox.test/instant-payments"},
        {&gerencianet, nullptr, ambTeste, "https://homologacao.test/v2"},
        {&sicredi, nullptr, ambProducao, "https://producao.test/api/v2"},
        {&inter, nullptr, ambTeste, "https://sandbox.test/pix/v2"},
    };
    for (const Caso &c : casos) {
        // An empty std::function tests false, and calling it would throw std::bad_function_call.
        if (c.versao)
            c.versao();
        EXPECT_EQ(c.psp->ObterURLAmbiente(c.ambiente), QString::fromLatin1(c.url));
    }
    // Nothing is built in: an address not configured stops the request.
    EnderecosDoPSP(&inter)->Definir(QStringLiteral("sandbox"), QStringLiteral("  "));
    // Spaces alone count as no address. The message names both the kind of host and the provider,
    // so the missing setting can be found from it.
    EXPECT_EQ(MensagemDe([&] { inter.ObterURLAmbiente(ambTeste); }),
              QStringLiteral("Endereço \"sandbox\" do PSP Inter não configurado"));
    // The kinds form a closed set for each adapter: "homologacao" exists for other providers, but
    // Inter refuses it at once instead of storing an address that would go unused.
    EXPECT_EQ(MensagemDe([&] { EnderecosDoPSP(&inter)->Definir(QStringLiteral("homologacao"), QStringLiteral("x")); }),
              QStringLiteral("Endereço do PSP desconhecido: homologacao"));
}

TEST(Catalogo, NamesOfTheSetUpAndTheirAdapters)
{
    // Walks the identifiers by number, so it relies on the enum values from pspShipay to pspInter
    // having no gaps. A provider added outside that range would not be covered here.
    for (int id = pspShipay; id <= pspInter; ++id) {
        const QString nome = PixNomeDoPSP(TVUZoPSPId(id));
        // The round trip from identifier to name and back also shows that no two providers in the
        // range share a name.
        EXPECT_EQ(PixPSPIdPorNome(nome), id) << nome.toStdString();
        auto psp = PixCriarPSP(TVUZoPSPId(id));
        // Must stop the test on a null pointer, because the next line uses the adapter.
        ASSERT_TRUE(psp);
        EXPECT_TRUE(EnderecosDoPSP(psp.get())) << nome.toStdString();
    }
    EXPECT_EQ(PixPSPIdPorNome(QStringLiteral("Itau")), pspItau);
    EXPECT_EQ(PixPSPIdPorNome(QStringLiteral("PixPdv")), pspPixPDV);
    // The match is exact: "Itau" is found above, while "itau" is not. An empty or unknown name
    // gives pspNenhum rather than an error.
    for (const char *outro : {"", "Nenhum", "Ailos", "itau", "Banco do Brasil"})
        EXPECT_EQ(PixPSPIdPorNome(QString::fromLatin1(outro)), pspNenhum) << outro;
    // No adapter stands behind pspNenhum, so a caller that passes on the result of a failed name
    // lookup has to expect a null pointer.
    EXPECT_FALSE(PixCriarPSP(pspNenhum));
}

class Provedor : public PspTeste {};

TEST_F(Provedor, SicoobSandboxWithoutItsTokenFailsBeforeAnyRequest)
{
    LoopbackPsp servidor(opcoes(QStringLiteral("/sicoob/sandbox/pix/api/v2"), QStringLiteral("/nenhum")));
    TVUZoPSPSicoob psp;
    ligarAoServidor(psp, servidor);
    cd.setPSP(&psp);
    // Three spaces are treated like a missing token.
    psp.setTokenSandbox(QStringLiteral("   "));
    // The charge itself is complete, so the missing token is what makes the call fail.
    prepararCobranca(psp);
    EXPECT_EQ(MensagemDe([&] { psp.epCob().CriarCobrancaImediata(); }),
              QStringLiteral("Access Token para o ambiente Sandbox não foi informado!"));
    // Counts what reached the server at all, so a token request would show up here as well as a
    // charge.
    EXPECT_EQ(servidor.servidor().requestCount(), 0);
    EXPECT_TRUE(log().contains(QStringLiteral("EVUZoPixHttpException: Access Token para o ambiente Sandbox não foi informado!")));
}

TEST_F(Provedor, SicoobProductionAsksForTheTokenWithTheClientIdAlone)
{
    LoopbackPsp::Opcoes o = opcoes(QStringLiteral("/pix/api/v2"), QStringLiteral("/auth/realms/cooperado/protocol/openid-connect/token"));
    // Matches the secret cleared on the adapter below: this client identifies itself without one.
    o.clientSecret = QString();
    LoopbackPsp servidor(o);
    TVUZoPSPSicoob psp;
    ligarAoServidor(psp, servidor);
    // Cleared after the link, so that no secret put in place by the link remains.
    psp.setClientSecret(QString());
    cd.setAmbiente(ambProducao);
    cd.setPSP(&psp);
    prepararCobranca(psp);
    ASSERT_TRUE(psp.epCob().CriarCobrancaImediata()) << psp.epCob().Problema().AsJSON().toStdString();
    // The token is asked for before the charge, so it is the first request on record.
    const RecordedRequest token = servidor.requisicoes().first();
    EXPECT_EQ(token.path, "/auth/realms/cooperado/protocol/openid-connect/token");
    // The client id travels in the form body and no secret field goes with it. The scopes are
    // separated by %20, not by a plus sign.
    EXPECT_EQ(token.body, "grant_type=client_credentials&client_id=cliente-loopback&scope=cob.write%20cob.read%20pix.write%20pix.read");
    EXPECT_TRUE(token.header("Authorization").isEmpty());
    // With neither a secret nor an Authorization header, the client certificate is the other proof
    // of identity in this request.
    EXPECT_EQ(token.clientCertSubject, pdv::testnet::TestCertificates::get().clientSubject);
}

TEST_F(Provedor, SantanderRefusesATokenIssuedToAnotherClient)
{
    LoopbackPsp servidor(opcoes(QStringLiteral("/api/v1"), QStringLiteral("/oauth/token")));
    // This hook changes an answer after the server has built it. It touches just the successful
    // token answer, so the adapter gets a well-formed token whose client_id is not its own.
    servidor.setDepois([](const RecordedRequest &req, CannedResponse &r) {
        if (req.path == "/oauth/token" && r.status == 200) {
            J j = corpoJson(r.body);
            j["client_id"] = "outro-cliente";
            r.body = QByteArray::fromStdString(j.dump());
        }
    });
    TVUZoPSPSantander psp;
    ligarAoServidor(psp, servidor);
    // The same value as the server's client id, so the altered answer is the one difference the
    // adapter can object to.
    psp.setConsumerKey(QStringLiteral("cliente-loopback"));
    cd.setAmbiente(ambPreProducao);
    cd.setPSP(&psp);
    prepararCobranca(psp);
    EXPECT_EQ(MensagemDe([&] { psp.epCob().CriarCobrancaImediata(); }), QStringLiteral("Cliente_Id diferente do Informado"));
    // A refused token must leave nothing behind. Had it been kept, the next request could go out
    // with it.
    EXPECT_FALSE(psp.Autenticado());
    EXPECT_TRUE(psp.Token().isEmpty());
    // Outside the sandbox the PFX is presented, and the token URL carries the grant.
    const RecordedRequest token = servidor.requisicoes().first();
    // The target includes the query string, unlike the path compared in the hook above.
    EXPECT_EQ(token.target, "/oauth/token?grant_type=client_credentials");
    EXPECT_EQ(token.clientCertSubject, pdv::testnet::TestCertificates::get().clientSubject);
    EXPECT_EQ(psp.ConsumerKey(), QStringLiteral("cliente-loopback"));
}

TEST_F(Provedor, BancoDoBrasilErrorAnswersFillTheProblemRecord)
{
    LoopbackPsp servidor(opcoes(QStringLiteral("/pix/v2"), QStringLiteral("/oauth/token")));
    TVUZoPSPBancoDoBrasil psp;
    psp.setBBAPIVersao(apiVersao2);
    ligarAoServidor(psp, servidor);
    cd.setPSP(&psp);
    // In the "erros" shape, "ocorrencia" becomes the title, "mensagem" the detail and "codigo" the
    // status. The text "4769515" is read as the number 4769515, while "X12" is no number and gives
    // -1. In the second shape, "error", "message" and "statusCode" take those three places.
    struct Caso {
        const char *corpo;
        const char *title;
        int status;
        const char *detail;
    } casos[] = {
        {R"({"erros":[{"codigo":"4769515","versao":"1","mensagem":"A chave informada não pertence ao recebedor.","ocorrencia":"CHPIX-01"}]})",
         "CHPIX-01", 4769515, "A chave informada não pertence ao recebedor."},
        {R"({"erros":[{"codigo":"X12","mensagem":"Código não numérico","ocorrencia":"OC-2"}]})", "OC-2", -1, "Código não numérico"},
        {R"({"statusCode":403,"error":"Forbidden","message":"Acesso negado ao recurso"})", "Forbidden", 403, "Acesso negado ao recurso"},
        // Nothing in the provider's shapes: the problem record as the API gives it.
        {R"({"type":"x","title":"Cobrança inválida","status":400,"detail":"Campo valor"})", "Cobrança inválida", 400, "Campo valor"},
    };
    for (const Caso &c : casos) {
        // The answer is set again in each pass, before the charge that is to receive it.
        servidor.responder("POST", QStringLiteral("/cob"), CannedResponse::json(c.corpo, 400));
        prepararCobranca(psp);
        // An error answer to a charge gives false and a filled problem record. It does not throw,
        // unlike the charge list at the end of this test.
        EXPECT_FALSE(psp.epCob().CriarCobrancaImediata()) << c.corpo;
        EXPECT_EQ(psp.epCob().Problema().title, QString::fromUtf8(c.title)) << c.corpo;
        EXPECT_EQ(psp.epCob().Problema().status, c.status) << c.corpo;
        EXPECT_EQ(psp.epCob().Problema().detail, QString::fromUtf8(c.detail)) << c.corpo;
    }
    // An "erros" list that is empty: what the HTTP answer says.
    servidor.responder("POST", QStringLiteral("/cob"), CannedResponse::json(R"({"erros":[],"ocorrencia":""})", 422));
    prepararCobranca(psp);
    EXPECT_FALSE(psp.epCob().CriarCobrancaImediata());
    // With no entry to read, the status falls back to the HTTP code 422, and the title must still
    // say something.
    EXPECT_EQ(psp.epCob().Problema().status, 422);
    EXPECT_FALSE(psp.epCob().Problema().title.isEmpty());

    // A charge answer with both texts is left alone.
    servidor.setDepois([](const RecordedRequest &req, CannedResponse &r) {
        // The canned answers no longer apply here: the server creates this charge itself and
        // answers 201, which is the status the hook waits for.
        if (req.method == "POST" && r.status == 201) {
            J j = corpoJson(r.body);
            j["pixCopiaECola"] = "texto-do-psp";
            j["textoImagemQRcode"] = "outro-texto";
            r.body = QByteArray::fromStdString(j.dump());
        }
    });
    prepararCobranca(psp);
    ASSERT_TRUE(psp.epCob().CriarCobrancaImediata());
    // The text under pixCopiaECola wins over textoImagemQRcode. The latter is used when it comes
    // alone, as the first-version test shows.
    EXPECT_EQ(psp.epCob().CobGerada().pixCopiaECola(), QStringLiteral("texto-do-psp"));

    // A charge list the provider does not offer.
    servidor.responder("GET", QStringLiteral("/cob"), CannedResponse::json(R"({"erros":[]})", 404));
    // For a list of charges, a 404 is reported as an operation the provider does not have, not as
    // a charge that was not found.
    EXPECT_EQ(MensagemDe([&] {
                  psp.epCob().ConsultarCobrancas(QDateTime::currentDateTime().addDays(-1), QDateTime::currentDateTime());
              }),
              QStringLiteral("Endpoint não implementado pelo PSP"));
}

TEST_F(Provedor, BancoDoBrasilFirstVersionPathsAndPeriodInUtc)
{
    LoopbackPsp servidor(opcoes(QStringLiteral("/pix/v1"), QStringLiteral("/oauth/token")));
    // No version is set, so the adapter works in its default. The paths below show that to be the
    // first version.
    TVUZoPSPBancoDoBrasil psp;
    ligarAoServidor(psp, servidor);
    cd.setPSP(&psp);
    servidor.setAntes([](RecordedRequest &req) -> std::optional<CannedResponse> {
        // The first version creates a charge with PUT on a path that ends in a slash. The answer
        // carries the QR text under textoImagemQRcode alone.
        if (req.method == "PUT" && req.path == "/pix/v1/cobqrcode/")
            return CannedResponse::json(R"({"txid":"ABCDEFGHIJKLMNOPQRSTUVWXYZ12345","status":"ATIVA","textoImagemQRcode":"00020101"})", 200);
        return std::nullopt;
    });
    prepararCobranca(psp);
    ASSERT_TRUE(psp.epCob().CriarCobrancaImediata()) << psp.epCob().Problema().AsJSON().toStdString();
    EXPECT_EQ(servidor.requisicoes().last().method, "PUT");
    // Taken from textoImagemQRcode, as the answer has no pixCopiaECola.
    EXPECT_EQ(psp.epCob().CobGerada().pixCopiaECola(), QStringLiteral("00020101"));

    // The received PIX of a period: the station's time sent as UTC. The
    // machine's zone comes back as it was: the token's validity was taken
    // on its clock.
    {
        const FusoDaMaquina saoPaulo("America/Sao_Paulo");
        // These are local times, so they have to be read under the zone switched on above. São
        // Paulo was three hours behind UTC on that date: 08:00 becomes 11:00Z and 20:30 becomes
        // 23:30Z.
        const QDateTime inicio(QDate(2025, 3, 1), QTime(8, 0)), fim(QDate(2025, 3, 1), QTime(20, 30));
        psp.epPix().ConsultarPixRecebidos(inicio, fim);
        const QUrlQuery q(QString::fromUtf8(servidor.requisicoes().last().query));
        // Fully decoded, so the comparison holds whether or not the colons were percent-encoded in
        // the query.
        EXPECT_EQ(q.queryItemValue(QStringLiteral("inicio"), QUrl::FullyDecoded),
                  QStringLiteral("2025-03-01T11:00:00.000Z"));
        EXPECT_EQ(q.queryItemValue(QStringLiteral("fim"), QUrl::FullyDecoded), QStringLiteral("2025-03-01T23:30:00.000Z"));
    }

    // Production on the second version needs the whole certificate.
    psp.setBBAPIVersao(apiVersao2);
    // With the PFX removed, a certificate file alone is left. Without its private key the pair is
    // incomplete, and the call must end in the message below.
    psp.setArquivoPFX(QString());
    psp.setArquivoCertificado(pdv::testnet::TestCertificates::get().clientCert);
    cd.setAmbiente(ambProducao);
    prepararCobranca(psp);
    EXPECT_EQ(MensagemDe([&] { psp.epCob().CriarCobrancaImediata(); }), QStringLiteral("Certificado e/ou Chave Privada não informados"));
}

TEST_F(Provedor, BancoDoBrasilPaymentSimulationOnTheHomologationPortal)
{
    LoopbackPsp servidor(opcoes(QStringLiteral("/pix/v2"), QStringLiteral("/oauth/token")));
    TVUZoPSPBancoDoBrasil psp;
    psp.setBBAPIVersao(apiVersao2);
    ligarAoServidor(psp, servidor);
    cd.setPSP(&psp);
    // No application key is set yet, but the complaint is about the blank text: that argument is
    // checked first. The second call passes it and reaches the key.
    EXPECT_EQ(MensagemDe([&] {
                  int c;
                  QString t;
                  psp.SimularPagamentoPIX(QStringLiteral(" "), c, t);
              }),
              QStringLiteral("Parâmetros pixCopiaECola inválido ou não informado"));
    EXPECT_EQ(MensagemDe([&] {
                  int c;
                  QString t;
                  psp.SimularPagamentoPIX(QStringLiteral("000201"), c, t);
              }),
              QStringLiteral("Parâmetros DeveloperApplicationKey inválido ou não informado"));
    // Registered on the inner HTTP server with a full path, because the simulation lies outside
    // the /pix/v2 base of this provider.
    servidor.servidor().on("POST", "/testes-portal-desenvolvedor/v1/boletos-pix/pagar",
                           CannedResponse::json(R"({"code":0,"texto":"Pagamento efetuado"})"));
    psp.setDeveloperApplicationKey(QStringLiteral("app-key-homologacao"));
    // Starts at -1 so that the 0 expected below can only have come from the answer.
    int codigo = -1;
    QString texto;
    psp.SimularPagamentoPIX(QStringLiteral("000201"), codigo, texto);
    EXPECT_EQ(codigo, 0);
    EXPECT_EQ(texto, QStringLiteral("Pagamento efetuado"));
    const RecordedRequest r = servidor.requisicoes().last();
    EXPECT_EQ(r.body, R"({"pix":"000201"})");
    // The application key goes in the query string, while the bearer token is the one the server
    // issued last.
    EXPECT_EQ(r.query, "gw-app-key=app-key-homologacao");
    EXPECT_EQ(r.header("Authorization"), "Bearer " + servidor.ultimoToken().toUtf8());
}

TEST_F(Provedor, ItauPresentsItsCertificateInProductionOnly)
{
    {
        LoopbackPsp servidor(opcoes(QStringLiteral("/pix_recebimentos/v2"), QStringLiteral("/as/token.oauth2")));
        TVUZoPSPItau psp;
        // Both halves of this test link the same kind of certificate material. What is presented
        // therefore depends on the environment, not on what is configured.
        ligarAoServidor(psp, servidor, Material::PemArquivos);
        psp.setxCorrelationID(QStringLiteral(" pedido-1 "));
        cd.setAmbiente(ambProducao);
        cd.setPSP(&psp);
        prepararCobranca(psp);
        ASSERT_TRUE(psp.epCob().CriarCobrancaImediata()) << psp.epCob().Problema().AsJSON().toStdString();
        // Covers the token request as well as the charge, since both are on record.
        for (const RecordedRequest &r : servidor.requisicoes()) {
            EXPECT_EQ(r.clientCertSubject, pdv::testnet::TestCertificates::get().clientSubject);
            // The spaces around the configured value are trimmed.
            EXPECT_EQ(r.header("x-correlationID"), "pedido-1");
            EXPECT_TRUE(linhaCabecalho(r, "x-sandbox-token").isEmpty());
        }
        // The component outlives this block, so it must let go of the adapter before the adapter
        // is destroyed at the closing brace.
        cd.setPSP(nullptr);
    }
    // The last option lets the server accept connections without a client certificate, which the
    // pre-production half needs.
    LoopbackPsp servidor(opcoes(QStringLiteral("/sandboxapi/pix_recebimentos_ext_v2/v2"), QStringLiteral("/api/jwt"), false));
    TVUZoPSPItau psp;
    ligarAoServidor(psp, servidor, Material::PemArquivos);
    psp.setSandboxStatusCode(QStringLiteral("201"));
    cd.setAmbiente(ambPreProducao);
    cd.setPSP(&psp);
    prepararCobranca(psp);
    ASSERT_TRUE(psp.epCob().CriarCobrancaImediata()) << psp.epCob().Problema().AsJSON().toStdString();
    for (const RecordedRequest &r : servidor.requisicoes()) {
        EXPECT_TRUE(r.clientCertSubject.isEmpty());
        EXPECT_TRUE(linhaCabecalho(r, "x-sandbox-token").isEmpty());
    }
    // The configured sandbox status code is passed on as a query parameter of the charge.
    EXPECT_EQ(servidor.requisicoes().last().query, "status_code=201");
}

TEST_F(Provedor, ItauCertificateRequestSignedWithTheConfiguredKey)
{
    LoopbackPsp servidor(opcoes(QStringLiteral("/sandboxapi/pix_recebimentos_ext_v2/v2"), QStringLiteral("/api/jwt"), false));
    TVUZoPSPItau psp;
    ligarAoServidor(psp, servidor, Material::Nenhum);
    cd.setPSP(&psp);
    // The application name is checked before the private key. Setting the name moves the failure
    // on to the key.
    EXPECT_EQ(MensagemDe([&] { psp.GerarCertificadoCSR(); }), QStringLiteral("Propriedade VUZoPixCD.DadosAutomacao.NomeAplicacao não atribuida"));
    cd.DadosAutomacao().NomeAplicacao = QStringLiteral("PDV");
    EXPECT_EQ(MensagemDe([&] { psp.GerarCertificadoCSR(); }), QStringLiteral("Propriedade ChavePrivada não atribuida"));

    // The key the application hands over when asked for it.
    QFile chave(pdv::testnet::TestCertificates::get().clientKey);
    ASSERT_TRUE(chave.open(QIODevice::ReadOnly));
    const QByteArray pem = chave.readAll();
    QList<TVUZoPSPCredencial> pedidas;
    // Called when the adapter lacks a credential. The handler notes which one was wanted and
    // answers through the reference parameter. It captures locals by reference, so it must not be
    // called after this test ends.
    psp.QuandoNecessitarCredenciais = [&](TVUZoPSPCredencial tipo, QString &resposta) {
        pedidas << tipo;
        resposta = QString::fromLatin1(pem);
    };
    const QString csr = psp.GerarCertificadoCSR();
    // Exactly one question, and for the private key: nothing else was missing.
    EXPECT_EQ(pedidas, QList<TVUZoPSPCredencial>{crePrivKey});

    // A named variable rather than a temporary, because the memory BIO reads these bytes in place
    // and does not copy them.
    const QByteArray csrPem = csr.toLatin1();
    BIO *bio = BIO_new_mem_buf(csrPem.constData(), int(csrPem.size()));
    X509_REQ *req = PEM_read_bio_X509_REQ(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    // A null request would crash the OpenSSL calls below, so the test stops here if the text is
    // not a readable PEM request.
    ASSERT_TRUE(req);
    char linha[512];
    X509_NAME_oneline(X509_REQ_get_subject_name(req), linha, sizeof linha);
    // The subject joins values from different places: OU is the application name set above, and CN
    // is the client id.
    EXPECT_EQ(QString::fromUtf8(linha), QStringLiteral("/C=BR/ST=SP/L=Sao Paulo/O=Loja Teste/OU=PDV/CN=cliente-loopback"));
    // This call returns a reference of its own, which has to be freed apart from the request.
    EVP_PKEY *chavePublica = X509_REQ_get_pubkey(req);
    // A certificate request is signed with the private key that belongs to the public key inside
    // it, so it can be verified with nothing but itself.
    EXPECT_EQ(X509_REQ_verify(req, chavePublica), 1);
    const X509_ALGOR *alg = nullptr;
    // The algorithm pointer still belongs to the request: it is not freed here, and it is read
    // before the request is released.
    X509_REQ_get0_signature(req, nullptr, &alg);
    EXPECT_EQ(OBJ_obj2nid(alg->algorithm), NID_sha512WithRSAEncryption);
    EVP_PKEY_free(chavePublica);
    X509_REQ_free(req);

    // The request of the certificate: the CSR as text, the temporary token, no client certificate.
    servidor.servidor().on("POST", "/sandboxapi/seguranca/v1/certificado/solicitacao",
                           CannedResponse::text("-----BEGIN CERTIFICATE-----\nMII...\n-----END CERTIFICATE-----\n"));
    const QString certificado = psp.SolicitarCertificado(QStringLiteral("token-temporario"));
    EXPECT_TRUE(certificado.startsWith(QStringLiteral("-----BEGIN CERTIFICATE-----")));
    const RecordedRequest r = servidor.requisicoes().last();
    // The token passed as an argument is used for this one request, in place of one fetched from
    // the server.
    EXPECT_EQ(r.header("Authorization"), "Bearer token-temporario");
    EXPECT_EQ(r.header("Content-Type"), "text/plain");
    EXPECT_TRUE(r.body.startsWith("-----BEGIN CERTIFICATE REQUEST-----"));
    EXPECT_TRUE(r.clientCertSubject.isEmpty());

    servidor.servidor().on("POST", "/sandboxapi/seguranca/v2/certificado/renovacao", CannedResponse::text("recusado", 403));
    EXPECT_EQ(MensagemDe([&] { psp.RenovarCertificado(); }),
              QStringLiteral("Erro HTTP: 403, Metodo: POST, URL: %1/sandboxapi/seguranca/v2/certificado/renovacao")
                  .arg(servidor.urlHost()));
    // Renewal takes no token argument and goes out with the ordinary access token, even though the
    // answer is a refusal.
    EXPECT_EQ(servidor.requisicoes().last().header("Authorization"), "Bearer " + servidor.ultimoToken().toUtf8());
}

TEST_F(Provedor, PagSeguroGeneralApiGetsNoClientCertificate)
{
    LoopbackPsp servidor(opcoes(QStringLiteral("/secure/instant-payments"), QStringLiteral("/secure/pix/oauth2")));
    pdv::testnet::TestHttpServer::Options so;
    so.tls = true;
    // The second server asks for a client certificate during the TLS handshake. An empty subject
    // below thus means that the adapter held its certificate back, not that nobody asked for it.
    so.requestClientCert = true;
    pdv::testnet::TestHttpServer geral(so);
    TVUZoPSPPagSeguro psp;
    ligarAoServidor(psp, servidor, Material::PemArquivos);
    // The extra /secure segment belongs to the configured address. The adapter adds
    // /instant-payments to it, which gives the base path the first server was built with.
    EnderecosDoPSP(&psp)->Definir(QStringLiteral("sandbox"), servidor.urlHost() + QStringLiteral("/secure"));
    EnderecosDoPSP(&psp)->Definir(QStringLiteral("sandboxGeral"), geral.baseUrl());
    // The general host of production points to the same server, so a call that picked the wrong
    // environment would still stay on the loopback.
    EnderecosDoPSP(&psp)->Definir(QStringLiteral("producaoGeral"), geral.baseUrl());
    cd.setPSP(&psp);

    // Here the identifier is given and the token is missing. The next call lacks both and
    // complains about the identifier, so that one is checked first.
    EXPECT_EQ(MensagemDe([&] { psp.SimularPagamentoPIX(QStringLiteral("ABC")); }),
              QStringLiteral("Token para simular pagamento não informado"));
    EXPECT_EQ(MensagemDe([&] { psp.SimularPagamentoPIX(QStringLiteral("  ")); }),
              QStringLiteral("Parâmetros txID inválido ou não informado"));
    EXPECT_EQ(geral.requestCount(), 0);

    psp.setTokenPay(QStringLiteral("token-conta"));
    geral.on("POST", "/pix/pay/TX123", CannedResponse::json("{}"));
    EXPECT_TRUE(psp.SimularPagamentoPIX(QStringLiteral(" TX123 ")));
    // A copy of the record, assigned again further down once other requests have been made.
    RecordedRequest r = geral.lastRequest();
    EXPECT_EQ(r.body, R"({"status":"PAID","tx_id":" TX123 "})");
    EXPECT_EQ(r.header("Authorization"), "Bearer token-conta");
    EXPECT_TRUE(r.clientCertSubject.isEmpty());

    // An answer of 201 counts as success, just as the 200 kind does. The two values come back
    // through the reference arguments.
    geral.on("POST", "/oauth2/application", CannedResponse::json(R"({"client_id":"novo-id","client_secret":"novo-segredo"})", 201));
    QString id, segredo;
    EXPECT_TRUE(psp.SolicitarCredenciais(QStringLiteral("PDV Loja"), id, segredo));
    EXPECT_EQ(id, QStringLiteral("novo-id"));
    EXPECT_EQ(segredo, QStringLiteral("novo-segredo"));
    EXPECT_EQ(geral.lastRequest().body, R"({"name":"PDV Loja"})");

    // The certificate and the key travel as Base64 inside the JSON. The caller must receive the
    // decoded bytes, "PEM-CERT" and "PEM-KEY", with the certificate's identifier beside them.
    geral.on("POST", "/certificates",
             CannedResponse::json(QByteArray(R"({"id":"cert-9","pem":")") + QByteArray("PEM-CERT").toBase64() + R"(","key":")"
                                  + QByteArray("PEM-KEY").toBase64() + R"("})"));
    QByteArray cert, key;
    QString idCert;
    EXPECT_TRUE(psp.SolicitarCertificado(QStringLiteral("tok-desafio"), QStringLiteral("desafio-1"), cert, key, idCert));
    EXPECT_EQ(cert, "PEM-CERT");
    EXPECT_EQ(key, "PEM-KEY");
    EXPECT_EQ(idCert, QStringLiteral("cert-9"));
    r = geral.lastRequest();
    // The challenge goes in a header of its own, and the token that came with it replaces the
    // account token set earlier.
    EXPECT_EQ(r.header("X_CHALLENGE"), "desafio-1");
    EXPECT_EQ(r.header("Authorization"), "Bearer tok-desafio");

    geral.on("POST", "/oauth2/token", CannedResponse::json("{}", 400));
    QString desafio, tokenDesafio;
    // A refusal ends in an exception that names the general host, which also shows which of the
    // two servers was asked.
    EXPECT_EQ(MensagemDe([&] { psp.SolicitarDesafioCertificado(desafio, tokenDesafio); }),
              QStringLiteral("Erro HTTP: 400, Metodo: POST, URL: %1/oauth2/token").arg(geral.baseUrl()));
}

} // namespace
