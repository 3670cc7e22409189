#pragma once
// PagSeguro: the PIX API on its mutual-TLS hosts (the client certificate
// goes only to a host whose address contains "secure"), creations always
// by PUT with a txid made here, and the operations of its general API:
// payment simulation, application credentials and the client certificate.

#include "pix/engine/VUZoPIXPSPCertificate.h"
#include "pix/psp/VUZoPSPComum.h"

class TVUZoPSPPagSeguro : public TVUZoPSPCertificate, public TVUZoPSPComEnderecos {
public:
    // Addresses: "producao", "sandbox" (mutual TLS: PIX API and tokens),
    // "producaoGeral", "sandboxGeral" (the general API).
    TVUZoPSPPagSeguro();

    // The account's token for the general API (simulation, credentials).
    QString TokenPay() const { return fTokenPay; }
    void setTokenPay(const QString &v) { fTokenPay = v; }

    QString ObterURLAmbiente(TVUZoPixCDAmbiente Ambiente) override;
    void ConfigurarHeaders(const QString &Method, const QString &AURL) override;
    // The bearer is TokenPay for "/pay", the token otherwise; none when empty.
    void ConfigurarAutenticacao(const QString &Method, const QString &EndPoint) override;
    void Autenticar() override;

    // Marks the charge paid on the sandbox (whatever the environment).
    bool SimularPagamentoPIX(const QString &aTxID);
    // A new application of the account; true with its client id and secret.
    bool SolicitarCredenciais(const QString &aNomeAplicacao, QString &aClientID, QString &aClientSecret);
    // The challenge and its token for a certificate request.
    bool SolicitarDesafioCertificado(QString &Challenge, QString &TokenChallenge);
    // A client certificate and its private key (PEM) with the certificate's id.
    bool SolicitarCertificado(const QString &aToken, const QString &aChallenge, QByteArray &aCertificado,
                              QByteArray &aChavePrivada, QString &idCertificado);

private:
    QString HostGeral() const;
    void ExigirTokenPay();
    // POST to the general API; the answer's JSON on one of the success codes.
    TVUZoJSON PostarGeral(const QString &url, const QByteArray &corpo, QList<int> sucesso);

    QString fTokenPay;
};
