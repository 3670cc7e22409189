/*
 * Adapts the common Pix client to Santander: addresses per environment, token request, and
 * corrections to requests and answers. Two handlers set in the constructor do the corrections, one
 * changing URL and method before an endpoint is called, the other changing result code and body
 * afterwards. The test environment differs in its paths, in its methods, in using no client
 * certificate and in answers that may come as lists.
 */
#include "pix/psp/VUZoPSPSantander.h"

#include "pix/VUZoPIXUtil.h"

TVUZoPSPSantander::TVUZoPSPSantander()
{
    // The three keys must match those that Host asks for.
    fEnderecos.Registrar(QStringLiteral("Santander"), {QStringLiteral("producao"), QStringLiteral("homologacao"), QStringLiteral("sandbox")});
    // Both handlers capture this, so they are bound to this very object.
    fpQuandoAcessarEndPoint = [this](const QString &e, QString &u, QString &m) { QuandoAcessarEndPoint(e, u, m); };
    fpQuandoReceberRespostaEndPoint = [this](const QString &e, const QString &u, const QString &m, int &c, QByteArray &r) {
        QuandoReceberRespostaEndPoint(e, u, m, c, r);
    };
}

void TVUZoPSPSantander::setConsumerKey(const QString &v)
{
    setClientID(v);
    // A token obtained with the previous key must not go on being used.
    fpAutenticado = false;
}

void TVUZoPSPSantander::setConsumerSecret(const QString &v)
{
    setClientSecret(v);
    fpAutenticado = false;
}

QString TVUZoPSPSantander::Host(TVUZoPixCDAmbiente Ambiente) const
{
    switch (Ambiente) {
    case ambProducao:
        return Endereco(QStringLiteral("producao"));
    case ambPreProducao:
        return Endereco(QStringLiteral("homologacao"));
    default:
        return Endereco(QStringLiteral("sandbox"));
    }
}

QString TVUZoPSPSantander::ObterURLAmbiente(TVUZoPixCDAmbiente Ambiente)
{
    return Host(Ambiente) + (Ambiente == ambTeste ? QStringLiteral("/api/v1/sandbox") : QStringLiteral("/api/v1"));
}

void TVUZoPSPSantander::AjustarParametrosConsulta(const QString &Method, const QString &EndPoint)
{
    TVUZoQueryParams &q = URLQueryParams();
    // Only a GET on exactly "/pix" with parameters has a period to rewrite.
    if (EndPoint != QLatin1String("/pix") || Method.toUpper() != QLatin1String("GET") || q.Count() == 0)
        return;
    // Whole seconds without a fraction, as in "2024-01-31T10:00:00Z".
    PixReescreverPeriodo(*this, [](const QDateTime &lida) { return lida.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")); });
}

void TVUZoPSPSantander::Autenticar()
{
    const TVUZoPixCDAmbiente amb = PixAmbiente(*this);
    TVUZoPixRequisicaoToken r;
    r.URL = Host(amb) + (amb == ambTeste ? QStringLiteral("/sandbox/oauth/token") : QStringLiteral("/oauth/token"))
        + QStringLiteral("?grant_type=client_credentials");
    r.Corpo = PixCorpoFormulario({{QStringLiteral("client_id"), ClientID()}, {QStringLiteral("client_secret"), ClientSecret()}});
    r.TipoConteudo = "application/x-www-form-urlencoded";
    r.credenciais = TVUZoPixRequisicaoToken::Credenciais::Nenhuma;
    r.GuardarRefreshToken = true;
    AutenticarComToken(r);
    fRefreshToken = fpRefreshToken;
    QString clienteDoToken;
    try {
        // Reads the token answer again, so it must run before another request replaces RespBody.
        // An unreadable body counts as no client_id.
        clienteDoToken = pixjson::getString(pixjson::parseObject(QString::fromUtf8(Http().RespBody)), "client_id").trimmed();
    } catch (const EVUZoPixException &) {
        clienteDoToken.clear();
    }
    if (clienteDoToken != ClientID()) {
        // A token issued to someone else is never used.
        DefinirToken(QString(), QDateTime());
        fRefreshToken.clear();
        throw EVUZoPixHttpException(QStringLiteral("Cliente_Id diferente do Informado"));
    }
}

bool TVUZoPSPSantander::UsarPFX(const QString &Method, const QString &AURL)
{
    // The test environment never uses the certificate; elsewhere the base class decides.
    return PixAmbiente(*this) != ambTeste && TVUZoPSPCertificate::UsarPFX(Method, AURL);
}

void TVUZoPSPSantander::QuandoAcessarEndPoint(const QString &AEndPoint, QString &AURL, QString &AMethod)
{
    const bool cobranca = AEndPoint == QLatin1String("/cob") || AEndPoint == QLatin1String("/cobv");
    // A charge is created by PUT with an id generated here, so POST "/cob" becomes PUT
    // "/cob/<id>".
    if (cobranca && AMethod == QLatin1String("POST")) {
        AMethod = QStringLiteral("PUT");
        AURL += QLatin1Char('/') + GerarIdTransacao();
    }
    // Runs after the step above, so a new charge in the test environment goes out as POST again
    // but keeps the id in its URL.
    if (PixAmbiente(*this) == ambTeste && AMethod == QLatin1String("PUT"))
        AMethod = QStringLiteral("POST");
    // Changing a charge uses version 2 of the API; other calls stay on version 1.
    if (AMethod == QLatin1String("PATCH") && cobranca)
        AURL.replace(QLatin1String("/api/v1"), QLatin1String("/api/v2"));
}

void TVUZoPSPSantander::QuandoReceberRespostaEndPoint(const QString &AEndPoint, const QString &AURL,
                                                      const QString &AMethod, int &AResultCode, QByteArray &RespostaHttp)
{
    const QString metodo = AMethod.toUpper();
    const bool teste = PixAmbiente(*this) == ambTeste;
    try {
        if (AEndPoint == QLatin1String("/cob") || AEndPoint == QLatin1String("/cobv")) {
            // Reports a created charge as 201. This comes before the parsing, so an unreadable
            // body does not undo it.
            if (metodo == QLatin1String("POST") && AResultCode == 200)
                AResultCode = 201;
            // The test answer may be a list; its first charge replaces the body, and an empty list
            // leaves the body as it is.
            if (teste && metodo == QLatin1String("POST")) {
                TVUZoPIXCobsConsultadas lista;
                lista.setAsJSON(QString::fromUtf8(RespostaHttp));
                if (lista.cobs().Count() > 0)
                    RespostaHttp = lista.cobs()[0].AsJSON().toUtf8();
            }
        }
        // Without "inicio" in the URL the query is for a single Pix, so the list is reduced to its
        // first entry; period queries keep theirs.
        if (teste && AEndPoint == QLatin1String("/pix") && metodo == QLatin1String("GET")
            && !AURL.contains(QLatin1String("inicio"))) {
            TVUZoPIXConsultados lista;
            lista.setAsJSON(QString::fromUtf8(RespostaHttp));
            if (lista.pix().Count() > 0)
                RespostaHttp = lista.pix()[0].AsJSON().toUtf8();
        }
    } catch (const EVUZoPixException &) {
        // Not a list: the answer goes on as it came.
    }
}
