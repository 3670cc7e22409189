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

// The cashier may end the wait (Esc, or any close message of the window
// system for any window of the program, which then closes nothing: the
// close box, a manager's or a tool's close, X11Windows.h): the call is told to stop (a transfer over the network ends within about a
// second, ParadaPedida.h), and the screen goes on as soon as it has. What
// it did by then is its own outcome (an answer that arrived stands); an
// exception of a call the cashier stopped reaches the caller as
// EsperaInterrompida, in the call's own words. Other keys typed during the
// wait are kept by the keyboard's owner (Teclado.h) and decided, in order,
// once the screen's thread waits for the cashier again, by what was in
// front when they were typed; mouse clicks during the wait are dropped.

#include "platform/ui/Teclado.h"

#include <QDeadlineTimer>
#include <QList>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <stdexcept>

class QKeyEvent;
class QLabel;
class QWidget;

// False when the cashier ended the wait before the call ended.
bool ExecutaSemTravar(const std::function<void()> &chamada);

// A call the cashier stopped ended with an error of its own. Its text is
// the call's (what the stop did to it: a message that may have gone), or a
// plain "the wait was stopped" when the call said nothing.
class EsperaInterrompida : public std::runtime_error {
public:
    EsperaInterrompida();
    explicit EsperaInterrompida(std::exception_ptr causa);

    // The call's own exception (empty for one made without it): a caller
    // that tells its kinds apart rethrows it.
    const std::exception_ptr &Causa() const { return m_causa; }

private:
    std::exception_ptr m_causa;
};

// While alive on the screen's thread, the cashier's request to stop holds
// for every call after it: one Esc ends a sequence of calls (a send and the
// query that follows it), the later ones starting stopped.
class DesistenciaDaEspera {
public:
    DesistenciaDaEspera();
    ~DesistenciaDaEspera();
    DesistenciaDaEspera(const DesistenciaDaEspera &) = delete;
    DesistenciaDaEspera &operator=(const DesistenciaDaEspera &) = delete;

    // The cashier ended a wait since it began.
    bool Pedida() const { return m_pedida; }
    // The cashier's Esc was heard before it began (the sequence answers it).
    void Marca() { m_pedida = true; }

private:
    friend bool ExecutaSemTravar(const std::function<void()> &chamada);
    bool m_pedida = false;
    DesistenciaDaEspera *m_anterior;
};

// A pause of `ms` on the screen's thread as a call's wait (painted, keys
// held, Esc and the close box heard): false when the cashier ended it.
bool PausaSemTravar(int ms);

// What a window that shows a wait says about it: a call waits on the
// screen's thread and takes Esc; the cashier asked to stop it.
bool EsperaEmCurso();
bool EsperaSendoInterrompida();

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

// While alive on the screen's thread, the waits of the calls show in
// `rotulo` from their second second on (most calls answer at once):
// "Aguardando o <quem>: N s - Esc: parar de esperar", the seconds left of
// `limiteMs` (none for 0), or "Parando a espera pelo <quem>..." once the
// cashier asked to stop. The label is emptied when it goes.
class EsperaNoRotulo {
public:
    EsperaNoRotulo(QLabel *rotulo, const QString &quem, int limiteMs);
    ~EsperaNoRotulo();
    EsperaNoRotulo(const EsperaNoRotulo &) = delete;
    EsperaNoRotulo &operator=(const EsperaNoRotulo &) = delete;

private:
    void Mostra();
    QPointer<QLabel> m_rotulo;
    QString m_quem;
    QDeadlineTimer m_prazo;
    int m_vezes = 0;
    ContagemDaEspera m_contagem;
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
