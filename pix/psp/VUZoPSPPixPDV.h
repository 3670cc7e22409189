#pragma once
// PixPDV: an intermediary PIX service. Every request carries the shop's
// CNPJ and API token as Basic credentials and, with a body, the body's
// HMAC-SHA256 keyed with the client secret ("Json-Hash"); no token is ever
// requested. The standard operations go to its base URL unchanged; its own
// QR-code operations are offered besides.

#include "pix/engine/VUZoPIXPSP.h"
#include "pix/psp/VUZoPSPComum.h"
#include "pix/psp/VUZoPSPPixPDVSchemas.h"

// Scoped: the bank adapters have an apiVersao1 of their own.
enum class TVUZoPIXPDVAPIVersao { apiVersao1, apiVersaoMediator };
enum TVUZoPSPPIXPDVTipoData { tpdtEmissao, tpdtRecebimento, tpdtVencimento };

class TVUZoPSPPixPDV : public TVUZoPSP, public TVUZoPSPComEnderecos {
public:
    // Addresses: "api" (its own API), "mediador" (the mediator API).
    TVUZoPSPPixPDV();

    TVUZoPIXPDVAPIVersao APIVersao() const { return fAPIVersao; }
    void setAPIVersao(TVUZoPIXPDVAPIVersao v) { fAPIVersao = v; }
    // The shop's CNPJ and the API token: the HTTP user name and password.
    QString CNPJ() const { return fCNPJ; }
    void setCNPJ(const QString &v) { fCNPJ = v; }
    QString Token() const { return fToken; }
    void setToken(const QString &v) { fToken = v; }

    TPixPDVError &Error() { return fError; }
    TPixPDVStatusTokenDados &StatusTokenDados() { return fStatusTokenDados; }
    TPixPDVQrDinamico &QrDinamico() { return fQrDinamico; }
    TPixPDVQrCobranca &QrCobranca() { return fQrCobranca; }
    TPixPDVQrGerado &QrGerado() { return fQrGerado; }
    TPixPDVQrStatus &QrStatus() { return fQrStatus; }
    TPixPDVQrRefund &QrRefund() { return fQrRefund; }
    TPixPDVQrResumo &QrResumo() { return fQrResumo; }
    TPixPDVQrSimulaPagar &QrSimulaPagar() { return fQrSimulaPagar; }
    TPixPDVSaldo &Saldo() { return fSaldo; }
    TPixPDVRetirada &Retirada() { return fRetirada; }
    TPixPDVExtrato &Extrato() { return fExtrato; }

    QString ObterURLAmbiente(TVUZoPixCDAmbiente Ambiente) override;
    // "X-PoweredBy" always; "Json-Hash" when there is a body.
    void ConfigurarHeaders(const QString &Method, const QString &AURL) override;
    // The CNPJ and token as Basic credentials when the token is set.
    void ConfigurarAutenticacao(const QString &Method, const QString &EndPoint) override;
    // Every record but QrSimulaPagar emptied too.
    void Clear() override;

    void PostStatusToken();
    void PostQrDinamico();
    void PostQrCobranca();
    void PostQrRefund(const QString &aQrCodeId);
    void PostQrSimulaPagar(const QString &aQrCodeId);
    void PostRetirada(Currency aValor, double aTarifaValor = 0);
    void GetQrStatus(const QString &aQRCodeId);
    void GetQrResumo(const QDateTime &Inicio, const QDateTime &Fim, TVUZoPSPPIXPDVTipoData Tipo);
    void GetSaldo();
    void GetExtrato(const QDateTime &Inicio, const QDateTime &Fim);

private:
    [[noreturn]] void ParametroInvalido(const QString &nome);
    void Postar(const QString &EndPoint, const QByteArray &corpo, TVUZoPIXSchema &resposta);
    void Consultar(const QString &EndPoint, TVUZoPIXSchema &resposta);
    // 200: the answer's "data" into the record; otherwise its "error" into
    // Error and "Erro HTTP".
    void Executar(const QString &Method, const QString &EndPoint, TVUZoPIXSchema &resposta);

    TVUZoPIXPDVAPIVersao fAPIVersao = TVUZoPIXPDVAPIVersao::apiVersaoMediator;
    QString fCNPJ, fToken;
    TPixPDVError fError{QStringLiteral("error")};
    TPixPDVStatusTokenDados fStatusTokenDados{QStringLiteral("data")};
    TPixPDVQrDinamico fQrDinamico;
    TPixPDVQrCobranca fQrCobranca;
    TPixPDVQrGerado fQrGerado{QStringLiteral("data")};
    TPixPDVQrStatus fQrStatus{QStringLiteral("data")};
    TPixPDVQrRefund fQrRefund{QStringLiteral("data")};
    TPixPDVQrResumo fQrResumo{QStringLiteral("data")};
    TPixPDVQrSimulaPagar fQrSimulaPagar{QStringLiteral("data")};
    TPixPDVSaldo fSaldo{QStringLiteral("data")};
    TPixPDVRetirada fRetirada{QStringLiteral("data")};
    TPixPDVExtrato fExtrato{QStringLiteral("data")};
};
