/*
 * Encodes a painted, changing picture into an H.264 clip with libx264, and lists the NAL unit
 * types in Annex-B data. clip_params sets the encoder up for one output per frame and a keyframe
 * every gop frames. paint draws each frame, and add_filler pads each access unit. A frame without
 * output leaves the whole clip empty.
 */
#include "h264_clip.h"

#include <cstring>
// x264.h needs the fixed-width types declared first.
#include <stdint.h>
#include <x264.h>

namespace {

constexpr int kFps = 25;
// NAL unit type 12 (filler data) with nal_ref_idc 0.
constexpr uint8_t kFillerNalHeader = 12;

// A diagonal gradient that moves with the frame number, and a bright square that
// walks across: every frame differs from the one before.
void paint(x264_picture_t *picture, int width, int height, int index)
{
    for (int y = 0; y < height; ++y) {
        uint8_t *row = picture->img.plane[0] + y * picture->img.i_stride[0];
        for (int x = 0; x < width; ++x)
            row[x] = static_cast<uint8_t>(x + y + 3 * index);
    }
    // At 320 x 180 the square has a side of 45. Its left edge moves 8 pixels a frame and wraps
    // within 320 - 45 = 275.
    int side = height / 4;
    int left = (index * 8) % (width - side);
    for (int y = side; y < 2 * side; ++y)
        std::memset(picture->img.plane[0] + y * picture->img.i_stride[0] + left, 235, side);
    // Cb runs from 96 to 159 with the frame number, while Cr stays at 160.
    for (int plane = 1; plane <= 2; ++plane) {
        for (int y = 0; y < height / 2; ++y)
            std::memset(picture->img.plane[plane] + y * picture->img.i_stride[plane],
                        plane == 1 ? 96 + index % 64 : 160, width / 2);
    }
}

void add_filler(std::vector<uint8_t> *unit, size_t bytes)
{
    if (bytes == 0)
        return;
    const uint8_t head[] = {0, 0, 0, 1, kFillerNalHeader};
    unit->insert(unit->end(), head, head + sizeof(head));
    // Bytes of 0xff hold no 00 00 pair, so the payload needs no emulation-prevention bytes.
    unit->insert(unit->end(), bytes, 0xff);
    unit->push_back(0x80); // the stop bit that ends the filler's payload
}

x264_param_t clip_params(const H264ClipSpec &spec)
{
    x264_param_t params;
    // The zerolatency tune turns off lookahead and frame delay, so each encode call returns the
    // picture just given.
    x264_param_default_preset(&params, spec.preset, "zerolatency");
    params.i_log_level = X264_LOG_WARNING;
    // One thread and no sliced threads give one slice per picture.
    params.i_threads = 1;
    params.b_sliced_threads = 0;
    params.i_width = spec.width;
    params.i_height = spec.height;
    params.i_csp = X264_CSP_I420;
    params.i_fps_num = kFps;
    params.i_fps_den = 1;
    params.i_keyint_max = spec.gop;
    params.i_keyint_min = spec.gop;
    // With scene-cut detection off, keyframes come only at the maximum interval, every gop-th
    // frame, as H264Clip::is_idr assumes.
    params.i_scenecut_threshold = 0;
    params.i_bframe = 0;
    // Parameter sets come before every keyframe and start codes before every NAL unit.
    params.b_repeat_headers = 1;
    params.b_annexb = 1;
    params.rc.i_rc_method = X264_RC_ABR;
    params.rc.i_bitrate = spec.kbps;
    params.rc.i_vbv_max_bitrate = spec.kbps;
    // The VBV size is in kbit, so a size equal to the bitrate buffers one second and caps the
    // peaks.
    params.rc.i_vbv_buffer_size = spec.kbps;
    x264_param_apply_profile(&params, "high");
    return params;
}

} // namespace

H264Clip h264_clip_make(const H264ClipSpec &spec)
{
    H264Clip clip;
    clip.width = spec.width;
    clip.height = spec.height;
    clip.gop = spec.gop;
    x264_param_t params = clip_params(spec);
    x264_t *encoder = x264_encoder_open(&params);
    if (encoder == nullptr)
        return clip;
    x264_picture_t picture;
    x264_picture_t out;
    x264_picture_alloc(&picture, X264_CSP_I420, spec.width, spec.height);
    for (int index = 0; index < spec.frames; ++index) {
        paint(&picture, spec.width, spec.height, index);
        picture.i_pts = index;
        x264_nal_t *nals = nullptr;
        int count = 0;
        int size = x264_encoder_encode(encoder, &nals, &count, &picture, &out);
        // A frame with no output is skipped here, and the count check below then empties the whole
        // clip.
        if (size <= 0)
            continue;
        // With b_annexb the NAL units of one picture lie back to back from the first.
        clip.units.emplace_back(nals[0].p_payload, nals[0].p_payload + size);
        // The filler goes after the picture's NAL units, in every access unit.
        add_filler(&clip.units.back(), spec.filler_bytes);
    }
    x264_picture_clean(&picture);
    x264_encoder_close(encoder);
    if (clip.units.size() != static_cast<size_t>(spec.frames))
        clip.units.clear();
    return clip;
}

std::vector<int> h264_nal_types(const uint8_t *data, size_t len)
{
    std::vector<int> types;
    for (size_t i = 0; i + 3 < len; ++i) {
        // Matches 4-byte start codes too, which hold a 3-byte one a byte in. The type is the
        // header's low five bits, so 00 00 00 01 0c gives 12. The jump resumes at the header byte.
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            types.push_back(data[i + 3] & 0x1f);
            i += 2;
        }
    }
    return types;
}
