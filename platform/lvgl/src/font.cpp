// Montserrat 16 through FreeType. The file comes from scripts/setup; its path
// is built in and PANEL_FONT_FILE may name another.
#include "font.h"
#include "font_kern.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#ifndef PANEL_FONT_FILE_DEFAULT
#define PANEL_FONT_FILE_DEFAULT ""
#endif

namespace {

// Pixel size of the face; units_to_16ths scales kerning by it too.
constexpr FT_UInt font_px = 16;
// LVGL's built-in Montserrat 16 is laid out on these, not on the face's own
// line spacing (19.5 px): an 18 px line whose baseline is 3 px above its bottom.
constexpr lv_coord_t line_height = 18;
constexpr lv_coord_t base_line = 3;

// UI thread only; loaded by lv_init, released by lv_deinit.
FT_Library ft_library = nullptr;
FT_Face ft_face = nullptr;
KernTable kern_table;
// unordered_map never moves its elements on rehash, so references returned by font_glyph stay
// valid as the cache grows, until font_unload clears it.
std::unordered_map<uint32_t, Glyph> glyph_cache;
std::unordered_map<uint64_t, int32_t> kern_cache; // code point pair -> 1/16 px

const char *font_path()
{
    // A set, non-empty PANEL_FONT_FILE wins over the built-in path.
    const char *env = std::getenv("PANEL_FONT_FILE");
    return env && *env ? env : PANEL_FONT_FILE_DEFAULT;
}

std::vector<uint8_t> sfnt_table(FT_ULong tag)
{
    FT_ULong length = 0;
    // The first call, with a null buffer, only reports the table's length; the second fills the
    // buffer. A missing table or any error gives an empty vector, which KernTable treats as a font
    // without kerning.
    if (FT_Load_Sfnt_Table(ft_face, tag, 0, nullptr, &length) != 0 || length == 0)
        return {};
    std::vector<uint8_t> table(length);
    if (FT_Load_Sfnt_Table(ft_face, tag, 0, table.data(), &length) != 0)
        return {};
    return table;
}

// Font units to 1/16 px at the UI size, rounded half away from zero.
int32_t units_to_16ths(int64_t units)
{
    int64_t scaled = units * font_px * 16 * 2;
    int64_t em = ft_face->units_per_EM;
    // Doubling before dividing rounds halves away from zero: with 1000 units per em, -50 units
    // gives scaled -25600 and (-25600 - 1000) / 2000 = -13, from an exact -12.8.
    return static_cast<int32_t>(scaled >= 0 ? (scaled + em) / (2 * em) : (scaled - em) / (2 * em));
}

// The built-in font keeps 4 bits of coverage; 17 spreads them back over 0..255.
uint8_t coverage_4bit(uint8_t v)
{
    // With v = 128, (1920 + 127) / 255 = 8, and 8 * 17 = 136; 0 stays 0 and 255 stays 255.
    return static_cast<uint8_t>((v * 15 + 127) / 255 * 17);
}

// Light hinting snaps stems and heights to whole rows only; glyph widths and
// advances keep the outline's.
Glyph glyph_render(uint32_t codepoint)
{
    Glyph g{};
    g.index = FT_Get_Char_Index(ft_face, codepoint);
    // On failure the all-zero Glyph is cached, so that code point draws nothing and advances 0.
    if (FT_Load_Glyph(ft_face, g.index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
        return g;
    FT_GlyphSlot slot = ft_face->glyph;
    const FT_Bitmap &bm = slot->bitmap;
    // linearHoriAdvance is 16.16 fixed point; times 16, plus half, shifted by 16 gives 1/16 px, so
    // 9.5 px (0x98000) becomes 152.
    g.advance16 = static_cast<int32_t>((slot->linearHoriAdvance * 16 + 0x8000) >> 16);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<lv_coord_t>(bm.width);
    g.rows = static_cast<lv_coord_t>(bm.rows);
    g.coverage.resize(static_cast<size_t>(bm.width) * bm.rows);
    for (unsigned r = 0; r < bm.rows; r++) {
        // The pitch is the byte step between bitmap rows and may differ from the width, so rows
        // are copied one at a time into a packed width x rows buffer.
        const unsigned char *row = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
        for (unsigned c = 0; c < bm.width; c++)
            g.coverage[static_cast<size_t>(r) * bm.width + c] = coverage_4bit(row[c]);
    }
    return g;
}

int32_t kern_16ths(uint32_t left, uint32_t right)
{
    // The left code point fills the upper 32 bits and the right one the lower, so each ordered
    // pair has its own key.
    uint64_t key = static_cast<uint64_t>(left) << 32 | right;
    auto it = kern_cache.find(key);
    if (it != kern_cache.end())
        return it->second;
    uint32_t l = font_glyph(left).index;
    uint32_t r = font_glyph(right).index;
    int32_t k = 0;
    // KernTable takes 16-bit glyph ids; pairs with a missing glyph or a larger id get 0. Zero
    // results are cached too, so each pair reads GPOS once.
    if (l != 0 && r != 0 && l <= 0xFFFF && r <= 0xFFFF)
        k = units_to_16ths(
            kern_table.pair_adjust(static_cast<uint16_t>(l), static_cast<uint16_t>(r)));
    kern_cache.emplace(key, k);
    return k;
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
                     "lvgl: cannot load the UI font \"%s\" (FreeType error %d); run scripts/setup "
                     "to install it "
                     "or set PANEL_FONT_FILE to a Montserrat font file\n",
                     path, err);
        // Releases whatever was set up; with ft_face null, later text calls measure 0 and cache
        // empty glyphs.
        font_unload();
        return false;
    }
    kern_table = KernTable(sfnt_table(TTAG_GPOS));
    return true;
}

void font_unload()
{
    // References earlier returned by font_glyph are invalid from here on.
    glyph_cache.clear();
    kern_cache.clear();
    kern_table = KernTable();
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

lv_coord_t font_advance(uint32_t codepoint, uint32_t next)
{
    int32_t adv = font_glyph(codepoint).advance16;
    if (next != 0 && ft_face)
        adv += kern_16ths(codepoint, next);
    // Kerning is added in 1/16 px before rounding to the nearest pixel: 152 + (-13) = 139 gives
    // (139 + 8) >> 4 = 9.
    return static_cast<lv_coord_t>((adv + 8) >> 4);
}

lv_coord_t font_line_height()
{
    return ft_face ? line_height : 0;
}

lv_coord_t font_base_line()
{
    return ft_face ? base_line : 0;
}

uint32_t utf8_next(const char *txt, size_t *i)
{
    auto b = [&](size_t k) { return static_cast<uint8_t>(txt[*i + k]); };
    uint8_t c = b(0);
    // The length comes from the lead byte's high bits; a stray continuation byte or an invalid
    // lead byte yields 0 and counts as one U+FFFD.
    int len = c < 0x80             ? 1
              : (c & 0xE0) == 0xC0 ? 2
              : (c & 0xF0) == 0xE0 ? 3
              : (c & 0xF8) == 0xF0 ? 4
                                   : 0;
    if (len == 0) {
        (*i)++;
        return 0xFFFD;
    }
    // Keeps the lead byte's payload bits: 0x7F >> 2 = 0x1F for two-byte sequences, 0x0F for three
    // and 0x07 for four.
    uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (int k = 1; k < len; k++) {
        // Stops at the first byte that is not a continuation, the NUL terminator included, so it
        // never reads past the string; the bytes so far count as one U+FFFD and the stopping byte
        // is read next.
        if ((b(static_cast<size_t>(k)) & 0xC0) != 0x80) { // truncated sequence
            *i += static_cast<size_t>(k);
            return 0xFFFD;
        }
        cp = (cp << 6) | (b(static_cast<size_t>(k)) & 0x3F);
    }
    *i += static_cast<size_t>(len);
    return cp;
}
