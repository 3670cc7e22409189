/*
 * Checks the records of charges with a due date: the JSON they write, the JSON they read back and
 * their loading from INI text. Expected bodies are compared as full text, so the order of members
 * and the rules for leaving them out are part of what is tested. Parts such as a discount or a
 * calendar are also written alone, into an empty object that receives them under their own name. A
 * response body is read first as one charge and then again as an item of a consulted list.
 * MensagemDe turns a raised EVUZoPixException into its message for the refusals.
 */
#include "pix/VUZoPIXSchemasCobV.h"

#include "MensagemPix.h"

#include <gtest/gtest.h>

namespace {

const QString kChave = QStringLiteral("123e4567-e12b-12d1-a456-426655440000");

TEST(PIXSchemaCobV, RequestBodyKeepsMemberOrderAndModalityRules)
{
    TVUZoPIXCobVSolicitada cob;
    cob.setchave(kChave);
    // Fields are filled through references to the nested parts, so each chain changes the charge
    // itself and nothing has to be assigned back.
    cob.calendario().setdataDeVencimento(QDate(2025, 3, 10));
    cob.calendario().setvalidadeAposVencimento(30);
    cob.devedor().setcpf(QStringLiteral("529.982.247-25"));
    cob.devedor().setnome(QStringLiteral("Fulano"));
    cob.valor().setoriginal(Currency::fromInt(100));
    cob.valor().multa().setmodalidade(pvmPercentual);
    cob.valor().multa().setvalorPerc(Currency::fromInt(2));
    cob.valor().juros().setmodalidade(pjmPercentualMesDiasCorridos);
    cob.valor().juros().setvalorPerc(*Currency::parse(QStringLiteral("1.5")));
    // With this modality the discount is given by dated items, so the JSON below has the array and
    // no valorPerc beside the modality.
    cob.valor().desconto().setmodalidade(pdmValorFixo);
    auto &d1 = cob.valor().desconto().descontosDataFixa().New();
    d1.setdata(QDate(2025, 3, 1));
    d1.setvalorPerc(Currency::fromInt(5));
    // Fine, interest and discount were set in that order but are written as desconto, juros,
    // multa: the writer fixes the order, not the calls. Modalities go out as numbers and amounts
    // as text with two decimals, so 1.5 becomes "1.50".
    EXPECT_EQ(cob.AsJSON(),
              QStringLiteral("{\"chave\":\"%1\",\"calendario\":{\"dataDeVencimento\":\"2025-03-10\",\"validadeAposVencimento\":30},"
                             "\"devedor\":{\"cpf\":\"52998224725\",\"nome\":\"Fulano\"},"
                             "\"valor\":{\"original\":\"100.00\",\"desconto\":{\"modalidade\":1,\"descontoDataFixa\":"
                             "[{\"data\":\"2025-03-01\",\"valorPerc\":\"5.00\"}]},"
                             "\"juros\":{\"modalidade\":3,\"valorPerc\":\"1.50\"},\"multa\":{\"modalidade\":2,\"valorPerc\":\"2.00\"}}}")
                  .arg(kChave));

    TVUZoPIXCobVSolicitada lida;
    // Reading the text and writing it again must give the same string, so a member lost or changed
    // on the way in would show.
    lida.setAsJSON(cob.AsJSON());
    EXPECT_EQ(lida.AsJSON(), cob.AsJSON());
}

TEST(PIXSchemaCobV, DiscountAndCalendarEdgeCases)
{
    // Fixed-date items with a zero value are empty: no array, only the modality.
    TVUZoPIXDesconto desconto;
    desconto.setmodalidade(pdmPercentual);
    // Only the date is set; the value stays zero, and a date alone does not make the item count.
    desconto.descontosDataFixa().New().setdata(QDate(2025, 1, 1));
    TVUZoJSON j = TVUZoJSON::object();
    // WriteToJSon adds a member to the object it is given, which is why j is replaced by a new
    // object before each further case.
    desconto.WriteToJSon(j);
    EXPECT_EQ(pixjson::toText(j), QStringLiteral("{\"desconto\":{\"modalidade\":2}}"));

    // A per-day modality writes its value even when it is 0.
    TVUZoPIXDesconto diaUtil;
    diaUtil.setmodalidade(pdmValorDiaUtil);
    j = TVUZoJSON::object();
    diaUtil.WriteToJSon(j);
    EXPECT_EQ(pixjson::toText(j), QStringLiteral("{\"desconto\":{\"modalidade\":4,\"valorPerc\":\"0.00\"}}"));

    // A modality none with a value gives an empty object.
    TVUZoPIXDesconto semModalidade;
    semModalidade.setvalorPerc(Currency::fromInt(1));
    j = TVUZoJSON::object();
    semModalidade.WriteToJSon(j);
    EXPECT_EQ(pixjson::toText(j), QStringLiteral("{\"desconto\":{}}"));

    // The fourth fixed-date discount is refused; Insert does not check.
    TVUZoPIXDescontosDataFixa lista;
    for (int i = 0; i < 3; ++i)
        lista.New();
    EXPECT_EQ(MensagemDe([&] { lista.New(); }), QStringLiteral("Limite de descontoDataFixa atingido (3)"));
    EXPECT_EQ(lista.Count(), 3);
    // Insert takes ownership of the item through the unique_ptr. The list then holds four, one
    // more than New would allow.
    lista.Insert(0, std::make_unique<TVUZoPIXDescontoDataFixa>());
    EXPECT_EQ(lista.Count(), 4);

    TVUZoPIXCalendarioCobVSolicitada cal;
    cal.setdataDeVencimento(QDate(2025, 5, 2));
    j = TVUZoJSON::object();
    cal.WriteToJSon(j);
    // The validity is written as 0 although it was never set; the due date is enough to bring it
    // along.
    EXPECT_EQ(pixjson::toText(j), QStringLiteral("{\"calendario\":{\"dataDeVencimento\":\"2025-05-02\",\"validadeAposVencimento\":0}}"));

    TVUZoPIXCalendarioCobVGerada gerada;
    // The offset is given in seconds, -3 * 3600 for three hours behind UTC. The bias read back is
    // in minutes and has the opposite sign, 180. The time of day 15:30 is dropped and the date
    // stays.
    gerada.setcriacao(QDateTime(QDate(2025, 5, 2), QTime(15, 30), Qt::OffsetFromUTC, -3 * 3600));
    EXPECT_EQ(gerada.criacao().time(), QTime(0, 0));
    EXPECT_EQ(gerada.criacao().date(), QDate(2025, 5, 2));
    EXPECT_EQ(gerada.criacao_Bias(), 180);

    // Reading keeps whatever modality number came.
    TVUZoPIXJuros juros;
    juros.setAsJSON(QStringLiteral("{\"juros\":{\"modalidade\":42,\"valorPerc\":\"1.00\"}}"));
    // Compared as an int because 42 has no enumerator. INI loading differs: there an unknown
    // ordinal becomes none.
    EXPECT_EQ(int(juros.modalidade()), 42);
}

TEST(PIXSchemaCobV, GeneratedChargeAlwaysWritesTxidRevisionAndStatus)
{
    TVUZoPIXCobVGerada gerada;
    // An untouched record writes nothing. Once one field is filled, txid, revisao and status
    // appear too, even as "", 0 and "".
    EXPECT_EQ(gerada.AsJSON(), QStringLiteral("{}"));
    gerada.setsolicitacaoPagador(QStringLiteral("Mensalidade"));
    EXPECT_EQ(gerada.AsJSON(),
              QStringLiteral("{\"solicitacaoPagador\":\"Mensalidade\",\"txid\":\"\",\"revisao\":0,\"status\":\"\"}"));

    // The adjacent raw literals form one body, which is reused further down inside a list, so it
    // has to stay a complete JSON object.
    const QString resposta = QStringLiteral(
        R"({"calendario":{"criacao":"2025-03-01T10:00:00.000-03:00","dataDeVencimento":"2025-03-10","validadeAposVencimento":30},)"
        R"("txid":"7978c0c97ea847e78e8849634473c1f1","revisao":1,"loc":{"id":7,"location":"pix.example.com/qr/v2/cobv/1","tipoCob":"cobv"},)"
        R"("status":"CONCLUIDA","devedor":{"cpf":"52998224725","nome":"Fulano"},"recebedor":{"cnpj":"11222333000181","nome":"Loja"},)"
        R"("valor":{"original":"100.00","multa":{"modalidade":2,"valorPerc":"2.00"}},"chave":"x",)"
        R"("pix":[{"endToEndId":"E12345678202503101000abcdefghijk","txid":"7978c0c97ea847e78e8849634473c1f1","valor":"102.00"}]})");
    TVUZoPIXCobVCompleta completa;
    completa.setAsJSON(resposta);
    EXPECT_EQ(completa.status(), stcCONCLUIDA);
    EXPECT_EQ(completa.revisao(), 1);
    EXPECT_EQ(completa.calendario().dataDeVencimento(), QDate(2025, 3, 10));
    // The creation time ends in -03:00, which is read as a bias of plus 180 minutes.
    EXPECT_EQ(completa.calendario().criacao_Bias(), 180);
    EXPECT_EQ(completa.recebedor().cnpj(), QStringLiteral("11222333000181"));
    EXPECT_EQ(completa.valor().multa().modalidade(), pvmPercentual);
    // The count is asserted before the item is used, so an empty list ends the test here and is
    // not indexed.
    ASSERT_EQ(completa.pix().Count(), 1);
    EXPECT_EQ(completa.pix()[0].valor(), Currency::fromInt(102));

    TVUZoPIXCobsVConsultadas lista;
    // The response becomes the single element of "cobs"; the literals around it open and close the
    // outer object.
    lista.setAsJSON(QStringLiteral(R"({"parametros":{"inicio":"2025-03-01T00:00:00Z","fim":"2025-03-31T00:00:00Z",)"
                                   R"("paginacao":{"paginaAtual":0,"itensPorPagina":100,"quantidadeDePaginas":1,"quantidadeTotalDeItens":1}},)"
                                   R"("cobs":[)") + resposta + QStringLiteral("]}"));
    ASSERT_EQ(lista.cobs().Count(), 1);
    EXPECT_EQ(lista.cobs()[0].txId(), QStringLiteral("7978c0c97ea847e78e8849634473c1f1"));
    EXPECT_EQ(lista.parametros().paginacao().quantidadeTotalDeItens, 1);
}

TEST(PIXSchemaCobV, LoadFromIni)
{
    TVUZoPIXCobVSolicitada cob;
    // The date is read day first, so 10/03/2025 is 10 March. Amounts take a comma or a dot, and
    // "sp" is stored as "SP". Fine, interest and discount are chosen by ordinal: 2 and 3 are known
    // here, while 9 for the interest is not.
    cob.LoadFromIni(QStringLiteral("[CobVSolicitada]\nchave=%1\nsolicitacaoPagador=Boleto de março\n"
                                   "dataDeVencimento=10/03/2025\nvalidadeAposVencimento=15\nvalorOriginal=250,40\n"
                                   "multaModalidade=2\nmultaValorPercentual=2\njurosModalidade=9\ndescontoModalidade=3\n"
                                   "descontoValorPercentual=0.5\ndevedorCPF=529.982.247-25\ndevedorNome=Fulano\ndevedorUF=sp\n"
                                   "[infoAdicionais001]\nnome=Pedido\nvalor=77\n")
                        .arg(kChave));
    EXPECT_EQ(cob.chave(), kChave);
    EXPECT_EQ(cob.calendario().dataDeVencimento(), QDate(2025, 3, 10));
    EXPECT_EQ(cob.calendario().validadeAposVencimento(), 15);
    EXPECT_EQ(cob.valor().original(), *Currency::parse(QStringLiteral("250.40")));
    EXPECT_EQ(cob.valor().multa().modalidade(), pvmPercentual);
    // An ordinal the enumeration does not have stays none.
    EXPECT_EQ(cob.valor().juros().modalidade(), pjmNenhum);
    EXPECT_EQ(cob.valor().desconto().modalidade(), pdmValorDiaCorrido);
    EXPECT_EQ(cob.devedor().cpf(), QStringLiteral("52998224725"));
    EXPECT_EQ(cob.devedor().uf(), QStringLiteral("SP"));
    ASSERT_EQ(cob.infoAdicionais().Count(), 1);

    // A revision needs no key; a bad key or date is refused, not guessed.
    TVUZoPIXCobVRevisada rev;
    // The status is read by ordinal and the name is taken over, but devedorEmail leaves the e-mail
    // empty and raises nothing.
    rev.LoadFromIni(QStringLiteral("[CobVRevisada]\nstatus=3\ndevedorNome=Beltrano\ndevedorEmail=nao@lido\n"));
    EXPECT_EQ(rev.status(), stcREMOVIDA_PELO_USUARIO_RECEBEDOR);
    EXPECT_EQ(rev.devedor().nome(), QStringLiteral("Beltrano"));
    EXPECT_TRUE(rev.devedor().email().isEmpty());
    // The key is checked on loading here, whereas TVUZoPIXCobSolicitada stores a malformed one as
    // written. Each lambda makes its own record, so the refusals do not affect each other.
    EXPECT_EQ(MensagemDe([] { TVUZoPIXCobVSolicitada c; c.LoadFromIni(QStringLiteral("[CobVSolicitada]\nchave=xyz\n")); }),
              QStringLiteral("Chave Inválida: xyz"));
    EXPECT_FALSE(MensagemDe([] {
                     TVUZoPIXCobVSolicitada c;
                     // A date that cannot be read raises and does not fall back to an empty date.
                     // Only the presence of a message is checked, not its wording.
                     c.LoadFromIni(QStringLiteral("[CobVSolicitada]\ndataDeVencimento=amanhã\n"));
                 }).isEmpty());
}

} // namespace
