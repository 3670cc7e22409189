/*
 * Supplies the TLS client credentials for a provider's requests: a PFX, or a separate certificate
 * and private key. Each is held either as bytes or as a file path, and setting one form empties
 * the other. ConfigurarHeaders copies them into the HTTP client's TLS settings after the base
 * class has done its part, so a credential changed later takes effect only when that step runs
 * again.
 */
#include "pix/engine/VUZoPIXPSPCertificate.h"

void TVUZoPSPCertificate::setArquivoPFX(const QString &v)
{
    fArquivoPFX = v.trimmed();
    // Happens for an empty path too: setPFX followed by setArquivoPFX with blanks leaves no PFX at
    // all.
    fPFX.clear();
}

void TVUZoPSPCertificate::setPFX(const QByteArray &v)
{
    fPFX = v;
    fArquivoPFX.clear();
}

QString TVUZoPSPCertificate::SenhaPFX() const { return PixLerEmbaralhado(fSenhaPFX, fK); }

// A new password does not drop the authentication.
void TVUZoPSPCertificate::setSenhaPFX(const QString &v) { PixGuardarEmbaralhado(fSenhaPFX, fK, v); }

void TVUZoPSPCertificate::setArquivoCertificado(const QString &v)
{
    fArquivoCertificado = v.trimmed();
    fCertificado.clear();
}

void TVUZoPSPCertificate::setCertificado(const QByteArray &v)
{
    fCertificado = v;
    fArquivoCertificado.clear();
}

void TVUZoPSPCertificate::setArquivoChavePrivada(const QString &v)
{
    fArquivoChavePrivada = v.trimmed();
    fChavePrivada.clear();
}

void TVUZoPSPCertificate::setChavePrivada(const QByteArray &v)
{
    fChavePrivada = v;
    fArquivoChavePrivada.clear();
}

bool TVUZoPSPCertificate::UsarPFX(const QString &, const QString &)
{
    // A path counts once it is non-empty; whether the file exists is not checked here.
    return !fPFX.isEmpty() || !fArquivoPFX.isEmpty();
}

bool TVUZoPSPCertificate::UsarCertificado(const QString &, const QString &)
{
    return !fCertificado.isEmpty() || !fArquivoCertificado.isEmpty();
}

bool TVUZoPSPCertificate::UsarChavePrivada(const QString &, const QString &)
{
    return !fChavePrivada.isEmpty() || !fArquivoChavePrivada.isEmpty();
}

void TVUZoPSPCertificate::ConfigurarHeaders(const QString &Method, const QString &AURL)
{
    TVUZoPSP::ConfigurarHeaders(Method, AURL);
    TVUZoPixHttpTLS &tls = Http().TLS;
    const QString senha = SenhaPFX();
    if (UsarPFX(Method, AURL)) {
        if (!fPFX.isEmpty())
            tls.PFX = fPFX;
        else if (!fArquivoPFX.isEmpty())
            tls.PFXFile = fArquivoPFX;
        if (!senha.isEmpty())
            tls.KeyPassword = senha;
        // A PFX takes precedence: a certificate and key that are also configured are not passed
        // on.
        return;
    }
    if (UsarCertificado(Method, AURL)) {
        if (!fCertificado.isEmpty())
            tls.Certificate = PixCertificadoPemParaDer(fCertificado);
        else if (!fArquivoCertificado.isEmpty())
            tls.CertificateFile = fArquivoCertificado;
    }
    // Tested independently of the certificate, so either one can be passed without the other.
    if (UsarChavePrivada(Method, AURL)) {
        if (!fChavePrivada.isEmpty())
            tls.PrivateKey = PixChavePemParaDer(fChavePrivada, senha);
        else if (!fArquivoChavePrivada.isEmpty())
            tls.PrivateKeyFile = fArquivoChavePrivada;
        // The PFX and the private key share this one password; when empty, KeyPassword stays as it
        // was.
        if (!senha.isEmpty())
            tls.KeyPassword = senha;
    }
}
