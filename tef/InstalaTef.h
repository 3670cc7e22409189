#pragma once
// The card payments in the program: the TEF menu's screen, the card payment
// the sale closing calls (PagamentoCartao()), and the resolution, at the
// company choice of each start, of a card closing an earlier run left open.

void InstalaTef();
void DesinstalaTef();

// The card payments of the sale closing (sale/screens/PagamentosFechamento.h)
// over the screens: SmartTEF's approval, and the file-exchange TEF, which has
// the closing recorded through the closing's own routine once every card is
// approved. False when nothing was paid (or no screen is installed).
struct PedidoSmartTefFechamento;
struct PedidoTefDiscadoFechamento;
bool SmartTefFechamento(const PedidoSmartTefFechamento &pedido);
bool TefDiscadoFechamento(const PedidoTefDiscadoFechamento &pedido);
// The SmartTEF payment approved for a sale before a stop (SmartTefPendente.h),
// and its reversal when the sale is closed another way.
struct SmartTefAprovado;
class QString;
SmartTefAprovado SmartTefAprovadoVenda(int iCodVenda);
bool EstornaSmartTefVenda(int iCodVenda, QString &sErro);

// What the start-up runs: settles a closing left open, if any (and the
// SmartTEF orders left open, SmartTefPendente.h).
void ResolveTefNaPartida();
