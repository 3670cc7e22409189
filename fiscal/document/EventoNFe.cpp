/*
 * Builds the XML request for a batch of NF-e events: an envEvento root with the batch number and
 * one evento element for each entry. GerarXml first passes every entry through ConferirEvento,
 * which may throw, then has GerarEvento build each element and leaves the serialized text in
 * XmlEnvio. GerarEvento writes the fields common to all types and leaves the rest to
 * GerarDetEvento, which tries GerarDetClassico and then GerarDetReforma. Content problems found
 * while building become alerts and do not stop the generation. The accent option is shared state,
 * changed only while the detail of one event is written.
 */
#include "fiscal/document/EventoNFe.h"

#include "fiscal/document/ChaveAcessoDFe.h"
#include "fiscal/document/DFeConversao.h"
#include "fiscal/document/NFeProc.h"
#include "fiscal/document/VUZoException.h"
#include "platform/base/DocumentChecks.h"

namespace {

using T = TVUZoTipoCampo;
using E = TVUZoTipoEvento;

// Ends in a blank because each use appends its own limit, as in "Máximo 20" or "Máximo 990".
const QString kMaximoOcorrencias = QStringLiteral("Número de ocorrências maior que o máximo permitido - Máximo ");
const QString kConteudoInvalido = QStringLiteral("Conteúdo inválido");
// Sent as xCondUso only when the event grants the permission. Its accents survive because
// mantemAcentos covers that event type.
const QString kCondUsoAtorInteressado = QStringLiteral(
    "O emitente ou destinatário da NF-e, declara que permite o transportador declarado no campo CNPJ/CPF deste "
    "evento a autorizar os transportadores subcontratados ou redespachados a terem acesso ao download da NF-e");

// The key exactly as given, 44 characters with the right check digit.
bool chaveValida(const QString &chave)
{
    int dv = 0;
    // The size is tested first, so chave[43] is only read when it exists. Comparing with the
    // filtered key rejects one that holds anything the filter would change, such as separators.
    // The digit is computed from the first 43 characters and compared with the last; a letter
    // there has digitValue -1 and does not match a check digit.
    return chave.size() == 44 && CaracteresChaveAcesso(chave) == chave && CalcularDigitoChave(chave.left(43), dv)
        && chave[43].digitValue() == dv;
}

// Inclusive range over the enum's ordinals. The order of TVUZoTipoEvento therefore matters: moving
// a type, or inserting one between two limits, changes the answers of ehManifestacao,
// mantemAcentos and GerarDetReforma.
bool entre(E tipo, E primeiro, E ultimo)
{
    return Ord(tipo) >= Ord(primeiro) && Ord(tipo) <= Ord(ultimo);
}

// GerarEvento asks this to keep the author of a manifestation from being cut down to a CPF.
bool ehManifestacao(E tipo)
{
    return entre(tipo, E::teManifDestConfirmacao, E::teManifDestOperNaoRealizada);
}

// Types whose texts keep their accents whatever the options say.
bool mantemAcentos(E tipo)
{
    // The range ends at the same type as the one in GerarDetReforma, so a type added to the enum
    // after teAtualizacaoDataPrevisaoEntrega falls outside both until the two limits are moved.
    return tipo == E::teAtorInteressadoNFe || tipo == E::teCancConcFinanceira
        || entre(tipo, E::tePagIntegLibCredPresAdq, E::teAtualizacaoDataPrevisaoEntrega);
}

// Local state of an IBGE code; the national codes 90 and 91 count as DF.
QString ufDoOrgao(int codigo)
{
    // 53 is the IBGE code of DF, so 91 is looked up as 53, while a state code such as 35 passes
    // unchanged.
    return UFdoCodigoIBGE(codigo == 90 || codigo == 91 ? 53 : codigo);
}

} // namespace

// The offset comes from the first source that has one: the text the time was read from,
// TimeZoneStr, the state, then -03:00. It is only appended and the clock time is not converted, so
// 10:00 with -04:00 is written as 10:00:00-04:00. With an offset in that form the result has 19 +
// 6 = 25 characters, the exact size several tags ask for.
QString TEventoNFe::DataHoraComFuso(TDateTime dataHora, const QString &uf, const TFusoLido &lido) const
{
    const QDateTime dt = ToQDateTime(dataHora);
    // A time read from an event keeps the offset it was written with.
    QString offset = lido.Para(dataHora);
    // A configured offset outranks the state's own, so uf only counts when TimeZoneStr is blank.
    if (offset.isEmpty())
        offset = TimeZoneStr.trimmed();
    if (offset.isEmpty())
        offset = OffsetUTCdaUF(uf);
    // Last resort for a state that yields no offset, so that the time does not go out without one.
    if (offset.isEmpty())
        offset = QStringLiteral("-03:00");
    return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + offset;
}

// Changes the event in place: the normalized justification replaces the one given, and the
// generators later write that stored text. It has to run before them, which GerarXml ensures.
// Types without a case here pass unchecked.
void TEventoNFe::ConferirEvento(TInfEvento &e)
{
    TDetEvento &d = e.detEvento;
    switch (e.tpEvento) {
    case E::teCancelamento:
        d.xJust = NormalizarJustificativa(d.xJust, QStringLiteral("do cancelamento"));
        break;
    case E::teCancSubst:
        d.xJust = NormalizarJustificativa(d.xJust, QStringLiteral("do cancelamento por substituição"));
        break;
    case E::teManifDestOperNaoRealizada:
        d.xJust = NormalizarJustificativa(d.xJust, QStringLiteral("da operação não realizada"));
        break;
    case E::teManifDestDesconhecimento:
        // The justification is optional for this type, so an absent or blank one is left alone
        // instead of being put through the normalization. GerarDetClassico writes the tag with
        // zero as its minimum occurrence for the same reason.
        if (!d.xJust.trimmed().isEmpty())
            d.xJust = NormalizarJustificativa(d.xJust, QStringLiteral("do desconhecimento da operação"));
        break;
    // The model is in characters 21 and 22 of the key. Anything other than 55, including a key too
    // short to have a model, must bring a state and one identification. What passes here also
    // meets the condition under which GerarDetClassico writes the recipient of such a key.
    case E::teEPECNFe:
        // The NFC-e's EPEC layout has no form without the recipient; a
        // request without one could only be refused after signing.
        if (CaracteresChaveAcesso(e.chNFe).mid(20, 2) != QLatin1String("55")
            && (d.dest.UF.trimmed().isEmpty() || (d.dest.CNPJCPF.trimmed().isEmpty() && d.dest.idEstrangeiro.trimmed().isEmpty())))
            throw EVUZoException(QStringLiteral("O EPEC da NFC-e %1 exige o destinatário: informe a UF e o CPF, o CNPJ ou "
                                                "a identificação do estrangeiro do consumidor.")
                                     .arg(e.chNFe));
        break;
    default: break;
    }
}

// The result is always true: a refusal comes as an exception and doubtful content as alerts, so
// callers have to look at both. When a check throws, the alerts, the document and XmlEnvio still
// hold the previous run, though entries checked before it may already have their justification
// replaced.
bool TEventoNFe::GerarXml()
{
    // Refused before anything is built, and so before anything is signed.
    for (TInfEventoCollectionItem &item : Evento)
        ConferirEvento(item.InfEvento);
    // Cleared once for the batch and not for each event, so the list ends up with the alerts of
    // all entries together.
    ListaDeAlertas.clear();
    Document().clear();

    const QString ns = QString::fromLatin1(kNamespaceNFe);
    xml::Element raiz = CriarElemento(QStringLiteral("envEvento"), ns);
    raiz.setAttribute(QStringLiteral("versao"), Versao);
    Document().setRoot(raiz);
    // Taken back from the document so that the children below are added to the very root that
    // toXml will serialize.
    raiz = Document().root();

    raiz.appendChild(AdicionarTag(T::tcInt64, QStringLiteral("#1"), QStringLiteral("idLote"), 1, 15, 1, idLote,
                                  QStringLiteral("Numero do Lote")));
    for (TInfEventoCollectionItem &item : Evento)
        raiz.appendChild(GerarEvento(item));
    // The limit only raises an alert. With 21 entries all 21 evento elements are already in the
    // document and stay there.
    if (Evento.Count() > 20)
        AdicionarAlerta(QStringLiteral("#1"), QStringLiteral("evento"), QString(), kMaximoOcorrencias + QStringLiteral("20"));

    // Indentation would only add blanks between the elements once the line
    // breaks are gone, so the request is always written compact.
    QString texto = Document().toXml(xml::SaveNoDeclaration | xml::SaveNoEmptyTags);
    // Every kind of line break is reduced to a single one and then removed, with nothing put in
    // its place: "a\r\nb\rc" becomes "a\nb\nc" and then "abc". The same happens to a literal break
    // inside a field's text, so the words around it are joined.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    texto.remove(QLatin1Char('\n'));
    XmlEnvio = texto;
    return true;
}

// The length alone decides: 14 characters make a CNPJ and anything else, even an empty text, goes
// out as a CPF. Callers must strip the punctuation first, since a formatted CNPJ has 18 characters
// and would take the CPF branch. A number that fails validation is still written and adds an
// alert.
void TEventoNFe::GerarCNPJCPF(xml::Element &pai, const QString &documento, const QString &idCNPJ,
                              const QString &idCPF)
{
    if (documento.size() == 14) {
        Anexar(pai, AdicionarTag(T::tcStr, idCNPJ, QStringLiteral("CNPJ"), 14, 14, 1, documento, QStringLiteral("CNPJ(MF)")));
        if (!ValidarCNPJNumero(documento))
            AdicionarAlerta(idCNPJ, QStringLiteral("CNPJ"), QStringLiteral("CNPJ(MF)"), kConteudoInvalido);
    } else {
        Anexar(pai, AdicionarTag(T::tcStr, idCPF, QStringLiteral("CPF"), 11, 11, 1, documento, QStringLiteral("CPF")));
        if (!ValidarCPFNumero(documento))
            AdicionarAlerta(idCPF, QStringLiteral("CPF"), QStringLiteral("CPF"), kConteudoInvalido);
    }
}

// Builds one evento element and also stores the computed Id in the item itself, replacing any it
// had. The fields are appended in the order the layout lists them, so moving a line changes the
// document.
xml::Element TEventoNFe::GerarEvento(TInfEventoCollectionItem &item)
{
    TInfEvento &e = item.InfEvento;
    const QString chave = CaracteresChaveAcesso(e.chNFe);
    // Two letters, six digits of type, 44 characters of key and a sequence padded to two digits
    // give 2 + 6 + 44 + 2 = 54. Sequence 1 becomes "01".
    e.id = QStringLiteral("ID") + e.TipoEvento() + chave + QStringLiteral("%1").arg(e.nSeqEvento, 2, 10, QLatin1Char('0'));
    // A shorter Id means that the key or the type came up short. It is reported but still used.
    if (e.id.size() < 54)
        AdicionarAlerta(QStringLiteral("HP07"), QStringLiteral("ID"), QString(), QStringLiteral("ID de Evento inválido"));

    xml::Element evento = CriarElemento(QStringLiteral("evento"), QString::fromLatin1(kNamespaceNFe));
    evento.setAttribute(QStringLiteral("versao"), Versao);
    xml::Element inf = CriarElemento(QStringLiteral("infEvento"));
    inf.setAttribute(QStringLiteral("Id"), e.id);

    Anexar(inf, AdicionarTag(T::tcInt, QStringLiteral("HP08"), QStringLiteral("cOrgao"), 1, 2, 1, e.cOrgao()));
    Anexar(inf, AdicionarTag(T::tcStr, QStringLiteral("HP09"), QStringLiteral("tpAmb"), 1, 1, 1, TpAmbToStr(e.tpAmb),
                             QStringLiteral("Identificação do Ambiente")));

    // The author: the given document, else the issuer in the key. An
    // individual issuer (series 910-969) has its CPF inside a CNPJ-sized
    // field, except in the recipient's manifestations.
    // The letters of an alphanumeric CNPJ stay, as in the documents.
    QString autor = DigitosELetras(e.CNPJ);
    // Characters 7 to 20 of the key hold the issuer's document, always in 14 positions.
    if (autor.isEmpty())
        autor = chave.mid(6, 14);
    // Characters 23 to 25 of the key. A missing or non-numeric series becomes 0 and so falls
    // outside the range tested below.
    const int serie = chave.mid(22, 3).toInt();
    // Dropping the three leading zeros leaves the 11 digits that make GerarCNPJCPF write a CPF:
    // "00012345678901" becomes "12345678901". The test applies to a document given in the event as
    // well as to one taken from the key.
    if (autor.size() == 14 && serie >= 910 && serie <= 969 && !ehManifestacao(e.tpEvento))
        autor = autor.mid(3);
    GerarCNPJCPF(inf, autor, QStringLiteral("HP10"), QStringLiteral("HP11"));

    // The key is written as given, while the Id uses its filtered characters. The check that
    // follows requires both to be equal, so a difference between them shows up as an alert.
    Anexar(inf, AdicionarTag(T::tcStr, QStringLiteral("HP12"), QStringLiteral("chNFe"), 44, 44, 1, e.chNFe,
                             QStringLiteral("Chave do DFe")));
    if (!chaveValida(e.chNFe))
        AdicionarAlerta(QStringLiteral("HP12"), QStringLiteral("chNFe"), QStringLiteral("Chave do DFe"),
                        QStringLiteral("Chave de NF-e inválida"));
    // The state of the receiving body matters only when the time was read without an offset and
    // TimeZoneStr is blank.
    Anexar(inf, AdicionarTag(T::tcStr, QStringLiteral("HP13"), QStringLiteral("dhEvento"), 1, 50, 1,
                             DataHoraComFuso(e.dhEvento, ufDoOrgao(e.cOrgao()), e.FusodhEvento)));
    Anexar(inf, AdicionarTag(T::tcInt, QStringLiteral("HP14"), QStringLiteral("tpEvento"), 6, 6, 1, e.TipoEvento()));
    Anexar(inf, AdicionarTag(T::tcInt, QStringLiteral("HP15"), QStringLiteral("nSeqEvento"), 1, 2, 1, e.nSeqEvento));
    Anexar(inf, AdicionarTag(T::tcStr, QStringLiteral("HP16"), QStringLiteral("verEvento"), 1, 4, 1, Versao));
    Anexar(inf, GerarDetEvento(e));

    evento.appendChild(inf);
    // A signature is written only if the item already carries one, recognized by its URI, and it
    // follows infEvento as its sibling.
    if (!item.signature.URI.isEmpty())
        evento.appendChild(GerarSignature(item.signature));
    return evento;
}

// Returns a null element when neither generator knows the type. Both receive the same det, so a
// generator that answers false must not have added anything to it.
xml::Element TEventoNFe::GerarDetEvento(const TInfEvento &evento)
{
    xml::Element det = CriarElemento(QStringLiteral("detEvento"));
    det.setAttribute(QStringLiteral("versao"), Versao);

    // Some layouts must keep their accents; the option is given back right
    // after, so the next events of the batch follow the configuration again.
    const bool acentosAntes = Opcoes().RetirarAcentos;
    // The option is only ever switched off here; a configuration that already keeps accents stays
    // as it is.
    if (mantemAcentos(evento.tpEvento))
        Opcoes().RetirarAcentos = false;
    bool gerado = false;
    // AdicionarTag and the other calls work with the shared options, so an exception on the way
    // must not leave the accent setting changed for whoever generates next.
    try {
        // The second generator runs only when the first one returned false, so a type handled by
        // both would get just the classic layout.
        gerado = GerarDetClassico(det, evento) || GerarDetReforma(det, evento);
    } catch (...) {
        Opcoes().RetirarAcentos = acentosAntes;
        throw;
    }
    Opcoes().RetirarAcentos = acentosAntes;
    return gerado ? det : xml::Element();
}

// comIE selects the form for model 55, where the state registration and the totals go inside dest.
// Without it the caller writes the totals directly under detEvento.
void TEventoNFe::GerarDestEPEC(xml::Element &pai, const TDetEvento &d, bool comIE)
{
    xml::Element dest = CriarElemento(QStringLiteral("dest"));
    Anexar(dest, AdicionarTag(T::tcStr, QStringLiteral("HP27"), QStringLiteral("UF"), 2, 2, 1, d.dest.UF));
    // A foreign identification wins over CNPJCPF when both are filled. State EX also takes this
    // path without one, and the tag is then requested with an empty value.
    if (!d.dest.idEstrangeiro.isEmpty() || d.dest.UF == QLatin1String("EX"))
        Anexar(dest, AdicionarTag(T::tcStr, QStringLiteral("HP30"), QStringLiteral("idEstrangeiro"), 5, 20, 1,
                                  d.dest.idEstrangeiro));
    else
        GerarCNPJCPF(dest, DigitosELetras(d.dest.CNPJCPF), QStringLiteral("HP28"), QStringLiteral("HP29"));
    if (comIE) {
        Anexar(dest, AdicionarTag(T::tcStr, QStringLiteral("HP31"), QStringLiteral("IE"), 2, 14, 0, d.dest.IE));
        Anexar(dest, AdicionarTag(T::tcDe2, QStringLiteral("HP32"), QStringLiteral("vNF"), 1, 15, 1, d.vNF,
                                  QStringLiteral("Valor Total do DF-e")));
        Anexar(dest, AdicionarTag(T::tcDe2, QStringLiteral("HP33"), QStringLiteral("vICMS"), 1, 15, 1, d.vICMS,
                                  QStringLiteral("Valor do ICMS")));
        Anexar(dest, AdicionarTag(T::tcDe2, QStringLiteral("HP34"), QStringLiteral("vST"), 1, 15, 1, d.vST,
                                  QStringLiteral("Valor TOTAL Icms substituição Tributária")));
    }
    pai.appendChild(dest);
}

// Returns true for a type it has written. The sequence of calls in each case is the sequence of
// elements in the XML, so new fields must be placed where the layout expects them. The
// justifications used here were already normalized by ConferirEvento.
bool TEventoNFe::GerarDetClassico(xml::Element &det, const TInfEvento &evento)
{
    const TDetEvento &d = evento.detEvento;
    const E tipo = evento.tpEvento;
    // The three numbers are the minimum size, the maximum size and the minimum occurrence, where 0
    // marks an optional field. The code in front, such as HP20, identifies the field within the
    // layout.
    auto tag = [&](T t, const char *id, const char *nome, int min, int max, int occ, const TVUZoValor &v,
                   const QString &desc = {}) {
        Anexar(det, AdicionarTag(t, QLatin1String(id), QLatin1String(nome), int16_t(min), int16_t(max), int16_t(occ), v, desc));
    };
    auto descEvento = [&](const char *id) { tag(T::tcStr, id, "descEvento", 4, 60, 1, evento.DescEvento()); };
    // Supplies the offset for the moments of the EPEC and of the proof of delivery when no offset
    // is configured. The failed delivery uses d.UF for this instead.
    const QString autorUF = UFdoCodigoIBGE(d.cOrgaoAutor);

    switch (tipo) {
    case E::teCCe:
        descEvento("HP19");
        tag(T::tcStr, "HP20", "xCorrecao", 15, 1000, 1, d.xCorrecao);
        tag(T::tcStr, "HP20a", "xCondUso", 1, 5000, 1, d.xCondUso());
        return true;
    case E::teCancelamento:
        descEvento("HP19");
        tag(T::tcStr, "HP20", "nProt", 15, 15, 1, d.nProt);
        tag(T::tcStr, "HP21", "xJust", 15, 255, 1, d.xJust);
        return true;
    case E::teManifDestConfirmacao:
    case E::teManifDestCiencia:
        descEvento("HP19");
        return true;
    case E::teManifDestDesconhecimento:
        descEvento("HP19");
        tag(T::tcStr, "HP20", "xJust", 15, 255, 0, d.xJust);
        return true;
    case E::teManifDestOperNaoRealizada:
        descEvento("HP19");
        tag(T::tcStr, "HP20", "xJust", 15, 255, 1, d.xJust);
        return true;
    case E::teEPECNFe: {
        descEvento("HP19");
        tag(T::tcInt, "HP20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
        // The author type is fixed for this event, whatever d.tpAutor holds. Substitution and
        // proof of delivery do the same, while teAtorInteressadoNFe takes it from the event.
        tag(T::tcStr, "HP21", "tpAutor", 1, 1, 1, QStringLiteral("1"));
        tag(T::tcStr, "HP22", "verAplic", 1, 20, 1, d.verAplic);
        tag(T::tcStr, "HP23", "dhEmi", 1, 50, 1, DataHoraComFuso(d.dhEmi, autorUF));
        tag(T::tcStr, "HP24", "tpNF", 1, 1, 1, TpNFToStr(d.tpNF));
        tag(T::tcStr, "HP25", "IE", 2, 14, 1, d.IE);
        const QString modelo = CaracteresChaveAcesso(evento.chNFe).mid(20, 2);
        // For model 55 the totals, vST among them, belong to the recipient group. For other models
        // they sit directly under detEvento, without vST and without the recipient's IE.
        if (modelo == QLatin1String("55")) {
            GerarDestEPEC(det, d, true);
        } else {
            if (!d.dest.UF.isEmpty() && (!d.dest.CNPJCPF.isEmpty() || !d.dest.idEstrangeiro.isEmpty()))
                GerarDestEPEC(det, d, false);
            tag(T::tcDe2, "HP32", "vNF", 1, 15, 1, d.vNF, QStringLiteral("Valor Total do DF-e"));
            tag(T::tcDe2, "HP33", "vICMS", 1, 15, 1, d.vICMS, QStringLiteral("Valor do ICMS"));
        }
        return true;
    }
    case E::tePedProrrog1:
    case E::tePedProrrog2:
        descEvento("HP19");
        tag(T::tcStr, "HP20", "nProt", 15, 15, 1, d.nProt);
        for (const TitemPedidoCollectionItem &i : d.itemPedido) {
            xml::Element el = CriarElemento(QStringLiteral("itemPedido"));
            el.setAttribute(QStringLiteral("numItem"), QString::number(i.numItem));
            el.appendChild(AdicionarTag(T::tcDe2, QStringLiteral("HP22"), QStringLiteral("qtdeItem"), 1, 15, 1, i.qtdeItem));
            det.appendChild(el);
        }
        // Counted after the loop, so an order with 991 items is written whole and gets a single
        // alert.
        if (d.itemPedido.Count() > 990)
            AdicionarAlerta(QStringLiteral("#1"), QStringLiteral("itemPedido"), QString(), kMaximoOcorrencias + QStringLiteral("990"));
        return true;
    case E::teCanPedProrrog1:
    case E::teCanPedProrrog2:
        descEvento("HP19");
        // 54 is the length of the Id that GerarEvento composes for an event.
        tag(T::tcStr, "HP20", "idPedidoCancelado", 54, 54, 1, d.idPedidoCancelado);
        tag(T::tcStr, "HP21", "nProt", 15, 15, 1, d.nProt);
        return true;
    case E::teCancSubst:
        descEvento("HP19");
        tag(T::tcInt, "HP20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
        tag(T::tcStr, "HP21", "tpAutor", 1, 1, 1, QStringLiteral("1"));
        tag(T::tcStr, "HP22", "verAplic", 1, 20, 1, d.verAplic);
        tag(T::tcStr, "HP23", "nProt", 15, 15, 1, d.nProt);
        tag(T::tcStr, "HP24", "xJust", 15, 255, 1, d.xJust);
        tag(T::tcStr, "HP25", "chNFeRef", 44, 44, 1, d.chNFeRef, QStringLiteral("Chave do DFe"));
        // The size given to the tag says nothing about the check digit, so the referenced key goes
        // through the same test as the event's own.
        if (!chaveValida(d.chNFeRef))
            AdicionarAlerta(QStringLiteral("HP31"), QStringLiteral("chNFeRef"), QString(),
                            QStringLiteral("Chave de NF-e Refenciada inválida"));
        return true;
    case E::teComprEntregaNFe:
        descEvento("HP19");
        tag(T::tcInt, "HP20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
        tag(T::tcStr, "HP21", "tpAutor", 1, 1, 1, QStringLiteral("1"));
        tag(T::tcStr, "HP22", "verAplic", 1, 20, 1, d.verAplic);
        // Exactly 25 characters, as in 2024-01-31T10:00:00-03:00, so the offset has to come in the
        // form with sign, hours, colon and minutes.
        tag(T::tcStr, "HP23", "dhEntrega", 25, 25, 1, DataHoraComFuso(d.dhEntrega, autorUF), QStringLiteral("Data de emissão"));
        tag(T::tcStr, "HP24", "nDoc", 2, 20, 1, d.nDoc);
        tag(T::tcStr, "HP25", "xNome", 2, 60, 1, d.xNome);
        tag(T::tcDe6, "HP26", "latGPS", 1, 10, 0, d.latGPS);
        tag(T::tcDe6, "HP27", "longGPS", 1, 11, 0, d.longGPS);
        tag(T::tcStr, "HP28", "hashComprovante", 28, 28, 1, d.hashComprovante);
        tag(T::tcStr, "HP29", "dhHashComprovante", 25, 25, 1, DataHoraComFuso(d.dhHashComprovante, autorUF),
            QStringLiteral("Data de emissão"));
        return true;
    case E::teCancComprEntregaNFe:
        descEvento("HP19");
        tag(T::tcInt, "HP20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
        tag(T::tcStr, "HP21", "tpAutor", 1, 1, 1, QStringLiteral("1"));
        tag(T::tcStr, "HP22", "verAplic", 1, 20, 1, d.verAplic);
        tag(T::tcStr, "HP23", "nProtEvento", 15, 15, 1, d.nProtEvento);
        return true;
    case E::teAtorInteressadoNFe:
        descEvento("HP19");
        tag(T::tcInt, "HP20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
        tag(T::tcStr, "HP21", "tpAutor", 1, 1, 1, TipoAutorToStr(d.tpAutor));
        tag(T::tcStr, "HP22", "verAplic", 1, 20, 1, d.verAplic);
        for (const TautXMLCollectionItem &a : d.autXML) {
            xml::Element el = CriarElemento(QStringLiteral("autXML"));
            el.appendChild(AdicionarTagCNPJCPF(QStringLiteral("HP24"), QStringLiteral("HP25"), a.CNPJCPF, true, true));
            det.appendChild(el);
        }
        // One authorized document is the limit, but those beyond it are written too and only
        // reported.
        if (d.autXML.Count() > 1)
            AdicionarAlerta(QStringLiteral("#1"), QStringLiteral("autXML"), QString(), kMaximoOcorrencias + QStringLiteral("1"));
        tag(T::tcStr, "HP27", "tpAutorizacao", 1, 1, 0, AutorizacaoToStr(d.tpAutorizacao));
        // The terms accompany the permission alone. With any other value of tpAutorizacao the
        // element is left out.
        if (d.tpAutorizacao == TAutorizacao::taPermite)
            tag(T::tcStr, "HP28", "xCondUso", 1, 255, 1, kCondUsoAtorInteressado);
        return true;
    case E::teInsucessoEntregaNFe: {
        descEvento("HP19");
        tag(T::tcInt, "P20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
        tag(T::tcStr, "P21", "verAplic", 1, 20, 1, d.verAplic);
        tag(T::tcStr, "P30", "dhTentativaEntrega", 1, 50, 1, DataHoraComFuso(d.dhTentativaEntrega, d.UF));
        tag(T::tcInt, "P31", "nTentativa", 3, 3, 0, d.nTentativa);
        tag(T::tcStr, "P32", "tpMotivo", 1, 1, 1, TpMotivoToStr(d.tpMotivo));
        // The free text explains only the motive "other". Filled in together with a different
        // motive, it is not sent.
        if (d.tpMotivo == TtpMotivo::tmOutro)
            tag(T::tcStr, "P33", "xJustMotivo", 25, 250, 0, d.xJustMotivo);
        tag(T::tcDe6, "P34", "latGPS", 1, 10, 0, d.latGPS);
        tag(T::tcDe6, "P35", "longGPS", 1, 11, 0, d.longGPS);
        tag(T::tcStr, "P36", "hashTentativaEntrega", 20, 20, 1, d.hashTentativaEntrega);
        // Optional: an absent moment is left out rather than written as 1899.
        if (d.dhHashTentativaEntrega != 0)
            tag(T::tcStr, "P37", "dhHashTentativaEntrega", 25, 25, 0, DataHoraComFuso(d.dhHashTentativaEntrega, d.UF));
        return true;
    }
    case E::teCancInsucessoEntregaNFe:
        descEvento("HP19");
        tag(T::tcInt, "P20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
        tag(T::tcStr, "P21", "verAplic", 1, 20, 1, d.verAplic);
        tag(T::tcStr, "HP23", "nProtEvento", 15, 15, 1, d.nProtEvento);
        return true;
    // Writes one detPag for each payment. Two groups of fields inside it are conditional, and each
    // opens as soon as one of its two key fields is filled.
    case E::teConcFinanceira:
        descEvento("P19");
        tag(T::tcStr, "P20", "verAplic", 1, 20, 1, d.verAplic);
        for (const TdetPagCollectionItem &p : d.detPag) {
            xml::Element el = CriarElemento(QStringLiteral("detPag"));
            // Identifiers and names are plain ASCII, but the descriptions carry accents and must
            // be decoded as UTF-8 to come out right in an alert.
            auto ptag = [&](T t, const char *id, const char *nome, int min, int max, int occ, const TVUZoValor &v,
                            const char *desc) {
                el.appendChild(AdicionarTag(t, QLatin1String(id), QLatin1String(nome), int16_t(min), int16_t(max),
                                            int16_t(occ), v, QString::fromUtf8(desc)));
            };
            ptag(T::tcStr, "P22", "indPag", 1, 1, 0, IndPagToStr(p.indPag), "Indicador da forma de pagamento");
            ptag(T::tcStr, "P23", "tPag", 2, 2, 1, FormaPagamentoToStr(p.tPag), "Forma de Pagamento");
            ptag(T::tcStr, "P24", "xPag", 2, 60, 0, p.xPag, "Descrição da forma de Pagamento");
            ptag(T::tcDe2, "P25", "vPag", 1, 15, 1, p.vPag, "Valor do Pagamento");
            ptag(T::tcDat, "P26", "dPag", 10, 10, 1, p.dPag, "Data de pagamento do Documento de Arrecadação");
            // CNPJPag and UFPag go together: with only one filled, the other is still requested as
            // mandatory. CNPJIF, tBand and cAut depend on this group, so a payment that has cAut
            // but neither key field is written without cAut.
            if (!p.CNPJPag.isEmpty() || !p.UFPag.isEmpty()) {
                ptag(T::tcStr, "P28", "CNPJPag", 14, 14, 1, p.CNPJPag, "CNPJ Transacional do Pagamento");
                ptag(T::tcStr, "P29", "UFPag", 2, 2, 1, p.UFPag,
                     "UF do CNPJ do estabelecimento onde o pagamento foi processado/transacionado/recebido");
                ptag(T::tcStr, "P30", "CNPJIF", 14, 14, 0, p.CNPJIF,
                     "CNPJ da instituição financeira, de pagamento, adquirente ou subadquirente.");
                ptag(T::tcStr, "P31", "tBand", 2, 2, 0, BandeiraCartaoToStr(p.tBand), "Bandeira da Operadora de Cartão");
                ptag(T::tcStr, "P32", "cAut", 1, 128, 0, p.cAut, "Número da Autorização");
            }
            // The beneficiary works the same way and independently of the group above, so a
            // payment may have both groups, either one or none.
            if (!p.CNPJReceb.isEmpty() || !p.UFReceb.isEmpty()) {
                ptag(T::tcStr, "P28", "CNPJReceb", 14, 14, 1, p.CNPJReceb, "CNPJ do beneficiário do pagamento");
                ptag(T::tcStr, "P29", "UFReceb", 2, 2, 1, p.UFReceb,
                     "UF do CNPJ do estabelecimento beneficiário do pagamento.");
            }
            det.appendChild(el);
        }
        if (d.detPag.Count() > 100)
            AdicionarAlerta(QStringLiteral("#1"), QStringLiteral("dePag"), QString(), kMaximoOcorrencias + QStringLiteral("100"));
        return true;
    case E::teCancConcFinanceira:
        descEvento("P19");
        tag(T::tcStr, "P22", "verAplic", 1, 20, 1, d.verAplic);
        tag(T::tcStr, "P23", "nProtEvento", 15, 15, 1, d.nProtEvento);
        return true;
    // Nothing has been added to det at this point, which lets GerarDetReforma start from a clean
    // element.
    default:
        return false;
    }
}

// Writes the common fields first and then the part proper to the type, usually one group for each
// item. Outside its range of types it returns false before touching det.
bool TEventoNFe::GerarDetReforma(xml::Element &det, const TInfEvento &evento)
{
    const E tipo = evento.tpEvento;
    // Being in the range is enough to get true. A type placed inside it without a case in the
    // switch below goes out with the common fields alone.
    if (!entre(tipo, E::teCancGenerico, E::teAtualizacaoDataPrevisaoEntrega))
        return false;
    const TDetEvento &d = evento.detEvento;

    // The minimum occurrence is fixed at 1, so every field written through this helper is
    // mandatory. An optional one has to be skipped by the caller, as credito does.
    auto tagEm = [&](xml::Element &pai, T t, const char *id, const char *nome, int min, int max,
                     const TVUZoValor &v, const QString &desc = {}) {
        pai.appendChild(AdicionarTag(t, QLatin1String(id), QLatin1String(nome), int16_t(min), int16_t(max), 1, v, desc));
    };
    auto tag = [&](T t, const char *id, const char *nome, int min, int max, const TVUZoValor &v) {
        tagEm(det, t, id, nome, min, max, v);
    };

    const bool generico = tipo == E::teCancGenerico;
    // These flags change the identifiers of the common fields, not their names. teImporALCZFM uses
    // P19, P20, P21 and P22, tePagIntegLibCredPresAdq uses P19, HP20, HP21 and P22, and
    // teCancGenerico uses HP19, HP20 and P21, since it has no tpAutor.
    const bool prefixoP = tipo == E::teImporALCZFM || tipo == E::tePerecPerdaRouboFurtoTranspContratFornec
        || tipo == E::teFornecNaoRealizPagAntec || tipo == E::teManifPedTransfCredIBSSucessao
        || tipo == E::teManifPedTransfCredCBSSucessao || tipo == E::teAtualizacaoDataPrevisaoEntrega;

    tag(T::tcStr, generico ? "HP19" : "P19", "descEvento", 4, 60, evento.DescEvento());
    tag(T::tcInt, prefixoP ? "P20" : "HP20", "cOrgaoAutor", 1, 2, d.cOrgaoAutor);
    if (!generico)
        tag(T::tcStr, prefixoP ? "P21" : "HP21", "tpAutor", 1, 1, TipoAutorToStr(d.tpAutor));
    tag(T::tcStr, generico ? "P21" : "P22", "verAplic", 1, 20, d.verAplic);

    // One group element per entry, with its nItem attribute.
    auto grupo = [&](const QString &nome, int nItem) {
        xml::Element el = CriarElemento(nome);
        el.setAttribute(QStringLiteral("nItem"), QString::number(nItem));
        // Attached before it has any content. The callers fill it afterwards, which relies on
        // xml::Element being a handle to the node and not a copy of it; estoque relies on the
        // same.
        det.appendChild(el);
        return el;
    };
    auto limite = [&](const QString &nome, int quantidade) {
        // Called after each loop, so it reports the excess without cutting it: 990 groups pass
        // silently, 991 are all written and add one alert.
        if (quantidade > 990)
            AdicionarAlerta(QStringLiteral("#1"), nome, QString(), kMaximoOcorrencias + QStringLiteral("990"));
    };
    auto valores = [&](xml::Element &el, const char *idIBS, const char *idCBS, double vIBS, double vCBS) {
        // The two names are the same in all layouts that use them; only the identifiers differ,
        // which is why the callers pass them in.
        tagEm(el, T::tcDe2, idIBS, "vIBS", 1, 15, vIBS);
        tagEm(el, T::tcDe2, idCBS, "vCBS", 1, 15, vCBS);
    };
    auto estoque = [&](xml::Element &el) {
        xml::Element g = CriarElemento(QStringLiteral("gControleEstoque"));
        el.appendChild(g);
        return g;
    };

    switch (tipo) {
    case E::teCancGenerico:
        // Identifies the cancelled event by its type and its protocol, the latter with 15 to 255
        // characters where the other cancellations accept exactly 15.
        tag(T::tcStr, "HP22", "tpEventoAut", 6, 6, d.tpEventoAut);
        tag(T::tcStr, "HP23", "nProtEvento", 15, 255, d.nProtEvento);
        break;
    case E::tePagIntegLibCredPresAdq:
        // A constant, not read from the event: sending this type is itself the statement of
        // payment.
        tag(T::tcStr, "P23", "indQuitacao", 1, 1, QStringLiteral("1"));
        break;
    case E::teImporALCZFM: {
        // The element has the same name as in teDestItemConsPessoal, but the items come from
        // gConsumoZFM, a separate list. Filling d.gConsumo has no effect on this type.
        const QString nome = QStringLiteral("gConsumo");
        for (const auto &i : d.gConsumoZFM) {
            xml::Element el = grupo(nome, i.nItem);
            valores(el, "P25", "P26", i.vIBS, i.vCBS);
            xml::Element g = estoque(el);
            tagEm(g, T::tcDe4, "P28", "qtde", 1, 15, i.gControleEstoque.qtde);
            tagEm(g, T::tcStr, "P29", "unidade", 1, 6, i.gControleEstoque.unidade);
        }
        limite(nome, d.gConsumoZFM.Count());
        break;
    }
    case E::tePerecPerdaRouboFurtoTranspContratFornec: {
        // Supplier's version, read from gPerecimentoForn. The buyer's version further down uses
        // the same element name with the list gPerecimento.
        const QString nome = QStringLiteral("gPerecimento");
        for (const auto &i : d.gPerecimentoForn) {
            xml::Element el = grupo(nome, i.nItem);
            valores(el, "P25", "P26", i.vIBS, i.vCBS);
            xml::Element g = estoque(el);
            tagEm(g, T::tcDe4, "P28", "qPerecimento", 1, 15, i.gControleEstoque.qPerecimento);
            tagEm(g, T::tcStr, "P29", "uPerecimento", 1, 6, i.gControleEstoque.uPerecimento);
            // A second pair of values, kept in the stock control of the item and independent of
            // the pair written by valores. The buyer's version does not have it.
            tagEm(g, T::tcDe2, "P31", "vIBS", 1, 15, i.gControleEstoque.vIBS);
            tagEm(g, T::tcDe2, "P32", "vCBS", 1, 15, i.gControleEstoque.vCBS);
        }
        limite(nome, d.gPerecimentoForn.Count());
        break;
    }
    case E::teFornecNaoRealizPagAntec: {
        const QString nome = QStringLiteral("gItemNaoFornecido");
        for (const auto &i : d.gItemNaoFornecido) {
            xml::Element el = grupo(nome, i.nItem);
            valores(el, "P24", "P25", i.vIBS, i.vCBS);
            xml::Element g = estoque(el);
            tagEm(g, T::tcDe4, "P28", "qNaoFornecida", 1, 14, i.gControleEstoque.qNaoFornecida);
            tagEm(g, T::tcStr, "P29", "uNaoFornecida", 1, 6, i.gControleEstoque.uNaoFornecida);
        }
        limite(nome, d.gItemNaoFornecido.Count());
        break;
    }
    case E::teSolicApropCredPres: {
        const QString nome = QStringLiteral("gCredPres");
        auto credito = [&](xml::Element &el, const char *grupoNome, const TgIBSgCBS &g) {
            // Without a credit code the whole gIBS or gCBS group is omitted. An item with neither
            // keeps only its nItem and vBC.
            if (g.cCredPres == TcCredPres::cpNenhum)
                return;
            xml::Element ge = CriarElemento(QLatin1String(grupoNome));
            tagEm(ge, T::tcStr, "HP27", "cCredPres", 2, 2, cCredPresToStr(g.cCredPres),
                  QStringLiteral("Código de Classificação do Crédito Presumido"));
            tagEm(ge, T::tcDe2, "HP28", "pCredPres", 1, 7, g.pCredPres);
            tagEm(ge, T::tcDe2, "HP29", "vCredPres", 1, 15, g.vCredPres);
            el.appendChild(ge);
        };
        for (const auto &i : d.gCredPres) {
            xml::Element el = grupo(nome, i.nItem);
            tagEm(el, T::tcDe2, "HP22", "vBC", 1, 15, i.vBC);
            credito(el, "gIBS", i.gIBS);
            credito(el, "gCBS", i.gCBS);
        }
        limite(nome, d.gCredPres.Count());
        break;
    }
    case E::teDestItemConsPessoal: {
        const QString nome = QStringLiteral("gConsumo");
        for (const auto &i : d.gConsumo) {
            xml::Element el = grupo(nome, i.nItem);
            valores(el, "HP25", "HP26", i.vIBS, i.vCBS);
            xml::Element g = estoque(el);
            tagEm(g, T::tcDe4, "HP28", "qConsumo", 1, 15, i.gControleEstoque.qConsumo);
            tagEm(g, T::tcStr, "HP29", "uConsumo", 1, 6, i.gControleEstoque.uConsumo);
            // The referenced document comes after the stock control, as a sibling of it. Its nItem
            // element is the item in that other document, not the nItem attribute of the group.
            xml::Element ref = CriarElemento(QStringLiteral("DFeReferenciado"));
            tagEm(ref, T::tcStr, "HP31", "chaveAcesso", 1, 44, i.DFeReferenciado.chaveAcesso);
            tagEm(ref, T::tcInt, "HP32", "nItem", 1, 3, i.DFeReferenciado.nItem);
            el.appendChild(ref);
        }
        limite(nome, d.gConsumo.Count());
        break;
    }
    case E::tePerecPerdaRouboFurtoTranspContratAqu: {
        const QString nome = QStringLiteral("gPerecimento");
        for (const auto &i : d.gPerecimento) {
            xml::Element el = grupo(nome, i.nItem);
            valores(el, "HP25", "HP26", i.vIBS, i.vCBS);
            xml::Element g = estoque(el);
            tagEm(g, T::tcDe4, "HP28", "qPerecimento", 1, 15, i.gControleEstoque.qPerecimento);
            tagEm(g, T::tcStr, "HP29", "uPerecimento", 1, 6, i.gControleEstoque.uPerecimento);
        }
        limite(nome, d.gPerecimento.Count());
        break;
    }
    case E::teAceiteDebitoApuracaoNotaCredito:
        // Sends the ordinal of the enum value as a number, so the order of that enum is part of
        // what goes out. The succession events below write the same field as text through
        // IndAceitacaoToStr.
        tag(T::tcInt, "P23", "indAceitacao", 1, 2, Ord(d.indAceitacao));
        break;
    case E::teImobilizacaoItem: {
        const QString nome = QStringLiteral("gImobilizacao");
        for (const auto &i : d.gImobilizacao) {
            xml::Element el = grupo(nome, i.nItem);
            valores(el, "HP25", "HP26", i.vIBS, i.vCBS);
            xml::Element g = estoque(el);
            tagEm(g, T::tcDe4, "HP28", "qImobilizado", 1, 15, i.gControleEstoque.qImobilizado);
            tagEm(g, T::tcStr, "HP29", "uImobilizado", 1, 6, i.gControleEstoque.uImobilizado);
        }
        limite(nome, d.gImobilizacao.Count());
        break;
    }
    case E::teSolicApropCredCombustivel: {
        const QString nome = QStringLiteral("gConsumoComb");
        for (const auto &i : d.gConsumoComb) {
            xml::Element el = grupo(nome, i.nItem);
            valores(el, "HP25", "HP26", i.vIBS, i.vCBS);
            xml::Element g = estoque(el);
            tagEm(g, T::tcDe4, "HP28", "qComb", 1, 15, i.gControleEstoque.qComb);
            tagEm(g, T::tcStr, "HP29", "uComb", 1, 6, i.gControleEstoque.uComb);
        }
        limite(nome, d.gConsumoComb.Count());
        break;
    }
    case E::teSolicApropCredBensServicos: {
        const QString nome = QStringLiteral("gCredito");
        for (const auto &i : d.gCredito) {
            xml::Element el = grupo(nome, i.nItem);
            tagEm(el, T::tcDe2, "HP25", "vCredIBS", 1, 15, i.vCredIBS);
            tagEm(el, T::tcDe2, "HP26", "vCredCBS", 1, 15, i.vCredCBS);
        }
        limite(nome, d.gCredito.Count());
        break;
    }
    // Both types share one layout; what tells them apart is the type code and the description
    // written earlier. The text must have exactly 8 characters.
    case E::teManifPedTransfCredIBSSucessao:
    case E::teManifPedTransfCredCBSSucessao:
        tag(T::tcStr, "P23", "indAceitacao", 8, 8, IndAceitacaoToStr(d.indAceitacao));
        break;
    case E::teAtualizacaoDataPrevisaoEntrega:
        // A plain date of 10 characters, so neither a time nor an offset is involved.
        tag(T::tcDat, "P23", "dPrevEntrega", 10, 10, d.dPrevEntrega);
        break;
    default:
        break;
    }
    return true;
}
