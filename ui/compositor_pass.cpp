// One composition pass of the compositor thread. The pass is chosen from the window
// table: the UI alone, one camera full-screen (turned by the sensor rotation), or
// every enabled window's picture unturned. All pixel work runs on the RGA; every
// buffer is imported for the pass and released before it ends.

#include "compositor_internal.h"
#include "panel_values.h"
#include "rga_im2d.h"
#include "rockit.h"
#include "screenout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWaitMs = 1000; // camera frame and display waits
constexpr useconds_t kUiOnlyPauseUs = 17000;
constexpr useconds_t kFullScreenPauseUs = 1000;
const char kThreadName[] = "disp_thread";

// The sensor rotations the RGA can apply, and whether they swap the picture's sides.
struct sensor_turn_t {
    int code;
    bool swaps_sides;
};

constexpr sensor_turn_t kSensorTurns[] = {
    {IM_HAL_TRANSFORM_ROT_90, true},
    {IM_HAL_TRANSFORM_ROT_180, false},
    {IM_HAL_TRANSFORM_ROT_270, true},
};

const sensor_turn_t *sensor_turn_find(int code)
{
    for (const sensor_turn_t &turn : kSensorTurns)
        if (turn.code == code)
            return &turn;
    return nullptr;
}

// A camera frame taken for a pass; it must be given back.
struct camera_t {
    int pipe;
    int chn;
    VIDEO_FRAME_INFO_S frame;
    int fd;
    int width; // 0 when the channel's status could not be read
    int height;
};

// The output buffer, looked up afresh in every pass.
struct output_t {
    int fd;
    VIDEO_FRAME_INFO_S frame;
};

// A DMA buffer imported into the RGA for one pass. Its handle goes back once: at
// release(), where a pass gives its handles back in a set order, or else at the end of
// its scope. The import's result is used untested, and given back whatever it is.
struct rga_image_t {
    rga_image_t(int fd, int w, int h, int f);
    ~rga_image_t() { release(); }
    rga_image_t(const rga_image_t &) = delete;
    rga_image_t &operator=(const rga_image_t &) = delete;

    // What the RGA operations take: the image at its imported size, or at another one.
    rga_buffer_t wrap() const { return wrap(width, height); }
    rga_buffer_t wrap(int w, int h) const
    {
        return wrapbuffer_handle_t(handle, w, h, w, h, format);
    }

    void release()
    {
        if (held)
            releasebuffer_handle(handle);
        held = false;
    }

    int width, height, format;
    rga_buffer_handle_t handle;
    bool held = true;
};

rga_image_t::rga_image_t(int fd, int w, int h, int f) : width(w), height(h), format(f)
{
    im_handle_param_t param;
    std::memset(&param, 0, sizeof(param));
    param.width = static_cast<uint32_t>(width);
    param.height = static_cast<uint32_t>(height);
    param.format = static_cast<uint32_t>(format);
    handle = importbuffer_fd(fd, &param);
}

rga_buffer_t image_none()
{
    rga_buffer_t none;
    std::memset(&none, 0, sizeof(none));
    return none;
}

// `line` is the caller's own, so that every blend site's message tells it apart.
void blend_checked(const rga_buffer_t &a, const rga_buffer_t &b, const rga_buffer_t &dst, int usage,
                   int line)
{
    IM_STATUS status = imblend_t(a, b, dst, usage, 1);
    if (status != IM_STATUS_SUCCESS && status != IM_STATUS_NOERROR)
        printf("%d, check error! %s\n", line, imStrError_t(status));
}

void rotate_checked(const rga_buffer_t &src, const rga_buffer_t &dst, int code, int line)
{
    IM_STATUS status = imrotate_t(src, dst, code, 1);
    if (status != IM_STATUS_SUCCESS)
        printf("%d, imrotate failed! %s\n", line, imStrError_t(status));
}

void output_get(output_t *out)
{
    out->fd = rockit_get_vo_fd(kOutputIndex);
    rockit_get_vo_frame(&out->frame, kOutputIndex);
}

void output_send(output_t *out)
{
    RK_S32 ret = RK_MPI_VO_SendFrame(0, 0, &out->frame, kWaitMs);
    if (ret != RK_SUCCESS)
        printf("RK_MPI_VO_SendFrame timeout %x\n", ret);
}

// `src` blended whole onto the output image by `usage`; src's handle goes back before
// the output's. `line` is the caller's own.
void blend_onto_output(rga_image_t *src, const disp_screen_t *s, int out_fd, int usage, int line)
{
    rga_image_t out(out_fd, s->width, s->height, RK_FORMAT_BGRA_8888);
    const rga_buffer_t src_buf = src->wrap();
    const rga_buffer_t out_buf = out.wrap();
    blend_checked(src_buf, image_none(), out_buf, usage, line);
    src->release();
}

// The UI layer over what the output buffer holds. Runs with the draw lock held.
void ui_over_output(const disp_screen_t *s, int out_fd, int line)
{
    rga_image_t ui(s->ui_fd, s->width, s->height, RK_FORMAT_BGRA_8888);
    blend_onto_output(&ui, s, out_fd, IM_ALPHA_BLEND_SRC_OVER, line);
}

// Takes the next frame of the window's channel (waiting up to a second) and the
// channel's picture size. False when no frame came.
bool camera_take(const video_win_t *win, camera_t *cam)
{
    std::memset(cam, 0, sizeof(*cam));
    cam->pipe = win->vi_pipe;
    cam->chn = win->vi_chn;
    if (RK_MPI_VI_GetChnFrame(cam->pipe, cam->chn, &cam->frame, kWaitMs) != RK_SUCCESS)
        return false;
    cam->fd = RK_MPI_MB_Handle2Fd(cam->frame.stVFrame.pMbBlk);
    VI_CHN_STATUS_S status;
    std::memset(&status, 0, sizeof(status));
    RK_S32 ret = RK_MPI_VI_QueryChnStatus(cam->pipe, cam->chn, &status);
    if (ret != RK_SUCCESS) {
        printf("RK_MPI_VI_QueryChnStatus fail %x\n", ret);
        return true;
    }
    cam->width = static_cast<int>(status.stSize.u32Width);
    cam->height = static_cast<int>(status.stSize.u32Height);
    return true;
}

// Without the channel's size the frame cannot be read safely: it is given back undrawn.
bool camera_size_known(const camera_t *cam)
{
    return cam->width > 0 && cam->height > 0;
}

// Whether this pass computed a rotation buffer's size. Compositor thread only.
bool size_computed;

// Frames whose release failed: each holds one of its channel's few capture buffers,
// so they are released again until that succeeds. Compositor thread only.
std::vector<camera_t> held_frames;

void camera_give_back(camera_t *cam)
{
    RK_S32 ret = RK_MPI_VI_ReleaseChnFrame(cam->pipe, cam->chn, &cam->frame);
    if (ret == RK_SUCCESS)
        return;
    printf("RK_MPI_VI_ReleaseChnFrame fail %x\n", ret);
    held_frames.push_back(*cam);
}

// The three images of a full-screen pass: imported camera, output, UI; wrapped, and
// given back, in the same order.
struct pass_images_t {
    pass_images_t(const disp_screen_t *s, const camera_t *camera, int out_fd);
    ~pass_images_t();
    pass_images_t(const pass_images_t &) = delete;
    pass_images_t &operator=(const pass_images_t &) = delete;

    rga_image_t cam, out, ui;
    rga_buffer_t cam_buf, out_buf, ui_buf;
};

pass_images_t::pass_images_t(const disp_screen_t *s, const camera_t *camera, int out_fd)
    : cam(camera->fd, camera->width, camera->height, RK_FORMAT_YCbCr_420_SP),
      out(out_fd, s->width, s->height, RK_FORMAT_BGRA_8888),
      ui(s->ui_fd, s->width, s->height, RK_FORMAT_BGRA_8888), cam_buf(cam.wrap()),
      out_buf(out.wrap()), ui_buf(ui.wrap())
{}

pass_images_t::~pass_images_t()
{
    cam.release();
    out.release();
    ui.release();
}

// The rotation buffer of a full-screen pass, once allocated, and its image. Freed when
// the pass is done with it, the handle before the block.
struct rotation_t {
    rotation_t() = default;
    ~rotation_t();
    rotation_t(const rotation_t &) = delete;
    rotation_t &operator=(const rotation_t &) = delete;

    MB_BLK blk = MB_INVALID_HANDLE;
    std::optional<rga_image_t> image;
};

rotation_t::~rotation_t()
{
    if (blk == MB_INVALID_HANDLE)
        return;
    image.reset();
    RK_S32 ret = RK_MPI_SYS_MmzFree(blk);
    if (ret != RK_SUCCESS)
        printf("RK_MPI_SYS_MmzFree fail %x\n", ret);
}

// Turns the camera picture into a new rotation buffer and lays the UI over it in the
// output. 0, or the code of a failed buffer-size computation.
int camera_turn_and_compose(const camera_t *cam, const sensor_turn_t *turn,
                            const pass_images_t *img, rotation_t *rot)
{
    PIC_BUF_ATTR_S attr;
    std::memset(&attr, 0, sizeof(attr));
    attr.u32Width = static_cast<RK_U32>(cam->width);
    attr.u32Height = static_cast<RK_U32>(cam->height);
    attr.enPixelFormat = RK_FMT_YUV420SP;
    attr.enCompMode = COMPRESS_MODE_NONE;
    MB_PIC_CAL_S cal;
    std::memset(&cal, 0, sizeof(cal));
    RK_S32 ret = RK_MPI_CAL_COMM_GetPicBufferSize(&attr, &cal);
    if (ret != RK_SUCCESS)
        return ret;
    size_computed = true;
    ret = RK_MPI_SYS_MmzAlloc(&rot->blk, nullptr, nullptr, cal.u32MBSize);
    if (ret != RK_SUCCESS) {
        printf("%d, RK_MPI_SYS_MmzAlloc failed! %s\n", ret, kThreadName);
        rot->blk = MB_INVALID_HANDLE;
        // No camera picture this time: the UI still goes over the last one.
        blend_checked(img->ui_buf, image_none(), img->out_buf, IM_ALPHA_BLEND_SRC_OVER, __LINE__);
        return 0;
    }
    // Imported with the sides of a quarter turn whatever the turn: the same bytes.
    rot->image.emplace(RK_MPI_MB_Handle2Fd(rot->blk), cam->height, cam->width,
                       RK_FORMAT_YCbCr_420_SP);
    int turned_w = turn->swaps_sides ? cam->height : cam->width;
    int turned_h = turn->swaps_sides ? cam->width : cam->height;
    rga_buffer_t turned = rot->image->wrap(turned_w, turned_h);
    rotate_checked(img->cam_buf, turned, turn->code, __LINE__);
    blend_checked(turned, img->ui_buf, img->out_buf, IM_ALPHA_BLEND_DST_OVER, __LINE__);
    return 0;
}

// Draws the turned camera picture with the UI over it into the output buffer. An
// unknown sensor rotation draws nothing. Runs with the draw lock held.
int full_screen_draw(const disp_screen_t *s, const camera_t *cam, int out_fd, rotation_t *rot)
{
    pass_images_t img(s, cam, out_fd);
    const sensor_turn_t *turn = sensor_turn_find(g_sensor_rotation);
    return turn == nullptr ? 0 : camera_turn_and_compose(cam, turn, &img, rot);
}

// Composes and shows one taken camera frame, then gives it back.
int full_screen_show(const disp_screen_t *s, camera_t *cam)
{
    rotation_t rot; // freed last, after the camera frame is back
    mutex_hold_t draw(s->draw_mutex);
    output_t out;
    output_get(&out);
    int ret = 0;
    if (camera_size_known(cam))
        ret = full_screen_draw(s, cam, out.fd, &rot);
    else
        ui_over_output(s, out.fd, __LINE__);
    if (ret == 0)
        output_send(&out);
    draw.unlock();
    camera_give_back(cam);
    return ret;
}

// Lets go of the table when done. Paced by the camera's frames.
int pass_full_screen(const disp_screen_t *s, const video_win_t *win, video_win_hold_t *table)
{
    camera_t cam;
    int ret = 0;
    if (camera_take(win, &cam))
        ret = full_screen_show(s, &cam);
    table->unlock();
    if (ret == 0)
        usleep(kFullScreenPauseUs);
    return ret;
}

// The window's camera picture, unturned, over the whole output buffer.
void window_draw(const disp_screen_t *s, const video_win_t *win, int out_fd)
{
    camera_t cam;
    if (!camera_take(win, &cam))
        return;
    if (camera_size_known(&cam)) {
        rga_image_t picture(cam.fd, cam.width, cam.height, RK_FORMAT_YCbCr_420_SP);
        blend_onto_output(&picture, s, out_fd, IM_ALPHA_BLEND_SRC, __LINE__);
    }
    camera_give_back(&cam);
}

// Lets go of the table before it takes the draw lock. Paced by the frame waits alone.
void pass_windows(const disp_screen_t *s, video_win_hold_t *table)
{
    output_t out;
    output_get(&out);
    int count = video_win_count_locked();
    for (int i = 0; i < count; ++i) {
        const video_win_t *win = video_win_entry_locked(i);
        if (win->enable)
            window_draw(s, win, out.fd);
    }
    table->unlock();
    mutex_hold_t draw(s->draw_mutex);
    ui_over_output(s, out.fd, __LINE__);
    draw.unlock();
    output_send(&out);
}

void pass_ui_only(const disp_screen_t *s)
{
    mutex_hold_t draw(s->draw_mutex);
    output_t out;
    output_get(&out);
    ui_over_output(s, out.fd, __LINE__);
    output_send(&out);
    draw.unlock();
    usleep(kUiOnlyPauseUs);
}

// A turned UI is not composed yet: the pass only keeps the UI-only pace.
void pass_turned_ui_idle(const disp_screen_t *s)
{
    mutex_hold_t(s->draw_mutex).unlock();
    usleep(kUiOnlyPauseUs);
}

bool video_win_any_enabled()
{
    video_win_hold_t table;
    int count = video_win_count_locked();
    for (int i = 0; i < count; ++i)
        if (video_win_entry_locked(i)->enable != 0)
            return true;
    return false;
}

// Runs with the table lock held.
bool video_win_is_full_screen(const disp_screen_t *s)
{
    if (video_win_count_locked() != 1)
        return false;
    const video_win_t *win = video_win_entry_locked(0);
    return win->x == 0 && win->y == 0 && win->width == s->width && win->height == s->height;
}

// Runs with the table lock held, which the chosen pass lets go of. 0, or the code of a
// failed picture-buffer-size computation.
int pass_chosen(const disp_screen_t *screen, video_win_hold_t *table)
{
    if (video_win_is_full_screen(screen))
        return pass_full_screen(screen, video_win_entry_locked(0), table);
    pass_windows(screen, table);
    return 0;
}

} // namespace

void compositor_release_held_frames(void)
{
    auto released = [](camera_t &cam) {
        return RK_MPI_VI_ReleaseChnFrame(cam.pipe, cam.chn, &cam.frame) == RK_SUCCESS;
    };
    held_frames.erase(std::remove_if(held_frames.begin(), held_frames.end(), released),
                      held_frames.end());
}

pass_outcome_t compositor_pass(const disp_screen_t *screen)
{
    size_computed = false;
    compositor_release_held_frames();
    bool any_enabled = video_win_any_enabled();
    int size_error = 0;
    if (screen->rotation != 0) {
        if (!any_enabled)
            pass_turned_ui_idle(screen);
    } else if (!any_enabled) {
        pass_ui_only(screen);
    } else {
        // The table may have changed since the scan; the choice goes by what it holds now.
        video_win_hold_t table;
        size_error = pass_chosen(screen, &table);
    }
    return pass_outcome_t{size_error, size_computed ? 1 : 0};
}
