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
class TVUZoIBGE;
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

// ---- Municipalities (IBGE table) ----------------------------------------------

// The one municipality lookup of the process, made on first use. Every call
// points its cache file (the file name of its setting, "VUZoIBGE.txt" when
// none) at APasta, or at the program folder when APasta is empty. Not
// guarded: main thread only.
TVUZoIBGE &ObterConsultaIBGE(const QString &APasta);
// State and name of the municipality with that code; both empty when the
// code's state is not valid or nothing is found. Lookup errors are dropped
// unless AGerarExcecao, which raises EVUZoDFeException with their message.
void ObterMunicipioPorCodigo(int ACodigo, QString &AUF, QString &AMunicipio, const QString &APasta = QString(),
                             bool AGerarExcecao = false);
// Code of the first municipality found for the name (not exact) in that
// state; 0 when none. Lookup errors reach the caller.
int ObterCodigoMunicipio(const QString &AMunicipio, const QString &AUF, const QString &APasta = QString());
