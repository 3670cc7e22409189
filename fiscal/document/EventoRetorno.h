#pragma once
// Reads event XML coming back from the tax authority into the event model:
// the batch answer retEnvEvento, an authorised event procEventoNFe, an
// NFeDFe wrapper holding one, a signed evento or an envEvento request, each
// also inside a SOAP envelope's body. Reading never raises: LerXml gives
// false, keeping what it read so far and saying why in MsgErro, for any
// other text, an answer outside the NF-e namespace, a value that does not
// parse or the layout does not allow (MensagensLeiaute.h), a code no table
// knows, a field given twice, an authorised event (procEventoNFe, NFeDFe)
// holding more than one event or answer, or a batch whose events or answers
// are not all in the NF-e namespace or pass the layout's 20.
// Each event read is what it says: its Id is "ID" + type + key + sequence,
// its key is a valid access key, and its signature, when it has one,
// verifies against it as it stands. An authorised event must be signed,
// and its answer must be about it (RespostaDeOutroEvento).
// Reading a second text into the same object appends its answers.

#include "fiscal/document/EventoModelo.h"
#include "fiscal/document/Signature.h"
#include "platform/xml/XmlDom.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// Why an answer (retEvento) is not about that event: the other environment,
// another key, type or sequence, naming the field; empty when it is about
// it. A field the answer leaves out is not held against it, but a
// registration (135, 136, 155) must name the key it registers.
QString RespostaDeOutroEvento(const TInfEvento &evento, const TRetInfEvento &resposta);

class TRetEventoNFe {
public:
    QString XmlRetorno;
    // Raw text kept by the caller; never touched here.
    QByteArray XML;

    QString versao;
    int64_t idLote = 0;
    TVUZoTipoAmbiente tpAmb{};
    QString verAplic;
    int cOrgao = 0;
    // 128: batch processed.
    int cStat = 0;
    QString xMotivo;
    TRetInfEventoCollection retEvento;
    // Every request event read (each with its own signature), in order.
    TInfEventoCollection Eventos;
    // The first of them.
    TInfEvento InfEvento;
    TSignature signature;

    bool LerXml();
    // Why the last LerXml gave false (empty after a good reading).
    QString MsgErro;

private:
    void LerRetorno(const xml::Document &doc, const xml::Element &e);
    void LerInfEventoRet(const xml::Document &doc, const xml::Element &inf, TRetInfEvento &ret);
    // With bAutorizado the text is a registered event: one event. The
    // evento elements read, in order.
    QList<xml::Element> LerEventos(const xml::Element &pai, bool bAutorizado);
    void LerEvento(const xml::Element &inf, TInfEvento &evento);
    // The events just read are what they say, signed as they stand (a
    // registered one must be signed).
    void ConferirEventos(const QList<xml::Element> &eventos, bool bExigeAssinatura);
    // The registered event's answer is about it.
    void ConferirRegistro() const;
    void LerDetEvento(const xml::Element &det, TInfEvento &evento);
    void LerDetReforma(const xml::Element &det, TInfEvento &evento);
};
