/*
 * Writes the request messages for service status, batch receipt and note consultation, reads their
 * answers into fields, and joins a signed note with its protocol into the nfeProc document. The
 * readers run inside LerRaiz or LerSeguro, which take the message text to fill: namespaces are
 * checked before the fields are read, and the layout after them. Batch and consultation answers
 * then go through signature and consistency checks, and a contradictory one is refused. The
 * protocol text kept by a reader is what TProcDFe later places beside the note.
 */
#include "fiscal/services/NFeMensagens.h"

#include "fiscal/document/DFeConversao.h"
#include "fiscal/document/MensagensLeiaute.h"
#include "fiscal/document/NFeProc.h"
#include "fiscal/services/DFeWebService.h"
#include "fiscal/services/NFeMensagensLeitura.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <functional>

using namespace nfe_leitura;

namespace {

const QString kNenhumValor = QStringLiteral("Nenhum valor informado");
const QString kArquivoNaoEncontrado = QStringLiteral("Arquivo não encontrado");

// Writes the value as it comes, without escaping. Text that may hold "&" or "<" must go through
// EscaparTextoXml first, as the callers here do with the key and xMotivo; numbers and digits need
// not.
QString elemento(const QString &tag, const QString &valor)
{
    return QLatin1Char('<') + tag + QLatin1Char('>') + valor + QStringLiteral("</") + tag + QLatin1Char('>');
}

// An empty path, a missing file and one that cannot be opened all raise the same message. A
// leading byte order mark is dropped, so the text begins with its first real character.
QString lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    if (caminho.isEmpty() || !f.exists() || !f.open(QIODevice::ReadOnly))
        throw EVUZoException(kArquivoNaoEncontrado);
    QString t = QString::fromUtf8(f.readAll());
    if (t.startsWith(QChar(0xFEFF)))
        t.remove(0, 1);
    return t;
}

// Text between the first "<tag" ... ">" and "</tag>" of a text (first occurrence).
QString entre(const QString &texto, const QString &tag) { return ConteudoElemento(texto, tag); }

} // namespace

// ---- writers ----

TConsStatServ::TConsStatServ(const QString &AVersao, const QString &ANameSpace, const QString &AtagGrupoMsg,
                             bool AGerarcUF)
    : m_versao(AVersao), m_nameSpace(ANameSpace), m_tagGrupoMsg(AtagGrupoMsg), m_gerarcUF(AGerarcUF)
{
}

QString TConsStatServ::GerarXML() const
{
    QString x = QStringLiteral("<consStatServ") + m_tagGrupoMsg + QLatin1Char(' ') + m_nameSpace + QStringLiteral(" versao=\"")
        + m_versao + QStringLiteral("\">") + elemento(QStringLiteral("tpAmb"), TpAmbToStr(tpAmb));
    // The state code is written only for services whose layout has it; the constructor's AGerarcUF
    // decides, and cUF is ignored otherwise.
    if (m_gerarcUF)
        x += elemento(QStringLiteral("cUF"), QString::number(cUF));
    x += QStringLiteral("<xServ>STATUS</xServ></consStatServ") + m_tagGrupoMsg + QLatin1Char('>');
    return x;
}

QString TConsStatServ::ObterNomeArquivo() const { return AgoraArquivo() + QStringLiteral("-ped-sta.xml"); }

TConsReciDFe::TConsReciDFe(const QString &AVersao, const QString &ANameSpace, const QString &AtagGrupoMsg)
    : m_versao(AVersao), m_nameSpace(ANameSpace), m_tagGrupoMsg(AtagGrupoMsg)
{
}

bool TConsReciDFe::GerarXML()
{
    // Alerts and text are cleared first, so the same object can generate again without appending
    // to the previous message. The result is true only when the generator raised no alert; the
    // text is in Gerador either way.
    Gerador.LimparAlertas();
    Gerador.LimparArquivo();
    Gerador.wTexto(QStringLiteral("<consReci") + m_tagGrupoMsg + QLatin1Char(' ') + m_nameSpace + QStringLiteral(" versao=\"")
                   + m_versao + QStringLiteral("\">"));
    Gerador.wCampoStr(QStringLiteral("BP03"), QStringLiteral("tpAmb"), 1, 1, 1, TpAmbToStr(tpAmb),
                      QStringLiteral("Identificação do Ambiente"));
    Gerador.wCampoStr(QStringLiteral("BP04"), QStringLiteral("nRec"), 15, 15, 1, nRec, QStringLiteral("Numero do recibo"));
    Gerador.wTexto(QStringLiteral("</consReci") + m_tagGrupoMsg + QLatin1Char('>'));
    return Gerador.ListaDeAlertas.isEmpty();
}

QString TConsReciDFe::ObterNomeArquivo() const { return Digitos(nRec) + QStringLiteral("-ped-rec.xml"); }

QString TConsSitNFe::GerarXML() const
{
    return QStringLiteral("<consSitNFe xmlns=\"%1\" versao=\"%2\">").arg(QLatin1String(kNamespaceNFe), Versao)
        + elemento(QStringLiteral("tpAmb"), TpAmbToStr(tpAmb)) + QStringLiteral("<xServ>CONSULTAR</xServ>")
        + elemento(QStringLiteral("chNFe"), EscaparTextoXml(chNFe)) + QStringLiteral("</consSitNFe>");
}

// The name is made of the key's digits only, so a key typed with blanks or dots still gives a
// plain file name.
QString TConsSitNFe::ObterNomeArquivo() const { return Digitos(chNFe) + QStringLiteral("-ped-sit.xml"); }

// ---- readers ----

bool TretEnvDFe::LerXml()
{
    return LerRaiz(XmlRetorno, MsgErro, [&](const xml::Element &r) {
        ConferirNamespaces(r, QString::fromLatin1(kNamespaceNFe));
        versao = Atributo(r, QStringLiteral("versao"));
        tpAmb = AmbienteEstrito(r, QStringLiteral("tpAmb"));
        cUF = Inteiro(r, QStringLiteral("cUF"));
        verAplic = Texto(r, QStringLiteral("verAplic"));
        cStat = CodigoSituacao(r);
        xMotivo = Texto(r, QStringLiteral("xMotivo"));
        const xml::Element rec = Filho(r, QStringLiteral("infRec"));
        // infRec, which holds the receipt number for the later query, is optional in the answer
        // and read only when present.
        if (rec) {
            infRec.nRec = Texto(rec, QStringLiteral("nRec"));
            infRec.dhRecbto = DataHora(rec, QStringLiteral("dhRecbto"));
            infRec.tMed = Inteiro(rec, QStringLiteral("tMed"));
        }
        ConferirLeiauteMensagem(r);
    }, limites_resposta::Autorizacao);
}

bool TRetConsStatServ::LerXml()
{
    return LerRaiz(XmlRetorno, MsgErro, [&](const xml::Element &r) {
        ConferirNamespaces(r, QString::fromLatin1(kNamespaceNFe));
        versao = Atributo(r, QStringLiteral("versao"));
        tpAmb = AmbienteEstrito(r, QStringLiteral("tpAmb"));
        verAplic = Texto(r, QStringLiteral("verAplic"));
        cStat = CodigoSituacao(r);
        xMotivo = Texto(r, QStringLiteral("xMotivo"));
        cUF = Inteiro(r, QStringLiteral("cUF"));
        dhRecbto = DataHora(r, QStringLiteral("dhRecbto"));
        tMed = Inteiro(r, QStringLiteral("tMed"));
        dhRetorno = DataHora(r, QStringLiteral("dhRetorno"));
        xObs = Texto(r, QStringLiteral("xObs"));
        ConferirLeiauteMensagem(r);
    }, limites_resposta::Outras);
}

namespace {

// The fields of a protocol's infProt, the key under `tagChave`: the same in
// a batch's answer and in a consultation's.
template <typename Protocolo>
void LerInfProt(const xml::Element &inf, const QString &tagChave, Protocolo &p)
{
    // A template because the target is a batch item in one caller and a TProcDFe in the other;
    // both have fields with these names. The key's element depends on the document, "chNFe" for
    // NF-e, hence tagChave.
    p.tpAmb = Ambiente(inf, QStringLiteral("tpAmb"));
    p.verAplic = Texto(inf, QStringLiteral("verAplic"));
    p.chDFe = Texto(inf, tagChave);
    p.dhRecbto = DataHora(inf, QStringLiteral("dhRecbto"));
    p.nProt = Texto(inf, QStringLiteral("nProt"));
    p.digVal = Digest(inf, QStringLiteral("digVal"));
    p.cStat = CodigoSituacao(inf);
    p.xMotivo = Texto(inf, QStringLiteral("xMotivo"));
    p.cMsg = Inteiro(inf, QStringLiteral("cMsg"));
    p.xMsg = Texto(inf, QStringLiteral("xMsg"));
}

} // namespace

void TProtDFeCollection::Assign(const TProtDFeCollection &De)
{
    // Replaces instead of appending: the items held here are dropped before those of De are
    // copied.
    Clear();
    for (const TProtDFeCollectionItem &i : De)
        Add() = i;
}

// Reads the answer to a receipt query: the header fields first, then one item per protocol. The
// group is looked up among the descendants, so it may come wrapped in other elements; when it is
// absent the answer counts as unreadable.
bool TRetConsReciDFe::LerXML()
{
    return LerSeguro(
        MsgErro,
        [&] {
            const QString grupo = QStringLiteral("retConsReci") + m_tagGrupoMsg;
            const xml::SourceDocument doc = CarregarComTexto(Leitor.Arquivo, limites_resposta::Recibo);
            const xml::Element g = Descendente(doc.root(), grupo);
            if (g.isNull())
                throw ErroLeitura(QStringLiteral("Elemento %1 não encontrado na resposta").arg(grupo));
            ConferirNamespaces(g, QString::fromLatin1(kNamespaceNFe));
            versao = Atributo(g, QStringLiteral("versao"));
            tpAmb = Ambiente(g, QStringLiteral("tpAmb"));
            verAplic = Texto(g, QStringLiteral("verAplic"));
            nRec = Texto(g, QStringLiteral("nRec"));
            cStat = CodigoSituacao(g);
            xMotivo = Texto(g, QStringLiteral("xMotivo"));
            cUF = Inteiro(g, QStringLiteral("cUF"));
            cMsg = Inteiro(g, QStringLiteral("cMsg"));
            xMsg = Texto(g, QStringLiteral("xMsg"));
            // Emptied before the status is looked at, so an answer without protocols does not
            // leave those of an earlier reading in the list.
            ProtDFe.Clear();
            // Only 104 goes on to the protocols. With any other status the header is all that is
            // taken, but its layout is still checked.
            if (cStat != 104) {
                ConferirLeiauteMensagem(g);
                return;
            }
            const QString nomeProt = QStringLiteral("prot") + m_tagGrupoMsg;
            const QString ns = QString::fromLatin1(kNamespaceNFe);
            // Searched in any namespace on purpose: a protocol in the wrong one is then found and
            // reported by the test below, where a strict search would just miss it. The count is
            // checked against the receipt limits before any protocol is read.
            const QList<xml::Element> prots = g.findAllAnyNs(nomeProt);
            ConferirPartes(prots.size(), QStringLiteral("protocolos (%1)").arg(nomeProt), limites_resposta::Recibo);
            for (const xml::Element &p : prots) {
                if (p.namespaceUri() != ns)
                    throw ErroLeitura(QStringLiteral("O protocolo (%1) da resposta não está no namespace da NF-e").arg(nomeProt));
                TProtDFeCollectionItem &item = ProtDFe.Add();
                // Kept for nfeProc, whose namespace is the layout's.
                item.XMLprotDFe = doc.standaloneText(p, ns);
                const xml::Element inf = Filho(p, QStringLiteral("infProt"));
                item.Id = Atributo(inf, QStringLiteral("Id"));
                LerInfProt(inf, QStringLiteral("ch") + m_tagGrupoMsg, item);
            }
            // The signatures are checked once the layout is known to hold. The comparison after
            // them takes each pair once, j below i: with keys A, B, A the third item meets the
            // first and the answer is refused. Blank keys are not compared.
            ConferirLeiauteMensagem(g);
            for (const xml::Element &p : prots)
                ConferirAssinaturaDaSefaz(p, QStringLiteral("infProt"));
            // One verdict per note: a denial and an authorization of one key
            // in one answer say nothing of it.
            for (int i = 0; i < ProtDFe.Count(); ++i)
                for (int j = 0; j < i; ++j)
                    if (!ProtDFe[i].chDFe.isEmpty() && ProtDFe[i].chDFe == ProtDFe[j].chDFe)
                        throw RespostaRecusada(
                            QStringLiteral("a resposta traz dois protocolos da chave %1 (%2/infProt/ch%3), com os códigos "
                                           "%4 e %5; uma nota tem um só.")
                                .arg(ProtDFe[i].chDFe, nomeProt, m_tagGrupoMsg)
                                .arg(ProtDFe[j].cStat)
                                .arg(ProtDFe[i].cStat));
        },
        &Recusada);
}

// ---- nfeProc ----

TProcDFe::TProcDFe(const QString &AVersao, const QString &ANameSpace, const QString &AtagGrupo, const QString &AtagDFe)
    : m_versao(AVersao), m_nameSpace(ANameSpace), m_tagGrupo(AtagGrupo), m_tagDFe(AtagDFe)
{
}

// Copies the values and texts only. Version, namespace and tags come from the constructor and stay
// those of this object, so both should have been built for the same kind of document.
void TProcDFe::Assign(const TProcDFe &De)
{
    PathDFe = De.PathDFe;
    PathRetConsReciDFe = De.PathRetConsReciDFe;
    PathRetConsSitDFe = De.PathRetConsSitDFe;
    Id = De.Id;
    tpAmb = De.tpAmb;
    verAplic = De.verAplic;
    chDFe = De.chDFe;
    dhRecbto = De.dhRecbto;
    nProt = De.nProt;
    digVal = De.digVal;
    cStat = De.cStat;
    xMotivo = De.xMotivo;
    cMsg = De.cMsg;
    xMsg = De.xMsg;
    XML_DFe = De.XML_DFe;
    XML_prot = De.XML_prot;
}

// Builds a protocol from the fields when there is no answer file to take it from. It carries no
// signature, unlike one kept from the authority's answer.
QString TProcDFe::ProtocoloDosValores() const
{
    // A version beginning with "SV" is a shared authority: the state is the key's.
    QString uf = verAplic.left(2).toUpper();
    // The offset belongs to the state that answered. A verAplic starting with "SP" gives SP
    // directly; "SVRS" starts with "SV", so a key beginning with 43 gives RS. A prefix that is no
    // known state also falls back to the key.
    if (uf == QLatin1String("SV") || OffsetUTCdaUF(uf).isEmpty())
        uf = UFdoCodigoIBGE(chDFe.left(2).toInt());
    QString data;
    // A zero date leaves dhRecbto empty instead of writing the epoch of TDateTime. When the key
    // gives no known state either, the offset is -03:00.
    if (dhRecbto != 0) {
        const QString offset = OffsetUTCdaUF(uf);
        data = ToQDateTime(dhRecbto).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
            + (offset.isEmpty() ? QStringLiteral("-03:00") : offset);
    }
    // The values are passed in one arg call, so a "%1" inside one of them is not replaced in turn.
    // nProt needs no escaping, as LerDosArquivos has reduced it to digits.
    return QStringLiteral("<prot%1 versao=\"%2\"><infProt Id=\"ID%3\">").arg(m_tagDFe, m_versao, nProt)
        + elemento(QStringLiteral("tpAmb"), TpAmbToStr(tpAmb)) + elemento(QStringLiteral("verAplic"), EscaparTextoXml(verAplic))
        + elemento(QStringLiteral("ch") + m_tagDFe, EscaparTextoXml(chDFe)) + elemento(QStringLiteral("dhRecbto"), data)
        + elemento(QStringLiteral("nProt"), nProt) + elemento(QStringLiteral("digVal"), EscaparTextoXml(digVal))
        + elemento(QStringLiteral("cStat"), QString::number(cStat))
        + elemento(QStringLiteral("xMotivo"), EscaparTextoXml(xMotivo)) + elemento(QStringLiteral("cMsg"), QString::number(cMsg))
        + elemento(QStringLiteral("xMsg"), EscaparTextoXml(xMsg)) + QStringLiteral("</infProt></prot") + m_tagDFe
        + QLatin1Char('>');
}

// Fills XML_DFe from the note's file and XML_prot from one of three sources: the fields when no
// answer path is set, the batch answer, or the consultation answer. With both paths set no source
// applies, XML_prot ends up empty and GerarXML returns an empty text.
void TProcDFe::LerDosArquivos()
{
    nProt = Digitos(nProt);
    const QString documento = lerArquivo(PathDFe);
    // The key is what follows the document tag inside the Id attribute: Id="NFe3525..." gives
    // "3525...". It replaces any chDFe set before, so the protocol is always matched against the
    // note in the file.
    const QString marca = QStringLiteral("Id=\"") + m_tagDFe;
    const qsizetype a = documento.indexOf(marca);
    if (a >= 0) {
        const qsizetype inicio = a + marca.size();
        chDFe = documento.mid(inicio, documento.indexOf(QLatin1Char('"'), inicio) - inicio);
    } else {
        chDFe.clear();
    }
    if (chDFe.isEmpty())
        throw EVUZoException(QStringLiteral("Numero da chave da DFe: ") + kNenhumValor);

    QString protocolo;
    const QString prot = QStringLiteral("prot") + m_tagDFe;
    const QString ch = QStringLiteral("ch") + m_tagDFe;
    if (PathRetConsReciDFe.isEmpty() && PathRetConsSitDFe.isEmpty()) {
        if (chDFe.isEmpty() && nProt.isEmpty())
            throw EVUZoException(kArquivoNaoEncontrado);
        protocolo = ProtocoloDosValores();
    } else if (PathRetConsSitDFe.isEmpty()) {
        // The answer read as a tree; the protocol kept as received, with
        // the namespace declarations it takes from the answer.
        xml::SourceDocument doc;
        try {
            doc = xml::SourceDocument::parse(lerArquivo(PathRetConsReciDFe), limites_resposta::Recibo.Parse());
        } catch (const xml::XmlError &e) {
            throw EVUZoException(e.message());
        }
        // The protocols are gathered at any depth, by local name. The lambda is held in a
        // std::function because it calls itself.
        QList<xml::Element> grupos;
        const std::function<void(const xml::Element &)> juntar = [&](const xml::Element &e) {
            if (e.localName() == prot)
                grupos << e;
            for (const xml::Element &f : e.children())
                juntar(f);
        };
        juntar(doc.root());
        for (const xml::Element &grupo : grupos) {
            const xml::Element inf = grupo.findAnyNs(QStringLiteral("infProt"));
            // A batch answer brings the protocols of several notes; only the one with this note's
            // key is of use, and the search ends at the first that matches.
            if (inf.findAnyNs(ch).trimmedText() != chDFe)
                continue;
            // Found by its names: taken only when every element of it is
            // where the layout puts it.
            ConferirNamespaces(grupo, QString::fromLatin1(kNamespaceNFe));
            // The number in the answer replaces the one set by the caller, and a protocol without
            // a number is refused.
            nProt = inf.findAnyNs(QStringLiteral("nProt")).trimmedText();
            if (nProt.isEmpty())
                throw EVUZoException(kNenhumValor);
            protocolo = doc.standaloneText(grupo, QString::fromLatin1(kNamespaceNFe));
            // The Id is optional in the protocol. When it is absent one is made from the number,
            // so nProt 135 gives Id="ID135"; a protocol that has its own keeps it.
            if (!protocolo.contains(QLatin1String("infProt Id")))
                protocolo.replace(QLatin1String("<infProt>"), QStringLiteral("<infProt Id=\"ID%1\">").arg(nProt));
            break;
        }
        // No protocol of this document in the answer: never another one's.
        if (protocolo.isEmpty())
            throw EVUZoException(kNenhumValor);
    } else if (PathRetConsReciDFe.isEmpty()) {
        const QString resposta = lerArquivo(PathRetConsSitDFe);
        const QString situacao = entre(resposta, QStringLiteral("cStat")).trimmed();
        // For a cancelled note the number and date are taken from infCanc, otherwise from infProt.
        const bool cancelada = situacao == QLatin1String("101") || situacao == QLatin1String("151")
            || situacao == QLatin1String("155");
        const QString parte = entre(resposta, cancelada ? QStringLiteral("infCanc") : QStringLiteral("infProt"));
        nProt = entre(parte, QStringLiteral("nProt")).trimmed();
        // doArquivo takes the first occurrence in the whole answer, daParte the first inside the
        // chosen part. Date and number must use daParte, since the answer can hold a dhRecbto or
        // nProt that belongs to another block.
        auto doArquivo = [&](const QString &tag) { return elemento(tag, entre(resposta, tag)); };
        auto daParte = [&](const QString &tag) { return elemento(tag, entre(parte, tag)); };
        protocolo = QStringLiteral("<%1 versao=\"%2\"><infProt Id=\"ID%3\">").arg(prot, m_versao, nProt)
            + doArquivo(QStringLiteral("tpAmb")) + doArquivo(QStringLiteral("verAplic")) + doArquivo(ch)
            + daParte(QStringLiteral("dhRecbto")) + daParte(QStringLiteral("nProt")) + doArquivo(QStringLiteral("digVal"))
            + doArquivo(QStringLiteral("cStat")) + doArquivo(QStringLiteral("xMotivo")) + doArquivo(QStringLiteral("cMsg"))
            + doArquivo(QStringLiteral("xMsg")) + QStringLiteral("</infProt></") + prot + QLatin1Char('>');
    }
    // Assigned only here, after everything that can throw, so a failed reading leaves both texts
    // as they were. GerarXML will then try the files again if one was empty.
    XML_DFe = documento;
    XML_prot = protocolo;
}

// Joins note and protocol under the group tag. Texts already set are used as they are and the
// files are read only if one is missing. An empty result means there was no protocol or no note
// element in the text, so callers must test for it.
QString TProcDFe::GerarXML()
{
    if (XML_DFe.isEmpty() || XML_prot.isEmpty())
        LerDosArquivos();
    if (XML_DFe.isEmpty() || XML_prot.isEmpty())
        return QString();
    // The " xmlns" is part of the search so that only the note's opening tag matches. What
    // precedes it, such as the XML declaration, and what follows the closing tag are cut: with
    // inicio 38, fim 500 and a closing tag of 6 characters, mid takes 468 characters from 38.
    const QString abre = QLatin1Char('<') + m_tagDFe + QStringLiteral(" xmlns");
    const QString fecha = QStringLiteral("</") + m_tagDFe + QLatin1Char('>');
    const qsizetype inicio = XML_DFe.indexOf(abre);
    const qsizetype fim = inicio < 0 ? -1 : XML_DFe.indexOf(fecha, inicio);
    if (inicio < 0 || fim < 0)
        return QString();
    return QLatin1Char('<') + m_tagGrupo + QLatin1Char(' ') + m_nameSpace + QStringLiteral(" versao=\"") + m_versao
        + QStringLiteral("\">") + XML_DFe.mid(inicio, fim + fecha.size() - inicio) + XML_prot + QStringLiteral("</")
        + m_tagGrupo + QLatin1Char('>');
}

// ---- consultation answer ----

TRetConsSitNFe::TRetConsSitNFe(const QString &AVersao)
    : m_protNFe(std::make_unique<TProcDFe>(AVersao, QStringLiteral("xmlns=\"%1\"").arg(QLatin1String(kNamespaceNFe)),
                                           QStringLiteral("nfeProc"), QStringLiteral("NFe")))
{
}

namespace {

bool registrado(int cStat) { return cStat == 135 || cStat == 136 || cStat == 155; }

// One form for both ways a cancellation can arrive, so that they can be compared and named in
// messages alike.
struct Cancelamento {
    QString nome;      // where it is: "retCancNFe", "evento 110111"
    QString protocolo; // its nProt
    QString campo;     // the element that holds it
};

// The registered cancellations among the consultation's parts: the
// old-style retCancNFe, and each event of cancellation whose answer
// registers it.
QList<Cancelamento> cancelamentosRegistrados(const TRetCancNFe &canc, const TRetEventoNFeCollection &eventos)
{
    QList<Cancelamento> lista;
    // LerXml zeroes this cStat before each reading, so a block left from an earlier answer is not
    // listed.
    if (canc.cStat == 101 || canc.cStat == 151 || canc.cStat == 155)
        lista.append({QStringLiteral("retCancNFe"), canc.nProt, QStringLiteral("retCancNFe/infCanc/nProt")});
    for (const TRetEventoNFeCollectionItem &e : eventos)
        for (const TRetInfEventoCollectionItem &r : e.RetEventoNFe.retEvento) {
            // Both conditions are needed: a correction letter with 135 is registered but cancels
            // nothing, and a cancellation event with a rejection status never took effect.
            const TRetInfEvento &i = r.RetInfEvento;
            if (registrado(i.cStat)
                && (i.tpEvento == TVUZoTipoEvento::teCancelamento || i.tpEvento == TVUZoTipoEvento::teCancSubst))
                lista.append({QStringLiteral("evento ") + i.codigoEvento, i.nProt,
                              QStringLiteral("procEventoNFe/retEvento/infEvento/nProt")});
        }
    return lista;
}

QString descrever(const Cancelamento &c)
{
    return QStringLiteral("%1, protocolo %2").arg(c.nome, c.protocolo);
}

// A note is cancelled once, under one protocol: a registered cancellation
// without its protocol, or two under different ones, leave the answer
// saying two things.
void conferirCancelamentos(const QList<Cancelamento> &cancelamentos)
{
    // Blank protocols are refused first, so the comparison below works on real numbers. Comparing
    // with the first entry is enough: for P1, P1, P2 the third one fails. The same cancellation
    // given both as retCancNFe and as an event passes, since the protocol is the same.
    for (const Cancelamento &c : cancelamentos)
        if (c.protocolo.isEmpty())
            throw RespostaRecusada(QStringLiteral("a consulta traz o cancelamento registrado da NF-e (%1) sem o número "
                                                  "do seu protocolo (%2).")
                                       .arg(c.nome, c.campo));
    for (const Cancelamento &c : cancelamentos)
        if (c.protocolo != cancelamentos.first().protocolo)
            throw RespostaRecusada(QStringLiteral("a consulta traz dois cancelamentos registrados da NF-e, cada um "
                                                  "com o seu protocolo (%1; %2); uma nota é cancelada uma vez só.")
                                       .arg(descrever(cancelamentos.first()), descrever(c)));
}

} // namespace

// Reads in three stages: the fields and parts, each kept only where the status allows it; the
// layout of the whole; then the signature and the agreement between status, protocol and
// cancellations. The checks come last because they need every part already read.
bool TRetConsSitNFe::LerXml()
{
    return LerSeguro(
        MsgErro,
        [&] {
            // Emptied at the start because the checks at the end use it to tell whether this
            // answer brought a protocol; m_protNFe is not reset and cannot tell that.
            XMLprotNFe.clear();
            const xml::SourceDocument doc = CarregarComTexto(XmlRetorno, *Limites);
            const xml::Element r = doc.root();
            const QString ns = QString::fromLatin1(kNamespaceNFe);
            // Before anything is looked up by name: an element of another
            // namespace is named as such, never taken nor missed.
            ConferirNamespaces(r, ns);
            versao = Atributo(r, QStringLiteral("versao"));
            verAplic = Texto(r, QStringLiteral("verAplic"));
            tpAmb = Ambiente(r, QStringLiteral("tpAmb"));
            cUF = Inteiro(r, QStringLiteral("cUF"));
            nRec = Texto(r, QStringLiteral("nRec"));
            cStat = CodigoSituacao(r);
            xMotivo = Texto(r, QStringLiteral("xMotivo"));
            dhRecbto = DataHora(r, QStringLiteral("dhRecbto"));
            chNfe = Texto(r, QStringLiteral("chNFe"));

            // The statuses whose protocol is taken. 104 is the batch status, here because
            // LerRespostaSincrona reads batch answers through this same method.
            static const QList<int> comProtocolo{100, 101, 104, 150, 151, 155};
            const xml::Element prot = Filho(r, QStringLiteral("protNFe"));
            if (comProtocolo.contains(cStat) && prot) {
                if (prot.namespaceUri() != ns)
                    throw ErroLeitura(QStringLiteral("O protocolo (protNFe) da resposta não está no namespace da NF-e"));
                // Kept for nfeProc, whose namespace is the layout's.
                XMLprotNFe = doc.standaloneText(prot, ns);
                const xml::Element inf = Filho(prot, QStringLiteral("infProt"));
                LerInfProt(inf, QStringLiteral("chNFe"), *m_protNFe);
            }
            // A protocol beside any other status is not taken; what it says
            // is still weighed against the status below.
            int situacaoDoProtocoloAvulso = 0;
            // Only the status is read, without touching m_protNFe or XMLprotNFe. Example: cStat
            // 217 beside a protocol with 100 stores 100 here and is refused at the end.
            if (!comProtocolo.contains(cStat) && prot)
                situacaoDoProtocoloAvulso = CodigoSituacao(Filho(prot, QStringLiteral("infProt")));

            m_retCancNFe.cStat = 0;
            const xml::Element inf = Filho(Filho(r, QStringLiteral("retCancNFe")), QStringLiteral("infCanc"));
            if ((cStat == 101 || cStat == 151 || cStat == 155) && inf) {
                m_retCancNFe.versao = Atributo(Filho(r, QStringLiteral("retCancNFe")), QStringLiteral("versao"));
                m_retCancNFe.tpAmb = Ambiente(inf, QStringLiteral("tpAmb"));
                m_retCancNFe.verAplic = Texto(inf, QStringLiteral("verAplic"));
                m_retCancNFe.cStat = CodigoSituacao(inf);
                m_retCancNFe.xMotivo = Texto(inf, QStringLiteral("xMotivo"));
                m_retCancNFe.cUF = Inteiro(inf, QStringLiteral("cUF"));
                m_retCancNFe.chNFE = Texto(inf, QStringLiteral("chNFe"));
                m_retCancNFe.dhRecbto = DataHora(inf, QStringLiteral("dhRecbto"));
                m_retCancNFe.nProt = Texto(inf, QStringLiteral("nProt"));
            }

            // Each event read on its own, as it is kept: with the namespace
            // it takes from the answer.
            m_procEventoNFe = std::make_unique<TRetEventoNFeCollection>();
            // Each event is turned into a text of its own and read by its own reader, with that
            // reader's checks. One bad event fails the whole consultation. A refused event and an
            // unreadable one raise different errors, both giving its position counted from 1.
            const QList<xml::Element> eventos = r.findAllAnyNs(QStringLiteral("procEventoNFe"));
            ConferirPartes(eventos.size(), QStringLiteral("eventos (procEventoNFe)"), *Limites);
            for (int i = 0; i < eventos.size(); ++i) {
                TRetEventoNFe &ev = m_procEventoNFe->New().RetEventoNFe;
                ev.XmlRetorno = doc.standaloneText(eventos[i]);
                if (!ev.LerXml()) {
                    if (ev.Recusado)
                        throw RespostaRecusada(QStringLiteral("o evento %1 da consulta não vale: %2").arg(i + 1).arg(ev.MsgErro));
                    throw ErroLeitura(QStringLiteral("Evento %1 da consulta ilegível: %2").arg(i + 1).arg(ev.MsgErro));
                }
            }
            ConferirLeiauteMensagem(r);

            // What the authority signed holds, and the answer says one thing.
            if (!XMLprotNFe.isEmpty())
                ConferirAssinaturaDaSefaz(prot, QStringLiteral("infProt"));
            // A status outside both groups, such as the batch's 104, skips the comparisons that
            // depend on these two flags.
            const bool autorizada = cStat == 100 || cStat == 150;
            const bool cancelada = cStat == 101 || cStat == 151 || cStat == 155;
            const QList<Cancelamento> cancelamentos = cancelamentosRegistrados(m_retCancNFe, *m_procEventoNFe);
            conferirCancelamentos(cancelamentos);
            const QString cancelamento = cancelamentos.isEmpty() ? QString() : descrever(cancelamentos.first());
            // Status and cancellations must agree both ways: 100 with a registered cancellation is
            // refused, and so is 101 without one.
            if (autorizada && !cancelamento.isEmpty())
                throw RespostaRecusada(QStringLiteral("a consulta diz que a NF-e está autorizada (cStat %1) e traz o seu "
                                                      "cancelamento registrado (%2).")
                                           .arg(cStat)
                                           .arg(cancelamento));
            if (cancelada && cancelamento.isEmpty())
                throw RespostaRecusada(QStringLiteral("a consulta diz que a NF-e foi cancelada (cStat %1) e não traz o "
                                                      "cancelamento registrado (procEventoNFe ou retCancNFe).")
                                           .arg(cStat));
            // A cancelled note keeps the protocol that once authorized it, so 100 or 150 is
            // expected here for both groups. XMLprotNFe is tested because without a protocol in
            // this answer the status could be from an earlier reading.
            const int situacaoProtocolo = m_protNFe->cStat;
            if ((autorizada || cancelada) && !XMLprotNFe.isEmpty() && situacaoProtocolo != 100 && situacaoProtocolo != 150)
                throw RespostaRecusada(QStringLiteral("a consulta diz que a NF-e foi %1 (cStat %2) e o protocolo dela "
                                                      "(protNFe/infProt/cStat) é %3, que não autoriza.")
                                           .arg(autorizada ? QStringLiteral("autorizada") : QStringLiteral("cancelada"))
                                           .arg(cStat)
                                           .arg(situacaoProtocolo));
            // The mirror: a status that does not authorize (a denial, a key
            // the authority does not hold) beside a protocol that does.
            if (situacaoDoProtocoloAvulso == 100 || situacaoDoProtocoloAvulso == 150) {
                // This only chooses the wording: 302 reads as denied, 217 as unknown to the
                // authority, the rest as not authorized. The answer is refused in all three cases.
                const bool denegada = cStat == 110 || cStat == 205 || (cStat >= 301 && cStat <= 303);
                throw RespostaRecusada(QStringLiteral("a consulta diz que a NF-e %1 (cStat %2) e o protocolo dela "
                                                      "(protNFe/infProt/cStat) é %3, que autoriza o uso.")
                                           .arg(denegada        ? QStringLiteral("teve o uso denegado")
                                                : cStat == 217 ? QStringLiteral("não consta na base de dados da SEFAZ")
                                                               : QStringLiteral("não está autorizada"))
                                           .arg(cStat)
                                           .arg(situacaoDoProtocoloAvulso));
            }
        },
        &Recusada);
}

// Reads the answer to a synchronous sending with the consultation's reader, by renaming its root
// element to retConsSitNFe. Opening and closing tags are both renamed since every occurrence is
// replaced, in any letter case. A text with neither name goes to the reader unchanged.
bool LerRespostaSincrona(const QString &texto, TRetConsSitNFe &ret)
{
    static const QRegularExpression reEnvi(QStringLiteral("retEnviNFe"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression reReci(QStringLiteral("retConsReciNFe"), QRegularExpression::CaseInsensitiveOption);
    QString lido = texto;
    QRegularExpressionMatch renomeado = reEnvi.match(lido);
    if (renomeado.hasMatch()) {
        lido.replace(reEnvi, QStringLiteral("retConsSitNFe"));
    } else {
        // Tried only when retEnviNFe was not found. The match is kept because its captured text,
        // in the letter case received, goes back into the error message.
        renomeado = reReci.match(lido);
        lido.replace(reReci, QStringLiteral("retConsSitNFe"));
    }
    ret.XmlRetorno = lido;
    // The batch limits replace the consultation's on the caller's object and stay set after the
    // return, so a later LerXml on the same object uses them too.
    ret.Limites = &limites_resposta::Autorizacao;
    const bool ok = ret.LerXml();
    // What is refused is named as the authority wrote it, not by the name
    // it was read under.
    if (renomeado.hasMatch())
        ret.MsgErro.replace(QStringLiteral("retConsSitNFe"), renomeado.captured());
    return ok;
}
