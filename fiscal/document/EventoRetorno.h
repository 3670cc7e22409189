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
// its key is a valid access key, it is an event its key's model can have
// (EventoImpossivel), and its signature, when it has one, verifies against
// it as it stands. An authorised event must be signed, and its answer must
// be about it (RespostaDeOutroEvento). An answer (retEvento) the authority
// signed verifies as it stands, and one that registers an event names an
// event its key can have.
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

// Why an event of that type (its code) cannot be of that key, naming what;
// empty when it can. An NFC-e (model 65) has no correction letter (110110)
// and no recipient's manifestation (210200, 210210, 210220, 210240); only
// an NFC-e is cancelled by substitution (110112), and then by another,
// valid NFC-e (chNFeRef), when the detail is known (`comDetalhe`).
QString EventoImpossivel(const QString &codigo, const QString &chave, const QString &chaveSubstituta = {},
                         bool comDetalhe = false);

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
    // The last LerXml read the text and refused it for what it says: a
    // signature that does not hold, an answer about another event, an
    // event its key cannot have (as against a text not understood).
    bool Recusado = false;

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
    // The answers (retEvento) of the message: signed by the authority as
    // they stand, and registering only events their keys can have.
    void ConferirRespostas(const xml::Element &mensagem) const;
    void LerDetEvento(const xml::Element &det, TInfEvento &evento);
    void LerDetReforma(const xml::Element &det, TInfEvento &evento);
};
