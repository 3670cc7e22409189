#pragma once
// Santander: three environments (its sandbox apart from homologation),
// creations by a txid made here, revisions on version 2 of the API, the
// sandbox's answers wrapped in lists, and a token answer that must name our
// client id.

#include "pix/engine/VUZoPIXPSPCertificate.h"
#include "pix/psp/VUZoPSPComum.h"

class TVUZoPSPSantander : public TVUZoPSPCertificate, public TVUZoPSPComEnderecos {
public:
    // Addresses: "producao", "homologacao" (pre-production), "sandbox" (test).
    TVUZoPSPSantander();

    // Aliases of the client id and secret; a new value drops the token.
    QString ConsumerKey() const { return ClientID(); }
    void setConsumerKey(const QString &v);
    QString ConsumerSecret() const { return ClientSecret(); }
    void setConsumerSecret(const QString &v);

    QString ObterURLAmbiente(TVUZoPixCDAmbiente Ambiente) override;
    void AjustarParametrosConsulta(const QString &Method, const QString &EndPoint) override;
    void Autenticar() override;
    // Not in the sandbox.
    bool UsarPFX(const QString &Method, const QString &AURL) override;

private:
    QString Host(TVUZoPixCDAmbiente Ambiente) const;
    void QuandoAcessarEndPoint(const QString &AEndPoint, QString &AURL, QString &AMethod);
    void QuandoReceberRespostaEndPoint(const QString &AEndPoint, const QString &AURL, const QString &AMethod,
                                       int &AResultCode, QByteArray &RespostaHttp);

    QString fRefreshToken;
};
