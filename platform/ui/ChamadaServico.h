#pragma once
// A call to an outside service that keeps the screen painted: it runs on a
// worker thread while the calling thread's event loop waits, user input held
// back (timers and repaints still run). An exception of the call reaches the
// caller.
//
// An end asked while a call runs (the screen thread's loops told to end:
// QCoreApplication::exit, as a close of the main window does) never leaves
// the screen's thread waiting for a worker that waits for it: the call is
// still served (its steps on the screen's thread run) and waited for, on
// screen, at most the time FimDuranteChamada gives; then the run ends
// without it. The end's time limit (ExitDeadline.h) starts there.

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

// What an end asked during a call does. The wait counts from the first call
// that meets the end and holds for every call after it; the window
// "Fechando o programa" says what is waited for and the seconds left.
struct FimDuranteChamada {
    // How long the calls are waited for.
    int esperaMs = 2000;
    // The end once the wait is over with a call still running (the run's
    // orderly end from outside). Called once; where it returns, the call is
    // waited for until it ends.
    std::function<void()> semEsperar;
};

// Sets it (the program's start-up), and forgets an end met before.
void DefineFimDuranteChamada(FimDuranteChamada fim);
