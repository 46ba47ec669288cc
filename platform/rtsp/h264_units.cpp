#include "h264_units.h"

#include <iterator>

namespace {

constexpr uint8_t kStartCode[] = {0, 0, 0, 1};

// Offset of the first byte after the next three-byte start code at or after `from`,
// or `len` when there is none.
size_t next_nal_start(const uint8_t *data, size_t len, size_t from)
{
    for (size_t i = from; i + 3 <= len; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
            return i + 3;
    }
    return len;
}

} // namespace

std::vector<NalUnit> h264_nal_units(const uint8_t *data, size_t len)
{
    std::vector<NalUnit> units;
    size_t start = next_nal_start(data, len, 0);
    while (start < len) {
        size_t next = next_nal_start(data, len, start);
        size_t end = next < len ? next - 3 : len;
        // The zero bytes before the next start code belong to neither unit.
        while (end > start && data[end - 1] == 0)
            --end;
        if (end > start)
            units.push_back(NalUnit{data + start, end - start});
        start = next;
    }
    return units;
}

AccessUnitFacts h264_scan(const uint8_t *data, size_t len)
{
    AccessUnitFacts facts;
    for (const NalUnit &nal : h264_nal_units(data, len)) {
        facts.has_nal = true;
        facts.has_idr |= nal.type() == kNalTypeIdr;
        facts.has_sps |= nal.type() == kNalTypeSps;
        facts.has_pps |= nal.type() == kNalTypePps;
    }
    return facts;
}

std::vector<uint8_t> h264_parameter_sets(const uint8_t *data, size_t len)
{
    std::vector<uint8_t> sets;
    for (const NalUnit &nal : h264_nal_units(data, len)) {
        if (nal.type() != kNalTypeSps && nal.type() != kNalTypePps)
            continue;
        sets.insert(sets.end(), std::begin(kStartCode), std::end(kStartCode));
        sets.insert(sets.end(), nal.data, nal.data + nal.size);
    }
    return sets;
}
