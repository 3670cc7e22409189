#pragma once
// The card payments in the program: the TEF menu's screen, the card payment
// the sale closing calls (PagamentoCartao()), and the resolution, at the
// company choice of each start, of a card closing an earlier run left open.

void InstalaTef();
void DesinstalaTef();

// What the start-up runs: settles a closing left open, if any.
void ResolveTefNaPartida();
