#pragma once
// The private key an adapter holds and the certificate signing requests it
// makes with it (for providers that issue the client certificate
// themselves).

#include <QByteArray>
#include <QString>
#include <memory>

struct TVUZoCSRDados {
    QString CN, O, OU, L, ST, C, Email;
};

class TVUZoOpenSSLUtil {
public:
    TVUZoOpenSSLUtil();
    ~TVUZoOpenSSLUtil();
    TVUZoOpenSSLUtil(const TVUZoOpenSSLUtil &) = delete;
    TVUZoOpenSSLUtil &operator=(const TVUZoOpenSSLUtil &) = delete;

    // PEM (encrypted with the password, or plain) or DER. A key that cannot
    // be read raises EVUZoPixException "Chave privada inválida".
    void CarregarChavePrivada(const QByteArray &chave, const QString &senha = QString());
    void CarregarChavePrivadaDeArquivo(const QString &arquivo, const QString &senha = QString());
    bool TemChavePrivada() const;
    // A PEM certificate signing request of the subject, signed with the key
    // and SHA-512; empty fields are left out of the subject.
    QString GerarCSR(const TVUZoCSRDados &dados) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
