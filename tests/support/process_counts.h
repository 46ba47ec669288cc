#pragma once
// What this test process holds now, as the system sees it: its open descriptors
// (/proc/self/fd) and its threads (/proc/self/task). Tests compare them before and
// after a stretch to see that nothing was left behind.

#include <string>

// Descriptors the test program has open now; -1, with a test failure, when they cannot
// be listed.
int open_fd_count();

// Threads of the test program now; -1, with a test failure, when they cannot be listed.
int thread_count();

// "T threads, D descriptors", for a failure's message.
std::string process_counts_text();
