#pragma once
// The values of the XML digital signature (enveloped, RSA-SHA1, C14N 1.0)
// of a signed document, and its Signature element in text form.

#include "fiscal/document/XmlGerador.h"

#include <QString>

class TSignature {
public:
    TGerador Gerador;
    QString URI;             // "#" + the Id of the signed element
    QString DigestValue;     // Base64
    QString SignatureValue;  // Base64
    QString X509Certificate; // Base64 certificate of the signer

    // Copies the four values (not the generator's output).
    void Assign(const TSignature &source);
    // Writes the Signature element into Gerador.ArquivoFormatoXML; true when
    // no alert was recorded.
    bool GerarXML();
};

// Algorithm identifiers written into the element.
namespace signature_alg {
inline constexpr const char *C14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
inline constexpr const char *RsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
inline constexpr const char *Enveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
inline constexpr const char *Sha1 = "http://www.w3.org/2000/09/xmldsig#sha1";
}
