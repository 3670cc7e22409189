/*
 * Adapts the common PIX client to Inter. One host per environment serves both the API, under
 * "/pix/v2", and the token request, under "/oauth/v2/token".
 */
#include "pix/psp/VUZoPSPInter.h"

TVUZoPSPInter::TVUZoPSPInter()
{
    fEnderecos.Registrar(QStringLiteral("Inter"), {QStringLiteral("producao"), QStringLiteral("sandbox")});
}

QString TVUZoPSPInter::Host(TVUZoPixCDAmbiente Ambiente) const
{
    return Endereco(Ambiente == ambProducao ? QStringLiteral("producao") : QStringLiteral("sandbox"));
}

QString TVUZoPSPInter::ObterURLAmbiente(TVUZoPixCDAmbiente Ambiente) { return Host(Ambiente) + QStringLiteral("/pix/v2"); }

void TVUZoPSPInter::Autenticar()
{
    TVUZoPixRequisicaoToken r;
    r.URL = Host(PixAmbiente(*this)) + QStringLiteral("/oauth/v2/token");
    // PixCorpoFormulario encodes the values, so a secret containing "&" or "=" does not break the
    // form.
    r.Corpo = PixCorpoFormulario({{QStringLiteral("grant_type"), QStringLiteral("client_credentials")},
                                  {QStringLiteral("client_id"), ClientID()},
                                  {QStringLiteral("client_secret"), ClientSecret()},
                                  {QStringLiteral("scope"), EscoposComoTexto()}});
    r.TipoConteudo = "application/x-www-form-urlencoded";
    // The id and secret are already in the body, so no credentials are added to the request.
    r.credenciais = TVUZoPixRequisicaoToken::Credenciais::Nenhuma;
    AutenticarComToken(r);
}
