// The readers given a registered cancellation (procEventoNFe), a registered
// voiding (its answer and ProcInutNFe) and an authorization protocol, each
// built valid and signed as the program signs, and texts derived from them
// with one defect each: an answer about another key, type or environment,
// an Id that names something else, a content changed after signing, and
// values the layout forbids. Each is refused naming the field; none reads
// as registered, voided or authorized.

#include "fiscal/document/EventoNFe.h"
#include "fiscal/document/EventoRetorno.h"
#include "fiscal/document/InutNFe.h"
#include "test_notas_apoio.h"

#include "../document/test_evento_ferramentas.h"

#include <cstdio>
#include <functional>
#include <map>

using namespace notas_teste;

namespace mensagens_conferidas {

// Declared on the outer element of the wrappers built here, and on evento itself once it is cut
// out of its batch. An element with no xmlns of its own, such as the one retEvento builds, takes
// it from the wrapper around it.
const QString kNamespace = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
// Also written out as plain digits inside kIdInut and the answer of retInut, so a change here has
// to be made there too, or the valid voiding stops agreeing with itself.
const QString kCNPJ = QStringLiteral("12345678000195");
// The protocol that authorized the note. The cancellation quotes it as detEvento/nProt, and
// protocoloEditado looks for it in the text that protocolo() builds, so both must keep the same 15
// digits.
const QString kProtNFe = QStringLiteral("135260000012345");
// The protocol of the event's own registration, different from kProtNFe so that an edit aimed at
// one of the two leaves the other alone.
const QString kProtEvento = QStringLiteral("135260000099999");

// Keys from here differ in the note's number, and so possibly in the check digit: chave() is the
// note 123 under test and chave(124) is the other note of the same shop, month, model and series.
QString chave(int nNF = 123) { return evento_teste::montarChave(35, QStringLiteral("2603"), kCNPJ, 65, 1, nNF); }

// `texto` with every `de` replaced; a fragment that is not there fails the
// test, so a case never passes for the wrong reason.
QString troca(QString texto, const QString &de, const QString &para)
{
    // EXPECT and not ASSERT, since ASSERT can't be used in a function that returns a value. The
    // case still runs with its text unchanged, and the failure names the missing fragment.
    EXPECT_TRUE(texto.contains(de)) << "trecho ausente: " << de.toStdString();
    // Every occurrence changes, so callers include the opening tag, and often the "<" after the
    // value, to pin one field: "<nNFFin>12<" can't match a longer number that starts with 12.
    return texto.replace(de, para);
}

// Cuts the first signature and returns a text without one unchanged, so it can be applied to
// signed and unsigned texts alike.
QString semAssinatura(QString t)
{
    const qsizetype a = t.indexOf(QLatin1String("<Signature"));
    // With its ">" the closing tag can't be mistaken for </SignatureValue>. The 12 added below is
    // the length of "</Signature>", so the closing tag goes too.
    const qsizetype b = t.indexOf(QLatin1String("</Signature>"));
    if (a >= 0 && b > a)
        t.remove(a, b + 12 - a);
    return t;
}

// Signs `elemento` inside `documento` with the test certificate. The old signature is dropped
// first, so an edited text that was already signed comes out with one signature that matches its
// new content.
QString assinado(const QString &texto, const char *elemento, const char *documento)
{
    xml::SignOptions op;
    op.signedElement = QLatin1String(elemento);
    op.documentElement = QLatin1String(documento);
    return xml::signXml(semAssinatura(texto), certificado().chave, op);
}

// ---- the cancellation event ----

// The program's request for the cancellation of `chave` (or another event
// `altera` makes of it), its evento cut out in the layout's namespace and
// signed with the shop's certificate.
QString eventoAssinado(const QString &ch = chave(), const std::function<void(TInfEvento &)> &altera = {})
{
    TEventoNFe w;
    TInfEvento &e = w.Evento.New().InfEvento;
    e.tpEvento = TVUZoTipoEvento::teCancelamento;
    e.tpAmb = TVUZoTipoAmbiente::taHomologacao;
    e.chNFe = ch;
    e.CNPJ = kCNPJ;
    e.nSeqEvento = 1;
    e.dhEvento = ToTDateTime(QDateTime(QDate(2026, 3, 15), QTime(11, 0)));
    e.detEvento.nProt = kProtNFe;
    e.detEvento.xJust = QStringLiteral("Cliente desistiu da compra");
    // Runs after the defaults and before the XML is generated, so it can override any field, the
    // event type included, and the signature below covers what it set.
    if (altera)
        altera(e);
    EXPECT_TRUE(w.GerarXml());
    const QString envio = w.XmlEnvio;
    // The space in "<evento " keeps the search on the element itself, not on a longer name that
    // starts alike. The 9 added below is the length of "</evento>".
    const qsizetype a = envio.indexOf(QLatin1String("<evento "));
    const qsizetype b = envio.indexOf(QLatin1String("</evento>"));
    QString evento = envio.mid(a, b + 9 - a);
    // Only the opening tag is looked at, up to its first ">". An evento that inherited its
    // namespace from the batch lost it when cut out, so it is put in at position 7, right after
    // "<evento". This has to come before signing: the namespace is part of the canonical form that
    // is digested, and adding it later would break the signature.
    if (!evento.left(evento.indexOf(QLatin1Char('>'))).contains(QLatin1String("xmlns=")))
        evento.insert(7, QStringLiteral(" xmlns=\"%1\"").arg(kNamespace));
    return assinado(evento, "infEvento", "evento");
}

// Answers for a cancellation (110111) with sequence 1 in environment 2, matching the defaults of
// eventoAssinado. kProtEvento fills both the Id and nProt. Other event types are made by editing
// this text.
QString retEvento(const QString &ch = chave())
{
    return QStringLiteral("<retEvento versao=\"1.00\"><infEvento Id=\"ID%2\"><tpAmb>2</tpAmb>"
                          "<verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>135</cStat>"
                          "<xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>%1</chNFe>"
                          "<tpEvento>110111</tpEvento><xEvento>Cancelamento registrado</xEvento>"
                          "<nSeqEvento>1</nSeqEvento><dhRegEvento>2026-03-15T11:00:05-03:00</dhRegEvento>"
                          "<nProt>%2</nProt></infEvento></retEvento>")
        .arg(ch, kProtEvento);
}

// Only joins the two parts, checking nothing, so a case can pair an event with an answer that
// contradicts it.
QString procEvento(const QString &evento, const QString &ret)
{
    return QStringLiteral("<procEventoNFe versao=\"1.00\" xmlns=\"%1\">").arg(kNamespace) + evento + ret
        + QStringLiteral("</procEventoNFe>");
}

// Signed once, on first use, and shared by the cases. Callers edit copies, because troca takes its
// text by value.
const QString &eventoBase()
{
    static const QString e = eventoAssinado();
    return e;
}

// The registered cancellation with one edit of the answer.
QString respostaEditada(const QString &de, const QString &para)
{
    // The edit is made before wrapping, so a fragment that the signed event also has, such as
    // <tpAmb>2</tpAmb>, changes in the answer alone and the event's signature still holds.
    return procEvento(eventoBase(), troca(retEvento(), de, para));
}

// The event edited and signed again, with the answer edited alike: its one
// defect is the edit.
QString eventoEditado(const QString &de, const QString &para, bool reassinar = true)
{
    // The fragment must be in the event, which troca checks.
    const QString evento = troca(eventoBase(), de, para);
    // With `reassinar` false the old signature stays over the changed content, which is the defect
    // wanted. The answer gets a plain replace, not troca, because fields such as xJust exist only
    // in the event and their absence there is no error.
    return procEvento(reassinar ? assinado(evento, "infEvento", "evento") : evento,
                      retEvento().replace(de, para));
}

// An event of another type of the same key, and the authority's answer
// registering it.
QString outroEvento(TVUZoTipoEvento tipo, const QString &codigo, const std::function<void(TDetEvento &)> &detalhe,
                    const QString &ch = chave())
{
    // nProt and xJust are defaults that belong to a cancellation. They are cleared before
    // `detalhe` fills in what the new type needs, so none of the cancellation's details leak into
    // it.
    const QString evento = eventoAssinado(ch, [&](TInfEvento &e) {
        e.tpEvento = tipo;
        e.detEvento.nProt.clear();
        e.detEvento.xJust.clear();
        detalhe(e.detEvento);
    });
    // The answer is given the same type code as the event. Otherwise the case would be refused for
    // a type mismatch and not for the reason it names.
    return procEvento(evento, troca(retEvento(ch), QStringLiteral("<tpEvento>110111<"),
                                    QStringLiteral("<tpEvento>") + codigo + QStringLiteral("<")));
}

// The cancellation by substitution of the key by `substituta`.
QString substituicao(const QString &substituta)
{
    // The protocol and the justification are set again here because outroEvento has just cleared
    // them. The answer still registers the default key; `substituta` goes only into chNFeRef.
    return outroEvento(TVUZoTipoEvento::teCancSubst, QStringLiteral("110112"), [&](TDetEvento &d) {
        d.cOrgaoAutor = 35;
        d.tpAutor = TnfeTipoAutor::taEmpresaEmitente;
        d.verAplic = QStringLiteral("PDV-1.0");
        d.nProt = kProtNFe;
        d.xJust = QStringLiteral("Substituida por outra NFC-e");
        d.chNFeRef = substituta;
    });
}

// The answer as the authority signs it: on its infEvento, standing alone
// in the layout's namespace, then placed in procEventoNFe.
QString retEventoAssinado(const QString &ret = retEvento())
{
    return AssinadoPelaSefaz(ret, QStringLiteral("infEvento"));
}

// ---- the voiding ----

const QString kIdInut = QStringLiteral("ID35261234567800019565001000000010000000012");

// The defaults have to agree with retInut and with kIdInut, which reads 35, 26, the CNPJ, 65, 001,
// 000000010 and 000000012. The year is given as 2026 here and appears as 26 in the Id and in the
// answer.
QString inutAssinado(const std::function<void(TinutNFe &)> &altera = {})
{
    TinutNFe i;
    i.tpAmb = TVUZoTipoAmbiente::taHomologacao;
    i.cUF = 35;
    i.ano = 2026;
    i.CNPJ = kCNPJ;
    i.modelo = 65;
    i.serie = 1;
    i.nNFIni = 10;
    i.nNFFin = 12;
    i.Versao = QStringLiteral("4.00");
    i.xJust = QStringLiteral("Numeracao pulada por queda do sistema");
    if (altera)
        altera(i);
    return assinado(i.GerarXML(), "infInut", "inutNFe");
}

// Declares its own namespace, so it can be read alone as a whole document or placed inside
// ProcInutNFe. `faixa` is the series and number range, kept apart so that a case can bend it
// without touching the rest.
QString retInut(const QString &faixa = QStringLiteral("<serie>1</serie><nNFIni>10</nNFIni><nNFFin>12</nNFFin>"))
{
    return QStringLiteral("<retInutNFe versao=\"4.00\" xmlns=\"%1\"><infInut Id=\"ID135260000077777\"><tpAmb>2</tpAmb>"
                          "<verAplic>SP_NFCE_PL_009_V400</verAplic><cStat>102</cStat>"
                          "<xMotivo>Inutilizacao de numero homologado</xMotivo><cUF>35</cUF><ano>26</ano>"
                          "<CNPJ>12345678000195</CNPJ><mod>65</mod>%2<dhRecbto>2026-03-15T12:00:00-03:00</dhRecbto>"
                          "<nProt>135260000077777</nProt></infInut></retInutNFe>")
        .arg(kNamespace, faixa);
}

// The request comes first and the answer after it, joined without any check that they speak of the
// same range.
QString procInut(const QString &pedido, const QString &resposta)
{
    return QStringLiteral("<ProcInutNFe versao=\"4.00\" xmlns=\"%1\">").arg(kNamespace) + pedido + resposta
        + QStringLiteral("</ProcInutNFe>");
}

// ---- the authorization protocol ----

struct NotaAutorizada {
    // The signed note without its XML declaration, ready to be placed inside an envelope.
    QString nfe;
    QString chave;
};

const NotaAutorizada &notaBase()
{
    // Built and signed once by a component that lives only inside this lambda, so what outlives it
    // are the two copied strings.
    static const NotaAutorizada b = [] {
        Componente c;
        // Saving is turned off before the note is signed.
        c.config().Arquivos().SetSalvar(false);
        NotaFiscal &n = c.notas().Add();
        vendaSimples(n.NFe());
        n.Assinar();
        NotaAutorizada r;
        r.nfe = n.XMLAssinado();
        // Drops everything through "?>", since an XML declaration may stand only at the start of a
        // document and this text goes inside another. It relies on XMLAssinado() starting with a
        // declaration: if "?>" were not found, the cut would fall one character into the text.
        r.nfe = r.nfe.mid(r.nfe.indexOf(QLatin1String("?>")) + 2);
        r.chave = n.NumID();
        return r;
    }();
    return b;
}

// The authorized envelope with its protocol edited afterwards (the
// program would not wrap such a protocol).
QString protocoloEditado(const QString &de, const QString &para)
{
    // The edit starts at <protNFe, so the signed note before it keeps its bytes and its signature.
    // The refusal can then come only from the protocol.
    const QString proc = envelope(notaBase().nfe, protocolo(notaBase().chave));
    const qsizetype p = proc.indexOf(QLatin1String("<protNFe"));
    return proc.left(p) + troca(proc.mid(p), de, para);
}

// The authorized envelope whose protocol the authority signed.
QString protocoloAssinado()
{
    const QString proc = envelope(notaBase().nfe, protocolo(notaBase().chave));
    const qsizetype a = proc.indexOf(QLatin1String("<protNFe"));
    // The 10 is the length of "</protNFe>", which makes `b` the position just past the protocol.
    const qsizetype b = proc.indexOf(QLatin1String("</protNFe>")) + 10;
    QString prot = proc.mid(a, b - a);
    // A signature refers to the signed element by its Id, and the plain protocol's infProt has
    // none. It is added before signing because the Id is itself part of the signed content.
    prot.replace(QStringLiteral("<infProt>"), QStringLiteral("<infProt Id=\"ID%1\">").arg(kProtNFe));
    return proc.left(a) + AssinadoPelaSefaz(prot, QStringLiteral("infProt")) + proc.mid(b);
}

// ---- reading ----

struct Resultado {
    // Whether the reader accepted the text at all. It can be true with `valido` false, as for an
    // answer that reads well but registers nothing.
    bool lido = false;
    bool valido = false; // registered, voided, authorized
    QString erro;
};

// Takes a procEventoNFe or a bare retEnvEvento, as the reader does. `valido` asks for exactly one
// event in the answer, with status 135 (registered and linked to the note).
Resultado lerEvento(const QString &xml)
{
    TRetEventoNFe r;
    r.XmlRetorno = xml;
    Resultado s;
    s.lido = r.LerXml();
    s.valido = s.lido && r.retEvento.Count() == 1 && r.retEvento[0].RetInfEvento.cStat == 135;
    s.erro = r.MsgErro;
    return s;
}

// Takes the answer alone or a ProcInutNFe holding the request as well; 102 is the status of a
// voiding that was accepted.
Resultado lerInutilizacao(const QString &xml)
{
    TRetInutNFe r;
    r.XmlRetorno = xml;
    Resultado s;
    s.lido = r.LerXml();
    s.valido = s.lido && r.cStat == 102;
    s.erro = r.MsgErro;
    return s;
}

// Loads the note through a component of its own, so no case sees another's notes. Unlike the other
// two readers, this one gets the reason of a refusal from an exception.
Resultado lerNota(const QString &xml)
{
    Componente c;
    Resultado r;
    try {
        r.lido = c.notas().LoadFromString(xml) && c.notas().Count() == 1;
        // A note counts as authorized only when it is confirmed and carries a protocol number;
        // either one alone is not enough.
        r.valido = r.lido && c.notas()[0].Confirmada() && !c.notas()[0].NFe().procNFe.nProt.isEmpty();
    } catch (const std::exception &) {
        // The bare throw raises again the exception being handled, so that mensagemDe can catch it
        // and turn it into text. It works only while this handler is running.
        r.erro = mensagemDe([&] { throw; });
    }
    return r;
}

// The xml is built together with the table, so the signing and the checks of troca for all the
// cases run before the first one is read.
struct Caso {
    const char *nome;
    QString xml;
    // What the refusal names; empty: it reads as what it is.
    QStringList recusa;
};

// Counts only the cases with a defect. Each falls in exactly one of the other two, so `casos`
// equals `validos` plus `recusados`.
struct Contagem {
    int casos = 0, validos = 0, recusados = 0;
};

// Runs each case through `ler`. `classe` and `valeComo` serve only the trace and the printed
// tally.
void conferir(const char *classe, const char *valeComo, const std::function<Resultado(const QString &)> &ler,
              const std::vector<Caso> &casos)
{
    Contagem k;
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(classe) + ": " + c.nome);
        const Resultado r = ler(c.xml);
        // A case with nothing to name is a control: it must read as valid, which shows that the
        // refusals beside it come from their defect and not from the base text. It stays out of
        // the tally.
        if (c.recusa.isEmpty()) {
            EXPECT_TRUE(r.valido) << r.erro.toStdString();
            continue;
        }
        ++k.casos;
        k.validos += r.valido ? 1 : 0;
        k.recusados += r.valido ? 0 : 1;
        EXPECT_FALSE(r.valido);
        // Stricter than the line above: a defective text must be refused by the reader itself, not
        // read and merely left without a valid status.
        EXPECT_FALSE(r.lido);
        // Every fragment has to be in the message. A text refused for some other reason, or with
        // no message, fails here even though it was refused.
        for (const QString &trecho : c.recusa)
            EXPECT_TRUE(r.erro.contains(trecho)) << "falta \"" << trecho.toStdString() << "\" em: "
                                                 << r.erro.toStdString();
    }
    std::printf("[conferência] %s: %d casos com defeito, %d lidos como %s, %d recusados\n", classe, k.casos, k.validos,
                valeComo, k.recusados);
}

} // namespace mensagens_conferidas

TEST(NotasConferencia, EventoRegistradoSoQuandoConfereComOPedido)
{
    using namespace mensagens_conferidas;
    const QString ch = chave();
    const QString outra = chave(124);
    // The 44th digit of the key is its check digit. Adding 1 modulo 10 always gives a different
    // single digit: 4 becomes 5, and 9 becomes 0.
    const QString dvErrado = ch.left(43) + QString::number((ch.at(43).digitValue() + 1) % 10);
    // The Id is ID, the type, the key and the sequence in two digits. Spelled out here so that
    // cases can change one part of it at a time.
    const QString id = QStringLiteral("ID110111") + ch + QStringLiteral("01");
    // Where a value appears in several places, the case changes them all so that a single defect
    // remains. For nSeqEvento 0 the Id's ending goes from 01 to 00, the event is signed again and
    // the answer follows; otherwise the refusal could be about a disagreement. The rejection
    // turned into a registration is signed with 501 and only then edited to 135, so the signature
    // is what gives it away.
    std::vector<Caso> casos{
        {"o cancelamento registrado", procEvento(eventoBase(), retEvento()), {}},
        {"resposta de outra chave", respostaEditada("<chNFe>" + ch, "<chNFe>" + outra), {"chNFe", outra}},
        {"resposta de outro tipo de evento",
         respostaEditada("<tpEvento>110111</tpEvento>", "<tpEvento>110110</tpEvento>"),
         {"tpEvento", "110110"}},
        {"resposta de outra sequência", respostaEditada("<nSeqEvento>1<", "<nSeqEvento>2<"), {"nSeqEvento"}},
        {"resposta do outro ambiente", respostaEditada("<tpAmb>2</tpAmb>", "<tpAmb>1</tpAmb>"), {"tpAmb"}},
        {"Id do evento com outra chave", eventoEditado("Id=\"" + id, "Id=\"ID110111" + outra + "01"),
         {"Id", outra}},
        {"Id do evento com outro tipo", eventoEditado("Id=\"" + id, "Id=\"ID110110" + ch + "01"), {"Id"}},
        {"chave cancelada com dígito verificador errado", eventoEditado(ch, dvErrado), {"chNFe", "dígito"}},
        {"xJust alterado depois da assinatura",
         eventoEditado("Cliente desistiu da compra", "Cliente desistiu de tudo", false),
         {"assinatura"}},
        {"evento sem assinatura", procEvento(semAssinatura(eventoBase()), retEvento()), {"Signature"}},
        {"nProt do registro com 13 dígitos", respostaEditada("<nProt>" + kProtEvento, "<nProt>1352600000999"),
         {"retEvento/infEvento/nProt", "1352600000999"}},
        {"nProt cancelado com 13 dígitos", eventoEditado("<nProt>" + kProtNFe, "<nProt>1352600000123"),
         {"detEvento/nProt", "1352600000123"}},
        {"nSeqEvento 0",
         procEvento(assinado(troca(troca(eventoBase(), "<nSeqEvento>1<", "<nSeqEvento>0<"), id, id.chopped(2) + "00"),
                             "infEvento", "evento"),
                    troca(retEvento(), "<nSeqEvento>1<", "<nSeqEvento>0<")),
         {"nSeqEvento", "\"0\""}},
        {"dhRegEvento sem o fuso", respostaEditada("11:00:05-03:00</dhRegEvento>", "11:00:05</dhRegEvento>"),
         {"dhRegEvento"}},
        // Events an NFC-e cannot have, and substitutions by no other NFC-e.
        {"carta de correção de uma NFC-e",
         outroEvento(TVUZoTipoEvento::teCCe, QStringLiteral("110110"),
                     [](TDetEvento &d) { d.xCorrecao = QStringLiteral("Troca do nome do cliente no cupom"); }),
         {"carta de correção (110110)", "NFC-e (modelo 65)"}},
        {"confirmação da operação de uma NFC-e",
         outroEvento(TVUZoTipoEvento::teManifDestConfirmacao, QStringLiteral("210200"), [](TDetEvento &) {}),
         {"(210200)", "NFC-e (modelo 65)"}},
        {"substituída pela própria chave", substituicao(ch), {"própria chave", "chNFeRef"}},
        {"substituta com o dígito verificador errado", substituicao(dvErrado), {"chNFeRef", "dígito verificador"}},
        {"substituta que não é NFC-e", substituicao(evento_teste::montarChave(35, QStringLiteral("2603"), kCNPJ, 55, 1, 124)),
         {"chNFeRef", "modelo 55"}},
        {"substituída por outra NFC-e", substituicao(outra), {}},
        {"registro de carta de correção de uma NFC-e sem o evento",
         QStringLiteral("<retEnvEvento versao=\"1.00\" xmlns=\"%1\"><idLote>1</idLote><tpAmb>2</tpAmb><verAplic>SP</verAplic>"
                        "<cOrgao>35</cOrgao><cStat>128</cStat><xMotivo>Lote de evento processado</xMotivo>%2"
                        "</retEnvEvento>")
             .arg(kNamespace, troca(retEvento(), "<tpEvento>110111<", "<tpEvento>110110<")),
         {"retEvento", "carta de correção (110110)"}},
        // The authority's own signature of its answer, where it put one.
        {"resposta assinada pela SEFAZ", procEvento(eventoBase(), retEventoAssinado()), {}},
        {"resposta assinada pela SEFAZ e alterada depois",
         procEvento(eventoBase(), troca(retEventoAssinado(), "<dhRegEvento>2026-03-15T11:00:05",
                                        "<dhRegEvento>2026-03-15T10:59:05")),
         {"assinatura da SEFAZ", "retEvento"}},
        {"rejeição assinada pela SEFAZ e tornada registro",
         procEvento(eventoBase(), troca(retEventoAssinado(troca(retEvento(), "<cStat>135</cStat>", "<cStat>501</cStat>")),
                                        "<cStat>501</cStat>", "<cStat>135</cStat>")),
         {"assinatura da SEFAZ", "retEvento"}},
    };
    conferir("evento", "registrados", lerEvento, casos);
}

TEST(NotasConferencia, InutilizacaoSoQuandoConfereComOPedido)
{
    using namespace mensagens_conferidas;
    // The same text as the default of retInut, repeated so that troca can edit the range before it
    // goes into the answer.
    const QString faixa = QStringLiteral("<serie>1</serie><nNFIni>10</nNFIni><nNFFin>12</nNFFin>");
    // Gives an answer with no request beside it, so the refusal must come from the values
    // themselves, such as a range from 13 to 12.
    const auto resposta = [&](const char *de, const char *para) { return retInut(troca(faixa, de, para)); };
    // In the Id case, left(25) keeps ID, state, year, CNPJ, model and series, and the new ending
    // says 10 to 99 while the fields say 10 to 12. It is signed again, so the signature is good
    // and only the Id disagrees. The altered justification is the reverse: its signature is left
    // as it was.
    std::vector<Caso> casos{
        {"a inutilização registrada", retInut(), {}},
        {"a inutilização registrada com o pedido", procInut(inutAssinado(), retInut()), {}},
        {"nNFIni acima de nNFFin", resposta("<nNFIni>10<", "<nNFIni>13<"), {"nNFIni", "nNFFin"}},
        {"nNFFin 1000000000", resposta("<nNFFin>12<", "<nNFFin>1000000000<"), {"nNFFin", "1000000000"}},
        {"nNFIni 0", resposta("<nNFIni>10<", "<nNFIni>0<"), {"nNFIni", "\"0\""}},
        {"série 1000", resposta("<serie>1<", "<serie>1000<"), {"serie", "1000"}},
        {"Id do pedido com outra faixa",
         procInut(assinado(troca(inutAssinado(), kIdInut, kIdInut.left(25) + "000000010000000099"), "infInut",
                           "inutNFe"),
                  retInut()),
         {"Id", "000000099"}},
        {"resposta de outra faixa",
         procInut(inutAssinado(), retInut(troca(faixa, "<nNFFin>12<", "<nNFFin>99<"))),
         {"nNFFin", "99"}},
        {"resposta do outro ambiente", procInut(inutAssinado(), troca(retInut(), "<tpAmb>2<", "<tpAmb>1<")),
         {"tpAmb"}},
        {"justificativa alterada depois da assinatura",
         procInut(troca(inutAssinado(), "queda do sistema", "queda de energia"), retInut()),
         {"assinatura"}},
        {"cStat 0102", troca(retInut(), "<cStat>102<", "<cStat>0102<"), {"cStat", "0102"}},
        {"resposta assinada pela SEFAZ", AssinadoPelaSefaz(retInut(), QStringLiteral("infInut")), {}},
        {"resposta assinada pela SEFAZ e alterada depois",
         troca(AssinadoPelaSefaz(retInut(), QStringLiteral("infInut")), "<nNFFin>12<", "<nNFFin>13<"),
         {"assinatura da SEFAZ", "retInutNFe"}},
    };
    conferir("inutilização", "inutilizados", lerInutilizacao, casos);
}

TEST(NotasConferencia, ProtocoloDeAutorizacaoPeloLeiaute)
{
    using namespace mensagens_conferidas;
    const QString ch = notaBase().chave;
    // The protocol has 15 digits, so 14 and 16 test both sides of that length. The status 0100
    // equals 100 as a number, so it is refused only if its spelling is checked before it is
    // converted.
    std::vector<Caso> casos{
        {"a nota autorizada", envelope(notaBase().nfe, protocolo(ch)), {}},
        {"nProt de 14 dígitos", protocoloEditado("<nProt>" + kProtNFe, "<nProt>13526000001234"),
         {"infProt/nProt", "13526000001234"}},
        {"nProt de 16 dígitos", protocoloEditado("<nProt>" + kProtNFe, "<nProt>1352600000123456"),
         {"infProt/nProt", "1352600000123456"}},
        {"dhRecbto sem o fuso", protocoloEditado("10:30:05-03:00</dhRecbto>", "10:30:05</dhRecbto>"),
         {"infProt/dhRecbto"}},
        {"cStat 0100", protocoloEditado("<cStat>100<", "<cStat>0100<"), {"infProt/cStat", "0100"}},
        {"protocolo assinado pela SEFAZ", protocoloAssinado(), {}},
        {"protocolo assinado pela SEFAZ e alterado depois",
         troca(protocoloAssinado(), "<nProt>" + kProtNFe, "<nProt>135260000012399"),
         {"assinatura da SEFAZ", "protNFe"}},
    };
    conferir("protocolo", "autorizados", lerNota, casos);
}
