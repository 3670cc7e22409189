#pragma once
// Access key (chave de acesso) of the fiscal documents and the checks of the
// codes the XML writers put into a document. The pure rules are shared with
// the document library (ChaveAcessoDFe.h); what is here needs the services:
// their exception and the component's time-zone configuration.

#include "fiscal/document/ChaveAcessoDFe.h"
#include "fiscal/document/FusoHorario.h"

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

// The offset ("-03:00") the configuration gives a date-time of a document of
// the state AUF (abbreviation; empty: none known) at the real instant
// AInstante (invalid: now): under tzManual the manual text when it is an
// offset a shop may set (FusoDaLoja), under tzSistema the machine's zone at
// that instant, else (and for any other manual text) the state's offset,
// Brasília's when the state is unknown.
QString FusoConfigurado(TTimeZoneModoDeteccao AModo, const QString &ATimeZoneStr, const QString &AUF,
                        const QDateTime &AInstante = QDateTime());
// The same for the component's configuration and a document of the state
// code ACUF (0: the configured state).
QString FusoConfigurado(const TVUZoDFe &ADFe, int ACUF, const QDateTime &AInstante = QDateTime());
// The current time in the configured zone: the local time unchanged under
// tzSistema; under tzManual and tzPCN, UTC moved by the configured zone (the
// manual text, or the state's offset). AAgora (UTC) replaces the clock.
QDateTime DataHoraNoFuso(TTimeZoneModoDeteccao AModo, const QString &ATimeZoneStr, const QString &AUF,
                         const QDateTime &AAgora = QDateTime());
TDateTime DataHoraNoFusoConfigurado(const TVUZoDFe &ADFe);
// Every fiscal instant the program stamps goes through here: now (or AAgora)
// in the configured offset for a document of the state code ACUF (0: the
// configured state), set into the field with its offset kept beside it, so
// the machine's clock zone never reaches the document.
void DefinirAgoraFiscal(const TVUZoDFe &ADFe, int ACUF, TDateTime &ACampo, TFusoLido &AFuso,
                        const QDateTime &AAgora = QDateTime());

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
