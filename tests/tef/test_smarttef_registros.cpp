// The SmartTEF records: what is written and left out, enumerations, lists,
// the error answer, dates.
#include "tef/smarttef/VUZoTEFSmartTEFSchemas.h"

#include <gtest/gtest.h>

// The expected texts are exact: member order, number format and absence of unset members are all
// part of what the service receives, so a change in any of them fails here.
TEST(SmartTefRegistros, APaymentOrderWritesOnlyWhatIsSetInOrder)
{
    TVUZoSmartTEFOrderCreateRequest o;
    o.value = 10.5;
    o.payment_type = TVUZoSmartTEFPaymentType::stpCredit;
    o.charge_id = QStringLiteral("VEN_12");
    o.has_details = true;
    EXPECT_EQ(o.AsJSON(), R"({"value":10.5,"payment_type":"CREDIT","charge_id":"VEN_12","has_details":true})");

    // Extras: only what is set; all empty, no member at all.
    o.extras().Nome = QStringLiteral("CAIXA [3] MARIA");
    EXPECT_EQ(o.AsJSON(), R"({"value":10.5,"payment_type":"CREDIT","charge_id":"VEN_12","has_details":true,)"
                          R"("extras":{"Nome":"CAIXA [3] MARIA"}})");
    o.extras().Nome.clear();
    EXPECT_EQ(o.AsJSON(), R"({"value":10.5,"payment_type":"CREDIT","charge_id":"VEN_12","has_details":true})");

    // Read back, and copied whole.
    TVUZoSmartTEFOrderCreateRequest lido;
    // The order type is in lower case here, and the nested extras are included to show that Assign
    // copies them too.
    lido.setAsJSON(QStringLiteral(R"({"value":3,"order_type":"crd_unico","serial_pos":"P1","extras":{"CPF":"1"}})"));
    TVUZoSmartTEFOrderCreateRequest copia;
    copia.Assign(lido);
    EXPECT_EQ(copia.order_type, TVUZoSmartTEFOrderType::sotCrdUnico);
    EXPECT_EQ(copia.serial_pos, "P1");
    EXPECT_EQ(copia.extras().CPF, "1");
    // Assign takes any record type at compile time, so a different class can only be refused at
    // run time.
    EXPECT_THROW(copia.Assign(TVUZoSmartTEFCardClass()), EVUZoAPIException);
}

TEST(SmartTefRegistros, EnumerationTextsReadTrimmedInAnyCase)
{
    EXPECT_EQ(StringToSmartTEFStatus(QStringLiteral("  cnc ")), TVUZoSmartTEFStatus::stsCNC);
    EXPECT_EQ(StringToSmartTEFStatus(QStringLiteral("PROC_PAG")), TVUZoSmartTEFStatus::stsPROC_PAG);
    // An unknown text becomes stsNone without raising, so callers have to treat None as "not
    // recognised".
    EXPECT_EQ(StringToSmartTEFStatus(QStringLiteral("PAGO")), TVUZoSmartTEFStatus::stsNone);
    EXPECT_EQ(StringToSmartTEFFeeType(QStringLiteral("f_client")), TVUZoSmartTEFFeeType::sftClient);
    EXPECT_EQ(SmartTEFUserTypeToString(TVUZoSmartTEFUserType::stoGER), "GER");
    // None is written as empty text, which is what lets other records leave the member out.
    EXPECT_EQ(SmartTEFPaymentTypeToString(TVUZoSmartTEFPaymentType::stpNone), "");
}

TEST(SmartTefRegistros, APrintOrderAlwaysWritesItsOrderType)
{
    TVUZoSmartTEFPrintCreateRequest p;
    p.serial_pos = QStringLiteral("X");
    // Unlike the payment order above, an unset type is still written here, as an empty text. The
    // file is left out until something is set in it.
    EXPECT_EQ(p.AsJSON(), R"({"order_type":"","serial_pos":"X"})");
    p.file().name = QStringLiteral("r.txt");
    // Byte 0xE9 followed by 0x01 is not valid UTF-8, so these bytes would be damaged if the data
    // were handled as text. The explicit length 2 gives the exact size to be read back.
    p.file().data = QByteArray("\xE9\x01", 2);
    TVUZoSmartTEFPrintCreateRequest lido;
    lido.setAsJSON(p.AsJSON());
    EXPECT_EQ(lido.file().data, QByteArray("\xE9\x01", 2));
}

TEST(SmartTefRegistros, ErrorMessagesGivenAsAListAreJoined)
{
    TVUZoSmartTEFError e;
    // "message" comes in two shapes, a list of objects or a plain text. From the list, "a" and "b"
    // give "a\r\nb\r\n", with a break after the last too; the plain text below is kept as it is,
    // with no break added.
    e.setAsJSON(QStringLiteral(R"({"status":400,"data":{"message":[{"message":"a"},{"message":"b"}],"path":"/x"}})"));
    EXPECT_EQ(e.status, 400);
    EXPECT_EQ(e.data().message, "a\r\nb\r\n");
    EXPECT_EQ(e.data().path, "/x");
    e.setAsJSON(QStringLiteral(R"({"status":401,"data":{"message":"negado","path":"/y","timestamp":"2026-03-10T09:30:00.000Z"}})"));
    EXPECT_EQ(e.data().message, "negado");
    // The expected value has no zone, so 09:30 in the text stays 09:30 whatever the machine's time
    // zone; the "Z" does not shift it.
    EXPECT_EQ(e.data().timestamp, QDateTime(QDate(2026, 3, 10), QTime(9, 30)));
}

TEST(SmartTefRegistros, DatesAreWrittenOnlyWhenSetAndWithoutZoneConversion)
{
    TVUZoSmartTEFCardClass c;
    c.setAsJSON(QStringLiteral(R"({"payment_identifier":"P1","payment_status":"PDT"})"));
    EXPECT_FALSE(c.create_at.isValid());
    // The unset date is left out, but has_details is written even when false.
    EXPECT_EQ(c.AsJSON(), R"({"payment_identifier":"P1","payment_status":"PDT","has_details":false})");
    c.create_at = QDateTime(QDate(2026, 3, 10), QTime(9, 30, 1, 5));
    // The clock time goes out unchanged with "Z" after it, and 5 milliseconds are padded to .005.
    EXPECT_TRUE(c.AsJSON().contains(R"("create_at":"2026-03-10T09:30:01.005Z")"));
    // A date that is not one is refused, never read as another.
    EXPECT_THROW(c.setAsJSON(QStringLiteral(R"({"create_at":"ontem"})")), EVUZoAPIException);
}

TEST(SmartTefRegistros, ListsReadABareArrayOrOneUnderTheirName)
{
    TVUZoSmartTEFCardDetailsList cartoes;
    cartoes.setAsJSON(QStringLiteral(R"([{"payment_identifier":"A","charge_id":"VEN_1"},{"payment_identifier":"B"}])"));
    ASSERT_EQ(cartoes.Count(), 2);
    EXPECT_EQ(cartoes[1].payment_identifier, "B");
    // A list built without a name writes a bare array; the named one below writes an object
    // holding the array under that name. Reading accepts both forms for the named list.
    EXPECT_EQ(cartoes.AsJSON(), R"([{"payment_identifier":"A","has_details":false,"charge_id":"VEN_1"},)"
                                R"({"payment_identifier":"B","has_details":false}])");

    TVUZoSmartTEFPoolingList pooling(QStringLiteral("pooling"));
    pooling.setAsJSON(QStringLiteral(R"({"pooling":[{"payment_identifier":"C"}]})"));
    ASSERT_EQ(pooling.Count(), 1);
    pooling.setAsJSON(QStringLiteral(R"([{"payment_identifier":"D"},{"payment_identifier":"E"}])"));
    // Two and not three: reading replaces the earlier items instead of adding to them.
    EXPECT_EQ(pooling.Count(), 2);
    EXPECT_TRUE(pooling.AsJSON().startsWith(R"({"pooling":[)"));
    // The name is there but holds no array. Raising keeps this apart from a list that is truly
    // empty.
    EXPECT_THROW(pooling.setAsJSON(QStringLiteral(R"({"pooling":"nada"})")), EVUZoAPIException);
}

TEST(SmartTefRegistros, AUserWritesActiveOnlyWhenTrue)
{
    TVUZoSmartTEFUserRequest u;
    u.name = QStringLiteral("Ana");
    u.user_type = TVUZoSmartTEFUserType::stoOPER;
    // `name` was set first but is written second: the order comes from the record, not from the
    // assignments. An `active` of false is left out, so the text alone cannot tell "inactive" from
    // "not set".
    EXPECT_EQ(u.AsJSON(), R"({"user_type":"OPER","name":"Ana"})");
    u.active = true;
    EXPECT_EQ(u.AsJSON(), R"({"user_type":"OPER","name":"Ana","active":true})");
    // Clear must also reset `active` and the user type, or the record would not count as empty.
    u.Clear();
    EXPECT_TRUE(u.IsEmpty());
    EXPECT_EQ(u.AsJSON(), "{}");
}

// Minimal records found by fuzzing, and answers of a lenient service: an
// amount that is not a number, is negative, is text that is not a plain
// decimal or cannot be held as money, or a whole number an int cannot hold
// or below zero, is refused naming the member; nothing is truncated into
// another instalment count or read later as another amount.
TEST(SmartTefRegistros, AmountsAndCountsThatCannotBeHeldAreRefusedNamingTheMember)
{
    // Several whole numbers are chosen for what a narrowing to 32 bits would make of them:
    // 4294967298 is 2^32 + 2 and would become 2 instalments, and 18446744073709551615 would become
    // -1. 3000000000 fits only an unsigned int, and -2147483649 is one below the smallest int. As
    // text, "1e2" is refused although it equals 100, because only plain decimals are accepted.
    const struct {
        const char *json;
        const char *membro;
    } ruins[] = {
        {R"({"value":"nan"})", "value"},
        {R"({"value":"NaN"})", "value"},
        {R"({"value":"inf"})", "value"},
        {R"({"value":-5})", "value"},
        {R"({"value":"-0.01"})", "value"},
        {R"({"value":10,"payment_value":-1.5})", "payment_value"},
        {R"({"installments":4294967298})", "installments"},
        {R"({"installments":"3000000000"})", "installments"},
        {R"({"installments":1e10})", "installments"},
        {R"({"installments":18446744073709551615})", "installments"},
        {R"({"user_id":-2147483649})", "user_id"},
        {R"({"installments":-3})", "installments"},
        {R"({"user_id":-1})", "user_id"},
        {R"({"value":1e300})", "value"},
        {R"({"value":1e15})", "value"},
        {R"({"value":"1e15"})", "value"},
        {R"({"value":"1e2"})", "value"},
        {R"({"value":"1.2.3"})", "value"},
        {R"({"value":"49,80"})", "value"},
        {R"({"value":10,"payment_value":"+5"})", "payment_value"},
    };
    for (const auto &c : ruins) {
        // A new record for each case, so nothing read earlier can affect the result.
        TVUZoSmartTEFCardClass cartao;
        try {
            cartao.setAsJSON(QString::fromLatin1(c.json));
            // Shows what was read in place of the refusal, so a truncated count is visible in the
            // failure text.
            ADD_FAILURE() << "read: " << c.json << " installments " << cartao.installments << " value " << cartao.value;
        } catch (const EVUZoAPIException &e) {
            // Only the start of the message is fixed. Where the record also holds a valid value of
            // 10, the message must name payment_value, the member actually at fault.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Valor inválido no membro \"%1\"").arg(QLatin1String(c.membro))))
                << c.json << " " << e.message().toStdString();
        }
    }
    TVUZoSmartTEFCardClass cartao;
    // The accepted side of the same limits: zero is a valid amount, numbers may come as text, and
    // 2147483647 is the largest 32-bit int.
    cartao.setAsJSON(QStringLiteral(R"({"value":"10.5","payment_value":0,"installments":"12","user_id":2147483647})"));
    EXPECT_DOUBLE_EQ(cartao.value, 10.5);
    EXPECT_EQ(cartao.installments, 12);
    EXPECT_EQ(cartao.user_id, 2147483647);
    // Amounts money holds, as a number and as text.
    cartao.setAsJSON(QStringLiteral(R"({"value":99999999999.99,"payment_value":"49.80"})"));
    // Eleven digits before the point still keep their cents, while 1e15 in the table above is
    // refused.
    EXPECT_DOUBLE_EQ(cartao.value, 99999999999.99);
    EXPECT_DOUBLE_EQ(cartao.payment_value, 49.8);
}
