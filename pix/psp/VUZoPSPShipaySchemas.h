/*
 * Declares the data records and their JSON hooks, on top of the schema base classes of the PIX
 * module. A caller fills or reads public fields and reaches nested records through accessors that
 * return references; the inherited WriteToJSon and ReadFromJSon lead to the protected hooks.
 * Fields that need normalising or checking are private and have a setter. The object or array name
 * given to a constructor serves as the JSON key, so nested members depend on their default names
 * or on one passed explicitly. Each new field has to be added to Clear, IsEmpty and both hooks,
 * except where Clear rebuilds the whole record.
 */
#pragma once
// Records of the Shipay order API: the order to create (buyer, items,
// wallet), the answers (order created, order information, order list,
// error), the account's wallets and the due-date order with its amount
// details. Amounts travel as JSON numbers.

#include "pix/VUZoPIXSchemasCobV.h"

// The values index the table of status words in the source file, so enumerators must keep their
// order and stay without gaps. spsNone covers both no status and an unknown word.
enum TShipayOrderStatus {
    spsNone, spsPending, spsPendingV, spsApproved, spsCancelled, spsExpired, spsRefunded, spsRefundPending,
    spsPartial_Refunded
};
// Gives the API's lower-case word; spsNone and values outside the enum give an empty string.
QString ShipayOrderStatusToString(TShipayOrderStatus s);
// Trimmed and compared in lower case; any other text is spsNone.
TShipayOrderStatus StringToShipayOrderStatus(const QString &s);

// One wallet of the account. It is the element type of TShipayWalletArray, where AssignSchema
// allows a copy through a base class reference.
class TShipayWallet : public TVUZoPIXSchema {
public:
    explicit TShipayWallet(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TShipayWallet &s) { *this = s; }
    void AssignSchema(const TVUZoPIXSchema &s) override;
    // Assigns a fresh wallet, so new fields with defaults are reset without further work here. The
    // name is passed on because a default one would replace fpObjectName and with it the JSON key.
    void Clear() override { *this = TShipayWallet(fpObjectName); }
    bool IsEmpty() const override;

    bool Active = false;
    QString friendly_name, logo;
    // Written even when zero, unlike the optional amounts of the order information.
    Currency minimum_payment;
    QString pix_dict_key, pix_psp, wallet, wallet_setting_id, wallet_setting_name;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};
// The default name "wallets" is the key of the array.
class TShipayWalletArray : public TVUZoPIXSchemaArrayOf<TShipayWallet> {
public:
    explicit TShipayWalletArray(const QString &ArrayName = QStringLiteral("wallets")) : TVUZoPIXSchemaArrayOf(ArrayName) {}
};

// One line of an order, used both in the order to create and in the order information.
class TShipayItem : public TVUZoPIXSchema {
public:
    explicit TShipayItem(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TShipayItem &s) { *this = s; }
    void AssignSchema(const TVUZoPIXSchema &s) override;
    // Rebuilds the item under its current name, as the wallet does.
    void Clear() override { *this = TShipayItem(fpObjectName); }
    bool IsEmpty() const override;

    QString ean, item_title;
    // A double and not an integer, so fractions such as 0.5 are possible.
    double quantity = 0;
    QString sku;
    Currency unit_price;
    // Optional: left out of the JSON when empty, while item_title is written in any case.
    QString name;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};
// Both order records that hold items rely on the default "items" as their key.
class TShipayItemArray : public TVUZoPIXSchemaArrayOf<TShipayItem> {
public:
    explicit TShipayItemArray(const QString &ArrayName = QStringLiteral("items")) : TVUZoPIXSchemaArrayOf(ArrayName) {}
};

// The buyer of an order. The document and the e-mail can be changed only through setters that
// check them, also while reading JSON; name and phone are taken as they come.
class TShipayBuyer : public TVUZoPIXSchema {
public:
    explicit TShipayBuyer(const QString &ObjectName = QStringLiteral("buyer")) : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TShipayBuyer &s) { *this = s; }
    void Clear() override;
    bool IsEmpty() const override;

    QString cpf_cnpj() const { return fcpf_cnpj; }
    // Digits only; checked as a CNPJ above 11 digits, else as a CPF. An
    // invalid number raises EVUZoPixException and keeps the old value.
    void setcpf_cnpj(const QString &v);
    QString email() const { return femail; }
    // Trimmed; one or more valid addresses, else EVUZoPixException.
    void setemail(const QString &v);
    QString name, phone;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    // Hold either nothing or a value that passed its check, because the setters assign only after
    // checking.
    QString fcpf_cnpj, femail;
};

// Error answer with a numeric code and a text; code 0 with no message counts as empty.
class TShipayOrderError : public TVUZoPIXSchema {
public:
    explicit TShipayOrderError(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Clear() override { code = 0; message.clear(); }
    bool IsEmpty() const override { return code == 0 && message.isEmpty(); }
    int code = 0;
    QString message;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};

// The order sent for creation, and the base of TShipayOrderDueDate. Its hooks and Clear are called
// by that class, so keys added here appear in due-date orders too.
class TShipayOrder : public TVUZoPIXSchema {
public:
    explicit TShipayOrder(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TShipayOrder &s) { *this = s; }
    void Clear() override;
    bool IsEmpty() const override;

    // Returns the member itself, so changes made through the reference take effect in the order.
    // The reference must not outlive the order.
    TShipayBuyer &buyer() { return fbuyer; }
    TShipayItemArray &items() { return fitems; }
    QString callback_url;
    int expiration = 0; // seconds
    QString order_ref;
    QString pix_dict_key;
    // Set by the caller; it is not computed from the items.
    Currency total;
    QString wallet() const { return fwallet; }
    // Trimmed, in lower case.
    void setwallet(const QString &v) { fwallet = v.trimmed().toLower(); }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    TShipayBuyer fbuyer;
    TShipayItemArray fitems;
    QString fwallet;
};

// Holds the id and status shared by the order answers. The derived classes call its Clear, IsEmpty
// and hooks from their own overrides, and leaving one of those calls out would lose these two
// fields.
class TShipayOrderBase : public TVUZoPIXSchema {
public:
    explicit TShipayOrderBase(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Clear() override { order_id.clear(); status = spsNone; }
    bool IsEmpty() const override { return order_id.isEmpty() && status == spsNone; }
    QString order_id;
    TShipayOrderStatus status = spsNone;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};

// Answer to a created order, with the QR code data needed for paying it.
class TShipayOrderCreated : public TShipayOrderBase {
public:
    explicit TShipayOrderCreated(const QString &ObjectName = QString()) : TShipayOrderBase(ObjectName) {}
    void Assign(const TShipayOrderCreated &s) { *this = s; }
    void Clear() override;
    bool IsEmpty() const override;
    QString deep_link;
    // Invalid until read or set; IsEmpty tests it with isValid().
    QDateTime expiration_date;
    QString pix_dict_key, pix_psp, qr_code, qr_code_text, wallet;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};

// Full state of one order. Amounts and dates still unset are left out of the JSON, while "wallet"
// is written even when empty.
class TShipayOrderInfo : public TShipayOrderBase {
public:
    explicit TShipayOrderInfo(const QString &ObjectName = QString()) : TShipayOrderBase(ObjectName) {}
    void Assign(const TShipayOrderInfo &s) { *this = s; }
    void Clear() override;
    bool IsEmpty() const override;
    // Travels in cents.
    Currency balance;
    // As with the other dates here, an invalid QDateTime stands for a date not given, such as the
    // payment date of an unpaid order.
    QDateTime created_at, expiration_date;
    QString external_id;
    TShipayItemArray &items() { return fitems; }
    Currency paid_amount;
    QDateTime payment_date;
    QString pix_psp;
    Currency total_order;
    QDateTime updated_at;
    // Kept as read, without the lower-casing that TShipayOrder::setwallet applies; compare the two
    // without regard to case.
    QString wallet;
    // The payment's end-to-end id.
    QString wallet_payment_id;
    QString message;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    TShipayItemArray fitems;
};

// One entry of the order list. Its keys differ from those of TShipayOrderInfo: "order_created_at"
// here is "created_at" there, so the two records cannot read each other's JSON in full.
class TShipayOrderData : public TShipayOrderBase {
public:
    explicit TShipayOrderData(const QString &ObjectName = QString()) : TShipayOrderBase(ObjectName) {}
    void Assign(const TShipayOrderData &s) { *this = s; }
    void AssignSchema(const TVUZoPIXSchema &s) override;
    // Rebuilding also resets the base class fields, so no call to TShipayOrderBase::Clear is
    // needed.
    void Clear() override { *this = TShipayOrderData(fpObjectName); }
    bool IsEmpty() const override;
    QString customer_id, customer_name;
    QDateTime order_created_at, order_expiration_date, order_payment_date, order_updated_at;
    QString store_id, store_name, store_pos_id, store_pos_name;
    Currency total_order;
    QString wallet_payment_id;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};
class TShipayOrderDataArray : public TVUZoPIXSchemaArrayOf<TShipayOrderData> {
public:
    explicit TShipayOrderDataArray(const QString &ArrayName = QStringLiteral("data")) : TVUZoPIXSchemaArrayOf(ArrayName) {}
};

// One page of orders with its counters. The entries are nested under "data".
class TShipayOrdersList : public TVUZoPIXSchema {
public:
    explicit TShipayOrdersList(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TShipayOrdersList &s) { *this = s; }
    void Clear() override;
    // A non-zero counter alone makes the list non-empty, even with no entries.
    bool IsEmpty() const override { return count == 0 && offset == 0 && total == 0 && fdata.IsEmpty(); }
    int count = 0, offset = 0, total = 0;
    TShipayOrderDataArray &data() { return fdata; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    TShipayOrderDataArray fdata;
};

// ---- due-date order

class TShipayCalendar : public TVUZoPIXCalendarioCobVBase {
public:
    // Adds only the Shipay keys "due_date" and "days_valid_after_due"; the values themselves live
    // in the inherited class.
    explicit TShipayCalendar(const QString &ObjectName = QStringLiteral("calendar")) : TVUZoPIXCalendarioCobVBase(ObjectName) {}

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};

// "modality" and "value", only when the modality is not none.
class TShipayAmountDetailsValue : public TVUZoPIXModalidadeValor {
public:
    // The default suits the fine; the rebate uses the same class and must pass its own name.
    explicit TShipayAmountDetailsValue(const QString &ObjectName = QStringLiteral("fine"))
        : TVUZoPIXModalidadeValor(ObjectName) {}

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};

// Same JSON shape as the fine, but a class of its own because the interest has another base and
// modality enum.
class TShipayAmountDetailsInterest : public TVUZoPIXJuros {
public:
    explicit TShipayAmountDetailsInterest(const QString &ObjectName = QStringLiteral("interest")) : TVUZoPIXJuros(ObjectName) {}

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};

// One discount until a date: "date" always, "value" when not 0.
class TShipayAmountDiscountDate : public TVUZoPIXDescontoDataFixa {
public:
    explicit TShipayAmountDiscountDate(const QString &ObjectName = QString()) : TVUZoPIXDescontoDataFixa(ObjectName) {}
    // Either a valid date or a non-zero value is enough to make the entry count as filled.
    bool IsEmpty() const override { return !data().isValid() && valorPerc().isZero(); }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};
// Used only as a temporary while a discount is written or read; the lasting entries are in the
// inherited list of TShipayAmountDetailsDiscount.
class TShipayAmountDiscountList : public TVUZoPIXSchemaArrayOf<TShipayAmountDiscountDate> {
public:
    explicit TShipayAmountDiscountList(const QString &ArrayName = QStringLiteral("fixed_date"))
        : TVUZoPIXSchemaArrayOf(ArrayName) {}
};

// "modality"; above 2 its "value", otherwise the dated entries as "fixed_date".
class TShipayAmountDetailsDiscount : public TVUZoPIXDesconto {
public:
    explicit TShipayAmountDetailsDiscount(const QString &ObjectName = QStringLiteral("discount")) : TVUZoPIXDesconto(ObjectName) {}

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};

// Groups the four adjustments of a due-date order under "amount_details". Each part decides for
// itself whether it has anything to write.
class TShipayAmountDetails : public TVUZoPIXSchema {
public:
    explicit TShipayAmountDetails(const QString &ObjectName = QStringLiteral("amount_details")) : TVUZoPIXSchema(ObjectName) {}
    void Clear() override;
    bool IsEmpty() const override;
    TShipayAmountDetailsDiscount &discount() { return fdiscount; }
    TShipayAmountDetailsValue &fine() { return ffine; }
    TShipayAmountDetailsInterest &interest() { return finterest; }
    TShipayAmountDetailsValue &rebate() { return frebate; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    TShipayAmountDetailsDiscount fdiscount;
    TShipayAmountDetailsValue ffine{QStringLiteral("fine")};
    TShipayAmountDetailsInterest finterest;
    // The explicit name is required: with the class default this member would use the key "fine"
    // and collide with ffine.
    TShipayAmountDetailsValue frebate{QStringLiteral("rebate")};
};

// A plain order plus calendar and amount details. Each override calls its TShipayOrder counterpart
// first, so buyer, items and total behave as in the base.
class TShipayOrderDueDate : public TShipayOrder {
public:
    explicit TShipayOrderDueDate(const QString &ObjectName = QString()) : TShipayOrder(ObjectName) {}
    void Assign(const TShipayOrderDueDate &s) { *this = s; }
    void Clear() override;
    bool IsEmpty() const override;
    TShipayAmountDetails &amount_details() { return famount_details; }
    TShipayCalendar &calendar() { return fcalendar; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    TShipayAmountDetails famount_details;
    TShipayCalendar fcalendar;
};
