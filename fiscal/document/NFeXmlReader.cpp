/*
 * Turns the XML text of an NF-e, bare or inside its authorization envelope, into the NFe object,
 * and throws when structure, access key or authorization disagree. LerXml drives the work: it
 * parses the text, checks the root and the frame of NFe, and stores the Id and version before
 * handing each group to its own reader. The group readers only move values from elements to
 * fields, some of them gated by layout version through DesdeVersao. The checks of key and
 * authorization come last because they compare the stored fields with the key, the signature and
 * the protocol, so a reader moved after them would leave them judging unfilled fields.
 */
#include "fiscal/document/NFeXmlReader.h"

#include "fiscal/document/ChaveAcessoDFe.h"
#include "fiscal/document/DFeConversao.h"
#include "fiscal/document/MensagensLeiaute.h"
#include "fiscal/document/NFeLeiaute.h"
#include "fiscal/document/NFeXmlReaderCampos.h"
#include "platform/base/Format.h"
#include "platform/xml/XmlSign.h"

#include <libxml/tree.h>

#include <QRegularExpression>

#include <stdexcept>

using namespace leitura_nfe;

namespace {

// Both overloads are marked noreturn, so callers can test a condition, call them and go on without
// an else. This one hands the literal's bytes on unchanged.
[[noreturn]] void falha(const char *mensagem)
{
    throw std::runtime_error(mensagem);
}

// Messages built with arg carry names and accents taken from the document, so the text is
// converted to UTF-8 before it becomes the exception's what().
[[noreturn]] void falha(const QString &mensagem)
{
    throw std::runtime_error(mensagem.toUtf8().toStdString());
}

// "4.00" and "4,00" are the same version; anything else but digits and one
// separator is refused.
double lerVersao(const QString &bruto)
{
    QString numero = bruto.trimmed();
    int separadores = 0;
    bool ok = !numero.isEmpty();
    for (QChar &c : numero) {
        if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            c = QLatin1Char('.');
            ++separadores;
        } else if (!c.isDigit()) {
            ok = false;
        }
    }
    const double v = ok && separadores <= 1 ? numero.toDouble(&ok) : 0;
    if (!ok || separadores > 1)
        throw EConvertError(QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(bruto));
    return v;
}

// A template because the issuer's and the recipient's address fields have different owners but the
// same element names. A null element leaves the target as it was, without the country defaults
// below.
template <typename Endereco>
void lerEndereco(const xml::Element &e, Endereco &end)
{
    if (e.isNull())
        return;
    end.xLgr = texto(e, "xLgr");
    end.nro = texto(e, "nro");
    end.xCpl = texto(e, "xCpl");
    end.xBairro = texto(e, "xBairro");
    end.cMun = inteiro(e, "cMun");
    end.xMun = texto(e, "xMun");
    end.UF = texto(e, "UF");
    end.CEP = inteiro(e, "CEP");
    end.cPais = inteiro(e, "cPais");
    // A zero country code is stored as 1058 and an empty name as BRASIL, so afterwards the object
    // no longer tells whether the document gave them.
    if (end.cPais == 0)
        end.cPais = 1058;
    end.xPais = texto(e, "xPais");
    if (end.xPais.isEmpty())
        end.xPais = QStringLiteral("BRASIL");
    end.fone = texto(e, "fone");
}

// Pick-up and delivery places: no country defaults.
template <typename Local>
void lerLocal(const xml::Element &e, Local &local)
{
    // LerRetirada and LerEntrega pass the result of their lookup straight in, so an absent group
    // has to be handled here; the target then stays untouched.
    if (e.isNull())
        return;
    local.CNPJCPF = TVUZoXmlReader::ObterCNPJCPF(e);
    local.xNome = texto(e, "xNome");
    local.xLgr = texto(e, "xLgr");
    local.nro = texto(e, "nro");
    local.xCpl = texto(e, "xCpl");
    local.xBairro = texto(e, "xBairro");
    local.cMun = inteiro(e, "cMun");
    local.xMun = texto(e, "xMun");
    local.UF = texto(e, "UF");
    local.CEP = inteiro(e, "CEP");
    local.cPais = inteiro(e, "cPais");
    local.xPais = texto(e, "xPais");
    local.fone = texto(e, "fone");
    local.Email = texto(e, "email");
    local.IE = texto(e, "IE");
}

} // namespace

// The result is true or an exception, never false. A throw after the Id has been stored leaves NFe
// holding whatever was read up to that point, so a caller that catches it should not use the
// object as a complete document.
bool TNFeXmlReader::LerXml()
{
    if (!NFe)
        falha("Destino não informado, informe a classe [TNFe] de destino.");
    if (Arquivo.isEmpty())
        falha("Arquivo xml da Nfe não carregado.");

    Document().clear();
    Document().loadFromXml(Arquivo);

    const xml::Element raiz = Document().root();
    const QString nomeRaiz = raiz.localName();
    const bool envelope = nomeRaiz == QLatin1String("nfeProc") || nomeRaiz == QLatin1String("procNFe");
    if (!envelope && nomeRaiz != QLatin1String("NFe"))
        falha(QStringLiteral("Arquivo xml incorreto: o elemento raiz %1 não é uma NF-e (NFe) nem uma NF-e "
                             "autorizada (nfeProc).")
                  .arg(raiz.name()));
    // Only the local name has been compared so far, so a root called NFe with a foreign namespace,
    // or with none, gets this far and is refused here.
    if (raiz.namespaceUri() != NamespaceNFe())
        falha(QStringLiteral("Arquivo xml incorreto: o elemento %1 está %2, e não no namespace da NF-e (%3).")
                  .arg(raiz.name(),
                       raiz.namespaceUri().isEmpty() ? QStringLiteral("sem namespace")
                                                     : QStringLiteral("no namespace ") + raiz.namespaceUri(),
                       NamespaceNFe()));

    // For a bare NFe the root is itself the document and infProt stays null; for an envelope both
    // are replaced by the inner elements.
    xml::Element documento = raiz;
    xml::Element infProt;
    if (envelope) {
        // An authorized document holds both parts; a file cut short or
        // emptied must not pass for a document without its authorization.
        documento = unico(raiz, "NFe");
        infProt = unico(unico(raiz, "protNFe"), "infProt");
        if (documento.isNull())
            falha("Arquivo xml incorreto: a NF-e autorizada (nfeProc) não contém a NF-e (NFe).");
        if (infProt.isNull())
            falha("Arquivo xml incorreto: a NF-e autorizada (nfeProc) não contém o protocolo de autorização "
                  "(protNFe/infProt).");
    }

    const xml::Element infNFe = unico(documento, "infNFe");
    if (infNFe.isNull())
        falha("Arquivo xml incorreto.");
    // The frame is checked before any field is stored, so a misplaced or foreign child of NFe
    // stops the reading with the object still unchanged by it.
    ConferirQuadroNFe(documento);
    if (!infNFe.hasAttribute(QStringLiteral("Id")))
        falha("Não encontrei o atributo: Id");
    NFe->infNFe.ID = infNFe.attribute(QStringLiteral("Id"));
    if (!infNFe.hasAttribute(QStringLiteral("versao")))
        falha("Não encontrei o atributo: versao");
    // The version has to be in the object before the first DesdeVersao call below, since the
    // readers choose their fields by layout version.
    NFe->infNFe.Versao = lerVersao(infNFe.attribute(QStringLiteral("versao")));
    ConferirLeiauteNFe(infNFe, NFe->infNFe.Versao);

    // The groups every NF-e has: without one of them the reading would
    // leave zeros and blanks where the document said nothing.
    const xml::Element ide = obrigatorio(infNFe, "ide");
    const xml::Element emitente = obrigatorio(infNFe, "emit");
    obrigatorio(infNFe, "total");
    // An item list may hold many det elements, so presence is tested on the list; obrigatorio is
    // called only when it is empty, to raise the same error as the other missing groups.
    if (filhos(infNFe, "det").isEmpty())
        obrigatorio(infNFe, "det");
    // Layout 4.00 made the payment group required, and single.
    if (DesdeVersao(4.00))
        obrigatorio(infNFe, "pag");

    LerIde(ide);
    LerEmit(emitente);
    LerAvulsa(unico(infNFe, "avulsa"));
    LerDest(unico(infNFe, "dest"));
    LerRetirada(unico(infNFe, "retirada"));
    LerEntrega(unico(infNFe, "entrega"));
    for (const xml::Element &e : filhos(infNFe, "autXML"))
        LerAutXML(e);
    for (const xml::Element &e : filhos(infNFe, "det"))
        LerDet(e);
    LerTotal(unico(infNFe, "total"));
    LerTransp(unico(infNFe, "transp"));
    LerCobrEPag(infNFe);
    LerInfIntermed(unico(infNFe, "infIntermed"));
    LerInfAdic(unico(infNFe, "infAdic"));
    LerExporta(unico(infNFe, "exporta"));
    LerCompra(unico(infNFe, "compra"));
    LerCana(unico(infNFe, "cana"));
    LerInfRespTec(unico(infNFe, "infRespTec"));
    LerAgropecuario(unico(infNFe, "agropecuario"));

    // The supplement and the signature are siblings of infNFe, so they are looked up in the NFe
    // element and not in infNFe like the groups above.
    LerInfNFeSupl(unico(documento, "infNFeSupl"));
    const xml::Element assinatura = unico(documento, "Signature", NamespaceAssinatura());
    LerSignature(assinatura, NFe->signature);
    // The signature must cover the infNFe that was read, not another one.
    const QString referencia = QLatin1Char('#') + NFe->infNFe.ID.trimmed();
    // With the Id "NFe35..." the reference has to read "#NFe35...". A document without a signature
    // passes this test; inside an envelope ConferirAutorizacao refuses it later.
    if (!assinatura.isNull() && NFe->signature.URI != referencia)
        falha(QStringLiteral("A assinatura do XML não se refere ao infNFe lido: a referência é \"%1\" e o infNFe "
                             "tem o Id \"%2\".")
                  .arg(NFe->signature.URI, NFe->infNFe.ID));
    ConferirChave(ide);

    if (envelope) {
        LerProtNFe(infProt);
        // ConferirAutorizacao works on the protocol fields that LerProtNFe has just stored, so
        // they are already in the object when it refuses them. The handler empties them and
        // rethrows the same exception.
        try {
            ConferirAutorizacao(infProt, assinatura);
        } catch (...) {
            // Never left in the document as if it were its authorization.
            LimparProtocolo(NFe->procNFe);
            throw;
        }
    }
    return true;
}

// Works in two passes: the direct children of NFe are matched against the fixed order, then the
// contents of infNFe and infNFeSupl are searched at every depth for a misplaced signature. The
// first offence found is thrown.
void TNFeXmlReader::ConferirQuadroNFe(const xml::Element &nfe)
{
    // NFe holds infNFe, then infNFeSupl, then the signature, in this order
    // and nothing else: the enveloped signature would verify also from
    // inside infNFe, where no reader of the layout looks for it.
    const auto nomeDe = [](const xml::Element &e) {
        // An element of a third namespace, or one of the signature namespace under another name,
        // gets a null string. That string is not in the list, so its position is -1 and the loop
        // below reports it as not foreseen.
        if (e.namespaceUri() == NamespaceAssinatura())
            return e.localName() == QLatin1String("Signature") ? QStringLiteral("Signature") : QString();
        return e.namespaceUri() == NamespaceNFe() ? e.localName() : QString();
    };
    static const QStringList ordem{QStringLiteral("infNFe"), QStringLiteral("infNFeSupl"), QStringLiteral("Signature")};
    qsizetype anterior = -1;
    for (const xml::Element &e : nfe.children()) {
        const qsizetype posicao = ordem.indexOf(nomeDe(e));
        if (posicao < 0)
            falha(QStringLiteral("Arquivo xml incorreto: o elemento %1 não é previsto pelo leiaute em NFe, que contém "
                                 "infNFe, infNFeSupl e a assinatura (Signature).")
                      .arg(e.name()));
        // Positions have to grow strictly from the starting -1. infNFe then Signature gives 0, 2
        // and passes; Signature then infNFeSupl gives 2, 1 and fails; a repeated infNFe gives 0, 0
        // and fails too, which is why the test is not a plain less-than.
        if (posicao <= anterior)
            falha(QStringLiteral("Arquivo xml incorreto: o elemento %1 está fora do lugar em NFe; o leiaute põe infNFe, "
                                 "infNFeSupl e a assinatura (Signature), nessa ordem.")
                      .arg(e.name()));
        anterior = posicao;
    }
    // A signature anywhere inside the document's groups is none of the layout's.
    for (const char *grupo : {"infNFe", "infNFeSupl"}) {
        const xml::Element g = unico(nfe, grupo);
        // An explicit stack replaces recursion, so deep nesting does not use up the call stack. An
        // absent infNFeSupl leaves it empty and the loop does not run.
        QList<xml::Element> pilha;
        if (!g.isNull())
            pilha << g;
        while (!pilha.isEmpty()) {
            const xml::Element e = pilha.takeLast();
            for (const xml::Element &f : e.children()) {
                if (f.namespaceUri() == NamespaceAssinatura() && f.localName() == QLatin1String("Signature")) {
                    QString onde = e.localName();
                    // Builds the path for the message by climbing from the holder up to and
                    // including the group, stopping at the group's parent. A signature placed in
                    // prod inside det is reported as "infNFe/det/prod".
                    for (xml::Element p = e.parent(); p && !(p == g.parent()); p = p.parent())
                        onde = p.localName() + QLatin1Char('/') + onde;
                    falha(QStringLiteral("Arquivo xml incorreto: a assinatura (Signature) está dentro de %1; o leiaute a "
                                         "põe em NFe, depois de infNFe.")
                              .arg(onde));
                }
                pilha << f;
            }
        }
    }
}

// Must run after LerIde, LerEmit and LerAvulsa, because the key is compared with the fields they
// stored; the ide element itself serves only to see whether cDV was written.
void TNFeXmlReader::ConferirChave(const xml::Element &ide)
{
    // The key is made of the document's own data: a key that disagrees
    // would be written again as another key, and the document would lose
    // its signature and protocol on the way.
    const QString id = NFe->infNFe.ID;
    // The 44 characters are 6 digits, 12 digits or capital letters, and 26 digits; letters are
    // thus accepted only in the first 12 places of the issuer's number. The Id is matched
    // untrimmed and the anchors cover the whole string, so a surrounding blank or a line break at
    // the end is refused.
    static const QRegularExpression forma(QStringLiteral("\\ANFe([0-9]{6}[0-9A-Z]{12}[0-9]{26})\\z"));
    const QRegularExpressionMatch m = forma.match(id);
    if (!m.hasMatch())
        throw EConvertError(QStringLiteral("Valor inválido no campo infNFe/@Id: \"%1\" não é \"NFe\" seguido da chave "
                                           "de acesso de 44 caracteres")
                                .arg(id.left(60)));
    const QString chave = m.captured(1);
    int digito = 0;
    // The digit is calculated over the first 43 characters and compared with the 44th, which the
    // pattern has already proved to be a digit.
    CalcularDigitoChave(chave.left(43), digito);
    if (chave.at(43).digitValue() != digito)
        throw EVUZoException(QStringLiteral("A chave de acesso do Id (%1) está errada: o dígito verificador é %2 e o "
                                            "calculado é %3.")
                                 .arg(chave, chave.right(1))
                                 .arg(digito));

    const TIde &d = NFe->Ide;
    // Pads with zeros on the left without cutting: series 1 becomes "001", while 1234 stays "1234"
    // and so cannot equal a slice of three characters.
    const auto numero = [](int n, int largura) { return QString::number(n).rightJustified(largura, QLatin1Char('0')); };
    // When the avulsa group carries a CNPJ, that number and not the one in emit is expected in the
    // key.
    const bool avulsa = !NFe->Avulsa.CNPJ.isEmpty();
    QString emitente;
    // Keeps only digits and capital letters, so "12.345.678/0001-95" compares as "12345678000195".
    for (const QChar c : avulsa ? NFe->Avulsa.CNPJ : NFe->Emit.CNPJCPF)
        if (c.isDigit() || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            emitente += c;
    // A missing date is stored as zero and becomes an invalid QDate here, which the table turns
    // into "0000", a year and month whose month no real key has.
    const QDate emissao = d.dEmi == 0 ? QDate() : ToQDate(d.dEmi);
    struct Parte {
        QString campo;
        QString daChave;
        QString doDocumento;
    };
    // The slices follow one another without gaps: 2+4+14+2+3+9+1+8 = 43, and the check digit is
    // the 44th. Offsets and widths have to change together. An 11-digit CPF is padded to the 14
    // places with three leading zeros.
    const Parte partes[] = {
        {QStringLiteral("ide/cUF"), chave.mid(0, 2), numero(d.cUF, 2)},
        {DesdeVersao(3.00) ? QStringLiteral("ano e mês de ide/dhEmi") : QStringLiteral("ano e mês de ide/dEmi"),
         chave.mid(2, 4), emissao.isValid() ? emissao.toString(QStringLiteral("yyMM")) : QStringLiteral("0000")},
        {avulsa ? QStringLiteral("avulsa/CNPJ") : emitente.size() == 11 ? QStringLiteral("emit/CPF")
                                                                        : QStringLiteral("emit/CNPJ"),
         chave.mid(6, 14), emitente.rightJustified(14, QLatin1Char('0'))},
        {QStringLiteral("ide/mod"), chave.mid(20, 2), numero(d.modelo, 2)},
        {QStringLiteral("ide/serie"), chave.mid(22, 3), numero(d.serie, 3)},
        {QStringLiteral("ide/nNF"), chave.mid(25, 9), numero(d.nNF, 9)},
        {QStringLiteral("ide/tpEmis"), chave.mid(34, 1), TpEmisToStr(d.tpEmis)},
        // A cNF read as zero is kept as -2 (the code 0).
        {QStringLiteral("ide/cNF"), chave.mid(35, 8), numero(d.cNF < 0 ? 0 : d.cNF, 8)},
    };
    // Stops at the first part that differs, so the order of the table decides which field the
    // message names when several disagree.
    for (const Parte &p : partes)
        if (p.daChave != p.doDocumento)
            throw EVUZoException(QStringLiteral("A chave de acesso do Id (%1) não confere com a NF-e: na chave, %2 é %3 "
                                                "e, no documento, %4.")
                                     .arg(chave, p.campo, p.daChave, p.doDocumento));
    // The check digit is compared only when the document wrote one; otherwise the value held for
    // an absent element would be taken for a disagreement.
    if (!filho(ide, "cDV").isNull() && d.cDV != digito)
        throw EVUZoException(QStringLiteral("A chave de acesso do Id (%1) não confere com a NF-e: o dígito verificador "
                                            "da chave é %2 e ide/cDV é %3.")
                                 .arg(chave)
                                 .arg(digito)
                                 .arg(d.cDV));
}

// Needs the protocol, the signature and ide already stored, and the Id already proved by
// ConferirChave. It changes nothing itself; clearing the protocol after a refusal is left to
// LerXml.
void TNFeXmlReader::ConferirAutorizacao(const xml::Element &infProt, const xml::Element &assinatura)
{
    // Authorized is what the authority authorized: this key, this
    // environment, and the content it received, whose digest it returned.
    const TProcNFe &p = NFe->procNFe;
    // Drops the "NFe" prefix; ConferirChave has already ensured that the 44 characters of the key
    // follow it.
    const QString chave = NFe->infNFe.ID.mid(3);
    // The lambda always throws, so each test below can assume that the ones before it held.
    const auto recusa = [&chave](const QString &motivo) {
        throw EVUZoException(
            QStringLiteral("A NF-e autorizada (nfeProc) de chave %1 não confere com a sua autorização: %2").arg(chave, motivo));
    };
    const auto ambiente = [](TVUZoTipoAmbiente a) {
        return (a == TVUZoTipoAmbiente::taProducao ? QStringLiteral("produção") : QStringLiteral("homologação"))
            + QStringLiteral(" (tpAmb ") + TpAmbToStr(a) + QLatin1Char(')');
    };
    if (p.chNFe.isEmpty())
        recusa(QStringLiteral("o protocolo não informa a chave que autoriza (chNFe)."));
    if (p.chNFe != chave)
        recusa(QStringLiteral("o protocolo é da chave %1 (chNFe).").arg(p.chNFe));
    // Looks for the element and not at the stored field, because an enum always holds some value
    // and could not show that the protocol left it out.
    if (filho(infProt, "tpAmb").isNull())
        recusa(QStringLiteral("o protocolo não informa o ambiente (tpAmb)."));
    if (p.tpAmb != NFe->Ide.tpAmb)
        recusa(QStringLiteral("o protocolo é do ambiente de %1 e a NF-e, do ambiente de %2.")
                   .arg(ambiente(p.tpAmb), ambiente(NFe->Ide.tpAmb)));
    // The authority may sign its protocol: where it did, the signature
    // holds for the protocol as it stands.
    const xml::Element protNFe = infProt.parent();
    if (!unico(protNFe, "Signature", NamespaceAssinatura()).isNull()) {
        QString erro;
        if (!xml::verifyElement(protNFe, &erro, QStringLiteral("Id"), QStringLiteral("infProt")))
            recusa(QStringLiteral("a assinatura da SEFAZ no protocolo (protNFe) não confere com o protocolo como ele "
                                  "está: %1.")
                       .arg(erro));
    }
    if (assinatura.isNull())
        recusa(QStringLiteral("a NF-e não está assinada (falta o elemento Signature)."));
    QString erro;
    // This proves that infNFe still matches the DigestValue in its signature. Only after that does
    // the comparison of digVal below tie the protocol to the content that was read, so the two
    // steps keep this order.
    if (!xml::verifyXml(TextoSemProtocolo(), &erro, QStringLiteral("Id"), QStringLiteral("infNFe")))
        recusa(QStringLiteral("a assinatura não confere com a NF-e como ela está: %1.").arg(erro));
    if (p.digVal.isEmpty())
        recusa(QStringLiteral("o protocolo não traz o resumo do conteúdo que autoriza (digVal)."));
    // Compares the two base64 texts as they were stored, without decoding them, so they have to be
    // equal character for character.
    if (p.digVal != NFe->signature.DigestValue)
        recusa(QStringLiteral("o protocolo foi dado a outro conteúdo: o digVal do protocolo é %1 e o DigestValue da "
                              "assinatura da NF-e é %2.")
                   .arg(p.digVal, NFe->signature.DigestValue));
}

QString TNFeXmlReader::TextoSemProtocolo() const
{
    // The envelope as it stands without its protocol, whose own signature
    // (an authority may sign it) is not the document's.
    xml::Document copia = xml::Document::parse(Arquivo);
    xmlNodePtr raiz = xmlDocGetRootElement(copia.handle());
    for (xmlNodePtr c = raiz ? raiz->children : nullptr; c;) {
        // The next sibling is taken before the node may be freed; reading c->next afterwards would
        // touch released memory.
        xmlNodePtr proximo = c->next;
        // Looks only at direct children of the root, by name without prefix, so a bare NFe or
        // anything nested deeper comes through unchanged.
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST "protNFe")) {
            // xmlFreeNode does not detach the node from its siblings, so it has to be unlinked
            // first or the tree would keep pointers to freed memory.
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        }
        c = proximo;
    }
    return copia.toXml(xml::SaveNoEmptyTags);
}

// Stores the protocol and checks the form of its values; whether it belongs to this document is
// decided by ConferirAutorizacao.
void TNFeXmlReader::LerProtNFe(const xml::Element &inf)
{
    TProcNFe &p = NFe->procNFe;
    p.Id = ObterConteudoAtributo(inf, QStringLiteral("Id"));
    p.tpAmb = codigo(inf, "tpAmb", StrToTpAmb);
    p.verAplic = texto(inf, "verAplic");
    p.chNFe = texto(inf, "chNFe");
    p.dhRecbto = conteudo(inf, "dhRecbto", T::tcDatHor).toQDateTimeComFuso();
    p.nProt = texto(inf, "nProt");
    p.digVal = texto(inf, "digVal");
    // An empty digest gets through here on purpose of the test's first half and is refused with
    // its own message in ConferirAutorizacao; text that is not complete base64 stops at once.
    if (!p.digVal.isEmpty() && !Base64Inteiro(p.digVal))
        throw EConvertError(QStringLiteral("Valor inválido no campo infProt/digVal: \"%1\" não é um valor em base64")
                                .arg(p.digVal.left(60)));
    p.cStat = codigoSituacao(inf);
    p.xMotivo = texto(inf, "xMotivo");
    p.cMsg = inteiro(inf, "cMsg");
    p.xMsg = texto(inf, "xMsg");
    // The protocol as the layout has it since 3.10 (dhRecbto with its offset).
    if (DesdeVersao(3.10))
        ConferirLeiauteMensagem(inf.parent());
}

// Fields outside the document's layout version are not looked up at all and keep the value the
// object already had.
void TNFeXmlReader::LerIde(const xml::Element &ide)
{
    if (ide.isNull())
        return;
    TIde &d = NFe->Ide;
    const bool v3 = DesdeVersao(3.00);
    const bool v4 = DesdeVersao(4.00);

    d.cUF = inteiro(ide, "cUF");
    // The code is accepted only if it maps to a state. The message quotes the element's text,
    // since the converted number may no longer show what was written.
    if (UFdoCodigoIBGE(d.cUF).isEmpty())
        throw EVUZoException(QStringLiteral("Valor inválido no campo ide/cUF: \"%1\" não é o código de um estado")
                                 .arg(texto(ide, "cUF")));
    d.cNF = inteiro(ide, "cNF");
    // -2 makes the access-key builder keep the code 0 instead of drawing one.
    if (d.cNF == 0)
        d.cNF = -2;
    d.natOp = texto(ide, "natOp");
    d.indPag = StrToIndicadorPagamento(texto(ide, "indPag"));
    d.modelo = inteiro(ide, "mod");
    if (d.modelo != 55 && d.modelo != 65)
        throw EVUZoException(
            QStringLiteral("Valor inválido no campo ide/mod: \"%1\" não é o modelo da NF-e (55) nem o da NFC-e (65)")
                .arg(texto(ide, "mod")));
    d.serie = inteiro(ide, "serie");
    d.nNF = inteiro(ide, "nNF");
    // The times keep the offset they were written with.
    auto dataHora = [&ide](const char *nome, TDateTime &campo, TFusoLido &fuso) {
        const TVUZoConteudo lido = conteudo(ide, nome, T::tcDatHor);
        campo = lido.toDateTime();
        fuso.Guardar(campo, lido.fuso());
    };
    // From 3.00 on, date and time come in one element with an offset. Earlier layouts give plain
    // dates, with the departure time apart in hSaiEnt, and leave these two offset fields
    // untouched.
    if (v3) {
        dataHora("dhEmi", d.dEmi, d.FusodhEmi);
        dataHora("dhSaiEnt", d.dSaiEnt, d.FusodhSaiEnt);
    } else {
        d.dEmi = data(ide, "dEmi");
        d.dSaiEnt = data(ide, "dSaiEnt");
        d.hSaiEnt = data(ide, "hSaiEnt", T::tcHor);
    }
    d.dPrevEntrega = data(ide, "dPrevEntrega");
    d.tpNF = codigo(ide, "tpNF", StrToTpNF);
    if (v3)
        d.idDest = codigo(ide, "idDest", StrToDestinoOperacao);
    d.cMunFG = inteiro(ide, "cMunFG");
    d.cMunFGIBS = inteiro(ide, "cMunFGIBS");
    d.tpImp = codigo(ide, "tpImp", StrToTpImp);
    d.tpEmis = codigo(ide, "tpEmis", StrToTpEmis);
    d.cDV = inteiro(ide, "cDV");
    d.tpAmb = codigo(ide, "tpAmb", StrToTpAmb);
    d.finNFe = codigo(ide, "finNFe", StrToFinNFe);
    if (v4) {
        d.tpNFDebito = StrTotpNFDebito(texto(ide, "tpNFDebito"));
        d.tpNFCredito = StrTotpNFCredito(texto(ide, "tpNFCredito"));
    }
    if (v3) {
        d.indFinal = codigo(ide, "indFinal", StrToConsumidorFinal);
        d.indPres = codigo(ide, "indPres", StrToPresencaComprador);
    }
    if (v4)
        d.indIntermed = codigo(ide, "indIntermed", StrToindIntermed);
    d.procEmi = codigo(ide, "procEmi", StrToProcEmi);
    d.verProc = texto(ide, "verProc");
    dataHora("dhCont", d.dhCont, d.FusodhCont);
    d.xJust = texto(ide, "xJust");

    for (const xml::Element &e : filhos(ide, "NFref"))
        LerNFref(e);

    const xml::Element compraGov = filho(ide, "gCompraGov");
    if (!compraGov.isNull()) {
        d.gCompraGov.tpEnteGov = StrTotpEnteGov(texto(compraGov, "tpEnteGov"));
        d.gCompraGov.pRedutor = decimal(compraGov, "pRedutor", T::tcDe4);
        d.gCompraGov.tpOperGov = StrTotpOperGov(texto(compraGov, "tpOperGov"));
    }

    // There is no null test here, unlike gCompraGov above: the loop counts on filhos giving an
    // empty list when the group is absent.
    const xml::Element pagAntecipado = filho(ide, "gPagAntecipado");
    for (const xml::Element &e : filhos(pagAntecipado, "refNFe"))
        d.gPagAntecipado.New().refNFe = e.text();
}

// Adds one item for each NFref element, and the item exists before its content is read. The kinds
// of reference that the element does not hold keep their initial values.
void TNFeXmlReader::LerNFref(const xml::Element &nfRef)
{
    TNFrefCollectionItem &r = NFe->Ide.NFref.New();
    r.refNFe = esp(nfRef, "refNFe");
    r.refNFeSig = esp(nfRef, "refNFeSig");

    const xml::Element refNF = filho(nfRef, "refNF");
    if (!refNF.isNull()) {
        r.RefNF.cUF = inteiro(refNF, "cUF");
        r.RefNF.AAMM = esp(refNF, "AAMM");
        r.RefNF.CNPJ = esp(refNF, "CNPJ");
        r.RefNF.modelo = inteiro(refNF, "mod");
        r.RefNF.serie = inteiro(refNF, "serie");
        r.RefNF.nNF = inteiro(refNF, "nNF");
    }

    const xml::Element refNFP = filho(nfRef, "refNFP");
    if (!refNFP.isNull()) {
        r.RefNFP.cUF = inteiro(refNFP, "cUF");
        r.RefNFP.AAMM = esp(refNFP, "AAMM");
        r.RefNFP.CNPJCPF = ObterCNPJCPF(refNFP);
        r.RefNFP.IE = esp(refNFP, "IE");
        r.RefNFP.modelo = inteiroTexto(refNFP, "mod");
        r.RefNFP.serie = inteiro(refNFP, "serie");
        r.RefNFP.nNF = inteiro(refNFP, "nNF");
    }

    r.refCTe = esp(nfRef, "refCTe");

    const xml::Element refECF = filho(nfRef, "refECF");
    if (!refECF.isNull()) {
        r.RefECF.modelo = codigo(refECF, "mod", StrToECFModRef);
        r.RefECF.nECF = texto(refECF, "nECF");
        r.RefECF.nCOO = texto(refECF, "nCOO");
    }
}

// The number stored here is the one ConferirChave expects in the key, unless the avulsa group
// supplies its own.
void TNFeXmlReader::LerEmit(const xml::Element &emitente)
{
    if (emitente.isNull())
        return;
    TEmit &e = NFe->Emit;
    e.CNPJCPF = ObterCNPJCPF(emitente);
    e.xNome = texto(emitente, "xNome");
    e.xFant = texto(emitente, "xFant");
    e.IE = texto(emitente, "IE");
    e.IEST = texto(emitente, "IEST");
    e.IM = texto(emitente, "IM");
    e.CNAE = texto(emitente, "CNAE");
    e.CRT = codigo(emitente, "CRT", StrToCRT);
    lerEndereco(filho(emitente, "enderEmit"), e.EnderEmit);
}

// A non-empty CNPJ read here changes which issuer ConferirChave compares with the key, so this
// must have run before that check.
void TNFeXmlReader::LerAvulsa(const xml::Element &avulsa)
{
    if (avulsa.isNull())
        return;
    TAvulsa &a = NFe->Avulsa;
    a.CNPJ = texto(avulsa, "CNPJ");
    a.xOrgao = texto(avulsa, "xOrgao");
    a.matr = texto(avulsa, "matr");
    a.xAgente = texto(avulsa, "xAgente");
    a.fone = texto(avulsa, "fone");
    a.UF = texto(avulsa, "UF");
    a.nDAR = texto(avulsa, "nDAR");
    a.dEmi = data(avulsa, "dEmi");
    a.vDAR = moeda(avulsa, "vDAR");
    a.repEmi = texto(avulsa, "repEmi");
    a.dPag = data(avulsa, "dPag");
}

void TNFeXmlReader::LerDest(const xml::Element &dest)
{
    TDest &d = NFe->Dest;
    if (dest.isNull()) {
        // A sale without an identified buyer.
        d.indIEDest = TindIEDest::inNaoContribuinte;
        return;
    }
    // Before 3.00, idEstrangeiro, indIEDest and IM are skipped, so those fields keep their
    // previous values, unlike the absent group above, which sets indIEDest explicitly.
    const bool v3 = DesdeVersao(3.00);
    d.CNPJCPF = ObterCNPJCPF(dest);
    if (v3)
        d.idEstrangeiro = texto(dest, "idEstrangeiro");
    d.xNome = texto(dest, "xNome");
    if (v3)
        d.indIEDest = codigo(dest, "indIEDest", StrToindIEDest);
    d.IE = texto(dest, "IE");
    d.ISUF = texto(dest, "ISUF");
    if (v3)
        d.IM = texto(dest, "IM");
    d.Email = texto(dest, "email");
    lerEndereco(filho(dest, "enderDest"), d.EnderDest);
}

void TNFeXmlReader::LerRetirada(const xml::Element &retirada)
{
    lerLocal(retirada, NFe->Retirada);
}

void TNFeXmlReader::LerEntrega(const xml::Element &entrega)
{
    lerLocal(entrega, NFe->Entrega);
}

// Called once for each autXML element, so each call appends one entry and no null test is needed.
void TNFeXmlReader::LerAutXML(const xml::Element &autXML)
{
    NFe->autXML.New().CNPJCPF = ObterCNPJCPF(autXML);
}

void TNFeXmlReader::LerAgropecuario(const xml::Element &agropecuario)
{
    if (agropecuario.isNull())
        return;
    Tagropecuario &a = NFe->agropecuario;
    // The defensivo element may repeat and each one adds an item, while guiaTransito is read as a
    // single group.
    for (const xml::Element &e : filhos(agropecuario, "defensivo")) {
        TdefensivoCollectionItem &item = a.defensivo.New();
        item.nReceituario = ObterConteudo(filho(e, "nReceituario"), T::tcStr).toString();
        item.CPFRespTec = ObterConteudo(filho(e, "CPFRespTec"), T::tcStr).toString();
    }
    const xml::Element guia = filho(agropecuario, "guiaTransito");
    if (!guia.isNull()) {
        // Lets each field name its own content type: nGuia is read as an integer although it is
        // kept as text, the others as strings.
        auto campo = [&guia](const char *nome, T tipo) {
            return ObterConteudo(filho(guia, nome), tipo);
        };
        a.guiaTransito.UFGuia = campo("UFGuia", T::tcStr).toString();
        a.guiaTransito.tpGuia = StrTotpGuia(campo("tpGuia", T::tcStr).toString());
        a.guiaTransito.serieGuia = campo("serieGuia", T::tcStr).toString();
        a.guiaTransito.nGuia = campo("nGuia", T::tcInt).toString();
    }
}

void TNFeXmlReader::LerInfNFeSupl(const xml::Element &infNFeSupl)
{
    if (infNFeSupl.isNull())
        return;
    // A CDATA section already reads as its text; these markers only remain
    // when a writer escaped them into the text itself.
    QString qrCode = texto(infNFeSupl, "qrCode");
    const qsizetype inicio = qrCode.indexOf(QLatin1String("<![CDATA["));
    if (inicio >= 0)
        qrCode.remove(inicio, 9);
    // Searched after the opening marker is gone, so the position refers to the shortened text:
    // "<![CDATA[abc]]>" first becomes "abc]]>", the end is found at 3, and "abc" remains. Each
    // marker is removed on its own, and only at its first occurrence; 9 and 3 are their lengths.
    const qsizetype fim = qrCode.indexOf(QLatin1String("]]>"));
    if (fim >= 0)
        qrCode.remove(fim, 3);
    NFe->infNFeSupl.qrCode = qrCode;
    NFe->infNFeSupl.urlChave = texto(infNFeSupl, "urlChave");
}
