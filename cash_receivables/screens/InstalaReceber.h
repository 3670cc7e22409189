#pragma once
// The receivables as the program reaches them: the payment screens of the
// sale closing (customer credit, cheques, credit-sale customer data, card
// typed by hand), the credit-sale customer screen as the module the start-up
// creates, the look-ups they open and the receivables screen
// ("TFrmContasRecRec"). Called by the start-up with the other areas.
void InstalaReceber();
void DesinstalaReceber();
