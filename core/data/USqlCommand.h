#pragma once
// Schema and data commands the program brings with it, applied at login to a
// database that has not received them yet. CONFIGGERAL.COMANDOSQL_PAF keeps
// the index of the first command not applied. New versions append at the
// end; an entry is never changed or removed once released.
//
// Every change to db/schema gets its entry here too, so that databases made
// by an earlier version reach the same schema (a test compares them). An
// entry names, in `existe`, a query that finds what it makes: a database
// that already has it (a new one, made from db/schema) skips the command.

#include <QString>

#include <functional>
#include <vector>

class QLabel;
class QProgressBar;

struct ComandoSql {
    QString sql;    // [0] the command, run as its text stands (":" included)
    QString modulo; // [1] the label shown while it runs and in its error
    QString existe = {}; // a query with a row when what the command makes is there; empty: always run
};

// The `existe` queries of the usual entries (names as the catalogue keeps
// them: upper case).
QString ExisteColuna(const QString &tabela, const QString &coluna);
QString ExisteIndice(const QString &indice);
QString ExisteTabela(const QString &tabela);
QString ExisteGerador(const QString &gerador);
QString ExisteProcedimento(const QString &procedimento);

// A special-password code of the program (AUTORIZACOES) for a database that
// lacks it, granted to the users of a super group, who hold every right.
// The flags are "S" or "N".
ComandoSql NovaAutorizacao(const QString &apelido, const QString &descricao, const char *obrigaObs,
                           const char *autorizado, const char *existirAutorizado);

// The list, rebuilt by MontaComandosSql; always ends with one empty entry.
extern std::vector<ComandoSql> aComandosSql;

// Rebuilds aComandosSql; always true.
bool MontaComandosSql();

// Tests: another list in place of the program's (empty function: the
// program's own list again). The empty last entry is added as usual.
void DefineComandosSqlTeste(std::function<std::vector<ComandoSql>()> lista);

// Applies the entries from the counter on, each command and each counter step
// committed on its own, on the central data module's register database.
// An entry whose `existe` finds its object is skipped (the counter passes
// it with the next step written); so is one that fails while another
// station made the object meanwhile. Progress goes to the login dialog's
// label and gauge (either may be null). A failing command is reported and
// skipped; a failure reading the counter reaches the caller. Always true
// otherwise.
bool AtualizaBancoDados(QLabel *lblMensagem = nullptr, QProgressBar *ggProgress = nullptr);

// E-mail signature named in the error text (empty until an e-mail screen sets it).
extern QString sRodapeEmail;
