/*
 * Offers PixPDV's own operations as methods that check their input, send it through Postar or
 * Consultar, and leave the answer in a record member that the caller reads afterwards. For the two
 * QR-code creations the caller first fills QrDinamico or QrCobranca, and the result arrives in
 * QrGerado. Executar is the common end of every operation: a 200 fills the result record, and any
 * other code fills fError and goes to PixErroHttp. The GET operations call Clear first; the POST
 * ones do not, since Clear would also empty the records that supply their bodies.
 */
#include "pix/psp/VUZoPSPPixPDV.h"

TVUZoPSPPixPDV::TVUZoPSPPixPDV()
{
    fEnderecos.Registrar(QStringLiteral("PixPDV"), {QStringLiteral("api"), QStringLiteral("mediador")});
}

QString TVUZoPSPPixPDV::ObterURLAmbiente(TVUZoPixCDAmbiente Ambiente)
{
    // The API version picks the host and the environment picks the path. With the default version
    // outside production, the result is the "mediador" address plus "/api-h/v1".
    const QString host =
        Endereco(fAPIVersao == TVUZoPIXPDVAPIVersao::apiVersao1 ? QStringLiteral("api") : QStringLiteral("mediador"));
    return host + (Ambiente == ambProducao ? QStringLiteral("/api/v1") : QStringLiteral("/api-h/v1"));
}

void TVUZoPSPPixPDV::ConfigurarHeaders(const QString &Method, const QString &AURL)
{
    // Document must already be final at this point, because the hash is computed from it; a
    // request without a body gets no "Json-Hash".
    TVUZoPSP::ConfigurarHeaders(Method, AURL);
    TVUZoPixHttp &http = Http();
    http.Headers.append("X-PoweredBy: Virazar EDIr");
    // Signed exactly as the bytes go out.
    if (!http.Document.isEmpty())
        http.Headers.append("Json-Hash: " + PixHmacSha256Hex(ClientSecret().toLatin1(), http.Document));
}

void TVUZoPSPPixPDV::ConfigurarAutenticacao(const QString &Method, const QString &EndPoint)
{
    TVUZoPSP::ConfigurarAutenticacao(Method, EndPoint);
    // Without a token the HTTP user name and password stay as the base class left them.
    if (!fToken.isEmpty()) {
        Http().UserName = fCNPJ;
        Http().Password = fToken;
    }
}

void TVUZoPSPPixPDV::Clear()
{
    TVUZoPSP::Clear();
    // The list includes the request records fQrDinamico and fQrCobranca, so data a caller has
    // filled in there is lost when Clear or one of the GET operations runs.
    for (TVUZoPIXSchema *r : std::initializer_list<TVUZoPIXSchema *>{
             &fError, &fStatusTokenDados, &fQrDinamico, &fQrCobranca, &fQrGerado, &fQrStatus, &fQrRefund, &fQrResumo,
             &fSaldo, &fRetirada, &fExtrato})
        r->Clear();
}

void TVUZoPSPPixPDV::ParametroInvalido(const QString &nome)
{
    // The header declares this function noreturn, which is why callers go on after a failed check
    // without a return.
    DispararExcecao(EVUZoPixException(QStringLiteral("Parâmetros %1 inválido ou não informado").arg(nome)));
}

void TVUZoPSPPixPDV::Executar(const QString &Method, const QString &EndPoint, TVUZoPIXSchema &resposta)
{
    int codigo = 0;
    QByteArray corpo;
    AcessarEndPoint(Method, EndPoint, codigo, corpo);
    try {
        if (codigo == 200) {
            resposta.setAsJSON(QString::fromUtf8(corpo));
            return;
        }
        fError.setAsJSON(QString::fromUtf8(corpo));
    } catch (const EVUZoPixException &e) {
        // Two cases meet here. A 200 whose body cannot be read is a failure of its own and is
        // raised; on any other code the unreadable body is dropped, because the HTTP error is
        // reported below anyway.
        if (codigo == 200)
            DispararExcecao(e);
        // An error page that is not JSON leaves the record empty.
        fError.Clear();
    }
    // Reached only when the code was not 200, since a 200 has either returned or raised by now.
    // The address is worked out again for the error report.
    PixErroHttp(*this, Http().ResultCode, Method, CalcularURLEndPoint(Method, EndPoint));
}

void TVUZoPSPPixPDV::Postar(const QString &EndPoint, const QByteArray &corpo, TVUZoPIXSchema &resposta)
{
    // The order matters: the request is prepared, then given its body, and only then executed,
    // because the "Json-Hash" header depends on that body.
    PrepararHTTP();
    Http().Document = corpo;
    Http().MimeType = "application/json";
    Executar(QStringLiteral("POST"), EndPoint, resposta);
}

void TVUZoPSPPixPDV::Consultar(const QString &EndPoint, TVUZoPIXSchema &resposta)
{
    // Unlike Postar, this does not prepare the request: the caller must run PrepararHTTP and add
    // the query parameters beforehand.
    Executar(QStringLiteral("GET"), EndPoint, resposta);
}

void TVUZoPSPPixPDV::PostStatusToken()
{
    if (fCNPJ.trimmed().isEmpty())
        ParametroInvalido(QStringLiteral("CNPJ"));
    TVUZoJSON j = TVUZoJSON::object();
    j["cnpj"] = fCNPJ.toStdString();
    Postar(QStringLiteral("/statustoken"), QByteArray::fromStdString(j.dump()), fStatusTokenDados);
}

void TVUZoPSPPixPDV::PostQrDinamico()
{
    if (fQrDinamico.IsEmpty())
        DispararExcecao(EVUZoPixException(QStringLiteral("Objeto %1 não preenchido").arg(QStringLiteral("/qrdinamico"))));
    if (fQrDinamico.Valor.isZero())
        ParametroInvalido(QStringLiteral("Valor"));
    // fQrGerado is shared with PostQrCobranca. It is emptied after the checks and before sending,
    // so a rejected input keeps the earlier result, while a failed request does not leave an old
    // QR code that looks like the new one.
    fQrGerado.Clear();
    Postar(QStringLiteral("/qrdinamico"), fQrDinamico.AsJSON().toUtf8(), fQrGerado);
}

void TVUZoPSPPixPDV::PostQrCobranca()
{
    if (fQrCobranca.IsEmpty())
        DispararExcecao(EVUZoPixException(QStringLiteral("Objeto %1 não preenchido").arg(QStringLiteral("/qrcobranca"))));
    // Modality 0 needs no amount. Any other modality with a zero value is refused, so modality 1
    // with 0 raises while modality 0 with 0 passes. The fine below follows the same rule.
    if (int(fQrCobranca.Juros().modalidade()) != 0 && fQrCobranca.Juros().valorPerc().isZero())
        ParametroInvalido(QStringLiteral("Valor/Percentual de Juros"));
    if (int(fQrCobranca.Multa().modalidade()) != 0 && fQrCobranca.Multa().valorPerc().isZero())
        ParametroInvalido(QStringLiteral("Valor/Percentual de Multa"));
    TPixPDVDesconto &desconto = fQrCobranca.Desconto();
    if (desconto.modalidade() != pdmNenhum && desconto.valorPerc().isZero())
        ParametroInvalido(QStringLiteral("Valor/Percentual de Desconto"));
    // Only the fixed-value and percentage modalities need a date. The count is tested before the
    // index, so an empty list raises the parameter error and is never indexed; of the entries
    // present, just the first one's date is checked.
    if ((desconto.modalidade() == pdmValorFixo || desconto.modalidade() == pdmPercentual)
        && (desconto.descontosDataFixa().Count() == 0 || !desconto.descontosDataFixa()[0].data().isValid()))
        ParametroInvalido(QStringLiteral("Data do Desconto"));
    fQrGerado.Clear();
    Postar(QStringLiteral("/qrcobranca"), fQrCobranca.AsJSON().toUtf8(), fQrGerado);
}

void TVUZoPSPPixPDV::PostQrRefund(const QString &aQrCodeId)
{
    // An id of 36 characters passes and one of 37 is refused before anything is sent.
    if (aQrCodeId.isEmpty() || aQrCodeId.size() > 36)
        ParametroInvalido(QStringLiteral("QRCode_ID"));
    TVUZoJSON j = TVUZoJSON::object();
    j["qrcodeId"] = aQrCodeId.toStdString();
    Postar(QStringLiteral("/qrrefund"), QByteArray::fromStdString(j.dump()), fQrRefund);
}

void TVUZoPSPPixPDV::PostQrSimulaPagar(const QString &aQrCodeId)
{
    if (aQrCodeId.isEmpty())
        ParametroInvalido(QStringLiteral("QRCode_ID"));
    TVUZoJSON j = TVUZoJSON::object();
    j["qrcodeId"] = aQrCodeId.toStdString();
    Postar(QStringLiteral("/qrsimulateapproved"), QByteArray::fromStdString(j.dump()), fStatusTokenDados);
}

void TVUZoPSPPixPDV::PostRetirada(Currency aValor, double aTarifaValor)
{
    if (aValor.isZero())
        ParametroInvalido(QStringLiteral("Valor"));
    TVUZoJSON j = TVUZoJSON::object();
    j["valor"] = PixNumeroJSON(aValor);
    // A zero fee, which is also the default, is left out of the body; a fee of 1.5 adds
    // "tarifaValor" with 1.5.
    if (aTarifaValor != 0)
        j["tarifaValor"] = aTarifaValor;
    Postar(QStringLiteral("/retirada"), QByteArray::fromStdString(j.dump()), fRetirada);
}

void TVUZoPSPPixPDV::GetQrStatus(const QString &aQRCodeId)
{
    if (aQRCodeId.trimmed().isEmpty())
        ParametroInvalido(QStringLiteral("QrCodeId"));
    // Clear and PrepararHTTP come before the query parameter is added, so that it belongs to the
    // request about to be sent.
    Clear();
    PrepararHTTP();
    URLQueryParams().Add(QStringLiteral("qrcodeid"), aQRCodeId);
    Http().MimeType = "application/json";
    Consultar(QStringLiteral("/qrstatus"), fQrStatus);
}

void TVUZoPSPPixPDV::GetQrResumo(const QDateTime &Inicio, const QDateTime &Fim, TVUZoPSPPIXPDVTipoData Tipo)
{
    // Indexed by the enum value, so the order must match TVUZoPSPPIXPDVTipoData: tpdtRecebimento
    // is 1 and gives "recebimento". The range check keeps a value cast from elsewhere from reading
    // outside the array.
    static const char *const tipos[] = {"emissao", "recebimento", "vencimento"};
    if (Tipo < tpdtEmissao || Tipo > tpdtVencimento)
        ParametroInvalido(QStringLiteral("Tipo"));
    Clear();
    PrepararHTTP();
    // Only the date is sent and the time of day is dropped: 5 March 2024 at 17:30 becomes
    // "2024-03-05".
    URLQueryParams().Add(QStringLiteral("inicio"), Inicio.toString(QStringLiteral("yyyy-MM-dd")));
    URLQueryParams().Add(QStringLiteral("fim"), Fim.toString(QStringLiteral("yyyy-MM-dd")));
    URLQueryParams().Add(QStringLiteral("tipo"), QString::fromLatin1(tipos[Tipo]));
    Consultar(QStringLiteral("/qrresumo"), fQrResumo);
}

void TVUZoPSPPixPDV::GetSaldo()
{
    Clear();
    PrepararHTTP();
    Consultar(QStringLiteral("/saldo"), fSaldo);
}

void TVUZoPSPPixPDV::GetExtrato(const QDateTime &Inicio, const QDateTime &Fim)
{
    Clear();
    PrepararHTTP();
    // Callers must pass valid dates, because an invalid QDateTime formats to an empty string and
    // nothing here checks for it.
    URLQueryParams().Add(QStringLiteral("inicio"), Inicio.toString(QStringLiteral("yyyy-MM-dd")));
    URLQueryParams().Add(QStringLiteral("fim"), Fim.toString(QStringLiteral("yyyy-MM-dd")));
    Consultar(QStringLiteral("/extrato"), fExtrato);
}
