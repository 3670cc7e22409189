#pragma once
// Sicoob: the client id as a header and in the token form (no secret), a
// token handed over by hand outside production, and "brcode" where the API
// says "pixCopiaECola".

#include "pix/engine/VUZoPIXPSPCertificate.h"
#include "pix/psp/VUZoPSPComum.h"

class TVUZoPSPSicoob : public TVUZoPSPCertificate, public TVUZoPSPComEnderecos {
public:
    // Addresses: "producao", "sandbox", "oauth" (production tokens).
    TVUZoPSPSicoob();

    // The access token of the sandbox, valid for a day from when it is taken.
    QString TokenSandbox() const { return fTokenSandbox; }
    void setTokenSandbox(const QString &v) { fTokenSandbox = v; }
    QString SandboxStatusCode() const { return fSandboxStatusCode; }
    void setSandboxStatusCode(const QString &v) { fSandboxStatusCode = v; }
    TVUZoQuandoNecessitarCredenciais QuandoNecessitarCredenciais;

    QString ObterURLAmbiente(TVUZoPixCDAmbiente Ambiente) override;
    void ConfigurarHeaders(const QString &Method, const QString &AURL) override;
    void AjustarParametrosConsulta(const QString &Method, const QString &EndPoint) override;
    // Keeps TokenSandbox.
    void Clear() override;
    void Autenticar() override;

private:
    QString fTokenSandbox, fSandboxStatusCode;
};
