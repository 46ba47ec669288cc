#pragma once
// The entry of the stand-in's benchmarks: Google Benchmark with the repetitions of its
// benchmarks interleaved (unless the command line says otherwise), so that the ones
// set beside each other meet the same load.

#include <benchmark/benchmark.h>

#include <vector>

inline int bench_run_interleaved(int argc, char **argv)
{
    std::vector<char *> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
