// The records of the order API and of the QR-code service: their wire
// rules, on their own.
#include "tests/pix/MensagemPix.h"

#include "pix/psp/VUZoPSPComum.h"
#include "pix/psp/VUZoPSPPixPDVSchemas.h"
#include "pix/psp/VUZoPSPShipaySchemas.h"

#include <gtest/gtest.h>

namespace {

// The setters check and clean their text on assignment, so each result is read back from the same
// record before the next one is tried. The steps build on each other: what a refused value leaves
// behind depends on the value set before it.
TEST(RegistrosShipay, BuyerKeepsOnlyValidDocumentsAndAlwaysItsName)
{
    TShipayBuyer b;
    b.setcpf_cnpj(QStringLiteral("123.456.789-09"));
    EXPECT_EQ(b.cpf_cnpj(), QStringLiteral("12345678909"));
    // Eleven digits are checked as a CPF, and 00 are the wrong check digits for 123.456.789. The
    // message repeats the text as typed, mask included, although an accepted number is stored as
    // bare digits.
    EXPECT_EQ(MensagemDe([&] { b.setcpf_cnpj(QStringLiteral("123.456.789-00")); }), QStringLiteral("CPF inválido: 123.456.789-00"));
    // A refused document must leave the earlier one in place, so the setter has to validate before
    // it stores.
    EXPECT_EQ(b.cpf_cnpj(), QStringLiteral("12345678909"));
    EXPECT_EQ(MensagemDe([&] { b.setcpf_cnpj(QStringLiteral("11.222.333/0001-80")); }),
              QStringLiteral("CNPJ inválido: 11.222.333/0001-80"));
    b.setcpf_cnpj(QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(b.cpf_cnpj(), QStringLiteral("11222333000181"));
    EXPECT_EQ(MensagemDe([&] { b.setemail(QStringLiteral("sem-arroba")); }), QStringLiteral("E-mail inválido: sem-arroba"));
    b.setemail(QStringLiteral(" ana@loja.com.br "));
    EXPECT_EQ(b.email(), QStringLiteral("ana@loja.com.br"));

    TShipayOrder o;
    o.buyer().phone = QStringLiteral("11999990000");
    o.total = *Currency::parse(QStringLiteral("12.3"));
    o.setwallet(QStringLiteral(" PicPay "));
    // The empty name and order_ref are written, while the unset document and e-mail leave no key.
    // The total goes as the number 12.3, without a padded zero, and the wallet was trimmed and
    // lower-cased on assignment.
    EXPECT_EQ(o.AsJSON(), QStringLiteral(R"({"buyer":{"name":"","phone":"11999990000"},"order_ref":"","total":12.3,"wallet":"picpay"})"));
}

TEST(RegistrosShipay, AnswersWithCentsDatesAndStatusText)
{
    TShipayOrderInfo info;
    // The two amounts use different units: balance is a whole number of cents, 1234 for 12.34,
    // while paid_amount is already decimal. The status comes with spaces and capitals, and the
    // unknown key "extra" must not stop the reading.
    info.setAsJSON(QStringLiteral(R"({"order_id":"o1","status":" APPROVED ","balance":1234,"paid_amount":12.34,)"
                                  R"("created_at":"2025-03-01T10:20:30.456-03:00","payment_date":"01/03/2025 10:25:00",)"
                                  R"("wallet":"pix","extra":"ignorado"})"));
    EXPECT_EQ(info.status, spsApproved);
    EXPECT_EQ(info.balance, *Currency::parse(QStringLiteral("12.34")));
    // The -03:00 offset is dropped, not applied: the clock time 10:20:30.456 stays as written.
    // Converting it would move the time by hours.
    EXPECT_EQ(info.created_at, QDateTime(QDate(2025, 3, 1), QTime(10, 20, 30, 456)));
    EXPECT_EQ(info.payment_date, QDateTime(QDate(2025, 3, 1), QTime(10, 25)));
    const QString escrito = info.AsJSON();
    // Writing turns the amount back into cents, so 12.34 goes out as 1234 again.
    EXPECT_TRUE(escrito.contains(QStringLiteral(R"("balance":1234,)"))) << escrito.toStdString();
    // The dates go last.
    EXPECT_TRUE(escrito.endsWith(QStringLiteral(R"("created_at":"2025-03-01T10:20:30.456Z","payment_date":"2025-03-01T10:25:00.000Z"})")))
        << escrito.toStdString();
    // The digits stand in the right positions but 13 is no month, so the shape of the text alone
    // is not enough. The next check has no digits at all.
    EXPECT_EQ(MensagemDe([&] { info.setAsJSON(QStringLiteral(R"({"created_at":"2025-13-01"})")); }),
              QStringLiteral("Data inválida: 2025-13-01"));
    EXPECT_EQ(MensagemDe([&] { info.setAsJSON(QStringLiteral(R"({"created_at":"ontem"})")); }), QStringLiteral("Data inválida: ontem"));

    TShipayOrderCreated criada;
    criada.setAsJSON(QStringLiteral(R"({"order_id":"o2","status":"waiting","expiration_date":"2025-03-01T11:00:00"})"));
    // A status text outside the known ones reads as spsNone instead of failing, and it is then
    // written as an empty string: "waiting" is not kept.
    EXPECT_EQ(criada.status, spsNone);
    EXPECT_EQ(criada.expiration_date, QDateTime(QDate(2025, 3, 1), QTime(11, 0)));
    EXPECT_TRUE(criada.AsJSON().startsWith(QStringLiteral(R"({"order_id":"o2","status":"","expiration_date":)")));
}

TEST(RegistrosShipay, DueDateOrderAmountDetails)
{
    TShipayOrderDueDate o;
    o.order_ref = QStringLiteral("R1");
    o.total = Currency::fromInt(100);
    o.calendar().setdataDeVencimento(QDate(2025, 4, 10));
    o.calendar().setvalidadeAposVencimento(5);
    o.amount_details().fine().setmodalidade(pvmPercentual);
    o.amount_details().fine().setvalorPerc(Currency::fromInt(2));
    o.amount_details().interest().setmodalidade(pjmPercentualMesDiasCorridos);
    o.amount_details().interest().setvalorPerc(*Currency::parse(QStringLiteral("1.5")));
    TVUZoPIXDescontoDataFixa &d = o.amount_details().discount().descontosDataFixa().New();
    d.setdata(QDate(2025, 4, 5));
    d.setvalorPerc(Currency::fromInt(3));
    o.amount_details().discount().setmodalidade(pdmValorFixo);
    // Each record numbers its modalities on its own: 1 is the discount's fixed value, 2 the fine's
    // percentage and 3 the monthly interest over running days. The dated discount goes as a list,
    // and whole amounts such as 100 have no decimals.
    const QString esperado = QStringLiteral(
        R"({"order_ref":"R1","total":100,"wallet":"","amount_details":{"discount":{"modality":1,"fixed_date":[{"date":"2025-04-05","value":3}]},)"
        R"("fine":{"modality":2,"value":2},"interest":{"modality":3,"value":1.5}},"calendar":{"due_date":"2025-04-10","days_valid_after_due":5}})");
    EXPECT_EQ(o.AsJSON(), esperado);

    // Reading the expected text and writing it again must give the same text, which shows that the
    // keys written here are also read back.
    TShipayOrderDueDate lida;
    lida.setAsJSON(esperado);
    EXPECT_EQ(lida.AsJSON(), esperado);
    EXPECT_EQ(lida.calendar().dataDeVencimento(), QDate(2025, 4, 10));

    o.amount_details().discount().setmodalidade(pdmValorDiaCorrido);
    o.amount_details().discount().setvalorPerc(*Currency::parse(QStringLiteral("0.5")));
    // The dated row added earlier is still in the record, but this modality takes a single value.
    // The closing brace right after 0.5 proves that fixed_date is left out.
    EXPECT_TRUE(o.AsJSON().contains(QStringLiteral(R"("discount":{"modality":3,"value":0.5})")));
}

TEST(RegistrosPixPDV, StatusTextsAndQrChargeWriting)
{
    EXPECT_EQ(StringToPixPDVQrStatusTipo(QStringLiteral(" fatal_error ")), pqsFatalError);
    // An unknown text gives pqsNone, not an error.
    EXPECT_EQ(StringToPixPDVQrStatusTipo(QStringLiteral("PAGO")), pqsNone);
    TPixPDVQrStatus st;
    st.tipo = QStringLiteral("QR");
    EXPECT_EQ(st.AsJSON(), QStringLiteral(R"({"tipo":"QR"})"));

    TPixPDVQrCobranca c;
    c.Documento = QStringLiteral("PED-1");
    // The payer object is written even when empty, whereas an unset amount, due date, discount or
    // fine leaves no key.
    EXPECT_EQ(c.AsJSON(), QStringLiteral(R"({"documento":"PED-1","pagador":{}})"));
    c.Pagador().setnome(QStringLiteral("Ana"));
    c.Pagador().setcpf(QStringLiteral("123.456.789-09"));
    c.Pagador().setcnpj(QStringLiteral("11.222.333/0001-81"));
    c.Pagador().Bairro = QStringLiteral("Centro");
    c.Vencimento = QDate(2025, 5, 20);
    c.Valor = *Currency::parse(QStringLiteral("49.90"));
    c.Desconto().setmodalidade(pdmValorFixo);
    c.Desconto().setvalorPerc(Currency::fromInt(5));
    TVUZoPIXDescontoDataFixa &d = c.Desconto().descontosDataFixa().New();
    d.setdata(QDate(2025, 5, 10));
    d.setvalorPerc(Currency::fromInt(4));
    c.Multa().setvalorPerc(Currency::fromInt(1));
    // One key, cpf_cnpj, carries the document, and the CNPJ set last is the one sent. The discount
    // takes the dated row's 4 and not the general 5. The fine has an amount but no modality, so it
    // does not appear.
    const QString esperado = QStringLiteral(
        R"({"documento":"PED-1","valor":49.9,"vencimento":"20/05/2025","pagador":{"nome":"Ana","cpf_cnpj":"11222333000181","bairro":"Centro"},)"
        R"("desconto":{"tipo":1,"valor":4,"data":"10/05/2025"}})");
    EXPECT_EQ(c.AsJSON(), esperado);

    TPixPDVQrCobranca lida;
    lida.setAsJSON(esperado);
    // The single key is sorted back by its length: 14 digits fill the CNPJ and leave the CPF
    // empty.
    EXPECT_EQ(lida.Pagador().cnpj(), QStringLiteral("11222333000181"));
    EXPECT_TRUE(lida.Pagador().cpf().isEmpty());
    EXPECT_EQ(lida.Vencimento, QDate(2025, 5, 20));
    EXPECT_EQ(lida.Desconto().descontosDataFixa()[0].data(), QDate(2025, 5, 10));
    EXPECT_EQ(lida.AsJSON(), esperado);

    TPixPDVQrDinamico q;
    q.Imagem = true;
    // Unlike the charge above, this record writes its amount even when it is zero.
    EXPECT_EQ(q.AsJSON(), QStringLiteral(R"({"valor":0,"imagem":true})"));
}

TEST(RegistrosPixPDV, StatementAmountsAsBrazilianText)
{
    // The constructor's argument names the key that wraps the statement, here the outer "data"
    // around "extrato". The rows have a "data" key of their own, which is the date.
    TPixPDVExtrato e(QStringLiteral("data"));
    e.setAsJSON(QStringLiteral(R"({"data":{"extrato":[{"transacaoId":"T1","data":"2025-03-01T09:00:00Z","valor":"1.234,56","tipo":"C"},)"
                               R"({"transacaoId":"T2","data":"02/03/2025","valor":10.5,"tipo":"D"}]}})"));
    ASSERT_EQ(e.Itens().Count(), 2);
    // In the text form the point groups thousands and the comma marks the cents: "1.234,56" is
    // 1234.56. The second row sends a plain JSON number, and both forms must be accepted.
    EXPECT_EQ(e.Itens()[0].Valor, *Currency::parse(QStringLiteral("1234.56")));
    EXPECT_EQ(e.Itens()[0].Data.date(), QDate(2025, 3, 1));
    EXPECT_EQ(e.Itens()[1].Valor, *Currency::parse(QStringLiteral("10.50")));
    EXPECT_EQ(e.Itens()[1].Data.date(), QDate(2025, 3, 2));
    // Writing settles on the Brazilian forms whatever was read: the ISO date comes out as
    // 01/03/2025, without its time.
    EXPECT_TRUE(e.AsJSON().contains(QStringLiteral(R"("data":"01/03/2025","valor":"1.234,56")")));
    EXPECT_EQ(MensagemDe([&] { e.setAsJSON(QStringLiteral(R"({"data":{"extrato":[{"valor":"dez reais"}]}})")); }),
              QStringLiteral("Valor inválido no campo \"valor\": dez reais"));
}

TEST(RegistrosComuns, DatesByPositionOrInTheBrazilianForm)
{
    // Missing time parts count as zero, a fraction of .5 means 500 milliseconds, and a Z or an
    // offset leaves the clock time unchanged. Empty text is no error and gives an invalid
    // QDateTime.
    struct Caso {
        const char *texto;
        QDateTime esperado;
    } casos[] = {
        {"2025-03-01", QDateTime(QDate(2025, 3, 1), QTime(0, 0))},
        {"2025-03-01 10:20", QDateTime(QDate(2025, 3, 1), QTime(10, 20))},
        {"2025-03-01T10:20:30.5Z", QDateTime(QDate(2025, 3, 1), QTime(10, 20, 30, 500))},
        {"2025-03-01T10:20:30-03:00", QDateTime(QDate(2025, 3, 1), QTime(10, 20, 30))},
        {"01/03/2025 10:20:30", QDateTime(QDate(2025, 3, 1), QTime(10, 20, 30))},
        {"", QDateTime()},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(PixLerDataPorPosicao(QString::fromLatin1(c.texto)), c.esperado) << c.texto;
    // The bad texts are a day that February lacks, an hour past 23, a letter among the digits and
    // a plain word. Input and expected message go through the same fromLatin1, so the accented
    // word compares equal whatever its bytes become.
    for (const char *ruim : {"2025-02-30", "2025-03-01T25:00", "2025-0X-01", "março"})
        EXPECT_EQ(MensagemDe([&] { PixLerDataPorPosicao(QString::fromLatin1(ruim)); }),
                  QStringLiteral("Data inválida: %1").arg(QString::fromLatin1(ruim)))
            << ruim;
}

} // namespace
