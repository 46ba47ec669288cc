#pragma once
// The command line of the stand-in's benchmarks, made ready for Google Benchmark:
// `-h` asks for the usage, as `--help` does (which every program of the project
// answers), and the benchmark's own defaults go first, so the command line can
// override them.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// The usage that --help prints before Google Benchmark's own flags.
inline const char *&bench_usage()
{
    static const char *text = "";
    return text;
}

// Initialises Google Benchmark from the command line with `defaults` in front.
// `--help` and `-h` print `usage` and Google Benchmark's flags, and end the program
// with status 0; a flag it does not know is said on standard error and ends it with
// status 2, as the project's other programs refuse a command line they cannot use.
inline void bench_initialize(int argc, char **argv, std::vector<const char *> defaults,
                             const char *usage)
{
    static char help[] = "--help";
    bench_usage() = usage;
    std::vector<char *> args{argv[0]};
    for (const char *flag : defaults)
        args.push_back(const_cast<char *>(flag));
    for (int i = 1; i < argc; ++i)
        args.push_back(std::strcmp(argv[i], "-h") == 0 ? help : argv[i]);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data(), [] {
        std::fputs(bench_usage(), stdout);
        benchmark::PrintDefaultHelp();
    });
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        std::exit(2);
}

// Runs the benchmarks the command line chose, then releases Google Benchmark.
inline void bench_run()
{
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
