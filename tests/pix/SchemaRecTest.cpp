/*
 * Checks the records for webhooks, recurrences and recurring charges by filling them through
 * setters, writing them with AsJSON or WriteToJSon and comparing the exact text, so key order and
 * left-out keys count as much as values. Larger bodies are then fed to setAsJSON and written
 * again, which must give the same text. Nested parts are reached through accessors that return the
 * part itself for further setters, and lists grow through New(). Refused values raise an
 * exception, whose message MensagemDe hands back for comparison. Each test builds its own records,
 * so the tests can run in any order.
 */
#include "pix/VUZoPIXSchemasCobR.h"
#include "pix/VUZoPIXSchemasWebhook.h"

#include "MensagemPix.h"

#include <gtest/gtest.h>

namespace {

TEST(PIXSchemaWebhook, RegistrationQueryAndList)
{
    TVUZoPIXWebhookRequest pedido;
    pedido.setwebhookUrl(QStringLiteral("https://loja.example/pix"));
    EXPECT_EQ(pedido.AsJSON(), QStringLiteral("{\"webhookUrl\":\"https://loja.example/pix\"}"));

    TVUZoPIXWebhookParametros par;
    // Only inicio is set. The unset fim is not left out: it is written as the default date,
    // 1899-12-30T00:00:00.000Z.
    par.setinicio(QDateTime(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC));
    TVUZoJSON j = TVUZoJSON::object();
    par.WriteToJSon(j);
    EXPECT_EQ(pixjson::toText(j), QStringLiteral("{\"parametros\":{\"inicio\":\"2025-03-01T08:00:00.000Z\","
                                                 "\"fim\":\"1899-12-30T00:00:00.000Z\"}}"));

    // A zone in the text is dropped: these records keep wall-clock time.
    TVUZoPIXWebhookConsultados lista;
    lista.setAsJSON(QStringLiteral(R"({"parametros":{"inicio":"2025-03-01T00:00:00Z","fim":"2025-03-31T23:59:59Z"},)"
                                   R"("webhooks":[{"webhookUrl":"https://a/","chave":"k","criacao":"2025-03-02T10:00:00.000-03:00"}]})"));
    ASSERT_EQ(lista.webhooks().Count(), 1);
    // The text says 10:00 at -03:00; the record must hold 10:00, not the 13:00 that a conversion
    // to UTC would give.
    EXPECT_EQ(lista.webhooks()[0].criacao().time(), QTime(10, 0));
    // The output is parsed again to compare the list alone, without the parametros block. The Z is
    // simply appended to the stored time, so it says nothing about the zone that was read.
    EXPECT_EQ(pixjson::toText(pixjson::parseObject(lista.AsJSON())["webhooks"]),
              QStringLiteral("[{\"webhookUrl\":\"https://a/\",\"chave\":\"k\",\"criacao\":\"2025-03-02T10:00:00.000Z\"}]"));

    TVUZoPIXWebhookConsultados semLista;
    semLista.setAsJSON(QStringLiteral(R"({"parametros":{"inicio":"2025-03-01T00:00:00Z"}})"));
    // A missing "webhooks" key reads as an empty list, not as an error.
    EXPECT_EQ(semLista.webhooks().Count(), 0);
}

TEST(PIXSchemaRec, PartsAreCreatedOnFirstUseAndLeftOutWhenEmpty)
{
    TVUZoPIXRecCompleta rec;
    rec.setidRec(QStringLiteral("RR1234567820250301abcdefghijk"));
    // The call alone creates the part. The writer therefore has to look at whether a part is
    // empty, not at whether it exists, or "valor":{} would show up in the text below.
    rec.valor(); // touched, still empty
    EXPECT_EQ(rec.AsJSON(), QStringLiteral("{\"idRec\":\"RR1234567820250301abcdefghijk\"}"));

    TVUZoPIXRecCompleta lida;
    lida.setAsJSON(rec.AsJSON());
    EXPECT_EQ(lida.idRec(), rec.idRec());
    // Asking for a part that was not in the text gives an empty record, so callers need no null
    // check.
    EXPECT_TRUE(lida.vinculo().IsEmpty());
    EXPECT_TRUE(lida.calendario().IsEmpty());

    // "loc" is read only into a part someone touched before.
    const QString comLoc = QStringLiteral(R"({"idRec":"x","loc":{"id":5,"location":"pix.example.com/qr/v2/rec/1"}})");
    TVUZoPIXRecCompleta semToque;
    semToque.setAsJSON(comLoc);
    // This loc() call comes after the read and is too late to receive the value. In the next
    // record the same text gives id 5, because loc() was called before setAsJSON.
    EXPECT_TRUE(semToque.loc().IsEmpty());
    TVUZoPIXRecCompleta comToque;
    comToque.loc();
    comToque.setAsJSON(comLoc);
    EXPECT_EQ(comToque.loc().id(), 5);

    // An update with nothing set is an empty object inside its list.
    TVUZoPIXRecBase base;
    base.setstatus(strCRIADA);
    // New() puts the element into the list at once, so the list counts as filled although its only
    // element has nothing to write.
    base.atualizacao().New();
    EXPECT_EQ(base.AsJSON(), QStringLiteral("{\"status\":\"CRIADA\",\"atualizacao\":[{}]}"));

    TVUZoPIXLocRecConsultaParametros loc;
    // The period is written with both default dates although neither was set; only the flag was
    // chosen here.
    loc.setidRecPresente(true);
    TVUZoJSON j = TVUZoJSON::object();
    loc.WriteToJSon(j);
    EXPECT_EQ(pixjson::toText(j), QStringLiteral("{\"parametros\":{\"inicio\":\"1899-12-30T00:00:00.000Z\","
                                                 "\"fim\":\"1899-12-30T00:00:00.000Z\",\"idRecPresente\":true}}"));
}

TEST(PIXSchemaRec, ParticipantLengthChecksKeepThePreviousValue)
{
    TVUZoPIXRecPagador pagador;
    pagador.setcpf(QStringLiteral("52998224725"));
    // Ten digits, one short. The setter has to throw before it stores anything, which the next
    // check on cpf() confirms.
    EXPECT_EQ(MensagemDe([&] { pagador.setcpf(QStringLiteral("5299822472")); }),
              QStringLiteral("Campo CPF deve conter 11 caracteres"));
    EXPECT_EQ(pagador.cpf(), QStringLiteral("52998224725"));
    // An empty text is no way to clear this field: its length of 0 fails the check for 7 like any
    // other wrong length.
    EXPECT_EQ(MensagemDe([&] { pagador.setcodMun(QString()); }), QStringLiteral("Campo CodMun deve conter 7 caracteres"));
    EXPECT_EQ(MensagemDe([&] { pagador.setispbParticipante(QStringLiteral("1234")); }),
              QStringLiteral("Campo IspbParticipante deve conter 8 caracteres"));

    TVUZoPIXRecDestinatario copia;
    // Source and target are different record types; the fields they have in common, such as cpf,
    // are carried over.
    copia.Assign(&pagador);
    EXPECT_EQ(copia.cpf(), QStringLiteral("52998224725"));
    // A null source empties the target instead of leaving the earlier copy in place.
    copia.Assign(nullptr);
    EXPECT_TRUE(copia.IsEmpty());

    TVUZoPIXRecBase bacen;
    // The flag must be set before the value, because the format check happens in the setter. The
    // refused id is not stored, so idRec stays empty.
    bacen.setIsBacen(true);
    EXPECT_FALSE(MensagemDe([&] { bacen.setidRec(QStringLiteral("XX123")); }).isEmpty());
    EXPECT_TRUE(bacen.idRec().isEmpty());
}

// A full recurrence, written, read back and written again: the same text.
TEST(PIXSchemaRec, RecurrenceBodiesRoundTrip)
{
    TVUZoPIXRecSolicitada rec;
    // This text has 39 characters and comes out cut to 35, ending in "MENSALI". The cut is silent:
    // no exception is raised as with a wrong CPF length.
    rec.vinculo().setcontrato(QStringLiteral("CONTRATO-2025-0001-ACADEMIA-MENSALIDADE"));
    rec.vinculo().setobjeto(QStringLiteral("Mensalidade"));
    rec.vinculo().devedor().setcpf(QStringLiteral("52998224725"));
    rec.vinculo().devedor().setnome(QStringLiteral("Fulano de Tal"));
    rec.calendario().setdataInicial(QDate(2025, 4, 1));
    rec.calendario().setperiodicidade(perMENSAL);
    rec.valor().setvalorRec(*Currency::parse(QStringLiteral("89.90")));
    rec.recebedor().setconvenio(QStringLiteral("123"));
    rec.setpoliticaRetentativa(rttPERMITE_3R_7D);
    rec.ativacao().settipoJornada(jorJORNADA_2);
    rec.ativacao().dadosJornada().settxid(QStringLiteral("abc"));
    // In this request type loc is a plain number, while TVUZoPIXRecCompleta above holds an object
    // with id and location under the same key.
    rec.setloc(42);
    const QString texto = rec.AsJSON();
    // Keys follow the writer's fixed order, not the order of the setter calls: politicaRetentativa
    // was set after recebedor and still comes first.
    EXPECT_EQ(texto,
              QStringLiteral("{\"politicaRetentativa\":\"PERMITE_3R_7D\",\"valor\":{\"valorRec\":\"89.90\"},"
                             "\"vinculo\":{\"contrato\":\"CONTRATO-2025-0001-ACADEMIA-MENSALI\",\"objeto\":\"Mensalidade\","
                             "\"devedor\":{\"cpf\":\"52998224725\",\"nome\":\"Fulano de Tal\"}},\"recebedor\":{\"convenio\":\"123\"},"
                             "\"ativacao\":{\"tipoJornada\":\"JORNADA_2\",\"dadosJornada\":{\"txid\":\"abc\"}},"
                             "\"calendario\":{\"periodicidade\":\"MENSAL\",\"dataInicial\":\"2025-04-01\"},\"loc\":42}"));
    TVUZoPIXRecSolicitada lida;
    lida.setAsJSON(texto);
    EXPECT_EQ(lida.AsJSON(), texto);

    TVUZoPIXSolicitacaoRecSolicitada sol;
    sol.setidRec(QStringLiteral("RR1234567820250301abcdefghijk"));
    sol.calendario().setdataExpiracaoSolicitacao(QDateTime(QDate(2025, 4, 1), QTime(23, 59, 59), Qt::UTC));
    sol.destinatario().setcpf(QStringLiteral("52998224725"));
    sol.recPayload().setidRec(QStringLiteral("RR1234567820250301abcdefghijk"));
    // The accessor is called atualizacao() but the key written here is "atualizacoes";
    // TVUZoPIXRecBase writes "atualizacao" for its own list.
    sol.atualizacao().New().setstatus(strCRIADA);
    const QString textoSol = sol.AsJSON();
    EXPECT_EQ(textoSol,
              QStringLiteral("{\"idRec\":\"RR1234567820250301abcdefghijk\",\"atualizacoes\":[{\"status\":\"CRIADA\"}],"
                             "\"calendario\":{\"dataExpiracaoSolicitacao\":\"2025-04-01T23:59:59.000Z\"},"
                             "\"destinatario\":{\"cpf\":\"52998224725\"},\"recPayload\":{\"idRec\":\"RR1234567820250301abcdefghijk\"}}"));
    // The text of the request type is read into the complete type. Equal output shows that both
    // use the same keys in the same order for these fields.
    TVUZoPIXSolicitacaoRecCompleta solLida;
    solLida.setAsJSON(textoSol);
    EXPECT_EQ(solLida.AsJSON(), textoSol);

    TVUZoPIXRecsConsultadas consultadas;
    // The recurrence text from above becomes an element of a list answer, so the nested records
    // are read through one more level.
    consultadas.setAsJSON(QStringLiteral("{\"parametros\":{\"inicio\":\"2025-01-01T00:00:00.000Z\",\"locationPresente\":true},"
                                         "\"recs\":[") + texto + QStringLiteral("]}"));
    ASSERT_EQ(consultadas.recs().Count(), 1);
    EXPECT_EQ(consultadas.recs()[0].vinculo().devedor().nome(), QStringLiteral("Fulano de Tal"));
    EXPECT_TRUE(consultadas.parametros().locationPresente());
}

TEST(PIXSchemaCobR, AdjustmentFlagAttemptsAndRoundTrip)
{
    TVUZoPIXCobRSolicitada cobr;
    EXPECT_TRUE(cobr.IsEmpty());
    // The flag starts as true, and a record in that state counts as empty. Setting false is what
    // makes it worth writing.
    cobr.setajusteDiaUtil(false);
    EXPECT_EQ(cobr.AsJSON(), QStringLiteral("{\"ajusteDiaUtil\":false}"));
    cobr.Clear();
    // Clear() restores the default true, not the false a plain reset of a bool would give.
    EXPECT_TRUE(cobr.ajusteDiaUtil());

    TVUZoPIXCobRGerada gerada;
    gerada.settxId(QStringLiteral("7978c0c97ea847e78e8849634473c1f1"));
    // Once the record has a txid, the flag is written even at its default true.
    EXPECT_EQ(gerada.AsJSON(), QStringLiteral("{\"txid\":\"7978c0c97ea847e78e8849634473c1f1\",\"ajusteDiaUtil\":true}"));

    TVUZoPIXCobRCompleta completa;
    completa.setidRec(QStringLiteral("RR1234567820250301abcdefghijk"));
    completa.settxId(QStringLiteral("7978c0c97ea847e78e8849634473c1f1"));
    completa.setinfoAdicional(QStringLiteral("Parcela 1"));
    completa.calendario().setdataDeVencimento(QDate(2025, 4, 10));
    completa.valor().setoriginal(*Currency::parse(QStringLiteral("89.90")));
    completa.recebedor().setconta(QStringLiteral("12345"));
    completa.recebedor().settipoConta(ptcCORRENTE);
    // New() returns a reference to the element inside the list, so the setters below change the
    // stored attempt and not a copy.
    auto &t = completa.tentativas().New();
    t.settipo(ttcAGND);
    t.setstatus(steAGENDADA);
    t.setdataLiquidacao(QDate(2025, 4, 10));
    t.atualizacao().New().setstatus(steSOLICITADA);
    const QString texto = completa.AsJSON();
    EXPECT_EQ(texto,
              QStringLiteral("{\"idRec\":\"RR1234567820250301abcdefghijk\",\"txid\":\"7978c0c97ea847e78e8849634473c1f1\","
                             "\"infoAdicional\":\"Parcela 1\",\"ajusteDiaUtil\":true,\"recebedor\":{\"conta\":\"12345\","
                             "\"tipoConta\":\"CORRENTE\"},\"calendario\":{\"dataDeVencimento\":\"2025-04-10\"},"
                             "\"valor\":{\"original\":\"89.90\"},\"tentativas\":[{\"tipo\":\"AGND\",\"status\":\"AGENDADA\","
                             "\"dataLiquidacao\":\"2025-04-10\",\"atualizacao\":[{\"status\":\"SOLICITADA\"}]}]}"));
    TVUZoPIXCobRCompleta lida;
    lida.setAsJSON(texto);
    // Two list levels, tentativas and the atualizacao inside it, have to survive the reading for
    // the texts to match.
    EXPECT_EQ(lida.AsJSON(), texto);
    // An attempt read without "rejeicao" has an empty one.
    EXPECT_TRUE(lida.tentativas()[0].rejeicao().IsEmpty());

    TVUZoPIXCobRTentativa bacen;
    // With the flag on, the setter demands the full 32 characters; "curto" has five.
    bacen.setIsBacen(true);
    EXPECT_EQ(MensagemDe([&] { bacen.setendToEndId(QStringLiteral("curto")); }),
              QStringLiteral("EndToEndIdentification deve ser 32 caracteres alfanuméricos"));

    TVUZoPIXCobsRConsultadas lista;
    lista.parametros().setstatus(srcATIVA);
    lista.cobsr().New().setinfoAdicional(QStringLiteral("x"));
    // The element got only infoAdicional, yet ajusteDiaUtil appears with its default, and the
    // period is written with default dates.
    EXPECT_EQ(lista.AsJSON(), QStringLiteral("{\"parametros\":{\"inicio\":\"1899-12-30T00:00:00.000Z\",\"fim\":"
                                             "\"1899-12-30T00:00:00.000Z\",\"status\":\"ATIVA\"},"
                                             "\"cobsr\":[{\"infoAdicional\":\"x\",\"ajusteDiaUtil\":true}]}"));
}

} // namespace
