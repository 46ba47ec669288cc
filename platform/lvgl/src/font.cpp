// Montserrat 16 through FreeType. The file comes from scripts/setup; its path
// is built in and PANEL_FONT_FILE may name another.
#include "font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#ifndef PANEL_FONT_FILE_DEFAULT
#define PANEL_FONT_FILE_DEFAULT ""
#endif

namespace {

constexpr FT_UInt font_px = 16;

// UI thread only; loaded by lv_init, released by lv_deinit.
FT_Library ft_library = nullptr;
FT_Face ft_face = nullptr;
std::unordered_map<uint32_t, Glyph> glyph_cache;

const char *font_path()
{
    const char *env = std::getenv("PANEL_FONT_FILE");
    return env && *env ? env : PANEL_FONT_FILE_DEFAULT;
}

Glyph glyph_render(uint32_t codepoint)
{
    Glyph g{};
    FT_UInt index = FT_Get_Char_Index(ft_face, codepoint);
    if (FT_Load_Glyph(ft_face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
        return g;
    FT_GlyphSlot slot = ft_face->glyph;
    const FT_Bitmap &bm = slot->bitmap;
    g.advance = static_cast<lv_coord_t>((slot->advance.x + 32) >> 6);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<lv_coord_t>(bm.width);
    g.rows = static_cast<lv_coord_t>(bm.rows);
    g.coverage.resize(static_cast<size_t>(bm.width) * bm.rows);
    for (unsigned r = 0; r < bm.rows; r++) {
        const unsigned char *row = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
        std::copy(row, row + bm.width, g.coverage.begin() + static_cast<ptrdiff_t>(r) * bm.width);
    }
    return g;
}

} // namespace

bool font_load()
{
    const char *path = font_path();
    if (FT_Init_FreeType(&ft_library) != 0) {
        std::fprintf(stderr, "lvgl: FreeType cannot start; no text can be drawn\n");
        return false;
    }
    FT_Error err = FT_New_Face(ft_library, path, 0, &ft_face);
    if (err == 0)
        err = FT_Set_Pixel_Sizes(ft_face, 0, font_px);
    if (err != 0) {
        std::fprintf(stderr,
                     "lvgl: cannot load the UI font \"%s\" (FreeType error %d); run scripts/setup to install it "
                     "or set PANEL_FONT_FILE to a Montserrat font file\n",
                     path, err);
        font_unload();
        return false;
    }
    return true;
}

void font_unload()
{
    glyph_cache.clear();
    if (ft_face)
        FT_Done_Face(ft_face);
    if (ft_library)
        FT_Done_FreeType(ft_library);
    ft_face = nullptr;
    ft_library = nullptr;
}

const Glyph &font_glyph(uint32_t codepoint)
{
    auto it = glyph_cache.find(codepoint);
    if (it == glyph_cache.end())
        it = glyph_cache.emplace(codepoint, ft_face ? glyph_render(codepoint) : Glyph{}).first;
    return it->second;
}

lv_coord_t font_line_height()
{
    return ft_face ? static_cast<lv_coord_t>((ft_face->size->metrics.height + 63) >> 6) : 0;
}

lv_coord_t font_base_line()
{
    return ft_face ? static_cast<lv_coord_t>(-(ft_face->size->metrics.descender >> 6)) : 0;
}

uint32_t utf8_next(const char *txt, size_t *i)
{
    auto b = [&](size_t k) { return static_cast<uint8_t>(txt[*i + k]); };
    uint8_t c = b(0);
    int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0) {
        (*i)++;
        return 0xFFFD;
    }
    uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (int k = 1; k < len; k++) {
        if ((b(static_cast<size_t>(k)) & 0xC0) != 0x80) { // truncated sequence
            *i += static_cast<size_t>(k);
            return 0xFFFD;
        }
        cp = (cp << 6) | (b(static_cast<size_t>(k)) & 0x3F);
    }
    *i += static_cast<size_t>(len);
    return cp;
}
