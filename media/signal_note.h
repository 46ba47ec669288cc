#pragma once
// The one way our signal handlers log: a handler only notes the signal it caught (and
// does its flag work); the thread that notices the handler's effect logs the line
// later, through RK_LOG, in the handler's own name and source line, with the
// message and level that the handler would have used.
//
// A handler may only make async-signal-safe calls. The media framework's logger formats
// with stdio and takes locks: entered from a handler that interrupted it on the same
// thread, it deadlocks or tears its line. Noting is a few lock-free atomic operations.
//
// One note per handler, zero-initialised with static storage. Any number of threads
// may take from it at once; each caught signal is taken exactly once.

#include <atomic>
#include <csignal>

struct signal_note {
    std::atomic<unsigned> caught[NSIG]; // by signal number, counted by the handler
    std::atomic<unsigned> taken[NSIG];  // by signal number, counted by the takers
    std::atomic<const char *> func;     // the handler's name and the line that noted
    std::atomic<unsigned> line;
};

static_assert(std::atomic<unsigned>::is_always_lock_free &&
                  std::atomic<const char *>::is_always_lock_free,
              "a signal handler may only use lock-free atomics");

// One caught signal, for its log line.
struct signal_caught {
    int signo;
    const char *func;
    unsigned line;
};

// In the handler: notes `signo`, caught by the function `func` at `line`
// (__func__ and __LINE__). Async-signal-safe.
inline void signal_note_record(signal_note *note, int signo, const char *func, unsigned line)
{
    if (signo <= 0 || signo >= NSIG)
        return;
    note->func.store(func, std::memory_order_relaxed);
    note->line.store(line, std::memory_order_relaxed);
    note->caught[signo].fetch_add(1, std::memory_order_release);
}

// Outside signal context: takes one caught signal not yet taken, lowest signal number
// first. False when there is none.
inline bool signal_note_take(signal_note *note, signal_caught *out)
{
    for (int signo = 1; signo < NSIG; ++signo) {
        unsigned taken = note->taken[signo].load(std::memory_order_relaxed);
        while (taken < note->caught[signo].load(std::memory_order_acquire)) {
            if (note->taken[signo].compare_exchange_weak(taken, taken + 1,
                                                         std::memory_order_relaxed)) {
                *out = {signo, note->func.load(std::memory_order_relaxed),
                        note->line.load(std::memory_order_relaxed)};
                return true;
            }
        }
    }
    return false;
}
