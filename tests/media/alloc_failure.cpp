/*
 * Wraps malloc and calloc at link time so that one chosen allocation can be made to return null.
 */
#include "alloc_failure.h"

#include <cstddef>

std::atomic<bool> g_fail_next_malloc{false};

extern "C" void *__real_malloc(size_t size);
extern "C" void *__real_calloc(size_t count, size_t size);
extern "C" void *__wrap_malloc(size_t size);
extern "C" void *__wrap_calloc(size_t count, size_t size);

extern "C" void *__wrap_malloc(size_t size)
{
    // exchange reads and clears the flag in one atomic step, so only one allocation fails even
    // when threads race.
    return g_fail_next_malloc.exchange(false) ? nullptr : __real_malloc(size);
}

extern "C" void *__wrap_calloc(size_t count, size_t size)
{
    return g_fail_next_malloc.exchange(false) ? nullptr : __real_calloc(count, size);
}
