/*
 * Draws the GPIO panel with SDL: a dark column with one lamp per line and two text labels beside
 * each lamp. The label textures are made once in the constructor and destroyed in the destructor;
 * draw only reuses them along with the levels it is given. gpio_panel_lamp_rect fixes each lamp's
 * place, and the labels are positioned from it.
 */
#include "gpio_panel.h"

#include "gpio_levels.h"
#include "sdl_text.h"

#include <string>

namespace {

constexpr int kLampSide = 24;
constexpr int kRowPitch = 56;
constexpr int kLabelX = 48; // left edge of the labels, from the column's

const SDL_Color kNameColour{230, 230, 230, 255};
const SDL_Color kNumberColour{150, 150, 150, 255};

// Draws the texture at its own size; a null texture or a failed size query draws nothing.
void draw_texture(SDL_Renderer *r, SDL_Texture *t, int x, int y)
{
    int w = 0, h = 0;
    if (t == nullptr || SDL_QueryTexture(t, nullptr, nullptr, &w, &h) != 0)
        return;
    SDL_Rect at{x, y, w, h};
    SDL_RenderCopy(r, t, nullptr, &at);
}

void draw_lamp(SDL_Renderer *r, int level, const SDL_Rect &lamp)
{
    if (level == 1)
        SDL_SetRenderDrawColor(r, 40, 230, 60, 255);
    else
        SDL_SetRenderDrawColor(r, 50, 50, 50, 255);
    SDL_RenderFillRect(r, &lamp);
    // An unreadable level (-1) is filled dark like 0 but also gets a red outline.
    if (level < 0) {
        SDL_SetRenderDrawColor(r, 230, 40, 40, 255);
        SDL_RenderDrawRect(r, &lamp);
    }
}

} // namespace

SDL_Rect gpio_panel_lamp_rect(const SDL_Rect &area, size_t index)
{
    // Lamps are 24 pixels square, 14 in from the left, rows 56 apart from 24 down: index 2 starts
    // 136 below the area's top.
    return SDL_Rect{area.x + 14, area.y + 24 + static_cast<int>(index) * kRowPitch, kLampSide,
                    kLampSide};
}

GpioPanel::GpioPanel(SDL_Renderer *renderer, const TextFont &name_font, const TextFont &number_font)
    : renderer_(renderer)
{
    for (size_t i = 0; i < kPanelGpioLines.size(); i++) {
        // A label texture may be null; draw and the destructor both skip null entries.
        names_[i] = sdl_text_texture(renderer, name_font, kPanelGpioNames[i], kNameColour);
        numbers_[i] = sdl_text_texture(renderer, number_font,
                                       "GPIO " + std::to_string(kPanelGpioLines[i]), kNumberColour);
    }
}

GpioPanel::~GpioPanel()
{
    for (auto *set : {&names_, &numbers_}) {
        for (SDL_Texture *t : *set) {
            if (t != nullptr)
                SDL_DestroyTexture(t);
        }
    }
}

void GpioPanel::draw(const SDL_Rect &area, const std::array<int, 3> &levels) const
{
    SDL_SetRenderDrawColor(renderer_, 24, 24, 24, 255);
    SDL_RenderFillRect(renderer_, &area);
    for (size_t i = 0; i < kPanelGpioLines.size(); i++) {
        SDL_Rect lamp = gpio_panel_lamp_rect(area, i);
        draw_lamp(renderer_, levels[i], lamp);
        // The name sits 6 pixels above the lamp's top and the number 14 below it, both at kLabelX
        // from the column's left.
        draw_texture(renderer_, names_[i], area.x + kLabelX, lamp.y - 6);
        draw_texture(renderer_, numbers_[i], area.x + kLabelX, lamp.y + 14);
    }
}
