/*
 * Adapts the engine's PSP class to Sicredi. Host picks the address of the environment, and both
 * the API base URL and the token URL are built on it, so a token is requested from the host that
 * serves the calls. Autenticar requests a token in every environment, and the reply hook only
 * changes a status code.
 */
#include "pix/psp/VUZoPSPSicredi.h"

TVUZoPSPSicredi::TVUZoPSPSicredi()
{
    fEnderecos.Registrar(QStringLiteral("Sicredi"), {QStringLiteral("producao"), QStringLiteral("homologacao")});
    fpQuandoReceberRespostaEndPoint = [](const QString &EndPoint, const QString &, const QString &AMethod,
                                         int &AResultCode, QByteArray &) {
        if (AMethod.toUpper() == QLatin1String("PUT") && EndPoint == QLatin1String("/pix") && AResultCode == 200)
            AResultCode = 201;
    };
    Clear();
}

QString TVUZoPSPSicredi::Host(TVUZoPixCDAmbiente Ambiente) const
{
    // Whatever is not ambProducao goes to "homologacao".
    return Endereco(Ambiente == ambProducao ? QStringLiteral("producao") : QStringLiteral("homologacao"));
}

QString TVUZoPSPSicredi::ObterURLAmbiente(TVUZoPixCDAmbiente Ambiente) { return Host(Ambiente) + QStringLiteral("/api/v2"); }

void TVUZoPSPSicredi::AjustarParametrosConsulta(const QString &, const QString &)
{
    if (!fSandboxStatusCode.isEmpty())
        URLQueryParams().SetValue(QStringLiteral("status_code"), fSandboxStatusCode);
}

void TVUZoPSPSicredi::Clear()
{
    TVUZoPSPCertificate::Clear();
    fSandboxStatusCode.clear();
    QuandoNecessitarCredenciais = nullptr;
}

void TVUZoPSPSicredi::Autenticar()
{
    TVUZoPixRequisicaoToken r;
    r.URL = Host(PixAmbiente(*this)) + QStringLiteral("/oauth/token");
    r.Corpo = PixCorpoFormulario({{QStringLiteral("grant_type"), QStringLiteral("client_credentials")},
                                  {QStringLiteral("scope"), EscoposComoTexto()}});
    r.TipoConteudo = "application/x-www-form-urlencoded";
    // The form carries only the grant and the scopes, so the client is identified by the Basic
    // header.
    r.credenciais = TVUZoPixRequisicaoToken::Credenciais::CabecalhoBasic;
    AutenticarComToken(r);
}
