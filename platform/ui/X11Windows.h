#pragma once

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

} // namespace pdv::ui
