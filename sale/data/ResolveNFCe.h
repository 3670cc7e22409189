#pragma once
// The NFC-e a sale sent without any answer and replaced by a contingency
// document under a new number (NFCE_SUBSTITUIDAS, written by the emission),
// settled once the authority answers, so that the sale keeps exactly one
// valid document, the one the customer took:
//   - 'Q': the attempt is asked for by its key;
//   - 'A' (authorized): the substitute is sent first when it is still in
//     contingency, then the attempt is cancelled by substitution (event
//     110112 naming the substitute; the plain cancellation when the
//     substitute is not a contingency document): 'C';
//   - 'V' (not at the authority): its number is voided: 'I';
//   - found cancelled or denied: nothing to do: 'N';
//   - its cancellation refused for good (RecusasNFCe.h: the deadline past,
//     ...) or refused as a wrong request (its sequence, protocol or author):
//     'R', both documents valid at the authority; nothing is sent
//     again, the cashier is told once and the management screen keeps
//     saying it until a manager acknowledges it.
// The substitute still in contingency is sent along, so the sale ends with
// its document authorized. Each step is written as soon as the authority
// answered it and each can be asked again (a voiding or an event repeated
// is answered as done before): a stop anywhere completes at the next start
// and nothing is done twice at the authority.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct SubstituidaNFCe {
    QString sChave;
    int iCodVenda = 0;
    int iSerie = 0, iNumero = 0;
    QString sSituacao; // 'Q', 'A', 'V' (to settle), 'C', 'I', 'N', 'R' (settled)
    QString sProtocolo; // its authorization, once known
};

// The attempts still to settle: of one sale, or (0) of this company and
// register, by sale.
QList<SubstituidaNFCe> SubstituidasPendentes(int iCodVenda = 0);

struct DesfechoSubstituidas {
    // What the cashier is told, one text per attempt, without the sale.
    QStringList avisos;
    bool pendente = false; // something is left for a later try
};

// Settles the sale's attempts as far as the authority answers, each call to
// it bounded (and within the start-up's limit while it runs). bImprime: the
// substitute's DANFC-e is printed when it gets authorized here (the
// management screen's send; at the start the customer has his receipt).
DesfechoSubstituidas ResolveSubstituidas(int iCodVenda, bool bImprime);

// An attempt the authority authorized and then refused to cancel for good,
// or whose request it refused as wrong ('R'): it stays valid beside the
// sale's document.
struct RecusaDefinitiva {
    QString sChave;
    int iCodVenda = 0;
    int iNumero = 0;           // the attempt
    int iNumeroSubstituta = 0; // the sale's document, the one the customer took
    int cStat = 0;
    QString xMotivo;
    QDateTime dhRecusa;
};

// What the shop reads of it: both documents valid at the authority, why
// the attempt cannot be cancelled (or what is wrong in the request), and
// what the shop must do.
QString TextoRecusaDefinitiva(const RecusaDefinitiva &r);

// This company's final refusals nobody acknowledged yet, by sale.
QList<RecusaDefinitiva> RecusasSemCiencia();

// A manager acknowledged them: who and when are kept, and they are no
// longer shown.
void RegistraCienciaRecusas(const QStringList &chaves, int iCodUsuario);
