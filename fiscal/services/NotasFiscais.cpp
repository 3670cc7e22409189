#include "fiscal/services/NotasFiscais.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "fiscal/document/DFeConversao.h"
#include "fiscal/document/NFeXmlReader.h"
#include "fiscal/document/NFeXmlWriter.h"
#include "fiscal/document/XmlReaderBase.h"
#include "fiscal/services/ChaveAcesso.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "fiscal/services/SslOpenSSL.h"
#include "platform/base/DocumentChecks.h"
#include "platform/xml/XmlDom.h"
#include "platform/xml/XmlSign.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <typeinfo>

namespace {

const QString kDeclaracaoUTF8 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
const QString kCRLF = QStringLiteral("\r\n");

// Index just past a leading "<?xml ... ?>", or -1.
qsizetype fimDaDeclaracao(const QString &xml)
{
    qsizetype i = 0;
    while (i < xml.size() && (xml.at(i).isSpace() || xml.at(i) == QChar(0xFEFF)))
        ++i;
    if (!xml.mid(i, 5).startsWith(QLatin1String("<?xml"), Qt::CaseInsensitive))
        return -1;
    const qsizetype fim = xml.indexOf(QLatin1String("?>"), i);
    return fim < 0 ? -1 : fim + 2;
}

QString semDeclaracao(const QString &xml)
{
    const qsizetype fim = fimDaDeclaracao(xml);
    return fim < 0 ? xml : xml.mid(fim);
}

bool declaraUTF8(const QString &xml)
{
    const qsizetype fim = fimDaDeclaracao(xml);
    if (fim < 0)
        return false;
    const QString decl = xml.left(fim).toLower();
    const qsizetype enc = decl.indexOf(QLatin1String("encoding"));
    return enc >= 0 && decl.indexOf(QLatin1String("utf-8"), enc) > enc;
}

// The text as the notes keep it: one UTF-8 declaration in front.
QString comDeclaracaoUTF8(const QString &xml)
{
    if (declaraUTF8(xml))
        return xml;
    return kDeclaracaoUTF8 + semDeclaracao(xml);
}

bool Assinada(const TSignature &s)
{
    return !s.DigestValue.isEmpty() && !s.SignatureValue.isEmpty() && !s.X509Certificate.isEmpty();
}

xml::Element acharInfNFe(const xml::Document &doc)
{
    xml::Element raiz = doc.root();
    if (raiz.isNull())
        return {};
    xml::Element nfe = raiz.localName() == QLatin1String("NFe") ? raiz : raiz.findAnyNs(QStringLiteral("NFe"));
    return nfe.isNull() ? xml::Element() : nfe.findAnyNs(QStringLiteral("infNFe"));
}

// Whether DigestValue is the digest of infNFe in the text as it stands: the
// signature still covers the content.
bool DigestConfere(const QString &texto, const QString &digestValue)
{
    try {
        const xml::Document doc = xml::Document::parse(texto);
        const xml::Element inf = acharInfNFe(doc);
        if (inf.isNull())
            return false;
        const QByteArray c14n = doc.canonicalize(inf);
        return QCryptographicHash::hash(c14n, QCryptographicHash::Sha1).toBase64() == digestValue.toLatin1();
    } catch (const xml::XmlError &) {
        return false;
    }
}

// Where the signature of a signed NF-e text starts when it follows infNFe
// directly, as the signing lays it out; -1 otherwise.
qsizetype InicioDaAssinatura(const QString &texto)
{
    const QLatin1String fimInf("</infNFe>");
    const qsizetype fim = texto.indexOf(fimInf);
    if (fim < 0 || texto.indexOf(fimInf, fim + 1) >= 0)
        return -1;
    qsizetype i = fim + fimInf.size();
    while (i < texto.size() && texto.at(i).isSpace())
        ++i;
    return QStringView(texto).mid(i).startsWith(QLatin1String("<Signature")) ? i : -1;
}

// The signature's values, read from its element alone when its place is
// known, else from the whole document.
void LerAssinatura(const QString &texto, qsizetype inicio, TSignature &destino)
{
    const QLatin1String fimSig("</Signature>");
    const qsizetype fim = inicio < 0 ? -1 : texto.indexOf(fimSig, inicio);
    if (fim >= 0) {
        const xml::Document doc = xml::Document::parse(texto.mid(inicio, fim + fimSig.size() - inicio));
        LerSignature(doc.root(), destino);
        return;
    }
    const xml::Document doc = xml::Document::parse(texto);
    xml::Element raiz = doc.root();
    xml::Element nfe = raiz.localName() == QLatin1String("NFe") ? raiz : raiz.findAnyNs(QStringLiteral("NFe"));
    LerSignature(nfe.findAnyNs(QStringLiteral("Signature")), destino);
}

// Whether the tree is one NF-e (root NFe in the NF-e namespace), the
// element the validation checks.
bool RaizNFe(const xml::Document &doc)
{
    const xml::Element raiz = doc.root();
    return !raiz.isNull() && raiz.localName() == QLatin1String("NFe")
        && raiz.namespaceUri() == QLatin1String(kNamespaceNFe);
}

// Puts the QR-code group, as the writer wrote its text, into the signed tree
// where the text has it: before the signature, in the note's namespace.
bool InserirAntesDaAssinatura(xml::Document &doc, const QString &fragmento)
{
    xmlNodePtr raiz = xmlDocGetRootElement(doc.handle());
    xmlNodePtr assinatura = nullptr;
    for (xmlNodePtr n = raiz ? raiz->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST "Signature"))
            assinatura = n;
    if (!assinatura)
        return false;
    const QByteArray utf8 = fragmento.toUtf8();
    xmlNodePtr lista = nullptr;
    if (xmlParseInNodeContext(raiz, utf8.constData(), int(utf8.size()), XML_PARSE_NONET, &lista) != XML_ERR_OK
        || !lista) {
        xmlFreeNodeList(lista);
        return false;
    }
    for (xmlNodePtr n = lista; n;) {
        xmlNodePtr proximo = n->next;
        xmlUnlinkNode(n);
        xmlAddPrevSibling(assinatura, n);
        n = proximo;
    }
    return true;
}

// Elements the writer made without a namespace take the default one in
// scope, as a parser reading the written text gives them: the tree is then
// validated and canonicalized as its text would be.
void AdotarNamespacePadrao(xmlNodePtr no, xmlNsPtr herdado)
{
    if (no->type != XML_ELEMENT_NODE)
        return;
    for (xmlNsPtr ns = no->nsDef; ns; ns = ns->next)
        if (ns->prefix == nullptr)
            herdado = ns->href && *ns->href ? ns : nullptr;
    if (!no->ns && herdado && !xmlStrchr(no->name, ':'))
        no->ns = herdado;
    for (xmlNodePtr c = no->children; c; c = c->next)
        AdotarNamespacePadrao(c, herdado);
}

xmlNodePtr FilhoDireto(xmlNodePtr pai, const char *nome)
{
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome))
            return n;
    return nullptr;
}

QString JuntarAlertas(const QStringList &alertas)
{
    QString texto;
    for (const QString &a : alertas)
        texto += a + kCRLF;
    return texto;
}

// Where the NF-e and its protocol stand in a text: the root itself for a
// bare NFe, the envelope's children otherwise.
struct PartesDaNota {
    TTrechoXml nfe;
    TTrechoXml prot;
};

bool EhEnvelope(const QString &nome)
{
    return nome == QLatin1String("nfeProc") || nome == QLatin1String("procNFe");
}

PartesDaNota PartesDe(const QString &texto)
{
    const TElementosXml e = ElementosDaRaiz(texto);
    PartesDaNota p;
    if (e.raiz.nome == QLatin1String("NFe")) {
        p.nfe = e.raiz;
    } else if (EhEnvelope(e.raiz.nome)) {
        for (const TTrechoXml &f : e.filhos) {
            if (f.nome == QLatin1String("NFe") && !p.nfe.valido())
                p.nfe = f;
            else if (f.nome == QLatin1String("protNFe") && !p.prot.valido())
                p.prot = f;
        }
    }
    return p;
}

QStringView Trecho(const QString &texto, const TTrechoXml &t)
{
    return QStringView(texto).mid(t.inicio, t.fim - t.inicio);
}

// The element without its start tag: alone or inside an envelope, the NFe
// declares its namespace or inherits it.
QStringView Interior(const QString &texto, const TTrechoXml &t)
{
    const qsizetype fimDaMarca = texto.indexOf(u'>', t.inicio);
    return fimDaMarca < 0 || fimDaMarca >= t.fim ? QStringView() : QStringView(texto).mid(fimDaMarca + 1, t.fim - fimDaMarca - 1);
}

// The layout's envelope holds the NFe and then its protNFe: an envelope
// written the other way round has its two parts put in that order, each as
// it came.
QString EnvelopeNaOrdem(const QString &texto)
{
    const TElementosXml e = ElementosDaRaiz(texto);
    if (!EhEnvelope(e.raiz.nome))
        return texto;
    TTrechoXml nfe;
    TTrechoXml prot;
    int nfes = 0;
    int prots = 0;
    for (const TTrechoXml &f : e.filhos) {
        if (f.nome == QLatin1String("NFe") && nfes++ == 0)
            nfe = f;
        else if (f.nome == QLatin1String("protNFe") && prots++ == 0)
            prot = f;
    }
    // Anything else is the reader's to refuse.
    if (nfes != 1 || prots != 1 || !nfe.valido() || !prot.valido() || prot.inicio > nfe.inicio)
        return texto;
    QString r = texto.left(prot.inicio);
    r.append(Trecho(texto, nfe)).append(QStringView(texto).mid(prot.fim, nfe.inicio - prot.fim));
    r.append(Trecho(texto, prot)).append(QStringView(texto).mid(nfe.fim));
    return r;
}

// A bare NFe stands alone only with its namespace declared on it.
bool DeclaraNamespaceNFe(const QString &nfe)
{
    static const QRegularExpression re(
        QStringLiteral("\\A<NFe\\s[^>]*\\bxmlns\\s*=\\s*([\"'])http://www\\.portalfiscal\\.inf\\.br/nfe\\1"));
    return re.match(nfe).hasMatch();
}

} // namespace

// ---------------------------------------------------------------- NotaFiscal

NotaFiscal::NotaFiscal(TNotasFiscais &AColecao)
    : m_colecao(AColecao), m_nfe(std::make_unique<TNFe>()),
      m_escritor(std::make_unique<TNFeXmlWriter>(m_nfe.get())), m_leitor(std::make_unique<TNFeXmlReader>(m_nfe.get()))
{
    TNFe &n = *m_nfe;
    n.Ide.tpNF = TTipoNFe::tnSaida;
    n.Ide.indPag = TnfeIndicadorPagamento::ipVista;
    n.Ide.verProc = QStringLiteral("VUZoNFe");
    n.Emit.EnderEmit.xPais = QStringLiteral("BRASIL");
    n.Emit.EnderEmit.cPais = 1058;
    n.Emit.EnderEmit.nro = QStringLiteral("SEM NUMERO");
    n.Dest.EnderDest.xPais = QStringLiteral("BRASIL");
    n.Dest.EnderDest.cPais = 1058;

    const TConfiguracoesNFe &c = Config();
    n.Ide.modelo = ModeloDFToStr(c.Geral().ModeloDF()).toInt();
    n.infNFe.Versao = VersaoDFToDbl(c.Geral().VersaoDF());
    n.Ide.tpAmb = c.WebServices().Ambiente();
    n.Ide.tpEmis = c.Geral().FormaEmissao();
    if (TVUZoDFeDANFeReport *danfe = Componente().DANFE())
        n.Ide.tpImp = danfe->TipoDANFE();
}

NotaFiscal::~NotaFiscal() = default;

TVUZoNFe &NotaFiscal::Componente() const { return m_colecao.VUZoNFe(); }
TConfiguracoesNFe &NotaFiscal::Config() const { return m_colecao.Configuracoes(); }

int NotaFiscal::Index() const { return m_colecao.IndexOf(this); }

void NotaFiscal::CopiarOpcoes()
{
    const TConfiguracoesNFe &c = Config();
    TNFeXmlWriterOptions &o = m_escritor->Opcoes();
    o.FormatoAlerta = c.Geral().FormatoAlerta();
    o.RetirarAcentos = c.Geral().RetirarAcentos();
    o.RetirarEspacos = c.Geral().RetirarEspacos();
    o.IdentarXML = c.Geral().IdentarXML();
    o.NormatizarMunicipios = c.Arquivos().NormatizarMunicipios();
    o.PathArquivoMunicipios = c.Arquivos().PathArquivoMunicipios();
    // The municipality names and codes come from the shared IBGE table.
    o.ObterCodigoMunicipio = [](const QString &xMun, const QString &UF, const QString &pasta) {
        return ::ObterCodigoMunicipio(xMun, UF, pasta);
    };
    o.ObterMunicipioPorCodigo = [](int cMun, QString &UF, const QString &pasta) {
        QString nome;
        ::ObterMunicipioPorCodigo(cMun, UF, nome, pasta, true);
        return nome;
    };
    o.CamposFatObrigatorios = c.Geral().CamposFatObrigatorios();
    o.ForcarGerarTagRejeicao938 = c.Geral().ForcarGerarTagRejeicao938();
    o.ForcarGerarTagRejeicao906 = c.Geral().ForcarGerarTagRejeicao906();
    o.QuebraLinha = c.WebServices().QuebradeLinha();
    // The time zone goes into this writer's options rather than into a
    // process-wide setting: two components never disturb each other.
    const TTimeZoneConf &tz = c.WebServices().TimeZoneConf();
    switch (tz.ModoDeteccao) {
    case TTimeZoneModoDeteccao::tzSistema: o.FusoHorario = TNFeFusoHorario::fhSistema; break;
    case TTimeZoneModoDeteccao::tzPCN: o.FusoHorario = TNFeFusoHorario::fhPorUF; break;
    case TTimeZoneModoDeteccao::tzManual: o.FusoHorario = TNFeFusoHorario::fhManual; break;
    }
    o.FusoHorarioManual = tz.TimeZoneStr;
    m_escritor->IdCSRT = c.RespTec().IdCSRT();
    m_escritor->CSRT = c.RespTec().CSRT();
}

void NotaFiscal::Gerar()
{
    const QString idAnterior = m_nfe->infNFe.ID;
    CopiarOpcoes();
    m_escritor->GerarXml();
    QString texto = m_escritor->XmlTexto();

    // A loaded document is the text it came as while it stays the same.
    if (m_carregada) {
        if (const QString preservado = TextoPreservado(texto); !preservado.isEmpty()) {
            DefinirTexto(preservado);
            m_alertas = JuntarAlertas(m_escritor->ListaDeAlertas);
            return;
        }
    }

    // A protocol names the key it authorizes; once the key has changed the
    // document is another one and must not go out wrapped with it.
    TProcNFe &prot = m_nfe->procNFe;
    if (!prot.nProt.isEmpty() && !prot.chNFe.isEmpty() && SomenteDigitos(prot.chNFe) != NumID()) {
        LimparProtocolo(prot);
        m_escritor->GerarXml();
        texto = m_escritor->XmlTexto();
    }
    // The signature read from an earlier signing is written again only
    // while it still covers infNFe; after a change the text is unsigned
    // (and the QR code, made from the old digest, goes with it).
    if (Assinada(m_nfe->signature) && !DigestConfere(texto, m_nfe->signature.DigestValue)) {
        m_nfe->signature = TSignature();
        m_nfe->infNFeSupl = TinfNFeSupl();
        m_escritor->GerarXml();
        texto = m_escritor->XmlTexto();
    }

    DefinirTexto(texto);

    if (!m_nomeArq.isEmpty() && m_nfe->infNFe.ID != idAnterior)
        m_nomeArq = CalcularNomeArquivoCompleto(QString(), QFileInfo(m_nomeArq).path());

    m_alertas = JuntarAlertas(m_escritor->ListaDeAlertas);
}

QString NotaFiscal::GerarXML()
{
    Gerar();
    return m_xmlOriginal;
}

void NotaFiscal::SetXMLOriginal(const QString &AValue)
{
    DefinirTexto(AValue);
    if (m_carregada)
        GuardarTextoLido();
}

void NotaFiscal::GuardarTextoLido()
{
    m_carregada = false;
    try {
        CopiarOpcoes();
        m_escritor->GerarXml();
    } catch (const std::exception &) {
        // A document the writer cannot make is written again by nobody.
        return;
    }
    m_geradoNaLeitura = m_escritor->XmlTexto();
    m_textoLido = m_xmlOriginal;
    m_carregada = true;
}

QString NotaFiscal::TextoPreservado(const QString &gerado) const
{
    if (gerado == m_geradoNaLeitura)
        return m_textoLido;
    // Only the protocol may have changed: the NF-e goes as it was read.
    const PartesDaNota antes = PartesDe(m_geradoNaLeitura);
    const PartesDaNota agora = PartesDe(gerado);
    const PartesDaNota lida = PartesDe(m_textoLido);
    if (!antes.nfe.valido() || !agora.nfe.valido() || !lida.nfe.valido()
        || Interior(gerado, agora.nfe) != Interior(m_geradoNaLeitura, antes.nfe))
        return QString();
    QString texto;
    if (!agora.prot.valido()) {
        texto = Trecho(m_textoLido, lida.nfe).toString();
        if (!DeclaraNamespaceNFe(texto))
            return QString();
    } else {
        // The protocol as it was received, while it is the same.
        const bool mesmoProtocolo = antes.prot.valido() && lida.prot.valido()
            && Trecho(gerado, agora.prot) == Trecho(m_geradoNaLeitura, antes.prot);
        texto = gerado;
        if (mesmoProtocolo)
            texto.replace(agora.prot.inicio, agora.prot.fim - agora.prot.inicio, Trecho(m_textoLido, lida.prot).toString());
        texto.replace(agora.nfe.inicio, agora.nfe.fim - agora.nfe.inicio, Trecho(m_textoLido, lida.nfe).toString());
    }
    // What was joined must still hold the signed document.
    if (Assinada(m_nfe->signature))
        return DigestConfere(texto, m_nfe->signature.DigestValue) ? texto : QString();
    try {
        xml::Document::parse(texto);
    } catch (const xml::XmlError &) {
        return QString();
    }
    return texto;
}

void NotaFiscal::DefinirTexto(const QString &AValue)
{
    m_docAssinado.reset();
    m_textoDocAssinado.clear();
    m_xmlOriginal = comDeclaracaoUTF8(AValue);
    m_xmlAssinado = XmlEstaAssinado(m_xmlOriginal) ? m_xmlOriginal : QString();
}

QString NotaFiscal::XMLAssinado()
{
    if (m_xmlAssinado.isEmpty())
        Assinar();
    return m_xmlAssinado;
}

void NotaFiscal::Assinar()
{
    TVUZoNFe &c = Componente();
    TDFeSSL &ssl = c.SSL();
    // Signed now, the note is no longer the text it was loaded from.
    m_carregada = false;
    ConferirCNPJCPF(*m_nfe);
    if (!ssl.OnAntesDeAssinar)
        ssl.ValidarCNPJCertificado(m_nfe->Emit.CNPJCPF);

    const auto assinarArvoreDoEscritor = [&]() -> bool {
        // The writer's tree is signed as it stands: nothing is parsed, and the
        // signed document is written out once. A text the signing must see
        // (indented, or edited by a hook) and other services sign the text.
        auto *openssl = dynamic_cast<TDFeSSLOpenSSL *>(&ssl);
        if (!openssl || typeid(ssl) != typeid(TDFeSSLOpenSSL) || ssl.OnAntesDeAssinar || Config().Geral().IdentarXML()
            || !m_escritor->PrefixoPadrao.isEmpty())
            return false;

        const QString idAnterior = m_nfe->infNFe.ID;
        m_docAssinado.reset();
        m_textoDocAssinado.clear();
        CopiarOpcoes();
        m_escritor->GerarXml();
        TProcNFe &prot = m_nfe->procNFe;
        if (!prot.nProt.isEmpty() && !prot.chNFe.isEmpty() && SomenteDigitos(prot.chNFe) != NumID()) {
            LimparProtocolo(prot);
            m_escritor->GerarXml();
        }
        xml::Document &doc = m_escritor->Document();
        xmlNodePtr raiz = xmlDocGetRootElement(doc.handle());
        xmlNodePtr inf = FilhoDireto(raiz, "infNFe");
        // Inside its protocol, or already carrying a signature element: the
        // text path lays those out.
        if (!RaizNFe(doc) || !inf || FilhoDireto(raiz, "Signature"))
            return false;

        try {
            AdotarNamespacePadrao(raiz, nullptr);
            xml::SignOptions o;
            o.signedElement = QStringLiteral("infNFe");
            o.documentElement = QStringLiteral("NFe");
            try {
                xml::signElement(doc, xml::Element(inf), openssl->Chave(), o);
            } catch (const xml::XmlError &e) {
                throw EVUZoDFeException(e.message());
            }
            LerSignature(xml::Element(FilhoDireto(raiz, "Signature")), m_nfe->signature);

            if (m_nfe->Ide.modelo == 65) {
                m_nfe->infNFeSupl.qrCode = c.GetURLQRCode(*m_nfe);
                if (m_nfe->infNFe.Versao >= 4)
                    m_nfe->infNFeSupl.urlChave =
                        c.GetURLConsultaNFCe(m_nfe->Ide.cUF, m_nfe->Ide.tpAmb, m_nfe->infNFe.Versao);
                // The QR-code group goes between infNFe and the signature,
                // outside what is signed.
                if (!m_escritor->InfNFeSuplXml().isEmpty()) {
                    xmlNodePtr supl = xmlGetLastChild(raiz);
                    xmlNodePtr assinatura = FilhoDireto(raiz, "Signature");
                    AdotarNamespacePadrao(supl, raiz->ns);
                    xmlUnlinkNode(supl);
                    xmlAddPrevSibling(assinatura, supl);
                }
            }
            m_alertas = JuntarAlertas(m_escritor->ListaDeAlertas);

            const QString texto = comDeclaracaoUTF8(doc.toXml(m_escritor->OpcoesDeGravacao()));
            m_xmlOriginal = texto;
            m_xmlAssinado = texto;
            m_docAssinado = std::make_shared<xml::Document>(std::move(doc));
            m_textoDocAssinado = texto;
        } catch (...) {
            // Nothing half signed stays behind.
            m_nfe->signature = TSignature();
            m_nfe->infNFeSupl = TinfNFeSupl();
            Gerar();
            throw;
        }
        if (!m_nomeArq.isEmpty() && m_nfe->infNFe.ID != idAnterior)
            m_nomeArq = CalcularNomeArquivoCompleto(QString(), QFileInfo(m_nomeArq).path());
        return true;
    };

    // Always sign an unsigned text: a signature or QR code of an earlier
    // signing must not travel into this one.
    m_nfe->signature = TSignature();
    m_nfe->infNFeSupl = TinfNFeSupl();

    // Either way the signed text is saved once, as the settings ask.
    const auto gravarAssinado = [&] {
        const TConfiguracoesNFe &cfg = Config();
        if (cfg.Arquivos().Salvar() && !cfg.Arquivos().SalvarApenasNFeProcessadas())
            c.Gravar(m_nomeArq.isEmpty() ? CalcularNomeArquivoCompleto() : m_nomeArq, m_xmlAssinado);
    };
    if (assinarArvoreDoEscritor()) {
        gravarAssinado();
        return;
    }
    Gerar();

    m_docAssinado.reset();
    m_textoDocAssinado.clear();
    try {
        QByteArray texto;
        std::shared_ptr<xml::Document> doc =
            ssl.AssinarDocumento(m_xmlOriginal.toUtf8(), QStringLiteral("NFe"), QStringLiteral("infNFe"), texto);
        QString assinado = comDeclaracaoUTF8(QString::fromUtf8(texto));
        const qsizetype assinatura = InicioDaAssinatura(assinado);
        LerAssinatura(assinado, assinatura, m_nfe->signature);

        bool completo = true;
        if (m_nfe->Ide.modelo == 65) {
            m_nfe->infNFeSupl.qrCode = c.GetURLQRCode(*m_nfe);
            if (m_nfe->infNFe.Versao >= 4)
                m_nfe->infNFeSupl.urlChave =
                    c.GetURLConsultaNFCe(m_nfe->Ide.cUF, m_nfe->Ide.tpAmb, m_nfe->infNFe.Versao);
            // The QR-code group stands between infNFe and the signature,
            // outside what is signed: it goes into the signed text as it is.
            if (assinatura >= 0) {
                const QString supl = m_escritor->InfNFeSuplXml();
                assinado.insert(assinatura, supl);
                m_alertas = JuntarAlertas(m_escritor->ListaDeAlertas);
                if (doc && !InserirAntesDaAssinatura(*doc, supl))
                    doc.reset();
            } else {
                completo = false;
            }
        }
        m_xmlAssinado = assinado;
        m_xmlOriginal = assinado;
        if (completo && doc && RaizNFe(*doc)) {
            m_docAssinado = std::move(doc);
            m_textoDocAssinado = assinado;
        }

        if (!completo) {
            // A text the signing laid out otherwise is written again whole,
            // and its signature must still cover it.
            Gerar();
            if (!XmlEstaAssinado(m_xmlOriginal))
                throw EVUZoNFeException(QStringLiteral(
                    "Falha ao completar a NFC-e assinada: o conteúdo assinado mudou ao gerar o QR-Code."));
        }
    } catch (...) {
        // Nothing half signed stays behind.
        m_nfe->signature = TSignature();
        m_nfe->infNFeSupl = TinfNFeSupl();
        Gerar();
        throw;
    }

    gravarAssinado();
}

void NotaFiscal::Validar()
{
    m_erroValidacao.clear();
    m_erroValidacaoCompleto.clear();
    const QString texto = m_xmlAssinado.isEmpty() ? m_xmlOriginal : m_xmlAssinado;
    TVUZoNFe &c = Componente();

    bool ok = false;
    const TnfeVersaoDF versao = DblToVersaoDF(ok, m_nfe->infNFe.Versao);
    const TnfeModeloDF modelo = StrToModeloDF(ok, QString::number(m_nfe->Ide.modelo));
    const TLayOut layout = TVUZoNFe::EhAutorizacao(versao, modelo, m_nfe->Ide.cUF) ? TLayOut::LayNfeAutorizacao
                                                                                    : TLayOut::LayNfeRecepcao;

    QString mensagem;
    bool valido = false;
    if (m_docAssinado && texto == m_textoDocAssinado) {
        // The signing's own tree: the text it wrote is not parsed again.
        valido = c.SSL().ValidarDocumento(*m_docAssinado, c.GerarNomeArqSchema(layout, m_nfe->infNFe.Versao),
                                          mensagem);
    } else {
        const QString nfe =
            ExtrairElementoComNamespace(texto, QStringLiteral("NFe"), QString::fromLatin1(kNamespaceNFe));
        if (nfe.isEmpty())
            mensagem = QStringLiteral("NFe não encontrada no XML");
        else
            valido = c.SSL().Validar(nfe.toUtf8(), c.GerarNomeArqSchema(layout, m_nfe->infNFe.Versao), mensagem);
    }

    if (!valido) {
        m_erroValidacao = QStringLiteral("Falha na validação dos dados da nota: ") + QString::number(m_nfe->Ide.nNF)
            + kCRLF + m_alertas;
        m_erroValidacaoCompleto = m_erroValidacao + kCRLF + mensagem;
        throw EVUZoNFeException(Config().Geral().ExibirErroSchema() ? m_erroValidacaoCompleto : m_erroValidacao);
    }
}

bool NotaFiscal::GravarXML(const QString &NomeArquivo, const QString &PathArquivo)
{
    if (m_xmlOriginal.isEmpty())
        Gerar();
    m_nomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
    return Componente().Gravar(m_nomeArq, m_xmlOriginal);
}

QString NotaFiscal::CalcularNomeArquivoCompleto(QString NomeArquivo, QString PathArquivo)
{
    if (NomeArquivo.isEmpty()) {
        const QString id = NumID();
        if (id.isEmpty())
            throw EVUZoNFeException(QStringLiteral("ID Inválido. Impossível Salvar XML"));
        NomeArquivo = id + QStringLiteral("-nfe.xml");
    }
    if (NomeArquivo.contains(u'/') || NomeArquivo.contains(u'\\'))
        return NomeArquivo;
    if (PathArquivo.isEmpty()) {
        TArquivosConfNFe &arq = Config().Arquivos();
        const QDateTime data = arq.EmissaoPathNFe() && m_nfe->Ide.dEmi != 0 ? ToQDateTime(m_nfe->Ide.dEmi)
                                                                             : QDateTime::currentDateTime();
        PathArquivo = arq.GetPathNFe(data, m_nfe->Emit.CNPJCPF, m_nfe->Emit.IE, m_nfe->Ide.modelo);
    }
    if (!PathArquivo.endsWith(u'/'))
        PathArquivo += u'/';
    return PathArquivo + NomeArquivo;
}

bool NotaFiscal::LerXML(const QString &AXML, TQRCodeNaCarga AQRCode)
{
    m_carregada = false;
    m_qrCodeDescartado.clear();
    DefinirTexto(EnvelopeNaOrdem(AXML));
    m_leitor->Arquivo = m_xmlOriginal;
    // The reader checks the key and an envelope's protocol against the document.
    m_leitor->LerXml();

    // A bare document that carries a signature is kept, and written again,
    // only while the signature holds for it.
    const xml::Element raiz = m_leitor->Document().root();
    if (raiz.localName() == QLatin1String("NFe")
        && !raiz.findNs(QStringLiteral("Signature"), QStringLiteral("http://www.w3.org/2000/09/xmldsig#")).isNull()) {
        QString erro;
        if (!xml::verifyXml(m_xmlOriginal, &erro, QStringLiteral("Id"), QStringLiteral("infNFe")))
            throw EVUZoNFeException(QStringLiteral("A assinatura da NF-e de chave %1 não confere com a NF-e como ela está: "
                                                   "%2.")
                                        .arg(NumID(), erro));
    }

    // The QR code lies outside the signature: it must be the document's own.
    if (const QString motivo = Componente().ConferirQRCode(*m_nfe); !motivo.isEmpty()) {
        if (AQRCode == TQRCodeNaCarga::Recusar) {
            LimparProtocolo(m_nfe->procNFe);
            throw EVUZoNFeException(motivo);
        }
        m_nfe->infNFeSupl.qrCode.clear();
        m_qrCodeDescartado = motivo;
    }
    GuardarTextoLido();
    return true;
}

void NotaFiscal::Imprimir()
{
    TVUZoDFeDANFeReport *danfe = Componente().DANFE();
    if (!danfe)
        throw EVUZoNFeException(QStringLiteral("Componente DA") + ModeloDFToPrefixo(Config().Geral().ModeloDF())
                                + QStringLiteral(" não associado."));
    danfe->ImprimirDANFE(m_nfe.get());
}

void NotaFiscal::ImprimirPDF()
{
    TVUZoDFeDANFeReport *danfe = Componente().DANFE();
    if (!danfe)
        throw EVUZoNFeException(QStringLiteral("Componente DA") + ModeloDFToPrefixo(Config().Geral().ModeloDF())
                                + QStringLiteral(" não associado."));
    danfe->IndexImpressaoIndividual = Index() + (danfe->IndiceImpressaoBaseUm() ? 1 : 0);
    danfe->ImprimirDANFEPDF(m_nfe.get());
}

int NotaFiscal::cStat() const { return m_nfe->procNFe.cStat; }
QString NotaFiscal::Msg() const { return m_nfe->procNFe.xMotivo; }
bool NotaFiscal::Confirmada() const { return TVUZoNFe::CstatConfirmada(m_nfe->procNFe.cStat); }
bool NotaFiscal::Processada() const { return TVUZoNFe::CstatProcessado(m_nfe->procNFe.cStat); }
QString NotaFiscal::NumID() const { return SomenteDigitos(m_nfe->infNFe.ID); }

// ------------------------------------------------------------- TNotasFiscais

TNotasFiscais::TNotasFiscais(TVUZoComponente *AOwner)
{
    m_vuzoNFe = dynamic_cast<TVUZoNFe *>(AOwner);
    if (!m_vuzoNFe)
        throw EVUZoNFeException(QStringLiteral("AOwner deve ser do tipo TVUZoNFe"));
    m_configuracoes = &m_vuzoNFe->Configuracoes();
}

TNotasFiscais::~TNotasFiscais() = default;

NotaFiscal &TNotasFiscais::Add()
{
    m_notas.push_back(std::make_unique<NotaFiscal>(*this));
    return *m_notas.back();
}

int TNotasFiscais::IndexOf(const NotaFiscal *ANota) const
{
    for (size_t i = 0; i < m_notas.size(); ++i)
        if (m_notas[i].get() == ANota)
            return static_cast<int>(i);
    return -1;
}

void TNotasFiscais::GerarNFe()
{
    for (auto &n : m_notas)
        n->GerarXML();
}

void TNotasFiscais::Assinar()
{
    for (auto &n : m_notas)
        n->Assinar();
}

void TNotasFiscais::Validar()
{
    for (auto &n : m_notas)
        n->Validar();
}

void TNotasFiscais::Imprimir()
{
    TVUZoDFeDANFeReport *danfe = m_vuzoNFe->DANFE();
    if (!danfe)
        throw EVUZoNFeException(QStringLiteral("Componente DANFE não associado."));
    danfe->ImprimirDANFE(nullptr);
}

bool TNotasFiscais::LoadFromFile(const QString &CaminhoArquivo, bool AGerarNFe, TQRCodeNaCarga AQRCode)
{
    QFile f(CaminhoArquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EVUZoNFeException(QStringLiteral("Não foi possível abrir o arquivo: ") + CaminhoArquivo);
    // A field far beyond any fiscal document's is refused as the file is
    // read, before the rest of it is read, copied or parsed.
    QByteArray bytes;
    TVigiaDeCampos vigia;
    while (!f.atEnd()) {
        const QByteArray bloco = f.read(256 * 1024);
        if (bloco.isEmpty() && f.error() != QFileDevice::NoError)
            throw EVUZoNFeException(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(CaminhoArquivo, f.errorString()));
        if (const QString grande = vigia.Ler(bloco); !grande.isEmpty())
            throw EVUZoNFeException(QStringLiteral("O XML está incompleto ou danificado e nada foi carregado. ") + grande);
        bytes += bloco;
    }
    QString texto;
    try {
        // Read by the encoding the file declares; bytes that do not fit it
        // are refused rather than read as other characters.
        texto = xml::decodeXmlBytes(bytes);
    } catch (const xml::XmlError &e) {
        throw EVUZoNFeException(QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(CaminhoArquivo, e.message()));
    }

    const int antes = Count();
    if (!LoadFromString(texto, AGerarNFe, AQRCode))
        return false;
    for (int i = antes; i < Count(); ++i)
        Items(i).SetNomeArq(CaminhoArquivo);
    return true;
}

bool TNotasFiscais::LoadFromString(const QString &AXMLString, bool AGerarNFe, TQRCodeNaCarga AQRCode)
{
    const int antes = Count();
    // Looked at in place: a text of many megabytes is not copied to see it.
    const auto vazio = [&AXMLString] {
        for (const QChar c : AXMLString)
            if (c != QChar(0xFEFF) && !c.isSpace())
                return false;
        return true;
    };
    if (vazio())
        return false;
    QList<xml::DocumentPart> documentos;
    try {
        documentos = xml::splitDocuments(AXMLString);
    } catch (const xml::XmlError &e) {
        throw EVUZoNFeException(
            QStringLiteral("O XML está incompleto ou danificado e nada foi carregado. %1").arg(e.message()));
    }
    // A text with no NF-e at all (another kind of answer) loads nothing; one
    // that mixes NF-e with other documents was not understood.
    static const QStringList kRaizes{QStringLiteral("NFe"), QStringLiteral("nfeProc"), QStringLiteral("procNFe")};
    qsizetype nfes = 0;
    for (const xml::DocumentPart &d : documentos)
        nfes += kRaizes.contains(d.localName) ? 1 : 0;
    if (nfes == 0)
        return false;
    try {
        for (const xml::DocumentPart &documento : documentos) {
            NotaFiscal &nota = Add();
            nota.LerXML(documento.text, AQRCode);
            if (AGerarNFe)
                nota.GerarXML();
        }
    } catch (...) {
        // All or nothing: the documents read before the failing one go too.
        m_notas.erase(m_notas.begin() + antes, m_notas.end());
        throw;
    }
    return Count() > antes;
}
