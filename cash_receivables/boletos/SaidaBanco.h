#pragma once
// The bank's outbox: the one place that stores a remittance and delivers it
// into a folder the bank's uploader reads.
//
// A remittance exists once the transaction that takes its number commits:
// its row (REMESSAS_BANCO), its whole file (ARQUIVOS), its boletos and its
// write-offs. Nothing is written into a folder before that. Delivering it
// is writing that file into a station's remittance folder and recording,
// in the database, which station wrote it, into which folder and when:
// once per number, and in number order per account. Any running station
// delivers, from the database's copy, every committed remittance of an
// account that no folder got yet, before the ones it makes and at its
// start: a station killed after its commit leaves its number to the next
// station that writes that account or starts, into that station's folder.
//
// One delivery holds the account's row, so two stations never deliver at
// once. Its file gets its name before its record commits (a folder never
// lacks a number the database counts as delivered), beside a marker of its
// station ("<name>.conta<account>-<station>.entregando") that goes once the
// record commits. A station killed between the two leaves both; the next
// delivery into that folder finds the file whole and records it; if another
// station delivered that number into another folder first, the killed
// station's start sets its copy aside (".ja-entregue"), saying where that
// number went. The bank never gets a number before the one below it.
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
    QString entregueEstacao; // who wrote it into a folder ("" until then)
    QString entreguePasta;   // which folder, ending in "/"
    QDateTime entregueEm;
    bool entregue() const { return entregueEm.isValid(); }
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

struct ResultadoEntrega {
    QList<RemessaGuardada> entregues; // written into the folder by this call, in order
    QStringList avisos;                // what the cashier must know
    QString erro;                      // why a number could not be delivered ("" when none)
    int numeroComErro = 0;
};

// Delivers into `pasta` every committed remittance of `conta` that no
// folder has yet, lowest number first, each in a transaction of its own
// that holds the account's row; stops at the first that cannot be written.
// `estacao`: this station's name. Database errors end the call as an
// `erro`; nothing is thrown.
ResultadoEntrega EntregaRemessas(pdv::db::Database &db, int conta, const QString &pasta, const QString &estacao);

// At a station's start: the markers it left in `pasta` when it stopped in
// a delivery. A number another station delivered into another folder
// meanwhile has its copy here set aside, and what was said of it is
// returned; one delivered here loses its marker. Numbers no folder has yet
// are left to EntregaRemessas.
QStringList AcertaCopiasDaEstacao(pdv::db::Database &db, int conta, const QString &pasta, const QString &estacao);

// At a station's start: the files an earlier version of the program left in
// `pasta` while it wrote a remittance of `conta`
// ("<name>.conta<account>-<station>.pendente", so named until the step that
// took its number committed), whichever station left them. One that is the
// account's stored copy under that name is a remittance no folder got: it
// joins the remittances to deliver, in its number's turn, and its pending
// file goes. Any other never committed and is set aside
// (".nao-registrada"). Returns what the cashier must know.
QStringList AcolhePendentesAnteriores(pdv::db::Database &db, int conta, const QString &pasta);

// The end of the marker's name of `estacao`'s deliveries of `conta`.
QString SufixoEntrega(int conta, const QString &estacao);

// Called, in tests, with the file's path once it has its name in the folder
// and before the delivery's record commits.
extern std::function<void(const QString &)> AntesDeRegistrarEntrega;

} // namespace boletos
