/*
 * Adapts the common PIX client to GerenciaNet. API and token requests share one host per
 * environment, and the partner token is added to the headers after the base class has set its own.
 */
#include "pix/psp/VUZoPSPGerenciaNet.h"

TVUZoPSPGerenciaNet::TVUZoPSPGerenciaNet()
{
    fEnderecos.Registrar(QStringLiteral("GerenciaNet"), {QStringLiteral("producao"), QStringLiteral("homologacao")});
}

QString TVUZoPSPGerenciaNet::Host(TVUZoPixCDAmbiente Ambiente) const
{
    // Anything but production goes to the test host.
    return Endereco(Ambiente == ambProducao ? QStringLiteral("producao") : QStringLiteral("homologacao"));
}

QString TVUZoPSPGerenciaNet::ObterURLAmbiente(TVUZoPixCDAmbiente Ambiente) { return Host(Ambiente) + QStringLiteral("/v2"); }

void TVUZoPSPGerenciaNet::ConfigurarHeaders(const QString &Method, const QString &AURL)
{
    TVUZoPSPCertificate::ConfigurarHeaders(Method, AURL);
    Http().Headers.append("x-partner-token: " + fPartinerToken.toUtf8());
}

void TVUZoPSPGerenciaNet::Autenticar()
{
    TVUZoPixRequisicaoToken r;
    r.URL = Host(PixAmbiente(*this)) + QStringLiteral("/oauth/token");
    // This provider takes the grant as JSON, so the content type below must match.
    r.Corpo = R"({"grant_type":"client_credentials"})";
    r.TipoConteudo = "application/json";
    r.credenciais = TVUZoPixRequisicaoToken::Credenciais::Http;
    AutenticarComToken(r);
}
