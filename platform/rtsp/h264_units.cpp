#include "h264_units.h"

#include <functional>

namespace {

constexpr uint8_t kNalIdr = 5;
constexpr uint8_t kNalSps = 7;
constexpr uint8_t kNalPps = 8;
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

// Calls `visit` with each NAL unit's bytes (header first, start code and the zero
// bytes before the next start code left out).
void for_each_nal(const uint8_t *data, size_t len,
                  const std::function<void(const uint8_t *, size_t)> &visit)
{
    size_t start = next_nal_start(data, len, 0);
    while (start < len) {
        size_t next = next_nal_start(data, len, start);
        size_t end = next < len ? next - 3 : len;
        while (end > start && data[end - 1] == 0)
            --end;
        if (end > start)
            visit(data + start, end - start);
        start = next;
    }
}

uint8_t nal_type(const uint8_t *nal)
{
    return nal[0] & 0x1f;
}

} // namespace

AccessUnitFacts h264_scan(const uint8_t *data, size_t len)
{
    AccessUnitFacts facts;
    for_each_nal(data, len, [&facts](const uint8_t *nal, size_t) {
        facts.has_nal = true;
        facts.has_idr |= nal_type(nal) == kNalIdr;
        facts.has_sps |= nal_type(nal) == kNalSps;
        facts.has_pps |= nal_type(nal) == kNalPps;
    });
    return facts;
}

std::vector<uint8_t> h264_parameter_sets(const uint8_t *data, size_t len)
{
    std::vector<uint8_t> sets;
    for_each_nal(data, len, [&sets](const uint8_t *nal, size_t size) {
        if (nal_type(nal) != kNalSps && nal_type(nal) != kNalPps)
            return;
        sets.insert(sets.end(), std::begin(kStartCode), std::end(kStartCode));
        sets.insert(sets.end(), nal, nal + size);
    });
    return sets;
}
