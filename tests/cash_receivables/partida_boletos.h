#pragma once
// The start settles what the bank is owed beside it, once the main window
// is up: a test that reads what the start did waits for it first.
#include "cash_receivables/boletos/udmBoletos.h"

#include <QDeadlineTimer>
#include <QTest>

// False when the start's remittance work did not end within `ms`.
inline bool EsperaPartidaDosBoletos(int ms = 120000)
{
    const QDeadlineTimer prazo(ms);
    while (boletos::PendenciasDaPartidaAgendadas()) {
        if (prazo.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}
