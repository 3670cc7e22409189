// Reading the authority's event answers and stored events: the batch answer
// of a cancellation, every writable type written, wrapped as procEventoNFe
// and read back field by field, and the failures that give false.

#include "fiscal/document/EventoNFe.h"
#include "fiscal/document/EventoRetorno.h"
#include "test_escritor_apoio.h"
#include "test_evento_ferramentas.h"

#include <functional>

#include <gtest/gtest.h>

using namespace evento_teste;
using E = TVUZoTipoEvento;

namespace {

// Issuer of the invoices in these tests. The keys written out as literals carry the same fourteen
// digits right after 352603, so literal keys and those from montarChave belong to one issuer.
const QString kCNPJ = QStringLiteral("11222333000181");
// Default namespace of the texts that must be read. The fragments built below mostly carry no
// xmlns of their own and inherit this one from the element that wraps them, so a fragment passed
// alone has no namespace.
const QString kNS = QStringLiteral("http://www.portalfiscal.inf.br/nfe");

// One answer with a chosen cStat. The extra text goes between nSeqEvento and dhRegEvento, which is
// where the tests put CPFDest or the chNFePend elements. The key, type and protocol are fixed, so
// two answers built here differ only in cStat and extra.
QString retEvento(int cStat, const QString &extra = {})
{
    return QStringLiteral("<retEvento versao=\"1.00\"><infEvento Id=\"ID135260000099999\"><tpAmb>2</tpAmb>"
                          "<verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>%1</cStat>"
                          "<xMotivo>Evento registrado e vinculado a NF-e</xMotivo>"
                          "<chNFe>35260311222333000181650010000001231123456784</chNFe><tpEvento>110111</tpEvento>"
                          "<xEvento>Cancelamento registrado</xEvento><nSeqEvento>1</nSeqEvento>%2"
                          "<dhRegEvento>2026-03-10T14:31:00-03:00</dhRegEvento><nProt>135260000099999</nProt>"
                          "</infEvento></retEvento>")
        .arg(cStat)
        .arg(extra);
}

// The request's evento element, as the event service cuts it from XmlEnvio.
QString cortarEvento(const QString &envio)
{
    // The space after the name means the start tag must have an attribute. The enclosing envEvento
    // cannot match, because its tag begins differently.
    const qsizetype ini = envio.indexOf(QStringLiteral("<evento "));
    // This finds the first closing tag, so only the first event of a batch is cut. The caller
    // passes requests that hold a single event.
    const qsizetype fim = envio.indexOf(QStringLiteral("</evento>"));
    // The 9 is the length of the closing tag, so the cut includes it. With ini at 100 and fim at
    // 500, mid takes 409 characters and ends exactly after the tag.
    return envio.mid(ini, fim + 9 - ini);
}

// An evento signed with the shop's certificate as the event service signs
// it: on its own, in the layout's namespace.
QString assinarEvento(QString evento)
{
    // Only the start tag is searched, up to its first closing bracket, so an xmlns deeper in the
    // text does not count. Position 7 is just after the opening bracket and the six letters of
    // evento, so the text must begin with that tag. The namespace has to go in before signing,
    // because XML canonicalisation makes it part of the digested bytes.
    if (!evento.left(evento.indexOf(QLatin1Char('>'))).contains(QLatin1String("xmlns=")))
        evento.insert(7, QStringLiteral(" xmlns=\"%1\"").arg(kNS));
    xml::SignOptions op;
    // The signature covers infEvento, and the document element it belongs to is evento. A reader
    // therefore finds it as a child of the event and not of any outer wrapper.
    op.signedElement = QStringLiteral("infEvento");
    op.documentElement = QStringLiteral("evento");
    return xml::signXml(evento, escritor_teste::certificado().chave, op);
}

// The authority's answer registering an event of `chave`.
QString retEventoDe(const QString &chave, const QString &tipo, int seq)
{
    // Unlike retEvento, this answer takes its key, type and sequence from the caller, so it can
    // match the event it is wrapped with. Its cStat is fixed at 135, which the round trip test
    // checks at the end. It has no xmlns and needs a parent that declares one.
    return QStringLiteral("<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic>"
                          "<cOrgao>91</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo>"
                          "<chNFe>%1</chNFe><tpEvento>%2</tpEvento><nSeqEvento>%3</nSeqEvento>"
                          "<dhRegEvento>2026-03-10T14:31:00-03:00</dhRegEvento><nProt>135260000099999</nProt>"
                          "</infEvento></retEvento>")
        .arg(chave, tipo)
        .arg(seq);
}

// A time in March 2026 at a quarter past the given hour: dh(10, 14) is 14:15 on the 10th. No UTC
// offset is given, so the offset in the written XML has to come from the writer.
TDateTime dh(int d, int h) { return ToTDateTime(QDateTime(QDate(2026, 3, d), QTime(h, 15, 0))); }

} // namespace

TEST(EventoRetorno, LoteProcessadoComCancelamentoRegistrado)
{
    TRetEventoNFe r;
    // The two answers differ in their extra element: the first names a recipient by CPF, the
    // second lists three pending keys. That lets the checks show that data from one answer does
    // not end up in the other.
    r.XmlRetorno = QStringLiteral("<retEnvEvento xmlns=\"%1\" versao=\"1.00\"><idLote>1</idLote><tpAmb>2</tpAmb>"
                                  "<verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>35</cOrgao><cStat>128</cStat>"
                                  "<xMotivo>Lote de evento processado</xMotivo>%2%3</retEnvEvento>")
                       .arg(kNS, retEvento(135, "<CPFDest>12345678909</CPFDest>"),
                            retEvento(573, "<chNFePend>1</chNFePend><chNFePend>2</chNFePend><chNFePend>3</chNFePend>"));
    // A fatal assertion, because the checks that follow index into the list that LerXml fills.
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.versao, QStringLiteral("1.00"));
    EXPECT_EQ(r.idLote, 1);
    EXPECT_EQ(r.tpAmb, TVUZoTipoAmbiente::taHomologacao);
    EXPECT_EQ(r.cStat, 128);
    EXPECT_EQ(r.xMotivo, QStringLiteral("Lote de evento processado"));
    ASSERT_EQ(r.retEvento.Count(), 2);
    // Both a and b refer to entries inside r's list. They are used only before the next LerXml
    // call, which adds to that list.
    const TRetInfEvento &a = r.retEvento[0].RetInfEvento;
    EXPECT_EQ(a.cStat, 135);
    EXPECT_EQ(a.tpEvento, E::teCancelamento);
    EXPECT_EQ(a.nProt, QStringLiteral("135260000099999"));
    // The text has CPFDest, not CNPJDest. Either kind of recipient number is found in this one
    // field, so its length can be 11 digits.
    EXPECT_EQ(a.CNPJDest, QStringLiteral("12345678909"));
    // The expected value is the wall clock written in the text, 14:31, built here without an
    // offset.
    EXPECT_EQ(ToQDateTime(a.dhRegEvento), QDateTime(QDate(2026, 3, 10), QTime(14, 31)));
    // The kept fragment starts at infEvento, not at the surrounding retEvento, and still holds the
    // answer's own elements.
    EXPECT_TRUE(a.XML.startsWith("<infEvento"));
    EXPECT_TRUE(a.XML.contains("<cStat>135</cStat>"));
    const TRetInfEvento &b = r.retEvento[1].RetInfEvento;
    EXPECT_EQ(b.cStat, 573);
    // Repeated chNFePend elements become list entries in text order, so index 2 holds the third
    // one, "3".
    ASSERT_EQ(b.chNFePend.Count(), 3);
    EXPECT_EQ(b.chNFePend[2].ChavePend, QStringLiteral("3"));
    // The first answer had no pending keys and its list stays empty, although the second answer
    // filled its own.
    EXPECT_EQ(a.chNFePend.Count(), 0);

    // A second text appends.
    r.XmlRetorno = QStringLiteral("<retEnvEvento xmlns=\"%1\" versao=\"1.00\"><cStat>128</cStat>%2</retEnvEvento>")
                       .arg(kNS, retEvento(135));
    ASSERT_TRUE(r.LerXml());
    // Two answers from the first text plus one from the second make three. LerXml does not clear
    // the list, so a caller who wants only the new answers needs a new object, as the looped tests
    // here create for each case.
    EXPECT_EQ(r.retEvento.Count(), 3);
}

TEST(EventoRetorno, FalhasDevolvemFalso)
{
    TRetEventoNFe r;
    // With XmlRetorno never set there is nothing to parse, and the result is false rather than an
    // exception or an empty success.
    EXPECT_FALSE(r.LerXml());
    r.XmlRetorno = QStringLiteral("não é xml <");
    EXPECT_FALSE(r.LerXml());
    // A known wrapper is not enough by itself: NFeDFe without a procEventoNFe inside is refused.
    r.XmlRetorno = QStringLiteral("<NFeDFe><outro/></NFeDFe>");
    EXPECT_FALSE(r.LerXml());
    // The right root with no event inside is also refused, so true from a procEventoNFe means that
    // an event was found.
    r.XmlRetorno = QStringLiteral("<procEventoNFe versao=\"1.00\"></procEventoNFe>");
    EXPECT_FALSE(r.LerXml());

    // A presumed-credit code outside the table fails instead of becoming a
    // value outside the enumeration; what came before stays read.
    const QString chave = montarChave(35, "2603", kCNPJ, 55, 1, 123);
    // The placeholders are the namespace, the credit code and the key, which is used twice. The Id
    // ends right after the key, without a sequence number; the accepted text further down adds it.
    const QString credito = QStringLiteral(
        "<evento xmlns=\"%1\" versao=\"1.00\"><infEvento Id=\"ID211110%3\"><chNFe>%3</chNFe><tpEvento>211110</tpEvento>"
        "<nSeqEvento>1</nSeqEvento><detEvento versao=\"1.00\"><descEvento>D</descEvento><gCredPres nItem=\"1\"><vBC>1.00</vBC>"
        "<gIBS><cCredPres>%2</cCredPres><pCredPres>1.00</pCredPres><vCredPres>1.00</vCredPres></gIBS>"
        "</gCredPres></detEvento></infEvento></evento>");
    // The codes cover a number above the table, a zero code and a text that is not a number.
    for (const char *codigo : {"99", "00", "x"}) {
        TRetEventoNFe c;
        c.XmlRetorno = credito.arg(kNS, QLatin1String(codigo), chave);
        EXPECT_FALSE(c.LerXml()) << codigo;
        // The key stands before the bad code in the text and is still there after the failure. A
        // false result therefore does not mean an empty object, and callers must look at the
        // result before using the fields.
        EXPECT_EQ(c.InfEvento.chNFe, chave);
        // The list entry was added before its code was read, so it exists even though reading
        // stopped inside it.
        ASSERT_EQ(c.InfEvento.detEvento.gCredPres.Count(), 1);
        // The code stays at the "none" value instead of holding a number that matches no
        // enumerator.
        EXPECT_EQ(c.InfEvento.detEvento.gCredPres[0].gIBS.cCredPres, TcCredPres::cpNenhum);
    }
    TRetEventoNFe ok;
    // The replaced text, ID211110 followed by the key, occurs only in the Id attribute; chNFe has
    // the key without that prefix. Appending 01 completes the Id with the same sequence as
    // nSeqEvento.
    ok.XmlRetorno = credito.arg(kNS, QStringLiteral("13"), chave).replace(QLatin1String("ID211110") + chave,
                                                                          QLatin1String("ID211110") + chave + "01");
    ASSERT_TRUE(ok.LerXml());
    EXPECT_EQ(ok.InfEvento.detEvento.gCredPres[0].gIBS.cCredPres, TcCredPres::cp13);
}

// An authorised event holds one event and its one answer: two cancellations
// in one procEventoNFe (or in the NFeDFe wrapper) were read as the first,
// the second lost. They are refused, saying why; a request batch (envEvento)
// still reads every event.
TEST(EventoRetorno, DoisEventosNumEventoAutorizadoSaoRecusados)
{
    // Builds one cancellation whose sequence number shows up in three places. For 2, the Id ends
    // in 02 through the zero-padded argument, nSeqEvento is 2 and the justification ends in
    // "compra 2", so the tests can tell which event was read.
    const auto evento = [](int seq) {
        return QStringLiteral("<evento versao=\"1.00\"><infEvento Id=\"ID11011135260311222333000181650010000001231123456784%1\">"
                              "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ>"
                              "<chNFe>35260311222333000181650010000001231123456784</chNFe>"
                              "<dhEvento>2026-03-10T14:30:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
                              "<nSeqEvento>%2</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
                              "<descEvento>Cancelamento</descEvento><nProt>135260000000001</nProt>"
                              "<xJust>Cliente desistiu da compra %2</xJust></detEvento></infEvento></evento>")
            .arg(seq, 2, 10, QLatin1Char('0'))
            .arg(seq);
    };
    const QString proc = QStringLiteral("<procEventoNFe xmlns=\"%1\" versao=\"1.00\">%2</procEventoNFe>");
    // Each row pairs a text with the complete message expected for it. The message names the
    // parent, the count and the repeated child. In the NFeDFe row parent and child are both called
    // procEventoNFe, because the wrapper has the same name as the document it holds. The last two
    // rows show that the rule reaches below the root, to infEvento within an event and to a single
    // field within an answer.
    const struct {
        const char *caso;
        QString xml;
        QString motivo;
    } casos[] = {
        {"dois eventos", proc.arg(kNS, evento(1) + evento(2) + retEvento(135)),
         QStringLiteral("Arquivo xml incorreto: o elemento procEventoNFe contém 2 elementos evento; só um é aceito.")},
        {"duas respostas", proc.arg(kNS, evento(1) + retEvento(135) + retEvento(135)),
         QStringLiteral("Arquivo xml incorreto: o elemento procEventoNFe contém 2 elementos retEvento; só um é aceito.")},
        {"dois eventos no NFeDFe",
         QStringLiteral("<NFeDFe><procEventoNFe>%1%2</procEventoNFe></NFeDFe>")
             .arg(proc.arg(kNS, evento(1) + retEvento(135)), proc.arg(kNS, evento(2) + retEvento(135))),
         QStringLiteral("Arquivo xml incorreto: o elemento procEventoNFe contém 2 elementos procEventoNFe; só um é "
                        "aceito.")},
        {"dois infEvento num evento",
         QStringLiteral("<evento xmlns=\"%1\" versao=\"1.00\"><infEvento Id=\"A\"/><infEvento Id=\"B\"/></evento>").arg(kNS),
         QStringLiteral("Arquivo xml incorreto: o elemento evento contém 2 elementos infEvento; só um é aceito.")},
        {"nProt duas vezes na resposta",
         proc.arg(kNS, evento(1) + retEvento(135).replace(QStringLiteral("</nProt>"), QStringLiteral("</nProt><nProt>1</nProt>"))),
         QStringLiteral("Arquivo xml incorreto: o elemento infEvento contém 2 elementos nProt; só um é aceito.")},
    };
    for (const auto &c : casos) {
        // A new reader for each row keeps lists and messages of one case out of the next.
        TRetEventoNFe r;
        r.XmlRetorno = c.xml;
        EXPECT_FALSE(r.LerXml()) << c.caso;
        // The whole message is compared, so a change in the reader's wording has to be repeated in
        // this table.
        EXPECT_EQ(r.MsgErro, c.motivo) << c.caso;
    }

    // A request batch of two cancellations: both read, in order.
    TRetEventoNFe lote;
    // The same two events that procEventoNFe refuses are valid here, because envEvento is a batch.
    // What decides is the parent element, not the events.
    lote.XmlRetorno =
        QStringLiteral("<envEvento xmlns=\"%1\" versao=\"1.00\"><idLote>7</idLote>%2%3</envEvento>").arg(kNS, evento(1), evento(2));
    ASSERT_TRUE(lote.LerXml()) << lote.MsgErro.toStdString();
    // Success leaves the message empty, so MsgErro is filled only when there is a refusal to
    // explain.
    EXPECT_TRUE(lote.MsgErro.isEmpty());
    ASSERT_EQ(lote.Eventos.Count(), 2);
    EXPECT_EQ(lote.Eventos[0].InfEvento.nSeqEvento, 1);
    EXPECT_EQ(lote.Eventos[1].InfEvento.nSeqEvento, 2);
    // The justification is checked besides the sequence number, to show that the second entry has
    // its own detail and not a copy of the first one's.
    EXPECT_EQ(lote.Eventos[1].InfEvento.detEvento.xJust, QStringLiteral("Cliente desistiu da compra 2"));
}

TEST(EventoRetorno, AssinaturaSoDaRaiz)
{
    const QString chave = montarChave(35, "2603", kCNPJ, 65, 1, 123);
    // The Id is made of the prefix, the six-digit type, the key and a two-digit sequence. The
    // signature's URI is compared with this value below.
    const QString id = QStringLiteral("ID110111") + chave + QStringLiteral("01");
    // The text has no xmlns, so assinarEvento adds it before signing. The signed event can then
    // stand alone as a root or be placed in a wrapper without changing its bytes.
    const QString evento = assinarEvento(
        QStringLiteral("<evento versao=\"1.00\"><infEvento Id=\"%1\"><tpAmb>2</tpAmb><chNFe>%2</chNFe>"
                       "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento></infEvento></evento>")
            .arg(id, chave));
    TRetEventoNFe a;
    a.XmlRetorno = evento;
    ASSERT_TRUE(a.LerXml()) << a.MsgErro.toStdString();
    // With evento as the root, the signature is available on the reader itself. The URI is the Id
    // with a leading hash, the usual same-document reference of XML signatures.
    EXPECT_EQ(a.signature.URI, "#" + id);
    EXPECT_FALSE(a.signature.DigestValue.isEmpty());
    // The same signature is also stored with the event, so code that goes through Eventos finds it
    // whichever root the text had.
    EXPECT_EQ(a.Eventos[0].signature.DigestValue, a.signature.DigestValue);

    TRetEventoNFe b;
    // The signed event goes in unchanged with its own xmlns, while the answer after it takes the
    // namespace from procEventoNFe.
    b.XmlRetorno = QStringLiteral("<procEventoNFe xmlns=\"%1\" versao=\"1.00\">%2%3</procEventoNFe>")
                       .arg(kNS, evento, retEventoDe(chave, "110111", 1));
    ASSERT_TRUE(b.LerXml()) << b.MsgErro.toStdString();
    // The root is now procEventoNFe, which has no signature of its own. The event's signature is
    // not lifted to the reader, so code handling stored events must look in Eventos.
    EXPECT_TRUE(b.signature.URI.isEmpty());
    EXPECT_EQ(b.Eventos[0].signature.URI, "#" + id);
    EXPECT_EQ(b.InfEvento.id, id);
    EXPECT_EQ(b.retEvento.Count(), 1);
    // The reader's own cStat and idLote describe a batch answer, and this text has none, so they
    // stay zero. The 135 of the single answer is in retEvento.
    EXPECT_EQ(b.cStat, 0);
    EXPECT_EQ(b.idLote, 0);

    TRetEventoNFe c;
    // The namespace is declared only on the inner procEventoNFe; NFeDFe and the outer one have
    // none. There is also no answer, which shows that an event without one can still be read.
    c.XmlRetorno = QStringLiteral("<NFeDFe><procEventoNFe><procEventoNFe xmlns=\"%1\" versao=\"1.00\">%2</procEventoNFe>"
                                  "</procEventoNFe></NFeDFe>").arg(kNS, evento);
    ASSERT_TRUE(c.LerXml()) << c.MsgErro.toStdString();
    EXPECT_EQ(c.InfEvento.tpEvento, E::teCancelamento);
}

// Every type with a layout, written by the request writer, wrapped as the
// authorised event and read back.
TEST(EventoRetorno, CadaTipoEscritoEmProcEventoELidoDeVolta)
{
    // One row of the round trip. preencher fills the detail before writing; conferir receives the
    // written detail first and the one read back second. The model is part of the row because the
    // same type can have different layouts: teEPECNFe appears once for 55 and once for 65.
    struct Caso {
        E tipo;
        int modelo;
        std::function<void(TDetEvento &)> preencher;
        std::function<void(const TDetEvento &, const TDetEvento &)> conferir;
    };
    // Compares two of the three fields that autor sets. tpAutor is left out, and the rows
    // teAtorInteressadoNFe and tePagIntegLibCredPresAdq check it themselves.
    auto comum = [](const TDetEvento &a, const TDetEvento &b) {
        EXPECT_EQ(a.cOrgaoAutor, b.cOrgaoAutor);
        EXPECT_EQ(a.verAplic, b.verAplic);
    };
    // Sets the author fields that many rows share. It has the signature of preencher, so the row
    // for tePagIntegLibCredPresAdq uses it directly, with nothing else to fill.
    auto autor = [](TDetEvento &d) {
        d.cOrgaoAutor = 35;
        d.verAplic = QStringLiteral("PDV-1.0");
        d.tpAutor = TnfeTipoAutor::taEmpresaDestinataria;
    };
    // Key of another invoice, number 77, used to build the Id of the extension request that the
    // teCanPedProrrog2 row cancels. The event's own key has number 123, so the two cannot be mixed
    // up unnoticed.
    const QString chave2 = montarChave(35, "2603", kCNPJ, 55, 1, 77);
    // The NFC-e that replaces a cancelled one is an NFC-e too.
    const QString substituta = montarChave(35, "2603", kCNPJ, 65, 1, 78);
    // Many rows capture autor, comum and the two keys by reference, so those must be declared
    // before the table and live as long as it is used. In the correction letter row the text is
    // written with accents and expected back without them, so the written and read values are not
    // compared with each other there. The description of teCancConcFinanceira, in contrast, is
    // expected with its accents.
    const std::vector<Caso> casos = {
        {E::teCCe, 55, [](TDetEvento &d) { d.xCorrecao = QStringLiteral("Endereço do destinatário corrigido"); d.SetxCondUso(QString()); },
         [](const TDetEvento &a, const TDetEvento &b) { EXPECT_EQ(b.xCorrecao, QStringLiteral("Endereco do destinatario corrigido")); EXPECT_EQ(a.xCondUso(), b.xCondUso()); }},
        {E::teCancelamento, 65, [](TDetEvento &d) { d.nProt = "135260000012345"; d.xJust = "Cliente desistiu da compra"; },
         [](const TDetEvento &a, const TDetEvento &b) { EXPECT_EQ(a.nProt, b.nProt); EXPECT_EQ(a.xJust, b.xJust); }},
        {E::teManifDestConfirmacao, 55, [](TDetEvento &) {}, [](const TDetEvento &, const TDetEvento &b) { EXPECT_EQ(b.descEvento, "Confirmacao da Operacao"); }},
        {E::teManifDestCiencia, 55, [](TDetEvento &) {}, [](const TDetEvento &, const TDetEvento &b) { EXPECT_EQ(b.descEvento, "Ciencia da Operacao"); }},
        {E::teManifDestDesconhecimento, 55, [](TDetEvento &d) { d.xJust = "Nao reconheco esta operacao"; },
         [](const TDetEvento &a, const TDetEvento &b) { EXPECT_EQ(a.xJust, b.xJust); }},
        {E::teManifDestOperNaoRealizada, 55, [](TDetEvento &d) { d.xJust = "Mercadoria nao foi entregue"; },
         [](const TDetEvento &a, const TDetEvento &b) { EXPECT_EQ(a.xJust, b.xJust); }},
        {E::teEPECNFe, 55, [&](TDetEvento &d) { autor(d); d.dhEmi = dh(9, 10); d.tpNF = TTipoNFe::tnSaida; d.IE = "123456789012";
             // The recipient gets a state registration and the totals include vST. The model 65
             // row that follows sets neither of them.
             d.dest.UF = "SP"; d.dest.CNPJCPF = "12345678909"; d.dest.IE = "987654321"; d.vNF = Currency::fromInt(100); d.vICMS = Currency::fromInt(18); d.vST = Currency::fromInt(3); },
         [&](const TDetEvento &a, const TDetEvento &b) { comum(a, b); EXPECT_EQ(a.dhEmi, b.dhEmi); EXPECT_EQ(b.tpNF, TTipoNFe::tnSaida); EXPECT_EQ(a.IE, b.IE);
             // The recipient is compared field by field, including the registration that only this
             // model fills.
             EXPECT_EQ(a.dest.UF, b.dest.UF); EXPECT_EQ(a.dest.CNPJCPF, b.dest.CNPJCPF); EXPECT_EQ(a.dest.IE, b.dest.IE);
             EXPECT_EQ(a.vNF, b.vNF); EXPECT_EQ(a.vICMS, b.vICMS); EXPECT_EQ(a.vST, b.vST); }},
        {E::teEPECNFe, 65, [&](TDetEvento &d) { autor(d); d.dhEmi = dh(9, 10); d.IE = "123456789012"; d.vNF = Currency::fromInt(50); d.vICMS = Currency::fromInt(9);
             d.dest.UF = "SP"; d.dest.CNPJCPF = "12345678909"; },
         [](const TDetEvento &a, const TDetEvento &b) { EXPECT_EQ(a.vNF, b.vNF); EXPECT_EQ(a.vICMS, b.vICMS); EXPECT_EQ(a.dest.UF, b.dest.UF);
             // No registration was set for model 65, so the one read back must be empty and not a
             // value made up by the writer or the reader.
             EXPECT_EQ(a.dest.CNPJCPF, b.dest.CNPJCPF); EXPECT_TRUE(b.dest.IE.isEmpty()); }},
        {E::tePedProrrog1, 55, [](TDetEvento &d) { d.nProt = "135260000012345"; auto &i = d.itemPedido.New(); i.numItem = 4; i.qtdeItem = Currency::fromInt(2);
             // The item numbers 4 and 9 are not consecutive, so the check would fail if the reader
             // used positions in the list instead of the numbers in the text.
             auto &j = d.itemPedido.New(); j.numItem = 9; j.qtdeItem = Currency::fromInt(5); },
         [](const TDetEvento &a, const TDetEvento &b) { ASSERT_EQ(b.itemPedido.Count(), 2); EXPECT_EQ(b.itemPedido[0].numItem, 4); EXPECT_EQ(b.itemPedido[1].numItem, 9);
             EXPECT_EQ(b.itemPedido[1].qtdeItem, Currency::fromInt(5)); EXPECT_EQ(a.nProt, b.nProt); }},
        {E::teCanPedProrrog2, 55, [&](TDetEvento &d) { d.idPedidoCancelado = "ID111501" + chave2 + "01"; d.nProt = "135260000012345"; },
         [](const TDetEvento &a, const TDetEvento &b) { EXPECT_EQ(a.idPedidoCancelado, b.idPedidoCancelado); EXPECT_EQ(a.nProt, b.nProt); }},
        {E::teCancSubst, 65, [&](TDetEvento &d) { autor(d); d.nProt = "135260000012345"; d.xJust = "Substituida por outra NFC-e"; d.chNFeRef = substituta; },
         [&](const TDetEvento &a, const TDetEvento &b) { comum(a, b); EXPECT_EQ(a.xJust, b.xJust); EXPECT_EQ(a.nProt, b.nProt);
             EXPECT_EQ(b.chNFeRef, a.chNFeRef); }},
        {E::teComprEntregaNFe, 55, [&](TDetEvento &d) { autor(d); d.dhEntrega = dh(11, 9); d.nDoc = "123456"; d.xNome = "Recebedor"; d.latGPS = -23.5;
             // The coordinates are negative and have fractions, so both the sign and the decimals
             // must survive being written as text. The two times differ by one hour, so the
             // delivery time and the hash time cannot be swapped unnoticed.
             d.longGPS = -46.625; d.hashComprovante = QString(28, 'A'); d.dhHashComprovante = dh(11, 10); },
         [&](const TDetEvento &a, const TDetEvento &b) { comum(a, b); EXPECT_EQ(a.dhEntrega, b.dhEntrega); EXPECT_EQ(a.nDoc, b.nDoc); EXPECT_EQ(a.xNome, b.xNome);
             EXPECT_DOUBLE_EQ(a.latGPS, b.latGPS); EXPECT_DOUBLE_EQ(a.longGPS, b.longGPS); EXPECT_EQ(a.hashComprovante, b.hashComprovante);
             EXPECT_EQ(a.dhHashComprovante, b.dhHashComprovante); }},
        {E::teCancComprEntregaNFe, 55, [&](TDetEvento &d) { autor(d); d.nProtEvento = "135260000054321"; },
         [&](const TDetEvento &a, const TDetEvento &b) { comum(a, b); EXPECT_EQ(a.nProtEvento, b.nProtEvento); }},
        {E::teAtorInteressadoNFe, 55, [&](TDetEvento &d) { autor(d); d.autXML.New().CNPJCPF = "11222333000181"; d.tpAutorizacao = TAutorizacao::taPermite; },
         [&](const TDetEvento &a, const TDetEvento &b) { comum(a, b); EXPECT_EQ(b.tpAutor, TnfeTipoAutor::taEmpresaDestinataria);
             ASSERT_EQ(b.autXML.Count(), 1); EXPECT_EQ(b.autXML[0].CNPJCPF, "11222333000181"); EXPECT_EQ(b.tpAutorizacao, TAutorizacao::taPermite); }},
        {E::teInsucessoEntregaNFe, 55, [&](TDetEvento &d) { autor(d); d.UF = "SP"; d.dhTentativaEntrega = dh(12, 8); d.nTentativa = 2; d.tpMotivo = TtpMotivo::tmOutro;
             // The reason tmOutro comes with a written justification, and both are expected back.
             d.xJustMotivo = "Portaria fechada no horario combinado"; d.hashTentativaEntrega = QString(20, 'B'); d.dhHashTentativaEntrega = dh(12, 9); },
         [&](const TDetEvento &a, const TDetEvento &b) { comum(a, b); EXPECT_EQ(a.dhTentativaEntrega, b.dhTentativaEntrega); EXPECT_EQ(b.nTentativa, 2);
             EXPECT_EQ(b.tpMotivo, TtpMotivo::tmOutro); EXPECT_EQ(a.xJustMotivo, b.xJustMotivo); EXPECT_EQ(a.hashTentativaEntrega, b.hashTentativaEntrega);
             EXPECT_EQ(a.dhHashTentativaEntrega, b.dhHashTentativaEntrega); }},
        {E::teCancInsucessoEntregaNFe, 55, [&](TDetEvento &d) { autor(d); d.nProtEvento = "135260000054321"; },
         [&](const TDetEvento &a, const TDetEvento &b) { comum(a, b); EXPECT_EQ(a.nProtEvento, b.nProtEvento); }},
        {E::teConcFinanceira, 55, [](TDetEvento &d) { d.verAplic = "PDV-1.0"; auto &p = d.detPag.New(); p.indPag = TnfeIndicadorPagamento::ipPrazo;
             p.tPag = TnfeFormaPagamento::fpCartaoCredito; p.vPag = Currency::fromInt(30); p.dPag = ToTDateTime(QDate(2026, 3, 5)); p.CNPJPag = "11222333000181";
             // The paying and receiving states differ, SP and RJ, so reading one in place of the
             // other would fail the check.
             p.UFPag = "SP"; p.CNPJIF = "11222333000181"; p.tBand = TnfeBandeiraCartao::bcMasterCard; p.cAut = "A1B2"; p.CNPJReceb = "11222333000181"; p.UFReceb = "RJ"; },
         [](const TDetEvento &a, const TDetEvento &b) { ASSERT_EQ(b.detPag.Count(), 1); const auto &x = a.detPag[0]; const auto &y = b.detPag[0];
             EXPECT_EQ(x.indPag, y.indPag); EXPECT_EQ(x.tPag, y.tPag); EXPECT_EQ(x.vPag, y.vPag); EXPECT_EQ(x.dPag, y.dPag); EXPECT_EQ(x.CNPJPag, y.CNPJPag);
             EXPECT_EQ(x.UFPag, y.UFPag); EXPECT_EQ(x.CNPJIF, y.CNPJIF); EXPECT_EQ(x.tBand, y.tBand); EXPECT_EQ(x.cAut, y.cAut);
             EXPECT_EQ(x.CNPJReceb, y.CNPJReceb); EXPECT_EQ(x.UFReceb, y.UFReceb); }},
        {E::teCancConcFinanceira, 55, [](TDetEvento &d) { d.verAplic = "PDV-1.0"; d.nProtEvento = "135260000054321"; },
         [](const TDetEvento &a, const TDetEvento &b) { EXPECT_EQ(a.nProtEvento, b.nProtEvento); EXPECT_EQ(b.descEvento, "Cancelamento Conciliação Financeira"); }},
        {E::teCancGenerico, 55, [&](TDetEvento &d) { autor(d); d.tpEventoAut = "112110"; d.nProtEvento = "135260000054321"; },
         [&](const TDetEvento &a, const TDetEvento &b) { comum(a, b); EXPECT_EQ(a.tpEventoAut, b.tpEventoAut); EXPECT_EQ(a.nProtEvento, b.nProtEvento); }},
        {E::tePagIntegLibCredPresAdq, 55, autor, [&](const TDetEvento &a, const TDetEvento &b) { comum(a, b); EXPECT_EQ(a.tpAutor, b.tpAutor); }},
        {E::teImporALCZFM, 55, [&](TDetEvento &d) { autor(d); auto &i = d.gConsumoZFM.New(); i.nItem = 3; i.vIBS = 1.5; i.vCBS = 2.25;
             // The quantity has four decimals, and 1.2345 only comes back equal if writer and
             // reader both keep all four.
             i.gControleEstoque.qtde = 1.2345; i.gControleEstoque.unidade = "KG"; },
         [](const TDetEvento &, const TDetEvento &b) { ASSERT_EQ(b.gConsumoZFM.Count(), 1); const auto &i = b.gConsumoZFM[0]; EXPECT_EQ(i.nItem, 3);
             EXPECT_DOUBLE_EQ(i.vIBS, 1.5); EXPECT_DOUBLE_EQ(i.vCBS, 2.25); EXPECT_DOUBLE_EQ(i.gControleEstoque.qtde, 1.2345); EXPECT_EQ(i.gControleEstoque.unidade, "KG"); }},
        {E::tePerecPerdaRouboFurtoTranspContratFornec, 55, [&](TDetEvento &d) { autor(d); auto &i = d.gPerecimentoForn.New(); i.nItem = 2; i.vIBS = 3; i.vCBS = 4;
             // The item's amounts are 3 and 4 and those of its stock group 6 and 7. The names vIBS
             // and vCBS occur at both levels, and different numbers show a value read from the
             // wrong level.
             i.gControleEstoque.qPerecimento = 5; i.gControleEstoque.uPerecimento = "UN"; i.gControleEstoque.vIBS = 6; i.gControleEstoque.vCBS = 7; },
         [](const TDetEvento &, const TDetEvento &b) { ASSERT_EQ(b.gPerecimentoForn.Count(), 1); const auto &i = b.gPerecimentoForn[0]; EXPECT_EQ(i.nItem, 2);
             EXPECT_DOUBLE_EQ(i.vCBS, 4); EXPECT_DOUBLE_EQ(i.gControleEstoque.qPerecimento, 5); EXPECT_EQ(i.gControleEstoque.uPerecimento, "UN");
             EXPECT_DOUBLE_EQ(i.gControleEstoque.vIBS, 6); EXPECT_DOUBLE_EQ(i.gControleEstoque.vCBS, 7); }},
        {E::teFornecNaoRealizPagAntec, 55, [&](TDetEvento &d) { autor(d); auto &i = d.gItemNaoFornecido.New(); i.nItem = 1; i.vIBS = 1; i.vCBS = 2;
             i.gControleEstoque.qNaoFornecida = 3; i.gControleEstoque.uNaoFornecida = "CX"; },
         [](const TDetEvento &, const TDetEvento &b) { ASSERT_EQ(b.gItemNaoFornecido.Count(), 1); const auto &i = b.gItemNaoFornecido[0];
             EXPECT_DOUBLE_EQ(i.vIBS, 1); EXPECT_DOUBLE_EQ(i.gControleEstoque.qNaoFornecida, 3); EXPECT_EQ(i.gControleEstoque.uNaoFornecida, "CX"); }},
        {E::teSolicApropCredPres, 55, [&](TDetEvento &d) { autor(d); auto &i = d.gCredPres.New(); i.nItem = 8; i.vBC = 100; i.gIBS.cCredPres = TcCredPres::cp02;
             // Only gIBS is filled. The gCBS group is left alone on purpose, for the last check of
             // this row.
             i.gIBS.pCredPres = 1.5; i.gIBS.vCredPres = 1.5; },
         [](const TDetEvento &, const TDetEvento &b) { ASSERT_EQ(b.gCredPres.Count(), 1); const auto &i = b.gCredPres[0]; EXPECT_EQ(i.nItem, 8);
             EXPECT_DOUBLE_EQ(i.vBC, 100); EXPECT_EQ(i.gIBS.cCredPres, TcCredPres::cp02); EXPECT_DOUBLE_EQ(i.gIBS.pCredPres, 1.5);
             // A group that was never filled reads back as "none", not as the code of its sibling
             // gIBS.
             EXPECT_EQ(i.gCBS.cCredPres, TcCredPres::cpNenhum); }},
        {E::teDestItemConsPessoal, 55, [&](TDetEvento &d) { autor(d); for (int n : {5, 7, 9}) { auto &i = d.gConsumo.New(); i.nItem = n; i.vIBS = n;
                 // The loop adds items 5, 7 and 9, and each amount equals its item number. The
                 // third item can then be recognised by vIBS 9.
                 i.gControleEstoque.qConsumo = 1; i.gControleEstoque.uConsumo = "UN"; i.DFeReferenciado.chaveAcesso = "35260311222333000181550010000000771123456780";
                 // The referenced item is one above the item itself, giving 6, 8 and 10. This
                 // keeps it apart from the outer nItem, which has the same element name.
                 i.DFeReferenciado.nItem = n + 1; } },
         [](const TDetEvento &, const TDetEvento &b) { ASSERT_EQ(b.gConsumo.Count(), 3); EXPECT_EQ(b.gConsumo[1].nItem, 7); EXPECT_DOUBLE_EQ(b.gConsumo[2].vIBS, 9);
             // The third entry was built with 9, so its reference must be 10. The key is checked
             // by its 44 digits.
             EXPECT_EQ(b.gConsumo[2].DFeReferenciado.nItem, 10); EXPECT_EQ(b.gConsumo[0].DFeReferenciado.chaveAcesso.size(), 44);
             EXPECT_EQ(b.gConsumo[0].gControleEstoque.uConsumo, "UN"); }},
        {E::tePerecPerdaRouboFurtoTranspContratAqu, 55, [&](TDetEvento &d) { autor(d); auto &i = d.gPerecimento.New(); i.nItem = 4; i.vIBS = 1;
             i.gControleEstoque.qPerecimento = 2; i.gControleEstoque.uPerecimento = "L"; },
         [](const TDetEvento &, const TDetEvento &b) { ASSERT_EQ(b.gPerecimento.Count(), 1); EXPECT_EQ(b.gPerecimento[0].nItem, 4);
             EXPECT_DOUBLE_EQ(b.gPerecimento[0].gControleEstoque.qPerecimento, 2); EXPECT_EQ(b.gPerecimento[0].gControleEstoque.uPerecimento, "L"); }},
        {E::teAceiteDebitoApuracaoNotaCredito, 55, [&](TDetEvento &d) { autor(d); d.indAceitacao = TIndAceitacao::iaAceite; },
         [](const TDetEvento &, const TDetEvento &b) { EXPECT_EQ(b.indAceitacao, TIndAceitacao::iaAceite); }},
        {E::teImobilizacaoItem, 55, [&](TDetEvento &d) { autor(d); auto &i = d.gImobilizacao.New(); i.nItem = 6; i.vCBS = 3;
             i.gControleEstoque.qImobilizado = 1; i.gControleEstoque.uImobilizado = "UN"; },
         [](const TDetEvento &, const TDetEvento &b) { ASSERT_EQ(b.gImobilizacao.Count(), 1); EXPECT_EQ(b.gImobilizacao[0].nItem, 6);
             EXPECT_DOUBLE_EQ(b.gImobilizacao[0].vCBS, 3); EXPECT_EQ(b.gImobilizacao[0].gControleEstoque.uImobilizado, "UN"); }},
        {E::teSolicApropCredCombustivel, 55, [&](TDetEvento &d) { autor(d); auto &i = d.gConsumoComb.New(); i.nItem = 1; i.vIBS = 2;
             // A fractional quantity, 40.5, so a reader that cut it to a whole number would fail
             // here.
             i.gControleEstoque.qComb = 40.5; i.gControleEstoque.uComb = "L"; },
         [](const TDetEvento &, const TDetEvento &b) { ASSERT_EQ(b.gConsumoComb.Count(), 1); EXPECT_DOUBLE_EQ(b.gConsumoComb[0].gControleEstoque.qComb, 40.5);
             EXPECT_EQ(b.gConsumoComb[0].gControleEstoque.uComb, "L"); }},
        {E::teSolicApropCredBensServicos, 55, [&](TDetEvento &d) { autor(d); auto &i = d.gCredito.New(); i.nItem = 2; i.vCredIBS = 1.25; i.vCredCBS = 2.5; },
         [](const TDetEvento &, const TDetEvento &b) { ASSERT_EQ(b.gCredito.Count(), 1); EXPECT_EQ(b.gCredito[0].nItem, 2);
             EXPECT_DOUBLE_EQ(b.gCredito[0].vCredIBS, 1.25); EXPECT_DOUBLE_EQ(b.gCredito[0].vCredCBS, 2.5); }},
        {E::teManifPedTransfCredIBSSucessao, 55, [&](TDetEvento &d) { autor(d); d.indAceitacao = TIndAceitacao::iaAceite; },
         [](const TDetEvento &, const TDetEvento &b) { EXPECT_EQ(b.indAceitacao, TIndAceitacao::iaAceite); }},
        {E::teManifPedTransfCredCBSSucessao, 55, [&](TDetEvento &d) { autor(d); d.indAceitacao = TIndAceitacao::iaNaoAceite; },
         [](const TDetEvento &, const TDetEvento &b) { EXPECT_EQ(b.indAceitacao, TIndAceitacao::iaNaoAceite); }},
        {E::teAtualizacaoDataPrevisaoEntrega, 55, [&](TDetEvento &d) { autor(d); d.dPrevEntrega = ToTDateTime(QDate(2026, 3, 1)); },
         [](const TDetEvento &, const TDetEvento &b) { EXPECT_EQ(ToQDate(b.dPrevEntrega), QDate(2026, 3, 1)); }},
    };

    for (const Caso &c : casos) {
        // Adds the type and model to each failure message of this pass, including those raised
        // inside conferir, which could not otherwise be traced to a row.
        SCOPED_TRACE(TipoEventoNome(c.tipo).toStdString() + " modelo " + std::to_string(c.modelo));
        TEventoNFe w;
        TInfEvento &e = w.Evento.New().InfEvento;
        e.tpEvento = c.tipo;
        e.tpAmb = TVUZoTipoAmbiente::taHomologacao;
        // The model comes from the row and becomes part of the key, which is the only place where
        // this test states it.
        e.chNFe = montarChave(35, "2603", kCNPJ, c.modelo, 1, 123);
        e.CNPJ = kCNPJ;
        // A sequence other than 1 shows that the number is really carried through the text and is
        // not a default.
        e.nSeqEvento = 2;
        e.dhEvento = dh(10, 14);
        // The detail must be complete before GerarXml, which builds XmlEnvio from it.
        c.preencher(e.detEvento);
        ASSERT_TRUE(w.GerarXml());
        // The date of this row, the 1st, lies before the event's own date, the 10th. It must still
        // be written, and with no alert that mentions the field.
        if (c.tipo == E::teAtualizacaoDataPrevisaoEntrega) {
            EXPECT_TRUE(w.XmlEnvio.contains("<dPrevEntrega>2026-03-01</dPrevEntrega>"));
            EXPECT_TRUE(w.ListaDeAlertas.filter("dPrevEntrega").isEmpty());
        }

        TRetEventoNFe r;
        // Builds the stored form: the event is cut from the request, signed on its own and
        // followed by an answer for the same key, type and sequence. Signing comes after cutting,
        // so the signature covers the event in the form in which it is wrapped.
        r.XmlRetorno = QStringLiteral("<procEventoNFe xmlns=\"%1\" versao=\"1.00\">%2%3</procEventoNFe>")
                           .arg(kNS, assinarEvento(cortarEvento(w.XmlEnvio)),
                                retEventoDe(e.chNFe, TpEventoToStr(c.tipo), e.nSeqEvento));
        ASSERT_TRUE(r.LerXml()) << r.XmlRetorno.toStdString();
        const TInfEvento &l = r.InfEvento;
        // The test never assigns e.id. The value compared is the one present after GerarXml, so
        // written and read events are tied together by it.
        EXPECT_EQ(l.id, e.id);
        // The test never sets the agency either. The expected 35 is the state code at the start of
        // each key built for these rows.
        EXPECT_EQ(l.cOrgao(), 35);
        EXPECT_EQ(l.tpAmb, e.tpAmb);
        EXPECT_EQ(l.CNPJ, kCNPJ);
        EXPECT_EQ(l.chNFe, e.chNFe);
        EXPECT_EQ(l.dhEvento, e.dhEvento);
        // "110112" reads as the substitute cancellation in the NF-e table.
        EXPECT_EQ(l.tpEvento, c.tipo);
        EXPECT_EQ(l.nSeqEvento, 2);
        EXPECT_EQ(l.versaoEvento, QStringLiteral("1.00"));
        // The description read from the text is compared with the one the written event derives
        // through DescEvento, so no row has to repeat it.
        EXPECT_EQ(l.detEvento.descEvento, e.DescEvento());
        // The argument order matters: the detail filled by the row first, the one read back
        // second. Many rows check only the second against constants.
        c.conferir(e.detEvento, l.detEvento);
        ASSERT_EQ(r.retEvento.Count(), 1);
        // The 135 is the fixed status in retEventoDe, so this shows that the answer was read along
        // with the event.
        EXPECT_EQ(r.retEvento[0].RetInfEvento.cStat, 135);
    }
}

// Fault: the readers said true on text they did not understand: another
// root, an answer outside the NF-e namespace, a SOAP envelope they did not
// look into. Unknown roots are now false and answers inside a SOAP body are
// read from it.
TEST(EventoRetorno, RaizesDesconhecidasEEnvelopeSOAP)
{
    const QString ret = QStringLiteral("<retEnvEvento xmlns=\"%1\" versao=\"1.00\"><idLote>7</idLote><tpAmb>2</tpAmb>"
                                       "<cOrgao>35</cOrgao><cStat>128</cStat><xMotivo>Lote processado</xMotivo>%2</retEnvEvento>")
                            .arg(kNS, retEvento(135));
    // The two addresses are the envelope namespaces of SOAP 1.2 and SOAP 1.1, and the answer must
    // be found in both.
    for (const char *soap : {"http://www.w3.org/2003/05/soap-envelope", "http://schemas.xmlsoap.org/soap/envelope/"}) {
        TRetEventoNFe r;
        // nfeResultMsg sets the service's namespace as the default, but retEnvEvento declares the
        // NF-e one again. The answer and its children are therefore in the right namespace
        // although their parent is not.
        r.XmlRetorno = QStringLiteral("<soap:Envelope xmlns:soap=\"%1\"><soap:Header/><soap:Body>"
                                      "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4\">%2"
                                      "</nfeResultMsg></soap:Body></soap:Envelope>")
                           .arg(QLatin1String(soap), ret);
        ASSERT_TRUE(r.LerXml()) << soap;
        EXPECT_EQ(r.idLote, 7);
        EXPECT_EQ(r.cStat, 128);
        ASSERT_EQ(r.retEvento.Count(), 1);
        EXPECT_EQ(r.retEvento[0].RetInfEvento.cStat, 135);
    }

    // Five texts that parse as XML but must be refused: an unknown root, a SOAP fault without an
    // answer, the answer without its namespace, the answer in another namespace and a status that
    // is not a number. The copies made with QString(ret) are needed because replace changes its
    // object, and ret is constant and used twice.
    for (const QString &texto : {QStringLiteral("<a/>"),
                                 QStringLiteral("<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                                                "<soap:Fault><soap:Reason>falha</soap:Reason></soap:Fault></soap:Body></soap:Envelope>"),
                                 QString(ret).replace(QStringLiteral(" xmlns=\"%1\"").arg(kNS), QString()),
                                 QString(ret).replace(kNS, QStringLiteral("urn:outro")),
                                 QStringLiteral("<retEnvEvento xmlns=\"%1\"><cStat>12x</cStat></retEnvEvento>").arg(kNS)}) {
        TRetEventoNFe r;
        r.XmlRetorno = texto;
        EXPECT_FALSE(r.LerXml()) << texto.toStdString();
        // The two namespace rows contain a complete retEvento, so a count of zero shows that
        // nothing was taken from a text that was refused.
        EXPECT_EQ(r.retEvento.Count(), 0) << texto.toStdString();
    }
}

// Fault: a request with two events read only the first one.
TEST(EventoRetorno, CadaEventoDoLoteELido)
{
    TEventoNFe w;
    for (int i = 1; i <= 2; ++i) {
        TInfEvento &e = w.Evento.New().InfEvento;
        e.tpEvento = E::teCancelamento;
        e.tpAmb = TVUZoTipoAmbiente::taHomologacao;
        // The invoices get the numbers 121 and 122, so the events have different keys while their
        // sequence is 1 in both.
        e.chNFe = montarChave(35, "2603", kCNPJ, 65, 1, 120 + i);
        e.CNPJ = kCNPJ;
        e.nSeqEvento = 1;
        e.dhEvento = dh(10, 14);
        e.detEvento.nProt = QStringLiteral("13526000001234%1").arg(i);
        e.detEvento.xJust = QStringLiteral("Cliente desistiu da compra %1").arg(i);
    }
    ASSERT_TRUE(w.GerarXml());
    TRetEventoNFe r;
    // The request goes straight from writer to reader without cutting, signing or wrapping, so
    // envEvento as the writer produces it is accepted.
    r.XmlRetorno = w.XmlEnvio;
    ASSERT_TRUE(r.LerXml());
    ASSERT_EQ(r.Eventos.Count(), 2);
    EXPECT_EQ(r.Eventos[0].InfEvento.chNFe, w.Evento[0].InfEvento.chNFe);
    EXPECT_EQ(r.Eventos[1].InfEvento.chNFe, w.Evento[1].InfEvento.chNFe);
    EXPECT_EQ(r.Eventos[1].InfEvento.detEvento.xJust, QStringLiteral("Cliente desistiu da compra 2"));
    // InfEvento of the reader stands for the first event. Code that handles batches must go
    // through Eventos to reach the others.
    EXPECT_EQ(r.InfEvento.chNFe, w.Evento[0].InfEvento.chNFe);

    // An event that does not read fails the whole batch.
    QString ruim = w.XmlEnvio;
    // The last match belongs to the second event, so the first stays valid. The 13 characters
    // replaced are the 12 of the tag and the digit 1, which becomes an x that cannot be read as a
    // number.
    ruim.replace(ruim.lastIndexOf(QLatin1String("<nSeqEvento>1")), 13, QLatin1String("<nSeqEvento>x"));
    TRetEventoNFe falha;
    falha.XmlRetorno = ruim;
    EXPECT_FALSE(falha.LerXml());
}

// Fault: dhEvento lost its UTC offset, so an event read and written again
// moved its time to the writer's offset.
TEST(EventoRetorno, HorarioDoEventoMantemOFuso)
{
    TEventoNFe w;
    TInfEvento &e = w.Evento.New().InfEvento;
    e.tpEvento = E::teCancelamento;
    e.tpAmb = TVUZoTipoAmbiente::taHomologacao;
    // The key starts with 13 instead of the 35 used elsewhere, which gives the writer another
    // state offset: -04:00, as checked below.
    e.chNFe = montarChave(13, "2603", kCNPJ, 65, 1, 5);
    e.CNPJ = kCNPJ;
    e.nSeqEvento = 1;
    e.dhEvento = dh(10, 14);
    e.detEvento.nProt = QStringLiteral("113260000012345");
    e.detEvento.xJust = QStringLiteral("Cliente desistiu da compra");
    ASSERT_TRUE(w.GerarXml());
    QString envio = w.XmlEnvio;
    // Confirms the starting point before the text is changed. Without it, the replacement below
    // could find nothing and the test would no longer use a foreign offset.
    ASSERT_TRUE(envio.contains(QLatin1String("<dhEvento>2026-03-10T14:15:00-04:00</dhEvento>"))) << envio.toStdString();
    // Only the offset changes and the clock stays at 14:15. The value -05:00 differs from what the
    // writer chooses for this state, so it can only appear in the output if it was read and kept.
    envio.replace(QLatin1String("-04:00</dhEvento>"), QLatin1String("-05:00</dhEvento>"));

    TRetEventoNFe r;
    r.XmlRetorno = envio;
    ASSERT_TRUE(r.LerXml());
    TEventoNFe outra;
    TInfEvento &copia = outra.Evento.New().InfEvento;
    const TInfEvento &lido = r.InfEvento;
    copia.tpEvento = lido.tpEvento;
    copia.tpAmb = lido.tpAmb;
    copia.chNFe = lido.chNFe;
    copia.CNPJ = lido.CNPJ;
    copia.nSeqEvento = lido.nSeqEvento;
    copia.dhEvento = lido.dhEvento;
    // The time and its offset are separate fields, and a copy needs both. With dhEvento alone the
    // new event would have the clock time but not the offset it was read with.
    copia.FusodhEvento = lido.FusodhEvento;
    copia.detEvento.nProt = lido.detEvento.nProt;
    copia.detEvento.xJust = lido.detEvento.xJust;
    ASSERT_TRUE(outra.GerarXml());
    // Same clock time and same offset as in the text that was read, so the event still stands for
    // the same instant.
    EXPECT_TRUE(outra.XmlEnvio.contains(QLatin1String("<dhEvento>2026-03-10T14:15:00-05:00</dhEvento>")))
        << outra.XmlEnvio.toStdString();
    // A new time set by the program gets the state's offset.
    copia.dhEvento = dh(11, 9);
    ASSERT_TRUE(outra.GerarXml());
    // FusodhEvento was not touched and came from the -05:00 text, yet the output has -04:00. An
    // offset that was read counts only for the time it was read with. The same object can also be
    // written again after a change, and XmlEnvio then holds the new text.
    EXPECT_TRUE(outra.XmlEnvio.contains(QLatin1String("<dhEvento>2026-03-11T09:15:00-04:00</dhEvento>")));
}

// Every event of a text is read with its answer, or the text is refused
// naming the one that could not be: an event or an answer in another
// namespace was skipped (its batch read as one event), and the NFeDFe
// wrapper read its answer from the wrapper, where there is none, so cStat
// and nProt stayed empty and two different answers passed.
TEST(EventoRetorno, NenhumEventoDoTextoSePerde)
{
    // Here the element's start tag can be replaced. The argument may carry attributes, and the
    // closing tag takes the part before the first space: for an argument that starts with
    // nfe:evento and goes on with an xmlns, it is nfe:evento. The children have no prefix, so they
    // follow the default namespace in force.
    const auto evento = [](int seq, const QString &elemento = QStringLiteral("evento")) {
        return QStringLiteral("<%3 versao=\"1.00\"><infEvento Id=\"ID11011135260311222333000181650010000001231123456784%1\">"
                              "<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ>"
                              "<chNFe>35260311222333000181650010000001231123456784</chNFe>"
                              "<dhEvento>2026-03-10T14:30:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
                              "<nSeqEvento>%2</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
                              "<descEvento>Cancelamento</descEvento><nProt>135260000000001</nProt>"
                              "<xJust>Cliente desistiu da compra %2</xJust></detEvento></infEvento></%4>")
            .arg(seq, 2, 10, QLatin1Char('0'))
            .arg(seq)
            .arg(elemento, elemento.section(QLatin1Char(' '), 0, 0));
    };
    // Joins n events numbered from 1, so entry i of a batch that was read must have sequence i +
    // 1.
    const auto eventos = [&evento](int n) {
        QString t;
        for (int i = 1; i <= n; ++i)
            t += evento(i);
        return t;
    };
    const QString proc = QStringLiteral("<procEventoNFe xmlns=\"%1\" versao=\"1.00\">%2</procEventoNFe>");
    const QString lote = QStringLiteral("<envEvento xmlns=\"%1\" versao=\"1.00\"><idLote>7</idLote>%2</envEvento>");
    const QString resposta = QStringLiteral("<retEnvEvento xmlns=\"%1\" versao=\"1.00\"><idLote>7</idLote><tpAmb>2</tpAmb>"
                                            "<cOrgao>35</cOrgao><cStat>128</cStat><xMotivo>Lote processado</xMotivo>%2"
                                            "</retEnvEvento>");
    // The wrapper has no namespace; only the procEventoNFe passed in declares one. The event and
    // its answer are one level further in than in a plain stored event.
    const auto nfeDFe = [](const QString &p) {
        return QStringLiteral("<NFeDFe><procEventoNFe versao=\"1.00\">%1</procEventoNFe></NFeDFe>").arg(p);
    };
    const QString outroNs = QStringLiteral("evento xmlns=\"urn:outro\"");
    // An empty xmlns cancels the inherited default, so this event and its children are in no
    // namespace at all, even inside envEvento.
    const QString semNs = QStringLiteral("evento xmlns=\"\"");
    // The rows cover both sides of each rule. Twenty events are read and the 21st is refused; a
    // prefixed event bound to the NF-e namespace counts like an unprefixed one, while a foreign or
    // missing namespace is refused. Positions in the messages start at 1, so evento[2] is the
    // second. Only the first row is signed, so reading does not depend on a signature.
    const struct {
        const char *caso;
        QString xml;
        int eventos;          // read; -1: refused
        // Answers expected in retEvento. In the refused rows the 0 is only a filler, because the
        // loop leaves before comparing it.
        int respostas;
        // The exact message for a refused row, left empty for a row that is read, so one
        // comparison serves both kinds.
        QString motivo;
    } casos[] = {
        {"NFeDFe com a resposta", nfeDFe(proc.arg(kNS, assinarEvento(evento(1)) + retEvento(135))), 1, 1, {}},
        {"NFeDFe com duas respostas", nfeDFe(proc.arg(kNS, evento(1) + retEvento(135) + retEvento(573))), -1, 0,
         QStringLiteral("Arquivo xml incorreto: o elemento procEventoNFe contém 2 elementos retEvento; só um é aceito.")},
        {"lote de dois", lote.arg(kNS, eventos(2)), 2, 0, {}},
        {"lote de vinte", lote.arg(kNS, eventos(20)), 20, 0, {}},
        {"lote com o segundo prefixado",
         lote.arg(kNS, evento(1) + evento(2, QStringLiteral("nfe:evento xmlns:nfe=\"%1\"").arg(kNS))), 2, 0, {}},
        {"lote com o segundo em outro namespace", lote.arg(kNS, evento(1) + evento(2, outroNs)), -1, 0,
         QStringLiteral("Arquivo xml incorreto: o elemento envEvento/evento[2] está no namespace urn:outro, e não "
                        "no namespace da NF-e (%1).")
             .arg(kNS)},
        {"lote com o segundo sem namespace", lote.arg(kNS, evento(1) + evento(2, semNs)), -1, 0,
         QStringLiteral("Arquivo xml incorreto: o elemento envEvento/evento[2] está sem namespace, e não no "
                        "namespace da NF-e (%1).")
             .arg(kNS)},
        {"lote de vinte e um", lote.arg(kNS, eventos(21)), -1, 0,
         QStringLiteral("Arquivo xml incorreto: o 21º elemento evento de envEvento passa do máximo de 20 do leiaute.")},
        {"evento autorizado com o segundo em outro namespace", proc.arg(kNS, evento(1) + evento(2, outroNs) + retEvento(135)),
         -1, 0,
         QStringLiteral("Arquivo xml incorreto: o elemento procEventoNFe/evento[2] está no namespace urn:outro, e "
                        "não no namespace da NF-e (%1).")
             .arg(kNS)},
        {"resposta do lote com a segunda em outro namespace",
         resposta.arg(kNS, retEvento(135) + QString(retEvento(573)).replace(QStringLiteral("<retEvento "),
                                                                           QStringLiteral("<retEvento xmlns=\"urn:outro\" "))),
         -1, 0,
         QStringLiteral("Arquivo xml incorreto: o elemento retEnvEvento/retEvento[2] está no namespace urn:outro, e "
                        "não no namespace da NF-e (%1).")
             .arg(kNS)},
    };
    for (const auto &c : casos) {
        TRetEventoNFe r;
        r.XmlRetorno = c.xml;
        // Kept in a variable so that a wrong result is reported without ending the test, and the
        // message and the other rows are still checked.
        const bool lido = r.LerXml();
        EXPECT_EQ(lido, c.eventos >= 0) << c.caso << ": " << r.MsgErro.toStdString();
        EXPECT_EQ(r.MsgErro.toStdString(), c.motivo.toStdString()) << c.caso;
        // A refused row ends here. What the lists hold after a refusal is not part of what this
        // test fixes.
        if (c.eventos < 0)
            continue;
        EXPECT_EQ(r.Eventos.Count(), c.eventos) << c.caso;
        // The count check above does not stop the test, so the loop is limited to the smaller of
        // the two counts and never indexes past the entries that were read.
        for (int i = 0; i < std::min(c.eventos, r.Eventos.Count()); ++i)
            EXPECT_EQ(r.Eventos[i].InfEvento.nSeqEvento, i + 1) << c.caso;
        EXPECT_EQ(r.retEvento.Count(), c.respostas) << c.caso;
        // Guards the index for the same reason, and skips the batches, which are requests and have
        // no answer.
        if (c.respostas > 0 && r.retEvento.Count() > 0) {
            EXPECT_EQ(r.retEvento[0].RetInfEvento.cStat, 135) << c.caso;
            EXPECT_EQ(r.retEvento[0].RetInfEvento.nProt, QStringLiteral("135260000099999")) << c.caso;
            // The answer belongs to the event it was stored with: both must name the same invoice
            // key.
            EXPECT_EQ(r.retEvento[0].RetInfEvento.chNFe, r.InfEvento.chNFe) << c.caso;
        }
    }
}
