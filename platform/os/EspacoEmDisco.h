#pragma once
// Room on the disks the station writes to.
//
// The embedded engine keeps its lock tables in files of its lock folder that
// it maps into memory and lets grow sparse: on a full disk, touching a page
// of one that has no block yet ends the process with SIGBUS before any error
// can be returned. So the station asks the engine for nothing new while the
// disk still has room (kEspacoMinimo), warns the cashier well before that
// (kEspacoReserva), gives the lock files their blocks as soon as they exist,
// and says in plain words what happened if a SIGBUS comes all the same.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace pdv::os {

// Under this much free room the start-up refuses to open the database, and a
// sale refuses a new item or its closing (nothing is written; the sale stays
// open). It holds many times what one step can take: each lock file of the
// engine is 1 MB and grows by 1 MB, a closing with its NFC-e (pages, files,
// printout, logs) takes well under 1 MB.
inline constexpr qint64 kEspacoMinimo = 32LL << 20;
// Under this much the sale screen warns the cashier: a day of a busy
// register (about 50 KB a sale) takes a small part of it, so there is time to
// free room before sales stop.
inline constexpr qint64 kEspacoReserva = 256LL << 20;

struct EspacoLivre {
    // The folder the figure is for.
    QString pasta;
    // Bytes an ordinary user may still write there; -1 when it could not be read.
    qint64 livres = -1;

    bool conhecido() const { return livres >= 0; }
    bool abaixoDoMinimo() const { return conhecido() && livres < kEspacoMinimo; }
    bool naReserva() const { return conhecido() && livres < kEspacoReserva; }
};

// The free room of the disk that holds `pasta` (of its nearest existing
// parent, for a folder not made yet).
EspacoLivre espacoLivre(const QString &pasta);
// The tightest of `pastas` (empty names skipped); unknown when none could be read.
EspacoLivre menorEspaco(const QStringList &pastas);

// "0 KB", "850 KB", "12,3 MB", "32 MB", "1,5 GB".
QString textoTamanho(qint64 bytes);

// Why the start-up stops: the folder, its free room and what to do.
QString mensagemPartidaSemEspaco(const EspacoLivre &e);
// Why a write was refused before it reached the database.
QString mensagemSemEspaco(const EspacoLivre &e);
// The cashier's warning under the reserve (one line).
QString avisoPoucoEspaco(const EspacoLivre &e);

// Gives every file of the engine's lock folder the blocks of its whole size,
// so that the engine never touches a page the disk has no room for. Files
// already whole are left alone; one that cannot be opened is skipped. The
// number of files that got blocks.
int reservaBlocosDasTravas(const QString &pastaTravas);

// The last resort for a SIGBUS (a mapped file's page the disk could not
// give): the message, naming the tightest of `pastas` and its free room, on
// stderr and in an error log file of `pastaLog` laid out as the daily error
// log's (captioned `titulo`, its first line the version `versaoLog`), then the
// end with status 1 instead of a signal. Installed before the engine is first
// touched; a later call replaces the folders.
void instalaAvisoDeFalhaNoDisco(const QStringList &pastas, const QString &pastaLog, const QString &titulo,
                                int versaoLog);

}
