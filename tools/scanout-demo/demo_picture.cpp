/*
 * Draws one demo frame into a 32-bit pixel buffer: colour bars across the top half, then a
 * background with a bouncing box below, then the frame number in segment digits at the bottom
 * left. Every shape is a rectangle cut to the canvas by fill_rect. The digits are built from seven
 * segment rectangles, scaled by a unit taken from the height.
 */
#include "demo_picture.h"

#include <algorithm>

namespace {

constexpr uint32_t kBars[] = {0xffffffff, 0xffffff00, 0xff00ffff, 0xff00ff00,
                              0xffff00ff, 0xffff0000, 0xff0000ff, 0xff000000};
constexpr uint32_t kBackground = 0xff202020;
constexpr uint32_t kBox = 0xffff8000;
constexpr uint32_t kDigit = 0xffffffff;

struct Canvas {
    uint32_t *pixels;
    int stride, width, height;
};

void fill_rect(const Canvas &c, int x, int y, int w, int h, uint32_t colour)
{
    // Clamps the rectangle to the canvas edges, so x = -5 with w = 10 fills only columns 0 to 4.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, c.width), y1 = std::min(y + h, c.height);
    for (int row = y0; row < y1; ++row)
        std::fill(c.pixels + static_cast<long>(row) * c.stride + x0,
                  c.pixels + static_cast<long>(row) * c.stride + x1, colour);
}

// Segments a to g of each digit, bit 0 = a (top), clockwise, g in the middle.
constexpr uint8_t kSegments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};

struct Segment {
    int x, y, w, h; // in units of the digit's stroke width
};

// Each digit spans 5 units across and 9 down. draw_number advances 7 units a digit, which leaves a
// 2-unit gap.
constexpr Segment kSegmentRects[7] = {
    {1, 0, 3, 1}, {4, 1, 1, 3}, {4, 5, 1, 3}, {1, 8, 3, 1},
    {0, 5, 1, 3}, {0, 1, 1, 3}, {1, 4, 3, 1},
};

void draw_digit(const Canvas &c, int x, int y, int unit, int digit)
{
    for (int s = 0; s < 7; ++s)
        if ((kSegments[digit] >> s) & 1)
            fill_rect(c, x + kSegmentRects[s].x * unit, y + kSegmentRects[s].y * unit,
                      kSegmentRects[s].w * unit, kSegmentRects[s].h * unit, kDigit);
}

void draw_number(const Canvas &c, int x, int y, int unit, uint64_t number)
{
    // Twenty slots cover any uint64_t. Digits are collected least significant first and drawn in
    // reverse, and the do-while makes frame 0 draw one 0.
    char digits[21];
    int count = 0;
    do {
        digits[count++] = static_cast<char>(number % 10);
        number /= 10;
    } while (number != 0);
    for (int i = count - 1; i >= 0; --i, x += 7 * unit)
        draw_digit(c, x, y, unit, digits[i]);
}

// A position that runs from 0 to `range` and back, `step` a frame.
int bounce(uint64_t frame, int range, int step)
{
    if (range <= 0)
        return 0;
    const uint64_t period = 2 * static_cast<uint64_t>(range);
    // With range 10 and step 4, frame 3 gives 12 % 20 = 12, which is past range, so 20 - 12 = 8 on
    // the way back.
    const int at = static_cast<int>(frame * static_cast<uint64_t>(step) % period);
    return at <= range ? at : static_cast<int>(period) - at;
}

} // namespace

void demo_picture_draw(uint32_t *pixels, int stride, int width, int height, uint64_t frame)
{
    const Canvas c{pixels, stride, width, height};
    const int bars = static_cast<int>(sizeof(kBars) / sizeof(kBars[0]));
    const int half = height / 2;
    // Edges come from i * width / bars, so the widths add up to exactly width: width 100 gives
    // edges 0, 12, 25, 37, 50, 62, 75, 87, 100.
    for (int i = 0; i < bars; ++i)
        fill_rect(c, i * width / bars, 0, (i + 1) * width / bars - i * width / bars, half,
                  kBars[i]);
    fill_rect(c, 0, half, width, height - half, kBackground);
    const int box = std::max(height / 8, 1);
    // The box moves 4 pixels a frame across and 2 down, each kept within the bottom half less the
    // box's size.
    fill_rect(c, bounce(frame, width - box, 4), half + bounce(frame, height - half - box, 2), box,
              box, kBox);
    const int unit = std::max(height / 60, 1);
    // Digits are 9 units tall, so starting 11 units above the bottom leaves a 2-unit margin, the
    // same as the left one.
    draw_number(c, unit * 2, height - unit * 11, unit, frame);
}
