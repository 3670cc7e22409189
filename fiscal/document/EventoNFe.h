#pragma once
// The envEvento request of the NF-e layout: one envEvento with the batch
// number and one evento (infEvento + detEvento by type) per event of the
// batch. It only builds text: signing, validation and sending belong to the
// event web service. Data problems become alert lines in ListaDeAlertas;
// the request is then produced in full.

#include "fiscal/document/EventoModelo.h"
#include "fiscal/document/XmlWriterBase.h"

#include <cstdint>

class TEventoNFe : public TVUZoXmlWriter {
public:
    TEventoNFe() = default;

    int64_t idLote = 0;
    TInfEventoCollection Evento;
    // Layout version of the event service ("1.00"): versao of envEvento,
    // evento and detEvento, and verEvento.
    QString Versao = QStringLiteral("1.00");
    // UTC offset ("-04:00") written after every date-time when the
    // configuration fixes one (manual or system time zone); empty: the
    // offset of the state the date-time belongs to.
    QString TimeZoneStr;
    // The generated request, without line breaks.
    QString XmlEnvio;

    // True; also stores each event's Id in InfEvento.id. Justifications are
    // normalised in place first; one the layout cannot take, or an NFC-e
    // EPEC without its recipient, raises EVUZoException before anything is
    // built.
    bool GerarXml() override;

protected:
    std::unique_ptr<TVUZoXmlWriterOptions> CriarOpcoes() const override
    {
        return std::make_unique<TVUZoXmlWriterOptions>();
    }

private:
    void ConferirEvento(TInfEvento &evento);
    xml::Element GerarEvento(TInfEventoCollectionItem &item);
    xml::Element GerarDetEvento(const TInfEvento &evento);
    // Classic layouts; false when the type has none here.
    bool GerarDetClassico(xml::Element &det, const TInfEvento &evento);
    // IBS/CBS layouts (types 79 to 93); false when the type is not one.
    bool GerarDetReforma(xml::Element &det, const TInfEvento &evento);
    void GerarDestEPEC(xml::Element &pai, const TDetEvento &det, bool comIE);
    void GerarCNPJCPF(xml::Element &pai, const QString &documento, const QString &idCNPJ,
                      const QString &idCPF);
    // "yyyy-MM-ddTHH:mm:ss" followed by the offset the time was read with,
    // else that of the state.
    QString DataHoraComFuso(TDateTime dataHora, const QString &uf, const TFusoLido &lido = {}) const;
    void Anexar(xml::Element &pai, const xml::Element &filho) { pai.appendChild(filho); }
};
