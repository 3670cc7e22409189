#include "bench/EscritasSincronas.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <cstdlib>
#include <mutex>

namespace {

std::atomic<long long> g_fsyncs{0};
std::atomic<long long> g_escritas{0};
thread_local long long t_doFio = 0;
thread_local long long t_nsDoFio = 0;

long long AgoraNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// The calling thread's time in the call of a synchronous write or sync:
// what it waited on the disk for.
template <typename F>
auto Espera(F &&chamada)
{
    const long long t0 = AgoraNs();
    auto r = chamada();
    t_nsDoFio += AgoraNs() - t0;
    return r;
}

// The recorded file, by device and inode; g_gravando false when none.
std::atomic<bool> g_gravando{false};
std::mutex g_mutex;
dev_t g_dispositivo = 0;
ino_t g_inode = 0;
std::vector<escritas_sincronas::Evento> *g_eventos = nullptr;
int g_marcas = 0;
std::atomic<int> g_morreNaMarca{0};
bool g_morreAntes = false;
thread_local bool t_gravador = false;

template <typename F>
F Proxima(const char *nome)
{
    void *f = ::dlsym(RTLD_NEXT, nome);
    if (!f)
        std::abort(); // no message: writing it would come back here
    return reinterpret_cast<F>(f);
}

int Flags(int fd)
{
    const int erro = errno;
    const int flags = ::fcntl(fd, F_GETFL);
    errno = erro;
    return flags;
}

bool Sincrono(int fd)
{
    const int flags = Flags(fd);
    return flags >= 0 && (flags & (O_SYNC | O_DSYNC)) != 0;
}

bool DoArquivo(int fd)
{
    if (!g_gravando.load(std::memory_order_relaxed))
        return false;
    const int erro = errno;
    struct stat st {};
    const bool dele = ::fstat(fd, &st) == 0 && st.st_dev == g_dispositivo && st.st_ino == g_inode;
    errno = erro;
    return dele;
}

constexpr int kPaginaInventarioTransacoes = 3;

// A write or sync of the recorded file, kept.
void Registra(int fd, escritas_sincronas::Evento e)
{
    if (!DoArquivo(fd))
        return;
    e.doFio = t_gravador;
    std::lock_guard lock(g_mutex);
    if (g_eventos)
        g_eventos->push_back(e);
}

// Before a write: the end of the process when it is the commit mark asked
// for (before it, or after it once written: `depois` is then set).
void AntesDeEscrever(int fd, const void *buf, size_t n, bool &depois)
{
    depois = false;
    if (g_morreNaMarca.load() <= 0 || n == 0 || *static_cast<const unsigned char *>(buf) != kPaginaInventarioTransacoes ||
        !DoArquivo(fd))
        return;
    std::unique_lock lock(g_mutex);
    if (++g_marcas != g_morreNaMarca.load())
        return;
    if (g_morreAntes)
        ::kill(::getpid(), SIGKILL);
    depois = true;
}

void Sincronia(int fd)
{
    escritas_sincronas::Evento e;
    e.tipo = escritas_sincronas::Evento::Tipo::Sincronia;
    e.sincrona = true;
    Registra(fd, e);
}

// The write made (r its result): recorded, and the end of the process when
// it was the commit mark to die after.
ssize_t Escreveu(int fd, const void *buf, size_t n, int64_t pos, ssize_t r, bool morre)
{
    if (r > 0) {
        escritas_sincronas::Evento e;
        e.sincrona = Sincrono(fd);
        e.posicao = pos;
        e.tamanho = int64_t(n);
        const auto *pagina = static_cast<const unsigned char *>(buf);
        e.tipoPagina = pagina[0];
        const auto curto = [&](size_t em) { return n >= em + 2 ? int(pagina[em] | (pagina[em + 1] << 8)) : -1; };
        if (e.tipoPagina == 5)
            e.relacao = curto(20);
        else if (e.tipoPagina == 4)
            e.relacao = curto(26);
        else if (e.tipoPagina == 7 && n > 33) {
            e.relacao = curto(28);
            e.indice = pagina[32];
        }
        Registra(fd, e);
    }
    if (morre)
        ::kill(::getpid(), SIGKILL);
    return r;
}

} // namespace

extern "C" {

int fsync(int fd)
{
    static const auto real = Proxima<int (*)(int)>("fsync");
    ++g_fsyncs;
    ++t_doFio;
    const int r = Espera([&] { return real(fd); });
    Sincronia(fd);
    return r;
}

int fdatasync(int fd)
{
    static const auto real = Proxima<int (*)(int)>("fdatasync");
    ++g_fsyncs;
    ++t_doFio;
    const int r = Espera([&] { return real(fd); });
    Sincronia(fd);
    return r;
}

ssize_t pwrite64(int fd, const void *buf, size_t n, off64_t pos)
{
    static const auto real = Proxima<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    const bool sincrona = Sincrono(fd);
    if (sincrona) {
        ++g_escritas;
        ++t_doFio;
    }
    bool morre = false;
    AntesDeEscrever(fd, buf, n, morre);
    const ssize_t r = sincrona ? Espera([&] { return real(fd, buf, n, pos); }) : real(fd, buf, n, pos);
    return Escreveu(fd, buf, n, pos, r, morre);
}

ssize_t pwrite(int fd, const void *buf, size_t n, off_t pos)
{
    static const auto real = Proxima<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    const bool sincrona = Sincrono(fd);
    if (sincrona) {
        ++g_escritas;
        ++t_doFio;
    }
    bool morre = false;
    AntesDeEscrever(fd, buf, n, morre);
    const ssize_t r = sincrona ? Espera([&] { return real(fd, buf, n, pos); }) : real(fd, buf, n, pos);
    return Escreveu(fd, buf, n, pos, r, morre);
}

ssize_t write(int fd, const void *buf, size_t n)
{
    static const auto real = Proxima<ssize_t (*)(int, const void *, size_t)>("write");
    // Terminals and pipes are never synchronous files; skip the check for
    // the standard streams, which the benchmark itself writes to.
    if (fd <= 2)
        return real(fd, buf, n);
    const bool sincrona = Sincrono(fd);
    if (sincrona) {
        ++g_escritas;
        ++t_doFio;
    }
    bool morre = false;
    AntesDeEscrever(fd, buf, n, morre);
    const ssize_t r = sincrona ? Espera([&] { return real(fd, buf, n); }) : real(fd, buf, n);
    return Escreveu(fd, buf, n, -1, r, morre);
}

} // extern "C"

namespace escritas_sincronas {

Contagem Agora()
{
    return {g_fsyncs.load(), g_escritas.load(), t_doFio, t_nsDoFio};
}

bool Ativa()
{
    // The process's own fsync must be this file's, and so must the one a
    // library loaded later finds.
    using F = int (*)(int);
    return reinterpret_cast<F>(::dlsym(RTLD_DEFAULT, "fsync")) == &fsync;
}

bool GravaArquivo(const char *caminho)
{
    struct stat st {};
    if (::stat(caminho, &st) != 0)
        return false;
    std::lock_guard lock(g_mutex);
    if (!g_eventos)
        g_eventos = new std::vector<Evento>; // kept to the end: the engine's threads may still write
    g_eventos->clear();
    g_marcas = 0;
    g_dispositivo = st.st_dev;
    g_inode = st.st_ino;
    t_gravador = true;
    g_gravando = true;
    return true;
}

void ParaGravacao()
{
    g_gravando = false;
}

std::vector<Evento> Eventos()
{
    std::lock_guard lock(g_mutex);
    return g_eventos ? *g_eventos : std::vector<Evento>();
}

void MorreNaMarcaDeCommit(int k, bool antes)
{
    std::lock_guard lock(g_mutex);
    g_morreAntes = antes;
    g_marcas = 0;
    g_morreNaMarca = k;
}

}
