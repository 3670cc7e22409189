#pragma once
// A cancellation event the authority did not register because one like it
// is registered already (573, typically a first request whose answer was
// lost), or because of the note's own situation, is settled by asking for
// the key: a note the query shows cancelled is cancelled, and the answer
// carries the registered cancellation (its protocol, when it was
// registered and its procEventoNFe). Nothing is taken for done on the
// refusal alone. The management screen's cancellation and the settling of
// a note replaced in contingency both ask this way.
#include "sale/data/ServicosNFCe.h"

#include <QString>

#include <optional>

// The refusals the query settles: 573 and those about the note's situation.
bool CancelamentoRecusadoPedeConsulta(int cStat);

// One query of the key, bounded by `limiteMs`, off the screen's thread
// while the status window says `espera` (its %1 the seconds left); what it
// answered is written to the sale's log after `assunto`.
RespostaSefaz ConsultaDepoisDoCancelamento(int iCodVenda, const QString &sChave, const QString &espera,
                                          qint64 limiteMs, const QString &assunto);

// What the query said, as the end of a sentence for the cashier ("a
// consulta da NFC-e 1 " + this): "respondeu 100 - ...", "não teve
// resposta"...; no query: "não pôde ser feita agora".
QString TextoDaConsulta(const std::optional<RespostaSefaz> &consulta);
