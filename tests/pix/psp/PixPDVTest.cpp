// The intermediary service: Basic credentials and the body's signature on
// every request, and its own QR-code operations.
#include "PspFixture.h"

#include "pix/psp/VUZoPSPPixPDV.h"

#include <QUrlQuery>

namespace {

// Runs the PixPDV adapter against a loopback HTTP server and checks both ends: the requests the
// server recorded, and the values or error messages the adapter hands back. The fixture builds the
// server from the options made here, gives the adapter its credentials, links it to the server and
// the component, and installs canned answers for the service's own paths. A test then calls an
// operation and reads the last recorded request, so the order of calls inside a test matters. The
// address test works from configured hosts and compares URLs instead.
LoopbackPsp::Opcoes opcoesPixPDV()
{
    LoopbackPsp::Opcoes o;
    o.caminhoBase = QStringLiteral("/api-h/v1");
    // The requests are expected to carry Basic credentials, not a bearer token fetched from this
    // path.
    o.caminhoToken = QStringLiteral("/nenhum");
    o.exigirCertificado = false;
    return o;
}

class PixPDV : public PspTeste {
protected:
    PixPDV() : servidor(opcoesPixPDV()) {}

    void SetUp() override
    {
        PspTeste::SetUp();
        psp.setName(QStringLiteral("VUZoPSPPixPDV1"));
        psp.setAPIVersao(TVUZoPIXPDVAPIVersao::apiVersao1);
        psp.setCNPJ(QStringLiteral("11222333000181"));
        psp.setToken(QStringLiteral("token-pixpdv"));
        // No certificate material is linked, which fits the server option above that does not
        // demand one.
        ligarAoServidor(psp, servidor, Material::Nenhum);
        cd.setPSP(&psp);
        // The service's own operations: "data" on success, "error" otherwise.
        servidor.setAntes([](RecordedRequest &req) -> std::optional<CannedResponse> {
            // Matching on the end of the path keeps these answers independent of the base path.
            const QString caminho = QString::fromUtf8(req.path);
            if (caminho.endsWith(QLatin1String("/statustoken")))
                return respostaJson({{"data", {{"cnpj", "11222333000181"}, {"nome", "Loja Loopback Ltda"}, {"fantasia", "Loopback"}}}});
            if (caminho.endsWith(QLatin1String("/saldo")))
                return respostaJson({{"data", {{"total", 150.75}, {"disponivel", 100}, {"bloqueado", 50.75}}}});
            // The two items differ in the letter case of their status, and the second carries an
            // endToEndId although it expired. The summary test expects both spellings to be
            // understood and that id to be left out.
            if (caminho.endsWith(QLatin1String("/qrresumo")))
                return respostaJson({{"data", {{"resumo", J::array({{{"status", "approved"}, {"transacaoId", "T1"},
                                                                     {"transacaoTipo", "QRDINAMICO"}, {"endToEndId", "E1"},
                                                                     {"sender", {{"nome", "Ana"}, {"valor", 5}}}},
                                                                    {{"status", "EXPIRED"}, {"transacaoId", "T2"},
                                                                     {"transacaoTipo", "QRDINAMICO"},
                                                                     {"expirou", "2025-03-01T10:00:00.000Z"},
                                                                     {"endToEndId", "não lido"}}})}}}});
            if (caminho.endsWith(QLatin1String("/qrrefund")))
                return respostaJson({{"data", {{"refundId", "R-77"}}}});
            if (caminho.endsWith(QLatin1String("/qrdinamico")))
                return respostaJson({{"error", {{"code", 12}, {"description", "Valor acima do limite"}}}}, 400);
            // An empty optional leaves the request to the server's own handling.
            return std::nullopt;
        });
    }

    // Declared before the adapter, so it is built first and destroyed last: the adapter does not
    // outlive the server it was linked to.
    LoopbackPsp servidor;
    TVUZoPSPPixPDV psp;
};

TEST_F(PixPDV, EveryBodyIsSignedWithTheSecretAsTheBytesGoOut)
{
    psp.PostStatusToken();
    EXPECT_EQ(psp.StatusTokenDados().Nome, QStringLiteral("Loja Loopback Ltda"));
    EXPECT_EQ(psp.StatusTokenDados().Fantasia, QStringLiteral("Loopback"));

    // Taken as a copy, because the second call further down adds another request while this body
    // is still needed.
    const RecordedRequest r = servidor.requisicoes().last();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/api-h/v1/statustoken");
    EXPECT_EQ(r.body, R"({"cnpj":"11222333000181"})");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
    EXPECT_EQ(r.header("X-PoweredBy"), "Virazar EDIr");
    // The user name is the CNPJ and the password is the token, joined by a colon before the Base64
    // step.
    EXPECT_EQ(r.header("Authorization"), "Basic " + QByteArray("11222333000181:token-pixpdv").toBase64());
    const QByteArray hash = r.header("Json-Hash");
    // The expected value is computed over the body as it arrived. If the adapter signed one
    // serialisation and sent another, even with equal JSON, the two would differ.
    EXPECT_EQ(hash, hmacOpenSSL("segredo-loopback", r.body));
    EXPECT_EQ(hash, hash.toLower());
    // A 32-byte digest written in hexadecimal takes 64 characters.
    EXPECT_EQ(hash.size(), 64);
    // One character more in the body or in the secret: another signature.
    EXPECT_NE(hash, hmacOpenSSL("segredo-loopback", R"({"cnpj":"11222333000182"})"));
    EXPECT_NE(hash, hmacOpenSSL("segredo-loopbacK", r.body));

    psp.setClientSecret(QStringLiteral("segredo-loopbacK"));
    psp.PostStatusToken();
    // The CNPJ has not changed, so the body is the same as in the first call. Only the key of the
    // signature differs, which shows that the new secret is taken up at the next request.
    EXPECT_EQ(servidor.requisicoes().last().header("Json-Hash"), hmacOpenSSL("segredo-loopbacK", r.body));
}

TEST_F(PixPDV, ARequestWithoutBodyCarriesNoSignature)
{
    psp.GetSaldo();
    EXPECT_EQ(psp.Saldo().Total, *Currency::parse(QStringLiteral("150.75")));
    EXPECT_EQ(psp.Saldo().Disponivel, Currency::fromInt(100));
    const RecordedRequest r = servidor.requisicoes().last();
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.header("X-PoweredBy"), "Virazar EDIr");
    EXPECT_TRUE(linhaCabecalho(r, "Json-Hash").isEmpty());

    // Without a token no credentials go at all.
    psp.setToken(QString());
    psp.GetSaldo();
    EXPECT_TRUE(servidor.requisicoes().last().header("Authorization").isEmpty());
}

TEST_F(PixPDV, OwnOperationsCheckTheirArgumentsBeforeAnyRequest)
{
    // Thirty-six characters are accepted at the end of this test and 37 are refused in the first
    // case, which pins the upper limit from both sides.
    const QString id36(36, u'a');
    // The cases share one adapter and run in table order. Some build on the state left by the one
    // before, so moving a row can change which check fails first.
    struct Caso {
        std::function<void()> chamada;
        QString mensagem;
    } casos[] = {
        {[&] { psp.PostQrRefund(id36 + u'a'); }, QStringLiteral("Parâmetros QRCode_ID inválido ou não informado")},
        {[&] { psp.PostQrRefund(QString()); }, QStringLiteral("Parâmetros QRCode_ID inválido ou não informado")},
        {[&] { psp.PostQrSimulaPagar(QString()); }, QStringLiteral("Parâmetros QRCode_ID inválido ou não informado")},
        {[&] { psp.GetQrStatus(QStringLiteral("  ")); }, QStringLiteral("Parâmetros QrCodeId inválido ou não informado")},
        {[&] { psp.PostRetirada(Currency()); }, QStringLiteral("Parâmetros Valor inválido ou não informado")},
        {[&] { psp.PostQrDinamico(); }, QStringLiteral("Objeto /qrdinamico não preenchido")},
        {[&] { psp.PostQrCobranca(); }, QStringLiteral("Objeto /qrcobranca não preenchido")},
        {[&] {
             // The charge gets a value of 10 so that the earlier "não preenchido" error no longer
             // applies. The interest modality without a value is then what stops the call.
             psp.QrCobranca().Valor = Currency::fromInt(10);
             psp.QrCobranca().Juros().setmodalidade(pjmValorDiasCorridos);
             psp.PostQrCobranca();
         },
         QStringLiteral("Parâmetros Valor/Percentual de Juros inválido ou não informado")},
        {[&] {
             // Goes on from the previous case: the interest now has its value, so the check
             // reaches the discount, which has a modality and a value but no date.
             psp.QrCobranca().Juros().setvalorPerc(Currency::fromInt(1));
             psp.QrCobranca().Desconto().setmodalidade(pdmValorFixo);
             psp.QrCobranca().Desconto().setvalorPerc(Currency::fromInt(2));
             psp.PostQrCobranca();
         },
         QStringLiteral("Parâmetros Data do Desconto inválido ou não informado")},
        {[&] {
             // Stands last because it clears the CNPJ. It is put back after the loop, before the
             // call that must succeed.
             psp.setCNPJ(QString());
             psp.PostStatusToken();
         },
         QStringLiteral("Parâmetros CNPJ inválido ou não informado")},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(MensagemDe(c.chamada), c.mensagem);
    // One check after the loop covers the whole table, as a request sent by any case would still
    // be in the record.
    EXPECT_TRUE(servidor.requisicoes().isEmpty());

    psp.setCNPJ(QStringLiteral("11222333000181"));
    psp.PostQrRefund(id36);
    EXPECT_EQ(servidor.requisicoes().last().body, "{\"qrcodeId\":\"" + id36.toUtf8() + "\"}");
    EXPECT_EQ(psp.QrRefund().QrRefundId, QStringLiteral("R-77"));
}

TEST_F(PixPDV, SummariesByDateKindAndRefusedRequests)
{
    psp.GetQrResumo(QDateTime(QDate(2025, 3, 1), QTime(8, 0)), QDateTime(QDate(2025, 3, 31), QTime(18, 0)), tpdtRecebimento);
    // The times of day, 08:00 and 18:00, do not reach the query: the period goes out as plain
    // dates, and the date kind as the word "recebimento".
    EXPECT_EQ(QUrlQuery(QString::fromUtf8(servidor.requisicoes().last().query)).toString(),
              QStringLiteral("inicio=2025-03-01&fim=2025-03-31&tipo=recebimento"));
    // Stops the test here if the count is wrong, since the lines below index both items.
    ASSERT_EQ(psp.QrResumo().Itens().Count(), 2);
    const TPixPDVQrResumoItem &aprovado = psp.QrResumo().Itens()[0];
    EXPECT_EQ(aprovado.Status, pqsApproved);
    EXPECT_EQ(aprovado.EndToEndId, QStringLiteral("E1"));
    EXPECT_EQ(aprovado.Sender().Valor, Currency::fromInt(5));
    const TPixPDVQrResumoItem &expirado = psp.QrResumo().Itens()[1];
    EXPECT_EQ(expirado.Status, pqsExpired);
    EXPECT_TRUE(expirado.EndToEndId.isEmpty());
    // The trailing Z marks UTC. QDateTime compares instants, so reading the text as local time
    // would fail on a machine in another zone.
    EXPECT_EQ(expirado.Expirou, QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC));

    psp.QrDinamico().Valor = Currency::fromInt(99999);
    EXPECT_EQ(MensagemDe([&] { psp.PostQrDinamico(); }),
              QStringLiteral("Erro HTTP: 400, Metodo: POST, URL: %1/api-h/v1/qrdinamico").arg(servidor.urlHost()));
    // The exception text holds the HTTP side alone. The service's own code and description must be
    // read from the error record, which stays filled after the throw.
    EXPECT_EQ(psp.Error().Code, 12);
    EXPECT_EQ(psp.Error().Description, QStringLiteral("Valor acima do limite"));
    EXPECT_EQ(servidor.requisicoes().last().body, R"({"valor":99999})");
}

TEST_F(PixPDV, BaseAddressByApiAndEnvironment)
{
    // One host is given without a trailing slash and the other with it. The expected URLs have a
    // single slash at the join in both cases.
    EnderecosDoPSP(&psp)->Definir(QStringLiteral("api"), QStringLiteral("https://api.pixpdv.test"));
    EnderecosDoPSP(&psp)->Definir(QStringLiteral("mediador"), QStringLiteral("https://mediador.pixpdv.test/"));
    // The version picks the host, and the environment picks the path: production gives /api/v1,
    // while the test and pre-production rows give /api-h/v1.
    struct Caso {
        TVUZoPIXPDVAPIVersao versao;
        TVUZoPixCDAmbiente ambiente;
        const char *url;
    } casos[] = {
        {TVUZoPIXPDVAPIVersao::apiVersao1, ambTeste, "https://api.pixpdv.test/api-h/v1"},
        {TVUZoPIXPDVAPIVersao::apiVersao1, ambProducao, "https://api.pixpdv.test/api/v1"},
        {TVUZoPIXPDVAPIVersao::apiVersaoMediator, ambPreProducao, "https://mediador.pixpdv.test/api-h/v1"},
        {TVUZoPIXPDVAPIVersao::apiVersaoMediator, ambProducao, "https://mediador.pixpdv.test/api/v1"},
    };
    for (const Caso &c : casos) {
        psp.setAPIVersao(c.versao);
        EXPECT_EQ(psp.ObterURLAmbiente(c.ambiente), QString::fromLatin1(c.url));
    }
}

} // namespace
