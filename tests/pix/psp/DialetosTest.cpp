// Every provider's adapter against the loopback provider taught that
// provider's dialect: the engine's standard calls reach the same standard
// result (created, active, paid with its end-to-end id), and each
// adapter's repairs and extra headers show on the wire.
#include "DialetoShipay.h"

#include "pix/VUZoPIXBRCode.h"
#include "pix/psp/VUZoPSPBancoDoBrasil.h"
#include "pix/psp/VUZoPSPBradesco.h"
#include "pix/psp/VUZoPSPGerenciaNet.h"
#include "pix/psp/VUZoPSPInter.h"
#include "pix/psp/VUZoPSPItau.h"
#include "pix/psp/VUZoPSPPagSeguro.h"
#include "pix/psp/VUZoPSPPixPDV.h"
#include "pix/psp/VUZoPSPSantander.h"
#include "pix/psp/VUZoPSPShipay.h"
#include "pix/psp/VUZoPSPSicoob.h"
#include "pix/psp/VUZoPSPSicredi.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

namespace {

// One row of the provider table. Rows use designated initialisers, so they must name the fields in
// this declaration order and may leave out those with defaults. The test calls criar and conferir
// without checking them, so both must be set; ensinar may stay empty.
struct Dialeto {
    const char *nome;
    TVUZoPixCDAmbiente ambiente;
    // Paths of the provider's API and token endpoint on its host.
    QString caminhoBase, caminhoToken;
    // False does not mean that no certificate is configured: material says what the adapter is
    // given, so a row can offer one and check that it is not presented.
    bool exigirCertificado = true;
    Material material = Material::Pfx;
    std::function<std::unique_ptr<TVUZoPSP>()> criar;
    // Provider hooks and adapter settings.
    std::function<void(LoopbackPsp &, TVUZoPSP &)> ensinar;
    // What this dialect shows after the common flow.
    std::function<void(LoopbackPsp &, TVUZoPSP &, const QString &txid, const QString &e2e)> conferir;
    bool enviarCopiaECola = false;
    QString clientSecret = QStringLiteral("segredo-loopback");
};

QList<RecordedRequest> daApi(LoopbackPsp &s, const QString &caminhoBase)
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : s.requisicoes())
        if (QString::fromUtf8(r.path).startsWith(caminhoBase))
            out << r;
    return out;
}

// The last request of that method whose path contains the text.
RecordedRequest ultima(LoopbackPsp &s, const QByteArray &metodo, const QString &trecho)
{
    // One copy is held for the whole search, because rbegin and rend must come from the same list.
    const auto todas = s.requisicoes();
    for (auto it = todas.rbegin(); it != todas.rend(); ++it)
        if (it->method == metodo && QString::fromUtf8(it->path).contains(trecho))
            return *it;
    // No match gives a default request, so a caller's check on its method, path or body fails
    // instead of reading past the list.
    return RecordedRequest();
}

// Takes the first exact path match, unlike ultima, which takes the last partial one; a later token
// request is not looked at.
RecordedRequest requisicaoToken(LoopbackPsp &s, const QString &caminho)
{
    for (const RecordedRequest &r : s.requisicoes())
        if (QString::fromUtf8(r.path) == caminho)
            return r;
    return RecordedRequest();
}

// Needs a PIX already paid, because e2e identifies the payment to refund, and a valor that
// Currency::parse accepts, such as "2.50", since the result is dereferenced directly. ASSERT_TRUE
// leaves only this function: the test is marked as failed, but the caller's later checks still
// run.
void refund(TVUZoPSP &psp, const QString &e2e, const char *valor)
{
    auto &pix = psp.epPix();
    pix.DevolucaoSolicitada().setvalor(*Currency::parse(QString::fromLatin1(valor)));
    pix.DevolucaoSolicitada().setnatureza(ndORIGINAL);
    ASSERT_TRUE(pix.SolicitarDevolucaoPix(e2e, QStringLiteral("D1"))) << pix.Problema().AsJSON().toStdString();
    EXPECT_EQ(pix.Devolucao().id(), QStringLiteral("D1"));
    EXPECT_EQ(pix.Devolucao().status(), stdEM_PROCESSAMENTO);
}

// The list is built on the first call and then shared, so references into it stay valid and the
// suite's instantiation can ask for its size whatever the order of static initialisation. A row's
// position is its test parameter.
const QList<Dialeto> &dialetos()
{
    static const QList<Dialeto> lista = {
        {.nome = "Bradesco",
         .ambiente = ambTeste,
         .caminhoBase = QStringLiteral("/v2"),
         .caminhoToken = QStringLiteral("/auth/server/oauth/token"),
         .criar = [] {
             auto p = std::make_unique<TVUZoPSPBradesco>();
             p->setAPIVersao(braVersao2);
             return std::unique_ptr<TVUZoPSP>(std::move(p));
         },
         .ensinar =
             [](LoopbackPsp &s, TVUZoPSP &) {
                 // Creations and refunds answered with 200.
                 s.setDepois([](const RecordedRequest &req, CannedResponse &r) {
                     // Only 201 is changed, so errors keep their status, and the flow depends on
                     // the adapter taking 200 as created.
                     if (r.status == 201 && (req.method == "POST" || req.method == "PUT"))
                         r.status = 200;
                 });
             },
         .conferir =
             [](LoopbackPsp &s, TVUZoPSP &psp, const QString &, const QString &e2e) {
                 const RecordedRequest token = requisicaoToken(s, QStringLiteral("/auth/server/oauth/token"));
                 EXPECT_EQ(token.body, "grant_type=client_credentials");
                 EXPECT_TRUE(token.header("Authorization").startsWith("Basic "));
                 // ultima gives a default request when nothing matches, so comparing the method
                 // proves that a POST under /v2/cob was sent.
                 EXPECT_EQ(ultima(s, "POST", QStringLiteral("/v2/cob")).method, "POST");
                 refund(psp, e2e, "1.00");
             }},
        {.nome = "GerenciaNet",
         .ambiente = ambTeste,
         .caminhoBase = QStringLiteral("/v2"),
         .caminhoToken = QStringLiteral("/oauth/token"),
         .criar = [] { return std::unique_ptr<TVUZoPSP>(std::make_unique<TVUZoPSPGerenciaNet>()); },
         .conferir =
             [](LoopbackPsp &s, TVUZoPSP &, const QString &, const QString &) {
                 const RecordedRequest token = requisicaoToken(s, QStringLiteral("/oauth/token"));
                 EXPECT_EQ(token.body, R"({"grant_type":"client_credentials"})");
                 EXPECT_TRUE(token.header("Authorization").startsWith("Basic "));
                 // The partner token goes even when it is empty.
                 for (const RecordedRequest &r : daApi(s, QStringLiteral("/v2"))) {
                     // The header line is looked for first, because an empty value alone would
                     // look the same for a header that was not sent.
                     EXPECT_FALSE(linhaCabecalho(r, "x-partner-token").isEmpty()) << r.path.toStdString();
                     EXPECT_EQ(r.header("x-partner-token"), QByteArray());
                 }
             }},
        {.nome = "Inter",
         .ambiente = ambTeste,
         .caminhoBase = QStringLiteral("/pix/v2"),
         .caminhoToken = QStringLiteral("/oauth/v2/token"),
         .criar = [] { return std::unique_ptr<TVUZoPSP>(std::make_unique<TVUZoPSPInter>()); },
         .conferir =
             [](LoopbackPsp &s, TVUZoPSP &, const QString &, const QString &) {
                 const RecordedRequest token = requisicaoToken(s, QStringLiteral("/oauth/v2/token"));
                 // Client id and secret travel in the form body, so no Authorization header may
                 // appear. The spaces between scopes are encoded as %20, not as plus signs.
                 EXPECT_EQ(token.body, "grant_type=client_credentials&client_id=cliente-loopback&client_secret=segredo-loopback"
                                       "&scope=cob.write%20cob.read%20pix.write%20pix.read");
                 EXPECT_TRUE(token.header("Authorization").isEmpty());
             }},
        {.nome = "Sicredi",
         .ambiente = ambTeste,
         .caminhoBase = QStringLiteral("/api/v2"),
         .caminhoToken = QStringLiteral("/oauth/token"),
         .criar = [] {
             auto p = std::make_unique<TVUZoPSPSicredi>();
             p->setSandboxStatusCode(QStringLiteral("200"));
             return std::unique_ptr<TVUZoPSP>(std::move(p));
         },
         .ensinar =
             [](LoopbackPsp &s, TVUZoPSP &) {
                 s.setDepois([](const RecordedRequest &req, CannedResponse &r) {
                     // Matches refunds but not charges: a path such as /api/v2/cob/X has no /pix/
                     // in it, so a created charge keeps its 201.
                     if (req.method == "PUT" && req.path.contains("/pix/") && r.status == 201)
                         r.status = 200;
                 });
             },
         .conferir =
             [](LoopbackPsp &s, TVUZoPSP &psp, const QString &, const QString &e2e) {
                 const RecordedRequest token = requisicaoToken(s, QStringLiteral("/oauth/token"));
                 EXPECT_EQ(token.body, "grant_type=client_credentials&scope=cob.write%20cob.read%20pix.write%20pix.read");
                 EXPECT_TRUE(token.header("Authorization").startsWith("Basic "));
                 // Comes before the loop so that the refund's request is among those checked for
                 // status_code.
                 refund(psp, e2e, "2.50");
                 for (const RecordedRequest &r : daApi(s, QStringLiteral("/api/v2")))
                     EXPECT_EQ(QUrlQuery(QString::fromUtf8(r.query)).queryItemValue(QStringLiteral("status_code")),
                               QStringLiteral("200"));
             }},
        {.nome = "Sicoob",
         .ambiente = ambTeste,
         .caminhoBase = QStringLiteral("/sicoob/sandbox/pix/api/v2"),
         .caminhoToken = QStringLiteral("/nenhum"),
         .criar = [] { return std::unique_ptr<TVUZoPSP>(std::make_unique<TVUZoPSPSicoob>()); },
         .ensinar =
             [](LoopbackPsp &s, TVUZoPSP &psp) {
                 // The sandbox's token is handed over by hand.
                 dynamic_cast<TVUZoPSPSicoob &>(psp).setTokenSandbox(QLatin1Char(' ') + s.emitirToken() + QLatin1Char(' '));
                 s.setDepois([](const RecordedRequest &req, CannedResponse &r) {
                     // Renames the field in each answer, so the copy-and-paste text reaches the
                     // test only if the adapter reads brcode. This row turns enviarCopiaECola on
                     // so that there is a field to rename.
                     r.body.replace("pixCopiaECola", "brcode");
                     // This row's base path itself contains /pix/, so a charge created by PUT
                     // under /sicoob/sandbox/pix/api/v2/cob/ gets 200 too, not just a refund.
                     if (req.method == "PUT" && req.path.contains("/pix/") && r.status == 201)
                         r.status = 200;
                 });
             },
         .conferir =
             [](LoopbackPsp &s, TVUZoPSP &psp, const QString &, const QString &e2e) {
                 // The one token is the one ensinar issued and handed over; a second would mean
                 // that another had been requested.
                 EXPECT_EQ(s.tokensEmitidos(), 1);
                 for (const RecordedRequest &r : s.requisicoes())
                     EXPECT_EQ(r.header("client_id"), "cliente-loopback");
                 refund(psp, e2e, "10.50");
             },
         .enviarCopiaECola = true},
        {.nome = "PagSeguro",
         .ambiente = ambTeste,
         .caminhoBase = QStringLiteral("/secure/instant-payments"),
         .caminhoToken = QStringLiteral("/secure/pix/oauth2"),
         .material = Material::PemArquivos,
         .criar = [] { return std::unique_ptr<TVUZoPSP>(std::make_unique<TVUZoPSPPagSeguro>()); },
         .ensinar =
             [](LoopbackPsp &s, TVUZoPSP &psp) {
                 // Its mutual-TLS hosts carry "secure" in their names.
                 EnderecosDoPSP(&psp)->DefinirTodos(s.urlHost() + QStringLiteral("/secure"));
             },
         .conferir =
             [](LoopbackPsp &s, TVUZoPSP &psp, const QString &txid, const QString &) {
                 const RecordedRequest token = requisicaoToken(s, QStringLiteral("/secure/pix/oauth2"));
                 EXPECT_EQ(corpoJson(token.body), J::parse(R"({"grant_type":"client_credentials","scope":"cob.write cob.read pix.write pix.read"})"));
                 EXPECT_TRUE(token.header("Authorization").startsWith("Basic "));
                 const RecordedRequest criacao = ultima(s, "PUT", QStringLiteral("/cob/"));
                 // The /secure prefix comes from the address that ensinar set, and the txid ends
                 // the path because the charge is created by PUT under its own id.
                 EXPECT_EQ(QString::fromUtf8(criacao.path), QStringLiteral("/secure/instant-payments/cob/") + txid);
                 EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(txid).hasMatch()) << txid.toStdString();
                 // The subject seen by the server shows that the client certificate was really
                 // presented in the TLS handshake.
                 EXPECT_EQ(criacao.clientCertSubject, pdv::testnet::TestCertificates::get().clientSubject);
                 EXPECT_TRUE(psp.Autenticado());
             }},
        {.nome = "Itau",
         .ambiente = ambTeste,
         .caminhoBase = QStringLiteral("/sandboxapi/pix_recebimentos_ext_v2/v2"),
         .caminhoToken = QStringLiteral("/api/jwt"),
         .exigirCertificado = false,
         .material = Material::PemArquivos,
         .criar = [] { return std::unique_ptr<TVUZoPSP>(std::make_unique<TVUZoPSPItau>()); },
         .conferir =
             [](LoopbackPsp &s, TVUZoPSP &, const QString &, const QString &) {
                 const RecordedRequest token = requisicaoToken(s, QStringLiteral("/api/jwt"));
                 EXPECT_EQ(token.body, "grant_type=client_credentials&client_id=cliente-loopback&client_secret=segredo-loopback");
                 QSet<QByteArray> correlacoes;
                 for (const RecordedRequest &r : s.requisicoes()) {
                     // The certificate is for production only.
                     EXPECT_TRUE(r.clientCertSubject.isEmpty());
                     const QByteArray c = r.header("x-correlationID");
                     EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F-]{36}\\}$")).match(QString::fromUtf8(c)).hasMatch())
                         << c.toStdString();
                     correlacoes.insert(c);
                 }
                 // A repeated id collapses in the set: five requests with one id used twice would
                 // give 4 against 5.
                 EXPECT_EQ(correlacoes.size(), s.requisicoes().size());
                 // The token request lies outside this path and is not checked for the header.
                 // Comparing with the last issued token works only while one token serves the
                 // whole flow.
                 for (const RecordedRequest &r : daApi(s, QStringLiteral("/sandboxapi/pix_recebimentos_ext_v2/v2")))
                     EXPECT_EQ(r.header("x-sandbox-token"), s.ultimoToken().toUtf8());
             }},
        {.nome = "BancoDoBrasil",
         .ambiente = ambTeste,
         .caminhoBase = QStringLiteral("/pix/v2"),
         .caminhoToken = QStringLiteral("/oauth/token"),
         .criar = [] {
             auto p = std::make_unique<TVUZoPSPBancoDoBrasil>();
             p->setBBAPIVersao(apiVersao2);
             p->setDeveloperApplicationKey(QStringLiteral("chave-app-dev"));
             return std::unique_ptr<TVUZoPSP>(std::move(p));
         },
         .ensinar =
             [](LoopbackPsp &s, TVUZoPSP &psp) {
                 // The test links the adapter to cd before it calls this hook, so the CNPJ can be
                 // set through the adapter; conferir then expects it in a header.
                 psp.VUZoPixCD()->DadosAutomacao().CNPJSoftwareHouse = QStringLiteral("11222333000181");
                 s.setDepois([](const RecordedRequest &, CannedResponse &r) {
                     r.body.replace("pixCopiaECola", "textoImagemQRcode");
                 });
             },
         .conferir =
             [](LoopbackPsp &s, TVUZoPSP &psp, const QString &, const QString &) {
                 const RecordedRequest token = requisicaoToken(s, QStringLiteral("/oauth/token"));
                 EXPECT_EQ(token.body, "grant_type=client_credentials&scope=cob.write%20cob.read%20pix.write%20pix.read");
                 EXPECT_TRUE(token.header("Authorization").startsWith("Basic "));
                 for (const RecordedRequest &r : daApi(s, QStringLiteral("/pix/v2"))) {
                     EXPECT_EQ(QUrlQuery(QString::fromUtf8(r.query)).queryItemValue(QStringLiteral("gw-dev-app-key")),
                               QStringLiteral("chave-app-dev"));
                     // The whole header line is compared, so the lower-case name and the lack of a
                     // space after the colon count as well as the value.
                     EXPECT_EQ(linhaCabecalho(r, "x-bb-portal-devx-cnpj-parceiro"),
                               "x-bb-portal-devx-cnpj-parceiro:11222333000181");
                 }
                 EXPECT_TRUE(psp.Autenticado());
             },
         .enviarCopiaECola = true},
        {.nome = "Santander",
         .ambiente = ambTeste,
         .caminhoBase = QStringLiteral("/api/v1/sandbox"),
         .caminhoToken = QStringLiteral("/sandbox/oauth/token"),
         .exigirCertificado = false,
         .criar = [] { return std::unique_ptr<TVUZoPSP>(std::make_unique<TVUZoPSPSantander>()); },
         .ensinar =
             [](LoopbackPsp &s, TVUZoPSP &) {
                 // The rewrite happens on the way into the provider, which is set up with the v1
                 // base path. The seven characters of /api/v2 are replaced, so PATCH
                 // /api/v2/sandbox/cob/X is served as PATCH /api/v1/sandbox/cob/X. The recorded
                 // requests still show what the adapter sent.
                 s.setAntes([](RecordedRequest &req) -> std::optional<CannedResponse> {
                     // Revisions arrive on version 2; creations by POST on the txid.
                     if (req.path.startsWith("/api/v2/sandbox/"))
                         req.path.replace(0, 7, "/api/v1");
                     if (req.method == "POST" && req.path.startsWith("/api/v1/sandbox/cob/"))
                         req.method = "PUT";
                     return std::nullopt;
                 });
                 s.setDepois([](const RecordedRequest &req, CannedResponse &r) {
                     if (req.path == "/sandbox/oauth/token" && r.status == 200) {
                         J j = corpoJson(r.body);
                         j["client_id"] = " cliente-loopback ";
                         j["refresh_token"] = "refresh-santander";
                         r.body = QByteArray::fromStdString(j.dump());
                     } else if (req.method == "POST" && req.path.startsWith("/api/v1/sandbox/cob/") && r.status == 201) {
                         // Puts the single charge in a cobs list and answers 200, so the adapter
                         // must unwrap it. The method is still POST here, although the hook above
                         // handed the provider a PUT.
                         r = respostaJson({{"cobs", J::array({corpoJson(r.body)})}}, 200);
                     } else if (req.method == "GET" && req.path.startsWith("/api/v1/sandbox/pix/") && r.status == 200) {
                         r = respostaJson({{"pix", J::array({corpoJson(r.body)})}}, 200);
                     }
                 });
             },
         .conferir =
             [](LoopbackPsp &s, TVUZoPSP &psp, const QString &txid, const QString &e2e) {
                 const RecordedRequest token = requisicaoToken(s, QStringLiteral("/sandbox/oauth/token"));
                 EXPECT_EQ(token.query, "grant_type=client_credentials");
                 EXPECT_EQ(token.body, "client_id=cliente-loopback&client_secret=segredo-loopback");
                 // Has to be read before the second charge below is created, since ultima would
                 // then return that one's request.
                 const RecordedRequest criacao = ultima(s, "POST", QStringLiteral("/cob/"));
                 EXPECT_EQ(QString::fromUtf8(criacao.path), QStringLiteral("/api/v1/sandbox/cob/") + txid);
                 // The row offers a certificate through the default material, but in the test
                 // environment none may be presented.
                 EXPECT_TRUE(criacao.clientCertSubject.isEmpty());
                 // A PIX query answered as a list comes back as the one PIX.
                 ASSERT_TRUE(psp.epPix().ConsultarPix(e2e)) << psp.epPix().Problema().AsJSON().toStdString();
                 EXPECT_EQ(psp.epPix().Pix().endToEndId(), e2e);
                 EXPECT_EQ(psp.epPix().Pix().txid(), txid);
                 // A revision goes to version 2 of the API, same path otherwise.
                 prepararCobranca(psp);
                 ASSERT_TRUE(psp.epCob().CriarCobrancaImediata());
                 const QString outra = psp.epCob().CobGerada().txId();
                 psp.epCob().CobRevisada().setstatus(stcREMOVIDA_PELO_USUARIO_RECEBEDOR);
                 ASSERT_TRUE(psp.epCob().RevisarCobrancaImediata(outra)) << psp.epCob().Problema().AsJSON().toStdString();
                 // The request list keeps the path as sent, with v2, while the check after it
                 // shows that the revision reached the charge the provider holds under v1.
                 EXPECT_EQ(QString::fromUtf8(ultima(s, "PATCH", QStringLiteral("/cob/")).path),
                           QStringLiteral("/api/v2/sandbox/cob/") + outra);
                 EXPECT_EQ(s.statusCobranca(outra), QStringLiteral("REMOVIDA_PELO_USUARIO_RECEBEDOR"));
             }},
        {.nome = "Shipay",
         .ambiente = ambTeste,
         .caminhoBase = QString(),
         .caminhoToken = QStringLiteral("/nenhum"),
         .exigirCertificado = false,
         .material = Material::Nenhum,
         .criar = [] {
             // The base path is empty because ensinarShipay rewrites orders to /cob/ without a
             // prefix, and the provider's own token path is not needed since the hook answers
             // /pdvauth itself.
             auto p = std::make_unique<TVUZoPSPShipay>();
             // Must equal the default of EstadoShipay::accessKey, otherwise /pdvauth answers 401
             // and the adapter gets no token.
             p->setAccessKey(QStringLiteral("chave-acesso"));
             return std::unique_ptr<TVUZoPSP>(std::move(p));
         },
         .ensinar = [](LoopbackPsp &s, TVUZoPSP &) { ensinarShipay(s, std::make_shared<EstadoShipay>()); },
         .conferir =
             [](LoopbackPsp &s, TVUZoPSP &psp, const QString &txid, const QString &e2e) {
                 // The request list keeps the adapter's POST /order, not the PUT /cob/ that the
                 // hook made of it, so the order's own body can be checked.
                 const RecordedRequest post = ultima(s, "POST", QStringLiteral("/order"));
                 const J ordem = corpoJson(post.body);
                 EXPECT_EQ(txt(ordem, "order_ref"), QStringLiteral("VENDA-42-vuzo"));
                 EXPECT_EQ(txt(ordem, "wallet"), QStringLiteral("pix"));
                 EXPECT_EQ(ordem.value("total", 0.0), 10.5);
                 auto &cob = psp.epCob();
                 // Reads what the last query of the common flow left in the adapter; no request is
                 // sent. The payment carries the order id with dashes, while the test's txid has
                 // none.
                 EXPECT_EQ(cob.CobCompleta().pix()[0].txid(), comHifens(txid));
                 EXPECT_EQ(cob.CobCompleta().infoAdicionais().Find(QStringLiteral("wallet_payment_id"))->valor(), e2e);
             },
         .enviarCopiaECola = true},
        {.nome = "PixPDV",
         .ambiente = ambTeste,
         .caminhoBase = QStringLiteral("/api-h/v1"),
         .caminhoToken = QStringLiteral("/nenhum"),
         .exigirCertificado = false,
         .material = Material::Nenhum,
         .criar = [] {
             auto p = std::make_unique<TVUZoPSPPixPDV>();
             p->setAPIVersao(TVUZoPIXPDVAPIVersao::apiVersao1);
             p->setCNPJ(QStringLiteral("11222333000181"));
             p->setToken(QStringLiteral("token-pixpdv"));
             return std::unique_ptr<TVUZoPSP>(std::move(p));
         },
         .ensinar =
             [](LoopbackPsp &s, TVUZoPSP &) {
                 // The token is issued up front because this adapter signs in with Basic
                 // credentials instead; the hook swaps the token in once those have been checked.
                 const QString token = s.emitirToken();
                 s.setAntes([token](RecordedRequest &req) -> std::optional<CannedResponse> {
                     const QByteArray basic = "Basic " + QByteArray("11222333000181:token-pixpdv").toBase64();
                     if (req.header("Authorization") != basic)
                         return respostaJson({{"error", {{"code", 401}, {"description", "Credenciais inválidas"}}}}, 401);
                     // An empty body needs no Json-Hash, so a plain query passes without one.
                     // Otherwise the HMAC is taken over the exact bytes received, keyed with the
                     // client secret.
                     if (!req.body.isEmpty() && req.header("Json-Hash") != hmacOpenSSL("segredo-loopback", req.body))
                         return respostaJson({{"error", {{"code", 4}, {"description", "Json-Hash inválido"}}}}, 401);
                     // Runs after the credential check, since it overwrites the Basic value
                     // compared there. The standard handling then sees a Bearer token that it
                     // issued itself. The loop goes by reference so that the request itself
                     // changes.
                     for (auto &h : req.headers)
                         if (h.first.compare("Authorization", Qt::CaseInsensitive) == 0)
                             h.second = "Bearer " + token.toUtf8();
                     return std::nullopt;
                 });
             },
         .conferir =
             [](LoopbackPsp &s, TVUZoPSP &, const QString &, const QString &) {
                 EXPECT_EQ(s.tokensEmitidos(), 1);
                 for (const RecordedRequest &r : s.requisicoes()) {
                     EXPECT_EQ(r.header("X-PoweredBy"), "Virazar EDIr");
                     // One comparison covers both directions: the hash must be there with a body
                     // and absent without one.
                     EXPECT_EQ(r.header("Json-Hash").isEmpty(), r.body.isEmpty()) << r.method.toStdString();
                 }
             }},
    };
    return lista;
}

// The parameter is an index into dialetos(), so a new row there becomes a new test without further
// changes.
class Dialetos : public PspTeste, public ::testing::WithParamInterface<int> {};

// Runs the same sale on each row: create, query while unpaid, pay on the server, query again, then
// conferir. The checks in conferir can therefore rely on a paid charge, its txid and its
// end-to-end id.
TEST_P(Dialetos, ChargeIsCreatedActiveAndPaidThroughTheStandardCalls)
{
    const Dialeto &d = dialetos()[GetParam()];
    LoopbackPsp::Opcoes o;
    o.caminhoBase = d.caminhoBase;
    o.caminhoToken = d.caminhoToken;
    o.exigirCertificado = d.exigirCertificado;
    o.enviarCopiaECola = d.enviarCopiaECola;
    o.clientSecret = d.clientSecret;
    // Declared before the adapter, so it is destroyed after it and the adapter does not outlive
    // its server.
    LoopbackPsp servidor(o);
    std::unique_ptr<TVUZoPSP> psp = d.criar();
    psp->setName(QStringLiteral("VUZoPSP%1").arg(QString::fromLatin1(d.nome)));
    cd.setAmbiente(d.ambiente);
    ligarAoServidor(*psp, servidor, d.material);
    // Only a plain pointer is passed; the unique_ptr in this test keeps ownership.
    cd.setPSP(psp.get());
    // Has to follow ligarAoServidor, because a hook may replace the addresses, as the one for
    // /secure does, and cd.setPSP, because a hook may reach cd through the adapter. It must also
    // come before the first request, or that request would meet the standard dialect.
    if (d.ensinar)
        d.ensinar(servidor, *psp);

    auto &cob = psp->epCob();
    prepararCobranca(*psp);
    ASSERT_TRUE(cob.CriarCobrancaImediata()) << cob.Problema().AsJSON().toStdString() << "\n" << log().toStdString();
    const QString txid = cob.CobGerada().txId();
    ASSERT_FALSE(txid.isEmpty());
    EXPECT_TRUE(servidor.existeCobranca(txid)) << txid.toStdString();
    EXPECT_EQ(cob.CobGerada().status(), stcATIVA);
    // The copy-and-paste text points at the provider's location.
    TVUZoPIXQRCodeDinamico qr;
    // The text is parsed as a dynamic QR code, so the check reads its URL field instead of
    // searching the raw string.
    qr.setAsString(cob.CobGerada().pixCopiaECola());
    EXPECT_TRUE(qr.URL().startsWith(QStringLiteral("pix.loopback.test/qr/v2/"))) << cob.CobGerada().pixCopiaECola().toStdString();

    ASSERT_TRUE(cob.ConsultarCobrancaImediata(txid)) << cob.Problema().AsJSON().toStdString();
    EXPECT_EQ(cob.CobCompleta().status(), stcATIVA);
    EXPECT_EQ(cob.CobCompleta().pix().Count(), 0);

    // The payment is made on the server alone; the adapter learns of it only through the next
    // query.
    const QString e2e = servidor.pagar(txid);
    ASSERT_TRUE(cob.ConsultarCobrancaImediata(txid)) << cob.Problema().AsJSON().toStdString();
    EXPECT_EQ(cob.CobCompleta().status(), stcCONCLUIDA);
    EXPECT_EQ(cob.CobCompleta().txId(), txid);
    EXPECT_EQ(cob.CobCompleta().valor().original(), *Currency::parse(QStringLiteral("10.50")));
    // This is an ASSERT because the lines below read entry 0, which does not exist in an empty
    // list.
    ASSERT_EQ(cob.CobCompleta().pix().Count(), 1);
    EXPECT_EQ(cob.CobCompleta().pix()[0].endToEndId(), e2e);
    EXPECT_EQ(cob.CobCompleta().pix()[0].valor(), *Currency::parse(QStringLiteral("10.50")));

    // Comes before the log check, so the requests that conferir makes are covered by it too.
    d.conferir(servidor, *psp, txid, e2e);
    // Secrets never reach the log.
    EXPECT_FALSE(log().contains(QStringLiteral("segredo-loopback")));
}

// The row's nome ends up in the test's name, so it must be unique and hold only letters, digits
// and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Provedores, Dialetos, ::testing::Range(0, int(dialetos().size())),
                         [](const ::testing::TestParamInfo<int> &i) { return std::string(dialetos()[i.param].nome); });

} // namespace
