#pragma once
// Counts the synchronous disk writes the process makes: fsync and fdatasync
// calls, and writes to files opened with O_SYNC or O_DSYNC (the embedded
// database engine opens its file so when forced writes are on, and each of
// its page writes then waits on the disk). The counting replaces those
// calls for the whole process (the program and every library it loads);
// the calls themselves still go to the system.
//
// It also records, on request, every write and sync of one file (the
// station's database): the order in which its pages reach the disk, for the
// test that proves a power cut never leaves a half-written commit.
//
// A program that uses it links EscritasSincronas.cpp and exports those
// symbols (-Wl,--export-dynamic-symbol, see the top-level CMakeLists.txt),
// so that libraries loaded later (the database engine) reach the counting
// ones.

#include <cstdint>
#include <vector>

namespace escritas_sincronas {

struct Contagem {
    long long fsyncs = 0;  // fsync and fdatasync
    long long escritas = 0; // writes to O_SYNC / O_DSYNC files
    // Of both, those the calling thread made itself (the others are the
    // database engine's own threads: its garbage collector, its cache
    // writer).
    long long doFio = 0;
    // The time the calling thread spent in those calls, in nanoseconds: what
    // it actually waited on the disk for.
    long long nsDoFio = 0;
    long long total() const { return fsyncs + escritas; }
    Contagem operator-(const Contagem &o) const
    {
        return {fsyncs - o.fsyncs, escritas - o.escritas, doFio - o.doFio, nsDoFio - o.nsDoFio};
    }
    Contagem &operator+=(const Contagem &o)
    {
        fsyncs += o.fsyncs;
        escritas += o.escritas;
        doFio += o.doFio;
        nsDoFio += o.nsDoFio;
        return *this;
    }
};

// The counts since the process started; doFio and nsDoFio those of the
// calling thread.
Contagem Agora();

// True when the counting functions are the ones the process calls (a
// program that forgot to export them counts nothing).
bool Ativa();

// ---- The recorder of one file --------------------------------------------------

// A write or a sync of the recorded file, in the order the process made them.
struct Evento {
    enum class Tipo { Escrita, Sincronia };
    Tipo tipo = Tipo::Escrita;
    // The write waited on the disk (the descriptor had O_SYNC or O_DSYNC).
    bool sincrona = false;
    int64_t posicao = -1; // byte offset of a write (-1: write() at the file's position)
    int64_t tamanho = 0;
    // The first byte written: a database page's type (1 header, 2 page
    // inventory, 3 transaction inventory, 4 pointer, 5 data, 6 index root,
    // 7 index, 8 blob, 9 generators); -1 for a sync.
    int tipoPagina = -1;
    // Whose page it is, read off its header: the table's id of a data,
    // pointer or index page, and the index's id on an index page (-1 where
    // the page does not say).
    int relacao = -1;
    int indice = -1;
    // Made by the thread that started the recording (the program's own),
    // not by one of the engine's.
    bool doFio = false;
};

// Starts recording every write and sync of the file at `caminho`, through
// whatever descriptor reaches it (the engine opens it again when its
// forced writes change). What was recorded before is dropped. False when
// the file cannot be found.
bool GravaArquivo(const char *caminho);
// Stops recording; what was recorded stays for Eventos().
void ParaGravacao();
std::vector<Evento> Eventos();

// Kills the process (SIGKILL) at the k-th commit mark written to the
// recorded file (a transaction inventory page; counted from the start of
// the recording; 0: never), before that write (`antes`) or right after it
// returned. With every page forced, the file then holds exactly the writes
// made so far: what a power cut at that moment leaves on the disk.
void MorreNaMarcaDeCommit(int k, bool antes);

}
