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

// The start-up's check of open charges of this station.
void ResolvePixNaPartida();
