/*
 * Adapts the common PIX client to Banco do Brasil, whose two API versions differ in host, path and
 * method. The constructor registers the address kinds and installs two hooks: one may change or
 * refuse a request, the other evens out result codes and field names in the answer. The chosen
 * version is read afresh on each call, so changing it affects the next request. Token requests use
 * hosts of their own, and the payment simulation builds its whole request itself, bypassing the
 * API base address.
 */
#include "pix/psp/VUZoPSPBancoDoBrasil.h"

TVUZoPSPBancoDoBrasil::TVUZoPSPBancoDoBrasil()
{
    fEnderecos.Registrar(QStringLiteral("BancoDoBrasil"), {QStringLiteral("pix"), QStringLiteral("api"), QStringLiteral("homologacao"), QStringLiteral("oauth"), QStringLiteral("oauthHomologacao")});
    // Both hooks capture this, so they are valid only while the adapter lives at the same address.
    fpQuandoAcessarEndPoint = [this](const QString &e, QString &u, QString &m) { QuandoAcessarEndPoint(e, u, m); };
    fpQuandoReceberRespostaEndPoint = [this](const QString &e, const QString &u, const QString &m, int &c, QByteArray &r) {
        QuandoReceberRespostaEndPoint(e, u, m, c, r);
    };
}

QString TVUZoPSPBancoDoBrasil::ObterURLAmbiente(TVUZoPixCDAmbiente Ambiente)
{
    const bool v2 = fBBAPIVersao == apiVersao2;
    QString host;
    if (Ambiente == ambProducao)
        host = Endereco(v2 ? QStringLiteral("pix") : QStringLiteral("api"));
    else
        host = Endereco(QStringLiteral("homologacao"));
    return host + (v2 ? QStringLiteral("/pix/v2") : QStringLiteral("/pix/v1"));
}

void TVUZoPSPBancoDoBrasil::ConfigurarHeaders(const QString &Method, const QString &AURL)
{
    TVUZoPSPCertificate::ConfigurarHeaders(Method, AURL);
    // An adapter without a component has no software house data, so the header is left out, as it
    // is for an empty CNPJ.
    const QString cnpj = VUZoPixCD() ? VUZoPixCD()->DadosAutomacao().CNPJSoftwareHouse : QString();
    if (!cnpj.isEmpty())
        Http().Headers.append("x-bb-portal-devx-cnpj-parceiro:" + cnpj.toUtf8());
}

void TVUZoPSPBancoDoBrasil::AjustarParametrosConsulta(const QString &Method, const QString &EndPoint)
{
    // A reference to the request's own parameters: what is changed here is what gets sent.
    TVUZoQueryParams &q = URLQueryParams();
    if (Method.toUpper() == QLatin1String("GET") && EndPoint == QLatin1String("/pix")
        && !q.Value(QStringLiteral("inicio")).isEmpty()) {
        // The provider reads the period as UTC; the engine writes the
        // station's wall-clock time.
        PixReescreverPeriodo(*this, [](const QDateTime &lida) {
            // Only the date and time digits read are kept, and they are taken as local time. At
            // UTC-3, 22:30 on 1 May becomes 01:30 on 2 May, so the date may move too.
            return QDateTime(lida.date(), lida.time(), Qt::LocalTime).toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
        });
    }
    if (!fDeveloperApplicationKey.isEmpty())
        q.SetValue(QStringLiteral("gw-dev-app-key"), fDeveloperApplicationKey);
}

// Version 2 keeps the standard paths. In version 1 "/cob" becomes "/cob/", and a creation in the
// test environment goes to "/cobqrcode/"; other end points stay as they are.
QString TVUZoPSPBancoDoBrasil::TraduzirEndPoint(const QString &Method, const QString &EndPoint)
{
    QString caminho = EndPoint.trimmed();
    if (fBBAPIVersao != apiVersao1)
        return caminho;
    const QString metodo = Method.toUpper();
    if (caminho == QLatin1String("/cob")) {
        // PUT counts as a creation too, since QuandoAcessarEndPoint turns version 1's POST into
        // PUT.
        if ((metodo == QLatin1String("POST") || metodo == QLatin1String("PUT")) && PixAmbiente(*this) == ambTeste)
            caminho = QStringLiteral("/cobqrcode");
        // The path parameters follow directly.
        caminho += QLatin1Char('/');
    }
    return caminho;
}

void TVUZoPSPBancoDoBrasil::QuandoAcessarEndPoint(const QString &, QString &, QString &AMethod)
{
    // AMethod is the caller's variable, so the change reaches the request. It applies to POST on
    // any end point, not just "/cob".
    if (fBBAPIVersao == apiVersao1 && AMethod.toUpper() == QLatin1String("POST"))
        AMethod = QStringLiteral("PUT");
    // Version 2 in production needs a client certificate. A PFX in either form is enough;
    // otherwise both certificate and key must be there, each as file or content. A certificate
    // file without a key raises here, before the handshake could fail.
    if (fBBAPIVersao == apiVersao2 && PixAmbiente(*this) == ambProducao && PFX().isEmpty() && ArquivoPFX().isEmpty()) {
        const bool semCertificado = Certificado().isEmpty() && ArquivoCertificado().isEmpty();
        const bool semChave = ChavePrivada().isEmpty() && ArquivoChavePrivada().isEmpty();
        if (semCertificado || semChave)
            throw EVUZoPixHttpException(QStringLiteral("Certificado e/ou Chave Privada não informados"));
    }
}

void TVUZoPSPBancoDoBrasil::QuandoReceberRespostaEndPoint(const QString &AEndPoint, const QString &AURL,
                                                          const QString &AMethod, int &AResultCode, QByteArray &RespostaHttp)
{
    const QString metodo = AMethod.toUpper();
    // "inicio" in the URL marks a listing by period, as opposed to a query for one charge. Any
    // result but 200 is then reported as an end point the provider lacks.
    if (metodo == QLatin1String("GET") && AEndPoint == QLatin1String("/cob") && AResultCode != 200
        && AURL.toLower().contains(QLatin1String("inicio")))
        throw EVUZoPixException(QStringLiteral("Endpoint não implementado pelo PSP"));
    // Error answers keep their code and body, so TratarRetornoComErro sees them untouched.
    if (AResultCode != 200 && AResultCode != 201)
        return;
    // A creation sent as PUT may be answered with 200; the API's code for it is 201.
    if (metodo == QLatin1String("PUT")
        && (AEndPoint == QLatin1String("/cob") || AEndPoint == QLatin1String("/pix") || AEndPoint == QLatin1String("/cobv")))
        AResultCode = 201;
    // The replacement works on the raw bytes, before any parsing. It is skipped when
    // "pixCopiaECola" is already present, which would otherwise leave two fields of the same name.
    if (!RespostaHttp.contains("pixCopiaECola") && RespostaHttp.contains("textoImagemQRcode"))
        RespostaHttp.replace("textoImagemQRcode", "pixCopiaECola");
    // The opposite case: a changed charge answered with 201 is reported as 200.
    if (metodo == QLatin1String("PATCH") && AEndPoint == QLatin1String("/cob"))
        AResultCode = 200;
}

void TVUZoPSPBancoDoBrasil::TratarRetornoComErro(int ResultCode, const QByteArray &RespostaHttp, TVUZoPIXProblema &Problema)
{
    // The shape is chosen by searching the raw bytes for a quoted field name. "ocorrencia" wins
    // when both are present, and an answer with neither goes to the base class.
    const bool ocorrencia = RespostaHttp.contains("\"ocorrencia\"");
    const bool statusCode = !ocorrencia && RespostaHttp.contains("\"statusCode\"");
    if (!ocorrencia && !statusCode) {
        TVUZoPSPCertificate::TratarRetornoComErro(ResultCode, RespostaHttp, Problema);
        return;
    }
    RegistrarLog(QStringLiteral("TratarRetornoComErro( %1 )").arg(ResultCode), 3);
    TVUZoJSON j;
    try {
        j = pixjson::parseObject(QString::fromUtf8(RespostaHttp));
    } catch (const EVUZoPixException &) {
        // Not the provider's error shape after all: what the HTTP result says.
        PreencherProblemaHttp(Problema);
        return;
    }
    if (ocorrencia) {
        const TVUZoJSON *erros = pixjson::member(j, "erros");
        if (erros && erros->is_array() && !erros->empty()) {
            // Only the first error of the list reaches the problem record.
            const TVUZoJSON &e = (*erros)[0];
            Problema.title = pixjson::getString(e, "ocorrencia");
            bool ok = false;
            const int codigo = pixjson::getString(e, "codigo").trimmed().toInt(&ok);
            // A code that is not a whole number becomes -1: "4769" gives 4769, "E12" gives -1.
            Problema.status = ok ? codigo : -1;
            Problema.detail = pixjson::getString(e, "mensagem");
        }
    } else {
        Problema.title = pixjson::getString(j, "error");
        bool ok = false;
        const int codigo = pixjson::getString(j, "statusCode").trimmed().toInt(&ok);
        Problema.status = ok ? codigo : -1;
        Problema.detail = pixjson::getString(j, "message");
    }
    // Also covers an "erros" list that is missing or empty, where nothing above filled the title.
    if (Problema.title.isEmpty())
        PreencherProblemaHttp(Problema);
}

void TVUZoPSPBancoDoBrasil::Autenticar()
{
    TVUZoPixRequisicaoToken r;
    // The token host follows the environment alone; the API version plays no part.
    r.URL = Endereco(PixAmbiente(*this) == ambProducao ? QStringLiteral("oauth") : QStringLiteral("oauthHomologacao"))
        + QStringLiteral("/oauth/token");
    r.Corpo = PixCorpoFormulario({{QStringLiteral("grant_type"), QStringLiteral("client_credentials")},
                                  {QStringLiteral("scope"), EscoposComoTexto()}});
    r.TipoConteudo = "application/x-www-form-urlencoded";
    r.credenciais = TVUZoPixRequisicaoToken::Credenciais::CabecalhoBasic;
    AutenticarComToken(r);
}

// Both checks come before any HTTP work, so a missing text or key raises without a request being
// sent.
void TVUZoPSPBancoDoBrasil::SimularPagamentoPIX(const QString &pixCopiaECola, int &Code, QString &Texto)
{
    if (pixCopiaECola.trimmed().isEmpty())
        throw EVUZoPixException(
            QStringLiteral("Parâmetros %1 inválido ou não informado").arg(QStringLiteral("pixCopiaECola")));
    // The portal's application key comes from the settings, never from here.
    if (fDeveloperApplicationKey.trimmed().isEmpty())
        throw EVUZoPixException(
            QStringLiteral("Parâmetros %1 inválido ou não informado").arg(QStringLiteral("DeveloperApplicationKey")));
    TVUZoJSON corpo = TVUZoJSON::object();
    corpo["pix"] = pixCopiaECola.toStdString();
    PrepararHTTP();
    Http().Document = QByteArray::fromStdString(corpo.dump());
    Http().MimeType = "application/json";
    ConfigurarAutenticacao(QStringLiteral("POST"), QStringLiteral("/boletos-pix/pagar"));
    TVUZoQueryParams q;
    // The same setting goes out as "gw-dev-app-key" on the ordinary API requests; the portal takes
    // it as "gw-app-key".
    q.Add(QStringLiteral("gw-app-key"), fDeveloperApplicationKey.trimmed());
    const QString url = Endereco(QStringLiteral("homologacao"))
        + QStringLiteral("/testes-portal-desenvolvedor/v1/boletos-pix/pagar?") + q.AsURL();
    int codigo = 0;
    QByteArray resposta;
    TransmitirHttp(QStringLiteral("POST"), url, codigo, resposta);
    // PixErroHttp does not return, so only the body of a 200 is parsed below. Even a 201 counts as
    // a failure here.
    if (codigo != 200)
        PixErroHttp(*this, codigo, QStringLiteral("POST"), url);
    try {
        const TVUZoJSON j = pixjson::parseObject(QString::fromUtf8(resposta));
        // Assigned only once the body has parsed; until then the caller's values stay as they
        // were.
        Code = pixjson::getInt32(j, "code");
        Texto = pixjson::getString(j, "texto");
    } catch (const EVUZoPixException &e) {
        DispararExcecao(e);
    }
}
