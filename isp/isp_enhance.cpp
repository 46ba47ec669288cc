// White balance, enhancement and video-adjustment properties: white-balance style
// and colour temperature, noise-reduction mode and denoise levels, dehaze,
// grey-scale range, lens-distortion correction and its level, FEC level,
// power-line frequency (anti-flicker) and image flip.

#include "isp_internal.h"

#include <cstring>

namespace {

// Each key is a format whose %d takes the camera number; the white-balance section keeps the
// spelling "white_blance" that the header uses.
constexpr char kKeyWbStyle[] = "isp.%d.white_blance:white_blance_style";
constexpr char kKeyWbCt[] = "isp.%d.white_blance:white_blance_ct";
constexpr char kKeyNoiseReduceMode[] = "isp.%d.enhancement:noise_reduce_mode";
constexpr char kKeyDehaze[] = "isp.%d.enhancement:dehaze";
constexpr char kKeyGrayScaleMode[] = "isp.%d.enhancement:gray_scale_mode";
constexpr char kKeyDistortionCorrection[] = "isp.%d.enhancement:distortion_correction";
constexpr char kKeySpatialDenoise[] = "isp.%d.enhancement:spatial_denoise_level";
constexpr char kKeyTemporalDenoise[] = "isp.%d.enhancement:temporal_denoise_level";
constexpr char kKeyDehazeLevel[] = "isp.%d.enhancement:dehaze_level";
constexpr char kKeyFecLevel[] = "isp.%d.enhancement:fec_level";
constexpr char kKeyLdchLevel[] = "isp.%d.enhancement:ldch_level";
constexpr char kKeyPowerLine[] = "isp.%d.video_adjustment:power_line_frequency_mode";
constexpr char kKeyImageFlip[] = "isp.%d.video_adjustment:image_flip";

// Passed as the last argument of rk_aiq_uapi2_setMirrorFlip on every flip change.
constexpr int kFlipSkipFrames = 4;
// The level forced while the noise-reduction mode holds a denoise level; set_denoise_level turns
// it into strength 0.5 and stores 50.
constexpr int kHeldDenoiseLevel = 50;

// Both texts must be non-null.
bool equals(const char *text, const char *expected)
{
    return std::strcmp(text, expected) == 0;
}

// For properties the engine is not told about: checks the context, stores the text and returns 0
// whatever the text is.
int store_only_string(int cam_id, const char *key, const char *value)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    isp_store_string(cam_id, key, value);
    return 0;
}

int store_only_int(int cam_id, const char *key, int value)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    isp_store_int(cam_id, key, value);
    return 0;
}

// Takes the attribute by reference and passes its address on, so it can go to isp_update_attr next
// to the matching getter.
XCamReturn write_acsm(const rk_aiq_sys_ctx_t *ctx, const rk_aiq_acsm_attrib_t &attr)
{
    return rk_aiq_user_api2_acsm_SetAttrib(ctx, &attr);
}

XCamReturn write_ldch(const rk_aiq_sys_ctx_t *ctx, const rk_aiq_ldch_attrib_t &attr)
{
    return rk_aiq_user_api2_aldch_SetAttrib(ctx, &attr);
}

// Shared by the distortion switch and the LDCH level, so each setter supplies only the one field
// it changes.
template <typename Change> int update_ldch(int cam_id, Change change)
{
    return isp_update_attr(rkuvc_aiq_get_ctx(cam_id), rk_aiq_user_api2_aldch_GetAttrib, write_ldch,
                           change);
}

// Level 0..100 to the LDCH correction level: v x 2.53 + 2 in double, integer part,
// low 8 bits (0 gives 2, 100 gives 254, 101 wraps to 1). The integer part is
// taken 64 bits wide, so a huge level cannot overflow the conversion.
uint8_t ldch_correct_level(int level)
{
    double scaled = static_cast<double>(level) * 2.53 + 2.0;
    return static_cast<uint8_t>(static_cast<int64_t>(scaled) & 0xff);
}

// ---- Denoise levels --------------------------------------------------------------

using SetStrength = XCamReturn (*)(const rk_aiq_sys_ctx_t *, const rk_aiq_nr_strength_t *);

// A denoise level: the noise-reduction modes that hold it at 50 and the engine
// blocks it drives, called in order.
struct DenoiseLevel {
    const char *key;
    // Compared with the stored noise_reduce_mode text: spatial is held in "close" and "3dnr",
    // temporal in "close" and "2dnr".
    const char *held_modes[2];
    // There are at most two calls; a null first entry would make the setter call nothing and
    // return 0.
    SetStrength calls[2]; // null after the last one
};

// Spatial denoise drives two engine strength calls, aynrV3 and then abayer2dnrV2, both with the
// same percent.
const DenoiseLevel kSpatialDenoise = {
    kKeySpatialDenoise,
    {"close", "3dnr"},
    {rk_aiq_user_api2_aynrV3_SetStrength, rk_aiq_user_api2_abayer2dnrV2_SetStrength}};
// Temporal denoise drives only abayertnrV2, so its second slot ends the loop.
const DenoiseLevel kTemporalDenoise = {
    kKeyTemporalDenoise, {"close", "2dnr"}, {rk_aiq_user_api2_abayertnrV2_SetStrength, nullptr}};

// No stored mode holds nothing: the level passes through as with any other mode.
bool holds_level(const DenoiseLevel &level, const char *mode)
{
    if (mode == nullptr)
        return false;
    for (const char *held : level.held_modes)
        if (equals(mode, held))
            return true;
    return false;
}

// Logs at debug level under the caller's function and line; a null mode prints as "(null)".
void log_denoise(const char *mode, int value, const char *func, int line)
{
    RK_LOG(RK_LOG_LEVEL_DEBUG, RK_LOG_MODULE_WORD, "noise_reduce_mode is %s, value is %d\n", func,
           static_cast<RK_U32>(line), mode != nullptr ? mode : "(null)", value);
}

// Every block gets a record of its own; the result is the last call's status.
int set_denoise_level(int cam_id, int value, const DenoiseLevel &level, const char *func, int line)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    const char *mode = nullptr;
    // The return is ignored: when nothing is stored, mode stays null and holds_level reports
    // nothing held.
    rk_isp_get_noise_reduce_mode(cam_id, &mode);
    log_denoise(mode, value, func, line);
    // The second log shows the level actually applied, after the first one showed the level
    // requested.
    if (holds_level(level, mode)) {
        value = kHeldDenoiseLevel;
        log_denoise(mode, value, func, line);
    }
    // Converts the percentage to a fraction, e.g. 30 becomes 0.3f and a held level 0.5f; values
    // outside 0..100 pass through unclamped.
    float strength = static_cast<float>(static_cast<double>(value) / 100.0);
    int status = XCAM_RETURN_NO_ERROR;
    for (SetStrength call : level.calls) {
        if (call == nullptr)
            break;
        // A fresh zeroed record for each block, so nothing a previous call could touch leaks into
        // the next one.
        rk_aiq_nr_strength_t record{};
        record.sync.sync_mode = RK_AIQ_UAPI_MODE_SYNC;
        record.percent = strength;
        // A failed first call does not skip the second, and an earlier failure is hidden when a
        // later call succeeds.
        status = call(rkuvc_aiq_get_ctx(cam_id), &record);
    }
    // The applied level is what gets stored, so under a holding mode the store keeps 50 rather
    // than the caller's value.
    isp_store_int(cam_id, level.key, value);
    return status;
}

// ---- Image flip --------------------------------------------------------------------

struct FlipEntry {
    const char *text;
    bool mirror;
    bool flip;
};

// Maps each text to its mirror and flip flags; "centrosymmetric" sets both, which turns the
// picture half a turn.
constexpr FlipEntry kFlipTable[] = {
    {"close", false, false},
    {"flip", false, true},
    {"mirror", true, false},
    {"centrosymmetric", true, true},
};

// A text outside the table turns the picture neither way, as "close" does.
FlipEntry flip_for(const char *text)
{
    for (const FlipEntry &entry : kFlipTable)
        if (equals(text, entry.text))
            return entry;
    return kFlipTable[0];
}

} // namespace

// ---- White balance ---------------------------------------------------------------------

int rk_isp_get_white_blance_style(int cam_id, const char **value)
{
    return isp_get_string(cam_id, kKeyWbStyle, value);
}

int rk_isp_set_white_blance_style(int cam_id, const char *value)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    rk_aiq_wb_op_mode_attr_t attr{};
    // Only the exact text "manualWhiteBalance" selects manual; any other text, unknown ones
    // included, selects auto.
    attr.mode = equals(value, "manualWhiteBalance") ? RK_AIQ_WB_MODE_MANUAL : RK_AIQ_WB_MODE_AUTO;
    // The mode is written from a zeroed record, without first reading the current mode attribute.
    int status = rk_aiq_user_api2_awb_SetWpModeAttrib(rkuvc_aiq_get_ctx(cam_id), attr);
    isp_store_string(cam_id, kKeyWbStyle, value);
    return status;
}

int rk_isp_get_white_blance_ct(int cam_id, int *value)
{
    return isp_get_int(cam_id, kKeyWbCt, value);
}

// Only manual white balance holds a colour temperature. An unreadable mode is
// not taken for manual: nothing is set, the value is stored and the read's
// status is the result, as for every attribute whose read fails.
int rk_isp_set_white_blance_ct(int cam_id, int value)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    rk_aiq_sys_ctx_t *ctx = rkuvc_aiq_get_ctx(cam_id);
    rk_aiq_wb_op_mode_attr_t attr{};
    int status = rk_aiq_user_api2_awb_GetWpModeAttrib(ctx, &attr);
    if (status == XCAM_RETURN_NO_ERROR) {
        // Only auto mode refuses; it returns 0 and stores nothing, while any other readable mode
        // takes the temperature.
        if (attr.mode == RK_AIQ_WB_MODE_AUTO) {
            RK_LOGW("white blance is auto, not support set color temperature\n");
            return 0;
        }
        status = rk_aiq_uapi2_setMWBCT(ctx, static_cast<uint32_t>(value));
    }
    isp_store_int(cam_id, kKeyWbCt, value);
    return status;
}

// ---- Enhancement -------------------------------------------------------------------------

int rk_isp_get_noise_reduce_mode(int cam_id, const char **value)
{
    return isp_get_string(cam_id, kKeyNoiseReduceMode, value);
}

// Only stored: the denoise-level setters read it.
int rk_isp_set_noise_reduce_mode(int cam_id, const char *value)
{
    return store_only_string(cam_id, kKeyNoiseReduceMode, value);
}

int rk_isp_get_dehaze(int cam_id, const char **value)
{
    return isp_get_string(cam_id, kKeyDehaze, value);
}

int rk_isp_set_dehaze(int cam_id, const char *value)
{
    return store_only_string(cam_id, kKeyDehaze, value);
}

int rk_isp_get_gray_scale_mode(int cam_id, const char **value)
{
    return isp_get_string(cam_id, kKeyGrayScaleMode, value);
}

int rk_isp_set_gray_scale_mode(int cam_id, const char *value)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    // Only the exact text "[16-235]" selects limited range (full_range 0); every other text
    // selects full range.
    uint8_t full_range = equals(value, "[16-235]") ? 0 : 1;
    int status =
        isp_update_attr(rkuvc_aiq_get_ctx(cam_id), rk_aiq_user_api2_acsm_GetAttrib, write_acsm,
                        [&](rk_aiq_acsm_attrib_t &attr) { attr.full_range = full_range; });
    isp_store_string(cam_id, kKeyGrayScaleMode, value);
    return status;
}

int rk_isp_get_distortion_correction(int cam_id, const char **value)
{
    return isp_get_string(cam_id, kKeyDistortionCorrection, value);
}

int rk_isp_set_distortion_correction(int cam_id, const char *value)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    // Any text other than "close" turns the correction on; the correction level is left untouched.
    uint8_t enable = equals(value, "close") ? 0 : 1;
    int status = update_ldch(cam_id, [&](rk_aiq_ldch_attrib_t &attr) { attr.en = enable; });
    isp_store_string(cam_id, kKeyDistortionCorrection, value);
    return status;
}

int rk_isp_get_spatial_denoise_level(int cam_id, int *value)
{
    return isp_get_int(cam_id, kKeySpatialDenoise, value);
}

int rk_isp_set_spatial_denoise_level(int cam_id, int value)
{
    return set_denoise_level(cam_id, value, kSpatialDenoise, __FUNCTION__, __LINE__);
}

int rk_isp_get_temporal_denoise_level(int cam_id, int *value)
{
    return isp_get_int(cam_id, kKeyTemporalDenoise, value);
}

int rk_isp_set_temporal_denoise_level(int cam_id, int value)
{
    return set_denoise_level(cam_id, value, kTemporalDenoise, __FUNCTION__, __LINE__);
}

int rk_isp_get_dehaze_level(int cam_id, int *value)
{
    return isp_get_int(cam_id, kKeyDehazeLevel, value);
}

int rk_isp_set_dehaze_level(int cam_id, int value)
{
    return store_only_int(cam_id, kKeyDehazeLevel, value);
}

int rk_isp_get_fec_level(int cam_id, int *value)
{
    return isp_get_int(cam_id, kKeyFecLevel, value);
}

int rk_isp_set_fec_level(int cam_id, int value)
{
    return store_only_int(cam_id, kKeyFecLevel, value);
}

int rk_isp_get_ldch_level(int cam_id, int *value)
{
    return isp_get_int(cam_id, kKeyLdchLevel, value);
}

// A negative level counts, and is stored, as 0; the enable flag stays as it is.
int rk_isp_set_ldch_level(int cam_id, int value)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    if (value < 0)
        value = 0;
    // For example, 50 gives 50 x 2.53 + 2 = 128.5, so the engine gets 128 while the store keeps
    // 50.
    uint8_t level = ldch_correct_level(value);
    int status =
        update_ldch(cam_id, [&](rk_aiq_ldch_attrib_t &attr) { attr.correct_level = level; });
    isp_store_int(cam_id, kKeyLdchLevel, value);
    return status;
}

// ---- Video adjustment ----------------------------------------------------------------------

int rk_isp_get_power_line_frequency_mode(int cam_id, const char **value)
{
    return isp_get_string(cam_id, kKeyPowerLine, value);
}

// Every call switches anti-flicker on.
int rk_isp_set_power_line_frequency_mode(int cam_id, const char *value)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    // Only the exact text "NTSC(60HZ)" chooses 60 Hz; any other text, unknown ones included,
    // chooses 50 Hz.
    rk_aiq_antiflicker_freq_t frequency =
        equals(value, "NTSC(60HZ)") ? RK_AIQ_ANTIFLICKER_60HZ : RK_AIQ_ANTIFLICKER_50HZ;
    int status = isp_update_attr(rkuvc_aiq_get_ctx(cam_id), rk_aiq_user_api2_ae_getExpSwAttr,
                                 rk_aiq_user_api2_ae_setExpSwAttr, [&](rk_aiq_exp_sw_attr_t &attr) {
                                     attr.anti_flicker.enable = 1;
                                     attr.anti_flicker.frequency = frequency;
                                 });
    isp_store_string(cam_id, kKeyPowerLine, value);
    return status;
}

int rk_isp_get_image_flip(int cam_id, const char **value)
{
    return isp_get_string(cam_id, kKeyImageFlip, value);
}

int rk_isp_set_image_flip(int cam_id, const char *value)
{
    if (isp_check_cam_ctx(cam_id) != 0)
        return -1;
    FlipEntry entry = flip_for(value);
    int status = rk_aiq_uapi2_setMirrorFlip(rkuvc_aiq_get_ctx(cam_id), entry.mirror, entry.flip,
                                            kFlipSkipFrames);
    // The text is stored as given even when it is outside the flip table and was applied as
    // "close".
    isp_store_string(cam_id, kKeyImageFlip, value);
    return status;
}
