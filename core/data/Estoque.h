#pragma once
// Stock and tax refresh of the central data module (TDM::AtualizaEstoque,
// InsertEstoque, UpdateEstoque, AtualizaTributacao).
#include <QStringList>

// The 22 tax columns a product copies from its tax group, in update order.
const QStringList &ColunasTributacao();
