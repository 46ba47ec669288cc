// Pair kerning of an OpenType font: the pair adjustments of its GPOS table's
// "kern" feature for Latin text. FreeType reads only the old "kern" table,
// which Montserrat does not have.
#ifndef LV_FONT_KERN_H
#define LV_FONT_KERN_H

#include <cstddef>
#include <cstdint>
#include <vector>

class KernTable {
  public:
    KernTable() = default;
    // `gpos` is the raw table (empty: a font without kerning). A damaged table
    // never reads outside `gpos`; it only loses pairs.
    explicit KernTable(std::vector<uint8_t> gpos);

    // Change of the advance of glyph `left` when glyph `right` follows it, in
    // font units: the sum over the feature's lookups, each giving the value of
    // its first subtable that holds the pair.
    int pair_adjust(uint16_t left, uint16_t right) const;

  private:
    uint16_t u16(size_t off) const;
    int16_t s16(size_t off) const { return static_cast<int16_t>(u16(off)); }
    uint32_t u32(size_t off) const;

    std::vector<uint16_t> latin_kern_lookups() const;
    void add_lookup(uint16_t index);
    // Binary searches: the record among `count` sorted ones whose first u16 is
    // `key` (-1: none); the 6-byte range record (first, last, value) that holds
    // `glyph` (0: none).
    long record_with_key(size_t records, size_t count, size_t stride, uint16_t key) const;
    size_t range_holding(size_t ranges, size_t count, uint16_t glyph) const;
    int coverage_index(size_t coverage, uint16_t glyph) const;
    uint16_t glyph_class(size_t class_def, uint16_t glyph) const;
    // The pair's x advance in one pair-adjustment subtable; false: not there.
    bool subtable_adjust(size_t sub, uint16_t left, uint16_t right, int *value) const;
    bool pair_set_adjust(size_t sub, int cov, uint16_t right, int *value) const;
    bool class_pair_adjust(size_t sub, uint16_t left, uint16_t right, int *value) const;

    std::vector<uint8_t> gpos_;
    // Per lookup, the table offsets of its pair-adjustment subtables.
    std::vector<std::vector<size_t>> lookups_;
};

#endif
