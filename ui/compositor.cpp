// The LVGL display port: the UI buffer that LVGL's flushes fill, the LVGL display,
// and the compositor thread's life.

#include "compositor_internal.h"
#include "lvgl.h"
#include "rockit.h"
#include "screenout.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int kOutputIndex = 1; // video-output context whose layer gives the screen size

// Set on the main thread before the compositor thread starts and not changed while
// it runs.
int rot_disp;
int lcd_w;
int lcd_h;
uint8_t *ui_buff;    // CPU address of the UI buffer, null when there is none
int ui_buff_fd = -1; // its DMA-buf descriptor
int ui_buff_size;    // its size in bytes; 0: no buffer
lv_color_t *buf_1;   // LVGL's draw buffer

// Guards the UI buffer's pixels between disp_flush (main thread) and the compositor.
pthread_mutex_t draw_mutex = PTHREAD_MUTEX_INITIALIZER;

// Written by the main thread, read by the compositor at the top of every pass.
std::atomic<int> quit{0};
pthread_t disp_thread_pid;
bool disp_thread_started; // main thread only

// LVGL driver settings for each UI rotation; other rotations keep LVGL's defaults.
struct rotation_setting_t {
    int degrees;
    bool swap_sides;
    bool sw_rotate;
    lv_disp_rot_t rotated;
};

constexpr rotation_setting_t kRotationSettings[] = {
    {0, false, false, LV_DISP_ROT_NONE},
    {180, false, true, LV_DISP_ROT_180},
    {90, true, false, LV_DISP_ROT_NONE},
    {270, true, true, LV_DISP_ROT_180},
};

const rotation_setting_t *rotation_setting_find(int degrees)
{
    for (const rotation_setting_t &setting : kRotationSettings)
        if (setting.degrees == degrees)
            return &setting;
    return nullptr;
}

// After a failed pass the thread waits about one frame of the panel before it tries
// again.
constexpr useconds_t kFailedPassPauseUs = 17000;

// A failed picture-buffer-size computation costs that pass only. A run of them, which
// only a successful computation ends, is logged once, not every frame.
void *disp_thread(void *arg)
{
    (void)arg;
    disp_screen_t screen = {lcd_w, lcd_h, ui_buff_fd, rot_disp, &draw_mutex};
    bool failing = false;
    while (quit.load() == 0) {
        pass_outcome_t outcome = compositor_pass(&screen);
        if (outcome.size_error == 0) {
            failing = failing && outcome.size_computed == 0;
            continue;
        }
        if (!failing)
            RK_LOGE("get picture buffer size failed. err 0x%x", outcome.size_error);
        failing = true;
        usleep(kFailedPassPauseUs);
    }
    compositor_release_held_frames();
    return nullptr;
}

void disp_thread_stop(void)
{
    quit.store(1);
}

// Pixels per row of the UI buffer.
int ui_row_length()
{
    return rot_disp == 90 || rot_disp == 270 ? lcd_h : lcd_w;
}

// Copies LVGL's rendered area into the UI buffer. Parts of the area outside the
// buffer (a display left at LVGL's default size can be larger) are not copied.
void disp_flush(lv_disp_drv_t *disp_drv, const lv_area_t *area, lv_color_t *color_p)
{
    pthread_mutex_lock(&draw_mutex);
    int row_len = ui_row_length();
    int rows = row_len > 0 ? ui_buff_size / 4 / row_len : 0;
    int area_w = area->x2 - area->x1 + 1;
    int x1 = area->x1 < 0 ? 0 : area->x1;
    int x2 = area->x2 < row_len ? area->x2 : row_len - 1;
    for (int y = area->y1; y <= area->y2; ++y, color_p += area_w) {
        if (y < 0 || y >= rows || x1 > x2)
            continue;
        std::memcpy(ui_buff + (static_cast<size_t>(y) * row_len + x1) * 4,
                    color_p + (x1 - area->x1), static_cast<size_t>(x2 - x1 + 1) * 4);
    }
    pthread_mutex_unlock(&draw_mutex);
    lv_disp_flush_ready(disp_drv);
}

void ui_buffer_forget()
{
    ui_buff = nullptr;
    ui_buff_fd = -1;
    ui_buff_size = 0;
}

// A failed step destroys the buffer it created, so a failed start leaves nothing.
int disp_init(void)
{
    rockit_get_vo_resolve(kOutputIndex, &lcd_w, &lcd_h);
    MB_BLK blk = MB_INVALID_HANDLE;
    ui_buff_size =
        static_cast<int>(RK_MPI_VO_CreateGraphicsFrameBuffer(lcd_w, lcd_h, RK_FMT_BGRA8888, &blk));
    if (ui_buff_size == 0) {
        puts("can not create graphics frame buffer");
        return -1;
    }
    ui_buff_fd = RK_MPI_MB_Handle2Fd(blk);
    const char *failure = nullptr;
    if (ui_buff_fd < 0) {
        failure = "RK_MPI_MB_Handle2Fd fail!";
    } else {
        ui_buff = static_cast<uint8_t *>(RK_MPI_MB_Handle2VirAddr(blk));
        if (ui_buff == nullptr)
            failure = "RK_MPI_MB_Handle2VirAddr fail!";
    }
    if (failure == nullptr)
        return 0;
    puts(failure);
    RK_MPI_VO_DestroyGraphicsFrameBuffer(blk);
    ui_buffer_forget();
    return -1;
}

void disp_deinit(void)
{
    if (ui_buff == nullptr)
        return;
    RK_MPI_VO_DestroyGraphicsFrameBuffer(RK_MPI_MB_VirAddr2Handle(ui_buff));
    ui_buffer_forget();
}

// Registers the one LVGL display. LVGL keeps pointers to both records for as long as
// the display exists, so they live as long as the program.
void disp_register(int rotation)
{
    static lv_disp_draw_buf_t draw_buf_dsc_1;
    static lv_disp_drv_t disp_drv;
    lv_disp_draw_buf_init(&draw_buf_dsc_1, buf_1, nullptr, static_cast<uint32_t>(lcd_w * lcd_h));
    lv_disp_drv_init(&disp_drv);
    const rotation_setting_t *setting = rotation_setting_find(rotation);
    if (setting != nullptr) {
        disp_drv.hor_res = setting->swap_sides ? lcd_h : lcd_w;
        disp_drv.ver_res = setting->swap_sides ? lcd_w : lcd_h;
        disp_drv.sw_rotate = setting->sw_rotate ? 1 : 0;
        disp_drv.rotated = setting->rotated;
    }
    disp_drv.flush_cb = disp_flush;
    disp_drv.draw_buf = &draw_buf_dsc_1;
    lv_disp_drv_register(&disp_drv);
}

} // namespace

int compositor_init(int rotation)
{
    rot_disp = rotation;
    int ret = disp_init();
    if (ret != 0) {
        puts("disp_init error");
        return ret;
    }
    int buf_size = lcd_w * lcd_h * 4;
    buf_1 = static_cast<lv_color_t *>(std::malloc(buf_size));
    if (buf_1 == nullptr) {
        printf("malloc size %d error\n", buf_size);
        disp_deinit();
        return -1;
    }
    disp_register(rotation);
    // Both locks are statically initialised with default attributes.
    quit.store(0);
    disp_thread_started = pthread_create(&disp_thread_pid, nullptr, disp_thread, nullptr) == 0;
    return 0;
}

void compositor_deinit(void)
{
    disp_thread_stop();
    if (disp_thread_started) {
        pthread_join(disp_thread_pid, nullptr);
        disp_thread_started = false;
    }
    disp_deinit();
    std::free(buf_1);
    buf_1 = nullptr;
}
