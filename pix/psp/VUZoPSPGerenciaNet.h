#pragma once
// GerenciaNet: a JSON token request with Basic credentials, a PFX on every
// request and the partner token header.

#include "pix/engine/VUZoPIXPSPCertificate.h"
#include "pix/psp/VUZoPSPComum.h"

class TVUZoPSPGerenciaNet : public TVUZoPSPCertificate, public TVUZoPSPComEnderecos {
public:
    // Addresses: "producao", "homologacao".
    TVUZoPSPGerenciaNet();

    QString PartinerToken() const { return fPartinerToken; }
    void setPartinerToken(const QString &v) { fPartinerToken = v; }

    QString ObterURLAmbiente(TVUZoPixCDAmbiente Ambiente) override;
    // Also sent when the partner token is empty.
    void ConfigurarHeaders(const QString &Method, const QString &AURL) override;
    void Autenticar() override;

private:
    QString Host(TVUZoPixCDAmbiente Ambiente) const;
    QString fPartinerToken;
};
