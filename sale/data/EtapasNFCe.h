#pragma once
// Steps the two halves of the emission share: the stage of the sale's NFC-e
// in VENDAS.NFCE_ETAPA and the store of the signed document before it is
// sent.
#include <QString>

class NotaFiscal;
class TNFe;
struct RespostaSefaz;
struct TDANFCeConfig;
namespace pdv::db {
class Transaction;
}

#include <functional>

// Tells the emission's observer (tests) that a step was reached.
void AvisaEtapaEmissao(const QString &etapa);

// One call to the authority of at most `limiteMs`: off the screen's thread,
// the screen painted and its keys held back, while the status window says
// what it waits for (`espera`, with %1 for the seconds left) and counts down.
void ChamaAutoridadeNFCe(const QString &espera, qint64 limiteMs, const std::function<void()> &chamada);
// `ms`, cut to what is left of the start-up's checks.
qint64 NoPrazoDaPartida(qint64 ms);
// The shortest call to the authority worth making.
inline constexpr qint64 kChamadaMinimaNFCeMs = 1000;

// Stores the signed note as the sale's document before it is sent: its key,
// emission date and XML, no protocol, in the given transaction, which is
// then committed. With bEnviando the stage becomes 'C' (its send started,
// nothing of it left yet) in the same write; the send makes it 'E' (may be
// at the authority) durably before its first byte can leave.
void GravaPendente(int iCodVenda, NotaFiscal &nota, bool bEnviando, pdv::db::Transaction &tr);

// Puts the authority's authorization of the key on the note (procNFe).
void AplicaProtocolo(NotaFiscal &nota, const RespostaSefaz &r, const QString &chave);

// Stores the note's authorization on the sale (key, protocol, the signed
// document with the protocol as received, QR code; no contingency pending)
// in its own step. The stage becomes `etapa`: 'I' while the receipt is
// still to be printed, 'F' when nothing more is due.
void ArmazenaAutorizada(int iCodVenda, NotaFiscal &nota, const QString &etapa = QStringLiteral("I"));

// A receipt whose print had failed (stage 'R') was printed again: nothing
// more is due for it.
void ConcluiReimpressaoNFCe(int iCodVenda);

// The DANFC-e of a note through the installed printer, on paper (with the
// central data module's settings) or as a PDF. The shop's name and address
// print as the shop writes them: the XML carries them through the accent
// filter, so a document read back from it (a reprint, a contingency note
// sent later) would otherwise lose the accents its first print showed.
void ImprimeDANFCe(TNFe &nfe);
QString ImprimePDFDANFCe(TNFe &nfe, const TDANFCeConfig &config);
// Another print of the note (an event of it), its shop's name and address
// as the shop writes them while `impressao` runs.
void ImprimeComTextosDaLoja(TNFe &nfe, const std::function<void()> &impressao);
