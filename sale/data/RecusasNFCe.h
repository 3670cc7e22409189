#pragma once
// What the authority's answer to a cancellation event (110111, 110112) or
// to the voiding of a number means for the NFC-e it is about. A refusal
// whose cause no later try can remove (a deadline past, a fact registered
// at the authority) is final: sending the same request again only gets the
// same answer. A refusal about the note's own situation is settled by
// asking for the key. A request that is wrong in itself (its sequence, the
// protocol it names, its author) gets the same answer as long as it is sent
// as it is: it is not sent again blindly either. Anything else (the service
// down, the certificate, the clock, a request the authority could not take)
// is worth another try once the cause is mended.
#include <QString>

enum class RespostaCancelamento {
    Registrado, // 135, 155: the note is cancelled
    Duplicado,  // 573: an event of this type and sequence is registered: the query confirms it
    Definitiva, // the note stays authorized for good
    PedidoErrado, // the request itself is wrong: sent as it is, it never passes
    Consultar,  // about the note's situation (already cancelled, not authorized): the query settles it
    Repetir,    // another try may pass
};
RespostaCancelamento ClassificaCancelamento(int cStat);

// For a final refusal: why the note cannot be cancelled any more, in plain
// words ("o prazo de cancelamento já passou").
QString PorQueNaoCancela(int cStat);

// For a wrong request: what is wrong in it, in plain words ("o autor do
// pedido ... difere do emitente da NFC-e").
QString PorQueOPedidoFoiRecusado(int cStat);

enum class RespostaInutilizacao {
    Inutilizado,    // 102
    JaInutilizado,  // the number was voided before: 563, 206, 256
    NumeroUsado,    // 241: a note holds the number after all
    Repetir,
};
RespostaInutilizacao ClassificaInutilizacao(int cStat);
