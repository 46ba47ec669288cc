// GPOS pair adjustment (lookup type 2, both formats, also behind extension
// lookups), read in place from the raw table. Every read is bounds-checked and
// gives 0 outside the table, so a damaged font loses kerning, nothing more.
#include "font_kern.h"

#include <algorithm>

namespace {

constexpr uint16_t lookup_pair_adjust = 2;
constexpr uint16_t lookup_extension = 9;
constexpr uint16_t value_x_advance = 0x0004;

// Packs four characters big-endian, the way u32 reads a tag from the table, so the two compare
// directly.
constexpr uint32_t tag(const char (&t)[5])
{
    return static_cast<uint32_t>(t[0]) << 24 | static_cast<uint32_t>(t[1]) << 16 |
           static_cast<uint32_t>(t[2]) << 8 | static_cast<uint32_t>(t[3]);
}

// Bytes of a value record of the given format: two per field present.
size_t value_size(uint16_t format)
{
    size_t fields = 0;
    // Each step clears the lowest set bit, so the loop counts the fields: format 0x0005 has two,
    // giving 4 bytes.
    for (uint16_t bits = format; bits != 0; bits &= static_cast<uint16_t>(bits - 1))
        fields++;
    return 2 * fields;
}

// Offset of the x advance inside a value record, if the format has one.
bool x_advance_offset(uint16_t format, size_t *off)
{
    if ((format & value_x_advance) == 0)
        return false;
    *off = value_size(format & (value_x_advance - 1));
    return true;
}

} // namespace

KernTable::KernTable(std::vector<uint8_t> gpos) : gpos_(std::move(gpos))
{
    // Lookups arrive sorted by index; each one that has pair-adjustment subtables becomes one
    // entry of lookups_.
    for (uint16_t index : latin_kern_lookups())
        add_lookup(index);
}

uint16_t KernTable::u16(size_t off) const
{
    // Reads past the end give 0, so counts read there are 0 and loops over a damaged table end at
    // once.
    if (off + 2 > gpos_.size())
        return 0;
    return static_cast<uint16_t>(gpos_[off] << 8 | gpos_[off + 1]);
}

uint32_t KernTable::u32(size_t off) const
{
    return static_cast<uint32_t>(u16(off)) << 16 | u16(off + 2);
}

// The lookups of the "kern" features of the Latin script (else the default
// script), default language, in the order they apply.
std::vector<uint16_t> KernTable::latin_kern_lookups() const
{
    // The GPOS header holds the script list offset at 4, the feature list at 6 and the lookup list
    // at 8.
    size_t scripts = u16(4);
    size_t features = u16(6);
    size_t script = 0;
    for (uint16_t i = 0, n = u16(scripts); i < n; i++) {
        size_t rec = scripts + 2 + 6 * size_t{i};
        uint32_t t = u32(rec);
        // "latn" wins whatever the record order; "DFLT" is taken only while no script has been
        // chosen yet.
        if (t == tag("latn") || (t == tag("DFLT") && script == 0))
            script = scripts + u16(rec + 4);
    }
    std::vector<uint16_t> lookups;
    // A script's first field is the offset of its default language system; 0 means it has none.
    if (script == 0 || u16(script) == 0)
        return lookups;
    size_t lang = script + u16(script);
    for (uint16_t i = 0, n = u16(lang + 4); i < n; i++) {
        // The language system lists feature indices from byte 6; each selects a 6-byte feature
        // record holding a tag and an offset.
        size_t rec = features + 2 + 6 * size_t{u16(lang + 6 + 2 * size_t{i})};
        if (u32(rec) != tag("kern"))
            continue;
        size_t feature = features + u16(rec + 4);
        for (uint16_t k = 0, m = u16(feature + 2); k < m; k++)
            lookups.push_back(u16(feature + 4 + 2 * size_t{k}));
    }
    // Sorting puts lookups in lookup-list order, and dropping duplicates keeps a lookup shared by
    // several "kern" features from counting twice.
    std::sort(lookups.begin(), lookups.end());
    lookups.erase(std::unique(lookups.begin(), lookups.end()), lookups.end());
    return lookups;
}

void KernTable::add_lookup(uint16_t index)
{
    size_t list = u16(8);
    // An index beyond the lookup count is ignored.
    if (index >= u16(list))
        return;
    size_t lookup = list + u16(list + 2 + 2 * size_t{index});
    uint16_t type = u16(lookup);
    std::vector<size_t> subs;
    for (uint16_t i = 0, n = u16(lookup + 4); i < n; i++) {
        size_t sub = lookup + u16(lookup + 6 + 2 * size_t{i});
        // An extension subtable keeps the real lookup type at +2 and a 32-bit offset, relative to
        // itself, at +4.
        if (type == lookup_extension) {
            if (u16(sub + 2) != lookup_pair_adjust)
                continue;
            sub += u32(sub + 4);
        } else if (type != lookup_pair_adjust) {
            continue;
        }
        // Subtables whose offset lies past the table are dropped.
        if (sub < gpos_.size())
            subs.push_back(sub);
    }
    if (!subs.empty())
        lookups_.push_back(std::move(subs));
}

long KernTable::record_with_key(size_t records, size_t count, size_t stride, uint16_t key) const
{
    size_t lo = 0;
    size_t hi = count;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        uint16_t k = u16(records + stride * mid);
        if (k == key)
            return static_cast<long>(mid);
        (k < key ? lo = mid + 1 : hi = mid);
    }
    return -1;
}

size_t KernTable::range_holding(size_t ranges, size_t count, uint16_t glyph) const
{
    size_t lo = 0;
    size_t hi = count;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        size_t range = ranges + 6 * mid;
        if (glyph < u16(range))
            hi = mid;
        else if (glyph > u16(range + 2))
            lo = mid + 1;
        else
            return range;
    }
    // 0 is free to mean none because every range sits at least 4 bytes into the table.
    return 0;
}

int KernTable::coverage_index(size_t coverage, uint16_t glyph) const
{
    size_t count = u16(coverage + 2);
    switch (u16(coverage)) {
    case 1:
        return static_cast<int>(record_with_key(coverage + 4, count, 2, glyph));
    case 2:
        if (size_t range = range_holding(coverage + 4, count, glyph))
            return u16(range + 4) + (glyph - u16(range));
        return -1;
    default:
        return -1;
    }
}

uint16_t KernTable::glyph_class(size_t class_def, uint16_t glyph) const
{
    uint16_t format = u16(class_def);
    if (format == 1) {
        uint16_t first = u16(class_def + 2);
        // Format 1 lists classes for consecutive glyphs from `first`; glyphs outside that run are
        // class 0.
        if (glyph < first || glyph - first >= u16(class_def + 4))
            return 0;
        return u16(class_def + 6 + 2 * size_t(glyph - first));
    }
    size_t range = format == 2 ? range_holding(class_def + 4, u16(class_def + 2), glyph) : 0;
    // Glyphs in no range, and unknown formats, give class 0.
    return range ? u16(range + 4) : 0;
}

bool KernTable::pair_set_adjust(size_t sub, int cov, uint16_t right, int *value) const
{
    if (cov >= u16(sub + 8))
        return false;
    uint16_t format1 = u16(sub + 4);
    // Each pair value record is the second glyph id followed by value records for the first and
    // second glyph.
    size_t record = 2 + value_size(format1) + value_size(u16(sub + 6));
    size_t set = sub + u16(sub + 10 + 2 * size_t(cov));
    long found = record_with_key(set + 2, u16(set), record, right);
    if (found < 0)
        return false;
    size_t off = 0;
    size_t rec = set + 2 + record * static_cast<size_t>(found);
    *value = x_advance_offset(format1, &off) ? s16(rec + 2 + off) : 0;
    return true;
}

bool KernTable::class_pair_adjust(size_t sub, uint16_t left, uint16_t right, int *value) const
{
    uint16_t format1 = u16(sub + 4);
    size_t record = value_size(format1) + value_size(u16(sub + 6));
    uint16_t class1 = glyph_class(sub + u16(sub + 8), left);
    uint16_t class2 = glyph_class(sub + u16(sub + 10), right);
    uint16_t class2_count = u16(sub + 14);
    if (class1 >= u16(sub + 12) || class2 >= class2_count)
        return false;
    // Class1 records hold class2_count entries each: a 4-byte record with class1 2, class2 3 and
    // count 5 sits at 16 + 4 * 13 = 68.
    size_t rec = sub + 16 + record * (size_t{class1} * class2_count + class2);
    size_t off = 0;
    *value = x_advance_offset(format1, &off) ? s16(rec + off) : 0;
    return true;
}

bool KernTable::subtable_adjust(size_t sub, uint16_t left, uint16_t right, int *value) const
{
    // The first glyph's coverage decides whether the subtable applies; both formats share this
    // field.
    int cov = coverage_index(sub + u16(sub + 2), left);
    if (cov < 0)
        return false;
    switch (u16(sub)) {
    case 1:
        return pair_set_adjust(sub, cov, right, value);
    case 2:
        return class_pair_adjust(sub, left, right, value);
    default:
        return false;
    }
}

int KernTable::pair_adjust(uint16_t left, uint16_t right) const
{
    int total = 0;
    for (const std::vector<size_t> &subs : lookups_) {
        for (size_t sub : subs) {
            int value = 0;
            if (subtable_adjust(sub, left, right, &value)) {
                total += value;
                // Within one lookup only the first subtable holding the pair counts; values from
                // different lookups add up.
                break;
            }
        }
    }
    return total;
}
