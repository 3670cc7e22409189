#pragma once
// Steps the two halves of the emission share: the stage of the sale's NFC-e
// in VENDAS.NFCE_ETAPA and the store of the signed document before it is
// sent.
#include <QString>

class NotaFiscal;
namespace pdv::db {
class Transaction;
}

// Tells the emission's observer (tests) that a step was reached.
void AvisaEtapaEmissao(const QString &etapa);

// Stores the signed note as the sale's document before it is sent: its key,
// emission date and XML, no protocol, in the given transaction, which is
// then committed. With bEnviando the stage becomes 'E' (sent, not yet
// answered) in the same write.
void GravaPendente(int iCodVenda, NotaFiscal &nota, bool bEnviando, pdv::db::Transaction &tr);
