#pragma once
// A call to an outside service that keeps the screen painted: it runs on a
// worker thread while the calling thread's event loop waits, user input held
// back (timers and repaints still run). An exception of the call reaches the
// caller.

#include <functional>

void ExecutaSemTravar(const std::function<void()> &chamada);

// While alive on the screen's thread, each ExecutaSemTravar there calls
// `aCadaSegundo` when its call starts and then about once a second until it
// ends: the caller's countdown of what the screen waits for. The innermost
// one counts; the one before it is back when it goes.
class ContagemDaEspera {
public:
    explicit ContagemDaEspera(std::function<void()> aCadaSegundo);
    ~ContagemDaEspera();
    ContagemDaEspera(const ContagemDaEspera &) = delete;
    ContagemDaEspera &operator=(const ContagemDaEspera &) = delete;

private:
    std::function<void()> m_anterior;
};

// Runs `passo` on the screen's thread and returns when it is done: called
// from a call that ExecutaSemTravar runs, it waits for that thread's event
// loop; on the screen's thread (or without an application) it runs at once.
// An exception of the step reaches the caller.
void NaLinhaDaTela(const std::function<void()> &passo);
