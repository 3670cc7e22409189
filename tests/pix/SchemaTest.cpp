/*
 * Checks the records for charges, received payments, refunds and queries without any server: what
 * they write, what they read and what their setters refuse. Records are filled by setters or by
 * setAsJSON, and the result is compared as exact JSON text or field by field. Refusals raise
 * EVUZoPixException, which mensagemDe turns into a text to compare. The conversions of dates and
 * enumerations that the records depend on are checked directly as well. A second block covers the
 * query lists, the paging data and the problem record a provider sends with a refusal. The tests
 * share only the constant key and that helper.
 */
#include "pix/VUZoPIXSchemasCob.h"
#include "pix/VUZoPIXUtil.h"

#include <gtest/gtest.h>

namespace {

// setchave checks the format and throws on a text such as "invalida", so the tests need a
// well-formed key.
const QString kChave = QStringLiteral("123e4567-e12b-12d1-a456-426655440000");

// Runs f and returns the message of the exception it raised, or an empty text when it raised none.
// A non-empty result therefore proves a refusal. Exceptions of other types are not caught and fail
// the test.
template <typename F>
QString mensagemDe(F &&f)
{
    try {
        f();
    } catch (const EVUZoPixException &e) {
        return e.message();
    }
    return QString();
}

TEST(PIXSchema, CreateChargeBodyHoldsOnlyWhatWasSet)
{
    TVUZoPIXCobSolicitada cob;
    cob.setchave(kChave);
    cob.valor().setoriginal(Currency::fromInt(10));
    cob.calendario().setexpiracao(3600);
    // chave was set first but is written last: the order belongs to the writer.
    EXPECT_EQ(cob.AsJSON(), QStringLiteral("{\"calendario\":{\"expiracao\":3600},\"valor\":{\"original\":\"10.00\"},"
                                           "\"chave\":\"") + kChave + QStringLiteral("\"}"));

    cob.setsolicitacaoPagador(QStringLiteral("Venda 15"));
    // The punctuation is dropped on the way in: 529.982.247-25 is stored and written as
    // 52998224725.
    cob.devedor().setcpf(QStringLiteral("529.982.247-25"));
    cob.devedor().setnome(QStringLiteral("Fulano"));
    auto &info = cob.infoAdicionais().New();
    // Only the name is given. An element of this list writes both keys, so "valor" appears as an
    // empty text.
    info.setnome(QStringLiteral("Caixa"));
    EXPECT_EQ(cob.AsJSON(),
              QStringLiteral("{\"calendario\":{\"expiracao\":3600},\"devedor\":{\"cpf\":\"52998224725\",\"nome\":\"Fulano\"},"
                             "\"valor\":{\"original\":\"10.00\"},\"chave\":\"") + kChave
                  + QStringLiteral("\",\"solicitacaoPagador\":\"Venda 15\",\"infoAdicionais\":[{\"nome\":\"Caixa\",\"valor\":\"\"}]}"));

    TVUZoPIXCobSolicitada vazio;
    EXPECT_EQ(vazio.AsJSON(), QStringLiteral("{}"));
}

TEST(PIXSchema, RevisedChargeAddsStatus)
{
    TVUZoPIXCobRevisada rev;
    // Nothing but the status is set, so the body carries nothing else and the other fields of the
    // charge are not mentioned.
    rev.setstatus(stcREMOVIDA_PELO_USUARIO_RECEBEDOR);
    EXPECT_EQ(rev.AsJSON(), QStringLiteral("{\"status\":\"REMOVIDA_PELO_USUARIO_RECEBEDOR\"}"));
}

TEST(PIXSchema, QueriedChargeWithOnePayment)
{
    // An answer with every nested part filled. It also holds two less regular things: an unknown
    // key "extra", which must not disturb the reading, and componentesValor.original as a bare
    // number instead of an object.
    const QString answer = QStringLiteral(R"({
      "calendario": {"criacao": "2024-05-01T10:00:00.000-03:00", "expiracao": 3600},
      "txid": "7978c0c97ea847e78e8849634473c1f1",
      "revisao": 0,
      "loc": {"id": 789, "location": "pix.example.com/qr/v2/9d36b84f", "tipoCob": "cob"},
      "location": "pix.example.com/qr/v2/9d36b84f",
      "status": "CONCLUIDA",
      "devedor": {"cnpj": "11222333000181", "nome": "Empresa de Servicos SA"},
      "valor": {"original": "37.00"},
      "chave": "123e4567-e12b-12d1-a456-426655440000",
      "solicitacaoPagador": "Servico realizado.",
      "pixCopiaECola": "00020101021226830014br.gov.bcb.pix2561pix.example.com/qr/v2/9d36b84f",
      "pix": [{
        "endToEndId": "E12345678202405011305s0123456789",
        "txid": "7978c0c97ea847e78e8849634473c1f1",
        "valor": "37.00",
        "horario": "2024-05-01T13:05:12.345Z",
        "infoPagador": "pagamento da venda",
        "componentesValor": {"original": 37},
        "devolucoes": [{"id": "D1", "rtrId": "D12345678202405011400abcdefghijk", "valor": "7.00",
                        "horario": {"solicitacao": "2024-05-01T14:00:00.000Z"}, "status": "DEVOLVIDO",
                        "natureza": "ORIGINAL"}]
      }],
      "extra": {"unknown": true}
    })");
    TVUZoPIXCobCompleta cob;
    cob.setAsJSON(answer);
    EXPECT_EQ(cob.status(), stcCONCLUIDA);
    EXPECT_EQ(cob.txId(), QStringLiteral("7978c0c97ea847e78e8849634473c1f1"));
    EXPECT_EQ(cob.valor().original(), Currency::fromInt(37));
    EXPECT_EQ(cob.loc().id(), 789);
    EXPECT_EQ(cob.loc().tipoCob(), tcoCob);
    // The bias is the number of minutes to add to local time to reach UTC, so its sign is the
    // reverse of the offset: -03:00 gives 180.
    EXPECT_EQ(cob.calendario().criacao_Bias(), 180);
    // The time stays as written, 10:00; only together with the bias does it mean 13:00 UTC.
    EXPECT_EQ(cob.calendario().criacao().time(), QTime(10, 0));
    EXPECT_EQ(cob.devedor().cnpj(), QStringLiteral("11222333000181"));
    ASSERT_EQ(cob.pix().Count(), 1);
    // A reference into the list owned by cob. It must not be used after the setAsJSON near the
    // end, which empties that list.
    TVUZoPIX &pago = cob.pix()[0];
    EXPECT_EQ(pago.endToEndId(), QStringLiteral("E12345678202405011305s0123456789"));
    EXPECT_EQ(pago.valor(), Currency::fromInt(37));
    EXPECT_EQ(pago.horario().toUTC(), QDateTime(QDate(2024, 5, 1), QTime(13, 5, 12, 345), Qt::UTC));
    // The bare number 37 is reached through the same original().valor() as the object form.
    EXPECT_EQ(pago.componentesValor().original().valor(), Currency::fromInt(37));
    ASSERT_EQ(pago.devolucoes().Count(), 1);
    EXPECT_EQ(pago.devolucoes()[0].status(), stdDEVOLVIDO);
    EXPECT_EQ(pago.devolucoes()[0].natureza(), ndORIGINAL);
    EXPECT_EQ(pago.devolucoes()[0].valor(), Currency::fromInt(7));

    // Written back and read again, nothing is lost.
    TVUZoPIXCobCompleta copia;
    copia.setAsJSON(cob.AsJSON());
    // Two written texts are compared, not the text with the answer, whose spacing alone would
    // differ.
    EXPECT_EQ(copia.AsJSON(), cob.AsJSON());
    EXPECT_TRUE(cob.AsJSON().contains(QStringLiteral("\"criacao\":\"2024-05-01T10:00:00.000-03:00\"")));
    TVUZoPIXCobCompleta atribuida;
    atribuida.Assign(cob);
    EXPECT_EQ(atribuida.AsJSON(), cob.AsJSON());

    // Reading again starts from scratch.
    cob.setAsJSON(QStringLiteral("{\"status\":\" ativa \"}"));
    // Spaces and letter case in " ativa " do not matter. The payment and the txid from the first
    // answer must be gone, or a reused record would mix two charges.
    EXPECT_EQ(cob.status(), stcATIVA);
    EXPECT_EQ(cob.pix().Count(), 0);
    EXPECT_TRUE(cob.txId().isEmpty());
}

TEST(PIXSchema, SetterChecks)
{
    TVUZoPIXCobSolicitada cob;
    EXPECT_EQ(mensagemDe([&] { cob.setchave(QStringLiteral("invalida")); }), QStringLiteral("Chave Inválida: invalida"));
    // An empty key is refused like a malformed one, so the setter cannot be used to clear the
    // field.
    EXPECT_EQ(mensagemDe([&] { cob.setchave(QString()); }), QStringLiteral("Chave Inválida: "));
    // The valid number ends in 25. With 24 it still has eleven digits, so only the check digits
    // can give it away.
    EXPECT_FALSE(mensagemDe([&] { cob.devedor().setcpf(QStringLiteral("52998224724")); }).isEmpty());
    EXPECT_TRUE(cob.devedor().cpf().isEmpty());
    // Again just the last check digit is wrong: the valid number ends in 81.
    EXPECT_FALSE(mensagemDe([&] { cob.devedor().setcnpj(QStringLiteral("11222333000182")); }).isEmpty());
    EXPECT_FALSE(mensagemDe([&] { cob.devedor().setemail(QStringLiteral("x@")); }).isEmpty());
    EXPECT_FALSE(mensagemDe([&] { cob.devedor().setuf(QStringLiteral("XX")); }).isEmpty());

    TVUZoPIXDadosDevedor dev;
    // Characters that are not digits are removed and the rest is filled with zeros on the left up
    // to eight: "1234-5" becomes 12345, then 00012345.
    dev.setcep(QStringLiteral("1234-5"));
    EXPECT_EQ(dev.cep(), QStringLiteral("00012345"));
    // Trimmed and put in upper case before it is stored.
    dev.setuf(QStringLiteral(" sp "));
    EXPECT_EQ(dev.uf(), QStringLiteral("SP"));

    TVUZoPIXCobGerada ger;
    ger.settxId(QString(20, u'A'));
    EXPECT_EQ(ger.txId(), QString(20, u'A'));
    // Without the flag the 20 characters were accepted. Switching it on does not touch the stored
    // value; it makes the next settxId demand at least 26 characters, and the refused one leaves
    // the old value in place.
    ger.setIsBacen(true);
    EXPECT_EQ(mensagemDe([&] { ger.settxId(QString(21, u'B')); }), QStringLiteral("Chave TxId inferior a 26 Caracteres"));
    EXPECT_EQ(ger.txId(), QString(20, u'A'));
    // A negative revision is turned into 0 and not refused.
    ger.setrevisao(-3);
    EXPECT_EQ(ger.revisao(), 0);

    TVUZoPIX pix;
    pix.setIsBacen(true);
    // Even with the flag on, an empty id is allowed; a filled one of the wrong length, here 31, is
    // not.
    EXPECT_NO_THROW(pix.setendToEndId(QString()));
    EXPECT_FALSE(mensagemDe([&] { pix.setendToEndId(QString(31, u'E')); }).isEmpty());
    pix.setIsBacen(false);
    pix.setendToEndId(QString(31, u'E'));
    EXPECT_EQ(pix.endToEndId(), QString(31, u'E'));
    pix.setIsBacen(true);
    // "***" stands for no txid and is stored as an empty text.
    pix.settxid(QStringLiteral("***"));
    EXPECT_TRUE(pix.txid().isEmpty());

    TVUZoPIXInfoAdicionalArray infos;
    for (int i = 0; i < 50; ++i)
        infos.New().setnome(QStringLiteral("n%1").arg(i));
    // The fifty-first New() throws before it adds anything, so the count stays at 50.
    EXPECT_EQ(mensagemDe([&] { infos.New(); }), QStringLiteral("Limite de infoAdicionais atingido (50)"));
    EXPECT_EQ(infos.Count(), 50);
    // The search ignores letter case. It returns a null pointer when nothing matches, hence the
    // ASSERT before the result is used in the next line.
    ASSERT_NE(infos.Find(QStringLiteral("N7")), nullptr);
    EXPECT_EQ(infos.Find(QStringLiteral("N7"))->nome(), QStringLiteral("n7"));
    EXPECT_EQ(infos.Find(QStringLiteral("zz")), nullptr);
}

TEST(PIXSchema, AmountWithdrawalAndChange)
{
    TVUZoPIXCobValor valor;
    EXPECT_TRUE(valor.IsEmpty());
    valor.retirada().saque().setvalor(Currency::fromInt(50));
    EXPECT_TRUE(valor.IsEmpty()); // no agent modality: nothing to send
    valor.retirada().saque().setmodalidadeAgente(maAGTEC);
    valor.retirada().saque().setprestadorDoServicoDeSaque(12345);
    // Both saque and troco are now filled. The expected text has only saque, so the writer sends
    // one of the two and not both.
    valor.retirada().troco().setmodalidadeAgente(maAGTOT);
    valor.retirada().troco().setvalor(Currency::fromInt(5));
    // The provider number 12345 is written as a text of eight digits, "00012345", and original
    // appears as "0.00" although it was never set.
    EXPECT_EQ(valor.AsJSON(), QStringLiteral("{\"valor\":{\"original\":\"0.00\",\"retirada\":{\"saque\":{\"valor\":\"50.00\","
                                             "\"modalidadeAlteracao\":0,\"modalidadeAgente\":\"AGTEC\","
                                             "\"prestadorDoServicoDeSaque\":\"00012345\"}}}}"));
    // 100000000 has nine digits and would not fit the eight of the field; 99999999 is the largest
    // number that does.
    EXPECT_FALSE(mensagemDe([&] { valor.retirada().saque().setprestadorDoServicoDeSaque(100000000); }).isEmpty());

    TVUZoPIXCobValor lido;
    // A decimal comma is accepted: "12,5" reads as 12.5. The 2 shows that not every number other
    // than 0 counts as true for the flag.
    lido.setAsJSON(QStringLiteral("{\"valor\":{\"original\":\"12,5\",\"modalidadeAlteracao\":2}}"));
    EXPECT_EQ(lido.original(), *Currency::parse(QStringLiteral("12.5")));
    EXPECT_FALSE(lido.modalidadeAlteracao());
}

TEST(PIXSchema, WithdrawalAmountAbsentStaysAbsentAndNegativeIsRefused)
{
    // Absent in the body: absent in the record and in what it writes.
    TVUZoPIXCobValor lido;
    lido.setAsJSON(QStringLiteral(R"({"valor":{"original":"10.00","retirada":{"troco":{"modalidadeAgente":"AGTEC"}}}})"));
    // Absence is kept as a negative amount, because 0 is an amount a provider can really send. The
    // writer leaves "valor" out when it finds the marker.
    EXPECT_LT(lido.retirada().troco().valor(), Currency());
    EXPECT_EQ(lido.AsJSON(), QStringLiteral(R"({"valor":{"original":"10.00","retirada":{"troco":{"modalidadeAlteracao":0,"modalidadeAgente":"AGTEC"}}}})"));
    // A real 0 is kept and written.
    lido.setAsJSON(QStringLiteral(R"({"valor":{"original":"10.00","retirada":{"saque":{"valor":"0.00","modalidadeAgente":"AGTOT"}}}})"));
    EXPECT_EQ(lido.retirada().saque().valor(), Currency());
    EXPECT_TRUE(lido.AsJSON().contains(QStringLiteral(R"("saque":{"valor":"0.00")")));

    // The text given to the constructor names the record in its messages, as in "Valor negativo em
    // troco".
    TVUZoPIXSaqueTroco troco(QStringLiteral("troco"));
    troco.setvalor(Currency::fromInt(3));
    // Negative amounts have to be refused here, since one stored by a caller could not be told
    // from the marker for an absent amount. The earlier 3.00 stays.
    EXPECT_EQ(mensagemDe([&] { troco.setvalor(*Currency::parse(QStringLiteral("-0.01"))); }),
              QStringLiteral("Valor negativo em troco: -0.01"));
    EXPECT_EQ(troco.valor(), Currency::fromInt(3));
    // The same check applies while reading a body, and the message names the part that held the
    // amount.
    EXPECT_EQ(mensagemDe([&] {
                  lido.setAsJSON(QStringLiteral(R"({"valor":{"retirada":{"saque":{"valor":"-5.00","modalidadeAgente":"AGTEC"}}}})"));
              }),
              QStringLiteral("Valor negativo em saque: -5.00"));
}

// Minimal inputs found by fuzzing: numbers outside the field's range.
TEST(PIXSchema, NumbersOutOfRangeRaiseNamingTheField)
{
    // Each body has one number that does not fit, next to the field name the message must give.
    // Several sit just past a limit: 2147483648 is one more than a 32-bit int holds,
    // 9223372036854775808 one more than a signed 64-bit integer. Numbers inside quotes are checked
    // as well.
    const struct {
        const char *json;
        const char *campo;
    } casos[] = {
        {R"({"calendario":{"expiracao":3e70}})", "expiracao"},
        {R"({"calendario":{"expiracao":9223372036854775808}})", "expiracao"},
        {R"({"calendario":{"expiracao":2147483648}})", "expiracao"},
        {R"({"calendario":{"expiracao":"99999999999999999999"}})", "expiracao"},
        {R"({"revisao":-1e19})", "revisao"},
        {R"({"loc":{"id":18446744073709551615}})", "id"},
        {R"({"valor":{"original":1e300}})", "original"},
        {R"({"valor":{"original":"99999999999999999999.99"}})", "original"},
    };
    for (const auto &c : casos) {
        TVUZoPIXCobCompleta cob;
        const QString msg = mensagemDe([&] { cob.setAsJSON(QString::fromLatin1(c.json)); });
        // Only the beginning is compared; what follows the field name is left open.
        EXPECT_TRUE(msg.startsWith(QStringLiteral("Número fora da faixa no campo \"%1\"").arg(QLatin1String(c.campo))))
            << c.json << " -> " << msg.toStdString();
    }
    // What fits is read as before.
    TVUZoPIXCobCompleta cob;
    // The largest values that fit. 9223372036854775807 must be read as an integer, because a
    // double would round it up to 2^63. The fraction of 2.9 is cut off, giving 2 and not 3.
    cob.setAsJSON(QStringLiteral(R"({"calendario":{"expiracao":2147483647},"loc":{"id":9223372036854775807},"revisao":2.9})"));
    EXPECT_EQ(cob.calendario().expiracao(), 2147483647);
    EXPECT_EQ(cob.loc().id(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(cob.revisao(), 2);
}

TEST(PIXSchema, ReceivedPaymentDefaults)
{
    TVUZoPIX pix;
    // A received payment accepts a negative amount, unlike the withdrawal and change amounts
    // above.
    pix.setvalor(*Currency::parse(QStringLiteral("-2.5")));
    // These four keys are written even when nothing was set for them, the date as its default.
    EXPECT_EQ(pix.AsJSON(), QStringLiteral("{\"endToEndId\":\"\",\"valor\":\"-2.50\","
                                           "\"horario\":\"1899-12-30T00:00:00.000Z\",\"infoPagador\":\"\"}"));
    // The object form of componentesValor.original; the queried charge above uses the bare number.
    pix.setAsJSON(QStringLiteral("{\"componentesValor\":{\"original\":{\"valor\":\"12.50\"}}}"));
    EXPECT_EQ(pix.componentesValor().original().valor(), *Currency::parse(QStringLiteral("12.5")));

    TVUZoPIXDevolucaoSolicitada dev;
    // A refund request, in contrast to the payment, writes nothing it was not given.
    EXPECT_EQ(dev.AsJSON(), QStringLiteral("{}"));
    dev.setnatureza(ndRETIRADA);
    EXPECT_EQ(dev.AsJSON(), QStringLiteral("{\"natureza\":\"RETIRADA\"}"));
}

TEST(PIXSchema, DatesAndEnumerations)
{
    const QDateTime d = PixLerDataHora(QStringLiteral("2024-05-01T10:00:00-03:00"));
    EXPECT_EQ(PixBiasDe(d), 180);
    EXPECT_EQ(PixDataHoraComFuso(d), QStringLiteral("2024-05-01T10:00:00.000-03:00"));
    // ".5" is a fraction of a second, so it is 500 milliseconds and not 5.
    EXPECT_EQ(PixDataHoraComFuso(PixLerDataHora(QStringLiteral("2024-05-01T10:00:00.5Z"))),
              QStringLiteral("2024-05-01T10:00:00.500Z"));
    // No zone in, no invented zone out.
    EXPECT_EQ(PixDataHoraComFuso(PixLerDataHora(QStringLiteral("2024-05-01T10:00:00"))),
              QStringLiteral("2024-05-01T10:00:00.000"));
    EXPECT_EQ(PixLerDataHora(QStringLiteral("2024-05-20")).time(), QTime(0, 0));
    // A malformed date raises an exception, while an empty text gives an invalid QDateTime without
    // one. Callers have to test isValid() for the second case.
    EXPECT_THROW(PixLerDataHora(QStringLiteral("20x4-05-20")), EVUZoPixException);
    EXPECT_FALSE(PixLerDataHora(QString()).isValid());

    EXPECT_EQ(TextoParaStatusCobranca(QStringLiteral(" Ativa ")), stcATIVA);
    // A text that is not known gives stcNENHUM, not an exception, and stcNENHUM in turn is written
    // as an empty text.
    EXPECT_EQ(TextoParaStatusCobranca(QStringLiteral("ATIVO")), stcNENHUM);
    EXPECT_EQ(TextoParaStatusCobranca(QStringLiteral("REMOVIDA_PELO_PSP")), stcREMOVIDA_PELO_PSP);
    EXPECT_EQ(TextoParaTipoCobranca(QStringLiteral("COBV")), tcoCobV);
    // Reading ignores letter case, but writing gives the lower-case form.
    EXPECT_EQ(TipoCobrancaParaTexto(tcoCobV), QStringLiteral("cobv"));
    EXPECT_EQ(StatusCobrancaParaTexto(stcNENHUM), QString());
    EXPECT_EQ(TextoParaCodCancelamento(QStringLiteral("sldb")), cclSLDB);

    TVUZoPIXSchema base;
    // The base class can be created, but its Clear() only throws, naming the class. A derived
    // record has to bring its own.
    EXPECT_EQ(mensagemDe([&] { base.Clear(); }), QStringLiteral("Método Clear não implementado para Classe TVUZoPIXSchema"));
    // Text that is not JSON must arrive as the library's own exception type, so callers need to
    // catch just one.
    EXPECT_THROW(TVUZoPIXCobCompleta().setAsJSON(QStringLiteral("{nao json")), EVUZoPixException);
}

} // namespace

#include "pix/VUZoPIXSchemasConsulta.h"

namespace {

TEST(PIXSchemaConsulta, QueriesPagesAndProblems)
{
    TVUZoPIXCobsConsultadas cobs;
    EXPECT_EQ(cobs.AsJSON(), QStringLiteral("{}"));
    TVUZoPIXConsultados pix;
    // The two query records differ when empty: the charges one writes {}, this one its parametros
    // with both flags. Unset dates are empty texts here, not the 1899 default.
    EXPECT_EQ(pix.AsJSON(), QStringLiteral("{\"parametros\":{\"inicio\":\"\",\"fim\":\"\",\"txIdPresente\":false,"
                                           "\"devolucaoPresente\":false}}"));

    TVUZoPIXPaginacao pag;
    // One value other than 0 is enough for the whole paging block to be written, zeros included.
    pag.paginaAtual = 1;
    EXPECT_EQ(pag.AsJSON(), QStringLiteral("{\"paginacao\":{\"itensPorPagina\":0,\"paginaAtual\":1,"
                                           "\"quantidadeDePaginas\":0,\"quantidadeTotalDeItens\":0}}"));

    cobs.setAsJSON(QStringLiteral(R"({"parametros":{"inicio":"2024-05-01T00:00:00Z","fim":"2024-05-02T00:00:00Z",
        "paginacao":{"paginaAtual":0,"itensPorPagina":100,"quantidadeDePaginas":1,"quantidadeTotalDeItens":2}},
        "cobs":[{"txid":"a","status":"ATIVA"},{"txid":"b","status":"CONCLUIDA"}]})"));
    ASSERT_EQ(cobs.cobs().Count(), 2);
    EXPECT_EQ(cobs.cobs()[1].status(), stcCONCLUIDA);
    EXPECT_EQ(cobs.parametros().paginacao().quantidadeTotalDeItens, 2);
    EXPECT_EQ(PixDataHoraSemFuso(cobs.parametros().inicio), QStringLiteral("2024-05-01T00:00:00.000Z"));
    // The filter checks the CPF as the debtor's setter does; eleven digits with wrong check digits
    // are refused.
    EXPECT_FALSE(mensagemDe([&] { cobs.parametros().setcpf(QStringLiteral("12345678900")); }).isEmpty());

    TVUZoPIXProblema prob;
    // Only title and status are known here; "proprio" is a key of the provider's own. Written
    // back, type appears as an empty text, while detail, the violations and the unknown key are
    // left out.
    prob.setAsJSON(QStringLiteral(R"({"title":"Não encontrado","status":404,"proprio":{"x":1}})"));
    EXPECT_TRUE(prob.type_uri.isEmpty());
    EXPECT_TRUE(prob.detail.isEmpty());
    EXPECT_EQ(prob.violacoes().Count(), 0);
    EXPECT_EQ(prob.AsJSON(), QStringLiteral("{\"type\":\"\",\"title\":\"Não encontrado\",\"status\":404}"));
    prob.setAsJSON(QStringLiteral(R"({"type":"https://pix.bcb.gov.br/api/v2/error/CobOperacaoInvalida","title":"x",
        "status":400,"violacoes":[{"razao":"valor inválido","propriedade":"valor.original"}]})"));
    // The record from the previous answer is reused. The ASSERT keeps the index below from running
    // past an empty list.
    ASSERT_EQ(prob.violacoes().Count(), 1);
    EXPECT_EQ(prob.violacoes()[0].propriedade, QStringLiteral("valor.original"));
}

} // namespace
