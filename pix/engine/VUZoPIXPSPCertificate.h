#pragma once
// Base of the adapters whose providers authenticate the TLS connection with
// a client certificate: one PFX bundle with its password, or a certificate
// and a private key, each as a file name or as content. Before every
// request the material goes to the HTTP client; nothing is verified here
// (a wrong file or password fails the handshake, which fails the request).

#include "pix/engine/VUZoPIXPSP.h"

class TVUZoPSPCertificate : public TVUZoPSP {
public:
    TVUZoPSPCertificate() = default;

    // A file name and the content of the same item exclude each other:
    // setting one empties the other. File names are kept trimmed.
    QString ArquivoPFX() const { return fArquivoPFX; }
    void setArquivoPFX(const QString &v);
    QByteArray PFX() const { return fPFX; }
    void setPFX(const QByteArray &v);
    // Held scrambled in memory; also the private key's password.
    QString SenhaPFX() const;
    void setSenhaPFX(const QString &v);
    QString ArquivoCertificado() const { return fArquivoCertificado; }
    void setArquivoCertificado(const QString &v);
    QByteArray Certificado() const { return fCertificado; }
    void setCertificado(const QByteArray &v);
    QString ArquivoChavePrivada() const { return fArquivoChavePrivada; }
    void setArquivoChavePrivada(const QString &v);
    QByteArray ChavePrivada() const { return fChavePrivada; }
    void setChavePrivada(const QByteArray &v);

    // The base headers, then the certificate: the PFX when UsarPFX, else the
    // certificate and the key as UsarCertificado / UsarChavePrivada say
    // (PEM content goes as DER).
    void ConfigurarHeaders(const QString &Method, const QString &AURL) override;
    virtual bool UsarPFX(const QString &Method, const QString &AURL);
    virtual bool UsarCertificado(const QString &Method, const QString &AURL);
    virtual bool UsarChavePrivada(const QString &Method, const QString &AURL);

private:
    QByteArray fK;
    QString fArquivoCertificado, fArquivoChavePrivada, fArquivoPFX;
    QByteArray fSenhaPFX;
    QByteArray fCertificado, fChavePrivada, fPFX;
};
