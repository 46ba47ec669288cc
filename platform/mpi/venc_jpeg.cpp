// MJPEG and JPEG with libjpeg(-turbo): each picture one baseline JPEG, written straight
// from the I420 planes. The quality comes from the channel's quantisation tables when
// it has any, else from its Q factor or rate control.

#include "venc_backend.h"
#include "venc_rc.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

namespace {

// Quality is on libjpeg's scale. Steering keeps it from 1 to 99 and starts at 75 when no fixed
// quality is given.
constexpr int kStartQuality = 75;
constexpr int kMinQuality = 1;
constexpr int kMaxQuality = 99;
// With luma sampled 2x2 and 8x8 DCT blocks, one MCU row spans 16 luma rows and 8 chroma rows, and
// each raw write hands libjpeg exactly that many.
constexpr RK_U32 kMcuRows = 16; // luma rows of one 4:2:0 MCU row

// mgr comes first, so the err pointer that libjpeg holds can be cast back to the whole record in
// jpeg_error_jump.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which ends the process, with a jump back to the setjmp in
// compress().
void jpeg_error_jump(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1);
}

// A table of all zeros counts as unset, so that channel falls back to quality scaling.
bool table_set(const RK_U8 (&table)[VENC_QP_TABLE_LEN])
{
    return std::any_of(std::begin(table), std::end(table), [](RK_U8 v) { return v != 0; });
}

class JpegBackend : public VencBackend {
  public:
    // JPEG reads its tables, restart interval and Q factor from settings.jpeg, while MJPEG reads
    // only its tables and restart interval from settings.mjpeg. The quality is the Q factor if
    // set, else the FixQp I-frame qp, else 75, steered per picture.
    explicit JpegBackend(const VencSettings &settings) : settings_(settings)
    {
        venc_rc_read(settings.attr.stRcAttr, &rc_);
        const bool jpeg = settings.attr.stVencAttr.enType == RK_VIDEO_ID_JPEG;
        if (jpeg) {
            const VENC_JPEG_PARAM_S &p = settings_.jpeg;
            custom_ = table_set(p.u8YQt) || table_set(p.u8CbQt) || table_set(p.u8CrQt);
            // These pointers point into the backend's own settings_ copy, so they stay valid for
            // its whole life.
            tables_[0] = p.u8YQt, tables_[1] = p.u8CbQt, tables_[2] = p.u8CrQt;
            restart_ = p.u32MCUPerECS;
            if (p.u32Qfactor != 0)
                fixed_quality_ = static_cast<int>(p.u32Qfactor);
        } else {
            const VENC_MJPEG_PARAM_S &p = settings_.mjpeg;
            custom_ = table_set(p.u8YQt) || table_set(p.u8CbQt) || table_set(p.u8CrQt);
            tables_[0] = p.u8YQt, tables_[1] = p.u8CbQt, tables_[2] = p.u8CrQt;
            restart_ = p.u32MCUPerECS;
        }
        if (fixed_quality_ == 0 && rc_.kind == VencRcKind::FixQp)
            fixed_quality_ = static_cast<int>(rc_.qp_i);
        quality_ = fixed_quality_ != 0 ? fixed_quality_ : kStartQuality;
    }

    // The buffer that jpeg_mem_dest fills is freed on both paths, and nothing is queued when
    // compression fails.
    bool encode(const VencPicture &picture, std::vector<VencAccessUnit> *units) override
    {
        unsigned char *out = nullptr;
        unsigned long size = 0;
        const bool ok = compress(picture, &out, &size);
        VencAccessUnit unit;
        if (ok)
            unit.bytes.assign(out, out + size);
        free(out);
        if (!ok)
            return false;
        unit.pts = picture.pts;
        // Each picture is a standalone JPEG, so every unit is marked as an IDR.
        unit.ref_type = BASE_IDRSLICE;
        // Reports 0 when custom tables are used. Otherwise it reports the quality this picture was
        // coded with, because steer only changes it afterwards for the next picture.
        unit.qp = static_cast<RK_U32>(custom_ ? 0 : quality_);
        units->push_back(std::move(unit));
        steer(picture.pts, size);
        return true;
    }

  private:
    bool compress(const VencPicture &picture, unsigned char **out, unsigned long *size)
    {
        jpeg_compress_struct info;
        JpegError error;
        info.err = jpeg_std_error(&error.mgr);
        error.mgr.error_exit = jpeg_error_jump;
        // setjmp returns nonzero when any libjpeg call below fails and jumps here. The half-built
        // compressor is then destroyed and false is returned.
        if (setjmp(error.jump)) {
            jpeg_destroy_compress(&info);
            return false;
        }
        jpeg_create_compress(&info);
        jpeg_mem_dest(&info, out, size);
        configure(picture, &info);
        jpeg_start_compress(&info, TRUE);
        write_rows(picture, &info);
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        return true;
    }

    // The image size and colour space are set before jpeg_set_defaults, which reads them.
    // raw_data_in takes the caller's downsampled planes directly, and the 2x2 and 1x1 sampling
    // factors match I420's 4:2:0 layout.
    void configure(const VencPicture &picture, jpeg_compress_struct *info)
    {
        info->image_width = picture.width;
        info->image_height = picture.height;
        info->input_components = 3;
        info->in_color_space = JCS_YCbCr;
        jpeg_set_defaults(info);
        jpeg_set_colorspace(info, JCS_YCbCr);
        info->raw_data_in = TRUE;
        info->dct_method = JDCT_ISLOW;
        info->comp_info[0].h_samp_factor = info->comp_info[0].v_samp_factor = 2;
        for (int c = 1; c < 3; ++c)
            info->comp_info[c].h_samp_factor = info->comp_info[c].v_samp_factor = 1;
        // Counts MCUs between restart markers; 0 writes none.
        info->restart_interval = restart_;
        if (!custom_) {
            jpeg_set_quality(info, quality_, TRUE);
            return;
        }
        // With custom tables, component c uses table c. Each entry is raised to at least 1, and a
        // scale of 100 keeps the given values unscaled.
        for (int c = 0; c < 3; ++c) {
            unsigned int table[VENC_QP_TABLE_LEN];
            for (int i = 0; i < VENC_QP_TABLE_LEN; ++i)
                table[i] = std::max<unsigned int>(tables_[c][i], 1);
            jpeg_add_quant_table(info, c, table, 100, TRUE);
            info->comp_info[c].quant_tbl_no = c;
        }
    }

    static void write_rows(const VencPicture &picture, jpeg_compress_struct *info)
    {
        JSAMPROW y_rows[kMcuRows], u_rows[kMcuRows / 2], v_rows[kMcuRows / 2];
        JSAMPARRAY planes[3] = {y_rows, u_rows, v_rows};
        // For a height of 1080, last_y is 1079 and last_c is 539. The last MCU row starts at 1072,
        // so luma rows 1080 to 1087 reuse row 1079 and chroma rows 540 to 543 reuse row 539.
        const RK_U32 last_y = picture.height - 1, last_c = (picture.height + 1) / 2 - 1;
        for (RK_U32 top = 0; top < picture.height; top += kMcuRows) {
            // Rows past the bottom repeat the last one.
            for (RK_U32 i = 0; i < kMcuRows; ++i)
                y_rows[i] = const_cast<RK_U8 *>(picture.plane[0]) +
                            static_cast<size_t>(std::min(top + i, last_y)) * picture.stride[0];
            for (RK_U32 i = 0; i < kMcuRows / 2; ++i) {
                const size_t row = std::min(top / 2 + i, last_c);
                u_rows[i] = const_cast<RK_U8 *>(picture.plane[1]) + row * picture.stride[1];
                v_rows[i] = const_cast<RK_U8 *>(picture.plane[2]) + row * picture.stride[2];
            }
            // libjpeg takes raw data in whole MCU rows of 16 lines; the strides come from the
            // picture, and the three planes must be I420.
            jpeg_write_raw_data(info, planes, kMcuRows);
        }
    }

    // Bit-rate modes: the quality follows the picture sizes toward the budget of the
    // time since the last picture.
    void steer(RK_U64 pts, unsigned long size)
    {
        // Steering applies only without a fixed quality or custom tables, and only from the second
        // picture on, when pts increases. pts is in microseconds, and bit_rate times 125 gives
        // bytes per second. For example, 2000 over 40000 µs gives a 10000-byte budget: above 11000
        // bytes quality drops 2, and below 9000 bytes it rises 1.
        const bool steered = fixed_quality_ == 0 && !custom_ && last_pts_ != 0 && pts > last_pts_;
        if (steered) {
            const double budget = rc_.bit_rate * 125.0 * static_cast<double>(pts - last_pts_) / 1e6;
            if (size > budget * 1.1)
                quality_ = std::max(kMinQuality, quality_ - 2);
            else if (size < budget * 0.9)
                quality_ = std::min(kMaxQuality, quality_ + 1);
        }
        // Updated on every picture, so the next budget always covers exactly one interval.
        last_pts_ = pts;
    }

    const VencSettings settings_;
    VencRc rc_;
    bool custom_ = false;
    const RK_U8 *tables_[3] = {};
    unsigned int restart_ = 0;
    int fixed_quality_ = 0;
    int quality_ = kStartQuality;
    RK_U64 last_pts_ = 0;
};

} // namespace

// width and height are not used; each picture brings its own size to encode().
std::unique_ptr<VencBackend> venc_jpeg_open(const VencSettings &settings, RK_U32 width,
                                            RK_U32 height)
{
    (void)width;
    (void)height;
    return std::make_unique<JpegBackend>(settings);
}
