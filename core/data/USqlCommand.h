#pragma once
// Schema and data commands the program brings with it, applied at login to a
// database that has not received them yet. CONFIGGERAL.COMANDOSQL_PAF keeps
// the index of the first command not applied. New versions append at the
// end; an entry is never changed or removed once released.

#include <QString>

#include <functional>
#include <vector>

class QLabel;
class QProgressBar;

struct ComandoSql {
    QString sql;    // [0] the command
    QString modulo; // [1] the label shown while it runs and in its error
};

// The list, rebuilt by MontaComandosSql; always ends with one empty entry.
extern std::vector<ComandoSql> aComandosSql;

// Rebuilds aComandosSql; always true.
bool MontaComandosSql();

// Tests: another list in place of the program's (empty function: the
// program's own list again). The empty last entry is added as usual.
void DefineComandosSqlTeste(std::function<std::vector<ComandoSql>()> lista);

// Applies the entries from the counter on, each command and each counter step
// committed on its own, on the central data module's register database.
// Progress goes to the login dialog's label and gauge (either may be null).
// A failing command is reported and skipped; a failure reading the counter
// reaches the caller. Always true otherwise.
bool AtualizaBancoDados(QLabel *lblMensagem = nullptr, QProgressBar *ggProgress = nullptr);

// E-mail signature named in the error text (empty until an e-mail screen sets it).
extern QString sRodapeEmail;
