/*
 * Builds the XML requests for document distribution, the register query and the NFC-e code
 * administration, and turns the answers into typed fields. The request classes assemble text from
 * their public members, which must be set before GerarXML. An answer is read from XmlRetorno,
 * filled directly or by CarregarArquivo; the reading code throws, and LerSeguro or LerRaiz turns
 * that into the boolean result and MsgErro. In a distribution, LerXml reads the envelope and hands
 * the docZip elements to LerLote, which measures them all, then unpacks each one, has LerDocumento
 * fill its item and derives its file name from the filled fields.
 */
#include "fiscal/services/NFeMensagensDistribuicao.h"

#include "fiscal/document/DFeConversao.h"
#include "fiscal/document/NFeProc.h"
#include "fiscal/document/XmlGerador.h"
#include "fiscal/services/NFeMensagensLeitura.h"
#include "fiscal/services/VUZoDFe.h"
#include "platform/net/Gzip.h"

#include <QDateTime>
#include <QFile>

#include <mutex>

using namespace nfe_leitura;

namespace {

// Only the value is escaped; the tag goes in as given, so it must already be a valid element name.
// With tag "UF" and value "SP" the result is <UF>SP</UF>.
QString elemento(const QString &tag, const QString &valor)
{
    return QLatin1Char('<') + tag + QLatin1Char('>') + EscaparTextoXml(valor) + QStringLiteral("</") + tag
        + QLatin1Char('>');
}

const QString kDeclaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

using limites_resposta::Distribuicao;
using limites_resposta::Documento;
// The bound on one unpacked document. LerLote gives it to the size measurement, so the measuring
// itself stops at this size.
constexpr qsizetype kMaiorDocumento = Documento.bytes;
constexpr qsizetype kMaiorResposta = limites_resposta::DocumentosBytes;

// Whole megabytes for messages, rounded down by the integer division: 1.5 MB shows as "1".
QString emMB(qsizetype bytes) { return QString::number(bytes / (1024 * 1024)); }

// The bytes of a docZip's base64: base64Binary allows white space among its
// characters (lines of 76 with their breaks, blanks); only that is skipped,
// anything else is no base64, nor are characters short of a whole group of
// four (a stray one at the end would otherwise be dropped unsaid).
QByteArray decodificaBase64(const QString &texto)
{
    // The cleaned text is never longer than the received one, so a single reservation is enough.
    // "QUJD", a line break and "REVG" become the eight characters "QUJDREVG", which decode to
    // "ABCDEF".
    QByteArray limpo;
    limpo.reserve(texto.size());
    for (const QChar c : texto) {
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
            continue;
        // A character past Latin-1 is no base64 either; kept as one that fails.
        limpo += c.unicode() < 0x80 ? char(c.unicode()) : '*';
    }
    // The abort option makes the decoder fail at the first character outside the alphabet instead
    // of skipping it, and the '*' put in above relies on that. An empty result is refused too, as
    // no gzip stream has zero bytes.
    const auto b64 = QByteArray::fromBase64Encoding(limpo, QByteArray::AbortOnBase64DecodingErrors);
    if (limpo.size() % 4 != 0 || !b64 || b64.decoded.isEmpty())
        throw ErroLeitura(QStringLiteral("Base64 inválido"));
    return b64.decoded;
}

QString comDeclaracao(const QString &xml)
{
    // The test ignores leading blanks but the text is returned untouched, so a caller that needs
    // the declaration at the very start must trim first, as LerDocumento does.
    return xml.trimmed().startsWith(QLatin1String("<?xml")) ? xml : kDeclaracao + xml;
}

// Gives the fixed 15-digit form of an NSU: " 123 " becomes "000000000000123". Empty text is
// refused here, so a caller for whom empty means "from the start" must handle that case before
// calling. The campo name only serves the error message.
QString nsu15(const QString &valor, const char *campo)
{
    const QString t = valor.trimmed();
    // Fifteen digits stay far below the limit of a 64-bit integer, so the conversion below cannot
    // overflow.
    bool ok = !t.isEmpty() && t.size() <= 15;
    for (QChar c : t)
        ok = ok && c.isDigit();
    if (!ok)
        throw EVUZoDFeException(QStringLiteral("%1 inválido: \"%2\"").arg(QLatin1String(campo), valor));
    return QStringLiteral("%1").arg(t.toLongLong(), 15, 10, QLatin1Char('0'));
}

// Restores leading zeros lost on the way: a 13-character CNPJ gains one zero. Empty stays empty,
// so that a missing number does not turn into a row of zeros that looks like a value.
QString cnpjPadronizado(const QString &s) { return !s.isEmpty() && s.size() < 14 ? s.rightJustified(14, u'0') : s; }
QString cpfPadronizado(const QString &s) { return !s.isEmpty() && s.size() <= 10 ? s.rightJustified(11, u'0') : s; }

TVUZoTipoEvento tipoEvento(const xml::Element &pai, const QString &tipoDFe)
{
    // The flag is required by the converter but not examined: an unknown event type does not fail
    // the document, and the caller keeps whatever type the converter returned.
    bool ok = false;
    return StrToTpEventoDFe(ok, Texto(pai, QStringLiteral("tpEvento")), tipoDFe);
}

// The issuer is identified by one of the two elements; CNPJ wins, and CPF is read only when CNPJ
// is absent or empty. If both are missing the result is empty, not an error.
QString cnpjOuCpf(const xml::Element &pai)
{
    const QString cnpj = Texto(pai, QStringLiteral("CNPJ"));
    return cnpj.isEmpty() ? Texto(pai, QStringLiteral("CPF")) : cnpj;
}

// Zero is this code's mark for "no date". It becomes a null QDateTime, since converted as it
// stands it would pass for a real day in 1899.
QDateTime comoData(TDateTime d) { return d == 0 ? QDateTime() : ToQDateTime(d); }

// A document key names the file the document is saved in: 44 positions,
// digits but for the issuer's CNPJ, whose first twelve may be letters
// (alphanumeric CNPJ). Anything else (a path, blanks) refuses the answer.
QString chaveConferida(const QString &chave, const QString &tag)
{
    // Counting from 0, positions 0 to 5 hold the state code and the year and month, and 6 to 17
    // the first twelve characters of the CNPJ, the only place where a capital letter passes.
    // Comparing with '0' to '9' rather than using isDigit keeps out the digits of other scripts.
    bool ok = chave.size() == 44;
    for (int i = 0; ok && i < chave.size(); ++i) {
        const QChar c = chave.at(i);
        const bool digito = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool letra = c >= QLatin1Char('A') && c <= QLatin1Char('Z');
        ok = digito || (letra && i >= 6 && i < 18);
    }
    if (!ok)
        throw ErroLeitura(QStringLiteral("Chave de acesso inválida em %1: \"%2\"").arg(tag, chave.left(60)));
    return chave;
}

// The namespace of a kind of document's layout (the answer and the
// documents it carries); empty for a kind this program does not know.
QString namespaceDoTipo(const QString &tipoDFe)
{
    if (tipoDFe == QLatin1String("NFe"))
        return QString::fromLatin1(kNamespaceNFe);
    if (tipoDFe == QLatin1String("CTe"))
        return QStringLiteral("http://www.portalfiscal.inf.br/cte");
    if (tipoDFe == QLatin1String("MDFe"))
        return QStringLiteral("http://www.portalfiscal.inf.br/mdfe");
    return {};
}

// A kind without a known namespace skips the check instead of failing, so its documents are read
// by local names alone.
void conferirNamespacesDoTipo(const xml::Element &raiz, const QString &tipoDFe)
{
    if (const QString ns = namespaceDoTipo(tipoDFe); !ns.isEmpty())
        ConferirNamespaces(raiz, ns);
}

} // namespace

// ---- distDFeInt ----

TDistDFeInt::TDistDFeInt(const QString &AVersao, const QString &ANameSpace, const QString &AtagGrupoMsg,
                         const QString &AtagconsChDFe, const QString &AtagchDFe, bool AGerarcUFAutor)
    : m_versao(AVersao), m_nameSpace(ANameSpace), m_tagGrupoMsg(AtagGrupoMsg), m_tagconsChDFe(AtagconsChDFe),
      m_tagchDFe(AtagchDFe), m_gerarcUFAutor(AGerarcUFAutor)
{
}

QString TDistDFeInt::GerarXML() const
{
    // The namespace member is placed between the tag name and the versao attribute as it stands,
    // so it must hold the complete attribute, xmlns="..." included, and not just the address.
    QString x = QStringLiteral("<distDFeInt ") + m_nameSpace + QStringLiteral(" versao=\"") + m_versao + QStringLiteral("\">")
        + elemento(QStringLiteral("tpAmb"), TpAmbToStr(tpAmb));
    // The author's state is written only when the caller's layout asks for it and a code was set;
    // the default of 0 leaves the element out.
    if (m_gerarcUFAutor && cUFAutor > 0)
        x += elemento(QStringLiteral("cUFAutor"), QString::number(cUFAutor));

    // Reduces the taxpayer number to letters and digits, so "12.345.678/0001-95" becomes
    // "12345678000195". Letters are kept because a CNPJ may contain them.
    QString doc;
    for (QChar c : CNPJCPF.trimmed())
        if (c.isLetterOrNumber())
            doc += c;
    // The length alone decides the element. Up to 11 characters are a CPF padded to 11; 12 or more
    // are a CNPJ, padded to 14 or cut to its last 14. A CNPJ that lost three or more leading zeros
    // would therefore be sent as a CPF, so callers should pass it in full. With no number at all
    // an empty CPF element holds the place.
    if (doc.isEmpty())
        x += QStringLiteral("<CPF></CPF>");
    else if (doc.size() <= 11)
        x += elemento(QStringLiteral("CPF"), doc.rightJustified(11, u'0'));
    else
        x += elemento(QStringLiteral("CNPJ"), doc.size() > 14 ? doc.right(14) : doc.rightJustified(14, u'0'));

    // Exactly one query goes into the message, by priority: a single NSU, then a document key,
    // then everything after ultNSU. A caller that reuses the object must clear NSU and Chave to
    // get back to the sequential query. An empty ultNSU asks from zero.
    if (!NSU.isEmpty())
        x += QStringLiteral("<consNSU><NSU>") + nsu15(NSU, "NSU") + QStringLiteral("</NSU></consNSU>");
    else if (!Chave.isEmpty())
        x += QLatin1Char('<') + m_tagconsChDFe + QLatin1Char('>') + elemento(m_tagchDFe, Chave) + QStringLiteral("</")
            + m_tagconsChDFe + QLatin1Char('>');
    else
        x += QStringLiteral("<distNSU><ultNSU>") + (ultNSU.trimmed().isEmpty() ? QStringLiteral("000000000000000") : nsu15(ultNSU, "ultNSU"))
            + QStringLiteral("</ultNSU></distNSU>");
    x += QStringLiteral("</distDFeInt>");
    // The group element goes around the finished message, distDFeInt and its namespace included;
    // an empty tag leaves the message bare.
    if (!m_tagGrupoMsg.isEmpty())
        x = QLatin1Char('<') + m_tagGrupoMsg + QLatin1Char('>') + x + QStringLiteral("</") + m_tagGrupoMsg + QLatin1Char('>');
    return x;
}

QString TDistDFeInt::ObterNomeArquivo() const { return AgoraArquivo() + QStringLiteral("-con-dist-dfe.xml"); }

// ---- retDistDFeInt ----

TRetDistDFeInt::TRetDistDFeInt(TVUZoDFe *AOwner, const QString &AtpDFe) : m_owner(AOwner), m_tpDFe(AtpDFe)
{
    // The event types of distributed NF-e documents are read with the
    // NF-e converter.
    static std::once_flag registro;
    // The registration is shared by the whole process, so it runs once however many readers are
    // built, even from several threads at the same moment.
    std::call_once(registro, [] { RegistrarStrToTpEventoDFe(StrToTpEvento, QStringLiteral("NFe")); });
}

// Fills the part of the item that matches the document's root element, not the schema attribute of
// its docZip. With kind "NFe" the roots recognised include resNFe, resEvento, nfeProc and
// procEventoNFe. Throws for unreadable XML, a wrong namespace or a bad key; LerLote adds the
// document's number to the message.
void TRetDistDFeInt::LerDocumento(TdocZipCollectionItem &item, const QString &documento, xml::ParseTotals &totais)
{
    const QString T = m_tpDFe;
    const QString t = T.toLower();
    // The limits are copied for each document, but the totals pointer leads to one counter shared
    // by the whole answer. A document can thus fit its own bounds and still be refused because
    // those before it used up the common allowance.
    xml::ParseLimits limites = Documento.Parse();
    limites.totals = &totais;
    const xml::Document doc = xml::Document::parse(documento, limites);
    const xml::Element raiz = doc.root();
    conferirNamespacesDoTipo(raiz, T);
    const QString nome = raiz.localName();
    // Set before the root is examined, so a document of an unrecognised kind still keeps its text
    // while its typed fields stay at their defaults.
    item.XML = comDeclaracao(documento.trimmed());

    if (nome == QStringLiteral("res") + T) {
        TresDFe &r = item.resDFe;
        // This key later becomes part of the file name, so it is checked here, before
        // GerarNomeArquivo can use it.
        r.chDFe = chaveConferida(Texto(raiz, QStringLiteral("ch") + T), QStringLiteral("ch") + T);
        r.CNPJCPF = cnpjOuCpf(raiz);
        r.xNome = Texto(raiz, QStringLiteral("xNome"));
        r.IE = Texto(raiz, QStringLiteral("IE"));
        r.dhEmi = DataHora(raiz, QStringLiteral("dhEmi"));
        bool ok = false;
        r.tpNF = StrToTpNF(ok, Texto(raiz, QStringLiteral("tpNF")));
        r.vNF = Moeda(raiz, QStringLiteral("vNF"));
        r.digVal = Texto(raiz, QStringLiteral("digVal"));
        r.dhRecbto = DataHora(raiz, QStringLiteral("dhRecbto"));
        r.nProt = Texto(raiz, QStringLiteral("nProt"));
        r.cSitDFe = StrToSituacaoDFe(ok, Texto(raiz, QStringLiteral("cSitNFe")));
    } else if (nome == QLatin1String("resEvento")) {
        TresEvento &r = item.resEvento;
        r.chDFe = chaveConferida(Texto(raiz, QStringLiteral("ch") + T), QStringLiteral("ch") + T);
        r.CNPJCPF = cnpjOuCpf(raiz);
        r.cOrgao = Inteiro(raiz, QStringLiteral("cOrgao"));
        r.dhEvento = DataHora(raiz, QStringLiteral("dhEvento"));
        r.tpEvento = tipoEvento(raiz, T);
        r.nSeqEvento = Inteiro(raiz, QStringLiteral("nSeqEvento"));
        r.xEvento = Texto(raiz, QStringLiteral("xEvento"));
        r.dhRecbto = DataHora(raiz, QStringLiteral("dhRecbto"));
        r.nProt = Texto(raiz, QStringLiteral("nProt"));
    } else if (nome == t + QStringLiteral("Proc") || nome == t + QStringLiteral("OSProc") || nome == t + QStringLiteral("SimpProc")
               || nome == QLatin1String("GTVeProc")) {
        // In an authorised document the fiscal document sits beside its protocol under the root. A
        // CT-e may also arrive as CTeOS, looked for only when there is no CTe child.
        xml::Element dfe = Filho(raiz, T);
        if (!dfe && T == QLatin1String("CTe"))
            dfe = Filho(raiz, QStringLiteral("CTeOS"));
        // The CT-e layout writes this element as infCte, with a lower-case "te", so it cannot be
        // composed from the kind as infNFe and infMDFe are.
        const xml::Element inf = Filho(dfe, T == QLatin1String("CTe") ? QStringLiteral("infCte") : QStringLiteral("inf") + T);
        TresDFe &r = item.resDFe;
        // "NFe" + key: a longer Id is no key with a prefix.
        const QString id = Atributo(inf, QStringLiteral("Id"));
        // An Id of 47 characters, "NFe" and the key, gives a prefix of 3. A bare key gives an
        // empty prefix and is refused. For an Id shorter than 44 the count is negative and left()
        // returns the whole text, which then fails either the prefix test or the length test of
        // chaveConferida.
        const QString prefixo = id.left(id.size() - 44);
        bool prefixoOk = !prefixo.isEmpty() && prefixo.size() <= 4;
        for (const QChar c : prefixo)
            prefixoOk = prefixoOk && c.isLetter() && c.unicode() < 0x80;
        if (!prefixoOk)
            throw ErroLeitura(QStringLiteral("Chave de acesso inválida em Id: \"%1\"").arg(id.left(60)));
        r.chDFe = chaveConferida(id.right(44), QStringLiteral("Id"));
        const xml::Element ide = Filho(inf, QStringLiteral("ide"));
        r.dhEmi = DataHora(ide, QStringLiteral("dhEmi"));
        // Some layouts give the emission as the plain date dEmi instead of dhEmi. Without this
        // fallback the item would have no date, and its folder would be chosen without one.
        if (r.dhEmi == 0)
            r.dhEmi = Data(ide, QStringLiteral("dEmi"));
        bool ok = false;
        r.tpNF = StrToTpNF(ok, Texto(ide, QStringLiteral("tpNF")));
        const xml::Element emitente = Filho(inf, QStringLiteral("emit"));
        r.CNPJCPF = cnpjOuCpf(emitente);
        r.xNome = Texto(emitente, QStringLiteral("xNome"));
        r.IE = Texto(emitente, QStringLiteral("IE"));
        // The value comes from a different place in each kind: total/ICMSTot/vNF for an NF-e,
        // vPrest/vTPrest for a CT-e. If neither is present, vNF keeps its initial value.
        if (const xml::Element tot = Filho(Filho(inf, QStringLiteral("total")), QStringLiteral("ICMSTot")))
            r.vNF = Moeda(tot, QStringLiteral("vNF"));
        if (const xml::Element prest = Filho(inf, QStringLiteral("vPrest")))
            r.vNF = Moeda(prest, QStringLiteral("vTPrest"));
        const xml::Element prot = Filho(Filho(raiz, QStringLiteral("prot") + T), QStringLiteral("infProt"));
        if (prot) {
            r.digVal = Texto(prot, QStringLiteral("digVal"));
            r.dhRecbto = DataHora(prot, QStringLiteral("dhRecbto"));
            r.nProt = Texto(prot, QStringLiteral("nProt"));
            // The protocol's status code gives the situation: 100 authorised, 101 cancelled, 110
            // denied, 132 closed. Any other code, like a missing protocol, leaves the field at its
            // default of snAutorizado.
            switch (Inteiro(prot, QStringLiteral("cStat"))) {
            case 100: r.cSitDFe = TSituacaoDFe::snAutorizado; break;
            case 101: r.cSitDFe = TSituacaoDFe::snCancelado; break;
            case 110: r.cSitDFe = TSituacaoDFe::snDenegado; break;
            case 132: r.cSitDFe = TSituacaoDFe::snEncerrado; break;
            default: break;
            }
        }
    } else if (nome == QStringLiteral("procEvento") + T) {
        // The NF-e layout names this element evento, while others add the kind, as in eventoCTe;
        // the plain name is tried first.
        xml::Element evento = Filho(raiz, QStringLiteral("evento"));
        if (!evento)
            evento = Filho(raiz, QStringLiteral("evento") + T);
        const xml::Element inf = Filho(evento, QStringLiteral("infEvento"));
        TprocEvento &p = item.procEvento;
        p.Id = Atributo(inf, QStringLiteral("Id"));
        p.cOrgao = Inteiro(inf, QStringLiteral("cOrgao"));
        p.tpAmb = Ambiente(inf, QStringLiteral("tpAmb"));
        p.CNPJ = cnpjOuCpf(inf);
        p.chDFe = chaveConferida(Texto(inf, QStringLiteral("ch") + T), QStringLiteral("ch") + T);
        p.dhEvento = DataHora(inf, QStringLiteral("dhEvento"));
        p.tpEvento = tipoEvento(inf, T);
        p.nSeqEvento = Inteiro(inf, QStringLiteral("nSeqEvento"));
        p.verEvento = Texto(inf, QStringLiteral("verEvento"));

        // Searched at any depth below the root rather than as a direct child, because detEvento
        // lies inside infEvento. The fields below belong to different event types, so for a given
        // event many of them stay empty.
        const xml::Element det = Descendente(raiz, QStringLiteral("detEvento"));
        TprocEvento_DetEvento &d = p.DetEvento;
        d.Versao = Atributo(det, QStringLiteral("versao"));
        d.nProt = Texto(det, QStringLiteral("nProt"));
        d.xJust = Texto(det, QStringLiteral("xJust"));
        d.xCorrecao = Texto(det, QStringLiteral("xCorrecao"));
        d.DescEvento = Texto(det, QStringLiteral("descEvento"));
        d.tpAutor = Inteiro(det, QStringLiteral("tpAutor"));
        d.verAplic = Texto(det, QStringLiteral("verAplic"));
        if (const xml::Element cte = Filho(det, QStringLiteral("CTe"))) {
            d.CTe.chCTe = Texto(cte, QStringLiteral("chCTe"));
            bool ok = false;
            d.CTe.modal = StrToModal(ok, Texto(cte, QStringLiteral("modal")));
            d.CTe.dhEmi = DataHora(cte, QStringLiteral("dhEmi"));
            d.CTe.nProt = Texto(cte, QStringLiteral("nProt"));
            d.CTe.dhRecbto = DataHora(cte, QStringLiteral("dhRecbto"));
        }
        if (const xml::Element emitente = Filho(det, QStringLiteral("emit"))) {
            d.Emit.CNPJ = Texto(emitente, QStringLiteral("CNPJ"));
            d.Emit.IE = Texto(emitente, QStringLiteral("IE"));
            d.Emit.xNome = Texto(emitente, QStringLiteral("xNome"));
        }
        d.itensAverbados.Clear();
        // The null test comes first so that an event without detEvento yields an empty list
        // instead of a search on a null element. Each element found adds one row to the list
        // cleared just above.
        for (const xml::Element &ia : det.isNull() ? QList<xml::Element>() : det.findAllAnyNs(QStringLiteral("itensAverbados"))) {
            TitensAverbadosCollectionItem &i = d.itensAverbados.New();
            i.dhEmbarque = DataHora(ia, QStringLiteral("dhEmbarque"));
            i.dhAverbacao = DataHora(ia, QStringLiteral("dhAverbacao"));
            i.nDue = Texto(ia, QStringLiteral("nDue"));
            i.nItem = Texto(ia, QStringLiteral("nItem"));
            i.nItemDue = Texto(ia, QStringLiteral("nItemDue"));
            i.qItem = Real(ia, QStringLiteral("qItem"));
            i.motAlteracao = Inteiro(ia, QStringLiteral("motAlteracao"));
        }
        // The authority's reply to the event also has two possible names, retEvento or the name
        // with the kind added. Both are tried; an absent one is skipped and leaves RetInfEvento
        // untouched, and if both were present the second would overwrite the first.
        for (const QString &nomeRet : {QStringLiteral("retEvento"), QStringLiteral("retEvento") + T}) {
            const xml::Element ri = Filho(Filho(raiz, nomeRet), QStringLiteral("infEvento"));
            if (!ri)
                continue;
            TprocEvento_RetInfEvento &r = p.RetInfEvento;
            r.Id = Atributo(ri, QStringLiteral("Id"));
            r.tpAmb = Ambiente(ri, QStringLiteral("tpAmb"));
            r.verAplic = Texto(ri, QStringLiteral("verAplic"));
            r.cOrgao = Inteiro(ri, QStringLiteral("cOrgao"));
            r.cStat = Inteiro(ri, QStringLiteral("cStat"));
            r.xMotivo = Texto(ri, QStringLiteral("xMotivo"));
            r.chDFe = Texto(ri, QStringLiteral("ch") + T);
            r.tpEvento = tipoEvento(ri, T);
            r.xEvento = Texto(ri, QStringLiteral("xEvento"));
            r.nSeqEvento = Inteiro(ri, QStringLiteral("nSeqEvento"));
            r.CNPJDest = Texto(ri, QStringLiteral("CNPJDest"));
            r.emailDest = Texto(ri, QStringLiteral("emailDest"));
            r.dhRegEvento = DataHora(ri, QStringLiteral("dhRegEvento"));
            r.nProt = Texto(ri, QStringLiteral("nProt"));
        }
    }
}

bool TRetDistDFeInt::LerXml()
{
    // Everything runs inside LerSeguro, so the errors thrown in this block or by LerLote end in
    // the result, MsgErro and Recusada rather than at each reading step.
    return LerSeguro(MsgErro, [&] {
        if (XmlRetorno.trimmed().isEmpty())
            throw ErroLeitura(QStringLiteral("Resposta vazia"));
        xml::Document doc;
        try {
            doc = xml::Document::parse(XmlRetorno, Distribuicao.Parse());
        } catch (const xml::XmlLimitError &e) {
            // Text past the parser's bounds becomes a refusal, a different error from ErroLeitura,
            // so that the caller can tell an oversized answer from a damaged one.
            throw RespostaRecusada(Distribuicao.Recusa(e.reason()));
        }
        const xml::Element r = doc.root();
        conferirNamespacesDoTipo(r, m_tpDFe);
        versao = Atributo(r, QStringLiteral("versao"));
        tpAmb = Ambiente(r, QStringLiteral("tpAmb"));
        verAplic = Texto(r, QStringLiteral("verAplic"));
        cStat = Inteiro(r, QStringLiteral("cStat"));
        xMotivo = Texto(r, QStringLiteral("xMotivo"));
        dhResp = DataHora(r, QStringLiteral("dhResp"));
        ultNSU = Texto(r, QStringLiteral("ultNSU"));
        maxNSU = Texto(r, QStringLiteral("maxNSU"));
        // An answer may carry no batch, for example when it only reports a status. That is a
        // successful read, with cStat and xMotivo telling the caller what happened.
        const xml::Element lote = Filho(r, QStringLiteral("loteDistDFeInt"));
        if (!lote)
            return;
        // LerLote appends to the collection, so the items of an earlier read must go first or they
        // would stay mixed with the new ones.
        docZip.Clear();
        LerLote(lote.findAllAnyNs(QStringLiteral("docZip")));
    }, &Recusada);
}

// Works in two passes: the first decodes and measures every document, the second unpacks and
// parses them. No item is created until the whole batch is known to fit, so the order of the
// passes matters.
void TRetDistDFeInt::LerLote(const QList<xml::Element> &docZips)
{
    // Counts from 1 for the reader: index 0 with NSU 000000000000123 reads "1 (NSU
    // 000000000000123) da distribuição".
    const auto numeroENsu = [&](qsizetype i) {
        return QStringLiteral("%1 (NSU %2) da distribuição").arg(i + 1).arg(Atributo(docZips[i], QStringLiteral("NSU")));
    };
    const auto nomeDoItem = [&](qsizetype i) { return QStringLiteral("Documento ") + numeroENsu(i); };
    // Thousands of small documents cost as much as one huge one: more than
    // the authority ever sends are refused before any is unpacked.
    if (docZips.size() > Distribuicao.partes)
        throw RespostaRecusada(QStringLiteral("a distribuição traz %1 documentos, e nenhuma resposta da SEFAZ traz mais "
                                              "de %2.")
                                   .arg(docZips.size())
                                   .arg(Distribuicao.partes));
    // Then the whole answer is measured, unpacked without being kept: one
    // that would not fit is refused before any of it is read or held.
    QList<QByteArray> compactados;
    // This list and compactados grow together, one entry per docZip, so the same index means the
    // same document in both passes.
    QList<qsizetype> tamanhos;
    qsizetype total = 0;
    for (qsizetype i = 0; i < docZips.size(); ++i) {
        // Gives a long read a point to stop at for each document. It stays outside the try, so
        // that an interruption is not reported as an unreadable document.
        pdv::ParaSeInterrompido(QStringLiteral("A leitura da distribuição"));
        std::optional<qsizetype> tamanho;
        try {
            compactados << decodificaBase64(docZips[i].trimmedText());
            // The unpacked size is found without keeping the content. No value means that the
            // document passes the bound, which is handled after the try so that the refusal is not
            // reworded as a reading error. The compressed size in that message is rounded up: 1025
            // bytes show as 2 KB.
            tamanho = pdv::net::gzipDecompressedSize(compactados.last(), kMaiorDocumento);
        } catch (const std::exception &e) {
            throw ErroLeitura(QStringLiteral("%1 ilegível: %2").arg(nomeDoItem(i), MensagemDe(e)));
        }
        if (!tamanho)
            throw RespostaRecusada(QStringLiteral("o documento %1 passa de %2 MB ao descompactar (%3 KB compactados), e "
                                                  "nenhum documento fiscal chega a esse tamanho.")
                                       .arg(numeroENsu(i), emMB(kMaiorDocumento))
                                       .arg((compactados.last().size() + 1023) / 1024));
        // Tested after each document, so measuring ends at the first one that crosses the bound; a
        // total exactly equal to it is still accepted. As each size was bounded just before, the
        // sum cannot overflow.
        total += *tamanho;
        if (total > kMaiorResposta)
            throw RespostaRecusada(QStringLiteral("descompactados, os documentos 1 a %1 (de %2) da distribuição já "
                                                  "passam de %3 MB, e nenhuma resposta da SEFAZ chega a esse tamanho "
                                                  "(no máximo 50 documentos de até 500 KB).")
                                       .arg(i + 1)
                                       .arg(docZips.size())
                                       .arg(emMB(kMaiorResposta)));
        tamanhos << *tamanho;
    }

    // Elements and attributes of all the documents together.
    xml::ParseTotals totais;
    // One allowance for the whole batch: LerDocumento passes this object to the parser for each
    // document, so it must be created outside the loop.
    totais.maxElements = limites_resposta::DocumentosElementos;
    totais.maxAttributes = limites_resposta::DocumentosAtributos;
    for (qsizetype i = 0; i < docZips.size(); ++i) {
        const xml::Element &z = docZips[i];
        TdocZipCollectionItem &item = docZip.New();
        item.NSU = Atributo(z, QStringLiteral("NSU"));
        item.schema = StrToSchemaDFe(Atributo(z, QStringLiteral("schema")));
        item.InfZip = z.trimmedText();
        try {
            // The same stream as measured: it unpacks to the same size.
            std::optional<QByteArray> xml = pdv::net::gzipDecompress(compactados[i], tamanhos[i]);
            if (!xml)
                throw ErroLeitura(QStringLiteral("o documento não descompactou como na medida"));
            // The compressed bytes are no longer needed and are released at once, so that memory
            // does not hold both forms of the whole batch.
            compactados[i].clear();
            XMLDescompactado = std::move(*xml);
            LerDocumento(item, QString::fromUtf8(XMLDescompactado), totais);
        } catch (const xml::XmlLimitError &e) {
            // Parser limits are caught before the general case because they are a refusal for
            // size, not a sign that the document is damaged.
            throw RespostaRecusada(QStringLiteral("o documento %1: %2.").arg(numeroENsu(i), e.reason()));
        } catch (const pdv::TrabalhoInterrompido &) {
            // An interruption passes through unchanged; the general handler below would otherwise
            // disguise it as an unreadable document.
            throw;
        } catch (const std::exception &e) {
            throw ErroLeitura(QStringLiteral("%1 ilegível: %2").arg(nomeDoItem(i), MensagemDe(e)));
        }
        // Kinds without a folder of their own go to the save folder.
        const QString pasta = GerarPathDistribuicao(item);
        // Must come after LerDocumento, since both folder and name use the fields it fills. A kind
        // with a folder but no file name gives a path ending in "/", which LerXMLFromFile
        // recognises and does not save.
        item.NomeArq = pasta.isEmpty() ? GerarNomeArquivo(item) : pasta + QLatin1Char('/') + GerarNomeArquivo(item);
    }
}

void TRetDistDFeInt::CarregarArquivo(const QString &CaminhoArquivo)
{
    QFile f(CaminhoArquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw EVUZoDFeException(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(CaminhoArquivo, f.errorString()));
    // Replaces the answer text only; fields from an earlier read stay until LerXml runs. A file
    // that cannot be opened throws, and LerXMLFromFile lets that exception out instead of
    // returning false.
    XmlRetorno = QString::fromUtf8(f.readAll());
}

bool TRetDistDFeInt::LerXMLFromFile(const QString &CaminhoArquivo, const QString &AtpDFe)
{
    // The kind given here stays in the reader and also governs later calls to LerXml. It has to be
    // set before reading, as element names and namespaces depend on it.
    m_tpDFe = AtpDFe;
    CarregarArquivo(CaminhoArquivo);
    const bool ok = LerXml();
    // Nothing is written unless the whole answer was read, so a failure in the last document also
    // keeps the earlier ones off the disk. The filter below skips items without text and paths
    // that lack a file name.
    if (ok && m_owner && m_owner->Configuracoes().Arquivos().Salvar()) {
        for (const TdocZipCollectionItem &item : docZip)
            if (!item.XML.isEmpty() && !item.NomeArq.isEmpty() && !item.NomeArq.endsWith(QLatin1Char('/')))
                m_owner->Gravar(item.NomeArq, item.XML);
    }
    return ok;
}

QString TRetDistDFeInt::GerarPathDistribuicao(const TdocZipCollectionItem &AItem) const
{
    // The date follows the schema attribute: the event's time for event kinds, the emission for
    // the others. A missing date reaches the other overload as a null QDateTime.
    TDateTime data = AItem.resDFe.dhEmi;
    if (AItem.schema == TSchemaDFe::schresEvento)
        data = AItem.resEvento.dhEvento;
    else if (AItem.schema == TSchemaDFe::schprocEventoNFe || AItem.schema == TSchemaDFe::schprocEventoCTe
             || AItem.schema == TSchemaDFe::schprocEventoMDFe)
        data = AItem.procEvento.dhEvento;
    return GerarPathDistribuicao(AItem, comoData(data));
}

QString TRetDistDFeInt::GerarPathDistribuicao(const TdocZipCollectionItem &AItem, const QDateTime &AData) const
{
    // The folders come from the owner's configuration; without an owner the result is empty and
    // NomeArq is just the file name.
    if (!m_owner)
        return QString();
    TArquivosConf &a = m_owner->Configuracoes().Arquivos();
    QString pasta;
    switch (AItem.schema) {
    case TSchemaDFe::schresEvento:
        pasta = a.GetPathDownloadEvento(AItem.resEvento.tpEvento, AItem.resDFe.xNome, AItem.resEvento.CNPJCPF,
                                        AItem.resDFe.IE, AData);
        break;
    case TSchemaDFe::schprocEventoNFe:
    case TSchemaDFe::schprocEventoCTe:
    case TSchemaDFe::schprocEventoMDFe:
        pasta = a.GetPathDownloadEvento(AItem.procEvento.tpEvento, AItem.resDFe.xNome, AItem.procEvento.CNPJ,
                                        AItem.resDFe.IE, AData);
        break;
    // These kinds have no download folder. The empty result makes LerLote use the bare file name,
    // which is itself empty for the kinds GerarNomeArquivo does not know.
    case TSchemaDFe::schresCTe:
    case TSchemaDFe::schresMDFe:
    case TSchemaDFe::schresBPe:
    case TSchemaDFe::schprocBPe:
    case TSchemaDFe::schprocEventoBPe:
    case TSchemaDFe::schprocCTeSimp:
        return QString();
    default:
        pasta = a.GetPathDownload(AItem.resDFe.xNome, AItem.resDFe.CNPJCPF, AItem.resDFe.IE, AData);
        break;
    }
    // LerLote puts its own "/" between folder and name, so all trailing ones are removed here:
    // "docs//" becomes "docs".
    while (pasta.endsWith(QLatin1Char('/')))
        pasta.chop(1);
    return pasta;
}

QString TRetDistDFeInt::GerarNomeArquivo(const TdocZipCollectionItem &AItem) const
{
    switch (AItem.schema) {
    case TSchemaDFe::schresNFe: return AItem.resDFe.chDFe + QStringLiteral("-resNFe.xml");
    // An event summary has no Id of its own, so the name is built from what identifies the event:
    // type, key and sequence number in two digits, with sequence 1 written as "01". The full event
    // documents below use their Id instead.
    case TSchemaDFe::schresEvento:
        return Digitos(TpEventoToStr(AItem.resEvento.tpEvento) + AItem.resEvento.chDFe
                       + QStringLiteral("%1").arg(AItem.resEvento.nSeqEvento, 2, 10, QLatin1Char('0')))
            + QStringLiteral("-resEventoNFe.xml");
    case TSchemaDFe::schprocNFe: return AItem.resDFe.chDFe + QStringLiteral("-nfe.xml");
    case TSchemaDFe::schprocEventoNFe: return Digitos(AItem.procEvento.Id) + QStringLiteral("-procEventoNFe.xml");
    case TSchemaDFe::schprocCTe:
    case TSchemaDFe::schprocCTeOS:
    case TSchemaDFe::schprocGTVe: return AItem.resDFe.chDFe + QStringLiteral("-cte.xml");
    case TSchemaDFe::schprocEventoCTe: return Digitos(AItem.procEvento.Id) + QStringLiteral("-procEventoCTe.xml");
    case TSchemaDFe::schprocMDFe: return AItem.resDFe.chDFe + QStringLiteral("-mdfe.xml");
    case TSchemaDFe::schprocEventoMDFe: return Digitos(AItem.procEvento.Id) + QStringLiteral("-procEventoMDFe.xml");
    default: return QString();
    }
}

// ---- ConsCad ----

QString TConsCad::GerarXML() const
{
    QString x = QStringLiteral("<ConsCad xmlns=\"%1\" versao=\"%2\"><infCons><xServ>CONS-CAD</xServ>")
                    .arg(QLatin1String(kNamespaceNFe), Versao)
        + elemento(QStringLiteral("UF"), UF);
    // Only one identifier goes into the query: IE before CNPJ before CPF. With none of them set,
    // an empty CPF element is sent.
    if (!IE.isEmpty())
        x += elemento(QStringLiteral("IE"), IE);
    else if (!CNPJ.isEmpty())
        x += elemento(QStringLiteral("CNPJ"), CNPJ);
    else
        x += elemento(QStringLiteral("CPF"), CPF);
    return x + QStringLiteral("</infCons></ConsCad>");
}

void TInfCadCollection::Assign(const TInfCadCollection &De)
{
    // Clearing first makes this a replacement; without it the copied rows would be added after the
    // existing ones.
    Clear();
    for (const TInfCadCollectionItem &i : De)
        Add() = i;
}

bool TRetConsCad::LerXml()
{
    return LerRaiz(XmlRetorno, MsgErro, [&](const xml::Element &r) {
        ConferirNamespaces(r, QString::fromLatin1(kNamespaceNFe));
        versao = Atributo(r, QStringLiteral("versao"));
        // Without infCons only the version is taken; the other fields and the InfCad rows keep
        // what they held before the call.
        const xml::Element inf = Filho(r, QStringLiteral("infCons"));
        if (!inf)
            return;
        // The numbers are padded to full length here and in the rows below, so that they can be
        // compared with a number written in full.
        CNPJ = cnpjPadronizado(Texto(inf, QStringLiteral("CNPJ")));
        CPF = cpfPadronizado(Texto(inf, QStringLiteral("CPF")));
        verAplic = Texto(inf, QStringLiteral("verAplic"));
        cStat = Inteiro(inf, QStringLiteral("cStat"));
        xMotivo = Texto(inf, QStringLiteral("xMotivo"));
        UF = Texto(inf, QStringLiteral("UF"));
        IE = Texto(inf, QStringLiteral("IE"));
        dhCons = DataHora(inf, QStringLiteral("dhCons"));
        cUF = Inteiro(inf, QStringLiteral("cUF"));
        InfCad.Clear();
        // A taxpayer can have several registrations, and each infCad becomes one row. The address
        // fields come from its ender child.
        for (const xml::Element &c : inf.findAllAnyNs(QStringLiteral("infCad"))) {
            TInfCadCollectionItem &i = InfCad.Add();
            i.CNPJ = cnpjPadronizado(Texto(c, QStringLiteral("CNPJ")));
            i.CPF = cpfPadronizado(Texto(c, QStringLiteral("CPF")));
            i.IE = Texto(c, QStringLiteral("IE"));
            i.UF = Texto(c, QStringLiteral("UF"));
            i.cSit = Inteiro(c, QStringLiteral("cSit"));
            i.indCredNFe = Inteiro(c, QStringLiteral("indCredNFe"));
            i.indCredCTe = Inteiro(c, QStringLiteral("indCredCTe"));
            i.xNome = Texto(c, QStringLiteral("xNome"));
            i.xFant = Texto(c, QStringLiteral("xFant"));
            i.xRegApur = Texto(c, QStringLiteral("xRegApur"));
            i.CNAE = Inteiro(c, QStringLiteral("CNAE"));
            i.dIniAtiv = Data(c, QStringLiteral("dIniAtiv"));
            i.dUltSit = Data(c, QStringLiteral("dUltSit"));
            i.dBaixa = Data(c, QStringLiteral("dBaixa"));
            i.IEUnica = Texto(c, QStringLiteral("IEUnica"));
            i.IEAtual = Texto(c, QStringLiteral("IEAtual"));
            const xml::Element e = Filho(c, QStringLiteral("ender"));
            i.xLgr = Texto(e, QStringLiteral("xLgr"));
            i.nro = Texto(e, QStringLiteral("nro"));
            i.xCpl = Texto(e, QStringLiteral("xCpl"));
            i.xBairro = Texto(e, QStringLiteral("xBairro"));
            i.cMun = Inteiro(e, QStringLiteral("cMun"));
            i.xMun = Texto(e, QStringLiteral("xMun"));
            i.Cep = Texto(e, QStringLiteral("CEP"));
        }
    }, limites_resposta::Outras);
}

// ---- admCscNFCe ----

QString TAdmCSCNFCe::GerarXML() const
{
    QString x = QStringLiteral("<admCscNFCe xmlns=\"%1\" versao=\"%2\">").arg(QLatin1String(kNamespaceNFe), Versao)
        + elemento(QStringLiteral("tpAmb"), TpAmbToStr(tpAmb)) + elemento(QStringLiteral("indOp"), IndOperacaoToStr(indOP))
        + elemento(QStringLiteral("raizCNPJ"), raizCNPJ);
    // Only a revocation has to say which code it means, so the other operations leave dadosCsc out
    // even if idCsc and codigoCsc are set. The id is written with six digits: 1 becomes "000001".
    if (indOP == TnfeIndOperacao::ioRevogaCSC)
        x += QStringLiteral("<dadosCsc><idCsc>%1</idCsc>").arg(idCsc, 6, 10, QLatin1Char('0'))
            + elemento(QStringLiteral("codigoCsc"), codigoCsc) + QStringLiteral("</dadosCsc>");
    return x + QStringLiteral("</admCscNFCe>");
}

QString TAdmCSCNFCe::ObterNomeArquivo() const { return AgoraArquivo() + QStringLiteral("-ped-csc.xml"); }

bool TRetAdmCSCNFCe::LerXml()
{
    return LerRaiz(XmlRetorno, MsgErro, [&](const xml::Element &r) {
        ConferirNamespaces(r, QString::fromLatin1(kNamespaceNFe));
        versao = Atributo(r, QStringLiteral("versao"));
        tpAmb = Ambiente(r, QStringLiteral("tpAmb"));
        bool ok = false;
        indOP = StrToIndOperacao(ok, Texto(r, QStringLiteral("indOp")));
        cStat = Inteiro(r, QStringLiteral("cStat"));
        xMotivo = Texto(r, QStringLiteral("xMotivo"));
        // The list is emptied before the loop so that reading a second answer with the same object
        // does not add to the codes of the first. An answer without dadosCsc leaves it empty.
        dadosCsc.Clear();
        for (const xml::Element &d : r.findAllAnyNs(QStringLiteral("dadosCsc"))) {
            TdadosCscCollectionItem &i = dadosCsc.New();
            i.idCsc = Inteiro(d, QStringLiteral("idCsc"));
            i.codigoCsc = Texto(d, QStringLiteral("codigoCsc"));
        }
    }, limites_resposta::Outras);
}
