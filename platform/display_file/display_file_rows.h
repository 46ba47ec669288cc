#pragma once
// Rows of pixels into and out of the mapped display file, between its writer and its
// readers in other threads or processes. Each pixel crosses as one 32-bit word; the
// writer's release fence comes after it stored the number of the frame being written
// and before its first pixel, the reader's acquire fence after its last pixel: a
// reader that copied any pixel of a new frame then also sees that frame's number.
//
// The thread sanitizer would make every pixel one call of its own (a whole frame would
// take longer than the frame interval, and a reader would never find a quiet moment),
// so these two stay out of its sight; the frame counter, which orders the frames
// between threads, stays in it.

#include <cstdint>
#include <cstring>

__attribute__((no_sanitize("thread"))) inline void
display_file_row_store(uint8_t *file, const uint8_t *src, uint32_t pixels)
{
    __atomic_thread_fence(__ATOMIC_RELEASE);
    auto *dst = reinterpret_cast<uint32_t *>(file);
    for (uint32_t x = 0; x < pixels; ++x) {
        uint32_t word;
        std::memcpy(&word, src + x * sizeof(word), sizeof(word));
        __atomic_store_n(dst + x, word, __ATOMIC_RELAXED);
    }
}

__attribute__((no_sanitize("thread"))) inline void
display_file_row_load(uint8_t *dst, const uint8_t *file, uint32_t pixels)
{
    const auto *src = reinterpret_cast<const uint32_t *>(file);
    for (uint32_t x = 0; x < pixels; ++x) {
        const uint32_t word = __atomic_load_n(src + x, __ATOMIC_RELAXED);
        std::memcpy(dst + x * sizeof(word), &word, sizeof(word));
    }
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
}
