/*
 * Draws text with SDL: sdl_text_texture renders one line through TextFont and packs its coverage
 * as alpha over a single colour, and SdlTextBlock wraps a message into lines, owns one texture per
 * line, and rebuilds them only when the text or the width changes.
 */
#include "sdl_text.h"

SDL_Texture *sdl_text_texture(SDL_Renderer *renderer, const TextFont &font, const std::string &text,
                              SDL_Color colour)
{
    TextBitmap bitmap = font.render(text);
    if (bitmap.width <= 0 || bitmap.height <= 0)
        return nullptr;
    SDL_Texture *texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, bitmap.width, bitmap.height);
    if (texture == nullptr)
        return nullptr;
    std::vector<uint32_t> pixels(bitmap.coverage.size());
    // The colour fills the low 24 bits and each pixel's coverage becomes its alpha in the top 8,
    // as ARGB8888 wants; coverage 128 over (240, 240, 240) gives 0x80F0F0F0.
    uint32_t rgb = uint32_t(colour.r) << 16 | uint32_t(colour.g) << 8 | colour.b;
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = uint32_t(bitmap.coverage[i]) << 24 | rgb;
    // Pitch is width * 4 bytes: one 32-bit pixel each, rows packed with no padding.
    SDL_UpdateTexture(texture, nullptr, pixels.data(), bitmap.width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

SdlTextBlock::~SdlTextBlock()
{
    clear();
}

void SdlTextBlock::clear()
{
    for (SDL_Texture *t : lines_) {
        if (t != nullptr)
            SDL_DestroyTexture(t);
    }
    lines_.clear();
}

void SdlTextBlock::set(SDL_Renderer *renderer, const TextFont &font, const std::string &text,
                       int width, SDL_Color colour)
{
    // The early return keeps the per-poll call cheap; the colour is not compared, so the same text
    // and width with a new colour keep the old textures.
    if (text == text_ && width == width_)
        return;
    clear();
    text_ = text;
    width_ = width;
    line_height_ = font.line_height();
    for (const std::string &line : font.wrap(text, width))
        lines_.push_back(sdl_text_texture(renderer, font, line, colour));
}

int SdlTextBlock::height() const
{
    return static_cast<int>(lines_.size()) * line_height_;
}

void SdlTextBlock::draw(SDL_Renderer *renderer, const SDL_Rect &area) const
{
    int y = area.y;
    for (SDL_Texture *t : lines_) {
        int w = 0, h = 0;
        if (t != nullptr && SDL_QueryTexture(t, nullptr, nullptr, &w, &h) == 0) {
            // Centring: a 100-pixel line in a 300-pixel area starts 100 pixels in.
            SDL_Rect at{area.x + (area.w - w) / 2, y, w, h};
            SDL_RenderCopy(renderer, t, nullptr, &at);
        }
        y += line_height_;
    }
}
