#pragma once
// Cash drawer: the pulse goes through the receipt printer it hangs on.

#include <QString>

// Opens the drawer. Only mode 4 (the drawer on the register's receipt
// printer, CAIXA.NFCE_IMPRESSORA) is handled: a printer shared on this
// computer (a bare name, without "\" or ":") gets ESC "p" NUL CR LF
// (1B 70 00 0D 0A) through its mapped destination. Other modes, names with a
// path or a port, and every error do nothing: the sale goes on.
void AbreGaveta(int iModo);
// The same, for the menu command: empty when the pulse went out, else why
// the drawer did not open (never raises).
QString AbreGavetaMotivo(int iModo);

// The bytes of the pulse.
inline constexpr char BYTES_GAVETA[] = {'\x1B', 'p', '\0', '\r', '\n'};
