#pragma once
// Benchmarks report the median of five repetitions unless the command line
// asks for other repetitions; `intercalar` also runs them interleaved at
// random, for pairs that must be compared on a busy machine.
//
// The program's logs (c:\temp\..., mapped under PDV_HOME) go to a temporary
// folder when PDV_HOME is not set, never beside the benchmark programs.
//
// Each budget is printed on a line of its own beginning with "budget:", which
// `./pdv.sh bench` gathers into its summary.
//
// A benchmark of a path the cashier waits for keeps its database and files
// in a folder on the disk the station's data folder lives on (PastaNoDisco),
// never in memory, so the figure holds the disk's synchronous writes, and
// prints how many it made (bench/EscritasSincronas.h).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "bench/EscritasSincronas.h"
#include "platform/db/Engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

inline void IniciaBenchmark(int argc, char **argv, bool intercalar = false)
{
    if (qEnvironmentVariableIsEmpty("PDV_HOME")) {
        static QTemporaryDir pastaDados;
        if (!pastaDados.isValid()) {
            std::fprintf(stderr, "no temporary folder for the program's logs\n");
            std::exit(1);
        }
        qputenv("PDV_HOME", QFile::encodeName(pastaDados.path()));
    }
    std::vector<char *> args(argv, argv + argc);
    bool proprias = false;
    for (int i = 1; i < argc; ++i)
        proprias = proprias || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    static char repeticoes[] = "--benchmark_repetitions=5";
    static char agregados[] = "--benchmark_report_aggregates_only=true";
    static char intercalado[] = "--benchmark_enable_random_interleaving=true";
    if (!proprias) {
        args.insert(args.begin() + 1, {repeticoes, agregados});
        if (intercalar)
            args.insert(args.begin() + 1, intercalado);
    }
    int n = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&n, args.data());
}

// Console output plus each benchmark's time per iteration in nanoseconds,
// wall clock and CPU: the median of the repetitions when there are several,
// else the single run. Failed runs are left out.
class Medianas : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal: outputs kept in files stay plain text.
    Medianas() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    struct Tempos {
        double realNs = 0, cpuNs = 0;
    };
    std::map<std::string, Tempos> ns;
    // Runs that reported an error, with its text.
    std::map<std::string, std::string> erros;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            // "Name/args", without the repetitions and aggregate suffixes.
            std::string nome = r.run_name.function_name;
            if (!r.run_name.args.empty())
                nome += "/" + r.run_name.args;
            const double escala = 1e9 / benchmark::GetTimeUnitMultiplier(r.time_unit);
            const Tempos t{r.GetAdjustedRealTime() * escala, r.GetAdjustedCPUTime() * escala};
            if (r.error_occurred)
                erros[nome] = r.error_message;
            else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medianas[nome] = t;
            else if (r.run_type == Run::RT_Iteration)
                ns[nome] = t;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        for (const auto &[nome, t] : medianas)
            ns[nome] = t;
        ConsoleReporter::Finalize();
    }

private:
    std::map<std::string, Tempos> medianas;
};

// The station's data folder: PDV_BENCH_DADOS (set by `./pdv.sh bench`),
// else the checkout's ./data, as `./pdv.sh run` uses it.
inline QString PastaDadosEstacao()
{
    const QString definida = qEnvironmentVariable("PDV_BENCH_DADOS");
    if (!definida.isEmpty())
        return QDir(definida).absolutePath();
#ifdef PDV_SOURCE_DIR
    return QStringLiteral(PDV_SOURCE_DIR "/data");
#else
    return QDir::current().absoluteFilePath(QStringLiteral("data"));
#endif
}

// A temporary folder beside the station's data folder, on its disk. Exits
// with a message when that place is in memory (tmpfs, ramfs): a figure
// measured there leaves out the disk the cashier waits on.
inline QTemporaryDir &PastaNoDisco()
{
    // Static, so that it is removed when the benchmark ends (exit included).
    static QTemporaryDir pasta([] {
        const QString ao_lado = QFileInfo(PastaDadosEstacao()).absolutePath();
        if (!QDir().mkpath(ao_lado)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(ao_lado));
            std::exit(1);
        }
        return ao_lado + QStringLiteral("/pdv-bench-XXXXXX");
    }());
    static const bool verificada = [] {
        // PDV_BENCH_MANTER=1: the folder stays, for a look at its database.
        pasta.setAutoRemove(qEnvironmentVariableIntValue("PDV_BENCH_MANTER") != 1);
        if (!pasta.isValid()) {
            std::fprintf(stderr, "no temporary folder beside %s\n", qPrintable(PastaDadosEstacao()));
            std::exit(1);
        }
        struct statfs fs {};
        const QByteArray caminho = QFile::encodeName(pasta.path());
        const long tmpfs = 0x01021994, ramfs = 0x858458f6;
        if (::statfs(caminho.constData(), &fs) != 0 || long(fs.f_type) == tmpfs || long(fs.f_type) == ramfs) {
            std::fprintf(stderr, "%s is in memory, not on a disk: set PDV_BENCH_DADOS to the station's data folder\n",
                         caminho.constData());
            std::exit(1);
        }
        std::printf("work folder: %s (beside the data folder %s, filesystem 0x%lx)\n", caminho.constData(),
                    qPrintable(PastaDadosEstacao()), long(fs.f_type));
        return true;
    }();
    (void)verificada;
    return pasta;
}

// A work folder under PastaNoDisco, kept with it when PDV_BENCH_MANTER=1.
inline void MantemSePedido(QTemporaryDir &pasta)
{
    pasta.setAutoRemove(qEnvironmentVariableIntValue("PDV_BENCH_MANTER") != 1);
}

// The embedded engine as the program runs it: its default mode, the lock
// folder beside the database file `banco`, the settings an earlier version
// laid there removed. Before the benchmark's first call into the engine;
// exits with a message when the folder cannot be used.
inline void MotorComoOPrograma(const QString &banco)
{
    QString aviso;
    const QString erro = pdv::db::useLockFolderOfDatabase(banco, &aviso);
    const QString pasta = pdv::db::currentLockFolder();
    if (!erro.isEmpty() || !aviso.isEmpty() || pasta.isEmpty()) {
        std::fprintf(stderr, "the engine cannot run as the program runs it: %s\n",
                     qPrintable(!erro.isEmpty() ? erro : !aviso.isEmpty() ? aviso : QStringLiteral("no lock folder")));
        std::exit(1);
    }
    std::printf("engine: as the program runs it, locks in %s\n", qPrintable(pasta));
}

// Synchronous writes of the timed part of a benchmark: Inicio() where the
// timing resumes, Fim() where it pauses or ends. Given the database file
// (Arquivo), it also records that file's page writes, to tell them apart by
// page type (InformaEscritas).
class EscritasMedidas {
public:
    void Arquivo(const QString &banco) { m_banco = QFile::encodeName(banco); }
    void Inicio()
    {
        if (!m_banco.isEmpty())
            escritas_sincronas::GravaArquivo(m_banco.constData());
        m_antes = escritas_sincronas::Agora();
    }
    void Fim()
    {
        m_soma += escritas_sincronas::Agora() - m_antes;
        ++m_vezes;
        if (m_banco.isEmpty())
            return;
        escritas_sincronas::ParaGravacao();
        // PDV_BENCH_PAGINAS=1: every write of each run on stderr, in order.
        static const bool lista = qEnvironmentVariableIntValue("PDV_BENCH_PAGINAS") == 1;
        if (lista)
            std::fprintf(stderr, "run %lld:", m_vezes);
        for (const escritas_sincronas::Evento &e : escritas_sincronas::Eventos()) {
            if (lista)
                std::fprintf(stderr, " %s%lld/%d%s%s%s", e.tipo == escritas_sincronas::Evento::Tipo::Escrita ? "" : "sync",
                             e.tamanho ? (long long)(e.posicao / e.tamanho) : -1LL, e.tipoPagina,
                             e.relacao >= 0 ? ("r" + std::to_string(e.relacao)).c_str() : "",
                             e.indice >= 0 ? ("i" + std::to_string(e.indice)).c_str() : "", e.doFio ? "" : "*");
            if (e.tipo != escritas_sincronas::Evento::Tipo::Escrita)
                continue;
            ++m_paginas[e.tipoPagina];
            m_paginasSemForcar += !e.sincrona;
            m_paginasDoFio += e.doFio;
        }
        if (lista)
            std::fprintf(stderr, "\n");
    }
    // Per run, into the benchmark's counters (fsync and synchronous writes).
    void Informa(benchmark::State &state) const
    {
        if (m_vezes == 0)
            return;
        state.counters["fsync"] = double(m_soma.fsyncs) / double(m_vezes);
        state.counters["escritas_sinc"] = double(m_soma.escritas) / double(m_vezes);
    }
    double PorVez() const { return m_vezes ? double(m_soma.total()) / double(m_vezes) : -1; }
    // Those of the thread that timed the path (the cashier's).
    double DoFioPorVez() const { return m_vezes ? double(m_soma.doFio) / double(m_vezes) : -1; }
    // The time the path's own thread waited in them, in ms per run.
    double EsperaMsPorVez() const { return m_vezes ? double(m_soma.nsDoFio) / 1e6 / double(m_vezes) : -1; }
    double FsyncsPorVez() const { return m_vezes ? double(m_soma.fsyncs) / double(m_vezes) : -1; }
    double EscritasPorVez() const { return m_vezes ? double(m_soma.escritas) / double(m_vezes) : -1; }
    // The database file's page writes per run by page type, "" when the
    // file was not recorded.
    std::string PaginasPorTipo() const
    {
        if (m_banco.isEmpty() || m_vezes == 0)
            return {};
        static const std::map<int, const char *> nomes = {{1, "header"},  {2, "page inventory"}, {3, "commit mark (TIP)"},
                                                          {4, "pointer"}, {5, "data"},           {6, "index root"},
                                                          {7, "index"},   {8, "blob"},           {9, "generators"}};
        std::string texto;
        long long total = 0;
        for (const auto &[tipo, n] : m_paginas) {
            total += n;
            const auto nome = nomes.find(tipo);
            char parte[96];
            std::snprintf(parte, sizeof parte, "%s%s %.1f", texto.empty() ? "" : ", ",
                          nome == nomes.end() ? ("type " + std::to_string(tipo)).c_str() : nome->second,
                          double(n) / double(m_vezes));
            texto += parte;
        }
        char resumo[160];
        std::snprintf(resumo, sizeof resumo, "%.1f pages per run (%.1f by the path's own thread, %.1f not forced): ",
                      double(total) / double(m_vezes), double(m_paginasDoFio) / double(m_vezes),
                      double(m_paginasSemForcar) / double(m_vezes));
        return resumo + texto;
    }

private:
    escritas_sincronas::Contagem m_antes, m_soma;
    long long m_vezes = 0;
    QByteArray m_banco;
    std::map<int, long long> m_paginas;
    long long m_paginasSemForcar = 0, m_paginasDoFio = 0;
};

// "synchronous writes: <name>: N per run (F fsync, W writes to synchronous
// files)"; says so when the counting is not active in this program.
inline void InformaEscritas(const std::string &nome, const EscritasMedidas &e)
{
    if (!escritas_sincronas::Ativa()) {
        std::printf("synchronous writes: %s: NOT COUNTED (the counter is not linked)\n", nome.c_str());
        return;
    }
    std::printf("synchronous writes: %s: %.1f per run (%.1f fsync, %.1f writes to synchronous files; %.1f by the path's "
                "own thread, the rest by the database engine's threads)\n",
                nome.c_str(), e.PorVez(), e.FsyncsPorVez(), e.EscritasPorVez(), e.DoFioPorVez());
    const std::string paginas = e.PaginasPorTipo();
    if (!paginas.empty())
        std::printf("database pages: %s: %s\n", nome.c_str(), paginas.c_str());
}

// Prints "budget: <name> synchronous writes: N per run (budget M) ok|OVER
// BUDGET": every synchronous write of the path, the database engine's own
// threads' included, each a wait on the disk with the file's pages forced.
inline bool InformaOrcamentoEscritas(const std::string &nome, const EscritasMedidas &e, double orcamento)
{
    if (!escritas_sincronas::Ativa() || e.PorVez() < 0) {
        std::printf("budget: %s synchronous writes: NOT COUNTED (budget %g)\n", nome.c_str(), orcamento);
        return false;
    }
    // To a tenth, as the budgets are given: a page allocated now and then
    // (a table's new data page) is not a write of each run.
    const bool dentro = std::round(e.PorVez() * 10) / 10 <= orcamento;
    std::printf("budget: %s synchronous writes: %.2f per run, %.2f by the path's own thread, which waited %.3f ms "
                "on the disk for them (budget %g) %s\n",
                nome.c_str(), e.PorVez(), e.DoFioPorVez(), e.EsperaMsPorVez(), orcamento, dentro ? "ok" : "OVER BUDGET");
    return dentro;
}

// Median time of a synchronous 8 KB write in the folder, in ms: what each of
// the engine's forced page writes costs on this disk at this moment. -1
// when it cannot be measured.
inline double EscritaSincronaMs(const QString &pasta)
{
    const QByteArray nome = QFile::encodeName(QDir(pasta).filePath(QStringLiteral("disco.bin")));
    const int fd = ::open(nome.constData(), O_WRONLY | O_CREAT | O_DSYNC, 0600);
    if (fd < 0)
        return -1;
    std::vector<char> pagina(8192, 'x');
    std::vector<double> ms;
    for (int i = 0; i < 21; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (::pwrite(fd, pagina.data(), pagina.size(), off_t(i % 4) * 8192) != ssize_t(pagina.size()))
            break;
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    ::close(fd);
    ::unlink(nome.constData());
    if (ms.empty())
        return -1;
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    return ms[ms.size() / 2];
}

// The disk's time for one synchronous write, as MedeDisco measured it (-1:
// not measured).
inline double &DiscoMs()
{
    static double ms = -1;
    return ms;
}

// Measures the disk of the work folder (PastaNoDisco) just before the
// timing, so that the figure beside each budget is the disk of this run,
// not one a run before it or the benchmark's own writes left behind.
inline void MedeDisco()
{
    DiscoMs() = EscritaSincronaMs(PastaNoDisco().path());
    if (DiscoMs() < 0)
        std::printf("disk: the synchronous write could not be measured in %s\n", qPrintable(PastaNoDisco().path()));
    else
        std::printf("disk: a synchronous 8 KB write takes %.3f ms in %s (measured before the timing)\n", DiscoMs(),
                    qPrintable(PastaNoDisco().path()));
}

// Wall clock for what the cashier waits on (disk writes included); CPU time
// for work that never waits, so that a busy machine does not fail it.
enum class MedidaTempo { Real, Cpu };

// Prints "budget: <name>: <time> (budget <limit>) ok|OVER BUDGET" and says
// whether the benchmark ran and kept within its budget (in nanoseconds).
// With the path's synchronous writes the line also gives them, and the
// disk's own time for one (MedeDisco), so that a reader tells the program's
// cost from the disk's.
inline bool InformaOrcamento(const std::string &nome, const Medianas &m, double orcamentoNs, const char *unidade,
                             MedidaTempo medida = MedidaTempo::Real, const EscritasMedidas *escritas = nullptr)
{
    const double divisor = std::string(unidade) == "ms" ? 1e6 : std::string(unidade) == "us" ? 1e3 : 1.0;
    const auto it = m.ns.find(nome);
    if (it == m.ns.end()) {
        const auto erro = m.erros.find(nome);
        std::string texto = erro == m.erros.end() ? std::string() : ": " + erro->second;
        std::replace(texto.begin(), texto.end(), '\n', ' ');
        std::printf("budget: %s: NOT MEASURED%s (budget %.3f %s)\n", nome.c_str(), texto.c_str(), orcamentoNs / divisor,
                    unidade);
        return false;
    }
    const double v = medida == MedidaTempo::Real ? it->second.realNs : it->second.cpuNs;
    const bool dentro = v <= orcamentoNs;
    std::printf("budget: %s: %.3f %s %s (budget %.3f %s, %.0f%%) %s", nome.c_str(), v / divisor, unidade,
                medida == MedidaTempo::Real ? "wall" : "CPU", orcamentoNs / divisor, unidade, 100.0 * v / orcamentoNs,
                dentro ? "ok" : "OVER BUDGET");
    if (medida == MedidaTempo::Cpu)
        std::printf("; %.3f %s wall", it->second.realNs / divisor, unidade);
    if (escritas && escritas_sincronas::Ativa() && escritas->PorVez() >= 0)
        std::printf("; %.1f synchronous writes per run (%.1f by the path's own thread)", escritas->PorVez(),
                    escritas->DoFioPorVez());
    if (escritas && DiscoMs() >= 0)
        std::printf(", the disk %.3f ms per synchronous write", DiscoMs());
    std::printf("\n");
    return dentro;
}

