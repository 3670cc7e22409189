#pragma once
// The signing, validation and transport service of the fiscal component
// (its `SSL`). This class holds the settings the configuration copies into
// it; the working service (OpenSSL, libcurl, xmlsec1) derives from it and
// overrides the operations. The base operations raise, so a component that
// was given no working service says so instead of pretending to sign or send.
//
// The library choices keep their stored values (they are written to INI
// files as ordinals), but on this platform every crypt choice means OpenSSL,
// every HTTP choice libcurl and every XML-signature choice xmlsec1.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

namespace xml {
class Document;
}

enum class TSSLLib : uint8_t { libNone, libOpenSSL, libCapicom, libCapicomDelphiSoap, libWinCrypt, libCustom };
enum class TSSLCryptLib : uint8_t { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt };
enum class TSSLHttpLib : uint8_t { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
enum class TSSLXmlSignLib : uint8_t { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };
enum class TSSLType : uint8_t { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_TLSv1_3, LT_SSHv2 };

enum class TSSLDgst : uint8_t { dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };
enum class TSSLHashOutput : uint8_t { outHexa, outBase64, outBinary };

// Called just before a document is signed; may change the text.
using TDFeAntesDeAssinar = std::function<void(QByteArray &ConteudoXML, const QString &docElement,
                                              const QString &infElement, const QString &SignatureNode,
                                              const QString &SelectionNamespaces, const QString &IdSignature)>;

class TDFeSSL {
public:
    TDFeSSL() = default;
    virtual ~TDFeSSL() = default;
    TDFeSSL(const TDFeSSL &) = delete;
    TDFeSSL &operator=(const TDFeSSL &) = delete;

    // ---- Settings, copied in by the configuration (plain values). ----
    QString URLPFX;
    QString ArquivoPFX;
    QByteArray DadosPFX;      // certificate bytes (PKCS#12)
    QString NumeroSerie;      // serial number, looked up among the PFX files of PastaCertificados
    QByteArray Senha;         // plain certificate password
    QString NameSpaceURI;
    QString ProxyHost;
    QString ProxyPort;
    QString ProxyUser;
    QString ProxyPass;
    int TimeOut = 5000;       // milliseconds
    // The most an answer's body may hold once decoded (the service's bounds
    // set it before each send).
    qsizetype MaiorResposta = 40 * 1024 * 1024;
    bool TimeOutPorThread = false;
    TSSLType SSLType = TSSLType::LT_TLSv1_2;
    TSSLCryptLib SSLCryptLib = TSSLCryptLib::cryNone;
    TSSLHttpLib SSLHttpLib = TSSLHttpLib::httpNone;
    TSSLXmlSignLib SSLXmlSignLib = TSSLXmlSignLib::xsNone;
    // Where certificates are looked up by serial number; CA bundle for the
    // authorities' servers (their chain is not in the system's bundle).
    QString PastaCertificados;
    QString ArquivoCA;
    bool UseCertificateHTTP = true;
    TDFeAntesDeAssinar OnAntesDeAssinar;
    // Called on the thread of a send once its connection is made, right
    // before the request's first byte leaves; false or an exception stops
    // the send there, nothing of it sent. Unset: nothing is asked.
    std::function<bool()> AntesDeTransmitir;

    // ---- Certificate. ----
    virtual void CarregarCertificado();
    virtual void DescarregarCertificado();
    virtual bool CertificadoLido() const { return false; }
    // Digits of the holder's CNPJ (or CPF); empty when no certificate is readable.
    virtual QString CertCNPJ();
    // Expiry (notAfter); invalid when no certificate is readable.
    virtual QDateTime CertDataVenc();
    virtual QString CertSubjectName();
    virtual QString CertRazaoSocial();
    virtual QString CertNumeroSerie();
    virtual QString CertIssuerName();
    // Raises EVUZoDFeException when the document's CNPJ (14 digits) is
    // invalid or is not of the certificate holder's company (first 8 digits).
    virtual void ValidarCNPJCertificado(const QString &CNPJDocumento);

    // ---- XML. ----
    // Enveloped XML-DSig (RSA-SHA1, C14N 1.0) of the element infElement
    // (carrying the Id attribute) inside docElement; returns the signed text.
    virtual QByteArray Assinar(const QByteArray &ConteudoXML, const QString &docElement,
                               const QString &infElement, const QString &SignatureNode = QString(),
                               const QString &SelectionNamespaces = QString(),
                               const QString &IdSignature = QString(), const QString &IdAttr = QString());
    // Assinar, with the signed tree kept for work in memory: the signed text
    // in Texto, the tree returned. A service that keeps no tree returns
    // null (the base signs with Assinar).
    virtual std::shared_ptr<xml::Document> AssinarDocumento(const QByteArray &ConteudoXML, const QString &docElement,
                                                            const QString &infElement, QByteArray &Texto);
    // Schema validation; false with the validator's message in MsgErro.
    virtual bool Validar(const QByteArray &ConteudoXML, const QString &ArqSchema, QString &MsgErro);
    // The same for a tree in memory (the base validates its text).
    virtual bool ValidarDocumento(const xml::Document &Documento, const QString &ArqSchema, QString &MsgErro);
    // Signature check; with infElement ("infNFe") each signature must refer
    // to the one such element beside it.
    virtual bool VerificarAssinatura(const QByteArray &ConteudoXML, QString &MsgErro,
                                     const QString &infElement = QString(),
                                     const QString &SignatureNode = QString(),
                                     const QString &SelectionNamespaces = QString(),
                                     const QString &IdSignature = QString(), const QString &IdAttr = QString());
    // Digest of the bytes; with Assinar, signed with the certificate's key.
    virtual QByteArray CalcHash(const QByteArray &Dados, TSSLDgst Digest, TSSLHashOutput Saida,
                                bool Assinar = false);

    // ---- Transport. ----
    // HTTP POST of the envelope. A time-out comes back as InternalErrorCode
    // 10060; HTTPResultCode is the server's status (0 when none came).
    struct TRespostaHTTP {
        QByteArray Resposta;
        int HTTPResultCode = 0;
        int InternalErrorCode = 0;
        QString MensagemErro;
    };
    virtual TRespostaHTTP Enviar(const QByteArray &ConteudoXML, const QString &URL, const QString &SoapAction,
                                 const QString &MimeType = QString(), const QString &AuthorizationHeader = QString());

protected:
    // Raised by the base operations: the service has no working back end.
    [[noreturn]] void NaoImplementado(const char *operacao) const;
};

// The component makes its service through this factory. The program hands
// the working service's factory over at start-up; without one the component
// gets a bare TDFeSSL (settings only).
using TDFeSSLFabrica = std::function<std::unique_ptr<TDFeSSL>()>;
void DefinirFabricaDFeSSL(TDFeSSLFabrica fabrica);
std::unique_ptr<TDFeSSL> CriarDFeSSL();
