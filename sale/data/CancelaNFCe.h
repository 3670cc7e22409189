#pragma once
// The cancellation event of an authorized receipt with the cancellation of
// its sale, and the voiding of NFC-e numbers at the authority.
//
// A cancellation the authority registered is written on the sale in one
// transaction: the sale, its items, its stock exit and (when the company
// says so) its receivables and cheques. When that write fails the event is
// logged with its protocol; "Consultar NFC-e" then finds the receipt
// cancelled at the authority and writes the same records.
#include "sale/data/GerenciaNFCe.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

struct RegistroCancelamento {
    QString sProtocolo;            // of the cancellation event
    QString sMotivo;               // the justification (200 characters kept)
    QString sIdEvento;             // the event's Id without its leading "ID"
    QString sXmlEvento;            // the registered event as received
    QDateTime dhCancelamento;
    // The receipt's authorization, for a sale that does not have it yet.
    QString sProtocoloAutorizacao;
    bool bExcluiFinanceiro = false; // delete the sale's receivables and cheques
};

// Writes the cancellation on the sale's records in one transaction; errors
// raise and nothing is written. False, and nothing written, when the sale
// holds a cancellation already (another station or request wrote it).
bool GravaCancelamentoNFCe(int iCodVenda, const RegistroCancelamento &r);

// What "Cancelar NFC-e" checks before its panel is shown; false after
// telling why.
bool PodeCancelarNFCe(const NFCeDaVenda &v);

enum class DesfechoCancelamento {
    Parado,   // refused before the event was sent (the panel stays)
    Concluido // the event went out: registered or not, it was told
};
// "Enviar Cancelamento do Cupom Fiscal": justification (15 to 200
// characters), cheques and receivables of the sale, the special password
// "J13633", the event, the records and the event's print. The event is one
// request, waited for off the screen's thread under the status window's
// countdown (Esc ends the wait); keys typed meanwhile answer nothing. A
// refusal as registered already (573) or about the note's situation is
// settled by the key's query (ConfereCancelamento.h): the cancellation it
// finds registered is written and printed as this one would have been.
// Every outcome is told and logged on the sale; nothing is written for a
// cancellation the authority did not confirm.
DesfechoCancelamento CancelaNFCe(const NFCeDaVenda &v, const QString &sJustificativa);

// A cancellation written on its sale whose event is printed later: the
// sale, and its event as the authority registered it.
struct CancelamentoAImprimir {
    NFCeDaVenda venda;
    QString xmlEvento;
};
struct CancelamentosConferidos {
    QStringList avisos;                     // one line per sale for the start's notice
    QList<CancelamentoAImprimir> imprimir; // once the notice was read
};

// The cancellations of the company whose request went out and whose
// registration the station never learnt (no answer, or a run that stopped
// while it waited; NFCE_CANCELAMENTOS_ENVIADOS keeps each from before it
// leaves): each is settled by the key's query while `haTempo` says there is
// time for a call, every one before anything is printed. Registered, it is
// written on the sale and its event left to print; not registered, the
// request is dropped; no answer, it waits for the next start.
CancelamentosConferidos ConfereCancelamentosEnviados(const std::function<bool()> &haTempo);
// Prints the event of each cancellation settled so; what failed, one line
// per sale.
QStringList ImprimeCancelamentosConferidos(const QList<CancelamentoAImprimir> &cancelamentos);

struct PedidoInutilizacao {
    int iAno = 0;    // four digits
    int iSerie = 0;
    int iInicial = 0, iFinal = 0;
    QString sJustificativa;
};
// The voiding request the list's "Inutilizar" prepares for a sale: this
// year, its series and its number.
PedidoInutilizacao InutilizacaoDaVenda(const NFCeDaVenda &v);
// "Enviar Inutilização": voids the range at the authority, then records it
// (INUTILIZACOES) and marks the sales of this company and environment that
// carry those numbers, in one transaction. False when the justification was
// refused (nothing sent); true otherwise, every outcome told.
bool InutilizaNFCe(const PedidoInutilizacao &p);
