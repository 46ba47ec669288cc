#include "gpio_panel.h"

#include "gpio_levels.h"

#include <string>

namespace {

// 3 x 5 pixel digits, one row of three bits per entry, top row first.
constexpr unsigned char kDigitRows[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};
constexpr int kDot = 4; // screen pixels per font pixel

void draw_digit(SDL_Renderer *r, int digit, int x, int y)
{
    for (int row = 0; row < 5; row++) {
        for (int col = 0; col < 3; col++) {
            if (kDigitRows[digit][row] & (4 >> col)) {
                SDL_Rect dot{x + col * kDot, y + row * kDot, kDot, kDot};
                SDL_RenderFillRect(r, &dot);
            }
        }
    }
}

void draw_number(SDL_Renderer *r, int number, int x, int y)
{
    for (char c : std::to_string(number)) {
        draw_digit(r, c - '0', x, y);
        x += 4 * kDot;
    }
}

void draw_lamp(SDL_Renderer *r, int line, int level, const SDL_Rect &lamp)
{
    SDL_SetRenderDrawColor(r, 220, 220, 220, 255);
    draw_number(r, line, lamp.x - 52, lamp.y + 4);
    if (level == 1)
        SDL_SetRenderDrawColor(r, 40, 230, 60, 255);
    else
        SDL_SetRenderDrawColor(r, 50, 50, 50, 255);
    SDL_RenderFillRect(r, &lamp);
    if (level < 0) {
        SDL_SetRenderDrawColor(r, 230, 40, 40, 255);
        SDL_RenderDrawRect(r, &lamp);
    }
}

} // namespace

SDL_Rect gpio_panel_lamp_rect(const SDL_Rect &area, size_t index)
{
    return SDL_Rect{area.x + 66, area.y + 20 + static_cast<int>(index) * 48, 28, 28};
}

void gpio_panel_draw(SDL_Renderer *renderer, const SDL_Rect &area, const std::array<int, 3> &levels)
{
    SDL_SetRenderDrawColor(renderer, 24, 24, 24, 255);
    SDL_RenderFillRect(renderer, &area);
    for (size_t i = 0; i < kPanelGpioLines.size(); i++)
        draw_lamp(renderer, kPanelGpioLines[i], levels[i], gpio_panel_lamp_rect(area, i));
}
