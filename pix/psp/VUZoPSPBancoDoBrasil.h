#pragma once
// Banco do Brasil: two API versions (the first with its own paths and PUT
// for creations), the developer application key as a query key, the
// software house's CNPJ as a header, "textoImagemQRcode" where the API says
// "pixCopiaECola", and error answers of its own shape read into the problem
// record.

#include "pix/engine/VUZoPIXPSPCertificate.h"
#include "pix/psp/VUZoPSPComum.h"

enum TVUZoBBAPIVersao { apiVersao1, apiVersao2 };

class TVUZoPSPBancoDoBrasil : public TVUZoPSPCertificate, public TVUZoPSPComEnderecos {
public:
    // Addresses: "pix" (version 2 production), "api" (version 1
    // production), "homologacao", "oauth", "oauthHomologacao".
    TVUZoPSPBancoDoBrasil();

    TVUZoBBAPIVersao BBAPIVersao() const { return fBBAPIVersao; }
    void setBBAPIVersao(TVUZoBBAPIVersao v) { fBBAPIVersao = v; }
    // Sent as query key "gw-dev-app-key" when not empty.
    QString DeveloperApplicationKey() const { return fDeveloperApplicationKey; }
    void setDeveloperApplicationKey(const QString &v) { fDeveloperApplicationKey = v; }

    QString ObterURLAmbiente(TVUZoPixCDAmbiente Ambiente) override;
    void ConfigurarHeaders(const QString &Method, const QString &AURL) override;
    void AjustarParametrosConsulta(const QString &Method, const QString &EndPoint) override;
    QString TraduzirEndPoint(const QString &Method, const QString &EndPoint) override;
    void TratarRetornoComErro(int ResultCode, const QByteArray &RespostaHttp, TVUZoPIXProblema &Problema) override;
    void Autenticar() override;

    // Pays a copy-and-paste text on the homologation portal (whatever the
    // environment), with DeveloperApplicationKey as the portal's
    // application key; the portal's code and text.
    void SimularPagamentoPIX(const QString &pixCopiaECola, int &Code, QString &Texto);

private:
    void QuandoAcessarEndPoint(const QString &AEndPoint, QString &AURL, QString &AMethod);
    void QuandoReceberRespostaEndPoint(const QString &AEndPoint, const QString &AURL, const QString &AMethod,
                                       int &AResultCode, QByteArray &RespostaHttp);

    TVUZoBBAPIVersao fBBAPIVersao = apiVersao1;
    QString fDeveloperApplicationKey;
};
