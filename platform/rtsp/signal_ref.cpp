/*
 * Hands out the one process-wide mutex, a function-local static built on first use.
 */
#include "signal_ref.h"

std::mutex &signal_refs_mutex()
{
    static std::mutex mutex;
    return mutex;
}
