// The SmartTEF client against the loopback service: the token once, the
// headers and bodies of the calls, success codes, error answers, inputs
// refused before anything is sent.
#include "tef/smarttef/VUZoTEFSmartTEFAPI.h"
#include "tests/support/smarttef/LoopbackSmartTef.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using pdv::testnet::CannedResponse;
using pdv::testsmarttef::LoopbackSmartTef;

namespace {

// Each test runs a real client against its own loopback HTTPS service, then checks both sides:
// what the client returned or raised, and which requests the service recorded. `servico` is
// declared before `c`, so it outlives the client that calls it.
class ClienteSmartTef : public ::testing::Test {
protected:
    void SetUp() override
    {
        c.URLBase = servico.url();
        // The client is given the service's own CA file, as no public authority would vouch for a
        // loopback server.
        c.ConfiguracaoHttp().caFile = servico.arquivoCA();
        c.CNPJLoja = QStringLiteral("12345678000195");
        c.CNPJIntegrador = QStringLiteral("98765432000110");
        c.JWTTokenIntegrador = QStringLiteral("jwt-do-integrador");
        // The integrator and store keys differ so that a test can tell which of them went out with
        // a call.
        c.GWTokenIntegrador = QStringLiteral("chave-integrador");
        c.GWTokenLoja = QStringLiteral("chave-loja");
        // Log lines are collected in order, so tests can check both the steps taken and the errors
        // reported.
        c.Log = [this](const QString &l) { log << l; };
    }
    void PreencheOrdem()
    {
        // The smallest order these tests need. Tests of failures after the input check call this
        // first, or Criar would be refused for an empty order before reaching the network.
        auto &o = c.OrdemPagamento().OrdemPagamentoSolicitada();
        o.value = 25.9;
        o.charge_id = QStringLiteral("VEN_7");
        o.has_details = true;
    }
    // Parsing makes a comparison independent of member order and spacing; where order matters,
    // tests compare the body text instead.
    static nlohmann::json Corpo(const pdv::testnet::RecordedRequest &r) { return nlohmann::json::parse(r.body.toStdString()); }

    LoopbackSmartTef servico;
    TVUZoSmartTEF c;
    QStringList log;
};

} // namespace

TEST_F(ClienteSmartTef, TheFirstCallFetchesTheTokenAndLaterCallsReuseIt)
{
    PreencheOrdem();
    IVUZoSmartTEFOrderResponsePtr r;
    ASSERT_TRUE(c.OrdemPagamento().Criar(r));
    EXPECT_EQ(r->payment_identifier(), "PAY-0001");
    EXPECT_EQ(r->payment_status(), TVUZoSmartTEFStatus::stsPDT);
    // One call by the test, two requests on the wire: the token, then the order.
    ASSERT_EQ(servico.servidor().requestCount(), 2);

    const auto token = servico.requisicoes("/integrator/store/get/token").at(0);
    // The token request is signed with the integrator's JWT and key; the order below uses the
    // token just received and the store's key. Mixing up the pairs would show here.
    EXPECT_EQ(token.header("Authorization"), "Bearer jwt-do-integrador");
    EXPECT_EQ(token.header("Ocp-Apim-Subscription-Key"), "chave-integrador");
    EXPECT_EQ(Corpo(token), (nlohmann::json{{"cnpj", "12345678000195"}, {"cnpj_integrador", "98765432000110"}}));

    const auto cria = servico.requisicoes("/commands/order/create").at(0);
    EXPECT_EQ(cria.header("Authorization"), "Bearer token-loja-1");
    EXPECT_EQ(cria.header("Ocp-Apim-Subscription-Key"), "chave-loja");
    EXPECT_EQ(cria.header("Content-Type"), "application/json");
    // Compared as text, so the member order and the writing of 25.9 are checked as well. Members
    // that were not set do not appear.
    EXPECT_EQ(cria.body, R"({"value":25.9,"charge_id":"VEN_7","has_details":true})");

    IVUZoSmartTEFCardDetailsListResponsePtr lista;
    ASSERT_TRUE(c.OrdemPagamento().Consultar(QStringLiteral("PAY-0001"), lista, QStringLiteral("VEN_7")));
    // Three and not four: the query used the token already held, which the count of issued tokens
    // confirms.
    EXPECT_EQ(servico.servidor().requestCount(), 3);
    EXPECT_EQ(servico.tokensEmitidos(), 1);
    // Both given: only the payment identifier is sent.
    EXPECT_EQ(servico.servidor().lastRequest().body, R"({"payment_identifier":"PAY-0001"})");
    ASSERT_EQ(lista->cards().Count(), 1);
    EXPECT_EQ(lista->cards()[0].charge_id, "VEN_7");
    // Only the first two entries are fixed; later log lines may change without breaking this test.
    EXPECT_EQ(log.mid(0, 2), (QStringList{"PrepararHTTP", "Autenticar"}));
}

TEST_F(ClienteSmartTef, OnlyTheOperationsSuccessCodeCounts)
{
    PreencheOrdem();
    IVUZoSmartTEFOrderResponsePtr r;
    // A creation answered with 200 is not a creation.
    servico.responderCriacao(CannedResponse::json(R"({"payment_identifier":"X"})", 200));
    // The body holds an identifier, "X", but the status is not the one for a creation. The caller
    // still gets an object, with nothing read into it.
    EXPECT_FALSE(c.OrdemPagamento().Criar(r));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->payment_identifier().isEmpty());

    servico.responderCriacao(CannedResponse::json(
        R"({"status":400,"data":{"message":[{"message":"valor inválido"}],"path":"/commands/order/create"}})", 400));
    EXPECT_FALSE(c.OrdemPagamento().Criar(r));
    // The same error must be readable from the client and from the group of operations that was
    // called. The message ends in a line break because a list of messages is joined with one after
    // each item, even when there is just one.
    for (TVUZoSmartTEFError *e : {&c.RespostaErro(), &c.OrdemPagamento().RespostaErro()}) {
        EXPECT_EQ(e->status, 400);
        EXPECT_EQ(e->data().message, "valor inválido\r\n");
    }

    // An error page that is not an error answer still says what happened.
    servico.responderCriacao(CannedResponse::text("<html>Bad Gateway</html>", 502));
    EXPECT_FALSE(c.OrdemPagamento().Criar(r));
    // The body is not JSON, so the status comes from the HTTP answer and the message is the body
    // as received.
    EXPECT_EQ(c.RespostaErro().status, 502);
    EXPECT_EQ(c.RespostaErro().data().message, "<html>Bad Gateway</html>");
}

TEST_F(ClienteSmartTef, MissingInputsAreRefusedBeforeAnythingIsSent)
{
    IVUZoSmartTEFOrderResponsePtr r;
    IVUZoSmartTEFCardDetailsListResponsePtr l;
    IVUZoSmartTEFPoolingResponsePtr p;
    // Each case pairs a call with the text it must raise. The output pointers are shared, as no
    // call should get far enough to fill one.
    const struct {
        const char *esperado;
        std::function<void()> chamada;
    } casos[] = {
        {"Objeto OrdemPagamentoSolicitada inválido ou não preenchido", [&] { c.OrdemPagamento().Criar(r); }},
        {"Objeto ChargeId e PaymentIdentifier inválido ou não preenchido", [&] { c.OrdemPagamento().Consultar({}, l); }},
        {"Objeto PaymentIdentifier inválido ou não preenchido", [&] { c.OrdemPagamento().Cancelar({}, r); }},
        {"Objeto SerialPos inválido ou não preenchido", [&] { c.Terminais().AlterarBloqueio({}, true); }},
        {"Parâmetro(s) Inicio/Fim inválido(s) ou não preenchido(s)", [&] { c.Pooling({}, QDateTime::currentDateTime(), p); }},
    };
    for (const auto &caso : casos) {
        try {
            caso.chamada();
            // Reached only when the call did not raise; it names the message that was expected.
            ADD_FAILURE() << caso.esperado;
        } catch (const EVUZoAPIException &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(caso.esperado));
        }
    }
    // Zero also rules out a token request: inputs are checked before authentication.
    EXPECT_EQ(servico.servidor().requestCount(), 0);
    // The refusal is logged too, with the exception's type in front of its message.
    EXPECT_TRUE(log.contains(QStringLiteral("EVUZoAPIException: Objeto PaymentIdentifier inválido ou não preenchido")));
}

TEST_F(ClienteSmartTef, AuthenticationFailuresAreRaised)
{
    PreencheOrdem();
    IVUZoSmartTEFOrderResponsePtr r;
    // A JWT the service does not know makes it answer 401 to the token request.
    c.JWTTokenIntegrador = QStringLiteral("outro");
    try {
        c.OrdemPagamento().Criar(r);
        ADD_FAILURE();
    } catch (const EVUZoAPIException &e) {
        EXPECT_EQ(e.message(), "Erro na função Autenticar. HTTP: 401, Metodo: POST");
    }
    // A success code with a blank token. This must be refused as well, or later calls would go out
    // with an empty authorization.
    servico.servidor().on("POST", "/integrator/store/get/token", CannedResponse::json(R"({"jwt_token":"  "})", 201));
    try {
        c.OrdemPagamento().Criar(r);
        ADD_FAILURE();
    } catch (const EVUZoAPIException &e) {
        EXPECT_EQ(e.message(), "Erro de Autenticação");
    }
    // Neither failure let the order through.
    EXPECT_TRUE(servico.requisicoes("/commands/order/create").isEmpty());
}

TEST_F(ClienteSmartTef, ATransportFailureReachesTheCaller)
{
    PreencheOrdem();
    // Nothing is expected to listen on port 1, so the connection itself fails. The caller gets the
    // network error and not a false return or an API exception, and can tell "no answer" from
    // "refused".
    c.URLBase = QStringLiteral("https://127.0.0.1:1");
    IVUZoSmartTEFOrderResponsePtr r;
    EXPECT_THROW(c.OrdemPagamento().Criar(r), pdv::net::NetError);
}
