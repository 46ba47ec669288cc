// Sequence parameter set timing: read up to the VUI timing fields, write them in place.

#include "venc_h264_timing.h"

#include <cstddef>
#include <numeric>

namespace {

constexpr int kNalSps = 7;
constexpr int kNalSliceFirst = 1; // slice types run 1 (non-IDR) to 5 (IDR)
constexpr int kNalSliceLast = 5;

// Exp-Golomb and fixed-length fields of an RBSP; reading past its end fails.
class BitReader {
  public:
    explicit BitReader(const std::vector<RK_U8> &rbsp) : rbsp_(rbsp) {}

    size_t position() const { return pos_; }
    bool ok() const { return !overrun_; }

    RK_U32 bits(int count)
    {
        RK_U32 value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 1 | bit();
        return value;
    }

    RK_U32 ue()
    {
        int zeros = 0;
        while (bit() == 0 && ok())
            if (++zeros > 31) {
                overrun_ = true; // no field of a parameter set is that long
                return 0;
            }
        return ((1u << zeros) - 1) + bits(zeros);
    }

  private:
    RK_U32 bit()
    {
        if (pos_ >= rbsp_.size() * 8) {
            overrun_ = true;
            return 1; // ends every loop over zero bits
        }
        const RK_U32 value = (rbsp_[pos_ / 8] >> (7 - pos_ % 8)) & 1u;
        ++pos_;
        return value;
    }

    const std::vector<RK_U8> &rbsp_;
    size_t pos_ = 0;
    bool overrun_ = false;
};

void put_bits(std::vector<RK_U8> *rbsp, size_t at, RK_U32 value, int count)
{
    for (int i = 0; i < count; ++i, ++at) {
        const RK_U8 mask = static_cast<RK_U8>(0x80u >> (at % 8));
        if ((value >> (count - 1 - i)) & 1u)
            (*rbsp)[at / 8] |= mask;
        else
            (*rbsp)[at / 8] &= static_cast<RK_U8>(~mask);
    }
}

// Profiles whose parameter sets carry chroma format, bit depths and scaling matrices.
bool has_chroma_info(RK_U32 profile)
{
    for (RK_U32 p : {100u, 110u, 122u, 244u, 44u, 83u, 86u, 118u, 128u, 138u, 139u, 134u, 135u})
        if (profile == p)
            return true;
    return false;
}

// The bit position of num_units_in_tick in a sequence parameter set's RBSP (after its
// NAL header byte).
bool find_timing(const std::vector<RK_U8> &rbsp, size_t *at)
{
    BitReader r(rbsp);
    const RK_U32 profile = r.bits(8);
    r.bits(16); // constraint flags, level
    r.ue();     // parameter set id
    if (has_chroma_info(profile)) {
        const RK_U32 chroma_format = r.ue();
        if (chroma_format == 3)
            r.bits(1); // separate colour planes
        r.ue();        // luma bit depth
        r.ue();        // chroma bit depth
        r.bits(1);     // lossless transform bypass
        if (r.bits(1)) // scaling matrices: x264 puts its own in the picture parameter set
            return false;
    }
    r.ue(); // frame number length
    const RK_U32 poc_type = r.ue();
    if (poc_type == 0)
        r.ue(); // picture order count length
    else if (poc_type == 1)
        return false; // a cycle of offsets, which x264 never writes
    r.ue();           // reference frames
    r.bits(1);        // gaps allowed
    r.ue();           // width in macroblocks
    r.ue();           // height in map units
    if (!r.bits(1))
        r.bits(1); // field coding: adaptive frame/field
    r.bits(1);     // direct 8x8 inference
    if (r.bits(1)) // cropping
        for (int i = 0; i < 4; ++i)
            r.ue();
    if (!r.bits(1)) // no VUI
        return false;
    if (r.bits(1) && r.bits(8) == 255) // aspect ratio, extended: sample width and height
        r.bits(32);
    if (r.bits(1)) // overscan information
        r.bits(1);
    if (r.bits(1)) { // video signal: format, full range, colour description
        r.bits(4);
        if (r.bits(1))
            r.bits(24);
    }
    if (r.bits(1)) { // chroma location
        r.ue();
        r.ue();
    }
    if (!r.bits(1)) // no timing information
        return false;
    *at = r.position();
    return r.ok() && *at + 64 <= rbsp.size() * 8;
}

std::vector<RK_U8> unescape(const RK_U8 *nal, size_t size)
{
    std::vector<RK_U8> rbsp;
    rbsp.reserve(size);
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
        if (zeros >= 2 && nal[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = nal[i] == 0 ? zeros + 1 : 0;
        rbsp.push_back(nal[i]);
    }
    return rbsp;
}

std::vector<RK_U8> escape(const std::vector<RK_U8> &rbsp)
{
    std::vector<RK_U8> nal;
    nal.reserve(rbsp.size() + rbsp.size() / 16);
    int zeros = 0;
    for (RK_U8 byte : rbsp) {
        if (zeros >= 2 && byte <= 3) {
            nal.push_back(3);
            zeros = 0;
        }
        nal.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return nal;
}

// Where the next three-byte start code begins, or `bytes.size()`.
size_t next_start(const std::vector<RK_U8> &bytes, size_t from)
{
    for (size_t i = from; i + 2 < bytes.size(); ++i)
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1)
            return i;
    return bytes.size();
}

// VUI timing counts ticks of time_scale: a frame lasts two of num_units_in_tick.
void timing_of(RK_U32 num, RK_U32 den, RK_U32 *units_in_tick, RK_U32 *time_scale)
{
    const RK_U32 common = std::gcd(num, den);
    num /= common;
    den /= common;
    while (num > 0x7fffffffu) {
        num /= 2;
        den = den > 1 ? den / 2 : 1;
    }
    *units_in_tick = den;
    *time_scale = num * 2;
}

} // namespace

bool h264_set_frame_rate(std::vector<RK_U8> *access_unit, RK_U32 num, RK_U32 den)
{
    if (num == 0 || den == 0)
        return false;
    RK_U32 units_in_tick = 0, time_scale = 0;
    timing_of(num, den, &units_in_tick, &time_scale);
    std::vector<RK_U8> &au = *access_unit;
    bool all = true;
    for (size_t start = next_start(au, 0); start < au.size();) {
        const size_t header = start + 3;
        const size_t next = next_start(au, header);
        size_t end = next;
        while (end > header && au[end - 1] == 0)
            end--; // the leading zero of a four-byte start code
        if (header >= end) {
            start = next;
            continue;
        }
        const int type = au[header] & 0x1f;
        if (type >= kNalSliceFirst && type <= kNalSliceLast)
            break; // parameter sets come before the slices
        if (type != kNalSps) {
            start = next;
            continue;
        }
        std::vector<RK_U8> rbsp = unescape(au.data() + header + 1, end - header - 1);
        size_t at = 0;
        if (!find_timing(rbsp, &at)) {
            all = false;
            start = next;
            continue;
        }
        put_bits(&rbsp, at, units_in_tick, 32);
        put_bits(&rbsp, at + 32, time_scale, 32);
        const std::vector<RK_U8> payload = escape(rbsp);
        const size_t old_size = end - header - 1;
        au.erase(au.begin() + static_cast<std::ptrdiff_t>(header + 1),
                 au.begin() + static_cast<std::ptrdiff_t>(end));
        au.insert(au.begin() + static_cast<std::ptrdiff_t>(header + 1), payload.begin(),
                  payload.end());
        start = next + payload.size() - old_size;
    }
    return all;
}
