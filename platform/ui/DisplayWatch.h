#pragma once
// The connection to the X server watched from a thread of its own. When it is
// lost (the server ended, the connection closed from its side) the end of
// the run is asked for, as a signal asks for it (pdv::os::requestTermination
// with pdv::os::DisplayLost), and its time limit starts at once: a main
// thread stuck in a long call still ends within it. Otherwise Qt's X11 layer
// ends the process with exit(1) the next time the main thread reads the
// connection, and never while the main thread is busy elsewhere.

namespace pdv::ui {

// Starts watching; does nothing on other platforms (offscreen, Wayland) or
// when already watching.
void watchDisplayLoss();

// True once the X server's side of the connection has hung up; false on other
// platforms and before watchDisplayLoss.
bool displayLost();

}
