#pragma once
// The SmartTEF payment orders this station sent and has not seen settled,
// kept in the program folder (SMARTTEF.TXT, one line per order), so that an
// order approved on the terminal just before a stop of the program is found
// at the next start, as the PIX charges left open are:
// - the sale's closing was recorded with it: nothing to do, the line goes;
// - paid, the sale still open: the cashier is told (sale, amount, brand,
//   NSU) at every start until the sale is closed; the sale's closing offers
//   that payment on its form and its SmartTEF screen takes it without a new
//   order; closing the sale another way reverses it first;
// - paid, the sale closed another way or cancelled: reversed at the service;
// - still open at the service: cancelled, so the terminal cannot take a
//   payment for a sale that was left;
// - cancelled or refused: the line goes.
// A service that does not answer leaves the line for the next start.

#include "platform/base/Currency.h"
#include "tef/smarttef/VUZoTEFSmartTEFAPI.h"

#include <QList>
#include <QString>

struct OrdemSmartTefPendente {
    int iCodVenda = 0;
    int iCodFormaPagamento = 0;
    QString sChargeId;
    QString sPayIdent; // empty until the service gave it
    QString sValor;    // as sent, "49.80"; once approved, as paid
    bool bAprovada = false; // the terminal's payment was confirmed
    QString sDetalhe = QString(); // once approved: "VISA NSU 1234"
};

// The service's error as the cashier reads it: "HTTP <status>: <message>".
QString TextoErroSmartTef(const TVUZoSmartTEFError &e);

QString ArquivoSmartTefPendente();
// A file that cannot be read gives no order (and is kept).
QList<OrdemSmartTefPendente> OrdensSmartTefPendentes();
// Adds or updates the order of that charge id (and payment identifier).
void GuardaOrdemSmartTef(const OrdemSmartTefPendente &ordem);
// Forgets the order of that charge id and payment identifier.
void EsqueceOrdemSmartTef(const QString &sChargeId, const QString &sPayIdent);
// The approved orders of a sale.
QList<OrdemSmartTefPendente> OrdensAprovadasDaVenda(int iCodVenda);
// The amount of an order as kept; zero when it cannot be read.
Currency ValorOrdemSmartTef(const OrdemSmartTefPendente &ordem);

// The store's SmartTEF settings of a payment form (tokens and CNPJs of
// FORMAS_PAGAMENTO, the service's address and CA of VidOdo.ini [SmartTEF]).
struct ConfiguracaoSmartTef {
    QString sSerialPOS;
    int iTipoRecebimento = 0;
};
ConfiguracaoSmartTef ConfiguraSmartTef(TVUZoSmartTEF &smartTef, int iCodFormaPagamento);

// Whether the sale's closing was recorded with that payment form.
bool VendaRegistradaComForma(int iCodVenda, int iCodFormaPagamento);
// Whether the sale can no longer be closed: closed (another way) or cancelled.
bool VendaEncerrada(int iCodVenda);

// Reverses an approved order at the service (the sale is closed another
// way) and forgets it. False, with the reason, when the service did not
// reverse it: the order stays.
bool EstornaOrdemSmartTef(const OrdemSmartTefPendente &ordem, QString &sErro);

// Settles the orders left by an earlier run (see above). Returns what the
// cashier was told.
QStringList ResolveSmartTefPendente();
