#pragma once
// Text as SDL textures: the font's coverage as alpha over one colour, so that the
// renderer blends it like the UI's anti-aliased text.

#include "text_font.h"

#include <SDL.h>

#include <string>
#include <vector>

// A texture of one line of `text`; null when the font is not open or the text empty.
// The caller destroys it.
SDL_Texture *sdl_text_texture(SDL_Renderer *renderer, const TextFont &font, const std::string &text,
                              SDL_Color colour);

// A message wrapped to a width, kept as textures until it or the width changes.
class SdlTextBlock {
  public:
    SdlTextBlock() = default;
    ~SdlTextBlock();
    SdlTextBlock(const SdlTextBlock &) = delete;
    SdlTextBlock &operator=(const SdlTextBlock &) = delete;

    // Lays `text` out in lines no wider than `width`; cheap when nothing changed.
    void set(SDL_Renderer *renderer, const TextFont &font, const std::string &text, int width,
             SDL_Color colour);
    int height() const;
    // The lines centred across `area`, the first at its top.
    void draw(SDL_Renderer *renderer, const SDL_Rect &area) const;

  private:
    void clear();

    std::string text_;
    int width_ = -1;
    int line_height_ = 0;
    std::vector<SDL_Texture *> lines_;
};
