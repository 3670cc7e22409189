/*
 * Adapts the common PIX client to Bradesco. API requests and the token request take their host
 * from the same helper, which looks at environment and API version, while a hook corrects the
 * result code of creations.
 */
#include "pix/psp/VUZoPSPBradesco.h"

TVUZoPSPBradesco::TVUZoPSPBradesco()
{
    fEnderecos.Registrar(QStringLiteral("Bradesco"), {QStringLiteral("producao"), QStringLiteral("homologacao"), QStringLiteral("sandbox")});
    fpQuandoReceberRespostaEndPoint = [](const QString &EndPoint, const QString &, const QString &AMethod,
                                         int &AResultCode, QByteArray &) {
        const QString metodo = AMethod.toUpper();
        if (AResultCode != 200)
            return;
        // Only a 200 gets this far, so errors keep their code. PUT on "/cob" is not in the list
        // and stays 200.
        if ((metodo == QLatin1String("PUT") && (EndPoint == QLatin1String("/cobv") || EndPoint == QLatin1String("/pix")))
            || (metodo == QLatin1String("POST") && EndPoint == QLatin1String("/cob")))
            AResultCode = 201;
    };
}

QString TVUZoPSPBradesco::Host(TVUZoPixCDAmbiente Ambiente) const
{
    // Production has one host for both versions; only the tests are split.
    if (Ambiente == ambProducao)
        return Endereco(QStringLiteral("producao"));
    return Endereco(fAPIVersao == braVersao2 ? QStringLiteral("sandbox") : QStringLiteral("homologacao"));
}

QString TVUZoPSPBradesco::ObterURLAmbiente(TVUZoPixCDAmbiente Ambiente) { return Host(Ambiente) + QStringLiteral("/v2"); }

void TVUZoPSPBradesco::Autenticar()
{
    TVUZoPixRequisicaoToken r;
    // The version changes the token path even in production: version 2 asks at
    // "/auth/server/oauth/token", version 1 at "/oauth/token".
    r.URL = Host(PixAmbiente(*this))
        + (fAPIVersao == braVersao2 ? QStringLiteral("/auth/server/oauth/token") : QStringLiteral("/oauth/token"));
    r.Corpo = "grant_type=client_credentials";
    r.TipoConteudo = "application/x-www-form-urlencoded";
    r.credenciais = TVUZoPixRequisicaoToken::Credenciais::Http;
    AutenticarComToken(r);
}
