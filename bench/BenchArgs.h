#pragma once
// Benchmarks report the median of five repetitions unless the command line
// asks for other repetitions; `intercalar` also runs them interleaved at
// random, for pairs that must be compared on a busy machine.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

inline void IniciaBenchmark(int argc, char **argv, bool intercalar = false)
{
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

// The console report that also keeps the median of each benchmark in
// milliseconds under its name ("Nome", or "Nome/50" with an argument), for
// the budget checks that end a benchmark program.
class RelatorioMedianas : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median" || r.error_occurred)
                continue;
            std::string nome = r.run_name.function_name;
            if (!r.run_name.args.empty())
                nome += "/" + r.run_name.args;
            medianas[nome] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
        }
    }
    std::map<std::string, double> medianas;
};
