#pragma once
// PIX in the program: the data module the start-up creates (dmPix), the
// charge screen behind the sale closing's and the receiving screen's PIX
// payment, and, after the company choice of each start, the check of the
// charges an earlier run left open at their provider (a payment found is
// recorded and told to the cashier; the charge is removed otherwise).
#include "sale/screens/PagamentosFechamento.h"

void InstalaPix();
void DesinstalaPix();

// The charge screen for the order, modal; what it received (empty sE2E:
// nothing).
RespostaCobrancaPix CobrancaPixTela(const PedidoCobrancaPix &pedido);

// The start-up's check of open charges of this station: each payment found
// is told with what to do next (a sale still open is closed with it; one
// received another way has it given back to the payer).
void ResolvePixNaPartida();

// Before a sale takes any payment: its charges the provider kept payable are
// queried (and their removal tried again). A payment found is recorded as
// the sale's PIX; a charge still payable holds the sale until the cashier
// decides to receive it another way, a later payment of that charge being
// then given back.
PixAbertoVenda ResolvePixAbertoDaVenda(int iCodVenda);
