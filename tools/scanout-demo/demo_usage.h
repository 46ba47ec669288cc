#pragma once
// What scanout-demo tells for --help: what it draws, how it ends, and the settings it
// reads, those of the simulated device only in the build that runs on it.

#include <cstdio>

void demo_usage_print(FILE *out, const char *program, bool simulated);
