#pragma once
// The real-time clock of the whole test process moved by a number of
// seconds: Qt's clock, the C library's time(), and the embedded database
// engine's CURRENT_TIMESTAMP all read the moved clock; the monotonic clock
// (timers, time-outs) stays as it is. For a test that needs the shop's clock
// at a given hour.
//
// Link RelogioDeslocado.cpp into the test program itself (not through a
// library), with its clock functions exported (see tests/app/fuso): they
// stand in for the C library's for every library the process loads.

#include <QDateTime>

// Moves the clock so that it reads `instante` (UTC) now and runs on from
// there. Forward only: the certificates the test servers make at the real
// time must still be valid.
void DeslocaRelogioPara(const QDateTime &instante);
// The clock back to the real time.
void RestauraRelogio();
