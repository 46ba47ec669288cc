// Pair kerning read from a GPOS table built here byte by byte: both subtable
// formats, an extension lookup, lookups adding up, and tables cut short.
#include "font_kern.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Big-endian bytes with offsets patched in once their targets are placed.
class Bytes {
  public:
    size_t u16(int v)
    {
        size_t at = b_.size();
        b_.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        b_.push_back(static_cast<uint8_t>(v & 0xFF));
        return at;
    }
    void u32(uint32_t v)
    {
        u16(static_cast<int>(v >> 16));
        u16(static_cast<int>(v & 0xFFFF));
    }
    void tag(const char (&t)[5]) { b_.insert(b_.end(), t, t + 4); }
    // Sets the 16-bit field at `at` to the distance from `base` to here.
    void point(size_t at, size_t base) { set16(at, b_.size() - base); }
    size_t here() const { return b_.size(); }
    const std::vector<uint8_t> &bytes() const { return b_; }

  private:
    void set16(size_t at, size_t v)
    {
        b_[at] = static_cast<uint8_t>(v >> 8);
        b_[at + 1] = static_cast<uint8_t>(v & 0xFF);
    }
    std::vector<uint8_t> b_;
};

// Latin "kern" feature with two lookups:
//  0: pair list (format 1): glyph 5 before 6 -30, before 9 -10;
//  1: extension to classes (format 2), value records with an x placement
//     before the x advance: first class 1 = glyphs 5 and 6, second class 1 =
//     glyph 9; class 1 before class 1 -20 (placement 3), class 1 before class
//     0 placement 7 only.
std::vector<uint8_t> gpos_build()
{
    Bytes g;
    g.u32(0x00010000);
    size_t script_list = g.u16(0), feature_list = g.u16(0), lookup_list = g.u16(0);

    g.point(script_list, 0);
    size_t scripts = g.here();
    g.u16(1);
    g.tag("latn");
    size_t script_off = g.u16(0);
    g.point(script_off, scripts);
    size_t script = g.here();
    size_t lang_off = g.u16(0);
    g.u16(0);
    g.point(lang_off, script);
    g.u16(0);
    g.u16(0xFFFF);
    g.u16(1);
    g.u16(0);

    g.point(feature_list, 0);
    size_t features = g.here();
    g.u16(1);
    g.tag("kern");
    size_t feature_off = g.u16(0);
    g.point(feature_off, features);
    g.u16(0);
    g.u16(2);
    g.u16(0);
    g.u16(1);

    g.point(lookup_list, 0);
    size_t lookups = g.here();
    g.u16(2);
    size_t lookup0_off = g.u16(0), lookup1_off = g.u16(0);

    g.point(lookup0_off, lookups);
    size_t lookup0 = g.here();
    g.u16(2);
    g.u16(0);
    g.u16(1);
    size_t sub0_off = g.u16(0);
    g.point(sub0_off, lookup0);
    size_t sub0 = g.here();
    g.u16(1);
    size_t cov0_off = g.u16(0);
    g.u16(0x0004);
    g.u16(0);
    g.u16(1);
    size_t set_off = g.u16(0);
    g.point(cov0_off, sub0);
    g.u16(1);
    g.u16(1);
    g.u16(5);
    g.point(set_off, sub0);
    g.u16(2);
    g.u16(6);
    g.u16(-30);
    g.u16(9);
    g.u16(-10);

    g.point(lookup1_off, lookups);
    size_t lookup1 = g.here();
    g.u16(9);
    g.u16(0);
    g.u16(1);
    size_t ext_off = g.u16(0);
    g.point(ext_off, lookup1);
    g.u16(1);
    g.u16(2);
    g.u32(8);
    size_t sub1 = g.here();
    g.u16(2);
    size_t cov1_off = g.u16(0);
    g.u16(0x0005);
    g.u16(0);
    size_t class1_off = g.u16(0), class2_off = g.u16(0);
    g.u16(2);
    g.u16(2);
    for (int v : {0, 0, 0, 0, 7, 0, 3, -20})
        g.u16(v);
    g.point(cov1_off, sub1);
    g.u16(2);
    g.u16(1);
    g.u16(5);
    g.u16(7);
    g.u16(0);
    g.point(class1_off, sub1);
    g.u16(1);
    g.u16(5);
    g.u16(3);
    g.u16(1);
    g.u16(1);
    g.u16(0);
    g.point(class2_off, sub1);
    g.u16(2);
    g.u16(1);
    g.u16(9);
    g.u16(9);
    g.u16(1);
    return g.bytes();
}

struct PairCase {
    uint16_t left, right;
    int adjust;
};

// Worked out from the table above.
const PairCase pairs[] = {
    {5, 6, -30}, // list only (the classes give 0 before class 0)
    {5, 9, -30}, // list -10 and classes -20 add up
    {6, 9, -20}, // classes only
    {7, 9, 0},   // covered, but first class 0
    {9, 5, 0},   // not covered
    {5, 5, 0},
};

TEST(KernTable, AddsTheLookupsOfTheLatinKernFeatureForEachPair)
{
    KernTable table(gpos_build());
    for (const PairCase &p : pairs) {
        SCOPED_TRACE(testing::Message() << p.left << " before " << p.right);
        EXPECT_EQ(table.pair_adjust(p.left, p.right), p.adjust);
    }
}

TEST(KernTable, TableCutShortNeverGivesWhatItNoLongerHolds)
{
    const std::vector<uint8_t> whole = gpos_build();
    // The class table that gives glyph 9 its class is last, so every cut loses
    // at least the class pairs; each piece is its own exact-size buffer, so a
    // read past its end shows under AddressSanitizer.
    for (size_t len = 0; len < whole.size(); len++) {
        SCOPED_TRACE(len);
        KernTable table(
            std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(len)));
        EXPECT_NE(table.pair_adjust(6, 9), -20);
    }
}

TEST(KernTable, FontWithoutATableHasNoKerning)
{
    KernTable none;
    EXPECT_EQ(none.pair_adjust(5, 6), 0);
    KernTable empty{std::vector<uint8_t>()};
    EXPECT_EQ(empty.pair_adjust(5, 9), 0);
}

} // namespace
