/*
 * Talks to PagSeguro on two sets of hosts: the PIX API and token requests use one, the account
 * operations the other. Each account operation checks the bearer it needs, calls LimparHTTP, sets
 * the authorization and hands over to PostarGeral, which sends the request, checks the code and
 * parses the answer. Obtaining a certificate takes two calls in order: SolicitarDesafioCertificado
 * yields a challenge and a token, and SolicitarCertificado sends both back to receive the
 * certificate and key.
 */
#include "pix/psp/VUZoPSPPagSeguro.h"

#include "pix/VUZoPIXUtil.h"

TVUZoPSPPagSeguro::TVUZoPSPPagSeguro()
{
    fEnderecos.Registrar(QStringLiteral("PagSeguro"), {QStringLiteral("producao"), QStringLiteral("sandbox"), QStringLiteral("producaoGeral"), QStringLiteral("sandboxGeral")});
    // Both the address and the method are references, so the rewrite reaches the caller: a POST to
    // ".../cob" becomes a PUT to ".../cob/" followed by a generated id. The endpoint must match
    // "/cob" in full, in any letter case, so other endpoints pass unchanged.
    fpQuandoAcessarEndPoint = [](const QString &AEndPoint, QString &AURL, QString &AMethod) {
        if (AEndPoint.toLower() == QLatin1String("/cob") && AMethod.toUpper() == QLatin1String("POST")) {
            AMethod = QStringLiteral("PUT");
            AURL += QLatin1Char('/') + GerarIdTransacao();
        }
    };
}

QString TVUZoPSPPagSeguro::ObterURLAmbiente(TVUZoPixCDAmbiente Ambiente)
{
    // The "/instant-payments" suffix belongs to the PIX API alone; Autenticar uses the same hosts
    // with a path of its own.
    return Endereco(Ambiente == ambProducao ? QStringLiteral("producao") : QStringLiteral("sandbox"))
        + QStringLiteral("/instant-payments");
}

QString TVUZoPSPPagSeguro::HostGeral() const
{
    return Endereco(PixAmbiente(*this) == ambProducao ? QStringLiteral("producaoGeral") : QStringLiteral("sandboxGeral"));
}

void TVUZoPSPPagSeguro::ConfigurarHeaders(const QString &Method, const QString &AURL)
{
    TVUZoPSPCertificate::ConfigurarHeaders(Method, AURL);
    // The clearing follows the base call so that nothing set there survives it. It covers both the
    // file and the in-memory forms, as either one could supply a certificate.
    if (!AURL.contains(QLatin1String("secure"))) {
        TVUZoPixHttpTLS &tls = Http().TLS;
        tls.CertificateFile.clear();
        tls.Certificate.clear();
        tls.PrivateKeyFile.clear();
        tls.PrivateKey.clear();
    }
}

void TVUZoPSPPagSeguro::ConfigurarAutenticacao(const QString &Method, const QString &EndPoint)
{
    RegistrarLog(QStringLiteral("ConfigurarAutenticacao( %1, %2 )").arg(Method, EndPoint), 3);
    // The comparison is exact, so a caller must pass "/pay" itself, as SimularPagamentoPIX does,
    // to have fTokenPay chosen.
    const QString bearer = EndPoint == QLatin1String("/pay") ? fTokenPay : Token();
    if (!bearer.isEmpty())
        Http().Headers.prepend("Authorization:Bearer " + bearer.toUtf8());
}

void TVUZoPSPPagSeguro::Autenticar()
{
    TVUZoJSON corpo = TVUZoJSON::object();
    corpo["grant_type"] = "client_credentials";
    corpo["scope"] = EscoposComoTexto().toStdString();
    TVUZoPixRequisicaoToken r;
    r.URL = Endereco(PixAmbiente(*this) == ambProducao ? QStringLiteral("producao") : QStringLiteral("sandbox"))
        + QStringLiteral("/pix/oauth2");
    r.Corpo = QByteArray::fromStdString(corpo.dump());
    r.TipoConteudo = "application/json";
    // The JSON body holds only the grant type and the scopes; the client credentials are left to
    // the HTTP authentication.
    r.credenciais = TVUZoPixRequisicaoToken::Credenciais::Http;
    r.GuardarRefreshToken = true;
    AutenticarComToken(r);
}

void TVUZoPSPPagSeguro::ExigirTokenPay()
{
    // The operations that use fTokenPay call this before LimparHTTP, so a missing token is
    // reported before the HTTP state is touched.
    if (fTokenPay.trimmed().isEmpty())
        DispararExcecao(EVUZoPSPException(QStringLiteral("Token para simular pagamento não informado")));
}

TVUZoJSON TVUZoPSPPagSeguro::PostarGeral(const QString &url, const QByteArray &corpo, QList<int> sucesso)
{
    TVUZoPixHttp &http = Http();
    // With an empty body the document and type stay as they were, so callers run LimparHTTP first;
    // otherwise an earlier request's document could go out with this one.
    if (!corpo.isEmpty()) {
        http.Document = corpo;
        http.MimeType = "application/json";
    }
    int codigo = 0;
    QByteArray resposta;
    TransmitirHttp(QStringLiteral("POST"), url, codigo, resposta);
    if (!sucesso.contains(codigo))
        PixErroHttp(*this, codigo, QStringLiteral("POST"), url);
    try {
        // A blank answer is taken as an empty object and is not parsed.
        return resposta.trimmed().isEmpty() ? TVUZoJSON::object() : pixjson::parseObject(QString::fromUtf8(resposta));
    } catch (const EVUZoPixException &e) {
        DispararExcecao(e);
    }
}

bool TVUZoPSPPagSeguro::SimularPagamentoPIX(const QString &aTxID)
{
    const QString txid = aTxID.trimmed();
    if (txid.isEmpty())
        DispararExcecao(EVUZoPSPException(QStringLiteral("Parâmetros %1 inválido ou não informado").arg(QStringLiteral("txID"))));
    ExigirTokenPay();
    TVUZoJSON corpo = TVUZoJSON::object();
    corpo["status"] = "PAID";
    corpo["tx_id"] = aTxID.toStdString();
    LimparHTTP();
    // "/pay" only selects the bearer here; the real path, "/pix/pay/" plus the txid, is given to
    // PostarGeral.
    ConfigurarAutenticacao(QStringLiteral("POST"), QStringLiteral("/pay"));
    PostarGeral(Endereco(QStringLiteral("sandboxGeral")) + QStringLiteral("/pix/pay/") + txid,
                QByteArray::fromStdString(corpo.dump()), {200});
    return true;
}

bool TVUZoPSPPagSeguro::SolicitarCredenciais(const QString &aNomeAplicacao, QString &aClientID, QString &aClientSecret)
{
    ExigirTokenPay();
    LimparHTTP();
    Http().Headers.append("Authorization:Bearer " + fTokenPay.toUtf8());
    TVUZoJSON corpo = TVUZoJSON::object();
    corpo["name"] = aNomeAplicacao.toStdString();
    const TVUZoJSON j =
        PostarGeral(HostGeral() + QStringLiteral("/oauth2/application"), QByteArray::fromStdString(corpo.dump()), {201});
    // The outputs are written last, after the answer has been parsed, so an exception before this
    // point leaves the caller's variables unchanged.
    aClientID = pixjson::getString(j, "client_id");
    aClientSecret = pixjson::getString(j, "client_secret");
    return true;
}

bool TVUZoPSPPagSeguro::SolicitarDesafioCertificado(QString &Challenge, QString &TokenChallenge)
{
    ExigirTokenPay();
    LimparHTTP();
    Http().Headers.prepend("Authorization:Bearer " + fTokenPay.toUtf8());
    // HostGeral follows the configured environment, unlike the payment simulation, which is tied
    // to the sandbox address.
    const TVUZoJSON j = PostarGeral(HostGeral() + QStringLiteral("/oauth2/token"),
                                    R"({"grant_type":"challenge","scope":"certificate.create"})", {200});
    Challenge = pixjson::getString(j, "challenge");
    TokenChallenge = pixjson::getString(j, "access_token");
    return true;
}

bool TVUZoPSPPagSeguro::SolicitarCertificado(const QString &aToken, const QString &aChallenge, QByteArray &aCertificado,
                                             QByteArray &aChavePrivada, QString &idCertificado)
{
    // The parameter is checked and not fTokenPay, because the bearer of this request is the token
    // that came with the challenge.
    if (aToken.trimmed().isEmpty())
        DispararExcecao(EVUZoPSPException(QStringLiteral("Token para simular pagamento não informado")));
    LimparHTTP();
    Http().Headers.append("Authorization:Bearer " + aToken.toUtf8());
    Http().Headers.append("X_CHALLENGE: " + aChallenge.toUtf8());
    // The challenge travels in a header, so the POST has no body. Both 200 and 201 count as
    // success.
    const TVUZoJSON j = PostarGeral(HostGeral() + QStringLiteral("/certificates"), QByteArray(), {200, 201});
    idCertificado = pixjson::getString(j, "id");
    // The answer carries the certificate and the key as Base64 text; the caller receives the
    // decoded bytes.
    aCertificado = QByteArray::fromBase64(pixjson::getString(j, "pem").toLatin1());
    aChavePrivada = QByteArray::fromBase64(pixjson::getString(j, "key").toLatin1());
    return true;
}
