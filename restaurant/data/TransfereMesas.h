#pragma once
// Moving tabs between tables, each move one transaction so that no line is
// lost and no tab is left half moved.
#include "platform/db/Transaction.h"

#include <QList>

enum class Transferencia {
    Transferida, // the tab took the free number
    Juntada,     // its lines went into the destination's open tab
    SemOrigem,   // the origin has no open tab
};

// The open tab of `origem` moves to `destino`: to a free number whole (the
// tab and its lines remember the origin), into an occupied one by joining
// (the origin's tab, left empty, is closed). Both totals are written again.
// Runs in `tr`; the caller commits.
Transferencia TransfereMesa(pdv::db::Transaction &tr, int origem, int destino);

// Closes several cards into one table: the lowest card number whose table
// has an open tab is the target; every other card's open tab has its lines
// joined into it and is deleted; cards without an open tab add nothing.
// Returns the target table, 0 when no card has an open tab. Runs in `tr`.
int FechaFichas(pdv::db::Transaction &tr, const QList<int> &mesas);
