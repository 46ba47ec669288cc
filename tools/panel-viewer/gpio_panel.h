#pragma once
// Draws the GPIO lines' levels as three labelled lamps in a column.

#include <SDL.h>

#include <array>
#include <cstddef>

constexpr int kGpioPanelWidth = 120;

// Where the lamp of kPanelGpioLines[index] lies inside `area`.
SDL_Rect gpio_panel_lamp_rect(const SDL_Rect &area, size_t index);

// Lamps for kPanelGpioLines inside `area`: lit green at level 1, dark at 0, red
// outline when the level cannot be read.
void gpio_panel_draw(SDL_Renderer *renderer, const SDL_Rect &area,
                     const std::array<int, 3> &levels);
