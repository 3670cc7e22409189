// The envEvento request: the checkout's cancellation (signed and checked
// against the official schema), identifiers, author rule, offsets, alerts
// and the accent option between events of one batch.

#include "fiscal/document/ChaveAcessoDFe.h"
#include "fiscal/document/EventoNFe.h"
#include "fiscal/document/VUZoException.h"
#include "platform/xml/XmlSchema.h"
#include "test_evento_ferramentas.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace evento_teste;
using E = TVUZoTipoEvento;

namespace {

// A 14-digit CNPJ shared by the keys and the author field, so that in most tests the author agrees
// with the CNPJ inside the access key.
const QString kCNPJ = QStringLiteral("11222333000181");

// Gives a wall-clock time on 10 March 2026 with no offset in mind: the writer adds the offset, so
// the tests can expect 14:30:05 unchanged in front of whichever suffix applies.
TDateTime momento(int h = 14, int m = 30, int s = 5)
{
    return ToTDateTime(QDateTime(QDate(2026, 3, 10), QTime(h, m, s)));
}

// Appends a cancellation to the batch and returns the stored item, so a caller can change single
// fields before GerarXml. The authority, the batch number and the signature URI stay unset; with
// no authority set, GerarXml has to derive it from the key. Each call adds one more event, which
// is how the batch limit test fills its request.
TInfEventoCollectionItem &cancelamento(TEventoNFe &w, const QString &chave, const QString &xJust)
{
    TInfEventoCollectionItem &item = w.Evento.New();
    TInfEvento &e = item.InfEvento;
    e.tpEvento = E::teCancelamento;
    e.tpAmb = TVUZoTipoAmbiente::taHomologacao;
    e.chNFe = chave;
    e.CNPJ = kCNPJ;
    e.nSeqEvento = 1;
    e.dhEvento = momento();
    e.detEvento.nProt = QStringLiteral("135260000012345");
    e.detEvento.xJust = xJust;
    return item;
}

// Counts occurrences by searching again one character after each hit, until indexOf gives -1.
// Callers pass "<evento " with the trailing space so that longer element names starting the same
// way are not counted.
int contar(const QString &texto, const QString &parte)
{
    int n = 0;
    for (qsizetype i = texto.indexOf(parte); i >= 0; i = texto.indexOf(parte, i + 1))
        ++n;
    return n;
}

} // namespace

// Follows one cancellation from the plain fields to a signed request. The text checks come first
// and need no external program; signing, schema validation and verification come after the tool
// check.
TEST(EventoEnvio, CancelamentoDoCaixaAssinadoValidaNoSchema)
{
    const QString chave = montarChave(35, QStringLiteral("2603"), kCNPJ, 65, 1, 123);
    TEventoNFe w;
    w.idLote = 1;
    cancelamento(w, chave, QStringLiteral("Cliente desistiu da compra no caixa"));
    ASSERT_TRUE(w.GerarXml());

    // The Id is "ID", the event code 110111, the 44-character key and the sequence number padded
    // to two digits: 2 + 6 + 44 + 2 = 54 characters.
    const QString id = QStringLiteral("ID110111") + chave + QStringLiteral("01");
    EXPECT_EQ(w.Evento[0].InfEvento.id, id);
    EXPECT_EQ(id.size(), 54);
    EXPECT_TRUE(w.ListaDeAlertas.isEmpty()) << w.ListaDeAlertas.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(contar(w.XmlEnvio, QStringLiteral("<evento ")), 1);
    EXPECT_EQ(contar(w.XmlEnvio, QStringLiteral("</evento>")), 1);
    // The request must come out as one line.
    EXPECT_FALSE(w.XmlEnvio.contains(QLatin1Char('\n')));
    EXPECT_TRUE(w.XmlEnvio.contains(QStringLiteral("<idLote>1</idLote>")));
    EXPECT_TRUE(w.XmlEnvio.contains(QStringLiteral("<infEvento Id=\"%1\">").arg(id)));
    // The helper never set the authority, so 35 here comes from the first two digits of the key.
    EXPECT_TRUE(w.XmlEnvio.contains(QStringLiteral("<cOrgao>35</cOrgao>")));
    EXPECT_TRUE(w.XmlEnvio.contains(QStringLiteral("<dhEvento>2026-03-10T14:30:05-03:00</dhEvento>")));
    EXPECT_TRUE(w.XmlEnvio.contains(
        QStringLiteral("<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento><nProt>135260000012345</nProt>")));

    // GTEST_SKIP leaves the test at this point. Everything checked above still counts on a machine
    // without the tools.
    const QString falta = Ferramentas::faltando();
    if (!falta.isEmpty())
        GTEST_SKIP() << falta.toStdString();

    // Signed on infEvento the way the event service does it: the template
    // goes after infEvento through the writer's own Signature element.
    w.Evento[0].signature.URI = QLatin1Char('#') + id;
    // The request is built a second time because the signature URI needs the Id, and the Id exists
    // only after the first GerarXml.
    ASSERT_TRUE(w.GerarXml());
    Ferramentas f;
    QString assinado, erro;
    ASSERT_TRUE(f.assinar(w.XmlEnvio, QStringLiteral("infEvento"), assinado, erro)) << erro.toStdString();
    // The same signed text is validated against both schema packages, so a layout accepted by just
    // one of them fails the test.
    EXPECT_TRUE(f.validar(assinado, pastaSchemas("PL_009_V4") + QStringLiteral("envEventoCancNFe_v1.00.xsd"), erro))
        << erro.toStdString();
    EXPECT_TRUE(f.validar(assinado, pastaSchemas("PL_010_V1.30") + QStringLiteral("envEventoCancNFe_v1.00.xsd"), erro))
        << erro.toStdString();
    // Schema validation looks at the structure, not at the digest or the signature value, so the
    // signature is verified separately.
    EXPECT_TRUE(f.verificar(assinado, QStringLiteral("infEvento"), erro)) << erro.toStdString();
}

// The clock time stays 14:30:05 in each case and only the suffix changes: the offset is attached
// to the time, not used to convert it.
TEST(EventoEnvio, DataHoraComOFusoDoEstadoDoOrgao)
{
    // One case: cUF goes into the key, cOrgao 0 means no explicit authority, and an empty fuso
    // leaves the offset to be derived.
    struct Caso {
        int cUF;
        int cOrgao;
        QString fuso;
        QString esperado;
    };
    const Caso casos[] = {
        {51, 0, {}, "-04:00"},        // MT from the key
        {35, 91, {}, "-03:00"},       // national authority counts as DF
        {35, 0, "-02:00", "-02:00"},  // configured offset wins
    };
    for (const Caso &c : casos) {
        TEventoNFe w;
        TInfEvento &e = cancelamento(w, montarChave(c.cUF, "2603", kCNPJ, 65, 1, 9), "Justificativa de teste ok").InfEvento;
        e.SetcOrgao(c.cOrgao);
        // Set before GerarXml, because the offset is chosen while the request is being written.
        w.TimeZoneStr = c.fuso;
        w.GerarXml();
        EXPECT_TRUE(w.XmlEnvio.contains(QStringLiteral("<dhEvento>2026-03-10T14:30:05%1</dhEvento>").arg(c.esperado)))
            << c.cUF << " " << w.XmlEnvio.toStdString();
    }
}

// Four independent blocks, each with its own request, so that alerts and Ids from one case cannot
// satisfy the checks of another.
TEST(EventoEnvio, IdentificadorEAutorDoEvento)
{
    const QString chave = montarChave(35, "2603", kCNPJ, 55, 1, 5);
    {
        TEventoNFe w;
        // Sequence 0 is not rejected or raised to 1. It is padded like other values to "00", which
        // keeps the Id at 54 characters.
        cancelamento(w, chave, "Justificativa de teste ok").InfEvento.nSeqEvento = 0;
        w.GerarXml();
        EXPECT_TRUE(w.Evento[0].InfEvento.id.endsWith(QStringLiteral("00")));
        EXPECT_EQ(w.Evento[0].InfEvento.id.size(), 54);
    }
    {
        // A key with the "NFe" prefix still gives a full Id, but is written as
        // stored and draws the size alert.
        TEventoNFe w;
        cancelamento(w, QStringLiteral("NFe") + chave, "Justificativa de teste ok");
        w.GerarXml();
        // With the prefix the stored key has 47 characters. An Id of 54 shows that the three
        // letters were left out when it was built.
        EXPECT_EQ(w.Evento[0].InfEvento.id.size(), 54);
        EXPECT_FALSE(w.ListaDeAlertas.filter(QStringLiteral("chNFe")).isEmpty());
        EXPECT_TRUE(w.ListaDeAlertas.filter(QStringLiteral("HP07")).isEmpty());
    }
    {
        // No author given: taken from the key.
        TEventoNFe w;
        // The key holds the CNPJ in characters 7 to 20, after two digits of state and four of year
        // and month, and that is the text expected as author.
        cancelamento(w, chave, "Justificativa de teste ok").InfEvento.CNPJ.clear();
        w.GerarXml();
        EXPECT_TRUE(w.XmlEnvio.contains(QStringLiteral("<CNPJ>11222333000181</CNPJ>")));
    }
    // Series 910-969 (individual issuer): the CPF inside the CNPJ field,
    // except in the recipient's manifestation.
    const QString cpf = QStringLiteral("00012345678909");
    // The key carries a CPF padded with three zeros to the 14 places of a CNPJ. Series 920 lies
    // inside 910-969, which is what makes the author count as an individual.
    const QString chaveAvulsa = montarChave(35, "2603", cpf, 55, 920, 5);
    // Key and author are the same for both types, so the event type alone decides the element. The
    // cancellation drops the three zeros and writes 11 digits as CPF; the manifestation keeps all
    // 14 as CNPJ.
    for (E tipo : {E::teCancelamento, E::teManifDestConfirmacao}) {
        TEventoNFe w;
        TInfEvento &e = cancelamento(w, chaveAvulsa, "Justificativa de teste ok").InfEvento;
        e.tpEvento = tipo;
        e.CNPJ = cpf;
        w.GerarXml();
        if (tipo == E::teCancelamento)
            EXPECT_TRUE(w.XmlEnvio.contains(QStringLiteral("<CPF>12345678909</CPF>"))) << w.XmlEnvio.toStdString();
        else
            EXPECT_TRUE(w.XmlEnvio.contains(QStringLiteral("<CNPJ>00012345678909</CNPJ>"))) << w.XmlEnvio.toStdString();
    }
}

// Going over the limit is reported and not enforced: GerarXml writes all 21 events and adds an
// alert.
TEST(EventoEnvio, LoteAcimaDeVinteEventosEscritoComUmAlerta)
{
    TEventoNFe w;
    for (int i = 0; i < 21; ++i)
        cancelamento(w, montarChave(35, "2603", kCNPJ, 65, 1, i + 1), "Justificativa de teste ok");
    w.GerarXml();
    EXPECT_EQ(contar(w.XmlEnvio, QStringLiteral("<evento ")), 21);
    const QStringList alertas = w.ListaDeAlertas.filter(QStringLiteral("Máximo 20"));
    // A single alert is expected for the whole batch, not one for each event. ASSERT stops here on
    // another count, because the next line reads element 0.
    ASSERT_EQ(alertas.size(), 1);
    EXPECT_TRUE(alertas[0].contains(QStringLiteral("/evento(")));
}

// One event type keeps its accents whatever the option says. The test shows that this exception
// does not leak into the next event or into the caller's configuration.
TEST(EventoEnvio, AcentosVoltamAOpcaoDepoisDoEventoQueOsMantem)
{
    TEventoNFe w;
    // Removal must be on at the start; otherwise the accent-free justification expected below
    // would prove nothing.
    ASSERT_TRUE(w.Opcoes().RetirarAcentos);
    // The event that keeps its accents is added first, so the cancellation after it would show an
    // option left switched off.
    TInfEventoCollectionItem &ator = w.Evento.New();
    ator.InfEvento.tpEvento = E::teAtorInteressadoNFe;
    ator.InfEvento.chNFe = montarChave(35, "2603", kCNPJ, 55, 1, 7);
    ator.InfEvento.CNPJ = kCNPJ;
    ator.InfEvento.nSeqEvento = 1;
    ator.InfEvento.detEvento.tpAutorizacao = TAutorizacao::taPermite;
    ator.InfEvento.detEvento.autXML.New().CNPJCPF = kCNPJ;
    cancelamento(w, montarChave(35, "2603", kCNPJ, 55, 1, 8), QStringLiteral("Devolução à loja após a emissão"));
    w.GerarXml();

    EXPECT_TRUE(w.XmlEnvio.contains(QStringLiteral("destinatário"))); // the interested-party text keeps its accents
    EXPECT_TRUE(w.XmlEnvio.contains(QStringLiteral("<xJust>Devolucao a loja apos a emissao</xJust>")))
        << w.XmlEnvio.toStdString();
    // Building the request must leave the option as the caller had it.
    EXPECT_TRUE(w.Opcoes().RetirarAcentos);

    // With accent removal off in the configuration, the cancellation keeps them.
    w.Opcoes().RetirarAcentos = false;
    w.GerarXml();
    EXPECT_TRUE(w.XmlEnvio.contains(QStringLiteral("<xJust>Devolução à loja após a emissão</xJust>")));
    // With false as the starting value the option must still be false afterwards, which shows that
    // the value found is put back and not a fixed true.
    EXPECT_FALSE(w.Opcoes().RetirarAcentos);
}

namespace {

// Appends an EPEC event for a key of the given model and returns it. The recipient is left empty
// on purpose: model 55 is still written without one, while model 65 is refused, so callers fill in
// dest as their case needs. The ICMS and ST values are set for both models, although model 65 does
// not write vST.
TInfEvento &epec(TEventoNFe &w, int modelo)
{
    TInfEvento &e = w.Evento.New().InfEvento;
    e.tpEvento = E::teEPECNFe;
    e.tpAmb = TVUZoTipoAmbiente::taHomologacao;
    e.chNFe = montarChave(35, "2603", kCNPJ, modelo, 1, 3);
    e.CNPJ = kCNPJ;
    e.nSeqEvento = 1;
    e.dhEvento = momento();
    e.detEvento.cOrgaoAutor = 35;
    e.detEvento.verAplic = QStringLiteral("PDV 1.0");
    // The document is issued at 14:00:00, before the event time of 14:30:05.
    e.detEvento.dhEmi = momento(14, 0, 0);
    e.detEvento.tpNF = TTipoNFe::tnSaida;
    e.detEvento.IE = QStringLiteral("123456789012");
    e.detEvento.vNF = Currency::fromInt(10);
    e.detEvento.vICMS = Currency::fromInt(1);
    e.detEvento.vST = Currency::fromInt(2);
    return e;
}

// detEvento alone, in the NF-e namespace, as the event service validates it.
QString detEvento(const QString &xml)
{
    const qsizetype a = xml.indexOf(QStringLiteral("<detEvento "));
    const qsizetype b = xml.indexOf(QStringLiteral("</detEvento>"));
    // The second test also covers a missing end tag, since b is then -1 and below any valid a. The
    // result is an empty text instead of a wrong slice.
    if (a < 0 || b < a)
        return {};
    // 12 is the length of "</detEvento>", so the slice includes the end tag. 10 is the length of
    // "<detEvento", which puts the namespace right after the element name. It must be added
    // because the element inherits it from its parents in the full request and loses it when cut
    // out.
    return xml.mid(a, b + 12 - a).insert(10, QStringLiteral(" xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
}

// Signs every event of the request on infEvento, as the event service does
// (the Id comes from an earlier GerarXml), and validates it against a
// schema of the PL_010 package.
::testing::AssertionResult assinadoValida(TEventoNFe &w, const char *xsd)
{
    // Changes the caller's request: each signature gets a reference to its own event's Id. If
    // GerarXml has not run yet the Ids are not there to refer to.
    for (TInfEventoCollectionItem &item : w.Evento)
        item.signature.URI = QLatin1Char('#') + item.InfEvento.id;
    w.GerarXml();
    Ferramentas f;
    QString assinado, erro;
    // Validation runs only if signing worked, so erro holds the output of the step that failed.
    if (!f.assinar(w.XmlEnvio, QStringLiteral("infEvento"), assinado, erro)
        || !f.validar(assinado, pastaSchemas("PL_010_V1.30") + QLatin1String(xsd), erro))
        return ::testing::AssertionFailure() << erro.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace

// The two models place the values differently: model 55 writes vNF, vICMS and vST inside dest,
// model 65 writes vNF and vICMS after it and has no vST.
TEST(EventoEnvio, EPECPorModelo)
{
    {
        TEventoNFe w;
        // No recipient is given here, yet the model 55 request is built with an empty UF element.
        epec(w, 55);
        w.GerarXml();
        EXPECT_TRUE(w.XmlEnvio.contains(QStringLiteral("<dest><UF></UF>")));
        EXPECT_TRUE(w.XmlEnvio.contains(QStringLiteral("<vNF>10.00</vNF><vICMS>1.00</vICMS><vST>2.00</vST></dest>")));
    }
    // The NFC-e's layout has the recipient, without IE and values.
    TEventoNFe w;
    TDetEvento &d = epec(w, 65).detEvento;
    d.dest.UF = QStringLiteral("SP");
    // The punctuation is removed on writing, and the 11 remaining digits select the CPF element.
    d.dest.CNPJCPF = QStringLiteral("529.982.247-25");
    w.GerarXml();
    EXPECT_TRUE(w.XmlEnvio.contains(QStringLiteral(
        "<dest><UF>SP</UF><CPF>52998224725</CPF></dest><vNF>10.00</vNF><vICMS>1.00</vICMS></detEvento>")))
        << w.XmlEnvio.toStdString();
    EXPECT_TRUE(w.ListaDeAlertas.isEmpty()) << w.ListaDeAlertas.join(QLatin1Char('\n')).toStdString();
    // Only the detail is validated, unsigned, against the schema for this event and model. This
    // path does not go through Ferramentas, so there is no tool check before it.
    const xml::SchemaResult r =
        xml::validateXmlSchema(detEvento(w.XmlEnvio), pastaSchemas("PL_010_V1.30") + QStringLiteral("e110140NFCe_v1.00.xsd"));
    EXPECT_TRUE(r.valid) << r.message().toStdString();
}

// Without a recipient the NFC-e's EPEC could only be refused by the
// authority after signing: it is refused before anything is built.
TEST(EventoEnvio, EPECDaNFCeSemDestinatarioRecusado)
{
    // Case 0 has neither state nor document, case 1 only the document and case 2 only the state.
    // All three must give the same message, as either half alone is not enough.
    for (int caso = 0; caso < 3; ++caso) {
        TEventoNFe w;
        TInfEvento &e = epec(w, 65);
        if (caso == 1)
            e.detEvento.dest.CNPJCPF = QStringLiteral("52998224725"); // no state
        if (caso == 2)
            e.detEvento.dest.UF = QStringLiteral("SP"); // no document
        // Starts empty, so a GerarXml that does not throw also fails the comparison below.
        QString mensagem;
        try {
            w.GerarXml();
        } catch (const EVUZoException &x) {
            mensagem = x.message();
        }
        EXPECT_EQ(mensagem, QStringLiteral("O EPEC da NFC-e %1 exige o destinatário: informe a UF e o CPF, o CNPJ ou a "
                                           "identificação do estrangeiro do consumidor.")
                                .arg(e.chNFe))
            << caso;
        // The refusal must leave no partial request behind for a caller to send.
        EXPECT_TRUE(w.XmlEnvio.isEmpty());
    }
}

// The authority's alphanumeric CNPJ holds in events as in documents: the
// letters stay in the author, the recipient, the key and the event's Id.
TEST(EventoEnvio, CNPJAlfanumericoMantemAsLetras)
{
    const QString cnpj = QStringLiteral("12ABC34501DE35");
    // Uses GerarChaveAcesso because montarChave computes its check digit from decimal digits and
    // cannot take letters. The CNPJ goes in lower case with punctuation to test the normalising
    // too.
    const QString chave = GerarChaveAcesso(35, ToTDateTime(QDateTime(QDate(2026, 3, 1), QTime(0, 0))),
                                           QStringLiteral("12.abc.345/01de-35"), 1, 123, 1, 12345678, 65);
    // Characters 7 to 20 of the key are the CNPJ. Both assertions confirm the input before the
    // event checks rely on it.
    ASSERT_EQ(chave.mid(6, 14), cnpj);
    ASSERT_TRUE(ValidarChave(chave));
    TEventoNFe w;
    w.idLote = 7;
    TInfEventoCollectionItem &item = cancelamento(w, chave, QStringLiteral("Cliente desistiu da compra no caixa"));
    item.InfEvento.CNPJ = QStringLiteral("12.ABC.345/01DE-35");
    w.GerarXml();
    const QString id = QStringLiteral("ID110111") + chave + QStringLiteral("01");
    EXPECT_EQ(item.InfEvento.id, id);
    EXPECT_EQ(id.size(), 54);
    EXPECT_TRUE(w.ListaDeAlertas.isEmpty()) << w.ListaDeAlertas.join(QLatin1Char('\n')).toStdString();
    // The author was given with punctuation and must come out as the same 14 characters that the
    // key holds.
    EXPECT_TRUE(w.XmlEnvio.contains(QStringLiteral("<CNPJ>12ABC34501DE35</CNPJ><chNFe>") + chave)) << w.XmlEnvio.toStdString();

    // The author taken from the key keeps them too, and so does an EPEC's
    // recipient.
    TEventoNFe semAutor;
    cancelamento(semAutor, chave, QStringLiteral("Cliente desistiu da compra no caixa")).InfEvento.CNPJ.clear();
    // A second event in the same batch, with the numeric author from the helper, so the
    // alphanumeric CNPJ in it can come only from the recipient.
    TInfEvento &e = epec(semAutor, 65);
    e.detEvento.dest.UF = QStringLiteral("SP");
    e.detEvento.dest.CNPJCPF = QStringLiteral("12.abc.345/01de-35");
    semAutor.GerarXml();
    EXPECT_TRUE(semAutor.XmlEnvio.contains(QStringLiteral("<CNPJ>12ABC34501DE35</CNPJ><chNFe>") + chave));
    // Fourteen characters select the CNPJ element even when some are letters, where the 11 digits
    // of the EPEC test select CPF.
    EXPECT_TRUE(semAutor.XmlEnvio.contains(QStringLiteral("<dest><UF>SP</UF><CNPJ>12ABC34501DE35</CNPJ></dest>")));

    const QString falta = Ferramentas::faltando();
    if (!falta.isEmpty())
        GTEST_SKIP() << falta.toStdString();
    // The package's general event layout takes the letters in the Id; its
    // cancellation-only layout has not caught up yet.
    EXPECT_TRUE(assinadoValida(w, "envEvento_v1.00.xsd"));
    // The detail is also checked against the cancellation's own schema, apart from the envelope.
    const xml::SchemaResult r =
        xml::validateXmlSchema(detEvento(w.XmlEnvio), pastaSchemas("PL_010_V1.30") + QStringLiteral("e110111_v1.00.xsd"));
    EXPECT_TRUE(r.valid) << r.message().toStdString();
}

// The cancellation's justification: normalised when it only needs it,
// refused before the request is built when the layout cannot take it.
TEST(EventoEnvio, JustificativaDoCancelamentoNormalizadaOuRecusada)
{
    const QString chave = montarChave(35, QStringLiteral("2603"), kCNPJ, 65, 1, 123);
    TEventoNFe w;
    // Mixes the repairable problems: blanks at both ends, a CR LF pair and a tab between words,
    // and curly quotes.
    TInfEvento &e = cancelamento(w, chave, QStringLiteral("  Cliente\r\ndesistiu\tda \u201Ccompra\u201D  ")).InfEvento;
    w.GerarXml();
    // The cleaned text is stored back in the event, not just written to the XML. The CR LF pair
    // becomes one space, not two.
    EXPECT_EQ(e.detEvento.xJust, QStringLiteral("Cliente desistiu da \"compra\""));
    // Both spellings are the same text in XML, so the test does not depend on how the writer
    // escapes quotes.
    EXPECT_TRUE(w.XmlEnvio.contains(QStringLiteral("<xJust>Cliente desistiu da &quot;compra&quot;</xJust>"))
                || w.XmlEnvio.contains(QStringLiteral("<xJust>Cliente desistiu da \"compra\"</xJust>")))
        << w.XmlEnvio.toStdString();
    EXPECT_TRUE(w.ListaDeAlertas.isEmpty()) << w.ListaDeAlertas.join(QLatin1Char('\n')).toStdString();

    TEventoNFe recusado;
    // This character takes two UTF-16 units in a QString. The message expected below must quote it
    // whole, not one half of the pair.
    cancelamento(recusado, chave, QStringLiteral("Cliente desistiu \U0001F61E da compra"));
    QString mensagem;
    try {
        recusado.GerarXml();
    } catch (const EVUZoException &x) {
        mensagem = x.message();
    }
    EXPECT_EQ(mensagem, QStringLiteral("A justificativa do cancelamento tem um caractere que a SEFAZ não aceita: "
                                       "\"\U0001F61E\". Use letras, números e a pontuação comum."));
    // As with the EPEC, a refused event leaves the request empty.
    EXPECT_TRUE(recusado.XmlEnvio.isEmpty());

    const QString falta = Ferramentas::faltando();
    if (!falta.isEmpty())
        GTEST_SKIP() << falta.toStdString();
    EXPECT_TRUE(assinadoValida(w, "envEventoCancNFe_v1.00.xsd"));
}

TEST(EventoEnvio, TipoSemLeiauteNaoTemDetalhe)
{
    TEventoNFe w;
    TInfEvento &e = cancelamento(w, montarChave(35, "2603", kCNPJ, 55, 1, 3), "Justificativa de teste ok").InfEvento;
    // The protocol number and justification from the helper are still in the event, but for this
    // type no detail is written.
    e.tpEvento = E::teVistoriaSuframa;
    w.GerarXml();
    EXPECT_FALSE(w.XmlEnvio.contains(QStringLiteral("detEvento")));
    // verEvento is directly followed by both end tags, which also shows that an event with no
    // signature URI gets no Signature element.
    EXPECT_TRUE(w.XmlEnvio.contains(QStringLiteral("<verEvento>1.00</verEvento></infEvento></evento>")));
}

// The same rule as for the batch size, one level lower: one group above the limit of 990 is still
// written, and a single alert names the gCredito path.
TEST(EventoEnvio, GruposDaReformaAcimaDoLimite)
{
    TEventoNFe w;
    TInfEvento &e = w.Evento.New().InfEvento;
    e.tpEvento = E::teSolicApropCredBensServicos;
    e.chNFe = montarChave(35, "2603", kCNPJ, 55, 1, 3);
    e.nSeqEvento = 1;
    for (int i = 0; i < 991; ++i)
        e.detEvento.gCredito.New().nItem = i + 1;
    w.GerarXml();
    EXPECT_EQ(contar(w.XmlEnvio, QStringLiteral("<gCredito ")), 991);
    const QStringList alertas = w.ListaDeAlertas.filter(QStringLiteral("Máximo 990"));
    ASSERT_EQ(alertas.size(), 1);
    EXPECT_TRUE(alertas[0].contains(QStringLiteral("/gCredito(")));
}

// Checks values that the model derives or defaults by itself, without building a request.
TEST(EventoModelo, ValoresCalculados)
{
    TInfEvento e;
    // With no key and no explicit authority there is nothing to derive from, so the result is 0.
    EXPECT_EQ(e.cOrgao(), 0);
    e.chNFe = QStringLiteral("35260311222333000181650010000001231123456780");
    EXPECT_EQ(e.cOrgao(), 35);
    // An explicit authority wins over the state in the key.
    e.SetcOrgao(91);
    EXPECT_EQ(e.cOrgao(), 91);
    e.chNFe = QStringLiteral("NFe123");
    // Setting 0 removes the explicit value, so the key is consulted again. "NFe123" yields no
    // state, hence 0 and not the earlier 91.
    e.SetcOrgao(0);
    EXPECT_EQ(e.cOrgao(), 0);

    TDetEvento d;
    EXPECT_TRUE(d.xCondUso().isEmpty());
    // An unset text stays empty, but setting an empty one selects the standard wording. The two
    // are different states.
    d.SetxCondUso(QString());
    EXPECT_TRUE(d.xCondUso().startsWith(QStringLiteral("A Carta de Correcao e disciplinada")));
    d.SetxCondUso(QStringLiteral("outro texto"));
    EXPECT_EQ(d.xCondUso(), QStringLiteral("outro texto"));

    e.tpEvento = E::teNaoMapeado;
    EXPECT_TRUE(e.DescEvento().isEmpty());
    EXPECT_EQ(e.TipoEvento(), QStringLiteral("-99999"));
    // The type has two descriptions with different wording, one from DescEvento and one from
    // DescricaoTipoEvento, so they are not interchangeable.
    e.tpEvento = E::teCancGenerico;
    EXPECT_EQ(e.DescEvento(), QStringLiteral("Cancelamento de Evento"));
    EXPECT_EQ(TInfEvento::DescricaoTipoEvento(E::teCancGenerico), QStringLiteral("Evento de Cancelamento"));
    EXPECT_EQ(TInfEvento::DescricaoTipoEvento(E::teAtualizacaoDataPrevisaoEntrega), QStringLiteral("Não Definido"));
    EXPECT_EQ(TInfEvento::DescricaoTipoEvento(E::teCancelamento), QStringLiteral("CANCELAMENTO DE NF-e"));
    EXPECT_EQ(TInfEvento::DescricaoTipoEvento(E::teEPEC), QStringLiteral("EPEC"));
    EXPECT_EQ(TInfEvento::DescricaoTipoEvento(E::teGTV), QStringLiteral("Não Definido"));

    TInfEventoCollection lote;
    TInfEventoCollectionItem &item = lote.Add();
    EXPECT_EQ(item.RetInfEvento.cStat, 0);
    EXPECT_TRUE(item.signature.URI.isEmpty());
    // The lot holds one item, so index 1 is the first invalid one and must throw.
    EXPECT_THROW(lote.Items(1), std::out_of_range);
}
