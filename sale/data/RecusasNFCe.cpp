#include "sale/data/RecusasNFCe.h"

RespostaCancelamento ClassificaCancelamento(int cStat)
{
    switch (cStat) {
    case 135: // registered and linked to the note
    case 155: // registered after the legal period: cancelled all the same
        return RespostaCancelamento::Registrado;
    case 573: // duplicate event: the same type and sequence are registered
        return RespostaCancelamento::Duplicado;
    // The cancellation period only grows shorter with time.
    case 501: // request out of time (authorized more than the days allowed)
    case 220: // cancellation period beyond what the law allows
    case 596: // event presented after its deadline
    case 770: // NFC-e authorized more than 24 hours ago
    // Facts registered at the authority, never taken back by the issuer.
    case 219: // the goods' circulation was recorded
    case 221: // the recipient confirmed the receipt
    case 304: // the note has a SUFRAMA event
        return RespostaCancelamento::Definitiva;
    // The request names what the authority holds otherwise: the same
    // request gets the same answer.
    case 594: // event sequence number above the one allowed
    case 222: // authorization protocol differs from the registered one
    case 574: // the event's author differs from the note's issuer
        return RespostaCancelamento::PedidoErrado;
    // The note is not an authorized one (any more): its query says what it is.
    case 218: // already cancelled
    case 420: // cancellation of a cancelled note
    case 580: // the event needs an authorized note
        return RespostaCancelamento::Consultar;
    default:
        return RespostaCancelamento::Repetir;
    }
}

QString PorQueNaoCancela(int cStat)
{
    switch (cStat) {
    case 219:
        return QStringLiteral("a SEFAZ já registrou a circulação da mercadoria");
    case 221:
        return QStringLiteral("o destinatário já confirmou o recebimento");
    case 304:
        return QStringLiteral("a nota já tem evento da SUFRAMA");
    case 770:
        return QStringLiteral("o prazo de cancelamento, de 24 horas depois da autorização, já passou");
    default:
        return QStringLiteral("o prazo de cancelamento já passou");
    }
}

QString PorQueOPedidoFoiRecusado(int cStat)
{
    switch (cStat) {
    case 594:
        return QStringLiteral("o número de sequência do evento no pedido é maior que o permitido");
    case 222:
        return QStringLiteral("o protocolo de autorização que o pedido informa difere do que a SEFAZ tem registrado "
                              "para a NFC-e");
    case 574:
        return QStringLiteral("o autor do pedido (o CNPJ informado nele) difere do emitente da NFC-e");
    default:
        return QStringLiteral("o pedido não confere com o que a SEFAZ tem registrado");
    }
}

RespostaInutilizacao ClassificaInutilizacao(int cStat)
{
    switch (cStat) {
    case 102: // voided
        return RespostaInutilizacao::Inutilizado;
    case 563: // the same range was voided before
    case 206: // the number is voided at the authority
    case 256: // a number of the range is voided: the range is this one number
        return RespostaInutilizacao::JaInutilizado;
    case 241: // a number of the range was used
        return RespostaInutilizacao::NumeroUsado;
    default:
        return RespostaInutilizacao::Repetir;
    }
}
