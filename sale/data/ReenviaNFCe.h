#pragma once
// A receipt's fiscal state settled after its sale: the authority asked for
// the situation of its key and the answer stored as what it is, the receipt
// sent again, or printed again when it is authorized already.
//
// Only an authorization (cStat 100, or 150 out of time) makes a receipt
// authorized: its protocol goes into the stored document and the sale. A
// receipt the authority reports cancelled (101, 151, 155) gets its
// cancellation recorded; one reported denied (110, 301 to 303) is logged
// and stays without a protocol. A contingency receipt is sent as it was
// signed and printed: its key names the contingency emission, so changing
// it would make the printed receipt and the authorized one differ.
#include "sale/data/GerenciaNFCe.h"

#include <QDateTime>
#include <QString>

// What the authority said about a key.
struct RespostaConsultaNFCe {
    int cStat = 0;
    QString xMotivo;
    // The query's protocol: the authorization's, or the cancellation's for
    // a cancelled receipt.
    QString sProtocolo;
    QDateTime dhRecbto;
    // The authorization as the authority keeps it (protNFe), when it sent it.
    QString sProtocoloAutorizacao;
    QDateTime dhAutorizacao;
    QString sXmlProtocolo, sDigestProtocolo;
    // A cancelled receipt's registered cancellation event, as received.
    QString sXmlCancelamento;

    bool autorizada() const { return cStat == 100 || cStat == 150; }
    bool cancelada() const { return cStat == 101 || cStat == 151 || cStat == 155; }
    bool denegada() const { return cStat == 110 || (cStat >= 301 && cStat <= 303); }
};

// Asks the authority for the key through the central data module's NF-e
// component. Communication errors (and an invalid key) raise.
RespostaConsultaNFCe ConsultaSituacaoNFCe(const QString &chave);

// Divergente: the authority holds another document under the key.
enum class DesfechoConsulta { Autorizada, Cancelada, Denegada, Divergente, Pendente };

// Query and store: the situation of the sale's key, stored as it is. An
// authorized receipt is printed when bImprime (a printer failure is told:
// the authorization stays stored). Pendente when the authority does not
// have it (or gave no verdict): nothing was written.
DesfechoConsulta ConsultaEGravaNFCe(const NFCeDaVenda &v, bool bImprime, RespostaConsultaNFCe *situacao = nullptr);

// "Consultar NFC-e": query and store without printing, then the answer
// shown (reason, key, protocol, status, date).
void ConsultaNFCe(const NFCeDaVenda &v);

// "Enviar NFC-e": a sale that replaced an unanswered note in contingency
// has it settled (ResolveNFCe.h); otherwise a stored receipt without
// protocol is first looked up at the authority; a contingency one is then
// sent as stored (authorized: stored, printed and announced by SMS); an
// authorized one is printed again; one never sent (or not found) is emitted
// again for its sale when every product has an 8-digit NCM. Every outcome
// is told.
void ReenviaNFCe(const NFCeDaVenda &v);
