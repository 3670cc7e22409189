/*
 * Runs the certificate, signing, hashing and sending side of the fiscal services on one lazily
 * loaded PFX. Calls that need the certificate come through GarantirCertificado, which compares a
 * fingerprint of the current settings with the one saved at the last load and reloads on a
 * difference. CarregarCertificado fills the key, the PFX bytes and that fingerprint together:
 * signing and signed hashes use the key, and Enviar hands the bytes to the HTTP client for TLS.
 * Load and signing failures surface as fiscal exceptions, the certificate getters answer empty
 * instead, and Enviar reports network errors inside its answer.
 */
#include "fiscal/services/SslOpenSSL.h"

#include "fiscal/services/VUZoDFeException.h"
#include "platform/base/DocumentChecks.h"
#include "platform/base/ParadaPedida.h"
#include "platform/net/HttpClient.h"
#include "platform/xml/XmlSchema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>

#include <mutex>

namespace {

// Brings serial numbers to one form so that spacing, separators, case and leading zeros don't
// matter: "00 ab:12" becomes "00AB12" and then "AB12". Both sides of a comparison must pass
// through here.
QString NormalizarSerie(const QString &serie)
{
    QString s;
    for (QChar c : serie)
        if (c.isLetterOrNumber())
            s += c.toUpper();
    // The size test keeps the last character, so a serial of zeros ends as "0" and not as an empty
    // text.
    while (s.size() > 1 && s.startsWith(QLatin1Char('0')))
        s.remove(0, 1);
    return s;
}

QByteArray LerArquivo(const QString &caminho)
{
    QFile f(caminho);
    if (!f.exists())
        throw EVUZoDFeException(QStringLiteral("Arquivo do certificado não encontrado: %1").arg(caminho));
    if (!f.open(QIODevice::ReadOnly))
        throw EVUZoDFeException(QStringLiteral("Não foi possível ler o arquivo do certificado %1: %2")
                                    .arg(caminho, f.errorString()));
    return f.readAll();
}

} // namespace

void TDFeSSLOpenSSL::Instalar()
{
    // The factory captures nothing and makes a new object per call, so certificate, settings and
    // fingerprint belong to one instance and are not shared.
    DefinirFabricaDFeSSL([] { return std::unique_ptr<TDFeSSL>(new TDFeSSLOpenSSL()); });
}

// Fingerprint of the settings that decide which certificate is loaded. The PFX data and the
// password enter as SHA-1 digests, so m_origem holds neither of them. A new setting that
// influences the choice must be added here, or changing it won't cause a reload. The contents of
// the file at ArquivoPFX are not part of it: a file replaced under the same path is read again
// only after an unload or an explicit load.
QString TDFeSSLOpenSSL::OrigemAtual() const
{
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(DadosPFX, QCryptographicHash::Sha1).toHex());
    const QString senha = QString::fromLatin1(QCryptographicHash::hash(Senha, QCryptographicHash::Sha1).toHex());
    return QStringList{hash, ArquivoPFX, URLPFX, NumeroSerie, PastaCertificados, senha}.join(QLatin1Char('|'));
}

// An empty result means that no direct source is configured, and sends CarregarCertificado on to
// the search by serial number. A configured source that can't be read raises instead, so a wrong
// path never falls through to the next source.
QByteArray TDFeSSLOpenSSL::BytesDoCertificado()
{
    if (!DadosPFX.isEmpty())
        return DadosPFX;
    if (!ArquivoPFX.trimmed().isEmpty())
        return LerArquivo(ArquivoPFX.trimmed());
    if (!URLPFX.trimmed().isEmpty()) {
        try {
            pdv::net::HttpClient cliente;
            pdv::net::HttpRequest req;
            req.url = URLPFX.trimmed();
            req.maxRedirects = 5;
            const pdv::net::HttpResponse r = cliente.send(req);
            if (!r.isSuccess())
                throw EVUZoDFeException(QStringLiteral("Erro HTTP %1 ao baixar o certificado de %2").arg(r.status).arg(URLPFX));
            return r.body;
        } catch (const pdv::net::NetError &e) {
            // Only network errors are translated here; the exception raised above for an HTTP
            // status passes through with its own message.
            throw EVUZoDFeException(QStringLiteral("Erro ao baixar o certificado: %1").arg(e.message()));
        }
    }
    return {};
}

// The old certificate is dropped first, so a failed load leaves a null key and an empty m_origem,
// and the next use tries again instead of working with the previous certificate.
void TDFeSSLOpenSSL::CarregarCertificado()
{
    DescarregarCertificado();
    const QString senha = QString::fromUtf8(Senha);
    // Taken before loading but stored only as the last step, so m_origem is filled only when the
    // key was loaded.
    const QString origem = OrigemAtual();
    try {
        QByteArray pfx = BytesDoCertificado();
        if (!pfx.isEmpty()) {
            m_chave = xml::SigningKey::fromPkcs12(pfx, senha);
            m_pfxCarregado = pfx;
        } else if (!NumeroSerie.trimmed().isEmpty()) {
            const QString procurado = NormalizarSerie(NumeroSerie);
            if (PastaCertificados.trimmed().isEmpty())
                throw EVUZoDFeException(
                    QStringLiteral("Pasta de certificados não configurada: não é possível localizar o certificado de número de série %1")
                        .arg(NumeroSerie));
            const QDir pasta(PastaCertificados);
            if (!pasta.exists())
                throw EVUZoDFeException(QStringLiteral("Pasta de certificados não encontrada: %1").arg(PastaCertificados));
            // Sorted by name without regard to case, so when two files hold the same serial number
            // the first by name is taken on each run.
            const QFileInfoList arquivos =
                pasta.entryInfoList({QStringLiteral("*.pfx"), QStringLiteral("*.p12")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
            int ilegiveis = 0;
            for (const QFileInfo &fi : arquivos) {
                QFile f(fi.absoluteFilePath());
                // A file that can't be opened is passed over and not counted; ilegiveis counts
                // only files that were read but not decoded with this password.
                if (!f.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray bytes = f.readAll();
                try {
                    xml::SigningKey k = xml::SigningKey::fromPkcs12(bytes, senha);
                    if (NormalizarSerie(k.serialNumber()) == procurado) {
                        m_chave = k;
                        // The bytes are kept beside the key because the TLS client certificate is
                        // built from the PFX itself, and here no setting names the file that
                        // matched.
                        m_pfxCarregado = bytes;
                        break;
                    }
                } catch (const xml::SignError &) {
                    ++ilegiveis; // another password or not a PFX: not this one
                }
            }
            if (m_chave.isNull()) {
                QString msg = QStringLiteral("Nenhum certificado com o número de série %1 foi encontrado na pasta %2")
                                  .arg(NumeroSerie, PastaCertificados);
                if (ilegiveis > 0)
                    msg += QStringLiteral(" (%1 arquivo(s) não puderam ser abertos com a senha informada)").arg(ilegiveis);
                throw EVUZoDFeException(msg);
            }
        } else {
            throw EVUZoDFeException(QStringLiteral("Certificado digital não informado"));
        }
    } catch (const xml::SignError &e) {
        // The case is recognised by the exact message text, so this literal must stay equal to the
        // one the signing library raises; otherwise the error becomes a general EVUZoDFeException.
        if (e.message() == QStringLiteral("Certificado sem chave privada"))
            throw EVUZoDFeExceptionNoPrivateKey(QStringLiteral("Certificado não permite Exportar Chave Privada."));
        throw EVUZoDFeException(e.message());
    }
    m_origem = origem;
}

void TDFeSSLOpenSSL::DescarregarCertificado()
{
    m_chave = xml::SigningKey();
    m_pfxCarregado.clear();
    m_origem.clear();
}

// Each call computes the fingerprint again, hashing the PFX data and password, in exchange for
// noticing changed settings without being told.
void TDFeSSLOpenSSL::GarantirCertificado()
{
    if (m_chave.isNull() || m_origem != OrigemAtual())
        CarregarCertificado();
}

// The reference is to the member itself, so a later reload changes what it refers to. Raises when
// no certificate can be loaded, unlike the Cert getters below.
const xml::SigningKey &TDFeSSLOpenSSL::Chave()
{
    GarantirCertificado();
    return m_chave;
}

// Empty when no certificate can be loaded. ValidarCNPJCertificado relies on this to skip its
// check; the other getters follow the same rule.
QString TDFeSSLOpenSSL::CertCNPJ()
{
    try {
        GarantirCertificado();
    } catch (const EVUZoDFeException &) {
        return {};
    }
    return m_chave.cnpj();
}

QDateTime TDFeSSLOpenSSL::CertDataVenc()
{
    try {
        GarantirCertificado();
    } catch (const EVUZoDFeException &) {
        return {};
    }
    return m_chave.notAfter();
}

QString TDFeSSLOpenSSL::CertSubjectName()
{
    try {
        GarantirCertificado();
    } catch (const EVUZoDFeException &) {
        return {};
    }
    return m_chave.subjectName();
}

QString TDFeSSLOpenSSL::CertRazaoSocial()
{
    try {
        GarantirCertificado();
    } catch (const EVUZoDFeException &) {
        return {};
    }
    const QString cn = m_chave.commonName();
    // The last colon is the one that counts: "LOJA A:B:11222333000181" gives "LOJA A:B". Without a
    // colon the whole name is returned.
    const int dois = cn.lastIndexOf(QLatin1Char(':'));
    return (dois >= 0 ? cn.left(dois) : cn).trimmed();
}

QString TDFeSSLOpenSSL::CertNumeroSerie()
{
    try {
        GarantirCertificado();
    } catch (const EVUZoDFeException &) {
        return {};
    }
    return m_chave.serialNumber();
}

QString TDFeSSLOpenSSL::CertIssuerName()
{
    try {
        GarantirCertificado();
    } catch (const EVUZoDFeException &) {
        return {};
    }
    return m_chave.issuerName();
}

// Compares only when both sides have 14 digits, so a CPF (11 digits), an empty document or an
// unavailable certificate returns without an error.
void TDFeSSLOpenSSL::ValidarCNPJCertificado(const QString &CNPJDocumento)
{
    const QString doc = SomenteDigitos(CNPJDocumento);
    if (doc.size() != 14)
        return;
    const QString cert = CertCNPJ();
    if (cert.size() != 14)
        return;
    if (!CnpjValido(doc))
        throw EVUZoDFeException(QStringLiteral("CNPJ %1 inválido.").arg(doc));
    // The first 8 digits identify the company and the next 4 the branch, so a certificate of
    // 11222333/0001 also serves documents of 11222333/0002.
    if (doc.left(8) != cert.left(8))
        throw EVUZoDFeException(
            QStringLiteral("O CNPJ do documento (%1) não pertence à empresa do certificado (%2).").arg(doc, cert));
}

// The hook runs before signing, since a change to the signed element afterwards would break its
// digest. SignatureNode and SelectionNamespaces reach only the hook; the signature is placed from
// the element names and ids in the options.
QByteArray TDFeSSLOpenSSL::Assinar(const QByteArray &ConteudoXML, const QString &docElement, const QString &infElement,
                                   const QString &SignatureNode, const QString &SelectionNamespaces,
                                   const QString &IdSignature, const QString &IdAttr)
{
    QByteArray xmlTexto = ConteudoXML;
    if (OnAntesDeAssinar)
        OnAntesDeAssinar(xmlTexto, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature);
    xml::SignOptions o;
    o.signedElement = infElement;
    o.documentElement = docElement;
    // Set only when given, so an empty IdAttr keeps the default of SignOptions.
    if (!IdAttr.isEmpty())
        o.idAttribute = IdAttr;
    o.signatureId = IdSignature;
    try {
        return xml::signXml(QString::fromUtf8(xmlTexto), Chave(), o).toUtf8();
    } catch (const xml::XmlError &e) {
        throw EVUZoDFeException(e.message());
    }
}

bool TDFeSSLOpenSSL::Validar(const QByteArray &ConteudoXML, const QString &ArqSchema, QString &MsgErro)
{
    return xml::validateXml(QString::fromUtf8(ConteudoXML), ArqSchema, &MsgErro);
}

// Like Assinar, but also hands back the signed document as a tree, which ValidarDocumento accepts
// without parsing the text again. Texto is assigned only when signing succeeds.
std::shared_ptr<xml::Document> TDFeSSLOpenSSL::AssinarDocumento(const QByteArray &ConteudoXML,
                                                                const QString &docElement, const QString &infElement,
                                                                QByteArray &Texto)
{
    QByteArray xmlTexto = ConteudoXML;
    if (OnAntesDeAssinar)
        OnAntesDeAssinar(xmlTexto, docElement, infElement, QString(), QString(), QString());
    xml::SignOptions o;
    o.signedElement = infElement;
    o.documentElement = docElement;
    auto doc = std::make_shared<xml::Document>();
    try {
        Texto = xml::signXml(QString::fromUtf8(xmlTexto), Chave(), o, nullptr, doc.get()).toUtf8();
    } catch (const xml::XmlError &e) {
        throw EVUZoDFeException(e.message());
    }
    return doc;
}

bool TDFeSSLOpenSSL::ValidarDocumento(const xml::Document &Documento, const QString &ArqSchema, QString &MsgErro)
{
    return xml::validateDocument(Documento, ArqSchema, &MsgErro);
}

// The unnamed parameters are ignored; only the element name and the id attribute, "Id" when empty,
// guide the check.
bool TDFeSSLOpenSSL::VerificarAssinatura(const QByteArray &ConteudoXML, QString &MsgErro, const QString &infElement,
                                         const QString &, const QString &, const QString &, const QString &IdAttr)
{
    return xml::verifyXml(QString::fromUtf8(ConteudoXML), &MsgErro, IdAttr.isEmpty() ? QStringLiteral("Id") : IdAttr,
                          infElement);
}

QByteArray TDFeSSLOpenSSL::CalcHash(const QByteArray &Dados, TSSLDgst Digest, TSSLHashOutput Saida, bool AssinarHash)
{
    // Also the choice for an ordinal outside the list, which matches no case below.
    const char *nome = "SHA1";
    switch (Digest) {
    case TSSLDgst::dgstMD2: nome = "MD2"; break;
    case TSSLDgst::dgstMD4: nome = "MD4"; break;
    case TSSLDgst::dgstMD5: nome = "MD5"; break;
    case TSSLDgst::dgstRMD160: nome = "RIPEMD160"; break;
    case TSSLDgst::dgstSHA: nome = "SHA1"; break;
    case TSSLDgst::dgstSHA1: nome = "SHA1"; break;
    case TSSLDgst::dgstSHA256: nome = "SHA256"; break;
    case TSSLDgst::dgstSHA512: nome = "SHA512"; break;
    }
    // Fetched by name, so availability depends on the OpenSSL providers loaded: MD4, for instance,
    // belongs to the legacy provider. A missing algorithm gives null and the exception below.
    EVP_MD *md = EVP_MD_fetch(nullptr, nome, nullptr);
    if (!md)
        throw EVUZoDFeException(QStringLiteral("Algoritmo de hash %1 não suportado").arg(QString::fromLatin1(nome)));
    QByteArray saida;
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    bool ok = false;
    if (AssinarHash) {
        EVP_PKEY *pkey = nullptr;
        try {
            pkey = Chave().privateKey();
        } catch (...) {
            // The context and the digest are raw pointers, so they must be freed by hand before a
            // certificate error leaves the method.
            EVP_MD_CTX_free(ctx);
            EVP_MD_free(md);
            throw;
        }
        size_t len = 0;
        // The first EVP_DigestSign, with a null buffer, only asks for the largest signature size;
        // the second signs and sets the real length, to which the buffer is then cut.
        if (EVP_DigestSignInit(ctx, nullptr, md, nullptr, pkey) == 1
            && EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char *>(Dados.constData()), size_t(Dados.size())) == 1) {
            saida.resize(qsizetype(len));
            ok = EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(saida.data()), &len,
                                reinterpret_cast<const unsigned char *>(Dados.constData()), size_t(Dados.size())) == 1;
            saida.resize(qsizetype(len));
        }
    } else {
        unsigned char buf[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        ok = EVP_DigestInit_ex(ctx, md, nullptr) == 1 && EVP_DigestUpdate(ctx, Dados.constData(), size_t(Dados.size())) == 1
             && EVP_DigestFinal_ex(ctx, buf, &len) == 1;
        saida = QByteArray(reinterpret_cast<const char *>(buf), int(len));
    }
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md);
    if (!ok)
        throw EVUZoDFeException(QStringLiteral("Falha ao calcular o hash %1").arg(QString::fromLatin1(nome)));
    // For a SHA-1 digest of 20 bytes, hexadecimal gives 40 upper-case characters and Base64 gives
    // 28.
    switch (Saida) {
    case TSSLHashOutput::outHexa: return saida.toHex().toUpper();
    case TSSLHashOutput::outBase64: return saida.toBase64();
    case TSSLHashOutput::outBinary: return saida;
    }
    return saida;
}

TFaixaTLS FaixaTLSDoSSLType(TSSLType ATipo)
{
    using V = pdv::net::TlsVersion;
    switch (ATipo) {
    case TSSLType::LT_TLSv1: return {V::Tls1_0, V::Tls1_0};
    case TSSLType::LT_TLSv1_1: return {V::Tls1_1, V::Tls1_1};
    case TSSLType::LT_TLSv1_2: return {V::Tls1_2, V::Tls1_2};
    case TSSLType::LT_TLSv1_3: return {V::Tls1_3, V::Tls1_3};
    case TSSLType::LT_all:
    case TSSLType::LT_SSLv2:
    case TSSLType::LT_SSLv3:
    case TSSLType::LT_SSHv2: break;
    }
    // Both limits stay at Default, which is also the result for an ordinal outside the
    // enumeration.
    return {};
}

TDFeSSL::TRespostaHTTP TDFeSSLOpenSSL::Enviar(const QByteArray &ConteudoXML, const QString &URL, const QString &SoapAction,
                                             const QString &MimeType, const QString &AuthorizationHeader)
{
    TRespostaHTTP resposta;
    pdv::net::HttpSettings cfg;
    if (UseCertificateHTTP) {
        // Outside the try below, so a certificate that can't be loaded raises to the caller
        // instead of coming back in the answer. It must precede the next line, which reads the
        // bytes it loads.
        GarantirCertificado();
        cfg.certificate = pdv::net::ClientCertificate::pfxData(m_pfxCarregado, QString::fromUtf8(Senha));
    }
    cfg.caFile = ArquivoCA;
    const TFaixaTLS tls = FaixaTLSDoSSLType(SSLType);
    cfg.tlsMin = tls.Minima;
    cfg.tlsMax = tls.Maxima;
    if (!ProxyHost.trimmed().isEmpty()) {
        cfg.proxy.host = ProxyHost.trimmed();
        cfg.proxy.port = ProxyPort.toInt();
        cfg.proxy.user = ProxyUser;
        cfg.proxy.password = ProxyPass;
    }
    if (TimeOut > 0) {
        // What is left of the call's whole limit, when it has one: the
        // reading that follows has no time of its own.
        const qint64 resta = pdv::PrazoRestanteMs();
        // A negative remainder means no overall limit. With TimeOut 30000, a remainder of 12000
        // gives 12000, one of 50000 gives 30000, and one of 0 gives 1, because libcurl takes a
        // total timeout of 0 as no limit.
        const int ms = resta < 0 ? TimeOut : int(std::clamp<qint64>(resta, 1, TimeOut));
        cfg.totalTimeoutMs = ms;
        cfg.connectTimeoutMs = ms;
    }
    pdv::net::HttpClient cliente(cfg);
    pdv::net::HttpRequest req;
    req.method = "POST";
    req.url = URL;
    req.body = ConteudoXML;
    // An answer that unpacks past its bounds (HTTP's own gzip) is no answer
    // of the authority's, and is never held whole.
    req.maxBodyBytes = MaiorResposta;
    QString tipo = MimeType.isEmpty() ? QStringLiteral("application/soap+xml; charset=utf-8") : MimeType;
    if (!SoapAction.isEmpty()) {
        // SOAP 1.2 carries the action as a parameter of the content type, while SOAP 1.1
        // (text/xml) expects a separate SOAPAction header with the value in quotes.
        if (tipo.contains(QLatin1String("soap+xml")))
            tipo += QStringLiteral("; action=\"%1\"").arg(SoapAction);
        else
            req.setHeader("SOAPAction", QStringLiteral("\"%1\"").arg(SoapAction).toUtf8());
    }
    req.contentType = tipo.toUtf8();
    req.beforeFirstByte = AntesDeTransmitir;
    if (!AuthorizationHeader.isEmpty())
        req.setHeader("Authorization", AuthorizationHeader.toUtf8());
    try {
        // The fiscal sends of the whole program go out one at a time.
        static std::mutex envio;
        // The mutex is static, so it is shared by all instances, and the guard releases it when
        // the try block ends, even when send throws.
        std::lock_guard trava(envio);
        const pdv::net::HttpResponse r = cliente.send(req);
        resposta.HTTPResultCode = r.status;
        resposta.Resposta = r.body;
        // An HTTP error status is not an exception: status and body are still returned, with
        // MensagemErro added.
        if (!r.isSuccess())
            resposta.MensagemErro = QStringLiteral("Erro HTTP %1 %2").arg(r.status).arg(QString::fromUtf8(r.reason));
    } catch (const pdv::net::NetError &e) {
        resposta.HTTPResultCode = e.httpStatus();
        // A timeout gets its own code whatever the error carries, and a code of 0 becomes -1 so
        // that the failure can't be read as no error.
        resposta.InternalErrorCode = e.isTimeout() ? pdv::net::NetError::TimeoutCode : (e.code() ? e.code() : -1);
        resposta.MensagemErro = e.message();
        resposta.Resposta = e.body();
    }
    return resposta;
}
