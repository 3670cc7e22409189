#pragma once
// Reads event XML coming back from the tax authority into the event model:
// the batch answer retEnvEvento, an authorised event procEventoNFe, an
// NFeDFe wrapper holding one, a signed evento or an envEvento request.
// Reading never raises: LerXml gives false and keeps what it read so far.
// Reading a second text into the same object appends its answers.

#include "fiscal/document/EventoModelo.h"
#include "fiscal/document/Signature.h"
#include "platform/xml/XmlDom.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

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
    TInfEvento InfEvento;
    TSignature signature;

    bool LerXml();

private:
    void LerRetorno(const xml::Document &doc, const xml::Element &e);
    void LerInfEventoRet(const xml::Document &doc, const xml::Element &inf, TRetInfEvento &ret);
    void LerEvento(const xml::Element &inf);
    void LerDetEvento(const xml::Element &det);
    void LerDetReforma(const xml::Element &det);
};
