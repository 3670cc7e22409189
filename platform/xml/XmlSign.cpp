#include "platform/xml/XmlSign.h"

#include <libxml/c14n.h>
#include <libxml/tree.h>
#include <libxml/valid.h>

#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/keys.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/transforms.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QSet>
#include <QTimeZone>

#include <mutex>

namespace xml {

namespace {

const xmlChar *const kDsigNs = reinterpret_cast<const xmlChar *>("http://www.w3.org/2000/09/xmldsig#");
const char *const kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
const char *const kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

// The last messages xmlsec reported while one operation ran.
thread_local QStringList t_xmlsecErrors;

void collectXmlsecError(const char *, int, const char *func, const char *errorObject,
                        const char *errorSubject, int reason, const char *msg)
{
    // The message table is indexed by position, not by reason code.
    QString line;
    for (xmlSecSize pos = 0; xmlSecErrorsGetMsg(pos) != nullptr; ++pos)
        if (xmlSecErrorsGetCode(pos) == reason) {
            line = QString::fromUtf8(xmlSecErrorsGetMsg(pos));
            break;
        }
    if (line.isEmpty())
        line = QStringLiteral("erro %1").arg(reason);
    if (msg && *msg)
        line += QStringLiteral(" (%1)").arg(QString::fromUtf8(msg));
    if (errorSubject && *errorSubject)
        line += QStringLiteral(" [%1]").arg(QString::fromUtf8(errorSubject));
    Q_UNUSED(func);
    Q_UNUSED(errorObject);
    if (t_xmlsecErrors.size() < 20)
        t_xmlsecErrors.append(line);
}

void ensureInitialized()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        // PFX files exported by the usual tools still use RC2/3DES, which
        // OpenSSL 3 keeps in its legacy provider.
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        if (xmlSecInit() < 0)
            return;
        if (xmlSecCheckVersion() != 1)
            return;
        if (xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
            return;
        // No line breaks inside Base64 values and no blank text between the
        // elements xmlsec writes: the tax authorities reject both.
        xmlSecBase64SetDefaultLineSize(0);
        xmlSecSetDefaultLineFeed(reinterpret_cast<const xmlChar *>(""));
        xmlSecErrorsSetCallback(collectXmlsecError);
        // No signature this program reads uses XSLT: out of the registry,
        // libxslt cannot be reached from a document at all.
        // (The registry is rebuilt: a removed item would leave a hole that
        // its look-ups refuse.)
        xmlSecPtrListPtr ids = xmlSecTransformIdsGet();
        QList<xmlSecPtr> kept;
        for (xmlSecSize i = 0; i < xmlSecPtrListGetSize(ids); ++i)
            if (xmlSecPtr id = xmlSecPtrListGetItem(ids, i); id && id != static_cast<const void *>(xmlSecTransformXsltId))
                kept << id;
        xmlSecPtrListEmpty(ids);
        for (xmlSecPtr id : kept)
            xmlSecPtrListAdd(ids, id);
        ok = true;
    });
    if (!ok)
        throw SignError(QStringLiteral("Falha ao iniciar a biblioteca de assinatura XML (xmlsec1)"));
}

QString bioToString(BIO *bio)
{
    char *data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    return QString::fromUtf8(data, int(len));
}

QString nameToString(const X509_NAME *name)
{
    if (!name)
        return {};
    BIO *bio = BIO_new(BIO_s_mem());
    X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    QString s = bioToString(bio);
    BIO_free(bio);
    return s;
}

QDateTime asn1TimeToDateTime(const ASN1_TIME *t)
{
    if (!t)
        return {};
    struct tm tmv {};
    if (ASN1_TIME_to_tm(t, &tmv) != 1)
        return {};
    return QDateTime(QDate(tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday),
                     QTime(tmv.tm_hour, tmv.tm_min, tmv.tm_sec), Qt::UTC);
}

QString digitsOf(const QString &s)
{
    QString out;
    for (QChar c : s)
        if (c.isDigit() && c.unicode() < 128)
            out += c;
    return out;
}

QString xs(const xmlChar *s) { return s ? QString::fromUtf8(reinterpret_cast<const char *>(s)) : QString(); }

struct XmlFree {
    void operator()(xmlChar *p) const { xmlFree(p); }
};

xmlNodePtr firstDsigChild(xmlNodePtr parent, const char *name)
{
    for (xmlNodePtr c = parent ? parent->children : nullptr; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST name) && c->ns
            && xmlStrEqual(c->ns->href, kDsigNs))
            return c;
    }
    return nullptr;
}

xmlNodePtr addDsig(xmlNodePtr parent, xmlNsPtr ns, const char *name, const char *algorithm = nullptr)
{
    xmlNodePtr n = xmlNewChild(parent, ns, BAD_CAST name, nullptr);
    if (algorithm)
        xmlSetProp(n, BAD_CAST "Algorithm", BAD_CAST algorithm);
    return n;
}

void registerIds(xmlDocPtr doc, xmlNodePtr node, const QByteArray &idAttr)
{
    for (xmlNodePtr n = node; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        xmlAttrPtr attr = xmlHasProp(n, BAD_CAST idAttr.constData());
        if (attr && attr->ns == nullptr) {
            std::unique_ptr<xmlChar, XmlFree> value(xmlNodeListGetString(doc, attr->children, 1));
            if (value && xmlGetID(doc, value.get()) == nullptr)
                xmlAddID(nullptr, doc, value.get(), attr);
        }
        registerIds(doc, n->children, idAttr);
    }
}

void collectByLocalName(xmlNodePtr node, const QByteArray &name, QList<xmlNodePtr> &out)
{
    for (xmlNodePtr n = node; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (xmlStrEqual(n->name, BAD_CAST name.constData()))
            out.append(n);
        collectByLocalName(n->children, name, out);
    }
}

QString attributeText(xmlNodePtr n, const char *name)
{
    std::unique_ptr<xmlChar, XmlFree> v(xmlGetNoNsProp(n, BAD_CAST name));
    return v ? QString::fromUtf8(reinterpret_cast<const char *>(v.get())) : QString();
}

void collectIds(xmlNodePtr node, const QByteArray &idAttr, QSet<QString> &seen, QString &repeated)
{
    for (xmlNodePtr n = node; n && repeated.isEmpty(); n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (xmlHasNsProp(n, BAD_CAST idAttr.constData(), nullptr)) {
            const QString id = attributeText(n, idAttr.constData());
            if (seen.contains(id))
                repeated = id;
            seen << id;
        }
        collectIds(n->children, idAttr, seen, repeated);
    }
}

const char *const kC14NWithComments = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315#WithComments";
const char *const kExcC14N = "http://www.w3.org/2001/10/xml-exc-c14n#";
const char *const kExcC14NWithComments = "http://www.w3.org/2001/10/xml-exc-c14n#WithComments";

// The algorithms of a fiscal signature. Any other one a document names
// (XSLT, XPath, base64, ...) would run what the document brings: the
// signature is refused before xmlsec reads it.
QString refusedAlgorithm(xmlNodePtr signature)
{
    static const QSet<QString> c14n{QLatin1String(kC14N), QLatin1String(kC14NWithComments), QLatin1String(kExcC14N),
                                    QLatin1String(kExcC14NWithComments)};
    static const QSet<QString> transforms = c14n + QSet<QString>{QLatin1String(kEnveloped)};
    static const QSet<QString> digests{QStringLiteral("http://www.w3.org/2000/09/xmldsig#sha1"),
                                       QStringLiteral("http://www.w3.org/2001/04/xmlenc#sha256"),
                                       QStringLiteral("http://www.w3.org/2001/04/xmlenc#sha512")};
    static const QSet<QString> methods{QStringLiteral("http://www.w3.org/2000/09/xmldsig#rsa-sha1"),
                                       QStringLiteral("http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"),
                                       QStringLiteral("http://www.w3.org/2001/04/xmldsig-more#rsa-sha512")};
    for (xmlNodePtr n = signature->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE || !n->ns || !xmlStrEqual(n->ns->href, kDsigNs))
            continue;
        const QString name = xs(n->name);
        const QSet<QString> *allowed = name == QLatin1String("CanonicalizationMethod") ? &c14n
            : name == QLatin1String("Transform")                                      ? &transforms
            : name == QLatin1String("DigestMethod")                                   ? &digests
            : name == QLatin1String("SignatureMethod")                                ? &methods
                                                                                      : nullptr;
        if (allowed) {
            const QString algorithm = attributeText(n, "Algorithm");
            if (!allowed->contains(algorithm))
                return QStringLiteral("Assinatura recusada: o algoritmo \"%1\" de %2 não é aceito (uma assinatura "
                                      "fiscal usa só a transformação enveloped-signature, a canonicalização C14N "
                                      "inclusiva ou exclusiva, os resumos SHA-1, SHA-256 ou SHA-512 e a assinatura "
                                      "RSA com eles).")
                    .arg(algorithm, name);
            continue; // what a Transform holds is read by its algorithm only
        }
        if (name == QLatin1String("Object"))
            return QStringLiteral("Assinatura recusada: o elemento Object não é aceito numa assinatura fiscal.");
        if (name == QLatin1String("Reference")) {
            // "#Id" or the whole document: no XPointer, no other file.
            const QString uri = attributeText(n, "URI");
            const QByteArray id = uri.mid(1).toUtf8();
            if (!uri.isEmpty()
                && (!uri.startsWith(QLatin1Char('#')) || xmlValidateNCName(BAD_CAST id.constData(), 0) != 0))
                return QStringLiteral("Assinatura recusada: a referência \"%1\" não é aceita (uma assinatura fiscal "
                                      "se refere ao elemento assinado por \"#\" e o seu Id).")
                    .arg(uri);
        }
        const QString inner = refusedAlgorithm(n);
        if (!inner.isEmpty())
            return inner;
    }
    return {};
}

// The same list for xmlsec, so that nothing else can run even past the
// check above. The context owns (and frees) the list of the references.
void enableOnlyFiscalTransforms(xmlSecDSigCtxPtr ctx)
{
    xmlSecPtrListPtr references = xmlSecPtrListCreate(xmlSecTransformIdListId);
    for (xmlSecTransformId id : {xmlSecTransformInclC14NId, xmlSecTransformInclC14NWithCommentsId,
                                 xmlSecTransformExclC14NId, xmlSecTransformExclC14NWithCommentsId}) {
        xmlSecPtrListAdd(&ctx->transformCtx.enabledTransforms, (void *)id);
        xmlSecPtrListAdd(references, (void *)id);
    }
    for (xmlSecTransformId id : {xmlSecTransformRsaSha1Id, xmlSecTransformRsaSha256Id, xmlSecTransformRsaSha512Id})
        xmlSecPtrListAdd(&ctx->transformCtx.enabledTransforms, (void *)id);
    for (xmlSecTransformId id :
         {xmlSecTransformEnvelopedId, xmlSecTransformSha1Id, xmlSecTransformSha256Id, xmlSecTransformSha512Id})
        xmlSecPtrListAdd(references, (void *)id);
    ctx->enabledReferenceTransforms = references;
    ctx->flags |= XMLSEC_DSIG_FLAGS_IGNORE_MANIFESTS;
}

// Why the signatures do not cover what a reader takes; empty when they do.
QString checkSignedElements(xmlDocPtr doc, const QList<xmlNodePtr> &signatures, const QString &idAttribute,
                            const QString &signedElement)
{
    QSet<QString> ids;
    QString repeated;
    collectIds(xmlDocGetRootElement(doc), idAttribute.toUtf8(), ids, repeated);
    if (!repeated.isEmpty())
        return QStringLiteral("O XML tem mais de um elemento com o %1 \"%2\"").arg(idAttribute, repeated);
    if (signedElement.isEmpty())
        return {};
    const QByteArray name = signedElement.toUtf8();
    for (xmlNodePtr s : signatures) {
        QList<xmlNodePtr> signedOnes;
        for (xmlNodePtr n = s->parent ? s->parent->children : nullptr; n; n = n->next)
            if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST name.constData()))
                signedOnes << n;
        if (signedOnes.size() != 1)
            return QStringLiteral("A assinatura está junto de %1 elementos %2; só um é aceito")
                .arg(signedOnes.size())
                .arg(signedElement);
        const QString expected = QLatin1Char('#') + attributeText(signedOnes.first(), idAttribute.toUtf8().constData());
        QList<xmlNodePtr> references;
        collectByLocalName(s->children, QByteArrayLiteral("Reference"), references);
        if (references.isEmpty())
            return QStringLiteral("A assinatura não tem referência ao elemento %1").arg(signedElement);
        for (xmlNodePtr r : references)
            if (attributeText(r, "URI") != expected)
                return QStringLiteral("A assinatura não se refere ao elemento %1 do documento (referência \"%2\", "
                                      "esperada \"%3\")")
                    .arg(signedElement, attributeText(r, "URI"), expected);
    }
    return {};
}

} // namespace

// ---------------------------------------------------------------------------
// SigningKey

struct SigningKey::Data {
    EVP_PKEY *pkey = nullptr;
    X509 *cert = nullptr;
    ~Data()
    {
        EVP_PKEY_free(pkey);
        X509_free(cert);
    }
};

SigningKey::SigningKey() = default;
SigningKey::~SigningKey() = default;
SigningKey::SigningKey(const SigningKey &) = default;
SigningKey &SigningKey::operator=(const SigningKey &) = default;

SigningKey SigningKey::fromPkcs12(const QByteArray &pfx, const QString &password)
{
    ensureInitialized();
    ERR_clear_error();
    if (pfx.isEmpty())
        throw SignError(QStringLiteral("Certificado não informado (arquivo PFX vazio)"));
    BIO *bio = BIO_new_mem_buf(pfx.constData(), int(pfx.size()));
    PKCS12 *p12 = d2i_PKCS12_bio(bio, nullptr);
    BIO_free(bio);
    if (!p12)
        throw SignError(QStringLiteral("Arquivo PFX inválido ou corrompido"));
    EVP_PKEY *pkey = nullptr;
    X509 *cert = nullptr;
    const QByteArray pass = password.toUtf8();
    int ok = PKCS12_parse(p12, pass.constData(), &pkey, &cert, nullptr);
    if (!ok && pass.isEmpty()) {
        ERR_clear_error();
        ok = PKCS12_parse(p12, nullptr, &pkey, &cert, nullptr);
    }
    PKCS12_free(p12);
    if (!ok) {
        ERR_clear_error();
        throw SignError(QStringLiteral("Senha do certificado inválida ou arquivo PFX corrompido"));
    }
    if (!pkey || !cert) {
        EVP_PKEY_free(pkey);
        X509_free(cert);
        throw SignError(QStringLiteral("Certificado sem chave privada"));
    }
    SigningKey k;
    auto d = std::make_shared<Data>();
    d->pkey = pkey;
    d->cert = cert;
    k.m_data = d;
    return k;
}

SigningKey SigningKey::fromPem(const QByteArray &keyPem, const QByteArray &certPem, const QString &password)
{
    ensureInitialized();
    ERR_clear_error();
    QByteArray pass = password.toUtf8();
    BIO *kb = BIO_new_mem_buf(keyPem.constData(), int(keyPem.size()));
    EVP_PKEY *pkey = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, pass.isEmpty() ? nullptr : pass.data());
    BIO_free(kb);
    BIO *cb = BIO_new_mem_buf(certPem.constData(), int(certPem.size()));
    X509 *cert = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
    BIO_free(cb);
    if (!pkey || !cert) {
        EVP_PKEY_free(pkey);
        X509_free(cert);
        ERR_clear_error();
        throw SignError(QStringLiteral("Chave privada ou certificado PEM inválido"));
    }
    if (X509_check_private_key(cert, pkey) != 1) {
        EVP_PKEY_free(pkey);
        X509_free(cert);
        ERR_clear_error();
        throw SignError(QStringLiteral("A chave privada não corresponde ao certificado"));
    }
    SigningKey k;
    auto d = std::make_shared<Data>();
    d->pkey = pkey;
    d->cert = cert;
    k.m_data = d;
    return k;
}

evp_pkey_st *SigningKey::privateKey() const { return m_data ? m_data->pkey : nullptr; }
x509_st *SigningKey::certificate() const { return m_data ? m_data->cert : nullptr; }

QByteArray SigningKey::certificateDer() const
{
    if (!m_data)
        return {};
    unsigned char *buf = nullptr;
    const int len = i2d_X509(m_data->cert, &buf);
    if (len <= 0)
        return {};
    QByteArray der(reinterpret_cast<const char *>(buf), len);
    OPENSSL_free(buf);
    return der;
}

QString SigningKey::certificateBase64() const { return QString::fromLatin1(certificateDer().toBase64()); }

QString SigningKey::subjectName() const
{
    return m_data ? nameToString(X509_get_subject_name(m_data->cert)) : QString();
}

QString SigningKey::issuerName() const
{
    return m_data ? nameToString(X509_get_issuer_name(m_data->cert)) : QString();
}

QString SigningKey::serialNumber() const
{
    if (!m_data)
        return {};
    BIGNUM *bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(m_data->cert), nullptr);
    if (!bn)
        return {};
    char *hex = BN_bn2hex(bn);
    QString s = QString::fromLatin1(hex).toUpper();
    OPENSSL_free(hex);
    BN_free(bn);
    return s;
}

QDateTime SigningKey::notBefore() const
{
    return m_data ? asn1TimeToDateTime(X509_get0_notBefore(m_data->cert)) : QDateTime();
}

QDateTime SigningKey::notAfter() const
{
    return m_data ? asn1TimeToDateTime(X509_get0_notAfter(m_data->cert)) : QDateTime();
}

QString SigningKey::commonName() const
{
    if (!m_data)
        return {};
    const X509_NAME *name = X509_get_subject_name(m_data->cert);
    const int idx = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (idx < 0)
        return {};
    const ASN1_STRING *data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, idx));
    unsigned char *utf8 = nullptr;
    const int len = ASN1_STRING_to_UTF8(&utf8, data);
    if (len < 0)
        return {};
    QString s = QString::fromUtf8(reinterpret_cast<const char *>(utf8), len);
    OPENSSL_free(utf8);
    return s;
}

QString SigningKey::cnpj() const
{
    if (!m_data)
        return {};
    // ICP-Brasil puts the holder's CNPJ in an otherName of the
    // subjectAltName (OID 2.16.76.1.3.3).
    auto *names = static_cast<GENERAL_NAMES *>(
        X509_get_ext_d2i(m_data->cert, NID_subject_alt_name, nullptr, nullptr));
    QString found;
    if (names) {
        for (int i = 0; i < sk_GENERAL_NAME_num(names) && found.isEmpty(); ++i) {
            const GENERAL_NAME *gn = sk_GENERAL_NAME_value(names, i);
            if (gn->type != GEN_OTHERNAME)
                continue;
            char oid[64];
            OBJ_obj2txt(oid, sizeof oid, gn->d.otherName->type_id, 1);
            if (qstrcmp(oid, "2.16.76.1.3.3") != 0)
                continue;
            const ASN1_TYPE *v = gn->d.otherName->value;
            if (v && (v->type == V_ASN1_OCTET_STRING || v->type == V_ASN1_UTF8STRING
                      || v->type == V_ASN1_PRINTABLESTRING || v->type == V_ASN1_IA5STRING)) {
                const ASN1_STRING *str = v->value.asn1_string;
                const QString digits = digitsOf(QString::fromLatin1(
                    reinterpret_cast<const char *>(ASN1_STRING_get0_data(str)), ASN1_STRING_length(str)));
                if (digits.size() == 14)
                    found = digits;
            }
        }
        GENERAL_NAMES_free(names);
    }
    if (!found.isEmpty())
        return found;
    const QString cn = commonName();
    const int colon = cn.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        const QString digits = digitsOf(cn.mid(colon + 1));
        if (digits.size() == 14)
            return digits;
    }
    return {};
}

// ---------------------------------------------------------------------------
// Signing

namespace {

QByteArray digestOf(const QByteArray &data, const EVP_MD *md)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), out, &len, md, nullptr) != 1) {
        ERR_clear_error();
        throw SignError(QStringLiteral("Falha ao calcular o resumo (digest) do elemento assinado"));
    }
    return QByteArray(reinterpret_cast<const char *>(out), int(len));
}

// Inclusive C14N of SignedInfo without walking the whole document (a
// node-set canonicalization visits every node of it): a copy in a document
// of its own, carrying what C14N 1.0 takes from its ancestors, the
// namespaces in scope and the xml:* attributes.
QByteArray canonicalSignedInfo(xmlDocPtr doc, xmlNodePtr signedInfo)
{
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> tmp(xmlNewDoc(BAD_CAST "1.0"), xmlFreeDoc);
    xmlNodePtr copy = tmp ? xmlDocCopyNode(signedInfo, tmp.get(), 1) : nullptr;
    if (!copy)
        throw SignError(QStringLiteral("Falha ao copiar SignedInfo para a assinatura"));
    xmlDocSetRootElement(tmp.get(), copy);
    if (xmlNsPtr *inScope = xmlGetNsList(doc, signedInfo)) {
        for (xmlNsPtr *ns = inScope; *ns; ++ns) {
            bool declared = false;
            for (xmlNsPtr d = copy->nsDef; d && !declared; d = d->next)
                declared = xmlStrEqual(d->prefix, (*ns)->prefix);
            if (!declared)
                xmlNewNs(copy, (*ns)->href, (*ns)->prefix);
        }
        xmlFree(inScope);
    }
    for (xmlNodePtr a = signedInfo->parent; a && a->type == XML_ELEMENT_NODE; a = a->parent)
        for (xmlAttrPtr at = a->properties; at; at = at->next)
            if (at->ns && xmlStrEqual(at->ns->href, XML_XML_NAMESPACE) && !xmlHasNsProp(copy, at->name, XML_XML_NAMESPACE)) {
                std::unique_ptr<xmlChar, XmlFree> v(xmlNodeListGetString(doc, at->children, 1));
                xmlNsPtr xmlNs = xmlSearchNsByHref(tmp.get(), copy, XML_XML_NAMESPACE);
                xmlSetNsProp(copy, xmlNs, at->name, v ? v.get() : BAD_CAST "");
            }
    xmlChar *out = nullptr;
    const int size = xmlC14NDocDumpMemory(tmp.get(), nullptr, XML_C14N_1_0, nullptr, 0, &out);
    std::unique_ptr<xmlChar, XmlFree> owned(out);
    if (size < 0)
        throw SignError(QStringLiteral("Falha na canonicalização de SignedInfo"));
    return QByteArray(reinterpret_cast<const char *>(out), size);
}

// RSA PKCS#1 v1.5 over the canonical SignedInfo, as rsa-sha1/256/512 ask.
QByteArray rsaSign(const QByteArray &data, const EVP_MD *md, EVP_PKEY *pkey)
{
    if (!pkey)
        throw SignError(QStringLiteral("Certificado não carregado"));
    if (EVP_PKEY_get_base_id(pkey) != EVP_PKEY_RSA)
        throw SignError(QStringLiteral("Chave privada não suportada para assinatura XML (a chave do certificado "
                                       "precisa ser RSA)"));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    size_t len = 0;
    QByteArray out;
    bool ok = ctx && EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, pkey) == 1
        && EVP_DigestSign(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char *>(data.constData()),
                          size_t(data.size()))
            == 1;
    if (ok) {
        out.resize(qsizetype(len));
        ok = EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &len,
                            reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()))
            == 1;
        out.resize(qsizetype(len));
    }
    if (!ok) {
        const unsigned long e = ERR_get_error();
        char buf[256] = {};
        ERR_error_string_n(e, buf, sizeof buf);
        ERR_clear_error();
        throw SignError(QStringLiteral("Falha ao assinar com a chave do certificado: %1").arg(QString::fromLatin1(buf)));
    }
    return out;
}

} // namespace

SignatureValues signElement(Document &doc, const Element &element, const SigningKey &key,
                            const SignOptions &options)
{
    xmlNodePtr el = element.node();
    if (!el)
        throw SignError(QStringLiteral("Elemento %1 não encontrado no XML").arg(options.signedElement));
    const QString elName = xs(el->name);
    xmlNodePtr parent = el->parent;
    if (!parent || parent->type != XML_ELEMENT_NODE)
        throw SignError(QStringLiteral("O elemento %1 precisa estar dentro de outro elemento para ser assinado")
                            .arg(elName));
    if (!options.documentElement.isEmpty() && xs(parent->name) != options.documentElement)
        throw SignError(QStringLiteral("Elemento %1 não encontrado dentro de %2")
                            .arg(elName, options.documentElement));
    const QByteArray idAttr = (options.idAttribute.isEmpty() ? QStringLiteral("Id") : options.idAttribute).toUtf8();
    xmlAttrPtr attr = xmlHasProp(el, BAD_CAST idAttr.constData());
    std::unique_ptr<xmlChar, XmlFree> idValue(attr ? xmlNodeListGetString(doc.handle(), attr->children, 1) : nullptr);
    if (!attr || !idValue || !*idValue.get())
        throw SignError(QStringLiteral("Atributo %1 não encontrado no elemento %2")
                            .arg(QString::fromUtf8(idAttr), elName));
    // A reference "#Id" only resolves to an XML name, and only to one
    // element: any other signature verifies nowhere.
    if (xmlValidateNCName(idValue.get(), 0) != 0)
        throw SignError(QStringLiteral("O atributo %1 \"%2\" do elemento %3 não é um nome XML válido (começa por "
                                       "letra ou \"_\", sem espaços nem \":\"); o elemento não pode ser assinado")
                            .arg(QString::fromUtf8(idAttr), xs(idValue.get()), elName));
    // Any Id given twice, not only this one: the verifiers refuse the text.
    {
        QSet<QString> ids;
        QString repeated;
        collectIds(xmlDocGetRootElement(doc.handle()), idAttr, ids, repeated);
        if (!repeated.isEmpty())
            throw SignError(QStringLiteral("Id \"%1\" repetido no XML").arg(repeated));
    }
    if (xmlAttrPtr existing = xmlGetID(doc.handle(), idValue.get()); existing == nullptr)
        xmlAddID(nullptr, doc.handle(), idValue.get(), attr);
    else if (existing != attr)
        throw SignError(QStringLiteral("Id \"%1\" repetido no XML").arg(xs(idValue.get())));

    // A document signed again gets a fresh signature, never a second one.
    for (xmlNodePtr old = firstDsigChild(parent, "Signature"); old; old = firstDsigChild(parent, "Signature")) {
        xmlUnlinkNode(old);
        xmlFreeNode(old);
    }

    const char *sigAlg = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
    const char *digAlg = "http://www.w3.org/2000/09/xmldsig#sha1";
    if (options.digest == DigestKind::Sha256) {
        sigAlg = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
        digAlg = "http://www.w3.org/2001/04/xmlenc#sha256";
    } else if (options.digest == DigestKind::Sha512) {
        sigAlg = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
        digAlg = "http://www.w3.org/2001/04/xmlenc#sha512";
    }

    xmlNodePtr sig = xmlNewDocNode(doc.handle(), nullptr, BAD_CAST "Signature", nullptr);
    xmlNsPtr ns = xmlNewNs(sig, kDsigNs, nullptr);
    xmlSetNs(sig, ns);
    if (!options.signatureId.isEmpty())
        xmlSetProp(sig, BAD_CAST "Id", BAD_CAST options.signatureId.toUtf8().constData());
    xmlNodePtr signedInfo = addDsig(sig, ns, "SignedInfo");
    addDsig(signedInfo, ns, "CanonicalizationMethod", kC14N);
    addDsig(signedInfo, ns, "SignatureMethod", sigAlg);
    xmlNodePtr ref = addDsig(signedInfo, ns, "Reference");
    const QByteArray uri = "#" + QByteArray(reinterpret_cast<const char *>(idValue.get()));
    xmlSetProp(ref, BAD_CAST "URI", BAD_CAST uri.constData());
    xmlNodePtr transforms = addDsig(ref, ns, "Transforms");
    addDsig(transforms, ns, "Transform", kEnveloped);
    addDsig(transforms, ns, "Transform", kC14N);
    addDsig(ref, ns, "DigestMethod", digAlg);
    addDsig(ref, ns, "DigestValue");
    addDsig(sig, ns, "SignatureValue");
    xmlAddChild(parent, sig);

    // The Signature sits beside the signed element, never inside it: the
    // enveloped transform leaves the element's canonical form as it is.
    const EVP_MD *md = options.digest == DigestKind::Sha256 ? EVP_sha256()
        : options.digest == DigestKind::Sha512                ? EVP_sha512()
                                                              : EVP_sha1();
    SignatureValues values;
    values.uri = QString::fromUtf8(uri);
    try {
        values.digestValue = QString::fromLatin1(digestOf(doc.canonicalize(element), md).toBase64());
        xmlNodeSetContent(firstDsigChild(ref, "DigestValue"), BAD_CAST values.digestValue.toLatin1().constData());
        const QByteArray signedInfoC14n = canonicalSignedInfo(doc.handle(), signedInfo);
        values.signatureValue = QString::fromLatin1(rsaSign(signedInfoC14n, md, key.privateKey()).toBase64());
    } catch (const XmlError &e) {
        xmlUnlinkNode(sig);
        xmlFreeNode(sig);
        if (dynamic_cast<const SignError *>(&e))
            throw;
        throw SignError(QStringLiteral("Falha ao assinar o elemento %1: %2").arg(elName, e.message()));
    }
    xmlNodeSetContent(firstDsigChild(sig, "SignatureValue"), BAD_CAST values.signatureValue.toLatin1().constData());
    // KeyInfo lies outside SignedInfo: written after signing, with only the
    // signer's certificate (the layout allows one X509Certificate).
    if (options.includeCertificate) {
        values.x509Certificate = key.certificateBase64();
        xmlNodePtr keyInfo = addDsig(sig, ns, "KeyInfo");
        xmlNodePtr x509Data = addDsig(keyInfo, ns, "X509Data");
        xmlNewTextChild(x509Data, ns, BAD_CAST "X509Certificate",
                        BAD_CAST values.x509Certificate.toLatin1().constData());
    }
    return values;
}

QString signXml(const QString &xmlText, const SigningKey &key, const SignOptions &options, SignatureValues *values)
{
    return signXml(xmlText, key, options, values, nullptr);
}

QString signXml(const QString &xmlText, const SigningKey &key, const SignOptions &options, SignatureValues *values,
                Document *signedDoc)
{
    Document doc;
    doc.loadFromXml(xmlText);
    QList<xmlNodePtr> found;
    collectByLocalName(xmlDocGetRootElement(doc.handle()), options.signedElement.toUtf8(), found);
    if (!options.documentElement.isEmpty()) {
        QList<xmlNodePtr> inside;
        for (xmlNodePtr n : found)
            if (n->parent && n->parent->type == XML_ELEMENT_NODE && xs(n->parent->name) == options.documentElement)
                inside.append(n);
        found = inside;
    }
    if (options.occurrence < 0 || options.occurrence >= found.size()) {
        if (!options.documentElement.isEmpty())
            throw SignError(QStringLiteral("Elemento %1 não encontrado dentro de %2 no XML")
                                .arg(options.signedElement, options.documentElement));
        throw SignError(QStringLiteral("Elemento %1 não encontrado no XML").arg(options.signedElement));
    }
    const SignatureValues v = signElement(doc, Element(found.at(options.occurrence)), key, options);
    if (values)
        *values = v;
    SaveOptions save = SaveNoEmptyTags;
    if (!xmlText.trimmed().startsWith(QLatin1String("<?xml")))
        save |= SaveNoDeclaration;
    const QString texto = doc.toXml(save);
    if (signedDoc)
        *signedDoc = std::move(doc);
    return texto;
}

// ---------------------------------------------------------------------------
// Verification

bool verifyXml(const QString &xmlText, QString *error, const QString &idAttribute, const QString &signedElement)
{
    auto fail = [error](const QString &msg) {
        if (error)
            *error = msg;
        return false;
    };
    try {
        ensureInitialized();
    } catch (const SignError &e) {
        return fail(e.message());
    }
    t_xmlsecErrors.clear();
    Document doc;
    try {
        doc.loadFromXml(xmlText);
    } catch (const XmlError &e) {
        return fail(e.message());
    }
    xmlDocPtr d = doc.handle();
    registerIds(d, xmlDocGetRootElement(d), (idAttribute.isEmpty() ? QStringLiteral("Id") : idAttribute).toUtf8());

    QList<xmlNodePtr> sigs;
    collectByLocalName(xmlDocGetRootElement(d), QByteArrayLiteral("Signature"), sigs);
    QList<xmlNodePtr> dsigs;
    for (xmlNodePtr s : sigs)
        if (s->ns && xmlStrEqual(s->ns->href, kDsigNs))
            dsigs.append(s);
    if (dsigs.isEmpty())
        return fail(QStringLiteral("Assinatura não encontrada no XML"));
    for (xmlNodePtr s : dsigs)
        if (const QString refused = refusedAlgorithm(s); !refused.isEmpty())
            return fail(refused);
    const QString problem = checkSignedElements(d, dsigs, idAttribute.isEmpty() ? QStringLiteral("Id") : idAttribute,
                                                signedElement);
    if (!problem.isEmpty())
        return fail(problem);

    xmlSecKeysMngrPtr mngr = xmlSecKeysMngrCreate();
    if (!mngr || xmlSecCryptoAppDefaultKeysMngrInit(mngr) < 0) {
        if (mngr)
            xmlSecKeysMngrDestroy(mngr);
        return fail(QStringLiteral("Falha ao preparar a verificação da assinatura"));
    }
    bool allOk = true;
    QString reason;
    for (xmlNodePtr s : dsigs) {
        xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(mngr);
        if (!ctx) {
            allOk = false;
            reason = QStringLiteral("Falha ao criar o contexto de verificação");
            break;
        }
        ctx->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
        enableOnlyFiscalTransforms(ctx);
        ctx->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_X509DATA_DONT_VERIFY_CERTS;
        // Only the certificate in X509Data may give the key.
        xmlSecPtrListAdd(&ctx->keyInfoReadCtx.enabledKeyData, (void *)xmlSecKeyDataX509Id);
        const int rc = xmlSecDSigCtxVerify(ctx, s);
        const bool valid = rc >= 0 && ctx->status == xmlSecDSigStatusSucceeded;
        if (!valid) {
            allOk = false;
            if (rc < 0)
                reason = QStringLiteral("Erro ao verificar a assinatura: %1")
                             .arg(t_xmlsecErrors.isEmpty() ? QStringLiteral("assinatura mal formada")
                                                          : t_xmlsecErrors.join(QStringLiteral("; ")));
            else
                reason = QStringLiteral("Assinatura inválida: o conteúdo assinado foi alterado ou a assinatura não confere");
        }
        xmlSecDSigCtxDestroy(ctx);
        if (!allOk)
            break;
    }
    xmlSecKeysMngrDestroy(mngr);
    if (!allOk)
        return fail(reason);
    if (error)
        error->clear();
    return true;
}

bool verifyElement(const Element &element, QString *error, const QString &idAttribute, const QString &signedElement)
{
    if (element.isNull()) {
        if (error)
            *error = QStringLiteral("Elemento assinado não encontrado");
        return false;
    }
    // Copied into a document of its own, the copy declares the namespaces
    // its names use on its root.
    Document copia;
    xmlNodePtr no = xmlDocCopyNode(element.node(), copia.handle(), 1);
    if (!no) {
        if (error)
            *error = QStringLiteral("Não foi possível separar o elemento assinado");
        return false;
    }
    xmlDocSetRootElement(copia.handle(), no);
    return verifyXml(copia.toXml(SaveNoDeclaration | SaveNoEmptyTags), error, idAttribute, signedElement);
}

}
