/*
 * Joins a signed NFe and its authorization protocol into one nfeProc text, either from two ready
 * texts or by first building them from files and fields. GerarXML drives the work: it obtains both
 * parts, stops if that raised alerts, cuts the NFe out of its text, has LerProtocolo extract the
 * key and digest of the protocol, has ProtocoloDoDocumento match them to the document, and only
 * then writes. Problems with content are collected as alerts in Gerador, shared by GerarXML and
 * both checks, so the alert list also decides whether work continues. The state table supplies UTC
 * offsets for receipt times built from fields.
 */
#include "fiscal/document/NFeProc.h"

#include "fiscal/document/DFeConversao.h"
#include "fiscal/document/FusoHorario.h"
#include "fiscal/document/XmlReaderBase.h"
#include "platform/xml/XmlDom.h"

#include <QFile>
#include <QRegularExpression>

namespace {

const QString kArquivoNaoEncontrado = QStringLiteral("Arquivo não encontrado");
const QString kNenhumValor = QStringLiteral("Nenhum valor informado");

// Links a numeric state code, its abbreviation and its UTC offset, so the first two digits of a
// key lead to an offset in two lookups: 51 gives MT, and MT gives -04:00.
struct UF {
    int codigo;
    const char *sigla;
    const char *offset;
};
const UF kUFs[] = {
    {11, "RO", "-04:00"}, {12, "AC", "-05:00"}, {13, "AM", "-04:00"}, {14, "RR", "-04:00"},
    {15, "PA", "-03:00"}, {16, "AP", "-03:00"}, {17, "TO", "-03:00"}, {21, "MA", "-03:00"},
    {22, "PI", "-03:00"}, {23, "CE", "-03:00"}, {24, "RN", "-03:00"}, {25, "PB", "-03:00"},
    {26, "PE", "-03:00"}, {27, "AL", "-03:00"}, {28, "SE", "-03:00"}, {29, "BA", "-03:00"},
    {31, "MG", "-03:00"}, {32, "ES", "-03:00"}, {33, "RJ", "-03:00"}, {35, "SP", "-03:00"},
    {41, "PR", "-03:00"}, {42, "SC", "-03:00"}, {43, "RS", "-03:00"}, {50, "MS", "-04:00"},
    {51, "MT", "-04:00"}, {52, "GO", "-03:00"}, {53, "DF", "-03:00"},
};

// An empty path or a nonexistent file returns false with texto untouched, and the caller turns
// that into an alert. A file that exists but cannot be opened throws instead, and GerarXML lets
// that exception reach its own caller.
bool lerArquivo(const QString &path, QString &texto)
{
    QFile f(path);
    if (path.isEmpty() || !f.exists())
        return false;
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2")
                                     .arg(path, f.errorString()).toStdString());
    texto = QString::fromUtf8(f.readAll());
    // A byte order mark still present after decoding would stand ahead of the markup, so it is
    // dropped.
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    return true;
}

// Text between <tag ...> and </tag> (first occurrence); empty when absent.
QString textoDaTag(const QString &xml, const QString &tag)
{
    // The attribute part must begin with white space, so a search for infProt cannot match a
    // longer name that starts the same way. That part is group 1, which leaves the content in
    // group 2, and the lazy match ends at the first closing tag.
    const QRegularExpression re(QStringLiteral("<%1(\\s[^>]*)?>(.*?)</%1>").arg(QRegularExpression::escape(tag)),
                                QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(xml);
    return m.hasMatch() ? m.captured(2) : QString();
}

// The value is inserted as it is: plain text must be escaped by the caller, while text copied from
// other XML is already escaped and must not be escaped twice.
QString elemento(const QString &tag, const QString &valor)
{
    return QLatin1Char('<') + tag + QLatin1Char('>') + valor + QStringLiteral("</") + tag + QLatin1Char('>');
}

// XML allows a declaration only at the very start of a document, so it has to go before the
// protocol is placed inside nfeProc. If the closing ?> is absent, the text is returned merely
// trimmed.
QString semDeclaracao(const QString &texto)
{
    QString t = texto.trimmed();
    if (t.startsWith(QLatin1String("<?xml"))) {
        const qsizetype fim = t.indexOf(QLatin1String("?>"));
        if (fim >= 0)
            t = t.mid(fim + 2).trimmed();
    }
    return t;
}

} // namespace

QString OffsetUTCdaUF(const QString &uf)
{
    for (const UF &u : kUFs) {
        if (uf.compare(QLatin1String(u.sigla), Qt::CaseInsensitive) == 0)
            return QLatin1String(u.offset);
    }
    return {};
}

QString UFdoCodigoIBGE(int codigo)
{
    for (const UF &u : kUFs) {
        if (u.codigo == codigo)
            return QLatin1String(u.sigla);
    }
    return {};
}

// Only the data of the authority's answer is reset. The paths, Versao, Gerador and the texts in
// XML_NFe and XML_prot stay, so a later GerarXML still uses those texts if they are filled.
void LimparProtocolo(TProcNFe &p)
{
    p.tpAmb = TVUZoTipoAmbiente::taProducao;
    p.verAplic.clear();
    p.chNFe.clear();
    p.dhRecbto = QDateTime();
    p.nProt.clear();
    p.digVal.clear();
    p.cStat = 0;
    p.xMotivo.clear();
    p.cMsg = 0;
    p.xMsg.clear();
    p.Id.clear();
}

// The two outputs count only when the result is true, since a failure at the digest leaves the key
// already assigned.
bool TProcNFe::LerProtocolo(const QString &protocolo, QString &chave, QString &digest)
{
    // Read where it goes, as XML reads it: inside nfeProc, whose default
    // namespace is the layout's. Whatever prefix names its elements (nfe:,
    // ns3:, none), each must be of that namespace; its key and digest are
    // those of its own infProt.
    const QString ns = QLatin1String(kNamespaceNFe);
    try {
        // Loose text around the element would become text of the wrapper, which the list of child
        // elements below does not show.
        if (!protocolo.startsWith(QLatin1Char('<')) || !protocolo.endsWith(QLatin1Char('>')))
            throw EVUZoException(QStringLiteral("há texto fora do elemento protNFe"));
        const xml::Document doc =
            xml::Document::parse(QStringLiteral("<nfeProc xmlns=\"%1\">").arg(ns) + protocolo + QStringLiteral("</nfeProc>"));
        const QList<xml::Element> partes = doc.root().children();
        // Exactly one child is accepted, so two protocols side by side are refused even when the
        // first is the right one.
        if (partes.size() != 1 || partes[0].localName() != QLatin1String("protNFe"))
            throw EVUZoException(QStringLiteral("o texto não é um elemento protNFe"));
        const xml::Element prot = partes[0];
        ConferirNamespaces(prot, ns);
        const xml::Element inf = FilhoUnico(prot, QStringLiteral("infProt"), ns);
        chave = FilhoUnico(inf, QStringLiteral("chNFe"), ns).trimmedText();
        digest = FilhoUnico(inf, QStringLiteral("digVal"), ns).trimmedText();
        return true;
    } catch (const std::exception &e) {
        // Malformed content ends as an alert and false instead of an exception. The two specific
        // types offer their own message(); for others only what() is available.
        const auto *x = dynamic_cast<const xml::XmlError *>(&e);
        const auto *v = dynamic_cast<const EVUZoException *>(&e);
        Gerador.wAlerta(QStringLiteral("XR01"), QStringLiteral("PROTOCOLO/NFe"), QStringLiteral("Numero do protocolo"),
                        QStringLiteral("Conteúdo inválido: ")
                            + (x ? x->message() : v ? v->message() : QString::fromUtf8(e.what())));
        return false;
    }
}

// The first failed check raises one alert and ends the method. Keys must be present on both sides
// and equal, while the digests are compared only if both sides carry one.
bool TProcNFe::ProtocoloDoDocumento(const QString &documento, const QString &chaveProtocolo,
                                    const QString &digestProtocolo)
{
    // Only the protocol of this very document may wrap it: another key, or
    // the digest of another version of it, would store an envelope that
    // looks authorized and is not.
    static const QRegularExpression reId(QStringLiteral("<infNFe\\s[^>]*Id\\s*=\\s*[\"']NFe([^\"']*)[\"']"));
    // The pattern captures what follows the NFe prefix, so an Id of NFe35... yields 35..., which
    // is compared directly with chNFe of the protocol. Without a match the capture is empty and
    // the next test raises the alert.
    const QString chaveDocumento = reId.match(documento).captured(1).trimmed();
    const QString descricao = QStringLiteral("Chave de acesso");
    if (chaveDocumento.isEmpty()) {
        Gerador.wAlerta(QStringLiteral("XR01"), QStringLiteral("ID/NFE"), QStringLiteral("Numero da chave da NFe"),
                        QStringLiteral("O documento não traz a chave de acesso no Id de infNFe"));
        return false;
    }
    if (chaveProtocolo.isEmpty()) {
        Gerador.wAlerta(QStringLiteral("XR01"), QStringLiteral("chNFe"), descricao,
                        QStringLiteral("O protocolo não traz a chave de acesso do documento ") + chaveDocumento);
        return false;
    }
    if (chaveProtocolo != chaveDocumento) {
        Gerador.wAlerta(QStringLiteral("XR01"), QStringLiteral("chNFe"), descricao,
                        QStringLiteral("O protocolo é da chave %1 e o documento é da chave %2").arg(chaveProtocolo, chaveDocumento));
        return false;
    }
    const QString digestDocumento = textoDaTag(documento, QStringLiteral("DigestValue")).trimmed();
    if (!digestDocumento.isEmpty() && !digestProtocolo.isEmpty() && digestDocumento != digestProtocolo) {
        Gerador.wAlerta(QStringLiteral("XR01"), QStringLiteral("digVal"), QStringLiteral("Digest Value"),
                        QStringLiteral("O protocolo da chave %1 foi dado a outro conteúdo do documento (digVal %2, "
                                       "DigestValue do documento %3)")
                            .arg(chaveDocumento, digestProtocolo, digestDocumento));
        return false;
    }
    return true;
}

bool TProcNFe::GerarXML()
{
    // Leftovers of an earlier call must go first, because any alert still listed would stop this
    // call after the building phase.
    Gerador.LimparAlertas();
    Gerador.LimparArquivo();

    // Building needs both texts to be empty. If just one was given, no file is read and the
    // missing part is reported by the checks further down.
    if (XML_NFe.isEmpty() && XML_prot.isEmpty()) {
        QString documento;
        if (!lerArquivo(PathNFe, documento))
            Gerador.wAlerta(QStringLiteral("XR04"), QStringLiteral("NFE"), QStringLiteral("NFE"), kArquivoNaoEncontrado);

        static const QRegularExpression reId(QStringLiteral("Id\\s*=\\s*[\"']NFe([^\"']*)[\"']"));
        // The key found in the file replaces whatever chNFe held, becoming empty when nothing
        // matches. The steps below rely on it to select the protocol and to derive the state.
        chNFe = reId.match(documento).captured(1);
        if (chNFe.trimmed().isEmpty())
            Gerador.wAlerta(QStringLiteral("XR01"), QStringLiteral("ID/NFE"), QStringLiteral("Numero da chave da NFe"), kNenhumValor);

        QString protocolo;
        bool porCampos = false;
        // The paths select the source of the protocol: neither means the fields of this object,
        // one means that answer file. With both set no branch runs, and the empty protocol is
        // reported after the building phase.
        if (PathRetConsReciNFe.isEmpty() && PathRetConsSitNFe.isEmpty()) {
            if (chNFe.isEmpty() && nProt.isEmpty())
                Gerador.wAlerta(QStringLiteral("XR06"), QStringLiteral("RECIBO/SITUAÇÃO"), QStringLiteral("RECIBO/SITUAÇÃO"),
                                kArquivoNaoEncontrado);
            else
                porCampos = true;
        } else if (!PathRetConsReciNFe.isEmpty() && PathRetConsSitNFe.isEmpty()) {
            QString resposta;
            if (!lerArquivo(PathRetConsReciNFe, resposta)) {
                Gerador.wAlerta(QStringLiteral("XR06"), QStringLiteral("PROTOCOLO"), QStringLiteral("PROTOCOLO"), kArquivoNaoEncontrado);
            } else {
                static const QRegularExpression reProt(QStringLiteral("<protNFe[\\s>].*?</protNFe>"),
                                                       QRegularExpression::DotMatchesEverythingOption);
                // One answer may hold several protocols, so the groups are tried in turn until one
                // has this key and a protocol number.
                auto it = reProt.globalMatch(resposta);
                while (it.hasNext()) {
                    const QString grupo = it.next().captured(0);
                    // Only the protocol of this document's key, never another one.
                    if (textoDaTag(grupo, QStringLiteral("chNFe")).trimmed() != chNFe.trimmed() || chNFe.trimmed().isEmpty())
                        continue;
                    nProt = textoDaTag(grupo, QStringLiteral("nProt")).trimmed();
                    if (nProt.isEmpty()) {
                        Gerador.wAlerta(QStringLiteral("XR01"), QStringLiteral("PROTOCOLO/NFe"), QStringLiteral("Numero do protocolo"),
                                        kNenhumValor);
                        // The search goes on because a later group may have the same key together
                        // with a number.
                        continue;
                    }
                    protocolo = grupo;
                    // Without an Id attribute, one is derived from the number: nProt 135 turns the
                    // opening tag into infProt Id="ID135".
                    if (!protocolo.contains(QLatin1String("infProt Id")))
                        protocolo.replace(QLatin1String("<infProt>"), QStringLiteral("<infProt Id=\"ID%1\">").arg(nProt));
                    // Drops the alerts left by earlier groups of this key that had no number. No
                    // alert about the document can be lost here, since a match requires a key, and
                    // a missing file or Id leaves the key empty.
                    Gerador.LimparAlertas();
                    break;
                }
                // Raised only if nothing else was, so a group without a number is not reported
                // twice.
                if (protocolo.isEmpty() && Gerador.ListaDeAlertas.isEmpty())
                    Gerador.wAlerta(QStringLiteral("XR01"), QStringLiteral("PROTOCOLO/NFe"), QStringLiteral("Numero do protocolo"),
                                    kNenhumValor);
            }
        } else if (!PathRetConsSitNFe.isEmpty() && PathRetConsReciNFe.isEmpty()) {
            QString resposta;
            if (!lerArquivo(PathRetConsSitNFe, resposta)) {
                Gerador.wAlerta(QStringLiteral("XR06"), QStringLiteral("SITUAÇÃO"), QStringLiteral("SITUAÇÃO"), kArquivoNaoEncontrado);
            } else {
                const QString situacao = textoDaTag(resposta, QStringLiteral("cStat")).trimmed();
                const bool cancelada = situacao == QLatin1String("101") || situacao == QLatin1String("151")
                    || situacao == QLatin1String("155");
                // For the three codes above, the receipt time and protocol number are taken from
                // infCanc; otherwise they come from infProt. The other fields use the first
                // occurrence in the whole answer.
                const QString interno = textoDaTag(resposta, cancelada ? QStringLiteral("infCanc") : QStringLiteral("infProt"));
                // These values are copied from XML still in escaped form, so they go into the new
                // elements without another escaping.
                auto geral = [&](const char *tag) { return elemento(QLatin1String(tag), textoDaTag(resposta, QLatin1String(tag))); };
                auto doGrupo = [&](const char *tag) { return elemento(QLatin1String(tag), textoDaTag(interno, QLatin1String(tag))); };
                protocolo = QStringLiteral("<protNFe versao=\"%1\"><infProt Id=\"ID%2\">")
                                .arg(EscaparTextoXml(Versao), textoDaTag(interno, QStringLiteral("nProt")).trimmed())
                    + geral("tpAmb") + geral("verAplic") + geral("chNFe") + doGrupo("dhRecbto") + doGrupo("nProt")
                    + geral("digVal") + geral("cStat") + geral("xMotivo") + geral("cMsg") + geral("xMsg")
                    + QStringLiteral("</infProt></protNFe>");
            }
        }

        if (porCampos) {
            // A verAplic beginning with SP gives SP directly. One beginning with SV and a key
            // beginning with 35 give code 35, which is also SP, hence -03:00.
            QString uf = verAplic.left(2).toUpper();
            // "SV..." is a contingency authority: the state comes from the key,
            // as it does when the version does not start with a state.
            if (uf == QLatin1String("SV") || OffsetUTCdaUF(uf).isEmpty())
                uf = UFdoCodigoIBGE(chNFe.left(2).toInt());
            // An invalid receipt time leaves dhRecbto as an empty element rather than a made-up
            // date.
            QString data = dhRecbto.isValid() ? dhRecbto.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QString();
            // This is a text comparison, which works while versions have a single digit before the
            // point: 2.00 sorts below 3.10 and gets no offset, 4.00 sorts above and gets one.
            if (!data.isEmpty() && Versao >= QLatin1String("3.10")) {
                // A receipt time read with its offset keeps it.
                const QString offset = dhRecbto.timeSpec() == Qt::OffsetFromUTC ? FormatarFuso(dhRecbto.offsetFromUtc())
                                                                                : OffsetUTCdaUF(uf);
                data += offset.isEmpty() ? QStringLiteral("-03:00") : offset;
            }
            // A number that already contains ID is used unchanged, so the prefix is not doubled.
            const QString id = nProt.contains(QLatin1String("ID")) ? nProt : QStringLiteral("ID") + nProt;
            // Unlike the values copied from an answer file, the fields hold plain text and are
            // escaped here.
            protocolo = QStringLiteral("<protNFe versao=\"%1\"><infProt Id=\"%2\">").arg(EscaparTextoXml(Versao), EscaparTextoXml(id))
                + elemento(QStringLiteral("tpAmb"), TpAmbToStr(tpAmb))
                + elemento(QStringLiteral("verAplic"), EscaparTextoXml(verAplic))
                + elemento(QStringLiteral("chNFe"), EscaparTextoXml(chNFe))
                + elemento(QStringLiteral("dhRecbto"), data)
                + elemento(QStringLiteral("nProt"), EscaparTextoXml(nProt))
                + elemento(QStringLiteral("digVal"), EscaparTextoXml(digVal))
                + elemento(QStringLiteral("cStat"), QString::number(cStat))
                + elemento(QStringLiteral("xMotivo"), EscaparTextoXml(xMotivo))
                + elemento(QStringLiteral("cMsg"), QString::number(cMsg))
                + elemento(QStringLiteral("xMsg"), EscaparTextoXml(xMsg))
                + QStringLiteral("</infProt></protNFe>");
        }
        // Both texts stay in the object, so another call works from them and does not read the
        // files again unless both are emptied first.
        XML_NFe = documento;
        XML_prot = protocolo;
    }

    // Alerts of the building phase end the call here, before incomplete parts reach the checks
    // below.
    if (!Gerador.ListaDeAlertas.isEmpty())
        return false;

    // An envelope without one of its parts would be stored as "authorized".
    if (XML_NFe.trimmed().isEmpty()) {
        Gerador.wAlerta(QStringLiteral("XR04"), QStringLiteral("NFE"), QStringLiteral("NFE"), kNenhumValor);
        return false;
    }
    if (XML_prot.trimmed().isEmpty()) {
        Gerador.wAlerta(QStringLiteral("XR01"), QStringLiteral("PROTOCOLO/NFe"), QStringLiteral("Numero do protocolo"), kNenhumValor);
        return false;
    }
    // The search expects xmlns right after the element name. Whatever precedes it, such as an XML
    // declaration, is left out of the envelope.
    const qsizetype inicio = XML_NFe.indexOf(QLatin1String("<NFe xmlns"));
    const qsizetype fim = inicio < 0 ? -1 : XML_NFe.indexOf(QLatin1String("</NFe>"), inicio);
    if (inicio < 0 || fim < 0) {
        Gerador.wAlerta(QStringLiteral("XR04"), QStringLiteral("NFE"), QStringLiteral("NFE"), QStringLiteral("Conteúdo inválido"));
        return false;
    }
    const QString protocolo = semDeclaracao(XML_prot);
    QString chaveProtocolo, digestProtocolo;
    if (!LerProtocolo(protocolo, chaveProtocolo, digestProtocolo))
        return false;
    // The 6 is the length of the closing tag, which must be included: with inicio 38 and fim 5000
    // the cut is 4968 characters long.
    const QString documento = XML_NFe.mid(inicio, fim + 6 - inicio);
    if (!ProtocoloDoDocumento(documento, chaveProtocolo, digestProtocolo))
        return false;

    Gerador.LimparArquivo();
    Gerador.wTexto(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The protocol was parsed inside a wrapper with this same default namespace, so unprefixed
    // elements resolve here exactly as they did in the check.
    Gerador.wTexto(QStringLiteral("<nfeProc versao=\"%1\" xmlns=\"%2\">").arg(EscaparTextoXml(Versao), QLatin1String(kNamespaceNFe)));
    Gerador.wTexto(documento);
    Gerador.wTexto(protocolo);
    Gerador.wTexto(QStringLiteral("</nfeProc>"));
    return true;
}
