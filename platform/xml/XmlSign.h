#pragma once
// XML digital signatures of the fiscal documents (xmlsec1 over OpenSSL):
// enveloped XMLDSig on one element identified by its Id attribute, RSA with
// SHA-1 (SHA-256/512 on request), inclusive Canonical XML 1.0, the signer's
// certificate in KeyInfo. The Signature element goes last into the parent of
// the signed element (NFe/infNFe, evento/infEvento, inutNFe/infInut).
//
// Load the key once (SigningKey) and sign many documents with it: decoding a
// PFX costs far more than a signature.

#include "platform/xml/XmlDom.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

struct evp_pkey_st;
struct x509_st;

namespace xml {

// Signing and key loading failures; the message is Portuguese.
class SignError : public XmlError {
public:
    using XmlError::XmlError;
};

// A private key with its certificate. Copies share the same loaded key.
class SigningKey {
public:
    SigningKey();
    ~SigningKey();
    SigningKey(const SigningKey &);
    SigningKey &operator=(const SigningKey &);

    // A PKCS#12 (PFX) file's bytes. A wrong password raises SignError
    // "Senha do certificado inválida ou arquivo PFX corrompido"; a PFX
    // without a private key raises "Certificado sem chave privada".
    static SigningKey fromPkcs12(const QByteArray &pfx, const QString &password);
    // A PEM private key (optionally encrypted) and its PEM certificate.
    static SigningKey fromPem(const QByteArray &keyPem, const QByteArray &certPem,
                              const QString &password = {});

    bool isNull() const { return !m_data; }

    // The signer's certificate, DER and Base64 of DER (no line breaks).
    QByteArray certificateDer() const;
    QString certificateBase64() const;
    // Subject in the one-line "CN=...,O=..." form (RFC 2253 order).
    QString subjectName() const;
    QString issuerName() const;
    // Serial number in upper-case hexadecimal without separators.
    QString serialNumber() const;
    QDateTime notBefore() const;
    QDateTime notAfter() const;
    // The Common Name of the subject (empty when none).
    QString commonName() const;
    // The subject's CNPJ: the Brazilian ICP OID 2.16.76.1.3.3 of the
    // subjectAltName when present, else the digits after the last ":" of the
    // CN ("LOJA DEMO LTDA:12345678000195"). Empty when neither gives 14 digits.
    QString cnpj() const;

    evp_pkey_st *privateKey() const;
    x509_st *certificate() const;

private:
    struct Data;
    std::shared_ptr<Data> m_data;
};

enum class DigestKind { Sha1, Sha256, Sha512 };

struct SignOptions {
    // Local name of the element to sign (any namespace).
    QString signedElement = QStringLiteral("infNFe");
    // When set, the signed element must be a direct child of an element with
    // this local name; the Signature goes into that element.
    QString documentElement;
    // Which of several matching elements (0 = the first in document order).
    int occurrence = 0;
    QString idAttribute = QStringLiteral("Id");
    DigestKind digest = DigestKind::Sha1;
    bool includeCertificate = true;
    // Id attribute of the Signature element, none when empty.
    QString signatureId;
};

// What a signature put into the document.
struct SignatureValues {
    QString uri;             // "#" + Id
    QString digestValue;     // Base64
    QString signatureValue;  // Base64, no line breaks
    QString x509Certificate; // Base64, no line breaks
};

// Signs the element in a loaded document. An element that already has a
// Signature sibling is refused ("Documento já assinado"). A missing element
// raises SignError "Elemento <name> não encontrado no XML"; an element
// without its Id attribute "Atributo Id não encontrado no elemento <name>".
SignatureValues signElement(Document &doc, const Element &element, const SigningKey &key,
                            const SignOptions &options);

// Parses, signs and serializes. The result keeps the input's XML declaration
// (written as <?xml version="1.0" encoding="UTF-8"?>) when it had one and
// never uses the empty-element shorthand.
QString signXml(const QString &xml, const SigningKey &key, const SignOptions &options = {},
                SignatureValues *values = nullptr);
// The same, the signed tree moved into *signedDoc as well, for a caller that
// goes on with the document in memory (adds to it, validates it).
QString signXml(const QString &xml, const SigningKey &key, const SignOptions &options, SignatureValues *values,
                Document *signedDoc);

// Verifies every Signature element of the text with the certificate it
// carries (the certificate itself is not checked against a CA). Every
// attribute named idAttribute is registered as an XML ID; a value used twice
// fails. False, with a Portuguese reason in *error, when there is no
// signature, a reference does not match (tampered content) or the signature
// value is wrong. With signedElement (a local name such as "infNFe"), each
// signature must also sit beside exactly one such element and refer to that
// one: a second element placed beside it, which readers might take instead
// of the signed one, fails.
bool verifyXml(const QString &xml, QString *error = nullptr,
               const QString &idAttribute = QStringLiteral("Id"), const QString &signedElement = {});
// The same for one element taken out on its own, as it was signed (an event
// inside procEventoNFe, a voiding inside ProcInutNFe): the namespaces it
// uses are declared on it, those of the envelope around it play no part.
bool verifyElement(const Element &element, QString *error = nullptr,
                   const QString &idAttribute = QStringLiteral("Id"), const QString &signedElement = {});

}
