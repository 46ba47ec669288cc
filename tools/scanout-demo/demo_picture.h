#pragma once
// The scanout demo's moving test picture: colour bars over the top half, a box that
// bounces across the bottom half, and the frame number in seven-segment digits.

#include <cstdint>

// Draws frame number `frame` into a width x height ARGB8888 picture whose rows are
// `stride` pixels apart.
void demo_picture_draw(uint32_t *pixels, int stride, int width, int height, uint64_t frame);
