/*
 * Wraps each SmartTEF answer in a typed object around one schema record or list. The template
 * holds the record by value and passes JSON text to and from it through the record's setAsJSON and
 * AsJSON; the derived classes put named accessors on top. An answer has to be loaded with LoadJson
 * before its accessors say anything about the service. Text, number, date and enumeration getters
 * return copies, while Registro() and the list accessors return references into the answer, valid
 * only while some shared pointer still holds it.
 */
#pragma once
// The answers of the SmartTEF client: every operation that returns data
// hands out a new answer object, shared by whoever holds it, that owns one
// record or list and reads it from the service's JSON.

#include "tef/smarttef/VUZoTEFSmartTEFSchemas.h"

#include <memory>

// An answer over one record or list: read from JSON, written back, and the
// record itself.
template <class R>
class TVUZoSmartTEFResposta {
public:
    // Lets an answer be deleted through a pointer to this base. LoadJson and ToJson are not
    // virtual, so a different way of reading belongs in the record type R, not in a derived
    // answer.
    virtual ~TVUZoSmartTEFResposta() = default;
    // Reads the record from the text (a list accepts a bare array or an
    // object holding it under its name).
    void LoadJson(const QString &aJson) { m_registro.setAsJSON(aJson); }
    // Builds the text from the record's present state, so changes made through Registro() appear
    // in it. The text given to LoadJson is not kept here.
    QString ToJson() const { return m_registro.AsJSON(); }
    // Gives write access without a copy: a change made here is seen by the named getters and by
    // ToJson.
    R &Registro() { return m_registro; }
    // Chosen for a const answer, which can then be read without copying the record.
    const R &Registro() const { return m_registro; }

protected:
    // Protected so that a derived answer can read it or replace it whole, as the pooling answer
    // does. R must be default constructible.
    R m_registro;
};

class IVUZoSmartTEFOrderResponse : public TVUZoSmartTEFResposta<TVUZoSmartTEFOrderResponseSchema> {
public:
    QString payment_identifier() const { return m_registro.payment_identifier; }
    // A status code that the schema's table does not list reads as the none value, the same as an
    // absent member.
    TVUZoSmartTEFStatus payment_status() const { return m_registro.payment_status; }
    TVUZoSmartTEFOrderType order_type() const { return m_registro.order_type; }
    QString charge_id() const { return m_registro.charge_id; }
};

class IVUZoSmartTEFPrintResponse : public TVUZoSmartTEFResposta<TVUZoSmartTEFPrintResponseSchemas> {
public:
    QString print_identifier() const { return m_registro.print_identifier; }
    TVUZoSmartTEFStatus print_status() const { return m_registro.print_status; }
    TVUZoSmartTEFOrderType order_type() const { return m_registro.order_type; }
    QString print_id() const { return m_registro.print_id; }
    QString file() const { return m_registro.file; }
};

class IVUZoSmartTEFPrintDetailsResponse : public TVUZoSmartTEFResposta<TVUZoSmartTEFPrintDetails> {
public:
    QString print_identifier() const { return m_registro.print_identifier; }
    QString cnpj() const { return m_registro.cnpj; }
    QDateTime create_at() const { return m_registro.create_at; }
    QDateTime update_at() const { return m_registro.update_at; }
    QString file() const { return m_registro.file; }
    TVUZoSmartTEFOrderType order_type() const { return m_registro.order_type; }
    TVUZoSmartTEFStatus print_status() const { return m_registro.print_status; }
    QString serial_pos() const { return m_registro.serial_pos; }
    int user_id() const { return m_registro.user_id; }
    QString type() const { return m_registro.type; }
    bool has_details() const { return m_registro.has_details; }
    QString print_id() const { return m_registro.print_id; }
};

class IVUZoSmartTEFCardDetailsListResponse : public TVUZoSmartTEFResposta<TVUZoSmartTEFCardDetailsList> {
public:
    // The same object as Registro(), under the name used for card details; it refers to the list
    // and copies nothing.
    TVUZoSmartTEFCardDetailsList &cards() { return m_registro; }
    const TVUZoSmartTEFCardDetailsList &cards() const { return m_registro; }
};

class IVUZoSmartTEFTerminalListResponse : public TVUZoSmartTEFResposta<TVUZoSmartTEFTerminalList> {
public:
    // Not const, so a holder of a const answer reads the list through the const Registro()
    // instead.
    TVUZoSmartTEFTerminalList &terminais() { return m_registro; }
};

class IVUZoSmartTEFUserListResponse : public TVUZoSmartTEFResposta<TVUZoSmartTEFUserList> {
public:
    TVUZoSmartTEFUserList &users() { return m_registro; }
};

class IVUZoSmartTEFUserCreateResponse : public TVUZoSmartTEFResposta<TVUZoSmartTEFUserCreateResponseSchemas> {
public:
    QString email() const { return m_registro.email; }
    QString pos_password() const { return m_registro.pos_password; }
};

class IVUZoSmartTEFStoreResponse : public TVUZoSmartTEFResposta<TVUZoSmartTEFStore> {
public:
    int store_id() const { return m_registro.store_id; }
    QString cnpj() const { return m_registro.cnpj; }
    QString cnpj_integrador() const { return m_registro.cnpj_integrador; }
    // Unlike the getters around it, this returns a reference to the nested record, so changes to
    // it end up in the store record.
    TVUZoSmartTEFWebhook &webhook() { return m_registro.webhook(); }
    bool active() const { return m_registro.active; }
    QDateTime create_at() const { return m_registro.create_at; }
    QDateTime update_at() const { return m_registro.update_at; }
    QString token() const { return m_registro.token; }
    QString name() const { return m_registro.name; }
    QString trademark() const { return m_registro.trademark; }
    QString contact_tel() const { return m_registro.contact_tel; }
    int city_id() const { return m_registro.city_id; }
    int state_id() const { return m_registro.state_id; }
    QString zip_code() const { return m_registro.zip_code; }
    // Spelled like the JSON member that the store record reads and writes.
    QString disctrict() const { return m_registro.disctrict; }
    QString address() const { return m_registro.address; }
    int integrator_id() const { return m_registro.integrator_id; }
};

class IVUZoSmartTEFStoreSettingsListResponse : public TVUZoSmartTEFResposta<TVUZoSmartTEFStoreSettingsList> {
public:
    TVUZoSmartTEFStoreSettingsList &storeSettings() { return m_registro; }
};

class IVUZoSmartTEFPoolingResponse : public TVUZoSmartTEFResposta<TVUZoSmartTEFPoolingList> {
public:
    // Replaces the default list with one named "pooling", so that LoadJson finds the items in an
    // object such as {"pooling":[...]}. This has to come before loading, because assigning a new
    // list afterwards would discard the items already read.
    IVUZoSmartTEFPoolingResponse() { m_registro = TVUZoSmartTEFPoolingList(QStringLiteral("pooling")); }
    TVUZoSmartTEFPoolingList &poolingList() { return m_registro; }
};

// Held by whoever keeps them; freed with the last holder.
using IVUZoSmartTEFOrderResponsePtr = std::shared_ptr<IVUZoSmartTEFOrderResponse>;
using IVUZoSmartTEFPrintResponsePtr = std::shared_ptr<IVUZoSmartTEFPrintResponse>;
using IVUZoSmartTEFPrintDetailsResponsePtr = std::shared_ptr<IVUZoSmartTEFPrintDetailsResponse>;
using IVUZoSmartTEFCardDetailsListResponsePtr = std::shared_ptr<IVUZoSmartTEFCardDetailsListResponse>;
using IVUZoSmartTEFTerminalListResponsePtr = std::shared_ptr<IVUZoSmartTEFTerminalListResponse>;
using IVUZoSmartTEFUserListResponsePtr = std::shared_ptr<IVUZoSmartTEFUserListResponse>;
using IVUZoSmartTEFUserCreateResponsePtr = std::shared_ptr<IVUZoSmartTEFUserCreateResponse>;
using IVUZoSmartTEFStoreResponsePtr = std::shared_ptr<IVUZoSmartTEFStoreResponse>;
using IVUZoSmartTEFStoreSettingsListResponsePtr = std::shared_ptr<IVUZoSmartTEFStoreSettingsListResponse>;
using IVUZoSmartTEFPoolingResponsePtr = std::shared_ptr<IVUZoSmartTEFPoolingResponse>;
