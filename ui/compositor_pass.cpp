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
#include <unistd.h>
#include <vector>

namespace {

constexpr int kOutputIndex = 1; // video-output context of the display path
constexpr int kWaitMs = 1000;   // camera frame and display waits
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

// The three images of a full-screen pass.
struct pass_images_t {
    rga_buffer_handle_t cam_handle, out_handle, ui_handle;
    rga_buffer_t cam, out, ui;
};

// The rotation buffer of a full-screen pass; blk stays empty when none was allocated.
struct rotation_t {
    MB_BLK blk;
    rga_buffer_handle_t handle;
};

rga_buffer_handle_t image_import(int fd, int width, int height, int format)
{
    im_handle_param_t param;
    std::memset(&param, 0, sizeof(param));
    param.width = static_cast<uint32_t>(width);
    param.height = static_cast<uint32_t>(height);
    param.format = static_cast<uint32_t>(format);
    return importbuffer_fd(fd, &param);
}

rga_buffer_t image_wrap(rga_buffer_handle_t handle, int width, int height, int format)
{
    return wrapbuffer_handle_t(handle, width, height, width, height, format);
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

// The UI layer over what the output buffer holds. Runs with the draw lock held.
void ui_over_output(const disp_screen_t *s, int out_fd, int line)
{
    rga_buffer_handle_t ui_handle =
        image_import(s->ui_fd, s->width, s->height, RK_FORMAT_BGRA_8888);
    rga_buffer_t ui = image_wrap(ui_handle, s->width, s->height, RK_FORMAT_BGRA_8888);
    rga_buffer_handle_t out_handle = image_import(out_fd, s->width, s->height, RK_FORMAT_BGRA_8888);
    rga_buffer_t out = image_wrap(out_handle, s->width, s->height, RK_FORMAT_BGRA_8888);
    blend_checked(ui, image_none(), out, IM_ALPHA_BLEND_SRC_OVER, line);
    releasebuffer_handle(ui_handle);
    releasebuffer_handle(out_handle);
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

void images_import(const disp_screen_t *s, const camera_t *cam, int out_fd, pass_images_t *img)
{
    img->cam_handle = image_import(cam->fd, cam->width, cam->height, RK_FORMAT_YCbCr_420_SP);
    img->out_handle = image_import(out_fd, s->width, s->height, RK_FORMAT_BGRA_8888);
    img->ui_handle = image_import(s->ui_fd, s->width, s->height, RK_FORMAT_BGRA_8888);
    img->cam = image_wrap(img->cam_handle, cam->width, cam->height, RK_FORMAT_YCbCr_420_SP);
    img->out = image_wrap(img->out_handle, s->width, s->height, RK_FORMAT_BGRA_8888);
    img->ui = image_wrap(img->ui_handle, s->width, s->height, RK_FORMAT_BGRA_8888);
}

void images_release(const pass_images_t *img)
{
    releasebuffer_handle(img->cam_handle);
    releasebuffer_handle(img->out_handle);
    releasebuffer_handle(img->ui_handle);
}

void rotation_free(const rotation_t *rot)
{
    if (rot->blk == MB_INVALID_HANDLE)
        return;
    releasebuffer_handle(rot->handle);
    RK_S32 ret = RK_MPI_SYS_MmzFree(rot->blk);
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
        blend_checked(img->ui, image_none(), img->out, IM_ALPHA_BLEND_SRC_OVER, __LINE__);
        return 0;
    }
    // Imported with the sides of a quarter turn whatever the turn: the same bytes.
    rot->handle = image_import(RK_MPI_MB_Handle2Fd(rot->blk), cam->height, cam->width,
                               RK_FORMAT_YCbCr_420_SP);
    int turned_w = turn->swaps_sides ? cam->height : cam->width;
    int turned_h = turn->swaps_sides ? cam->width : cam->height;
    rga_buffer_t turned = image_wrap(rot->handle, turned_w, turned_h, RK_FORMAT_YCbCr_420_SP);
    rotate_checked(img->cam, turned, turn->code, __LINE__);
    blend_checked(turned, img->ui, img->out, IM_ALPHA_BLEND_DST_OVER, __LINE__);
    return 0;
}

// Draws the turned camera picture with the UI over it into the output buffer. An
// unknown sensor rotation draws nothing. Runs with the draw lock held.
int full_screen_draw(const disp_screen_t *s, const camera_t *cam, int out_fd, rotation_t *rot)
{
    pass_images_t img;
    images_import(s, cam, out_fd, &img);
    const sensor_turn_t *turn = sensor_turn_find(g_sensor_rotation);
    int ret = turn == nullptr ? 0 : camera_turn_and_compose(cam, turn, &img, rot);
    images_release(&img);
    return ret;
}

// Composes and shows one taken camera frame, then gives it back.
int full_screen_show(const disp_screen_t *s, camera_t *cam)
{
    rotation_t rot = {MB_INVALID_HANDLE, 0};
    pthread_mutex_lock(s->draw_mutex);
    output_t out;
    output_get(&out);
    int ret = 0;
    if (camera_size_known(cam))
        ret = full_screen_draw(s, cam, out.fd, &rot);
    else
        ui_over_output(s, out.fd, __LINE__);
    if (ret == 0)
        output_send(&out);
    pthread_mutex_unlock(s->draw_mutex);
    camera_give_back(cam);
    rotation_free(&rot);
    return ret;
}

// Runs with the table lock held, and releases it. Paced by the camera's frames.
int pass_full_screen(const disp_screen_t *s, const video_win_t *win)
{
    camera_t cam;
    int ret = 0;
    if (camera_take(win, &cam))
        ret = full_screen_show(s, &cam);
    video_win_unlock();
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
        rga_buffer_handle_t cam_handle =
            image_import(cam.fd, cam.width, cam.height, RK_FORMAT_YCbCr_420_SP);
        rga_buffer_handle_t out_handle =
            image_import(out_fd, s->width, s->height, RK_FORMAT_BGRA_8888);
        rga_buffer_t cam_img =
            image_wrap(cam_handle, cam.width, cam.height, RK_FORMAT_YCbCr_420_SP);
        rga_buffer_t out_img = image_wrap(out_handle, s->width, s->height, RK_FORMAT_BGRA_8888);
        blend_checked(cam_img, image_none(), out_img, IM_ALPHA_BLEND_SRC, __LINE__);
        releasebuffer_handle(cam_handle);
        releasebuffer_handle(out_handle);
    }
    camera_give_back(&cam);
}

// Runs with the table lock held, and releases it. Paced by the frame waits alone.
void pass_windows(const disp_screen_t *s)
{
    output_t out;
    output_get(&out);
    int count = video_win_count_locked();
    for (int i = 0; i < count; ++i) {
        const video_win_t *win = video_win_entry_locked(i);
        if (win->enable)
            window_draw(s, win, out.fd);
    }
    video_win_unlock();
    pthread_mutex_lock(s->draw_mutex);
    ui_over_output(s, out.fd, __LINE__);
    pthread_mutex_unlock(s->draw_mutex);
    output_send(&out);
}

void pass_ui_only(const disp_screen_t *s)
{
    pthread_mutex_lock(s->draw_mutex);
    output_t out;
    output_get(&out);
    ui_over_output(s, out.fd, __LINE__);
    output_send(&out);
    pthread_mutex_unlock(s->draw_mutex);
    usleep(kUiOnlyPauseUs);
}

// A turned UI is not composed yet: the pass only keeps the UI-only pace.
void pass_turned_ui_idle(const disp_screen_t *s)
{
    pthread_mutex_lock(s->draw_mutex);
    pthread_mutex_unlock(s->draw_mutex);
    usleep(kUiOnlyPauseUs);
}

bool video_win_any_enabled()
{
    video_win_lock();
    bool any = false;
    int count = video_win_count_locked();
    for (int i = 0; i < count && !any; ++i)
        any = video_win_entry_locked(i)->enable != 0;
    video_win_unlock();
    return any;
}

// Runs with the table lock held.
bool video_win_is_full_screen(const disp_screen_t *s)
{
    if (video_win_count_locked() != 1)
        return false;
    const video_win_t *win = video_win_entry_locked(0);
    return win->x == 0 && win->y == 0 && win->width == s->width && win->height == s->height;
}

// Runs with the table lock held, and releases it. 0, or the code of a failed
// picture-buffer-size computation.
int pass_chosen(const disp_screen_t *screen)
{
    if (video_win_is_full_screen(screen))
        return pass_full_screen(screen, video_win_entry_locked(0));
    pass_windows(screen);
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
        video_win_lock();
        size_error = pass_chosen(screen);
    }
    return pass_outcome_t{size_error, size_computed ? 1 : 0};
}
