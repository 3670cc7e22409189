/*
 * Reads the text of an NF-e event, sent, registered or answered, into objects, then checks that
 * what it says holds together. LerXml drives it: it parses XmlRetorno, finds the root that names
 * the kind of message, and fills InfEvento, Eventos and retEvento through LerEventos, LerEvento
 * and LerRetorno. The checks run only after the reading, over the same XML elements and the items
 * just stored, so they depend on both being in the same order. The lists are appended to, not
 * cleared, which is why the checks count back from the end. Recusado tells a message that was
 * understood but refused from one that could not be read.
 */
#include "fiscal/document/EventoRetorno.h"

#include "fiscal/document/ChaveAcessoDFe.h"
#include "fiscal/document/DFeConversao.h"
#include "fiscal/document/MensagensLeiaute.h"
#include "fiscal/document/NFeXmlReaderCampos.h"
#include "platform/xml/XmlSign.h"

#include <QRegularExpression>

#include <stdexcept>

using namespace leitura_nfe;

namespace {

using E = TVUZoTipoEvento;

// Most dates of the layout carry a time, hence the default type; the date-only fields (dPag,
// dPrevEntrega) pass T::tcDat. The offset is dropped here, so a field that must keep it, such as
// dhEvento, is read through conteudo instead.
TDateTime dataHora(const xml::Element &pai, const char *nome, T tipo = T::tcDatHor)
{
    return conteudo(pai, nome, tipo).toDateTime();
}

// Item number of a group element: its nItem attribute, else its position.
int numeroItem(const xml::Element &el, int posicao)
{
    // posicao is 1-based, as the caller increments it before the call. A missing or non-numeric
    // nItem makes toInt fail and the position is used: the second group without the attribute
    // becomes item 2.
    bool ok = false;
    const int n = ObterConteudoAtributo(el, QStringLiteral("nItem")).toInt(&ok);
    return ok ? n : posicao;
}

// A code no table names is an event this program does not map: it reads
// as teNaoMapeado, which is what that value means.
TVUZoTipoEvento tipoEvento(const xml::Element &pai)
{
    // ok is required by the conversion and ignored on purpose: an unknown event must still be
    // readable. The raw text is kept or read again wherever the exact code matters.
    bool ok = false;
    return StrToTpEvento(ok, texto(pai, "tpEvento"));
}

// The items of a list (the events of a batch, their answers): each one in
// the NF-e namespace, where this reader looks, and no more than the
// layout's 20 (the event answer's parts in the bounds). One elsewhere was
// skipped and its batch read short.
QList<xml::Element> itensDaLista(const xml::Element &pai, const char *nome)
{
    // The bound comes from the same limits that CarregarResposta is given, so both follow one
    // definition.
    constexpr qsizetype kMaximo = limites_resposta::Evento.partes;
    // The search ignores the namespace so that a misplaced element is found and reported; a search
    // limited to the NF-e namespace would not return it and nothing would show that it was there.
    const QList<xml::Element> itens = pai.findAllAnyNs(QString::fromLatin1(nome));
    for (int i = 0; i < itens.size(); ++i) {
        const QString ns = itens[i].namespaceUri();
        // Tested before the count, so an element that fails both ways is reported for its
        // namespace.
        if (ns != NamespaceNFe())
            throw EVUZoException(QStringLiteral("Arquivo xml incorreto: o %1º elemento %2 de %3 está %4, e não no "
                                                "namespace da NF-e (%5).")
                                     .arg(i + 1)
                                     .arg(QString::fromLatin1(nome), pai.localName(),
                                          ns.isEmpty() ? QStringLiteral("sem namespace")
                                                       : QStringLiteral("no namespace ") + ns,
                                          NamespaceNFe()));
        // i is zero-based: with a maximum of 20, i = 20 is the 21st element and the first one
        // refused. Messages show i + 1.
        if (i >= kMaximo)
            throw EVUZoException(QStringLiteral("Arquivo xml incorreto: o %1º elemento %2 de %3 passa do máximo de %4 "
                                                "do leiaute.")
                                     .arg(i + 1)
                                     .arg(QString::fromLatin1(nome), pai.localName())
                                     .arg(kMaximo));
    }
    // An empty list is a valid result here; LerEventos is the caller that insists on at least one.
    return itens;
}

// Turns a null element into an exception, so that a required element that is absent stops the
// reading instead of giving an object full of empty fields. Use filho alone where absence is
// acceptable.
xml::Element exigir(const xml::Element &e)
{
    if (e.isNull())
        throw std::runtime_error("elemento ausente");
    return e;
}

// Why a key is not one, naming what is wrong; empty when it is.
QString problemaDaChave(const QString &chave)
{
    // 6 + 12 + 26 = 44 characters. The twelve in the middle may be letters because the CNPJ may be
    // alphanumeric; its two check digits stay numeric and fall in the last group. \A and \z tie
    // the match to the whole text, whereas $ would also accept a line break at the end.
    static const QRegularExpression forma(QStringLiteral("\\A[0-9]{6}[0-9A-Z]{12}[0-9]{26}\\z"));
    if (!forma.match(chave).hasMatch())
        return QStringLiteral("\"%1\" não é uma chave de acesso de 44 caracteres").arg(chave.left(60));
    // The digit is calculated over the first 43 characters and compared with the 44th, at index
    // 43. The pattern above guarantees that this index exists and holds a decimal digit.
    int digito = 0;
    CalcularDigitoChave(chave.left(43), digito);
    if (chave.at(43).digitValue() != digito)
        return QStringLiteral("a chave %1 tem o dígito verificador %2, e o calculado é %3")
            .arg(chave, chave.right(1))
            .arg(digito);
    // The general validation comes last: it only answers yes or no, so the length and the check
    // digit are tested first to give a precise reason.
    if (!ValidarChave(chave))
        return QStringLiteral("a chave %1 não é uma chave de acesso válida (estado, ano e mês ou CNPJ/CPF do emitente)")
            .arg(chave);
    return {};
}

// The event is what it says it is: its Id names its type, key and
// sequence, its key is a valid one, and its key can have it.
void conferirEvento(const TInfEvento &e, const QString &codigo)
{
    // The key comes first because the steps below build on it: EventoImpossivel cuts the model out
    // of it by position, and the expected Id contains it whole.
    const QString problema = problemaDaChave(e.chNFe);
    if (!problema.isEmpty())
        throw EVUZoException(QStringLiteral("Conteúdo inválido no campo evento/infEvento/chNFe: ") + problema + u'.');
    // The event was read with its detEvento, so the substitute key is checked too (last argument
    // true).
    if (const QString impossivel = EventoImpossivel(codigo, e.chNFe, e.detEvento.chNFeRef, true); !impossivel.isEmpty())
        throw EVUZoException(QStringLiteral("O evento %1 não pode existir: %2").arg(e.id, impossivel));
    // The Id is "ID", the six-digit code, the 44-character key and the sequence padded to two
    // digits, 54 characters in all: code 110110 with sequence 1 gives "ID110110", the key and
    // "01". The code is the text of tpEvento and not the enumeration value, so an event read as
    // teNaoMapeado is compared correctly as well.
    const QString esperado = QStringLiteral("ID") + codigo + e.chNFe
        + QStringLiteral("%1").arg(e.nSeqEvento, 2, 10, QLatin1Char('0'));
    if (e.id != esperado)
        throw EVUZoException(QStringLiteral("Arquivo xml incorreto: o Id do evento é %1, e o evento é o %2 (tpEvento) "
                                            "da chave %3 (chNFe), sequência %4 (nSeqEvento), cujo Id é %5.")
                                 .arg(e.id.left(60), codigo, e.chNFe)
                                 .arg(e.nSeqEvento)
                                 .arg(esperado));
}

} // namespace

// Returns the reason why the event cannot exist for this key, or an empty text when nothing speaks
// against it. Two rules are applied: some events do not exist for model 65, and 110112 exists only
// for it. comDetalhe says whether the caller has the detEvento; without it, the lack of a
// substitute key proves nothing and that part is left out.
QString EventoImpossivel(const QString &codigo, const QString &chave, const QString &chaveSubstituta, bool comDetalhe)
{
    // The model is at positions 20 and 21 of the key, after state (2), year and month (4) and
    // CNPJ/CPF (14). An empty key gives an empty model: the first rule then lets it through, and
    // 110112 is refused as not being model 65.
    const QString modelo = chave.mid(20, 2);
    // The names are inserted at the start of the message, hence the article in each. They have
    // accents and are read as UTF-8; the codes are plain ASCII.
    static const struct {
        const char *codigo;
        const char *nome;
    } kSoDaNFe[] = {{"110110", "a carta de correção"},
                    {"210200", "a confirmação da operação pelo destinatário"},
                    {"210210", "a ciência da operação pelo destinatário"},
                    {"210220", "o desconhecimento da operação pelo destinatário"},
                    {"210240", "a operação não realizada, do destinatário"}};
    if (modelo == QLatin1String("65"))
        for (const auto &e : kSoDaNFe)
            if (codigo == QLatin1String(e.codigo))
                return QStringLiteral("%1 (%2) não existe para a NFC-e (modelo 65) da chave %3.")
                    .arg(QString::fromUtf8(e.nome), codigo, chave);
    // Any other code is settled at this point; what follows concerns cancellation by substitution
    // alone.
    if (codigo != QLatin1String("110112"))
        return {};
    if (modelo != QLatin1String("65"))
        return QStringLiteral("o cancelamento por substituição (110112) é só da NFC-e (modelo 65), e a chave %1 é do "
                              "modelo %2.")
            .arg(chave, modelo);
    // An answer (retEvento) has no detEvento, so the model is all that can be checked for it.
    if (!comDetalhe)
        return {};
    if (chaveSubstituta.isEmpty())
        return QStringLiteral("o cancelamento por substituição da chave %1 não diz que NFC-e a substitui (chNFeRef).")
            .arg(chave);
    // A document cannot replace itself. Compared before the validity test, so that this mistake
    // gets its own message.
    if (chaveSubstituta == chave)
        return QStringLiteral("o cancelamento por substituição da chave %1 dá a própria chave como a NFC-e que a "
                              "substitui (chNFeRef).")
            .arg(chave);
    // Validity comes before the model test below, which needs a key of full length to cut
    // positions 20 and 21 from.
    if (const QString problema = problemaDaChave(chaveSubstituta); !problema.isEmpty())
        return QStringLiteral("a NFC-e substituta (chNFeRef) não é uma chave válida: %1.").arg(problema);
    if (chaveSubstituta.mid(20, 2) != QLatin1String("65"))
        return QStringLiteral("a substituta (chNFeRef %1) é do modelo %2, e não uma NFC-e (65).")
            .arg(chaveSubstituta, chaveSubstituta.mid(20, 2));
    return {};
}

// Compares an answer with the event it should be about and returns the first difference, or an
// empty text when they agree. Environment is compared unconditionally; key, code and sequence only
// when the answer gives them, since an answer that registers nothing may leave them out.
QString RespostaDeOutroEvento(const TInfEvento &evento, const TRetInfEvento &r)
{
    if (r.tpAmb != evento.tpAmb)
        return QStringLiteral("a resposta é do ambiente de %1 e o evento, do ambiente de %2.")
            .arg(AmbienteDescrito(r.tpAmb), AmbienteDescrito(evento.tpAmb));
    // These three codes count as a registered event. ConferirRespostas tests the same three as
    // text, so a change here has to be made there too.
    const bool registrado = r.cStat == 135 || r.cStat == 136 || r.cStat == 155;
    // A registration has to say which key it is for; any other answer without a key goes on to the
    // remaining comparisons.
    if (r.chNFe.isEmpty() && registrado)
        return QStringLiteral("a resposta registra o evento sem dizer de que chave (chNFe).");
    if (!r.chNFe.isEmpty() && r.chNFe != evento.chNFe)
        return QStringLiteral("a resposta é da chave %1 (chNFe) e o evento, da chave %2.").arg(r.chNFe, evento.chNFe);
    const QString codigo = TpEventoToStr(evento.tpEvento);
    // The answer's side is the text as received, not its enumeration value: two different unknown
    // codes would both read as teNaoMapeado and seem equal.
    if (!r.codigoEvento.isEmpty() && r.codigoEvento != codigo)
        return QStringLiteral("a resposta é do evento %1 (tpEvento) e o evento enviado, do %2.").arg(r.codigoEvento, codigo);
    // Zero is taken as "sequence not given" and is not compared.
    if (r.nSeqEvento != 0 && r.nSeqEvento != evento.nSeqEvento)
        return QStringLiteral("a resposta é da sequência %1 (nSeqEvento) e o evento, da sequência %2.")
            .arg(r.nSeqEvento)
            .arg(evento.nSeqEvento);
    return {};
}

// Returns true only when the text was read and passed the checks for its kind. The fields and
// lists filled before a failure are not undone, so a caller that gets false must not take them as
// a complete message. Reading a second text with the same object adds its events and answers to
// those already there.
bool TRetEventoNFe::LerXml()
{
    MsgErro.clear();
    Recusado = false;
    if (XmlRetorno.isEmpty()) {
        MsgErro = QStringLiteral("Resposta vazia");
        return false;
    }
    // The whole reading runs inside this lambda. The helpers report problems by throwing, either
    // std::runtime_error or EVUZoException, and both leave the lambda towards LerComMotivo, which
    // is given MsgErro and the general text.
    return LerComMotivo(MsgErro, QStringLiteral("Evento ilegível"), [&] {
        xml::Document doc;
        CarregarResposta(doc, XmlRetorno, limites_resposta::Evento, Recusado);
        // The answer itself, or the one inside a SOAP body; any other text
        // was not understood.
        const xml::Element raiz = LocalizarResposta(
            doc.root(), {QStringLiteral("procEventoNFe"), QStringLiteral("envEvento"), QStringLiteral("NFeDFe"),
                         QStringLiteral("retEnvEvento"), QStringLiteral("evento")});
        if (raiz.isNull())
            throw std::runtime_error("o texto não é uma resposta de evento (procEventoNFe, envEvento, retEnvEvento, evento)");
        // The local name has no prefix, so a prefixed root is recognised as well; the namespace is
        // tested separately below.
        const QString nome = raiz.localName();
        // Everything is read first, so that a text read short says what it
        // holds; then it is checked.
        xml::Element mensagem = raiz;
        // eventos keeps the XML elements of the events for the checks after the reading; it stays
        // empty for a retEnvEvento, which has answers only. autorizado marks a message that pairs
        // one event with its answer and therefore must be signed and must match.
        QList<xml::Element> eventos;
        bool autorizado = false;
        // Before anything is looked up by name: an element of another
        // namespace is named as such, never taken nor missed.
        if (nome != QLatin1String("NFeDFe") && raiz.namespaceUri() == NamespaceNFe())
            ConferirNamespaces(raiz, NamespaceNFe());
        if (nome == QLatin1String("NFeDFe")) {
            // The wrapper's own namespace is not the layout's; the event in
            // it must be. One event: a second would be lost.
            const QString nomeProc = QStringLiteral("procEventoNFe");
            // The element procEventoNFe occurs twice here, one inside the other: NFeDFe holds an
            // outer one, and that holds the real event message. Each step accepts any namespace,
            // and exigir stops the reading when a level is absent. From here on mensagem is the
            // inner element, while raiz remains the wrapper.
            mensagem = exigir(FilhoUnicoQualquerNamespace(exigir(FilhoUnicoQualquerNamespace(raiz, nomeProc)), nomeProc));
            if (mensagem.namespaceUri() != NamespaceNFe())
                throw std::runtime_error("o evento (procEventoNFe) não está no namespace da NF-e");
            ConferirNamespaces(mensagem, NamespaceNFe());
            versao = ObterConteudoAtributo(mensagem, QStringLiteral("versao"));
            // The event and its one answer, as in a plain procEventoNFe: the
            // wrapper itself holds no answer.
            autorizado = true;
            eventos = LerEventos(mensagem, true);
            // The result is not used: the call is there for its check that there is no second
            // answer.
            unico(mensagem, "retEvento");
            LerRetorno(doc, mensagem);
        } else if (raiz.namespaceUri() != NamespaceNFe()) {
            throw std::runtime_error(QStringLiteral("o elemento %1 não está no namespace da NF-e").arg(nome).toStdString());
        } else if (nome == QLatin1String("procEventoNFe") || nome == QLatin1String("envEvento")) {
            versao = ObterConteudoAtributo(raiz, QStringLiteral("versao"));
            // An authorised event holds one event and its one answer; only
            // a request (envEvento) is a batch.
            autorizado = nome == QLatin1String("procEventoNFe");
            // With autorizado true exactly one event is accepted; an envEvento may bring up to the
            // layout's maximum.
            eventos = LerEventos(raiz, autorizado);
            if (autorizado)
                unico(raiz, "retEvento");
            LerRetorno(doc, raiz);
        } else if (nome == QLatin1String("retEnvEvento")) {
            LerRetorno(doc, raiz);
        } else {
            // A lone evento goes to both places, as in LerEventos: InfEvento for callers that read
            // one event, and Eventos because ConferirEventos expects one stored item per element.
            LerEvento(exigir(filho(raiz, "infEvento")), InfEvento);
            LerEvento(filho(raiz, "infEvento"), Eventos.New().InfEvento);
            // The root is the event itself, and its Signature is a child of it, which is where
            // ConferirEventos looks.
            eventos << raiz;
        }
        // mensagem and not raiz: for a NFeDFe the layout applies to the inner procEventoNFe, not
        // to the wrapper.
        ConferirLeiauteMensagem(mensagem);
        // Understood; what follows refuses it for what it says.
        Recusado = true;
        // The events are checked first, so that ConferirRegistro compares the answer with an event
        // whose Id, key and sequence are already known to agree.
        ConferirEventos(eventos, autorizado);
        if (autorizado)
            ConferirRegistro();
        if (nome != QLatin1String("evento"))
            ConferirRespostas(mensagem);
        // Reached only when no check threw. An exception from any of them skips this line and
        // leaves Recusado true, which is how the caller learns that the message was understood and
        // turned down.
        Recusado = false;
        LerSignature(raiz.findNs(QStringLiteral("Signature"), NamespaceAssinatura()), signature);
        return true;
    });
}

// Stores the events and returns their elements in the same order, which ConferirEventos relies on
// to pair each element with its item.
QList<xml::Element> TRetEventoNFe::LerEventos(const xml::Element &pai, bool bAutorizado)
{
    // Every event of a batch; InfEvento keeps the first, as one-event
    // callers read it.
    const QList<xml::Element> eventos = itensDaLista(pai, "evento");
    if (eventos.isEmpty())
        throw std::runtime_error(QStringLiteral("o elemento %1 não contém o evento (evento)").arg(pai.localName()).toStdString());
    // itensDaLista allows a whole batch; this narrows it to a single event for a registered
    // message.
    if (bAutorizado)
        unico(pai, "evento");
    // The first event is read twice, into InfEvento and into the first new item of Eventos, so the
    // two are separate objects and changing one does not change the other.
    LerEvento(exigir(filho(eventos.first(), "infEvento")), InfEvento);
    for (const xml::Element &ev : eventos)
        LerEvento(exigir(filho(ev, "infEvento")), Eventos.New().InfEvento);
    return eventos;
}

// For each event of this message, checks its identity and then its signature, and stores the
// signature in the item. Needs the last items of Eventos to be those of the given elements, in
// order.
void TRetEventoNFe::ConferirEventos(const QList<xml::Element> &eventos, bool bExigeAssinatura)
{
    // The last ones read are these (a second text appends).
    const int primeiro = Eventos.Count() - int(eventos.size());
    for (int i = 0; i < eventos.size(); ++i) {
        const xml::Element &ev = eventos[i];
        TInfEventoCollectionItem &item = Eventos[primeiro + i];
        const xml::Element inf = filho(ev, "infEvento");
        const xml::Element assinatura = unico(ev, "Signature", NamespaceAssinatura());
        LerSignature(assinatura, item.signature);
        // The code is taken from the XML again because InfEvento holds only the enumeration value,
        // which loses a code that is not mapped.
        conferirEvento(item.InfEvento, texto(inf, "tpEvento"));
        // Signed is what the author sent; a registered event without its
        // signature, or one changed after it, is not that.
        if (assinatura.isNull()) {
            // An event in a request may still be unsigned and passes; in a registered message the
            // missing signature is an error. A signature that is present is verified in both
            // cases.
            if (bExigeAssinatura)
                throw EVUZoException(QStringLiteral("O evento %1 registrado não está assinado (falta o elemento Signature).")
                                         .arg(item.InfEvento.id));
            continue;
        }
        QString erro;
        // The signature must cover the infEvento named by its Id attribute, as it stands in the
        // parsed document; the reason for a failure comes back in erro.
        if (!xml::verifyElement(ev, &erro, QStringLiteral("Id"), QStringLiteral("infEvento")))
            throw EVUZoException(QStringLiteral("A assinatura do evento %1 não confere com o evento como ele está: %2.")
                                     .arg(item.InfEvento.id, erro));
    }
}

// Used for messages with one event and one answer. Both were appended last, so the last item of
// each list is the pair to compare.
void TRetEventoNFe::ConferirRegistro() const
{
    // With either list empty there is no pair, and the index Count() - 1 below would be -1.
    if (Eventos.Count() == 0 || retEvento.Count() == 0)
        return;
    const QString motivo = RespostaDeOutroEvento(Eventos[Eventos.Count() - 1].InfEvento,
                                                 retEvento[retEvento.Count() - 1].RetInfEvento);
    if (!motivo.isEmpty())
        throw EVUZoException(QStringLiteral("A resposta (retEvento) do evento %1 não é sobre ele: %2")
                                 .arg(Eventos[Eventos.Count() - 1].InfEvento.id, motivo));
}

// Goes through the answers in the XML and not through retEvento, so only those of this message are
// seen, even when the list has others from an earlier text.
void TRetEventoNFe::ConferirRespostas(const xml::Element &mensagem) const
{
    for (const xml::Element &ret : itensDaLista(mensagem, "retEvento")) {
        const xml::Element inf = filho(ret, "infEvento");
        const QString id = ObterConteudoAtributo(inf, QStringLiteral("Id"));
        const QString descrita = id.isEmpty() ? QStringLiteral("(retEvento)") : QStringLiteral("(retEvento) %1").arg(id);
        // The signature of an answer is optional; when there is one, it has to match the answer.
        if (!unico(ret, "Signature", NamespaceAssinatura()).isNull()) {
            QString erro;
            if (!xml::verifyElement(ret, &erro, QStringLiteral("Id"), QStringLiteral("infEvento")))
                throw EVUZoException(QStringLiteral("A assinatura da SEFAZ na resposta %1 não confere com a resposta como "
                                                    "ela está: %2.")
                                         .arg(descrita, erro));
        }
        // Only registrations go on to the last check. A rejection of an impossible event is a
        // consistent answer and must not be refused here.
        const QString situacao = texto(inf, "cStat");
        if (situacao != QLatin1String("135") && situacao != QLatin1String("136") && situacao != QLatin1String("155"))
            continue;
        const QString impossivel = EventoImpossivel(texto(inf, "tpEvento"), texto(inf, "chNFe"));
        if (!impossivel.isEmpty())
            throw EVUZoException(QStringLiteral("A resposta %1 registra um evento que não pode existir: %2")
                                     .arg(descrita, impossivel));
    }
}

// Reads the fields of the message itself and then one item per retEvento. It serves all kinds with
// answers: in a procEventoNFe the fields of the batch are not at this level and only the answers
// matter.
void TRetEventoNFe::LerRetorno(const xml::Document &doc, const xml::Element &e)
{
    versao = ObterConteudoAtributo(e, QStringLiteral("versao"));
    idLote = conteudo(e, "idLote", T::tcInt64).toInt64();
    // Read only when present, so tpAmb keeps its value when the message does not give one at this
    // level.
    if (!texto(e, "tpAmb").isEmpty())
        tpAmb = codigo(e, "tpAmb", StrToTpAmb);
    verAplic = texto(e, "verAplic");
    cOrgao = inteiro(e, "cOrgao");
    cStat = codigoSituacao(e);
    xMotivo = texto(e, "xMotivo");
    for (const xml::Element &ret : itensDaLista(e, "retEvento")) {
        const xml::Element inf = filho(ret, "infEvento");
        // An answer without infEvento adds no item, so retEvento can be shorter than the number of
        // elements.
        if (inf.isNull())
            continue;
        LerInfEventoRet(doc, inf, retEvento.New().RetInfEvento);
    }
}

void TRetEventoNFe::LerInfEventoRet(const xml::Document &doc, const xml::Element &inf, TRetInfEvento &r)
{
    // Keeps the infEvento by itself as UTF-8 text without the XML declaration, beside the fields
    // read from it.
    r.XML = doc.elementToXml(inf, xml::SaveNoDeclaration | xml::SaveNoEmptyTags).toUtf8();
    r.Id = ObterConteudoAtributo(inf, QStringLiteral("Id"));
    r.tpAmb = codigo(inf, "tpAmb", StrToTpAmb);
    r.verAplic = texto(inf, "verAplic");
    r.cOrgao = inteiro(inf, "cOrgao");
    r.cStat = codigoSituacao(inf);
    r.xMotivo = texto(inf, "xMotivo");
    r.chNFe = texto(inf, "chNFe");
    // The type is stored twice: as an enumeration value, for decisions in code, and as the
    // received text, which still identifies an event that is not mapped.
    r.tpEvento = tipoEvento(inf);
    r.codigoEvento = texto(inf, "tpEvento");
    r.xEvento = texto(inf, "xEvento");
    r.nSeqEvento = inteiro(inf, "nSeqEvento");
    // CNPJDest receives the CPF when the recipient has no CNPJ, so its content may be either
    // document.
    r.CNPJDest = texto(inf, "CNPJDest");
    if (r.CNPJDest.isEmpty())
        r.CNPJDest = texto(inf, "CPFDest");
    r.emailDest = texto(inf, "emailDest");
    r.cOrgaoAutor = inteiro(inf, "cOrgaoAutor");
    r.dhRegEvento = dataHora(inf, "dhRegEvento");
    r.nProt = texto(inf, "nProt");
    // chNFePend may repeat; each occurrence becomes an item, in document order.
    for (const xml::Element &p : filhos(inf, "chNFePend"))
        r.chNFePend.New().ChavePend = ObterConteudoTag(p, T::tcStr).toString();
}

// Fills one event from its infEvento. detEvento is read last and may be absent, in which case
// evento.detEvento is left as it was.
void TRetEventoNFe::LerEvento(const xml::Element &inf, TInfEvento &e)
{
    e.id = ObterConteudoAtributo(inf, QStringLiteral("Id"));
    e.SetcOrgao(inteiro(inf, "cOrgao"));
    e.tpAmb = codigo(inf, "tpAmb", StrToTpAmb);
    e.CNPJ = ObterCNPJCPFTag(inf);
    e.chNFe = texto(inf, "chNFe");
    // The time keeps the offset it was written with.
    const TVUZoConteudo quando = conteudo(inf, "dhEvento", T::tcDatHor);
    e.dhEvento = quando.toDateTime();
    // The offset is stored together with the time it belongs to, as toDateTime alone does not
    // carry it.
    e.FusodhEvento.Guardar(e.dhEvento, quando.fuso());
    // Must be set before LerDetEvento is called: LerDetReforma chooses the groups to read by this
    // value.
    e.tpEvento = tipoEvento(inf);
    e.nSeqEvento = inteiro(inf, "nSeqEvento");
    e.versaoEvento = texto(inf, "verEvento");
    const xml::Element det = filho(inf, "detEvento");
    if (!det.isNull())
        LerDetEvento(det, e);
}

// Reads the fields of the classic layouts without looking at the event type, as their names do not
// clash, and leaves to LerDetReforma the groups whose meaning depends on the type.
void TRetEventoNFe::LerDetEvento(const xml::Element &det, TInfEvento &evento)
{
    TDetEvento &d = evento.detEvento;
    // A code is read only when given; a code no table knows fails the
    // reading instead of becoming the table's first value.
    auto dado = [&det](const char *nome) { return !texto(det, nome).isEmpty(); };

    d.versao = ObterConteudoAtributo(det, QStringLiteral("versao"));
    d.descEvento = texto(det, "descEvento");
    d.xCorrecao = texto(det, "xCorrecao");
    d.SetxCondUso(texto(det, "xCondUso"));
    d.nProt = texto(det, "nProt");
    d.xJust = texto(det, "xJust");

    d.cOrgaoAutor = inteiro(det, "cOrgaoAutor");
    if (dado("tpAutor"))
        d.tpAutor = codigo(det, "tpAutor", StrToTipoAutor);
    d.verAplic = texto(det, "verAplic");
    d.dhEmi = dataHora(det, "dhEmi");
    if (dado("tpNF"))
        d.tpNF = codigo(det, "tpNF", StrToTpNF);
    d.IE = texto(det, "IE");

    d.dhEntrega = dataHora(det, "dhEntrega");
    d.nDoc = texto(det, "nDoc");
    d.xNome = texto(det, "xNome");
    // Coordinates are read with six decimal places, unlike the amounts, which use two.
    d.latGPS = decimal(det, "latGPS", T::tcDe6);
    d.longGPS = decimal(det, "longGPS", T::tcDe6);
    d.hashComprovante = texto(det, "hashComprovante");
    d.dhHashComprovante = dataHora(det, "dhHashComprovante");
    d.nProtEvento = texto(det, "nProtEvento");
    d.idPedidoCancelado = texto(det, "idPedidoCancelado");
    // The key of the document that replaces a cancelled one (110112).
    d.chNFeRef = texto(det, "chNFeRef");

    if (dado("tpAutorizacao"))
        d.tpAutorizacao = codigo(det, "tpAutorizacao", StrToAutorizacao);
    d.dhTentativaEntrega = dataHora(det, "dhTentativaEntrega");
    d.nTentativa = inteiro(det, "nTentativa");
    d.tpMotivo = codigo(det, "tpMotivo", StrToTpMotivo);
    d.xJustMotivo = texto(det, "xJustMotivo");
    d.hashTentativaEntrega = texto(det, "hashTentativaEntrega");
    d.dhHashTentativaEntrega = dataHora(det, "dhHashTentativaEntrega");

    // The EPEC of an NF-e carries its values inside dest; that of an NFC-e
    // directly in detEvento. Both shapes are read.
    const xml::Element dest = filho(det, "dest");
    if (!dest.isNull()) {
        d.dest.UF = texto(dest, "UF");
        d.dest.CNPJCPF = ObterCNPJCPFTag(dest);
        d.dest.idEstrangeiro = texto(dest, "idEstrangeiro");
        d.dest.IE = texto(dest, "IE");
    }
    // The presence of vNF in dest decides where all three amounts are read. An NFC-e whose dest
    // only identifies the recipient has no vNF there, so the values come from detEvento; the same
    // happens when there is no dest.
    const xml::Element valores = !filho(dest, "vNF").isNull() ? dest : det;
    d.vNF = conteudo(valores, "vNF", T::tcDe2).toCurrency();
    d.vICMS = conteudo(valores, "vICMS", T::tcDe2).toCurrency();
    d.vST = conteudo(valores, "vST", T::tcDe2).toCurrency();

    if (const xml::Element aut = primeiro(det, "autXML"); !aut.isNull())
        d.autXML.New().CNPJCPF = ObterCNPJCPFTag(aut);

    // The writer puts the item number in the numItem attribute; a child
    // element of that name is taken when there is no attribute.
    for (const xml::Element &i : filhos(det, "itemPedido")) {
        TitemPedidoCollectionItem &item = d.itemPedido.New();
        bool okNum = false;
        const int n = ObterConteudoAtributo(i, QStringLiteral("numItem")).toInt(&okNum);
        // numItem="3" gives 3; without a numeric attribute the child element numItem is read.
        item.numItem = okNum ? n : inteiro(i, "numItem");
        item.qtdeItem = conteudo(i, "qtdeItem", T::tcDe2).toCurrency();
    }

    for (const xml::Element &p : filhos(det, "detPag")) {
        TdetPagCollectionItem &pag = d.detPag.New();
        pag.indPag = StrToIndicadorPagamento(texto(p, "indPag"));
        // Tested first, as with dado above: codigo is meant for a code that was given. The same
        // applies to tBand.
        if (!texto(p, "tPag").isEmpty())
            pag.tPag = codigo(p, "tPag", StrToFormaPagamento);
        pag.xPag = texto(p, "xPag");
        pag.vPag = conteudo(p, "vPag", T::tcDe2).toCurrency();
        pag.dPag = dataHora(p, "dPag", T::tcDat);
        pag.CNPJPag = texto(p, "CNPJPag");
        pag.UFPag = texto(p, "UFPag");
        pag.CNPJIF = texto(p, "CNPJIF");
        if (!texto(p, "tBand").isEmpty())
            pag.tBand = codigo(p, "tBand", StrToBandeiraCartao);
        pag.cAut = texto(p, "cAut");
        pag.CNPJReceb = texto(p, "CNPJReceb");
        pag.UFReceb = texto(p, "UFReceb");
    }

    // Comes after the common fields and uses evento.tpEvento, not the element names, to decide
    // what else to read.
    LerDetReforma(det, evento);
}

// The switch on the type is necessary because layouts share group names: gConsumo fills
// gConsumoZFM in one type and gConsumo in another, and gPerecimento fills gPerecimentoForn or
// gPerecimento. Reading by name alone would mix them.
void TRetEventoNFe::LerDetReforma(const xml::Element &det, TInfEvento &evento)
{
    TDetEvento &d = evento.detEvento;
    // Calls lerItem for each group with its item number. The position advances for every group,
    // numbered or not: of two groups where only the second has nItem="7", the items are 1 and 7.
    auto lerGrupos = [&](const char *nome, auto &&lerItem) {
        int posicao = 0;
        for (const xml::Element &el : filhos(det, nome))
            lerItem(el, numeroItem(el, ++posicao));
    };

    switch (evento.tpEvento) {
    case E::teCancGenerico:
        d.tpEventoAut = texto(det, "tpEventoAut");
        d.nProtEvento = texto(det, "nProtEvento");
        break;
    case E::teImporALCZFM:
        lerGrupos("gConsumo", [&](const xml::Element &el, int n) {
            auto &i = d.gConsumoZFM.New();
            i.nItem = n;
            i.vIBS = decimal(el, "vIBS");
            i.vCBS = decimal(el, "vCBS");
            // The stock group is optional; without it the item keeps the initial values of its
            // gControleEstoque. Quantities have four decimal places, and the element names change
            // with the event type.
            if (const xml::Element g = filho(el, "gControleEstoque"); !g.isNull()) {
                i.gControleEstoque.qtde = decimal(g, "qtde", T::tcDe4);
                i.gControleEstoque.unidade = texto(g, "unidade");
            }
        });
        break;
    case E::tePerecPerdaRouboFurtoTranspContratFornec:
        lerGrupos("gPerecimento", [&](const xml::Element &el, int n) {
            auto &i = d.gPerecimentoForn.New();
            i.nItem = n;
            i.vIBS = decimal(el, "vIBS");
            i.vCBS = decimal(el, "vCBS");
            if (const xml::Element g = filho(el, "gControleEstoque"); !g.isNull()) {
                i.gControleEstoque.qPerecimento = decimal(g, "qPerecimento", T::tcDe4);
                i.gControleEstoque.uPerecimento = texto(g, "uPerecimento");
                // In this layout the stock group has its own vIBS and vCBS, kept apart from those
                // of the item above.
                i.gControleEstoque.vIBS = decimal(g, "vIBS");
                i.gControleEstoque.vCBS = decimal(g, "vCBS");
            }
        });
        break;
    case E::teFornecNaoRealizPagAntec:
        lerGrupos("gItemNaoFornecido", [&](const xml::Element &el, int n) {
            auto &i = d.gItemNaoFornecido.New();
            i.nItem = n;
            i.vIBS = decimal(el, "vIBS");
            i.vCBS = decimal(el, "vCBS");
            if (const xml::Element g = filho(el, "gControleEstoque"); !g.isNull()) {
                i.gControleEstoque.qNaoFornecida = decimal(g, "qNaoFornecida", T::tcDe4);
                i.gControleEstoque.uNaoFornecida = texto(g, "uNaoFornecida");
            }
        });
        break;
    case E::teSolicApropCredPres: {
        // An unknown code fails the reading instead of becoming a value
        // outside the enumeration.
        auto lerCredito = [&](const xml::Element &g, TgIBSgCBS &destino) {
            if (g.isNull())
                return;
            const QString codigo = texto(g, "cCredPres");
            // A code that converts to cpNenhum is refused too: a credit group that is present has
            // to name a real credit.
            if (!TryStrTocCredPres(codigo, destino.cCredPres) || destino.cCredPres == TcCredPres::cpNenhum)
                throw EVUZoException(QStringLiteral("Valor string inválido para TcCredPres: %1").arg(codigo));
            destino.pCredPres = decimal(g, "pCredPres");
            destino.vCredPres = decimal(g, "vCredPres");
        };
        lerGrupos("gCredPres", [&](const xml::Element &el, int n) {
            auto &i = d.gCredPres.New();
            i.nItem = n;
            i.vBC = decimal(el, "vBC");
            lerCredito(filho(el, "gIBS"), i.gIBS);
            lerCredito(filho(el, "gCBS"), i.gCBS);
        });
        break;
    }
    case E::teDestItemConsPessoal:
        lerGrupos("gConsumo", [&](const xml::Element &el, int n) {
            auto &i = d.gConsumo.New();
            i.nItem = n;
            i.vIBS = decimal(el, "vIBS");
            i.vCBS = decimal(el, "vCBS");
            if (const xml::Element g = filho(el, "gControleEstoque"); !g.isNull()) {
                i.gControleEstoque.qConsumo = decimal(g, "qConsumo", T::tcDe4);
                i.gControleEstoque.uConsumo = texto(g, "uConsumo");
            }
            if (const xml::Element r = filho(el, "DFeReferenciado"); !r.isNull()) {
                // Here nItem is a child element and refers to the item in the referenced document;
                // it is unrelated to the nItem attribute of the group, which went into i.nItem.
                i.DFeReferenciado.nItem = inteiro(r, "nItem");
                i.DFeReferenciado.chaveAcesso = texto(r, "chaveAcesso");
            }
        });
        break;
    case E::tePerecPerdaRouboFurtoTranspContratAqu:
        lerGrupos("gPerecimento", [&](const xml::Element &el, int n) {
            auto &i = d.gPerecimento.New();
            i.nItem = n;
            i.vIBS = decimal(el, "vIBS");
            i.vCBS = decimal(el, "vCBS");
            if (const xml::Element g = filho(el, "gControleEstoque"); !g.isNull()) {
                i.gControleEstoque.qPerecimento = decimal(g, "qPerecimento", T::tcDe4);
                i.gControleEstoque.uPerecimento = texto(g, "uPerecimento");
            }
        });
        break;
    // These three events carry the same single answer, so they share one field; evento.tpEvento
    // tells which request it refers to.
    case E::teAceiteDebitoApuracaoNotaCredito:
    case E::teManifPedTransfCredIBSSucessao:
    case E::teManifPedTransfCredCBSSucessao:
        d.indAceitacao = StrToIndAceitacao(texto(det, "indAceitacao"));
        break;
    case E::teImobilizacaoItem:
        lerGrupos("gImobilizacao", [&](const xml::Element &el, int n) {
            auto &i = d.gImobilizacao.New();
            i.nItem = n;
            i.vIBS = decimal(el, "vIBS");
            i.vCBS = decimal(el, "vCBS");
            if (const xml::Element g = filho(el, "gControleEstoque"); !g.isNull()) {
                i.gControleEstoque.qImobilizado = decimal(g, "qImobilizado", T::tcDe4);
                i.gControleEstoque.uImobilizado = texto(g, "uImobilizado");
            }
        });
        break;
    case E::teSolicApropCredCombustivel:
        lerGrupos("gConsumoComb", [&](const xml::Element &el, int n) {
            auto &i = d.gConsumoComb.New();
            i.nItem = n;
            i.vIBS = decimal(el, "vIBS");
            i.vCBS = decimal(el, "vCBS");
            if (const xml::Element g = filho(el, "gControleEstoque"); !g.isNull()) {
                i.gControleEstoque.qComb = decimal(g, "qComb", T::tcDe4);
                i.gControleEstoque.uComb = texto(g, "uComb");
            }
        });
        break;
    // This group has only the two credit amounts, with no stock control to read.
    case E::teSolicApropCredBensServicos:
        lerGrupos("gCredito", [&](const xml::Element &el, int n) {
            auto &i = d.gCredito.New();
            i.nItem = n;
            i.vCredIBS = decimal(el, "vCredIBS");
            i.vCredCBS = decimal(el, "vCredCBS");
        });
        break;
    case E::teAtualizacaoDataPrevisaoEntrega:
        d.dPrevEntrega = dataHora(det, "dPrevEntrega", T::tcDat);
        break;
    // Classic events were already read in full by LerDetEvento, and an unmapped type has no groups
    // known here; neither is an error.
    default:
        break;
    }
}
