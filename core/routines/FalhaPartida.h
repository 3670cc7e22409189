#pragma once
// Start-up failures: why a database of VidOdo.ini could not be opened, told
// in words the shop understands and naming the real file; and the record of
// a failure that ends the run (error log, message, non-zero exit status).

#include <QString>
#include <QStringList>

// Explains a failed connection. `tentados` are the names tried, the one of
// the INI file first (the extension swaps after it); `erroMotor` is what the
// database engine said for the file that exists, if any; `chave` is the
// VidOdo.ini key the name came from.
QString DescreveFalhaBanco(const QStringList &tentados, const QString &erroMotor, const QString &chave);

// The engine's text says another process holds the database file.
bool BancoEmUsoPorOutro(const QString &erroMotor);

// A folder the program must write to (settings, logs): empty when it can,
// else the message that names it.
QString VerificaPastaGravavel(const QString &pasta);

// The folder's lock file exists but cannot be opened (another user's file
// that only its owner may read, as a run under sudo leaves it): the message
// that names the file, its owner and this program's user. `erro` is what
// opening it said, for any other cause.
QString DescreveTravaInutilizavel(const QString &arquivo, const QString &erro);

// Writes the failure to the daily error log, shows it and marks the run as
// failed: the program ends with a non-zero exit status. A program that does
// not hold its data folder (another one does) writes nothing there: `gravaLog`
// false shows it only.
void RegistraFalhaPartida(const QString &tela, const QString &mensagem, bool gravaLog = true);
bool HouveFalhaPartida();
// Start of a run (and of each test).
void ReiniciaFalhaPartida();

// The start-up waits for what it cannot go on without (the database held by
// another program): an end meanwhile is a failed start.
void DefinePartidaEmEspera(bool emEspera);
bool PartidaEmEspera();
