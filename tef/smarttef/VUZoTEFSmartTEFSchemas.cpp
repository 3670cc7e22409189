/*
 * Translates SmartTEF records between C++ fields and the service's JSON members. Constant tables
 * pair enumeration values with the service's codes, and both the public conversion functions and
 * the local helpers Enum and LerEnum search them. Each record supplies the same three parts: an
 * emptiness test, a writer and a reader, with nested records handling their own members. The three
 * must stay in step: a new field needs a place in each, under the same key in writer and reader.
 * No state is shared between records beyond the constant tables.
 */
#include "tef/smarttef/VUZoTEFSmartTEFSchemas.h"

#include <initializer_list>
#include <utility>

using namespace smartjson;

namespace {

// An alias, so the compiler can still deduce E from a table argument. The array behind an
// initializer_list lives only as long as the list object it initialised, so keep each table a
// namespace constant set directly from braces; one returned from a function would refer to a dead
// array.
template <class E>
using Tabela = std::initializer_list<std::pair<E, const char *>>;

// Serves both payment_status and print_status. stsNone has no entry, so it converts to an empty
// text. Codes must be in upper case, because Valor raises the incoming text to upper case before
// comparing.
const Tabela<TVUZoSmartTEFStatus> kStatus = {
    {TVUZoSmartTEFStatus::stsPDT, "PDT"},         {TVUZoSmartTEFStatus::stsSOL_EST, "SOL_EST"},
    {TVUZoSmartTEFStatus::stsCAN_ERP, "CAN_ERP"}, {TVUZoSmartTEFStatus::stsPROC_PAG, "PROC_PAG"},
    {TVUZoSmartTEFStatus::stsPROC_EST, "PROC_EST"}, {TVUZoSmartTEFStatus::stsCNC, "CNC"},
    {TVUZoSmartTEFStatus::stsREJ_PAG, "REJ_PAG"}, {TVUZoSmartTEFStatus::stsREJ_EST, "REJ_EST"},
    {TVUZoSmartTEFStatus::stsEST, "EST"},         {TVUZoSmartTEFStatus::stsIMP, "IMP"},
    {TVUZoSmartTEFStatus::stsREJ, "REJ"},         {TVUZoSmartTEFStatus::stsPROC, "PROC"},
};
// stpNone is left out on purpose of the lookup: it becomes an empty text, and an unknown code
// comes back as none.
const Tabela<TVUZoSmartTEFPaymentType> kPagamento = {
    {TVUZoSmartTEFPaymentType::stpCredit, "CREDIT"}, {TVUZoSmartTEFPaymentType::stpDebit, "DEBIT"},
    {TVUZoSmartTEFPaymentType::stpPix, "PIX"},       {TVUZoSmartTEFPaymentType::stpVoucher, "VOUCHER"},
    {TVUZoSmartTEFPaymentType::stpOthers, "OTHERS"},
};
const Tabela<TVUZoSmartTEFFeeType> kTaxa = {
    {TVUZoSmartTEFFeeType::sftStore, "F_STORE"},
    {TVUZoSmartTEFFeeType::sftClient, "F_CLIENT"},
};
// The order of entries has no effect on the result as long as each value and each code appears
// once.
const Tabela<TVUZoSmartTEFOrderType> kOrdem = {
    {TVUZoSmartTEFOrderType::sotCrdUnico, "CRD_UNICO"},
    {TVUZoSmartTEFOrderType::sotNrm, "NRM"},
};
const Tabela<TVUZoSmartTEFUserType> kUsuario = {
    {TVUZoSmartTEFUserType::stoADM, "ADM"},
    {TVUZoSmartTEFUserType::stoOPER, "OPER"},
    {TVUZoSmartTEFUserType::stoGER, "GER"},
};

// Scans the table and takes the first entry with this value. For example, stpPix gives "PIX",
// while a value without an entry gives a null QString, which callers see as empty text.
template <class E>
QString Texto(const Tabela<E> &t, E v)
{
    for (const auto &p : t)
        if (p.first == v)
            return QString::fromLatin1(p.second);
    return QString();
}

// The reverse of Texto, tolerant of case and outer spaces: " pix " becomes "PIX" and yields
// stpPix. A code not in the table, such as "XYZ", yields E{} and raises no error.
template <class E>
E Valor(const Tabela<E> &t, const QString &s)
{
    const QString x = s.trimmed().toUpper();
    for (const auto &p : t)
        if (x == QLatin1String(p.second))
            return p.first;
    // E{} is the value that Enum treats as none. The unknown text itself is not kept, so writing
    // the record again cannot restore it.
    return E{};
}

} // namespace

// None converts to an empty text, and an empty text converts back to none, so the pair round-trips
// for the listed values and for none.
QString SmartTEFStatusToString(TVUZoSmartTEFStatus v) { return Texto(kStatus, v); }
// Absent and unrecognised codes give the same result; a caller who must tell them apart has to
// look at the text before converting it.
TVUZoSmartTEFStatus StringToSmartTEFStatus(const QString &s) { return Valor(kStatus, s); }
QString SmartTEFPaymentTypeToString(TVUZoSmartTEFPaymentType v) { return Texto(kPagamento, v); }
TVUZoSmartTEFPaymentType StringToSmartTEFPaymentType(const QString &s) { return Valor(kPagamento, s); }
QString SmartTEFFeeTypeToString(TVUZoSmartTEFFeeType v) { return Texto(kTaxa, v); }
TVUZoSmartTEFFeeType StringToSmartTEFFeeType(const QString &s) { return Valor(kTaxa, s); }
QString SmartTEFOrderTypeToString(TVUZoSmartTEFOrderType v) { return Texto(kOrdem, v); }
TVUZoSmartTEFOrderType StringToSmartTEFOrderType(const QString &s) { return Valor(kOrdem, s); }
QString SmartTEFUserTypeToString(TVUZoSmartTEFUserType v) { return Texto(kUsuario, v); }
TVUZoSmartTEFUserType StringToSmartTEFUserType(const QString &s) { return Valor(kUsuario, s); }

namespace {

// Enumeration members: left out when none unless always written.
template <class E>
void Enum(TVUZoJSONObject &j, const char *nome, const Tabela<E> &t, E v, bool sempre)
{
    // With sempre set, none is written as an empty string, as in "order_type":""; without it the
    // member is omitted. A new enumerator also needs a table entry, otherwise it passes the v !=
    // E{} test and is still written as an empty string.
    if (sempre || v != E{})
        j[nome] = Texto(t, v).toStdString();
}

// Reads an enumeration member through its table, undoing Enum: an omitted member and an empty
// string both come back as E{}.
template <class E>
E LerEnum(const TVUZoJSONObject &j, const char *nome, const Tabela<E> &t)
{
    // membro gives a null pointer when the member is not there, so absence is settled before any
    // text is read.
    return membro(j, nome) ? Valor(t, lerTexto(j, nome)) : E{};
}

} // namespace

// ---- TVUZoSmartTEFOrderExtras

bool TVUZoSmartTEFOrderExtras::IsEmpty() const { return CPF.isEmpty() && CNPJ.isEmpty() && Nome.isEmpty(); }
// These keys carry capitals, unlike the lower-case keys of the order around them; the reader below
// uses the same spelling.
void TVUZoSmartTEFOrderExtras::DoWriteToJSon(TVUZoJSONObject &j) const
{
    texto(j, "CPF", CPF, false);
    texto(j, "CNPJ", CNPJ, false);
    texto(j, "Nome", Nome, false);
}
void TVUZoSmartTEFOrderExtras::DoReadFromJSon(const TVUZoJSONObject &j)
{
    CPF = lerTexto(j, "CPF");
    CNPJ = lerTexto(j, "CNPJ");
    Nome = lerTexto(j, "Nome");
}

// ---- TVUZoSmartTEFOrderCreateRequest

bool TVUZoSmartTEFOrderCreateRequest::IsEmpty() const
{
    // One field away from its default is enough to make the request non-empty, has_details
    // included. An amount of exactly 0 counts as not set.
    return value == 0 && payment_type == TVUZoSmartTEFPaymentType::stpNone && installments == 0 &&
           charge_id.isEmpty() && order_type == TVUZoSmartTEFOrderType::sotNone && serial_pos.isEmpty() &&
           user_id == 0 && fee_type == TVUZoSmartTEFFeeType::sftNone && !has_details && m_extras.vazio();
}
void TVUZoSmartTEFOrderCreateRequest::DoWriteToJSon(TVUZoJSONObject &j) const
{
    // The amount is the one member here passed with true, the always-write flag, so a request
    // shows its value even at 0, while unset options such as installments can stay out.
    numero(j, "value", value, true);
    Enum(j, "payment_type", kPagamento, payment_type, false);
    inteiro(j, "installments", installments, false);
    texto(j, "charge_id", charge_id, false);
    Enum(j, "order_type", kOrdem, order_type, false);
    texto(j, "serial_pos", serial_pos, false);
    inteiro(j, "user_id", user_id, false);
    Enum(j, "fee_type", kTaxa, fee_type, false);
    logico(j, "has_details", has_details);
    // The extras write themselves under their own member, so their keys do not mix with those of
    // the order.
    m_extras.escreve(j);
}
// Each plain field is assigned from j alone, whether its member is present or not, so no earlier
// value of these fields survives a second load into the same request.
void TVUZoSmartTEFOrderCreateRequest::DoReadFromJSon(const TVUZoJSONObject &j)
{
    value = lerNumero(j, "value");
    // The table decides the type: "debit" gives stpDebit, and a code it does not list gives none.
    payment_type = LerEnum(j, "payment_type", kPagamento);
    installments = int(lerInteiro(j, "installments"));
    charge_id = lerTexto(j, "charge_id");
    order_type = LerEnum(j, "order_type", kOrdem);
    serial_pos = lerTexto(j, "serial_pos");
    user_id = int(lerInteiro(j, "user_id"));
    fee_type = LerEnum(j, "fee_type", kTaxa);
    has_details = lerLogico(j, "has_details");
    m_extras.le(j);
}

// ---- TVUZoSmartTEFOrderResponseSchema

bool TVUZoSmartTEFOrderResponseSchema::IsEmpty() const
{
    return payment_identifier.isEmpty() && payment_status == TVUZoSmartTEFStatus::stsNone &&
           order_type == TVUZoSmartTEFOrderType::sotNone && charge_id.isEmpty();
}
// The members are all passed as always written, so the object keeps the same shape even when
// unset: an empty record still has "payment_status":"" and "order_type":"".
void TVUZoSmartTEFOrderResponseSchema::DoWriteToJSon(TVUZoJSONObject &j) const
{
    texto(j, "payment_identifier", payment_identifier, true);
    Enum(j, "payment_status", kStatus, payment_status, true);
    Enum(j, "order_type", kOrdem, order_type, true);
    texto(j, "charge_id", charge_id, true);
}
void TVUZoSmartTEFOrderResponseSchema::DoReadFromJSon(const TVUZoJSONObject &j)
{
    payment_identifier = lerTexto(j, "payment_identifier");
    payment_status = LerEnum(j, "payment_status", kStatus);
    // An order type that kOrdem does not list is read as none, and writing the record afterwards
    // gives an empty string in its place.
    order_type = LerEnum(j, "order_type", kOrdem);
    charge_id = lerTexto(j, "charge_id");
}

// ---- TVUZoSmartTEFReason, TVUZoSmartTEFCoupon

bool TVUZoSmartTEFReason::IsEmpty() const { return msg.isEmpty(); }
// The text is always written, so a reason that is written at all carries its msg key.
void TVUZoSmartTEFReason::DoWriteToJSon(TVUZoJSONObject &j) const { texto(j, "msg", msg, true); }
void TVUZoSmartTEFReason::DoReadFromJSon(const TVUZoJSONObject &j) { msg = lerTexto(j, "msg"); }

bool TVUZoSmartTEFCoupon::IsEmpty() const { return client.isEmpty() && store.isEmpty(); }
// Both copies are forced out together: a coupon with only the client text still has a store
// member.
void TVUZoSmartTEFCoupon::DoWriteToJSon(TVUZoJSONObject &j) const
{
    texto(j, "client", client, true);
    texto(j, "store", store, true);
}
void TVUZoSmartTEFCoupon::DoReadFromJSon(const TVUZoJSONObject &j)
{
    client = lerTexto(j, "client");
    store = lerTexto(j, "store");
}

// ---- TVUZoSmartTEFCardClass

bool TVUZoSmartTEFCardClass::IsEmpty() const
{
    // The record carries payment, print and refund data side by side, so an answer usually fills
    // only part of it. Numbers count as unset at 0, dates when not valid, and nested records by
    // their own test. A field missing from this list would let a record holding only that field
    // pass as empty.
    return payment_identifier.isEmpty() && print_identifier.isEmpty() &&
           print_status == TVUZoSmartTEFStatus::stsNone && cnpj.isEmpty() && value == 0 && payment_value == 0 &&
           autorization_code.isEmpty() && order_type == TVUZoSmartTEFOrderType::sotNone &&
           payment_type == TVUZoSmartTEFPaymentType::stpNone && payment_status == TVUZoSmartTEFStatus::stsNone &&
           card_brand.isEmpty() && installments == 0 && nsu_host.isEmpty() && nsu_sitef.isEmpty() &&
           acquirer.isEmpty() && acquirer_cnpj.isEmpty() && serial_pos.isEmpty() && user_id == 0 && !has_details &&
           type.isEmpty() && charge_id.isEmpty() && refund_autorization_code.isEmpty() &&
           refund_serial_pos.isEmpty() && refund_user_id == 0 && refund_coupon.isEmpty() &&
           fee_type == TVUZoSmartTEFFeeType::sftNone && file.isEmpty() && print_id.isEmpty() &&
           !create_at.isValid() && !update_at.isValid() && !payment_date.isValid() && m_extras.vazio() &&
           m_reason.vazio() && m_coupon.vazio();
}
// Nothing here is passed as always written, so a print record does not have to carry the payment
// and refund members. has_details has no such flag and is handed over whatever its value.
void TVUZoSmartTEFCardClass::DoWriteToJSon(TVUZoJSONObject &j) const
{
    texto(j, "payment_identifier", payment_identifier, false);
    texto(j, "print_identifier", print_identifier, false);
    // Print and payment statuses share the table kStatus but have separate keys, so one record can
    // hold both without either overwriting the other.
    Enum(j, "print_status", kStatus, print_status, false);
    texto(j, "cnpj", cnpj, false);
    numero(j, "value", value, false);
    numero(j, "payment_value", payment_value, false);
    // The key must keep this spelling, which the reader and the refund member repeat; correcting
    // it on one side would break the round trip.
    texto(j, "autorization_code", autorization_code, false);
    Enum(j, "order_type", kOrdem, order_type, false);
    Enum(j, "payment_type", kPagamento, payment_type, false);
    Enum(j, "payment_status", kStatus, payment_status, false);
    texto(j, "card_brand", card_brand, false);
    inteiro(j, "installments", installments, false);
    texto(j, "nsu_host", nsu_host, false);
    texto(j, "nsu_sitef", nsu_sitef, false);
    texto(j, "acquirer", acquirer, false);
    texto(j, "acquirer_cnpj", acquirer_cnpj, false);
    texto(j, "serial_pos", serial_pos, false);
    inteiro(j, "user_id", user_id, false);
    logico(j, "has_details", has_details);
    texto(j, "type", type, false);
    texto(j, "charge_id", charge_id, false);
    texto(j, "refund_autorization_code", refund_autorization_code, false);
    texto(j, "refund_serial_pos", refund_serial_pos, false);
    inteiro(j, "refund_user_id", refund_user_id, false);
    texto(j, "refund_coupon", refund_coupon, false);
    Enum(j, "fee_type", kTaxa, fee_type, false);
    texto(j, "file", file, false);
    texto(j, "print_id", print_id, false);
    // Dates take no always-write flag; whether one is set is judged by isValid(), as in IsEmpty.
    dataHora(j, "create_at", create_at);
    dataHora(j, "update_at", update_at);
    dataHora(j, "payment_date", payment_date);
    m_extras.escreve(j);
    m_reason.escreve(j);
    m_coupon.escreve(j);
}
// Takes the members in the writer's order, which makes the two easy to compare, though each is
// found by name and their order in the JSON does not matter.
void TVUZoSmartTEFCardClass::DoReadFromJSon(const TVUZoJSONObject &j)
{
    payment_identifier = lerTexto(j, "payment_identifier");
    print_identifier = lerTexto(j, "print_identifier");
    print_status = LerEnum(j, "print_status", kStatus);
    cnpj = lerTexto(j, "cnpj");
    value = lerNumero(j, "value");
    payment_value = lerNumero(j, "payment_value");
    autorization_code = lerTexto(j, "autorization_code");
    order_type = LerEnum(j, "order_type", kOrdem);
    payment_type = LerEnum(j, "payment_type", kPagamento);
    // A status unknown to kStatus turns into none here, so none does not prove that the service
    // sent no status.
    payment_status = LerEnum(j, "payment_status", kStatus);
    card_brand = lerTexto(j, "card_brand");
    installments = int(lerInteiro(j, "installments"));
    nsu_host = lerTexto(j, "nsu_host");
    nsu_sitef = lerTexto(j, "nsu_sitef");
    acquirer = lerTexto(j, "acquirer");
    acquirer_cnpj = lerTexto(j, "acquirer_cnpj");
    serial_pos = lerTexto(j, "serial_pos");
    user_id = int(lerInteiro(j, "user_id"));
    has_details = lerLogico(j, "has_details");
    type = lerTexto(j, "type");
    charge_id = lerTexto(j, "charge_id");
    refund_autorization_code = lerTexto(j, "refund_autorization_code");
    refund_serial_pos = lerTexto(j, "refund_serial_pos");
    refund_user_id = int(lerInteiro(j, "refund_user_id"));
    refund_coupon = lerTexto(j, "refund_coupon");
    fee_type = LerEnum(j, "fee_type", kTaxa);
    file = lerTexto(j, "file");
    print_id = lerTexto(j, "print_id");
    create_at = lerDataHora(j, "create_at");
    update_at = lerDataHora(j, "update_at");
    payment_date = lerDataHora(j, "payment_date");
    // The nested readers receive the whole card object and look up their own member in it, as
    // their writers do.
    m_extras.le(j);
    m_reason.le(j);
    m_coupon.le(j);
}

// ---- TVUZoSmartTEFPrintFile, TVUZoSmartTEFPrintCreateRequest

bool TVUZoSmartTEFPrintFile::IsEmpty() const { return name.isEmpty() && data.isEmpty(); }
// Both members are always written, so a file with no data still shows an empty data string.
void TVUZoSmartTEFPrintFile::DoWriteToJSon(TVUZoJSONObject &j) const
{
    texto(j, "name", name, true);
    // Each byte is one character of the JSON string.
    texto(j, "data", QString::fromLatin1(data), true);
}
void TVUZoSmartTEFPrintFile::DoReadFromJSon(const TVUZoJSONObject &j)
{
    name = lerTexto(j, "name");
    // Undoes the writer's one character per byte: byte 0xE9 travels as the character U+00E9 and
    // returns as 0xE9. This holds only for characters up to U+00FF; others have no Latin-1 byte.
    data = lerTexto(j, "data").toLatin1();
}

bool TVUZoSmartTEFPrintCreateRequest::IsEmpty() const
{
    // The nested file is part of the test, so a request with only a file attached is not empty.
    return order_type == TVUZoSmartTEFOrderType::sotNone && serial_pos.isEmpty() && user_id == 0 &&
           print_id.isEmpty() && m_file.vazio();
}
void TVUZoSmartTEFPrintCreateRequest::DoWriteToJSon(TVUZoJSONObject &j) const
{
    // The order type is always written; left at none it goes out as an empty string, so set it
    // before sending. The terminal, user and print id are optional.
    Enum(j, "order_type", kOrdem, order_type, true);
    texto(j, "serial_pos", serial_pos, false);
    inteiro(j, "user_id", user_id, false);
    texto(j, "print_id", print_id, false);
    m_file.escreve(j);
}
void TVUZoSmartTEFPrintCreateRequest::DoReadFromJSon(const TVUZoJSONObject &j)
{
    order_type = LerEnum(j, "order_type", kOrdem);
    serial_pos = lerTexto(j, "serial_pos");
    user_id = int(lerInteiro(j, "user_id"));
    print_id = lerTexto(j, "print_id");
    // The file reads its own member of j, which also turns its text back into bytes.
    m_file.le(j);
}

// ---- Terminals

bool TVUZoSmartTEFLocation::IsEmpty() const { return lat.isEmpty() && long_.isEmpty(); }
void TVUZoSmartTEFLocation::DoWriteToJSon(TVUZoJSONObject &j) const
{
    texto(j, "lat", lat, false);
    // The field ends in an underscore because long is a C++ keyword; the JSON key has none. Both
    // coordinates are kept as text, so no conversion to a number can change their digits.
    texto(j, "long", long_, false);
}
void TVUZoSmartTEFLocation::DoReadFromJSon(const TVUZoJSONObject &j)
{
    lat = lerTexto(j, "lat");
    long_ = lerTexto(j, "long");
}

bool TVUZoSmartTEFTerminalDetails::IsEmpty() const
{
    // A zero battery level or connection type counts as unset, so neither alone makes the record
    // non-empty, while a true active or charging flag does.
    return terminal_id == 0 && cnpj.isEmpty() && controle_versao.isEmpty() && !active && serial_pos.isEmpty() &&
           conn_type == 0 && batt_level == 0 && !charging && store_id == 0 && nickname.isEmpty() &&
           !create_at.isValid() && !update_at.isValid() && m_location.vazio();
}
void TVUZoSmartTEFTerminalDetails::DoWriteToJSon(TVUZoJSONObject &j) const
{
    // The terminal's number is the only member passed as always written, so it appears even when
    // it is 0.
    inteiro(j, "terminal_id", terminal_id, true);
    texto(j, "cnpj", cnpj, false);
    texto(j, "controle_versao", controle_versao, false);
    logico(j, "active", active);
    texto(j, "serial_pos", serial_pos, false);
    inteiro(j, "conn_type", conn_type, false);
    // Passed as optional, with 0 being the same value that IsEmpty takes as unset.
    inteiro(j, "batt_level", batt_level, false);
    logico(j, "charging", charging);
    inteiro(j, "store_id", store_id, false);
    texto(j, "nickname", nickname, false);
    dataHora(j, "create_at", create_at);
    dataHora(j, "update_at", update_at);
    m_location.escreve(j);
}
// The two flags and the plain fields are overwritten on each load, so a record used again shows
// the terminal's latest answer and not a mix of two.
void TVUZoSmartTEFTerminalDetails::DoReadFromJSon(const TVUZoJSONObject &j)
{
    terminal_id = int(lerInteiro(j, "terminal_id"));
    cnpj = lerTexto(j, "cnpj");
    controle_versao = lerTexto(j, "controle_versao");
    active = lerLogico(j, "active");
    serial_pos = lerTexto(j, "serial_pos");
    conn_type = int(lerInteiro(j, "conn_type"));
    batt_level = int(lerInteiro(j, "batt_level"));
    charging = lerLogico(j, "charging");
    store_id = int(lerInteiro(j, "store_id"));
    nickname = lerTexto(j, "nickname");
    create_at = lerDataHora(j, "create_at");
    update_at = lerDataHora(j, "update_at");
    m_location.le(j);
}

// ---- Store and settings

bool TVUZoSmartTEFWebhook::IsEmpty() const { return url.isEmpty() && authorization_token.isEmpty(); }
// Either member may be absent on its own: an address without a token is still written, and IsEmpty
// then reports the record as not empty.
void TVUZoSmartTEFWebhook::DoWriteToJSon(TVUZoJSONObject &j) const
{
    texto(j, "url", url, false);
    texto(j, "authorization_token", authorization_token, false);
}
void TVUZoSmartTEFWebhook::DoReadFromJSon(const TVUZoJSONObject &j)
{
    url = lerTexto(j, "url");
    authorization_token = lerTexto(j, "authorization_token");
}

bool TVUZoSmartTEFStore::IsEmpty() const
{
    // The webhook is asked through its own test, so a store known only by its webhook still counts
    // as filled.
    return store_id == 0 && cnpj.isEmpty() && cnpj_integrador.isEmpty() && !active && token.isEmpty() &&
           name.isEmpty() && trademark.isEmpty() && contact_tel.isEmpty() && city_id == 0 && state_id == 0 &&
           zip_code.isEmpty() && disctrict.isEmpty() && address.isEmpty() && integrator_id == 0 &&
           !create_at.isValid() && !update_at.isValid() && m_webhook.vazio();
}
void TVUZoSmartTEFStore::DoWriteToJSon(TVUZoJSONObject &j) const
{
    inteiro(j, "store_id", store_id, false);
    texto(j, "cnpj", cnpj, false);
    texto(j, "cnpj_integrador", cnpj_integrador, false);
    logico(j, "active", active);
    texto(j, "token", token, false);
    texto(j, "name", name, false);
    texto(j, "trademark", trademark, false);
    texto(j, "contact_tel", contact_tel, false);
    inteiro(j, "city_id", city_id, false);
    inteiro(j, "state_id", state_id, false);
    texto(j, "zip_code", zip_code, false);
    // This spelling is the key in the reader too and is matched literally; change both or neither.
    texto(j, "disctrict", disctrict, false);
    texto(j, "address", address, false);
    inteiro(j, "integrator_id", integrator_id, false);
    dataHora(j, "create_at", create_at);
    dataHora(j, "update_at", update_at);
    // The webhook's url and token go under their own member, apart from the store's own token
    // above.
    m_webhook.escreve(j);
}
void TVUZoSmartTEFStore::DoReadFromJSon(const TVUZoJSONObject &j)
{
    // The ids are kept as int, hence the cast of the reader's result; it is the value's range, not
    // its digits as text, that has to fit.
    store_id = int(lerInteiro(j, "store_id"));
    cnpj = lerTexto(j, "cnpj");
    cnpj_integrador = lerTexto(j, "cnpj_integrador");
    active = lerLogico(j, "active");
    token = lerTexto(j, "token");
    name = lerTexto(j, "name");
    trademark = lerTexto(j, "trademark");
    contact_tel = lerTexto(j, "contact_tel");
    city_id = int(lerInteiro(j, "city_id"));
    state_id = int(lerInteiro(j, "state_id"));
    zip_code = lerTexto(j, "zip_code");
    disctrict = lerTexto(j, "disctrict");
    address = lerTexto(j, "address");
    integrator_id = int(lerInteiro(j, "integrator_id"));
    create_at = lerDataHora(j, "create_at");
    update_at = lerDataHora(j, "update_at");
    m_webhook.le(j);
}

bool TVUZoSmartTEFStoreSettings::IsEmpty() const
{
    // A setting that is merely active is not empty, but one with its flag off and no other data
    // is.
    return config_id == 0 && name.isEmpty() && value.isEmpty() && !active && description.isEmpty() &&
           store_id == 0 && integrator_id == 0;
}
void TVUZoSmartTEFStoreSettings::DoWriteToJSon(TVUZoJSONObject &j) const
{
    inteiro(j, "config_id", config_id, false);
    texto(j, "name", name, false);
    // A setting's value is text whatever it stands for, unlike the numeric value of an order; a
    // caller needing a number converts it.
    texto(j, "value", value, false);
    logico(j, "active", active);
    texto(j, "description", description, false);
    inteiro(j, "store_id", store_id, false);
    inteiro(j, "integrator_id", integrator_id, false);
}
// The reader does not interpret the value: "0" stays the text "0" and so differs from an empty
// value, which a number could not express.
void TVUZoSmartTEFStoreSettings::DoReadFromJSon(const TVUZoJSONObject &j)
{
    config_id = int(lerInteiro(j, "config_id"));
    name = lerTexto(j, "name");
    value = lerTexto(j, "value");
    active = lerLogico(j, "active");
    description = lerTexto(j, "description");
    store_id = int(lerInteiro(j, "store_id"));
    integrator_id = int(lerInteiro(j, "integrator_id"));
}

// ---- Users

bool TVUZoSmartTEFUserClass::IsEmpty() const
{
    // The type counts as unset at stoNone, so a record with only a type chosen is already
    // non-empty.
    return user_id == 0 && email.isEmpty() && user_type == TVUZoSmartTEFUserType::stoNone && name.isEmpty() &&
           pos_password.isEmpty() && !active && !create_at.isValid() && !update_at.isValid();
}
// One record serves different uses, so its members are optional: a user without an id or dates can
// be written with just the fields filled in.
void TVUZoSmartTEFUserClass::DoWriteToJSon(TVUZoJSONObject &j) const
{
    inteiro(j, "user_id", user_id, false);
    texto(j, "email", email, false);
    Enum(j, "user_type", kUsuario, user_type, false);
    texto(j, "name", name, false);
    texto(j, "pos_password", pos_password, false);
    // Written only when true, unlike the flags of the other records here. A new user's data
    // therefore carries no "active":false, and leaving the member out must be read as not stated.
    if (active)
        logico(j, "active", active);
    dataHora(j, "create_at", create_at);
    dataHora(j, "update_at", update_at);
}
void TVUZoSmartTEFUserClass::DoReadFromJSon(const TVUZoJSONObject &j)
{
    user_id = int(lerInteiro(j, "user_id"));
    email = lerTexto(j, "email");
    // Accepts any case, so "oper" gives stoOPER; a type outside kUsuario gives none.
    user_type = LerEnum(j, "user_type", kUsuario);
    name = lerTexto(j, "name");
    pos_password = lerTexto(j, "pos_password");
    active = lerLogico(j, "active");
    create_at = lerDataHora(j, "create_at");
    update_at = lerDataHora(j, "update_at");
}

// ---- Errors

bool TVUZoSmartTEFErrorData::IsEmpty() const
{
    return message.isEmpty() && path.isEmpty() && !timestamp.isValid();
}
// Message and path are always written, and a message that came as a list is written as the joined
// text, not as a list again.
void TVUZoSmartTEFErrorData::DoWriteToJSon(TVUZoJSONObject &j) const
{
    texto(j, "message", message, true);
    texto(j, "path", path, true);
    dataHora(j, "timestamp", timestamp);
}
void TVUZoSmartTEFErrorData::DoReadFromJSon(const TVUZoJSONObject &j)
{
    // The service may send the message as one text or as a list. A list is joined into one text,
    // each entry followed by a line break: ["a",{"message":"b"}] becomes "a\r\nb\r\n". An empty
    // list gives an empty message.
    const TVUZoJSONObject *m = membro(j, "message");
    if (m && m->is_array()) {
        // The loop appends, so the text of an earlier load has to go first or it would stay in
        // front of the new one.
        message.clear();
        for (const auto &e : *m)
            message += (e.is_string() ? QString::fromStdString(e.get<std::string>()) : lerTexto(e, "message")) +
                       QStringLiteral("\r\n");
    } else {
        // Reached for a single text and for an absent message alike; no line break is added here.
        message = lerTexto(j, "message");
    }
    path = lerTexto(j, "path");
    timestamp = lerDataHora(j, "timestamp");
}

// A non-zero status alone makes the error non-empty, even when the service gave no details.
bool TVUZoSmartTEFError::IsEmpty() const { return status == 0 && m_data.vazio(); }
void TVUZoSmartTEFError::DoWriteToJSon(TVUZoJSONObject &j) const
{
    inteiro(j, "status", status, true);
    m_data.escreve(j);
}
// Status is replaced on each load, so the same error record can take one answer after another and
// shows the last.
void TVUZoSmartTEFError::DoReadFromJSon(const TVUZoJSONObject &j)
{
    status = int(lerInteiro(j, "status"));
    // The details read their own member of j, where the message may be a text or a list.
    m_data.le(j);
}
