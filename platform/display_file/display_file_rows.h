#pragma once
// Rows of pixels into and out of the mapped display file, between its writer and its
// readers in other threads or processes. The writer's release fence comes after it
// stored the number of the frame being written and before its first pixel, the
// reader's acquire fence after its last pixel: a reader that copied any pixel of a
// new frame then also sees that frame's number, and knows to copy again.
//
// The pixels cross as plain copies at memcpy's speed, in every build. Under the thread
// sanitizer the copies stay out of its instrumentation: checked byte by byte (as
// instrumented loads and stores, or through the sanitizer's memcpy, which stands in
// for the library's whatever the caller's attributes say) a frame takes tens of
// times as long, and on a loaded machine a reader seldom finds the writer resting.

#include "display_file_layout.h"

#include <cstddef>
#include <cstdint>

// Copies `bytes` as memcpy does, 64 then 16 bytes a step through vector registers,
// which the compiler keeps as loads and stores of their own rather than a call
// (display_file_bench times it beside memcpy).
__attribute__((no_sanitize("thread"))) inline void
display_file_copy(uint8_t *dst, const uint8_t *src, size_t bytes)
{
    using Chunk = uint8_t __attribute__((vector_size(16)));
    size_t at = 0;
    for (; at + 4 * sizeof(Chunk) <= bytes; at += 4 * sizeof(Chunk)) {
        Chunk chunks[4];
        __builtin_memcpy(chunks, src + at, sizeof(chunks));
        __builtin_memcpy(dst + at, chunks, sizeof(chunks));
    }
    for (; at + sizeof(Chunk) <= bytes; at += sizeof(Chunk)) {
        Chunk chunk;
        __builtin_memcpy(&chunk, src + at, sizeof(chunk));
        __builtin_memcpy(dst + at, &chunk, sizeof(chunk));
    }
    for (; at < bytes; ++at)
        dst[at] = src[at];
}

__attribute__((no_sanitize("thread"))) inline void
display_file_row_store(uint8_t *file, const uint8_t *src, uint32_t pixels)
{
    __atomic_thread_fence(__ATOMIC_RELEASE);
    display_file_copy(file, src, size_t{pixels} * kDisplayFileBytesPerPixel);
}

__attribute__((no_sanitize("thread"))) inline void
display_file_row_load(uint8_t *dst, const uint8_t *file, uint32_t pixels)
{
    display_file_copy(dst, file, size_t{pixels} * kDisplayFileBytesPerPixel);
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
}
