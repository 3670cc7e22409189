#pragma once
// Itau: tokens from its security token service (production) or its
// developer portal (every other environment); a correlation id on every
// request; the client certificate only in production; and the requests
// that make the bank issue or renew that certificate from a signing request.

#include "pix/engine/VUZoPIXPSPCertificate.h"
#include "pix/psp/VUZoPSPComum.h"
#include "pix/psp/VUZoPSPOpenSSL.h"

class TVUZoPSPItau : public TVUZoPSPCertificate, public TVUZoPSPComEnderecos {
public:
    // Addresses: "producao" (API), "token" (security token service, also
    // certificates), "portal" (developer portal: sandbox API and tokens).
    TVUZoPSPItau();

    // Sent as "x-correlationID"; empty: a new GUID per request.
    QString xCorrelationID() const { return fxCorrelationID; }
    void setxCorrelationID(const QString &v) { fxCorrelationID = v; }
    // Sent as query key "status_code" on every request when not empty.
    QString SandboxStatusCode() const { return fSandboxStatusCode; }
    void setSandboxStatusCode(const QString &v) { fSandboxStatusCode = v; }
    // Asked for the private key (crePrivKey) when no key is configured.
    TVUZoQuandoNecessitarCredenciais QuandoNecessitarCredenciais;

    QString ObterURLAmbiente(TVUZoPixCDAmbiente Ambiente) override;
    void ConfigurarHeaders(const QString &Method, const QString &AURL) override;
    void AjustarParametrosConsulta(const QString &Method, const QString &EndPoint) override;
    void Autenticar() override;
    // Production only, and never on the certificate request itself.
    bool UsarCertificado(const QString &Method, const QString &AURL) override;
    bool UsarChavePrivada(const QString &Method, const QString &AURL) override;

    // A certificate signing request for the client id, made with the
    // configured private key (SHA-512).
    QString GerarCertificadoCSR();
    // The certificate the bank issues for that request (PEM text), with the
    // temporary token it gave (or the current token when empty).
    QString SolicitarCertificado(const QString &TokenTemporario = QString());
    QString RenovarCertificado();

private:
    QString UrlCertificado(const QString &caminho);
    QString EnviarCSR(const QString &url, const QString &csr);

    QString fxCorrelationID, fSandboxStatusCode;
    TVUZoOpenSSLUtil fOpenSSL;
};
