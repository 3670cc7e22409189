#pragma once
// Sicredi: token with an explicit Basic header, refunds answered with 200,
// and the sandbox's forced status code as a query key.

#include "pix/engine/VUZoPIXPSPCertificate.h"
#include "pix/psp/VUZoPSPComum.h"

class TVUZoPSPSicredi : public TVUZoPSPCertificate, public TVUZoPSPComEnderecos {
public:
    // Addresses: "producao", "homologacao".
    TVUZoPSPSicredi();

    // Sent as query key "status_code" on every request when not empty.
    QString SandboxStatusCode() const { return fSandboxStatusCode; }
    void setSandboxStatusCode(const QString &v) { fSandboxStatusCode = v; }
    TVUZoQuandoNecessitarCredenciais QuandoNecessitarCredenciais;

    QString ObterURLAmbiente(TVUZoPixCDAmbiente Ambiente) override;
    void AjustarParametrosConsulta(const QString &Method, const QString &EndPoint) override;
    void Clear() override;
    void Autenticar() override;

private:
    QString Host(TVUZoPixCDAmbiente Ambiente) const;
    QString fSandboxStatusCode;
};
