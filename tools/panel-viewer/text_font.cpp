/*
 * Holds one FreeType library and face at one pixel size: open() sets them up, line_height() and
 * measure() give sizes, render() rasterises one line into an 8-bit coverage map of exactly those
 * sizes, and wrap() uses measure() to break messages into lines that fit. FreeType gives metrics
 * in 26.6 fixed point, so each size here is rounded up from 1/64-pixel units to whole pixels.
 */
#include "text_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>

#ifndef PANEL_FONT_FILE_DEFAULT
#define PANEL_FONT_FILE_DEFAULT ""
#endif

namespace {

// Labels and messages are ASCII and Latin-1 text: one byte, one character.
FT_ULong char_code(char c)
{
    // The cast through unsigned char maps bytes above 127 to 128..255, the Latin-1 code points,
    // instead of negative values.
    return static_cast<unsigned char>(c);
}

} // namespace

std::string text_font_path()
{
    const char *env = getenv("PANEL_FONT_FILE");
    // An empty PANEL_FONT_FILE counts as unset.
    return env != nullptr && *env != '\0' ? env : PANEL_FONT_FILE_DEFAULT;
}

TextFont::~TextFont()
{
    close();
}

void TextFont::close()
{
    // The face goes before the library it was made from; nulling both afterwards lets open() and
    // the destructor both call close() safely in any order.
    if (face_ != nullptr)
        FT_Done_Face(face_);
    if (library_ != nullptr)
        FT_Done_FreeType(library_);
    face_ = nullptr;
    library_ = nullptr;
}

bool TextFont::open(const std::string &path, int pixels, std::string *error)
{
    // Reopening first releases any library and face from an earlier open.
    close();
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        *error = "FreeType cannot start";
        return false;
    }
    // Stored before the face loads so that close() on a later failure frees the library too.
    library_ = library;
    FT_Face face = nullptr;
    FT_Error err = FT_New_Face(library, path.c_str(), 0, &face);
    if (err == 0) {
        face_ = face;
        err = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
    }
    // One failure path covers a file FreeType cannot load and a size it refuses; close() leaves
    // is_open() false either way.
    if (err != 0) {
        *error =
            "cannot load the font \"" + path + "\" (FreeType error " + std::to_string(err) + ")";
        close();
        return false;
    }
    return true;
}

int TextFont::line_height() const
{
    // (height + 63) >> 6 rounds up to whole pixels: 1216 gives 19, 1217 gives 20.
    return face_ != nullptr ? static_cast<int>((face_->size->metrics.height + 63) >> 6) : 0;
}

int TextFont::measure(const std::string &text) const
{
    if (face_ == nullptr)
        return 0;
    FT_Face face = face_;
    long width = 0;
    for (char c : text) {
        // A glyph that fails to load adds no width, just as render() skips it, so measure() and
        // render() agree on a line's width.
        if (FT_Load_Char(face, char_code(c), FT_LOAD_DEFAULT) == 0)
            width += face->glyph->advance.x;
    }
    // Advances add up in 26.6 and are rounded once at the end, so fractional advances do not each
    // round up.
    return static_cast<int>((width + 63) >> 6);
}

TextBitmap TextFont::render(const std::string &text) const
{
    TextBitmap out;
    if (face_ == nullptr)
        return out;
    FT_Face face = face_;
    out.width = measure(text);
    out.height = line_height();
    // The bitmap is the measured width by one line height, all clear to start.
    out.coverage.assign(static_cast<size_t>(out.width) * out.height, 0);
    // The baseline is the ascender in whole pixels below the top; each glyph's top row then lies
    // bitmap_top pixels above it.
    int baseline = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    long pen = 0; // 26.6 fixed point
    for (char c : text) {
        if (FT_Load_Char(face, char_code(c), FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap &bm = g->bitmap;
        int left = static_cast<int>(pen >> 6) + g->bitmap_left;
        int top = baseline - g->bitmap_top;
        for (unsigned row = 0; row < bm.rows; row++) {
            int y = top + static_cast<int>(row);
            // Rows outside the line box are clipped, not used to grow the bitmap.
            if (y < 0 || y >= out.height)
                continue;
            // Rows step by pitch, which can exceed the bitmap's width.
            const unsigned char *src = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
            for (unsigned col = 0; col < bm.width; col++) {
                int x = left + static_cast<int>(col);
                if (x < 0 || x >= out.width)
                    continue;
                uint8_t &dst = out.coverage[static_cast<size_t>(y) * out.width + x];
                // Taking the larger coverage keeps the ink where neighbouring glyph boxes overlap
                // instead of letting the later glyph's clear pixels erase it.
                dst = std::max(dst, static_cast<uint8_t>(src[col]));
            }
        }
        pen += g->advance.x;
    }
    return out;
}

std::vector<std::string> TextFont::wrap(const std::string &text, int width) const
{
    std::vector<std::string> lines;
    std::string line;
    auto fits = [&](const std::string &s) { return measure(s) <= width; };
    size_t at = 0;
    while (at < text.size()) {
        // Splitting at single spaces: a run of spaces gives empty words, which join back as the
        // same spaces, so "a  b" can stay one line.
        size_t end = text.find(' ', at);
        std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        std::string joined = line.empty() ? word : line + " " + word;
        if (fits(joined)) {
            line = joined;
            continue;
        }
        // The words so far become a line, and the word that did not fit starts a fresh one.
        if (!line.empty())
            lines.push_back(line);
        line.clear();
        // A word too wide on its own (a long path) goes on character by character.
        for (char c : word) {
            // Each line takes at least one character, so even a glyph wider than width ends up on
            // a line of its own rather than looping.
            if (!line.empty() && !fits(line + c)) {
                lines.push_back(line);
                line.clear();
            }
            line += c;
        }
    }
    // The last partial line; empty text yields no lines at all.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}
