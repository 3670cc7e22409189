/*
 * Adapts the engine's PSP class to Sicoob. The constructor registers the address keys and installs
 * the hook that rewrites replies, while the overrides supply the base URL, an extra header, a
 * query key and the access token. Production asks the "oauth" address for a token; elsewhere
 * Autenticar takes the one already stored, so setTokenSandbox has to be called before it.
 */
#include "pix/psp/VUZoPSPSicoob.h"

TVUZoPSPSicoob::TVUZoPSPSicoob()
{
    fEnderecos.Registrar(QStringLiteral("Sicoob"), {QStringLiteral("producao"), QStringLiteral("sandbox"), QStringLiteral("oauth")});
    fpQuandoReceberRespostaEndPoint = [](const QString &EndPoint, const QString &, const QString &AMethod,
                                         int &AResultCode, QByteArray &RespostaHttp) {
        const QString metodo = AMethod.toUpper();
        // AResultCode is a reference, so whoever reads it after the hook sees 201 where the
        // provider answered 200.
        if (metodo == QLatin1String("PUT") && EndPoint == QLatin1String("/pix") && AResultCode == 200)
            AResultCode = 201;
        const bool cobranca = (metodo == QLatin1String("PUT") && EndPoint == QLatin1String("/cobv"))
            || ((metodo == QLatin1String("PUT") || metodo == QLatin1String("POST")) && EndPoint == QLatin1String("/cob"));
        // Only a created charge is rewritten. QByteArray::replace changes each occurrence of the
        // bytes in the body, wherever it stands.
        if (cobranca && AResultCode == 201)
            RespostaHttp.replace("brcode", "pixCopiaECola");
    };
    Clear();
}

QString TVUZoPSPSicoob::ObterURLAmbiente(TVUZoPixCDAmbiente Ambiente)
{
    if (Ambiente == ambProducao)
        return Endereco(QStringLiteral("producao")) + QStringLiteral("/pix/api/v2");
    return Endereco(QStringLiteral("sandbox")) + QStringLiteral("/sicoob/sandbox/pix/api/v2");
}

void TVUZoPSPSicoob::ConfigurarHeaders(const QString &Method, const QString &AURL)
{
    TVUZoPSPCertificate::ConfigurarHeaders(Method, AURL);
    const QString id = ClientID();
    if (!id.isEmpty())
        Http().Headers.append("client_id: " + id.toUtf8());
}

void TVUZoPSPSicoob::AjustarParametrosConsulta(const QString &, const QString &)
{
    if (!fSandboxStatusCode.isEmpty())
        URLQueryParams().SetValue(QStringLiteral("status_code"), fSandboxStatusCode);
}

void TVUZoPSPSicoob::Clear()
{
    TVUZoPSPCertificate::Clear();
    fSandboxStatusCode.clear();
    QuandoNecessitarCredenciais = nullptr;
}

void TVUZoPSPSicoob::Autenticar()
{
    if (PixAmbiente(*this) != ambProducao) {
        const QString token = fTokenSandbox.trimmed();
        // The text is trimmed first, so a token made only of blanks counts as missing and raises
        // the exception.
        if (token.isEmpty())
            DispararExcecao(EVUZoPixHttpException(QStringLiteral("Access Token para o ambiente Sandbox não foi informado!")));
        DefinirToken(token, QDateTime::currentDateTime().addSecs(86400));
        return;
    }
    TVUZoPixRequisicaoToken r;
    r.URL = Endereco(QStringLiteral("oauth")) + QStringLiteral("/auth/realms/cooperado/protocol/openid-connect/token");
    r.Corpo = PixCorpoFormulario({{QStringLiteral("grant_type"), QStringLiteral("client_credentials")},
                                  {QStringLiteral("client_id"), ClientID()},
                                  {QStringLiteral("scope"), EscoposComoTexto()}});
    r.TipoConteudo = "application/x-www-form-urlencoded";
    r.credenciais = TVUZoPixRequisicaoToken::Credenciais::Nenhuma;
    AutenticarComToken(r);
}
