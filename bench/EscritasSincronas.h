#pragma once
// Counts the synchronous disk writes the process makes: fsync and fdatasync
// calls, and writes to files opened with O_SYNC or O_DSYNC (the embedded
// database engine opens its file so when forced writes are on, and each of
// its page writes then waits on the disk). The counting replaces those
// calls for the whole process (the program and every library it loads);
// the calls themselves still go to the system.
//
// A program that uses it links EscritasSincronas.cpp and exports those
// symbols (-Wl,--export-dynamic-symbol, see bench/CMakeLists.txt), so that
// libraries loaded later (the database engine) reach the counting ones.

namespace escritas_sincronas {

struct Contagem {
    long long fsyncs = 0;  // fsync and fdatasync
    long long escritas = 0; // writes to O_SYNC / O_DSYNC files
    // Of both, those the calling thread made itself (the others are the
    // database engine's own threads: its garbage collector, its cache
    // writer).
    long long doFio = 0;
    long long total() const { return fsyncs + escritas; }
    Contagem operator-(const Contagem &o) const { return {fsyncs - o.fsyncs, escritas - o.escritas, doFio - o.doFio}; }
    Contagem &operator+=(const Contagem &o)
    {
        fsyncs += o.fsyncs;
        escritas += o.escritas;
        doFio += o.doFio;
        return *this;
    }
};

// The counts since the process started; doFio those of the calling thread.
Contagem Agora();

// True when the counting functions are the ones the process calls (a
// program that forgot to export them counts nothing).
bool Ativa();

}
