#pragma once
// The shop's clock. Every wall-clock time the program shows, stores or
// prints (the sale's date and hour, vouchers, the status bar, logs, file
// names) is read in the shop's zone, whatever zone the machine is set to:
// once the company is known, the process's own zone becomes the shop's
// offset, so Qt's local time and the embedded engine's CURRENT_DATE and
// CURRENT_TIMESTAMP (the engine runs in this process) read the shop's clock.
// The fiscal instants keep working from UTC (DefinirAgoraFiscal).
//
// A Firebird server reads its own machine's clock in its own zone: this
// process cannot change it (Firebird 3 has no session zone). The program
// binds its own clock where its statements pass the time (the sale, its
// payments, the register); what the database fills by itself (column
// defaults, triggers, procedures) follows the server's clock, which the
// start-up compares with the shop's and notes in the error log when apart.

#include <QString>

namespace pdv::db {
class Database;
}

// The shop's offset ("-03:00") now, as the fiscal instants take it:
// PARAMETROS.TIMEZONE when it is an offset, else the offset of the company's
// state (its municipality's, else PARAMETROS.ESTADO_NFE, else EMPRESA.EST_EMP).
// Empty when the company has no row.
QString FusoDaLoja(pdv::db::Database &banco, int codEmpresa);

// Makes `fuso` the process's clock zone. A machine whose own zone gives that
// offset now is left exactly as it is; an empty or unreadable offset puts the
// machine's zone back. The machine's zone is the one found at the first call
// (or set by someone else since).
void AplicaFusoDaLoja(const QString &fuso);

// FusoDaLoja then AplicaFusoDaLoja on `banco`, the offset kept in VidOdo.ini
// when it changed; false (the zone left as it is) when it cannot be read. The
// main window's check calls it on the first connection of the run, so that
// a new data folder, with no FusoLoja yet, logs its run in the shop's clock.
bool DefineFusoDaLojaPeloBanco(pdv::db::Database &banco, int codEmpresa);

// FusoDaLoja then AplicaFusoDaLoja, on the register's connection, and each
// connection's ConfereRelogioDoServidor once per run into the error log: the
// start-up calls it for the company of VidOdo.ini before the login, and again
// for the company chosen. A failed read leaves the zone as it is.
void DefineFusoDaLoja(int codEmpresa);

// The shop's offset last found, kept in VidOdo.ini ([ConfiguracaoLocal]
// FusoLoja), made the process's zone before the database is reached: what
// the start-up logs while it waits on the engine reads the shop's clock too.
void AplicaFusoGuardado();

// The note for the error log when the server of `banco` reads a clock at
// least half an hour away from the shop's (a server in another zone, or
// with a wrong clock); empty when they agree or `banco` is no server.
QString ConfereRelogioDoServidor(pdv::db::Database &banco);

// "<-03>3": the POSIX TZ text of an offset in seconds east of UTC.
QByteArray ZonaPosixDoFuso(int segundos);
