#pragma once
// Text in the UI's font (Montserrat, through FreeType), rendered as 8-bit coverage
// for the viewer's labels and messages.

#include <cstdint>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

// The font file the panel's UI uses: $PANEL_FONT_FILE when set, else the file that
// scripts/setup installs (the path the build gives the UI library).
std::string text_font_path();

struct TextBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage; // width x height, 0 (clear) .. 255 (ink)
};

class TextFont {
  public:
    TextFont() = default;
    ~TextFont();
    TextFont(const TextFont &) = delete;
    TextFont &operator=(const TextFont &) = delete;

    // Opens `path` at `pixels` high; false with *error set when FreeType cannot.
    bool open(const std::string &path, int pixels, std::string *error);
    bool is_open() const { return face_ != nullptr; }

    // Pixels from one line's top to the next line's.
    int line_height() const;
    // Width of `text` on one line.
    int measure(const std::string &text) const;
    // One line of text; an empty bitmap when the font is not open.
    TextBitmap render(const std::string &text) const;
    // `text` broken into lines no wider than `width`, at spaces where it can,
    // inside words where a word alone is too wide.
    std::vector<std::string> wrap(const std::string &text, int width) const;

  private:
    void close();

    FT_LibraryRec_ *library_ = nullptr;
    FT_FaceRec_ *face_ = nullptr;
};
