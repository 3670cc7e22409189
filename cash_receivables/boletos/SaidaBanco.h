#pragma once
// The bank's outbox: the one place that stores a remittance and delivers it
// into a folder the bank's uploader reads.
//
// A remittance exists once the transaction that takes its number commits:
// its row (REMESSAS_BANCO), its whole file (ARQUIVOS), its boletos and its
// write-offs. Nothing is written into a folder before that. Delivering it
// writes that file into a folder, once per number and in number order per
// account, by any running station, from the database's copy: a station
// killed after its commit leaves its number to the next station that
// writes that account or starts.
//
// A delivery is begun in the database before its file can be seen: the
// whole file is written beside its final name ("<name>.conta<account>-
// <station>.entregando") and synced; "station S delivers N into folder F"
// commits; the file gets its name; the delivery is marked done. Once begun,
// the number goes into that folder only: the station that began it, or any
// station that sees that folder (its identity file, IdentidadePasta), ends
// it: the whole file beside its name is named; neither file nor its unnamed
// copy there means it was named and the bank's uploader took it. Until then
// the account's later numbers wait, and the station that meets it says which
// number waits for which station. No step holds a lock across a file's
// write: a station stopped at any point (killed, frozen, its machine gone)
// holds back only the numbers of a delivery it began in a folder no other
// station sees.
//
// Remittances an earlier version of the program stored without this record
// (their copy in ARQUIVOS, no row) are numbers the database counts as used
// and whose delivery it does not know: each gets its row, its delivery
// taken as begun by the station that made it in that station's folder,
// which ends it at its start (its file found there, under its name or its
// pending one, or taken). Such a station's earlier numbers were named when
// it wrote its later one, as that version did.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pdv::db {
class Database;
class Transaction;
} // namespace pdv::db

namespace boletos {

// A remittance as the database keeps it.
struct RemessaGuardada {
    int conta = 0, numero = 0;
    QString nome;            // the file's name
    QString estacao;         // the station that made it
    QDateTime gerada;
    QString entregueEstacao; // who began its delivery ("" before)
    QString entreguePasta;   // into which folder, ending in "/" ("": not begun, or an earlier version's)
    QString pastaId;         // that folder's identity
    QDateTime entregaInicio; // when the delivery was begun
    QDateTime entregueEm;    // when it ended
    bool entregue() const { return entregueEm.isValid(); }
    bool comecada() const { return entregaInicio.isValid() && !entregue(); }
    QString arquivo() const { return entreguePasta + nome; }
};

// Stores the remittance in the transaction that takes its number (`tr`,
// which holds the account's row): its file's copy in ARQUIVOS and its row,
// not delivered yet.
void GuardaRemessa(pdv::db::Transaction &tr, int conta, int numero, const QString &nome, const QByteArray &conteudo,
                   const QString &estacao, const QDateTime &quando, int codEmpresa);

// The remittance of that number, as stored now.
std::optional<RemessaGuardada> LeRemessa(pdv::db::Database &db, int conta, int numero);

// The folder as delivery records name it: absolute, links resolved, ending
// in "/".
QString PastaEntrega(const QString &pasta);

// The identity of a remittance folder, kept in a hidden file of its own
// (".pasta-remessas-pdv"): one folder shared by several machines, whatever
// path each mounts it at, has one; two folders under one path on two
// machines have two. Made on its first delivery (`criar`); "" when it has
// none. ErroBoleto when it cannot be made.
QString IdentidadePasta(const QString &pasta, bool criar);

// A begun delivery the account's later numbers wait for.
struct EntregaAguardada {
    int numero = 0;
    QString estacao;   // the station that began it ("" when not known)
    QString pasta;     // the folder it went to ("": that station's own, an earlier version's)
    QDateTime desde;
    bool anterior = false; // stored by an earlier version of the program
    bool gravando = false; // another station is recording it right now
    bool estacaoRoda = true; // that station runs, as the engine knows
};

struct ResultadoEntrega {
    QList<RemessaGuardada> entregues; // named or found taken by this call, in order
    QStringList avisos;                // what the cashier must know
    QString erro;                      // why a number could not be delivered ("" when none)
    int numeroComErro = 0;
    std::optional<EntregaAguardada> aguarda; // the delivery the account waits for
};

// What the cashier reads of a delivery the account waits for: "A remessa N
// da conta C aguarda a estação X, ...".
QString TextoAguarda(int conta, const EntregaAguardada &a);

// Delivers every committed remittance of `conta` that no folder has yet,
// lowest number first: a begun one this station sees is ended in its
// folder; one not begun is written into `pasta`. Stops at the first one it
// cannot write (`erro`) or that waits for another station (`aguarda`).
// `estacao`: this station's name. Database errors end the call as an
// `erro`; nothing is thrown. Each step on a remittance's row waits at most
// a second for another station.
ResultadoEntrega EntregaRemessas(pdv::db::Database &db, int conta, const QString &pasta, const QString &estacao);

// Rows for the remittances an earlier version stored without one (see
// above). Database errors reach the caller.
void RegistraRemessasAnteriores(pdv::db::Database &db, int conta);

// At a station's start: what it left in `pasta` when it stopped in a
// delivery. Its unnamed copies of numbers begun elsewhere, or not begun, go
// (the delivery writes its own again); a named copy an earlier version left
// of a number delivered into another folder meanwhile is set aside
// (".ja-entregue"), and what was said of it is returned.
QStringList AcertaCopiasDaEstacao(pdv::db::Database &db, int conta, const QString &pasta, const QString &estacao);

// At a station's start: the files an earlier version of the program left in
// `pasta` while it wrote a remittance of `conta`
// ("<name>.conta<account>-<station>.pendente", so named until the step that
// took its number committed), whichever station left them. One that is the
// account's stored copy under that name is that remittance's whole file
// beside its name: EntregaRemessas names it in its number's turn (one whose
// number was counted delivered, a station's earlier one, is named at once,
// said). Any other never committed and is set aside (".nao-registrada").
// Returns what the cashier must know.
QStringList AcolhePendentesAnteriores(pdv::db::Database &db, int conta, const QString &pasta);

// A row conflict the engine reported after `esperaMs` of a lock wait of
// `esperaSegundos` came before that wait ran out: the other transaction
// ended (committed its change) meanwhile, and a step run again sees it;
// otherwise the row is still held. The engine reports both the same way.
bool ConflitoPassageiro(qint64 esperaMs, int esperaSegundos);

// The end of the name of `estacao`'s copy of a file of `conta` beside its
// name while it delivers it.
QString SufixoEntrega(int conta, const QString &estacao);

// Called, in tests, with the file's final path: once the delivery's record
// committed and its whole copy is beside that name; and once it has its
// name, before the delivery is marked done.
extern std::function<void(const QString &)> AntesDeNomear;
extern std::function<void(const QString &)> AntesDeConcluirEntrega;

} // namespace boletos
