#pragma once
// Access key (chave de acesso) of the fiscal documents and the checks of the
// codes the XML writers put into a document. The pure rules are shared with
// the document library (ChaveAcessoDFe.h); what is here needs the services:
// their exception and the component's time-zone configuration.

#include "fiscal/document/ChaveAcessoDFe.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

class TVUZoDFe;
enum class TTimeZoneModoDeteccao : uint8_t;

// ---- XML helpers around signing ---------------------------------------------

// Value of the attribute (default "Id") of the first element named AElemento
// (or the first such attribute). Raises EVUZoDFeException when unquoted.
QString ExtrairURI(const QString &AXML, const QString &AElemento = QString(), const QString &AAtributo = QString());

// ---- Time zones --------------------------------------------------------------

// The current time in the configured zone: the local time unchanged under
// tzSistema; under tzManual and tzPCN, UTC moved by the configured zone (the
// manual text, or the state's offset). AAgora (UTC) replaces the clock.
QDateTime DataHoraNoFuso(TTimeZoneModoDeteccao AModo, const QString &ATimeZoneStr, const QString &AUF,
                         const QDateTime &AAgora = QDateTime());
TDateTime DataHoraNoFusoConfigurado(const TVUZoDFe &ADFe);
