/*
 * Turns the Shipay order records into JSON and back. Each record has a DoWriteToJSon and
 * DoReadFromJSon pair built on the same key names, so a key changed in one has to be changed in
 * the other. Containers pass their own JSON object on to nested records and arrays, and derived
 * records run the base class part before their own. The helpers at the top settle how dates,
 * amounts and status words are written, and two templates do so for the modality blocks. Reading
 * goes through the checking setters where a field has one, so a bad buyer document or e-mail in
 * the JSON raises an exception out of the read.
 */
#include "pix/psp/VUZoPSPShipaySchemas.h"

#include "pix/psp/VUZoPSPComum.h"
#include "platform/base/DocumentChecks.h"

using namespace pixjson;

namespace {

// Indexed by the numeric value of TShipayOrderStatus, so the words must stand in the order of the
// enumerators: spsApproved is 3 and finds "approved". The empty first entry belongs to spsNone. A
// status added to the enum needs its word at the same position here.
const char *const kStatus[] = {"",        "pending",  "pendingv",       "approved",        "cancelled",
                               "expired", "refunded", "refund_pending", "partial_refunded"};

// "yyyy-MM-ddTHH:mm:ss.zzzZ" when set.
void addData(TVUZoJSON &j, const char *nome, const QDateTime &v)
{
    // An invalid date leaves the key out altogether; no empty string or null is written for it.
    if (v.isValid())
        j[nome] = v.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")).toStdString();
}

// Dates of the order API: by position when ISO, else the Brazilian form.
QDateTime lerData(const TVUZoJSON &j, const char *nome) { return PixLerDataPorPosicao(getString(j, nome)); }

// writeZero decides what happens to a zero amount: with true the key is still written, with false
// it is left out. Keys that go out in any case, such as "total", pass true; optional ones, such as
// "paid_amount", pass false.
void addNumero(TVUZoJSON &j, const char *nome, Currency v, bool writeZero)
{
    if (!v.isZero() || writeZero)
        j[nome] = PixNumeroJSON(v);
}

// Serves the item quantity, which is a double and not an amount.
double getDouble(const TVUZoJSON &j, const char *nome)
{
    // A missing key reads as 0, the same quantity a new item starts with.
    const TVUZoJSON *m = member(j, nome);
    if (!m)
        return 0;
    // A JSON number is taken directly, so its decimals do not pass through Currency.
    if (m->is_number())
        return m->get<double>();
    // Any other JSON type is left to getAmount, and only this path is bound to what Currency can
    // hold.
    return getAmount(j, nome).toDouble();
}

} // namespace

// The range test runs before the table is touched, so a number cast from outside the enum gives an
// empty string and not a read past the array. spsNone gives an empty string too, from entry 0, so
// a caller cannot tell the two apart by the text.
QString ShipayOrderStatusToString(TShipayOrderStatus s)
{
    return s >= spsNone && s <= spsPartial_Refunded ? QString::fromLatin1(kStatus[s]) : QString();
}

TShipayOrderStatus StringToShipayOrderStatus(const QString &s)
{
    // Example: " Approved " becomes "approved", matches at i = 3 and comes back as spsApproved.
    const QString t = s.trimmed().toLower();
    if (t.isEmpty())
        return spsNone;
    // Starts at spsPending because entry 0 is the empty string, already dealt with above. The
    // upper bound names the last enumerator, so a status added after spsPartial_Refunded is found
    // only once this bound and the one in ShipayOrderStatusToString are moved.
    for (int i = spsPending; i <= spsPartial_Refunded; ++i)
        if (t == QLatin1String(kStatus[i]))
            return TShipayOrderStatus(i);
    return spsNone;
}

// ---- wallet

void TShipayWallet::AssignSchema(const TVUZoPIXSchema &s)
{
    // The pointer form of dynamic_cast gives null for a record of another type; the wallet then
    // keeps its values and no error is raised.
    if (auto p = dynamic_cast<const TShipayWallet *>(&s))
        Assign(*p);
}

// Active counts as content: a wallet with Active set is not empty even when all texts are blank
// and the minimum is zero.
bool TShipayWallet::IsEmpty() const
{
    return !Active && friendly_name.isEmpty() && logo.isEmpty() && minimum_payment.isZero() && pix_dict_key.isEmpty()
        && pix_psp.isEmpty() && wallet.isEmpty() && wallet_setting_id.isEmpty() && wallet_setting_name.isEmpty();
}

void TShipayWallet::DoWriteToJSon(TVUZoJSON &j) const
{
    // This key has a capital A, unlike its neighbours. JSON keys are case-sensitive, so the
    // spelling must stay equal to the one in DoReadFromJSon.
    addBool(j, "Active", Active);
    addString(j, "friendly_name", friendly_name, true);
    addString(j, "logo", logo, true);
    addNumero(j, "minimum_payment", minimum_payment, true);
    addString(j, "pix_dict_key", pix_dict_key, true);
    addString(j, "pix_psp", pix_psp, true);
    addString(j, "wallet", wallet, true);
    addString(j, "wallet_setting_id", wallet_setting_id, true);
    addString(j, "wallet_setting_name", wallet_setting_name, true);
}

void TShipayWallet::DoReadFromJSon(const TVUZoJSON &j)
{
    Active = getBool(j, "Active");
    friendly_name = getString(j, "friendly_name");
    logo = getString(j, "logo");
    minimum_payment = getAmount(j, "minimum_payment");
    pix_dict_key = getString(j, "pix_dict_key");
    pix_psp = getString(j, "pix_psp");
    wallet = getString(j, "wallet");
    wallet_setting_id = getString(j, "wallet_setting_id");
    wallet_setting_name = getString(j, "wallet_setting_name");
}

// ---- item

void TShipayItem::AssignSchema(const TVUZoPIXSchema &s)
{
    // A source of another type is ignored here as well, and the item stays as it was.
    if (auto p = dynamic_cast<const TShipayItem *>(&s))
        Assign(*p);
}

bool TShipayItem::IsEmpty() const
{
    return ean.isEmpty() && item_title.isEmpty() && quantity == 0 && sku.isEmpty() && unit_price.isZero() && name.isEmpty();
}

void TShipayItem::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "ean", ean, true);
    addString(j, "item_title", item_title, true);
    // Assigned directly because quantity is a double and addNumero takes a Currency. The key is
    // therefore written even when the quantity is 0.
    j["quantity"] = quantity;
    addString(j, "sku", sku, true);
    addNumero(j, "unit_price", unit_price, true);
    addString(j, "name", name, false);
}

void TShipayItem::DoReadFromJSon(const TVUZoJSON &j)
{
    ean = getString(j, "ean");
    item_title = getString(j, "item_title");
    // Uses the local getDouble and not getAmount, so a numeric quantity such as 0.125 arrives as
    // the double it was parsed to.
    quantity = getDouble(j, "quantity");
    sku = getString(j, "sku");
    unit_price = getAmount(j, "unit_price");
    name = getString(j, "name");
}

// ---- buyer

void TShipayBuyer::Clear()
{
    fcpf_cnpj.clear();
    femail.clear();
    name.clear();
    phone.clear();
}

bool TShipayBuyer::IsEmpty() const
{
    return fcpf_cnpj.isEmpty() && femail.isEmpty() && name.isEmpty() && phone.isEmpty();
}

void TShipayBuyer::setcpf_cnpj(const QString &v)
{
    // Punctuation is dropped before the comparison, so setting the same number with or without
    // dots and dashes counts as no change and skips the check.
    const QString d = SomenteDigitos(v);
    if (d == fcpf_cnpj)
        return;
    // An empty value, or one without a single digit, passes unchecked and clears the field.
    if (!d.isEmpty()) {
        // The length picks the check: 14 digits go to CnpjValido, 11 to CpfValido. 12 or 13 digits
        // are also tested as a CNPJ, and fewer than 11 as a CPF. The message quotes the text as
        // given, not the stripped digits.
        if (d.size() > 11 && !CnpjValido(d))
            throw EVUZoPixException(QStringLiteral("CNPJ inválido: %1").arg(v));
        if (d.size() <= 11 && !CpfValido(d))
            throw EVUZoPixException(QStringLiteral("CPF inválido: %1").arg(v));
    }
    // Reached only after the checks, which is what keeps the old value in place when one of them
    // throws.
    fcpf_cnpj = d;
}

void TShipayBuyer::setemail(const QString &v)
{
    const QString t = v.trimmed();
    if (t == femail)
        return;
    // Blank text is accepted and clears the address; only a non-empty one is checked.
    if (!t.isEmpty() && !EmailsValidos(t))
        throw EVUZoPixException(QStringLiteral("E-mail inválido: %1").arg(v));
    femail = t;
}

void TShipayBuyer::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "cpf_cnpj", fcpf_cnpj, false);
    addString(j, "email", femail, false);
    // The name is written even when empty, while the other three buyer keys are left out if they
    // have no value.
    addString(j, "name", name, true);
    addString(j, "phone", phone, false);
}

void TShipayBuyer::DoReadFromJSon(const TVUZoJSON &j)
{
    // The setters check what the JSON brings, so an invalid number or address ends the read with
    // EVUZoPixException. The order matters then: a bad e-mail leaves the new cpf_cnpj set, but
    // name and phone not yet read.
    setcpf_cnpj(getString(j, "cpf_cnpj"));
    setemail(getString(j, "email"));
    name = getString(j, "name");
    phone = getString(j, "phone");
}

// ---- error

void TShipayOrderError::DoWriteToJSon(TVUZoJSON &j) const
{
    addInt(j, "code", code, true);
    addString(j, "message", message, true);
}

void TShipayOrderError::DoReadFromJSon(const TVUZoJSON &j)
{
    code = getInt32(j, "code");
    message = getString(j, "message");
}

// ---- order

void TShipayOrder::Clear()
{
    // The nested records are cleared in place, so references a caller got from buyer() and items()
    // stay valid.
    fbuyer.Clear();
    fitems.Clear();
    callback_url.clear();
    expiration = 0;
    order_ref.clear();
    pix_dict_key.clear();
    total = Currency();
    fwallet.clear();
}

bool TShipayOrder::IsEmpty() const
{
    return fbuyer.IsEmpty() && fitems.IsEmpty() && callback_url.isEmpty() && expiration == 0 && order_ref.isEmpty()
        && pix_dict_key.isEmpty() && total.isZero() && fwallet.isEmpty();
}

void TShipayOrder::DoWriteToJSon(TVUZoJSON &j) const
{
    // Buyer and items receive the order's own j. The keys they are stored under come from the
    // names given in their constructors, "buyer" and "items", which is why no key appears here.
    fbuyer.WriteToJSon(j);
    fitems.WriteToJSon(j);
    addString(j, "callback_url", callback_url, false);
    // An expiration of 0 means none was set and is not written.
    addInt(j, "expiration", expiration, false);
    addString(j, "order_ref", order_ref, true);
    addString(j, "pix_dict_key", pix_dict_key, false);
    addNumero(j, "total", total, true);
    addString(j, "wallet", fwallet, true);
}

void TShipayOrder::DoReadFromJSon(const TVUZoJSON &j)
{
    fbuyer.ReadFromJSon(j);
    fitems.ReadFromJSon(j);
    callback_url = getString(j, "callback_url");
    expiration = getInt32(j, "expiration");
    order_ref = getString(j, "order_ref");
    pix_dict_key = getString(j, "pix_dict_key");
    total = getAmount(j, "total");
    // Goes through the setter so that a wallet name read from JSON has the same trimmed,
    // lower-case form as one set by the program.
    setwallet(getString(j, "wallet"));
}

// ---- answers

void TShipayOrderBase::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "order_id", order_id, true);
    // spsNone goes out as an empty "status".
    addString(j, "status", ShipayOrderStatusToString(status), true);
}

void TShipayOrderBase::DoReadFromJSon(const TVUZoJSON &j)
{
    order_id = getString(j, "order_id");
    // A status word missing from the table becomes spsNone and its text is not kept, so writing
    // the record again does not give that word back.
    status = StringToShipayOrderStatus(getString(j, "status"));
}

void TShipayOrderCreated::Clear()
{
    // The base clears order_id and status; without this call they would survive from the previous
    // answer.
    TShipayOrderBase::Clear();
    deep_link.clear();
    expiration_date = QDateTime();
    pix_dict_key.clear();
    pix_psp.clear();
    qr_code.clear();
    qr_code_text.clear();
    wallet.clear();
}

bool TShipayOrderCreated::IsEmpty() const
{
    return TShipayOrderBase::IsEmpty() && deep_link.isEmpty() && !expiration_date.isValid() && pix_dict_key.isEmpty()
        && pix_psp.isEmpty() && qr_code.isEmpty() && qr_code_text.isEmpty() && wallet.isEmpty();
}

void TShipayOrderCreated::DoWriteToJSon(TVUZoJSON &j) const
{
    TShipayOrderBase::DoWriteToJSon(j);
    addString(j, "deep_link", deep_link, false);
    // Passes true, so "expiration_date" is written even when no date is set, unlike the dates of
    // TShipayOrderInfo, which addData leaves out.
    addString(j, "expiration_date", PixDataHoraComFuso(expiration_date), true);
    addString(j, "pix_dict_key", pix_dict_key, false);
    addString(j, "pix_psp", pix_psp, false);
    addString(j, "qr_code", qr_code, true);
    addString(j, "qr_code_text", qr_code_text, true);
    addString(j, "wallet", wallet, true);
}

void TShipayOrderCreated::DoReadFromJSon(const TVUZoJSON &j)
{
    TShipayOrderBase::DoReadFromJSon(j);
    deep_link = getString(j, "deep_link");
    // Date and time apart by a blank, as the station reads them.
    expiration_date = PixLerDataPorPosicao(getString(j, "expiration_date").replace(QLatin1Char('T'), QLatin1Char(' ')));
    pix_dict_key = getString(j, "pix_dict_key");
    pix_psp = getString(j, "pix_psp");
    qr_code = getString(j, "qr_code");
    qr_code_text = getString(j, "qr_code_text");
    wallet = getString(j, "wallet");
}

void TShipayOrderInfo::Clear()
{
    TShipayOrderBase::Clear();
    // One default Currency and, below, one invalid QDateTime are chained through the whole group;
    // a new amount or date has to join its chain and also IsEmpty.
    balance = paid_amount = total_order = Currency();
    created_at = expiration_date = payment_date = updated_at = QDateTime();
    external_id.clear();
    fitems.Clear();
    pix_psp.clear();
    wallet.clear();
    wallet_payment_id.clear();
    message.clear();
}

bool TShipayOrderInfo::IsEmpty() const
{
    return TShipayOrderBase::IsEmpty() && balance.isZero() && !created_at.isValid() && !expiration_date.isValid()
        && external_id.isEmpty() && fitems.IsEmpty() && paid_amount.isZero() && !payment_date.isValid()
        && pix_psp.isEmpty() && total_order.isZero() && !updated_at.isValid() && wallet.isEmpty()
        && wallet_payment_id.isEmpty() && message.isEmpty();
}

void TShipayOrderInfo::DoWriteToJSon(TVUZoJSON &j) const
{
    TShipayOrderBase::DoWriteToJSon(j);
    // Held in currency units but written in cents: 12.34 goes out as 1234. The other amounts of
    // this record are not scaled. A zero balance writes no key.
    addNumero(j, "balance", balance * 100, false);
    addString(j, "external_id", external_id, false);
    fitems.WriteToJSon(j);
    addNumero(j, "paid_amount", paid_amount, false);
    addString(j, "pix_psp", pix_psp, false);
    addNumero(j, "total_order", total_order, false);
    addString(j, "wallet", wallet, true);
    addString(j, "wallet_payment_id", wallet_payment_id, false);
    addString(j, "message", message, false);
    addData(j, "created_at", created_at);
    addData(j, "expiration_date", expiration_date);
    addData(j, "payment_date", payment_date);
    addData(j, "updated_at", updated_at);
}

void TShipayOrderInfo::DoReadFromJSon(const TVUZoJSON &j)
{
    TShipayOrderBase::DoReadFromJSon(j);
    // The reverse of the write: 1234 becomes 12.34. The divisor is a Currency too, so the division
    // stays in that type and no double comes in.
    balance = getAmount(j, "balance") / Currency::fromInt(100);
    created_at = lerData(j, "created_at");
    expiration_date = lerData(j, "expiration_date");
    external_id = getString(j, "external_id");
    fitems.ReadFromJSon(j);
    paid_amount = getAmount(j, "paid_amount");
    payment_date = lerData(j, "payment_date");
    pix_psp = getString(j, "pix_psp");
    total_order = getAmount(j, "total_order");
    updated_at = lerData(j, "updated_at");
    wallet = getString(j, "wallet");
    wallet_payment_id = getString(j, "wallet_payment_id");
    message = getString(j, "message");
}

void TShipayOrderData::AssignSchema(const TVUZoPIXSchema &s)
{
    // Entries of the order list are copied only from their own type; anything else leaves the
    // target unchanged.
    if (auto p = dynamic_cast<const TShipayOrderData *>(&s))
        Assign(*p);
}

bool TShipayOrderData::IsEmpty() const
{
    return TShipayOrderBase::IsEmpty() && customer_id.isEmpty() && customer_name.isEmpty() && !order_created_at.isValid()
        && !order_expiration_date.isValid() && !order_payment_date.isValid() && !order_updated_at.isValid()
        && store_id.isEmpty() && store_name.isEmpty() && store_pos_id.isEmpty() && store_pos_name.isEmpty()
        && total_order.isZero() && wallet_payment_id.isEmpty();
}

void TShipayOrderData::DoWriteToJSon(TVUZoJSON &j) const
{
    TShipayOrderBase::DoWriteToJSon(j);
    addString(j, "customer_id", customer_id, true);
    addString(j, "customer_name", customer_name, true);
    // These four dates use PixDataHoraComFuso for writing and getDateTime for reading, where
    // TShipayOrderInfo uses addData and lerData.
    addString(j, "order_created_at", PixDataHoraComFuso(order_created_at), false);
    addString(j, "order_expiration_date", PixDataHoraComFuso(order_expiration_date), false);
    addString(j, "order_payment_date", PixDataHoraComFuso(order_payment_date), false);
    addString(j, "order_updated_at", PixDataHoraComFuso(order_updated_at), false);
    addString(j, "store_id", store_id, true);
    addString(j, "store_name", store_name, true);
    addString(j, "store_pos_id", store_pos_id, true);
    addString(j, "store_pos_name", store_pos_name, true);
    addNumero(j, "total_order", total_order, true);
    addString(j, "wallet_payment_id", wallet_payment_id, true);
}

void TShipayOrderData::DoReadFromJSon(const TVUZoJSON &j)
{
    TShipayOrderBase::DoReadFromJSon(j);
    customer_id = getString(j, "customer_id");
    customer_name = getString(j, "customer_name");
    order_created_at = getDateTime(j, "order_created_at");
    order_expiration_date = getDateTime(j, "order_expiration_date");
    order_payment_date = getDateTime(j, "order_payment_date");
    order_updated_at = getDateTime(j, "order_updated_at");
    store_id = getString(j, "store_id");
    store_name = getString(j, "store_name");
    store_pos_id = getString(j, "store_pos_id");
    store_pos_name = getString(j, "store_pos_name");
    total_order = getAmount(j, "total_order");
    wallet_payment_id = getString(j, "wallet_payment_id");
}

void TShipayOrdersList::Clear()
{
    // Resets the counters and the entries together, since IsEmpty looks at both.
    count = offset = total = 0;
    fdata.Clear();
}

void TShipayOrdersList::DoWriteToJSon(TVUZoJSON &j) const
{
    // The three counters are plain values from the JSON. None is computed from the number of
    // entries in fdata, so code that adds entries must set them itself.
    addInt(j, "count", count, true);
    addInt(j, "offset", offset, true);
    addInt(j, "total", total, true);
    fdata.WriteToJSon(j);
}

void TShipayOrdersList::DoReadFromJSon(const TVUZoJSON &j)
{
    count = getInt32(j, "count");
    offset = getInt32(j, "offset");
    total = getInt32(j, "total");
    fdata.ReadFromJSon(j);
}

// ---- due-date order

void TShipayCalendar::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "due_date", PixData(dataDeVencimento()), true);
    addInt(j, "days_valid_after_due", validadeAposVencimento(), true);
}

void TShipayCalendar::DoReadFromJSon(const TVUZoJSON &j)
{
    // Only the calendar date is kept; a time of day in the text is dropped.
    setdataDeVencimento(lerData(j, "due_date").date());
    setvalidadeAposVencimento(getInt32(j, "days_valid_after_due"));
}

namespace {

// Shared by the classes with one modality and one value. A template fits because their modality
// enums differ; the int cast is all that is needed of them.
template <class T>
void escreverModalidade(TVUZoJSON &j, const T &r)
{
    // Modality 0 is none: neither key is written, and a value left in the record does not show in
    // the JSON.
    if (int(r.modalidade()) == 0)
        return;
    addInt(j, "modality", int(r.modalidade()), true);
    // Set directly, so once a modality is chosen the value is written even if it is 0.
    j["value"] = PixNumeroJSON(r.valorPerc());
}

// TModalidade appears in no parameter, so the compiler cannot deduce it. As it stands second in
// the list, callers have to name both types.
template <class T, class TModalidade>
void lerModalidade(const TVUZoJSON &j, T &r)
{
    r.setmodalidade(TModalidade(getInt32(j, "modality")));
    r.setvalorPerc(getAmount(j, "value"));
}

} // namespace

void TShipayAmountDetailsValue::DoWriteToJSon(TVUZoJSON &j) const { escreverModalidade(j, *this); }
void TShipayAmountDetailsValue::DoReadFromJSon(const TVUZoJSON &j)
{
    lerModalidade<TShipayAmountDetailsValue, TVUZoPIXValoresModalidade>(j, *this);
}
void TShipayAmountDetailsInterest::DoWriteToJSon(TVUZoJSON &j) const { escreverModalidade(j, *this); }
void TShipayAmountDetailsInterest::DoReadFromJSon(const TVUZoJSON &j)
{
    lerModalidade<TShipayAmountDetailsInterest, TVUZoPIXJurosModalidade>(j, *this);
}

void TShipayAmountDiscountDate::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "date", PixData(data()), true);
    // Unlike the value of a modality block, a zero here leaves the key out.
    addNumero(j, "value", valorPerc(), false);
}

void TShipayAmountDiscountDate::DoReadFromJSon(const TVUZoJSON &j)
{
    // The setter takes a date, so any time part of the text is cut off.
    setdata(PixLerDataHora(getString(j, "date")).date());
    setvalorPerc(getAmount(j, "value"));
}

// Writes one of two shapes, chosen by the modality. Above pdmPercentual a single "value" is
// enough: modality 3 with 5 gives "modality" 3 and "value" 5. For 1 or 2 the discounts depend on a
// date: modality 1 with two entries gives "modality" 1 and a "fixed_date" array of two.
void TShipayAmountDetailsDiscount::DoWriteToJSon(TVUZoJSON &j) const
{
    if (modalidade() == pdmNenhum)
        return;
    addInt(j, "modality", int(modalidade()), true);
    if (int(modalidade()) > pdmPercentual) {
        j["value"] = PixNumeroJSON(valorPerc());
        return;
    }
    // The inherited entries are copied into a temporary list because its element type writes the
    // keys "date" and "value" and the list carries the name "fixed_date".
    TShipayAmountDiscountList lista;
    // descontosDataFixa() is called on a non-const object, hence the cast in this const method.
    // The entries are only read; nothing may be changed through this reference.
    auto &datas = const_cast<TShipayAmountDetailsDiscount *>(this)->descontosDataFixa();
    for (int i = 0; i < datas.Count(); ++i) {
        TShipayAmountDiscountDate &d = lista.New();
        d.setdata(datas[i].data());
        d.setvalorPerc(datas[i].valorPerc());
    }
    lista.WriteToJSon(j);
}

void TShipayAmountDetailsDiscount::DoReadFromJSon(const TVUZoJSON &j)
{
    setmodalidade(TVUZoPIXDescontoModalidade(getInt32(j, "modality")));
    // The modality must be set before this test, as it tells which of the two shapes to read. The
    // boundary has to match the one in DoWriteToJSon.
    if (int(modalidade()) > pdmPercentual) {
        setvalorPerc(getAmount(j, "value"));
        return;
    }
    // Reads with the Shipay entry type, then moves each date and value into the inherited list,
    // where the rest of the class expects them. Modality 0 also comes this way.
    TShipayAmountDiscountList lista;
    lista.ReadFromJSon(j);
    for (int i = 0; i < lista.Count(); ++i) {
        TVUZoPIXDescontoDataFixa &d = descontosDataFixa().New();
        d.setdata(lista[i].data());
        d.setvalorPerc(lista[i].valorPerc());
    }
}

void TShipayAmountDetails::Clear()
{
    fdiscount.Clear();
    ffine.Clear();
    finterest.Clear();
    frebate.Clear();
}

bool TShipayAmountDetails::IsEmpty() const
{
    return fdiscount.IsEmpty() && ffine.IsEmpty() && finterest.IsEmpty() && frebate.IsEmpty();
}

void TShipayAmountDetails::DoWriteToJSon(TVUZoJSON &j) const
{
    // Each part writes itself under its own name into the shared j; fine and rebate are the same
    // class and differ by that name alone.
    fdiscount.WriteToJSon(j);
    ffine.WriteToJSon(j);
    finterest.WriteToJSon(j);
    frebate.WriteToJSon(j);
}

void TShipayAmountDetails::DoReadFromJSon(const TVUZoJSON &j)
{
    fdiscount.ReadFromJSon(j);
    ffine.ReadFromJSon(j);
    finterest.ReadFromJSon(j);
    frebate.ReadFromJSon(j);
}

void TShipayOrderDueDate::Clear()
{
    // Extends the plain order: its fields are reset first, then the two blocks this class adds.
    TShipayOrder::Clear();
    famount_details.Clear();
    fcalendar.Clear();
}

bool TShipayOrderDueDate::IsEmpty() const
{
    return TShipayOrder::IsEmpty() && famount_details.IsEmpty() && fcalendar.IsEmpty();
}

void TShipayOrderDueDate::DoWriteToJSon(TVUZoJSON &j) const
{
    // The due-date blocks sit beside the plain order keys in the same object, not in a nested
    // order.
    TShipayOrder::DoWriteToJSon(j);
    famount_details.WriteToJSon(j);
    fcalendar.WriteToJSon(j);
}

void TShipayOrderDueDate::DoReadFromJSon(const TVUZoJSON &j)
{
    TShipayOrder::DoReadFromJSon(j);
    famount_details.ReadFromJSon(j);
    fcalendar.ReadFromJSon(j);
}
