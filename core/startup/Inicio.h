#pragma once
// The program's main block: the check for a running window, the long-lived
// modules, the main window, the central data module with the login, and the
// end of the run.

#include "platform/ui/ExceptionGuard.h"

#include <QString>

#include <functional>

class TFrmPadraoVidODo;

// Steps 1 and 2: a running copy of this program, found by the title its
// main window registers (a copy with the same temporary folder and data
// folder). Yes to the question asks it to close and waits, a bounded time
// told on screen, until `fechou` holds (by default: the title is free), so
// this copy can go on (true); given up (Esc, the wait over) before the copy
// acts on it, the request is taken back and the copy brought back, and the
// caller's own check (`fechou`, the folder's lock) tells that it still runs
// (true as well); once the copy has begun to close it is waited for with no
// way back. No brings it back to its normal state and the program ends
// (false).
bool VerificaJanelaAberta(const QString &titulo = PdvApplication::title(),
                          const std::function<bool()> &fechou = {});

// One station per data folder: the data folder's lock, taken before the
// program writes anything there. Held by another station: the question of
// VerificaJanelaAberta when it is a copy this one can reach, else a message
// naming the holder, nothing written. Held by a tool (pdv-dbtool): waited
// for, a bounded time, told on screen. A lock that cannot be taken (the
// folder unusable, the file another user's) is refused the same way, naming
// the file and its owner. -1 when this program holds the folder and goes on;
// otherwise the exit status to end with (0: the user chose to keep the
// running copy; 1: the folder stays held or its lock unusable).
int TomaPastaDeDados();
// The data folder's disk is below the room a start needs: main() then takes
// no lock (its file would be left behind) and TomaPastaDeDados refuses the
// start, writing nothing in the folder.
bool PastaDeDadosSemEspaco();

// Steps 3 to 5: brand, the first modules, main window, central data module
// with the login and company choice, then the modules that work on its
// connections (reports and the rest). The main window, not yet shown, when
// a user has logged in and chosen a company; nullptr when the program must
// end (nothing of the session is left behind then).
TFrmPadraoVidODo *CriaModulosEJanela();

// CriaModulosEJanela, then the main window shown (its first show loads the
// register and builds the menus): the program as it stands when the message
// loop starts. nullptr when the run ends before (the window closed while
// it started included).
TFrmPadraoVidODo *AbrePrograma();

// Frees what CriaModulosEJanela created (the main window included).
void FinalizaPrograma();

// The whole run for main(): the running-window check, AbrePrograma, the
// message loop, the end. The areas' modules and hooks are installed before
// (app/Programa.h).
int ExecutaPrograma();

// True once a user has logged in and chosen a company in this run.
bool LoginConcluido();

// exit() called during ExecutaPrograma's run (Qt's X11 layer calls exit(1)
// when the connection to the display breaks): the run ends here as a signal
// ends it, before any exit handler, and the process with `status`. Returns,
// doing nothing, outside the run: exit() then goes on as usual.
void EncerraPorExit(int status);

// The end of the process for main(), after DesinstalaPrograma: the
// connections still open closed, the database engine shut down, then _exit,
// within the time limit of the end. The exit handlers do not run: the
// engine's would run its shutdown again, and with a connection attached that
// can spin for ever holding the engine's lock folder.
[[noreturn]] void TerminaPrograma(int status);
