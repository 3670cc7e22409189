#pragma once
// The working SSL service of the fiscal component: the A1 certificate with
// OpenSSL, XML signatures with xmlsec1, schema validation with libxml2 and
// the SOAP transport over the program's HTTP client (libcurl).
//
// The certificate comes from DadosPFX, else ArquivoPFX, else URLPFX, else
// NumeroSerie: the PFX files (*.pfx, *.p12) of PastaCertificados are opened
// with the password and the one with that serial number is used. It is
// loaded on first use and loaded again when one of those settings changes.

#include "fiscal/services/DFeSSL.h"
#include "platform/net/HttpClient.h"
#include "platform/xml/XmlSign.h"

// TLS versions the transport may use for the configured SSLType. A named
// TLS version is used alone; LT_all, the SSL versions the library no longer
// offers (SSLv2, SSLv3), LT_SSHv2 and any ordinal beyond the list read from
// an old INI file leave the client's default (TLS 1.2 or later).
struct TFaixaTLS {
    pdv::net::TlsVersion Minima = pdv::net::TlsVersion::Default;
    pdv::net::TlsVersion Maxima = pdv::net::TlsVersion::Default;
    bool operator==(const TFaixaTLS &) const = default;
};
TFaixaTLS FaixaTLSDoSSLType(TSSLType ATipo);

class TDFeSSLOpenSSL : public TDFeSSL {
public:
    TDFeSSLOpenSSL() = default;

    void CarregarCertificado() override;
    void DescarregarCertificado() override;
    bool CertificadoLido() const override { return !m_chave.isNull(); }
    QString CertCNPJ() override;
    QDateTime CertDataVenc() override;
    QString CertSubjectName() override;
    // The CN without the ":CNPJ" part.
    QString CertRazaoSocial() override;
    QString CertNumeroSerie() override;
    QString CertIssuerName() override;

    QByteArray Assinar(const QByteArray &ConteudoXML, const QString &docElement, const QString &infElement,
                       const QString &SignatureNode = QString(), const QString &SelectionNamespaces = QString(),
                       const QString &IdSignature = QString(), const QString &IdAttr = QString()) override;
    std::shared_ptr<xml::Document> AssinarDocumento(const QByteArray &ConteudoXML, const QString &docElement,
                                                    const QString &infElement, QByteArray &Texto) override;
    bool Validar(const QByteArray &ConteudoXML, const QString &ArqSchema, QString &MsgErro) override;
    bool ValidarDocumento(const xml::Document &Documento, const QString &ArqSchema, QString &MsgErro) override;
    bool VerificarAssinatura(const QByteArray &ConteudoXML, QString &MsgErro, const QString &infElement = QString(),
                             const QString &SignatureNode = QString(), const QString &SelectionNamespaces = QString(),
                             const QString &IdSignature = QString(), const QString &IdAttr = QString()) override;
    QByteArray CalcHash(const QByteArray &Dados, TSSLDgst Digest, TSSLHashOutput Saida, bool Assinar = false) override;
    TRespostaHTTP Enviar(const QByteArray &ConteudoXML, const QString &URL, const QString &SoapAction,
                         const QString &MimeType = QString(), const QString &AuthorizationHeader = QString()) override;

    void ValidarCNPJCertificado(const QString &CNPJDocumento) override;

    // The loaded key (loads it first).
    const xml::SigningKey &Chave();

    // Installs this service as the one every fiscal component makes.
    static void Instalar();

private:
    QString OrigemAtual() const;
    void GarantirCertificado();
    QByteArray BytesDoCertificado();

    xml::SigningKey m_chave;
    QByteArray m_pfxCarregado; // bytes of the loaded PFX, for the TLS client certificate
    QString m_origem;          // settings the loaded certificate came from
};
