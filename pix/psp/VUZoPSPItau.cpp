/*
 * Adapts the PIX engine to Itau: it picks the host for the environment, adds the bank's headers,
 * obtains the token and asks the bank to issue or renew the client certificate. Issue and renewal
 * share one path, in which UrlCertificado picks the address, GerarCertificadoCSR builds the signed
 * request, and EnviarCSR posts it and returns the answer as text. The address and the signing
 * request are worked out before LimparHTTP, because those steps may authenticate or throw; the
 * authorization and the body are set only after it.
 */
#include "pix/psp/VUZoPSPItau.h"

#include <QFileInfo>
#include <QUuid>

TVUZoPSPItau::TVUZoPSPItau()
{
    fEnderecos.Registrar(QStringLiteral("Itau"), {QStringLiteral("producao"), QStringLiteral("token"), QStringLiteral("portal")});
}

QString TVUZoPSPItau::ObterURLAmbiente(TVUZoPixCDAmbiente Ambiente)
{
    // Any value other than ambProducao falls through to the sandbox path, so an environment added
    // later would not reach the production API by default.
    if (Ambiente == ambProducao)
        return Endereco(QStringLiteral("producao")) + QStringLiteral("/pix_recebimentos/v2");
    return Endereco(QStringLiteral("portal")) + QStringLiteral("/sandboxapi/pix_recebimentos_ext_v2/v2");
}

void TVUZoPSPItau::ConfigurarHeaders(const QString &Method, const QString &AURL)
{
    TVUZoPSPCertificate::ConfigurarHeaders(Method, AURL);
    // A configured id made only of blanks counts as empty and gets a generated GUID in its place.
    QString correlacao = fxCorrelationID.trimmed();
    if (correlacao.isEmpty())
        correlacao = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    Http().Headers.append("x-correlationID: " + correlacao.toUtf8());
    // This tests for ambTeste itself, whereas the address choices treat every environment but
    // production alike. Until a token exists the header is left out.
    if (PixAmbiente(*this) == ambTeste && !Token().isEmpty())
        Http().Headers.append("x-sandbox-token: " + Token().toUtf8());
}

void TVUZoPSPItau::AjustarParametrosConsulta(const QString &, const QString &)
{
    if (!fSandboxStatusCode.isEmpty())
        URLQueryParams().SetValue(QStringLiteral("status_code"), fSandboxStatusCode);
}

void TVUZoPSPItau::Autenticar()
{
    TVUZoPixRequisicaoToken r;
    r.URL = PixAmbiente(*this) == ambProducao ? Endereco(QStringLiteral("token")) + QStringLiteral("/as/token.oauth2")
                                              : Endereco(QStringLiteral("portal")) + QStringLiteral("/api/jwt");
    r.Corpo = PixCorpoFormulario({{QStringLiteral("grant_type"), QStringLiteral("client_credentials")},
                                  {QStringLiteral("client_id"), ClientID()},
                                  {QStringLiteral("client_secret"), ClientSecret()}});
    r.TipoConteudo = "application/x-www-form-urlencoded";
    // The client id and secret already travel in the form body, so no HTTP credentials are asked
    // for.
    r.credenciais = TVUZoPixRequisicaoToken::Credenciais::Nenhuma;
    r.GuardarRefreshToken = true;
    AutenticarComToken(r);
}

bool TVUZoPSPItau::UsarCertificado(const QString &Method, const QString &AURL)
{
    // The base class must agree, the environment must be production and the address must not
    // contain "/solicitacao", the request made to obtain a first certificate. An address ending in
    // "/renovacao" is not excluded, so a renewal can still present the current certificate.
    return TVUZoPSPCertificate::UsarCertificado(Method, AURL) && PixAmbiente(*this) == ambProducao
        && !AURL.contains(QLatin1String("/solicitacao"));
}

bool TVUZoPSPItau::UsarChavePrivada(const QString &Method, const QString &AURL)
{
    // Keep this test in step with UsarCertificado: in a TLS handshake a client certificate is of
    // no use without its private key.
    return TVUZoPSPCertificate::UsarChavePrivada(Method, AURL) && PixAmbiente(*this) == ambProducao
        && !AURL.contains(QLatin1String("/solicitacao"));
}

QString TVUZoPSPItau::GerarCertificadoCSR()
{
    // The component may be null. Each check below turns that into an empty string, so it is
    // reported as a missing property, and past the checks cd can be used without another test.
    TVUZoPixCD *cd = VUZoPixCD();
    // Blank values count as missing. These checks run outside the try block, so their exceptions
    // go straight to the caller and not through DispararExcecao.
    const auto exigir = [&](const QString &valor, const char *nome) {
        if (valor.trimmed().isEmpty())
            throw EVUZoPSPException(QStringLiteral("Propriedade %1 não atribuida").arg(QString::fromLatin1(nome)));
    };
    exigir(ClientID(), "ClientID");
    exigir(cd ? cd->Recebedor().Nome() : QString(), "VUZoPixCD.Recebedor.Nome");
    exigir(cd ? cd->Recebedor().Cidade() : QString(), "VUZoPixCD.Recebedor.Cidade");
    exigir(cd ? cd->Recebedor().UF() : QString(), "VUZoPixCD.Recebedor.UF");
    exigir(cd ? cd->DadosAutomacao().NomeAplicacao : QString(), "VUZoPixCD.DadosAutomacao.NomeAplicacao");

    try {
        // The key sources are tried in order: the key file, the key held in memory, then the
        // callback. A configured path whose file does not exist falls through to the next source.
        // A file that exists but cannot be read as a key raises an error instead.
        if (!ArquivoChavePrivada().isEmpty() && QFileInfo::exists(ArquivoChavePrivada())) {
            fOpenSSL.CarregarChavePrivadaDeArquivo(ArquivoChavePrivada(), SenhaPFX());
        } else if (!ChavePrivada().isEmpty()) {
            fOpenSSL.CarregarChavePrivada(ChavePrivada(), SenhaPFX());
        } else if (QuandoNecessitarCredenciais) {
            QString chave;
            QuandoNecessitarCredenciais(crePrivKey, chave);
            if (!chave.trimmed().isEmpty())
                fOpenSSL.CarregarChavePrivada(chave.trimmed().toUtf8(), SenhaPFX());
        }
        // Without a key of its own the request would be signed by nothing.
        if (!fOpenSSL.TemChavePrivada())
            throw EVUZoPSPException(QStringLiteral("Propriedade %1 não atribuida").arg(QStringLiteral("ChavePrivada")));
        return fOpenSSL.GerarCSR({.CN = ClientID(),
                                  .O = cd->Recebedor().Nome(),
                                  .OU = cd->DadosAutomacao().NomeAplicacao,
                                  .L = cd->Recebedor().Cidade(),
                                  .ST = cd->Recebedor().UF(),
                                  .C = QStringLiteral("BR"),
                                  .Email = QString()});
    } catch (const EVUZoPixException &e) {
        // No return follows, so the function relies on DispararExcecao not coming back.
        DispararExcecao(e);
    }
}

QString TVUZoPSPItau::UrlCertificado(const QString &caminho)
{
    // Outside production this does more than build a string: it runs VerificarAutenticacao first,
    // so callers ask for the address before they set up their own request.
    if (PixAmbiente(*this) == ambProducao)
        return Endereco(QStringLiteral("token")) + caminho;
    VerificarAutenticacao();
    return Endereco(QStringLiteral("portal")) + QStringLiteral("/sandboxapi") + caminho;
}

QString TVUZoPSPItau::EnviarCSR(const QString &url, const QString &csr)
{
    // The caller must have reset the HTTP state and set the authorization by now; only the body
    // and its type are added here. Any code but 200 goes to PixErroHttp.
    Http().Document = csr.toUtf8();
    Http().MimeType = "text/plain";
    int codigo = 0;
    QByteArray resposta;
    TransmitirHttp(QStringLiteral("POST"), url, codigo, resposta);
    if (codigo != 200)
        PixErroHttp(*this, codigo, QStringLiteral("POST"), url);
    return QString::fromUtf8(resposta);
}

QString TVUZoPSPItau::SolicitarCertificado(const QString &TokenTemporario)
{
    const QString url = UrlCertificado(QStringLiteral("/seguranca/v1/certificado/solicitacao"));
    const QString csr = GerarCertificadoCSR();
    LimparHTTP();
    // A blank temporary token falls back on the adapter's current one.
    const QString token = TokenTemporario.trimmed().isEmpty() ? Token() : TokenTemporario;
    Http().Headers.prepend("Authorization:Bearer " + token.toUtf8());
    return EnviarCSR(url, csr);
}

QString TVUZoPSPItau::RenovarCertificado()
{
    const QString url = UrlCertificado(QStringLiteral("/seguranca/v2/certificado/renovacao"));
    const QString csr = GerarCertificadoCSR();
    LimparHTTP();
    PrepararHTTP();
    // Renewal takes its authorization from the common routine and not from a header made by hand.
    // The short "/renovacao" serves only this call, as the full address goes to EnviarCSR.
    ConfigurarAutenticacao(QStringLiteral("POST"), QStringLiteral("/renovacao"));
    return EnviarCSR(url, csr);
}
