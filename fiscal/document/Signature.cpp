/*
 * Writes an XML Signature block as text from values the object already holds; no digest or
 * signature is calculated here. GerarXML sends the pieces to Gerador in document order with fixed
 * algorithms, while Assign copies the four values between objects and leaves Gerador alone, so a
 * copy must generate its own text.
 */
#include "fiscal/document/Signature.h"

#include "fiscal/document/XmlWriterBase.h"

void TSignature::Assign(const TSignature &source)
{
    if (&source == this)
        return;
    URI = source.URI;
    DigestValue = source.DigestValue;
    SignatureValue = source.SignatureValue;
    X509Certificate = source.X509Certificate;
}

// Text and alerts of an earlier run are cleared first, so the result speaks only for this one.
// False means at least one alert was raised; the block has been written to the end all the same.
bool TSignature::GerarXML()
{
    Gerador.LimparArquivo();
    Gerador.LimparAlertas();
    // With vazio false the tag stays open, and the caller must append the closing tag.
    auto alg = [](const char *tag, const char *uri, bool vazio) {
        return QStringLiteral("<%1 Algorithm=\"%2\"%3").arg(QLatin1String(tag), QLatin1String(uri),
                                                              vazio ? QStringLiteral("/>") : QStringLiteral(">"));
    };
    Gerador.wTexto(QStringLiteral("<Signature xmlns=\"%1\">").arg(QLatin1String(kNamespaceXmlDsig)));
    Gerador.wTexto(QStringLiteral("<SignedInfo>"));
    Gerador.wTexto(alg("CanonicalizationMethod", signature_alg::C14N, true));
    Gerador.wTexto(alg("SignatureMethod", signature_alg::RsaSha1, true));
    Gerador.wTexto(QStringLiteral("<Reference URI=\"%1\">").arg(EscaparTextoXml(URI)));
    Gerador.wTexto(QStringLiteral("<Transforms>"));
    // Order matters: the signature itself is removed first, then the remainder is canonicalized.
    Gerador.wTexto(alg("Transform", signature_alg::Enveloped, false) + QStringLiteral("</Transform>"));
    Gerador.wTexto(alg("Transform", signature_alg::C14N, false) + QStringLiteral("</Transform>"));
    Gerador.wTexto(QStringLiteral("</Transforms>"));
    Gerador.wTexto(alg("DigestMethod", signature_alg::Sha1, true));
    Gerador.wCampoStr(QStringLiteral("XS17"), QStringLiteral("DigestValue"), 0, 999, 1, DigestValue,
                      QStringLiteral("Digest Value"));
    Gerador.wTexto(QStringLiteral("</Reference></SignedInfo>"));
    Gerador.wCampoStr(QStringLiteral("XS18"), QStringLiteral("SignatureValue"), 0, 999, 1,
                      SignatureValue, QStringLiteral("Signature Value"));
    Gerador.wTexto(QStringLiteral("<KeyInfo><X509Data>"));
    // A real certificate is 1.5-3 KB of Base64: no maximum, or every complete
    // signature would be reported as faulty.
    Gerador.wCampoStr(QStringLiteral("XS21"), QStringLiteral("X509Certificate"), 0, -1, 1,
                      X509Certificate, QStringLiteral("X509 Certificate"));
    Gerador.wTexto(QStringLiteral("</X509Data></KeyInfo></Signature>"));
    return Gerador.ListaDeAlertas.isEmpty();
}
