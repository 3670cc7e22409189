#pragma once

#include <functional>

class QKeyEvent;
class QWidget;

namespace pdv::ui {

// Two things the X11 platform needs so that every window shows on the
// screen and takes the keys typed at it. Installed once at start-up; does
// nothing on other platforms (offscreen, Wayland).
//
// Colormap: Qt gives each top-level window a private colormap of the
// default visual, never installed. The screen shows such windows, but the
// capture tools a shop uses for support (xwd -root and its kind) read a
// window whose colormap is not installed as black wherever it overlaps
// another: the closing, passwords and messages looked black in every
// screenshot. A window of the default visual takes the screen's default
// colormap instead, so every capture shows what the cashier sees.
//
// Keys: the X server sends the keys to the window that had the keyboard
// until a newly opened modal window is given it; Qt drops keys aimed at a
// window a modal one blocks, so a code typed or scanned right after a
// screen opened was lost. Such keys go to the modal window instead.
void installX11WindowFixes();

// The X server's keyboard focus is on a window of another program (the
// program started again, asking about this one). Asked of the server, since
// the toolkit learns it only a moment later. False on other platforms.
bool focoEmOutroPrograma();

// Makes `janela` the active window, as a screen does after a wait or a
// window shown over it, unless the keyboard is on a window of another
// program (the question of the program started again, which the cashier is
// answering): then it neither takes the keyboard nor rises over that
// window; the focus set in `janela` shows once the cashier comes back.
void ativaJanelaDoPrograma(QWidget *janela);

// Gives the X server's keyboard to `janela` at once, before the window of
// the program that has it goes by itself: the server's own revert (to the
// root window with no window manager; a busy manager's a moment later)
// would drop whatever the cashier types in between, unseen and unsaid.
// Does nothing when the keyboard is on another program's window, or on
// other platforms.
void passaTecladoAntesDeFechar(QWidget *janela);

// Qt's X11 event loop sets aside the keys and close messages it reads while
// events are processed without user input (a window painted during a call:
// QEventLoop::ExcludeUserInputEvents), and looks at them again only when
// another X event arrives, on a still screen maybe never: the cashier's Esc
// or close box waited for the call's own end. An event this program sends
// itself makes the loop look at them again as it next runs. Does nothing on
// other platforms.
void retomaEntradaAdiada();

// A press (or its shortcut override) that repeats a key held down. The X
// server repeats a held key as a release and a press stamped alike; Qt
// marks them by looking for the press when it takes the release, which it
// cannot do for keys it set aside (retomaEntradaAdiada) and takes later:
// those repeats reach the windows unmarked, as new presses, and an Esc held
// across a wait's end answered the messages after it unseen. True as well
// for a press Qt marked itself; on other platforms, what Qt says.
bool ehRepeticao(const QKeyEvent *tecla);

// The close messages of the window system for the program's windows, read
// as they arrive from the X server, whoever sends them and whatever time
// they carry: the window manager's WM_DELETE_WINDOW (its close box, Alt+F4,
// a simple manager's close stamped 0) and the request to the manager,
// _NET_CLOSE_WINDOW (what `wmctrl -c` sends, stamped 0). The request is
// heard itself: without a manager nobody passes it on, and a manager may
// keep it from a window a modal one blocks (openbox does, for the main
// window behind the closing).
//
// While alive, a listener is asked about each of them, the innermost
// first; one that answers true took it: the message closes no window, and
// the manager's close that follows a request it took (within seconds) is
// dropped too. Messages no listener takes go on as before. Does nothing on
// other platforms.
class OuveFechosX11 {
public:
    explicit OuveFechosX11(std::function<bool()> ouve);
    ~OuveFechosX11();
    OuveFechosX11(const OuveFechosX11 &) = delete;
    OuveFechosX11 &operator=(const OuveFechosX11 &) = delete;

private:
    std::function<bool()> m_ouve;
    bool m_ativo = false;
};

} // namespace pdv::ui
