#pragma once
// Rows of pixels into and out of the mapped display file, between its writer and its
// readers in other threads or processes. Each pixel crosses as one 32-bit word, stored
// with release and loaded with acquire: a reader that copied any pixel of a new frame
// then also sees the number of that frame being written, which the writer stores
// before its first pixel. (Fences would say it for the whole row at once, but the
// thread sanitizer does not take them.)

#include <cstdint>
#include <cstring>

inline void display_file_row_store(uint8_t *file, const uint8_t *src, uint32_t pixels)
{
    auto *dst = reinterpret_cast<uint32_t *>(file);
    for (uint32_t x = 0; x < pixels; ++x) {
        uint32_t word;
        std::memcpy(&word, src + x * sizeof(word), sizeof(word));
        __atomic_store_n(dst + x, word, __ATOMIC_RELEASE);
    }
}

inline void display_file_row_load(uint8_t *dst, const uint8_t *file, uint32_t pixels)
{
    const auto *src = reinterpret_cast<const uint32_t *>(file);
    for (uint32_t x = 0; x < pixels; ++x) {
        const uint32_t word = __atomic_load_n(src + x, __ATOMIC_ACQUIRE);
        std::memcpy(dst + x * sizeof(word), &word, sizeof(word));
    }
}
