#pragma once
// The NFC-e of a sale: filled from the recorded sale (company, customer,
// items with their taxes and shares of the sale discount, payments with the
// change), generated, signed, validated and stored before it is sent; then
// authorized, emitted in offline contingency, or left with its number for a
// later attempt, with every failure in VENDAS_NFCE_LOG.
//
// A sale never ends with two valid NFC-e. Its number is kept from the first
// attempt on; a document that may have reached the authority
// (VENDAS.NFCE_ETAPA 'E', written before its first byte can leave) is
// resolved by a query before anything is issued again. When neither the send
// nor the query got any answer, the customer still gets a receipt: except in
// send mode "N", the sale is issued in contingency under a NEW number (one
// with the same number could never be authorized if the first was) and the
// first note is kept as an attempt to settle, cancelled or its number voided
// once the authority answers (ResolveNFCe.h). One whose send never left
// ('C') goes on as a document never sent; a sale that is authorized or has
// its contingency document is never filled again. A program that dies at
// any step leaves the sale in a stage from which EmiteNFCe (or
// ConcluiVendasPendentes at the next start) completes it.
#include "platform/base/Currency.h"

#include <QString>

#include <functional>

class NotaFiscal;

// The seller and operator lines of the last emission ("Vend: ...",
// "Operador: ..."), read by the SMS of an authorized receipt.
extern QString sLinhaVendedorNFCe, sLinhaOperadorNFCe;
// The sale screen's "CPF no cupom" box (the consumer is asked for his
// document at the end of the sale).
extern bool bCpfNoCupom;

// True when the sale's receipt is authorized or emitted in contingency.
bool EmiteNFCe(int iCodVenda);

// Signs the current note again in offline contingency, stores it, prints it
// and tells the operator. False (logged, nothing printed) when that fails.
bool EmiteNFCeContingencia(int iCodVenda);

// Stores the authorized receipt of the current note (its procNFe filled),
// prints it and, when the company asks for it, queues the SMS with the
// receipt. Errors reach the caller; the authorization is stored first.
void GravaNFCeAutorizada(int iCodVenda, const QString &sNome, const QString &sTelefone, Currency cTotalProdutos,
                         Currency cTotalDesconto);

// Appends to VENDAS_NFCE_LOG (a row that cannot be written is lost) and
// shows the message unless bSilencioso.
void GravaLogNFCe(const QString &sMensagem, int iCodVenda, bool bSilencioso = false);

// The sales of this company and register whose NFC-e was left unsettled
// (by a crash or a lost answer): each is completed through EmiteNFCe; then
// the attempts replaced in contingency are settled (ResolveNFCe.h). All
// within the start-up's time limit for its checks (PrazoVerificacoesPartida):
// one that would wait on the authority once it is spent is left as it is,
// and the cashier is told. Returns how many sales were looked at.
int ConcluiVendasPendentes();

// What the emission does up to a document ready to send: filled, numbered,
// generated, signed, validated and stored as the sale's pending document.
// The note is DM->NFCe().NotasFiscais().Items(0). False when it stopped
// (logged and shown).
struct PreparoNFCe {
    QString sNomeDestinatario, sTelefoneDestinatario;
    Currency cTotalProdutos, cTotalDesconto;
    // Set by the caller: the document is made in contingency whatever the
    // send mode (a sale whose note went unanswered).
    bool bContingencia = false;
};
bool PreparaNFCe(int iCodVenda, PreparoNFCe &preparo);

// The consumer's data typed at the end of the sale, for the recipient.
struct DadosCupom {
    QString sCPF, sNome, sEmail, sCelular;
};
// The receipt customer-data screen: shown with the sale and the stored
// values; true when the operator confirmed (the fields then hold what was
// typed). Unset: nobody is asked.
extern std::function<bool(int iCodVenda, DadosCupom &dados)> PedeDadosCupom;

// Installs the emission into the program: the authority and the DANFC-e
// printer of the central data module's NF-e component, the company choice
// that configures the component and completes the sales left unsettled,
// and the main window's send-mode items that reach the component.
void InstalaEmissaoNFCe();

// Each step of a sale's recording and emission as it is reached ("item"
// (an item about to be recorded), "fechamento-gravado" (the sale's closing
// committed, its receipt due), "numerada", "assinada",
// "pre-gravada", "saindo" (stage 'E' written, the note about to leave),
// "nao-enviada" (a send that never left, written back), "substituida" (a
// note unanswered kept aside, the sale due again), "autorizada-gravada",
// "contingencia-gravada", and the settling of a kept attempt:
// "tentativa-consultada", "substituta-autorizada", "tentativa-resolvida"):
// for the tests that stop the program at each of them.
void DefineObservadorEmissao(std::function<void(const QString &etapa)> observador);
