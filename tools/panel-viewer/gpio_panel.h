#pragma once
// The GPIO lines' levels as three lamps in a column, each labelled in the UI's font
// with what the line drives and its number.

#include "text_font.h"

#include <SDL.h>

#include <array>
#include <cstddef>

constexpr int kGpioPanelWidth = 150;
constexpr int kGpioPanelMinHeight = 200;

// Where the lamp of kPanelGpioLines[index] lies inside `area`.
SDL_Rect gpio_panel_lamp_rect(const SDL_Rect &area, size_t index);

class GpioPanel {
  public:
    // Labels drawn with `name_font` (what the line drives) and `number_font` ("GPIO 117").
    GpioPanel(SDL_Renderer *renderer, const TextFont &name_font, const TextFont &number_font);
    ~GpioPanel();
    GpioPanel(const GpioPanel &) = delete;
    GpioPanel &operator=(const GpioPanel &) = delete;

    // Lamps for kPanelGpioLines inside `area`: lit green at level 1, dark at 0, red
    // outline when the level cannot be read.
    void draw(const SDL_Rect &area, const std::array<int, 3> &levels) const;

  private:
    SDL_Renderer *renderer_;
    std::array<SDL_Texture *, 3> names_{};
    std::array<SDL_Texture *, 3> numbers_{};
};
