/*
 * Declares data holders that turn themselves into JSON and back through the hooks of
 * TVUZoAPISchema. VUZO_SMARTTEF_RECORD gives a record its constructor, Assign and Clear, but only
 * declares IsEmpty, DoWriteToJSon and DoReadFromJSon, so each record using it needs those bodies
 * written by hand. VUZO_SMARTTEF_ALIAS derives a distinct type that inherits them. Nested objects
 * sit in private TVUZoAninhado members behind accessors, and the closing lines name the arrays of
 * records.
 */
#pragma once
// The SmartTEF service's records: payment and print orders, their answers
// and details, terminals, users, the store and its settings, the pooling
// list and the error answer, with the enumerations that travel as texts.
//
// Member rules: texts are left out when empty and integers and numbers when
// 0 unless the member is always written; Booleans are always written unless
// said otherwise; date-times are written only when set.

#include "tef/smarttef/VUZoAPISchema.h"

#include <QDateTime>
#include <QString>

// ---- Enumerations ------------------------------------------------------------

enum class TVUZoSmartTEFStatus {
    // One enumeration serves both payment_status and print_status of the card record, so code that
    // switches on either must allow for values meant for the other.
    stsNone, stsPDT, stsSOL_EST, stsCAN_ERP, stsPROC_PAG, stsPROC_EST, stsCNC, stsREJ_PAG, stsREJ_EST, stsEST,
    stsIMP, stsREJ, stsPROC
};
// As in the other enumerations here, the none value comes first, so a value-initialized
// TVUZoSmartTEFPaymentType{} is stpNone, the same start the records give their members.
enum class TVUZoSmartTEFPaymentType { stpNone, stpCredit, stpDebit, stpPix, stpVoucher, stpOthers };
enum class TVUZoSmartTEFFeeType { sftNone, sftStore, sftClient };
// Shared by payment orders, print orders and the card record, so a new value concerns all of them.
enum class TVUZoSmartTEFOrderType { sotNone, sotCrdUnico, sotNrm };
enum class TVUZoSmartTEFUserType { stoNone, stoADM, stoOPER, stoGER };

// To text, and back: the text is trimmed and upper-cased; any other text
// gives the none value.
QString SmartTEFStatusToString(TVUZoSmartTEFStatus v);
// Since unknown text and empty text both end as stsNone, a caller cannot tell a status this
// program does not know from one that was not sent. A new status needs its text in both
// directions.
TVUZoSmartTEFStatus StringToSmartTEFStatus(const QString &s);
QString SmartTEFPaymentTypeToString(TVUZoSmartTEFPaymentType v);
TVUZoSmartTEFPaymentType StringToSmartTEFPaymentType(const QString &s);
QString SmartTEFFeeTypeToString(TVUZoSmartTEFFeeType v);
TVUZoSmartTEFFeeType StringToSmartTEFFeeType(const QString &s);
QString SmartTEFOrderTypeToString(TVUZoSmartTEFOrderType v);
TVUZoSmartTEFOrderType StringToSmartTEFOrderType(const QString &s);
QString SmartTEFUserTypeToString(TVUZoSmartTEFUserType v);
TVUZoSmartTEFUserType StringToSmartTEFUserType(const QString &s);

// The common record operations of a class T.
#define VUZO_SMARTTEF_RECORD(T)                                                                            \
public:                                                                                                      \
    explicit T(const QString &ObjectName = QString()) : TVUZoAPISchema(ObjectName) {}                        \
    void Assign(const TVUZoAPISchema &Source) override                                                       \
    {                                                                                                        \
        const T *s = dynamic_cast<const T *>(&Source);                                                       \
        if (!s)                                                                                              \
            ClasseDiferente(Source);                                                                         \
        *this = *s;                                                                                          \
    }                                                                                                        \
    void Clear() override { *this = T(ObjectName()); }                                                       \
    bool IsEmpty() const override;                                                                           \
                                                                                                             \
protected:                                                                                                   \
    void DoWriteToJSon(TVUZoJSONObject &j) const override;                                                   \
    void DoReadFromJSon(const TVUZoJSONObject &j) override;                                                  \
                                                                                                             \
public:

// A record that is another one under a new name, with nothing added.
#define VUZO_SMARTTEF_ALIAS(T, Base)                                                                         \
    class T : public Base {                                                                                  \
    public:                                                                                                  \
        explicit T(const QString &ObjectName = QString()) : Base(ObjectName) {}                              \
        void Assign(const TVUZoAPISchema &Source) override                                                   \
        {                                                                                                    \
            const T *s = dynamic_cast<const T *>(&Source);                                                   \
            if (!s)                                                                                          \
                ClasseDiferente(Source);                                                                     \
            *this = *s;                                                                                      \
        }                                                                                                    \
        void Clear() override { *this = T(ObjectName()); }                                                   \
    };

// ---- Payment orders --------------------------------------------------------------

class TVUZoSmartTEFOrderExtras : public TVUZoAPISchema {
    // A field added to a record must also be added by hand to its IsEmpty, DoWriteToJSon and
    // DoReadFromJSon. Assign and Clear need no change, because they assign the whole object: Clear
    // takes its values from a new record of the same name, so the member initializers decide what
    // a cleared field holds. The macro ends in public:, which is why the fields after it can be
    // reached from outside.
    VUZO_SMARTTEF_RECORD(TVUZoSmartTEFOrderExtras)
    QString CPF, CNPJ, Nome;
};

// What the program fills in to ask for a payment. It has no payment_identifier; that first appears
// in the answer, while charge_id is in both.
class TVUZoSmartTEFOrderCreateRequest : public TVUZoAPISchema {
    VUZO_SMARTTEF_RECORD(TVUZoSmartTEFOrderCreateRequest)
    double value = 0;
    TVUZoSmartTEFPaymentType payment_type = TVUZoSmartTEFPaymentType::stpNone;
    // Starts at 0, which stands for not set, so a caller that needs a number of installments must
    // give it.
    int installments = 0;
    QString charge_id;
    TVUZoSmartTEFOrderType order_type = TVUZoSmartTEFOrderType::sotNone;
    QString serial_pos;
    int user_id = 0;
    TVUZoSmartTEFFeeType fee_type = TVUZoSmartTEFFeeType::sftNone;
    bool has_details = false;
    // Not const, so this is the way to fill the nested record; code holding a const request can
    // only read it through extrasPtr().
    TVUZoSmartTEFOrderExtras &extras() { return m_extras.get(); }
    const TVUZoSmartTEFOrderExtras *extrasPtr() const { return m_extras.ptr(); }

private:
    // Part of the object that Clear and Assign replace as a whole, so call extras() again
    // afterwards instead of keeping an earlier reference.
    TVUZoAninhado<TVUZoSmartTEFOrderExtras> m_extras{"extras"};
};

class TVUZoSmartTEFOrderResponseSchema : public TVUZoAPISchema {
    VUZO_SMARTTEF_RECORD(TVUZoSmartTEFOrderResponseSchema)
    QString payment_identifier;
    TVUZoSmartTEFStatus payment_status = TVUZoSmartTEFStatus::stsNone;
    TVUZoSmartTEFOrderType order_type = TVUZoSmartTEFOrderType::sotNone;
    // Also a field of the request and of the card record, which lets an answer be matched with its
    // order.
    QString charge_id;
};

class TVUZoSmartTEFReason : public TVUZoAPISchema {
    VUZO_SMARTTEF_RECORD(TVUZoSmartTEFReason)
    QString msg;
};

class TVUZoSmartTEFCoupon : public TVUZoAPISchema {
    VUZO_SMARTTEF_RECORD(TVUZoSmartTEFCoupon)
    QString client, store;
};

// The full order or print record the service reports.
class TVUZoSmartTEFCardClass : public TVUZoAPISchema {
    // Payments and prints share this class, each with its own identifier and status. Look at the
    // pair that fits the kind of order: on a new record both identifiers are empty and both
    // statuses are stsNone, so the wrong pair looks like an order without a status.
    VUZO_SMARTTEF_RECORD(TVUZoSmartTEFCardClass)
    QString payment_identifier, print_identifier;
    TVUZoSmartTEFStatus print_status = TVUZoSmartTEFStatus::stsNone;
    QString cnpj;
    // Amounts are binary doubles, so sums are not exact: 0.1 + 0.2 does not equal 0.3. Compare
    // them with a tolerance or after rounding.
    double value = 0, payment_value = 0;
    QString autorization_code;
    TVUZoSmartTEFOrderType order_type = TVUZoSmartTEFOrderType::sotNone;
    TVUZoSmartTEFPaymentType payment_type = TVUZoSmartTEFPaymentType::stpNone;
    TVUZoSmartTEFStatus payment_status = TVUZoSmartTEFStatus::stsNone;
    QString card_brand;
    int installments = 0;
    QString nsu_host, nsu_sitef, acquirer, acquirer_cnpj, serial_pos;
    int user_id = 0;
    bool has_details = false;
    QString type, charge_id, refund_autorization_code, refund_serial_pos;
    int refund_user_id = 0;
    QString refund_coupon;
    TVUZoSmartTEFFeeType fee_type = TVUZoSmartTEFFeeType::sftNone;
    QString file, print_id;
    // A QDateTime that was never set is invalid, so test isValid() before formatting or comparing
    // one of these.
    QDateTime create_at, update_at, payment_date;
    // These accessors have no const counterpart, unlike the one in the payment request, so a
    // function that reads the nested records must take the card record by non-const reference.
    TVUZoSmartTEFOrderExtras &extras() { return m_extras.get(); }
    TVUZoSmartTEFReason &reason() { return m_reason.get(); }
    TVUZoSmartTEFCoupon &coupon() { return m_coupon.get(); }

private:
    TVUZoAninhado<TVUZoSmartTEFOrderExtras> m_extras{"extras"};
    TVUZoAninhado<TVUZoSmartTEFReason> m_reason{"reason"};
    TVUZoAninhado<TVUZoSmartTEFCoupon> m_coupon{"coupon"};
};

// Aliases have the same fields but are separate types to Assign, whose dynamic_cast asks for the
// exact alias or a class derived from it. A TVUZoSmartTEFCardClass accepts a
// TVUZoSmartTEFCardDetails as its source, but the reverse, or one alias given to another, ends in
// ClasseDiferente. The JSON bodies of the card class serve all of its aliases, so a change there
// reaches payments, prints and pooling together.
VUZO_SMARTTEF_ALIAS(TVUZoSmartTEFCardDetails, TVUZoSmartTEFCardClass)
VUZO_SMARTTEF_ALIAS(TVUZoSmartTEFPrintResponseSchemas, TVUZoSmartTEFCardClass)
VUZO_SMARTTEF_ALIAS(TVUZoSmartTEFPrintDetails, TVUZoSmartTEFCardClass)
VUZO_SMARTTEF_ALIAS(TVUZoSmartTEFPoolingSchemas, TVUZoSmartTEFCardClass)

// ---- Print orders -------------------------------------------------------------------

class TVUZoSmartTEFPrintFile : public TVUZoAPISchema {
    VUZO_SMARTTEF_RECORD(TVUZoSmartTEFPrintFile)
    QString name;
    QByteArray data; // 8-bit text, carried as a JSON string
};

// Asks for a print; the content goes in the nested record returned by file(), not in a field of
// its own.
class TVUZoSmartTEFPrintCreateRequest : public TVUZoAPISchema {
    VUZO_SMARTTEF_RECORD(TVUZoSmartTEFPrintCreateRequest)
    TVUZoSmartTEFOrderType order_type = TVUZoSmartTEFOrderType::sotNone;
    QString serial_pos;
    int user_id = 0;
    QString print_id;
    TVUZoSmartTEFPrintFile &file() { return m_file.get(); }

private:
    TVUZoAninhado<TVUZoSmartTEFPrintFile> m_file{"file"};
};

// ---- Terminals, store, settings, users ------------------------------------------------

class TVUZoSmartTEFLocation : public TVUZoAPISchema {
    // The coordinates are texts, so the position "0" is still written, where a number 0 would
    // count as empty. The underscore is there because long is a C++ keyword, so the member name
    // and the JSON name differ.
    VUZO_SMARTTEF_RECORD(TVUZoSmartTEFLocation)
    QString lat, long_; // "long" in the JSON
};

class TVUZoSmartTEFTerminalDetails : public TVUZoAPISchema {
    VUZO_SMARTTEF_RECORD(TVUZoSmartTEFTerminalDetails)
    int terminal_id = 0;
    QString cnpj, controle_versao;
    bool active = false;
    QString serial_pos;
    // 0 is both the starting value and a possible level, so an empty battery looks the same as a
    // level that was not reported.
    int conn_type = 0, batt_level = 0;
    bool charging = false;
    int store_id = 0;
    QString nickname;
    QDateTime create_at, update_at;
    TVUZoSmartTEFLocation &location() { return m_location.get(); }

private:
    TVUZoAninhado<TVUZoSmartTEFLocation> m_location{"location"};
};

class TVUZoSmartTEFWebhook : public TVUZoAPISchema {
    VUZO_SMARTTEF_RECORD(TVUZoSmartTEFWebhook)
    QString url, authorization_token;
};

class TVUZoSmartTEFStore : public TVUZoAPISchema {
    VUZO_SMARTTEF_RECORD(TVUZoSmartTEFStore)
    int store_id = 0;
    QString cnpj, cnpj_integrador;
    bool active = false;
    QString token, name, trademark, contact_tel;
    int city_id = 0, state_id = 0;
    QString zip_code, disctrict, address;
    int integrator_id = 0;
    QDateTime create_at, update_at;
    TVUZoSmartTEFWebhook &webhook() { return m_webhook.get(); }

private:
    TVUZoAninhado<TVUZoSmartTEFWebhook> m_webhook{"webhook"};
};

class TVUZoSmartTEFStoreSettings : public TVUZoAPISchema {
    // The value is a text whatever the setting holds, so the code that uses it must convert
    // numbers and switches itself.
    VUZO_SMARTTEF_RECORD(TVUZoSmartTEFStoreSettings)
    int config_id = 0;
    QString name, value;
    bool active = false;
    QString description;
    int store_id = 0, integrator_id = 0;
};

class TVUZoSmartTEFUserClass : public TVUZoAPISchema {
    // The same fields serve the request, the creation answer and the listed user through the
    // aliases below, so a change to how they are written or read affects all three.
    VUZO_SMARTTEF_RECORD(TVUZoSmartTEFUserClass)
    int user_id = 0;
    QString email;
    TVUZoSmartTEFUserType user_type = TVUZoSmartTEFUserType::stoNone;
    QString name, pos_password;
    // Because of this, whoever receives the record cannot tell false from a value that was never
    // set.
    bool active = false; // written only when true
    QDateTime create_at, update_at;
};

VUZO_SMARTTEF_ALIAS(TVUZoSmartTEFUserRequest, TVUZoSmartTEFUserClass)
VUZO_SMARTTEF_ALIAS(TVUZoSmartTEFUserCreateResponseSchemas, TVUZoSmartTEFUserClass)
VUZO_SMARTTEF_ALIAS(TVUZoSmartTEFUser, TVUZoSmartTEFUserClass)

// ---- Errors -----------------------------------------------------------------------------

class TVUZoSmartTEFErrorData : public TVUZoAPISchema {
    // With the messages A and B the text is A, CR LF, B, CR LF. The last line break is there even
    // for a single message in a list, so trim the text before showing it on one line.
    VUZO_SMARTTEF_RECORD(TVUZoSmartTEFErrorData)
    // A list of messages arrives as one text, each followed by CR LF.
    QString message, path;
    QDateTime timestamp;
};

class TVUZoSmartTEFError : public TVUZoAPISchema {
    VUZO_SMARTTEF_RECORD(TVUZoSmartTEFError)
    int status = 0;
    TVUZoSmartTEFErrorData &data() { return m_data.get(); }
    // Lets code that holds the error as const reach its details, which data() does not allow.
    const TVUZoSmartTEFErrorData *dataPtr() const { return m_data.ptr(); }

private:
    TVUZoAninhado<TVUZoSmartTEFErrorData> m_data{"data"};
};

// ---- Lists ---------------------------------------------------------------------------------

using TVUZoSmartTEFCardDetailsList = TVUZoAPISchemaArray<TVUZoSmartTEFCardDetails>;
using TVUZoSmartTEFTerminalList = TVUZoAPISchemaArray<TVUZoSmartTEFTerminalDetails>;
using TVUZoSmartTEFUserList = TVUZoAPISchemaArray<TVUZoSmartTEFUser>;
using TVUZoSmartTEFStoreSettingsList = TVUZoAPISchemaArray<TVUZoSmartTEFStoreSettings>;
using TVUZoSmartTEFPoolingList = TVUZoAPISchemaArray<TVUZoSmartTEFPoolingSchemas>;
